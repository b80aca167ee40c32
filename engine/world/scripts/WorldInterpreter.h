/* WorldInterpreter: the world module's binding in one script context.
 *
 * At construction it registers the world script API into the context's
 * interpreter. It makes the script trigger callbacks of its context, keeps
 * the enter and leave queues of the callbacks that fired until the context
 * runs them, binds at world load the callback names that world files give
 * triggers, and writes and reads its callbacks in the world state.
 *
 * The callbacks belong to their triggers; the host only refers to them, and
 * a callback that dies takes itself out of its host's queue and lists.
 */

#ifndef __VELMORA_WORLD_INTERPRETER_H__
#define __VELMORA_WORLD_INTERPRETER_H__

#include "base/Vector.h"
#include "script/EngineInterpreterBase.h"

class Interpreter;
class Variable;
class WorldTrigger;
class WorldTriggerCallback;

/*
 */
class VELMORA_API WorldInterpreter : public EngineInterpreterInstance<WorldInterpreter> {
		
	public:
		
		explicit WorldInterpreter(EngineInterpreter *host);
		~WorldInterpreter() override;
		
		// the world script API: the world and editor libraries with the
		// NODE_* constants, then the node classes
		static void init(Interpreter *interpreter);
		
		void clear() override;
		int run() override;
		int loadWorld() override;
		int saveWorld() override;
		int saveState(const Stream &stream) override;
		int restoreState(const Stream &stream) override;
		
		// a null name clears the trigger's callback when this host made it
		void setWorldTriggerEnterCallback(WorldTrigger *trigger,const char *name,const Variable &first,const Variable &second);
		void setWorldTriggerLeaveCallback(WorldTrigger *trigger,const char *name,const Variable &first,const Variable &second);
		
		// the context's interpreter, null without a script host
		Interpreter *getInterpreter() const;
		
		int getNumEnterCallbacks() const { return enter_callbacks.size(); }
		WorldTriggerCallback *getEnterCallback(int index) const { return enter_callbacks[index]; }
		int getNumLeaveCallbacks() const { return leave_callbacks.size(); }
		WorldTriggerCallback *getLeaveCallback(int index) const { return leave_callbacks[index]; }
		int getNumEnterQueue() const { return enter_queue.size(); }
		int getNumLeaveQueue() const { return leave_queue.size(); }
		
		// a dying callback leaves the host's lists
		void removeCallback(WorldTriggerCallback *callback);
		
	private:
		
		// WorldInterpreterLibrary.cpp and WorldInterpreterNodes.cpp
		static void init_library(Interpreter *interpreter);
		static void init_nodes(Interpreter *interpreter);
		
		void set_callback(int leave,WorldTrigger *trigger,const char *name,const Variable &first,const Variable &second);
		int restore_callbacks(const Stream &stream,int leave);
		
		Vector<WorldTriggerCallback*> enter_queue;
		Vector<WorldTriggerCallback*> leave_queue;
		Vector<WorldTriggerCallback*> enter_callbacks;
		Vector<WorldTriggerCallback*> leave_callbacks;
};

#endif /* __VELMORA_WORLD_INTERPRETER_H__ */

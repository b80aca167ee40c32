/* PhysicsInterpreter: the physics module's binding in one script host.
 *
 * At construction it registers "engine.physics" with the body, shape, joint
 * and physical classes into the host's interpreter. It makes the script
 * callbacks of the physics events, keeps the four queues of those that fired
 * until the host runs them around its entry functions, and writes and reads
 * the callbacks with the host's script state.
 *
 * The callbacks belong to their bodies and joints; the host only refers to
 * them, and a dying callback takes itself out of its host's lists.
 */

#ifndef __VELMORA_PHYSICS_INTERPRETER_H__
#define __VELMORA_PHYSICS_INTERPRETER_H__

#include "base/Vector.h"
#include "script/EngineInterpreterBase.h"

class Body;
class Interpreter;
class Joint;
class PhysicsBodyContactCallback;
class PhysicsBodyFrozenCallback;
class PhysicsBodyPositionCallback;
class PhysicsJointBrokenCallback;
class PhysicsScriptCallback;
class Variable;

/*
 */
class VELMORA_API PhysicsInterpreter : public EngineInterpreterInstance<PhysicsInterpreter> {
	public:
		explicit PhysicsInterpreter(EngineInterpreter *host);
		~PhysicsInterpreter() override;
		
		// "engine.physics" and its classes
		static void init(Interpreter *interpreter);
		
		// the lists are emptied; the callbacks stay on their bodies and joints
		void clear() override;
		// frozen, position, contact, broken
		int run() override;
		int saveState(const Stream &stream) override;
		int restoreState(const Stream &stream) override;
		
		// a null name removes the callback this host made
		void setBodyFrozenCallback(Body *body,const char *name,const Variable &value0,const Variable &value1);
		void setBodyPositionCallback(Body *body,const char *name,float distance,const Variable &value0,const Variable &value1);
		void setBodyContactCallback(Body *body,const char *name,const Variable &value0,const Variable &value1);
		void setJointBrokenCallback(Joint *joint,const char *name,const Variable &value0,const Variable &value1);
		
		// the host's interpreter, null without a script host
		Interpreter *getInterpreter() const;
		
		int getNumFrozenCallbacks() const { return frozen_callbacks.size(); }
		int getNumPositionCallbacks() const { return position_callbacks.size(); }
		int getNumContactCallbacks() const { return contact_callbacks.size(); }
		int getNumBrokenCallbacks() const { return broken_callbacks.size(); }
		int getNumQueued() const { return frozen_queue.size() + position_queue.size() + contact_queue.size() + broken_queue.size(); }
		
		// a dying callback leaves the registries
		void removeCallback(PhysicsScriptCallback *callback);
		
	private:
		static void init_library(Interpreter *interpreter);
		static void init_bodies(Interpreter *interpreter);
		static void init_shapes(Interpreter *interpreter);
		static void init_joints(Interpreter *interpreter);
		static void init_physicals(Interpreter *interpreter);
		
		int restore_callbacks(const Stream &stream,int kind);
		
		Vector<PhysicsBodyFrozenCallback*> frozen_queue;
		Vector<PhysicsBodyPositionCallback*> position_queue;
		Vector<PhysicsBodyContactCallback*> contact_queue;
		Vector<PhysicsJointBrokenCallback*> broken_queue;
		Vector<PhysicsBodyFrozenCallback*> frozen_callbacks;
		Vector<PhysicsBodyPositionCallback*> position_callbacks;
		Vector<PhysicsBodyContactCallback*> contact_callbacks;
		Vector<PhysicsJointBrokenCallback*> broken_callbacks;
};

#endif /* __VELMORA_PHYSICS_INTERPRETER_H__ */

/* WorldTriggerCallbackBase: what a trigger hands the nodes of its enter and
 * leave events to, when the world dispatches them. The trigger owns it.
 *
 * WorldTriggerCallback: the script form. It belongs to the world binding of
 * one script context, collects the nodes handed to it and, when that
 * context next runs its queued callbacks, calls a script function once per
 * node with up to two values bound at creation.
 *
 * A callback is in its host's queue, once, exactly while it holds nodes. A
 * node that is deleted before the call leaves every callback's list, so no
 * script ever receives a dead node.
 */

#ifndef __VELMORA_WORLD_TRIGGER_CALLBACK_H__
#define __VELMORA_WORLD_TRIGGER_CALLBACK_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"

class Node;
class Variable;
class Interpreter;
class WorldTrigger;
class WorldInterpreter;

/*
 */
class VELMORA_API WorldTriggerCallbackBase {
	public:
		WorldTriggerCallbackBase() { }
		virtual ~WorldTriggerCallbackBase() { }
		virtual void operator()(Node *node) = 0;
};

/*
 */
class VELMORA_API WorldTriggerCallback : public WorldTriggerCallbackBase {
		
	public:
		
		// the values are copied with the host's interpreter current
		WorldTriggerCallback(WorldInterpreter *host,Vector<WorldTriggerCallback*> *queue,WorldTrigger *trigger,const char *function,const Variable &first,const Variable &second);
		~WorldTriggerCallback() override;
		
		void operator()(Node *node) override;
		
		WorldInterpreter *getHost() const { return host; }
		WorldTrigger *getTrigger() const { return trigger; }
		void setFunction(const char *name);
		const char *getFunction() const { return function.get(); }
		Variable &getFirst() const { return *first; }
		Variable &getSecond() const { return *second; }
		
		int getNumNodes() const { return nodes.size(); }
		Node *getNode(int index) const { return nodes[index]; }
		// drops the waiting nodes and leaves the queue
		void clearNodes();
		
		// the host is going: nothing reaches its queue any more
		void detach();
		
		// calls the functions of every queued callback and empties the queue
		static void run(Interpreter *interpreter,Vector<WorldTriggerCallback*> &queue);
		
		// a deleted node leaves every callback's list
		static void removeNode(Node *node);
		
		// every live callback, for the hosts that go before their triggers
		static int getNumCallbacks() { return callbacks.size(); }
		static WorldTriggerCallback *getCallback(int index) { return callbacks[index]; }
		
	private:
		
		WorldTriggerCallback(const WorldTriggerCallback&) = delete;
		WorldTriggerCallback &operator=(const WorldTriggerCallback&) = delete;
		
		void leave_queue();
		
		WorldInterpreter *host;
		Vector<WorldTriggerCallback*> *queue;
		WorldTrigger *trigger;
		String function;
		Variable *first;
		Variable *second;
		// a node deleted while it waits turns into a null entry
		Vector<Node*> nodes;
		
		static Vector<WorldTriggerCallback*> callbacks;
};

#endif /* __VELMORA_WORLD_TRIGGER_CALLBACK_H__ */

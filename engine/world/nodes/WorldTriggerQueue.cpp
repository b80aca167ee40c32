/* World: the queues of trigger events and their dispatch.
 */

#include "world/World.h"
#include "world/nodes/WorldTriggerCallback.h"

/*
 */
void World::add_world_trigger_enter_callback(WorldTrigger *trigger,WorldTriggerCallbackBase *callback,Node *node) {
	for(int i = 0; i < trigger_enter_callbacks.size(); i++) {
		if(trigger_enter_callbacks[i].callback == callback && trigger_enter_callbacks[i].node == node) return;
	}
	TriggerCallback record = { trigger, callback, node };
	trigger_enter_callbacks.append(record);
}

void World::add_world_trigger_leave_callback(WorldTrigger *trigger,WorldTriggerCallbackBase *callback,Node *node) {
	for(int i = 0; i < trigger_leave_callbacks.size(); i++) {
		if(trigger_leave_callbacks[i].callback == callback && trigger_leave_callbacks[i].node == node) return;
	}
	TriggerCallback record = { trigger, callback, node };
	trigger_leave_callbacks.append(record);
}

/* Records are taken out keeping the order of the others; both queues.
 */
void World::remove_world_trigger_callback(WorldTrigger *trigger) {
	Vector<TriggerCallback> *queues[2] = { &trigger_enter_callbacks, &trigger_leave_callbacks };
	for(int q = 0; q < 2; q++) {
		Vector<TriggerCallback> &queue = *queues[q];
		for(int i = queue.size() - 1; i >= 0; i--) {
			if(queue[i].trigger == trigger) queue.remove(i,1);
		}
	}
}

void World::remove_world_trigger_callback(WorldTriggerCallbackBase *callback) {
	Vector<TriggerCallback> *queues[2] = { &trigger_enter_callbacks, &trigger_leave_callbacks };
	for(int q = 0; q < 2; q++) {
		Vector<TriggerCallback> &queue = *queues[q];
		for(int i = queue.size() - 1; i >= 0; i--) {
			if(queue[i].callback == callback) queue.remove(i,1);
		}
	}
}

void World::remove_world_trigger_node(Node *node) {
	Vector<TriggerCallback> *queues[2] = { &trigger_enter_callbacks, &trigger_leave_callbacks };
	for(int q = 0; q < 2; q++) {
		Vector<TriggerCallback> &queue = *queues[q];
		for(int i = queue.size() - 1; i >= 0; i--) {
			if(queue[i].node == node) queue.remove(i,1);
		}
	}
}

/* A callback may delete nodes and triggers, which takes their records out
 * of the queue: the queue is read by index afresh after every call, and
 * records queued meanwhile run in the same pass.
 */
void World::run_world_trigger_callbacks() {
	Vector<TriggerCallback> *queues[2] = { &trigger_enter_callbacks, &trigger_leave_callbacks };
	for(int q = 0; q < 2; q++) {
		Vector<TriggerCallback> &queue = *queues[q];
		while(queue.size()) {
			TriggerCallback record = queue[0];
			queue.remove(0,1);
			(*record.callback)(record.node);
		}
	}
}

/* Node: the node's side of trigger membership.
 *
 * A node that moved tests itself against the triggers its box meets and the
 * triggers it is already in; its own list changes before the trigger hears.
 */

#include "world/Node.h"
#include "world/World.h"
#include "world/nodes/WorldTrigger.h"
#include "world/nodes/WorldTriggerCallback.h"
#include "engine/Engine.h"
#include "base/VectorStack.h"

/*
 */
void Node::addWorldTrigger(WorldTrigger *trigger) {
	if(world_triggers.size() >= MAX_TRIGGERS) return;
	world_triggers.append(trigger);
}

void Node::removeWorldTrigger(WorldTrigger *trigger) {
	for(int i = 0; i < world_triggers.size(); i++) {
		if(world_triggers[i] == trigger) {
			world_triggers.remove(i,1);
			return;
		}
	}
}

static void update_world_triggers(Node *node,Vector<WorldTrigger*,short> &triggers,int center) {
	World *world = engine.world;
	if(world == nullptr) return;
	VectorStack<Node*,128> candidates;
	world->getIntersection(node->getWorldBoundBox(),Node::WORLD_TRIGGER,candidates);
	for(int i = 0; i < triggers.size(); i++) {
		int found = 0;
		for(int j = 0; j < candidates.size() && found == 0; j++) found = (candidates[j] == triggers[i]);
		if(found == 0) candidates.append(triggers[i]);
	}
	vec3 point;
	if(center) point = node->getWorldBoundSphere().getCenter();
	for(int i = 0; i < candidates.size(); i++) {
		if(candidates[i] == node) continue;
		WorldTrigger *trigger = static_cast<WorldTrigger*>(candidates[i]);
		if(trigger->isTargetNode(node) == 0) continue;
		int inside;
		if(center) inside = trigger->inside(point);
		else if(node->isWorldBounds()) inside = trigger->inside(node->getBoundBox());
		else inside = trigger->inside(node->getBoundBox(),node->getWorldTransform());
		int index = -1;
		for(int j = 0; j < triggers.size() && index < 0; j++) {
			if(triggers[j] == trigger) index = j;
		}
		if(inside) {
			if(index < 0 && triggers.size() < Node::MAX_TRIGGERS) {
				triggers.append(trigger);
				trigger->addNode(node);
			}
		} else if(index >= 0) {
			triggers.remove(index,1);
			trigger->removeNode(node);
		}
	}
}

void Node::update_world_trigger_bound() {
	update_world_triggers(this,world_triggers,0);
}

void Node::update_world_trigger_center() {
	update_world_triggers(this,world_triggers,1);
}

void Node::withdraw_world_triggers() {
	// the triggers edit their own lists only
	for(int i = 0; i < world_triggers.size(); i++) world_triggers[i]->removeNode(this);
	world_triggers.clear();
	WorldTrigger::removeTargetNode(this);
	// the leave events just queued must not reach a deleted node
	if(engine.world) engine.world->remove_world_trigger_node(this);
	// and so must the calls that wait in script hosts
	WorldTriggerCallback::removeNode(this);
}

/* Physics: the event queue of bodies and joints.
 *
 * Bodies and joints append during a step, possibly from several jobs at
 * once, under a compare-and-swap spin flag; the lists are run and emptied
 * after the step, when no job runs. The lists own nothing: a body or joint
 * that goes, or an event object that is replaced, takes its entries out.
 */

#include "physics/Physics.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"
#include "physics/PhysicsScene.h"

/*
 */
void Physics::lock_events() {
	while(1) {
		int expected = 0;
		if(__atomic_compare_exchange_n(&event_lock,&expected,1,0,__ATOMIC_ACQUIRE,__ATOMIC_RELAXED)) return;
		while(__atomic_load_n(&event_lock,__ATOMIC_RELAXED)) { }
	}
}

void Physics::unlock_events() {
	__atomic_store_n(&event_lock,0,__ATOMIC_RELEASE);
}

/*
 */
void Physics::add_body_frozen_callback(BodyFrozenCallbackBase *callback,Body *body) {
	lock_events();
	int found = 0;
	for(int i = 0; i < frozen_callbacks.size() && found == 0; i++) {
		found = (frozen_callbacks[i].callback == callback && frozen_callbacks[i].body == body);
	}
	if(found == 0) {
		BodyFrozenCallback c = { callback, body };
		frozen_callbacks.append(c);
	}
	unlock_events();
}

void Physics::add_body_position_callback(BodyPositionCallbackBase *callback,Body *body) {
	lock_events();
	int found = 0;
	for(int i = 0; i < position_callbacks.size() && found == 0; i++) {
		found = (position_callbacks[i].callback == callback && position_callbacks[i].body == body);
	}
	if(found == 0) {
		BodyPositionCallback c = { callback, body };
		position_callbacks.append(c);
	}
	unlock_events();
}

void Physics::add_body_contact_callback(BodyContactCallbackBase *callback,Body *body,int contact) {
	lock_events();
	int found = 0;
	for(int i = 0; i < contact_callbacks.size() && found == 0; i++) {
		const BodyContactCallback &c = contact_callbacks[i];
		found = (c.callback == callback && c.body == body && c.contact == contact);
	}
	if(found == 0) {
		BodyContactCallback c = { callback, body, contact };
		contact_callbacks.append(c);
	}
	unlock_events();
}

void Physics::add_joint_broken_callback(JointBrokenCallbackBase *callback,Joint *joint) {
	lock_events();
	int found = 0;
	for(int i = 0; i < broken_callbacks.size() && found == 0; i++) {
		found = (broken_callbacks[i].callback == callback && broken_callbacks[i].joint == joint);
	}
	if(found == 0) {
		JointBrokenCallback c = { callback, joint };
		broken_callbacks.append(c);
	}
	unlock_events();
}

/* Each list is re-read on every turn: an event may queue another, or delete
 * a body, which takes its own entries out.
 */
void Physics::run_callbacks() {
	for(int i = 0; i < frozen_callbacks.size(); i++) {
		BodyFrozenCallback c = frozen_callbacks[i];
		(*c.callback)(c.body);
	}
	frozen_callbacks.clear();
	for(int i = 0; i < position_callbacks.size(); i++) {
		BodyPositionCallback c = position_callbacks[i];
		(*c.callback)(c.body);
	}
	position_callbacks.clear();
	for(int i = 0; i < contact_callbacks.size(); i++) {
		BodyContactCallback c = contact_callbacks[i];
		(*c.callback)(c.body,c.contact);
	}
	contact_callbacks.clear();
	for(int i = 0; i < broken_callbacks.size(); i++) {
		JointBrokenCallback c = broken_callbacks[i];
		(*c.callback)(c.joint);
	}
	broken_callbacks.clear();
}

int Physics::getNumCallbacks() const {
	return frozen_callbacks.size() + position_callbacks.size() + contact_callbacks.size() + broken_callbacks.size();
}

/******************************************************************************\
*
* Forgetting
*
\******************************************************************************/

namespace {

// removes the entries the test picks, keeping the order of the others
template <class Type,class Test> void remove_entries(Vector<Type> &list,Test test) {
	int j = 0;
	for(int i = 0; i < list.size(); i++) {
		if(test(list[i])) continue;
		list[j++] = list[i];
	}
	list.resize(j);
}

}

/* A removed entry may be one that run_callbacks has not reached yet; its
 * walk re-reads the count, so it just runs fewer events.
 */
void Physics::remove_body(Body *body) {
	scene->removeBody(body);
	lock_events();
	remove_entries(frozen_callbacks,[body](const BodyFrozenCallback &c) { return c.body == body; });
	remove_entries(position_callbacks,[body](const BodyPositionCallback &c) { return c.body == body; });
	remove_entries(contact_callbacks,[body](const BodyContactCallback &c) { return c.body == body; });
	unlock_events();
}

void Physics::remove_joint(Joint *joint) {
	scene->removeJoint(joint);
	lock_events();
	remove_entries(broken_callbacks,[joint](const JointBrokenCallback &c) { return c.joint == joint; });
	unlock_events();
}

void Physics::remove_callback(const void *callback) {
	lock_events();
	remove_entries(frozen_callbacks,[callback](const BodyFrozenCallback &c) { return (const void*)c.callback == callback; });
	remove_entries(position_callbacks,[callback](const BodyPositionCallback &c) { return (const void*)c.callback == callback; });
	remove_entries(contact_callbacks,[callback](const BodyContactCallback &c) { return (const void*)c.callback == callback; });
	remove_entries(broken_callbacks,[callback](const JointBrokenCallback &c) { return (const void*)c.callback == callback; });
	unlock_events();
}

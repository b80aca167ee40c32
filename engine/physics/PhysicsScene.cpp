/* PhysicsScene: construction, the gathering into islands, the orders of the
 * lists, the accessors and the removal of destroyed bodies and joints.
 *
 * The gathering follows bodies through touching shapes and joints as deep as
 * a chain of them is long, on a job thread with a small stack; it runs on an
 * explicit work list that takes bodies, joints and pairs in exactly the order
 * of the nested calls: a call that must finish before its caller goes on is
 * pushed above the caller's continuation.
 */

#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "math/Sort.h"
#include "objects/Object.h"
#include "physics/bodies/BodyFracture.h"
#include "physics/bodies/Body.h"
#include "physics/colliders/Collider.h"
#include "physics/joints/Joint.h"
#include "physics/PhysicsScene.h"
#include "physics/shapes/Shape.h"
#include "world/Node.h"
#include "world/World.h"

namespace {
	
	enum {
		RESERVE_NODES = 128,
		RESERVE_LIST = 1024,
		RESERVE_CONTACTS = 2048,
		FOUND_OBJECTS = 64,
	};
	
	enum {
		FRAME_CALL_BODY = 0,	// add_body(body) from its start
		FRAME_BODY,				// add_body after its first stage items
		FRAME_CALL_JOINT,		// add_joint(joint)
		FRAME_CALL_SHAPE,		// add_shape(body,shape) from its start
		FRAME_SHAPE,			// add_shape at a found object
	};
	
	enum {
		STAGE_SHAPES = 0,
		STAGE_INNER,
		STAGE_JOINTS,
	};
	
	enum {
		OBJECT_TEST = 0,		// the found object not looked at yet
		OBJECT_PAIRS,			// its body was added: the pairs remain
	};
	
	template <class T,class C> void sort_range(Vector<T> &list,int begin,int end,C compare) {
		if(end - begin > 1) quick_sort(list.get() + begin,end - begin,compare);
	}
	
	/* Ids of live bodies, joints and nodes never tie, so every correct sort
	 * gives the one order; a short list sorts fastest by insertion.
	 */
	template <class T,class C> void sort_unique(T *data,int count,C less) {
		if(count > 16) {
			quick_sort(data,count,less);
			return;
		}
		for(int i = 1; i < count; i++) {
			T value = data[i];
			int j = i;
			for(; j > 0 && less(value,data[j - 1]); j--) data[j] = data[j - 1];
			data[j] = value;
		}
	}
	
	// closures rather than the functions' addresses, so the sorts inline the tests
	auto object_order = [](Object *const &o0,Object *const &o1) -> int {
		return o0->getID() < o1->getID();
	};
	auto body_order = [](Body *const &b0,Body *const &b1) -> int {
		signed char t0 = (signed char)b0->getType();
		signed char t1 = (signed char)b1->getType();
		if(t0 != t1) return t0 < t1;
		return b0->getID() < b1->getID();
	};
	auto joint_order = [](Joint *const &j0,Joint *const &j1) -> int {
		return j0->getID() < j1->getID();
	};
	auto collision_order = [](const PhysicsScene::Collision &c0,const PhysicsScene::Collision &c1) -> int {
		int s0 = c0.shape->getID();
		int s1 = c1.shape->getID();
		if(s0 != s1) return s0 < s1;
		// a shape id and a node id compare as plain ints
		int k0 = (c0.other) ? c0.other->getID() : c0.object->getID();
		int k1 = (c1.other) ? c1.other->getID() : c1.object->getID();
		return k0 < k1;
	};
	auto island_order = [](const PhysicsScene::Island &i0,const PhysicsScene::Island &i1) -> int {
		return (i0.body_end - i0.body_begin) > (i1.body_end - i1.body_begin);
	};
	
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
PhysicsScene::PhysicsScene() : gather_frame(0), scene_id(0) {
	Collider::init();
	update_nodes.allocate(RESERVE_NODES);
	objects.allocate(RESERVE_LIST);
	islands.allocate(RESERVE_LIST);
	bodies.allocate(RESERVE_LIST);
	first_joints.allocate(RESERVE_LIST);
	second_joints.allocate(RESERVE_LIST);
	collisions.allocate(RESERVE_LIST);
	contacts.allocate(RESERVE_CONTACTS);
	contact_pointers.allocate(RESERVE_CONTACTS);
	frames.allocate(RESERVE_LIST);
	found.allocate(RESERVE_LIST);
}

PhysicsScene::~PhysicsScene() {
	clear();
}

/*
 */
void PhysicsScene::clear() {
	islands.clear();
	gathered_joint_ends.clear();
	bodies.clear();
	first_joints.clear();
	second_joints.clear();
	collisions.clear();
	contacts.clear();
	contact_pointers.clear();
	objects.clear();
	clear_scenes();
}

/*
 */
void PhysicsScene::update() {
	update_nodes.clear();
}

void PhysicsScene::addUpdateNode(Node *node) {
	update_nodes.append(node);
}

void PhysicsScene::addUpdateNodes(Vector<Node*> &nodes) {
	for(int i = 0; i < nodes.size(); i++) {
		update_nodes.append(nodes[i]);
	}
}

/******************************************************************************\
*
* Gathering
*
\******************************************************************************/

/*
 */
void PhysicsScene::getIntersection(const BoundSphere &sphere) {
	gather(sphere);
	arrange();
}

/*
 */
void PhysicsScene::gather(const BoundSphere &sphere) {
	
	gather_frame++;
	collisions.clear();
	islands.clear();
	gathered_joint_ends.clear();
	bodies.clear();
	first_joints.clear();
	second_joints.clear();
	contacts.clear();
	contact_pointers.clear();
	
	objects.clear();
	if(engine.world) engine.world->getCollision(sphere,objects);
	
	// nodes scripts asked for, while they live and are objects
	for(int i = 0; i < update_nodes.size(); i++) {
		Node *node = update_nodes[i];
		if(Node::isNode(node) == 0) continue;
		if(node->isObject() == 0) continue;
		objects.append(static_cast<Object*>(node));
	}
	
	for(int i = 0; i < objects.size(); i++) {
		if(objects[i]->getBody()) continue;
		objects[i] = objects[objects.size() - 1];
		objects.resize(objects.size() - 1);
		i--;
	}
	
	sort_unique(objects.get(),objects.size(),object_order);
	
	// a dummy body starts no island: it joins one through a joint
	for(int i = 0; i < objects.size(); i++) {
		Body *body = objects[i]->getBody();
		if(body->getStamp() == gather_frame || body->getType() == Body::BODY_DUMMY) continue;
		Island island;
		island.body_begin = bodies.size();
		island.joint_begin = first_joints.size();
		island.collision_begin = collisions.size();
		add_body(body);
		island.body_end = bodies.size();
		// a disabled body was only cleared: no island
		if(island.body_end == island.body_begin) continue;
		island.joint_end = first_joints.size();
		island.collision_end = collisions.size();
		island.second_begin = island.second_end = 0;
		island.contact_begin = island.contact_end = 0;
		island.pointer_begin = island.pointer_end = 0;
		islands.append(island);
	}
	objects.clear();
}

/*
 */
void PhysicsScene::arrange() {
	for(int i = 0; i < islands.size(); i++) {
		const Island &island = islands[i];
		sort_unique(bodies.get() + island.body_begin,island.body_end - island.body_begin,body_order);
		sort_range(collisions,island.collision_begin,island.collision_end,collision_order);
		sort_unique(first_joints.get() + island.joint_begin,island.joint_end - island.joint_begin,joint_order);
	}
	
	// each joint repeated by its iteration count
	int num_second = 0;
	for(int i = 0; i < first_joints.size(); i++) {
		num_second += first_joints[i]->getNumIterations();
	}
	second_joints.reserve(num_second);
	for(int i = 0; i < islands.size(); i++) {
		Island &island = islands[i];
		island.second_begin = second_joints.size();
		for(int j = island.joint_begin; j < island.joint_end; j++) {
			Joint *joint = first_joints[j];
			int num = joint->getNumIterations();
			for(int k = 0; k < num; k++) second_joints.append(joint);
		}
		island.second_end = second_joints.size();
	}
	
	if(islands.size() > 1) quick_sort(islands.get(),islands.size(),island_order);
	gathered_joint_ends.resize(islands.size());
	for(int i = 0; i < islands.size(); i++) {
		gathered_joint_ends[i] = islands[i].joint_end;
	}
}

/*
 */
inline void PhysicsScene::push_frame(int kind,Body *body,Shape *shape,Joint *joint,int stage,int index,int found_begin,int found_end) {
	Frame frame;
	frame.kind = kind;
	frame.stage = stage;
	frame.index = index;
	frame.found_begin = found_begin;
	frame.found_end = found_end;
	frame.body = body;
	frame.shape = shape;
	frame.joint = joint;
	frames.append(frame);
}

/*
 */
void PhysicsScene::add_body(Body *body) {
	frames.clear();
	found.clear();
	push_frame(FRAME_CALL_BODY,body,nullptr,nullptr);
	while(frames.size()) {
		// taken by value: the frames below may move when the list grows
		Frame frame = frames[frames.size() - 1];
		frames.resize(frames.size() - 1);
		switch(frame.kind) {
			case FRAME_CALL_BODY: call_body(frame.body); break;
			case FRAME_BODY: run_body(frame); break;
			case FRAME_CALL_JOINT: call_joint(frame.joint); break;
			case FRAME_CALL_SHAPE: call_shape(frame.body,frame.shape); break;
			case FRAME_SHAPE: run_shape(frame); break;
		}
	}
}

/*
 */
void PhysicsScene::call_body(Body *body) {
	if(body->getStamp() == gather_frame) return;
	body->setStamp(gather_frame);
	if(body->isEnabled() == 0) {
		body->clear();
		return;
	}
	bodies.append(body);
	// a breakable body takes its inner body's pose when the island
	// integrates: met through the inner body's carrier or a pair, it joins
	// the inner body's island, or another job would read that pose mid-step
	Body *parent = body->getParent();
	if(parent && parent->getType() == Body::BODY_FRACTURE && static_cast<BodyFracture*>(parent)->getBodyRigid() == body) {
		push_frame(FRAME_CALL_BODY,parent,nullptr,nullptr);
	}
	push_frame(FRAME_BODY,body,nullptr,nullptr,STAGE_SHAPES,0);
}

/* The shapes of a rigid body, the inner body of a breakable one, then the
 * joints, one item per visit: the item's call goes above the continuation.
 */
void PhysicsScene::run_body(const Frame &frame) {
	Body *body = frame.body;
	int stage = frame.stage;
	int index = frame.index;
	if(stage == STAGE_SHAPES) {
		if(body->getType() == Body::BODY_RIGID && index < body->getNumShapes()) {
			push_frame(FRAME_BODY,body,nullptr,nullptr,STAGE_SHAPES,index + 1);
			push_frame(FRAME_CALL_SHAPE,body,body->getShape(index),nullptr);
			return;
		}
		stage = STAGE_INNER;
		index = 0;
	}
	if(stage == STAGE_INNER) {
		// the breakable body's inner rigid body joins with the breakable bodies
		stage = STAGE_JOINTS;
		index = 0;
		BodyRigid *inner = (body->getType() == Body::BODY_FRACTURE) ? static_cast<BodyFracture*>(body)->getBodyRigid() : nullptr;
		if(inner) {
			push_frame(FRAME_BODY,body,nullptr,nullptr,STAGE_JOINTS,0);
			push_frame(FRAME_CALL_BODY,inner,nullptr,nullptr);
			return;
		}
	}
	if(index < body->getNumJoints()) {
		push_frame(FRAME_BODY,body,nullptr,nullptr,STAGE_JOINTS,index + 1);
		push_frame(FRAME_CALL_JOINT,nullptr,nullptr,body->getJoint(index));
	}
}

/*
 */
void PhysicsScene::call_joint(Joint *joint) {
	if(joint->getStamp() == gather_frame) return;
	joint->setStamp(gather_frame);
	if(joint->isEnabled() == 0 || joint->isBroken() || joint->isFrozen()) {
		joint->clear();
		return;
	}
	BodyRigid *r0 = joint->getBodyRigid0();
	BodyRigid *r1 = joint->getBodyRigid1();
	if(r0 && r1 && r0->getMass() == 0.0f && r1->getMass() == 0.0f) return;
	first_joints.append(joint);
	// body 0 is gathered to its end before body 1
	push_frame(FRAME_CALL_BODY,joint->getBody1(),nullptr,nullptr);
	push_frame(FRAME_CALL_BODY,joint->getBody0(),nullptr,nullptr);
}

/*
 */
void PhysicsScene::call_shape(Body *body,Shape *shape) {
	if(shape->isEnabled() == 0) return;
	VectorStack<Object*,FOUND_OBJECTS> list;
	if(engine.world == nullptr || engine.world->getCollision(shape->getBoundBox(),list) == 0) return;
	// the found objects wait above those of the shapes still being worked on
	int begin = found.size();
	for(int i = 0; i < list.size(); i++) {
		found.append(list[i]);
	}
	push_frame(FRAME_SHAPE,body,shape,nullptr,OBJECT_TEST,begin,begin,found.size());
}

namespace {
	
	// a usable joint of the body with collision off that ties it to the other body
	int is_collision_off(Body *body,Body *other) {
		for(int i = 0; i < body->getNumJoints(); i++) {
			Joint *joint = body->getJoint(i);
			if(joint->isEnabled() == 0 || joint->getCollision() || joint->isBroken()) continue;
			Body *r0 = joint->getBodyRigid0();
			Body *r1 = joint->getBodyRigid1();
			if((r0 == body && r1 == other) || (r0 == other && r1 == body)) return 1;
		}
		return 0;
	}
	
}

/*
 */
void PhysicsScene::run_shape(const Frame &frame) {
	Body *body = frame.body;
	Shape *shape = frame.shape;
	int stage = frame.stage;
	for(int i = frame.index; i < frame.found_end; i++) {
		Object *object = found[i];
		Body *other = object->getBody();
		if(stage == OBJECT_TEST) {
			if(other == nullptr) {
				if(body->getWorldBoundBox().inside(object->getWorldBoundBox())) {
					Collision collision = { shape, nullptr, object };
					collisions.append(collision);
				}
				continue;
			}
			if(other == body || other->isEnabled() == 0) continue;
			if(body->getWorldBoundBox().inside(other->getWorldBoundBox()) == 0) continue;
			if(body->getNumJoints() && other->getNumJoints() && is_collision_off(body,other)) continue;
			if(other->getType() == Body::BODY_RIGID) {
				// the other body joins the island before the pairs are made
				push_frame(FRAME_SHAPE,body,shape,nullptr,OBJECT_PAIRS,i,frame.found_begin,frame.found_end);
				push_frame(FRAME_CALL_BODY,other,nullptr,nullptr);
				return;
			}
		}
		stage = OBJECT_TEST;
		// a pair of rigid bodies is made from the lower id's side
		if(other->getType() == Body::BODY_RIGID && other->getID() < body->getID()) continue;
		add_pairs(body,shape,other,object);
	}
	found.resize(frame.found_begin);
}

/*
 */
void PhysicsScene::add_pairs(Body *body,Shape *shape,Body *other,Object *object) {
	int mask = shape->getCollisionMask();
	const BoundBox &box = shape->getBoundBox();
	for(int i = 0; i < other->getNumShapes(); i++) {
		Shape *s = other->getShape(i);
		if(s->isEnabled() == 0 || (s->getCollisionMask() & mask) == 0) continue;
		if(box.inside(s->getBoundBox()) == 0) continue;
		Collision collision = { shape, s, object };
		collisions.append(collision);
	}
}

/******************************************************************************\
*
* Orders
*
\******************************************************************************/

/* The orders themselves are above, where the sorts inline them.
 */
int PhysicsScene::object_compare(Object *const &o0,Object *const &o1) { return object_order(o0,o1); }
int PhysicsScene::body_compare(Body *const &b0,Body *const &b1) { return body_order(b0,b1); }
int PhysicsScene::joint_compare(Joint *const &j0,Joint *const &j1) { return joint_order(j0,j1); }
int PhysicsScene::collision_compare(const Collision &c0,const Collision &c1) { return collision_order(c0,c1); }
int PhysicsScene::island_compare(const Island &i0,const Island &i1) { return island_order(i0,i1); }

/******************************************************************************\
*
* Accessors
*
\******************************************************************************/

/*
 */
int PhysicsScene::getNumFirstJoints() const {
	int num = 0;
	for(int i = 0; i < islands.size(); i++) {
		num += islands[i].joint_end - islands[i].joint_begin;
	}
	return num;
}

int PhysicsScene::getNumSecondJoints() const {
	int num = 0;
	for(int i = 0; i < islands.size(); i++) {
		num += islands[i].second_end - islands[i].second_begin;
	}
	return num;
}

int PhysicsScene::getNumContacts() const {
	int num = 0;
	for(int i = 0; i < islands.size(); i++) {
		num += islands[i].pointer_end - islands[i].pointer_begin;
	}
	return num;
}

/******************************************************************************\
*
* Removal
*
\******************************************************************************/

/* The last element of the island's range takes the slot; the shared list
 * keeps its length and the second joints are left alone.
 */
void PhysicsScene::removeBody(Body *body) {
	for(int i = 0; i < islands.size(); i++) {
		Island &island = islands[i];
		for(int j = island.body_begin; j < island.body_end; j++) {
			if(bodies[j] != body) continue;
			bodies[j] = bodies[island.body_end - 1];
			island.body_end--;
			return;
		}
	}
}

/* Joints the filter left out of a step wait behind the island's range for
 * the snapshots; the removal keeps both parts free of the joint.
 */
void PhysicsScene::removeJoint(Joint *joint) {
	for(int i = 0; i < islands.size(); i++) {
		Island &island = islands[i];
		int &gathered_end = gathered_joint_ends[i];
		for(int j = island.joint_begin; j < island.joint_end; j++) {
			if(first_joints[j] != joint) continue;
			first_joints[j] = first_joints[island.joint_end - 1];
			first_joints[island.joint_end - 1] = first_joints[gathered_end - 1];
			island.joint_end--;
			gathered_end--;
			return;
		}
		for(int j = island.joint_end; j < gathered_end; j++) {
			if(first_joints[j] != joint) continue;
			first_joints[j] = first_joints[gathered_end - 1];
			gathered_end--;
			return;
		}
	}
}

/* PhysicsScene: the narrow phase, the step's contact list, the filters of
 * contacts and joints, the snapshots and the scene's part of a saved state.
 */

#include "base/Buffer.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "game/Property.h"
#include "math/Sort.h"
#include "objects/Object.h"
#include "physics/bodies/Body.h"
#include "physics/colliders/Collider.h"
#include "physics/joints/Joint.h"
#include "physics/Physics.h"
#include "physics/PhysicsScene.h"
#include "physics/shapes/Shape.h"
#include "world/Node.h"

namespace {
	
	enum {
		NUM_CONTACTS = 128,
		NUM_SURFACES = 128,
		SCENE_BUFFER = 8192,
		// a state block's buffer is read in pieces of this size, so a
		// length the data does not hold allocates nothing near it
		READ_CHUNK = 65536,
	};
	
	// the surface takes part in collisions with shapes of this mask
	int is_collider(const Object *object,int surface,int mask) {
		if(object->isEnabled(surface) == 0) return 0;
		if(object->getCollision(surface) == 0) return 0;
		if((object->getCollisionMask(surface) & mask) == 0) return 0;
		if(object->getMaterial(surface) == nullptr) return 0;
		const Property *property = object->getProperty(surface);
		return property && property->getCollision();
	}
	
}

/******************************************************************************\
*
* Narrow phase
*
\******************************************************************************/

/*
 */
void PhysicsScene::getCollision(int num,float ifps) {
	const Island &island = islands[num];
	VectorStack<Shape::Contact,NUM_CONTACTS> list;
	for(int i = island.collision_begin; i < island.collision_end; i++) {
		const Collision &collision = collisions[i];
		Shape *shape = collision.shape;
		Body *body = shape->getBody();
		
		if(collision.other) {
			list.clear();
			Collider::shapeShape(shape,collision.object,collision.other,list,ifps);
			body->addContacts(list);
			continue;
		}
		
		Object *object = collision.object;
		int mask = shape->getCollisionMask();
		
		// an object without world bounds is tested with the shape in its
		// space, unless it is scaled
		int moved = Collider::isObjectSpace(object);
		mat4 transform;
		vec3 velocity;
		int position_only = 0;
		if(moved) {
			position_only = shape->isIdentity();
			transform = shape->getTransform();
			velocity = shape->getVelocity();
			mat4 itransform = inverse3(object->getWorldTransform());
			shape->setTransform(itransform * transform);
			vec3 v;
			shape->setVelocity(mul3(v,itransform,velocity),ifps);
		}
		
		// a scaled object is asked with the box of the shape in its space,
		// the shape staying in world space
		VectorStack<int,NUM_SURFACES> surfaces;
		if(moved == 0 && object->isWorldBounds() == 0) object->getCollision(object->getIWorldTransform() * shape->getBoundBox(),surfaces);
		else object->getCollision(shape->getBoundBox(),surfaces);
		for(int j = 0; j < surfaces.size(); j++) {
			int s = surfaces[j];
			if(is_collider(object,s,mask) == 0) continue;
			list.clear();
			Collider::shapeObject(shape,object,s,list,ifps);
			body->addContacts(list);
		}
		
		if(moved) {
			if(position_only) shape->setTransform(transform.getColumn3(3));
			else shape->setTransform(transform);
			shape->setVelocity(velocity,ifps);
		}
	}
}

/******************************************************************************\
*
* Contact list
*
\******************************************************************************/

/*
 */
void PhysicsScene::restoreContacts() {
	contacts.clear();
	for(int i = 0; i < islands.size(); i++) {
		Island &island = islands[i];
		island.contact_begin = island.pointer_begin = contacts.size();
		for(int j = island.body_begin; j < island.body_end; j++) {
			bodies[j]->restoreContacts(contacts);
		}
		island.contact_end = island.pointer_end = contacts.size();
	}
	// made after all appends, which may have moved the records
	contact_pointers.resize(contacts.size());
	for(int i = 0; i < contacts.size(); i++) {
		contact_pointers[i] = &contacts[i];
	}
}

/*
 */
void PhysicsScene::saveContacts(int num) {
	const Island &island = islands[num];
	for(int i = island.body_begin; i < island.body_end; i++) {
		bodies[i]->saveContacts(contacts);
	}
}

/*
 */
void PhysicsScene::filterContacts(int num) {
	Island &island = islands[num];
	if(island.contact_end == island.contact_begin) return;
	island.pointer_end = island.pointer_begin;
	for(int i = island.contact_begin; i < island.contact_end; i++) {
		if(contacts[i].response == nullptr) continue;
		contact_pointers[island.pointer_end++] = &contacts[i];
	}
	int count = island.pointer_end - island.pointer_begin;
	// a closure rather than the function's address, so the sort inlines the test
	auto order = [](PhysicsContact *const &c0,PhysicsContact *const &c1) { return contact_compare(c0,c1); };
	if(count > 1) quick_sort(contact_pointers.get() + island.pointer_begin,count,order);
}

/* The joints without an awake end go behind the range, where snapshots still
 * find them; the second joints are laid out again for the kept ones.
 */
void PhysicsScene::filterJoints(int num) {
	Island &island = islands[num];
	if(island.joint_end == island.joint_begin) return;
	int end = island.joint_begin;
	for(int i = island.joint_begin; i < island.joint_end; i++) {
		Joint *joint = first_joints[i];
		Body *b0 = joint->getBody0();
		Body *b1 = joint->getBody1();
		if((b0 && b0->isFrozen() == 0) || (b1 && b1->isFrozen() == 0)) {
			first_joints[i] = first_joints[end];
			first_joints[end++] = joint;
		}
	}
	island.joint_end = end;
	int count = end - island.joint_begin;
	auto order = [](Joint *const &j0,Joint *const &j1) { return joint_compare(j0,j1); };
	if(count > 1) quick_sort(first_joints.get() + island.joint_begin,count,order);
	int second = island.second_begin;
	for(int i = island.joint_begin; i < island.joint_end; i++) {
		Joint *joint = first_joints[i];
		int iterations = joint->getNumIterations();
		for(int k = 0; k < iterations; k++) second_joints[second++] = joint;
	}
	island.second_end = second;
}

/******************************************************************************\
*
* Snapshots
*
\******************************************************************************/

/*
 */
void PhysicsScene::clear_scenes() {
	for(Map<int,Scene*>::Iterator it = scenes.begin(); it != scenes.end(); ++it) {
		delete it->data;
	}
	scenes.clear();
}

/*
 */
int PhysicsScene::saveScene() {
	Scene *scene = new Scene();
	int num_joints = 0;
	for(int i = 0; i < islands.size(); i++) {
		num_joints += gathered_joint_ends[i] - islands[i].joint_begin;
	}
	scene->bodies.allocate(bodies.size());
	scene->joints.allocate(num_joints);
	scene->buffer.reserve(SCENE_BUFFER);
	scene->frame = (engine.physics) ? engine.physics->getFrame() : 0;
	
	for(int i = 0; i < bodies.size(); i++) {
		Body *body = bodies[i];
		SBody record = { body->getID(), body, scene->buffer.getSize() };
		if(body->saveScene(scene->buffer) == 0) {
			Log::error("PhysicsScene::saveScene(): can't save \"%s\" body\n",body->getTypeName());
			delete scene;
			return -1;
		}
		record.size = scene->buffer.getSize() - record.size;
		scene->bodies.append(record);
	}
	
	// the joints as gathered, by id within an island
	Vector<Joint*> joints;
	for(int i = 0; i < islands.size(); i++) {
		joints.clear();
		for(int j = islands[i].joint_begin; j < gathered_joint_ends[i]; j++) {
			joints.append(first_joints[j]);
		}
		if(joints.size() > 1) quick_sort(joints.get(),joints.size(),joint_compare);
		for(int j = 0; j < joints.size(); j++) {
			Joint *joint = joints[j];
			SJoint record = { joint->getID(), joint, scene->buffer.getSize() };
			if(joint->saveScene(scene->buffer) == 0) {
				Log::error("PhysicsScene::saveScene(): can't save \"%s\" joint\n",joint->getTypeName());
				delete scene;
				return -1;
			}
			record.size = scene->buffer.getSize() - record.size;
			scene->joints.append(record);
		}
	}
	
	int id = scene_id++;
	Map<int,Scene*>::Iterator it = scenes.find(id);
	if(it != scenes.end()) delete it->data;
	scenes.append(id,scene);
	return id;
}

/*
 */
int PhysicsScene::restoreScene(int id,float time) {
	Map<int,Scene*>::Iterator it = scenes.find(id);
	if(it == scenes.end()) {
		Log::error("PhysicsScene::restoreScene(): can't find %d scene id\n",id);
		return 0;
	}
	Scene *scene = it->data;
	if(engine.physics) engine.physics->setFrame(scene->frame);
	const Buffer &buffer = scene->buffer;
	if(buffer.getSize()) buffer.seekSet(0);
	
	// records of bodies and joints that are gone, or whose id changed, are stepped over
	for(int i = 0; i < scene->bodies.size(); i++) {
		const SBody &record = scene->bodies[i];
		Body *body = record.body;
		if(Body::isBody(body) && body->getID() == record.id) {
			if(body->restoreScene(buffer) == 0) {
				Log::error("PhysicsScene::restoreScene(): can't restore \"%s\" body\n",body->getTypeName());
				return 0;
			}
			body->flush(time);
		} else {
			buffer.seekCur(record.size);
		}
	}
	for(int i = 0; i < scene->joints.size(); i++) {
		const SJoint &record = scene->joints[i];
		Joint *joint = record.joint;
		if(Joint::isJoint(joint) && joint->getID() == record.id) {
			if(joint->restoreScene(buffer) == 0) {
				Log::error("PhysicsScene::restoreScene(): can't restore \"%s\" joint\n",joint->getTypeName());
				return 0;
			}
		} else {
			buffer.seekCur(record.size);
		}
	}
	return 1;
}

/*
 */
int PhysicsScene::removeScene(int id) {
	Map<int,Scene*>::Iterator it = scenes.find(id);
	if(it == scenes.end()) {
		Log::error("PhysicsScene::removeScene(): can't find %d scene id\n",id);
		return 0;
	}
	delete it->data;
	scenes.remove(it);
	return 1;
}

/******************************************************************************\
*
* State block
*
\******************************************************************************/

/*
 */
int PhysicsScene::saveState(const Stream &stream) const {
	stream.writeInt(scene_id);
	stream.writeInt(scenes.size());
	for(Map<int,Scene*>::Iterator it = scenes.begin(); it != scenes.end(); ++it) {
		const Scene *scene = it->data;
		stream.writeInt(it->key);
		stream.writeInt(scene->frame);
		stream.writeInt(scene->bodies.size());
		for(int i = 0; i < scene->bodies.size(); i++) {
			stream.writeInt(scene->bodies[i].id);
			stream.writeInt(scene->bodies[i].size);
		}
		stream.writeInt(scene->joints.size());
		for(int i = 0; i < scene->joints.size(); i++) {
			stream.writeInt(scene->joints[i].id);
			stream.writeInt(scene->joints[i].size);
		}
		int length = scene->buffer.getSize();
		stream.writeInt(length);
		if(length) stream.write(scene->buffer.getData(),1,length);
	}
	return 1;
}

namespace {
	
	struct StateError {
		const char *format;
		int value;
	};
	
	int read_int(const Stream &stream) {
		int value = 0;
		if(stream.readIntArray(&value,1) != 1) throw StateError { "PhysicsScene::restoreState(): can't read scene state\n", 0 };
		return value;
	}
	
	// a count of records of record_size bytes that the stream can hold
	int read_count(const Stream &stream,int record_size,const char *format) {
		int count = read_int(stream);
		if(count < 0) throw StateError { format, count };
		int left = Node::getStreamLeft(stream);
		if(left >= 0 && (long long)count * record_size > left) throw StateError { format, count };
		return count;
	}
	
}

/*
 */
PhysicsScene::Scene *PhysicsScene::restore_scene(const Stream &stream,int &id) {
	Scene *scene = new Scene();
	try {
		id = read_int(stream);
		scene->frame = read_int(stream);
		int num_bodies = read_count(stream,8,"PhysicsScene::restoreState(): bad number of bodies %d\n");
		for(int i = 0; i < num_bodies; i++) {
			SBody record;
			record.id = read_int(stream);
			record.size = read_int(stream);
			if(record.size < 0) throw StateError { "PhysicsScene::restoreState(): bad body record size %d\n", record.size };
			record.body = Body::getBody(record.id);
			scene->bodies.append(record);
		}
		int num_joints = read_count(stream,8,"PhysicsScene::restoreState(): bad number of joints %d\n");
		for(int i = 0; i < num_joints; i++) {
			SJoint record;
			record.id = read_int(stream);
			record.size = read_int(stream);
			if(record.size < 0) throw StateError { "PhysicsScene::restoreState(): bad joint record size %d\n", record.size };
			record.joint = Joint::getJoint(record.id);
			scene->joints.append(record);
		}
		int length = read_count(stream,1,"PhysicsScene::restoreState(): bad buffer length %d\n");
		unsigned char data[1024];
		while(length > 0) {
			int size = (length < (int)sizeof(data)) ? length : (int)sizeof(data);
			if(stream.read(data,1,size) != size) throw StateError { "PhysicsScene::restoreState(): can't read scene state\n", 0 };
			scene->buffer.write(data,1,size);
			length -= size;
		}
		scene->buffer.seekSet(0);
	} catch(const StateError &error) {
		Log::error(error.format,error.value);
		delete scene;
		return nullptr;
	}
	return scene;
}

/* Nothing changes unless the whole block reads: snapshots are entered and
 * the next id is taken only at the end.
 */
int PhysicsScene::restoreState(const Stream &stream) {
	int next_id = 0;
	int num_scenes = 0;
	try {
		next_id = read_int(stream);
		num_scenes = read_int(stream);
	} catch(const StateError &error) {
		Log::error(error.format,error.value);
		return 0;
	}
	Vector<Scene*> restored;
	Vector<int> ids;
	for(int i = 0; i < num_scenes; i++) {
		int id = 0;
		Scene *scene = restore_scene(stream,id);
		if(scene == nullptr) {
			for(int j = 0; j < restored.size(); j++) delete restored[j];
			return 0;
		}
		restored.append(scene);
		ids.append(id);
	}
	for(int i = 0; i < restored.size(); i++) {
		Map<int,Scene*>::Iterator it = scenes.find(ids[i]);
		if(it != scenes.end()) delete it->data;
		scenes.append(ids[i],restored[i]);
	}
	scene_id = next_id;
	return 1;
}

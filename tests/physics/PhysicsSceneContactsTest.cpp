// The scene's contacts and snapshots: contacts carried between steps and
// dropped, the filters, the shape moved into an object's space and put back,
// snapshots with stale records, and the snapshots' state block.

#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include "PhysicsSceneFixture.h"

#include "base/Buffer.h"
#include "common/LogCapture.h"
#include "physics/Physics.h"
#include "physics/PhysicsSolver.h"
#include "physics/shapes/ShapeSphere.h"

using namespace scene_test;
using test_common::logOf;

namespace {

const float PHYSICS_SCENE_CONTACTS_IFPS = 1.0f / 60.0f;

// an object in a rotated frame that keeps its bounds in its own space and
// records the box it is asked for surfaces in
class LocalObject : public world_test::TestObject {
	public:
		LocalObject() : world_test::TestObject(Node::OBJECT_MESH) { }
		int isWorldBounds() const override { return 0; }
		int getCollision(const BoundBox &box,Vector<int> &surfaces) const override {
			surfaces.clear();
			asked = box;
			calls++;
			return 0;
		}
		mutable BoundBox asked;
		mutable int calls = 0;
};

class Contacts : public SceneFixture {
	protected:
		// one step's contact work on every island, without the integration
		void step() {
			gather();
			for(int i = 0; i < scene->getNumIslands(); i++) scene->getCollision(i,PHYSICS_SCENE_CONTACTS_IFPS);
			scene->restoreContacts();
			for(int i = 0; i < scene->getNumIslands(); i++) {
				for(int j = 0; j < scene->getNumContacts(i); j++) PhysicsSolver::update(scene->getContacts(i)[j],6.0f);
				scene->filterContacts(i);
				scene->filterJoints(i);
			}
		}
		void save() {
			for(int i = 0; i < scene->getNumIslands(); i++) scene->saveContacts(i);
		}
		// the contacts of one island of one collision: how far the box the
		// object was asked with lies from the shape's box in the object's space
		float collideAsked(const LocalObject *object,const BoundBox &box) {
			gather();
			if(scene->getNumIslands() != 1 || scene->getNumCollisions(0) != 1) {
				ADD_FAILURE() << scene->getNumIslands() << " islands";
				return 1e8f;
			}
			int calls = object->calls;
			scene->getCollision(0,PHYSICS_SCENE_CONTACTS_IFPS);
			EXPECT_EQ(object->calls,calls + 1);
			vec3 center = (object->asked.getMin() + object->asked.getMax()) * 0.5f;
			vec3 expected = object->getIWorldTransform() * ((box.getMin() + box.getMax()) * 0.5f);
			return length(center - expected);
		}
};

} // namespace

TEST_F(Contacts,CarriedThenDroppedOnce) {
	BodyRigid *a = rigid(vec3(0.0f));
	BodyRigid *b = rigid(vec3(0.0f,0.0f,0.9f));
	step();
	ASSERT_EQ(scene->getNumIslands(),1);
	int count = scene->getNumContacts(0);
	ASSERT_GT(count,0);
	// the lower id owns the contacts
	for(int i = 0; i < count; i++) {
		PhysicsContact *c = scene->getContacts(0)[i];
		EXPECT_EQ(c->body0,a);
		EXPECT_EQ(c->body1,b);
		EXPECT_EQ(c->impulse_normal,0.0f);
		c->impulse_normal = 0.5f + i;
		c->impulse_tangent1 = 0.25f;
	}
	save();
	// generated again: the impulses come back
	step();
	ASSERT_EQ(scene->getNumIslands(),1);
	std::vector<float> carried;
	for(int i = 0; i < scene->getNumContacts(0); i++) {
		PhysicsContact *c = scene->getContacts(0)[i];
		EXPECT_GT(c->depth,0.0f);
		carried.push_back(c->impulse_normal);
		EXPECT_EQ(c->impulse_tangent1,0.25f);
	}
	ASSERT_EQ((int)carried.size(),count);
	std::sort(carried.begin(),carried.end());
	for(int i = 0; i < count; i++) EXPECT_EQ(carried[i],0.5f + i);
	save();
	// apart: once more with depth 0, then gone
	place(b,vec3(0.0f,0.0f,10.0f));
	step();
	ASSERT_EQ(scene->getNumIslands(),2);
	int lost = 0;
	for(int i = 0; i < scene->getNumIslands(); i++) {
		for(int j = 0; j < scene->getNumContacts(i); j++) {
			EXPECT_EQ(scene->getContacts(i)[j]->depth,0.0f);
			EXPECT_EQ(scene->getContacts(i)[j]->bias,0.0f);
			lost++;
		}
	}
	EXPECT_EQ(lost,count);
	save();
	step();
	EXPECT_EQ(scene->getNumContacts(),0);
}

TEST_F(Contacts,UnsolvedIslandAndSolvingOrder) {
	BodyRigid *a = rigid(vec3(0.0f));
	BodyRigid *b = rigid(vec3(0.0f,0.0f,0.9f));
	// frozen after the narrow phase, which wakes the parties of new contacts
	gather();
	ASSERT_EQ(scene->getNumIslands(),1);
	scene->getCollision(0,PHYSICS_SCENE_CONTACTS_IFPS);
	a->setFrozen(1);
	b->setFrozen(1);
	scene->restoreContacts();
	ASSERT_GT(scene->getNumContacts(0),0);
	for(int j = 0; j < scene->getNumContacts(0); j++) PhysicsSolver::update(scene->getContacts(0)[j],6.0f);
	scene->filterContacts(0);
	// two frozen bodies: no routine, nothing to solve
	EXPECT_EQ(scene->getNumContacts(0),0);
	EXPECT_EQ(scene->getNumContacts(),0);
	
	// equal times are solved deeper first, earlier times before both
	a->setFrozen(0);
	step();
	int count = scene->getNumContacts(0);
	ASSERT_GE(count,3);
	PhysicsContact **contacts = scene->getContacts(0);
	for(int i = 0; i < count; i++) {
		contacts[i]->time = (i == count - 1) ? 0.0f : 0.5f;
		contacts[i]->depth = 0.01f * i;
	}
	PhysicsContact *earliest = contacts[count - 1];
	scene->filterContacts(0);
	ASSERT_EQ(scene->getNumContacts(0),count);
	contacts = scene->getContacts(0);
	EXPECT_EQ(contacts[0],earliest);
	for(int i = 2; i < count; i++) EXPECT_GT(contacts[i - 1]->depth,contacts[i]->depth);
}

TEST_F(Contacts,FrozenJointsDropped) {
	BodyRigid *a = rigid(vec3(0.0f));
	BodyRigid *b = rigid(vec3(10.0f,0.0f,0.0f));
	BodyRigid *c = rigid(vec3(20.0f,0.0f,0.0f));
	TestJoint *jab = joint(a,b);
	TestJoint *jbc = joint(b,c);
	jab->setNumIterations(2);
	jbc->setNumIterations(3);
	a->setFrozen(1);
	b->setFrozen(1);
	step();
	ASSERT_EQ(scene->getNumIslands(),1);
	// both ends frozen: out of the step; one end awake: kept
	EXPECT_EQ(islandJoints(0),std::vector<Joint*>({ jbc }));
	EXPECT_EQ(islandSecondJoints(0),std::vector<Joint*>({ jbc, jbc, jbc }));
	EXPECT_EQ(scene->getNumFirstJoints(),1);
	// snapshots still see both
	EXPECT_EQ(scene->saveScene(),0);
	jab->value = 5;
	jbc->value = 6;
	EXPECT_EQ(scene->saveScene(),1);
	jab->value = 0;
	jbc->value = 0;
	EXPECT_EQ(scene->restoreScene(1,0.0f),1);
	EXPECT_EQ(jab->value,5);
	EXPECT_EQ(jbc->value,6);
	// a joint the filter left out leaves the snapshots' view when destroyed
	// (the physics root tells its scene)
	scene->removeJoint(jab);
	delete jab;
	jbc->value = 0;
	EXPECT_EQ(scene->saveScene(),2);
	EXPECT_EQ(scene->restoreScene(2,0.0f),1);
	EXPECT_EQ(jbc->value,0);
}

TEST_F(Contacts,ShapeMovedIntoTheObjectAndBack) {
	LocalObject *object = new LocalObject();
	nodes.push_back(object);
	mat4 frame = translate(vec3(3.0f,-2.0f,1.0f)) * rotateZ(30.0f) * rotateX(20.0f);
	object->setWorldTransform(frame);
	object->setBounds(BoundBox(vec3(-50.0f),vec3(50.0f)));
	for(int position_only = 0; position_only < 2; position_only++) {
		SCOPED_TRACE(position_only);
		BodyRigid *body = rigid(vec3(0.3f,0.7f,-0.2f));
		Shape *shape = body->getShape(0);
		if(position_only) shape->setTransform(vec3(0.3f,0.7f,-0.2f));
		else shape->setTransform(translate(vec3(0.3f,0.7f,-0.2f)) * rotateY(17.0f));
		shape->setVelocity(vec3(1.5f,-2.0f,0.25f),PHYSICS_SCENE_CONTACTS_IFPS);
		mat4 transform = shape->getTransform();
		vec3 velocity = shape->getVelocity();
		int identity = shape->isIdentity();
		BoundBox box = shape->getBoundBox();
		// the box asked for is the shape's box in the object's space
		EXPECT_LT(collideAsked(object,box),1e-4f);
		EXPECT_EQ(memcmp(&shape->getTransform(),&transform,sizeof(mat4)),0);
		EXPECT_EQ(memcmp(&shape->getVelocity(),&velocity,sizeof(vec3)),0);
		EXPECT_EQ(shape->isIdentity(),identity);
		for(Node *node : nodes) if(node != object) delete node;
		nodes.assign(1,object);
	}
}

/* A scaled object is asked for its surfaces with the shape's box in its
 * space, while the shape stays in world space, where the colliders meet its
 * triangles at their true size.
 */
TEST_F(Contacts,ScaledObjectAskedInItsSpaceShapeLeftInPlace) {
	LocalObject *object = new LocalObject();
	nodes.push_back(object);
	mat4 frame = translate(vec3(3.0f,-2.0f,1.0f)) * rotateZ(30.0f) * scale(vec3(4.0f,4.0f,0.5f));
	object->setWorldTransform(frame);
	object->setBounds(BoundBox(vec3(-50.0f),vec3(50.0f)));
	BodyRigid *body = rigid(vec3(5.0f,1.0f,1.5f));
	Shape *shape = body->getShape(0);
	mat4 transform = shape->getTransform();
	BoundBox box = shape->getBoundBox();
	EXPECT_LT(collideAsked(object,box),1e-4f);
	// a quarter of the world box's width along x, twice its height along z
	vec3 asked = object->asked.getMax() - object->asked.getMin();
	vec3 world = box.getMax() - box.getMin();
	EXPECT_GT(asked.z,world.z * 1.9f);
	EXPECT_LT(asked.x,world.x * 0.5f);
	EXPECT_EQ(memcmp(&shape->getTransform(),&transform,sizeof(mat4)),0);
}

TEST_F(Contacts,SnapshotIds) {
	EXPECT_EQ(scene->saveScene(),0);
	EXPECT_EQ(scene->saveScene(),1);
	EXPECT_EQ(scene->getNumScenes(),2);
	EXPECT_EQ(scene->removeScene(0),1);
	std::string log = logOf([&] {
		EXPECT_EQ(scene->restoreScene(0,0.0f),0);
		EXPECT_EQ(scene->removeScene(0),0);
	});
	EXPECT_NE(log.find("PhysicsScene::restoreScene(): can't find 0 scene id\n"),std::string::npos);
	EXPECT_NE(log.find("PhysicsScene::removeScene(): can't find 0 scene id\n"),std::string::npos);
	// clear drops the snapshots but not the id sequence
	scene->clear();
	EXPECT_EQ(scene->getNumScenes(),0);
	EXPECT_EQ(scene->saveScene(),2);
}

TEST_F(Contacts,SnapshotFrameAndStaleRecords) {
	BodyRigid *a = rigid(vec3(0.0f));
	BodyRigid *b = rigid(vec3(10.0f,0.0f,0.0f));
	BodyRigid *c = rigid(vec3(20.0f,0.0f,0.0f));
	TestJoint *j0 = joint(a,b);
	TestJoint *j1 = joint(b,c);
	TestJoint *j2 = joint(a,c);
	gather();
	engine.physics->setFrame(42);
	j0->value = 1;
	j1->value = 2;
	j2->value = 3;
	int id = scene->saveScene();
	ASSERT_EQ(id,0);
	engine.physics->setFrame(50);
	j0->value = j1->value = j2->value = 0;
	// one joint gone, one with another id: both skipped, the third restored
	delete j0;
	j1->set_id(1000);
	EXPECT_EQ(scene->restoreScene(id,0.0f),1);
	EXPECT_EQ(engine.physics->getFrame(),42);
	EXPECT_EQ(j1->value,0);
	EXPECT_EQ(j2->value,3);
}

TEST_F(Contacts,SnapshotFailures) {
	BodyRigid *a = rigid(vec3(0.0f));
	BodyRigid *b = rigid(vec3(10.0f,0.0f,0.0f));
	TestJoint *j = joint(a,b);
	gather();
	j->fail = 1;
	std::string log = logOf([&] { EXPECT_EQ(scene->saveScene(),-1); });
	EXPECT_NE(log.find("PhysicsScene::saveScene(): can't save \"JointBall\" joint\n"),std::string::npos);
	// a failed snapshot uses up no id
	j->fail = 0;
	EXPECT_EQ(scene->saveScene(),0);
	EXPECT_EQ(scene->getNumScenes(),1);
}

namespace {

void writeInts(Buffer &buffer,std::initializer_list<int> values) {
	for(int v : values) buffer.writeInt(v);
}

} // namespace

TEST_F(Contacts,StateBlockRoundTrip) {
	BodyRigid *a = rigid(vec3(0.0f));
	BodyRigid *b = rigid(vec3(10.0f,0.0f,0.0f));
	TestJoint *j = joint(a,b);
	gather();
	j->value = 7;
	EXPECT_EQ(scene->saveScene(),0);
	EXPECT_EQ(scene->saveScene(),1);
	EXPECT_EQ(scene->removeScene(0),1);
	EXPECT_EQ(scene->saveScene(),2);
	Buffer buffer;
	EXPECT_EQ(scene->saveState(buffer),1);
	
	PhysicsScene restored;
	buffer.seekSet(0);
	EXPECT_EQ(restored.restoreState(buffer),1);
	EXPECT_EQ(buffer.tell(),buffer.getSize());
	EXPECT_EQ(restored.getNumScenes(),2);
	// the next id follows, the restored snapshots apply to the live joint
	EXPECT_EQ(restored.saveScene(),3);
	j->value = 0;
	EXPECT_EQ(restored.restoreScene(2,0.0f),1);
	EXPECT_EQ(j->value,7);
	// written again, the block is the same
	Buffer again;
	restored.removeScene(3);
	EXPECT_EQ(restored.saveState(again),1);
	Buffer first;
	scene->saveState(first);
	// but for the next id
	ASSERT_EQ(again.getSize(),first.getSize());
	EXPECT_EQ(memcmp(again.getData() + 4,first.getData() + 4,first.getSize() - 4),0);
}

TEST_F(Contacts,StateBlockNoSnapshots) {
	// N <= 0: only the next id changes, the snapshots held stay
	EXPECT_EQ(scene->saveScene(),0);
	for(int n : { 0, -1, INT_MIN }) {
		SCOPED_TRACE(n);
		Buffer buffer;
		writeInts(buffer,{ 9, n });
		buffer.seekSet(0);
		EXPECT_EQ(scene->restoreState(buffer),1);
		EXPECT_EQ(scene->getNumScenes(),1);
	}
	EXPECT_EQ(scene->saveScene(),9);
}

TEST_F(Contacts,StateBlockHostile) {
	EXPECT_EQ(scene->saveScene(),0);
	struct Case { const char *what; std::vector<int> ints; const char *message; } cases[] = {
		{ "bodies -1", { 5, 1, 0, 0, -1 }, "bad number of bodies -1" },
		{ "bodies huge", { 5, 1, 0, 0, INT_MAX }, "bad number of bodies 2147483647" },
		{ "joints -1", { 5, 1, 0, 0, 0, -1 }, "bad number of joints -1" },
		{ "joints huge", { 5, 1, 0, 0, 0, INT_MAX }, "bad number of joints 2147483647" },
		{ "length -1", { 5, 1, 0, 0, 0, 0, -1 }, "bad buffer length -1" },
		{ "length huge", { 5, 1, 0, 0, 0, 0, INT_MAX }, "bad buffer length 2147483647" },
		{ "body size -1", { 5, 1, 0, 0, 1, 0, -1, 0, 0 }, "bad body record size -1" },
		{ "snapshots huge", { 5, INT_MAX, 0, 0, 0, 0, 0 }, "can't read scene state" },
		{ "cut", { 5, 1, 0 }, "can't read scene state" },
		{ "empty", { }, "can't read scene state" },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(k.what);
		Buffer buffer;
		for(int v : k.ints) buffer.writeInt(v);
		buffer.seekSet(0);
		std::string log = logOf([&] { EXPECT_EQ(scene->restoreState(buffer),0); });
		EXPECT_NE(log.find(std::string("PhysicsScene::restoreState(): ") + k.message),std::string::npos) << log;
		// nothing changed: the held snapshot stays, the id sequence goes on
		EXPECT_EQ(scene->getNumScenes(),1);
	}
	EXPECT_EQ(scene->saveScene(),1);
}

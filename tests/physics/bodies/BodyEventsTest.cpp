// Body events through the physics queue: queued only, run after the step in
// list order, exact duplicates dropped; frozen events on change only, none
// for refused transforms; contact events climbing the parent chain; and
// entries of bodies or event objects that go leave the queue.

#include <gtest/gtest.h>

#include <memory>

#include "physics/BodyTestUtil.h"
#include "math/Transform.h"
#include "physics/shapes/ShapeBox.h"
#include "world/WorldFixture.h"

using namespace body_test;

namespace {

class BodyEventsTest : public PhysicsRoot { };

std::string id(const Body &body) { return std::to_string(body.getID()); }

}

TEST_F(BodyEventsTest, QueueOrderAndDuplicates) {
	EventLog log;
	BodyDummy a, b;
	a.setFrozenCallback(new FrozenEvent(&log));
	a.setPositionCallback(new PositionEvent(&log));
	a.setContactCallback(new ContactEvent(&log));
	Physics *physics = engine.physics;
	// queued in another order than they run
	a.runContactCallback(2);
	a.runContactCallback(2);
	a.runContactCallback(3);
	a.runPositionCallback();
	a.runPositionCallback();
	a.setFrozen(1);
	a.setFrozen(1);
	a.runContactCallback(&b, 2);
	EXPECT_TRUE(log.lines.empty()) << "nothing runs before run_callbacks";
	EXPECT_EQ(physics->getNumCallbacks(), 5);
	physics->run_callbacks();
	EXPECT_EQ(log.lines, std::vector<std::string>({ "frozen " + id(a), "position " + id(a), "contact " + id(a) + " 2", "contact " + id(a) + " 3", "contact " + id(b) + " 2" }));
	EXPECT_EQ(physics->getNumCallbacks(), 0);
	
	// frozen: a change in either direction raises one event, the same value none
	log.lines.clear();
	a.setFrozen(0);
	physics->run_callbacks();
	a.setFrozen(0);
	physics->run_callbacks();
	EXPECT_EQ(log.lines, std::vector<std::string>({ "frozen " + id(a) }));
}

TEST_F(BodyEventsTest, ABoneWithAParentQueuesTwoContactEvents) {
	EventLog log;
	BodyDummy compound, bone, plain;
	compound.setContactCallback(new ContactEvent(&log));
	bone.setContactCallback(new ContactEvent(&log));
	bone.setParent(&compound);
	bone.runContactCallback(4);
	// a parent without an event object is passed over
	plain.setParent(&bone);
	plain.runContactCallback(1);
	engine.physics->run_callbacks();
	EXPECT_EQ(log.lines, std::vector<std::string>({ "contact " + id(bone) + " 4", "contact " + id(bone) + " 4",
		"contact " + id(plain) + " 1", "contact " + id(plain) + " 1" }));
}

TEST_F(BodyEventsTest, GoneBodiesAndReplacedEventObjectsLeaveTheQueue) {
	EventLog log;
	std::unique_ptr<BodyDummy> a(new BodyDummy());
	BodyDummy b;
	a->setPositionCallback(new PositionEvent(&log));
	b.setPositionCallback(new PositionEvent(&log));
	b.setFrozenCallback(new FrozenEvent(&log));
	a->runPositionCallback();
	b.runPositionCallback();
	b.setFrozen(1);
	a.reset();
	b.setFrozenCallback(new FrozenEvent(&log));
	engine.physics->run_callbacks();
	EXPECT_EQ(log.lines, std::vector<std::string>({ "position " + id(b) }));
}

TEST_F(BodyEventsTest, JointBrokenEventsQueueWhateverTheValue) {
	EventLog log;
	TestJointCreator creator;
	std::unique_ptr<Joint> joint(Joint::createJoint(Joint::JOINT_FIXED));
	ASSERT_TRUE(joint);
	joint->setBroken(1);
	joint->setBrokenCallback(new BrokenEvent(&log));
	joint->setBroken(1);
	joint->setBroken(0);
	engine.physics->run_callbacks();
	EXPECT_EQ(log.lines, std::vector<std::string>({ "broken " + std::to_string(joint->getID()) }));
}

/******************************************************************************\
*
* Transforms refused before a world is loaded and while flushing
*
\******************************************************************************/

class BodyTransformsTest : public world_test::WorldFixture { };

TEST_F(BodyTransformsTest, RefusedTransformsRaiseNoEvent) {
	EventLog log;
	BodyRigid body;
	ShapeBox *box = new ShapeBox(vec3(1.0f));
	body.addShape(box);
	body.setPositionCallback(new PositionEvent(&log));
	body.setLinearVelocity(vec3(1.0f, 0.0f, 0.0f));
	struct Case {
		const char *what;
		void (Body::*set)(const mat4 &);
	};
	const Case cases[] = {
		{ "placement", &Body::setTransform },
		{ "preserving", &Body::setPreserveTransform },
		{ "velocity", &Body::setVelocityTransform },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		(body.*c.set)(translate(1.0f, 2.0f, 3.0f));
		EXPECT_EQ(body.getTransform(), mat4_identity) << "no world is loaded";
		EXPECT_EQ(box->getTransform().getColumn3(3), vec3_zero);
		EXPECT_EQ(body.getLinearVelocity(), vec3(1.0f, 0.0f, 0.0f)) << "motion untouched";
	}
	loadEmptyWorld();
	engine.physics->setFlush(1);
	for(const Case &c : cases) (body.*c.set)(translate(1.0f, 2.0f, 3.0f));
	engine.physics->setFlush(0);
	EXPECT_EQ(body.getTransform(), mat4_identity) << "refused while flushing";
	engine.physics->run_callbacks();
	EXPECT_TRUE(log.lines.empty());
	body.setTransform(translate(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(box->getTransform(), translate(1.0f, 2.0f, 3.0f));
	engine.physics->run_callbacks();
	EXPECT_EQ(log.lines, std::vector<std::string>({ "position " + std::to_string(body.getID()) }));
	body.setPositionCallback(nullptr);
}

TEST_F(BodyEventsTest, ANewContactWakesTheDummyAndTellsIt) {
	EventLog log;
	BodyDummy floor;
	ShapeBox *ground = new ShapeBox(vec3(10.0f));
	floor.addShape(ground);
	floor.setFrozen(1);
	floor.setContactCallback(new ContactEvent(&log));
	floor.setFrozenCallback(new FrozenEvent(&log));
	engine.physics->run_callbacks();
	log.lines.clear();
	BodyRigid body;
	ShapeBox *box = new ShapeBox(vec3(1.0f));
	body.addShape(box);
	body.setContactCallback(new ContactEvent(&log));
	Vector<Shape::Contact> batch;
	batch.append(contactOf(box, ground, 1));
	batch.append(contactOf(box, ground, 2));
	body.addContacts(batch);
	// the same contacts again are not new
	body.addContacts(batch);
	EXPECT_EQ(floor.isFrozen(), 0);
	EXPECT_EQ(floor.getNumContacts(), 0);
	engine.physics->run_callbacks();
	EXPECT_EQ(log.lines, std::vector<std::string>({ "frozen " + id(floor),
		"contact " + id(body) + " 0", "contact " + id(body) + " 0", "contact " + id(body) + " 1", "contact " + id(body) + " 1" }));
}

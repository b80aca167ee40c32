// Helpers of the body tests: a physics root for the events and settings,
// event objects that record what reaches them, and hand-made contacts.

#ifndef VELMORA_TESTS_PHYSICS_BODY_UTIL_H
#define VELMORA_TESTS_PHYSICS_BODY_UTIL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Vector.h"
#include "engine/Engine.h"
#include "physics/bodies/Body.h"
#include "physics/joints/Joint.h"
#include "physics/Physics.h"
#include "physics/PhysicsContact.h"
#include "physics/shapes/Shape.h"

namespace body_test {

// a physics root in the registry, and no world: bodies take transforms
class PhysicsRoot : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.world = nullptr;
			engine.physics = new Physics();
		}
		void TearDown() override {
			delete engine.physics;
			engine = saved;
		}
		EngineRegistry saved;
};

// one line per event run: "frozen 3", "position 3", "contact 3 0", "broken 7"
struct EventLog {
	std::vector<std::string> lines;
};

class FrozenEvent : public BodyFrozenCallbackBase {
	public:
		explicit FrozenEvent(EventLog *log) : log(log) { }
		void operator()(Body *body) override { log->lines.push_back("frozen " + std::to_string(body->getID())); }
		EventLog *log;
};

class PositionEvent : public BodyPositionCallbackBase {
	public:
		explicit PositionEvent(EventLog *log) : log(log) { }
		void operator()(Body *body) override { log->lines.push_back("position " + std::to_string(body->getID())); }
		EventLog *log;
};

class ContactEvent : public BodyContactCallbackBase {
	public:
		explicit ContactEvent(EventLog *log) : log(log) { }
		void operator()(Body *body, int contact) override {
			log->lines.push_back("contact " + std::to_string(body->getID()) + " " + std::to_string(contact));
		}
		EventLog *log;
};

class BrokenEvent : public JointBrokenCallbackBase {
	public:
		explicit BrokenEvent(EventLog *log) : log(log) { }
		void operator()(Joint *joint) override { log->lines.push_back("broken " + std::to_string(joint->getID())); }
		EventLog *log;
};

// a resting contact of shape0 on shape1 (or on an object's surface)
inline Shape::Contact contactOf(Shape *shape0, Shape *shape1, int id = 0, float depth = 0.01f, Object *object = nullptr, int surface = -1) {
	Shape::Contact c;
	c.id = id;
	c.point = vec3(0.0f, 0.0f, 0.0f);
	c.normal = vec3(0.0f, 0.0f, 1.0f);
	c.time = 0.0f;
	c.depth = depth;
	c.shape0 = shape0;
	c.shape1 = shape1;
	c.object = object;
	c.surface = surface;
	return c;
}

// a test joint kind standing in slot 0 of the creator table while it lives
class TestJoint : public Joint {
	public:
		TestJoint() : Joint(JOINT_FIXED) { }
		Joint *clone() const override { return copy(new TestJoint()); }
		void response(float ifps) override { responses++; }
		int responses = 0;
};

class TestJointCreator : public FactoryCreatorBase<Joint> {
	public:
		TestJointCreator() : FactoryCreatorBase<Joint>(NUM_CREATORS_SLOT) {
			previous = Factory<Joint>::creators[Joint::JOINT_FIXED];
			Factory<Joint>::creators[Joint::JOINT_FIXED] = this;
		}
		~TestJointCreator() override { Factory<Joint>::creators[Joint::JOINT_FIXED] = previous; }
		Joint *create() const override { return new TestJoint(); }
	private:
		// a slot outside the table: the base enters nothing
		enum { NUM_CREATORS_SLOT = -1 };
		FactoryCreatorBase<Joint> *previous;
};

} // namespace body_test

#endif

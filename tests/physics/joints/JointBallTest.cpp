// The joints' impulse rows and the ball joint: breaking, missing ends, the
// wrapped angle ranges, the settings and records of the ball joint, and a
// ball pendulum stepped by the physics step's order.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "physics/PhysicsSceneFixture.h"
#include "physics/PhysicsStepDriver.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "common/LogCapture.h"
#include "physics/joints/JointBall.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeSphere.h"

using namespace scene_test;
using test_common::logOf;

namespace {

const float JOINT_BALL_IFPS = 1.0f / 60.0f;

// the rows and impulse pairs reached from a test
class ToolJoint : public Joint {
	public:
		ToolJoint() : Joint(JOINT_FIXED) { }
		using Joint::add_position_impulse;
		using Joint::add_rotation_impulse;
		using Joint::response_angular_spring;
		using Joint::get_angle_error;
		using Joint::inverse_mass;
		using Joint::get_softness;
};

class CountingCallback : public JointBrokenCallbackBase {
	public:
		explicit CountingCallback(int *count) : count(count) { }
		void operator()(Joint*) override { (*count)++; }
		int *count;
};

class Joints : public SceneFixture {
	protected:
		BodyRigid *freeBody(float mass,const vec3 &position) {
			BodyRigid *body = new BodyRigid();
			body->setShapeBased(0);
			body->setMass(mass);
			body->setInertia(mat3_identity);
			place(body,position);
			free_bodies.push_back(body);
			return body;
		}
};

} // namespace

TEST_F(Joints,Factory) {
	std::string log = logOf([&] {
		EXPECT_EQ(Joint::createJoint(8),nullptr);
		EXPECT_EQ(Joint::createJoint(-1),nullptr);
		EXPECT_EQ(Joint::createJoint("jointball"),nullptr);
	});
	EXPECT_NE(log.find("Joint::createJoint(): unknown joint type 8\n"),std::string::npos);
	EXPECT_NE(log.find("Joint::createJoint(): unknown joint type -1\n"),std::string::npos);
	EXPECT_NE(log.find("Joint::createJoint(): unknown joint type name \"jointball\"\n"),std::string::npos);
	std::unique_ptr<Joint> ball(Joint::createJoint("JointBall"));
	ASSERT_TRUE(ball);
	EXPECT_EQ(ball->getType(),Joint::JOINT_BALL);
	std::unique_ptr<Joint> by_number(Joint::createJoint(Joint::JOINT_BALL));
	ASSERT_TRUE(by_number);
	EXPECT_NE(dynamic_cast<JointBall*>(by_number.get()),nullptr);
}

TEST_F(Joints,BreakingAtTheForceLimit) {
	// max force 10 at 1/60: 1/6 is the longest impulse that passes
	struct Case { float length; int broken; } cases[] = { { 0.2f, 1 }, { 0.15f, 0 } };
	for(const Case &k : cases) {
		SCOPED_TRACE(k.length);
		BodyRigid *b0 = freeBody(1.0f,vec3(0.0f));
		BodyRigid *b1 = freeBody(1.0f,vec3(2.0f,0.0f,0.0f));
		ToolJoint *joint = new ToolJoint();
		b0->addJoint(joint);
		b1->addJoint(joint);
		int calls = 0;
		joint->setBrokenCallback(new CountingCallback(&calls));
		joint->setMaxForce(10.0f);
		joint->add_position_impulse(vec3(k.length,0.0f,0.0f),JOINT_BALL_IFPS);
		EXPECT_EQ(joint->isBroken() != 0,k.broken != 0);
		if(k.broken) {
			EXPECT_EQ(b0->getLinearVelocity(),vec3_zero);
			EXPECT_EQ(b1->getLinearVelocity(),vec3_zero);
		} else {
			EXPECT_NEAR(b0->getLinearVelocity().x,-k.length,1e-6f);
			EXPECT_NEAR(b1->getLinearVelocity().x,k.length,1e-6f);
		}
		// the event runs once, after the step
		EXPECT_EQ(calls,0);
		engine.physics->run_callbacks();
		EXPECT_EQ(calls,k.broken);
		// broken: nothing more is applied
		joint->add_position_impulse(vec3(0.01f,0.0f,0.0f),JOINT_BALL_IFPS);
		if(k.broken) {
			EXPECT_EQ(b1->getLinearVelocity(),vec3_zero);
		}
	}
}

TEST_F(Joints,MissingRigidEnd) {
	BodyRigid *b0 = freeBody(2.0f,vec3(0.0f));
	BodyDummy *fixed = new BodyDummy();
	free_bodies.push_back(fixed);
	ToolJoint *joint = new ToolJoint();
	b0->addJoint(joint);
	fixed->addJoint(joint);
	joint->setAnchor0(vec3(0.0f,1.0f,0.0f));
	joint->update_anchors();
	joint->add_position_impulse(vec3(1.0f,0.0f,0.0f),JOINT_BALL_IFPS);
	// -P at the anchor offset of end 0 only
	EXPECT_LT(length(b0->getLinearVelocity() - vec3(-0.5f,0.0f,0.0f)),1e-6f);
	EXPECT_LT(length(b0->getAngularVelocity() - cross(vec3(0.0f,1.0f,0.0f),vec3(-1.0f,0.0f,0.0f))),1e-6f);
	// no mass on the other side: no softness, and a singular sum is refused
	EXPECT_NEAR(joint->get_softness(0.5f),0.5f / 2.0f,1e-7f);
	mat3 inverse;
	EXPECT_EQ(ToolJoint::inverse_mass(inverse,mat3(0.0f)),0);
	EXPECT_EQ(inverse,mat3(0.0f));
}

TEST_F(Joints,SpringTargetWraps) {
	// a target of 350 is -10
	vec3 results[2];
	float targets[2] = { 350.0f, -10.0f };
	for(int i = 0; i < 2; i++) {
		BodyRigid *b0 = freeBody(1.0f,vec3(0.0f));
		BodyRigid *b1 = freeBody(1.0f,vec3(2.0f,0.0f,0.0f));
		ToolJoint *joint = new ToolJoint();
		b0->addJoint(joint);
		b1->addJoint(joint);
		joint->response_angular_spring(targets[i],100.0f,vec3(0.0f,0.0f,1.0f),mat3_identity,JOINT_BALL_IFPS);
		results[i] = b1->getAngularVelocity();
	}
	EXPECT_GT(length(results[0]),0.0f);
	EXPECT_LT(length(results[0] - results[1]),1e-6f);
	// the twist 0 is 10 degrees above the target: end 1 turns on
	EXPECT_NEAR(results[0].z,10.0f * 100.0f * 0.017453292f * JOINT_BALL_IFPS,1e-5f);
}

TEST(JointAngles,WrappedRanges) {
	struct Case { float angle; float lo; float hi; float error; } cases[] = {
		{ 0.0f, -30.0f, 30.0f, 0.0f },
		{ 40.0f, -30.0f, 30.0f, 10.0f },
		{ -45.0f, -30.0f, 30.0f, -15.0f },
		// -180..90 wraps to 180..90: everything but (90, 180) is inside
		{ -170.0f, 180.0f, 90.0f, 0.0f },
		{ 0.0f, 180.0f, 90.0f, 0.0f },
		{ 100.0f, 180.0f, 90.0f, 10.0f },
		{ 170.0f, 180.0f, 90.0f, -10.0f },
		// an offset range across +-180: 150..-150 (that is 150..210)
		{ 179.0f, 150.0f, -150.0f, 0.0f },
		{ -179.0f, 150.0f, -150.0f, 0.0f },
		{ 10.0f, 150.0f, -150.0f, -140.0f },
		{ -100.0f, 150.0f, -150.0f, 50.0f },
		{ 100.0f, 150.0f, -150.0f, -50.0f },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(testing::Message() << k.angle << " in " << k.lo << ".." << k.hi);
		EXPECT_NEAR(ToolJoint::get_angle_error(k.angle,k.lo,k.hi),k.error,1e-4f);
	}
}

TEST_F(Joints,BallSettings) {
	JointBall ball;
	ball.setAngularLimitFrom(-90.0f);
	EXPECT_EQ(ball.getAngularLimitTo(),180.0f);
	ball.setAngularLimitFrom(50.0f);
	ball.setAngularLimitTo(10.0f);
	EXPECT_EQ(ball.getAngularLimitFrom(),10.0f);
	ball.setAngularLimitFrom(50.0f);
	EXPECT_EQ(ball.getAngularLimitTo(),50.0f);
	ball.setAngularLimitTo(-200.0f);
	EXPECT_EQ(ball.getAngularLimitTo(),-180.0f);
	EXPECT_EQ(ball.getAngularLimitFrom(),-180.0f);
	ball.setAngularLimitAngle(200.0f);
	EXPECT_EQ(ball.getAngularLimitAngle(),180.0f);
	ball.setAngularLimitAngle(-5.0f);
	EXPECT_EQ(ball.getAngularLimitAngle(),0.0f);
	ball.setAngularDamping(-1.0f);
	EXPECT_EQ(ball.getAngularDamping(),0.0f);
	// both centres at one point: a zero axis stays zero
	BodyRigid *b0 = freeBody(1.0f,vec3(1.0f));
	BodyRigid *b1 = freeBody(1.0f,vec3(1.0f));
	JointBall *same = new JointBall(b0,b1);
	EXPECT_EQ(same->getAxis0(),vec3_zero);
	EXPECT_EQ(same->getWorldAnchor(),vec3(1.0f));
}

TEST_F(Joints,BallRecords) {
	BodyRigid *b0 = freeBody(1.0f,vec3(0.0f));
	BodyRigid *b1 = freeBody(2.0f,vec3(0.0f,0.0f,-1.0f));
	JointBall *ball = new JointBall(b0,b1,vec3(0.0f,0.0f,-0.5f),vec3(0.0f,0.0f,1.0f));
	// a default element: the axes, and of the base only the written-always keys
	Xml plain("joint");
	ASSERT_EQ(ball->saveWorld(&plain),1);
	const char *always[] = { "axis_0", "axis_1", "anchor_0", "anchor_1" };
	EXPECT_EQ(plain.getNumChilds(),4);
	for(const char *name : always) EXPECT_TRUE(plain.isChild(name)) << name;
	
	ball->setAngularDamping(3.0f);
	ball->setAngularLimitAngle(120.0f);
	ball->setAngularLimitFrom(-40.0f);
	ball->setAngularLimitTo(60.0f);
	b1->setLinearVelocity(vec3(1.0f,0.0f,0.0f));
	ball->accumulate(JOINT_BALL_IFPS);
	ball->update(JOINT_BALL_IFPS);
	ball->response(JOINT_BALL_IFPS);
	
	// the world element, the state and the scene give the same next warm start
	Xml xml("joint");
	ASSERT_EQ(ball->saveWorld(&xml),1);
	Buffer state;
	ASSERT_EQ(ball->saveState(state),1);
	Buffer snapshot;
	ASSERT_EQ(ball->saveScene(snapshot),1);
	
	std::unique_ptr<JointBall> from_state(new JointBall());
	state.seekSet(0);
	ASSERT_EQ(from_state->restoreState(state),1);
	EXPECT_EQ(from_state->getAngularLimitFrom(),-40.0f);
	EXPECT_EQ(from_state->getAngularOffset(),ball->getAngularOffset());
	Buffer again;
	from_state->saveState(again);
	ASSERT_EQ(again.getSize(),state.getSize());
	EXPECT_EQ(memcmp(again.getData(),state.getData(),state.getSize()),0);
	
	std::unique_ptr<JointBall> from_world(new JointBall());
	ASSERT_EQ(from_world->loadWorld(&xml),1);
	EXPECT_EQ(from_world->getAngularDamping(),3.0f);
	EXPECT_EQ(from_world->getAngularLimitTo(),60.0f);
	EXPECT_EQ(from_world->getAnchor1(),ball->getAnchor1());
	
	// the snapshot carries the warm start: the same impulse reaches the bodies
	vec3 v0 = b0->getLinearVelocity();
	ball->accumulate(JOINT_BALL_IFPS);
	vec3 warm = b0->getLinearVelocity() - v0;
	EXPECT_GT(length(warm),0.0f);
	ball->clear();
	snapshot.seekSet(0);
	ASSERT_EQ(ball->restoreScene(snapshot),1);
	v0 = b0->getLinearVelocity();
	ball->accumulate(JOINT_BALL_IFPS);
	EXPECT_LT(length((b0->getLinearVelocity() - v0) - warm),1e-6f);
	
	// a cut state changes nothing
	Buffer cut;
	cut.write(state.getData(),1,20);
	cut.seekSet(0);
	std::unique_ptr<JointBall> untouched(new JointBall());
	std::string log = logOf([&] { EXPECT_EQ(untouched->restoreState(cut),0); });
	EXPECT_NE(log.find("JointBall::restoreState(): can't read joint\n"),std::string::npos);
	EXPECT_EQ(untouched->getAngularLimitAngle(),0.0f);
}

TEST_F(Joints,BallPendulumKeepsItsAnchor) {
	// a ball on a 1 m arm from a fixed dummy pivot, released at an angle from
	// the vertical; heavy enough that its inertia is not taken for a singular
	// one. Each step the bob moves along the tangent and leaves the circle by
	// v^2 dt^2 / 2L, and the bias takes back a fifth of the gap: the gap
	// settles near 2.5 v^2 dt^2 / L = 5 g dt^2 (1 - cos a) of the arm at the
	// bottom, 0.0136 from the horizontal at 1/60. Below 1e-3 holds for swings
	// from up to about 22 degrees.
	struct Case { float angle; float gap; } cases[] = { { 10.0f, 1e-3f }, { 20.0f, 1e-3f }, { 90.0f, 0.015f } };
	for(const Case &k : cases) {
		SCOPED_TRACE(k.angle);
		BodyDummy *pivot = dummy(vec3(0.0f,0.0f,10.0f));
		BodyRigid *bob = new BodyRigid();
		ShapeSphere *ball = new ShapeSphere(0.1f);
		ball->setMass(10.0f);
		bob->addShape(ball);
		carry(bob);
		float a = k.angle * 0.017453292f;
		place(bob,vec3(sinf(a),0.0f,10.0f - cosf(a)));
		new JointBall(pivot,bob,vec3(0.0f,0.0f,10.0f));
		physics_test::StepDriver driver(scene);
		float worst = 0.0f;
		float lowest = 10.0f;
		float left = 10.0f;
		for(int i = 0; i < 600; i++) {
			driver.step();
			vec3 p = bob->getWorldCenterOfMass();
			float gap = fabsf(length(p - vec3(0.0f,0.0f,10.0f)) - 1.0f);
			ASSERT_TRUE(std::isfinite(gap));
			worst = std::max(worst,gap);
			lowest = std::min(lowest,p.z);
			left = std::min(left,p.x);
		}
		EXPECT_LT(worst,k.gap);
		// it swung through the bottom to the other side
		EXPECT_LT(lowest,9.05f);
		EXPECT_LT(left,-0.5f * sinf(a));
		ASSERT_EQ(scene->getNumIslands(),1);
		EXPECT_EQ(scene->getNumBodies(0),2);
		reset();
	}
}

// The wheel joint: the slip ratio, a wheel with no ground under it, and a
// chassis on four wheels over a ground box, stepped by the physics step's
// order: it settles where the springs carry it and drives under its motors.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "physics/PhysicsSceneFixture.h"
#include "physics/PhysicsStepDriver.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "physics/joints/JointWheel.h"
#include "physics/Physics.h"

using namespace scene_test;

namespace {

class Wheel : public SceneFixture {
	protected:
		void SetUp() override {
			SceneFixture::SetUp();
			// the wheel bodies are placed by the joint: transforms are taken
			loadEmptyWorld();
		}
		// a wheel body without shapes, reached through its joint only
		BodyRigid *wheelBody(const vec3 &position) {
			BodyRigid *body = new BodyRigid();
			body->setTransform(translate(position));
			free_bodies.push_back(body);
			return body;
		}
		// a wheel under a chassis high above the ground, its motor at 4 rad/s
		JointWheel *motorWheel() {
			BodyRigid *chassis = rigid(vec3(0.0f,0.0f,50.0f));
			BodyRigid *body = wheelBody(vec3(0.0f,0.0f,49.0f));
			JointWheel *wheel = new JointWheel(chassis,body,vec3(0.0f,0.0f,49.0f),vec3(0.0f,0.0f,1.0f),vec3(1.0f,0.0f,0.0f));
			wheel->setAngularVelocity(4.0f);
			wheel->setAngularTorque(1000.0f);
			return wheel;
		}
};

} // namespace

TEST(WheelSlip,Ratio) {
	struct Case { float rim; float speed; float ratio; } cases[] = {
		{ 2.0f, 0.0f, 100.0f },
		{ 0.0f, 10.0f, -100.0f },
		{ 3.0f, 3.0f, 0.0f },
		{ 4.0f, 2.0f, 50.0f },
		{ 2.0f, 4.0f, -50.0f },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(testing::Message() << k.rim << " " << k.speed);
		EXPECT_NEAR(JointWheel::get_slip_ratio(k.rim,k.speed),k.ratio,1e-4f);
	}
}

TEST_F(Wheel,NoGroundOnlyTheMotor) {
	JointWheel *wheel = motorWheel();
	BodyRigid *chassis = wheel->getBodyRigid0();
	wheel->update(1.0f / 60.0f);
	vec3 v = chassis->getLinearVelocity();
	wheel->response(1.0f / 60.0f);
	EXPECT_EQ(wheel->getContactObject(),nullptr);
	EXPECT_EQ(wheel->getCurrentLinearDistance(),0.0f);
	EXPECT_EQ(chassis->getLinearVelocity(),v);
	EXPECT_NEAR(wheel->getCurrentAngularVelocity(),4.0f,1e-4f);
	// a tiny wheel has no spin inertia to divide by: the spin stays finite
	wheel->setWheelMass(0.0f);
	wheel->response(1.0f / 60.0f);
	EXPECT_TRUE(std::isfinite(wheel->getCurrentAngularVelocity()));
	// the element writes only what differs, the width among the rest
	wheel->setWheelWidth(0.3f);
	Xml xml("joint");
	wheel->saveWorld(&xml);
	EXPECT_TRUE(xml.isChild("wheel_width"));
	EXPECT_FALSE(xml.isChild("linear_spring"));
	JointWheel loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	EXPECT_EQ(loaded.getWheelWidth(),0.3f);
	Buffer state;
	wheel->saveState(state);
	state.seekSet(0);
	ASSERT_EQ(loaded.restoreState(state),1);
	EXPECT_EQ(loaded.getWheelWidth(),0.3f);
	EXPECT_EQ(loaded.getCurrentAngularVelocity(),wheel->getCurrentAngularVelocity());
}

/* The spin angle of a wheel driven for hours or days still turns by every
 * frame: a second at 144 frames turns a wheel of 4 rad/s by 229.18 degrees.
 */
TEST_F(Wheel,SpinKeepsTurningAfterLongUptimes) {
	JointWheel *wheel = motorWheel();
	wheel->update(1.0f / 60.0f);
	wheel->response(1.0f / 60.0f);
	float speed = wheel->getCurrentAngularVelocity();
	ASSERT_NEAR(speed,4.0f,1e-4f);
	// the spin angle is the third of the five current values, after the
	// mask, three axes, sixteen parameters and the wheel's transform
	auto angle = [&] {
		Buffer state;
		wheel->saveState(state);
		float values[5];
		state.seekSet(4 + 9 * 4 + 16 * 4 + 16 * 4);
		state.readFloatArray(values,5);
		return values[2];
	};
	for(float uptime : { 36000.0f, 131072.0f, 864000.0f }) {
		wheel->integrate(uptime);
		float start = angle();
		for(int i = 0; i < 144; i++) wheel->integrate(1.0f / 144.0f);
		double turned = fmod((double)angle() - start + 720.0,360.0);
		double expected = fmod(144 * (double)(1.0f / 144.0f) * speed * 57.2957764,360.0);
		EXPECT_NEAR(turned,expected,0.23) << uptime;
	}
}

// The wheel body is turned so that its own axis lies on the chassis' wheel
// axis, also when the two are a tiny angle apart: that angle comes from the
// sine and the cosine together, not from the cosine alone, which rounds to 1.
TEST_F(Wheel,WheelAxisIsAlignedWithTheChassis) {
	const float tilts[] = { 0.001f, -0.005f, 0.01f, 0.02f, 0.05f, 0.3f, 1.0f, 30.0f };
	const vec3 about[] = { vec3(0.0f,0.0f,1.0f), vec3(0.0f,1.0f,1.0f) };
	for(float tilt : tilts) {
		for(const vec3 &turn : about) {
			BodyRigid *chassis = rigid(vec3(0.0f,0.0f,50.0f));
			BodyRigid *body = wheelBody(vec3(0.0f,0.0f,49.0f));
			JointWheel *wheel = new JointWheel(chassis,body,vec3(0.0f,0.0f,49.0f),vec3(0.0f,0.0f,1.0f),vec3(1.0f,0.0f,0.0f));
			wheel->setAxis11(rotate3(turn,tilt) * vec3(1.0f,0.0f,0.0f));
			wheel->integrate(1.0f / 60.0f);
			vec3 axis = mat3(body->getTransform()) * wheel->getAxis11();
			vec3 want = mat3(chassis->getTransform()) * wheel->getAxis10();
			for(int i = 0; i < 3; i++) EXPECT_NEAR(axis[i],want[i],3e-7f) << tilt << " degrees about " << turn.x << " " << turn.y << " " << turn.z << ", component " << i;
			reset();
		}
	}
}

TEST_F(Wheel,ChassisSettlesAndDrives) {
	// ground: a fixed body with a wide box whose top is at z = 0; wheels of
	// 20 kg, whose spin the tire's reaction does not throw about
	BodyDummy *ground = dummy(vec3(0.0f,0.0f,-0.5f),vec3(200.0f,200.0f,1.0f));
	ground->getShape(0)->setFriction(1.0f);
	BodyRigid *chassis = new BodyRigid();
	ShapeBox *box = new ShapeBox(vec3(2.0f,4.0f,0.5f));
	box->setMass(100.0f);
	chassis->addShape(box);
	carry(chassis);
	place(chassis,vec3(0.0f,0.0f,1.5f));
	const float spring = 2000.0f;
	std::vector<JointWheel*> wheels;
	for(int i = 0; i < 4; i++) {
		vec3 anchor((i & 1) ? 1.0f : -1.0f,(i & 2) ? 1.5f : -1.5f,1.5f);
		BodyRigid *body = wheelBody(anchor - vec3(0.0f,0.0f,0.5f));
		JointWheel *wheel = new JointWheel(chassis,body,anchor,vec3(0.0f,0.0f,1.0f),vec3(1.0f,0.0f,0.0f));
		wheel->setWheelRadius(0.4f);
		wheel->setWheelMass(20.0f);
		wheel->setLinearDistance(0.5f);
		wheel->setLinearSpring(spring);
		wheel->setLinearDamping(200.0f);
		wheels.push_back(wheel);
	}
	physics_test::StepDriver driver(scene);
	for(int i = 0; i < 600; i++) driver.step();
	// each solver call loads the chassis: two calls a step with one iteration
	float calls = 2.0f * engine.physics->getNumIterations();
	float expected = 100.0f * 9.81f / (4.0f * spring * calls);
	for(JointWheel *wheel : wheels) {
		ASSERT_NE(wheel->getContactObject(),nullptr);
		EXPECT_NEAR(wheel->getCurrentLinearDistance(),expected,expected * 0.05f);
	}
	EXPECT_LT(length(chassis->getLinearVelocity()),0.05f);
	// the motors drive it along the rolling direction
	vec3 start = chassis->getWorldCenterOfMass();
	for(JointWheel *wheel : wheels) {
		wheel->setAngularVelocity(10.0f);
		wheel->setAngularTorque(400.0f);
	}
	for(int i = 0; i < 120; i++) driver.step();
	vec3 moved = chassis->getWorldCenterOfMass() - start;
	EXPECT_GT(fabsf(moved.y),1.0f);
	EXPECT_LT(fabsf(moved.x),0.2f * fabsf(moved.y));
	for(JointWheel *wheel : wheels) EXPECT_TRUE(std::isfinite(wheel->getCurrentSlipRatio()));
}

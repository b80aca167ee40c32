// The suspension joint: settings and records, and a wheel under a fixed
// chassis stepped by the physics step's order: locked across its axis and
// spun up by its motor.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "physics/PhysicsSceneFixture.h"
#include "physics/PhysicsStepDriver.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "physics/joints/JointSuspension.h"
#include "physics/shapes/ShapeCylinder.h"

using namespace scene_test;

namespace {

const float JOINT_SUSPENSION_IFPS = 1.0f / 60.0f;

class Suspension : public SceneFixture {
	protected:
		BodyRigid *wheel(const vec3 &position) {
			BodyRigid *body = new BodyRigid();
			ShapeBox *box = new ShapeBox(vec3(0.6f));
			box->setMass(10.0f);
			body->addShape(box);
			carry(body);
			place(body,position);
			return body;
		}
};

} // namespace

TEST_F(Suspension,SettingsAndElement) {
	JointSuspension joint;
	Xml plain("joint");
	joint.saveWorld(&plain);
	const char *axes[] = { "axis_00", "axis_10", "axis_11" };
	for(const char *name : axes) EXPECT_TRUE(plain.isChild(name)) << name;
	EXPECT_FALSE(plain.isChild("linear_spring"));
	EXPECT_EQ(plain.getNumChilds(),5);
	// a spring of 0 is written and reads back off
	joint.setLinearSpring(0.0f);
	Xml off("joint");
	joint.saveWorld(&off);
	ASSERT_TRUE(off.isChild("linear_spring"));
	JointSuspension loaded;
	ASSERT_EQ(loaded.loadWorld(&off),1);
	EXPECT_EQ(loaded.getLinearSpring(),0.0f);
	joint.setLinearLimitTo(1.0f);
	joint.setLinearLimitFrom(5.0f);
	EXPECT_EQ(joint.getLinearLimitTo(),5.0f);
	joint.setAngularTorque(-1.0f);
	EXPECT_EQ(joint.getAngularTorque(),0.0f);
	// without both bodies nothing is measured
	EXPECT_EQ(joint.getCurrentLinearDistance(),0.0f);
	EXPECT_EQ(joint.getCurrentAngularVelocity(),0.0f);
}

TEST_F(Suspension,WheelLockedAndSpun) {
	BodyDummy *chassis = dummy(vec3(0.0f,0.0f,10.0f));
	BodyRigid *body = wheel(vec3(0.0f,0.0f,9.0f));
	JointSuspension *joint = new JointSuspension(chassis,body,vec3(0.0f,0.0f,9.0f),vec3(0.0f,0.0f,1.0f),vec3(1.0f,0.0f,0.0f));
	joint->setLinearLimitFrom(-0.5f);
	joint->setLinearLimitTo(0.5f);
	joint->setLinearSpring(50.0f);
	joint->setLinearDamping(5.0f);
	joint->setAngularVelocity(5.0f);
	joint->setAngularTorque(100.0f);
	physics_test::StepDriver driver(scene);
	for(int i = 0; i < 120; i++) {
		driver.step();
		vec3 p = body->getWorldCenterOfMass();
		ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
	}
	vec3 p = body->getWorldCenterOfMass();
	// held across the suspension axis, within the travel along it
	EXPECT_NEAR(p.x,0.0f,0.01f);
	EXPECT_NEAR(p.y,0.0f,0.01f);
	EXPECT_GT(p.z,9.0f - 0.6f);
	EXPECT_LT(p.z,9.0f + 0.6f);
	// the motor spins the wheel about its axle
	EXPECT_NEAR(fabsf(joint->getCurrentAngularVelocity()),5.0f,0.1f);
	vec3 w = body->getAngularVelocity();
	EXPECT_NEAR(fabsf(w.x),5.0f,0.1f);
	EXPECT_LT(fabsf(w.y) + fabsf(w.z),0.05f);
	
	// the snapshot and the state give the same next warm start
	Buffer snapshot;
	joint->saveScene(snapshot);
	Buffer state;
	joint->saveState(state);
	auto warm = [&]() {
		vec3 v0 = body->getLinearVelocity();
		vec3 w0 = body->getAngularVelocity();
		joint->accumulate(JOINT_SUSPENSION_IFPS);
		vec3 dv = body->getLinearVelocity() - v0;
		vec3 dw = body->getAngularVelocity() - w0;
		body->setLinearVelocity(v0);
		body->setAngularVelocity(w0);
		return dv + dw * 3.0f;
	};
	vec3 live = warm();
	joint->clear();
	snapshot.seekSet(0);
	ASSERT_EQ(joint->restoreScene(snapshot),1);
	EXPECT_LT(length(warm() - live),1e-6f);
	joint->clear();
	state.seekSet(0);
	ASSERT_EQ(joint->restoreState(state),1);
	EXPECT_LT(length(warm() - live),1e-6f);
}

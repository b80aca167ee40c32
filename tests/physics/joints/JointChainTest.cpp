// Joints stepped together: ten-link ball and hinge chains hanging from a
// fixed point, a prismatic spring, and fixed joints welding a body in place.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "physics/PhysicsSceneFixture.h"
#include "physics/PhysicsStepDriver.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "physics/joints/JointBall.h"
#include "physics/joints/JointCylindrical.h"
#include "physics/joints/JointFixed.h"
#include "physics/joints/JointHinge.h"
#include "physics/joints/JointPrismatic.h"
#include "physics/Physics.h"

using namespace scene_test;

namespace {

class Chains : public SceneFixture {
	protected:
		// heavy enough that small links' inertia is not taken for a singular one
		BodyRigid *link(const vec3 &position,const vec3 &size) {
			BodyRigid *body = new BodyRigid();
			ShapeBox *box = new ShapeBox(size);
			box->setMass(10.0f);
			body->addShape(box);
			carry(body);
			place(body,position);
			return body;
		}
};

} // namespace

TEST_F(Chains,TenLinksHang) {
	// links 1 long hanging down from a fixed point, the last one pushed sideways
	for(int kind = 0; kind < 2; kind++) {
		SCOPED_TRACE(kind ? "hinge" : "ball");
		const int count = 10;
		engine.physics->setNumIterations(10);
		BodyDummy *top = dummy(vec3(0.0f,0.0f,20.0f));
		std::vector<Body*> bodies(1,top);
		std::vector<Joint*> joints;
		for(int i = 0; i < count; i++) {
			BodyRigid *body = link(vec3(0.0f,0.0f,20.0f - i - 0.5f),vec3(0.2f,0.2f,0.9f));
			// the links do not touch: the joints alone hold them
			vec3 anchor(0.0f,0.0f,20.0f - i);
			if(kind) joints.push_back(new JointHinge(bodies.back(),body,anchor,vec3(0.0f,1.0f,0.0f)));
			else joints.push_back(new JointBall(bodies.back(),body,anchor));
			bodies.push_back(body);
		}
		static_cast<BodyRigid*>(bodies.back())->setLinearVelocity(vec3(3.0f,0.0f,0.0f));
		physics_test::StepDriver driver(scene);
		float worst = 0.0f,worst_middle = 0.0f,worst_late = 0.0f;
		for(int step = 0; step < 1000; step++) {
			driver.step();
			float gap = 0.0f;
			for(int i = 0; i < count; i++) {
				vec3 a0 = bodies[i]->getTransform() * joints[i]->getAnchor0();
				vec3 a1 = bodies[i + 1]->getTransform() * joints[i]->getAnchor1();
				float d = length(a0 - a1);
				ASSERT_TRUE(std::isfinite(d)) << "step " << step << " joint " << i;
				gap = std::max(gap,d);
			}
			worst = std::max(worst,gap);
			if(step >= 250 && step < 500) worst_middle = std::max(worst_middle,gap);
			if(step >= 500) worst_late = std::max(worst_late,gap);
		}
		// gaps below 2 % of a link, not growing in the second half
		EXPECT_LT(worst,0.02f);
		EXPECT_LE(worst_late,worst_middle * 1.25f + 1e-4f);
		// the chain still hangs from the top, swinging
		vec3 end = bodies.back()->getTransform().getColumn3(3);
		EXPECT_LT(end.z,20.0f - 8.0f);
		reset();
	}
}

TEST_F(Chains,PrismaticSpringSettles) {
	// a slider along x from a fixed body: spring 50 towards 1, damping 5
	BodyDummy *base = dummy(vec3(0.0f,0.0f,10.0f));
	BodyRigid *slider = link(vec3(0.0f,0.0f,10.0f),vec3(0.5f));
	JointPrismatic *joint = new JointPrismatic(base,slider,vec3(0.0f,0.0f,10.0f),vec3(1.0f,0.0f,0.0f));
	joint->setLinearDistance(1.0f);
	joint->setLinearSpring(50.0f);
	joint->setLinearDamping(5.0f);
	EXPECT_NEAR(joint->getCurrentLinearDistance(),0.0f,1e-6f);
	physics_test::StepDriver driver(scene);
	for(int i = 0; i < 600; i++) driver.step();
	EXPECT_NEAR(joint->getCurrentLinearDistance(),1.0f,0.02f);
	// held across the axis against gravity
	vec3 p = slider->getWorldCenterOfMass();
	EXPECT_NEAR(p.z,10.0f,0.02f);
	EXPECT_NEAR(p.y,0.0f,0.02f);
}

TEST_F(Chains,PrismaticSettingsAndElement) {
	JointPrismatic joint;
	joint.setLinearLimitTo(1.0f);
	joint.setLinearLimitFrom(5.0f);
	EXPECT_EQ(joint.getLinearLimitTo(),5.0f);
	joint.setLinearForce(-3.0f);
	EXPECT_EQ(joint.getLinearForce(),0.0f);
	JointPrismatic plain;
	Xml xml("joint");
	plain.saveWorld(&xml);
	const char *own[] = { "axis_0", "rotation_0", "rotation_1" };
	for(const char *name : own) EXPECT_TRUE(xml.isChild(name)) << name;
	EXPECT_EQ(xml.getNumChilds(),5);
	// moving body 0 along the axis by 2 changes the distance by 2
	BodyRigid *b0 = link(vec3(0.0f),vec3(0.5f));
	BodyRigid *b1 = link(vec3(0.0f,3.0f,0.0f),vec3(0.5f));
	JointPrismatic *slider = new JointPrismatic(b0,b1,vec3(0.0f,1.5f,0.0f),vec3(1.0f,0.0f,0.0f));
	float before = slider->getCurrentLinearDistance();
	place(b0,vec3(2.0f,0.0f,0.0f));
	EXPECT_NEAR(slider->getCurrentLinearDistance() - before,2.0f,1e-5f);
}

TEST_F(Chains,FixedJointWelds) {
	// a box welded sideways to a fixed body stays where it was set up
	BodyDummy *wall = dummy(vec3(0.0f,0.0f,10.0f));
	BodyRigid *box = link(vec3(1.0f,0.0f,10.0f),vec3(0.5f));
	JointFixed *weld = new JointFixed(wall,box,vec3(0.5f,0.0f,10.0f));
	mat4 start = box->getTransform();
	physics_test::StepDriver driver(scene);
	for(int i = 0; i < 300; i++) driver.step();
	vec3 moved = box->getTransform().getColumn3(3) - start.getColumn3(3);
	EXPECT_LT(length(moved),0.01f);
	// and keeps its rotation
	vec3 x = box->getTransform().getColumn3(0);
	EXPECT_GT(x.x,0.999f);
	// the element always carries both rotations
	Xml xml("joint");
	weld->saveWorld(&xml);
	EXPECT_TRUE(xml.isChild("rotation_0"));
	EXPECT_TRUE(xml.isChild("rotation_1"));
	// a sheared rotation is stored orthonormal
	mat3 sheared = mat3_identity;
	sheared.m01 = 0.5f;
	weld->setRotation0(sheared);
	const mat3 &r = weld->getRotation0();
	vec3 c0(r.m00,r.m10,r.m20),c1(r.m01,r.m11,r.m21);
	EXPECT_NEAR(dot(c0,c1),0.0f,1e-5f);
	EXPECT_NEAR(length(c1),1.0f,1e-5f);
}

TEST_F(Chains,CylindricalSlidesAndTurns) {
	// along and about x from a fixed body: a spring to 1 and a motor at 2 rad/s
	BodyDummy *base = dummy(vec3(0.0f,0.0f,10.0f));
	BodyRigid *sleeve = link(vec3(0.0f,0.0f,10.0f),vec3(0.5f));
	JointCylindrical *joint = new JointCylindrical(base,sleeve,vec3(0.0f,0.0f,10.0f),vec3(1.0f,0.0f,0.0f));
	joint->setLinearDistance(1.0f);
	joint->setLinearSpring(50.0f);
	joint->setLinearDamping(5.0f);
	joint->setAngularVelocity(2.0f);
	joint->setAngularTorque(100.0f);
	EXPECT_NEAR(joint->getCurrentAngularAngle(),0.0f,1e-4f);
	physics_test::StepDriver driver(scene);
	for(int i = 0; i < 600; i++) driver.step();
	EXPECT_NEAR(joint->getCurrentLinearDistance(),1.0f,0.02f);
	vec3 p = sleeve->getWorldCenterOfMass();
	EXPECT_NEAR(p.y,0.0f,0.02f);
	EXPECT_NEAR(p.z,10.0f,0.02f);
	vec3 w = sleeve->getAngularVelocity();
	EXPECT_NEAR(fabsf(w.x),2.0f,0.05f);
	EXPECT_LT(fabsf(w.y) + fabsf(w.z),0.05f);
	// a default element holds only the two axes of its own
	JointCylindrical plain;
	Xml xml("joint");
	plain.saveWorld(&xml);
	EXPECT_TRUE(xml.isChild("axis_0"));
	EXPECT_TRUE(xml.isChild("axis_1"));
	EXPECT_EQ(xml.getNumChilds(),4);
	// the state gives the same next warm start
	Buffer state;
	joint->saveState(state);
	vec3 v0 = sleeve->getLinearVelocity();
	vec3 w0 = sleeve->getAngularVelocity();
	joint->accumulate(1.0f / 60.0f);
	vec3 live = (sleeve->getLinearVelocity() - v0) + (sleeve->getAngularVelocity() - w0) * 3.0f;
	sleeve->setLinearVelocity(v0);
	sleeve->setAngularVelocity(w0);
	joint->clear();
	state.seekSet(0);
	ASSERT_EQ(joint->restoreState(state),1);
	joint->accumulate(1.0f / 60.0f);
	vec3 restored = (sleeve->getLinearVelocity() - v0) + (sleeve->getAngularVelocity() - w0) * 3.0f;
	EXPECT_LT(length(restored - live),1e-6f);
}

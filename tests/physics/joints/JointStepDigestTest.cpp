// The joint kinds between rigid bodies (all but the pin) stepped with their
// drives on, between two rigid bodies and between a rigid body and a fixed
// one, against committed digests of the poses, velocities and the joint's
// state, bit for bit: a change in the joints' arithmetic (an operation moved,
// split or fused) shows here. The optimised and the sanitized builds give
// the same digests; VELMORA_PRINT_JOINT_DIGESTS=1 prints a run's.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "physics/PhysicsSceneFixture.h"
#include "physics/PhysicsStepDriver.h"

#include "base/Buffer.h"
#include "physics/joints/JointBall.h"
#include "physics/joints/JointDriveKinds.h"
#include "physics/joints/JointFixed.h"
#include "physics/Physics.h"

using namespace scene_test;

namespace {

// both ends rigid, then end 0 fixed
struct JointStepDigestWant {
	const char *name;
	unsigned long long digests[2];
};

unsigned long long jointStepDigest_add(unsigned long long h,const void *data,size_t size) {
	const unsigned char *bytes = static_cast<const unsigned char*>(data);
	for(size_t i = 0; i < size; i++) h = (h ^ bytes[i]) * 0x100000001b3ull;
	return h;
}

unsigned long long jointStepDigest_body(unsigned long long h,Body *body) {
	const mat4 &t = body->getTransform();
	h = jointStepDigest_add(h,&t,sizeof(t));
	if(body->getType() != Body::BODY_RIGID) return h;
	BodyRigid *rigid = static_cast<BodyRigid*>(body);
	vec3 v = rigid->getLinearVelocity();
	vec3 w = rigid->getAngularVelocity();
	h = jointStepDigest_add(h,v.v,sizeof(float) * 3);
	return jointStepDigest_add(h,w.v,sizeof(float) * 3);
}

} // namespace

class JointStepDigest : public SceneFixture { };

TEST_F(JointStepDigest,EveryKindStepsAsCommitted) {
	// the kinds without a free axis drive, then those with one
	std::vector<JointDriveKind> kinds = {
		{ "fixed", [](Body *b0,Body *b1) -> Joint* { return new JointFixed(b0,b1); }, [](Joint *j) {
			static_cast<JointFixed*>(j)->setRotation1(mat3(rotateZ(30.0f)));
		} },
		{ "ball", [](Body *b0,Body *b1) -> Joint* { return new JointBall(b0,b1); }, [](Joint *j) {
			JointBall *b = static_cast<JointBall*>(j);
			b->setAxis1(vec3(0.0f,1.0f,1.0f));
			b->setAngularDamping(2.5f);
			b->setAngularLimitAngle(30.0f);
			b->setAngularLimitFrom(-40.0f);
			b->setAngularLimitTo(75.0f);
		} },
	};
	kinds.insert(kinds.end(),jointDriveKinds().begin(),jointDriveKinds().end());
	const JointStepDigestWant wants[] = {
		{ "fixed", { 0x8df0e1166775398bull, 0x3b29cb8c44d97defull } },
		{ "ball", { 0x6fab18c74d9afb3eull, 0x35197da9d926b3aeull } },
		{ "hinge", { 0x76562a814c9580caull, 0x126cf26b91260500ull } },
		{ "prismatic", { 0xd3645844cca5ce8aull, 0xdb70f0bac7342d14ull } },
		{ "cylindrical", { 0xad5a407697c5e2c8ull, 0x218236476a11baaeull } },
		{ "suspension", { 0x5930e64bf6c8fba9ull, 0x51d1df98b687c5bbull } },
		{ "wheel", { 0x2a3fec13760c2f6dull, 0x3babb7abce601ba1ull } },
	};
	ASSERT_EQ(kinds.size(),sizeof(wants) / sizeof(wants[0]));
	const char *print = getenv("VELMORA_PRINT_JOINT_DIGESTS");
	engine.physics->setNumIterations(4);
	for(size_t k = 0; k < kinds.size(); k++) {
		const JointDriveKind &kind = kinds[k];
		ASSERT_STREQ(kind.name,wants[k].name);
		for(int fixed = 0; fixed < 2; fixed++) {
			SCOPED_TRACE(std::string(kind.name) + (fixed ? " on a fixed end" : " between rigid ends"));
			Body *b0 = fixed ? static_cast<Body*>(dummy(vec3(0.5f,-0.25f,1.0f),vec3(1.0f))) : static_cast<Body*>(rigid(vec3(0.5f,-0.25f,1.0f)));
			BodyRigid *b1 = rigid(vec3(1.75f,1.5f,0.25f),vec3(0.5f,1.0f,2.0f));
			if(fixed == 0) {
				BodyRigid *r0 = static_cast<BodyRigid*>(b0);
				r0->setLinearVelocity(vec3(0.5f,-1.0f,0.25f));
				r0->setAngularVelocity(vec3(0.0f,0.75f,-0.5f));
			}
			b1->setLinearVelocity(vec3(-1.5f,0.5f,2.0f));
			b1->setAngularVelocity(vec3(1.0f,-0.25f,0.5f));
			Joint *joint = kind.make(b0,b1);
			kind.settings(joint);
			joint->setNumIterations(3);
			joint->setLinearRestitution(0.3f);
			joint->setAngularSoftness(0.1f);
			physics_test::StepDriver driver(scene);
			unsigned long long h = 0xcbf29ce484222325ull;
			for(int step = 0; step < 90; step++) {
				driver.step();
				h = jointStepDigest_body(h,b0);
				h = jointStepDigest_body(h,b1);
				float error = joint->getError();
				h = jointStepDigest_add(h,&error,sizeof(error));
			}
			Buffer state;
			ASSERT_TRUE(joint->saveState(state));
			h = jointStepDigest_add(h,state.getData(),state.getSize());
			if(print && print[0] == '1') printf("%s %d 0x%016llxull\n",kind.name,fixed,h);
			EXPECT_EQ(h,wants[k].digests[fixed]);
			reset();
		}
	}
}

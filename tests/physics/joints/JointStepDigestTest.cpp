// Every joint kind stepped with its drives on, between two rigid bodies and
// between a rigid body and a fixed one, against committed digests of the
// poses, velocities and the joint's state, bit for bit: a change in the
// joints' arithmetic (an operation moved, split or fused) shows here. The
// digests are of this build's own results; VELMORA_PRINT_JOINT_DIGESTS=1
// prints the ones a run gives.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>

#include "physics/PhysicsSceneFixture.h"
#include "physics/PhysicsStepDriver.h"

#include "base/Buffer.h"
#include "physics/joints/JointBall.h"
#include "physics/joints/JointCylindrical.h"
#include "physics/joints/JointFixed.h"
#include "physics/joints/JointHinge.h"
#include "physics/joints/JointPrismatic.h"
#include "physics/joints/JointSuspension.h"
#include "physics/joints/JointWheel.h"
#include "physics/Physics.h"

using namespace scene_test;

namespace {

struct JointStepDigestKind {
	const char *name;
	std::function<Joint*(Body*,Body*)> make;
	std::function<void(Joint*)> settings;
	// both ends rigid, then end 0 fixed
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
	const JointStepDigestKind kinds[] = {
		{ "fixed", [](Body *b0,Body *b1) -> Joint* { return new JointFixed(b0,b1); }, [](Joint *j) {
			static_cast<JointFixed*>(j)->setRotation1(mat3(rotateZ(30.0f)));
		}, { 0x8df0e1166775398bull, 0x3b29cb8c44d97defull } },
		{ "ball", [](Body *b0,Body *b1) -> Joint* { return new JointBall(b0,b1); }, [](Joint *j) {
			JointBall *b = static_cast<JointBall*>(j);
			b->setAxis1(vec3(0.0f,1.0f,1.0f));
			b->setAngularDamping(2.5f);
			b->setAngularLimitAngle(30.0f);
			b->setAngularLimitFrom(-40.0f);
			b->setAngularLimitTo(75.0f);
		}, { 0x6fab18c74d9afb3eull, 0x35197da9d926b3aeull } },
		{ "hinge", [](Body *b0,Body *b1) -> Joint* { return new JointHinge(b0,b1); }, [](Joint *j) {
			JointHinge *h = static_cast<JointHinge*>(j);
			h->setAxis1(vec3(0.0f,1.0f,1.0f));
			h->setAngularDamping(2.5f);
			h->setAngularLimitFrom(-40.0f);
			h->setAngularLimitTo(75.0f);
			h->setAngularVelocity(3.0f);
			h->setAngularTorque(12.0f);
			h->setAngularAngle(20.0f);
			h->setAngularSpring(4.0f);
		}, { 0x76562a814c9580caull, 0x126cf26b91260500ull } },
		{ "prismatic", [](Body *b0,Body *b1) -> Joint* { return new JointPrismatic(b0,b1); }, [](Joint *j) {
			JointPrismatic *p = static_cast<JointPrismatic*>(j);
			p->setRotation1(mat3(rotateZ(30.0f)));
			p->setLinearDamping(1.5f);
			p->setLinearLimitFrom(-0.5f);
			p->setLinearLimitTo(2.0f);
			p->setLinearVelocity(0.75f);
			p->setLinearForce(40.0f);
			p->setLinearDistance(0.25f);
			p->setLinearSpring(6.0f);
		}, { 0xd3645844cca5ce8aull, 0xdb70f0bac7342d14ull } },
		{ "cylindrical", [](Body *b0,Body *b1) -> Joint* { return new JointCylindrical(b0,b1); }, [](Joint *j) {
			JointCylindrical *c = static_cast<JointCylindrical*>(j);
			c->setAxis1(vec3(1.0f,0.0f,1.0f));
			c->setLinearDamping(1.5f);
			c->setLinearLimitFrom(-0.5f);
			c->setLinearLimitTo(2.0f);
			c->setLinearVelocity(0.75f);
			c->setLinearForce(40.0f);
			c->setLinearDistance(0.25f);
			c->setLinearSpring(6.0f);
			c->setAngularDamping(2.5f);
			c->setAngularLimitFrom(-40.0f);
			c->setAngularLimitTo(75.0f);
			c->setAngularVelocity(3.0f);
			c->setAngularTorque(12.0f);
			c->setAngularAngle(20.0f);
			c->setAngularSpring(4.0f);
		}, { 0xad5a407697c5e2c8ull, 0x218236476a11baaeull } },
		{ "suspension", [](Body *b0,Body *b1) -> Joint* { return new JointSuspension(b0,b1); }, [](Joint *j) {
			JointSuspension *s = static_cast<JointSuspension*>(j);
			s->setAxis10(vec3(0.0f,1.0f,0.5f));
			s->setAxis11(vec3(1.0f,0.0f,0.25f));
			s->setLinearDamping(1.5f);
			s->setLinearLimitFrom(-0.5f);
			s->setLinearLimitTo(2.0f);
			s->setLinearDistance(0.25f);
			s->setLinearSpring(6.0f);
			s->setAngularDamping(2.5f);
			s->setAngularVelocity(3.0f);
			s->setAngularTorque(12.0f);
		}, { 0x5930e64bf6c8fba9ull, 0x51d1df98b687c5bbull } },
		{ "wheel", [](Body *b0,Body *b1) -> Joint* { return new JointWheel(b0,b1); }, [](Joint *j) {
			JointWheel *w = static_cast<JointWheel*>(j);
			w->setAxis10(vec3(0.0f,1.0f,0.5f));
			w->setAxis11(vec3(1.0f,0.0f,0.25f));
			w->setLinearDamping(1.5f);
			w->setLinearLimitFrom(-0.5f);
			w->setLinearLimitTo(2.0f);
			w->setLinearDistance(0.25f);
			w->setLinearSpring(6.0f);
			w->setAngularDamping(2.5f);
			w->setAngularVelocity(3.0f);
			w->setAngularTorque(12.0f);
			w->setWheelMass(3.0f);
			w->setWheelRadius(0.4f);
		}, { 0x7352f37169ffa3a0ull, 0x6b0647f1799dbf14ull } },
	};
	const char *print = getenv("VELMORA_PRINT_JOINT_DIGESTS");
	engine.physics->setNumIterations(4);
	for(const JointStepDigestKind &kind : kinds) {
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
			EXPECT_EQ(h,kind.digests[fixed]);
			reset();
		}
	}
}

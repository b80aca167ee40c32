// The joints' debug drawing: every kind draws when it is enabled and nothing
// when it is not; the hinge's range sector and the ball's cone show only
// with limits, and the red line between the anchors only while the joint
// holds.

#include <gtest/gtest.h>

#include <memory>

#include "physics/PhysicsSceneFixture.h"

#include "physics/joints/Joint.h"
#include "physics/joints/JointBall.h"
#include "physics/joints/JointHinge.h"
#include "render/renderer/Visualizer.h"

using namespace scene_test;

namespace {

class JointDrawing : public SceneFixture {
	protected:
		void SetUp() override {
			SceneFixture::SetUp();
			saved = engine.visualizer;
			engine.visualizer = new Visualizer();
			engine.visualizer->setEnabled(1);
		}
		void TearDown() override {
			delete engine.visualizer;
			engine.visualizer = saved;
			SceneFixture::TearDown();
		}
		// the primitives one drawing of the joint queues
		static int drawn(Joint *joint) {
			engine.visualizer->clear();
			joint->renderVisualizer(vec4(1.0f,1.0f,0.0f,1.0f));
			int n = engine.visualizer->getNumPrimitives();
			engine.visualizer->clear();
			return n;
		}
		Visualizer *saved = nullptr;
};

} // namespace

TEST_F(JointDrawing,EveryKindDrawsOnlyWhenEnabled) {
	for(int type = Joint::JOINT_FIXED; type <= Joint::JOINT_WHEEL; type++) {
		SCOPED_TRACE(Joint::getTypeName(type));
		BodyRigid *b0 = rigid(vec3(0.0f,0.0f,5.0f));
		BodyRigid *b1 = rigid(vec3(0.0f,0.0f,3.0f));
		Joint *joint = Joint::createJoint(type);
		ASSERT_NE(joint,nullptr);
		joint->setBody0(b0);
		joint->setBody1(b1);
		joint->setWorldAnchor(vec3(0.0f,0.0f,4.0f));
		int whole = drawn(joint);
		EXPECT_GT(whole,0);
		joint->setEnabled(0);
		EXPECT_EQ(drawn(joint),0);
		joint->setEnabled(1);
		// a disabled end disables the joint's drawing too
		b1->setEnabled(0);
		EXPECT_EQ(drawn(joint),0);
		b1->setEnabled(1);
		// broken: the red line between the anchors goes
		joint->setBroken(1);
		EXPECT_LT(drawn(joint),whole);
		// the visualizer switched off takes nothing
		joint->setBroken(0);
		engine.visualizer->setEnabled(0);
		EXPECT_EQ(drawn(joint),0);
		engine.visualizer->setEnabled(1);
		reset();
	}
}

TEST_F(JointDrawing,LimitsAddTheirRange) {
	struct Case { const char *what; Joint *(*make)(Body*,Body*); void (*limit)(Joint*); } cases[] = {
		{ "hinge", [](Body *a,Body *b) -> Joint* { return new JointHinge(a,b,vec3(0.0f,0.0f,4.0f),vec3(1.0f,0.0f,0.0f)); },
			[](Joint *j) { static_cast<JointHinge*>(j)->setAngularLimitFrom(-30.0f); } },
		{ "ball cone", [](Body *a,Body *b) -> Joint* { return new JointBall(a,b,vec3(0.0f,0.0f,4.0f)); },
			[](Joint *j) { static_cast<JointBall*>(j)->setAngularLimitAngle(30.0f); } },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(k.what);
		BodyRigid *b0 = rigid(vec3(0.0f,0.0f,5.0f));
		BodyRigid *b1 = rigid(vec3(0.0f,0.0f,3.0f));
		Joint *joint = k.make(b0,b1);
		int plain = drawn(joint);
		k.limit(joint);
		EXPECT_GT(drawn(joint),plain);
		reset();
	}
}

// The hinge joint: settings, angle measurement, records, and hinges stepped
// by the physics step's order: a motor, limits (also the ends that wrap) and
// a hinge with nothing to solve that must stay finite.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "physics/PhysicsSceneFixture.h"
#include "physics/PhysicsStepDriver.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "physics/joints/JointCylindrical.h"
#include "physics/joints/JointHinge.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeSphere.h"

using namespace scene_test;

namespace {

const float JOINT_HINGE_IFPS = 1.0f / 60.0f;

class Hinge : public SceneFixture {
	protected:
		// a rigid body with a box, placed with a rotation
		// heavy enough that small boxes' inertia is not taken for a singular one
		BodyRigid *rigidAt(const mat4 &transform,const vec3 &size = vec3(1.0f)) {
			BodyRigid *body = new BodyRigid();
			ShapeBox *box = new ShapeBox(size);
			box->setMass(10.0f);
			body->addShape(box);
			carry(body);
			setTransform(body,transform);
			return body;
		}
		static void setTransform(Body *body,const mat4 &transform) {
			World *world = engine.world;
			engine.world = nullptr;
			body->setTransform(transform);
			engine.world = world;
			if(body->getObject()) body->getObject()->update_world_position();
		}
		// a hinge on a fixed dummy pivot with a box arm hanging sideways
		JointHinge *arm(BodyRigid *&body,const vec3 &axis = vec3(0.0f,1.0f,0.0f)) {
			BodyDummy *pivot = dummy(vec3(0.0f,0.0f,10.0f));
			body = rigidAt(translate(vec3(1.0f,0.0f,10.0f)),vec3(1.0f,0.2f,0.2f));
			return new JointHinge(pivot,body,vec3(0.0f,0.0f,10.0f),axis);
		}
};

} // namespace

TEST_F(Hinge,Settings) {
	JointHinge hinge;
	hinge.setAngularLimitTo(100.0f);
	hinge.setAngularLimitFrom(200.0f);
	EXPECT_EQ(hinge.getAngularLimitFrom(),180.0f);
	EXPECT_EQ(hinge.getAngularLimitTo(),180.0f);
	hinge.setAngularLimitFrom(-180.0f);
	EXPECT_EQ(hinge.getAngularLimitFrom(),-180.0f);
	Xml plain("joint");
	hinge.saveWorld(&plain);
	EXPECT_FALSE(plain.isChild("angular_limit_from"));
	hinge.setAngularLimitTo(179.0f);
	Xml limited("joint");
	hinge.saveWorld(&limited);
	EXPECT_TRUE(limited.isChild("angular_limit_to"));
	hinge.setAngularTorque(-5.0f);
	EXPECT_EQ(hinge.getAngularTorque(),0.0f);
	hinge.setAngularVelocity(-3.0f);
	EXPECT_EQ(hinge.getAngularVelocity(),-3.0f);
	hinge.setAngularAngle(350.0f);
	EXPECT_EQ(hinge.getAngularAngle(),180.0f);
	hinge.setAngularSpring(-1.0f);
	EXPECT_EQ(hinge.getAngularSpring(),0.0f);
}

TEST_F(Hinge,AngleMeasurement) {
	struct Case { int turn_body; float expected; } cases[] = { { 0, 30.0f }, { 1, -30.0f } };
	for(const Case &k : cases) {
		SCOPED_TRACE(k.turn_body);
		BodyRigid *b0 = rigidAt(mat4_identity);
		BodyRigid *b1 = rigidAt(translate(vec3(2.0f,0.0f,0.0f)));
		JointHinge *hinge = new JointHinge(b0,b1,vec3(1.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f));
		EXPECT_NEAR(hinge->getCurrentAngularAngle(),0.0f,1e-4f);
		Body *turned = (k.turn_body) ? (Body*)b1 : (Body*)b0;
		setTransform(turned,turned->getTransform() * rotateZ(30.0f));
		EXPECT_NEAR(hinge->getCurrentAngularAngle(),k.expected,1e-3f);
		b0->setAngularVelocity(vec3(0.0f,0.0f,2.0f));
		EXPECT_NEAR(hinge->getCurrentAngularVelocity(),2.0f,1e-4f);
		reset();
	}
	// a hinge to a dummy body reports no velocity
	BodyRigid *b0 = rigidAt(mat4_identity);
	BodyDummy *d = dummy(vec3(2.0f,0.0f,0.0f));
	JointHinge *hinge = new JointHinge(b0,d);
	b0->setAngularVelocity(vec3(1.0f,1.0f,1.0f));
	EXPECT_EQ(hinge->getCurrentAngularVelocity(),0.0f);
}

// turns too small for w to show are measured from the vector part, not
// rounded to 0 or to the next step of w
TEST_F(Hinge,TinyAngleMeasurement) {
	const mat4 slant = rotate(vec3(1.0f,-2.0f,0.5f),37.0f);
	struct Case { const char *name; mat4 start; int turn_body; float angle; } cases[] = {
		{ "0.001 degrees of body 0", mat4_identity, 0, 0.001f },
		{ "-0.005 degrees of body 1", mat4_identity, 1, -0.005f },
		{ "0.0115 degrees of body 0", mat4_identity, 0, 0.0115f },
		{ "0.05 degrees of body 1", mat4_identity, 1, 0.05f },
		{ "0.3 degrees of body 0", mat4_identity, 0, 0.3f },
		{ "0.002 degrees of body 0 at a slant", slant, 0, 0.002f },
		{ "-0.02 degrees of body 1 at a slant", slant, 1, -0.02f },
		{ "0.3 degrees of body 1 at a slant", slant, 1, 0.3f },
	};
	for(const Case &k : cases) {
		BodyRigid *b0 = rigidAt(k.start);
		BodyRigid *b1 = rigidAt(k.start * translate(vec3(2.0f,0.0f,0.0f)));
		JointHinge *hinge = new JointHinge(b0,b1,k.start * vec3(1.0f,0.0f,0.0f),mat3(k.start) * vec3(0.0f,0.0f,1.0f));
		Body *turned = (k.turn_body) ? (Body*)b1 : (Body*)b0;
		setTransform(turned,turned->getTransform() * rotateZ(k.angle));
		float expected = (k.turn_body) ? -k.angle : k.angle;
		// the float matrices hold a turn to about 1e-7 radians
		EXPECT_NEAR(hinge->getCurrentAngularAngle(),expected,fabsf(k.angle) * 1e-3f + 2e-5f) << k.name;
		reset();
	}
}

TEST_F(Hinge,Records) {
	BodyRigid *b0 = rigidAt(mat4_identity);
	BodyRigid *b1 = rigidAt(translate(vec3(2.0f,0.0f,0.0f)));
	JointHinge *hinge = new JointHinge(b0,b1,vec3(1.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f));
	Xml plain("joint");
	ASSERT_EQ(hinge->saveWorld(&plain),1);
	EXPECT_EQ(plain.getNumChilds(),4);
	std::unique_ptr<JointHinge> loaded(new JointHinge());
	ASSERT_EQ(loaded->loadWorld(&plain),1);
	EXPECT_EQ(loaded->getAxis0(),hinge->getAxis0());
	EXPECT_EQ(loaded->getAnchor1(),hinge->getAnchor1());
	
	hinge->setAngularLimitFrom(-30.0f);
	hinge->setAngularLimitTo(30.0f);
	hinge->setAngularTorque(5.0f);
	hinge->setAngularVelocity(1.0f);
	b1->setLinearVelocity(vec3(0.0f,1.0f,0.5f));
	b1->setAngularVelocity(vec3(0.5f,0.0f,0.0f));
	hinge->accumulate(JOINT_HINGE_IFPS);
	hinge->update(JOINT_HINGE_IFPS);
	hinge->response(JOINT_HINGE_IFPS);
	Buffer state;
	ASSERT_EQ(hinge->saveState(state),1);
	Buffer snapshot;
	ASSERT_EQ(hinge->saveScene(snapshot),1);
	// the 12 floats of the basis carry zero padding
	const float *f = reinterpret_cast<const float*>(snapshot.getData());
	EXPECT_EQ(f[3],0.0f);
	EXPECT_EQ(f[7],0.0f);
	EXPECT_EQ(f[11],0.0f);
	
	// the next warm start from the live joint, then from a restored state
	auto warm = [&](Joint *joint) {
		vec3 v0 = b0->getLinearVelocity();
		vec3 w0 = b0->getAngularVelocity();
		joint->accumulate(JOINT_HINGE_IFPS);
		vec3 ret[2] = { b0->getLinearVelocity() - v0, b0->getAngularVelocity() - w0 };
		b0->setLinearVelocity(v0);
		b0->setAngularVelocity(w0);
		return std::make_pair(ret[0],ret[1]);
	};
	auto live = warm(hinge);
	EXPECT_GT(length(live.first) + length(live.second),0.0f);
	hinge->clear();
	state.seekSet(0);
	ASSERT_EQ(hinge->restoreState(state),1);
	auto restored = warm(hinge);
	EXPECT_LT(length(restored.first - live.first),1e-6f);
	EXPECT_LT(length(restored.second - live.second),1e-6f);
	hinge->clear();
	snapshot.seekSet(0);
	ASSERT_EQ(hinge->restoreScene(snapshot),1);
	auto from_scene = warm(hinge);
	EXPECT_LT(length(from_scene.first - live.first),1e-6f);
	EXPECT_LT(length(from_scene.second - live.second),1e-6f);
}

TEST_F(Hinge,MotorReachesItsVelocity) {
	// a wheel about world z on a fixed pivot
	BodyDummy *pivot = dummy(vec3(0.0f,0.0f,10.0f));
	BodyRigid *wheel = rigidAt(translate(vec3(0.0f,0.0f,10.0f)));
	JointHinge *hinge = new JointHinge(pivot,wheel,vec3(0.0f,0.0f,10.0f),vec3(0.0f,0.0f,1.0f));
	hinge->setAngularVelocity(2.0f);
	hinge->setAngularTorque(100.0f);
	physics_test::StepDriver driver(scene);
	for(int i = 0; i < 60; i++) driver.step();
	// end 1 turns against end 0's velocity measure
	EXPECT_NEAR(fabsf(dot(wheel->getAngularVelocity(),vec3(0.0f,0.0f,1.0f))),2.0f,0.05f);
	EXPECT_LT(length(wheel->getWorldCenterOfMass() - vec3(0.0f,0.0f,10.0f)),1e-2f);
}

TEST_F(Hinge,LimitsHold) {
	// an arm on a vertical hinge driven round by a motor into one end: the
	// limit row pushes with the turning mass alone, so the arm runs past the
	// end, is thrown back and settles at it while the motor keeps pushing
	// run: how far past the end the arm may get; rest: how near it ends up
	struct Case { float from; float to; float velocity; float torque; float end; float run; float rest; } cases[] = {
		{ -30.0f, 30.0f, 3.0f, 5.0f, 30.0f, 6.0f, 2.0f },
		{ -30.0f, 30.0f, -3.0f, 5.0f, -30.0f, 6.0f, 2.0f },
		{ -90.0f, 90.0f, 3.0f, 5.0f, 90.0f, 9.0f, 2.0f },
		// a range through 180: the arm is held at 90, not driven round
		{ -180.0f, 90.0f, 3.0f, 5.0f, 90.0f, 9.0f, 2.0f },
		// a strong motor that would turn the arm at 6 rad/s overruns further
		// and keeps the arm some degrees past the end, never through it
		{ -30.0f, 30.0f, 6.0f, 100.0f, 30.0f, 25.0f, 10.0f },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(testing::Message() << k.from << ".." << k.to << " at " << k.velocity);
		BodyRigid *body = nullptr;
		JointHinge *hinge = arm(body,vec3(0.0f,0.0f,1.0f));
		hinge->setAngularLimitFrom(k.from);
		hinge->setAngularLimitTo(k.to);
		hinge->setAngularVelocity(k.velocity);
		hinge->setAngularTorque(k.torque);
		physics_test::StepDriver driver(scene);
		float farthest = -180.0f;
		float settled = 0.0f;
		for(int i = 0; i < 1200; i++) {
			driver.step();
			float angle = hinge->getCurrentAngularAngle();
			ASSERT_TRUE(std::isfinite(angle));
			float beyond = (k.end > 0.0f) ? angle - k.end : k.end - angle;
			farthest = std::max(farthest,beyond);
			if(i >= 1000) settled = std::max(settled,fabsf(angle - k.end));
		}
		EXPECT_GT(farthest,0.0f);
		EXPECT_LE(farthest,k.run);
		EXPECT_LE(settled,k.rest);
		reset();
	}
}

TEST_F(Hinge,AngularLimitActsOnlyOutsideItsRange) {
	// the arm at rest, turned to an angle, with no motor: the limit row alone
	// turns it. -180..90 wraps to 180..90, a range through 180 whose outside
	// is 90..180: the row acts only there, towards the nearer end
	// turn: +1 the angle grows, -1 it falls, 0 it stays
	struct Case { float from; float to; float angle; int turn; } cases[] = {
		{ -90.0f, 90.0f, 0.0f, 0 },
		{ -90.0f, 90.0f, 60.0f, 0 },
		{ -90.0f, 90.0f, 100.0f, -1 },
		{ -90.0f, 90.0f, -100.0f, 1 },
		{ -180.0f, 90.0f, 45.0f, 0 },
		{ -180.0f, 90.0f, -45.0f, 0 },
		{ -180.0f, 90.0f, -170.0f, 0 },
		{ -180.0f, 90.0f, 100.0f, -1 },
		{ -180.0f, 90.0f, 170.0f, 1 },
	};
	// the cylindrical joint's angular limit is the same row
	for(int cylindrical = 0; cylindrical < 2; cylindrical++) {
		for(const Case &k : cases) {
			SCOPED_TRACE(testing::Message() << (cylindrical ? "cylindrical " : "hinge ") << k.from << ".." << k.to << " at " << k.angle);
			BodyRigid *body = nullptr;
			JointHinge *hinge = nullptr;
			JointCylindrical *slider = nullptr;
			if(cylindrical) {
				BodyDummy *pivot = dummy(vec3(0.0f,0.0f,10.0f));
				body = rigidAt(translate(vec3(1.0f,0.0f,10.0f)),vec3(1.0f,0.2f,0.2f));
				slider = new JointCylindrical(pivot,body,vec3(0.0f,0.0f,10.0f),vec3(0.0f,0.0f,1.0f));
				slider->setAngularLimitFrom(k.from);
				slider->setAngularLimitTo(k.to);
			} else {
				hinge = arm(body,vec3(0.0f,0.0f,1.0f));
				hinge->setAngularLimitFrom(k.from);
				hinge->setAngularLimitTo(k.to);
			}
			auto angle = [&]() { return (hinge) ? hinge->getCurrentAngularAngle() : slider->getCurrentAngularAngle(); };
			// the angle grows as end 1 turns the other way
			setTransform(body,translate(vec3(0.0f,0.0f,10.0f)) * rotateZ(-k.angle) * translate(vec3(1.0f,0.0f,0.0f)));
			ASSERT_NEAR(angle(),k.angle,1e-3f);
			physics_test::StepDriver driver(scene);
			for(int i = 0; i < 5; i++) driver.step();
			float moved = angle() - k.angle;
			if(k.turn == 0) EXPECT_NEAR(moved,0.0f,0.01f);
			else EXPECT_GT(moved * k.turn,0.5f) << moved;
			reset();
		}
	}
}

TEST_F(Hinge,NothingToSolveStaysFinite) {
	// a static rigid body (mass 0) hinged to a dummy: every system is singular
	BodyRigid *fixed = rigidAt(translate(vec3(0.0f,0.0f,1.0f)));
	fixed->setShapeBased(0);
	fixed->setMass(0.0f);
	fixed->setInertia(mat3(0.0f));
	BodyDummy *d = dummy(vec3(0.0f,0.0f,3.0f));
	JointHinge *hinge = new JointHinge(fixed,d,vec3(0.0f,0.0f,2.0f),vec3(1.0f,0.0f,0.0f));
	hinge->setAngularTorque(10.0f);
	hinge->setAngularVelocity(1.0f);
	hinge->setAngularLimitFrom(-10.0f);
	hinge->setAngularLimitTo(10.0f);
	hinge->setLinearSoftness(0.5f);
	physics_test::StepDriver driver(scene);
	for(int i = 0; i < 10; i++) driver.step();
	ASSERT_EQ(scene->getNumFirstJoints(),1);
	const vec3 &v = fixed->getLinearVelocity();
	const vec3 &w = fixed->getAngularVelocity();
	for(int i = 0; i < 3; i++) {
		EXPECT_TRUE(std::isfinite(v.v[i]));
		EXPECT_TRUE(std::isfinite(w.v[i]));
	}
	EXPECT_TRUE(std::isfinite(hinge->getError()));
	EXPECT_EQ(fixed->getTransform().getColumn3(3),vec3(0.0f,0.0f,1.0f));
}

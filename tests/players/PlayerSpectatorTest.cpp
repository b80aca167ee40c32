// The free-flying camera: its settings and their bounds, acceleration,
// damping and sub-steps, bounded huge frames, angles and persistence.

#include <gtest/gtest.h>

#include <math.h>

#include <memory>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "math/Transform.h"
#include "players/Controls.h"
#include "players/PlayerSpectator.h"

namespace {

// Drives the free-flying camera through a dummy controls object, with collision off so that speed
// and angles depend on input, frame time and settings alone. A test sets states or mouse movement
// on the controls, passes a frame time to updateControls() and reads velocity, angles or the eye
// position back. The camera only points to the controls, so TearDown() destroys it first and then
// deletes them.
class SpectatorTest : public ::testing::Test {
	protected:
		void SetUp() override {
			controls = Controls::createControls(CONTROLS_DUMMY);
			spectator.reset(new PlayerSpectator());
			spectator->setControls(controls);
			spectator->setCollision(0);
		}
		void TearDown() override {
			spectator.reset();
			delete controls;
		}
		float speed() const { return spectator->getVelocity().length(); }
		Controls *controls;
		std::unique_ptr<PlayerSpectator> spectator;
};

}

TEST_F(SpectatorTest, SettingsAreBounded) {
	EXPECT_EQ(spectator->getMinThetaAngle(),-89.9f);
	EXPECT_EQ(spectator->getMaxThetaAngle(),89.9f);
	EXPECT_EQ(spectator->getCollisionMask(),-1);
	EXPECT_EQ(spectator->getCollisionRadius(),0.5f);
	// Out-of-range values are clamped rather than refused: -120 becomes -89.9, and negative
	// damping or speed becomes 0.
	spectator->setMinThetaAngle(-120.0f);
	spectator->setDamping(-1.0f);
	spectator->setMinVelocity(-3.0f);
	EXPECT_EQ(spectator->getMinThetaAngle(),-89.9f);
	EXPECT_EQ(spectator->getDamping(),0.0f);
	EXPECT_EQ(spectator->getMinVelocity(),0.0f);
}

TEST_F(SpectatorTest, ForwardAcceleratesPerSubStepToTheWalkingOrRunningSpeed) {
	controls->setState(CONTROLS_STATE_FORWARD,1);
	spectator->updateControls(1.0f / 60.0f);
	// One step adds acceleration times time, 8 / 60 or about 0.133, with no damping taken off
	// while the key is held below the cap.
	EXPECT_NEAR(speed(),8.0f / 60.0f,1e-5f);
	// 0.05 s is three sub-steps
	spectator->updateControls(0.05f);
	// The first call's step and the three here make four: 4 * 8 / 60, about 0.533.
	EXPECT_NEAR(speed(),4.0f * 8.0f / 60.0f,1e-4f);
	// near the cap a push past it is damped back: the speed stays just below
	for(int i = 0; i < 40; i++) {
		spectator->updateControls(1.0f / 60.0f);
		EXPECT_LE(speed(),2.0f + 1e-5f);
	}
	// From rest, 15 steps of 8 / 60 reach 2, so 40 frames are enough to settle. The lower bound
	// catches damping that would hold the speed well under the cap.
	EXPECT_GT(speed(),1.8f);
	controls->setState(CONTROLS_STATE_RUN,1);
	for(int i = 0; i < 40; i++) {
		spectator->updateControls(1.0f / 60.0f);
		EXPECT_LE(speed(),4.0f + 1e-5f);
	}
	EXPECT_GT(speed(),3.5f);
	// releasing run damps towards 2 rather than cutting
	controls->setState(CONTROLS_STATE_RUN,0);
	spectator->updateControls(1.0f / 60.0f);
	EXPECT_GT(speed(),2.0f);
	EXPECT_LT(speed(),4.0f);
}

TEST_F(SpectatorTest, WithoutInputTheSpeedDecaysAndStops) {
	spectator->setVelocity(vec3(1.0f,0.0f,0.0f));
	spectator->updateControls(1.0f / 60.0f);
	// Damping scales the speed by exp(-damping * time), so 1 falls to about 0.875 in one frame at
	// damping 8.
	EXPECT_NEAR(speed(),expf(-8.0f / 60.0f),1e-5f);
	spectator->setControls(nullptr);
	// Null controls count as no input and the decay goes on: ten seconds at damping 8 leave about
	// exp(-80) of the speed, which has to end as zero.
	for(int i = 0; i < 100; i++) spectator->updateControls(0.1f);
	EXPECT_EQ(spectator->getVelocity(),vec3(0.0f));
}

TEST_F(SpectatorTest, HugeOrBrokenFramesReturn) {
	controls->setState(CONTROLS_STATE_FORWARD,1);
	// In steps of 1/60, 1e9 seconds would take 6e10 rounds and infinity would not end, so the
	// update must bound its work. One camera takes all the values in turn, so a NaN that got into
	// its position would also show in later rounds.
	for(float ifps : { 1e9f, INFINITY, NAN, -1.0f, 0.0f }) {
		spectator->updateControls(ifps);
		const vec3 &p = spectator->getIModelview().getColumn3(3);
		EXPECT_TRUE(isfinite(p.x) && isfinite(p.y) && isfinite(p.z)) << ifps;
		EXPECT_LE(speed(),2.0f + 1e-4f) << ifps;
	}
}

TEST_F(SpectatorTest, PhiTurnsAsTheFrameUpdateDoes) {
	// Looking along +x with z up is the zero of both angles.
	spectator->setWorldTransform(setTo(vec3(0.0f),vec3(1.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f)));
	EXPECT_NEAR(spectator->getPhiAngle(),0.0f,1e-4f);
	EXPECT_NEAR(spectator->getThetaAngle(),0.0f,1e-4f);
	spectator->setPhiAngle(30.0f);
	EXPECT_EQ(spectator->getPhiAngle(),30.0f);
	vec3 turned = spectator->getViewDirection();
	// the per-frame update builds the same view from the angles
	spectator->updateControls(0.0f);
	EXPECT_NEAR(dot(turned,spectator->getViewDirection()),1.0f,1e-5f);
	// looking down is positive theta and bounded
	controls->setMouseDY(500.0f);
	spectator->updateControls(0.0f);
	EXPECT_NEAR(spectator->getThetaAngle(),89.9f,1e-4f);
	EXPECT_LT(spectator->getViewDirection().z,-0.99f);
}

TEST_F(SpectatorTest, WorldElementsAndStateRoundTrip) {
	Xml xml("node");
	ASSERT_EQ(spectator->saveWorld(&xml),1);
	for(const char *name : { "collision", "collision_mask", "collision_radius", "min_velocity", "max_velocity",
		"min_theta_angle", "max_theta_angle", "acceleration", "damping", "turning" }) EXPECT_TRUE(xml.isChild(name)) << name;
	
	// The values differ from the defaults where those are known here, such as 0.25 against a
	// radius of 0.5, so a field lost on the way shows up.
	spectator->setCollisionRadius(0.25f);
	spectator->setMaxVelocity(7.0f);
	spectator->setTurning(45.0f);
	spectator->setWorldTransform(translate(1.0f,2.0f,3.0f));
	Buffer buffer;
	ASSERT_EQ(spectator->saveState(buffer),1);
	buffer.seekSet(0);
	PlayerSpectator restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	// Reading must end exactly where writing did; a field saved but not restored would leave bytes
	// over.
	EXPECT_EQ(buffer.tell(),buffer.getSize());
	EXPECT_EQ(restored.getCollision(),0);
	EXPECT_EQ(restored.getCollisionRadius(),0.25f);
	EXPECT_EQ(restored.getMaxVelocity(),7.0f);
	EXPECT_EQ(restored.getTurning(),45.0f);
	EXPECT_EQ(restored.getIModelview().getColumn3(3),vec3(1.0f,2.0f,3.0f));
	
	std::unique_ptr<PlayerSpectator> copy(spectator->clone());
	EXPECT_EQ(copy->getMaxVelocity(),7.0f);
	// The copy shares the controls pointer, so the fixture remains the one that deletes them.
	EXPECT_EQ(copy->getControls(),controls);
	EXPECT_EQ(copy->getNumContacts(),0);
	EXPECT_EQ(copy->getContact(0),nullptr);
}

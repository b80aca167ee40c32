// The moving cameras' spheres against a floor: a dummy body's box in a dummy
// object, top at z = 0.

#include <gtest/gtest.h>

#include <memory>

#include "math/Transform.h"
#include "physics/PhysicsSceneFixture.h"
#include "players/Controls.h"
#include "players/PlayerPersecutor.h"
#include "players/PlayerSpectator.h"

namespace {

// Each test sets a camera close to that floor, runs one update with a frame time of zero and reads
// the eye from column 3 of the inverse modelview. With no time passing, flight adds no movement to
// the result. A second spectator with collision off serves as the control case.
class PlayerCollisionTest : public scene_test::SceneFixture {
	protected:
		void SetUp() override {
			SceneFixture::SetUp();
			dummy(vec3(0.0f,0.0f,-1.0f),vec3(20.0f,20.0f,2.0f));
			refresh();
		}
};

}

TEST_F(PlayerCollisionTest, SpectatorSphereIsPushedOutOfTheFloor) {
	PlayerSpectator spectator;
	spectator.setControls(nullptr);
	spectator.setWorldTransform(setTo(vec3(0.0f,0.0f,0.2f),vec3(1.0f,0.0f,0.2f),vec3(0.0f,0.0f,1.0f)));
	spectator.setVelocity(vec3(0.0f,0.0f,-1.0f));
	spectator.updateControls(0.0f);
	// The radius is 0.5 by default, so a centre at 0.2 is 0.3 too deep and has to end at 0.5.
	EXPECT_NEAR(spectator.getIModelview().getColumn3(3).z,0.5f,1e-3f);
	// the velocity lost its part into the floor
	EXPECT_NEAR(spectator.getVelocity().z,0.0f,1e-4f);
	
	// without collision it stays inside
	PlayerSpectator ghost;
	ghost.setControls(nullptr);
	ghost.setCollision(0);
	ghost.setWorldTransform(translate(0.0f,0.0f,0.2f));
	ghost.updateControls(0.0f);
	EXPECT_NEAR(ghost.getIModelview().getColumn3(3).z,0.2f,1e-4f);
	EXPECT_EQ(ghost.getNumContacts(),0);
}

TEST_F(PlayerCollisionTest, PersecutorStaysAboveTheFloor) {
	PlayerPersecutor persecutor;
	persecutor.setControls(nullptr);
	// The lower bound is 0 by default and the eye starts below the target, at 0.2 against 0.6.
	// Left at 0, the angle clamp could lift the eye without the floor playing a part.
	persecutor.setMinThetaAngle(-89.9f);
	Node target(Node::NODE_DUMMY);
	target.setWorldTransform(translate(0.0f,0.0f,0.6f));
	persecutor.setWorldTransform(translate(0.0f,-3.0f,0.2f));
	persecutor.setTarget(&target);
	persecutor.updateControls(0.0f);
	EXPECT_GE(persecutor.getIModelview().getColumn3(3).z,0.5f - 1e-3f);
}

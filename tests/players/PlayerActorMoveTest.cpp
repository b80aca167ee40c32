// The walking camera as a rigid capsule stepped by the physics on a static
// floor box (top at z = 0), one engine frame at a time: standing, walking to
// the walking speed and no more, diagonals as fast, the jump's take-off
// speed, the velocity turning with the view on the ground only, and floors on
// scaled nodes stood on as the same floors built unscaled.

#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <vector>

#include "game/Game.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/bodies/Body.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"
#include "players/Controls.h"
#include "players/PlayerActor.h"
#include "world/WorldFixture.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

namespace {

const float PLAYER_ACTOR_MOVE_FRAME = 1.0f / 60.0f;

class PlayerActorMoveTest : public world_test::WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			loadEmptyWorld();
			engine.game = new Game();
			floor = new ObjectDummy();
			BodyDummy *body = new BodyDummy(floor);
			body->addShape(new ShapeBox(vec3(40.0f,40.0f,2.0f)));
			floor->setWorldTransform(translate(0.0f,0.0f,-1.0f));
			controls = Controls::createControls(CONTROLS_DUMMY);
			actor.reset(new PlayerActor());
			actor->setControls(controls);
			actor->setWorldTransform(setTo(vec3(0.0f,0.0f,0.0f),vec3(1.0f,0.0f,0.0f),vec3(0.0f,0.0f,1.0f)));
			engine.game->setPlayer(actor.get());
		}
		void TearDown() override {
			engine.game->setPlayer(nullptr);
			actor.reset();
			delete controls;
			delete floor;
			delete engine.game;
			engine.game = nullptr;
			WorldFixture::TearDown();
		}
		// one engine frame: the player, then the physics
		void frame() {
			engine.game->setIFps(PLAYER_ACTOR_MOVE_FRAME);
			actor->updateControls(PLAYER_ACTOR_MOVE_FRAME);
			// the world's update moves the spatial trees before the physics
			engine.world->getSpatial()->update();
			engine.physics->update();
			engine.physics->flush();
		}
		BodyRigid *rigid() const { return static_cast<BodyRigid*>(actor->getBody()); }
		float flatSpeed() const {
			const vec3 &v = rigid()->getLinearVelocity();
			return sqrtf(v.x * v.x + v.y * v.y);
		}
		ObjectDummy *floor = nullptr;
		Controls *controls = nullptr;
		std::unique_ptr<PlayerActor> actor;
};

}

TEST_F(PlayerActorMoveTest, StandsOnTheFloor) {
	// dropped from a metre
	actor->setWorldTransform(setTo(vec3(0.0f,0.0f,1.0f),vec3(1.0f,0.0f,1.0f),vec3(0.0f,0.0f,1.0f)));
	for(int i = 0; i < 60; i++) frame();
	EXPECT_EQ(actor->getGround(),1);
	EXPECT_NEAR(actor->getPosition().z,0.0f,0.05f);
	EXPECT_LT(flatSpeed(),1e-3f);
	// standing grips
	EXPECT_FLOAT_EQ(actor->getShape()->getFriction(),actor->getMaxFriction());
}

TEST_F(PlayerActorMoveTest, WalksToTheWalkingSpeedAndNoFaster) {
	struct { const char *name; int states[3]; float speed; } cases[] = {
		{ "forward", { CONTROLS_STATE_FORWARD, -1, -1 }, 2.0f },
		{ "diagonal", { CONTROLS_STATE_FORWARD, CONTROLS_STATE_MOVE_LEFT, -1 }, 2.0f },
		{ "running", { CONTROLS_STATE_FORWARD, CONTROLS_STATE_RUN, -1 }, 4.0f },
	};
	for(const auto &c : cases) {
		TearDown();
		SetUp();
		for(int i = 0; i < 20; i++) frame();
		for(int s : c.states) if(s >= 0) controls->setState(s,1);
		float top = 0.0f;
		for(int i = 0; i < 120; i++) {
			frame();
			top = fmaxf(top,flatSpeed());
		}
		EXPECT_LE(top,c.speed + 1e-3f) << c.name;
		// the floor's friction holds it a little below
		EXPECT_GT(flatSpeed(),c.speed * 0.9f) << c.name;
		EXPECT_FLOAT_EQ(actor->getShape()->getFriction(),actor->getMinFriction()) << c.name;
		EXPECT_NEAR(actor->getPosition().z,0.0f,0.05f) << c.name;
	}
}

TEST_F(PlayerActorMoveTest, JumpAddsTheTakeOffSpeedAndLands) {
	for(int i = 0; i < 30; i++) frame();
	ASSERT_EQ(actor->getGround(),1);
	controls->setState(CONTROLS_STATE_JUMP,1);
	float before = rigid()->getLinearVelocity().z;
	engine.game->setIFps(PLAYER_ACTOR_MOVE_FRAME);
	actor->updateControls(PLAYER_ACTOR_MOVE_FRAME);
	EXPECT_NEAR(rigid()->getLinearVelocity().z - before,sqrtf(9.8f),1e-3f);
	engine.physics->update();
	engine.physics->flush();
	float top = 0.0f;
	for(int i = 0; i < 90; i++) {
		frame();
		top = fmaxf(top,actor->getPosition().z);
	}
	EXPECT_GT(top,0.3f);
	EXPECT_NEAR(actor->getPosition().z,0.0f,0.05f);
}

TEST_F(PlayerActorMoveTest, VelocityTurnsWithTheViewOnTheGroundOnly) {
	for(int i = 0; i < 20; i++) frame();
	controls->setState(CONTROLS_STATE_FORWARD,1);
	for(int i = 0; i < 60; i++) frame();
	controls->setState(CONTROLS_STATE_FORWARD,0);
	ASSERT_GT(rigid()->getLinearVelocity().x,1.5f);
	// a quarter turn right on the ground: the motion follows to -y
	controls->setMouseDX(90.0f);
	actor->updateControls(PLAYER_ACTOR_MOVE_FRAME);
	controls->setMouseDX(0.0f);
	vec3 v = rigid()->getLinearVelocity();
	EXPECT_LT(v.y,-1.0f);
	EXPECT_NEAR(v.x,0.0f,0.05f);
	
	// in the air it keeps its heading
	actor->setWorldTransform(setTo(vec3(0.0f,0.0f,20.0f),vec3(1.0f,0.0f,20.0f),vec3(0.0f,0.0f,1.0f)));
	for(int i = 0; i < 3; i++) frame();
	ASSERT_EQ(actor->getGround(),0);
	rigid()->setLinearVelocity(vec3(2.0f,0.0f,0.0f));
	controls->setMouseDX(90.0f);
	actor->updateControls(PLAYER_ACTOR_MOVE_FRAME);
	controls->setMouseDX(0.0f);
	v = rigid()->getLinearVelocity();
	EXPECT_GT(v.x,1.0f);
	EXPECT_NEAR(v.y,0.0f,1e-4f);
}

/* A floor whose node is scaled (a flattened and turned box, a sphere, a lying
 * capsule and a cylinder scaled 2) against the same floor built at its size:
 * the actor lands, stands on the ground at the same height every frame and
 * can jump off it.
 */
TEST_F(PlayerActorMoveTest, StandsOnAScaledFloorAsOnTheSameFloorBuiltUnscaled) {
	struct Floor {
		const char *name;
		Shape *(*make)(bool baked);
		mat4 turn;			// the node's turn and place, without the scale
		vec3 scale;
	};
	const Floor floors[] = {
		{ "box", [](bool baked) -> Shape* { return new ShapeBox(vec3(40.0f,40.0f,(baked) ? 2.0f : 10.0f)); }, translate(0.0f,0.0f,-1.0f) * rotateZ(30.0f), vec3(1.0f,1.0f,0.2f) },
		{ "sphere", [](bool baked) -> Shape* { return new ShapeSphere((baked) ? 4.0f : 2.0f); }, translate(0.0f,0.0f,-4.0f), vec3(2.0f) },
		{ "capsule", [](bool baked) -> Shape* { return (baked) ? new ShapeCapsule(2.0f,8.0f) : new ShapeCapsule(1.0f,4.0f); }, translate(0.0f,0.0f,-2.0f) * rotateY(90.0f), vec3(2.0f) },
		{ "cylinder", [](bool baked) -> Shape* { return (baked) ? new ShapeCylinder(6.0f,2.0f) : new ShapeCylinder(3.0f,1.0f); }, translate(0.0f,0.0f,-1.0f), vec3(2.0f) },
	};
	for(const Floor &f : floors) {
		float height[2] = { 0.0f, 0.0f };
		for(int baked = 0; baked < 2; baked++) {
			TearDown();
			SetUp();
			delete floor;
			floor = new ObjectDummy();
			BodyDummy *body = new BodyDummy(floor);
			body->addShape(f.make(baked != 0));
			floor->setWorldTransform((baked) ? f.turn : f.turn * scale(f.scale));
			actor->setWorldTransform(setTo(vec3(0.0f,0.0f,0.5f),vec3(1.0f,0.0f,0.5f),vec3(0.0f,0.0f,1.0f)));
			for(int i = 0; i < 40; i++) frame();
			// standing: on the ground every frame, not jittering
			for(int i = 0; i < 20; i++) {
				frame();
				EXPECT_EQ(actor->getGround(),1) << f.name << ((baked) ? " built unscaled" : " scaled") << ", frame " << i;
			}
			height[baked] = actor->getPosition().z;
			EXPECT_NEAR(height[baked],0.0f,0.05f) << f.name << ((baked) ? " built unscaled" : " scaled");
			// and jumping off
			controls->setState(CONTROLS_STATE_JUMP,1);
			float top = height[baked];
			for(int i = 0; i < 30; i++) {
				frame();
				top = fmaxf(top,actor->getPosition().z);
			}
			EXPECT_GT(top,height[baked] + 0.3f) << f.name << ((baked) ? " built unscaled" : " scaled");
		}
		EXPECT_NEAR(height[0],height[1],0.01f) << f.name;
	}
}

// Forward held for three seconds of game time, the actor updated as the
// engine does it, by the game clock as its player or by the editor registry
// as its camera, at frame rates from 7 to 1000 a second, under the engine's
// own clock and under a fixed game step: the walk is the same everywhere,
// as the physics that carries the capsule goes by game time.
TEST_F(PlayerActorMoveTest, WalksByGameTimeAtAnyFrameRate) {
	struct Case { float rate; float step; int editor; int physical; };
	std::vector<Case> cases;
	for(float rate : { 7.0f, 24.0f, 60.0f, 144.0f, 240.0f, 1000.0f }) {
		for(float step : { -1.0f, 1.0f / 60.0f }) {
			for(int editor : { 0, 1 }) {
				for(int physical : { 1, 0 }) cases.push_back({ rate, step, editor, physical });
			}
		}
	}
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.rate << " frames a second, " << ((c.step > 0.0f) ? "fixed step" : "engine clock")
			<< ((c.editor) ? ", editor camera" : ", game player") << ((c.physical) ? ", rigid" : ", kinematic"));
		TearDown();
		SetUp();
		actor->setPhysical(c.physical);
		engine.game->setIFps(c.step);
		if(c.editor) {
			engine.game->setPlayer(nullptr);
			engine.editor->setPlayer(actor.get());
		}
		// the engine's frame: its frame time, the game clock, the editor
		// registry, then the world's trees and the physics
		auto frame = [&]() {
			engine.frame++;
			engine.ifps = 1.0f / c.rate;
			engine.game->update();
			engine.editor->update();
			engine.world->getSpatial()->update();
			engine.physics->update();
			engine.physics->flush();
		};
		while(engine.game->getTime() < 0.5) frame();
		vec3 start = actor->getPosition();
		double begin = engine.game->getTime();
		controls->setState(CONTROLS_STATE_FORWARD,1);
		while(engine.game->getTime() - begin < 3.0) frame();
		vec3 end = actor->getPosition();
		engine.editor->setPlayer(nullptr);
		// as at 60 frames a second: from rest to the walking speed in a few
		// tenths, then 2 m/s, the rigid capsule held a little below by the
		// floor's friction; at 7 frames a second that friction acts for a
		// seventh of a second between two pushes
		float walk = (c.physical) ? 4.87f : 5.5f;
		EXPECT_NEAR(end.x - start.x,walk,walk * 0.16f);
		EXPECT_NEAR(end.y - start.y,0.0f,1e-3f);
		EXPECT_EQ(actor->getGround(),1);
	}
}

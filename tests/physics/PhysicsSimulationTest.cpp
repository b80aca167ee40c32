// Whole simulations: a tower of boxes stands, and stacks with a heap give
// bit-identical poses whatever the number of jobs, in a second run, and after
// a snapshot taken halfway is restored and run again.

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <vector>

#include "PhysicsSceneFixture.h"
#include "engine/ConsoleVariable.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "physics/Physics.h"
#include "players/Player.h"

using namespace scene_test;

namespace {

const float PHYSICS_SIMULATION_IFPS = 1.0f / 60.0f;

// the sanitizer tree runs the same scenes for a quarter of the time
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int STEPS = 150;
#else
const int STEPS = 600;
#endif

class PhysicsSimulationTest : public SceneFixture {
	protected:
		void SetUp() override {
			SceneFixture::SetUp();
			loadEmptyWorld();
			saved_threads = engine.threads;
			threads = new EngineThreads(4);
			engine.threads = threads;
			saved_physics = engine.physics;
			engine.physics = new Physics(4);
			engine.game = new Game();
			engine.game->setIFps(PHYSICS_SIMULATION_IFPS);
			player = new Player();
			engine.game->setPlayer(player);
		}
		void TearDown() override {
			clearBodies();
			engine.game->setPlayer(nullptr);
			delete player;
			delete engine.game;
			engine.game = nullptr;
			delete engine.physics;
			engine.physics = saved_physics;
			engine.threads = saved_threads;
			delete threads;
			physics_num_threads.set(3);
			SceneFixture::TearDown();
		}
		void clearBodies() {
			for(Node *node : nodes) delete node;
			nodes.clear();
			bodies.clear();
		}
		// a floor, stacks of boxes and a loose heap above them
		void build(int stacks, int height) {
			dummy(vec3(0.0f, 0.0f, -0.5f), vec3(60.0f, 60.0f, 1.0f));
			for(int s = 0; s < stacks; s++) {
				for(int k = 0; k < height; k++) {
					bodies.push_back(rigid(vec3(3.0f * (float)s, 0.0f, 0.5f + (float)k)));
				}
			}
			for(int i = 0; i < stacks * 2; i++) {
				float x = 1.5f * (float)i + 0.3f * (float)(i % 3);
				bodies.push_back(rigid(vec3(x, 3.0f + 0.2f * (float)(i % 2), 4.0f + 1.2f * (float)(i % 4))));
			}
			refresh();
		}
		void run(int steps) {
			for(int i = 0; i < steps; i++) {
				engine.physics->update();
				engine.physics->flush();
			}
		}
		// the transforms in id order, hashed bit for bit
		uint32_t hash() const {
			uint32_t h = 2166136261u;
			for(const BodyRigid *body : bodies) {
				const unsigned char *bytes = (const unsigned char*)body->getTransform().mat;
				for(int i = 0; i < 64; i++) h = (h ^ bytes[i]) * 16777619u;
			}
			return h;
		}
		EngineThreads *threads = nullptr;
		EngineThreads *saved_threads = nullptr;
		Physics *saved_physics = nullptr;
		Player *player = nullptr;
		std::vector<BodyRigid*> bodies;
};

}

TEST_F(PhysicsSimulationTest, ATowerOfTenBoxesStandsTenSeconds) {
	physics_num_threads.set(0);
	// one solver iteration lets the tower sway apart; four hold it
	engine.physics->setNumIterations(4);
	build(1, 10);
	run(600);
	for(int k = 0; k < 10; k++) {
		const mat4 &m = bodies[k]->getTransform();
		EXPECT_NEAR(m.m03, 0.0f, 0.25f) << "box " << k;
		EXPECT_NEAR(m.m13, 0.0f, 0.25f) << "box " << k;
		EXPECT_NEAR(m.m23, 0.5f + (float)k, 0.5f) << "box " << k;
	}
}

TEST_F(PhysicsSimulationTest, PosesAreBitIdenticalWhateverTheJobs) {
	std::vector<uint32_t> hashes;
	// 200 boxes, 600 steps of 1/60 s
	for(int n : { 0, 1, 2, 3, 3 }) {
		SCOPED_TRACE(n);
		physics_num_threads.set(n);
		engine.physics->clear();
		build(20, 8);
		run(STEPS);
		hashes.push_back(hash());
		clearBodies();
	}
	for(size_t i = 1; i < hashes.size(); i++) EXPECT_EQ(hashes[i], hashes[0]) << "run " << i;
	
	// a snapshot halfway, restored and run again, ends where the run ended
	physics_num_threads.set(2);
	engine.physics->clear();
	build(20, 8);
	ASSERT_EQ(bodies.size(), 200u);
	run(STEPS / 2);
	int id = engine.physics->saveScene();
	run(STEPS / 2);
	uint32_t straight = hash();
	EXPECT_EQ(straight, hashes[0]);
	ASSERT_NE(engine.physics->restoreScene(id), 0);
	run(STEPS / 2);
	EXPECT_EQ(hash(), straight);
}



// The frame drawn while the physics job steps: the renderer reads the world
// bounds of the bodies' objects only under the world lock the job moves them
// under, and the bodies still fall as they do without a renderer. Run under
// ThreadSanitizer through scripts/tsan-physics.sh.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PhysicsSceneFixture.h"
#include "common/LogCapture.h"
#include "engine/ConsoleVariable.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "math/Transform.h"
#include "physics/Physics.h"
#include "players/Player.h"
#include "render/null/NULLAppWindow.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "world/lights/LightOmni.h"

extern ConsoleVariableClamp<int> physics_num_threads;

using namespace scene_test;

namespace {

const float PHYSICS_RENDER_THREADS_IFPS = 1.0f / 60.0f;

// the reads of its world bounds on the drawing thread while the job runs
struct BoundsWatch {
	std::thread::id main;
	std::atomic<int> job{0};
	std::atomic<int> reads{0};
	std::atomic<int> unheld{0};
	void note() {
		if(job.load() == 0 || std::this_thread::get_id() != main) return;
		reads++;
		if(engine.threads == nullptr || engine.threads->isWorldHeld() == 0) unheld++;
	}
};

BoundsWatch watch;

class WatchedDummy : public ObjectDummy {
	public:
		using ObjectDummy::getWorldBoundBox;
		using ObjectDummy::getWorldBoundSphere;
		const BoundBox &getWorldBoundBox() const override {
			watch.note();
			return ObjectDummy::getWorldBoundBox();
		}
		const BoundSphere &getWorldBoundSphere() const override {
			watch.note();
			return ObjectDummy::getWorldBoundSphere();
		}
};

class PhysicsRenderThreadsTest : public SceneFixture {
	protected:
		void SetUp() override {
			SceneFixture::SetUp();
			loadEmptyWorld();
			saved_threads = physics_num_threads.get();
			saved = engine;
			threads = new EngineThreads(4);
			engine.threads = threads;
			physics = new Physics(4);
			engine.physics = physics;
			// the frame's size comes from the window
			app = new NULLAppWindow();
			app->setVideoMode(320, 240, 0, 0);
			engine.app = app;
			manager = new NULLRenderManager();
			engine.render_manager = manager;
			render = new NULLRender();
			render->setObjectDistance(1000.0f);
			render->setLightDistance(1000.0f);
			engine.render = render;
			game = new Game();
			player = new Player();
			player->setModelview(lookAt(vec3(0.0f, -12.0f, 4.0f), vec3(0.0f, 0.0f, 2.0f), vec3(0.0f, 0.0f, 1.0f)));
			game->setPlayer(player);
			engine.game = game;
			watch.main = std::this_thread::get_id();
			watch.job = 0;
			watch.reads = 0;
			watch.unheld = 0;
		}
		void TearDown() override {
			game->setPlayer(nullptr);
			for(Node *node : nodes) delete node;
			nodes.clear();
			delete player;
			delete game;
			delete render;
			delete manager;
			delete app;
			delete physics;
			delete threads;
			// the fixture's own physics and slots come back for its tear-down
			engine.app = saved.app;
			engine.game = saved.game;
			engine.render = saved.render;
			engine.render_manager = saved.render_manager;
			engine.physics = saved.physics;
			engine.threads = saved.threads;
			physics_num_threads.set(saved_threads);
			SceneFixture::TearDown();
		}
		
		BodyRigid *box(const vec3 &position) {
			BodyRigid *body = new BodyRigid();
			body->addShape(new ShapeBox(vec3(1.0f)));
			WatchedDummy *object = new WatchedDummy();
			nodes.push_back(object);
			body->setObject(object, 1);
			place(body, position);
			return body;
		}
		
		// the engine's order: the step as a job beside the world's drawing,
		// joined and flushed at the swap
		void frame() {
			refresh();
			game->setIFps(PHYSICS_RENDER_THREADS_IFPS);
			watch.job = 1;
			physics->runUpdate();
			render->beginFrame();
			render->renderWorld();
			render->endFrame();
			physics->waitUpdate();
			watch.job = 0;
			physics->flush();
		}
		
		EngineThreads *threads = nullptr;
		Physics *physics = nullptr;
		NULLAppWindow *app = nullptr;
		NULLRenderManager *manager = nullptr;
		NULLRender *render = nullptr;
		Game *game = nullptr;
		Player *player = nullptr;
		int saved_threads = 3;
		EngineRegistry saved;
};

}

TEST_F(PhysicsRenderThreadsTest, TheFrameReadsMovingBoundsUnderTheWorldLock) {
	dummy(vec3(0.0f, 0.0f, -0.5f), vec3(40.0f, 40.0f, 1.0f));
	std::vector<BodyRigid*> boxes;
	// stacks and loose boxes in view, so islands spread over the jobs
	for(int i = 0; i < 4; i++) {
		for(int j = 0; j < 3; j++) boxes.push_back(box(vec3(-6.0f + 4.0f * (float)i, 0.0f, 0.5f + 1.05f * (float)j)));
		boxes.push_back(box(vec3(-6.0f + 4.0f * (float)i, 2.0f, 3.0f + 0.5f * (float)i)));
	}
	LightOmni *light = new LightOmni();
	light->setRadius(vec3(30.0f));
	light->setColor(vec4(1.0f));
	light->setShadow(1);
	light->setWorldTransform(translate(0.0f, 0.0f, 8.0f));
	nodes.push_back(light);
	
	physics_num_threads.set(3);
	// the do-nothing back end has no post materials: their messages are dropped
	test_common::logOf([&]() { for(int i = 0; i < 90; i++) frame(); });
	
	EXPECT_GT(watch.reads.load(), 0) << "the drawing read the bounds while the job ran";
	EXPECT_EQ(watch.unheld.load(), 0);
	// the loose boxes fell onto the floor, the stacks stand
	for(size_t i = 0; i < boxes.size(); i++) {
		float z = boxes[i]->getTransform().m23;
		if(i % 4 == 3) EXPECT_LT(z, 1.5f) << i;
		else EXPECT_NEAR(z, 0.5f + 1.05f * (float)(i % 4), 0.2f) << i;
		EXPECT_NEAR(boxes[i]->getObject()->getWorldTransform().m23, z, 0.2f) << "the object follows " << i;
	}
}

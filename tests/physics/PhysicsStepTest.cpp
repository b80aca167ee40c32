// The physics step: whole fixed steps of the game's frame time with the
// remainder kept, the shuffle, the division of islands over jobs, the joint
// passes, a body falling to rest, the jobs on their threads, and the world
// lock's holder querying under it.

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

#include "PhysicsSceneFixture.h"
#include "engine/ConsoleVariable.h"
#include "engine/EngineThreads.h"
#include "game/Game.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeSphere.h"
#include "players/Player.h"

using namespace scene_test;

namespace {

const float PHYSICS_STEP_IFPS = 1.0f / 60.0f;

// a joint that counts its responses
class CountingJoint : public Joint {
	public:
		CountingJoint() : Joint(JOINT_BALL) { }
		void response(float ifps) override { responses++; }
		int responses = 0;
};

// a rigid body that notes the threads its update ran on
class ThreadBody : public BodyRigid {
	public:
		void update(float ifps) override {
			threads.insert((unsigned long)pthread_self());
			BodyRigid::update(ifps);
		}
		std::set<unsigned long> threads;
};

// a rigid body whose update takes 30 ms
class SlowBody : public BodyRigid {
	public:
		void update(float ifps) override {
			std::this_thread::sleep_for(std::chrono::milliseconds(30));
			BodyRigid::update(ifps);
		}
};

// a rigid body whose preparation, iterations and integration take 2, 8 and
// 16 ms
class PhasedBody : public BodyRigid {
	public:
		void update(float ifps) override {
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
			BodyRigid::update(ifps);
		}
		void response(float ifps) override {
			// far longer than the update, which a loaded machine may stretch
			std::this_thread::sleep_for(std::chrono::milliseconds(40));
			BodyRigid::response(ifps);
		}
		void integrate(float ifps) override {
			std::this_thread::sleep_for(std::chrono::milliseconds(16));
			BodyRigid::integrate(ifps);
		}
};

class PhysicsStepTest : public ThreadsFixture {
	protected:
		void SetUp() override {
			ThreadsFixture::SetUp();
			physics_num_threads.set(0);
		}
		// one frame of the given length
		void frame(float time) {
			engine.game->setIFps(time);
			engine.physics->update();
		}
};

}

TEST_F(PhysicsStepTest, WholeStepsOfTheFrameTimeAndTheRemainder) {
	Physics *physics = engine.physics;
	// no player: nothing at all
	engine.game->setPlayer(nullptr);
	frame(10.0f * PHYSICS_STEP_IFPS);
	EXPECT_EQ(physics->getTime(), 0.0f);
	EXPECT_EQ(physics->getFrame(), 0);
	EXPECT_EQ(physics->getPhysicsTime(), 0.0f);
	engine.game->setPlayer(player);
	
	struct Case {
		const char *what;
		float scale;
		int enabled;
		float start;
		float frame;
		int steps;
		float left;
	};
	const Case cases[] = {
		{ "two and a half steps", 1.0f, 1, 0.0f, 2.5f, 2, 0.5f },
		{ "below one step", 1.0f, 1, 0.0f, 0.5f, 0, 0.5f },
		{ "reaching one step", 1.0f, 1, 0.5f, 0.5f, 1, 0.0f },
		{ "scale 0", 0.0f, 1, 0.0f, 7.0f, 0, 0.0f },
		{ "scale 2", 2.0f, 1, 0.0f, 2.5f, 5, 0.0f },
		{ "disabled with steps stored", 1.0f, 0, 3.5f, 2.0f, 3, 0.5f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		physics->setScale(c.scale);
		physics->setEnabled(c.enabled);
		physics->setTime(c.start * PHYSICS_STEP_IFPS);
		int before = physics->getFrame();
		frame(c.frame * PHYSICS_STEP_IFPS);
		EXPECT_EQ(physics->getFrame() - before, c.steps);
		EXPECT_NEAR(physics->getTime() / PHYSICS_STEP_IFPS, c.left, 1e-3f);
	}
	// disabled: the next frame adds nothing and runs nothing
	int before = physics->getFrame();
	frame(5.0f * PHYSICS_STEP_IFPS);
	EXPECT_EQ(physics->getFrame(), before);
}

TEST_F(PhysicsStepTest, ASlowStepDropsTheBacklog) {
	SlowBody *body = new SlowBody();
	body->addShape(new ShapeBox(vec3(1.0f)));
	carry(body);
	place(body, vec3_zero);
	refresh();
	Physics *physics = engine.physics;
	// disabled: no frame time is added, the stored steps run
	physics->setEnabled(0);
	physics->setTime(5.5f * PHYSICS_STEP_IFPS);
	physics->update();
	EXPECT_EQ(physics->getFrame(), 1) << "one step past the budget, then no more";
	EXPECT_NEAR(physics->getTime() / PHYSICS_STEP_IFPS, 0.5f, 1e-3f) << "the remainder of a step is kept";
}

// The profiler's update, response and integrate lines each show their own
// phase of a single-threaded step: a tenth of it after one step.
TEST_F(PhysicsStepTest, EachPhaseFeedsItsOwnTimer) {
	PhasedBody *body = new PhasedBody();
	body->addShape(new ShapeBox(vec3(1.0f)));
	carry(body);
	place(body, vec3_zero);
	refresh();
	Physics *physics = engine.physics;
	physics->setTime(0.0f);
	frame(PHYSICS_STEP_IFPS);
	ASSERT_EQ(physics->getFrame(), 1);
	EXPECT_GE(physics->getUpdateTime(), 0.1f * 0.002f);
	EXPECT_GE(physics->getResponseTime(), 0.1f * 0.040f);
	EXPECT_LT(physics->getUpdateTime(), physics->getResponseTime()) << "the iterations are not preparation";
	EXPECT_GE(physics->getIntegrateTime(), 0.1f * 0.016f);
	EXPECT_GE(physics->getSimulationTime(), 0.1f * 0.058f);
}

TEST_F(PhysicsStepTest, ShuffleAndDivision) {
	Physics *physics = engine.physics;
	Vector<int> order;
	physics->randomization(order, 0, 0);
	EXPECT_EQ(order.size(), 0);
	physics->randomization(order, 1, 3);
	ASSERT_EQ(order.size(), 1);
	EXPECT_EQ(order[0], 0);
	physics->setFrame(17);
	Vector<int> a, b;
	physics->randomization(a, 50, 2);
	physics->randomization(b, 50, 2);
	std::set<int> seen;
	for(int i = 0; i < 50; i++) {
		EXPECT_EQ(a[i], b[i]);
		seen.insert(a[i]);
	}
	EXPECT_EQ(seen.size(), 50u) << "a permutation";
	physics->setFrame(18);
	physics->randomization(b, 50, 2);
	int same = 0;
	for(int i = 0; i < 50; i++) same += (a[i] == b[i]);
	EXPECT_LT(same, 50) << "another step shuffles otherwise";
	
	const int sizes[5] = { 10, 5, 3, 2, 1 };
	int jobs[5];
	Physics::divide_islands(sizes, 5, 3, jobs);
	EXPECT_EQ(std::vector<int>(jobs, jobs + 5), std::vector<int>({ 0, 1, 2, 2, 1 }));
	Physics::divide_islands(sizes, 5, 1, jobs);
	EXPECT_EQ(std::vector<int>(jobs, jobs + 5), std::vector<int>({ 0, 0, 0, 0, 0 }));
}

TEST_F(PhysicsStepTest, AJointOfThreeIterationsAnswersThreeAndThreeTimes) {
	BodyRigid *a = rigid(vec3(0.0f, 0.0f, 0.0f));
	BodyRigid *b = rigid(vec3(3.0f, 0.0f, 0.0f));
	CountingJoint *joint = new CountingJoint();
	a->addJoint(joint);
	b->addJoint(joint);
	joint->setNumIterations(3);
	engine.physics->setGravity(vec3(0.0f, 0.0f, -1.0f));
	refresh();
	frame(PHYSICS_STEP_IFPS);
	ASSERT_EQ(engine.physics->getNumJoints(), 1);
	EXPECT_EQ(joint->responses, 6);
	engine.physics->setNumIterations(2);
	joint->responses = 0;
	frame(PHYSICS_STEP_IFPS);
	EXPECT_EQ(joint->responses, 12);
}

TEST_F(PhysicsStepTest, ASphereDroppedOnAFloorRestsFrozen) {
	BodyDummy *floor = dummy(vec3(0.0f, 0.0f, -0.5f), vec3(20.0f, 20.0f, 1.0f));
	(void)floor;
	BodyRigid *ball = new BodyRigid();
	ball->addShape(new ShapeSphere(0.5f));
	carry(ball);
	place(ball, vec3(0.0f, 0.0f, 5.0f));
	refresh();
	int frozen_at = -1;
	for(int i = 1; i <= 300 && frozen_at == -1; i++) {
		frame(PHYSICS_STEP_IFPS);
		engine.physics->flush();
		if(ball->isFrozen()) frozen_at = i;
	}
	EXPECT_NE(frozen_at, -1) << "z " << ball->getTransform().m23;
	EXPECT_NEAR(ball->getTransform().m23, 0.5f, 0.05f);
	EXPECT_NEAR(ball->getObject()->getWorldTransform().m23, ball->getTransform().m23, 0.05f) << "the object follows";
}

TEST_F(PhysicsStepTest, JobZeroRunsOnTheCallerJobOneOnAJobThread) {
	EngineThreads *threads = new EngineThreads(4);
	EngineThreads *saved_threads = engine.threads;
	engine.threads = threads;
	Physics *saved_physics = engine.physics;
	engine.physics = new Physics(4);
	physics_num_threads.set(2);
	ThreadBody *bodies[2];
	for(int i = 0; i < 2; i++) {
		bodies[i] = new ThreadBody();
		bodies[i]->addShape(new ShapeBox(vec3(1.0f)));
		carry(bodies[i]);
		place(bodies[i], vec3(10.0f * (float)i, 0.0f, 0.0f));
	}
	// a bigger island first: two more bodies jointed to the first
	BodyRigid *c = rigid(vec3(0.0f, 3.0f, 0.0f));
	joint(bodies[0], c);
	refresh();
	ASSERT_TRUE(engine.physics->hasUpdate());
	frame(PHYSICS_STEP_IFPS);
	unsigned long self = (unsigned long)pthread_self();
	EXPECT_EQ(bodies[0]->threads, std::set<unsigned long>({ self }));
	ASSERT_EQ(bodies[1]->threads.size(), 1u);
	EXPECT_NE(*bodies[1]->threads.begin(), self);
	// the whole update as a job
	bodies[0]->threads.clear();
	engine.game->setIFps(PHYSICS_STEP_IFPS);
	engine.physics->runUpdate();
	engine.physics->waitUpdate();
	ASSERT_EQ(bodies[0]->threads.size(), 1u);
	EXPECT_NE(*bodies[0]->threads.begin(), self);
	for(Node *node : nodes) delete node;
	nodes.clear();
	delete engine.physics;
	engine.physics = saved_physics;
	engine.threads = saved_threads;
	delete threads;
}

TEST(PhysicsWorldLock, TheHolderDoesNotWaitForItself) {
	EngineThreads threads(2);
	threads.lockWorld();
	threads.waitWorld();
	std::atomic<int> passed(0);
	std::thread other([&] {
		threads.waitWorld();
		passed.store(1);
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(passed.load(), 0) << "another thread still waits";
	threads.unlockWorld();
	other.join();
	EXPECT_EQ(passed.load(), 1);
}

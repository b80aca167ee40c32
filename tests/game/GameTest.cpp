// The game clock: frame time, scale, seeded random numbers, the world
// block, saved states and the current player.

#include <gtest/gtest.h>

#include <math.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Buffer.h"
#include "base/Timer.h"
#include "base/Xml.h"
#include "common/LogCapture.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "players/Player.h"
#include "world/WorldFixture.h"

using namespace world_test;

using test_common::logOf;

namespace {

class GameTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			game = new Game();
			engine.game = game;
		}
		void TearDown() override {
			delete game;
			engine.game = nullptr;
			WorldFixture::TearDown();
		}
		Game *game;
};

// a player that counts its control steps
class CountingPlayer : public Player {
	public:
		CountingPlayer() : steps(0), last(0.0f) { }
		int steps;
		float last;
	protected:
		void update_controls(float ifps) override {
			steps++;
			last = ifps;
		}
};

void rewind(Buffer &buffer) {
	buffer.seekSet(0);
}

} // namespace

/*
 */
TEST_F(GameTest,SeededRandomTables) {
	game->setSeed(0);
	EXPECT_EQ(game->getRandom(),12345u);
	EXPECT_EQ(game->getRandom(),3554416254u);
	game->setSeed(0);
	EXPECT_EQ(game->getRandomInt(0,10),5);
	EXPECT_EQ(game->getSeed(),12345u);
	game->setSeed(0);
	EXPECT_EQ(game->getRandomFloat(0.0f,1.0f),12345.0f / 8388608.0f);
	
	// ranges below 2 give their first argument without a step
	game->setSeed(77);
	EXPECT_EQ(game->getRandomInt(5,6),5);
	EXPECT_EQ(game->getRandomInt(5,5),5);
	EXPECT_EQ(game->getRandomInt(6,5),6);
	EXPECT_EQ(game->getSeed(),77u);
	for(int i = 0; i < 1000; i++) {
		int r = game->getRandomInt(0,10);
		ASSERT_TRUE(r >= 0 && r < 10) << r;
	}
	
	// a saved seed continues the same sequence
	unsigned int seed = game->getSeed();
	unsigned int a = game->getRandom();
	game->setSeed(seed);
	EXPECT_EQ(game->getRandom(),a);
}

/* Concurrent draws lose no step: after N draws from several threads the
 * state is the N-th state of the sequence.
 */
TEST_F(GameTest,ConcurrentDrawsKeepTheSequence) {
	const int threads = 4,draws = 20000;
	game->setSeed(1);
	for(int i = 0; i < threads * draws; i++) game->getRandom();
	unsigned int expected = game->getSeed();
	game->setSeed(1);
	std::vector<std::thread> pool;
	for(int t = 0; t < threads; t++) pool.emplace_back([&] { for(int i = 0; i < draws; i++) game->getRandom(); });
	for(std::thread &t : pool) t.join();
	EXPECT_EQ(game->getSeed(),expected);
}

TEST_F(GameTest,ScaleAndFrameTime) {
	struct Case { float in,out; } cases[] = { { 20.0f, 16.0f }, { -1.0f, 0.0f }, { NAN, 16.0f }, { 0.5f, 0.5f } };
	for(const Case &c : cases) {
		game->setScale(c.in);
		EXPECT_EQ(game->getScale(),c.out) << c.in;
	}
	// the registry keeps seconds; the last frame's own time differs from the smoothed one
	engine.ifps = 0.04f;
	engine.ftime = 0.05f;
	game->setScale(0.5f);
	game->setIFps(0.02f);
	EXPECT_FLOAT_EQ(game->getIFps(),0.01f);
	game->setFTime(0.05f);
	EXPECT_FLOAT_EQ(game->getFTime(),0.01f);
	for(float own : { 1e-6f, 0.0f, -1.0f }) {
		game->setIFps(own);
		EXPECT_FLOAT_EQ(game->getIFps(),0.02f) << own;
		EXPECT_FLOAT_EQ(game->getFTime(),0.025f) << own;
	}
	game->setEnabled(0);
	EXPECT_EQ(game->getIFps(),0.0f);
	EXPECT_EQ(game->getFTime(),0.0f);
	game->update();
	EXPECT_EQ(game->getTime(),0.0f);
	game->setEnabled(1);
	game->update();
	EXPECT_FLOAT_EQ(game->getTime(),0.02f);
}

/* The clock after long uptimes: 10 s of frames at a fixed own ifps advance
 * it 10 s, from 10 hours, 36.4 hours (2^17 s) and 10 days of game time.
 */
TEST_F(GameTest,ClockKeepsTheFrameAfterLongUptimes) {
	const double uptimes[] = { 36000.0, 131072.0, 864000.0 };
	const int rates[] = { 7, 60, 144, 240 };
	for(double uptime : uptimes) {
		for(int fps : rates) {
			game->setTime(uptime);
			game->setIFps(1.0f / (float)fps);
			int frames = 10 * fps;
			for(int i = 0; i < frames; i++) game->update();
			double expected = frames * (double)(1.0f / (float)fps);
			double advanced = (double)game->getTime() - uptime;
			EXPECT_NEAR(advanced,expected,expected * 1e-3) << uptime << " s at " << fps << " fps";
		}
	}
	// one frame of 1/144 s at 2^17 s moves the clock
	game->setTime(131072.0);
	game->setIFps(1.0f / 144.0f);
	game->update();
	EXPECT_GT((double)game->getTime(),131072.0);
	// the time within its day keeps the fraction that a float of days loses
	struct Case { double time, day; } cases[] = {
		{ 0.0, 0.0 }, { 86399.75, 86399.75 }, { 86400.0, 0.0 }, { 864000.0 + 1.0 / 3.0, 1.0 / 3.0 },
	};
	for(const Case &c : cases) {
		game->setTime(c.time);
		EXPECT_NEAR(game->getDayTime(),c.day,1e-9) << c.time;
	}
}

TEST_F(GameTest,FrameLimiter) {
	game->setFTime(0.02f);
	// a frame that already took longer returns at once
	long double begin = Timer::getFloatTime();
	game->flush(0.03f);
	EXPECT_LT((double)(Timer::getFloatTime() - begin),0.01);
	// otherwise the rest of the floor is spent here
	begin = Timer::getFloatTime();
	game->flush(0.01f);
	EXPECT_GE((double)(Timer::getFloatTime() - begin),0.0099);
	game->setEnabled(0);
	begin = Timer::getFloatTime();
	game->flush(0.0f);
	EXPECT_LT((double)(Timer::getFloatTime() - begin),0.01);
}

TEST_F(GameTest,WorldBlock) {
	Xml fresh("game");
	ASSERT_EQ(game->saveWorld(&fresh),1);
	EXPECT_EQ(fresh.getNumChilds(),0);
	
	game->setEnabled(0);
	game->setIFps(0.02f);
	game->setScale(0.5f);
	game->setFTime(0.1f);
	Xml xml("game");
	game->saveWorld(&xml);
	ASSERT_EQ(xml.getNumChilds(),3);
	EXPECT_EQ(xml.getChild(0)->getName(),"enabled");
	EXPECT_EQ(xml.getChild(0)->getBoolData(),0);
	EXPECT_EQ(xml.getChild(1)->getName(),"ifps");
	EXPECT_EQ(xml.getChild(2)->getName(),"scale");
	
	game->clear();
	ASSERT_EQ(game->loadWorld(&xml),1);
	EXPECT_EQ(game->isEnabled(),0);
	EXPECT_FLOAT_EQ(game->getScale(),0.5f);
	game->setEnabled(1);
	EXPECT_FLOAT_EQ(game->getIFps(),0.01f);
	
	// a scale from a file is clamped like any other
	Xml big("game");
	big.addChild("scale")->setFloatData(100.0f);
	game->loadWorld(&big);
	EXPECT_EQ(game->getScale(),16.0f);
}

TEST_F(GameTest,StateRoundTripKeepsNoiseAndSequence) {
	game->setSeed(99);
	game->setScale(2.0f);
	game->setIFps(0.5f);
	game->update();
	Buffer buffer;
	ASSERT_EQ(game->saveState(buffer),1);
	float noise = game->getNoise3(vec3(0.3f,1.7f,2.2f),vec3(8.0f),4.0f);
	float noise1 = game->getNoise1(0.7f,4.0f,2.0f);
	unsigned int next = game->getRandom();
	
	game->clear();
	rewind(buffer);
	ASSERT_EQ(game->restoreState(buffer),1);
	EXPECT_EQ(game->getScale(),2.0f);
	EXPECT_EQ(game->getTime(),1.0f);
	EXPECT_EQ(game->getNoise3(vec3(0.3f,1.7f,2.2f),vec3(8.0f),4.0f),noise);
	EXPECT_EQ(game->getNoise1(0.7f,4.0f,2.0f),noise1);
	EXPECT_EQ(game->getRandom(),next);
	EXPECT_EQ(buffer.tell(),buffer.getSize());
}

TEST_F(GameTest,PlayerUpdateStateAndDeletion) {
	std::unique_ptr<CountingPlayer> player(new CountingPlayer());
	game->setPlayer(player.get());
	engine.ifps = 0.25f;
	game->update();
	EXPECT_EQ(player->steps,1);
	EXPECT_EQ(player->last,0.25f);
	
	// while the editor has its own camera the game's player stands still
	CountingPlayer camera;
	engine.editor->setPlayer(&camera);
	game->update();
	EXPECT_EQ(player->steps,1);
	Buffer own;
	game->saveState(own);
	engine.editor->setPlayer(nullptr);
	
	Buffer buffer;
	game->saveState(buffer);
	game->setPlayer(nullptr);
	rewind(buffer);
	ASSERT_EQ(game->restoreState(buffer),1);
	EXPECT_EQ(game->getPlayer(),player.get());
	
	// the editor's camera is not saved as the game's player
	game->setPlayer(&camera);
	Buffer editor_state;
	engine.editor->setPlayer(&camera);
	game->saveState(editor_state);
	engine.editor->setPlayer(nullptr);
	game->setPlayer(player.get());
	rewind(editor_state);
	ASSERT_EQ(game->restoreState(editor_state),1);
	EXPECT_EQ(game->getPlayer(),player.get());
	
	// a world node that is the editor's player too comes back as the
	// game's: the game may clear the editor's after the restore
	CountingPlayer *view = new CountingPlayer();
	ASSERT_EQ(engine.editor->addNode(view),1);
	game->setPlayer(view);
	engine.editor->setPlayer(view);
	Buffer view_state;
	game->saveState(view_state);
	engine.editor->setPlayer(nullptr);
	game->setPlayer(player.get());
	rewind(view_state);
	ASSERT_EQ(game->restoreState(view_state),1);
	EXPECT_EQ(game->getPlayer(),view);
	game->setPlayer(player.get());
	engine.editor->removeNode(view);
	
	// a missing player fails the restore
	player.reset();
	EXPECT_EQ(game->getPlayer(),nullptr) << "a deleted player is forgotten";
	rewind(buffer);
	int ret = 1;
	std::string log = logOf([&] { ret = game->restoreState(buffer); });
	EXPECT_EQ(ret,0);
	EXPECT_NE(log.find("Game::restoreState(): can't find player node"),std::string::npos) << log;
	game->setPlayer(nullptr);
	game->update();
}

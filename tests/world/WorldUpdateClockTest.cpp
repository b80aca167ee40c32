// The frame time the world hands its nodes, each frame and at the end of a
// load or restore: the game clock's, so a fixed game step or a time scale
// moves the nodes as it moves the physics; the engine's own frame time only
// when there is no game clock.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "WorldFixture.h"
#include "filesystem/File.h"
#include "game/Game.h"
#include "world/NodeDummy.h"

namespace {

using namespace world_test;

// a node that keeps the frame time of its last update
class WorldUpdateClockRecorder : public NodeDummy {
	public:
		void update(float ifps) override {
			seen = ifps;
			num_updates++;
			NodeDummy::update(ifps);
		}
		float seen = -1.0f;
		int num_updates = 0;
};

class WorldUpdateClockTest : public WorldFixture { };

} // namespace

TEST_F(WorldUpdateClockTest, NodesUpdateWithTheGameClock) {
	loadEmptyWorld();
	struct Case { const char *name; bool game; float step; float scale; bool enabled; float expected; };
	const Case cases[] = {
		{ "fixed game step", true, 0.02f, 1.0f, true, 0.02f },
		{ "fixed step at half speed", true, 0.02f, 0.5f, true, 0.01f },
		{ "engine frame time through the game", true, -1.0f, 1.0f, true, 0.004f },
		{ "paused game", true, 0.02f, 1.0f, false, 0.0f },
		{ "no game clock", false, 0.0f, 1.0f, true, 0.004f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Game *game = nullptr;
		if(c.game) {
			game = new Game();
			game->setIFps(c.step);
			game->setScale(c.scale);
			game->setEnabled(c.enabled);
		}
		engine.game = game;
		engine.ifps = 0.004f;
		engine.frame++;
		WorldUpdateClockRecorder node;
		engine.world->addUpdateNode(&node);
		engine.world->update();
		EXPECT_FLOAT_EQ(node.seen,c.expected);
		engine.game = nullptr;
		delete game;
	}
}

// a world whose game block fixes the step: the update that ends a load and
// the frame's update after a restore take that step, not the engine's frame
// time
TEST_F(WorldUpdateClockTest, LoadAndRestoreUpdateWithTheGameClock) {
	char pattern[] = "/tmp/velmora-clock-XXXXXX";
	ASSERT_NE(mkdtemp(pattern),nullptr);
	std::string dir = pattern;
	std::string base = dir + "/w";
	FILE *file = fopen((base + ".cpp").c_str(),"wb");
	ASSERT_NE(file,nullptr);
	fputs("int init() { return 1; }\n",file);
	fclose(file);
	file = fopen((base + ".world").c_str(),"wb");
	ASSERT_NE(file,nullptr);
	fputs("<world version=\"1.09\"><game><ifps>0.02</ifps></game></world>\n",file);
	fclose(file);
	Game game;
	engine.game = &game;
	engine.ifps = 0.004f;
	WorldUpdateClockRecorder node;
	ASSERT_EQ(engine.world->loadWorld(base.c_str()),1);
	EXPECT_FLOAT_EQ(node.seen,0.02f) << "load";
	
	engine.world->addUpdateNode(&node);
	std::string state = dir + "/state";
	{
		File out;
		ASSERT_EQ(out.open(state.c_str(),"wb"),1);
		ASSERT_EQ(engine.world->saveState(out),1);
	}
	// a restored world name must be relative
	std::ifstream in(state,std::ios::binary);
	std::string data((std::istreambuf_iterator<char>(in)),std::istreambuf_iterator<char>());
	int length = *(const int*)data.data();
	int relative = 2;
	std::string fixed((const char*)&relative,4);
	fixed.append("w",2);
	fixed.append(data.substr(4 + length));
	std::ofstream(state,std::ios::binary | std::ios::trunc) << fixed;
	node.seen = -1.0f;
	node.num_updates = 0;
	engine.frame++;
	{
		File source;
		ASSERT_EQ(source.open(state.c_str(),"rb"),1);
		ASSERT_EQ(engine.world->restoreState(source),1);
	}
	// the saved list is the frame's to update, once
	EXPECT_FLOAT_EQ(node.seen,-1.0f) << "restore";
	engine.world->update();
	EXPECT_FLOAT_EQ(node.seen,0.02f) << "the frame after the restore";
	EXPECT_EQ(node.num_updates,1) << "a second update would put the node a frame ahead";
	engine.world->clear();
	engine.game = nullptr;
	std::string command = "rm -rf '" + dir + "'";
	EXPECT_EQ(system(command.c_str()),0);
}

// The frame time the world hands its nodes: the game clock's, so a fixed
// game step or a time scale moves the nodes as it moves the physics; the
// engine's own frame time only when there is no game clock.

#include <gtest/gtest.h>

#include "WorldFixture.h"
#include "game/Game.h"
#include "world/NodeDummy.h"

namespace {

using namespace world_test;

// a node that keeps the frame time of its last update
class Recorder : public NodeDummy {
	public:
		void update(float ifps) override {
			seen = ifps;
			NodeDummy::update(ifps);
		}
		float seen = -1.0f;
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
		Recorder node;
		engine.world->addUpdateNode(&node);
		engine.world->update();
		EXPECT_FLOAT_EQ(node.seen,c.expected);
		engine.game = nullptr;
		delete game;
	}
}

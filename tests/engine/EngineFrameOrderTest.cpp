// The update step's module order: the application controls read this
// frame's mouse before the game clock moves the player with them.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "game/Game.h"
#include "players/ControlsApp.h"
#include "players/Player.h"
#include "render/null/NULLAppWindow.h"

namespace {

// remembers the mouse motion its control step saw
class MousePlayer : public Player {
	public:
		float seen = -1.0f;
	protected:
		void update_controls(float) override { seen = engine.controls->getMouseDX(); }
};

TEST(EngineFrameOrderTest, PlayerMovesWithThisFramesMouse) {
	// the frame figures the steps write are given back at the end
	EngineRegistry saved = engine;
	NULLAppWindow *app = new NULLAppWindow();
	Engine *e = new Engine();
	engine.engine = e;
	engine.app = app;
	engine.controls = new ControlsApp();
	engine.controls->setMouseEnabled(1);
	engine.game = new Game();
	MousePlayer *player = new MousePlayer();
	engine.game->setPlayer(player);
	
	app->setMouse(0,0);
	e->do_update();
	EXPECT_EQ(player->seen,0.0f);
	app->setMouse(40,0);
	e->do_update();
	EXPECT_GT(player->seen,0.0f) << "the player saw the motion a frame late";
	app->setMouse(40,0);
	e->do_update();
	EXPECT_EQ(player->seen,0.0f) << "a still mouse moves nothing";
	
	engine.game->setPlayer(nullptr);
	delete player;
	delete engine.game;
	engine.game = nullptr;
	delete engine.controls;
	engine.controls = nullptr;
	engine.app = nullptr;
	engine.engine = nullptr;
	delete e;
	delete app;
	engine = saved;
}

} // namespace

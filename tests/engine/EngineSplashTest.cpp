// The engine's steps and input while its splash is on, and the routing of
// characters to the GUI with the console key kept out.

#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "gui/Splash.h"
#include "players/ControlsApp.h"
#include "render/null/NULLAppWindow.h"
#include "render/null/NULLGui.h"

namespace {

// The hooks are plain functions with nowhere to keep state of their own, so they record into lists
// at namespace scope. The test empties both lists after installing the hooks, before it sends any
// input.
std::vector<unsigned int> characters;
int record_character(unsigned int key) {
	characters.push_back(key);
	return 1;
}
// what reaches the controls, seen through their first hooks
std::vector<int> engineSplashEvents;
// Press and release share this recorder, so one full key stroke leaves the same code twice.
int record_key(unsigned int key) { engineSplashEvents.push_back((int)key); return 1; }
// Buttons are stored negated so that keys and buttons can share one list, which keeps their
// relative order, and still be told apart.
int record_button(int button) { engineSplashEvents.push_back(-button); return 1; }

TEST(EngineSplashTest, StepsAndInputRestWhileTheSplashIsOn) {
	NULLAppWindow *app = new NULLAppWindow();
	Engine *e = new Engine();
	engine.engine = e;
	engine.app = app;
	std::string dir = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/";
	engine.gui = new NULLGui(dir.c_str());
	engine.splash = new Splash(engine.gui);
	engine.controls = new ControlsApp();
	engine.controls->setStateKey(0,'w');
	engine.controls->setStateButton(1,APP_BUTTON_LEFT);
	engine.gui->setKeyPressFunc(record_character);
	engine.controls->setKeyPressFunc(record_key);
	engine.controls->setKeyReleaseFunc(record_key);
	engine.controls->setButtonPressFunc(record_button);
	engine.controls->setButtonReleaseFunc(record_button);
	characters.clear();
	engineSplashEvents.clear();
	
	engine.splash->setEnabled(1);
	int frame = engine.frame;
	e->do_update();
	e->do_render();
	e->do_swap();
	EXPECT_EQ(engine.frame,frame);
	e->key_press('w');
	e->button_press(APP_BUTTON_LEFT);
	e->key_press_unicode('w');
	e->key_release('w');
	e->button_release(APP_BUTTON_LEFT);
	EXPECT_TRUE(engineSplashEvents.empty());
	EXPECT_TRUE(characters.empty());
	
	engine.splash->setEnabled(0);
	e->key_press('w');
	// 96 is the console key. It goes in both as a key and as a character, and must show up in
	// neither list.
	e->key_press(96);
	e->key_release(96);
	e->button_press(APP_BUTTON_LEFT);
	e->key_press_unicode('w');
	e->key_press_unicode(96);
	e->key_release('w');
	e->button_release(APP_BUTTON_LEFT);
	// Two presses, then two releases in the same order. The character hook gets a single 'w',
	// since only key_press_unicode feeds it.
	EXPECT_EQ(engineSplashEvents,(std::vector<int>{ 'w', -APP_BUTTON_LEFT, 'w', -APP_BUTTON_LEFT }));
	EXPECT_EQ(characters,std::vector<unsigned int>{ 'w' });
	
	// Each global is cleared once its object is gone, so later tests in this process find no
	// dangling pointer.
	delete engine.controls;
	engine.controls = nullptr;
	delete engine.splash;
	engine.splash = nullptr;
	delete engine.gui;
	engine.gui = nullptr;
	engine.app = nullptr;
	engine.engine = nullptr;
	delete e;
	delete app;
}

} // namespace

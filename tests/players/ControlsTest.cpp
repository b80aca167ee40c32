// The controls: id registry, factory, pointer and state formats, the dummy
// kind, and the application controls' bindings, capture, mouse and settings.

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "base/Buffer.h"
#include "base/Config.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "players/Controls.h"
#include "players/ControlsApp.h"

#include "common/LogCapture.h"

using test_common::logOf;

namespace {

// A window whose held keys and pointer the test sets.
class FakeApp : public App {
	public:
		const char *getName() override { return "fake"; }
		int setVideoMode(int, int, int, int) override { return 1; }
		int restoreVideoMode() override { return 1; }
		int setUpdate(int u) override { update = u; return 1; }
		int setGamma(float) override { return 1; }
		int setTitle(const char *) override { return 1; }
		int setIcon(const unsigned char *, int) override { return 1; }
		int getWidth() override { return 800; }
		int getHeight() override { return 600; }
		int getFlags() override { return 0; }
		int getUpdate() override { return update; }
		void setMouse(int x, int y) override { mouse_x = x; mouse_y = y; }
		void setMouseGrab(int g) override { grab = g; }
		void setMouseShow(int s) override { show = s; }
		int getMouseX() override { return mouse_x; }
		int getMouseY() override { return mouse_y; }
		int getMouseGrab() override { return grab; }
		int getMouseShow() override { return show; }
		int getMouseButton() override { return 0; }
		int getMouseButtonState(int) override { return 0; }
		int clearMouseButtonState(int) override { return 0; }
		int getKeyState(int key) override { return (unsigned)key < 512 ? held[key] : 0; }
		int clearKeyState(int key) override { int r = getKeyState(key); if((unsigned)key < 512) held[key] = 0; return r; }
		int isDone() override { return 0; }
		int needDestroy() override { return 0; }
		void doUpdate() override { }
		void doRender() override { }
		void doSwap() override { }
		void main() override { }
		void exit() override { }
		int takeMouseMotion(int &dx, int &dy) override {
			if(counts_motion == 0) return App::takeMouseMotion(dx, dy);
			dx = motion_x; dy = motion_y;
			motion_x = 0; motion_y = 0;
			return 1;
		}
		
		int update = 0, grab = 0, show = 1;
		int mouse_x = 0, mouse_y = 0;
		int held[512] = {};
		// a window that adds up its motion events' steps
		int counts_motion = 0;
		int motion_x = 0, motion_y = 0;
};

/*
 * The registry and the dummy kind.
 */
TEST(ControlsRegistry, IdsAreFreshAndWrapSkippingLiveOnes) {
	ASSERT_EQ(Instance<Controls>::getNumInstances(), 0);
	Instance<Controls>::setLastID(0x3fffffff);
	ControlsDummy a;
	ControlsDummy b;
	EXPECT_EQ(a.getID(), 0x3fffffff);
	EXPECT_EQ(b.getID(), 0);
	// the counter back on a live id skips it
	Instance<Controls>::setLastID(0);
	ControlsDummy c;
	EXPECT_EQ(c.getID(), 1);
	EXPECT_EQ(Controls::getControls(0), &b);
	EXPECT_EQ(Controls::getControls(1), &c);
}

TEST(ControlsRegistry, RestoredIdMovesItsHolder) {
	ControlsDummy a;
	ControlsDummy b;
	Buffer buffer;
	a.setState(CONTROLS_STATE_JUMP, 7);
	a.setMouseDX(1.5f);
	a.setMouseDY(-2.0f);
	ASSERT_EQ(a.saveState(buffer), 1);
	EXPECT_EQ(buffer.getSize(), 140);
	int saved_id = a.getID();
	
	// a different object takes the saved id back
	ControlsDummy *c = new ControlsDummy();
	buffer.seekSet(0);
	// a keeps its id: c takes it, a moves
	ASSERT_EQ(c->restoreState(buffer), 1);
	EXPECT_EQ(c->getID(), saved_id);
	EXPECT_NE(a.getID(), saved_id);
	EXPECT_EQ(Controls::getControls(saved_id), c);
	EXPECT_EQ(Controls::getControls(a.getID()), &a);
	EXPECT_EQ(c->getState(CONTROLS_STATE_JUMP), 7);
	EXPECT_FLOAT_EQ(c->getMouseDX(), 1.5f);
	EXPECT_FLOAT_EQ(c->getMouseDY(), -2.0f);
	EXPECT_NE(b.getID(), saved_id);
	delete c;
	EXPECT_EQ(Controls::isControls(c), 0);
}

TEST(ControlsRegistry, StatesOutsideTheRangeNeverReachTheArray) {
	ControlsDummy d;
	d.setState(4, 5);
	for(int state : {32, 99, -1, 1 << 30}) {
		d.setState(state, 9);
		EXPECT_EQ(d.getState(state), 0) << state;
		EXPECT_EQ(d.clearState(state), 0) << state;
	}
	EXPECT_EQ(d.clearState(4), 5);
	EXPECT_EQ(d.getState(4), 0);
}

TEST(ControlsFactory, ByNumberAndName) {
	ControlsApp *saved = engine.controls;
	ControlsApp app;
	engine.controls = &app;
	struct { int type; const char *name; int made; const char *message; } cases[] = {
		{0, nullptr, 2, ""},
		{1, nullptr, 1, ""},
		{4, nullptr, 0, "Controls::createControls(): unknown controls type 4\n"},
		{-1, nullptr, 0, "Controls::createControls(): unknown controls type -1\n"},
		{-1, "ControlsApp", 2, ""},
		{-1, "ControlsDummy", 1, ""},
		{-1, "controlsdummy", 0, "Controls::createControls(): unknown controls type name \"controlsdummy\"\n"},
	};
	for(const auto &c : cases) {
		Controls *made = nullptr;
		std::string log = logOf([&] { made = c.name ? Controls::createControls(c.name) : Controls::createControls(c.type); });
		SCOPED_TRACE(c.name ? c.name : std::to_string(c.type));
		if(c.made == 2) EXPECT_EQ(made, &app);
		else if(c.made == 1) {
			ASSERT_NE(made, nullptr);
			EXPECT_STREQ(made->getTypeName(), "ControlsDummy");
			delete made;
		} else EXPECT_EQ(made, nullptr);
		EXPECT_NE(log.find(c.message), std::string::npos) << log;
	}
	engine.controls = saved;
}

TEST(ControlsPointer, Formats) {
	ControlsApp *saved = engine.controls;
	ControlsApp app;
	engine.controls = &app;
	ControlsDummy dummy;
	ControlsDummy *gone = new ControlsDummy();
	int gone_id = gone->getID();
	delete gone;
	
	struct { Controls *controls; std::vector<unsigned char> bytes; } cases[] = {
		{nullptr, {0}},
		{gone, {0}},
		{&app, {1, 0}},
		{&dummy, {1, 1, (unsigned char)(dummy.getID() & 0xff), (unsigned char)((dummy.getID() >> 8) & 0xff),
			(unsigned char)((dummy.getID() >> 16) & 0xff), (unsigned char)((dummy.getID() >> 24) & 0xff)}},
	};
	for(const auto &c : cases) {
		Buffer buffer;
		EXPECT_EQ(Controls::savePointer(buffer, c.controls), 1);
		ASSERT_EQ(buffer.getSize(), (int)c.bytes.size());
		EXPECT_EQ(std::vector<unsigned char>(buffer.getData(), buffer.getData() + buffer.getSize()), c.bytes);
		buffer.seekSet(0);
		Controls *back = Controls::restorePointer(buffer);
		EXPECT_EQ(back, c.controls == gone ? nullptr : c.controls);
	}
	
	// an id that no longer exists
	Buffer buffer;
	buffer.writeUChar(1);
	buffer.writeUChar(1);
	buffer.writeInt(gone_id);
	buffer.seekSet(0);
	Controls *back = (Controls*)1;
	std::string log = logOf([&] { back = Controls::restorePointer(buffer); });
	EXPECT_EQ(back, nullptr);
	EXPECT_NE(log.find("Controls::getControls(): can't find " + std::to_string(gone_id) + " controls id\n"), std::string::npos);
	engine.controls = saved;
}

/*
 * The application controls.
 */
class ControlsAppTest : public testing::Test {
	protected:
		void SetUp() override {
			saved_app = engine.app;
			engine.app = &app;
			controls = new ControlsApp();
		}
		void TearDown() override {
			delete controls;
			engine.app = saved_app;
		}
		void press(unsigned int key) { if(key < 512) app.held[key] = 1; controls->keyPress(key); }
		void release(unsigned int key) { if(key < 512) app.held[key] = 0; controls->keyRelease(key); }
		
		FakeApp app;
		App *saved_app = nullptr;
		ControlsApp *controls = nullptr;
};

TEST_F(ControlsAppTest, KeysSetAndClearTheirStates) {
	controls->setStateKey(CONTROLS_STATE_FORWARD, 'w');
	controls->setStateKey(CONTROLS_STATE_AUX_0, 'w');
	press('w');
	EXPECT_EQ(controls->getState(CONTROLS_STATE_FORWARD), 1);
	EXPECT_EQ(controls->getState(CONTROLS_STATE_AUX_0), 1);
	// a press a frame has seen ends with its release
	controls->update();
	release('w');
	EXPECT_EQ(controls->getState(CONTROLS_STATE_FORWARD), 0);
	EXPECT_EQ(controls->getState(CONTROLS_STATE_AUX_0), 0);
	
	// the console's key never binds nor sets
	controls->setStateKey(CONTROLS_STATE_JUMP, 96);
	press(96);
	EXPECT_EQ(controls->getState(CONTROLS_STATE_JUMP), 0);
	
	// a key the window does not hold sets nothing
	controls->keyPress('w');
	EXPECT_EQ(controls->getState(CONTROLS_STATE_FORWARD), 0);
}

TEST_F(ControlsAppTest, ButtonsAndDoubleClickCapture) {
	controls->setStateButton(CONTROLS_STATE_FIRE, APP_BUTTON_LEFT);
	controls->buttonPress(APP_BUTTON_LEFT);
	EXPECT_EQ(controls->getState(CONTROLS_STATE_FIRE), 1);
	controls->update();
	controls->buttonRelease(APP_BUTTON_LEFT);
	EXPECT_EQ(controls->getState(CONTROLS_STATE_FIRE), 0);
	
	controls->getStateEvent(CONTROLS_STATE_USE);
	controls->buttonPress(APP_BUTTON_DCLICK);
	controls->buttonRelease(APP_BUTTON_DCLICK);
	EXPECT_EQ(controls->getStateButton(CONTROLS_STATE_USE), APP_BUTTON_LEFT);
	EXPECT_EQ(controls->getStateButton(CONTROLS_STATE_FIRE), 0);
}

/* A tap between two frames, as a slow frame rate sees a quick key press:
 * the press and its release both come before the next update, and the
 * state still lasts for that update's frame, then ends (it used to end at
 * the release, and the frame never saw it). A press seen by an update ends
 * at its release, and a press again before the update keeps the state.
 */
TEST_F(ControlsAppTest, ATapBetweenTwoFramesLastsOneFrame) {
	controls->setStateKey(CONTROLS_STATE_JUMP, ' ');
	controls->setStateButton(CONTROLS_STATE_FIRE, APP_BUTTON_LEFT);
	struct Case { const char *name; std::function<void()> press, release; int state; };
	const Case cases[] = {
		{ "key", [&] { press(' '); }, [&] { release(' '); }, CONTROLS_STATE_JUMP },
		{ "button", [&] { controls->buttonPress(APP_BUTTON_LEFT); }, [&] { controls->buttonRelease(APP_BUTTON_LEFT); }, CONTROLS_STATE_FIRE },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		c.press();
		c.release();
		controls->update();
		EXPECT_EQ(controls->getState(c.state), 1) << "the tap was lost";
		controls->update();
		EXPECT_EQ(controls->getState(c.state), 0) << "the tap outlasted its frame";
		controls->update();
		EXPECT_EQ(controls->getState(c.state), 0);
		
		// two taps between the same two frames count once
		c.press(); c.release(); c.press(); c.release();
		controls->update();
		EXPECT_EQ(controls->getState(c.state), 1);
		controls->update();
		EXPECT_EQ(controls->getState(c.state), 0);
		
		// tapped, then pressed and held before the update: held on
		c.press(); c.release(); c.press();
		controls->update();
		controls->update();
		EXPECT_EQ(controls->getState(c.state), 1) << "a held press ended";
		c.release();
		EXPECT_EQ(controls->getState(c.state), 0);
	}
	
	// a player that cleared the tapped state keeps it cleared
	press(' ');
	release(' ');
	controls->update();
	EXPECT_EQ(controls->clearState(CONTROLS_STATE_JUMP), 1);
	controls->update();
	EXPECT_EQ(controls->getState(CONTROLS_STATE_JUMP), 0);
}

TEST_F(ControlsAppTest, AlwaysRunInvertsTheRunState) {
	controls->setStateKey(CONTROLS_STATE_RUN, APP_KEY_SHIFT);
	controls->setAlwaysRun(1);
	EXPECT_EQ(controls->getState(CONTROLS_STATE_RUN), 1);
	press(APP_KEY_SHIFT);
	EXPECT_EQ(controls->getState(CONTROLS_STATE_RUN), 0);
	EXPECT_EQ(controls->clearState(CONTROLS_STATE_RUN), 0);
	EXPECT_EQ(controls->getState(CONTROLS_STATE_RUN), 1);
}

TEST_F(ControlsAppTest, CaptureMovesUnbindsAndCancels) {
	controls->setStateKey(5, 'k');
	struct { int state; unsigned int key; int key3; int key5; } steps[] = {
		{3, 'k', 'k', 0},           // moved from state 5
		{3, 'k', 0, 0},             // the same key again unbinds it
		{3, APP_KEY_ESC, 0, 0},     // ESC cancels with no change
	};
	for(const auto &s : steps) {
		controls->getStateEvent(s.state);
		press(s.key);
		release(s.key);
		EXPECT_EQ(controls->getStateKey(3), s.key3);
		EXPECT_EQ(controls->getStateKey(5), s.key5);
		EXPECT_EQ(controls->getState(3), 0);
		EXPECT_EQ(controls->isStateEvent(), 0);
		EXPECT_EQ(controls->isStateEvent(), 1);
		EXPECT_EQ(controls->isStateEvent(), 0);
	}
}

TEST_F(ControlsAppTest, HooksSwallowEvents) {
	static unsigned int seen = 0;
	controls->setStateKey(0, 'x');
	controls->setKeyPressFunc([](unsigned int key) { seen = key; return 1; });
	press('x');
	EXPECT_EQ(seen, (unsigned)'x');
	EXPECT_EQ(controls->getState(0), 0);
	controls->setKeyPressFunc([](unsigned int) { return 0; });
	press('x');
	EXPECT_EQ(controls->getState(0), 1);
}

TEST_F(ControlsAppTest, MouseDeltas) {
	controls->setMouseEnabled(1);
	controls->setMouseSensitivity(2.5f);
	controls->setMouseInverse(1);
	app.mouse_x = 100; app.mouse_y = 100;
	controls->update();
	app.mouse_x = 110; app.mouse_y = 104;
	controls->update();
	EXPECT_FLOAT_EQ(controls->getMouseDX(), 5.0f);
	EXPECT_FLOAT_EQ(controls->getMouseDY(), -2.0f);
	
	// mouse-look off: a set delta lasts one more update
	controls->setMouseEnabled(0);
	controls->setMouseDX(3.0f);
	controls->update();
	EXPECT_FLOAT_EQ(controls->getMouseDX(), 3.0f);
	controls->update();
	EXPECT_FLOAT_EQ(controls->getMouseDX(), 0.0f);
}

TEST_F(ControlsAppTest, MouseDeltasFromTheWindowsMotion) {
	app.counts_motion = 1;
	app.grab = 1;
	// the motion made while mouse-look is off never turns the view later
	app.motion_x = 40;
	controls->update();
	EXPECT_FLOAT_EQ(controls->getMouseDX(), 0.0f);
	controls->setMouseEnabled(1);
	// the deltas are the motion's, whatever the position says; the warp follows
	app.mouse_x = 700; app.mouse_y = 10;
	app.motion_x = 10; app.motion_y = -4;
	controls->update();
	EXPECT_FLOAT_EQ(controls->getMouseDX(), 2.0f);
	EXPECT_FLOAT_EQ(controls->getMouseDY(), -0.8f);
	EXPECT_EQ(app.mouse_x, 400);
	EXPECT_EQ(app.mouse_y, 300);
	controls->update();
	EXPECT_FLOAT_EQ(controls->getMouseDX(), 0.0f);
	EXPECT_FLOAT_EQ(controls->getMouseDY(), 0.0f);
}

namespace {

// the on-screen console, open or closed
struct ConsoleStandIn : public ConsoleScreen {
	int activity = 0;
	void puts(int, const String &) override { }
	void setColor(int, const vec4 &) override { }
	void setPrompt(const char *) override { }
	const char *getPromptText() const override { return ""; }
	void setActivity(int a) override { activity = a; }
	int getActivity() const override { return activity; }
	void setLock(int) override { }
	int getLock() const override { return 0; }
	void addCmdHistory(const char *) override { }
	int getNumCmdHistory() const override { return 0; }
	const char *getCmdHistory(int) const override { return ""; }
};

} // namespace

/* The open console has the keyboard and the mouse: moving the mouse
 * neither turns the view nor is warped back (it turned the view while the
 * player typed), and a key held when it opened lets go of its state,
 * since the console takes the key's release (the player walked on while
 * typing). Closed, the mouse turns the view again from where the pointer
 * is then.
 */
TEST_F(ControlsAppTest, TheOpenConsoleHasTheMouseAndTheKeys) {
	Console *saved_console = engine.console;
	Console console;
	ConsoleStandIn *screen = new ConsoleStandIn();
	console.setScreen(screen);
	engine.console = &console;
	
	controls->setStateKey(CONTROLS_STATE_FORWARD, 'w');
	controls->setStateButton(CONTROLS_STATE_FIRE, APP_BUTTON_LEFT);
	controls->setMouseEnabled(1);
	app.grab = 1;
	app.mouse_x = 400; app.mouse_y = 300;
	controls->update();
	press('w');
	controls->buttonPress(APP_BUTTON_LEFT);
	controls->update();
	
	screen->setActivity(1);
	release('w');
	controls->buttonRelease(APP_BUTTON_LEFT);
	app.mouse_x = 500; app.mouse_y = 260;
	controls->update();
	EXPECT_FLOAT_EQ(controls->getMouseDX(), 0.0f) << "the mouse turned the view";
	EXPECT_FLOAT_EQ(controls->getMouseDY(), 0.0f);
	EXPECT_EQ(app.mouse_x, 500) << "the pointer was warped back";
	EXPECT_EQ(app.mouse_y, 260);
	EXPECT_EQ(controls->getState(CONTROLS_STATE_FORWARD), 0) << "the held key's state outlived the console";
	EXPECT_EQ(controls->getState(CONTROLS_STATE_FIRE), 0);
	
	screen->setActivity(0);
	app.mouse_x = 510;
	controls->update();
	EXPECT_FLOAT_EQ(controls->getMouseDX(), 2.0f);
	EXPECT_EQ(app.mouse_x, 400);
	
	engine.console = saved_console;
}

TEST_F(ControlsAppTest, NamesAndRangeChecks) {
	controls->setStateKey(0, 'w');
	controls->setStateKey(1, APP_KEY_F1);
	controls->setStateButton(1, APP_BUTTON_RIGHT);
	controls->setStateButton(2, APP_BUTTON_MIDDLE);
	struct { int state; const char *name; } cases[] = {
		{0, "key W"}, {1, "key F1 or button RIGHT"}, {2, "button MIDDLE"}, {3, "empty"}, {32, "empty"}, {-1, "empty"},
	};
	for(const auto &c : cases) EXPECT_STREQ(controls->getStateName(c.state).get(), c.name) << c.state;
	for(int state : {32, 99, -1}) {
		controls->setStateKey(state, 'q');
		controls->setStateButton(state, 4);
		controls->getStateEvent(state);
		controls->setState(state, 1);
		EXPECT_EQ(controls->getStateKey(state), 0);
		EXPECT_EQ(controls->getStateButton(state), 0);
		EXPECT_EQ(controls->getState(state), 0);
		EXPECT_EQ(controls->clearState(state), 0);
	}
	EXPECT_EQ(controls->isStateKey('q'), 0);
	EXPECT_EQ(controls->isStateEvent(), 0);
}

TEST_F(ControlsAppTest, StateRoundTrip) {
	controls->setMouseEnabled(1);
	app.update = 1; app.grab = 1; app.show = 0;
	app.mouse_x = 33; app.mouse_y = 44;
	Buffer buffer;
	controls->saveState(buffer);
	EXPECT_EQ(buffer.getSize(), 20);
	app.update = 0; app.grab = 0; app.show = 1;
	app.mouse_x = 1; app.mouse_y = 2;
	controls->setMouseEnabled(0);
	buffer.seekSet(0);
	controls->restoreState(buffer);
	EXPECT_EQ(app.update, 1);
	EXPECT_EQ(app.grab, 1);
	EXPECT_EQ(app.show, 0);
	EXPECT_EQ(app.mouse_x, 33);
	EXPECT_EQ(app.mouse_y, 44);
	EXPECT_EQ(controls->isMouseEnabled(), 1);
}

TEST(ControlsAppConfig, BindingsGoThroughTheConfiguration) {
	char path[] = "/tmp/velmora_controls_XXXXXX";
	int fd = mkstemp(path);
	ASSERT_GE(fd, 0);
	close(fd);
	unlink(path);
	Config *saved = engine.config;
	// a new configuration: there is no file to read yet
	std::string log = test_common::logOf([&] { engine.config = new Config(path); });
	EXPECT_NE(log.find("Config::load(): can't open"), std::string::npos) << log;
	engine.config->setInt("controls_key_0", 119);
	engine.config->setInt("controls_button_3", 4);
	{
		ControlsApp app;
		EXPECT_EQ(app.getStateKey(0), 119);
		EXPECT_EQ(app.getStateButton(3), 4);
		EXPECT_FLOAT_EQ(app.getMouseSensitivity(), 1.0f);
		app.setStateKey(0, 0);
		app.setStateKey(3, 266);
		app.setAlwaysRun(1);
		app.setMouseSensitivity(2.5f);
	}
	EXPECT_EQ(engine.config->isExist("controls_key_0"), 0);
	EXPECT_EQ(engine.config->getInt("controls_key_3"), 266);
	EXPECT_EQ(engine.config->getBool("controls_always_run"), 1);
	EXPECT_FLOAT_EQ(engine.config->getFloat("controls_mouse_sensitivity"), 2.5f);
	delete engine.config;
	engine.config = saved;
	unlink(path);
}

} // namespace

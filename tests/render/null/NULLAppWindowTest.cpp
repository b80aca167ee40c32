// The do-nothing window: remembered video mode and input, idle buttons and
// keys, the frame loop and the device record it keeps up to date.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "render/null/NULLAppWindow.h"
#include "render/null/NULLExt.h"

namespace {

struct Viewport {
	int v[4];
};

Viewport get_viewport() {
	Viewport ret = { { -1, -1, -1, -1 } };
	NULLExt::getViewport(ret.v);
	return ret;
}

void expect_viewport(int x, int y, int width, int height) {
	Viewport vp = get_viewport();
	EXPECT_EQ(vp.v[0], x);
	EXPECT_EQ(vp.v[1], y);
	EXPECT_EQ(vp.v[2], width);
	EXPECT_EQ(vp.v[3], height);
}

} // namespace

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

TEST(NULLAppWindowTest, StartsEmptyAndOwnsTheDeviceRecord) {
	// a record left over from elsewhere is reset by the new window
	NULLExt::init();
	NULLExt::setViewport(1, 2, 3, 4);
	NULLExt::setMultisample(8);
	{
		NULLAppWindow window;
		EXPECT_STREQ(window.getName(), "null");
		EXPECT_EQ(App::get(), &window);
		EXPECT_EQ(NULLExt::isInitialized(), 1);
		expect_viewport(0, 0, 0, 0);
		EXPECT_EQ(NULLExt::getMultisample(), 0);
		
		EXPECT_EQ(window.getWidth(), 0);
		EXPECT_EQ(window.getHeight(), 0);
		EXPECT_EQ(window.getFlags(), 0);
		EXPECT_EQ(window.getUpdate(), 0);
		EXPECT_EQ(window.getMouseX(), 0);
		EXPECT_EQ(window.getMouseY(), 0);
		EXPECT_EQ(window.getMouseGrab(), 0);
		EXPECT_EQ(window.getMouseShow(), 0);
		EXPECT_EQ(window.isDone(), 0);
		EXPECT_EQ(window.getMultisample(), 0);
		
		window.setVideoMode(640, 480, APP_FLAG_MULTISAMPLE_2, 60);
	}
	// the window's end shuts the record down
	EXPECT_EQ(App::get(), nullptr);
	EXPECT_EQ(NULLExt::isInitialized(), 0);
	expect_viewport(0, 0, 0, 0);
	EXPECT_EQ(NULLExt::getMultisample(), 0);
}

/******************************************************************************\
*
* Video mode
*
\******************************************************************************/

TEST(NULLAppWindowTest, SetVideoModeStoresLogsAndSetsTheDeviceRecord) {
	struct Case { int width; int height; int flags; int samples; const char *log; };
	const Case cases[] = {
		// the sample bit alone picks the count; the text shows it only with the visual's flag
		{ 1024, 768, APP_FLAG_MULTISAMPLE_4, 4, "Set 1024x768 windowed video mode\n" },
		{ 1280, 1024, APP_FLAG_FULLSCREEN | APP_FLAG_MULTISAMPLE | APP_FLAG_MULTISAMPLE_4, 4, "Set 1280x1024 4xAA fullscreen video mode\n" },
		{ 800, 600, APP_FLAG_MULTISAMPLE | APP_FLAG_MULTISAMPLE_8 | APP_FLAG_VSYNC, 8, "Set 800x600 8xAA windowed video mode\n" },
		{ 320, 200, APP_FLAG_RESIZABLE | APP_FLAG_MULTISAMPLE_2, 2, "Set 320x200 windowed video mode\n" },
		// a mode without samples takes back the previous count
		{ 640, 480, 0, 0, "Set 640x480 windowed video mode\n" },
	};
	NULLAppWindow window;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.log);
		testing::internal::CaptureStdout();
		int ret = window.setVideoMode(c.width, c.height, c.flags, 60);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(ret, 1);
		EXPECT_EQ(out, c.log);
		EXPECT_EQ(window.getWidth(), c.width);
		EXPECT_EQ(window.getHeight(), c.height);
		EXPECT_EQ(window.getFlags(), c.flags);
		EXPECT_EQ(window.getMultisample(), c.samples);
		EXPECT_EQ(NULLExt::getMultisample(), c.samples);
		expect_viewport(0, 0, c.width, c.height);
	}
	
	// restoring changes nothing that was set
	EXPECT_EQ(window.restoreVideoMode(), 1);
	EXPECT_EQ(window.getWidth(), 640);
	EXPECT_EQ(window.getHeight(), 480);
	expect_viewport(0, 0, 640, 480);
}

TEST(NULLAppWindowTest, SetGammaLogsTheValue) {
	NULLAppWindow window;
	struct Case { float gamma; const char *log; };
	const Case cases[] = {
		{ 1.0f, "Set 1.00 gamma value\n" },
		{ 1.555f, "Set 1.55 gamma value\n" },
		{ 0.0f, "Set 0.00 gamma value\n" },
		{ 2.2f, "Set 2.20 gamma value\n" },
	};
	for(const Case &c : cases) {
		testing::internal::CaptureStdout();
		EXPECT_EQ(window.setGamma(c.gamma), 1);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log);
	}
}

TEST(NULLAppWindowTest, TitleIconAndUpdateSwitch) {
	NULLAppWindow window;
	const unsigned char icon[4 * 4 * 4] = {};
	EXPECT_EQ(window.setTitle("a title"), 1);
	EXPECT_EQ(window.setTitle(nullptr), 1);
	EXPECT_EQ(window.setIcon(icon, 4), 1);
	EXPECT_EQ(window.setIcon(nullptr, 0), 1);
	
	EXPECT_EQ(window.setUpdate(1), 1);
	EXPECT_EQ(window.getUpdate(), 1);
	EXPECT_EQ(window.setUpdate(0), 1);
	EXPECT_EQ(window.getUpdate(), 0);
}

/******************************************************************************\
*
* Input
*
\******************************************************************************/

TEST(NULLAppWindowTest, MouseIsRememberedAndNothingIsEverPressed) {
	NULLAppWindow window;
	window.setMouse(5, 6);
	EXPECT_EQ(window.getMouseX(), 5);
	EXPECT_EQ(window.getMouseY(), 6);
	window.setMouse(-3, 100000);
	EXPECT_EQ(window.getMouseX(), -3);
	EXPECT_EQ(window.getMouseY(), 100000);
	
	window.setMouseGrab(1);
	window.setMouseShow(1);
	EXPECT_EQ(window.getMouseGrab(), 1);
	EXPECT_EQ(window.getMouseShow(), 1);
	window.setMouseGrab(0);
	EXPECT_EQ(window.getMouseGrab(), 0);
	EXPECT_EQ(window.getMouseShow(), 1);
	
	// the engine's input handlers are reached only through the window, which never calls them
	window.buttonPress(APP_BUTTON_LEFT);
	window.keyPress('a');
	EXPECT_EQ(window.getMouseButton(), 0);
	const int buttons[] = { APP_BUTTON_LEFT, APP_BUTTON_RIGHT, APP_BUTTON_DCLICK, APP_BUTTON_AUX_3, 0, -1 };
	for(int button : buttons) {
		EXPECT_EQ(window.getMouseButtonState(button), 0) << button;
		EXPECT_EQ(window.clearMouseButtonState(button), 0) << button;
	}
	const int keys[] = { 0, ' ', 'a', 255, APP_KEY_ESC, APP_KEY_F12, APP_NUM_KEYS, -1, 1 << 30 };
	for(int key : keys) {
		EXPECT_EQ(window.getKeyState(key), 0) << key;
		EXPECT_EQ(window.clearKeyState(key), 0) << key;
	}
	EXPECT_EQ(window.needDestroy(), 0);
}

/******************************************************************************\
*
* Frame loop
*
\******************************************************************************/

namespace {

// what the engine's three frame functions saw, in order
std::string frame_calls;
NULLAppWindow *frame_window;
int frame_exit_after;

void frame_update() {
	frame_calls += 'u';
	if(frame_window && --frame_exit_after == 0) frame_window->exit();
}

void frame_render() {
	frame_calls += 'r';
}

void frame_swap() {
	frame_calls += 's';
}

struct NULLAppWindowLoop : public testing::Test {
	NULLAppWindow window;
	
	void SetUp() override {
		frame_calls.clear();
		frame_window = &window;
		frame_exit_after = 0;
		window.setUpdateFunc(frame_update);
		window.setRenderFunc(frame_render);
		window.setSwapFunc(frame_swap);
	}
	
	void TearDown() override {
		frame_window = nullptr;
	}
};

} // namespace

TEST_F(NULLAppWindowLoop, ExitBeforeMainRunsNoFrame) {
	window.exit();
	EXPECT_EQ(window.isDone(), 1);
	window.main();
	EXPECT_EQ(frame_calls, "");
	// done stays done
	window.main();
	EXPECT_EQ(frame_calls, "");
}

TEST_F(NULLAppWindowLoop, MainRunsWholeFramesUntilExit) {
	// exit from inside the update: that frame still renders and swaps
	frame_exit_after = 3;
	window.main();
	EXPECT_EQ(window.isDone(), 1);
	EXPECT_EQ(frame_calls, "ursursurs");
}

TEST_F(NULLAppWindowLoop, StepsCallTheEngineFunctionsOnce) {
	window.doUpdate();
	EXPECT_EQ(frame_calls, "u");
	window.doRender();
	window.doSwap();
	EXPECT_EQ(frame_calls, "urs");
	
	// without functions installed the steps do nothing
	window.setUpdateFunc(nullptr);
	window.setRenderFunc(nullptr);
	window.setSwapFunc(nullptr);
	window.doUpdate();
	window.doRender();
	window.doSwap();
	EXPECT_EQ(frame_calls, "urs");
}

TEST_F(NULLAppWindowLoop, UpdateMeasuresTheFrameTime) {
	window.doUpdate();
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	window.doUpdate();
	// a lower bound only: the machine may be slow, never fast
	EXPECT_GE(window.getFTime(), 0.025f);
	
	// render and swap leave the measurement alone
	float ftime = window.getFTime();
	std::this_thread::sleep_for(std::chrono::milliseconds(5));
	window.doRender();
	window.doSwap();
	EXPECT_EQ(window.getFTime(), ftime);
}

// The abstract application window: names, video-mode text, frame timing,
// the engine's functions, clipboard and dialogs.

#include <gtest/gtest.h>

#include <string.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "EngineFakes.h"

namespace {

void sleep_ms(int ms) {
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

/******************************************************************************\
*
* Names
*
\******************************************************************************/

TEST(AppTest, KeyNames) {
	struct Case { int key; const char *name; };
	const Case cases[] = {
		{ 32, "SPACE" }, { 97, "a" }, { 96, "`" }, { 49, "1" }, { 65, "A" },
		{ APP_KEY_ESC, "ESC" }, { APP_KEY_TAB, "TAB" }, { APP_KEY_BACKSPACE, "BACKSPACE" }, { APP_KEY_RETURN, "RETURN" },
		{ APP_KEY_DELETE, "DELETE" }, { APP_KEY_INSERT, "INSERT" }, { APP_KEY_HOME, "HOME" }, { APP_KEY_END, "END" },
		{ APP_KEY_PGUP, "PGUP" }, { APP_KEY_PGDOWN, "PGDOWN" }, { APP_KEY_LEFT, "LEFT" }, { APP_KEY_RIGHT, "RIGHT" },
		{ APP_KEY_UP, "UP" }, { APP_KEY_DOWN, "DOWN" }, { APP_KEY_SHIFT, "SHIFT" }, { APP_KEY_CTRL, "CONTROL" },
		{ APP_KEY_ALT, "ALT" }, { APP_KEY_SCROLL, "SCROLL" }, { APP_KEY_CAPS, "CAPS" }, { APP_KEY_NUM, "NUM" },
		{ APP_KEY_F1, "F1" }, { APP_KEY_F2, "F2" }, { APP_KEY_F3, "F3" }, { APP_KEY_F4, "F4" },
		{ APP_KEY_F5, "F5" }, { APP_KEY_F6, "F6" }, { APP_KEY_F7, "F7" }, { APP_KEY_F8, "F8" },
		{ APP_KEY_F9, "F9" }, { APP_KEY_F10, "F10" }, { APP_KEY_F11, "F11" }, { 287, "F12" },
	};
	for(const Case &c : cases) EXPECT_STREQ(App::getKeyName(c.key), c.name) << c.key;
	
	// the codes scripts see
	EXPECT_EQ(APP_KEY_ESC, 256);
	EXPECT_EQ(APP_KEY_CTRL, 271);
	EXPECT_EQ(APP_KEY_F1, 276);
	EXPECT_EQ(APP_KEY_F12, 287);
	EXPECT_EQ(APP_NUM_KEYS, 288);
	
	// one-character names share one buffer
	const char *a = App::getKeyName('x');
	App::getKeyName('y');
	EXPECT_STREQ(a, "y");
}

TEST(AppTest, ButtonNames) {
	struct Case { int button; const char *name; };
	const Case cases[] = {
		{ APP_BUTTON_LEFT, "LEFT" }, { APP_BUTTON_MIDDLE, "MIDDLE" }, { APP_BUTTON_RIGHT, "RIGHT" },
		{ APP_BUTTON_UP, "WHEEL UP" }, { APP_BUTTON_DOWN, "WHEEL DOWN" }, { APP_BUTTON_DCLICK, "DOUBLE CLICK" },
		{ APP_BUTTON_AUX_0, "AUX 0" }, { APP_BUTTON_AUX_1, "AUX 1" }, { APP_BUTTON_AUX_2, "AUX 2" }, { APP_BUTTON_AUX_3, "AUX 3" },
		{ 3, "Unknown" }, { 0, "Unknown" }, { 1024, "Unknown" }, { -1, "Unknown" },
	};
	for(const Case &c : cases) EXPECT_STREQ(App::getMouseButtonName(c.button), c.name) << c.button;
	EXPECT_EQ(APP_BUTTON_AUX_3, 512);
}

TEST(AppTest, MultisampleAndVideoModeName) {
	FakeApp app;
	struct Case { int width; int height; int flags; int samples; const char *name; };
	const Case cases[] = {
		{ 1024, 768, 0, 0, "1024x768 windowed" },
		{ 1280, 1024, APP_FLAG_FULLSCREEN | APP_FLAG_MULTISAMPLE | APP_FLAG_MULTISAMPLE_4, 4, "1280x1024 4xAA fullscreen" },
		// the sample bits decide the count, the first one wins
		{ 800, 600, APP_FLAG_MULTISAMPLE | APP_FLAG_MULTISAMPLE_2 | APP_FLAG_MULTISAMPLE_4, 2, "800x600 2xAA windowed" },
		{ 800, 600, APP_FLAG_MULTISAMPLE | APP_FLAG_MULTISAMPLE_8, 8, "800x600 8xAA windowed" },
		// without the visual's flag the count is not shown
		{ 640, 480, APP_FLAG_FULLSCREEN | APP_FLAG_MULTISAMPLE_2, 2, "640x480 fullscreen" },
		// the visual's flag without samples shows none
		{ 640, 480, APP_FLAG_MULTISAMPLE | APP_FLAG_VSYNC, 0, "640x480 windowed" },
	};
	for(const Case &c : cases) {
		app.setVideoMode(c.width, c.height, c.flags, 0);
		EXPECT_EQ(app.getMultisample(), c.samples) << c.name;
		EXPECT_STREQ(app.getVideoModeName(), c.name);
	}
}

/******************************************************************************\
*
* The current App and the engine's functions
*
\******************************************************************************/

TEST(AppTest, CurrentApp) {
	EXPECT_EQ(App::get(), nullptr);
	{
		FakeApp first;
		EXPECT_EQ(App::get(), &first);
		first.setClipboard("first");
		FakeApp *second = new FakeApp();
		EXPECT_EQ(App::get(), second);
		// each keeps its own state: the second one does not take the first one's
		EXPECT_STREQ(second->getClipboard(), "");
		second->setClipboard("second");
		second->stopFps();
		EXPECT_EQ(first.isFps(), 1);
		delete second;
		EXPECT_EQ(App::get(), nullptr);
		EXPECT_STREQ(first.getClipboard(), "first");
	}
	EXPECT_EQ(App::get(), nullptr);
}

namespace {

std::vector<std::string> appCalls;
void app_on_update() { appCalls.push_back("update"); }
void on_update_other() { appCalls.push_back("update other"); }
void app_on_render() { appCalls.push_back("render"); }
void app_on_swap() { appCalls.push_back("swap"); }
void app_on_button_press(int b) { appCalls.push_back("button press " + std::to_string(b)); }
void app_on_button_release(int b) { appCalls.push_back("button release " + std::to_string(b)); }
void app_on_key_press(unsigned int k) { appCalls.push_back("key press " + std::to_string(k)); }
void app_on_key_release(unsigned int k) { appCalls.push_back("key release " + std::to_string(k)); }
void on_key_unicode(unsigned int k) { appCalls.push_back("unicode " + std::to_string(k)); }

void report_all(App &app) {
	app.update();
	app.render();
	app.swap();
	app.buttonPress(APP_BUTTON_RIGHT);
	app.buttonRelease(APP_BUTTON_LEFT);
	app.keyPress(APP_KEY_F1);
	app.keyRelease('a');
	app.keyPressUnicode(0x416);
}

} // namespace

TEST(AppTest, EngineFunctions) {
	FakeApp app;
	appCalls.clear();
	// nothing installed: nothing happens
	report_all(app);
	EXPECT_TRUE(appCalls.empty());
	
	app.setUpdateFunc(app_on_update);
	app.setRenderFunc(app_on_render);
	app.setSwapFunc(app_on_swap);
	app.setButtonPressFunc(app_on_button_press);
	app.setButtonReleaseFunc(app_on_button_release);
	app.setKeyPressFunc(app_on_key_press);
	app.setKeyReleaseFunc(app_on_key_release);
	app.setKeyPressUnicodeFunc(on_key_unicode);
	report_all(app);
	EXPECT_EQ(appCalls, (std::vector<std::string>{ "update", "render", "swap", "button press 4", "button release 1",
		"key press 276", "key release 97", "unicode 1046" }));
	
	appCalls.clear();
	app.setUpdateFunc(on_update_other);
	app.setRenderFunc(nullptr);
	app.update();
	app.render();
	EXPECT_EQ(appCalls, std::vector<std::string>{ "update other" });
}

/******************************************************************************\
*
* Frame timing
*
\******************************************************************************/

TEST(AppTest, FrameTimeBeforeTheFirstFrame) {
	FakeApp app;
	EXPECT_EQ(app.getFps(), 60.0f);
	EXPECT_EQ(app.getIFps(), 1.0f / 60.0f);
	EXPECT_EQ(app.getFTime(), 1.0f / 60.0f);
	EXPECT_EQ(app.isFps(), 1);
}

TEST(AppTest, FrameTimeIsMeasuredAndSmoothed) {
	FakeApp app;
	app.updateFps();
	sleep_ms(30);
	app.updateFps();
	float ftime = app.getFTime();
	EXPECT_GE(ftime, 0.030f);
	EXPECT_LT(ftime, 1.0f);
	// one tenth of the new frame time enters the smoothed one
	float ifps = app.getIFps();
	EXPECT_GT(ifps, 0.1f * 0.030f);
	EXPECT_FLOAT_EQ(app.getFps(), 1.0f / ifps);
	
	// while stopped an update changes nothing
	app.stopFps();
	EXPECT_EQ(app.isFps(), 0);
	sleep_ms(5);
	app.updateFps();
	EXPECT_EQ(app.getFTime(), ftime);
	EXPECT_EQ(app.getIFps(), ifps);
	app.startFps();
	EXPECT_EQ(app.isFps(), 1);
}

TEST(AppTest, PausesAreNotCountedAndNestedPausesCountOnce) {
	FakeApp app;
	app.updateFps();
	
	// a long pause between two frames is left out of the next frame time
	app.stopFps();
	sleep_ms(120);
	app.startFps();
	app.updateFps();
	EXPECT_LT(app.getFTime(), 0.06f);
	
	// nested pairs: timing resumes only with the last start
	app.stopFps();
	app.stopFps();
	app.startFps();
	EXPECT_EQ(app.isFps(), 0);
	sleep_ms(120);
	app.startFps();
	EXPECT_EQ(app.isFps(), 1);
	app.updateFps();
	EXPECT_LT(app.getFTime(), 0.06f);
	
	// the time before the outermost stop still counts
	sleep_ms(40);
	app.stopFps();
	sleep_ms(120);
	app.startFps();
	app.updateFps();
	EXPECT_GE(app.getFTime(), 0.040f);
	EXPECT_LT(app.getFTime(), 0.100f);
}

TEST(AppTest, UnpairedStartIsIgnored) {
	FakeApp app;
	app.startFps();
	EXPECT_EQ(app.isFps(), 1);
	app.stopFps();
	EXPECT_EQ(app.isFps(), 0);
	app.startFps();
	EXPECT_EQ(app.isFps(), 1);
	// stopping before the first frame also starts the clock
	FakeApp fresh;
	fresh.stopFps();
	sleep_ms(50);
	fresh.startFps();
	fresh.updateFps();
	EXPECT_LT(fresh.getFTime(), 0.04f);
}

/******************************************************************************\
*
* Clipboard and dialogs
*
\******************************************************************************/

TEST(AppTest, ClipboardKeepsTheLargerBuffer) {
	FakeApp app;
	EXPECT_STREQ(app.getClipboard(), "");
	app.setClipboard("a longer text");
	const char *buffer = app.getClipboard();
	EXPECT_STREQ(buffer, "a longer text");
	app.setClipboard("short");
	EXPECT_EQ(app.getClipboard(), buffer);
	EXPECT_STREQ(app.getClipboard(), "short");
	std::string big(5000, 'x');
	app.setClipboard(big.c_str());
	EXPECT_EQ(std::string(app.getClipboard()), big);
	app.setClipboard("");
	EXPECT_STREQ(app.getClipboard(), "");
	app.setClipboard(nullptr);
	EXPECT_STREQ(app.getClipboard(), "");
}

TEST(AppTest, DialogsPrintAndAnswerNo) {
	FakeApp app;
	char name[32] = "file.txt";
	testing::internal::CaptureStderr();
	EXPECT_EQ(app.dialogMessage("Title", "Some text"), 0);
	EXPECT_EQ(app.dialogFile("Open", name, sizeof(name)), 0);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nTitle\nSome text\n\nOpen\nfile.txt\n");
	EXPECT_STREQ(name, "file.txt");
}

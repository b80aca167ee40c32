// The video settings turned into a window mode: the mode table, the flag
// word, the fall-backs of a refused mode, the write-back of what the window
// obtained, gamma, and the "video_restart" console command.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFakes.h"
#include "XServer.h"
#include "engine/AppWindow.h"
#include "engine/EngineSettings.h"
#include "engine/VideoMode.h"

namespace {

// a window that records the modes asked for and refuses some of them
struct ModeApp : public FakeApp {
	struct Request {
		int width, height, flags, refresh;
		bool operator==(const Request &r) const {
			return width == r.width && height == r.height && flags == r.flags && refresh == r.refresh;
		}
	};
	std::vector<Request> requests;
	std::vector<float> gammas;
	std::vector<std::pair<std::string,std::string>> dialogs;
	bool refuse_refresh = false;		// any refresh but 0 fails
	bool refuse_all_but_fallback = false;	// only 640x480 windowed works
	bool refuse_all = false;
	bool refuse_gamma = false;
	int obtained_width = 0;			// the size a window manager would force
	int obtained_height = 0;
	int extra_flags = 0;
	int timing_during_mode = -1;
	
	int setVideoMode(int w,int h,int f,int refresh) override {
		requests.push_back({ w, h, f, refresh });
		timing_during_mode = isFps();
		width = w;
		height = h;
		flags = f;
		if(refuse_all) return 0;
		if(refuse_refresh && refresh != 0) return 0;
		if(refuse_all_but_fallback && !(w == 640 && h == 480 && f == APP_FLAG_DESTROY)) return 0;
		if(obtained_width) width = obtained_width;
		if(obtained_height) height = obtained_height;
		flags |= extra_flags;
		return 1;
	}
	int setGamma(float gamma) override {
		gammas.push_back(gamma);
		return refuse_gamma ? 0 : 1;
	}
	int dialogMessage(const char *title,const char *text) override {
		dialogs.emplace_back(title,text);
		return 0;
	}
};

class VideoModeTest : public ConsoleFixture {
	protected:
		void SetUp() override {
			ConsoleFixture::SetUp();
			reset_settings();
		}
		void TearDown() override {
			reset_settings();
			ConsoleFixture::TearDown();
		}
		static void reset_settings() {
			video_mode = video_mode.getDefault();
			video_multisample = video_multisample.getDefault();
			video_fullscreen = video_fullscreen.getDefault();
			video_vsync = video_vsync.getDefault();
			video_width = video_width.getDefault();
			video_height = video_height.getDefault();
			video_refresh = video_refresh.getDefault();
			video_gamma = video_gamma.getDefault();
		}
		static void restart(std::vector<const char*> words) {
			std::vector<char*> argv;
			for(const char *w : words) argv.push_back(const_cast<char*>(w));
			argv.push_back(nullptr);
			VideoMode::video_restart((int)words.size(),words.empty() ? nullptr : argv.data());
		}
};

/******************************************************************************\
*
* Modes and flags
*
\******************************************************************************/

TEST(VideoModeTableTest, SizesAndLookup) {
	struct Case {
		int mode, width, height;
	};
	const Case cases[] = {
		{ 0, 640, 480 }, { 1, 800, 600 }, { 2, 1024, 768 }, { 3, 1280, 960 }, { 4, 1280, 1024 },
		{ 5, 1600, 1200 }, { 6, 2048, 1536 }, { 7, 640, 360 }, { 8, 960, 540 }, { 9, 1024, 576 },
		{ 10, 1280, 720 }, { 11, 1365, 768 }, { 12, 1600, 900 }, { 13, 1920, 1080 }, { 14, 640, 400 },
		{ 15, 960, 600 }, { 16, 1024, 640 }, { 17, 1280, 800 }, { 18, 1440, 900 }, { 19, 1680, 1050 },
		{ 20, 1920, 1200 },
	};
	ASSERT_EQ((int)(sizeof(cases) / sizeof(cases[0])),VideoMode::NUM_MODES);
	for(const Case &c : cases) {
		EXPECT_EQ(VideoMode::getModeWidth(c.mode),c.width) << c.mode;
		EXPECT_EQ(VideoMode::getModeHeight(c.mode),c.height) << c.mode;
		EXPECT_EQ(VideoMode::findMode(c.width,c.height),c.mode) << c.mode;
	}
	EXPECT_EQ(VideoMode::findMode(1000,700),-1);
	EXPECT_EQ(VideoMode::findMode(480,640),-1);
	EXPECT_EQ(VideoMode::getModeWidth(-1),0);
	EXPECT_EQ(VideoMode::getModeWidth(21),0);
}

TEST_F(VideoModeTest, FlagWordAndSize) {
	EXPECT_EQ(VideoMode::getFlags(),APP_FLAG_DESTROY);
	video_fullscreen = 1;
	video_multisample = 2;
	video_vsync = 1;
	EXPECT_EQ(VideoMode::getFlags(),APP_FLAG_DESTROY | APP_FLAG_FULLSCREEN | APP_FLAG_MULTISAMPLE_4 | APP_FLAG_VSYNC);
	video_multisample = 1;
	EXPECT_EQ(VideoMode::getFlags() & (APP_FLAG_MULTISAMPLE_2 | APP_FLAG_MULTISAMPLE_4 | APP_FLAG_MULTISAMPLE_8),APP_FLAG_MULTISAMPLE_2);
	video_multisample = 3;
	EXPECT_EQ(VideoMode::getFlags() & (APP_FLAG_MULTISAMPLE_2 | APP_FLAG_MULTISAMPLE_4 | APP_FLAG_MULTISAMPLE_8),APP_FLAG_MULTISAMPLE_8);
	
	video_mode = 10;
	EXPECT_EQ(VideoMode::getWidth(),1280);
	EXPECT_EQ(VideoMode::getHeight(),720);
	video_mode = -1;
	EXPECT_EQ(VideoMode::getWidth(),640);
	EXPECT_EQ(VideoMode::getHeight(),480);
	video_width = 1000;
	video_height = 700;
	EXPECT_EQ(VideoMode::getWidth(),1000);
	EXPECT_EQ(VideoMode::getHeight(),700);
}

/******************************************************************************\
*
* video_restart
*
\******************************************************************************/

TEST_F(VideoModeTest, StartUpCallSetsModeThenGamma) {
	ModeApp app;
	video_mode = 2;
	video_vsync = 1;
	video_refresh = 60;
	video_gamma = 1.5f;
	restart({});
	ASSERT_EQ(app.requests.size(),1u);
	EXPECT_EQ(app.requests[0],(ModeApp::Request{ 1024, 768, APP_FLAG_DESTROY | APP_FLAG_VSYNC, 60 }));
	// frame timing is paused while the mode changes
	EXPECT_EQ(app.timing_during_mode,0);
	EXPECT_EQ(app.isFps(),1);
	EXPECT_EQ(app.gammas,(std::vector<float>{ 1.5f }));
	EXPECT_EQ(video_mode.get(),2);
	EXPECT_EQ(video_refresh.get(),60);
	EXPECT_TRUE(app.dialogs.empty());
}

TEST_F(VideoModeTest, ArgumentsChooseOneHalf) {
	ModeApp app;
	restart({ "video_restart", "mode" });
	EXPECT_EQ(app.requests.size(),1u);
	EXPECT_TRUE(app.gammas.empty());
	restart({ "video_restart", "gamma" });
	EXPECT_EQ(app.requests.size(),1u);
	EXPECT_EQ(app.gammas.size(),1u);
}

TEST_F(VideoModeTest, UnknownArgumentPrintsUsageThroughTheCommand) {
	ModeApp app;
	ASSERT_EQ(VideoMode::addCommand(console),1);
	EXPECT_STREQ(console->getCommandHelp("video_restart"),"restart video app");
	video_mode = 3;
	std::string out = execute("video_restart size");
	EXPECT_NE(out.find("Available arguments are: mode, gamma\n"),std::string::npos) << out;
	EXPECT_EQ(count(Console::LEVEL_WARNING),1);
	EXPECT_TRUE(app.requests.empty());
	EXPECT_TRUE(app.gammas.empty());
	EXPECT_EQ(video_mode.get(),3);
	
	execute("video_restart mode");
	ASSERT_EQ(app.requests.size(),1u);
	EXPECT_EQ(app.requests[0].width,1280);
	EXPECT_EQ(app.requests[0].height,960);
}

TEST_F(VideoModeTest, RefusedRefreshIsRetriedAtZero) {
	ModeApp app;
	app.refuse_refresh = true;
	video_mode = 1;
	video_refresh = 75;
	restart({});
	ASSERT_EQ(app.requests.size(),2u);
	EXPECT_EQ(app.requests[0],(ModeApp::Request{ 800, 600, APP_FLAG_DESTROY, 75 }));
	EXPECT_EQ(app.requests[1],(ModeApp::Request{ 800, 600, APP_FLAG_DESTROY, 0 }));
	EXPECT_EQ(video_refresh.get(),0);
	EXPECT_EQ(video_mode.get(),1);
	EXPECT_NE(output().find("Engine::video_restart(): can't set 800x600 windowed video mode\n"),std::string::npos) << output();
	ASSERT_EQ(app.dialogs.size(),1u);
	EXPECT_EQ(app.dialogs[0].first,"Can't set video mode");
	EXPECT_EQ(app.isFps(),1);
}

TEST_F(VideoModeTest, RefusedModeFallsBackTo640x480Windowed) {
	struct Case {
		int refresh;
		size_t requests;
	};
	// with a refresh rate the mode is tried once more at 0 before the fallback
	for(const Case &c : { Case{ 0, 2 }, Case{ 85, 3 } }) {
		ModeApp app;
		app.refuse_all_but_fallback = true;
		video_mode = 13;
		video_fullscreen = 1;
		video_multisample = 2;
		video_refresh = c.refresh;
		restart({ "video_restart", "mode" });
		ASSERT_EQ(app.requests.size(),c.requests) << c.refresh;
		EXPECT_EQ(app.requests.back(),(ModeApp::Request{ 640, 480, APP_FLAG_DESTROY, 0 }));
		// the settings follow what the window got
		EXPECT_EQ(video_mode.get(),0);
		EXPECT_EQ(video_fullscreen.get(),0);
		EXPECT_EQ(video_multisample.get(),0);
		EXPECT_EQ(video_refresh.get(),0);
	}
}

TEST_F(VideoModeTest, FallbackFailureIsFatal) {
	EXPECT_EXIT({
		ModeApp app;
		app.refuse_all = true;
		video_refresh = 60;
		restart({});
	},testing::ExitedWithCode(1),"Engine::video_restart\\(\\): can't set 640x480 windowed video mode\n");
}

TEST_F(VideoModeTest, ObtainedModeIsWrittenBack) {
	struct Case {
		int width, height, extra_flags;
		int mode, multisample, fullscreen;
	};
	const Case cases[] = {
		{ 1280, 720, 0, 10, 0, 0 },
		// a window manager resized the window to a size the table lacks
		{ 1000, 700, 0, -1, 0, 0 },
		{ 640, 480, APP_FLAG_FULLSCREEN, 0, 0, 1 },
		{ 1920, 1200, APP_FLAG_MULTISAMPLE_2, 20, 1, 0 },
		{ 800, 600, APP_FLAG_MULTISAMPLE_2 | APP_FLAG_MULTISAMPLE_8, 1, 3, 0 },
		{ 800, 600, APP_FLAG_MULTISAMPLE_4 | APP_FLAG_MULTISAMPLE, 1, 2, 0 },
	};
	for(const Case &c : cases) {
		reset_settings();
		ModeApp app;
		app.obtained_width = c.width;
		app.obtained_height = c.height;
		app.extra_flags = c.extra_flags;
		video_mode = 4;
		restart({ "video_restart", "mode" });
		EXPECT_EQ(video_mode.get(),c.mode) << c.width << "x" << c.height;
		EXPECT_EQ(video_multisample.get(),c.multisample) << c.width << "x" << c.height;
		EXPECT_EQ(video_fullscreen.get(),c.fullscreen) << c.width << "x" << c.height;
	}
}

TEST_F(VideoModeTest, CustomSizeWithoutValuesIs640x480) {
	ModeApp app;
	video_mode = -1;
	restart({ "video_restart", "mode" });
	ASSERT_EQ(app.requests.size(),1u);
	EXPECT_EQ(app.requests[0].width,640);
	EXPECT_EQ(app.requests[0].height,480);
	// the table has that size: the mode is written back as its index
	EXPECT_EQ(video_mode.get(),0);
}

TEST_F(VideoModeTest, GammaIsClampedAndFailureLogged) {
	ModeApp app;
	app.refuse_gamma = true;
	video_gamma = 0.1f;
	restart({ "video_restart", "gamma" });
	EXPECT_EQ(app.gammas,(std::vector<float>{ 0.5f }));
	EXPECT_NE(output().find("Engine::video_restart(): can't set gamma value\n"),std::string::npos);
	video_gamma = 9.0f;
	restart({ "video_restart", "gamma" });
	EXPECT_EQ(app.gammas.back(),3.5f);
	EXPECT_EQ(video_gamma.get(),3.5f);
}

TEST_F(VideoModeTest, RealWindowWritesBackItsSize) {
	if(!x_tool_exists("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
	XServer server;
	ASSERT_TRUE(server.start());
	{
		AppWindow window;
		video_mode = -1;
		video_width = 1000;
		video_height = 700;
		restart({});
		EXPECT_EQ(window.getWidth(),1000);
		EXPECT_EQ(window.getHeight(),700);
		EXPECT_NE(window.getWindow(),0ul);
		EXPECT_EQ(video_mode.get(),-1);
		EXPECT_NE(output().find("Set 1000x700 windowed video mode\n"),std::string::npos);
		EXPECT_NE(output().find("Set 1.00 gamma value\n"),std::string::npos);
		
		video_mode = 10;
		restart({ "video_restart", "mode" });
		EXPECT_EQ(window.getWidth(),1280);
		EXPECT_EQ(window.getHeight(),720);
		EXPECT_EQ(video_mode.get(),10);
		window.restoreVideoMode();
	}
	server.stop();
}

}

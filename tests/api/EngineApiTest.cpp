// The host's entry points: misuse of init, get and shutdown ends the process
// with a fatal entry naming the function; an engine started for real runs
// through the interface until it quits, in its own window or in a host's;
// Velmora::Log formats a host's text exactly once.
//
// Tests that start an engine do so in a child process (a death test): the
// engine changes the working directory, installs signal handlers and claims
// the process-wide registry.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "api/App.h"
#include "api/Engine.h"
#include "api/Log.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "gui/Gui.h"
#include "gui/dialogs/WidgetDialogMessage.h"

#include "ApiTestUtil.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

/* The engine's directories with a tiny system script.
 */
struct EngineApiEngineDirs : public api_test::EngineDirs {
	EngineApiEngineDirs() : api_test::EngineDirs("api_system.cpp",
		"int init() { return 1; }\n"
		"int shutdown() { return 1; }\n"
		"int update() { return 1; }\n"
		"int render() { return 1; }\n") { }
	std::vector<std::string> arguments() const { return api_test::EngineDirs::arguments("api_test"); }
};

using api_test::Argv;
using api_test::child_setup;

// a host window without a display, with a frame count for its updates
class HostWindow : public Velmora::App {
	public:
		const char *getName() override { return "null"; }
		int setVideoMode(int w,int h,int f,int) override { width = w; height = h; flags = f; return 1; }
		int restoreVideoMode() override { return 1; }
		int setUpdate(int) override { return 1; }
		int setGamma(float) override { return 1; }
		int setTitle(const char*) override { return 1; }
		int setIcon(const unsigned char*,int) override { return 1; }
		int getWidth() override { return 320; }
		int getHeight() override { return 200; }
		int getFlags() override { return 0; }
		int getUpdate() override { return 0; }
		void setMouse(int,int) override { }
		void setMouseGrab(int) override { }
		void setMouseShow(int) override { }
		int getMouseX() override { return 0; }
		int getMouseY() override { return 0; }
		int getMouseGrab() override { return 0; }
		int getMouseShow() override { return 1; }
		int getMouseButton() override { return 0; }
		int getMouseButtonState(int) override { return 0; }
		int clearMouseButtonState(int) override { return 0; }
		int getKeyState(int) override { return 0; }
		int clearKeyState(int) override { return 0; }
		int isDone() override { return done; }
		int needDestroy() override { return 0; }
		void doUpdate() override { updates++; update(); }
		void doRender() override { renders++; render(); }
		void doSwap() override { swaps++; swap(); }
		void exit() override { done = 1; }
		
		int width = 0;
		int height = 0;
		int flags = 0;
		int done = 0;
		int updates = 0;
		int renders = 0;
		int swaps = 0;
};

} // namespace

/******************************************************************************\
*
* Misuse
*
\******************************************************************************/

TEST(EngineApiDeathTest, MisuseIsFatal) {
	char name[] = "api_test";
	char *argv[] = { name, nullptr };
	struct Case { const char *name; std::function<void()> call; const char *message; } cases[] = {
		{ "bad version", [&]() { Velmora::Engine::init(0x4001,1,argv,nullptr,nullptr); },
			"Velmora::Engine::init(): bad version\n" },
		{ "bad version in a host window", [&]() { Velmora::Engine::init(0x3fff,nullptr,1,argv,nullptr,nullptr); },
			"Velmora::Engine::init(): bad version\n" },
		{ "host window without Velmora::App", [&]() { Velmora::Engine::init(VELMORA_VERSION,nullptr,1,argv,nullptr,nullptr); },
			"Velmora::Engine::init(): App is not initialized\n" },
		{ "get before init", [&]() { Velmora::Engine::get(); },
			"Velmora::Engine::get(): is not initialized\n" },
		{ "shutdown before init", [&]() { Velmora::Engine::shutdown(); },
			"Velmora::Engine::shutdown(): is not initialized\n" },
	};
	ASSERT_EQ(::App::get(),nullptr);
	for(const Case &c : cases) {
		EXPECT_EXIT({ c.call(); _exit(3); },ExitedWithCode(1),HasSubstr(c.message)) << c.name;
	}
}

/* The second init needs a running engine: it is started for real.
 */
TEST(EngineApiDeathTest, SecondInitIsFatal) {
	EngineApiEngineDirs dirs;
	EXPECT_EXIT({
		child_setup(dirs);
		Argv args(dirs.arguments());
		Velmora::Engine *e = Velmora::Engine::init(VELMORA_VERSION,args.argc(),args.argv(),"velmora_api_test",nullptr);
		CHILD_CHECK(e != nullptr);
		Argv again(dirs.arguments());
		Velmora::Engine::init(VELMORA_VERSION,again.argc(),again.argv(),"velmora_api_test",nullptr);
		_exit(3);
	},ExitedWithCode(1),HasSubstr("Velmora::Engine::init(): is already initialized\n"));
}

/******************************************************************************\
*
* A running engine
*
\******************************************************************************/

/* Its own window: the interface forwards to the window, "quit" typed into
 * the console ends the frame loop, and after shutdown the engine is gone,
 * so the final get is the expected fatal end.
 */
TEST(EngineApiDeathTest, EngineRunsUntilQuitThenShutsDown) {
	EngineApiEngineDirs dirs;
	EXPECT_EXIT({
		child_setup(dirs);
		Argv args(dirs.arguments());
		Velmora::Engine *e = Velmora::Engine::init(VELMORA_VERSION,args.argc(),args.argv(),"velmora_api_test",nullptr);
		CHILD_CHECK(e != nullptr);
		CHILD_CHECK(Velmora::Engine::get() == e);
		CHILD_CHECK(::App::get() != nullptr);
		CHILD_CHECK(e->getWidth() == ::App::get()->getWidth());
		CHILD_CHECK(e->getHeight() == ::App::get()->getHeight());
		CHILD_CHECK(e->getFlags() == ::App::get()->getFlags());
		CHILD_CHECK(e->isDone() == 0);
		// no script is running
		CHILD_CHECK(e->isSystem() == 0);
		
		// frames one step at a time
		e->update();
		e->render();
		e->swap();
		e->stopFps();
		e->startFps();
		CHILD_CHECK(e->getFps() >= 0.0f);
		CHILD_CHECK(e->getIFps() >= 0.0f);
		CHILD_CHECK(e->getFTime() >= 0.0f);
		
		e->runConsole("quit");
		e->main();
		CHILD_CHECK(e->isDone() != 0);
		
		Velmora::Engine::shutdown();
		Velmora::Engine::get();
		_exit(3);
	},ExitedWithCode(1),HasSubstr("Velmora::Engine::get(): is not initialized\n"));
}

/* A host's window: the engine takes the window its Velmora::App registered,
 * drives it through the host's operations and leaves it to the host.
 */
TEST(EngineApiDeathTest, EngineRunsInTheHostWindow) {
	EngineApiEngineDirs dirs;
	EXPECT_EXIT({
		child_setup(dirs);
		HostWindow *host = new HostWindow();
		::App *adapter = ::App::get();
		CHILD_CHECK(adapter != nullptr);
		Argv args(dirs.arguments());
		// the app argument itself is not read
		Velmora::Engine *e = Velmora::Engine::init(VELMORA_VERSION,nullptr,args.argc(),args.argv(),"velmora_api_test",nullptr);
		CHILD_CHECK(e != nullptr);
		CHILD_CHECK(::App::get() == adapter);
		CHILD_CHECK(e->getWidth() == 320);
		CHILD_CHECK(e->getHeight() == 200);
		
		int updates = host->updates;
		e->update();
		e->render();
		e->swap();
		CHILD_CHECK(host->updates == updates + 1);
		CHILD_CHECK(host->renders >= 1);
		CHILD_CHECK(host->swaps >= 1);
		
		e->runConsole("quit");
		e->main();
		CHILD_CHECK(host->done == 1);
		CHILD_CHECK(e->isDone() == 1);
		
		Velmora::Engine::shutdown();
		// the host's window outlives the engine
		CHILD_CHECK(::App::get() == adapter);
		delete host;
		CHILD_CHECK(::App::get() == nullptr);
		
		// a new engine may start once the old one is gone
		HostWindow second;
		Argv again(dirs.arguments());
		e = Velmora::Engine::init(VELMORA_VERSION,&second,again.argc(),again.argv(),"velmora_api_test",nullptr);
		CHILD_CHECK(e != nullptr && Velmora::Engine::get() == e);
		Velmora::Engine::shutdown();
		Velmora::Engine::shutdown();
		_exit(3);
	},ExitedWithCode(1),HasSubstr("Velmora::Engine::shutdown(): is not initialized\n"));
}

/* A window that refuses every mode but the 640 x 480 windowed fallback
 * once the engine runs: the failure shows in the engine's own GUI dialog
 * with the error text, not in the window's dialog.
 */
class RefusingWindow : public HostWindow {
	public:
		int setVideoMode(int w,int h,int f,int r) override {
			if(refuse && !(w == 640 && h == 480 && f == 1)) return 0;
			return HostWindow::setVideoMode(w,h,f,r);
		}
		int dialogMessage(const char*,const char*) override { dialogs++; return 1; }
		int refuse = 0;
		int dialogs = 0;
};

TEST(EngineApiDeathTest, RefusedVideoModeShowsTheEngineDialog) {
	EngineApiEngineDirs dirs;
	EXPECT_EXIT({
		child_setup(dirs);
		RefusingWindow *host = new RefusingWindow();
		Argv args(dirs.arguments());
		Velmora::Engine *e = Velmora::Engine::init(VELMORA_VERSION,host,args.argc(),args.argv(),"velmora_api_test",nullptr);
		CHILD_CHECK(e != nullptr);
		CHILD_CHECK(::engine.gui != nullptr);
		int childs = ::engine.gui->getNumChilds();
		
		host->refuse = 1;
		e->runConsole("video_mode 13 && video_restart mode");
		e->update();
		e->render();
		e->swap();
		CHILD_CHECK(host->width == 640 && host->height == 480);
		CHILD_CHECK(host->dialogs == 0);
		CHILD_CHECK(::engine.gui->getNumChilds() == childs + 1);
		WidgetDialogMessage *dialog = nullptr;
		for(int i = 0; i < ::engine.gui->getNumChilds() && dialog == nullptr; i++) dialog = dynamic_cast<WidgetDialogMessage*>(::engine.gui->getChild(i));
		CHILD_CHECK(dialog != nullptr);
		CHILD_CHECK(strcmp(dialog->getText(),"Can't set video mode") == 0);
		CHILD_CHECK(strstr(dialog->getMessageText(),"Engine::video_restart(): can't set ") != nullptr);
		
		Velmora::Engine::shutdown();
		delete host;
		_exit(0);
	},ExitedWithCode(0),"");
}

/******************************************************************************\
*
* Velmora::Log
*
\******************************************************************************/

/* A '%' that an argument brings in is printed, not read as a conversion.
 */
TEST(EngineApiLogTest, TextIsFormattedOnce) {
	testing::internal::CaptureStdout();
	Velmora::Log::message("%s and %d%%\n","100% %s %d",7);
	EXPECT_EQ(testing::internal::GetCapturedStdout(),"100% %s %d and 7%\n");
	
	testing::internal::CaptureStderr();
	Velmora::Log::warning("w %s\n","%x%n");
	Velmora::Log::error("e %s\n","%%");
	EXPECT_EQ(testing::internal::GetCapturedStderr(),"w %x%n\ne %%\n");
}

TEST(EngineApiDeathTest, FatalFormatsOnceAndEnds) {
	EXPECT_EXIT(Velmora::Log::fatal("stop at %s\n","50% %s"),ExitedWithCode(1),HasSubstr("stop at 50% %s\n"));
}

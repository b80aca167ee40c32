// A window that the host brings along: Velmora::App registers an adapter as
// the engine's App, which forwards every window operation to the host, and
// the host reports frames and input back through it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/App.h"
#include "engine/App.h"
#include "engine/AppHosted.h"
#include "engine/EngineArguments.h"
#include "engine/EngineSettings.h"
#include "engine/VideoMode.h"

namespace {

// a host window that logs every call with its arguments
class HostWindow : public Velmora::App {
	public:
		explicit HostWindow(const char *name = "opengl") : name(name) { }
		
		std::vector<std::string> log;
		const char *name;
		
		void note(const std::string &text) { log.push_back(text); }
		
		const char *getName() override { note("getName"); return name; }
		int setVideoMode(int w,int h,int f,int r) override {
			note("setVideoMode " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(f) + " " + std::to_string(r));
			return 7;
		}
		int restoreVideoMode() override { note("restoreVideoMode"); return 8; }
		int setUpdate(int u) override { note("setUpdate " + std::to_string(u)); return 9; }
		int setGamma(float g) override { note("setGamma " + std::to_string(g)); return 10; }
		int setTitle(const char *t) override { note(std::string("setTitle ") + t); return 11; }
		int setIcon(const unsigned char *rgba,int size) override { note("setIcon " + std::to_string(rgba[0]) + " " + std::to_string(size)); return 12; }
		int getWidth() override { return 640; }
		int getHeight() override { return 480; }
		int getFlags() override { return flags; }
		int getUpdate() override { return 13; }
		void setMouse(int x,int y) override { note("setMouse " + std::to_string(x) + " " + std::to_string(y)); }
		void setMouseGrab(int g) override { note("setMouseGrab " + std::to_string(g)); }
		void setMouseShow(int s) override { note("setMouseShow " + std::to_string(s)); }
		int getMouseX() override { return 14; }
		int getMouseY() override { return 15; }
		int getMouseGrab() override { return 16; }
		int getMouseShow() override { return 17; }
		int getMouseButton() override { return 18; }
		int getMouseButtonState(int b) override { return 100 + b; }
		int clearMouseButtonState(int b) override { return 200 + b; }
		int getKeyState(int k) override { return 300 + k; }
		int clearKeyState(int k) override { return 400 + k; }
		int isDone() override { return 19; }
		int needDestroy() override { return 20; }
		void doUpdate() override { note("doUpdate"); update(); }
		void doRender() override { note("doRender"); render(); }
		void doSwap() override { note("doSwap"); swap(); }
		void exit() override { note("exit"); }
		
		int flags = APP_FLAG_DESTROY;
};

// a host that keeps its own clipboard and dialogs
class HostWithClipboard : public HostWindow {
	public:
		std::string clipboard = "host clipboard";
		void setClipboard(const char *text) override { clipboard = std::string("set:") + text; }
		const char *getClipboard() override { return clipboard.c_str(); }
		int dialogMessage(const char*,const char*) override { return 1; }
		int dialogFile(const char*,char *name,int) override { name[0] = 'x'; return 1; }
};

std::vector<std::string> engine_calls;
void hosted_app_on_update() { engine_calls.push_back("update"); }
void hosted_app_on_render() { engine_calls.push_back("render"); }
void hosted_app_on_swap() { engine_calls.push_back("swap"); }
void hosted_app_on_button_press(int b) { engine_calls.push_back("press " + std::to_string(b)); }
void hosted_app_on_button_release(int b) { engine_calls.push_back("release " + std::to_string(b)); }
void hosted_app_on_key_press(unsigned int k) { engine_calls.push_back("key " + std::to_string(k)); }
void hosted_app_on_key_release(unsigned int k) { engine_calls.push_back("keyup " + std::to_string(k)); }
void hosted_app_on_unicode(unsigned int k) { engine_calls.push_back("char " + std::to_string(k)); }

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

TEST(HostedAppTest, HostBecomesTheEngineWindowUntilDeleted) {
	ASSERT_EQ(::App::get(),nullptr);
	{
		HostWindow host;
		ASSERT_NE(::App::get(),nullptr);
		ASSERT_NE(Velmora::AppInterface::get(),nullptr);
		EXPECT_EQ(::App::get(),static_cast<::App*>(Velmora::AppInterface::get()));
		EXPECT_EQ(Velmora::AppInterface::get()->getApp(),&host);
	}
	EXPECT_EQ(::App::get(),nullptr);
	EXPECT_EQ(Velmora::AppInterface::get(),nullptr);
	// a new one can follow
	HostWindow again;
	EXPECT_EQ(Velmora::AppInterface::get()->getApp(),&again);
}

TEST(HostedAppTest, SecondHostWindowIsFatal) {
	EXPECT_EXIT({
		HostWindow first;
		HostWindow second;
	},testing::ExitedWithCode(1),"Velmora::App::App\\(\\): is already created\n");
}

TEST(HostedAppTest, DirectXMembersAreFatal) {
	HostWindow host;
	EXPECT_EXIT(host.initD3D9(nullptr,nullptr),testing::ExitedWithCode(1),
		"Velmora::App::InitD3D9\\(\\): this binary is built without Direct3D9 support\n");
	EXPECT_EXIT(host.initD3D10(nullptr,nullptr),testing::ExitedWithCode(1),
		"Velmora::App::InitD3D10\\(\\): this binary is built without Direct3D10 support\n");
	EXPECT_EXIT(host.initD3D11(nullptr,nullptr,nullptr),testing::ExitedWithCode(1),
		"Velmora::App::InitD3D11\\(\\): this binary is built without Direct3D11 support\n");
	EXPECT_EXIT(host.shutdownD3D9(),testing::ExitedWithCode(1),
		"Velmora::App::shutdownD3D9\\(\\): this binary is built without Direct3D9 support\n");
	EXPECT_EXIT(host.shutdownD3D10(),testing::ExitedWithCode(1),
		"Velmora::App::shutdownD3D10\\(\\): this binary is built without Direct3D10 support\n");
	EXPECT_EXIT(host.shutdownD3D11(),testing::ExitedWithCode(1),
		"Velmora::App::shutdownD3D11\\(\\): this binary is built without Direct3D11 support\n");
	EXPECT_EQ(host.initGL(),1);
	host.shutdownGL();
}

/******************************************************************************\
*
* Forwarding
*
\******************************************************************************/

TEST(HostedAppTest, WindowOperationsReachTheHost) {
	HostWindow host;
	::App *app = ::App::get();
	ASSERT_NE(app,nullptr);
	const unsigned char icon[4] = { 42, 0, 0, 0 };
	
	EXPECT_STREQ(app->getName(),"opengl");
	EXPECT_EQ(app->setVideoMode(800,600,APP_FLAG_DESTROY | APP_FLAG_VSYNC,75),7);
	EXPECT_EQ(app->restoreVideoMode(),8);
	EXPECT_EQ(app->setUpdate(1),9);
	EXPECT_EQ(app->setGamma(1.25f),10);
	EXPECT_EQ(app->setTitle("title"),11);
	EXPECT_EQ(app->setIcon(icon,1),12);
	EXPECT_EQ(app->getWidth(),640);
	EXPECT_EQ(app->getHeight(),480);
	EXPECT_EQ(app->getFlags(),APP_FLAG_DESTROY);
	EXPECT_EQ(app->getUpdate(),13);
	app->setMouse(3,4);
	app->setMouseGrab(1);
	app->setMouseShow(0);
	EXPECT_EQ(app->getMouseX(),14);
	EXPECT_EQ(app->getMouseY(),15);
	EXPECT_EQ(app->getMouseGrab(),16);
	EXPECT_EQ(app->getMouseShow(),17);
	EXPECT_EQ(app->getMouseButton(),18);
	EXPECT_EQ(app->getMouseButtonState(APP_BUTTON_RIGHT),104);
	EXPECT_EQ(app->clearMouseButtonState(APP_BUTTON_LEFT),201);
	EXPECT_EQ(app->getKeyState(APP_KEY_F1),300 + APP_KEY_F1);
	EXPECT_EQ(app->clearKeyState('a'),400 + 'a');
	EXPECT_EQ(app->isDone(),19);
	EXPECT_EQ(app->needDestroy(),20);
	app->exit();
	// the engine runs its own loop: main does nothing
	app->main();
	
	const std::vector<std::string> expected = {
		"getName", "setVideoMode 800 600 129 75", "restoreVideoMode", "setUpdate 1", "setGamma 1.250000",
		"setTitle title", "setIcon 42 1", "setMouse 3 4", "setMouseGrab 1", "setMouseShow 0", "exit",
	};
	EXPECT_EQ(host.log,expected);
	
	// the sample count and the mode text come from the host's flags
	host.flags = APP_FLAG_MULTISAMPLE | APP_FLAG_MULTISAMPLE_4 | APP_FLAG_FULLSCREEN;
	EXPECT_EQ(app->getMultisample(),4);
	EXPECT_STREQ(app->getVideoModeName(),"640x480 4xAA fullscreen");
}

TEST(HostedAppTest, FramesAndInputReachTheEngine) {
	HostWindow host;
	::App *app = ::App::get();
	engine_calls.clear();
	app->setUpdateFunc(hosted_app_on_update);
	app->setRenderFunc(hosted_app_on_render);
	app->setSwapFunc(hosted_app_on_swap);
	app->setButtonPressFunc(hosted_app_on_button_press);
	app->setButtonReleaseFunc(hosted_app_on_button_release);
	app->setKeyPressFunc(hosted_app_on_key_press);
	app->setKeyReleaseFunc(hosted_app_on_key_release);
	app->setKeyPressUnicodeFunc(hosted_app_on_unicode);
	
	// one frame as the engine drives it: through the adapter into the host and back
	app->doUpdate();
	app->doRender();
	app->doSwap();
	host.buttonPress(APP_BUTTON_LEFT);
	host.buttonRelease(APP_BUTTON_DCLICK);
	host.keyPressUnicode(APP_KEY_ESC);
	host.keyPress(APP_KEY_ESC);
	host.keyRelease('q');
	const std::vector<std::string> expected = {
		"update", "render", "swap", "press 1", "release 32", "char 256", "key 256", "keyup 113",
	};
	EXPECT_EQ(engine_calls,expected);
	EXPECT_EQ(host.log,(std::vector<std::string>{ "doUpdate", "doRender", "doSwap" }));
	
	// pauses are the adapter's frame timing
	EXPECT_EQ(app->isFps(),1);
	host.stopFps();
	EXPECT_EQ(app->isFps(),0);
	host.update();
	host.startFps();
	EXPECT_EQ(app->isFps(),1);
}

TEST(HostedAppTest, ClipboardAndDialogsDefaultToTheBase) {
	{
		HostWindow host;
		::App *app = ::App::get();
		EXPECT_STREQ(app->getClipboard(),"");
		app->setClipboard("longer text");
		app->setClipboard("short");
		EXPECT_STREQ(app->getClipboard(),"short");
		EXPECT_STREQ(host.getClipboard(),"short");
		
		testing::internal::CaptureStderr();
		char name[16] = "file.txt";
		EXPECT_EQ(app->dialogMessage("Title","Text"),0);
		EXPECT_EQ(app->dialogFile("Open",name,sizeof(name)),0);
		EXPECT_EQ(testing::internal::GetCapturedStderr(),"\nTitle\nText\n\nOpen\nfile.txt\n");
		EXPECT_STREQ(name,"file.txt");
	}
	{
		HostWithClipboard host;
		::App *app = ::App::get();
		EXPECT_STREQ(app->getClipboard(),"host clipboard");
		app->setClipboard("abc");
		EXPECT_EQ(host.clipboard,"set:abc");
		char name[4] = "a";
		EXPECT_EQ(app->dialogMessage("t","m"),1);
		EXPECT_EQ(app->dialogFile("t",name,sizeof(name)),1);
		EXPECT_EQ(name[0],'x');
	}
}

/******************************************************************************\
*
* Renderer choice
*
\******************************************************************************/

TEST(HostedAppTest, HostNameOverridesTheCommandLine) {
	const char *argv[] = { "host", "-video_app", "opengl" };
	EngineArguments::parse(3,argv);
	ASSERT_STREQ(video_app.get().get(),"opengl");
	{
		HostWindow host("null");
		VideoMode::applyAppName(::App::get());
		EXPECT_STREQ(video_app.get().get(),"null");
	}
	{
		// a host that names no renderer leaves the choice to the settings
		HostWindow host(nullptr);
		video_app = String("opengl");
		VideoMode::applyAppName(::App::get());
		EXPECT_STREQ(video_app.get().get(),"opengl");
	}
	VideoMode::applyAppName(nullptr);
	video_app = video_app.getDefault();
}

}

// The loading screen of the material manager's shader walk: with no shader
// slots it shows 0 once and closes.

#include "common/LogCapture.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "gui/Splash.h"
#include "render/materials/MaterialManager.h"
#include "GuiTestUtil.h"

using namespace gui_test;
using test_common::logOf;

namespace {

// Runs a material manager that has no shader slots against a real Splash and a stub window. The
// stub keeps the update, grab and show values it is given, so a change that is not undone can be
// seen, and counts buffer swaps, one for each splash frame presented. The manager is handed
// neither object, so the test points the global engine registry at both before the walk and puts
// the old registry back afterwards.
class RecordingApp : public App {
	public:
		const char *getName() override { return "recording"; }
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
		void setMouse(int, int) override { }
		void setMouseGrab(int g) override { grab = g; }
		void setMouseShow(int s) override { show = s; }
		int getMouseX() override { return 0; }
		int getMouseY() override { return 0; }
		int getMouseGrab() override { return grab; }
		int getMouseShow() override { return show; }
		int getMouseButton() override { return 0; }
		int getMouseButtonState(int) override { return 0; }
		int clearMouseButtonState(int) override { return 0; }
		int getKeyState(int) override { return 0; }
		int clearKeyState(int) override { return 0; }
		int isDone() override { return 0; }
		int needDestroy() override { return 0; }
		void doUpdate() override { }
		void doRender() override { }
		void doSwap() override { swaps++; }
		void main() override { }
		void exit() override { }
		int update = 0, grab = 1, show = 0, swaps = 0;
};

} // namespace

TEST_F(GuiTest, MaterialShaderWalkWithoutSlotsShowsZeroAndCloses) {
	RecordingApp *app = new RecordingApp();
	TestGui *gui = nullptr;
	logOf([&] { gui = new TestGui(sourceDir() + "/data/core/gui/"); });
	Splash *splash = new Splash(gui);
	// The registry is a global shared with other tests, so it is copied whole here and assigned
	// back at the end.
	EngineRegistry saved = engine;
	engine.splash = splash;
	engine.app = app;
	MaterialManager *manager = new MaterialManager();
	manager->loadShaders();
	EXPECT_EQ(app->swaps, 1) << "one frame at 0";
	EXPECT_EQ(splash->isEnabled(), 0);
	EXPECT_EQ(app->grab, 1) << "the application's state is back";
	// reload and destroy with nothing created show nothing
	manager->reloadShaders();
	manager->destroy();
	EXPECT_EQ(app->swaps, 1);
	// Order matters: the manager goes while the registry still points at this splash and app, and
	// the registry is restored before those two are deleted, so it never holds dangling pointers.
	delete manager;
	engine = saved;
	delete splash;
	delete gui;
	delete app;
}

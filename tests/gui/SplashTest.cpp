// The loading screens: the dots, repeated progress, the App settings kept
// across a splash, the mode-2 quad and the reused texture.

#include <algorithm>
#include <climits>

#include "common/LogCapture.h"
#include "engine/App.h"
#include "gui/Splash.h"
#include "GuiTestUtil.h"

using namespace gui_test;
using test_common::logOf;

namespace {

// An application window that only records.
class FakeApp : public App {
	public:
		const char *getName() override { return "fake"; }
		int setVideoMode(int, int, int, int) override { return 1; }
		int restoreVideoMode() override { return 1; }
		int setUpdate(int u) override { update = u; return 1; }
		int setGamma(float) override { return 1; }
		int setTitle(const char *) override { return 1; }
		int setIcon(const unsigned char *, int) override { return 1; }
		int getWidth() override { return width; }
		int getHeight() override { return height; }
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
		void doUpdate() override { updates++; }
		void doRender() override { renders++; }
		void doSwap() override { swaps++; }
		void main() override { }
		void exit() override { }
		
		// The expected positions and sizes below are worked from 800 by 600, for example a font
		// size of 600 / 20 = 30.
		int width = 800, height = 600;
		int update = 0, grab = 1, show = 0;
		int updates = 0, renders = 0, swaps = 0;
};

// The splash takes its frame hooks as plain function pointers, which can't carry a fixture
// pointer, so the counts live at file scope and SetUp has to zero them for each test.
static int frames_begun = 0;
static int frames_ended = 0;
static void beginFrame() { frames_begun++; }
static void endFrame() { frames_ended++; }

// Builds a splash on a recording Gui and a fake window. The tests switch it on, render at some
// progress, then read what reached the font, the window counters and the recorded batches.
class SplashTest : public GuiTest {
	protected:
		void SetUp() override {
			GuiTest::SetUp();
			app = new FakeApp();
			logOf([&] { gui = new TestGui(sourceDir() + "/data/core/gui/"); });
			font = static_cast<FixedFont*>(gui->getFont());
			splash = new Splash(gui);
			Splash::setFrameFunctions(beginFrame, endFrame);
			frames_begun = frames_ended = 0;
		}
		void TearDown() override {
			// The hooks are set through a static call and would outlast this splash, so they are
			// cleared before the objects go.
			Splash::setFrameFunctions(nullptr, nullptr);
			delete splash;
			delete gui;
			delete app;
			GuiTest::TearDown();
		}
		
		// the dots of the last LOADING screen
		int lastDots() {
			// Returns -1 when nothing was drawn or the last text holds anything but dots, which
			// keeps those cases apart from 0, a row that was drawn but is empty.
			if(font->draws.empty()) return -1;
			const std::wstring &t = font->draws.back().text;
			for(wchar_t c : t) if(c != '.') return -1;
			return (int)t.size();
		}
		
		FakeApp *app = nullptr;
		TestGui *gui = nullptr;
		FixedFont *font = nullptr;
		Splash *splash = nullptr;
};

TEST_F(SplashTest, DotsByProgress) {
	// Within the range the count is progress / 3 + 1 in whole numbers: 2 gives 1, 3 gives 2, 100
	// gives 33 + 1 = 34. The formula alone would give 35 for 102 and 1 for -1, so both ends need
	// their own limit.
	struct Case { int progress; int dots; };
	// script values past the range draw the full row, or none
	const Case cases[] = { { 0, 1 }, { 2, 1 }, { 3, 2 }, { 100, 34 }, { -1, 0 }, { 102, 34 }, { 1000000, 34 }, { INT_MAX, 34 }, { INT_MIN, 0 } };
	splash->setEnabled(1);
	for(const Case &c : cases) {
		SCOPED_TRACE(c.progress);
		font->draws.clear();
		splash->renderSplash(c.progress);
		// Two draws are expected even for a negative progress: the empty row is still sent to the
		// font.
		ASSERT_EQ(font->draws.size(), 2u);
		EXPECT_EQ(font->draws[0].text, L"LOADING");
		EXPECT_EQ(lastDots(), c.dots);
		// the row starts where a centred row of 33 dots would
		EXPECT_EQ(font->draws[1].x, (800 - 33 * font->advance) / 2);
		EXPECT_EQ(font->draws[1].size, 600 / 20);
	}
	// the first LOADING text is centred one font size above the middle
	EXPECT_EQ(font->draws[0].x, (800 - 7 * font->advance) / 2);
	EXPECT_TRUE(font->draws[0].color == gui->getDefaultColor());
	EXPECT_EQ(font->enables, font->disables);
	EXPECT_EQ(font->width, 800);
}

// A disabled splash presents nothing. Once enabled, the second call with 50 is skipped, so one
// frame means one update, one render, one swap and one pair of hooks. Switching off and on forgets
// the last progress, and 50 draws again.
TEST_F(SplashTest, RepeatedProgressDrawsOnce) {
	splash->renderWorld(50);
	EXPECT_EQ(app->swaps, 0);
	splash->setEnabled(1);
	splash->renderWorld(50);
	splash->renderWorld(50);
	EXPECT_EQ(app->swaps, 1);
	EXPECT_EQ(app->updates, 1);
	EXPECT_EQ(app->renders, 1);
	EXPECT_EQ(frames_begun, 1);
	EXPECT_EQ(frames_ended, 1);
	splash->setEnabled(0);
	splash->setEnabled(1);
	splash->renderWorld(50);
	EXPECT_EQ(app->swaps, 2);
}

// The window's settings are saved when the splash goes from off to on. The second setEnabled(1)
// must not save again, or 5, 7 and 9 would come back instead of 0, 1 and 0.
TEST_F(SplashTest, AppSettingsReturn) {
	app->update = 0;
	app->grab = 1;
	app->show = 0;
	splash->setEnabled(1);
	EXPECT_TRUE(splash->isEnabled());
	EXPECT_EQ(app->update, 1);
	EXPECT_EQ(app->grab, 0);
	EXPECT_EQ(app->show, 1);
	EXPECT_EQ(app->isFps(), 0);
	// changed in between
	app->update = 5;
	app->grab = 7;
	app->show = 9;
	splash->setEnabled(1);
	splash->setEnabled(0);
	EXPECT_EQ(app->update, 0);
	EXPECT_EQ(app->grab, 1);
	EXPECT_EQ(app->show, 0);
	EXPECT_EQ(app->isFps(), 1);
}

TEST_F(SplashTest, ImageQuadCarriesScaleAndOffset) {
	struct Case { int threshold; int stored; int progress; };
	// A negative threshold is stored as 0, and 250 is drawn like 100. INT_MIN has to pass through
	// without an integer overflow.
	const Case cases[] = { { 20, 20, 40 }, { -5, 0, 10 }, { 20, 20, 250 }, { 20, 20, INT_MIN } };
	for(const Case &c : cases) {
		SCOPED_TRACE(c.progress);
		splash->setSystem((sourceDir() + "/data/core/gui/gui_button.png").c_str(), c.threshold);
		EXPECT_EQ(splash->getWidget()->getThreshold(WidgetSplash::SYSTEM), c.stored);
		splash->setEnabled(1);
		ffp->modes.clear();
		// Batches pile up over the cases, so each case counts from where the last one stopped,
		// while the modes are cleared.
		size_t before = ffp->batches.size();
		splash->renderSystem(c.progress);
		splash->setEnabled(0);
		ASSERT_EQ(ffp->batches.size(), before + 1);
		EXPECT_EQ(ffp->modes, std::vector<int>{ 2 });
		const auto &b = ffp->batches.back();
		ASSERT_EQ(b.vertex.size(), 4u);
		// The 0.01 keeps the division finite at threshold 0, where the scale is 25500. For
		// threshold 20 and progress 40 the scale is 255 / 20.01, about 12.74, and the offset -40 *
		// 12.74 * 0.01, about -5.10. The progress becomes a float before it is negated, because
		// INT_MIN has no positive int.
		float scale = 255.0f / (c.stored + 0.01f);
		// past 100 every pixel has switched already
		float offset = -(float)std::min(c.progress, 100) * scale * 0.01f;
		const float pos[4][2] = { { 0, 0 }, { 0, 600 }, { 800, 600 }, { 800, 0 } };
		// The quad covers the whole window but samples only half of the texture's height.
		const float st[4][2] = { { 0, 0 }, { 0, 0.5f }, { 1, 0.5f }, { 1, 0 } };
		for(int i = 0; i < 4; i++) {
			EXPECT_FLOAT_EQ(b.vertex[i].xyz[0], pos[i][0]);
			EXPECT_FLOAT_EQ(b.vertex[i].xyz[1], pos[i][1]);
			EXPECT_FLOAT_EQ(b.vertex[i].texcoord[0], st[i][0]);
			EXPECT_FLOAT_EQ(b.vertex[i].texcoord[1], st[i][1]);
			EXPECT_FLOAT_EQ(b.vertex[i].texcoord[2], scale);
			EXPECT_FLOAT_EQ(b.vertex[i].texcoord[3], offset);
		}
		EXPECT_TRUE(font->draws.empty());
	}
}

TEST_F(SplashTest, TextureReusedAcrossKinds) {
	// The Gui may have made textures already, so the test counts from here.
	int made = gui->created_textures;
	splash->setSplash("/nonexistent/splash.png", 10);
	splash->setSystem((sourceDir() + "/data/core/gui/gui_button.png").c_str(), 30);
	splash->setEnabled(1);
	std::string log = logOf([&] { splash->renderSplash(1); });
	EXPECT_NE(log.find("can't open \"/nonexistent/splash.png\" file"), std::string::npos) << log;
	EXPECT_EQ(gui->created_textures, made + 1);
	// a missing image is the red placeholder, stretched
	ASSERT_NE(splash->getWidget()->getCurrentTexture(), nullptr);
	EXPECT_TRUE(static_cast<TestTexture*>(splash->getWidget()->getCurrentTexture())->placeholder);
	splash->renderSystem(2);
	EXPECT_EQ(gui->created_textures, made + 1);
	// The system screen has threshold 30, yet 10 stays current: while the splash is enabled, the
	// texture and threshold of the first kind drawn serve the other kinds too.
	EXPECT_EQ(splash->getWidget()->getCurrentThreshold(), 10);
	// GPU objects lost: the next draw loads again
	splash->getWidget()->destroy();
	EXPECT_EQ(splash->getWidget()->getCurrentTexture(), nullptr);
	splash->renderSystem(3);
	EXPECT_EQ(gui->created_textures, made + 2);
	splash->setEnabled(0);
	EXPECT_EQ(splash->getWidget()->getCurrentTexture(), nullptr);
}

TEST_F(SplashTest, InterfaceFrame) {
	// Without setEnabled(1) this call must not reach the window at all.
	splash->renderInterface();
	EXPECT_EQ(app->swaps, 0);
	splash->setEnabled(1);
	splash->renderInterface();
	EXPECT_EQ(app->swaps, 1);
	EXPECT_EQ(frames_begun, 1);
	EXPECT_EQ(gui->getWidth(), 800);
	EXPECT_EQ(font->enables, 1);
	EXPECT_EQ(font->disables, 1);
}

} // namespace

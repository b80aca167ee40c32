// Widget callbacks, focus and input: deferral, clicks, double clicks, drag
// and drop, hover under an overlapped window, Tab rings, accelerators,
// attaches, fades, tooltips and ids from scripts out of range.

#include "render/Texture.h"
#include "gui/containers/WidgetVBox.h"
#include "WidgetHarness.h"

using namespace gui_test;
using test_common::logOf;

namespace {

// a pressable control of a fixed size
class Button : public Widget {
	public:
		Button(Gui *gui, int w = 20, int h = 20) : Widget(WIDGET_BUTTON, gui) { setWidth(w); setHeight(h); }
		void arrange() override { arranged_width = width; arranged_height = height; }
		void checkCallbacks(int x, int y) override {
			check_default_callbacks(x, y);
			check_pressed_callbacks(x, y);
		}
		using Widget::mouse_over;
};

class InputTest : public WidgetTest {
	protected:
		void SetUp() override {
			WidgetTest::SetUp();
			root = new WidgetVBox(gui);
			gui->addChild(root, GUI_ALIGN_EXPAND);
			a = new Button(gui);
			b = new Button(gui);
			root->addChild(a, GUI_ALIGN_LEFT);
			root->addChild(b, GUI_ALIGN_LEFT);
			settle();
			// a at (0, 0), b at (0, 20)
		}
		void TearDown() override {
			delete b;
			delete a;
			delete root;
			WidgetTest::TearDown();
		}
		WidgetVBox *root = nullptr;
		Button *a = nullptr;
		Button *b = nullptr;
};

TEST_F(InputTest, CallbacksRunOnceAfterTheFrame) {
	watch(a, "a", { GUI_CHANGED });
	a->runCallback(GUI_CHANGED);
	a->runCallback(GUI_CHANGED);
	EXPECT_EQ(callsText(), "");
	frame(-1, -1);
	EXPECT_EQ(callsText(), "a CHANGED;");
	
	// disabled: runCallback does nothing, run_callback still queues
	root->setEnabled(0);
	a->runCallback(GUI_CHANGED);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "");
	a->run_callback(GUI_CHANGED, a);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "a CHANGED;");
	root->setEnabled(1);
	
	// a widget deleted by an earlier callback never runs its own
	Button *victim = new Button(gui);
	root->addChild(victim);
	watch(victim, "victim", { GUI_CHANGED });
	a->setCallback(GUI_CHANGED, makeCallback([&](Widget *) { calls.push_back("a kills"); delete victim; victim = nullptr; }));
	a->runCallback(GUI_CHANGED);
	victim->runCallback(GUI_CHANGED);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "a kills;");
	EXPECT_EQ(victim, nullptr);
}

TEST_F(InputTest, ClicksAndDoubleClicks) {
	watch(a, "a", { GUI_CLICKED, GUI_DOUBLE_CLICKED, GUI_FOCUS_IN });
	frame(5, 5, APP_BUTTON_LEFT);
	EXPECT_EQ(Gui::getMouseGrab(), 2);
	frame(5, 5, 0);
	EXPECT_EQ(callsText(), "a FOCUS_IN;a CLICKED;");
	
	// press inside, release outside: no click
	frame(5, 5, APP_BUTTON_LEFT);
	frame(5, 100, APP_BUTTON_LEFT);
	frame(5, 100, 0);
	EXPECT_EQ(callsText(), "");
	
	// the right button holds the mouse but never clicks
	frame(5, 5, APP_BUTTON_RIGHT);
	EXPECT_EQ(Gui::getMouseGrab(), 1);
	frame(5, 5, 0);
	EXPECT_EQ(callsText(), "");
	
	// a double click: callback, grab released, left bit for the rest of the frame
	a->setFocus();
	frame(5, 5, APP_BUTTON_DCLICK);
	EXPECT_EQ(Gui::getMouseGrab(), 2);
	EXPECT_EQ(callsText(), "a DOUBLE_CLICKED;");
	frame(5, 5, 0);
}

TEST_F(InputTest, DragAndDrop) {
	watch(b, "b", { GUI_DRAG_DROP });
	Widget *dropped = nullptr;
	a->setCallback(GUI_DRAG_DROP, makeCallback([&](Widget *) { }));
	b->setCallback(GUI_DRAG_DROP, makeCallback([&](Widget *w) { dropped = w; calls.push_back("b DRAG_DROP"); }));
	frame(5, 5, APP_BUTTON_LEFT);
	frame(5, 25, APP_BUTTON_LEFT);
	EXPECT_EQ(gui->getMouseCursor(), GUI_CURSOR_DND);
	frame(5, 25, 0);
	frame(5, 25, 0);
	EXPECT_EQ(callsText(), "b DRAG_DROP;");
	EXPECT_EQ(dropped, a);
	
	// over a widget without a drop callback the cursor says no
	b->setCallback(GUI_DRAG_DROP, nullptr);
	frame(5, 5, APP_BUTTON_LEFT);
	frame(5, 25, APP_BUTTON_LEFT);
	EXPECT_EQ(gui->getMouseCursor(), GUI_CURSOR_NA);
	frame(5, 25, 0);
}

TEST_F(InputTest, OverlappedWindowCoversHover) {
	watch(a, "a", { GUI_ENTER, GUI_LEAVE });
	frame(5, 5);
	EXPECT_EQ(callsText(), "a ENTER;");
	Button *window = new Button(gui, 40, 40);
	window->setPosition(0, 0);
	gui->addChild(window, GUI_ALIGN_OVERLAP);
	frame(5, 5);
	frame(5, 5);
	EXPECT_EQ(a->mouse_over, 0);
	EXPECT_EQ(callsText(), "");
	delete window;
}

TEST_F(InputTest, TabRingAndAccelerators) {
	Button *c = new Button(gui);
	root->addChild(c);
	a->setNextFocus(b);
	b->setNextFocus(c);
	c->setNextFocus(a);
	b->setEnabled(0);
	c->setEnabled(0);
	a->setFocus();
	app->keys.insert(APP_KEY_TAB);
	gui->keyPress(APP_KEY_TAB);
	EXPECT_EQ(Gui::getFocus(), a);		// the ring comes back to a
	
	// a ring of disabled widgets that does not lead back ends the walk
	a->setNextFocus(b);
	c->setNextFocus(b);
	app->keys.insert(APP_KEY_TAB);
	gui->keyPress(APP_KEY_TAB);
	EXPECT_EQ(Gui::getFocus(), a);
	
	c->setEnabled(1);
	b->setNextFocus(c);
	app->keys.insert(APP_KEY_TAB);
	gui->keyPress(APP_KEY_TAB);
	EXPECT_EQ(Gui::getFocus(), c);
	// Shift walks back
	app->keys.insert(APP_KEY_TAB);
	app->keys.insert(APP_KEY_SHIFT);
	c->setEnabled(1);
	b->setEnabled(1);
	gui->keyPress(APP_KEY_TAB);
	EXPECT_EQ(Gui::getFocus(), b);
	app->keys.clear();
	
	// accelerators follow the key states and fire once per press
	Gui::setFocus(nullptr);
	a->setCallbackAccel(GUI_CLICKED, 'k', 1, 0, 0);
	a->setCallbackAccel(GUI_CLICKED, 'k', 1, 0, 0);
	watch(a, "a", { GUI_CLICKED });
	a->setCallbackAccel(GUI_CLICKED, 'k', 1, 0, 0);
	app->keys.insert('k');
	gui->keyPress('k');
	frame(-1, -1);
	EXPECT_EQ(callsText(), "");
	app->keys.insert(APP_KEY_CTRL);
	gui->keyPress('k');
	frame(-1, -1);
	EXPECT_EQ(callsText(), "a CLICKED;");
	gui->keyPress('k');
	frame(-1, -1);
	EXPECT_EQ(callsText(), "");
	app->keys.clear();
	delete c;
}

TEST_F(InputTest, Attaches) {
	Button *c = new Button(gui);
	a->addAttach(c, nullptr, 10, 0);
	EXPECT_TRUE(a->isAttached(c));
	EXPECT_TRUE(c->isAttached(a));
	EXPECT_STREQ(c->getAttach(0)->format.get(), "%d");
	c->removeAttach(a);
	EXPECT_FALSE(a->isAttached(c));
	EXPECT_FALSE(c->isAttached(a));
	a->addAttach(c);
	a->setEnabled(0);
	EXPECT_EQ(c->isEnabled(), 0);
	a->setEnabled(1);
	delete c;
	EXPECT_EQ(a->getNumAttaches(), 0);
}

TEST_F(InputTest, FadesAndExpose) {
	Button w(gui);
	float now = gui->getTime();
	EXPECT_FLOAT_EQ(w.get_fade(now - 1.0f / gui->getFadeInSpeed(), 1), 1.0f);
	EXPECT_FLOAT_EQ(w.get_fade(now - 100.0f, 1), 1.0f);
	root->addChild(&w);
	EXPECT_FLOAT_EQ(w.get_expose(), 0.0f);
	gui->update(1.0f / gui->getExposeSpeed());
	EXPECT_FLOAT_EQ(w.get_expose(), 1.0f);
	w.setEnabled(0);
	EXPECT_FLOAT_EQ(w.get_fade(now - 100.0f, 1), 0.0f);
	vec4 f = w.get_focus_color(1.0f, 1);
	EXPECT_EQ(f.w, 0.0f);
	w.setEnabled(1);
	vec4 c = w.get_color(0);
	EXPECT_FLOAT_EQ(c.x, gui->getDefaultAlpha() * gui->getDisabledAlpha());
	root->removeChild(&w);
}

TEST_F(InputTest, SkinFrameQuads) {
	// the tooltip frame: nine parts, corners of half the texture
	size_t start = ffp->batches.size();
	gui->render_quad_begin(nullptr);
	a->render_button(8, 8, 40, 30, 0.0f, 0.0f, 1.0f, 1.0f, vec4(1.0f, 1.0f, 1.0f, 1.0f));
	gui->render_quad_end();
	ASSERT_GT(ffp->batches.size(), start);
	const auto &v = ffp->batches.back().vertex;
	ASSERT_EQ(v.size(), 36u);
	// the top-left corner: (0, 0)-(8, 8) with (0, 0)-(sm - ds, tm - dt)
	EXPECT_FLOAT_EQ(v[0].xyz[0], 0.0f);
	EXPECT_FLOAT_EQ(v[2].xyz[0], 8.0f);
	EXPECT_FLOAT_EQ(v[2].texcoord[0], 0.5f - 0.5f / 16.0f);
	// a slider bar shorter than 1.5 a has no grip
	gui->render_quad_begin(nullptr);
	a->render_slider_button_h(16, 16, 0, 20, 0.0f, 0.0f, vec4(1.0f, 1.0f, 1.0f, 1.0f));
	gui->render_quad_end();
	EXPECT_EQ(ffp->batches.back().vertex.size(), 12u);
	gui->render_quad_begin(nullptr);
	a->render_slider_button_h(16, 16, 0, 40, 0.0f, 0.0f, vec4(1.0f, 1.0f, 1.0f, 1.0f));
	gui->render_quad_end();
	EXPECT_EQ(ffp->batches.back().vertex.size(), 20u);
}

TEST_F(InputTest, TooltipAtTheEdges) {
	b->setTooltip("tip");
	frame(5, 25);
	frame(5, 25, 0, 1.0f);
	frame(5, 25, 0, 0.0f);
	// near the left edge it is pushed right by the frame margin
	const FixedFont *font = static_cast<const FixedFont*>(gui->getFont());
	bool drawn = false;
	for(const auto &d : font->draws) drawn |= (d.text == L"tip");
	EXPECT_TRUE(drawn);
	// a press hides it until the mouse leaves and comes back
	static_cast<FixedFont*>(gui->getFont())->draws.clear();
	frame(5, 25, APP_BUTTON_LEFT);
	frame(5, 25, 0, 1.0f);
	drawn = false;
	for(const auto &d : font->draws) drawn |= (d.text == L"tip");
	EXPECT_FALSE(drawn);
}

/* The GUI clock after long uptimes: 10 s of frames advance it 10 s, from
 * 10 hours, 36.4 hours (2^17 s) and 10 days.
 */
TEST_F(InputTest, ClockKeepsTheFrameAfterLongUptimes) {
	const double uptimes[] = { 36000.0, 131072.0, 864000.0 };
	const int rates[] = { 7, 60, 144, 240 };
	for(double uptime : uptimes) {
		gui->update((float)(uptime - (double)gui->getTime()));
		for(int fps : rates) {
			double start = gui->getTime();
			float ifps = 1.0f / (float)fps;
			int frames = 10 * fps;
			for(int i = 0; i < frames; i++) gui->update(ifps);
			double expected = frames * (double)ifps;
			double advanced = (double)gui->getTime() - start;
			EXPECT_NEAR(advanced, expected, expected * 1e-3) << uptime << " s at " << fps << " fps";
		}
	}
}

/* After long uptimes the mouse over a widget still fades its focus in at the
 * fade-in speed, and its tooltip still appears after the tooltip time.
 */
TEST_F(InputTest, FadesAndTooltipsMoveAfterLongUptimes) {
	const double uptimes[] = { 36000.0, 131072.0, 864000.0 };
	const float ifps = 1.0f / 144.0f;
	FixedFont *font = static_cast<FixedFont*>(gui->getFont());
	auto tipDrawn = [&] {
		bool drawn = false;
		for(const auto &d : font->draws) drawn |= (d.text == L"tip");
		font->draws.clear();
		return drawn;
	};
	b->setTooltip("tip");
	for(double uptime : uptimes) {
		SCOPED_TRACE(testing::Message() << uptime << " s");
		frame(-100, -100, 0, (float)(uptime - (double)gui->getTime()));
		frame(-100, -100, 0, 1.0f);
		font->draws.clear();
		// a fades in over 1 / 8 s
		frame(5, 5, 0, ifps);
		EXPECT_EQ(a->mouse_over, 1);
		float first = a->get_clicked_fade();
		for(int i = 0; i < 8; i++) frame(5, 5, 0, ifps);
		EXPECT_NEAR(a->get_clicked_fade() - first, 8.0f * 8.0f * ifps, 0.01f);
		// b's tooltip after 0.4 s at rest, not before
		frame(5, 25, 0, ifps);
		for(int i = 0; i < 50; i++) frame(5, 25, 0, ifps);
		EXPECT_FALSE(tipDrawn()) << "at 0.35 s";
		int shown = 0;
		for(int i = 0; i < 10 && shown == 0; i++) {
			frame(5, 25, 0, ifps);
			shown = tipDrawn() ? i + 51 : 0;
		}
		EXPECT_NEAR(shown, 58, 1) << "frames to the tooltip";
	}
}

TEST_F(InputTest, BadCallbackIds) {
	struct Case { int id; } cases[] = { { -1 }, { 11 }, { 1000000 } };
	for(const Case &c : cases) {
		std::string log = logOf([&] {
			a->setCallback(c.id, nullptr);
			EXPECT_EQ(a->getCallback(c.id), nullptr);
			a->setCallbackEnabled(c.id, 0);
			EXPECT_EQ(a->isCallbackEnabled(c.id), 0);
			a->setCallbackAccel(c.id, 'x', 0, 0, 0);
			a->runCallback(c.id);
		});
		EXPECT_TRUE(contains(log, "bad callback id")) << c.id;
	}
	unsigned int key;
	int ctrl, alt, shift;
	logOf([&] { EXPECT_EQ(a->getCallbackAccel(99, key, ctrl, alt, shift), 0); });
	frame(-1, -1);
}

} // namespace

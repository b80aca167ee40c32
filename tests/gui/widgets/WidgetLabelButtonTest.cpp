// Labels, buttons and icons on the recording Gui: callbacks, pressing and
// toggling, accelerators, layout and texture rebuilds.

#include "common/LogCapture.h"
#include "render/Texture.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetButton.h"
#include "gui/widgets/WidgetIcon.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

class ControlTest : public WidgetTest {
	protected:
		void TearDown() override {
			for(Widget *w : owned) delete w;
			owned.clear();
			WidgetTest::TearDown();
		}
		template <class T> T *place(T *w, int flags = GUI_ALIGN_LEFT | GUI_ALIGN_TOP) {
			owned.push_back(w);
			gui->addChild(w, flags);
			return w;
		}
		void click(int x, int y) {
			frame(x, y, APP_BUTTON_LEFT);
			frame(x, y, 0);
		}
		std::vector<Widget*> owned;
};

// the suites carry the widget names
using label = ControlTest;
using button = ControlTest;
using icon = ControlTest;

TEST_F(label, ChangedOncePerFrameAndNotWhenDisabled) {
	WidgetLabel *l = place(new WidgetLabel(gui, "caption"));
	watch(l, "label", { GUI_CHANGED, GUI_FOCUS_IN, GUI_CLICKED });
	settle();
	callsText();
	l->setText("x");
	l->setText("x");
	frame(-1, -1);
	EXPECT_EQ(callsText(), "label CHANGED;");
	EXPECT_STREQ(l->getText(), "x");
	l->setEnabled(0);
	l->setText("y");
	frame(-1, -1);
	EXPECT_EQ(callsText(), "");
	l->setText(nullptr);
	EXPECT_STREQ(l->getText(), "");
}

TEST_F(label, FocusOnlyWithAClickCallback) {
	WidgetLabel *l = place(new WidgetLabel(gui, "caption"));
	watch(l, "label", { GUI_CHANGED, GUI_ENTER });
	settle();
	click(5, 5);
	EXPECT_FALSE(l->isFocused());
	EXPECT_EQ(callsText(), "label ENTER;");
	watch(l, "label", { GUI_CLICKED });
	frame(-1, -1);
	click(5, 5);
	EXPECT_TRUE(l->isFocused());
	EXPECT_TRUE(contains(callsText(), "label CLICKED;"));
}

TEST_F(label, SizesAndWrapWidth) {
	// plain: the text's size; a wider request keeps the text at the left
	WidgetLabel *plain = place(new WidgetLabel(gui, "abcd"));
	settle();
	EXPECT_EQ(plain->getWidth(), 32);
	EXPECT_EQ(plain->getHeight(), 14);
	// two words of 96 pixels and a space: one line at 204, two at 200
	// (a requested width wraps 4 pixels inside it)
	std::string text = std::string(12, 'a') + " " + std::string(12, 'b');
	WidgetLabel *wide = place(new WidgetLabel(gui, text.c_str()));
	wide->setFontWrap(1);
	wide->setWidth(204);
	WidgetLabel *narrow = place(new WidgetLabel(gui, text.c_str()));
	narrow->setFontWrap(1);
	narrow->setWidth(200);
	settle();
	settle();
	EXPECT_EQ(wide->getWidth(), 204);
	EXPECT_EQ(narrow->getWidth(), 200);
	EXPECT_EQ(wide->getHeight() * 2, narrow->getHeight());
	// expanded in the root box: as wide as offered, never taller
	WidgetLabel *expanded = place(new WidgetLabel(gui, "e"), GUI_ALIGN_EXPAND);
	settle();
	EXPECT_EQ(expanded->getWidth(), 640);
	EXPECT_EQ(expanded->getHeight(), 14);
}

TEST_F(button, PlainClicksOnReleaseInside) {
	WidgetButton *b = place(new WidgetButton(gui, "push"));
	watch(b, "push", { GUI_CLICKED, GUI_CHANGED, GUI_PRESSED });
	settle();
	ASSERT_GT(b->getWidth(), 10);
	frame(5, 5, APP_BUTTON_LEFT);
	EXPECT_TRUE(b->isToggled());
	frame(5, 5, APP_BUTTON_LEFT);
	EXPECT_EQ(callsText(), "push PRESSED;push PRESSED;");
	frame(5, 5, 0);
	EXPECT_FALSE(b->isToggled());
	EXPECT_EQ(callsText(), "push CLICKED;");
	// dragged off before the release: nothing
	frame(5, 5, APP_BUTTON_LEFT);
	frame(400, 400, APP_BUTTON_LEFT);
	frame(400, 400, 0);
	EXPECT_EQ(callsText(), "push PRESSED;push PRESSED;");
	EXPECT_EQ(Gui::getMouseGrab(), 0);
	// the right button only takes the focus
	frame(5, 5, APP_BUTTON_RIGHT);
	frame(5, 5, 0);
	EXPECT_EQ(callsText(), "");
}

TEST_F(button, ToggleChangesOnReleaseOverIt) {
	WidgetButton *b = place(new WidgetButton(gui, "toggle"));
	b->setToggleable(1);
	watch(b, "toggle", { GUI_CLICKED, GUI_CHANGED });
	settle();
	// shown down while pressed, back up silently when released outside
	frame(5, 5, APP_BUTTON_LEFT);
	EXPECT_TRUE(b->isToggled());
	frame(400, 400, APP_BUTTON_LEFT);
	frame(400, 400, 0);
	EXPECT_FALSE(b->isToggled());
	EXPECT_EQ(callsText(), "");
	click(5, 5);
	EXPECT_TRUE(b->isToggled());
	EXPECT_EQ(callsText(), "toggle CLICKED;toggle CHANGED;");
	// a press on a down button shows it up until the release
	frame(5, 5, APP_BUTTON_LEFT);
	EXPECT_FALSE(b->isToggled());
	frame(5, 5, 0);
	EXPECT_FALSE(b->isToggled());
	EXPECT_EQ(callsText(), "toggle CLICKED;toggle CHANGED;");
}

TEST_F(button, SetToggledAndToggleable) {
	WidgetButton *b = place(new WidgetButton(gui, "b"));
	b->setToggleable(1);
	watch(b, "b", { GUI_CLICKED, GUI_CHANGED });
	settle();
	struct Case { int state; const char *calls; int toggled; };
	const Case cases[] = {
		{ 1, "b CLICKED;b CHANGED;", 1 },	// a change runs each once
		{ 1, "b CLICKED;", 1 },			// no change: CLICKED alone
		{ 0, "b CLICKED;b CHANGED;", 0 },
		{ 0, "b CLICKED;", 0 },
	};
	for(const Case &c : cases) {
		b->setToggled(c.state);
		frame(-1, -1);
		EXPECT_EQ(callsText(), c.calls) << c.state;
		EXPECT_EQ(b->isToggled(), c.toggled);
	}
	b->setToggled(1);
	frame(-1, -1);
	callsText();
	b->setToggleable(1);
	frame(-1, -1);
	EXPECT_FALSE(b->isToggled());
	EXPECT_EQ(callsText(), "");
}

TEST_F(button, AcceleratorsAndTab) {
	WidgetButton *b = place(new WidgetButton(gui, "push"));
	WidgetButton *other = place(new WidgetButton(gui, "other"));
	b->setNextFocus(other);
	watch(b, "push", { GUI_CLICKED });
	b->setCallbackAccel(GUI_CLICKED, 's', 0, 0, 0);
	settle();
	app->keys.insert('s');
	gui->keyPress('s');
	frame(-1, -1);
	EXPECT_EQ(callsText(), "push CLICKED;");
	// a disabled button swallows its key without effect
	b->setEnabled(0);
	app->keys.insert('s');
	gui->keyPress('s');
	frame(-1, -1);
	EXPECT_EQ(app->keys.count('s'), 0u);
	EXPECT_EQ(callsText(), "");
	// Tab leaves the focus on a button
	b->setEnabled(1);
	b->setFocus();
	app->keys.insert(APP_KEY_TAB);
	gui->keyPress(APP_KEY_TAB);
	EXPECT_TRUE(b->isFocused());
}

TEST_F(button, LayoutAndImageRebuild) {
	WidgetButton *b = place(new WidgetButton(gui, "ab"));
	settle();
	// caption 16 + font 14 + quarter skin 8, raised to half the skin (16)
	EXPECT_EQ(b->getWidth(), 16 + 14 + 8);
	EXPECT_EQ(b->getHeight(), 14 + 8);
	Image image;
	ASSERT_TRUE(image.create2D(10, 20));
	b->setImage(image);
	settle();
	EXPECT_EQ(b->getWidth(), 10 + 3 + 16 + 14 + 8);
	EXPECT_EQ(b->getHeight(), 20 + 8);
	Texture *before = b->get_texture();
	ASSERT_NE(before, nullptr);
	b->destroy();
	ASSERT_NE(b->get_texture(), nullptr);
	EXPECT_EQ(b->get_texture()->getWidth(), 10);
	EXPECT_EQ(b->getImage().getWidth(), 10);
	// a file name clears the image; a missing file shows the placeholder
	std::string log = test_common::logOf([&] { b->setTexture("no/such/file.png"); });
	EXPECT_NE(log.find("can't open \"no/such/file.png\" file"), std::string::npos) << log;
	EXPECT_FALSE(b->getImage().isLoaded());
	ASSERT_NE(b->get_texture(), nullptr);
	EXPECT_TRUE(static_cast<TestTexture*>(b->get_texture())->placeholder);
	b->setTexture(nullptr);
	EXPECT_EQ(b->get_texture(), nullptr);
	// centred caption in a box twice as wide
	FixedFont *font = static_cast<FixedFont*>(gui->getFont());
	b->setWidth(76);
	settle();
	font->draws.clear();
	frame(-1, -1);
	ASSERT_FALSE(font->draws.empty());
	EXPECT_EQ(b->getWidth(), 76);
	EXPECT_EQ(font->draws[0].x, b->getPositionX() + (76 - 16) / 2);
}

TEST_F(icon, QuarterSizeAndClickArea) {
	Image image;
	ASSERT_TRUE(image.create2D(64, 64));
	WidgetIcon *i = place(new WidgetIcon(gui));
	EXPECT_EQ(i->get_texture(), nullptr);
	i->setImage(image);
	watch(i, "icon", { GUI_CLICKED, GUI_CHANGED });
	settle();
	EXPECT_EQ(i->getWidth(), 32);
	EXPECT_EQ(i->getHeight(), 32);
	click(25, 5);
	EXPECT_EQ(callsText(), "icon CLICKED;");
	// a requested width replaces the quarter, also when smaller
	i->setWidth(20);
	settle();
	EXPECT_EQ(i->getWidth(), 20);
	frame(25, 5, APP_BUTTON_LEFT);
	frame(25, 5, 0);
	EXPECT_EQ(callsText(), "");
	click(15, 5);
	EXPECT_EQ(callsText(), "icon CLICKED;");
	// the image still draws 32 wide
	ffp->batches.clear();
	frame(-1, -1);
	bool found = false;
	for(auto &b : ffp->batches) {
		for(auto &v : b.vertex) found = found || (v.xyz[0] == 32.0f && v.texcoord[0] == 0.5f);
	}
	EXPECT_TRUE(found);
	// toggling and the rebuild as a button does
	i->setToggleable(1);
	i->setToggled(1);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "icon CLICKED;icon CHANGED;");
	i->destroy();
	ASSERT_NE(i->get_texture(), nullptr);
	EXPECT_EQ(i->get_texture()->getWidth(), 64);
}

} // namespace

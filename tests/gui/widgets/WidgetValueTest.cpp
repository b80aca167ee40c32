// Sliders, scroll bars, the spin box and the links between value and text
// widgets on the recording Gui.

#include <climits>

#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/widgets/WidgetVSlider.h"
#include "gui/widgets/WidgetHSlider.h"
#include "gui/widgets/WidgetVScroll.h"
#include "gui/widgets/WidgetHScroll.h"
#include "gui/widgets/WidgetSpinBox.h"
#include "gui/widgets/WidgetValue.h"
#include "gui/WidgetHarness.h"
#include "common/CommaLocale.h"

using namespace gui_test;

namespace {

class ValueTest : public WidgetTest {
	protected:
		void TearDown() override {
			for(auto it = owned.rbegin(); it != owned.rend(); ++it) delete *it;
			owned.clear();
			WidgetTest::TearDown();
		}
		template <class T> T *make(T *w) {
			owned.push_back(w);
			return w;
		}
		template <class T> T *place(T *w, int flags = GUI_ALIGN_LEFT | GUI_ALIGN_TOP) {
			make(w);
			gui->addChild(w, flags);
			return w;
		}
		void click(int x, int y) {
			frame(x, y, APP_BUTTON_LEFT);
			frame(x, y, 0);
		}
		// one wheel notch on the focused widget
		void wheel(int bit) {
			frame(-100, -100, bit);
		}
		std::vector<Widget*> owned;
};

using slider = ValueTest;
using scroll = ValueTest;
using spinbox = ValueTest;
using attach = ValueTest;

TEST_F(slider, ClampsAndRanges) {
	struct Case { int min, max, value, held; };
	const Case cases[] = {
		{ 0, 100, 150, 100 },
		{ 100, 0, 150, 100 },	// reversed: clamps into [0, 100]
		{ 0, 100, -5, 0 },
		{ INT_MIN, INT_MAX, INT_MAX, INT_MAX },
	};
	for(const Case &c : cases) {
		WidgetVSlider *s = make(new WidgetVSlider(gui, c.min, c.max, c.value));
		EXPECT_EQ(s->getValue(), c.held) << c.min << " " << c.max;
	}
	// bounds are stored without clamping the value
	WidgetHSlider *s = place(new WidgetHSlider(gui, 0, 100, 50));
	s->setMaxValue(10);
	EXPECT_EQ(s->getValue(), 50);
	watch(s, "s", { GUI_CHANGED });
	s->setValue(50);
	frame(-1, -1);
	EXPECT_EQ(s->getValue(), 10);
	EXPECT_EQ(callsText(), "s CHANGED;");
	s->setValue(10);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "");
}

TEST_F(slider, HoldingTheButtonAndClickingTheTrack) {
	// a press on the button held still and released changes nothing, on
	// either slider, whatever the travel per value; a move then drags it
	// (the value used to step by one or more at the first held frame)
	struct Case { int vertical, travel, min, max, value, moved; };
	const Case cases[] = {
		{ 0, 400, 0, 100, 50, 60 },
		{ 0, 200, 0, 100, 50, 60 },
		{ 0, 100, 0, 1000, 500, 600 },
		{ 1, 200, 0, 100, 50, 60 },
		{ 1, 100, 0, 1000, 500, 600 },
		{ 1, 150, -7, 93, 20, 30 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.vertical << " " << c.travel << " " << c.max);
		WidgetSlider *s = nullptr;
		if(c.vertical) {
			WidgetVSlider *v = place(new WidgetVSlider(gui, c.min, c.max, c.value));
			v->setHeight(c.travel + v->getButtonHeight());
			s = v;
		} else {
			WidgetHSlider *h = place(new WidgetHSlider(gui, c.min, c.max, c.value));
			h->setWidth(c.travel + h->getButtonWidth());
			s = h;
		}
		settle();
		watch(s, "s", { GUI_CHANGED, GUI_CLICKED });
		int pos = c.travel * (c.value - c.min) / (c.max - c.min);
		auto at = [&](int along, int buttons) { if(c.vertical) frame(1, along, buttons); else frame(along, 1, buttons); };
		at(pos + 1, APP_BUTTON_LEFT);
		EXPECT_TRUE(s->isDragging());
		at(pos + 1, APP_BUTTON_LEFT);
		at(pos + 1, APP_BUTTON_LEFT);
		EXPECT_EQ(s->getValue(), c.value);
		// the release anywhere ends the drag with CLICKED alone
		at(600, 0);
		EXPECT_EQ(callsText(), "s CLICKED;");
		EXPECT_FALSE(s->isDragging());
		EXPECT_EQ(s->getValue(), c.value);
		// a drag by a tenth of the travel moves the value by a tenth of the range
		at(pos + 1, APP_BUTTON_LEFT);
		at(pos + 1 + c.travel / 10, APP_BUTTON_LEFT);
		EXPECT_EQ(s->getValue(), c.moved);
		at(pos + 1 + c.travel / 10, 0);
		EXPECT_EQ(callsText(), "s CHANGED;s CLICKED;");
		gui->removeChild(s);
	}
	// a press on the track centres the button on the mouse
	WidgetVSlider *v = place(new WidgetVSlider(gui, 0, 100, 0));
	v->setButtonHeight(20);
	v->setHeight(220);
	settle();
	frame(1, 110, APP_BUTTON_LEFT);
	EXPECT_EQ(v->getValue(), 50);
	frame(1, 110, 0);
	// 100..0 given 150 holds 100 with the button at the top
	v->setMinValue(100);
	v->setMaxValue(0);
	v->setValue(150);
	EXPECT_EQ(v->getValue(), 100);
	frame(1, 5, APP_BUTTON_LEFT);
	frame(1, 5, 0);
	EXPECT_EQ(v->getValue(), 100);
}

TEST_F(slider, WheelAndTheFullRange) {
	struct Case { int min, max, value, bit, after; };
	const Case cases[] = {
		{ 0, 100, 50, APP_BUTTON_DOWN, 60 },
		{ 0, 100, 50, APP_BUTTON_UP, 40 },
		{ 0, 5, 3, APP_BUTTON_DOWN, 3 },	// the step truncates to 0
		{ 0, -100, -50, APP_BUTTON_DOWN, -60 },
		{ INT_MIN, INT_MAX, 0, APP_BUTTON_UP, -429496729 },
		{ INT_MIN, INT_MAX, INT_MAX, APP_BUTTON_DOWN, INT_MAX },
	};
	for(const Case &c : cases) {
		WidgetHSlider *s = place(new WidgetHSlider(gui, c.min, c.max, c.value));
		settle();
		s->setFocus();
		wheel(c.bit);
		EXPECT_EQ(s->getValue(), c.after) << c.min << " " << c.max;
		EXPECT_EQ(gui->getMouseButton() & c.bit, 0);
		// a drag over the full range stays defined
		frame(1, 1, APP_BUTTON_LEFT);
		frame(s->getWidth() - 1, 1, APP_BUTTON_LEFT);
		frame(s->getWidth() - 1, 1, 0);
		// the drag rounds half up, toward zero below it
		if(c.min < c.max) EXPECT_EQ(s->getValue(), c.max) << c.min << " " << c.max;
		else EXPECT_NEAR(s->getValue(), c.max, 1);
		gui->removeChild(s);
	}
	// a button that fills the length keeps the value on a drag and a press
	WidgetHSlider *full = place(new WidgetHSlider(gui, 0, 100, 30));
	full->setButtonWidth(1000);
	settle();
	frame(5, 1, APP_BUTTON_LEFT);
	frame(50, 1, APP_BUTTON_LEFT);
	frame(50, 1, 0);
	EXPECT_EQ(full->getValue(), 30);
}

TEST_F(scroll, ThumbGeometryAndSizes) {
	WidgetVScroll *s = place(new WidgetVScroll(gui, 100, 10, 1, 0));
	s->setHeight(200);
	settle();
	// cap 16: the track 168 long, the thumb 168 x 10 / 100 = 16 at 16..168
	EXPECT_EQ(s->getHeight(), 200);
	EXPECT_EQ(s->get_thumb(), 16);
	EXPECT_EQ(s->get_position(), 16);
	s->setValue(90);
	EXPECT_EQ(s->get_position(), 168);
	s->setValue(500);
	EXPECT_EQ(s->getValue(), 90);
	// sizes below 1 and an object smaller than its frame
	WidgetHScroll *h = make(new WidgetHScroll(gui, 30, 10, 0, 0));
	h->setFrameSize(50);
	EXPECT_EQ(h->getObjectSize(), 50);
	h->setObjectSize(0);
	EXPECT_EQ(h->getObjectSize(), 50);
	EXPECT_EQ(h->getStepSize(), 1);
	// a shrunk range keeps the value until the next render, which clamps silently
	watch(s, "s", { GUI_CHANGED });
	s->setObjectSize(50);
	EXPECT_EQ(s->getValue(), 90);
	frame(-1, -1);
	EXPECT_EQ(s->getValue(), 40);
	EXPECT_EQ(callsText(), "");
}

TEST_F(scroll, ArrowRepeatsAndWheel) {
	WidgetVScroll *s = place(new WidgetVScroll(gui, 1000, 10, 1, 0));
	s->setHeight(200);
	settle();
	// the down arrow held just under half a second at 60 frames a second:
	// four steps (at half a second the next repeat is due on the frame)
	frame(1, 195, APP_BUTTON_LEFT, 0.0f);
	EXPECT_EQ(s->getPressZone(), 2);
	for(int i = 0; i < 29; i++) frame(1, 195, APP_BUTTON_LEFT, 1.0f / 60.0f);
	EXPECT_EQ(s->getValue(), 4);
	frame(1, 195, 0);
	EXPECT_EQ(s->getPressZone(), 0);
	// a wheel notch scrolls three steps; at the ends nothing fires
	watch(s, "s", { GUI_CHANGED });
	s->setFocus();
	wheel(APP_BUTTON_DOWN);
	EXPECT_EQ(s->getValue(), 7);
	EXPECT_EQ(callsText(), "s CHANGED;");
	s->setValue(0);
	frame(-1, -1);
	callsText();
	s->setFocus();
	wheel(APP_BUTTON_UP);
	EXPECT_EQ(s->getValue(), 0);
	EXPECT_EQ(callsText(), "");
	// a press on the track below the thumb pages by a frame
	frame(1, 100, APP_BUTTON_LEFT);
	frame(1, 100, 0);
	EXPECT_EQ(s->getValue(), 10);
}

TEST_F(scroll, ThumbDrags) {
	WidgetHScroll *s = place(new WidgetHScroll(gui, 100, 10, 1, 0));
	s->setWidth(200);
	settle();
	int thumb = s->get_thumb();
	int pos = s->get_position();
	// the thumb moved by its travel crosses the whole range
	frame(pos + 2, 1, APP_BUTTON_LEFT);
	EXPECT_EQ(s->getPressZone(), 5);
	frame(pos + 2 + (200 - 32 - thumb), 1, APP_BUTTON_LEFT);
	frame(pos + 2 + (200 - 32 - thumb), 1, 0);
	EXPECT_EQ(s->getValue(), 90);
	// a thumb as long as its track keeps the value
	WidgetHScroll *tight = place(new WidgetHScroll(gui, 100, 99, 1, 1));
	// a track of 8 and a thumb of at least half the cap
	tight->setWidth(40);
	settle();
	int y = tight->getPositionY() + 1;
	frame(tight->get_position() + 1, y, APP_BUTTON_LEFT);
	frame(tight->get_position() + 3, y, APP_BUTTON_LEFT);
	frame(tight->get_position() + 3, y, 0);
	EXPECT_EQ(tight->getValue(), 1);
}

TEST_F(spinbox, StepsRepeatsAndWheel) {
	WidgetSpinBox *s = place(new WidgetSpinBox(gui, 0, 10, 10));
	watch(s, "s", { GUI_CHANGED, GUI_CLICKED });
	settle();
	// the 16-texel skin: y 7 is the upper half, y 8 the lower
	EXPECT_EQ(s->getHeight(), 16);
	frame(1, 7, APP_BUTTON_LEFT);
	EXPECT_EQ(s->getDirection(), 1);
	frame(1, 7, 0);
	EXPECT_EQ(s->getValue(), 10);
	EXPECT_EQ(callsText(), "s CLICKED;");
	frame(1, 8, APP_BUTTON_LEFT);
	frame(1, 8, 0);
	EXPECT_EQ(s->getValue(), 9);
	EXPECT_EQ(callsText(), "s CHANGED;s CLICKED;");
	// held inside: a step every 0.1 s after the first 0.2 s; just under half
	// a second, as at half a second the next repeat is due on the frame
	s->setValue(0);
	frame(1, 2, APP_BUTTON_LEFT, 0.0f);
	for(int i = 0; i < 29; i++) frame(1, 2, APP_BUTTON_LEFT, 1.0f / 60.0f);
	EXPECT_EQ(s->getValue(), 4);
	// dragged just below the box: twice the rate
	for(int i = 0; i < 30; i++) frame(1, 16, APP_BUTTON_LEFT, 1.0f / 60.0f);
	EXPECT_EQ(s->getValue(), 0);
	frame(1, 16, 0);
	callsText();
	s->setFocus();
	wheel(APP_BUTTON_UP);
	EXPECT_EQ(s->getValue(), 1);
	wheel(APP_BUTTON_DOWN);
	EXPECT_EQ(s->getValue(), 0);
	WidgetSpinBox *wide = make(new WidgetSpinBox(gui, INT_MIN, INT_MAX, INT_MAX));
	EXPECT_EQ(wide->getValue(), INT_MAX);
}

TEST_F(attach, ValueToText) {
	WidgetHSlider *s = place(new WidgetHSlider(gui, 0, 1000, 150));
	WidgetLabel *label = place(new WidgetLabel(gui, ""));
	struct Case { const char *format; int multiplier; int flags; int value; const char *text; };
	const Case cases[] = {
		{ "%.2f", 100, 0, 150, "1.50" },
		{ "%.2f", 1, GUI_ATTACH_LOG10, 2, "100.00" },
		{ "%d", 1, 0, 7, "7" },
		{ "%d", 100, 0, 150, "1.5" },		// an int format for a double: "%g"
		{ "%s %n", 1, 0, 7, "7" },		// never a string or %n
		{ "%*d", 1, 0, 7, "7" },
		{ "%d%d", 1, 0, 7, "7" },
		{ "%ld", 1, 0, 7, "7" },
		{ "v=%05d%%", 1, 0, 7, "v=00007%" },
	};
	for(const Case &c : cases) {
		s->removeAttach(label);
		s->addAttach(label, c.format, c.multiplier, c.flags);
		s->setValue(c.value);
		EXPECT_STREQ(label->getText(), c.text) << c.format;
	}
	// a spin box writes into edit lines only
	WidgetSpinBox *spin = place(new WidgetSpinBox(gui, 0, 10, 0));
	WidgetEditLine *line = place(new WidgetEditLine(gui, ""));
	watch(line, "line", { GUI_CHANGED, GUI_PRESSED });
	spin->addAttach(line, "%.1f", 10, 0);
	spin->setValue(5);
	frame(-1, -1);
	EXPECT_STREQ(line->getText(), "0.5");
	EXPECT_EQ(callsText(), "line PRESSED;");
	spin->removeAttach(line);
	spin->addAttach(line, "%d", 1, 0);
	spin->addAttach(label, "%d", 1, 0);
	std::string log = test_common::logOf([&] { spin->setValue(5); });
	EXPECT_STREQ(line->getText(), "5");
	EXPECT_TRUE(contains(log, "WidgetSpinBox::update_attaches(): can't handle attach to WidgetLabel")) << log;
	WidgetVSlider *other = place(new WidgetVSlider(gui, 0, 10, 0));
	s->addAttach(other);
	log = test_common::logOf([&] { s->setValue(1); });
	EXPECT_TRUE(contains(log, "WidgetHSlider::update_attaches(): can't handle attach to WidgetVSlider")) << log;
	s->removeAttach(other);
}

TEST_F(attach, TextToValue) {
	struct Case { int kind; int min, max; int multiplier, flags; const char *typed; int value; int max_after; const char *line_after; };
	// kind 0 a slider, 1 a spin box
	const Case cases[] = {
		{ 0, 0, 100, 1, 0, "250", 100, 100, "100" },
		{ 0, 0, 100, 1, GUI_ATTACH_MAX_EXPAND, "250", 250, 250, "250" },
		{ 0, 0, 100, 1, 0, "50", 50, 100, "50" },
		{ 1, 0, 10, 10, 0, "0.3", 3, 10, "0.3" },
		{ 0, -1000, 1000, 100, GUI_ATTACH_LOG10, "10", 100, 1000, "10" },
		{ 0, -1000, 1000, 100, GUI_ATTACH_LOG10, "0", -600, 1000, "0" },
		{ 0, -1000, 1000, 100, GUI_ATTACH_LOG10, "-5", -600, 1000, "-5" },
		{ 0, INT_MIN, INT_MAX, 1, 0, "1e30", INT_MAX, INT_MAX, "1e30" },
		{ 1, INT_MIN, INT_MAX, 1, 0, "-1e30", INT_MIN, INT_MAX, "-1e30" },
		{ 0, 0, 100, 1, 0, "junk", 0, 100, "junk" },
	};
	for(const Case &c : cases) {
		WidgetEditLine *line = make(new WidgetEditLine(gui, ""));
		WidgetHSlider *s = c.kind == 0 ? make(new WidgetHSlider(gui, c.min, c.max, 0)) : nullptr;
		WidgetSpinBox *spin = c.kind == 1 ? make(new WidgetSpinBox(gui, c.min, c.max, 0)) : nullptr;
		Widget *target = s ? (Widget*)s : (Widget*)spin;
		const char *format = (c.multiplier == 1 && !(c.flags & GUI_ATTACH_LOG10)) ? "%d" : "%g";
		line->addAttach(target, format, c.multiplier, c.flags);
		line->setText(c.typed);
		int value = s ? s->getValue() : spin->getValue();
		int max = s ? s->getMaxValue() : spin->getMaxValue();
		EXPECT_EQ(value, c.value) << c.typed;
		EXPECT_EQ(max, c.max_after) << c.typed;
		EXPECT_STREQ(line->getText(), c.line_after) << c.typed;
	}
	// a label on the line is an error each time it commits
	WidgetEditLine *line = make(new WidgetEditLine(gui, ""));
	WidgetLabel *label = make(new WidgetLabel(gui, ""));
	line->addAttach(label);
	std::string log = test_common::logOf([&] { line->setText("3"); });
	EXPECT_TRUE(contains(log, "WidgetEditLine::update_attaches(): can't handle attach to WidgetLabel")) << log;
}

/* A host in a comma locale: a slider writes its value into a line with a
 * point, and the line, reading it back, leaves the value as it was.
 */
TEST_F(attach, NumbersKeepThePointInACommaLocale) {
	COMMA_LOCALE_SCOPE(locale);
	struct Case { const char *format; int value; const char *text; };
	const Case cases[] = {
		{ "%.2f", 150, "1.50" },
		{ "%g", 125, "1.25" },
		{ "%e", -50, "-5.000000e-01" },
	};
	for(const Case &c : cases) {
		WidgetHSlider *s = make(new WidgetHSlider(gui, -1000, 1000, 0));
		WidgetEditLine *line = make(new WidgetEditLine(gui, ""));
		s->addAttach(line, c.format, 100, 0);
		line->addAttach(s, c.format, 100, 0);
		s->setValue(c.value);
		EXPECT_STREQ(line->getText(), c.text) << c.format;
		EXPECT_EQ(s->getValue(), c.value) << c.format;
		line->setText("2.75");
		EXPECT_EQ(s->getValue(), 275) << c.format;
	}
}

TEST_F(attach, LineStepsItsSpinBox) {
	WidgetEditLine *line = place(new WidgetEditLine(gui, ""));
	WidgetSpinBox *spin = place(new WidgetSpinBox(gui, 0, 10, 5), GUI_ALIGN_OVERLAP);
	line->addAttach(spin, "%d", 1, 0);
	spin->setValue(5);
	line->setEditable(0);
	settle();
	// overlapped in the same parent: inside the right end of the line
	EXPECT_EQ(spin->getPositionX(), line->getPositionX() + line->getWidth() - spin->getWidth());
	line->setFocus();
	gui->keyPress(APP_KEY_UP);
	EXPECT_EQ(spin->getValue(), 6);
	gui->keyPress(APP_KEY_DOWN);
	gui->keyPress(APP_KEY_DOWN);
	EXPECT_EQ(spin->getValue(), 4);
	EXPECT_STREQ(line->getText(), "4");
	wheel(APP_BUTTON_UP);
	EXPECT_EQ(spin->getValue(), 5);
}

TEST(value, FormatCheck) {
	struct Case { const char *format; int floating; int ok; };
	const Case cases[] = {
		{ "%d", 0, 1 }, { "%5.2f", 1, 1 }, { "%x", 0, 1 }, { "%%%d%%", 0, 1 },
		{ "%f", 0, 0 }, { "%d", 1, 0 }, { "%s", 0, 0 }, { "%n", 0, 0 }, { "%*d", 0, 0 },
		{ "%d %d", 0, 0 }, { "plain", 0, 0 }, { "%", 0, 0 }, { "%lld", 0, 0 }, { nullptr, 0, 0 },
	};
	for(const Case &c : cases) EXPECT_EQ(widget_value_check_format(c.format, c.floating), c.ok) << (c.format ? c.format : "null");
}

} // namespace

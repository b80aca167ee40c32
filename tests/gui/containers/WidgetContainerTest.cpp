// The grid, group, tab, scroll and paned boxes, and the scroll bars.

#include "gui/containers/WidgetVBox.h"
#include "gui/containers/WidgetHBox.h"
#include "gui/containers/WidgetGridBox.h"
#include "gui/containers/WidgetGroupBox.h"
#include "gui/containers/WidgetTabBox.h"
#include "gui/containers/WidgetScrollBox.h"
#include "gui/widgets/WidgetVPaned.h"
#include "gui/widgets/WidgetHPaned.h"
#include "gui/widgets/WidgetHScroll.h"
#include "gui/widgets/WidgetVScroll.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;
using test_common::logOf;

namespace {

// a leaf of a requested size that takes what an expanded slot offers
class Cell : public Widget {
	public:
		Cell(Gui *gui, int w, int h) : Widget(WIDGET_EXTEND, gui) { setWidth(w); setHeight(h); }
		void arrange() override { arranged_width = arranged_height = 0; }
		void expand(int w, int h) override { if(isExpanded()) { arranged_width = w; arranged_height = h; } }
		void checkCallbacks(int x, int y) override {
			check_default_callbacks(x, y);
			check_pressed_callbacks(x, y);
		}
};

class ContainerTest : public WidgetTest {
	protected:
		template <class T> T *own(T *w) { owned.push_back(w); return w; }
		void TearDown() override {
			for(auto it = owned.rbegin(); it != owned.rend(); ++it) delete *it;
			WidgetTest::TearDown();
		}
		std::vector<Widget*> owned;
};

TEST_F(ContainerTest, GridRowsRatiosAndSpans) {
	// five children in two columns: three rows
	WidgetGridBox *grid = own(new WidgetGridBox(gui, 2, 3, 4));
	Cell *cells[5];
	for(int i = 0; i < 5; i++) grid->addChild(cells[i] = own(new Cell(gui, 10 + i, 10)));
	gui->addChild(grid);
	frame(-1, -1);
	EXPECT_EQ(grid->getHeight(), 10 * 3 + 4 * 2);
	EXPECT_EQ(grid->getWidth(), 14 + 13 + 3);
	EXPECT_EQ(cells[4]->getPositionY(), 28);
	EXPECT_EQ(cells[4]->getPositionX(), (14 - 14) / 2);
	
	// ratios 1 and 2 on natural widths 50 and 60: 50 and 100
	WidgetGridBox ratio(gui, 2, 0, 0);
	Cell r0(gui, 50, 5), r1(gui, 60, 5);
	ratio.addChild(&r0);
	ratio.addChild(&r1);
	ratio.setColumnRatio(0, 1);
	ratio.setColumnRatio(1, 2);
	ratio.arrange();
	EXPECT_EQ(ratio.getColumnWidth(0), 50);
	EXPECT_EQ(ratio.getColumnWidth(1), 100);
	
	// an expanded child spans the empty cells after it
	WidgetGridBox span(gui, 3, 2, 0);
	Cell wide(gui, 100, 10), e1(gui, 0, 0), e2(gui, 0, 0);
	span.addChild(&wide, GUI_ALIGN_EXPAND);
	span.addChild(&e1);
	span.addChild(&e2);
	span.arrange();
	for(int i = 0; i < 3; i++) EXPECT_GE(span.getColumnWidth(i), 33);
	span.expand(0, 0);
	EXPECT_EQ(wide.getWidth(), 33 * 3 + 2 * 2);
	
	// three expanded columns at 1, 2 and 3 share 5 extra pixels: 1 each, 1 more to column 1
	WidgetGridBox ex(gui, 4, 0, 0);
	Cell x0(gui, 10, 10), x1(gui, 10, 10), x2(gui, 10, 10), x3(gui, 10, 10);
	ex.addChild(&x0);
	ex.addChild(&x1, GUI_ALIGN_EXPAND);
	ex.addChild(&x2, GUI_ALIGN_EXPAND);
	ex.addChild(&x3, GUI_ALIGN_EXPAND);
	ex.setFlags(GUI_ALIGN_EXPAND);
	ex.arrange();
	ex.expand(45, 10);
	EXPECT_EQ(ex.getColumnWidth(0), 10);
	EXPECT_EQ(ex.getColumnWidth(1), 12);
	EXPECT_EQ(ex.getColumnWidth(2), 11);
	EXPECT_EQ(ex.getColumnWidth(3), 11);
	
	// a grid that is not expanded keeps its size
	WidgetGridBox fixed(gui, 1, 0, 0);
	Cell f0(gui, 10, 10);
	fixed.addChild(&f0);
	fixed.arrange();
	fixed.expand(300, 300);
	EXPECT_EQ(fixed.getWidth(), 10);
}

TEST_F(ContainerTest, GridAttachesShareColumns) {
	WidgetVBox *v = own(new WidgetVBox(gui));
	WidgetGridBox *g1 = own(new WidgetGridBox(gui, 2));
	WidgetGridBox *g2 = own(new WidgetGridBox(gui, 2));
	Cell *a0 = own(new Cell(gui, 40, 5)), *a1 = own(new Cell(gui, 80, 5));
	Cell *b0 = own(new Cell(gui, 60, 5)), *b1 = own(new Cell(gui, 50, 5));
	g1->addChild(a0); g1->addChild(a1);
	g2->addChild(b0); g2->addChild(b1);
	v->addChild(g1);
	v->addChild(g2);
	g1->addAttach(g2);
	gui->addChild(v);
	frame(-1, -1);
	EXPECT_EQ(g1->getColumnWidth(0), 60);
	EXPECT_EQ(g1->getColumnWidth(1), 80);
	EXPECT_EQ(g2->getColumnWidth(0), 60);
	EXPECT_EQ(g2->getColumnWidth(1), 80);
	
	// an attach to something that is no grid box is reported every arrange
	WidgetVBox *label = own(new WidgetVBox(gui));
	g1->addAttach(label);
	std::string log = logOf([&] { frame(-1, -1); });
	EXPECT_TRUE(contains(log, "WidgetGridBox::update_attaches(): can't handle attach to WidgetVBox"));
	g1->removeAttach(label);
	WidgetGridBox *three = own(new WidgetGridBox(gui, 3));
	g2->addAttach(three);
	log = logOf([&] { frame(-1, -1); });
	EXPECT_TRUE(contains(log, "bad columns number in the attached WidgetGridBox"));
}

TEST_F(ContainerTest, GridBadIndices) {
	// no columns: no child is placed, nothing is indexed
	WidgetGridBox *grid = own(new WidgetGridBox(gui, 0));
	Cell *c = own(new Cell(gui, 10, 10));
	grid->addChild(c);
	gui->addChild(grid);
	frame(-1, -1);
	grid->setNumColumns(-3);
	frame(-1, -1);
	EXPECT_EQ(grid->getNumColumns(), 0);
	grid->setColumnRatio(5, 1);
	grid->setColumnRatio(-1, 1);
	EXPECT_EQ(grid->getColumnRatio(5), 0);
	EXPECT_EQ(grid->getChild(1), nullptr);
	EXPECT_EQ(grid->getChild(-1), nullptr);
}

TEST_F(ContainerTest, GroupBox) {
	WidgetGroupBox *group = own(new WidgetGroupBox(gui, "", 0, 0));
	Cell *inside = own(new Cell(gui, 20, 20));
	group->addChild(inside);
	gui->addChild(group, GUI_ALIGN_LEFT);
	watch(group, "group", { GUI_ENTER, GUI_FOCUS_IN });
	settle();
	frame(1, 1, APP_BUTTON_LEFT);
	frame(1, 1, 0);
	EXPECT_EQ(callsText(), "");
	EXPECT_NE(Gui::getFocus(), (Widget*)group);
	// a title wider than the content widens the box
	group->setText("a long group title");
	group->arrange();
	int bw = gui->getBorderWidth();
	EXPECT_EQ(group->getWidth(), 18 * 8 + 2 * gui->getDefaultSize() + bw);
	// with a background it takes the focus and holds the mouse
	group->setBackground(1);
	frame(2, 5, APP_BUTTON_LEFT);
	frame(2, 5, APP_BUTTON_LEFT);
	EXPECT_EQ(Gui::getFocus(), (Widget*)group);
	EXPECT_EQ(Gui::getMouseGrab(), 1);
	frame(2, 5, 0);
	EXPECT_EQ(Gui::getMouseGrab(), 0);
	EXPECT_EQ(group->getChild(3), nullptr);
}

TEST_F(ContainerTest, TabBox) {
	WidgetTabBox *tabs = own(new WidgetTabBox(gui, 0, 0));
	// no tabs: children are refused, indices ignored
	Cell *lost = own(new Cell(gui, 5, 5));
	tabs->addChild(lost);
	EXPECT_EQ(lost->getParent(), nullptr);
	EXPECT_EQ(tabs->getChild(0), nullptr);
	EXPECT_EQ(tabs->getCurrentTabText(), nullptr);
	tabs->setCurrentTab(3);
	tabs->removeTab(-1);
	EXPECT_EQ(tabs->getTabText(7), nullptr);
	
	tabs->addTab("");
	tabs->addTab("one");
	tabs->addTab("two");
	tabs->addTab("three");
	EXPECT_EQ(tabs->getCurrentTab(), 3);
	gui->addChild(tabs, GUI_ALIGN_LEFT);
	watch(tabs, "tabs", { GUI_CHANGED, GUI_DOUBLE_CLICKED });
	settle();
	EXPECT_EQ(callsText(), "");
	// an empty title is still half the tab texture wide
	EXPECT_GE(tabs->getWidth(), 16 * 4 - gui->getBorderWidth());
	tabs->setCurrentTab(3);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "");
	// removing a tab before the current one makes the last current
	tabs->setCurrentTab(2);
	frame(-1, -1, 0, 10.0f);
	EXPECT_EQ(callsText(), "tabs CHANGED;");
	tabs->removeTab(0);
	EXPECT_EQ(tabs->getCurrentTab(), 2);
	EXPECT_STREQ(tabs->getCurrentTabText(), "three");
	frame(-1, -1);
	EXPECT_EQ(callsText(), "tabs CHANGED;");
	// after the current one: nothing else changes
	tabs->setCurrentTab(0);
	frame(-1, -1, 0, 10.0f);
	callsText();
	tabs->removeTab(2);
	EXPECT_EQ(tabs->getCurrentTab(), 0);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "");
	
	// a click on the second tab switches; no input while it slides
	Cell *page0 = own(new Cell(gui, 30, 30));
	tabs->addChild(page0, GUI_ALIGN_LEFT);
	settle();
	frame(1, 1, APP_BUTTON_LEFT, 0.0f);
	frame(1, 1, 0);
	EXPECT_EQ(tabs->getCurrentTab(), 0);
	int second = 0;
	for(int i = 0; i < 1; i++) second += 16 * 2;
	frame(second + 2, 2, APP_BUTTON_LEFT);
	frame(second + 2, 2, 0);
	EXPECT_EQ(tabs->getCurrentTab(), 1);
	EXPECT_EQ(callsText(), "tabs CHANGED;");
	tabs->setCurrentTab(0);
	watch(page0, "page", { GUI_FOCUS_IN });
	Gui::setFocus(nullptr);
	frame(10, 30, APP_BUTTON_LEFT, 0.01f);
	frame(10, 30, 0);
	EXPECT_EQ(callsText(), "tabs CHANGED;");
	tabs->clear();
	EXPECT_EQ(tabs->getNumTabs(), 0);
	EXPECT_EQ(tabs->getCurrentTab(), -1);
}

TEST_F(ContainerTest, ScrollBox) {
	WidgetScrollBox *scroll = own(new WidgetScrollBox(gui, 0, 0));
	scroll->setWidth(100);
	scroll->setHeight(100);
	Cell *small = own(new Cell(gui, 50, 50));
	scroll->addChild(small);
	gui->addChild(scroll, GUI_ALIGN_LEFT);
	settle();
	// content that fits: no bar, the viewport is the whole inner area
	EXPECT_EQ(scroll->isHScrollShown(), 0);
	EXPECT_EQ(scroll->isVScrollShown(), 0);
	EXPECT_EQ(scroll->getVScrollFrameSize(), 100 * 32);
	// wider but not taller: only the horizontal bar
	small->setWidth(300);
	settle();
	EXPECT_EQ(scroll->isHScrollShown(), 1);
	EXPECT_EQ(scroll->isVScrollShown(), 0);
	scroll->setHScrollHidden(0);
	small->setWidth(50);
	settle();
	EXPECT_EQ(scroll->isHScrollShown(), 1);
	scroll->setHScrollHidden(1);
	
	// a wheel notch moves by four font sizes; the clamp stops it
	small->setHeight(1000);
	settle();
	EXPECT_EQ(scroll->isVScrollShown(), 1);
	frame(10, 10, APP_BUTTON_LEFT);
	frame(10, 10, 0);
	frame(10, 10, APP_BUTTON_DOWN);
	EXPECT_EQ(scroll->getVScrollValue(), 4 * 14 * 32);
	frame(10, 10, APP_BUTTON_UP);
	frame(10, 10, APP_BUTTON_UP);
	EXPECT_EQ(scroll->getVScrollValue(), 0);
	
	// a left drag on the box's own background pans
	WidgetScrollBox *pan = own(new WidgetScrollBox(gui, 0, 0));
	pan->setWidth(100);
	pan->setHeight(100);
	pan->setFlags(GUI_ALIGN_LEFT);
	Cell *content = own(new Cell(gui, 20, 1000));
	pan->addChild(content);
	gui->removeChild(scroll);
	gui->addChild(pan, GUI_ALIGN_LEFT);
	settle();
	frame(60, 60, APP_BUTTON_LEFT);
	EXPECT_EQ(Gui::getMouseGrab(), 2);
	frame(60, 40, APP_BUTTON_LEFT);
	frame(60, 40, 0);
	EXPECT_EQ(pan->getVScrollValue(), 20 * 32);
	// the right button only holds the mouse
	frame(60, 60, APP_BUTTON_RIGHT);
	EXPECT_EQ(Gui::getMouseGrab(), 1);
	frame(60, 80, APP_BUTTON_RIGHT);
	frame(60, 80, 0);
	EXPECT_EQ(pan->getVScrollValue(), 20 * 32);
	
	// show scrolls just enough, and an outer scroll box too
	WidgetScrollBox *outer = own(new WidgetScrollBox(gui, 0, 0));
	outer->setWidth(100);
	outer->setHeight(100);
	WidgetScrollBox *inner = own(new WidgetScrollBox(gui, 0, 0));
	inner->setWidth(80);
	inner->setHeight(300);
	inner->setVScrollEnabled(1);
	Cell *deep = own(new Cell(gui, 20, 2000));
	inner->addChild(deep);
	outer->addChild(inner);
	gui->removeChild(pan);
	gui->addChild(outer, GUI_ALIGN_LEFT);
	settle();
	deep->show(deep, 0, 1500, 0, 1);
	EXPECT_GT(inner->getVScrollValue(), 0);
	EXPECT_GT(outer->getVScrollValue(), 0);
	
	// without vertical scrolling it grows to its content like a plain box
	WidgetScrollBox grow(gui, 0, 0);
	grow.setVScrollEnabled(0);
	Cell tall(gui, 10, 400);
	grow.addChild(&tall);
	grow.arrange();
	EXPECT_EQ(grow.getHeight(), 400 + gui->getBorderHeight());
}

TEST_F(ContainerTest, ScrollBars) {
	WidgetVScroll bar(gui, 100, 10, 1, 0);
	watch(&bar, "bar", { GUI_CHANGED });
	bar.setValue(500);
	EXPECT_EQ(bar.getValue(), 90);
	bar.setValue(-5);
	EXPECT_EQ(bar.getValue(), 0);
	bar.setFrameSize(200);
	EXPECT_EQ(bar.getObjectSize(), 200);
	bar.setObjectSize(0);
	EXPECT_EQ(bar.getObjectSize(), 200);
	bar.setStepSize(-4);
	EXPECT_EQ(bar.getStepSize(), 1);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "bar CHANGED;");
	WidgetHScroll h(gui);
	h.arrange();
	// a quarter of the 64-texel-high skin thick, half its 128 texels long
	EXPECT_EQ(h.getHeight(), 16);
	EXPECT_EQ(h.getWidth(), 64);
}

TEST_F(ContainerTest, PanedBoxes) {
	WidgetVPaned *paned = own(new WidgetVPaned(gui));
	paned->setValue(40000);
	EXPECT_EQ(paned->getValue(), 32767);
	paned->setValue(-40000);
	EXPECT_EQ(paned->getValue(), -32767);
	
	// one or three children: 0 x S, nothing else
	Cell *top = own(new Cell(gui, 100, 50));
	paned->addChild(top, GUI_ALIGN_EXPAND);
	paned->arrange();
	EXPECT_EQ(paned->getWidth(), 0);
	EXPECT_EQ(paned->getHeight(), 8);
	
	Cell *bottom = own(new Cell(gui, 100, 50));
	paned->addChild(bottom, GUI_ALIGN_EXPAND);
	struct Case { int value; int gain; int h0; int h1; } cases[] = {
		{ 32767, 100, 150, 50 },
		{ -32767, 100, 50, 150 },
		{ 0, 100, 100, 100 },
		{ 0, 101, 100, 100 },
	};
	for(const Case &c : cases) {
		paned->setValue(c.value);
		paned->setFlags(GUI_ALIGN_EXPAND);
		paned->arrange();
		paned->expand(100, 108 + c.gain);
		EXPECT_EQ(top->getHeight(), c.h0) << c.value << " " << c.gain;
		EXPECT_EQ(bottom->getHeight(), c.h1) << c.value << " " << c.gain;
		EXPECT_EQ(bottom->getPositionY(), c.h0 + 8);
	}
	EXPECT_EQ(paned->getChild(2), nullptr);
	
	// dragging the bar moves it with the mouse; release clicks, no change callback
	paned->setValue(0);
	gui->addChild(paned, GUI_ALIGN_EXPAND);
	watch(paned, "split", { GUI_CLICKED, GUI_CHANGED });
	settle();
	int bar = bottom->getPositionY() - 4;
	int before = bottom->getPositionY();
	frame(50, bar, APP_BUTTON_LEFT);
	frame(50, bar + 40, APP_BUTTON_LEFT);
	frame(50, bar + 40, APP_BUTTON_LEFT);
	frame(50, bar + 40, 0);
	frame(-1, -1);
	EXPECT_NEAR(bottom->getPositionY(), before + 40, 1);
	EXPECT_EQ(callsText(), "split CLICKED;");
	
	// horizontal: the same across
	WidgetHPaned h(gui);
	Cell l(gui, 30, 10), r(gui, 30, 10);
	h.addChild(&l, GUI_ALIGN_EXPAND);
	h.addChild(&r, GUI_ALIGN_EXPAND);
	h.setFlags(GUI_ALIGN_EXPAND);
	h.arrange();
	EXPECT_EQ(h.getWidth(), 68);
	h.expand(168, 10);
	EXPECT_EQ(l.getWidth(), 80);
	EXPECT_EQ(r.getPositionX(), 88);
	h.removeChild(&r);
	h.arrange();
	EXPECT_EQ(h.getWidth(), 8);
	EXPECT_EQ(h.getHeight(), 0);
}

} // namespace

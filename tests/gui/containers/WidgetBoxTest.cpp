// The widget base and the vertical and horizontal boxes: layout, alignment,
// re-adding, the overlapped layer and the fade-out of removed windows.

#include "gui/containers/WidgetVBox.h"
#include "gui/containers/WidgetHBox.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;
using test_common::logOf;

namespace {

// a pressable leaf of a given size
class Leaf : public Widget {
	public:
		Leaf(Gui *gui, int w, int h, int type = WIDGET_EXTEND) : Widget(type, gui) { setWidth(w); setHeight(h); }
		void checkCallbacks(int x, int y) override {
			check_default_callbacks(x, y);
			check_pressed_callbacks(x, y);
		}
		void arrange() override { arranged_width = arranged_height = 0; }
		void expand(int w, int h) override { if(isExpanded()) { arranged_width = w; arranged_height = h; } }
		int renders = 0;
		void render() override { renders++; Widget::render(); }
};

TEST(WidgetBase, TypeNamesAndDefaults) {
	EXPECT_STREQ(Widget::getTypeName(0), "WidgetVBox");
	EXPECT_STREQ(Widget::getTypeName(9), "WidgetDialog");
	EXPECT_STREQ(Widget::getTypeName(30), "WidgetExtend");
	EXPECT_EQ(Widget::getTypeName(31), nullptr);
	EXPECT_EQ(Widget::getTypeName(-1), nullptr);
	
	Widget w(WIDGET_LABEL, nullptr);
	EXPECT_STREQ(w.getTypeName(), "WidgetLabel");
	EXPECT_EQ(w.isEnabled(), 1);
	EXPECT_EQ(w.isHidden(), 0);
	EXPECT_EQ(w.is_removed(), 0);
	EXPECT_EQ(w.getWidth(), 0);
	EXPECT_EQ(w.getPositionX(), 0);
	for(int i = 0; i < GUI_NUM_CALLBACKS; i++) {
		EXPECT_EQ(w.getCallback(i), nullptr);
		EXPECT_EQ(w.isCallbackEnabled(i), 1);
	}
	w.setWidth(-5);
	EXPECT_EQ(w.getWidth(), 0);
}

TEST(WidgetBase, AutoPtrOwnsOneObject) {
	static int live = 0;
	struct Counted { Counted() { live++; } ~Counted() { live--; } };
	{
		AutoPtr<Counted> p;
		EXPECT_EQ(p.get(), nullptr);
		Counted *a = new Counted();
		p = a;
		p = a;			// the same object again: kept
		EXPECT_EQ(live, 1);
		p = new Counted();	// another: the first goes
		EXPECT_EQ(live, 1);
		p = nullptr;
		EXPECT_EQ(live, 0);
		p = new Counted();
	}
	EXPECT_EQ(live, 0);
}

class BoxTest : public WidgetTest { };

TEST_F(BoxTest, EnabledHiddenParentAndFontColor) {
	WidgetVBox *outer = new WidgetVBox(gui);
	WidgetVBox *inner = new WidgetVBox(gui);
	Leaf *leaf = new Leaf(gui, 10, 10);
	outer->addChild(inner);
	inner->addChild(leaf);
	gui->addChild(outer);
	
	outer->setEnabled(0);
	EXPECT_EQ(leaf->isEnabled(), 0);
	outer->setEnabled(1);
	EXPECT_EQ(leaf->isEnabled(), 1);
	
	// never the child of itself or of its descendant
	outer->setParent(leaf);
	EXPECT_EQ(outer->getParent(), gui->getRoot());
	outer->setParent(outer);
	EXPECT_EQ(outer->getParent(), gui->getRoot());
	
	// hiding a container clears the focus inside it without callbacks
	watch(leaf, "leaf", { GUI_FOCUS_OUT });
	leaf->setFocus();
	outer->setHidden(1);
	EXPECT_EQ(Gui::getFocus(), nullptr);
	frame(0, 0);
	EXPECT_EQ(callsText(), "");
	
	EXPECT_EQ(leaf->getFontColor().x, gui->getDefaultColor().x);
	leaf->setFontColor(vec4(0.0f, 0.0f, 0.0f, 5e-7f));
	EXPECT_EQ(leaf->getFontColor().w, gui->getDefaultColor().w);
	leaf->setFontColor(vec4(0.0f, 0.0f, 0.0f, 2e-6f));
	EXPECT_FLOAT_EQ(leaf->getFontColor().w, 2e-6f);
	
	delete leaf;
	delete inner;
	delete outer;
}

TEST_F(BoxTest, LayoutScene) {
	WidgetVBox *v = new WidgetVBox(gui, 4, 4);
	WidgetVBox *a = new WidgetVBox(gui); a->setWidth(100); a->setHeight(20);
	WidgetVBox *b = new WidgetVBox(gui); b->setWidth(50); b->setHeight(30);
	WidgetHBox *h = new WidgetHBox(gui, 2, 2);
	WidgetVBox *c = new WidgetVBox(gui); c->setWidth(40); c->setHeight(10);
	WidgetVBox *d = new WidgetVBox(gui); d->setWidth(30); d->setHeight(15);
	WidgetVBox *e = new WidgetVBox(gui); e->setWidth(20); e->setHeight(5);
	gui->addChild(v, GUI_ALIGN_EXPAND);
	v->addChild(a, GUI_ALIGN_EXPAND);
	v->addChild(b, GUI_ALIGN_EXPAND);
	v->addChild(h, 0);
	h->addChild(c, 0);
	h->addChild(d, GUI_ALIGN_EXPAND);
	h->addChild(e, GUI_ALIGN_BOTTOM);
	frame(-1, -1);
	EXPECT_EQ(box(v), "0 0 640 480");
	EXPECT_EQ(box(a), "4 4 632 217");
	EXPECT_EQ(box(b), "4 225 632 227");
	EXPECT_EQ(box(h), "271 456 98 19");
	EXPECT_EQ(box(c), "2 4 40 10");
	EXPECT_EQ(box(d), "44 2 30 15");
	EXPECT_EQ(box(e), "76 12 20 5");
	for(Widget *w : std::vector<Widget*>{ e, d, c, h, b, a, v }) delete w;
}

TEST_F(BoxTest, ExtraSharedAndAlignments) {
	// an empty box arranges to its margins and draws nothing
	WidgetVBox empty(gui, 3, 5);
	empty.setBackground(1);
	empty.arrange();
	EXPECT_EQ(empty.getWidth(), 6);
	EXPECT_EQ(empty.getHeight(), 10);
	size_t before = ffp->batches.size();
	gui->render_quad_begin(nullptr);
	empty.render();
	gui->render_quad_end();
	EXPECT_EQ(ffp->batches.size(), before);
	
	// three expanded children share 10 extra pixels: 3 each, one lost
	WidgetVBox col(gui);
	Leaf l1(gui, 5, 10), l2(gui, 5, 10), l3(gui, 5, 10);
	col.addChild(&l1, GUI_ALIGN_EXPAND);
	col.addChild(&l2, GUI_ALIGN_EXPAND);
	col.addChild(&l3, GUI_ALIGN_EXPAND);
	col.setFlags(GUI_ALIGN_EXPAND);
	col.arrange();
	col.expand(50, 40);
	EXPECT_EQ(l1.getHeight(), 13);
	EXPECT_EQ(l3.getHeight(), 13);
	
	// alignments in a vertical box 100 x 100: centred both ways, left, bottom
	struct Case { int flags; int x, y; } cases[] = {
		{ GUI_ALIGN_CENTER, 45, 45 },
		{ GUI_ALIGN_LEFT | GUI_ALIGN_CENTER, 2, 45 },
		{ 0, 45, 2 },
		{ GUI_ALIGN_RIGHT, 88, 2 },
		{ GUI_ALIGN_BOTTOM, 45, 88 },
	};
	for(const Case &c : cases) {
		WidgetVBox v(gui, 2, 2);
		Leaf l(gui, 10, 10);
		v.addChild(&l, c.flags);
		v.setFlags(GUI_ALIGN_EXPAND);
		v.arrange();
		v.expand(100, 100);
		v.render();
		EXPECT_EQ(l.getPositionX(), c.x) << c.flags;
		EXPECT_EQ(l.getPositionY(), c.y) << c.flags;
	}
	
	// a bottom-aligned child followed by a hidden one sits higher by it
	WidgetVBox v(gui, 2, 2);
	Leaf bottom(gui, 10, 10), hidden(gui, 10, 7);
	v.addChild(&bottom, GUI_ALIGN_BOTTOM);
	v.addChild(&hidden);
	v.setFlags(GUI_ALIGN_EXPAND);
	v.arrange();
	v.expand(100, 100);
	hidden.setHidden(1);
	v.render();
	EXPECT_EQ(bottom.getPositionY(), 100 - 12 - 9);
	
	// a box that is not expanded takes the width but keeps its height
	WidgetVBox plain(gui, 1, 1);
	Leaf pl(gui, 4, 4);
	plain.addChild(&pl);
	plain.arrange();
	plain.expand(80, 80);
	EXPECT_EQ(plain.getWidth(), 80);
	EXPECT_EQ(plain.getHeight(), 6);
}

TEST_F(BoxTest, ReAddMoveAndCentreOverlap) {
	WidgetVBox *a = new WidgetVBox(gui);
	WidgetVBox *b = new WidgetVBox(gui);
	Leaf *leaf = new Leaf(gui, 10, 10);
	Leaf *other = new Leaf(gui, 10, 10);
	watch(leaf, "leaf", { GUI_SHOW });
	a->addChild(leaf);
	a->addChild(other, GUI_ALIGN_OVERLAP);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "leaf SHOW;");
	// re-adding changes the flags and raises; no show
	a->addChild(leaf, GUI_ALIGN_OVERLAP);
	EXPECT_EQ(a->getChild(1), leaf);
	EXPECT_EQ(leaf->getFlags(), GUI_ALIGN_OVERLAP);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "");
	// adding to another container takes it out of the first
	b->addChild(leaf);
	EXPECT_EQ(a->getNumChilds(), 1);
	EXPECT_EQ(leaf->getParent(), b);
	// an overlapped centred child goes to the middle of the screen
	gui->addChild(other, GUI_ALIGN_OVERLAP | GUI_ALIGN_CENTER);
	EXPECT_EQ(other->getPositionX(), 315);
	EXPECT_EQ(other->getPositionY(), 235);
	EXPECT_EQ(a->getChild(5), nullptr);
	EXPECT_EQ(a->getChild(-1), nullptr);
	delete leaf;
	delete other;
	delete b;
	delete a;
}

TEST_F(BoxTest, RemovedWindowFadesOut) {
	// a box without children draws nothing, its fading windows neither
	Leaf flow(gui, 10, 10);
	gui->addChild(&flow);
	Leaf *window = new Leaf(gui, 50, 50, WIDGET_WINDOW);
	gui->addChild(window, GUI_ALIGN_OVERLAP);
	settle();
	int renders = window->renders;
	gui->removeChild(window);
	EXPECT_EQ(window->getParent(), nullptr);
	EXPECT_EQ(window->is_removed(), 1);
	frame(-1, -1, 0, 0.05f);
	EXPECT_GT(window->renders, renders);		// still drawn while it fades
	// re-adding cancels the fade
	gui->addChild(window, GUI_ALIGN_OVERLAP);
	EXPECT_EQ(window->is_removed(), 0);
	gui->removeChild(window);
	frame(-1, -1, 0, 0.05f);
	frame(-1, -1, 0, 1.0f);
	frame(-1, -1, 0, 0.0f);
	EXPECT_EQ(window->is_removed(), 0);
	renders = window->renders;
	frame(-1, -1);
	EXPECT_EQ(window->renders, renders);
	// deleted while fading: it leaves the list at once
	gui->addChild(window, GUI_ALIGN_OVERLAP);
	gui->removeChild(window);
	delete window;
	Leaf *next = new Leaf(gui, 50, 50, WIDGET_WINDOW);
	frame(-1, -1, 0, 0.05f);
	EXPECT_EQ(next->renders, 0);
	delete next;
}

TEST_F(BoxTest, KeysReachTheFocusedWindowFirst) {
	std::vector<std::string> log;
	ProbeWidget *flow = new ProbeWidget(gui, &log, "flow");
	WidgetVBox *window = new WidgetVBox(gui);
	ProbeWidget *inside = new ProbeWidget(gui, &log, "inside");
	window->addChild(inside);
	gui->addChild(flow);
	gui->addChild(window, GUI_ALIGN_OVERLAP);
	inside->setFocus();
	gui->keyPress('x');
	ASSERT_EQ(log.size(), 2u);
	EXPECT_EQ(log[0], "inside:120");
	EXPECT_EQ(log[1], "flow:120");
	delete inside;
	delete window;
	delete flow;
}

} // namespace

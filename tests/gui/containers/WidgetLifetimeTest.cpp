// Widgets coming and going: a deleted widget leaves no Tab link naming it,
// and neither deleting widgets nor adding them to a box looks at every
// other widget. Costs are counted in widgets looked at, never timed.

#include <functional>

#include "gui/containers/WidgetVBox.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

class LifetimeTest : public WidgetTest { };

const int lifetimeCount = 2000;
// a few looks per widget; a search per widget would be about count * count / 2
const long long lifetimeBound = 8LL * lifetimeCount;

std::vector<Widget*> lifetimeLabels(Gui *gui, WidgetVBox *box) {
	std::vector<Widget*> labels;
	for(int i = 0; i < lifetimeCount; i++) {
		labels.push_back(new WidgetLabel(gui, "label"));
		if(box) box->addChild(labels.back());
	}
	// each names the next one, so every deletion has a link to clear
	for(int i = 0; i + 1 < lifetimeCount; i++) labels[i]->setNextFocus(labels[i + 1]);
	return labels;
}

TEST_F(LifetimeTest, DeletingLooksAtFewOtherWidgets) {
	struct Case { const char *name; bool boxed; int order; };
	// order 0 first to last, 1 last to first, 2 odd places first, then the rest
	const Case cases[] = {
		{ "free labels", false, 0 },
		{ "children first to last", true, 0 },
		{ "children last to first", true, 1 },
		{ "children every other", true, 2 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		WidgetVBox *box = c.boxed ? new WidgetVBox(gui) : nullptr;
		std::vector<Widget*> labels = lifetimeLabels(gui, box);
		Widget::clearNumVisits();
		if(c.order == 0) for(int i = 0; i < lifetimeCount; i++) delete labels[i];
		if(c.order == 1) for(int i = lifetimeCount - 1; i >= 0; i--) delete labels[i];
		if(c.order == 2) {
			for(int i = 1; i < lifetimeCount; i += 2) delete labels[i];
			// the survivors keep their order
			ASSERT_EQ(box->getNumChilds(), lifetimeCount / 2);
			for(int i = 0; i < lifetimeCount / 2; i++) ASSERT_EQ(box->getChild(i), labels[2 * i]);
			for(int i = 0; i < lifetimeCount; i += 2) {
				EXPECT_EQ(labels[i]->getNextFocus(), nullptr);
				delete labels[i];
			}
		}
		EXPECT_LE(Widget::getNumVisits(), lifetimeBound);
		if(box) { EXPECT_EQ(box->getNumChilds(), 0); }
		delete box;
	}
}

TEST_F(LifetimeTest, AddingToABoxDoesNotSearchIt) {
	WidgetVBox *box = new WidgetVBox(gui);
	std::vector<Widget*> labels;
	for(int i = 0; i < lifetimeCount; i++) labels.push_back(new WidgetLabel(gui, "label"));
	Widget::clearNumVisits();
	for(Widget *w : labels) box->addChild(w);
	// again: a child already, so only its flags change
	for(Widget *w : labels) box->addChild(w, GUI_ALIGN_LEFT);
	EXPECT_LE(Widget::getNumVisits(), lifetimeBound);
	ASSERT_EQ(box->getNumChilds(), lifetimeCount);
	for(int i = 0; i < lifetimeCount; i++) {
		ASSERT_EQ(box->getChild(i), labels[i]);
		ASSERT_EQ(labels[i]->getFlags(), GUI_ALIGN_LEFT);
	}
	// a widget whose parent link names the box without being in its list is added
	Widget *stray = new Widget(WIDGET_EXTEND, gui);
	stray->setParent(box);
	box->addChild(stray);
	EXPECT_EQ(box->getNumChilds(), lifetimeCount + 1);
	EXPECT_EQ(box->getChild(lifetimeCount), stray);
	delete stray;
	for(Widget *w : labels) delete w;
	delete box;
}

TEST_F(LifetimeTest, KeyPressDoesNotSearchTheBoxPerChild) {
	WidgetVBox *box = new WidgetVBox(gui);
	std::vector<Widget*> labels;
	for(int i = 0; i < lifetimeCount; i++) {
		labels.push_back(new WidgetLabel(gui, "label"));
		box->addChild(labels.back());
	}
	Widget::clearNumVisits();
	box->keyPress(APP_KEY_DOWN);
	EXPECT_LE(Widget::getNumVisits(), lifetimeBound);
	for(Widget *w : labels) delete w;
	delete box;
}

TEST_F(LifetimeTest, QueuedCallbacksGoWithTheirWidgetsWithoutASearch) {
	// every label queues its GUI_SHOW when added; all die before the queue runs
	WidgetVBox *box = new WidgetVBox(gui);
	gui->addChild(box);
	std::vector<Widget*> labels;
	int runs = 0;
	for(int i = 0; i < lifetimeCount; i++) {
		labels.push_back(new WidgetLabel(gui, "label"));
		labels.back()->setCallback(GUI_SHOW, makeCallback([&runs](Widget *) { runs++; }));
	}
	Widget::clearNumVisits();
	for(Widget *w : labels) box->addChild(w);
	// queued once each: a second show of the same pair is not queued again
	labels[0]->runCallback(GUI_SHOW);
	for(int i = 0; i < lifetimeCount; i += 2) delete labels[i];
	// an odd label drops its callback object, and with it its queued entry
	labels[1]->setCallback(GUI_SHOW, nullptr);
	EXPECT_LE(Widget::getNumVisits(), lifetimeBound);
	frame(-100, -100);
	EXPECT_EQ(runs, lifetimeCount / 2 - 1);
	// the next frame runs nothing again
	frame(-100, -100);
	EXPECT_EQ(runs, lifetimeCount / 2 - 1);
	for(int i = 1; i < lifetimeCount; i += 2) delete labels[i];
	delete box;
}

TEST_F(LifetimeTest, DeletedWidgetLeavesNoTabLinks) {
	// a, b, c of the test Gui, d of a second Gui, e of none
	TestGui other;
	struct Case { const char *name; std::vector<std::pair<int, int>> links; int deleted; };
	const Case cases[] = {
		{ "next deleted", { { 0, 1 } }, 1 },
		{ "previous deleted", { { 0, 1 } }, 0 },
		{ "relinked: both old and new targets name the deleted one back", { { 0, 1 }, { 0, 2 } }, 0 },
		{ "two widgets name the deleted one", { { 0, 1 }, { 2, 1 } }, 1 },
		{ "a ring", { { 0, 1 }, { 1, 2 }, { 2, 0 } }, 1 },
		{ "a link to itself", { { 1, 1 }, { 0, 1 } }, 1 },
		{ "unlinked before", { { 0, 1 }, { 0, -1 } }, 1 },
		{ "across GUIs", { { 3, 1 }, { 1, 4 }, { 4, 3 } }, 1 },
		{ "a widget of no GUI", { { 4, 0 }, { 0, 4 } }, 4 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Widget *w[5] = { new Widget(WIDGET_EXTEND, gui), new Widget(WIDGET_EXTEND, gui), new Widget(WIDGET_EXTEND, gui),
			new Widget(WIDGET_EXTEND, &other), new Widget(WIDGET_EXTEND, nullptr) };
		for(auto &l : c.links) w[l.first]->setNextFocus(l.second < 0 ? nullptr : w[l.second]);
		Widget *dead = w[c.deleted];
		// what the survivors should keep: their links to anything but the dead widget
		Widget *next[5], *previous[5];
		for(int i = 0; i < 5; i++) {
			next[i] = (w[i]->getNextFocus() == dead) ? nullptr : w[i]->getNextFocus();
			previous[i] = (w[i]->getPreviousFocus() == dead) ? nullptr : w[i]->getPreviousFocus();
		}
		delete dead;
		w[c.deleted] = nullptr;
		for(int i = 0; i < 5; i++) {
			if(w[i] == nullptr) continue;
			EXPECT_EQ(w[i]->getNextFocus(), next[i]) << i;
			EXPECT_EQ(w[i]->getPreviousFocus(), previous[i]) << i;
		}
		// the survivors die in turn without touching the dead one
		for(int i = 0; i < 5; i++) delete w[i];
	}
}

// searches that looked at a probe
long long lifetimeSearches = 0;

// a child that counts the searches looking at it and notes its updates; an
// update runs the probe's action once
class LifetimeProbe : public Widget {
	public:
		LifetimeProbe(Gui *gui, int num, std::vector<int> &updated) : Widget(WIDGET_EXTEND, gui), num(num), updated(updated) { }
		int isChild(const Widget *widget) const override {
			lifetimeSearches++;
			return Widget::isChild(widget);
		}
		void update(float) override {
			updated.push_back(num);
			std::function<void()> run = action;
			action = nullptr;
			if(run) run();
		}
		int keyPress(unsigned int key) override {
			updated.push_back(num);
			std::function<void()> run = action;
			action = nullptr;
			if(run) run();
			return Widget::keyPress(key);
		}
		std::function<void()> action;
		int num;
		std::vector<int> &updated;
};

/* A callback in the first child's update changes the box: the update goes
 * on with the children still under the box, each looked up without a
 * search of the box (a search per child made the frame quadratic), except
 * where a child may have gone deeper into it.
 */
TEST_F(LifetimeTest, UpdateAfterACallbackChangedTheBoxDoesNotSearchPerChild) {
	struct Case { const char *name; int action; bool bounded; };
	// 0 deletes every other later child, 1 removes the later children and
	// keeps them, 2 replaces them with new ones, 3 moves them into a box
	// inside, 4 deletes them all
	const Case cases[] = {
		{ "every other later child deleted", 0, true },
		{ "later children removed, kept alive", 1, true },
		{ "later children replaced by new ones", 2, true },
		{ "later children moved into a box inside", 3, false },
		{ "later children deleted", 4, true },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		WidgetVBox *box = new WidgetVBox(gui);
		WidgetVBox *inner = new WidgetVBox(gui);
		std::vector<int> updated;
		std::vector<LifetimeProbe*> probes;
		for(int i = 0; i < lifetimeCount; i++) {
			probes.push_back(new LifetimeProbe(gui, i, updated));
			box->addChild(probes.back());
		}
		box->addChild(inner);
		std::vector<LifetimeProbe*> added;
		probes[0]->action = [&] {
			for(int i = 1; i < lifetimeCount; i++) {
				if(c.action == 0 && i % 2) { delete probes[i]; probes[i] = nullptr; }
				if(c.action == 1 || c.action == 2) box->removeChild(probes[i]);
				if(c.action == 3) inner->addChild(probes[i]);
				if(c.action == 4) { delete probes[i]; probes[i] = nullptr; }
			}
			for(int i = 0; c.action == 2 && i < lifetimeCount; i++) {
				added.push_back(new LifetimeProbe(gui, lifetimeCount + i, updated));
				box->addChild(added.back());
			}
		};
		lifetimeSearches = 0;
		box->update(0.0f);
		if(c.bounded) { EXPECT_LE(lifetimeSearches, lifetimeBound); }
		// who was updated, in order: the survivors once; the moved ones by
		// this walk and again by the inner box, as before
		std::vector<int> expected = { 0 };
		for(int i = 2; c.action == 0 && i < lifetimeCount; i += 2) expected.push_back(i);
		for(int pass = 0; c.action == 3 && pass < 2; pass++) for(int i = 1; i < lifetimeCount; i++) expected.push_back(i);
		EXPECT_EQ(updated, expected);
		for(LifetimeProbe *p : probes) delete p;
		for(LifetimeProbe *p : added) delete p;
		delete inner;
		delete box;
	}
}

/* A child's key handling deletes the children after it (or every other
 * one): the box passes the key on to the survivors only, and reads nothing
 * of the deleted ones.
 */
TEST_F(LifetimeTest, KeyPressAfterAChildDeletedItsSiblings) {
	for(int step : { 1, 2 }) {
		SCOPED_TRACE(step == 1 ? "all later children" : "every other later child");
		WidgetVBox *box = new WidgetVBox(gui);
		std::vector<int> pressed;
		std::vector<LifetimeProbe*> probes;
		for(int i = 0; i < 8; i++) {
			probes.push_back(new LifetimeProbe(gui, i, pressed));
			box->addChild(probes.back());
		}
		probes[0]->action = [&] {
			for(int i = 1; i < 8; i += step) {
				delete probes[i];
				probes[i] = nullptr;
			}
		};
		box->keyPress(APP_KEY_DOWN);
		std::vector<int> expected = { 0 };
		for(int i = 2; step == 2 && i < 8; i += 2) expected.push_back(i);
		EXPECT_EQ(pressed, expected);
		for(LifetimeProbe *p : probes) delete p;
		delete box;
	}
}

} // namespace

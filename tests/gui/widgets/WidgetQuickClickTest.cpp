// A quick click (the press and the release in one frame's input, as on a
// slow renderer) does what a held click does, widget by widget: the caret of
// an edit line, tabs, tree rows, spin boxes, menu entries and the menu bar.

#include "gui/containers/WidgetVBox.h"
#include "gui/containers/WidgetTabBox.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/widgets/WidgetMenuBar.h"
#include "gui/widgets/WidgetMenuBox.h"
#include "gui/widgets/WidgetSpinBox.h"
#include "gui/widgets/WidgetTreeBox.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

class QuickClickTest : public WidgetTest {
	protected:
		// the pointer comes to the spot, then a click held for two frames
		// or pressed and released within one
		void click(int x, int y, int quick) {
			frame(x, y, 0);
			frame(x, y, APP_BUTTON_LEFT);
			if(quick == 0) frame(x, y, APP_BUTTON_LEFT);
			frame(x, y, 0);
		}
};

/* The edit line used to place its caret only from the frame after the press
 * on, by when a quick click was over: the caret stayed where it was.
 */
TEST_F(QuickClickTest, EditLineCaret) {
	struct Case { int x; int focused; } cases[] = {
		{ 2, 1 }, { 2, 0 }, { 20, 1 }, { 20, 0 }, { 33, 0 }, { 190, 1 },
	};
	for(const Case &c : cases) {
		int cursor[2] = { -1, -1 };
		for(int quick = 0; quick < 2; quick++) {
			WidgetEditLine *line = new WidgetEditLine(gui, "abcdefgh");
			line->setWidth(200);
			gui->addChild(line, GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
			settle();
			if(c.focused) line->setFocus();
			frame(-100, -100);
			click(c.x, 5, quick);
			EXPECT_EQ(Gui::getFocus(), (Widget*)line);
			cursor[quick] = line->getCursor();
			Gui::setFocus(nullptr);
			delete line;
		}
		EXPECT_EQ(cursor[1], cursor[0]) << c.x << " " << c.focused;
		EXPECT_EQ(cursor[0], (c.x < 8) ? 0 : (c.x > 100) ? 8 : cursor[0]) << c.x;
	}
}

// tabs, tree rows and spin boxes act on the press, and so on a quick click
TEST_F(QuickClickTest, TabsRowsAndSpinBoxes) {
	std::string seen[2];
	for(int quick = 0; quick < 2; quick++) {
		WidgetTabBox *tabs = new WidgetTabBox(gui);
		tabs->addTab("one");
		tabs->addTab("two");
		gui->addChild(tabs, GUI_ALIGN_OVERLAP);
		tabs->setPosition(0, 0);
		WidgetTreeBox *tree = new WidgetTreeBox(gui);
		tree->addItem("r0");
		tree->addItem("r1");
		tree->addItem("r2");
		gui->addChild(tree, GUI_ALIGN_OVERLAP);
		tree->setPosition(0, 100);
		WidgetSpinBox *spin = new WidgetSpinBox(gui, 0, 10, 5);
		gui->addChild(spin, GUI_ALIGN_OVERLAP);
		spin->setPosition(300, 100);
		settle();
		tabs->arrange();
		click(tabs->getWidth() - 3, 3, quick);
		click(20, 100 + tree->getHeight() * 5 / 6, quick);
		click(302, 102, quick);
		seen[quick] = std::to_string(tabs->getCurrentTab()) + " " + std::to_string(tree->getCurrentItem()) + " " + std::to_string(spin->getValue());
		Gui::setFocus(nullptr);
		delete spin;
		delete tree;
		delete tabs;
	}
	EXPECT_EQ(seen[0], "1 2 6");
	EXPECT_EQ(seen[1], seen[0]);
}

// a menu opened from the bar by a click, then an entry chosen by a click
TEST_F(QuickClickTest, MenuBarAndEntries) {
	std::string seen[2];
	for(int quick = 0; quick < 2; quick++) {
		WidgetVBox *box = new WidgetVBox(gui);
		gui->addChild(box, GUI_ALIGN_EXPAND);
		WidgetMenuBar *bar = new WidgetMenuBar(gui);
		box->addChild(bar, GUI_ALIGN_LEFT);
		WidgetMenuBox *file = new WidgetMenuBox(gui);
		file->addItem("open");
		file->addItem("quit");
		bar->addItem("File", file);
		watch(file, "file", { GUI_CLICKED });
		settle();
		click(5, 5, quick);
		frame(5, 5, 0);
		std::string opened = std::to_string(bar->isItemOpened(0));
		int y = bar->getHeight() + gui->getBorderHeight() / 2 + 14 + 5;
		click(10, y, quick);
		frame(-1, -1);
		seen[quick] = opened + " " + std::to_string(file->getCurrentItem()) + " " + callsText();
		Gui::setFocus(nullptr);
		Gui::setMouseGrab(0);
		delete file;
		delete bar;
		delete box;
	}
	EXPECT_EQ(seen[0], "1 1 file CLICKED;");
	EXPECT_EQ(seen[1], seen[0]);
}

} // namespace

// The list box: size, windowed drawing, keys, single and multi-selection
// with Ctrl and Shift, removal, icons and indices out of range.

#include "gui/containers/WidgetVBox.h"
#include "gui/widgets/WidgetListBox.h"
#include "gui/containers/WidgetScrollBox.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;
using test_common::logOf;

namespace {

class ListBoxTest : public WidgetTest {
	protected:
		void SetUp() override {
			WidgetTest::SetUp();
			list = new WidgetListBox(gui);
			for(int i = 0; i < 10; i++) list->addItem(("row" + std::to_string(i)).c_str(), -1);
			gui->addChild(list, GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
			settle();
		}
		void TearDown() override {
			delete list;
			WidgetTest::TearDown();
		}
		FixedFont *font() { return static_cast<FixedFont*>(gui->getFont()); }
		// the rows a render draws, as their texts
		std::string drawnRows(int x0, int y0, int x1, int y1) {
			font()->draws.clear();
			list->render(x0, y0, x1, y1);
			std::string ret;
			for(auto &d : font()->draws) ret += std::string(d.text.begin(), d.text.end()) + ";";
			return ret;
		}
		void press(int row, int buttons = APP_BUTTON_LEFT) {
			frame(2, row * 14 + 3, buttons);
			frame(2, row * 14 + 3, buttons);
			frame(2, row * 14 + 3, 0);
		}
		WidgetListBox *list = nullptr;
};

TEST_F(ListBoxTest, SizeAndWindowedDrawing) {
	EXPECT_EQ(list->getHeight(), 140);
	EXPECT_EQ(list->getWidth(), 4 * 8);
	EXPECT_EQ(drawnRows(0, 20, 100, 60), "row1;row2;row3;row4;");
	EXPECT_EQ(drawnRows(0, -100, 100, -50), "");
	// a font size of 0 divides nothing by zero
	gui->setDefaultSize(0);
	list->setItemText(0, "x");
	frame(3, 3, APP_BUTTON_LEFT);
	frame(3, 3, 0);
	list->render(0, 0, 100, 100);
	gui->setDefaultSize(14);
}

TEST_F(ListBoxTest, KeysInSingleSelection) {
	watch(list, "list", { GUI_CHANGED });
	list->setFocus();
	struct Case { int key; int expected; } cases[] = {
		{ APP_KEY_DOWN, 0 }, { APP_KEY_END, 9 }, { APP_KEY_HOME, 0 }, { APP_KEY_DOWN, 1 },
		{ APP_KEY_DOWN, 2 }, { APP_KEY_PGDOWN, 6 }, { APP_KEY_PGDOWN, 9 }, { APP_KEY_PGUP, 5 }, { APP_KEY_UP, 4 },
	};
	for(const Case &c : cases) {
		EXPECT_EQ(list->getKeyActivity(c.key), 1);
		gui->keyPress(c.key);
		EXPECT_EQ(list->getCurrentItem(), c.expected) << c.key;
	}
	frame(-1, -1);
	EXPECT_EQ(callsText(), "list CHANGED;");
	// an empty list: the steps leave it at -1
	list->clear();
	gui->keyPress(APP_KEY_DOWN);
	gui->keyPress(APP_KEY_PGUP);
	EXPECT_EQ(list->getCurrentItem(), -1);
}

TEST_F(ListBoxTest, MouseAndMultiSelection) {
	press(3);
	EXPECT_EQ(list->getCurrentItem(), 3);
	EXPECT_STREQ(list->getCurrentItemText(), "row3");
	list->setMultiSelection(1);
	press(2);
	EXPECT_EQ(list->getNumSelectedItems(), 1);
	EXPECT_EQ(list->getSelectedItem(0), 2);
	frame(-1, -1);
	calls.clear();
	watch(list, "list", { GUI_CHANGED });
	// Shift on row 5, held for one more check: rows 2 to 5, CHANGED queued once
	app->keys.insert(APP_KEY_SHIFT);
	press(5);
	app->keys.clear();
	ASSERT_EQ(list->getNumSelectedItems(), 4);
	for(int i = 0; i < 4; i++) EXPECT_EQ(list->getSelectedItem(i), 2 + i);
	EXPECT_EQ(callsText(), "list CHANGED;");
	// Ctrl on row 4 deselects it and makes it the anchor
	app->keys.insert(APP_KEY_CTRL);
	press(4);
	app->keys.clear();
	EXPECT_EQ(list->isItemSelected(4), 0);
	EXPECT_EQ(list->getCurrentItem(), 4);
	// a press below the last row of a list taller than its rows selects
	// nothing and holds grab 4
	gui->addChild(list, GUI_ALIGN_EXPAND);
	settle();
	frame(2, 300, APP_BUTTON_LEFT);
	frame(2, 300, APP_BUTTON_LEFT);
	EXPECT_EQ(Gui::getMouseGrab(), 4);
	frame(2, 300, 0);
	EXPECT_EQ(list->getNumSelectedItems(), 3);
	// a plain click on the only selected current row fires nothing
	press(7);
	callsText();
	press(7);
	EXPECT_EQ(callsText(), "");
}

TEST_F(ListBoxTest, RemovalAndBadIndices) {
	list->setMultiSelection(1);
	list->setItemSelected(1, 1);
	list->setItemSelected(3, 1);
	list->removeItem(2);
	ASSERT_EQ(list->getNumSelectedItems(), 2);
	EXPECT_EQ(list->getSelectedItem(0), 1);
	EXPECT_EQ(list->getSelectedItem(1), 2);
	list->setCurrentItem(0);
	list->removeItem(0);
	EXPECT_EQ(list->getCurrentItem(), -1);
	// out of range: refused, getters give null or -1
	int count = list->getNumItems();
	list->removeItem(count);
	list->removeItem(-1);
	list->setItemText(99, "x");
	list->setItemSelected(99, 1);
	EXPECT_EQ(list->getNumItems(), count);
	EXPECT_EQ(list->getItemText(99), nullptr);
	EXPECT_EQ(list->getItemTexture(-5), -1);
	EXPECT_EQ(list->isItemSelected(99), 0);
	EXPECT_EQ(list->getSelectedItem(10), -1);
	list->setCurrentItem(50);
	EXPECT_EQ(list->getCurrentItemText(), nullptr);
	list->render();
}

TEST_F(ListBoxTest, IconRowsAndShowInScrollBox) {
	// a 16 x 64 strip at size 14: 16-pixel rows, icon 3 at t 0.75 to 1
	Image image;
	ASSERT_TRUE(image.create2D(16, 64, IMAGE_FORMAT_RGBA8));
	list->setImage(image);
	list->setItemTexture(0, 3);
	list->arrange();
	EXPECT_EQ(list->getHeight(), 160);
	size_t start = ffp->batches.size();
	list->render(0, 0, 100, 10);
	ASSERT_GT(ffp->batches.size(), start);
	const auto &v = ffp->batches.back().vertex;
	ASSERT_GE(v.size(), 4u);
	EXPECT_FLOAT_EQ(v[0].texcoord[1], 0.75f);
	EXPECT_FLOAT_EQ(v[1].texcoord[1], 1.0f);
	list->destroy();
	EXPECT_NE(list->getImage().isLoaded(), 0);
	
	// showItem scrolls the containing scroll box
	gui->removeChild(list);
	WidgetScrollBox *scroll = new WidgetScrollBox(gui);
	scroll->setWidth(100);
	scroll->setHeight(50);
	scroll->addChild(list, GUI_ALIGN_EXPAND);
	gui->addChild(scroll, GUI_ALIGN_LEFT);
	settle();
	list->showItem(8);
	EXPECT_GT(scroll->getVScrollValue(), 0);
	scroll->removeChild(list);
	delete scroll;
}

} // namespace

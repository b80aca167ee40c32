// The combo box: items and the current one, the drop-down clicks, removal
// and indices out of range.

#include "gui/widgets/WidgetComboBox.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

class ComboBoxTest : public WidgetTest {
	protected:
		void SetUp() override {
			WidgetTest::SetUp();
			combo = new WidgetComboBox(gui);
			gui->addChild(combo, GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
			watch(combo, "combo", { GUI_CHANGED, GUI_CLICKED, GUI_DOUBLE_CLICKED });
			settle();
		}
		void TearDown() override {
			delete combo;
			WidgetTest::TearDown();
		}
		void click(int x, int y) {
			frame(x, y, APP_BUTTON_LEFT);
			frame(x, y, 0);
		}
		// the y of a list row's middle
		int rowY(int row) { return combo->getHeight() + gui->getBorderHeight() / 2 + row * 14 + 7; }
		WidgetComboBox *combo = nullptr;
};

TEST_F(ComboBoxTest, ItemsAndCurrent) {
	combo->addItem("alpha");
	combo->addItem("beta");
	combo->addItem("gamma");
	frame(-1, -1);
	EXPECT_EQ(combo->getCurrentItem(), 0);
	EXPECT_EQ(callsText(), "");
	combo->setCurrentItem(0);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "");
	combo->setCurrentItem(7);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "combo CHANGED;");
	EXPECT_EQ(combo->getCurrentItemText(), nullptr);
	combo->setCurrentItem(3 - 3);
	frame(-1, -1);
	callsText();
	
	// removing the current item 0 leaves none; current 2 removed: 1
	combo->removeItem(0);
	EXPECT_EQ(combo->getCurrentItem(), -1);
	combo->setCurrentItem(1);
	combo->removeItem(1);
	EXPECT_EQ(combo->getCurrentItem(), 0);
	combo->removeItem(5);
	combo->removeItem(-1);
	combo->setItemText(9, "x");
	EXPECT_EQ(combo->getNumItems(), 1);
	EXPECT_EQ(combo->getItemText(9), nullptr);
	EXPECT_EQ(combo->getItemTexture(9), -1);
	frame(-1, -1);
	callsText();
}

TEST_F(ComboBoxTest, DropDownClicks) {
	combo->addItem("alpha");
	combo->addItem("beta");
	combo->addItem("gamma");
	settle();
	EXPECT_EQ(combo->getHeight(), 14 + 14 / 8 + gui->getBorderHeight());
	// press and release on the box: the list opens and stays open
	click(5, 5);
	EXPECT_TRUE(combo->isOpened());
	EXPECT_EQ(Gui::getMouseGrab(), 2);
	// a second click on row 2: CLICKED then CHANGED, the list closes
	click(5, rowY(2));
	EXPECT_EQ(combo->getCurrentItem(), 2);
	EXPECT_FALSE(combo->isOpened());
	EXPECT_EQ(callsText(), "combo CLICKED;combo CHANGED;");
	// a second click on the current row or outside closes it silently
	click(5, 5);
	click(5, rowY(2));
	click(5, 5);
	click(600, 400);
	EXPECT_FALSE(combo->isOpened());
	EXPECT_EQ(combo->getCurrentItem(), 2);
	// just above the first row chooses nothing
	click(5, 5);
	click(5, combo->getHeight());
	EXPECT_EQ(combo->getCurrentItem(), 2);
	EXPECT_EQ(callsText(), "");
	// losing the focus closes it at once
	click(5, 5);
	EXPECT_TRUE(combo->isOpened());
	Gui::setMouseGrab(0);
	Gui::setFocus(nullptr);
	frame(-1, -1);
	EXPECT_FALSE(combo->isOpened());
	// a double click fires its callback
	click(5, 5);
	click(5, 5);
	frame(5, 5, APP_BUTTON_DCLICK);
	frame(5, 5, 0);
	EXPECT_EQ(callsText(), "combo DOUBLE_CLICKED;");
}

} // namespace

// The menu box and the menu bar: sizes, clicks, dismissal, sub-menus, the
// bar's titles and a menu a script deleted while the bar held it.

#include "render/Texture.h"
#include "gui/containers/WidgetVBox.h"
#include "gui/widgets/WidgetMenuBox.h"
#include "gui/widgets/WidgetMenuBar.h"
#include "gui/WidgetHarness.h"

using namespace gui_test;

namespace {

class MenuTest : public WidgetTest {
	protected:
		void click(int x, int y, int button = APP_BUTTON_LEFT) {
			frame(x, y, button);
			frame(x, y, button);
			frame(x, y, 0);
		}
};

TEST_F(MenuTest, MenuBoxSizeAndClicks) {
	WidgetMenuBox *menu = new WidgetMenuBox(gui);
	menu->setSpace(-3, -1);
	EXPECT_EQ(menu->getSpaceX(), 0);
	EXPECT_EQ(menu->getSpaceY(), 0);
	menu->setSpace(4, 2);
	menu->addItem("one");
	menu->addItem("two");
	menu->addItem("three");
	menu->setItemSeparator(1, 1);
	menu->arrange();
	int sh = gui->getTexture(Gui::TEXTURE_HSPACER)->getHeight();
	int bh = gui->getBorderHeight();
	// the gap after the last entry counts too
	EXPECT_EQ(menu->getHeight(), 14 * 3 + (2 + sh + 2) + bh);
	
	gui->addChild(menu, GUI_ALIGN_OVERLAP);
	menu->setPosition(100, 100);
	menu->setFocus();
	watch(menu, "menu", { GUI_CLICKED });
	settle();
	EXPECT_EQ(Gui::getMouseGrab(), 1);
	// the second entry
	int y1 = 100 + bh / 2 + 1 + 14 + 2 + 5;
	click(110, y1);
	EXPECT_EQ(menu->getCurrentItem(), 1);
	EXPECT_EQ(callsText(), "menu CLICKED;");
	// a release inside on no entry (the frame) fires nothing
	frame(-1, -1);
	click(110, 100);
	EXPECT_EQ(menu->getCurrentItem(), -1);
	EXPECT_EQ(callsText(), "");
	// a right click anywhere dismisses
	frame(-1, -1);
	click(500, 400, APP_BUTTON_RIGHT);
	EXPECT_EQ(callsText(), "menu CLICKED;");
	EXPECT_EQ(menu->getCurrentItem(), -1);
	// a disabled entry cannot be chosen
	menu->setItemEnabled(0, 0);
	frame(-1, -1);
	click(110, 100 + bh / 2 + 5);
	EXPECT_EQ(menu->getCurrentItem(), -1);
	EXPECT_EQ(menu->getItemText(9), nullptr);
	EXPECT_EQ(menu->getItemMenu(-1), nullptr);
	delete menu;
}

// A requested size larger than the entries frames the whole box: a release
// on an entry's row far right of its text still chooses it, and one below
// the last entry but inside the requested height is inside, not a dismissal.
TEST_F(MenuTest, MenuBoxRequestedSizeFramesTheBox) {
	WidgetMenuBox *menu = new WidgetMenuBox(gui);
	menu->addItem("one");
	menu->addItem("two");
	menu->setWidth(200);
	menu->setHeight(150);
	menu->arrange();
	EXPECT_EQ(menu->getWidth(), 200);
	EXPECT_EQ(menu->getHeight(), 150);
	
	gui->addChild(menu, GUI_ALIGN_OVERLAP);
	menu->setPosition(100, 100);
	menu->setFocus();
	watch(menu, "menu", { GUI_CLICKED });
	settle();
	int bh = gui->getBorderHeight();
	click(100 + 150, 100 + bh / 2 + 5);
	EXPECT_EQ(menu->getCurrentItem(), 0);
	EXPECT_EQ(callsText(), "menu CLICKED;");
	frame(-1, -1);
	click(100 + 150, 100 + 120);
	EXPECT_EQ(menu->getCurrentItem(), -1);
	EXPECT_EQ(callsText(), "");
	delete menu;
}

TEST_F(MenuTest, MenuBarShowsAndHides) {
	WidgetVBox *box = new WidgetVBox(gui);
	gui->addChild(box, GUI_ALIGN_EXPAND);
	WidgetMenuBar *bar = new WidgetMenuBar(gui);
	box->addChild(bar, GUI_ALIGN_LEFT);
	WidgetMenuBox *file = new WidgetMenuBox(gui);
	file->addItem("open");
	file->addItem("quit");
	WidgetMenuBox *edit = new WidgetMenuBox(gui);
	edit->addItem("copy");
	bar->addItem("File", file);		// 4 letters: 32 + 7
	bar->addItem("Edit", edit);
	bar->addItem("None", nullptr);
	watch(file, "file", { GUI_CLICKED });
	settle();
	bar->arrange();
	EXPECT_GE(bar->getWidth(), 39 * 3 + 14 * 2);
	
	// press on a title shows its menu under it
	frame(5, 5, APP_BUTTON_LEFT);
	frame(5, 5, APP_BUTTON_LEFT);
	EXPECT_EQ(bar->isItemOpened(0), 1);
	EXPECT_EQ(file->getParent(), box);
	EXPECT_EQ(file->getPositionY(), bar->getHeight());
	// dragging onto the next title swaps the menus
	frame(45, 5, APP_BUTTON_LEFT);
	frame(45, 5, APP_BUTTON_LEFT);
	EXPECT_EQ(bar->isItemOpened(0), 0);
	EXPECT_EQ(bar->isItemOpened(1), 1);
	EXPECT_EQ(edit->getPositionX(), 39);
	frame(5, 5, APP_BUTTON_LEFT);
	frame(5, 5, 0);
	frame(5, 5, 0);
	EXPECT_EQ(Gui::getFocus(), (Widget*)file);
	// an entry click fires CLICKED, hides the menu and refocuses the bar
	click(10, bar->getHeight() + gui->getBorderHeight() / 2 + 5);
	frame(-1, -1);
	EXPECT_EQ(callsText(), "file CLICKED;");
	EXPECT_EQ(bar->isItemOpened(0), 0);
	EXPECT_EQ(Gui::getFocus(), (Widget*)bar);
	
	// a menu a script deleted while shown is skipped, never touched
	frame(5, 5, APP_BUTTON_LEFT);
	frame(5, 5, APP_BUTTON_LEFT);
	EXPECT_EQ(bar->isItemOpened(0), 1);
	delete file;
	frame(45, 5, APP_BUTTON_LEFT);
	frame(45, 5, 0);
	frame(-1, -1);
	bar->clear();
	EXPECT_EQ(bar->getNumItems(), 0);
	delete edit;
	delete bar;
	delete box;
}

} // namespace

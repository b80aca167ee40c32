/* WidgetMenuBar: a row of menu titles, each showing its menu box under it
 * while the user presses on it or moves over the bar with a menu open.
 *
 * The bar adds the menu boxes to its parent (or the Gui) to show them and
 * removes them to hide them; a menu box a script deleted is skipped.
 */

#ifndef __VELMORA_WIDGET_MENU_BAR_H__
#define __VELMORA_WIDGET_MENU_BAR_H__

#include "gui/Widget.h"

class WidgetMenuBox;

/*
 */
class WidgetMenuBar : public Widget {
	public:
		WidgetMenuBar(Gui *gui,int x = 0,int y = 0);
		~WidgetMenuBar() override;
		
		// indices outside the list are refused (null back)
		void addItem(const char *text,WidgetMenuBox *menu = nullptr);
		void removeItem(int item);
		void clear();
		int getNumItems() const { return item_list.size(); }
		void setItemText(int item,const char *text);
		const char *getItemText(int item) const;
		void setItemMenu(int item,WidgetMenuBox *menu);
		WidgetMenuBox *getItemMenu(int item) const;
		int isItemOpened(int item) const;
		
		void checkCallbacks(int x,int y) override;
		void arrange() override;
		void render() override;
		
	private:
		
		struct Item {
			String text;
			int title_width;
			int title_height;
			int opened;
			WidgetMenuBox *menu;
		};
		
		int is_valid(int item) const { return item >= 0 && item < item_list.size(); }
		// the held menu, or null when it is gone
		WidgetMenuBox *get_menu(const Item &item) const;
		void show_menu(int item,int left);
		void hide_menu(int item);
		
		Vector<Item> item_list;
};

#endif /* __VELMORA_WIDGET_MENU_BAR_H__ */

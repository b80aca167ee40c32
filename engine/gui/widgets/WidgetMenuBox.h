/* WidgetMenuBox: a pop-up column of entries, each a text with an optional
 * icon, that can be disabled, be followed by a separator or open a further
 * menu to its right.
 *
 * While it has the focus it holds the mouse: the next click is its own and
 * runs GUI_CLICKED with the chosen entry, or -1 when it dismisses the menu.
 * Whoever showed it hides it.
 */

#ifndef __VELMORA_WIDGET_MENU_BOX_H__
#define __VELMORA_WIDGET_MENU_BOX_H__

#include "gui/Widget.h"
#include "gui/widgets/WidgetItemImage.h"

/*
 */
class WidgetMenuBox : public Widget {
	public:
		WidgetMenuBox(Gui *gui,int x = 0,int y = 0);
		~WidgetMenuBox() override;
		
		// negative values become 0
		void setSpace(int x,int y);
		int getSpaceX() const { return space_x; }
		int getSpaceY() const { return space_y; }
		
		// indices outside the list are refused (null, 0 or -1 back)
		void addItem(const char *text,int texture = -1);
		void removeItem(int item);
		void clear();
		int getNumItems() const { return item_list.size(); }
		void setItemText(int item,const char *text);
		const char *getItemText(int item) const;
		void setItemEnabled(int item,int enabled);
		int isItemEnabled(int item) const;
		void setItemTexture(int item,int texture);
		int getItemTexture(int item) const;
		void setItemSeparator(int item,int separator);
		int getItemSeparator(int item) const;
		void setItemMenu(int item,WidgetMenuBox *menu);
		WidgetMenuBox *getItemMenu(int item) const;
		int getCurrentItem() const { return current; }
		const char *getCurrentItemText() const;
		
		void setTexture(const char *name) { icons.setTexture(gui,name); }
		const char *getTexture() const { return icons.getTexture(); }
		void setImage(const Image &image) { icons.setImage(gui,image); }
		const Image &getImage() const { return icons.getImage(); }
		void setResource(const char **resource) { icons.setResource(gui,resource); }
		const char **getResource() const { return icons.getResource(); }
		
		void checkCallbacks(int x,int y) override;
		void arrange() override;
		void destroy() override;
		void render() override;
		
	private:
		
		struct Item {
			String text;
			int enabled;
			int texture;
			int separator;
			WidgetMenuBox *menu;
		};
		
		int is_valid(int item) const { return item >= 0 && item < item_list.size(); }
		int get_gap(int item) const;
		int get_y(int item) const;
		// the enabled entry whose band holds the point, -1 for none
		int get_item(int x,int y) const;
		void show_menu(WidgetMenuBox *menu,int x,int y);
		void hide_menu(WidgetMenuBox *menu);
		
		int space_x;
		int space_y;
		WidgetItemImage icons;
		int current;
		Vector<Item> item_list;
};

#endif /* __VELMORA_WIDGET_MENU_BOX_H__ */

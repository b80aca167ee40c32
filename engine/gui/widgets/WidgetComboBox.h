/* WidgetComboBox: one line showing the current item of a list; a click
 * opens the list under the box, a second click on a row picks it.
 *
 * While the box has the focus the shared mouse grab carries the list's
 * state: 0 closed, 1 opened by a press still held, 2 open, 3 a second press
 * held.
 */

#ifndef __VELMORA_WIDGET_COMBO_BOX_H__
#define __VELMORA_WIDGET_COMBO_BOX_H__

#include "gui/Widget.h"
#include "gui/widgets/WidgetItemImage.h"

/*
 */
class WidgetComboBox : public Widget {
	public:
		WidgetComboBox(Gui *gui);
		~WidgetComboBox() override;
		
		// the first item added becomes current without a callback
		void addItem(const char *text,int texture = -1);
		// indices outside the list are refused (null or -1 back)
		void removeItem(int item);
		void clear();
		int getNumItems() const { return item_list.size(); }
		void setItemText(int item,const char *text);
		const char *getItemText(int item) const;
		void setItemTexture(int item,int texture);
		int getItemTexture(int item) const;
		
		void setCurrentItem(int item);
		int getCurrentItem() const { return current; }
		const char *getCurrentItemText() const;
		int isOpened() const { return opened; }
		
		void setTexture(const char *name) { icons.setTexture(gui,name); }
		const char *getTexture() const { return icons.getTexture(); }
		void setImage(const Image &image) { icons.setImage(gui,image); }
		const Image &getImage() const { return icons.getImage(); }
		void setResource(const char **resource) { icons.setResource(gui,resource); }
		const char **getResource() const { return icons.getResource(); }
		
		void checkCallbacks(int x,int y) override;
		void arrange() override;
		void expand(int width,int height) override;
		void destroy() override;
		void render() override;
		
	private:
		
		struct Item {
			String text;
			int texture;
		};
		
		int is_valid(int item) const { return item >= 0 && item < item_list.size(); }
		// the list row under a box-relative y, -1 for none
		int get_row(int y) const;
		void render_icon(int item,int x,int y,int size,const vec4 &color);
		
		WidgetItemImage icons;
		int opened;
		double open_time;
		int current;
		Vector<Item> item_list;
		int item_width;
		int line_height;
};

#endif /* __VELMORA_WIDGET_COMBO_BOX_H__ */

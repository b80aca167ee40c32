/* WidgetListBox: a column of rows, each a text with an optional icon.
 *
 * One current row and a set of selected rows; single selection moves the
 * current row, multi-selection edits the set with plain, Ctrl and Shift
 * clicks. It draws only rows and the highlight and is made to sit in a
 * scroll box, which clips it and scrolls when a row asks to be shown.
 */

#ifndef __VELMORA_WIDGET_LIST_BOX_H__
#define __VELMORA_WIDGET_LIST_BOX_H__

#include "gui/Widget.h"
#include "gui/widgets/WidgetItemImage.h"

/*
 */
class WidgetListBox : public Widget {
	public:
		WidgetListBox(Gui *gui);
		~WidgetListBox() override;
		
		void setMultiSelection(int multi) { multi_selection = multi; }
		int isMultiSelection() const { return multi_selection; }
		
		// rows; indices outside the list are refused (null or -1 back)
		void addItem(const char *text,int texture = -1);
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
		
		void setItemSelected(int item,int selected);
		int isItemSelected(int item) const;
		int getNumSelectedItems() const { return selection.size(); }
		int getSelectedItem(int num) const;
		void clearSelection();
		
		// scrolls the containing boxes to the row
		void showItem(int item);
		
		void setTexture(const char *name) { icons.setTexture(gui,name); }
		const char *getTexture() const { return icons.getTexture(); }
		void setImage(const Image &image) { icons.setImage(gui,image); }
		const Image &getImage() const { return icons.getImage(); }
		void setResource(const char **resource) { icons.setResource(gui,resource); }
		const char **getResource() const { return icons.getResource(); }
		
		void checkCallbacks(int x,int y) override;
		int keyPress(unsigned int key) override;
		int getKeyActivity(unsigned int key) const override;
		void arrange() override;
		void expand(int width,int height) override;
		void destroy() override;
		void render(int x0,int y0,int x1,int y1) override;
		void render() override;
		
	private:
		
		struct Item {
			String text;
			int texture;
			int selected;
			int text_width;
		};
		
		int is_valid(int item) const { return item >= 0 && item < item_list.size(); }
		int get_row_height() const { return icons.getRowHeight(getFontSize()); }
		void update_layout();
		void render_icon(int item,int x,int y,int size,const vec4 &color);
		
		int multi_selection;
		WidgetItemImage icons;
		int current;
		Vector<Item> item_list;
		Vector<int> selection;
		int layout_dirty;
		int content_width;
		int content_height;
};

#endif /* __VELMORA_WIDGET_LIST_BOX_H__ */

/* WidgetTreeBox: items in a hierarchy as indented rows with fold markers
 * and lines. Items are named by ids that addItem hands out.
 *
 * Selection and keys follow the list box; an editable tree re-parents the
 * selected items by an Alt drag. It is made to sit in a scroll box.
 */

#ifndef __VELMORA_WIDGET_TREE_BOX_H__
#define __VELMORA_WIDGET_TREE_BOX_H__

#include "base/Map.h"
#include "gui/Widget.h"
#include "gui/widgets/WidgetItemImage.h"

/*
 */
class WidgetTreeBox : public Widget {
	public:
		WidgetTreeBox(Gui *gui);
		~WidgetTreeBox() override;
		
		void setEditable(int e) { editable = e; }
		int isEditable() const { return editable; }
		void setMultiSelection(int m) { multi_selection = m; }
		int isMultiSelection() const { return multi_selection; }
		
		// ids naming no item are refused (null, -1 or 0 back)
		int addItem(const char *text,int texture = -1);
		void removeItem(int id);
		void clear();
		int getNumItems() const { drop_removed(); return rows.size(); }
		int getItem(int row) const;
		void setItemText(int id,const char *text);
		const char *getItemText(int id) const;
		void setItemTexture(int id,int texture);
		int getItemTexture(int id) const;
		void setItemHidden(int id,int hidden);
		int isItemHidden(int id) const;
		// refuses the item itself and its descendants as parent
		void setItemParent(int id,int parent);
		int getItemParent(int id) const;
		int getNumItemChilds(int id) const;
		int getItemChild(int id,int num) const;
		int isItemChild(int id,int other) const;
		void addItemChild(int parent,int child);
		void removeItemChild(int parent,int child);
		
		void setCurrentItem(int id);
		int getCurrentItem() const { return current; }
		const char *getCurrentItemText() const;
		void setItemSelected(int id,int selected);
		int isItemSelected(int id) const;
		int getNumSelectedItems() const { drop_removed(); return selection.size(); }
		int getSelectedItem(int num) const;
		void clearSelection();
		void showItem(int id);
		// rows below the item down to its last shown child, -1 for none
		int getItemLineRows(int id);
		
		void setTexture(const char *name) { icons.setTexture(gui,name); }
		const char *getTexture() const { return icons.getTexture(); }
		void setImage(const Image &image) { icons.setImage(gui,image); }
		const Image &getImage() const { return icons.getImage(); }
		void setResource(const char **resource) { icons.setResource(gui,resource); }
		const char **getResource() const { return icons.getResource(); }
		
		// ids looked at or moved by the bookkeeping of rows, selection and
		// children: it must grow with the items removed, not with their square
		static long long getNumSteps() { return num_steps; }
		static void clearNumSteps() { num_steps = 0; }
		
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
			int hidden;
			int parent;
			int offset_x;
			int text_width;
			int line_rows;
			Vector<int> childs;
			int removed_childs;		// ids of removed items still in childs
		};
		
		Item *get(int id) const;
		void drop_removed() const;
		void drop_removed_childs(Item *item) const;
		int get_row(int id) const;
		int get_row_height() const { return icons.getRowHeight(getFontSize()); }
		void update_layout();
		void layout_childs(int parent,int depth);
		
		int editable;
		int multi_selection;
		WidgetItemImage icons;
		int current;
		int next_id;
		Map<int,Item*> item_map;
		// a removed item leaves its id in rows, the selection and its parent's
		// childs; the next read drops them all in one pass
		mutable Vector<int> rows;
		Vector<Item*> row_items;		// the items of rows, filled by the layout
		mutable Vector<int> selection;
		mutable int num_removed;
		int layout_dirty;
		int content_width;
		int content_height;
		
		static long long num_steps;
};

#endif /* __VELMORA_WIDGET_TREE_BOX_H__ */

/* WidgetTabBox: a row of tabs over a bordered page area, one page per tab.
 *
 * Only the current page takes input and is drawn; a switch slides the old
 * page out and the new one in, without input meanwhile.
 */

#ifndef __VELMORA_WIDGET_TAB_BOX_H__
#define __VELMORA_WIDGET_TAB_BOX_H__

#include "gui/containers/WidgetVBox.h"

/*
 */
class WidgetTabBox : public Widget {
	public:
		WidgetTabBox(Gui *gui,int x = 0,int y = 0);
		~WidgetTabBox() override;
		
		void addTab(const char *str);
		// indices outside the tabs are ignored (getters give null)
		void removeTab(int num);
		void clear();
		void setCurrentTab(int num);
		int getCurrentTab() const { return current_tab; }
		const char *getCurrentTabText() const;
		int getNumTabs() const { return tabs.size(); }
		void setTabText(int num,const char *str);
		const char *getTabText(int num) const;
		void setSpace(int x,int y);
		int getSpaceX() const { return space_x; }
		int getSpaceY() const { return space_y; }
		
		void addChild(Widget *widget,int flags = 0) override;
		void removeChild(Widget *widget) override;
		void replaceChild(Widget *new_widget,Widget *old_widget,int flags = 0) override;
		int isChild(const Widget *widget) const override;
		int getNumChilds() const override;
		Widget *getChild(int num) const override;
		void setTime(double time) override;
		void update(float ifps) override;
		void checkCallbacks(int x,int y) override;
		int keyPress(unsigned int key) override;
		int getKeyActivity(unsigned int key) const override;
		void arrange() override;
		void expand(int width,int height) override;
		void render(int x0,int y0,int x1,int y1) override;
		void render() override;
		
	private:
		
		struct Tab {
			String text;
			int width;
			int height;
			int selected;
			double selection_time;
			WidgetVBox *page;
		};
		
		int is_valid(int num) const { return num >= 0 && num < tabs.size(); }
		void render_page(WidgetVBox *page,float alpha,float tx,float sx);
		
		int space_x;
		int space_y;
		double switch_time;
		int current_tab;
		int previous_tab;
		Vector<Tab*> tabs;
		int tab_height;
};

#endif /* __VELMORA_WIDGET_TAB_BOX_H__ */

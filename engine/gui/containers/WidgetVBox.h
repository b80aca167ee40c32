/* WidgetVBox: the vertical box, root of every GUI.
 *
 * Children stack from the top with the box's spacing; a child flagged
 * GUI_ALIGN_OVERLAP sits at its own position over the flow, raised to the
 * front when it takes the focus. Removed windows and menu boxes fade out
 * before they leave. Children are referenced, never owned.
 */

#ifndef __VELMORA_WIDGET_VBOX_H__
#define __VELMORA_WIDGET_VBOX_H__

#include "gui/Widget.h"
#include "gui/containers/WidgetChildList.h"

/*
 */
class WidgetVBox : public Widget {
	public:
		WidgetVBox(Gui *gui,int space_x = 0,int space_y = 0);
		~WidgetVBox() override;
		
		// values below 1 become 0
		void setSpace(int x,int y);
		int getSpaceX() const { return space_x; }
		int getSpaceY() const { return space_y; }
		void setBackground(int b) { background = b; }
		int getBackground() const { return background; }
		
		void addChild(Widget *widget,int flags = 0) override;
		void removeChild(Widget *widget) override;
		void replaceChild(Widget *new_widget,Widget *old_widget,int flags = 0) override;
		int isChild(const Widget *widget) const override;
		// null outside 0 to getNumChilds() - 1
		int getNumChilds() const override;
		Widget *getChild(int num) const override;
		void setTime(double time) override;
		void update(float ifps) override;
		void checkCallbacks(int x,int y) override;
		int keyPress(unsigned int key) override;
		int getKeyActivity(unsigned int key) const override;
		void raise(Widget *widget) override;
		void arrange() override;
		void expand(int width,int height) override;
		void render(int x0,int y0,int x1,int y1) override;
		void render() override;
		
	protected:
		
		WidgetVBox(int type,Gui *gui,int space_x,int space_y);
		
		// the passes that the horizontal and grid boxes share
		void render_begin(float sx,float sy,float &alpha);
		void render_end(int x0,int y0,int x1,int y1,float alpha);
		void check_callbacks(int background);
		void offset(const Widget *child,int &ox,int &oy) const;
		void render_childs(int background,int x0,int y0,int x1,int y1);
		void render_removed_childs(int x0,int y0,int x1,int y1);
		int find_removed(const Widget *widget) const;
		int is_tracked(const Vector<Widget*> &list) const;
		int is_deleted(Widget *widget,int num) const;
		
		int space_x;
		int space_y;
		int background;
		WidgetChildList childs;
		Vector<Widget*> render_list;
		Vector<Widget*> removed_childs;
};

#endif /* __VELMORA_WIDGET_VBOX_H__ */

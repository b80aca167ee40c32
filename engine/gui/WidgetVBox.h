/* WidgetVBox: the vertical box, root of every GUI.
 *
 * Children stack from the top with the box's spacing; a child flagged
 * GUI_ALIGN_OVERLAP is laid over the box at its own position instead and
 * drawn after the others. Children are detached, not deleted, when the box
 * dies.
 */

#ifndef __VELMORA_WIDGET_VBOX_H__
#define __VELMORA_WIDGET_VBOX_H__

#include "gui/Widget.h"

/*
 */
class WidgetVBox : public Widget {
	public:
		WidgetVBox(Gui *gui,int space_x = 0,int space_y = 0);
		virtual ~WidgetVBox();
		
		// negative values become 0
		void setSpace(int x,int y);
		int getSpaceX() const { return space_x; }
		int getSpaceY() const { return space_y; }
		void setBackground(int b) { background = b; }
		int getBackground() const { return background; }
		
		virtual void update(float ifps);
		virtual void arrange();
		virtual void expand(int width,int height);
		virtual void checkCallbacks(int x,int y);
		virtual void render(int x,int y,int width,int height);
		virtual void keyPress(unsigned int key);
		virtual void destroy();
		
		virtual void addChild(Widget *widget,int flags = 0);
		virtual void removeChild(Widget *widget);
		virtual void replaceChild(Widget *old_widget,Widget *new_widget,int flags = 0);
		virtual int isChild(const Widget *widget) const;
		virtual int getNumChilds() const;
		virtual Widget *getChild(int num) const;
		
	protected:
		
		int space_x;
		int space_y;
		int background;
		Vector<Widget*> childs;
};

#endif /* __VELMORA_WIDGET_VBOX_H__ */

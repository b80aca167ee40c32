/* WidgetVPaned: two children one above the other with a draggable bar.
 *
 * The value, -32767 .. 32767, shares the extra height between them: -32767
 * gives it all to the second, 0 halves it, 32767 gives it all to the first.
 * With another number of children the box lays out, draws and takes nothing.
 */

#ifndef __VELMORA_WIDGET_VPANED_H__
#define __VELMORA_WIDGET_VPANED_H__

#include "gui/Widget.h"

/*
 */
class WidgetVPaned : public Widget {
	public:
		WidgetVPaned(Gui *gui);
		virtual ~WidgetVPaned();
		
		void setValue(int v);
		int getValue() const { return value; }
		
		virtual void addChild(Widget *widget,int flags = 0);
		virtual void removeChild(Widget *widget);
		virtual void replaceChild(Widget *new_widget,Widget *old_widget,int flags = 0);
		virtual int isChild(const Widget *widget) const;
		virtual int getNumChilds() const;
		virtual Widget *getChild(int num) const;
		virtual void setTime(double time);
		virtual void update(float ifps);
		virtual void checkCallbacks(int x,int y);
		virtual int keyPress(unsigned int key);
		virtual int getKeyActivity(unsigned int key) const;
		virtual void raise(Widget *widget);
		virtual void arrange();
		virtual void expand(int width,int height);
		virtual void render(int x0,int y0,int x1,int y1);
		virtual void render();
		
	protected:
		
		WidgetVPaned(int type,Gui *gui);
		
		// the separator's thickness
		int get_size() const;
		int get_offset() const;
		void render_childs(int x0,int y0,int x1,int y1);
		
		int extra;
		int drag_offset;
		int value;
		Vector<Widget*> childs;
};

#endif /* __VELMORA_WIDGET_VPANED_H__ */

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
		~WidgetVPaned() override;
		
		void setValue(int v);
		int getValue() const { return value; }
		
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
		void raise(Widget *widget) override;
		void arrange() override;
		void expand(int width,int height) override;
		void render(int x0,int y0,int x1,int y1) override;
		void render() override;
		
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

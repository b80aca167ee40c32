/* WidgetGroupBox: a border with an optional title around an inner box.
 *
 * Without a background it is transparent to the mouse; with one it is a
 * solid panel that takes the focus and holds the mouse while pressed.
 */

#ifndef __VELMORA_WIDGET_GROUP_BOX_H__
#define __VELMORA_WIDGET_GROUP_BOX_H__

#include "gui/containers/WidgetVBox.h"

/*
 */
class WidgetGroupBox : public Widget {
	public:
		WidgetGroupBox(Gui *gui,const char *str = 0,int x = 0,int y = 0);
		virtual ~WidgetGroupBox();
		
		void setText(const char *str) { text = str ? str : ""; }
		const char *getText() const { return text.get(); }
		void setBackground(int b);
		int getBackground() const { return background; }
		void setSpace(int x,int y) { box->setSpace(x,y); }
		int getSpaceX() const { return box->getSpaceX(); }
		int getSpaceY() const { return box->getSpaceY(); }
		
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
		virtual void arrange();
		virtual void expand(int width,int height);
		virtual void render(int x0,int y0,int x1,int y1);
		virtual void render();
		
	private:
		
		String text;
		int background;
		WidgetVBox *box;
};

#endif /* __VELMORA_WIDGET_GROUP_BOX_H__ */

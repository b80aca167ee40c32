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
		WidgetGroupBox(Gui *gui,const char *str = nullptr,int x = 0,int y = 0);
		~WidgetGroupBox() override;
		
		void setText(const char *str) { text = str ? str : ""; }
		const char *getText() const { return text.get(); }
		void setBackground(int b);
		int getBackground() const { return background; }
		void setSpace(int x,int y) { box->setSpace(x,y); }
		int getSpaceX() const { return box->getSpaceX(); }
		int getSpaceY() const { return box->getSpaceY(); }
		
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
		
		String text;
		int background;
		WidgetVBox *box;
};

#endif /* __VELMORA_WIDGET_GROUP_BOX_H__ */

/* WidgetScrollBox: an inner box seen through a bordered, clipped viewport.
 *
 * Its bars work in sub-pixel units (pixels x 32). The wheel scrolls, a left
 * drag on the box's own background pans, show() scrolls a descendant's
 * point into view and asks the enclosing boxes too.
 */

#ifndef __VELMORA_WIDGET_SCROLL_BOX_H__
#define __VELMORA_WIDGET_SCROLL_BOX_H__

#include "gui/containers/WidgetVBox.h"

/* Gives a widget with one horizontal and one vertical scroll bar around an inner vertical box.
   Each axis has the same set of queries (object size, frame size, step and value) plus a setter
   for the value. The enabled and hidden flags come from the caller, and their setters only store
   them, so a change shows no earlier than the next pass that reads the flag. Spacing is not kept
   here at all but passed straight to the inner box. */
class WidgetHScroll;
class WidgetVScroll;

/*
 */
class WidgetScrollBox : public Widget {
	public:
		WidgetScrollBox(Gui *gui,int x = 0,int y = 0);
		~WidgetScrollBox() override;
		
		void setHScrollEnabled(int e) { hscroll_enabled = e; }
		int isHScrollEnabled() const { return hscroll_enabled; }
		void setVScrollEnabled(int e) { vscroll_enabled = e; }
		int isVScrollEnabled() const { return vscroll_enabled; }
		void setHScrollHidden(int h) { hscroll_hidden = h; }
		int isHScrollHidden() const { return hscroll_hidden; }
		void setVScrollHidden(int h) { vscroll_hidden = h; }
		int isVScrollHidden() const { return vscroll_hidden; }
		/* The shown flags have no setter: callers can ask for a bar through the enabled and hidden
		   flags, but whether it is shown is the box's own state. */
		int isHScrollShown() const { return hscroll_shown; }
		int isVScrollShown() const { return vscroll_shown; }
		int getScrollScale() const { return scroll_scale; }
		
		int getHScrollObjectSize() const;
		int getHScrollFrameSize() const;
		int getHScrollStepSize() const;
		int getHScrollValue() const;
		void setHScrollValue(int value);
		int getVScrollObjectSize() const;
		int getVScrollFrameSize() const;
		int getVScrollStepSize() const;
		int getVScrollValue() const;
		void setVScrollValue(int value);
		
		/* The inner box turns values below 1 into 0, so after setSpace(-3,5) the getters give 0
		   and 5. */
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
		void show(Widget *widget,int x,int y,int sx,int sy) override;
		void arrange() override;
		void expand(int width,int height) override;
		/* Declaring only this form hides the base's four-argument render() for calls made through
		   a WidgetScrollBox pointer. */
		void render() override;
		
	private:
		
		void arrange_scrolls();
		
		int drag_x;
		int drag_y;
		int scroll_scale;
		WidgetHScroll *hscroll;
		WidgetVScroll *vscroll;
		int hscroll_enabled;
		int vscroll_enabled;
		int hscroll_hidden;
		int vscroll_hidden;
		int hscroll_shown;
		int vscroll_shown;
		/* The inline spacing methods use this pointer without a check, so it must be set before
		   any of them is called. */
		WidgetVBox *box;
};

#endif /* __VELMORA_WIDGET_SCROLL_BOX_H__ */

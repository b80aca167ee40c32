/* WidgetWindow: the framed, titled, free-floating window of the GUI.
 *
 * The window holds its content in an inner box and draws the skin's window
 * frame around it. Five switches choose what the mouse and the focus do to
 * it: move, resize by the edges, fold on a double click, fade and tilt away
 * in perspective while the focus is elsewhere.
 */

#ifndef __VELMORA_WIDGET_WINDOW_H__
#define __VELMORA_WIDGET_WINDOW_H__

#include "gui/containers/WidgetVBox.h"

/*
 */
class WidgetWindow : public Widget {
	public:
		WidgetWindow(Gui *gui,const char *str = nullptr);
		~WidgetWindow() override;
		
		void setMoveable(int m) { moveable = m; }
		int isMoveable() const { return moveable; }
		void setSizeable(int s) { sizeable = s; }
		int isSizeable() const { return sizeable; }
		void setTitleable(int t);
		int isTitleable() const { return titleable; }
		void setBlendable(int b) { blendable = b; }
		int isBlendable() const { return blendable; }
		void setFloatable(int f) { floatable = f; }
		int isFloatable() const { return floatable; }
		void setSnapDistance(int d) { snap_distance = d; }
		int getSnapDistance() const { return snap_distance; }
		void setTextAlign(int align) { text_align = align; }
		int getTextAlign() const { return text_align; }
		void setText(const char *str) { text = str ? str : ""; }
		const char *getText() const { return text.get(); }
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
		void render(int x0,int y0,int x1,int y1) override;
		void render() override;
		
		// the projected bounds and the inverse projection of a point
		void transform_bounds(float &min_x,float &min_y,float &max_x,float &max_y) const;
		void transform_mouse(int x,int y,int &ret_x,int &ret_y) const;
		// the frame; leaves the matrix at the content origin
		void render_window(int tw,int th,float s,float t);
		
		// state read by tests and owners
		int isCollapsed() const { return collapsed; }
		float getBlend() const { return blend; }
		float getFloatAmount() const { return float_amount; }
		const mat4 &getTransform() const { return transform; }
		
	protected:
		
		// resize modes of the mouse grab
		enum {
			// the width of the edge bands that resize a sizeable window
			RESIZE_BAND = 6,
			EDGE_TOP = 0x10,
			EDGE_BOTTOM = 0x20,
			EDGE_LEFT = 0x40,
			EDGE_RIGHT = 0x80,
		};
		
		void drag(int W,int H,int x0,int y0,int keep);
		void update_transform(int W,int H);
		
		int moveable;
		int sizeable;
		int titleable;
		int blendable;
		int floatable;
		int snap_distance;
		int grab_x;
		int grab_y;
		int moved;
		int content_width;
		int content_height;
		int size_width;
		int size_height;
		int collapsed;
		double collapse_time;
		float blend;
		float float_amount;
		mat4 transform;
		int text_align;
		String text;
		WidgetVBox *box;
		Widget *last_focus;
};

#endif /* __VELMORA_WIDGET_WINDOW_H__ */

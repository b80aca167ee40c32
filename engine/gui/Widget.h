/* Widget: the base of every GUI widget.
 *
 * A widget registers with its Gui when made and leaves the registry, the
 * focus, the mouse grab, the modal stack and its parent when it dies. The GUI
 * root drives it through the per-frame passes (update, arrange, expand,
 * checkCallbacks, render) and keys; its callbacks are queued in the Gui and
 * run after the frame is drawn.
 *
 * This holds what the GUI root, the splash screen and the profiler use; the
 * widget kinds grow it.
 */

#ifndef __VELMORA_WIDGET_H__
#define __VELMORA_WIDGET_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"
#include "math/Vec4.h"
#include "gui/GuiConstants.h"
#include "engine/WidgetCallback.h"

class Gui;
class Font;
class Texture;

/*
 */
class Widget {
	public:
		Widget(int type,Gui *gui);
		virtual ~Widget();
		
		int getType() const { return type; }
		Gui *getGui() const { return gui; }
		Widget *getParent() const { return parent; }
		void setParent(Widget *widget) { parent = widget; }
		
		void setFlags(int f) { flags = f; }
		int getFlags() const { return flags; }
		
		void setEnabled(int enable);
		int isEnabled() const { return enabled; }
		void setHidden(int hide);
		int isHidden() const { return hidden; }
		
		void setPosition(int x,int y) { position_x = x; position_y = y; }
		int getPositionX() const { return position_x; }
		int getPositionY() const { return position_y; }
		
		// minimum size; below 1 becomes 0
		void setWidth(int w) { width = (w < 1) ? 0 : w; }
		void setHeight(int h) { height = (h < 1) ? 0 : h; }
		// the size of the last arrange and expand
		int getWidth() const { return min_width; }
		int getHeight() const { return min_height; }
		
		void setTooltip(const char *text) { tooltip = text ? text : ""; }
		const char *getTooltip() const { return tooltip.get(); }
		void setData(const char *text) { data = text ? text : ""; }
		const char *getData() const { return data.get(); }
		
		// the widget given the focus on Tab, and its back link
		void setNextFocus(Widget *widget);
		Widget *getNextFocus() const { return next_focus; }
		Widget *getPrevFocus() const { return prev_focus; }
		
		// installs and owns the callback of a slot; null clears the slot
		void setCallback(int callback,WidgetCallbackBase *cb);
		WidgetCallbackBase *getCallback(int callback) const;
		void setCallbackAccel(int callback,unsigned int key,int ctrl,int alt,int shift);
		
		// takes the focus, with the focus callbacks
		void setFocus();
		int isFocused() const;
		
		// text settings
		void setFont(const char *name);
		Font *getFont() const;
		void setFontSize(int size) { font_size = size; }
		int getFontSize() const;
		void setFontColor(const vec4 &color) { font_color = color; font_color_set = 1; }
		const vec4 &getFontColor() const;
		void setFontOutline(int outline) { font_outline = outline; }
		int getFontOutline() const { return font_outline; }
		void setFontWrap(int wrap) { font_wrap = wrap; }
		int getFontWrap() const { return font_wrap; }
		void setFontRich(int rich) { font_rich = rich; }
		int getFontRich() const { return font_rich; }
		
		// per-frame passes
		virtual void update(float ifps);
		virtual void arrange();
		virtual void expand(int width,int height);
		virtual void checkCallbacks(int x,int y);
		virtual void render(int x,int y,int width,int height);
		virtual void render();
		virtual void keyPress(unsigned int key);
		virtual int getKeyActivity(unsigned int key) const;
		// GPU objects lost
		virtual void destroy();
		
		// children; the base has none
		virtual void addChild(Widget *widget,int flags = 0);
		virtual void removeChild(Widget *widget);
		virtual void replaceChild(Widget *old_widget,Widget *new_widget,int flags = 0);
		virtual int isChild(const Widget *widget) const;
		virtual int getNumChilds() const;
		virtual Widget *getChild(int num) const;
		
		// queues the slot's callback in the Gui
		void run_callback(int callback,Widget *widget);
		
		// text and drawing helpers
		void get_text_size(const char *text,int &width,int &height,int rich = 0);
		void render_text(int x,int y,const vec4 &color,const char *text,int width = 0,int rich = 0);
		void render_quad(int x0,int y0,int x1,int y1,const vec4 &color);
		void render_button(int corner_width,int corner_height,int width,int height,float s0,float t0,float s1,float t1,const vec4 &color);
		
		// forwarders to the Gui
		void set_blend_func(int src,int dest);
		void render_quad_begin(Texture *texture);
		void render_quad_end();
		void render_line_begin();
		void render_line_end();
		void render_line(float x,float y,const vec4 &color);
		
	protected:
		
		friend class Gui;
		
		int type;
		Gui *gui;
		Widget *parent;
		
		int flags;
		int enabled;
		int hidden;
		int position_x;
		int position_y;
		int width;				// requested minimum size
		int height;
		int min_width;			// arranged and expanded size
		int min_height;
		
		String tooltip;
		String data;
		Widget *next_focus;
		Widget *prev_focus;
		
		struct Slot {
			WidgetCallbackBase *callback;
			unsigned int key;
			int ctrl;
			int alt;
			int shift;
		};
		Slot slots[GUI_NUM_CALLBACKS];
		Vector<int> accel_slots;
		
		Font *font;
		int font_size;
		vec4 font_color;
		int font_color_set;
		int font_outline;
		int font_wrap;
		int font_rich;
		
	private:
		Widget(const Widget&) = delete;
		Widget &operator=(const Widget&) = delete;
};

#endif /* __VELMORA_WIDGET_H__ */

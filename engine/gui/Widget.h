/* Widget: the base of every GUI widget.
 *
 * A widget registers with its Gui when made and leaves the registry, the
 * focus, the mouse grab, the modal stack and its parent when it dies. The GUI
 * root drives it through the per-frame passes (update, arrange, expand,
 * checkCallbacks, render) and keys; its callbacks are queued in the Gui and
 * run after the frame is drawn.
 *
 * Sources:
 *   Widget.cpp        fields, lifecycle, accessors
 *   WidgetInput.cpp   callbacks, focus, mouse and key handling, attaches
 *   WidgetDraw.cpp    fades, colours, quads, skin frames, text, tooltip
 */

#ifndef __VELMORA_WIDGET_H__
#define __VELMORA_WIDGET_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"
#include "math/Vec2.h"
#include "math/Vec4.h"
#include "math/Mat4.h"
#include "gui/GuiConstants.h"
#include "gui/AutoPtr.h"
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
		
		// a widget linked to this one: value mirroring, shared grid columns
		struct Attach {
			Widget *widget;
			String format;
			int multiplier;
			int flags;
		};
		
		int getType() const { return type; }
		// null for a number outside the table
		const char *getTypeName() const;
		static const char *getTypeName(int type);
		Gui *getGui() const { return gui; }
		Widget *getParent() const { return parent; }
		// never the widget itself nor one of its descendants
		void setParent(Widget *widget);
		
		void setFlags(int f) { flags = f; }
		int getFlags() const { return flags; }
		int isExpanded() const { return (flags & GUI_ALIGN_EXPAND) != 0; }
		int isOverlapped() const { return (flags & GUI_ALIGN_OVERLAP) != 0; }
		int isBackground() const { return (flags & GUI_ALIGN_BACKGROUND) != 0; }
		
		// own state copied to the attached widgets; enabled needs every ancestor
		void setEnabled(int enable);
		int isEnabled() const;
		void setHidden(int hide);
		int isHidden() const { return hidden; }
		void set_removed(int r) { removed = r; }
		int is_removed() const;
		
		void setData(const char *text) { data = text ? text : ""; }
		const char *getData() const { return data.get(); }
		void setTooltip(const char *text) { tooltip = text ? text : ""; }
		const char *getTooltip() const { return tooltip.get(); }
		
		// the widget given the focus on Tab, and its back link
		void setNextFocus(Widget *widget);
		Widget *getNextFocus() const { return next_focus; }
		Widget *getPreviousFocus() const { return previous_focus; }
		
		void setPosition(int x,int y) { position_x = x; position_y = y; }
		int getPositionX() const { return position_x; }
		int getPositionY() const { return position_y; }
		// requested minimum size; below 1 becomes 0
		void setWidth(int w) { width = (w < 1) ? 0 : w; }
		void setHeight(int h) { height = (h < 1) ? 0 : h; }
		// the larger of the requested and the arranged size
		int getWidth() const { return (width > arranged_width) ? width : arranged_width; }
		int getHeight() const { return (height > arranged_height) ? height : arranged_height; }
		int getMouseX() const { return mouse_x; }
		int getMouseY() const { return mouse_y; }
		
		// text settings; 0 and null mean the Gui's
		void setFont(const char *name);
		Font *getFont() const;
		void setFontSize(int size) { font_size = size; }
		int getFontSize() const;
		void setFontColor(const vec4 &color) { font_color = color; }
		const vec4 &getFontColor() const;
		void setFontOutline(int outline) { font_outline = outline; }
		int getFontOutline() const { return font_outline; }
		void setFontWrap(int wrap) { font_wrapped = wrap; }
		int getFontWrap() const { return font_wrapped; }
		void setFontRich(int rich) { font_rich = rich; }
		int getFontRich() const { return font_rich; }
		
		// callback slots 0 to GUI_NUM_CALLBACKS - 1; a slot owns its object
		void setCallback(int id,WidgetCallbackBase *callback);
		WidgetCallbackBase *getCallback(int id) const;
		void setCallbackEnabled(int id,int enable);
		int isCallbackEnabled(int id) const;
		void setCallbackAccel(int id,unsigned int key,int ctrl,int alt,int shift);
		int getCallbackAccel(int id,unsigned int &key,int &ctrl,int &alt,int &shift) const;
		// queues the slot's callback when the widget and its ancestors are enabled
		void runCallback(int id);
		
		// focus
		int isFocused() const;
		void setFocus();
		void removeFocus();
		void setPermanentFocus();
		
		// attaches, listed on both sides
		int getNumAttaches() const { return attaches.size(); }
		const Attach *getAttach(int num) const;
		int isAttached(const Widget *widget) const;
		
		// other widgets looked at by the bookkeeping of Tab links and child
		// lists; it must stay in proportion to the widgets made and removed
		static long long getNumVisits() { return num_visits; }
		static void clearNumVisits() { num_visits = 0; }
		
		// the 22 virtual operations besides the destructor
		virtual void addAttach(Widget *widget,const char *format = nullptr,int multiplier = 1,int flags = 0);
		virtual void removeAttach(Widget *widget);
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
		virtual void show(Widget *widget,int x,int y,int sx,int sy);
		virtual void arrange();
		virtual void expand(int width,int height);
		virtual void destroy();
		virtual void render(int x0,int y0,int x1,int y1);
		virtual void render();
		virtual void run_callback(int id,Widget *widget);
		
		// input machinery of the controls
		void check_default_callbacks(int x,int y);
		void check_pressed_callbacks(int x,int y);
		void check_clicked_callbacks(int x,int y);
		
		// fades and colours
		float get_fade(double time,int on) const;
		float get_clicked_fade() const;
		float get_selection_fade() const;
		float get_expose() const;
		vec4 get_color(int flag) const;
		vec4 get_selection_color(float fade,int flag) const;
		vec4 get_focus_color(float fade,int flag) const;
		vec4 get_text_color(float fade,int flag) const;
		
		// pass-throughs to the Gui
		void push_matrix();
		void pop_matrix();
		void mul_matrix(const mat4 &m);
		void mul_translate_matrix(int x,int y);
		void mul_translate_matrix(float x,float y);
		void mul_scale_matrix(float x,float y);
		void set_buffer_mask(int mask);
		void set_blend_func(int src,int dest);
		void stencil_begin();
		void stencil_end();
		void stencil_enable();
		void stencil_disable();
		void stencil_ref_incr_begin();
		void stencil_ref_decr_begin();
		void stencil_ref_end();
		void render_quad_begin(Texture *texture);
		void render_quad_end();
		void render_line_begin();
		void render_line_end();
		void render_line(float x0,float y0,const vec4 &c0,float x1,float y1,const vec4 &c1);
		void render_line(const vec2 &p0,const vec4 &c0,const vec2 &p1,const vec4 &c1);
		void render_line(float x,float y,const vec4 &c);
		void render_line(const vec2 &p,const vec4 &c);
		void render_quad(const vec2 &p0,const vec4 &c0,const vec2 &p1,const vec4 &c1,const vec2 &p2,const vec4 &c2,const vec2 &p3,const vec4 &c3);
		
		// quads
		void render_quad(float x0,float y0,float s0,float t0,const vec4 &c0,const vec4 &c1,float x1,float y1,float s1,float t1,const vec4 &c2,const vec4 &c3);
		void render_quad(int x0,int y0,float s0,float t0,const vec4 &c0,const vec4 &c1,int x1,int y1,float s1,float t1,const vec4 &c2,const vec4 &c3);
		void render_quad(int x0,int y0,float s0,float t0,int x1,int y1,float s1,float t1,const vec4 &c);
		void render_quad(int x0,int y0,int x1,int y1,const vec4 &c);
		void render_quad_h(int x0,int y0,float s0,float t0,const vec4 &left,int x1,int y1,float s1,float t1,const vec4 &right);
		void render_quad_v(int x0,int y0,float s0,float t0,const vec4 &top,int x1,int y1,float s1,float t1,const vec4 &bottom);
		
		// skin frames
		void render_border(int cw,int ch,int x0,int y0,int x1,int y1,const vec4 &color);
		void render_button(int cw,int ch,int w,int h,float s0,float t0,float s1,float t1,const vec4 &color);
		void render_slider_button_h(int a,int b,int x,int length,float s,float t,const vec4 &color);
		void render_slider_button_v(int a,int b,int y,int length,float s,float t,const vec4 &color);
		
		// text
		void render_text(int x,int y,const vec4 &color,const char *text,int width = 0,int height = 0);
		void render_text(int x,int y,const vec4 &color,const wchar_t *text,int width = 0,int height = 0);
		void get_text_size(const char *text,int &width,int &height,int keep_width = 0);
		void get_text_size(const wchar_t *text,int &width,int &height);
		int get_text_size(wchar_t c);
		int get_text_space_size() const;
		
	protected:
		
		friend class Gui;
		friend class WidgetChildList;
		// containers set the parent links and read the states of their children
		friend class WidgetVBox;
		friend class WidgetHBox;
		friend class WidgetGridBox;
		friend class WidgetGroupBox;
		friend class WidgetTabBox;
		friend class WidgetScrollBox;
		friend class WidgetVPaned;
		friend class WidgetHPaned;
		friend class WidgetWindow;
		friend class WidgetDialog;
		
		// rewrites a fade stamp so that an interrupted fade turns where it is
		double fade_on(double stamp) const;
		double fade_off(double stamp) const;
		
		struct Slot {
			WidgetCallbackBase *callback;
			int enabled;
			unsigned int key;
			signed char ctrl;
			signed char alt;
			signed char shift;
		};
		
		int type;
		Gui *gui;
		Widget *parent;
		int flags;
		int enabled;
		int hidden;
		int removed;
		String data;
		Widget *next_focus;
		Widget *previous_focus;
		int position_x;
		int position_y;
		int width;
		int height;
		int arranged_width;
		int arranged_height;
		int mouse_x;
		int mouse_y;
		int mouse_over;
		int selected;
		double expose_time;
		double focus_time;
		double selection_time;
		Font *font;
		int font_size;
		vec4 font_color;
		int font_outline;
		int font_wrapped;
		int font_rich;
		Widget *drag_widget;
		String tooltip;
		int tooltip_armed;
		int tooltip_x;
		int tooltip_y;
		Slot callbacks[GUI_NUM_CALLBACKS];
		Vector<int> accel_callbacks;
		Vector<Attach> attaches;
		
		// Tab links are one-way: each widget lists the widgets whose next (0)
		// or previous (1) link names it, so that it clears them when it dies
		Widget *focus_namers[2];
		Widget *focus_namer_prev[2];
		Widget *focus_namer_next[2];
		
		int child_index;				// place in the parent box's child list
		Vector<int> queued_callbacks;	// entries of the Gui's callback queue that name it or that it queued
		
		static long long num_visits;
		
	private:
		
		void set_focus_link(int kind,Widget *widget);
		
		Widget(const Widget&) = delete;
		Widget &operator=(const Widget&) = delete;
};

#endif /* __VELMORA_WIDGET_H__ */

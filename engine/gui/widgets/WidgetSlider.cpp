/* WidgetSlider: value, mouse, wheel, attaches and drawing of both sliders.
 */

#include <math.h>

#include "base/Log.h"
#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetValue.h"
#include "gui/widgets/WidgetVSlider.h"
#include "gui/widgets/WidgetHSlider.h"

/*
 */
static float clamp01(float v) {
	return (v < 0.0f) ? 0.0f : (v > 1.0f) ? 1.0f : v;
}

/*
 */
WidgetSlider::WidgetSlider(int type,Gui *gui,int min,int max,int v) : Widget(type,gui),
	vertical(type == WIDGET_VSLIDER), button_size(0), min_value(0), max_value(0), grab_offset(0), grab_mouse(0), grab_still(0), value(0), dragging(0) {
	Texture *skin = get_skin();
	int W = skin ? skin->getWidth() : 0;
	int H = skin ? skin->getHeight() : 0;
	if(vertical) setHeight(H / 2);
	else setWidth(W / 2);
	set_button_size(W / 16);
	// The bounds go in before the value, because setValue() clamps to them and they start as 0 and
	// 0.
	setMinValue(min);
	setMaxValue(max);
	setValue(v);
}

WidgetSlider::~WidgetSlider() {
	
}

WidgetVSlider::WidgetVSlider(Gui *gui,int min,int max,int value) : WidgetSlider(WIDGET_VSLIDER,gui,min,max,value) {
	
}

WidgetVSlider::~WidgetVSlider() {
	
}

WidgetHSlider::WidgetHSlider(Gui *gui,int min,int max,int value) : WidgetSlider(WIDGET_HSLIDER,gui,min,max,value) {
	
}

WidgetHSlider::~WidgetHSlider() {
	
}

/*
 */
Texture *WidgetSlider::get_skin() const {
	return gui ? gui->getTexture(vertical ? Gui::TEXTURE_VSLIDER : Gui::TEXTURE_HSLIDER) : nullptr;
}

int WidgetSlider::get_length() const {
	return vertical ? arranged_height : arranged_width;
}

// the button's offset along the track, in 64 bits over the whole int range
int WidgetSlider::get_position() const {
	// The button travels the length minus its own size. Length 200, button 20 and bounds -50 to 50
	// put value 0 at 180 * 50 / 100 = 90.
	long long travel = (long long)get_length() - button_size;
	long long d = (long long)max_value - min_value;
	long long offset = (long long)value - min_value;
	// Equal bounds leave nothing to divide by; a value clamped to them has offset 0, so the button
	// rests at the start.
	if(d == 0) return (int)widget_value_truncate((long double)(travel * offset));
	return (int)widget_value_truncate((long double)(travel * offset / d));
}

void WidgetSlider::set_button_size(int size) {
	Texture *skin = get_skin();
	// The button is never shorter than a sixteenth of the skin along the slider's axis; without a
	// skin the least is 0.
	int least = skin ? (vertical ? skin->getHeight() : skin->getWidth()) / 16 : 0;
	if(size < 0) size = 0;
	button_size = (size > least) ? size : least;
}

void WidgetSlider::setValue(int v) {
	int old = value;
	value = widget_value_clamp(v,min_value,max_value);
	if(value != old) runCallback(GUI_CHANGED);
	// Attached widgets are refreshed even when the value stays the same, provided GUI_CHANGED is
	// enabled. The mouse path differs: it refreshes them only on a change, but without asking
	// whether the callback is enabled.
	if(isCallbackEnabled(GUI_CHANGED)) update_attaches();
}

/*
 */
void WidgetSlider::update_attaches() {
	for(int i = 0; i < attaches.size(); i++) {
		const Attach &a = attaches[i];
		String text;
		// Here the value is an exponent: 200 with multiplier 100 shows 10 to the power 2, which is
		// 100. A multiplier of 0 counts as 1, so it never divides by 0.
		if(a.flags & GUI_ATTACH_LOG10) {
			double m = (a.multiplier != 0) ? (double)a.multiplier : 1.0;
			text = widget_value_format_double(a.format.get(),(double)powf(10.0f,(float)(value / m)));
		} else if(a.multiplier == 1) {
			// With multiplier 1 the format receives an integer; otherwise it receives a double, as
			// 25 with multiplier 10 becomes 2.5. The attach's format has to suit the kind it gets.
			text = widget_value_format_int(a.format.get(),value);
		} else {
			double m = (a.multiplier != 0) ? (double)a.multiplier : 1.0;
			text = widget_value_format_double(a.format.get(),value / m);
		}
		// The type decides the cast, so a widget that is neither a label nor an edit line is
		// logged and left unchanged.
		int type = a.widget->getType();
		if(type == WIDGET_LABEL) static_cast<WidgetLabel*>(a.widget)->setText(text.get());
		else if(type == WIDGET_EDITLINE) widget_value_set_edit_line(a.widget,text.get());
		else Log::error("%s::update_attaches(): can't handle attach to %s\n",getTypeName(),a.widget->getTypeName());
	}
}

/*
 */
void WidgetSlider::arrange() {
	Texture *skin = get_skin();
	int W = skin ? skin->getWidth() : 0;
	int H = skin ? skin->getHeight() : 0;
	if(vertical) {
		// The thickness comes from the skin alone, while a requested size counts only along the
		// axis and only above a quarter of the skin.
		arranged_width = W / 4;
		arranged_height = (H / 4 > height) ? H / 4 : height;
	} else {
		arranged_width = (W / 4 > width) ? W / 4 : width;
		arranged_height = H / 4;
	}
}

void WidgetSlider::expand(int w,int h) {
	if(isOverlapped() || isExpanded() == 0) return;
	if(vertical) {
		if(arranged_height < h) arranged_height = h;
	} else {
		if(arranged_width < w) arranged_width = w;
	}
}

void WidgetSlider::checkCallbacks(int x,int y) {
	check_default_callbacks(x,y);
	// A slider that loses the focus or is disabled during a drag stops being drawn as held.
	if(gui == nullptr || isEnabled() == 0 || isFocused() == 0) {
		dragging = 0;
		return;
	}
	int old = value;
	int pos = get_position();
	// Travel and range are 64-bit, since bounds far apart, such as the two ends of int, differ by
	// more than an int holds.
	long long travel = (long long)get_length() - button_size;
	long long range = (long long)max_value - min_value;
	long long v = value;
	int mouse = vertical ? mouse_y : mouse_x;
	int buttons = gui->getMouseButton();
	if(Gui::getMouseGrab()) {
		if(buttons & APP_BUTTON_LEFT) {
			// The first move ends the still press for good, even if the mouse comes back. From
			// then on the value follows the button's offset, rounded by the added half: with
			// bounds 0 to 100 and travel 180, offset 91 gives 50.56 + 0.5, cut to 51.
			if(mouse != grab_mouse) grab_still = 0;
			// a button that fills its length keeps the value
			if(travel > 0 && grab_still == 0) v = widget_value_truncate(min_value + 0.5L + (long double)(mouse - grab_offset) * range / travel);
			if(vertical) {
				show(this,0,pos,0,1);
				show(this,0,pos + button_size,0,1);
			} else {
				show(this,pos,0,1,0);
				show(this,pos + button_size,0,1,0);
			}
		} else {
			// The drag state and the grab are cleared before the callback, so a handler sees
			// isDragging() as 0.
			dragging = 0;
			Gui::setMouseGrab(0);
			runCallback(GUI_CLICKED);
		}
	} else if(buttons & APP_BUTTON_LEFT) {
		if(mouse >= pos && mouse < pos + button_size) {
			grab_offset = mouse - pos;
		} else {
			// A press beside the button centres it under the mouse, and the drag goes on from that
			// centre. With button 20, travel 180 and bounds 0 to 100, a press at 110 gives 100 *
			// 100 / 180 = 55.
			int half = button_size / 2;
			if(travel > 0) v = (long long)(mouse - half) * range / travel + min_value;
			grab_offset = half;
		}
		grab_mouse = mouse;
		// Until the mouse moves, the drag formula is held off. It rounds where the press
		// truncates, so the press that gave 55 would otherwise jump to 56 on the next call.
		grab_still = 1;
		Gui::setMouseGrab(1);
		dragging = 1;
	}
	// One turn of the wheel moves a tenth of the range in whole numbers, so bounds 0 to 255 move
	// by 25.
	long long step = range / 10;
	buttons = gui->getMouseButton();
	if(buttons & APP_BUTTON_UP) {
		gui->setMouseButton(buttons & ~APP_BUTTON_UP);
		v -= step;
	}
	buttons = gui->getMouseButton();
	if(buttons & APP_BUTTON_DOWN) {
		gui->setMouseButton(buttons & ~APP_BUTTON_DOWN);
		v += step;
	}
	if(v == old) return;
	// The sum may lie outside the bounds after a drag past the end or a wheel turn. A result
	// clamped back to the old value runs no callback and leaves the attached widgets alone.
	value = widget_value_clamp(v,min_value,max_value);
	if(value != old) {
		runCallback(GUI_CHANGED);
		update_attaches();
	}
}

/*
 */
void WidgetSlider::render_background(int thickness,int cap,float c0,float c1,const vec4 &from,const vec4 &to) {
	int L = get_length();
	// With no arrows the end pieces start at the very ends. For length 200 and caps of 16, k is
	// 0.08, the point of the gradient where the end and middle quads meet.
	float k = (L > 0) ? (float)cap / L : 0.0f;
	vec4 mid0 = from + (to - from) * k;
	vec4 mid1 = from + (to - from) * (1.0f - k);
	if(vertical) {
		render_quad_v(0,0,c0,0.0f,from,thickness,cap,c1,0.125f,mid0);
		render_quad_v(0,L - cap,c0,0.875f,mid1,thickness,L,c1,1.0f,to);
		render_quad_v(0,cap,c0,0.125f,mid0,thickness,L - cap,c1,0.875f,mid1);
	} else {
		render_quad_h(0,0,0.0f,c0,from,cap,thickness,0.125f,c1,mid0);
		render_quad_h(L - cap,0,0.875f,c0,mid1,L,thickness,1.0f,c1,to);
		render_quad_h(cap,0,0.125f,c0,mid0,L - cap,thickness,0.875f,c1,mid1);
	}
}

void WidgetSlider::render() {
	if(gui == nullptr) return;
	Texture *skin = get_skin();
	if(skin == nullptr) {
		Widget::render();
		return;
	}
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	int W = skin->getWidth();
	int H = skin->getHeight();
	int thickness = vertical ? W / 4 : H / 4;
	int cap = vertical ? H / 8 : W / 8;
	int pos = get_position();
	vec4 color = get_color(1);
	float fade = get_clicked_fade();
	vec4 focus = get_focus_color(fade,1);
	render_quad_begin(skin);
	render_background(thickness,cap,0.0f,0.25f,color,color);
	if(fade > 1e-6f) {
		long long range = (long long)max_value - min_value;
		// The difference is taken in 64 bits and divided as a double, so wide bounds neither
		// overflow nor lose the fraction; equal bounds count as the start.
		float r = (range != 0) ? (float)(((long long)value - min_value) / (double)range) : 0.0f;
		vec4 c0 = focus;
		vec4 c1 = focus;
		c0.w = clamp01(2.0f * focus.w * (1.0f - r));
		c1.w = clamp01(2.0f * focus.w * r);
		render_background(thickness,cap,0.25f,0.5f,c0,c1);
	}
	if(vertical) {
		// A held button uses another part of the skin, and the focus pass below repeats it so that
		// both layers show the same state.
		float t = dragging ? 0.125f : 0.0f;
		render_slider_button_v(thickness,cap,pos,button_size,0.5f,t,color);
		if(fade > 1e-6f) render_slider_button_v(thickness,cap,pos,button_size,0.75f,t,focus);
	} else {
		float t = dragging ? 0.75f : 0.5f;
		render_slider_button_h(cap,thickness,pos,button_size,0.0f,t,color);
		if(fade > 1e-6f) render_slider_button_h(cap,thickness,pos,button_size,0.125f,t,focus);
	}
	render_quad_end();
	pop_matrix();
	Widget::render();
}

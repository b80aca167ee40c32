/* WidgetScroll: sizes, zones, repeats, the thumb drag and drawing.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetValue.h"
#include "gui/widgets/WidgetScroll.h"

/*
 */
static float clamp01(float v) {
	return (v < 0.0f) ? 0.0f : (v > 1.0f) ? 1.0f : v;
}

/*
 */
WidgetScroll::WidgetScroll(int type,Gui *gui,int o,int f,int s,int v) : Widget(type,gui), vertical(type == WIDGET_VSCROLL),
	object_size(1), frame_size(1), step_size(1), grab_offset(0), value(0), press_zone(0), repeat_time(0.0f) {
	// The skin lookup depends on the axis, which the initialiser list has already set. The default
	// length is half the skin's.
	Texture *skin = get_skin();
	if(vertical) setHeight(skin ? skin->getHeight() / 2 : 0);
	else setWidth(skin ? skin->getWidth() / 2 : 0);
	// The frame comes before the object, which is raised to it, and the value comes last because
	// its range needs both: object 100, frame 20 and value 95 give 80.
	frame_size = (f > 1) ? f : 1;
	object_size = (o > 1) ? o : 1;
	if(object_size < frame_size) object_size = frame_size;
	setStepSize(s);
	setValue(v);
}

WidgetScroll::~WidgetScroll() {
	
}

/*
 */
void WidgetScroll::setObjectSize(int size) {
	object_size = (size > 1) ? size : 1;
	// Keeping the object at least as large as the frame means the range, object - frame, is never
	// negative and the thumb's share of the track never exceeds the whole.
	if(object_size < frame_size) object_size = frame_size;
}

void WidgetScroll::setFrameSize(int size) {
	frame_size = (size > 1) ? size : 1;
	if(object_size < frame_size) object_size = frame_size;
}

void WidgetScroll::setStepSize(int size) {
	step_size = (size > 1) ? size : 1;
}

void WidgetScroll::setValue(int v) {
	int old = value;
	value = widget_value_clamp(v,0,object_size - frame_size);
	// Setting the same value, or one that clamps to it, runs no callback.
	if(value != old) runCallback(GUI_CHANGED);
}

/*
 */
Texture *WidgetScroll::get_skin() const {
	return gui ? gui->getTexture(vertical ? Gui::TEXTURE_VSCROLL : Gui::TEXTURE_HSCROLL) : nullptr;
}

int WidgetScroll::get_cap() const {
	Texture *skin = get_skin();
	if(skin == nullptr) return 0;
	return vertical ? skin->getHeight() / 8 : skin->getWidth() / 8;
}

int WidgetScroll::get_length() const {
	return vertical ? arranged_height : arranged_width;
}

int WidgetScroll::get_thumb() const {
	int cap = get_cap();
	// The track is what the two arrows leave. Length 200 and arrows of 16 give 168, and a frame of
	// 25 in an object of 100 gives a thumb of 42. The product is taken in 64 bits because large
	// sizes would overflow an int.
	long long track = (long long)get_length() - 2 * cap;
	long long thumb = track * frame_size / object_size;
	// Half an arrow is the least length, so the thumb can still be grabbed in a huge object; it
	// also replaces a negative result on a bar shorter than its arrows.
	if(thumb < cap / 2) thumb = cap / 2;
	return (int)thumb;
}

int WidgetScroll::get_position() const {
	int cap = get_cap();
	// When the frame shows the whole object the range is 0, so the thumb rests after the first
	// arrow and the division below is avoided.
	if(frame_size == object_size) return cap;
	// With a track of 168 and a thumb of 42, 126 pixels are free. Value 25 of 75 gives 42 + 16 =
	// 58, and value 75 gives 142, where the thumb ends right at the second arrow.
	long long free = (long long)get_length() - 2 * cap - get_thumb();
	return (int)(free * value / ((long long)object_size - frame_size) + cap);
}

/*
 */
void WidgetScroll::arrange() {
	Texture *skin = get_skin();
	int W = skin ? skin->getWidth() : 0;
	int H = skin ? skin->getHeight() : 0;
	if(vertical) {
		arranged_width = W / 4;
		arranged_height = (H / 4 > height) ? H / 4 : height;
	} else {
		arranged_width = (W / 4 > width) ? W / 4 : width;
		arranged_height = H / 4;
	}
}

void WidgetScroll::expand(int w,int h) {
	// Only the length grows, and only for a bar that is expanded and not overlapped; the thickness
	// stays that of the skin.
	if(isOverlapped() || isExpanded() == 0) return;
	if(vertical) {
		if(arranged_height < h) arranged_height = h;
	} else {
		if(arranged_width < w) arranged_width = w;
	}
}

void WidgetScroll::step(long long &v,int zone) const {
	// The sum is 64-bit and unclamped, and the caller clamps it afterwards. Zones 0 and 5 change
	// nothing.
	if(zone == 1) v -= step_size;
	else if(zone == 2) v += step_size;
	else if(zone == 3) v -= frame_size;
	else if(zone == 4) v += frame_size;
}

void WidgetScroll::checkCallbacks(int x,int y) {
	check_default_callbacks(x,y);
	// Losing the focus or being disabled in the middle of a press drops the zone, so neither an
	// arrow nor the thumb stays drawn as pressed.
	if(gui == nullptr || isEnabled() == 0 || isFocused() == 0) {
		press_zone = 0;
		return;
	}
	int cap = get_cap();
	int thumb = get_thumb();
	// These describe the thumb before this call changes the value, and the hit test must match
	// what was last laid out.
	int pos = get_position();
	int L = get_length();
	long long range = (long long)object_size - frame_size;
	int old = value;
	long long v = value;
	int mouse = vertical ? mouse_y : mouse_x;
	double now = gui->getTime();
	int buttons = gui->getMouseButton();
	if(Gui::getMouseGrab()) {
		if((buttons & APP_BUTTON_LEFT) == 0) {
			press_zone = 0;
			Gui::setMouseGrab(0);
			runCallback(GUI_CLICKED);
		} else if(press_zone == 5) {
			// The drag inverts get_position(), turning the pixels moved from the first arrow into
			// a share of the range. A mouse beyond either end gives a value out of range, which
			// the clamp at the end brings back.
			long long free = (long long)L - 2 * cap - thumb;
			// a thumb as long as its track keeps the value
			if(frame_size == object_size) v = 0;
			else if(free > 0) v = ((long long)mouse - cap - grab_offset) * range / free;
			if(vertical) {
				show(this,0,pos,0,1);
				show(this,0,pos + thumb,0,1);
			} else {
				show(this,pos,0,1,0);
				show(this,pos + thumb,0,1,0);
			}
		} else if(now - repeat_time > 0.05f) {
			// The test above needs more than 0.05 s past the stored time, so storing 0.05 s ahead
			// repeats every 0.1 s. The zone stays that of the press, wherever the mouse goes.
			repeat_time = now + 0.05f;
			step(v,press_zone);
		}
	} else {
		if((buttons & APP_BUTTON_DCLICK) && x >= 0 && x < arranged_width && y >= 0 && y < arranged_height) {
			// A double click is turned into a left press, so the second of two quick clicks also
			// steps, pages or grabs.
			buttons = (buttons & ~APP_BUTTON_DCLICK) | APP_BUTTON_LEFT;
			gui->setMouseButton(buttons);
			runCallback(GUI_DOUBLE_CLICKED);
		}
		if(buttons & APP_BUTTON_LEFT) {
			// A press at 10.0 stores 10.15, so the first repeat comes once the time is past 10.2.
			repeat_time = now + 0.15f;
			int zone = 0;
			// The arrows are tested first. With length 200, arrows of 16 and a thumb of 42 at 58,
			// pixels 0 to 15 are zone 1, 16 to 57 zone 3, 58 to 99 zone 5, 100 to 183 zone 4 and
			// 184 to 199 zone 2.
			if(mouse >= 0 && mouse < cap) zone = 1;
			else if(mouse >= L - cap && mouse < L) zone = 2;
			else if(mouse >= cap && mouse < pos) zone = 3;
			else if(mouse >= pos + thumb && mouse < L - cap) zone = 4;
			else if(mouse >= pos && mouse < pos + thumb) {
				zone = 5;
				// One pixel less makes up for the fraction get_position() cut off. With range 75
				// and 126 free pixels, value 26 is drawn 43 pixels along; 43 would read back as
				// 25, but 44 gives 26. At value 0 nothing was cut off.
				grab_offset = mouse - pos - (value != 0);
			}
			press_zone = zone;
			step(v,zone);
			Gui::setMouseGrab(1);
		}
	}
	buttons = gui->getMouseButton();
	if(buttons & APP_BUTTON_UP) {
		// The wheel bit is cleared in the Gui once used, so the same turn is not handled twice.
		gui->setMouseButton(buttons & ~APP_BUTTON_UP);
		v -= 3LL * step_size;
	}
	buttons = gui->getMouseButton();
	if(buttons & APP_BUTTON_DOWN) {
		gui->setMouseButton(buttons & ~APP_BUTTON_DOWN);
		v += 3LL * step_size;
	}
	// Returning here also keeps a value that a click handler set through setValue() during this
	// call.
	if(v == old) return;
	value = widget_value_clamp(v,0,(int)range);
	if(value != old) runCallback(GUI_CHANGED);
}

/*
 */
void WidgetScroll::render_background(int thickness,int cap,float c0,float c1,const vec4 &from,const vec4 &to) {
	int L = get_length();
	int track = L - 2 * cap;
	// The colour runs from one end of the track to the other, and k is the share an end piece
	// takes, so the three quads share colours at their seams. The end pieces keep their size while
	// the middle stretches.
	float k = (track > 0) ? (float)cap / track : 0.0f;
	vec4 mid0 = from + (to - from) * k;
	vec4 mid1 = from + (to - from) * (1.0f - k);
	if(vertical) {
		render_quad_v(0,cap,c0,0.0f,from,thickness,2 * cap,c1,0.125f,mid0);
		render_quad_v(0,L - 2 * cap,c0,0.875f,mid1,thickness,L - cap,c1,1.0f,to);
		render_quad_v(0,2 * cap,c0,0.125f,mid0,thickness,L - 2 * cap,c1,0.875f,mid1);
	} else {
		render_quad_h(cap,0,0.0f,c0,from,2 * cap,thickness,0.125f,c1,mid0);
		render_quad_h(L - 2 * cap,0,0.875f,c0,mid1,L - cap,thickness,1.0f,c1,to);
		render_quad_h(2 * cap,0,0.125f,c0,mid0,L - 2 * cap,thickness,0.875f,c1,mid1);
	}
}

void WidgetScroll::render_arrows(int thickness,int cap,int focus_layer,const vec4 &color) {
	int L = get_length();
	if(vertical) {
		float s0 = focus_layer ? 0.75f : 0.5f;
		// The pressed picture of an arrow lies one step further down in the skin than its idle
		// one, and only the arrow whose zone is held shifts to it.
		float t_up = (press_zone == 1) ? 0.625f : 0.5f;
		float t_down = (press_zone == 2) ? 0.875f : 0.75f;
		render_quad(0,0,s0,t_up,thickness,cap,s0 + 0.25f,t_up + 0.125f,color);
		render_quad(0,L - cap,s0,t_down,thickness,L,s0 + 0.25f,t_down + 0.125f,color);
	} else {
		float s_left = focus_layer ? 0.625f : 0.5f;
		float s_right = focus_layer ? 0.875f : 0.75f;
		float t_left = (press_zone == 1) ? 0.75f : 0.5f;
		float t_right = (press_zone == 2) ? 0.75f : 0.5f;
		render_quad(0,0,s_left,t_left,cap,thickness,s_left + 0.125f,t_left + 0.25f,color);
		render_quad(L - cap,0,s_right,t_right,L,thickness,s_right + 0.125f,t_right + 0.25f,color);
	}
}

void WidgetScroll::render() {
	if(gui == nullptr) return;
	// sizes changed since the last frame take effect here, silently
	value = widget_value_clamp(value,0,object_size - frame_size);
	Texture *skin = get_skin();
	if(skin == nullptr) {
		Widget::render();
		return;
	}
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	int thickness = vertical ? skin->getWidth() / 4 : skin->getHeight() / 4;
	int cap = get_cap();
	int thumb = get_thumb();
	int pos = get_position();
	vec4 color = get_color(1);
	float fade = get_selection_fade();
	vec4 focus = get_focus_color(fade,1);
	render_quad_begin(skin);
	render_background(thickness,cap,0.0f,0.25f,color,color);
	render_arrows(thickness,cap,0,color);
	if(fade > 1e-6f) {
		long long range = (long long)object_size - frame_size;
		// The glow leans towards the end the value is near. With focus alpha 1 and a value a
		// quarter along, the ends get 1.5, cut to 1, and 0.5; in the middle both get the plain
		// focus alpha.
		float r = (range != 0) ? (float)((double)value / range) : 0.0f;
		vec4 c0 = focus;
		vec4 c1 = focus;
		c0.w = clamp01(2.0f * focus.w * (1.0f - r));
		c1.w = clamp01(2.0f * focus.w * r);
		render_background(thickness,cap,0.25f,0.5f,c0,c1);
		render_arrows(thickness,cap,1,focus);
	}
	if(vertical) {
		float t = (press_zone == 5) ? 0.125f : 0.0f;
		render_slider_button_v(thickness,cap,pos,thumb,0.5f,t,color);
		if(fade > 1e-6f) render_slider_button_v(thickness,cap,pos,thumb,0.75f,t,focus);
	} else {
		float t = (press_zone == 5) ? 0.75f : 0.5f;
		render_slider_button_h(cap,thickness,pos,thumb,0.0f,t,color);
		if(fade > 1e-6f) render_slider_button_h(cap,thickness,pos,thumb,0.125f,t,focus);
	}
	render_quad_end();
	pop_matrix();
	Widget::render();
}

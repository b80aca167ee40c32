/* WidgetVScroll: sizes, clamps, knob drag and plain drawing.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/WidgetVScroll.h"

/*
 */
WidgetVScroll::WidgetVScroll(Gui *gui,int o,int f,int s,int v) : Widget(WIDGET_VSCROLL,gui),
	object_size(1), frame_size(1), step_size(1), value(0), drag_value(0), drag_offset(0) {
	Texture *t = gui ? gui->getTexture(Gui::TEXTURE_VSCROLL) : NULL;
	setHeight(t ? t->getHeight() / 2 : 0);
	setObjectSize(o);
	setFrameSize(f);
	setStepSize(s);
	value = 0;
	// Both sizes are set by now, so the start value is clamped to their range; a nonzero result
	// runs the changed callback from inside the constructor.
	setValue(v);
}

WidgetVScroll::~WidgetVScroll() {
	
}

/*
 */
void WidgetVScroll::setObjectSize(int size) {
	object_size = (size < 2) ? 1 : size;
	// The object stays at least as large as the frame, so a request below the current frame does
	// not stick: 50 with a frame of 80 gives 80. To shrink both, lower the frame first. The value
	// is not clamped again here.
	if(object_size < frame_size) object_size = frame_size;
}

void WidgetVScroll::setFrameSize(int size) {
	frame_size = (size < 2) ? 1 : size;
	if(object_size < frame_size) object_size = frame_size;
}

void WidgetVScroll::setStepSize(int size) {
	step_size = (size < 2) ? 1 : size;
}

void WidgetVScroll::setValue(int v) {
	int max = object_size - frame_size;
	if(v > max) v = max;
	if(v < 0) v = 0;
	if(v == value) return;
	value = v;
	runCallback(GUI_CHANGED);
}

/*
 */
void WidgetVScroll::arrange() {
	Texture *t = gui ? gui->getTexture(Gui::TEXTURE_VSCROLL) : NULL;
	arranged_width = t ? t->getWidth() / 4 : 0;
	arranged_height = t ? t->getHeight() / 4 : 0;
	if(arranged_height < height) arranged_height = height;
}

void WidgetVScroll::get_knob(int &start,int &length) const {
	int bar = arranged_height;
	// Worked in long long because bar times size can pass the int range. With bar 200, frame 10
	// and object 100 the knob is 20 long; the range is 90, so value 45 puts its start at 180 * 45
	// / 90 = 90.
	long long l = (long long)bar * frame_size / object_size;
	if(l < arranged_width) l = arranged_width;
	if(l > bar) l = bar;
	length = (int)l;
	int range = object_size - frame_size;
	start = (range > 0) ? (int)((long long)(bar - length) * value / range) : 0;
}

void WidgetVScroll::checkCallbacks(int x,int y) {
	check_default_callbacks(x,y);
	if(gui == NULL || isFocused() == 0 || isEnabled() == 0) return;
	int buttons = gui->getMouseButton();
	int start, length;
	get_knob(start,length);
	if(Gui::getMouseGrab()) {
		if((buttons & 7) == 0) {
			Gui::setMouseGrab(0);
		} else if(Gui::getMouseGrab() == 2) {
			int free = arranged_height - length;
			// Measured from the press point and not from the last move, so rounding does not build
			// up: with 180 free pixels and a range of 90, moving 20 pixels down adds 10. A knob
			// that fills the bar leaves no free pixels to divide by.
			if(free > 0) setValue(drag_value + (int)((long long)(mouse_y - drag_offset) * (object_size - frame_size) / free));
		}
		return;
	}
	if((buttons & 7) == 0) return;
	if(buttons & APP_BUTTON_LEFT) {
		if(mouse_y >= start && mouse_y < start + length) {
			drag_value = value;
			drag_offset = mouse_y;
			Gui::setMouseGrab(2);
			return;
		}
		// A press beside the knob moves one frame towards the pointer. The grab taken below sends
		// later calls into the branch above, so a held button does not repeat the jump.
		setValue(value + ((mouse_y < start) ? -frame_size : frame_size));
	}
	Gui::setMouseGrab(1);
}

void WidgetVScroll::render() {
	if(gui == NULL) return;
	int start, length;
	get_knob(start,length);
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	vec4 color = get_color(1);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	render_quad_begin(gui->getTexture(Gui::TEXTURE_VSCROLL));
	render_slider_button_v(arranged_width,arranged_width,0,arranged_height,0.0f,0.0f,color);
	render_slider_button_v(arranged_width,arranged_width,start,length,0.25f,0.0f,get_selection_color(get_clicked_fade(),1));
	render_quad_end();
	pop_matrix();
	Widget::render();
}

/* WidgetSpinBox: stepping, repeats, attaches and drawing.
 */

#include <stdlib.h>

#include "base/Log.h"
#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetValue.h"
#include "gui/widgets/WidgetSpinBox.h"

/*
 */
WidgetSpinBox::WidgetSpinBox(Gui *gui,int min,int max,int v) : Widget(WIDGET_SPINBOX,gui), min_value(0), max_value(0),
	value(0), direction(0), repeat_time(0.0f) {
	// The range goes in before the value because setValue() clamps against it. The range setters
	// only store their number, so a later change of range leaves the value alone until it is next
	// set or stepped.
	setMinValue(min);
	setMaxValue(max);
	setValue(v);
}

WidgetSpinBox::~WidgetSpinBox() {
	
}

/*
 */
void WidgetSpinBox::setValue(int v) {
	int old = value;
	value = widget_value_clamp(v,min_value,max_value);
	// The callback runs only on a real change, while attached lines are rewritten even for an
	// equal value, as long as the callback is enabled.
	if(value != old) runCallback(GUI_CHANGED);
	if(isCallbackEnabled(GUI_CHANGED)) update_attaches();
}

void WidgetSpinBox::update_attaches() {
	for(int i = 0; i < attaches.size(); i++) {
		const Attach &a = attaches[i];
		if(a.widget->getType() != WIDGET_EDITLINE) {
			Log::error("WidgetSpinBox::update_attaches(): can't handle attach to %s\n",a.widget->getTypeName());
			continue;
		}
		String text;
		// The multiplier divides: value 25 with multiplier 10 is written as 2.5. A multiplier of 0
		// divides by 1 but still goes through the double format.
		if(a.multiplier == 1) text = widget_value_format_int(a.format.get(),value);
		else text = widget_value_format_double(a.format.get(),value / (double)(a.multiplier ? a.multiplier : 1));
		widget_value_set_edit_line(a.widget,text.get());
	}
}

/*
 */
void WidgetSpinBox::arrange() {
	Texture *skin = gui ? gui->getTexture(Gui::TEXTURE_SPINBOX) : nullptr;
	// The skin has four columns and two rows. Both buttons are stacked, so the widget is one
	// column wide and the full skin height tall.
	arranged_width = skin ? skin->getWidth() / 4 : 0;
	arranged_height = skin ? skin->getHeight() : 0;
}

void WidgetSpinBox::checkCallbacks(int x,int y) {
	check_default_callbacks(x,y);
	if(gui == nullptr || isEnabled() == 0 || isFocused() == 0) {
		direction = 0;
		return;
	}
	int old = value;
	// Steps add up in a wider type, so one past INT_MAX or INT_MIN does not overflow before the
	// clamp.
	long long v = value;
	double now = gui->getTime();
	int buttons = gui->getMouseButton();
	if(Gui::getMouseGrab()) {
		if(buttons & APP_BUTTON_LEFT) {
			int half = arranged_height / 2;
			// With height 20, y = 15 gives k = 0 and interval 0.05, while y = 40 gives k = 3 and
			// interval 0.0125.
			int k = (arranged_height > 0) ? 2 * (abs(y) - half) / arranged_height : 0;
			// the further away, the faster; none where k is -1
			if(k >= 0) {
				float interval = 0.05f / (k + 1);
				if(now - repeat_time > interval) {
					// The stamp lies one interval ahead and the test wants another, so steps are
					// at least two intervals apart, 0.1 at k = 0.
					repeat_time = now + interval;
					v += (y < half) ? 1 : -1;
				}
			}
		} else {
			direction = 0;
			Gui::setMouseGrab(0);
			runCallback(GUI_CLICKED);
		}
	} else {
		if((buttons & APP_BUTTON_DCLICK) && x >= 0 && x < arranged_width && y >= 0 && y < arranged_height) {
			// A double click also counts as a press, so the branch below steps and grabs in the
			// same call.
			buttons = (buttons & ~APP_BUTTON_DCLICK) | APP_BUTTON_LEFT;
			gui->setMouseButton(buttons);
			runCallback(GUI_DOUBLE_CLICKED);
		}
		if(buttons & APP_BUTTON_LEFT) {
			repeat_time = now + 0.15f;
			direction = (mouse_y < arranged_height / 2) ? 1 : -1;
			v += direction;
			Gui::setMouseGrab(1);
		}
	}
	buttons = gui->getMouseButton();
	// The bit is cleared once used, so one key press or wheel notch gives one step.
	if(buttons & APP_BUTTON_UP) {
		gui->setMouseButton(buttons & ~APP_BUTTON_UP);
		v += 1;
	}
	buttons = gui->getMouseButton();
	if(buttons & APP_BUTTON_DOWN) {
		gui->setMouseButton(buttons & ~APP_BUTTON_DOWN);
		v -= 1;
	}
	if(v == old) return;
	value = widget_value_clamp(v,min_value,max_value);
	if(value != old) {
		runCallback(GUI_CHANGED);
		update_attaches();
	}
}

void WidgetSpinBox::render() {
	if(gui == nullptr) return;
	Texture *skin = gui->getTexture(Gui::TEXTURE_SPINBOX);
	if(skin == nullptr) {
		Widget::render();
		return;
	}
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	int w = skin->getWidth() / 4;
	int h = skin->getHeight() / 2;
	vec4 color = get_color(1);
	float fade = get_clicked_fade();
	// The held button takes its picture from the skin's second row, where t starts at 0.5.
	float t_up = (direction == 1) ? 0.5f : 0.0f;
	float t_down = (direction == -1) ? 0.5f : 0.0f;
	render_quad_begin(skin);
	render_quad(0,0,0.0f,t_up,w,h,0.25f,t_up + 0.5f,color);
	render_quad(0,h,0.5f,t_down,w,2 * h,0.75f,t_down + 0.5f,color);
	if(fade > 1e-6f) {
		vec4 focus = get_focus_color(fade,1);
		render_quad(0,0,0.25f,t_up,w,h,0.5f,t_up + 0.5f,focus);
		render_quad(0,h,0.75f,t_down,w,2 * h,1.0f,t_down + 0.5f,focus);
	}
	render_quad_end();
	pop_matrix();
	Widget::render();
}

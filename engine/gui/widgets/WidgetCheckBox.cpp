/* WidgetCheckBox: checking, radio groups, layout and drawing.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetCheckBox.h"

/*
 */
static int key_state(int key) {
	App *app = App::get();
	return app ? app->getKeyState(key) : 0;
}

static int clear_key_state(int key) {
	App *app = App::get();
	return app ? app->clearKeyState(key) : 0;
}

/*
 */
WidgetCheckBox::WidgetCheckBox(Gui *gui,const char *str) : Widget(WIDGET_CHECKBOX,gui), checked(0), check_time(-1e8f) {
	setText(str);
}

// Groups hold plain pointers in both directions. This box must leave every other member's list, or
// their next setChecked(1) would call into a destroyed box.
WidgetCheckBox::~WidgetCheckBox() {
	for(int i = 0; i < group.size(); i++) {
		Vector<WidgetCheckBox*> &g = group[i]->group;
		for(int j = 0; j < g.size(); j++) {
			if(g[j] == this) {
				g.remove(j,1);
				break;
			}
		}
	}
	group.clear();
}

/*
 */
int WidgetCheckBox::is_grouped(const WidgetCheckBox *box) const {
	for(int i = 0; i < group.size(); i++) {
		if(group[i] == box) return 1;
	}
	return 0;
}

// A lone box stores the state as given. Checking a grouped box unchecks the others, while
// unchecking one is allowed and can leave the group with nothing checked. A call that changes
// nothing returns before the callbacks.
void WidgetCheckBox::setChecked(int state) {
	double now = gui ? gui->getTime() : 0.0;
	if(group.size() == 0) {
		if(state == checked) return;
		checked = state;
	} else if(state) {
		if(checked) return;
		// Set before the others are cleared, so their callbacks already see this box checked. With
		// A checked, checking B runs A's callbacks first and then B's.
		checked = 1;
		check_time = now;
		for(int i = 0; i < group.size(); i++) group[i]->setChecked(0);
	} else {
		if(checked != 1) return;
		checked = 0;
	}
	// Restarts the fade that render() draws.
	check_time = now;
	runCallback(GUI_CLICKED);
	runCallback(GUI_CHANGED);
}

/*
 */
void WidgetCheckBox::addAttach(Widget *widget,const char *format,int multiplier,int f) {
	(void)format;
	(void)multiplier;
	(void)f;
	// The type test is what makes the cast below valid.
	if(widget == nullptr || widget == this || widget->getType() != WIDGET_CHECKBOX) return;
	WidgetCheckBox *box = static_cast<WidgetCheckBox*>(widget);
	if(is_grouped(box)) return;
	// Joins two whole groups. If A is grouped with B, and C with D, A.addAttach(C) makes A's list
	// B, D, C. Checked states are left as they are.
	for(int i = 0; i < box->group.size(); i++) {
		WidgetCheckBox *m = box->group[i];
		if(m != this && is_grouped(m) == 0) group.append(m);
	}
	group.append(box);
	// every member lists all the others, this box last
	for(int i = 0; i < group.size(); i++) {
		// Clearing this list cannot disturb the loop, because a box is never in its own group.
		WidgetCheckBox *m = group[i];
		m->group.clear();
		for(int j = 0; j < group.size(); j++) {
			if(j != i) m->group.append(group[j]);
		}
		m->group.append(this);
	}
}

// The argument only proves membership; it is this box that leaves. With A, B and C grouped,
// A.removeAttach(B) leaves A alone and B and C still together.
void WidgetCheckBox::removeAttach(Widget *widget) {
	if(widget == nullptr || widget->getType() != WIDGET_CHECKBOX) return;
	if(is_grouped(static_cast<WidgetCheckBox*>(widget)) == 0) return;
	for(int i = 0; i < group.size(); i++) {
		Vector<WidgetCheckBox*> &g = group[i]->group;
		for(int j = 0; j < g.size(); j++) {
			if(g[j] == this) {
				g.remove(j,1);
				break;
			}
		}
	}
	group.clear();
}

/*
 */
void WidgetCheckBox::checkCallbacks(int x,int y) {
	check_default_callbacks(x,y);
	if(gui == nullptr || isEnabled() == 0 || isFocused() == 0) return;
	int buttons = gui->getMouseButton();
	// A double click is turned into a plain left press, so the code below also handles it as a
	// press.
	if((buttons & APP_BUTTON_DCLICK) && x >= 0 && x < arranged_width && y >= 0 && y < arranged_height) {
		buttons = (buttons & ~(APP_BUTTON_DCLICK | APP_BUTTON_LEFT)) | APP_BUTTON_LEFT;
		gui->setMouseButton(buttons);
		runCallback(GUI_DOUBLE_CLICKED);
	}
	int left = buttons & APP_BUTTON_LEFT;
	// The grab is shared through Gui and lasts while the button is held, so one press changes the
	// box once however often this runs.
	if(Gui::getMouseGrab()) {
		if(left == 0) Gui::setMouseGrab(0);
	} else if(left) {
		// the box changes on the press
		if(group.size()) setChecked(1);
		else setChecked(checked == 0);
		Gui::setMouseGrab(1);
	}
}

// The focused widget goes first if it uses the key, and a permanent focus shuts out boxes that are
// not its children. Accelerators are then matched by key state, not by the argument.
int WidgetCheckBox::keyPress(unsigned int key) {
	Widget *focus = Gui::getFocus();
	if(focus && focus->getKeyActivity(key)) return 0;
	Widget *permanent = Gui::getPermanentFocus();
	if(permanent && permanent->isChild(this) == 0) return 0;
	int ctrl = key_state(APP_KEY_CTRL) ? 1 : 0;
	int alt = key_state(APP_KEY_ALT) ? 1 : 0;
	int shift = key_state(APP_KEY_SHIFT) ? 1 : 0;
	int ret = 0;
	for(int i = 0; i < accel_callbacks.size(); i++) {
		const Slot &s = callbacks[accel_callbacks[i]];
		// Modifiers must match exactly: an accelerator with ctrl alone does not fire while shift
		// is also down.
		if(s.ctrl != ctrl || s.alt != alt || s.shift != shift) continue;
		// The key is taken before the enabled test, so a disabled box still consumes it and
		// returns 1.
		if(clear_key_state((int)s.key) == 0) continue;
		ret = 1;
		if(isEnabled() == 0) continue;
		// In a group an already checked box stays checked, yet the accelerator's own callback
		// still runs.
		if(group.size()) setChecked(1);
		else setChecked(checked == 0);
		runCallback(accel_callbacks[i]);
	}
	return ret;
}

/*
 */
void WidgetCheckBox::arrange() {
	int tw = 0;
	int th = 0;
	get_text_size(text.get(),tw,th,0);
	Texture *skin = gui ? gui->getTexture(Gui::TEXTURE_CHECKBOX) : nullptr;
	int sw = skin ? skin->getWidth() : 0;
	int sh = skin ? skin->getHeight() : 0;
	// The skin is a grid of two by two cells. A 32x32 skin with 40x12 text gives a width of 40 + 2
	// + 16 = 58 and a height of 16.
	arranged_width = tw + 2 + sw / 2;
	arranged_height = th;
	if(arranged_height < sh / 2) arranged_height = sh / 2;
}

void WidgetCheckBox::render() {
	if(gui == nullptr) return;
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	Texture *skin = gui->getTexture(Gui::TEXTURE_CHECKBOX);
	int cw = skin ? skin->getWidth() / 2 : 0;
	int ch = skin ? skin->getHeight() / 2 : 0;
	if(skin) {
		int y0 = (arranged_height - ch) / 2;
		// The left column holds the lone box and the right one the grouped box; the upper row is
		// unchecked, the lower checked.
		float s0 = group.size() ? 0.5f : 0.0f;
		float s1 = s0 + 0.5f;
		vec4 color = get_color(1);
		// The constructor puts check_time far in the past, so a box that has not changed yet draws
		// without a fade.
		float e = gui->getTime() - check_time;
		render_quad_begin(skin);
		if(e < 1.0f) {
			// With a fade-out speed of 2, the mark is at 0.5 after a quarter of a second; the
			// clamp keeps it at 0 from half a second on.
			float f = checked ? gui->getFadeInSpeed() * e : 1.0f - gui->getFadeOutSpeed() * e;
			f = (f < 0.0f) ? 0.0f : (f > 1.0f) ? 1.0f : f;
			vec4 mark = color;
			mark.w *= f;
			// The unchecked cell is the base at full strength, and the checked cell goes over it
			// with the faded alpha.
			render_quad(0,y0,s0,0.0f,cw,y0 + ch,s1,0.5f,color);
			render_quad(0,y0,s0,0.5f,cw,y0 + ch,s1,1.0f,mark);
		} else {
			float t0 = checked ? 0.5f : 0.0f;
			render_quad(0,y0,s0,t0,cw,y0 + ch,s1,t0 + 0.5f,color);
		}
		render_quad_end();
	}
	// The offset repeats the cell width and gap of 2 that arrange() counted, so change both
	// together.
	render_text(cw + 2,0,get_text_color(get_selection_fade(),1),text.get(),0,0);
	pop_matrix();
	Widget::render();
}

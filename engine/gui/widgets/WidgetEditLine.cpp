/* WidgetEditLine: text, caret, selection, keys, clipboard and drawing.
 */

#include <math.h>

#include "base/Log.h"
#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/widgets/WidgetSlider.h"
#include "gui/widgets/WidgetSpinBox.h"
#include "gui/widgets/WidgetValue.h"

/*
 */
static const wchar_t bullet = 0x25cf;
// characters reserved at once; the buffer grows up to the capacity
static const int reserve_limit = 4096;

static int key_state(int key) {
	App *app = App::get();
	return app ? app->getKeyState(key) : 0;
}

static int clear_key_state(int key) {
	App *app = App::get();
	return app ? app->clearKeyState(key) : 0;
}

static int is_typed(unsigned int key) {
	return key >= 32 && (key < 256 || key > 287);
}

/*
 */
long long WidgetEditLine::num_steps = 0;

WidgetEditLine::WidgetEditLine(Gui *gui,const char *str) : Widget(WIDGET_EDITLINE,gui), editable(1), password(0),
	validator(GUI_VALIDATOR_ANY), background(1), text_offset(0), capacity(0), cursor(0), cursor_x(0), selection(-1) {
	setWidth(getFontSize() * 4);
	setCapacity(1024);
	setText(str);
}

WidgetEditLine::~WidgetEditLine() {
	
}

/******************************************************************************\
*
* Text
*
\******************************************************************************/

/*
 */
void WidgetEditLine::setCapacity(int c) {
	capacity = (c > 0) ? c : 0;
	size_t want = (size_t)capacity + 1;
	if(want > (size_t)reserve_limit) want = reserve_limit;
	chars.clear();
	chars.reserve((int)want);
	chars.append(0);
	text_offset = get_text_space_size();
	cursor = 0;
	cursor_x = 0;
	selection = -1;
}

void WidgetEditLine::setText(const char *str) {
	text.clear();
	if(str) {
		for(const char *s = str; *s; s++) {
			if(*s != '\n' && *s != '\r') text.append(*s);
		}
	}
	chars.clear();
	const char *s = text.get();
	while(s && *s && chars.size() < capacity) {
		wchar_t code;
		int len = String::utf8ToUnicode(s,code);
		if(len <= 0) break;
		s += len;
		// a decoded zero (an overlong encoding) would end the text written back
		if(code == 0) continue;
		chars.append(code);
	}
	chars.append(0);
	cursor = get_num_chars();
	selection = -1;
	text_offset = get_text_space_size();
	cursor_x = 0;
	runCallback(GUI_CHANGED);
	if(isCallbackEnabled(GUI_CHANGED)) update_attaches();
}

void WidgetEditLine::setCursor(int index) {
	int n = get_num_chars();
	cursor = (index < 0) ? 0 : (index > n) ? n : index;
	selection = -1;
}

void WidgetEditLine::setSelection(int index) {
	int n = get_num_chars();
	selection = (index < 0) ? -1 : (index > n) ? n : index;
}

String WidgetEditLine::getSelectionText() const {
	String ret;
	if(selection == -1) return ret;
	int a = (cursor < selection) ? cursor : selection;
	int b = (cursor < selection) ? selection : cursor;
	Vector<wchar_t> part;
	for(int i = a; i < b; i++) part.append(chars[i]);
	part.append(0);
	ret = String::unicodeToUtf8(part.get());
	return ret;
}

void WidgetEditLine::clearSelectionText() {
	if(selection == -1) return;
	int a = (cursor < selection) ? cursor : selection;
	int b = (cursor < selection) ? selection : cursor;
	if(b > a) chars.remove(a,b - a);
	cursor = a;
	selection = -1;
}

wchar_t WidgetEditLine::get_text(int index) const {
	wchar_t c = chars[index];
	return (password && c) ? bullet : c;
}

int WidgetEditLine::get_width(int from,int to) {
	int w = 0;
	for(int i = from; i < to; i++) w += get_text_size(get_text(i));
	return w;
}

void WidgetEditLine::insert_char(wchar_t c) {
	chars.append(0);
	for(int i = chars.size() - 1; i > cursor; i--) chars[i] = chars[i - 1];
	num_steps += chars.size() - cursor;
	chars[cursor++] = c;
}

/* The clipboard at the cursor, each character taken when below the capacity
 * and accepted by the validator. Where the validator does not read the text
 * (any text, unsigned numbers) the taken characters go in with one move of
 * the rest of the line; the others go in one at a time, as each one's
 * validation reads the ones before it.
 */
void WidgetEditLine::paste(const char *clip) {
	int bulk = (validator == GUI_VALIDATOR_ANY || validator == GUI_VALIDATOR_UINT);
	Vector<wchar_t> run;
	while(clip && *clip) {
		wchar_t c;
		int len = String::utf8ToUnicode(clip,c);
		if(len <= 0) break;
		clip += len;
		if(c == 10 || c == 13 || c == 0) continue;
		if(bulk) {
			if(get_num_chars() + run.size() < capacity && gui->validate(validator,chars.get(),cursor,(unsigned int)c)) run.append(c);
		} else if(get_num_chars() < capacity && gui->validate(validator,chars.get(),cursor,(unsigned int)c)) {
			insert_char(c);
		}
	}
	int num = run.size();
	if(num == 0) return;
	int size = chars.size();
	chars.resize(size + num);
	for(int i = size - 1; i >= cursor; i--) chars[i + num] = chars[i];
	for(int i = 0; i < num; i++) chars[cursor + i] = run[i];
	num_steps += size - cursor + num;
	cursor += num;
}

void WidgetEditLine::remove_char(int index) {
	chars.remove(index,1);
}

void WidgetEditLine::commit() {
	selection = -1;
	text = String::unicodeToUtf8(chars.get());
	runCallback(GUI_CHANGED);
}

/*
 */
Widget *WidgetEditLine::get_spinbox() const {
	for(int i = 0; i < attaches.size(); i++) {
		if(attaches[i].widget->getType() == WIDGET_SPINBOX) return attaches[i].widget;
	}
	return nullptr;
}

void WidgetEditLine::arrange_attaches() {
	// overlapped spin boxes of the same parent sit inside the right end
	int bh = gui ? gui->getBorderHeight() : 0;
	for(int i = 0; i < attaches.size(); i++) {
		Widget *w = attaches[i].widget;
		if(w->getType() != WIDGET_SPINBOX || w->isOverlapped() == 0 || w->getParent() != parent) continue;
		// its own size may not be arranged yet in this frame
		w->arrange();
		w->setPosition(position_x + arranged_width - w->getWidth(),position_y + bh / 2);
	}
}

/* Typed numbers into attached sliders and spin boxes. The number is read
 * as a float and scaled in extended precision, then clamped to the int
 * range before truncation, so any text gives a defined value.
 */
void WidgetEditLine::update_attaches() {
	for(int i = 0; i < attaches.size(); i++) {
		const Attach &a = attaches[i];
		Widget *w = a.widget;
		int type = w->getType();
		if(type != WIDGET_VSLIDER && type != WIDGET_HSLIDER && type != WIDGET_SPINBOX) {
			Log::error("WidgetEditLine::update_attaches(): can't handle attach to %s\n",w->getTypeName());
			continue;
		}
		long double number = String::atof(text.get());
		long double scaled;
		if(type != WIDGET_SPINBOX && (a.flags & GUI_ATTACH_LOG10)) {
			if(number < 1e-6L) number = 1e-6L;
			scaled = log10l(number) * a.multiplier;
		} else {
			scaled = number * a.multiplier;
		}
		int v = (int)widget_value_truncate(scaled);
		WidgetSlider *slider = (type != WIDGET_SPINBOX) ? static_cast<WidgetSlider*>(w) : nullptr;
		WidgetSpinBox *spin = (type == WIDGET_SPINBOX) ? static_cast<WidgetSpinBox*>(w) : nullptr;
		int min = slider ? slider->getMinValue() : spin->getMinValue();
		int max = slider ? slider->getMaxValue() : spin->getMaxValue();
		int expand = 0;
		if(v < min) expand = (a.flags & GUI_ATTACH_MIN_EXPAND) ? 1 : -1;
		else if(v > max) expand = (a.flags & GUI_ATTACH_MAX_EXPAND) ? 2 : -1;
		if(expand == -1) {
			// out of range: the target clamps and writes the clamped value back
			int enabled = isCallbackEnabled(GUI_CHANGED);
			setCallbackEnabled(GUI_CHANGED,0);
			if(slider) slider->setValue(v);
			else spin->setValue(v);
			setCallbackEnabled(GUI_CHANGED,enabled);
		} else {
			int enabled = w->isCallbackEnabled(GUI_CHANGED);
			w->setCallbackEnabled(GUI_CHANGED,0);
			if(expand == 1) {
				if(slider) slider->setMinValue(v);
				else spin->setMinValue(v);
			} else if(expand == 2) {
				if(slider) slider->setMaxValue(v);
				else spin->setMaxValue(v);
			}
			if(slider) slider->setValue(v);
			else spin->setValue(v);
			w->setCallbackEnabled(GUI_CHANGED,enabled);
		}
	}
}

/******************************************************************************\
*
* Layout and input
*
\******************************************************************************/

/*
 */
void WidgetEditLine::arrange() {
	int w, h;
	get_text_size(chars.get(),w,h);
	arranged_width = width + gui->getBorderWidth();
	arranged_height = getFontSize() / 8 + h + gui->getBorderHeight();
	arrange_attaches();
}

void WidgetEditLine::expand(int w,int h) {
	(void)h;
	if(isOverlapped() || isExpanded() == 0) return;
	if(arranged_width < w) {
		arranged_width = w;
		arrange_attaches();
	}
}

// the character boundary nearest to the mouse
int WidgetEditLine::get_mouse_index() {
	int n = get_num_chars();
	int best = 0;
	int best_distance = 0x7fffffff;
	int pos = text_offset + gui->getBorderWidth() / 2;
	for(int i = 0; i <= n; i++) {
		int d = mouse_x - pos;
		if(d < 0) d = -d;
		if(d < best_distance) {
			best_distance = d;
			best = i;
		}
		if(i < n) pos += get_text_size(get_text(i));
	}
	return best;
}

void WidgetEditLine::checkCallbacks(int x,int y) {
	if(gui == nullptr) return;
	int margin = get_text_space_size();
	int half = margin / 2;
	int bw = gui->getBorderWidth();
	cursor_x = text_offset - half + get_width(0,cursor);
	if(cursor_x < half) {
		text_offset += half - cursor_x;
		cursor_x = half;
	}
	int right = arranged_width - bw - margin;
	if(cursor_x > right) {
		text_offset += right - cursor_x;
		cursor_x = right;
	}
	if(text_offset > margin) {
		cursor_x += margin - text_offset;
		text_offset = margin;
	}
	check_default_callbacks(x,y);
	if(isEnabled() == 0 || isFocused() == 0) return;
	int buttons = gui->getMouseButton();
	if((buttons & APP_BUTTON_DCLICK) && x >= 0 && x < arranged_width && y >= 0 && y < arranged_height) {
		gui->setMouseButton((buttons & ~APP_BUTTON_DCLICK) | APP_BUTTON_LEFT);
		runCallback(GUI_DOUBLE_CLICKED);
		Gui::setMouseGrab(0);
	}
	buttons = gui->getMouseButton();
	if(Gui::getMouseGrab()) {
		if(buttons & APP_BUTTON_LEFT) {
			cursor = get_mouse_index();
			if(selection == -1) selection = cursor;
		} else {
			if(Gui::getMouseGrab() == 2 && mouse_x >= 0 && mouse_x < arranged_width && mouse_y >= 0 && mouse_y < arranged_height) runCallback(GUI_CLICKED);
			Gui::setMouseGrab(0);
		}
	} else if(buttons & APP_BUTTON_LEFT) {
		// the press places the caret itself: a click released within the
		// frame has no held frame after it
		cursor = get_mouse_index();
		selection = cursor;
		Gui::setMouseGrab(2);
	}
	// the wheel steps an attached spin box
	WidgetSpinBox *spin = static_cast<WidgetSpinBox*>(get_spinbox());
	buttons = gui->getMouseButton();
	if(spin && (buttons & APP_BUTTON_UP)) {
		gui->setMouseButton(buttons & ~APP_BUTTON_UP);
		spin->setValue(widget_value_clamp((long long)spin->getValue() + 1,-2147483647 - 1,2147483647));
	}
	buttons = gui->getMouseButton();
	if(spin && (buttons & APP_BUTTON_DOWN)) {
		gui->setMouseButton(buttons & ~APP_BUTTON_DOWN);
		spin->setValue(widget_value_clamp((long long)spin->getValue() - 1,-2147483647 - 1,2147483647));
	}
}

int WidgetEditLine::getKeyActivity(unsigned int key) const {
	if(isEnabled() == 0 || isFocused() == 0) return 0;
	if(key >= 256 && key <= 287) {
		switch(key) {
			case APP_KEY_BACKSPACE: case APP_KEY_RETURN: case APP_KEY_DELETE: case APP_KEY_HOME:
			case APP_KEY_END: case APP_KEY_LEFT: case APP_KEY_RIGHT: return 1;
			case APP_KEY_UP: case APP_KEY_DOWN: return get_spinbox() != nullptr;
		}
		return 0;
	}
	int ctrl = key_state(APP_KEY_CTRL);
	int alt = key_state(APP_KEY_ALT);
	if(ctrl) return (key_state('c') || key_state('v') || key_state(APP_KEY_INSERT)) ? 1 : 0;
	if(alt) return 0;
	return 1;
}

int WidgetEditLine::keyPress(unsigned int key) {
	if(gui == nullptr || isEnabled() == 0 || isFocused() == 0 || Gui::isKeyMovedFocus(this)) return Widget::keyPress(key);
	int shift = key_state(APP_KEY_SHIFT);
	int ctrl = key_state(APP_KEY_CTRL);
	int alt = key_state(APP_KEY_ALT);
	if(ctrl && key_state('c') == 0 && key_state('v') == 0 && key_state(APP_KEY_INSERT) == 0) return Widget::keyPress(key);
	if(alt) return Widget::keyPress(key);
	App *app = App::get();
	int n = get_num_chars();
	int end_b = 0;
	
	if(key == APP_KEY_LEFT || key == APP_KEY_RIGHT || key == APP_KEY_HOME || key == APP_KEY_END) {
		if(shift && selection == -1) selection = cursor;
		if(key == APP_KEY_LEFT && cursor > 0) cursor--;
		else if(key == APP_KEY_RIGHT && cursor < n) cursor++;
		else if(key == APP_KEY_HOME) cursor = 0;
		else if(key == APP_KEY_END) cursor = n;
	} else if(key == APP_KEY_RETURN) {
		runCallback(GUI_PRESSED);
		update_attaches();
	} else if(ctrl && (clear_key_state(APP_KEY_INSERT) || clear_key_state('c'))) {
		// a password never goes to the clipboard, which any client can read
		if(selection != -1 && selection != cursor && password == 0 && app) app->setClipboard(getSelectionText().get());
		runCallback(GUI_KEY_PRESSED);
		return Widget::keyPress(key);
	} else {
		int editing = (key == APP_KEY_DELETE || key == APP_KEY_BACKSPACE || is_typed(key) ||
			(shift && key_state(APP_KEY_INSERT)) || (ctrl && key_state('v')));
		if(editable == 0 || editing == 0) {
			if(key == APP_KEY_UP || key == APP_KEY_DOWN) {
				WidgetSpinBox *spin = static_cast<WidgetSpinBox*>(get_spinbox());
				if(spin) {
					long long v = (long long)spin->getValue() + ((key == APP_KEY_UP) ? 1 : -1);
					spin->setValue(widget_value_clamp(v,-2147483647 - 1,2147483647));
				}
			} else {
				end_b = 1;
			}
		} else {
			int removed = 0;
			if(selection != -1 && selection != cursor) {
				if(key == APP_KEY_DELETE && shift && password == 0 && app) app->setClipboard(getSelectionText().get());
				clearSelectionText();
				if(key == APP_KEY_DELETE || key == APP_KEY_BACKSPACE) key = 0;
			} else if(key == APP_KEY_DELETE) {
				if(cursor < n && gui->validate(validator,chars.get(),cursor,APP_KEY_DELETE)) {
					text_offset += get_text_size(get_text(cursor));
					remove_char(cursor);
				}
				removed = 1;
			} else if(key == APP_KEY_BACKSPACE) {
				if(cursor > 0 && gui->validate(validator,chars.get(),cursor,APP_KEY_BACKSPACE)) {
					text_offset += get_text_size(get_text(cursor - 1));
					cursor--;
					remove_char(cursor);
				}
				removed = 1;
			}
			if(removed == 0) {
				if((shift && clear_key_state(APP_KEY_INSERT)) || (ctrl && clear_key_state('v'))) {
					paste(app ? app->getClipboard() : nullptr);
				} else if(is_typed(key) && get_num_chars() < capacity && gui->validate(validator,chars.get(),cursor,key)) {
					insert_char((wchar_t)key);
				}
			}
			commit();
			end_b = 1;
		}
	}
	// the common ends: Shift alone keeps a selection it is extending
	if(ctrl == 0 && shift == 0 && (end_b == 0 || key != APP_KEY_SHIFT)) selection = -1;
	runCallback(GUI_KEY_PRESSED);
	return Widget::keyPress(key);
}

void WidgetEditLine::run_callback(int id,Widget *widget) {
	if(id == GUI_FOCUS_OUT) update_attaches();
	Widget::run_callback(id,widget);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

/*
 */
void WidgetEditLine::render() {
	if(gui == nullptr) return;
	int bw = gui->getBorderWidth();
	int bh = gui->getBorderHeight();
	int margin = get_text_space_size();
	int W = arranged_width;
	int H = arranged_height;
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	vec4 color = get_color(1);
	float fade = get_clicked_fade();
	if(background) {
		set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
		render_quad_begin(gui->getTexture(Gui::TEXTURE_EDITOR));
		render_quad(0,0,fade * 0.5f,0.0f,W,H,(fade + 1.0f) * 0.5f,1.0f,color);
		render_quad_end();
		render_quad_begin(gui->getTexture(Gui::TEXTURE_BORDER));
		render_border(bw,bh,0,0,W,H,color);
		render_quad_end();
	}
	mul_translate_matrix(bw * 0.5f,bh * 0.5f);
	vec4 zero(0.0f,0.0f,0.0f,0.0f);
	stencil_begin();
	stencil_ref_incr_begin();
	render_quad_begin(nullptr);
	render_quad(0,0,W - bw,H - bh,zero);
	render_quad_end();
	stencil_ref_end();
	
	if(selection != -1 && selection != cursor) {
		int a = (cursor < selection) ? cursor : selection;
		int b = (cursor < selection) ? selection : cursor;
		int x0 = text_offset + get_width(0,a);
		int x1 = x0 + get_width(a,b);
		set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
		render_quad_begin(gui->getTexture(Gui::TEXTURE_SELECTION));
		render_quad(x0,0,0.0f,0.0f,x1,H - bh,0.5f,1.0f,get_selection_color(fade,1));
		render_quad_end();
	}
	
	// only the visible run is drawn
	Vector<wchar_t> run;
	int x = text_offset;
	int start = text_offset;
	int n = chars.size();
	for(int i = 0; i < n; i++) {
		if(x > W) break;
		wchar_t c = get_text(i);
		int w = c ? get_text_size(c) : 0;
		if(x + w < 0) {
			start += w;
		} else if(c) {
			run.append(c);
		}
		x += w;
	}
	int end_x = x;
	run.append(0);
	vec4 tc = get_text_color(fade,1);
	render_text(start,0,tc,run.get());
	
	if(isEnabled() && isFocused() && editable) {
		vec4 c = tc;
		c.w *= (float)(((int)(gui->getTime() * 3.0f)) % 2);
		int cw = get_text_size((wchar_t)'|');
		render_text(cursor_x + (margin - cw) / 2,0,c,L"|");
	}
	if(isFocused() == 0) {
		int right = W - bw - margin;
		if(end_x < right && text_offset < margin) {
			int o = text_offset + right - end_x;
			text_offset = (o < margin) ? o : margin;
		}
	}
	
	stencil_ref_decr_begin();
	render_quad_begin(nullptr);
	render_quad(0,0,W - bw,H - bh,zero);
	render_quad_end();
	stencil_ref_end();
	stencil_end();
	pop_matrix();
	Widget::render();
}

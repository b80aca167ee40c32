/* Widget: callbacks, focus, mouse and key handling, attaches.
 */

#include "base/Log.h"
#include "engine/App.h"
#include "gui/Gui.h"
#include "gui/Widget.h"

/*
 */
static int check_id(int id,const char *func) {
	if(id >= 0 && id < GUI_NUM_CALLBACKS) return 1;
	// ids come from scripts unchecked
	Log::error("Widget::%s(): bad callback id %d\n",func,id);
	return 0;
}

static int key_state(int key) {
	App *app = App::get();
	return app ? app->getKeyState(key) : 0;
}

static int clear_key_state(int key) {
	App *app = App::get();
	return app ? app->clearKeyState(key) : 0;
}

/******************************************************************************\
*
* Callback slots
*
\******************************************************************************/

/*
 */
void Widget::setCallback(int id,WidgetCallbackBase *callback) {
	if(check_id(id,"setCallback") == 0) return;
	Slot &s = callbacks[id];
	if(s.callback != callback) {
		if(gui && s.callback) gui->remove_callback(s.callback,this);
		delete s.callback;
		s.callback = callback;
	}
	s.enabled = 1;
}

WidgetCallbackBase *Widget::getCallback(int id) const {
	if(check_id(id,"getCallback") == 0) return nullptr;
	return callbacks[id].callback;
}

void Widget::setCallbackEnabled(int id,int enable) {
	if(check_id(id,"setCallbackEnabled") == 0) return;
	callbacks[id].enabled = enable;
}

int Widget::isCallbackEnabled(int id) const {
	if(check_id(id,"isCallbackEnabled") == 0) return 0;
	return callbacks[id].enabled;
}

void Widget::setCallbackAccel(int id,unsigned int key,int ctrl,int alt,int shift) {
	if(check_id(id,"setCallbackAccel") == 0) return;
	Slot &s = callbacks[id];
	s.key = key;
	s.ctrl = (signed char)ctrl;
	s.alt = (signed char)alt;
	s.shift = (signed char)shift;
	accel_callbacks.append(id);
}

int Widget::getCallbackAccel(int id,unsigned int &key,int &ctrl,int &alt,int &shift) const {
	key = 0;
	ctrl = alt = shift = 0;
	if(check_id(id,"getCallbackAccel") == 0) return 0;
	const Slot &s = callbacks[id];
	key = s.key;
	ctrl = s.ctrl;
	alt = s.alt;
	shift = s.shift;
	return 1;
}

void Widget::runCallback(int id) {
	if(check_id(id,"runCallback") == 0) return;
	if(isEnabled()) run_callback(id,this);
}

void Widget::run_callback(int id,Widget *widget) {
	if(check_id(id,"run_callback") == 0) return;
	const Slot &s = callbacks[id];
	if(gui && s.callback && s.enabled) gui->add_callback(s.callback,widget,this);
}

/******************************************************************************\
*
* Focus
*
\******************************************************************************/

/*
 */
double Widget::fade_on(double stamp) const {
	double now = gui->getTime();
	double t = stamp + 1.0f / gui->getFadeOutSpeed() - now;
	return now - ((t > 0.0) ? t : 0.0);
}

double Widget::fade_off(double stamp) const {
	double now = gui->getTime();
	double t = stamp + 1.0f / gui->getFadeInSpeed() - now;
	return now - ((t > 0.0) ? t : 0.0);
}

int Widget::isFocused() const {
	return (Gui::getFocus() == this);
}

void Widget::setFocus() {
	if(gui == nullptr || isFocused()) return;
	Widget *old = Gui::getFocus();
	if(old) {
		if(old->mouse_over == 0 && old->gui) old->focus_time = old->gui->getTime();
		if(old->isEnabled()) old->runCallback(GUI_FOCUS_OUT);
	}
	Gui::setFocus(this);
	if(mouse_over == 0) focus_time = gui->getTime();
	if(isEnabled()) runCallback(GUI_FOCUS_IN);
	raise(this);
}

void Widget::removeFocus() {
	if(isFocused() && gui) {
		gui->setMouseButton(0);
		Gui::setMouseGrab(0);
		Gui::setFocus(nullptr);
		if(mouse_over == 0) focus_time = gui->getTime();
		if(isEnabled()) runCallback(GUI_FOCUS_OUT);
	}
	Gui::removePermanentFocus(this);
}

void Widget::setPermanentFocus() {
	Gui::setPreviousFocus(Gui::getFocus());
	setFocus();
	if(isFocused()) Gui::setPermanentFocus(this);
}

/******************************************************************************\
*
* Mouse
*
\******************************************************************************/

/*
 */
void Widget::check_default_callbacks(int x,int y) {
	if(gui == nullptr) return;
	double now = gui->getTime();
	int buttons = gui->getMouseButton();
	int down = buttons & 7;
	int grab = Gui::getMouseGrab();
	Widget *focus = Gui::getFocus();
	Widget *permanent = Gui::getPermanentFocus();
	
	mouse_x = x;
	mouse_y = y;
	int inside = (x >= 0 && x < arranged_width && y >= 0 && y < arranged_height);
	if(permanent && permanent->isChild(this) == 0) inside = 0;
	
	if(inside == 0) {
		if(down && focus == this && grab == 0) {
			mouse_over = 0;
			Gui::setFocus(nullptr);
			focus_time = now;
			runCallback(GUI_FOCUS_OUT);
		}
		if(mouse_over) {
			mouse_over = 0;
			if(isFocused() == 0) focus_time = fade_off(focus_time);
			runCallback(GUI_LEAVE);
		}
		if(selected) {
			selected = 0;
			selection_time = fade_off(selection_time);
		}
		if(isFocused() == 0 || gui->getMouseButton() == 0) drag_widget = nullptr;
	} else {
		// focus on press
		focus = Gui::getFocus();
		Widget *overlapped = Gui::getOverlappedFocus();
		if(down && focus != this && Gui::getMouseGrab() == 0) {
			if(focus == nullptr || focus->mouse_over == 0 || (isOverlapped() && overlapped == nullptr)) {
				if(focus) {
					if(focus->mouse_over == 0 && focus->gui) focus->focus_time = now;
					focus->runCallback(GUI_FOCUS_OUT);
				}
				Gui::setFocus(this);
				focus_time = now - 1e8f;
				runCallback(GUI_FOCUS_IN);
				raise(this);
			}
		}
		if(isOverlapped() && Gui::getOverlappedFocus() == nullptr) Gui::setOverlappedFocus(this);
		overlapped = Gui::getOverlappedFocus();
		grab = Gui::getMouseGrab();
		focus = Gui::getFocus();
		if(focus == this && mouse_over == 0) {
			mouse_over = 1;
			runCallback(GUI_ENTER);
		}
		if(focus != this && grab == 0) {
			if((overlapped == nullptr || overlapped->isChild(this)) && mouse_over == 0) {
				mouse_over = 1;
				focus_time = fade_on(focus_time);
				runCallback(GUI_ENTER);
			}
			if(overlapped && overlapped->isChild(this) == 0 && mouse_over) {
				// covered by a window: no leave callback
				mouse_over = 0;
				focus_time = now;
			}
		}
		if((overlapped == nullptr || overlapped->isChild(this)) && grab == 0 && selected == 0) {
			selected = 1;
			selection_time = fade_on(selection_time);
		}
		// drag start
		if((gui->getMouseButton() & APP_BUTTON_LEFT) && focus && focus != this && grab && focus->callbacks[GUI_DRAG_DROP].callback) {
			if(focus->mouse_x < 0 || focus->mouse_x >= focus->getWidth() || focus->mouse_y < 0 || focus->mouse_y >= focus->getHeight()) {
				drag_widget = focus;
				gui->setMouseCursor(callbacks[GUI_DRAG_DROP].callback ? GUI_CURSOR_DND : GUI_CURSOR_NA);
			}
		}
		// drop
		if((gui->getMouseButton() & APP_BUTTON_LEFT) == 0 && focus == drag_widget && grab == 0) {
			if(drag_widget) run_callback(GUI_DRAG_DROP,drag_widget);
			drag_widget = nullptr;
		}
		if(isEnabled() == 0) gui->setMouseButton(gui->getMouseButton() & ~APP_BUTTON_DCLICK);
	}
	
	// a disabled widget with the focus still holds the mouse while pressed
	if(isFocused() && isEnabled() == 0) {
		int b = gui->getMouseButton() & 7;
		if(Gui::getMouseGrab() && b == 0) Gui::setMouseGrab(0);
		else if(Gui::getMouseGrab() == 0 && b) Gui::setMouseGrab(1);
	}
}

void Widget::check_pressed_callbacks(int x,int y) {
	if(gui == nullptr || isEnabled() == 0 || isFocused() == 0) return;
	int buttons = gui->getMouseButton();
	if((buttons & APP_BUTTON_DCLICK) && x >= 0 && x < arranged_width && y >= 0 && y < arranged_height) {
		buttons = (buttons & ~APP_BUTTON_DCLICK) | APP_BUTTON_LEFT;
		gui->setMouseButton(buttons);
		runCallback(GUI_DOUBLE_CLICKED);
		Gui::setMouseGrab(0);
	}
	int down = buttons & 7;
	if(Gui::getMouseGrab()) {
		if(down == 0) {
			if(Gui::getMouseGrab() == 2 && mouse_x >= 0 && mouse_x < arranged_width && mouse_y >= 0 && mouse_y < arranged_height) {
				runCallback(GUI_CLICKED);
			}
			Gui::setMouseGrab(0);
		}
	} else if(down) {
		Gui::setMouseGrab((buttons & APP_BUTTON_LEFT) ? 2 : 1);
	}
	if(down) runCallback(GUI_PRESSED);
}

void Widget::check_clicked_callbacks(int x,int y) {
	if(gui == nullptr) return;
	mouse_x = x;
	mouse_y = y;
	int inside = (x >= 0 && x < arranged_width && y >= 0 && y < arranged_height);
	Widget *permanent = Gui::getPermanentFocus();
	if(permanent && permanent->isChild(this) == 0) inside = 0;
	if(inside == 0) {
		if(mouse_over) {
			mouse_over = 0;
			if(isFocused() == 0) focus_time = fade_off(focus_time);
			runCallback(GUI_LEAVE);
		}
		return;
	}
	if(Gui::getMouseGrab()) return;
	Widget *overlapped = Gui::getOverlappedFocus();
	if((overlapped == nullptr || overlapped->isChild(this)) && mouse_over == 0) {
		mouse_over = 1;
		focus_time = fade_on(focus_time);
		runCallback(GUI_ENTER);
	}
	if(overlapped && overlapped->isChild(this) == 0 && mouse_over) {
		mouse_over = 0;
		focus_time = gui->getTime();
	}
}

void Widget::checkCallbacks(int x,int y) {
	check_default_callbacks(x,y);
}

/******************************************************************************\
*
* Keys
*
\******************************************************************************/

/*
 */
int Widget::keyPress(unsigned int key) {
	if(gui == nullptr) return 0;
	// Tab walk; a widget passed twice ends it, so no ring of links can hang it
	if(key == APP_KEY_TAB && isEnabled() && isFocused() && clear_key_state(APP_KEY_TAB)) {
		int back = key_state(APP_KEY_SHIFT);
		Vector<Widget*> passed;
		passed.append(this);
		Widget *w = back ? previous_focus : next_focus;
		while(w && gui->isChild(w)) {
			int seen = 0;
			for(int i = 0; i < passed.size() && seen == 0; i++) seen = (passed[i] == w);
			if(seen && w != this) break;
			if(w->isEnabled()) {
				w->setFocus();
				Gui::setKeyMovedFocus(w);
				break;
			}
			if(w == this) break;
			passed.append(w);
			w = back ? w->previous_focus : w->next_focus;
		}
		return 1;
	}
	Widget *focus = Gui::getFocus();
	if(focus && focus->getKeyActivity(key)) return 0;
	Widget *permanent = Gui::getPermanentFocus();
	if(permanent && permanent->isChild(this) == 0) return 0;
	if(accel_callbacks.size() == 0) return 0;
	int ctrl = key_state(APP_KEY_CTRL) ? 1 : 0;
	int alt = key_state(APP_KEY_ALT) ? 1 : 0;
	int shift = key_state(APP_KEY_SHIFT) ? 1 : 0;
	int ret = 0;
	for(int i = 0; i < accel_callbacks.size(); i++) {
		const Slot &s = callbacks[accel_callbacks[i]];
		if(s.ctrl != ctrl || s.alt != alt || s.shift != shift) continue;
		if(clear_key_state((int)s.key) == 0) continue;
		if(isEnabled()) runCallback(accel_callbacks[i]);
		ret = 1;
	}
	return ret;
}

int Widget::getKeyActivity(unsigned int key) const {
	(void)key;
	return 0;
}

/******************************************************************************\
*
* Attaches
*
\******************************************************************************/

/*
 */
const Widget::Attach *Widget::getAttach(int num) const {
	if(num < 0 || num >= attaches.size()) return nullptr;
	return &attaches[num];
}

int Widget::isAttached(const Widget *widget) const {
	for(int i = 0; i < attaches.size(); i++) {
		if(attaches[i].widget == widget) return 1;
	}
	return 0;
}

void Widget::addAttach(Widget *widget,const char *format,int multiplier,int f) {
	if(widget == nullptr || widget == this) return;
	for(int i = 0; i < attaches.size(); i++) {
		Attach &a = attaches[i];
		if(a.widget != widget) continue;
		a.format = format ? format : "%d";
		a.multiplier = multiplier;
		a.flags = f;
		return;
	}
	Attach a;
	a.widget = widget;
	a.format = format ? format : "%d";
	a.multiplier = multiplier;
	a.flags = f;
	attaches.append(a);
	widget->addAttach(this,format,multiplier,f);
}

void Widget::removeAttach(Widget *widget) {
	for(int i = 0; i < attaches.size(); i++) {
		if(attaches[i].widget != widget) continue;
		attaches.remove(i,1);
		if(gui && gui->is_child(widget)) widget->removeAttach(this);
		return;
	}
}

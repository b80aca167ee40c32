/* ControlsApp: key and mouse bindings, capture, mouse deltas and settings.
 */

#include <stdio.h>

#include "base/Config.h"
#include "base/Stream.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "gui/Gui.h"
#include "players/ControlsApp.h"

/*
 */
ControlsApp::ControlsApp() : Controls(CONTROLS_APP) {
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		keys[i] = 0;
		buttons[i] = 0;
	}
	pressed_mask = 0;
	released_mask = 0;
	always_run = 0;
	mouse_enabled = 0;
	mouse_inverse = 0;
	mouse_sensitivity = 1.0f;
	mouse_set = 0;
	old_mouse_x = 0;
	old_mouse_y = 0;
	state_event = -1;
	state_event_count = 0;
	button_press_func = nullptr;
	button_release_func = nullptr;
	key_press_func = nullptr;
	key_release_func = nullptr;
	// Loaded last, because load_config() replaces the bindings outright but changes the other
	// settings only where the configuration has them, so the defaults above must already stand.
	load_config();
}

ControlsApp::~ControlsApp() {
	// The bindings reach the configuration here, so engine.config must still be alive, or null,
	// when this object is destroyed; with null nothing is saved.
	save_config();
}

/*
 */
int ControlsApp::console_active() const {
	return engine.console && engine.console->getActivity();
}

int ControlsApp::gui_key(unsigned int key) const {
	return engine.gui && engine.gui->getKeyActivity(key);
}

int ControlsApp::gui_mouse() const {
	return engine.gui && engine.gui->getActivity();
}

/*
 */
void ControlsApp::setMouseDX(float dx) {
	mouse_dx = dx;
	// The flag lets a delta set by a caller survive one update() that does not read the mouse; the
	// next such update sets both deltas back to zero.
	mouse_set = 1;
}

void ControlsApp::setMouseDY(float dy) {
	mouse_dy = dy;
	mouse_set = 1;
}

void ControlsApp::clear() {
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) states[i] = 0;
	pressed_mask = 0;
	released_mask = 0;
}

/* A release that comes before any update saw the press is held back until
 * the update after the next, so that a quick tap at a low frame rate still
 * counts for one frame.
 */
void ControlsApp::press_state(int state) {
	unsigned int bit = 1u << state;
	states[state] = 1;
	pressed_mask |= bit;
	released_mask &= ~bit;
}

void ControlsApp::release_state(int state) {
	unsigned int bit = 1u << state;
	// Only a release that falls between the same two updates as its press is held back; a press
	// that an update() has already seen ends here at once.
	if(pressed_mask & bit) released_mask |= bit;
	else states[state] = 0;
}

/*
 */
int ControlsApp::getState(int state) {
	if(isState(state) == 0) return 0;
	// Always-run turns the run input round: with it set, a stored 0 reads as 1 and holding the
	// input reads as 0. The stored value itself is untouched.
	if(state == CONTROLS_STATE_RUN && always_run) return (states[state] == 0);
	return states[state];
}

int ControlsApp::clearState(int state) {
	if(isState(state) == 0) return 0;
	int ret = states[state];
	states[state] = 0;
	if(state == CONTROLS_STATE_RUN && always_run) return (ret == 0);
	return ret;
}

/*
 */
void ControlsApp::setStateKey(int state,int key) {
	if(isState(state)) keys[state] = key;
}

int ControlsApp::getStateKey(int state) const {
	return isState(state) ? keys[state] : 0;
}

void ControlsApp::setStateButton(int state,int button) {
	if(isState(state)) buttons[state] = button;
}

int ControlsApp::getStateButton(int state) const {
	return isState(state) ? buttons[state] : 0;
}

int ControlsApp::isStateKey(int key) const {
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		if(keys[i] == key) return 1;
	}
	return 0;
}

int ControlsApp::isStateButton(int button) const {
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		if(buttons[i] == button) return 1;
	}
	return 0;
}

String ControlsApp::getStateName(int state) const {
	if(isState(state) == 0) return String("empty");
	String name;
	if(keys[state]) {
		name += "key ";
		const char *key_name = App::getKeyName(keys[state]);
		for(const char *s = key_name ? key_name : ""; *s; s++) {
			char c = *s;
			if(c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
			name += c;
		}
	}
	if(buttons[state]) {
		if(keys[state]) name += " or ";
		name += "button ";
		const char *button_name = App::getMouseButtonName(buttons[state]);
		name += button_name ? button_name : "";
	}
	if(name.size() == 0) return String("empty");
	return name;
}

/*
 */
void ControlsApp::getStateEvent(int state) {
	if(isState(state) == 0) return;
	state_event = state;
	states[state] = 0;
}

int ControlsApp::isStateEvent() {
	if(state_event_count == 0) return 0;
	// The result is delayed by one call: a finished capture sets the counter to 1, the first poll
	// raises it to 2 and gives 0, the second clears it and gives 1, and later polls give 0.
	// Cancelling with Escape is reported the same way.
	if(state_event_count++ == 1) return 0;
	state_event_count = 0;
	return 1;
}

/*
 */
int ControlsApp::keyPress(unsigned int key) {
	if(key_press_func && key_press_func(key)) return 0;
	App *app = engine.app;
	// Escape cannot be captured: it cancels a waiting capture, leaving the old binding as it was,
	// and does so even with the console open.
	if(key == APP_KEY_ESC) {
		if(state_event != -1) {
			if(app) app->clearKeyState(APP_KEY_ESC);
			state_event = -1;
			state_event_count = 1;
		}
		return 0;
	}
	// Tested before the capture branch, so this key cannot be captured as a binding either.
	if(key == 96) return 0;
	if(console_active()) return 0;
	if(state_event != -1) {
		if(app) app->clearKeyState(key);
		// A captured key is first taken from all other states. Pressing the key that the state
		// already has unbinds it: with 119 bound to state 0, capturing 119 for state 0 leaves 0,
		// and capturing it for state 1 moves it there.
		for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
			if(i != state_event && keys[i] == (int)key) keys[i] = 0;
		}
		keys[state_event] = (keys[state_event] == (int)key) ? 0 : (int)key;
		state_event = -1;
		state_event_count = 1;
		return 0;
	}
	if(gui_key(key)) return 0;
	if(app == nullptr || app->getKeyState(key) == 0) return 0;
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		if(keys[i] == (int)key) press_state(i);
	}
	return 1;
}

int ControlsApp::keyRelease(unsigned int key) {
	if(key_release_func && key_release_func(key)) return 0;
	if(state_event != -1 || console_active() || gui_key(key)) return 0;
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		if(keys[i] == (int)key) release_state(i);
	}
	return 1;
}

int ControlsApp::buttonPress(int button) {
	if(button_press_func && button_press_func(button)) return 0;
	// A waiting capture takes the button on its release, so the press is ignored here; otherwise
	// the click meant for binding would also set a state.
	if(state_event != -1 || console_active() || gui_mouse()) return 0;
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		if(buttons[i] == button) press_state(i);
	}
	return 1;
}

int ControlsApp::buttonRelease(int button) {
	if(button_release_func && button_release_func(button)) return 0;
	if(state_event != -1) {
		int b = (button == APP_BUTTON_DCLICK) ? APP_BUTTON_LEFT : button;
		for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
			if(i != state_event && buttons[i] == b) buttons[i] = 0;
		}
		buttons[state_event] = (buttons[state_event] == b) ? 0 : b;
		state_event = -1;
		state_event_count = 1;
		return 0;
	}
	if(console_active() || gui_mouse()) return 0;
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		if(buttons[i] == button) release_state(i);
	}
	return 1;
}

/*
 */
void ControlsApp::update() {
	App *app = engine.app;
	if(app == nullptr) return;
	// the releases held back for the update before this one end now
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		unsigned int bit = 1u << i;
		if((released_mask & bit) && (pressed_mask & bit) == 0) {
			states[i] = 0;
			released_mask &= ~bit;
		}
	}
	// Cleared only after the loop above: a tap before update 1 has both bits set, so update 1
	// keeps the state at 1 and drops the press bit, and update 2 ends it. Clearing first would end
	// the tap in update 1.
	pressed_mask = 0;
	// taken in every frame, so what moved while mouse-look was off never turns the view later
	int dx = 0;
	int dy = 0;
	int motion = app->takeMouseMotion(dx,dy);
	// the open console has the mouse: the view stays and the pointer is left alone
	int console = console_active();
	if(mouse_enabled && console == 0) {
		// the position read after the warp below would lose the moves made
		// between the window's read of its events and the warp; a window
		// that adds up its events' steps loses none
		if(motion == 0) {
			dx = app->getMouseX() - old_mouse_x;
			dy = app->getMouseY() - old_mouse_y;
		}
		// At sensitivity 1.5 the factor is 0.3, so a movement of 10 gives a delta of 3.
		float scale = 0.2f * mouse_sensitivity;
		mouse_dx = scale * (float)dx;
		mouse_dy = scale * (float)dy;
		if(mouse_inverse) mouse_dy = -mouse_dy;
		if(app->getMouseGrab()) app->setMouse(app->getWidth() / 2,app->getHeight() / 2);
	} else if(mouse_set) {
		mouse_set = 0;
	} else {
		mouse_dx = 0.0f;
		mouse_dy = 0.0f;
	}
	// Read after the warp, so that the next frame's difference starts from the warped position and
	// the warp is not counted as a movement.
	old_mouse_x = app->getMouseX();
	old_mouse_y = app->getMouseY();
	// the GUI or the console may have taken over an input while its state
	// was held: the console swallows the release
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		if(buttons[i] && (console || gui_mouse())) states[i] = 0;
		if(keys[i] && (console || gui_key((unsigned int)keys[i]))) states[i] = 0;
	}
}

/*
 */
void ControlsApp::load_config() {
	Config *config = engine.config;
	if(config == nullptr) return;
	char name[64];
	// The state's number is part of the name, for example controls_key_9 for the jump state, so
	// renumbering the states would attach saved bindings to other actions. A missing entry
	// unbinds.
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		snprintf(name,sizeof(name),"controls_key_%d",i);
		keys[i] = config->isExist(name) ? config->getInt(name) : 0;
		snprintf(name,sizeof(name),"controls_button_%d",i);
		buttons[i] = config->isExist(name) ? config->getInt(name) : 0;
	}
	if(config->isExist("controls_always_run")) always_run = config->getBool("controls_always_run");
	if(config->isExist("controls_mouse_inverse")) mouse_inverse = config->getBool("controls_mouse_inverse");
	if(config->isExist("controls_mouse_sensitivity")) mouse_sensitivity = config->getFloat("controls_mouse_sensitivity");
}

void ControlsApp::save_config() {
	Config *config = engine.config;
	if(config == nullptr) return;
	char name[64];
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		snprintf(name,sizeof(name),"controls_key_%d",i);
		if(keys[i]) config->setInt(name,keys[i]);
		else if(config->isExist(name)) config->remove(name);
		snprintf(name,sizeof(name),"controls_button_%d",i);
		if(buttons[i]) config->setInt(name,buttons[i]);
		else if(config->isExist(name)) config->remove(name);
	}
	config->setBool("controls_always_run",always_run);
	config->setBool("controls_mouse_inverse",mouse_inverse);
	config->setFloat("controls_mouse_sensitivity",mouse_sensitivity);
}

/*
 */
int ControlsApp::saveState(const Stream &stream) const {
	// No id is written, unlike in the base class: savePointer() marks the application's controls
	// with a flag byte, so nothing has to find them by id. Without a window the fields taken from
	// it are 0, except that the pointer is recorded as visible.
	App *app = engine.app;
	stream.writeUChar((unsigned char)(app ? app->getUpdate() != 0 : 0));
	stream.writeUChar((unsigned char)(app ? app->getMouseGrab() != 0 : 0));
	stream.writeUChar((unsigned char)(app ? app->getMouseShow() != 0 : 1));
	stream.writeUChar((unsigned char)(mouse_enabled != 0));
	stream.writeInt(app ? app->getMouseX() : 0);
	stream.writeInt(app ? app->getMouseY() : 0);
	stream.writeInt(old_mouse_x);
	stream.writeInt(old_mouse_y);
	return 1;
}

int ControlsApp::restoreState(const Stream &stream) {
	App *app = engine.app;
	// Every field is read before the window is checked, so the stream ends at the right place even
	// with no window; the order must match saveState().
	int update = stream.readUChar();
	int grab = stream.readUChar();
	int show = stream.readUChar();
	mouse_enabled = stream.readUChar();
	int x = stream.readInt();
	int y = stream.readInt();
	old_mouse_x = stream.readInt();
	old_mouse_y = stream.readInt();
	if(app) {
		app->setUpdate(update);
		app->setMouseGrab(grab);
		app->setMouseShow(show);
		if(mouse_enabled) app->setMouse(x,y);
	}
	return 1;
}

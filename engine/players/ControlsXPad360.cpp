/* ControlsXPad360: the pad without a driver.
 */

#include <stdio.h>

#include "base/Stream.h"
#include "engine/Engine.h"
#include "players/ControlsXPad360.h"

// defined here so that a static link keeps the creator with the class
static FactoryCreator<Controls,ControlsXPad360> controls_xpad360_creator(CONTROLS_XPAD360);

// Indexed by the button enum of the header, so both must keep the same order and length.
static const char *button_names[CONTROLS_XPAD360_NUM_BUTTONS] = {
	"button a", "button b", "button x", "button y", "button back", "button start",
	"button dpad up", "button dpad down", "button dpad left", "button dpad right",
	"button thumb left", "button thumb right", "button shoulder left", "button shoulder right",
};

/*
 */
ControlsXPad360::ControlsXPad360() : Controls(CONTROLS_XPAD360), number(0), available(0), update_frame(-1),
	left_x(0.0f), left_y(0.0f), right_x(0.0f), right_y(0.0f), left_trigger(0.0f), right_trigger(0.0f),
	left_motor(0.0f), right_motor(0.0f), buttons_mask(0), released_mask(0), pending_state(-1), state_event(0) {
	// -1 marks a state with no button: updateEvents() passes over it and getStateName() gives
	// "empty".
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) state_buttons[i] = -1;
}

ControlsXPad360::ControlsXPad360(int n) : ControlsXPad360() {
	number = n;
	init();
}

ControlsXPad360::~ControlsXPad360() {
	shutdown();
}

int ControlsXPad360::init() {
	return 1;
}

int ControlsXPad360::shutdown() {
	return 1;
}

void ControlsXPad360::updateEvents() {
	if(update_frame == engine.frame) return;
	update_frame = engine.frame;
	// A released button stays in the mask until this point, then leaves it together with the
	// states bound to it: a released_mask of 4 clears button 2.
	buttons_mask &= ~released_mask;
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		int b = state_buttons[i];
		// Bindings are stored unchecked, so the range test must come before the shift, which is
		// undefined for a negative count or one of 32 and more.
		if(b >= 0 && b < 32 && (released_mask & (1u << b))) states[i] = 0;
	}
	released_mask = 0;
}

/*
 */
int ControlsXPad360::getButton(int button) const {
	if(button < 0 || button >= 32) return 0;
	return (buttons_mask >> button) & 1;
}

int ControlsXPad360::clearButton(int button) {
	if(button < 0 || button >= 32) return 0;
	int ret = (buttons_mask >> button) & 1;
	// The shift is unsigned so that button 31 stays defined. With a mask of 5, clearing button 2
	// returns 1 and leaves 1.
	buttons_mask &= ~(int)(1u << button);
	return ret;
}

// Null outside the table; getStateName() relies on that to fall back to a number.
const char *ControlsXPad360::getButtonName(int button) {
	if(button >= 0 && button < CONTROLS_XPAD360_NUM_BUTTONS) return button_names[button];
	return nullptr;
}

/*
 */
void ControlsXPad360::setStateButton(int state,int button) {
	// The button is taken as given; -1 unbinds the state.
	if(isState(state)) state_buttons[state] = button;
}

int ControlsXPad360::getStateButton(int state) const {
	return isState(state) ? state_buttons[state] : -1;
}

String ControlsXPad360::getStateName(int state) const {
	if(isState(state) == 0 || state_buttons[state] == -1) return String("empty");
	const char *n = getButtonName(state_buttons[state]);
	if(n) return String(n);
	char text[32];
	// Button 20 has no name and reads "button 20"; the longest int still fits the buffer.
	snprintf(text,sizeof(text),"button %d",state_buttons[state]);
	return String(text);
}

void ControlsXPad360::getStateEvent(int state) {
	if(isState(state) == 0) return;
	pending_state = state;
	states[state] = 0;
}

int ControlsXPad360::isStateEvent() {
	// Reading consumes the event, so a second call gives 0.
	int ret = state_event;
	state_event = 0;
	return ret;
}

/*
 */
int ControlsXPad360::saveState(const Stream &stream) const {
	// restoreState() reads in this same order, with the base class's part last.
	stream.writeInt(number);
	stream.writeIntArray(state_buttons,CONTROLS_NUM_STATES);
	return Controls::saveState(stream);
}

int ControlsXPad360::restoreState(const Stream &stream) {
	number = stream.readInt();
	stream.readIntArray(state_buttons,CONTROLS_NUM_STATES);
	init();
	return Controls::restoreState(stream);
}

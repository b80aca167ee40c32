/* ControlsJoystick: the device, its events and the button bindings.
 */

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "base/Stream.h"
#include "engine/Engine.h"
#include "players/ControlsJoystick.h"

// defined here so that a static link keeps the creator with the class
static FactoryCreator<Controls,ControlsJoystick> controls_joystick_creator(CONTROLS_JOYSTICK);

/* The driver's requests and its 8-byte event record: uint32 time in
 * milliseconds, int16 value, uint8 type, uint8 number.
 */
enum {
	// The size each request carries in bits 16 to 29 is the space the driver may fill: 0x80 in
	// this one matches the 128 of JOYSTICK_NAME_SIZE, so the two must change together.
	JOYSTICK_REQUEST_NAME = 0x80806a13,
	JOYSTICK_REQUEST_AXES = 0x80016a11,
	JOYSTICK_REQUEST_BUTTONS = 0x80016a12,
	JOYSTICK_NAME_SIZE = 128,
	JOYSTICK_EVENT_SIZE = 8,
	JOYSTICK_EVENT_BUTTON = 0x01,
	JOYSTICK_EVENT_AXIS = 0x02,
};

static int system_open(const char *path,int flags) { return ::open(path,flags); }
static int system_ioctl(int fd,unsigned long request,void *data) { return ::ioctl(fd,request,data); }
static long system_read(int fd,void *data,unsigned long size) { return (long)::read(fd,data,size); }
static int system_close(int fd) { return ::close(fd); }

static const ControlsJoystickDevice system_device = { system_open, system_ioctl, system_read, system_close };
static const ControlsJoystickDevice *device = &system_device;

void ControlsJoystick::setDevice(const ControlsJoystickDevice *d) {
	// The table is shared by every joystick object. A descriptor opened through one table is later
	// read and closed through whichever is set then, so switch tables only while no joystick is
	// open.
	device = d ? d : &system_device;
}

/*
 */
ControlsJoystick::ControlsJoystick() : Controls(CONTROLS_JOYSTICK) {
	set_defaults(0);
}

ControlsJoystick::ControlsJoystick(int number) : Controls(CONTROLS_JOYSTICK) {
	set_defaults(number);
	init();
}

ControlsJoystick::~ControlsJoystick() {
	shutdown();
}

void ControlsJoystick::set_defaults(int n) {
	number = n;
	available = 0;
	update_frame = -1;
	buttons_mask = 0;
	released_mask = 0;
	pending_state = -1;
	state_event = 0;
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) state_buttons[i] = -1;
	// Must be set before the first init(), which starts with shutdown() and would close whatever
	// number stood here.
	fd = -1;
}

/*
 */
int ControlsJoystick::init() {
	shutdown();
	char path[64];
	snprintf(path,sizeof(path),"/dev/js%d",number);
	// Non-blocking, so that the read loop in updateEvents() ends when no event is waiting instead
	// of stopping the frame.
	fd = device->open(path,O_RDONLY | O_NONBLOCK);
	if(fd < 0) {
		snprintf(path,sizeof(path),"/dev/input/js%d",number);
		fd = device->open(path,O_RDONLY | O_NONBLOCK);
	}
	if(fd < 0) {
		fd = -1;
		return 0;
	}
	available = 1;
	char buffer[JOYSTICK_NAME_SIZE];
	memset(buffer,0,sizeof(buffer));
	if(device->ioctl(fd,JOYSTICK_REQUEST_NAME,buffer) < 0) {
		name = "Unknown";
	} else {
		buffer[JOYSTICK_NAME_SIZE - 1] = '\0';
		name = buffer;
	}
	// the driver writes one byte for each count
	unsigned char count = 0;
	if(device->ioctl(fd,JOYSTICK_REQUEST_AXES,&count) == 0) {
		axes.resize(count);
		for(int i = 0; i < axes.size(); i++) axes[i].value = 0.0f;
	}
	count = 0;
	if(device->ioctl(fd,JOYSTICK_REQUEST_BUTTONS,&count) == 0) {
		buttons.resize(count);
	}
	return 1;
}

int ControlsJoystick::shutdown() {
	if(fd >= 0) device->close(fd);
	fd = -1;
	return 1;
}

/* The loop ends on a failed read, at the end of the file (a FIFO whose
 * writer has gone) and on a short read: a partial record is never parsed.
 */
void ControlsJoystick::updateEvents() {
	if(update_frame == engine.frame) return;
	update_frame = engine.frame;
	// Releases seen in the previous pass take effect now. A button pressed and let go within frame
	// 10 thus reads as held through frame 10 and is dropped in frame 11. This runs before the
	// descriptor test, so held-back releases end even after the device is closed.
	buttons_mask &= ~released_mask;
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		int b = state_buttons[i];
		if(b >= 0 && (released_mask & (1u << (b & 31)))) states[i] = 0;
	}
	released_mask = 0;
	if(fd < 0) return;
	unsigned char event[JOYSTICK_EVENT_SIZE];
	while(device->read(fd,event,JOYSTICK_EVENT_SIZE) == JOYSTICK_EVENT_SIZE) {
		// The low byte comes first and the cast restores the sign: bytes 0x01 and 0x80 give
		// 0x8001, which is -32767 and scales to -1. The clamp below is for -32768, which would
		// fall just under -1.
		short value = (short)(event[4] | (event[5] << 8));
		int type = event[6];
		int num = event[7];
		// Bits are tested rather than equality because the driver adds a further flag to the
		// events that report the initial state after opening.
		if(type & JOYSTICK_EVENT_AXIS) {
			if(num >= axes.size()) continue;
			float v = value * (1.0f / 32767.0f);
			axes[num].value = (v < -1.0f) ? -1.0f : (v > 1.0f ? 1.0f : v);
		} else if(type & JOYSTICK_EVENT_BUTTON) {
			// The masks hold 32 bits, so numbers wrap: button 33 shares bit 1 with button 1.
			unsigned int bit = 1u << (num & 31);
			if(value == 0) {
				released_mask |= bit;
			} else if(pending_state == -1) {
				for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
					if(state_buttons[i] == num) states[i] = 1;
				}
				buttons_mask |= bit;
				// pressed again since its release: still held on the next frame
				released_mask &= ~(int)bit;
			} else {
				// This press is used up by the capture: it sets no state and no mask bit. The
				// button is taken from all other states, and pressing the one already bound
				// unbinds it.
				for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
					if(i != pending_state && state_buttons[i] == num) state_buttons[i] = -1;
				}
				state_buttons[pending_state] = (state_buttons[pending_state] == num) ? -1 : num;
				pending_state = -1;
				state_event = 1;
			}
		}
	}
}

/*
 */
float ControlsJoystick::getAxis(int num) const {
	return (num >= 0 && num < axes.size()) ? axes[num].value : 0.0f;
}

const char *ControlsJoystick::getAxisName(int num) const {
	return (num >= 0 && num < axes.size()) ? axes[num].name.get() : "";
}

int ControlsJoystick::getPov(int num) const {
	return (num >= 0 && num < povs.size()) ? povs[num].value : 0;
}

const char *ControlsJoystick::getPovName(int num) const {
	return (num >= 0 && num < povs.size()) ? povs[num].name.get() : "";
}

const char *ControlsJoystick::getButtonName(int num) const {
	return (num >= 0 && num < buttons.size()) ? buttons[num].name.get() : "";
}

int ControlsJoystick::getButton(int button) const {
	if(button < 0) return 0;
	return (buttons_mask >> (button & 31)) & 1;
}

int ControlsJoystick::clearButton(int button) {
	if(button < 0) return 0;
	int ret = (buttons_mask >> (button & 31)) & 1;
	buttons_mask &= ~(int)(1u << (button & 31));
	return ret;
}

/*
 */
void ControlsJoystick::setStateButton(int state,int button) {
	if(isState(state)) state_buttons[state] = button;
}

int ControlsJoystick::getStateButton(int state) const {
	return isState(state) ? state_buttons[state] : -1;
}

String ControlsJoystick::getStateName(int state) const {
	// The unbound mark is -1 because 0 is a real button number.
	if(isState(state) == 0 || state_buttons[state] == -1) return String("empty");
	int b = state_buttons[state];
	if(b >= 0 && b < buttons.size() && buttons[b].name.size()) return buttons[b].name;
	char text[32];
	snprintf(text,sizeof(text),"button %d",b);
	return String(text);
}

void ControlsJoystick::getStateEvent(int state) {
	if(isState(state) == 0) return;
	pending_state = state;
	states[state] = 0;
}

int ControlsJoystick::isStateEvent() {
	// Gives 1 once per finished capture, and only after updateEvents() has read the press.
	int ret = state_event;
	state_event = 0;
	return ret;
}

/*
 */
int ControlsJoystick::saveState(const Stream &stream) const {
	stream.writeInt(number);
	stream.writeIntArray(state_buttons,CONTROLS_NUM_STATES);
	return Controls::saveState(stream);
}

int ControlsJoystick::restoreState(const Stream &stream) {
	number = stream.readInt();
	stream.readIntArray(state_buttons,CONTROLS_NUM_STATES);
	// Reopens the device with the restored number. The result is ignored, so the bindings and the
	// id are restored even when the device is absent.
	init();
	return Controls::restoreState(stream);
}

/* Controls: the id registry, the factory and the dummy kind.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Stream.h"
#include "engine/Engine.h"
#include "players/Controls.h"
#include "players/ControlsApp.h"

/*
 */
static const char *type_names[CONTROLS_NUM_TYPES] = {
	"ControlsApp",
	"ControlsDummy",
	"ControlsXPad360",
	"ControlsJoystick",
};

// defined here so that a static link keeps the creator with the class
static FactoryCreator<Controls,ControlsDummy> controls_dummy_creator(CONTROLS_DUMMY);

/*
 */
Controls::Controls(int type) : Instance<Controls>(this), type(type), mouse_dx(0.0f), mouse_dy(0.0f) {
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) states[i] = 0;
}

Controls::~Controls() {
	
}

/*
 */
int Controls::isControls(Controls *controls) {
	if(controls == nullptr) return 0;
	return is_instance(controls);
}

Controls *Controls::getControls(int id) {
	Controls *controls = get_instance(id);
	if(controls == nullptr) {
		Log::error("Controls::getControls(): can't find %d controls id\n",id);
		return nullptr;
	}
	return controls;
}

Controls *Controls::createControls(int type) {
	if(type == CONTROLS_APP) return engine.controls;
	if(type > CONTROLS_APP && type < CONTROLS_NUM_TYPES && creators[type]) return creators[type]->create();
	Log::error("Controls::createControls(): unknown controls type %d\n",type);
	return nullptr;
}

Controls *Controls::createControls(const char *name) {
	for(int i = 0; name && i < CONTROLS_NUM_TYPES; i++) {
		if(strcmp(name,type_names[i]) == 0) return createControls(i);
	}
	Log::error("Controls::createControls(): unknown controls type name \"%s\"\n",name ? name : "");
	return nullptr;
}

const char *Controls::getTypeName(int type) {
	if((unsigned int)type < CONTROLS_NUM_TYPES) return type_names[type];
	return "";
}

/*
 */
int Controls::savePointer(const Stream &stream,Controls *controls) {
	if(isControls(controls) == 0) {
		stream.writeUChar(0);
		return 1;
	}
	stream.writeUChar(1);
	if(controls->getType() == CONTROLS_APP && controls == static_cast<Controls*>(engine.controls)) {
		stream.writeUChar(0);
		return 1;
	}
	stream.writeUChar(1);
	stream.writeInt(controls->getID());
	return 1;
}

Controls *Controls::restorePointer(const Stream &stream) {
	if(stream.readUChar() == 0) return nullptr;
	if(stream.readUChar() == 0) return engine.controls;
	return getControls(stream.readInt());
}

/*
 */
void Controls::setMouseDX(float dx) {
	mouse_dx = dx;
}

void Controls::setMouseDY(float dy) {
	mouse_dy = dy;
}

float Controls::getMouseDX() const {
	return mouse_dx;
}

float Controls::getMouseDY() const {
	return mouse_dy;
}

/*
 */
void Controls::setState(int state,int value) {
	if(isState(state) == 0) return;
	states[state] = value;
}

int Controls::getState(int state) {
	if(isState(state) == 0) return 0;
	return states[state];
}

int Controls::clearState(int state) {
	if(isState(state) == 0) return 0;
	int ret = states[state];
	states[state] = 0;
	return ret;
}

/*
 */
int Controls::saveState(const Stream &stream) const {
	stream.writeInt(id);
	return 1;
}

int Controls::restoreState(const Stream &stream) {
	set_id(stream.readInt());
	return 1;
}

/******************************************************************************\
*
* ControlsDummy
*
\******************************************************************************/

/*
 */
ControlsDummy::ControlsDummy() : Controls(CONTROLS_DUMMY) {
	
}

ControlsDummy::~ControlsDummy() {
	
}

int ControlsDummy::saveState(const Stream &stream) const {
	stream.writeIntArray(states,CONTROLS_NUM_STATES);
	stream.writeFloat(mouse_dx);
	stream.writeFloat(mouse_dy);
	return Controls::saveState(stream);
}

int ControlsDummy::restoreState(const Stream &stream) {
	stream.readIntArray(states,CONTROLS_NUM_STATES);
	float dx = stream.readFloat();
	float dy = stream.readFloat();
	setMouseDX(dx);
	setMouseDY(dy);
	return Controls::restoreState(stream);
}

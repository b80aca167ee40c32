/* ControlsInterpreter: "engine.controls" and the CONTROLS_* constants.
 */

#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "players/ControlsApp.h"
#include "players/scripts/ControlsInterpreter.h"
#include "players/ControlsJoystick.h"
#include "players/ControlsXPad360.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"

namespace {

/*
 */
ControlsApp *get_controls() {
	// Library functions that start from here call straight through the result, so error() has to
	// leave this function when the pointer is null; the return below serves the non-null case
	// only.
	if(engine.controls == nullptr) Interpreter::error("engine.controls: controls are not initialized\n");
	return engine.controls;
}

// These wrappers are free functions whose address MakeExternFunction() can take, with the object
// fetched by get_controls() at the moment of the call. A new engine.controls function needs a
// wrapper here and a matching line in init().
void controls_set_always_run(int run) { get_controls()->setAlwaysRun(run); }
int controls_get_always_run() { return get_controls()->getAlwaysRun(); }
void controls_set_mouse_enabled(int enabled) { get_controls()->setMouseEnabled(enabled); }
int controls_is_mouse_enabled() { return get_controls()->isMouseEnabled(); }
int controls_get_mouse_inverse() { return get_controls()->getMouseInverse(); }
void controls_set_mouse_inverse(int inverse) { get_controls()->setMouseInverse(inverse); }
float controls_get_mouse_sensitivity() { return get_controls()->getMouseSensitivity(); }
void controls_set_mouse_sensitivity(float sensitivity) { get_controls()->setMouseSensitivity(sensitivity); }
void controls_set_mouse_dx(float dx) { get_controls()->setMouseDX(dx); }
void controls_set_mouse_dy(float dy) { get_controls()->setMouseDY(dy); }
float controls_get_mouse_dx() { return get_controls()->getMouseDX(); }
float controls_get_mouse_dy() { return get_controls()->getMouseDY(); }
void controls_set_state(int state,int value) { get_controls()->setState(state,value); }
int controls_get_state(int state) { return get_controls()->getState(state); }
int controls_clear_state(int state) { return get_controls()->clearState(state); }
// Lookups run in two directions: this one takes a key, while the setter and getter below take a
// state first. Both are plain ints, so swapped arguments compile without complaint.
int controls_is_state_key(int key) { return get_controls()->isStateKey(key); }
void controls_set_state_key(int state,int key) { get_controls()->setStateKey(state,key); }
int controls_get_state_key(int state) { return get_controls()->getStateKey(state); }
int controls_is_state_button(int button) { return get_controls()->isStateButton(button); }
void controls_set_state_button(int state,int button) { get_controls()->setStateButton(state,button); }
int controls_get_state_button(int state) { return get_controls()->getStateButton(state); }
String controls_get_state_name(int state) { return get_controls()->getStateName(state); }
void controls_get_state_event(int state) { get_controls()->getStateEvent(state); }
int controls_is_state_event() { return get_controls()->isStateEvent(); }

// Gives the script the object itself, with the same error as the library calls when there is none.
// The script then works on it through the ControlsApp class that init() registers.
ControlsApp *engine_get_controls() { return get_controls(); }

// The Controls class functions work on the object the script holds, not on engine.controls, so
// get_controls() and its error play no part. Taking a Controls pointer lets one set serve each
// class that has Controls as its base.
int controls_get_type(Controls *c) { return c->getType(); }
const char *controls_get_type_name(Controls *c) { return c->getTypeName(); }
void controls_set_mouse_dx_of(Controls *c,float dx) { c->setMouseDX(dx); }
void controls_set_mouse_dy_of(Controls *c,float dy) { c->setMouseDY(dy); }
float controls_get_mouse_dx_of(Controls *c) { return c->getMouseDX(); }
float controls_get_mouse_dy_of(Controls *c) { return c->getMouseDY(); }
void controls_set_state_of(Controls *c,int state,int value) { c->setState(state,value); }
int controls_get_state_of(Controls *c,int state) { return c->getState(state); }
int controls_clear_state_of(Controls *c,int state) { return c->clearState(state); }

// Each kind has its own wrapper because the pointer type decides which class is asked for the
// name; the answer goes back as a String by value.
String joystick_get_state_name(ControlsJoystick *j,int state) { return j->getStateName(state); }
String xpad_get_state_name(ControlsXPad360 *p,int state) { return p->getStateName(state); }
String app_get_state_name(ControlsApp *a,int state) { return a->getStateName(state); }

// The position in this table is the value: init() publishes entry i as the constant i, so
// CONTROLS_XPAD360_BUTTON_A becomes 0 and CONTROLS_XPAD360_BUTTON_SHOULDER_RIGHT, the fourteenth,
// becomes 13. The order therefore has to follow the button numbers. Too many entries would not
// compile, but too few would leave null names at the end for init() to pass on.
const char *xpad_button_constants[CONTROLS_XPAD360_NUM_BUTTONS] = {
	"CONTROLS_XPAD360_BUTTON_A", "CONTROLS_XPAD360_BUTTON_B", "CONTROLS_XPAD360_BUTTON_X", "CONTROLS_XPAD360_BUTTON_Y",
	"CONTROLS_XPAD360_BUTTON_BACK", "CONTROLS_XPAD360_BUTTON_START", "CONTROLS_XPAD360_BUTTON_DPAD_UP",
	"CONTROLS_XPAD360_BUTTON_DPAD_DOWN", "CONTROLS_XPAD360_BUTTON_DPAD_LEFT", "CONTROLS_XPAD360_BUTTON_DPAD_RIGHT",
	"CONTROLS_XPAD360_BUTTON_THUMB_LEFT", "CONTROLS_XPAD360_BUTTON_THUMB_RIGHT",
	"CONTROLS_XPAD360_BUTTON_SHOULDER_LEFT", "CONTROLS_XPAD360_BUTTON_SHOULDER_RIGHT",
};

// Callback names are kept in a ControlsInterpreter object, not in engine.controls, so the four
// functions below need one. init() is static and can register the library without such an object;
// the null test turns a call made in that case into a script error.
ControlsInterpreter *get_binding() {
	ControlsInterpreter *binding = ControlsInterpreter::get();
	if(binding == nullptr) Interpreter::error("engine.controls: no script host to call back\n");
	return binding;
}

// The name is stored as given and no function is looked up at this point, so a misspelt one shows
// only when an event arrives and run_callback() tries to run it.
void controls_set_button_press_callback(const char *name) { get_binding()->set_button_press_callback(name); }
void controls_set_button_release_callback(const char *name) { get_binding()->set_button_release_callback(name); }
void controls_set_key_press_callback(const char *name) { get_binding()->set_key_press_callback(name); }
void controls_set_key_release_callback(const char *name) { get_binding()->set_key_release_callback(name); }

// As with the button table, the index is the published value: CONTROLS_STATE_FORWARD is 0,
// CONTROLS_STATE_CROUCH 8, CONTROLS_STATE_AUX_0 16 and CONTROLS_STATE_AUX_F 31. Moving an entry
// changes the state number that scripts send under that name.
const char *state_names[CONTROLS_NUM_STATES] = {
	"CONTROLS_STATE_FORWARD", "CONTROLS_STATE_BACKWARD", "CONTROLS_STATE_MOVE_LEFT", "CONTROLS_STATE_MOVE_RIGHT",
	"CONTROLS_STATE_TURN_UP", "CONTROLS_STATE_TURN_DOWN", "CONTROLS_STATE_TURN_LEFT", "CONTROLS_STATE_TURN_RIGHT",
	"CONTROLS_STATE_CROUCH", "CONTROLS_STATE_JUMP", "CONTROLS_STATE_RUN", "CONTROLS_STATE_USE",
	"CONTROLS_STATE_FIRE", "CONTROLS_STATE_SAVE", "CONTROLS_STATE_RESTORE", "CONTROLS_STATE_SCREENSHOT",
	"CONTROLS_STATE_AUX_0", "CONTROLS_STATE_AUX_1", "CONTROLS_STATE_AUX_2", "CONTROLS_STATE_AUX_3",
	"CONTROLS_STATE_AUX_4", "CONTROLS_STATE_AUX_5", "CONTROLS_STATE_AUX_6", "CONTROLS_STATE_AUX_7",
	"CONTROLS_STATE_AUX_8", "CONTROLS_STATE_AUX_9", "CONTROLS_STATE_AUX_A", "CONTROLS_STATE_AUX_B",
	"CONTROLS_STATE_AUX_C", "CONTROLS_STATE_AUX_D", "CONTROLS_STATE_AUX_E", "CONTROLS_STATE_AUX_F",
};

} // namespace

/*
 */
Vector<ControlsInterpreter*> ControlsInterpreter::interpreters;

/*
 */
ControlsInterpreter::ControlsInterpreter(EngineInterpreter *host) : EngineInterpreterInstance<ControlsInterpreter>(host) {
	// The handlers are static functions, so the controls keep no pointer to this object, and a
	// further host merely installs the same four again. Without controls at this moment nothing is
	// installed here, but init() still registers the library.
	if(engine.controls) {
		engine.controls->setButtonPressFunc(button_press);
		engine.controls->setButtonReleaseFunc(button_release);
		engine.controls->setKeyPressFunc(key_press);
		engine.controls->setKeyReleaseFunc(key_release);
	}
	if(host) init(host->getInterpreter());
}

// Takes this object out of the shared list so that the event functions no longer reach it.
// set_callback() lists an object once at most, so the loop can stop at the first match; one that
// never named a callback is simply not found.
ControlsInterpreter::~ControlsInterpreter() {
	for(int i = 0; i < interpreters.size(); i++) {
		if(interpreters[i] != this) continue;
		interpreters.remove(i,1);
		break;
	}
	if(interpreters.size() == 0) interpreters.destroy();
}

/*
 */
void ControlsInterpreter::set_callback(String &callback,const char *name) {
	// Null becomes an empty string, so run_callback() has only the size to test.
	callback = name ? name : "";
	// Switching a callback off leaves the object in the list, since its other callbacks may still
	// be set. It also keeps its place: if A was listed before B, then clears its name and sets it
	// again, A is still asked first.
	if(callback.size() == 0) return;
	// One entry per object, however many callbacks it names. With two entries an event that is not
	// swallowed would run the same function twice, and the destructor, which removes a single
	// entry, would leave a dangling pointer behind.
	for(int i = 0; i < interpreters.size(); i++) {
		if(interpreters[i] == this) return;
	}
	interpreters.append(this);
}

// The setters differ only in the member they pass by reference. Naming one kind of callback puts
// the object in line for the other kinds too, where its empty names answer 0.
void ControlsInterpreter::set_key_press_callback(const char *name) { set_callback(key_press_callback,name); }
void ControlsInterpreter::set_key_release_callback(const char *name) { set_callback(key_release_callback,name); }
void ControlsInterpreter::set_button_press_callback(const char *name) { set_callback(button_press_callback,name); }
void ControlsInterpreter::set_button_release_callback(const char *name) { set_callback(button_release_callback,name); }

// The shared path for the four kinds of event: it runs the named script function with the key or
// button number as its one argument and turns the result into 1 for swallowed or 0 for passed on.
// An empty name or a missing host gives 0, so the next object in the list gets its turn.
int ControlsInterpreter::run_callback(const String &callback,int code) const {
	EngineInterpreter *host = getEngineInterpreter();
	if(callback.size() == 0 || host == nullptr) return 0;
	// the name may change while the function runs
	String name = callback;
	// The early return stands above begin(), so it opens nothing that end() would have to close.
	host->begin();
	Variable ret = host->getInterpreter()->runFunction(name.get(),1,"int",&code);
	host->end();
	// Only an int result counts: a float of 1.0 gives 0 here although it is not zero. The type is
	// tested first, so getInt() is called on an int only.
	return (ret.getType() == VARIABLE_INT && ret.getInt() != 0);
}

// Keys arrive unsigned and are cast because run_callback() describes its argument to the script as
// an int; a code such as 65 keeps its value. Buttons are int already.
int ControlsInterpreter::run_key_press_callback(unsigned int key) const { return run_callback(key_press_callback,(int)key); }
int ControlsInterpreter::run_key_release_callback(unsigned int key) const { return run_callback(key_release_callback,(int)key); }
int ControlsInterpreter::run_button_press_callback(int button) const { return run_callback(button_press_callback,button); }
int ControlsInterpreter::run_button_release_callback(int button) const { return run_callback(button_release_callback,button); }

/* A callback may end its own host (a world unloaded from a key press): the
 * list is read again after every call.
 */
int ControlsInterpreter::key_press(unsigned int key) {
	// Stops at the first object that swallows the event. With A, B and C listed and a key for
	// which A gives 0 and B gives 1, C is not asked and the result is 1.
	for(int i = 0; i < interpreters.size(); i++) {
		if(interpreters[i]->run_key_press_callback(key)) return 1;
	}
	return 0;
}

int ControlsInterpreter::key_release(unsigned int key) {
	// Nothing records who swallowed the press: a release starts again from the first entry. A host
	// that wants to hold back both has to name a release callback as well.
	for(int i = 0; i < interpreters.size(); i++) {
		if(interpreters[i]->run_key_release_callback(key)) return 1;
	}
	return 0;
}

int ControlsInterpreter::button_press(int button) {
	// With an empty list the loop does not run and the event passes through. This matters because
	// the destructor leaves the handlers installed in the controls after the last host is gone.
	for(int i = 0; i < interpreters.size(); i++) {
		if(interpreters[i]->run_button_press_callback(button)) return 1;
	}
	return 0;
}

int ControlsInterpreter::button_release(int button) {
	for(int i = 0; i < interpreters.size(); i++) {
		if(interpreters[i]->run_button_release_callback(button)) return 1;
	}
	return 0;
}

/*
 */
void ControlsInterpreter::init(Interpreter *interpreter) {
	
	// Nothing in this function reads engine.controls; it only hands over wrappers that look the
	// pointer up when called, so the library can be bound before the controls exist.
	interpreter->addExternLibrary("engine.controls");
	interpreter->addExternFunction("engine.controls.setAlwaysRun",MakeExternFunction(controls_set_always_run));
	interpreter->addExternFunction("engine.controls.getAlwaysRun",MakeExternFunction(controls_get_always_run));
	interpreter->addExternFunction("engine.controls.setMouseEnabled",MakeExternFunction(controls_set_mouse_enabled));
	interpreter->addExternFunction("engine.controls.isMouseEnabled",MakeExternFunction(controls_is_mouse_enabled));
	interpreter->addExternFunction("engine.controls.getMouseInverse",MakeExternFunction(controls_get_mouse_inverse));
	interpreter->addExternFunction("engine.controls.setMouseInverse",MakeExternFunction(controls_set_mouse_inverse));
	interpreter->addExternFunction("engine.controls.getMouseSensitivity",MakeExternFunction(controls_get_mouse_sensitivity));
	interpreter->addExternFunction("engine.controls.setMouseSensitivity",MakeExternFunction(controls_set_mouse_sensitivity));
	interpreter->addExternFunction("engine.controls.setMouseDX",MakeExternFunction(controls_set_mouse_dx));
	interpreter->addExternFunction("engine.controls.setMouseDY",MakeExternFunction(controls_set_mouse_dy));
	interpreter->addExternFunction("engine.controls.getMouseDX",MakeExternFunction(controls_get_mouse_dx));
	interpreter->addExternFunction("engine.controls.getMouseDY",MakeExternFunction(controls_get_mouse_dy));
	interpreter->addExternFunction("engine.controls.setState",MakeExternFunction(controls_set_state));
	interpreter->addExternFunction("engine.controls.getState",MakeExternFunction(controls_get_state));
	interpreter->addExternFunction("engine.controls.clearState",MakeExternFunction(controls_clear_state));
	interpreter->addExternFunction("engine.controls.isStateKey",MakeExternFunction(controls_is_state_key));
	interpreter->addExternFunction("engine.controls.setStateKey",MakeExternFunction(controls_set_state_key));
	interpreter->addExternFunction("engine.controls.getStateKey",MakeExternFunction(controls_get_state_key));
	interpreter->addExternFunction("engine.controls.isStateButton",MakeExternFunction(controls_is_state_button));
	interpreter->addExternFunction("engine.controls.setStateButton",MakeExternFunction(controls_set_state_button));
	interpreter->addExternFunction("engine.controls.getStateButton",MakeExternFunction(controls_get_state_button));
	interpreter->addExternFunction("engine.controls.getStateName",MakeExternFunction(controls_get_state_name));
	interpreter->addExternFunction("engine.controls.getStateEvent",MakeExternFunction(controls_get_state_event));
	interpreter->addExternFunction("engine.controls.isStateEvent",MakeExternFunction(controls_is_state_event));
	interpreter->addExternFunction("engine.controls.setButtonPressCallback",MakeExternFunction(controls_set_button_press_callback));
	interpreter->addExternFunction("engine.controls.setButtonReleaseCallback",MakeExternFunction(controls_set_button_release_callback));
	interpreter->addExternFunction("engine.controls.setKeyPressCallback",MakeExternFunction(controls_set_key_press_callback));
	interpreter->addExternFunction("engine.controls.setKeyReleaseCallback",MakeExternFunction(controls_set_key_release_callback));
	
	interpreter->addExternVariable("CONTROLS_APP",MakeExternConstant<int>(CONTROLS_APP));
	interpreter->addExternVariable("CONTROLS_DUMMY",MakeExternConstant<int>(CONTROLS_DUMMY));
	interpreter->addExternVariable("CONTROLS_XPAD360",MakeExternConstant<int>(CONTROLS_XPAD360));
	interpreter->addExternVariable("CONTROLS_JOYSTICK",MakeExternConstant<int>(CONTROLS_JOYSTICK));
	for(int i = 0; i < CONTROLS_NUM_STATES; i++) {
		interpreter->addExternVariable(state_names[i],MakeExternConstant<int>(i));
	}
	interpreter->addExternVariable("CONTROLS_NUM_STATES",MakeExternConstant<int>(CONTROLS_NUM_STATES));
	
	// scripts hold controls by reference: saved as the pointer format
	ExternClass<Controls> *c = MakeExternClassSaveRestorePointer<Controls>(ExternClassSavePointer<Controls>,ExternClassRestorePointer<Controls>);
	// Two forms are used from here on: add_function() takes a wrapper made from a free function
	// whose first parameter is the object, while addFunction() takes a member pointer directly.
	c->add_function("getType",MakeExternClassFunction(controls_get_type));
	c->add_function("getTypeName",MakeExternClassFunction(controls_get_type_name));
	c->add_function("setMouseDX",MakeExternClassFunction(controls_set_mouse_dx_of));
	c->add_function("setMouseDY",MakeExternClassFunction(controls_set_mouse_dy_of));
	c->add_function("getMouseDX",MakeExternClassFunction(controls_get_mouse_dx_of));
	c->add_function("getMouseDY",MakeExternClassFunction(controls_get_mouse_dy_of));
	c->add_function("setState",MakeExternClassFunction(controls_set_state_of));
	c->add_function("getState",MakeExternClassFunction(controls_get_state_of));
	c->add_function("clearState",MakeExternClassFunction(controls_clear_state_of));
	// The same description is used again as the base of the four classes below, so c has to stay
	// valid until the end of this function.
	interpreter->addExternClass("Controls",c);
	
	// the one application controls: made by the engine, never by scripts,
	// and not saved; binding is left to the library functions
	ExternClass<ControlsApp> *a = MakeExternClass<ControlsApp>();
	a->addFunction("setAlwaysRun",&ControlsApp::setAlwaysRun);
	a->addFunction("getAlwaysRun",&ControlsApp::getAlwaysRun);
	a->addFunction("setMouseEnabled",&ControlsApp::setMouseEnabled);
	a->addFunction("isMouseEnabled",&ControlsApp::isMouseEnabled);
	a->addFunction("setMouseInverse",&ControlsApp::setMouseInverse);
	a->addFunction("getMouseInverse",&ControlsApp::getMouseInverse);
	a->addFunction("setMouseSensitivity",&ControlsApp::setMouseSensitivity);
	a->addFunction("getMouseSensitivity",&ControlsApp::getMouseSensitivity);
	a->addFunction("isStateKey",&ControlsApp::isStateKey);
	a->addFunction("getStateKey",&ControlsApp::getStateKey);
	a->addFunction("getStateButton",&ControlsApp::getStateButton);
	a->add_function("getStateName",MakeExternClassFunction(app_get_state_name));
	a->addFunction("getStateEvent",&ControlsApp::getStateEvent);
	a->addFunction("isStateEvent",&ControlsApp::isStateEvent);
	a->addBaseClass(c);
	interpreter->addExternClass("ControlsApp",a);
	
	ExternClass<ControlsDummy> *d = MakeExternClassSaveRestoreState<ControlsDummy>(ExternClassSaveState<ControlsDummy>,ExternClassRestoreState<ControlsDummy>);
	// Beyond a constructor without arguments, the dummy takes its script functions from Controls.
	// It is saved by its state, not as a pointer like the base, as are the other two kinds that
	// scripts can create.
	d->add_constructor(MakeExternClassConstructor<ControlsDummy>());
	d->addBaseClass(c);
	interpreter->addExternClass("ControlsDummy",d);
	
	for(int i = 0; i < CONTROLS_XPAD360_NUM_BUTTONS; i++) {
		interpreter->addExternVariable(xpad_button_constants[i],MakeExternConstant<int>(i));
	}
	interpreter->addExternVariable("CONTROLS_XPAD360_NUM_BUTTONS",MakeExternConstant<int>(CONTROLS_XPAD360_NUM_BUTTONS));
	
	ExternClass<ControlsXPad360> *x = MakeExternClassSaveRestoreState<ControlsXPad360>(ExternClassSaveState<ControlsXPad360>,ExternClassRestoreState<ControlsXPad360>);
	// The type after the class name is the constructor's parameter list, so a script has to pass
	// one int to create this object.
	x->add_constructor(MakeExternClassConstructor<ControlsXPad360,int>());
	x->addFunction("getNumber",&ControlsXPad360::getNumber);
	x->addFunction("isAvailable",&ControlsXPad360::isAvailable);
	x->addFunction("getName",&ControlsXPad360::getName);
	x->addFunction("updateEvents",&ControlsXPad360::updateEvents);
	x->addFunction("getLeftX",&ControlsXPad360::getLeftX);
	x->addFunction("getLeftY",&ControlsXPad360::getLeftY);
	x->addFunction("getRightX",&ControlsXPad360::getRightX);
	x->addFunction("getRightY",&ControlsXPad360::getRightY);
	x->addFunction("getLeftTrigger",&ControlsXPad360::getLeftTrigger);
	x->addFunction("getRightTrigger",&ControlsXPad360::getRightTrigger);
	x->addFunction("setLeftMotor",&ControlsXPad360::setLeftMotor);
	x->addFunction("setRightMotor",&ControlsXPad360::setRightMotor);
	x->addFunction("getButton",&ControlsXPad360::getButton);
	x->addFunction("clearButton",&ControlsXPad360::clearButton);
	x->addFunction("setStateButton",&ControlsXPad360::setStateButton);
	x->addFunction("getStateButton",&ControlsXPad360::getStateButton);
	x->add_function("getStateName",MakeExternClassFunction(xpad_get_state_name));
	x->addFunction("getStateEvent",&ControlsXPad360::getStateEvent);
	x->addFunction("isStateEvent",&ControlsXPad360::isStateEvent);
	x->addBaseClass(c);
	interpreter->addExternClass("ControlsXPad360",x);
	
	ExternClass<ControlsJoystick> *j = MakeExternClassSaveRestoreState<ControlsJoystick>(ExternClassSaveState<ControlsJoystick>,ExternClassRestoreState<ControlsJoystick>);
	// Follows the XPad class, but no constant gives the number of buttons: a script asks
	// getNumAxes(), getNumPovs() and getNumButtons() on the object.
	j->add_constructor(MakeExternClassConstructor<ControlsJoystick,int>());
	j->addFunction("getNumber",&ControlsJoystick::getNumber);
	j->addFunction("isAvailable",&ControlsJoystick::isAvailable);
	j->addFunction("getName",&ControlsJoystick::getName);
	j->addFunction("updateEvents",&ControlsJoystick::updateEvents);
	j->addFunction("getNumAxes",&ControlsJoystick::getNumAxes);
	j->addFunction("getAxis",&ControlsJoystick::getAxis);
	j->addFunction("getAxisName",&ControlsJoystick::getAxisName);
	j->addFunction("getNumPovs",&ControlsJoystick::getNumPovs);
	j->addFunction("getPov",&ControlsJoystick::getPov);
	j->addFunction("getPovName",&ControlsJoystick::getPovName);
	j->addFunction("getNumButtons",&ControlsJoystick::getNumButtons);
	j->addFunction("getButtonName",&ControlsJoystick::getButtonName);
	j->addFunction("getButton",&ControlsJoystick::getButton);
	j->addFunction("clearButton",&ControlsJoystick::clearButton);
	j->addFunction("setStateButton",&ControlsJoystick::setStateButton);
	j->addFunction("getStateButton",&ControlsJoystick::getStateButton);
	j->add_function("getStateName",MakeExternClassFunction(joystick_get_state_name));
	j->addFunction("getStateEvent",&ControlsJoystick::getStateEvent);
	j->addFunction("isStateEvent",&ControlsJoystick::isStateEvent);
	j->addBaseClass(c);
	interpreter->addExternClass("ControlsJoystick",j);
	
	// This name lies outside the engine.controls prefix, so another binding may have added it
	// already; the test then keeps that function and does not add a second one under the same
	// name.
	if(interpreter->is_extern_function("engine.getControls") == 0) {
		interpreter->addExternFunction("engine.getControls",MakeExternFunction(engine_get_controls));
	}
}

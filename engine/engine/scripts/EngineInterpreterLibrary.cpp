/* The engine's own script libraries: "log", "engine", the APP_* constants,
 * "engine.app", "engine.config" and "engine.memory".
 *
 * Sections: helpers; log; engine; application window; configuration; memory;
 * registration.
 *
 * The "engine" functions look the engine up when they are called; the
 * window and configuration functions are bound to the objects that exist
 * when the host is created, and are not registered without them. Indexes
 * from scripts are checked here: the objects take them unchecked.
 */

#include <string.h>

#include "base/Config.h"
#include "base/Log.h"
#include "base/Memory.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "gui/Gui.h"
#include "image/Image.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"
#include "script/library/Builtins.h"

namespace {

/******************************************************************************\
*
* Helpers
*
\******************************************************************************/

/*
 */
const char *not_null(const char *text) {
	return (text) ? text : "";
}

Engine *get_engine(const char *func) {
	Engine *e = engine.engine;
	if(e == nullptr) Interpreter::error("%s(): engine is not initialized\n",func);
	return e;
}

/******************************************************************************\
*
* Log
*
\******************************************************************************/

/* The values that follow the format are popped by the formatter.
 */
void log_message(const char *format) {
	StringStack text = InterpreterFormatFunction(format);
	Log::message("%s",text.get());
}

void log_warning(const char *format) {
	StringStack text = InterpreterFormatFunction(format);
	Log::warning("%s",text.get());
}

void log_error(const char *format) {
	StringStack text = InterpreterFormatFunction(format);
	Log::error("%s",text.get());
}

void log_fatal(const char *format) {
	StringStack text = InterpreterFormatFunction(format);
	Log::fatal("%s",text.get());
}

/******************************************************************************\
*
* Engine
*
\******************************************************************************/

/*
 */
int engine_get_num_args() {
	return get_engine("engine_get_num_args")->getNumArgs();
}

const char *engine_get_arg(int num) {
	Engine *e = get_engine("engine_get_arg");
	if(num < 0 || num >= e->getNumArgs()) Interpreter::error("engine_get_arg(): bad argument number %d\n",num);
	return e->getArg(num);
}

/*
 */
const String &engine_get_app_path() {
	return get_engine("engine_get_app_path")->getAppPath();
}

const String &engine_get_data_path() {
	return get_engine("engine_get_data_path")->getDataPath();
}

const String &engine_get_home_path() {
	return get_engine("engine_get_home_path")->getHomePath();
}

const String &engine_get_save_path() {
	return get_engine("engine_get_save_path")->getSavePath();
}

const String &engine_get_cache_path() {
	return get_engine("engine_get_cache_path")->getCachePath();
}

/* Formatted first, so that the values are popped whatever happens next.
 */
void engine_message(const char *format) {
	StringStack text = InterpreterFormatFunction(format);
	get_engine("engine_message")->message("%s",text.get());
}

const char *engine_get_message() {
	return get_engine("engine_get_message")->getMessage();
}

void engine_dialog_message(const char *title) {
	get_engine("engine_dialog_message")->dialogMessage(not_null(title));
}

void engine_error(const char *format) {
	StringStack text = InterpreterFormatFunction(format);
	get_engine("engine_error")->error("%s",text.get());
}

// the class Gui comes with the GUI module, registered after this library
Gui *engine_get_gui() {
	if(engine.gui == nullptr) Interpreter::error("engine_get_gui(): GUI is not initialized\n");
	return engine.gui;
}

const char *engine_get_error() {
	return get_engine("engine_get_error")->getError();
}

void engine_dialog_error(const char *title) {
	get_engine("engine_dialog_error")->dialogError(not_null(title));
}

/******************************************************************************\
*
* Application window
*
\******************************************************************************/

/* Windows of embedding programs see the key codes as given, so codes
 * outside the key table stop the script here.
 */
void check_key(const char *func,int key) {
	if(key < 0 || key >= APP_NUM_KEYS) Interpreter::error("%s(): bad key %d\n",func,key);
}

/*
 */
int app_set_update(App *app,int update) {
	return app->setUpdate(update);
}

int app_set_title(App *app,const char *title) {
	return app->setTitle(not_null(title));
}

/* The window takes a square block of RGBA8 pixels.
 */
int app_set_icon(App *app,Image *image) {
	if(image == nullptr || image->isLoaded() == 0) Interpreter::error("app_set_icon(): image is not loaded\n");
	if(image->getFormat() != IMAGE_FORMAT_RGBA8) Interpreter::error("app_set_icon(): bad image format %s\n",image->getFormatName());
	if(image->getWidth() != image->getHeight()) Interpreter::error("app_set_icon(): bad image size %dx%d\n",image->getWidth(),image->getHeight());
	return app->setIcon(image->getPixels(),image->getWidth());
}

int app_get_width(App *app) {
	return app->getWidth();
}

int app_get_height(App *app) {
	return app->getHeight();
}

/*
 */
void app_set_mouse(App *app,int x,int y) {
	app->setMouse(x,y);
}

void app_set_mouse_grab(App *app,int grab) {
	app->setMouseGrab(grab);
}

void app_set_mouse_show(App *app,int show) {
	app->setMouseShow(show);
}

int app_get_mouse_grab(App *app) {
	return app->getMouseGrab();
}

int app_get_mouse_show(App *app) {
	return app->getMouseShow();
}

int app_get_mouse_x(App *app) {
	return app->getMouseX();
}

int app_get_mouse_y(App *app) {
	return app->getMouseY();
}

int app_get_mouse_button(App *app) {
	return app->getMouseButton();
}

int app_get_mouse_button_state(App *app,int button) {
	return app->getMouseButtonState(button);
}

int app_clear_mouse_button_state(App *app,int button) {
	return app->clearMouseButtonState(button);
}

const char *app_get_mouse_button_name(int button) {
	return App::getMouseButtonName(button);
}

/*
 */
int app_get_key_state(App *app,int key) {
	check_key("app_get_key_state",key);
	return app->getKeyState(key);
}

int app_clear_key_state(App *app,int key) {
	check_key("app_clear_key_state",key);
	return app->clearKeyState(key);
}

const char *app_get_key_name(int key) {
	check_key("app_get_key_name",key);
	return App::getKeyName(key);
}

/*
 */
void app_stop_fps(App *app) {
	app->stopFps();
}

void app_start_fps(App *app) {
	app->startFps();
}

float app_get_fps(App *app) {
	return app->getFps();
}

float app_get_ifps(App *app) {
	return app->getIFps();
}

float app_get_ftime(App *app) {
	return app->getFTime();
}

/*
 */
void app_set_clipboard(App *app,const char *text) {
	app->setClipboard(not_null(text));
}

const char *app_get_clipboard(App *app) {
	return app->getClipboard();
}

/******************************************************************************\
*
* Configuration
*
\******************************************************************************/

/* Item names from scripts may be the integer 0.
 */
int config_is_exist(Config *config,const char *name) {
	return config->isExist(not_null(name));
}

void config_remove(Config *config,const char *name) {
	config->remove(not_null(name));
}

void config_set_bool(Config *config,const char *name,int value) {
	config->setBool(not_null(name),value);
}

int config_get_bool(Config *config,const char *name) {
	return config->getBool(not_null(name));
}

void config_set_int(Config *config,const char *name,int value) {
	config->setInt(not_null(name),value);
}

int config_get_int(Config *config,const char *name) {
	return config->getInt(not_null(name));
}

void config_set_float(Config *config,const char *name,float value) {
	config->setFloat(not_null(name),value);
}

float config_get_float(Config *config,const char *name) {
	return config->getFloat(not_null(name));
}

void config_set_string(Config *config,const char *name,const char *value) {
	config->setString(not_null(name),not_null(value));
}

const char *config_get_string(Config *config,const char *name) {
	return config->getString(not_null(name));
}

/******************************************************************************\
*
* Memory
*
\******************************************************************************/

/*
 */
int memory_get_memory_usage() {
	return Memory::getMemoryUsage();
}

int memory_get_num_allocations() {
	return Memory::getNumAllocations();
}

int memory_get_num_frame_allocations() {
	return Memory::getNumFrameAllocations();
}

} // namespace

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
void EngineInterpreter::init_library(Interpreter *interpreter) {
	
	interpreter->addExternLibrary("log");
	interpreter->addExternFunction("log.message",MakeExternFunction(log_message,",..."));
	interpreter->addExternFunction("log.warning",MakeExternFunction(log_warning,",..."));
	interpreter->addExternFunction("log.error",MakeExternFunction(log_error,",..."));
	interpreter->addExternFunction("log.fatal",MakeExternFunction(log_fatal,",..."));
	
	interpreter->addExternLibrary("engine");
	interpreter->addExternFunction("engine.getNumArgs",MakeExternFunction(engine_get_num_args));
	interpreter->addExternFunction("engine.getArg",MakeExternFunction(engine_get_arg));
	interpreter->addExternFunction("engine.getAppPath",MakeExternFunction(engine_get_app_path));
	interpreter->addExternFunction("engine.getDataPath",MakeExternFunction(engine_get_data_path));
	interpreter->addExternFunction("engine.getHomePath",MakeExternFunction(engine_get_home_path));
	interpreter->addExternFunction("engine.getSavePath",MakeExternFunction(engine_get_save_path));
	interpreter->addExternFunction("engine.getCachePath",MakeExternFunction(engine_get_cache_path));
	interpreter->addExternFunction("engine.message",MakeExternFunction(engine_message,",..."));
	interpreter->addExternFunction("engine.getMessage",MakeExternFunction(engine_get_message));
	interpreter->addExternFunction("engine.dialogMessage",MakeExternFunction(engine_dialog_message));
	interpreter->addExternFunction("engine.error",MakeExternFunction(engine_error,",..."));
	interpreter->addExternFunction("engine.getError",MakeExternFunction(engine_get_error));
	interpreter->addExternFunction("engine.dialogError",MakeExternFunction(engine_dialog_error));
	interpreter->addExternFunction("engine.getGui",MakeExternFunction(engine_get_gui));
}

/*
 */
void EngineInterpreter::init_app_library(Interpreter *interpreter) {
	
	// constants
	static const struct {
		const char *name;
		int value;
	} constants[] = {
		{ "APP_BUTTON_LEFT", APP_BUTTON_LEFT },
		{ "APP_BUTTON_MIDDLE", APP_BUTTON_MIDDLE },
		{ "APP_BUTTON_RIGHT", APP_BUTTON_RIGHT },
		{ "APP_BUTTON_UP", APP_BUTTON_UP },
		{ "APP_BUTTON_DOWN", APP_BUTTON_DOWN },
		{ "APP_BUTTON_DCLICK", APP_BUTTON_DCLICK },
		{ "APP_BUTTON_AUX_0", APP_BUTTON_AUX_0 },
		{ "APP_BUTTON_AUX_1", APP_BUTTON_AUX_1 },
		{ "APP_BUTTON_AUX_2", APP_BUTTON_AUX_2 },
		{ "APP_BUTTON_AUX_3", APP_BUTTON_AUX_3 },
		{ "APP_KEY_ESC", APP_KEY_ESC },
		{ "APP_KEY_TAB", APP_KEY_TAB },
		{ "APP_KEY_BACKSPACE", APP_KEY_BACKSPACE },
		{ "APP_KEY_RETURN", APP_KEY_RETURN },
		{ "APP_KEY_DELETE", APP_KEY_DELETE },
		{ "APP_KEY_INSERT", APP_KEY_INSERT },
		{ "APP_KEY_HOME", APP_KEY_HOME },
		{ "APP_KEY_END", APP_KEY_END },
		{ "APP_KEY_PGUP", APP_KEY_PGUP },
		{ "APP_KEY_PGDOWN", APP_KEY_PGDOWN },
		{ "APP_KEY_LEFT", APP_KEY_LEFT },
		{ "APP_KEY_RIGHT", APP_KEY_RIGHT },
		{ "APP_KEY_UP", APP_KEY_UP },
		{ "APP_KEY_DOWN", APP_KEY_DOWN },
		{ "APP_KEY_SHIFT", APP_KEY_SHIFT },
		{ "APP_KEY_CTRL", APP_KEY_CTRL },
		{ "APP_KEY_ALT", APP_KEY_ALT },
		{ "APP_KEY_SCROLL", APP_KEY_SCROLL },
		{ "APP_KEY_CAPS", APP_KEY_CAPS },
		{ "APP_KEY_NUM", APP_KEY_NUM },
		{ "APP_KEY_F1", APP_KEY_F1 },
		{ "APP_KEY_F2", APP_KEY_F2 },
		{ "APP_KEY_F3", APP_KEY_F3 },
		{ "APP_KEY_F4", APP_KEY_F4 },
		{ "APP_KEY_F5", APP_KEY_F5 },
		{ "APP_KEY_F6", APP_KEY_F6 },
		{ "APP_KEY_F7", APP_KEY_F7 },
		{ "APP_KEY_F8", APP_KEY_F8 },
		{ "APP_KEY_F9", APP_KEY_F9 },
		{ "APP_KEY_F10", APP_KEY_F10 },
		{ "APP_KEY_F11", APP_KEY_F11 },
		{ "APP_KEY_F12", APP_KEY_F12 },
		{ "APP_NUM_KEYS", APP_NUM_KEYS },
	};
	for(const auto &c : constants) {
		interpreter->addExternVariable(c.name,MakeExternConstant<int>(c.value));
	}
	
	// the window of the moment; a host made without one has no such library
	App *app = App::get();
	if(app) {
		interpreter->addExternLibrary("engine.app");
		interpreter->addExternFunction("engine.app.setUpdate",MakeExternObjectFunction(app,app_set_update));
		interpreter->addExternFunction("engine.app.setTitle",MakeExternObjectFunction(app,app_set_title));
		interpreter->addExternFunction("engine.app.setIcon",MakeExternObjectFunction(app,app_set_icon));
		interpreter->addExternFunction("engine.app.getWidth",MakeExternObjectFunction(app,app_get_width));
		interpreter->addExternFunction("engine.app.getHeight",MakeExternObjectFunction(app,app_get_height));
		interpreter->addExternFunction("engine.app.setMouse",MakeExternObjectFunction(app,app_set_mouse));
		interpreter->addExternFunction("engine.app.setMouseGrab",MakeExternObjectFunction(app,app_set_mouse_grab));
		interpreter->addExternFunction("engine.app.setMouseShow",MakeExternObjectFunction(app,app_set_mouse_show));
		interpreter->addExternFunction("engine.app.getMouseGrab",MakeExternObjectFunction(app,app_get_mouse_grab));
		interpreter->addExternFunction("engine.app.getMouseShow",MakeExternObjectFunction(app,app_get_mouse_show));
		interpreter->addExternFunction("engine.app.getMouseX",MakeExternObjectFunction(app,app_get_mouse_x));
		interpreter->addExternFunction("engine.app.getMouseY",MakeExternObjectFunction(app,app_get_mouse_y));
		interpreter->addExternFunction("engine.app.getMouseButton",MakeExternObjectFunction(app,app_get_mouse_button));
		interpreter->addExternFunction("engine.app.getMouseButtonState",MakeExternObjectFunction(app,app_get_mouse_button_state));
		interpreter->addExternFunction("engine.app.clearMouseButtonState",MakeExternObjectFunction(app,app_clear_mouse_button_state));
		interpreter->addExternFunction("engine.app.getMouseButtonName",MakeExternFunction(app_get_mouse_button_name));
		interpreter->addExternFunction("engine.app.getKeyState",MakeExternObjectFunction(app,app_get_key_state));
		interpreter->addExternFunction("engine.app.clearKeyState",MakeExternObjectFunction(app,app_clear_key_state));
		interpreter->addExternFunction("engine.app.getKeyName",MakeExternFunction(app_get_key_name));
		interpreter->addExternFunction("engine.app.stopFps",MakeExternObjectFunction(app,app_stop_fps));
		interpreter->addExternFunction("engine.app.startFps",MakeExternObjectFunction(app,app_start_fps));
		interpreter->addExternFunction("engine.app.getFps",MakeExternObjectFunction(app,app_get_fps));
		interpreter->addExternFunction("engine.app.getIFps",MakeExternObjectFunction(app,app_get_ifps));
		interpreter->addExternFunction("engine.app.getFTime",MakeExternObjectFunction(app,app_get_ftime));
		interpreter->addExternFunction("engine.app.setClipboard",MakeExternObjectFunction(app,app_set_clipboard));
		interpreter->addExternFunction("engine.app.getClipboard",MakeExternObjectFunction(app,app_get_clipboard));
	}
	
	// the configuration of the moment, likewise
	Config *config = engine.config;
	if(config) {
		interpreter->addExternLibrary("engine.config");
		interpreter->addExternFunction("engine.config.isExist",MakeExternObjectFunction(config,config_is_exist));
		interpreter->addExternFunction("engine.config.remove",MakeExternObjectFunction(config,config_remove));
		interpreter->addExternFunction("engine.config.setBool",MakeExternObjectFunction(config,config_set_bool));
		interpreter->addExternFunction("engine.config.getBool",MakeExternObjectFunction(config,config_get_bool));
		interpreter->addExternFunction("engine.config.setInt",MakeExternObjectFunction(config,config_set_int));
		interpreter->addExternFunction("engine.config.getInt",MakeExternObjectFunction(config,config_get_int));
		interpreter->addExternFunction("engine.config.setFloat",MakeExternObjectFunction(config,config_set_float));
		interpreter->addExternFunction("engine.config.getFloat",MakeExternObjectFunction(config,config_get_float));
		interpreter->addExternFunction("engine.config.setString",MakeExternObjectFunction(config,config_set_string));
		interpreter->addExternFunction("engine.config.getString",MakeExternObjectFunction(config,config_get_string));
	}
	
	interpreter->addExternLibrary("engine.memory");
	interpreter->addExternFunction("engine.memory.getMemoryUsage",MakeExternFunction(memory_get_memory_usage));
	interpreter->addExternFunction("engine.memory.getNumAllocations",MakeExternFunction(memory_get_num_allocations));
	interpreter->addExternFunction("engine.memory.getNumFrameAllocations",MakeExternFunction(memory_get_num_frame_allocations));
}

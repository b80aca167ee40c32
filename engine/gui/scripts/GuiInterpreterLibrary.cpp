/* GuiInterpreter: "engine.gui", "engine.console", "engine.splash",
 * "engine.profiler" and the GUI_* constants.
 *
 * The engine's GUI, console, splash and profiler are looked up at each
 * call, so a script that outlives one gets a script error instead of a
 * stale object. The module's own functions are bound to the module.
 */

#include "engine/Console.h"
#include "engine/Engine.h"
#include "gui/Gui.h"
#include "gui/scripts/GuiInterpreter.h"
#include "gui/Profiler.h"
#include "gui/Splash.h"
#include "gui/UserInterface.h"
#include "gui/Widget.h"
#include "gui/widgets/WidgetSprite.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"
#include "script/library/Builtins.h"

namespace {

/******************************************************************************\
*
* "engine.gui"
*
\******************************************************************************/

Gui *get_gui() {
	if(engine.gui == nullptr) Interpreter::error("engine.gui: GUI is not initialized\n");
	return engine.gui;
}

void gui_set_mouse_sprite(WidgetSprite *sprite) { get_gui()->setMouseSprite(sprite); }
WidgetSprite *gui_get_mouse_sprite() { return get_gui()->getMouseSprite(); }
void gui_set_mouse_cursor(int cursor) { get_gui()->setMouseCursor(cursor); }
int gui_get_mouse_cursor() { return get_gui()->getMouseCursor(); }
void gui_set_mouse_button(int button) { get_gui()->setMouseButton(button); }
int gui_get_mouse_button() { return get_gui()->getMouseButton(); }
int gui_get_mouse_x() { return get_gui()->getMouseX(); }
int gui_get_mouse_y() { return get_gui()->getMouseY(); }
int gui_get_mouse_dx() { return get_gui()->getMouseDX(); }
int gui_get_mouse_dy() { return get_gui()->getMouseDY(); }
void gui_set_mouse_grab(int grab) { get_gui(); Gui::setMouseGrab(grab); }
int gui_get_mouse_grab() { get_gui(); return Gui::getMouseGrab(); }
Widget *gui_get_focus() { get_gui(); return Gui::getFocus(); }
Widget *gui_get_overlapped_focus() { get_gui(); return Gui::getOverlappedFocus(); }
Widget *gui_get_permanent_focus() { get_gui(); return Gui::getPermanentFocus(); }
void gui_add_child(Widget *widget,int flags) { get_gui()->addChild(widget,flags); }
void gui_remove_child(Widget *widget) { get_gui()->removeChild(widget); }
// the first widget takes the place of the second
void gui_replace_child(Widget *new_widget,Widget *old_widget,int flags) { get_gui()->replaceChild(old_widget,new_widget,flags); }
int gui_is_child(Widget *widget) { return get_gui()->isChild(widget); }
int gui_get_num_childs() { return get_gui()->getNumChilds(); }
Widget *gui_get_child(int num) { return get_gui()->getChild(num); }
int gui_get_activity() { return get_gui()->getActivity(); }
int gui_get_key_activity(unsigned int key) { return get_gui()->getKeyActivity(key); }
vec4 gui_get_color(const char *text) { return get_gui()->getColor(text); }
int gui_load_dictionary(const char *name) { return get_gui()->loadDictionary(name); }
int gui_save_dictionary(const char *name) { return get_gui()->saveDictionary(name); }
const char *gui_translate(const char *text) { return get_gui()->translate(text); }

/******************************************************************************\
*
* "engine.console"
*
\******************************************************************************/

Console *get_console() {
	if(engine.console == nullptr) Interpreter::error("engine.console: console is not initialized\n");
	return engine.console;
}

void console_set_background_color(const vec4 &color) { get_console()->setBackgroundColor(color); }
void console_set_text_color(const vec4 &color) { get_console()->setTextColor(color); }
void console_set_message_color(const vec4 &color) { get_console()->setMessageColor(color); }
void console_set_warning_color(const vec4 &color) { get_console()->setWarningColor(color); }
void console_set_error_color(const vec4 &color) { get_console()->setErrorColor(color); }
void console_set_prompt(const char *prompt) { get_console()->setPrompt(prompt); }
void console_set_lock(int lock) { get_console()->setLock(lock); }
int console_get_lock() { return get_console()->getLock(); }
void console_set_activity(int activity) { get_console()->setActivity(activity); }
int console_get_activity() { return get_console()->getActivity(); }

// the text is printed as it is: its percent signs are no format
void console_print(const char *format) {
	Console *console = get_console();
	StringStack text = InterpreterFormatFunction(format);
	console->printf("%s",text.get());
}

void console_run(const char *format) {
	Console *console = get_console();
	StringStack text = InterpreterFormatFunction(format);
	console->run(text.get());
}

int console_is_variable(const char *name) { return get_console()->isVariable(name); }
void console_set_int(const char *name,int value) { get_console()->setInt(name,value); }
void console_set_float(const char *name,float value) { get_console()->setFloat(name,value); }
void console_set_string(const char *name,const char *value) { get_console()->setString(name,value); }
int console_get_int(const char *name) { return get_console()->getInt(name); }
float console_get_float(const char *name) { return get_console()->getFloat(name); }
const char *console_get_string(const char *name) { return get_console()->getString(name); }
int console_is_command(const char *name) { return get_console()->isCommand(name); }

/******************************************************************************\
*
* "engine.splash"
*
\******************************************************************************/

Splash *get_splash() {
	if(engine.splash == nullptr) Interpreter::error("engine.splash: splash is not initialized\n");
	return engine.splash;
}

void splash_set_color(const vec4 &color) { get_splash()->setColor(color); }
void splash_set_splash(const char *name,int threshold) { get_splash()->setSplash(name,threshold); }
void splash_set_system(const char *name,int threshold) { get_splash()->setSystem(name,threshold); }
void splash_set_world(const char *name,int threshold) { get_splash()->setWorld(name,threshold); }
void splash_set_enabled(int enable) { get_splash()->setEnabled(enable); }
int splash_is_enabled() { return get_splash()->isEnabled(); }
void splash_render_splash(int progress) { get_splash()->renderSplash(progress); }
void splash_render_system(int progress) { get_splash()->renderSystem(progress); }
void splash_render_world(int progress) { get_splash()->renderWorld(progress); }
void splash_render_interface() { get_splash()->renderInterface(); }

/******************************************************************************\
*
* "engine.profiler"
*
\******************************************************************************/

Profiler *get_profiler() {
	if(engine.profiler == nullptr) Interpreter::error("engine.profiler: profiler is not initialized\n");
	return engine.profiler;
}

int profiler_is_enabled() { return get_profiler()->isEnabled(); }
void profiler_begin(const char *name) { get_profiler()->begin(name,nullptr); }
void profiler_begin_color(const char *name,const vec4 &color) { get_profiler()->begin(name,color.v); }
float profiler_end() { return get_profiler()->end(); }
void profiler_set_value(const char *name,const char *suffix,float value,float max,const float *color) { get_profiler()->setValue(name,suffix,value,max,color); }
float profiler_get_value(const char *name) { return get_profiler()->getValue(name); }

/******************************************************************************\
*
* The module's own functions
*
\******************************************************************************/

UserInterface *module_add_user_interface(GuiInterpreter *module,Gui *gui,const char *name) { return module->add_user_interface(gui,name); }
void module_remove_user_interface(GuiInterpreter *module,UserInterface *ui) { module->remove_user_interface(ui); }
void module_set_key_press_callback(GuiInterpreter *module,const char *name) { module->set_key_press_callback(name); }
void module_add_command(GuiInterpreter *module,const char *name,const char *description,const char *function) { module->add_command(name,description,function); }
void module_remove_command(GuiInterpreter *module,const char *name) { module->remove_command(name); }

} // namespace

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
void GuiInterpreter::init_library(Interpreter *interpreter) {
	
	interpreter->addExternLibrary("engine.gui");
	interpreter->addExternFunction("engine.gui.setMouseSprite",MakeExternFunction(gui_set_mouse_sprite));
	interpreter->addExternFunction("engine.gui.getMouseSprite",MakeExternFunction(gui_get_mouse_sprite));
	interpreter->addExternFunction("engine.gui.setMouseCursor",MakeExternFunction(gui_set_mouse_cursor));
	interpreter->addExternFunction("engine.gui.getMouseCursor",MakeExternFunction(gui_get_mouse_cursor));
	interpreter->addExternFunction("engine.gui.setMouseButton",MakeExternFunction(gui_set_mouse_button));
	interpreter->addExternFunction("engine.gui.getMouseButton",MakeExternFunction(gui_get_mouse_button));
	interpreter->addExternFunction("engine.gui.getMouseX",MakeExternFunction(gui_get_mouse_x));
	interpreter->addExternFunction("engine.gui.getMouseY",MakeExternFunction(gui_get_mouse_y));
	interpreter->addExternFunction("engine.gui.getMouseDX",MakeExternFunction(gui_get_mouse_dx));
	interpreter->addExternFunction("engine.gui.getMouseDY",MakeExternFunction(gui_get_mouse_dy));
	interpreter->addExternFunction("engine.gui.setMouseGrab",MakeExternFunction(gui_set_mouse_grab));
	interpreter->addExternFunction("engine.gui.getMouseGrab",MakeExternFunction(gui_get_mouse_grab));
	interpreter->addExternFunction("engine.gui.getFocus",MakeExternFunction(gui_get_focus));
	interpreter->addExternFunction("engine.gui.getOverlappedFocus",MakeExternFunction(gui_get_overlapped_focus));
	interpreter->addExternFunction("engine.gui.getPermanentFocus",MakeExternFunction(gui_get_permanent_focus));
	interpreter->addExternFunction("engine.gui.addChild",MakeExternFunction(gui_add_child,",0"));
	interpreter->addExternFunction("engine.gui.removeChild",MakeExternFunction(gui_remove_child));
	interpreter->addExternFunction("engine.gui.replaceChild",MakeExternFunction(gui_replace_child,",,0"));
	interpreter->addExternFunction("engine.gui.isChild",MakeExternFunction(gui_is_child));
	interpreter->addExternFunction("engine.gui.getNumChild",MakeExternFunction(gui_get_num_childs));
	interpreter->addExternFunction("engine.gui.getChild",MakeExternFunction(gui_get_child));
	interpreter->addExternFunction("engine.gui.getActivity",MakeExternFunction(gui_get_activity));
	interpreter->addExternFunction("engine.gui.getKeyActivity",MakeExternFunction(gui_get_key_activity));
	interpreter->addExternFunction("engine.gui.getColor",MakeExternFunction(gui_get_color));
	interpreter->addExternFunction("engine.gui.loadDictionary",MakeExternFunction(gui_load_dictionary));
	interpreter->addExternFunction("engine.gui.saveDictionary",MakeExternFunction(gui_save_dictionary));
	interpreter->addExternFunction("engine.gui.translate",MakeExternFunction(gui_translate));
	interpreter->addExternFunction("engine.gui.addUserInterface",MakeExternObjectFunction(this,module_add_user_interface));
	interpreter->addExternFunction("engine.gui.removeUserInterface",MakeExternObjectFunction(this,module_remove_user_interface));
	interpreter->addExternFunction("engine.gui.setKeyPressCallback",MakeExternObjectFunction(this,module_set_key_press_callback));
	
	interpreter->addExternLibrary("engine.console");
	interpreter->addExternFunction("engine.console.setBackgroundColor",MakeExternFunction(console_set_background_color));
	interpreter->addExternFunction("engine.console.setTextColor",MakeExternFunction(console_set_text_color));
	interpreter->addExternFunction("engine.console.setMessageColor",MakeExternFunction(console_set_message_color));
	interpreter->addExternFunction("engine.console.setWarningColor",MakeExternFunction(console_set_warning_color));
	interpreter->addExternFunction("engine.console.setErrorColor",MakeExternFunction(console_set_error_color));
	interpreter->addExternFunction("engine.console.setPrompt",MakeExternFunction(console_set_prompt));
	interpreter->addExternFunction("engine.console.setLock",MakeExternFunction(console_set_lock));
	interpreter->addExternFunction("engine.console.getLock",MakeExternFunction(console_get_lock));
	interpreter->addExternFunction("engine.console.setActivity",MakeExternFunction(console_set_activity));
	interpreter->addExternFunction("engine.console.getActivity",MakeExternFunction(console_get_activity));
	interpreter->addExternFunction("engine.console.print",MakeExternFunction(console_print,",..."));
	interpreter->addExternFunction("engine.console.run",MakeExternFunction(console_run,",..."));
	interpreter->addExternFunction("engine.console.isVariable",MakeExternFunction(console_is_variable));
	interpreter->addExternFunction("engine.console.setInt",MakeExternFunction(console_set_int));
	interpreter->addExternFunction("engine.console.setFloat",MakeExternFunction(console_set_float));
	interpreter->addExternFunction("engine.console.setString",MakeExternFunction(console_set_string));
	interpreter->addExternFunction("engine.console.getInt",MakeExternFunction(console_get_int));
	interpreter->addExternFunction("engine.console.getFloat",MakeExternFunction(console_get_float));
	interpreter->addExternFunction("engine.console.getString",MakeExternFunction(console_get_string));
	interpreter->addExternFunction("engine.console.isCommand",MakeExternFunction(console_is_command));
	interpreter->addExternFunction("engine.console.addCommand",MakeExternObjectFunction(this,module_add_command));
	interpreter->addExternFunction("engine.console.removeCommand",MakeExternObjectFunction(this,module_remove_command));
	
	interpreter->addExternLibrary("engine.splash");
	interpreter->addExternFunction("engine.splash.setColor",MakeExternFunction(splash_set_color));
	interpreter->addExternFunction("engine.splash.setSplash",MakeExternFunction(splash_set_splash,",0"));
	interpreter->addExternFunction("engine.splash.setSystem",MakeExternFunction(splash_set_system,",0"));
	interpreter->addExternFunction("engine.splash.setWorld",MakeExternFunction(splash_set_world,",0"));
	interpreter->addExternFunction("engine.splash.setEnabled",MakeExternFunction(splash_set_enabled));
	interpreter->addExternFunction("engine.splash.isEnabled",MakeExternFunction(splash_is_enabled));
	interpreter->addExternFunction("engine.splash.renderSplash",MakeExternFunction(splash_render_splash));
	interpreter->addExternFunction("engine.splash.renderSystem",MakeExternFunction(splash_render_system));
	interpreter->addExternFunction("engine.splash.renderWorld",MakeExternFunction(splash_render_world));
	interpreter->addExternFunction("engine.splash.renderInterface",MakeExternFunction(splash_render_interface));
	
	interpreter->addExternLibrary("engine.profiler");
	interpreter->addExternFunction("engine.profiler.isEnabled",MakeExternFunction(profiler_is_enabled));
	interpreter->addExternFunction("engine.profiler.begin",MakeExternFunction(profiler_begin));
	interpreter->addExternFunction("engine.profiler.begin",MakeExternFunction(profiler_begin_color));
	interpreter->addExternFunction("engine.profiler.end",MakeExternFunction(profiler_end));
	interpreter->addExternFunction("engine.profiler.setValue",MakeExternFunction(profiler_set_value,",,,0.0,0"));
	interpreter->addExternFunction("engine.profiler.getValue",MakeExternFunction(profiler_get_value));
}

/*
 */
void GuiInterpreter::init_constants(Interpreter *interpreter) {
	static const struct {
		const char *name;
		int value;
	} constants[] = {
		{ "GUI_SHOW", GUI_SHOW },
		{ "GUI_FOCUS_IN", GUI_FOCUS_IN },
		{ "GUI_FOCUS_OUT", GUI_FOCUS_OUT },
		{ "GUI_CHANGED", GUI_CHANGED },
		{ "GUI_CLICKED", GUI_CLICKED },
		{ "GUI_DOUBLE_CLICKED", GUI_DOUBLE_CLICKED },
		{ "GUI_PRESSED", GUI_PRESSED },
		{ "GUI_KEY_PRESSED", GUI_KEY_PRESSED },
		{ "GUI_ENTER", GUI_ENTER },
		{ "GUI_LEAVE", GUI_LEAVE },
		{ "GUI_DRAG_DROP", GUI_DRAG_DROP },
		{ "GUI_VALIDATOR_ANY", GUI_VALIDATOR_ANY },
		{ "GUI_VALIDATOR_INT", GUI_VALIDATOR_INT },
		{ "GUI_VALIDATOR_UINT", GUI_VALIDATOR_UINT },
		{ "GUI_VALIDATOR_FLOAT", GUI_VALIDATOR_FLOAT },
		{ "GUI_ATTACH_LOG10", GUI_ATTACH_LOG10 },
		{ "GUI_ATTACH_MIN_EXPAND", GUI_ATTACH_MIN_EXPAND },
		{ "GUI_ATTACH_MAX_EXPAND", GUI_ATTACH_MAX_EXPAND },
		{ "GUI_ALIGN_CENTER", GUI_ALIGN_CENTER },
		{ "GUI_ALIGN_LEFT", GUI_ALIGN_LEFT },
		{ "GUI_ALIGN_RIGHT", GUI_ALIGN_RIGHT },
		{ "GUI_ALIGN_TOP", GUI_ALIGN_TOP },
		{ "GUI_ALIGN_BOTTOM", GUI_ALIGN_BOTTOM },
		{ "GUI_ALIGN_EXPAND", GUI_ALIGN_EXPAND },
		{ "GUI_ALIGN_OVERLAP", GUI_ALIGN_OVERLAP },
		{ "GUI_ALIGN_BACKGROUND", GUI_ALIGN_BACKGROUND },
		{ "GUI_BUFFER_RED", GUI_BUFFER_RED },
		{ "GUI_BUFFER_GREEN", GUI_BUFFER_GREEN },
		{ "GUI_BUFFER_BLUE", GUI_BUFFER_BLUE },
		{ "GUI_BUFFER_ALPHA", GUI_BUFFER_ALPHA },
		{ "GUI_BUFFER_ALL", GUI_BUFFER_ALL },
		{ "GUI_BLEND_NONE", GUI_BLEND_NONE },
		{ "GUI_BLEND_ZERO", GUI_BLEND_ZERO },
		{ "GUI_BLEND_ONE", GUI_BLEND_ONE },
		{ "GUI_BLEND_SRC_COLOR", GUI_BLEND_SRC_COLOR },
		{ "GUI_BLEND_ONE_MINUS_SRC_COLOR", GUI_BLEND_ONE_MINUS_SRC_COLOR },
		{ "GUI_BLEND_SRC_ALPHA", GUI_BLEND_SRC_ALPHA },
		{ "GUI_BLEND_ONE_MINUS_SRC_ALPHA", GUI_BLEND_ONE_MINUS_SRC_ALPHA },
		{ "GUI_BLEND_DEST_COLOR", GUI_BLEND_DEST_COLOR },
		{ "GUI_BLEND_ONE_MINUS_DEST_COLOR", GUI_BLEND_ONE_MINUS_DEST_COLOR },
		{ "GUI_BLEND_DEST_ALPHA", GUI_BLEND_DEST_ALPHA },
		{ "GUI_BLEND_ONE_MINUS_DEST_ALPHA", GUI_BLEND_ONE_MINUS_DEST_ALPHA },
		{ "GUI_CURSOR_NONE", GUI_CURSOR_NONE },
		{ "GUI_CURSOR_ARROW", GUI_CURSOR_ARROW },
		{ "GUI_CURSOR_NA", GUI_CURSOR_NA },
		{ "GUI_CURSOR_DND", GUI_CURSOR_DND },
		{ "GUI_CURSOR_WIDTH", GUI_CURSOR_WIDTH },
		{ "GUI_CURSOR_HEIGHT", GUI_CURSOR_HEIGHT },
		{ "GUI_CURSOR_NESW", GUI_CURSOR_NESW },
		{ "GUI_CURSOR_NWSE", GUI_CURSOR_NWSE },
		{ "GUI_CURSOR_MOVE", GUI_CURSOR_MOVE },
		{ "GUI_CURSOR_ROTATE", GUI_CURSOR_ROTATE },
		{ "GUI_CURSOR_SCALE", GUI_CURSOR_SCALE },
	};
	for(size_t i = 0; i < sizeof(constants) / sizeof(constants[0]); i++) {
		interpreter->addExternVariable(constants[i].name,MakeExternConstant<int>(constants[i].value));
	}
}

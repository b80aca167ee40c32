/* GuiInterpreter: widget callbacks, console commands, user interfaces and the
 * key-press hook of one script host.
 *
 * Sections: helpers; GuiWidgetCallback; GuiConsoleCommand; construction and
 * clearing; the callback queue; keys; commands; user interfaces.
 *
 * Values that hold script objects keep a reference in the interpreter that
 * made them, so they are copied and dropped with that interpreter current.
 */

#include "base/Log.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "gui/Gui.h"
#include "gui/scripts/GuiInterpreter.h"
#include "gui/UserInterface.h"
#include "gui/Widget.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternBase.h"

/******************************************************************************\
*
* Helpers
*
\******************************************************************************/

namespace {

/* Makes an interpreter current for a block.
 */
class CurrentInterpreter {
		
	public:
		
		explicit CurrentInterpreter(Interpreter *interpreter) : saved(Interpreter::get()) {
			if(interpreter) Interpreter::set(interpreter);
		}
		~CurrentInterpreter() {
			Interpreter::set(saved);
		}
		
	private:
		
		CurrentInterpreter(const CurrentInterpreter&) = delete;
		CurrentInterpreter &operator=(const CurrentInterpreter&) = delete;
		
		Interpreter *saved;
};

const char *const any_types[5] = { "", "*", "*,*", "*,*,*", "*,*,*,*" };
const char *const string_types[5] = { "", "string", "string,string", "string,string,string", "string,string,string,string" };

} // namespace

/******************************************************************************\
*
* GuiWidgetCallback
*
\******************************************************************************/

/*
 */
GuiWidgetCallback::GuiWidgetCallback(GuiInterpreter *module,const char *function,const Variable &v0,const Variable &v1,const Variable &v2,const Variable &v3) : module(module), queued(0), function(function ? function : "") {
	const Variable *values[4] = { &v0, &v1, &v2, &v3 };
	for(int i = 0; i < 4; i++) {
		data[i].setInt(0);
		data[i] = *values[i];
	}
	if(module) module->callbacks.append(this);
}

GuiWidgetCallback::~GuiWidgetCallback() {
	if(module == nullptr) return;
	if(queued) module->dequeue(this);
	if(module->running == this) module->running = nullptr;
	module->callbacks.remove(this);
	CurrentInterpreter current(module->getInterpreter());
	for(int i = 0; i < 4; i++) data[i].setInt(0);
}

void GuiWidgetCallback::detach() {
	if(module == nullptr) return;
	{
		CurrentInterpreter current(module->getInterpreter());
		for(int i = 0; i < 4; i++) data[i].setInt(0);
	}
	module = nullptr;
	queued = 0;
}

/* However often the widget's event happens before the next drain, the
 * function runs once.
 */
void GuiWidgetCallback::operator()(Widget *widget) {
	(void)widget;
	if(module == nullptr || queued) return;
	module->callback_queue.append(this);
	queued = 1;
}

/******************************************************************************\
*
* GuiConsoleCommand
*
\******************************************************************************/

/*
 */
GuiConsoleCommand::GuiConsoleCommand(const char *function,Interpreter *interpreter) : function(function ? function : ""), interpreter(interpreter) {
	
}

GuiConsoleCommand::~GuiConsoleCommand() {
	
}

/* The words of the command line are the function's arguments; a function
 * of exactly that many parameters must exist.
 */
void GuiConsoleCommand::operator()(int argc,char **argv,void *data) const {
	(void)data;
	int n = argc - 1;
	if(interpreter == nullptr || argc < 1 || argc > 5 || interpreter->isFunction(function.get(),n) == 0) {
		Log::error("GuiConsoleCommand::operator(): can't run \"%s\" function\n",function.get());
		return;
	}
	// the name may go with the command while its function runs
	String name = function;
	Interpreter *i = interpreter;
	CurrentInterpreter current(i);
	if(n == 0) i->runFunction(name.get());
	else i->runFunction(name.get(),n,string_types[n],argv[1],(n > 1) ? argv[2] : nullptr,(n > 2) ? argv[3] : nullptr,(n > 3) ? argv[4] : nullptr);
}

/******************************************************************************\
*
* Construction and clearing
*
\******************************************************************************/

Vector<GuiInterpreter*> GuiInterpreter::interpreters;

/*
 */
GuiInterpreter::GuiInterpreter(EngineInterpreter *host) : EngineInterpreterInstance<GuiInterpreter>(host), running(nullptr), draining(0) {
	if(engine.gui) engine.gui->setKeyPressFunc(key_press);
	if(host) init(host->getInterpreter());
}

GuiInterpreter::~GuiInterpreter() {
	clear();
	for(int i = 0; i < interpreters.size(); i++) {
		if(interpreters[i] != this) continue;
		interpreters.remove(i,1);
		break;
	}
	if(interpreters.size() == 0) interpreters.destroy();
	// callbacks set on widgets that outlive the module stay, doing nothing
	Vector<GuiWidgetCallback*> alive;
	for(Set<GuiWidgetCallback*>::Iterator it = callbacks.begin(); it != callbacks.end(); ++it) {
		alive.append(it->key);
	}
	callbacks.clear();
	for(int i = 0; i < alive.size(); i++) alive[i]->detach();
	command_names.destroy();
	callback_queue.destroy();
}

/* In this order: the libraries, the GUI_* constants, Gui and
 * UserInterface, the WIDGET_* constants, the widget classes.
 */
void GuiInterpreter::init(Interpreter *interpreter) {
	if(interpreter == nullptr) return;
	init_library(interpreter);
	init_constants(interpreter);
	init_classes(interpreter);
	init_controls(interpreter);
	init_dialogs(interpreter);
	init_sprites(interpreter);
}

/*
 */
Interpreter *GuiInterpreter::getInterpreter() const {
	EngineInterpreter *host = getEngineInterpreter();
	return (host) ? host->getInterpreter() : nullptr;
}

/* The interfaces take their widgets and callbacks with them. At shut-down
 * the console may be gone before the last module: its commands went with it.
 */
void GuiInterpreter::clear() {
	Vector<UserInterface*> uis;
	for(Set<UserInterface*>::Iterator it = user_interfaces.begin(); it != user_interfaces.end(); ++it) {
		uis.append(it->key);
	}
	user_interfaces.clear();
	for(int i = 0; i < uis.size(); i++) delete uis[i];
	
	for(int i = 0; i < callback_queue.size(); i++) callback_queue[i]->queued = 0;
	callback_queue.clear();
	
	if(engine.console) {
		for(int i = 0; i < command_names.size(); i++) {
			engine.console->removeCommand(command_names[i].get());
		}
	}
	command_names.clear();
}

/******************************************************************************\
*
* The callback queue
*
\******************************************************************************/

/*
 */
void GuiInterpreter::dequeue(GuiWidgetCallback *callback) {
	for(int i = 0; i < callback_queue.size(); i++) {
		if(callback_queue[i] != callback) continue;
		callback_queue.remove(i,1);
		break;
	}
	callback->queued = 0;
}

/* The count is read at every step: callbacks queued by the functions run
 * here run in the same drain. A function may delete its own callback (it
 * replaces its slot or removes its interface): the callback then left the
 * queue and the next one moved into its place. A nested drain leaves the
 * work to the outer one.
 */
int GuiInterpreter::run() {
	Interpreter *interpreter = getInterpreter();
	if(interpreter == nullptr || draining) return 1;
	draining = 1;
	CurrentInterpreter current(interpreter);
	int i = 0;
	while(i < callback_queue.size()) {
		GuiWidgetCallback *callback = callback_queue[i];
		String function = callback->function;
		Variable data[4];
		for(int j = 0; j < 4; j++) data[j] = callback->data[j];
		int n = 0;
		while(n <= 4 && interpreter->isFunction(function.get(),n) == 0) n++;
		running = callback;
		if(n > 4) {
			Log::error("GuiWidgetCallback::run(): can't find \"%s\" callback function\n",function.get());
		} else if(n == 0) {
			interpreter->runFunction(function.get());
		} else {
			interpreter->runFunction(function.get(),n,any_types[n],&data[0],&data[1],&data[2],&data[3]);
		}
		if(running) {
			running->queued = 0;
			running = nullptr;
			i++;
		}
	}
	callback_queue.clear();
	draining = 0;
	return 1;
}

/*
 */
void GuiInterpreter::setWidgetCallback(Widget *widget,int id,const char *function,const Variable &v0,const Variable &v1,const Variable &v2,const Variable &v3) {
	if(widget == nullptr) return;
	if(function == nullptr) {
		widget->setCallback(id,nullptr);
		return;
	}
	widget->setCallback(id,new GuiWidgetCallback(this,function,v0,v1,v2,v3));
}

/******************************************************************************\
*
* Keys
*
\******************************************************************************/

/*
 */
void GuiInterpreter::set_key_press_callback(const char *name) {
	key_press_callback = (name) ? name : "";
	if(key_press_callback.size() == 0) return;
	for(int i = 0; i < interpreters.size(); i++) {
		if(interpreters[i] == this) return;
	}
	interpreters.append(this);
}

/* Only an int other than 0 consumes the key.
 */
int GuiInterpreter::run_key_press_callback(unsigned int key) {
	EngineInterpreter *host = getEngineInterpreter();
	if(key_press_callback.size() == 0 || host == nullptr) return 0;
	if(getDepth() >= STACK_SIZE) {
		Log::error("GuiInterpreter::run_key_press_callback(): too many nested script calls\n");
		return 0;
	}
	String name = key_press_callback;
	int code = (int)key;
	Interpreter *interpreter = host->getInterpreter();
	CurrentInterpreter current(interpreter);
	host->begin();
	Variable ret = interpreter->runFunction(name.get(),1,"int",&code);
	host->end();
	return (ret.getType() == VARIABLE_INT && ret.getInt() != 0);
}

/* A function may end its own host: the list is read again at every step.
 */
int GuiInterpreter::key_press(unsigned int key) {
	for(int i = 0; i < interpreters.size(); i++) {
		if(interpreters[i]->run_key_press_callback(key)) return 1;
	}
	return 0;
}

/******************************************************************************\
*
* Commands
*
\******************************************************************************/

/* The console deletes a command that it refuses.
 */
void GuiInterpreter::add_command(const char *name,const char *description,const char *function) {
	GuiConsoleCommand *command = new GuiConsoleCommand(function,Interpreter::get());
	if(engine.console == nullptr) {
		delete command;
		Log::error("GuiInterpreter::add_command(): can't add \"%s\" console command\n",(name) ? name : "");
		return;
	}
	if(engine.console->addCommand(name,description,command,nullptr) == 0) {
		Log::error("GuiInterpreter::add_command(): can't add \"%s\" console command\n",(name) ? name : "");
		return;
	}
	command_names.append(String(name));
}

/* Only the commands this module added.
 */
void GuiInterpreter::remove_command(const char *name) {
	if(name == nullptr) name = "";
	for(int i = 0; i < command_names.size(); i++) {
		if(command_names[i] != name) continue;
		if(engine.console) engine.console->removeCommand(name);
		command_names.remove(i,1);
		return;
	}
	Log::error("GuiInterpreter::remove_command(): can't remove \"%s\" console command\n",name);
}

/******************************************************************************\
*
* User interfaces
*
\******************************************************************************/

/* The widget as a value of the class its type names; null when the
 * interpreter has no such class.
 */
static void set_widget_value(Interpreter *interpreter,Variable &value,Widget *widget) {
	value.setInt(0);
	if(widget == nullptr) return;
	const char *type = widget->getTypeName();
	if(type == nullptr || interpreter->is_extern_class(type) == 0) type = "Widget";
	if(interpreter->is_extern_class(type) == 0) return;
	value.setExternClassObject(interpreter->getExternClass(type)->getTypeInfo(),widget,0,0);
}

/*
 */
UserInterface *GuiInterpreter::add_user_interface(Gui *gui,const char *name) {
	Interpreter *interpreter = getInterpreter();
	if(gui == nullptr || interpreter == nullptr) {
		Log::error("GuiInterpreter::add_user_interface(): GUI is NULL\n");
		return nullptr;
	}
	UserInterface *ui = new UserInterface(gui,name);
	user_interfaces.append(ui);
	CurrentInterpreter current(interpreter);
	for(int i = 0; i < ui->getNumWidgets(); i++) {
		Widget *widget = ui->getWidget(i);
		if(widget == nullptr) continue;
		if(ui->getWidgetExport(i)) {
			Variable value;
			set_widget_value(interpreter,value,widget);
			interpreter->setVariable(ui->getWidgetName(i),value);
		}
		for(int j = 0; j < ui->getNumCallbacks(i); j++) {
			Variable data[4];
			int k = 0;
			Widget *w = ui->getCallbackWidgetData(i,j);
			if(w) set_widget_value(interpreter,data[k++],w);
			const String &s = ui->getCallbackStringData(i,j);
			if(s.size()) data[k++].setString(s.get());
			const String &v = ui->getCallbackVariableData(i,j);
			if(v.size()) data[k++] = interpreter->getVariable(v.get());
			setWidgetCallback(widget,ui->getCallback(i,j),ui->getCallbackName(i,j),data[0],data[1],data[2],data[3]);
		}
	}
	return ui;
}

/*
 */
void GuiInterpreter::remove_user_interface(UserInterface *ui) {
	if(ui == nullptr || user_interfaces.find(ui) == user_interfaces.end()) {
		Log::error("GuiInterpreter::remove_user_interface(): can't find %p user interface\n",(void*)ui);
		return;
	}
	user_interfaces.remove(ui);
	Interpreter *interpreter = getInterpreter();
	if(interpreter) {
		CurrentInterpreter current(interpreter);
		for(int i = 0; i < ui->getNumWidgets(); i++) {
			Widget *widget = ui->getWidget(i);
			if(widget == nullptr) continue;
			if(ui->getWidgetExport(i)) {
				const char *type = widget->getTypeName();
				if(type == nullptr || interpreter->is_extern_class(type) == 0) type = "Widget";
				int id = interpreter->findExternClass(interpreter->getExternClass(type)->getTypeInfo());
				Variable value;
				value.setExternClass(id,-1,-1);
				interpreter->setVariable(ui->getWidgetName(i),value);
			}
			for(int j = 0; j < ui->getNumCallbacks(i); j++) {
				int id = ui->getCallback(i,j);
				if(id >= 0 && id < GUI_NUM_CALLBACKS) widget->setCallback(id,nullptr);
			}
		}
	}
	delete ui;
}

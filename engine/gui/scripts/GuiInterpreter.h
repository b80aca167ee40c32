/* GuiInterpreter: the GUI module of one script host.
 *
 * Every script host makes one, first among its modules. It registers the
 * libraries "engine.gui", "engine.console", "engine.splash" and
 * "engine.profiler", the GUI_* and WIDGET_* constants and the GUI classes,
 * and carries back into its script what the GUI and the console hand over:
 * widget callbacks (queued, run by run()), console commands, the widgets of
 * loaded user interfaces and the key-press hook.
 *
 * Sources:
 *   GuiInterpreter.cpp          the module: callbacks, commands, interfaces, keys
 *   GuiInterpreterLibrary.cpp   the four libraries and the constants
 *   GuiInterpreterClasses.cpp   Gui, UserInterface, Widget, containers, dialogs
 *   GuiInterpreterControls.cpp  the controls, sprites and manipulators
 */

#ifndef __VELMORA_GUI_INTERPRETER_H__
#define __VELMORA_GUI_INTERPRETER_H__

#include "base/Set.h"
#include "base/String.h"
#include "base/Vector.h"
#include "engine/ConsoleCommand.h"
#include "engine/WidgetCallback.h"
#include "script/EngineInterpreterBase.h"
#include "script/Variable.h"

class Gui;
class Widget;
class Interpreter;
class UserInterface;
class GuiInterpreter;

/* A widget callback that names a script function. Its slot owns it; firing
 * only queues it in its module, once until the module runs it.
 */
class GuiWidgetCallback : public WidgetCallbackBase {
		
	public:
		
		GuiWidgetCallback(GuiInterpreter *module,const char *function,const Variable &v0,const Variable &v1,const Variable &v2,const Variable &v3);
		~GuiWidgetCallback() override;
		
		void operator()(Widget *widget) override;
		
		const String &getFunction() const { return function; }
		const Variable &getData(int num) const { return data[num]; }
		int isQueued() const { return queued; }
		GuiInterpreter *getModule() const { return module; }
		
	private:
		
		friend class GuiInterpreter;
		
		// the module went first: the callback stays in its slot and does nothing
		void detach();
		
		GuiInterpreter *module;
		int queued;
		String function;
		Variable data[4];
};

/* A console command that runs a script function with the command's words.
 */
class GuiConsoleCommand : public ConsoleCommandBase {
		
	public:
		
		GuiConsoleCommand(const char *function,Interpreter *interpreter);
		~GuiConsoleCommand() override;
		
		void operator()(int argc,char **argv,void *data) const override;
		
	private:
		
		String function;
		Interpreter *interpreter;
};

/*
 */
class VELMORA_API GuiInterpreter : public EngineInterpreterInstance<GuiInterpreter> {
		
	public:
		
		explicit GuiInterpreter(EngineInterpreter *host);
		~GuiInterpreter() override;
		
		// the GUI script API: libraries, constants, classes
		void init(Interpreter *interpreter);
		
		void clear() override;
		int run() override;
		
		// the key-press hook; an empty name consumes nothing
		void set_key_press_callback(const char *name);
		int run_key_press_callback(unsigned int key);
		static int key_press(unsigned int key);
		
		void add_command(const char *name,const char *description,const char *function);
		void remove_command(const char *name);
		
		// a null function clears the slot
		void setWidgetCallback(Widget *widget,int id,const char *function,const Variable &v0,const Variable &v1,const Variable &v2,const Variable &v3);
		
		UserInterface *add_user_interface(Gui *gui,const char *name);
		void remove_user_interface(UserInterface *ui);
		
		// the host's interpreter, null without a host
		Interpreter *getInterpreter() const;
		
		int getNumQueued() const { return callback_queue.size(); }
		int getNumCommands() const { return command_names.size(); }
		const char *getCommandName(int num) const { return command_names[num].get(); }
		int getNumUserInterfaces() const { return user_interfaces.size(); }
		static int getNumKeyPressModules() { return interpreters.size(); }
		
	private:
		
		friend class GuiWidgetCallback;
		
		// GuiInterpreterLibrary.cpp, GuiInterpreterClasses.cpp, GuiInterpreterControls.cpp
		void init_library(Interpreter *interpreter);
		static void init_constants(Interpreter *interpreter);
		static void init_classes(Interpreter *interpreter);
		static void init_controls(Interpreter *interpreter);
		static void init_dialogs(Interpreter *interpreter);
		static void init_sprites(Interpreter *interpreter);
		
		void dequeue(GuiWidgetCallback *callback);
		
		String key_press_callback;
		Set<UserInterface*> user_interfaces;
		Vector<GuiWidgetCallback*> callback_queue;
		Vector<String> command_names;
		
		// every callback this module made that is still alive
		Set<GuiWidgetCallback*> callbacks;
		// the callback whose function the drain runs; null once it died
		GuiWidgetCallback *running;
		int draining;
		
		static Vector<GuiInterpreter*> interpreters;
};

#endif /* __VELMORA_GUI_INTERPRETER_H__ */

/* Console: the engine's command interpreter for people.
 *
 * One name space of console variables and commands, a small line language,
 * a queue that defers every line to the next update, key bindings, completion
 * and the sink of every log message. Variable values, key bindings and the
 * typed history are kept in the engine's configuration between runs.
 *
 * A line only ever reaches the console's own builtins, variables and
 * commands: nothing is handed to a shell.
 *
 * ConsoleScreen is the on-screen side (the drop-down console widget): the
 * console writes its output there once it exists and keeps the typed history
 * in it. Until then output collects in a pending list.
 */

#ifndef __VELMORA_CONSOLE_H__
#define __VELMORA_CONSOLE_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"
#include "base/Map.h"
#include "base/Mutex.h"
#include "engine/ConsoleCommand.h"
#include "engine/ConsoleVariable.h"

class Terminal;
class Gui;
struct vec4;

/*
 */
class ConsoleScreen {
	public:
		ConsoleScreen() { }
		virtual ~ConsoleScreen() { }
		
		// output of one kind (Console::LEVEL_*)
		virtual void puts(int kind,const String &text) = 0;
		virtual void setColor(int kind,const vec4 &color) = 0;
		
		virtual void setPrompt(const char *prompt) = 0;
		virtual const char *getPromptText() const = 0;
		
		virtual void setActivity(int activity) = 0;
		virtual int getActivity() const = 0;
		virtual void setLock(int lock) = 0;
		virtual int getLock() const = 0;
		
		// typed lines, oldest first
		virtual void addCmdHistory(const char *line) = 0;
		virtual int getNumCmdHistory() const = 0;
		virtual const char *getCmdHistory(int num) const = 0;
		
	private:
		ConsoleScreen(const ConsoleScreen&) = delete;
		ConsoleScreen &operator=(const ConsoleScreen&) = delete;
};

/*
 */
class Console {
	public:
		// output kinds; 0 is the screen's background colour
		enum {
			LEVEL_BACKGROUND = 0,
			LEVEL_TEXT,
			LEVEL_MESSAGE,
			LEVEL_WARNING,
			LEVEL_ERROR,
		};
		
		// registers every console variable and restores the saved values
		// from the engine's configuration
		Console();
		// saves the values, bindings and history into the configuration
		virtual ~Console();
		
		// the on-screen side, owned from now on; its history is loaded from
		// the configuration and the pending output moves to it
		void setScreen(ConsoleScreen *screen);
		ConsoleScreen *getScreen() const;
		// makes the drop-down console on the GUI as the screen
		void setGui(Gui *gui,const char *font,int size);
		
		// 1 while standard input is a terminal that is polled
		int hasTerminal() const;
		
		// runs the queued lines (and a line finished on the terminal)
		void update();
		// echoes and queues a line; it runs at the next update
		void run(const char *line);
		// queues the line bound to the key, if any
		void key_press(unsigned int key);
		
		// the console owns the command object from now on, also when the
		// name is taken (it is deleted then)
		int addCommand(const char *name,const char *help,ConsoleCommandBase *command,void *data = nullptr);
		int removeCommand(const char *name);
		int isCommand(const char *name) const;
		const char *getCommandHelp(const char *name) const;
		
		// called by the variables themselves
		int add_variable(const char *name,const char *help,ConsoleVariable<int> *variable);
		int add_variable(const char *name,const char *help,ConsoleVariable<float> *variable);
		int add_variable(const char *name,const char *help,ConsoleVariable<String> *variable);
		int remove_variable(const char *name);
		// drops the entry that points at this variable object, if any, silently
		void forget_variable(const ConsoleVariableBase *variable);
		int isVariable(const char *name) const;
		
		// by name, through the variable's set (so clamped ones clamp)
		int getInt(const char *name) const;
		float getFloat(const char *name) const;
		const char *getString(const char *name) const;
		void setInt(const char *name,int value);
		void setFloat(const char *name,float value);
		void setString(const char *name,const char *value);
		
		// the command line bound to a key code, null without one
		const char *getBinding(int key) const;
		int getNumBindings() const;
		
		// output: message, warning and error are what the log echoes here,
		// printf and puts plain text; they must not log themselves
		void message(const char *format,...) VELMORA_PRINTF(2,3);
		void warning(const char *format,...) VELMORA_PRINTF(2,3);
		void error(const char *format,...) VELMORA_PRINTF(2,3);
		void printf(const char *format,...) VELMORA_PRINTF(2,3);
		void puts(const String &text);
		
		// a disabled console drops its output
		void setEnabled(int enabled);
		int isEnabled() const;
		
		// output waiting for the screen, oldest first
		int getNumLines() const;
		const char *getLine(int num) const;
		int getLineLevel(int num) const;
		void clearLines();
		
		// appends the variables, commands and history words that start with
		// the first length bytes of word, and prints them
		void get_completion(const char *word,int length,Vector<String> &candidates);
		
		// forwarded to the screen; ignored without one
		void setActivity(int activity);
		int getActivity() const;
		void setLock(int lock);
		int getLock() const;
		void setPrompt(const char *prompt);
		void setBackgroundColor(const vec4 &color);
		void setTextColor(const vec4 &color);
		void setMessageColor(const vec4 &color);
		void setWarningColor(const vec4 &color);
		void setErrorColor(const vec4 &color);
		
	private:
		Console(const Console&) = delete;
		Console &operator=(const Console&) = delete;
		
		struct Variable {
			Variable() : base(nullptr), int_variable(nullptr), float_variable(nullptr), string_variable(nullptr) { }
			String help;
			const ConsoleVariableBase *base;
			ConsoleVariable<int> *int_variable;
			ConsoleVariable<float> *float_variable;
			ConsoleVariable<String> *string_variable;
		};
		
		struct Command {
			Command() : command(nullptr), data(nullptr) { }
			String help;
			ConsoleCommandBase *command;
			void *data;
		};
		
		struct Output {
			String text;
			int kind;
		};
		
		typedef Map<String,Variable> VariableMap;
		typedef Map<String,Command> CommandMap;
		typedef Map<int,String> BindingMap;
		
		int check_name(const char *function,const char *name) const;
		int add_variable(const char *name,const char *help,const Variable &variable);
		const Variable *get_variable(const char *name) const;
		static void format_variable(String &text,const char *name,const Variable &variable);
		
		static int is_binding_key(int key);
		static StringStack get_key_name(int key);
		static int find_key(const char *name);
		static StringStack get_binding_item(int key);
		
		void output(int kind,const char *format,va_list args);
		void output(int kind,const String &text);
		void flush_output();
		
		void load_config();
		void save_config();
		
		static int tokenize(const char *line,Vector<String> &tokens);
		void run_line(const char *line);
		void run_ls();
		void run_bind(int argc,char **argv);
		void run_unbind(int argc,char **argv);
		void run_toggle(int argc,char **argv);
		void run_switch(int argc,char **argv);
		void run_variable(const Variable &variable,int argc,char **argv);
		
		int ready;
		int enabled;
		int updating;
		
		Terminal *terminal;
		ConsoleScreen *screen;
		
		VariableMap variables;
		CommandMap commands;
		BindingMap bindings;
		
		Vector<String> queue;
		
		// log echoes arrive from any thread that logs; the screen takes them
		// on the thread that made the console
		unsigned long main_thread;
		mutable Mutex output_mutex;
		Vector<Output> pending;
};

#endif /* __VELMORA_CONSOLE_H__ */

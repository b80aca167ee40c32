/* Console: variables, commands, the line language, bindings and persistence.
 *
 * Sections:
 *   Construction    - registration, terminal, configuration at both ends
 *   Names           - commands and variables by name
 *   Key bindings    - key names and the bindings map
 *   Output          - the log's sink, pending lines, screen forwarding
 *   Queue           - run, update, tokenizing and dispatch
 *   Builtins        - ls, bind, unbind, toggle, switch, variables
 *   Completion
 *   Configuration   - load_config, save_config
 */

#include <pthread.h>
#include <string.h>

#include "base/Log.h"
#include "base/Config.h"
#include "base/Terminal.h"
#include "engine/Engine.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/WidgetConsole.h"
#include "gui/Gui.h"

// the on-screen console's history kept between runs
static const int CONSOLE_NUM_HISTORY = 32;

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
Console::Console() : ready(0), enabled(1), updating(0), terminal(nullptr), screen(nullptr) {
	main_thread = (unsigned long)pthread_self();
	
	ConsoleVariableBase::init(this);
	
	terminal = new Terminal();
	if(terminal->init()) {
		terminal->setCallback(MakeTerminalCallback(this,&Console::get_completion));
	} else {
		delete terminal;
		terminal = nullptr;
	}
	
	ready = 1;
	
	load_config();
}

Console::~Console() {
	
	save_config();
	
	// a console that was replaced by a newer one leaves the variables to it
	if(ConsoleVariableBase::getConsole() == this) ConsoleVariableBase::shutdown();
	
	for(CommandMap::Iterator it = commands.begin(); it != commands.end(); ++it) {
		delete it->data.command;
	}
	commands.clear();
	
	delete terminal;
	terminal = nullptr;
	
	delete screen;
	screen = nullptr;
	
	variables.clear();
	bindings.clear();
	queue.destroy();
	pending.destroy();
}

/*
 */
void Console::setScreen(ConsoleScreen *s) {
	if(screen == s) return;
	delete screen;
	screen = s;
	if(screen == nullptr) return;
	
	// the saved history, oldest first so that the newest ends last
	Config *config = engine.config;
	if(config && config->isExist("console_num_history")) {
		int num = config->getInt("console_num_history");
		// nothing more is ever saved; an edited count must not stall start-up
		if(num > CONSOLE_NUM_HISTORY) num = CONSOLE_NUM_HISTORY;
		for(int i = num - 1; i >= 0; i--) {
			StringStack name = String::format("console_history_%d",i);
			if(config->isExist(name.get()) == 0) continue;
			screen->addCmdHistory(config->getString(name.get()));
		}
	}
	
	MutexLock lock(output_mutex);
	for(int i = 0; i < pending.size(); i++) {
		screen->puts(LEVEL_MESSAGE,pending[i].text);
	}
	pending.destroy();
}

void Console::setGui(Gui *gui,const char *font,int size) {
	if(gui == nullptr) return;
	WidgetConsole *widget = new WidgetConsole(gui,font,size);
	gui->addChild(widget,GUI_ALIGN_OVERLAP);
	setScreen(widget);
}

ConsoleScreen *Console::getScreen() const {
	return screen;
}

int Console::hasTerminal() const {
	return (terminal != nullptr);
}

/******************************************************************************\
*
* Names
*
\******************************************************************************/

/*
 */
int Console::check_name(const char *function,const char *name) const {
	if(name == nullptr || name[0] == '\0') {
		Log::error("Console::%s(): empty name\n",function);
		return 0;
	}
	if(variables.find(name) != variables.end() || commands.find(name) != commands.end()) {
		Log::error("Console::%s(): \"%s\" name is already defined\n",function,name);
		return 0;
	}
	return 1;
}

/*
 */
int Console::addCommand(const char *name,const char *help,ConsoleCommandBase *command,void *data) {
	if(command == nullptr) {
		Log::error("Console::addCommand(): command is NULL\n");
		return 0;
	}
	if(check_name("addCommand",name) == 0) {
		// every caller hands over a fresh object: keeping it would leak it
		delete command;
		return 0;
	}
	Command c;
	c.help = (help) ? help : "";
	c.command = command;
	c.data = data;
	commands.append(String(name),c);
	return 1;
}

int Console::removeCommand(const char *name) {
	CommandMap::Iterator it = commands.find(name ? name : "");
	if(it == commands.end()) {
		Log::error("Console::removeCommand(): can't find \"%s\" command\n",name ? name : "");
		return 0;
	}
	ConsoleCommandBase *command = it->data.command;
	commands.remove(it);
	delete command;
	return 1;
}

int Console::isCommand(const char *name) const {
	if(name == nullptr) return 0;
	return (commands.find(name) != commands.end());
}

const char *Console::getCommandHelp(const char *name) const {
	if(name == nullptr) return nullptr;
	CommandMap::Iterator it = commands.find(name);
	if(it == commands.end()) return nullptr;
	return it->data.help.get();
}

/*
 */
int Console::add_variable(const char *name,const char *help,const Variable &variable) {
	if(check_name("add_variable",name) == 0) return 0;
	Variable v = variable;
	v.help = (help) ? help : "";
	variables.append(String(name),v);
	return 1;
}

int Console::add_variable(const char *name,const char *help,ConsoleVariable<int> *variable) {
	Variable v;
	v.base = variable;
	v.int_variable = variable;
	return add_variable(name,help,v);
}

int Console::add_variable(const char *name,const char *help,ConsoleVariable<float> *variable) {
	Variable v;
	v.base = variable;
	v.float_variable = variable;
	return add_variable(name,help,v);
}

int Console::add_variable(const char *name,const char *help,ConsoleVariable<String> *variable) {
	Variable v;
	v.base = variable;
	v.string_variable = variable;
	return add_variable(name,help,v);
}

int Console::remove_variable(const char *name) {
	VariableMap::Iterator it = variables.find(name ? name : "");
	if(it == variables.end()) {
		Log::error("Console::remove_variable(): can't find \"%s\" variable\n",name ? name : "");
		return 0;
	}
	variables.remove(it);
	return 1;
}

void Console::forget_variable(const ConsoleVariableBase *variable) {
	if(variable == nullptr || variable->getName() == nullptr) return;
	VariableMap::Iterator it = variables.find(variable->getName());
	if(it != variables.end() && it->data.base == variable) variables.remove(it);
}

int Console::isVariable(const char *name) const {
	if(name == nullptr) return 0;
	return (variables.find(name) != variables.end());
}

/*
 */
const Console::Variable *Console::get_variable(const char *name) const {
	VariableMap::Iterator it = variables.find(name ? name : "");
	if(it == variables.end()) {
		Log::error("Console::get_variable(): can't find \"%s\" variable\n",name ? name : "");
		return nullptr;
	}
	return &it->data;
}

int Console::getInt(const char *name) const {
	const Variable *v = get_variable(name);
	if(v == nullptr || v->int_variable == nullptr) {
		Log::error("Console::getInt(): \"%s\" is not int type variable\n",name ? name : "");
		return 0;
	}
	return v->int_variable->get();
}

float Console::getFloat(const char *name) const {
	const Variable *v = get_variable(name);
	if(v == nullptr || v->float_variable == nullptr) {
		Log::error("Console::getFloat(): \"%s\" is not float type variable\n",name ? name : "");
		return 0.0f;
	}
	return v->float_variable->get();
}

const char *Console::getString(const char *name) const {
	const Variable *v = get_variable(name);
	if(v == nullptr || v->string_variable == nullptr) {
		Log::error("Console::getString(): \"%s\" is not string type variable\n",name ? name : "");
		return "";
	}
	return v->string_variable->get().get();
}

void Console::setInt(const char *name,int value) {
	const Variable *v = get_variable(name);
	if(v == nullptr || v->int_variable == nullptr) {
		Log::error("Console::setInt(): \"%s\" is not an int type variable\n",name ? name : "");
		return;
	}
	v->int_variable->set(value);
}

void Console::setFloat(const char *name,float value) {
	const Variable *v = get_variable(name);
	if(v == nullptr || v->float_variable == nullptr) {
		Log::error("Console::setFloat(): \"%s\" is not a float type variable\n",name ? name : "");
		return;
	}
	v->float_variable->set(value);
}

void Console::setString(const char *name,const char *value) {
	const Variable *v = get_variable(name);
	if(v == nullptr || v->string_variable == nullptr) {
		Log::error("Console::setString(): \"%s\" is not a string type variable\n",name ? name : "");
		return;
	}
	v->string_variable->set(String(value ? value : ""));
}

/*
 */
void Console::format_variable(String &text,const char *name,const Variable &variable) {
	if(variable.int_variable) text.printf("%s = %d",name,variable.int_variable->get());
	else if(variable.float_variable) text.printf("%s = %g",name,(double)variable.float_variable->get());
	else if(variable.string_variable) text.printf("%s = \"%s\"",name,variable.string_variable->get().get());
	else text.printf("%s",name);
}

/******************************************************************************\
*
* Key bindings
*
\******************************************************************************/

/* Upper-case letters never arrive from the window: a letter is bound at its
 * lower-case code.
 */
int Console::is_binding_key(int key) {
	return (key >= 0 && key < APP_NUM_KEYS && (key < 'A' || key > 'Z'));
}

StringStack Console::get_key_name(int key) {
	return String::lower(App::getKeyName(key));
}

// the first binding key whose name matches, -1 for none
int Console::find_key(const char *name) {
	StringStack lower = String::lower(name ? name : "");
	for(int key = 0; key < APP_NUM_KEYS; key++) {
		if(is_binding_key(key) == 0) continue;
		if(get_key_name(key) == lower) return key;
	}
	return -1;
}

StringStack Console::get_binding_item(int key) {
	return String::format("console_key_binding_%s",get_key_name(key).get());
}

const char *Console::getBinding(int key) const {
	BindingMap::Iterator it = bindings.find(key);
	if(it == bindings.end()) return nullptr;
	return it->data.get();
}

int Console::getNumBindings() const {
	return bindings.size();
}

/*
 */
void Console::key_press(unsigned int key) {
	if(key >= (unsigned int)APP_NUM_KEYS) return;
	BindingMap::Iterator it = bindings.find((int)key);
	if(it == bindings.end()) return;
	App *app = App::get();
	if(app) app->clearKeyState((int)key);
	String line = it->data;
	run(line.get());
}

/******************************************************************************\
*
* Output
*
\******************************************************************************/

/*
 */
void Console::setEnabled(int e) {
	enabled = e;
}

int Console::isEnabled() const {
	return enabled;
}

/*
 */
void Console::output(int kind,const String &text) {
	if(ready == 0 || enabled == 0) return;
	MutexLock lock(output_mutex);
	// the screen is a widget that the main thread lays out and draws: other
	// threads' output waits for the next update
	if(screen && pthread_equal((pthread_t)main_thread,pthread_self())) {
		screen->puts(kind,text);
		return;
	}
	Output o;
	o.text = text;
	o.kind = kind;
	pending.append(o);
}

// output that other threads left for the screen, in its own kinds
void Console::flush_output() {
	MutexLock lock(output_mutex);
	if(screen == nullptr) return;
	for(int i = 0; i < pending.size(); i++) screen->puts(pending[i].kind,pending[i].text);
	pending.clear();
}

void Console::output(int kind,const char *format,va_list args) {
	if(ready == 0 || enabled == 0) return;
	String text;
	text.vprintf(format,args);
	output(kind,text);
}

void Console::message(const char *format,...) {
	va_list args;
	va_start(args,format);
	output(LEVEL_MESSAGE,format,args);
	va_end(args);
}

void Console::warning(const char *format,...) {
	va_list args;
	va_start(args,format);
	output(LEVEL_WARNING,format,args);
	va_end(args);
}

void Console::error(const char *format,...) {
	va_list args;
	va_start(args,format);
	output(LEVEL_ERROR,format,args);
	va_end(args);
}

void Console::printf(const char *format,...) {
	va_list args;
	va_start(args,format);
	output(LEVEL_TEXT,format,args);
	va_end(args);
}

void Console::puts(const String &text) {
	output(LEVEL_TEXT,text);
}

/*
 */
int Console::getNumLines() const {
	MutexLock lock(output_mutex);
	return pending.size();
}

const char *Console::getLine(int num) const {
	MutexLock lock(output_mutex);
	if(num < 0 || num >= pending.size()) return nullptr;
	return pending[num].text.get();
}

int Console::getLineLevel(int num) const {
	MutexLock lock(output_mutex);
	if(num < 0 || num >= pending.size()) return -1;
	return pending[num].kind;
}

void Console::clearLines() {
	MutexLock lock(output_mutex);
	pending.destroy();
}

/*
 */
void Console::setActivity(int activity) {
	if(screen) screen->setActivity(activity);
}

int Console::getActivity() const {
	return (screen) ? screen->getActivity() : 0;
}

void Console::setLock(int l) {
	if(screen) screen->setLock(l);
}

int Console::getLock() const {
	return (screen) ? screen->getLock() : 0;
}

void Console::setPrompt(const char *prompt) {
	if(screen) screen->setPrompt(prompt ? prompt : "");
}

void Console::setBackgroundColor(const vec4 &color) {
	if(screen) screen->setColor(LEVEL_BACKGROUND,color);
}

void Console::setTextColor(const vec4 &color) {
	if(screen) screen->setColor(LEVEL_TEXT,color);
}

void Console::setMessageColor(const vec4 &color) {
	if(screen) screen->setColor(LEVEL_MESSAGE,color);
}

void Console::setWarningColor(const vec4 &color) {
	if(screen) screen->setColor(LEVEL_WARNING,color);
}

void Console::setErrorColor(const vec4 &color) {
	if(screen) screen->setColor(LEVEL_ERROR,color);
}

/******************************************************************************\
*
* Queue
*
\******************************************************************************/

/* "&&" outside double quotes separates lines; the quotes stay in the text for
 * the tokenizer.
 */
void Console::run(const char *line) {
	if(line == nullptr) return;
	
	if(screen) Log::message("%s %s\n",screen->getPromptText(),line);
	else Log::message("Velmora~# %s\n",line);
	
	int quoted = 0;
	const char *start = line;
	const char *s = line;
	while(*s) {
		if(*s == '"') {
			quoted = !quoted;
			s++;
		} else if(quoted == 0 && s[0] == '&' && s[1] == '&') {
			if(s > start) queue.append(String::substr(start,0,(int)(s - start)));
			s += 2;
			start = s;
		} else {
			s++;
		}
	}
	if(s > start) queue.append(String(start));
}

/*
 */
void Console::update() {
	
	// a command that updates the console again would run the queue twice
	if(updating) return;
	updating = 1;
	
	flush_output();
	
	if(terminal) {
		if(terminal->isEnd() == 0) {
			const char *line = terminal->getCommand();
			if(line) {
				String copy = line;
				run(copy.get());
			}
		}
		// standard input has ended: nothing will arrive there any more
		if(terminal->isEnd()) {
			delete terminal;
			terminal = nullptr;
		}
	}
	
	// lines queued while the queue runs run in the same pass
	for(int i = 0; i < queue.size(); i++) {
		String line = queue[i];
		run_line(line.get());
	}
	queue.clear();
	
	updating = 0;
}

/* Blanks and tabs separate words; a double-quoted word keeps its blanks and
 * may be empty. Returns 0 when a quote is left open.
 */
int Console::tokenize(const char *line,Vector<String> &tokens) {
	int quoted = 0;
	String word;
	for(const char *s = line; *s; s++) {
		char c = *s;
		if(c == '"') {
			// an opening quote continues the word, a closing one ends it
			if(quoted) {
				tokens.append(word);
				word.clear();
			}
			quoted = !quoted;
		} else if(quoted) {
			word += c;
		} else if(c == ' ' || c == '\t') {
			if(word.size()) tokens.append(word);
			word.clear();
		} else {
			word += c;
		}
	}
	if(word.size()) tokens.append(word);
	return (quoted == 0);
}

/*
 */
void Console::run_line(const char *line) {
	
	const char *s = line;
	while(*s == ' ' || *s == '\t') s++;
	if(*s == '\0') return;
	
	Vector<String> tokens;
	if(tokenize(line,tokens) == 0) error("Unquoted arguments\n");
	if(tokens.size() == 0) {
		error("Can't parse \"%s\"\n\n",line);
		return;
	}
	
	// the command's view of the words; they outlive the call
	int argc = tokens.size();
	Vector<char*> args;
	args.allocate(argc + 1);
	for(int i = 0; i < argc; i++) args.append((char*)tokens[i].get());
	args.append(nullptr);
	char **argv = args.get();
	const char *name = argv[0];
	
	if(strcmp(name,"help") == 0) {
		Log::message("Builtin commands:\n");
		Log::message("\tls = print variables, commands and key bindings\n");
		Log::message("\tbind = bind key to command\n");
		Log::message("\tunbind = unbind key\n");
		Log::message("\ttoggle = toggle integer variable\n");
		Log::message("\tswitch = switch integer variable\n");
		return;
	}
	if(strcmp(name,"ls") == 0) {
		run_ls();
		return;
	}
	if(strcmp(name,"bind") == 0) {
		run_bind(argc,argv);
		return;
	}
	if(strcmp(name,"unbind") == 0) {
		run_unbind(argc,argv);
		return;
	}
	if(strcmp(name,"toggle") == 0) {
		run_toggle(argc,argv);
		return;
	}
	if(strcmp(name,"switch") == 0) {
		run_switch(argc,argv);
		return;
	}
	
	VariableMap::Iterator variable = variables.find(name);
	if(variable != variables.end()) {
		run_variable(variable->data,argc,argv);
		return;
	}
	
	CommandMap::Iterator command = commands.find(name);
	if(command != commands.end()) {
		// the command may remove itself: nothing of the entry is used afterwards
		ConsoleCommandBase *c = command->data.command;
		void *data = command->data.data;
		(*c)(argc,argv,data);
		return;
	}
	
	Log::warning("Unknown command \"%s\"\n",name);
}

/******************************************************************************\
*
* Builtins
*
\******************************************************************************/

/*
 */
void Console::run_ls() {
	String text;
	if(variables.size()) {
		Log::message("Variables:\n");
		for(VariableMap::Iterator it = variables.begin(); it != variables.end(); ++it) {
			format_variable(text,it->key.get(),it->data);
			Log::message("\t%s\n",text.get());
		}
	}
	if(commands.size()) {
		Log::message("Commands:\n");
		for(CommandMap::Iterator it = commands.begin(); it != commands.end(); ++it) {
			Log::message("\t%s = %s\n",it->key.get(),it->data.help.get());
		}
	}
	if(bindings.size()) {
		Log::message("Bindings:\n");
		for(BindingMap::Iterator it = bindings.begin(); it != bindings.end(); ++it) {
			Log::message("\t%s = %s\n",get_key_name(it->key).get(),it->data.get());
		}
	}
}

/*
 */
void Console::run_bind(int argc,char **argv) {
	if(argc < 3) {
		Log::warning("usage: bind key command\n");
		return;
	}
	int key = find_key(argv[1]);
	if(key < 0) {
		Log::warning("bind: unknown key \"%s\"\n",argv[1]);
		return;
	}
	String line = argv[2];
	for(int i = 3; i < argc; i++) {
		line += ' ';
		line += argv[i];
	}
	bindings.append(key,line);
}

void Console::run_unbind(int argc,char **argv) {
	if(argc != 2) {
		Log::warning("usage: unbind key\n");
		return;
	}
	if(String::lower(argv[1]) == "all") {
		bindings.clear();
		return;
	}
	int key = find_key(argv[1]);
	if(key < 0) {
		Log::warning("unbind: unknown key \"%s\"\n",argv[1]);
		return;
	}
	bindings.remove(key);
}

/*
 */
void Console::run_toggle(int argc,char **argv) {
	if(argc != 2) {
		Log::warning("usage: toggle variable\n");
		return;
	}
	const Variable *v = get_variable(argv[1]);
	if(v == nullptr || v->int_variable == nullptr) {
		Log::warning("toggle: \"%s\" is not an integer variable",argv[1]);
		return;
	}
	ConsoleVariable<int> *variable = v->int_variable;
	variable->set((variable->get() == 0) ? 1 : 0);
	Log::message("%s = %d\n",argv[1],variable->get());
}

void Console::run_switch(int argc,char **argv) {
	if(argc != 2) {
		Log::warning("usage: switch variable\n");
		return;
	}
	const Variable *v = get_variable(argv[1]);
	if(v == nullptr || v->int_variable == nullptr) {
		Log::warning("switch: \"%s\" is not an integer variable",argv[1]);
		return;
	}
	ConsoleVariable<int> *variable = v->int_variable;
	if(variable->isClamped()) {
		// only clamped variables say so
		ConsoleVariableClamp<int> *clamp = static_cast<ConsoleVariableClamp<int>*>(variable);
		if(clamp->get() == clamp->getMax()) clamp->set(clamp->getMin());
		else clamp->set(clamp->get() + 1);
	} else {
		variable->set((variable->get() == 0) ? 1 : 0);
	}
	Log::message("%s = %d\n",argv[1],variable->get());
}

/*
 */
void Console::run_variable(const Variable &variable,int argc,char **argv) {
	if(argc == 1) {
		String text;
		format_variable(text,argv[0],variable);
		Log::message("%s\n",variable.help.get());
		Log::message("%s\n",text.get());
		return;
	}
	if(variable.int_variable) variable.int_variable->set(String::atoi(argv[1]));
	else if(variable.float_variable) variable.float_variable->set(String::atof(argv[1]));
	else if(variable.string_variable) variable.string_variable->set(String(argv[1]));
}

/******************************************************************************\
*
* Completion
*
\******************************************************************************/

/*
 */
void Console::get_completion(const char *word,int length,Vector<String> &candidates) {
	if(word == nullptr) return;
	if(length < 0) length = 0;
	
	String text;
	for(VariableMap::Iterator it = variables.begin(); it != variables.end(); ++it) {
		if(strncmp(it->key.get(),word,length) != 0) continue;
		candidates.append(it->key);
		format_variable(text,it->key.get(),it->data);
		message("\t%s\n",text.get());
	}
	for(CommandMap::Iterator it = commands.begin(); it != commands.end(); ++it) {
		if(strncmp(it->key.get(),word,length) != 0) continue;
		candidates.append(it->key);
		message("\t%s = %s\n",it->key.get(),it->data.help.get());
	}
	
	if(screen == nullptr) return;
	for(int i = 0; i < screen->getNumCmdHistory(); i++) {
		const char *s = screen->getCmdHistory(i);
		while(s && *s) {
			while(*s == ' ' || *s == '\t') s++;
			const char *begin = s;
			while(*s && *s != ' ' && *s != '\t') s++;
			if(s == begin) break;
			String w = String::substr(begin,0,(int)(s - begin));
			if(strncmp(w.get(),word,length) != 0) continue;
			int found = 0;
			for(int j = 0; j < candidates.size() && found == 0; j++) {
				if(candidates[j] == w) found = 1;
			}
			if(found) continue;
			candidates.append(w);
			message("\t%s\n",w.get());
		}
	}
}

/******************************************************************************\
*
* Configuration
*
\******************************************************************************/

/* The initial command belongs to the start whose command line gave it: kept
 * in the configuration, it would run again at every later start (a "quit"
 * given once would end each of them at once).
 */
static int is_start_only(const char *name) {
	return strcmp(name,"console_command") == 0;
}

/*
 */
void Console::load_config() {
	Config *config = engine.config;
	if(config == nullptr) return;
	
	for(VariableMap::Iterator it = variables.begin(); it != variables.end(); ++it) {
		const char *name = it->key.get();
		if(config->isExist(name) == 0 || is_start_only(name)) continue;
		const Variable &v = it->data;
		if(v.int_variable) v.int_variable->set(config->getInt(name));
		else if(v.float_variable) v.float_variable->set(config->getFloat(name));
		else if(v.string_variable) v.string_variable->set(String(config->getString(name)));
	}
	
	// a binding is a console line: it runs only what the console knows
	for(int key = 0; key < APP_NUM_KEYS; key++) {
		if(is_binding_key(key) == 0) continue;
		StringStack item = get_binding_item(key);
		if(config->isExist(item.get()) == 0) continue;
		bindings.append(key,String(config->getString(item.get())));
	}
}

void Console::save_config() {
	Config *config = engine.config;
	if(config == nullptr) return;
	
	for(VariableMap::Iterator it = variables.begin(); it != variables.end(); ++it) {
		const char *name = it->key.get();
		const Variable &v = it->data;
		if(is_start_only(name)) {
			// an item an earlier run left is dropped too
			if(config->isExist(name)) config->remove(name);
			continue;
		}
		if(v.int_variable) config->setInt(name,v.int_variable->get());
		else if(v.float_variable) config->setFloat(name,v.float_variable->get());
		else if(v.string_variable) config->setString(name,v.string_variable->get().get());
	}
	
	for(int key = 0; key < APP_NUM_KEYS; key++) {
		if(is_binding_key(key) == 0) continue;
		StringStack item = get_binding_item(key);
		if(config->isExist(item.get())) config->remove(item.get());
	}
	for(BindingMap::Iterator it = bindings.begin(); it != bindings.end(); ++it) {
		config->setString(get_binding_item(it->key).get(),it->data.get());
	}
	
	if(screen) {
		int num = 0;
		const char *previous = nullptr;
		for(int i = screen->getNumCmdHistory() - 1; i >= 0 && num < CONSOLE_NUM_HISTORY; i--) {
			const char *line = screen->getCmdHistory(i);
			if(line == nullptr) line = "";
			if(previous && strcmp(previous,line) == 0) continue;
			previous = line;
			config->setString(String::format("console_history_%d",num++).get(),line);
		}
		config->setInt("console_num_history",num);
	}
}

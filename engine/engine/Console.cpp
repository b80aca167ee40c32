/* Console: pending lines, commands and the variable hook.
 */

#include <string.h>

#include "base/Log.h"
#include "engine/Console.h"

/*
 */
Console::Console() : enabled(1), lines(NULL), lines_tail(NULL), num_lines(0), commands(NULL) {
	
}

Console::~Console() {
	clearLines();
	while(commands) {
		Command *next = commands->next;
		delete commands->command;
		delete commands;
		commands = next;
	}
}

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
void Console::message(const char *format,...) {
	va_list args;
	va_start(args,format);
	add_line(LEVEL_MESSAGE,format,args);
	va_end(args);
}

void Console::warning(const char *format,...) {
	va_list args;
	va_start(args,format);
	add_line(LEVEL_WARNING,format,args);
	va_end(args);
}

void Console::error(const char *format,...) {
	va_list args;
	va_start(args,format);
	add_line(LEVEL_ERROR,format,args);
	va_end(args);
}

void Console::add_line(int level,const char *format,va_list args) {
	if(enabled == 0) return;
	Line *line = new Line();
	line->text.vprintf(format,args);
	line->level = level;
	line->next = NULL;
	if(lines_tail) lines_tail->next = line;
	else lines = line;
	lines_tail = line;
	num_lines++;
}

/*
 */
int Console::getNumLines() const {
	return num_lines;
}

const char *Console::getLine(int num) const {
	return get_line(num)->text.get();
}

int Console::getLineLevel(int num) const {
	return get_line(num)->level;
}

void Console::clearLines() {
	while(lines) {
		Line *next = lines->next;
		delete lines;
		lines = next;
	}
	lines_tail = NULL;
	num_lines = 0;
}

const Console::Line *Console::get_line(int num) const {
	const Line *line = lines;
	while(num-- > 0) line = line->next;
	return line;
}

/*
 */
int Console::addCommand(const char *name,const char *help,ConsoleCommandBase *command,void *data) {
	if(name == NULL || name[0] == '\0' || command == NULL) {
		Log::error("Console::addCommand(): bad command\n");
		delete command;
		return 0;
	}
	if(find_command(name)) {
		Log::error("Console::addCommand(): \"%s\" command is already defined\n",name);
		delete command;
		return 0;
	}
	Command *c = new Command();
	c->name = name;
	c->help = (help) ? help : "";
	c->command = command;
	c->data = data;
	c->next = commands;
	commands = c;
	return 1;
}

int Console::removeCommand(const char *name) {
	Command *prev = NULL;
	for(Command *c = commands; c; prev = c, c = c->next) {
		if(name == NULL || strcmp(c->name.get(),name) != 0) continue;
		if(prev) prev->next = c->next;
		else commands = c->next;
		delete c->command;
		delete c;
		return 1;
	}
	return 0;
}

int Console::isCommand(const char *name) const {
	return (find_command(name) != NULL);
}

const char *Console::getCommandHelp(const char *name) const {
	Command *c = find_command(name);
	return (c) ? c->help.get() : NULL;
}

Console::Command *Console::find_command(const char *name) const {
	if(name == NULL) return NULL;
	for(Command *c = commands; c; c = c->next) {
		if(strcmp(c->name.get(),name) == 0) return c;
	}
	return NULL;
}

/*
 */
int Console::run(const char *line) {
	if(line == NULL) return 0;
	
	// split into words in place of a copy; the words are bounded
	enum { MAX_WORDS = 32 };
	String buffer = line;
	const char *argv[MAX_WORDS + 1];
	int argc = 0;
	char *s = &buffer[0];
	while(*s && argc < MAX_WORDS) {
		while(*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') *s++ = '\0';
		if(*s == '\0') break;
		argv[argc++] = s;
		while(*s && *s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') s++;
	}
	argv[argc] = NULL;
	if(argc == 0) return 0;
	
	Command *c = find_command(argv[0]);
	if(c) {
		c->command->run(argc,argv,c->data);
		return 1;
	}
	
	ConsoleVariable *v = ConsoleVariable::find(argv[0]);
	if(v) {
		if(argc > 1) v->setValue(argv[1]);
		return 1;
	}
	
	Log::error("Console::run(): unknown command \"%s\"\n",argv[0]);
	return 0;
}

/* ConsoleVariable: the load-time list of console variables.
 */

#include <string.h>

#include "base/String.h"
#include "engine/ConsoleVariable.h"

// zero before any static constructor runs, so the order of the statics does not matter
static ConsoleVariable *console_variable_first;
static ConsoleVariable *console_variable_last;

/*
 */
ConsoleVariable::ConsoleVariable(const char *name,const char *help) : name(name), help(help), next(NULL) {
	if(console_variable_last) console_variable_last->next = this;
	else console_variable_first = this;
	console_variable_last = this;
}

ConsoleVariable::~ConsoleVariable() {
	ConsoleVariable *prev = NULL;
	for(ConsoleVariable *v = console_variable_first; v; prev = v, v = v->next) {
		if(v != this) continue;
		if(prev) prev->next = next;
		else console_variable_first = next;
		if(console_variable_last == this) console_variable_last = prev;
		break;
	}
}

/*
 */
ConsoleVariable *ConsoleVariable::getFirst() {
	return console_variable_first;
}

ConsoleVariable *ConsoleVariable::find(const char *name) {
	if(name == NULL) return NULL;
	for(ConsoleVariable *v = console_variable_first; v; v = v->next) {
		if(strcmp(v->name,name) == 0) return v;
	}
	return NULL;
}

/*
 */
template <> void ConsoleVariableClamp<int>::setValue(const char *v) {
	set(String::atoi(v));
}

template <> void ConsoleVariableClamp<float>::setValue(const char *v) {
	set(String::atof(v));
}

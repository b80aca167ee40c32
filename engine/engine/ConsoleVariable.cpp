/* ConsoleVariable: the load-time list of console variables and their
 * registration with the console.
 */

#include "engine/Console.h"
#include "engine/ConsoleVariable.h"

// zero before any static constructor runs, so the order of the statics does not matter
ConsoleVariableBase *ConsoleVariableBase::root;
Console *ConsoleVariableBase::console;

/*
 */
ConsoleVariableBase::ConsoleVariableBase(const char *name,const char *help) : next(root), name(name), help(help) {
	root = this;
}

ConsoleVariableBase::~ConsoleVariableBase() {
	// a variable with a shorter life than the console (a local one) must not
	// leave a dangling entry behind
	if(console) console->forget_variable(this);
	ConsoleVariableBase *prev = nullptr;
	for(ConsoleVariableBase *v = root; v; prev = v, v = v->next) {
		if(v != this) continue;
		if(prev) prev->next = next;
		else root = next;
		break;
	}
}

/*
 */
int ConsoleVariableBase::init(Console *c) {
	console = c;
	for(ConsoleVariableBase *v = root; v; v = v->next) {
		v->add_variable();
	}
	return 1;
}

int ConsoleVariableBase::shutdown() {
	console = nullptr;
	for(ConsoleVariableBase *v = root; v; v = v->next) {
		v->clear_variable();
	}
	return 1;
}

/*
 */
template <class Type> int ConsoleVariable<Type>::add_variable() {
	if(getConsole() == nullptr) return 0;
	return getConsole()->add_variable(getName(),getHelp(),this);
}

template <class Type> int ConsoleVariable<Type>::remove_variable() {
	if(getConsole() == nullptr) return 0;
	return getConsole()->remove_variable(getName());
}

template <class Type> void ConsoleVariable<Type>::clear_variable() {
	
}

template <> void ConsoleVariable<String>::clear_variable() {
	value.destroy();
}

/*
 */
template class ConsoleVariable<int>;
template class ConsoleVariable<float>;
template class ConsoleVariable<String>;
template class ConsoleVariableClamp<int>;
template class ConsoleVariableClamp<float>;

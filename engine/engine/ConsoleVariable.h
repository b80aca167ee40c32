/* ConsoleVariable: a named, documented setting shown by the console,
 * ConsoleVariableClamp<T>: one with a default and a range, for int and float.
 *
 * Variables are defined as statics and link themselves into one list while the
 * library loads, before any console exists; the console finds them by name.
 */

#ifndef __VELMORA_CONSOLE_VARIABLE_H__
#define __VELMORA_CONSOLE_VARIABLE_H__

#include "base/Base.h"

class ConsoleVariable {
	public:
		ConsoleVariable(const char *name,const char *help);
		virtual ~ConsoleVariable();
		
		const char *getName() const { return name; }
		const char *getHelp() const { return help; }
		
		// the value as typed on the console
		virtual void setValue(const char *value) = 0;
		
		// the list of all variables in link order
		static ConsoleVariable *getFirst();
		ConsoleVariable *getNext() const { return next; }
		static ConsoleVariable *find(const char *name);
		
	private:
		ConsoleVariable(const ConsoleVariable&) = delete;
		ConsoleVariable &operator=(const ConsoleVariable&) = delete;
		
		const char *name;
		const char *help;
		ConsoleVariable *next;
};

/*
 */
template <class Type> class ConsoleVariableClamp : public ConsoleVariable {
	public:
		ConsoleVariableClamp(const char *name,const char *help,Type value,Type min,Type max)
			: ConsoleVariable(name,help), default_value(value), min_value(min), max_value(max), value(value) { }
		
		void set(Type v) { value = (v < min_value) ? min_value : (v > max_value) ? max_value : v; }
		Type get() const { return value; }
		operator Type() const { return value; }
		
		Type getDefault() const { return default_value; }
		Type getMin() const { return min_value; }
		Type getMax() const { return max_value; }
		
		virtual void setValue(const char *v);
		
	private:
		Type default_value;
		Type min_value;
		Type max_value;
		Type value;
};

template <> void ConsoleVariableClamp<int>::setValue(const char *v);
template <> void ConsoleVariableClamp<float>::setValue(const char *v);

#endif /* __VELMORA_CONSOLE_VARIABLE_H__ */

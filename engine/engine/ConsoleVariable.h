/* ConsoleVariableBase: a named, documented setting that the console lists,
 * prints, sets, completes and keeps in the configuration;
 * ConsoleVariable<T>: one with a value of type int, float or String;
 * ConsoleVariableClamp<T>: an int or float one whose set() clamps to a range.
 *
 * Variables are statics of the module that owns the setting. They link
 * themselves into one list while the library loads, before any console
 * exists; the console registers the whole list when it is created. Modules
 * read their variables directly: nothing is notified of a change.
 */

#ifndef __VELMORA_CONSOLE_VARIABLE_H__
#define __VELMORA_CONSOLE_VARIABLE_H__

#include "base/Base.h"
#include "base/String.h"

class Console;

/*
 */
class ConsoleVariableBase {
	public:
		ConsoleVariableBase(const char *name,const char *help);
		virtual ~ConsoleVariableBase();
		
		const char *getName() const { return name; }
		const char *getHelp() const { return help; }
		
		// the list of every variable, the one constructed last first
		static ConsoleVariableBase *getRoot() { return root; }
		ConsoleVariableBase *getNext() const { return next; }
		
		// the console the variables are registered with, null outside init/shutdown
		static Console *getConsole() { return console; }
		
		// registers every variable with the console; the console's constructor calls it
		static int init(Console *console);
		// forgets the console and empties the string values; the console's destructor calls it
		static int shutdown();
		
		virtual int add_variable() = 0;
		virtual int remove_variable() = 0;
		virtual void clear_variable() = 0;
		
	private:
		ConsoleVariableBase(const ConsoleVariableBase&) = delete;
		ConsoleVariableBase &operator=(const ConsoleVariableBase&) = delete;
		
		ConsoleVariableBase *next;
		const char *name;		// not copied: a literal of the owning module
		const char *help;
		
		static ConsoleVariableBase *root;
		static Console *console;
};

/*
 */
template <class Type> class ConsoleVariable : public ConsoleVariableBase {
	public:
		// the value is stored as given, even out of a clamped range
		ConsoleVariable(const char *name,const char *help,const Type &value)
			: ConsoleVariableBase(name,help), value(value), default_value(value) { }
		~ConsoleVariable() override { }
		
		int add_variable() override;
		int remove_variable() override;
		void clear_variable() override;
		
		virtual void set(Type v) { value = v; }
		virtual const Type &get() const { return value; }
		virtual Type &get() { return value; }
		virtual int isClamped() const { return 0; }
		
		// assigns through set(), so a clamped variable clamps
		const Type &operator=(const Type &v) {
			set(v);
			return value;
		}
		
		// the value given at construction
		const Type &getDefault() const { return default_value; }
		
	protected:
		Type value;
		Type default_value;
};

/*
 */
template <class Type> class ConsoleVariableClamp : public ConsoleVariable<Type> {
	public:
		ConsoleVariableClamp(const char *name,const char *help,Type value,Type min,Type max)
			: ConsoleVariable<Type>(name,help,value), min_value(min), max_value(max) { }
		~ConsoleVariableClamp() override { }
		
		void set(Type v) override { this->value = clamp(v,min_value,max_value); }
		int isClamped() const override { return 1; }
		
		using ConsoleVariable<Type>::operator=;
		
		Type getMin() const { return min_value; }
		Type getMax() const { return max_value; }
		
	protected:
		// the upper bound wins for ints and the lower one for floats when
		// a range is given upside down; a NaN takes the lower bound
		static int clamp(int v,int min,int max) {
			if(v < min) v = min;
			if(v > max) v = max;
			return v;
		}
		static float clamp(float v,float min,float max) {
			if(!(v >= min)) return min;
			if(v > max) return max;
			return v;
		}
		
		Type min_value;
		Type max_value;
};

// a string variable gives its text back when the console goes
template <> void ConsoleVariable<String>::clear_variable();

// instantiated once, in ConsoleVariable.cpp, for the types the console knows
extern template class ConsoleVariable<int>;
extern template class ConsoleVariable<float>;
extern template class ConsoleVariable<String>;
extern template class ConsoleVariableClamp<int>;
extern template class ConsoleVariableClamp<float>;

#endif /* __VELMORA_CONSOLE_VARIABLE_H__ */

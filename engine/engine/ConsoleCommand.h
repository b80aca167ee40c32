/* ConsoleCommandBase: a command the console runs by name,
 * ConsoleCommand_<T> and ConsoleCommand_Const<T>: commands that call one
 * member function of one object; arguments typed on the console are ignored.
 */

#ifndef __VELMORA_CONSOLE_COMMAND_H__
#define __VELMORA_CONSOLE_COMMAND_H__

#include "base/Base.h"

class ConsoleCommandBase {
	public:
		virtual ~ConsoleCommandBase() { }
		
		// argv[0] is the command's name
		virtual void run(int argc,const char *const *argv,void *data) = 0;
};

/*
 */
template <class Class> class ConsoleCommand_ : public ConsoleCommandBase {
	public:
		ConsoleCommand_(Class *object,void (Class::*func)()) : object(object), func(func), int_func(NULL) { }
		ConsoleCommand_(Class *object,int (Class::*func)()) : object(object), func(NULL), int_func(func) { }
		
		virtual void run(int argc,const char *const *argv,void *data) {
			if(func) (object->*func)();
			else (object->*int_func)();
		}
		
	private:
		Class *object;
		void (Class::*func)();
		int (Class::*int_func)();
};

template <class Class> class ConsoleCommand_Const : public ConsoleCommandBase {
	public:
		ConsoleCommand_Const(const Class *object,void (Class::*func)() const) : object(object), func(func), int_func(NULL) { }
		ConsoleCommand_Const(const Class *object,int (Class::*func)() const) : object(object), func(NULL), int_func(func) { }
		
		virtual void run(int argc,const char *const *argv,void *data) {
			if(func) (object->*func)();
			else (object->*int_func)();
		}
		
	private:
		const Class *object;
		void (Class::*func)() const;
		int (Class::*int_func)() const;
};

#endif /* __VELMORA_CONSOLE_COMMAND_H__ */

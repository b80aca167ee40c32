/* ConsoleCommandBase: an action the console runs by name with the typed words,
 * and its wrappers:
 *   ConsoleCommand_<T>, ConsoleCommand_Const<T>: a member function taking nothing
 *   ConsoleCommand_Args<T>, ConsoleCommand_ArgsConst<T>: one taking (argc, argv)
 *   ConsoleCommandFunction_*: plain functions, made by MakeConsoleCommand
 *
 * argv[0] is the command's name as typed, argv[argc] is null; the words live
 * only during the call. The console owns a command object once it is added.
 */

#ifndef __VELMORA_CONSOLE_COMMAND_H__
#define __VELMORA_CONSOLE_COMMAND_H__

#include "base/Base.h"

class ConsoleCommandBase {
	public:
		ConsoleCommandBase() { }
		virtual ~ConsoleCommandBase() { }
		
		virtual void operator()(int argc,char **argv,void *data) const = 0;
		
	private:
		ConsoleCommandBase(const ConsoleCommandBase&) = delete;
		ConsoleCommandBase &operator=(const ConsoleCommandBase&) = delete;
};

/******************************************************************************\
*
* Member functions
*
\******************************************************************************/

/*
 */
template <class Class> class ConsoleCommand_ : public ConsoleCommandBase {
	public:
		typedef void (Class::*Function)();
		
		ConsoleCommand_(Class *object,Function function) : object(object), function(function) { }
		
		void operator()(int argc,char **argv,void *data) const override {
			(object->*function)();
		}
		
	private:
		Class *object;
		Function function;
};

template <class Class> class ConsoleCommand_Args : public ConsoleCommandBase {
	public:
		typedef void (Class::*Function)(int,char**);
		
		ConsoleCommand_Args(Class *object,Function function) : object(object), function(function) { }
		
		void operator()(int argc,char **argv,void *data) const override {
			(object->*function)(argc,argv);
		}
		
	private:
		Class *object;
		Function function;
};

template <class Class> class ConsoleCommand_Const : public ConsoleCommandBase {
	public:
		typedef void (Class::*Function)() const;
		
		ConsoleCommand_Const(const Class *object,Function function) : object(object), function(function) { }
		
		void operator()(int argc,char **argv,void *data) const override {
			(object->*function)();
		}
		
	private:
		const Class *object;
		Function function;
};

template <class Class> class ConsoleCommand_ArgsConst : public ConsoleCommandBase {
	public:
		typedef void (Class::*Function)(int,char**) const;
		
		ConsoleCommand_ArgsConst(const Class *object,Function function) : object(object), function(function) { }
		
		void operator()(int argc,char **argv,void *data) const override {
			(object->*function)(argc,argv);
		}
		
	private:
		const Class *object;
		Function function;
};

/******************************************************************************\
*
* Plain functions
*
\******************************************************************************/

/*
 */
class ConsoleCommandFunction_ : public ConsoleCommandBase {
	public:
		typedef void (*Function)();
		
		explicit ConsoleCommandFunction_(Function function) : function(function) { }
		
		void operator()(int argc,char **argv,void *data) const override {
			function();
		}
		
	private:
		Function function;
};

class ConsoleCommandFunction_Data : public ConsoleCommandBase {
	public:
		typedef void (*Function)(void*);
		
		explicit ConsoleCommandFunction_Data(Function function) : function(function) { }
		
		void operator()(int argc,char **argv,void *data) const override {
			function(data);
		}
		
	private:
		Function function;
};

class ConsoleCommandFunction_Args : public ConsoleCommandBase {
	public:
		typedef void (*Function)(int,char**);
		
		explicit ConsoleCommandFunction_Args(Function function) : function(function) { }
		
		void operator()(int argc,char **argv,void *data) const override {
			function(argc,argv);
		}
		
	private:
		Function function;
};

class ConsoleCommandFunction_ArgsData : public ConsoleCommandBase {
	public:
		typedef void (*Function)(int,char**,void*);
		
		explicit ConsoleCommandFunction_ArgsData(Function function) : function(function) { }
		
		void operator()(int argc,char **argv,void *data) const override {
			function(argc,argv,data);
		}
		
	private:
		Function function;
};

// allocated inside the library, so that the console's delete matches
ConsoleCommandBase *MakeConsoleCommand(void (*function)());
ConsoleCommandBase *MakeConsoleCommand(void (*function)(void*));
ConsoleCommandBase *MakeConsoleCommand(void (*function)(int,char**));
ConsoleCommandBase *MakeConsoleCommand(void (*function)(int,char**,void*));

#endif /* __VELMORA_CONSOLE_COMMAND_H__ */

/* Interpreter: one compiled script and everything needed to run it.
 *
 * The object holds the registry of native bindings (InterpreterRegistry.cpp),
 * the preprocessor with its defines, the compiled program, the value stack of
 * the virtual machine and the stack of run states. Exactly one interpreter is
 * current at a time; values and bindings consult it through get().
 *
 * Script errors are C-string exceptions raised by error(); only the native
 * entry points catch them (they bracket their work with push_state/pop_state).
 */

#ifndef __VELMORA_INTERPRETER_H__
#define __VELMORA_INTERPRETER_H__

#include "base/Base.h"
#include "base/Map.h"
#include "base/Parser.h"
#include "base/Set.h"
#include "base/Stack.h"
#include "base/String.h"
#include "base/TypeInfo.h"
#include "base/Vector.h"

class Variable;
class NameSpace;
class UserArray;
class UserClass;
class UserThread;
class ExternFunctionBase;
class ExternVariableBase;
class ExternClassBase;

/*
 */
class VELMORA_API Interpreter {
		
	public:
		
		enum {
			STACK_SIZE = 1024,		// value slots of the virtual machine
			NUM_STATES = 128,		// nested runs
		};
		
		// one registered binding; the interpreter owns the object
		struct ExternVariable {
			String name;
			ExternVariableBase *variable;
		};
		struct ExternFunction {
			String name;
			ExternFunctionBase *function;
		};
		struct ExternClass {
			String name;
			ExternClassBase *binding;
		};
		
		// one active run
		struct State {
			Interpreter *interpreter;	// current interpreter before the run
			int thread;					// script thread being run, -1 for none
			int wait;					// the run executed a wait
		};
		
		Interpreter();
		virtual ~Interpreter();
		
		// current interpreter
		static Interpreter *get() { return interpreter; }
		static Interpreter *set(Interpreter *i) { interpreter = i; return i; }
		
		// run states
		void push_state();
		void pop_state();
		int getNumStates() const { return states.size(); }
		State &getState() { return states.top(); }
		const State &getState() const { return states.top(); }
		
		// value stack
		Variable *pushStack();
		Variable *pushStack(const Variable &value);
		Variable *popStack();
		Variable *topStack();
		int getStack() const { return depth; }
		// the slot at a depth, for stack dumps and tests; not range-tested
		Variable &getStackSlot(int index);
		
		// the value stack from the top down, and the call-stack list
		String stackDump() const;
		String callStack() const;
		
		// errors
		static void error(const char *format,...) VELMORA_PRINTF(1,2) VELMORA_NORETURN;
		void get_error(const char *message);
		
		// defines of the preprocessor
		void setDefine(const char *name,const char *value,const char *arguments);
		void setDefines(const char *list);
		void removeDefine(const char *name);
		void clearDefines();
		int isDefined(const char *name) const;
		
		const char *getVersion() const { return "2.31"; }
		
		// empties the compiled program; bindings and defines stay
		void clear();
		void garbage_collector();
		
		// name test of the compiler
		static int is_name(const char *text);
		
		// user-class objects; without a loaded program there are none, so the
		// hooks do nothing and lookups find nothing
		void *get_user_class_object(int class_id,int object,int instance) const;
		String get_user_class_name(int class_id) const;
		void user_class_grab(int class_id,int object,int instance) const;
		void user_class_release(int class_id,int object,int instance) const;
		Variable user_class_operator(int class_id,int op,const Variable &a,const Variable &b);
		Variable user_class_operator(int class_id,int op,const Variable &a,const Variable &b,const Variable &c);
		
		// registered libraries
		void addExternLibrary(const char *name);
		int is_extern_library(const char *name) const;
		
		// registered functions
		void addExternFunction(const char *name,ExternFunctionBase *function);
		int get_extern_function(const char *name,int count) const;
		int is_extern_function(const char *name) const;
		ExternFunctionBase *getExternFunction(const char *name,int count) const;
		int getNumExternFunctions() const { return extern_functions.size(); }
		ExternFunctionBase *get_extern_function(int id) const { return extern_functions[id].function; }
		const char *get_extern_function_name(int id) const { return extern_functions[id].name.get(); }
		
		// registered variables and constants
		void addExternVariable(const char *name,ExternVariableBase *variable);
		int get_extern_variable(const char *name) const;
		int is_extern_variable(const char *name) const;
		ExternVariableBase *getExternVariable(const char *name) const;
		int getNumExternVariables() const { return extern_variables.size(); }
		ExternVariableBase *get_extern_variable(int id) const { return extern_variables[id].variable; }
		const char *get_extern_variable_name(int id) const { return extern_variables[id].name.get(); }
		
		// registered classes; the index is the class id of bound-class values
		void addExternClass(const char *name,ExternClassBase *binding);
		int get_extern_class(const char *name) const;
		int is_extern_class(const char *name) const;
		ExternClassBase *getExternClass(const char *name) const;
		ExternClassBase *getExternClass(int id) const;
		const char *getExternClassName(int id) const;
		int findExternClass(const char *name) const;
		int findExternClass(const TypeInfo &type) const;
		int getNumExternClasses() const { return extern_classes.size(); }
		
		// prototypes of every binding
		String getExternInfo() const;
		
	private:
		
		Interpreter(const Interpreter&) = delete;
		Interpreter &operator=(const Interpreter&) = delete;
		
		static Interpreter *interpreter;
		
		// binding registry
		Set<String> libraries;
		Vector<ExternVariable> extern_variables;
		Map<String,int> extern_variable_names;
		Vector<ExternFunction> extern_functions;
		Map<String,int> extern_function_names;
		Vector<ExternClass> extern_classes;
		Map<String,int> extern_class_names;
		Map<TypeInfo,int> extern_class_types;
		
		Parser parser;
		
		// compiler working state
		int brace_depth;
		int parse_position;
		
		// compiled program; the script objects come with the compiler
		Vector<Variable> constants;
		Vector<Variable> variables;
		Vector<UserArray*> arrays;
		Vector<UserClass*> classes;
		Vector<UserThread*> threads;
		Map<int,String> gotos;
		Vector<int> free_arrays;
		Vector<int> free_threads;
		NameSpace *global_namespace;
		Vector<NameSpace*> namespaces;
		Map<String,int> labels;
		Vector<int> waits;
		Vector<int> code;
		Vector<int> call_stack;
		
		// value stack: fixed slots, only the depth moves
		Variable *stack;
		int depth;
		
		Stack<State> states;
};

#endif /* __VELMORA_INTERPRETER_H__ */

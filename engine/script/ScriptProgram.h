/* ScriptProgram: the compiled program of an interpreter and its run-time
 * tables: what a saved state and the compiled-script cache hold
 * (InterpreterState.cpp). The compiler fills it, the machine runs it; the
 * script objects (arrays, classes, threads) come with the compiler and the
 * global scope owns every other one.
 */

#ifndef __VELMORA_SCRIPT_PROGRAM_H__
#define __VELMORA_SCRIPT_PROGRAM_H__

#include "base/Map.h"
#include "base/String.h"
#include "base/Vector.h"

class Variable;
class NameSpace;
class UserArray;
class UserClass;
class UserThread;

/*
 */
struct ScriptProgram {
	
	// a text compiled into the running program; entries are only marked
	// when removed, so indices stay valid until the program is cleared
	struct Expression {
		int removed;
		int address;
		int end_address;
		int scope_index;		// scope of a block, -1 for a plain expression
	};
	
	Vector<Variable> constants;
	Vector<Variable> variables;
	Vector<UserArray*> arrays;
	Vector<UserClass*> classes;
	Vector<UserThread*> threads;
	Map<int,String> gotos;
	Vector<int> free_arrays;
	Vector<int> free_threads;
	NameSpace *global_namespace = nullptr;
	Vector<NameSpace*> namespaces;
	Map<String,int> labels;
	// pairs of (address, thread) of suspended code with -1 after each group
	Vector<int> waits;
	Vector<Expression> expressions;
	// code words; addresses are word indexes (opcodes in script/Bytecode.h)
	Vector<int> code;
	// addresses of the runs that failed, for the call-stack list
	Vector<int> call_stack;
};

#endif /* __VELMORA_SCRIPT_PROGRAM_H__ */

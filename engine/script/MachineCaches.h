/* MachineCaches: what the virtual machine derives from the program as it
 * runs it (VirtualMachine*.cpp, InterpreterCalls.cpp). Every entry can be
 * made again from the code and the scopes, so none of it is saved; the
 * interpreter drops it when the program changes.
 */

#ifndef __VELMORA_MACHINE_CACHES_H__
#define __VELMORA_MACHINE_CACHES_H__

#include "base/String.h"
#include "base/Vector.h"

class UserClass;

/*
 */
struct MachineCaches {
	
	// per function, the variable slots that a recursive call saves,
	// flattened from its scopes
	struct Locals {
		const void *function;
		int offset;
		int count;
		int bad;		// a slot lies outside the variables
	};
	Vector<Locals> locals_table;
	Vector<int> locals;
	int locals_key[2] = { 0, 0 };
	// moves on whenever the slot lists start again, so that a step that
	// kept an offset into them finds it out of date
	int locals_generation = 0;
	
	// per code word, the step the machine chose for the instruction that
	// starts there, decided on its first run (VirtualMachine.cpp): operands
	// checked once, fused steps chosen once; set_code() and a change of the
	// code's size drop them too
	struct Decoded {
		int kind;
		int sub;
		int a;
		int b;
		int c;
		int e;
		int next;
		int pad;
	};
	Vector<Decoded> decoded;
	// a bit per 64 entries of its storage that may have got steps since
	// the last reset; from decoded_zeroed on it is known clear
	Vector<unsigned long long> decoded_used;
	int decoded_zeroed = 0;
	
	// calls by name: what a name and argument count found, kept while
	// no name, scope or class link changes (the site generation) and no
	// native function is added
	struct Named {
		String name;
		unsigned int generation = 0;
		int op = -1;				// callfd finds native functions, callft does not
		int ns = -1;
		int count = -1;
		int num_externs = -1;
		int extern_id = -1;			// the native function, -1: a script function
		int function_id = -1;
	};
	Vector<Named> named;
	
	// the constructor of a user class ("__" name "__") by argument count,
	// kept the same way
	struct Constructor {
		unsigned int generation = 0;
		int class_id = -1;
		int count = -1;
		int function_id = -1;		// -1: the class has none of that count
	};
	Vector<Constructor> constructors;
	
	// the class of the object value last counted (Interpreter.cpp)
	mutable int counted_id = -1;
	mutable UserClass *counted_class = nullptr;
	mutable unsigned int counted_generation = 0;
	
	// drops what the program it came from no longer backs
	void clear();
};

#endif /* __VELMORA_MACHINE_CACHES_H__ */

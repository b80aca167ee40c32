/* InterpreterVM: the internals of the virtual machine that its source files
 * share (VirtualMachine.cpp, VirtualMachineObjects.cpp, InterpreterCalls.cpp,
 * Disassembler.cpp). Not part of the engine's interface.
 *
 * Records are reached through checked lookups: bytecode may come from a
 * cache file, and a corrupt id must end in a script error, never in a stray
 * read.
 */

#ifndef __VELMORA_VIRTUAL_MACHINE_H__
#define __VELMORA_VIRTUAL_MACHINE_H__

#include <string.h>

#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Variable.h"

#include "script/UserClass.h"
#include "script/UserThread.h"

/*
 */
struct InterpreterVM {
	
	enum {
		MAX_NESTED_RUNS = 128,		// runs inside runs, across interpreters
		MAX_CALL_STACK = 1024,		// recorded addresses of failed runs
	};
	
	// one call frame of a run
	struct Frame {
		int address;						// next word to execute
		NameSpace::NSFunction *function;	// null for the run's entry
	};
	
	// what the dispatch loop does after an instruction of the objects file
	enum {
		CALL_NONE = 0,		// nothing: go on after the instruction
		CALL_FUNCTION,		// call the function as callf does
		CALL_ENTER,			// depth and locals done: only push the frame
		CALL_MEMBERS,		// CALL_ENTER of a method entered with its members only
	};
	struct Call {
		NameSpace::NSFunction *function;
		int mode;
	};
	
	// records
	static NameSpace *get_namespace(const Interpreter *interpreter,int ns);
	static inline NameSpace::NSFunction *get_function(const Interpreter *interpreter,int id) {
		unsigned int ns = (unsigned int)bytecodeNameSpace(id);
		int index = bytecodeIndex(id);
		if(VELMORA_LIKELY(ns < (unsigned int)interpreter->program.namespaces.size())) {
			NameSpace *scope = interpreter->program.namespaces[ns];
			if(VELMORA_LIKELY(scope != nullptr && index < scope->getNumFunctions())) return &scope->getFunctionRecord(index);
		}
		return get_function_checked(interpreter,id);
	}
	static NameSpace::NSFunction *get_function_checked(const Interpreter *interpreter,int id);
	static NameSpace::NSArray *get_array_record(const Interpreter *interpreter,int id);
	static inline NameSpace::NSClass *get_class_record(const Interpreter *interpreter,int id) {
		unsigned int ns = (unsigned int)bytecodeNameSpace(id);
		int index = bytecodeIndex(id);
		if(VELMORA_LIKELY(ns < (unsigned int)interpreter->program.namespaces.size())) {
			NameSpace *scope = interpreter->program.namespaces[ns];
			if(VELMORA_LIKELY(scope != nullptr && index < scope->getNumClasses())) return &scope->getClassRecord(index);
		}
		return get_class_record_checked(interpreter,id);
	}
	static NameSpace::NSClass *get_class_record_checked(const Interpreter *interpreter,int id);
	static NameSpace::NSVariable *get_variable_record(const Interpreter *interpreter,int id);
	
	// failures of the machine itself
	static void stack_overflow() VELMORA_NORETURN;
	static void stack_underflow() VELMORA_NORETURN;
	static void frame_overflow() VELMORA_NORETURN;
	
	/* Plain values (numbers, vectors, quaternions) are copied by their tag and
	 * payload; the rest goes through Variable::set, which manages holders and
	 * reference counts.
	 */
	enum {
		PLAIN_TYPES = (1 << VARIABLE_INT) | (1 << VARIABLE_FLOAT) | (1 << VARIABLE_VEC3) | (1 << VARIABLE_VEC4) | (1 << VARIABLE_QUAT),
	};
	#if defined(__GNUC__)
		#define VELMORA_VM_INLINE inline __attribute__((always_inline))
	#else
		#define VELMORA_VM_INLINE inline
	#endif
	// inlined even into the dispatch loop, whose size makes the compiler
	// call it out of line on the hottest paths
	static VELMORA_VM_INLINE void copy(Variable &dest,const Variable &src) {
		if(VELMORA_LIKELY(((PLAIN_TYPES >> src.type) & 1) && dest.type < VARIABLE_USER_CLASS)) {
			// a number moves its one word, as set() does: the whole payload
			// read just after an operator wrote its first word would wait for
			// that store to retire
			dest.type = src.type;
			if(src.type <= VARIABLE_FLOAT) dest.data.i[0] = src.data.i[0];
			else memcpy(&dest.data,&src.data,sizeof(dest.data));
		} else if(src.type == VARIABLE_USER_CLASS || dest.type == VARIABLE_USER_CLASS) {
			copy_held(dest,src);
		} else {
			dest.set(src);
		}
	}
	// the rest of copy: object values take and give their references here
	// in the order Variable::set does, without its layers of calls
	static void copy_held(Variable &dest,const Variable &src);
	static void release_held(Variable &v);
	// an object value given back and the slot left an int 0; forget_held
	// when the caller has given its reference back itself
	static inline void forget_held(Variable &v) {
		v.type = VARIABLE_INT;
		v.data.i[0] = 0;
	}
	static inline void drop_held(Variable &v) {
		release_held(v);
		forget_held(v);
	}
	// v holds the object (class id and number as one word, instance)
	static VELMORA_VM_INLINE int is_object(const Variable &v,unsigned long long id_number,int instance) {
		unsigned long long words;
		memcpy(&words,&v.data,sizeof(words));
		return v.type == VARIABLE_USER_CLASS && words == id_number && v.data.i[2] == instance;
	}
	
	// exchanges two values with their holders; reference counts are unchanged
	// field by field in the widths they are written in: wide copies of a
	// value whose tag or number was just stored would wait for those stores
	static inline void swap(Variable &a,Variable &b) {
		int type = a.type;
		a.type = b.type;
		b.type = type;
		mat4 *matrix = a.matrix;
		a.matrix = b.matrix;
		b.matrix = matrix;
		String *string = a.string;
		a.string = b.string;
		b.string = string;
		int w0 = a.data.i[0], w1 = a.data.i[1], w2 = a.data.i[2], w3 = a.data.i[3];
		a.data.i[0] = b.data.i[0];
		a.data.i[1] = b.data.i[1];
		a.data.i[2] = b.data.i[2];
		a.data.i[3] = b.data.i[3];
		b.data.i[0] = w0;
		b.data.i[1] = w1;
		b.data.i[2] = w2;
		b.data.i[3] = w3;
	}
	
	/* A member as an object is entered: the slot's value is saved, then takes
	 * the object's; and as it is left: the object takes the slot's value and
	 * the slot gets its saved one back. Numbers of one word run on their tags
	 * and first words (holders stay where they are); the rest as copy and
	 * swap do.
	 */
	// int and float are the tags 0 and 1: two values are both one of them
	// when their tags or-ed are at most 1
	static_assert(VARIABLE_INT == 0 && VARIABLE_FLOAT == 1,"one-word tags");
	static VELMORA_VM_INLINE void enter_member(Variable &saved,Variable &var,const Variable &value) {
		if(VELMORA_LIKELY((unsigned int)(var.type | value.type) <= VARIABLE_FLOAT && saved.type < VARIABLE_USER_CLASS)) {
			saved.type = var.type;
			saved.data.i[0] = var.data.i[0];
			var.type = value.type;
			var.data.i[0] = value.data.i[0];
			return;
		}
		copy(saved,var);
		copy(var,value);
	}
	// one-word numbers only: value takes var's, var takes saved's, saved
	// keeps var's old one (a slot above the stack's top may keep a number)
	static VELMORA_VM_INLINE void rotate_words(Variable &value,Variable &var,Variable &saved) {
		int type = var.type;
		int word = var.data.i[0];
		value.type = type;
		value.data.i[0] = word;
		var.type = saved.type;
		var.data.i[0] = saved.data.i[0];
		saved.type = type;
		saved.data.i[0] = word;
	}
	static VELMORA_VM_INLINE void leave_member(Variable &value,Variable &var,Variable &saved) {
		if(VELMORA_LIKELY((unsigned int)(var.type | saved.type) <= VARIABLE_FLOAT && value.type < VARIABLE_USER_CLASS)) {
			rotate_words(value,var,saved);
			return;
		}
		copy(value,var);
		swap(var,saved);
	}
	
	// an int into a slot; a held object is given back first
	static inline void set_int(Variable &v,int value) {
		if(VELMORA_LIKELY(v.type < VARIABLE_USER_CLASS)) {
			v.type = VARIABLE_INT;
			v.data.i[0] = value;
		} else {
			v.setInt(value);
		}
	}
	
	static inline int get_int(const Variable &v) {
		if(VELMORA_LIKELY(v.type == VARIABLE_INT)) return v.data.i[0];
		return v.getIntSafe();
	}
	
	// the value stack
	static inline Variable &push(Interpreter *interpreter) {
		if(VELMORA_UNLIKELY(interpreter->depth >= Interpreter::STACK_SIZE)) stack_overflow();
		return interpreter->stack[interpreter->depth++];
	}
	static inline Variable &pop(Interpreter *interpreter) {
		if(VELMORA_UNLIKELY(interpreter->depth <= 0)) stack_underflow();
		return interpreter->stack[--interpreter->depth];
	}
	static inline Variable &top(Interpreter *interpreter) {
		if(VELMORA_UNLIKELY(interpreter->depth <= 0)) stack_underflow();
		return interpreter->stack[interpreter->depth - 1];
	}
	
	// locals of a function around a recursive call (VirtualMachine.cpp)
	enum {
		LOCALS_TABLE = 64,
		LOCALS_LIMIT = 1 << 16,
	};
	// bad: a slot lies outside the variables (the slow paths report it)
	static inline const int *get_locals(Interpreter *interpreter,const NameSpace::NSFunction *function,int &num,int &bad) {
		const Vector<Interpreter::VMLocals> &table = interpreter->vm.locals_table;
		size_t key = (size_t)function;
		int hash = (int)(((key >> 4) ^ (key >> 10)) & (LOCALS_TABLE - 1));
		if(VELMORA_LIKELY(table.size() == LOCALS_TABLE && table[hash].function == function &&
			interpreter->vm.locals_key[0] == interpreter->program.namespaces.size() && interpreter->vm.locals_key[1] == interpreter->program.variables.size())) {
			num = table[hash].count;
			bad = table[hash].bad;
			return interpreter->vm.locals.get() + table[hash].offset;
		}
		return make_locals(interpreter,function,hash,num,bad);
	}
	static inline const int *get_locals(Interpreter *interpreter,const NameSpace::NSFunction *function,int &num) {
		int bad = 0;
		return get_locals(interpreter,function,num,bad);
	}
	static const int *make_locals(Interpreter *interpreter,const NameSpace::NSFunction *function,int hash,int &num,int &bad);
	static void save_locals(Interpreter *interpreter,NameSpace::NSFunction *function);
	static void restore_locals(Interpreter *interpreter,NameSpace::NSFunction *function,Variable &scratch);
	// the same in the decoded call and return steps (VirtualMachine.cpp):
	// the new depth, or -1 when the step leaves the call to the long way
	static VELMORA_VM_INLINE const int *step_locals(Interpreter *interpreter,Interpreter::VMDecoded &d,const NameSpace::NSFunction *function,int &num);
	static VELMORA_VM_INLINE int save_plain(Interpreter *interpreter,Interpreter::VMDecoded &d,const NameSpace::NSFunction *function,int depth);
	// a one-local function's return: the caller's value goes back into the
	// local and the result takes its stack slot (plain values only)
	static inline void return_one_local(Variable &ret,Variable &saved,Variable &local) {
		int type = ret.type;
		int word = ret.data.i[0];
		local.type = saved.type;
		local.data.i[0] = saved.data.i[0];
		saved.type = type;
		saved.data.i[0] = word;
	}
	// and its call: the argument goes into the local, the local's value takes
	// the argument's slot and a copy of the argument stays just above the
	// top, as the push and the popv leave them (one-word numbers only)
	static inline void enter_one_local(Variable &arg,Variable &above,Variable &local) {
		int type = local.type;
		int word = local.data.i[0];
		above.type = arg.type;
		above.data.i[0] = arg.data.i[0];
		local.type = arg.type;
		local.data.i[0] = arg.data.i[0];
		arg.type = type;
		arg.data.i[0] = word;
	}
	static VELMORA_VM_INLINE int restore_plain(Interpreter *interpreter,Interpreter::VMDecoded &d,const NameSpace::NSFunction *function,int depth,Variable &scratch);
	static VELMORA_VM_INLINE NameSpace::NSFunction *step_function(const Interpreter *interpreter,int id);
	static const int *step_locals_slow(Interpreter *interpreter,Interpreter::VMDecoded &d,const NameSpace::NSFunction *function,int &num);
	static void decode_call(Interpreter::VMDecoded &d,const int *op,int ip);
	static int single_local(Interpreter *interpreter,const NameSpace::NSFunction *function,int argument);
	static void keep_call(Interpreter *interpreter,Interpreter::VMDecoded &d,NameSpace::NSFunction *function);
	// K_CALLF1 and K_RET1 back to the steps they were made from
	static void unkeep_call(Interpreter::VMDecoded &d,int id);
	static int keep_ret(Interpreter::VMDecoded &d,NameSpace::NSFunction *function);
	static void unkeep_ret(Interpreter::VMDecoded &d);
	static inline NameSpace::NSFunction *kept_function(const Interpreter::VMDecoded &d) {
		NameSpace::NSFunction *function;
		memcpy(&function,&d.b,sizeof(function));
		return function;
	}
	static void push_variables(Interpreter *interpreter,NameSpace *ns);
	static void pop_variables(Interpreter *interpreter,NameSpace *ns);
	
	/* Steps of the decoded form (Interpreter::VMDecoded): the kind of the
	 * instruction at an address, its operands checked against the tables
	 * when it was decoded (the tables only grow until clear()). A step whose
	 * values are not of the kinds it expects runs the instruction at its
	 * address the long way, so results and errors are the loop's own.
	 *   a, b   variable or constant operands of the first two instructions
	 *   c      jump target, or the slot that takes the result (-1: none)
	 *   e      the slot a float or vector result is stored to (-1: pushed)
	 *   sub    the operator; for K_*_PUSH the one after it in bits 8-15
	 *   next   the address after the step
	 */
	enum {
		K_UNDECODED = 0,
		K_GENERIC,			// the instruction as it stands
		K_PUSHV,
		K_PUSHC,
		K_POPV,
		K_JMP,
		K_INCV,				// next: the loop's test when a jump follows
		K_DECV,
		// pushv, pushv|pushc, conditional jump: two ints compared
		K_JLT_VV, K_JGT_VV, K_JLE_VV, K_JGE_VV, K_JEQ_VV, K_JNE_VV,
		K_JLT_VC, K_JGT_VC, K_JLE_VC, K_JGE_VC, K_JEQ_VC, K_JNE_VC,
		// pushv, pushv|pushc, operator, then what takes the result
		K_INT_VV_JZ, K_INT_VC_JZ,
		K_INT_VV_JNZ, K_INT_VC_JNZ,
		K_INT_VV_POPV, K_INT_VC_POPV,
		K_INT_VV_PUSH, K_INT_VC_PUSH,
		// the same for + - * % on their own (no operator switch in the step)
		K_ADD_VV_POPV, K_ADD_VC_POPV, K_ADD_VV_PUSH, K_ADD_VC_PUSH,
		K_SUB_VV_POPV, K_SUB_VC_POPV, K_SUB_VV_PUSH, K_SUB_VC_PUSH,
		K_MUL_VV_POPV, K_MUL_VC_POPV, K_MUL_VV_PUSH, K_MUL_VC_PUSH,
		K_MOD_VV_POPV, K_MOD_VC_POPV, K_MOD_VV_PUSH, K_MOD_VC_PUSH,
		// pushv, then + - * joins the value below
		K_VOP,
		// popx, popuc, pop, pushx: the end of a method call (a: the class;
		// c: the variable of a popv after it, or -1)
		K_LEAVE,
		// incv, jmp to the loop's test (pushv, pushv|pushc, conditional
		// jump): a the counter, b, e the test's values as byte offsets into
		// their tables, c its target, sub the test's address
		K_LOOP_LT_VV, K_LOOP_GT_VV, K_LOOP_LE_VV, K_LOOP_GE_VV, K_LOOP_EQ_VV, K_LOOP_NE_VV,
		K_LOOP_LT_VC, K_LOOP_GT_VC, K_LOOP_LE_VC, K_LOOP_GE_VC, K_LOOP_EQ_VC, K_LOOP_NE_VC,
		// three values, two operators of + - * %, popv into c: a, b, e the
		// values (b, e constants as the CHAIN_*_CONST bits of sub say), as
		// byte offsets into their tables, and so is c
		K_CHAIN_R,			// a op2 (b op1 e): pushv, push, push, op1, op2
		K_CHAIN_L,			// (a op1 b) op2 e: pushv, push, op1, push, op2
		// callf and ret of script functions; a recursive call's locals are
		// saved in the step when every value is plain (b, c, e: the slots of
		// the function's locals as an offset, count and generation; c -1:
		// not looked up yet; a: callf's function id; sub: ret's function address).
		// pad: the slot of the function's one local (callf: of a function
		// of one argument), or -1; it holds while the variables number what
		// callf's sub and ret's a say. A callf whose pad is set keeps the
		// function's record in b and c instead, while e is site_generation
		K_CALLF,
		K_RET,
		// callucf with its site's lookups kept: a the object's class id,
		// b the generation they were made in, sub the function id, c and e
		// the class (a pointer's two words)
		K_CALLUCF,
		// pushv, then ret (a: the variable as a byte offset, next: the ret's address)
		K_PUSHV_RET,
		// + - * of the two values on top (sub: the opcode), ints and floats;
		// c the slot of a popv after it (-1: none); K_ARITH_RET: ret after it
		K_ARITH,
		K_ARITH_RET,
		// pushv o, pushv|pushc of each argument, callucf: a the object's
		// variable, sub the argument count, c the callucf's address (its
		// step keeps the site's lookups)
		K_METHOD,
		// K_CALLF of a function of one argument whose entry pops it into its
		// one local, checked while site_generation (e) and the number of
		// variables (sub) hold: a that entry, b and c the record, pad the local
		K_CALLF1,
		// K_RET of a function of one local: b and c the record, pad the
		// local as a byte offset, checked while site_generation (e) and the
		// variables (a) hold
		K_RET1,
		// K_ADD_VC_PUSH and K_SUB_VC_PUSH whose result is the argument of
		// the callf after them (sub's PUSH_CALLF bits set)
		K_ADD_VC_CALLF,
		K_SUB_VC_CALLF,
		// pushc of an int, then % & ^ | or a comparison with the stack's
		// top: a the constant, sub the operator's opcode
		K_TOP_OPC,
		NUM_KINDS,
	};
	// bits 8-15 of a K_*_PUSH step's sub: a callf takes the pushed value
	enum {
		PUSH_CALLF = 0xff,
	};
	// sub of a chain step: the first operator times 4 plus the second,
	// and where b and e are constants
	enum {
		CHAIN_ADD = 0,
		CHAIN_SUB,
		CHAIN_MUL,
		CHAIN_MOD,
		CHAIN_B_CONST = 1 << 16,
		CHAIN_E_CONST = 1 << 17,
	};
	static void decode(Interpreter::VMDecoded &d,const int *c,unsigned int size,int ip,unsigned int num_vars,unsigned int num_consts);
	static void reset_decoded(Interpreter *interpreter);
	static void mark_decoded(Interpreter *interpreter,int ip);
	static void decode_loop(Interpreter::VMDecoded &d,const int *c,unsigned int size,unsigned int num_vars,unsigned int num_consts);
	static int decode_chain(Interpreter::VMDecoded &d,const int *op,int ip,unsigned int num_vars,unsigned int num_consts);
	/* The operators of a chain step: ints as the operators compute them
	 * (a remainder only by a positive number: the rest goes the long way),
	 * and the kinds the operators compute in place, the left value's payload
	 * changed as its stack slot would be; 0 for any other.
	 */
	static VELMORA_VM_INLINE int chain_int(int op,int l,int r) {
		switch(op) {
			case CHAIN_ADD: return (int)((unsigned int)l + (unsigned int)r);
			case CHAIN_SUB: return (int)((unsigned int)l - (unsigned int)r);
			case CHAIN_MUL: return (int)((unsigned int)l * (unsigned int)r);
			default: return l % r;
		}
	}
	static VELMORA_VM_INLINE int chain_value(int op,int &type,Variable::Payload &l,int rtype,const Variable::Payload &r) {
		if(type == VARIABLE_INT && rtype == VARIABLE_INT) {
			if(op == CHAIN_MOD && r.i[0] <= 0) return 0;
			l.i[0] = chain_int(op,l.i[0],r.i[0]);
			return 1;
		}
		if(op == CHAIN_MOD) return 0;
		if(type == VARIABLE_FLOAT && rtype == VARIABLE_FLOAT) {
			double a = l.f[0];
			double b = r.f[0];
			l.f[0] = (float)((op == CHAIN_ADD) ? a + b : (op == CHAIN_SUB) ? a - b : a * b);
			return 1;
		}
		if(type != VARIABLE_VEC3) return 0;
		if(rtype == VARIABLE_VEC3 && op != CHAIN_MUL) {
			if(op == CHAIN_ADD) l.v3 += r.v3;
			else l.v3 -= r.v3;
			return 1;
		}
		if(rtype == VARIABLE_FLOAT && op == CHAIN_MUL) {
			l.v3 *= r.f[0];
			return 1;
		}
		return 0;
	}
	
	// 1 runs the portable switch loop where the threaded one exists, so that
	// tests compare the two; the threaded loop is the default
	static int portable_dispatch;
	// 1 leaves every instruction to the instruction switch (no decoded
	// steps), so that tests compare the two
	static int plain_steps;
	
	// the instructions of objects, bindings and calls by name
	// (VirtualMachineObjects.cpp); c points at the opcode
	static Call run_object(Interpreter *interpreter,const int *c,Variable &scratch);
	static Call call_by_name(Interpreter *interpreter,const int *c);
	static void call_method_by_name(Interpreter *interpreter,int count,Variable &scratch);
	// 1: the object was entered with its members only
	static int leave_method(Interpreter *interpreter,int class_id,Variable &scratch,const Variable &x);
	// the K_CALLUCF step: callucf through its site's kept lookups
	static Call call_method_site(Interpreter *interpreter,Interpreter::VMDecoded &d,const int *c,Variable &scratch);
	// the site's lookups made again for the object o: nullptr when the class
	// keeps no more records (the site then looks up each time)
	static const UserClass::Leaf *site_leaf(Interpreter *interpreter,Interpreter::VMDecoded &d,const int *c,const Variable &o);
	// the K_METHOD step (UserClass.cpp): the function entered, its frame the
	// loop's to push with entry as its address, or nullptr when nothing was done
	static NameSpace::NSFunction *method_step(Interpreter *interpreter,Interpreter::VMDecoded *dec,int ip,Variable &scratch,int &entry);
	// the K_LEAVE step's short way with the popv after it (UserClass.cpp);
	// UserClass::partial_class is set, depth is the stack's
	static int leave_step(Interpreter *interpreter,const Interpreter::VMDecoded &d,int depth,Variable &x,Variable &scratch);
	// calls the K_METHOD step took, so that tests know they ran it
	static unsigned int method_steps;
	static int decode_method(Interpreter::VMDecoded &d,const int *c,unsigned int size,int ip,unsigned int num_vars,unsigned int num_consts);
	enum {
		METHOD_MAX_ARGUMENTS = 8,
	};
	// bumped whenever code, tables or classes change (never 0), so that a
	// call site's kept lookups are made again
	static unsigned int site_generation;
	static inline void new_site_generation() {
		if(++site_generation == 0) site_generation = 1;
	}
	// bumped whenever a scope or a name in one is made, changed or freed,
	// so that what a call by name found is looked up again
	static unsigned int names_generation;
	static inline void new_names_generation() {
		if(++names_generation == 0) names_generation = 1;
	}
	// what a lookup by name kept holds while this stays
	static inline unsigned int lookup_generation() {
		return site_generation ^ (names_generation * 2654435761u);
	}
	// the kept lookup of a call by name (callfd, callft) of a string with
	// count >= 0 arguments; a failed lookup raises its error and keeps nothing
	static const Interpreter::VMNamed &find_named(Interpreter *interpreter,int op,int ns,int count,const char *name);
	// wait in a frame that callucf entered: its object is left and noted in
	// the waits list (-2, class id, number, instance before the frame's pair)
	static void suspend_method(Interpreter *interpreter,const NameSpace::NSFunction *function,int return_address,Variable &scratch);
	static void start_thread(Interpreter *interpreter,const int *c);
	static int push_array_arguments(Interpreter *interpreter);
	// a native function or method called by name with count values on the
	// stack (the first on top)
	static void push_tail_count(Interpreter *interpreter,const char *descriptor,int fixed,int count,const char *name);
	static void run_extern_function(Interpreter *interpreter,int id,int count);
	static void *get_user_array(const Interpreter *interpreter,int id);
	static UserClass *get_user_class(const Interpreter *interpreter,int class_id);
	static Variable &get_variable(Interpreter *interpreter,int index);
	static int get_function_id(const Interpreter *interpreter,const NameSpace::NSFunction *function);
	static int for_each(Interpreter *interpreter,const int *c,Variable &item);
	
	// script threads after a call by name (InterpreterCalls.cpp)
	static void run_threads(Interpreter *interpreter);
	
	// method frames suspended by wait, in the waits list as -2, class id,
	// number, instance before their pair (UserThread.cpp)
	static void enter_waiting_objects(Interpreter *interpreter,int *list,int size,int i);
	static int leave_waiting_object(Interpreter *interpreter,int class_id,int number,int instance);
	static void release_waiting_object(Interpreter *interpreter,int class_id,int number,int instance);
	
	/* The compiler's member access (CompilerDeclarations.cpp): a method that
	 * enters another object of its own class chain to write it reads what
	 * it names of its own object with its own object entered again on top.
	 */
	struct OwnObject {
		const Interpreter *owner;
		int self;			// variable holding the method's object, -1 when none
		int value;			// variable carrying a value out of it
		int class_id;		// the method's class
	};
	static thread_local OwnObject own_object;
	static int overlaps_own_class(Interpreter *interpreter,int class_id,NameSpace *ns);
	static int reads_own_object(Interpreter *interpreter,const char *text,NameSpace *ns);
	static int begin_own_object(Interpreter *interpreter,int class_id,const char *text,NameSpace *ns);
	static void end_own_object(Interpreter *interpreter,int captured,NameSpace *ns);
	// 1 when the expression was compiled so
	static int parse_own_expression(Interpreter *interpreter,const char *text,NameSpace *ns,int array);
};

#endif /* __VELMORA_VIRTUAL_MACHINE_H__ */

/* Interpreter::run: the dispatch loop of the virtual machine.
 *
 * Sections: records; failures; locals of recursive calls; the dispatch loop.
 *
 * The loop keeps the code, variable and constant tables in locals and reads
 * them again after every instruction that may run other code (bindings,
 * nested runs, user-class operators): that code may compile a run-time
 * expression into this interpreter and so move the tables. The instructions
 * of objects, bindings and calls by name are in VirtualMachineObjects.cpp.
 */

#include <stddef.h>

#include "base/Log.h"
#include "script/Debugger.h"
#include "script/MethodSteps.h"
#include "script/Profiler.h"
#include "script/VirtualMachine.h"
#include "script/bindings/ExternBase.h"
#include "script/UserClass.h"

/******************************************************************************\
*
* Records
*
\******************************************************************************/

/*
 */
NameSpace *InterpreterVM::get_namespace(const Interpreter *interpreter,int ns) {
	if(VELMORA_UNLIKELY((unsigned int)ns >= (unsigned int)interpreter->program.namespaces.size() || interpreter->program.namespaces[ns] == nullptr)) {
		Interpreter::error("Interpreter::run(): bad namespace %d\n",ns);
	}
	return interpreter->program.namespaces[ns];
}

NameSpace::NSFunction *InterpreterVM::get_function_checked(const Interpreter *interpreter,int id) {
	NameSpace *ns = get_namespace(interpreter,bytecodeNameSpace(id));
	int index = bytecodeIndex(id);
	if(VELMORA_UNLIKELY(index >= ns->getNumFunctions())) Interpreter::error("Interpreter::run(): bad function id 0x%08x\n",id);
	return &ns->getFunctionRecord(index);
}

NameSpace::NSArray *InterpreterVM::get_array_record(const Interpreter *interpreter,int id) {
	NameSpace *ns = get_namespace(interpreter,bytecodeNameSpace(id));
	int index = bytecodeIndex(id);
	if(VELMORA_UNLIKELY(index >= ns->getNumArrays())) Interpreter::error("Interpreter::run(): bad array id 0x%08x\n",id);
	return &ns->getArrayRecord(index);
}

NameSpace::NSClass *InterpreterVM::get_class_record_checked(const Interpreter *interpreter,int id) {
	NameSpace *ns = get_namespace(interpreter,bytecodeNameSpace(id));
	int index = bytecodeIndex(id);
	if(VELMORA_UNLIKELY(index >= ns->getNumClasses())) Interpreter::error("Interpreter::run(): bad class id 0x%08x\n",id);
	return &ns->getClassRecord(index);
}

NameSpace::NSVariable *InterpreterVM::get_variable_record(const Interpreter *interpreter,int id) {
	NameSpace *ns = get_namespace(interpreter,bytecodeNameSpace(id));
	int index = bytecodeIndex(id);
	if(VELMORA_UNLIKELY(index >= ns->getNumVariables())) Interpreter::error("Interpreter::run(): bad variable id 0x%08x\n",id);
	return &ns->getVariableRecord(index);
}

Variable &InterpreterVM::get_variable(Interpreter *interpreter,int index) {
	if(VELMORA_UNLIKELY((unsigned int)index >= (unsigned int)interpreter->program.variables.size())) {
		Interpreter::error("Interpreter::run(): bad variable %d\n",index);
	}
	return interpreter->program.variables[index];
}

/******************************************************************************\
*
* Failures
*
\******************************************************************************/

/*
 */
void InterpreterVM::stack_overflow() {
	Interpreter::error("Interpreter::run(): stack overflow\n");
}

void InterpreterVM::stack_underflow() {
	Interpreter::error("Interpreter::run(): stack underflow\n");
}

void InterpreterVM::frame_overflow() {
	Interpreter::error("Interpreter::run(): too many nested calls\n");
}

namespace {
	
	VELMORA_NORETURN void bad_variable(int index) {
		Interpreter::error("Interpreter::run(): bad variable %d\n",index);
	}
	
	VELMORA_NORETURN void bad_constant(int index) {
		Interpreter::error("Interpreter::run(): bad constant %d\n",index);
	}
	
	VELMORA_NORETURN void unknown_opcode(int op) {
		Interpreter::error("Interpreter::run(): unknown opcode 0x%02x\n",op);
	}
	
	// an instruction near the end of the code must lie inside it whole
	void check_address(const Vector<int> &code,int ip) {
		if((unsigned int)ip >= (unsigned int)code.size()) Interpreter::error("Interpreter::run(): bad address 0x%08x\n",ip);
		int size = bytecodeSize(code[ip]);
		if(size < 0) unknown_opcode(code[ip]);
		if(ip + size >= code.size()) Interpreter::error("Interpreter::run(): bad address 0x%08x\n",ip);
	}
	
	/* Runs inside runs (a method called by name, user-class operators,
	 * natives that call back into scripts) nest on the processor's stack;
	 * scripts run on one thread, so one process-wide count bounds them.
	 */
	int nested_runs = 0;
	
	struct NestedRun {
		NestedRun() {
			if(nested_runs >= InterpreterVM::MAX_NESTED_RUNS) Interpreter::error("Interpreter::run(): too many nested runs\n");
			nested_runs++;
		}
		~NestedRun() {
			nested_runs--;
		}
	};
}

/******************************************************************************\
*
* Locals of recursive calls
*
\******************************************************************************/

/* The values of a scope and its children, in the order of the scope's own
 * pushVariables and popVariables; each push is checked against the room
 * left, so a deep recursion fails before the stack is overrun.
 */
void InterpreterVM::push_variables(Interpreter *interpreter,NameSpace *ns) {
	if(ns == nullptr) return;
	Variable *vars = interpreter->program.variables.get();
	unsigned int num_vars = (unsigned int)interpreter->program.variables.size();
	int num = ns->getNumVariables();
	for(int i = 0; i < num; i++) {
		int index = ns->getVariableRecord(i).index;
		if(VELMORA_UNLIKELY((unsigned int)index >= num_vars)) Interpreter::error("Interpreter::run(): bad variable %d\n",index);
		copy(push(interpreter),vars[index]);
	}
	for(int i = 0; i < ns->getNumChildren(); i++) {
		push_variables(interpreter,ns->getChild(i));
	}
}

void InterpreterVM::pop_variables(Interpreter *interpreter,NameSpace *ns) {
	if(ns == nullptr) return;
	for(int i = ns->getNumChildren() - 1; i >= 0; i--) {
		pop_variables(interpreter,ns->getChild(i));
	}
	Variable *vars = interpreter->program.variables.get();
	unsigned int num_vars = (unsigned int)interpreter->program.variables.size();
	for(int i = ns->getNumVariables() - 1; i >= 0; i--) {
		int index = ns->getVariableRecord(i).index;
		if(VELMORA_UNLIKELY((unsigned int)index >= num_vars)) Interpreter::error("Interpreter::run(): bad variable %d\n",index);
		copy(vars[index],pop(interpreter));
	}
}

/* The slots a function's scopes push, in pushVariables order, kept per
 * function in a small table keyed by the record; the table starts again
 * when the program gains scopes or variables, and clear() drops it.
 */
namespace {
	void collect_locals(Vector<int> &out,const NameSpace *ns) {
		if(ns == nullptr) return;
		for(int i = 0; i < ns->getNumVariables(); i++) out.append(ns->getVariableRecord(i).index);
		for(int i = 0; i < ns->getNumChildren(); i++) collect_locals(out,ns->getChild(i));
	}
}

const int *InterpreterVM::make_locals(Interpreter *interpreter,const NameSpace::NSFunction *function,int hash,int &num,int &bad) {
	Vector<Interpreter::VMLocals> &table = interpreter->vm.locals_table;
	Vector<int> &locals = interpreter->vm.locals;
	if(table.size() != LOCALS_TABLE || interpreter->vm.locals_key[0] != interpreter->program.namespaces.size() || interpreter->vm.locals_key[1] != interpreter->program.variables.size()) {
		table.resize(LOCALS_TABLE);
		for(int i = 0; i < LOCALS_TABLE; i++) table[i].function = nullptr;
		locals.clear();
		interpreter->vm.locals_generation++;
		interpreter->vm.locals_key[0] = interpreter->program.namespaces.size();
		interpreter->vm.locals_key[1] = interpreter->program.variables.size();
	}
	Interpreter::VMLocals &entry = table[hash];
	if(locals.size() > LOCALS_LIMIT) {
		for(int i = 0; i < LOCALS_TABLE; i++) table[i].function = nullptr;
		locals.clear();
		interpreter->vm.locals_generation++;
	}
	entry.function = function;
	entry.offset = locals.size();
	collect_locals(locals,function->body);
	entry.count = locals.size() - entry.offset;
	// the table starts again when the variables grow, so a check holds
	entry.bad = 0;
	for(int i = entry.offset; i < locals.size(); i++) {
		if((unsigned int)locals[i] >= (unsigned int)interpreter->program.variables.size()) entry.bad = 1;
	}
	num = entry.count;
	bad = entry.bad;
	return locals.get() + entry.offset;
}

/* The caller's instance of a running function is saved below the arguments
 * of the new call: the arguments are set aside in their records, the locals
 * pushed, and the arguments pushed back in call order.
 */
void InterpreterVM::save_locals(Interpreter *interpreter,NameSpace::NSFunction *function) {
	int num_args = function->arguments.size();
	if(interpreter->depth < num_args) stack_underflow();
	NameSpace::NSArgument *args = function->arguments.get();
	int num = 0;
	const int *slots = get_locals(interpreter,function,num);
	Variable *vars = interpreter->program.variables.get();
	unsigned int num_vars = (unsigned int)interpreter->program.variables.size();
	Variable *stack = interpreter->stack;
	int base = interpreter->depth - num_args;
	
	/* Plain arguments, whose records hold nothing either, move up over the
	 * locals in place: nothing is counted, and the records are not read
	 * before the next call writes them.
	 */
	int plain = 1;
	for(int i = 0; i < num_args; i++) {
		if(((PLAIN_TYPES >> stack[base + i].type) & 1) == 0 || args[i].value.type >= VARIABLE_USER_CLASS) plain = 0;
	}
	if(VELMORA_LIKELY(plain)) {
		if(interpreter->depth + num > Interpreter::STACK_SIZE) stack_overflow();
		for(int i = 0; i < num; i++) {
			if(VELMORA_UNLIKELY((unsigned int)slots[i] >= num_vars)) Interpreter::error("Interpreter::run(): bad variable %d\n",slots[i]);
		}
		for(int i = num_args - 1; i >= 0; i--) swap(stack[base + num + i],stack[base + i]);
		for(int i = 0; i < num; i++) copy(stack[base + i],vars[slots[i]]);
		interpreter->depth += num;
		return;
	}
	
	for(int i = 0; i < num_args; i++) {
		copy(args[i].value,interpreter->stack[--interpreter->depth]);
	}
	if(interpreter->depth + num + num_args > Interpreter::STACK_SIZE) stack_overflow();
	int depth = interpreter->depth;
	for(int i = 0; i < num; i++) {
		unsigned int index = (unsigned int)slots[i];
		if(VELMORA_UNLIKELY(index >= num_vars)) {
			interpreter->depth = depth;
			Interpreter::error("Interpreter::run(): bad variable %d\n",(int)index);
		}
		copy(stack[depth++],vars[index]);
	}
	for(int i = num_args - 1; i >= 0; i--) {
		copy(stack[depth++],args[i].value);
	}
	interpreter->depth = depth;
}

/* The result is set aside while the caller's locals come back from below it.
 */
void InterpreterVM::restore_locals(Interpreter *interpreter,NameSpace::NSFunction *function,Variable &scratch) {
	copy(scratch,pop(interpreter));
	int num = 0;
	const int *slots = get_locals(interpreter,function,num);
	if(interpreter->depth < num) stack_underflow();
	Variable *vars = interpreter->program.variables.get();
	unsigned int num_vars = (unsigned int)interpreter->program.variables.size();
	Variable *stack = interpreter->stack;
	for(int i = num - 1; i >= 0; i--) {
		unsigned int index = (unsigned int)slots[i];
		if(VELMORA_UNLIKELY(index >= num_vars)) Interpreter::error("Interpreter::run(): bad variable %d\n",(int)index);
		copy(vars[index],stack[--interpreter->depth]);
	}
	copy(push(interpreter),scratch);
}

/* The decoded call and return steps keep the slot list of the function's
 * locals (offset, count, generation) in the step itself. A function's list
 * never changes once compiled and the lists are only appended to until they
 * start again (which moves the generation on), so the offset holds while
 * the generation does; variables other than the lists were made for go the
 * long way, which makes them again.
 */
VELMORA_VM_INLINE const int *InterpreterVM::step_locals(Interpreter *interpreter,Interpreter::VMDecoded &d,const NameSpace::NSFunction *function,int &num) {
	if(VELMORA_LIKELY(d.c >= 0 && d.e == interpreter->vm.locals_generation && interpreter->vm.locals_key[1] == interpreter->program.variables.size())) {
		num = d.c;
		return interpreter->vm.locals.get() + d.b;
	}
	return step_locals_slow(interpreter,d,function,num);
}

const int *InterpreterVM::step_locals_slow(Interpreter *interpreter,Interpreter::VMDecoded &d,const NameSpace::NSFunction *function,int &num) {
	int bad = 0;
	const int *slots = get_locals(interpreter,function,num,bad);
	if(bad) return nullptr;
	d.b = (int)(slots - interpreter->vm.locals.get());
	d.c = num;
	d.e = interpreter->vm.locals_generation;
	return slots;
}

/* get_function without its failure: a bad id goes the long way, which
 * reports it.
 */
VELMORA_VM_INLINE NameSpace::NSFunction *InterpreterVM::step_function(const Interpreter *interpreter,int id) {
	unsigned int ns = (unsigned int)bytecodeNameSpace(id);
	int index = bytecodeIndex(id);
	if(VELMORA_LIKELY(ns < (unsigned int)interpreter->program.namespaces.size())) {
		NameSpace *scope = interpreter->program.namespaces[ns];
		if(VELMORA_LIKELY(scope != nullptr && index < scope->getNumFunctions())) return &scope->getFunctionRecord(index);
	}
	return nullptr;
}

/* save_locals for plain arguments over locals of any kind (copy counts the
 * references of objects, in save_locals' order). When the arguments and
 * locals are ints or floats and no slot they pass over holds anything, each
 * moves its tag and one word: nothing is counted or freed either way, and
 * the slots left above the top keep nothing.
 */
VELMORA_VM_INLINE int InterpreterVM::save_plain(Interpreter *interpreter,Interpreter::VMDecoded &d,const NameSpace::NSFunction *function,int depth) {
	// the step's one local, kept by keep_call, or its list of slots
	int num = 1;
	const int *slots = (d.pad >= 0) ? &d.pad : step_locals(interpreter,d,function,num);
	int num_args = function->arguments.size();
	if(VELMORA_UNLIKELY(slots == nullptr || num_args > 4 || depth < num_args || depth + num > Interpreter::STACK_SIZE)) return -1;
	Variable *stack = interpreter->stack;
	Variable *vars = interpreter->program.variables.get();
	const NameSpace::NSArgument *args = function->arguments.get();
	// one argument that is the one local, as in most recursive functions
	if(num_args == 1 && num == 1) {
		Variable &arg = stack[depth - 1];
		Variable &above = stack[depth];
		const Variable &local = vars[slots[0]];
		if(VELMORA_LIKELY((unsigned int)(arg.type | local.type) <= VARIABLE_FLOAT && above.type < VARIABLE_USER_CLASS && args[0].value.type < VARIABLE_USER_CLASS)) {
			above.type = arg.type;
			above.data.i[0] = arg.data.i[0];
			arg.type = local.type;
			arg.data.i[0] = local.data.i[0];
			return depth + 1;
		}
	}
	// one argument and more locals: the argument goes above them
	if(num_args == 1 && args[0].value.type < VARIABLE_USER_CLASS) {
		Variable *low = stack + depth - 1;
		unsigned int words = (unsigned int)low[0].type;
		int held = 0;
		for(int i = 0; i < num; i++) {
			words |= (unsigned int)vars[slots[i]].type;
			held |= low[i + 1].type;
		}
		if(VELMORA_LIKELY(words <= VARIABLE_FLOAT && held < VARIABLE_USER_CLASS)) {
			low[num].type = low[0].type;
			low[num].data.i[0] = low[0].data.i[0];
			for(int i = 0; i < num; i++) {
				const Variable &from = vars[slots[i]];
				low[i].type = from.type;
				low[i].data.i[0] = from.data.i[0];
			}
			return depth + num;
		}
	}
	int base = depth - num_args;
	unsigned int words = 0;		// or-ed tags of what moves: at most VARIABLE_FLOAT for one word
	int held = 0;				// a record or a slot passed over holds an object
	for(int i = 0; i < num_args; i++) {
		words |= (unsigned int)stack[base + i].type;
		if(((PLAIN_TYPES >> stack[base + i].type) & 1) == 0 || args[i].value.type >= VARIABLE_USER_CLASS) return -1;
	}
	for(int i = 0; i < num; i++) {
		words |= (unsigned int)vars[slots[i]].type;
		held |= (stack[depth + i].type >= VARIABLE_USER_CLASS);
	}
	if(VELMORA_LIKELY(words <= VARIABLE_FLOAT && held == 0)) {
		for(int i = num_args - 1; i >= 0; i--) {
			Variable &to = stack[base + num + i];
			const Variable &from = stack[base + i];
			to.type = from.type;
			to.data.i[0] = from.data.i[0];
		}
		for(int i = 0; i < num; i++) {
			Variable &to = stack[base + i];
			const Variable &from = vars[slots[i]];
			to.type = from.type;
			to.data.i[0] = from.data.i[0];
		}
		return depth + num;
	}
	for(int i = num_args - 1; i >= 0; i--) swap(stack[base + num + i],stack[base + i]);
	for(int i = 0; i < num; i++) copy(stack[base + i],vars[slots[i]]);
	return depth + num;
}

/* restore_locals when every slot is good and every value plain (no count
 * changes, nothing can fail): the same copies in the same order. Ints and
 * floats move their tag and word, the result straight to its place.
 */
VELMORA_VM_INLINE int InterpreterVM::restore_plain(Interpreter *interpreter,Interpreter::VMDecoded &d,const NameSpace::NSFunction *function,int depth,Variable &scratch) {
	if(VELMORA_UNLIKELY(d.sub != function->address)) {
		d.sub = function->address;
		d.c = -1;
	}
	int num = 0;
	const int *slots = step_locals(interpreter,d,function,num);
	if(VELMORA_UNLIKELY(slots == nullptr || depth < num + 1 || scratch.type >= VARIABLE_USER_CLASS)) return -1;
	Variable *stack = interpreter->stack;
	Variable *vars = interpreter->program.variables.get();
	if(num == 1) {
		Variable &ret = stack[depth - 1];
		Variable &saved = stack[depth - 2];
		Variable &local = vars[slots[0]];
		if(VELMORA_LIKELY((unsigned int)(ret.type | saved.type) <= VARIABLE_FLOAT && local.type < VARIABLE_USER_CLASS)) {
			InterpreterVM::return_one_local(ret,saved,local);
			return depth - 1;
		}
	}
	// ints and floats over slots that hold no object: one pass to test them
	{
		const Variable *low = stack + depth - 1 - num;
		unsigned int words = (unsigned int)low[num].type;
		int held = 0;
		for(int i = 0; i < num; i++) {
			words |= (unsigned int)low[i].type;
			held |= vars[slots[i]].type;
		}
		if(VELMORA_LIKELY(words <= VARIABLE_FLOAT && held < VARIABLE_USER_CLASS)) {
			int type = low[num].type;
			int word = low[num].data.i[0];
			for(int i = num - 1; i >= 0; i--) {
				Variable &to = vars[slots[i]];
				to.type = low[i].type;
				to.data.i[0] = low[i].data.i[0];
			}
			stack[depth - 1 - num].type = type;
			stack[depth - 1 - num].data.i[0] = word;
			return depth - num;
		}
	}
	unsigned int words = (unsigned int)stack[depth - 1].type;
	int plain = (PLAIN_TYPES >> stack[depth - 1].type) & 1;
	for(int i = 0; i < num; i++) {
		const Variable &saved = stack[depth - 2 - i];
		words |= (unsigned int)saved.type;
		plain &= (PLAIN_TYPES >> saved.type) & 1;
		plain &= (vars[slots[num - 1 - i]].type < VARIABLE_USER_CLASS);
	}
	if(VELMORA_UNLIKELY(plain == 0)) return -1;
	if(VELMORA_LIKELY(words <= VARIABLE_FLOAT)) {
		int type = stack[depth - 1].type;
		int word = stack[depth - 1].data.i[0];
		depth--;
		for(int i = num - 1; i >= 0; i--) {
			Variable &to = vars[slots[i]];
			const Variable &from = stack[--depth];
			to.type = from.type;
			to.data.i[0] = from.data.i[0];
		}
		Variable &ret = stack[depth++];
		ret.type = type;
		ret.data.i[0] = word;
		return depth;
	}
	copy(scratch,stack[--depth]);
	for(int i = num - 1; i >= 0; i--) copy(vars[slots[i]],stack[--depth]);
	copy(stack[depth++],scratch);
	return depth;
}

/* callf and ret as decoded steps (see K_CALLF): the function id, and the
 * address after the instruction.
 */
void InterpreterVM::decode_call(Interpreter::VMDecoded &d,const int *op,int ip) {
	d.kind = (op[0] == OP_CALLF) ? K_CALLF : K_RET;
	d.a = (op[0] == OP_CALLF) ? op[1] : -1;
	d.sub = -1;
	d.c = -1;
	d.pad = -1;
	d.next = ip + 1 + bytecodeSize(op[0]);
}

/* What a callf step keeps of its function (see K_CALLF): looked up again
 * as the variables grow; a function of one argument and one local keeps
 * its record while no function record moves (site_generation).
 */
void InterpreterVM::keep_call(Interpreter *interpreter,Interpreter::VMDecoded &d,NameSpace::NSFunction *function) {
	static_assert(offsetof(Interpreter::VMDecoded,c) == offsetof(Interpreter::VMDecoded,b) + sizeof(int) && sizeof(function) <= 2 * sizeof(int),
		"a record's pointer in b and c");
	int num_vars = interpreter->program.variables.size();
	if(d.sub != num_vars) {
		d.sub = num_vars;
		d.pad = single_local(interpreter,function,1);
		d.c = -1;
	}
	if(d.pad >= 0) {
		memcpy(&d.b,&function,sizeof(function));
		d.e = (int)site_generation;
		// an entry that pops the argument into the local: the K_CALLF1 step
		// does that popv itself while the entry stays (yield moves it)
		int entry = function->entry_address;
		const Vector<int> &code = interpreter->program.code;
		if((unsigned int)entry + 2u < (unsigned int)code.size() && code[entry] == OP_POPV && code[entry + 1] == d.pad) {
			d.kind = K_CALLF1;
			d.a = entry;
		}
	}
}

void InterpreterVM::unkeep_call(Interpreter::VMDecoded &d,int id) {
	d.kind = K_CALLF;
	d.a = id;
	d.sub = -1;
	d.c = -1;
	d.pad = -1;
}

/* A ret of a function of one local keeps the function's record, checked
 * against the running frame's.
 */
int InterpreterVM::keep_ret(Interpreter::VMDecoded &d,NameSpace::NSFunction *function) {
	// the local as a byte offset into the variables
	if((unsigned int)d.pad >= 0x7fffffffu / (unsigned int)sizeof(Variable)) return 0;
	d.kind = K_RET1;
	d.pad *= (int)sizeof(Variable);
	memcpy(&d.b,&function,sizeof(function));
	d.e = (int)site_generation;
	return 1;
}

void InterpreterVM::unkeep_ret(Interpreter::VMDecoded &d) {
	d.kind = K_RET;
	d.sub = -1;
	d.a = -1;
	d.c = -1;
	d.pad = -1;
}

/* The slot of a function's one local for the quickest call and return
 * steps: -1 when it has more or none, a slot is bad, or (argument) the
 * function has other than one argument. A function's slots change only as
 * the variables grow, which the steps check.
 */
int InterpreterVM::single_local(Interpreter *interpreter,const NameSpace::NSFunction *function,int argument) {
	int num = 0;
	int bad = 0;
	const int *slots = get_locals(interpreter,function,num,bad);
	if(bad || num != 1) return -1;
	if(argument && function->arguments.size() != 1) return -1;
	return slots[0];
}

/******************************************************************************\
*
* Decoded steps
*
\******************************************************************************/

/* The decoded form follows the code: a change of its size (a compiled
 * expression, a failed one cut off) drops every step, as clear() does.
 * Only the blocks of the storage that got steps since the last reset are
 * cleared, also those beyond the code's end (it may grow over them again),
 * and the storage never cleared yet: a load runs few of its instructions.
 * The blocks are small: the top-level code of a load steps over every
 * function body, so big ones would clear the whole storage each time.
 */
namespace {
	enum {
		DECODED_BLOCK = 2,						// entries per bit of the used set (a cache line)
		DECODED_WORD = DECODED_BLOCK * 64,		// entries per word of the used set
	};
}

void InterpreterVM::reset_decoded(Interpreter *interpreter) {
	Vector<Interpreter::VMDecoded> &decoded = interpreter->vm.decoded;
	Vector<unsigned long long> &used = interpreter->vm.decoded_used;
	int size = interpreter->program.code.size();
	if(decoded.getCapacity() < size) {
		// new storage: nothing in it is known
		used.clear();
		interpreter->vm.decoded_zeroed = 0;
	}
	decoded.resize(size);
	Interpreter::VMDecoded *d = decoded.get();
	int zeroed = interpreter->vm.decoded_zeroed;
	for(int i = 0; i < used.size(); i++) {
		unsigned long long bits = used[i];
		used[i] = 0;
		// each run of marked blocks is cleared at once: code that ran whole
		// marks long runs
		while(bits) {
			int first = __builtin_ctzll(bits);
			unsigned long long rest = ~(bits >> first);
			int run = (rest == 0) ? 64 - first : __builtin_ctzll(rest);
			bits = (first + run >= 64) ? 0 : bits & (~0ull << (first + run));
			int from = (i * 64 + first) * DECODED_BLOCK;
			int num = run * DECODED_BLOCK;
			if(zeroed - from < num) num = zeroed - from;
			if(num > 0) memset(d + from,0,sizeof(Interpreter::VMDecoded) * num);
		}
	}
	if(size > zeroed) {
		memset(d + zeroed,0,sizeof(Interpreter::VMDecoded) * (size - zeroed));
		zeroed = size;
	}
	interpreter->vm.decoded_zeroed = zeroed;
	int words = (zeroed + DECODED_WORD - 1) / DECODED_WORD;
	for(int i = used.size(); i < words; i++) used.append(0);
	new_site_generation();
}

/* Notes the block of a step about to be decoded. An address outside the
 * known storage would make the next reset clear all of it.
 */
void InterpreterVM::mark_decoded(Interpreter *interpreter,int ip) {
	Vector<unsigned long long> &used = interpreter->vm.decoded_used;
	unsigned int block = (unsigned int)ip / (unsigned int)DECODED_BLOCK;
	if(block / 64u < (unsigned int)used.size()) used[block / 64u] |= 1ull << (block % 64u);
	else interpreter->vm.decoded_zeroed = 0;
}

/* The loop and chain steps hold their values as byte offsets into the
 * tables (no scaling where they run) and only targets inside the code, so
 * that they go on to the next step unchecked.
 */
static inline int fits_offsets(unsigned int num_vars,unsigned int num_consts) {
	unsigned int limit = 0x7fffffffu / (unsigned int)sizeof(Variable);
	return num_vars < limit && num_consts < limit;
}
static inline int offset_of(int index) {
	return index * (int)sizeof(Variable);
}

/* incv, then the jump back to the loop's test: when the test is two values
 * compared and a conditional jump, the step runs it too.
 */
void InterpreterVM::decode_loop(Interpreter::VMDecoded &d,const int *c,unsigned int size,unsigned int num_vars,unsigned int num_consts) {
	unsigned int t = (unsigned int)d.next;
	if(t >= size || size - t <= 7 || !fits_offsets(num_vars,num_consts)) return;
	const int *op = c + t;
	if(op[0] != OP_PUSHV || (unsigned int)op[1] >= num_vars) return;
	if(op[2] != OP_PUSHV && op[2] != OP_PUSHC) return;
	int vc = (op[2] == OP_PUSHC);
	if((unsigned int)op[3] >= (vc ? num_consts : num_vars)) return;
	// by operator, in the order of eq to gt and of jeq to jgt
	static const int kinds[] = { K_LOOP_EQ_VV, K_LOOP_NE_VV, K_LOOP_LE_VV, K_LOOP_GE_VV, K_LOOP_LT_VV, K_LOOP_GT_VV };
	static const int opposites[] = { K_LOOP_NE_VV, K_LOOP_EQ_VV, K_LOOP_GT_VV, K_LOOP_LT_VV, K_LOOP_GE_VV, K_LOOP_LE_VV };
	int kind = -1;
	int target = op[5];
	int next = (int)t + 6 + (op[6] == OP_NOP);
	if(op[4] >= OP_JEQ && op[4] <= OP_JGT) {
		kind = kinds[op[4] - OP_JEQ];
	} else if(op[4] >= OP_EQ && op[4] <= OP_GT && op[5] == OP_JZ) {
		// a comparison and jz, the test of while and for: on two ints (the
		// only values the step takes) jumping when a < b is false is
		// jumping when a >= b
		kind = opposites[op[4] - OP_EQ];
		target = op[6];
		next = (int)t + 7;
	}
	if(kind == -1 || (unsigned int)target >= size) return;
	if(vc) kind += K_LOOP_LT_VC - K_LOOP_LT_VV;
	d.kind = kind;
	d.sub = (int)t;
	d.a = offset_of(d.a);
	d.b = offset_of(op[1]);
	d.e = offset_of(op[3]);
	d.c = target;
	d.next = next;
}

/* pushv, two more values and two operators of + - * %, then popv: the
 * values are read where they lie and only the result is stored. op[10]
 * lies inside the code.
 */
int InterpreterVM::decode_chain(Interpreter::VMDecoded &d,const int *op,int ip,unsigned int num_vars,unsigned int num_consts) {
	auto is_push = [](int code) { return code == OP_PUSHV || code == OP_PUSHC; };
	auto operator_of = [](int code) -> int {
		switch(code) {
			case OP_ADD: return CHAIN_ADD;
			case OP_SUB: return CHAIN_SUB;
			case OP_MUL: return CHAIN_MUL;
			case OP_MOD: return CHAIN_MOD;
			default: return -1;
		}
	};
	auto operand_ok = [&](const int *push) { return (unsigned int)push[1] < ((push[0] == OP_PUSHC) ? num_consts : num_vars); };
	if(!fits_offsets(num_vars,num_consts)) return 0;
	if(op[8] != OP_POPV || (unsigned int)op[9] >= num_vars || !is_push(op[2]) || !operand_ok(op + 2)) return 0;
	const int *second = nullptr;
	int kind = -1;
	int first = -1;
	int last = operator_of(op[7]);
	if(is_push(op[4]) && operator_of(op[6]) >= 0) {
		kind = K_CHAIN_R;
		second = op + 4;
		first = operator_of(op[6]);
	} else if(is_push(op[5]) && operator_of(op[4]) >= 0) {
		kind = K_CHAIN_L;
		second = op + 5;
		first = operator_of(op[4]);
	}
	if(kind == -1 || last < 0 || !operand_ok(second)) return 0;
	d.kind = kind;
	d.a = offset_of(op[1]);
	d.b = offset_of(op[3]);
	d.e = offset_of(second[1]);
	d.c = offset_of(op[9]);
	d.sub = first * 4 + last;
	if(op[2] == OP_PUSHC) d.sub |= CHAIN_B_CONST;
	if(second[0] == OP_PUSHC) d.sub |= CHAIN_E_CONST;
	d.next = ip + 10;
	return 1;
}

/* The same patterns, in the same order, as the dispatch loop's fused steps
 * read from the words (see OP_PUSHV there); anything not taken here, or with
 * an operand outside its table, stays K_GENERIC and the loop checks it.
 */
void InterpreterVM::decode(Interpreter::VMDecoded &d,const int *c,unsigned int size,int ip,unsigned int num_vars,unsigned int num_consts) {
	d.kind = K_GENERIC;
	d.sub = 0;
	d.a = d.b = 0;
	d.c = d.e = -1;
	d.next = ip;
	unsigned int u = (unsigned int)ip;
	if(u >= size) return;
	const int *op = c + ip;
	int length = bytecodeSize(op[0]);
	if(length < 0 || u + (unsigned int)length >= size) return;
	unsigned int fuse = (size > 6) ? size - 6 : 0u;
	unsigned int fuse8 = (size > 8) ? size - 8 : 0u;
	#define VAR_OK(I) ((unsigned int)(I) < num_vars)
	#define CONST_OK(I) ((unsigned int)(I) < num_consts)
	switch(op[0]) {
		case OP_PUSHC:
			if(!CONST_OK(op[1])) return;
			d.kind = K_PUSHC;
			d.a = op[1];
			d.next = ip + 2;
			if(u + 2 < size) {
				switch(op[2]) {
					case OP_MOD: case OP_BAND: case OP_BXOR: case OP_BOR:
					case OP_EQ: case OP_NE: case OP_LE: case OP_GE: case OP_LT: case OP_GT:
						d.kind = K_TOP_OPC;
						d.sub = op[2];
						d.next = ip + 3;
						break;
					default:
						break;
				}
			}
			return;
		case OP_POPV:
			// the call steps go on after it unchecked: a popv that ends the code stays generic
			if(!VAR_OK(op[1]) || u + 2 >= size) return;
			d.kind = K_POPV;
			d.a = op[1];
			d.next = ip + 2;
			return;
		case OP_JMP:
		case OP_GOTO:
			d.kind = K_JMP;
			d.c = op[1];
			d.next = op[1];
			return;
		case OP_INCV:
		case OP_DECV:
			if(!VAR_OK(op[1])) return;
			d.kind = (op[0] == OP_INCV) ? K_INCV : K_DECV;
			d.a = op[1];
			d.next = (op[0] == OP_INCV && u < fuse && op[2] == OP_JMP) ? op[3] : ip + 2;
			if(d.kind == K_INCV && d.next != ip + 2) decode_loop(d,c,size,num_vars,num_consts);
			return;
		case OP_POPX:
			if(u + 4 < size && op[1] == OP_POPUC && op[3] == OP_POP && op[4] == OP_PUSHX) {
				d.kind = K_LEAVE;
				d.a = op[2];
				d.next = ip + 5;
				if(u + 6 < size && op[5] == OP_POPV && VAR_OK(op[6])) d.c = op[6];
			}
			return;
		case OP_CALLF:
		case OP_RET:
			decode_call(d,op,ip);
			return;
		case OP_CALLUCF:
			d.kind = K_CALLUCF;
			d.b = 0;
			d.next = ip + 4;
			return;
		case OP_ADD:
		case OP_SUB:
		case OP_MUL:
			// a store after it, as the instruction switch reads the words
			d.sub = op[0];
			d.kind = K_ARITH;
			d.next = ip + 1;
			if(u < fuse && op[1] == OP_POPV) {
				if(!VAR_OK(op[2])) {
					d.kind = K_GENERIC;
					d.next = ip;
					return;
				}
				d.c = op[2];
				d.next = ip + 3;
			} else if(u + 1 < size && op[1] == OP_RET) {
				d.kind = K_ARITH_RET;
			}
			return;
		case OP_PUSHV:
			break;
		default:
			return;
	}
	
	// pushv
	if(!VAR_OK(op[1])) return;
	d.a = op[1];
	if(decode_method(d,c,size,ip,num_vars,num_consts)) return;
	if(u + 10 < size && decode_chain(d,op,ip,num_vars,num_consts)) return;
	if(u < fuse && (op[2] == OP_PUSHV || op[2] == OP_PUSHC)) {
		int vc = (op[2] == OP_PUSHC);
		if(vc ? !CONST_OK(op[3]) : !VAR_OK(op[3])) return;
		d.b = op[3];
		switch(op[4]) {
			case OP_JLT: d.kind = K_JLT_VV; break;
			case OP_JGT: d.kind = K_JGT_VV; break;
			case OP_JLE: d.kind = K_JLE_VV; break;
			case OP_JGE: d.kind = K_JGE_VV; break;
			case OP_JEQ: d.kind = K_JEQ_VV; break;
			case OP_JNE: d.kind = K_JNE_VV; break;
			case OP_LT: case OP_GT: case OP_LE: case OP_GE: case OP_EQ: case OP_NE:
			case OP_ADD: case OP_SUB: case OP_MUL: case OP_MOD:
				d.sub = op[4];
				break;
			default:
				// a plain push: no fused step reads these words
				d.kind = K_PUSHV;
				d.next = ip + 2;
				return;
		}
		if(d.kind != K_GENERIC) {
			// values as byte offsets, both targets inside the code: the
			// step goes on unchecked; any other jump runs the pushes as they stand
			int next = ip + 6 + (op[6] == OP_NOP);
			if(!fits_offsets(num_vars,num_consts) || (unsigned int)op[5] >= size || (unsigned int)next >= size) {
				d.kind = K_PUSHV;
				d.next = ip + 2;
				return;
			}
			if(vc) d.kind += K_JLT_VC - K_JLT_VV;
			d.a = offset_of(d.a);
			d.b = offset_of(d.b);
			d.c = op[5];
			d.next = next;
			return;
		}
		// a float or vector result goes to the store that follows, or the stack
		if(op[5] == OP_POPV) {
			if(!VAR_OK(op[6])) return;
			d.e = op[6];
		}
		switch(op[5]) {
			case OP_JZ: d.kind = K_INT_VV_JZ; d.c = op[6]; d.next = ip + 7; break;
			case OP_JNZ: d.kind = K_INT_VV_JNZ; d.c = op[6]; d.next = ip + 7; break;
			case OP_POPV: d.kind = K_INT_VV_POPV; d.c = op[6]; d.next = ip + 7; break;
			default:
				d.kind = K_INT_VV_PUSH;
				d.next = ip + 5;
				if(u < fuse8 && (op[5] == OP_ADD || op[5] == OP_SUB || op[5] == OP_MUL)) {
					if(op[6] == OP_POPV && !VAR_OK(op[7])) {
						// a store to no variable: the pushes run as they stand
						d.kind = K_PUSHV;
						d.next = ip + 2;
						d.sub = 0;
						d.e = -1;
						return;
					}
					d.sub |= op[5] << 8;
					d.c = (op[6] == OP_POPV) ? op[7] : -1;
				} else if(u + 6 < size && op[5] == OP_CALLF) {
					d.sub |= PUSH_CALLF << 8;
				}
				break;
		}
		if(vc) d.kind += 1;
		// the operator steps read their values as byte offsets
		if(!fits_offsets(num_vars,num_consts)) {
			d.kind = K_PUSHV;
			d.next = ip + 2;
			d.sub = 0;
			d.c = -1;
			d.e = -1;
			return;
		}
		d.a = offset_of(d.a);
		d.b = offset_of(d.b);
		if(d.kind >= K_INT_VV_POPV && d.kind <= K_INT_VC_PUSH) {
			int first = -1;
			switch(op[4]) {
				case OP_ADD: first = K_ADD_VV_POPV; break;
				case OP_SUB: first = K_SUB_VV_POPV; break;
				case OP_MUL: first = K_MUL_VV_POPV; break;
				case OP_MOD: first = K_MOD_VV_POPV; break;
				default: break;
			}
			if(first != -1) d.kind = first + (d.kind - K_INT_VV_POPV);
			if((d.sub >> 8) == PUSH_CALLF) {
				if(d.kind == K_ADD_VC_PUSH) d.kind = K_ADD_VC_CALLF;
				else if(d.kind == K_SUB_VC_PUSH) d.kind = K_SUB_VC_CALLF;
			}
		}
		return;
	}
	if(u < fuse && (op[2] == OP_ADD || op[2] == OP_SUB || op[2] == OP_MUL)) {
		if(op[3] == OP_POPV && !VAR_OK(op[4])) return;
		d.kind = K_VOP;
		d.sub = op[2];
		d.c = (op[3] == OP_POPV) ? op[4] : -1;
		d.next = (op[3] == OP_POPV) ? ip + 5 : ip + 3;
		return;
	}
	d.kind = K_PUSHV;
	d.next = ip + 2;
	// the ret step compares its local with a as byte offsets
	if(u + 2 < size && op[2] == OP_RET && fits_offsets(num_vars,num_consts)) {
		d.kind = K_PUSHV_RET;
		d.a = offset_of(d.a);
	}
	#undef VAR_OK
	#undef CONST_OK
}

/* profiler: a native call measured from its start to its return; a call
 * that fails ends its measurement before the error goes on.
 */
static void run_extern_profiled(Interpreter *interpreter,ExternFunctionBase *function) {
	interpreter->getAnalyzer()->beginExternFunction(function);
	try {
		function->run(interpreter);
	} catch(const char*) {
		if(interpreter->getAnalyzer()) interpreter->getAnalyzer()->leaveExternFunction(function);
		throw;
	}
	if(interpreter->getAnalyzer()) interpreter->getAnalyzer()->leaveExternFunction(function);
}

/******************************************************************************\
*
* The dispatch loop
*
\******************************************************************************/

/*
 */
void Interpreter::run(int address) {
	run_frame(address,-1);
}

#if defined(__GNUC__)
	#define VELMORA_THREADED_DISPATCH 1
#else
	#define VELMORA_THREADED_DISPATCH 0
#endif

int InterpreterVM::portable_dispatch = 0;
int InterpreterVM::plain_steps = 0;

/* A run entered at a function (a call by name from native code) counts in
 * the function's depth like any call, so that a recursion below it saves
 * the entry's locals, and a function already running further down keeps its
 * locals below the new arguments.
 */
void Interpreter::run_frame(int address,int function_id) {
	#if VELMORA_THREADED_DISPATCH
		if(VELMORA_LIKELY(InterpreterVM::portable_dispatch == 0)) {
			run_loop<1>(address,function_id);
			return;
		}
	#endif
	run_loop<0>(address,function_id);
}

/* Each instruction keeps its own dispatch jump (the build turns cross-jumping
 * off for this file), which predicts far better than one shared jump.
 *
 * The value stack's depth lives in a local while the loop runs, so that the
 * stores of values do not make the compiler read it again: it is written
 * back (SYNC) before anything that may read it or fail, and read again
 * (RESYNC) after anything that may change it.
 */
template <int threaded>
void Interpreter::run_loop(int address,int function_id) {
	
	NestedRun nested;
	
	InterpreterVM::Frame frames[NUM_FRAMES];
	ptrdiff_t frame = 0;		// a full-width index: no widening at each step
	frames[0].address = address;
	frames[0].function = nullptr;
	if(function_id != -1) {
		NameSpace::NSFunction *f = InterpreterVM::get_function(this,function_id);
		if(f->depth > 0) InterpreterVM::save_locals(this,f);
		f->depth++;
		frames[0].function = f;
		address = f->entry_address;
	}
	
	// the two registers and a value in transit
	Variable x;
	Variable y;
	Variable scratch;
	
	// tables, read again after anything that may compile code
	const int *c = nullptr;
	unsigned int safe = 0;
	unsigned int fuse = 0;
	unsigned int fuse8 = 0;
	Variable *vars = nullptr;
	unsigned int num_vars = 0;
	const Variable *consts = nullptr;
	unsigned int num_consts = 0;
	VMDecoded *dec = nullptr;
	unsigned int num_dec = 0;
	const VMDecoded *ds = nullptr;
	const Variable *fv = nullptr;		// the right operand of a float step
	int arg_value = 0;				// an int pushed for the callf after its step
	
	#define RELOAD() { \
		c = program.code.get(); \
		safe = (program.code.size() > 3) ? (unsigned int)(program.code.size() - 3) : 0u; \
		fuse = (program.code.size() > 6) ? (unsigned int)(program.code.size() - 6) : 0u; \
		fuse8 = (program.code.size() > 8) ? (unsigned int)(program.code.size() - 8) : 0u; \
		vars = program.variables.get(); \
		num_vars = (unsigned int)program.variables.size(); \
		consts = program.constants.get(); \
		num_consts = (unsigned int)program.constants.size(); \
		if(VELMORA_UNLIKELY(vm.decoded.size() != program.code.size())) InterpreterVM::reset_decoded(this); \
		dec = vm.decoded.get(); \
		num_dec = (InterpreterVM::plain_steps == 0) ? (unsigned int)vm.decoded.size() : 0u; \
	}
	#define SYNC() (this->depth = depth)
	#define RESYNC() (depth = this->depth)
	// a call that may use the stack or fail
	#define OUT(CALL) { SYNC(); CALL; RESYNC(); }
	#define VAR(I) (*(VELMORA_LIKELY((unsigned int)(I) < num_vars) ? &vars[I] : (SYNC(),bad_variable(I),(Variable*)nullptr)))
	#define CONST(I) (*(VELMORA_LIKELY((unsigned int)(I) < num_consts) ? &consts[I] : (SYNC(),bad_constant(I),(const Variable*)nullptr)))
	#define NEED(N) if(VELMORA_UNLIKELY(depth < (N))) { SYNC(); InterpreterVM::stack_underflow(); }
	#define ROOM(N) if(VELMORA_UNLIKELY(depth + (N) > STACK_SIZE)) { SYNC(); InterpreterVM::stack_overflow(); }
	#define INT_OF(V) (VELMORA_LIKELY((V).type == VARIABLE_INT) ? (V).data.i[0] : (SYNC(),(V).getIntSafe()))
	#define TOP (stack[depth - 1])
	#define SECOND (stack[depth - 2])
	
	int ip = address;
	NameSpace::NSFunction *function = nullptr;
	int depth = this->depth;
	Variable *const stack = this->stack;
	
	try {
		
		// profiler: a function entered from native code starts its call here
		if(VELMORA_UNLIKELY(analyzer != nullptr) && frames[0].function) analyzer->beginUserFunction(frames[0].function);
		
		RELOAD();
		
		#if VELMORA_THREADED_DISPATCH
		// threaded dispatch: each instruction jumps to the next one's code
		static const void *const dispatch[NUM_OPCODES] = {
		&&L_OP_NOP,
		&&L_OP_PUSHX,
		&&L_OP_PUSHY,
		&&L_OP_PUSHC,
		&&L_OP_PUSHV,
		&&L_OP_PUSHVE,
		&&L_OP_PUSHVS,
		&&L_OP_PUSHEV,
		&&L_OP_PUSHEVE,
		&&L_OP_PUSHEVS,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OP_POP,
		&&L_OP_POPX,
		&&L_OP_POPY,
		&&L_OP_POPV,
		&&L_OP_POPVE,
		&&L_OP_POPVS,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OP_CALL,
		&&L_OP_CALLF,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OP_CALLEF,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OBJECT,
		&&L_OP_INV,
		&&L_OP_ONE,
		&&L_OP_NEG,
		&&L_OP_INC,
		&&L_OP_DEC,
		&&L_OP_INCV,
		&&L_OP_DECV,
		&&L_OP_MUL,
		&&L_OP_DIV,
		&&L_OP_MOD,
		&&L_OP_ADD,
		&&L_OP_SUB,
		&&L_OP_SHL,
		&&L_OP_SHR,
		&&L_OP_EQ,
		&&L_OP_NE,
		&&L_OP_LE,
		&&L_OP_GE,
		&&L_OP_LT,
		&&L_OP_GT,
		&&L_OP_BAND,
		&&L_OP_BXOR,
		&&L_OP_BOR,
		&&L_OP_JMP,
		&&L_OP_JZ,
		&&L_OP_JNZ,
		&&L_OP_JEQ,
		&&L_OP_JNE,
		&&L_OP_JLE,
		&&L_OP_JGE,
		&&L_OP_JLT,
		&&L_OP_JGT,
		&&L_OP_GOTO,
		&&L_OP_GOTOD,
		&&L_OP_YIELD,
		&&L_OP_WAIT,
		&&L_OP_RET,
		&&L_OP_SWITCH,
		&&L_OP_FORLC,
		&&L_OP_FORLS,
		&&L_OP_FOREI,
		&&L_OP_FORES,
		&&L_OP_FOREKI,
		&&L_OP_FOREKS,
		&&L_OP_BREAK,
		};
		#endif
		
		/* The last words of the code hold no room for operands: there the
		 * whole instruction is checked to lie inside it.
		 */
		#define FETCH { \
			if(VELMORA_UNLIKELY((unsigned int)ip >= safe)) { SYNC(); check_address(program.code,ip); } \
			op = c + ip; \
			if(VELMORA_UNLIKELY((unsigned int)op[0] >= (unsigned int)NUM_OPCODES)) { SYNC(); unknown_opcode(op[0]); } \
		}
		#if VELMORA_THREADED_DISPATCH
			#define NEXT { if constexpr(threaded != 0) { if(VELMORA_LIKELY((unsigned int)ip < num_dec)) { ds = dec + ip; goto *steps[ds->kind]; } goto L_GENERIC; } else continue; }
		#else
			#define NEXT continue
		#endif
		
		#if VELMORA_THREADED_DISPATCH
		static const void *const steps[InterpreterVM::NUM_KINDS] = {
			&&L_K_UNDECODED, &&L_GENERIC, &&L_K_PUSHV, &&L_K_PUSHC, &&L_K_POPV, &&L_K_JMP, &&L_K_INCV, &&L_K_DECV,
			&&L_K_JLT_VV, &&L_K_JGT_VV, &&L_K_JLE_VV, &&L_K_JGE_VV, &&L_K_JEQ_VV, &&L_K_JNE_VV,
			&&L_K_JLT_VC, &&L_K_JGT_VC, &&L_K_JLE_VC, &&L_K_JGE_VC, &&L_K_JEQ_VC, &&L_K_JNE_VC,
			&&L_K_INT_VV_JZ, &&L_K_INT_VC_JZ, &&L_K_INT_VV_JNZ, &&L_K_INT_VC_JNZ,
			&&L_K_INT_VV_POPV, &&L_K_INT_VC_POPV, &&L_K_INT_VV_PUSH, &&L_K_INT_VC_PUSH,
			&&L_K_ADD_VV_POPV, &&L_K_ADD_VC_POPV, &&L_K_ADD_VV_PUSH, &&L_K_ADD_VC_PUSH,
			&&L_K_SUB_VV_POPV, &&L_K_SUB_VC_POPV, &&L_K_SUB_VV_PUSH, &&L_K_SUB_VC_PUSH,
			&&L_K_MUL_VV_POPV, &&L_K_MUL_VC_POPV, &&L_K_MUL_VV_PUSH, &&L_K_MUL_VC_PUSH,
			&&L_K_MOD_VV_POPV, &&L_K_MOD_VC_POPV, &&L_K_MOD_VV_PUSH, &&L_K_MOD_VC_PUSH,
			&&L_K_VOP, &&L_K_LEAVE,
			&&L_K_LOOP_LT_VV, &&L_K_LOOP_GT_VV, &&L_K_LOOP_LE_VV, &&L_K_LOOP_GE_VV, &&L_K_LOOP_EQ_VV, &&L_K_LOOP_NE_VV,
			&&L_K_LOOP_LT_VC, &&L_K_LOOP_GT_VC, &&L_K_LOOP_LE_VC, &&L_K_LOOP_GE_VC, &&L_K_LOOP_EQ_VC, &&L_K_LOOP_NE_VC,
			&&L_K_CHAIN_R, &&L_K_CHAIN_L,
			&&L_K_CALLF, &&L_K_RET,
			&&L_K_CALLUCF,
			&&L_K_PUSHV_RET, &&L_K_ARITH, &&L_K_ARITH_RET,
			&&L_K_METHOD,
			&&L_K_CALLF1, &&L_K_RET1,
			&&L_K_ADD_VC_CALLF, &&L_K_SUB_VC_CALLF,
			&&L_K_TOP_OPC,
		};
		#endif
		
		const int *op = c;
		
		for(;;) {
			
			/* The decoded step at this address; the instructions it does not
			 * cover, and values of other kinds than it expects, go on to the
			 * instruction switch below.
			 */
			if(VELMORA_LIKELY((unsigned int)ip < num_dec)) {
				ds = dec + ip;
				#if VELMORA_THREADED_DISPATCH
					if constexpr(threaded != 0) goto *steps[ds->kind];
				#endif
				switch(ds->kind) {
					
					case InterpreterVM::K_UNDECODED: L_K_UNDECODED:
						InterpreterVM::mark_decoded(this,ip);
						InterpreterVM::decode(dec[ip],c,num_dec,ip,num_vars,num_consts);
						NEXT;
					
					/* Steps of a fixed length go on by adding it to ip rather
					 * than reading their record's next: the next step's record
					 * is then found without waiting on a load, which chained
					 * step after step through a loop.
					 */
					case InterpreterVM::K_PUSHV: L_K_PUSHV: {
						ROOM(1);
						InterpreterVM::copy(stack[depth++],vars[ds->a]);
						ip += 2;
						NEXT;
					}
					case InterpreterVM::K_PUSHC: L_K_PUSHC: {
						ROOM(1);
						InterpreterVM::copy(stack[depth++],consts[ds->a]);
						ip += 2;
						NEXT;
					}
					/* The stack's top with an int constant: ints only, a
					 * remainder by a positive number, and a slot above the top
					 * that holds no object, where the push would have left
					 * the constant; anything else runs the pushc and the
					 * operator the long way.
					 */
					case InterpreterVM::K_TOP_OPC: L_K_TOP_OPC: {
						if(VELMORA_UNLIKELY(depth < 1 || depth >= STACK_SIZE)) goto L_GENERIC;
						Variable &a = stack[depth - 1];
						Variable &above = stack[depth];
						const Variable &b = consts[ds->a];
						if(VELMORA_UNLIKELY((a.type | b.type) != VARIABLE_INT || above.type >= VARIABLE_USER_CLASS)) goto L_GENERIC;
						int l = a.data.i[0];
						int r = b.data.i[0];
						int ret;
						switch(ds->sub) {
							case OP_MOD:
								if(VELMORA_UNLIKELY(r <= 0)) goto L_GENERIC;
								ret = l % r;
								break;
							case OP_BAND: ret = l & r; break;
							case OP_BXOR: ret = l ^ r; break;
							case OP_BOR: ret = l | r; break;
							case OP_EQ: ret = (l == r); break;
							case OP_NE: ret = (l != r); break;
							case OP_LE: ret = (l <= r); break;
							case OP_GE: ret = (l >= r); break;
							case OP_LT: ret = (l < r); break;
							default: ret = (l > r); break;
						}
						above.type = VARIABLE_INT;
						above.data.i[0] = r;
						a.data.i[0] = ret;
						ip += 3;
						NEXT;
					}
					case InterpreterVM::K_POPV: L_K_POPV: {
						NEED(1);
						InterpreterVM::copy(vars[ds->a],stack[--depth]);
						ip += 2;
						NEXT;
					}
					case InterpreterVM::K_JMP: L_K_JMP:
						ip = ds->next;
						NEXT;
					case InterpreterVM::K_INCV: L_K_INCV: {
						Variable &v = vars[ds->a];
						if(VELMORA_UNLIKELY(v.type != VARIABLE_INT)) goto L_GENERIC;
						v.data.i[0] = (int)((unsigned int)v.data.i[0] + 1u);
						ip = ds->next;
						NEXT;
					}
					case InterpreterVM::K_DECV: L_K_DECV: {
						Variable &v = vars[ds->a];
						if(VELMORA_UNLIKELY(v.type != VARIABLE_INT)) goto L_GENERIC;
						v.data.i[0] = (int)((unsigned int)v.data.i[0] - 1u);
						ip = ds->next;
						NEXT;
					}
					
					/* two ints compared and the jump taken on it (a, b byte
					 * offsets; both targets lie inside the code); other kinds
					 * and a full stack run the pushes the long way
					 */
					#if VELMORA_THREADED_DISPATCH
						#define JUMP_GO { if constexpr(threaded != 0) { ds = dec + ip; goto *steps[ds->kind]; } else continue; }
					#else
						#define JUMP_GO continue;
					#endif
					#define JUMP_STEP(KIND,OPERAND,OPERATOR) \
					case InterpreterVM::KIND: L_##KIND: { \
						const Variable &l = *(const Variable*)((const char*)vars + ds->a); \
						const Variable &r = *(const Variable*)((const char*)OPERAND + ds->b); \
						if(VELMORA_UNLIKELY((l.type | r.type) != VARIABLE_INT || depth + 2 > STACK_SIZE)) goto L_GENERIC; \
						ip = (l.data.i[0] OPERATOR r.data.i[0]) ? ds->c : ds->next; \
						JUMP_GO \
					}
					JUMP_STEP(K_JLT_VV,vars,<)
					JUMP_STEP(K_JGT_VV,vars,>)
					JUMP_STEP(K_JLE_VV,vars,<=)
					JUMP_STEP(K_JGE_VV,vars,>=)
					JUMP_STEP(K_JEQ_VV,vars,==)
					JUMP_STEP(K_JNE_VV,vars,!=)
					JUMP_STEP(K_JLT_VC,consts,<)
					JUMP_STEP(K_JGT_VC,consts,>)
					JUMP_STEP(K_JLE_VC,consts,<=)
					JUMP_STEP(K_JGE_VC,consts,>=)
					JUMP_STEP(K_JEQ_VC,consts,==)
					JUMP_STEP(K_JNE_VC,consts,!=)
					#undef JUMP_STEP
					#undef JUMP_GO
					
					/* Two ints through an operator; floats and vectors through
					 * + - * go to the float step, anything else the long way.
					 */
					#define INT_OPERATOR(OPERAND) \
						const Variable &lv = *(const Variable*)((const char*)vars + ds->a); \
						const Variable &rv = *(const Variable*)((const char*)OPERAND + ds->b); \
						if(VELMORA_UNLIKELY((lv.type | rv.type) != VARIABLE_INT)) { \
							if(lv.type == VARIABLE_FLOAT || lv.type == VARIABLE_VEC3) { \
								fv = &rv; \
								goto float_step; \
							} \
							goto L_GENERIC; \
						} \
						int l = lv.data.i[0]; \
						int r = rv.data.i[0]; \
						int ret; \
						COMPUTE \
						ROOM(2);
					#define ANY_OPERATOR \
						switch(ds->sub & 0xff) { \
							case OP_LT: ret = (l < r); break; \
							case OP_GT: ret = (l > r); break; \
							case OP_LE: ret = (l <= r); break; \
							case OP_GE: ret = (l >= r); break; \
							case OP_EQ: ret = (l == r); break; \
							case OP_NE: ret = (l != r); break; \
							case OP_ADD: ret = (int)((unsigned int)l + (unsigned int)r); break; \
							case OP_SUB: ret = (int)((unsigned int)l - (unsigned int)r); break; \
							case OP_MUL: ret = (int)((unsigned int)l * (unsigned int)r); break; \
							default: \
								if(r <= 0) goto L_GENERIC; \
								ret = l % r; \
								break; \
						}
					#define COMPUTE ANY_OPERATOR
					#define INT_JUMP(KIND,OPERAND,TEST) \
					case InterpreterVM::KIND: L_##KIND: { \
						INT_OPERATOR(OPERAND) \
						ip = (ret TEST 0) ? ds->c : ds->next; \
						NEXT; \
					}
					INT_JUMP(K_INT_VV_JZ,vars,==)
					INT_JUMP(K_INT_VC_JZ,consts,==)
					INT_JUMP(K_INT_VV_JNZ,vars,!=)
					INT_JUMP(K_INT_VC_JNZ,consts,!=)
					#undef INT_JUMP
					#define INT_STORE(KIND,OPERAND) \
					case InterpreterVM::KIND: L_##KIND: { \
						INT_OPERATOR(OPERAND) \
						InterpreterVM::set_int(vars[ds->c],ret); \
						ip += 7; \
						NEXT; \
					}
					INT_STORE(K_INT_VV_POPV,vars)
					INT_STORE(K_INT_VC_POPV,consts)
					/* the result pushed; an int operator that takes it as its
					 * right operand, and a store after that, as the operators do
					 */
					#define INT_PUSH(KIND,OPERAND) \
					case InterpreterVM::KIND: L_##KIND: { \
						INT_OPERATOR(OPERAND) \
						int chain = ds->sub >> 8; \
						if(chain == InterpreterVM::PUSH_CALLF) { \
							arg_value = ret; \
							goto arg_call; \
						} \
						InterpreterVM::set_int(stack[depth++],ret); \
						if(chain != 0 && depth >= 2 && SECOND.type == VARIABLE_INT) { \
							Variable &a = SECOND; \
							unsigned int x = (unsigned int)a.data.i[0]; \
							unsigned int y = (unsigned int)ret; \
							a.data.i[0] = (int)((chain == OP_ADD) ? x + y : (chain == OP_SUB) ? x - y : x * y); \
							if(ds->c >= 0) { \
								InterpreterVM::copy(vars[ds->c],a); \
								depth -= 2; \
								ip += 8; \
							} else { \
								depth--; \
								ip += 6; \
							} \
							NEXT; \
						} \
						ip += 5; \
						NEXT; \
					}
					INT_PUSH(K_INT_VV_PUSH,vars)
					INT_PUSH(K_INT_VC_PUSH,consts)
					#undef COMPUTE
					#define COMPUTE ret = (int)((unsigned int)l + (unsigned int)r);
					INT_STORE(K_ADD_VV_POPV,vars)
					INT_STORE(K_ADD_VC_POPV,consts)
					INT_PUSH(K_ADD_VV_PUSH,vars)
					INT_PUSH(K_ADD_VC_PUSH,consts)
					#undef COMPUTE
					#define COMPUTE ret = (int)((unsigned int)l - (unsigned int)r);
					INT_STORE(K_SUB_VV_POPV,vars)
					INT_STORE(K_SUB_VC_POPV,consts)
					INT_PUSH(K_SUB_VV_PUSH,vars)
					INT_PUSH(K_SUB_VC_PUSH,consts)
					#undef COMPUTE
					#define COMPUTE ret = (int)((unsigned int)l * (unsigned int)r);
					INT_STORE(K_MUL_VV_POPV,vars)
					INT_STORE(K_MUL_VC_POPV,consts)
					INT_PUSH(K_MUL_VV_PUSH,vars)
					INT_PUSH(K_MUL_VC_PUSH,consts)
					#undef COMPUTE
					// division by zero and negative divisors go the long way for their rules
					#define COMPUTE if(VELMORA_UNLIKELY(r <= 0)) goto L_GENERIC; ret = l % r;
					INT_STORE(K_MOD_VV_POPV,vars)
					INT_STORE(K_MOD_VC_POPV,consts)
					INT_PUSH(K_MOD_VV_PUSH,vars)
					INT_PUSH(K_MOD_VC_PUSH,consts)
					#undef COMPUTE
					#undef INT_PUSH
					#undef INT_STORE
					#undef ANY_OPERATOR
					#undef INT_OPERATOR
					
					/* Floats and vectors through + - and *, as the operators
					 * compute them; a float result is one word, like a float
					 * store, a vector takes the whole payload of the left value.
					 */
					float_step: {
						const Variable &v = *(const Variable*)((const char*)vars + ds->a);
						const Variable &b = *fv;
						int sub = ds->sub & 0xff;
						if(sub != OP_ADD && sub != OP_SUB && sub != OP_MUL) goto L_GENERIC;
						if(v.type == VARIABLE_FLOAT && b.type == VARIABLE_FLOAT) {
							double l = v.data.f[0];
							double r = b.data.f[0];
							float ret = (float)((sub == OP_ADD) ? l + r : (sub == OP_SUB) ? l - r : l * r);
							ROOM(2);
							Variable &o = (ds->e >= 0) ? vars[ds->e] : stack[depth++];
							if(VELMORA_LIKELY(o.type < VARIABLE_USER_CLASS)) {
								o.type = VARIABLE_FLOAT;
								o.data.f[0] = ret;
							} else {
								o.setFloat(ret);
							}
							ip += (ds->e >= 0) ? 7 : 5;
							NEXT;
						}
						Variable::Payload ret;
						memcpy(&ret,&v.data,sizeof(ret));
						int type = v.type;
						if(v.type == VARIABLE_VEC3 && b.type == VARIABLE_VEC3 && sub != OP_MUL) {
							if(sub == OP_ADD) ret.v3 += b.data.v3;
							else ret.v3 -= b.data.v3;
						} else if(v.type == VARIABLE_VEC3 && b.type == VARIABLE_FLOAT && sub == OP_MUL) {
							ret.v3 *= b.data.f[0];
						} else {
							goto L_GENERIC;
						}
						ROOM(2);
						Variable &o = (ds->e >= 0) ? vars[ds->e] : stack[depth++];
						if(VELMORA_LIKELY(o.type < VARIABLE_USER_CLASS)) {
							o.type = type;
							memcpy(&o.data,&ret,sizeof(ret));
						} else {
							Variable value;
							value.type = type;
							memcpy(&value.data,&ret,sizeof(ret));
							o.set(value);
						}
						ip += (ds->e >= 0) ? 7 : 5;
						NEXT;
					}
					
					// the step after a callee's leading popv, which lies inside the code
					#if VELMORA_THREADED_DISPATCH
						#define ENTER(TARGET) { ip = (TARGET); if constexpr(threaded != 0) { ds = dec + ip; goto *steps[ds->kind]; } else continue; }
					#else
						#define ENTER(TARGET) { ip = (TARGET); continue; }
					#endif
					
					/* The int a push step computed, as the argument of the
					 * callf after it: into the one local of a recursive call
					 * as K_CALLF moves it, the caller's value below it and a
					 * copy above the top; anything else pushes it and runs the
					 * callf's own step. The pushes' room is checked.
					 */
					// the short way of arg_call, value an int in a local
					#define ARG_CALL_FAST(value) { \
						const VMDecoded *cs = dec + ds->next; \
						if(VELMORA_LIKELY(cs->kind == InterpreterVM::K_CALLF1 && cs->e == (int)InterpreterVM::site_generation && cs->sub == (int)num_vars)) { \
							NameSpace::NSFunction *f = InterpreterVM::kept_function(*cs); \
							if(VELMORA_LIKELY(analyzer == nullptr && frame + 1 < NUM_FRAMES && f->depth > 0 && f->entry_address == cs->a)) { \
								Variable &low = stack[depth]; \
								Variable &above = stack[depth + 1]; \
								Variable &local = vars[cs->pad]; \
								if(VELMORA_LIKELY((unsigned int)local.type <= VARIABLE_FLOAT && (low.type | above.type) < VARIABLE_USER_CLASS && f->arguments[0].value.type < VARIABLE_USER_CLASS)) { \
									low.type = local.type; \
									low.data.i[0] = local.data.i[0]; \
									above.type = VARIABLE_INT; \
									above.data.i[0] = value; \
									local.type = VARIABLE_INT; \
									local.data.i[0] = value; \
									depth++; \
									f->depth++; \
									InterpreterVM::Frame *fr = frames + frame; \
									fr[0].address = cs->next; \
									fr[1].function = f; \
									frame++; \
									ENTER(cs->a + 2); \
								} \
							} \
						} \
					}
					arg_call: {
						int value = arg_value;
						ARG_CALL_FAST(value)
						const VMDecoded *cs = dec + ds->next;
						InterpreterVM::set_int(stack[depth++],value);
						ip = ds->next;
						ds = cs;
						if(VELMORA_LIKELY(cs->kind == InterpreterVM::K_CALLF1)) goto L_K_CALLF1;
						if(cs->kind == InterpreterVM::K_CALLF) goto L_K_CALLF;
						NEXT;
					}
					
					/* int + - of a variable and a constant as a callf's
					 * argument; other values, or no room for the two pushes,
					 * run the push step
					 */
					#define ARG_STEP(KIND,PUSH,OPERATOR) \
					case InterpreterVM::KIND: L_##KIND: { \
						const Variable &lv = *(const Variable*)((const char*)vars + ds->a); \
						const Variable &rv = *(const Variable*)((const char*)consts + ds->b); \
						if(VELMORA_UNLIKELY((lv.type | rv.type) != VARIABLE_INT || depth + 2 > STACK_SIZE)) goto L_##PUSH; \
						int value = (int)((unsigned int)lv.data.i[0] OPERATOR (unsigned int)rv.data.i[0]); \
						ARG_CALL_FAST(value) \
						arg_value = value; \
						goto arg_call; \
					}
					ARG_STEP(K_ADD_VC_CALLF,K_ADD_VC_PUSH,+)
					ARG_STEP(K_SUB_VC_CALLF,K_SUB_VC_PUSH,-)
					#undef ARG_STEP
					#undef ARG_CALL_FAST
					
					// a variable joins the value below through + - *
					case InterpreterVM::K_VOP: L_K_VOP: {
						if(VELMORA_UNLIKELY(depth < 1)) goto L_GENERIC;
						ROOM(1);
						const Variable &v = vars[ds->a];
						Variable &a = TOP;
						int sub = ds->sub;
						if(a.type == VARIABLE_INT && v.type == VARIABLE_INT) {
							unsigned int l = (unsigned int)a.data.i[0];
							unsigned int r = (unsigned int)v.data.i[0];
							a.data.i[0] = (int)((sub == OP_ADD) ? l + r : (sub == OP_SUB) ? l - r : l * r);
						} else if(a.type == VARIABLE_FLOAT && v.type == VARIABLE_FLOAT) {
							double l = a.data.f[0];
							double r = v.data.f[0];
							a.data.f[0] = (float)((sub == OP_ADD) ? l + r : (sub == OP_SUB) ? l - r : l * r);
						} else if(a.type == VARIABLE_VEC3 && v.type == VARIABLE_VEC3 && sub != OP_MUL) {
							if(sub == OP_ADD) a.data.v3 += v.data.v3;
							else a.data.v3 -= v.data.v3;
						} else if(a.type == VARIABLE_VEC3 && v.type == VARIABLE_FLOAT && sub == OP_MUL) {
							a.data.v3 *= v.data.f[0];
						} else {
							goto L_GENERIC;
						}
						if(ds->c >= 0) {
							InterpreterVM::copy(vars[ds->c],a);
							depth--;
						}
						ip = ds->next;
						NEXT;
					}
					
					// the end of a method call: popx, then popuc as the objects
					// file runs it, with the pop and pushx after it in one
					case InterpreterVM::K_LEAVE: L_K_LEAVE: {
						if(VELMORA_UNLIKELY(depth < 2)) goto L_GENERIC;
						int next = ds->next;
						/* A method entered with its members only, its object
						 * still in scratch (the swap would change nothing) and
						 * plain values where x goes: the members go back, x
						 * takes the result's place, with nothing counted, and
						 * the popv after it (c) is done too.
						 */
						if(UserClass::partial_class != nullptr && InterpreterVM::leave_step(this,*ds,depth,x,scratch)) {
							RESYNC();
							ip = (ds->c >= 0) ? next + 2 : next;
							NEXT;
						}
						InterpreterVM::copy(x,stack[--depth]);
						// a failure names the popuc as the instruction switch does
						ip += 1;
						int quick = 0;
						OUT(quick = InterpreterVM::leave_method(this,ds->a,scratch,x));
						// a method entered with its members only ran nothing that loads code
						if(quick == 0) RELOAD();
						ip = next;
						NEXT;
					}
					
					/* The counter stepped, then the loop's test: values of
					 * other kinds, or no room for the test's two pushes, run
					 * the test's own step at its address. Operands are byte
					 * offsets, targets lie inside the code.
					 */
					#define AT(TABLE,OFFSET) (*(decltype(&(TABLE)[0]))((const char*)(TABLE) + (OFFSET)))
					#if VELMORA_THREADED_DISPATCH
						#define GO(TARGET) { ip = (TARGET); if constexpr(threaded != 0) { ds = dec + ip; goto *steps[ds->kind]; } else continue; }
					#else
						#define GO(TARGET) { ip = (TARGET); continue; }
					#endif
					#define LOOP_STEP(KIND,OPERAND,OPERATOR) \
					case InterpreterVM::KIND: L_##KIND: { \
						Variable &v = AT(vars,ds->a); \
						if(VELMORA_UNLIKELY(v.type != VARIABLE_INT)) goto L_GENERIC; \
						v.data.i[0] = (int)((unsigned int)v.data.i[0] + 1u); \
						const Variable &l = AT(vars,ds->b); \
						const Variable &r = AT(OPERAND,ds->e); \
						if(VELMORA_UNLIKELY((l.type | r.type) != VARIABLE_INT || depth + 2 > STACK_SIZE)) GO(ds->sub); \
						GO((l.data.i[0] OPERATOR r.data.i[0]) ? ds->c : ds->next); \
					}
					LOOP_STEP(K_LOOP_LT_VV,vars,<)
					LOOP_STEP(K_LOOP_GT_VV,vars,>)
					LOOP_STEP(K_LOOP_LE_VV,vars,<=)
					LOOP_STEP(K_LOOP_GE_VV,vars,>=)
					LOOP_STEP(K_LOOP_EQ_VV,vars,==)
					LOOP_STEP(K_LOOP_NE_VV,vars,!=)
					LOOP_STEP(K_LOOP_LT_VC,consts,<)
					LOOP_STEP(K_LOOP_GT_VC,consts,>)
					LOOP_STEP(K_LOOP_LE_VC,consts,<=)
					LOOP_STEP(K_LOOP_GE_VC,consts,>=)
					LOOP_STEP(K_LOOP_EQ_VC,consts,==)
					LOOP_STEP(K_LOOP_NE_VC,consts,!=)
					#undef LOOP_STEP
					
					/* Two operators over three values into a variable, with
					 * nothing written to the stack: ints first (one case per
					 * pair of operators), then floats and vectors as the
					 * operators compute them. Anything else (another kind, a
					 * remainder by zero or a negative number, an object in the
					 * variable, no room for the pushes) runs the instructions
					 * the long way.
					 */
					#define CHAIN_PAIR(PAIR,RIGHT) \
					case PAIR: { \
						int t; \
						if(RIGHT) { \
							if(PAIR / 4 == InterpreterVM::CHAIN_MOD && VELMORA_UNLIKELY(ev.data.i[0] <= 0)) goto L_GENERIC; \
							t = InterpreterVM::chain_int(PAIR / 4,bv.data.i[0],ev.data.i[0]); \
							if(PAIR % 4 == InterpreterVM::CHAIN_MOD && VELMORA_UNLIKELY(t <= 0)) goto L_GENERIC; \
							ret = InterpreterVM::chain_int(PAIR % 4,av.data.i[0],t); \
						} else { \
							if(PAIR / 4 == InterpreterVM::CHAIN_MOD && VELMORA_UNLIKELY(bv.data.i[0] <= 0)) goto L_GENERIC; \
							t = InterpreterVM::chain_int(PAIR / 4,av.data.i[0],bv.data.i[0]); \
							if(PAIR % 4 == InterpreterVM::CHAIN_MOD && VELMORA_UNLIKELY(ev.data.i[0] <= 0)) goto L_GENERIC; \
							ret = InterpreterVM::chain_int(PAIR % 4,t,ev.data.i[0]); \
						} \
						break; \
					}
					#define CHAIN_STEP(KIND,RIGHT) \
					case InterpreterVM::KIND: L_##KIND: { \
						int sub = ds->sub; \
						const Variable &av = AT(vars,ds->a); \
						const Variable &bv = AT((sub & InterpreterVM::CHAIN_B_CONST) ? consts : vars,ds->b); \
						const Variable &ev = AT((sub & InterpreterVM::CHAIN_E_CONST) ? consts : vars,ds->e); \
						Variable &dv = AT(vars,ds->c); \
						if(VELMORA_UNLIKELY(depth + 3 > STACK_SIZE || dv.type >= VARIABLE_USER_CLASS)) goto L_GENERIC; \
						if(VELMORA_LIKELY((av.type | bv.type | ev.type) == VARIABLE_INT)) { \
							int ret; \
							switch(sub & 15) { \
								CHAIN_PAIR(0,RIGHT) CHAIN_PAIR(1,RIGHT) CHAIN_PAIR(2,RIGHT) CHAIN_PAIR(3,RIGHT) \
								CHAIN_PAIR(4,RIGHT) CHAIN_PAIR(5,RIGHT) CHAIN_PAIR(6,RIGHT) CHAIN_PAIR(7,RIGHT) \
								CHAIN_PAIR(8,RIGHT) CHAIN_PAIR(9,RIGHT) CHAIN_PAIR(10,RIGHT) CHAIN_PAIR(11,RIGHT) \
								CHAIN_PAIR(12,RIGHT) CHAIN_PAIR(13,RIGHT) CHAIN_PAIR(14,RIGHT) default: CHAIN_PAIR(15,RIGHT) \
							} \
							dv.type = VARIABLE_INT; \
							dv.data.i[0] = ret; \
							GO(ip + 10); \
						} \
						int type = av.type; \
						Variable::Payload ret; \
						memcpy(&ret,&av.data,sizeof(ret)); \
						if(RIGHT) { \
							int inner = bv.type; \
							Variable::Payload value; \
							memcpy(&value,&bv.data,sizeof(value)); \
							if(!InterpreterVM::chain_value((sub >> 2) & 3,inner,value,ev.type,ev.data)) goto L_GENERIC; \
							if(!InterpreterVM::chain_value(sub & 3,type,ret,inner,value)) goto L_GENERIC; \
						} else { \
							if(!InterpreterVM::chain_value((sub >> 2) & 3,type,ret,bv.type,bv.data)) goto L_GENERIC; \
							if(!InterpreterVM::chain_value(sub & 3,type,ret,ev.type,ev.data)) goto L_GENERIC; \
						} \
						dv.type = type; \
						if(type <= VARIABLE_FLOAT) dv.data.i[0] = ret.i[0]; \
						else memcpy(&dv.data,&ret,sizeof(ret)); \
						GO(ip + 10); \
					}
					CHAIN_STEP(K_CHAIN_R,1)
					CHAIN_STEP(K_CHAIN_L,0)
					#undef CHAIN_STEP
					#undef CHAIN_PAIR
					#undef GO
					#undef AT
					
					/* A call of a script function, as call_function below does;
					 * the long way takes a bad id, the profiler, the last frame
					 * and a recursive call whose values are not all plain.
					 */
					case InterpreterVM::K_CALLF: L_K_CALLF: {
						NameSpace::NSFunction *f;
						if(VELMORA_LIKELY(ds->sub == (int)num_vars && ds->pad >= 0 && ds->e == (int)InterpreterVM::site_generation)) {
							f = InterpreterVM::kept_function(*ds);
						} else {
							f = InterpreterVM::step_function(this,ds->a);
							if(VELMORA_UNLIKELY(f == nullptr)) goto L_GENERIC;
							if(ds->sub != (int)num_vars || ds->pad >= 0) InterpreterVM::keep_call(this,dec[ip],f);
						}
						if(VELMORA_UNLIKELY(analyzer != nullptr || frame + 1 >= NUM_FRAMES)) goto L_GENERIC;
						int entry = f->entry_address;
						// the callee's first step: the popv of its arguments runs here
						const VMDecoded *es = ((unsigned int)entry < num_dec) ? dec + entry : nullptr;
						if(f->depth > 0) {
							/* one argument popped into the one local: the caller's
							 * value goes below, the argument into the local, and a
							 * copy of it stays above the top as the long way leaves it
							 */
							int slot = ds->pad;
							if(slot >= 0 && es != nullptr && es->kind == InterpreterVM::K_POPV && es->a == slot && depth >= 1 && depth < STACK_SIZE) {
								Variable &arg = stack[depth - 1];
								Variable &above = stack[depth];
								Variable &local = vars[slot];
								if(VELMORA_LIKELY((unsigned int)(arg.type | local.type) <= VARIABLE_FLOAT && above.type < VARIABLE_USER_CLASS && f->arguments[0].value.type < VARIABLE_USER_CLASS)) {
									InterpreterVM::enter_one_local(arg,above,local);
									f->depth++;
									frames[frame].address = ds->next;
									frame++;
									frames[frame].function = f;
									ENTER(es->next);
								}
							}
							int saved = InterpreterVM::save_plain(this,dec[ip],f,depth);
							if(VELMORA_UNLIKELY(saved < 0)) goto L_GENERIC;
							depth = saved;
						}
						f->depth++;
						frames[frame].address = ds->next;
						frame++;
						frames[frame].function = f;
						ip = entry;
						// popv of plain values into slots that hold no object
						if(es != nullptr) {
							for(int n = f->arguments.size(); n > 0 && es->kind == InterpreterVM::K_POPV && depth >= 1; n--) {
								Variable &to = vars[es->a];
								const Variable &from = stack[depth - 1];
								if(((InterpreterVM::PLAIN_TYPES >> from.type) & 1) == 0 || to.type >= VARIABLE_USER_CLASS) break;
								InterpreterVM::copy(to,from);
								depth--;
								ip = es->next;
								if((unsigned int)ip >= num_dec) break;
								es = dec + ip;
							}
						}
						NEXT;
					}
					
					// a return, as return_function below does
					case InterpreterVM::K_RET: L_K_RET: {
						NameSpace::NSFunction *f = frames[frame].function;
						if(VELMORA_UNLIKELY(f == nullptr || analyzer != nullptr)) goto L_GENERIC;
						if(f->depth > 1) {
							if(VELMORA_UNLIKELY(ds->sub != f->address || ds->a != (int)num_vars)) {
								VMDecoded &d = dec[ip];
								if(d.sub != f->address) {
									d.sub = f->address;
									d.c = -1;
								}
								d.pad = InterpreterVM::single_local(this,f,0);
								d.a = (int)num_vars;
								// the next runs take the one-local step's short way
								if(d.pad >= 0 && InterpreterVM::keep_ret(d,f)) goto L_K_RET1;
							}
							// the one local back from below the result
							int slot = ds->pad;
							if(slot >= 0 && depth >= 2) {
								Variable &ret = stack[depth - 1];
								Variable &saved = stack[depth - 2];
								Variable &local = vars[slot];
								if(VELMORA_LIKELY((unsigned int)(ret.type | saved.type) <= VARIABLE_FLOAT && local.type < VARIABLE_USER_CLASS && scratch.type < VARIABLE_USER_CLASS)) {
									InterpreterVM::return_one_local(ret,saved,local);
									depth--;
									goto ret_done;
								}
							}
							int restored = InterpreterVM::restore_plain(this,dec[ip],f,depth,scratch);
							if(VELMORA_UNLIKELY(restored < 0)) goto L_GENERIC;
							depth = restored;
						}
						ret_done:
						f->depth--;
						if(VELMORA_UNLIKELY(frame == 0)) {
							SYNC();
							return;
						}
						frame--;
						ip = frames[frame].address;
						NEXT;
					}
					
					/* A call of a function of one argument popped into its one
					 * local (K_CALLF1): the call step and that popv in one, as
					 * K_CALLF does them; anything else goes K_CALLF's way.
					 */
					case InterpreterVM::K_CALLF1: L_K_CALLF1: {
						if(VELMORA_UNLIKELY(ds->e != (int)InterpreterVM::site_generation || ds->sub != (int)num_vars)) {
							InterpreterVM::unkeep_call(dec[ip],c[ip + 1]);
							goto L_K_CALLF;
						}
						NameSpace::NSFunction *f = InterpreterVM::kept_function(*ds);
						if(VELMORA_UNLIKELY(analyzer != nullptr || frame + 1 >= NUM_FRAMES || f->entry_address != ds->a || depth < 1)) goto L_K_CALLF;
						Variable &arg = stack[depth - 1];
						Variable &local = vars[ds->pad];
						if(f->depth > 0) {
							// the caller's value below, the argument in the local
							// and a copy of it above the top, as the long way leaves them
							if(VELMORA_UNLIKELY(depth >= STACK_SIZE)) goto L_K_CALLF;
							Variable &above = stack[depth];
							if(VELMORA_UNLIKELY((unsigned int)(arg.type | local.type) > VARIABLE_FLOAT || above.type >= VARIABLE_USER_CLASS || f->arguments[0].value.type >= VARIABLE_USER_CLASS)) goto L_K_CALLF;
							InterpreterVM::enter_one_local(arg,above,local);
						} else {
							// the popv of a plain value into a slot that holds no object
							if(VELMORA_UNLIKELY(((InterpreterVM::PLAIN_TYPES >> arg.type) & 1) == 0 || local.type >= VARIABLE_USER_CLASS)) goto L_K_CALLF;
							InterpreterVM::copy(local,arg);
							depth--;
						}
						f->depth++;
						frames[frame].address = ds->next;
						frame++;
						frames[frame].function = f;
						ENTER(ds->a + 2);
					}
					
					/* The return of a function of one local (K_RET1), as K_RET
					 * does it; a value of another kind goes the long way, a
					 * changed program back to K_RET.
					 */
					case InterpreterVM::K_RET1: L_K_RET1: {
						InterpreterVM::Frame *fr = frames + frame;
						NameSpace::NSFunction *f = fr->function;
						if(VELMORA_UNLIKELY(f != InterpreterVM::kept_function(*ds) || ds->e != (int)InterpreterVM::site_generation || ds->a != (int)num_vars)) {
							InterpreterVM::unkeep_ret(dec[ip]);
							goto L_K_RET;
						}
						if(VELMORA_UNLIKELY(analyzer != nullptr)) goto L_GENERIC;
						if(f->depth > 1) {
							if(VELMORA_UNLIKELY(depth < 2)) goto L_GENERIC;
							Variable &ret = stack[depth - 1];
							Variable &saved = stack[depth - 2];
							Variable &local = *(Variable*)((char*)vars + ds->pad);
							if(VELMORA_UNLIKELY((unsigned int)(ret.type | saved.type) > VARIABLE_FLOAT || local.type >= VARIABLE_USER_CLASS || scratch.type >= VARIABLE_USER_CLASS)) goto L_GENERIC;
							InterpreterVM::return_one_local(ret,saved,local);
							depth--;
						}
						f->depth--;
						if(VELMORA_UNLIKELY(frame == 0)) {
							SYNC();
							return;
						}
						frame--;
						ip = fr[-1].address;
						NEXT;
					}
					
					// callucf: its lookups kept by the step; errors name it
					case InterpreterVM::K_CALLUCF: L_K_CALLUCF: {
						InterpreterVM::Call call;
						OUT(call = InterpreterVM::call_method_site(this,dec[ip],c + ip,scratch));
						ip += 4;
						if(call.mode != InterpreterVM::CALL_MEMBERS) RELOAD();
						function = call.function;
						goto enter_function;
					}
					
					// pushv, then the ret after it (not decoded yet: its own step)
					case InterpreterVM::K_PUSHV_RET: L_K_PUSHV_RET: {
						ROOM(1);
						/* a recursive call of one local returning that local, the
						 * ret a K_RET1 of the running function: the push's copy
						 * above the top, the result in the caller's value's slot
						 * and the caller's value back in the local
						 */
						const VMDecoded *rs = dec + ds->next;
						if(rs->kind == InterpreterVM::K_RET1 && rs->pad == ds->a && rs->e == (int)InterpreterVM::site_generation && rs->a == (int)num_vars) {
							InterpreterVM::Frame *fr = frames + frame;
							NameSpace::NSFunction *f = fr->function;
							if(f == InterpreterVM::kept_function(*rs) && f->depth > 1 && frame > 0 && analyzer == nullptr && depth >= 1) {
								Variable &saved = stack[depth - 1];
								Variable &above = stack[depth];
								Variable &local = *(Variable*)((char*)vars + ds->a);
								if(VELMORA_LIKELY((unsigned int)(local.type | saved.type) <= VARIABLE_FLOAT && above.type < VARIABLE_USER_CLASS && scratch.type < VARIABLE_USER_CLASS)) {
									InterpreterVM::rotate_words(above,local,saved);
									f->depth--;
									frame--;
									ip = fr[-1].address;
									NEXT;
								}
							}
						}
						InterpreterVM::copy(stack[depth++],*(const Variable*)((const char*)vars + ds->a));
						ip = ds->next;
						ds = dec + ip;
						if(VELMORA_LIKELY(ds->kind == InterpreterVM::K_RET1)) goto L_K_RET1;
						if(ds->kind == InterpreterVM::K_RET) goto L_K_RET;
						NEXT;
					}
					
					/* + - * of two ints or two floats on top, as the instruction
					 * switch computes them, and the popv or ret after it; other
					 * values go the long way
					 */
					#define ARITH_STEP \
						if(VELMORA_UNLIKELY(depth < 2)) goto L_GENERIC; \
						Variable &a = SECOND; \
						const Variable &b = TOP; \
						int sub = ds->sub; \
						if(VELMORA_LIKELY(a.type == VARIABLE_INT && b.type == VARIABLE_INT)) { \
							unsigned int l = (unsigned int)a.data.i[0]; \
							unsigned int r = (unsigned int)b.data.i[0]; \
							a.data.i[0] = (int)((sub == OP_ADD) ? l + r : (sub == OP_SUB) ? l - r : l * r); \
						} else if(a.type == VARIABLE_FLOAT && b.type == VARIABLE_FLOAT) { \
							double l = a.data.f[0]; \
							double r = b.data.f[0]; \
							a.data.f[0] = (float)((sub == OP_ADD) ? l + r : (sub == OP_SUB) ? l - r : l * r); \
						} else { \
							goto L_GENERIC; \
						}
					case InterpreterVM::K_ARITH: L_K_ARITH: {
						ARITH_STEP
						if(ds->c >= 0) {
							InterpreterVM::copy(vars[ds->c],a);
							depth -= 2;
						} else {
							depth--;
						}
						ip = ds->next;
						NEXT;
					}
					case InterpreterVM::K_ARITH_RET: L_K_ARITH_RET: {
						ARITH_STEP
						depth--;
						ip = ds->next;
						ds = dec + ip;
						if(VELMORA_LIKELY(ds->kind == InterpreterVM::K_RET1)) goto L_K_RET1;
						if(ds->kind == InterpreterVM::K_RET) goto L_K_RET;
						NEXT;
					}
					#undef ARITH_STEP
					#undef ENTER
					
					// a method call whose object and arguments are variables
					// and constants, its method entered with its members only;
					// anything else runs the pushv and the steps after it
					case InterpreterVM::K_METHOD: L_K_METHOD: {
						if(VELMORA_UNLIKELY(analyzer != nullptr || frame + 1 >= NUM_FRAMES)) goto L_GENERIC;
						SYNC();
						int entry = 0;
						NameSpace::NSFunction *f = InterpreterVM::method_step(this,dec,ip,scratch,entry);
						if(f == nullptr) goto L_GENERIC;
						RESYNC();
						// the frame as enter_function pushes it (keep the two
						// alike), entered after the popv the step took
						frames[frame].address = ds->c + 4;
						frame++;
						frames[frame].function = f;
						ip = entry;
						NEXT;
					}
					
					default:
						break;
				}
			}
			
			L_GENERIC:
			FETCH;
			#if VELMORA_THREADED_DISPATCH
				if constexpr(threaded != 0) goto *dispatch[op[0]];
			#endif
			
			switch(op[0]) {
				
				case OP_NOP: L_OP_NOP:
					ip += 1;
					NEXT;
				case OP_BREAK: L_OP_BREAK:
					// debugger: a stop with the scope of the statement
					if(VELMORA_UNLIKELY(debugger != nullptr)) {
						OUT(debugger->run(op[1],ip));
						RELOAD();
					}
					ip += 2;
					NEXT;
				
				// registers
				case OP_PUSHX: L_OP_PUSHX: ROOM(1); InterpreterVM::copy(stack[depth++],x); ip += 1; NEXT;
				case OP_PUSHY: L_OP_PUSHY: ROOM(1); InterpreterVM::copy(stack[depth++],y); ip += 1; NEXT;
				case OP_POPX: L_OP_POPX: NEED(1); InterpreterVM::copy(x,stack[--depth]); ip += 1; NEXT;
				case OP_POPY: L_OP_POPY: NEED(1); InterpreterVM::copy(y,stack[--depth]); ip += 1; NEXT;
				case OP_POP: L_OP_POP: NEED(1); depth--; ip += 1; NEXT;
				
				// constants and variables
				case OP_PUSHC: L_OP_PUSHC: {
					const Variable &v = CONST(op[1]);
					ROOM(1);
					InterpreterVM::copy(stack[depth++],v);
					ip += 2;
					NEXT;
				}
				case OP_PUSHV: L_OP_PUSHV: {
					Variable &v = VAR(op[1]);
					/* Two ints from a variable and a variable or constant, an
					 * operator and what takes its result (a conditional jump, a
					 * store or the stack) run as one step. The words are read as
					 * they stand, so code entered in the middle is unaffected.
					 */
					if((unsigned int)ip < fuse && v.type == VARIABLE_INT && (op[2] == OP_PUSHV || op[2] == OP_PUSHC)) {
						const Variable &b = (op[2] == OP_PUSHV) ? VAR(op[3]) : CONST(op[3]);
						if(b.type == VARIABLE_INT) {
							int l = v.data.i[0];
							int r = b.data.i[0];
							int ret = 0;
							int fused = 1;
							switch(op[4]) {
								// a loop's test jumps on the comparison itself; the nop that
								// the compiler leaves after the jump is stepped over at once
								case OP_JLT: ROOM(2); ip = (l < r) ? op[5] : ip + 6 + (op[6] == OP_NOP); NEXT;
								case OP_JGT: ROOM(2); ip = (l > r) ? op[5] : ip + 6 + (op[6] == OP_NOP); NEXT;
								case OP_JLE: ROOM(2); ip = (l <= r) ? op[5] : ip + 6 + (op[6] == OP_NOP); NEXT;
								case OP_JGE: ROOM(2); ip = (l >= r) ? op[5] : ip + 6 + (op[6] == OP_NOP); NEXT;
								case OP_JEQ: ROOM(2); ip = (l == r) ? op[5] : ip + 6 + (op[6] == OP_NOP); NEXT;
								case OP_JNE: ROOM(2); ip = (l != r) ? op[5] : ip + 6 + (op[6] == OP_NOP); NEXT;
								case OP_LT: ret = (l < r); break;
								case OP_GT: ret = (l > r); break;
								case OP_LE: ret = (l <= r); break;
								case OP_GE: ret = (l >= r); break;
								case OP_EQ: ret = (l == r); break;
								case OP_NE: ret = (l != r); break;
								case OP_ADD: ret = (int)((unsigned int)l + (unsigned int)r); break;
								case OP_SUB: ret = (int)((unsigned int)l - (unsigned int)r); break;
								case OP_MUL: ret = (int)((unsigned int)l * (unsigned int)r); break;
								case OP_MOD: if(r > 0) ret = l % r; else fused = 0; break;
								default: fused = 0; break;
							}
							if(fused) {
								ROOM(2);
								switch(op[5]) {
									case OP_JZ: ip = (ret == 0) ? op[6] : ip + 7; break;
									case OP_JNZ: ip = (ret != 0) ? op[6] : ip + 7; break;
									case OP_POPV: {
										Variable &d = VAR(op[6]);
										if(VELMORA_LIKELY(d.type < VARIABLE_USER_CLASS)) {
											d.type = VARIABLE_INT;
											d.data.i[0] = ret;
										} else {
											d.setInt(ret);
										}
										ip += 7;
										break;
									}
									default: {
										Variable &d = stack[depth++];
										if(VELMORA_LIKELY(d.type < VARIABLE_USER_CLASS)) {
											d.type = VARIABLE_INT;
											d.data.i[0] = ret;
										} else {
											d.setInt(ret);
										}
										/* an int operator that takes the result as its right
										 * operand, and a store after it, as the operators do
										 */
										if((unsigned int)ip < fuse8 && (op[5] == OP_ADD || op[5] == OP_SUB || op[5] == OP_MUL) && depth >= 2 && SECOND.type == VARIABLE_INT) {
											Variable &a = SECOND;
											unsigned int l = (unsigned int)a.data.i[0];
											unsigned int r = (unsigned int)ret;
											a.data.i[0] = (int)((op[5] == OP_ADD) ? l + r : (op[5] == OP_SUB) ? l - r : l * r);
											if(op[6] == OP_POPV) {
												InterpreterVM::copy(VAR(op[7]),a);
												depth -= 2;
												ip += 8;
											} else {
												depth--;
												ip += 6;
											}
											break;
										}
										ip += 5;
										break;
									}
								}
								NEXT;
							}
						}
					}
					/* Floats and vectors the same way through + - and *, as
					 * the operators below compute them; the result takes the
					 * whole payload of the left value, as it would on the stack.
					 */
					if((unsigned int)ip < fuse && (v.type == VARIABLE_FLOAT || v.type == VARIABLE_VEC3) && (op[2] == OP_PUSHV || op[2] == OP_PUSHC) &&
						(op[4] == OP_ADD || op[4] == OP_SUB || op[4] == OP_MUL)) {
						const Variable &b = (op[2] == OP_PUSHV) ? VAR(op[3]) : CONST(op[3]);
						// a float result is one word, like a float store
						if(v.type == VARIABLE_FLOAT && b.type == VARIABLE_FLOAT) {
							double l = v.data.f[0];
							double r = b.data.f[0];
							float ret = (float)((op[4] == OP_ADD) ? l + r : (op[4] == OP_SUB) ? l - r : l * r);
							ROOM(2);
							Variable &d = (op[5] == OP_POPV) ? VAR(op[6]) : stack[depth++];
							if(VELMORA_LIKELY(d.type < VARIABLE_USER_CLASS)) {
								d.type = VARIABLE_FLOAT;
								d.data.f[0] = ret;
							} else {
								d.setFloat(ret);
							}
							ip += (op[5] == OP_POPV) ? 7 : 5;
							NEXT;
						}
						Variable::Payload ret;
						memcpy(&ret,&v.data,sizeof(ret));
						int type = v.type;
						int fused = 1;
						if(v.type == VARIABLE_VEC3 && b.type == VARIABLE_VEC3 && op[4] != OP_MUL) {
							if(op[4] == OP_ADD) ret.v3 += b.data.v3;
							else ret.v3 -= b.data.v3;
						} else if(v.type == VARIABLE_VEC3 && b.type == VARIABLE_FLOAT && op[4] == OP_MUL) {
							ret.v3 *= b.data.f[0];
						} else {
							fused = 0;
						}
						if(fused) {
							ROOM(2);
							Variable &d = (op[5] == OP_POPV) ? VAR(op[6]) : stack[depth++];
							if(VELMORA_LIKELY(d.type < VARIABLE_USER_CLASS)) {
								d.type = type;
								memcpy(&d.data,&ret,sizeof(ret));
							} else {
								Variable value;
								value.type = type;
								memcpy(&value.data,&ret,sizeof(ret));
								d.set(value);
							}
							ip += (op[5] == OP_POPV) ? 7 : 5;
							NEXT;
						}
					}
					/* A variable that the next operator takes as its right
					 * operand joins the value below it in place, and a store
					 * that follows takes the result, as the operators do.
					 */
					if((unsigned int)ip < fuse && depth >= 1 && (op[2] == OP_ADD || op[2] == OP_SUB || op[2] == OP_MUL)) {
						ROOM(1);
						Variable &a = TOP;
						int fused = 1;
						if(a.type == VARIABLE_INT && v.type == VARIABLE_INT) {
							unsigned int l = (unsigned int)a.data.i[0];
							unsigned int r = (unsigned int)v.data.i[0];
							a.data.i[0] = (int)((op[2] == OP_ADD) ? l + r : (op[2] == OP_SUB) ? l - r : l * r);
						} else if(a.type == VARIABLE_FLOAT && v.type == VARIABLE_FLOAT) {
							double l = a.data.f[0];
							double r = v.data.f[0];
							a.data.f[0] = (float)((op[2] == OP_ADD) ? l + r : (op[2] == OP_SUB) ? l - r : l * r);
						} else if(a.type == VARIABLE_VEC3 && v.type == VARIABLE_VEC3 && op[2] != OP_MUL) {
							if(op[2] == OP_ADD) a.data.v3 += v.data.v3;
							else a.data.v3 -= v.data.v3;
						} else if(a.type == VARIABLE_VEC3 && v.type == VARIABLE_FLOAT && op[2] == OP_MUL) {
							a.data.v3 *= v.data.f[0];
						} else {
							fused = 0;
						}
						if(fused) {
							if(op[3] == OP_POPV) {
								InterpreterVM::copy(VAR(op[4]),a);
								depth--;
								ip += 5;
							} else {
								ip += 3;
							}
							NEXT;
						}
					}
					ROOM(1);
					InterpreterVM::copy(stack[depth++],v);
					ip += 2;
					NEXT;
				}
				case OP_POPV: L_OP_POPV: {
					Variable &v = VAR(op[1]);
					NEED(1);
					InterpreterVM::copy(v,stack[--depth]);
					ip += 2;
					NEXT;
				}
				case OP_PUSHVE: L_OP_PUSHVE: {
					Variable &v = VAR(op[1]);
					NEED(1);
					// the index is read before its slot takes the element
					InterpreterVM::copy(scratch,TOP);
					OUT(v.getElement(TOP,scratch));
					ip += 2;
					RELOAD();
					NEXT;
				}
				case OP_POPVE: L_OP_POPVE: {
					Variable &v = VAR(op[1]);
					NEED(2);
					OUT(v.setElement(TOP,SECOND));
					depth -= 2;
					ip += 2;
					RELOAD();
					NEXT;
				}
				case OP_PUSHVS: L_OP_PUSHVS: {
					Variable &v = VAR(op[1]);
					ROOM(1);
					OUT(v.getSwizzle(stack[depth],op[2]));
					depth++;
					ip += 3;
					NEXT;
				}
				case OP_POPVS: L_OP_POPVS: {
					Variable &v = VAR(op[1]);
					NEED(1);
					OUT(v.setSwizzle(op[2],TOP));
					depth--;
					ip += 3;
					NEXT;
				}
				case OP_INCV: L_OP_INCV: {
					Variable &v = VAR(op[1]);
					if(VELMORA_LIKELY(v.type == VARIABLE_INT)) v.data.i[0] = (int)((unsigned int)v.data.i[0] + 1u);
					else OUT(v.inc());
					// the step of a loop goes straight back to its test
					if((unsigned int)ip < fuse && op[2] == OP_JMP) ip = op[3];
					else ip += 2;
					NEXT;
				}
				case OP_DECV: L_OP_DECV: {
					Variable &v = VAR(op[1]);
					if(VELMORA_LIKELY(v.type == VARIABLE_INT)) v.data.i[0] = (int)((unsigned int)v.data.i[0] - 1u);
					else OUT(v.dec());
					ip += 2;
					NEXT;
				}
				
				// bound variables
				case OP_PUSHEV: L_OP_PUSHEV:
				case OP_PUSHEVE: L_OP_PUSHEVE:
				case OP_PUSHEVS: L_OP_PUSHEVS: {
					SYNC();
					if((unsigned int)op[1] >= (unsigned int)registry.variables.size()) error("Interpreter::run(): bad extern variable %d\n",op[1]);
					ExternVariableBase *binding = registry.variables[op[1]].variable;
					if(op[0] == OP_PUSHEV) {
						binding->push(this);
						ip += 2;
					} else if(op[0] == OP_PUSHEVE) {
						binding->push_element(this);
						ip += 2;
					} else {
						binding->push_swizzle(this,op[2]);
						ip += 3;
					}
					RESYNC();
					RELOAD();
					NEXT;
				}
				
				// unary operators
				case OP_INV: L_OP_INV: {
					NEED(1);
					Variable &a = TOP;
					if(VELMORA_LIKELY(a.type == VARIABLE_INT)) a.data.i[0] = (a.data.i[0] == 0);
					else OUT(a.inv());
					ip += 1;
					NEXT;
				}
				case OP_ONE: L_OP_ONE: {
					NEED(1);
					Variable &a = TOP;
					if(VELMORA_LIKELY(a.type == VARIABLE_INT)) a.data.i[0] = ~a.data.i[0];
					else OUT(a.one());
					ip += 1;
					NEXT;
				}
				case OP_NEG: L_OP_NEG: {
					NEED(1);
					Variable &a = TOP;
					if(VELMORA_LIKELY(a.type == VARIABLE_INT)) a.data.i[0] = (int)(0u - (unsigned int)a.data.i[0]);
					else OUT(a.neg());
					ip += 1;
					NEXT;
				}
				case OP_INC: L_OP_INC: {
					NEED(1);
					Variable &a = TOP;
					if(VELMORA_LIKELY(a.type == VARIABLE_INT)) a.data.i[0] = (int)((unsigned int)a.data.i[0] + 1u);
					else OUT(a.inc());
					ip += 1;
					NEXT;
				}
				case OP_DEC: L_OP_DEC: {
					NEED(1);
					Variable &a = TOP;
					if(VELMORA_LIKELY(a.type == VARIABLE_INT)) a.data.i[0] = (int)((unsigned int)a.data.i[0] - 1u);
					else OUT(a.dec());
					ip += 1;
					NEXT;
				}
				
				/* Binary operators work on the two top slots: the left operand
				 * is changed in place, then the right one is dropped. Ints and
				 * floats are done here exactly as Variable does them.
				 */
				#define ARITHMETIC(OPCODE,INT_EXPR,FLOAT_OP,METHOD,VECTOR_TEST,VECTOR_EXPR) \
				case OPCODE: L_##OPCODE: { \
					NEED(2); \
					Variable &a = SECOND; \
					const Variable &b = TOP; \
					if(VELMORA_LIKELY(a.type == VARIABLE_INT && b.type == VARIABLE_INT)) { \
						unsigned int l = (unsigned int)a.data.i[0]; \
						unsigned int r = (unsigned int)b.data.i[0]; \
						a.data.i[0] = (int)(INT_EXPR); \
					} else if(a.type == VARIABLE_FLOAT && b.type == VARIABLE_FLOAT) { \
						a.data.f[0] = (float)((double)a.data.f[0] FLOAT_OP (double)b.data.f[0]); \
					} else if(VECTOR_TEST) { \
						VECTOR_EXPR; \
					} else { \
						OUT(a.METHOD(b)); \
						RELOAD(); \
					} \
					/* a store of the result follows most arithmetic */ \
					if((unsigned int)ip < fuse && op[1] == OP_POPV) { \
						InterpreterVM::copy(VAR(op[2]),a); \
						depth -= 2; \
						ip += 3; \
						NEXT; \
					} \
					depth--; \
					ip += 1; \
					NEXT; \
				}
				ARITHMETIC(OP_ADD,l + r,+,add,a.type == VARIABLE_VEC3 && b.type == VARIABLE_VEC3,a.data.v3 += b.data.v3)
				ARITHMETIC(OP_SUB,l - r,-,sub,a.type == VARIABLE_VEC3 && b.type == VARIABLE_VEC3,a.data.v3 -= b.data.v3)
				ARITHMETIC(OP_MUL,l * r,*,mul,a.type == VARIABLE_VEC3 && b.type == VARIABLE_FLOAT,a.data.v3 *= b.data.f[0])
				#undef ARITHMETIC
				
				case OP_DIV: L_OP_DIV: {
					NEED(2);
					Variable &a = SECOND;
					const Variable &b = TOP;
					if(a.type == VARIABLE_FLOAT && b.type == VARIABLE_FLOAT) a.data.f[0] = (float)((double)a.data.f[0] / (double)b.data.f[0]);
					else {
						OUT(a.div(b));
						RELOAD();
					}
					depth--;
					ip += 1;
					NEXT;
				}
				case OP_MOD: L_OP_MOD: {
					NEED(2);
					Variable &a = SECOND;
					const Variable &b = TOP;
					// division by zero and -1 go the long way for their rules
					if(VELMORA_LIKELY(a.type == VARIABLE_INT && b.type == VARIABLE_INT && b.data.i[0] > 0)) a.data.i[0] %= b.data.i[0];
					else {
						OUT(a.mod(b));
						RELOAD();
					}
					depth--;
					ip += 1;
					NEXT;
				}
				
				/* Comparisons, shifts and bit operators give an int. Ints
				 * compare directly; the rest goes through Variable.
				 */
				#define COMPARE(OPCODE,OPERATOR) \
				case OPCODE: L_##OPCODE: { \
					NEED(2); \
					Variable &a = SECOND; \
					const Variable &b = TOP; \
					if(VELMORA_LIKELY(a.type == VARIABLE_INT && b.type == VARIABLE_INT)) { \
						a.data.i[0] = (a.data.i[0] OPERATOR b.data.i[0]); \
					} else { \
						SYNC(); \
						int ret = (a OPERATOR b); \
						a.setInt(ret); \
						RESYNC(); \
						RELOAD(); \
					} \
					depth--; \
					ip += 1; \
					NEXT; \
				}
				COMPARE(OP_EQ,==)
				COMPARE(OP_NE,!=)
				COMPARE(OP_LE,<=)
				COMPARE(OP_GE,>=)
				COMPARE(OP_LT,<)
				COMPARE(OP_GT,>)
				COMPARE(OP_BAND,&)
				COMPARE(OP_BXOR,^)
				COMPARE(OP_BOR,|)
				#undef COMPARE
				
				case OP_SHL: L_OP_SHL:
				case OP_SHR: L_OP_SHR: {
					NEED(2);
					Variable &a = SECOND;
					const Variable &b = TOP;
					SYNC();
					int ret = (op[0] == OP_SHL) ? (a << b) : (a >> b);
					a.setInt(ret);
					RESYNC();
					depth--;
					ip += 1;
					NEXT;
				}
				
				// jumps
				case OP_JMP: L_OP_JMP:
				case OP_GOTO: L_OP_GOTO:
					ip = op[1];
					NEXT;
				case OP_JZ: L_OP_JZ: {
					NEED(1);
					const Variable &a = stack[--depth];
					ip = (INT_OF(a) == 0) ? op[1] : ip + 2;
					NEXT;
				}
				case OP_JNZ: L_OP_JNZ: {
					NEED(1);
					const Variable &a = stack[--depth];
					ip = (INT_OF(a) != 0) ? op[1] : ip + 2;
					NEXT;
				}
				
				#define JUMP(OPCODE,OPERATOR) \
				case OPCODE: L_##OPCODE: { \
					NEED(2); \
					const Variable &a = SECOND; \
					const Variable &b = TOP; \
					int ret; \
					if(VELMORA_LIKELY(a.type == VARIABLE_INT && b.type == VARIABLE_INT)) ret = (a.data.i[0] OPERATOR b.data.i[0]); \
					else { \
						OUT(ret = (a OPERATOR b)); \
						RELOAD(); \
					} \
					depth -= 2; \
					ip = (ret) ? op[1] : ip + 2; \
					NEXT; \
				}
				JUMP(OP_JEQ,==)
				JUMP(OP_JNE,!=)
				JUMP(OP_JLE,<=)
				JUMP(OP_JGE,>=)
				JUMP(OP_JLT,<)
				JUMP(OP_JGT,>)
				#undef JUMP
				
				case OP_GOTOD: L_OP_GOTOD: {
					NEED(1);
					depth--;
					SYNC();
					const char *name = stack[depth].getStringSafe();
					Map<String,int>::Iterator it = program.labels.find(String(name));
					if(it == program.labels.end()) error("Interpreter::run(): can't find \"%s\" label\n",name);
					ip = it->data;
					NEXT;
				}
				
				case OP_SWITCH: L_OP_SWITCH: {
					SYNC();
					NameSpace *ns = InterpreterVM::get_namespace(this,op[1]);
					int value = InterpreterVM::get_int(VAR(op[2]));
					const Map<int,int> &cases = ns->getCases();
					Map<int,int>::Iterator it = cases.find(value);
					ip = (it != cases.end()) ? it->data : op[3];
					NEXT;
				}
				
				case OP_FORLC: L_OP_FORLC: {
					const Variable &a = VAR(op[1]);
					const Variable &b = VAR(op[2]);
					int ret;
					if(VELMORA_LIKELY(a.type == VARIABLE_INT && b.type == VARIABLE_INT)) ret = (a.data.i[0] >= b.data.i[0]);
					else {
						OUT(ret = (a >= b));
						RELOAD();
					}
					ip = (ret) ? op[3] : ip + 4;
					NEXT;
				}
				case OP_FORLS: L_OP_FORLS: {
					Variable &a = VAR(op[1]);
					const Variable &b = VAR(op[2]);
					if(VELMORA_LIKELY(a.type == VARIABLE_INT && b.type == VARIABLE_INT)) a.data.i[0] = (int)((unsigned int)a.data.i[0] + (unsigned int)b.data.i[0]);
					else {
						OUT(a.add(b));
						RELOAD();
					}
					ip = op[3];
					NEXT;
				}
				
				// foreach and foreachkey: init enters the body, a step goes back
				case OP_FOREI: L_OP_FOREI:
				case OP_FOREKI: L_OP_FOREKI: {
					int ret = 0;
					OUT(ret = InterpreterVM::for_each(this,op,VAR(op[2])));
					ip = (ret) ? ip + 4 : op[3];
					NEXT;
				}
				case OP_FORES: L_OP_FORES:
				case OP_FOREKS: L_OP_FOREKS: {
					int ret = 0;
					OUT(ret = InterpreterVM::for_each(this,op,VAR(op[2])));
					ip = (ret) ? op[3] : ip + 4;
					NEXT;
				}
				
				// calls and returns
				case OP_CALL: L_OP_CALL: {
					if(VELMORA_UNLIKELY(frame + 1 >= NUM_FRAMES)) { SYNC(); InterpreterVM::frame_overflow(); }
					frames[frame].address = ip + 2;
					frame++;
					frames[frame].function = nullptr;
					ip = op[1];
					NEXT;
				}
				case OP_CALLF: L_OP_CALLF: {
					SYNC();
					function = InterpreterVM::get_function(this,op[1]);
					ip += 2;
					goto call_function;
				}
				case OP_CALLEF: L_OP_CALLEF: {
					SYNC();
					if(VELMORA_UNLIKELY((unsigned int)op[1] >= (unsigned int)registry.functions.size())) error("Interpreter::run(): bad extern function %d\n",op[1]);
					ip += 2;
					// profiler
					if(VELMORA_UNLIKELY(analyzer != nullptr)) run_extern_profiled(this,registry.functions[op[1]].function);
					else registry.functions[op[1]].function->run(this);
					RESYNC();
					RELOAD();
					NEXT;
				}
				
				case OP_YIELD: L_OP_YIELD: {
					SYNC();
					NameSpace::NSFunction *f = InterpreterVM::get_function(this,op[1]);
					f->entry_address = ip + 2;
					UserClass::entries_generation++;
					goto return_function;
				}
				case OP_RET: L_OP_RET:
					goto return_function;
				
				case OP_WAIT: L_OP_WAIT: {
					SYNC();
					int thread = -1;
					if(states.size() > 0) {
						states.top().wait = 1;
						thread = states.top().thread;
					}
					frames[frame].address = ip + 1;
					// every frame is suspended, innermost first, and unwound as ret does
					for(; frame >= 0; frame--) {
						NameSpace::NSFunction *f = frames[frame].function;
						if(f) {
							// profiler: a suspended call ends here, its resumption is not a call
							if(analyzer) analyzer->leaveUserFunction(f);
							if(f->depth > 1) InterpreterVM::restore_locals(this,f,scratch);
							f->depth--;
						}
						// a method frame leaves its object, noted before its pair
						if(frame > 0) InterpreterVM::suspend_method(this,f,frames[frame - 1].address,scratch);
						program.waits.append(frames[frame].address);
						program.waits.append(thread);
					}
					return;
				}
				
				// objects, bindings and calls by name
				default: L_OBJECT: {
					SYNC();
					int size = bytecodeSize(op[0]);
					if(size < 0) unknown_opcode(op[0]);
					InterpreterVM::Call call = InterpreterVM::run_object(this,op,scratch);
					RESYNC();
					ip += 1 + size;
					// nothing that loads code runs as a method is entered with its members only
					if(call.mode != InterpreterVM::CALL_MEMBERS) RELOAD();
					if(call.mode == InterpreterVM::CALL_NONE) NEXT;
					function = call.function;
					if(call.mode == InterpreterVM::CALL_ENTER || call.mode == InterpreterVM::CALL_MEMBERS) goto enter_function;
					goto call_function;
				}
			}
			
			/* A call of a script function: a running instance keeps its locals
			 * below the new arguments; the depth counts only once they are saved.
			 */
			call_function:
			if(VELMORA_UNLIKELY(frame + 1 >= NUM_FRAMES)) { SYNC(); InterpreterVM::frame_overflow(); }
			if(function->depth > 0) {
				/* save_locals' common case in place: a few plain arguments
				 * move up over the caller's locals; anything else, or a
				 * failure, takes the full path before anything has moved.
				 */
				int num = 0;
				int bad = 0;
				const int *slots = InterpreterVM::get_locals(this,function,num,bad);
				int num_args = function->arguments.size();
				const NameSpace::NSArgument *args = function->arguments.get();
				int fast = (num_args <= 4 && depth >= num_args && depth + num <= STACK_SIZE && bad == 0);
				for(int i = 0; fast && i < num_args; i++) {
					if(((InterpreterVM::PLAIN_TYPES >> stack[depth - num_args + i].type) & 1) == 0 || args[i].value.type >= VARIABLE_USER_CLASS) fast = 0;
				}
				if(VELMORA_LIKELY(fast)) {
					int base = depth - num_args;
					for(int i = num_args - 1; i >= 0; i--) InterpreterVM::swap(stack[base + num + i],stack[base + i]);
					for(int i = 0; i < num; i++) InterpreterVM::copy(stack[base + i],vars[slots[i]]);
					depth += num;
				} else {
					OUT(InterpreterVM::save_locals(this,function));
				}
			}
			function->depth++;
			
			enter_function:
			if(VELMORA_UNLIKELY(frame + 1 >= NUM_FRAMES)) {
				SYNC();
				function->depth--;
				InterpreterVM::frame_overflow();
			}
			frames[frame].address = ip;
			frame++;
			frames[frame].function = function;
			ip = function->entry_address;
			// profiler
			if(VELMORA_UNLIKELY(analyzer != nullptr)) OUT(analyzer->beginUserFunction(function));
			NEXT;
			
			/* The result stays on top; a function still running further down
			 * gets its caller's locals back from below the result.
			 */
			return_function:
			{
				NameSpace::NSFunction *f = frames[frame].function;
				if(f) {
					SYNC();
					// profiler
					if(VELMORA_UNLIKELY(analyzer != nullptr)) analyzer->leaveUserFunction(f);
					if(f->depth > 1) {
						// restore_locals in place when every slot is good and
						// every value plain (no count changes, nothing can fail);
						// the same copies in the same order
						int num = 0;
						int bad = 0;
						const int *slots = InterpreterVM::get_locals(this,f,num,bad);
						int fast = (depth >= num + 1 && scratch.type < VARIABLE_USER_CLASS && bad == 0);
						for(int i = 0; fast && i <= num; i++) {
							if(((InterpreterVM::PLAIN_TYPES >> stack[depth - 1 - i].type) & 1) == 0 || (i < num && vars[slots[i]].type >= VARIABLE_USER_CLASS)) fast = 0;
						}
						if(VELMORA_LIKELY(fast)) {
							InterpreterVM::copy(scratch,stack[--depth]);
							for(int i = num - 1; i >= 0; i--) InterpreterVM::copy(vars[slots[i]],stack[--depth]);
							InterpreterVM::copy(stack[depth++],scratch);
							SYNC();
						} else {
							InterpreterVM::restore_locals(this,f,scratch);
						}
					}
					f->depth--;
					RESYNC();
				}
				if(frame == 0) {
					SYNC();
					return;
				}
				frame--;
				ip = frames[frame].address;
				NEXT;
			}
		}
	}
	catch(const char*) {
		
		// a method entered with only its members is completed first
		if(VELMORA_UNLIKELY(UserClass::partial_class != nullptr)) UserClass::completePartial();
		
		// the abandoned calls are no longer running
		for(int i = frame; i >= 0; i--) {
			NameSpace::NSFunction *f = frames[i].function;
			if(f && f->depth > 0) f->depth--;
			// profiler: the abandoned call ends its measurement
			if(f && analyzer) analyzer->leaveUserFunction(f);
		}
		
		// the functions of this run go in front of those of runs nested in it,
		// so that the dump lists the innermost call first
		if(program.call_stack.size() < InterpreterVM::MAX_CALL_STACK) {
			Vector<int> inner = program.call_stack;
			program.call_stack.clear();
			for(int i = 0; i <= frame; i++) {
				NameSpace::NSFunction *f = frames[i].function;
				program.call_stack.append((f) ? f->address : address);
			}
			for(int i = 0; i < inner.size(); i++) program.call_stack.append(inner[i]);
		}
		throw;
	}
	
	#undef NEXT
	#undef FETCH
	#undef SYNC
	#undef RESYNC
	#undef OUT
	#undef INT_OF
	#undef RELOAD
	#undef VAR
	#undef CONST
	#undef NEED
	#undef ROOM
	#undef TOP
	#undef SECOND
}

/******************************************************************************\
*
* Copies of held values
*
\******************************************************************************/

/* Script objects pass through the value stack on every method call: a
 * user-class value over a plain or user-class one, and a plain value over a
 * user-class one, count their references here as Variable::set does (the
 * old reference goes first, then the new one is taken); the rest goes
 * through Variable::set.
 */
void InterpreterVM::copy_held(Variable &dest,const Variable &src) {
	if(&dest == &src) return;
	int t = src.type;
	int old = dest.type;
	if(t == VARIABLE_USER_CLASS && old != VARIABLE_EXTERN_CLASS) {
		if(old == VARIABLE_USER_CLASS) {
			if(dest.data.i[0] == src.data.i[0] && dest.data.i[1] == src.data.i[1] && dest.data.i[2] == src.data.i[2]) return;
			release_held(dest);
		}
		int id = src.data.i[0];
		int object = src.data.i[1];
		int instance = src.data.i[2];
		dest.type = VARIABLE_USER_CLASS;
		dest.data.i[0] = id;
		dest.data.i[1] = object;
		dest.data.i[2] = instance;
		Interpreter *interpreter = Interpreter::get();
		if(interpreter == nullptr || id == -1 || object == -1) return;
		interpreter->user_class_grab(id,object,instance);
		return;
	}
	if(old == VARIABLE_USER_CLASS && ((PLAIN_TYPES >> t) & 1)) {
		release_held(dest);
		dest.type = t;
		if(t <= VARIABLE_FLOAT) dest.data.i[0] = src.data.i[0];
		else memcpy(&dest.data,&src.data,sizeof(dest.data));
		return;
	}
	dest.set(src);
}

/* Variable::releaseObject for a user-class value.
 */
void InterpreterVM::release_held(Variable &v) {
	Interpreter *interpreter = Interpreter::get();
	int id = v.data.i[0];
	int object = v.data.i[1];
	int instance = v.data.i[2];
	v.data.i[1] = -1;
	v.data.i[2] = -1;
	if(interpreter == nullptr || id == -1 || object == -1) return;
	interpreter->user_class_release(id,object,instance);
}

/* Interpreter: the optimiser, four peephole passes over compiled code.
 *
 * Sections:
 *   1. jump targets
 *   2. constant folding and compare-and-jump
 *   3. array access, trivial calls and runs of nop
 *   4. optimize
 *
 * Every rewrite keeps the length of the code and every address: replaced
 * words become nop, so the compiler's addresses, the function records and
 * saved code stay valid.
 *
 * No rewrite may change what happens when control arrives by a jump. A fold
 * joins straight-line code only: the constant list is emptied at every
 * address that something can jump to, so only the first instruction of a
 * folded group may be a jump target, and that one keeps its place.
 */

#include <string.h>

#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/UserClass.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"

// the operand count of an opcode; an unknown one raises through get_size
static inline int instruction_size(const Interpreter *interpreter,int opcode) {
	int size = bytecodeSize(opcode);
	return (size >= 0) ? size : interpreter->get_size(opcode);
}

namespace {
	
	// room of the constant list; beyond it the oldest entries are forgotten
	enum { MAX_CONSTANTS = 1024 };
	
	/* Native functions whose calls with constant arguments are computed while
	 * optimising: they depend on their arguments alone.
	 */
	const char *const pure_functions[] = {
		"int", "float", "vec3", "vec4", "mat4", "quat", "string",
		"sign", "ceil", "floor", "frac", "sqrt", "rcp", "rsqrt", "exp", "log", "log10",
		"sin", "cos", "tan", "asin", "acos", "atan", "atan2", "pow",
		"abs", "min", "max", "clamp", "saturate", "lerp", "compare",
		"length", "length2", "normalize", "dot", "cross", "reflect", "orthonormalize",
		"rotation", "transpose", "transpose3", "inverse", "inverse3",
		"translate", "rotate", "rotateX", "rotateY", "rotateZ", "scale",
		"ortho", "frustum", "perspective", "lookAt", "cubeTransform",
	};
	
	int is_pure_function(const char *name) {
		for(unsigned int i = 0; i < sizeof(pure_functions) / sizeof(pure_functions[0]); i++) {
			if(strcmp(pure_functions[i],name) == 0) return 1;
		}
		return 0;
	}
	
	int is_comparison(int opcode) {
		return (opcode >= OP_EQ && opcode <= OP_GT);
	}
	
	/* The compare-and-jump of a comparison followed by jnz: it runs the same
	 * operator and jumps on its result. A comparison followed by jz has none:
	 * the jump would need the negated test, and "not a >= b" is not "a < b"
	 * when an operand is NaN, nor is "not a == b" a user class's own
	 * operator!=. The machine's int steps run such pairs in one step anyway.
	 */
	int get_fused_jump(int compare) {
		static const int on_nonzero[] = { OP_JEQ, OP_JNE, OP_JLE, OP_JGE, OP_JLT, OP_JGT };
		return on_nonzero[compare - OP_EQ];
	}
	
	/* The constant pushes on top of the stack, in push order.
	 */
	struct ConstantList {
		int addresses[MAX_CONSTANTS];
		int count = 0;
		void append(int address) {
			if(count == MAX_CONSTANTS) {
				// the newest entries are still the top of the stack
				memmove(addresses,addresses + 1,sizeof(int) * (MAX_CONSTANTS - 1));
				count--;
			}
			addresses[count++] = address;
		}
		int last() const { return addresses[count - 1]; }
	};
}

/******************************************************************************\
*
* 1. Jump targets
*
\******************************************************************************/

/* Every address that control can reach other than by falling through: jump
 * operands, case tables, labels of run-time gotos, function entries and the
 * resumption points after yield and wait. One byte per code word.
 */
namespace {
/* The addresses that scopes and labels hold do not move while the passes of
 * one optimize() run: the first scan gathers them for the others. Nor does
 * the whole table: the passes keep every word's place, rewrite no jump but
 * into a compare-and-jump with the same target, and turn what they drop
 * into nops, so the scan's result is kept for the passes after it.
 */
struct FixedTargets {
	const Interpreter *owner = nullptr;
	int ready = 0;
	Vector<int> addresses;
	Vector<unsigned char> table;
	int table_size = -1;
	// the bodies' ranges (address, end) in scope order, for the nop pass
	Vector<int> bodies;
	// where the scan found each instruction, from 0: the math pass meets
	// the same ones, and steps by the list instead of by each size in turn
	Vector<int> starts;
	// whether the scan from 0 met an array access or a call
	int accesses_or_calls = 1;
};
thread_local FixedTargets *fixed_targets = nullptr;

struct FixedTargetsScope {
	explicit FixedTargetsScope(const Interpreter *owner) : saved(fixed_targets) {
		fixed.owner = owner;
		fixed_targets = &fixed;
	}
	~FixedTargetsScope() { fixed_targets = saved; }
	FixedTargets fixed;
	FixedTargets *saved;
};
}

namespace {
/* Where an instruction names a target: its operand 1 or 3, or the word
 * after it (the resumption of yield and wait); 0 for none. Most
 * instructions name none, and one test of the table passes them by.
 */
enum { TARGET_NONE = 0, TARGET_OPERAND1, TARGET_OPERAND3, TARGET_NEXT };
struct TargetKinds {
	unsigned char kinds[NUM_OPCODES];
	unsigned char accesses_or_calls[NUM_OPCODES];	// what the array and the call pass rewrite
	TargetKinds() : kinds(), accesses_or_calls() {
		for(int opcode : { OP_PUSHUAV, OP_POPUAV, OP_CALLF, OP_CALLUCF }) accesses_or_calls[opcode] = 1;
		for(int opcode : { OP_CALL, OP_JMP, OP_JZ, OP_JNZ, OP_JEQ, OP_JNE, OP_JLE, OP_JGE, OP_JLT, OP_JGT, OP_GOTO }) kinds[opcode] = TARGET_OPERAND1;
		for(int opcode : { OP_SWITCH, OP_FORLC, OP_FORLS, OP_FOREI, OP_FORES, OP_FOREKI, OP_FOREKS }) kinds[opcode] = TARGET_OPERAND3;
		for(int opcode : { OP_YIELD, OP_WAIT }) kinds[opcode] = TARGET_NEXT;
	}
};
const TargetKinds target_kinds;
}

/* The passes of one optimize() read the table that its first scan made;
 * a pass run alone makes its own in own.
 */
const Vector<unsigned char> &Interpreter::optimize_targets_table(Vector<unsigned char> &own) const {
	FixedTargets *fixed = (fixed_targets && fixed_targets->owner == this) ? fixed_targets : nullptr;
	if(fixed && fixed->table_size == program.code.size()) return fixed->table;
	optimize_targets(own);
	return own;
}

void Interpreter::optimize_targets(Vector<unsigned char> &targets) const {
	int size = program.code.size();
	FixedTargets *fixed = (fixed_targets && fixed_targets->owner == this) ? fixed_targets : nullptr;
	if(fixed && fixed->table_size == size) {
		targets = fixed->table;
		return;
	}
	targets.resize(size);
	if(size) memset(targets.get(),0,size);
	#define TARGET(ADDRESS) { int a_ = (ADDRESS); if(a_ >= 0 && a_ < size) targets[a_] = 1; }
	auto fixed_target = [&](int address) {
		TARGET(address);
		if(fixed) fixed->addresses.append(address);
	};
	
	const int *words = program.code.get();
	// an instruction takes a word at least: the list fits in the code's size
	Vector<int> *starts = (fixed && fixed->ready == 0) ? &fixed->starts : nullptr;
	int *start = nullptr;
	int num_starts = 0;
	int accesses_or_calls = 0;
	if(starts) {
		starts->resize(size);
		start = starts->get();
	}
	for(int address = 0; address < size; ) {
		int opcode = words[address];
		int operands = instruction_size(this,opcode);
		if(address + operands >= size) break;
		if(start) start[num_starts++] = address;
		accesses_or_calls |= target_kinds.accesses_or_calls[opcode];
		int kind = target_kinds.kinds[opcode];
		if(kind != TARGET_NONE) {
			if(kind == TARGET_OPERAND1) TARGET(words[address + 1])
			else if(kind == TARGET_OPERAND3) TARGET(words[address + 3])
			else TARGET(address + operands + 1)
		}
		address += operands + 1;
	}
	if(starts) {
		starts->resize(num_starts);
		fixed->accesses_or_calls = accesses_or_calls;
	}
	
	if(fixed && fixed->ready) {
		for(int i = 0; i < fixed->addresses.size(); i++) TARGET(fixed->addresses[i]);
		fixed->table = targets;
		fixed->table_size = size;
		return;
	}
	for(int i = 0; i < program.namespaces.size(); i++) {
		const NameSpace *ns = program.namespaces[i];
		if(ns == nullptr) continue;
		if(i + 1 < program.namespaces.size() && program.namespaces[i + 1]) NameSpace::prefetch(program.namespaces[i + 1]);
		for(Map<int,int>::Iterator it = ns->getCases().begin(); it != ns->getCases().end(); ++it) {
			fixed_target(it->data);
		}
		fixed_target(ns->getDefaultAddress());
		for(int j = 0; j < ns->getNumFunctions(); j++) {
			const NameSpace::NSFunction &f = ns->getFunctionRecord(j);
			fixed_target(f.address);
			fixed_target(f.entry_address);
			if(fixed && f.address >= 0 && f.end_address >= 0) {
				fixed->bodies.append(f.address);
				fixed->bodies.append(f.end_address);
			}
		}
		for(int j = 0; j < ns->getNumClasses(); j++) {
			fixed_target(ns->getClassRecord(j).address);
		}
	}
	for(Map<String,int>::Iterator it = program.labels.begin(); it != program.labels.end(); ++it) {
		fixed_target(it->data);
	}
	if(fixed) {
		fixed->ready = 1;
		fixed->table = targets;
		fixed->table_size = size;
	}
	#undef TARGET
}

/******************************************************************************\
*
* 2. Constant folding and compare-and-jump
*
\******************************************************************************/

/* Operators and pure native calls over constant pushes are computed here,
 * with the same Variable operations the machine uses, so a folded result
 * equals the run-time one. An operation that fails (a division by zero, a
 * pair of types without the operator) is left to fail when it runs: code
 * that never runs must not stop the script from loading.
 */
void Interpreter::optimize_math(int from) {
	
	Vector<unsigned char> own;
	const Vector<unsigned char> &targets = optimize_targets_table(own);
	
	// on the stack: a bad opcode raises out of the scan
	ConstantList constant_list;
	ConstantList *list = &constant_list;
	int previous = -1;
	
	/* The folds rewrite the instruction at hand and earlier ones only, so
	 * the instructions ahead are those the scan found: a walk from 0 takes
	 * its next address from the scan's list, without waiting for the size.
	 */
	const Vector<int> *starts = nullptr;
	if(from == 0 && fixed_targets && fixed_targets->owner == this && fixed_targets->ready && fixed_targets->table_size == program.code.size()) starts = &fixed_targets->starts;
	int step = 0;
	
	for(int address = from; address < program.code.size(); ) {
		int opcode = program.code[address];
		int next = address + instruction_size(this,opcode) + 1;
		if(next > program.code.size()) break;
		
		// values pushed before a jump target are not known after it
		if(targets[address]) list->count = 0;
		
		int retain = 0;
		
		if(opcode == OP_PUSHC) {
			list->append(address);
			retain = 1;
		}
		
		else if(opcode == OP_CALLEF) {
			int index = program.code[address + 1];
			if(index >= 0 && index < registry.functions.size()) {
				ExternFunctionBase *function = registry.functions[index].function;
				int n = function->get_num_args();
				// a variable-length call pops more than its fixed arguments
				const char *descriptor = function->get_args().get();
				int variable_length = (descriptor && strstr(descriptor,"...") != nullptr);
				if(n > 0 && list->count >= n && variable_length == 0 && is_pure_function(registry.functions[index].name.get())) {
					const int *args = list->addresses + list->count - n;
					int saved_depth = depth;
					int folded = 0;
					Variable result;
					try {
						// the earliest push is the last argument, as at run time
						for(int i = 0; i < n; i++) pushStack(program.constants[program.code[args[i] + 1]]);
						function->run(this);
						if(depth == saved_depth + 1) {
							result = *popStack();
							folded = 1;
						}
					}
					catch(const char *) {
						folded = 0;
					}
					while(depth > saved_depth) popStack();
					if(folded) {
						int first = args[0];
						for(int i = 1; i < n; i++) {
							program.code[args[i]] = OP_NOP;
							program.code[args[i] + 1] = OP_NOP;
						}
						program.code[first] = OP_PUSHC;
						program.code[first + 1] = program.constants.size();
						program.constants.append(result);
						program.code[address] = OP_NOP;
						program.code[address + 1] = OP_NOP;
						list->count -= n;
						list->append(first);
						retain = 1;
					}
				}
			}
		}
		
		else if(opcode >= OP_INV && opcode <= OP_DEC) {
			if(list->count > 0 && targets[list->last()] == 0) {
				int push = list->last();
				Variable c = program.constants[program.code[push + 1]];
				int folded = 1;
				try {
					switch(opcode) {
						case OP_INV: c.inv(); break;
						case OP_ONE: c.one(); break;
						case OP_NEG: c.neg(); break;
						case OP_INC: c.inc(); break;
						default: c.dec(); break;
					}
				}
				catch(const char *) {
					folded = 0;
				}
				if(folded) {
					program.code[push + 1] = program.constants.size();
					program.constants.append(c);
					program.code[address] = OP_NOP;
					retain = 1;
				}
			}
		}
		
		else if(opcode >= OP_MUL && opcode <= OP_BOR) {
			if(list->count >= 2 && targets[list->last()] == 0) {
				int first = list->addresses[list->count - 2];
				int second = list->last();
				Variable a = program.constants[program.code[first + 1]];
				const Variable &b = program.constants[program.code[second + 1]];
				int folded = 1;
				try {
					switch(opcode) {
						case OP_MUL: a.mul(b); break;
						case OP_DIV: a.div(b); break;
						case OP_MOD: a.mod(b); break;
						case OP_ADD: a.add(b); break;
						case OP_SUB: a.sub(b); break;
						case OP_SHL: a.setInt(a << b); break;
						case OP_SHR: a.setInt(a >> b); break;
						case OP_EQ: a.setInt(a == b); break;
						case OP_NE: a.setInt(a != b); break;
						case OP_LE: a.setInt(a <= b); break;
						case OP_GE: a.setInt(a >= b); break;
						case OP_LT: a.setInt(a < b); break;
						case OP_GT: a.setInt(a > b); break;
						case OP_BAND: a.setInt(a & b); break;
						case OP_BXOR: a.setInt(a ^ b); break;
						default: a.setInt(a | b); break;
					}
				}
				catch(const char *) {
					folded = 0;
				}
				if(folded) {
					program.code[first + 1] = program.constants.size();
					program.constants.append(a);
					program.code[second] = OP_NOP;
					program.code[second + 1] = OP_NOP;
					program.code[address] = OP_NOP;
					list->count--;
					retain = 1;
				}
			}
		}
		
		else if(opcode == OP_JNZ) {
			// a comparison and the jump on its result become one instruction,
			// unless something jumps straight to the conditional jump
			if(previous != -1 && previous + 1 == address && targets[address] == 0 && is_comparison(program.code[previous])) {
				int target = program.code[address + 1];
				program.code[previous] = get_fused_jump(program.code[previous]);
				program.code[address] = target;
				program.code[address + 1] = OP_NOP;
			}
		}
		
		if(retain == 0) list->count = 0;
		previous = address;
		if(starts) {
			step++;
			address = (step < starts->size()) ? (*starts)[step] : program.code.size();
		} else {
			address = next;
		}
	}
}

/******************************************************************************\
*
* 3. Array access, trivial calls and runs of nop
*
\******************************************************************************/

/* pushv v followed by pushuav (or popuav) reads (writes) the element at a
 * variable in one instruction. Not when a jump lands on the array access:
 * the index would come from elsewhere, and the jump would land inside the
 * fused instruction.
 */
inline __attribute__((always_inline)) int Interpreter::optimize_array_access(int previous_opcode,int previous,int address,const Vector<unsigned char> &targets) {
	int opcode = program.code[address];
	if((opcode == OP_PUSHUAV || opcode == OP_POPUAV) && previous != -1 && previous_opcode == OP_PUSHV && previous + 2 == address && targets[address] == 0) {
		int variable = program.code[previous + 1];
		int array = program.code[address + 1];
		program.code[previous] = (opcode == OP_PUSHUAV) ? OP_PUSHUAVV : OP_POPUAVV;
		program.code[previous + 1] = array;
		program.code[previous + 2] = variable;
		program.code[previous + 3] = OP_NOP;
		return 1;
	}
	return 0;
}

void Interpreter::optimize_arrays(int from) {
	Vector<unsigned char> own;
	const Vector<unsigned char> &targets = optimize_targets_table(own);
	int previous = -1;
	for(int address = from; address < program.code.size(); ) {
		int opcode = program.code[address];
		int next = address + instruction_size(this,opcode) + 1;
		if(next > program.code.size()) break;
		optimize_array_access((previous != -1) ? program.code[previous] : -1,previous,address,targets);
		previous = address;
		address = next;
	}
}

/* The record of a function id, null for an id that names none.
 */
static const NameSpace::NSFunction *get_function_record(const Vector<NameSpace*> &namespaces,int id) {
	int ns = bytecodeNameSpace(id);
	int index = bytecodeIndex(id);
	if(ns >= namespaces.size() || namespaces[ns] == nullptr || index >= namespaces[ns]->getNumFunctions()) return nullptr;
	return &namespaces[ns]->getFunctionRecord(index);
}

/* The body of a trivial function: no arguments, no yield, and its first
 * instruction, a push of a variable (or of its swizzle) or of a constant,
 * followed by ret. Answers the push's address or -1.
 */
static int get_trivial_body(const Interpreter *interpreter,const NameSpace::NSFunction *f) {
	if(f == nullptr || f->arguments.size() != 0 || f->address < 0) return -1;
	int body = f->address;
	int size = interpreter->get_code_size();
	if(body >= size) return -1;
	int opcode = interpreter->get_code(body);
	if(opcode != OP_PUSHV && opcode != OP_PUSHVS && opcode != OP_PUSHC) return -1;
	int next = body + instruction_size(interpreter,opcode) + 1;
	if(next >= size || interpreter->get_code(next) != OP_RET) return -1;
	// a yield moves the entry of the next call: keep such calls
	for(int a = body; a < f->end_address && a < size; a += instruction_size(interpreter,interpreter->get_code(a)) + 1) {
		if(interpreter->get_code(a) == OP_YIELD) return -1;
	}
	return body;
}

/* Whether a class derived from class_id runs another function than
 * function_id for it: by the table the machine dispatches with, and by a
 * function of the same name and argument count in a derived class's scope.
 */
int Interpreter::optimize_is_overridden(int class_id,int function_id) const {
	const NameSpace::NSFunction *f = get_function_record(program.namespaces,function_id);
	if(f == nullptr) return 1;
	for(int i = 0; i < program.classes.size(); i++) {
		const UserClass *c = program.classes[i];
		if(c == nullptr || c->getClassID() == class_id || c->isBaseClassID(class_id) == 0) continue;
		if(c->getBaseFunctionID(function_id) != function_id) return 1;
		int ns = bytecodeNameSpace(c->getClassID());
		int index = bytecodeIndex(c->getClassID());
		if(ns >= program.namespaces.size() || program.namespaces[ns] == nullptr || index >= program.namespaces[ns]->getNumClasses()) return 1;
		const NameSpace *body = program.namespaces[ns]->getClassRecord(index).body;
		if(body == nullptr) continue;
		for(int j = 0; j < body->getNumFunctions(); j++) {
			const NameSpace::NSFunction &g = body->getFunctionRecord(j);
			if(&g != f && g.name == f->name && g.arguments.size() == f->arguments.size()) return 1;
		}
	}
	return 0;
}

/* A call of a function without arguments whose body only returns a variable
 * or a constant becomes the push itself. A method call that returns a member
 * becomes the member read, unless a derived class overrides the method: the
 * call site cannot know the class of the object.
 */
int Interpreter::optimize_call(int address,int next,const Vector<unsigned char> &targets) {
	int opcode = program.code[address];
	{
		if(opcode == OP_CALLF) {
			int body = get_trivial_body(this,get_function_record(program.namespaces,program.code[address + 1]));
			if(body != -1 && (program.code[body] == OP_PUSHV || program.code[body] == OP_PUSHC)) {
				program.code[address] = program.code[body];
				program.code[address + 1] = program.code[body + 1];
			}
		}
		
		else if(opcode == OP_CALLUCF && address + 9 <= program.code.size()) {
			// the method-call sequence: callucf class f count, popx, popuc class, pop, pushx
			int sequence = (program.code[address + 4] == OP_POPX && program.code[address + 5] == OP_POPUC && program.code[address + 7] == OP_POP && program.code[address + 8] == OP_PUSHX);
			for(int a = address + 4; sequence && a < address + 9; a++) {
				if(targets[a]) sequence = 0;
			}
			int function_id = program.code[address + 2];
			int body = sequence ? get_trivial_body(this,get_function_record(program.namespaces,function_id)) : -1;
			if(body != -1 && program.code[body] != OP_PUSHC && optimize_is_overridden(program.code[address + 1],function_id) == 0) {
				// a slot that no record names is left to the call
				int member = -1;
				try {
					member = get_variable_id(program.code[body + 1]);
				}
				catch(const char *) {
					member = -1;
				}
				int ns = (member != -1) ? bytecodeNameSpace(member) : program.namespaces.size();
				int class_id = (ns < program.namespaces.size() && program.namespaces[ns]) ? program.namespaces[ns]->getClassID() : -1;
				if(class_id != -1) {
					int words = 0;
					program.code[address] = (program.code[body] == OP_PUSHV) ? OP_PUSHUCV : OP_PUSHUCVS;
					program.code[address + 1] = class_id;
					program.code[address + 2] = member;
					if(program.code[body] == OP_PUSHVS) {
						program.code[address + 3] = program.code[body + 2];
						words = 4;
					} else {
						words = 3;
					}
					for(int a = address + words; a < address + 9; a++) program.code[a] = OP_NOP;
				}
			}
			// the rest of the sequence is plain code
			next = address + 4;
		}
	}
	return next;
}

void Interpreter::optimize_functions(int from) {
	Vector<unsigned char> own;
	const Vector<unsigned char> &targets = optimize_targets_table(own);
	for(int address = from; address < program.code.size(); ) {
		int next = address + instruction_size(this,program.code[address]) + 1;
		if(next > program.code.size()) break;
		int opcode = program.code[address];
		address = (opcode == OP_CALLF || opcode == OP_CALLUCF) ? optimize_call(address,next,targets) : next;
	}
}

/* The array pass and then the call pass in one walk, with the results of
 * the two in turn: the array pass sees each previous instruction as it left
 * it, before a call became a push there, and an instruction that it fused
 * is one the call pass never meets (its walk steps over the fused words).
 * The call pass rewrites no words ahead of the walk that the array pass
 * reads, and neither pass makes or unmakes the trivial bodies the call pass
 * looks into.
 */
void Interpreter::optimize_arrays_and_functions(int from) {
	// the passes rewrite at array accesses and calls alone, which the math
	// pass neither makes nor moves: a load whose first scan met none of
	// them has nothing for the walk
	if(from == 0 && fixed_targets && fixed_targets->owner == this && fixed_targets->ready && fixed_targets->table_size == program.code.size() && fixed_targets->accesses_or_calls == 0) return;
	Vector<unsigned char> own;
	const Vector<unsigned char> &targets = optimize_targets_table(own);
	int previous = -1;
	int previous_opcode = -1;
	for(int address = from; address < program.code.size(); ) {
		int next = address + instruction_size(this,program.code[address]) + 1;
		if(next > program.code.size()) break;
		int fused = optimize_array_access(previous_opcode,previous,address,targets);
		previous = address;
		previous_opcode = program.code[address];
		if(fused == 0 && (previous_opcode == OP_CALLF || previous_opcode == OP_CALLUCF)) next = optimize_call(address,next,targets);
		address = next;
	}
}

/* Inside a function body, a run of two or more nops before an instruction
 * becomes a jmp over it. A run that reaches the end of the range is kept,
 * and so is one that a jump lands inside.
 */
void Interpreter::optimize_nops(int from,int to) {
	Vector<unsigned char> own;
	const Vector<unsigned char> &targets = optimize_targets_table(own);
	optimize_nops(from,to,targets);
}

void Interpreter::optimize_nops(int from,int to,const Vector<unsigned char> &targets) {
	if(from < 0 || to > program.code.size() || to > targets.size() || from >= to) return;
	// a run of two nops is two nop words in a row: without one the walk
	// over the instructions would rewrite nothing
	{
		const int *words = program.code.get();
		int pair = 0;
		for(int a = from; a + 1 < to && pair == 0; a++) pair = (words[a] == OP_NOP && words[a + 1] == OP_NOP);
		if(pair == 0) return;
	}
	int run = -1;
	for(int address = from; address < to; ) {
		int opcode = program.code[address];
		if(opcode == OP_NOP) {
			if(run == -1) run = address;
			address++;
			continue;
		}
		if(run != -1 && address - run >= 2) {
			int inside = 0;
			for(int a = run + 1; a < address; a++) {
				if(targets[a]) inside = 1;
			}
			if(inside == 0) {
				program.code[run] = OP_JMP;
				program.code[run + 1] = address;
			}
		}
		run = -1;
		address += instruction_size(this,opcode) + 1;
	}
}

/******************************************************************************\
*
* 4. Optimize
*
\******************************************************************************/

/*
 */
void Interpreter::optimize(int from) {
	if(program.code.size() == 0) error("Interpreter::optimize(): empty program\n");
	FixedTargetsScope fixed(this);
	optimize_math(from);
	optimize_arrays_and_functions(from);
	// the runs of nop hold no jump targets of their own: one table serves
	// all, and the first scan's walk over the scopes gave the bodies
	Vector<unsigned char> own;
	const Vector<unsigned char> &targets = optimize_targets_table(own);
	if(fixed.fixed.ready) {
		const Vector<int> &bodies = fixed.fixed.bodies;
		for(int i = 0; i + 1 < bodies.size(); i += 2) optimize_nops(bodies[i],bodies[i + 1],targets);
		return;
	}
	for(int i = 0; i < program.namespaces.size(); i++) {
		NameSpace *ns = program.namespaces[i];
		if(ns == nullptr) continue;
		if(i + 1 < program.namespaces.size() && program.namespaces[i + 1]) NameSpace::prefetch(program.namespaces[i + 1]);
		for(int j = 0; j < ns->getNumFunctions(); j++) {
			const NameSpace::NSFunction &f = ns->getFunctionRecord(j);
			if(f.address >= 0 && f.end_address >= 0) optimize_nops(f.address,f.end_address,targets);
		}
	}
}

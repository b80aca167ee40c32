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

#include "base/Log.h"
#include "script/VirtualMachine.h"
#include "script/bindings/ExternBase.h"

/******************************************************************************\
*
* Records
*
\******************************************************************************/

/*
 */
NameSpace *InterpreterVM::get_namespace(const Interpreter *interpreter,int ns) {
	if(VELMORA_UNLIKELY((unsigned int)ns >= (unsigned int)interpreter->namespaces.size() || interpreter->namespaces[ns] == NULL)) {
		Interpreter::error("Interpreter::run(): bad namespace %d\n",ns);
	}
	return interpreter->namespaces[ns];
}

NameSpace::NSFunction *InterpreterVM::get_function(const Interpreter *interpreter,int id) {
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

NameSpace::NSClass *InterpreterVM::get_class_record(const Interpreter *interpreter,int id) {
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
	if(VELMORA_UNLIKELY((unsigned int)index >= (unsigned int)interpreter->variables.size())) {
		Interpreter::error("Interpreter::run(): bad variable %d\n",index);
	}
	return interpreter->variables[index];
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
	if(ns == NULL) return;
	Variable *vars = interpreter->variables.get();
	unsigned int num_vars = (unsigned int)interpreter->variables.size();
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
	if(ns == NULL) return;
	for(int i = ns->getNumChildren() - 1; i >= 0; i--) {
		pop_variables(interpreter,ns->getChild(i));
	}
	Variable *vars = interpreter->variables.get();
	unsigned int num_vars = (unsigned int)interpreter->variables.size();
	for(int i = ns->getNumVariables() - 1; i >= 0; i--) {
		int index = ns->getVariableRecord(i).index;
		if(VELMORA_UNLIKELY((unsigned int)index >= num_vars)) Interpreter::error("Interpreter::run(): bad variable %d\n",index);
		copy(vars[index],pop(interpreter));
	}
}

/* The caller's instance of a running function is saved below the arguments
 * of the new call: the arguments are set aside in their records, the locals
 * pushed, and the arguments pushed back in call order.
 */
void InterpreterVM::save_locals(Interpreter *interpreter,NameSpace::NSFunction *function) {
	int num = function->arguments.size();
	if(interpreter->depth < num) stack_underflow();
	NameSpace::NSArgument *args = function->arguments.get();
	for(int i = 0; i < num; i++) {
		swap(args[i].value,interpreter->stack[--interpreter->depth]);
	}
	push_variables(interpreter,function->body);
	if(interpreter->depth + num > Interpreter::STACK_SIZE) stack_overflow();
	for(int i = num - 1; i >= 0; i--) {
		copy(interpreter->stack[interpreter->depth++],args[i].value);
	}
}

/* The result is set aside while the caller's locals come back from below it.
 */
void InterpreterVM::restore_locals(Interpreter *interpreter,NameSpace::NSFunction *function,Variable &scratch) {
	swap(scratch,pop(interpreter));
	pop_variables(interpreter,function->body);
	swap(push(interpreter),scratch);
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

/* A run entered at a function (a call by name from native code) counts in
 * the function's depth like any call, so that a recursion below it saves
 * the entry's locals, and a function already running further down keeps its
 * locals below the new arguments.
 */
void Interpreter::run_frame(int address,int function_id) {
	
	NestedRun nested;
	
	InterpreterVM::Frame frames[NUM_FRAMES];
	int frame = 0;
	frames[0].address = address;
	frames[0].function = NULL;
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
	const int *c = NULL;
	unsigned int safe = 0;
	Variable *vars = NULL;
	unsigned int num_vars = 0;
	const Variable *consts = NULL;
	unsigned int num_consts = 0;
	
	#define RELOAD() { \
		c = code.get(); \
		safe = (code.size() > 3) ? (unsigned int)(code.size() - 3) : 0u; \
		vars = variables.get(); \
		num_vars = (unsigned int)variables.size(); \
		consts = constants.get(); \
		num_consts = (unsigned int)constants.size(); \
	}
	#define VAR(I) (*(VELMORA_LIKELY((unsigned int)(I) < num_vars) ? &vars[I] : (bad_variable(I),(Variable*)NULL)))
	#define CONST(I) (*(VELMORA_LIKELY((unsigned int)(I) < num_consts) ? &consts[I] : (bad_constant(I),(const Variable*)NULL)))
	#define NEED(N) if(VELMORA_UNLIKELY(depth < (N))) InterpreterVM::stack_underflow()
	#define ROOM(N) if(VELMORA_UNLIKELY(depth + (N) > STACK_SIZE)) InterpreterVM::stack_overflow()
	#define TOP (stack[depth - 1])
	#define SECOND (stack[depth - 2])
	
	int ip = address;
	NameSpace::NSFunction *function = NULL;
	
	try {
		
		RELOAD();
		
		for(;;) {
			
			// the last words of the code hold no room for operands: check that
			// the whole instruction lies inside it
			if(VELMORA_UNLIKELY((unsigned int)ip >= safe)) {
				if((unsigned int)ip >= (unsigned int)code.size()) error("Interpreter::run(): bad address 0x%08x\n",ip);
				int size = bytecodeSize(c[ip]);
				if(size < 0) unknown_opcode(c[ip]);
				if(ip + size >= code.size()) error("Interpreter::run(): bad address 0x%08x\n",ip);
			}
			
			const int *op = c + ip;
			
			switch(op[0]) {
				
				case OP_NOP:
				case OP_BREAK:
					ip += 1 + (op[0] == OP_BREAK);
					continue;
				
				// registers
				case OP_PUSHX: ROOM(1); InterpreterVM::copy(stack[depth++],x); ip += 1; continue;
				case OP_PUSHY: ROOM(1); InterpreterVM::copy(stack[depth++],y); ip += 1; continue;
				case OP_POPX: NEED(1); InterpreterVM::copy(x,stack[--depth]); ip += 1; continue;
				case OP_POPY: NEED(1); InterpreterVM::copy(y,stack[--depth]); ip += 1; continue;
				case OP_POP: NEED(1); depth--; ip += 1; continue;
				
				// constants and variables
				case OP_PUSHC: {
					const Variable &v = CONST(op[1]);
					ROOM(1);
					InterpreterVM::copy(stack[depth++],v);
					ip += 2;
					continue;
				}
				case OP_PUSHV: {
					Variable &v = VAR(op[1]);
					ROOM(1);
					InterpreterVM::copy(stack[depth++],v);
					ip += 2;
					continue;
				}
				case OP_POPV: {
					Variable &v = VAR(op[1]);
					NEED(1);
					InterpreterVM::copy(v,stack[--depth]);
					ip += 2;
					continue;
				}
				case OP_PUSHVE: {
					Variable &v = VAR(op[1]);
					NEED(1);
					// the index is read before its slot takes the element
					InterpreterVM::copy(scratch,TOP);
					v.getElement(TOP,scratch);
					ip += 2;
					RELOAD();
					continue;
				}
				case OP_POPVE: {
					Variable &v = VAR(op[1]);
					NEED(2);
					v.setElement(TOP,SECOND);
					depth -= 2;
					ip += 2;
					RELOAD();
					continue;
				}
				case OP_PUSHVS: {
					Variable &v = VAR(op[1]);
					ROOM(1);
					v.getSwizzle(stack[depth],op[2]);
					depth++;
					ip += 3;
					continue;
				}
				case OP_POPVS: {
					Variable &v = VAR(op[1]);
					NEED(1);
					v.setSwizzle(op[2],TOP);
					depth--;
					ip += 3;
					continue;
				}
				case OP_INCV: {
					Variable &v = VAR(op[1]);
					if(VELMORA_LIKELY(v.type == VARIABLE_INT)) v.data.i[0] = (int)((unsigned int)v.data.i[0] + 1u);
					else v.inc();
					ip += 2;
					continue;
				}
				case OP_DECV: {
					Variable &v = VAR(op[1]);
					if(VELMORA_LIKELY(v.type == VARIABLE_INT)) v.data.i[0] = (int)((unsigned int)v.data.i[0] - 1u);
					else v.dec();
					ip += 2;
					continue;
				}
				
				// bound variables
				case OP_PUSHEV:
				case OP_PUSHEVE:
				case OP_PUSHEVS: {
					if((unsigned int)op[1] >= (unsigned int)extern_variables.size()) error("Interpreter::run(): bad extern variable %d\n",op[1]);
					ExternVariableBase *binding = extern_variables[op[1]].variable;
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
					RELOAD();
					continue;
				}
				
				// unary operators
				case OP_INV: {
					NEED(1);
					Variable &a = TOP;
					if(VELMORA_LIKELY(a.type == VARIABLE_INT)) a.data.i[0] = (a.data.i[0] == 0);
					else a.inv();
					ip += 1;
					continue;
				}
				case OP_ONE: {
					NEED(1);
					Variable &a = TOP;
					if(VELMORA_LIKELY(a.type == VARIABLE_INT)) a.data.i[0] = ~a.data.i[0];
					else a.one();
					ip += 1;
					continue;
				}
				case OP_NEG: {
					NEED(1);
					Variable &a = TOP;
					if(VELMORA_LIKELY(a.type == VARIABLE_INT)) a.data.i[0] = (int)(0u - (unsigned int)a.data.i[0]);
					else a.neg();
					ip += 1;
					continue;
				}
				case OP_INC: {
					NEED(1);
					Variable &a = TOP;
					if(VELMORA_LIKELY(a.type == VARIABLE_INT)) a.data.i[0] = (int)((unsigned int)a.data.i[0] + 1u);
					else a.inc();
					ip += 1;
					continue;
				}
				case OP_DEC: {
					NEED(1);
					Variable &a = TOP;
					if(VELMORA_LIKELY(a.type == VARIABLE_INT)) a.data.i[0] = (int)((unsigned int)a.data.i[0] - 1u);
					else a.dec();
					ip += 1;
					continue;
				}
				
				/* Binary operators work on the two top slots: the left operand
				 * is changed in place, then the right one is dropped. Ints and
				 * floats are done here exactly as Variable does them.
				 */
				#define ARITHMETIC(OPCODE,INT_EXPR,FLOAT_OP,METHOD) \
				case OPCODE: { \
					NEED(2); \
					Variable &a = SECOND; \
					const Variable &b = TOP; \
					if(VELMORA_LIKELY(a.type == VARIABLE_INT && b.type == VARIABLE_INT)) { \
						unsigned int l = (unsigned int)a.data.i[0]; \
						unsigned int r = (unsigned int)b.data.i[0]; \
						a.data.i[0] = (int)(INT_EXPR); \
					} else if(a.type == VARIABLE_FLOAT && b.type == VARIABLE_FLOAT) { \
						a.data.f[0] = (float)((double)a.data.f[0] FLOAT_OP (double)b.data.f[0]); \
					} else { \
						a.METHOD(b); \
						RELOAD(); \
					} \
					depth--; \
					ip += 1; \
					continue; \
				}
				ARITHMETIC(OP_ADD,l + r,+,add)
				ARITHMETIC(OP_SUB,l - r,-,sub)
				ARITHMETIC(OP_MUL,l * r,*,mul)
				#undef ARITHMETIC
				
				case OP_DIV: {
					NEED(2);
					Variable &a = SECOND;
					const Variable &b = TOP;
					if(a.type == VARIABLE_FLOAT && b.type == VARIABLE_FLOAT) a.data.f[0] = (float)((double)a.data.f[0] / (double)b.data.f[0]);
					else {
						a.div(b);
						RELOAD();
					}
					depth--;
					ip += 1;
					continue;
				}
				case OP_MOD: {
					NEED(2);
					SECOND.mod(TOP);
					RELOAD();
					depth--;
					ip += 1;
					continue;
				}
				
				/* Comparisons, shifts and bit operators give an int. Ints
				 * compare directly; the rest goes through Variable.
				 */
				#define COMPARE(OPCODE,OPERATOR) \
				case OPCODE: { \
					NEED(2); \
					Variable &a = SECOND; \
					const Variable &b = TOP; \
					if(VELMORA_LIKELY(a.type == VARIABLE_INT && b.type == VARIABLE_INT)) { \
						a.data.i[0] = (a.data.i[0] OPERATOR b.data.i[0]); \
					} else { \
						int ret = (a OPERATOR b); \
						a.setInt(ret); \
						RELOAD(); \
					} \
					depth--; \
					ip += 1; \
					continue; \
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
				
				case OP_SHL:
				case OP_SHR: {
					NEED(2);
					Variable &a = SECOND;
					const Variable &b = TOP;
					int ret = (op[0] == OP_SHL) ? (a << b) : (a >> b);
					a.setInt(ret);
					depth--;
					ip += 1;
					continue;
				}
				
				// jumps
				case OP_JMP:
				case OP_GOTO:
					ip = op[1];
					continue;
				case OP_JZ: {
					NEED(1);
					const Variable &a = stack[--depth];
					ip = (InterpreterVM::get_int(a) == 0) ? op[1] : ip + 2;
					continue;
				}
				case OP_JNZ: {
					NEED(1);
					const Variable &a = stack[--depth];
					ip = (InterpreterVM::get_int(a) != 0) ? op[1] : ip + 2;
					continue;
				}
				
				#define JUMP(OPCODE,OPERATOR) \
				case OPCODE: { \
					NEED(2); \
					const Variable &a = SECOND; \
					const Variable &b = TOP; \
					int ret; \
					if(VELMORA_LIKELY(a.type == VARIABLE_INT && b.type == VARIABLE_INT)) ret = (a.data.i[0] OPERATOR b.data.i[0]); \
					else { \
						ret = (a OPERATOR b); \
						RELOAD(); \
					} \
					depth -= 2; \
					ip = (ret) ? op[1] : ip + 2; \
					continue; \
				}
				JUMP(OP_JEQ,==)
				JUMP(OP_JNE,!=)
				JUMP(OP_JLE,<=)
				JUMP(OP_JGE,>=)
				JUMP(OP_JLT,<)
				JUMP(OP_JGT,>)
				#undef JUMP
				
				case OP_GOTOD: {
					NEED(1);
					const char *name = stack[--depth].getStringSafe();
					Map<String,int>::Iterator it = labels.find(String(name));
					if(it == labels.end()) error("Interpreter::run(): can't find \"%s\" label\n",name);
					ip = it->data;
					continue;
				}
				
				case OP_SWITCH: {
					NameSpace *ns = InterpreterVM::get_namespace(this,op[1]);
					int value = InterpreterVM::get_int(VAR(op[2]));
					const Map<int,int> &cases = ns->getCases();
					Map<int,int>::Iterator it = cases.find(value);
					ip = (it != cases.end()) ? it->data : op[3];
					continue;
				}
				
				case OP_FORLC: {
					const Variable &a = VAR(op[1]);
					const Variable &b = VAR(op[2]);
					int ret;
					if(VELMORA_LIKELY(a.type == VARIABLE_INT && b.type == VARIABLE_INT)) ret = (a.data.i[0] >= b.data.i[0]);
					else {
						ret = (a >= b);
						RELOAD();
					}
					ip = (ret) ? op[3] : ip + 4;
					continue;
				}
				case OP_FORLS: {
					Variable &a = VAR(op[1]);
					const Variable &b = VAR(op[2]);
					if(VELMORA_LIKELY(a.type == VARIABLE_INT && b.type == VARIABLE_INT)) a.data.i[0] = (int)((unsigned int)a.data.i[0] + (unsigned int)b.data.i[0]);
					else {
						a.add(b);
						RELOAD();
					}
					ip = op[3];
					continue;
				}
				
				// foreach and foreachkey: init enters the body, a step goes back
				case OP_FOREI:
				case OP_FOREKI: {
					int ret = InterpreterVM::for_each(this,op,VAR(op[2]));
					ip = (ret) ? ip + 4 : op[3];
					continue;
				}
				case OP_FORES:
				case OP_FOREKS: {
					int ret = InterpreterVM::for_each(this,op,VAR(op[2]));
					ip = (ret) ? op[3] : ip + 4;
					continue;
				}
				
				// calls and returns
				case OP_CALL: {
					if(VELMORA_UNLIKELY(frame + 1 >= NUM_FRAMES)) InterpreterVM::frame_overflow();
					frames[frame].address = ip + 2;
					frame++;
					frames[frame].function = NULL;
					ip = op[1];
					continue;
				}
				case OP_CALLF: {
					function = InterpreterVM::get_function(this,op[1]);
					ip += 2;
					goto call_function;
				}
				case OP_CALLEF: {
					if(VELMORA_UNLIKELY((unsigned int)op[1] >= (unsigned int)extern_functions.size())) error("Interpreter::run(): bad extern function %d\n",op[1]);
					ip += 2;
					extern_functions[op[1]].function->run(this);
					RELOAD();
					continue;
				}
				
				case OP_YIELD: {
					NameSpace::NSFunction *f = InterpreterVM::get_function(this,op[1]);
					f->entry_address = ip + 2;
					goto return_function;
				}
				case OP_RET:
					goto return_function;
				
				case OP_WAIT: {
					int thread = -1;
					if(states.size() > 0) {
						states.top().wait = 1;
						thread = states.top().thread;
					}
					frames[frame].address = ip + 1;
					// every frame is suspended, innermost first, and unwound as ret does
					for(; frame >= 0; frame--) {
						waits.append(frames[frame].address);
						waits.append(thread);
						NameSpace::NSFunction *f = frames[frame].function;
						if(f) {
							if(f->depth > 1) InterpreterVM::restore_locals(this,f,scratch);
							f->depth--;
						}
					}
					return;
				}
				
				// objects, bindings and calls by name
				default: {
					int size = bytecodeSize(op[0]);
					if(size < 0) unknown_opcode(op[0]);
					InterpreterVM::Call call = InterpreterVM::run_object(this,op,scratch);
					ip += 1 + size;
					RELOAD();
					if(call.mode == InterpreterVM::CALL_NONE) continue;
					function = call.function;
					if(call.mode == InterpreterVM::CALL_ENTER) goto enter_function;
					goto call_function;
				}
			}
			
			/* A call of a script function: a running instance keeps its locals
			 * below the new arguments; the depth counts only once they are saved.
			 */
			call_function:
			if(VELMORA_UNLIKELY(frame + 1 >= NUM_FRAMES)) InterpreterVM::frame_overflow();
			if(function->depth > 0) InterpreterVM::save_locals(this,function);
			function->depth++;
			
			enter_function:
			if(VELMORA_UNLIKELY(frame + 1 >= NUM_FRAMES)) {
				function->depth--;
				InterpreterVM::frame_overflow();
			}
			frames[frame].address = ip;
			frame++;
			frames[frame].function = function;
			ip = function->entry_address;
			continue;
			
			/* The result stays on top; a function still running further down
			 * gets its caller's locals back from below the result.
			 */
			return_function:
			{
				NameSpace::NSFunction *f = frames[frame].function;
				if(f) {
					if(f->depth > 1) InterpreterVM::restore_locals(this,f,scratch);
					f->depth--;
				}
				if(frame == 0) return;
				frame--;
				ip = frames[frame].address;
				continue;
			}
		}
	}
	catch(const char*) {
		
		// the abandoned calls are no longer running
		for(int i = frame; i >= 0; i--) {
			NameSpace::NSFunction *f = frames[i].function;
			if(f && f->depth > 0) f->depth--;
		}
		
		// the functions of this run go in front of those of runs nested in it,
		// so that the dump lists the innermost call first
		if(call_stack.size() < InterpreterVM::MAX_CALL_STACK) {
			Vector<int> inner = call_stack;
			call_stack.clear();
			for(int i = 0; i <= frame; i++) {
				NameSpace::NSFunction *f = frames[i].function;
				call_stack.append((f) ? f->address : address);
			}
			for(int i = 0; i < inner.size(); i++) call_stack.append(inner[i]);
		}
		throw;
	}
	
	#undef RELOAD
	#undef VAR
	#undef CONST
	#undef NEED
	#undef ROOM
	#undef TOP
	#undef SECOND
}

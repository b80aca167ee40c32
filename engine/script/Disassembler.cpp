/* Interpreter: instruction lengths, the disassembly listing and the
 * call-stack dump.
 *
 * Sections: names of records; instruction lengths; disassembly; call stack.
 *
 * The listing serves error reports, the debugger and tools; it rebuilds its
 * name maps on every call and never raises to its caller.
 */

#include "base/Log.h"
#include "script/VirtualMachine.h"
#include "script/bindings/ExternBase.h"

#include "script/UserArray.h"

/******************************************************************************\
*
* Names of records
*
\******************************************************************************/

/*
 */
static const char *mnemonics[NUM_OPCODES] = {
	"nop", "pushx", "pushy", "pushc", "pushv", "pushve", "pushvs", "pushev", "pusheve", "pushevs",
	"pushuaid", "pushuav", "pushuavv", "pushuave", "pushuavs", "pushuc", "pushucv", "pushucve", "pushucvs", "pushucav",
	"pushucc", "pop", "popx", "popy", "popv", "popve", "popvs", "popuaid", "popuav", "popuavv",
	"popuave", "popuavs", "popuc", "call", "callf", "callfd", "callft", "callef", "calluac", "calluaf",
	"callucc", "callucf", "callucfc", "callecc", "callecf", "callccd", "callcfd", "callcd", "inv", "one",
	"neg", "inc", "dec", "incv", "decv", "mul", "div", "mod", "add", "sub",
	"shl", "shr", "eq", "ne", "le", "ge", "lt", "gt", "band", "bxor",
	"bor", "jmp", "jz", "jnz", "jeq", "jne", "jle", "jge", "jlt", "jgt",
	"goto", "gotod", "yield", "wait", "ret", "switch", "forlc", "forls", "forei", "fores",
	"foreki", "foreks", "break",
};

const char *Interpreter::get_opcode_name(int opcode) {
	if((unsigned int)opcode >= (unsigned int)NUM_OPCODES) return nullptr;
	return mnemonics[opcode];
}

/* Storage slots are searched through every scope: the listing and the
 * reports are the only users.
 */
String Interpreter::get_variable_name(int index) const {
	for(int i = 0; i < program.namespaces.size(); i++) {
		const NameSpace *ns = program.namespaces[i];
		if(ns == nullptr) continue;
		for(int j = 0; j < ns->getNumVariables(); j++) {
			if(ns->getVariableRecord(j).index == index) return ns->getVariableRecord(j).name;
		}
	}
	error("Interpreter::get_variable_name(): can't find %d variable id\n",index);
}

int Interpreter::get_variable_id(int index) const {
	for(int i = 0; i < program.namespaces.size(); i++) {
		const NameSpace *ns = program.namespaces[i];
		if(ns == nullptr) continue;
		for(int j = 0; j < ns->getNumVariables(); j++) {
			if(ns->getVariableRecord(j).index == index) return bytecodeMakeID(i,j);
		}
	}
	error("Interpreter::get_variable_id(): can't find %d variable id\n",index);
}

/******************************************************************************\
*
* Instruction lengths
*
\******************************************************************************/

/*
 */
int Interpreter::get_size(int opcode) const {
	int size = bytecodeSize(opcode);
	if(size < 0) error("Interpreter::get_size(): unknown opcode 0x%08x\n",opcode);
	return size;
}

/******************************************************************************\
*
* Disassembly
*
\******************************************************************************/

namespace {
	
	/* Function start and end addresses to names, built from every function
	 * record; a later record with the same address replaces the earlier.
	 */
	struct FunctionNames {
		Map<int,String> starts;
		Map<int,String> ends;
	};
}

static void get_function_names(const Vector<NameSpace*> &namespaces,FunctionNames &names,int with_ends) {
	for(int i = 0; i < namespaces.size(); i++) {
		const NameSpace *ns = namespaces[i];
		if(ns == nullptr) continue;
		int num = ns->getNumFunctions();
		if(num == 0) continue;
		String path = ns->getPath();
		for(int j = 0; j < num; j++) {
			const NameSpace::NSFunction &f = ns->getFunctionRecord(j);
			if(f.address != -1) {
				String name = path;
				name += f.name;
				names.starts.append(f.address,name);
			}
			if(with_ends && f.end_address != -1) names.ends.append(f.end_address,String());
		}
	}
}

/*
 */
String Interpreter::disassemble() const {
	return disassemble(0,program.code.size());
}

String Interpreter::disassemble(int from,int to) const {
	String ret;
	try {
		FunctionNames names;
		get_function_names(program.namespaces,names,1);
		if(program.code.size() == 0) error("Interpreter::disassemble(): empty program\n");
		int size = program.code.size();
		if(from < 0 || from >= size) return ret;
		const int *c = program.code.get();
		for(int address = from; address < size;) {
			int op = c[address];
			if((unsigned int)op >= (unsigned int)NUM_OPCODES) {
				error("Interpreter::disassemble(): unknown opcode 0x%02x at 0x%08x address\n",op,address);
			}
			int length = BYTECODE_SIZES[op];
			// a truncated last instruction is as bad as a corrupt word
			if(address + length >= size) {
				error("Interpreter::disassemble(): truncated opcode 0x%02x at 0x%08x address\n",op,address);
			}
			Map<int,String>::Iterator it = names.starts.find(address);
			if(it != names.starts.end()) ret += String::format("\n%s()\n",it->data.get());
			if(names.ends.find(address) != names.ends.end()) ret += "\n";
			ret += String::format("0x%08x: ",address);
			ret += disassemble_instruction(address);
			address += 1 + length;
			if(address >= to) break;
		}
	} catch(const char *message) {
		Log::error("%s",message);
	}
	return ret;
}

/* The listing line of the instruction at the address; the caller has
 * checked the opcode and that the operands lie inside the code.
 */
String Interpreter::disassemble_instruction(int address) const {
	const int *c = program.code.get() + address;
	int op = c[0];
	const char *name = mnemonics[op];
	if(BYTECODE_SIZES[op] == 0 || op == OP_YIELD) return String::format("%s\n",name);
	
	// the mnemonic in a field of nine characters
	String ret = name;
	while(ret.size() < 9) ret += ' ';
	
	switch(op) {
		
		// constants and variables
		case OP_PUSHC:
			if(c[1] < 0 || c[1] >= program.constants.size()) error("Interpreter::disassemble(): bad constant %d\n",c[1]);
			ret += String::format("%s\n",program.constants[c[1]].getTypeInfo().get());
			break;
		case OP_PUSHV: case OP_POPV: case OP_INCV: case OP_DECV:
			ret += String::format("%s\n",get_variable_name(c[1]).get());
			break;
		case OP_PUSHVE: case OP_POPVE:
			ret += String::format("%s[]\n",get_variable_name(c[1]).get());
			break;
		case OP_PUSHVS: case OP_POPVS:
			ret += String::format("%s.%d\n",get_variable_name(c[1]).get(),c[2]);
			break;
		
		// bound variables
		case OP_PUSHEV: case OP_PUSHEVE: case OP_PUSHEVS: {
			if(c[1] < 0 || c[1] >= registry.variables.size()) error("Interpreter::disassemble(): bad extern variable %d\n",c[1]);
			const char *n = registry.variables[c[1]].name.get();
			if(op == OP_PUSHEV) ret += String::format("%s\n",n);
			else if(op == OP_PUSHEVE) ret += String::format("%s[]\n",n);
			else ret += String::format("%s.%d\n",n,c[2]);
			break;
		}
		
		// arrays
		case OP_PUSHUAID: case OP_PUSHUAV: case OP_POPUAID: case OP_POPUAV:
			ret += String::format("%s[]\n",InterpreterVM::get_array_record(this,c[1])->name.get());
			break;
		case OP_PUSHUAVV: case OP_POPUAVV:
			ret += String::format("%s[%s]\n",InterpreterVM::get_array_record(this,c[1])->name.get(),get_variable_name(c[2]).get());
			break;
		case OP_PUSHUAVE: case OP_POPUAVE:
			ret += String::format("%s[][]\n",InterpreterVM::get_array_record(this,c[1])->name.get());
			break;
		case OP_PUSHUAVS: case OP_POPUAVS:
			ret += String::format("%s[].%d\n",InterpreterVM::get_array_record(this,c[1])->name.get(),c[2]);
			break;
		case OP_CALLUAC:
			ret += String::format("%s\n",InterpreterVM::get_array_record(this,c[1])->name.get());
			break;
		case OP_CALLUAF: {
			const NameSpace::NSArray *a = InterpreterVM::get_array_record(this,c[1]);
			const char *method = "";
			if(a->index < 0 || a->index >= program.arrays.size() || program.arrays[a->index] == nullptr) error("Interpreter::disassemble(): bad array %d\n",a->index);
			method = program.arrays[a->index]->getFunctionName(c[2]);
			if(method == nullptr) method = "";
			ret += String::format("%s.%s\n",a->name.get(),method);
			break;
		}
		
		// user classes
		case OP_PUSHUC: case OP_POPUC:
			ret += String::format("%s\n",InterpreterVM::get_class_record(this,c[1])->name.get());
			break;
		case OP_PUSHUCC:
			ret += String::format("%s.this\n",InterpreterVM::get_class_record(this,c[1])->name.get());
			break;
		case OP_PUSHUCV:
			ret += String::format("%s.%s\n",InterpreterVM::get_class_record(this,c[1])->name.get(),InterpreterVM::get_variable_record(this,c[2])->name.get());
			break;
		case OP_PUSHUCVE:
			ret += String::format("%s.%s[]\n",InterpreterVM::get_class_record(this,c[1])->name.get(),InterpreterVM::get_variable_record(this,c[2])->name.get());
			break;
		case OP_PUSHUCVS:
			ret += String::format("%s.%s.%d\n",InterpreterVM::get_class_record(this,c[1])->name.get(),InterpreterVM::get_variable_record(this,c[2])->name.get(),c[3]);
			break;
		case OP_PUSHUCAV:
			ret += String::format("%s.%s[]\n",InterpreterVM::get_class_record(this,c[1])->name.get(),InterpreterVM::get_array_record(this,c[2])->name.get());
			break;
		case OP_CALLUCC:
			ret += String::format("%s %d\n",InterpreterVM::get_class_record(this,c[1])->name.get(),c[2]);
			break;
		case OP_CALLUCF: {
			const NameSpace::NSFunction *f = InterpreterVM::get_function(this,c[2]);
			ret += String::format("%s.%s 0x%08x\n",InterpreterVM::get_class_record(this,c[1])->name.get(),f->name.get(),f->address);
			break;
		}
		case OP_CALLUCFC: {
			const NameSpace::NSFunction *f = InterpreterVM::get_function(this,c[2]);
			ret += String::format("%s 0x%08x\n",f->name.get(),f->address);
			break;
		}
		
		// calls
		case OP_CALLF: {
			const NameSpace::NSFunction *f = InterpreterVM::get_function(this,c[1]);
			ret += String::format("%s 0x%08x\n",f->name.get(),f->address);
			break;
		}
		case OP_CALLFD: case OP_CALLFT: case OP_CALLCCD:
			ret += String::format("%d\n",c[2]);
			break;
		case OP_CALLCFD:
			ret += String::format("%d\n",c[1]);
			break;
		case OP_CALLEF:
			if(c[1] < 0 || c[1] >= registry.functions.size()) error("Interpreter::disassemble(): bad extern function %d\n",c[1]);
			ret += String::format("%s\n",registry.functions[c[1]].name.get());
			break;
		case OP_CALLECC:
			if(c[1] < 0 || c[1] >= registry.classes.size()) error("Interpreter::disassemble(): bad extern class %d\n",c[1]);
			ret += String::format("%s\n",registry.classes[c[1]].name.get());
			break;
		case OP_CALLECF: {
			if(c[1] < 0 || c[1] >= registry.classes.size()) error("Interpreter::disassemble(): bad extern class %d\n",c[1]);
			const ExternClassBase *binding = registry.classes[c[1]].binding;
			const char *method = (binding && c[2] >= 0 && c[2] < binding->get_num_functions()) ? binding->get_function_name(c[2]) : nullptr;
			if(method == nullptr) error("Interpreter::disassemble(): bad extern class function %d\n",c[2]);
			ret += String::format("%s.%s\n",registry.classes[c[1]].name.get(),method);
			break;
		}
		
		// control flow
		case OP_CALL: case OP_JMP: case OP_JZ: case OP_JNZ:
		case OP_JEQ: case OP_JNE: case OP_JLE: case OP_JGE: case OP_JLT: case OP_JGT:
		case OP_GOTO:
			ret += String::format("0x%08x\n",c[1]);
			break;
		case OP_SWITCH:
			ret += String::format("%d 0x%08x\n",InterpreterVM::get_namespace(this,c[1])->getCases().size(),c[3]);
			break;
		case OP_FORLC:
			ret += String::format("%s < %s 0x%08x\n",get_variable_name(c[1]).get(),get_variable_name(c[2]).get(),c[3]);
			break;
		case OP_FORLS:
			ret += String::format("%s += %s 0x%08x\n",get_variable_name(c[1]).get(),get_variable_name(c[2]).get(),c[3]);
			break;
		case OP_FOREI: case OP_FORES: case OP_FOREKI: case OP_FOREKS:
			ret += String::format("%s in %s 0x%08x\n",get_variable_name(c[2]).get(),InterpreterVM::get_array_record(this,c[1])->name.get(),c[3]);
			break;
		case OP_BREAK:
			ret += String::format("%d\n",c[1]);
			break;
		
		default:
			error("Interpreter::disassemble(): unknown opcode 0x%02x at 0x%08x address\n",op,address);
	}
	return ret;
}

/******************************************************************************\
*
* Call stack
*
\******************************************************************************/

/* The list holds, for a failed run, the start address of each function it
 * was in; entries that start a function are printed with its name.
 */
String Interpreter::callStack() const {
	String ret;
	if(program.call_stack.size() == 0) return ret;
	FunctionNames names;
	get_function_names(program.namespaces,names,0);
	for(int i = program.call_stack.size() - 1, j = 0; i >= 0; i--, j++) {
		Map<int,String>::Iterator it = names.starts.find(program.call_stack[i]);
		if(it != names.starts.end()) ret += String::format("%02d: 0x%08x %s()\n",j,program.call_stack[i],it->data.get());
		else ret += String::format("%02d: 0x%08x\n",j,program.call_stack[i]);
	}
	return ret;
}

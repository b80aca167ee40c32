/* Interpreter: construction, run states, the value stack, errors, defines
 * and clearing. The binding registry is in InterpreterRegistry.cpp.
 */

#include <stdio.h>

#include "base/Log.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/bindings/ExternBase.h"

#include "script/Variable.h"

Interpreter *Interpreter::interpreter = NULL;
Interpreter *Interpreter::first_interpreter = NULL;

/******************************************************************************\
*
* Errors
*
\******************************************************************************/

/*
 */
void Interpreter::error(const char *format,...) {
	// one process-wide text, made on the first error and freed at exit;
	// format into a temporary first, the arguments may point at the old text
	static StringStack message;
	va_list args;
	va_start(args,format);
	StringStack text = String::vformat(format,args);
	va_end(args);
	message = text;
	throw message.get();
}


/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
Interpreter::Interpreter() : prev_interpreter(NULL), next_interpreter(NULL), brace_depth(0), parse_position(0), global_namespace(NULL), stack(NULL), depth(0), states(NUM_STATES) {
	
	// the slots are made once; pushes and pops only move the depth
	stack = new Variable[STACK_SIZE];
	
	next_interpreter = first_interpreter;
	if(first_interpreter) first_interpreter->prev_interpreter = this;
	first_interpreter = this;
	
	clear();
	
	// the built-in library registers itself here once it exists
}

Interpreter::~Interpreter() {
	clear();
	
	// out of the list before the bindings go, so that objects deleted by
	// them are never looked up in half-destroyed tables
	if(prev_interpreter) prev_interpreter->next_interpreter = next_interpreter;
	else first_interpreter = next_interpreter;
	if(next_interpreter) next_interpreter->prev_interpreter = prev_interpreter;
	prev_interpreter = NULL;
	next_interpreter = NULL;
	
	for(int i = 0; i < extern_variables.size(); i++) delete extern_variables[i].variable;
	for(int i = 0; i < extern_functions.size(); i++) delete extern_functions[i].function;
	for(int i = 0; i < extern_classes.size(); i++) delete extern_classes[i].binding;
	extern_variables.destroy();
	extern_functions.destroy();
	extern_classes.destroy();
	delete [] stack;
	stack = NULL;
	if(interpreter == this) interpreter = NULL;
}

/******************************************************************************\
*
* Run states
*
\******************************************************************************/

/* A nested run in the interpreter that is already current keeps the thread
 * and the wait flag of the outer run and leaves the interpreter current when
 * it ends; any other run makes this interpreter current until it ends.
 */
void Interpreter::push_state() {
	if(states.size() >= states.getCapacity()) {
		error("Interpreter::push_state(): too many nested runs\n");
	}
	State state;
	if(states.size() > 0 && interpreter == this) {
		state = states.top();
		state.interpreter = this;
	} else {
		state.interpreter = interpreter;
		state.thread = -1;
		state.wait = 0;
	}
	states.push(state);
	interpreter = this;
}

void Interpreter::pop_state() {
	if(states.size() == 0) return;
	interpreter = states.top().interpreter;
	states.pop();
}

/******************************************************************************\
*
* Value stack
*
\******************************************************************************/

/*
 */
Variable *Interpreter::pushStack() {
	if(VELMORA_UNLIKELY(depth >= STACK_SIZE)) error("Interpreter::pushStack(): stack overflow\n");
	return &stack[depth++];
}

Variable *Interpreter::pushStack(const Variable &value) {
	if(VELMORA_UNLIKELY(depth >= STACK_SIZE)) error("Interpreter::pushStack(): stack overflow\n");
	Variable *slot = &stack[depth++];
	*slot = value;
	return slot;
}

Variable *Interpreter::popStack() {
	if(VELMORA_UNLIKELY(depth == 0)) error("Interpreter::popStack(): stack underflow\n");
	return &stack[--depth];
}

Variable *Interpreter::topStack() {
	if(VELMORA_UNLIKELY(depth == 0)) error("Interpreter::topStack(): stack underflow\n");
	return &stack[depth - 1];
}

Variable &Interpreter::getStackSlot(int index) {
	return stack[index];
}

/*
 */
String Interpreter::stackDump() const {
	String ret;
	for(int i = 0; i < depth; i++) {
		const Variable &value = stack[depth - 1 - i];
		StringStack info;
		try {
			info = value.getTypeInfo();
		} catch(const char *message) {
			info = "unknown";
		}
		ret += String::format("0x%04x: %s\n",i,info.get());
	}
	return ret;
}

// callStack() is with the disassembler (Disassembler.cpp)

/******************************************************************************\
*
* Errors
*
\******************************************************************************/

/*
 */
void Interpreter::get_error(const char *message) {
	Log::error("%s",message);
	if(depth > 0) Log::error("Stack dump:\n%s",stackDump().get());
	if(call_stack.size() > 0) Log::error("Call stack:\n%s",callStack().get());
	depth = 0;
	call_stack.clear();
}

/******************************************************************************\
*
* Defines
*
\******************************************************************************/

/*
 */
void Interpreter::setDefine(const char *name,const char *value,const char *arguments) {
	parser.setDefine(name,value,arguments);
}

void Interpreter::setDefines(const char *list) {
	parser.setDefines(list);
}

void Interpreter::removeDefine(const char *name) {
	parser.removeDefine(name);
}

void Interpreter::clearDefines() {
	parser.clearDefines();
}

int Interpreter::isDefined(const char *name) const {
	return parser.isDefined(name);
}

/******************************************************************************\
*
* Clear
*
\******************************************************************************/

/*
 */
void Interpreter::clear() {
	
	// clearing goes on even when the run states are exhausted: this
	// interpreter is then made current by hand for the duration
	int pushed = 0;
	Interpreter *previous = interpreter;
	try {
		push_state();
		pushed = 1;
	} catch(const char*) {
		interpreter = this;
	}
	
	// user-class destructors run here once the compiler provides classes
	
	for(int i = 0; i < variables.size(); i++) {
		variables[i].releaseObject();
	}
	
	depth = 0;
	for(int i = 0; i < STACK_SIZE; i++) {
		stack[i].releaseObject();
	}
	for(int i = 0; i < constants.size(); i++) {
		constants[i].releaseObject();
	}
	
	// argument values that scopes keep around recursive calls
	if(global_namespace) global_namespace->releaseObjects();
	
	// native objects that scripts constructed
	for(int i = 0; i < extern_classes.size(); i++) {
		if(extern_classes[i].binding) extern_classes[i].binding->clear();
	}
	
	parser.clearSources();
	
	brace_depth = 0;
	parse_position = -1;
	constants.clear();
	variables.clear();
	arrays.clear();
	classes.clear();
	threads.clear();
	
	gotos.clear();
	free_arrays.clear();
	free_threads.clear();
	
	// the global scope owns every other one
	delete global_namespace;
	global_namespace = NULL;
	namespaces.clear();
	
	labels.clear();
	waits.clear();
	code.clear();
	vm_locals_table.clear();
	call_stack.clear();
	depth = 0;
	
	if(pushed) pop_state();
	else interpreter = previous;
}

/*
 */
void Interpreter::garbage_collector() {
	// user classes collect their unreferenced objects here once they exist
}

/******************************************************************************\
*
* User-class objects
*
\******************************************************************************/

/* Without a loaded program no user-class object exists: lookups find none
 * and counting does nothing, as for a null reference.
 */
void *Interpreter::get_user_class_object(int class_id,int object,int instance) const {
	return NULL;
}

String Interpreter::get_user_class_name(int class_id) const {
	return String("user class");
}

void Interpreter::user_class_grab(int class_id,int object,int instance) const {
	
}

void Interpreter::user_class_release(int class_id,int object,int instance) const {
	
}

// user_class_operator() is with the calls from native code (InterpreterCalls.cpp)

/******************************************************************************\
*
* Names
*
\******************************************************************************/

/*
 */
int Interpreter::is_name(const char *text) {
	if(text == NULL) return 0;
	char c = *text;
	return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c == '~');
}

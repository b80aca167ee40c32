/* Interpreter: construction, run states, the value stack, errors, defines
 * and clearing. The binding registry is in InterpreterRegistry.cpp.
 */

#include <stdio.h>

#include "base/Log.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/bindings/ExternBase.h"

#include "script/Variable.h"
#include "script/Bytecode.h"
#include "script/UserArray.h"
#include "script/UserClass.h"
#include "script/UserThread.h"
#include "script/VirtualMachine.h"
#include "script/library/Builtins.h"

Interpreter *Interpreter::interpreter = nullptr;
Interpreter *Interpreter::first_interpreter = nullptr;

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
Interpreter::Interpreter() : prev_interpreter(nullptr), next_interpreter(nullptr), stack(nullptr), depth(0), states(NUM_STATES) {
	
	// the slots are made once; pushes and pops only move the depth
	stack = new Variable[STACK_SIZE];
	
	next_interpreter = first_interpreter;
	if(first_interpreter) first_interpreter->prev_interpreter = this;
	first_interpreter = this;
	
	clear();
	
	// the built-in library comes before any module adds its own names
	InterpreterInitLibrary(this);
}

Interpreter::~Interpreter() {
	clear();
	
	// out of the list before the bindings go, so that objects deleted by
	// them are never looked up in half-destroyed tables
	if(prev_interpreter) prev_interpreter->next_interpreter = next_interpreter;
	else first_interpreter = next_interpreter;
	if(next_interpreter) next_interpreter->prev_interpreter = prev_interpreter;
	prev_interpreter = nullptr;
	next_interpreter = nullptr;
	
	for(int i = 0; i < registry.variables.size(); i++) delete registry.variables[i].variable;
	for(int i = 0; i < registry.functions.size(); i++) delete registry.functions[i].function;
	for(int i = 0; i < registry.classes.size(); i++) delete registry.classes[i].binding;
	registry.variables.destroy();
	registry.functions.destroy();
	registry.classes.destroy();
	delete [] stack;
	stack = nullptr;
	if(interpreter == this) interpreter = nullptr;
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
	if(program.call_stack.size() > 0) Log::error("Call stack:\n%s",callStack().get());
	depth = 0;
	program.call_stack.clear();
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
	
	// threads first: their values refer into the tables cleared below
	for(int i = 0; i < program.threads.size(); i++) {
		delete program.threads[i];
		program.threads[i] = nullptr;
	}
	
	// script destructors of the live objects, last class first; one that
	// fails is logged and the others still run
	if(program.global_namespace) {
		for(int i = program.classes.size() - 1; i >= 0; i--) {
			if(program.classes[i]) program.classes[i]->runDestructors();
		}
	}
	
	for(int i = 0; i < program.variables.size(); i++) {
		program.variables[i].releaseObject();
	}
	
	depth = 0;
	for(int i = 0; i < STACK_SIZE; i++) {
		stack[i].releaseObject();
	}
	for(int i = 0; i < program.constants.size(); i++) {
		program.constants[i].releaseObject();
	}
	
	// argument values that scopes keep around recursive calls
	if(program.global_namespace) program.global_namespace->releaseObjects();
	
	// native objects that scripts constructed
	for(int i = 0; i < registry.classes.size(); i++) {
		if(registry.classes[i].binding) registry.classes[i].binding->clear();
	}
	
	parser.clearSources();
	
	compiler.brace_depth = 0;
	compiler.position = -1;
	program.constants.clear();
	program.variables.clear();
	// object records first: their values release objects of other classes,
	// which must still find their class
	for(int i = 0; i < program.classes.size(); i++) {
		if(program.classes[i]) program.classes[i]->clear();
	}
	for(int i = 0; i < program.arrays.size(); i++) {
		UserArray *array = program.arrays[i];
		program.arrays[i] = nullptr;
		delete array;
	}
	for(int i = 0; i < program.classes.size(); i++) {
		UserClass *cls = program.classes[i];
		program.classes[i] = nullptr;
		delete cls;
	}
	program.arrays.clear();
	program.classes.clear();
	program.threads.clear();
	
	program.gotos.clear();
	program.free_arrays.clear();
	program.free_threads.clear();
	
	// the global scope owns every other one
	delete program.global_namespace;
	program.global_namespace = nullptr;
	program.namespaces.clear();
	compiler.class_records = 0;
	
	program.labels.clear();
	program.waits.clear();
	// after the bindings: objects they delete remove their expressions
	program.expressions.clear();
	program.code.clear();
	vm.clear();
	compiler.constant_slots.clear();
	compiler.constant_indexed = 0;
	program.call_stack.clear();
	depth = 0;
	
	if(pushed) pop_state();
	else interpreter = previous;
}

/*
 */
void Interpreter::garbage_collector() {
	for(int i = program.classes.size() - 1; i >= 0; i--) {
		if(program.classes[i]) program.classes[i]->garbageCollector();
	}
}

/******************************************************************************\
*
* User-class objects
*
\******************************************************************************/

/* Values call these from their destructors and copies: a bad id finds
 * nothing instead of raising an error.
 */
static UserClass *find_user_class(const Interpreter *interpreter,int class_id) {
	if(class_id == -1) return nullptr;
	int ns = bytecodeNameSpace(class_id);
	int index = bytecodeIndex(class_id);
	if(ns < 0 || ns >= interpreter->getNumNameSpaces()) return nullptr;
	NameSpace *scope = interpreter->getNameSpace(ns);
	if(scope == nullptr || index < 0 || index >= scope->getNumClasses()) return nullptr;
	return interpreter->get_user_class_at(scope->getClassRecord(index).index);
}

UserClass *Interpreter::get_user_class_at(int index) const {
	if(index < 0 || index >= program.classes.size()) return nullptr;
	return program.classes[index];
}

/* The id comes from a script value, so it is checked before the table is read.
 */
static UserArray *find_array(const Vector<UserArray*> &arrays,int id,const char *function) {
	if(id < 0 || id >= arrays.size() || arrays[id] == nullptr) Interpreter::error("Interpreter::%s(): bad array %d\n",function,id);
	return arrays[id];
}

Vector<Variable> &Interpreter::getArrayVector(int id) {
	return find_array(program.arrays,id,"getArrayVector")->getVector();
}

Map<Variable,Variable> &Interpreter::getArrayMap(int id) {
	return find_array(program.arrays,id,"getArrayMap")->getMap();
}

int Interpreter::isArrayVector(int id) const {
	if(id < 0 || id >= program.arrays.size() || program.arrays[id] == nullptr) return 0;
	return program.arrays[id]->isVector();
}

int Interpreter::isArrayMap(int id) const {
	if(id < 0 || id >= program.arrays.size() || program.arrays[id] == nullptr) return 0;
	return program.arrays[id]->isMap();
}

void *Interpreter::get_user_class_object(int class_id,int object,int instance) const {
	UserClass *cls = find_user_class(this,class_id);
	if(cls == nullptr || object < 0) return nullptr;
	return cls->getObjectPointer(class_id,object,instance);
}

String Interpreter::get_user_class_name(int class_id) const {
	if(class_id == -1 || find_user_class(this,class_id) == nullptr) return String("user class");
	// the declaring scope's path tells N::C from a global C
	const NameSpace *scope = getNameSpace(bytecodeNameSpace(class_id));
	String ret = scope->getPath();
	ret += scope->getClassRecord(bytecodeIndex(class_id)).name;
	return ret;
}

/* Every copy of an object value counts here: the class is found without
 * the checked calls of find_user_class when the id is sound.
 */
static inline UserClass *find_counted_class(const Interpreter *interpreter,const Vector<NameSpace*> &namespaces,const Vector<UserClass*> &classes,int class_id) {
	unsigned int ns = (unsigned int)bytecodeNameSpace(class_id);
	int index = bytecodeIndex(class_id);
	if(VELMORA_LIKELY(class_id != -1 && ns < (unsigned int)namespaces.size())) {
		const NameSpace *scope = namespaces[ns];
		if(VELMORA_LIKELY(scope != nullptr && index >= 0 && index < scope->getNumClasses())) {
			unsigned int at = (unsigned int)scope->getClassRecord(index).index;
			return (at < (unsigned int)classes.size()) ? classes[at] : nullptr;
		}
	}
	return find_user_class(interpreter,class_id);
}

/* The class last counted is kept while no class, scope or name changes (a
 * class deleted bumps the generation too), so that a run of copies of
 * objects of one class finds it without the walk through the tables.
 */
static inline UserClass *counted_class(const Interpreter *interpreter,const Vector<NameSpace*> &namespaces,const Vector<UserClass*> &classes,
	int class_id,int &kept_id,UserClass *&kept_class,unsigned int &kept_generation) {
	unsigned int generation = InterpreterVM::lookup_generation();
	if(VELMORA_LIKELY(class_id == kept_id && generation == kept_generation)) return kept_class;
	UserClass *cls = find_counted_class(interpreter,namespaces,classes,class_id);
	kept_id = class_id;
	kept_class = cls;
	kept_generation = generation;
	return cls;
}

void Interpreter::user_class_grab(int class_id,int object,int instance) const {
	UserClass *cls = counted_class(this,program.namespaces,program.classes,class_id,vm.counted_id,vm.counted_class,vm.counted_generation);
	if(cls) cls->grabCounted(object,instance);
}

void Interpreter::user_class_release(int class_id,int object,int instance) const {
	UserClass *cls = counted_class(this,program.namespaces,program.classes,class_id,vm.counted_id,vm.counted_class,vm.counted_generation);
	if(cls) cls->releaseCounted(object,instance);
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
	if(text == nullptr) return 0;
	char c = *text;
	return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c == '~');
}

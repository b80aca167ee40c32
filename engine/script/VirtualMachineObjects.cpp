/* Interpreter::run: the instructions of objects, bindings and calls by name.
 *
 * Sections: arrays; user-class objects; method calls; bindings; calls by
 * name; the instruction switch.
 *
 * Each instruction here either finishes its work or hands a script function
 * back to the dispatch loop, which pushes the frame (InterpreterVM::Call).
 * A value popped here is set aside before anything else is pushed: a class
 * that makes an object current pushes onto the very slots just left.
 */

#include <stddef.h>
#include <string.h>

#include "base/Log.h"
#include "script/VirtualMachine.h"
#include "script/bindings/ExternBase.h"

#include "script/UserArray.h"
#include "script/UserClass.h"
#include "script/UserThread.h"

namespace {
	
	typedef InterpreterVM VM;
	
	VELMORA_NORETURN void not_user_class(const Variable &o) {
		Interpreter::error("Interpreter::run(): \"%s\" is not a user class\n",o.getTypeInfo().get());
	}
	
	VELMORA_NORETURN void not_suitable_user_class(const Variable &o) {
		Interpreter::error("Interpreter::run(): \"%s\" is not a suitable user class\n",o.getTypeInfo().get());
	}
	
	VELMORA_NORETURN void not_suitable_class(const Variable &o) {
		Interpreter::error("Interpreter::run(): \"%s\" is not a suitable class\n",o.getTypeInfo().get());
	}
	
	VELMORA_NORETURN void no_function(const char *name,int count) {
		Interpreter::error("Interpreter::run(): can't find \"%s\" function with %d arguments\n",name,count);
	}
	
}

/******************************************************************************\
*
* Arrays
*
\******************************************************************************/

/* The array object an array id denotes now (its record may have been
 * rebound to another array).
 */
void *InterpreterVM::get_user_array(const Interpreter *interpreter,int id) {
	const NameSpace::NSArray *record = get_array_record(interpreter,id);
	int index = record->index;
	if((unsigned int)index >= (unsigned int)interpreter->program.arrays.size() || interpreter->program.arrays[index] == nullptr) {
		Interpreter::error("Interpreter::run(): bad array %d\n",index);
	}
	return interpreter->program.arrays[index];
}

/* The array form of a call by name: the array number on top gives the
 * arguments, element 0 becoming the first; the count is returned.
 */
int InterpreterVM::push_array_arguments(Interpreter *interpreter) {
	int number = pop(interpreter).getIntSafe();
	if((unsigned int)number >= (unsigned int)interpreter->program.arrays.size() || interpreter->program.arrays[number] == nullptr) {
		Interpreter::error("Interpreter::run(): bad array %d\n",number);
	}
	const Vector<Variable> &elements = interpreter->program.arrays[number]->getVector();
	int num = elements.size();
	if(interpreter->depth + num > Interpreter::STACK_SIZE) stack_overflow();
	for(int i = num - 1; i >= 0; i--) copy(push(interpreter),elements[i]);
	return num;
}

/* Iteration steps of foreach and foreachkey: 1 while an element was taken.
 */
int InterpreterVM::for_each(Interpreter *interpreter,const int *c,Variable &item) {
	UserArray *array = (UserArray*)get_user_array(interpreter,c[1]);
	switch(c[0]) {
		case OP_FOREI: return array->forEachInit(item);
		case OP_FORES: return array->forEachStep(item);
		case OP_FOREKI: return array->forEachKeyInit(item);
		default: return array->forEachKeyStep(item);
	}
}

/*
 */
static void run_array(Interpreter *interpreter,const int *c,Variable &scratch) {
	if(c[0] == OP_PUSHUAID) {
		VM::push(interpreter).setInt(VM::get_array_record(interpreter,c[1])->index);
		return;
	}
	if(c[0] == OP_POPUAID) {
		NameSpace::NSArray *record = VM::get_array_record(interpreter,c[1]);
		record->index = VM::pop(interpreter).getIntSafe();
		return;
	}
	UserArray *array = (UserArray*)VM::get_user_array(interpreter,c[1]);
	switch(c[0]) {
		case OP_PUSHUAV: array->push(); break;
		case OP_PUSHUAVV: array->push(VM::get_variable(interpreter,c[2])); break;
		case OP_PUSHUAVE: array->pushElement(); break;
		case OP_PUSHUAVS: array->pushSwizzle(c[2]); break;
		case OP_POPUAV: array->pop(); break;
		case OP_POPUAVV: array->pop(VM::get_variable(interpreter,c[2])); break;
		case OP_POPUAVE: array->popElement(); break;
		case OP_POPUAVS: array->popSwizzle(c[2]); break;
		case OP_CALLUAC: array->constructor(); break;
		case OP_CALLUAF: array->runFunction(c[2]); break;
		default: break;
	}
}

/******************************************************************************\
*
* User-class objects
*
\******************************************************************************/


/* The class behind a class id.
 */
UserClass *InterpreterVM::get_user_class(const Interpreter *interpreter,int class_id) {
	const NameSpace::NSClass *record = get_class_record(interpreter,class_id);
	int index = record->index;
	if((unsigned int)index >= (unsigned int)interpreter->program.classes.size() || interpreter->program.classes[index] == nullptr) {
		Interpreter::error("Interpreter::run(): bad user class %d\n",index);
	}
	return interpreter->program.classes[index];
}

static inline UserClass *get_user_class(const Interpreter *interpreter,int class_id) {
	return VM::get_user_class(interpreter,class_id);
}

/* The class of an object value that must derive from the class operand.
 */
static UserClass *get_object_class(const Interpreter *interpreter,const Variable &o,int class_id) {
	if(o.getType() != VARIABLE_USER_CLASS) not_user_class(o);
	UserClass *ret = get_user_class(interpreter,o.getUserClassID());
	if(ret->isBaseClassID(class_id) == 0) not_suitable_user_class(o);
	return ret;
}

/*
 */
static void run_user_class(Interpreter *interpreter,const int *c,Variable &scratch) {
	switch(c[0]) {
		case OP_PUSHUC: {
			VM::swap(scratch,VM::pop(interpreter));
			UserClass *cls = get_object_class(interpreter,scratch,c[1]);
			cls->setObject(scratch.getUserClassObject(),scratch.getUserClassInstance());
			VM::copy(VM::push(interpreter),scratch);
			break;
		}
		case OP_POPUC: {
			VM::swap(scratch,VM::pop(interpreter));
			UserClass *cls = get_object_class(interpreter,scratch,c[1]);
			cls->getObject(scratch.getUserClassObject(),scratch.getUserClassInstance());
			VM::copy(VM::push(interpreter),scratch);
			break;
		}
		case OP_PUSHUCV:
		case OP_PUSHUCVS: {
			VM::swap(scratch,VM::pop(interpreter));
			if(scratch.getType() != VARIABLE_USER_CLASS) not_user_class(scratch);
			UserClass *cls = get_user_class(interpreter,scratch.getUserClassID());
			int member = bytecodeIndex(c[2]);
			if(c[0] == OP_PUSHUCV) cls->pushVariable(c[1],scratch.getUserClassObject(),scratch.getUserClassInstance(),member);
			else cls->pushVariableSwizzle(c[1],scratch.getUserClassObject(),scratch.getUserClassInstance(),member,c[3]);
			break;
		}
		case OP_PUSHUCVE:
		case OP_PUSHUCAV: {
			Variable index;
			VM::swap(index,VM::pop(interpreter));
			VM::swap(scratch,VM::pop(interpreter));
			if(scratch.getType() != VARIABLE_USER_CLASS) not_user_class(scratch);
			UserClass *cls = get_user_class(interpreter,scratch.getUserClassID());
			int member = bytecodeIndex(c[2]);
			if(c[0] == OP_PUSHUCVE) cls->pushVariableElement(c[1],scratch.getUserClassObject(),scratch.getUserClassInstance(),member,index);
			else cls->pushArrayVariable(c[1],scratch.getUserClassObject(),scratch.getUserClassInstance(),member,index);
			break;
		}
		case OP_PUSHUCC: {
			// this: the object current through the most derived class
			scratch.setInt(0);
			for(int id = c[1]; id != -1;) {
				UserClass *cls = get_user_class(interpreter,id);
				scratch.setUserClass(id,cls->getObjectNumber(),cls->getObjectInstance());
				id = cls->getObjectClassID();
			}
			VM::copy(VM::push(interpreter),scratch);
			break;
		}
		case OP_CALLUCC: {
			// the new object's reference moves to the stack
			Variable ret = interpreter->user_class_constructor(c[1],c[2]);
			VM::swap(VM::push(interpreter),ret);
			break;
		}
		default: break;
	}
}


/******************************************************************************\
*
* Method calls
*
\******************************************************************************/

/* callucf: the override of o's actual class runs with o current; s and o
 * stay below the arguments for the code that follows the call.
 */
static inline void take_arguments(Interpreter *interpreter,NameSpace::NSFunction *f,int count,Variable &scratch) {
	int num = f->arguments.size();
	if(num != count) no_function(f->name.get(),count);
	NameSpace::NSArgument *args = f->arguments.get();
	for(int i = 0; i < num; i++) VM::swap(args[i].value,VM::pop(interpreter));
	VM::swap(scratch,VM::pop(interpreter));
}

static VM::Call enter_taken(Interpreter *interpreter,UserClass *cls,NameSpace::NSFunction *f,Variable &scratch) {
	if(cls->enterMethod(f,scratch.getUserClassObject(),scratch.getUserClassInstance(),scratch)) {
		VM::Call ret = { f, VM::CALL_MEMBERS };
		return ret;
	}
	int num = f->arguments.size();
	NameSpace::NSArgument *args = f->arguments.get();
	cls->setObject(scratch.getUserClassObject(),scratch.getUserClassInstance());
	VM::copy(VM::push(interpreter),scratch);
	if(f->depth > 0) VM::push_variables(interpreter,f->body);
	f->depth++;
	if(interpreter->getStack() + num > Interpreter::STACK_SIZE) {
		f->depth--;
		VM::stack_overflow();
	}
	for(int i = num - 1; i >= 0; i--) VM::copy(VM::push(interpreter),args[i].value);
	VM::Call ret = { f, VM::CALL_ENTER };
	return ret;
}

static VM::Call enter_user_method(Interpreter *interpreter,UserClass *cls,NameSpace::NSFunction *f,int count,Variable &scratch) {
	take_arguments(interpreter,f,count,scratch);
	return enter_taken(interpreter,cls,f,scratch);
}

static VM::Call call_user_method(Interpreter *interpreter,const int *c,Variable &scratch) {
	int count = c[3];
	if(count < 0 || interpreter->getStack() < count + 1) VM::stack_underflow();
	const Variable &o = interpreter->getStackSlot(interpreter->getStack() - 1 - count);
	UserClass *cls = get_object_class(interpreter,o,c[1]);
	NameSpace::NSFunction *f = VM::get_function(interpreter,cls->getBaseFunctionID(c[2]));
	return enter_user_method(interpreter,cls,f,count,scratch);
}

/* The class of an object id, the function the site's operands give through
 * it and what that function touches stay as they were while the generation
 * stays: classes are made, changed and deleted only by compiling, clear()
 * and restoring a state, and each bumps it. The site keeps the function's
 * record of its class (UserClass::Leaf); the function itself is found again
 * by its id (its table may have grown) and must still be the record's.
 */
unsigned int InterpreterVM::site_generation = 1;

const UserClass::Leaf *InterpreterVM::site_leaf(Interpreter *interpreter,Interpreter::VMDecoded &d,const int *c,const Variable &o) {
	UserClass *cls = get_object_class(interpreter,o,c[1]);
	int function_id = cls->getBaseFunctionID(c[2]);
	const UserClass::Leaf *leaf = cls->siteLeaf(get_function(interpreter,function_id));
	if(leaf == nullptr) return nullptr;
	d.a = o.getUserClassID();
	d.sub = function_id;
	memcpy(&d.c,&leaf,sizeof(leaf));
	d.b = (int)site_generation;
	// the method's record at its place in the class's scope: records move
	// only with a new generation, so the method step checks this flag alone
	NameSpace *scope = leaf->scope;
	d.pad = (leaf->index >= 0 && leaf->index < scope->getNumFunctions() && &scope->getFunctionRecord(leaf->index) == leaf->function);
	return leaf;
}

VM::Call InterpreterVM::call_method_site(Interpreter *interpreter,Interpreter::VMDecoded &d,const int *c,Variable &scratch) {
	static_assert(offsetof(Interpreter::VMDecoded,e) == offsetof(Interpreter::VMDecoded,c) + sizeof(int) && sizeof(UserClass::Leaf*) <= 2 * sizeof(int),
		"a call site keeps its record in c and e");
	int count = c[3];
	if(count < 0 || interpreter->depth < count + 1) stack_underflow();
	const Variable &o = interpreter->stack[interpreter->depth - 1 - count];
	const UserClass::Leaf *leaf;
	if(VELMORA_LIKELY(o.getType() == VARIABLE_USER_CLASS && o.getUserClassID() == d.a && (unsigned int)d.b == site_generation)) {
		memcpy(&leaf,&d.c,sizeof(leaf));
	} else {
		leaf = site_leaf(interpreter,d,c,o);
		if(leaf == nullptr) return call_user_method(interpreter,c,scratch);
	}
	NameSpace::NSFunction *f = get_function(interpreter,d.sub);
	UserClass *cls = leaf->owner;
	if(f != leaf->function) return enter_user_method(interpreter,cls,f,count,scratch);
	take_arguments(interpreter,f,count,scratch);
	if(leaf->usable && cls->enterLeaf(leaf,f,scratch.getUserClassObject(),scratch.getUserClassInstance(),scratch)) {
		Call ret = { f, CALL_MEMBERS };
		return ret;
	}
	return enter_taken(interpreter,cls,f,scratch);
}

/* pushv o, then each argument pushed from a variable or a constant, then
 * callucf of that many: one step, when the words are all there.
 */
int InterpreterVM::decode_method(Interpreter::VMDecoded &d,const int *c,unsigned int size,int ip,unsigned int num_vars,unsigned int num_consts) {
	unsigned int at = (unsigned int)ip + 2;
	int count = 0;
	while(at + 1 < size && (c[at] == OP_PUSHV || c[at] == OP_PUSHC)) {
		unsigned int index = (unsigned int)c[at + 1];
		if(index >= ((c[at] == OP_PUSHV) ? num_vars : num_consts) || count == METHOD_MAX_ARGUMENTS) return 0;
		at += 2;
		count++;
	}
	if(at + 3 >= size || c[at] != OP_CALLUCF || c[at + 3] != count) return 0;
	d.kind = K_METHOD;
	d.sub = count;
	d.c = (int)at;
	d.next = ip + 2;
	// one argument, the common shape: where its value lies, read once
	if(count == 1) {
		d.b = c[ip + 3];
		d.e = (c[ip + 2] == OP_PUSHV);
	}
	return 1;
}

/* popuc, pop, pushx after a method call: the object would be pushed, popped
 * and overwritten by x, its reference taken and given back with nothing run
 * between, so x goes straight to that slot (what the slot held is given back
 * at the same point).
 */
int InterpreterVM::leave_method(Interpreter *interpreter,int class_id,Variable &scratch,const Variable &x) {
	swap(scratch,pop(interpreter));
	// the object of a method entered with its members only: its class is
	// the one found as it was entered (nothing has run in between)
	UserClass *partial = UserClass::partial_class;
	if(partial != nullptr && scratch.getType() == VARIABLE_USER_CLASS && scratch.getUserClassID() == class_id && partial->getClassID() == class_id &&
		partial->leaveMethod(scratch.getUserClassObject(),scratch.getUserClassInstance())) {
		copy(push(interpreter),x);
		return 1;
	}
	UserClass *cls = get_object_class(interpreter,scratch,class_id);
	cls->getObject(scratch.getUserClassObject(),scratch.getUserClassInstance());
	copy(push(interpreter),x);
	return 0;
}

/* A frame that callucf entered has, below the value given to wait, the
 * object and what entering it set aside. The object is left, so that the
 * stack holds nothing of the frame, and kept by the waits list until
 * runWaits enters it again for the rest of the frame. The call is known by
 * the callucf before the return address and its override being this frame.
 */
void InterpreterVM::suspend_method(Interpreter *interpreter,const NameSpace::NSFunction *function,int return_address,Variable &scratch) {
	if(function == nullptr || return_address < 4 || return_address > interpreter->program.code.size()) return;
	const int *c = interpreter->program.code.get() + return_address - 4;
	if(c[0] != OP_CALLUCF || interpreter->depth < 3) return;
	const Variable &o = interpreter->stack[interpreter->depth - 2];
	if(o.getType() != VARIABLE_USER_CLASS) return;
	// what is not that call is let be, without errors
	const Vector<NameSpace*> &scopes = interpreter->program.namespaces;
	unsigned int ns = (unsigned int)bytecodeNameSpace(o.getUserClassID());
	if(ns >= (unsigned int)scopes.size() || scopes[ns] == nullptr || bytecodeIndex(o.getUserClassID()) >= scopes[ns]->getNumClasses()) return;
	UserClass *cls = get_user_class(interpreter,o.getUserClassID());
	if(cls->isBaseClassID(c[1]) == 0) return;
	int function_id = cls->getBaseFunctionID(c[2]);
	ns = (unsigned int)bytecodeNameSpace(function_id);
	if(ns >= (unsigned int)scopes.size() || scopes[ns] == nullptr || bytecodeIndex(function_id) >= scopes[ns]->getNumFunctions()) return;
	if(&scopes[ns]->getFunctionRecord(bytecodeIndex(function_id)) != function) return;
	copy(scratch,pop(interpreter));
	Variable object;
	swap(object,pop(interpreter));
	int id = object.getUserClassID();
	int number = object.getUserClassObject();
	int instance = object.getUserClassInstance();
	cls->getObject(number,instance);
	cls->grabObject(number,instance);
	Vector<int> &waits = interpreter->program.waits;
	waits.append(-2);
	waits.append(id);
	waits.append(number);
	waits.append(instance);
	copy(push(interpreter),scratch);
}

/* callucfc: a method of the current object, through its most derived class.
 */
static VM::Call call_current_method(Interpreter *interpreter,const int *c) {
	UserClass *cls = get_user_class(interpreter,c[1]);
	for(int id = cls->getObjectClassID(); id != -1; id = cls->getObjectClassID()) {
		cls = get_user_class(interpreter,id);
	}
	VM::Call ret = { VM::get_function(interpreter,cls->getBaseFunctionID(c[2])), VM::CALL_FUNCTION };
	return ret;
}

/* callcfd: a method named at run time runs to its end in a nested run, so
 * that the object is written back before the caller goes on.
 */
void InterpreterVM::call_method_by_name(Interpreter *interpreter,int count,Variable &scratch) {
	Variable o;
	swap(o,pop(interpreter));
	StringStack name = pop(interpreter).getStringSafe();
	
	if(o.getType() == VARIABLE_USER_CLASS) {
		const NameSpace::NSClass *record = get_class_record(interpreter,o.getUserClassID());
		UserClass *cls = get_user_class(interpreter,o.getUserClassID());
		NameSpace *body = record->body;
		if(body == nullptr || body->isFunction(name.get()) == 0) no_function(name.get(),count);
		if(count == -1) count = push_array_arguments(interpreter);
		if(body->isFunction(name.get(),count) == 0) no_function(name.get(),count);
		NameSpace::NSFunction *f = get_function(interpreter,body->getFunctionID(name.get(),count));
		int num = f->arguments.size();
		if(interpreter->depth < num) stack_underflow();
		NameSpace::NSArgument *args = f->arguments.get();
		for(int i = 0; i < num; i++) swap(args[i].value,pop(interpreter));
		cls->setObject(o.getUserClassObject(),o.getUserClassInstance());
		if(f->depth > 0) push_variables(interpreter,f->body);
		f->depth++;
		try {
			if(interpreter->depth + num > Interpreter::STACK_SIZE) stack_overflow();
			for(int i = num - 1; i >= 0; i--) copy(push(interpreter),args[i].value);
			interpreter->run(f->entry_address);
		} catch(const char*) {
			f->depth--;
			throw;
		}
		Variable ret;
		swap(ret,pop(interpreter));
		if(f->depth > 1) pop_variables(interpreter,f->body);
		f->depth--;
		cls->getObject(o.getUserClassObject(),o.getUserClassInstance());
		swap(push(interpreter),ret);
		return;
	}
	
	if(o.getType() == VARIABLE_EXTERN_CLASS) {
		int id = o.getExternClassID();
		ExternClassBase *binding = ((unsigned int)id < (unsigned int)interpreter->registry.classes.size()) ? interpreter->registry.classes[id].binding : nullptr;
		if(binding == nullptr || binding->is_function(name.get()) == 0) no_function(name.get(),count);
		if(count == -1) count = push_array_arguments(interpreter);
		int function = binding->get_function(name.get(),count);
		if(function < 0) no_function(name.get(),count);
		push_tail_count(interpreter,binding->get_function_args(function).get(),binding->get_function_num_args(function),count,name.get());
		binding->run_function(o.getExternClassSlot(),o.getExternClassInstance(),function,interpreter);
		return;
	}
	
	not_suitable_class(o);
}

/******************************************************************************\
*
* Bindings
*
\******************************************************************************/

/*
 */
static ExternClassBase *get_extern_class(const Interpreter *interpreter,int id) {
	if((unsigned int)id >= (unsigned int)interpreter->getNumExternClasses() || interpreter->getExternClass(id) == nullptr) {
		Interpreter::error("Interpreter::run(): bad extern class %d\n",id);
	}
	return interpreter->getExternClass(id);
}

/* A native object constructed by a script becomes a bound-object value.
 */
static void construct_extern(Interpreter *interpreter,int id,int constructor) {
	ExternClassBase *binding = get_extern_class(interpreter,id);
	if((unsigned int)constructor >= (unsigned int)binding->get_num_constructors()) {
		Interpreter::error("Interpreter::run(): bad constructor %d of \"%s\" class\n",constructor,interpreter->getExternClassName(id));
	}
	int object = binding->run_constructor(constructor,interpreter);
	int instance = binding->get_instance(object);
	Variable value;
	value.setExternClass(id,object,instance);
	VM::swap(VM::push(interpreter),value);
}

/* callecf: a member of class eclass on a bound object, which may be of a
 * class derived from it.
 */
static void call_extern_method(Interpreter *interpreter,const int *c,Variable &scratch) {
	VM::swap(scratch,VM::pop(interpreter));
	if(scratch.getType() != VARIABLE_EXTERN_CLASS) {
		Interpreter::error("Interpreter::run(): \"%s\" is not an extern class\n",scratch.getTypeInfo().get());
	}
	ExternClassBase *binding = get_extern_class(interpreter,c[1]);
	if((unsigned int)c[2] >= (unsigned int)binding->get_num_functions()) {
		Interpreter::error("Interpreter::run(): bad function %d of \"%s\" class\n",c[2],interpreter->getExternClassName(c[1]));
	}
	int id = scratch.getExternClassID();
	if(id == c[1]) {
		binding->run_function(scratch.getExternClassSlot(),scratch.getExternClassInstance(),c[2],interpreter);
	} else {
		if((unsigned int)id >= (unsigned int)interpreter->getNumExternClasses()) {
			Interpreter::error("Interpreter::run(): \"%s\" is not an extern class\n",scratch.getTypeInfo().get());
		}
		get_extern_class(interpreter,id)->run_function(scratch.getExternClassSlot(),scratch.getExternClassInstance(),c[2],binding->getTypeInfo(),interpreter);
	}
}

/******************************************************************************\
*
* Calls by name
*
\******************************************************************************/

unsigned int InterpreterVM::names_generation = 1;

/* A call by name finds the same function while no name, scope, class link
 * or native function is added or changed: the lookup is kept per name,
 * scope, count and instruction, in a table of a few entries.
 */
const Interpreter::VMNamed &InterpreterVM::find_named(Interpreter *interpreter,int op,int ns,int count,const char *name) {
	enum { NUM_NAMED = 64 };
	Vector<Interpreter::VMNamed> &table = interpreter->vm.named;
	if(VELMORA_UNLIKELY(table.size() != NUM_NAMED)) table.resize(NUM_NAMED);
	unsigned int hash = 2166136261u;
	for(const char *s = name; *s; s++) hash = (hash ^ (unsigned char)*s) * 16777619u;
	hash = (hash ^ (unsigned int)ns ^ ((unsigned int)count << 16) ^ ((unsigned int)op << 24)) * 16777619u;
	Interpreter::VMNamed &named = table[(hash ^ (hash >> 16)) & (NUM_NAMED - 1)];
	unsigned int generation = lookup_generation();
	if(VELMORA_LIKELY(named.generation == generation && named.op == op && named.ns == ns && named.count == count &&
		named.num_externs == interpreter->registry.functions.size() && named.name == name)) {
		return named;
	}
	// the full lookup first: a failure raises its error before the entry changes
	int extern_id = -1;
	int function_id = -1;
	if(op == OP_CALLFD && interpreter->is_extern_function(name)) {
		extern_id = interpreter->get_extern_function(name,count);
	} else {
		NameSpace *scope = get_namespace(interpreter,ns);
		if(scope->isFunction(name,count) == 0) no_function(name,count);
		function_id = scope->getFunctionID(name,count);
	}
	named.name = name;
	named.op = op;
	named.ns = ns;
	named.count = count;
	named.num_externs = interpreter->registry.functions.size();
	named.extern_id = extern_id;
	named.function_id = function_id;
	// the lookups above bump nothing; should one ever, nothing is kept
	named.generation = (generation == lookup_generation()) ? generation : 0;
	return named;
}

/* callfd: a native function of the name wins over a script function.
 */
VM::Call InterpreterVM::call_by_name(Interpreter *interpreter,const int *c) {
	VM::Call ret = { nullptr, CALL_NONE };
	int count = c[2];
	const Variable &value = pop(interpreter);
	// the name stays in the slot just popped: only the array form pushes
	// over it before it is done with, and that one takes a copy
	if(VELMORA_LIKELY(count >= 0 && value.getType() == VARIABLE_STRING)) {
		const Interpreter::VMNamed &named = find_named(interpreter,c[0],c[1],count,value.getString());
		if(named.extern_id >= 0) {
			run_extern_function(interpreter,named.extern_id,count);
			return ret;
		}
		ret.function = get_function(interpreter,named.function_id);
		ret.mode = CALL_FUNCTION;
		return ret;
	}
	StringStack name = value.getStringSafe();
	if(c[0] == OP_CALLFD && interpreter->is_extern_function(name.get())) {
		if(count == -1) count = push_array_arguments(interpreter);
		run_extern_function(interpreter,interpreter->get_extern_function(name.get(),count),count);
		return ret;
	}
	NameSpace *ns = get_namespace(interpreter,c[1]);
	if(count >= 0 && ns->isFunction(name.get(),count)) {
		ret.function = get_function(interpreter,ns->getFunctionID(name.get(),count));
		ret.mode = CALL_FUNCTION;
		return ret;
	}
	if(count == -1 && ns->isFunction(name.get())) {
		count = push_array_arguments(interpreter);
		if(ns->isFunction(name.get(),count) == 0) no_function(name.get(),count);
		ret.function = get_function(interpreter,ns->getFunctionID(name.get(),count));
		ret.mode = CALL_FUNCTION;
		return ret;
	}
	no_function(name.get(),count);
}

/* A function with a variable-length tail reads how many values follow its
 * fixed arguments from a slot just below them, which a direct call pushes;
 * a call by name pushes only the values, so the slot is made here.
 */
void InterpreterVM::push_tail_count(Interpreter *interpreter,const char *descriptor,int fixed,int count,const char *name) {
	if(descriptor == nullptr || strstr(descriptor,"...") == nullptr) return;
	if(count < fixed) no_function(name,count);
	if(interpreter->depth < count) stack_underflow();
	push(interpreter);
	Variable *s = interpreter->stack;
	int top = interpreter->depth - 1;
	for(int i = top; i > top - fixed; i--) swap(s[i],s[i - 1]);
	set_int(s[top - fixed],count - fixed);
}

void InterpreterVM::run_extern_function(Interpreter *interpreter,int id,int count) {
	ExternFunctionBase *function = interpreter->registry.functions[id].function;
	push_tail_count(interpreter,function->get_args().get(),function->get_num_args(),count,interpreter->registry.functions[id].name.get());
	function->run(interpreter);
}

/* callft: the thread takes its arguments from the stack and the first free
 * number of the thread table.
 */
void InterpreterVM::start_thread(Interpreter *interpreter,const int *c) {
		Call call = call_by_name(interpreter,c);
		int id = get_function_id(interpreter,call.function);
		UserThread *thread = new UserThread(id);
		Vector<int> &free_threads = interpreter->program.free_threads;
		if(free_threads.size() > 0) {
			int number = free_threads[0];
			free_threads[0] = free_threads[free_threads.size() - 1];
			free_threads.resize(free_threads.size() - 1);
			interpreter->program.threads[number] = thread;
		} else {
			interpreter->program.threads.append(thread);
		}
}

/* The id of a function record, found through its scope.
 */
int InterpreterVM::get_function_id(const Interpreter *interpreter,const NameSpace::NSFunction *function) {
	for(int i = 0; i < interpreter->program.namespaces.size(); i++) {
		const NameSpace *ns = interpreter->program.namespaces[i];
		if(ns == nullptr || ns->getNumFunctions() == 0) continue;
		const NameSpace::NSFunction *first = &ns->getFunctionRecord(0);
		if(function >= first && function < first + ns->getNumFunctions()) return bytecodeMakeID(i,(int)(function - first));
	}
	Interpreter::error("Interpreter::run(): unknown function\n");
}

/* callccd: a class binding of the name wins over a user class.
 */
static void construct_by_name(Interpreter *interpreter,const int *c) {
	StringStack name = VM::pop(interpreter).getStringSafe();
	int count = c[2];
	if(interpreter->is_extern_class(name.get())) {
		int id = interpreter->get_extern_class(name.get());
		ExternClassBase *binding = get_extern_class(interpreter,id);
		int constructor = binding->get_constructor(count);
		if(constructor < 0 || constructor >= binding->get_num_constructors() || binding->get_constructor_num_args(constructor) != count) {
			Interpreter::error("Interpreter::run(): can't find \"%s\" constructor with %d arguments\n",name.get(),count);
		}
		construct_extern(interpreter,id,constructor);
		return;
	}
	NameSpace *ns = VM::get_namespace(interpreter,c[1]);
	if(ns->isClass(name.get())) {
		Variable ret = interpreter->user_class_constructor(ns->getClassID(name.get()),count);
		VM::swap(VM::push(interpreter),ret);
		return;
	}
	Interpreter::error("Interpreter::run(): can't find \"%s\" class\n",name.get());
}

/* callcd: delete; int 0 and null references are nothing to delete.
 */
static void delete_object(Interpreter *interpreter,Variable &scratch) {
	VM::swap(scratch,VM::pop(interpreter));
	if(scratch.getType() == VARIABLE_USER_CLASS) {
		if(scratch.getUserClassID() == -1) return;
		get_user_class(interpreter,scratch.getUserClassID())->destructor(scratch.getUserClassObject(),scratch.getUserClassInstance());
		return;
	}
	if(scratch.getType() == VARIABLE_EXTERN_CLASS) {
		if(scratch.getExternClassID() == -1) return;
		get_extern_class(interpreter,scratch.getExternClassID())->destructor(scratch.getExternClassSlot(),scratch.getExternClassInstance(),interpreter);
		return;
	}
	if(scratch.getType() == VARIABLE_INT && scratch.getInt() == 0) return;
	not_suitable_class(scratch);
}

/******************************************************************************\
*
* The instruction switch
*
\******************************************************************************/

/*
 */
VM::Call InterpreterVM::run_object(Interpreter *interpreter,const int *c,Variable &scratch) {
	Call none = { nullptr, CALL_NONE };
	switch(c[0]) {
		
		case OP_PUSHUAID: case OP_PUSHUAV: case OP_PUSHUAVV: case OP_PUSHUAVE: case OP_PUSHUAVS:
		case OP_POPUAID: case OP_POPUAV: case OP_POPUAVV: case OP_POPUAVE: case OP_POPUAVS:
		case OP_CALLUAC: case OP_CALLUAF:
			run_array(interpreter,c,scratch);
			return none;
		
		case OP_PUSHUC: case OP_POPUC: case OP_PUSHUCV: case OP_PUSHUCVE: case OP_PUSHUCVS:
		case OP_PUSHUCAV: case OP_PUSHUCC: case OP_CALLUCC:
			run_user_class(interpreter,c,scratch);
			return none;
		
		case OP_CALLUCF: return call_user_method(interpreter,c,scratch);
		case OP_CALLUCFC: return call_current_method(interpreter,c);
		
		case OP_CALLECC: construct_extern(interpreter,c[1],c[2]); return none;
		case OP_CALLECF: call_extern_method(interpreter,c,scratch); return none;
		
		case OP_CALLFD: return call_by_name(interpreter,c);
		case OP_CALLFT: start_thread(interpreter,c); return none;
		case OP_CALLCCD: construct_by_name(interpreter,c); return none;
		case OP_CALLCFD: call_method_by_name(interpreter,c[1],scratch); return none;
		case OP_CALLCD: delete_object(interpreter,scratch); return none;
		
		default:
			Interpreter::error("Interpreter::run(): unknown opcode 0x%02x\n",c[0]);
	}
}

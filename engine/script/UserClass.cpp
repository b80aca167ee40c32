/* UserClass: script classes at run time.
 *
 * Sections: declaration; operators and dispatch; objects; entering and
 * leaving; methods that touch only their own members; member access; state.
 */

#include <new>
#include <stdio.h>
#include <string.h>
#include <typeinfo>

#include "base/Log.h"
#include "base/Stream.h"
#include "script/NameSpace.h"
#include "script/MethodSteps.h"
#include "script/UserArray.h"
#include "script/UserClass.h"
#include "script/VirtualMachine.h"

typedef InterpreterVM VM;

/******************************************************************************\
*
* Declaration
*
\******************************************************************************/

/*
 */
UserClass::UserClass() : interpreter(Interpreter::get()), next_instance(0), class_id(-1), base_class_id(-1), base_user_class(nullptr),
	current_number(-1), current_instance(-1), entered_class_id(-1), slots_scope(nullptr),
	partial_number(-1), partial_instance(-1), partial_base(0), partial_size(0), partial_leaf(nullptr), partial_object(nullptr),
	entries_object(nullptr), entries_leaf(nullptr), entries_stamp(0), entries_site(0) {
	for(int i = 0; i < NUM_SLOTS; i++) operators[i] = -1;
	for(int i = 0; i < 3; i++) slots_key[i] = -1;
	VM::new_site_generation();
}

UserClass::~UserClass() {
	VM::new_site_generation();
	clear();
	for(int i = 0; i < leaves.size(); i++) delete leaves[i];
	leaves.destroy();
	objects.destroy();
	free_objects.destroy();
	garbage_objects.destroy();
}

/*
 */
// both run on every entering and leaving of an object: kept inline here
VELMORA_VM_INLINE NameSpace *UserClass::get_scope() const {
	NameSpace *ret = VM::get_class_record(interpreter,class_id)->body;
	if(ret == nullptr) Interpreter::error("UserClass::get_scope(): class %d has no body\n",class_id);
	return ret;
}

VELMORA_VM_INLINE const int *UserClass::get_slots(NameSpace *scope,int &num) const {
	num = variables.size();
	if(num > scope->getNumVariables()) num = scope->getNumVariables();
	if(VELMORA_LIKELY(slots_scope == scope && slots_key[0] == num && slots_key[1] == interpreter->program.variables.size() &&
		slots_key[2] == interpreter->program.namespaces.size())) return slots.get();
	slots.resize(num);
	for(int i = 0; i < num; i++) slots[i] = scope->getVariableRecord(i).index;
	slots_scope = scope;
	slots_key[0] = num;
	slots_key[1] = interpreter->program.variables.size();
	slots_key[2] = interpreter->program.namespaces.size();
	return slots.get();
}

void UserClass::setClassID(int id) {
	slots_scope = nullptr;
	class_id = id;
	VM::new_site_generation();
}

/* Maps every function of the base chain to the own function of the same
 * name and argument count, so that calls through a base dispatch here.
 */
void UserClass::setBaseClassID(int id) {
	VM::new_site_generation();
	base_class_id = id;
	base_user_class = nullptr;
	base_functions.clear();
	if(id == -1) return;
	base_user_class = VM::get_user_class(interpreter,id);
	NameSpace *own = VM::get_class_record(interpreter,class_id)->body;
	if(own == nullptr) return;
	// the scopes of the chain, this class first
	Vector<NameSpace*> chain;
	chain.append(own);
	for(int base = id; base != -1; base = VM::get_user_class(interpreter,base)->getBaseClassID()) {
		if(chain.size() > interpreter->getNumNameSpaces()) Interpreter::error("UserClass::setBaseClassID(): bad base class %d\n",base);
		chain.append(VM::get_class_record(interpreter,base)->body);
	}
	// a base function maps to the nearest override below it, so that a class
	// that overrides nothing itself still dispatches to its base's override
	for(int k = 1; k < chain.size(); k++) {
		NameSpace *scope = chain[k];
		if(scope == nullptr || scope == own) continue;
		for(int i = 0; i < scope->getNumFunctions(); i++) {
			const NameSpace::NSFunction &f = scope->getFunctionRecord(i);
			int count = f.arguments.size();
			int found = -1;
			for(int level = 0; level < k && found == -1; level++) {
				const NameSpace *below = chain[level];
				if(below == nullptr || below == scope) continue;
				for(int j = 0; j < below->getNumFunctions(); j++) {
					const NameSpace::NSFunction &g = below->getFunctionRecord(j);
					if(g.arguments.size() == count && g.name == f.name) {
						found = (below->getID() << 16) | j;
						break;
					}
				}
			}
			if(found != -1) base_functions.append((scope->getID() << 16) | i,found);
		}
	}
	chain.destroy();
}

int UserClass::isBaseClassID(int id) const {
	int depth = 0;
	for(const UserClass *c = this; c; c = c->base_user_class) {
		if(c->class_id == id) return 1;
		if(depth++ > 65536) break;
	}
	return 0;
}

void UserClass::addVariable(int type,int id) {
	Type t = { type, id };
	variables.append(t);
	VM::new_site_generation();
}

void UserClass::addArray(int type,int id) {
	Type t = { type, id };
	arrays.append(t);
	VM::new_site_generation();
}

void UserClass::addFunction(int address) {
	functions.append(address);
	VM::new_site_generation();
}

/******************************************************************************\
*
* Operators and dispatch
*
\******************************************************************************/

namespace {
	struct OperatorRow {
		const char *name;
		int count;
	};
	const OperatorRow operator_rows[UserClass::NUM_OPERATORS] = {
		{ "operator*", 2 }, { "operator/", 2 }, { "operator%", 2 }, { "operator+", 2 }, { "operator-", 2 },
		{ "operator<<", 2 }, { "operator>>", 2 }, { "operator==", 2 }, { "operator!=", 2 }, { "operator<=", 2 },
		{ "operator>=", 2 }, { "operator<", 2 }, { "operator>", 2 }, { "set", 3 }, { "get", 2 },
		{ "save", 0 }, { "restore", 0 }, { "save", 1 }, { "restore", 1 },
	};
}

/*
 */
void UserClass::getOperators() {
	VM::new_site_generation();
	for(int i = 0; i < NUM_SLOTS; i++) operators[i] = -1;
	if(base_class_id != -1) {
		base_user_class = VM::get_user_class(interpreter,base_class_id);
		for(int i = 0; i < NUM_OPERATORS; i++) operators[i] = base_user_class->operators[i];
	}
	const NameSpace::NSClass *record = VM::get_class_record(interpreter,class_id);
	NameSpace *scope = record->body;
	if(scope == nullptr) return;
	String destructor_name = String::format("__~%s__",record->name.get());
	for(int i = 0; i < scope->getNumFunctions(); i++) {
		const NameSpace::NSFunction &f = scope->getFunctionRecord(i);
		int count = f.arguments.size();
		if(count == 0 && f.name == destructor_name) operators[DESTRUCTOR] = f.address;
		for(int j = 0; j < NUM_OPERATORS; j++) {
			if(operator_rows[j].count != count) continue;
			String name = String::format("__%s__",operator_rows[j].name);
			if(f.name == name) operators[j] = f.address;
		}
	}
}

int UserClass::getOperator(int slot) const {
	if(slot < 0 || slot >= NUM_SLOTS) return -1;
	return operators[slot];
}

const char *UserClass::getOperatorName(int slot) {
	if(slot == DESTRUCTOR) return "__~destructor__";
	if(slot < 0 || slot >= NUM_OPERATORS) return nullptr;
	return operator_rows[slot].name;
}

int UserClass::getBaseFunctionID(int id) const {
	if(base_user_class == nullptr) return id;
	Map<int,int>::Iterator it = base_functions.find(id);
	if(it == base_functions.end()) return id;
	return it->data;
}

/* Answers the value operators whether a class declares an operator.
 */
int InterpreterUserClassIsOperator(const Interpreter *interpreter,int class_id,int op) {
	if(interpreter == nullptr || class_id == -1) return 0;
	if(interpreter->getGlobalNameSpace() == nullptr) return 0;
	return (VM::get_user_class(interpreter,class_id)->getOperator(op) != -1);
}

/******************************************************************************\
*
* Objects
*
\******************************************************************************/

/*
 */
/* The records of a class lie by object number, 64 to a block of the class's
 * own, so that objects made one after another (and numbers reused from the
 * freed ones) sit side by side: a walk over them reads memory in order. A
 * record holds its member values and its methods' entries after itself, and
 * its vectors borrow them. A large record, or one whose sizes differ from the
 * blocks' (never once the declarations are done), has a block of its own.
 * The blocks stay until the class is cleared.
 */
static inline size_t user_class_record_head() {
	return (sizeof(UserClass::Object) + 15) & ~(size_t)15;
}

UserClass::Object *UserClass::new_record(int number,int num_values,int num_functions) {
	if(num_values < 0) num_values = 0;
	if(num_functions < 0) num_functions = 0;
	size_t head = user_class_record_head();
	size_t values = (size_t)num_values * sizeof(Variable);
	size_t size = (head + values + (size_t)num_functions * sizeof(int) + 15) & ~(size_t)15;
	if(record_blocks.size() == 0) {
		record_values = num_values;
		record_functions = num_functions;
		record_size = size;
	}
	unsigned char *place = nullptr;
	int own = 1;
	// a block of records of a few values each stays small
	if(number >= 0 && num_values == record_values && num_functions == record_functions && size <= MAX_BLOCK_RECORD) {
		int index = number / RECORDS_PER_BLOCK;
		while(record_blocks.size() <= index) record_blocks.append(nullptr);
		if(record_blocks[index] == nullptr) {
			record_blocks[index] = (unsigned char*)Memory::allocate((unsigned int)(record_size * RECORDS_PER_BLOCK));
		}
		if(record_blocks[index] != nullptr) {
			place = record_blocks[index] + record_size * (size_t)(number % RECORDS_PER_BLOCK);
			own = 0;
		}
	}
	if(place == nullptr) place = (unsigned char*)Memory::allocate((unsigned int)size);
	if(place == nullptr) Interpreter::error("UserClass::constructor(): can't allocate an object\n");
	Object *o = new(place) Object();
	Variable *v = (Variable*)(place + head);
	for(int i = 0; i < num_values; i++) new(v + i) Variable();
	o->num_values = num_values;
	o->own_block = own;
	o->variables.borrow(v,num_values);
	o->functions.borrow((int*)(place + head + values),num_functions);
	return o;
}

/* The values go as the record's vector would destroy them, the last first,
 * after its other vectors.
 */
void UserClass::delete_record(Object *o) {
	if(o == nullptr) return;
	o->functions.destroy();
	o->own_arrays.destroy();
	o->arrays.destroy();
	o->variables.destroy();
	Variable *v = (Variable*)((unsigned char*)o + user_class_record_head());
	for(int i = o->num_values - 1; i >= 0; i--) v[i].~Variable();
	int own = o->own_block;
	o->~Object();
	if(own) Memory::deallocate(o);
}

void UserClass::free_record_blocks() {
	for(int i = 0; i < record_blocks.size(); i++) Memory::deallocate(record_blocks[i]);
	record_blocks.destroy();
}

void UserClass::constructor(int &number,int &instance) {
	instance = next_instance++;
	int base_number = -1;
	int base_instance = -1;
	if(base_user_class) base_user_class->constructor(base_number,base_instance);
	// the number the record takes below
	int slot = (free_objects.size()) ? free_objects[free_objects.size() - 1] : objects.size();
	Object *o = new_record(slot,variables.size(),functions.size());
	o->ref_count = 0;
	o->instance = instance;
	o->base_number = base_number;
	o->base_instance = base_instance;
	o->variables.resize(variables.size());
	for(int i = 0; i < variables.size(); i++) {
		o->variables[i].setType(variables[i].type);
		o->variables[i].setClassType(variables[i].class_id);
	}
	for(int i = 0; i < arrays.size(); i++) {
		UserArray *array = new UserArray();
		array->setElementType(arrays[i].type);
		array->setElementClass(arrays[i].class_id);
		int id = -1;
		Vector<int> &free_arrays = interpreter->program.free_arrays;
		if(free_arrays.size()) {
			id = free_arrays[0];
			free_arrays[0] = free_arrays[free_arrays.size() - 1];
			free_arrays.resize(free_arrays.size() - 1);
			interpreter->program.arrays[id] = array;
		} else {
			id = interpreter->program.arrays.size();
			interpreter->program.arrays.append(array);
		}
		o->arrays.append(id);
		o->own_arrays.append(id);
	}
	for(int i = 0; i < functions.size(); i++) o->functions.append(functions[i]);
	// a record may take a freed one's place
	entries_generation++;
	if(free_objects.size()) {
		number = free_objects[free_objects.size() - 1];
		free_objects.resize(free_objects.size() - 1);
		objects[number] = o;
	} else {
		number = objects.size();
		objects.append(o);
	}
}

/* The record goes after its member arrays; destroying its values releases
 * what they hold, which may queue more garbage.
 */
void UserClass::free_object(Object *o) {
	entries_generation++;
	for(int i = 0; i < o->own_arrays.size(); i++) {
		int id = o->own_arrays[i];
		if(id >= 0 && id < interpreter->program.arrays.size() && interpreter->program.arrays[id]) {
			delete interpreter->program.arrays[id];
			interpreter->program.arrays[id] = nullptr;
			interpreter->program.free_arrays.append(id);
		}
	}
	delete_record(o);
}

/*
 */
void UserClass::destructor(int number,int instance) {
	if(number == -1) return;
	if(number < 0 || number >= objects.size()) Interpreter::error("UserClass::destructor(): bad object %d\n",number);
	Object *o = get_valid(number,instance);
	if(o == nullptr) return;
	
	// the record leaves the table first, so the script destructor runs once
	// even when it deletes its own object or raises an error
	const char *failure = nullptr;
	if(operators[DESTRUCTOR] != -1) {
		try {
			run_slot(DESTRUCTOR,number,instance,nullptr);
		} catch(const char *message) {
			failure = message;
		}
		o = get_valid(number,instance);
		if(o == nullptr) {
			if(failure) throw failure;
			return;
		}
	}
	objects[number] = nullptr;
	free_objects.append(number);
	if(current_number == number && current_instance == instance) {
		current_number = -1;
		current_instance = -1;
	}
	if(base_user_class) {
		try {
			base_user_class->destructor(o->base_number,o->base_instance);
		} catch(const char *message) {
			if(failure == nullptr) failure = message;
		}
	}
	free_object(o);
	if(failure) throw failure;
}

/* Runs one slot's function with the object entered; on an error the value
 * stack and the current objects are put back before it goes on.
 */
void UserClass::run_slot(int slot,int number,int instance,const Stream *stream) {
	int address = operators[slot];
	int depth = interpreter->getStack();
	setObject(number,instance);
	int entered = interpreter->getStack();
	try {
		if(stream) {
			Variable arg(TypeInfo(typeid(Stream*)),(void*)stream);
			VM::copy(VM::push(interpreter),arg);
		}
		interpreter->run(address);
		VM::pop(interpreter);
	} catch(const char*) {
		if(interpreter->getStack() >= entered) {
			interpreter->depth = entered;
			if(get_valid(number,instance)) getObject(number,instance);
		}
		interpreter->depth = depth;
		throw;
	}
	if(get_valid(number,instance)) getObject(number,instance);
	else interpreter->depth = depth;
}

/*
 */
void UserClass::grabObject(int number,int instance) {
	Object *o = get_valid(number,instance);
	if(o == nullptr) return;
	if(base_user_class) base_user_class->grabObject(o->base_number,o->base_instance);
	o->ref_count++;
}

void UserClass::releaseObject(int number,int instance) {
	Object *o = get_valid(number,instance);
	if(o == nullptr) return;
	if(base_user_class) base_user_class->releaseObject(o->base_number,o->base_instance);
	if(o->ref_count <= 0) Interpreter::error("UserClass::releaseObject(): reference counter is negative\n");
	o->ref_count--;
	if(o->ref_count == 0) garbage_objects.append(number);
}

/* A destructor that fails is logged and the collection goes on.
 */
void UserClass::garbageCollector() {
	for(int i = 0; i < garbage_objects.size(); i++) {
		int number = garbage_objects[i];
		if(number < 0 || number >= objects.size()) continue;
		Object *o = objects[number];
		if(o == nullptr || o->ref_count != 0) continue;
		try {
			destructor(number,o->instance);
		} catch(const char *message) {
			Log::error("%s",message);
		}
	}
	garbage_objects.clear();
}

/*
 */
void UserClass::clear() {
	VM::new_site_generation();
	for(int i = 0; i < objects.size(); i++) {
		delete_record(objects[i]);
		objects[i] = nullptr;
	}
	objects.clear();
	free_record_blocks();
	free_objects.clear();
	garbage_objects.clear();
	current_number = -1;
	current_instance = -1;
	entered_class_id = -1;
	if(partial_class == this) partial_class = nullptr;
}

/******************************************************************************\
*
* Entering and leaving
*
\******************************************************************************/

/*
 */
void UserClass::setObject(int number,int instance) {
	set_object(number,instance);
	entered_class_id = -1;
	int depth = 0;
	for(UserClass *c = base_user_class; c && depth < 65536; c = c->base_user_class, depth++) c->entered_class_id = class_id;
}

void UserClass::getObject(int number,int instance) {
	get_object(number,instance);
}

/* While an object is current its members live in the class's slots. Another
 * object of the class entered on top (a method of another object, recursion
 * across objects) must see them, and what it changes must not be lost: the
 * slots go to the current object before the other one enters, and come back
 * from it when the other one leaves.
 */
void UserClass::flush_current(NameSpace *scope,const int *slot,int num) {
	Object *o = get_valid(current_number,current_instance);
	if(o == nullptr) return;
	const Variable *vars = interpreter->program.variables.get();
	Variable *values = o->variables.get();
	for(int i = 0; i < num; i++) VM::copy(values[i],vars[slot[i]]);
	int num_arrays = arrays.size();
	if(num_arrays > scope->getNumArrays()) num_arrays = scope->getNumArrays();
	for(int i = 0; i < num_arrays; i++) o->arrays[i] = scope->getArrayRecord(i).index;
	int num_functions = functions.size();
	if(num_functions > scope->getNumFunctions()) num_functions = scope->getNumFunctions();
	for(int i = 0; i < num_functions; i++) o->functions[i] = scope->getFunctionRecord(i).entry_address;
	entries_generation++;
}

void UserClass::reload_current(NameSpace *scope,const int *slot,int num) {
	Object *o = get_valid(current_number,current_instance);
	if(o == nullptr) return;
	Variable *vars = interpreter->program.variables.get();
	const Variable *values = o->variables.get();
	for(int i = 0; i < num; i++) VM::copy(vars[slot[i]],values[i]);
	int num_arrays = arrays.size();
	if(num_arrays > scope->getNumArrays()) num_arrays = scope->getNumArrays();
	for(int i = 0; i < num_arrays; i++) scope->getArrayRecord(i).index = o->arrays[i];
	int num_functions = functions.size();
	if(num_functions > scope->getNumFunctions()) num_functions = scope->getNumFunctions();
	for(int i = 0; i < num_functions; i++) {
		NameSpace::NSFunction &f = scope->getFunctionRecord(i);
		int start = (functions[i] == -1) ? f.address : functions[i];
		f.entry_address = (o->functions[i] == -1) ? start : o->functions[i];
	}
	entries_generation++;
}

/* Validation comes before any change, so a failure leaves the current
 * objects and the value stack as they were.
 */
void UserClass::set_object(int number,int instance) {
	if(number < 0 || number >= objects.size()) Interpreter::error("UserClass::set_object(): bad object %d\n",number);
	Object *o = objects[number];
	if(o == nullptr || o->instance != instance) Interpreter::error("UserClass::set_object(): object is NULL\n");
	if(VELMORA_UNLIKELY(partial_class != nullptr)) completePartial();
	int enter = (number != current_number || instance != current_instance);
	if(enter && base_user_class == nullptr) {
		/* Without a base nothing runs between saving the members and taking
		 * the object's values: both in one pass over the slots, each slot
		 * saved before it is written as in the two passes.
		 */
		if(interpreter->getStack() + variables.size() + arrays.size() + 4 > Interpreter::STACK_SIZE) VM::stack_overflow();
		NameSpace *scope = get_scope();
		int num = 0;
		const int *slot = get_slots(scope,num);
		if(current_number >= 0) flush_current(scope,slot,num);
		int num_arrays = arrays.size();
		if(num_arrays > scope->getNumArrays()) num_arrays = scope->getNumArrays();
		Variable *vars = interpreter->program.variables.get();
		const Variable *values = o->variables.get();
		Variable *stack = interpreter->stack;
		int depth = interpreter->depth;
		for(int i = 0; i < num; i++) {
			VM::enter_member(stack[depth++],vars[slot[i]],values[i]);
		}
		for(int i = 0; i < num_arrays; i++) VM::set_int(stack[depth++],scope->getArrayRecord(i).index);
		VM::set_int(stack[depth++],entered_class_id);
		VM::set_int(stack[depth++],current_instance);
		VM::set_int(stack[depth++],current_number);
		VM::set_int(stack[depth++],1);
		interpreter->depth = depth;
		current_number = number;
		current_instance = instance;
		for(int i = 0; i < num_arrays; i++) scope->getArrayRecord(i).index = o->arrays[i];
		num = functions.size();
		if(num > scope->getNumFunctions()) num = scope->getNumFunctions();
		for(int i = 0; i < num; i++) {
			NameSpace::NSFunction &f = scope->getFunctionRecord(i);
			int start = (functions[i] == -1) ? f.address : functions[i];
			f.entry_address = (o->functions[i] == -1) ? start : o->functions[i];
			entries_generation++;
		}
		return;
	}
	if(enter) {
		if(interpreter->getStack() + variables.size() + arrays.size() + 4 > Interpreter::STACK_SIZE) VM::stack_overflow();
		if(current_number >= 0) {
			NameSpace *scope = get_scope();
			int num = 0;
			const int *slot = get_slots(scope,num);
			flush_current(scope,slot,num);
		}
		push(0);
		VM::set_int(VM::push(interpreter),entered_class_id);
		VM::set_int(VM::push(interpreter),current_instance);
		VM::set_int(VM::push(interpreter),current_number);
		VM::set_int(VM::push(interpreter),1);
		current_number = number;
		current_instance = instance;
	} else {
		VM::set_int(VM::push(interpreter),0);
	}
	if(base_user_class) base_user_class->set_object(o->base_number,o->base_instance);
	if(enter) {
		NameSpace *scope = get_scope();
		int num = 0;
		const int *slot = get_slots(scope,num);
		Variable *vars = interpreter->program.variables.get();
		const Variable *values = o->variables.get();
		for(int i = 0; i < num; i++) VM::copy(vars[slot[i]],values[i]);
		num = arrays.size();
		if(num > scope->getNumArrays()) num = scope->getNumArrays();
		for(int i = 0; i < num; i++) scope->getArrayRecord(i).index = o->arrays[i];
		num = functions.size();
		if(num > scope->getNumFunctions()) num = scope->getNumFunctions();
		for(int i = 0; i < num; i++) {
			NameSpace::NSFunction &f = scope->getFunctionRecord(i);
			// a member defined after its class has no start address in the class
			int start = (functions[i] == -1) ? f.address : functions[i];
			f.entry_address = (o->functions[i] == -1) ? start : o->functions[i];
			entries_generation++;
		}
	}
}

void UserClass::get_object(int number,int instance) {
	if(number < 0 || number >= objects.size()) Interpreter::error("UserClass::get_object(): bad object %d\n",number);
	Object *o = objects[number];
	if(o == nullptr || o->instance != instance) Interpreter::error("UserClass::get_object(): object is NULL\n");
	if(VELMORA_UNLIKELY(partial_class != nullptr)) {
		if(partial_class == this && number == partial_number && instance == partial_instance && interpreter->depth == partial_base + partial_size) {
			leave_partial(o);
			return;
		}
		completePartial();
	}
	if(base_user_class) base_user_class->get_object(o->base_number,o->base_instance);
	NameSpace *scope = get_scope();
	int num = 0;
	const int *slot = get_slots(scope,num);
	Variable *values = o->variables.get();
	
	/* Leaving an object entered from outside: when the saved state lies
	 * below as plain ints, each member goes to the object and gets its
	 * saved value back in one pass; anything else takes the steps below.
	 */
	int num_arrays = arrays.size();
	if(num_arrays > scope->getNumArrays()) num_arrays = scope->getNumArrays();
	Variable *stack = interpreter->stack;
	int depth = interpreter->depth;
	int merged = (depth >= num + num_arrays + 4);
	for(int i = 1; merged && i <= num_arrays + 4; i++) {
		if(stack[depth - i].getType() != VARIABLE_INT) merged = 0;
	}
	if(merged && stack[depth - 1].getInt() != 0) {
		Variable *vars = interpreter->program.variables.get();
		int base = depth - 4 - num_arrays - num;
		for(int i = 0; i < num; i++) {
			VM::leave_member(values[i],vars[slot[i]],stack[base + i]);
		}
		for(int i = 0; i < num_arrays; i++) {
			NameSpace::NSArray &record = scope->getArrayRecord(i);
			o->arrays[i] = record.index;
			record.index = stack[base + num + i].getInt();
		}
		int num_functions = functions.size();
		if(num_functions > scope->getNumFunctions()) num_functions = scope->getNumFunctions();
		for(int i = 0; i < num_functions; i++) o->functions[i] = scope->getFunctionRecord(i).entry_address;
		entries_generation++;
		current_number = stack[depth - 2].getInt();
		current_instance = stack[depth - 3].getInt();
		entered_class_id = stack[depth - 4].getInt();
		interpreter->depth = base;
		if(current_number >= 0) reload_current(scope,slot,num);
		return;
	}
	
	const Variable *vars = interpreter->program.variables.get();
	for(int i = 0; i < num; i++) VM::copy(values[i],vars[slot[i]]);
	num = arrays.size();
	if(num > scope->getNumArrays()) num = scope->getNumArrays();
	for(int i = 0; i < num; i++) o->arrays[i] = scope->getArrayRecord(i).index;
	num = functions.size();
	if(num > scope->getNumFunctions()) num = scope->getNumFunctions();
	for(int i = 0; i < num; i++) o->functions[i] = scope->getFunctionRecord(i).entry_address;
	entries_generation++;
	int marker = VM::get_int(VM::pop(interpreter));
	if(marker == 0) return;
	current_number = VM::get_int(VM::pop(interpreter));
	current_instance = VM::get_int(VM::pop(interpreter));
	entered_class_id = VM::get_int(VM::pop(interpreter));
	pop(0);
	if(current_number >= 0) {
		slot = get_slots(scope,num);
		reload_current(scope,slot,num);
	}
}

/*
 */
void UserClass::push(int with_base) const {
	if(with_base && base_user_class) base_user_class->push(1);
	NameSpace *scope = get_scope();
	int num = 0;
	const int *slot = get_slots(scope,num);
	int num_arrays = arrays.size();
	if(num_arrays > scope->getNumArrays()) num_arrays = scope->getNumArrays();
	if(interpreter->depth + num + num_arrays > Interpreter::STACK_SIZE) VM::stack_overflow();
	const Variable *vars = interpreter->program.variables.get();
	Variable *stack = interpreter->stack;
	int depth = interpreter->depth;
	for(int i = 0; i < num; i++) VM::copy(stack[depth++],vars[slot[i]]);
	for(int i = 0; i < num_arrays; i++) VM::set_int(stack[depth++],scope->getArrayRecord(i).index);
	interpreter->depth = depth;
}

void UserClass::pop(int with_base) const {
	NameSpace *scope = get_scope();
	int num = arrays.size();
	if(num > scope->getNumArrays()) num = scope->getNumArrays();
	for(int i = num - 1; i >= 0; i--) scope->getArrayRecord(i).index = VM::get_int(VM::pop(interpreter));
	const int *slot = get_slots(scope,num);
	if(interpreter->depth < num) VM::stack_underflow();
	Variable *vars = interpreter->program.variables.get();
	Variable *stack = interpreter->stack;
	int depth = interpreter->depth;
	for(int i = num - 1; i >= 0; i--) VM::swap(vars[slot[i]],stack[--depth]);
	interpreter->depth = depth;
	if(with_base && base_user_class) base_user_class->pop(1);
}

/*
 */
void UserClass::runOperator(int slot) {
	if(slot < 0 || slot >= NUM_SLOTS || operators[slot] == -1) return;
	for(int i = 0; i < objects.size(); i++) {
		Object *o = objects[i];
		if(o) run_slot(slot,i,o->instance,nullptr);
	}
}

void UserClass::runOperator(int slot,const Stream &stream) {
	if(slot < 0 || slot >= NUM_SLOTS || operators[slot] == -1) return;
	for(int i = 0; i < objects.size(); i++) {
		Object *o = objects[i];
		if(o) run_slot(slot,i,o->instance,&stream);
	}
}

/* Each live object's destructor runs once; one that fails is logged and
 * the others still run.
 */
void UserClass::runDestructors() {
	if(operators[DESTRUCTOR] == -1) return;
	for(int i = 0; i < objects.size(); i++) {
		Object *o = objects[i];
		if(o == nullptr) continue;
		try {
			run_slot(DESTRUCTOR,i,o->instance,nullptr);
		} catch(const char *message) {
			Log::error("%s",message);
		}
	}
}

/******************************************************************************\
*
* Methods that touch only their own members
*
\******************************************************************************/

/* A method whose body reads and writes only its arguments, its locals,
 * constants and members of its object, with no calls and no object
 * instructions, lets nothing else see the slots while it runs: only the
 * members it names need to go in and out. Its values cannot be objects
 * (checked as it is entered), so no operator of a class runs inside it; a
 * failure inside it (an operator error) first completes the entering as
 * a full one would have left it.
 */
UserClass *UserClass::partial_class = nullptr;
int UserClass::member_subsets = 1;

/* The key holds what the analysis depends on: the code, the tables and the
 * class's scope; any of them changing makes it again.
 */
UserClass::Leaf *UserClass::find_leaf(const NameSpace::NSFunction *f,NameSpace *scope) {
	const Interpreter *in = interpreter;
	int key[5] = { (int)(size_t)in->program.code.get(), in->program.code.size(), in->program.variables.size(), in->program.constants.size(), in->program.namespaces.size() };
	Leaf *leaf = nullptr;
	for(int i = 0; i < leaves.size(); i++) {
		if(leaves[i]->function != f) continue;
		leaf = leaves[i];
		if(VELMORA_LIKELY(leaf->address == f->address && leaf->scope == scope && leaf->key[0] == key[0] && leaf->key[1] == key[1] &&
			leaf->key[2] == key[2] && leaf->key[3] == key[3] && leaf->key[4] == key[4])) return leaf;
		break;
	}
	if(leaf == nullptr) {
		if(leaves.size() >= 256) return nullptr;
		leaf = new Leaf();
		leaves.append(leaf);
	}
	int num = 0;
	const int *slot = get_slots(scope,num);
	make_leaf(*leaf,f,slot,num);
	leaf->owner = this;
	leaf->scope = scope;
	memcpy(leaf->key,key,sizeof(key));
	leaf->slot.resize(num);
	for(int i = 0; i < num; i++) leaf->slot[i] = slot[i];
	leaf->used_slot.resize(leaf->used.size());
	for(int i = 0; i < leaf->used.size(); i++) leaf->used_slot[i] = slot[leaf->used[i]];
	leaf->num_arrays = arrays.size();
	if(leaf->num_arrays > scope->getNumArrays()) leaf->num_arrays = scope->getNumArrays();
	leaf->size = num + leaf->num_arrays + 4;
	leaf->own_size = leaf->size;
	// each base level's saved state lies above the class's own, as the
	// full entering pushes them (none of them current)
	int sized = 1;
	int levels = 0;
	for(const UserClass *c = base_user_class; c != nullptr && sized; c = c->base_user_class) {
		NameSpace *base_scope = VM::get_class_record(interpreter,c->class_id)->body;
		if(base_scope == nullptr || ++levels > 16) {
			sized = 0;
			break;
		}
		int base_num = 0;
		c->get_slots(base_scope,base_num);
		int base_arrays = c->arrays.size();
		if(base_arrays > base_scope->getNumArrays()) base_arrays = base_scope->getNumArrays();
		leaf->size += base_num + base_arrays + 4;
	}
	leaf->num_functions = functions.size();
	if(leaf->num_functions > scope->getNumFunctions()) leaf->num_functions = scope->getNumFunctions();
	leaf->index = -1;
	for(int i = 0; i < scope->getNumFunctions(); i++) {
		if(&scope->getFunctionRecord(i) == f) leaf->index = i;
	}
	if(leaf->index == -1) leaf->ok = 0;
	// what enterMethod checks of the stack's room, as one depth
	leaf->count = f->arguments.size();
	int full = variables.size() + arrays.size() + 4;
	int own = leaf->size + 1 + leaf->count + leaf->max_depth + 4;
	leaf->base_limit = Interpreter::STACK_SIZE - ((full > own) ? full : own);
	leaf->start_ok = 0;
	if(leaf->index >= 0 && leaf->index < leaf->num_functions) {
		int start = (functions[leaf->index] == -1) ? f->address : functions[leaf->index];
		leaf->start_ok = (start == f->address);
	}
	leaf->usable = (leaf->ok && sized);
	leaf->site_count = (leaf->usable) ? leaf->count : -1;
	// the arguments the body's first words take into its own slots
	leaf->pops.clear();
	if(leaf->ok) {
		const int *c = interpreter->program.code.get();
		int end = f->end_address;
		for(int at = f->address; leaf->pops.size() < leaf->count && at + 1 < end && c[at] == OP_POPV; at += 2) {
			int found = 0;
			for(int k = 0; k < leaf->locals.size(); k++) {
				if(leaf->locals[k] == c[at + 1]) found = 1;
			}
			if(found == 0) break;
			leaf->pops.append(c[at + 1]);
		}
	}
	// byte offsets, each slot a value of the tables (so below their sizes)
	const int unit = (int)sizeof(Variable);
	leaf->used_bytes.clear();
	leaf->local_bytes.clear();
	leaf->pop_bytes.clear();
	leaf->bytes_ok = (interpreter->program.variables.size() < 0x7fffffff / unit && num < 0x7fffffff / unit);
	if(leaf->bytes_ok == 0) leaf->site_count = -1;
	else {
		for(int i = 0; i < leaf->used.size(); i++) {
			leaf->used_bytes.append(leaf->used[i] * unit);
			leaf->used_bytes.append(leaf->used_slot[i] * unit);
		}
		for(int i = 0; i < leaf->locals.size(); i++) leaf->local_bytes.append(leaf->locals[i] * unit);
		for(int i = 0; i < leaf->pops.size(); i++) leaf->pop_bytes.append(leaf->pops[i] * unit);
	}
	return leaf;
}

const UserClass::Leaf *UserClass::get_leaf(const NameSpace::NSFunction *f,NameSpace *scope) {
	const Leaf *leaf = find_leaf(f,scope);
	return (leaf != nullptr && leaf->ok) ? leaf : nullptr;
}

/* A call site's record: kept until the site generation changes, which every
 * change of the code, the tables or the classes brings.
 */
const UserClass::Leaf *UserClass::siteLeaf(const NameSpace::NSFunction *f) {
	NameSpace *scope = VM::get_class_record(interpreter,class_id)->body;
	if(scope == nullptr) return nullptr;
	return find_leaf(f,scope);
}

/* The body is walked from its first word along every path, with the depth
 * of its own stack: each word is reached at one depth, never below the
 * frame, and ret leaves exactly the result.
 */
void UserClass::make_leaf(Leaf &leaf,const NameSpace::NSFunction *f,const int *slot,int num) {
	leaf.function = f;
	leaf.address = f->address;
	leaf.ok = 0;
	leaf.max_depth = 0;
	leaf.used.clear();
	leaf.is_used.resize(num);
	for(int i = 0; i < num; i++) leaf.is_used[i] = 0;
	leaf.locals.clear();
	
	int start = f->address;
	int end = f->end_address;
	int size = interpreter->program.code.size();
	if(start < 0 || end <= start || end > size || end - start > 4096) return;
	int num_locals = 0;
	int bad = 0;
	const int *locals = VM::get_locals(interpreter,f,num_locals,bad);
	if(bad) return;
	for(int i = 0; i < num_locals; i++) leaf.locals.append(locals[i]);
	
	const int *c = interpreter->program.code.get();
	unsigned int num_vars = (unsigned int)interpreter->program.variables.size();
	unsigned int num_consts = (unsigned int)interpreter->program.constants.size();
	Vector<int> at;
	at.resize(end - start);
	for(int i = 0; i < at.size(); i++) at[i] = -1;
	Vector<int> work;
	work.append(start);
	work.append(f->arguments.size());
	int max_depth = f->arguments.size();
	
	// a variable operand: a member (named), a local, or anything else (refused)
	#define LEAF_VAR(V) { \
		unsigned int v = (unsigned int)(V); \
		if(v >= num_vars) return; \
		int found = 0; \
		for(int k = 0; k < num && found == 0; k++) { \
			if((unsigned int)slot[k] == v) { \
				if(leaf.is_used[k] == 0) leaf.used.append(k); \
				leaf.is_used[k] = 1; \
				found = 1; \
			} \
		} \
		for(int k = 0; k < leaf.locals.size() && found == 0; k++) { \
			if((unsigned int)leaf.locals[k] == v) found = 1; \
		} \
		if(found == 0) return; \
	}
	#define LEAF_GO(IP,DEPTH) { work.append(IP); work.append(DEPTH); }
	
	while(work.size() > 0) {
		int depth = work[work.size() - 1];
		int ip = work[work.size() - 2];
		work.resize(work.size() - 2);
		if(ip < start || ip >= end || depth < 0) return;
		if(at[ip - start] != -1) {
			if(at[ip - start] != depth) return;
			continue;
		}
		at[ip - start] = depth;
		if(depth > max_depth) max_depth = depth;
		int op = c[ip];
		int words = bytecodeSize(op);
		if(words < 0 || ip + 1 + words > end) return;
		int next = ip + 1 + words;
		switch(op) {
			case OP_NOP: LEAF_GO(next,depth); break;
			case OP_PUSHC:
				if((unsigned int)c[ip + 1] >= num_consts || interpreter->program.constants[c[ip + 1]].getType() >= VARIABLE_USER_CLASS) return;
				LEAF_GO(next,depth + 1);
				break;
			case OP_PUSHV: LEAF_VAR(c[ip + 1]); LEAF_GO(next,depth + 1); break;
			case OP_POPV: LEAF_VAR(c[ip + 1]); LEAF_GO(next,depth - 1); break;
			case OP_INCV: case OP_DECV: LEAF_VAR(c[ip + 1]); LEAF_GO(next,depth); break;
			case OP_POP: LEAF_GO(next,depth - 1); break;
			case OP_INV: case OP_ONE: case OP_NEG: case OP_INC: case OP_DEC:
				if(depth < 1) return;
				LEAF_GO(next,depth);
				break;
			case OP_MUL: case OP_DIV: case OP_MOD: case OP_ADD: case OP_SUB: case OP_SHL: case OP_SHR:
			case OP_EQ: case OP_NE: case OP_LE: case OP_GE: case OP_LT: case OP_GT:
			case OP_BAND: case OP_BXOR: case OP_BOR:
				if(depth < 2) return;
				LEAF_GO(next,depth - 1);
				break;
			case OP_JMP: LEAF_GO(c[ip + 1],depth); break;
			case OP_JZ: case OP_JNZ:
				LEAF_GO(c[ip + 1],depth - 1);
				LEAF_GO(next,depth - 1);
				break;
			case OP_JEQ: case OP_JNE: case OP_JLE: case OP_JGE: case OP_JLT: case OP_JGT:
				LEAF_GO(c[ip + 1],depth - 2);
				LEAF_GO(next,depth - 2);
				break;
			case OP_RET:
				if(depth != 1) return;
				break;
			default:
				return;
		}
	}
	#undef LEAF_VAR
	#undef LEAF_GO
	leaf.max_depth = max_depth;
	leaf.ok = 1;
}

/* The object value and the arguments are already off the stack (as the
 * full entering takes them); nothing changes until every check has passed.
 */
int UserClass::enterMethod(NameSpace::NSFunction *f,int number,int instance,Variable &scratch) {
	if(base_user_class != nullptr || current_number != -1 || partial_class != nullptr || f->depth != 0 || member_subsets == 0) return 0;
	Object *o = get_valid(number,instance);
	if(o == nullptr) return 0;
	NameSpace *scope = VM::get_class_record(interpreter,class_id)->body;
	if(scope == nullptr) return 0;
	const Leaf *leaf = get_leaf(f,scope);
	if(leaf == nullptr) return 0;
	
	// the entry the full entering gives the method must be its first word
	int index = leaf->index;
	int num_functions = leaf->num_functions;
	if(index < num_functions) {
		int start = (functions[index] == -1) ? f->address : functions[index];
		if(((o->functions[index] == -1) ? start : o->functions[index]) != f->address) return 0;
	} else if(f->entry_address != f->address) {
		return 0;
	}
	
	const int *slot = leaf->slot.get();
	int size = leaf->size;
	int count = f->arguments.size();
	int base = interpreter->depth;
	if(base + variables.size() + arrays.size() + 4 > Interpreter::STACK_SIZE) return 0;
	if(base + size + 1 + count + leaf->max_depth + 4 > Interpreter::STACK_SIZE) return 0;
	
	// no value the body can reach holds an object (the slots' own values
	// only pass through the saved state, as in the full entering)
	Variable *vars = interpreter->program.variables.get();
	const Variable *values = o->variables.get();
	Variable *stack = interpreter->stack;
	int kinds = VARIABLE_INT;
	const NameSpace::NSArgument *args = f->arguments.get();
	for(int i = 0; i < count; i++) {
		int type = args[i].value.getType();
		kinds = (type > kinds) ? type : kinds;
	}
	const int *locals = leaf->locals.get();
	for(int i = 0; i < leaf->locals.size(); i++) {
		int type = vars[locals[i]].getType();
		kinds = (type > kinds) ? type : kinds;
	}
	// members it does not name stay in the object until it leaves, or go
	// in as the full entering puts them when it fails
	const int *used = leaf->used.get();
	for(int i = 0; i < leaf->used.size(); i++) {
		int type = values[used[i]].getType();
		kinds = (type > kinds) ? type : kinds;
	}
	if(kinds >= VARIABLE_USER_CLASS) return 0;
	// the saved state's slots give back the objects they hold in the order
	// the full entering does (nothing else it does reaches a count of zero);
	// the object itself, left there by the call before, is counted here
	// (the first slot held the value the object came in, most often the object)
	Variable *region = stack + base;
	int top = region[0].getType();
	int rest = VARIABLE_INT;
	for(int i = 1; i < size; i++) {
		int type = region[i].getType();
		rest = (type > rest) ? type : rest;
	}
	if(top > VARIABLE_USER_CLASS || rest > VARIABLE_USER_CLASS) return 0;
	for(int i = 0; i < size; i++) {
		if(i == 1 && rest < VARIABLE_USER_CLASS) break;
		Variable &v = region[i];
		if(v.getType() != VARIABLE_USER_CLASS) continue;
		if(v.getUserClassID() == class_id && v.getUserClassObject() == number && v.getUserClassInstance() == instance && o->ref_count > 1) {
			o->ref_count--;
			VM::forget_held(v);
		} else {
			VM::drop_held(v);
		}
	}
	for(int i = 0; i < leaf->used.size(); i++) {
		int k = used[i];
		VM::enter_member(stack[base + k],vars[slot[k]],values[k]);
	}
	partial_class = this;
	partial_number = number;
	partial_instance = instance;
	partial_base = base;
	partial_size = size;
	partial_leaf = leaf;
	partial_object = o;
	interpreter->depth = base + size;
	VM::copy(VM::push(interpreter),scratch);
	f->depth++;
	for(int i = count - 1; i >= 0; i--) VM::copy(VM::push(interpreter),args[i].value);
	return 1;
}

/* The methods' entries the object gives (its own, or the class's start):
 * the full entering sets them in the scope as the object enters, the full
 * leaving gives them back to the object. A method entered with its members
 * only calls nothing, so nothing reads them in between: both are done as
 * it leaves (back: 1), or as it fails (the scope's only, as the full
 * entering left them).
 */
void UserClass::enter_functions(const Leaf *leaf,Object *o,int back) {
	if(back == 0) entries_generation++;
	int num = leaf->num_functions;
	if(num <= 0) return;
	NameSpace::NSFunction *records = &leaf->scope->getFunctionRecord(0);
	const int *start = functions.get();
	int *own = o->functions.get();
	for(int i = 0; i < num; i++) {
		int entry = (own[i] != -1) ? own[i] : (start[i] != -1) ? start[i] : records[i].address;
		records[i].entry_address = entry;
		if(back) own[i] = entry;
	}
}

unsigned int UserClass::entries_generation = 1;

/* enterMethod through a call site's record, which holds what the checks
 * need that stays while the site generation does. The same order: the
 * saved state's slots are checked, the object left in its first slot by the
 * call before is counted, the members named go in.
 */
VELMORA_VM_INLINE UserClass::Object *UserClass::leaf_object(const Leaf *leaf,const NameSpace::NSFunction *f,int number,int instance,int base) const {
	if(current_number != -1 || partial_class != nullptr || f->depth != 0 || member_subsets == 0 || base > leaf->base_limit) return nullptr;
	Object *o = get_valid(number,instance);
	if(o == nullptr || (base_user_class != nullptr && bases_enterable(o) == 0)) return nullptr;
	int index = leaf->index;
	if(index < leaf->num_functions) {
		int own = o->functions[index];
		if((own == -1) ? (leaf->start_ok == 0) : (own != f->address)) return nullptr;
	} else if(f->entry_address != f->address) {
		return nullptr;
	}
	// kinds as the tag plus one: plain values give 1 to 7 and stay below 8
	// or-ed together, objects give 8 and 9
	unsigned int kinds = 0;
	const Variable *vars = interpreter->program.variables.get();
	const int *locals = leaf->locals.get();
	for(int i = 0, num = leaf->locals.size(); i < num; i++) kinds |= (unsigned int)vars[locals[i]].getType() + 1u;
	const Variable *values = o->variables.get();
	const int *used = leaf->used.get();
	for(int i = 0, num = leaf->used.size(); i < num; i++) kinds |= (unsigned int)values[used[i]].getType() + 1u;
	if(kinds >= 8u) return nullptr;
	return o;
}

VELMORA_VM_INLINE void UserClass::enter_leaf_members(const Leaf *leaf,Object *o,int number,int instance,int base) {
	Variable *vars = interpreter->program.variables.get();
	const Variable *values = o->variables.get();
	Variable *stack = interpreter->stack + base;
	const int *used = leaf->used.get();
	const int *used_slot = leaf->used_slot.get();
	for(int i = 0, num = leaf->used.size(); i < num; i++) {
		int k = used[i];
		VM::enter_member(stack[k],vars[used_slot[i]],values[k]);
	}
	partial_class = this;
	partial_number = number;
	partial_instance = instance;
	partial_base = base;
	partial_size = leaf->size;
	partial_leaf = leaf;
	partial_object = o;
	interpreter->depth = base + leaf->size;
}

int UserClass::enterLeaf(const Leaf *leaf,NameSpace::NSFunction *f,int number,int instance,Variable &scratch) {
	int base = interpreter->depth;
	Object *o = leaf_object(leaf,f,number,instance,base);
	if(o == nullptr) return 0;
	int count = leaf->count;
	const NameSpace::NSArgument *args = f->arguments.get();
	unsigned int kinds = 0;
	for(int i = 0; i < count; i++) kinds |= (unsigned int)args[i].value.getType() + 1u;
	// the saved state's slots: the first may hold this object, the rest
	// nothing that a count keeps
	Variable *region = interpreter->stack + base;
	if(kinds >= 8u || holds_counted(region + 1,leaf->size - 1)) return 0;
	Variable &first = region[0];
	if(first.getType() >= VARIABLE_USER_CLASS) {
		if(first.getType() != VARIABLE_USER_CLASS || first.getUserClassID() != class_id || first.getUserClassObject() != number ||
			first.getUserClassInstance() != instance || o->ref_count <= 1) return 0;
		// a reference counts at every level of the object
		const Object *part = o;
		for(const UserClass *c = base_user_class; c != nullptr; c = c->base_user_class) {
			part = c->get_valid(part->base_number,part->base_instance);
			if(part == nullptr || part->ref_count <= 1) return 0;
		}
		o->ref_count--;
		Object *level = o;
		for(UserClass *c = base_user_class; c != nullptr; c = c->base_user_class) {
			level = c->get_valid(level->base_number,level->base_instance);
			level->ref_count--;
		}
		VM::forget_held(first);
	}
	enter_leaf_members(leaf,o,number,instance,base);
	VM::copy(VM::push(interpreter),scratch);
	f->depth++;
	for(int i = count - 1; i >= 0; i--) VM::copy(VM::push(interpreter),args[i].value);
	return 1;
}

unsigned int InterpreterVM::method_steps = 0;

int UserClass::leaveMethod(int number,int instance) {
	if(partial_class != this || number != partial_number || instance != partial_instance || interpreter->depth != partial_base + partial_size) return 0;
	Object *o = get_valid(number,instance);
	if(o == nullptr) return 0;
	leave_partial(o);
	return 1;
}

/* popuc of a method entered with its members only: they go back to the
 * object and the slots get their saved values, as the full leaving does;
 * the rest was never moved.
 */
void UserClass::leave_partial(Object *o) {
	partial_class = nullptr;
	const Leaf *leaf = partial_leaf;
	Variable *vars = interpreter->program.variables.get();
	Variable *values = o->variables.get();
	int base = partial_base;
	Variable *stack = interpreter->stack + base;
	const int *used = leaf->used.get();
	const int *used_slot = leaf->used_slot.get();
	for(int i = 0, num = leaf->used.size(); i < num; i++) {
		int k = used[i];
		VM::leave_member(values[k],vars[used_slot[i]],stack[k]);
	}
	leave_functions(leaf,o);
	interpreter->depth = base;
}

/* The members the method did not name, the member arrays and the four
 * words go where the full entering puts them, and the object becomes the
 * current one.
 */
void UserClass::completePartial() {
	UserClass *cls = partial_class;
	if(cls == nullptr) return;
	partial_class = nullptr;
	Object *o = cls->get_valid(cls->partial_number,cls->partial_instance);
	if(o == nullptr) return;
	const Leaf *leaf = cls->partial_leaf;
	cls->enter_functions(leaf,o,0);
	Interpreter *interpreter = cls->interpreter;
	NameSpace *scope = VM::get_class_record(interpreter,cls->class_id)->body;
	if(scope == nullptr) return;
	int num = 0;
	const int *slot = cls->get_slots(scope,num);
	int num_arrays = cls->arrays.size();
	if(num_arrays > scope->getNumArrays()) num_arrays = scope->getNumArrays();
	if(num + num_arrays + 4 != leaf->own_size) return;
	Variable *vars = interpreter->program.variables.get();
	const Variable *values = o->variables.get();
	Variable *stack = interpreter->stack;
	int depth = cls->partial_base;
	for(int i = 0; i < num; i++, depth++) {
		if(i < leaf->is_used.size() && leaf->is_used[i]) continue;
		VM::enter_member(stack[depth],vars[slot[i]],values[i]);
	}
	for(int i = 0; i < num_arrays; i++) VM::set_int(stack[depth++],scope->getArrayRecord(i).index);
	VM::set_int(stack[depth++],cls->entered_class_id);
	VM::set_int(stack[depth++],cls->current_instance);
	VM::set_int(stack[depth++],cls->current_number);
	VM::set_int(stack[depth++],1);
	cls->current_number = cls->partial_number;
	cls->current_instance = cls->partial_instance;
	cls->entered_class_id = -1;
	for(int i = 0; i < num_arrays; i++) scope->getArrayRecord(i).index = o->arrays[i];
	// the base levels, into the room left for them above the class's own
	if(cls->base_user_class != nullptr) {
		int top = interpreter->depth;
		interpreter->depth = depth;
		try {
			cls->base_user_class->set_object(o->base_number,o->base_instance);
		} catch(const char*) {
			interpreter->depth = top;
			throw;
		}
		interpreter->depth = top;
		int levels = 0;
		for(UserClass *c = cls->base_user_class; c && levels < 65536; c = c->base_user_class, levels++) c->entered_class_id = cls->class_id;
	}
}

/******************************************************************************\
*
* Member access
*
\******************************************************************************/

/*
 */
UserClass::Object *UserClass::get_level(int id,int number,int instance,const UserClass *&level,const char *func) const {
	int depth = 0;
	for(const UserClass *c = this; c; c = c->base_user_class) {
		if(number < 0 || number >= c->objects.size()) Interpreter::error("UserClass::%s(): bad object %d\n",func,number);
		Object *o = c->objects[number];
		if(o == nullptr || o->instance != instance) Interpreter::error("UserClass::%s(): object is NULL\n",func);
		if(c->class_id == id) {
			level = c;
			return o;
		}
		number = o->base_number;
		instance = o->base_instance;
		if(depth++ > 65536) break;
	}
	Interpreter::error("UserClass::%s(): is not a suitable user class\n",func);
}

/*
 */
void UserClass::pushVariable(int id,int number,int instance,int index) {
	const UserClass *level = nullptr;
	Object *o = get_level(id,number,instance,level,"pushVariable");
	if(index < 0 || index >= o->variables.size()) Interpreter::error("UserClass::pushVariable(): bad variable %d\n",index);
	int objnum = (level == this) ? number : -2;
	(void)objnum;
	if(level->current_number >= 0 && level->objects[level->current_number] == o) {
		VM::copy(VM::push(interpreter),interpreter->get_variable(level->get_scope()->getVariableRecord(index).index));
	} else {
		VM::copy(VM::push(interpreter),o->variables[index]);
	}
}

void UserClass::pushVariableSwizzle(int id,int number,int instance,int index,int swizzle) {
	const UserClass *level = nullptr;
	Object *o = get_level(id,number,instance,level,"pushVariableSwizzle");
	if(index < 0 || index >= o->variables.size()) Interpreter::error("UserClass::pushVariableSwizzle(): bad variable %d\n",index);
	const Variable *v = &o->variables[index];
	if(level->current_number >= 0 && level->objects[level->current_number] == o) v = &interpreter->get_variable(level->get_scope()->getVariableRecord(index).index);
	Variable out;
	v->getSwizzle(out,swizzle);
	VM::swap(VM::push(interpreter),out);
}

void UserClass::pushVariableElement(int id,int number,int instance,int index,const Variable &element) {
	const UserClass *level = nullptr;
	Object *o = get_level(id,number,instance,level,"pushVariableElement");
	if(index < 0 || index >= o->variables.size()) Interpreter::error("UserClass::pushVariableElement(): bad variable %d\n",index);
	const Variable *v = &o->variables[index];
	if(level->current_number >= 0 && level->objects[level->current_number] == o) v = &interpreter->get_variable(level->get_scope()->getVariableRecord(index).index);
	Variable out;
	v->getElement(out,element);
	VM::swap(VM::push(interpreter),out);
}

void UserClass::pushArrayVariable(int id,int number,int instance,int index,const Variable &key) {
	const UserClass *level = nullptr;
	Object *o = get_level(id,number,instance,level,"pushArrayVariable");
	if(index < 0 || index >= o->arrays.size()) Interpreter::error("UserClass::pushArrayVariable(): bad array %d\n",index);
	int array = o->arrays[index];
	if(level->current_number >= 0 && level->objects[level->current_number] == o) array = level->get_scope()->getArrayRecord(index).index;
	if(array < 0 || array >= interpreter->program.arrays.size() || interpreter->program.arrays[array] == nullptr) Interpreter::error("UserClass::pushArrayVariable(): bad array %d\n",array);
	interpreter->program.arrays[array]->push(key);
}

Variable *UserClass::getObjectVariable(int id,int number,int instance,int index) {
	const UserClass *level = nullptr;
	Object *o = get_level(id,number,instance,level,"getObjectVariable");
	if(index < 0 || index >= o->variables.size()) return nullptr;
	return &o->variables[index];
}

int UserClass::getObjectArray(int id,int number,int instance,int index) const {
	const UserClass *level = nullptr;
	Object *o = get_level(id,number,instance,level,"getObjectArray");
	if(index < 0 || index >= o->arrays.size()) return -1;
	return o->arrays[index];
}

int UserClass::getBaseObjectNumber(int id,int number,int instance) const {
	const UserClass *level = nullptr;
	get_level(id,number,instance,level,"getBaseObjectNumber");
	// the number at the named level: walk again to read it
	for(const UserClass *c = this; c != level; c = c->base_user_class) {
		Object *o = c->objects[number];
		number = o->base_number;
		instance = o->base_instance;
	}
	return number;
}

int UserClass::getBaseObjectInstance(int id,int number,int instance) const {
	const UserClass *level = nullptr;
	get_level(id,number,instance,level,"getBaseObjectInstance");
	for(const UserClass *c = this; c != level; c = c->base_user_class) {
		Object *o = c->objects[number];
		number = o->base_number;
		instance = o->base_instance;
	}
	return instance;
}

UserClass::Object *UserClass::getObjectPointer(int id,int number,int instance) const {
	if(number == -1) return nullptr;
	int depth = 0;
	for(const UserClass *c = this; c; c = c->base_user_class) {
		if(number < 0 || number >= c->objects.size()) Interpreter::error("UserClass::getObjectPointer(): bad object %d\n",number);
		Object *o = c->objects[number];
		if(o == nullptr || o->instance != instance) return nullptr;
		if(c->class_id == id) return o;
		number = o->base_number;
		instance = o->base_instance;
		if(depth++ > 65536) break;
	}
	Interpreter::error("UserClass::getObjectPointer(): is not a suitable user class\n");
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

/*
 */
void UserClass::saveState(const Stream &stream) const {
	stream.writeInt(next_instance);
	stream.writeInt(class_id);
	stream.writeInt(base_class_id);
	stream.writeInt(variables.size());
	for(int i = 0; i < variables.size(); i++) {
		stream.writeUChar((unsigned char)variables[i].type);
		stream.writeInt(variables[i].class_id);
	}
	stream.writeInt(arrays.size());
	for(int i = 0; i < arrays.size(); i++) {
		stream.writeUChar((unsigned char)arrays[i].type);
		stream.writeInt(arrays[i].class_id);
	}
	stream.writeInt(functions.size());
	for(int i = 0; i < functions.size(); i++) stream.writeInt(functions[i]);
	for(int i = 0; i < NUM_SLOTS; i++) stream.writeInt(operators[i]);
	stream.writeInt(objects.size());
	for(int i = 0; i < objects.size(); i++) {
		const Object *o = objects[i];
		if(o == nullptr) {
			stream.writeUChar(0);
			continue;
		}
		stream.writeUChar(1);
		stream.writeInt(o->ref_count);
		stream.writeInt(o->instance);
		stream.writeInt(o->base_number);
		stream.writeInt(o->base_instance);
		for(int j = 0; j < o->variables.size(); j++) o->variables[j].saveState(stream);
		for(int j = 0; j < o->arrays.size(); j++) {
			stream.writeInt(o->arrays[j]);
			stream.writeInt(o->own_arrays[j]);
		}
		for(int j = 0; j < o->functions.size(); j++) stream.writeInt(o->functions[j]);
	}
	stream.writeInt(free_objects.size());
	for(int i = 0; i < free_objects.size(); i++) stream.writeInt(free_objects[i]);
	stream.writeInt(garbage_objects.size());
	for(int i = 0; i < garbage_objects.size(); i++) stream.writeInt(garbage_objects[i]);
}

/* Counts come from a file: negative ones are refused, and the records are
 * read one by one so that a short file fails on its reads.
 */
static int read_count(const Stream &stream,const char *what) {
	int num = stream.readInt();
	if(num < 0 || num > 0x1000000) Interpreter::error("UserClass::restoreState(): bad %s count %d\n",what,num);
	return num;
}

void UserClass::restoreState(const Stream &stream) {
	VM::new_site_generation();
	entries_generation++;
	next_instance = stream.readInt();
	class_id = stream.readInt();
	base_class_id = stream.readInt();
	base_user_class = nullptr;
	base_functions.clear();
	if(partial_class == this) partial_class = nullptr;
	// the program may differ: what its methods touch is found again
	for(int i = 0; i < leaves.size(); i++) delete leaves[i];
	leaves.clear();
	current_number = -1;
	current_instance = -1;
	entered_class_id = -1;
	variables.clear();
	int num = read_count(stream,"variable");
	for(int i = 0; i < num; i++) {
		Type t;
		t.type = stream.readUChar();
		t.class_id = stream.readInt();
		variables.append(t);
	}
	arrays.clear();
	num = read_count(stream,"array");
	for(int i = 0; i < num; i++) {
		Type t;
		t.type = stream.readUChar();
		t.class_id = stream.readInt();
		arrays.append(t);
	}
	functions.clear();
	num = read_count(stream,"function");
	for(int i = 0; i < num; i++) functions.append(stream.readInt());
	for(int i = 0; i < NUM_SLOTS; i++) operators[i] = stream.readInt();
	objects.clear();
	// what records there were are not freed (a restore goes into a new
	// class): the new ones do not take their places
	free_record_blocks();
	num = read_count(stream,"object");
	for(int i = 0; i < num; i++) {
		if(stream.readUChar() == 0) {
			objects.append(nullptr);
			continue;
		}
		Object *o = new_record(objects.size(),variables.size(),functions.size());
		objects.append(o);
		o->ref_count = stream.readInt();
		o->instance = stream.readInt();
		o->base_number = stream.readInt();
		o->base_instance = stream.readInt();
		o->variables.resize(variables.size());
		for(int j = 0; j < variables.size(); j++) o->variables[j].restoreState(stream);
		for(int j = 0; j < arrays.size(); j++) {
			o->arrays.append(stream.readInt());
			o->own_arrays.append(stream.readInt());
		}
		for(int j = 0; j < functions.size(); j++) o->functions.append(stream.readInt());
	}
	free_objects.clear();
	num = read_count(stream,"free object");
	for(int i = 0; i < num; i++) {
		int number = stream.readInt();
		// a new record takes the number's place in the table
		if(number < 0 || number >= objects.size() || objects[number] != nullptr) Interpreter::error("UserClass::restoreState(): bad free object %d\n",number);
		free_objects.append(number);
	}
	garbage_objects.clear();
	num = read_count(stream,"garbage object");
	for(int i = 0; i < num; i++) garbage_objects.append(stream.readInt());
}

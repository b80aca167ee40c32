/* UserArray: script arrays.
 *
 * Sections: construction and method table; element access; methods;
 * iteration; state.
 */

#include "base/Stream.h"
#include "math/Sort.h"
#include "script/UserArray.h"
#include "script/UserClass.h"
#include "script/VirtualMachine.h"
#include "script/bindings/ExternBase.h"

typedef InterpreterVM VM;

/******************************************************************************\
*
* Construction and method table
*
\******************************************************************************/

namespace {
	
	struct ArrayFunction {
		const char *name;
		int count;
		const char *args;
	};
	
	const ArrayFunction array_functions[UserArray::NUM_FUNCTIONS] = {
		{ "size", 0, nullptr },
		{ "resize", 1, nullptr },
		{ "clear", 0, nullptr },
		{ "delete", 0, nullptr },
		{ "append", 1, nullptr },
		{ "append", 2, nullptr },
		{ "remove", 1, nullptr },
		{ "remove", 0, nullptr },
		{ "set", 2, nullptr },
		{ "get", 1, nullptr },
		{ "find", 1, nullptr },
		{ "find", 2, nullptr },
		{ "check", 1, nullptr },
		{ "check", 2, nullptr },
		{ "compare", 1, "[]" },
		{ "copy", 1, "[]" },
		{ "swap", 1, "[]" },
		{ "sort", 0, nullptr },
	};
	
	// the value stack as the methods see it: the first argument on top
	inline Variable &slot(Interpreter *interpreter,int offset) {
		int index = interpreter->getStack() - 1 - offset;
		if(index < 0) VM::stack_underflow();
		return interpreter->getStackSlot(index);
	}
	
	inline int get_int(const Variable &v) {
		return VM::get_int(v);
	}
}

/*
 */
UserArray::UserArray() : interpreter(Interpreter::get()), kind(KIND_NONE), element_type(0), element_class(-1), map_mode(MAP_INTS), map_shared(0), cursor_index(-1), cursor_valid(0) {
	
}

UserArray::~UserArray() {
	entries.clear();
	ints.clear();
	elements.destroy();
}

/*
 */
Vector<Variable> &UserArray::getVector() {
	if(kind != KIND_VECTOR) Interpreter::error("UserArray::getVector(): is not a vector array\n");
	return elements;
}

const Vector<Variable> &UserArray::getVector() const {
	if(kind != KIND_VECTOR) Interpreter::error("UserArray::getVector(): is not a vector array\n");
	return elements;
}

/* The caller may keep the tree and change it at any time: it stays this
 * map's storage from now on.
 */
Map<Variable,Variable> &UserArray::getMap() {
	check_map(this);
	to_tree();
	map_shared = 1;
	return entries;
}

const Map<Variable,Variable> &UserArray::getMap() const {
	check_map(this);
	to_tree();
	map_shared = 1;
	return entries;
}

void UserArray::check_map(const UserArray *array) {
	if(array->kind != KIND_MAP) Interpreter::error("UserArray::getMap(): is not a map array\n");
}

/*
 */
int UserArray::getFunction(const char *name,int count) {
	if(name == nullptr) name = "";
	for(int i = 0; i < NUM_FUNCTIONS; i++) {
		if(array_functions[i].count == count && strcmp(array_functions[i].name,name) == 0) return i;
	}
	Interpreter::error("UserArray::getFunction(): can't find \"%s\" function with %d arguments\n",name,count);
}

const char *UserArray::getFunctionName(int number) {
	if(number < 0 || number >= NUM_FUNCTIONS) return nullptr;
	return array_functions[number].name;
}

const char *UserArray::getFunctionArgs(int number) {
	if(number < 0 || number >= NUM_FUNCTIONS) return nullptr;
	return array_functions[number].args;
}

/******************************************************************************\
*
* Map entries
*
\******************************************************************************/

/* By the order that placed the keys: a key neither less nor greater is the
 * same key. The tolerance of == would find a neighbour within 1e-6 that
 * insertion had kept apart.
 */
UserArray::Node *UserArray::find_entry(const Variable &key) const {
	Node *n = entries.getRoot();
	while(n) {
		if(key < n->key) n = n->left;
		else if(n->key < key) n = n->right;
		else return n;
	}
	return nullptr;
}

UserArray::Node *UserArray::next_entry(const Variable &key) const {
	Node *ret = nullptr;
	Node *n = entries.getRoot();
	while(n) {
		if(key < n->key) {
			ret = n;
			n = n->left;
		} else {
			n = n->right;
		}
	}
	return ret;
}

UserArray::Node *UserArray::get_entry(int index) const {
	if(index < 0 || index >= entries.size()) return nullptr;
	Map<Variable,Variable>::Iterator it = entries.begin();
	for(int i = 0; i < index; i++) ++it;
	return it.get();
}

/* The values move into the tree without a copy: no reference count changes.
 */
void UserArray::to_tree() const {
	if(map_mode == MAP_TREE) return;
	ints.walk([&](int key,Variable &value) {
		int made = 0;
		Node *n = entries.find_or_append(Variable(key),made);
		VM::swap(n->data,value);
	});
	ints.clear();
	map_mode = MAP_TREE;
}

void UserArray::clear_map() {
	entries.clear();
	ints.clear();
	if(map_shared == 0) map_mode = MAP_INTS;
}

int UserArray::map_size() const {
	return (map_mode == MAP_INTS) ? ints.size() : entries.size();
}

Variable *UserArray::find_value(const Variable &key) {
	if(map_mode == MAP_INTS) {
		if(VELMORA_LIKELY(key.getType() == VARIABLE_INT)) return ints.find(key.getInt());
		to_tree();
	}
	Node *n = find_entry(key);
	return (n) ? &n->data : nullptr;
}

Variable *UserArray::find_or_append(const Variable &key,int &made) {
	if(map_mode == MAP_INTS) {
		if(VELMORA_LIKELY(key.getType() == VARIABLE_INT)) return ints.findOrAppend(key.getInt(),made);
		to_tree();
	}
	return &entries.find_or_append(key,made)->data;
}

void UserArray::remove_key(const Variable &key) {
	if(map_mode == MAP_INTS) {
		if(key.getType() == VARIABLE_INT) {
			ints.remove(key.getInt());
			return;
		}
		to_tree();
	}
	Node *n = find_entry(key);
	if(n) entries.remove(Map<Variable,Variable>::Iterator(n));
}

Variable *UserArray::first_value(Variable &key) {
	if(map_mode == MAP_INTS) {
		int k = 0;
		Variable *value = ints.at(0,k);
		if(value) key.setInt(k);
		return value;
	}
	Node *n = entries.begin().get();
	if(n == nullptr) return nullptr;
	key.set(n->key);
	return &n->data;
}

Variable *UserArray::next_value(const Variable &key,Variable &next) {
	if(map_mode == MAP_INTS) {
		if(key.getType() == VARIABLE_INT) {
			int k = 0;
			Variable *value = ints.next(key.getInt(),k);
			if(value) next.setInt(k);
			return value;
		}
		to_tree();
	}
	Node *n = next_entry(key);
	if(n == nullptr) return nullptr;
	next.set(n->key);
	return &n->data;
}

Variable *UserArray::value_at(int index,Variable &key) {
	if(map_mode == MAP_INTS) {
		int k = 0;
		Variable *value = ints.at(index,k);
		if(value) key.setInt(k);
		return value;
	}
	Node *n = get_entry(index);
	if(n == nullptr) return nullptr;
	key.set(n->key);
	return &n->data;
}

void UserArray::set_cursor(const Variable *key) {
	if(key == nullptr) {
		cursor_valid = 0;
		cursor_key.setInt(0);
	} else {
		cursor_valid = 1;
		cursor_key.set(*key);
	}
}

/******************************************************************************\
*
* Element access
*
\******************************************************************************/

/* Slots kept from a larger size come back with their old values; a larger
 * size reallocates to exactly that many slots, the new ones int 0.
 */
void UserArray::resize_vector(int size) {
	if(size <= elements.getCapacity()) {
		int old_size = elements.size();
		elements.resize(size);
		(void)old_size;
		return;
	}
	int old_size = elements.size();
	int old_capacity = elements.getCapacity();
	elements.allocate(size);
	elements.resize(size);
	for(int i = old_capacity; i < size; i++) elements[i].setInt(0);
	(void)old_size;
}

/*
 */
void UserArray::constructor() {
	Variable &top = VM::pop(interpreter);
	int size = get_int(top);
	if(size < -1) Interpreter::error("UserArray::constructor(): bad array size %d\n",size);
	if(size == -1) {
		kind = KIND_MAP;
		clear_map();
		set_cursor(nullptr);
		return;
	}
	kind = KIND_VECTOR;
	if(size != elements.size()) resize_vector(size);
	for(int i = 0; i < size; i++) {
		elements[i].setType(element_type);
		elements[i].setClassType(element_class);
	}
}

/* An int key on top of the stack of a map of ints is replaced by its value
 * in place.
 */
void UserArray::push() {
	if(kind == KIND_MAP && map_mode == MAP_INTS) {
		Variable &top = VM::top(interpreter);
		if(VELMORA_LIKELY(top.getType() == VARIABLE_INT)) {
			if(ints.isPlain()) {
				const int *stored = ints.findInt(top.getInt());
				if(VELMORA_UNLIKELY(stored == nullptr)) {
					VM::pop(interpreter);
					Interpreter::error("UserArray::push(): uninitialized key\n");
				}
				top.setInt(*stored);
				return;
			}
			const Variable *value = ints.find(top.getInt());
			if(VELMORA_UNLIKELY(value == nullptr)) {
				VM::pop(interpreter);
				Interpreter::error("UserArray::push(): uninitialized key\n");
			}
			VM::copy(top,*value);
			return;
		}
	}
	Variable key;
	VM::swap(key,VM::pop(interpreter));
	push(key);
}

void UserArray::push(const Variable &key) {
	if(kind == KIND_VECTOR) {
		int index = get_int(key);
		if(index < 0 || index >= elements.size()) Interpreter::error("UserArray::push(): bad array index %d\n",index);
		VM::copy(VM::push(interpreter),elements[index]);
		return;
	}
	if(kind == KIND_MAP) {
		if(map_mode == MAP_INTS && key.getType() == VARIABLE_INT && ints.isPlain()) {
			const int *stored = ints.findInt(key.getInt());
			if(stored == nullptr) Interpreter::error("UserArray::push(): uninitialized key\n");
			VM::push(interpreter).setInt(*stored);
			return;
		}
		const Variable *value = find_value(key);
		if(value == nullptr) Interpreter::error("UserArray::push(): uninitialized key\n");
		VM::copy(VM::push(interpreter),*value);
		return;
	}
	Interpreter::error("UserArray::push(): unknown array type\n");
}

/* The value under an int key on top of the stack goes into a map of ints
 * with both slots left in place; an int value may need no Variable there.
 */
void UserArray::pop() {
	if(kind == KIND_MAP && map_mode == MAP_INTS && interpreter->getStack() >= 2) {
		Variable &key = VM::top(interpreter);
		if(VELMORA_LIKELY(key.getType() == VARIABLE_INT)) {
			const Variable &under = (&key)[-1];
			if(under.getType() == VARIABLE_INT && ints.storeInt(key.getInt(),under.getInt())) {
				VM::pop(interpreter);
				VM::pop(interpreter);
				return;
			}
			int made = 0;
			Variable *stored = ints.findOrAppend(key.getInt(),made);
			VM::pop(interpreter);
			Variable &value = VM::pop(interpreter);
			// a new slot takes a string's or matrix's holder rather than a copy
			if(made && value.getType() > VARIABLE_FLOAT) VM::swap(*stored,value);
			else VM::copy(*stored,value);
			return;
		}
	}
	Variable key;
	VM::swap(key,VM::pop(interpreter));
	pop(key);
}

void UserArray::pop(const Variable &key) {
	if(kind == KIND_VECTOR) {
		int index = get_int(key);
		if(index < 0 || index >= elements.size()) Interpreter::error("UserArray::pop(): bad array index %d\n",index);
		VM::copy(elements[index],VM::pop(interpreter));
		return;
	}
	if(kind == KIND_MAP) {
		if(interpreter->getStack() <= 0) VM::stack_underflow();
		if(map_mode == MAP_INTS && key.getType() == VARIABLE_INT) {
			const Variable &value = VM::top(interpreter);
			if(value.getType() == VARIABLE_INT && ints.storeInt(key.getInt(),value.getInt())) {
				VM::pop(interpreter);
				return;
			}
		}
		int made = 0;
		Variable *stored = find_or_append(key,made);
		if(made) VM::swap(*stored,VM::pop(interpreter));
		else VM::copy(*stored,VM::pop(interpreter));
		return;
	}
	Interpreter::error("UserArray::pop(): unknown array type\n");
}

/*
 */
void UserArray::pushElement() {
	Variable key;
	VM::swap(key,VM::pop(interpreter));
	const Variable *stored = nullptr;
	if(kind == KIND_VECTOR) {
		int index = get_int(key);
		if(index < 0 || index >= elements.size()) Interpreter::error("UserArray::pushElement(): bad array index %d\n",index);
		stored = &elements[index];
	} else if(kind == KIND_MAP) {
		stored = find_value(key);
		if(stored == nullptr) Interpreter::error("UserArray::pushElement(): uninitialized key\n");
	} else {
		Interpreter::error("UserArray::pushElement(): unknown array type\n");
	}
	Variable index;
	VM::swap(index,VM::pop(interpreter));
	Variable out;
	stored->getElement(out,index);
	VM::swap(VM::push(interpreter),out);
}

void UserArray::popElement() {
	Variable key;
	VM::swap(key,VM::pop(interpreter));
	Variable *stored = nullptr;
	if(kind == KIND_VECTOR) {
		int index = get_int(key);
		if(index < 0 || index >= elements.size()) Interpreter::error("UserArray::popElement(): bad array index %d\n",index);
		stored = &elements[index];
	} else if(kind == KIND_MAP) {
		stored = find_value(key);
		if(stored == nullptr) Interpreter::error("UserArray::popElement(): uninitialized key\n");
	} else {
		Interpreter::error("UserArray::popElement(): unknown array type\n");
	}
	Variable index;
	Variable value;
	VM::swap(index,VM::pop(interpreter));
	VM::swap(value,VM::pop(interpreter));
	stored->setElement(index,value);
}

/*
 */
void UserArray::pushSwizzle(int code) {
	Variable key;
	VM::swap(key,VM::pop(interpreter));
	const Variable *stored = nullptr;
	if(kind == KIND_VECTOR) {
		int index = get_int(key);
		if(index < 0 || index >= elements.size()) Interpreter::error("UserArray::pushSwizzle(): bad array index %d\n",index);
		stored = &elements[index];
	} else if(kind == KIND_MAP) {
		stored = find_value(key);
		if(stored == nullptr) Interpreter::error("UserArray::pushSwizzle(): uninitialized key\n");
	} else {
		Interpreter::error("UserArray::pushSwizzle(): unknown array type\n");
	}
	Variable out;
	stored->getSwizzle(out,code);
	VM::swap(VM::push(interpreter),out);
}

void UserArray::popSwizzle(int code) {
	Variable key;
	VM::swap(key,VM::pop(interpreter));
	Variable *stored = nullptr;
	if(kind == KIND_VECTOR) {
		int index = get_int(key);
		if(index < 0 || index >= elements.size()) Interpreter::error("UserArray::popSwizzle(): bad array index %d\n",index);
		stored = &elements[index];
	} else if(kind == KIND_MAP) {
		stored = find_value(key);
		if(stored == nullptr) Interpreter::error("UserArray::popSwizzle(): uninitialized key\n");
	} else {
		Interpreter::error("UserArray::popSwizzle(): unknown array type\n");
	}
	Variable value;
	VM::swap(value,VM::pop(interpreter));
	stored->setSwizzle(code,value);
}

/******************************************************************************\
*
* Methods
*
\******************************************************************************/

/*
 */
void UserArray::runFunction(int number) {
	switch(number) {
		case 0: do_size(); break;
		case 1: do_resize(); break;
		case 2: do_clear(); break;
		case 3: do_delete(); break;
		case 4: do_append_1(); break;
		case 5: do_append_2(); break;
		case 6: do_remove_1(); break;
		case 7: do_remove_0(); break;
		case 8: do_set(); break;
		case 9: do_get(); break;
		case 10: do_find(1); break;
		case 11: do_find(2); break;
		case 12: do_check(1); break;
		case 13: do_check(2); break;
		case 14: do_compare(); break;
		case 15: do_copy(); break;
		case 16: do_swap(); break;
		case 17: do_sort(); break;
		default: Interpreter::error("UserArray::runFunction(): unknown function\n");
	}
}

/*
 */
void UserArray::do_size() {
	int size = 0;
	if(kind == KIND_VECTOR) size = elements.size();
	else if(kind == KIND_MAP) size = map_size();
	else Interpreter::error("UserArray::size(): unknown array type\n");
	VM::push(interpreter).setInt(size);
}

/* A negative size is refused: it would drop every element silently.
 */
void UserArray::do_resize() {
	if(kind != KIND_VECTOR) Interpreter::error("UserArray::resize(): unknown array type\n");
	int size = get_int(slot(interpreter,0));
	if(size < 0) Interpreter::error("UserArray::resize(): bad array size %d\n",size);
	resize_vector(size);
}

void UserArray::do_clear() {
	if(kind == KIND_VECTOR) elements.clear();
	else if(kind == KIND_MAP) clear_map();
	else Interpreter::error("UserArray::clear(): unknown array type\n");
	VM::push(interpreter).setInt(0);
}

/* A destructor may change this very array; the values are copied out first
 * and each slot is read again by position.
 */
void UserArray::destroy_objects(const Variable &value) {
	if(value.getType() == VARIABLE_USER_CLASS) {
		if(value.getUserClassID() == -1 || value.getUserClassObject() == -1) return;
		VM::get_user_class(interpreter,value.getUserClassID())->destructor(value.getUserClassObject(),value.getUserClassInstance());
		return;
	}
	if(value.getType() == VARIABLE_EXTERN_CLASS) {
		if(value.getExternClassID() == -1) return;
		ExternClassBase *binding = interpreter->getExternClass(value.getExternClassID());
		if(binding) binding->destructor(value.getExternClassSlot(),value.getExternClassInstance(),interpreter);
	}
}

void UserArray::do_delete() {
	if(kind == KIND_VECTOR) {
		for(int i = 0; i < elements.size(); i++) {
			Variable value = elements[i];
			destroy_objects(value);
		}
		if(kind == KIND_VECTOR) elements.clear();
	} else if(kind == KIND_MAP) {
		int num = map_size();
		Vector<Variable> values;
		values.allocate(num);
		if(map_mode == MAP_INTS) {
			ints.walk([&](int,Variable &value) { values.append(value); });
		} else {
			for(Map<Variable,Variable>::Iterator it = entries.begin(); it != entries.end(); ++it) values.append(it->data);
		}
		for(int i = 0; i < values.size(); i++) destroy_objects(values[i]);
		if(kind == KIND_MAP) {
			clear_map();
			set_cursor(nullptr);
		}
	} else {
		Interpreter::error("UserArray::delete(): unknown array type\n");
	}
	VM::push(interpreter).setInt(0);
}

/*
 */
void UserArray::do_append_1() {
	if(kind != KIND_VECTOR) Interpreter::error("UserArray::append(): unknown array type\n");
	elements.append(slot(interpreter,0));
}

void UserArray::do_append_2() {
	Variable &key = slot(interpreter,0);
	Variable &value = slot(interpreter,1);
	if(kind == KIND_VECTOR) {
		int index = get_int(key);
		int size = elements.size();
		if(index < 0 || index > size) Interpreter::error("UserArray::append(): bad array index %d\n",index);
		elements.append(value);
		// move the new value down into its place, slot by slot
		for(int i = size; i > index; i--) VM::swap(elements[i],elements[i - 1]);
	} else if(kind == KIND_MAP) {
		if(map_mode == MAP_INTS && key.getType() == VARIABLE_INT) {
			int made = 0;
			ints.findOrAppend(key.getInt(),made)->set(value);
		} else {
			to_tree();
			Node *n = find_entry(key);
			if(n) n->data.set(value);
			else entries.append(key,value);
		}
	} else {
		Interpreter::error("UserArray::append(): unknown array type\n");
	}
	VM::pop(interpreter);
}

/* Positions outside the vector are refused rather than read past its end.
 */
void UserArray::do_remove_1() {
	const Variable &key = slot(interpreter,0);
	if(kind == KIND_VECTOR) {
		int index = get_int(key);
		int size = elements.size();
		if(index < 0 || index >= size) Interpreter::error("UserArray::remove(): bad array index %d\n",index);
		// the removed value goes to the end, where the kept slot holds it
		for(int i = index; i < size - 1; i++) VM::swap(elements[i],elements[i + 1]);
		elements.resize(size - 1);
	} else if(kind == KIND_MAP) {
		remove_key(key);
	} else {
		Interpreter::error("UserArray::remove(): unknown array type\n");
	}
}

void UserArray::do_remove_0() {
	if(kind != KIND_VECTOR) Interpreter::error("UserArray::remove(): unknown array type\n");
	if(elements.size() == 0) Interpreter::error("UserArray::remove(): bad array length %d\n",0);
	elements.resize(elements.size() - 1);
	VM::push(interpreter).setInt(0);
}

/*
 */
void UserArray::do_set() {
	Variable &index = slot(interpreter,0);
	Variable &value = slot(interpreter,1);
	int i = get_int(index);
	if(kind == KIND_VECTOR) {
		if(i < 0 || i >= elements.size()) Interpreter::error("UserArray::set(): bad array index %d\n",i);
		elements[i].set(value);
	} else if(kind == KIND_MAP) {
		Variable key;
		Variable *stored = value_at(i,key);
		if(stored == nullptr) Interpreter::error("UserArray::set(): bad array index %d\n",i);
		stored->set(value);
	} else {
		Interpreter::error("UserArray::set(): unknown array type\n");
	}
	VM::pop(interpreter);
}

void UserArray::do_get() {
	Variable &index = slot(interpreter,0);
	if(kind == KIND_VECTOR) {
		int i = get_int(index);
		if(i < 0 || i >= elements.size()) Interpreter::error("UserArray::get(): bad array index %d\n",i);
		index.set(elements[i]);
	} else if(kind == KIND_MAP) {
		int i = get_int(index);
		Variable key;
		Variable *stored = value_at(i,key);
		if(stored == nullptr) Interpreter::error("UserArray::get(): bad array index %d\n",i);
		index.set(*stored);
	} else {
		Interpreter::error("UserArray::get(): unknown array type\n");
	}
}

/*
 */
void UserArray::do_find(int count) {
	Variable &value = slot(interpreter,0);
	Variable result;
	if(count == 2) result = slot(interpreter,1);
	else result.setInt(-1);
	if(kind == KIND_VECTOR) {
		for(int i = 0; i < elements.size(); i++) {
			if(elements[i] == value) {
				result.setInt(i);
				break;
			}
		}
	} else if(kind == KIND_MAP && map_mode == MAP_INTS) {
		// a user-class operator may change the map: the walk goes by key
		// and compares a copy of the stored value
		int key = 0;
		for(Variable *v = ints.at(0,key); v; v = ints.next(key,key)) {
			int found = 0;
			if(v->getType() == VARIABLE_USER_CLASS) found = (Variable(*v) == value);
			else found = (*v == value);
			if(found) {
				result.setInt(key);
				break;
			}
		}
	} else if(kind == KIND_MAP) {
		for(Map<Variable,Variable>::Iterator it = entries.begin(); it != entries.end(); ++it) {
			if(it->data == value) {
				result.set(it->key);
				break;
			}
		}
	} else {
		Interpreter::error("UserArray::find(): unknown array type\n");
	}
	if(count == 2) {
		VM::pop(interpreter);
		VM::swap(slot(interpreter,0),result);
	} else {
		VM::swap(value,result);
	}
}

void UserArray::do_check(int count) {
	Variable &key = slot(interpreter,0);
	const Variable *found = nullptr;
	if(kind == KIND_VECTOR) {
		int index = get_int(key);
		if(index >= 0 && index < elements.size()) found = &elements[index];
	} else if(kind == KIND_MAP) {
		found = find_value(key);
	} else {
		Interpreter::error("UserArray::check(): unknown array type\n");
	}
	if(count == 1) {
		key.setInt(found != nullptr);
		return;
	}
	Variable result;
	if(found) result = *found;
	else result = slot(interpreter,1);
	VM::pop(interpreter);
	VM::swap(slot(interpreter,0),result);
}

/******************************************************************************\
*
* Methods on two arrays
*
\******************************************************************************/

namespace {
	
}

/* The argument of compare, copy and swap: an index of the array table.
 */
UserArray *UserArray::get_argument_array(const Variable &value) const {
	int number = VM::get_int(value);
	const Vector<UserArray*> &arrays = interpreter->program.arrays;
	if(number < 0 || number >= arrays.size() || arrays[number] == nullptr) {
		Interpreter::error("Interpreter::run(): bad array %d\n",number);
	}
	return arrays[number];
}

/*
 */
void UserArray::do_compare() {
	Variable &arg = slot(interpreter,0);
	UserArray *other = get_argument_array(arg);
	int result = 1;
	if(kind == KIND_VECTOR) {
		const Vector<Variable> &v = other->getVector();
		if(v.size() != elements.size()) result = 0;
		for(int i = 0; result && i < elements.size(); i++) {
			if(elements[i] != v[i]) result = 0;
		}
	} else if(kind == KIND_MAP && map_mode == MAP_INTS) {
		// by key and on copies of objects, as in find
		check_map(other);
		if(other->map_size() != map_size()) result = 0;
		int key = 0;
		for(Variable *v = ints.at(0,key); result && v; v = ints.next(key,key)) {
			Variable *o = other->find_value(Variable(key));
			if(o == nullptr) result = 0;
			else if(v->getType() == VARIABLE_USER_CLASS || o->getType() == VARIABLE_USER_CLASS) result = (Variable(*v) != Variable(*o)) ? 0 : 1;
			else if(*v != *o) result = 0;
		}
	} else if(kind == KIND_MAP) {
		check_map(other);
		if(other->map_size() != entries.size()) result = 0;
		for(Map<Variable,Variable>::Iterator it = entries.begin(); result && it != entries.end(); ++it) {
			Variable *o = other->find_value(it->key);
			if(o == nullptr || (it->data != *o)) result = 0;
		}
	} else {
		Interpreter::error("UserArray::compare(): unknown array type\n");
	}
	arg.setInt(result);
}

void UserArray::do_copy() {
	Variable &arg = slot(interpreter,0);
	UserArray *other = get_argument_array(arg);
	if(kind == KIND_VECTOR) {
		const Vector<Variable> &v = other->getVector();
		if(other == this) return;
		int size = v.size();
		if(size != elements.size()) resize_vector(size);
		for(int i = 0; i < size; i++) elements[i].set(v[i]);
	} else if(kind == KIND_MAP) {
		check_map(other);
		if(other == this) return;
		if(other->map_mode == MAP_INTS && map_shared == 0) {
			entries.clear();
			ints.copy(other->ints);
			map_mode = MAP_INTS;
		} else if(other->map_mode == MAP_INTS) {
			entries.clear();
			other->ints.walk([&](int key,Variable &value) { entries.append(Variable(key),value); });
		} else {
			ints.clear();
			map_mode = MAP_TREE;
			entries = other->entries;
		}
		set_cursor(nullptr);
	} else {
		Interpreter::error("UserArray::copy(): unknown array type\n");
	}
}

/* Exchanging the containers whole keeps every held reference as it was.
 */
void UserArray::do_swap() {
	Variable &arg = slot(interpreter,0);
	UserArray *other = get_argument_array(arg);
	if(kind == KIND_VECTOR) {
		other->getVector();
		if(other == this) return;
		char tmp[sizeof(Vector<Variable>)];
		memcpy(tmp,(void*)&elements,sizeof(tmp));
		memcpy((void*)&elements,(void*)&other->elements,sizeof(tmp));
		memcpy((void*)&other->elements,tmp,sizeof(tmp));
	} else if(kind == KIND_MAP) {
		check_map(other);
		if(other == this) return;
		if(map_mode == MAP_INTS && other->map_mode == MAP_INTS) {
			ints.swap(other->ints);
		} else {
			// a host may hold either tree: both maps swap trees
			to_tree();
			other->to_tree();
			char tmp[sizeof(Map<Variable,Variable>)];
			memcpy(tmp,(void*)&entries,sizeof(tmp));
			memcpy((void*)&entries,(void*)&other->entries,sizeof(tmp));
			memcpy((void*)&other->entries,tmp,sizeof(tmp));
		}
		set_cursor(nullptr);
		other->set_cursor(nullptr);
	} else {
		Interpreter::error("UserArray::swap(): unknown array type\n");
	}
}

/*
 */
namespace {
	struct VariableLess {
		inline int operator()(const Variable &a,const Variable &b) const {
			return (a < b);
		}
	};
}

void UserArray::do_sort() {
	if(kind != KIND_VECTOR) Interpreter::error("UserArray::sort(): unknown array type\n");
	if(elements.size() > 1) quick_sort(elements.get(),elements.size(),VariableLess());
	VM::push(interpreter).setInt(0);
}

/******************************************************************************\
*
* Iteration
*
\******************************************************************************/

/* The loop body may resize the vector or remove map entries: the cursor
 * never reads a slot past the size, and a map cursor finds its successor
 * by key, so a removed current entry is simply skipped over.
 */
int UserArray::forEachInit(Variable &item) {
	if(kind == KIND_VECTOR) {
		cursor_index = 0;
		if(elements.size() == 0) return 0;
		item.set(elements[0]);
		return 1;
	}
	if(kind == KIND_MAP) {
		Variable key;
		Variable *value = first_value(key);
		set_cursor(value ? &key : nullptr);
		if(value == nullptr) return 0;
		item.set(*value);
		return 1;
	}
	Interpreter::error("UserArray::forEachInit(): unknown array type\n");
}

int UserArray::forEachStep(Variable &item) {
	if(kind == KIND_VECTOR) {
		if(cursor_index >= 0 && cursor_index < elements.size()) elements[cursor_index].set(item);
		if(cursor_index < 0) cursor_index = 0;
		else cursor_index++;
		if(cursor_index >= elements.size()) return 0;
		item.set(elements[cursor_index]);
		return 1;
	}
	if(kind == KIND_MAP) {
		if(cursor_valid == 0) return 0;
		Variable *value = find_value(cursor_key);
		if(value) value->set(item);
		Variable key;
		value = next_value(cursor_key,key);
		set_cursor(value ? &key : nullptr);
		if(value == nullptr) return 0;
		item.set(*value);
		return 1;
	}
	Interpreter::error("UserArray::forEachStep(): unknown array type\n");
}

int UserArray::forEachKeyInit(Variable &key) {
	if(kind == KIND_VECTOR) {
		cursor_index = 0;
		if(elements.size() == 0) return 0;
		key.setInt(0);
		return 1;
	}
	if(kind == KIND_MAP) {
		Variable first;
		Variable *value = first_value(first);
		set_cursor(value ? &first : nullptr);
		if(value == nullptr) return 0;
		key.set(first);
		return 1;
	}
	Interpreter::error("UserArray::forEachKeyInit(): unknown array type\n");
}

int UserArray::forEachKeyStep(Variable &key) {
	if(kind == KIND_VECTOR) {
		if(cursor_index < 0) cursor_index = 0;
		else cursor_index++;
		if(cursor_index >= elements.size()) return 0;
		key.setInt(cursor_index);
		return 1;
	}
	if(kind == KIND_MAP) {
		if(cursor_valid == 0) return 0;
		Variable next;
		Variable *value = next_value(cursor_key,next);
		set_cursor(value ? &next : nullptr);
		if(value == nullptr) return 0;
		key.set(next);
		return 1;
	}
	Interpreter::error("UserArray::forEachKeyStep(): unknown array type\n");
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

/*
 */
void UserArray::saveState(const Stream &stream) const {
	stream.writeUChar((unsigned char)kind);
	stream.writeUChar((unsigned char)element_type);
	stream.writeInt(element_class);
	int position = 0;
	if(kind == KIND_VECTOR) {
		stream.writeInt(elements.size());
		for(int i = 0; i < elements.size(); i++) elements[i].saveState(stream);
	} else if(kind == KIND_MAP) {
		// a cursor left on a key of another type looks itself up in the tree
		if(map_mode == MAP_INTS && cursor_valid && cursor_key.getType() != VARIABLE_INT) to_tree();
		position = map_size();
		stream.writeInt(position);
		if(map_mode == MAP_INTS) {
			if(cursor_valid) {
				int i = ints.position(cursor_key.getInt());
				if(i >= 0) position = i;
			}
			Variable key;
			ints.walk([&](int k,Variable &value) {
				key.setInt(k);
				key.saveState(stream);
				value.saveState(stream);
			});
		} else {
			const Node *cursor = (cursor_valid) ? find_entry(cursor_key) : nullptr;
			int i = 0;
			for(Map<Variable,Variable>::Iterator it = entries.begin(); it != entries.end(); ++it, i++) {
				if(it.get() == cursor) position = i;
				it->key.saveState(stream);
				it->data.saveState(stream);
			}
		}
	}
	stream.writeInt(cursor_index);
	stream.writeInt(position);
}

/* Counts come from a file: a negative one is refused, and a large one
 * fails on the reads rather than on a huge allocation up front.
 */
void UserArray::restoreState(const Stream &stream) {
	int k = stream.readUChar();
	if(k > KIND_MAP) Interpreter::error("UserArray::restoreState(): bad array type %d\n",k);
	kind = k;
	element_type = stream.readUChar();
	element_class = stream.readInt();
	if(kind == KIND_VECTOR) {
		int num = stream.readInt();
		if(num < 0) Interpreter::error("UserArray::restoreState(): bad array size %d\n",num);
		elements.clear();
		for(int i = 0; i < num; i++) {
			Variable value;
			value.restoreState(stream);
			elements.append(value);
		}
	} else if(kind == KIND_MAP) {
		int num = stream.readInt();
		if(num < 0) Interpreter::error("UserArray::restoreState(): bad array size %d\n",num);
		clear_map();
		for(int i = 0; i < num; i++) {
			Variable key;
			Variable value;
			key.restoreState(stream);
			value.restoreState(stream);
			if(map_mode == MAP_INTS && key.getType() == VARIABLE_INT) {
				int made = 0;
				ints.findOrAppend(key.getInt(),made)->set(value);
				continue;
			}
			to_tree();
			Node *n = find_entry(key);
			if(n) n->data.set(value);
			else entries.append(key,value);
		}
	}
	cursor_index = stream.readInt();
	int position = stream.readInt();
	if(kind == KIND_MAP) {
		Variable key;
		if(value_at(position,key)) set_cursor(&key);
	}
}

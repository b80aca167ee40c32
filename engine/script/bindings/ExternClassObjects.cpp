/* ExternClassObjects: slots, instance numbers, reference counts, owned and
 * managed objects of one class binding.
 */

#include "base/Mutex.h"
#include "base/Stream.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternClassObjects.h"

/******************************************************************************\
*
* Object maps
*
\******************************************************************************/

namespace {

// never destroyed: tables of bindings that outlive static destruction still
// take their entries out
Mutex &externObjectMap_mutex() {
	static Mutex *m = new Mutex();
	return *m;
}

Map<const void*,int> &externObjectMap_counts() {
	static Map<const void*,int> *m = new Map<const void*,int>();
	return *m;
}

void externObjectMap_count(const void *object,int step) {
	MutexLock lock(externObjectMap_mutex());
	Map<const void*,int> &counts = externObjectMap_counts();
	int made = 0;
	Map<const void*,int>::Node *n = counts.find_or_append(object,made);
	if(made) n->data = 0;
	n->data += step;
	if(n->data <= 0) counts.remove(object);
}

} // namespace

void ExternObjectMap::append(const void *key,int value) {
	int made = 0;
	Base::Node *n = Base::find_or_append(key,made);
	n->data = value;
	if(made) externObjectMap_count(key,1);
}

void ExternObjectMap::remove(const Iterator &it) {
	const void *key = it->key;
	Base::remove(it);
	externObjectMap_count(key,-1);
}

void ExternObjectMap::clear() {
	for(Iterator it = Base::begin(); it != Base::end(); ++it) externObjectMap_count(it->key,-1);
	Base::clear();
}

int ExternObjectMap::isNamed(const void *object) {
	MutexLock lock(externObjectMap_mutex());
	Map<const void*,int> &counts = externObjectMap_counts();
	return counts.find(object) != counts.end();
}

/*
 */
ExternClassObjects::ExternClassObjects() : next_instance(0) {
	
}

ExternClassObjects::~ExternClassObjects() {
	
}

/******************************************************************************\
*
* Object table
*
\******************************************************************************/

/*
 */
int ExternClassObjects::get_num_objects() const {
	return objects.size();
}

/* A freed slot is reused only by a real object; the new instance number
 * makes every value that still names the slot stale.
 */
int ExternClassObjects::add_object(void *object) {
	int slot;
	if(object != nullptr && free_objects.size() > 0) {
		slot = free_objects[free_objects.size() - 1];
		free_objects.resize(free_objects.size() - 1);
	} else {
		Object o;
		o.counter = 0;
		o.instance = 0;
		o.object = nullptr;
		objects.append(o);
		slot = objects.size() - 1;
	}
	Object &o = objects[slot];
	o.counter = 0;
	o.instance = next_instance;
	o.object = object;
	// never give a number twice, never give the null instance -1
	next_instance = (next_instance == 0x7fffffff) ? 0 : next_instance + 1;
	if(object != nullptr) objects_map.append(object,slot);
	return slot;
}

int ExternClassObjects::find_object(const void *object) const {
	Map<const void*,int>::Iterator it = objects_map.find(object);
	if(it == objects_map.end()) return -1;
	return it->data;
}

void ExternClassObjects::remove_object(int slot) {
	if(slot < 0 || slot >= objects.size()) return;
	Object &o = objects[slot];
	if(o.object != nullptr) {
		Map<const void*,int>::Iterator it = objects_map.find(o.object);
		if(it != objects_map.end() && it->data == slot) objects_map.remove(it);
	} else {
		// a slot that is already free must not be handed out twice
		for(int i = 0; i < free_objects.size(); i++) {
			if(free_objects[i] == slot) return;
		}
	}
	o.object = nullptr;
	free_objects.append(slot);
}

void ExternClassObjects::set_object(int slot,void *ptr) {
	if(slot < 0 || slot >= objects.size()) return;
	Object &o = objects[slot];
	if(o.object != nullptr) {
		Map<const void*,int>::Iterator it = objects_map.find(o.object);
		if(it != objects_map.end() && it->data == slot) objects_map.remove(it);
	}
	o.object = ptr;
	if(ptr != nullptr) objects_map.append(ptr,slot);
}

void *ExternClassObjects::get_object(int slot,int instance) const {
	if(slot == -1) return nullptr;
	if(slot < 0 || slot >= objects.size()) Interpreter::error("ExternClass::get_object(): bad object %d\n",slot);
	const Object &o = objects[slot];
	if(o.instance != instance) return nullptr;
	return o.object;
}

int ExternClassObjects::get_instance(int slot) const {
	if(slot == -1) return 0;
	if(slot < 0 || slot >= objects.size()) Interpreter::error("ExternClass::get_instance(): bad object %d\n",slot);
	return objects[slot].instance;
}

int ExternClassObjects::get_counter(int slot) const {
	if(slot < 0 || slot >= objects.size()) return 0;
	return objects[slot].counter;
}

/******************************************************************************\
*
* Constructed objects
*
\******************************************************************************/

/*
 */
int ExternClassObjects::add_constructed_object(void *object) {
	int index;
	if(object != nullptr && free_constructed.size() > 0) {
		index = free_constructed[free_constructed.size() - 1];
		free_constructed.resize(free_constructed.size() - 1);
		constructed[index] = object;
	} else {
		constructed.append(object);
		index = constructed.size() - 1;
	}
	if(object != nullptr) constructed_map.append(object,index);
	return index;
}

int ExternClassObjects::find_constructed_object(const void *object) const {
	Map<const void*,int>::Iterator it = constructed_map.find(object);
	if(it == constructed_map.end()) return -1;
	return it->data;
}

void ExternClassObjects::remove_constructed_object(int index) {
	if(index < 0 || index >= constructed.size()) Interpreter::error("ExternClass::remove_constructed_object(): bad object %d\n",index);
	void *object = constructed[index];
	// an entry given up already is not freed twice
	if(object == nullptr) return;
	Map<const void*,int>::Iterator it = constructed_map.find(object);
	if(it != constructed_map.end() && it->data == index) constructed_map.remove(it);
	managed.remove(object);
	constructed[index] = nullptr;
	free_constructed.append(index);
}

void ExternClassObjects::manage_constructed_object(int index) {
	if(index < 0 || index >= constructed.size()) Interpreter::error("ExternClass::manage_constructed_object(): bad object %d\n",index);
	if(constructed[index] != nullptr) managed.append(constructed[index]);
}

void *ExternClassObjects::get_constructed_object(int index) const {
	if(index < 0 || index >= constructed.size()) Interpreter::error("ExternClass::get_constructed_object(): bad object %d\n",index);
	return constructed[index];
}

int ExternClassObjects::is_managed_object(const void *object) const {
	return (managed.find(object) != managed.end());
}

/******************************************************************************\
*
* Script references
*
\******************************************************************************/

/*
 */
void ExternClassObjects::grab_object(int slot,int instance,Interpreter *interpreter) {
	if(slot < 0 || slot >= objects.size()) return;
	Object &o = objects[slot];
	if(o.object == nullptr || o.instance != instance) return;
	o.counter++;
}

void ExternClassObjects::release_object(int slot,int instance,Interpreter *interpreter) {
	if(slot < 0 || slot >= objects.size()) return;
	Object &o = objects[slot];
	if(o.object == nullptr || o.instance != instance) return;
	if(o.counter-- == 1 && managed.find(o.object) != managed.end()) {
		destructor(slot,instance,interpreter);
	}
}

/* The script's delete: only the binding that owns the object may delete it.
 * Its slots everywhere are freed before the object goes.
 */
void ExternClassObjects::destructor(int slot,int instance,Interpreter *interpreter) {
	void *object = get_object(slot,instance);
	if(object == nullptr) return;
	int index = find_constructed_object(object);
	if(index == -1) Interpreter::error("ExternClass::destructor(): object is not constructed\n");
	remove_constructed_object(index);
	remove_object(slot);
	Interpreter::removeExternObject(object);
	delete_object(object);
}

/******************************************************************************\
*
* Clear
*
\******************************************************************************/

/*
 */
void ExternClassObjects::delete_constructed_objects() {
	for(int i = 0; i < constructed.size(); i++) {
		void *object = constructed[i];
		if(object == nullptr) continue;
		remove_constructed_object(i);
		int slot = find_object(object);
		if(slot != -1) remove_object(slot);
		Interpreter::removeExternObject(object);
		delete_object(object);
	}
}

/* The next instance number survives, so no number is ever given twice.
 */
void ExternClassObjects::clear() {
	delete_constructed_objects();
	constructed.clear();
	constructed_map.clear();
	free_constructed.clear();
	managed.clear();
	objects.clear();
	objects_map.clear();
	free_objects.clear();
}

/******************************************************************************\
*
* Saved states
*
\******************************************************************************/

/* The next instance number, the slots (references, instance, kind and its
 * data), the free slots bottom first. Kind 0 is no object or one that can't
 * be saved, kind 1 a constructed object by its index.
 */
void ExternClassObjects::save_slots(const Stream &stream,Interpreter *interpreter,int other_classes) const {
	stream.writeInt(next_instance);
	stream.writeInt(objects.size());
	int own_id = (other_classes && interpreter) ? interpreter->findExternClass(getTypeInfo()) : -1;
	int num_classes = (other_classes && interpreter) ? interpreter->getNumExternClasses() : 0;
	for(int i = 0; i < objects.size(); i++) {
		const Object &o = objects[i];
		stream.writeInt(o.counter);
		stream.writeInt(o.instance);
		if(o.object == nullptr) {
			stream.writeUChar(0);
			continue;
		}
		int index = find_constructed_object(o.object);
		if(index != -1) {
			stream.writeUChar(1);
			stream.writeInt(index);
			continue;
		}
		int written = 0;
		for(int j = 0; j < num_classes && written == 0; j++) {
			if(j == own_id) continue;
			ExternClassBase *c = interpreter->getExternClass(j);
			index = (c) ? c->find_constructed_object(o.object) : -1;
			if(index != -1) {
				stream.writeUChar(2);
				stream.writeInt(j);
				stream.writeInt(index);
				written = 1;
			}
		}
		if(written == 0 && save_object_pointer(stream,o.object) == 0) stream.writeUChar(0);
	}
	stream.writeInt(free_objects.size());
	for(int i = 0; i < free_objects.size(); i++) stream.writeInt(free_objects[i]);
}

void ExternClassObjects::restore_slots(const Stream &stream,Interpreter *interpreter,int other_classes,const char *owner) {
	objects.clear();
	objects_map.clear();
	free_objects.clear();
	next_instance = stream.readInt();
	if(next_instance < 0) Interpreter::error("%s::restore_objects(): bad instance %d\n",owner,next_instance);
	int pointer_kind = (other_classes) ? 3 : 2;
	int num = read_count(stream,owner);
	for(int i = 0; i < num; i++) {
		Object o;
		o.counter = stream.readInt();
		o.instance = stream.readInt();
		o.object = nullptr;
		if(o.counter < 0) Interpreter::error("%s::restore_objects(): bad counter %d\n",owner,o.counter);
		int kind = stream.readUChar();
		if(kind == 1) {
			o.object = get_constructed_object(stream.readInt());
		} else if(kind == 2 && other_classes) {
			int id = stream.readInt();
			ExternClassBase *c = (interpreter && id >= 0 && id < interpreter->getNumExternClasses()) ? interpreter->getExternClass(id) : nullptr;
			if(c == nullptr) Interpreter::error("%s::restore_objects(): bad class %d\n",owner,id);
			o.object = c->get_constructed_object(stream.readInt());
		} else if(kind == pointer_kind) {
			o.object = restore_object_pointer(stream);
		} else if(kind != 0) {
			Interpreter::error("%s::restore_objects(): bad kind %d\n",owner,kind);
		}
		if(o.object) {
			if(objects_map.find(o.object) != objects_map.end()) Interpreter::error("%s::restore_objects(): object is in two slots\n",owner);
			objects_map.append(o.object,i);
		}
		objects.append(o);
	}
	num = read_count(stream,owner);
	for(int i = 0; i < num; i++) {
		int slot = stream.readInt();
		if(slot < 0 || slot >= objects.size() || objects[slot].object != nullptr) Interpreter::error("%s::restore_objects(): bad free object %d\n",owner,slot);
		for(int j = 0; j < free_objects.size(); j++) {
			if(free_objects[j] == slot) Interpreter::error("%s::restore_objects(): bad free object %d\n",owner,slot);
		}
		free_objects.append(slot);
	}
}

int ExternClassObjects::read_count(const Stream &stream,const char *owner) {
	int count = stream.readInt();
	if(count < 0 || count > 0x1000000) Interpreter::error("%s::read_count(): bad count %d\n",owner,count);
	return count;
}

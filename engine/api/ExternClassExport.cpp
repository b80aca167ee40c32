/* Velmora::ExternClassExport: the engine's adapter that turns a host's class
 * description into a class binding of the interpreter, and the registration
 * of exported classes.
 *
 * One adapter is made per description (ExternClassBase::get_export) and
 * serves as the class's registration and as the base of derived classes;
 * every interpreter gets a clone with object tables of its own. The tables
 * (slots, instance numbers, constructed and managed objects) are those of the
 * engine's own class bindings; the adapter adds the description's types,
 * bases, constructors and members and the saved-state blocks.
 *
 * Index: ExternClassExport (construction, types, constructors, objects,
 * members, saved states), ExternClassBase::get_export, registration.
 */

#include "base/Log.h"
#include "base/Map.h"
#include "base/Stream.h"
#include "base/String.h"
#include "base/TypeInfo.h"
#include "base/Vector.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClassObjects.h"
#include "api/ExternClass.h"
#include "api/Interpreter.h"
#include "api/Stream.h"

namespace Velmora {

/*
 */
class ExternClassExport : public ::ExternClassObjects {
		
	public:
		
		struct Constructor {
			int num_args;
			String args;
		};
		
		struct Function {
			String name;
			int num_args;
			String args;
			int base_index;			// position in bases, -1 for an own function
			int base_function;		// index in that base's table, -1 for an own function
		};
		
		// empty until build(): a description's adapter is stored before its
		// bases are looked at, so that a cycle of bases finds it
		explicit ExternClassExport(Velmora::ExternClassBase *description);
		~ExternClassExport() override;
		
		void build();
		
		::ExternClassBase *clone() const override;
		
		// types
		TypeInfo getTypeInfo() const override;
		int isBaseClass(const TypeInfo &type) const override;
		::ExternClassBase *getBaseClass(const TypeInfo &type) const override;
		
		String get_info(const char *name) const override;
		
		// saved states
		int save_object_pointer(const ::Stream &stream,void *object) const override;
		void save_constructed_objects(const ::Stream &stream,::Interpreter *interpreter) const override;
		void save_objects(const ::Stream &stream,::Interpreter *interpreter) const override;
		void *restore_object_pointer(const ::Stream &stream) override;
		void restore_constructed_objects(const ::Stream &stream,::Interpreter *interpreter) override;
		void restore_objects(const ::Stream &stream,::Interpreter *interpreter) override;
		
		// objects, with the adapter's own messages for bad indices
		void *get_object(int object,int instance) const override;
		int get_instance(int object) const override;
		void remove_constructed_object(int num) override;
		void manage_constructed_object(int num) override;
		void *get_constructed_object(int num) const override;
		void destructor(int object,int instance,::Interpreter *interpreter) override;
		
		// constructors
		int get_num_constructors() const override;
		int get_constructor(int num_args) const override;
		int get_constructor_num_args(int num) const override;
		const String &get_constructor_args(int num) const override;
		int run_constructor(int num,::Interpreter *interpreter) override;
		
		// member functions
		int get_num_functions() const override;
		int is_function(const char *name) const override;
		int get_function(const char *name,int num_args) const override;
		const char *get_function_name(int num) const override;
		int get_function_num_args(int num) const override;
		const String &get_function_args(int num) const override;
		void run_function(int object,int instance,int function,::Interpreter *interpreter) const override;
		void run_function(int object,int instance,int function,const TypeInfo &type,::Interpreter *interpreter) const override;
		void run_function(void *object,int function,::Interpreter *interpreter) const override;
		
	protected:
		
		void delete_object(void *object) override;
		
	private:
		
		const char *get_class_name() const;
		// this class or a base writes references to objects it does not own
		int has_object_pointer() const;
		
		TypeInfo class_type;
		TypeInfo const_class_type;
		Vector<ExternClassExport*> bases;
		Vector<Constructor> constructors;
		Vector<Function> functions;
		// inside the adapter the plain name is the interpreter's base
		Velmora::ExternClassBase *description;
};

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
ExternClassExport::ExternClassExport(Velmora::ExternClassBase *description) : description(description) {
	
}

// the objects, the description and the base adapters are not ours
ExternClassExport::~ExternClassExport() {
	
}

/* Own functions first, then the whole table of each base in base order, so
 * that a lookup from the front finds an own function before an inherited one
 * of the same name and count.
 */
void ExternClassExport::build() {
	class_type = TypeInfo(description->getClassType());
	const_class_type = TypeInfo(description->getConstClassType());
	
	int num_bases = description->getNumBases();
	for(int i = 0; i < num_bases; i++) {
		Velmora::ExternClassBase *base = description->getBase(i);
		if(base == nullptr) {
			::Log::error("Velmora::ExternClassExport::build(): base class %d of \"%s\" class is NULL\n",i,get_class_name());
			continue;
		}
		// a class among its own bases would make every type lookup recurse forever
		ExternClassExport *adapter = base->get_export();
		if(adapter == this || adapter->isBaseClass(class_type)) {
			::Log::error("Velmora::ExternClassExport::build(): \"%s\" class can't derive from itself\n",get_class_name());
			continue;
		}
		bases.append(adapter);
	}
	
	int num_constructors = description->getNumConstructors();
	for(int i = 0; i < num_constructors; i++) {
		Constructor c;
		c.num_args = description->getConstructorNumArgs(i);
		c.args = description->getConstructorArgs(i);
		constructors.append(c);
	}
	
	int num_functions = description->getNumFunctions();
	for(int i = 0; i < num_functions; i++) {
		Function f;
		const char *name = description->getFunctionName(i);
		f.name = (name) ? name : "";
		f.num_args = description->getFunctionNumArgs(i);
		f.args = description->getFunctionArgs(i);
		f.base_index = -1;
		f.base_function = -1;
		functions.append(f);
	}
	
	for(int i = 0; i < bases.size(); i++) {
		const ExternClassExport *base = bases[i];
		for(int j = 0; j < base->functions.size(); j++) {
			Function f = base->functions[j];
			f.base_index = i;
			f.base_function = j;
			functions.append(f);
		}
	}
}

/* A clone reads the description again: empty tables, instance numbers from 0.
 */
::ExternClassBase *ExternClassExport::clone() const {
	ExternClassExport *ret = new ExternClassExport(description);
	ret->build();
	return ret;
}

const char *ExternClassExport::get_class_name() const {
	const char *name = class_type.name();
	return (name) ? name : "unknown";
}

/* The description destroys what the scripts own.
 */
void ExternClassExport::delete_object(void *object) {
	description->runDestructor(object);
}

/******************************************************************************\
*
* Types
*
\******************************************************************************/

/*
 */
TypeInfo ExternClassExport::getTypeInfo() const {
	return class_type;
}

int ExternClassExport::isBaseClass(const TypeInfo &type) const {
	if(type == class_type || type == const_class_type) return 1;
	for(int i = 0; i < bases.size(); i++) {
		if(bases[i]->isBaseClass(type)) return 1;
	}
	return 0;
}

::ExternClassBase *ExternClassExport::getBaseClass(const TypeInfo &type) const {
	if(type == class_type || type == const_class_type) return const_cast<ExternClassExport*>(this);
	for(int i = 0; i < bases.size(); i++) {
		::ExternClassBase *base = bases[i]->getBaseClass(type);
		if(base) return base;
	}
	return nullptr;
}

String ExternClassExport::get_info(const char *name) const {
	return String::format("class %s { };\n",name);
}

/******************************************************************************\
*
* Objects
*
\******************************************************************************/

/*
 */
void *ExternClassExport::get_object(int slot,int instance) const {
	if(slot == -1) return nullptr;
	if(slot < 0 || slot >= objects.size()) ::Interpreter::error("Velmora::ExternClassExport::get_object(): bad object %d\n",slot);
	return ExternClassObjects::get_object(slot,instance);
}

int ExternClassExport::get_instance(int slot) const {
	if(slot == -1) return 0;
	if(slot < 0 || slot >= objects.size()) ::Interpreter::error("Velmora::ExternClassExport::get_instance(): bad object %d\n",slot);
	return ExternClassObjects::get_instance(slot);
}

void ExternClassExport::remove_constructed_object(int index) {
	if(index < 0 || index >= constructed.size()) ::Interpreter::error("Velmora::ExternClassExport::remove_constructed_object(): bad object %d\n",index);
	ExternClassObjects::remove_constructed_object(index);
}

void ExternClassExport::manage_constructed_object(int index) {
	if(index < 0 || index >= constructed.size()) ::Interpreter::error("Velmora::ExternClassExport::manage_constructed_object(): bad object %d\n",index);
	ExternClassObjects::manage_constructed_object(index);
}

void *ExternClassExport::get_constructed_object(int index) const {
	if(index < 0 || index >= constructed.size()) ::Interpreter::error("Velmora::ExternClassExport::get_constructed_object(): bad object %d\n",index);
	return ExternClassObjects::get_constructed_object(index);
}

/* The script's delete and the end of a managed object. Every slot of the
 * object in every interpreter is freed before the description destroys it.
 */
void ExternClassExport::destructor(int slot,int instance,::Interpreter *interpreter) {
	void *object = get_object(slot,instance);
	if(object == nullptr) return;
	if(find_constructed_object(object) == -1) ::Interpreter::error("Velmora::ExternClassExport::destructor(): object is not constructed\n");
	ExternClassObjects::destructor(slot,instance,interpreter);
}

/******************************************************************************\
*
* Constructors
*
\******************************************************************************/

/*
 */
int ExternClassExport::get_num_constructors() const {
	return constructors.size();
}

// an exact count first, then any constructor with defaults to fill the gap
int ExternClassExport::get_constructor(int num_args) const {
	for(int i = 0; i < constructors.size(); i++) {
		if(constructors[i].num_args == num_args) return i;
	}
	for(int i = 0; i < constructors.size(); i++) {
		if(constructors[i].args.size() > 0) return i;
	}
	::Interpreter::error("Velmora::ExternClassExport::get_constructor(): can't find constructor with %d arguments\n",num_args);
}

int ExternClassExport::get_constructor_num_args(int num) const {
	return constructors[num].num_args;
}

const String &ExternClassExport::get_constructor_args(int num) const {
	return constructors[num].args;
}

/* The scripts own the new object. An object the table knows already (one
 * the host handed in) keeps its slot, so that it never sits in two slots;
 * a constructor that returns an object the scripts own already is refused,
 * since it would be destroyed twice.
 */
int ExternClassExport::run_constructor(int num,::Interpreter *interpreter) {
	int num_args = constructors[num].num_args;
	void *object = nullptr;
	try {
		const Variable *args = Interpreter::pop_arguments(interpreter,num_args);
		object = description->runConstructor(num,args);
	} catch(...) {
		Interpreter::clear_arguments(num_args);
		throw;
	}
	Interpreter::clear_arguments(num_args);
	if(object != nullptr && find_constructed_object(object) != -1) {
		::Interpreter::error("Velmora::ExternClassExport::run_constructor(): object is already constructed\n");
	}
	add_constructed_object(object);
	int slot = (object != nullptr) ? find_object(object) : -1;
	if(slot != -1) return slot;
	return add_object(object);
}

/******************************************************************************\
*
* Member functions
*
\******************************************************************************/

/*
 */
int ExternClassExport::get_num_functions() const {
	return functions.size();
}

int ExternClassExport::is_function(const char *name) const {
	if(name == nullptr) return 0;
	for(int i = 0; i < functions.size(); i++) {
		if(functions[i].name == name) return 1;
	}
	return 0;
}

// an exact count first, then a function of that name with defaults
int ExternClassExport::get_function(const char *name,int num_args) const {
	if(name == nullptr) name = "";
	for(int i = 0; i < functions.size(); i++) {
		if(functions[i].num_args == num_args && functions[i].name == name) return i;
	}
	for(int i = 0; i < functions.size(); i++) {
		if(functions[i].args.size() > 0 && functions[i].name == name) return i;
	}
	::Interpreter::error("Velmora::ExternClassExport::get_function(): can't find \"%s\" function with %d arguments\n",name,num_args);
}

const char *ExternClassExport::get_function_name(int num) const {
	return functions[num].name.get();
}

int ExternClassExport::get_function_num_args(int num) const {
	return functions[num].num_args;
}

const String &ExternClassExport::get_function_args(int num) const {
	return functions[num].args;
}

void ExternClassExport::run_function(int slot,int instance,int function,::Interpreter *interpreter) const {
	run_function(get_object(slot,instance),function,interpreter);
}

/* A member of a base class called on an object of this class: the base's
 * adapter runs it with the same object pointer.
 */
void ExternClassExport::run_function(int slot,int instance,int function,const TypeInfo &type,::Interpreter *interpreter) const {
	void *object = get_object(slot,instance);
	if(object == nullptr) ::Interpreter::error("Velmora::ExternClassExport::run_function(): object is NULL\n");
	::ExternClassBase *base = getBaseClass(type);
	if(base == nullptr) {
		const char *name = type.name();
		::Interpreter::error("Velmora::ExternClassExport::run_function(): can't find \"%s\" base class in \"%s\" class\n",(name) ? name : "unknown",get_class_name());
	}
	base->run_function(object,function,interpreter);
}

void ExternClassExport::run_function(void *object,int function,::Interpreter *interpreter) const {
	const Function &f = functions[function];
	if(f.base_index != -1) {
		bases[f.base_index]->run_function(object,f.base_function,interpreter);
		return;
	}
	if(object == nullptr) ::Interpreter::error("Velmora::ExternClassExport::run_function(): object is NULL\n");
	Variable ret;
	try {
		const Variable *args = Interpreter::pop_arguments(interpreter,f.num_args);
		ret = description->runFunction(object,function,args);
	} catch(...) {
		Interpreter::clear_arguments(f.num_args);
		throw;
	}
	Interpreter::clear_arguments(f.num_args);
	interpreter->pushStack(ret.get_variable());
}

/******************************************************************************\
*
* Saved states
*
\******************************************************************************/

/* The description reads and writes through a public stream over the engine
 * stream, in a handle of its own: the wrapper goes with the last copy, which
 * is ours unless the description keeps one.
 */
static Ptr<Stream> make_stream(const ::Stream &stream) {
	return Ptr<Stream>(MakeStreamInterface(const_cast< ::Stream*>(&stream)));
}

/* A reference is written by the first class, this one or a base, that can,
 * and read back by the same one: a base that can but finds no object ends the
 * search, so that no later base reads data that is not its own.
 */
int ExternClassExport::has_object_pointer() const {
	if(description->isSaveRestorePointer()) return 1;
	for(int i = 0; i < bases.size(); i++) {
		if(bases[i]->has_object_pointer()) return 1;
	}
	return 0;
}

int ExternClassExport::save_object_pointer(const ::Stream &stream,void *object) const {
	if(description->isSaveRestorePointer()) {
		stream.writeUChar(2);
		Ptr<Stream> handle = make_stream(stream);
		description->savePointer(handle,object);
		return 1;
	}
	for(int i = 0; i < bases.size(); i++) {
		if(bases[i]->save_object_pointer(stream,object)) return 1;
	}
	return 0;
}

void *ExternClassExport::restore_object_pointer(const ::Stream &stream) {
	if(description->isSaveRestorePointer()) {
		Ptr<Stream> handle = make_stream(stream);
		return description->restorePointer(handle);
	}
	for(int i = 0; i < bases.size(); i++) {
		if(bases[i]->has_object_pointer()) return bases[i]->restore_object_pointer(stream);
	}
	return nullptr;
}

/* Entries (flag 1 with the object's state, or 0), the free indices bottom
 * first, the constructed indices of the managed objects.
 */
void ExternClassExport::save_constructed_objects(const ::Stream &stream,::Interpreter *interpreter) const {
	(void)interpreter;
	int state = description->isSaveRestoreState();
	stream.writeInt(constructed.size());
	for(int i = 0; i < constructed.size(); i++) {
		if(constructed[i] == nullptr || state == 0) {
			stream.writeUChar(0);
			continue;
		}
		stream.writeUChar(1);
		Ptr<Stream> handle = make_stream(stream);
		description->saveState(handle,constructed[i]);
	}
	stream.writeInt(free_constructed.size());
	for(int i = 0; i < free_constructed.size(); i++) {
		stream.writeInt(free_constructed[i]);
	}
	stream.writeInt(managed.size());
	for(Set<const void*>::Iterator it = managed.begin(); it != managed.end(); ++it) {
		stream.writeInt(find_constructed_object(it->key));
	}
}

/* An object may sit in one constructed entry only: a second entry would
 * destroy it twice. Each object joins the table as soon as it is made, so
 * that a failure further on still destroys it with the table.
 */
void ExternClassExport::restore_constructed_objects(const ::Stream &stream,::Interpreter *interpreter) {
	(void)interpreter;
	clear();
	int state = description->isSaveRestoreState();
	int num = read_count(stream,"Velmora::ExternClassExport");
	for(int i = 0; i < num; i++) {
		int flag = stream.readUChar();
		constructed.append(nullptr);
		if(flag != 1 || state == 0) continue;
		Ptr<Stream> handle = make_stream(stream);
		void *object = description->restoreState(handle);
		if(object == nullptr) continue;
		if(constructed_map.find(object) != constructed_map.end()) {
			::Interpreter::error("Velmora::ExternClassExport::restore_constructed_objects(): object is restored twice\n");
		}
		constructed[i] = object;
		constructed_map.append(object,i);
	}
	num = read_count(stream,"Velmora::ExternClassExport");
	for(int i = 0; i < num; i++) {
		int index = stream.readInt();
		if(index < 0 || index >= constructed.size() || constructed[index] != nullptr) {
			::Interpreter::error("Velmora::ExternClassExport::get_constructed_object(): bad object %d\n",index);
		}
		for(int j = 0; j < free_constructed.size(); j++) {
			if(free_constructed[j] == index) ::Interpreter::error("Velmora::ExternClassExport::get_constructed_object(): bad object %d\n",index);
		}
		free_constructed.append(index);
	}
	num = read_count(stream,"Velmora::ExternClassExport");
	for(int i = 0; i < num; i++) {
		void *object = get_constructed_object(stream.readInt());
		if(object != nullptr) managed.append(object);
	}
}

/* The slot table; a reference that save_object_pointer wrote carries kind
 * 2 (its own byte and the description's data).
 */
void ExternClassExport::save_objects(const ::Stream &stream,::Interpreter *interpreter) const {
	save_slots(stream,interpreter,0);
}

void ExternClassExport::restore_objects(const ::Stream &stream,::Interpreter *interpreter) {
	restore_slots(stream,interpreter,0,"Velmora::ExternClassExport");
}

/******************************************************************************\
*
* ExternClassBase::get_export
*
\******************************************************************************/

/* Every description's adapter, freed at unload: an adapter outlives its
 * description and the script host never gives it back.
 */
struct ExternClassExports {
	~ExternClassExports() {
		for(int i = 0; i < exports.size(); i++) delete exports[i];
		exports.destroy();
	}
	Vector<ExternClassExport*> exports;
};

static Vector<ExternClassExport*> &get_exports() {
	static ExternClassExports exports;
	return exports.exports;
}

/*
 */
ExternClassExport *ExternClassBase::get_export() {
	if(adapter == nullptr) {
		adapter = new ExternClassExport(this);
		get_exports().append(adapter);
		adapter->build();
	}
	return adapter;
}

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
static Map<String,ExternClassBase*> &get_classes() {
	static Map<String,ExternClassBase*> classes;
	return classes;
}

void Interpreter::addExternClass(const char *name,ExternClassBase *description) {
	if(name == nullptr) ::Log::fatal("Velmora::Interpreter::addExternClass(): name is NULL\n");
	if(description == nullptr) ::Log::fatal("Velmora::Interpreter::addExternClass(): \"%s\" class is NULL\n",name);
	EngineInterpreter::addExternClass(name,description->get_export());
	get_classes().append(String(name),description);
}

ExternClassBase *Interpreter::getExternClass(const char *name) {
	if(name == nullptr) return nullptr;
	Map<String,ExternClassBase*> &classes = get_classes();
	Map<String,ExternClassBase*>::Iterator it = classes.find(String(name));
	if(it == classes.end()) return nullptr;
	return it->data;
}

} /* namespace Velmora */

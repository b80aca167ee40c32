/* Interpreter: the registry of native bindings.
 *
 * Three forms of lookup: lowerCamelCase operations for native callers log and
 * return null or -1; snake_case operations for the compiler and the virtual
 * machine raise a script error and drop a leading "::"; the is_ tests answer
 * 0 or 1. Registration that would clash is logged and refused, and a refused
 * binding stays with the caller.
 */

#include <string.h>

#include "base/Log.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternBase.h"
#include "script/bindings/ExternClassObjects.h"

/*
 */
static inline const char *registry_name(const char *name) {
	return (name) ? name : "";
}

// a name written with a leading "::" is the same global name
static inline const char *global_name(const char *name) {
	name = registry_name(name);
	if(name[0] == ':' && name[1] == ':') return name + 2;
	return name;
}

/* The filters beside the name maps: a clear bit means the name is not there.
 */
static inline unsigned int name_filter_hash(const char *name) {
	unsigned int h = 2166136261u;
	for(; *name; name++) h = (h ^ (unsigned char)*name) * 16777619u;
	return h ^ (h >> 16);
}

template <int N> static inline void name_filter_add(unsigned int (&bits)[N],const char *name) {
	unsigned int h = name_filter_hash(name) % (unsigned int)(N * 32);
	bits[h >> 5] |= 1u << (h & 31);
}

template <int N> static inline int name_filter_may_hold(const unsigned int (&bits)[N],const char *name) {
	unsigned int h = name_filter_hash(name) % (unsigned int)(N * 32);
	return (bits[h >> 5] >> (h & 31)) & 1u;
}

/******************************************************************************\
*
* Libraries
*
\******************************************************************************/

/*
 */
void Interpreter::addExternLibrary(const char *name) {
	name = registry_name(name);
	if(registry.libraries.find(name) != registry.libraries.end()) {
		Log::error("Interpreter::addExternLibrary(): \"%s\" library is already defined\n",name);
		return;
	}
	registry.libraries.append(String(name));
}

int Interpreter::is_extern_library(const char *name) const {
	return (registry.libraries.find(registry_name(name)) != registry.libraries.end());
}

/******************************************************************************\
*
* Functions
*
\******************************************************************************/

/*
 */
void Interpreter::addExternFunction(const char *name,ExternFunctionBase *function) {
	name = registry_name(name);
	if(function == nullptr) {
		Log::error("Interpreter::addExternFunction(): \"%s\" function is NULL\n",name);
		return;
	}
	Map<String,int>::Iterator it = registry.function_names.find(name);
	if(it != registry.function_names.end()) {
		int num_args = function->get_num_args();
		for(int i = it->data; i < registry.functions.size(); i++) {
			if(registry.functions[i].name == name && registry.functions[i].function->get_num_args() == num_args) {
				Log::error("Interpreter::addExternFunction(): \"%s\" function with %d arguments is already defined\n",name,num_args);
				return;
			}
		}
	}
	ExternFunction f;
	f.name = name;
	f.function = function;
	registry.functions.append(f);
	if(it == registry.function_names.end()) registry.function_names.append(String(name),registry.functions.size() - 1);
	name_filter_add(registry.function_bits,name);
}

/* An exact argument count wins; otherwise the first overload with default
 * arguments accepts calls with fewer arguments.
 */
int Interpreter::get_extern_function(const char *name,int count) const {
	name = global_name(name);
	Map<String,int>::Iterator it = registry.function_names.find(name);
	if(it == registry.function_names.end()) error("Interpreter::get_extern_function(): can't find \"%s\" function\n",name);
	for(int i = it->data; i < registry.functions.size(); i++) {
		if(registry.functions[i].name == name && registry.functions[i].function->get_num_args() == count) return i;
	}
	for(int i = it->data; i < registry.functions.size(); i++) {
		if(registry.functions[i].name == name && registry.functions[i].function->get_args().size() > 0) return i;
	}
	error("Interpreter::get_extern_function(): can't find \"%s\" function with %d arguments\n",name,count);
}

int Interpreter::is_extern_function(const char *name) const {
	name = global_name(name);
	if(name_filter_may_hold(registry.function_bits,name) == 0) return 0;
	return (registry.function_names.find(name) != registry.function_names.end());
}

ExternFunctionBase *Interpreter::getExternFunction(const char *name,int count) const {
	name = registry_name(name);
	Map<String,int>::Iterator it = registry.function_names.find(name);
	if(it == registry.function_names.end()) {
		Log::error("Interpreter::getExternFunction(): can't find \"%s\" extern function\n",name);
		return nullptr;
	}
	for(int i = it->data; i < registry.functions.size(); i++) {
		if(registry.functions[i].name == name && registry.functions[i].function->get_num_args() == count) return registry.functions[i].function;
	}
	Log::error("Interpreter::getExternFunction(): can't find \"%s\" extern function with %d arguments\n",name,count);
	return nullptr;
}

/******************************************************************************\
*
* Variables
*
\******************************************************************************/

/*
 */
void Interpreter::addExternVariable(const char *name,ExternVariableBase *variable) {
	name = registry_name(name);
	if(variable == nullptr) {
		Log::error("Interpreter::addExternVariable(): \"%s\" variable is NULL\n",name);
		return;
	}
	if(registry.variable_names.find(name) != registry.variable_names.end()) {
		Log::error("Interpreter::addExternVariable(): \"%s\" variable is already defined\n",name);
		return;
	}
	ExternVariable v;
	v.name = name;
	v.variable = variable;
	registry.variables.append(v);
	registry.variable_names.append(String(name),registry.variables.size() - 1);
	name_filter_add(registry.variable_bits,name);
}

int Interpreter::get_extern_variable(const char *name) const {
	name = global_name(name);
	Map<String,int>::Iterator it = registry.variable_names.find(name);
	if(it == registry.variable_names.end()) error("Interpreter::get_extern_variable(): can't find \"%s\" variable\n",name);
	return it->data;
}

int Interpreter::is_extern_variable(const char *name) const {
	name = global_name(name);
	if(name_filter_may_hold(registry.variable_bits,name) == 0) return 0;
	return (registry.variable_names.find(name) != registry.variable_names.end());
}

ExternVariableBase *Interpreter::getExternVariable(const char *name) const {
	name = registry_name(name);
	Map<String,int>::Iterator it = registry.variable_names.find(name);
	if(it == registry.variable_names.end()) {
		Log::error("Interpreter::getExternVariable(): can't find \"%s\" extern variable\n",name);
		return nullptr;
	}
	return registry.variables[it->data].variable;
}

/******************************************************************************\
*
* Classes
*
\******************************************************************************/

/* Names and native types are both unique: the class id of a value must
 * lead to one binding from either side.
 */
void Interpreter::addExternClass(const char *name,ExternClassBase *binding) {
	name = registry_name(name);
	if(binding == nullptr) {
		Log::error("Interpreter::addExternClass(): \"%s\" class is NULL\n",name);
		return;
	}
	TypeInfo type = binding->getTypeInfo();
	if(registry.class_names.find(name) != registry.class_names.end() || registry.class_types.find(type) != registry.class_types.end()) {
		Log::error("Interpreter::addExternClass(): \"%s\" class is already defined\n",name);
		return;
	}
	ExternClass c;
	c.name = name;
	c.binding = binding;
	registry.classes.append(c);
	registry.class_names.append(String(name),registry.classes.size() - 1);
	registry.class_types.append(type,registry.classes.size() - 1);
	name_filter_add(registry.class_bits,name);
}

int Interpreter::get_extern_class(const char *name) const {
	name = global_name(name);
	Map<String,int>::Iterator it = registry.class_names.find(name);
	if(it == registry.class_names.end()) error("Interpreter::get_extern_class(): can't find \"%s\" class\n",name);
	return it->data;
}

int Interpreter::is_extern_class(const char *name) const {
	name = global_name(name);
	if(name_filter_may_hold(registry.class_bits,name) == 0) return 0;
	return (registry.class_names.find(name) != registry.class_names.end());
}

ExternClassBase *Interpreter::getExternClass(const char *name) const {
	name = registry_name(name);
	Map<String,int>::Iterator it = registry.class_names.find(name);
	if(it == registry.class_names.end()) {
		Log::error("Interpreter::getExternClass(): can't find \"%s\" extern class\n",name);
		return nullptr;
	}
	return registry.classes[it->data].binding;
}

ExternClassBase *Interpreter::getExternClass(int id) const {
	if(id < 0 || id >= registry.classes.size()) {
		Log::error("Interpreter::getExternClass(): bad type %d\n",id);
		return nullptr;
	}
	return registry.classes[id].binding;
}

const char *Interpreter::getExternClassName(int id) const {
	if(id < 0 || id >= registry.classes.size()) {
		Log::error("Interpreter::getExternClassName(): bad type %d\n",id);
		return nullptr;
	}
	return registry.classes[id].name.get();
}

int Interpreter::findExternClass(const char *name) const {
	Map<String,int>::Iterator it = registry.class_names.find(registry_name(name));
	if(it == registry.class_names.end()) return -1;
	return it->data;
}

int Interpreter::findExternClass(const TypeInfo &type) const {
	Map<TypeInfo,int>::Iterator it = registry.class_types.find(type);
	if(it == registry.class_types.end()) return -1;
	return it->data;
}

/******************************************************************************\
*
* Prototypes
*
\******************************************************************************/

/*
 */
String Interpreter::getExternInfo() const {
	String ret;
	if(registry.variables.size() > 0) {
		ret += "// variables\n";
		for(int i = 0; i < registry.variables.size(); i++) {
			ret += registry.variables[i].variable->get_info(registry.variables[i].name.get());
		}
	}
	if(registry.functions.size() > 0) {
		ret += "\n// functions\n";
		for(int i = 0; i < registry.functions.size(); i++) {
			ret += registry.functions[i].function->get_info(registry.functions[i].name.get());
		}
	}
	if(registry.classes.size() > 0) {
		ret += "\n// classes\n";
		for(int i = 0; i < registry.classes.size(); i++) {
			ret += registry.classes[i].binding->get_info(registry.classes[i].name.get());
		}
	}
	return ret;
}

/******************************************************************************\
*
* Native objects
*
\******************************************************************************/

/*
 */
void Interpreter::removeExternObject(const void *object) {
	// most objects that die were never seen by a script
	if(object == nullptr || ExternObjectMap::isNamed(object) == 0) return;
	for(Interpreter *i = first_interpreter; i; i = i->next_interpreter) {
		for(int j = 0; j < i->registry.classes.size(); j++) {
			ExternClassBase *binding = i->registry.classes[j].binding;
			int slot = binding->find_object(object);
			if(slot != -1) binding->remove_object(slot);
			int index = binding->find_constructed_object(object);
			if(index != -1) binding->remove_constructed_object(index);
		}
	}
}

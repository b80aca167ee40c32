/* BindingRegistry: the native bindings registered in an interpreter, by
 * index and by name (filled and asked through InterpreterRegistry.cpp). The
 * interpreter owns the binding objects. Names are never unregistered.
 */

#ifndef __VELMORA_BINDING_REGISTRY_H__
#define __VELMORA_BINDING_REGISTRY_H__

#include "base/Map.h"
#include "base/Set.h"
#include "base/String.h"
#include "base/TypeInfo.h"
#include "base/Vector.h"

class ExternFunctionBase;
class ExternVariableBase;
class ExternClassBase;

/*
 */
struct BindingRegistry {
	
	// one registered binding
	struct ExternVariable {
		String name;
		ExternVariableBase *variable;
	};
	struct ExternFunction {
		String name;
		ExternFunctionBase *function;
	};
	struct ExternClass {
		String name;
		ExternClassBase *binding;
	};
	
	Set<String> libraries;
	Vector<ExternVariable> variables;
	Map<String,int> variable_names;
	Vector<ExternFunction> functions;
	Map<String,int> function_names;
	// the index is the class id of bound-class values
	Vector<ExternClass> classes;
	Map<String,int> class_names;
	Map<TypeInfo,int> class_types;
	
	// a bit per hash of each registered name, so that the compiler's
	// tests of most names need no lookup
	unsigned int variable_bits[32] = {};
	unsigned int function_bits[256] = {};
	unsigned int class_bits[32] = {};
};

#endif /* __VELMORA_BINDING_REGISTRY_H__ */

/* Calls between scripts: "engine.system", "engine.world" and "engine.editor".
 *
 * A script reads a global variable of another script or calls one of its
 * functions. The call runs directly in the other interpreter. Values that
 * refer to objects are only meaningful in the interpreter that made them:
 * a native object is bound again on the other side, a user-class instance
 * cannot cross at all. This holds for the result and for the arguments.
 *
 * A value that holds an object keeps a reference in the current interpreter,
 * so every value of the other side is taken and given back with that side
 * made current.
 */

#include "base/String.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"

namespace {

/******************************************************************************\
*
* Helpers
*
\******************************************************************************/

enum {
	TARGET_SYSTEM = 0,
	TARGET_WORLD,
	TARGET_EDITOR,
	MAX_VALUES = 4,
};

const char *const target_names[] = { "system", "world", "editor" };

EngineInterpreter *get_host(int target) {
	switch(target) {
		case TARGET_SYSTEM: return EngineInterpreter::getSystem();
		case TARGET_WORLD: return EngineInterpreter::getWorld();
		case TARGET_EDITOR: return EngineInterpreter::getEditor();
	}
	return nullptr;
}

/* Makes an interpreter current for a block.
 */
class CurrentInterpreter {
		
	public:
		
		explicit CurrentInterpreter(Interpreter *interpreter) : saved(Interpreter::get()) {
			Interpreter::set(interpreter);
		}
		~CurrentInterpreter() {
			Interpreter::set(saved);
		}
		
	private:
		
		CurrentInterpreter(const CurrentInterpreter&) = delete;
		CurrentInterpreter &operator=(const CurrentInterpreter&) = delete;
		
		Interpreter *saved;
};

/* Values bound in the other interpreter, given back there whatever happens.
 */
class ForeignValues {
		
	public:
		
		explicit ForeignValues(Interpreter *interpreter) : interpreter(interpreter) { }
		~ForeignValues() {
			CurrentInterpreter current(interpreter);
			for(int i = 0; i < MAX_VALUES; i++) {
				values[i].setInt(0);
			}
		}
		
		Variable values[MAX_VALUES];
		
	private:
		
		ForeignValues(const ForeignValues&) = delete;
		ForeignValues &operator=(const ForeignValues&) = delete;
		
		Interpreter *interpreter;
};

/* The native object of a value of one interpreter as a value of another.
 * The receiving interpreter takes no ownership of the object. The result
 * must hold no object before.
 */
void rebind(Variable &ret,Interpreter *to,const Variable &value,Interpreter *from) {
	TypeInfo type;
	void *object = nullptr;
	{
		CurrentInterpreter current(from);
		type = value.getExternClassType();
		object = value.getExternClassObject(type);
	}
	CurrentInterpreter current(to);
	if(object == nullptr) {
		// a null reference keeps its class
		int id = to->findExternClass(type);
		if(id == -1) Interpreter::error("Variable::setExternClassObject(): can't find %s extern class\n",(type.name()) ? type.name() : "unknown");
		ret.setExternClass(id,-1,-1);
	} else {
		ret.setExternClassObject(type,object,0,0);
	}
}

VELMORA_NORETURN void share_error(const char *func) {
	Interpreter::error("\"%s\"(): can't share user class between interpreters\n",func);
}

/* A value of the target that the caller receives. The value holds a
 * reference in the target, which is given back there; the object is bound
 * on the caller's side first, so that an object that goes with the last
 * reference is also gone from the caller's tables.
 */
Variable receive(Variable &value,Interpreter *target,Interpreter *caller,const char *func) {
	if(value.getType() == VARIABLE_USER_CLASS) {
		{
			CurrentInterpreter current(target);
			value.setInt(0);
		}
		share_error(func);
	}
	if(value.getType() == VARIABLE_EXTERN_CLASS) {
		Variable ret;
		try {
			rebind(ret,caller,value,target);
		} catch(const char*) {
			CurrentInterpreter current(target);
			value.setInt(0);
			throw;
		}
		CurrentInterpreter current(target);
		value.setInt(0);
		return ret;
	}
	// plain values hold no references
	return value;
}

/******************************************************************************\
*
* Get and call
*
\******************************************************************************/

/*
 */
Variable get_variable(int target,const char *name) {
	StringStack func = String::format("%s_get",target_names[target]);
	EngineInterpreter *host = get_host(target);
	if(host == nullptr) Interpreter::error("%s(): %s is not loaded\n",func.get(),target_names[target]);
	
	Interpreter *caller = Interpreter::get();
	Interpreter *interpreter = host->getInterpreter();
	String variable((name) ? name : "");
	if(interpreter == caller) return interpreter->getVariable(variable.get());
	
	Variable value;
	{
		CurrentInterpreter current(interpreter);
		value = interpreter->getVariable(variable.get());
	}
	return receive(value,interpreter,caller,func.get());
}

/* The name and the values lie in popped slots of the caller's stack, which
 * a call into the same interpreter reuses: the name is copied, and the
 * interpreter copies the values before it pushes anything.
 */
Variable call_function(int target,const char *name,int count,const Variable *const *values) {
	StringStack func = String::format("%s_call_%d",target_names[target],count);
	EngineInterpreter *host = get_host(target);
	if(host == nullptr) Interpreter::error("%s(): %s is not loaded\n",func.get(),target_names[target]);
	
	static const char *const types[MAX_VALUES + 1] = { "", "*", "*,*", "*,*,*", "*,*,*,*" };
	Interpreter *caller = Interpreter::get();
	Interpreter *interpreter = host->getInterpreter();
	String function((name) ? name : "");
	
	if(interpreter == caller) {
		if(count == 0) return interpreter->runFunction(function.get());
		const Variable *v[MAX_VALUES] = { nullptr, nullptr, nullptr, nullptr };
		for(int i = 0; i < count; i++) v[i] = values[i];
		return interpreter->runFunction(function.get(),count,types[count],v[0],v[1],v[2],v[3]);
	}
	
	// the arguments as values of the target
	ForeignValues arguments(interpreter);
	for(int i = 0; i < count; i++) {
		const Variable &value = *values[i];
		if(value.getType() == VARIABLE_USER_CLASS) share_error(func.get());
		if(value.getType() == VARIABLE_EXTERN_CLASS) rebind(arguments.values[i],interpreter,value,caller);
		else arguments.values[i] = value;
	}
	
	Variable *v = arguments.values;
	Variable ret = (count == 0) ? interpreter->runFunction(function.get()) : interpreter->runFunction(function.get(),count,types[count],&v[0],&v[1],&v[2],&v[3]);
	return receive(ret,interpreter,caller,func.get());
}

/*
 */
template <int T> Variable script_get(const char *name) {
	return get_variable(T,name);
}

template <int T> Variable script_call_0(const char *name) {
	return call_function(T,name,0,nullptr);
}

template <int T> Variable script_call_1(const char *name,const Variable &a0) {
	const Variable *values[] = { &a0 };
	return call_function(T,name,1,values);
}

template <int T> Variable script_call_2(const char *name,const Variable &a0,const Variable &a1) {
	const Variable *values[] = { &a0, &a1 };
	return call_function(T,name,2,values);
}

template <int T> Variable script_call_3(const char *name,const Variable &a0,const Variable &a1,const Variable &a2) {
	const Variable *values[] = { &a0, &a1, &a2 };
	return call_function(T,name,3,values);
}

template <int T> Variable script_call_4(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3) {
	const Variable *values[] = { &a0, &a1, &a2, &a3 };
	return call_function(T,name,4,values);
}

template <int T> void add_library(Interpreter *interpreter) {
	StringStack library = String::format("engine.%s",target_names[T]);
	StringStack get = String::format("%s.get",library.get());
	StringStack call = String::format("%s.call",library.get());
	interpreter->addExternLibrary(library.get());
	interpreter->addExternFunction(get.get(),MakeExternFunction(script_get<T>));
	interpreter->addExternFunction(call.get(),MakeExternFunction(script_call_0<T>));
	interpreter->addExternFunction(call.get(),MakeExternFunction(script_call_1<T>));
	interpreter->addExternFunction(call.get(),MakeExternFunction(script_call_2<T>));
	interpreter->addExternFunction(call.get(),MakeExternFunction(script_call_3<T>));
	interpreter->addExternFunction(call.get(),MakeExternFunction(script_call_4<T>));
}

} // namespace

/*
 */
void EngineInterpreter::init_calls(Interpreter *interpreter) {
	add_library<TARGET_SYSTEM>(interpreter);
	add_library<TARGET_WORLD>(interpreter);
	add_library<TARGET_EDITOR>(interpreter);
}

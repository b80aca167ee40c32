/* Script calls from the host: the three targets and their stacks.
 *
 * Sections: targets; stacks; calls; entry points.
 */

#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "api/Variable.h"
#include "api/ScriptCalls.h"

namespace Velmora {

namespace {

/******************************************************************************\
*
* Targets
*
\******************************************************************************/

enum {
	STACK_DEPTH = 16,
	MAX_ARGS = 8,
};

/* One script the host can call into, with the interpreters its pushes
 * found current.
 */
struct Target {
	EngineInterpreter *(*host)();
	const char *overflow;
	const char *underflow;
	const char *not_loaded;
	int depth;
	::Interpreter *saved[STACK_DEPTH];
};

Target system_target = {
	&EngineInterpreter::getSystem,
	"Velmora::Engine::pushSystem(): system interpreter overflow\n",
	"Velmora::Engine::popSystem(): system interpreter underflow\n",
	// the system script lives from start-up to shut-down, but a host may
	// call these functions outside that span
	"Velmora::Interpreter::check_system(): system is not loaded\n",
	0, { nullptr },
};

Target world_target = {
	&EngineInterpreter::getWorld,
	"Velmora::Engine::pushWorld(): world interpreter overflow\n",
	"Velmora::Engine::popWorld(): world interpreter underflow\n",
	"Velmora::Interpreter::check_world(): world is not loaded\n",
	0, { nullptr },
};

Target editor_target = {
	&EngineInterpreter::getEditor,
	"Velmora::Engine::pushEditor(): editor interpreter overflow\n",
	"Velmora::Engine::popEditor(): editor interpreter underflow\n",
	"Velmora::Interpreter::check_editor(): editor is not loaded\n",
	0, { nullptr },
};

/* The target's interpreter, or null when its script does not exist.
 */
::Interpreter *find_interpreter(const Target &target) {
	EngineInterpreter *host = target.host();
	return (host) ? host->getInterpreter() : nullptr;
}

::Interpreter *check(const Target &target) {
	::Interpreter *interpreter = find_interpreter(target);
	if(interpreter == nullptr) ::Interpreter::error("%s",target.not_loaded);
	return interpreter;
}

/******************************************************************************\
*
* Stacks
*
\******************************************************************************/

/*
 */
::Interpreter *push(Target &target) {
	::Interpreter *interpreter = check(target);
	if(target.depth > STACK_DEPTH - 1) ::Interpreter::error("%s",target.overflow);
	target.saved[target.depth++] = ::Interpreter::get();
	::Interpreter::set(interpreter);
	return interpreter;
}

void pop(Target &target) {
	check(target);
	if(target.depth < 1) ::Interpreter::error("%s",target.underflow);
	::Interpreter::set(target.saved[--target.depth]);
}

/* The pop that closes an operation's own push: nothing is checked, so that
 * the stack stays balanced whatever the call did (a world script may unload
 * its world).
 */
void restore(Target &target) {
	::Interpreter::set(target.saved[--target.depth]);
}

/******************************************************************************\
*
* Calls
*
\******************************************************************************/

/* The value is copied into the shared result while the target is current, so
 * that an object it holds is counted in its own interpreter.
 */
void set_result(const ::Variable &value) {
	get_result().get_variable() = value;
}

/*
 */
const Variable &run(Target &target,const char *name,int count,const Variable *const *args) {
	static const char *const types[MAX_ARGS + 1] = {
		"", "*", "*,*", "*,*,*", "*,*,*,*", "*,*,*,*,*", "*,*,*,*,*,*", "*,*,*,*,*,*,*", "*,*,*,*,*,*,*,*",
	};
	::Interpreter *interpreter = push(target);
	try {
		::Variable ret;
		if(count == 0) {
			ret = interpreter->runFunction(name);
		} else {
			const ::Variable *v[MAX_ARGS] = { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
			for(int i = 0; i < count; i++) v[i] = &args[i]->get_variable();
			ret = interpreter->runFunction(name,count,types[count],v[0],v[1],v[2],v[3],v[4],v[5],v[6],v[7]);
		}
		set_result(ret);
		// the returned value lets go of its object here, still in the target
		ret.setInt(0);
	} catch(...) {
		restore(target);
		throw;
	}
	restore(target);
	return get_result();
}

const Variable &get(Target &target,const char *name) {
	::Interpreter *interpreter = push(target);
	try {
		::Variable value = interpreter->getVariable(name);
		set_result(value);
		value.setInt(0);
	} catch(...) {
		restore(target);
		throw;
	}
	restore(target);
	return get_result();
}

void set(Target &target,const char *name,const Variable &value) {
	::Interpreter *interpreter = push(target);
	try {
		interpreter->setVariable(name,value.get_variable());
	} catch(...) {
		restore(target);
		throw;
	}
	restore(target);
}

int is_function(Target &target,const char *name,int num_args) {
	return check(target)->isFunction(name,num_args);
}

} /* namespace */

/******************************************************************************\
*
* Entry points
*
\******************************************************************************/

/* Every target has the same set of operations.
 */
#define VELMORA_SCRIPT_CALLS(NAME,TARGET) \
const Variable &run_ ## NAME(const char *name) { \
	return run(TARGET,name,0,nullptr); \
} \
const Variable &run_ ## NAME(const char *name,const Variable &a0) { \
	const Variable *args[] = { &a0 }; \
	return run(TARGET,name,1,args); \
} \
const Variable &run_ ## NAME(const char *name,const Variable &a0,const Variable &a1) { \
	const Variable *args[] = { &a0, &a1 }; \
	return run(TARGET,name,2,args); \
} \
const Variable &run_ ## NAME(const char *name,const Variable &a0,const Variable &a1,const Variable &a2) { \
	const Variable *args[] = { &a0, &a1, &a2 }; \
	return run(TARGET,name,3,args); \
} \
const Variable &run_ ## NAME(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3) { \
	const Variable *args[] = { &a0, &a1, &a2, &a3 }; \
	return run(TARGET,name,4,args); \
} \
const Variable &run_ ## NAME(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4) { \
	const Variable *args[] = { &a0, &a1, &a2, &a3, &a4 }; \
	return run(TARGET,name,5,args); \
} \
const Variable &run_ ## NAME(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5) { \
	const Variable *args[] = { &a0, &a1, &a2, &a3, &a4, &a5 }; \
	return run(TARGET,name,6,args); \
} \
const Variable &run_ ## NAME(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6) { \
	const Variable *args[] = { &a0, &a1, &a2, &a3, &a4, &a5, &a6 }; \
	return run(TARGET,name,7,args); \
} \
const Variable &run_ ## NAME(const char *name,const Variable &a0,const Variable &a1,const Variable &a2,const Variable &a3,const Variable &a4,const Variable &a5,const Variable &a6,const Variable &a7) { \
	const Variable *args[] = { &a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7 }; \
	return run(TARGET,name,8,args); \
} \
const Variable &get_ ## NAME(const char *name) { \
	return get(TARGET,name); \
} \
void set_ ## NAME(const char *name,const Variable &value) { \
	set(TARGET,name,value); \
} \
int is_ ## NAME(const char *name,int num_args) { \
	return is_function(TARGET,name,num_args); \
} \
void push_ ## NAME() { \
	push(TARGET); \
} \
void pop_ ## NAME() { \
	pop(TARGET); \
} \
int get_ ## NAME ## _depth() { \
	return TARGET.depth; \
}

VELMORA_SCRIPT_CALLS(system,system_target)
VELMORA_SCRIPT_CALLS(world,world_target)
VELMORA_SCRIPT_CALLS(editor,editor_target)

#undef VELMORA_SCRIPT_CALLS

/*
 */
int is_world_loaded() {
	return (find_interpreter(world_target) != nullptr);
}

int is_editor_loaded() {
	return (find_interpreter(editor_target) != nullptr);
}

} /* namespace Velmora */

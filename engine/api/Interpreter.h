/* Velmora::Interpreter: what a host program exports to the scripts.
 *
 * The host registers native functions, variables and classes (described by
 * the bases in ExternFunction.h, ExternVariable.h and ExternClass.h), library
 * names and preprocessor defines. Every script host that the engine creates
 * afterwards gets its own copy of each export; hosts that exist already do
 * not. Exports for the system script therefore go in before Engine::init,
 * and engine shut-down forgets them (register again before the next start).
 *
 * Conflicts are found when an interpreter is created: a second function with
 * the same name and argument count, a second variable, class or library of
 * the same name is logged there and ignored. The lookups here return the
 * host object last registered under a name.
 *
 * The host objects stay the host's and must outlive every interpreter.
 */

#ifndef __VELMORA_API_INTERPRETER_H__
#define __VELMORA_API_INTERPRETER_H__

#include "base/Base.h"
#include "api/Array.h"
#include "api/Variable.h"

// the engine's own interpreter
class Interpreter;

namespace Velmora {

class ExternFunctionBase;
class ExternVariableBase;
class ExternClassBase;

/*
 */
class VELMORA_API Interpreter {
		
	public:
		
		enum {
			// arguments of an exported function, constructor or member function
			MAX_ARGS = 8,
		};
		
		// a null name or object ends the process
		static void addExternFunction(const char *name,ExternFunctionBase *function);
		static void addExternVariable(const char *name,ExternVariableBase *variable);
		static void addExternClass(const char *name,ExternClassBase *description);
		// a dotted prefix such as "host.tools"
		static void addExternLibrary(const char *name);
		// a comma-separated list of names defined for every script loaded later
		static void addExternDefine(const char *name);
		
		// the host object last registered under the name, or null
		static ExternFunctionBase *getExternFunction(const char *name);
		static ExternVariableBase *getExternVariable(const char *name);
		static ExternClassBase *getExternClass(const char *name);
		
		/* A script passes one of its arrays to an exported function as the
		 * array's id (the argument's entry in the description is "[]"); these
		 * turn the id into a handle in the current interpreter. A value that
		 * is not an integer, an array of the other kind and an id that names
		 * no array are script errors.
		 */
		static ArrayVector getArrayVector(const Variable &id);
		static ArrayMap getArrayMap(const Variable &id);
		
		/* Engine side: the one argument array of every export call. A call
		 * pops its arguments into it (argument i into element i), runs the
		 * host code and empties it again, so its contents are valid during
		 * that call only, and only until the host calls into a script.
		 */
		static Variable *get_arguments();
		static Variable *pop_arguments(::Interpreter *interpreter,int num_args);
		static void clear_arguments(int num_args);
		
	private:
		
		Interpreter() = delete;
};

} /* namespace Velmora */

#endif /* __VELMORA_API_INTERPRETER_H__ */

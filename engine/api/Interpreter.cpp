/* Velmora::Interpreter: libraries, defines, array handles and the argument
 * array of export calls.
 *
 * The registration of functions, variables and classes lives beside their
 * adapters (ExternFunction.cpp, ExternVariable.cpp, ExternClassExport.cpp).
 */

#include "base/Log.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "api/Interpreter.h"

namespace Velmora {

/* Made at library load, freed at unload. Export calls empty the elements
 * they used before they return, so no element keeps a script reference
 * into an interpreter that might be gone by the next call.
 */
static Variable arguments[Interpreter::MAX_ARGS];

/******************************************************************************\
*
* Libraries and defines
*
\******************************************************************************/

/*
 */
void Interpreter::addExternLibrary(const char *name) {
	if(name == nullptr) ::Log::fatal("Velmora::Interpreter::addExternLibrary(): name is NULL\n");
	EngineInterpreter::addExternLibrary(name);
}

void Interpreter::addExternDefine(const char *name) {
	if(name == nullptr) ::Log::fatal("Velmora::Interpreter::addExternDefine(): name is NULL\n");
	EngineInterpreter::addExternDefine(name);
}

/******************************************************************************\
*
* Arrays
*
\******************************************************************************/

/* The id is resolved in the running interpreter, which checks it.
 */
ArrayVector Interpreter::getArrayVector(const Variable &id) {
	if(id.getType() != VARIABLE_INT) ::Interpreter::error("Velmora::Interpreter::getArrayVector(): unknown variable type\n");
	::Interpreter *interpreter = ::Interpreter::get();
	if(interpreter == nullptr) ::Interpreter::error("Velmora::Interpreter::getArrayVector(): interpreter is NULL\n");
	return ArrayVector(&interpreter->getArrayVector(id.get_variable().getInt()));
}

ArrayMap Interpreter::getArrayMap(const Variable &id) {
	if(id.getType() != VARIABLE_INT) ::Interpreter::error("Velmora::Interpreter::getArrayMap(): unknown variable type\n");
	::Interpreter *interpreter = ::Interpreter::get();
	if(interpreter == nullptr) ::Interpreter::error("Velmora::Interpreter::getArrayMap(): interpreter is NULL\n");
	return ArrayMap(&interpreter->getArrayMap(id.get_variable().getInt()));
}

/******************************************************************************\
*
* Arguments
*
\******************************************************************************/

/*
 */
Variable *Interpreter::get_arguments() {
	return arguments;
}

/* The compiler pushes a call's arguments last first, so the first pop is
 * the first argument. A count beyond the array would write past it.
 */
Variable *Interpreter::pop_arguments(::Interpreter *interpreter,int num_args) {
	if(num_args < 0 || num_args > MAX_ARGS) ::Interpreter::error("Velmora::Interpreter::pop_arguments(): bad number of arguments %d\n",num_args);
	for(int i = 0; i < num_args; i++) {
		arguments[i].get_variable() = *interpreter->popStack();
	}
	return arguments;
}

void Interpreter::clear_arguments(int num_args) {
	if(num_args < 0 || num_args > MAX_ARGS) num_args = MAX_ARGS;
	for(int i = 0; i < num_args; i++) {
		arguments[i].get_variable().setInt(0);
	}
}

} /* namespace Velmora */

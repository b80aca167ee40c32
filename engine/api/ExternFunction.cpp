/* Velmora::ExternFunctionBase, its adapter to the interpreter's function
 * binding, and the registration of exported functions.
 *
 * The adapters made for the script host's list are never handed back by it;
 * the library keeps every adapter it made and frees them when it unloads.
 * The clones inside an interpreter belong to that interpreter.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Map.h"
#include "base/String.h"
#include "base/Vector.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"
#include "api/ExternFunction.h"
#include "api/Interpreter.h"

namespace Velmora {

/******************************************************************************\
*
* ExternFunctionExport
*
\******************************************************************************/

/*
 */
class ExternFunctionExport : public ::ExternFunctionBase {
		
	public:
		
		explicit ExternFunctionExport(Velmora::ExternFunctionBase *function) : num_args(function->get_num_args()), args(function->get_args()), function(function) { }
		~ExternFunctionExport() override { }
		
		// the host object may have changed its description since
		::ExternFunctionBase *clone() const override {
			return new ExternFunctionExport(function);
		}
		
		int get_num_args() const override { return num_args; }
		const String &get_args() const override { return args; }
		
		String get_info(const char *name) const override {
			return String::format("unknown %s(unknown);\n",name);
		}
		
		void run(::Interpreter *interpreter) const override {
			Variable ret;
			try {
				Variable *arguments = Interpreter::pop_arguments(interpreter,num_args);
				ret = function->run(arguments);
			} catch(...) {
				Interpreter::clear_arguments(num_args);
				throw;
			}
			Interpreter::clear_arguments(num_args);
			interpreter->pushStack(ret.get_variable());
		}
		
	private:
		
		int num_args;
		String args;
		// inside the adapter the plain name is the interpreter's base
		Velmora::ExternFunctionBase *function;
};

/* Every adapter that get_export made, freed at unload.
 */
struct ExternFunctionExports {
	~ExternFunctionExports() {
		for(int i = 0; i < exports.size(); i++) delete exports[i];
		exports.destroy();
	}
	Vector<ExternFunctionExport*> exports;
};

static Vector<ExternFunctionExport*> &get_exports() {
	static ExternFunctionExports exports;
	return exports.exports;
}

static Map<String,ExternFunctionBase*> &get_functions() {
	static Map<String,ExternFunctionBase*> functions;
	return functions;
}

/******************************************************************************\
*
* ExternFunctionBase
*
\******************************************************************************/

/*
 */
ExternFunctionBase::ExternFunctionBase(int num_args,const char *args) : num_args(num_args) {
	memset(this->args,0,sizeof(this->args));
	if(args) strncpy(this->args,args,sizeof(this->args) - 1);
}

ExternFunctionBase::~ExternFunctionBase() {
	
}

int ExternFunctionBase::get_num_args() const {
	return num_args;
}

const char *ExternFunctionBase::get_args() const {
	return args;
}

ExternFunctionExport *ExternFunctionBase::get_export() {
	ExternFunctionExport *ret = new ExternFunctionExport(this);
	get_exports().append(ret);
	return ret;
}

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/* A second registration under a name replaces the lookup's entry and still
 * enters the script host's list: the interpreters decide about conflicts.
 */
void Interpreter::addExternFunction(const char *name,ExternFunctionBase *function) {
	if(name == nullptr) ::Log::fatal("Velmora::Interpreter::addExternFunction(): name is NULL\n");
	if(function == nullptr) ::Log::fatal("Velmora::Interpreter::addExternFunction(): \"%s\" function is NULL\n",name);
	EngineInterpreter::addExternFunction(name,function->get_export());
	get_functions().append(String(name),function);
}

ExternFunctionBase *Interpreter::getExternFunction(const char *name) {
	if(name == nullptr) return nullptr;
	Map<String,ExternFunctionBase*> &functions = get_functions();
	Map<String,ExternFunctionBase*>::Iterator it = functions.find(String(name));
	if(it == functions.end()) return nullptr;
	return it->data;
}

} /* namespace Velmora */

/* Velmora::ExternVariableBase, its adapter to the interpreter's variable
 * binding, and the registration of exported variables.
 *
 * As with functions, the library keeps every adapter it made and frees them
 * when it unloads; the clones inside an interpreter belong to it.
 */

#include "base/Log.h"
#include "base/Map.h"
#include "base/String.h"
#include "base/Vector.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"
#include "api/ExternVariable.h"
#include "api/Interpreter.h"

namespace Velmora {

/******************************************************************************\
*
* ExternVariableExport
*
\******************************************************************************/

/* Each read asks the host for the current value.
 */
class ExternVariableExport : public ::ExternVariableBase {
		
	public:
		
		explicit ExternVariableExport(Velmora::ExternVariableBase *variable) : variable(variable) { }
		~ExternVariableExport() override { }
		
		::ExternVariableBase *clone() const override {
			return new ExternVariableExport(variable);
		}
		
		String get_info(const char *name) const override {
			return String::format("unknown %s;\n",name);
		}
		
		void push(::Interpreter *interpreter) const override {
			Variable value = variable->getValue();
			interpreter->pushStack(value.get_variable());
		}
		
		// the index on top of the stack becomes the element at it
		void push_element(::Interpreter *interpreter) const override {
			Variable value = variable->getValue();
			::Variable *top = interpreter->topStack();
			value.get_variable().getElement(*top,*top);
		}
		
		void push_swizzle(::Interpreter *interpreter,int swizzle) const override {
			Variable value = variable->getValue();
			::Variable *slot = interpreter->pushStack();
			value.get_variable().getSwizzle(*slot,swizzle);
		}
		
	private:
		
		// inside the adapter the plain name is the interpreter's base
		Velmora::ExternVariableBase *variable;
};

/* Every adapter that get_export made, freed at unload.
 */
struct ExternVariableExports {
	~ExternVariableExports() {
		for(int i = 0; i < exports.size(); i++) delete exports[i];
		exports.destroy();
	}
	Vector<ExternVariableExport*> exports;
};

static Vector<ExternVariableExport*> &get_exports() {
	static ExternVariableExports exports;
	return exports.exports;
}

static Map<String,ExternVariableBase*> &get_variables() {
	static Map<String,ExternVariableBase*> variables;
	return variables;
}

/******************************************************************************\
*
* ExternVariableBase
*
\******************************************************************************/

/*
 */
ExternVariableBase::ExternVariableBase() {
	
}

ExternVariableBase::~ExternVariableBase() {
	
}

ExternVariableExport *ExternVariableBase::get_export() {
	ExternVariableExport *ret = new ExternVariableExport(this);
	get_exports().append(ret);
	return ret;
}

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
void Interpreter::addExternVariable(const char *name,ExternVariableBase *variable) {
	if(name == nullptr) ::Log::fatal("Velmora::Interpreter::addExternVariable(): name is NULL\n");
	if(variable == nullptr) ::Log::fatal("Velmora::Interpreter::addExternVariable(): \"%s\" variable is NULL\n",name);
	EngineInterpreter::addExternVariable(name,variable->get_export());
	get_variables().append(String(name),variable);
}

ExternVariableBase *Interpreter::getExternVariable(const char *name) {
	if(name == nullptr) return nullptr;
	Map<String,ExternVariableBase*> &variables = get_variables();
	Map<String,ExternVariableBase*>::Iterator it = variables.find(String(name));
	if(it == variables.end()) return nullptr;
	return it->data;
}

} /* namespace Velmora */

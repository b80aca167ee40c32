/* Velmora::ExternVariableBase: a native value that the host exports to the
 * scripts (Velmora::Interpreter::addExternVariable).
 *
 * Scripts only read it: every read, element (v[1]) and swizzle (v.y) asks
 * getValue for the current value. ExternVariable<T> binds a native variable
 * by address; the variable must outlive every interpreter.
 */

#ifndef __VELMORA_API_EXTERN_VARIABLE_H__
#define __VELMORA_API_EXTERN_VARIABLE_H__

#include "base/Base.h"
#include "api/ExternConvert.h"
#include "api/Variable.h"

namespace Velmora {

class ExternVariableExport;

/*
 */
class VELMORA_API ExternVariableBase {
		
	public:
		
		ExternVariableBase();
		virtual ~ExternVariableBase();
		
		virtual Variable getValue() = 0;
		
		// engine side: a new adapter over this object on every call
		ExternVariableExport *get_export();
		
	private:
		
		ExternVariableBase(const ExternVariableBase&) = delete;
		ExternVariableBase &operator=(const ExternVariableBase&) = delete;
};

/******************************************************************************\
*
* Host-side bindings
*
\******************************************************************************/

/* A live view of a native variable.
 */
template <class T> class ExternVariable : public ExternVariableBase {
		
	public:
		
		explicit ExternVariable(const T *variable) : variable(variable) { }
		
		Variable getValue() override {
			return ExternResult<typename ExternStrip<T>::Type>::make(*variable);
		}
		
	private:
		
		const T *variable;
};

/* The factory gives a new binding owned by the caller.
 */
template <class T> ExternVariableBase *MakeExternVariable(const T *variable) {
	return new ExternVariable<T>(variable);
}

} /* namespace Velmora */

#endif /* __VELMORA_API_EXTERN_VARIABLE_H__ */

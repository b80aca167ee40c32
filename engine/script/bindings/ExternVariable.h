/* Variable and constant bindings.
 *
 * ExternVariable<T>: a live view of a native variable; every script read sees
 * its value at that moment. The variable is not owned and must outlive the
 * binding. ExternConstant<int>: an integer fixed at registration.
 *
 * Scripts never assign either: the interface has no write operation.
 */

#ifndef __VELMORA_EXTERN_VARIABLE_H__
#define __VELMORA_EXTERN_VARIABLE_H__

#include "script/bindings/ExternBase.h"
#include "script/bindings/ExternConvert.h"

/* The element and swizzle reads work on a temporary copy of the value, so
 * that the Variable operations give their own errors.
 */
class ExternVariableReader {
		
	public:
		
		// the index on top of the stack is replaced by the element at it
		static void push_element(Interpreter *interpreter,const Variable &value) {
			Variable *top = interpreter->topStack();
			value.getElement(*top,*top);
		}
		
		static void push_swizzle(Interpreter *interpreter,const Variable &value,int swizzle) {
			Variable *slot = interpreter->pushStack();
			value.getSwizzle(*slot,swizzle);
		}
};

/******************************************************************************\
*
* ExternVariable
*
\******************************************************************************/

/*
 */
template <class T> class ExternVariable : public ExternVariableBase {
		
	public:
		
		explicit ExternVariable(const T *variable) : variable(variable) { }
		~ExternVariable() override { }
		
		ExternVariableBase *clone() const override {
			return new ExternVariable(variable);
		}
		
		String get_info(const char *name) const override {
			return String::format("%s %s;\n",ExternTypeName<T>::get(),name);
		}
		
		void push(Interpreter *interpreter) const override {
			ExternResult<T>::set(*interpreter->pushStack(),*variable);
		}
		
		void push_element(Interpreter *interpreter) const override {
			Variable value;
			ExternResult<T>::set(value,*variable);
			ExternVariableReader::push_element(interpreter,value);
		}
		
		void push_swizzle(Interpreter *interpreter,int swizzle) const override {
			Variable value;
			ExternResult<T>::set(value,*variable);
			ExternVariableReader::push_swizzle(interpreter,value,swizzle);
		}
		
	private:
		
		const T *variable;
};

/******************************************************************************\
*
* ExternConstant
*
\******************************************************************************/

/*
 */
template <class T> class ExternConstant;

template <> class ExternConstant<int> : public ExternVariableBase {
		
	public:
		
		explicit ExternConstant(int value) : value(value) { }
		~ExternConstant() override { }
		
		ExternVariableBase *clone() const override {
			return new ExternConstant(value);
		}
		
		String get_info(const char *name) const override {
			return String::format("int %s;\n",name);
		}
		
		void push(Interpreter *interpreter) const override {
			interpreter->pushStack()->setInt(value);
		}
		
		void push_element(Interpreter *interpreter) const override {
			Variable v(value);
			ExternVariableReader::push_element(interpreter,v);
		}
		
		void push_swizzle(Interpreter *interpreter,int swizzle) const override {
			Variable v(value);
			ExternVariableReader::push_swizzle(interpreter,v,swizzle);
		}
		
	private:
		
		int value;
};

/*
 */
template <class T> ExternVariableBase *MakeExternConstant(T value);

template <> inline ExternVariableBase *MakeExternConstant<int>(int value) {
	return new ExternConstant<int>(value);
}

#endif /* __VELMORA_EXTERN_VARIABLE_H__ */

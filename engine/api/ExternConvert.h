/* Host-side conversions between Velmora::Variable and native types, used by
 * the templates that describe exported functions, variables and classes.
 *
 * Arguments: integers (int, unsigned, short, char, bool), float and double,
 * const char*, the public math types, Variable, ArrayVector and ArrayMap (the
 * script passes the array's id: describe the argument with "[]"), pointers to
 * exported classes and references to them (a null object is then an error).
 *
 * Results: the same value types, and pointers to exported classes, which the
 * scripts see as objects they do not own (a null pointer reads as 0).
 *
 * Failed conversions are script errors: they end the script call.
 */

#ifndef __VELMORA_API_EXTERN_CONVERT_H__
#define __VELMORA_API_EXTERN_CONVERT_H__

#include <stddef.h>
#include <typeinfo>
#include <type_traits>
#include <utility>

#include "base/Base.h"
#include "api/Array.h"
#include "api/Interpreter.h"
#include "api/MathLib.h"
#include "api/Variable.h"

namespace Velmora {

/* The argument and result types without reference and top-level const.
 */
template <class T> struct ExternStrip {
	typedef typename std::remove_cv<typename std::remove_reference<T>::type>::type Type;
};

/******************************************************************************\
*
* Arguments
*
\******************************************************************************/

/* The primary template takes references to exported classes.
 */
template <class T> struct ExternArgument {
	static_assert(std::is_class<T>::value,"unsupported argument type of an exported function");
	static T &get(const Variable &value) {
		T *object = static_cast<T*>(value.getExternClassObject(typeid(T*)));
		if(object == nullptr) throw "Velmora::ExternArgument::get(): object is NULL\n";
		return *object;
	}
};

template <class T> struct ExternArgument<T*> {
	typedef typename std::remove_cv<T>::type Class;
	static_assert(std::is_class<Class>::value,"unsupported argument type of an exported function");
	static T *get(const Variable &value) {
		return static_cast<T*>(value.getExternClassObject(typeid(Class*)));
	}
};

#define VELMORA_API_EXTERN_ARGUMENT(TYPE,RESULT,CODE) \
	template <> struct ExternArgument<TYPE> { \
		static RESULT get(const Variable &value) { return CODE; } \
	};

VELMORA_API_EXTERN_ARGUMENT(int,int,value.getInt())
VELMORA_API_EXTERN_ARGUMENT(unsigned int,unsigned int,(unsigned int)value.getInt())
VELMORA_API_EXTERN_ARGUMENT(short,short,(short)value.getInt())
VELMORA_API_EXTERN_ARGUMENT(unsigned short,unsigned short,(unsigned short)value.getInt())
VELMORA_API_EXTERN_ARGUMENT(char,char,(char)value.getInt())
VELMORA_API_EXTERN_ARGUMENT(unsigned char,unsigned char,(unsigned char)value.getInt())
VELMORA_API_EXTERN_ARGUMENT(bool,bool,(value.getInt() != 0))
VELMORA_API_EXTERN_ARGUMENT(float,float,value.getFloat())
VELMORA_API_EXTERN_ARGUMENT(double,double,(double)value.getFloat())
VELMORA_API_EXTERN_ARGUMENT(const char*,const char*,value.getString())
VELMORA_API_EXTERN_ARGUMENT(vec3,const vec3&,value.getVec3())
VELMORA_API_EXTERN_ARGUMENT(vec4,const vec4&,value.getVec4())
VELMORA_API_EXTERN_ARGUMENT(mat4,const mat4&,value.getMat4())
VELMORA_API_EXTERN_ARGUMENT(quat,const quat&,value.getQuat())
VELMORA_API_EXTERN_ARGUMENT(Variable,const Variable&,value)
VELMORA_API_EXTERN_ARGUMENT(ArrayVector,ArrayVector,Interpreter::getArrayVector(value))
VELMORA_API_EXTERN_ARGUMENT(ArrayMap,ArrayMap,Interpreter::getArrayMap(value))

#undef VELMORA_API_EXTERN_ARGUMENT

/******************************************************************************\
*
* Results
*
\******************************************************************************/

/* The primary template takes pointers to exported classes.
 */
template <class T> struct ExternResult {
	static_assert(std::is_pointer<T>::value,"unsupported result type of an exported function");
	typedef typename std::remove_cv<typename std::remove_pointer<T>::type>::type Class;
	static_assert(std::is_class<Class>::value,"unsupported result type of an exported function");
	static Variable make(T value) {
		if(value == nullptr) return Variable();
		return Variable(typeid(Class*),const_cast<Class*>(value),0,0);
	}
};

#define VELMORA_API_EXTERN_RESULT(TYPE,CODE) \
	template <> struct ExternResult<TYPE> { \
		static Variable make(const TYPE &value) { return CODE; } \
	};

VELMORA_API_EXTERN_RESULT(int,Variable(value))
VELMORA_API_EXTERN_RESULT(unsigned int,Variable((int)value))
VELMORA_API_EXTERN_RESULT(short,Variable((int)value))
VELMORA_API_EXTERN_RESULT(unsigned short,Variable((int)value))
VELMORA_API_EXTERN_RESULT(char,Variable((int)value))
VELMORA_API_EXTERN_RESULT(unsigned char,Variable((int)value))
VELMORA_API_EXTERN_RESULT(bool,Variable((int)value))
VELMORA_API_EXTERN_RESULT(float,Variable(value))
VELMORA_API_EXTERN_RESULT(double,Variable((float)value))
VELMORA_API_EXTERN_RESULT(vec3,Variable(value))
VELMORA_API_EXTERN_RESULT(vec4,Variable(value))
VELMORA_API_EXTERN_RESULT(mat4,Variable(value))
VELMORA_API_EXTERN_RESULT(quat,Variable(value))
VELMORA_API_EXTERN_RESULT(Variable,value)

#undef VELMORA_API_EXTERN_RESULT

// a null text reads as the integer 0, the script's null string
template <> struct ExternResult<const char*> {
	static Variable make(const char *value) {
		if(value == nullptr) return Variable();
		return Variable(value);
	}
};
template <> struct ExternResult<char*> : public ExternResult<const char*> { };

/******************************************************************************\
*
* Calls
*
\******************************************************************************/

/* Runs a native call and converts its result; a call without a result gives
 * the integer 0.
 */
template <class R> struct ExternCall {
	template <class F> static Variable run(F &&call) {
		return ExternResult<typename ExternStrip<R>::Type>::make(call());
	}
};

template <> struct ExternCall<void> {
	template <class F> static Variable run(F &&call) {
		call();
		return Variable();
	}
};

/* Argument i of the native call is element i of the argument array.
 */
template <class A> inline decltype(auto) ExternGetArgument(const Variable &value) {
	return ExternArgument<typename ExternStrip<A>::Type>::get(value);
}

template <class... A,class F,size_t... I> inline decltype(auto) ExternApplyIndexed(F &&func,const Variable *args,std::index_sequence<I...>) {
	(void)args;
	return func(ExternGetArgument<A>(args[I])...);
}

// the native result itself
template <class... A,class F> inline decltype(auto) ExternApply(F &&func,const Variable *args) {
	static_assert(sizeof...(A) <= Interpreter::MAX_ARGS,"exported functions take at most 8 arguments");
	return ExternApplyIndexed<A...>(std::forward<F>(func),args,std::index_sequence_for<A...>());
}

// the result as a script value
template <class R,class... A,class F> inline Variable ExternInvoke(F &&func,const Variable *args) {
	return ExternCall<R>::run([&]() -> R { return ExternApply<A...>(func,args); });
}

} /* namespace Velmora */

#endif /* __VELMORA_API_EXTERN_CONVERT_H__ */

/* Conversion between script values and native arguments and results, the
 * type names printed in prototypes, and the call sequence that the function,
 * constructor and member bindings share.
 *
 * Calling contract: the first argument is on top of the value stack. The
 * arguments are popped first argument first and each is converted right after
 * its pop; a popped slot keeps its value until written again, so converted
 * pointers into it stay valid during the native call. The one result is then
 * written into the slot that pushStack gives, the slot of the last argument.
 */

#ifndef __VELMORA_EXTERN_CONVERT_H__
#define __VELMORA_EXTERN_CONVERT_H__

#include <typeinfo>
#include <type_traits>
#include <utility>

#include "base/String.h"
#include "base/TypeInfo.h"
#include "math/MathLib.h"
#include "script/Interpreter.h"
#include "script/Variable.h"

/******************************************************************************\
*
* Type lists and dispatch tags
*
\******************************************************************************/

/* The native types of a binding: for functions with a result the result type
 * first, then the argument types in order.
 */
template <class... T> struct TypeList { };
struct TypeListEnd { };

template <int N> struct IntToType { enum { value = N }; };
template <class T> struct TypeToType { typedef T Type; };

/******************************************************************************\
*
* Type names
*
\******************************************************************************/

/* Bound classes and other types print the platform's run-time name of the
 * type without reference and top-level const.
 */
template <class T> struct ExternTypeName {
	static const char *get() { return typeid(typename std::remove_cv<typename std::remove_reference<T>::type>::type).name(); }
};

#define VELMORA_EXTERN_TYPE_NAME(TYPE,NAME) \
	template <> struct ExternTypeName<TYPE> { static const char *get() { return NAME; } };

VELMORA_EXTERN_TYPE_NAME(void,"void")
VELMORA_EXTERN_TYPE_NAME(int,"int")
VELMORA_EXTERN_TYPE_NAME(unsigned int,"int")
VELMORA_EXTERN_TYPE_NAME(short,"int")
VELMORA_EXTERN_TYPE_NAME(unsigned short,"int")
VELMORA_EXTERN_TYPE_NAME(char,"int")
VELMORA_EXTERN_TYPE_NAME(float,"float")
VELMORA_EXTERN_TYPE_NAME(const float*,"float[]")
VELMORA_EXTERN_TYPE_NAME(const char*,"string")
VELMORA_EXTERN_TYPE_NAME(String,"string")
VELMORA_EXTERN_TYPE_NAME(const String&,"string")
VELMORA_EXTERN_TYPE_NAME(vec3,"vec3")
VELMORA_EXTERN_TYPE_NAME(const vec3&,"vec3")
VELMORA_EXTERN_TYPE_NAME(vec4,"vec4")
VELMORA_EXTERN_TYPE_NAME(const vec4&,"vec4")
VELMORA_EXTERN_TYPE_NAME(mat4,"mat4")
VELMORA_EXTERN_TYPE_NAME(const mat4&,"mat4")
VELMORA_EXTERN_TYPE_NAME(quat,"quat")
VELMORA_EXTERN_TYPE_NAME(const quat&,"quat")
VELMORA_EXTERN_TYPE_NAME(Variable,"variable")
VELMORA_EXTERN_TYPE_NAME(const Variable&,"variable")

#undef VELMORA_EXTERN_TYPE_NAME

/* The argument types joined by commas without spaces.
 */
template <class... A> struct ExternTypeNames {
	static String get() {
		String ret;
		const char *names[] = { ExternTypeName<A>::get()..., nullptr };
		for(int i = 0; i < (int)sizeof...(A); i++) {
			if(i) ret += ',';
			ret += names[i];
		}
		return ret;
	}
};

/******************************************************************************\
*
* Arguments
*
\******************************************************************************/

/* Each holder pops its value and converts it in its constructor; get() gives
 * the native argument.
 */
template <class A> struct ExternArgument {
	
	typedef typename std::remove_reference<A>::type NoRef;
	typedef typename std::remove_cv<typename std::remove_pointer<NoRef>::type>::type Class;
	
	static_assert(std::is_pointer<A>::value || std::is_reference<A>::value,"unsupported argument type of a script binding");
	static_assert(std::is_class<Class>::value,"unsupported argument type of a script binding");
	
	explicit ExternArgument(Interpreter *interpreter) {
		const Variable &value = *interpreter->popStack();
		object = static_cast<Class*>(value.getExternClassObject(TypeInfo(typeid(Class*))));
		// a reference parameter needs a live object
		if(std::is_reference<A>::value && object == nullptr) {
			Interpreter::error("Variable::getExternClassObject(): %s object is NULL\n",typeid(Class*).name());
		}
	}
	
	template <class P = A> typename std::enable_if<std::is_pointer<P>::value,P>::type get() const { return object; }
	template <class P = A> typename std::enable_if<std::is_reference<P>::value,P>::type get() const { return *object; }
	
	Class *object;
};

#define VELMORA_EXTERN_INT_ARGUMENT(TYPE) \
	template <> struct ExternArgument<TYPE> { \
		explicit ExternArgument(Interpreter *interpreter) : value((TYPE)interpreter->popStack()->getIntSafe()) { } \
		TYPE get() const { return value; } \
		TYPE value; \
	};

VELMORA_EXTERN_INT_ARGUMENT(int)
VELMORA_EXTERN_INT_ARGUMENT(unsigned int)
VELMORA_EXTERN_INT_ARGUMENT(short)
VELMORA_EXTERN_INT_ARGUMENT(unsigned short)
VELMORA_EXTERN_INT_ARGUMENT(char)

#undef VELMORA_EXTERN_INT_ARGUMENT

template <> struct ExternArgument<float> {
	explicit ExternArgument(Interpreter *interpreter) : value(interpreter->popStack()->getFloatSafe()) { }
	float get() const { return value; }
	float value;
};

template <> struct ExternArgument<const float*> {
	explicit ExternArgument(Interpreter *interpreter) : value(interpreter->popStack()->getFloatArraySafe()) { }
	const float *get() const { return value; }
	const float *value;
};

template <> struct ExternArgument<const char*> {
	explicit ExternArgument(Interpreter *interpreter) : value(interpreter->popStack()->getStringSafe()) { }
	const char *get() const { return value; }
	const char *value;
};

template <> struct ExternArgument<const String&> {
	explicit ExternArgument(Interpreter *interpreter) : value(interpreter->popStack()->getStringSafe()) { }
	const String &get() const { return value; }
	String value;
};

// vectors, matrices and quaternions are passed by reference into the popped slot
#define VELMORA_EXTERN_REF_ARGUMENT(TYPE,GETTER) \
	template <> struct ExternArgument<TYPE> { \
		explicit ExternArgument(Interpreter *interpreter) : value(&interpreter->popStack()->GETTER()) { } \
		const TYPE &get() const { return *value; } \
		const TYPE *value; \
	}; \
	template <> struct ExternArgument<const TYPE&> : public ExternArgument<TYPE> { \
		explicit ExternArgument(Interpreter *interpreter) : ExternArgument<TYPE>(interpreter) { } \
	};

VELMORA_EXTERN_REF_ARGUMENT(vec3,getVec3Safe)
VELMORA_EXTERN_REF_ARGUMENT(vec4,getVec4Safe)
VELMORA_EXTERN_REF_ARGUMENT(mat4,getMat4Safe)
VELMORA_EXTERN_REF_ARGUMENT(quat,getQuatSafe)

#undef VELMORA_EXTERN_REF_ARGUMENT

template <> struct ExternArgument<const mat3&> {
	explicit ExternArgument(Interpreter *interpreter) : value(interpreter->popStack()->getMat4Safe()) { }
	const mat3 &get() const { return value; }
	mat3 value;
};

template <> struct ExternArgument<const Variable&> {
	explicit ExternArgument(Interpreter *interpreter) : value(interpreter->popStack()) { }
	const Variable &get() const { return *value; }
	const Variable *value;
};

/* All arguments of a call. Base classes are constructed in declaration order,
 * so the arguments are popped and converted first argument first.
 */
template <size_t I,class A> struct ExternArgumentLeaf {
	explicit ExternArgumentLeaf(Interpreter *interpreter) : argument(interpreter) { }
	ExternArgument<A> argument;
};

template <class Indices,class... A> struct ExternArgumentList;

template <size_t... I,class... A> struct ExternArgumentList<std::index_sequence<I...>,A...> : public ExternArgumentLeaf<I,A>... {
	
	explicit ExternArgumentList(Interpreter *interpreter) : ExternArgumentLeaf<I,A>(interpreter)... {
		(void)interpreter;
	}
	
	template <class F> decltype(auto) call(F &&func) const {
		return func(static_cast<const ExternArgumentLeaf<I,A>&>(*this).argument.get()...);
	}
	template <class F,class First> decltype(auto) call(F &&func,First &&first) const {
		return func(std::forward<First>(first),static_cast<const ExternArgumentLeaf<I,A>&>(*this).argument.get()...);
	}
};

template <class... A> using ExternArguments = ExternArgumentList<std::index_sequence_for<A...>,A...>;

/******************************************************************************\
*
* Results
*
\******************************************************************************/

/* Writes a native result into a value. Bound-class pointers are found in, or
 * added to, the object table of their class; they are neither owned nor managed.
 */
template <class R> struct ExternResult {
	
	typedef typename std::remove_cv<typename std::remove_pointer<R>::type>::type Class;
	static_assert(std::is_pointer<R>::value && std::is_class<Class>::value,"unsupported result type of a script binding");
	
	static void set(Variable &ret,R value) {
		if(value == nullptr) {
			// a null result is the null reference of its class: the table does not grow
			Interpreter *interpreter = Interpreter::get();
			int id = (interpreter) ? interpreter->findExternClass(TypeInfo(typeid(Class*))) : -1;
			if(id == -1) Interpreter::error("Variable::setExternClassObject(): can't find %s extern class\n",typeid(Class*).name());
			ret.setExternClass(id,-1,-1);
			return;
		}
		ret.setExternClassObject(TypeInfo(typeid(Class*)),const_cast<Class*>(value),0,0);
	}
};

#define VELMORA_EXTERN_RESULT(TYPE,CODE) \
	template <> struct ExternResult<TYPE> { \
		static void set(Variable &ret,TYPE value) { CODE; } \
	};

VELMORA_EXTERN_RESULT(int,ret.setInt(value))
VELMORA_EXTERN_RESULT(unsigned int,ret.setInt((int)value))
VELMORA_EXTERN_RESULT(short,ret.setInt(value))
VELMORA_EXTERN_RESULT(unsigned short,ret.setInt(value))
VELMORA_EXTERN_RESULT(char,ret.setInt(value))
VELMORA_EXTERN_RESULT(float,ret.setFloat(value))
VELMORA_EXTERN_RESULT(const char*,ret.setString(value))
VELMORA_EXTERN_RESULT(const String&,ret.setString(value))
VELMORA_EXTERN_RESULT(const vec3&,ret.setVec3(value))
VELMORA_EXTERN_RESULT(const vec4&,ret.setVec4(value))
VELMORA_EXTERN_RESULT(const mat4&,ret.setMat4(value))
VELMORA_EXTERN_RESULT(const mat3&,ret.setMat4(mat4(value)))
VELMORA_EXTERN_RESULT(const quat&,ret.setQuat(value))
VELMORA_EXTERN_RESULT(const Variable&,ret.set(value))

#undef VELMORA_EXTERN_RESULT

template <> struct ExternResult<String> : public ExternResult<const String&> { };
template <> struct ExternResult<StringStack> : public ExternResult<const String&> { };
template <> struct ExternResult<vec3> : public ExternResult<const vec3&> { };
template <> struct ExternResult<vec4> : public ExternResult<const vec4&> { };
template <> struct ExternResult<mat4> : public ExternResult<const mat4&> { };
template <> struct ExternResult<mat3> : public ExternResult<const mat3&> { };
template <> struct ExternResult<quat> : public ExternResult<const quat&> { };
template <> struct ExternResult<Variable> : public ExternResult<const Variable&> { };

/* Runs a native call and pushes its converted result; a call without a
 * result pushes int 0. The slot is taken only after the call returns.
 */
template <class R> struct ExternCall {
	template <class F> static void run(Interpreter *interpreter,F &&call) {
		// a temporary result (String, StringStack, Variable) dies after the copy
		R ret = call();
		ExternResult<R>::set(*interpreter->pushStack(),ret);
	}
};

template <> struct ExternCall<void> {
	template <class F> static void run(Interpreter *interpreter,F &&call) {
		call();
		interpreter->pushStack()->setInt(0);
	}
};

#endif /* __VELMORA_EXTERN_CONVERT_H__ */

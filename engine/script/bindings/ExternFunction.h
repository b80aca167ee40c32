/* Function bindings.
 *
 * ExternFunction: a free native function whose result the binding converts.
 * ExternRetFunction: a free native function that writes its result itself
 *   into the Variable& it receives first (results whose type follows the
 *   arguments); that slot is the slot of its last argument.
 * ExternObjectFunction: a member function of one fixed native object.
 *
 * The factories return the binding as an ExternFunctionBase* owned by the
 * caller, normally handed at once to Interpreter::addExternFunction. The
 * function, the bound object and the member pointer are not owned.
 */

#ifndef __VELMORA_EXTERN_FUNCTION_H__
#define __VELMORA_EXTERN_FUNCTION_H__

#include <functional>

#include "script/bindings/ExternBase.h"
#include "script/bindings/ExternConvert.h"

template <class List,class F> class ExternFunction;
template <class List,class F> class ExternRetFunction;
template <class C,class List,class M> class ExternObjectFunction;

/******************************************************************************\
*
* ExternFunction
*
\******************************************************************************/

/*
 */
template <class R,class... A,class F> class ExternFunction<TypeList<R,A...>,F> : public ExternFunctionBase {
		
	public:
		
		ExternFunction(F func,const char *args = nullptr) : func(func), args(args) { }
		~ExternFunction() override { }
		
		ExternFunctionBase *clone() const override {
			return new ExternFunction(func,args.get());
		}
		
		int get_num_args() const override { return (int)sizeof...(A); }
		const String &get_args() const override { return args; }
		
		String get_info(const char *name) const override {
			return String::format("%s %s(%s);\n",ExternTypeName<R>::get(),name,ExternTypeNames<A...>::get().get());
		}
		
		void run(Interpreter *interpreter) const override {
			ExternArguments<A...> arguments(interpreter);
			ExternCall<R>::run(interpreter,[&]() -> R { return arguments.call(func); });
		}
		
	private:
		
		F func;
		String args;
};

/******************************************************************************\
*
* ExternRetFunction
*
\******************************************************************************/

/*
 */
template <class... A,class F> class ExternRetFunction<TypeList<A...>,F> : public ExternFunctionBase {
		
	public:
		
		ExternRetFunction(F func,const char *args = nullptr) : func(func), args(args) { }
		~ExternRetFunction() override { }
		
		ExternFunctionBase *clone() const override {
			return new ExternRetFunction(func,args.get());
		}
		
		int get_num_args() const override { return (int)sizeof...(A); }
		const String &get_args() const override { return args; }
		
		String get_info(const char *name) const override {
			return String::format("Variable %s(%s);\n",name,ExternTypeNames<A...>::get().get());
		}
		
		// the function reads its arguments before it writes the result slot
		void run(Interpreter *interpreter) const override {
			ExternArguments<A...> arguments(interpreter);
			Variable &ret = *interpreter->pushStack();
			arguments.call(func,ret);
		}
		
	private:
		
		F func;
		String args;
};

/******************************************************************************\
*
* ExternObjectFunction
*
\******************************************************************************/

/* The member may be virtual: the call dispatches on the object's dynamic type.
 * A free function that takes the object first binds the same way.
 */
template <class C,class R,class... A,class M> class ExternObjectFunction<C,TypeList<R,A...>,M> : public ExternFunctionBase {
		
	public:
		
		ExternObjectFunction(C *object,M func,const char *args = nullptr) : object(object), func(func), args(args) { }
		~ExternObjectFunction() override { }
		
		ExternFunctionBase *clone() const override {
			return new ExternObjectFunction(object,func,args.get());
		}
		
		int get_num_args() const override { return (int)sizeof...(A); }
		const String &get_args() const override { return args; }
		
		String get_info(const char *name) const override {
			return String::format("%s %s(%s);\n",ExternTypeName<R>::get(),name,ExternTypeNames<A...>::get().get());
		}
		
		void run(Interpreter *interpreter) const override {
			ExternArguments<A...> arguments(interpreter);
			C *o = object;
			M f = func;
			ExternCall<R>::run(interpreter,[&]() -> R {
				return arguments.call([o,f](auto&&... a) -> R { return std::invoke(f,o,std::forward<decltype(a)>(a)...); });
			});
		}
		
	private:
		
		C *object;
		M func;
		String args;
};

/******************************************************************************\
*
* Factories
*
\******************************************************************************/

/*
 */
template <class R,class... A> ExternFunctionBase *MakeExternFunction(R (*func)(A...),const char *args = nullptr) {
	return new ExternFunction<TypeList<R,A...>,R (*)(A...)>(func,args);
}

/* The leading Variable& is named in the template list for symmetry with the
 * function type; it is not a script argument.
 */
template <class V,class... A> ExternFunctionBase *MakeExternRetFunction(void (*func)(V,A...),const char *args = nullptr) {
	static_assert(std::is_same<V,Variable&>::value,"the first parameter receives the result");
	return new ExternRetFunction<TypeList<A...>,void (*)(Variable&,A...)>(func,args);
}

template <class C,class R,class... A> ExternFunctionBase *MakeExternObjectFunction(C *object,R (C::*func)(A...),const char *args = nullptr) {
	return new ExternObjectFunction<C,TypeList<R,A...>,R (C::*)(A...)>(object,func,args);
}

template <class C,class R,class... A> ExternFunctionBase *MakeExternObjectFunction(C *object,R (C::*func)(A...) const,const char *args = nullptr) {
	return new ExternObjectFunction<C,TypeList<R,A...>,R (C::*)(A...) const>(object,func,args);
}

template <class C,class R,class... A> ExternFunctionBase *MakeExternObjectFunction(C *object,R (*func)(C*,A...),const char *args = nullptr) {
	return new ExternObjectFunction<C,TypeList<R,A...>,R (*)(C*,A...)>(object,func,args);
}

#endif /* __VELMORA_EXTERN_FUNCTION_H__ */

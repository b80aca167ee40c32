/* Velmora::ExternFunctionBase: a native function that the host exports to the
 * scripts (Velmora::Interpreter::addExternFunction).
 *
 * The host derives from it and implements run, or lets the templates below
 * bind a plain function or a member function of one object. The argument
 * description is one comma-separated entry per argument: the source text of
 * a default value (used when a call passes fewer arguments), "[]" for a
 * script array passed by its id, or nothing; an empty description means no
 * defaults. A function takes at most Interpreter::MAX_ARGS (8) arguments.
 *
 * Errors raised inside run (conversions included) are script errors: the
 * running interpreter logs them and ends the script call.
 */

#ifndef __VELMORA_API_EXTERN_FUNCTION_H__
#define __VELMORA_API_EXTERN_FUNCTION_H__

#include "base/Base.h"
#include "api/ExternConvert.h"
#include "api/Variable.h"

namespace Velmora {

class ExternFunctionExport;

/*
 */
class VELMORA_API ExternFunctionBase {
		
	public:
		
		// keeps at most 127 characters of args; null means no description
		ExternFunctionBase(int num_args,const char *args);
		virtual ~ExternFunctionBase();
		
		// args points at the first of the call's arguments; a function
		// without a result returns Variable() (the integer 0)
		virtual Variable run(const Variable *args) = 0;
		
		int get_num_args() const;
		const char *get_args() const;
		
		// engine side: a new adapter over this object on every call
		ExternFunctionExport *get_export();
		
	private:
		
		ExternFunctionBase(const ExternFunctionBase&) = delete;
		ExternFunctionBase &operator=(const ExternFunctionBase&) = delete;
		
		int num_args;
		char args[128];
};

/******************************************************************************\
*
* Host-side bindings
*
\******************************************************************************/

/* A plain function R f(A...).
 */
template <class R,class... A> class ExternFunction : public ExternFunctionBase {
		
	public:
		
		typedef R (*Function)(A...);
		
		ExternFunction(Function func,const char *args = nullptr) : ExternFunctionBase((int)sizeof...(A),args), func(func) { }
		
		Variable run(const Variable *args) override {
			return ExternInvoke<R,A...>(func,args);
		}
		
	private:
		
		Function func;
};

/* A member function of one object; the object is not owned.
 */
template <class C,class M,class R,class... A> class ExternObjectFunction : public ExternFunctionBase {
		
	public:
		
		ExternObjectFunction(C *object,M func,const char *args = nullptr) : ExternFunctionBase((int)sizeof...(A),args), object(object), func(func) { }
		
		Variable run(const Variable *args) override {
			C *o = object;
			M f = func;
			return ExternInvoke<R,A...>([o,f](auto&&... a) -> R { return (o->*f)(std::forward<decltype(a)>(a)...); },args);
		}
		
	private:
		
		C *object;
		M func;
};

/* The factories give a new binding owned by the caller.
 */
template <class R,class... A> ExternFunctionBase *MakeExternFunction(R (*func)(A...),const char *args = nullptr) {
	return new ExternFunction<R,A...>(func,args);
}

template <class C,class R,class... A> ExternFunctionBase *MakeExternObjectFunction(C *object,R (C::*func)(A...),const char *args = nullptr) {
	return new ExternObjectFunction<C,R (C::*)(A...),R,A...>(object,func,args);
}

template <class C,class R,class... A> ExternFunctionBase *MakeExternObjectFunction(C *object,R (C::*func)(A...) const,const char *args = nullptr) {
	return new ExternObjectFunction<C,R (C::*)(A...) const,R,A...>(object,func,args);
}

} /* namespace Velmora */

#endif /* __VELMORA_API_EXTERN_FUNCTION_H__ */

/* Class member bindings that check index arguments before the native call.
 *
 * Native per-item members (surfaces, bones, vertices, material states...)
 * index their arrays without a test. A checked binding reads the chosen
 * arguments after conversion and raises a script error naming the member
 * and the number when one lies outside [min, count(object)), so a script
 * never reaches a native array with a bad index.
 */

#ifndef __VELMORA_EXTERN_CLASS_CHECKED_H__
#define __VELMORA_EXTERN_CLASS_CHECKED_H__

#include <type_traits>

#include "script/bindings/ExternClass.h"

/*
 */
template <class T> struct ExternIndexCheck {
	typedef int (*Count)(const T *object);
	const char *what;		// "surface", "bone", ...
	int positions;			// bit i: argument i is an index
	int min;				// the lowest accepted value (-1 where -1 means "all")
	Count count;
};

namespace extern_checked {

template <class X> int as_int(const X &x) {
	if constexpr(std::is_arithmetic<typename std::decay<X>::type>::value) return (int)x;
	else return 0;
}

template <class T,class... X> void check(const String &name,const ExternIndexCheck<T> &c,const T *object,const X&... x) {
	int position = 0;
	int bad = 0;
	int value = 0;
	auto test = [&](int v) {
		if(bad == 0 && (c.positions & (1 << position))) {
			if(v < c.min || v >= c.count(object)) {
				bad = 1;
				value = v;
			}
		}
		position++;
	};
	(test(as_int(x)),...);
	if(bad) Interpreter::error("%s(): bad %s number %d\n",name.get(),c.what,value);
}

} // namespace extern_checked

/*
 */
template <class T,class List,class F> class ExternClassCheckedFunction;

template <class T,class R,class... A,class F> class ExternClassCheckedFunction<T,TypeList<R,A...>,F> : public ExternClassFunctionBase<T> {
		
	public:
		
		ExternClassCheckedFunction(F func,const char *name,const ExternIndexCheck<T> &c,const char *args = nullptr) : func(func), name(name), c(c), args(args) { }
		~ExternClassCheckedFunction() override { }
		
		ExternClassFunctionBase<T> *clone() const override {
			return new ExternClassCheckedFunction(func,name.get(),c,args.get());
		}
		
		int get_num_args() const override { return (int)sizeof...(A); }
		const String &get_args() const override { return args; }
		
		String get_info(const char *n) const override {
			return String::format("\t%s %s(%s);\n",ExternTypeName<R>::get(),n,ExternTypeNames<A...>::get().get());
		}
		
		void run(T *object,Interpreter *interpreter) const override {
			ExternArguments<A...> arguments(interpreter);
			const String &n = name;
			const ExternIndexCheck<T> &ch = c;
			arguments.call([&](const auto&... a) { extern_checked::check(n,ch,static_cast<const T*>(object),a...); return 0; });
			F f = func;
			ExternCall<R>::run(interpreter,[&]() -> R {
				if constexpr(std::is_member_function_pointer<F>::value) {
					return arguments.call([object,f](auto&&... a) -> R { return (object->*f)(std::forward<decltype(a)>(a)...); });
				} else {
					return arguments.call(f,object);
				}
			});
		}
		
	private:
		
		F func;
		String name;
		ExternIndexCheck<T> c;
		String args;
};

/* Factories: a member of T or a native base, const or not, or a free
 * function taking the object first.
 */
template <class T,class B,class R,class... A>
ExternClassFunctionBase<T> *MakeExternClassCheckedFunction(R (B::*func)(A...),const char *name,const ExternIndexCheck<T> &c,const char *args = nullptr) {
	static_assert(std::is_base_of<B,T>::value,"the member must belong to the class or a native base");
	return new ExternClassCheckedFunction<T,TypeList<R,A...>,R (B::*)(A...)>(func,name,c,args);
}
template <class T,class B,class R,class... A>
ExternClassFunctionBase<T> *MakeExternClassCheckedFunction(R (B::*func)(A...) const,const char *name,const ExternIndexCheck<T> &c,const char *args = nullptr) {
	static_assert(std::is_base_of<B,T>::value,"the member must belong to the class or a native base");
	return new ExternClassCheckedFunction<T,TypeList<R,A...>,R (B::*)(A...) const>(func,name,c,args);
}
template <class T,class R,class... A>
ExternClassFunctionBase<T> *MakeExternClassCheckedFunction(R (*func)(T*,A...),const char *name,const ExternIndexCheck<T> &c,const char *args = nullptr) {
	return new ExternClassCheckedFunction<T,TypeList<R,A...>,R (*)(T*,A...)>(func,name,c,args);
}

#endif /* __VELMORA_EXTERN_CLASS_CHECKED_H__ */

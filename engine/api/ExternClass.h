/* Velmora::ExternClassBase: the description of a native class that the host
 * exports to the scripts (Velmora::Interpreter::addExternClass).
 *
 * The engine asks the description about the class (type, base classes,
 * constructors, member functions) and has it construct, destroy and call
 * objects; it keeps the tables of the objects that script values refer to
 * itself, one set per interpreter. Objects that scripts construct belong to
 * the scripts: they are destroyed (runDestructor) by the script's delete, by
 * their last reference when managed, or when the interpreter is cleared.
 *
 * A base class must itself be exported and start at the object's own address
 * (single inheritance, first base): pointers are passed on unchanged. The
 * engine reads a description when it is registered or first named as a
 * base: finish it before either.
 *
 * ExternClassFunctionBase and ExternClassConstructorBase are building blocks
 * for descriptions; ExternClass<T> puts them together for a native class T.
 *
 * The order of the virtual operations is fixed: compiled hosts rely on it.
 */

#ifndef __VELMORA_API_EXTERN_CLASS_H__
#define __VELMORA_API_EXTERN_CLASS_H__

#include <stdlib.h>
#include <typeinfo>

#include "base/Base.h"
#include "api/ExternConvert.h"
#include "api/Ptr.h"
#include "api/Variable.h"

namespace Velmora {

class Stream;
class ExternClassExport;

/******************************************************************************\
*
* ExternClassFunctionBase
*
\******************************************************************************/

/*
 */
class VELMORA_API ExternClassFunctionBase {
		
	public:
		
		// keeps at most 127 characters of each text; null gives an empty one
		ExternClassFunctionBase(const char *name,int num_args,const char *args);
		virtual ~ExternClassFunctionBase();
		
		// calls the member on the object with the argument array
		virtual Variable run(void *object,const Variable *args) = 0;
		
		const char *get_name() const;
		int get_num_args() const;
		const char *get_args() const;
		
	private:
		
		ExternClassFunctionBase(const ExternClassFunctionBase&) = delete;
		ExternClassFunctionBase &operator=(const ExternClassFunctionBase&) = delete;
		
		char name[128];
		int num_args;
		char args[128];
};

/******************************************************************************\
*
* ExternClassConstructorBase
*
\******************************************************************************/

/*
 */
class VELMORA_API ExternClassConstructorBase {
		
	public:
		
		ExternClassConstructorBase(int num_args,const char *args);
		virtual ~ExternClassConstructorBase();
		
		// a new object made from the argument array, or null
		virtual void *run(const Variable *args) = 0;
		
		int get_num_args() const;
		const char *get_args() const;
		
	private:
		
		ExternClassConstructorBase(const ExternClassConstructorBase&) = delete;
		ExternClassConstructorBase &operator=(const ExternClassConstructorBase&) = delete;
		
		int num_args;
		char args[128];
};

/******************************************************************************\
*
* ExternClassBase
*
\******************************************************************************/

/*
 */
class VELMORA_API ExternClassBase {
		
	public:
		
		ExternClassBase();
		// the engine's adapter of the description outlives it
		virtual ~ExternClassBase();
		
		// type identities of a pointer to the class and to the const class
		virtual const std::type_info &getClassType() const = 0;
		virtual const std::type_info &getConstClassType() const = 0;
		
		// objects that the scripts own, written with their state and made anew
		virtual int isSaveRestoreState() const = 0;
		virtual void saveState(Ptr<Stream> stream,void *object) const = 0;
		virtual void *restoreState(Ptr<Stream> stream) const = 0;
		
		// objects that the scripts do not own, written as a reference
		virtual int isSaveRestorePointer() const = 0;
		virtual void savePointer(Ptr<Stream> stream,void *object) const = 0;
		virtual void *restorePointer(Ptr<Stream> stream) const = 0;
		
		// exported base classes
		virtual int getNumBases() const = 0;
		virtual ExternClassBase *getBase(int index) const = 0;
		
		// constructors (not inherited)
		virtual int getNumConstructors() const = 0;
		virtual int getConstructorNumArgs(int index) const = 0;
		virtual const char *getConstructorArgs(int index) const = 0;
		virtual void *runConstructor(int index,const Variable *args) = 0;
		virtual void runDestructor(void *object) = 0;
		
		// the class's own member functions; those of the bases are inherited
		virtual int getNumFunctions() const = 0;
		virtual const char *getFunctionName(int index) const = 0;
		virtual int getFunctionNumArgs(int index) const = 0;
		virtual const char *getFunctionArgs(int index) const = 0;
		virtual Variable runFunction(void *object,int index,const Variable *args) = 0;
		
		// engine side: the description's one adapter, made on first use
		ExternClassExport *get_export();
		
	private:
		
		ExternClassBase(const ExternClassBase&) = delete;
		ExternClassBase &operator=(const ExternClassBase&) = delete;
		
		ExternClassExport *adapter;
};

/******************************************************************************\
*
* Host-side bindings
*
\******************************************************************************/

/* A growing list of owned or borrowed pointers, on the C heap so that the
 * host's and the engine's allocators never meet.
 */
template <class T> class ExternList {
		
	public:
		
		ExternList() : data(nullptr), num(0) { }
		~ExternList() { free(data); }
		
		int size() const { return num; }
		T *operator[](int index) const { return data[index]; }
		
		void append(T *item) {
			T **d = static_cast<T**>(realloc(data,sizeof(T*) * (num + 1)));
			if(d == nullptr) abort();
			data = d;
			data[num++] = item;
		}
		
	private:
		
		ExternList(const ExternList&) = delete;
		ExternList &operator=(const ExternList&) = delete;
		
		T **data;
		int num;
};

/* new T(A...) as a factory.
 */
template <class T,class... A> T *ExternClassNew(A... a) {
	return new T(std::forward<A>(a)...);
}

/* A constructor of T through a factory T *f(A...).
 */
template <class T,class... A> class ExternClassConstructor : public ExternClassConstructorBase {
		
	public:
		
		typedef T *(*Factory)(A...);
		
		ExternClassConstructor(Factory func,const char *args = nullptr) : ExternClassConstructorBase((int)sizeof...(A),args), func(func) { }
		
		void *run(const Variable *args) override {
			Factory f = func;
			return ExternApply<A...>([f](auto&&... a) -> T* { return f(std::forward<decltype(a)>(a)...); },args);
		}
		
	private:
		
		Factory func;
};

/* A member function R (T::*)(A...), const or not, or a free function
 * R f(T*, A...) that receives the object first.
 */
template <class T,class F,class R,class... A> class ExternClassFunction : public ExternClassFunctionBase {
		
	public:
		
		ExternClassFunction(const char *name,F func,const char *args = nullptr) : ExternClassFunctionBase(name,(int)sizeof...(A),args), func(func) { }
		
		Variable run(void *object,const Variable *args) override {
			T *o = static_cast<T*>(object);
			F f = func;
			return ExternInvoke<R,A...>([o,f](auto&&... a) -> R {
				if constexpr(std::is_member_function_pointer<F>::value) return (o->*f)(std::forward<decltype(a)>(a)...);
				else return f(o,std::forward<decltype(a)>(a)...);
			},args);
		}
		
	private:
		
		F func;
};

/* The description of a native class T: constructors, member functions and
 * base classes are added after construction and before registration. The
 * description owns its constructors and functions, not its bases. Objects
 * are destroyed with delete. Objects are not saved with a script state.
 */
template <class T> class ExternClass : public ExternClassBase {
		
	public:
		
		ExternClass() { }
		~ExternClass() override {
			for(int i = 0; i < constructors.size(); i++) delete constructors[i];
			for(int i = 0; i < functions.size(); i++) delete functions[i];
		}
		
		void addConstructor(ExternClassConstructorBase *constructor) { constructors.append(constructor); }
		void addFunction(ExternClassFunctionBase *function) { functions.append(function); }
		void addBaseClass(ExternClassBase *base) { bases.append(base); }
		
		// new T(A...)
		template <class... A> void addConstructor(const char *args = nullptr) {
			addConstructor(new ExternClassConstructor<T,A...>(&ExternClassNew<T,A...>,args));
		}
		template <class... A> void addConstructor(T *(*func)(A...),const char *args = nullptr) {
			addConstructor(new ExternClassConstructor<T,A...>(func,args));
		}
		
		// members of T or of a native base of T, and free functions taking T* first
		template <class B,class R,class... A> void addFunction(const char *name,R (B::*func)(A...),const char *args = nullptr) {
			static_assert(std::is_base_of<B,T>::value,"the member must belong to the class or a native base");
			addFunction(new ExternClassFunction<T,R (B::*)(A...),R,A...>(name,func,args));
		}
		template <class B,class R,class... A> void addFunction(const char *name,R (B::*func)(A...) const,const char *args = nullptr) {
			static_assert(std::is_base_of<B,T>::value,"the member must belong to the class or a native base");
			addFunction(new ExternClassFunction<T,R (B::*)(A...) const,R,A...>(name,func,args));
		}
		template <class R,class... A> void addFunction(const char *name,R (*func)(T*,A...),const char *args = nullptr) {
			addFunction(new ExternClassFunction<T,R (*)(T*,A...),R,A...>(name,func,args));
		}
		
		const std::type_info &getClassType() const override { return typeid(T*); }
		const std::type_info &getConstClassType() const override { return typeid(const T*); }
		
		int isSaveRestoreState() const override { return 0; }
		void saveState(Ptr<Stream>,void*) const override { }
		void *restoreState(Ptr<Stream>) const override { return nullptr; }
		int isSaveRestorePointer() const override { return 0; }
		void savePointer(Ptr<Stream>,void*) const override { }
		void *restorePointer(Ptr<Stream>) const override { return nullptr; }
		
		int getNumBases() const override { return bases.size(); }
		ExternClassBase *getBase(int index) const override { return bases[index]; }
		
		int getNumConstructors() const override { return constructors.size(); }
		int getConstructorNumArgs(int index) const override { return constructors[index]->get_num_args(); }
		const char *getConstructorArgs(int index) const override { return constructors[index]->get_args(); }
		void *runConstructor(int index,const Variable *args) override { return constructors[index]->run(args); }
		void runDestructor(void *object) override { delete static_cast<T*>(object); }
		
		int getNumFunctions() const override { return functions.size(); }
		const char *getFunctionName(int index) const override { return functions[index]->get_name(); }
		int getFunctionNumArgs(int index) const override { return functions[index]->get_num_args(); }
		const char *getFunctionArgs(int index) const override { return functions[index]->get_args(); }
		Variable runFunction(void *object,int index,const Variable *args) override { return functions[index]->run(object,args); }
		
	private:
		
		ExternList<ExternClassBase> bases;
		ExternList<ExternClassConstructorBase> constructors;
		ExternList<ExternClassFunctionBase> functions;
};

} /* namespace Velmora */

#endif /* __VELMORA_API_EXTERN_CLASS_H__ */

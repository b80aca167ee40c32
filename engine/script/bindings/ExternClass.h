/* Class bindings.
 *
 * ExternClass<T> lets scripts construct T, call its member functions on native
 * objects, treat T as derived from other bound classes and hold T objects in
 * values (through the tables of ExternClassObjects).
 *
 * ExternClassConstructor: a constructor, either a factory T *(*)(A...) or, with
 *   the factory type int (value 0), new T(A...).
 * ExternClassFunction: a member function R (T::*)(A...) (const or not, possibly
 *   virtual) or a free function R (*)(T*, A...) that receives the object first.
 *
 * A class owns its constructors, its own function bindings and the objects
 * that scripts constructed; base classes and handed-in objects are not owned.
 *
 * Index: member bases, ExternClassConstructor, ExternClassFunction,
 * ExternClass, factories.
 */

#ifndef __VELMORA_EXTERN_CLASS_H__
#define __VELMORA_EXTERN_CLASS_H__

#include "base/Log.h"
#include "base/Set.h"
#include "base/Stream.h"
#include "script/bindings/ExternClassObjects.h"
#include "script/bindings/ExternConvert.h"

/******************************************************************************\
*
* Member bases
*
\******************************************************************************/

/*
 */
template <class T> class ExternClassConstructorBase {
		
	public:
		
		ExternClassConstructorBase() { }
		virtual ~ExternClassConstructorBase() { }
		
		virtual ExternClassConstructorBase *clone() const = 0;
		virtual int get_num_args() const = 0;
		virtual const String &get_args() const = 0;
		virtual String get_info(const char *name) const = 0;
		
		// pops and converts the arguments and returns the new object
		virtual T *run(Interpreter *interpreter) const = 0;
		
	private:
		
		ExternClassConstructorBase(const ExternClassConstructorBase&) = delete;
		ExternClassConstructorBase &operator=(const ExternClassConstructorBase&) = delete;
};

/*
 */
template <class T> class ExternClassFunctionBase {
		
	public:
		
		ExternClassFunctionBase() { }
		virtual ~ExternClassFunctionBase() { }
		
		virtual ExternClassFunctionBase *clone() const = 0;
		virtual int get_num_args() const = 0;
		virtual const String &get_args() const = 0;
		virtual String get_info(const char *name) const = 0;
		
		// pops and converts the arguments, calls on the object, pushes the result
		virtual void run(T *object,Interpreter *interpreter) const = 0;
		
	private:
		
		ExternClassFunctionBase(const ExternClassFunctionBase&) = delete;
		ExternClassFunctionBase &operator=(const ExternClassFunctionBase&) = delete;
};

/******************************************************************************\
*
* ExternClassConstructor
*
\******************************************************************************/

/*
 */
template <class T,class List,class F = int> class ExternClassConstructor;

template <class T,class... A,class F> class ExternClassConstructor<T,TypeList<A...>,F> : public ExternClassConstructorBase<T> {
		
	public:
		
		ExternClassConstructor(F func,const char *args = nullptr) : func(func), args(args) { }
		~ExternClassConstructor() override { }
		
		ExternClassConstructorBase<T> *clone() const override {
			return new ExternClassConstructor(func,args.get());
		}
		
		int get_num_args() const override { return (int)sizeof...(A); }
		const String &get_args() const override { return args; }
		
		String get_info(const char *name) const override {
			return String::format("\t%s(%s);\n",name,ExternTypeNames<A...>::get().get());
		}
		
		T *run(Interpreter *interpreter) const override {
			ExternArguments<A...> arguments(interpreter);
			if constexpr(std::is_same<F,int>::value) {
				return arguments.call([](auto&&... a) -> T* { return new T(std::forward<decltype(a)>(a)...); });
			} else {
				return arguments.call(func);
			}
		}
		
	private:
		
		F func;
		String args;
};

/******************************************************************************\
*
* ExternClassFunction
*
\******************************************************************************/

/*
 */
template <class T,class List,class F> class ExternClassFunction;

template <class T,class R,class... A,class F> class ExternClassFunction<T,TypeList<R,A...>,F> : public ExternClassFunctionBase<T> {
		
	public:
		
		ExternClassFunction(F func,const char *args = nullptr) : func(func), args(args) { }
		~ExternClassFunction() override { }
		
		ExternClassFunctionBase<T> *clone() const override {
			return new ExternClassFunction(func,args.get());
		}
		
		int get_num_args() const override { return (int)sizeof...(A); }
		const String &get_args() const override { return args; }
		
		String get_info(const char *name) const override {
			return String::format("\t%s %s(%s);\n",ExternTypeName<R>::get(),name,ExternTypeNames<A...>::get().get());
		}
		
		void run(T *object,Interpreter *interpreter) const override {
			ExternArguments<A...> arguments(interpreter);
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
		String args;
};

/******************************************************************************\
*
* ExternClass
*
\******************************************************************************/

/*
 */
template <class T> class ExternClass : public ExternClassObjects {
		
	public:
		
		typedef void (*SaveFunc)(const Stream &stream,T *object);
		typedef T *(*RestoreFunc)(const Stream &stream);
		
		struct Function {
			String name;
			int num_args;
			String args;
			ExternClassFunctionBase<T> *function;	// owned; null for an inherited function
			int base_index;							// position of the base class, -1 for an own function
			int base_function;						// index of the function in that base, -1 for an own function
		};
		
		ExternClass() : type(typeid(T*)), const_type(typeid(const T*)), save_state(nullptr), restore_state(nullptr), save_pointer(nullptr), restore_pointer(nullptr) { }
		
		~ExternClass() override {
			delete_constructed_objects();
			for(int i = 0; i < constructors.size(); i++) delete constructors[i];
			for(int i = 0; i < functions.size(); i++) delete functions[i].function;
			constructors.destroy();
			functions.destroy();
		}
		
		// the copy has the same members and bases but no objects
		ExternClassBase *clone() const override {
			ExternClass *c = new ExternClass();
			c->bases = bases;
			for(int i = 0; i < constructors.size(); i++) c->constructors.append(constructors[i]->clone());
			for(int i = 0; i < functions.size(); i++) {
				Function f = functions[i];
				if(f.function) f.function = f.function->clone();
				c->functions.append(f);
			}
			c->save_state = save_state;
			c->restore_state = restore_state;
			c->save_pointer = save_pointer;
			c->restore_pointer = restore_pointer;
			return c;
		}
		
		/////////////////////////////////
		// registration
		/////////////////////////////////
		
		// a refused constructor or function is deleted: the caller has no way to learn that it was refused
		virtual void add_constructor(ExternClassConstructorBase<T> *constructor) {
			int num_args = constructor->get_num_args();
			for(int i = 0; i < constructors.size(); i++) {
				if(constructors[i]->get_num_args() == num_args) {
					Log::error("ExternClass::add_constructor(): constructor with %d arguments is already defined\n",num_args);
					delete constructor;
					return;
				}
			}
			constructors.append(constructor);
		}
		
		virtual void add_function(const char *name,ExternClassFunctionBase<T> *function) {
			if(name == nullptr) name = "";
			int num_args = function->get_num_args();
			for(int i = 0; i < functions.size(); i++) {
				if(functions[i].num_args == num_args && functions[i].name == name) {
					Log::error("ExternClass::add_function(): \"%s\" function with %d arguments is already defined\n",name,num_args);
					delete function;
					return;
				}
			}
			Function f;
			f.name = name;
			f.num_args = num_args;
			f.args = function->get_args();
			f.function = function;
			f.base_index = -1;
			f.base_function = -1;
			functions.append(f);
		}
		
		// a member of T or of one of its native bases
		template <class B,class R,class... A> void addFunction(const char *name,R (B::*func)(A...),const char *args = nullptr) {
			static_assert(std::is_base_of<B,T>::value,"the member must belong to the class or a native base");
			add_function(name,new ExternClassFunction<T,TypeList<R,A...>,R (B::*)(A...)>(func,args));
		}
		template <class B,class R,class... A> void addFunction(const char *name,R (B::*func)(A...) const,const char *args = nullptr) {
			static_assert(std::is_base_of<B,T>::value,"the member must belong to the class or a native base");
			add_function(name,new ExternClassFunction<T,TypeList<R,A...>,R (B::*)(A...) const>(func,args));
		}
		
		/* The base's records are copied now, inherited ones included, so that
		 * chains of bases resolve one step per level.
		 */
		void addBaseClass(ExternClassBase *base) {
			if(base == this) {
				Log::error("ExternClass::addBaseClass(): it the same class\n");
				return;
			}
			for(int i = 0; i < bases.size(); i++) {
				if(bases[i] == base) {
					Log::error("ExternClass::addBaseClass(): %p base class is already defined\n",(void*)base);
					return;
				}
			}
			int index = bases.size();
			for(int i = 0; i < base->get_num_functions(); i++) {
				Function f;
				f.name = base->get_function_name(i);
				f.num_args = base->get_function_num_args(i);
				f.args = base->get_function_args(i);
				f.function = nullptr;
				f.base_index = index;
				f.base_function = i;
				functions.append(f);
			}
			bases.append(base);
		}
		
		void setSaveRestoreState(SaveFunc save,RestoreFunc restore) {
			save_state = save;
			restore_state = restore;
		}
		void setSaveRestorePointer(SaveFunc save,RestoreFunc restore) {
			save_pointer = save;
			restore_pointer = restore;
		}
		
		/////////////////////////////////
		// types
		/////////////////////////////////
		
		TypeInfo getTypeInfo() const override { return type; }
		
		int isBaseClass(const TypeInfo &t) const override {
			if(t == type || t == const_type) return 1;
			for(int i = 0; i < bases.size(); i++) {
				if(bases[i]->isBaseClass(t)) return 1;
			}
			return 0;
		}
		
		ExternClassBase *getBaseClass(const TypeInfo &t) const override {
			if(t == type || t == const_type) return const_cast<ExternClass*>(this);
			for(int i = 0; i < bases.size(); i++) {
				ExternClassBase *base = bases[i]->getBaseClass(t);
				if(base) return base;
			}
			return nullptr;
		}
		
		String get_info(const char *name) const override {
			String ret = String::format("class %s ",name);
			Interpreter *interpreter = Interpreter::get();
			for(int i = 0; i < bases.size(); i++) {
				if(i == 0) ret += ": ";
				int id = (interpreter) ? interpreter->findExternClass(bases[i]->getTypeInfo()) : -1;
				const char *base_name = (id != -1) ? interpreter->getExternClassName(id) : nullptr;
				ret += (base_name) ? base_name : bases[i]->getTypeInfo().name();
				if(i + 1 < bases.size()) ret += ",";
				ret += " ";
			}
			ret += "{\n";
			for(int i = 0; i < constructors.size(); i++) {
				ret += constructors[i]->get_info(name);
			}
			for(int i = 0; i < functions.size(); i++) {
				if(functions[i].function) ret += functions[i].function->get_info(functions[i].name.get());
			}
			ret += "};\n";
			return ret;
		}
		
		/////////////////////////////////
		// persistence
		/////////////////////////////////
		
		/* The sections are read from caches and saved states: every count is
		 * bounded, every index range-checked, and an object may sit in one
		 * slot and one constructed entry only, since a second entry would
		 * outlive the object's deletion.
		 */
		int save_object_pointer(const Stream &stream,void *object) const override {
			if(save_pointer) {
				stream.writeUChar(3);
				save_pointer(stream,static_cast<T*>(object));
				return 1;
			}
			for(int i = 0; i < bases.size(); i++) {
				if(bases[i]->save_object_pointer(stream,object)) return 1;
			}
			return 0;
		}
		
		void *restore_object_pointer(const Stream &stream) override {
			if(restore_pointer) return restore_pointer(stream);
			for(int i = 0; i < bases.size(); i++) {
				void *object = bases[i]->restore_object_pointer(stream);
				if(object) return object;
			}
			return nullptr;
		}
		
		void save_constructed_objects(const Stream &stream,Interpreter *interpreter) const override {
			(void)interpreter;
			stream.writeInt(constructed.size());
			for(int i = 0; i < constructed.size(); i++) {
				if(constructed[i] && save_state) {
					stream.writeUChar(1);
					save_state(stream,static_cast<T*>(constructed[i]));
				} else {
					stream.writeUChar(0);
				}
			}
			stream.writeInt(free_constructed.size());
			for(int i = 0; i < free_constructed.size(); i++) stream.writeInt(free_constructed[i]);
			stream.writeInt(managed.size());
			for(typename Set<const void*>::Iterator it = managed.begin(); it != managed.end(); ++it) {
				stream.writeInt(find_constructed_object(it->key));
			}
		}
		
		void restore_constructed_objects(const Stream &stream,Interpreter *interpreter) override {
			(void)interpreter;
			delete_constructed_objects();
			constructed.clear();
			constructed_map.clear();
			free_constructed.clear();
			managed.clear();
			int num = read_count(stream,"ExternClass");
			for(int i = 0; i < num; i++) {
				int kind = stream.readUChar();
				if(kind > 1 || (kind == 1 && restore_state == nullptr)) Interpreter::error("ExternClass::restore_constructed_objects(): bad kind %d\n",kind);
				T *object = (kind == 1) ? restore_state(stream) : nullptr;
				constructed.append(object);
				if(object) {
					if(constructed_map.find(object) != constructed_map.end()) Interpreter::error("ExternClass::restore_constructed_objects(): object is already constructed\n");
					constructed_map.append(object,i);
				}
			}
			num = read_count(stream,"ExternClass");
			for(int i = 0; i < num; i++) {
				int index = stream.readInt();
				if(index < 0 || index >= constructed.size() || constructed[index] != nullptr) Interpreter::error("ExternClass::get_constructed_object(): bad object %d\n",index);
				for(int j = 0; j < free_constructed.size(); j++) {
					if(free_constructed[j] == index) Interpreter::error("ExternClass::get_constructed_object(): bad object %d\n",index);
				}
				free_constructed.append(index);
			}
			num = read_count(stream,"ExternClass");
			for(int i = 0; i < num; i++) {
				int index = stream.readInt();
				void *object = get_constructed_object(index);
				if(object == nullptr) Interpreter::error("ExternClass::get_constructed_object(): bad object %d\n",index);
				managed.append(object);
			}
		}
		
		void save_objects(const Stream &stream,Interpreter *interpreter) const override {
			save_slots(stream,interpreter,1);
		}
		
		void restore_objects(const Stream &stream,Interpreter *interpreter) override {
			restore_slots(stream,interpreter,1,"ExternClass");
		}
		
		/////////////////////////////////
		// constructors
		/////////////////////////////////
		
		int get_num_constructors() const override { return constructors.size(); }
		
		int get_constructor(int num_args) const override {
			for(int i = 0; i < constructors.size(); i++) {
				if(constructors[i]->get_num_args() == num_args) return i;
			}
			for(int i = 0; i < constructors.size(); i++) {
				if(constructors[i]->get_args().size() > 0) return i;
			}
			Interpreter::error("ExternClass::get_constructor(): can't find constructor with %d arguments\n",num_args);
		}
		
		int get_constructor_num_args(int num) const override { return constructors[num]->get_num_args(); }
		const String &get_constructor_args(int num) const override { return constructors[num]->get_args(); }
		
		// the interpreter owns the new object; the result is its slot
		int run_constructor(int num,Interpreter *interpreter) override {
			T *object = constructors[num]->run(interpreter);
			add_constructed_object(object);
			return add_object(object);
		}
		
		/////////////////////////////////
		// functions
		/////////////////////////////////
		
		int get_num_functions() const override { return functions.size(); }
		
		int is_function(const char *name) const override {
			if(name == nullptr) return 0;
			for(int i = 0; i < functions.size(); i++) {
				if(functions[i].name == name) return 1;
			}
			return 0;
		}
		
		int get_function(const char *name,int num_args) const override {
			if(name == nullptr) name = "";
			for(int i = 0; i < functions.size(); i++) {
				if(functions[i].num_args == num_args && functions[i].name == name) return i;
			}
			for(int i = 0; i < functions.size(); i++) {
				if(functions[i].args.size() > 0 && functions[i].name == name) return i;
			}
			Interpreter::error("ExternClass::get_function(): can't find \"%s\" function with %d arguments\n",name,num_args);
		}
		
		const char *get_function_name(int num) const override { return functions[num].name.get(); }
		int get_function_num_args(int num) const override { return functions[num].num_args; }
		const String &get_function_args(int num) const override { return functions[num].args; }
		
		void run_function(int object,int instance,int function,Interpreter *interpreter) const override {
			run_function(get_object(object,instance),function,interpreter);
		}
		
		void run_function(int object,int instance,int function,const TypeInfo &t,Interpreter *interpreter) const override {
			void *ptr = get_object(object,instance);
			if(ptr == nullptr) Interpreter::error("ExternClass::run_function(): object is NULL\n");
			ExternClassBase *base = getBaseClass(t);
			if(base == nullptr) {
				const char *name = t.name();
				Interpreter::error("ExternClass::run_function(): can't find \"%s\" base class in \"%s\" class\n",(name) ? name : "unknown",type.name());
			}
			base->run_function(ptr,function,interpreter);
		}
		
		// a bound base must start at the object's own address: the pointer is passed on unchanged
		void run_function(void *object,int function,Interpreter *interpreter) const override {
			if(object == nullptr) Interpreter::error("ExternClass::run_function(): object is NULL\n");
			const Function &f = functions[function];
			if(f.function) f.function->run(static_cast<T*>(object),interpreter);
			else bases[f.base_index]->run_function(object,f.base_function,interpreter);
		}
		
	protected:
		
		void delete_object(void *object) override {
			delete static_cast<T*>(object);
		}
		
	private:
		
		TypeInfo type;
		TypeInfo const_type;
		
		Vector<ExternClassBase*> bases;
		Vector<ExternClassConstructorBase<T>*> constructors;
		Vector<Function> functions;
		
		SaveFunc save_state;
		RestoreFunc restore_state;
		SaveFunc save_pointer;
		RestoreFunc restore_pointer;
};

/******************************************************************************\
*
* Factories
*
\******************************************************************************/

/*
 */
template <class T> ExternClass<T> *MakeExternClass() {
	return new ExternClass<T>();
}

template <class T> ExternClass<T> *MakeExternClassSaveRestoreState(typename ExternClass<T>::SaveFunc save,typename ExternClass<T>::RestoreFunc restore) {
	ExternClass<T> *c = new ExternClass<T>();
	c->setSaveRestoreState(save,restore);
	return c;
}

template <class T> ExternClass<T> *MakeExternClassSaveRestorePointer(typename ExternClass<T>::SaveFunc save,typename ExternClass<T>::RestoreFunc restore) {
	ExternClass<T> *c = new ExternClass<T>();
	c->setSaveRestorePointer(save,restore);
	return c;
}

// the standard hooks: objects that write and read their own state, and
// engine-owned objects written as a reference the class finds again
template <class T> void ExternClassSaveState(const Stream &stream,T *object) {
	if(object->saveState(stream) == 0) Interpreter::error("ExternClassSaveState(): can't save object state\n");
}

// an object that cannot read its state is deleted before the error
template <class T> T *ExternClassRestoreState(const Stream &stream) {
	T *object = new T();
	int ret = 0;
	try {
		ret = object->restoreState(stream);
	} catch(const char*) {
		delete object;
		throw;
	}
	if(ret == 0) {
		delete object;
		Interpreter::error("ExternClassRestoreState(): can't restore object state\n");
	}
	return object;
}

template <class T> void ExternClassSavePointer(const Stream &stream,T *object) {
	T::savePointer(stream,object);
}

template <class T> T *ExternClassRestorePointer(const Stream &stream) {
	return T::restorePointer(stream);
}

// new T(A...) as a constructor binding
template <class T,class... A> ExternClassConstructorBase<T> *MakeExternClassConstructor(const char *args = nullptr) {
	return new ExternClassConstructor<T,TypeList<A...>,int>(0,args);
}

// a factory function as a constructor binding
template <class T,class... A> ExternClassConstructorBase<T> *MakeExternClassConstructor(T *(*func)(A...),const char *args = nullptr) {
	return new ExternClassConstructor<T,TypeList<A...>,T *(*)(A...)>(func,args);
}

// A member function, or a free function taking the object first, as a
// function binding. The class defaults to the member's own; a derived class
// may be named first to bind a member of its native base.
template <class T = void,class B,class R,class... A,class C = typename std::conditional<std::is_void<T>::value,B,T>::type>
ExternClassFunctionBase<C> *MakeExternClassFunction(R (B::*func)(A...),const char *args = nullptr) {
	static_assert(std::is_base_of<B,C>::value,"the member must belong to the class or a native base");
	return new ExternClassFunction<C,TypeList<R,A...>,R (B::*)(A...)>(func,args);
}
template <class T = void,class B,class R,class... A,class C = typename std::conditional<std::is_void<T>::value,B,T>::type>
ExternClassFunctionBase<C> *MakeExternClassFunction(R (B::*func)(A...) const,const char *args = nullptr) {
	static_assert(std::is_base_of<B,C>::value,"the member must belong to the class or a native base");
	return new ExternClassFunction<C,TypeList<R,A...>,R (B::*)(A...) const>(func,args);
}
template <class T,class R,class... A> ExternClassFunctionBase<T> *MakeExternClassFunction(R (*func)(T*,A...),const char *args = nullptr) {
	return new ExternClassFunction<T,TypeList<R,A...>,R (*)(T*,A...)>(func,args);
}

#endif /* __VELMORA_EXTERN_CLASS_H__ */

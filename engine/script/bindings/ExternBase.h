/* The abstract bindings through which scripts reach native code.
 *
 * ExternFunctionBase: a callable native function.
 * ExternVariableBase: a native value that scripts read (never write).
 * ExternClassBase: a native class with constructors, members and the tables
 * of the native objects that script values refer to.
 *
 * The virtual operations are declared in a fixed order; the templates in
 * ExternFunction.h, ExternVariable.h and ExternClass.h implement them.
 */

#ifndef __VELMORA_EXTERN_BASE_H__
#define __VELMORA_EXTERN_BASE_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/TypeInfo.h"

class Stream;
class Interpreter;

/******************************************************************************\
*
* ExternFunctionBase
*
\******************************************************************************/

/*
 */
class ExternFunctionBase {
		
	public:
		
		ExternFunctionBase() : profiler(nullptr) { }
		virtual ~ExternFunctionBase() { }
		
		virtual ExternFunctionBase *clone() const = 0;
		
		// script arguments, without the result and any leading result slot
		virtual int get_num_args() const = 0;
		virtual const String &get_args() const = 0;
		virtual String get_info(const char *name) const = 0;
		
		// pops the arguments, first argument first, and pushes one result
		virtual void run(Interpreter *interpreter) const = 0;
		
		// the profiler's record of this function, null until first measured
		void *profiler;
		
	private:
		
		ExternFunctionBase(const ExternFunctionBase&) = delete;
		ExternFunctionBase &operator=(const ExternFunctionBase&) = delete;
};

/******************************************************************************\
*
* ExternVariableBase
*
\******************************************************************************/

/*
 */
class ExternVariableBase {
		
	public:
		
		ExternVariableBase() { }
		virtual ~ExternVariableBase() { }
		
		virtual ExternVariableBase *clone() const = 0;
		virtual String get_info(const char *name) const = 0;
		
		// pushes the current value
		virtual void push(Interpreter *interpreter) const = 0;
		// replaces the index on top of the stack by the element at it
		virtual void push_element(Interpreter *interpreter) const = 0;
		// pushes the selected components of the current value
		virtual void push_swizzle(Interpreter *interpreter,int swizzle) const = 0;
		
	private:
		
		ExternVariableBase(const ExternVariableBase&) = delete;
		ExternVariableBase &operator=(const ExternVariableBase&) = delete;
};

/******************************************************************************\
*
* ExternClassBase
*
\******************************************************************************/

/* "object" is a slot of the object table, "instance" the number that makes a
 * slot reference valid, "constructed" an object that the interpreter owns.
 */
class ExternClassBase {
		
	public:
		
		ExternClassBase() { }
		virtual ~ExternClassBase() { }
		
		virtual ExternClassBase *clone() const = 0;
		
		// types
		virtual TypeInfo getTypeInfo() const = 0;
		virtual int isBaseClass(const TypeInfo &type) const = 0;
		virtual ExternClassBase *getBaseClass(const TypeInfo &type) const = 0;
		
		virtual String get_info(const char *name) const = 0;
		
		// deletes the constructed objects and empties every table
		virtual void clear() = 0;
		
		// persistence
		virtual int save_object_pointer(const Stream &stream,void *object) const = 0;
		virtual void save_constructed_objects(const Stream &stream,Interpreter *interpreter) const = 0;
		virtual void save_objects(const Stream &stream,Interpreter *interpreter) const = 0;
		virtual void *restore_object_pointer(const Stream &stream) = 0;
		virtual void restore_constructed_objects(const Stream &stream,Interpreter *interpreter) = 0;
		virtual void restore_objects(const Stream &stream,Interpreter *interpreter) = 0;
		
		// object table; Interpreter::removeExternObject visits only the
		// objects that an ExternObjectMap names, so the tables keep them there
		virtual int get_num_objects() const = 0;
		virtual int add_object(void *object) = 0;
		virtual int find_object(const void *object) const = 0;
		virtual void remove_object(int object) = 0;
		virtual void set_object(int object,void *ptr) = 0;
		virtual void *get_object(int object,int instance) const = 0;
		virtual int get_instance(int object) const = 0;
		
		// constructors
		virtual int get_num_constructors() const = 0;
		virtual int get_constructor(int num_args) const = 0;
		virtual int get_constructor_num_args(int num) const = 0;
		virtual const String &get_constructor_args(int num) const = 0;
		virtual int run_constructor(int num,Interpreter *interpreter) = 0;
		
		// objects owned by the interpreter
		virtual int add_constructed_object(void *object) = 0;
		virtual int find_constructed_object(const void *object) const = 0;
		virtual void remove_constructed_object(int num) = 0;
		virtual void manage_constructed_object(int num) = 0;
		virtual void *get_constructed_object(int num) const = 0;
		
		// script references
		virtual void destructor(int object,int instance,Interpreter *interpreter) = 0;
		virtual void grab_object(int object,int instance,Interpreter *interpreter) = 0;
		virtual void release_object(int object,int instance,Interpreter *interpreter) = 0;
		
		// member functions
		virtual int get_num_functions() const = 0;
		virtual int is_function(const char *name) const = 0;
		virtual int get_function(const char *name,int num_args) const = 0;
		virtual const char *get_function_name(int num) const = 0;
		virtual int get_function_num_args(int num) const = 0;
		virtual const String &get_function_args(int num) const = 0;
		virtual void run_function(int object,int instance,int function,Interpreter *interpreter) const = 0;
		virtual void run_function(int object,int instance,int function,const TypeInfo &type,Interpreter *interpreter) const = 0;
		virtual void run_function(void *object,int function,Interpreter *interpreter) const = 0;
		
	private:
		
		ExternClassBase(const ExternClassBase&) = delete;
		ExternClassBase &operator=(const ExternClassBase&) = delete;
};

#endif /* __VELMORA_EXTERN_BASE_H__ */

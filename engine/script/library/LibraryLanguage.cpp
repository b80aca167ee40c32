/* Built-in language support: conversions between the basic types, type tests
 * and names, casts and ownership of bound objects, throw, and looking into
 * the running interpreter.
 */

#include <string.h>

#include "base/Log.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"
#include "script/library/Builtins.h"

/******************************************************************************\
*
* Conversions
*
\******************************************************************************/

/*
 */
static void int_func(Variable &ret,const Variable &v) {
	int type = v.getType();
	if(type == VARIABLE_INT) ret.setInt(v.getInt());
	else if(type == VARIABLE_FLOAT) ret.setInt((int)v.getFloat());
	else if(type == VARIABLE_STRING) ret.setInt(String::atoi(v.getString()));
	else Interpreter::error("int(): can't convert %s to int\n",v.getTypeName().get());
}

/* Whether the text reads as a number with digits: blanks and tabs, a sign,
 * then a digit or a point before one. The file readers' String::atof also
 * takes the words "inf" and "nan"; a script's text without digits is 0, so
 * that no infinity or NaN comes into its arithmetic from a word.
 */
static int has_number(const char *s) {
	while(*s == ' ' || *s == '\t') s++;
	if(*s == '+' || *s == '-') s++;
	if(*s == '.') s++;
	return (*s >= '0' && *s <= '9');
}

/* "inf" stands for the engine's large value, the magnitude of vec3_inf, not
 * the floating-point infinity.
 */
static void float_func(Variable &ret,const Variable &v) {
	int type = v.getType();
	if(type == VARIABLE_INT) ret.setFloat((float)v.getInt());
	else if(type == VARIABLE_FLOAT) ret.setFloat(v.getFloat());
	else if(type == VARIABLE_STRING) {
		const char *s = v.getString();
		if(strcmp(s,"inf") == 0) ret.setFloat(1e8f);
		else if(strcmp(s,"-inf") == 0) ret.setFloat(-1e8f);
		else ret.setFloat(has_number(s) ? String::atof(s) : 0.0f);
	}
	else Interpreter::error("float(): can't convert %s to float\n",v.getTypeName().get());
}

static void string_func(Variable &ret,const Variable &v) {
	StringStack s;
	switch(v.getType()) {
		case VARIABLE_INT: s = String::format("%d",v.getInt()); break;
		case VARIABLE_FLOAT: s = String::format("%g",v.getFloat()); break;
		case VARIABLE_VEC3: {
			const vec3 &a = v.getVec3();
			s = String::format("%g %g %g",a.x,a.y,a.z);
			break;
		}
		case VARIABLE_VEC4: {
			const vec4 &a = v.getVec4();
			s = String::format("%g %g %g %g",a.x,a.y,a.z,a.w);
			break;
		}
		case VARIABLE_QUAT: {
			const quat &a = v.getQuat();
			s = String::format("%g %g %g %g",a.x,a.y,a.z,a.w);
			break;
		}
		case VARIABLE_MAT4: {
			const float *m = &v.getMat4().m00;
			for(int i = 0; i < 16; i++) {
				if(i) s += ' ';
				s += String::format("%g",m[i]);
			}
			break;
		}
		case VARIABLE_STRING: s = v.getString(); break;
		default: Interpreter::error("string(): unknown type of argument (%s)\n",v.getTypeName().get());
	}
	ret.setString(s);
}

/******************************************************************************\
*
* Errors
*
\******************************************************************************/

/* The message is formatted completely before it is raised: the text may come
 * from the values on the stack.
 */
static void throw_func(const char *format) {
	if(format == nullptr) Interpreter::error("throw\n");
	StringStack text = InterpreterFormatFunction(format);
	Interpreter::error("throw(): %s",text.get());
}

/******************************************************************************\
*
* Type tests and names
*
\******************************************************************************/

/*
 */
template <int TYPE> static void is_type_func(Variable &ret,const Variable &v) {
	ret.setInt(v.getType() == TYPE);
}

static void typeof_func(Variable &ret,const Variable &v) {
	StringStack s = v.getTypeName();
	ret.setString(s);
}

static void typeinfo_func(Variable &ret,const Variable &v) {
	StringStack s = v.getTypeInfo();
	ret.setString(s);
}

/* The one built-in that catches the interpreter's errors itself: a failed
 * test answers 0.
 */
static void is_function_func(Variable &ret,const char *name,int count) {
	int result = 0;
	try {
		Interpreter *interpreter = Interpreter::get();
		if(interpreter && name) result = interpreter->isFunction(name,count);
	} catch(const char *message) {
		Log::error("%s",message);
		result = 0;
	}
	ret.setInt(result);
}

/******************************************************************************\
*
* Bound objects
*
\******************************************************************************/

/* The result slot is the value's own slot, so the value is returned as it
 * was passed, with the change applied to it.
 */
static void class_cast_func(Variable &ret,const char *name,const Variable &v) {
	Variable value = v;
	value.setExternClassType(name);
	ret = value;
}

static void class_append_func(Variable &ret,const Variable &v) {
	Variable value = v;
	value.appendExternClass();
	ret = value;
}

static void class_remove_func(Variable &ret,const Variable &v) {
	Variable value = v;
	value.removeExternClass();
	ret = value;
}

static void class_manage_func(Variable &ret,const Variable &v) {
	Variable value = v;
	value.manageExternClass();
	ret = value;
}

/******************************************************************************\
*
* Introspection
*
\******************************************************************************/

/*
 */
static Interpreter *current(const char *function) {
	Interpreter *interpreter = Interpreter::get();
	if(interpreter == nullptr) Interpreter::error("%s(): no running interpreter\n",function);
	return interpreter;
}

static void extern_info_func(Variable &ret) {
	String s = current("extern_info")->getExternInfo();
	ret.setString(s);
}

static void stack_dump_func(Variable &ret) {
	String s = current("stack_dump")->stackDump();
	ret.setString(s);
}

static void call_stack_func(Variable &ret) {
	String s = current("call_stack")->callStack();
	ret.setString(s);
}

static void disassemble_func(Variable &ret) {
	String s = current("disassemble")->disassemble();
	ret.setString(s);
}

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/*
 */
ExternFunctionBase *InterpreterLibraryLanguage(const char *name,int num_args) {
	(void)num_args;
	#define F(NAME,FUNC) if(strcmp(name,NAME) == 0) return MakeExternRetFunction(FUNC);
	F("int",int_func) F("float",float_func) F("string",string_func)
	if(strcmp(name,"throw") == 0) return MakeExternFunction(throw_func,"0,...");
	F("typeof",typeof_func) F("typeinfo",typeinfo_func)
	F("class_cast",class_cast_func) F("class_append",class_append_func)
	F("class_remove",class_remove_func) F("class_manage",class_manage_func)
	F("is_int",is_type_func<VARIABLE_INT>) F("is_float",is_type_func<VARIABLE_FLOAT>)
	F("is_vec3",is_type_func<VARIABLE_VEC3>) F("is_vec4",is_type_func<VARIABLE_VEC4>)
	F("is_mat4",is_type_func<VARIABLE_MAT4>) F("is_quat",is_type_func<VARIABLE_QUAT>)
	F("is_string",is_type_func<VARIABLE_STRING>)
	if(strcmp(name,"is_function") == 0) return MakeExternRetFunction(is_function_func,",0");
	F("is_user_class",is_type_func<VARIABLE_USER_CLASS>) F("is_extern_class",is_type_func<VARIABLE_EXTERN_CLASS>)
	F("extern_info",extern_info_func) F("stack_dump",stack_dump_func)
	F("call_stack",call_stack_func) F("disassemble",disassemble_func)
	#undef F
	return nullptr;
}

/* Registration of the built-in library, in its fixed order.
 *
 * The order is part of the language: listings such as extern_info print the
 * bindings in it, so it must not change. Each name is looked up in the groups
 * of LibraryMath/String/Format/System/Language.cpp.
 */

#include "base/Log.h"
#include "math/MathLib.h"
#include "script/Interpreter.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"
#include "script/library/Builtins.h"
#include "script/library/LibraryClasses.h"
#include "script/library/LibraryExpression.h"

/*
 */
namespace {
	
	// One entry stands for one binding, so an overloaded name takes several: "vec3" appears with 1
	// and with 3, and each entry leads to its own addExternFunction call under the same name.
	struct FunctionEntry {
		const char *name;
		int num_args;		// -1 for a name bound once
	};
	
	// global functions registered after the read-only values
	const FunctionEntry functions[] = {
		{ "int", -1 }, { "float", -1 },
		{ "vec3", 1 }, { "vec3", 3 }, { "vec4", 1 }, { "vec4", 2 }, { "vec4", 4 },
		{ "mat4", 1 }, { "mat4", 2 }, { "mat4", 3 }, { "mat4", 4 },
		{ "quat", 1 }, { "quat", 2 }, { "quat", 3 }, { "quat", 4 },
		{ "string", -1 }, { "throw", -1 }, { "typeof", -1 }, { "typeinfo", -1 },
		{ "class_cast", -1 }, { "class_append", -1 }, { "class_remove", -1 }, { "class_manage", -1 },
		{ "is_int", -1 }, { "is_float", -1 }, { "is_vec3", -1 }, { "is_vec4", -1 }, { "is_mat4", -1 },
		{ "is_quat", -1 }, { "is_string", -1 }, { "is_function", -1 }, { "is_user_class", -1 },
		{ "is_extern_class", -1 }, { "extern_info", -1 }, { "stack_dump", -1 }, { "call_stack", -1 },
		{ "disassemble", -1 },
		{ "time", -1 }, { "clock", -1 }, { "date", -1 }, { "system", -1 }, { "getenv", -1 },
		{ "mkdir", -1 }, { "rmdir", -1 }, { "remove", -1 }, { "rename", -1 }, { "is_dir", -1 },
		{ "is_file", -1 }, { "get_mtime", -1 },
		{ "format", -1 }, { "printf", -1 }, { "sscanf", -1 }, { "strsplit", -1 },
		{ "strlen", -1 }, { "strchr", -1 }, { "strrchr", -1 }, { "strstr", -1 }, { "strcmp", -1 },
		{ "strncmp", -1 }, { "lower", -1 }, { "upper", -1 }, { "replace", -1 }, { "substr", -1 },
		{ "addslashes", -1 }, { "stripslashes", -1 },
		{ "dirname", -1 }, { "basename", -1 }, { "pathname", -1 }, { "absname", -1 }, { "relname", -1 },
		{ "extension", -1 },
		{ "utf8strlen", -1 }, { "utf8substr", -1 }, { "match", -1 },
		{ "sign", -1 }, { "ceil", -1 }, { "floor", -1 }, { "frac", -1 }, { "sqrt", -1 }, { "rcp", -1 },
		{ "rsqrt", -1 }, { "exp", -1 }, { "log", -1 }, { "log10", -1 }, { "sin", -1 }, { "cos", -1 },
		{ "tan", -1 }, { "asin", -1 }, { "acos", -1 }, { "atan", -1 }, { "atan2", -1 }, { "pow", -1 },
		{ "abs", -1 }, { "min", -1 }, { "max", -1 }, { "clamp", -1 }, { "saturate", -1 }, { "lerp", -1 },
		{ "compare", -1 }, { "length", -1 }, { "length2", -1 }, { "normalize", -1 }, { "dot", -1 },
		{ "dot3", -1 }, { "cross", -1 }, { "reflect", -1 }, { "srand", -1 }, { "rand", 0 }, { "rand", 2 },
		{ "orthonormalize", -1 }, { "rotation", -1 }, { "transpose", -1 }, { "transpose3", -1 },
		{ "inverse", -1 }, { "inverse3", -1 }, { "translate", 1 }, { "translate", 3 },
		{ "rotate", 2 }, { "rotate", 4 }, { "rotateX", -1 }, { "rotateY", -1 }, { "rotateZ", -1 },
		{ "scale", 1 }, { "scale", 3 }, { "ortho", -1 }, { "frustum", -1 }, { "perspective", -1 },
		{ "setTo", -1 }, { "lookAt", -1 }, { "cubeTransform", -1 },
	};
	
	// registered after the classes Image and RegExp
	const FunctionEntry regexp_functions[] = {
		{ "re_match", -1 }, { "re_search", -1 }, { "re_replace", -1 },
	};
	
	// A name and the number it stands for; the name is the script-side identifier, so two entries
	// may share a value but should not share a name.
	struct ConstantEntry {
		const char *name;
		int value;
	};
	
	// Values restart at 0 in each group, so a number means something only together with its group:
	// IMAGE_2D, IMAGE_FORMAT_R8 and IMAGE_FILTER_POINT are all 0. IMAGE_FILTER_BOX is also named
	// in the default arguments of the Image member createMipmaps, so renaming it here means
	// changing that string too.
	const ConstantEntry constants[] = {
		{ "IMAGE_2D", 0 }, { "IMAGE_3D", 1 }, { "IMAGE_CUBE", 2 }, { "IMAGE_2D_ARRAY", 3 },
		{ "IMAGE_FORMAT_R8", 0 }, { "IMAGE_FORMAT_RG8", 1 }, { "IMAGE_FORMAT_RGB8", 2 }, { "IMAGE_FORMAT_RGBA8", 3 },
		{ "IMAGE_FORMAT_R16", 4 }, { "IMAGE_FORMAT_RG16", 5 }, { "IMAGE_FORMAT_RGB16", 6 }, { "IMAGE_FORMAT_RGBA16", 7 },
		{ "IMAGE_FORMAT_R16F", 8 }, { "IMAGE_FORMAT_RG16F", 9 }, { "IMAGE_FORMAT_RGB16F", 10 }, { "IMAGE_FORMAT_RGBA16F", 11 },
		{ "IMAGE_FORMAT_R32F", 12 }, { "IMAGE_FORMAT_RG32F", 13 }, { "IMAGE_FORMAT_RGB32F", 14 }, { "IMAGE_FORMAT_RGBA32F", 15 },
		{ "IMAGE_FORMAT_R5G6B5", 16 }, { "IMAGE_FORMAT_RGBA4", 17 }, { "IMAGE_FORMAT_RGB5A1", 18 }, { "IMAGE_FORMAT_RGB10A2", 19 },
		{ "IMAGE_FORMAT_DXT1", 20 }, { "IMAGE_FORMAT_DXT3", 21 }, { "IMAGE_FORMAT_DXT5", 22 },
		{ "IMAGE_FORMAT_ATI1", 23 }, { "IMAGE_FORMAT_ATI2", 24 },
		{ "IMAGE_FILTER_POINT", 0 }, { "IMAGE_FILTER_BOX", 1 },
	};
	
	// Asks the groups one after another until one returns a binding; the tests for null make every
	// later call a no-op once that has happened. The result is a newly made binding, or null when
	// all five groups turned the name down. The order here decides only which group answers; the
	// order of registration comes from the tables.
	ExternFunctionBase *make_function(const char *name,int num_args) {
		ExternFunctionBase *function = nullptr;
		// The language group goes first, so if two groups ever had the same name and count, the
		// earlier one in this list would supply the binding.
		if(function == nullptr) function = InterpreterLibraryLanguage(name,num_args);
		if(function == nullptr) function = InterpreterLibraryMath(name,num_args);
		if(function == nullptr) function = InterpreterLibrarySystem(name,num_args);
		// This group ignores num_args and answers to "format" and "printf" by name alone, so a
		// second entry for either with another count would get the same function again.
		if(function == nullptr) function = InterpreterLibraryFormat(name,num_args);
		if(function == nullptr) function = InterpreterLibraryString(name,num_args);
		return function;
	}
	
	// Walks a table from first to last and registers as it goes, which makes the position of an
	// entry its position in the listings. It is called twice, because the regular-expression
	// shortcuts come after the classes.
	void add_functions(Interpreter *interpreter,const FunctionEntry *entries,int count) {
		for(int i = 0; i < count; i++) {
			ExternFunctionBase *function = make_function(entries[i].name,entries[i].num_args);
			// A name that no group has is logged and skipped, and the loop goes on, so one bad
			// entry costs a single function and not the rest of the library.
			if(function == nullptr) {
				Log::error("InterpreterInitLibrary(): can't find \"%s\" function\n",entries[i].name);
				continue;
			}
			// Overloads arrive here as separate calls with an equal name, for example "rand" first
			// with 0 arguments and then with 2.
			interpreter->addExternFunction(entries[i].name,function);
		}
	}
	
	// T is deduced from the pointer with its const removed, so the type of the global selects the
	// ExternVariable instance and the type name it reports. The address is what gets stored: pass
	// a global, not a local or a temporary, since the binding reads through it on every push.
	template <class T> void add_value(Interpreter *interpreter,const char *name,const T *value) {
		interpreter->addExternVariable(name,new ExternVariable<T>(value));
	}
}

/*
 */
void InterpreterInitLibrary(Interpreter *interpreter) {
	
	// 1. read-only values: the bindings read the globals themselves
	add_value(interpreter,"vec3_zero",&vec3_zero);
	add_value(interpreter,"vec3_one",&vec3_one);
	add_value(interpreter,"vec3_eps",&vec3_eps);
	add_value(interpreter,"vec3_inf",&vec3_inf);
	add_value(interpreter,"vec4_zero",&vec4_zero);
	add_value(interpreter,"vec4_one",&vec4_one);
	add_value(interpreter,"vec4_eps",&vec4_eps);
	add_value(interpreter,"vec4_inf",&vec4_inf);
	add_value(interpreter,"mat4_zero",&mat4_zero);
	add_value(interpreter,"mat4_one",&mat4_one);
	add_value(interpreter,"mat4_identity",&mat4_identity);
	
	// 2. global functions
	add_functions(interpreter,functions,(int)(sizeof(functions) / sizeof(functions[0])));
	
	// 3. library classes, each registered once its binding is complete:
	//    Expression, Dir, Stream, File (base Stream), Socket (base Stream), Xml.
	InterpreterLibraryExpressionClass(interpreter);
	InterpreterLibraryDirClass(interpreter);
	// File and Socket build on the members of Stream, so this call has to stay ahead of the next
	// two.
	InterpreterLibraryStreamClass(interpreter);
	InterpreterLibraryFileClass(interpreter);
	InterpreterLibrarySocketClass(interpreter);
	InterpreterLibraryXmlClass(interpreter);
	
	// 4. integer constants of the Image class
	for(int i = 0; i < (int)(sizeof(constants) / sizeof(constants[0])); i++) {
		// Unlike the values of step 1, the number is copied into the binding, which then keeps no
		// link to the table: reading IMAGE_CUBE pushes the int 2. These come before the Image
		// class, whose registration refers to one of them by name.
		interpreter->addExternVariable(constants[i].name,MakeExternConstant<int>(constants[i].value));
	}
	
	// 5. library classes Image and RegExp.
	InterpreterLibraryImageClass(interpreter);
	InterpreterLibraryRegExpClass(interpreter);
	
	// 6. regular-expression shortcuts
	add_functions(interpreter,regexp_functions,(int)(sizeof(regexp_functions) / sizeof(regexp_functions[0])));
}

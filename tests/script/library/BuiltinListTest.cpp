// A fresh interpreter carries the built-in library in its fixed order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/Interpreter.h"
#include "script/bindings/ExternBase.h"

// Builds one interpreter with no script loaded and compares what it registered against tables
// written out by hand: variables by name, functions by name, argument count and argument
// descriptor, then classes by relative order. Position matters for the first two groups, since
// entry i of the interpreter is checked against entry i of the table, so inserting or moving a
// registration shifts each later entry. Class names are matched more loosely, because a listed
// class may be absent. The interpreter that was current beforehand is put back at the end.
TEST(BuiltinList, FreshInterpreterListsTheLibraryInOrder) {
	static const char *values[] = {
		"vec3_zero", "vec3_one", "vec3_eps", "vec3_inf", "vec4_zero", "vec4_one", "vec4_eps", "vec4_inf",
		"mat4_zero", "mat4_one", "mat4_identity",
		"IMAGE_2D", "IMAGE_3D", "IMAGE_CUBE", "IMAGE_2D_ARRAY",
		"IMAGE_FORMAT_R8", "IMAGE_FORMAT_RG8", "IMAGE_FORMAT_RGB8", "IMAGE_FORMAT_RGBA8",
		"IMAGE_FORMAT_R16", "IMAGE_FORMAT_RG16", "IMAGE_FORMAT_RGB16", "IMAGE_FORMAT_RGBA16",
		"IMAGE_FORMAT_R16F", "IMAGE_FORMAT_RG16F", "IMAGE_FORMAT_RGB16F", "IMAGE_FORMAT_RGBA16F",
		"IMAGE_FORMAT_R32F", "IMAGE_FORMAT_RG32F", "IMAGE_FORMAT_RGB32F", "IMAGE_FORMAT_RGBA32F",
		"IMAGE_FORMAT_R5G6B5", "IMAGE_FORMAT_RGBA4", "IMAGE_FORMAT_RGB5A1", "IMAGE_FORMAT_RGB10A2",
		"IMAGE_FORMAT_DXT1", "IMAGE_FORMAT_DXT3", "IMAGE_FORMAT_DXT5", "IMAGE_FORMAT_ATI1", "IMAGE_FORMAT_ATI2",
		"IMAGE_FILTER_POINT", "IMAGE_FILTER_BOX",
	};
	// name and script argument count, one entry per overload
	static const std::pair<const char*,int> functions[] = {
		{ "int", 1 }, { "float", 1 }, { "vec3", 1 }, { "vec3", 3 }, { "vec4", 1 }, { "vec4", 2 }, { "vec4", 4 },
		{ "mat4", 1 }, { "mat4", 2 }, { "mat4", 3 }, { "mat4", 4 }, { "quat", 1 }, { "quat", 2 }, { "quat", 3 }, { "quat", 4 },
		{ "string", 1 }, { "throw", 1 }, { "typeof", 1 }, { "typeinfo", 1 }, { "class_cast", 2 }, { "class_append", 1 },
		{ "class_remove", 1 }, { "class_manage", 1 }, { "is_int", 1 }, { "is_float", 1 }, { "is_vec3", 1 }, { "is_vec4", 1 },
		{ "is_mat4", 1 }, { "is_quat", 1 }, { "is_string", 1 }, { "is_function", 2 }, { "is_user_class", 1 },
		{ "is_extern_class", 1 }, { "extern_info", 0 }, { "stack_dump", 0 }, { "call_stack", 0 }, { "disassemble", 0 },
		{ "time", 0 }, { "clock", 0 }, { "date", 1 }, { "system", 1 }, { "getenv", 1 }, { "mkdir", 1 }, { "rmdir", 1 },
		{ "remove", 1 }, { "rename", 2 }, { "is_dir", 1 }, { "is_file", 1 }, { "get_mtime", 1 }, { "format", 1 },
		{ "printf", 1 }, { "sscanf", 3 }, { "strsplit", 3 }, { "strlen", 1 }, { "strchr", 2 }, { "strrchr", 2 },
		{ "strstr", 2 }, { "strcmp", 2 }, { "strncmp", 3 }, { "lower", 1 }, { "upper", 1 }, { "replace", 3 },
		{ "substr", 3 }, { "addslashes", 1 }, { "stripslashes", 1 }, { "dirname", 1 }, { "basename", 1 },
		{ "pathname", 1 }, { "absname", 2 }, { "relname", 2 }, { "extension", 2 }, { "utf8strlen", 1 },
		{ "utf8substr", 3 }, { "match", 2 }, { "sign", 1 }, { "ceil", 1 }, { "floor", 1 }, { "frac", 1 }, { "sqrt", 1 },
		{ "rcp", 1 }, { "rsqrt", 1 }, { "exp", 1 }, { "log", 1 }, { "log10", 1 }, { "sin", 1 }, { "cos", 1 }, { "tan", 1 },
		{ "asin", 1 }, { "acos", 1 }, { "atan", 1 }, { "atan2", 2 }, { "pow", 2 }, { "abs", 1 }, { "min", 2 }, { "max", 2 },
		{ "clamp", 3 }, { "saturate", 1 }, { "lerp", 3 }, { "compare", 3 }, { "length", 1 }, { "length2", 1 },
		{ "normalize", 1 }, { "dot", 2 }, { "dot3", 2 }, { "cross", 2 }, { "reflect", 2 }, { "srand", 1 }, { "rand", 0 },
		{ "rand", 2 }, { "orthonormalize", 1 }, { "rotation", 1 }, { "transpose", 1 }, { "transpose3", 1 }, { "inverse", 1 },
		{ "inverse3", 1 }, { "translate", 1 }, { "translate", 3 }, { "rotate", 2 }, { "rotate", 4 }, { "rotateX", 1 },
		{ "rotateY", 1 }, { "rotateZ", 1 }, { "scale", 1 }, { "scale", 3 }, { "ortho", 6 }, { "frustum", 6 },
		{ "perspective", 4 }, { "setTo", 3 }, { "lookAt", 3 }, { "cubeTransform", 1 },
		{ "re_match", 2 }, { "re_search", 3 }, { "re_replace", 3 },
	};
	// Holds just the functions whose descriptor is not empty; for the rest the loop below expects
	// "". Counts in the table above include arguments that have a default, so substr is listed
	// with 3 although ",,-1" gives its last one a value.
	static const std::pair<const char*,const char*> descriptors[] = {
		{ "throw", "0,..." }, { "is_function", ",0" }, { "format", ",..." }, { "printf", ",..." }, { "sscanf", ",,[]" },
		{ "strsplit", ",,[]" }, { "substr", ",,-1" }, { "utf8substr", ",,-1" }, { "compare", ",,1e-6" }, { "re_search", ",,[]" },
	};
	
	// Read before the local interpreter exists; the inner block then ends that interpreter's life
	// before the saved one becomes current again.
	Interpreter *saved = Interpreter::get();
	{
		Interpreter interpreter;
		// Has to stop the test on a mismatch, because the loop runs to the interpreter's count and
		// would index past the end of values if that were larger.
		ASSERT_EQ(interpreter.getNumExternVariables(),(int)(sizeof(values) / sizeof(values[0])));
		for(int i = 0; i < interpreter.getNumExternVariables(); i++) {
			EXPECT_STREQ(interpreter.get_extern_variable_name(i),values[i]) << i;
		}
		// 133 is the number of rows in functions, overloads counted separately, so the literal and
		// the table change together.
		ASSERT_EQ(interpreter.getNumExternFunctions(),133);
		int with_descriptor = 0;
		for(int i = 0; i < interpreter.getNumExternFunctions(); i++) {
			// Adds the function name to a failure message, as the checks in this loop print no
			// index.
			SCOPED_TRACE(functions[i].first);
			EXPECT_STREQ(interpreter.get_extern_function_name(i),functions[i].first);
			ExternFunctionBase *function = interpreter.get_extern_function_binding(i);
			EXPECT_EQ(function->get_num_args(),functions[i].second);
			const char *expected = "";
			// The search is by name alone, so overloads of one name would share a descriptor; none
			// of the ten names here is overloaded.
			for(const auto &d : descriptors) if(strcmp(d.first,functions[i].first) == 0) expected = d.second;
			EXPECT_STREQ(function->get_args().get(),expected);
			if(expected[0]) with_descriptor++;
		}
		// Catches a descriptor row whose name matches no function, which the comparisons in the
		// loop would not notice.
		EXPECT_EQ(with_descriptor,10);
		// the classes that have bindings come in their fixed order
		static const char *order[] = { "Expression", "Dir", "Stream", "File", "Socket", "Xml", "Image", "RegExp" };
		// Moves only forward through order and stays on a match. With Dir followed by File it goes
		// 0, 1, 3, passing over Stream.
		int next = 0;
		for(int i = 0; i < interpreter.getNumExternClasses(); i++) {
			const char *name = interpreter.getExternClassName(i);
			while(next < 8 && strcmp(order[next],name) != 0) next++;
			// A name that is unknown, or that belongs before the current position, drives next to
			// 8; it stays there, so the classes after it fail as well.
			EXPECT_LT(next,8) << name << " out of order";
		}
	}
	// Runs after the local interpreter has been destroyed, so later tests find the same current
	// interpreter as before.
	Interpreter::set(saved);
}

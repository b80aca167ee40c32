// Built-in functions that fill a script array passed to them: the array
// reaches native code as its id and is emptied, then holds this call's results.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "script/Interpreter.h"
#include "script/Variable.h"

namespace {

std::string library_array_argument_temp_path(const std::string &name) {
	return testing::TempDir() + "velmora_array_argument_" + std::to_string(getpid()) + "_" + name;
}

// the globals every case shares: a vector array with stale contents, a map
// array, a listing of the vector's typed elements, and a class member array
const char *globals =
	"int parts[0];\n"
	"int keyed[];\n"
	"string stale() { parts.clear(); for(int i = 0; i < 6; i++) parts.append(i); return \"\"; }\n"
	"class Holder { int items[0]; int split(string t) { return strsplit(t, \",\", items) * 10 + items.size(); } };\n"
	"int holder() { Holder h = new Holder(); int a = h.split(\"x,y\"); int b = strsplit(\"p,q,r\", \",\", h.items); return a * 100 + b * 10 + h.items.size(); }\n"
	"string show(int n) {\n"
	"	string s = format(\"%d:\", n);\n"
	"	for(int i = 0; i < parts.size(); i++) s += \" \" + typeinfo(parts[i]) + \";\";\n"
	"	return s;\n"
	"}\n";

// runs "string main() { return EXPR; }" and gives the result's text, or the
// log of the failure prefixed with "log: "
std::string libraryArrayArgumentEval(const std::string &expression) {
	Interpreter *saved = Interpreter::get();
	std::string path = library_array_argument_temp_path("main.cpp");
	{
		std::ofstream file(path,std::ios::binary);
		file << globals << "string main() { stale(); return " << expression << "; }\n";
	}
	std::string ret;
	{
		Interpreter interpreter;
		testing::internal::CaptureStderr();
		int ok = interpreter.load(path.c_str(),nullptr);
		std::string log = testing::internal::GetCapturedStderr();
		if(ok == 0) ret = "log: " + log;
		else {
			testing::internal::CaptureStderr();
			Variable value = interpreter.runFunction("main");
			log = testing::internal::GetCapturedStderr();
			ret = (log.size()) ? "log: " + log : std::string(value.getStringSafe());
			EXPECT_EQ(interpreter.getStack(),0) << expression;
		}
	}
	std::remove(path.c_str());
	Interpreter::set(saved);
	return ret;
}

} // namespace

TEST(LibraryArrayArgument, FunctionsFillTheArrayThroughACompiledScript) {
	static const struct {
		const char *expression;
		const char *result;		// the text, or a message that the log must hold
	} cases[] = {
		{ "show(strsplit(\"a b  c\", \" \", parts))", "3: string: \"a\"; string: \"b\"; string: \"c\";" },
		{ "show(strsplit(\"  a,,b\\\\,c ,\", \", \", parts))", "2: string: \"a\"; string: \"b,c\";" },
		{ "show(strsplit(\"\", \",\", parts))", "0:" },
		{ "show(sscanf(\"10, 1F 2.5 word\", \"%d, %x %f %s\", parts))", "4: int: 10; int: 31; float: 2.5; string: \"word\";" },
		// what string() writes for a float past the range reads back as that float
		{ "show(sscanf(string(rcp(0.0f)) + \" \" + string(-1e30f * 1e30f) + \" \" + string(1e39), \"%f %g %e\", parts))",
			"3: float: inf; float: -inf; float: inf;" },
		{ "show(sscanf(\"INF nan info\", \"%f %f %f\", parts))", "3: float: inf; float: nan; float: 0;" },
		{ "show(sscanf(\"a=5\", \"b=%d\", parts))", "0:" },
		{ "show(sscanf(\"a=5\", \"a=%d;%d\", parts))", "1: int: 5;" },
		{ "show(re_search(\"xaab\", \"(a+)(b)\", parts))", "has: string: \"aa\"; string: \"b\";" },
		{ "format(\"%d\", holder())", "2233" },
		{ "show(strsplit(\"a\", \",\", keyed))", "log: UserArray::getVector(): is not a vector array" },
		{ "show(sscanf(\"1\", \"%5d\", parts))", "log: sscanf(): unknown format \"5\" in \"%5d\" string" },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.expression);
		std::string got = libraryArrayArgumentEval(c.expression);
		if(strncmp(c.result,"log:",4) == 0) {
			EXPECT_NE(got.find(c.result + 5),std::string::npos) << got;
		} else if(strncmp(c.result,"has:",4) == 0) {
			// how whole-match and groups are laid out belongs to the regular
			// expressions; here the groups must be there and the stale elements gone
			EXPECT_NE(got.find(c.result + 5),std::string::npos) << got;
			EXPECT_EQ(got.find("int:"),std::string::npos) << got;
		} else {
			EXPECT_EQ(got,c.result);
		}
	}
}

/* Native callers hand in ids taken from script values: an id outside the
 * table is a script error, never a read past it.
 */
TEST(LibraryArrayArgument, AccessorsCheckTheId) {
	Interpreter *saved = Interpreter::get();
	std::string path = library_array_argument_temp_path("ids.cpp");
	{
		std::ofstream file(path,std::ios::binary);
		file << "int v[2];\nint m[];\nint main() { m[1] = 7; v[0] = 0; return 0; }\n";
	}
	{
		Interpreter interpreter;
		ASSERT_EQ(interpreter.load(path.c_str(),nullptr),1);
		interpreter.runFunction("main");
		Interpreter::set(&interpreter);
		int vectors = 0,maps = 0,vector_id = -1,map_id = -1;
		for(int id = 0; id < 64; id++) {
			if(interpreter.isArrayVector(id)) vectors++, vector_id = id;
			if(interpreter.isArrayMap(id)) maps++, map_id = id;
			EXPECT_FALSE(interpreter.isArrayVector(id) && interpreter.isArrayMap(id)) << id;
		}
		ASSERT_EQ(vectors,1);
		ASSERT_EQ(maps,1);
		EXPECT_EQ(interpreter.getArrayVector(vector_id).size(),2);
		EXPECT_EQ(interpreter.getArrayMap(map_id).size(),1);
		for(int id : { -1, -65536, 1 << 20 }) {
			EXPECT_EQ(interpreter.isArrayVector(id),0) << id;
			EXPECT_EQ(interpreter.isArrayMap(id),0) << id;
		}
		static const struct {
			int id;
			int map;
			const char *message;
		} errors[] = {
			{ -1, 0, "Interpreter::getArrayVector(): bad array -1\n" },
			{ 1 << 20, 0, "Interpreter::getArrayVector(): bad array 1048576\n" },
			{ -1, 1, "Interpreter::getArrayMap(): bad array -1\n" },
			{ 1 << 20, 1, "Interpreter::getArrayMap(): bad array 1048576\n" },
		};
		for(const auto &e : errors) {
			testing::internal::CaptureStderr();
			try {
				if(e.map) interpreter.getArrayMap(e.id);
				else interpreter.getArrayVector(e.id);
				ADD_FAILURE() << "no error for " << e.id;
			} catch(const char *message) {
				EXPECT_STREQ(message,e.message);
			}
			testing::internal::GetCapturedStderr();
		}
		try {
			interpreter.getArrayMap(vector_id);
			ADD_FAILURE() << "no error";
		} catch(const char *message) {
			EXPECT_STREQ(message,"UserArray::getMap(): is not a map array\n");
		}
		Interpreter::set(saved);
	}
	std::remove(path.c_str());
	Interpreter::set(saved);
}

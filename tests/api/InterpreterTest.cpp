// What a host exports through Velmora::Interpreter: functions with their
// arguments, defaults, overloads and errors, variables, libraries, defines
// and array handles, as seen by script hosts created after the registration.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineFakes.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "api/Engine.h"
#include "api/ExternClass.h"
#include "api/ExternFunction.h"
#include "api/ExternVariable.h"
#include "api/Interpreter.h"

#include "ApiTestUtil.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// the text of a public value of one of the simple types
std::string describe(const Velmora::Variable &value) {
	char buffer[64];
	switch(value.getType()) {
		case 0: return std::to_string(value.getInt());
		case 1: snprintf(buffer, sizeof(buffer), "%g", value.getFloat()); return buffer;
		case 6: return value.getString();
		default: return value.getTypeName();
	}
}

/* Records the arguments of each call and answers with a set result.
 */
class Recorder : public Velmora::ExternFunctionBase {
	public:
		Recorder(int num_args, const char *args) : ExternFunctionBase(num_args, args) { }
		Velmora::Variable run(const Velmora::Variable *args) override {
			calls++;
			seen.clear();
			for(int i = 0; i < get_num_args(); i++) seen.push_back(describe(args[i]));
			return Velmora::Variable(result);
		}
		int calls = 0;
		int result = 0;
		std::vector<std::string> seen;
};

/* A function that reads its argument as an integer and may fail on its own.
 */
class Strict : public Velmora::ExternFunctionBase {
	public:
		Strict() : ExternFunctionBase(1, nullptr) { }
		Velmora::Variable run(const Velmora::Variable *args) override {
			calls++;
			int value = args[0].getInt();
			if(value < 0) throw "Strict::run(): negative value\n";
			return Velmora::Variable(value * 2);
		}
		int calls = 0;
};

class InterpreterExportTest : public api_test::ExportFixture {
	protected:
		static ::Variable run(EngineInterpreter &h, const char *name) {
			return h.getInterpreter()->runFunction(name);
		}
};

// native functions bound through the host-side templates
int host_add(int a, float b) { return a * 10 + (int)(b * 2.0f); }
const char *greet(const char *name) {
	static std::string text;
	text = std::string("hello ") + (name ? name : "nobody");
	return text.c_str();
}
Velmora::vec3 host_scale(const Velmora::vec3 &v, float k) { return Velmora::vec3(v.x * k, v.y * k, v.z * k); }
int touched = 0;
void touch() { touched++; }
Velmora::Variable echo(const Velmora::Variable &v) { return v; }
const char *nothing() { return nullptr; }

struct InterpreterCounter {
	int base = 0;
	int next(int step) { base += step; return base; }
	int peek() const { return base; }
};

} // namespace

/******************************************************************************\
*
* Functions
*
\******************************************************************************/

TEST_F(InterpreterExportTest, ArgumentsArriveFirstToLastWithTheirTypes) {
	Recorder record(3, nullptr);
	record.result = 7;
	Velmora::Interpreter::addExternFunction("record", &record);
	auto h = host("int main() { return record(1, 2.5, \"x\"); }\n");
	ASSERT_TRUE(h);
	::Variable ret = run(*h, "main");
	EXPECT_EQ(ret.getType(), VARIABLE_INT);
	EXPECT_EQ(ret.getInt(), 7);
	EXPECT_EQ(record.calls, 1);
	EXPECT_EQ(record.seen, (std::vector<std::string>{ "1", "2.5", "x" }));
}

TEST_F(InterpreterExportTest, DefaultsFillTheArgumentsACallLeavesOut) {
	struct Case { const char *args; int count; const char *call; std::vector<std::string> seen; } cases[] = {
		{ ",0", 2, "pair(5)", { "5", "0" } },
		{ ",0", 2, "pair(5, 6)", { "5", "6" } },
		{ ",7,\"z\"", 3, "pair(1)", { "1", "7", "z" } },
		{ ",7,\"z\"", 3, "pair(1, 2)", { "1", "2", "z" } },
	};
	for(const Case &c : cases) {
		Recorder pair(c.count, c.args);
		Velmora::Interpreter::addExternFunction("pair", &pair);
		auto h = host(std::string("int main() { ") + c.call + "; return 1; }\n");
		ASSERT_TRUE(h) << c.call << "\n" << output();
		EXPECT_EQ(run(*h, "main").getInt(), 1);
		EXPECT_EQ(pair.seen, c.seen) << c.call;
		h.reset();
		EngineInterpreter::clearExterns();
	}
}

TEST_F(InterpreterExportTest, NativeFunctionsConvertArgumentsAndResults) {
	InterpreterCounter counter;
	std::unique_ptr<Velmora::ExternFunctionBase> functions[] = {
		std::unique_ptr<Velmora::ExternFunctionBase>(Velmora::MakeExternFunction(host_add)),
		std::unique_ptr<Velmora::ExternFunctionBase>(Velmora::MakeExternFunction(greet)),
		std::unique_ptr<Velmora::ExternFunctionBase>(Velmora::MakeExternFunction(host_scale, ",2")),
		std::unique_ptr<Velmora::ExternFunctionBase>(Velmora::MakeExternFunction(touch)),
		std::unique_ptr<Velmora::ExternFunctionBase>(Velmora::MakeExternFunction(echo)),
		std::unique_ptr<Velmora::ExternFunctionBase>(Velmora::MakeExternFunction(nothing)),
		std::unique_ptr<Velmora::ExternFunctionBase>(Velmora::MakeExternObjectFunction(&counter, &InterpreterCounter::next, "1")),
		std::unique_ptr<Velmora::ExternFunctionBase>(Velmora::MakeExternObjectFunction(&counter, &InterpreterCounter::peek)),
	};
	const char *names[] = { "add", "greet", "grow", "touch", "echo", "nothing", "next", "peek" };
	for(int i = 0; i < 8; i++) Velmora::Interpreter::addExternFunction(names[i], functions[i].get());
	EXPECT_EQ(functions[2]->get_num_args(), 2);
	EXPECT_STREQ(functions[2]->get_args(), ",2");
	
	auto h = host(
		"int a() { return add(3, 1.5); }\n"
		"string g() { return greet(\"you\"); }\n"
		"vec3 s() { return grow(vec3(1.0, 2.0, 3.0)); }\n"
		"int t() { return touch() + touch(); }\n"
		"string e() { return echo(\"same\"); }\n"
		"int n() { return nothing() == 0; }\n"
		"int c() { next(); next(5); return peek(); }\n");
	ASSERT_TRUE(h) << output();
	EXPECT_EQ(run(*h, "a").getInt(), 33);
	EXPECT_STREQ(run(*h, "g").getStringSafe(), "hello you");
	::Variable v = run(*h, "s");
	ASSERT_EQ(v.getType(), VARIABLE_VEC3);
	EXPECT_FLOAT_EQ(v.getVec3().y, 4.0f);
	EXPECT_FLOAT_EQ(v.getVec3().z, 6.0f);
	touched = 0;
	EXPECT_EQ(run(*h, "t").getInt(), 0);
	EXPECT_EQ(touched, 2);
	EXPECT_STREQ(run(*h, "e").getStringSafe(), "same");
	EXPECT_EQ(run(*h, "n").getInt(), 1);
	EXPECT_EQ(run(*h, "c").getInt(), 6);
	EXPECT_EQ(output().find("rror"), std::string::npos) << output();
}

TEST_F(InterpreterExportTest, OverloadsCoexistAndASecondSameCountIsRefused) {
	Recorder one(1, nullptr), two(2, nullptr), again(1, nullptr);
	one.result = 1;
	two.result = 2;
	again.result = 3;
	Velmora::Interpreter::addExternFunction("f", &one);
	Velmora::Interpreter::addExternFunction("f", &two);
	Velmora::Interpreter::addExternFunction("f", &again);
	EXPECT_EQ(EngineInterpreter::extern_functions.size(), 3);
	EXPECT_EQ(Velmora::Interpreter::getExternFunction("f"), &again);
	
	clear();
	auto h = host("int main() { return f(9) * 10 + f(8, 7); }\n");
	ASSERT_TRUE(h) << output();
	EXPECT_THAT(output(), HasSubstr("Interpreter::addExternFunction(): \"f\" function with 1 arguments is already defined\n"));
	EXPECT_EQ(run(*h, "main").getInt(), 12);
	EXPECT_EQ(one.calls, 1);
	EXPECT_EQ(two.calls, 1);
	EXPECT_EQ(again.calls, 0);
	EXPECT_EQ(one.seen, (std::vector<std::string>{ "9" }));
	EXPECT_EQ(two.seen, (std::vector<std::string>{ "8", "7" }));
}

TEST_F(InterpreterExportTest, OnlyHostsCreatedAfterTheRegistrationSeeAnExport) {
	const char *source = "int main() { return late(4); }\n";
	std::unique_ptr<EngineInterpreter> before(new EngineInterpreter());
	Recorder late(1, nullptr);
	late.result = 5;
	Velmora::Interpreter::addExternFunction("late", &late);
	
	// the older host compiles the script without the function
	std::string path = dir.file("late.c");
	{
		std::ofstream file(path, std::ios::binary);
		file << source;
	}
	clear();
	EXPECT_EQ(before->load(path.c_str(), nullptr), 0);
	EXPECT_THAT(output(), HasSubstr("late"));
	
	auto after = host(source);
	ASSERT_TRUE(after) << output();
	EXPECT_EQ(run(*after, "main").getInt(), 5);
	
	// engine shut-down forgets the lists; the lookup keeps its entry
	EngineInterpreter::clearExterns();
	EXPECT_EQ(Velmora::Interpreter::getExternFunction("late"), &late);
	EXPECT_FALSE(host(source));
}

TEST_F(InterpreterExportTest, DescriptionsKeepAtMost127Characters) {
	std::string longer(200, 'a');
	for(size_t i = 0; i < longer.size(); i++) longer[i] = (char)('a' + i % 26);
	Recorder f(2, longer.c_str());
	EXPECT_EQ(strlen(f.get_args()), 127u);
	EXPECT_EQ(std::string(f.get_args()), longer.substr(0, 127));
	EXPECT_EQ(f.get_num_args(), 2);
	Recorder none(1, nullptr);
	EXPECT_STREQ(none.get_args(), "");
	
	struct Member : public Velmora::ExternClassFunctionBase {
		Member(const char *name, const char *args) : ExternClassFunctionBase(name, 3, args) { }
		Velmora::Variable run(void*, const Velmora::Variable*) override { return Velmora::Variable(); }
	};
	Member m(longer.c_str(), longer.c_str());
	EXPECT_EQ(std::string(m.get_name()), longer.substr(0, 127));
	EXPECT_EQ(std::string(m.get_args()), longer.substr(0, 127));
	EXPECT_EQ(m.get_num_args(), 3);
	Member unnamed(nullptr, nullptr);
	EXPECT_STREQ(unnamed.get_name(), "");
	EXPECT_STREQ(unnamed.get_args(), "");
	
	struct Constructor : public Velmora::ExternClassConstructorBase {
		Constructor(const char *args) : ExternClassConstructorBase(4, args) { }
		void *run(const Velmora::Variable*) override { return nullptr; }
	};
	Constructor c(longer.c_str());
	EXPECT_EQ(std::string(c.get_args()), longer.substr(0, 127));
	EXPECT_EQ(c.get_num_args(), 4);
}

TEST_F(InterpreterExportTest, LookupsOfUnknownNamesAreNull) {
	EXPECT_EQ(Velmora::Interpreter::getExternFunction("never_registered"), nullptr);
	EXPECT_EQ(Velmora::Interpreter::getExternVariable("never_registered"), nullptr);
	EXPECT_EQ(Velmora::Interpreter::getExternClass("never_registered"), nullptr);
	EXPECT_EQ(Velmora::Interpreter::getExternFunction(nullptr), nullptr);
}

TEST_F(InterpreterExportTest, ErrorsInsideTheHostEndTheScriptCall) {
	Strict strict;
	Velmora::Interpreter::addExternFunction("strict", &strict);
	auto h = host(
		"int reached = 0;\n"
		"int text() { strict(\"seven\"); reached = 1; return 5; }\n"
		"int negative() { strict(-1); reached = 2; return 5; }\n"
		"int fine() { return strict(21) + reached; }\n");
	ASSERT_TRUE(h) << output();
	
	struct Case { const char *function; const char *message; } cases[] = {
		{ "text", "Variable::getIntSafe(): can't convert string to int" },
		{ "negative", "Strict::run(): negative value" },
	};
	for(const Case &c : cases) {
		clear();
		::Variable ret = run(*h, c.function);
		EXPECT_EQ(ret.getType(), VARIABLE_INT);
		EXPECT_EQ(ret.getInt(), 0) << c.function;
		EXPECT_THAT(output(), HasSubstr(c.message));
		EXPECT_GE(count(Console::LEVEL_ERROR), 1);
	}
	// the calls ended before the assignments, and the interpreter goes on
	clear();
	EXPECT_EQ(run(*h, "fine").getInt(), 42);
	EXPECT_EQ(strict.calls, 3);
	EXPECT_EQ(h->getInterpreter()->getStack(), 0);
}

TEST_F(InterpreterExportTest, MoreArgumentsThanTheArrayHoldsAreAScriptError) {
	Recorder wide(9, nullptr);
	Velmora::Interpreter::addExternFunction("wide", &wide);
	auto h = host("int main() { wide(1, 2, 3, 4, 5, 6, 7, 8, 9); return 1; }\n");
	ASSERT_TRUE(h) << output();
	clear();
	EXPECT_EQ(run(*h, "main").getInt(), 0);
	EXPECT_THAT(output(), HasSubstr("Velmora::Interpreter::pop_arguments(): bad number of arguments 9\n"));
	EXPECT_EQ(wide.calls, 0);
}

TEST_F(InterpreterExportTest, TheArgumentArrayIsEmptiedAfterEachCall) {
	Recorder record(2, nullptr);
	Velmora::Interpreter::addExternFunction("record", &record);
	Strict strict;
	Velmora::Interpreter::addExternFunction("strict", &strict);
	auto h = host(
		"int ok() { return record(\"kept\", 2.0); }\n"
		"int bad() { return strict(\"no\"); }\n");
	ASSERT_TRUE(h) << output();
	const Velmora::Variable *args = Velmora::Interpreter::get_arguments();
	run(*h, "ok");
	EXPECT_EQ(record.seen, (std::vector<std::string>{ "kept", "2" }));
	run(*h, "bad");
	for(int i = 0; i < Velmora::Interpreter::MAX_ARGS; i++) {
		EXPECT_EQ(args[i].getType(), 0) << i;
		EXPECT_EQ(args[i].getInt(), 0) << i;
	}
}

TEST_F(InterpreterExportTest, MisuseEndsTheProcess) {
	Recorder f(0, nullptr);
	EXPECT_EXIT(Velmora::Interpreter::addExternFunction(nullptr, &f), testing::ExitedWithCode(1), "Velmora::Interpreter::addExternFunction\\(\\): name is NULL");
	EXPECT_EXIT(Velmora::Interpreter::addExternFunction("f", nullptr), testing::ExitedWithCode(1), "Velmora::Interpreter::addExternFunction\\(\\): \"f\" function is NULL");
	EXPECT_EXIT(Velmora::Interpreter::addExternVariable("v", nullptr), testing::ExitedWithCode(1), "Velmora::Interpreter::addExternVariable\\(\\): \"v\" variable is NULL");
	EXPECT_EXIT(Velmora::Interpreter::addExternClass("C", nullptr), testing::ExitedWithCode(1), "Velmora::Interpreter::addExternClass\\(\\): \"C\" class is NULL");
	EXPECT_EXIT(Velmora::Interpreter::addExternLibrary(nullptr), testing::ExitedWithCode(1), "Velmora::Interpreter::addExternLibrary\\(\\): name is NULL");
	EXPECT_EXIT(Velmora::Interpreter::addExternDefine(nullptr), testing::ExitedWithCode(1), "Velmora::Interpreter::addExternDefine\\(\\): name is NULL");
}

/******************************************************************************\
*
* Variables
*
\******************************************************************************/

TEST_F(InterpreterExportTest, VariablesAreReadLiveWithElementsAndSwizzles) {
	Velmora::vec3 position(1.0f, 2.0f, 3.0f);
	int answer = 42;
	std::unique_ptr<Velmora::ExternVariableBase> v(Velmora::MakeExternVariable(&position));
	std::unique_ptr<Velmora::ExternVariableBase> a(Velmora::MakeExternVariable(&answer));
	Velmora::Interpreter::addExternVariable("position", v.get());
	Velmora::Interpreter::addExternVariable("answer", a.get());
	EXPECT_EQ(Velmora::Interpreter::getExternVariable("position"), v.get());
	auto h = host(
		"float element() { return position[1]; }\n"
		"float swizzle() { return position.z; }\n"
		"vec3 whole() { return position; }\n"
		"int number() { return answer + 1; }\n");
	ASSERT_TRUE(h) << output();
	EXPECT_FLOAT_EQ(run(*h, "element").getFloatSafe(), 2.0f);
	EXPECT_FLOAT_EQ(run(*h, "swizzle").getFloatSafe(), 3.0f);
	EXPECT_EQ(run(*h, "number").getInt(), 43);
	
	position = Velmora::vec3(4.0f, 5.0f, 6.0f);
	answer = 1;
	EXPECT_FLOAT_EQ(run(*h, "element").getFloatSafe(), 5.0f);
	::Variable whole = run(*h, "whole");
	ASSERT_EQ(whole.getType(), VARIABLE_VEC3);
	EXPECT_FLOAT_EQ(whole.getVec3().x, 4.0f);
	EXPECT_EQ(run(*h, "number").getInt(), 2);
}

TEST_F(InterpreterExportTest, ASecondVariableOfOneNameIsRefusedByTheInterpreter) {
	int first = 1, second = 2;
	std::unique_ptr<Velmora::ExternVariableBase> a(Velmora::MakeExternVariable(&first));
	std::unique_ptr<Velmora::ExternVariableBase> b(Velmora::MakeExternVariable(&second));
	Velmora::Interpreter::addExternVariable("value", a.get());
	Velmora::Interpreter::addExternVariable("value", b.get());
	EXPECT_EQ(Velmora::Interpreter::getExternVariable("value"), b.get());
	clear();
	auto h = host("int main() { return value; }\n");
	ASSERT_TRUE(h) << output();
	EXPECT_THAT(output(), HasSubstr("Interpreter::addExternVariable(): \"value\" variable is already defined\n"));
	EXPECT_EQ(run(*h, "main").getInt(), 1);
}

TEST_F(InterpreterExportTest, VariableElementErrorsAreScriptErrors) {
	int plain = 3;
	std::unique_ptr<Velmora::ExternVariableBase> v(Velmora::MakeExternVariable(&plain));
	Velmora::Interpreter::addExternVariable("plain", v.get());
	auto h = host("float main() { return plain[5]; }\n");
	ASSERT_TRUE(h) << output();
	clear();
	EXPECT_EQ(run(*h, "main").getInt(), 0);
	EXPECT_THAT(output(), HasSubstr("Variable::getElement()"));
}

/******************************************************************************\
*
* Libraries, defines and prototypes
*
\******************************************************************************/

TEST_F(InterpreterExportTest, LibrariesAndDefinesReachLaterHosts) {
	Recorder twice(1, nullptr);
	twice.result = 8;
	// every level of a dotted name is a library of its own
	Velmora::Interpreter::addExternLibrary("host");
	Velmora::Interpreter::addExternLibrary("host.tools");
	Velmora::Interpreter::addExternFunction("host.tools.twice", &twice);
	Velmora::Interpreter::addExternDefine("HOST_ONE,HOST_TWO");
	Velmora::Interpreter::addExternDefine("HOST_ONE,HOST_TWO");
	EXPECT_EQ(EngineInterpreter::extern_defines.size(), 1);
	// a library name that the engine's own script API registers first
	Velmora::Interpreter::addExternLibrary("log");
	clear();
	auto h = host(
		"int main() {\n"
		"	int ret = host.tools.twice(4);\n"
		"#ifdef HOST_TWO\n"
		"	ret += 100;\n"
		"#endif\n"
		"#ifdef HOST_THREE\n"
		"	ret += 1000;\n"
		"#endif\n"
		"	return ret;\n"
		"}\n");
	ASSERT_TRUE(h) << output();
	EXPECT_THAT(output(), HasSubstr("Interpreter::addExternLibrary(): \"log\" library is already defined\n"));
	EXPECT_EQ(run(*h, "main").getInt(), 108);
	EXPECT_EQ(twice.seen, (std::vector<std::string>{ "4" }));
}

TEST_F(InterpreterExportTest, PrototypesListTheExports) {
	struct Thing { };
	Recorder record(1, nullptr);
	int plain = 0;
	std::unique_ptr<Velmora::ExternVariableBase> v(Velmora::MakeExternVariable(&plain));
	Velmora::ExternClass<Thing> thing;
	Velmora::Interpreter::addExternFunction("record", &record);
	Velmora::Interpreter::addExternVariable("plain", v.get());
	Velmora::Interpreter::addExternClass("Thing", &thing);
	EngineInterpreter h;
	std::string info = h.getInterpreter()->getExternInfo().get();
	EXPECT_THAT(info, HasSubstr("unknown record(unknown);\n"));
	EXPECT_THAT(info, HasSubstr("unknown plain;\n"));
	EXPECT_THAT(info, HasSubstr("class Thing { };\n"));
}

/******************************************************************************\
*
* Arrays
*
\******************************************************************************/

namespace {

int fill(Velmora::ArrayVector vector) {
	vector.append(Velmora::Variable(10));
	vector.append(0, Velmora::Variable("first"));
	return vector.size();
}

int store(Velmora::ArrayMap map) {
	int old = map.get(Velmora::Variable("a")).getInt();
	map.set(Velmora::Variable("b"), Velmora::Variable(old * 2));
	return map.size();
}

// takes any value and asks for a vector handle on it
int as_vector(const Velmora::Variable &id) {
	return Velmora::Interpreter::getArrayVector(id).size();
}

int as_map(const Velmora::Variable &id) {
	return Velmora::Interpreter::getArrayMap(id).size();
}

} // namespace

TEST_F(InterpreterExportTest, ArraysReachTheHostThroughHandles) {
	std::unique_ptr<Velmora::ExternFunctionBase> f(Velmora::MakeExternFunction(fill, "[]"));
	std::unique_ptr<Velmora::ExternFunctionBase> s(Velmora::MakeExternFunction(store, "[]"));
	Velmora::Interpreter::addExternFunction("fill", f.get());
	Velmora::Interpreter::addExternFunction("store", s.get());
	auto h = host(
		"int items[0];\n"
		"int keyed[];\n"
		"int vector() { items.append(1); int n = fill(items); return n * 100 + items[2]; }\n"
		"string head() { return items[0]; }\n"
		"int map() { keyed.append(\"a\", 5); int n = store(keyed); return n * 100 + keyed[\"b\"]; }\n");
	ASSERT_TRUE(h) << output();
	EXPECT_EQ(run(*h, "vector").getInt(), 310);
	EXPECT_STREQ(run(*h, "head").getStringSafe(), "first");
	EXPECT_EQ(run(*h, "map").getInt(), 210);
	EXPECT_EQ(output().find("rror"), std::string::npos) << output();
}

TEST_F(InterpreterExportTest, ArrayHandlesRefuseOtherValues) {
	std::unique_ptr<Velmora::ExternFunctionBase> v(Velmora::MakeExternFunction(as_vector, "[]"));
	std::unique_ptr<Velmora::ExternFunctionBase> m(Velmora::MakeExternFunction(as_map, "[]"));
	std::unique_ptr<Velmora::ExternFunctionBase> vv(Velmora::MakeExternFunction(as_vector));
	std::unique_ptr<Velmora::ExternFunctionBase> mv(Velmora::MakeExternFunction(as_map));
	Velmora::Interpreter::addExternFunction("as_vector", v.get());
	Velmora::Interpreter::addExternFunction("as_map", m.get());
	Velmora::Interpreter::addExternFunction("value_vector", vv.get());
	Velmora::Interpreter::addExternFunction("value_map", mv.get());
	auto h = host(
		"int items[0];\n"
		"int keyed[];\n"
		"int good() { return as_vector(items) + as_map(keyed); }\n"
		"int float_vector() { return value_vector(1.5); }\n"
		"int float_map() { return value_map(1.5); }\n"
		"int map_as_vector() { return as_vector(keyed); }\n"
		"int vector_as_map() { return as_map(items); }\n"
		"int no_array() { return value_vector(100000); }\n");
	ASSERT_TRUE(h) << output();
	EXPECT_EQ(run(*h, "good").getInt(), 0);
	struct Case { const char *function; const char *message; } cases[] = {
		{ "float_vector", "Velmora::Interpreter::getArrayVector(): unknown variable type\n" },
		{ "float_map", "Velmora::Interpreter::getArrayMap(): unknown variable type\n" },
		{ "map_as_vector", "UserArray::getVector(): is not a vector array\n" },
		{ "vector_as_map", "UserArray::getMap(): is not a map array\n" },
		{ "no_array", "bad array 100000" },
	};
	for(const Case &c : cases) {
		clear();
		EXPECT_EQ(run(*h, c.function).getInt(), 0) << c.function;
		EXPECT_THAT(output(), HasSubstr(c.message)) << c.function;
	}
	
	// outside a script call the error reaches the host
	::Interpreter::set(nullptr);
	std::string message;
	try {
		Velmora::Interpreter::getArrayVector(Velmora::Variable(0));
	} catch(const char *m) {
		message = m;
	}
	EXPECT_EQ(message, "Velmora::Interpreter::getArrayVector(): interpreter is NULL\n");
}

/******************************************************************************\
*
* With a running engine
*
\******************************************************************************/

namespace {

/* The engine's directories with a system script that calls an export.
 */
struct ExportDirs : public api_test::EngineDirs {
	ExportDirs() : api_test::EngineDirs("export_system.cpp",
		"int init() { return early(7); }\n"
		"int shutdown() { return 1; }\n"
		"int update() { return 1; }\n"
		"int render() { return 1; }\n") { }
};

/* What the child process runs: it ends with 0 when every check held.
 */
void run_engine_child(const ExportDirs &dirs) {
	api_test::child_setup(dirs);
	api_test::Argv args(dirs.arguments("export_test"));
	

	Recorder early(1, nullptr);
	early.result = 1;
	Velmora::Interpreter::addExternFunction("early", &early);
	Velmora::Engine *e = Velmora::Engine::init(VELMORA_VERSION, args.argc(), args.argv(), "velmora_export_test", nullptr);
	CHILD_CHECK(e != nullptr);
	CHILD_CHECK(early.calls == 1);
	CHILD_CHECK(early.seen == std::vector<std::string>{ "7" });
	
	Recorder late(1, nullptr);
	late.result = 3;
	Velmora::Interpreter::addExternFunction("late", &late);
	CHILD_CHECK(EngineInterpreter::getSystem()->getInterpreter()->isFunction("late", 1) == 0);
	{
		EngineInterpreter world;
		std::string path = dirs.root + "/data/world.c";
		std::ofstream(path, std::ios::binary) << "int f() { return late(2) + early(1); }\n";
		CHILD_CHECK(world.load(path.c_str(), nullptr) == 1);
		CHILD_CHECK(world.runFunction("f", 0) == 4);
	}
	
	Velmora::Engine::shutdown();
	CHILD_CHECK(EngineInterpreter::extern_functions.size() == 0);
	CHILD_CHECK(Velmora::Interpreter::getExternFunction("late") == &late);
	fflush(stderr);
	_exit(0);
}

} // namespace

/* Exports for the system script go in before init; a later one reaches only
 * the hosts made after it (a world's); shut-down forgets the lists but not
 * the lookups. The engine runs in a child process.
 */
TEST(InterpreterExportDeathTest, ExportsMeetTheEnginesHostsInOrder) {
	ExportDirs dirs;
	EXPECT_EXIT(run_engine_child(dirs), testing::ExitedWithCode(0), "");
}

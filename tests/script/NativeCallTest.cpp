// Calls from native code into loaded scripts: runFunction with and without
// typed arguments, isFunction, script variables, callbacks that call back
// into a running script, and the limits of nested runs.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"

namespace {

template <class F> std::string nativeCallLogged(F f) {
	testing::internal::CaptureStderr();
	f();
	return testing::internal::GetCapturedStderr();
}

std::string nativeCallInfo(const Variable &v) { return std::string(v.getTypeInfo().get()); }

// the log starts with the message (a report may follow it)
::testing::AssertionResult starts(const std::string &log,const std::string &message) {
	if(log.compare(0,message.size(),message) == 0) return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "log \"" << log << "\" does not start with \"" << message << "\"";
}

struct NWidget {
	explicit NWidget(int v = 0) : value(v) { }
	int getValue() const { return value; }
	int value;
};

/* A fresh interpreter per test; scripts are written to files of the build
 * directory and loaded from there.
 */
class NativeCall : public ::testing::Test {
	protected:
		void SetUp() override {
			saved = Interpreter::get();
			in = new Interpreter();
		}
		void TearDown() override {
			delete in;
			Interpreter::set(saved);
			for(const std::string &f : files) remove(f.c_str());
		}
		
		int load(const char *source) {
			std::string path = std::string(VELMORA_TEST_BINARY_DIR) + "/native_call_" +
				::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(files.size()) + ".c";
			FILE *file = fopen(path.c_str(),"wb");
			if(file == nullptr) return 0;
			fputs(source,file);
			fclose(file);
			files.push_back(path);
			return in->load(path.c_str(),nullptr);
		}
		
		Interpreter *in = nullptr;
		Interpreter *saved = nullptr;
		std::vector<std::string> files;
};

const char *fib_source =
	"int fib(int n) {\n"
	"	if(n < 2) return n;\n"
	"	return fib(n - 1) + fib(n - 2);\n"
	"}\n"
	"int f(int a, auto b) {\n"
	"	return a * 10 + b;\n"
	"}\n";

// natives that call back into the interpreter that runs them
int callback_twice(int v) {
	Variable ret = Interpreter::get()->runFunction("twice",1,"int",&v);
	return ret.getInt();
}
int callback_missing() {
	return Interpreter::get()->runFunction("missing").getInt() + 100;
}
int callback_deeper(int n) {
	return Interpreter::get()->runFunction("deeper",1,"int",&n).getInt();
}
int nativeCallAdd2(int a,int b) { return a * 10 + b; }
int nativeCallThousands(int a) { return a * 1000; }

} // namespace

/******************************************************************************\
*
* runFunction
*
\******************************************************************************/

TEST_F(NativeCall, FibOfTwentyThroughANativeCall) {
	ASSERT_TRUE(load(fib_source));
	int n = 20;
	Variable ret = in->runFunction("fib",1,"int",&n);
	EXPECT_EQ(nativeCallInfo(ret),"int: 6765");
	EXPECT_EQ(in->getStack(),0);
	EXPECT_EQ(Interpreter::get(),saved);
}

TEST_F(NativeCall, MissingFunctionsAndBadArgumentsGiveTheirMessagesAndZero) {
	ASSERT_TRUE(load(fib_source));
	int a = 3;
	float x = 1.0f;
	Variable b(4);
	struct { const char *name; int count; const char *types; const char *message; } table[] = {
		{ "update", 0, "", "Interpreter::runFunction(): can't find \"update\" function\n" },
		{ "f", 2, "int,*,*", "Interpreter::runFunction(): too many arguments\n" },
		{ "f", 2, "float,*", "Interpreter::runFunction(): bad argument type \"float\" in \"f\" function mustbe \"int\"\n" },
		{ "f", 2, "Thing,*", "Interpreter::runFunction(): unknown type of argument 0 in \"f\" function" },
		{ "f", 2, "int", "Interpreter::runFunction(): unknown type of argument 1 in \"f\" function" },
		{ "fib", 2, "int,int", "Interpreter::runFunction(): can't find \"fib\" function\n" },
	};
	for(auto &row : table) {
		Variable ret(1);
		const void *first = (strncmp(row.types,"float",5) == 0) ? (const void*)&x : (const void*)&a;
		std::string log = nativeCallLogged([&] { ret = in->runFunction(row.name,row.count,row.types,first,&b); });
		EXPECT_EQ(nativeCallInfo(ret),"int: 0") << row.types;
		EXPECT_TRUE(starts(log,row.message)) << row.types;
		EXPECT_EQ(in->getStack(),0);
		EXPECT_EQ(Interpreter::get(),saved);
	}
	// the call without arguments too
	Variable ret(1);
	std::string log = nativeCallLogged([&] { ret = in->runFunction("update"); });
	EXPECT_EQ(nativeCallInfo(ret),"int: 0");
	EXPECT_EQ(log,"Interpreter::runFunction(): can't find \"update\" function\n");
	// and the good call: an int and a copy of a value, white space allowed
	ret = in->runFunction("f",2," int, *",&a,&b);
	EXPECT_EQ(nativeCallInfo(ret),"int: 34");
}

TEST_F(NativeCall, NothingLoadedIsReportedAndAnswersZero) {
	Variable ret(1);
	std::string log = nativeCallLogged([&] { ret = in->runFunction("init"); });
	EXPECT_EQ(nativeCallInfo(ret),"int: 0");
	EXPECT_EQ(log,"Interpreter::runFunction(): global namespace is NULL\n");
	int answer = 1;
	log = nativeCallLogged([&] { answer = in->isFunction("init",0); });
	EXPECT_EQ(answer,0);
	EXPECT_EQ(log,"Interpreter::isFunction(): global namespace is NULL\n");
	EXPECT_EQ(Interpreter::get(),saved);
}

TEST_F(NativeCall, EveryBuiltInTypeOfArgumentConverts) {
	in->addExternFunction("echo",MakeExternFunction(+[](const Variable &v) { return v; }));
	ASSERT_TRUE(load("int dummy() { return 0; }\n"));
	int i = 5;
	float f = 2.5f;
	vec3 v3(1.0f,2.0f,3.0f);
	vec4 v4(1.0f,2.0f,3.0f,4.0f);
	quat q;
	Variable qv;
	qv.setQuat(q);
	EXPECT_EQ(nativeCallInfo(in->runFunction("echo",1,"int",&i)),"int: 5");
	EXPECT_EQ(nativeCallInfo(in->runFunction("echo",1,"void",&i)),"int: 5");
	EXPECT_EQ(nativeCallInfo(in->runFunction("echo",1,"float",&f)),"float: 2.5");
	EXPECT_EQ(nativeCallInfo(in->runFunction("echo",1,"vec3",&v3)),"vec3: 1 2 3");
	EXPECT_EQ(nativeCallInfo(in->runFunction("echo",1,"vec4",&v4)),"vec4: 1 2 3 4");
	EXPECT_EQ(nativeCallInfo(in->runFunction("echo",1,"quat",&q)),nativeCallInfo(qv));
	EXPECT_EQ(nativeCallInfo(in->runFunction("echo",1,"string","text")),"string: \"text\"");
	// null pointers of built-in types give int 0
	EXPECT_EQ(nativeCallInfo(in->runFunction("echo",1,"float",(float*)nullptr)),"int: 0");
	EXPECT_EQ(nativeCallInfo(in->runFunction("echo",1,"*",(Variable*)nullptr)),"int: 0");
}

TEST_F(NativeCall, NativeFunctionsAreCalledByTheirExactCount) {
	in->addExternFunction("add2",MakeExternFunction(nativeCallAdd2));
	ASSERT_TRUE(load("int dummy() { return 0; }\n"));
	Variable a(1);
	Variable b(2);
	EXPECT_EQ(nativeCallInfo(in->runFunction("add2",2,"*,*",&a,&b)),"int: 12");
	Variable ret(1);
	std::string log = nativeCallLogged([&] { ret = in->runFunction("add2"); });
	EXPECT_EQ(nativeCallInfo(ret),"int: 0");
	EXPECT_TRUE(starts(log,"Interpreter::get_extern_function(): can't find \"add2\" function with 0 arguments"));
	EXPECT_EQ(in->getStack(),0);
}

TEST_F(NativeCall, BoundObjectsPassAsValuesTheScriptDoesNotOwn) {
	ExternClass<NWidget> *widgets = MakeExternClass<NWidget>();
	widgets->addFunction("getValue",&NWidget::getValue);
	in->addExternClass("Widget",widgets);
	ASSERT_TRUE(load("int value(Widget w, int x) { return w.getValue() + x; }\n"));
	NWidget widget(40);
	int x = 2;
	EXPECT_EQ(nativeCallInfo(in->runFunction("value",2,"Widget,int",&widget,&x)),"int: 42");
	in->clear();
	// still ours after the script's objects went
	EXPECT_EQ(widget.getValue(),40);
}

TEST_F(NativeCall, RecursionBelowTheEntryKeepsTheEntrysLocals) {
	// n is read after the recursive call: the entry's instance must survive it
	ASSERT_TRUE(load(
		"int sum(int n) {\n"
		"	if(n <= 0) return 0;\n"
		"	int r = sum(n - 1);\n"
		"	return r + n;\n"
		"}\n"));
	int n = 10;
	EXPECT_EQ(nativeCallInfo(in->runFunction("sum",1,"int",&n)),"int: 55");
	EXPECT_EQ(nativeCallInfo(in->runFunction("sum",1,"int",&n)),"int: 55");
}

/******************************************************************************\
*
* Callbacks and nested runs
*
\******************************************************************************/

TEST_F(NativeCall, ACallbackRunsInANestedRunAndTheCallerGoesOn) {
	in->addExternFunction("callback_twice",MakeExternFunction(callback_twice));
	in->addExternFunction("callback_missing",MakeExternFunction(callback_missing));
	ASSERT_TRUE(load(
		"int twice(int x) { return x * 2; }\n"
		"int outer() { int a = 5; int b = callback_twice(3); return a * 100 + b; }\n"
		"int failing() { int a = 5; return a * 1000 + callback_missing(); }\n"));
	EXPECT_EQ(nativeCallInfo(in->runFunction("outer")),"int: 506");
	// a failed nested call is reported; the running script keeps its values
	Variable ret;
	std::string log = nativeCallLogged([&] { ret = in->runFunction("failing"); });
	EXPECT_EQ(nativeCallInfo(ret),"int: 5100");
	EXPECT_NE(log.find("Interpreter::runFunction(): can't find \"missing\" function\n"),std::string::npos);
	EXPECT_EQ(in->getStack(),0);
}

TEST_F(NativeCall, RunawayNestingThroughNativesIsAnErrorNotACrash) {
	in->addExternFunction("callback_deeper",MakeExternFunction(callback_deeper));
	ASSERT_TRUE(load("int deeper(int n) { return callback_deeper(n + 1) + 1; }\n"));
	int n = 0;
	Variable ret;
	std::string log = nativeCallLogged([&] { ret = in->runFunction("deeper",1,"int",&n); });
	EXPECT_NE(log.find("too many nested runs"),std::string::npos);
	EXPECT_EQ(ret.getType(),VARIABLE_INT);
	EXPECT_EQ(in->getStack(),0);
	EXPECT_EQ(in->getNumStates(),0);
	EXPECT_EQ(Interpreter::get(),saved);
	// and the interpreter still answers
	ASSERT_TRUE(load(fib_source));
	n = 10;
	EXPECT_EQ(nativeCallInfo(in->runFunction("fib",1,"int",&n)),"int: 55");
}

TEST_F(NativeCall, RunawayRecursionInTheScriptIsReported) {
	ASSERT_TRUE(load("int down(int n) { return down(n + 1); }\nint wide(int n) { int a = 1; int b = 2; int c = 3; int d = 4; int e = 5; int f = 6; int g = 7; int h = 8; return wide(n) + a + b + c + d + e + f + g + h; }\n"));
	int n = 0;
	Variable ret(1);
	std::string log = nativeCallLogged([&] { ret = in->runFunction("down",1,"int",&n); });
	EXPECT_EQ(nativeCallInfo(ret),"int: 0");
	EXPECT_TRUE(starts(log,"Interpreter::run(): too many nested calls\n"));
	EXPECT_NE(log.find("down()"),std::string::npos);
	log = nativeCallLogged([&] { ret = in->runFunction("wide",1,"int",&n); });
	EXPECT_TRUE(starts(log,"Interpreter::run(): stack overflow\n"));
	// the next call starts clean
	log = nativeCallLogged([&] { ret = in->runFunction("down",1,"int",&n); });
	EXPECT_TRUE(starts(log,"Interpreter::run(): too many nested calls\n"));
	EXPECT_EQ(in->getStack(),0);
}

TEST_F(NativeCall, WaitReturnsTheWaitedValueAndClosesTheGroup) {
	ASSERT_TRUE(load(
		"int inner() { wait 7; return 8; }\n"
		"int outer() { int r = inner(); return r + 1; }\n"));
	EXPECT_EQ(nativeCallInfo(in->runFunction("outer")),"int: 7");
	const Vector<int> &waits = in->get_waits();
	ASSERT_EQ(waits.size(),5);
	EXPECT_EQ(waits[1],-1);
	EXPECT_EQ(waits[3],-1);
	EXPECT_EQ(waits[4],-1);
	EXPECT_GT(waits[2],waits[0]);
}

/******************************************************************************\
*
* Function tests and variables
*
\******************************************************************************/

TEST_F(NativeCall, IsFunctionKnowsScriptAndNativeFunctionsByCount) {
	in->addExternFunction("add2",MakeExternFunction(nativeCallAdd2));
	ASSERT_TRUE(load(fib_source));
	EXPECT_EQ(in->isFunction("fib",1),1);
	EXPECT_EQ(in->isFunction("fib",2),0);
	EXPECT_EQ(in->isFunction("add2",2),1);
	EXPECT_EQ(in->isFunction("::add2",2),1);
	EXPECT_EQ(in->isFunction("add2",1),0);
	EXPECT_EQ(in->isFunction("nothing",0),0);
	EXPECT_EQ(Interpreter::get(),saved);
}

TEST_F(NativeCall, VariablesAreReadAndWrittenByName) {
	ASSERT_TRUE(load("int counter = 3;\nint get() { return counter; }\n"));
	EXPECT_EQ(nativeCallInfo(in->getVariable("counter")),"int: 3");
	in->setVariable("counter",Variable(9));
	EXPECT_EQ(nativeCallInfo(in->runFunction("get")),"int: 9");
	std::string log = nativeCallLogged([&] { EXPECT_EQ(nativeCallInfo(in->getVariable("nothing")),"int: 0"); });
	EXPECT_EQ(log,"Interpreter::getVariable(): unknown variable \"nothing\"\n");
	log = nativeCallLogged([&] { EXPECT_EQ(nativeCallInfo(in->getVariable("nothing[2]")),"int: 0"); });
	EXPECT_EQ(log,"Interpreter::getVariable(): unknown variable \"nothing\"\n");
	log = nativeCallLogged([&] { in->setVariable("nothing",Variable(1)); });
	EXPECT_EQ(log,"Interpreter::setVariable(): unknown variable \"nothing\"\n");
	in->clear();
	log = nativeCallLogged([&] { in->getVariable("counter"); });
	EXPECT_EQ(log,"Interpreter::getVariable(): interpreter is not loaded\n");
	log = nativeCallLogged([&] { in->setVariable("counter",Variable(1)); });
	EXPECT_EQ(log,"Interpreter::setVariable(): interpreter is not loaded\n");
}

/******************************************************************************\
*
* Calls by name and objects in scripts
*
\******************************************************************************/

TEST_F(NativeCall, ScriptCallsByNameAndDelete) {
	in->addExternFunction("add2",MakeExternFunction(nativeCallAdd2));
	ExternClass<NWidget> *widgets = MakeExternClass<NWidget>();
	widgets->add_constructor(MakeExternClassConstructor<NWidget,int>());
	widgets->addFunction("getValue",&NWidget::getValue);
	in->addExternClass("Widget",widgets);
	ASSERT_TRUE(load(
		"int add3(int a, int b, int c) { return a * 100 + b * 10 + c; }\n"
		"int script() { return call(\"add3\", 1, 2, 3); }\n"
		"int native() { return call(\"add2\", 4, 5); }\n"
		"int missing() { return call(\"nothing\", 1); }\n"
		"int widget() { Widget w = new Widget(7); int v = w.getValue(); delete w; return v; }\n"
		"int byname() { Widget w = new(\"Widget\", 8); return w.call(\"getValue\"); }\n"
		"int nothing() { delete 0; return 1; }\n"
		"int badfloat() { float f = 1.5; delete f; return 1; }\n"));
	EXPECT_EQ(nativeCallInfo(in->runFunction("script")),"int: 123");
	EXPECT_EQ(nativeCallInfo(in->runFunction("native")),"int: 45");
	EXPECT_EQ(nativeCallInfo(in->runFunction("widget")),"int: 7");
	EXPECT_EQ(nativeCallInfo(in->runFunction("byname")),"int: 8");
	EXPECT_EQ(nativeCallInfo(in->runFunction("nothing")),"int: 1");
	std::string log = nativeCallLogged([&] { in->runFunction("missing"); });
	EXPECT_TRUE(starts(log,"Interpreter::run(): can't find \"nothing\" function with 1 arguments\n"));
	log = nativeCallLogged([&] { in->runFunction("badfloat"); });
	EXPECT_TRUE(starts(log,"Interpreter::run(): \"float: 1.5\" is not a suitable class\n"));
}

/* A call by name finds what the name names at the time of the call: the
 * name may change from one call to the next, a native function registered
 * since the last call wins over the script function of its name, a thread
 * of that name still starts the script function, another count is another
 * function, and a program loaded again calls its own functions.
 */
TEST_F(NativeCall, CallsByNameFindWhatTheNameNamesNow) {
	ASSERT_TRUE(load(
		"int one(int a) { return a + 1; }\n"
		"int two(int a) { return a + 2; }\n"
		"int started = 0;\n"
		"int both(int a) { started = a; return a; }\n"
		"int turns() { string n = \"one\"; int s = 0; for(int i = 0; i < 4; i++) { s = s * 10 + call(n, 0); if(n == \"one\") n = \"two\"; else n = \"one\"; } return s; }\n"
		"int direct() { int s = 0; for(int i = 0; i < 3; i++) s += call(\"both\", 7); return s; }\n"
		"int spawn() { thread(\"both\", 8); return 0; }\n"
		"int counts() { int s = call(\"one\", 1); return s + call(\"one\", 2, 3); }\n"));
	EXPECT_EQ(nativeCallInfo(in->runFunction("turns")),"int: 1212");
	EXPECT_EQ(nativeCallInfo(in->runFunction("direct")),"int: 21");
	in->addExternFunction("both",MakeExternFunction(nativeCallThousands));
	EXPECT_EQ(nativeCallInfo(in->runFunction("direct")),"int: 21000");
	in->runFunction("spawn");
	EXPECT_EQ(nativeCallInfo(in->getVariable("started")),"int: 8");
	std::string log = nativeCallLogged([&] { in->runFunction("counts"); });
	EXPECT_TRUE(starts(log,"Interpreter::run(): can't find \"one\" function with 2 arguments\n")) << log;
	ASSERT_TRUE(load(
		"int one(int a) { return a + 5; }\n"
		"int turns() { return call(\"one\", 0) * 10 + call(\"one\", 1); }\n"));
	EXPECT_EQ(nativeCallInfo(in->runFunction("turns")),"int: 56");
}

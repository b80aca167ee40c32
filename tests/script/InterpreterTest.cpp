// Interpreter: the current-interpreter stack, the value stack, errors,
// defines, clear, and the binding registry with its three kinds of lookup.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/Log.h"

#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"

#include "common/ScriptError.h"
#include "ScriptCaseUtil.h"

struct IWidget {
	static int alive;
	IWidget() { alive++; }
	~IWidget() { alive--; }
};
int IWidget::alive = 0;
struct IOther { };

namespace {

using test_common::raised;

template <class F> std::string interpreterLogged(F f) {
	testing::internal::CaptureStderr();
	f();
	return testing::internal::GetCapturedStderr();
}

std::string interpreterText(const String &s) { return std::string(s.get()); }

int one(int a) { return a; }
int two(int a,int b) { return a + b; }
float clamp3(float v,float a,float b) { return (v < a) ? a : (v > b) ? b : v; }
void none() { }

// a binding that counts its deletions
int deleted_functions = 0;
class CountedFunction : public ExternFunctionBase {
	public:
		explicit CountedFunction(int n) : n(n) { }
		~CountedFunction() override { deleted_functions++; }
		ExternFunctionBase *clone() const override { return new CountedFunction(n); }
		int get_num_args() const override { return n; }
		const String &get_args() const override { return args; }
		String get_info(const char *name) const override { return String::format("counted %s;\n",name); }
		void run(Interpreter *interpreter) const override { interpreter->pushStack()->setInt(n); }
		int n;
		String args;
};

/* Restores the current interpreter that a test leaves behind.
 */
class InterpreterTest : public ::testing::Test {
	protected:
		void SetUp() override { saved = Interpreter::get(); }
		void TearDown() override { Interpreter::set(saved); }
		Interpreter *saved;
};

} // namespace

/******************************************************************************\
*
* Current interpreter and run states
*
\******************************************************************************/

TEST_F(InterpreterTest, ANewInterpreterIsNotCurrent) {
	Interpreter before;
	Interpreter::set(&before);
	Interpreter fresh;
	EXPECT_EQ(Interpreter::get(),&before);
	EXPECT_STREQ(fresh.getVersion(),"2.31");
	EXPECT_EQ(fresh.getStack(),0);
	EXPECT_EQ(fresh.getNumStates(),0);
}

TEST_F(InterpreterTest, NestedRunsInTwoInterpretersRestoreEachOther) {
	Interpreter outer;
	Interpreter::set(&outer);
	Interpreter a;
	Interpreter b;
	a.push_state();
	EXPECT_EQ(Interpreter::get(),&a);
	b.push_state();
	EXPECT_EQ(Interpreter::get(),&b);
	// a run of a inside the run of b, then back
	a.push_state();
	EXPECT_EQ(Interpreter::get(),&a);
	EXPECT_EQ(a.getState().thread,-1);
	a.pop_state();
	EXPECT_EQ(Interpreter::get(),&b);
	b.pop_state();
	EXPECT_EQ(Interpreter::get(),&a);
	a.pop_state();
	EXPECT_EQ(Interpreter::get(),&outer);
	EXPECT_EQ(a.getNumStates(),0);
	EXPECT_EQ(b.getNumStates(),0);
}

TEST_F(InterpreterTest, ANestedRunInTheCurrentInterpreterKeepsThreadAndWait) {
	Interpreter::set(nullptr);
	Interpreter a;
	a.push_state();
	a.getState().thread = 5;
	a.getState().wait = 1;
	for(int depth = 0; depth < 3; depth++) {
		a.push_state();
		EXPECT_EQ(a.getState().thread,5);
		EXPECT_EQ(a.getState().wait,1);
		EXPECT_EQ(Interpreter::get(),&a);
	}
	for(int depth = 0; depth < 3; depth++) {
		a.pop_state();
		EXPECT_EQ(Interpreter::get(),&a);
	}
	a.pop_state();
	EXPECT_EQ(Interpreter::get(),nullptr);
	// popping an empty stack changes nothing
	a.pop_state();
	EXPECT_EQ(Interpreter::get(),nullptr);
}

TEST_F(InterpreterTest, RunsNestTooDeepIsAnErrorThatChangesNothing) {
	Interpreter::set(nullptr);
	Interpreter a;
	Interpreter b;
	for(int i = 0; i < Interpreter::NUM_STATES; i++) {
		((i & 1) ? b : a).push_state();
	}
	EXPECT_EQ(a.getNumStates(),Interpreter::NUM_STATES / 2);
	Interpreter c;
	for(int i = 0; i < Interpreter::NUM_STATES; i++) c.push_state();
	Interpreter *current = Interpreter::get();
	EXPECT_EQ(raised([&]() { c.push_state(); }),"Interpreter::push_state(): too many nested runs\n");
	EXPECT_EQ(Interpreter::get(),current);
	EXPECT_EQ(c.getNumStates(),Interpreter::NUM_STATES);
	// clearing still works and leaves the current interpreter alone
	Interpreter::set(&a);
	c.pushStack(Variable(1));
	EXPECT_EQ(interpreterLogged([&]() { c.clear(); }),"");
	EXPECT_EQ(c.getStack(),0);
	EXPECT_EQ(Interpreter::get(),&a);
}

/******************************************************************************\
*
* Value stack
*
\******************************************************************************/

TEST_F(InterpreterTest, TheValueStackMovesOnlyItsDepth) {
	Interpreter a;
	Variable *first = a.pushStack();
	first->setInt(1);
	Variable s;
	s.setString("two");
	Variable *second = a.pushStack(s);
	EXPECT_EQ(second,first + 1);
	EXPECT_EQ(a.getStack(),2);
	EXPECT_EQ(a.topStack(),second);
	EXPECT_EQ(a.popStack(),second);
	// the popped slot keeps its value until written again
	EXPECT_STREQ(second->getString(),"two");
	EXPECT_EQ(a.pushStack(),second);
	EXPECT_EQ(a.popStack(),second);
	EXPECT_EQ(a.popStack(),first);
	EXPECT_EQ(raised([&]() { a.popStack(); }),"Interpreter::popStack(): stack underflow\n");
	EXPECT_EQ(raised([&]() { a.topStack(); }),"Interpreter::topStack(): stack underflow\n");
	EXPECT_EQ(a.getStack(),0);
}

TEST_F(InterpreterTest, TheValueStackStopsAtItsLastSlot) {
	Interpreter a;
	for(int i = 0; i < Interpreter::STACK_SIZE; i++) a.pushStack()->setInt(i);
	EXPECT_EQ(raised([&]() { a.pushStack(); }),"Interpreter::pushStack(): stack overflow\n");
	EXPECT_EQ(raised([&]() { a.pushStack(Variable(1)); }),"Interpreter::pushStack(): stack overflow\n");
	EXPECT_EQ(a.getStack(),Interpreter::STACK_SIZE);
	EXPECT_EQ(a.topStack()->getInt(),Interpreter::STACK_SIZE - 1);
}

TEST_F(InterpreterTest, AnOverwrittenSlotReleasesItsObjectOnce) {
	Interpreter a;
	ExternClass<IWidget> *widgets = MakeExternClass<IWidget>();
	a.addExternClass("Widget",widgets);
	a.push_state();
	IWidget native;
	Variable held;
	held.setExternClassObject(TypeInfo(typeid(IWidget*)),&native);
	int slot = held.getExternClassSlot();
	a.pushStack(held);
	EXPECT_EQ(widgets->get_counter(slot),2);
	a.popStack();
	EXPECT_EQ(widgets->get_counter(slot),2);
	a.pushStack()->setInt(0);
	EXPECT_EQ(widgets->get_counter(slot),1);
	a.popStack();
	a.pushStack()->setInt(0);
	EXPECT_EQ(widgets->get_counter(slot),1);
	a.pop_state();
}

/******************************************************************************\
*
* Errors
*
\******************************************************************************/

TEST_F(InterpreterTest, ErrorsThrowTheFormattedTextInOneBuffer) {
	const char *first = nullptr;
	try {
		Interpreter::error("Interpreter::test(): %s %d\n","bad",7);
	} catch(const char *message) {
		first = message;
		EXPECT_STREQ(message,"Interpreter::test(): bad 7\n");
	}
	ASSERT_NE(first,nullptr);
	// the next error overwrites the text; its arguments may be the old text
	try {
		Interpreter::error("again: %s",first);
	} catch(const char *message) {
		EXPECT_STREQ(message,"again: Interpreter::test(): bad 7\n");
		EXPECT_EQ(message,first);
	}
}

TEST_F(InterpreterTest, ReportedErrorsDumpAndEmptyTheStack) {
	Interpreter a;
	a.push_state();
	a.pushStack(Variable(1));
	Variable s;
	s.setString("x");
	a.pushStack(s);
	EXPECT_EQ(interpreterText(a.stackDump()),"0x0000: string: \"x\"\n0x0001: int: 1\n");
	EXPECT_EQ(interpreterText(a.callStack()),"");
	std::string log = interpreterLogged([&]() { a.get_error("Variable::add(): bad operands int and string\n"); });
	EXPECT_EQ(log,"Variable::add(): bad operands int and string\nStack dump:\n0x0000: string: \"x\"\n0x0001: int: 1\n");
	EXPECT_EQ(a.getStack(),0);
	log = interpreterLogged([&]() { a.get_error("second\n"); });
	EXPECT_EQ(log,"second\n");
	a.pop_state();
}

// a native call that gives a message, as the engine's log.message does
void interpreterSay(const char *text) { Log::message("%s",text); }

// the texts of a log file's entries, time stamps masked
std::vector<std::string> interpreterLogTexts(const std::string &path) {
	std::ifstream file(path,std::ios::binary);
	std::stringstream s;
	s << file.rdbuf();
	std::string log = std::regex_replace(s.str(),std::regex("[0-9][0-9]:[0-9][0-9]:[0-9][0-9] "),"");
	std::vector<std::string> ret;
	static const std::regex div("<div class=\"[mwef]\">([^\n]*?)</div>");
	for(auto i = std::sregex_iterator(log.begin(),log.end(),div); i != std::sregex_iterator(); ++i) ret.push_back((*i)[1]);
	return ret;
}

/* Script errors raised every frame, each with its stack dump or call stack,
 * and a message the script gives after them: the log file holds the first
 * frame whole and a count of the rest, however many frames run, while the
 * standard error gets every entry.
 */
TEST_F(InterpreterTest, ErrorsRaisedEveryFrameKeepTheLogSmall) {
	char dir[] = "/tmp/velmora-interpreter-log-XXXXXX";
	ASSERT_NE(mkdtemp(dir),nullptr);
	std::string path = std::string(dir) + "/log.html";
	{
		Interpreter interpreter;
		interpreter.addExternFunction("say",MakeExternFunction(interpreterSay));
		script_cases::Loaded loaded = script_cases::load_text(interpreter,"frame_errors",
			"class Foo { int v; Foo() { v = 1; } int bar(int a) { return v + a; } };\n"
			"int inner(int a) { string s = \"x\"; return a - s; }\n"
			"int middle(int a) { return 2 + inner(a + 1); }\n"
			"int nested() { return middle(1); }\n"
			"int method() { Foo f; return f.bar(1); }\n"
			"void after() { say(\"frame done\\n\"); }\n");
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		ASSERT_EQ(Log::init(path.c_str()),1);
		Log::setRepeatInterval(3600000);
		const int frames = 2000;
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		for(int i = 0; i < frames; i++) {
			interpreter.runFunction("nested");
			interpreter.runFunction("method");
			interpreter.runFunction("after");
		}
		Log::shutdown();
		std::string out = testing::internal::GetCapturedStdout();
		std::string err = testing::internal::GetCapturedStderr();
		Log::setRepeatInterval(10000);
		
		const std::vector<std::string> first = {
			"Variable::sub(): bad operands int and string",
			"Stack dump:<br/>0x0000: string: \"x\"<br/>0x0001: int: 2<br/>0x0002: int: 2",
			"Call stack:<br/>00: 0x00000002 inner()<br/>01: 0x00000013 middle()<br/>02: 0x00000025 nested()",
			"UserClass::set_object(): bad object -1",
			"Call stack:<br/>00: 0x00000032 method()",
			"frame done",
		};
		std::vector<std::string> texts = interpreterLogTexts(path);
		ASSERT_EQ(texts.size(),first.size() + 2) << texts.size();
		// the stack's addresses are the compiler's: compared by their form
		for(size_t i = 0; i < first.size(); i++) {
			std::string masked = std::regex_replace(texts[i],std::regex("0x000000[0-9a-f]{2}"),"0x00000032");
			std::string want = std::regex_replace(first[i],std::regex("0x000000[0-9a-f]{2}"),"0x00000032");
			EXPECT_EQ(masked,want);
		}
		EXPECT_EQ(texts[first.size()],"last 6 messages repeated " + std::to_string(frames - 1) + " times");
		EXPECT_EQ(texts.back(),"Shutdown");
		std::ifstream file(path,std::ios::binary | std::ios::ate);
		EXPECT_LT((long)file.tellg(),4000L);
		
		size_t errors = 0;
		for(size_t at = err.find("bad operands"); at != std::string::npos; at = err.find("bad operands",at + 1)) errors++;
		EXPECT_EQ(errors,(size_t)frames);
		EXPECT_EQ(out.size(),(size_t)frames * strlen("frame done\n") + strlen("Shutdown\n"));
	}
	unlink(path.c_str());
	rmdir(dir);
}

/******************************************************************************\
*
* Defines and clear
*
\******************************************************************************/

TEST_F(InterpreterTest, DefinesGoToThePreprocessor) {
	Interpreter a;
	a.setDefine("ONE","1",nullptr);
	a.setDefines("TWO,THREE");
	EXPECT_TRUE(a.isDefined("ONE"));
	EXPECT_TRUE(a.isDefined("TWO"));
	EXPECT_TRUE(a.isDefined("THREE"));
	a.removeDefine("ONE");
	EXPECT_FALSE(a.isDefined("ONE"));
	a.clear();
	EXPECT_TRUE(a.isDefined("TWO"));
	a.clearDefines();
	EXPECT_FALSE(a.isDefined("TWO"));
}

TEST_F(InterpreterTest, ClearKeepsBindingsAndDefinesAndReleasesValues) {
	IWidget::alive = 0;
	Interpreter::set(nullptr);
	{
		Interpreter a;
		// the built-in library's classes come first
		int classes = a.getNumExternClasses();
		ExternClass<IWidget> *widgets = MakeExternClass<IWidget>();
		widgets->add_constructor(MakeExternClassConstructor<IWidget>());
		a.addExternClass("Widget",widgets);
		a.addExternFunction("one",MakeExternFunction(one));
		a.setDefine("KEEP",nullptr,nullptr);
		a.push_state();
		int slot = widgets->run_constructor(0,&a);
		a.pushStack()->setExternClass(classes,slot,widgets->get_instance(slot));
		EXPECT_EQ(widgets->get_counter(slot),1);
		a.pop_state();
		EXPECT_EQ(IWidget::alive,1);
		
		a.clear();
		EXPECT_EQ(Interpreter::get(),nullptr);
		EXPECT_EQ(IWidget::alive,0);
		EXPECT_EQ(a.getStack(),0);
		EXPECT_EQ(a.getStackSlot(0).getExternClassSlot(),-1);
		EXPECT_EQ(a.is_extern_function("one"),1);
		EXPECT_EQ(a.getNumExternClasses(),classes + 1);
		EXPECT_EQ(a.findExternClass("Widget"),classes);
		EXPECT_TRUE(a.isDefined("KEEP"));
		
		a.push_state();
		slot = widgets->run_constructor(0,&a);
		a.pop_state();
	}
	// the interpreter's bindings delete what scripts constructed
	EXPECT_EQ(IWidget::alive,0);
}

TEST_F(InterpreterTest, NamesStartWithALetterOrUnderscoreColonTilde) {
	struct Case { const char *text; int name; };
	const Case cases[] = {
		{ "a",1 },{ "Z",1 },{ "_x",1 },{ "::x",1 },{ "~A",1 },{ "1a",0 },{ "",0 },{ " a",0 },{ "+",0 },
	};
	for(const Case &c : cases) EXPECT_EQ(Interpreter::is_name(c.text),c.name) << c.text;
	EXPECT_EQ(Interpreter::is_name(nullptr),0);
}

/******************************************************************************\
*
* Registry
*
\******************************************************************************/

TEST_F(InterpreterTest, OverloadsNeedDifferentArgumentCounts) {
	Interpreter a;
	// the built-in library's functions come first; its names are taken
	int base = a.getNumExternFunctions();
	ExternFunctionBase *library = MakeExternFunction(one);
	EXPECT_EQ(interpreterLogged([&]() { a.addExternFunction("abs",library); }),"Interpreter::addExternFunction(): \"abs\" function with 1 arguments is already defined\n");
	delete library;
	EXPECT_EQ(a.getNumExternFunctions(),base);
	
	a.addExternFunction("twist",MakeExternFunction(one));
	a.addExternFunction("twist",MakeExternFunction(two));
	ExternFunctionBase *third = MakeExternFunction(one);
	EXPECT_EQ(interpreterLogged([&]() { a.addExternFunction("twist",third); }),"Interpreter::addExternFunction(): \"twist\" function with 1 arguments is already defined\n");
	delete third;	// a refused binding stays the caller's
	EXPECT_EQ(a.getNumExternFunctions(),base + 2);
	EXPECT_EQ(a.get_extern_function("twist",1),base);
	EXPECT_EQ(a.get_extern_function("twist",2),base + 1);
	EXPECT_EQ(a.get_extern_function("::twist",2),base + 1);
	EXPECT_EQ(raised([&]() { a.get_extern_function("twist",3); }),"Interpreter::get_extern_function(): can't find \"twist\" function with 3 arguments\n");
	EXPECT_EQ(raised([&]() { a.get_extern_function("spin",1); }),"Interpreter::get_extern_function(): can't find \"spin\" function\n");
	EXPECT_EQ(a.getExternFunction("twist",2),a.get_extern_function_binding(base + 1));
	EXPECT_STREQ(a.get_extern_function_name(base + 1),"twist");
}

TEST_F(InterpreterTest, DefaultArgumentsAcceptFewerArguments) {
	Interpreter a;
	// the built-in library's functions come first (it has its own clamp)
	int base = a.getNumExternFunctions();
	a.addExternFunction("bound",MakeExternFunction(clamp3,",0,1"));
	EXPECT_EQ(a.get_extern_function("bound",2),base);
	EXPECT_EQ(a.get_extern_function("bound",5),base);
	ExternFunctionBase *f = (ExternFunctionBase*)1;
	EXPECT_EQ(interpreterLogged([&]() { f = a.getExternFunction("bound",2); }),"Interpreter::getExternFunction(): can't find \"bound\" extern function with 2 arguments\n");
	EXPECT_EQ(f,nullptr);
	EXPECT_EQ(interpreterLogged([&]() { f = a.getExternFunction("clip",2); }),"Interpreter::getExternFunction(): can't find \"clip\" extern function\n");
	EXPECT_EQ(f,nullptr);
	// the first overload with defaults wins when no count matches
	a.addExternFunction("bound",MakeExternFunction(one));
	a.addExternFunction("bound",MakeExternFunction(two,",1"));
	EXPECT_EQ(a.get_extern_function("bound",2),base + 2);
	EXPECT_EQ(a.get_extern_function("bound",0),base);
}

TEST_F(InterpreterTest, TheLeadingDoubleColonOnlyHelpsTheScriptLookups) {
	Interpreter a;
	// the built-in library's variables come first
	int base = a.getNumExternVariables();
	static float value = 1.0f;
	a.addExternVariable("time",new ExternVariable<float>(&value));
	EXPECT_EQ(a.get_extern_variable("::time"),base);
	EXPECT_EQ(a.is_extern_variable("::time"),1);
	ExternVariableBase *v = (ExternVariableBase*)1;
	EXPECT_EQ(interpreterLogged([&]() { v = a.getExternVariable("::time"); }),"Interpreter::getExternVariable(): can't find \"::time\" extern variable\n");
	EXPECT_EQ(v,nullptr);
	EXPECT_NE(a.getExternVariable("time"),nullptr);
	EXPECT_EQ(raised([&]() { a.get_extern_variable("date"); }),"Interpreter::get_extern_variable(): can't find \"date\" variable\n");
	
	ExternVariableBase *again = MakeExternConstant<int>(1);
	EXPECT_EQ(interpreterLogged([&]() { a.addExternVariable("time",again); }),"Interpreter::addExternVariable(): \"time\" variable is already defined\n");
	delete again;
	
	a.addExternFunction("one",MakeExternFunction(one));
	EXPECT_EQ(a.is_extern_function("::one"),1);
	EXPECT_EQ(a.is_extern_function("One"),0);
	
	a.addExternLibrary("engine.render");
	EXPECT_EQ(a.is_extern_library("engine.render"),1);
	EXPECT_EQ(a.is_extern_library("::engine.render"),0);
	EXPECT_EQ(interpreterLogged([&]() { a.addExternLibrary("engine.render"); }),"Interpreter::addExternLibrary(): \"engine.render\" library is already defined\n");
}

/* The compiler's tests answer for every registered name, plain or with "::",
 * and for no near miss of one.
 */
TEST_F(InterpreterTest, EveryRegisteredNameIsFoundByTheCompilersTests) {
	Interpreter a;
	a.addExternFunction("late_function",MakeExternFunction(one));
	static float value = 1.0f;
	a.addExternVariable("late_variable",new ExternVariable<float>(&value));
	a.addExternClass("LateClass",MakeExternClass<IWidget>());
	ASSERT_GT(a.getNumExternFunctions(),100);
	for(int i = 0; i < a.getNumExternFunctions(); i++) {
		std::string name = a.get_extern_function_name(i);
		EXPECT_EQ(a.is_extern_function(name.c_str()),1) << name;
		EXPECT_EQ(a.is_extern_function(("::" + name).c_str()),1) << name;
		EXPECT_EQ(a.is_extern_function((name + "_").c_str()),0) << name;
	}
	for(int i = 0; i < a.getNumExternVariables(); i++) {
		std::string name = a.get_extern_variable_name(i);
		EXPECT_EQ(a.is_extern_variable(name.c_str()),1) << name;
		EXPECT_EQ(a.is_extern_variable(("::" + name).c_str()),1) << name;
		EXPECT_EQ(a.is_extern_variable((name + "_").c_str()),0) << name;
	}
	for(int i = 0; i < a.getNumExternClasses(); i++) {
		std::string name = a.getExternClassName(i);
		EXPECT_EQ(a.is_extern_class(name.c_str()),1) << name;
		EXPECT_EQ(a.is_extern_class(("::" + name).c_str()),1) << name;
		EXPECT_EQ(a.is_extern_class((name + "_").c_str()),0) << name;
	}
	EXPECT_EQ(a.is_extern_function(nullptr),0);
	EXPECT_EQ(a.is_extern_variable(""),0);
	EXPECT_EQ(a.is_extern_class("::"),0);
}

TEST_F(InterpreterTest, ClassesAreUniqueByNameAndByType) {
	Interpreter a;
	// the built-in library's classes come first
	int base = a.getNumExternClasses();
	a.addExternClass("Widget",MakeExternClass<IWidget>());
	ExternClassBase *same_type = MakeExternClass<IWidget>();
	EXPECT_EQ(interpreterLogged([&]() { a.addExternClass("Gadget",same_type); }),"Interpreter::addExternClass(): \"Gadget\" class is already defined\n");
	delete same_type;
	ExternClassBase *same_name = MakeExternClass<IOther>();
	EXPECT_EQ(interpreterLogged([&]() { a.addExternClass("Widget",same_name); }),"Interpreter::addExternClass(): \"Widget\" class is already defined\n");
	a.addExternClass("Other",same_name);
	
	EXPECT_EQ(a.getNumExternClasses(),base + 2);
	EXPECT_EQ(a.findExternClass("Other"),base + 1);
	EXPECT_EQ(a.findExternClass("::Other"),-1);
	EXPECT_EQ(a.findExternClass(TypeInfo(typeid(IWidget*))),base);
	EXPECT_EQ(a.findExternClass(TypeInfo(typeid(const IWidget*))),-1);
	EXPECT_EQ(a.findExternClass(TypeInfo()),-1);
	EXPECT_EQ(a.get_extern_class("::Other"),base + 1);
	EXPECT_EQ(a.is_extern_class("Widget"),1);
	EXPECT_EQ(raised([&]() { a.get_extern_class("Nothing"); }),"Interpreter::get_extern_class(): can't find \"Nothing\" class\n");
	EXPECT_EQ(a.getExternClass("Other"),same_name);
	EXPECT_STREQ(a.getExternClassName(base),"Widget");
	
	ExternClassBase *c = (ExternClassBase*)1;
	EXPECT_EQ(interpreterLogged([&]() { c = a.getExternClass(-1); }),"Interpreter::getExternClass(): bad type -1\n");
	EXPECT_EQ(c,nullptr);
	EXPECT_EQ(interpreterLogged([&]() { c = a.getExternClass("Nothing"); }),"Interpreter::getExternClass(): can't find \"Nothing\" extern class\n");
	EXPECT_EQ(c,nullptr);
	const char *name = "x";
	EXPECT_EQ(interpreterLogged([&]() { name = a.getExternClassName(base + 2); }),"Interpreter::getExternClassName(): bad type " + std::to_string(base + 2) + "\n");
	EXPECT_EQ(name,nullptr);
}

TEST_F(InterpreterTest, ExternInfoListsTheSectionsThatHaveEntries) {
	Interpreter a;
	// the built-in library fills every section: new entries go at their ends
	std::string library = interpreterText(a.getExternInfo());
	size_t functions = library.find("\n// functions\n");
	size_t classes = library.find("\n// classes\n");
	ASSERT_EQ(library.rfind("// variables\n",0),0u);
	ASSERT_NE(functions,std::string::npos);
	ASSERT_NE(classes,std::string::npos);
	ASSERT_LT(functions,classes);
	std::string variables_part = library.substr(0,functions);
	std::string functions_part = library.substr(functions,classes - functions);
	std::string classes_part = library.substr(classes);
	
	a.addExternFunction("two",MakeExternFunction(two));
	a.addExternFunction("none",MakeExternFunction(none));
	EXPECT_EQ(interpreterText(a.getExternInfo()),variables_part + functions_part + "int two(int,int);\nvoid none();\n" + classes_part);
	a.addExternVariable("K",MakeExternConstant<int>(3));
	a.addExternClass("Widget",MakeExternClass<IWidget>());
	EXPECT_EQ(interpreterText(a.getExternInfo()),variables_part + "int K;\n" + functions_part + "int two(int,int);\nvoid none();\n" + classes_part + "class Widget {\n};\n");
	// bindings belong to their interpreter: a new one lists the library alone
	Interpreter fresh;
	EXPECT_EQ(interpreterText(fresh.getExternInfo()),library);
}

TEST_F(InterpreterTest, TheInterpreterDeletesEveryBindingItStored) {
	deleted_functions = 0;
	{
		Interpreter a;
		a.addExternFunction("f",new CountedFunction(0));
		a.addExternFunction("f",new CountedFunction(1));
		CountedFunction *refused = new CountedFunction(1);
		interpreterLogged([&]() { a.addExternFunction("f",refused); });
		EXPECT_EQ(deleted_functions,0);
		delete refused;
		EXPECT_EQ(deleted_functions,1);
		a.push_state();
		a.get_extern_function_binding(a.get_extern_function("f",1))->run(&a);
		EXPECT_EQ(a.popStack()->getInt(),1);
		a.pop_state();
	}
	EXPECT_EQ(deleted_functions,3);
}

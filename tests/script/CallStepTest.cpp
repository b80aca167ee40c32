// The call and return steps of the virtual machine (callf popping its
// callee's arguments itself, a computed argument passed straight into a
// recursive callee's local, pushv or + - * before ret) against the
// instruction switch alone: results, whole error reports, stack depths and
// saved states agree in the threaded loop, the portable loop and with the
// decoded steps off.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/Buffer.h"
#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Profiler.h"
#include "script/Variable.h"
#include "script/VirtualMachine.h"

#include "ScriptCaseUtil.h"
#include "StepModes.h"
#include "common/ScriptError.h"

namespace {

using namespace step_modes;

// the result and everything logged (message, stack dump, call stack)
std::string callStepOutcome(Interpreter &interpreter,const char *function) {
	testing::internal::CaptureStderr();
	Variable ret = interpreter.runFunction(function);
	std::string log = testing::internal::GetCapturedStderr();
	std::string info = ret.getTypeInfo().get();
	if(log.size()) info += " log: " + log;
	return info;
}

// three runs of f: the later ones find the steps decoded and kept; with a
// profiler, each function's count of calls follows
std::string call_step_run_in(const Mode &mode,const std::string &source,int profiled) {
	set_mode(mode);
	Interpreter interpreter;
	script_cases::Loaded loaded = script_cases::load_text(interpreter,"calls",source);
	if(loaded.ok == 0) return "load failed: " + loaded.log;
	Analyzer analyzer(&interpreter);
	if(profiled) interpreter.setAnalyzer(&analyzer);
	std::string ret;
	for(int i = 0; i < 3; i++) ret += ((i) ? " / " : "") + callStepOutcome(interpreter,"f");
	if(profiled) {
		NameSpace *global = interpreter.getGlobalNameSpace();
		for(int i = 0; i < global->getNumFunctions(); i++) {
			const NameSpace::NSFunction &f = global->getFunctionRecord(i);
			const Analyzer::Function *record = static_cast<const Analyzer::Function*>(f.profile);
			ret += std::string(" ") + f.name.get() + "=" + std::to_string(record ? record->calls : 0);
		}
	}
	interpreter.setAnalyzer(nullptr);
	return ret;
}

// expected: how the first run's result (or its error) starts, or nullptr
void call_step_expect_alike(const script_cases::Case *cases,int num,int profiled = 0) {
	ModeRestore restore;
	for(int i = 0; i < num; i++) {
		const script_cases::Case &c = cases[i];
		SCOPED_TRACE(c.name);
		std::string reference;
		for(const Mode &mode : modes) {
			SCOPED_TRACE(mode.name);
			std::string ret = call_step_run_in(mode,c.source,profiled);
			if(&mode == &modes[0]) reference = ret;
			else EXPECT_EQ(ret,reference);
			if(c.expected) { EXPECT_EQ(ret.substr(0,strlen(c.expected)),c.expected); }
		}
		EXPECT_NE(reference.rfind("load failed:",0),0u) << reference;
	}
}

/* Functions of zero to four arguments, one local or several, values of
 * every kind, recursion and mutual recursion, computed arguments of each
 * operator, and the pushv and + - * before ret with values the steps leave
 * to the long way.
 */
const script_cases::Case call_cases[] = {
	{ "zero to four arguments, each recursing",
		"int z() { return 7; }\n"
		"int one(int a) { if(a <= 0) return 0; return one(a - 1) + a; }\n"
		"int two(int a, int b) { if(a <= 0) return b; return two(a - 1, b + a); }\n"
		"int three(int a, int b, int c) { if(a <= 0) return b * c; return three(a - 1, c, b + 1); }\n"
		"int four(int a, int b, int c, int d) { if(a <= 0) return b + c * d; return four(a - 1, d, b, c + 1) + a; }\n"
		"int f() { return z() + one(10) * 10 + two(5, 1) * 1000 + three(4, 2, 3) * 100000 + four(3, 1, 2, 3) * 10000000; }\n",
		"int: 202016557 " },
	{ "one argument of each kind through the one-local call and return",
		"class C { int v; C(int a) { v = a; } };\n"
		"float hf(float x) { if(x < 1.0) return x; return hf(x - 1.0) + hf(x * 0.25); }\n"
		"vec3 hv(vec3 v) { if(v.x < 1.0) return v; return hv(v - vec3(1.0, 0.0, 0.0)) + v; }\n"
		"string hs(string s) { if(strlen(s) > 4) return s; return hs(s + \"a\") + s; }\n"
		"int ho(C c) { if(c.v <= 0) return 0; return ho(new C(c.v - 1)) + c.v; }\n"
		"int f() { vec3 v = hv(vec3(3.5, 1.0, 2.0)); return int(hf(6.0) * 1000.0) * 1000 + int(v.x * 10.0 + v.y + v.z) * 10 + strlen(hs(\"b\")) * 100000000 + ho(new C(5)); }\n",
		nullptr },
	{ "an argument whose kind changes between the calls of one recursion",
		"int g(int n) { if(n < 1) return 0; if(n == 3) return g(n - 1.5) + 1; if(n == 5) return g(vec3(4.0, 0.0, 0.0).x) + 2; return g(n - 1) + n; }\n"
		"int f() { return g(9) * 1000 + int(g(4.25) * 100.0); }\n",
		nullptr },
	{ "two functions of one local calling each other",
		"int odd(int n);\n"
		"int even(int n) { if(n == 0) return 1; return odd(n - 1) * 2; }\n"
		"int odd(int n) { if(n == 0) return 0; return even(n - 1) + 1; }\n"
		"int f() { return even(20) * 1000 + odd(9); }\n",
		nullptr },
	{ "computed arguments of each operator, variables and constants",
		"int k = 2;\n"
		"int r(int n) { if(n <= 0) return n; return r(n - 3) + r(n % 2 - 1) * 2 + r(n * 0 - k) + r(n > 5) + r(n - k) * 3 + r(k < n) * 5; }\n"
		"int f() { return r(11) * 100 + r(4); }\n",
		nullptr },
	{ "computed arguments at the int limits",
		"int w(int n) { if(n < 0) return n; return w(n + 2147483647) + 1; }\n"
		"int m(int n) { if(n > 0) return n % 1000; return m(n * 65537 - 3); }\n"
		"int f() { return w(0) * 1000 + w(5) + m(-40000) * 1000000; }\n",
		nullptr },
	{ "a remainder by zero in a computed argument",
		"int m(int n) { if(n == 1) return 1; return m(n % (n - n)); }\n"
		"int f() { return m(3); }\n",
		"int: 0 log: Variable::mod(): division by zero" },
	{ "a string in a computed argument",
		"int m(int n) { if(n == 1) return 1; return m(n - 1) + 1; }\n"
		"int f() { return m(\"abc\"); }\n",
		nullptr },
	{ "pushv and + - * before ret, with values left to the long way",
		"class C { int v; C(int a) { v = a; } };\n"
		"int id(int a) { return a; }\n"
		"int sum(int a, int b) { return a + b; }\n"
		"int dif(int a, int b) { return a - b; }\n"
		"int mul(int a, int b) { return a * b; }\n"
		"int f() { vec3 v = sum(vec3(1.0, 2.0, 3.0), vec3(1.0, 1.0, 1.0)); vec3 w = mul(vec3(1.0, 2.0, 3.0), 2.0); C c = id(new C(9));\n"
		"	return sum(2, 3) + dif(2, 7) * 10 + mul(4, 5) * 100 + int(sum(0.5, 0.25) * 1000.0) * 10000 + int(v.z + w.y) * 100000000 + strlen(sum(\"ab\", \"c\")) + c.v * 1000; }\n",
		nullptr },
	{ "+ - * before ret of mixed kinds and strings fail alike",
		"int dif(int a, int b) { return a - b; }\n"
		"int f() { return dif(\"a\", \"b\"); }\n",
		"int: 0 log: Variable::sub(): bad operands string and string" },
	{ "the results of two calls added and stored over an object",
		"int gone = 0;\n"
		"class C { int v; C(int a) { v = a; } ~C() { gone++; } };\n"
		"int g(int n) { if(n < 2) return n; return g(n - 1) + g(n - 2); }\n"
		"int f() { C c = new C(1); int before = gone; c = g(7) + g(6); int s = c; c = g(3) * g(4); s += c * 100; c = g(5) - g(2); return s + c * 10000 + (gone - before) * 1000000; }\n",
		"int: 40621 " },
	{ "an argument record left holding an object, then ints",
		"int log = 0;\n"
		"class D { int v; D(int a) { v = a; } ~D() { log = log * 10 + v; } };\n"
		"int r(int n) { if(typeof(n) != \"int\") { int s = r(2); return s + 100; } if(n <= 0) return 0; if(n == 5) return r(new D(7)); return r(n - 1) + n; }\n"
		"int twice(int n) { if(n <= 0) return 0; return twice(n - 1) + 1; }\n"
		"int f() { log = 0; int s = twice(1); s += r(6); log = log * 10 + 9; s += r(3) * 1000; log = log * 10 + 8; return s * 100000 + log; }\n",
		nullptr },
	{ "an error deep in a one-local recursion, then a clean run",
		"int depth = 0;\n"
		"int g(int n) { if(n == 0) { depth++; if(depth == 1) return 1 / 0; return 1; } return g(n - 1) + 2; }\n"
		"int f() { return g(6); }\n",
		"int: 0 log: Variable::div(): division by zero" },
	{ "one-local recursion up to the last frame",
		"int r(int n) { if(n == 0) return 0; return r(n - 1) + 1; }\n"
		"int f() { return r(126); }\n",
		"int: 126 " },
	{ "one-local recursion one frame too deep",
		"int r(int n) { if(n == 0) return 0; return r(n - 1) + 1; }\n"
		"int f() { return r(127); }\n",
		"int: 0 log: Interpreter::run(): too many nested calls" },
	{ "one-local recursion far too deep, through the pushed argument",
		"int r(int n) { if(n == 0) return 0; int s = n - 1; return r(s) + 1; }\n"
		"int q(int n) { if(n == 0) return 0; return q(n - 1) + 1; }\n"
		"int f() { return q(90) + r(200); }\n",
		"int: 0 log: Interpreter::run(): too many nested calls" },
	{ "yield right after entry, called again and recursing",
		"int gen(int n) { yield n * 10; if(n < 2) return n; return gen(n - 1) + gen(n - 2); }\n"
		"int f() { int a = gen(5); int b = gen(6); int c = gen(7); return a * 10000 + b * 100 + c; }\n",
		nullptr },
	{ "a yield inside a recursion moves the entry its callers call",
		"int gen(int n) { if(n == 3) { yield 100; } if(n < 2) return n; return gen(n - 1) + gen(n - 2); }\n"
		"int f() { return gen(5); }\n",
		"int: 0 log: Interpreter::run(): too many nested calls" },
	{ "a generator called again after its yields",
		"int gen(int a) { yield a; yield a + 1; return 9; }\n"
		"int f() { return gen(1) * 100 + gen(5) * 10 + gen(7); }\n",
		nullptr },
	{ "calls nested as arguments",
		"int g(int n) { return n + 1; }\n"
		"int f() { return g(g(g(1))); }\n",
		"int: 4 " },
	/* the one-local call and return steps: the local holding an object
	 * as a call starts, an object left above the top as the local is
	 * returned, a first call of each kind of value; the log shows when
	 * each object goes
	 */
	{ "a one-local function's local holding an object as calls start",
		"int log = 0;\n"
		"class C { int v; C(int a) { v = a; } ~C() { log = log * 10 + v; } };\n"
		"int r(int n) { if(typeof(n) != \"int\") return r(2) + 100; if(n < 1) return n; return r(n - 1) + 1; }\n"
		"int f() { log = 0; int s = r(new C(7)); log = log * 10 + 9; s += r(3) * 1000; log = log * 10 + 8; s += r(new C(6)) * 100000; log = log * 10 + 5; s += r(1.5) * 10000000;\n"
		"	log = log * 10 + 4; return s % 1000 + log * 1000; }\n",
		nullptr },
	{ "an object left above the top as a recursion returns its local",
		"int log = 0;\n"
		"class C { int v; C(int a) { v = a; } ~C() { log = log * 10 + v; } };\n"
		"C make(int v) { return new C(v); }\n"
		"int leaf(int n) { if(n < 1) { make(n + 3); return n; } return leaf(n - 1) + 1; }\n"
		"float half(float x) { if(x < 1.0) { make(2); return x; } return half(x - 1.0) + 0.5; }\n"
		"int f() { log = 0; int s = leaf(2); log = log * 10 + 9; s += int(half(2.5) * 10.0) * 100; log = log * 10 + 8; return s + log * 10000; }\n",
		nullptr },
	{ "a one-local function called first with values of each kind",
		"class C { int v; C(int a) { v = a; } };\n"
		"int kind(int n) { if(typeof(n) == \"int\") return n; if(typeof(n) == \"float\") return 10; if(typeof(n) == \"vec3\") return 20; if(typeof(n) == \"string\") return 30; return 40; }\n"
		"int f() { C c = new C(1); return kind(1) + kind(2.5) + kind(vec3(1.0, 2.0, 3.0)) * 10 + kind(\"s\") * 100 + kind(c) * 1000 + kind(kind(5) - 2) * 100000; }\n",
		"int: 343211 " },
};

TEST(CallSteps, AgreeWithTheInstructionSwitch) {
	call_step_expect_alike(call_cases,(int)(sizeof(call_cases) / sizeof(call_cases[0])));
}

// with the profiler attached every call goes the long way and is counted alike
TEST(CallSteps, ProfiledCallsAgree) {
	const script_cases::Case cases[] = {
		{ "recursion and mutual recursion, profiled",
			"int odd(int n);\n"
			"int even(int n) { if(n == 0) return 1; return odd(n - 1) * 2; }\n"
			"int odd(int n) { if(n == 0) return 0; return even(n - 1) + 1; }\n"
			"int fib(int n) { if(n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
			"int f() { return fib(12) * 1000 + even(10); }\n", nullptr },
	};
	call_step_expect_alike(cases,1,1);
	// the count follows the calls: fib(12) makes 465 calls in each of three runs
	ModeRestore restore;
	std::string ret = call_step_run_in(modes[0],cases[0].source,1);
	EXPECT_NE(ret.find(" fib=1395"),std::string::npos) << ret;
	EXPECT_NE(ret.find(" f=3"),std::string::npos) << ret;
}

/* A profiler attached once the steps of a recursion are kept: every call
 * after it is counted, as when it was there from the start.
 */
TEST(CallSteps, ProfilerAttachedLaterCountsEveryCall) {
	ModeRestore restore;
	const char *source =
		"int fib(int n) { if(n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
		"int f() { return fib(10); }\n";
	for(const Mode &mode : modes) {
		SCOPED_TRACE(mode.name);
		set_mode(mode);
		Interpreter interpreter;
		ASSERT_EQ(script_cases::load_text(interpreter,"calls",source).ok,1);
		EXPECT_EQ(script_cases::result_of(interpreter,"f"),"55");
		Analyzer analyzer(&interpreter);
		interpreter.setAnalyzer(&analyzer);
		EXPECT_EQ(script_cases::result_of(interpreter,"f"),"55");
		EXPECT_EQ(script_cases::result_of(interpreter,"f"),"55");
		interpreter.setAnalyzer(nullptr);
		EXPECT_EQ(script_cases::result_of(interpreter,"f"),"55");
		NameSpace *global = interpreter.getGlobalNameSpace();
		const NameSpace::NSFunction &fib = global->getFunctionRecord(bytecodeIndex(global->getFunctionID("fib",1)));
		const Analyzer::Function *record = static_cast<const Analyzer::Function*>(fib.profile);
		ASSERT_NE(record,nullptr);
		// fib(10) makes 177 calls in each of the two profiled runs
		EXPECT_EQ(record->calls,354);
		EXPECT_EQ(fib.depth,0);
	}
}

/* A callee whose code does not start with the popv of its one local: the
 * popv of another variable, an instruction that is not a popv, a pop. The
 * words are changed in place by hand after a first run.
 */
TEST(CallSteps, CalleeEntriesChangedByHandAgree) {
	ModeRestore restore;
	const char *source =
		"int other = 0;\n"
		"int fib(int n) { if(n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
		"int f() { other = 0; int s = fib(9); return s * 1000 + other; }\n";
	struct Change {
		const char *name;
		int words[2];		// what replaces fib's leading popv n
		const char *expected;
	};
	enum { N = -1, OTHER = -2 };
	const Change changes[] = {
		{ "popv of another variable", { OP_POPV, OTHER }, nullptr },
		{ "two nops", { OP_NOP, OP_NOP }, nullptr },
		{ "a pop and a nop", { OP_POP, OP_NOP }, nullptr },
		{ "unchanged", { OP_POPV, N }, "int: 34000 depth 0; int: 34000 depth 0; " },
	};
	for(const Change &change : changes) {
		SCOPED_TRACE(change.name);
		std::string reference;
		for(const Mode &mode : modes) {
			SCOPED_TRACE(mode.name);
			set_mode(mode);
			Interpreter interpreter;
			ASSERT_EQ(script_cases::load_text(interpreter,"calls",source).ok,1);
			EXPECT_EQ(script_cases::result_of(interpreter,"f"),"34000");
			NameSpace *global = interpreter.getGlobalNameSpace();
			const NameSpace::NSFunction &fib = global->getFunctionRecord(bytecodeIndex(global->getFunctionID("fib",1)));
			int entry = fib.entry_address;
			ASSERT_EQ(interpreter.get_code(entry),OP_POPV);
			int n = interpreter.get_code(entry + 1);
			int other = -1;
			for(int i = 0; i < global->getNumVariables(); i++) {
				if(strcmp(global->getVariableRecord(i).name.get(),"other") == 0) other = global->getVariableRecord(i).index;
			}
			ASSERT_NE(other,-1);
			interpreter.set_code(entry,change.words[0]);
			interpreter.set_code(entry + 1,(change.words[1] == OTHER) ? other : (change.words[1] == N) ? n : change.words[1]);
			std::string ret;
			for(int i = 0; i < 2; i++) ret += callStepOutcome(interpreter,"f") + " depth " + std::to_string(interpreter.getStack()) + "; ";
			if(&mode == &modes[0]) reference = ret;
			else EXPECT_EQ(ret,reference);
			if(change.expected) { EXPECT_EQ(ret,change.expected); }
		}
	}
}

/* A recursion started with the value stack filled near its end: the pushes
 * of computed arguments, the saved locals and the results fail where the
 * instruction switch fails them, and the values left agree. The driver is
 * assembled by hand after the program.
 */
TEST(CallSteps, StackNearFullFailsAlike) {
	ModeRestore restore;
	const char *source =
		"int fib(int n) { if(n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
		"float half(float x) { if(x < 1.0) return x; return half(x - 1.0) + 0.5; }\n"
		"int two(int a, int b) { if(a <= 0) return b; return two(a - 1, b + 1) + 1; }\n";
	int overflows = 0;
	for(int callee = 0; callee < 3; callee++) {
		for(int fill = Interpreter::STACK_SIZE - 12; fill <= Interpreter::STACK_SIZE; fill++) {
			SCOPED_TRACE(std::to_string(callee) + " " + std::to_string(fill));
			std::string reference;
			for(const Mode &mode : modes) {
				SCOPED_TRACE(mode.name);
				set_mode(mode);
				Interpreter interpreter;
				ASSERT_EQ(script_cases::load_text(interpreter,"calls",source).ok,1);
				NameSpace *global = interpreter.getGlobalNameSpace();
				int one = global->addConstant(Variable(1));
				int four = global->addConstant(Variable(4));
				Variable half_arg;
				half_arg.setFloat(2.5f);
				int two_and_half = global->addConstant(half_arg);
				int start = interpreter.get_code_size();
				for(int k = 0; k < fill; k++) interpreter.emit(OP_PUSHC,one);
				if(callee == 0) interpreter.emit(OP_PUSHC,four,OP_CALLF,global->getFunctionID("fib",1));
				else if(callee == 1) interpreter.emit(OP_PUSHC,two_and_half,OP_CALLF,global->getFunctionID("half",1));
				else {
					interpreter.emit(OP_PUSHC,four,OP_PUSHC,one);
					interpreter.emit(OP_CALLF,global->getFunctionID("two",2));
				}
				interpreter.emit(OP_RET);
				std::string ret;
				for(int run = 0; run < 2; run++) {
					Interpreter *saved = Interpreter::get();
					Interpreter::set(&interpreter);
					ret += test_common::raised([&] { interpreter.run(start); });
					Interpreter::set(saved);
					ret += " depth " + std::to_string(interpreter.getStack()) + ":";
					while(interpreter.getStack() > fill - 3) ret += " " + std::string(interpreter.popStack()->getTypeInfo().get());
					while(interpreter.getStack() > 0) interpreter.popStack();
					ret += ";";
				}
				if(&mode == &modes[0]) reference = ret;
				else EXPECT_EQ(ret,reference);
			}
			if(reference.find("stack overflow") != std::string::npos) overflows++;
		}
	}
	// each callee overflows near the end and runs further down
	EXPECT_GT(overflows,3);
	EXPECT_LT(overflows,39);
}

/* The kept function records and slots of the call steps follow the program:
 * programs of the same code size loaded in turn, and a state restored into
 * the interpreter that ran them, call their own functions.
 */
TEST(CallSteps, FollowLoadsAndRestores) {
	ModeRestore restore;
	const char *sources[] = {
		"int r(int n) { if(n < 2) return n; return r(n - 1) + r(n - 2); }\nint f() { return r(10); }\n",
		"int r(int n) { if(n < 3) return n; return r(n - 1) + r(n - 3); }\nint f() { return r(10); }\n",
		"int r(int n) { if(n < 2) return 1; return r(n - 1) * r(n - 2); }\nint f() { return r(10); }\n",
	};
	const char *expected[] = { "55", "32", "1" };
	for(const Mode &mode : modes) {
		SCOPED_TRACE(mode.name);
		set_mode(mode);
		Interpreter interpreter;
		int size = -1;
		Buffer first;
		for(int i = 0; i < 3; i++) {
			SCOPED_TRACE(i);
			ASSERT_EQ(script_cases::load_text(interpreter,"calls",sources[i]).ok,1);
			if(size != -1) { EXPECT_EQ(interpreter.get_code_size(),size); }
			size = interpreter.get_code_size();
			EXPECT_EQ(script_cases::result_of(interpreter,"f"),expected[i]);
			EXPECT_EQ(script_cases::result_of(interpreter,"f"),expected[i]);
			if(i == 0) { ASSERT_EQ(interpreter.saveState(first),1); }
		}
		first.seekSet(0);
		ASSERT_EQ(interpreter.restoreState(first),1);
		EXPECT_EQ(script_cases::result_of(interpreter,"f"),expected[0]);
	}
}

std::string call_step_thread_goes_on_alike(const char *source,int before,int after) {
	return step_modes::thread_goes_on_alike("calls",source,before,after);
}

/* A thread waits right after entering a recursive function of one local,
 * between its calls: a state saved there goes on alike, and the sums are
 * what the calls give without the waits.
 */
TEST(CallSteps, WaitRightAfterEntryGoesOnAlike) {
	const char *source =
		"int total = 0;\n"
		"int ticks = 0;\n"
		"int top = -1;\n"
		"int fib(int n) { if(n == top) wait 0; if(n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
		"int worker() { for(int i = 0; i < 4; i++) { top = i + 6; int r = fib(i + 6); total = total * 100 + r; ticks++; } return 0; }\n"
		"int start() { thread(\"worker\"); return 0; }\n"
		"int get_total() { return total * 10 + ticks; }\n";
	// fib(6..9): 8, 13, 21, 34
	EXPECT_EQ(call_step_thread_goes_on_alike(source,2,8),"81321344");
}

} // namespace

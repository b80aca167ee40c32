// The decoded steps of the virtual machine (an instruction's operands checked
// once, its fused step chosen on its first run) against the instruction
// switch alone: every program gives the same result and the same error in
// the threaded loop, the portable loop and with the decoded steps off, also
// when code is compiled, cut off or replaced between and during runs.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Variable.h"
#include "script/VirtualMachine.h"
#include "script/bindings/ExternFunction.h"

#include "ScriptCaseUtil.h"
#include "StepModes.h"
#include "common/ScriptError.h"

namespace {

using namespace step_modes;

/* A native that compiles text into the running program and runs it: the
 * code grows under the caller's loop, and a text that fails to compile is
 * cut off again before the good one is added.
 */
int compile_and_run(int i) {
	Interpreter *in = Interpreter::get();
	if(in->addExpression("base * (") != -1) return -1000;
	int index = in->addExpression((i % 2) ? "base * 2 + 1" : "{ int a = base; a += 4; return a % 5; }");
	if(index == -1) return -2000;
	return in->runExpression(index).getInt() + i;
}

// the script function r called again from native code, below a script call
int call_back(int n) {
	return Interpreter::get()->runFunction("r",1,"int",&n).getInt();
}

// the result's type and value, and the first line of what was logged
std::string decodedStepOutcome(Interpreter &interpreter,const char *function) {
	testing::internal::CaptureStderr();
	Variable ret = interpreter.runFunction(function);
	std::string log = testing::internal::GetCapturedStderr();
	std::string info = ret.getTypeInfo().get();
	if(log.size()) info += " log: " + log.substr(0,log.find('\n'));
	return info;
}

// two runs: the second finds the steps decoded by the first
std::string decoded_step_run_in(const Mode &mode,const char *source,const char *function = "f") {
	set_mode(mode);
	Interpreter interpreter;
	interpreter.addExternFunction("compile_and_run",MakeExternFunction(compile_and_run));
	interpreter.addExternFunction("call_back",MakeExternFunction(call_back));
	script_cases::Loaded loaded = script_cases::load_text(interpreter,"decoded",source);
	if(loaded.ok == 0) return "load failed: " + loaded.log;
	std::string first = decodedStepOutcome(interpreter,function);
	return first + " / " + decodedStepOutcome(interpreter,function);
}

/* Each fused site sees values of every kind in turn (ints, floats,
 * vectors, strings, objects), so that a decoded step must hand over to the
 * instruction switch exactly where the values are not its own.
 */
TEST(DecodedSteps, AgreeWithTheInstructionSwitch) {
	ModeRestore restore;
	const script_cases::Case cases[] = {
		{ "one site, every kind of value",
			"int g(int a, int b) { return a + b; }\n"
			"int h(int a, int b) { if(a < b) return 1; return 0; }\n"
			"int k(int a, int b) { int r = a * b; return r; }\n"
			"int f() { int s = g(1, 2);\n"
			"	float x = g(1.5, 2.25); s += int(x * 100.0);\n"
			"	vec3 v = g(vec3(1.0, 2.0, 3.0), vec3(1.0, 1.0, 1.0)); s += int(v.z * 1000.0);\n"
			"	string t = g(\"ab\", \"cd\"); s += strlen(t) * 10000;\n"
			"	s += h(1, 2) * 100000 + h(2.5, 1.5) * 200000 + h(\"a\", \"b\") * 400000;\n"
			"	vec3 w = k(vec3(1.0, 2.0, 3.0), 2.0); s += int(w.y) * 1000000; return s; }\n", "int: 4544378 / int: 4544378" },
		{ "a loop whose variables change kind",
			"int f() { int s = 0; float t = 0.0; int n = 6;\n"
			"	for(int i = 0; i < n; i++) { s += i % 4; if(i == 3) { n = 8.5; } t = t + i * 0.5; }\n"
			"	return s * 100 + int(t); }\n", "int: 1218 / int: 1218" },
		{ "remainders through a fused step: negative, zero and minus one",
			"int m(int a, int b) { return a % b; }\n"
			"int f() { return m(-7, 3) * 100 + m(7, -3) * 10 + m(-2147483647 - 1, -1); }\n", "int: -90 / int: -90" },
		{ "a remainder by zero through a fused step",
			"int m(int a, int b) { return a % b; }\n"
			"int f() { return m(5, 0); }\n", "int: 0 log: Variable::mod(): division by zero / int: 0 log: Variable::mod(): division by zero" },
		{ "a fused result stored over an object and pushed over one",
			"class C { int v; C(int a) { v = a; } ~C() { } };\n"
			"int f() { C c = new C(4); int n = c.v; C d = new C(5); int a = 2; int b = 3;\n"
			"	c = a + b; n += c * 10; d = a * b + a; return n + d * 100; }\n", "int: 854 / int: 854" },
		{ "the words after a step are read where the code is entered",
			"int f() { int s = 0; for(int i = 0; i < 10; i++) { if(i % 3 == 1) continue; s += i * i; if(s > 60) break; } return s; }\n", "int: 74 / int: 74" },
		{ "a loop step with a non-int counter",
			"int f() { int s = 0; for(float x = 0.0; x < 3.0; x++) { s += 1; } int i = 5; i--; i--; return s * 10 + i; }\n", "int: 33 / int: 33" },
		{ "code compiled and cut off while the loop runs",
			"int base = 3;\n"
			"int f() { int s = 0; for(int i = 0; i < 6; i++) { s += i % 4; s = s + compile_and_run(i); } return s; }\n", "int: 49 log: base * ( / int: 49 log: base * (" },
		{ "recursion through a native callback",
			"int r(int n) { if(n <= 0) return 0; int k = n * 2; int s = call_back(n - 1); return s + k; }\n"
			"int f() { return r(6) * 10 + r(2); }\n", "int: 426 / int: 426" },
		{ "a method that deletes its own object",
			"class C { int v; C(int a) { v = a; } int kill(int a) { int s = v + a; delete this; return s; } int get() { return v; } };\n"
			"int f() { C c = new C(3); C d = new C(40); int s = c.kill(2); s += d.get() * d.kill(1); return s; }\n",
			"int: 0 log: UserClass::get_object(): object is NULL / int: 0 log: UserClass::get_object(): object is NULL" },
		{ "an error deep in a recursion, then a clean run",
			"int depth = 0;\n"
			"int g(int n) { if(n == 0) { if(depth == 0) { depth = 1; return 1 / 0; } return 1; } int k = n * 2; return g(n - 1) + k; }\n"
			"int f() { return g(5); }\n", "int: 0 log: Variable::div(): division by zero / int: 31" },
		// recursive calls: each kind of local saved below the arguments and
		// given back on return, in the call and return steps or the long way
		{ "one int argument and no other local",
			"int fib(int n) { if(n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
			"int f() { return fib(15) * 1000 + fib(1); }\n", "int: 610001 / int: 610001" },
		{ "one float argument and a float result",
			"float h(float x) { if(x < 1.0) return x; return h(x * 0.5) + h(x - 1.0) * 0.5; }\n"
			"int f() { return int(h(5.0) * 1000.0); }\n", "int: 1968 / int: 1968" },
		{ "one argument that the callee turns into a string",
			"int g(int n) { if(n <= 0) return 0; int s = g(n - 1); n = \"abc\"; return s + strlen(n); }\n"
			"int f() { return g(5) * 10 + g(1); }\n", "int: 153 / int: 153" },
		{ "one object argument",
			"class C { int v; C(int a) { v = a; } };\n"
			"int g(C c) { if(c.v <= 0) return 0; return g(new C(c.v - 1)) + c.v; }\n"
			"int f() { return g(new C(6)); }\n", "int: 21 / int: 21" },
		{ "recursion with int and float locals",
			"float r(int n, float x) { int k = n * 3; float y = x * 0.5; if(n == 0) return y; float s = r(n - 1, y + 1.0); return s + k + y; }\n"
			"int f() { return int(r(6, 10.0) * 1000.0); }\n", "int: 77937 / int: 77937" },
		{ "recursion with vec3 locals and a vec3 result",
			"vec3 r(int n, vec3 v) { vec3 w = v * 2.0; if(n == 0) return w; vec3 q = r(n - 1, w + vec3(1.0, 0.0, 0.0)); return q + w; }\n"
			"int f() { vec3 v = r(5, vec3(1.0, 2.0, 3.0)); return int(v.x) * 1000000 + int(v.y) * 1000 + int(v.z); }\n", "int: 240252378 / int: 240252378" },
		{ "recursion with string locals",
			"string r(int n, string s) { string t = s + \"x\"; if(n == 0) return t; string u = r(n - 1, t + \"y\"); return u + t; }\n"
			"int f() { string s = r(4, \"a\"); return strlen(s) * 1000 + strlen(r(2, \"\")); }\n", "int: 30009 / int: 30009" },
		{ "a local that is an int in some calls and a string in others",
			"int r(int n) { int k = n; float q = 0.5; if(n % 2) k = \"ab\"; if(n % 3 == 0) q = vec3(1.0, 2.0, 3.0); if(n == 0) return 1; int s = r(n - 1); if(n % 2) return s + strlen(k); if(n % 3 == 0) return s + k + int(q.y); return s + k; }\n"
			"int f() { return r(9) * 100 + r(4); }\n", "int: 3311 / int: 3311" },
		{ "recursion with object locals: destructors in the same order",
			"int log = 0;\n"
			"class C { int v; C(int a) { v = a; } ~C() { log = (log * 10 + v) % 1000000007; } };\n"
			"int r(int n) { C c = new C(n); int k = n * 2; if(n == 0) return 0; int s = r(n - 1); int v = c.v; if(n % 2) delete c; return s + v + k; }\n"
			"int f() { int before = log; log = 0; int s = r(5); return s * 10000000 + before % 10000000; }\n", "int: 450000000 / int: 450135024" },
		{ "an object left above the stack top while a recursion runs",
			"int log = 0;\n"
			"class D { int v; D(int a) { v = a; } ~D() { log = log * 10 + v; } };\n"
			"int r(int n, int k) { int t = n * k; if(n == 0) return 0; return r(n - 1, k) + t; }\n"
			"int take(D d) { d = 0; log = log * 10 + 1; int s = r(3, 2); log = log * 10 + 2; return s; }\n"
			"int f() { int before = log; log = 0; int s = take(new D(9)); return s * 1000000 + log * 1000 + before; }\n", "int: 12012000 / int: 12012129" },
		{ "objects left above the stack top where a recursive call saves its locals",
			"int log = 0;\n"
			"class D { int v; D(int a) { v = a; } ~D() { log = log * 10 + v; } };\n"
			"int pick(D a, int b, int c) { a = 0; return b + c; }\n"
			"int r(int n) { int q = pick(new D(n + 1), 1, 2); int t = n * q; if(n == 0) return 0; int s = r(n - 1); return s + t; }\n"
			"int f() { int before = log; log = 0; int s = r(3); return s * 100000 + log * 1000 + before; }\n", "int: 1800000 / int: 1800432" },
		{ "an object left above the stack top where a call of one argument saves it",
			"int log = 0;\n"
			"class D { int v; D(int a) { v = a; } ~D() { log = log * 10 + v; } };\n"
			"int pick(int a, D b, int c) { b = 0; return a + c; }\n"
			"int r(int n) { pick(1, new D(n + 1), 2); if(n == 0) return 0; return r(n - 1) + n; }\n"
			"int f() { int before = log; log = 0; int s = r(3); return s * 100000 + log * 1000 + before; }\n", "int: 600000 / int: 604321" },
		{ "a recursion deeper than the call frames fails alike, then runs",
			"int r(int n) { int k = n; if(n == 0) return 0; return r(n - 1) + k % 3; }\n"
			"int tries = 0;\n"
			"int f() { tries++; if(tries % 2) return r(200); return r(100); }\n",
			"int: 0 log: Interpreter::run(): too many nested calls / int: 100" },
		{ "two functions calling each other with locals of their own",
			"int odd(int n);\n"
			"int even(int n) { float h = n * 0.5; if(n == 0) return 1; return odd(n - 1) + int(h); }\n"
			"int odd(int n) { int t = n * 10; if(n == 0) return 0; return even(n - 1) + t; }\n"
			"int f() { return even(12) * 100 + odd(7); }\n", "int: 38367 / int: 38367" },
		{ "native code calling the script inside a recursion of float locals",
			"int r(int n) { float h = n * 1.5; if(n <= 0) return 0; int s = call_back(n - 1); return s + int(h * 2.0); }\n"
			"int f() { return r(7) * 10 + r(3); }\n", "int: 858 / int: 858" },
	};
	for(const script_cases::Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string reference;
		for(const Mode &mode : modes) {
			SCOPED_TRACE(mode.name);
			std::string ret = decoded_step_run_in(mode,c.source);
			if(&mode == &modes[0]) reference = ret;
			else EXPECT_EQ(ret,reference);
			if(c.expected) { EXPECT_EQ(ret,c.expected); }
		}
		EXPECT_NE(reference.rfind("load failed:",0),0u) << reference;
	}
}

/* A program loaded over another of the same code size, and code changed in
 * place: no step decoded for the old words may run.
 */
TEST(DecodedSteps, FollowTheCodeThroughLoadsAndChanges) {
	ModeRestore restore;
	for(const Mode &mode : modes) {
		SCOPED_TRACE(mode.name);
		set_mode(mode);
		Interpreter interpreter;
		const char *sources[] = {
			"int f() { int a = 7; int b = 3; int s = 0; for(int i = 0; i < 4; i++) s += a + b; return s; }\n",
			"int f() { int a = 7; int b = 3; int s = 0; for(int i = 0; i < 4; i++) s += a - b; return s; }\n",
			"int f() { int a = 7; int b = 3; int s = 0; for(int i = 0; i < 4; i++) s += a * b; return s; }\n",
		};
		const char *expected[] = { "40", "16", "84" };
		int size = -1;
		for(int i = 0; i < 3; i++) {
			ASSERT_EQ(script_cases::load_text(interpreter,"decoded",sources[i]).ok,1);
			if(size != -1) { EXPECT_EQ(interpreter.get_code_size(),size); }
			size = interpreter.get_code_size();
			EXPECT_EQ(script_cases::result_of(interpreter,"f"),expected[i]);
		}
		// the add of the last program's loop body turned into a subtract
		int changed = 0;
		for(int a = 0; a < interpreter.get_code_size(); a += interpreter.get_size(interpreter.get_code(a)) + 1) {
			if(interpreter.get_code(a) == OP_MUL) {
				interpreter.set_code(a,OP_SUB);
				changed++;
			}
		}
		ASSERT_EQ(changed,1);
		EXPECT_EQ(script_cases::result_of(interpreter,"f"),"16");
	}
}

/* Steps decoded for code that is gone must not run for the code that takes
 * its place, also when shorter code ran in between (its steps lay beyond
 * that code's end): after clear(), a load, a restored state or cache, code
 * compiled at run time and a text cut off after a failure. Each text's twin
 * has one operator changed at the same address.
 */
TEST(DecodedSteps, NoneOutliveTheirCode) {
	ModeRestore restore;
	enum Action { LOAD, LOAD_SAVING_CACHE, LOAD_CACHE, CLEAR, SAVE, RESTORE, ADD, ADD_FAILS, RUN };
	struct Step {
		Action action;
		const char *text;			// source of LOAD, expression of ADD
		const char *expected;		// of f() or of the expression, run twice
	};
	// the loop lies some hundred words past where its code starts, beyond
	// what the shorter code covers
	std::string padding;
	for(int i = 0; i < 20; i++) padding += "x = x * 3 + 1; ";
	std::string add_body = "{ int a = 7; int b = 3; int s = 0; int x = 1; " + padding + "for(int i = 0; i < 4; i++) s += a + b; return s; }";
	std::string sub_body = add_body;
	sub_body.replace(sub_body.find("a + b"),5,"a - b");
	std::string bad_body = add_body;
	bad_body.replace(bad_body.find("return s;"),9,"return s + ;");
	std::string add_program = "int f() " + add_body + "\n";
	std::string sub_program = "int f() " + sub_body + "\n";
	const char *add = add_program.c_str();
	const char *sub = sub_program.c_str();
	const char *shorter = "int f() { return 1; }\n";
	const char *add_block = add_body.c_str();
	const char *sub_block = sub_body.c_str();
	const char *bad_block = bad_body.c_str();
	struct Sequence {
		const char *name;
		std::vector<Step> steps;
	};
	const Sequence sequences[] = {
		{ "clear() between texts compiled from the start of the code", {
			{ ADD, add_block, "40" }, { CLEAR, nullptr, nullptr }, { ADD, "1 + 0", "1" },
			{ CLEAR, nullptr, nullptr }, { ADD, sub_block, "16" } } },
		{ "a load after a longer and a shorter program", {
			{ LOAD, add, nullptr }, { RUN, nullptr, "40" }, { LOAD, shorter, nullptr }, { RUN, nullptr, "1" },
			{ LOAD, sub, nullptr }, { RUN, nullptr, "16" } } },
		{ "a state restored after a longer and a shorter program", {
			{ LOAD, sub, nullptr }, { SAVE, nullptr, nullptr }, { LOAD, add, nullptr }, { RUN, nullptr, "40" },
			{ LOAD, shorter, nullptr }, { RUN, nullptr, "1" }, { RESTORE, nullptr, nullptr }, { RUN, nullptr, "16" } } },
		{ "a cache restored after a longer and a shorter program", {
			{ LOAD_SAVING_CACHE, sub, nullptr }, { LOAD, add, nullptr }, { RUN, nullptr, "40" },
			{ LOAD, shorter, nullptr }, { RUN, nullptr, "1" }, { LOAD_CACHE, nullptr, nullptr }, { RUN, nullptr, "16" } } },
		{ "code compiled where the steps of code compiled before a restore lie", {
			{ LOAD, shorter, nullptr }, { SAVE, nullptr, nullptr }, { ADD, add_block, "40" },
			{ RESTORE, nullptr, nullptr }, { RUN, nullptr, "1" }, { ADD, sub_block, "16" } } },
		{ "code compiled over a text cut off after a failure", {
			{ LOAD, shorter, nullptr }, { SAVE, nullptr, nullptr }, { ADD, add_block, "40" },
			{ RESTORE, nullptr, nullptr }, { RUN, nullptr, "1" }, { ADD_FAILS, bad_block, nullptr }, { RUN, nullptr, "1" },
			{ ADD, sub_block, "16" } } },
	};
	std::string cache = script_cases::temp_path("decoded","cache.bin");
	for(const Sequence &sequence : sequences) {
		SCOPED_TRACE(sequence.name);
		for(const Mode &mode : modes) {
			SCOPED_TRACE(mode.name);
			set_mode(mode);
			Interpreter interpreter;
			Buffer buffer;
			for(size_t i = 0; i < sequence.steps.size(); i++) {
				const Step &step = sequence.steps[i];
				SCOPED_TRACE("step " + std::to_string(i));
				if(step.action == LOAD) {
					script_cases::Loaded loaded = script_cases::load_text(interpreter,"decoded",step.text);
					ASSERT_EQ(loaded.ok,1) << loaded.log;
					continue;
				}
				if(step.action == RUN) {
					for(int k = 0; k < 2; k++) EXPECT_EQ(script_cases::result_of(interpreter,"f"),step.expected);
					continue;
				}
				testing::internal::CaptureStderr();
				switch(step.action) {
					case LOAD_SAVING_CACHE: {
						std::string path = script_cases::temp_path("decoded","cached.cpp");
						{
							std::ofstream file(path,std::ios::binary);
							file << step.text;
						}
						Interpreter other;
						EXPECT_EQ(other.load(path.c_str(),cache.c_str()),1);
						std::remove(path.c_str());
						break;
					}
					case LOAD_CACHE: EXPECT_EQ(interpreter.load(nullptr,cache.c_str()),1); break;
					case CLEAR: interpreter.clear(); break;
					case SAVE: buffer.clear(); EXPECT_EQ(interpreter.saveState(buffer),1); break;
					case RESTORE: buffer.seekSet(0); EXPECT_EQ(interpreter.restoreState(buffer),1); break;
					case ADD: {
						int index = interpreter.addExpression(step.text);
						EXPECT_NE(index,-1);
						for(int k = 0; k < 2; k++) EXPECT_EQ(std::to_string(interpreter.runExpression(index).getInt()),step.expected);
						break;
					}
					case ADD_FAILS: EXPECT_EQ(interpreter.addExpression(step.text),-1); break;
					default: break;
				}
				std::string log = testing::internal::GetCapturedStderr();
				if(step.action != ADD_FAILS) { EXPECT_EQ(log,""); }
			}
		}
	}
	std::remove(cache.c_str());
}

/* Operands outside the tables (as a damaged cache could hold them) inside
 * the words a fused step reads: the step is not taken and the instruction
 * fails with its own message, in every mode.
 */
TEST(DecodedSteps, OperandsOutsideTheTablesFailAlike) {
	ModeRestore restore;
	const char *source = "int f() { int a = 7; int b = 3; int s = 0; for(int i = 0; i < 4; i++) s += a % b; s = a - 2; return s; }\n";
	struct Damage {
		int opcode;		// the n-th instruction of this opcode in f
		int nth;
		int word;		// operand word changed
		const char *expected;
	};
	const Damage damages[] = {
		{ OP_PUSHV, 0, 1, "int: 0 log: Interpreter::run(): bad variable 100000" },
		{ OP_PUSHV, 1, 1, "int: 0 log: Interpreter::run(): bad variable 100000" },
		{ OP_PUSHV, 3, 1, "int: 0 log: Interpreter::run(): bad variable 100000" },
		{ OP_PUSHV, 4, 1, "int: 0 log: Interpreter::run(): bad variable 100000" },
		{ OP_PUSHC, 4, 1, "int: 0 log: Interpreter::run(): bad constant 100000" },
		{ OP_PUSHC, 5, 1, "int: 0 log: Interpreter::run(): bad constant 100000" },
		{ OP_POPV, 3, 1, "int: 0 log: Interpreter::run(): bad variable 100000" },
		{ OP_POPV, 4, 1, "int: 0 log: Interpreter::run(): bad variable 100000" },
		{ OP_POPV, 5, 1, "int: 0 log: Interpreter::run(): bad variable 100000" },
		{ OP_JZ, 0, 1, "int: 0 log: Interpreter::run(): bad address 0x000186a0" },
		{ OP_INCV, 0, 1, "int: 0 log: Interpreter::run(): bad variable 100000" },
	};
	for(const Damage &damage : damages) {
		SCOPED_TRACE(std::to_string(damage.opcode) + " #" + std::to_string(damage.nth));
		for(const Mode &mode : modes) {
			SCOPED_TRACE(mode.name);
			set_mode(mode);
			Interpreter interpreter;
			ASSERT_EQ(script_cases::load_text(interpreter,"decoded",source).ok,1);
			EXPECT_EQ(decodedStepOutcome(interpreter,"f"),"int: 5");
			int seen = 0;
			int changed = 0;
			for(int a = 0; a < interpreter.get_code_size(); a += interpreter.get_size(interpreter.get_code(a)) + 1) {
				if(interpreter.get_code(a) == damage.opcode && seen++ == damage.nth) {
					interpreter.set_code(a + damage.word,100000);
					changed = 1;
					break;
				}
			}
			ASSERT_EQ(changed,1);
			EXPECT_EQ(decodedStepOutcome(interpreter,"f"),damage.expected);
		}
	}
}

std::string decoded_step_thread_goes_on_alike(const char *source,int before,int after) {
	return step_modes::thread_goes_on_alike("decoded",source,before,after);
}

/* A state saved while a thread waits inside its function, between
 * recursive calls, goes on in a fresh interpreter exactly as the one it was
 * taken from.
 */
TEST(DecodedSteps, StateSavedMidCallGoesOnAlike) {
	const char *source =
		"int total = 0;\n"
		"int ticks = 0;\n"
		"int walk(int n) { int k = n * 3; if(n == 0) return 1; return walk(n - 1) + k % 5; }\n"
		"int worker() { for(int i = 0; i < 4; i++) { total += walk(i + 2); ticks++; wait 0; } return 0; }\n"
		"int start() { thread(\"worker\"); return 0; }\n"
		"int get_total() { return total * 100 + ticks; }\n";
	EXPECT_EQ(decoded_step_thread_goes_on_alike(source,3,12),"3604");
}

/* A thread waits inside a recursive function of int, float and vec3
 * locals after its recursive calls: every mode, and a state saved while it
 * waits, go on alike and give what the same calls give without the wait.
 */
TEST(DecodedSteps, WaitInsideARecursionGoesOnAlike) {
	const char *source =
		"int total = 0;\n"
		"int ticks = 0;\n"
		"int dive(int n, float x, int top) { int k = n * 7; float h = x + 0.5; vec3 v = vec3(h, k, 1.0); if(n <= 0) return 1; int s = dive(n - 1, h * 2.0, 0); int t = dive(n - 2, h, 0); if(top) wait 0; return s + t + k % 4 + int(v.x) % 3 + int(v.y) % 5; }\n"
		"int worker() { for(int i = 0; i < 3; i++) { int d = dive(i + 3, 1.0, 1); total = total * 100 + d; ticks++; } return 0; }\n"
		"int start() { thread(\"worker\"); return 0; }\n"
		"int get_total() { return total * 10 + ticks; }\n";
	// dive gives 27, 46 and 79; three ticks
	EXPECT_EQ(decoded_step_thread_goes_on_alike(source,2,8),"2746793");
}

/* The loop and chain steps: results and whole error reports (message, stack
 * dump, call stack) alike in every mode, each case run twice.
 */
std::string outcome_full(Interpreter &interpreter,const char *function) {
	testing::internal::CaptureStderr();
	Variable ret = interpreter.runFunction(function);
	std::string log = testing::internal::GetCapturedStderr();
	std::string info = ret.getTypeInfo().get();
	if(log.size()) info += " log: " + log;
	return info;
}

std::string run_full(const Mode &mode,const std::string &source) {
	set_mode(mode);
	Interpreter interpreter;
	interpreter.addExternFunction("compile_and_run",MakeExternFunction(compile_and_run));
	script_cases::Loaded loaded = script_cases::load_text(interpreter,"decoded",source);
	if(loaded.ok == 0) return "load failed: " + loaded.log;
	std::string first = outcome_full(interpreter,"f");
	return first + " / " + outcome_full(interpreter,"f");
}

// expected: the first line of the result (the error's first line), or nullptr
void decoded_step_expect_alike(const script_cases::Case *cases,int num) {
	for(int i = 0; i < num; i++) {
		const script_cases::Case &c = cases[i];
		SCOPED_TRACE(c.name);
		std::string reference;
		for(const Mode &mode : modes) {
			SCOPED_TRACE(mode.name);
			std::string ret = run_full(mode,c.source);
			if(&mode == &modes[0]) {
				reference = ret;
			} else {
				EXPECT_EQ(ret,reference);
			}
			if(c.expected) { EXPECT_EQ(ret.substr(0,ret.find('\n')),c.expected); }
		}
		EXPECT_NE(reference.rfind("load failed:",0),0u) << reference;
	}
}

/* Every pair of + - * % in both shapes of a chain (a op (b op e) and
 * (a op b) op e, stored to a variable), with variables and constants for b
 * and e and ints at their limits, against the operators' own rules: sums
 * wrap, a remainder keeps the sign of its left value, x % -1 is 0.
 */
int wrap(long long v) { return (int)(unsigned int)(unsigned long long)v; }
bool int_op(char op,int l,int r,int &ret) {
	switch(op) {
		case '+': ret = wrap((long long)l + r); return true;
		case '-': ret = wrap((long long)l - r); return true;
		case '*': ret = wrap((long long)l * r); return true;
		default:
			if(r == 0) return false;
			ret = (r == -1) ? 0 : l % r;
			return true;
	}
}
std::string literal(int v) {
	if(v == -2147483647 - 1) return "(-2147483647 - 1)";
	return std::to_string(v);
}

TEST(DecodedSteps, ChainStepsComputeEveryPairOfOperators) {
	ModeRestore restore;
	const char ops[] = { '+', '-', '*', '%' };
	struct Values { int a, b, e; };
	const Values values[] = {
		{ 2147483647, 3, 5 }, { -2147483647 - 1, 7, 3 }, { -9, -4, 6 }, { 100, 9, -4 },
		{ 12, 5, 1 }, { -2147483647 - 1, -1, 2 }, { 46341, 46341, 2147483647 }, { 5, 5, 5 },
	};
	for(int right = 0; right < 2; right++) {
		for(char op1 : ops) {
			for(char op2 : ops) {
				// each value set with b and e as variables, then as constants where they are plain literals
				std::string source = "int f() { int a = 0; int b = 0; int e = 0; int d = 0; int h = 7;\n";
				int h = 7;
				for(const Values &v : values) {
					for(int form = 0; form < 4; form++) {
						int b_const = form & 1, e_const = form >> 1;
						if((b_const && v.b < 0) || (e_const && v.e < 0)) continue;
						int t = 0, d = 0;
						bool ok = right ? (int_op(op1,v.b,v.e,t) && int_op(op2,v.a,t,d)) : (int_op(op1,v.a,v.b,t) && int_op(op2,t,v.e,d));
						if(!ok) continue;
						std::string b = b_const ? std::to_string(v.b) : "b", e = e_const ? std::to_string(v.e) : "e";
						source += "\ta = " + literal(v.a) + "; b = " + literal(v.b) + "; e = " + literal(v.e) + ";\n";
						if(right) source += "\td = a " + std::string(1,op2) + " (" + b + " " + op1 + " " + e + ");\n";
						else source += "\td = (a " + std::string(1,op1) + " " + b + ") " + op2 + " " + e + ";\n";
						source += "\th = h * 31 + d;\n";
						h = wrap((long long)h * 31 + d);
					}
				}
				source += "\treturn h; }\n";
				std::string expected = "int: " + std::to_string(h);
				SCOPED_TRACE(source);
				for(const Mode &mode : modes) {
					SCOPED_TRACE(mode.name);
					EXPECT_EQ(run_full(mode,source),expected + " / " + expected);
				}
			}
		}
	}
}

/* Values of every kind through both shapes: ints, floats and vectors run
 * in the step, the rest (mixed kinds, strings, objects, other operators)
 * the long way; the locals change kind from one call to the next.
 */
TEST(DecodedSteps, ChainStepsTakeEveryKindOfValue) {
	ModeRestore restore;
	const char *functions =
		"int gone = 0;\n"
		"class C { int v; C(int a) { v = a; } ~C() { gone++; } };\n"
		"int rr(int a, int b, int e) { int d = a + b * e; return d; }\n"
		"int ll(int a, int b, int e) { int d = a * b - e; return d; }\n"
		"int rm(int a, int b, int e) { int d = a - b % e; return d; }\n"
		"int lm(int a, int b, int e) { int d = (a + b) % e; return d; }\n"
		"int vs(vec3 v) { return int(v.x * 1000.0) * 7 + int(v.y * 1000.0) * 3 + int(v.z * 1000.0); }\n";
	const script_cases::Case cases[] = {
		{ "ints, then floats, then ints again",
			"int f() { float x = rr(1.5, 2.0, 0.25); float y = ll(1.5, 2.0, 0.25); int s = rr(2, 3, 4) * 1000 + ll(2, 3, 4);\n"
			"	return s * 100 + int(x * 10.0) + int(y * 1000.0); }\n", "int: 1402970 / int: 1402970" },
		{ "vectors: v * k + w, w + v * k and v - (w - u)",
			"int f() { vec3 v = vec3(1.0, 2.0, 3.0); vec3 w = vec3(0.5, 0.25, 0.125); float k = 0.5; vec3 d = vec3(0.0, 0.0, 0.0);\n"
			"	d = v * k + w; int s = vs(d); d = w + v * k; s = s * 3 + vs(d); d = v - (w - v); s = s * 3 + vs(d);\n"
			"	d = v * 0.5 + w; s = s * 3 + vs(d); return s + vs(rr(w, v, 2.0)) + vs(ll(v, 2.0, w)); }\n", nullptr },
		{ "floats through a chain equal the operators one at a time",
			"int f() { float p = 0.1; float q = 0.7; float r = 0.3; float d = 0.0; float t = 0.0; int s = 0;\n"
			"	d = p + q * r; t = q * r; t = p + t; s = s * 2 + (int((d - t) * 1000000000.0) == 0);\n"
			"	d = p - q * r; t = q * r; t = p - t; s = s * 2 + (int((d - t) * 1000000000.0) == 0);\n"
			"	d = p * (q - r); t = q - r; t = p * t; s = s * 2 + (int((d - t) * 1000000000.0) == 0);\n"
			"	d = p * q + r; t = p * q; t = t + r; s = s * 2 + (int((d - t) * 1000000000.0) == 0);\n"
			"	d = (p + q) * r; t = p + q; t = t * r; s = s * 2 + (int((d - t) * 1000000000.0) == 0);\n"
			"	d = (p - q) - r; t = p - q; t = t - r; s = s * 2 + (int((d - t) * 1000000000.0) == 0);\n"
			"	d = q * 0.1 + 0.2; t = q * 0.1; t = t + 0.2; s = s * 2 + (int((d - t) * 1000000000.0) == 0);\n"
			"	return s; }\n", "int: 127 / int: 127" },
		{ "a vector made from a vec4 through a chain",
			"int f() { vec4 q = vec4(1.0, 2.0, 3.0, 4.0); vec3 v = vec3(q); vec3 w = vec3(1.0, 1.0, 1.0); vec3 d = v;\n"
			"	d = v * 2.0 + w; vec4 r = vec4(d); return int(r.x * 1000.0 + r.y * 100.0 + r.z * 10.0 + r.w); }\n", nullptr },
		{ "mixed kinds, vectors times vectors and vec4 go the long way",
			"int f() { float a = rr(1, 2.5, 2); float b = ll(2.5, 2, 1); float c = rr(1.5, 2, 3);\n"
			"	vec3 u = rr(vec3(1.0, 1.0, 1.0), vec3(1.0, 2.0, 3.0), vec3(2.0, 2.0, 2.0)); vec4 q = rr(vec4(1.0, 1.0, 1.0, 1.0), vec4(1.0, 2.0, 3.0, 4.0), 2.0);\n"
			"	return int(a * 10.0) * 1000000 + int(b * 10.0) * 10000 + int(c * 10.0) * 10 + int(u.z) + int(q.w); }\n", nullptr },
		{ "strings go the long way to their error",
			"int f() { string t = ll(\"x\", \"y\", 2); return strlen(t); }\n", "int: 0 log: Variable::mul(): bad operands string and string" },
		{ "remainders: negative and zero ints go the long way",
			"int f() { int a = rm(-7, 9, -4); int b = lm(-2147483647 - 1, 0, -1); int c = lm(3, 4, 5); int d = rm(7, -9, 4);\n"
			"	return a * 1000 + b * 100 + c * 10 + d; }\n", nullptr },
		{ "remainders of floats go the long way to their error",
			"int f() { float x = lm(7.5, 2.0, 3.0); return int(x); }\n", "int: 0 log: Variable::mod(): bad operands float and float" },
		{ "a result stored over an object",
			"int f() { C c = new C(4); int n = c.v; int a = 2; int b = 3; c = a * b + a; n += c; c = a + b % 2; return n * 100 + c * 10 + gone; }\n", nullptr },
		{ "a remainder by zero in the first operator",
			"int f() { int a = 5; int b = 3; int e = 0; int s = 1; s = a + b % e; return s; }\n", "int: 0 log: Variable::mod(): division by zero" },
		{ "a remainder by zero in the second operator",
			"int f() { int a = 5; int b = 3; int e = 3; int s = 1; s = a % (b - e); return s; }\n", "int: 0 log: Variable::mod(): division by zero" },
		{ "a remainder by zero after the first operator",
			"int f() { int a = 5; int b = 0; int e = 0; int s = 1; s = (a * b) % e; return s; }\n", "int: 0 log: Variable::mod(): division by zero" },
		{ "a division by minus one beside a chain",
			"int f() { int a = -2147483647 - 1; int b = -1; int e = 2; int s = a % b + e; s = s * 10 + a / b; return s; }\n", "int: 0 log: Variable::div(): integer overflow" },
		{ "a division by zero inside a chain's words",
			"int f() { int a = 7; int b = 0; int e = 2; int s = a % e + 1; s = s * 10 + a / b; return s; }\n", "int: 0 log: Variable::div(): division by zero" },
		{ "a remainder by zero inside a called function, under a pending sum",
			"int m(int a, int b, int e) { int d = a + b % e; return d; }\n"
			"int f() { int s = 0; for(int i = 0; i < 3; i++) s += m(5, 3, 1 - i); return s; }\n", "int: 0 log: Variable::mod(): division by zero" },
	};
	std::vector<script_cases::Case> all;
	std::vector<std::string> sources;
	for(const script_cases::Case &c : cases) sources.push_back(std::string(functions) + c.source);
	for(size_t i = 0; i < sources.size(); i++) all.push_back({ cases[i].name, sources[i].c_str(), cases[i].expected });
	decoded_step_expect_alike(all.data(),(int)all.size());
}

/* An operator with an int constant on the stack's top (x % 7, x & 15, a
 * comparison): ints at the limits, other kinds, remainders by zero and by
 * negative numbers, objects on the stack around it.
 */
TEST(DecodedSteps, ConstantOperatorsTakeEveryKindOfValue) {
	ModeRestore restore;
	const char *functions =
		"int log = 0;\n"
		"class C { int v; C(int a) { v = a; } ~C() { log = log * 10 + v; } };\n"
		"int ops(int x) { return (((x + 0) % 7) * 1000000 + ((x * 1) & 12) * 10000 + ((x - 0) ^ 5) * 100 + ((x + 0) | 3)) * 8 + ((x + 0) == 3) * 4 + ((x + 0) < 3) * 2 + ((x + 0) >= 4); }\n";
	const script_cases::Case cases[] = {
		{ "ints through every operator, negative and at the limits",
			"int f() { int s = 0; int v[] = (0, 3, 4, -7, -2147483647 - 1, 2147483647, 100003);\n"
			"	for(int i = 0; i < v.size(); i++) s = s * 31 + ops(v[i]); return s + (v[3] % 7) + (v[4] % 7) * 10 + (v[5] != 4) + (v[6] <= 100003) + (v[6] > 7) + ((v[4] + 0) % 7) * 100 + ((v[5] + 0) != 4) + ((v[6] + 0) <= 100003) + ((v[6] + 0) > 7); }\n", nullptr },
		{ "floats and vectors go the long way",
			"int f() { float x = 7.5; int a = (x + 0.0) < 3; int b = (x + 0.0) >= 4; int c = ((x + 0.0) == 7.5); vec3 v = vec3(1.0, 2.0, 3.0); int d = ((v + v) == 1);\n"
			"	return a * 1000 + b * 100 + c * 10 + d; }\n", nullptr },
		{ "a remainder of a float goes the long way to its error",
			"int f() { float x = 7.5; int r = (x + 0.0) % 3; return r; }\n", "int: 0 log: Variable::mod(): bad operands float and int" },
		{ "a string's bit operator goes the long way to its error",
			"int f() { string t = \"x\"; int r = (t + \"y\") & 3; return r; }\n", nullptr },
		{ "a remainder by zero",
			"int f() { int x = 7; int r = (x + 0) % 0; return r; }\n", "int: 0 log: Variable::mod(): division by zero" },
		{ "a remainder by a negative constant",
			"int f() { int x = -7; int r = (x + 0) % -3; int s = (x * -1) % -3; return r * 10 + s; }\n", nullptr },
		{ "objects passed and dropped around the operators",
			"C make(int v) { return new C(v); }\n"
			"int first(int a,C c) { c = 0; return a; }\n"
			"int f() { log = 0; int e = 40; int t = 0; int m1 = 0; int m2 = 0; int m3 = 0;\n"
			"	first(0,make(3)); m1 = log; t = (e + 0) % 7; m2 = log; first(0,make(4)); t = t + ((e + 0) & 7); m3 = log;\n"
			"	return m1 * 100 + m2 * 10 + m3 + t * 1000; }\n", "int: 5000 / int: 5000" },
	};
	std::vector<script_cases::Case> all;
	std::vector<std::string> sources;
	for(const script_cases::Case &c : cases) sources.push_back(std::string(functions) + c.source);
	for(size_t i = 0; i < sources.size(); i++) all.push_back({ cases[i].name, sources[i].c_str(), cases[i].expected });
	decoded_step_expect_alike(all.data(),(int)all.size());
}

/* Every test a loop step runs after its counter, with a variable and a
 * constant bound, the counter left or right; counters and bounds that are
 * not ints (also from one call to the next), a counter wrapping at the
 * largest int, and code compiled and cut off inside the loop.
 */
TEST(DecodedSteps, LoopStepsTestLikeTheJumps) {
	ModeRestore restore;
	const script_cases::Case cases[] = {
		{ "each comparison, variable and constant",
			"int f() { int n = 5; int s = 0; int j = 0;\n"
			"	for(int i = 0; i < n; i++) s += 1; for(int i = 0; i < 5; i++) s += 2;\n"
			"	for(int i = 0; i <= n; i++) s += 4; for(int i = 0; i <= 5; i++) s += 8;\n"
			"	for(int i = 0; i != n; i++) s += 16; for(int i = 0; i != 5; i++) s += 32;\n"
			"	for(int i = 0; n > i; i++) s += 64; for(int i = 0; n >= i; i++) s += 128;\n"
			"	for(int i = 0; i == 0; i++) s += 256; for(int i = j; i == j; i++) s += 512;\n"
			"	for(int i = -3; i > -5; i++) { s += 1024; if(i > 2) break; }\n"
			"	for(int i = -3; i >= -5; i++) { s += 2048; if(i > 1) break; }\n"
			"	while(j < 7) { s += 4096; j++; }\n"
			"	return s; }\n", "int: 50311 / int: 50311" },
		{ "the counter wraps at the largest int",
			"int f() { int c = 0; for(int i = 2147483645; i > 0; i++) c++; return c; }\n", "int: 3 / int: 3" },
		{ "the counter turns into a float in the body",
			"int f() { float s = 0.0; for(int i = 0; i < 6; i++) { s += i; if(i == 2) i = 2.5; } return int(s * 10.0); }\n", "int: 165 / int: 165" },
		{ "the bound turns into a float, then a string",
			"int f() { int n = 3; int s = 0; for(int i = 0; i < n; i++) { s += 1; if(i == 1) n = 4.5; if(s > 20) break; } int c = 0; string t = \"ab\";\n"
			"	for(int i = 0; i < t; i++) { c++; if(c > 3) break; } return s * 10 + c; }\n", nullptr },
		{ "a bound whose kind changes between calls",
			"int sum(int n) { int s = 0; for(int i = 0; i < n; i++) { s += i; if(i > 8) break; } return s; }\n"
			"int f() { return sum(5) * 10000 + sum(3.5) * 100 + sum(4) + sum(2.0) * 10; }\n", "int: 100616 / int: 100616" },
		{ "code compiled and cut off inside the loop, with a chain after it",
			"int base = 3;\n"
			"int f() { int s = 0; for(int i = 0; i < 6; i++) { int k = compile_and_run(i); s = s * 3 + k % 5; s = s - (i - k); } return s; }\n", nullptr },
	};
	decoded_step_expect_alike(cases,(int)(sizeof(cases) / sizeof(cases[0])));
}

/* The compare-and-jump steps (two variables, or a variable and a constant)
 * for each operator: ints at their limits, floats, an int against a float,
 * strings and objects, which go the long way.
 */
TEST(DecodedSteps, CompareJumpsTakeEveryKindOfValue) {
	ModeRestore restore;
	const char *compare =
		"int cmp(int a, int b) { int m = 0;\n"
		"	if(a < b) m += 1; if(a > b) m += 2; if(a <= b) m += 4;\n"
		"	if(a >= b) m += 8; if(a == b) m += 16; if(a != b) m += 32; return m; }\n"
		"int hi(int a) { int m = 0;\n"
		"	if(a < 2147483647) m += 1; if(a > 2147483647) m += 2; if(a <= 2147483647) m += 4;\n"
		"	if(a >= 2147483647) m += 8; if(a == 2147483647) m += 16; if(a != 2147483647) m += 32; return m; }\n"
		"int lo(int a) { int m = 0;\n"
		"	if(a < -2147483647) m += 1; if(a > -2147483647) m += 2; if(a <= -2147483647) m += 4;\n"
		"	if(a >= -2147483647) m += 8; if(a == -2147483647) m += 16; if(a != -2147483647) m += 32; return m; }\n"
		"int fl(float a) { int m = 0;\n"
		"	if(a < 1.5) m += 1; if(a > 1.5) m += 2; if(a <= 1.5) m += 4;\n"
		"	if(a >= 1.5) m += 8; if(a == 1.5) m += 16; if(a != 1.5) m += 32; return m; }\n"
		"int eq(int a, int b) { int m = 0; if(a == b) m += 1; if(a != b) m += 2; return m; }\n"
		"class C { int v; C(int a) { v = a; } };\n";
	const struct {
		const char *name;
		const char *body;
		const char *expected;
	} cases[] = {
		{ "ints at their limits",
			"int f() { int x = 2147483647; int y = -2147483647 - 1;\n"
			"	return ((cmp(x, y) * 64 + cmp(y, x)) * 64 + cmp(x, x)) * 64 + cmp(-1, 0); }\n", "int: 11163429" },
		{ "ints against constants at their limits",
			"int f() { int y = -2147483647 - 1;\n"
			"	return (((hi(2147483647) * 64 + hi(2147483646)) * 64 + hi(y)) * 64 + lo(y)) * 64 + lo(-2147483647); }\n", "int: 479615324" },
		{ "floats, and ints against floats",
			"int f() { return (((cmp(1.5, 1.25) * 64 + cmp(2, 2.5)) * 64 + cmp(2.5, 2)) * 64 + fl(1.5)) * 64 + hi(2147483647.0); }\n", "int: 714516266" },
		{ "a constant that is a float against an int variable",
			"int f() { return ((fl(1) * 64 + fl(2)) * 64 + fl(1.25)) * 64 + fl(-1); }\n", "int: 9873765" },
		{ "strings",
			"int f() { return (cmp(\"a\", \"b\") * 64 + cmp(\"b\", \"a\")) * 64 + cmp(\"a\", \"a\"); }\n", "int: 154268" },
		{ "objects",
			"int f() { C c = new C(1); C d = new C(2); int r = eq(c, c) * 4 + eq(c, d); delete c; delete d; return r; }\n", "int: 6" },
		{ "one site that sees ints, then floats, then ints again",
			"int f() { int s = 0; for(int i = 0; i < 6; i++) { if(i % 2) s = s * 64 + cmp(i, 3); else s = s * 64 + cmp(i * 0.5, 1.0); } return s; }\n", "int: 1701956266" },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::string source = std::string(compare) + c.body;
		std::string reference;
		for(const Mode &mode : modes) {
			SCOPED_TRACE(mode.name);
			std::string ret = decoded_step_run_in(mode,source.c_str());
			if(&mode == &modes[2]) reference = ret;
		}
		for(const Mode &mode : modes) {
			SCOPED_TRACE(mode.name);
			EXPECT_EQ(decoded_step_run_in(mode,source.c_str()),reference);
		}
		EXPECT_NE(reference.rfind("load failed:",0),0u) << reference;
		if(c.expected) { EXPECT_EQ(reference,std::string(c.expected) + " / " + c.expected); }
	}
}

/* A comparison and its conditional jump (jz after it, or the compare-and-
 * jump of a jnz) whose target is the code's end, or lies past it: the jump
 * is taken and fails where the instruction switch fails.
 */
TEST(DecodedSteps, CompareJumpToTheCodeEndFailsAlike) {
	ModeRestore restore;
	const char *branches = "int f() { int a = 7; int b = 3; if(a < b) return 1; if(a < 5) return 2; return 3; }\n";
	const char *loops = "int f() { int a = 7; int b = 3; do { a--; } while(a > b); do { b++; } while(b < 5); return a + b; }\n";
	struct Jump { const char *source; int opcode; int nth; } jumps[] = {
		{ branches, OP_JZ, 0 }, { branches, OP_JZ, 1 }, { loops, OP_JGT, 0 }, { loops, OP_JLT, 0 },
	};
	for(const Jump &jump : jumps) {
		for(int past = 0; past < 2; past++) {
			SCOPED_TRACE(std::string(jump.source) + std::to_string(jump.opcode) + " " + std::to_string(jump.nth) + " " + std::to_string(past));
			std::string reference;
			for(const Mode &mode : modes) {
				SCOPED_TRACE(mode.name);
				set_mode(mode);
				Interpreter interpreter;
				ASSERT_EQ(script_cases::load_text(interpreter,"decoded",jump.source).ok,1);
				int changed = 0;
				int seen = 0;
				for(int a = 0; a < interpreter.get_code_size(); a += interpreter.get_size(interpreter.get_code(a)) + 1) {
					if(interpreter.get_code(a) == jump.opcode && seen++ == jump.nth) {
						interpreter.set_code(a + 1,interpreter.get_code_size() + past);
						changed = 1;
						break;
					}
				}
				ASSERT_EQ(changed,1);
				std::string ret = decodedStepOutcome(interpreter,"f");
				ret += " / " + decodedStepOutcome(interpreter,"f");
				if(&mode == &modes[0]) reference = ret;
				else EXPECT_EQ(ret,reference);
			}
			EXPECT_NE(reference.find("bad address"),std::string::npos) << reference;
		}
	}
}

/* An operator step whose result joins the value below and goes to a
 * store: the store's variable made bad by hand fails alike in every loop.
 */
TEST(DecodedSteps, FusedStoreToABadVariableFailsAlike) {
	ModeRestore restore;
	const char *sources[] = {
		"int g() { return 5; }\nint f() { int a = 7; int b = 3; int s = 0; s = g() + a * b; return s; }\n",
		"int g() { return 5; }\nint f() { int a = 7; int s = 0; s = g() - a * 3; return s; }\n",
	};
	for(const char *source : sources) {
		SCOPED_TRACE(source);
		for(const Mode &mode : modes) {
			SCOPED_TRACE(mode.name);
			set_mode(mode);
			Interpreter interpreter;
			ASSERT_EQ(script_cases::load_text(interpreter,"decoded",source).ok,1);
			std::string good = decodedStepOutcome(interpreter,"f");
			EXPECT_TRUE(good == "int: 26" || good == "int: -16") << good;
			int changed = 0;
			for(int a = 0; a + 2 < interpreter.get_code_size(); a += interpreter.get_size(interpreter.get_code(a)) + 1) {
				int code = interpreter.get_code(a);
				if((code == OP_ADD || code == OP_SUB) && interpreter.get_code(a + 1) == OP_POPV) {
					interpreter.set_code(a + 2,100000);
					changed = 1;
					break;
				}
			}
			ASSERT_EQ(changed,1);
			EXPECT_EQ(decodedStepOutcome(interpreter,"f"),"int: 0 log: Interpreter::run(): bad variable 100000");
		}
	}
}

/* No room on the value stack for the pushes a chain or a loop's test would
 * make: the instructions run the long way and fail where they would. The
 * code is assembled by hand with the stack filled to each depth near the top.
 */
TEST(DecodedSteps, NoRoomForThePushesFailsAlike) {
	ModeRestore restore;
	for(int loop = 0; loop < 2; loop++) {
		for(int fill = Interpreter::STACK_SIZE - 6; fill <= Interpreter::STACK_SIZE; fill++) {
			SCOPED_TRACE(std::to_string(loop) + " " + std::to_string(fill));
			std::string reference;
			for(const Mode &mode : modes) {
				SCOPED_TRACE(mode.name);
				set_mode(mode);
				Interpreter *saved = Interpreter::get();
				Interpreter::set(nullptr);
				Interpreter *in = new Interpreter();
				in->push_state();
				NameSpace *global = new NameSpace(nullptr,nullptr);
				int a = global->addVariable(VARIABLE_INT,-1,"a");
				int b = global->addVariable(VARIABLE_INT,-1,"b");
				int i = global->addVariable(VARIABLE_INT,-1,"i");
				int one = global->addConstant(Variable(1));
				int seven = global->addConstant(Variable(7));
				int three = global->addConstant(Variable(3));
				for(int k = 0; k < fill; k++) in->emit(OP_PUSHC,one);
				if(loop == 0) {
					// a = a + b % 7, three times, then a
					in->emit(OP_PUSHC,three,OP_POPV,b);
					for(int k = 0; k < 3; k++) {
						in->emit(OP_PUSHV,a,OP_PUSHV,b);
						in->emit(OP_PUSHC,seven,OP_MOD,OP_ADD);
						in->emit(OP_POPV,a);
					}
					in->emit(OP_PUSHV,a,OP_RET);
				} else {
					// i = 0; while(i < 7) { one more value on the stack; i++ }
					in->emit(OP_PUSHC,three,OP_POPV,i);
					int head = in->get_code_size();
					in->emit(OP_PUSHV,i,OP_PUSHC,seven);
					in->emit(OP_JGE,head + 13,OP_NOP);
					in->emit(OP_PUSHC,one,OP_INCV,i);
					in->emit(OP_JMP,head);
					in->emit(OP_PUSHV,i,OP_RET);
				}
				std::string ret;
				for(int run = 0; run < 2; run++) {
					ret += test_common::raised([&] { in->run(0); });
					ret += " depth " + std::to_string(in->getStack()) + ";";
					ret += " a " + std::to_string(in->get_variable(a).getInt()) + " i " + std::to_string(in->get_variable(i).getInt()) + ";";
					while(in->getStack() > 0) in->popStack();
					in->get_variable(a).setInt(0);
				}
				in->pop_state();
				Interpreter::set(in);
				in->clear();
				Interpreter::set(nullptr);
				delete global;
				delete in;
				Interpreter::set(saved);
				if(&mode == &modes[0]) reference = ret;
				else EXPECT_EQ(ret,reference);
			}
			// the chain pushes three values; the loop's test two, over up to four left by the body
			bool overflow = fill > Interpreter::STACK_SIZE - (loop ? 6 : 3);
			EXPECT_EQ(reference.find("stack overflow") != std::string::npos,overflow) << reference;
		}
	}
}

/* A state saved while a thread waits inside a loop of loop and chain steps
 * goes on in a fresh interpreter exactly as in the one it was taken from.
 */
TEST(DecodedSteps, StateSavedInsideALoopGoesOnAlike) {
	const char *source =
		"int total = 0;\n"
		"vec3 v = vec3(0.0, 0.0, 0.0);\n"
		"int worker() { vec3 a = vec3(1.0, 2.0, 3.0); int s = 1;\n"
		"	for(int i = 0; i < 9; i++) { s = s * 3 + i % 7; v = v * 0.5 + a; total = total + s % 1000; wait 0; }\n"
		"	return 0; }\n"
		"int start() { thread(\"worker\"); return 0; }\n"
		"int get_total() { return total * 1000 + int(v.x * 100.0 + v.y * 10.0 + v.z); }\n";
	decoded_step_thread_goes_on_alike(source,4,12);
}

} // namespace

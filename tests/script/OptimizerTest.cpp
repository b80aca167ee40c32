// The optimiser: every program gives the same output with the passes on and
// off (the table is built around jumps that land on folded code), and the
// rewrites themselves: folding, pure native calls, compare-and-jump, trivial
// calls inlined and runs of nop.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"

namespace {

std::string output;
int tick_count = 0;

// stands in for the script's printing: every value it gets goes to output
int out(const Variable &value) {
	output += value.getTypeInfo().get();
	output += "\n";
	return 0;
}

// not pure: a fold would run it once at load time instead of per call
int tick() { return ++tick_count; }

// the pure built-ins the table uses, for when the library does not give them
Variable pure_int(const Variable &v) { return Variable(v.getIntSafe()); }
Variable pure_string(const Variable &v) {
	Variable ret;
	ret.setString(v.getTypeInfo().get());
	return ret;
}
Variable pure_max(const Variable &a,const Variable &b) { return (a > b) ? a : b; }
Variable pure_min(const Variable &a,const Variable &b) { return (a < b) ? a : b; }
float pure_sin(float x) { return std::sin(x); }

void register_functions(Interpreter &interpreter) {
	interpreter.addExternFunction("out",MakeExternFunction(out));
	interpreter.addExternFunction("tick",MakeExternFunction(tick));
	if(interpreter.is_extern_function("int") == 0) interpreter.addExternFunction("int",MakeExternFunction(pure_int));
	if(interpreter.is_extern_function("string") == 0) interpreter.addExternFunction("string",MakeExternFunction(pure_string));
	if(interpreter.is_extern_function("max") == 0) interpreter.addExternFunction("max",MakeExternFunction(pure_max));
	if(interpreter.is_extern_function("min") == 0) interpreter.addExternFunction("min",MakeExternFunction(pure_min));
	if(interpreter.is_extern_function("sin") == 0) interpreter.addExternFunction("sin",MakeExternFunction(pure_sin));
}

std::string optimizer_temp_path() {
	return testing::TempDir() + "velmora_optimizer_" + std::to_string(getpid()) + ".cpp";
}

struct ScriptRun {
	int ok;
	std::string output;
	std::string log;
};

// loads (and so runs) the source with the optimiser on or off
ScriptRun run_source(Interpreter &interpreter,const std::string &source,int optimize) {
	std::string path = optimizer_temp_path();
	{
		std::ofstream file(path,std::ios::binary);
		file << source;
	}
	interpreter.setOptimize(optimize);
	output.clear();
	tick_count = 0;
	testing::internal::CaptureStderr();
	int ok = interpreter.load(path.c_str(),nullptr);
	std::string log = testing::internal::GetCapturedStderr();
	std::remove(path.c_str());
	return ScriptRun { ok, output, log };
}

ScriptRun run_source(const std::string &source,int optimize) {
	Interpreter interpreter;
	register_functions(interpreter);
	return run_source(interpreter,source,optimize);
}

std::vector<int> opcodes_of(const Interpreter &interpreter,int from,int to) {
	std::vector<int> ret;
	for(int a = from; a < to && a < interpreter.get_code_size(); a += interpreter.get_size(interpreter.get_code(a)) + 1) {
		ret.push_back(interpreter.get_code(a));
	}
	return ret;
}

int count_opcode(const Interpreter &interpreter,int opcode) {
	std::vector<int> all = opcodes_of(interpreter,0,interpreter.get_code_size());
	int ret = 0;
	for(int op : all) ret += (op == opcode);
	return ret;
}

const NameSpace::NSFunction *find_function(const Interpreter &interpreter,const char *name) {
	NameSpace *global = interpreter.getGlobalNameSpace();
	for(int i = 0; i < global->getNumFunctions(); i++) {
		if(global->getFunctionRecord(i).name == name) return &global->getFunctionRecord(i);
	}
	return nullptr;
}

} // namespace

/******************************************************************************\
*
* Same output with and without the optimiser
*
\******************************************************************************/

TEST(Optimizer, ProgramsGiveTheSameOutputWithAndWithoutTheOptimiser) {
	struct Case { const char *name; const char *source; } cases[] = {
		// a call or an operator that a jump lands on must not be folded
		{ "ternary into a pure call",
			"int c = 1; out(string(c ? 1 : 0)); c = 0; out(string(c ? 1 : 0));\n" },
		{ "and into a pure call",
			"int a = 1; out(int(a && 2.5)); a = 0; out(int(a && 2.5));\n" },
		{ "or into a pure call",
			"int a = 0; out(int(a || 0.5)); a = 1; out(int(a || 0.5));\n" },
		{ "ternary as the last argument",
			"int c = 1; out(max(3, c ? 1 : 2)); out(max(c ? 5 : 2, 3)); c = 0; out(max(3, c ? 1 : 2)); out(max(c ? 5 : 2, 3));\n" },
		{ "ternary in both arguments",
			"int c = 1; out(min(c ? 1 : 2, c ? 3 : 4)); c = 0; out(min(c ? 1 : 2, c ? 3 : 4));\n" },
		// (a parenthesised conditional operator does not compile yet: && and ||
		// give the same jumps into the operand of an operator)
		{ "operators after a logic operator",
			"int c = 1; int a = 3; out((c && 2) * 4 + 1); out(1 + (c && 2.5)); out(-(c && 2)); out(!(c || 0)); out(~(a && 5)); out(3 * (c && 2.5));\n"
			"c = 0; out((c && 2) * 4 + 1); out(1 + (c && 2.5)); out(-(c && 2)); out(!(c || 0)); out(~(c && 5)); out(3 * (c || 2.5));\n" },
		{ "nested ternaries",
			"int c = 0; int d = 1; out(c ? 1 : d ? 2 : 3); out(c ? 1 + 2 : 3 * 4); out(string(c ? 1 : d ? 2 : 3) + \"x\");\n" },
		{ "logic chains",
			"int a = 1; int b = 0; out(a && b || 3); out(int(b || a && 2.5)); out((a || b) + (a && b) * 2);\n" },
		{ "folding chains",
			"out(1 + 2 * 3); out(2 * 3 + 1); out((1 + 2) * (3 + 4)); out(7 / 2); out(7.0 / 2); out(7 % 3); out(-7 % 3);\n"
			"out(1 << 4); out(256 >> 2); out(6 & 3); out(6 ^ 3); out(6 | 3); out(-(3) + ~5 + !0 + !7);\n"
			"out((1 < 2) + (2 <= 2) * 2 + (3 > 4) * 4 + (4 >= 5) * 8 + (5 == 5) * 16 + (5 != 5) * 32);\n"
			"out(1.5 * 2 + 0.25); out(string(int(2.5) + 1)); out(sin(0.5) * 2); out(max(1, 2) + min(3, 4));\n" },
		{ "impure calls stay calls",
			"out(tick() + 1); out(tick() * 2); out(max(tick(), 0));\n" },
		{ "failing folds in code that never runs",
			"int z = 0; if(z) { out(1 / 0); out(5 % 0); } out(2);\n" },
		{ "failing fold that runs",
			"out(1); out(1 / 0); out(3);\n" },
		{ "loops and jumps back",
			"int i = 0; while(i < 3 + 1) { out(i * 2 + 1); i++; }\n"
			"for(int j = 0; j < 2 * 2; j++) { if(j == 1 + 1) continue; out(j + 10 * 10); }\n"
			"int n = 3; do { out(n - 1 - 1); n--; } while(n > 0 + 0);\n" },
		{ "comparisons in conditions",
			"int a = 3; if(a < 5) out(1); else out(2); if(a == 3 - 0) out(3); if(a != 3) out(4); if(a >= 4) out(5); if(a <= 3) out(6); if(a > 2) out(7);\n"
			"int c = 1; if(a < (c && 9)) out(8); if((c || 0) == 1) out(9); if(a == (c && 3)) out(10);\n" },
		{ "switch with folded cases and bodies",
			"int a = 3; switch(a) { case 1: out(1); break; case 3: out(3 + 1); break; default: out(0); }\n"
			"a = 7; switch(a) { case 1: out(1); break; default: out(2 * 5); }\n" },
		{ "goto back to a folded statement",
			"int n = 2;\ntop: out(n * 10 + 1);\nn--;\nif(n > 0) goto top;\n" },
		{ "trivial functions",
			"int g = 5; int getg() { return g; } int k() { return 42; } float half() { return 0.5; }\n"
			"out(getg() + k()); g = 6; out(getg()); out(half() * 2);\n" },
		{ "array index from a jump",
			"int a[3]; a[0] = 10; a[1] = 11; a[2] = 12; int c = 1; int i = 0; int j = 2;\n"
			"out(a[c ? i : j]); c = 0; out(a[c ? i : j]); out(a[i]); out(a[c || j]);\n"
			"a[c ? i : j] = 7; out(a[2]); a[i] = 8; out(a[0]); a[c || i] = 9; out(a[0]);\n" },
		{ "getters of user classes",
			"class P { int x; vec3 v; P(int a) { x = a; } int get() { return x; } float vx() { return v.x; } };\n"
			"class Q : P { Q(int a) { x = a * 2; } int get() { return x + 1000; } };\n"
			"class R : P { R(int a) { x = a * 3; } };\n"
			"P p = new P(4); Q q = new Q(5); R r = new R(6);\n"
			"out(p.get()); out(q.get()); out(r.get()); out(p.vx());\n"
			"P base = q; out(base.get()); base = r; out(base.get());\n" },
		{ "folds inside functions",
			"int f(int x) { return x + 1 + 2 * 3; }\n"
			"int h(int c) { return int(c && 2.5) + (c || 0) * 10 + max(3, c ? 1 : 2) * 100 + 2 * (c && 5); }\n"
			"string s(int c) { return string(c ? 1 : 0) + \"x\"; }\n"
			"out(f(1)); out(h(1)); out(h(0)); out(s(1)); out(s(0));\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ScriptRun off = run_source(c.source,0);
		ScriptRun on = run_source(c.source,1);
		EXPECT_EQ(on.ok,off.ok) << on.log << off.log;
		EXPECT_EQ(on.output,off.output);
		EXPECT_EQ(on.log,off.log);
		// a program that does not compile would prove nothing
		if(std::string(c.name) != "failing fold that runs") {
			EXPECT_EQ(off.ok,1) << off.log;
		}
		EXPECT_NE(off.output,"");
	}
}

/* The three programs of the fault, with their known results.
 */
TEST(Optimizer, JumpsIntoFoldedCodeKeepTheirResults) {
	ScriptRun run = run_source(
		"int c = 1; out(string(c ? 1 : 0)); c = 0; out(string(c ? 1 : 0));\n"
		"int a = 1; out(int(a && 2.5)); a = 0; out(int(a && 2.5));\n"
		"c = 1; out(max(3, c ? 1 : 2)); out(max(c ? 5 : 2, 3));\n",1);
	ASSERT_EQ(run.ok,1) << run.log;
	ScriptRun expected = run_source(
		"out(string(1)); out(string(0)); out(int(2.5)); out(int(0)); out(max(3, 1)); out(max(5, 3));\n",0);
	ASSERT_EQ(expected.ok,1) << expected.log;
	EXPECT_EQ(run.output,expected.output);
}

/******************************************************************************\
*
* The rewrites
*
\******************************************************************************/

TEST(Optimizer, ConstantCallsAndOperatorsFoldIntoOnePush) {
	Interpreter interpreter;
	register_functions(interpreter);
	ScriptRun run = run_source(interpreter,"float r = sin(0.5) * 2;\n",1);
	ASSERT_EQ(run.ok,1) << run.log;
	// top level: one push of the product, the nops, the store
	std::vector<int> ops = opcodes_of(interpreter,0,interpreter.get_code_size());
	ASSERT_GE(ops.size(),3u);
	EXPECT_EQ(ops[0],OP_PUSHC);
	size_t i = 1;
	while(i < ops.size() && ops[i] == OP_NOP) i++;
	EXPECT_EQ(i,1u + 2 + 2 + 1);	// the call, the factor's push, the mul
	ASSERT_LT(i,ops.size());
	EXPECT_EQ(ops[i],OP_POPV);
	EXPECT_FLOAT_EQ(interpreter.getVariable("r").getFloat(),std::sin(0.5f) * 2.0f);
	EXPECT_EQ(count_opcode(interpreter,OP_CALLEF),0);
}

TEST(Optimizer, CallsWithAVariableArgumentStay) {
	Interpreter interpreter;
	register_functions(interpreter);
	ScriptRun run = run_source(interpreter,"float x = 0.5; float r = sin(x) * 2; float m = max(x, 2.0);\n",1);
	ASSERT_EQ(run.ok,1) << run.log;
	EXPECT_EQ(count_opcode(interpreter,OP_CALLEF),2);
	EXPECT_EQ(count_opcode(interpreter,OP_MUL),1);
}

/* A comparison and the jnz on its result fuse into the jump on the same
 * operator; a comparison and jz stay apart, since no compare-and-jump tests
 * "not a < b" (with a NaN operand that is not "a >= b").
 */
TEST(Optimizer, ComparisonAndConditionalJumpFuse) {
	Interpreter interpreter;
	register_functions(interpreter);
	ScriptRun run = run_source(interpreter,"int a = 1; int b = 2; if(a < b) out(1); if(a == b) out(2); int n = 0; do { n++; } while(n < b); out(n);\n",1);
	ASSERT_EQ(run.ok,1) << run.log;
	EXPECT_EQ(run.output,"int: 1\nint: 2\n");
	EXPECT_EQ(count_opcode(interpreter,OP_LT),1);
	EXPECT_EQ(count_opcode(interpreter,OP_EQ),1);
	EXPECT_EQ(count_opcode(interpreter,OP_JZ),2);
	EXPECT_EQ(count_opcode(interpreter,OP_JNZ),0);
	EXPECT_EQ(count_opcode(interpreter,OP_JLT),1);
	EXPECT_EQ(count_opcode(interpreter,OP_JGE) + count_opcode(interpreter,OP_JNE),0);
	// the fused jump keeps its target (the loop's top) and is followed by one nop
	for(int a = 0; a < interpreter.get_code_size(); a += interpreter.get_size(interpreter.get_code(a)) + 1) {
		if(interpreter.get_code(a) == OP_JLT) {
			EXPECT_EQ(interpreter.get_code(a + 2),OP_NOP);
			EXPECT_LT(interpreter.get_code(a + 1),a);
		}
	}
}

TEST(Optimizer, TrivialFunctionsAreInlined) {
	Interpreter interpreter;
	register_functions(interpreter);
	ScriptRun run = run_source(interpreter,
		"int g = 5; int getg() { return g; } int k() { return 42; } int two(int x) { return g; }\n"
		"int r = getg() + k() + two(1);\n",1);
	ASSERT_EQ(run.ok,1) << run.log;
	EXPECT_EQ(interpreter.getVariable("r").getInt(),52);
	// only the call with an argument is left
	EXPECT_EQ(count_opcode(interpreter,OP_CALLF),1);
}

/* The passes one after the other, outside a load: each makes its own
 * jump-target table and walks every instruction by its size.
 */
void optimizer_run_passes_alone(Interpreter &passes) {
	passes.optimize_math(0);
	passes.optimize_arrays(0);
	passes.optimize_functions(0);
	NameSpace *global = passes.getGlobalNameSpace();
	for(int i = 0; i < global->getNumFunctions(); i++) {
		const NameSpace::NSFunction &f = global->getFunctionRecord(i);
		passes.optimize_nops(f.address,f.end_address);
	}
}

/* The load runs the array and the call passes in one walk; the code is the
 * code of the two passes run one after the other. A call inlined into a
 * push right before an array access stays apart from it, as the array pass
 * saw the call there; an access through a variable is fused.
 */
TEST(Optimizer, OneWalkGivesTheCodeOfTheArrayAndCallPassesInTurn) {
	const char *source =
		"int k = 1;\n"
		"int idx() { return k; }\n"
		"int arr[3];\n"
		"int main() { arr[2] = 7; arr[idx()] = 5; int r = arr[idx()] + arr[k]; return r; }\n"
		"int r = main();\n";
	Interpreter passes;
	register_functions(passes);
	ScriptRun compiled = run_source(passes,source,0);
	ASSERT_EQ(compiled.ok,1) << compiled.log;
	optimizer_run_passes_alone(passes);
	
	Interpreter walk;
	register_functions(walk);
	ScriptRun optimized = run_source(walk,source,1);
	ASSERT_EQ(optimized.ok,1) << optimized.log;
	EXPECT_EQ(walk.getVariable("r").getInt(),10);
	EXPECT_EQ(std::string(walk.disassemble().get()),std::string(passes.disassemble().get()));
	EXPECT_EQ(count_opcode(walk,OP_PUSHUAVV),1);
	EXPECT_EQ(count_opcode(walk,OP_POPUAV),2);
	EXPECT_EQ(count_opcode(walk,OP_PUSHUAV),1);
}

/* A load's optimiser takes shortcuts from its first scan: the math pass
 * steps by the scan's list of instructions, the array and call walk is
 * left out when the scan met no access and no call, and a body without
 * two nop words in a row is not walked for runs. The code is the code of
 * the passes run alone, for programs with and without what they rewrite.
 */
TEST(Optimizer, TheLoadsShortcutsGiveTheCodeOfThePassesRunAlone) {
	const struct {
		const char *name;
		const char *source;
	} cases[] = {
		{ "folds and runs of nop, no call, no array",
			"int f(int a) { int b = 1 + 2 * 3; if(a > 4) b = -(5); return b + (7 - 2) * a; }\n"
			"int r = f(9);\n" },
		{ "compare-and-jump, loops and a switch",
			"int g(int a) { int s = 0; for(int i = 0; i < 3 + 1; i++) s += i; do { a++; } while(a < 2 * 5);\n"
			"\tswitch(s) { case 6: s = 2 * a; break; default: s = 3; } while(s < 40) s += 4 - 1; return s; }\n"
			"int r = g(1);\n" },
		{ "calls, arrays and folds",
			"int k = 2;\n"
			"int arr[4];\n"
			"int get() { return k; }\n"
			"int h() { arr[1 + 1] = 3 * 3; arr[get()] = 1 - 4; int r = arr[k] + get() * (2 + 2); return r; }\n"
			"int r = h();\n" },
		{ "a pure call folded and a yield",
			"int y() { int v = max(2,3) + min(4 - 1,9); yield v; return v * 2; }\n"
			"int r = y() + y();\n" },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter passes;
		register_functions(passes);
		ScriptRun compiled = run_source(passes,c.source,0);
		ASSERT_EQ(compiled.ok,1) << compiled.log;
		optimizer_run_passes_alone(passes);
		
		Interpreter load;
		register_functions(load);
		ScriptRun optimized = run_source(load,c.source,1);
		ASSERT_EQ(optimized.ok,1) << optimized.log;
		EXPECT_EQ(std::string(load.disassemble().get()),std::string(passes.disassemble().get()));
		EXPECT_EQ(load.getVariable("r").getInt(),passes.getVariable("r").getInt());
		// each has folds that leave runs of nop to jump over
		Interpreter plain;
		register_functions(plain);
		ASSERT_EQ(run_source(plain,c.source,0).ok,1);
		EXPECT_GT(count_opcode(load,OP_JMP),count_opcode(plain,OP_JMP));
	}
}

/* A getter becomes a member read where no derived class overrides it; an
 * overridden one stays a call, so the override still runs.
 */
TEST(Optimizer, MethodsAreInlinedOnlyWithoutOverrides) {
	struct Case { const char *name; const char *source; int calls; const char *output; } cases[] = {
		{ "no derived class",
			"class P { int x; P(int a) { x = a; } int get() { return x; } };\n"
			"P p = new P(4); out(p.get());\n", 0, "int: 4\n" },
		{ "derived class without override",
			"class P { int x; P(int a) { x = a; } int get() { return x; } };\n"
			"class R : P { R(int a) { x = a * 3; } };\n"
			"P p = new R(2); out(p.get());\n", 0, "int: 6\n" },
		{ "overridden in a derived class",
			"class P { int x; P(int a) { x = a; } int get() { return x; } };\n"
			"class Q : P { Q(int a) { x = a; } int get() { return 7; } };\n"
			"P p = new Q(2); out(p.get());\n", 1, "int: 7\n" },
		{ "overridden two levels down",
			"class P { int x; P(int a) { x = a; } int get() { return x; } };\n"
			"class Q : P { Q(int a) { x = a; } };\n"
			"class S : Q { S(int a) { x = a; } int get() { return x * 100; } };\n"
			"P p = new S(2); out(p.get());\n", 1, "int: 200\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		register_functions(interpreter);
		ScriptRun run = run_source(interpreter,c.source,1);
		ASSERT_EQ(run.ok,1) << run.log;
		EXPECT_EQ(run.output,c.output);
		EXPECT_EQ(count_opcode(interpreter,OP_CALLUCF),c.calls);
		EXPECT_EQ(count_opcode(interpreter,OP_PUSHUCV),1 - c.calls);
	}
}

TEST(Optimizer, RunsOfNopInsideFunctionsBecomeJumps) {
	Interpreter interpreter;
	register_functions(interpreter);
	ScriptRun run = run_source(interpreter,"int f() { return 1 + 2; }\nint r = f();\n",1);
	ASSERT_EQ(run.ok,1) << run.log;
	const NameSpace::NSFunction *f = find_function(interpreter,"f");
	ASSERT_NE(f,nullptr);
	int a = f->address;
	ASSERT_EQ(interpreter.get_code(a),OP_PUSHC);
	EXPECT_EQ(interpreter.getConstant(interpreter.get_code(a + 1)).getTypeInfo().get(),std::string("int: 3"));
	EXPECT_EQ(interpreter.get_code(a + 2),OP_JMP);
	EXPECT_EQ(interpreter.get_code(a + 3),a + 5);
	EXPECT_EQ(interpreter.get_code(a + 4),OP_NOP);
	EXPECT_EQ(interpreter.get_code(a + 5),OP_RET);
	EXPECT_EQ(interpreter.getVariable("r").getInt(),3);
}

TEST(Optimizer, TopLevelCodeKeepsItsNops) {
	Interpreter interpreter;
	register_functions(interpreter);
	ScriptRun run = run_source(interpreter,"int r = 1 + 2 + 3;\n",1);
	ASSERT_EQ(run.ok,1) << run.log;
	EXPECT_EQ(count_opcode(interpreter,OP_JMP),0);
	EXPECT_GE(count_opcode(interpreter,OP_NOP),6);
	EXPECT_EQ(interpreter.getVariable("r").getInt(),6);
}

/* A jump that lands on an operator or a call leaves it in place.
 */
TEST(Optimizer, JumpTargetsAreNotFolded) {
	Interpreter interpreter;
	register_functions(interpreter);
	ScriptRun run = run_source(interpreter,"int c = 1; int m = max(3, c ? 1 : 2); int r = (c && 4) * 2 + m;\n",1);
	ASSERT_EQ(run.ok,1) << run.log;
	EXPECT_EQ(count_opcode(interpreter,OP_CALLEF),1);
	EXPECT_EQ(count_opcode(interpreter,OP_MUL),1);
	EXPECT_EQ(interpreter.getVariable("r").getIntSafe(),11);
}

/* The passes after the first share its table of jump targets: a jump that
 * lands on an array read after a fold and a fused compare keeps the read
 * apart from the push before it, in every pass.
 */
TEST(Optimizer, LaterPassesKeepTheJumpTargets) {
	const char *source =
		"int a[3]; a[0] = 4; a[1] = 5; a[2] = 6;\n"
		"int i = 1; int j = 2; int c = 1;\n"
		"int k = 2 * 3 - 6;\n"
		"if(i > j || c) out(a[c ? i : j]);\n"
		"c = 0; out(a[c ? i : j]); int m = a[k] + 4; out(m);\n";
	Interpreter interpreter;
	register_functions(interpreter);
	ScriptRun run = run_source(interpreter,source,1);
	ASSERT_EQ(run.ok,1) << run.log;
	EXPECT_EQ(run.output,"int: 5\nint: 6\nint: 8\n");
	ScriptRun plain = run_source(source,0);
	EXPECT_EQ(run.output,plain.output);
	// the reads the jumps land on stay apart; the one after a plain push is fused
	EXPECT_EQ(count_opcode(interpreter,OP_PUSHUAV),2);
	EXPECT_EQ(count_opcode(interpreter,OP_PUSHUAVV),1);
	EXPECT_EQ(count_opcode(interpreter,OP_GT),0);
}

TEST(Optimizer, SwitchedOffLeavesTheCodeAsCompiled) {
	Interpreter interpreter;
	register_functions(interpreter);
	ScriptRun run = run_source(interpreter,"int r = 1 + 2;\n",0);
	ASSERT_EQ(run.ok,1) << run.log;
	EXPECT_EQ(count_opcode(interpreter,OP_ADD),1);
	EXPECT_EQ(count_opcode(interpreter,OP_NOP),0);
}

TEST(Optimizer, EmptyProgramIsAnError) {
	Interpreter interpreter;
	std::string message;
	try {
		interpreter.optimize(0);
	}
	catch(const char *m) {
		message = m;
	}
	EXPECT_EQ(message,"Interpreter::optimize(): empty program\n");
}

/* An invalid word met while scanning raises the message of get_size.
 */
TEST(Optimizer, InvalidOpcodeIsAnError) {
	Interpreter interpreter;
	register_functions(interpreter);
	ScriptRun run = run_source(interpreter,"int r = 1;\n",0);
	ASSERT_EQ(run.ok,1) << run.log;
	interpreter.set_code(0,200);
	std::string message;
	try {
		interpreter.optimize(0);
	}
	catch(const char *m) {
		message = m;
	}
	EXPECT_EQ(message,"Interpreter::get_size(): unknown opcode 0x000000c8\n");
}

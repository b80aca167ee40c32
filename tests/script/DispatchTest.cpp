// The two dispatch loops of the virtual machine: the threaded one (computed
// goto) and its portable twin (a switch) give the same results and the same
// errors. With VELMORA_TEST_PORTABLE_DISPATCH=1 in the environment the whole
// test program runs on the portable loop (a CTest entry does so).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "script/Interpreter.h"
#include "script/VirtualMachine.h"

#include "ScriptCaseUtil.h"

namespace {

// Runs small script programs through both dispatch loops and compares the text each run yields.
// The loop is chosen by one process-wide flag, InterpreterVM::portable_dispatch, which all the
// pieces here share: the environment object sets it for a whole test run, run_with() sets it for
// one program, and a scope guard puts it back. The test compares the two results with each other
// first, then one of them with the value worked out for the case. The guard has to be in place
// before the first run_with(), because run_with() leaves the flag as it set it.
struct PortableEnvironment : public testing::Environment {
	void SetUp() override { InterpreterVM::portable_dispatch = 1; }
	void TearDown() override { InterpreterVM::portable_dispatch = 0; }
};

// The initialiser runs before main(), which is early enough: googletest wants its environments
// registered before RUN_ALL_TESTS(). The value is true whether or not the portable loop was asked
// for.
const bool portable_requested = [] {
	// Only the first character counts: "1" and "10" both ask for the portable loop, while an unset
	// variable, an empty one or "0" leaves the flag alone.
	const char *value = getenv("VELMORA_TEST_PORTABLE_DISPATCH");
	// googletest takes ownership of the environment and deletes it itself, so it must come from
	// new and must not be deleted here.
	if(value && value[0] == '1') testing::AddGlobalTestEnvironment(new PortableEnvironment());
	return true;
}();

// Keeps the flag's value from construction and writes it back on every way out of the scope.
// Restoring the saved value rather than 0 matters when the environment has chosen the portable
// loop: the tests that follow must stay on it.
struct DispatchRestore {
	int saved = InterpreterVM::portable_dispatch;
	~DispatchRestore() { InterpreterVM::portable_dispatch = saved; }
};

// Loads the source into an interpreter of its own and returns the outcome of f() as text, so
// values and errors can be compared in the same way. The new interpreter for each call keeps
// globals such as m and v in the "maps and vectors" case from carrying over to the second loop's
// run.
std::string run_with(int portable,const char *source) {
	InterpreterVM::portable_dispatch = portable;
	Interpreter interpreter;
	script_cases::Loaded loaded = script_cases::load_text(interpreter,"dispatch",source);
	// A program that fails to load would give equal texts on both loops. The prefix makes it fail
	// the later check, since it matches neither an expected number nor "log: ".
	if(loaded.ok == 0) return "load failed: " + loaded.log;
	return script_cases::result_of(interpreter,"f");
}

/* Programs that reach the fast paths of the loop (two ints into a compare
 * and jump, an operator and its store, a loop step), their slow paths
 * (floats, vectors, strings, objects), calls with and without recursion, and
 * the errors raised inside the loop.
 */
TEST(Dispatch, ThreadedAndPortableLoopsAgree) {
	DispatchRestore restore;
	// Many results pack several checks into one number. In the first case a is 3 and b is 5, so <,
	// <= and != hold and add 1 + 4 + 32 = 37; a wrong sum shows which comparison went astray. A
	// null expected value marks a program that must end in an error.
	const script_cases::Case cases[] = {
		{ "compare and jump on variables",
			"int f() { int n = 0; int a = 3; int b = 5;\n"
			"	if(a < b) n += 1; if(a > b) n += 2; if(a <= b) n += 4; if(a >= b) n += 8;\n"
			"	if(a == b) n += 16; if(a != b) n += 32; return n; }\n", "37" },
		{ "compare and jump on constants",
			"int f() { int n = 0; int a = 5;\n"
			"	if(a < 5) n += 1; if(a > 5) n += 2; if(a <= 5) n += 4; if(a >= 5) n += 8;\n"
			"	if(a == 5) n += 16; if(a != 5) n += 32; return n; }\n", "28" },
		{ "loop with fused steps",
			"int f() { int s = 0; for(int i = 0; i < 100; i++) { s += i % 7; s = s * 3 - s * 2; } return s; }\n", "295" },
		{ "while and do",
			"int f() { int i = 10; int s = 0; while(i > 0) { s += i; i--; } do { s++; } while(s < 60); return s; }\n", "60" },
		{ "int limits and remainders",
			"int f() { int a = 2147483647; a += 1; int m = -7 % 3; int n = 7 % -3; return (a == -2147483648) * 100 + m * 10 + n; }\n", "91" },
		{ "floats and mixing",
			"int f() { float x = 1.5; float y = x * 4.0 - 1.0 / 2.0; int i = 3; float z = y + i; return int(z * 10.0); }\n", "85" },
		{ "vectors",
			"int f() { vec3 a = vec3(1.0, 2.0, 3.0); vec3 v = vec3(0.0, 0.0, 0.0);\n"
			"	for(int i = 0; i < 3; i++) v = v * 0.5 + a; return int((v.x + v.y + v.z) * 100.0); }\n", "1050" },
		{ "float and vector steps",
			"int f() { float x = 2.0; float y = 0.25; vec3 p = vec3(1.0, 2.0, 3.0); vec3 q = vec3(0.5, 0.5, 0.5);\n"
			"	x = x - y; x = x * y; y = y + 1.0; p = p - q; p = p * 2.0; q = q + p; float z = x * 2;\n"
			"	return int((x + y + p.x + p.y + p.z + q.x + z) * 10000.0); }\n", "130625" },
		{ "a variable joins the value below it",
			"int f() { int a = 3; int b = 4; int c = a * b + a; c = a * b - c; float x = 0.5; float y = 2.0; float z = x * y + y;\n"
			"	vec3 p = vec3(1.0, 2.0, 3.0); vec3 q = p * 2.0 + p; vec3 r = p * 2.0 - q; vec3 s = vec3(1.0, 1.0, 1.0) * x;\n"
			"	int i = 2; float m = i * 1.5 + x;\n"
			"	return c * 100000 + int((z + q.x + r.y + s.z + m) * 100.0); }\n", "-299200" },
		{ "an operator on a fused result, with and without a store",
			"int f() { int n = 0; int s = 100; int i = 9; s -= i % 4; int t = s * (i - 2); int u = 5 + i * 3; s += i * i;\n"
			"	int w = 2147483647; w += i - 8; float x = 0.5; x += i % 4;\n"
			"	if(s == 180) n += 1; if(t == 693) n += 2; if(u == 32) n += 4; if(w == -2147483648) n += 8; if(x == 1.5) n += 16;\n"
			"	return n * 1000 + (s + i % 4); }\n", "31181" },
		{ "strings",
			"int f() { string s = \"ab\"; s += \"cd\"; int n = 0; if(s == \"abcd\") n += 1; if(s != \"x\") n += 2; return n; }\n", "3" },
		{ "recursion",
			"int fib(int n) { if(n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
			"int f() { return fib(15); }\n", "610" },
		{ "recursion keeps the caller's locals",
			"int g(int n, int m) { int k = n * 10; if(n > 0) g(n - 1, m + 1); return k + m; }\n"
			"int f() { return g(3, 4); }\n", "34" },
		{ "recursion with a string argument",
			"int g(string s, int n) { if(n == 0) return strlen(s); return g(s + \"x\", n - 1) + strlen(s); }\n"
			"int f() { return g(\"ab\", 3); }\n", "14" },
		{ "recursion with vector arguments",
			"vec3 h(vec3 p, int n) { if(n == 0) return p; vec3 q = h(p * 2.0, n - 1); return q + p; }\n"
			"int f() { vec3 r = h(vec3(1.0, 2.0, 3.0), 3); return int(r.x + r.y + r.z); }\n", "90" },
		{ "recursion with an object local",
			"class C { int v; C(int a) { v = a; } };\n"
			"int g(int n) { C c = new C(n); int s = 0; if(n > 0) s = g(n - 1); int r = c.v; delete c; return r * 10 + s; }\n"
			"int f() { return g(3); }\n", "60" },
		{ "methods",
			"class C { int x; C() { x = 1; } int step(int a) { x += a; return x; } };\n"
			"int f() { C c = new C(); int s = 0; for(int i = 0; i < 10; i++) s = c.step(i); delete c; return s; }\n", "46" },
		{ "methods of a derived class with an array member, one object's inside another's",
			"class B { int b; B() { b = 1; } int get() { return b; } };\n"
			"class D : B { int d; int a[]; D(int v) { b = v; d = v * 2; a[0] = v; }\n"
			"	int sum(D other) { return d + a[0] + other.inner() + get(); } int inner() { return d + a[0]; } };\n"
			"int f() { D x = new D(1); D y = new D(10); int s = x.sum(y) * 1000 + y.sum(x); delete x; delete y; return s; }\n", "34043" },
		{ "maps and vectors",
			"int m[]; int v[0];\n"
			"int f() { for(int i = 0; i < 20; i++) { m[i * 3] = i; v.append(i); } int s = 0;\n"
			"	for(int i = 0; i < 20; i++) s += m[i * 3] + v[i]; return s; }\n", "380" },
		{ "switch",
			"int f() { int s = 0; for(int i = 0; i < 5; i++) { switch(i) { case 1: s += 10; break; case 3: s += 30; break; default: s += 1; } } return s; }\n", "43" },
		{ "division by zero", "int f() { int a = 0; return 5 / a; }\n", nullptr },
		{ "remainder by zero", "int f() { int a = 0; return 5 % a; }\n", nullptr },
		{ "bad element", "int f() { vec3 v = vec3(1.0, 2.0, 3.0); int i = 7; return int(v[i]); }\n", nullptr },
		{ "runaway recursion", "int g(int n) { return g(n + 1); }\nint f() { return g(0); }\n", nullptr },
	};
	for(const script_cases::Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Both loops are chosen explicitly, so the comparison still covers the two of them when
		// the whole program runs on the portable one.
		std::string threaded = run_with(0,c.source);
		std::string portable = run_with(1,c.source);
		EXPECT_EQ(threaded,portable);
		// Checking the threaded text is enough, as the line above ties the portable one to it. The
		// null test must come first because a std::string can't be compared with a null pointer;
		// for those cases only the "log: " start is fixed, not the wording of the error.
		if(c.expected) EXPECT_EQ(threaded,c.expected);
		else EXPECT_EQ(threaded.compare(0,5,"log: "),0) << threaded;
	}
}

} // namespace

// The script compiler: loading, statements, expressions, declarations and
// calls, checked through results of compiled programs, golden listings of
// the emitted code and the messages of bad sources.
//
// Golden listings live in tests/script_data/listings; run the test program
// with VELMORA_UPDATE_GOLDEN=1 to rewrite them after a deliberate change.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/CRC32.h"
#include "base/Memory.h"
#include "base/Parser.h"
#include "common/TextFiles.h"
#include "script/Bytecode.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"
#include "script/bindings/ExternVariable.h"

// a native class for the bound-object statements
struct CompilerCounter {
	int value;
	explicit CompilerCounter(int v = 0) : value(v) { }
	int get() const { return value; }
	int add(int n) { value += n; return value; }
};

namespace {

std::string compiler_temp_path(const std::string &name) {
	return testing::TempDir() + "velmora_compiler_" + std::to_string(getpid()) + "_" + name;
}

struct CompilerLoaded {
	int ok;
	std::string log;
};

// writes the source to a temporary file and loads it, capturing the log
CompilerLoaded compiler_load_source(Interpreter &interpreter,const std::string &source,const std::string &name = "main.cpp") {
	std::string path = compiler_temp_path(name);
	write_file(path,source);
	testing::internal::CaptureStderr();
	int ok = interpreter.load(path.c_str(),nullptr);
	std::string log = testing::internal::GetCapturedStderr();
	std::remove(path.c_str());
	return CompilerLoaded { ok, log };
}

std::string compiler_result_of(Interpreter &interpreter,const char *function) {
	testing::internal::CaptureStderr();
	Variable ret = interpreter.runFunction(function);
	std::string log = testing::internal::GetCapturedStderr();
	if(log.size()) return "log: " + log;
	return ret.getTypeInfo().get();
}

// the load failed with the message at the line of main.cpp
void expect_error_at(const CompilerLoaded &loaded,int line,const std::string &message) {
	EXPECT_EQ(loaded.ok,0);
	std::string expected = compiler_temp_path("main.cpp") + ":" + std::to_string(line) + ": " + message;
	EXPECT_NE(loaded.log.find(expected),std::string::npos) << loaded.log << "expected: " << expected;
}

int compilerAdd2(int a,int b) { return a + b; }
int twice(int a) { return a * 2; }
int world_load(const char *name) { return (int)strlen(name); }

/* Restores the current interpreter that a test leaves behind.
 */
class CompilerTest : public ::testing::Test {
	protected:
		void SetUp() override { saved = Interpreter::get(); }
		void TearDown() override { Interpreter::set(saved); }
		Interpreter *saved;
};

} // namespace

/******************************************************************************\
*
* Results of compiled programs
*
\******************************************************************************/

/* Each program's main() gives the value that the constructs under test
 * must produce; the rows follow the grammar from operators to statements.
 */
TEST_F(CompilerTest, ProgramsComputeTheExpectedResults) {
	struct Case { const char *name; const char *source; const char *result; } cases[] = {
		// operators and precedence
		{ "precedence", "int main() { return 1 + 2 * 3 - 8 / 4 % 3; }", "int: 5" },
		{ "left to right", "int main() { return 100 - 20 - 30; }", "int: 50" },
		{ "relational before equality", "int main() { return (1 < 2 == 3 < 4) * 10 + (2 > 1 != 0); }", "int: 11" },
		{ "bit operators", "int main() { return 1 << 4 | 3 & 5 ^ 6; }", "int: 23" },
		{ "unary operators", "int a = 3; int main() { return -a * 2 + !0 + ~0 + - -a; }", "int: -3" },
		{ "negation binds first", "int a = 2; int b = 5; int main() { return -a * b + a * -b; }", "int: -20" },
		{ "increments", "int i = 1; int main() { int x = ++i + i++; return x * 10 + i; }", "int: 43" },
		{ "postfix value", "int i = 5; int main() { int x = i--; return x * 10 + i; }", "int: 54" },
		{ "and or values", "int a = 0; int b = 5; int main() { return (a && b) * 100 + (b && 7) * 10 + (a || b) + (b || 0) * 1000; }", "int: 1075" },
		{ "short circuit skips calls", "int n = 0; int bump() { n++; return 1; } int main() { int r = 0 && bump(); r = 1 || bump(); return n * 10 + r; }", "int: 1" },
		{ "conditional nests to the right", "int c = 0; int y = 1; int main() { return c ? 10 : y ? 20 : 30; }", "int: 20" },
		{ "conditional branch groups", "int c = 1; int main() { return c ? (c + 1) : (c - 1); }", "int: 2" },
		{ "literals", "int main() { return 0x1F * 1000 + '\\n' * 10 + 'A' - 65; }", "int: 31100" },
		{ "float literal", "float main() { return 2.5f + 1e1; }", "float: 12.5" },
		{ "string literals join", "string main() { return \"ab\" \"cd\" + \"\\t\"; }", "string: \"abcd\\t\"" },
		{ "swizzles", "vec3 v; float main() { v.y = 2.0; v.z += 1.5; v.x++; return v.x + v.y * 10 + v.z * 100; }", "float: 171" },
		{ "constant wins over variable", "enum { K = 7 }; int K = 3; int main() { return K; }", "int: 7" },
		// statements
		{ "else is a whole word", "int e = 0; int elsewhere = 0; int main() { if(0) e = 1; elsewhere = 7; return elsewhere * 10 + e; }", "int: 70" },
		{ "else if chain", "int pick(int k) { if(k == 0) return 1; else if(k == 1) return 2; else if(k == 2) { return 3; } else return 4; }\n"
			"int main() { return pick(0) * 1000 + pick(1) * 100 + pick(2) * 10 + pick(9); }", "int: 1234" },
		{ "for with continue and break", "int main() { int r = 0; for(int k = 0; k < 10; k++) { if(k == 3) continue; if(k == 6) break; r += k; } return r; }", "int: 12" },
		{ "empty for condition", "int main() { int n = 0; for(;;) { n++; if(n == 4) break; } return n; }", "int: 4" },
		{ "for step list", "int main() { int a = 0; int b = 0; for(a = 0; a < 3; a++, b += 10) { } return a + b; }", "int: 33" },
		{ "while and do", "int main() { int w = 0; while(1) { w++; if(w > 7) break; } do { w--; } while(w > 2); return w; }", "int: 2" },
		{ "do continue checks the condition", "int main() { int n = 0; int k = 0; do { k++; if(k < 5) continue; n = 100; } while(k < 5); return n + k; }", "int: 105" },
		{ "forloop", "int main() { int f = 0; forloop(int j = 0; 7; 2) f += j; return f; }", "int: 12" },
		{ "forloop default step", "int main() { int f = 0; forloop(int j = 1; 4) f += j; return f; }", "int: 6" },
		{ "switch falls through", "int main() { int s = 0; switch(11) { case 1: s = 1; break; case 11: s = 2; case 12: s += 3; break; default: s = 9; } return s; }", "int: 5" },
		{ "switch default", "int main() { int s = 0; switch(4) { case 1: s = 1; break; default: s = 9; } return s; }", "int: 9" },
		{ "switch without match", "int main() { int s = 1; switch(4) { case 1: s = 5; } return s; }", "int: 1" },
		{ "repeated case wins", "int main() { int s = 0; switch(1) { case 1: s = 10; break; case 1: s = 20; break; } return s; }", "int: 20" },
		{ "break leaves the switch, continue the loop", "int main() { int n = 0; int k = 0; while(k < 4) { k++; switch(k) { case 2: continue; default: break; } n += k; } return n; }", "int: 8" },
		{ "case inside a loop inside a switch", "int main() { int s = 0; switch(3) { case 1: s = 1; while(s < 100) { case 3: s += 50; } } return s; }", "int: 100" },
		{ "case constants", "enum { A, B = 10, C }; int main() { int s = 0; switch(11) { case A: s = 1; break; case (C): s = 2; break; } return s * 100 + B + C; }", "int: 221" },
		{ "block scopes", "int x = 1; int main() { { int x = 2; x++; } return x; }", "int: 1" },
		{ "initializer cannot see its variable", "int x = 5; int main() { int x = x + 1; return x; }", "int: 6" },
		{ "goto labels", "int main() { int n = 0; again: n++; if(n < 5) goto again; string where = \"done\"; goto where; n = 100; done: return n; }", "int: 5" },
		{ "yield resumes after it", "int gen(int a) { yield a; yield a + 1; return 9; } int main() { return gen(1) * 100 + gen(5) * 10 + gen(7); }", "int: 129" },
		{ "compound assignments", "int main() { int a = 6; a *= 7; a -= 2; a /= 4; a %= 6; a <<= 3; a >>= 1; a |= 1; a &= 13; a ^= 3; return a; }", "int: 2" },
		{ "compound assignment on an element", "vec3 v; int i = 0; int main() { v[i] += 2.0; v[1] = 4.0; v[2]++; return v.x + v.y + v.z; }", "float: 7" },
		// declarations and calls
		{ "call before definition", "int main() { return later(2); } int later(int a) { return a * 21; }", "int: 42" },
		{ "prototype then definition", "int f(int a); int main() { return f(4); } int f(int b) { return b + 1; }", "int: 5" },
		{ "default arguments", "int f(int a, int b = 10, int c = 100) { return a + b + c; } int main() { return f(1) + f(1, 2) + f(1, 2, 3); }", "int: 220" },
		{ "overloads by count", "int f() { return 1; } int f(int a) { return 20; } int main() { return f() + f(0); }", "int: 21" },
		{ "references copy back", "int swap(int &p, int &q) { int t = p; p = q; q = t; return 0; } int u = 1; int v = 2; int main() { swap(u, v); return u * 10 + v; }", "int: 21" },
		{ "reference with a call passes a value", "int g() { return 3; } int inc(int &p) { p++; return p; } int main() { return inc(g()); }", "int: 4" },
		{ "recursion keeps locals", "int fib(int n) { if(n < 2) return n; return fib(n - 1) + fib(n - 2); } int main() { return fib(15); }", "int: 610" },
		{ "namespaces", "namespace a { int x = 3; int f(int k = 2) { return x * k; } namespace b { int g() { return ::a::x + 1; } } }\n"
			"namespace a { int y = 4; }\n"
			"int main() { return a::f() + a::f(10) + a::b::g() + a::y; }", "int: 44" },
		{ "dynamic call", "int dyn(int m) { return m + 40; } int main() { return call(\"dyn\", 2); }", "int: 42" },
		{ "top-level return value is dropped", "int x = 3; return 5; int main() { return x; }", "int: 3" },
		{ "top-level wait suspends the rest", "int x = 1; wait 5; x = 2; int main() { return x; }", "int: 1" },
		{ "braces in literals do not confuse the scan", "int main() { int c = '{'; string s = \"}{\"; return c + later(); } int later() { return 1; }", "int: 124" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		EXPECT_EQ(compiler_result_of(interpreter,"main"),c.result);
	}
}

/* A literal whose last character is an escaped backslash ends at its
 * closing quote: only an odd run of backslashes escapes a quote. Each
 * reader that walks past literals (statements, blocks, arguments, map
 * keys, the declaration scan and the preprocessor) is crossed once.
 */
TEST_F(CompilerTest, LiteralsEndingInAnEscapedBackslash) {
	struct Case { const char *name; const char *source; const char *result; } cases[] = {
		{ "statement", R"(string s = "a\\"; string main() { return s + "|" + strlen(s); })", R"(string: "a\\|2")" },
		{ "three backslashes escape the quote", R"(string main() { return "\\\"" + "|"; })", R"(string: "\\\"|")" },
		{ "two escaped backslashes", R"(string main() { return "\\\\" + strlen("\\\\"); })", R"(string: "\\\\2")" },
		{ "inside a conditional", "#ifndef NOTHING\n" R"(string s = "a\\";)" "\n#endif\nstring main() { return s; }", R"(string: "a\\")" },
		{ "character constant", R"(int c = '\\'; string main() { return "x" + c + "'"; })", R"(string: "x92'")" },
		{ "arguments", R"(int count(string a, string b) { return strlen(a) * 10 + strlen(b); } int main() { return count("\\", "(,]"); })", "int: 13" },
		{ "block", R"(int main() { if(1) { string s = "}\\"; return strlen(s); } return 0; })", "int: 2" },
		{ "declaration scan", R"(string s = "{\\"; int main() { return later(); } int later() { return strlen(s); })", "int: 2" },
		{ "map key", R"(int m[] = ("a\\" : 1, "b:" : 2); int main() { return m["a\\"] * 10 + m["b:"]; })", "int: 12" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
		EXPECT_EQ(loaded.ok,1) << loaded.log;
		if(loaded.ok != 1) continue;
		EXPECT_EQ(compiler_result_of(interpreter,"main"),c.result);
	}
}

/* The statements of a list read its groups (arguments, bodies, conditions)
 * from where the list's declaration scan found their ends: with brackets in
 * literals, in nested lists, in a list whose scan starts over for a class,
 * and for a body that ends the text, whose end the scan does not keep.
 * Faults of the groups are found where they were.
 */
TEST_F(CompilerTest, GroupsAreReadToTheEndsTheScanFound) {
	struct Case { const char *name; const char *source; const char *result; int line; const char *message; } cases[] = {
		{ "brackets in literals", R"(int f(string a = ")}", int b = 2) { if(strlen("({") == b) { return strlen(a) + b; } return 0; } int main() { return f(); })", "int: 4", 0, nullptr },
		{ "nested lists", "int main() { int s = 0; for(int i = 0; i < 3; i++) { if((i % 2) == 0) { s += f(i); } } return s; } int f(int a) { return a + 1; }\n", "int: 4", 0, nullptr },
		{ "a class after the functions", "int main() { P p = new P(); return p.get() + dbl(2); } int dbl(int a) { return a * 2; } class P { int get() { if((1)) { return 5; } return 0; } };\n", "int: 9", 0, nullptr },
		{ "a body that ends the text", "int main() { return later(); } int later() { if((1 + 2) == 3) { return 7; } return 0; }", "int: 7", 0, nullptr },
		{ "a group left open", "int main() { return 1; }\nint g() { if((1) { return 2; }\n", nullptr, 2, "Interpreter::parse(): some errors with count of '{' and '}' symbols\n" },
		{ "a body left open at the end", "int main() { return g(); }\nint g() { return 2;", nullptr, 2, "Interpreter::parse(): some errors with count of '{' and '}' symbols\n" },
		{ "arguments left open", "int main() { return g(1, 2); }\nint g(int a, int b { return a + b; }\n", nullptr, 2, "Parser::expectSymbol(): bad '{' symbol expecting end of string\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
		if(c.result == nullptr) {
			expect_error_at(loaded,c.line,c.message);
			continue;
		}
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		EXPECT_EQ(compiler_result_of(interpreter,"main"),c.result);
	}
}

/* Declarations are gathered before the statements: a class or a namespace
 * declared anywhere in a block is known to every function declared in it,
 * before or after it, and a fault of a group is found before any
 * declaration is looked at.
 */
TEST_F(CompilerTest, DeclarationsSeeClassesDeclaredAnywhereInTheBlock) {
	// first: the function declared first, in the order of the text
	struct Case { const char *name; const char *source; const char *result; const char *first; } cases[] = {
		{ "class after the function", "Foo make() { return new Foo(); }\nclass Foo { int x; Foo() { x = 5; } };\nint main() { Foo f = make(); return f.x; }", "int: 5", "make" },
		{ "class after another declaration", "Foo make();\nint g() { return 1; }\nclass Foo { int x; Foo() { x = 6; } };\nFoo make() { return new Foo(); }\nint main() { Foo f = make(); return f.x + g(); }", "int: 7", "make" },
		{ "function, then a class it does not use", "int g() { return 2; }\nclass Foo { int x; };\nint main() { return g(); }", "int: 2", "g" },
		{ "class used before a namespace", "int g() { return later(); }\nFoo make() { return new Foo(); }\nnamespace n { int k = 4; }\nclass Foo { int x; Foo() { x = n::k; } };\nint later() { Foo f = make(); return f.x; }\nint main() { return g(); }", "int: 4", "g" },
		{ "nested block declares nothing", "int main() { int r = 0; { int q = 3; r = q; } if(r) { r++; } return r; }", "int: 4", "main" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		EXPECT_EQ(compiler_result_of(interpreter,"main"),c.result);
		// the record order gives the function ids of the code
		EXPECT_STREQ(interpreter.getGlobalNameSpace()->getFunctionRecord(0).name.get(),c.first);
	}
	
	// a declaration with too many arguments comes first, the bad group after it
	std::string source = "int f(";
	for(int i = 0; i < 256; i++) source += std::string((i) ? ", " : "") + "int a" + std::to_string(i);
	source += ");\nint h() { return 1); }\n";
	Interpreter interpreter;
	CompilerLoaded loaded = compiler_load_source(interpreter,source);
	expect_error_at(loaded,2,"Parser::readBlock(): some errors with count of '(' and ')' symbols\n");
}

/* The scan of a block holds the prototypes it finds back until the block is
 * known to declare no class and no namespace; what gets declared, in which
 * order, and the first fault reported stay those of two separate passes.
 * line 0: the load succeeds and main returns the result.
 */
TEST_F(CompilerTest, PrototypesHeldBackByTheScanKeepTheirOrder) {
	struct Case { const char *name; const char *source; const char *expected; int line; } cases[] = {
		{ "a local function hides an outer class", "class Foo { int x; };\nint main() {\n\tint Foo(int a) { return make(); }\n\tFoo make() { return new Foo(); }\n\treturn 1;\n}\n", "Interpreter::parse_expression(): unknown token \"make\" in \"make()\" expression\n", 3 },
		{ "an outer class after a local function", "class Foo { int x; Foo() { x = 7; } };\nint main() {\n\tint g(int a) { return a; }\n\tFoo make() { return new Foo(); }\n\tFoo f = make();\n\treturn f.x + g(1);\n}\n", "int: 8", 0 },
		{ "a local function calls a later one", "int main() {\n\tint g(int a) { return a + k(); }\n\tint k() { return 3; }\n\treturn g(1);\n}\n", "int: 4", 0 },
		{ "a namespace after a function", "int f(int a) { return a; }\nnamespace n { int k = 2; }\nint main() { return f(n::k); }\n", "int: 2", 0 },
		{ "constructors held back in a class body", "class Foo { int x; int get(); Foo(int a) { x = a; } };\nint Foo::get() { return x; }\nint main() { Foo f = new Foo(4); return f.get(); }\n", "int: 4", 0 },
		{ "a bad group after a prototype", "int f(int a);\nint g(\n) { return 1); }\nint f(int a) { return a; }\n", "Parser::readBlock(): some errors with count of '(' and ')' symbols\n", 3 },
		{ "the first bad prototype", "int f(Thing a);\nint g(Other b);\n", "Interpreter::parse_function_prototype(): unknown type of argument \"Thing\" in \"f\" function\n", 1 },
		{ "a qualified class after a function", "int f(int a) { return a; }\nclass A::B { };\nint main() { return f(1); }\n", "NameSpace::checkName(): bad name \"A::B\"\n", 2 },
		{ "a constructor defined outside its class", "class Foo { int x; Foo(int a) { x = a; } int get(); Foo(); };\nint Foo::get() { return x; }\nFoo::Foo() { x = 9; }\nint main() { Foo f = new Foo(); return f.get(); }\n", "Interpreter::parse(): unknown token \"Foo::Foo\"\n", 3 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
		if(c.line == 0) {
			ASSERT_EQ(loaded.ok,1) << loaded.log;
			EXPECT_EQ(compiler_result_of(interpreter,"main"),c.expected);
			continue;
		}
		expect_error_at(loaded,c.line,c.expected);
	}
}

/* A definition whose arguments the scan of its block already read from the
 * same text does not read them again; every other declaration in between
 * still decides the names the body sees: a prototype that renames the
 * arguments, before or after the definition, in the same block, in a class
 * body or in a nested block.
 */
TEST_F(CompilerTest, DefinitionsSeeTheNamesOfTheirOwnArguments) {
	struct Case { const char *name; const char *source; const char *expected; } cases[] = {
		{ "a prototype before", "int f(int a);\nint f(int b) { return b * 2; }\nint main() { return f(4); }\n", "int: 8" },
		{ "a prototype after", "int f(int b) { return b * 3; }\nint f(int a);\nint main() { return f(4); }\n", "int: 12" },
		{ "prototypes on both sides", "int f(int a);\nint f(int b) { return b + 1; }\nint f(int c);\nint main() { return f(4); }\n", "int: 5" },
		{ "the same names", "int f(int a,int b);\nint f(int a,int b) { return a - b; }\nint main() { return f(9,4); }\n", "int: 5" },
		{ "arrays, references and defaults", "int g(int v[],int &r,int k = 3) { r = v.size() + k; return r; }\nint main() { int v[2] = ( 1, 2 ); int r = 0; g(v,r); return r * 10 + g(v,r,1); }\n", "int: 53" },
		{ "a class body", "class Foo { int x; Foo(int a) { x = a; } int get(int m); int get(int n) { return x * n; } };\nint main() { Foo f = new Foo(3); return f.get(5); }\n", "int: 15" },
		{ "a method defined outside", "class Foo { int x; Foo(int a) { x = a; } int get(int m); };\nint Foo::get(int n) { return x + n; }\nint main() { Foo f = new Foo(3); return f.get(5); }\n", "int: 8" },
		{ "a nested block", "int main() {\n\tint k(int a);\n\tint k(int b) { return b * b; }\n\t{ int h(int c) { return c + 1; } return k(3) + h(1); }\n}\n", "int: 11" },
		{ "a namespace", "namespace n { int f(int a); int f(int b) { return b - 1; } }\nint main() { return n::f(5); }\n", "int: 4" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		EXPECT_EQ(compiler_result_of(interpreter,"main"),c.expected);
	}
}

/* The acceptance call: a recursive script function called from native code
 * with a typed argument.
 */
TEST_F(CompilerTest, FibonacciThroughACallFromNativeCode) {
	Interpreter interpreter;
	CompilerLoaded loaded = compiler_load_source(interpreter,
		"int fib(int n) {\n"
		"	if(n < 2) return n;\n"
		"	return fib(n - 1) + fib(n - 2);\n"
		"}\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	int n = 20;
	Variable ret = interpreter.runFunction("fib",1,"int",&n);
	ASSERT_EQ(ret.getType(),VARIABLE_INT);
	EXPECT_EQ(ret.getInt(),6765);
	EXPECT_EQ(interpreter.getStack(),0);
}

/* A literal reuses the first constant of its type with the same value,
 * bit for bit; two spellings of one float are one constant.
 */
TEST_F(CompilerTest, LiteralsShareTheFirstEqualConstant) {
	struct { const char *name; const char *once; const char *twice; } table[] = {
		{ "int", "int f() { int a = 7; return a; }\n", "int f() { int a = 7; int b = 7; return a + b; }\n" },
		{ "string", "int f() { string s = \"x\"; return 1; }\n", "int f() { string s = \"x\"; string t = \"x\"; return 1; }\n" },
		{ "float", "int f() { float a = 0.5; return 1; }\n", "int f() { float a = 0.5; float b = 0.50; float c = 5e-1; return 1; }\n" },
		{ "named constant", "enum { A = 7 };\nint f() { return A; }\n", "enum { A = 7 };\nint f() { int b = 7; return A + b; }\n" },
	};
	for(auto &row : table) {
		SCOPED_TRACE(row.name);
		Interpreter once;
		ASSERT_EQ(compiler_load_source(once,row.once).ok,1);
		Interpreter twice;
		ASSERT_EQ(compiler_load_source(twice,row.twice).ok,1);
		EXPECT_EQ(once.getNumConstants(),twice.getNumConstants());
	}
	// nearby floats beyond the tolerance stay apart, and 0.5 reads back as 0.5
	Interpreter apart;
	ASSERT_EQ(compiler_load_source(apart,"float f() { float a = 0.5; float b = 0.5001; return a + b; }\n").ok,1);
	Interpreter single;
	ASSERT_EQ(compiler_load_source(single,"float f() { float a = 0.5; return a; }\n").ok,1);
	EXPECT_EQ(apart.getNumConstants(),single.getNumConstants() + 1);
}

/* Two literals in one program each read as they would alone, however
 * close they are: a later one never takes the value of an earlier one.
 */
TEST_F(CompilerTest, LiteralPairsKeepTheirOwnValues) {
	struct Case { const char *first; const char *second; } cases[] = {
		{ "1.0000005", "1.0" },
		{ "1.0", "1.0000005" },
		{ "0.0", "0.0000003" },
		{ "0.0", "1e-9" },
		{ "0.5", "0.5000001" },
		{ "1e-6", "0.0" },
		{ "100.0", "100.0000005" },
		{ "1", "1.0" },
		{ "1.0", "1" },
		{ "\"1.0\"", "\"1.00\"" },
	};
	Interpreter reader;
	reader.push_state();
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(c.first) + " then " + c.second);
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,std::string("float first() { return ") + c.first + "; }\nfloat second() { return " + c.second + "; }\n");
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		const char *literals[] = { c.first, c.second };
		const char *functions[] = { "first", "second" };
		for(int i = 0; i < 2; i++) {
			Variable alone;
			if(literals[i][0] == '"') alone.setString(std::string(literals[i] + 1,strlen(literals[i]) - 2).c_str());
			else alone = reader.parse_expression_constant(literals[i]);
			Variable got = interpreter.runFunction(functions[i]);
			ASSERT_EQ(got.getType(),alone.getType()) << functions[i];
			if(got.getType() == VARIABLE_FLOAT) {
				float a = alone.getFloat();
				float b = got.getFloat();
				EXPECT_EQ(memcmp(&a,&b,sizeof(float)),0) << functions[i] << " gives " << b << " for " << literals[i];
			} else {
				EXPECT_EQ(std::string(got.getTypeInfo().get()),alone.getTypeInfo().get()) << functions[i];
			}
		}
	}
	reader.pop_state();
}

/* Operator functions get names that scripts cannot write but the class
 * runtime and native code can call.
 */
TEST_F(CompilerTest, OperatorFunctionNames) {
	Interpreter interpreter;
	CompilerLoaded loaded = compiler_load_source(interpreter,
		"int operator<<(int a, int b) { return a * 10 + b; }\n"
		"int operator>=(int a, int b) { return a - b; }\n"
		"int operator<(int a, int b);\n"
		"int operator<(int a, int b) { return 1; }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	int a = 4;
	int b = 2;
	EXPECT_EQ(interpreter.runFunction("__operator<<__",2,"int,int",&a,&b).getInt(),42);
	EXPECT_EQ(interpreter.runFunction("__operator>=__",2,"int,int",&a,&b).getInt(),2);
	EXPECT_EQ(interpreter.isFunction("__operator<__",2),1);
}

/* Top-level code runs once at load time, in order, with functions known
 * before their definitions.
 */
TEST_F(CompilerTest, TopLevelCodeRunsOnceAtLoad) {
	Interpreter interpreter;
	CompilerLoaded loaded = compiler_load_source(interpreter,
		"int runs = 0;\n"
		"runs = count() + 1;\n"
		"int count() { return runs + 10; }\n"
		"int main() { return runs; }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(compiler_result_of(interpreter,"main"),"int: 11");
	EXPECT_EQ(interpreter.getStack(),0);
}

/******************************************************************************\
*
* Golden listings
*
\******************************************************************************/

/* The emitted code of small programs in the listing format. A difference
 * prints both listings.
 */
namespace {

struct ListingCase { const char *name; const char *source; };

const ListingCase listing_cases[] = {
	{ "precedence",
		"int a = 1; int b = 2; int c = 3; int d = 4;\n"
		"int x = 1 + 2 * 3;\n"
		"int y = a - b - c;\n"
		"int z = a < b == c < d;\n"
		"int w = -a * b + a * -b;\n"
		"int u = !a | b & c ^ d << 1;\n" },
	{ "increments",
		"int i = 0;\n"
		"int x = ++i + i++;\n"
		"vec3 v;\n"
		"float y = v.x++ - --v.y;\n"
		"float z = v[i]++;\n" },
	{ "logic",
		"int a = 1; int b = 2; int c = 3;\n"
		"int x = a && b;\n"
		"int y = a || b && c;\n"
		"int z = a ? b : c ? a : b;\n" },
	{ "calls",
		"int f(int a, int b = 2) { return a + b; }\n"
		"int g(int &p) { p++; return p; }\n"
		"int v = 1;\n"
		"int r = f(1) + f(1, v);\n"
		"g(v);\n"
		"r = twice(r) + add2(r, 1);\n"
		"r = call(\"f\", 3, 4);\n"
		"void spawn() { thread(\"f\", v); v.call(\"m\", 1, 2); }\n" },
	{ "loops",
		"int n = 0;\n"
		"while(n < 10) { n++; if(n == 5) continue; if(n == 8) break; }\n"
		"do { n--; } while(n > 0);\n"
		"for(int i = 0; i < 3; i++) { if(i == 1) continue; n += i; }\n"
		"forloop(int j = 0; 10; 2) { n += j; }\n" },
	{ "switch",
		"int s = 0;\n"
		"switch(s + 1) {\n"
		"	case 1: s = 10; break;\n"
		"	case 2:\n"
		"	case 3: s = 20;\n"
		"	default: s = 30;\n"
		"}\n" },
	{ "control",
		"int f(int a, int b) { yield a; wait b; return a + b; }\n"
		"int x = 1;\n"
		"if(x) x = 2; else if(x > 1) x = 3; else x = 4;\n"
		"top: x--;\n"
		"if(x > 0) goto top;\n"
		"breakpoint;\n" },
	{ "objects",
		"class Point { int x; int y; Point(int a) { x = a; y = a + 1; } ~Point() { } int sum() { return x + y; } void grow() { this.x += 1; x++; } };\n"
		"class Point3 : Point { public: int z; Point3(int a) { x = a; z = 2; } int sum() { return x + z; } private: int w; };\n"
		"class Num { int v; Num(int a) { v = a; } Num operator+(Num a, Num b) { return new Num(a.v + b.v); } int operator==(Num a, Num b) { return a.v == b.v; } };\n"
		"Point p = new Point(1);\n"
		"Point3 q = new Point3(2);\n"
		"int s = p.sum() + q.sum() + Point(q).sum();\n"
		"p.grow();\n"
		"Point(q).grow();\n"
		"Num n = new Num(1) + new Num(2);\n"
		"s += (n == new Num(3));\n"
		"new Point(3);\n"
		"delete p;\n" },
	{ "declarations",
		"enum { A = 1, B, C = 10 };\n"
		"namespace Space { int q = 3; int f(int x) { return x * q; } }\n"
		"int arr[4];\n"
		"int map[];\n"
		"int other[];\n"
		"int n = Space::f(A) + B + C;\n"
		"arr[0] = n; arr[1] += arr[0]++; arr[2]--;\n"
		"arr.size(); map.append(1, 2); map[3] = 4;\n"
		"other = map;\n"
		"foreach(int v; arr) { n += v; }\n"
		"foreachkey(int k; map) { n += k; }\n"
		"vec3 g = vec3(1, 2, 3); g.x = 4; g.y += n; g.z++;\n"
		"string s = \"a\\\"b\" + n + 1.5f;\n" },
};

std::string golden_path(const char *name) {
	return std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/script_data/listings/" + name + ".txt";
}

} // namespace

TEST_F(CompilerTest, ListingsMatchTheGoldenFiles) {
	const char *update = getenv("VELMORA_UPDATE_GOLDEN");
	for(const ListingCase &c : listing_cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		interpreter.addExternFunction("twice",MakeExternFunction(twice));
		interpreter.addExternFunction("add2",MakeExternFunction(compilerAdd2));
		interpreter.setOptimize(0);	// the code as the compiler emits it
		CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		std::string listing = interpreter.disassemble().get();
		std::string path = golden_path(c.name);
		if(update && update[0] == '1') write_file(path,listing);
		EXPECT_EQ(listing,read_file(path)) << "golden file " << path;
	}
}

/* One interpreter loading every program in turn, twice round: each load
 * builds its scopes in the memory of the last load's, and must leave
 * nothing of them behind.
 */
TEST_F(CompilerTest, ReloadsGiveTheListingsOfFreshLoads) {
	Interpreter interpreter;
	interpreter.addExternFunction("twice",MakeExternFunction(twice));
	interpreter.addExternFunction("add2",MakeExternFunction(compilerAdd2));
	interpreter.setOptimize(0);
	for(int round = 0; round < 2; round++) {
		for(const ListingCase &c : listing_cases) {
			SCOPED_TRACE(std::string(c.name) + " in round " + std::to_string(round));
			CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
			ASSERT_EQ(loaded.ok,1) << loaded.log;
			EXPECT_EQ(std::string(interpreter.disassemble().get()),read_file(golden_path(c.name)));
		}
	}
}

/******************************************************************************\
*
* Bad sources
*
\******************************************************************************/

/* Every bad source fails the load with its message, at its file and line,
 * after a warning that quotes the offending line; the interpreter is left
 * empty.
 */
TEST_F(CompilerTest, BadSourcesReportTheirMessageAtFileAndLine) {
	struct Case { const char *name; const char *source; const char *message; int line; } cases[] = {
		{ "extra brace", "int a;\n{ a = 1; }}\n", "Interpreter::parse(): some errors with count of '{' and '}' symbols\n", 2 },
		{ "missing brace", "int a;\n{\na = 1;\n", "Interpreter::parse(): some errors with count of '{' and '}' symbols\n", 3 },
		{ "missing brace of a body", "int a;\nvoid f() {\n a = 1;\n", "Interpreter::parse(): some errors with count of '{' and '}' symbols\n", 2 },
		{ "unknown statement", "int a;\n\nfoo = 1;\n", "Interpreter::parse(): unknown token \"foo\"\n", 3 },
		{ "trailing operator", "int a = 1 +;\n", "Interpreter::parse_expression(): can't parse \"1 +\" expression\n", 1 },
		{ "two operands", "int a;\nint b = a a;\n", "Interpreter::parse_expression(): error before \"a\" in \"a a\" expression\n", 2 },
		{ "call of a group", "int a;\nint b = (a)(a);\n", "Interpreter::parse_expression(): error before '(' in \"(a)(a)\" expression\n", 2 },
		{ "assignment in an expression", "int a;\nint b = a = 1;\n", "Interpreter::parse_expression(): unknown token '=' in \"a = 1\" expression\n", 2 },
		{ "increment of a literal", "int a = 5++;\n", "Interpreter::parse_expression(): can't parse \"5++\" expression\n", 1 },
		{ "increment of a sum", "int a; int b = (a + a)++;\n", "Interpreter::parse_expression(): can't parse \"(a + a)++\" expression\n", 1 },
		{ "empty group", "int a = 1 + ();\n", "Interpreter::parse_expression(): error before ')' in \"1 + ()\" expression\n", 1 },
		{ "unbalanced group", "int c; int x; int y;\nint a = (c ? x : y);\n", "Interpreter::parse_expression(): some errors with count of '(' and ')' symbols in \"(c ? x : y)\" expression\n", 2 },
		{ "bad unary", "int a = * 2;\n", "Interpreter::parse_expression(): bad unary operator '*' in \"* 2\" expression\n", 1 },
		{ "branch needs its colon", "int c; int x; int y;\nint a = c ? (x) + 1 : y;\n", "Parser::expectSymbol(): bad '+' symbol expecting ':'\n", 2 },
		{ "bad integer", "int a = 1f;\n", "Interpreter::parse_expression_constant(): bad integer constant \"1f\"\n", 1 },
		{ "bad float", "float a = 1.5e;\n", "Interpreter::parse_expression_constant(): bad float constant \"1.5e\" error after 'e'\n", 1 },
		{ "bad swizzle", "vec3 v;\nfloat a = v.xyzwx;\n", "Interpreter::get_swizzle(): unknown component \"xyzwx\"\n", 2 },
		{ "label twice", "l:\nl:\n", "Iterator::parse(): label \"l\" is already defined\n", 2 },
		{ "break outside", "int a;\nbreak;\n", "Interpreter::parse(): break statement not within loop or switch\n", 2 },
		{ "continue in a switch", "switch(1) {\ncase 1: continue;\n}\n", "Interpreter::parse(): continue statement not within loop\n", 2 },
		{ "case outside", "int a;\ncase 1: a = 2;\n", "Interpreter::parse_case(): case statement not within switch\n", 2 },
		{ "default outside", "int a;\ndefault: a = 2;\n", "Interpreter::parse(): default statement not within switch\n", 2 },
		{ "yield at top level", "yield 1;\n", "Interpreter::parse_function_yield(): can't yield from this statement\n", 1 },
		{ "function defined twice", "int f() { return 1; }\nint f() { return 2; }\n", "Interpreter::parse_function_prototype(): function \"f\" is already defined\n", 2 },
		{ "different prototype", "int f(int a);\nint f(float a) { return 1; }\n", "Interpreter::parse_function_prototype(): different argument prototype \"a\" in \"f\" function\n", 2 },
		{ "unknown argument type", "int f(Thing a) { return 1; }\n", "Interpreter::parse_function_prototype(): unknown type of argument \"Thing\" in \"f\" function\n", 1 },
		{ "reference to an array", "void f(int &a[]) { }\n", "Interpreter::parse_function_prototype(): can't reference array\n", 1 },
		{ "too few arguments", "int f(int a, int b) { return a; }\nint x = f(1);\n", "NameSpace::getFunctionID(): can't find \"f\" function with 1 arguments\n", 2 },
		{ "missing default", "int f(int a, int b) { return a; }\nint x = f(, 2);\n", "Interpreter::parse_function_begin(): too few arguments\n", 2 },
		{ "bad reference", "int f(int &a) { return a; }\nint x;\nint y = f(x + 1);\n", "Interpreter::parse_function_begin(): bad reference \"x + 1\"\n", 3 },
		{ "unknown function", "int x = nothing(1);\n", "Interpreter::parse_expression(): unknown token \"nothing\" in \"nothing(1)\" expression\n", 1 },
		{ "two names in a declarator", "int a b;\n", "Interpreter::parse_variable_constructor(): unknown token 'b' after \"a\"\n", 1 },
		{ "duplicate variable", "int a;\nint a;\n", "NameSpace::addVariable(): name \"a\" is already defined\n", 2 },
		{ "reserved name", "int while = 1;\n", "NameSpace::addVariable(): name \"while\" is already defined\n", 1 },
		{ "enum item with semicolon", "enum { A; };\n", "Interpreter::parse_enum(): unknown token ';' in \" A; \" expression\n", 1 },
		{ "access outside a class", "public:\n", "Interpreter::parse(): can't apply \"public:\" statement\n", 1 },
		{ "this outside a class", "int a;\nthis.a = 1;\n", "Interpreter::parse(): can't apply \"this\" statement\n", 2 },
		{ "missing while", "int a;\ndo { a++; } until(a);\n", "Parser::expectName(): expecting \"while\" but have \"until\" name\n", 2 },
		{ "missing semicolon after a call", "int f() { return 1; }\nf() f();\n", "Parser::expectSymbol(): bad 'f' symbol expecting ';'\n", 2 },
		{ "operator without operator", "int operator=(int a, int b) { return 0; }\n", "Interpreter::parse(): unknown token '='\n", 1 },
		{ "class defined twice", "int a;\nclass A { int x; };\nclass A { int y; };\n", "Interpreter::parse_user_class_prototype(): user class \"A\" is already defined\n", 3 },
		{ "array over a variable", "int a;\nint a[4];\n", "NameSpace::addArray(): name \"a\" is already defined\n", 2 },
		// a header with no statement after it: while(1) would hang the load
		{ "while without statement", "int c = 1;\nwhile(c)", "Interpreter::parse(): missing statement after the header\n", 2 },
		{ "endless while without statement", "int a;\n\nwhile(1)\n", "Interpreter::parse(): missing statement after the header\n", 3 },
		{ "for without statement", "int c;\nfor(;c;)", "Interpreter::parse(): missing statement after the header\n", 2 },
		{ "if without statement", "int x;\nif(x)  ", "Interpreter::parse(): missing statement after the header\n", 2 },
		{ "else without statement", "int x;\nif(x) x = 1;\nelse\n", "Interpreter::parse(): missing statement after the header\n", 3 },
		{ "forloop without statement", "int i;\nforloop(i = 0; 3)", "Interpreter::parse(): missing statement after the header\n", 2 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
		expect_error_at(loaded,c.line,c.message);
		EXPECT_EQ(interpreter.getGlobalNameSpace(),(NameSpace*)nullptr);
		EXPECT_EQ(interpreter.get_code_size(),0);
		EXPECT_EQ(interpreter.getNumNameSpaces(),0);
		EXPECT_EQ(interpreter.getStack(),0);
	}
}

/* Errors found after compiling carry no source position.
 */
TEST_F(CompilerTest, LateErrorsAreReportedWithoutPosition) {
	struct Case { const char *name; const char *source; const char *message; } cases[] = {
		{ "missing label", "int a;\ngoto nowhere;\n", "Interpreter::load(): can't find \"nowhere\" label\n" },
		{ "undefined prototype", "int f(int a);\nint main() { return 0; }\n", "NameSpace::check(): function \"f\" with 1 arguments is not defined\n" },
		{ "undefined prototype in a namespace", "namespace n { int f(); }\n", "NameSpace::check(): function \"n::f\" with 0 arguments is not defined\n" },
		{ "run-time error", "string s = \"nope\";\ngoto s;\n", "Interpreter::run(): can't find \"nope\" label\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
		EXPECT_EQ(loaded.ok,0);
		EXPECT_NE(loaded.log.find(c.message),std::string::npos) << loaded.log;
		EXPECT_EQ(loaded.log.find("main.cpp:"),std::string::npos) << loaded.log;
		EXPECT_EQ(interpreter.getGlobalNameSpace(),(NameSpace*)nullptr);
		EXPECT_EQ(interpreter.get_code_size(),0);
	}
}

/* The position survives includes and bodies cut out of the text: the file
 * and line are those of the statement in its own file, and the warning
 * quotes that line.
 */
TEST_F(CompilerTest, ErrorPositionsAfterIncludes) {
	std::string header = compiler_temp_path("header.h");
	write_file(header,
		"// helpers\n"
		"int helper(int a) {\n"
		"	if(a > 0) {\n"
		"		return a +;\n"
		"	}\n"
		"	return 0;\n"
		"}\n");
	std::string clean = compiler_temp_path("clean.h");
	write_file(clean,"int helper(int a) {\n	return a;\n}\n");
	
	struct Case { std::string source; std::string file; int line; std::string quoted; } cases[] = {
		{ "int x = 1;\n#include <" + header + ">\nint y = 2;\n", header, 4, "return a +;" },
		{ "int x = 1;\n\n#include <" + clean + ">\n\nint y = 2;\nwhile(y) {\n	y--;\n	y = y y;\n}\n", compiler_temp_path("main.cpp"), 8, "y = y y;" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.file);
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
		EXPECT_EQ(loaded.ok,0);
		std::string expected = c.file + ":" + std::to_string(c.line) + ": ";
		EXPECT_NE(loaded.log.find(expected),std::string::npos) << loaded.log;
		// the warning with the source line comes first
		size_t quoted = loaded.log.find(c.quoted + "\n");
		EXPECT_NE(quoted,std::string::npos) << loaded.log;
		EXPECT_LT(quoted,loaded.log.find(expected));
	}
	std::remove(header.c_str());
	std::remove(clean.c_str());
}

/* The scope limit: every statement in one scope that reads a swizzle of a
 * call result takes one hidden variable of that scope.
 */
TEST_F(CompilerTest, TooManyVariablesInAScope) {
	std::string source = "vec3 f() { vec3 v; return v; }\nfloat x;\n";
	source.reserve(65536 * 12);
	for(int i = 0; i < 65536; i++) source += "x = f().x;\n";
	Interpreter interpreter;
	CompilerLoaded loaded = compiler_load_source(interpreter,source);
	EXPECT_EQ(loaded.ok,0);
	EXPECT_NE(loaded.log.find("main.cpp:65538: NameSpace::addVariable(): maximum variable count per namespace is 65536\n"),std::string::npos) << loaded.log.substr(0,400);
	EXPECT_EQ(interpreter.getGlobalNameSpace(),(NameSpace*)nullptr);
}

/* Sources nested deeper than the compiler's recursion allows fail cleanly;
 * nesting well within the limit compiles.
 */
TEST_F(CompilerTest, DeepNesting) {
	struct Case { int depth; const char *open; const char *close; const char *message; } cases[] = {
		{ 900, "{", "}", nullptr },
		{ 900, "f(", ")", nullptr },
		{ 2000, "{", "}", "Interpreter::parse(): too deep nesting of statements\n" },
		{ 2000, "f(", ")", "Interpreter::parse_expression(): too deep nesting in" },
		// prefix operators and groups stay on the operator stack: no recursion
		{ 20000, "- ", "", nullptr },
		{ 20000, "(", ")", nullptr },
	};
	// a long else-if chain nests one level per branch
	std::string chain = "int x = 5;\nif(x == 0) x = 1;\n";
	for(int i = 1; i < 500; i++) chain += "else if(x == " + std::to_string(i) + ") x = " + std::to_string(i * 2) + ";\n";
	chain += "else x = 0;\nint main() { return x; }\n";
	{
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,chain);
		ASSERT_EQ(loaded.ok,1) << loaded.log.substr(0,300);
		EXPECT_EQ(compiler_result_of(interpreter,"main"),"int: 10");
	}
	for(const Case &c : cases) {
		SCOPED_TRACE(c.depth);
		std::string inner;
		for(int i = 0; i < c.depth; i++) inner += c.open;
		inner += (c.open[0] == '{') ? "x = 1;" : "1";
		for(int i = 0; i < c.depth; i++) inner += c.close;
		std::string source = "int f(int a) { return a; }\nint x;\n";
		source += (c.open[0] == '{') ? inner : "x = " + inner + ";";
		source += "\n";
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,source);
		if(c.message == nullptr) {
			EXPECT_EQ(loaded.ok,1) << loaded.log.substr(0,300);
		} else {
			EXPECT_EQ(loaded.ok,0);
			EXPECT_NE(loaded.log.find(c.message),std::string::npos) << loaded.log.substr(0,300);
		}
	}
}

/* A chain of headers without braces nests one statement per header, a
 * chain of calls one expression per call: a chain refused at the limit
 * costs about its own size, not its depth times its length, and is refused
 * with the message of the level that passes the limit. The child runs with
 * a data limit well above what the refusal takes.
 */
TEST_F(CompilerTest, DeepChainsAreRefusedAtTheirOwnSize) {
	struct Case { const char *before; const char *open; const char *inside; const char *close; int count; const char *message; } cases[] = {
		{ "", "if(1) ", "x = 1;", "", 10000, "main.cpp:4: Interpreter::parse_expression(): too deep nesting in \"1\" expression\n" },
		{ "", "while(0) ", "x = 1;", "", 8000, "main.cpp:4: Interpreter::parse_expression(): too deep nesting in \"0\" expression\n" },
		{ "", "for(;0;) ", "x = 1;", "", 8000, "main.cpp:4: Interpreter::parse_expression(): too deep nesting in \"0\" expression\n" },
		{ "x = ", "g(", "1", ")", 100000, "main.cpp:4: Interpreter::parse_expression(): too deep nesting in \"g(g(g(" },
		{ "x = ", "a[", "0", "]", 100000, "main.cpp:4: Interpreter::parse_expression(): too deep nesting in \"a[a[a[" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.open);
		std::string source = std::string("int x;\nint g(int v) { return v; }\nint a[4];\n") + c.before;
		for(int i = 0; i < c.count; i++) source += c.open;
		source += c.inside;
		for(int i = 0; i < c.count; i++) source += c.close;
		if(c.before[0]) source += ";";
		source += "\nint main() { return x; }\n";
		std::string path = compiler_temp_path("chain.cpp");
		write_file(path,source);
		fflush(stdout);
		fflush(stderr);
		pid_t child = fork();
		ASSERT_GE(child,0);
		if(child == 0) {
#if !defined(VELMORA_SANITIZE) && !defined(__SANITIZE_ADDRESS__)
			struct rlimit limit;
			getrlimit(RLIMIT_DATA,&limit);
			std::ifstream status("/proc/self/status");
			std::string line;
			long data = 0;
			while(std::getline(status,line)) {
				if(line.compare(0,7,"VmData:") == 0) data = atol(line.c_str() + 7) * 1024;
			}
			limit.rlim_cur = (rlim_t)(data + (64 << 20));
			setrlimit(RLIMIT_DATA,&limit);
#endif
			int null = open("/dev/null",O_WRONLY);
			dup2(null,1);
			dup2(null,2);
			Interpreter interpreter;
			int ok = interpreter.load(path.c_str(),nullptr);
			_exit(ok ? 2 : (interpreter.getGlobalNameSpace() == nullptr) ? 0 : 3);
		}
		int status = 0;
		waitpid(child,&status,0);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
		// the same refusal, read in this process
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,source);
		EXPECT_EQ(loaded.ok,0);
		EXPECT_NE(loaded.log.find(c.message),std::string::npos) << loaded.log.substr(0,300);
		std::remove(path.c_str());
	}
	// a chain well within the limit compiles and runs
	std::string source = "int x;\n";
	for(int i = 0; i < 300; i++) source += "if(1) while(x < 1) ";
	source += "x++;\nint main() { return x; }\n";
	Interpreter interpreter;
	CompilerLoaded loaded = compiler_load_source(interpreter,source);
	ASSERT_EQ(loaded.ok,1) << loaded.log.substr(0,300);
	EXPECT_EQ(compiler_result_of(interpreter,"main"),"int: 1");
}

/******************************************************************************\
*
* Loading
*
\******************************************************************************/

/*
 */
TEST_F(CompilerTest, MissingFilesAndBadArguments) {
	Interpreter interpreter;
	std::string missing = compiler_temp_path("missing.cpp");
	std::string cache = compiler_temp_path("missing.cache");
	struct Case { const char *name; const char *cache; std::string message; } cases[] = {
		{ missing.c_str(), nullptr, "Interpreter::load(): can't open \"" + missing + "\" file\n" },
		{ missing.c_str(), cache.c_str(), "Interpreter::load(): can't open \"" + cache + "\" file\n" },
		{ nullptr, cache.c_str(), "Interpreter::load(): can't open \"" + cache + "\" file\n" },
		{ nullptr, nullptr, "Interpreter::load(): bad arguments\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.message);
		testing::internal::CaptureStderr();
		EXPECT_EQ(interpreter.load(c.name,c.cache),0);
		std::string log = testing::internal::GetCapturedStderr();
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		EXPECT_EQ(interpreter.getGlobalNameSpace(),(NameSpace*)nullptr);
	}
}

/* A cache that cannot be used leaves the source to be compiled, and the
 * compile writes a fresh one; a cache alone is restored or fails the load.
 */
TEST_F(CompilerTest, CacheFilesFallBackToTheSource) {
	std::string cache = compiler_temp_path("program.cache");
	write_file(cache,std::string("\x10\0\0\0\x20\0\0\0garbage",15));
	Interpreter interpreter;
	std::string path = compiler_temp_path("program.cpp");
	write_file(path,"int main() { return 7; }\n");
	testing::internal::CaptureStderr();
	EXPECT_EQ(interpreter.load(path.c_str(),cache.c_str()),1);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(compiler_result_of(interpreter,"main"),"int: 7");
	
	// the garbage was replaced: the cache alone now brings the program back
	std::remove(path.c_str());
	{
		Interpreter alone;
		testing::internal::CaptureStderr();
		EXPECT_EQ(alone.load(path.c_str(),cache.c_str()),1);
		std::string log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(log,"");
		EXPECT_EQ(compiler_result_of(alone,"main"),"int: 7");
	}
	
	// a header that matches the preprocessed text, over a body that cannot be
	// restored: the source is compiled and its errors keep file and line
	write_file(path,"int a;\nint b = a a;\n");
	{
		Parser parser;
		parser.setDefine("__VERSION__","\"2.31\"",nullptr);
		char *text = parser.load(path.c_str());
		ASSERT_NE(text,(char*)nullptr);
		unsigned int header[5] = { (unsigned int)Interpreter::CACHE_MAGIC, Interpreter::getCompilerIdentity(), interpreter.get_cache_options(),
			(unsigned int)strlen(text), CRC32::calculate(text,(int)strlen(text)) };
		Memory::deallocate(text);
		write_file(cache,std::string((const char*)header,sizeof(header)) + "garbage");
	}
	testing::internal::CaptureStderr();
	EXPECT_EQ(interpreter.load(path.c_str(),cache.c_str()),0);
	std::string failed = testing::internal::GetCapturedStderr();
	EXPECT_NE(failed.find(path + ":2: Interpreter::parse_expression(): error before \"a\""),std::string::npos) << failed;
	
	std::remove(path.c_str());
	testing::internal::CaptureStderr();
	EXPECT_EQ(interpreter.load(path.c_str(),cache.c_str()),0);
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("Interpreter::load(): can't restore interpreter from \"" + cache + "\" file\n"),std::string::npos) << log;
	std::remove(cache.c_str());
}

/* An empty script is the implicit return alone; the definitions of a load
 * do not outlive it, those of the engine stay; a second load replaces the
 * first program.
 */
TEST_F(CompilerTest, LoadStartsCleanAndLeavesTheDefinesAsTheyWere) {
	Interpreter interpreter;
	interpreter.setDefine("ENGINE_VALUE","40",nullptr);
	CompilerLoaded loaded = compiler_load_source(interpreter,"");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(std::string(interpreter.disassemble().get()),"0x00000000: pushc    int: 0\n0x00000002: ret\n");
	EXPECT_EQ(interpreter.isDefined("__VERSION__"),0);
	EXPECT_EQ(interpreter.isDefined("NDEBUG"),0);
	
	loaded = compiler_load_source(interpreter,
		"#define LOCAL 2\n"
		"string version() { return __VERSION__; }\n"
		"int main() { return ENGINE_VALUE + LOCAL; }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(compiler_result_of(interpreter,"main"),"int: 42");
	EXPECT_EQ(compiler_result_of(interpreter,"version"),"string: \"2.31\"");
	EXPECT_EQ(interpreter.isDefined("LOCAL"),0);
	EXPECT_EQ(interpreter.isDefined("ENGINE_VALUE"),1);
	
	loaded = compiler_load_source(interpreter,"int other() { return 1; }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(interpreter.isFunction("main",0),0);
	EXPECT_EQ(interpreter.isFunction("other",0),1);
}

/* Unused names are warned about once each; loading goes on.
 */
TEST_F(CompilerTest, UnusedVariablesAreWarnedAbout) {
	Interpreter interpreter;
	CompilerLoaded loaded = compiler_load_source(interpreter,
		"int used = 1;\n"
		"int unused;\n"
		"namespace n { int quiet; }\n"
		"int f(int a) { int local; return used; }\n");
	ASSERT_EQ(loaded.ok,1);
	EXPECT_NE(loaded.log.find("NameSpace::check(): unused variable \"unused\"\n"),std::string::npos) << loaded.log;
	EXPECT_NE(loaded.log.find("NameSpace::check(): unused variable \"n::quiet\"\n"),std::string::npos) << loaded.log;
	EXPECT_NE(loaded.log.find("NameSpace::check(): unused variable \"a\" in \"f\" function\n"),std::string::npos) << loaded.log;
	EXPECT_NE(loaded.log.find("NameSpace::check(): unused variable \"local\" in \"f\" function\n"),std::string::npos) << loaded.log;
	EXPECT_EQ(loaded.log.find("\"used\""),std::string::npos) << loaded.log;
}

/******************************************************************************\
*
* Registered functions, variables and classes
*
\******************************************************************************/

/* Descriptors give defaults; library names join into one word.
 */
TEST_F(CompilerTest, RegisteredFunctionsAndDescriptors) {
	struct Case { const char *name; const char *descriptor; const char *source; const char *result; } cases[] = {
		{ "default used", ",0", "int main() { return add2(5); }", "int: 5" },
		{ "default given", ",0", "int main() { return add2(5, 6); }", "int: 11" },
		{ "no default", ",0", "int main() { return add2(); }", "Interpreter::parse_args(): can't read 0 default argument\n" },
		{ "too many defaults", ",0,1", "int main() { return add2(5); }", "Interpreter::parse_args(): too many default arguments\n" },
		{ "too many arguments", ",0", "int main() { return add2(1, 2, 3); }", "Interpreter::parse_args(): too many arguments for function with 2 arguments\n" },
		{ "library name", nullptr, "int main() { engine.world.load(\"abc\"); return engine.world.load(\"abcd\"); }", "int: 4" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		interpreter.addExternLibrary("engine");
		interpreter.addExternLibrary("engine.world");
		interpreter.addExternFunction("engine.world.load",MakeExternFunction(world_load));
		interpreter.addExternFunction("add2",MakeExternFunction(compilerAdd2,c.descriptor));
		CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
		if(strncmp(c.result,"int:",4) == 0) {
			ASSERT_EQ(loaded.ok,1) << loaded.log;
			EXPECT_EQ(compiler_result_of(interpreter,"main"),c.result);
		} else {
			EXPECT_EQ(loaded.ok,0);
			EXPECT_NE(loaded.log.find(c.result),std::string::npos) << loaded.log;
		}
	}
}

/* A binding that takes a format and any number of values after it; the
 * calls are compiled in a function that never runs.
 */
class FormatFunction : public ExternFunctionBase {
	public:
		FormatFunction() : args(",...") { }
		ExternFunctionBase *clone() const override { return new FormatFunction(); }
		int get_num_args() const override { return 1; }
		const String &get_args() const override { return args; }
		String get_info(const char *name) const override { return String::format("int %s(string format,...);\n",name); }
		void run(Interpreter *interpreter) const override { interpreter->popStack(); interpreter->pushStack()->setInt(0); }
		String args;
};

TEST_F(CompilerTest, FormatArgumentsAreCounted) {
	struct Case { const char *call; const char *message; } cases[] = {
		{ "report(\"%d and %s\", 1, \"a\")", nullptr },
		{ "report(\"%d%% done\", 1)", nullptr },
		{ "report(\"plain\")", nullptr },
		{ "report(text, 1, 2, 3)", nullptr },
		{ "report(\"%d%% done\", 1, 2)", "Interpreter::parse_args(): too many arguments for format \"%d%% done\"\n" },
		{ "report(\"%d and %s\", 1)", "Interpreter::parse_args(): too few arguments for format \"%d and %s\"\n" },
		{ "report(\"trailing %\", 1)", "Interpreter::parse_args(): too many arguments for format \"trailing %\"\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.call);
		Interpreter interpreter;
		// the library has its own format: a binding of another name
		interpreter.addExternFunction("report",new FormatFunction());
		CompilerLoaded loaded = compiler_load_source(interpreter,std::string("string text = \"%d\";\nvoid never() {\n\t") + c.call + ";\n}\n");
		if(c.message == nullptr) {
			EXPECT_EQ(loaded.ok,1) << loaded.log;
		} else {
			EXPECT_EQ(loaded.ok,0);
			EXPECT_NE(loaded.log.find(std::string("main.cpp:3: ") + c.message),std::string::npos) << loaded.log;
		}
	}
	
	// the library's format is checked the same way
	{
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,"void never() {\n\tformat(\"%d\", 1, 2);\n}\n");
		EXPECT_EQ(loaded.ok,0);
		EXPECT_NE(loaded.log.find("main.cpp:2: Interpreter::parse_args(): too many arguments for format \"%d\"\n"),std::string::npos) << loaded.log;
	}
	
	// a variable-length descriptor needs a fixed argument before it
	Interpreter interpreter;
	ExternFunctionBase *any = MakeExternFunction(twice,"...");
	interpreter.addExternFunction("any",any);
	CompilerLoaded loaded = compiler_load_source(interpreter,"int x = any(1);\n");
	EXPECT_EQ(loaded.ok,0);
	EXPECT_NE(loaded.log.find("Interpreter::parse_args(): bad variable-length argument\n"),std::string::npos) << loaded.log;
}

/* Registered variables are read-only values; a case may name one.
 */
TEST_F(CompilerTest, RegisteredVariables) {
	static int limit = 3;
	Interpreter interpreter;
	interpreter.addExternVariable("LIMIT",new ExternVariable<int>(&limit));
	CompilerLoaded loaded = compiler_load_source(interpreter,"int main() { int s = 0; switch(3) { case LIMIT: s = 1; } return s * 10 + LIMIT; }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(compiler_result_of(interpreter,"main"),"int: 13");
	
	loaded = compiler_load_source(interpreter,"int a;\nLIMIT = 4;\n");
	EXPECT_EQ(loaded.ok,0);
	EXPECT_NE(loaded.log.find("main.cpp:2: Interpreter::parse(): extern variables is readonly\n"),std::string::npos) << loaded.log;
}

/* Bound objects: construction, method calls in expressions and statements,
 * casts, and the end-of-text rule after a method call.
 */
TEST_F(CompilerTest, BoundObjects) {
	Interpreter interpreter;
	ExternClass<CompilerCounter> *counters = MakeExternClass<CompilerCounter>();
	counters->add_constructor(MakeExternClassConstructor<CompilerCounter,int>());
	counters->addFunction("get",&CompilerCounter::get);
	counters->addFunction("add",&CompilerCounter::add);
	interpreter.addExternClass("Counter",counters);
	
	CompilerLoaded loaded = compiler_load_source(interpreter,
		"Counter c = new Counter(5);\n"
		"c.add(10);\n"
		"Counter(c).add(100);\n"
		"Counter spare = new Counter(3);\n"
		"delete spare;\n"
		"Counter named = new(\"Counter\", 7);\n"
		"int main() { Counter d = c; return d.get() + Counter(d).get() * 1000; }\n"
		"int dynamic() { return named.call(\"add\", 2) + named.get(); }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(compiler_result_of(interpreter,"main"),"int: 115115");
	EXPECT_EQ(compiler_result_of(interpreter,"dynamic"),"int: 18");
	
	struct Case { const char *source; const char *message; } cases[] = {
		{ "Counter c = new Counter(1);\nint x = c.get().value;\n", "Parser::expectSymbol(): bad '.' symbol expecting end of string\n" },
		{ "Counter c = new Counter(1);\nint x = c.missing();\n", "Interpreter::parse_extern_class_begin(): unknown \"Counter\" class member \"missing\"\n" },
		{ "Counter c = new Counter(1);\nint x = c.m.n;\n", "Interpreter::parse_expression(): unknown operation 0xffffffff in \"c.m.n\" expression\n" },
	};
	for(const Case &c : cases) {
		loaded = compiler_load_source(interpreter,c.source);
		EXPECT_EQ(loaded.ok,0);
		EXPECT_NE(loaded.log.find(std::string("main.cpp:2: ") + c.message),std::string::npos) << loaded.log;
	}
}

/******************************************************************************\
*
* Expression compiler parts
*
\******************************************************************************/

/*
 */
TEST_F(CompilerTest, LiteralValues) {
	struct Case { const char *text; const char *value; } cases[] = {
		{ "0x1F", "int: 31" },
		{ "0xffffffff", "int: -1" },
		{ "'\\n'", "int: 10" },
		{ "'\\\\'", "int: 92" },
		{ "'a'", "int: 97" },
		{ "- 12", "int: -12" },
		{ "+7", "int: 7" },
		{ "1e5", "float: 100000" },
		{ "2.5f", "float: 2.5" },
		{ "-.5", "float: -0.5" },
		{ "1.5e-2", "float: 0.015" },
	};
	Interpreter interpreter;
	interpreter.push_state();
	for(const Case &c : cases) {
		SCOPED_TRACE(c.text);
		std::string value;
		try {
			value = interpreter.parse_expression_constant(c.text).getTypeInfo().get();
		} catch(const char *message) {
			value = message;
		}
		EXPECT_EQ(value,c.value);
	}
	interpreter.pop_state();
}

/* Decimal literals inside expressions come out as the literal reader gives
 * them, wrap-around of long ones included; literals that go on with other
 * characters (hex, floats, suffixes, names) stay the reader's.
 */
TEST_F(CompilerTest, LiteralsInExpressionsAgreeWithTheLiteralReader) {
	const char *literals[] = {
		"0", "7", "007", "2147483647", "2147483648", "4294967295", "4294967297", "99999999999",
		"0x10", "0X7f", "1.", "1.25", "3e2", "4.5f", "12.5e-1", "'q'",
	};
	for(const char *literal : literals) {
		SCOPED_TRACE(literal);
		Interpreter reader;
		reader.push_state();
		std::string expected = reader.parse_expression_constant(literal).getTypeInfo().get();
		reader.pop_state();
		Interpreter interpreter;
		std::string source = std::string("int main() { return ") + literal + "; }\n";
		CompilerLoaded loaded = compiler_load_source(interpreter,source);
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		EXPECT_EQ(compiler_result_of(interpreter,"main"),expected);
	}
	// operators right after the digits, and digits a name follows
	struct Case { const char *name; const char *source; const char *expected; } cases[] = {
		{ "operators after digits", "int main() { return 10%3*(2+5)-8/4; }", "int: 5" },
		{ "shifts and compares", "int main() { return (1<<3)+(9>8)+(7==7); }", "int: 10" },
		{ "hex letters after digits", "int main() { return 12abc; }", "Interpreter::parse_expression_constant(): bad integer constant \"12abc\"\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		CompilerLoaded loaded = compiler_load_source(interpreter,c.source);
		if(loaded.ok == 0) {
			EXPECT_NE(loaded.log.find(c.expected),std::string::npos) << loaded.log;
			continue;
		}
		EXPECT_EQ(compiler_result_of(interpreter,"main"),c.expected);
	}
}

TEST_F(CompilerTest, BadLiterals) {
	struct Case { const char *text; const char *message; } cases[] = {
		{ "x", "Interpreter::parse_expression_constant(): bad constant \"x\"\n" },
		{ "", "Interpreter::parse_expression_constant(): bad constant \"\"\n" },
		{ "'ab'", "Interpreter::parse_expression_constant(): bad character constant \"'ab'\"\n" },
		{ "'\\q'", "Interpreter::parse_expression_constant(): bad character constant \"'\\q'\"\n" },
		{ "0x1G", "Interpreter::parse_expression_constant(): bad hex constant \"0x1G\"" },
		{ "0x", "Interpreter::parse_expression_constant(): bad hex constant \"0x\"" },
		{ "12a", "Interpreter::parse_expression_constant(): bad integer constant \"12a\"\n" },
		{ "1f", "Interpreter::parse_expression_constant(): bad integer constant \"1f\"\n" },
		{ "1.5e", "Interpreter::parse_expression_constant(): bad float constant \"1.5e\" error after 'e'\n" },
		{ "1.2.3", "Interpreter::parse_expression_constant(): bad float constant \"1.2.3\" too many '.'\n" },
		{ "1.5f2", "Interpreter::parse_expression_constant(): bad float constant \"1.5f2\" digit after 'f'\n" },
		{ "1.5ff", "Interpreter::parse_expression_constant(): bad float constant \"1.5ff\" too many 'f'\n" },
		{ "1.5-2", "Interpreter::parse_expression_constant(): bad float constant \"1.5-2\" error before -+\n" },
		{ "1e+", "Interpreter::parse_expression_constant(): bad float constant \"1e+\" error after -+\n" },
		{ "1e5e", "Interpreter::parse_expression_constant(): bad float constant \"1e5e\" too many 'e'\n" },
		{ "1.5q", "Interpreter::parse_expression_constant(): bad float constant \"1.5q\" unknown symbol\n" },
		{ "1.5 x", "Interpreter::parse_expression_constant(): bad float constant \"1.5 x\"\n" },
	};
	Interpreter interpreter;
	interpreter.push_state();
	for(const Case &c : cases) {
		SCOPED_TRACE(c.text);
		std::string message = "<none>";
		try {
			interpreter.parse_expression_constant(c.text);
		} catch(const char *m) {
			message = m;
		}
		EXPECT_EQ(message,c.message);
	}
	interpreter.pop_state();
}

TEST_F(CompilerTest, SwizzleCodesAndTypeNames) {
	Interpreter interpreter;
	EXPECT_EQ(interpreter.get_swizzle("xz"),2 | (0 << 6) | (2 << 12));
	EXPECT_EQ(interpreter.get_swizzle("m30"),1 | (3 << 6));
	EXPECT_EQ(interpreter.get_swizzle("m03"),1 | (12 << 6));
	EXPECT_EQ(interpreter.get_swizzle("rgba"),4 | (0 << 6) | (1 << 12) | (2 << 18) | (3 << 24));
	EXPECT_EQ(interpreter.get_swizzle("wm11"),2 | (3 << 6) | (5 << 12));
	EXPECT_EQ(interpreter.get_swizzle(""),0);
	for(const char *bad : { "xyzwx", "q", "m4" }) {
		std::string message = "<none>";
		try {
			interpreter.get_swizzle(bad);
		} catch(const char *m) {
			message = m;
		}
		EXPECT_EQ(message,std::string("Interpreter::get_swizzle(): unknown component \"") + bad + "\"\n");
	}
	
	const char *names[] = { "void", "auto", "int", "float", "vec3", "vec4", "mat4", "quat", "string" };
	const int tags[] = { 0, 0, 0, 1, 2, 3, 4, 5, 6 };
	for(int i = 0; i < 9; i++) {
		EXPECT_EQ(interpreter.is_builtin_type(names[i]),1);
		EXPECT_EQ(interpreter.get_builtin_type(names[i]),tags[i]);
	}
	EXPECT_EQ(interpreter.is_builtin_type("integer"),0);
	EXPECT_EQ(interpreter.is_builtin_type("in"),0);
	// names sharing a first character or a prefix with the types
	for(const char *near : { "", "v", "vec", "vec5", "vec33", "voids", "mat3", "m", "quat4", "q", "s", "strings", "Int", "i", "f", "floats", "a", "autos" }) {
		EXPECT_EQ(interpreter.is_builtin_type(near),0) << near;
	}
	std::string message;
	try {
		interpreter.get_builtin_type("integer");
	} catch(const char *m) {
		message = m;
	}
	EXPECT_EQ(message,"Interpreter::get_builtin_type(): unknown type of Variable\n");
}

TEST_F(CompilerTest, SourceReaders) {
	Interpreter interpreter;
	struct Label { const char *word; int label; } labels[] = {
		{ "done:", 1 }, { "a_1:", 1 }, { "default:", 0 }, { "public:", 0 }, { "private:", 0 },
		{ "a:b:", 0 }, { "done", 0 }, { ":", 0 }, { "a::", 0 },
	};
	for(const Label &l : labels) EXPECT_EQ(interpreter.is_label(l.word),l.label) << l.word;
	
	String out;
	EXPECT_EQ(interpreter.read_string(" \"ab\\\"c\"  \"d\" + x",out),13);
	EXPECT_STREQ(out.get(),"ab\\\"cd");
	
	EXPECT_EQ(interpreter.get_num_args(""),0);
	EXPECT_EQ(interpreter.get_num_args("  "),0);
	EXPECT_EQ(interpreter.get_num_args("a, f(b, c), \"x,y\""),3);
}

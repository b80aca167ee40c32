// Method calls through their call sites: a call whose object and arguments
// are variables and constants, of a method that touches only its arguments,
// locals, constants and members, runs as one step that skips what the
// instructions would do and undo (the object's reference taken and given
// back, the arguments pushed and popped). Whatever the step does not check
// must not matter: each case runs with the decoded steps and without them,
// with short methods entered with their members and fully, and all four
// must give the same result, notes (destructors), log with its stack dump
// and saved state (reference counts, members, methods' entries).

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "script/Interpreter.h"
#include "script/UserClass.h"
#include "script/Variable.h"
#include "script/VirtualMachine.h"
#include "script/bindings/ExternFunction.h"

#include "ScriptCaseUtil.h"

namespace {

using namespace script_cases;

std::vector<int> methodSiteNotes;

int methodSiteNote(int value) {
	methodSiteNotes.push_back(value);
	return value;
}

// a state saved by native code between two calls, restored into a second
// interpreter that goes on from it
Buffer *saved_state = nullptr;

int save() {
	Interpreter *interpreter = Interpreter::get();
	if(interpreter == nullptr || saved_state == nullptr) return -1;
	return interpreter->saveState(*saved_state);
}

Loaded method_site_load_source(Interpreter &interpreter,const std::string &source) {
	interpreter.addExternFunction("note",MakeExternFunction(methodSiteNote));
	interpreter.addExternFunction("save",MakeExternFunction(save));
	return load_text(interpreter,"site",source);
}

std::string method_site_bytes_of(const Buffer &buffer) {
	return std::string((const char*)buffer.getData(),buffer.getSize());
}

// what a run of f() shows: its result, the notes while it ran and while the
// interpreter was cleared, the state saved after it, and the whole log of
// a second run (the stack dump with it; memory addresses differ)
struct Outcome {
	std::string result;
	std::vector<int> during;
	std::vector<int> at_clear;
	std::string state;
	std::string log;
	bool operator==(const Outcome &o) const {
		return result == o.result && during == o.during && at_clear == o.at_clear && state == o.state && log == o.log;
	}
};

std::ostream &operator<<(std::ostream &out,const Outcome &o) {
	out << o.result << " during {";
	for(int v : o.during) out << " " << v;
	out << " } at clear {";
	for(int v : o.at_clear) out << " " << v;
	return out << " } state of " << o.state.size() << " bytes, log: " << o.log;
}

// the decoded steps on or off and methods entered with their members only
// or fully, put back when the scope ends (also when an assertion leaves it)
struct SiteMode {
	int plain = InterpreterVM::plain_steps;
	int members = UserClass::member_subsets;
	SiteMode(int steps,int subsets) {
		InterpreterVM::plain_steps = steps;
		UserClass::member_subsets = subsets;
	}
	~SiteMode() {
		InterpreterVM::plain_steps = plain;
		UserClass::member_subsets = members;
	}
};

Outcome run_mode(const std::string &source,int steps,int subsets) {
	SiteMode site_mode(steps,subsets);
	Outcome out;
	{
		Interpreter interpreter;
		Loaded loaded = method_site_load_source(interpreter,source);
		EXPECT_EQ(loaded.ok,1) << loaded.log;
		methodSiteNotes.clear();
		out.result = result_of(interpreter,"f");
		out.during = methodSiteNotes;
		Buffer buffer;
		if(interpreter.saveState(buffer)) out.state = method_site_bytes_of(buffer);
		methodSiteNotes.clear();
		interpreter.clear();
		out.at_clear = methodSiteNotes;
	}
	{
		Interpreter interpreter;
		Loaded loaded = method_site_load_source(interpreter,source);
		EXPECT_EQ(loaded.ok,1) << loaded.log;
		testing::internal::CaptureStderr();
		Variable ret = interpreter.runFunction("f");
		std::string log = testing::internal::GetCapturedStderr();
		out.log = std::regex_replace(log,std::regex("0x[0-9a-f]{8,}"),"0x#") + "|" + ret.getTypeInfo().get();
	}
	methodSiteNotes.clear();
	return out;
}

struct SiteCase {
	const char *name;
	std::string source;
	const char *expected;
	bool fast;				// the one-step call runs in it
};

/* The reference is the plain instructions with every method entered fully;
 * the one-step call must have run where the case says so.
 */
void run_site_cases(const SiteCase *cases,int num) {
	for(int i = 0; i < num; i++) {
		SCOPED_TRACE(cases[i].name);
		Outcome reference = run_mode(cases[i].source,1,0);
		EXPECT_EQ(reference.result,cases[i].expected);
		unsigned int before = InterpreterVM::method_steps;
		Outcome fast = run_mode(cases[i].source,0,1);
		if(cases[i].fast) {
			EXPECT_GT(InterpreterVM::method_steps,before);
		}
		EXPECT_EQ(fast,reference) << "decoded steps, members named";
		EXPECT_EQ(run_mode(cases[i].source,0,0),reference) << "decoded steps, full entering";
		EXPECT_EQ(run_mode(cases[i].source,1,1),reference) << "plain steps, members named";
	}
}

const char *const methodSiteShapes =
	"class P {\n"
	"	int x0; int x1; int x2; int x3; int x4; int x5;\n"
	"	P(int a) { x0 = a; x1 = 1; x2 = 2; x3 = 3; x4 = 4; x5 = 5; }\n"
	"	~P() { note(x0); }\n"
	"	int step(int a) { x0 += a; return x0 + x5; }\n"
	"	int two(int a,int b) { x1 = x1 * a + b; return x1; }\n"
	"	int none() { return x2 * 10 + x3; }\n"
	"	int local(int a) { int t = a * 2; x2 += t; return x2; }\n"
	"	int set(int v) { x0 = v; note(v); return v; }\n"
	"	int bad(int k) { x0 += 100; return x1 / k; }\n"
	"	int sum() { return x0 + x1 + x2 + x3 + x4 + x5; }\n"
	"	int holds(P o) { return x0 + 1; }\n"
	"	int again() { x0 += 5; return call_step(this); }\n"
	"};\n"
	"int call_step(P o) { return o.step(1); }\n";

TEST(MethodSiteTest, ShapesOfCalls) {
	std::string p = methodSiteShapes;
	SiteCase cases[] = {
		{ "a loop of calls",
			p + "int f() { P o = new P(0); int s = 0; for(int i = 0; i < 6; i++) s += o.step(1); return s * 100 + o.sum(); }\n",
			"5121", true },
		// the saved state holds what is left of a global object: members,
		// count and the methods' entries
		{ "a global object after loops of calls",
			p + "P g = new P(2); P h = g;\n"
				"int f() { int s = 0; for(int i = 0; i < 3; i++) s += g.step(1); for(int i = 0; i < 2; i++) s += h.two(i,1); return s; }\n",
			"30", true },
		{ "arguments from variables and constants, two of them",
			p + "int f() { P o = new P(0); int k = 3; int r = 0; for(int i = 0; i < 3; i++) { r = o.two(k,4); r = o.two(2,k) + r * 1000; } return r; }\n",
			"343689", true },
		{ "no argument, and a local of the method",
			p + "int f() { P o = new P(0); int r = 0; for(int i = 0; i < 3; i++) r = r * 100 + o.none() + o.local(i); return r; }\n",
			"252751", true },
		{ "float and vector arguments and members",
			"class V { float f; vec3 v; V() { f = 0.5; v = vec3(1.0,2.0,3.0); }\n"
			"	float scale(float k) { f = f * k; return f; }\n"
			"	float grow(vec3 d) { v = v + d; return v.z; } };\n"
			"int f() { V o = new V(); float s = 0.0; vec3 d = vec3(0.0,0.0,1.0); for(int i = 0; i < 3; i++) { s += o.scale(2.0); s += o.grow(d); } return int(s * 10.0); }\n",
			"220", true },
		{ "string members and arguments",
			"class S { string s; S() { s = \"a\"; } int cat(string t) { s = s + t; return 1; } };\n"
			"int f() { S o = new S(); string t = \"bc\"; int r = 0; for(int i = 0; i < 3; i++) r += o.cat(t); for(int i = 0; i < 2; i++) r += o.cat(\"d\"); return strlen(o.s) * 10 + r; }\n",
			"95", true },
		{ "an object argument takes the instructions and stays on the stack",
			p + "int f() { P o = new P(2); P q = new P(7); int r = 0; for(int i = 0; i < 3; i++) r += o.holds(q) + o.step(1); return r; }\n",
			"39", false },
		{ "an object argument kept by the method, then numbers",
			p + "int f() { P o = new P(2); P q = new P(7); int r = o.holds(q); q = 0; note(90); for(int i = 0; i < 3; i++) { r += o.holds(0); note(91 + i); } return r; }\n",
			"12", true },
		{ "members changed between calls by another method and from outside",
			p + "int f() { P o = new P(0); int r = 0; for(int i = 0; i < 4; i++) { r = (r * 100 + o.step(i)) % 100000000;\n"
				"	if(i == 1) o.set(50); if(i == 2) { o.x5 = 9; o.x0 = 1; } } return r; }\n",
			"5065713", true },
		{ "two objects of the class in turn at one site",
			p + "int f() { P a = new P(1); P b = new P(10); P o = a; int r = 0;\n"
				"	for(int i = 0; i < 6; i++) { if(i % 2) o = a; else o = b; r = (r * 10 + o.step(1)) % 100000000; }\n"
				"	o = 0; return r * 10 + a.x0 % 10; }\n",
			"16879894", true },
		// the saved state's first slot is one the method's members do not use
		{ "two objects in turn through a method that leaves the first member alone",
			p + "int f() { P a = new P(1); P b = new P(10); P o = a; int r = 0;\n"
				"	for(int i = 0; i < 6; i++) { if(i % 2) o = a; else o = b; r = r * 10 + o.two(1,i) % 10; }\n"
				"	o = 0; a = 0; note(90); return r; }\n",
			"123570", true },
		{ "a derived object at the site, and the base after it",
			p + "class Q : P { int q; Q(int a) { x0 = a; q = 7; } int step(int a) { x0 += a * 2; return x0 + q; } };\n"
				"int f() { P o = new Q(1); int r = 0; for(int i = 0; i < 4; i++) { r = (r * 100 + o.step(1)) % 100000000; if(i == 1) o = new P(1); } return r; }\n",
			"10120708", true },
		{ "the method of an object already running",
			p + "int f() { P o = new P(1); int r = 0; for(int i = 0; i < 3; i++) r = (r * 100 + o.again() * 10 + o.step(1) % 10) % 100000000; return r * 10 + o.x0 % 10; }\n",
			"12492672", true },
		{ "recursion through a function holding the object in its locals",
			p + "int rec(P o,int n) { if(n == 0) return 0; int r = o.step(1); return r + rec(o,n - 1) * 10; }\n"
				"int f() { P o = new P(0); P q = new P(5); int r = rec(o,3); return r * 10 + rec(q,2) % 10; }\n",
			"8761", false },
		{ "an error inside the method after calls that took the step",
			p + "P g = new P(3);\n"
				"int f() { int r = 0; for(int i = 0; i < 3; i++) r += g.step(1); for(int i = 0; i < 2; i++) r += g.bad(1 - i); return r; }\n",
			"log: Variable::div(): division by zero\n", true },
	};
	run_site_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* A class with bases: its own members alone go in, the saved states of the
 * base levels keep their room above its own, and a failure enters the
 * bases as the full entering would have. A base level with an object
 * current of its own takes the full entering.
 */
const char *const methodSiteChain =
	"class A { int a; A() { a = 3; } ~A() { note(a); } int geta() { return a; } };\n"
	"class B : A { int b; B() { b = 5; } int getb() { return a * 10 + b; } };\n"
	"class C : B { int c0; int c1; C() { c0 = 1; c1 = 2; }\n"
	"	int step(int k) { c0 += k; return c0 + c1; }\n"
	"	int bad(int k) { c1 += 100; return c0 / k; }\n"
	"	int poke(int k) { a += k; return via(k) + a; } };\n"
	"C g = new C();\n"
	"int via(int k) { return g.step(k); }\n";

TEST(MethodSiteTest, ObjectsOfDerivedClasses) {
	std::string p = methodSiteChain;
	SiteCase cases[] = {
		{ "a loop of calls, then the bases' methods",
			p + "int f() { C o = new C(); int s = 0; for(int i = 0; i < 5; i++) s += o.step(1); return s * 1000 + o.getb() * 10 + o.geta(); }\n",
			"30353", true },
		{ "through a base reference at one site with a base object",
			p + "int f() { B o = new C(); B q = new B(); int r = 0; for(int i = 0; i < 4; i++) { r = r * 100 + o.getb(); if(i == 1) o = q; } return r; }\n",
			"35353535", false },
		{ "an error inside the method after calls that took the step",
			p + "int f() { int r = 0; for(int i = 0; i < 3; i++) r += g.step(1); for(int i = 0; i < 2; i++) r += g.bad(1 - i); return r; }\n",
			"log: Variable::div(): division by zero\n", true },
		{ "a base level whose own part is current",
			p + "int f() { int s = 0; for(int i = 0; i < 3; i++) s = s * 100 + g.poke(1); return s * 10 + g.geta(); }\n",
			"810126", false },
		{ "a base level with another object current",
			p + "int f() { C q = new C(); int s = 0; for(int i = 0; i < 3; i++) s = s * 100 + q.poke(1); return s * 10 + q.geta() + g.c0; }\n",
			"810130", false },
	};
	run_site_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* The stack above its top keeps values that were pushed, objects among them
 * (counted): entering an object overwrites such places, and a destructor
 * runs when the last of them goes. The one-step call must give them back
 * where the instructions would.
 */
TEST(MethodSiteTest, DestructorsOfValuesLeftOnTheStack) {
	std::string p = methodSiteShapes;
	const char *holder =
		"class H { int id; H(int i) { id = i; } ~H() { note(1000 + id); } };\n"
		"int deep(int a,int b,int c,int d,int e,H h,int g,int i,int j,int k) { return a + k; }\n"
		"int top(H h) { return 1; }\n";
	SiteCase cases[] = {
		{ "an object left where the saved state goes",
			p + holder + "int f() { P o = new P(0); int r = 0; for(int i = 0; i < 4; i++) { r += o.step(1); if(i == 1) deep(1,2,3,4,5,new H(7),8,9,10,11); note(90 + i); } return r; }\n",
			"30", true },
		{ "an object left where the object is pushed",
			p + holder + "int f() { P o = new P(0); int r = 0; for(int i = 0; i < 4; i++) { r += o.two(1,i); if(i == 1) top(new H(3)); note(90 + i); } return r; }\n",
			"14", true },
		{ "an object left where an argument is pushed",
			p + holder + "int g(int a,H h) { return a; }\n"
				"int f() { P o = new P(0); int r = 0; for(int i = 0; i < 4; i++) { r += o.two(1,i); if(i == 1) g(1,new H(4)); note(90 + i); } return r; }\n",
			"14", true },
		{ "an object left where an argument the body pops is pushed",
			p + holder + "int g(int a,int b,int c,int d,int e,int f,int g,int h,int i,int j,int k,H q) { return a; }\n"
				"int f() { P o = new P(0); int r = 0; for(int i = 0; i < 4; i++) { r = o.two(1,i) + r; if(i == 1) g(1,2,3,4,5,6,7,8,9,10,11,new H(5)); note(90 + i); } return r; }\n",
			"14", true },
		{ "an object argument of a method entered fully, left where the arguments of another go",
			p + "int f() { P o = new P(0); P q = new P(9); int r = 0; for(int i = 0; i < 4; i++) { r = o.two(1,i) + r; if(i == 1) o.holds(q); } q = 0; note(90); return r; }\n",
			"14", true },
		{ "an object left where the body's own values go",
			p + holder + "int g(int a,int b,int c,int d,int e,int f,int g,int h,int i,int j,int k,int l,int m,int n,int o,int p,H q) { return a; }\n"
				"int f() { P o = new P(0); int r = 0; for(int i = 0; i < 4; i++) { r += o.two(1,i); if(i == 1) g(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,new H(5)); note(90 + i); } return r; }\n",
			"14", true },
		{ "the object dropped after a loop of calls",
			p + "int f() { P o = new P(4); int r = 0; for(int i = 0; i < 3; i++) r += o.step(1); o = 0; note(95); P p = new P(6); for(int i = 0; i < 2; i++) r = r * 100 + p.step(1); p = 0; note(96); return r; }\n",
			"331213", true },
		{ "the object deleted between calls",
			p + "int f() { P o = new P(4); int r = 0; for(int i = 0; i < 4; i++) { r = r * 100 + o.step(1); if(i == 1) { delete o; o = new P(8); } } return r; }\n",
			"10111415", true },
	};
	run_site_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* One argument, the shape most calls have, runs without the loops over the
 * arguments: its value, where it is pushed and where the body takes it
 * must be checked and moved as with more.
 */
TEST(MethodSiteTest, OneArgument) {
	std::string p = methodSiteShapes;
	const char *holder =
		"class H { int id; H(int i) { id = i; } ~H() { note(1000 + id); } };\n"
		"class K { int x0; int x1; K() { x0 = 0; x1 = 1; }\n"
		"	int skip(int a) { return x1 * 10 + x0; }\n"
		"	int keep(int a) { x1 = a; return x0; } };\n";
	SiteCase cases[] = {
		{ "from a variable and a constant",
			p + "int f() { P o = new P(0); int k = 3; int r = 0; for(int i = 0; i < 3; i++) { r = r * 10 + o.step(k) % 10; r = r * 10 + o.step(1) % 10; r = r * 10 + o.local(k) % 10; } return r; }\n",
			"898234670", true },
		{ "an object left where the one argument the body pops is pushed",
			p + holder + "int g(int a,int b,int c,int d,int e,int f,int g,int h,int i,int j,int k,H q) { return a; }\n"
				"int f() { P o = new P(0); int r = 0; for(int i = 0; i < 4; i++) { r += o.step(1); if(i == 1) g(1,2,3,4,5,6,7,8,9,10,11,new H(5)); note(90 + i); } return r; }\n",
			"30", true },
		{ "an object left one slot higher",
			p + holder + "int g(int a,int b,int c,int d,int e,int f,int g,int h,int i,int j,int k,int l,H q) { return a; }\n"
				"int f() { P o = new P(0); int r = 0; for(int i = 0; i < 4; i++) { r += o.step(1); if(i == 1) g(1,2,3,4,5,6,7,8,9,10,11,12,new H(6)); note(90 + i); } return r; }\n",
			"30", true },
		{ "an argument the body does not use",
			p + holder + "int f() { K o = new K(); int r = 0; for(int i = 0; i < 3; i++) r = r * 100 + o.skip(i) + o.keep(i + 2); return r; }\n",
			"102030", true },
		{ "an object given where a number is declared, then numbers",
			p + holder + "int f() { K o = new K(); H h = new H(1); int r = 0; for(int i = 0; i < 3; i++) { r += o.skip(i); if(i == 1) { r += o.skip(h); r += o.keep(h); r += o.keep(5); } } h = 0; note(90); for(int i = 0; i < 2; i++) r += o.keep(i); o = 0; note(91); return r; }\n",
			"80", true },
	};
	run_site_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* What the short way keeps between calls must be set again whenever it may
 * have changed: values of other kinds left above the stack's top that look
 * alike to a quick test (a string and a float), and the methods' entries
 * moved by a generator of the class between the short calls, on one object
 * and on another.
 */
TEST(MethodSiteTest, StaleValuesAndEntriesBetweenCalls) {
	std::string p = methodSiteShapes;
	const char *generator =
		"class G { int x0; int x5; G(int a) { x0 = a; x5 = 5; }\n"
		"	int step(int a) { x0 += a; return x0 + x5; }\n"
		"	int gen(int a) { yield x0 + a; yield x0 * 2; return 7; } };\n";
	SiteCase cases[] = {
		{ "strings and floats left where the saved state and the arguments go",
			p + "int g(string a,float b,string c,float d,string e,float f,string g,float h,string i,float j,string k,float l,string m) { return 1; }\n"
				"int f() { P o = new P(0); int r = 0; for(int i = 0; i < 4; i++) { r += o.step(1); if(i == 1) g(\"a\",1.5,\"c\",2.5,\"e\",3.5,\"g\",4.5,\"i\",5.5,\"k\",6.5,\"m\"); } return r; }\n",
			"30", true },
		{ "a generator of the object between short calls",
			std::string(generator) + "int f() { G a = new G(1); int r = 0; for(int i = 0; i < 4; i++) { r = (r * 10 + a.step(1) % 10) % 100000000; r = (r * 10 + a.gen(i) % 10) % 100000000; } return r; }\n",
			"72869707", true },
		{ "generators of two objects between short calls on each",
			std::string(generator) + "int f() { G a = new G(1); G b = new G(4); int r = 0;\n"
				"	for(int i = 0; i < 4; i++) { r = (r * 10 + a.step(1) % 10) % 100000000; r = (r * 10 + b.step(2) % 10) % 100000000;\n"
				"		if(i % 2) r = (r * 10 + a.gen(i) % 10) % 100000000; else r = (r * 10 + b.gen(i) % 10) % 100000000; }\n"
				"	a = 0; return r * 10 + b.gen(0) % 10; }\n",
			"349500707", true },
		// the state saved after it holds the class's entries as b's leaving sets them
		{ "a generator of another object between two short calls on one",
			std::string(generator) + "int f() { G a = new G(1); G b = new G(4); int r = 0; for(int i = 0; i < 3; i++) { r = r * 10 + b.step(1) % 10; if(i == 1) r = r * 10 + a.gen(0) % 10; } return r; }\n",
			"112", true },
		{ "the object deleted and another made between calls, its generator part way",
			std::string(generator) + "int f() { G a = new G(1); int r = a.gen(0); for(int i = 0; i < 3; i++) { r = (r * 10 + a.step(1) % 10) % 100000000;\n"
				"	if(i == 1) { delete a; a = new G(3); } r = (r * 10 + a.gen(1) % 10) % 100000000; } return r; }\n",
			"1748498", true },
	};
	run_site_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* A state saved between calls (by native code, the object not entered) and
 * restored into another interpreter, which goes on calling through the
 * same sites; code compiled while the program runs; the program compiled
 * again with the method replaced.
 */
TEST(MethodSiteTest, StatesAndCodeChangingBetweenCalls) {
	const char *source =
		"class P { int x0; int x5; P() { x0 = 0; x5 = 5; } int step(int a) { x0 += a; return x0 + x5; } };\n"
		"P g = new P();\n"
		"int f() { int r = 0; for(int i = 0; i < 3; i++) r = g.step(2); save(); for(int i = 0; i < 2; i++) r = g.step(1); return r; }\n"
		"int h() { int r = 0; for(int i = 0; i < 2; i++) r = g.step(10); return r; }\n";
	std::string results[4];
	std::string states[4];
	for(int mode = 0; mode < 4; mode++) {
		SCOPED_TRACE(mode);
		SiteMode site_mode(mode & 1,(mode & 2) == 0);
		Buffer buffer;
		saved_state = &buffer;
		{
			Interpreter first;
			Loaded loaded = method_site_load_source(first,source);
			ASSERT_EQ(loaded.ok,1) << loaded.log;
			results[mode] = result_of(first,"f");
			results[mode] += " " + result_of(first,"h");
			// code compiled between calls, calling through a site of its own
			int index = first.addExpression("g.step(100) + g.step(1)");
			ASSERT_NE(index,-1);
			results[mode] += " " + std::to_string(first.runExpression(index).getInt());
			results[mode] += " " + result_of(first,"h");
		}
		saved_state = nullptr;
		{
			Interpreter second;
			second.addExternFunction("note",MakeExternFunction(methodSiteNote));
			second.addExternFunction("save",MakeExternFunction(save));
			buffer.seekSet(0);
			testing::internal::CaptureStderr();
			int restored = second.restoreState(buffer);
			std::string log = testing::internal::GetCapturedStderr();
			ASSERT_EQ(restored,1) << log;
			results[mode] += " " + result_of(second,"h");
			Buffer after;
			ASSERT_EQ(second.saveState(after),1);
			states[mode] = method_site_bytes_of(after);
			// the program compiled again, the method replaced by one of the
			// same size (the native functions stay bound)
			std::string changed = source;
			changed.replace(changed.find("x0 + x5"),7,"x0 - x5");
			Loaded loaded = load_text(second,"site",changed);
			ASSERT_EQ(loaded.ok,1) << loaded.log;
			results[mode] += " " + result_of(second,"h");
		}
	}
	EXPECT_EQ(results[0],"13 33 267 154 31 15");
	for(int mode = 1; mode < 4; mode++) {
		EXPECT_EQ(results[mode],results[0]) << mode;
		EXPECT_EQ(states[mode],states[0]) << mode;
	}
}

/* A method that waits leaves its object with its own entry for that method;
 * short calls on the object between the wait and its resumption carry that
 * entry out and back, and the method goes on where it stopped.
 */
TEST(MethodSiteTest, ShortCallsWhileAMethodOfTheObjectWaits) {
	const char *source =
		"class C { int v; int w; C(int x) { v = x; w = 0; }\n"
		"	int run() { v += 1; wait v; v += 10; return v; }\n"
		"	int step(int a) { w += a; return v * 100 + w; } };\n"
		"C c = new C(3); C d = new C(5);\n"
		"int f() { return c.run(); }\n"
		"int g() { int r = 0; for(int i = 0; i < 3; i++) { r = c.step(1); r += d.step(2); } return r; }\n"
		"int h() { return c.step(0) * 10000 + d.step(0); }\n";
	std::vector<std::string> results[4];
	std::string states[4];
	for(int mode = 0; mode < 4; mode++) {
		SCOPED_TRACE(mode);
		SiteMode site_mode(mode & 1,(mode & 2) == 0);
		Interpreter interpreter;
		Loaded loaded = method_site_load_source(interpreter,source);
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		unsigned int before = InterpreterVM::method_steps;
		results[mode].push_back(result_of(interpreter,"f"));
		results[mode].push_back(result_of(interpreter,"g"));
		Buffer buffer;
		testing::internal::CaptureStderr();
		if(interpreter.saveState(buffer)) states[mode] = method_site_bytes_of(buffer);
		std::string saving = testing::internal::GetCapturedStderr();
		EXPECT_FALSE(states[mode].empty()) << saving;
		testing::internal::CaptureStderr();
		int ok = interpreter.runWaits();
		std::string log = testing::internal::GetCapturedStderr();
		results[mode].push_back(ok ? "1" : log);
		results[mode].push_back(result_of(interpreter,"g"));
		results[mode].push_back(result_of(interpreter,"h"));
		if(mode == 0) {
			EXPECT_GT(InterpreterVM::method_steps,before);
		}
		EXPECT_EQ(interpreter.getStack(),0);
	}
	std::vector<std::string> expected = { "4", "909", "1", "1918", "14060512" };
	EXPECT_EQ(results[0],expected);
	for(int mode = 1; mode < 4; mode++) {
		EXPECT_EQ(results[mode],results[0]) << mode;
		EXPECT_EQ(states[mode],states[0]) << mode;
	}
}

} // namespace

// Method calls on script objects where entering and leaving an object can go
// wrong: a method that deletes its own object, methods of another object of
// the same class, recursion across objects, members holding objects whose
// destructors report when they run, derived members, native code that calls
// back into scripts from inside a method, a saved state taken inside a
// method, a method that writes another object of its class from its own
// members, and wait inside a method. The table cases run with the decoded
// steps and without them (the end of a method call is one step), and must
// log the same. Methods that touch only their own members move only those
// in and out; the cases of such methods also run with every method entered
// fully and must give the same results, notes and logs.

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

// what the scripts' note() calls saw, in order
std::vector<int> methodCallNotes;

int methodCallNote(int value) {
	methodCallNotes.push_back(value);
	return value;
}

// native code inside a method that runs another script function
int reenter(int value) {
	Interpreter *interpreter = Interpreter::get();
	if(interpreter == nullptr) return -1;
	Variable ret = interpreter->runFunction("inner",1,"int",&value);
	return ret.getInt();
}

Loaded method_call_load_source(Interpreter &interpreter,const std::string &source) {
	interpreter.addExternFunction("note",MakeExternFunction(methodCallNote));
	interpreter.addExternFunction("reenter",MakeExternFunction(reenter));
	return load_text(interpreter,"method",source);
}

/* Each case checks the result of f() and the notes taken while it ran and
 * while the interpreter was cleared (destructors at the end).
 */
struct NoteCase {
	const char *name;
	std::string source;
	const char *expected;
	std::vector<int> during;		// notes while f() ran
	std::vector<int> at_clear;		// notes while the interpreter was cleared
};

// the whole log of f() (the message, the stack dump and the addresses of
// the call stack); objects' memory addresses differ from run to run
std::string full_log_of(Interpreter &interpreter) {
	testing::internal::CaptureStderr();
	Variable ret = interpreter.runFunction("f");
	std::string log = testing::internal::GetCapturedStderr();
	log = std::regex_replace(log,std::regex("0x[0-9a-f]{8,}"),"0x#");
	return log + "|" + ret.getTypeInfo().get();
}

void run_note_cases(const NoteCase *cases,int num) {
	int plain = InterpreterVM::plain_steps;
	for(int i = 0; i < num; i++) {
		std::string logs[2];
		for(int steps = 0; steps < 2; steps++) {
			SCOPED_TRACE(std::string(cases[i].name) + (steps ? " (plain steps)" : " (decoded steps)"));
			InterpreterVM::plain_steps = steps;
			methodCallNotes.clear();
			{
				Interpreter interpreter;
				Loaded loaded = method_call_load_source(interpreter,cases[i].source);
				ASSERT_EQ(loaded.ok,1) << loaded.log;
				methodCallNotes.clear();
				EXPECT_EQ(result_of(interpreter,"f"),cases[i].expected);
				EXPECT_EQ(methodCallNotes,cases[i].during);
				methodCallNotes.clear();
				interpreter.clear();
				EXPECT_EQ(methodCallNotes,cases[i].at_clear);
			}
			{
				Interpreter interpreter;
				Loaded loaded = method_call_load_source(interpreter,cases[i].source);
				ASSERT_EQ(loaded.ok,1) << loaded.log;
				logs[steps] = full_log_of(interpreter);
			}
			methodCallNotes.clear();
		}
		InterpreterVM::plain_steps = plain;
		EXPECT_EQ(logs[0],logs[1]) << cases[i].name;
	}
	InterpreterVM::plain_steps = plain;
}

const char *const counter =
	"class C {\n"
	"	int v; int w;\n"
	"	C(int a) { v = a; w = 0; }\n"
	"	~C() { note(1000 + v); }\n"
	"	int get() { return v; }\n"
	"	int add(C o) { return v * 10 + o.get(); }\n"
	"	void give(C o) { int mine = v; o.v = o.get() + mine; w = o.get(); v = 0; }\n"
	"	int swap_in(C o) { int mine = v; int t = o.v; o.v = mine; v = t; return o.get() * 100 + get(); }\n"
	"	void kill() { delete this; }\n"
	"	int kill_other(C o) { v += 1; delete o; return v; }\n"
	"};\n";

TEST(MethodCallTest, ObjectsOfTheSameClass) {
	std::string c = counter;
	NoteCase cases[] = {
		{ "a method reads another object through its method",
			c + "int f() { C a = new C(3); C b = new C(4); int r = a.add(b); delete a; delete b; return r; }\n",
			"34", { 1003, 1004 }, { } },
		{ "a method writes another object's member, then reads it back",
			c + "int f() { C a = new C(3); C b = new C(4); a.give(b); int r = a.v * 10000 + a.w * 100 + b.v; delete a; delete b; return r; }\n",
			"707", { 1000, 1007 }, { } },
		{ "members exchanged between two objects",
			c + "int f() { C a = new C(3); C b = new C(4); int r = a.swap_in(b); r = r * 100 + a.v * 10 + b.v; delete a; delete b; return r; }\n",
			"30443", { 1004, 1003 }, { } },
		{ "a method called on its own object through an argument",
			c + "int f() { C a = new C(5); int r = a.add(a); delete a; return r; }\n",
			"55", { 1005 }, { } },
		{ "a method that deletes its own object fails when the call leaves it",
			c + "int f() { C a = new C(6); a.kill(); return 1; }\n",
			"log: UserClass::get_object(): object is NULL\n", { 1006 }, { } },
		{ "a method that deletes another object of its class goes on",
			c + "int f() { C a = new C(6); C b = new C(7); int r = a.kill_other(b); r = r * 10 + a.v; delete a; return r; }\n",
			"77", { 1007, 1007 }, { } },
	};
	run_note_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

TEST(MethodCallTest, RecursionAcrossObjects) {
	const char *ring =
		"class N {\n"
		"	int v; int hits; N next;\n"
		"	N(int a) { v = a; hits = 0; }\n"
		"	~N() { note(v); }\n"
		"	int sum(int d) { hits++; if(d == 0) return v; return v + next.sum(d - 1) * 10; }\n"
		"	int count(int n) { hits++; if(n > 0) count(n - 1); return hits; }\n"
		"	int fact(int n) { if(n <= 1) return v; return n * fact(n - 1); }\n"
		"};\n";
	std::string r = ring;
	NoteCase cases[] = {
		{ "two objects call each other in turn",
			r + "int f() { N a = new N(1); N b = new N(2); a.next = b; b.next = a; int s = a.sum(5);\n"
				"	int r = s * 100 + a.hits * 10 + b.hits; a.next = 0; b.next = 0; return r; }\n",
			"21212133", { }, { 1, 2 } },
		{ "members changed deep in a recursion on one object are kept",
			r + "int f() { N a = new N(1); int r = a.count(6); return r * 10 + a.hits; }\n",
			"77", { }, { 1 } },
		{ "recursion on one object with locals",
			r + "int f() { N a = new N(2); return a.fact(5); }\n",
			"240", { }, { 2 } },
	};
	run_note_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* An object held by a member is collected once its last reference goes: the
 * collection after the run (delete runs its own destructor at once), in the
 * same order whichever way the member was set.
 */
TEST(MethodCallTest, MemberObjectsAndDestructorTiming) {
	const char *holder =
		"class D { int id; D(int i) { id = i; } ~D() { note(id); } };\n"
		"class H {\n"
		"	D d; int n;\n"
		"	~H() { note(-1); }\n"
		"	void set(int i) { d = new D(i); note(100 + i); }\n"
		"	void drop() { d = 0; note(50); }\n"
		"	D get() { return d; }\n"
		"	int replace_in_call(int i) { set(i); note(200 + i); return d.id; }\n"
		"};\n";
	std::string h = holder;
	NoteCase cases[] = {
		{ "a member replaced in two calls",
			h + "int f() { H h = new H(); h.set(1); note(10); h.set(2); note(20); delete h; note(30); return 0; }\n",
			"0", { 101, 10, 102, 20, -1, 30, 1, 2 }, { } },
		{ "a member dropped inside a method",
			h + "int f() { H h = new H(); h.set(3); h.drop(); note(40); delete h; return 0; }\n",
			"0", { 103, 50, 40, -1, 3 }, { } },
		{ "a reference taken out of the object outlives the member",
			h + "int f() { H h = new H(); h.set(4); D k = h.get(); h.drop(); note(60); k = 0; note(70); delete h; return 0; }\n",
			"0", { 104, 50, 60, 70, -1, 4 }, { } },
		{ "a member replaced by a nested method call",
			h + "int f() { H h = new H(); h.set(5); int r = h.replace_in_call(6); note(80); delete h; return r; }\n",
			"6", { 105, 106, 206, 80, -1, 5, 6 }, { } },
		// the member's last value is still held by a value-stack slot above
		// the top, which keeps it to the end
		{ "the last reference dropped after a method call",
			h + "int f() { H h = new H(); int r = h.replace_in_call(9); h = 0; note(95); return r; }\n",
			"9", { 109, 209, 95, -1 }, { 9 } },
		{ "an object kept only by a member of a global object",
			h + "H g = new H();\nint f() { g.set(7); note(90); g.set(8); note(91); return 0; }\n",
			"0", { 107, 90, 108, 91, 7 }, { -1, 8 } },
	};
	run_note_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* Members of every kind go into the slots and back, also when a member
 * changes kind inside the method and when two objects alternate.
 */
TEST(MethodCallTest, MembersOfEveryKind) {
	const char *kinds =
		"class D { int id; D(int i) { id = i; } ~D() { note(id); } };\n"
		"class K {\n"
		"	int i; float f; string s; vec3 v; D d; int any;\n"
		"	K(int a) { i = a; f = 1.5; s = \"k\"; v = vec3(1.0,2.0,3.0); d = new D(a); any = 0; }\n"
		"	int step(int k) { i += k; f = f * 2.0; s = s + \"a\"; v = v + vec3(1.0,0.0,0.0); d = new D(i); any = (k % 2) ? 2.5 : \"x\"; return i; }\n"
		"	int check() { return i * 1000 + int(f) * 100 + strlen(s) * 10 + int(v.x); }\n"
		"};\n";
	std::string k = kinds;
	NoteCase cases[] = {
		{ "one object, three calls",
			k + "int f() { K a = new K(1); a.step(1); a.step(2); a.step(3); return a.check(); }\n",
			"8244", { 1, 2, 4 }, { 7 } },
		{ "two objects alternating",
			k + "int f() { K a = new K(1); K b = new K(5); for(int j = 0; j < 3; j++) { a.step(1); b.step(2); } return a.check() * 100000 + b.check(); }\n",
			"524412244", { 1, 5, 2, 7, 3, 9 }, { 4, 11 } },
	};
	run_note_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

TEST(MethodCallTest, DerivedMembers) {
	const char *derived =
		"class B { int b; B() { b = 1; } int getb() { return b; } int bump() { b += 10; return total(); } int total() { return b; } };\n"
		"class D : B { int d; D() { d = 2; } int total() { return b * 100 + d; } int both() { b += 1; d += 2; return getb() * 100 + d; } };\n"
		"class E : D { int e; E() { e = 3; } int total() { return (b * 100 + d) * 10 + e; } int all() { e += both(); return e; } };\n";
	std::string d = derived;
	NoteCase cases[] = {
		{ "members of both levels changed in a derived method",
			d + "int f() { D o = new D(); int r = o.both(); r = r * 100 + o.both(); return r; }\n",
			"20706", { }, { } },
		{ "a base method reaching an override",
			d + "int f() { D o = new D(); int r = o.bump(); return r * 10 + o.getb(); }\n",
			"11031", { }, { } },
		{ "three levels",
			d + "int f() { E o = new E(); int r = o.all(); return r * 1000 + o.bump(); }\n",
			"219247", { }, { } },
		{ "a derived object used through its base",
			d + "int f() { B o = new D(); o.bump(); return o.total(); }\n",
			"1102", { }, { } },
	};
	run_note_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* Native code called from a method runs script code that enters the same
 * object or another one; the method's members must be as it left them.
 */
TEST(MethodCallTest, NativeCallbacksReenter) {
	const char *source =
		"class C {\n"
		"	int v;\n"
		"	C(int a) { v = a; }\n"
		"	int get() { return v; }\n"
		"	int add(int a) { v += a; return v; }\n"
		"	int outer(int a) { v += 1; int r = reenter(a); return v * 1000 + r; }\n"
		"};\n"
		"C g = new C(10);\n"
		"C h = new C(20);\n"
		"int mode = 0;\n"
		"int inner(int a) { if(mode == 0) return g.add(a); return h.add(a); }\n"
		"int f() { mode = 0; int x = g.outer(5); mode = 1; int y = g.outer(7); return (x - 16000) * 100000 + (y - 17000) * 100 + h.get() - 27; }\n";
	methodCallNotes.clear();
	Interpreter interpreter;
	Loaded loaded = method_call_load_source(interpreter,source);
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	// g: 10 -> outer +1 = 11, inner adds 5 -> 16 returns 16: x = 16016
	// g: 16 -> 17, inner on h: 27 returns 27: y = 17027
	EXPECT_EQ(result_of(interpreter,"f"),"1602700");
}

/* A state saved by native code while a method runs: the restored program
 * has the object's members as they were when the method was entered (the
 * running method's changes live in the class's slots until it leaves), and
 * the original goes on with them.
 */
Buffer *snapshot_buffer = nullptr;

int snapshot() {
	Interpreter *interpreter = Interpreter::get();
	if(interpreter == nullptr || snapshot_buffer == nullptr) return -1;
	return interpreter->saveState(*snapshot_buffer);
}

/* A saved state restored from the buffer's start; the log is the failure's
 * message. A fresh interpreter first gets the natives in the order the
 * saving one got them: snapshot when it had it, then those of load_source.
 */
enum Natives { NATIVES_BOUND, NATIVES_OF_LOAD, NATIVES_WITH_SNAPSHOT };

testing::AssertionResult restore_state(Interpreter &interpreter,Buffer &buffer,Natives natives) {
	if(natives == NATIVES_WITH_SNAPSHOT) interpreter.addExternFunction("snapshot",MakeExternFunction(snapshot));
	if(natives != NATIVES_BOUND) {
		interpreter.addExternFunction("note",MakeExternFunction(methodCallNote));
		interpreter.addExternFunction("reenter",MakeExternFunction(reenter));
	}
	buffer.seekSet(0);
	testing::internal::CaptureStderr();
	int restored = interpreter.restoreState(buffer);
	std::string log = testing::internal::GetCapturedStderr();
	if(restored == 1) return testing::AssertionSuccess();
	return testing::AssertionFailure() << "restoreState() gave " << restored << "\n" << log;
}

TEST(MethodCallTest, StateSavedInsideAMethod) {
	const char *source =
		"class W {\n"
		"	int ticks; int base;\n"
		"	W(int b) { base = b; ticks = 0; }\n"
		"	int run() { ticks += 4; base += 1; int saved = snapshot(); ticks += 1; return saved; }\n"
		"	int get() { return base * 100 + ticks; }\n"
		"};\n"
		"W w = new W(7);\n"
		"W other = new W(5);\n"
		"int f() { return w.get() * 1000 + other.get(); }\n"
		"int g() { return w.run(); }\n";
	Buffer buffer;
	snapshot_buffer = &buffer;
	Interpreter first;
	first.addExternFunction("snapshot",MakeExternFunction(snapshot));
	Loaded loaded = method_call_load_source(first,source);
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(result_of(first,"g"),"1");
	EXPECT_EQ(result_of(first,"f"),"805500");
	snapshot_buffer = nullptr;
	
	Interpreter second;
	ASSERT_TRUE(restore_state(second,buffer,NATIVES_WITH_SNAPSHOT));
	EXPECT_EQ(result_of(second,"f"),"700500");
	EXPECT_EQ(result_of(second,"g"),"-1");
	EXPECT_EQ(result_of(second,"f"),"805500");
}

/* A method writing a member of another object of its class (or of a class
 * sharing a level with it) reads the right-hand side, the indices and the
 * reference arguments in its own object, not in the object it writes.
 */
TEST(MethodCallTest, WritesToAnotherObjectReadTheOwnMembers) {
	const char *classes =
		"class B { int b; B() { b = 0; } int getb() { return b; } };\n"
		"class C : B {\n"
		"	int v; int a[3]; vec3 p; C m;\n"
		"	C(int x) { v = x; b = x + 100; a[0] = x; a[1] = x * 2; a[2] = x * 3; p = vec3(x,x,x); }\n"
		"	int get() { return v; }\n"
		"	void bump(int &r) { r = r + 1000; }\n"
		"	int id(int x) { return x; }\n"
		"};\n"
		"class D : B { int d; D(int x) { d = x; b = x + 200; } int give(B o) { o.b = b; return o.b; } };\n"
		"C make(int x) { C c = new C(x); c.m = new C(x * 7); return c; }\n";
	std::string c = classes;
	// each method runs on an object made with 3 and writes one made with 10
	struct Form { const char *name; const char *body; const char *expected; };
	Form forms[] = {
		{ "plain assignment", "o.v = v; return o.v;", "3" },
		{ "assignment of a sum with the other's member", "o.v = v + o.v; return o.v;", "13" },
		{ "+=", "o.v += v; return o.v;", "13" },
		{ "-=", "o.v -= v; return o.v;", "7" },
		{ "*=", "o.v *= v; return o.v;", "30" },
		{ "/=", "o.v /= v; return o.v;", "3" },
		{ "%=", "o.v %= v; return o.v;", "1" },
		{ "<<=", "o.v <<= v; return o.v;", "80" },
		{ ">>=", "o.v >>= v - 2; return o.v;", "5" },
		{ "&=", "o.v &= v; return o.v;", "2" },
		{ "^=", "o.v ^= v; return o.v;", "9" },
		{ "|=", "o.v |= v; return o.v;", "11" },
		{ "++ leaves the own members alone", "o.v++; return o.v * 100 + v;", "1103" },
		{ "array element from an own element", "o.a[i] = a[i]; return o.a[1];", "6" },
		{ "array element += an own element", "o.a[1] += a[2]; return o.a[1];", "29" },
		{ "array element at an own index", "o.a[v - 3] = 7; return o.a[0] * 100 + a[0];", "703" },
		{ "vector component", "o.p.y = v; return int(o.p.y);", "3" },
		{ "vector component +=", "o.p.y += v; return int(o.p.y);", "13" },
		{ "vector element", "o.p[2] = v; return int(o.p.z);", "3" },
		{ "a call on the own object", "o.v = get() * 10; return o.v;", "30" },
		{ "this", "o.v = this.v + 1; return o.v;", "4" },
		{ "a member of the base level", "o.b = b; return o.b;", "103" },
		{ "a method of the base level", "o.b = getb() + 1; return o.b;", "104" },
		{ "a member of a member object", "o.m.v = v; return o.m.v;", "3" },
		{ "a whole array", "o.a = a; a[0] = 55; return o.a[0];", "55" },
		{ "an argument", "return o.id(v);", "3" },
		{ "a reference argument", "o.bump(v); return v * 100 + o.v;", "100310" },
		{ "an argument of a member object's method", "return o.m.id(v);", "3" },
		{ "a read at an own index", "return o.a[v - 1];", "30" },
		{ "the object itself", "o = this; o.v += v; return v;", "6" },
		{ "a member object's method as a statement", "o.m.v = 0; o.m.bump(v); return v * 10000 + o.m.v;", "10030000" },
	};
	for(const Form &form : forms) {
		std::string source = c;
		source.insert(source.find("	int get()"),std::string("	int method(C o) { int i = 1; ") + form.body + " }\n");
		source += "int f() { C x = make(3); C y = make(10); return x.method(y); }\n";
		NoteCase cases[] = { { form.name, source, form.expected, { }, { } } };
		run_note_cases(cases,1);
	}
	NoteCase cases[] = {
		{ "a class sharing only the base level",
			c + "int f() { D d = new D(5); C o = make(10); return d.give(o) * 1000 + o.b; }\n",
			"205205", { }, { } },
		// objects of other classes and writes outside methods are not touched
		{ "outside a method",
			c + "int v = 4;\nint f() { C o = make(10); o.v += v; o.a[1] = v; return o.v * 100 + o.a[1]; }\n",
			"1404", { }, { } },
		{ "an operator function writing a new object",
			"class P { int v; P(int x) { v = x; } P operator+(P a,P b) { P r = new P(0); r.v = a.v + b.v; return r; } };\n"
				"int f() { P a = new P(2); P b = new P(5); P c = a + b; return c.v; }\n",
			"7", { }, { } },
	};
	run_note_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* wait inside a method: the call returns the value given to wait, the
 * object is left meanwhile (others of the class may be entered), and
 * runWaits enters it again for the rest of the method. Each step is a call
 * by name or "w" for runWaits; the results are compared in order, and the
 * stack is empty and nothing waits at the end.
 */
struct WaitCase {
	const char *name;
	std::string source;
	std::vector<std::string> steps;
	std::vector<std::string> expected;
};

void run_wait_cases(const WaitCase *cases,int num) {
	int plain = InterpreterVM::plain_steps;
	for(int i = 0; i < num; i++) {
		for(int steps = 0; steps < 2; steps++) {
			SCOPED_TRACE(std::string(cases[i].name) + (steps ? " (plain steps)" : " (decoded steps)"));
			InterpreterVM::plain_steps = steps;
			Interpreter interpreter;
			Loaded loaded = method_call_load_source(interpreter,cases[i].source);
			ASSERT_EQ(loaded.ok,1) << loaded.log;
			std::vector<std::string> results;
			for(const std::string &step : cases[i].steps) {
				if(step != "w") {
					results.push_back(result_of(interpreter,step.c_str()));
					continue;
				}
				testing::internal::CaptureStderr();
				int ok = interpreter.runWaits();
				std::string log = testing::internal::GetCapturedStderr();
				results.push_back(ok ? "1" : "log: " + log.substr(0,log.find('\n') + 1));
			}
			EXPECT_EQ(results,cases[i].expected);
			EXPECT_EQ(interpreter.getStack(),0);
			EXPECT_EQ(interpreter.get_waits().size(),0);
		}
	}
	InterpreterVM::plain_steps = plain;
}

const char *const waiter =
	"class C {\n"
	"	int v; int a[2];\n"
	"	C(int x) { v = x; a[0] = x; a[1] = 0; }\n"
	"	int run() { v += 1; a[1] = v; wait v; v += 10; a[1] += 1; return v; }\n"
	"	int loop(int n) { int k = 0; for(int i = 0; i < n; i++) { v++; k += v; wait k; } return k * 100 + v; }\n"
	"	int outer(C o) { v += 1; int r = o.run(); return r * 100 + v; }\n"
	"	int own() { v += 5; int r = run(); return r + v; }\n"
	"	int get() { return v * 100 + a[0] * 10 + a[1]; }\n"
	"	int touch() { v += 1000; return v; }\n"
	"};\n"
	"class E : C { int e; E(int x) { v = x; e = x * 2; } int run() { e += v; wait e; e += 1; return e; } int gete() { return e; } };\n";

TEST(MethodCallTest, WaitInsideAMethod) {
	std::string w = waiter;
	WaitCase cases[] = {
		{ "the rest runs with the object's members",
			w + "C c = new C(3);\nint r = 0;\nint f() { r = c.run(); return r; }\nint check() { return c.get() * 100 + r; }\n",
			{ "f", "check", "w", "check" },
			{ "4", "43400", "1", "143514" } },
		{ "another object of the class entered meanwhile",
			w + "C c = new C(3);\nC d = new C(7);\nint r = 0;\nint f() { r = c.run(); return r; }\n"
				"int other() { d.touch(); return d.run(); }\nint check() { return c.get() * 100000 + d.get(); }\n",
			{ "f", "other", "check", "w", "check" },
			{ "4", "1008", "43501878", "1", "143602879" } },
		{ "waiting again in a loop",
			w + "C c = new C(1);\nint r = 0;\nint f() { r = c.loop(3); return r; }\nint check() { return r; }\n",
			{ "f", "w", "w", "w", "check" },
			{ "2", "1", "1", "1", "904" } },
		{ "a method of another object waits inside a method",
			w + "C c = new C(1);\nC d = new C(5);\nint f() { return c.outer(d); }\nint check() { return c.get() * 10000 + d.get(); }\n",
			{ "f", "check", "w", "check" },
			{ "6", "2100656", "1", "2101657" } },
		{ "a method of the own object waits",
			w + "C c = new C(2);\nint r = 0;\nint f() { r = c.own(); return r; }\nint check() { return r * 10000 + c.get(); }\n",
			{ "f", "w", "check" },
			{ "8", "1", "361829" } },
		{ "a derived class",
			w + "E e = new E(4);\nint r = 0;\nint f() { r = e.run(); return r; }\nint check() { return r * 100 + e.gete(); }\n",
			{ "f", "w", "check" },
			{ "12", "1", "1313" } },
		{ "inside a script thread",
			w + "C c = new C(3);\nint r = 0;\nint worker() { r = c.loop(2); return 0; }\nint f() { thread(\"worker\"); return 0; }\nint check() { return r * 1000 + c.get(); }\n",
			{ "f", "check", "w", "w", "check" },
			{ "0", "430", "1", "1", "905530" } },
		{ "an error in an earlier group drops the waiting method",
			w + "C c = new C(3);\nint bad() { wait 0; int z = 0; return 1 / z; }\nint f() { return c.run(); }\nint g() { return c.get(); }\nint h() { return c.touch(); }\n",
			{ "bad", "f", "w", "g", "h" },
			{ "0", "4", "log: Variable::div(): division by zero\n", "434", "1004" } },
		{ "the object deleted while the method waits",
			w + "C c = new C(3);\nint f() { return c.run(); }\nint g() { delete c; return 1; }\nint h() { C d = new C(2); return d.touch(); }\n",
			{ "f", "g", "w", "h" },
			{ "4", "1", "log: UserClass::set_object(): object is NULL\n", "1002" } },
	};
	run_wait_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* A state saved while a method waits restores with the object left and the
 * method's rest still to come.
 */
TEST(MethodCallTest, StateSavedWhileAMethodWaits) {
	std::string source = std::string(waiter) +
		"C c = new C(3);\nC d = new C(8);\nint r = 0;\nint f() { r = c.run(); return r; }\nint check() { return c.get() * 100000 + d.get() * 100 + r; }\n";
	Interpreter first;
	Loaded loaded = method_call_load_source(first,source);
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(result_of(first,"f"),"4");
	Buffer buffer;
	ASSERT_EQ(first.saveState(buffer),1);
	EXPECT_EQ(first.runWaits(),1);
	EXPECT_EQ(result_of(first,"check"),"143588014");
	
	Interpreter second;
	ASSERT_TRUE(restore_state(second,buffer,NATIVES_OF_LOAD));
	EXPECT_EQ(result_of(second,"check"),"43488000");
	EXPECT_EQ(second.runWaits(),1);
	EXPECT_EQ(result_of(second,"check"),"143588014");
	EXPECT_EQ(second.getStack(),0);
	EXPECT_EQ(second.get_waits().size(),0);
}

/* Each case in the four ways: decoded steps or not, methods that touch only
 * their members entered with those members or fully.
 */
void run_subset_cases(const NoteCase *cases,int num) {
	int subsets = UserClass::member_subsets;
	for(int i = 0; i < num; i++) {
		std::string logs[2];
		for(int mode = 0; mode < 2; mode++) {
			SCOPED_TRACE(std::string(cases[i].name) + (mode ? " (full entering)" : " (members named)"));
			UserClass::member_subsets = (mode == 0);
			run_note_cases(&cases[i],1);
			Interpreter interpreter;
			Loaded loaded = method_call_load_source(interpreter,cases[i].source);
			ASSERT_EQ(loaded.ok,1) << loaded.log;
			logs[mode] = full_log_of(interpreter);
			methodCallNotes.clear();
		}
		UserClass::member_subsets = subsets;
		EXPECT_EQ(logs[0],logs[1]) << cases[i].name;
	}
	UserClass::member_subsets = subsets;
}

const char *const ten =
	"class T {\n"
	"	int x0; int x1; int x2; int x3; int x4; int x5; int x6; int x7; int x8; int x9;\n"
	"	T(int a) { x0 = a; x1 = 1; x2 = 2; x3 = 3; x4 = 4; x5 = 5; x6 = 6; x7 = 7; x8 = 8; x9 = 9; }\n"
	"	~T() { note(x0); }\n"
	"	int step(int a) { x0 += a; return x0 + x9; }\n"
	"	int pick(int k) { int r = 0; if(k == 1) r = x1; else if(k == 5) r = x5; else r = x8 * 10; return r; }\n"
	"	int loop(int n) { int s = 0; for(int i = 0; i < n; i++) { s += x2; x3++; } return s + x3; }\n"
	"	int sum() { return x0 + x1 + x2 + x3 + x4 + x5 + x6 + x7 + x8 + x9; }\n"
	"	int bad(int k) { x0 += 100; x4 = 40; return x1 / k; }\n"
	"	int told() { return note(sum()); }\n"
	"	int both(T o) { return step(1) * 1000 + o.step(2); }\n"
	"};\n";

TEST(MethodCallTest, MethodsTouchingOnlyTheirMembers) {
	std::string t = ten;
	NoteCase cases[] = {
		{ "a method reads members the caller changed",
			t + "int f() { T o = new T(0); o.x9 = 20; int r = o.step(3); o.x0 = 50; o.x1 = 0; r = r * 1000 + o.step(1); return r * 100 + o.pick(1) * 10 + o.sum() % 10; }\n",
			"2307106", { }, { 51 } },
		{ "members written by such a method are seen by a full one",
			t + "int f() { T o = new T(2); o.step(5); o.loop(3); return o.told(); }\n",
			"55", { 55 }, { 7 } },
		{ "two objects of the class in turn",
			t + "int f() { T a = new T(1); T b = new T(10); int r = 0; for(int i = 0; i < 3; i++) { r = r * 10 + a.step(1) % 10; b.step(i); } return r * 1000 + b.sum(); }\n",
			"123058", { }, { 4, 13 } },
		{ "a method of the class calls them on its own object and another one",
			t + "int f() { T a = new T(1); T b = new T(10); int r = a.both(b); return r * 10 + a.x0 + b.x0; }\n",
			"110224", { }, { 2, 12 } },
		{ "a global function calls them from inside a method",
			t + "int g(T a,T b) { return a.step(1) * 100 + b.pick(5); }\n"
				"class U { T t; U(T a) { t = a; } int run(T b) { int r = g(t,b); return r * 10 + t.x0; } };\n"
				"int f() { T a = new T(1); T b = new T(3); U u = new U(a); return u.run(b); }\n",
			"11052", { }, { 2, 3 } },
		{ "a method calls a global function that calls them on its object and another one",
			"class S { int x0; int x1; int x2; S(int a) { x0 = a; x1 = a * 2; x2 = 5; }\n"
			"	int step(int a) { x0 += a; return x0 + x2; }\n"
			"	int pick() { return x1; }\n"
			"	int outer(int k) { x0 += 10; int r = hop(k); return r * 100 + x0; }\n"
			"};\n"
			"S ga; S gb;\n"
			"int hop(int k) { return ga.step(k) * 100 + gb.pick(); }\n"
			"int f() { ga = new S(1); gb = new S(3); int r = ga.outer(2); return r * 10 + gb.step(1) % 10; }\n",
			"1806139", { }, { } },
		{ "a failure inside such a method keeps what it changed",
			t + "int f() { T o = new T(1); T p = new T(2); o.bad(0); return 0; }\n"
				"int g() { return 0; }\n",
			"log: Variable::div(): division by zero\n", { }, { 101, 2 } },
		{ "members of other kinds and an object member",
			"class D { int id; D(int i) { id = i; } ~D() { note(id); } };\n"
			"class K { float f; string s; vec3 v; D d; int n;\n"
			"	K() { f = 1.5; s = \"k\"; v = vec3(1.0,2.0,3.0); n = 0; }\n"
			"	int grow() { f = f * 2.0; s = s + \"ab\"; v = v + v; n++; return n; }\n"
			"	int look() { return int(f) * 1000 + strlen(s) * 100 + int(v.z) * 10 + n; }\n"
			"	void hold(int i) { d = new D(i); }\n"
			"};\n"
			"int f() { K k = new K(); k.grow(); k.grow(); int r = k.look(); k.hold(7); k.grow(); k.hold(8); note(1); k.grow(); return r * 10000 + k.look(); }\n",
			"66245384", { 1, 7 }, { 8 } },
		{ "the object dropped after such a method",
			t + "int f() { T o = new T(4); int r = o.step(1); o = 0; note(95); T p = new T(6); r = r * 100 + p.step(1); p = 0; note(96); return r; }\n",
			"1416", { 95, 96, 5 }, { 7 } },
		{ "the object dropped after a loop of such calls",
			t + "int f() { T o = new T(4); int r = 0; for(int i = 0; i < 3; i++) r += o.step(1); o = 0; note(95); return r; }\n",
			"45", { 95 }, { 7 } },
		// calls on another object take the places that held the first one
		{ "the object dropped after calls on another one",
			t + "int f() { T o = new T(4); int r = 0; for(int i = 0; i < 3; i++) r += o.step(1); T p = new T(1);\n"
				"	r = r * 100 + p.step(1); r = r * 100 + p.step(1); o = 0; note(95); return r; }\n",
			"451112", { 95, 7 }, { 3 } },
		{ "a method deleting its object between such calls",
			t + "class V { T t; V() { t = new T(3); } int swap() { int r = t.step(1); delete t; t = new T(8); return r * 100 + t.step(2); } };\n"
				"int f() { V v = new V(); return v.swap(); }\n",
			"1319", { 4 }, { 10 } },
	};
	run_subset_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* A derived class: its methods and the base's, also through a base
 * reference, are entered fully; the base's own objects take the short way.
 */
TEST(MethodCallTest, DerivedClassesAndMemberSubsets) {
	const char *derived =
		"class B { int b; int c; B() { b = 1; c = 5; } int get() { return b; } int inc() { b += 1; return b + c; } };\n"
		"class D : B { int d; D() { d = 2; } int get() { return b * 100 + d; } int incd() { d += 3; return d; } };\n";
	std::string d = derived;
	NoteCase cases[] = {
		{ "the override through a base reference",
			d + "int f() { B o = new D(); B p = new B(); int r = o.inc() * 100 + o.get(); r = r * 100 + p.inc(); return r * 10 + p.get(); }\n",
			"902072", { }, { } },
		{ "a derived method between base methods",
			d + "int f() { D o = new D(); o.inc(); int r = o.incd(); r = r * 10 + o.inc(); return r * 1000 + o.get(); }\n",
			"58305", { }, { } },
	};
	run_subset_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* A state saved inside a full method after one that touched only its
 * members: the record holds what the short one wrote back.
 */
TEST(MethodCallTest, StateSavedAfterAShortMethod) {
	const char *source =
		"class W {\n"
		"	int ticks; int base; int spare;\n"
		"	W(int b) { base = b; ticks = 0; spare = 9; }\n"
		"	int tick() { ticks += 2; return ticks; }\n"
		"	int run() { ticks += 4; int saved = snapshot(); ticks += 1; return saved; }\n"
		"	int get() { return base * 100 + ticks * 10 + spare; }\n"
		"};\n"
		"W w = new W(7);\n"
		"int f() { return w.get(); }\n"
		"int g() { w.tick(); return w.run(); }\n";
	int subsets = UserClass::member_subsets;
	for(int mode = 0; mode < 2; mode++) {
		SCOPED_TRACE(mode ? "full entering" : "members named");
		UserClass::member_subsets = (mode == 0);
		Buffer buffer;
		snapshot_buffer = &buffer;
		Interpreter first;
		first.addExternFunction("snapshot",MakeExternFunction(snapshot));
		Loaded loaded = method_call_load_source(first,source);
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		EXPECT_EQ(result_of(first,"g"),"1");
		EXPECT_EQ(result_of(first,"f"),"779");
		snapshot_buffer = nullptr;
		Interpreter second;
		ASSERT_TRUE(restore_state(second,buffer,NATIVES_WITH_SNAPSHOT));
		EXPECT_EQ(result_of(second,"f"),"729");
		EXPECT_EQ(result_of(second,"g"),"-1");
	}
	UserClass::member_subsets = subsets;
}

/* callucf keeps, per call site, the class of the object it saw last and the
 * function found through it. One site seeing objects of several classes in
 * turn, of a class that does not fit and values that are no object must
 * give what finding them again each time gives.
 */
const char *const sites =
	"class B { int b; B() { b = 1; } int get() { return b; } int inc(int k) { b += k; return b; } };\n"
	"class D : B { int d; D() { d = 7; } int get() { return b * 10 + d; } };\n"
	"class E : B { int e; E() { e = 3; } int inc(int k) { b += k * 2; e++; return b + e; } };\n"
	"class Q { int q; Q() { q = 4; } int get() { return q; } };\n"
	"int via(B o) { return o.get(); }\n"
	"int bump(B o,int k) { return o.inc(k); }\n";

TEST(MethodCallTest, CallSitesSeeSeveralClasses) {
	std::string s = sites;
	NoteCase cases[] = {
		{ "one site sees a base, a derived and another derived object in turn",
			s + "int f() { B x = new B(); B y = new D(); B z = new E(); int r = 0;\n"
				"	for(int i = 0; i < 2; i++) { r = r * 1000 + bump(x,1) * 100 + bump(z,1) % 10 * 10 + bump(y,1); note(via(y)); note(via(x)); note(via(z)); }\n"
				"	return r; }\n",
			"272303", { 27, 2, 3, 37, 3, 5 }, { } },
		{ "a site that saw a derived object is given a number",
			s + "int f() { B y = new D(); via(y); via(y); return via(5); }\n",
			"log: Interpreter::run(): \"int: 5\" is not a user class\n", { }, { } },
		{ "a site sees the override after the base many times",
			s + "int f() { B x = new B(); int r = 0; for(int i = 0; i < 5; i++) r += via(x); B y = new D(); return r * 1000 + via(y); }\n",
			"5017", { }, { } },
	};
	run_subset_cases(cases,sizeof(cases) / sizeof(cases[0]));
	
	// an object of a class that does not fit, after the site saw a fitting one
	for(int steps = 0; steps < 2; steps++) {
		SCOPED_TRACE(steps ? "plain steps" : "decoded steps");
		int plain = InterpreterVM::plain_steps;
		InterpreterVM::plain_steps = steps;
		Interpreter interpreter;
		Loaded loaded = method_call_load_source(interpreter,s + "int f() { B x = new B(); via(x); via(x); Q q = new Q(); return via(q); }\n");
		InterpreterVM::plain_steps = plain;
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		InterpreterVM::plain_steps = steps;
		std::string log = full_log_of(interpreter);
		InterpreterVM::plain_steps = plain;
		EXPECT_NE(log.find("\"Q 0x# (3:0:0)\" is not a suitable user class"),std::string::npos) << log;
	}
}

/* The kept lookups must be made again when the program changes under a
 * site: code compiled while it runs, a saved state restored, the program
 * compiled again with a class's method replaced (same code size).
 */
TEST(MethodCallTest, CallSitesAfterTheProgramChanges) {
	const char *first =
		"class B { int b; B() { b = 1; } int get() { return b * 2; } };\n"
		"class D : B { int d; D() { d = 7; } int get() { return b * 10 + d; } };\n"
		"B g = new B(); B h = new D();\n"
		"int via(B o) { return o.get(); }\n"
		"int f() { g.b += 1; return via(g) * 1000 + via(h); }\n";
	std::string second = first;
	second.replace(second.find("b * 2"),5,"b * 3");
	int subsets = UserClass::member_subsets;
	for(int mode = 0; mode < 2; mode++) {
		SCOPED_TRACE(mode ? "full entering" : "members named");
		UserClass::member_subsets = (mode == 0);
		Interpreter interpreter;
		Loaded loaded = method_call_load_source(interpreter,first);
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		EXPECT_EQ(result_of(interpreter,"f"),"4017");
		
		// code compiled between calls, calling through the same site
		int index = interpreter.addExpression("via(h) * 100 + via(g)");
		ASSERT_NE(index,-1);
		EXPECT_EQ(interpreter.runExpression(index).getInt(),1704);
		EXPECT_EQ(result_of(interpreter,"f"),"6017");
		
		// a saved state restored between calls
		Buffer buffer;
		ASSERT_EQ(interpreter.saveState(buffer),1);
		EXPECT_EQ(result_of(interpreter,"f"),"8017");
		ASSERT_TRUE(restore_state(interpreter,buffer,NATIVES_BOUND));
		EXPECT_EQ(result_of(interpreter,"f"),"8017");
		EXPECT_EQ(result_of(interpreter,"f"),"10017");
		
		// the program compiled again with the base's method replaced (the
		// native functions stay bound)
		loaded = load_text(interpreter,"method",second);
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		EXPECT_EQ(result_of(interpreter,"f"),"6017");
	}
	UserClass::member_subsets = subsets;
}

} // namespace

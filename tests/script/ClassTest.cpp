// Script classes end to end: constructors with arguments, member access,
// inheritance and overrides reached through a base reference, operator
// functions, destructors on clear and on garbage collection, and the
// compile errors of class declarations and member access.

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "base/CRC32.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"

#include "ScriptCaseUtil.h"

namespace {

// what the scripts' note() calls saw, in order
std::vector<int> classNotes;

// Scripts reach this as note(). The list is shared by the tests in this file, so a test that
// checks it clears it first; because values are appended, the list's order is the order in which
// destructors and statements ran. The 0 returned is just a value for the script call.
int classNote(int value) {
	classNotes.push_back(value);
	return 0;
}

using namespace script_cases;

// The cache test takes both its source path and its cache path from here and removes both files at
// its end.
std::string class_temp_path(const std::string &name) {
	return script_cases::temp_path("class",name);
}

// note() is registered before the text is loaded, because the compiler has to resolve the name in
// the destructors that call it. Nothing is asserted here: the caller gets the load flag and the
// log and decides whether a failed load is what it wanted.
Loaded class_load_source(Interpreter &interpreter,const std::string &source) {
	interpreter.addExternFunction("note",MakeExternFunction(classNote));
	return load_text(interpreter,"class",source);
}

// Passing class_load_source as the loader gives the table-driven cases the same note() binding as
// the tests that load by hand.
void class_run_cases(const Case *cases,int num) {
	script_cases::run_cases(cases,num,class_load_source);
}

// the logged load error must contain the message
void expect_load_error(const char *source,const char *message) {
	// One test calls this helper many times, so the trace prints the script text to show which
	// call a failure belongs to.
	SCOPED_TRACE(source);
	Interpreter interpreter;
	Loaded loaded = class_load_source(interpreter,source);
	EXPECT_EQ(loaded.ok,0);
	// A substring search lets the log carry other text around the message. Messages passed with a
	// closing newline also pin where the message ends.
	EXPECT_NE(loaded.log.find(message),std::string::npos) << loaded.log;
}

// Square's constructor leaves id alone, so an id of 1 in a Square proves that the Shape
// constructor ran. Big has no area() of its own and sets side itself, and name() exists in Shape
// alone, so calling it on a derived object tests dispatch from inside a base method. The text is
// put in front of other sources, so a change here alters the numbers expected in both
// VirtualDispatch and RestoredFromCache.
const char *const classShapes =
	"class Shape {\n"
	"	int id;\n"
	"	Shape() { id = 1; }\n"
	"	int area() { return 0; }\n"
	"	int name() { return 100 + area(); }\n"
	"};\n"
	"class Square : Shape {\n"
	"	int side;\n"
	"	Square(int s) { side = s; }\n"
	"	int area() { return side * side; }\n"
	"};\n"
	"class Big : Square {\n"
	"	Big() { side = 10; }\n"
	"};\n";

}

/* Construction and member access from outside the class.
 */
TEST(ClassTest,ConstructorsAndMembers) {
	// Many results pack several values into decimal places, so a wrong digit points at the part
	// that failed. In "member array", size 3 gives 3000, then 1 * 100, 4 * 10 and 7 give 3147. In
	// "member array method and assignment", n is 1 before the assignment, and afterwards the size
	// is 2 and element 1 is 9, giving 100 + 20 + 9 = 129.
	static const Case cases[] = {
		{ "constructor with arguments",
			"class P { int x; int y; P(int a,int b) { x = a; y = b; } };\n"
			"int f() { P p = new P(3,4); return p.x * 10 + p.y; }\n", "34" },
		{ "constructor overloads by count",
			"class P { int x; P() { x = 7; } P(int a) { x = a; } };\n"
			"int f() { P a = new P(); P b = new P(2); return a.x * 10 + b.x; }\n", "72" },
		{ "default argument of a constructor",
			"class P { int x; P(int a,int b = 5) { x = a + b; } };\n"
			"int f() { P p = new P(1); return p.x; }\n", "6" },
		{ "no constructor",
			"class P { int x = 9; };\n"
			"int f() { P p = new P(); return p.x; }\n", "9" },
		{ "member initialisers run before the constructor",
			"class P { int x = 2; P() { x = x * 5; } };\n"
			"int f() { P p = new P(); return p.x; }\n", "10" },
		{ "member assignment and compound assignment",
			"class P { int x; };\n"
			"int f() { P p = new P(); p.x = 4; p.x += 3; p.x++; return p.x; }\n", "8" },
		{ "objects keep their own values",
			"class P { int x; P(int a) { x = a; } int get() { return x; } };\n"
			"int f() { P a = new P(1); P b = new P(2); a.x = 5; return a.get() * 10 + b.get(); }\n", "52" },
		{ "method with arguments",
			"class P { int x; P(int a) { x = a; } int add(int a,int b) { x += a + b; return x; } };\n"
			"int f() { P p = new P(1); return p.add(2,3) * 10 + p.x; }\n", "66" },
		{ "reference argument copied back into a member",
			"class P { int x; };\n"
			"void twice(int &v) { v = v * 2; }\n"
			"int f() { P p = new P(); p.x = 21; twice(p.x); return p.x; }\n", "42" },
		{ "member element and swizzle",
			"class P { vec3 v; P() { v = vec3(1.0f,2.0f,3.0f); } };\n"
			"int f() { P p = new P(); return int(p.v[1]) * 10 + int(p.v.z); }\n", "23" },
		{ "member array",
			"class P { int a[3]; P() { a[0] = 1; a[2] = 7; } };\n"
			"int f() { P p = new P(); p.a[1] = 4; return p.a[0] * 100 + p.a[1] * 10 + p.a[2] + p.a.size() * 1000; }\n", "3147" },
		{ "member arrays are per object",
			"class P { int a[1]; P(int v) { a[0] = v; } };\n"
			"int f() { P p = new P(1); P q = new P(2); return p.a[0] * 10 + q.a[0]; }\n", "12" },
		{ "object member of an object",
			"class In { int v; In() { v = 8; } };\n"
			"class Out { In in; Out() { in = new In(); } };\n"
			"int f() { Out o = new Out(); return o.in.v; }\n", "8" },
		{ "this inside a method",
			"class P { int x; P(int a) { x = a; } int other(P q) { return q.x; } int me() { return other(this); } };\n"
			"int f() { P p = new P(6); return p.me(); }\n", "6" },
		{ "method defined outside its class",
			"class P { int x; P() { x = 3; } int get(); };\n"
			"int P::get() { return x * 2; }\n"
			"int f() { P p = new P(); return p.get(); }\n", "6" },
		{ "method call as a statement",
			"class P { int x; void bump(int a) { x += a; } };\n"
			"int f() { P p = new P(); p.bump(2); p.bump(3); return p.x; }\n", "5" },
		{ "method named at run time",
			"class P { int x; P() { x = 4; } int twice(int a) { return x * a; } };\n"
			"int f() { P p = new P(); return p.call(\"twice\",3); }\n", "12" },
		{ "method named at run time, a method call in its arguments",
			"class P { int x; P(int a) { x = a; } int get() { int y = x + 0; return y; } int twice(int a) { return x * a; } };\n"
			"int f() { P p = new P(4); P q = new P(3); return p.call(\"twice\",q.get()) * 100 + p.call(\"twice\",q.call(\"get\")); }\n", "1212" },
		{ "member array method and assignment",
			"class P { int a[0]; };\n"
			"int b[2];\n"
			"int f() { P p = new P(); p.a.append(5); int n = p.a.size(); b[1] = 9; p.a = b; return n * 100 + p.a.size() * 10 + p.a[1]; }\n", "129" },
		{ "private member from a method",
			"class P { private: int x; public: P() { x = 5; } int get() { return x; } };\n"
			"int f() { P p = new P(); return p.get(); }\n", "5" },
	};
	class_run_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* A derived override runs through a base reference, also two levels down,
 * and through a base method calling the overridden one.
 */
TEST(ClassTest,VirtualDispatch) {
	// Copied into a std::string so that the loop below can append a case's source with +.
	std::string s = classShapes;
	// name() adds 100 to whichever area() is dispatched: Square(4) gives 100 + 16 = 116 and Big
	// gives 100 + 10 * 10 = 200. A plain Shape gives 100 + 0, which times 10 plus its own area of
	// 0 is 1000. Had the base area() been called for Square(4), the answer would be 100.
	static const Case cases[] = {
		{ "override through a base reference", "int f() { Shape s = new Square(3); return s.area(); }\n", "9" },
		{ "base method calls the override", "int f() { Shape s = new Square(4); return s.name(); }\n", "116" },
		{ "base object keeps its own method", "int f() { Shape s = new Shape(); return s.name() * 10 + s.area(); }\n", "1000" },
		{ "inherited member and base constructor", "int f() { Square q = new Square(2); return q.id * 10 + q.area(); }\n", "14" },
		{ "override inherited by a further class", "int f() { Shape s = new Big(); return s.area(); }\n", "100" },
		{ "grandchild through its own type", "int f() { Big b = new Big(); return b.name(); }\n", "200" },
	};
	// The loop is written out here because the class text has to be joined to each source before
	// loading. A new interpreter per case matters too: the same class names are declared again
	// each time, and a second definition of a class is a compile error.
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		Loaded loaded = class_load_source(interpreter,s + c.source);
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		EXPECT_EQ(result_of(interpreter,"f"),c.expected);
	}
}

/* A name used in a class's method is looked for among the base class's
 * members first, then in the scopes around the class, and last in the scopes
 * around the base class's own declaration.
 */
TEST(ClassTest,NamesSeenFromADerivedClass) {
	// The values are chosen so that a lookup in the wrong scope shows. m exists in Base and in ND,
	// w exists in both namespaces, and z exists in NB alone, which leaves the base's surroundings
	// as the one place where around() can find it.
	const char *const scopes =
		"namespace NB {\n"
		"	int w = 10;\n"
		"	int z = 7;\n"
		"	class Base { int m; Base() { m = 1; } };\n"
		"}\n"
		"namespace ND {\n"
		"	int w = 20;\n"
		"	int m = 5;\n"
		"	class D : NB::Base {\n"
		"		D() { m = 100; }\n"
		"		int member() { return m; }\n"
		"		int enclosing() { return w; }\n"
		"		int around() { return z; }\n"
		"	};\n"
		"}\n"
		"int outside() { return ND::m * 1000 + ND::w * 10 + NB::w; }\n";
	// D's constructor writes 100 to m, so member() would give 5 if the read went to ND::m. The
	// last case checks the write as well: outside() is 5 * 1000 + 20 * 10 + 10 = 5210, and a
	// constructor that had stored into ND::m would make it 100210.
	static const Case cases[] = {
		{ "a base member hides the enclosing namespace's name", "int f() { ND::D d = new ND::D(); return d.member(); }\n", "100" },
		{ "the enclosing namespace before the base's", "int f() { ND::D d = new ND::D(); return d.enclosing(); }\n", "20" },
		{ "the base's namespace is reached last", "int f() { ND::D d = new ND::D(); return d.around(); }\n", "7" },
		{ "the namespaces' own names are untouched", "int f() { ND::D d = new ND::D(); d.member(); return outside(); }\n", "5210" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Interpreter interpreter;
		Loaded loaded = class_load_source(interpreter,std::string(scopes) + c.source);
		// ASSERT leaves the whole test, so a case that does not load also stops the cases after
		// it; calling f would tell nothing without a loaded program.
		ASSERT_EQ(loaded.ok,1) << loaded.log;
		EXPECT_EQ(result_of(interpreter,"f"),c.expected);
	}
}

/* Operator functions, inherited ones included, and element access through
 * __get__/__set__.
 */
TEST(ClassTest,Operators) {
	// Operator functions take both operands as arguments and do not use the object they are called
	// on; __get__ and __set__ likewise receive the object first, then the index. In "inherited
	// operator", W stores a + 1, so the operands hold 3 and 4 and V's operator gives 12. In "shift
	// operator names", << is declared beside -, and the result 4 comes from - alone.
	static const Case cases[] = {
		{ "plus",
			"class V { int x; V(int a) { x = a; } V operator+(V a,V b) { return new V(a.x + b.x); } };\n"
			"int f() { V a = new V(2); V b = new V(5); V c = a + b; return c.x; }\n", "7" },
		{ "comparison",
			"class V { int x; V(int a) { x = a; } int operator<(V a,V b) { return a.x < b.x; } };\n"
			"int f() { V a = new V(2); V b = new V(5); return (a < b) * 10 + (b < a); }\n", "10" },
		{ "shift operator names",
			"class V { int x; V(int a) { x = a; } int operator<<(V a,V b) { return 1; } int operator-(V a,V b) { return a.x - b.x; } };\n"
			"int f() { V a = new V(9); V b = new V(5); return a - b; }\n", "4" },
		{ "inherited operator",
			"class V { int x; V(int a) { x = a; } int operator*(V a,V b) { return a.x * b.x; } };\n"
			"class W : V { W(int a) { x = a + 1; } };\n"
			"int f() { W a = new W(2); W b = new W(3); return a * b; }\n", "12" },
		{ "element get and set",
			"class M { int v[4]; int __get__(M m,int i) { return m.v[i]; } void __set__(M m,int i,int value) { m.v[i] = value; } };\n"
			"int f() { M m = new M(); m[2] = 6; return m[2]; }\n", "6" },
	};
	class_run_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* clear runs every destructor once, derived before base; a destructor that
 * fails is logged and the others still run.
 */
TEST(ClassTest,DestructorsOnClear) {
	// Bad's array has one element, so a[5] fails after note(-1) and note(-2) is never reached. B's
	// destructor adds 100 to id, which tells the base part's note from the derived one and shows
	// that id can still be read after ~D has run.
	const char *source =
		"class B { int id; ~B() { note(id + 100); } };\n"
		"class D : B { D(int i) { id = i; } ~D() { note(id); } };\n"
		"class Bad { int a[1]; ~Bad() { note(-1); a[5] = 1; note(-2); } };\n"
		"D d1 = new D(1);\n"
		"Bad bad = new Bad();\n"
		"D d2 = new D(2);\n"
		"int f() { return 0; }\n";
	classNotes.clear();
	Interpreter interpreter;
	Loaded loaded = class_load_source(interpreter,source);
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	// The three global objects are made while the program loads, since f is not called in this
	// test. An empty list here means that making and storing them destroyed nothing.
	EXPECT_TRUE(classNotes.empty());
	// The capture surrounds clear() because the failing destructor reports its error there, not
	// during the load.
	testing::internal::CaptureStderr();
	interpreter.clear();
	std::string log = testing::internal::GetCapturedStderr();
	// last class first: Bad (fails after its first note), then the D
	// destructors, then those of their B parts
	std::vector<int> expected = { -1, 1, 2, 101, 102 };
	EXPECT_EQ(classNotes,expected);
	// Matching a fragment of the message is enough to show that the out-of-range index in ~Bad was
	// logged and not dropped.
	EXPECT_NE(log.find("UserArray"),std::string::npos) << log;
	classNotes.clear();
	// The notes are emptied first, so anything found after this second clear() would come from a
	// destructor that ran twice.
	interpreter.clear();
	EXPECT_TRUE(classNotes.empty());
}

/* An object whose last reference goes is destroyed by the next collection,
 * once; delete destroys at once.
 */
TEST(ClassTest,GarbageAndDelete) {
	// drop() loses the one reference to its object, keep() moves the reference to a second
	// variable, and kill() deletes explicitly. Each uses its own id, so a note left over from
	// another function would be recognised.
	const char *source =
		"class T { int id; T(int i) { id = i; } ~T() { note(id); } };\n"
		"int drop() { T t = new T(1); t = 0; return 0; }\n"
		"int keep() { T t = new T(2); T u = t; t = 0; return 0; }\n"
		"int kill() { T t = new T(3); delete t; note(30); return 0; }\n";
	classNotes.clear();
	Interpreter interpreter;
	Loaded loaded = class_load_source(interpreter,source);
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(result_of(interpreter,"drop"),"0");
	// The collection has happened by the time the call is over, so the test need not ask for one.
	EXPECT_EQ(classNotes,std::vector<int>({ 1 }));
	classNotes.clear();
	EXPECT_EQ(result_of(interpreter,"kill"),"0");
	// The 3 coming before 30 proves that delete ran the destructor in place; a destructor left to
	// the collection after the call would give 30 first.
	EXPECT_EQ(classNotes,std::vector<int>({ 3, 30 }));
	classNotes.clear();
	// another reference keeps it alive until clear
	EXPECT_EQ(result_of(interpreter,"keep"),"0");
	// u is a local of keep(), and it still holds its reference after the function has returned.
	// That is why object 2 outlives the call.
	EXPECT_TRUE(classNotes.empty());
	interpreter.clear();
	EXPECT_EQ(classNotes,std::vector<int>({ 2 }));
}

/* delete runs the derived destructor, then the base part's; a method that
 * deletes its own object fails when the call leaves the object.
 */
TEST(ClassTest,DeleteDerivedAndSelf) {
	// Both functions delete a D, one from outside and one from inside its own method. The ids 4
	// and 5 with their +100 base notes keep the two runs apart.
	const char *source =
		"class B { int id; ~B() { note(id + 100); } };\n"
		"class D : B { D(int i) { id = i; } ~D() { note(id); } void kill() { delete this; } };\n"
		"int both() { D d = new D(4); delete d; return 0; }\n"
		"int self() { D d = new D(5); d.kill(); return 0; }\n";
	classNotes.clear();
	Interpreter interpreter;
	Loaded loaded = class_load_source(interpreter,source);
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(result_of(interpreter,"both"),"0");
	EXPECT_EQ(classNotes,std::vector<int>({ 4, 104 }));
	classNotes.clear();
	// The delete itself succeeds, as the notes 5 and 105 checked next show. The error comes
	// afterwards, when kill() returns to an object that no longer exists, and result_of then gives
	// the logged text in place of a value.
	EXPECT_EQ(result_of(interpreter,"self"),"log: UserClass::get_object(): object is NULL\n");
	EXPECT_EQ(classNotes,std::vector<int>({ 5, 105 }));
	classNotes.clear();
	// The deleted objects must not be destroyed again here, neither the one deleted normally nor
	// the one whose method call ended in an error.
	interpreter.clear();
	EXPECT_TRUE(classNotes.empty());
}

/* A program restored from the compiled cache dispatches and runs its
 * operators and destructors like the compiled one.
 */
TEST(ClassTest,RestoredFromCache) {
	// f gives 2008: name() on a Big is 200, times 10 is 2000, and operator+ adds 1 and 7. One
	// number therefore covers virtual dispatch, operator lookup and a global made by its
	// initialiser.
	std::string source = std::string(classShapes) +
		"class V { int x; V(int a) { x = a; } int operator+(V a,V b) { return a.x + b.x; } ~V() { note(x); } };\n"
		"V kept = new V(7);\n"
		"int f() { Shape s = new Big(); V a = new V(1); return s.name() * 10 + (a + kept); }\n";
	std::string path = class_temp_path("cached.cpp");
	std::string cache = class_temp_path("cached.cache");
	{
		// The inner block closes the stream, so the text is fully written before load() opens the
		// path.
		std::ofstream file(path,std::ios::binary);
		file << source;
	}
	// Both passes use the same two paths: the first leaves a cache behind and the second starts
	// with it in place. Identical expectations on both are the point of the test.
	for(int pass = 0; pass < 2; pass++) {
		SCOPED_TRACE(pass);
		classNotes.clear();
		Interpreter interpreter;
		// This test loads from a file with a cache path, so it does not go through
		// class_load_source and has to register note() itself, again before the load.
		interpreter.addExternFunction("note",MakeExternFunction(classNote));
		testing::internal::CaptureStderr();
		int ok = interpreter.load(path.c_str(),cache.c_str());
		std::string log = testing::internal::GetCapturedStderr();
		ASSERT_EQ(ok,1) << log;
		EXPECT_EQ(result_of(interpreter,"f"),"2008");
		// The notes are checked after clear() because both V objects live until then. Had a been
		// collected when f returned, its 1 would stand before the 7.
		interpreter.clear();
		// slot order: the global object was made first
		EXPECT_EQ(classNotes,std::vector<int>({ 7, 1 }));
	}
	std::remove(path.c_str());
	std::remove(cache.c_str());
}

/* Compile errors of declarations and member access.
 */
TEST(ClassTest,CompileErrors) {
	// The first two cases differ in kind: a missing data member, and a missing method on a derived
	// class. The second expects the message to name Q, the type of the variable, and not its base
	// P.
	expect_load_error("class P { int x; };\nint f() { P p = new P(); return p.y; }\n",
		"Interpreter::parse_user_class(): unknown \"P\" class member \"y\"\n");
	expect_load_error("class P { int x; };\nclass Q : P { };\nint f() { Q q = new Q(); return q.nothing(1); }\n",
		"Interpreter::parse_user_class(): unknown \"Q\" class member \"nothing\"\n");
	expect_load_error("class P { private: int x; };\nint f() { P p = new P(); return p.x; }\n",
		"Interpreter::parse_user_class(): \"x\" class member is not accessible from this scope\n");
	// h() may call the private g() because it is a method of the same class; the call refused is
	// p.g() in f.
	expect_load_error("class P { private: int g() { return 1; } public: int h() { return g(); } };\nint f() { P p = new P(); return p.g(); }\n",
		"Interpreter::parse_user_class(): \"g\" class member is not accessible from this scope\n");
	// Constructors are reported under the class name between double underscores, here __P__, while
	// the run-time message for a missing constructor uses the plain class name.
	expect_load_error("class P { private: P() { } };\nint f() { P p = new P(); return 0; }\n",
		"parse_user_class_constructor(): \"__P__\" constructor is not accessible from this scope\n");
	expect_load_error("class P { };\nclass P { };\n",
		"Interpreter::parse_user_class_prototype(): user class \"P\" is already defined\n");
	expect_load_error("class A : A { };\n",
		"Interpreter::parse_user_class_prototype(): \"A\" class can't derive from itself\n");
	// The forward declaration lets B derive from A before A has a body. Defining A from B then
	// closes the circle, which is reported with the same message as a class naming itself
	// directly.
	expect_load_error("class A;\nclass B : A { };\nclass A : B { };\n",
		"Interpreter::parse_user_class_prototype(): \"A\" class can't derive from itself\n");
	expect_load_error("class Q : Nothing { };\n",
		"Interpreter::parse_user_class_prototype(): can't find \"Nothing\" base class\n");
	expect_load_error("class P { int a[2]; };\nint f() { P p = new P(); return p.a + 1; }\n",
		"Interpreter::parse_user_class(): arrays can't be used in expressions\n");
	expect_load_error("class P { int operator=(P a,P b) { return 0; } };\n",
		"Interpreter::parse(): unknown token '='\n");
	// With the class written as a name, the argument count is checked while compiling. The form
	// that takes the class name as a string is checked when it runs, as
	// MissingConstructorAtRunTime shows.
	expect_load_error("class P { P(int a) { } };\nint f() { P p = new P(1,2); return 0; }\n",
		"NameSpace::getFunctionID(): can't find \"__P__\" function with 2 arguments\n");
}

/* A constructor that is missing for the given count fails at run time with
 * the construction message; the interpreter stays usable.
 */
TEST(ClassTest,MissingConstructorAtRunTime) {
	Interpreter interpreter;
	// new("P",1,2) gives the class as a string, so the program loads even though P has no
	// constructor of two arguments.
	Loaded loaded = class_load_source(interpreter,
		"class P { int x; P(int a) { x = a; } };\n"
		"int f() { P p = new(\"P\",1,2); return 0; }\n"
		"int g() { P p = new P(4); return p.x; }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(result_of(interpreter,"f"),"log: Interpreter::user_class_constructor(): can't find \"P\" constructor with 2 arguments\n");
	// g runs on the interpreter in which f has just failed; getting 4 shows that the aborted
	// construction left nothing that disturbs a later one.
	EXPECT_EQ(result_of(interpreter,"g"),"4");
}

/* Objects made and freed in numbers: records are laid by object number and
 * reused with a new instance, constructors are found once per count, and
 * members without initial values skip their initialiser run. A reference to
 * a freed object never names the one made in its place.
 */
TEST(ClassTest,ObjectsInBulk) {
	// In the first case a stale reference equal to b would give 12, not 2. In "large records", an
	// object made with a adds 3a + 5; the sum of 0 to 99 is 4950, the 34 replaced objects are each
	// one higher, and 4984 * 3 + 500 = 15452. In "constructors of two counts", the base part
	// always gives 6 (5 from the initialiser, 1 from A()), while b is 1, 6, 1, 8, so the rounds
	// append 61, 66, 61 and 68.
	static const Case cases[] = {
		{ "a reference to a freed object is not the one made in its place",
			"class Item { int v; Item(int a) { v = a; } };\n"
			"int f() { Item a = new Item(1); Item keep = a; delete a; Item b = new Item(2); return (keep == b) * 10 + b.v; }\n", "2" },
		{ "numbers reused over several blocks of records",
			"class Item { int v; Item(int a) { v = a; } };\n"
			"Item items[0];\n"
			"int f() { for(int i = 0; i < 300; i++) items.append(new Item(i));\n"
			"	for(int i = 0; i < 300; i += 2) delete items[i];\n"
			"	for(int i = 0; i < 300; i += 2) items[i] = new Item(i * 1000);\n"
			"	int s = 0; for(int i = 0; i < 300; i++) { Item it = items[i]; s += it.v % 7919; } return s; }\n", "587331" },
		{ "large records made and freed",
			"class Big { int m0; int m1; int m2; int m3; int m4; int m5; int m6; int m7; string name; vec4 v;\n"
			"	Big(int a) { m0 = a; m7 = a * 2; name = \"b\"; v = vec4(1.0,2.0,3.0,4.0); } };\n"
			"Big all[0];\n"
			"int f() { for(int i = 0; i < 100; i++) all.append(new Big(i)); for(int i = 0; i < 100; i += 3) delete all[i];\n"
			"	for(int i = 0; i < 100; i += 3) all[i] = new Big(i + 1);\n"
			"	int s = 0; for(int i = 0; i < 100; i++) { Big b = all[i]; s += b.m0 + b.m7 + strlen(b.name) + int(b.v.w); } return s; }\n", "15452" },
		{ "constructors of two counts in turn, a base initialiser and constructor",
			"class A { int a = 5; A() { a += 1; } };\n"
			"class B : A { int b; B() { b = 1; } B(int x) { b = x; } };\n"
			"int f() { int s = 0; for(int i = 0; i < 4; i++) { B o; if(i % 2) o = new B(i + 5); else o = new B(); s = s * 100 + o.a * 10 + o.b; } return s; }\n", "61666168" },
		{ "a missing constructor of a count after one that was found",
			"class A { int a; A(int x) { a = x; } };\n"
			"int f() { A o = new A(4); A p = new(\"A\", 1, 2); return o.a; }\n", "log: Interpreter::user_class_constructor(): can't find \"A\" constructor with 2 arguments\n" },
	};
	class_run_cases(cases,sizeof(cases) / sizeof(cases[0]));
}

/* Freeing a record gives back what its members hold: their objects are
 * collected after the call, and objects saved in a state come back.
 */
TEST(ClassTest,BulkObjectsReleaseTheirMembersAndRoundTrip) {
	// H has no destructor, so a T can be counted in gone only if freeing the H record lets go of
	// the reference in t. sum() reads k and t.id, which were set from the same number, so a lost
	// or swapped member changes the total.
	const char *source =
		"int gone = 0;\n"
		"class T { int id; T(int i) { id = i; } ~T() { gone++; } };\n"
		"class H { T t; int k; H(int i) { t = new T(i); k = i; } };\n"
		"H kept[0];\n"
		"int churn() { for(int i = 0; i < 200; i++) { H h = new H(i); delete h; } return gone; }\n"
		"int count() { return gone; }\n"
		"int make() { for(int i = 0; i < 150; i++) kept.append(new H(i)); return kept.size(); }\n"
		"int sum() { int s = 0; for(int i = 0; i < kept.size(); i++) { H h = kept[i]; s += h.k + h.t.id; } return s; }\n";
	Interpreter first;
	Loaded loaded = class_load_source(first,source);
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	// churn() reads gone before the collection that follows the call, so it returns 0 although 200
	// H objects were deleted. The separate count() call then sees the 200 destructors that have
	// run since.
	EXPECT_EQ(result_of(first,"churn"),"0");
	EXPECT_EQ(result_of(first,"count"),"200");
	EXPECT_EQ(result_of(first,"make"),"150");
	// Each kept object adds its number twice, so the sum is 2 * (0 + ... + 149) = 22350.
	EXPECT_EQ(result_of(first,"sum"),"22350");
	Buffer buffer;
	ASSERT_EQ(first.saveState(buffer),1);
	Interpreter second;
	// No source is loaded into the second interpreter: its classes, functions and objects come
	// from the state. note() is registered as it was in the first one.
	second.addExternFunction("note",MakeExternFunction(classNote));
	// Saving leaves the position at the end of the buffer, so it is rewound before it is read.
	buffer.seekSet(0);
	testing::internal::CaptureStderr();
	int restored = second.restoreState(buffer);
	std::string log = testing::internal::GetCapturedStderr();
	ASSERT_EQ(restored,1) << log;
	EXPECT_EQ(result_of(second,"sum"),"22350");
	// gone comes back from the state as 200. This run returns that old count, since its own 200
	// objects are collected after the call, and count() then gives 400.
	EXPECT_EQ(result_of(second,"churn"),"200");
	EXPECT_EQ(result_of(second,"count"),"400");
}

/* A restored state whose free object number names no free record is refused
 * at the restore, before a new object could be placed at that number.
 */
TEST(ClassTest,StateWithABadFreeObjectIsRefused) {
	// make() keeps 76 objects, numbered 0 to 75, and deletes the next one. Number 76 is then the
	// class's single free number, which makes its place in the saved bytes easy to find.
	const char *source =
		"class T { int id; T(int i) { id = i; } };\n"
		"T kept[0];\n"
		"T last;\n"
		"int make() { for(int i = 0; i < 76; i++) kept.append(new T(i)); last = new T(76); delete last; return kept.size(); }\n"
		"int more() { kept.append(new T(77)); return kept.size(); }\n";
	Interpreter first;
	Loaded loaded = class_load_source(first,source);
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(result_of(first,"make"),"76");
	Buffer buffer;
	ASSERT_EQ(first.saveState(buffer),1);
	
	// the class's free list: one number, 76, then no garbage
	std::vector<unsigned char> state(buffer.getData(),buffer.getData() + buffer.getSize());
	// The three ints are the length of the free list, its one entry and the length of the garbage
	// list, compared in the byte layout that the running machine uses for int.
	const int pattern[3] = { 1, 76, 0 };
	std::vector<size_t> found;
	// The search moves byte by byte because the list need not begin at a multiple of four in the
	// state.
	for(size_t i = 0; i + sizeof(pattern) <= state.size(); i++) {
		if(memcmp(&state[i],pattern,sizeof(pattern)) == 0) found.push_back(i);
	}
	// With no match or several, the test could not tell which bytes to change, so it stops here. A
	// change to the saved layout or to the object count in make() would show up at this line.
	ASSERT_EQ(found.size(),1u);
	
	struct Case { int number; const char *name; };
	// The three numbers cover different ways to be wrong: above the range, below zero, and inside
	// the range but belonging to an object still held by kept. A plain bounds check would let the
	// last one through.
	const Case cases[] = { { 100000, "past the table" }, { -3, "negative" }, { 5, "a live object's" } };
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<unsigned char> bad = state;
		// Adding sizeof(int) steps over the list length, so just the entry is replaced and the
		// length stays 1.
		memcpy(&bad[found[0] + sizeof(int)],&c.number,sizeof(int));
		// the state's closing checksum, made again over what it covers
		unsigned int checksum = 0;
		// The last four bytes hold the stored checksum, and where the range it covers begins is
		// not known here. The loop below tries start positions from the front until the CRC of the
		// bytes up to the checksum equals the stored value.
		memcpy(&checksum,&state[state.size() - 4],4);
		size_t start = 0;
		while(start < state.size() - 4 && CRC32::calculate(&state[start],(int)(state.size() - 4 - start)) != checksum) start++;
		ASSERT_LT(start,state.size() - 4);
		// The same start works for the changed copy because the edit kept its size. Without a
		// matching checksum, the restore could be refused for that reason and the free number
		// would not be what is tested.
		checksum = CRC32::calculate(&bad[start],(int)(bad.size() - 4 - start));
		memcpy(&bad[bad.size() - 4],&checksum,4);
		
		Buffer input;
		input.write(bad.data(),1,(int)bad.size());
		input.seekSet(0);
		// A new interpreter for each number keeps one refused restore from affecting the next.
		Interpreter second;
		second.addExternFunction("note",MakeExternFunction(classNote));
		testing::internal::CaptureStderr();
		int restored = second.restoreState(input);
		std::string log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(restored,0) << log;
		// Looking for the number in the message ties the refusal to the changed entry; a return of
		// 0 alone could come from another failure.
		EXPECT_NE(log.find("bad free object " + std::to_string(c.number)),std::string::npos) << log;
	}
	// the state as it was still comes back and makes its next object
	Interpreter third;
	third.addExternFunction("note",MakeExternFunction(classNote));
	// The edits were made on copies, so buffer still holds the state as saved and needs a rewind.
	buffer.seekSet(0);
	testing::internal::CaptureStderr();
	int restored = third.restoreState(buffer);
	std::string log = testing::internal::GetCapturedStderr();
	ASSERT_EQ(restored,1) << log;
	// The result is the size of kept: the 76 restored objects and the one just appended. It shows
	// that a valid free number is still accepted and an object can be made after the restore.
	EXPECT_EQ(result_of(third,"more"),"77");
}

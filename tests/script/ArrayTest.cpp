// Script arrays end to end: vector and map methods, iteration, the index
// and kind errors, changes made inside foreach, sorting, and the state of
// an array across saveState/restoreState.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "script/Interpreter.h"
#include "script/UserArray.h"
#include "script/Variable.h"

#include "ScriptCaseUtil.h"

namespace {

using namespace script_cases;

Loaded load_source(Interpreter &interpreter,const std::string &source) {
	return load_text(interpreter,"array",source);
}

void run_cases(const Case *cases,int num) {
	script_cases::run_cases(cases,num,load_source);
}

}

/* Vector methods and their results.
 */
TEST(ArrayTest,VectorMethods) {
	static const Case cases[] = {
		{ "size", "int a[3];\nint f() { return a.size(); }\n", "3" },
		{ "declaration resets values", "int a[3];\nint f() { a[1] = 5; return a[1] + a[0] + a[2]; }\n", "5" },
		{ "append and get", "int a[0];\nint f() { a.append(4); a.append(6); return a.get(1) * 10 + a.size(); }\n", "62" },
		{ "append at position", "int a[0];\nint f() { a.append(1); a.append(3); a.append(1,2); a.append(3,4); return a[0] * 1000 + a[1] * 100 + a[2] * 10 + a[3]; }\n", "1234" },
		{ "remove at position", "int a[0];\nint f() { a.append(1); a.append(2); a.append(3); a.remove(0); return a[0] * 10 + a[1] + a.size() * 100; }\n", "223" },
		{ "remove last", "int a[0];\nint f() { a.append(1); a.append(2); a.remove(); return a.size() * 10 + a[0]; }\n", "11" },
		{ "set", "int a[2];\nint f() { a.set(1,7); return a[1]; }\n", "7" },
		{ "find", "int a[0];\nint f() { a.append(5); a.append(6); a.append(6); return a.find(6) * 10 + a.find(9) + 1; }\n", "10" },
		{ "find default", "int a[1];\nint f() { return a.find(9,42); }\n", "42" },
		{ "check", "int a[3];\nint f() { return a.check(2) * 10 + a.check(3); }\n", "10" },
		{ "check default", "int a[3];\nint f() { a[2] = 8; return a.check(2,5) * 10 + a.check(3,5); }\n", "85" },
		{ "clear keeps slots", "int a[0];\nint f() { a.append(4); a.append(5); a.clear(); int n = a.size(); a.resize(2); return n * 100 + a[0] * 10 + a[1]; }\n", "45" },
		{ "redeclared array shrinks", "int h(int grow) { int a[2]; int r = a.size() * 10 + a[0] + a[1]; if(grow) { a[0] = 7; for(int i = 0; i < 3; i++) a.append(9); } return r; }\nint f() { h(1); return h(0); }\n", "20" },
		{ "compare", "int a[0];\nint b[0];\nint f() { a.append(1); b.append(1); int r = a.compare(b); b.append(2); return r * 10 + a.compare(b); }\n", "10" },
		{ "copy", "int a[0];\nint b[0];\nint f() { a.append(1); a.append(2); b.copy(a); return b.size() * 10 + b[1]; }\n", "22" },
		{ "swap", "int a[0];\nint b[0];\nint f() { a.append(1); a.append(2); b.append(3); a.swap(b); return a.size() * 100 + b.size() * 10 + a[0]; }\n", "123" },
		{ "sort", "int a[0];\nint f() { a.append(3); a.append(1); a.append(2); a.sort(); return a[0] * 100 + a[1] * 10 + a[2]; }\n", "123" },
		{ "sort of one", "int a[0];\nint f() { a.append(3); a.sort(); return a[0]; }\n", "3" },
	};
	run_cases(cases,(int)(sizeof(cases) / sizeof(cases[0])));
}

/* Map methods: keys stay in ascending order.
 */
TEST(ArrayTest,MapMethods) {
	static const Case cases[] = {
		{ "assignment creates", "int m[];\nint f() { m[3] = 30; m[1] = 10; m[2] = 20; return m.size() * 100 + m[2]; }\n", "320" },
		{ "key order", "int m[];\nint f() { m[3] = 30; m[1] = 10; m[2] = 20; int r = 0; foreachkey(int k; m) r = r * 10 + k; return r; }\n", "123" },
		{ "get by position", "int m[];\nint f() { m[3] = 30; m[1] = 10; return m.get(0); }\n", "10" },
		{ "find gives key", "int m[];\nint f() { m[3] = 7; m[1] = 10; m[2] = 7; return m.find(7); }\n", "2" },
		{ "append sets", "int m[];\nint f() { m.append(\"a\",1); m.append(\"a\",2); return m.size() * 10 + m[\"a\"]; }\n", "12" },
		{ "remove missing does nothing", "int m[];\nint f() { m[1] = 1; m.remove(5); m.remove(1); return m.size(); }\n", "0" },
		{ "check", "int m[];\nint f() { m[1] = 4; return m.check(1) * 100 + m.check(2) * 10 + m.check(2,7); }\n", "107" },
		{ "clear frees", "int m[];\nint f() { m[1] = 4; m.clear(); return m.size() * 10 + m.check(1); }\n", "0" },
		{ "compare", "int a[];\nint b[];\nint f() { a[1] = 2; b[1] = 2; int r = a.compare(b); b[1] = 3; return r * 10 + a.compare(b); }\n", "10" },
		{ "copy", "int a[];\nint b[];\nint f() { a[1] = 2; a[5] = 6; b[9] = 9; b.copy(a); return b.size() * 10 + b.check(9); }\n", "20" },
	};
	run_cases(cases,(int)(sizeof(cases) / sizeof(cases[0])));
}

/* Bad indexes, wrong kinds and changes inside foreach are script errors
 * (or defined results), never a crash.
 */
TEST(ArrayTest,Errors) {
	static const Case cases[] = {
		{ "get past end", "int a[3];\nint f() { return a.get(3); }\n", "log: UserArray::get(): bad array index 3\n" },
		{ "get negative", "int a[3];\nint f() { return a.get(-1); }\n", "log: UserArray::get(): bad array index -1\n" },
		{ "set past end", "int a[3];\nint f() { a.set(3,1); return 0; }\n", "log: UserArray::set(): bad array index 3\n" },
		{ "read past end", "int a[3];\nint f() { return a[3]; }\n", "log: UserArray::push(): bad array index 3\n" },
		{ "write past end", "int a[3];\nint f() { a[5] = 1; return 0; }\n", "log: UserArray::pop(): bad array index 5\n" },
		{ "append past end", "int a[3];\nint f() { a.append(4,1); return 0; }\n", "log: UserArray::append(): bad array index 4\n" },
		{ "remove past end", "int a[3];\nint f() { a.remove(3); return 0; }\n", "log: UserArray::remove(): bad array index 3\n" },
		{ "remove from empty", "int a[0];\nint f() { a.remove(); return 0; }\n", "log: UserArray::remove(): bad array length 0\n" },
		{ "remove last of map", "int m[];\nint f() { m.remove(); return 0; }\n", "log: UserArray::remove(): unknown array type\n" },
		{ "resize negative", "int a[3];\nint f() { a.resize(-2); return a.size(); }\n", "log: UserArray::resize(): bad array size -2\n" },
		{ "resize map", "int m[];\nint f() { m.resize(2); return 0; }\n", "log: UserArray::resize(): unknown array type\n" },
		{ "sort map", "int m[];\nint f() { m.sort(); return 0; }\n", "log: UserArray::sort(): unknown array type\n" },
		{ "missing key", "int m[];\nint f() { return m[4]; }\n", "log: UserArray::push(): uninitialized key\n" },
		{ "copy between kinds", "int a[1];\nint m[];\nint f() { a.copy(m); return 0; }\n", "log: UserArray::getVector(): is not a vector array\n" },
		{ "bad size", "int f() { int n = -3; int a[n]; return 0; }\n", "log: UserArray::constructor(): bad array size -3\n" },
	};
	run_cases(cases,(int)(sizeof(cases) / sizeof(cases[0])));
}

/* The loop body may change the array it walks.
 */
TEST(ArrayTest,ForEach) {
	static const Case cases[] = {
		{ "item written back", "int a[3];\nint f() { foreach(int v; a) v = 5; return a[0] + a[1] + a[2]; }\n", "15" },
		{ "vector shrinks inside", "int a[0];\nint f() { for(int i = 0; i < 5; i++) a.append(i); int n = 0; foreach(int v; a) { a.clear(); n++; } return n * 10 + a.size(); }\n", "10" },
		{ "vector grows inside", "int a[0];\nint f() { a.append(1); int n = 0; foreach(int v; a) { if(a.size() < 4) a.append(1); n++; } return n; }\n", "4" },
		{ "map entry removed inside", "int m[];\nint f() { for(int i = 0; i < 6; i++) m[i] = i; int s = 0; foreachkey(int k; m) { m.remove(k); s += k; } return s * 10 + m.size(); }\n", "150" },
		{ "map value removed inside", "int m[];\nint f() { for(int i = 0; i < 6; i++) m[i] = i; int s = 0; foreach(int v; m) { m.remove(v); m.remove(v + 1); s += v; } return s * 10 + m.size(); }\n", "60" },
		{ "map cleared inside", "int m[];\nint f() { m[1] = 1; m[2] = 2; int n = 0; foreach(int v; m) { m.clear(); n++; } return n; }\n", "1" },
	};
	run_cases(cases,(int)(sizeof(cases) / sizeof(cases[0])));
}

/* Sorting large sorted and reversed vectors completes and orders them.
 */
TEST(ArrayTest,SortLarge) {
	Interpreter interpreter;
	Loaded loaded = load_source(interpreter,
		"int a[0];\n"
		"int sorted() { for(int i = 1; i < a.size(); i++) { if(a[i] < a[i - 1]) return 0; } return a.size(); }\n"
		"int up() { a.clear(); for(int i = 0; i < 100000; i++) a.append(i); a.sort(); return sorted(); }\n"
		"int down() { a.clear(); for(int i = 0; i < 100000; i++) a.append(100000 - i); a.sort(); return sorted(); }\n"
		"int same() { a.clear(); for(int i = 0; i < 100000; i++) a.append(i % 3); a.sort(); return sorted(); }\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	EXPECT_EQ(result_of(interpreter,"up"),"100000");
	EXPECT_EQ(result_of(interpreter,"down"),"100000");
	EXPECT_EQ(result_of(interpreter,"same"),"100000");
}

/* The method table as the compiler sees it.
 */
TEST(ArrayTest,MethodTable) {
	EXPECT_EQ(UserArray::getFunction("append",2),5);
	EXPECT_EQ(UserArray::getFunction("sort",0),17);
	EXPECT_STREQ(UserArray::getFunctionArgs(15),"[]");
	EXPECT_EQ(UserArray::getFunctionArgs(0),nullptr);
	std::string message;
	try {
		UserArray::getFunction("size",2);
	} catch(const char *m) {
		message = m;
	}
	EXPECT_EQ(message,"UserArray::getFunction(): can't find \"size\" function with 2 arguments\n");
	Interpreter interpreter;
	Loaded loaded = load_source(interpreter,"int a[1];\nint f() { return a.size(1); }\n");
	EXPECT_EQ(loaded.ok,0);
	EXPECT_NE(loaded.log.find("can't find \"size\" function with 1 arguments"),std::string::npos) << loaded.log;
}

/* A large map stays right through script inserts, removals, appends and
 * swaps, a float key coming and going, and a host changing it between the
 * script's steps through getArrayMap. A model follows every step.
 */
TEST(ArrayTest,MapIndexFollowsEveryChange) {
	Interpreter *saved = Interpreter::get();
	Interpreter interpreter;
	Loaded loaded = load_source(interpreter,
		"int m[];\n"
		"int n[];\n"
		"int op(int kind,int key,int value) {\n"
		"	if(kind == 0) { m[key] = value; return 0; }\n"
		"	if(kind == 1) { m.remove(key); return 0; }\n"
		"	if(kind == 2) { if(m.check(key)) return m[key]; return -1; }\n"
		"	if(kind == 3) { m.append(key,value); return 0; }\n"
		"	if(kind == 4) { m.swap(n); return 0; }\n"
		"	if(kind == 5) { m[0.5] = 1; return 0; }\n"
		"	if(kind == 6) { m.remove(0.5); return 0; }\n"
		"	if(kind == 7) { m.clear(); return 0; }\n"
		"	return m.size();\n"
		"}\n");
	ASSERT_EQ(loaded.ok,1) << loaded.log;
	Interpreter::set(&interpreter);
	auto run = [&](int kind,int key,int value) {
		return interpreter.runFunction("op",3,"int,int,int",&kind,&key,&value).getInt();
	};
	// m is the map that the first insert fills
	run(0,12345,1);
	int m_id = -1;
	for(int id = 0; id < 64; id++) {
		if(interpreter.isArrayMap(id) && interpreter.getArrayMap(id).size() == 1) m_id = id;
	}
	ASSERT_NE(m_id,-1);
	run(1,12345,0);
	Map<Variable,Variable> &host = interpreter.getArrayMap(m_id);
	
	std::map<int,int> model,other;
	int has_s = 0,other_s = 0;
	unsigned int seed = 12345;
	auto next = [&](unsigned int range) {
		seed = seed * 1664525u + 1013904223u;
		return (seed >> 8) % range;
	};
	for(int step = 0; step < 20000; step++) {
		int r = (int)next(1000);
		// keys cluster so that removals hit and probe runs collide
		int key = (int)next(400) - 100;
		if(next(8) == 0) key *= 1 << 20;
		int value = (int)next(100000);
		if(r < 300) {
			run(0,key,value);
			model[key] = value;
		} else if(r < 450) {
			run(1,key,0);
			model.erase(key);
		} else if(r < 750) {
			auto it = model.find(key);
			ASSERT_EQ(run(2,key,0),(it == model.end()) ? -1 : it->second) << "step " << step << " key " << key;
		} else if(r < 850) {
			run(3,key,value);
			model[key] = value;
		} else if(r < 860) {
			run(4,0,0);
			std::swap(model,other);
			std::swap(has_s,other_s);
		} else if(r < 870) {
			run(5,0,0);
			has_s = 1;
		} else if(r < 885) {
			run(6,0,0);
			has_s = 0;
		} else if(r < 887) {
			run(7,0,0);
			model.clear();
			has_s = 0;
		} else if(r < 940) {
			// the host inserts or changes a key behind the index
			Variable k,v;
			k.setInt(key);
			v.setInt(value);
			host.append(k,v);
			model[key] = value;
		} else {
			Variable k;
			k.setInt(key);
			host.remove(k);
			model.erase(key);
		}
		ASSERT_EQ(run(8,0,0),(int)model.size() + has_s) << "step " << step;
	}
	// every key of the model, and none besides, is found
	for(const auto &e : model) EXPECT_EQ(run(2,e.first,0),e.second) << e.first;
	int order = 0;
	for(Map<Variable,Variable>::Iterator it = host.begin(); it != host.end(); ++it) {
		if(it->key.getType() == VARIABLE_INT) order++;
	}
	EXPECT_EQ(order,(int)model.size());
	Interpreter::set(saved);
}

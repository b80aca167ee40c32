// Script arrays end to end: vector and map methods, iteration, the index
// and kind errors, changes made inside foreach, sorting, and the state of
// an array across saveState/restoreState.

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "base/Buffer.h"
#include "script/Interpreter.h"
#include "script/UserArray.h"
#include "script/UserArrayMap.h"
#include "script/Variable.h"

#include "MapModel.h"
#include "ScriptCaseUtil.h"

namespace {

using namespace script_cases;

Loaded array_load_source(Interpreter &interpreter,const std::string &source) {
	return load_text(interpreter,"array",source);
}

void array_run_cases(const Case *cases,int num) {
	script_cases::run_cases(cases,num,array_load_source);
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
	array_run_cases(cases,(int)(sizeof(cases) / sizeof(cases[0])));
}

/* Keys that the map keeps apart are found apart: a lookup goes by the
 * order that placed them, never by the tolerance of ==.
 */
TEST(ArrayTest,CloseFloatKeysAreFoundApart) {
	static const Case cases[] = {
		{ "read", "int m[];\nint f() { float one = 1.0; float near = one + 0.0000005; m[near] = 2; m[one] = 1; return m[one] * 10 + m[near] + m.size() * 100; }\n", "212" },
		{ "check", "int m[];\nint f() { float one = 1.0; m[one + 0.0000005] = 2; return m.check(one) * 10 + m.size(); }\n", "1" },
		{ "remove", "int m[];\nint f() { float one = 1.0; float near = one + 0.0000005; m[near] = 2; m[one] = 1; m.remove(one); int r = 0; foreachkey(float k; m) r = (k > one); return r * 10 + m.size(); }\n", "11" },
		{ "compare", "int a[];\nint b[];\nint f() { float one = 1.0; a[one] = 1; b[one + 0.0000005] = 1; return a.compare(b); }\n", "0" },
	};
	array_run_cases(cases,(int)(sizeof(cases) / sizeof(cases[0])));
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
	array_run_cases(cases,(int)(sizeof(cases) / sizeof(cases[0])));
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
	array_run_cases(cases,(int)(sizeof(cases) / sizeof(cases[0])));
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
	array_run_cases(cases,(int)(sizeof(cases) / sizeof(cases[0])));
}

/* Sorting large sorted and reversed vectors completes and orders them.
 */
TEST(ArrayTest,SortLarge) {
	Interpreter interpreter;
	Loaded loaded = array_load_source(interpreter,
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
	Loaded loaded = array_load_source(interpreter,"int a[1];\nint f() { return a.size(1); }\n");
	EXPECT_EQ(loaded.ok,0);
	EXPECT_NE(loaded.log.find("can't find \"size\" function with 1 arguments"),std::string::npos) << loaded.log;
}

/* A large map stays right through script inserts, removals, appends and
 * swaps, a float key coming and going, and a host changing it between the
 * script's steps through getArrayMap. A model follows every step.
 */
TEST(ArrayTest,MapIndexFollowsEveryChange) {
	using namespace map_model;
	ScriptMap script("array");
	ASSERT_TRUE(script.loaded) << script.log;
	auto run = [&](int kind,int key,int value) { return script.run(kind,key,value); };
	int m_id = script.map_id(12345,1);
	ASSERT_NE(m_id,-1);
	Map<Variable,Variable> &host = script.interpreter->getArrayMap(m_id);
	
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
			run(FLOAT_SET,0,0);
			has_s = 1;
		} else if(r < 885) {
			run(FLOAT_REMOVE,0,0);
			has_s = 0;
		} else if(r < 887) {
			run(CLEAR,0,0);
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
		ASSERT_EQ(run(SIZE,0,0),(int)model.size() + has_s) << "step " << step;
	}
	// every key of the model, and none besides, is found
	for(const auto &e : model) EXPECT_EQ(run(2,e.first,0),e.second) << e.first;
	int order = 0;
	for(Map<Variable,Variable>::Iterator it = host.begin(); it != host.end(); ++it) {
		if(it->key.getType() == VARIABLE_INT) order++;
	}
	EXPECT_EQ(order,(int)model.size());
}

/* The int-key storage on its own, in phases that take it through both of
 * its forms: dense fills in ascending and scattered order, a negative, a far
 * and the largest key arriving, removals down to a sparse map and back up,
 * clears, copies and swaps between forms. Every entry, walk and query is
 * checked against a model; values are strings so that a lost or doubled
 * value shows under the sanitizer.
 */
TEST(ArrayTest,IntMapFormsFollowAModel) {
	UserArrayIntMap map;
	std::map<int,int> model;
	unsigned int seed = 777;
	auto random = [&](unsigned int range) {
		seed = seed * 1664525u + 1013904223u;
		return (seed >> 8) % range;
	};
	auto text = [](int value) { return std::to_string(value); };
	auto put = [&](UserArrayIntMap &m,std::map<int,int> &mo,int key,int value) {
		int made = 0;
		Variable *v = m.findOrAppend(key,made);
		ASSERT_EQ(made,mo.count(key) ? 0 : 1) << key;
		if(made) {
			ASSERT_EQ(v->getType(),VARIABLE_INT);
			ASSERT_EQ(v->getInt(),0);
		}
		v->setString(text(value).c_str());
		mo[key] = value;
	};
	auto value_of = [&](const Variable *v) { return std::stoi(v->getString()); };
	auto check = [&](const UserArrayIntMap &m,const std::map<int,int> &mo,const char *where) {
		SCOPED_TRACE(where);
		ASSERT_EQ(m.size(),(int)mo.size());
		auto it = mo.begin();
		int index = 0;
		bool same = true;
		m.walk([&](int key,Variable &value) {
			if(it == mo.end() || it->first != key || value_of(&value) != it->second) same = false;
			else if(index % 7 == 0) {
				int at_key = 0;
				Variable *v = m.at(index,at_key);
				if(v != &value || at_key != key || m.position(key) != index) same = false;
			}
			if(it != mo.end()) ++it;
			index++;
		});
		ASSERT_TRUE(same);
		ASSERT_TRUE(it == mo.end());
		int at_key = 0;
		EXPECT_EQ(m.at((int)mo.size(),at_key),nullptr);
		EXPECT_EQ(m.at(-1,at_key),nullptr);
		// next from below every key, from every key and from past the last
		int key = INT_MIN,next_key = 0;
		if(mo.count(INT_MIN)) key = INT_MIN;
		else {
			Variable *v = m.next(INT_MIN,next_key);
			ASSERT_EQ(v != nullptr,!mo.empty());
			if(v) {
				ASSERT_EQ(next_key,mo.begin()->first);
			}
			key = next_key;
		}
		for(auto e = mo.begin(); e != mo.end(); ++e) {
			ASSERT_EQ(key,e->first);
			Variable *v = m.next(key,next_key);
			auto n = std::next(e);
			ASSERT_EQ(v != nullptr,n != mo.end()) << key;
			if(v == nullptr) break;
			ASSERT_EQ(value_of(v),n->second);
			key = next_key;
		}
		EXPECT_EQ(m.next(INT_MAX,next_key),nullptr);
	};
	// random steps with keys drawn from [low, low + range)
	auto steps = [&](int num,int low,int range,int insert,int remove) {
		for(int step = 0; step < num; step++) {
			int r = (int)random(100);
			int key = low + (int)random((unsigned int)range);
			if(r < insert) {
				put(map,model,key,step);
			} else if(r < insert + remove) {
				ASSERT_EQ(map.remove(key),(int)model.erase(key)) << key;
			} else if(r < 90) {
				Variable *v = map.find(key);
				auto it = model.find(key);
				ASSERT_EQ(v != nullptr,it != model.end()) << key;
				if(v) {
					ASSERT_EQ(value_of(v),it->second);
				}
			} else if(r < 95) {
				int next_key = 0;
				Variable *v = map.next(key,next_key);
				auto it = model.upper_bound(key);
				ASSERT_EQ(v != nullptr,it != model.end()) << key;
				if(v) {
					ASSERT_EQ(next_key,it->first);
				}
			} else {
				auto it = model.find(key);
				ASSERT_EQ(map.position(key),(it == model.end()) ? -1 : (int)std::distance(model.begin(),it)) << key;
			}
		}
	};
	
	// ascending indices stay in chunks; inserts between them turn it dense
	for(int i = 0; i < 5000; i++) put(map,model,i,i * 3);
	EXPECT_EQ(map.isDense(),0);
	check(map,model,"ascending");
	for(int i = 0; i < 2000; i++) put(map,model,9999 - i * 2,i);
	EXPECT_EQ(map.isDense(),1);
	check(map,model,"descending");
	// scattered over [0, 20011): sparse at first, dense once full enough
	map.clear();
	model.clear();
	for(int i = 0; i < 20011; i++) {
		put(map,model,(int)(((long long)i * 7919) % 20011),i);
		if(i == 100) {
			EXPECT_EQ(map.isDense(),0);
		}
	}
	EXPECT_EQ(map.isDense(),1);
	check(map,model,"scattered");
	steps(20000,0,21000,30,30);
	EXPECT_EQ(map.isDense(),1);
	check(map,model,"random dense");
	
	// a copy of each form is separate; a swap exchanges forms
	UserArrayIntMap copy;
	std::map<int,int> copied;
	put(copy,copied,-3,1);
	copy.copy(map);
	copied = model;
	EXPECT_EQ(copy.isDense(),1);
	put(map,model,5,123456);
	check(copy,copied,"dense copy");
	
	// one negative key turns the map to chunks whole
	put(map,model,-1,-1);
	EXPECT_EQ(map.isDense(),0);
	check(map,model,"negative key");
	map.swap(copy);
	std::swap(model,copied);
	EXPECT_EQ(map.isDense(),1);
	EXPECT_EQ(copy.isDense(),0);
	check(map,model,"swapped dense");
	check(copy,copied,"swapped chunks");
	copy.copy(copy);
	check(copy,copied,"copy of itself");
	copy.clear();
	check(copy,{},"cleared chunks");
	
	// far keys: growth stays dense while full enough, a far one goes back
	put(map,model,30000,7);
	EXPECT_EQ(map.isDense(),1);
	put(map,model,INT_MAX,8);
	EXPECT_EQ(map.isDense(),0);
	check(map,model,"largest key");
	ASSERT_EQ(map.remove(INT_MAX),1);
	model.erase(INT_MAX);
	ASSERT_EQ(map.remove(-1),(int)model.erase(-1));
	// inserts bring it back at a growth point, a quarter more keys on
	steps(3000,0,21000,60,0);
	for(int key = 0; key < 21000; key++) put(map,model,key,key);
	EXPECT_EQ(map.isDense(),1);
	check(map,model,"dense again");
	
	// removals down to a sparse map, then random steps around the edge
	for(int key = 0; key < 21000; key++) {
		if(key % 50 == 0) continue;
		ASSERT_EQ(map.remove(key),(int)model.erase(key)) << key;
	}
	put(map,model,30000,9);
	EXPECT_EQ(map.isDense(),0);
	check(map,model,"thinned");
	steps(20000,0,2000,50,20);
	check(map,model,"small range");
	steps(5000,-500,1000,40,40);
	check(map,model,"around zero");
	steps(5000,1 << 20,1 << 10,40,40);
	check(map,model,"far up");
	steps(5000,INT_MAX - 200,201,40,40);
	check(map,model,"near the largest key");
	copy.copy(map);
	check(copy,model,"chunk copy");
	map.clear();
	model.clear();
	check(map,model,"cleared");
	for(int i = 0; i < 300; i++) put(map,model,299 - i,i);
	EXPECT_EQ(map.isDense(),1);
	check(map,model,"descending after clear");
	map.clear();
	EXPECT_EQ(map.find(0),nullptr);
	EXPECT_EQ(map.remove(0),0);
}

/* Script maps of indices, with the moves between forms happening under the
 * script: inserts, removals, appends, copies, swaps, clears, position reads,
 * walks, a saved state restored into a fresh interpreter, and a host editing
 * the map through getArrayMap, all against a model. Phases change the keys'
 * spread: dense indices, a negative or far key now and then, removals that
 * leave the map sparse.
 */
TEST(ArrayTest,DenseMapFollowsEveryChange) {
	using namespace map_model;
	ScriptMap script("array");
	ASSERT_TRUE(script.loaded) << script.log;
	auto run = [&](int kind,int key,int value) { return script.run(kind,key,value); };
	std::map<int,int> model,other;
	Random random(31337);
	// a phase: steps, the keys' range, the shares of inserts and of removals,
	// how often a key lands outside the range and how often the map is
	// cleared (in thousandths); a phase may start with the keys outside the
	// range gone and the range filled from the top down (so the map is dense),
	// and may remove runs of keys rather than one; a restored map is filled
	// in key order, so it starts in chunks: the thinning phase restores none
	struct Phase { int steps, range, insert, remove, outside, clear, fill, runs, restore; };
	const Phase phases[] = {
		{ 6000, 3000, 500, 100, 0, 0, 0, 0, 3 },
		{ 8000, 3000, 450, 300, 20, 3, 0, 0, 3 },
		{ 5000, 3000, 50, 600, 0, 0, 1, 1, 0 },
		{ 5000, 600, 400, 200, 20, 1, 1, 0, 3 },
	};
	const int far[] = { -1, -1000, INT_MIN, INT_MAX, 1 << 22, 9000 };
	run(10,2000,5);
	for(int i = 0; i < 2000; i++) model[i] = 5 + i;
	for(const Phase &phase : phases) {
		if(phase.fill) {
			for(int k : far) {
				run(1,k,0);
				model.erase(k);
			}
			run(11,phase.range,7);
			for(int i = 0; i < phase.range; i++) model[i] = 7 + i;
			ASSERT_EQ(run(5,0,0),1);
			other = model;
		}
		for(int step = 0; step < phase.steps; step++) {
			int r = (int)random(1000);
			int key = (int)random((unsigned int)phase.range);
			if(phase.outside && (int)random(1000) < phase.outside) key = far[random(6)];
			int value = (int)random(1000);
			if((int)random(1000) < phase.clear) {
				run(6,0,0);
				model.clear();
				if(random(2)) {
					run(10,1000,value);
					for(int i = 0; i < 1000; i++) model[i] = value + i;
				}
			} else if(r < phase.insert) {
				if(random(4) == 0) {
					run(3,key,value);
				} else {
					run(0,key,value);
				}
				model[key] = value;
			} else if(r < phase.insert + phase.remove) {
				if(phase.runs && key >= 0 && key < phase.range) {
					run(12,key,16);
					for(int i = key; i < key + 16; i++) model.erase(i);
				} else {
					run(1,key,0);
					model.erase(key);
				}
			} else if(r < 900) {
				auto it = model.find(key);
				ASSERT_EQ(run(2,key,0),(it == model.end()) ? -1 : it->second) << "step " << step << " key " << key;
			} else if(r < 910) {
				run(4,0,0);
				std::swap(model,other);
			} else if(r < 920) {
				ASSERT_EQ(run(5,0,0),1);
				other = model;
			} else if(r < 925) {
				// the keys outside the range go, so that the map may turn dense again
				for(int k : far) {
					run(1,k,0);
					model.erase(k);
				}
			} else if(r < 960) {
				int index = (int)random((unsigned int)model.size() + 1);
				ASSERT_EQ(run(7,index,0),value_at(model,index)) << "step " << step;
			} else if(r < 970) {
				ASSERT_EQ(run(9,0,value),key_of(model,value)) << "step " << step;
			} else if(r < 990) {
				ASSERT_EQ(run(8,0,0),checksum(model)) << "step " << step;
			} else if(r < 990 + phase.restore) {
				// the whole program's state, maps included, in a fresh interpreter
				std::string failure;
				ASSERT_EQ(script.restore_fresh(failure),1) << failure;
				ASSERT_EQ(run(8,0,0),checksum(model)) << "step " << step;
			}
			ASSERT_EQ(run(13,0,0),(int)model.size()) << "step " << step;
		}
		ASSERT_EQ(run(8,0,0),checksum(model));
	}
	
	// a host takes a dense map: it sees every entry in order, and its
	// changes and the script's meet in one storage from then on
	run(6,0,0);
	model.clear();
	run(11,3000,1);
	for(int i = 0; i < 3000; i++) model[i] = 1 + i;
	int m_id = script.map_id(2999,77);
	ASSERT_NE(m_id,-1);
	Map<Variable,Variable> &host = script.interpreter->getArrayMap(m_id);
	expect_host_sees(host,model);
	host.append(Variable(-5),Variable(55));
	model[-5] = 55;
	host.remove(Variable(7));
	model.erase(7);
	EXPECT_EQ(run(2,-5,0),55);
	EXPECT_EQ(run(2,7,0),-1);
	EXPECT_EQ(run(8,0,0),checksum(model));
}

/* Maps of indices to ints, which the script's stores and reads keep as bare
 * ints, through scattered fills and reads, growth, removals, a float or a
 * negative key now and then (which need Variables until enough ints come
 * again), copies, swaps, clears and saved states, against a model.
 */
TEST(ArrayTest,PlainMapFollowsEveryChange) {
	using namespace map_model;
	ScriptMap script("array");
	ASSERT_TRUE(script.loaded) << script.log;
	auto run = [&](int kind,int key,int value) { return script.run(kind,key,value); };
	std::map<int,int> model,other;
	Random random(2718);
	for(int round = 0; round < 3; round++) {
		int range = 4000 << round;
		for(int step = 0; step < 12000; step++) {
			int r = (int)random(1000);
			int key = (int)random((unsigned int)range);
			int value = (int)random(100000) - 50000;
			if(r < 450) {
				run(SET,key,value);
				model[key] = value;
			} else if(r < 750) {
				auto it = model.lower_bound(key);
				if(it == model.end()) continue;
				ASSERT_EQ(run(READ,it->first,0),it->second) << "step " << step;
			} else if(r < 850) {
				run(REMOVE,key,0);
				model.erase(key);
			} else if(r < 870) {
				// past the keys so far: the map grows
				key = range + (int)random((unsigned int)range);
				run(SET,key,value);
				model[key] = value;
			} else if(r < 885 && random(4) != 0) {
				// the rest need Variables: rare enough that the map is plain for long
			} else if(r < 873) {
				run(FLOAT_THEN_INT,key,value);
				model[key] = value;
			} else if(r < 876) {
				run(SET,-1 - key,value);
				run(REMOVE,-1 - key,0);
			} else if(r < 878) {
				auto it = model.find(key);
				ASSERT_EQ(run(GET,key,0),(it == model.end()) ? -1 : it->second) << "step " << step;
			} else if(r < 880) {
				run(SWAP,0,0);
				std::swap(model,other);
			} else if(r < 882) {
				ASSERT_EQ(run(COPY,0,0),1);
				other = model;
			} else if(r < 883) {
				ASSERT_EQ(run(CHECKSUM,0,0),checksum(model)) << "step " << step;
			} else if(r < 884) {
				std::string failure;
				ASSERT_EQ(script.restore_fresh(failure),1) << failure;
				ASSERT_EQ(run(CHECKSUM,0,0),checksum(model)) << "step " << step;
			} else if(r < 885) {
				run(CLEAR,0,0);
				model.clear();
			}
			ASSERT_EQ(run(SIZE,0,0),(int)model.size()) << "step " << step;
		}
		ASSERT_EQ(run(CHECKSUM,0,0),checksum(model));
	}
}

/* Values of every kind in maps of indices (filled from the top down, so
 * that they turn dense): objects' destructors run once, when the script
 * drops them, through inserts, removals, clears, copies and changes of form.
 */
TEST(ArrayTest,DenseMapValues) {
	static const Case cases[] = {
		{ "objects deleted", "int gone = 0;\nclass A { ~A() { gone++; } };\nA m[];\nint f() { for(int i = 499; i >= 0; i--) m[i] = new A(); m[-1] = new A(); m.remove(-1); m.delete(); return gone * 10 + m.size(); }\n", "5000" },
		{ "strings through a change of form", "string m[];\nint f() { for(int i = 499; i >= 0; i--) m[i] = \"v\" + i; m[-7] = \"neg\"; m[100000000] = \"far\"; m.remove(-7); int r = strlen(m[499]) + strlen(m[100000000]) * 10; for(int i = 0; i < 500; i++) m.remove(i); return r * 10 + m.size(); }\n", "341" },
		{ "vectors", "vec3 m[];\nint f() { for(int i = 299; i >= 0; i--) m[i] = vec3(i,0,0); m[7].y = 3; m[5000] = vec3(1,1,1); return int(m[299].x) * 10 + int(m[7].y); }\n", "2993" },
		{ "copy then change", "int a[];\nint b[];\nint f() { for(int i = 399; i >= 0; i--) a[i] = i; b.copy(a); a[-1] = 1; a[3] = 0; return b[3] * 1000 + b.size() + a.size() * 10000; }\n", "4013400" },
		{ "positions", "int m[];\nint f() { for(int i = 999; i >= 0; i--) m[i * 2] = i; m.remove(10); return m.find(7) * 10000 + m.get(5) * 100 + m.get(998); }\n", "141599" },
		{ "walk with removals", "int m[];\nint f() { for(int i = 299; i >= 0; i--) m[i] = i; int s = 0; foreach(int v; m) { m.remove(v + 1); s += v; } return s * 1000 + m.size(); }\n", "22350150" },
		{ "walk with a change of form", "int m[];\nint f() { for(int i = 299; i >= 0; i--) m[i] = i; int s = 0; foreachkey(int k; m) { if(k == 10) m[-5] = 0; s += k; } return s * 1000 + m.size(); }\n", "44850301" },
	};
	array_run_cases(cases,(int)(sizeof(cases) / sizeof(cases[0])));
}

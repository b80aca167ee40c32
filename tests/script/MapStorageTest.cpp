// The storage of script maps: the chunks of int keys on their own against a
// reference model, and script maps whose storage moves between the chunks
// and the tree (keys of other types, hosts, copies, swaps, saved states).

#include <gtest/gtest.h>

#include <climits>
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

Loaded map_storage_load_source(Interpreter &interpreter,const std::string &source) {
	return load_text(interpreter,"map_storage",source);
}

using map_model::Random;

// every entry of the map, in order, equals the model's
void expect_same(const UserArrayIntMap &map,const std::map<int,int> &model,const char *where) {
	SCOPED_TRACE(where);
	ASSERT_EQ(map.size(),(int)model.size());
	auto it = model.begin();
	int num = 0;
	for(int c = 0; c < map.getNumChunks(); c++) {
		ASSERT_GT(map.getNumEntries(c),0) << "empty chunk " << c;
		ASSERT_LE(map.getNumEntries(c),(int)UserArrayIntMap::CHUNK);
		for(int i = 0; i < map.getNumEntries(c); i++, ++it, num++) {
			ASSERT_TRUE(it != model.end());
			ASSERT_EQ(map.getKey(c,i),it->first);
			ASSERT_EQ(map.getValue(c,i).getInt(),it->second);
		}
	}
	ASSERT_EQ(num,(int)model.size());
}

}

/* Inserts in ascending, descending and scattered order, removals that empty
 * and merge chunks, and every query, checked against a model after each phase
 * and by sampling between.
 */
TEST(MapStorageTest,IntChunksFollowAModel) {
	UserArrayIntMap map;
	std::map<int,int> model;
	Random random(99);
	auto put = [&](int key,int value) {
		int made = 0;
		Variable *v = map.findOrAppend(key,made);
		ASSERT_EQ(made,model.count(key) ? 0 : 1) << key;
		v->setInt(value);
		model[key] = value;
	};
	const int edges[] = { INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX };
	for(int key : edges) put(key,key & 0xff);
	for(int i = 0; i < 3000; i++) put(i * 5,i);
	expect_same(map,model,"ascending");
	for(int i = 0; i < 3000; i++) put(-i * 5 - 7,i);
	expect_same(map,model,"descending");
	for(int step = 0; step < 40000; step++) {
		int r = (int)random.next(100);
		int key = (int)random.next(40000) - 20000;
		if(r < 40) {
			put(key,step);
		} else if(r < 75) {
			ASSERT_EQ(map.remove(key),(int)model.erase(key)) << key;
		} else if(r < 90) {
			Variable *v = map.find(key);
			auto it = model.find(key);
			ASSERT_EQ(v != nullptr,it != model.end()) << key;
			if(v) {
				ASSERT_EQ(v->getInt(),it->second);
			}
		} else if(r < 95) {
			int next_key = 0;
			Variable *v = map.next(key,next_key);
			auto it = model.upper_bound(key);
			ASSERT_EQ(v != nullptr,it != model.end()) << key;
			if(v) {
				ASSERT_EQ(next_key,it->first);
				ASSERT_EQ(v->getInt(),it->second);
			}
		} else {
			int index = (int)random.next((unsigned int)model.size() + 2);
			int at_key = 0;
			Variable *v = map.at(index,at_key);
			ASSERT_EQ(v != nullptr,index < (int)model.size());
			if(v) {
				auto it = model.begin();
				std::advance(it,index);
				ASSERT_EQ(at_key,it->first);
				ASSERT_EQ(map.position(at_key),index);
			}
		}
		if(step % 5000 == 0) expect_same(map,model,"scattered");
	}
	expect_same(map,model,"scattered");
	
	// a copy is separate; a swap exchanges whole contents
	UserArrayIntMap copy;
	int made = 0;
	copy.findOrAppend(123456,made);
	copy.copy(map);
	expect_same(copy,model,"copy");
	map.remove(model.begin()->first);
	std::map<int,int> copied = model;
	model.erase(model.begin());
	expect_same(copy,copied,"copy after the source changed");
	map.swap(copy);
	expect_same(map,copied,"swapped");
	expect_same(copy,model,"swapped back");
	
	// removing nearly everything leaves no empty chunk and little waste
	for(auto it = copied.begin(); it != copied.end();) {
		if(it->first % 97 != 0) {
			ASSERT_EQ(map.remove(it->first),1);
			it = copied.erase(it);
		} else {
			++it;
		}
	}
	expect_same(map,copied,"thinned");
	EXPECT_LE(map.getNumChunks(),(int)copied.size() / 4 + 2);
	map.clear();
	EXPECT_EQ(map.size(),0);
	EXPECT_EQ(map.find(0),nullptr);
	EXPECT_EQ(map.position(0),-1);
	int next_key = 0;
	EXPECT_EQ(map.next(INT_MIN,next_key),nullptr);
}

/* The plain form, where a map keeps bare ints: stores and reads of ints go
 * through it, and every other use turns it back into Variables with the same
 * entries. Checked against a model through scattered fills, growth past the
 * span, a negative key, a float value, copies, swaps, thinning and clears,
 * with each phase asserting the form it must leave the map in.
 */
TEST(MapStorageTest,PlainFormFollowsAModel) {
	UserArrayIntMap map;
	// values: an int, or a float kept as its int plus a half
	std::map<int,double> model;
	auto store = [&](int key,int value) {
		if(map.storeInt(key,value) == 0) {
			int made = 0;
			map.findOrAppend(key,made)->setInt(value);
		}
		model[key] = value;
	};
	auto store_float = [&](int key,int value) {
		int made = 0;
		map.findOrAppend(key,made)->setFloat(value + 0.5f);
		model[key] = value + 0.5;
	};
	// every key of a plain map's span reads as the model says
	auto expect_plain = [&](UserArrayIntMap &m,const std::map<int,double> &want) {
		ASSERT_TRUE(m.isPlain());
		int last = want.empty() ? 0 : want.rbegin()->first;
		for(int key = -1; key <= last + 64; key++) {
			const int *v = m.findInt(key);
			auto it = want.find(key);
			ASSERT_EQ(v != nullptr,it != want.end()) << key;
			if(v) {
				ASSERT_EQ(*v,(int)it->second) << key;
			}
		}
		EXPECT_EQ(m.findInt(INT_MAX),nullptr);
	};
	// the plain reads first, while the form holds, then a walk (which leaves it)
	auto expect_same = [&](UserArrayIntMap &m,const std::map<int,double> &want,const char *where) {
		SCOPED_TRACE(where);
		ASSERT_EQ(m.size(),(int)want.size());
		if(m.isPlain()) expect_plain(m,want);
		auto it = want.begin();
		int num = 0;
		m.walk([&](int key,Variable &value) {
			ASSERT_TRUE(it != want.end());
			EXPECT_EQ(key,it->first);
			if(value.getType() == VARIABLE_FLOAT) EXPECT_EQ(value.getFloat(),(float)it->second) << key;
			else EXPECT_EQ(value.getInt(),(int)it->second) << key;
			++it;
			num++;
		});
		EXPECT_EQ(num,(int)want.size());
	};
	
	const int N = 20011;
	for(int i = 0; i < N; i++) store((int)((long long)i * 7919 % N),i);
	EXPECT_TRUE(map.isPlain());
	expect_same(map,model,"scattered fill");
	EXPECT_FALSE(map.isPlain()) << "a walk hands out Variables";
	
	// ints stored again turn it plain once it has grown by a quarter; it then
	// grows past its span as a plain map, and overwrites keep the count
	for(int i = 0; i < 8000; i++) store(N + i * 3,i);
	EXPECT_TRUE(map.isPlain());
	for(int i = 0; i < 1000; i++) store(i * 13,-i);
	EXPECT_TRUE(map.isPlain());
	EXPECT_EQ(map.size(),(int)model.size());
	int position_key = model.rbegin()->first;
	EXPECT_EQ(map.position(position_key),(int)model.size() - 1);
	EXPECT_EQ(map.remove(N + 1),0);
	EXPECT_EQ(map.remove(N + 3),1);
	model.erase(N + 3);
	EXPECT_TRUE(map.isPlain());
	
	// a copy of a plain map is plain and apart from its source
	UserArrayIntMap copy;
	copy.copy(map);
	std::map<int,double> copied = model;
	EXPECT_TRUE(copy.isPlain());
	store(5,123456);
	store(N + 99999,1);
	expect_same(copy,copied,"copy after the source changed");
	
	// a negative key and a float value need Variables: the map leaves the
	// plain form and comes back only when those are gone and it has grown
	for(int i = 0; i < 40000; i++) store((int)((long long)i * 7919 % 40009),i);
	EXPECT_TRUE(map.isPlain());
	store(-7,70);
	EXPECT_FALSE(map.isPlain());
	store_float(11,3);
	EXPECT_EQ(map.remove(-7),1);
	model.erase(-7);
	for(int i = 0; i < 20000; i++) store(50000 + i,i);
	EXPECT_FALSE(map.isPlain()) << "a float is still in";
	expect_same(map,model,"with a float");
	store(11,4);
	for(int i = 0; i < 30000; i++) store(70000 + i,i);
	EXPECT_TRUE(map.isPlain());
	
	// swapping exchanges the forms with the contents
	map.swap(copy);
	std::swap(model,copied);
	EXPECT_TRUE(copy.isPlain());
	expect_same(copy,copied,"swapped");
	for(int i = 0; i < 20000; i++) store((int)((long long)i * 7919 % N),i + 7);
	expect_same(map,model,"swapped back");
	
	// thinning a plain map down to a few keys leaves it in chunks
	map.clear();
	model.clear();
	for(int i = 0; i < 20000; i++) store((int)((long long)i * 7919 % N),i);
	ASSERT_TRUE(map.isPlain());
	for(int key = 0; key < N; key += 3) {
		ASSERT_EQ(map.remove(key),(int)model.erase(key)) << key;
	}
	expect_plain(map,model);
	for(auto it = model.begin(); it != model.end();) {
		if(it->first % 211 != 0) {
			ASSERT_EQ(map.remove(it->first),1);
			it = model.erase(it);
		} else {
			++it;
		}
	}
	EXPECT_FALSE(map.isPlain());
	EXPECT_FALSE(map.isDense());
	expect_same(map,model,"thinned");
	
	map.clear();
	model.clear();
	EXPECT_EQ(map.storeInt(3,3),0) << "an empty map starts in chunks";
	EXPECT_EQ(map.size(),0);
	EXPECT_EQ(map.find(3),nullptr);
}

/* Keys of other types join an int map (which then moves into the tree), ints
 * come back after a clear, and lookups by a float give what the tree gave.
 */
TEST(MapStorageTest,KeyKindsMoveTheMapAlong) {
	static const Case cases[] = {
		{ "float joins ints", "int m[];\nint f() { for(int i = 0; i < 200; i++) m[i] = i; m[2.5] = 1000; int r = 0; foreachkey(float k; m) { if(k > 1.9 && k < 3.1) r = r * 10 + m[k] % 10 + 1; } return r * 1000 + m.size(); }\n", "314201" },
		{ "float finds its int", "int m[];\nint f() { m[1] = 7; m[2] = 8; return m[1.0] * 10 + m.check(1.5) + m.check(2.0) * 100; }\n", "170" },
		{ "string joins empty", "int m[];\nint f() { m[\"b\"] = 2; m[\"a\"] = 1; int r = 0; foreach(int v; m) r = r * 10 + v; return r; }\n", "12" },
		{ "ints after clear", "int m[];\nint f() { m[\"x\"] = 1; m.clear(); for(int i = 0; i < 100; i++) m[99 - i] = i; return m.get(0) * 1000 + m.size(); }\n", "99100" },
		{ "string into ints", "int m[];\nint f() { m[1] = 1; m[\"x\"] = 2; return m.size(); }\n", "log: Variable::operator<(): bad operands string and int\n" },
		{ "copy of ints into a string map", "int a[];\nint b[];\nint f() { for(int i = 0; i < 300; i++) a[i] = i; b[\"s\"] = 1; b.copy(a); return b.size() * 10 + b[299] % 10; }\n", "3009" },
		{ "copy of a float map", "int a[];\nint b[];\nint f() { a[0.5] = 1; a[2] = 2; b[7] = 7; b.copy(a); a[3] = 3; return b.size() * 100 + b[2] * 10 + b.check(7); }\n", "220" },
		{ "swap of ints and floats", "int a[];\nint b[];\nint f() { for(int i = 0; i < 300; i++) a[i] = i; b[0.5] = 5; a.swap(b); b[1000] = 1; return a.size() * 10000 + b.size() * 10 + a[0.5]; }\n", "13015" },
		{ "compare ints with floats", "int a[];\nint b[];\nint f() { a[1] = 1; a[2] = 2; b[1.0] = 1; b[2] = 2; int r = a.compare(b) * 10 + b.compare(a); a[3] = 3; return r * 10 + a.compare(b); }\n", "110" },
		{ "find and get by position", "int m[];\nint f() { for(int i = 0; i < 500; i++) m[i * 2] = i % 7; m.set(3,42); return m.find(42) * 1000 + m.get(499) + m.find(9,-1) * 100; }\n", "5902" },
		{ "float inside foreachkey", "int m[];\nint f() { for(int i = 1; i <= 5; i++) m[i] = i; float r = 0; foreachkey(float k; m) { if(k == 2) m[2.5] = 0; r = r * 10 + k; } return int(r / 10); }\n", "12284" },
		{ "removed inside foreach", "int m[];\nint f() { for(int i = 0; i < 300; i++) m[i] = i; int s = 0; foreach(int v; m) { m.remove(v + 1); s += v; } return s * 1000 + m.size(); }\n", "22350150" },
		{ "cleared inside foreach", "int m[];\nint f() { for(int i = 0; i < 300; i++) m[i] = i; int n = 0; foreach(int v; m) { m.clear(); m[1000] = 1; n++; } return n * 10 + m.size(); }\n", "21" },
		{ "missing int key", "int m[];\nint f() { for(int i = 0; i < 300; i++) m[i] = i; return m[300]; }\n", "log: UserArray::push(): uninitialized key\n" },
		{ "missing key in a variable", "int m[];\nint f() { for(int i = 0; i < 300; i++) m[i * 7 % 301] = i; int k = 301; return m[k]; }\n", "log: UserArray::push(): uninitialized key\n" },
		{ "large keys", "int m[];\nint f() { m[2147483647] = 1; m[-2147483647 - 1] = 2; m[0] = 3; int r = 0; foreach(int v; m) r = r * 10 + v; return r; }\n", "231" },
	};
	script_cases::run_cases(cases,(int)(sizeof(cases) / sizeof(cases[0])),map_storage_load_source);
}

/* Values that are strings, vectors and objects live through inserts, shifts
 * and removals; delete runs each object's destructor once.
 */
TEST(MapStorageTest,ValuesOfEveryKind) {
	static const Case cases[] = {
		{ "strings shift", "string m[];\nint f() { for(int i = 200; i > 0; i--) m[i] = \"v\" + i; m.remove(100); m[100] = \"w\"; return strlen(m[150]) * 100 + strlen(m[100]) * 10 + m.size() % 10; }\n", "410" },
		{ "vectors", "vec3 m[];\nint f() { for(int i = 0; i < 200; i++) m[i] = vec3(i,0,0); m[7].y = 3; return int(m[199].x) * 10 + int(m[7].y); }\n", "1993" },
		{ "objects deleted", "int gone = 0;\nclass A { ~A() { gone++; } };\nA m[];\nint f() { for(int i = 0; i < 100; i++) m[i] = new A(); m.delete(); return gone * 10 + m.size(); }\n", "1000" },
	};
	script_cases::run_cases(cases,(int)(sizeof(cases) / sizeof(cases[0])),map_storage_load_source);
}

/* Random script steps on an int map, a second map for copies, swaps and
 * compares, a saved state restored into a fresh interpreter at checkpoints,
 * and at the end a host that takes the map and edits it.
 */
TEST(MapStorageTest,ScriptStepsAgainstAModel) {
	using namespace map_model;
	ScriptMap script("map_storage");
	ASSERT_TRUE(script.loaded) << script.log;
	auto run = [&](int kind,int key,int value) { return script.run(kind,key,value); };
	std::map<int,int> model,other;
	Random random(4242);
	for(int step = 0; step < 30000; step++) {
		int r = (int)random.next(1000);
		int key = (int)random.next(5000) - 1000;
		if(random.next(16) == 0) key = random.next(2) ? INT_MAX - (int)random.next(3) : INT_MIN + (int)random.next(3);
		int value = (int)random.next(1000);
		if(r < 350) {
			run(0,key,value);
			model[key] = value;
		} else if(r < 550) {
			run(1,key,0);
			model.erase(key);
		} else if(r < 800) {
			auto it = model.find(key);
			ASSERT_EQ(run(2,key,0),(it == model.end()) ? -1 : it->second) << "step " << step << " key " << key;
		} else if(r < 900) {
			run(3,key,value);
			model[key] = value;
		} else if(r < 910) {
			run(4,0,0);
			std::swap(model,other);
		} else if(r < 915) {
			ASSERT_EQ(run(5,0,0),1);
			other = model;
		} else if(r < 917) {
			run(6,0,0);
			model.clear();
		} else if(r < 960) {
			int index = (int)random.next((unsigned int)model.size() + 1);
			ASSERT_EQ(run(7,index,0),value_at(model,index)) << "step " << step;
		} else if(r < 970) {
			ASSERT_EQ(run(9,0,value),key_of(model,value)) << "step " << step;
		} else if(r < 972) {
			ASSERT_EQ(run(8,0,0),checksum(model)) << "step " << step;
		} else if(r < 973) {
			// the whole program's state, maps included, in a fresh interpreter
			std::string failure;
			ASSERT_EQ(script.restore_fresh(failure),1) << failure;
			ASSERT_EQ(run(8,0,0),checksum(model)) << "step " << step;
		}
		ASSERT_EQ(run(SIZE,0,0),(int)model.size()) << "step " << step;
	}
	ASSERT_EQ(run(8,0,0),checksum(model));
	
	// a host takes the map: it sees every entry in order, and its changes
	// and the script's meet in one storage from then on
	int m_id = script.map_id(77777,1);
	ASSERT_NE(m_id,-1);
	Map<Variable,Variable> &host = script.interpreter->getArrayMap(m_id);
	expect_host_sees(host,model);
	host.append(Variable(5),Variable(55));
	model[5] = 55;
	run(6,0,0);
	model.clear();
	run(0,9,90);
	model[9] = 90;
	ASSERT_EQ(host.size(),1);
	EXPECT_EQ(host.begin()->data.getInt(),90);
	host.append(Variable(3),Variable(30));
	model[3] = 30;
	EXPECT_EQ(run(2,3,0),30);
	EXPECT_EQ(run(8,0,0),checksum(model));
}

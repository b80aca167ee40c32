/* Script maps and objects side by side with Lua 5.4 and LuaJIT (its
 * compiler off), in the same program as ScriptBench.cpp.
 *
 * Workloads, the same in each language:
 *   Object map 1e5       10^5 inserts then 10^5 lookups, integer keys
 *   Object map scattered 1e5  the same with the keys in scattered order
 *   Object method 1e6    10^6 method calls on an object of ten members
 *                        (Lua: a table whose method comes from a metatable)
 *   Object derived method 1e6  the same on a class with a base class (Lua:
 *                        the metatable's table itself has a metatable)
 *   Object call by name 1e6  10^6 calls of a script function named by a
 *                        string (Lua: through a table of functions)
 *   Object array 1e5     10^5 objects of one member made into an array,
 *                        then walked summing the member (Lua: tables)
 *
 * The benchmarks register themselves at start-up and set up their own
 * interpreter and Lua states on first use, so ScriptBench.cpp's main and
 * its ratio table serve them unchanged.
 */

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/Interpreter.h"
#include "script/Variable.h"

#include "LuaPeer.h"

namespace {

const int MAP_N = 100000;
const int METHOD_N = 1000000;
const int BY_NAME_N = 1000000;
const int ARRAY_N = 100000;

/******************************************************************************\
*
* Sources
*
\******************************************************************************/

const char *engine_source =
	"int table[];\n"
	"int map(int n) {\n"
	"	table.clear();\n"
	"	for(int i = 0; i < n; i++) {\n"
	"		table[i * 3] = i;\n"
	"	}\n"
	"	int s = 0;\n"
	"	for(int i = 0; i < n; i++) {\n"
	"		s += table[i * 3] & 15;\n"
	"	}\n"
	"	table.clear();\n"
	"	return s;\n"
	"}\n"
	"int scattered(int n) {\n"
	"	table.clear();\n"
	"	for(int i = 0; i < n; i++) {\n"
	"		table[(i * 7919) % 100003] = i;\n"
	"	}\n"
	"	int s = 0;\n"
	"	for(int i = 0; i < n; i++) {\n"
	"		s += table[(i * 7919) % 100003] & 15;\n"
	"	}\n"
	"	table.clear();\n"
	"	return s;\n"
	"}\n"
	"class Obj {\n"
	"	int x0; int x1; int x2; int x3; int x4;\n"
	"	int x5; int x6; int x7; int x8; int x9;\n"
	"	Obj() { x0 = 0; x1 = 1; x2 = 2; x3 = 3; x4 = 4; x5 = 5; x6 = 6; x7 = 7; x8 = 8; x9 = 9; }\n"
	"	int step(int a) { x0 += a; return x0 + x9; }\n"
	"};\n"
	"int method(int n) {\n"
	"	Obj o = new Obj();\n"
	"	int s = 0;\n"
	"	for(int i = 0; i < n; i++) {\n"
	"		s = o.step(1);\n"
	"	}\n"
	"	delete o;\n"
	"	return s;\n"
	"}\n"
	"class Root {\n"
	"	int r;\n"
	"};\n"
	"class Leaf : Root {\n"
	"	int x0; int x1; int x2; int x3; int x4;\n"
	"	int x5; int x6; int x7; int x8; int x9;\n"
	"	Leaf() { x0 = 0; x1 = 1; x2 = 2; x3 = 3; x4 = 4; x5 = 5; x6 = 6; x7 = 7; x8 = 8; x9 = 9; }\n"
	"	int step(int a) { x0 += a; return x0 + x9; }\n"
	"};\n"
	"int derived(int n) {\n"
	"	Leaf o = new Leaf();\n"
	"	int s = 0;\n"
	"	for(int i = 0; i < n; i++) {\n"
	"		s = o.step(1);\n"
	"	}\n"
	"	delete o;\n"
	"	return s;\n"
	"}\n"
	"int bump(int a) { return a + 1; }\n"
	"int byname(int n) {\n"
	"	string name = \"bump\";\n"
	"	int s = 0;\n"
	"	for(int i = 0; i < n; i++) {\n"
	"		s = call(name,s);\n"
	"	}\n"
	"	return s;\n"
	"}\n"
	"class Item {\n"
	"	int v;\n"
	"	Item(int a) { v = a; }\n"
	"};\n"
	"Item items[0];\n"
	"int objects(int n) {\n"
	"	items.clear();\n"
	"	for(int i = 0; i < n; i++) {\n"
	"		items.append(new Item(i));\n"
	"	}\n"
	"	int s = 0;\n"
	"	for(int i = 0; i < n; i++) {\n"
	"		Item it = items[i];\n"
	"		s += it.v & 15;\n"
	"	}\n"
	"	items.clear();\n"
	"	return s;\n"
	"}\n";

const char *lua_source =
	"function bench_map(n)\n"
	"	local t = {}\n"
	"	for i = 0, n - 1 do\n"
	"		t[i * 3] = i\n"
	"	end\n"
	"	local s = 0\n"
	"	for i = 0, n - 1 do\n"
	"		s = s + t[i * 3] % 16\n"
	"	end\n"
	"	return s\n"
	"end\n"
	"function bench_scattered(n)\n"
	"	local t = {}\n"
	"	for i = 0, n - 1 do\n"
	"		t[(i * 7919) % 100003] = i\n"
	"	end\n"
	"	local s = 0\n"
	"	for i = 0, n - 1 do\n"
	"		s = s + t[(i * 7919) % 100003] % 16\n"
	"	end\n"
	"	return s\n"
	"end\n"
	"local Obj = {}\n"
	"Obj.__index = Obj\n"
	"function Obj.new()\n"
	"	return setmetatable({ x0 = 0, x1 = 1, x2 = 2, x3 = 3, x4 = 4,\n"
	"		x5 = 5, x6 = 6, x7 = 7, x8 = 8, x9 = 9 }, Obj)\n"
	"end\n"
	"function Obj:step(a)\n"
	"	self.x0 = self.x0 + a\n"
	"	return self.x0 + self.x9\n"
	"end\n"
	"function bench_method(n)\n"
	"	local o = Obj.new()\n"
	"	local s = 0\n"
	"	for i = 0, n - 1 do\n"
	"		s = o:step(1)\n"
	"	end\n"
	"	return s\n"
	"end\n"
	"local Root = {}\n"
	"Root.__index = Root\n"
	"local Leaf = setmetatable({}, Root)\n"
	"Leaf.__index = Leaf\n"
	"function Leaf.new()\n"
	"	return setmetatable({ r = 0, x0 = 0, x1 = 1, x2 = 2, x3 = 3, x4 = 4,\n"
	"		x5 = 5, x6 = 6, x7 = 7, x8 = 8, x9 = 9 }, Leaf)\n"
	"end\n"
	"function Leaf:step(a)\n"
	"	self.x0 = self.x0 + a\n"
	"	return self.x0 + self.x9\n"
	"end\n"
	"function bench_derived(n)\n"
	"	local o = Leaf.new()\n"
	"	local s = 0\n"
	"	for i = 0, n - 1 do\n"
	"		s = o:step(1)\n"
	"	end\n"
	"	return s\n"
	"end\n"
	"local functions = { bump = function(a) return a + 1 end }\n"
	"function bench_byname(n)\n"
	"	local name = \"bump\"\n"
	"	local s = 0\n"
	"	for i = 0, n - 1 do\n"
	"		s = functions[name](s)\n"
	"	end\n"
	"	return s\n"
	"end\n"
	"local Item = {}\n"
	"Item.__index = Item\n"
	"function bench_objects(n)\n"
	"	local items = {}\n"
	"	for i = 0, n - 1 do\n"
	"		items[i + 1] = setmetatable({ v = i }, Item)\n"
	"	end\n"
	"	local s = 0\n"
	"	for i = 1, n do\n"
	"		local it = items[i]\n"
	"		s = s + it.v % 16\n"
	"	end\n"
	"	return s\n"
	"end\n";

/******************************************************************************\
*
* Set-up on first use
*
\******************************************************************************/

struct Workload {
	const char *name;
	const char *function;
	int n;
};

const Workload workloads[] = {
	{ "Object map 1e5", "map", MAP_N },
	{ "Object map scattered 1e5", "scattered", MAP_N },
	{ "Object method 1e6", "method", METHOD_N },
	{ "Object derived method 1e6", "derived", METHOD_N },
	{ "Object call by name 1e6", "byname", BY_NAME_N },
	{ "Object array 1e5", "objects", ARRAY_N },
};

struct Peers {
	Interpreter interpreter;
	Lua lua54;
	Lua luajit;
	
	Peers() {
		std::string path = "/tmp/velmora_object_bench.c";
		FILE *file = fopen(path.c_str(),"wb");
		if(file == nullptr) {
			fprintf(stderr,"can't write %s\n",path.c_str());
			exit(1);
		}
		fputs(engine_source,file);
		fclose(file);
		if(interpreter.load(path.c_str(),nullptr) == 0) {
			fprintf(stderr,"the engine's object workloads do not load\n");
			exit(1);
		}
		// the names match ScriptBench.cpp's, so its ratio table pairs them
		if(lua54.open("Lua5.4","liblua5.4.so.0",0)) lua54.run(lua_source);
		if(luajit.open("LuaJIT-interp","libluajit-5.1.so.2",1)) luajit.run(lua_source);
		
		// the same answers everywhere before anything is timed
		for(const Workload &w : workloads) {
			double ret = call(w.function,w.n);
			for(Lua *lua : { &lua54, &luajit }) {
				if(lua->L == nullptr) continue;
				double other = lua->bench(w.function,w.n);
				if(ret != other) {
					fprintf(stderr,"%s: results differ (%g and %g)\n",w.name,ret,other);
					exit(1);
				}
			}
		}
	}
	
	double call(const char *function,int n) {
		Variable ret = interpreter.runFunction(function,1,"int",&n);
		return ret.getInt();
	}
};

// built after main has started (the engine's allocator and log are up by
// then) and kept to the end of the process: the states outlive the runs
Peers &peers() {
	static Peers *p = new Peers();
	return *p;
}

int register_benchmarks() {
	for(const Workload &w : workloads) {
		std::string name = w.name;
		benchmark::RegisterBenchmark((name + "/Velmora").c_str(),[w](benchmark::State &state) {
			Peers &p = peers();
			double ret = 0.0;
			for(auto _ : state) ret = p.call(w.function,w.n);
			benchmark::DoNotOptimize(ret);
		})->Unit(benchmark::kMillisecond);
		for(int jit = 0; jit < 2; jit++) {
			benchmark::RegisterBenchmark((name + (jit ? "/LuaJIT-interp" : "/Lua5.4")).c_str(),[w,jit](benchmark::State &state) {
				Peers &p = peers();
				Lua &lua = jit ? p.luajit : p.lua54;
				if(lua.L == nullptr) {
					state.SkipWithError("peer not found");
					for(auto _ : state) { }
					return;
				}
				double ret = 0.0;
				for(auto _ : state) ret = lua.bench(w.function,w.n);
				benchmark::DoNotOptimize(ret);
			})->Unit(benchmark::kMillisecond);
		}
	}
	return 0;
}

const int registered = register_benchmarks();

} // namespace

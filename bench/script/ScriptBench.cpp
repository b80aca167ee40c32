/* Script language side by side with Lua 5.4 and LuaJIT (its compiler off,
 * so both peers interpret bytecode as the engine does).
 *
 * Workloads, the same in each language:
 *   fib        fib(27), recursive calls
 *   loop       10^7 iterations of an integer loop body
 *   vec3       10^6 vec3 multiply-adds (Lua keeps the three components in
 *              locals: its fastest form, no tables)
 *   native     10^6 calls of a bound native function
 *   compile    compiling a generated 5,000-line script
 *
 * The peers are opened at run time with dlopen: both export the same C
 * names, so they cannot be linked into one program. A missing peer is
 * skipped. At the end the engine's time is printed as a ratio to each peer
 * (below 1: the engine is faster).
 */

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"

#include "LuaPeer.h"

namespace {

const int FIB_N = 27;
const int LOOP_N = 10000000;
const int VEC3_N = 1000000;
const int NATIVE_N = 1000000;
const int COMPILE_FUNCTIONS = 1000;		// five lines each

/******************************************************************************\
*
* Sources
*
\******************************************************************************/

const char *engine_source =
	"int fib(int n) {\n"
	"	if(n < 2) return n;\n"
	"	return fib(n - 1) + fib(n - 2);\n"
	"}\n"
	"int loop(int n) {\n"
	"	int s = 0;\n"
	"	for(int i = 0; i < n; i++) {\n"
	"		s += i % 7;\n"
	"	}\n"
	"	return s;\n"
	"}\n"
	"float madd(int n) {\n"
	"	vec3 a = make_vec3(1.0, 2.0, 3.0);\n"
	"	vec3 v = make_vec3(0.0, 0.0, 0.0);\n"
	"	for(int i = 0; i < n; i++) {\n"
	"		v = v * 0.5 + a;\n"
	"	}\n"
	"	return v.x + v.y + v.z;\n"
	"}\n"
	"int native(int n) {\n"
	"	int s = 0;\n"
	"	for(int i = 0; i < n; i++) {\n"
	"		s = add_one(s);\n"
	"	}\n"
	"	return s;\n"
	"}\n";

const char *lua_source =
	"local function fib(n)\n"
	"	if n < 2 then return n end\n"
	"	return fib(n - 1) + fib(n - 2)\n"
	"end\n"
	"function bench_fib(n) return fib(n) end\n"
	"function bench_loop(n)\n"
	"	local s = 0\n"
	"	for i = 0, n - 1 do\n"
	"		s = s + i % 7\n"
	"	end\n"
	"	return s\n"
	"end\n"
	"function bench_madd(n)\n"
	"	local ax, ay, az = 1.0, 2.0, 3.0\n"
	"	local x, y, z = 0.0, 0.0, 0.0\n"
	"	for i = 0, n - 1 do\n"
	"		x = x * 0.5 + ax\n"
	"		y = y * 0.5 + ay\n"
	"		z = z * 0.5 + az\n"
	"	end\n"
	"	return x + y + z\n"
	"end\n"
	"function bench_native(n)\n"
	"	local add_one = add_one\n"
	"	local s = 0\n"
	"	for i = 0, n - 1 do\n"
	"		s = add_one(s)\n"
	"	end\n"
	"	return s\n"
	"end\n";

std::string generated_engine_source() {
	std::string s;
	char line[256];
	for(int i = 0; i < COMPILE_FUNCTIONS; i++) {
		snprintf(line,sizeof(line),
			"int f%d(int a) {\n"
			"	int b = a * %d + 3;\n"
			"	if(b > 100) { b = b - 7; }\n"
			"	return b + a %% 5;\n"
			"}\n",i,i);
		s += line;
	}
	return s;
}

std::string generated_lua_source() {
	std::string s;
	char line[256];
	for(int i = 0; i < COMPILE_FUNCTIONS; i++) {
		snprintf(line,sizeof(line),
			"function f%d(a)\n"
			"	local b = a * %d + 3\n"
			"	if b > 100 then b = b - 7 end\n"
			"	return b + a %% 5\n"
			"end\n",i,i);
		s += line;
	}
	return s;
}

std::string write_file(const char *name,const std::string &text) {
	std::string path = std::string("/tmp/velmora_script_bench_") + name;
	FILE *file = fopen(path.c_str(),"wb");
	if(file == nullptr) {
		fprintf(stderr,"can't write %s\n",path.c_str());
		exit(1);
	}
	fputs(text.c_str(),file);
	fclose(file);
	return path;
}

/******************************************************************************\
*
* The engine
*
\******************************************************************************/

int add_one(int v) { return v + 1; }
vec3 make_vec3(float x,float y,float z) { return vec3(x,y,z); }

struct Engine {
	Interpreter interpreter;
	Interpreter compiler;
	std::string workloads;
	std::string generated;
	Engine() {
		interpreter.addExternFunction("add_one",MakeExternFunction(add_one));
		interpreter.addExternFunction("make_vec3",MakeExternFunction(make_vec3));
		workloads = write_file("workloads.c",engine_source);
		generated = write_file("generated.c",generated_engine_source());
	}
	void load() {
		if(interpreter.load(workloads.c_str(),nullptr) == 0) {
			fprintf(stderr,"the engine's workloads do not load\n");
			exit(1);
		}
	}
	double call(const char *name,int n) {
		Variable ret = interpreter.runFunction(name,1,"int",&n);
		return (ret.getType() == VARIABLE_FLOAT) ? ret.getFloat() : ret.getInt();
	}
};

Engine *engine = nullptr;

/******************************************************************************\
*
* The peers
*
\******************************************************************************/


Lua lua54;
Lua luajit;
Lua *current_lua = nullptr;

int lua_add_one(lua_State *L) {
	current_lua->pushinteger(L,current_lua->integer(1) + 1);
	return 1;
}

// bench_<name>(n) through a chunk that calls it
double lua_call(Lua &lua,const char *name,int n) {
	char chunk[128];
	snprintf(chunk,sizeof(chunk),"return bench_%s(%d)",name,n);
	current_lua = &lua;
	lua.run(chunk,1);
	double ret = lua.number(-1);
	lua.settop(lua.L,0);
	return ret;
}

/******************************************************************************\
*
* Benchmarks
*
\******************************************************************************/

struct Workload {
	const char *name;
	const char *engine_function;
	const char *lua_function;
	int n;
};

const Workload workloads[] = {
	{ "fib(27)", "fib", "fib", FIB_N },
	{ "loop 1e7", "loop", "loop", LOOP_N },
	{ "vec3 madd 1e6", "madd", "madd", VEC3_N },
	{ "native call 1e6", "native", "native", NATIVE_N },
};

void check(const char *what,double a,double b) {
	if(a != b && (a - b > 1e-3 || b - a > 1e-3)) {
		fprintf(stderr,"%s: results differ (%g and %g)\n",what,a,b);
		exit(1);
	}
}

void register_benchmarks() {
	for(const Workload &w : workloads) {
		std::string name = w.name;
		benchmark::RegisterBenchmark((name + "/Velmora").c_str(),[w](benchmark::State &state) {
			double ret = 0.0;
			for(auto _ : state) ret = engine->call(w.engine_function,w.n);
			benchmark::DoNotOptimize(ret);
		})->Unit(benchmark::kMillisecond);
		for(Lua *lua : { &lua54, &luajit }) {
			if(lua->L == nullptr) continue;
			benchmark::RegisterBenchmark((name + "/" + lua->name).c_str(),[w,lua](benchmark::State &state) {
				double ret = 0.0;
				for(auto _ : state) ret = lua_call(*lua,w.lua_function,w.n);
				benchmark::DoNotOptimize(ret);
			})->Unit(benchmark::kMillisecond);
		}
	}
	
	// compiling: the engine's load preprocesses, compiles and runs the
	// (empty) top-level code; Lua only compiles the chunk
	benchmark::RegisterBenchmark("compile 5000 lines/Velmora",[](benchmark::State &state) {
		for(auto _ : state) {
			if(engine->compiler.load(engine->generated.c_str(),nullptr) == 0) state.SkipWithError("load failed");
		}
	})->Unit(benchmark::kMillisecond);
	static std::string generated = generated_lua_source();
	for(Lua *lua : { &lua54, &luajit }) {
		if(lua->L == nullptr) continue;
		benchmark::RegisterBenchmark((std::string("compile 5000 lines/") + lua->name).c_str(),[lua](benchmark::State &state) {
			for(auto _ : state) {
				if(lua->loadstring(lua->L,generated.c_str()) != 0) state.SkipWithError("compile failed");
				lua->settop(lua->L,0);
			}
		})->Unit(benchmark::kMillisecond);
	}
}

/* Collects the times and prints the engine's time over each peer's.
 */
class RatioReporter : public benchmark::ConsoleReporter {
	public:
		void ReportRuns(const std::vector<Run> &runs) override {
			ConsoleReporter::ReportRuns(runs);
			for(const Run &run : runs) {
				if(run.run_type != Run::RT_Iteration) continue;
				std::string name = run.benchmark_name();
				size_t split = name.rfind('/');
				if(split == std::string::npos) continue;
				// with repetitions the fastest run stands: the machine is shared
				double &kept = times[name.substr(0,split)][name.substr(split + 1)];
				double t = run.GetAdjustedRealTime();
				if(kept == 0.0 || t < kept) kept = t;
			}
		}
		void printRatios() const {
			std::printf("\n%-20s %12s %12s %12s %10s %10s\n","workload","Velmora ms","Lua 5.4 ms","LuaJIT ms","vs 5.4","vs JIT");
			for(const auto &entry : times) {
				auto get = [&](const char *peer) {
					auto it = entry.second.find(peer);
					return (it == entry.second.end()) ? -1.0 : it->second;
				};
				double v = get("Velmora");
				double l = get("Lua5.4");
				double j = get("LuaJIT-interp");
				std::printf("%-20s %12.3f %12.3f %12.3f %10s %10s\n",entry.first.c_str(),v,l,j,
					(l > 0.0) ? std::to_string(v / l).substr(0,5).c_str() : "-",
					(j > 0.0) ? std::to_string(v / j).substr(0,5).c_str() : "-");
			}
			std::printf("(ratio = engine time / peer time; below 1 the engine is faster)\n");
		}
	private:
		std::map<std::string,std::map<std::string,double>> times;
};

} // namespace

int main(int argc,char **argv) {
	
	engine = new Engine();
	engine->load();
	
	if(lua54.open("Lua5.4","liblua5.4.so.0",0) == false) fprintf(stderr,"Lua 5.4 not found: skipped\n");
	if(luajit.open("LuaJIT-interp","libluajit-5.1.so.2",1) == false) fprintf(stderr,"LuaJIT not found: skipped\n");
	for(Lua *lua : { &lua54, &luajit }) {
		if(lua->L == nullptr) continue;
		lua->register_function("add_one",lua_add_one);
		lua->run(lua_source);
	}
	
	// the same answers everywhere before anything is timed
	for(const Workload &w : workloads) {
		double ret = engine->call(w.engine_function,w.n / 100 + 1);
		for(Lua *lua : { &lua54, &luajit }) {
			if(lua->L) check(w.name,ret,lua_call(*lua,w.lua_function,w.n / 100 + 1));
		}
	}
	
	benchmark::Initialize(&argc,argv);
	register_benchmarks();
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	reporter.printRatios();
	benchmark::Shutdown();
	
	for(Lua *lua : { &lua54, &luajit }) {
		if(lua->L) lua->close(lua->L);
	}
	delete engine;
	return 0;
}

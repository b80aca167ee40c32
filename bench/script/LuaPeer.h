/* The part of the peers' C interface that the script benchmarks use, opened at
 * run time: Lua 5.4 and LuaJIT export the same names, so neither is linked.
 */

#ifndef __VELMORA_BENCH_LUA_PEER_H__
#define __VELMORA_BENCH_LUA_PEER_H__

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

namespace {

struct lua_State;
typedef int (*lua_CFunction)(lua_State*);

/* The part of the C interface the benchmark uses, with the differences of
 * the two versions hidden.
 */
struct Lua {
	const char *name = nullptr;
	void *library = nullptr;
	int jit = 0;
	lua_State *L = nullptr;
	
	lua_State *(*newstate)();
	void (*openlibs)(lua_State*);
	int (*loadstring)(lua_State*,const char*);
	int (*pcallk)(lua_State*,int,int,int,intptr_t,void*);
	int (*pcall)(lua_State*,int,int,int);
	double (*tonumberx)(lua_State*,int,int*);
	double (*tonumber)(lua_State*,int);
	long long (*tointegerx)(lua_State*,int,int*);
	long long (*tointeger)(lua_State*,int);
	void (*pushinteger)(lua_State*,long long);
	void (*pushcclosure)(lua_State*,lua_CFunction,int);
	void (*setglobal)(lua_State*,const char*);
	void (*setfield)(lua_State*,int,const char*);
	void (*settop)(lua_State*,int);
	const char *(*tolstring)(lua_State*,int,size_t*);
	void (*close)(lua_State*);
	
	template <class T> bool get(T &f,const char *symbol) {
		f = (T)dlsym(library,symbol);
		return f != nullptr;
	}
	
	bool open(const char *label,const char *file,int is_jit) {
		name = label;
		jit = is_jit;
		library = dlopen(file,RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
		if(library == nullptr) return false;
		bool ok = get(newstate,"luaL_newstate") && get(openlibs,"luaL_openlibs") && get(loadstring,"luaL_loadstring") &&
			get(pushinteger,"lua_pushinteger") && get(pushcclosure,"lua_pushcclosure") && get(settop,"lua_settop") &&
			get(tolstring,"lua_tolstring") && get(close,"lua_close");
		if(jit) ok = ok && get(pcall,"lua_pcall") && get(tonumber,"lua_tonumber") && get(tointeger,"lua_tointeger") && get(setfield,"lua_setfield");
		else ok = ok && get(pcallk,"lua_pcallk") && get(tonumberx,"lua_tonumberx") && get(tointegerx,"lua_tointegerx") && get(setglobal,"lua_setglobal");
		if(ok == false) return false;
		L = newstate();
		openlibs(L);
		if(jit) run("if jit then jit.off() end");
		return true;
	}
	
	int call(int nargs,int nresults) {
		if(jit) return pcall(L,nargs,nresults,0);
		return pcallk(L,nargs,nresults,0,0,nullptr);
	}
	
	// compiles and runs a chunk; the results stay on the stack
	void run(const char *source,int nresults = 0) {
		if(loadstring(L,source) != 0 || call(0,nresults) != 0) {
			fprintf(stderr,"%s: %s\n",name,tolstring(L,-1,nullptr));
			exit(1);
		}
	}
	
	void register_function(const char *function,lua_CFunction f) {
		pushcclosure(L,f,0);
		if(jit) setfield(L,-10002,function);
		else setglobal(L,function);
	}
	
	double number(int index) { return jit ? tonumber(L,index) : tonumberx(L,index,nullptr); }
	long long integer(int index) { return jit ? tointeger(L,index) : tointegerx(L,index,nullptr); }
	
	// runs bench_<function>(n) and returns its number
	double bench(const char *function,int n) {
		char chunk[128];
		snprintf(chunk,sizeof(chunk),"return bench_%s(%d)",function,n);
		run(chunk,1);
		double ret = jit ? tonumber(L,-1) : tonumberx(L,-1,nullptr);
		settop(L,0);
		return ret;
	}
};

} // namespace

#endif /* __VELMORA_BENCH_LUA_PEER_H__ */

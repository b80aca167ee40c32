/* EngineAnalyzer: measuring brackets and the flat report.
 *
 * When a call ends, its duration goes to its function's total and self time
 * and comes off the self time of the caller, the record below it on the
 * stack of open calls.
 */

#include <stdio.h>

#include "base/Log.h"
#include "base/Timer.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/ConsoleCommand.h"
#include "engine/Engine.h"
#include "engine/EngineAnalyzer.h"
#include "filesystem/FileSave.h"
#include "math/Sort.h"

namespace {
	
	EngineAnalyzer::ClockFunction clock_function = nullptr;
	
	inline unsigned long long get_clock() {
		return (clock_function) ? clock_function() : Timer::getClock();
	}
	
}

// largest self time first
struct EngineAnalyzerTimeCompare {
	inline int operator()(const EngineAnalyzer::Function *f0,const EngineAnalyzer::Function *f1) const {
		return (f0->self > f1->self);
	}
};

/******************************************************************************\
*
* Records
*
\******************************************************************************/

/*
 */
EngineAnalyzer::EngineAnalyzer() : lock_flag(0), registered(0) {
	if(engine.console) {
		registered = engine.console->addCommand("engine_analyze","analyze engine",new ConsoleCommand_Args<EngineAnalyzer>(this,&EngineAnalyzer::engine_analyze));
	}
}

/* The console may outlive the analyzer (the engine deletes the console first,
 * tools and tests need not): its command must not call a deleted object.
 */
EngineAnalyzer::~EngineAnalyzer() {
	if(registered && engine.console && engine.console->isCommand("engine_analyze")) {
		engine.console->removeCommand("engine_analyze");
	}
	for(Map<const void*,Function*>::Iterator it = functions.begin(); it != functions.end(); ++it) {
		delete it->data;
	}
	functions.clear();
	stack.destroy();
}

/*
 */
void EngineAnalyzer::setClockFunction(ClockFunction function) {
	clock_function = function;
}

const EngineAnalyzer::Function *EngineAnalyzer::getFunction(const void *key) const {
	Map<const void*,Function*>::Iterator it = functions.find(key);
	if(it == functions.end()) return nullptr;
	return it->data;
}

/******************************************************************************\
*
* Brackets
*
\******************************************************************************/

/*
 */
void EngineAnalyzer::lock() {
	int expected = 0;
	while(lock_flag.compare_exchange_weak(expected,1,std::memory_order_acquire) == false) {
		expected = 0;
	}
}

void EngineAnalyzer::unlock() {
	lock_flag.store(0,std::memory_order_release);
}

/*
 */
void EngineAnalyzer::beginFunction(const char *name,const void *key) {
	lock();
	Function *function = nullptr;
	Map<const void*,Function*>::Iterator it = functions.find(key);
	if(it == functions.end()) {
		function = new Function();
		function->name = (name) ? name : "";
		functions.append(key,function);
	} else {
		function = it->data;
	}
	function->start.append(get_clock());
	stack.append(function);
	unlock();
}

void EngineAnalyzer::endFunction(const void *key) {
	lock();
	Map<const void*,Function*>::Iterator it = functions.find(key);
	if(it == functions.end()) Log::fatal("EngineAnalyzer::endFunction(): can't find %p function\n",key);
	Function *function = it->data;
	if(function->start.size() == 0) Log::fatal("EngineAnalyzer::endFunction(): stack underflow\n");
	
	int last = function->start.size() - 1;
	long long elapsed = (long long)(get_clock() - function->start[last]);
	function->start.remove(last,1);
	function->total += elapsed;
	function->self += elapsed;
	function->calls++;
	
	// every open call pushed one entry, so the stack is not empty here
	stack.remove(stack.size() - 1,1);
	if(stack.size() > 0) stack[stack.size() - 1]->self -= elapsed;
	unlock();
}

/******************************************************************************\
*
* Report
*
\******************************************************************************/

/* Ticks are converted with the clock rate measured over a tenth of a second.
 */
void EngineAnalyzer::getReport(String &report) {
	long long time_0 = Timer::getTime();
	unsigned long long clock_0 = Timer::getClock();
	Timer::usleep(100000);
	unsigned long long clock_1 = Timer::getClock();
	long long time_1 = Timer::getTime();
	double ticks = (double)(long long)(clock_1 - clock_0);
	double tick = (ticks > 0.0) ? (double)(time_1 - time_0) / ticks * 0.000001 : 0.0;
	
	// brackets on other threads may be running meanwhile
	lock();
	Vector<Function*> list;
	list.reserve(functions.size());
	for(Map<const void*,Function*>::Iterator it = functions.begin(); it != functions.end(); ++it) {
		list.append(it->data);
	}
	if(list.size() > 1) quick_sort(list.get(),list.size(),EngineAnalyzerTimeCompare());
	
	report = "   total    self              total    self\n";
	report += "  seconds  seconds    calls  ms/call  ms/call  name\n";
	for(int i = 0; i < list.size(); i++) {
		Function *f = list[i];
		if(f->start.size() != 0 || f->calls == 0) continue;
		double total = (double)f->total * tick;
		double self = (double)f->self * tick;
		report += String::format(" %8.2f %8.2f %8d %8.2f %8.2f  %s\n",total,self,f->calls,total / f->calls * 1000.0,self / f->calls * 1000.0,f->name.get());
		f->total = 0;
		f->self = 0;
		f->calls = 0;
	}
	unlock();
}

/*
 */
void EngineAnalyzer::engine_analyze(int argc,char **argv) {
	// the clock rate measurement alone takes a tenth of a second
	App *app = App::get();
	if(app) app->stopFps();
	String report;
	getReport(report);
	const char *name = (argc > 1) ? argv[1] : nullptr;
	if(name) {
		// a report that can't be written whole leaves the previous one
		if(FileSave::save(name,report.get(),report.size()) == 0) {
			Log::error("EngineAnalyzer::engine_analyze(): can't create \"%s\" file\n",name);
			if(engine.engine) engine.engine->dialogError("Can't create file");
		}
	} else if(engine.console) {
		engine.console->puts(report);
	} else {
		fputs(report.get(),stdout);
	}
	if(app) app->startFps();
}

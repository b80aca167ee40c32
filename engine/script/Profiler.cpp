/* Analyzer: call profiler of an interpreter.
 *
 * Sections: records; hooks; report.
 *
 * Each call in progress keeps its start tick on its function's record and
 * the record on the active list; when it ends, its time goes to the
 * record's total and self time and comes off the self time of the caller
 * (the record below it on the active list).
 */

#include "base/Timer.h"
#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Profiler.h"
#include "script/bindings/ExternBase.h"
#include "math/Sort.h"

namespace {
	
	// the record knows its analyzer, so that only its own pointers are reset
	struct Record : public Analyzer::Function {
		const Analyzer *owner;
	};
	
	// largest self time first
	int self_before(const Analyzer::Function *a,const Analyzer::Function *b) {
		return a->self > b->self;
	}
	
	void sort_functions(Analyzer::Function **items,int count) {
		quick_sort(items,count,self_before);
	}
}

/******************************************************************************\
*
* Records
*
\******************************************************************************/

/*
 */
Analyzer::Analyzer(Interpreter *i) : interpreter(i) {
	
}

Analyzer::~Analyzer() {
	
	// the pointers to the records must not outlive them
	if(interpreter) {
		if(interpreter->getAnalyzer() == this) interpreter->setAnalyzer(nullptr);
		for(int i = 0; i < interpreter->getNumNameSpaces(); i++) {
			NameSpace *ns = interpreter->getNameSpace(i);
			if(ns == nullptr) continue;
			for(int j = 0; j < ns->getNumFunctions(); j++) {
				NameSpace::NSFunction &f = ns->getFunctionRecord(j);
				if(f.profile && static_cast<Record*>(f.profile)->owner == this) f.profile = nullptr;
			}
		}
		for(int i = 0; i < interpreter->getNumExternFunctions(); i++) {
			ExternFunctionBase *f = interpreter->get_extern_function_binding(i);
			if(f && f->profiler && static_cast<Record*>(f->profiler)->owner == this) f->profiler = nullptr;
		}
	}
	
	for(int i = 0; i < functions.size(); i++) {
		delete static_cast<Record*>(functions[i]);
	}
	functions.destroy();
	active.destroy();
}

/* The record behind a pointer slot, made on first use.
 */
Analyzer::Function *Analyzer::get_function(void *&slot) {
	if(slot) return static_cast<Record*>(slot);
	Record *record = new Record();
	record->owner = this;
	functions.append(record);
	slot = record;
	return record;
}

/******************************************************************************\
*
* Hooks
*
\******************************************************************************/

/*
 */
void Analyzer::begin_function(Function *function) {
	function->starts.append(Timer::getClock());
	active.append(function);
}

void Analyzer::end_function(Function *function) {
	int num = function->starts.size();
	if(num == 0) Interpreter::error("Analyzer::end_function(): stack underflow\n");
	long long d = (long long)(Timer::getClock() - function->starts[num - 1]);
	function->starts.resize(num - 1);
	function->total += d;
	function->self += d;
	function->calls++;
	
	// the call is the innermost one of its record; its caller sits below it
	int index = active.size() - 1;
	while(index >= 0 && active[index] != function) index--;
	if(index < 0) return;
	active.remove(index,1);
	if(index > 0) active[index - 1]->self -= d;
}

/*
 */
void Analyzer::beginUserFunction(void *function) {
	if(function == nullptr) return;
	NameSpace::NSFunction *f = static_cast<NameSpace::NSFunction*>(function);
	begin_function(get_function(f->profile));
}

void Analyzer::endUserFunction(void *function) {
	if(function == nullptr) return;
	NameSpace::NSFunction *f = static_cast<NameSpace::NSFunction*>(function);
	if(f->profile == nullptr) Interpreter::error("Analyzer::end_function(): stack underflow\n");
	end_function(static_cast<Record*>(f->profile));
}

void Analyzer::beginExternFunction(void *binding) {
	if(binding == nullptr) return;
	ExternFunctionBase *f = static_cast<ExternFunctionBase*>(binding);
	begin_function(get_function(f->profiler));
}

void Analyzer::endExternFunction(void *binding) {
	if(binding == nullptr) return;
	ExternFunctionBase *f = static_cast<ExternFunctionBase*>(binding);
	if(f->profiler == nullptr) Interpreter::error("Analyzer::end_function(): stack underflow\n");
	end_function(static_cast<Record*>(f->profiler));
}

/*
 */
void Analyzer::leaveUserFunction(void *function) {
	if(function == nullptr) return;
	Function *record = static_cast<Record*>(static_cast<NameSpace::NSFunction*>(function)->profile);
	if(record && record->starts.size() > 0) end_function(record);
}

void Analyzer::leaveExternFunction(void *binding) {
	if(binding == nullptr) return;
	Function *record = static_cast<Record*>(static_cast<ExternFunctionBase*>(binding)->profiler);
	if(record && record->starts.size() > 0) end_function(record);
}

/* The calls in progress are forgotten too: their ends find no start and
 * are passed over by the machine.
 */
void Analyzer::clear() {
	for(int i = 0; i < functions.size(); i++) {
		Function *f = functions[i];
		f->starts.clear();
		f->total = 0;
		f->self = 0;
		f->calls = 0;
	}
	active.clear();
}

/******************************************************************************\
*
* Report
*
\******************************************************************************/

/*
 */
String Analyzer::analyze() {
	
	// the length of a clock tick, measured against the microsecond timer
	long long t0 = Timer::getTime();
	unsigned long long c0 = Timer::getClock();
	Timer::usleep(100000);
	unsigned long long c1 = Timer::getClock();
	long long t1 = Timer::getTime();
	double tick = (c1 != c0) ? (double)(t1 - t0) / (double)(c1 - c0) * 1e-6 : 0.0;
	
	// names as the script and the registry know them
	if(interpreter) {
		for(int i = 0; i < interpreter->getNumExternFunctions(); i++) {
			ExternFunctionBase *f = interpreter->get_extern_function_binding(i);
			if(f && f->profiler && static_cast<Record*>(f->profiler)->owner == this) {
				static_cast<Record*>(f->profiler)->name = interpreter->get_extern_function_name(i);
			}
		}
		for(int i = 0; i < interpreter->getNumNameSpaces(); i++) {
			const NameSpace *ns = interpreter->getNameSpace(i);
			if(ns == nullptr) continue;
			String path;
			int have_path = 0;
			for(int j = 0; j < ns->getNumFunctions(); j++) {
				const NameSpace::NSFunction &f = ns->getFunctionRecord(j);
				if(f.profile == nullptr || static_cast<Record*>(f.profile)->owner != this) continue;
				if(have_path == 0) {
					path = ns->getPath();
					have_path = 1;
				}
				Record *record = static_cast<Record*>(f.profile);
				record->name = path;
				record->name += f.name;
			}
		}
	}
	
	sort_functions(functions.get(),functions.size());
	
	String ret;
	ret += "   total    self              total    self\n";
	ret += "  seconds  seconds    calls  ms/call  ms/call  name\n";
	for(int i = 0; i < functions.size(); i++) {
		Function *f = functions[i];
		if(f->starts.size() > 0 || f->calls <= 0) continue;
		double total = (double)f->total * tick;
		double self = (double)f->self * tick;
		ret += String::format(" %8.2f %8.2f %8d %8.2f %8.2f  %s()\n",total,self,f->calls,total / f->calls * 1000.0,self / f->calls * 1000.0,f->name.get());
		f->total = 0;
		f->self = 0;
		f->calls = 0;
	}
	
	return ret;
}

/* Analyzer: a call profiler of one interpreter.
 *
 * Counts the calls of script functions and native functions and measures
 * their total time and their own (self) time in processor clock ticks; the
 * report lists them by self time. A host attaches it with
 * Interpreter::setAnalyzer; the virtual machine then calls the begin hook
 * when a call starts and the end hook when it returns.
 *
 * A function's record hangs off its function record (NameSpace::NSFunction)
 * or its binding object (ExternFunctionBase); the analyzer owns the records
 * and resets those pointers when it goes, so it must go before its
 * interpreter. Main thread only.
 */

#ifndef __VELMORA_PROFILER_H__
#define __VELMORA_PROFILER_H__

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"
#include "base/VectorStack.h"

class Interpreter;

/*
 */
class VELMORA_API Analyzer {
		
	public:
		
		// the profile of one function
		struct Function {
			Function() : total(0), self(0), calls(0) { }
			VectorStack<unsigned long long,4> starts;	// calls in progress, innermost last
			long long total;							// ticks of completed calls, callees included
			long long self;								// the same without the profiled callees
			int calls;									// completed calls
			String name;								// filled by a report
		};
		
		explicit Analyzer(Interpreter *interpreter);
		virtual ~Analyzer();
		
		Interpreter *getInterpreter() const { return interpreter; }
		
		// hooks of a script function, given its function record; null does nothing
		void beginUserFunction(void *function);
		void endUserFunction(void *function);
		
		// hooks of a native function, given its binding object
		void beginExternFunction(void *binding);
		void endExternFunction(void *binding);
		
		/* The ends the virtual machine calls: a call that began before the
		 * analyzer was attached (or before clear()) was never measured and
		 * is passed over instead of failing the script.
		 */
		void leaveUserFunction(void *function);
		void leaveExternFunction(void *binding);
		
		// every record emptied: no calls, no time, none in progress
		void clear();
		
		// the report by self time; the records printed start again from zero
		String analyze();
		
		// the records in creation order
		int getNumFunctions() const { return functions.size(); }
		const Function *getFunction(int num) const { return functions[num]; }
		
	private:
		
		Analyzer(const Analyzer&) = delete;
		Analyzer &operator=(const Analyzer&) = delete;
		
		Function *get_function(void *&record);
		void begin_function(Function *function);
		void end_function(Function *function);
		
		Interpreter *interpreter;
		Vector<Function*> functions;
		Vector<Function*> active;
};

#endif /* __VELMORA_PROFILER_H__ */

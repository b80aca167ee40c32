/* EngineAnalyzer: a flat call profiler for native code.
 *
 * Code that wants its functions measured brackets each one with
 * beginFunction and endFunction; the console command "engine_analyze" prints
 * per function the total time, the time spent in the function itself (less
 * the measured functions it called) and the number of calls, then starts the
 * sums again.
 *
 * The brackets may be used from any thread; the open calls of all threads
 * share one stack, so calls must close in the reverse order of opening.
 */

#ifndef __VELMORA_ENGINE_ANALYZER_H__
#define __VELMORA_ENGINE_ANALYZER_H__

#include <atomic>

#include "base/Base.h"
#include "base/String.h"
#include "base/Vector.h"
#include "base/VectorStack.h"
#include "base/Map.h"

/*
 */
class VELMORA_API EngineAnalyzer {
		
	public:
		
		// one measured function; times in processor clock ticks
		struct Function {
			Function() : total(0), self(0), calls(0) { }
			VectorStack<unsigned long long,4> start;	// the start of each open call
			long long total;	// summed duration of the completed calls
			long long self;		// total less the measured calls made inside
			int calls;			// completed calls
			String name;		// as given by the first beginFunction
		};
		
		// registers "engine_analyze" with the registry's console, if any
		EngineAnalyzer();
		virtual ~EngineAnalyzer();
		
		// key identifies the function (the address of a static, usually)
		void beginFunction(const char *name,const void *key);
		// closes the innermost open call of that function; a key that never
		// began, or one without an open call, is fatal
		void endFunction(const void *key);
		
		// the record of a key, null before its first beginFunction
		const Function *getFunction(const void *key) const;
		
		// the report as text; the sums of the reported functions start again
		// from zero (functions with an open call are left for the next report)
		void getReport(String &report);
		
		// the console command: the report goes to the file named by argument 1,
		// or to the console
		void engine_analyze(int argc,char **argv);
		
		// the clock the brackets read; null restores the processor's
		// time-stamp counter (a fixed clock makes the sums predictable)
		typedef unsigned long long (*ClockFunction)();
		static void setClockFunction(ClockFunction function);
		
	private:
		
		EngineAnalyzer(const EngineAnalyzer&) = delete;
		EngineAnalyzer &operator=(const EngineAnalyzer&) = delete;
		
		void lock();
		void unlock();
		
		std::atomic<int> lock_flag;
		Map<const void*,Function*> functions;
		Vector<Function*> stack;
		
		// whether the console command is ours to remove
		int registered;
};

#endif /* __VELMORA_ENGINE_ANALYZER_H__ */

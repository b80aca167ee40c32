/* SystemProfiler: a static registry of the graphics processor's hardware
 * counters, served by provider objects.
 *
 * The engine updates it once per frame and shows every available counter as
 * a percentage. A counter that no provider serves is unavailable.
 */

#ifndef __VELMORA_SYSTEM_PROFILER_H__
#define __VELMORA_SYSTEM_PROFILER_H__

#include "base/Base.h"

/*
 */
class SystemProfilerBase {
	public:
		virtual ~SystemProfilerBase() { }
		
		virtual void update() = 0;
		virtual int isAvailable(int counter) = 0;
		virtual float getValue(int counter) = 0;
};

/*
 */
class SystemProfiler {
	public:
		
		enum {
			GPU_IDLE = 0,
			GPU_VERTEX_BUSY,
			GPU_FRAGMENT_BUSY,
			GPU_WAITS_FOR_TEXTURE,
			GPU_WAITS_FOR_ROP,
			GPU_ROP_BUSY,
			NUM_COUNTERS,
		};
		
		static int init();
		static int shutdown();
		
		// takes ownership; shutdown() deletes every provider
		static int addProvider(SystemProfilerBase *provider);
		static int getNumProviders();
		
		static void update();
		
		static int getNumCounters();
		static int isAvailable(int counter);
		static const char *getName(int counter);
		static float getValue(int counter);
		
	private:
		SystemProfiler();
};

#endif /* __VELMORA_SYSTEM_PROFILER_H__ */

/* Timer: microsecond time since the first getTime() of the process,
 * the processor's time-stamp counter, and a begin/end stopwatch.
 */

#ifndef __VELMORA_TIMER_H__
#define __VELMORA_TIMER_H__

#include "base/Base.h"

class Timer {
	public:
		Timer();
		~Timer();
		
		// microseconds since the first call in the process (which returns 0)
		static long long getTime();
		
		// getTime() in seconds
		static long double getFloatTime();
		
		// the processor's time-stamp counter, for fine profiling
		static unsigned long long getClock();
		
		long long begin();
		long long end() const;
		
		static void usleep(unsigned int usec);
		
	private:
		long long begin_time;
};

#endif /* __VELMORA_TIMER_H__ */

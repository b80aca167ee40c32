/* Timer: the base time is read once, by whichever thread calls getTime() first.
 */

#include <time.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
	#include <x86intrin.h>
#endif

#include "base/Timer.h"

// 0 until the first getTime(); a monotonic clock never reads 0 after boot
static long long timer_base_time = 0;

/*
 */
static long long timer_current_time() {
	// a monotonic clock, so that setting the system clock never moves frame times backwards
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC,&ts);
	return (long long)ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

/*
 */
Timer::Timer() : begin_time(0) {
	
}

Timer::~Timer() {
	
}

/*
 */
long long Timer::getTime() {
	long long now = timer_current_time();
	long long base = __atomic_load_n(&timer_base_time,__ATOMIC_ACQUIRE);
	if(VELMORA_UNLIKELY(base == 0)) {
		// two threads may race for the first call: one of them sets the base and both agree on it
		long long expected = 0;
		if(__atomic_compare_exchange_n(&timer_base_time,&expected,now,false,__ATOMIC_ACQ_REL,__ATOMIC_ACQUIRE)) return 0;
		base = expected;
	}
	long long time = now - base;
	return (time > 0) ? time : 0;
}

long double Timer::getFloatTime() {
	return (long double)getTime() * 1e-6L;
}

unsigned long long Timer::getClock() {
	#if defined(__x86_64__) || defined(__i386__)
		return __rdtsc();
	#else
		struct timespec ts;
		clock_gettime(CLOCK_MONOTONIC,&ts);
		return (unsigned long long)ts.tv_sec * 1000000000ULL + ts.tv_nsec;
	#endif
}

/*
 */
long long Timer::begin() {
	begin_time = getTime();
	return begin_time;
}

long long Timer::end() const {
	return getTime() - begin_time;
}

/*
 */
void Timer::usleep(unsigned int usec) {
	::usleep(usec);
}

/* Thread: the base of the engine's worker threads.
 *
 * A subclass overrides process(); its body loops while isRunning() and may
 * sleep in wait() until the owner calls signal(). Stopping is cooperative:
 * terminate() clears the flags, wakes a waiting thread and joins it, so that
 * the thread never dies while it holds a lock. A subclass whose process() uses
 * its own members must call terminate() in its own destructor: the base
 * destructor runs after those members are gone.
 */

#ifndef __VELMORA_THREAD_H__
#define __VELMORA_THREAD_H__

#include <pthread.h>
#include <atomic>

#include "base/Base.h"

class Thread {
	public:
		explicit Thread(unsigned int stack);
		virtual ~Thread();
		
		// 1 when the thread was started, 0 when it runs already or cannot start
		int run();
		
		// called by the thread itself: sleeps until signal() or terminate()
		int wait();
		
		// called by another thread: wakes the thread if it is waiting
		int signal();
		
		// stops the thread and waits for its end (not when called by the thread itself)
		int terminate();
		
		int isRunning() const { return running.load(std::memory_order_acquire); }
		int isWaiting() const { return waiting.load(std::memory_order_acquire); }
		
		static void usleep(unsigned int usec);
		
	protected:
		virtual int process() = 0;
		
	private:
		Thread(const Thread&) = delete;
		Thread &operator=(const Thread&) = delete;
		
		static void *thread_handler(void *data);
		
		// joins a finished or stopping thread; 1 on success
		int join();
		
		pthread_t thread;
		pthread_cond_t cond;
		pthread_mutex_t mutex;
		unsigned int stack;
		std::atomic<int> running;
		std::atomic<int> waiting;
		int joinable;
};

#endif /* __VELMORA_THREAD_H__ */

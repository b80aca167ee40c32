/* Thread: POSIX threads with cooperative stop.
 */

#include <unistd.h>
#include <limits.h>

#include "base/Thread.h"

/*
 */
Thread::Thread(unsigned int stack) : thread(0), stack(stack), running(0), waiting(0), joinable(0) {
	pthread_cond_init(&cond,nullptr);
	pthread_mutex_init(&mutex,nullptr);
}

Thread::~Thread() {
	signal();
	terminate();
	// a thread whose process() has returned by itself still has to be reclaimed
	join();
	pthread_cond_destroy(&cond);
	pthread_mutex_destroy(&mutex);
}

/*
 */
int Thread::run() {
	if(isRunning()) return 0;
	
	// a previous run that ended by itself is reclaimed before the handle is reused
	join();
	
	pthread_attr_t attr;
	if(pthread_attr_init(&attr) != 0) return 0;
	if(stack) {
		size_t size = stack;
		if(size < (size_t)PTHREAD_STACK_MIN) size = PTHREAD_STACK_MIN;
		pthread_attr_setstacksize(&attr,size);
	}
	
	waiting.store(0,std::memory_order_release);
	running.store(1,std::memory_order_release);
	
	pthread_t handle;
	int ret = pthread_create(&handle,&attr,thread_handler,this);
	pthread_attr_destroy(&attr);
	if(ret != 0) {
		running.store(0,std::memory_order_release);
		return 0;
	}
	
	pthread_mutex_lock(&mutex);
	thread = handle;
	joinable = 1;
	pthread_mutex_unlock(&mutex);
	
	return 1;
}

/*
 */
void *Thread::thread_handler(void *data) {
	Thread *thread = static_cast<Thread*>(data);
	if(thread->isRunning()) thread->process();
	
	// the flag is cleared under the mutex so that a concurrent wait() or terminate() sees it in order
	pthread_mutex_lock(&thread->mutex);
	thread->running.store(0,std::memory_order_release);
	thread->waiting.store(0,std::memory_order_release);
	pthread_mutex_unlock(&thread->mutex);
	
	return nullptr;
}

/*
 */
int Thread::wait() {
	if(isRunning() == 0) return 0;
	if(isWaiting()) return 1;
	
	pthread_mutex_lock(&mutex);
	
	// the running flag is tested again under the mutex: a terminate() between the
	// first test and here would otherwise leave the thread asleep for ever
	if(isRunning() == 0) {
		pthread_mutex_unlock(&mutex);
		return 0;
	}
	
	waiting.store(1,std::memory_order_release);
	while(isWaiting() && isRunning()) {
		pthread_cond_wait(&cond,&mutex);
	}
	waiting.store(0,std::memory_order_release);
	
	int ret = isRunning();
	pthread_mutex_unlock(&mutex);
	
	return ret;
}

/*
 */
int Thread::signal() {
	if(isWaiting() == 0) return 0;
	
	pthread_mutex_lock(&mutex);
	if(isWaiting() == 0) {
		pthread_mutex_unlock(&mutex);
		return 0;
	}
	waiting.store(0,std::memory_order_release);
	int ret = pthread_cond_signal(&cond);
	pthread_mutex_unlock(&mutex);
	
	return (ret == 0);
}

/*
 */
int Thread::terminate() {
	if(isRunning() == 0) {
		// the body may have returned by itself; make sure the thread has ended
		join();
		return 0;
	}
	
	pthread_mutex_lock(&mutex);
	running.store(0,std::memory_order_release);
	waiting.store(0,std::memory_order_release);
	pthread_cond_broadcast(&cond);
	pthread_mutex_unlock(&mutex);
	
	return join();
}

/*
 */
int Thread::join() {
	pthread_mutex_lock(&mutex);
	if(joinable == 0) {
		pthread_mutex_unlock(&mutex);
		return 1;
	}
	pthread_t handle = thread;
	if(pthread_equal(handle,pthread_self())) {
		// the thread stops itself: it cannot wait for its own end, so nobody has to
		joinable = 0;
		pthread_mutex_unlock(&mutex);
		pthread_detach(handle);
		return 1;
	}
	joinable = 0;
	pthread_mutex_unlock(&mutex);
	
	return (pthread_join(handle,nullptr) == 0);
}

/*
 */
void Thread::usleep(unsigned int usec) {
	::usleep(usec);
}

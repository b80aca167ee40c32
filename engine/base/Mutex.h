/* Mutex: a non-recursive POSIX mutex, and MutexLock: its scope guard.
 */

#ifndef __VELMORA_MUTEX_H__
#define __VELMORA_MUTEX_H__

#include <pthread.h>

#include "base/Base.h"

class Mutex {
	public:
		Mutex() { pthread_mutex_init(&mutex,nullptr); }
		~Mutex() { pthread_mutex_destroy(&mutex); }
		
		// the POSIX results are passed through: 0 on success
		int lock() { return pthread_mutex_lock(&mutex); }
		int unlock() { return pthread_mutex_unlock(&mutex); }
		int tryLock() { return pthread_mutex_trylock(&mutex); }
		
	private:
		Mutex(const Mutex&) = delete;
		Mutex &operator=(const Mutex&) = delete;
		
		pthread_mutex_t mutex;
};

class MutexLock {
	public:
		explicit MutexLock(Mutex &m) : mutex(m) { mutex.lock(); }
		~MutexLock() { mutex.unlock(); }
		
	private:
		MutexLock(const MutexLock&) = delete;
		MutexLock &operator=(const MutexLock&) = delete;
		
		Mutex &mutex;
};

#endif /* __VELMORA_MUTEX_H__ */

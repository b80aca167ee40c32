/* EngineThreads: the job threads, the sound and file-system threads and the
 * engine's locks.
 *
 * Sections:
 *   construction - the pool, destruction
 *   threads      - sound and file-system threads
 *   jobs         - runJobs, waitJobs, stopJobs
 *   locks        - mutexes and spin locks
 */

#include <pthread.h>
#include <sched.h>

#include "base/Log.h"
#include "base/SystemInfo.h"
#include "filesystem/FileSystemThread.h"
#include "engine/EngineJob.h"
#include "engine/EngineJobThread.h"
#include "engine/SoundThread.h"
#include "engine/EngineThreads.h"

// a spinning thread first pauses the core, then gives its time slice away:
// with more threads than cores the holder must get to run
static inline void spin_pause(int &spins) {
	if(spins < 64) {
		spins++;
		#if defined(__x86_64__) || defined(__i386__)
			__builtin_ia32_pause();
		#endif
	} else {
		sched_yield();
	}
}

/******************************************************************************\
*
* Construction
*
\******************************************************************************/

/*
 */
EngineThreads::EngineThreads() : sound_thread(nullptr), filesystem_thread(nullptr), world_lock(0), world_owner(0), interpreter_lock(0), threads(nullptr), num_threads(0), stopped(0) {
	init(SystemInfo::getCPUCount());
}

EngineThreads::EngineThreads(int num_cpus) : sound_thread(nullptr), filesystem_thread(nullptr), world_lock(0), world_owner(0), interpreter_lock(0), threads(nullptr), num_threads(0), stopped(0) {
	init(num_cpus);
}

EngineThreads::~EngineThreads() {
	stopSound();
	stopFileSystem();
	stopJobs();
	
	delete sound_thread;
	delete filesystem_thread;
	
	// threads still taken by a group are the pool's too
	for(int i = 0; i < num_threads; i++) {
		delete threads[i];
	}
	delete [] threads;
	
	for(int i = 0; i < tasks.size(); i++) {
		delete tasks[i];
	}
}

/*
 */
int EngineThreads::getNumThreads(int num_cpus) {
	int num = num_cpus - 1;
	return (num > 1) ? num : 1;
}

void EngineThreads::init(int num_cpus) {
	sound_thread = new SoundThread();
	filesystem_thread = new FileSystemThread();
	
	num_threads = getNumThreads(num_cpus);
	threads = new EngineJobThread*[num_threads];
	idle_threads.reserve(num_threads);
	for(int i = 0; i < num_threads; i++) {
		threads[i] = new EngineJobThread(i);
		idle_threads.append(threads[i]);
	}
	
	// the threads reach their first wait on their own: runJobs waits for that
	for(int i = 0; i < num_threads; i++) {
		if(threads[i]->run() == 0) Log::fatal("Engine::init(): can't run job thread\n");
	}
}

/******************************************************************************\
*
* Threads
*
\******************************************************************************/

/*
 */
int EngineThreads::runSound() {
	if(sound_thread->isRunning()) return 1;
	if(sound_thread->run() == 0) Log::fatal("EngineThreads::runSound(): can't run sound thread\n");
	return 1;
}

int EngineThreads::stopSound() {
	// terminate joins the thread after its current step
	return sound_thread->terminate();
}

/*
 */
int EngineThreads::runFileSystem() {
	if(filesystem_thread->isRunning()) return 1;
	if(filesystem_thread->run() == 0) Log::fatal("EngineThreads::runFileSystem(): can't run filesystem thread\n");
	return 1;
}

int EngineThreads::stopFileSystem() {
	return filesystem_thread->terminate();
}

/******************************************************************************\
*
* Jobs
*
\******************************************************************************/

/*
 */
void EngineThreads::sort_threads(Vector<EngineJobThread*> &threads) {
	// by address, so that a group gets its threads in a stable order; the
	// list is short and mostly sorted already
	for(int i = 1; i < threads.size(); i++) {
		EngineJobThread *thread = threads[i];
		int j = i - 1;
		while(j >= 0 && (size_t)threads[j] > (size_t)thread) {
			threads[j + 1] = threads[j];
			j--;
		}
		threads[j + 1] = thread;
	}
}

/*
 */
int EngineThreads::getNumJobs() const {
	MutexLock lock(jobs_mutex);
	if(stopped) return 0;
	return idle_threads.size();
}

/*
 */
int EngineThreads::runJobs(void *jobs,int stride,int count) {
	if(count < 0 || (count > 0 && jobs == nullptr)) {
		Log::error("EngineThreads::runJobs(): bad jobs %d\n",count);
		count = 0;
	}
	
	jobs_mutex.lock();
	
	// the first free group, or a new one
	int id = -1;
	for(int i = 0; i < tasks.size(); i++) {
		if(tasks[i]->busy == 0) {
			id = i;
			break;
		}
	}
	if(id == -1) {
		id = tasks.size();
		tasks.append(new EngineTask());
	}
	EngineTask *task = tasks[id];
	task->busy = 1;
	
	if(count == 0) {
		jobs_mutex.unlock();
		return id;
	}
	
	// take idle threads from the front
	if(stopped == 0) {
		sort_threads(idle_threads);
		int num = (count < idle_threads.size()) ? count : idle_threads.size();
		for(int i = 0; i < num; i++) {
			task->threads.append(idle_threads[i]);
		}
		idle_threads.remove(0,num);
	}
	
	// no idle thread: the caller runs the group itself; the group stays
	// reserved, so the mutex is free for jobs that start groups of their own
	if(task->threads.size() == 0) {
		jobs_mutex.unlock();
		for(int i = 0; i < count; i++) {
			EngineJobBase *job = reinterpret_cast<EngineJobBase*>(static_cast<unsigned char*>(jobs) + (size_t)i * stride);
			job->process();
		}
		return id;
	}
	
	// job i goes to thread i mod T
	int num_threads = task->threads.size();
	for(int i = 0, t = 0; i < count; i++) {
		EngineJobBase *job = reinterpret_cast<EngineJobBase*>(static_cast<unsigned char*>(jobs) + (size_t)i * stride);
		task->jobs.append(job);
		task->threads[t]->addJob(job);
		if(++t == num_threads) t = 0;
	}
	
	// a thread may not have reached its first wait yet, or its previous one
	// after its last list: it is signalled as soon as it sleeps
	for(int i = 0; i < num_threads; i++) {
		EngineJobThread *thread = task->threads[i];
		thread->setBusy();
		int spins = 0;
		while(thread->signal() == 0) {
			if(thread->isRunning() == 0) Log::fatal("EngineThreads::runJobs(): can't run job thread\n");
			spin_pause(spins);
		}
	}
	
	jobs_mutex.unlock();
	
	return id;
}

/*
 */
void EngineThreads::waitJobs(int id) {
	jobs_mutex.lock();
	if(id < 0 || id >= tasks.size() || tasks[id]->busy == 0) {
		jobs_mutex.unlock();
		Log::error("EngineThreads::waitJobs(): bad job group %d\n",id);
		return;
	}
	EngineTask *task = tasks[id];
	jobs_mutex.unlock();
	
	// only this caller changes the group until it is freed below
	for(int i = 0; i < task->threads.size(); i++) {
		task->threads[i]->waitIdle();
	}
	
	MutexLock lock(jobs_mutex);
	for(int i = 0; i < task->threads.size(); i++) {
		EngineJobThread *thread = task->threads[i];
		thread->clearJobs();
		idle_threads.append(thread);
	}
	task->threads.clear();
	task->jobs.clear();
	task->busy = 0;
}

/*
 */
void EngineThreads::stopJobs() {
	// no group gets a thread from now on
	jobs_mutex.lock();
	stopped = 1;
	jobs_mutex.unlock();
	
	// joined outside the mutex: a running job may still start a group (it runs
	// on its own thread now) and the threads finish the lists they were given
	for(int i = 0; i < num_threads; i++) {
		threads[i]->terminate();
	}
}

/******************************************************************************\
*
* Locks
*
\******************************************************************************/

/*
 */
void EngineThreads::lockSound() {
	sound_mutex.lock();
}

void EngineThreads::unlockSound() {
	sound_mutex.unlock();
}

void EngineThreads::lockFileSystem() {
	filesystem_mutex.lock();
}

void EngineThreads::unlockFileSystem() {
	filesystem_mutex.unlock();
}

/*
 */
static inline void spin_lock(std::atomic<int> &flag) {
	int spins = 0;
	for(;;) {
		int expected = 0;
		if(flag.compare_exchange_weak(expected,1,std::memory_order_acquire,std::memory_order_relaxed)) return;
		// read until free before the next exchange: the line stays shared meanwhile
		while(flag.load(std::memory_order_relaxed) != 0) spin_pause(spins);
	}
}

static inline int spin_unlock(std::atomic<int> &flag) {
	int expected = 1;
	return flag.compare_exchange_strong(expected,0,std::memory_order_release,std::memory_order_relaxed);
}

/*
 */
void EngineThreads::lockWorld() {
	spin_lock(world_lock);
	world_owner.store((unsigned long)pthread_self(),std::memory_order_relaxed);
}

void EngineThreads::unlockWorld() {
	// a free lock would otherwise be waited for until someone else took it
	world_owner.store(0,std::memory_order_relaxed);
	if(spin_unlock(world_lock) == 0) Log::fatal("EngineThreads::unlockWorld(): world is not locked\n");
}

void EngineThreads::waitWorld() {
	int spins = 0;
	// the world script's "flush" runs under the step's lock and may query
	if(world_lock.load(std::memory_order_acquire) != 0 && world_owner.load(std::memory_order_relaxed) == (unsigned long)pthread_self()) return;
	while(world_lock.load(std::memory_order_acquire) != 0) spin_pause(spins);
}

int EngineThreads::holdWorld() {
	if(world_lock.load(std::memory_order_acquire) != 0 && world_owner.load(std::memory_order_relaxed) == (unsigned long)pthread_self()) return 0;
	lockWorld();
	return 1;
}

int EngineThreads::isWorldHeld() const {
	return world_lock.load(std::memory_order_acquire) != 0 && world_owner.load(std::memory_order_relaxed) == (unsigned long)pthread_self();
}

void EngineThreads::lockInterpreter() {
	spin_lock(interpreter_lock);
}

void EngineThreads::unlockInterpreter() {
	if(spin_unlock(interpreter_lock) == 0) Log::fatal("EngineThreads::unlockInterpreter(): interpreter is not locked\n");
}

/* EngineJobThread: a job thread of the engine's pool.
 */

#include "engine/EngineJob.h"
#include "engine/EngineJobThread.h"

/*
 */
EngineJobThread::EngineJobThread(int index) : Thread(0x100000), index(index), busy(0) {
	// dispatch never allocates in the steady state
	jobs.reserve(128);
}

EngineJobThread::~EngineJobThread() {
	// process() reads the job list: the thread must end before the list goes
	terminate();
}

/*
 */
void EngineJobThread::addJob(EngineJobBase *job) {
	jobs.append(job);
}

void EngineJobThread::clearJobs() {
	jobs.clear();
}

/*
 */
void EngineJobThread::waitIdle() {
	for(int spins = 0; spins < 64; spins++) {
		if(isBusy() == 0) return;
		#if defined(__x86_64__) || defined(__i386__)
			__builtin_ia32_pause();
		#endif
	}
	std::unique_lock<std::mutex> lock(idle_mutex);
	idle_cond.wait(lock,[this] { return isBusy() == 0; });
}

/*
 */
int EngineJobThread::process() {
	for(;;) {
		wait();
		// a list handed over just before a stop is still run: its owner waits for it
		if(isBusy()) {
			for(int i = 0; i < jobs.size(); i++) {
				jobs[i]->process();
			}
			{
				std::lock_guard<std::mutex> lock(idle_mutex);
				busy.store(0,std::memory_order_release);
			}
			idle_cond.notify_all();
		}
		if(isRunning() == 0) return 0;
	}
}

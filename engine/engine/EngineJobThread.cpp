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
int EngineJobThread::process() {
	for(;;) {
		wait();
		// a list handed over just before a stop is still run: its owner waits for it
		if(isBusy()) {
			for(int i = 0; i < jobs.size(); i++) {
				jobs[i]->process();
			}
			busy.store(0,std::memory_order_release);
		}
		if(isRunning() == 0) return 0;
	}
}

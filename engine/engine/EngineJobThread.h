/* EngineJobThread: a job thread of the engine's pool.
 *
 * The thread sleeps until its owner hands it a job list and signals it, runs
 * the list in order and sleeps again. The busy flag is raised by the owner
 * before the signal and lowered by the thread once the whole list has run,
 * so the owner knows when the jobs are done even if the thread is stopped
 * meanwhile. The list itself is changed only while the thread is not busy.
 */

#ifndef __VELMORA_ENGINE_JOB_THREAD_H__
#define __VELMORA_ENGINE_JOB_THREAD_H__

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "base/Thread.h"
#include "base/Vector.h"

class EngineJobBase;

class EngineJobThread : public Thread {
	public:
		explicit EngineJobThread(int index);
		~EngineJobThread() override;
		
		// creation number in the pool
		int getIndex() const { return index; }
		
		void addJob(EngineJobBase *job);
		void clearJobs();
		int getNumJobs() const { return jobs.size(); }
		
		// raised by the owner before signal(), lowered by the thread after its list
		void setBusy() { busy.store(1,std::memory_order_release); }
		int isBusy() const { return busy.load(std::memory_order_acquire); }
		// returns once the list has run: a short spin, then asleep, so that
		// on a busy processor the waiter leaves its time to the job threads
		void waitIdle();
		
	protected:
		int process() override;
		
	private:
		int index;
		Vector<EngineJobBase*> jobs;
		std::atomic<int> busy;
		// the busy flag is lowered under it, so a sleeping waiter is not missed
		std::mutex idle_mutex;
		std::condition_variable idle_cond;
};

#endif /* __VELMORA_ENGINE_JOB_THREAD_H__ */

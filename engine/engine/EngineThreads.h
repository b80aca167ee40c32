/* EngineThreads: every thread the engine starts besides the main thread, and
 * the locks that guard what those threads share with it.
 *
 * Job threads: one fewer than the processors, at least one. runJobs() hands a
 * group of jobs to idle threads (job i to thread i mod T) and returns the
 * group's id; the same caller joins the group with waitJobs(id). When no
 * thread is idle the caller runs the whole group itself inside runJobs(), so
 * a job may start groups of its own: they get the threads that are left.
 *
 * The sound and file-system threads loop over their module's update. The two
 * mutexes guard the data those threads share with the main thread; the world
 * and interpreter locks are busy-wait spin locks that only their holder
 * releases.
 */

#ifndef __VELMORA_ENGINE_THREADS_H__
#define __VELMORA_ENGINE_THREADS_H__

#include <atomic>

#include "base/Base.h"
#include "base/Mutex.h"
#include "base/Vector.h"

class EngineJobBase;
class EngineJobThread;
class SoundThread;
class FileSystemThread;

class EngineThreads {
	public:
		// the pool follows the processor count of the system information
		EngineThreads();
		// the pool for a given processor count
		explicit EngineThreads(int num_cpus);
		virtual ~EngineThreads();
		
		// job threads for a processor count: one fewer, at least one
		static int getNumThreads(int num_cpus);
		
		// the sound thread refills streamed sounds every 10 ms
		int runSound();
		int stopSound();
		
		// the file-system thread calls FileSystem::update in a loop; stopping
		// it waits for the end of the step in progress
		int runFileSystem();
		int stopFileSystem();
		
		// stops and joins every job thread; later groups run on their callers
		void stopJobs();
		
		// idle job threads (the whole pool while no group runs)
		int getNumJobs() const;
		
		// job i is the EngineJobBase at jobs + i * stride bytes; the jobs stay
		// alive and untouched until waitJobs(id) returns
		int runJobs(void *jobs,int stride,int count);
		// every id is joined exactly once, by the thread that started it
		void waitJobs(int id);
		
		// not recursive: a holder must not take them again
		void lockSound();
		void unlockSound();
		void lockFileSystem();
		void unlockFileSystem();
		
		// spin locks: short sections only; unlocking a free lock is fatal
		void lockWorld();
		void unlockWorld();
		// waits until the world lock is free without taking it; the holder
		// itself does not wait
		void waitWorld();
		// takes the world lock for a query unless this thread holds it
		// already; 1 when taken, to be given back with unlockWorld
		int holdWorld();
		// 1 when this thread holds the world lock
		int isWorldHeld() const;
		void lockInterpreter();
		void unlockInterpreter();
		
	private:
		EngineThreads(const EngineThreads&) = delete;
		EngineThreads &operator=(const EngineThreads&) = delete;
		
		// a job group; free for reuse when not busy
		struct EngineTask {
			EngineTask() : busy(0) { }
			Vector<EngineJobBase*> jobs;
			Vector<EngineJobThread*> threads;
			int busy;
		};
		
		void init(int num_cpus);
		
		static void sort_threads(Vector<EngineJobThread*> &threads);
		
		Mutex sound_mutex;
		SoundThread *sound_thread;
		
		Mutex filesystem_mutex;
		FileSystemThread *filesystem_thread;
		
		std::atomic<int> world_lock;
		// the holder's thread: its own spatial queries do not wait for it
		std::atomic<unsigned long> world_owner;
		std::atomic<int> interpreter_lock;
		
		// guards the idle list, the groups, the job lists and the stop flag
		mutable Mutex jobs_mutex;
		Vector<EngineJobThread*> idle_threads;
		Vector<EngineTask*> tasks;
		
		// the whole pool, whether idle or in a group
		EngineJobThread **threads;
		int num_threads;
		int stopped;
};

/* A spatial query's hold on the world for its whole walk: the physics step
 * moves bounds into the trees under the same lock from its job thread.
 */
class EngineWorldHold {
	public:
		explicit EngineWorldHold(EngineThreads *threads) : threads(threads), held(threads ? threads->holdWorld() : 0) { }
		~EngineWorldHold() { if(held) threads->unlockWorld(); }
	private:
		EngineWorldHold(const EngineWorldHold&) = delete;
		EngineWorldHold &operator=(const EngineWorldHold&) = delete;
		EngineThreads *threads;
		int held;
};

#endif /* __VELMORA_ENGINE_THREADS_H__ */

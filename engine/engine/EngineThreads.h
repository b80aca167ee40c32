/* EngineThreads: the engine core's worker threads and their locks.
 *
 * For now the file-system thread and its lock: the lock guards the background
 * loader's queue, cache and current file and every read from a package.
 */

#ifndef __VELMORA_ENGINE_THREADS_H__
#define __VELMORA_ENGINE_THREADS_H__

#include "base/Base.h"
#include "base/Mutex.h"

class EngineThreads {
	public:
		EngineThreads();
		~EngineThreads();
		
		// not recursive: a holder must not take it again
		void lockFileSystem();
		void unlockFileSystem();
		
		// the file-system thread calls FileSystem::update in a loop; stopping
		// it waits for the end of the step in progress
		int runFileSystem();
		int stopFileSystem();
		
	private:
		EngineThreads(const EngineThreads&) = delete;
		EngineThreads &operator=(const EngineThreads&) = delete;
		
		Mutex filesystem_mutex;
		class FileSystemThread *filesystem_thread;
};

#endif /* __VELMORA_ENGINE_THREADS_H__ */

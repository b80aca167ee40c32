/* FileSystemThread: the file-system thread, one loader step after another.
 *
 * It stops cooperatively: terminate() clears the running flag and joins, so
 * the thread never dies inside a step while it holds the file-system lock.
 */

#ifndef __VELMORA_FILE_SYSTEM_THREAD_H__
#define __VELMORA_FILE_SYSTEM_THREAD_H__

#include "base/Thread.h"

class FileSystem;

class FileSystemThread : public Thread {
	public:
		// a null file system means the one of the engine registry
		explicit FileSystemThread(FileSystem *filesystem = nullptr);
		~FileSystemThread() override;
		
	protected:
		int process() override;
		
	private:
		FileSystem *filesystem;
};

#endif /* __VELMORA_FILE_SYSTEM_THREAD_H__ */

/* FileSystemThread: the file-system thread.
 */

#include "engine/Engine.h"
#include "filesystem/FileSystem.h"
#include "filesystem/FileSystemThread.h"

/*
 */
FileSystemThread::FileSystemThread(FileSystem *filesystem) : Thread(0x100000), filesystem(filesystem) {
	
}

FileSystemThread::~FileSystemThread() {
	// Joined here, while the members still exist: process() reads filesystem at each step.
	terminate();
}

/*
 */
int FileSystemThread::process() {
	while(isRunning()) {
		// Looked up again before each step, so a registry change is noticed.
		FileSystem *fs = (filesystem) ? filesystem : engine.filesystem;
		if(fs == nullptr) break;
		fs->update();
	}
	return 0;
}

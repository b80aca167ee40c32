/* EngineThreads: the file-system lock.
 */

#include "base/Log.h"
#include "filesystem/FileSystemThread.h"
#include "engine/EngineThreads.h"

/*
 */
EngineThreads::EngineThreads() : filesystem_thread(NULL) {
	
}

EngineThreads::~EngineThreads() {
	stopFileSystem();
}

/*
 */
void EngineThreads::lockFileSystem() {
	filesystem_mutex.lock();
}

void EngineThreads::unlockFileSystem() {
	filesystem_mutex.unlock();
}

/*
 */
int EngineThreads::runFileSystem() {
	if(filesystem_thread == NULL) filesystem_thread = new FileSystemThread();
	if(filesystem_thread->isRunning()) return 1;
	if(filesystem_thread->run() == 0) Log::fatal("EngineThreads::runFileSystem(): can't run filesystem thread\n");
	return 1;
}

int EngineThreads::stopFileSystem() {
	if(filesystem_thread == NULL) return 0;
	// terminate joins the thread after its current step
	filesystem_thread->terminate();
	delete filesystem_thread;
	filesystem_thread = NULL;
	return 1;
}

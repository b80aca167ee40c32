/* FileSystem: background loading.
 *
 * The file-system thread runs update(): it picks the most urgent queued data
 * file, reads it whole outside the lock and puts the bytes into the cache,
 * where the next read open of the name takes them over. The queue, the cache
 * and the current name and record are only touched under the file-system
 * lock.
 */

#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "base/Timer.h"
#include "engine/Engine.h"
#include "engine/EngineThreads.h"
#include "engine/App.h"
#include "filesystem/FileStdio.h"
#include "filesystem/FileMap.h"
#include "filesystem/FileSystem.h"

ConsoleVariableClamp<int> filesystem_memory("filesystem_memory","memory limit of loaded files cache in megabytes",64,16,256);
ConsoleVariableClamp<float> filesystem_delay("filesystem_delay","delay between thread file loading in seconds",0.0f,0.0f,1.0f);

enum {
	// the idle sleep of the thread, in microseconds
	LOADER_IDLE = 10000,
	// the spin of a wait for the file being loaded
	LOADER_SPIN = 100,
};

/* The main thread advances the engine's frame counter while this thread
 * and consumers on others read it.
 */
static inline int loader_frame() {
	return __atomic_load_n(&engine.frame,__ATOMIC_RELAXED);
}

/*
 */
int FileSystem::loadFile(const char *n,int priority,float weight) {
	StringStack name = get_name(n);
	if(name.size() == 0) return 0;
	
	// package members are never loaded in the background
	int number = find_data_file(name.get());
	if(number == -1) return 0;
	// the file a read open of the name takes, not merely the first scanned
	// match: a copy kept in another data folder must not stand in for it
	String path = get_read_path(name.get(),files[number]);
	
	lock();
	if(current_name.size() && current_name == name) {
		unlock();
		Log::error("FileSystem::loadFile(): \"%s\" file is already processed\n",name.get());
		return 0;
	}
	if(queue.find(name) != queue.end()) {
		unlock();
		Log::error("FileSystem::loadFile(): \"%s\" file is already queued\n",name.get());
		return 0;
	}
	if(cache.find(name) != cache.end()) {
		unlock();
		Log::error("FileSystem::loadFile(): \"%s\" file is already loaded\n",name.get());
		return 0;
	}
	FileThread thread;
	thread.path = path;
	thread.priority = priority;
	thread.frame = loader_frame();
	thread.weight = weight;
	queue.append(String(name.get()),thread);
	unlock();
	
	return 1;
}

/*
 */
int FileSystem::forceFile(const char *n) {
	StringStack name = get_name(n);
	if(name.size() == 0) return 0;
	lock();
	Map<String,FileThread>::Iterator it = queue.find(name);
	if(it == queue.end()) {
		unlock();
		return 0;
	}
	it->data.priority = 1000000;
	it->data.frame = loader_frame();
	it->data.forced = 1;
	unlock();
	return 1;
}

/*
 */
int FileSystem::checkFile(const char *n) const {
	StringStack name = get_name(n);
	if(name.size() == 0) return 0;
	lock();
	int ret = 0;
	if(current_name.size() && current_name == name) ret = 1;
	else {
		Map<String,FileThread>::Iterator it = queue.find(name);
		if(it != queue.end()) {
			it->data.frame = loader_frame();
			ret = 1;
		} else if(cache.find(name) != cache.end()) {
			ret = 1;
		}
	}
	unlock();
	return ret;
}

int FileSystem::validateFile(const char *n) const {
	StringStack name = get_name(n);
	if(name.size() == 0) return 0;
	lock();
	int ret = (cache.find(name) != cache.end());
	unlock();
	return ret;
}

/*
 */
int FileSystem::removeFile(const char *n) {
	StringStack name = get_name(n);
	if(name.size() == 0) return 0;
	for(;;) {
		lock();
		if(current_name.size() && current_name == name) {
			// the loader always ends its file, cached with or without bytes
			unlock();
			Timer::usleep(LOADER_SPIN);
			continue;
		}
		Map<String,FileThread>::Iterator it = queue.find(name);
		if(it != queue.end()) {
			queue.remove(it);
			unlock();
			return 1;
		}
		it = cache.find(name);
		if(it != cache.end()) {
			if(it->data.data) Memory::deallocate(it->data.data);
			cache.remove(it);
			unlock();
			return 1;
		}
		unlock();
		return 0;
	}
}

/*
 */
long long FileSystem::get_cache_size() const {
	long long ret = 0;
	for(Map<String,FileThread>::Iterator it = cache.begin(); it != cache.end(); ++it) {
		ret += it->data.size;
	}
	return ret;
}

void FileSystem::free_cache() {
	for(Map<String,FileThread>::Iterator it = cache.begin(); it != cache.end(); ++it) {
		if(it->data.data) Memory::deallocate(it->data.data);
		it->data.data = nullptr;
	}
	cache.clear();
}

/*
 */
void FileSystem::update() {
	lock();
	if(queue.size() == 0) {
		unlock();
		Timer::usleep(LOADER_IDLE);
		return;
	}
	
	// forced files go first and load whatever the cache holds: their
	// consumers spin until they are cached
	int forced = 0;
	Map<String,FileThread>::Iterator it;
	for(it = queue.begin(); it != queue.end() && forced == 0; ++it) forced = it->data.forced;
	
	// a full cache waits until consumers take files out
	if(forced == 0 && get_cache_size() / 1048576 >= filesystem_memory.get()) {
		unlock();
		Timer::usleep(LOADER_IDLE);
		return;
	}
	
	// the highest priority, then the newest request, then the largest weight,
	// then the first name
	int frame = loader_frame();
	int priority = 0;
	int found = 0;
	for(it = queue.begin(); it != queue.end(); ++it) {
		if(it->data.forced != forced) continue;
		if(found == 0 || priority < it->data.priority) priority = it->data.priority;
		found = 1;
	}
	long long age = -1;
	for(it = queue.begin(); it != queue.end(); ++it) {
		if(it->data.forced != forced || it->data.priority != priority) continue;
		long long a = (long long)frame - it->data.frame;
		if(age == -1 || a < age) age = a;
	}
	Map<String,FileThread>::Iterator first;
	Map<String,FileThread>::Iterator chosen;
	float weight = -1000000.0f;
	for(it = queue.begin(); it != queue.end(); ++it) {
		if(it->data.forced != forced || it->data.priority != priority || (long long)frame - it->data.frame != age) continue;
		if(first == queue.end()) first = it;
		if(it->data.weight > weight) {
			weight = it->data.weight;
			chosen = it;
		}
	}
	if(chosen == queue.end()) chosen = first;
	
	current_name = chosen->key;
	current = chosen->data;
	current.data = nullptr;
	current.size = 0;
	queue.remove(chosen);
	String path = current.path;
	unlock();
	
	// mapped reading first: one read into one allocation
	FileInterface *file = FileMap::create(path.get());
	if(file == nullptr) file = FileStdio::create(path.get(),"rb");
	
	int size = 0;
	int read = -1;
	if(file) {
		lock();
		size = file->getSize();
		// allocated under the lock so that shutdown sees a load in progress
		if(size > 0) current.data = (unsigned char*)Memory::allocate((unsigned int)size);
		unlock();
		if(size > 0) read = file->read(current.data,1,(unsigned int)size);
		else if(size == 0) read = 0;
		delete file;
	}
	
	float delay = filesystem_delay.get();
	if(delay > 0.0f) Timer::usleep((unsigned int)(delay * 1000000.0f));
	
	lock();
	FileThread thread = current;
	if(read != size || read < 0) {
		if(thread.data) Memory::deallocate(thread.data);
		thread.data = nullptr;
		thread.size = 0;
	} else {
		thread.size = size;
	}
	cache.append(current_name,thread);
	current_name.clear();
	current.path.clear();
	current.data = nullptr;
	current.size = 0;
	int empty = (queue.size() == 0);
	unlock();
	
	if(empty) Timer::usleep(LOADER_IDLE);
}

/*
 */
int FileSystem::shutdown() {
	// the thread is stopped and joined first: it never stops inside a step
	// holding the lock, and no step runs once the queue is emptied
	EngineThreads *threads = engine.threads;
	if(threads && (engine.filesystem == this || engine.filesystem == nullptr)) threads->stopFileSystem();
	
	for(;;) {
		lock();
		queue.clear();
		if(current_name.size() == 0) break;
		// another thread still runs a step: it always ends its file
		unlock();
		Timer::usleep(LOADER_SPIN);
	}
	free_cache();
	unlock();
	return 1;
}

/*
 */
void FileSystem::console_thread() {
	App *app = engine.app;
	if(app) app->stopFps();
	lock();
	if(current_name.size()) Log::message("%s is processed\n",current_name.get());
	for(Map<String,FileThread>::Iterator it = queue.begin(); it != queue.end(); ++it) {
		Log::message("%s is queued %d %d\n",it->key.get(),it->data.priority,loader_frame() - it->data.frame);
	}
	for(Map<String,FileThread>::Iterator it = cache.begin(); it != cache.end(); ++it) {
		Log::message("%s is loaded\n",it->key.get());
	}
	unlock();
	if(app) app->startFps();
}

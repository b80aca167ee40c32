/* Memory: the facade in front of the engine allocator.
 *
 * Until init() every request goes to SystemAllocator; blocks made then stay
 * valid, because the Allocator does not recognise them and passes them back.
 */

#include <new>
#include <stdint.h>
#include <stdlib.h>

#include <pthread.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "base/MemoryAllocator.h"

/*
 */
static Allocator *allocator = nullptr;
static int enabled = 0;

/* Each thread gets a cache of fixed blocks and small medium chunks at its
 * first allocation of either; its blocks and counts go back to the allocator
 * when the thread ends. A thread whose cache is gone (or could not be made)
 * uses the lock.
 */
static pthread_key_t cache_key;
static int cache_key_made = 0;
static thread_local AllocatorCache *thread_cache __attribute__((tls_model("initial-exec"))) = nullptr;
#define CACHE_OFF ((AllocatorCache*)1)

static void destroy_cache(void *data) {
	thread_cache = CACHE_OFF;
	allocator->destroyCache((AllocatorCache*)data);
}

static inline AllocatorCache *get_cache() {
	AllocatorCache *cache = thread_cache;
	if(__builtin_expect((uintptr_t)cache > 1,1)) return cache;
	if(cache == CACHE_OFF || cache_key_made == 0) return nullptr;
	thread_cache = CACHE_OFF;
	cache = allocator->createCache();
	if(cache == nullptr) return nullptr;
	if(pthread_setspecific(cache_key,cache) != 0) {
		allocator->destroyCache(cache);
		return nullptr;
	}
	thread_cache = cache;
	return cache;
}

// the cache of this thread if it has one
static inline AllocatorCache *find_cache() {
	AllocatorCache *cache = thread_cache;
	return ((uintptr_t)cache > 1) ? cache : nullptr;
}

/*
 */
int Memory::init() {
	// never destroyed: blocks from the pools may be released at any later time
	if(allocator == nullptr) {
		void *data = systemAllocate(sizeof(Allocator));
		if(data == nullptr) Log::fatal("Allocator::Allocator(): can't allocate %u bytes\n",(unsigned int)sizeof(Allocator));
		allocator = new(data) Allocator();
		cache_key_made = (pthread_key_create(&cache_key,destroy_cache) == 0);
	}
	enabled = 1;
	return 1;
}

int Memory::shutdown() {
	enabled = 0;
	return 1;
}

/*
 */
void *Memory::allocate(unsigned int size) {
	if(size == 0) return nullptr;
	if(enabled) {
		if(size <= Allocator::MAX_FIXED) {
			AllocatorCache *cache = get_cache();
			if(cache) return cache->allocate(size);
		} else if(size <= AllocatorCache::MAX_HEAP) {
			AllocatorCache *cache = get_cache();
			if(cache) {
				void *ptr = cache->allocateHeap(size);
				if(ptr) return ptr;
				return allocator->allocate(cache,size);
			}
		}
		return allocator->allocate(size);
	}
	return SystemAllocator::allocate(size);
}

void Memory::deallocate(void *ptr) {
	if(ptr == nullptr) return;
	if(allocator) {
		AllocatorCache *cache = find_cache();
		if(cache) {
			if(cache->deallocate(ptr,-1)) return;
			if(cache->deallocateHeap(ptr)) return;
			if(allocator->deallocate(cache,ptr)) return;
		} else if(allocator->deallocate(ptr)) {
			return;
		}
	}
	SystemAllocator::deallocate(ptr);
}

// a size of another class takes the checked path, which refuses the block;
// a size above the fixed classes is not looked at
void Memory::deallocate(void *ptr,unsigned int size) {
	if(ptr == nullptr) return;
	if(allocator) {
		AllocatorCache *cache = find_cache();
		if(cache) {
			if(size <= Allocator::MAX_FIXED) {
				if(cache->deallocate(ptr,(size <= 4) ? 0 : 30 - __builtin_clz(size - 1))) return;
			} else if(cache->deallocateHeap(ptr)) {
				return;
			}
		}
		if(allocator->deallocate(ptr,size)) return;
	}
	SystemAllocator::deallocate(ptr);
}

/*
 */
void *Memory::systemAllocate(unsigned int size) {
	return malloc(size);
}

void Memory::systemDeallocate(void *ptr) {
	free(ptr);
}

/*
 */
int Memory::getMemoryUsage() {
	if(allocator == nullptr) return 0;
	return allocator->getMemoryUsage();
}

int Memory::getNumAllocations() {
	if(allocator == nullptr) return 0;
	return allocator->getNumAllocations();
}

int Memory::getNumFrameAllocations() {
	if(allocator == nullptr) return 0;
	return allocator->getNumFrameAllocations();
}

/*
 */
void Memory::info() {
	if(allocator) allocator->info();
}

void Memory::dump() {
	if(allocator) allocator->dump();
}

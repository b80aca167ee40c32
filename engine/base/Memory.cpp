/* Memory: the facade in front of the engine allocator.
 *
 * Until init() every request goes to SystemAllocator; blocks made then stay
 * valid, because the Allocator does not recognise them and passes them back.
 */

#include <new>
#include <stdlib.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "base/MemoryAllocator.h"

/*
 */
static Allocator *allocator = 0;
static int enabled = 0;

/*
 */
int Memory::init() {
	// never destroyed: blocks from the pools may be released at any later time
	if(allocator == 0) {
		void *data = systemAllocate(sizeof(Allocator));
		if(data == 0) Log::fatal("Allocator::Allocator(): can't allocate %d bytes\n",(int)sizeof(Allocator));
		allocator = new(data) Allocator();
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
	if(size == 0) return 0;
	if(enabled) return allocator->allocate(size);
	return SystemAllocator::allocate(size);
}

void Memory::deallocate(void *ptr) {
	if(ptr == 0) return;
	if(allocator && allocator->deallocate(ptr)) return;
	SystemAllocator::deallocate(ptr);
}

void Memory::deallocate(void *ptr,unsigned int size) {
	if(ptr == 0) return;
	if(allocator && allocator->deallocate(ptr,size)) return;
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
	if(allocator == 0) return 0;
	return allocator->getMemoryUsage();
}

int Memory::getNumAllocations() {
	if(allocator == 0) return 0;
	return allocator->getNumAllocations();
}

int Memory::getNumFrameAllocations() {
	if(allocator == 0) return 0;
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

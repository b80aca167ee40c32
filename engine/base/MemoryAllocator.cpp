/* MemoryAllocator: fixed classes, heaps and system blocks behind Memory.
 *
 * Sections:
 *   helpers          lock guard, fatal path, owner search
 *   SystemAllocator  guarded C library blocks
 *   FixedChunk       one chunk of 255 fixed blocks
 *   FixedAllocator   one fixed class
 *   HeapChunk        variable-size chunks with header and trailer
 *   HeapPool         one 32 MB pool
 *   HeapAllocator    medium and large heaps
 *   Allocator        size classes, counters, reports
 *
 * All bookkeeping memory comes straight from the C library, never from the
 * allocator itself.
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <stdint.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "base/MemoryAllocator.h"

/******************************************************************************\
*
* Helpers
*
\******************************************************************************/

namespace {

// The allocator mutex held by this thread, so that a fatal error can let it go:
// the fatal path logs and exits, and whatever it or the exit handlers allocate
// must not find the lock still taken.
thread_local Mutex *held_mutex = 0;

class AllocatorLock {
	public:
		explicit AllocatorLock(Mutex &m) : mutex(m) {
			mutex.lock();
			held_mutex = &mutex;
		}
		~AllocatorLock() {
			held_mutex = 0;
			mutex.unlock();
		}
	private:
		AllocatorLock(const AllocatorLock&) = delete;
		AllocatorLock &operator=(const AllocatorLock&) = delete;
		Mutex &mutex;
};

// call right before Log::fatal
inline void release_lock() {
	Mutex *mutex = held_mutex;
	if(mutex) {
		held_mutex = 0;
		mutex->unlock();
	}
}

inline unsigned char *align16(void *ptr) {
	return (unsigned char*)(((uintptr_t)ptr + 15) & ~(uintptr_t)15);
}

// Examines start, start + 1, start - 1, start + 2, start - 2, ... so that a
// block released near the last one is found after a few comparisons.
template <class Item,class Holds> Item *owner_search(Item *items,int count,int start,Holds holds) {
	for(int i = 0; i < count; i++) {
		int down = start - i;
		int up = start + 1 + i;
		if(down < 0 && up >= count) break;
		if(down >= 0 && down < count && holds(items[down])) return &items[down];
		if(up >= 0 && up < count && holds(items[up])) return &items[up];
	}
	return 0;
}

} /* namespace */

/******************************************************************************\
*
* SystemAllocator
*
\******************************************************************************/

void *SystemAllocator::allocate(unsigned int length) {
	
	// length + 32 must not wrap into a smaller block
	if(length > 0xffffffffu - OVERHEAD) {
		release_lock();
		Log::fatal("SystemAllocator::allocate(): can't allocate %d bytes\n",(int)0xffffffffu);
	}
	
	unsigned char *data = (unsigned char*)Memory::systemAllocate(length + OVERHEAD);
	if(data == 0) {
		release_lock();
		Log::fatal("SystemAllocator::allocate(): can't allocate %d bytes\n",(int)(length + OVERHEAD));
	}
	
	unsigned char *ptr = align16(data) + HEADER;
	unsigned int *header = (unsigned int*)(ptr - HEADER);
	header[0] = MAGIC_BEGIN;
	header[1] = (unsigned int)(ptr - data);
	header[2] = length;
	header[3] = MAGIC_END;
	
	return ptr;
}

unsigned int SystemAllocator::deallocate(void *ptr) {
	
	unsigned int *header = (unsigned int*)((unsigned char*)ptr - HEADER);
	
	// the distance is between 16 and 31 for every block made above
	if(header[0] != MAGIC_BEGIN || header[3] != MAGIC_END || header[1] < HEADER || header[1] >= HEADER + 16) {
		release_lock();
		Log::fatal("SystemAllocator::deallocate(): memory corruption detected\n");
	}
	
	unsigned int length = header[2];
	unsigned char *data = (unsigned char*)ptr - header[1];
	
	// a second release of the same block fails the check above
	header[0] = 0;
	header[3] = 0;
	
	Memory::systemDeallocate(data);
	
	return length;
}

/******************************************************************************\
*
* FixedChunk
*
\******************************************************************************/

void FixedChunk::init(unsigned int size,unsigned char num) {
	
	unsigned int length = size * num + 16;
	data = (unsigned char*)Memory::systemAllocate(length);
	if(data == 0) {
		release_lock();
		Log::fatal("FixedChunk::init(): can't allocate %d bytes\n",(int)length);
	}
	
	start = align16(data);
	end = start + size * num;
	first_free = 0;
	num_free = num;
	
	// free list of 8-bit indices inside the free blocks
	for(int i = 0; i < num - 1; i++) {
		start[i * size] = (unsigned char)(i + 1);
	}
}

void *FixedChunk::allocate(unsigned int size) {
	unsigned char *ptr = start + first_free * size;
	first_free = *ptr;
	num_free--;
	return ptr;
}

void FixedChunk::deallocate(void *ptr,unsigned int size) {
	unsigned char *block = (unsigned char*)ptr;
	*block = first_free;
	first_free = (unsigned char)((block - start) / size);
	num_free++;
}

void FixedChunk::shutdown(unsigned char num) {
	if(num_free != num) return;
	Memory::systemDeallocate(data);
	data = 0;
	start = 0;
	end = 0;
	num_free = 0;
}

/******************************************************************************\
*
* FixedAllocator
*
\******************************************************************************/

void FixedAllocator::init(unsigned int s,unsigned char n) {
	size = s;
	num = n;
	capacity = 0;
	num_chunks = 0;
	chunks = 0;
	allocate_chunk = 0;
	deallocate_chunk = 0;
	min_address = 0;
	max_address = 0;
}

void *FixedAllocator::allocate() {
	
	FixedChunk *chunk = allocate_chunk;
	
	if(chunk == 0 || chunk->num_free == 0) {
		
		chunk = 0;
		for(int i = 0; i < num_chunks; i++) {
			if(chunks[i].num_free) {
				chunk = &chunks[i];
				break;
			}
		}
		
		if(chunk == 0) {
			
			// the records move: both cached pointers become invalid
			if(num_chunks == capacity) {
				int new_capacity = num_chunks * 2 + 1;
				size_t length = sizeof(FixedChunk) * new_capacity;
				FixedChunk *new_chunks = (FixedChunk*)realloc(chunks,length);
				if(new_chunks == 0) {
					release_lock();
					Log::fatal("FixedAllocator::allocate(): can't allocate %d bytes\n",(int)length);
				}
				chunks = new_chunks;
				capacity = new_capacity;
				allocate_chunk = 0;
				deallocate_chunk = 0;
			}
			
			chunk = &chunks[num_chunks];
			chunk->init(size,num);
			num_chunks++;
			
			if(min_address == 0 || chunk->start < min_address) min_address = chunk->start;
			if(chunk->end > max_address) max_address = chunk->end;
		}
		
		allocate_chunk = chunk;
	}
	
	return chunk->allocate(size);
}

FixedChunk *FixedAllocator::find_chunk(const void *ptr) {
	if(deallocate_chunk && deallocate_chunk->isAllocator(ptr)) return deallocate_chunk;
	int start = deallocate_chunk ? (int)(deallocate_chunk - chunks) : num_chunks / 2;
	return owner_search(chunks,num_chunks,start,[ptr](const FixedChunk &chunk) { return chunk.isAllocator(ptr); });
}

void FixedAllocator::deallocate(void *ptr) {
	FixedChunk *chunk = find_chunk(ptr);
	if(chunk == 0) {
		release_lock();
		Log::fatal("FixedAllocator::deallocate(): bad pointer\n");
	}
	deallocate(ptr,chunk);
}

void FixedAllocator::deallocate(void *ptr,FixedChunk *chunk) {
	
	deallocate_chunk = chunk;
	chunk->deallocate(ptr,size);
	
	// an empty chunk goes back at once; the last record fills its place
	if(chunk->num_free == num) {
		Memory::systemDeallocate(chunk->data);
		FixedChunk *last = &chunks[num_chunks - 1];
		if(chunk != last) *chunk = *last;
		num_chunks--;
		allocate_chunk = 0;
		deallocate_chunk = 0;
	}
}

size_t FixedAllocator::getMemoryUsage() const {
	return (size_t)num_chunks * num * size;
}

int FixedAllocator::getNumFreeBlocks() const {
	int ret = 0;
	for(int i = 0; i < num_chunks; i++) {
		ret += chunks[i].num_free;
	}
	return ret;
}

void FixedAllocator::shutdown() {
	// chunks with live blocks stay allocated: their blocks may still be in use
	for(int i = 0; i < num_chunks; i++) {
		chunks[i].shutdown(num);
	}
	free(chunks);
	chunks = 0;
	capacity = 0;
	num_chunks = 0;
	allocate_chunk = 0;
	deallocate_chunk = 0;
}

/******************************************************************************\
*
* HeapChunk
*
\******************************************************************************/

namespace {

struct HeapTrailer {
	unsigned int magic_begin;
	unsigned int offset;		// size - 16
	unsigned int size;			// requested chunk size
	unsigned int magic_end;
};

static_assert(sizeof(HeapChunk) == HeapChunk::HEADER,"heap chunk header must stay 16 bytes");
static_assert(sizeof(HeapTrailer) == HeapChunk::TRAILER,"heap chunk trailer must stay 16 bytes");

} /* namespace */

void HeapChunk::set_prev(HeapChunk *chunk) {
	prev = chunk ? (unsigned int)((unsigned char*)this - (unsigned char*)chunk) : 0;
}

void HeapChunk::set_next(HeapChunk *chunk) {
	next = chunk ? (unsigned int)((unsigned char*)chunk - (unsigned char*)this) : 0;
}

void HeapChunk::init(unsigned int s,HeapChunk *p,HeapChunk *n) {
	size = s;
	free = 1;
	set_prev(p);
	set_next(n);
	if(p) p->set_next(this);
	if(n) n->set_prev(this);
}

void *HeapChunk::allocate(unsigned int n,HeapChunk *&cache) {
	
	// split only a chunk of more than twice the request
	if(size > n * 2) {
		HeapChunk *rest = (HeapChunk*)((unsigned char*)this + n);
		rest->init(size - n,this,getNext());
		size = n;
		cache = rest;
	} else {
		cache = 0;
	}
	
	free = 0;
	
	HeapTrailer *trailer = (HeapTrailer*)((unsigned char*)this + size - TRAILER);
	trailer->magic_begin = MAGIC_BEGIN;
	trailer->offset = size - TRAILER;
	trailer->size = n;
	trailer->magic_end = MAGIC_END;
	
	return getData();
}

void HeapChunk::absorb(HeapChunk *chunk) {
	HeapChunk *n = chunk->getNext();
	size += chunk->size;
	set_next(n);
	if(n) n->set_prev(this);
}

unsigned int HeapChunk::deallocate(HeapChunk *&cache) {
	
	if(free == 1) {
		release_lock();
		Log::fatal("HeapChunk::deallocate(): chunk is not allocated\n");
	}
	
	// a damaged header must not send the trailer check outside the chunk
	if(free != 0 || size < OVERHEAD || (next != 0 && next != size)) {
		release_lock();
		Log::fatal("HeapChunk::deallocate(): memory corruption detected\n");
	}
	
	const HeapTrailer *trailer = (const HeapTrailer*)((unsigned char*)this + size - TRAILER);
	if(trailer->magic_begin != MAGIC_BEGIN || trailer->magic_end != MAGIC_END || trailer->offset != size - TRAILER || trailer->size < OVERHEAD || trailer->size > size) {
		release_lock();
		Log::fatal("HeapChunk::deallocate(): memory corruption detected\n");
	}
	
	unsigned int ret = trailer->size - OVERHEAD;
	
	free = 1;
	
	HeapChunk *p = getPrev();
	HeapChunk *n = getNext();
	if(p && p->free) {
		p->absorb(this);
		if(n && n->free) {
			p->absorb(n);
			if(cache == n) cache = p;
		}
	} else if(n && n->free) {
		absorb(n);
		if(cache == n) cache = this;
	}
	
	return ret;
}

/******************************************************************************\
*
* HeapPool
*
\******************************************************************************/

void HeapPool::init(unsigned int size) {
	
	data = (unsigned char*)Memory::systemAllocate(size + 16);
	if(data == 0) {
		release_lock();
		Log::fatal("HeapPool::init(): can't allocate %d bytes\n",(int)(size + 16));
	}
	
	begin = align16(data);
	end = begin + size;
	first = (HeapChunk*)begin;
	first->init(size,0,0);
	cache = 0;
}

void *HeapPool::allocate(unsigned int size) {
	
	HeapChunk *chunk = 0;
	
	if(cache && cache->getSize() >= size) {
		chunk = cache;
	} else {
		// worst fit: the largest free chunk, the lowest among equals
		cache = 0;
		for(HeapChunk *c = first; c; c = c->getNext()) {
			if(c->isAllocated() || c->getSize() < size) continue;
			if(chunk == 0 || c->getSize() > chunk->getSize()) chunk = c;
		}
		cache = chunk;
		if(chunk == 0) return 0;
	}
	
	return chunk->allocate(size,cache);
}

unsigned int HeapPool::deallocate(void *ptr) {
	return HeapChunk::getChunk(ptr)->deallocate(cache);
}

void HeapPool::shutdown() {
	if(data == 0 || isFree() == 0) return;
	Memory::systemDeallocate(data);
	data = 0;
	begin = 0;
	end = 0;
	first = 0;
	cache = 0;
}

/******************************************************************************\
*
* HeapAllocator
*
\******************************************************************************/

void HeapAllocator::init(unsigned int s) {
	size = s;
	capacity = 0;
	num_pools = 0;
	pools = 0;
	allocate_pool = 0;
	deallocate_pool = 0;
}

void *HeapAllocator::allocate(unsigned int s) {
	
	unsigned int n = s + HeapChunk::OVERHEAD;
	if(n < s || n > size) return 0;
	
	if(allocate_pool) {
		void *ptr = allocate_pool->allocate(n);
		if(ptr) return ptr;
	}
	
	for(int i = 0; i < num_pools; i++) {
		HeapPool *pool = &pools[i];
		if(pool == allocate_pool) continue;
		void *ptr = pool->allocate(n);
		if(ptr) {
			allocate_pool = pool;
			return ptr;
		}
	}
	
	// the records move: both cached pointers become invalid
	if(num_pools == capacity) {
		int new_capacity = num_pools * 2 + 1;
		size_t length = sizeof(HeapPool) * new_capacity;
		HeapPool *new_pools = (HeapPool*)realloc(pools,length);
		if(new_pools == 0) {
			release_lock();
			Log::fatal("HeapAllocator::allocate(): can't allocate %d bytes\n",(int)length);
		}
		pools = new_pools;
		capacity = new_capacity;
		allocate_pool = 0;
		deallocate_pool = 0;
	}
	
	HeapPool *pool = &pools[num_pools];
	pool->init(size);
	num_pools++;
	allocate_pool = pool;
	
	return pool->allocate(n);
}

HeapPool *HeapAllocator::find_pool(const void *ptr) {
	if(deallocate_pool && deallocate_pool->isAllocator(ptr)) return deallocate_pool;
	int start = deallocate_pool ? (int)(deallocate_pool - pools) : num_pools / 2;
	return owner_search(pools,num_pools,start,[ptr](const HeapPool &pool) { return pool.isAllocator(ptr); });
}

unsigned int HeapAllocator::deallocate(void *ptr) {
	
	HeapPool *pool = find_pool(ptr);
	if(pool == 0 || (unsigned char*)ptr < pool->getBegin() + HeapChunk::HEADER) {
		release_lock();
		Log::fatal("HeapAllocator::deallocate(): bad pointer\n");
	}
	deallocate_pool = pool;
	
	return pool->deallocate(ptr);
}

int HeapAllocator::isAllocator(const void *ptr) const {
	if(allocate_pool && allocate_pool->isAllocator(ptr)) return 1;
	if(deallocate_pool && deallocate_pool->isAllocator(ptr)) return 1;
	for(int i = 0; i < num_pools; i++) {
		if(pools[i].isAllocator(ptr)) return 1;
	}
	return 0;
}

size_t HeapAllocator::getMemoryUsage() const {
	return (size_t)num_pools * size;
}

void HeapAllocator::shutdown() {
	// pools with live chunks stay allocated
	for(int i = 0; i < num_pools; i++) {
		pools[i].shutdown();
	}
	free(pools);
	pools = 0;
	capacity = 0;
	num_pools = 0;
	allocate_pool = 0;
	deallocate_pool = 0;
}

/******************************************************************************\
*
* Allocator
*
\******************************************************************************/

Allocator::Allocator() {
	
	num_fixed = NUM_FIXED;
	size_t length = sizeof(FixedAllocator) * num_fixed;
	fixed = (FixedAllocator*)Memory::systemAllocate((unsigned int)length);
	if(fixed == 0) Log::fatal("Allocator::Allocator(): can't allocate %d bytes\n",(int)length);
	for(int i = 0; i < num_fixed; i++) {
		fixed[i].init(1u << (i + 2),FIXED_BLOCKS);
	}
	deallocate_fixed = 0;
	
	medium.init(POOL_SIZE);
	large.init(POOL_SIZE);
	
	memory_usage = 0;
	num_allocations = 0;
	num_frame_allocations = 0;
}

Allocator::~Allocator() {
	for(int i = 0; i < num_fixed; i++) {
		fixed[i].shutdown();
	}
	Memory::systemDeallocate(fixed);
	fixed = 0;
	medium.shutdown();
	large.shutdown();
}

/*
 */
void *Allocator::allocate(unsigned int size) {
	
	AllocatorLock lock(mutex);
	
	void *ptr = 0;
	if(size <= MAX_FIXED) ptr = fixed_allocate(size);
	else if(size <= MAX_MEDIUM) ptr = medium_allocate(size);
	else if(size <= MAX_LARGE) ptr = large_allocate(size);
	
	if(ptr == 0) ptr = SystemAllocator::allocate(size);
	if(ptr == 0) {
		release_lock();
		Log::fatal("Allocator::allocate(): can't allocate %d bytes\n",(int)size);
	}
	
	return ptr;
}

int Allocator::deallocate(void *ptr) {
	AllocatorLock lock(mutex);
	if(fixed_deallocate(ptr)) return 1;
	if(medium_deallocate(ptr)) return 1;
	if(large_deallocate(ptr)) return 1;
	return 0;
}

int Allocator::deallocate(void *ptr,unsigned int size) {
	AllocatorLock lock(mutex);
	if(fixed_deallocate(ptr,size)) return 1;
	if(medium_deallocate(ptr)) return 1;
	if(large_deallocate(ptr)) return 1;
	return 0;
}

/*
 */
int Allocator::get_fixed_allocator(unsigned int size) const {
	if(size > 128) return -1;
	if(size <= 4) return 0;
	// block size of class i is 1 << (i + 2)
	return 32 - __builtin_clz(size - 1) - 2;
}

void *Allocator::fixed_allocate(unsigned int size) {
	int num = get_fixed_allocator(size);
	if(num == -1) return 0;
	FixedAllocator &allocator = fixed[num];
	memory_usage += allocator.getSize();
	num_allocations++;
	num_frame_allocations++;
	return allocator.allocate();
}

void *Allocator::medium_allocate(unsigned int size) {
	size = (size + 15) & ~15u;
	void *ptr = medium.allocate(size);
	if(ptr) {
		memory_usage += size;
		num_allocations++;
		num_frame_allocations++;
	}
	return ptr;
}

void *Allocator::large_allocate(unsigned int size) {
	size = (size + 15) & ~15u;
	void *ptr = large.allocate(size);
	if(ptr) {
		memory_usage += size;
		num_allocations++;
		num_frame_allocations++;
	}
	return ptr;
}

/*
 */
int Allocator::fixed_deallocate(void *ptr) {
	
	// the class search also yields the chunk, so the class need not search again
	FixedAllocator *allocator = deallocate_fixed;
	FixedChunk *chunk = allocator ? allocator->findChunk(ptr) : 0;
	if(chunk == 0) {
		int start = deallocate_fixed ? (int)(deallocate_fixed - fixed) : num_fixed / 2;
		allocator = owner_search(fixed,num_fixed,start,[ptr,&chunk](const FixedAllocator &a) { return (chunk = a.findChunk(ptr)) != 0; });
		if(allocator == 0) return 0;
	}
	deallocate_fixed = allocator;
	
	allocator->deallocate(ptr,chunk);
	memory_usage -= allocator->getSize();
	num_allocations--;
	
	return 1;
}

int Allocator::fixed_deallocate(void *ptr,unsigned int size) {
	int num = get_fixed_allocator(size);
	if(num == -1) return 0;
	FixedAllocator &allocator = fixed[num];
	FixedChunk *chunk = allocator.findChunk(ptr);
	if(chunk == 0) return 0;
	allocator.deallocate(ptr,chunk);
	memory_usage -= allocator.getSize();
	num_allocations--;
	return 1;
}

int Allocator::medium_deallocate(void *ptr) {
	if(medium.isAllocator(ptr) == 0) return 0;
	memory_usage -= medium.deallocate(ptr);
	num_allocations--;
	return 1;
}

int Allocator::large_deallocate(void *ptr) {
	if(large.isAllocator(ptr) == 0) return 0;
	memory_usage -= large.deallocate(ptr);
	num_allocations--;
	return 1;
}

/*
 */
int Allocator::getMemoryUsage() const {
	return (int)memory_usage;
}

int Allocator::getNumAllocations() const {
	return num_allocations;
}

int Allocator::getNumFrameAllocations() {
	int ret = num_frame_allocations;
	num_frame_allocations = 0;
	return ret;
}

/******************************************************************************\
*
* Reports
*
\******************************************************************************/

/* Report lines are formatted into C library memory: dump() walks the chunk
 * lists under the mutex, then logs without it, since logging may allocate.
 */
class Allocator::Text {
	public:
		Text() : data(0), length(0), capacity(0) { }
		~Text() { free(data); }
		
		VELMORA_PRINTF(2,3) void printf(const char *format,...) {
			va_list args;
			va_start(args,format);
			char buffer[256];
			int size = vsnprintf(buffer,sizeof(buffer),format,args);
			va_end(args);
			if(size < 0) return;
			if((size_t)size >= sizeof(buffer)) size = sizeof(buffer) - 1;
			if(length + size + 1 > capacity) {
				size_t new_capacity = (length + size + 1) * 2;
				char *new_data = (char*)realloc(data,new_capacity);
				if(new_data == 0) return;
				data = new_data;
				capacity = new_capacity;
			}
			memcpy(data + length,buffer,size + 1);
			length += size;
		}
		
		void usage(size_t value) {
			if(value == 0) printf("Memory usage: none\n");
			else if(value < 1024) printf("Memory usage: %db\n",(int)value);
			else if(value <= 0xfffff) printf("Memory usage: %.1fKb\n",value / 1024.0);
			else printf("Memory usage: %.1fMb\n",value / 1048576.0);
		}
		
		// one log entry per line
		void log() {
			for(size_t i = 0; i < length;) {
				char *line = data + i;
				char *eol = (char*)memchr(line,'\n',length - i);
				size_t size = eol ? (size_t)(eol - line + 1) : length - i;
				char saved = line[size];
				line[size] = '\0';
				Log::message("%s",line);
				line[size] = saved;
				i += size;
			}
		}
		
	private:
		char *data;
		size_t length;
		size_t capacity;
};

void Allocator::info() const {
	Text text;
	text.usage(memory_usage);
	if(num_allocations) text.printf("Allocations:  %d\n",num_allocations);
	else text.printf("Allocations:  none\n");
	text.log();
}

void Allocator::dump() const {
	
	Text text;
	{
		AllocatorLock lock(mutex);
		
		size_t reserved = 0;
		for(int i = 0; i < num_fixed; i++) {
			dump(text,"Fixed ",fixed[i]);
			reserved += fixed[i].getMemoryUsage();
		}
		
		dump(text,"Medium",medium);
		dump(text,"Large ",large);
		reserved += medium.getMemoryUsage();
		reserved += large.getMemoryUsage();
		
		text.usage(reserved);
	}
	text.log();
}

void Allocator::dump(Text &text,const char *name,const FixedAllocator &allocator) const {
	int total = allocator.getNumChunks() * allocator.getNum();
	int used = total - allocator.getNumFreeBlocks();
	unsigned int size = allocator.getSize();
	text.printf("%s %3d: %7d/%-7d %7.1f/%.1fKb\n",name,(int)size,total,used,(double)total * size / 1024.0,(double)used * size / 1024.0);
}

void Allocator::dump(Text &text,const char *name,const HeapAllocator &allocator) const {
	
	const size_t window_size = 4 * 1024 * 1024;
	const size_t slot_size = 64 * 1024;
	
	for(int i = 0; i < allocator.getNumPools(); i++) {
		const HeapPool &pool = allocator.getPool(i);
		
		size_t total = 0;
		size_t used = 0;
		int num_chunks = 0;
		int num_allocated = 0;
		for(const HeapChunk *chunk = pool.getFirstChunk(); chunk; chunk = chunk->getNext()) {
			total += chunk->getSize();
			num_chunks++;
			if(chunk->isAllocated()) {
				used += chunk->getSize();
				num_allocated++;
			}
		}
		text.printf("%s %3d: %7d/%-7d %7.1f/%.1fMb\n",name,(int)(total >> 20),num_chunks,num_allocated,total / 1048576.0,used / 1048576.0);
		
		// one map line per 4 MB window, one character per 64 KB slot
		static const char digits[] = " 123456789ABCDEFX";
		for(size_t offset = 0; offset < total; offset += window_size) {
			const unsigned char *window_begin = pool.getBegin() + offset;
			const unsigned char *window_end = window_begin + window_size;
			
			int slots[64] = { 0 };
			size_t bytes = 0;
			for(const HeapChunk *chunk = pool.getFirstChunk(); chunk; chunk = chunk->getNext()) {
				const unsigned char *begin = (const unsigned char*)chunk;
				if(begin > window_end) break;
				if(chunk->isAllocated() == 0) continue;
				const unsigned char *end = begin + chunk->getSize();
				if(end <= window_begin || begin >= window_end) continue;
				if(begin < window_begin) begin = window_begin;
				if(end > window_end) end = window_end;
				bytes += end - begin;
				for(const unsigned char *p = begin; p < end; p += slot_size) {
					slots[(p - window_begin) / slot_size]++;
				}
			}
			
			char map[65];
			for(int j = 0; j < 64; j++) {
				map[j] = digits[slots[j] < 16 ? slots[j] : 16];
			}
			map[64] = '\0';
			text.printf("|%s| %.1fMb\n",map,bytes / 1048576.0);
		}
	}
}

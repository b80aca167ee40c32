/* MemoryAllocator: fixed classes, heaps and system blocks behind Memory.
 *
 * Sections:
 *   helpers          lock guard, fatal path, owner search
 *   SystemAllocator  guarded C library blocks
 *   FixedChunk       one chunk of 255 fixed blocks
 *   FixedIndex       address index of all fixed chunks
 *   FixedAllocator   one fixed class
 *   HeapChunk        variable-size chunks with header and trailer
 *   HeapPool         one 32 MB pool and its worst-fit index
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
#include <sched.h>
#include <time.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "base/MemoryAllocator.h"
#include "base/NumberLocale.h"

/******************************************************************************\
*
* Helpers
*
\******************************************************************************/

namespace {

// The allocator mutex held by this thread, so that a fatal error can let it go:
// the fatal path logs and exits, and whatever it or the exit handlers allocate
// must not find the lock still taken. Two accesses per call: the initial-exec
// model makes each a single load or store instead of a call into the loader.
thread_local AllocatorMutex *held_mutex __attribute__((tls_model("initial-exec"))) = nullptr;

class AllocatorLock {
	public:
		explicit AllocatorLock(AllocatorMutex &m) : mutex(m) {
			mutex.lock();
			held_mutex = &mutex;
		}
		~AllocatorLock() {
			held_mutex = nullptr;
			mutex.unlock();
		}
	private:
		AllocatorLock(const AllocatorLock&) = delete;
		AllocatorLock &operator=(const AllocatorLock&) = delete;
		AllocatorMutex &mutex;
};

// call right before Log::fatal
inline void release_lock() {
	AllocatorMutex *mutex = held_mutex;
	if(mutex) {
		held_mutex = nullptr;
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
	return nullptr;
}

} /* namespace */

/******************************************************************************\
*
* AllocatorMutex
*
\******************************************************************************/

/* A waiter first spins a while on plain loads (the holder is usually done
 * within a few hundred cycles), then yields, and sleeps briefly once the
 * holder has been gone long enough that it must have been preempted or is
 * writing a report.
 */
static inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
	__builtin_ia32_pause();
#endif
}

int AllocatorMutex::lock_slow() {
	for(int round = 0;; round++) {
		if(round < 16) {
			for(int i = 0; i < (4 << (round >> 2)); i++) cpu_relax();
		} else if(round < 64) {
			sched_yield();
		} else {
			struct timespec delay = { 0, 50000 };
			nanosleep(&delay,nullptr);
		}
		if(__atomic_load_n(&state,__ATOMIC_RELAXED) != 0) continue;
		int expected = 0;
		if(__atomic_compare_exchange_n(&state,&expected,1,0,__ATOMIC_ACQUIRE,__ATOMIC_RELAXED)) return 0;
	}
}

/******************************************************************************\
*
* SystemAllocator
*
\******************************************************************************/

void *SystemAllocator::allocate(unsigned int length) {
	
	// length + 32 must not wrap into a smaller block
	if(length > 0xffffffffu - OVERHEAD) {
		release_lock();
		Log::fatal("SystemAllocator::allocate(): can't allocate %u bytes\n",(unsigned int)0xffffffffu);
	}
	
	unsigned char *data = (unsigned char*)Memory::systemAllocate(length + OVERHEAD);
	if(data == nullptr) {
		release_lock();
		Log::fatal("SystemAllocator::allocate(): can't allocate %u bytes\n",(unsigned int)(length + OVERHEAD));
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

/* Spare chunk blocks. An emptied chunk leaves its class at once, but the C
 * library block behind it is kept for the next chunk of the same length, up
 * to SPARE_BYTES per class: a document freed and read again would otherwise
 * hand thousands of blocks back to the C library and fault them in anew.
 * The blocks of any allocator fit, so the store is process-wide, behind a
 * lock of its own that is taken only when a chunk comes or goes.
 */
namespace {

enum {
	SPARE_CLASSES = 8,
	SPARE_BYTES = 4 << 20,
};

struct SpareBlock {
	SpareBlock *next;
	const void *owner;			// the allocator whose chunk it was
	unsigned int length;
};

struct SpareBlocks {
	int lock;
	int count[SPARE_CLASSES];
	SpareBlock *head[SPARE_CLASSES];
};

SpareBlocks spare_blocks;

inline void spare_lock() {
	for(;;) {
		int expected = 0;
		if(__atomic_compare_exchange_n(&spare_blocks.lock,&expected,1,0,__ATOMIC_ACQUIRE,__ATOMIC_RELAXED)) return;
		while(__atomic_load_n(&spare_blocks.lock,__ATOMIC_RELAXED)) sched_yield();
	}
}

inline void spare_unlock() {
	__atomic_store_n(&spare_blocks.lock,0,__ATOMIC_RELEASE);
}

// the class slot of a block size (a power of two from 4), or -1
inline int spare_class(unsigned int size) {
	int ret = __builtin_ctz(size) - 2;
	return (ret >= 0 && ret < SPARE_CLASSES && (size & (size - 1)) == 0) ? ret : -1;
}

/* The ranges that thread caches keep of a chunk stay right while its block
 * serves chunks of the same class of the same allocator; once the block goes
 * back to the C library or to another allocator they must all go.
 */
inline void end_cached_ranges() {
	__atomic_fetch_add(&AllocatorCache::epoch,1u,__ATOMIC_SEQ_CST);
}

unsigned char *spare_take(unsigned int size,unsigned int length,const void *owner) {
	int number = spare_class(size);
	if(number < 0 || __atomic_load_n(&spare_blocks.head[number],__ATOMIC_RELAXED) == nullptr) return nullptr;
	spare_lock();
	SpareBlock *block = spare_blocks.head[number];
	if(block && block->length == length) {
		spare_blocks.head[number] = block->next;
		spare_blocks.count[number]--;
		if(block->owner != owner) end_cached_ranges();
	} else {
		block = nullptr;
	}
	spare_unlock();
	return (unsigned char*)block;
}

void spare_give(unsigned char *data,unsigned int size,unsigned int length,const void *owner) {
	int number = spare_class(size);
	if(number >= 0 && length >= sizeof(SpareBlock)) {
		spare_lock();
		if((unsigned long long)(spare_blocks.count[number] + 1) * length <= SPARE_BYTES) {
			SpareBlock *block = (SpareBlock*)data;
			block->next = spare_blocks.head[number];
			block->owner = owner;
			block->length = length;
			spare_blocks.head[number] = block;
			spare_blocks.count[number]++;
			data = nullptr;
		}
		spare_unlock();
	}
	if(data) {
		end_cached_ranges();
		Memory::systemDeallocate(data);
	}
}

} /* namespace */

void FixedChunk::init(unsigned int size,unsigned char num,const void *owner) {
	
	unsigned int length = size * num + 16;
	data = spare_take(size,length,owner);
	if(data == nullptr) data = (unsigned char*)Memory::systemAllocate(length);
	if(data == nullptr) {
		release_lock();
		Log::fatal("FixedChunk::init(): can't allocate %u bytes\n",(unsigned int)length);
	}
	
	start = align16(data);
	end = start + size * num;
	first_free = 0;
	fresh = 0;
	num_free = num;
}

/* The free list is the released blocks, most recent first, followed by the
 * blocks never handed out in address order: those are counted by fresh
 * instead of being linked when the chunk is made, so a new chunk touches no
 * block before it is used.
 */
void *FixedChunk::allocate(unsigned int size) {
	unsigned char *ptr = start + first_free * size;
	if(first_free == fresh) first_free = ++fresh;
	else first_free = *ptr;
	num_free--;
	return ptr;
}

void FixedChunk::deallocate(void *ptr,unsigned int size) {
	unsigned char *block = (unsigned char*)ptr;
	*block = first_free;
	// block sizes are powers of two: a shift instead of a division
	first_free = (unsigned char)((size_t)(block - start) >> __builtin_ctz(size));
	num_free++;
}

void FixedChunk::release(unsigned int size,unsigned char num,const void *owner) {
	spare_give(data,size,size * num + 16,owner);
	data = nullptr;
}

void FixedChunk::shutdown(unsigned char num) {
	if(num_free != num) return;
	end_cached_ranges();
	Memory::systemDeallocate(data);
	data = nullptr;
	start = nullptr;
	end = nullptr;
	num_free = 0;
}

/******************************************************************************\
*
* FixedIndex
*
\******************************************************************************/

void FixedIndex::init(FixedAllocator *c) {
	classes = c;
	granules.init(GRANULE_SHIFT);
}

void FixedIndex::shutdown() {
	granules.shutdown();
}

FixedChunk *FixedIndex::find(const void *ptr,int &number) const {
	const GranuleIndex::Entry *entry = granules.find(ptr);
	if(entry == nullptr) return nullptr;
	for(int i = 0; i < 2; i++) {
		unsigned int ref = entry->refs[i];
		if(ref == 0) continue;
		FixedChunk *chunk = &classes[(ref & 7) - 1].chunks[ref >> 3];
		if(chunk->isAllocator(ptr)) {
			number = (int)(ref & 7) - 1;
			return chunk;
		}
	}
	return nullptr;
}

void FixedIndex::insert(const FixedChunk &chunk,int number,int record) {
	if(granules.insert(chunk.getStart(),chunk.getEnd(),make_ref(number,record)) == 0) {
		release_lock();
		Log::fatal("FixedAllocator::allocate(): can't allocate %u bytes\n",(unsigned int)granules.getGrowLength());
	}
}

void FixedIndex::remove(const FixedChunk &chunk,int number,int record) {
	granules.remove(chunk.getStart(),chunk.getEnd(),make_ref(number,record));
}

void FixedIndex::move(const FixedChunk &chunk,int number,int from,int to) {
	granules.move(chunk.getStart(),chunk.getEnd(),make_ref(number,from),make_ref(number,to));
}

/******************************************************************************\
*
* FixedAllocator
*
\******************************************************************************/

static_assert(sizeof(void*) != 8 || sizeof(FixedChunk) == 32,"the chunk record size appears in a fatal message");
static_assert(sizeof(void*) != 8 || sizeof(FixedAllocator) == 56,"the class record size appears in a fatal message");

void FixedAllocator::init(unsigned int s,unsigned char n,FixedIndex *i,int nb) {
	size = s;
	num = n;
	number = (unsigned char)nb;
	capacity = 0;
	num_chunks = 0;
	chunks = nullptr;
	allocate_chunk = nullptr;
	deallocate_chunk = nullptr;
	index = i;
	usable = nullptr;
}

int FixedAllocator::find_usable() const {
	int num_summary = get_summary_words(capacity);
	const unsigned long long *words = usable + num_summary;
	for(int i = 0; i < num_summary; i++) {
		if(usable[i] == 0) continue;
		int word = (i << 6) + __builtin_ctzll(usable[i]);
		return (word << 6) + __builtin_ctzll(words[word]);
	}
	return -1;
}

void FixedAllocator::set_usable(int record) {
	unsigned long long *words = usable + get_summary_words(capacity);
	int word = record >> 6;
	words[word] |= 1ull << (record & 63);
	usable[word >> 6] |= 1ull << (word & 63);
}

void FixedAllocator::clear_usable(int record) {
	unsigned long long *words = usable + get_summary_words(capacity);
	int word = record >> 6;
	words[word] &= ~(1ull << (record & 63));
	if(words[word] == 0) usable[word >> 6] &= ~(1ull << (word & 63));
}

void FixedAllocator::grow_records() {
	
	// the records move: both cached pointers become invalid
	int new_capacity = num_chunks * 2 + 1;
	size_t length = sizeof(FixedChunk) * new_capacity;
	FixedChunk *new_chunks = (FixedChunk*)realloc(chunks,length);
	if(new_chunks == nullptr) {
		release_lock();
		Log::fatal("FixedAllocator::allocate(): can't allocate %u bytes\n",(unsigned int)length);
	}
	chunks = new_chunks;
	allocate_chunk = nullptr;
	deallocate_chunk = nullptr;
	
	int num_summary = get_summary_words(new_capacity);
	int num_words = get_record_words(new_capacity);
	unsigned long long *new_usable = (unsigned long long*)calloc(num_summary + num_words,sizeof(unsigned long long));
	if(new_usable == nullptr) {
		release_lock();
		Log::fatal("FixedAllocator::allocate(): can't allocate %u bytes\n",(unsigned int)(sizeof(unsigned long long) * (num_summary + num_words)));
	}
	if(usable) {
		int old_words = get_record_words(capacity);
		const unsigned long long *words = usable + get_summary_words(capacity);
		for(int i = 0; i < old_words; i++) {
			new_usable[num_summary + i] = words[i];
			if(words[i]) new_usable[i >> 6] |= 1ull << (i & 63);
		}
		free(usable);
	}
	usable = new_usable;
	capacity = new_capacity;
}

void *FixedAllocator::allocate() {
	
	FixedChunk *chunk = allocate_chunk;
	
	if(chunk == nullptr || chunk->num_free == 0) {
		
		// the first record in array order with a free block
		int record = find_usable();
		if(record >= 0) {
			chunk = &chunks[record];
		} else {
			if(num_chunks == capacity) grow_records();
			chunk = &chunks[num_chunks];
			chunk->init(size,num,index);
			index->insert(*chunk,number,num_chunks);
			set_usable(num_chunks);
			num_chunks++;
		}
		
		allocate_chunk = chunk;
	}
	
	void *ptr = chunk->allocate(size);
	if(chunk->num_free == 0) clear_usable((int)(chunk - chunks));
	
	return ptr;
}

void FixedAllocator::deallocate(void *ptr) {
	FixedChunk *chunk = nullptr;
	if(deallocate_chunk && deallocate_chunk->isAllocator(ptr)) {
		chunk = deallocate_chunk;
	} else {
		int owner = -1;
		chunk = index->find(ptr,owner);
		if(owner != number) chunk = nullptr;
	}
	if(chunk == nullptr) {
		release_lock();
		Log::fatal("FixedAllocator::deallocate(): bad pointer\n");
	}
	deallocate(ptr,chunk);
}

void FixedAllocator::deallocate(void *ptr,FixedChunk *chunk) {
	
	deallocate_chunk = chunk;
	if(chunk->num_free == 0) set_usable((int)(chunk - chunks));
	chunk->deallocate(ptr,size);
	
	// an empty chunk goes back at once
	if(chunk->num_free == num) remove_chunk(chunk);
}

// the last record fills the place of the returned one
void FixedAllocator::remove_chunk(FixedChunk *chunk) {
	int record = (int)(chunk - chunks);
	int last = num_chunks - 1;
	index->remove(*chunk,number,record);
	chunk->release(size,num,index);
	if(record != last) {
		*chunk = chunks[last];
		index->move(*chunk,number,last,record);
		if(chunk->num_free) set_usable(record);
		else clear_usable(record);
	}
	clear_usable(last);
	num_chunks--;
	allocate_chunk = nullptr;
	deallocate_chunk = nullptr;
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

int FixedAllocator::checkIndex() const {
	if(capacity == 0) return (num_chunks == 0 && usable == nullptr);
	int num_summary = get_summary_words(capacity);
	const unsigned long long *words = usable + num_summary;
	for(int i = 0; i < get_record_words(capacity); i++) {
		int summary = (usable[i >> 6] >> (i & 63)) & 1;
		if(summary != (words[i] != 0)) return 0;
	}
	for(int i = 0; i < capacity; i++) {
		int bit = (words[i >> 6] >> (i & 63)) & 1;
		if(bit != (i < num_chunks && chunks[i].num_free > 0)) return 0;
	}
	for(int i = 0; i < num_chunks; i++) {
		const FixedChunk &chunk = chunks[i];
		const unsigned char *ends[2] = { chunk.start, chunk.end - 1 };
		for(const unsigned char *ptr : ends) {
			int owner = -1;
			if(index->find(ptr,owner) != &chunk || owner != number) return 0;
		}
	}
	return 1;
}

void FixedAllocator::shutdown() {
	// chunks with live blocks stay allocated: their blocks may still be in use
	for(int i = 0; i < num_chunks; i++) {
		chunks[i].shutdown(num);
	}
	free(chunks);
	free(usable);
	chunks = nullptr;
	usable = nullptr;
	capacity = 0;
	num_chunks = 0;
	allocate_chunk = nullptr;
	deallocate_chunk = nullptr;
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
	__atomic_store_n(&prev,chunk ? (unsigned int)((unsigned char*)this - (unsigned char*)chunk) : 0u,__ATOMIC_RELAXED);
}

void HeapChunk::set_next(HeapChunk *chunk) {
	next = chunk ? (unsigned int)((unsigned char*)chunk - (unsigned char*)this) : 0;
}

void HeapChunk::init(unsigned int s,HeapChunk *p,HeapChunk *n) {
	size = s;
	set_state(FREE);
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
		cache = nullptr;
	}
	
	set_state(ALLOCATED);
	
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

/* A chunk that is not allocated ends the process with its own message, a
 * chunk held by a thread cache too: both are releases of a released block.
 */
unsigned int HeapChunk::checkOwn(const unsigned char *pool_begin,const unsigned char *pool_end) const {
	
	unsigned int state = get_state();
	if(state == FREE || state == CACHED) {
		release_lock();
		Log::fatal("HeapChunk::deallocate(): chunk is not allocated\n");
	}
	
	// a damaged header must not send the trailer check or the merge outside
	// the pool: the chunk must fit in it and start where its links say
	const unsigned char *self = (const unsigned char*)this;
	unsigned int p = get_prev();
	int damaged = (state != ALLOCATED || size < OVERHEAD || size > (size_t)(pool_end - self) || p > (size_t)(self - pool_begin));
	if(damaged == 0) {
		if(next == 0) damaged = (self + size != pool_end);
		else damaged = (next != size || size + HEADER > (size_t)(pool_end - self));
	}
	if(damaged == 0) {
		if(p == 0) damaged = (self != pool_begin);
		else damaged = (p < HEADER);
	}
	if(damaged) {
		release_lock();
		Log::fatal("HeapChunk::deallocate(): memory corruption detected\n");
	}
	
	const HeapTrailer *trailer = (const HeapTrailer*)(self + size - TRAILER);
	if(trailer->magic_begin != MAGIC_BEGIN || trailer->magic_end != MAGIC_END || trailer->offset != size - TRAILER || trailer->size < OVERHEAD || trailer->size > size) {
		release_lock();
		Log::fatal("HeapChunk::deallocate(): memory corruption detected\n");
	}
	
	return trailer->size - OVERHEAD;
}

// the neighbours must point back at the chunk
unsigned int HeapChunk::check(const unsigned char *pool_begin,const unsigned char *pool_end) const {
	unsigned int ret = checkOwn(pool_begin,pool_end);
	unsigned int p = get_prev();
	if((next && getNext()->get_prev() != size) || (p && getPrev()->next != p)) {
		release_lock();
		Log::fatal("HeapChunk::deallocate(): memory corruption detected\n");
	}
	return ret;
}

/******************************************************************************\
*
* HeapPool
*
\******************************************************************************/

static_assert(sizeof(void*) != 8 || sizeof(HeapPool) == 40,"the pool record size appears in a fatal message");

void HeapPool::init(unsigned int size) {
	
	data = (unsigned char*)Memory::systemAllocate(size + 16);
	if(data == nullptr) {
		release_lock();
		Log::fatal("HeapPool::init(): can't allocate %u bytes\n",(unsigned int)(size + 16));
	}
	
	unsigned int regions = (unsigned int)(((unsigned long long)size + (1u << REGION_SHIFT) - 1) >> REGION_SHIFT);
	unsigned int leaves = 1;
	while(leaves < regions) leaves <<= 1;
	index = (unsigned long long*)calloc((size_t)leaves * 2,sizeof(unsigned long long));
	if(index == nullptr) {
		release_lock();
		Log::fatal("HeapPool::init(): can't allocate %u bytes\n",(unsigned int)(sizeof(unsigned long long) * leaves * 2));
	}
	index[0] = leaves;
	
	begin = align16(data);
	end = begin + size;
	HeapChunk *first = getFirstChunk();
	first->init(size,nullptr,nullptr);
	cache = nullptr;
	index_insert(first);
}

// a chunk whose key beats its region's best becomes the best
void HeapPool::index_insert(const HeapChunk *chunk) {
	unsigned long long key = get_key(chunk);
	size_t node = (size_t)index[0] + get_region(chunk);
	for(; node >= 1 && index[node] < key; node >>= 1) {
		index[node] = key;
	}
}

// a chunk leaves; its region needs a rescan only if it was the region's best
void HeapPool::index_remove(const HeapChunk *chunk,unsigned int *dirty,int &num_dirty) {
	unsigned int region = get_region(chunk);
	if(index[(size_t)index[0] + region] != get_key(chunk)) return;
	for(int i = 0; i < num_dirty; i++) {
		if(dirty[i] == region) return;
	}
	dirty[num_dirty++] = region;
}

void HeapPool::index_set(unsigned int region,unsigned long long key) {
	size_t node = (size_t)index[0] + region;
	index[node] = key;
	for(node >>= 1; node >= 1; node >>= 1) {
		unsigned long long left = index[node * 2];
		unsigned long long right = index[node * 2 + 1];
		unsigned long long best = (left > right) ? left : right;
		if(index[node] == best) break;
		index[node] = best;
	}
}

// hint is a chunk of the current list at or before the region's end
void HeapPool::index_rescan(unsigned int region,HeapChunk *hint) {
	const unsigned char *region_begin = begin + ((size_t)region << REGION_SHIFT);
	const unsigned char *region_end = region_begin + (1u << REGION_SHIFT);
	HeapChunk *chunk = hint;
	while((const unsigned char*)chunk >= region_begin && chunk->get_prev()) {
		chunk = chunk->getPrev();
	}
	unsigned long long best = 0;
	for(; chunk && (const unsigned char*)chunk < region_end; chunk = chunk->getNext()) {
		if((const unsigned char*)chunk < region_begin || chunk->get_state() != HeapChunk::FREE || chunk == cache) continue;
		unsigned long long key = get_key(chunk);
		if(key > best) best = key;
	}
	index_set(region,best);
}

int HeapPool::checkIndex() const {
	if(cache && cache->get_state() != HeapChunk::FREE) return 0;
	size_t leaves = (size_t)index[0];
	const HeapChunk *chunk = getFirstChunk();
	for(size_t region = 0; region < leaves; region++) {
		unsigned long long best = 0;
		for(; chunk && get_region(chunk) == region; chunk = chunk->getNext()) {
			if(chunk->get_state() != HeapChunk::FREE || chunk == cache) continue;
			unsigned long long key = get_key(chunk);
			if(key > best) best = key;
		}
		if(index[leaves + region] != best) return 0;
	}
	for(size_t node = leaves - 1; node >= 1; node--) {
		unsigned long long left = index[node * 2];
		unsigned long long right = index[node * 2 + 1];
		if(index[node] != ((left > right) ? left : right)) return 0;
	}
	return (chunk == nullptr);
}

void *HeapPool::allocate(unsigned int size) {
	
	if(cache && cache->getSize() >= size) {
		return cache->allocate(size,cache);
	}
	
	// worst fit: the largest free chunk, the lowest among equals; the cached
	// chunk joins the others first
	if(cache) {
		index_insert(cache);
		cache = nullptr;
	}
	unsigned long long best = index[1];
	if((best >> 32) < size) return nullptr;
	
	HeapChunk *chunk = (HeapChunk*)(begin + (unsigned int)~(unsigned int)best);
	unsigned int region = get_region(chunk);
	void *ptr = chunk->allocate(size,cache);
	index_rescan(region,chunk);
	
	return ptr;
}

unsigned int HeapPool::deallocate(void *ptr) {
	
	HeapChunk *chunk = HeapChunk::getChunk(ptr);
	unsigned int ret = chunk->check(begin,end);
	
	chunk->set_state(HeapChunk::FREE);
	
	// Merge with free neighbours. The keys of chunks that leave the index are
	// dropped before the merge changes their sizes; a chunk that only grows
	// simply enters with its larger key. The cache never enters the index.
	HeapChunk *p = chunk->getPrev();
	HeapChunk *n = chunk->getNext();
	unsigned int dirty[2];
	int num_dirty = 0;
	HeapChunk *hint = chunk;
	
	int p_free = (p && p->get_state() == HeapChunk::FREE);
	int n_free = (n && n->get_state() == HeapChunk::FREE);
	if(p_free) {
		if(n_free) {
			if(cache == n) {
				index_remove(p,dirty,num_dirty);
				cache = p;
			} else {
				index_remove(n,dirty,num_dirty);
			}
			p->absorb(chunk);
			p->absorb(n);
		} else {
			p->absorb(chunk);
		}
		if(p != cache) index_insert(p);
		hint = p;
	} else if(n_free) {
		if(cache == n) cache = chunk;
		else index_remove(n,dirty,num_dirty);
		chunk->absorb(n);
		if(chunk != cache) index_insert(chunk);
	} else {
		index_insert(chunk);
	}
	
	for(int i = 0; i < num_dirty; i++) {
		index_rescan(dirty[i],hint);
	}
	
	return ret;
}

void HeapPool::shutdown() {
	if(data == nullptr || isFree() == 0) return;
	Memory::systemDeallocate(data);
	free(index);
	data = nullptr;
	begin = nullptr;
	end = nullptr;
	index = nullptr;
	cache = nullptr;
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
	pools = nullptr;
	allocate_pool = nullptr;
	deallocate_pool = nullptr;
}

void *HeapAllocator::allocate(unsigned int s) {
	
	unsigned int n = s + HeapChunk::OVERHEAD;
	if(n < s || n > size) return nullptr;
	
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
		if(new_pools == nullptr) {
			release_lock();
			Log::fatal("HeapAllocator::allocate(): can't allocate %u bytes\n",(unsigned int)length);
		}
		pools = new_pools;
		capacity = new_capacity;
		allocate_pool = nullptr;
		deallocate_pool = nullptr;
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
	if(pool == nullptr || (unsigned char*)ptr < pool->getBegin() + HeapChunk::HEADER) {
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
	pools = nullptr;
	capacity = 0;
	num_pools = 0;
	allocate_pool = nullptr;
	deallocate_pool = nullptr;
}

/******************************************************************************\
*
* Allocator
*
\******************************************************************************/

static_assert(sizeof(void*) != 8 || sizeof(Allocator) == 160,"the allocator size appears in a fatal message");

Allocator::Allocator() {
	
	num_fixed = NUM_FIXED;
	size_t length = sizeof(FixedAllocator) * num_fixed;
	fixed = (FixedAllocator*)Memory::systemAllocate((unsigned int)length);
	if(fixed == nullptr) Log::fatal("Allocator::Allocator(): can't allocate %u bytes\n",(unsigned int)length);
	
	// one address index for all classes, so that a release finds its class and chunk at once
	FixedIndex *index = (FixedIndex*)Memory::systemAllocate((unsigned int)sizeof(FixedIndex));
	if(index == nullptr) Log::fatal("Allocator::Allocator(): can't allocate %u bytes\n",(unsigned int)sizeof(FixedIndex));
	index->init(fixed);
	
	for(int i = 0; i < num_fixed; i++) {
		fixed[i].init(1u << (i + 2),FIXED_BLOCKS,index,i);
	}
	deallocate_fixed = nullptr;
	
	medium.init(POOL_SIZE);
	large.init(POOL_SIZE);
	
	memory_usage = 0;
	num_allocations = 0;
	num_frame_allocations = 0;
}

Allocator::~Allocator() {
	FixedIndex *index = fixed[0].getIndex();
	for(int i = 0; i < num_fixed; i++) {
		fixed[i].shutdown();
	}
	index->shutdown();
	Memory::systemDeallocate(index);
	Memory::systemDeallocate(fixed);
	fixed = nullptr;
	medium.shutdown();
	large.shutdown();
}

/* The counters change only under the mutex, but the getters read them
 * without it: relaxed atomic loads and stores keep those reads well defined
 * and compile to plain moves, unlike locked read-modify-write instructions.
 */
namespace {

template <class Type> inline void counter_add(Type &counter,Type value) {
	__atomic_store_n(&counter,__atomic_load_n(&counter,__ATOMIC_RELAXED) + value,__ATOMIC_RELAXED);
}

template <class Type> inline Type counter_get(const Type &counter) {
	return __atomic_load_n(&counter,__ATOMIC_RELAXED);
}

// the caches of all allocators, changed under the lock of each one's allocator
AllocatorCache *cache_list = nullptr;

inline int has_caches() {
	return (__atomic_load_n(&cache_list,__ATOMIC_ACQUIRE) != nullptr);
}

} /* namespace */

/*
 */
void *Allocator::allocate(unsigned int size) {
	
	void *ptr = nullptr;
	if(size <= MAX_LARGE) {
		AllocatorLock lock(mutex);
		if(size <= MAX_FIXED) ptr = fixed_allocate(size);
		else if(size <= MAX_MEDIUM) ptr = medium_allocate(size);
		else ptr = large_allocate(size);
	}
	
	// the C library has a lock of its own: a large block need not hold up the pools
	if(ptr == nullptr) ptr = SystemAllocator::allocate(size);
	if(ptr == nullptr) Log::fatal("Allocator::allocate(): can't allocate %u bytes\n",(unsigned int)size);
	
	return ptr;
}

/* Taking the lock waits until every earlier store has reached the cache; the
 * lines that the release writes (a fixed block's link, a heap chunk's header)
 * are fetched first, so that their misses overlap that wait.
 */
static inline void prefetch_release(const void *ptr) {
	__builtin_prefetch(ptr,1);
	__builtin_prefetch((const void*)((uintptr_t)ptr - HeapChunk::HEADER),1);
}

int Allocator::deallocate(void *ptr) {
	prefetch_release(ptr);
	AllocatorLock lock(mutex);
	if(fixed_deallocate(ptr)) return 1;
	if(medium_deallocate(ptr)) return 1;
	if(large_deallocate(ptr)) return 1;
	return 0;
}

int Allocator::deallocate(void *ptr,unsigned int size) {
	prefetch_release(ptr);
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
	if(num == -1) return nullptr;
	FixedAllocator &allocator = fixed[num];
	counter_add(memory_usage,allocator.getSize());
	counter_add(num_allocations,1);
	counter_add(num_frame_allocations,1);
	return allocator.allocate();
}

void *Allocator::medium_allocate(unsigned int size) {
	size = (size + 15) & ~15u;
	void *ptr = medium.allocate(size);
	if(ptr) {
		counter_add(memory_usage,size);
		counter_add(num_allocations,1);
		counter_add(num_frame_allocations,1);
	}
	return ptr;
}

void *Allocator::large_allocate(unsigned int size) {
	size = (size + 15) & ~15u;
	void *ptr = large.allocate(size);
	if(ptr) {
		counter_add(memory_usage,size);
		counter_add(num_allocations,1);
		counter_add(num_frame_allocations,1);
	}
	return ptr;
}

/*
 */
int Allocator::fixed_deallocate(void *ptr) {
	
	// the chunks of the last release and allocation of the release class, then
	// the index, which yields class and chunk together
	FixedAllocator *allocator = deallocate_fixed;
	FixedChunk *chunk = allocator ? allocator->findCachedChunk(ptr) : nullptr;
	if(chunk == nullptr) {
		int owner = -1;
		chunk = fixed->getIndex()->find(ptr,owner);
		if(chunk == nullptr) return 0;
		allocator = &fixed[owner];
	}
	deallocate_fixed = allocator;
	
	allocator->deallocate(ptr,chunk);
	counter_add(memory_usage,0u - allocator->getSize());
	counter_add(num_allocations,-1);
	
	return 1;
}

int Allocator::fixed_deallocate(void *ptr,unsigned int size) {
	int num = get_fixed_allocator(size);
	if(num == -1) return 0;
	FixedAllocator &allocator = fixed[num];
	FixedChunk *chunk = allocator.findChunk(ptr);
	if(chunk == nullptr) return 0;
	allocator.deallocate(ptr,chunk);
	counter_add(memory_usage,0u - allocator.getSize());
	counter_add(num_allocations,-1);
	return 1;
}

int Allocator::medium_deallocate(void *ptr) {
	if(medium.isAllocator(ptr) == 0) return 0;
	counter_add(memory_usage,0u - medium.deallocate(ptr));
	counter_add(num_allocations,-1);
	return 1;
}

int Allocator::large_deallocate(void *ptr) {
	if(large.isAllocator(ptr) == 0) return 0;
	counter_add(memory_usage,0u - large.deallocate(ptr));
	counter_add(num_allocations,-1);
	return 1;
}

/*
 */
int Allocator::getMemoryUsage() const {
	if(has_caches() == 0) return (int)counter_get(memory_usage);
	AllocatorLock lock(mutex);
	unsigned int ret = counter_get(memory_usage);
	for(AllocatorCache *cache = cache_list; cache; cache = cache->next) {
		if(cache->allocator == this) ret += counter_get(cache->memory_usage);
	}
	return (int)ret;
}

int Allocator::getNumAllocations() const {
	if(has_caches() == 0) return counter_get(num_allocations);
	AllocatorLock lock(mutex);
	int ret = counter_get(num_allocations);
	for(AllocatorCache *cache = cache_list; cache; cache = cache->next) {
		if(cache->allocator == this) ret += counter_get(cache->num_allocations);
	}
	return ret;
}

int Allocator::getNumFrameAllocations() {
	if(has_caches() == 0) return __atomic_exchange_n(&num_frame_allocations,0,__ATOMIC_RELAXED);
	AllocatorLock lock(mutex);
	int ret = __atomic_exchange_n(&num_frame_allocations,0,__ATOMIC_RELAXED);
	for(AllocatorCache *cache = cache_list; cache; cache = cache->next) {
		if(cache->allocator != this) continue;
		unsigned int frames = counter_get(cache->num_frame_allocations);
		ret += (int)(frames - cache->num_frame_seen);
		cache->num_frame_seen = frames;
	}
	return ret;
}

/******************************************************************************\
*
* Caches
*
\******************************************************************************/

unsigned int AllocatorCache::epoch = 0;

void *AllocatorCache::refill(int number) {
	return allocator->refill(this,number);
}

// the chunk's range fills the table entries of its granules
void Allocator::remember(AllocatorCache *cache,const FixedChunk *chunk,int number) {
	unsigned int epoch = __atomic_load_n(&AllocatorCache::epoch,__ATOMIC_ACQUIRE);
	uintptr_t first = (uintptr_t)chunk->getStart() >> AllocatorCache::GRANULE_SHIFT;
	uintptr_t last = ((uintptr_t)chunk->getEnd() - 1) >> AllocatorCache::GRANULE_SHIFT;
	for(uintptr_t granule = first; granule <= last; granule++) {
		// the chunk goes first; the other one of the granule stays second
		AllocatorCache::Range *ways = cache->ranges[AllocatorCache::range_slot(granule)];
		if(ways[0].start != chunk->getStart()) ways[1] = ways[0];
		ways[0].start = chunk->getStart();
		ways[0].end = chunk->getEnd();
		ways[0].number = number;
		ways[0].epoch = epoch;
	}
}

// blocks taken from a class for a cache stay out of the counters until the thread hands them out
void *Allocator::refill(AllocatorCache *cache,int number) {
	AllocatorLock lock(mutex);
	FixedAllocator &allocator = fixed[number];
	// a new chunk may move the records: only the range of the last one is kept
	const unsigned char *start = nullptr;
	const unsigned char *end = nullptr;
	auto take = [&]() -> void* {
		void *ptr = allocator.allocate();
		if(ptr < start || ptr >= end) {
			const FixedChunk *chunk = allocator.findChunk(ptr);
			remember(cache,chunk,number);
			start = chunk->getStart();
			end = chunk->getEnd();
		}
		return ptr;
	};
	void *ret = take();
	void **blocks = cache->blocks[number];
	int count = AllocatorCache::REFILL - 1;
	for(int i = count - 1; i >= 0; i--) {
		blocks[i] = take();
	}
	__atomic_store_n(&cache->counts[number],count,__ATOMIC_RELAXED);
	cache->add_counters(allocator.getSize(),1);
	return ret;
}

// the oldest blocks of a class go back to their chunks
void Allocator::flush(AllocatorCache *cache,int number,int count) {
	void **blocks = cache->blocks[number];
	int total = cache->counts[number];
	if(count > total) count = total;
	for(int i = 0; i < count; i++) {
		fixed[number].deallocate(blocks[i]);
	}
	memmove(blocks,blocks + count,sizeof(void*) * (total - count));
	__atomic_store_n(&cache->counts[number],total - count,__ATOMIC_RELAXED);
}

/* Medium chunks of a cache go back to the pool, the oldest first, under the
 * lock: each is checked in full there and merged with its free neighbours.
 * They left the counters when they entered the cache.
 */
void Allocator::flush_heap(AllocatorCache *cache,int bin,int count) {
	HeapChunk **chunks = cache->heap_chunks[bin];
	int total = cache->heap_counts[bin];
	if(count > total) count = total;
	for(int i = 0; i < count; i++) {
		HeapChunk *chunk = chunks[i];
		cache->heap_bytes -= chunk->getSize();
		chunk->uncache();
		medium.deallocate(chunk->getData());
	}
	memmove(chunks,chunks + count,sizeof(HeapChunk*) * (total - count));
	cache->heap_counts[bin] = total - count;
}

// a full bin gives back its older half; past the byte bound every bin does
void Allocator::make_room(AllocatorCache *cache,int bin,unsigned int size) {
	AllocatorLock lock(mutex);
	if(cache->heap_counts[bin] == AllocatorCache::HEAP_BLOCKS) flush_heap(cache,bin,AllocatorCache::HEAP_BLOCKS / 2);
	if(cache->heap_bytes + size > AllocatorCache::HEAP_BYTES) {
		for(int i = 0; i < AllocatorCache::HEAP_BINS; i++) {
			flush_heap(cache,i,(cache->heap_counts[i] + 1) / 2);
		}
	}
}

// pools are only ever added, and keep their place
void Allocator::learn_pools(AllocatorCache *cache) const {
	int count = medium.getNumPools();
	if(count > AllocatorCache::HEAP_POOLS) count = AllocatorCache::HEAP_POOLS;
	for(int i = cache->num_pools; i < count; i++) {
		cache->pool_ranges[i][0] = medium.getPool(i).getBegin();
		cache->pool_ranges[i][1] = medium.getPool(i).getEnd();
	}
	cache->num_pools = count;
}

static_assert(AllocatorCache::heap_bin(AllocatorCache::MAX_HEAP + HeapChunk::OVERHEAD - 1) + 1 == AllocatorCache::HEAP_BINS - 1,"the last bin serves the largest request of the cache");
static_assert((int)Allocator::MAX_FIXED < (int)AllocatorCache::MAX_HEAP && (int)AllocatorCache::MAX_HEAP <= (int)Allocator::MAX_MEDIUM,"the cache holds medium chunks only");

int AllocatorCache::deallocateHeap(void *ptr) {
	const unsigned char *p = (const unsigned char*)ptr;
	int pool = 0;
	while(pool < num_pools && (p < pool_ranges[pool][0] + HeapChunk::HEADER || p >= pool_ranges[pool][1])) pool++;
	if(pool == num_pools) return 0;
	if(++heap_run > HEAP_RUN) {
		allocator->release_run(this,ptr);
		return 1;
	}
	HeapChunk *chunk = HeapChunk::getChunk(ptr);
	unsigned int usage = chunk->checkOwn(pool_ranges[pool][0],pool_ranges[pool][1]);
	unsigned int size = chunk->getSize();
	if(size < MIN_HEAP_CHUNK) return 0;
	int bin = heap_bin(size);
	if(bin >= HEAP_BINS) return 0;
	if(heap_counts[bin] == HEAP_BLOCKS || heap_bytes + size > HEAP_BYTES) allocator->make_room(this,bin,size);
	chunk->setCached();
	heap_chunks[bin][heap_counts[bin]++] = chunk;
	heap_bytes += size;
	add_counters(0u - usage,-1);
	return 1;
}

// a medium request that the cache could not serve
void *Allocator::allocate(AllocatorCache *cache,unsigned int size) {
	void *ptr = nullptr;
	{
		AllocatorLock lock(mutex);
		ptr = medium_allocate(size);
		if(cache->num_pools != medium.getNumPools()) learn_pools(cache);
	}
	if(ptr == nullptr) ptr = SystemAllocator::allocate(size);
	return ptr;
}

/* A long run of releases is a structure being taken down: the cache gives
 * its chunks back and the rest go straight to the pool, so that they merge
 * in the order they come and the next structure is carved from the same,
 * still warm, memory.
 */
void Allocator::release_run(AllocatorCache *cache,void *ptr) {
	AllocatorLock lock(mutex);
	if(cache->heap_bytes) {
		for(int i = 0; i < AllocatorCache::HEAP_BINS; i++) {
			if(cache->heap_counts[i]) flush_heap(cache,i,cache->heap_counts[i]);
		}
	}
	medium_deallocate(ptr);
}

AllocatorCache *Allocator::createCache() {
	AllocatorCache *cache = (AllocatorCache*)calloc(1,sizeof(AllocatorCache));
	if(cache == nullptr) return nullptr;
	cache->allocator = this;
	AllocatorLock lock(mutex);
	cache->next = cache_list;
	if(cache_list) cache_list->prev = cache;
	__atomic_store_n(&cache_list,cache,__ATOMIC_RELEASE);
	return cache;
}

void Allocator::destroyCache(AllocatorCache *cache) {
	{
		AllocatorLock lock(mutex);
		for(int i = 0; i < AllocatorCache::NUM_CLASSES; i++) {
			flush(cache,i,cache->counts[i]);
		}
		for(int i = 0; i < AllocatorCache::HEAP_BINS; i++) {
			flush_heap(cache,i,cache->heap_counts[i]);
		}
		counter_add(memory_usage,cache->memory_usage);
		counter_add(num_allocations,cache->num_allocations);
		counter_add(num_frame_allocations,(int)(cache->num_frame_allocations - cache->num_frame_seen));
		if(cache->prev) cache->prev->next = cache->next;
		else __atomic_store_n(&cache_list,cache->next,__ATOMIC_RELEASE);
		if(cache->next) cache->next->prev = cache->prev;
	}
	free(cache);
}

// a release that the cache could not take by itself
int Allocator::deallocate(AllocatorCache *cache,void *ptr) {
	prefetch_release(ptr);
	AllocatorLock lock(mutex);
	int owner = -1;
	FixedChunk *chunk = fixed->getIndex()->find(ptr,owner);
	if(chunk) {
		if(cache->counts[owner] == AllocatorCache::MAX_BLOCKS) {
			flush(cache,owner,AllocatorCache::MAX_BLOCKS / 2);
			// returned chunks move the records
			chunk = fixed->getIndex()->find(ptr,owner);
		}
		remember(cache,chunk,owner);
		int count = cache->counts[owner];
		cache->blocks[owner][count] = ptr;
		__atomic_store_n(&cache->counts[owner],count + 1,__ATOMIC_RELAXED);
		cache->add_counters(0u - fixed[owner].getSize(),-1);
		return 1;
	}
	if(medium_deallocate(ptr)) {
		if(cache->num_pools != medium.getNumPools()) learn_pools(cache);
		return 1;
	}
	if(large_deallocate(ptr)) return 1;
	return 0;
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
		Text() : data(nullptr), length(0), capacity(0) { }
		~Text() { free(data); }
		
		VELMORA_PRINTF(2,3) void printf(const char *format,...) {
			va_list args;
			va_start(args,format);
			char buffer[256];
			// numbers with a point whatever locale the host has set
			int size = NumberLocale::vsnprintf(buffer,sizeof(buffer),format,args);
			va_end(args);
			if(size < 0) return;
			if((size_t)size >= sizeof(buffer)) size = sizeof(buffer) - 1;
			if(length + size + 1 > capacity) {
				size_t new_capacity = (length + size + 1) * 2;
				char *new_data = (char*)realloc(data,new_capacity);
				if(new_data == nullptr) return;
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
	text.usage((unsigned int)getMemoryUsage());
	int allocations = getNumAllocations();
	if(allocations) text.printf("Allocations:  %d\n",allocations);
	else text.printf("Allocations:  none\n");
	text.log();
}

void Allocator::dump() const {
	
	Text text;
	{
		AllocatorLock lock(mutex);
		
		size_t reserved = 0;
		for(int i = 0; i < num_fixed; i++) {
			// blocks in the caches of threads are free
			int cached = 0;
			for(AllocatorCache *cache = cache_list; cache; cache = cache->next) {
				if(cache->allocator == this) cached += counter_get(cache->counts[i]);
			}
			dump(text,"Fixed ",fixed[i],cached);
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

void Allocator::dump(Text &text,const char *name,const FixedAllocator &allocator,int cached) const {
	int total = allocator.getNumChunks() * allocator.getNum();
	int used = total - allocator.getNumFreeBlocks() - cached;
	unsigned int size = allocator.getSize();
	text.printf("%s %3d: %7d/%-7d %7.1f/%.1fKb\n",name,(int)size,total,used,(double)total * size / 1024.0,(double)used * size / 1024.0);
}

void Allocator::dump(Text &text,const char *name,const HeapAllocator &allocator) const {
	
	const size_t window_size = 4 * 1024 * 1024;
	const size_t slot_size = 64 * 1024;
	
	for(int i = 0; i < allocator.getNumPools(); i++) {
		const HeapPool &pool = allocator.getPool(i);
		
		// a chunk in a thread cache reads as released: free, and one with
		// the free chunks next to it
		size_t total = 0;
		size_t used = 0;
		int num_chunks = 0;
		int num_allocated = 0;
		int after_free = 0;
		for(const HeapChunk *chunk = pool.getFirstChunk(); chunk; chunk = chunk->getNext()) {
			total += chunk->getSize();
			if(chunk->isAllocated()) {
				used += chunk->getSize();
				num_allocated++;
				num_chunks++;
				after_free = 0;
			} else {
				if(after_free == 0) num_chunks++;
				after_free = 1;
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

/* MemoryAllocator: the classes behind the Memory facade.
 *
 * Allocator        one process-wide instance: six fixed classes, two heaps, one mutex
 * FixedAllocator   blocks of one power-of-two size, carved from chunks of 255 blocks
 * FixedChunk       record of one chunk of fixed blocks (no header inside the chunk)
 * FixedIndex       address index of the fixed chunks of all classes
 * HeapAllocator    pools of 32 MB split into variable-size chunks
 * HeapPool         one pool, its chunk list and its worst-fit index
 * HeapChunk        16-byte header in front of every heap chunk
 * SystemAllocator  C library blocks behind a 16-byte guarded header
 *
 * AllocatorMutex   the single lock of the allocator
 *
 * This header declares a class named Allocator; the per-class object pool
 * template of base/Allocator.h has the same name, so no source file may
 * include both.
 */

#ifndef __VELMORA_MEMORY_ALLOCATOR_H__
#define __VELMORA_MEMORY_ALLOCATOR_H__

#include <stdint.h>

#include <pthread.h>

#include "base/Base.h"
#include "base/GranuleIndex.h"

/******************************************************************************\
*
* AllocatorMutex
*
\******************************************************************************/

/* The one lock of the allocator. It is held for a few dozen instructions at a
 * time, so it is a spin lock: taking it free is one compare-exchange and
 * letting it go one plain store (a release on this processor), with no call
 * and no futex word to check. A waiter spins on plain loads, which leaves the
 * holder's cache line alone, then yields its time slice so that a holder that
 * was preempted gets to run. The size stays that of the C library's mutex:
 * the allocator's size shows in a fatal message.
 */
class AllocatorMutex {
	public:
		
		AllocatorMutex() : state(0) { }
		~AllocatorMutex() { }
		
		inline int lock() {
			int expected = 0;
			if(__builtin_expect(__atomic_compare_exchange_n(&state,&expected,1,0,__ATOMIC_ACQUIRE,__ATOMIC_RELAXED),1)) return 0;
			return lock_slow();
		}
		inline int unlock() {
			__atomic_store_n(&state,0,__ATOMIC_RELEASE);
			return 0;
		}
		
	private:
		
		AllocatorMutex(const AllocatorMutex&) = delete;
		AllocatorMutex &operator=(const AllocatorMutex&) = delete;
		
		int lock_slow();
		
		int state;						// 0 free, 1 held
		[[maybe_unused]] char padding[sizeof(pthread_mutex_t) - sizeof(int)];
};

/******************************************************************************\
*
* SystemAllocator
*
\******************************************************************************/

class SystemAllocator {
	public:
		
		// guard words of the header in front of every block
		enum {
			MAGIC_BEGIN = 0x131c3c1f,
			MAGIC_END = 0x1f0f1cd,
			HEADER = 16,
			OVERHEAD = 32,
		};
		
		// length + 32 bytes from the C library; a length that would not fit ends the process
		static void *allocate(unsigned int length);
		
		// returns the length given at allocation; a damaged header ends the process
		static unsigned int deallocate(void *ptr);
};

/******************************************************************************\
*
* FixedChunk
*
\******************************************************************************/

class FixedChunk {
	public:
		
		// owner tells the allocators apart in the store of spare chunk blocks
		void init(unsigned int size,unsigned char num,const void *owner = nullptr);
		void *allocate(unsigned int size);
		void deallocate(void *ptr,unsigned int size);
		inline int isAllocator(const void *ptr) const { return (ptr >= start && ptr < end); }
		void shutdown(unsigned char num);
		// an emptied chunk's block, kept for a later chunk or given back
		void release(unsigned int size,unsigned char num,const void *owner = nullptr);
		
		inline unsigned char *getStart() const { return start; }
		inline unsigned char *getEnd() const { return end; }
		inline int getNumFree() const { return num_free; }
		
	private:
		
		friend class FixedAllocator;
		
		unsigned char *data;			// pointer from the C library
		unsigned char *start;			// data rounded up to 16
		unsigned char *end;				// start + size x num
		unsigned char first_free;		// index of the first free block
		unsigned char num_free;			// number of free blocks
		unsigned char fresh;			// blocks below this index were handed out once
};

/******************************************************************************\
*
* FixedIndex
*
\******************************************************************************/

/* Finds the chunk that holds a fixed block in constant time, whatever the
 * number of chunks. Every 1 KB granule of the address space that a chunk
 * touches maps to the chunk's class and record number in an open-addressing
 * hash table. A chunk lives inside its own C library block of at least
 * 1036 bytes and those blocks never overlap, so a granule touches at most two
 * chunks. The table comes from the C library and only grows.
 */
class FixedAllocator;

class FixedIndex {
	public:
		
		enum {
			GRANULE_SHIFT = 10,
		};
		
		void init(FixedAllocator *classes);
		void shutdown();
		
		// the chunk holding the block and its class number, or 0
		FixedChunk *find(const void *ptr,int &number) const;
		
		void insert(const FixedChunk &chunk,int number,int record);
		void remove(const FixedChunk &chunk,int number,int record);
		void move(const FixedChunk &chunk,int number,int from,int to);
		
		inline size_t getNumEntries() const { return granules.getNumEntries(); }
		
	private:
		
		// (record << 3) | (class + 1)
		static inline unsigned int make_ref(int number,int record) { return ((unsigned int)record << 3) | (unsigned int)(number + 1); }
		
		FixedAllocator *classes;		// the six classes whose records the refs name
		GranuleIndex granules;
};

/******************************************************************************\
*
* FixedAllocator
*
\******************************************************************************/

class FixedAllocator {
	public:
		
		// number is the class's place in the index; the index is shared by all classes
		void init(unsigned int size,unsigned char num,FixedIndex *index,int number);
		void *allocate();
		void deallocate(void *ptr);
		void deallocate(void *ptr,FixedChunk *chunk);
		inline int isAllocator(const void *ptr) const { return (findChunk(ptr) != nullptr); }
		size_t getMemoryUsage() const;
		
		// the chunk holding the block: the allocation chunk, the release chunk, then the index
		inline FixedChunk *findChunk(const void *ptr) const {
			if(allocate_chunk && allocate_chunk->isAllocator(ptr)) return allocate_chunk;
			if(deallocate_chunk && deallocate_chunk->isAllocator(ptr)) return deallocate_chunk;
			int owner = -1;
			FixedChunk *chunk = index->find(ptr,owner);
			return (owner == number) ? chunk : nullptr;
		}
		inline FixedChunk *findCachedChunk(const void *ptr) const {
			if(deallocate_chunk && deallocate_chunk->isAllocator(ptr)) return deallocate_chunk;
			if(allocate_chunk && allocate_chunk->isAllocator(ptr)) return allocate_chunk;
			return nullptr;
		}
		void shutdown();
		
		inline unsigned int getSize() const { return size; }
		inline int getNum() const { return num; }
		inline int getNumChunks() const { return num_chunks; }
		inline const FixedChunk &getChunk(int num) const { return chunks[num]; }
		int getNumFreeBlocks() const;
		inline FixedIndex *getIndex() const { return index; }
		
		// 1 when the bitmap and the address index agree with the records (for tests)
		int checkIndex() const;
		
	private:
		
		friend class FixedIndex;
		
		// two-level bitmap of the records that have a free block: the summary
		// words come first, one bit per nonzero record word
		static inline int get_summary_words(int capacity) { return (capacity + 4095) >> 12; }
		static inline int get_record_words(int capacity) { return (capacity + 63) >> 6; }
		int find_usable() const;
		void set_usable(int record);
		void clear_usable(int record);
		void grow_records();
		void remove_chunk(FixedChunk *chunk);
		
		// Record sizes show in fatal messages (the size of an array that could
		// not be had), so they stay fixed: FixedChunk 32 bytes, this class 56,
		// HeapPool 40 and Allocator 160 (checked in MemoryAllocator.cpp).
		unsigned int size;				// block size, a power of two
		unsigned char num;				// blocks per chunk
		unsigned char number;			// index of the class in the allocator
		int capacity;					// chunk record capacity
		int num_chunks;					// chunk records in use
		FixedChunk *chunks;				// chunk records
		FixedChunk *allocate_chunk;		// chunk of the last allocation
		FixedChunk *deallocate_chunk;	// chunk of the last release
		FixedIndex *index;				// shared address index
		unsigned long long *usable;		// records with a free block
};

/******************************************************************************\
*
* HeapChunk
*
\******************************************************************************/

/* The header stays 16 bytes on 64-bit builds: the neighbours are kept as
 * 32-bit distances from the chunk itself (0 = none), which always fit
 * because a pool is a single block far below 4 GB.
 *
 * A chunk that a thread cache holds is marked CACHED: the pool sees it as
 * allocated, the reports as free. That mark and the link back to the
 * previous chunk can change without the lock, so both are atomic words;
 * the size and the forward link of a chunk not free never change.
 */
class HeapChunk {
	public:
		
		enum {
			HEADER = 16,
			TRAILER = 16,
			OVERHEAD = HEADER + TRAILER,
			MAGIC_BEGIN = 0x131c3c1f,
			MAGIC_END = 0x1f0f1cd,
			ALLOCATED = 0,
			FREE = 1,
			CACHED = 2,
		};
		
		void init(unsigned int size,HeapChunk *prev,HeapChunk *next);
		void *allocate(unsigned int size,HeapChunk *&cache);
		
		// the guard checks of a release, which end the process on failure;
		// returns the rounded request stored in the trailer
		unsigned int check(const unsigned char *pool_begin,const unsigned char *pool_end) const;
		// the same checks but the neighbours' links back, which only hold
		// under the lock; the rest are rerun when the chunk goes back
		unsigned int checkOwn(const unsigned char *pool_begin,const unsigned char *pool_end) const;
		inline int isFree() const { return (get_state() == FREE && get_prev() == 0 && next == 0); }
		
		inline unsigned int getSize() const { return size; }
		inline int isAllocated() const { return (get_state() == ALLOCATED); }
		inline int isCached() const { return (get_state() == CACHED); }
		inline HeapChunk *getPrev() const { unsigned int p = get_prev(); return p ? (HeapChunk*)((unsigned char*)this - p) : nullptr; }
		inline HeapChunk *getNext() const { return next ? (HeapChunk*)((unsigned char*)this + next) : nullptr; }
		inline void *getData() const { return (unsigned char*)this + HEADER; }
		static inline HeapChunk *getChunk(const void *data) { return (HeapChunk*)((unsigned char*)data - HEADER); }
		
		// a checked chunk goes into a thread cache, or comes out of one for a
		// request of n bytes with the overhead (n <= size)
		inline void setCached() { __atomic_store_n(&free,(unsigned int)CACHED,__ATOMIC_RELAXED); }
		inline void *reuse(unsigned int n) {
			// the trailer's third word holds the request
			((unsigned int*)((unsigned char*)this + size - TRAILER))[2] = n;
			__atomic_store_n(&free,(unsigned int)ALLOCATED,__ATOMIC_RELAXED);
			return getData();
		}
		inline void uncache() { __atomic_store_n(&free,(unsigned int)ALLOCATED,__ATOMIC_RELAXED); }
		
	private:
		
		friend class HeapPool;
		
		inline unsigned int get_state() const { return __atomic_load_n(&free,__ATOMIC_RELAXED); }
		inline void set_state(unsigned int state) { __atomic_store_n(&free,state,__ATOMIC_RELAXED); }
		inline unsigned int get_prev() const { return __atomic_load_n(&prev,__ATOMIC_RELAXED); }
		void set_prev(HeapChunk *chunk);
		void set_next(HeapChunk *chunk);
		void absorb(HeapChunk *chunk);
		
		unsigned int size;				// whole chunk with header and trailer
		unsigned int free;				// FREE, ALLOCATED or CACHED
		unsigned int prev;				// distance back to the previous chunk
		unsigned int next;				// distance forward to the next chunk
};

/******************************************************************************\
*
* HeapPool
*
\******************************************************************************/

/* Worst fit without walking the pool: every free chunk except the cached one
 * is ranked by the key (size << 32 | ~offset), so the largest chunk, and the
 * lowest among equals, has the largest key. The pool is cut into 4 KB regions;
 * a tournament tree keeps the best key of the chunks that start in each region
 * (index[0] holds the number of leaves, index[1] the best key of the pool).
 * A region is rescanned along the chunk list only when its best chunk leaves,
 * which touches the few chunks that start in it. The cached chunk stays out of
 * the tree, so that carving the remainder of a split costs nothing.
 */
class HeapPool {
	public:
		
		enum {
			REGION_SHIFT = 12,
		};
		
		void init(unsigned int size);
		void *allocate(unsigned int size);
		unsigned int deallocate(void *ptr);
		inline int isAllocator(const void *ptr) const { return (ptr >= begin && ptr < end); }
		inline int isFree() const { return getFirstChunk()->isFree(); }
		void shutdown();
		
		inline unsigned char *getBegin() const { return begin; }
		inline unsigned char *getEnd() const { return end; }
		inline HeapChunk *getFirstChunk() const { return (HeapChunk*)begin; }
		inline HeapChunk *getCachedChunk() const { return cache; }
		
		// 1 when the worst-fit index agrees with the chunk list (for tests)
		int checkIndex() const;
		
	private:
		
		inline unsigned long long get_key(const HeapChunk *chunk) const {
			return ((unsigned long long)chunk->size << 32) | (unsigned int)~(unsigned int)((const unsigned char*)chunk - begin);
		}
		inline unsigned int get_region(const HeapChunk *chunk) const {
			return (unsigned int)((const unsigned char*)chunk - begin) >> REGION_SHIFT;
		}
		void index_insert(const HeapChunk *chunk);
		void index_remove(const HeapChunk *chunk,unsigned int *dirty,int &num_dirty);
		void index_set(unsigned int region,unsigned long long key);
		void index_rescan(unsigned int region,HeapChunk *hint);
		
		unsigned char *data;			// pointer from the C library
		unsigned char *begin;			// data rounded up to 16; the first chunk is always here
		unsigned char *end;				// begin + pool size
		unsigned long long *index;		// tournament tree of the best free chunk per region
		HeapChunk *cache;				// free chunk tried first
};

/******************************************************************************\
*
* HeapAllocator
*
\******************************************************************************/

class HeapAllocator {
	public:
		
		void init(unsigned int size);
		void *allocate(unsigned int size);
		unsigned int deallocate(void *ptr);
		int isAllocator(const void *ptr) const;
		size_t getMemoryUsage() const;
		void shutdown();
		
		inline unsigned int getSize() const { return size; }
		inline int getNumPools() const { return num_pools; }
		inline const HeapPool &getPool(int num) const { return pools[num]; }
		
	private:
		
		HeapPool *find_pool(const void *ptr);
		
		unsigned int size;				// pool size
		int capacity;					// pool record capacity
		int num_pools;					// pool records in use
		HeapPool *pools;				// pool records
		HeapPool *allocate_pool;		// pool of the last allocation
		HeapPool *deallocate_pool;		// pool of the last release
};

/******************************************************************************\
*
* AllocatorCache
*
\******************************************************************************/

/* Fixed blocks that one thread released, handed out again by that thread
 * without the lock. Blocks in a cache stay allocated for the classes; the
 * counters the thread changes are kept here and added in by the getters,
 * so that they stay exact. A release is recognised without the lock by the
 * address range of a chunk the thread has met in the block's granule. The
 * range may outlive the chunk: an emptied chunk's block is kept for the next
 * chunk of the same class and allocator, for which the range gives the same
 * class. It holds while no such block has gone elsewhere since (the chunk
 * epoch is unchanged). Any other release takes the lock.
 *
 * Medium heap chunks of up to MAX_HEAP bytes are kept the same way, by chunk
 * size in bins of an eighth of an octave: a request takes a chunk from the
 * first bin whose sizes all fit it, so at most an eighth is left over, as a
 * chunk not split would. The pool sees them allocated (marked CACHED), the
 * dump free. Their pools are never given back while the allocator lives, so
 * the cache keeps copies of the pools' ranges to know their blocks.
 */
class Allocator;

class AllocatorCache {
	public:
		
		enum {
			NUM_CLASSES = 6,
			NUM_RANGES = 512,
			GRANULE_SHIFT = 10,
			MAX_BLOCKS = 64,
			REFILL = 16,
			MAX_HEAP = 4096,
			HEAP_BINS = 42,
			HEAP_BLOCKS = 8,
			HEAP_RUN = 16,
			MIN_HEAP_CHUNK = 128 + 32,		// the least medium chunk, of the first bin served
			HEAP_BYTES = 256 << 10,
			HEAP_POOLS = 8,
		};
		
		// incremented whenever a fixed chunk's block leaves its class
		static unsigned int epoch;
		
		inline void *allocate(unsigned int size) {
			int number = (size <= 4) ? 0 : 30 - __builtin_clz(size - 1);
			int count = counts[number];
			if(__builtin_expect(count == 0,0)) return refill(number);
			__atomic_store_n(&counts[number],count - 1,__ATOMIC_RELAXED);
			add_counters(4 << number,1);
			return blocks[number][count - 1];
		}
		
		// 1 when the block was taken; 0 when the locked path must decide
		inline int deallocate(void *ptr,int number_hint) {
			const unsigned char *p = (const unsigned char*)ptr;
			const Range *range = ranges[range_slot((uintptr_t)p >> GRANULE_SHIFT)];
			if(p < range->start || p >= range->end) {
				range++;
				if(p < range->start || p >= range->end) return 0;
			}
			if(range->epoch != __atomic_load_n(&epoch,__ATOMIC_ACQUIRE)) return 0;
			int number = range->number;
			if(number_hint >= 0 && number != number_hint) return 0;
			int count = counts[number];
			if(count == MAX_BLOCKS) return 0;
			blocks[number][count] = ptr;
			__atomic_store_n(&counts[number],count + 1,__ATOMIC_RELAXED);
			add_counters(0u - (4u << number),-1);
			return 1;
		}
		
		// a medium block of MAX_FIXED < size <= MAX_HEAP, or 0 when the locked path must serve it
		inline void *allocateHeap(unsigned int size) {
			heap_run = 0;
			unsigned int n = ((size + 15) & ~15u) + HeapChunk::OVERHEAD;
			int bin = heap_bin(n - 1) + 1;
			int count = heap_counts[bin];
			if(count == 0) return nullptr;
			HeapChunk *chunk = heap_chunks[bin][count - 1];
			heap_counts[bin] = count - 1;
			heap_bytes -= chunk->getSize();
			add_counters(n - HeapChunk::OVERHEAD,1);
			return chunk->reuse(n);
		}
		
		// 1 when a medium block was taken (checked as a release); 0 when the locked path must decide
		int deallocateHeap(void *ptr);
		
		// the bin of chunks of at least size bytes and less than the next bin's
		static constexpr int heap_bin(unsigned int size) {
			int octave = 31 - __builtin_clz(size);
			return ((octave - 7) << 3) + (int)((size >> (octave - 3)) & 7);
		}
		
	private:
		
		friend class Allocator;
		
		// the two chunks last met in each 1 KB granule (modulo the table), each
		// valid in one epoch: a granule touches at most two chunks
		struct Range {
			const unsigned char *start;
			const unsigned char *end;
			int number;
			unsigned int epoch;
		};
		
		void *refill(int number);
		
		static inline size_t range_slot(uintptr_t granule) {
			// chunks from the C library's arenas of other threads lie whole
			// multiples of 64 MB apart: each 64 MB gets its own offset into
			// the table, while neighbouring granules keep neighbouring slots
			return (size_t)((granule + (granule >> 16) * 167) & (NUM_RANGES - 1));
		}
		
		inline void add_counters(unsigned int usage,int allocations) {
			__atomic_store_n(&memory_usage,memory_usage + usage,__ATOMIC_RELAXED);
			__atomic_store_n(&num_allocations,num_allocations + allocations,__ATOMIC_RELAXED);
			if(allocations > 0) __atomic_store_n(&num_frame_allocations,num_frame_allocations + 1,__ATOMIC_RELAXED);
		}
		
		Allocator *allocator;
		AllocatorCache *prev;				// list of the caches, under the allocator's lock
		AllocatorCache *next;
		
		// written by the owner thread only, read by the getters
		unsigned int memory_usage;
		int num_allocations;
		unsigned int num_frame_allocations;
		unsigned int num_frame_seen;		// part of num_frame_allocations already reported
		int counts[NUM_CLASSES];
		void *blocks[NUM_CLASSES][MAX_BLOCKS];
		Range ranges[NUM_RANGES][2];
		
		// medium chunks, each bin in the order of release; written by the owner thread only
		unsigned int heap_bytes;			// sum of the cached chunks' sizes
		int heap_run;						// medium releases since the last medium allocation
		int heap_counts[HEAP_BINS];
		HeapChunk *heap_chunks[HEAP_BINS][HEAP_BLOCKS];
		int num_pools;						// medium pools known, in the allocator's order
		const unsigned char *pool_ranges[HEAP_POOLS][2];
};

/******************************************************************************\
*
* Allocator
*
\******************************************************************************/

class Allocator {
	public:
		
		enum {
			NUM_FIXED = 6,
			FIXED_BLOCKS = 255,
			MAX_FIXED = 127,
			MAX_MEDIUM = 0x7fff,
			MAX_LARGE = 0xffffff,
			POOL_SIZE = 33554432,
		};
		
		Allocator();
		~Allocator();
		
		void *allocate(unsigned int size);
		int deallocate(void *ptr);
		int deallocate(void *ptr,unsigned int size);
		
		int getMemoryUsage() const;
		int getNumAllocations() const;
		int getNumFrameAllocations();
		
		void info() const;
		void dump() const;
		
		// per-thread caches in front of the fixed classes
		AllocatorCache *createCache();
		void destroyCache(AllocatorCache *cache);
		int deallocate(AllocatorCache *cache,void *ptr);
		void *allocate(AllocatorCache *cache,unsigned int size);
		
		inline int getNumFixed() const { return num_fixed; }
		inline const FixedAllocator &getFixed(int num) const { return fixed[num]; }
		inline const HeapAllocator &getMedium() const { return medium; }
		inline const HeapAllocator &getLarge() const { return large; }
		
	private:
		
		Allocator(const Allocator&) = delete;
		Allocator &operator=(const Allocator&) = delete;
		
		class Text;
		void dump(Text &text,const char *name,const FixedAllocator &allocator,int cached) const;
		void dump(Text &text,const char *name,const HeapAllocator &allocator) const;
		
		void *fixed_allocate(unsigned int size);
		void *medium_allocate(unsigned int size);
		void *large_allocate(unsigned int size);
		
		int fixed_deallocate(void *ptr);
		int fixed_deallocate(void *ptr,unsigned int size);
		int medium_deallocate(void *ptr);
		int large_deallocate(void *ptr);
		
		int get_fixed_allocator(unsigned int size) const;
		
		friend class AllocatorCache;
		void *refill(AllocatorCache *cache,int number);
		void flush(AllocatorCache *cache,int number,int count);
		void remember(AllocatorCache *cache,const FixedChunk *chunk,int number);
		void flush_heap(AllocatorCache *cache,int bin,int count);
		void make_room(AllocatorCache *cache,int bin,unsigned int size);
		void learn_pools(AllocatorCache *cache) const;
		void release_run(AllocatorCache *cache,void *ptr);
		
		int num_fixed;							// always 6
		FixedAllocator *fixed;					// block sizes 4 to 128
		FixedAllocator *deallocate_fixed;		// class of the last release
		HeapAllocator medium;
		HeapAllocator large;
		mutable AllocatorMutex mutex;
		
		unsigned int memory_usage;				// bytes in use
		int num_allocations;					// live blocks
		int num_frame_allocations;				// allocations since the last query
};

#endif /* __VELMORA_MEMORY_ALLOCATOR_H__ */

/* MemoryAllocator: the classes behind the Memory facade.
 *
 * Allocator        one process-wide instance: six fixed classes, two heaps, one mutex
 * FixedAllocator   blocks of one power-of-two size, carved from chunks of 255 blocks
 * FixedChunk       record of one chunk of fixed blocks (no header inside the chunk)
 * HeapAllocator    pools of 32 MB split into variable-size chunks
 * HeapPool         one pool and its chunk list
 * HeapChunk        16-byte header in front of every heap chunk
 * SystemAllocator  C library blocks behind a 16-byte guarded header
 *
 * This header declares a class named Allocator; the per-class object pool
 * template of base/Allocator.h has the same name, so no source file may
 * include both.
 */

#ifndef __VELMORA_MEMORY_ALLOCATOR_H__
#define __VELMORA_MEMORY_ALLOCATOR_H__

#include "base/Base.h"
#include "base/Mutex.h"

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
		
		void init(unsigned int size,unsigned char num);
		void *allocate(unsigned int size);
		void deallocate(void *ptr,unsigned int size);
		inline int isAllocator(const void *ptr) const { return (ptr >= start && ptr < end); }
		void shutdown(unsigned char num);
		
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
};

/******************************************************************************\
*
* FixedAllocator
*
\******************************************************************************/

class FixedAllocator {
	public:
		
		void init(unsigned int size,unsigned char num);
		void *allocate();
		void deallocate(void *ptr);
		void deallocate(void *ptr,FixedChunk *chunk);
		inline int isAllocator(const void *ptr) const { return (findChunk(ptr) != 0); }
		size_t getMemoryUsage() const;
		
		// the chunk holding the block: the allocation chunk, the release chunk, then every chunk in order
		inline FixedChunk *findChunk(const void *ptr) const {
			if(ptr < min_address || ptr >= max_address) return 0;
			if(allocate_chunk && allocate_chunk->isAllocator(ptr)) return allocate_chunk;
			if(deallocate_chunk && deallocate_chunk->isAllocator(ptr)) return deallocate_chunk;
			for(int i = 0; i < num_chunks; i++) {
				if(chunks[i].isAllocator(ptr)) return &chunks[i];
			}
			return 0;
		}
		void shutdown();
		
		inline unsigned int getSize() const { return size; }
		inline int getNum() const { return num; }
		inline int getNumChunks() const { return num_chunks; }
		inline const FixedChunk &getChunk(int num) const { return chunks[num]; }
		int getNumFreeBlocks() const;
		
	private:
		
		FixedChunk *find_chunk(const void *ptr);
		
		unsigned int size;				// block size
		unsigned char num;				// blocks per chunk
		int capacity;					// chunk record capacity
		int num_chunks;					// chunk records in use
		FixedChunk *chunks;				// chunk records
		FixedChunk *allocate_chunk;		// chunk of the last allocation
		FixedChunk *deallocate_chunk;	// chunk of the last release
		unsigned char *min_address;		// lowest chunk start seen (quick rejection)
		unsigned char *max_address;		// highest chunk end seen
};

/******************************************************************************\
*
* HeapChunk
*
\******************************************************************************/

/* The header stays 16 bytes on 64-bit builds: the neighbours are kept as
 * 32-bit distances from the chunk itself (0 = none), which always fit
 * because a pool is a single block far below 4 GB.
 */
class HeapChunk {
	public:
		
		enum {
			HEADER = 16,
			TRAILER = 16,
			OVERHEAD = HEADER + TRAILER,
			MAGIC_BEGIN = 0x131c3c1f,
			MAGIC_END = 0x1f0f1cd,
		};
		
		void init(unsigned int size,HeapChunk *prev,HeapChunk *next);
		void *allocate(unsigned int size,HeapChunk *&cache);
		unsigned int deallocate(HeapChunk *&cache);
		inline int isFree() const { return (free == 1 && prev == 0 && next == 0); }
		
		inline unsigned int getSize() const { return size; }
		inline int isAllocated() const { return (free == 0); }
		inline HeapChunk *getPrev() const { return prev ? (HeapChunk*)((unsigned char*)this - prev) : 0; }
		inline HeapChunk *getNext() const { return next ? (HeapChunk*)((unsigned char*)this + next) : 0; }
		inline void *getData() const { return (unsigned char*)this + HEADER; }
		static inline HeapChunk *getChunk(const void *data) { return (HeapChunk*)((unsigned char*)data - HEADER); }
		
	private:
		
		void set_prev(HeapChunk *chunk);
		void set_next(HeapChunk *chunk);
		void absorb(HeapChunk *chunk);
		
		unsigned int size;				// whole chunk with header and trailer
		unsigned int free;				// 1 free, 0 allocated
		unsigned int prev;				// distance back to the previous chunk
		unsigned int next;				// distance forward to the next chunk
};

/******************************************************************************\
*
* HeapPool
*
\******************************************************************************/

class HeapPool {
	public:
		
		void init(unsigned int size);
		void *allocate(unsigned int size);
		unsigned int deallocate(void *ptr);
		inline int isAllocator(const void *ptr) const { return (ptr >= begin && ptr < end); }
		inline int isFree() const { return first->isFree(); }
		void shutdown();
		
		inline unsigned char *getBegin() const { return begin; }
		inline unsigned char *getEnd() const { return end; }
		inline HeapChunk *getFirstChunk() const { return first; }
		inline HeapChunk *getCachedChunk() const { return cache; }
		
	private:
		
		unsigned char *data;			// pointer from the C library
		unsigned char *begin;			// data rounded up to 16
		unsigned char *end;				// begin + pool size
		HeapChunk *first;				// always at begin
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
		
		inline int getNumFixed() const { return num_fixed; }
		inline const FixedAllocator &getFixed(int num) const { return fixed[num]; }
		inline const HeapAllocator &getMedium() const { return medium; }
		inline const HeapAllocator &getLarge() const { return large; }
		
	private:
		
		Allocator(const Allocator&) = delete;
		Allocator &operator=(const Allocator&) = delete;
		
		class Text;
		void dump(Text &text,const char *name,const FixedAllocator &allocator) const;
		void dump(Text &text,const char *name,const HeapAllocator &allocator) const;
		
		void *fixed_allocate(unsigned int size);
		void *medium_allocate(unsigned int size);
		void *large_allocate(unsigned int size);
		
		int fixed_deallocate(void *ptr);
		int fixed_deallocate(void *ptr,unsigned int size);
		int medium_deallocate(void *ptr);
		int large_deallocate(void *ptr);
		
		int get_fixed_allocator(unsigned int size) const;
		
		int num_fixed;							// always 6
		FixedAllocator *fixed;					// block sizes 4 to 128
		FixedAllocator *deallocate_fixed;		// class of the last release
		HeapAllocator medium;
		HeapAllocator large;
		mutable Mutex mutex;
		
		unsigned int memory_usage;				// bytes in use
		int num_allocations;					// live blocks
		int num_frame_allocations;				// allocations since the last query
};

#endif /* __VELMORA_MEMORY_ALLOCATOR_H__ */

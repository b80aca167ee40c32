/* Allocator: per-class object pool.
 *
 * A class derives from Allocator<Class,64> to get its own operator new and
 * delete: objects are carved from chunks of N slots instead of going one by
 * one through Memory. Each instantiation has its own mutex, so different
 * classes never contend; the pool's mutex is always taken before the
 * allocator's. While the process runs a single thread the mutex is not taken.
 *
 * The engine allocator class of base/MemoryAllocator.h has the same name:
 * never include both headers in one source file.
 */

#ifndef __VELMORA_ALLOCATOR_H__
#define __VELMORA_ALLOCATOR_H__

#include <stdint.h>
#include <stdlib.h>

#include "base/Base.h"
#include "base/GranuleIndex.h"
#include "base/Memory.h"
#include "base/Mutex.h"

#if defined(__has_include)
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define VELMORA_POOL_SINGLE_THREADED 1
#endif
#endif

template <class Type,int Num> class Allocator {
		
		// slot indices are 8 bits wide and a free slot stores the next index in its first byte
		static_assert(Num > 0 && Num <= 255,"a pool chunk holds 1 to 255 objects");
		
	public:
		
		static void *operator new(size_t size);
		static void operator delete(void *ptr);
		// a class-scope new hides the global placement form, which
		// containers of pooled values still build them with
		static inline void *operator new(size_t,void *place) { return place; }
		static inline void operator delete(void*,void*) { }
		
		// live objects of the class and chunks holding them
		static int getNumAllocations();
		static int getNumChunks();
		static int getNumFree(int chunk);
		
	private:
		
		struct Chunk {
			unsigned char *start;		// Num slots from Memory
			unsigned char *end;			// one past the last slot
			unsigned char first_free;	// index of the first free slot
			unsigned char num_free;		// number of free slots
		};
		
		// where a slot that comes back belongs; -1 for none
		static int find_chunk(const unsigned char *slot);
		// the rare paths, kept out of line so that new and delete inline
		static Chunk *find_room() __attribute__((noinline));
		static void release_all() __attribute__((noinline));
		
		// the largest power of two not above a chunk's size: a granule then
		// touches at most two chunks
		static constexpr unsigned int granule_shift() {
			unsigned int shift = 0;
			while(((unsigned long long)2 << shift) <= (unsigned long long)sizeof(Type) * Num) shift++;
			return shift;
		}
		
		// the class's mutex, skipped while the process runs no other thread:
		// nothing can contend then, and a thread started later sees the pool
		// as its creator left it
		class PoolLock {
			public:
				PoolLock() : locked(threaded()) { if(locked) mutex.lock(); }
				~PoolLock() { if(locked) mutex.unlock(); }
			private:
				PoolLock(const PoolLock&) = delete;
				PoolLock &operator=(const PoolLock&) = delete;
				static inline int threaded() {
					#ifdef VELMORA_POOL_SINGLE_THREADED
						return __libc_single_threaded == 0;
					#else
						return 1;
					#endif
				}
				int locked;
		};
		
		// the first word at or above w of with_room that has a bit set, through
		// words_with_room; num_words for none
		static int next_word_with_room(int w,int num_words);
		
		static Mutex mutex;
		static Chunk *chunks;
		static int num_chunks;
		static int num_allocations;
		// every chunk below this index is full, so the search for a free
		// slot starts here and still finds the first chunk that has one
		static int full_below;
		// a bit per chunk that has a free slot, so that the search steps over
		// 64 full chunks at a time when frees and makes alternate far apart;
		// kept by the C library like the address order, null for a plain search
		static uint64_t *with_room;
		// a bit per word of with_room that is not 0, so that the search steps
		// over 4096 full chunks at a time; grows and goes with with_room
		static uint64_t *words_with_room;
		// the chunk of a slot, by its address granules, each chunk entered as
		// its index + 1; kept by the C library, so that Memory sees only the
		// chunks and the records. indexed is 0 (a plain search) once the index
		// could not take a chunk, until the class is empty again.
		static GranuleIndex index;
		static int indexed;
};

/*
 */
template <class Type,int Num> Mutex Allocator<Type,Num>::mutex;
template <class Type,int Num> typename Allocator<Type,Num>::Chunk *Allocator<Type,Num>::chunks = nullptr;
template <class Type,int Num> int Allocator<Type,Num>::num_chunks = 0;
template <class Type,int Num> int Allocator<Type,Num>::num_allocations = 0;
template <class Type,int Num> int Allocator<Type,Num>::full_below = 0;
template <class Type,int Num> GranuleIndex Allocator<Type,Num>::index;
template <class Type,int Num> int Allocator<Type,Num>::indexed = 0;
template <class Type,int Num> uint64_t *Allocator<Type,Num>::with_room = nullptr;
template <class Type,int Num> uint64_t *Allocator<Type,Num>::words_with_room = nullptr;

/*
 */
template <class Type,int Num> inline void *Allocator<Type,Num>::operator new(size_t size) {
	
	// a larger class derived from Type would overrun its slot: it takes a block of its own
	if(size > sizeof(Type)) return Memory::allocate(size > 0xffffffffu ? 0xffffffffu : (unsigned int)size);
	
	PoolLock lock;
	
	// the chunk that the search starts at is the one a stream of frees and
	// makes hits: a free lowers it to its own chunk
	Chunk *chunk = (full_below < num_chunks && chunks[full_below].num_free) ? &chunks[full_below] : find_room();
	int i = full_below;
	
	unsigned char *ptr = chunk->start + sizeof(Type) * chunk->first_free;
	chunk->first_free = *ptr;
	chunk->num_free--;
	num_allocations++;
	if(chunk->num_free == 0 && with_room) {
		uint64_t &word = with_room[i >> 6];
		word &= ~((uint64_t)1 << (i & 63));
		if(word == 0) words_with_room[i >> 12] &= ~((uint64_t)1 << ((i >> 6) & 63));
	}
	
	return ptr;
}

template <class Type,int Num> inline void Allocator<Type,Num>::operator delete(void *ptr) {
	
	if(ptr == nullptr) return;
	
	unsigned char *slot = (unsigned char*)ptr;
	
	{
		PoolLock lock;
		
		int i = find_chunk(slot);
		if(i >= 0) {
			Chunk &chunk = chunks[i];
			*slot = chunk.first_free;
			chunk.first_free = (unsigned char)((slot - chunk.start) / sizeof(Type));
			chunk.num_free++;
			if(i < full_below) full_below = i;
			if(with_room) {
				with_room[i >> 6] |= (uint64_t)1 << (i & 63);
				words_with_room[i >> 12] |= (uint64_t)1 << ((i >> 6) & 63);
			}
			
			// chunks are released together, with the last object of the class
			if(--num_allocations == 0) release_all();
			return;
		}
	}
	
	// not a slot of this pool: a block of a larger derived class
	Memory::deallocate(ptr);
}

/* The first chunk with a free slot, or a new one at the end; full_below
 * becomes its index.
 */
template <class Type,int Num> typename Allocator<Type,Num>::Chunk *Allocator<Type,Num>::find_room() {
	
	Chunk *chunk = nullptr;
	if(with_room) {
		int num_words = (num_chunks + 63) >> 6;
		int w = full_below >> 6;
		uint64_t bits = (w < num_words) ? with_room[w] & (~(uint64_t)0 << (full_below & 63)) : 0;
		if(bits == 0) {
			w = next_word_with_room(w + 1,num_words);
			if(w < num_words) bits = with_room[w];
		}
		if(bits) {
			full_below = (w << 6) + __builtin_ctzll(bits);
			chunk = &chunks[full_below];
		}
	} else {
		for(int i = full_below; i < num_chunks; i++) {
			if(chunks[i].num_free) {
				chunk = &chunks[i];
				full_below = i;
				break;
			}
		}
	}
	
	// the record array grows by exactly one record
	if(chunk == nullptr) {
		Chunk *new_chunks = (Chunk*)Memory::allocate(sizeof(Chunk) * (num_chunks + 1));
		for(int i = 0; i < num_chunks; i++) {
			new_chunks[i] = chunks[i];
		}
		Memory::deallocate(chunks,sizeof(Chunk) * num_chunks);
		chunks = new_chunks;
		
		chunk = &chunks[num_chunks];
		chunk->start = (unsigned char*)Memory::allocate(sizeof(Type) * Num);
		chunk->end = chunk->start + sizeof(Type) * Num;
		chunk->first_free = 0;
		chunk->num_free = Num;
		for(int i = 0; i < Num - 1; i++) {
			chunk->start[sizeof(Type) * i] = (unsigned char)(i + 1);
		}
		full_below = num_chunks;
		num_chunks++;
		
		if(num_chunks == 1) {
			index.init(granule_shift());
			indexed = 1;
		}
		if(indexed && index.insert(chunk->start,chunk->end,(unsigned int)num_chunks) == 0) {
			index.shutdown();
			indexed = 0;
		}
		
		// a word more every 64 chunks and a summary word more every 64 words,
		// cleared; without either the search is a plain one
		if(with_room || num_chunks == 1) {
			int num_words = (num_chunks + 63) >> 6;
			int num_summary = (num_words + 63) >> 6;
			uint64_t *room = with_room;
			uint64_t *words = words_with_room;
			if((num_chunks & 63) == 1) {
				room = (uint64_t*)realloc(with_room,sizeof(uint64_t) * num_words);
				if(room) {
					with_room = room;
					room[num_words - 1] = 0;
					if((num_words & 63) == 1) {
						words = (uint64_t*)realloc(words_with_room,sizeof(uint64_t) * num_summary);
						if(words) {
							words_with_room = words;
							words[num_summary - 1] = 0;
						}
					}
				}
			}
			if(room && words) {
				int i = num_chunks - 1;
				room[i >> 6] |= (uint64_t)1 << (i & 63);
				words[i >> 12] |= (uint64_t)1 << ((i >> 6) & 63);
			} else {
				free(with_room);
				free(words_with_room);
				with_room = nullptr;
				words_with_room = nullptr;
			}
		}
	}
	return chunk;
}

/*
 */
template <class Type,int Num> void Allocator<Type,Num>::release_all() {
	for(int j = 0; j < num_chunks; j++) {
		Memory::deallocate(chunks[j].start,sizeof(Type) * Num);
	}
	Memory::deallocate(chunks,sizeof(Chunk) * num_chunks);
	chunks = nullptr;
	num_chunks = 0;
	full_below = 0;
	index.shutdown();
	indexed = 0;
	free(with_room);
	free(words_with_room);
	with_room = nullptr;
	words_with_room = nullptr;
}

/*
 */
template <class Type,int Num> int Allocator<Type,Num>::next_word_with_room(int w,int num_words) {
	int num_summary = (num_words + 63) >> 6;
	int s = w >> 6;
	uint64_t bits = (s < num_summary) ? words_with_room[s] & (~(uint64_t)0 << (w & 63)) : 0;
	while(bits == 0 && ++s < num_summary) bits = words_with_room[s];
	return bits ? (s << 6) + __builtin_ctzll(bits) : num_words;
}

/* One of the two chunks that the slot's granule names; without the index,
 * every chunk in turn.
 */
template <class Type,int Num> inline int Allocator<Type,Num>::find_chunk(const unsigned char *slot) {
	uintptr_t address = (uintptr_t)slot;
	if(indexed == 0) {
		for(int i = 0; i < num_chunks; i++) {
			if(address >= (uintptr_t)chunks[i].start && address < (uintptr_t)chunks[i].end) return i;
		}
		return -1;
	}
	const GranuleIndex::Entry *entry = index.find(slot);
	if(entry == nullptr) return -1;
	// both candidates are read and chosen without a branch: which of the two
	// holds a slot is a coin toss where chunks share granules
	int i0 = (int)entry->refs[0] - 1;
	int i1 = (int)entry->refs[1] - 1;
	uintptr_t start0 = (uintptr_t)chunks[(i0 < 0) ? 0 : i0].start;
	uintptr_t start1 = (uintptr_t)chunks[(i1 < 0) ? 0 : i1].start;
	const uintptr_t size = (uintptr_t)sizeof(Type) * Num;
	int in0 = (i0 >= 0) & (address - start0 < size);
	int in1 = (i1 >= 0) & (address - start1 < size);
	return in0 ? i0 : (in1 ? i1 : -1);
}

/*
 */
template <class Type,int Num> int Allocator<Type,Num>::getNumAllocations() {
	return num_allocations;
}

template <class Type,int Num> int Allocator<Type,Num>::getNumChunks() {
	return num_chunks;
}

template <class Type,int Num> int Allocator<Type,Num>::getNumFree(int chunk) {
	return chunks[chunk].num_free;
}

#endif /* __VELMORA_ALLOCATOR_H__ */

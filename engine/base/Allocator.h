/* Allocator: per-class object pool.
 *
 * A class derives from Allocator<Class,64> to get its own operator new and
 * delete: objects are carved from chunks of N slots instead of going one by
 * one through Memory. Each instantiation has its own mutex, so different
 * classes never contend; the pool's mutex is always taken before the
 * allocator's.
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
		
		// the largest power of two not above a chunk's size: a granule then
		// touches at most two chunks
		static constexpr unsigned int granule_shift() {
			unsigned int shift = 0;
			while(((unsigned long long)2 << shift) <= (unsigned long long)sizeof(Type) * Num) shift++;
			return shift;
		}
		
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
template <class Type,int Num> typename Allocator<Type,Num>::Chunk *Allocator<Type,Num>::chunks = 0;
template <class Type,int Num> int Allocator<Type,Num>::num_chunks = 0;
template <class Type,int Num> int Allocator<Type,Num>::num_allocations = 0;
template <class Type,int Num> int Allocator<Type,Num>::full_below = 0;
template <class Type,int Num> GranuleIndex Allocator<Type,Num>::index;
template <class Type,int Num> int Allocator<Type,Num>::indexed = 0;
template <class Type,int Num> uint64_t *Allocator<Type,Num>::with_room = 0;

/*
 */
template <class Type,int Num> void *Allocator<Type,Num>::operator new(size_t size) {
	
	// a larger class derived from Type would overrun its slot: it takes a block of its own
	if(size > sizeof(Type)) return Memory::allocate(size > 0xffffffffu ? 0xffffffffu : (unsigned int)size);
	
	MutexLock lock(mutex);
	
	Chunk *chunk = 0;
	if(with_room) {
		int num_words = (num_chunks + 63) >> 6;
		int w = full_below >> 6;
		uint64_t bits = (w < num_words) ? with_room[w] & (~(uint64_t)0 << (full_below & 63)) : 0;
		while(bits == 0 && ++w < num_words) bits = with_room[w];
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
	if(chunk == 0) {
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
		
		// a word more every 64 chunks, cleared
		if(with_room || num_chunks == 1) {
			int num_words = (num_chunks + 63) >> 6;
			uint64_t *room = with_room;
			if((num_chunks & 63) == 1) {
				room = (uint64_t*)realloc(with_room,sizeof(uint64_t) * num_words);
				if(room == 0) free(with_room);
				else room[num_words - 1] = 0;
			}
			with_room = room;
			if(room) room[(num_chunks - 1) >> 6] |= (uint64_t)1 << ((num_chunks - 1) & 63);
		}
	}
	
	unsigned char *ptr = chunk->start + sizeof(Type) * chunk->first_free;
	chunk->first_free = *ptr;
	chunk->num_free--;
	num_allocations++;
	if(chunk->num_free == 0 && with_room) {
		int i = (int)(chunk - chunks);
		with_room[i >> 6] &= ~((uint64_t)1 << (i & 63));
	}
	
	return ptr;
}

template <class Type,int Num> void Allocator<Type,Num>::operator delete(void *ptr) {
	
	if(ptr == 0) return;
	
	unsigned char *slot = (unsigned char*)ptr;
	
	{
		MutexLock lock(mutex);
		
		int i = find_chunk(slot);
		if(i >= 0) {
			Chunk &chunk = chunks[i];
			*slot = chunk.first_free;
			chunk.first_free = (unsigned char)((slot - chunk.start) / sizeof(Type));
			chunk.num_free++;
			if(i < full_below) full_below = i;
			if(with_room) with_room[i >> 6] |= (uint64_t)1 << (i & 63);
			
			// chunks are released together, with the last object of the class
			if(--num_allocations == 0) {
				for(int j = 0; j < num_chunks; j++) {
					Memory::deallocate(chunks[j].start,sizeof(Type) * Num);
				}
				Memory::deallocate(chunks,sizeof(Chunk) * num_chunks);
				chunks = 0;
				num_chunks = 0;
				full_below = 0;
				index.shutdown();
				indexed = 0;
				free(with_room);
				with_room = 0;
			}
			return;
		}
	}
	
	// not a slot of this pool: a block of a larger derived class
	Memory::deallocate(ptr);
}

/* One of the two chunks that the slot's granule names; without the index,
 * every chunk in turn.
 */
template <class Type,int Num> int Allocator<Type,Num>::find_chunk(const unsigned char *slot) {
	uintptr_t address = (uintptr_t)slot;
	if(indexed == 0) {
		for(int i = 0; i < num_chunks; i++) {
			if(address >= (uintptr_t)chunks[i].start && address < (uintptr_t)chunks[i].end) return i;
		}
		return -1;
	}
	const GranuleIndex::Entry *entry = index.find(slot);
	if(entry == 0) return -1;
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

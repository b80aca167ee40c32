/* GranuleIndex: the chunks of memory that an address falls in, in constant time.
 *
 * Every granule (2^shift bytes, at an address that is a multiple of its size)
 * that a chunk touches maps to the chunk's reference in an open-addressing
 * hash table. Chunks that never overlap and are each at least a granule long
 * touch any granule at most two at a time, so a granule holds two references.
 * A reference is the owner's number for the chunk, 0 for none: the owner
 * checks which of the two holds the address. The table comes from the C
 * library and only grows.
 *
 * The engine allocator's fixed classes and the class pools share it. It has no
 * constructor: zeroed static storage is an empty index.
 */

#ifndef __VELMORA_GRANULE_INDEX_H__
#define __VELMORA_GRANULE_INDEX_H__

#include <stddef.h>
#include <stdint.h>

class GranuleIndex {
	public:
		
		struct Entry {
			uintptr_t granule;			// address >> shift, 0 for an empty slot
			unsigned int refs[2];		// 0 for none
		};
		
		// every granule is 2^shift bytes
		void init(unsigned int shift);
		void shutdown();
		
		// the entry of the granule holding ptr, or 0
		inline const Entry *find(const void *ptr) const {
			return find_entry((uintptr_t)ptr >> granule_shift);
		}
		
		// enters every granule of [start, end); 0, with nothing entered, when the
		// table can't grow (getGrowLength() is what it asked the C library for)
		int insert(const void *start,const void *end,unsigned int ref);
		void remove(const void *start,const void *end,unsigned int ref);
		void move(const void *start,const void *end,unsigned int from,unsigned int to);
		
		inline size_t getNumEntries() const { return num_entries; }
		inline size_t getGrowLength() const { return sizeof(Entry) * (capacity ? capacity * 2 : 256); }
		inline unsigned int getShift() const { return granule_shift; }
		
	private:
		
		inline size_t slot(uintptr_t granule) const { return (size_t)((granule * 0x9e3779b97f4a7c15ull) >> shift); }
		
		inline Entry *find_entry(uintptr_t granule) const {
			if(capacity == 0) return nullptr;
			size_t mask = capacity - 1;
			for(size_t i = slot(granule);; i = (i + 1) & mask) {
				Entry *entry = &entries[i];
				if(entry->granule == granule) return entry;
				if(entry->granule == 0) return nullptr;
			}
		}
		int grow();
		void erase(size_t pos);
		
		Entry *entries;					// capacity slots
		size_t capacity;				// a power of two
		size_t num_entries;				// slots in use
		unsigned int shift;				// 64 - log2(capacity)
		unsigned int granule_shift;
};

#endif /* __VELMORA_GRANULE_INDEX_H__ */

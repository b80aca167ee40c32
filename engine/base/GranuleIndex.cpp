/* GranuleIndex: the chunks of memory that an address falls in, in constant time.
 */

#include <stdlib.h>

#include "base/GranuleIndex.h"

/*
 */
void GranuleIndex::init(unsigned int s) {
	// Nothing is freed here, so an index that already holds a table goes through shutdown() first.
	entries = nullptr;
	capacity = 0;
	num_entries = 0;
	shift = 0;
	granule_shift = s;
}

// The granule size stays set, so a later insert() starts a new table with the same granules.
void GranuleIndex::shutdown() {
	free(entries);
	entries = nullptr;
	capacity = 0;
	num_entries = 0;
}

/*
 */
int GranuleIndex::grow() {
	
	size_t new_capacity = capacity ? capacity * 2 : 256;
	Entry *new_entries = (Entry*)calloc(new_capacity,sizeof(Entry));
	// The old table is still in place at this point, so a failed allocation loses no entry.
	if(new_entries == nullptr) return 0;
	
	Entry *old_entries = entries;
	size_t old_capacity = capacity;
	entries = new_entries;
	capacity = new_capacity;
	// slot() keeps the top bits of a 64-bit product: 256 slots give a shift of 56, and so indices
	// 0 to 255.
	shift = 64 - __builtin_ctzll(new_capacity);
	
	size_t mask = capacity - 1;
	for(size_t i = 0; i < old_capacity; i++) {
		if(old_entries[i].granule == 0) continue;
		// Home slots depend on the capacity, so each entry is probed afresh instead of being
		// copied to its old position.
		size_t j = slot(old_entries[i].granule);
		while(entries[j].granule != 0) j = (j + 1) & mask;
		entries[j] = old_entries[i];
	}
	free(old_entries);
	return 1;
}

// backward-shift deletion keeps every probe sequence free of holes
void GranuleIndex::erase(size_t pos) {
	size_t mask = capacity - 1;
	size_t i = pos;
	for(size_t j = (i + 1) & mask; entries[j].granule != 0; j = (j + 1) & mask) {
		size_t home = slot(entries[j].granule);
		// An entry stays when its home lies cyclically after the hole i and up to j. With i = 5
		// and j = 7, home 6 stays but home 4 moves into 5, since a probe from 4 would stop at the
		// hole. The second form covers a run that wraps past the table's end.
		int stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
		if(stays) continue;
		entries[i] = entries[j];
		i = j;
	}
	// The hole has moved along with the shifts, so the slot to clear is i, not pos.
	entries[i].granule = 0;
	entries[i].refs[0] = 0;
	entries[i].refs[1] = 0;
	num_entries--;
}

/*
 */
int GranuleIndex::insert(const void *start,const void *end,unsigned int ref) {
	uintptr_t first = (uintptr_t)start >> granule_shift;
	// The end is exclusive: with a shift of 16, [0x10000, 0x20000) touches granule 1 alone.
	uintptr_t last = ((uintptr_t)end - 1) >> granule_shift;
	// room for every granule first, so that a failure leaves the index whole
	while((num_entries + (size_t)(last - first + 1)) * 2 > capacity) {
		// The table stays at most half full, which gives every probe an empty slot to stop at: 128
		// entries fit 256 slots, a 129th doubles them.
		if(grow() == 0) return 0;
	}
	size_t mask = capacity - 1;
	for(uintptr_t granule = first; granule <= last; granule++) {
		size_t i = slot(granule);
		while(entries[i].granule != 0 && entries[i].granule != granule) i = (i + 1) & mask;
		Entry &entry = entries[i];
		if(entry.granule == 0) {
			entry.granule = granule;
			entry.refs[0] = ref;
			entry.refs[1] = 0;
			num_entries++;
		} else if(entry.refs[0] == 0) {
			// remove() can clear the first place while the second is still held, so it is filled
			// again here.
			entry.refs[0] = ref;
		} else {
			entry.refs[1] = ref;
		}
	}
	return 1;
}

void GranuleIndex::remove(const void *start,const void *end,unsigned int ref) {
	uintptr_t first = (uintptr_t)start >> granule_shift;
	uintptr_t last = ((uintptr_t)end - 1) >> granule_shift;
	for(uintptr_t granule = first; granule <= last; granule++) {
		Entry *entry = find_entry(granule);
		if(entry == nullptr) continue;
		if(entry->refs[0] == ref) entry->refs[0] = 0;
		else if(entry->refs[1] == ref) entry->refs[1] = 0;
		// erase() may shift other entries into this slot, so the pointer is stale afterwards and
		// the next granule is looked up anew.
		if(entry->refs[0] == 0 && entry->refs[1] == 0) erase((size_t)(entry - entries));
	}
}

// Only references change, never keys, so nothing is rehashed and no memory is needed.
void GranuleIndex::move(const void *start,const void *end,unsigned int from,unsigned int to) {
	uintptr_t first = (uintptr_t)start >> granule_shift;
	uintptr_t last = ((uintptr_t)end - 1) >> granule_shift;
	for(uintptr_t granule = first; granule <= last; granule++) {
		Entry *entry = find_entry(granule);
		if(entry == nullptr) continue;
		if(entry->refs[0] == from) entry->refs[0] = to;
		else if(entry->refs[1] == from) entry->refs[1] = to;
	}
}

/* UserArrayIntMap: the storage of a script map whose keys are all ints.
 *
 * Keys stay in ascending order in chunks of up to CHUNK entries; a table of
 * each chunk's first key finds the chunk. A lookup is two binary searches over
 * packed ints and one value read, where a tree of nodes would take a cache
 * miss per level; an insert shifts at most one chunk; clearing frees a chunk
 * per CHUNK entries. Values are relocated with memcpy, as Vector does: nothing
 * holds the address of a stored value across a change of the map.
 *
 * Keys are mostly indices or ids: all in [0, N) with a good share of N there.
 * Such a map keeps its values in a direct array indexed by the key, with a
 * bitmap of the keys present (the dense form): an insert or a lookup is one
 * bit test and one value. The map changes form whole: to dense at growth
 * points when its keys are dense enough and they came mostly out of order
 * (appends in ascending order cost the chunks little, while a dense array
 * growing with them would pay fresh memory), back to chunks when a negative or
 * far key arrives or removals leave it too sparse. The thresholds differ so
 * that a map near one of them does not flip back and forth.
 *
 * A dense map whose values are all ints keeps them as plain ints (the plain
 * form): 4 bytes a slot where a Variable takes 48, so a map of indices to
 * numbers stays in the cache and can turn dense at a lower share of keys.
 * The script's loads and stores of ints use it directly; anything that asks
 * for a value's Variable turns the map back into Variables first.
 */

#ifndef __VELMORA_USER_ARRAY_MAP_H__
#define __VELMORA_USER_ARRAY_MAP_H__

#include <new>

#include "script/Variable.h"

/*
 */
class UserArrayIntMap {
		
	public:
		
		enum {
			CHUNK = 64,
		};
		
		UserArrayIntMap();
		~UserArrayIntMap();
		
		inline int size() const { return count; }
		
		// the value of a key, null when missing
		inline Variable *find(int key) const {
			// the dense form has no chunks: the finger finds nothing there
			Variable *value = find_near(key);
			if(VELMORA_LIKELY(value != nullptr)) return value;
			if(dense) {
				if(VELMORA_UNLIKELY(plain)) {
					if((unsigned int)key >= (unsigned int)span || has_bit(key) == 0) return nullptr;
					unplain();
					return find(key);
				}
				if((unsigned int)key < (unsigned int)span && has_bit(key)) return slots + key;
				return nullptr;
			}
			return find_far(key);
		}
		
		// 1 in the plain form, where the int calls below apply
		inline int isPlain() const { return plain; }
		// the int under a key of the plain form, null when missing
		inline const int *findInt(int key) const {
			if((unsigned int)key < (unsigned int)span && has_bit(key)) return ivals + key;
			return nullptr;
		}
		/* An int value stored under a key without a Variable: 1 when done,
		 * 0 when the caller must store it through findOrAppend. A map whose
		 * values are all ints may turn plain here.
		 */
		inline int storeInt(int key,int value) {
			if(VELMORA_LIKELY(plain)) {
				if(VELMORA_LIKELY((unsigned int)key < (unsigned int)span)) {
					if(has_bit(key) == 0) add_bit(key);
					ivals[key] = value;
					return 1;
				}
				return store_int_far(key,value);
			}
			if(VELMORA_UNLIKELY(count >= plain_check)) return store_int_far(key,value);
			return 0;
		}
		
		// the value of a key, made as int 0 when missing (made is set to 1);
		// kept inline in the script's store, the hottest caller
		inline __attribute__((always_inline)) Variable *findOrAppend(int key,int &made) {
			Variable *value = find_near(key);
			if(VELMORA_LIKELY(value != nullptr)) {
				made = 0;
				return value;
			}
			// a key past the last one, the way maps are mostly filled
			if(VELMORA_LIKELY(num_chunks > 0)) {
				Chunk *chunk = chunks[num_chunks - 1];
				int n = chunk->num;
				if(VELMORA_LIKELY(n < CHUNK && n > 0 && chunk->keys[n - 1] < key)) {
					chunk->keys[n] = key;
					value = new(chunk->values() + n) Variable();
					chunk->num = n + 1;
					count++;
					finger_chunk = num_chunks - 1;
					finger_position = n;
					made = 1;
					in_order++;
					if(VELMORA_UNLIKELY(count >= next_check) && grown()) return slots + key;
					return value;
				}
			}
			return find_or_append_far(key,made);
		}
		// 1 when the key was there
		int remove(int key);
		void clear();
		
		// the smallest key greater than a key: its value, null past the end
		Variable *next(int key,int &next_key) const;
		// the index-th entry in key order, null past the end
		Variable *at(int index,int &key) const;
		// the position of a key in key order, -1 when missing
		int position(int key) const;
		
		// a copy of every entry; swapping exchanges the storage whole
		void copy(const UserArrayIntMap &map);
		void swap(UserArrayIntMap &map);
		
		// f(key) for each bit set in the first words of a bitmap, ascending
		template <class Function> static void each_key(const unsigned long long *bits,int words,Function f) {
			for(int w = 0; w < words; w++) {
				unsigned long long word = bits[w];
				while(word) {
					int key = w * 64 + __builtin_ctzll(word);
					word &= word - 1;
					f(key);
				}
			}
		}
		
		/* Every entry in key order: f(int key,Variable &value). The walk must
		 * not add or remove keys.
		 */
		template <class Function> void walk(Function f) const {
			if(plain) unplain();
			if(dense) {
				each_key(bits,span / 64,[&](int key) { f(key,slots[key]); });
				return;
			}
			for(int c = 0; c < num_chunks; c++) {
				Chunk *chunk = chunks[c];
				for(int i = 0; i < chunk->num; i++) f(chunk->keys[i],chunk->values()[i]);
			}
		}
		
		// 1 in the dense form
		inline int isDense() const { return dense; }
		
		// the chunk form's own walk: chunk c, entry i in 0 .. getNumEntries(c) - 1
		inline int getNumChunks() const { return num_chunks; }
		inline int getNumEntries(int c) const { return chunks[c]->num; }
		inline int getKey(int c,int i) const { return chunks[c]->keys[i]; }
		inline Variable &getValue(int c,int i) const { return chunks[c]->values()[i]; }
		
	private:
		
		UserArrayIntMap(const UserArrayIntMap&) = delete;
		UserArrayIntMap &operator=(const UserArrayIntMap&) = delete;
		
		struct Chunk {
			int num;
			int keys[CHUNK];
			// values live only in 0 .. num - 1
			alignas(Variable) unsigned char storage[sizeof(Variable) * CHUNK];
			inline Variable *values() { return reinterpret_cast<Variable*>(storage); }
		};
		
		/* Scripts mostly walk keys in order or come back to the key just used:
		 * the entry of the last access and the one after it are tried before
		 * any search. The finger is only a guess, checked against the key, so
		 * a change of the map never has to update it.
		 */
		inline Variable *find_near(int key) const {
			if(VELMORA_UNLIKELY(finger_chunk >= num_chunks)) return nullptr;
			Chunk *chunk = chunks[finger_chunk];
			int i = finger_position;
			if(i + 1 < chunk->num && chunk->keys[i + 1] == key) {
				finger_position = i + 1;
				return &chunk->values()[i + 1];
			}
			if(i < chunk->num && chunk->keys[i] == key) return &chunk->values()[i];
			return nullptr;
		}
		Variable *find_far(int key) const;
		int store_int_far(int key,int value);
		// the plain form's ints into Variables, or into chunks when sparse;
		// the map's contents stay the same, so readers may call it
		void unplain() const;
		// the span a dense map grows to for a key past it, 0 when it should not
		long long grow_span(int key,long long limit) const;
		void grow_dense(int new_span);
		Variable *find_or_append_far(int key,int &made);
		Variable *chunks_find_or_append(int key,int &made);
		
		inline int has_bit(int key) const { return (int)((bits[key >> 6] >> (key & 63)) & 1); }
		// a key enters or leaves the dense form's bitmap and count
		inline void add_bit(int key) {
			int w = key >> 6;
			bits[w] |= 1ull << (key & 63);
			if(ranks_valid > w + 1) ranks_valid = w + 1;
			count++;
		}
		inline void remove_bit(int key) {
			int w = key >> 6;
			bits[w] &= ~(1ull << (key & 63));
			if(ranks_valid > w + 1) ranks_valid = w + 1;
			count--;
		}
		// a missing key below span enters the dense form
		Variable *dense_add(int key,int &made);
		// the chunk form turns dense once it has grown, if its keys allow (1)
		int grown();
		// the whole map into the other form; plain keeps ints only
		void to_dense(int new_span,int plain_form);
		void to_chunks();
		// the number of keys below word w, from the counts kept per word
		int rank(int w) const;
		
		// the last chunk whose first key is not above the key, else chunk 0
		inline int find_chunk(int key) const {
			const int *base = firsts;
			int n = num_chunks;
			while(n > 1) {
				int half = n >> 1;
				base = (base[half] <= key) ? base + half : base;
				n -= half;
			}
			return (int)(base - firsts);
		}
		
		/* The first position in the chunk whose key is not below the key. A
		 * search far from the last access waits on the chunk's lines: they are
		 * all asked for at once rather than one per halving.
		 */
		static inline int find_position(const Chunk *chunk,int key) {
			const char *lines = (const char*)chunk;
			for(unsigned int offset = 64; offset < sizeof(Chunk::num) + sizeof(Chunk::keys); offset += 64) __builtin_prefetch(lines + offset);
			const int *base = chunk->keys;
			int n = chunk->num;
			if(n == 0) return 0;
			while(n > 1) {
				int half = n >> 1;
				base = (base[half] < key) ? base + half : base;
				n -= half;
			}
			return (int)(base - chunk->keys) + (*base < key);
		}
		
		Chunk *new_chunk();
		static void free_chunk(Chunk *chunk);
		// a chunk slot opened at index, or closed
		void insert_chunk(int index,Chunk *chunk);
		void remove_chunk(int index);
		
		int count;
		mutable int finger_chunk;
		mutable int finger_position;
		int num_chunks;
		int capacity;
		int *firsts;
		Chunk **chunks;
		
		// the chunk form's size at which it next asks whether to turn dense,
		// and its inserts since the last time: appends past the last key,
		// and the others
		int next_check;
		int in_order;
		int out_of_order;
		// the size at which a map not in the plain form next asks whether its
		// values allow it
		int plain_check;
		
		// the dense form: keys 0 .. span - 1, span a multiple of 64
		int dense;
		int span;
		Variable *slots;
		// the plain form: ivals in place of slots
		int plain;
		int *ivals;
		unsigned long long *bits;
		// ranks[w] is the number of keys below word w, right for w < ranks_valid
		mutable int *ranks;
		mutable int ranks_valid;
};

#endif /* __VELMORA_USER_ARRAY_MAP_H__ */

/* Hash: a slot pool that hands out stable integer indices.
 *
 * Owners keep the index as a handle and reach the value in constant time.
 * Removed indices go onto a free list and are reused last in, first out before
 * the pool grows. Nothing is hashed and nothing is searched by value.
 */

#ifndef __VELMORA_HASH_H__
#define __VELMORA_HASH_H__

#include <string.h>
#include <type_traits>

#include "base/Base.h"

/*
 */
template <class T,class Index = int> class Hash {
	public:
		
		struct Slot {
			Slot() : value(), used(0) { }
			T value;
			unsigned char used;
		};
		
		// visits the slots in use in index order
		class Iterator {
			public:
				Iterator() : hash(0), index(0) { }
				Iterator(const Hash *h,int i) : hash(h), index(i) { skip(); }
				
				T &operator*() const { return hash->items[index].value; }
				T *operator->() const { return &hash->items[index].value; }
				T &get() const { return hash->items[index].value; }
				int getIndex() const { return index; }
				
				Iterator &operator++() { index++; skip(); return *this; }
				Iterator operator++(int) { Iterator it = *this; index++; skip(); return it; }
				
				int operator==(const Iterator &it) const { return index == it.index; }
				int operator!=(const Iterator &it) const { return index != it.index; }
				
			private:
				void skip() {
					int capacity = hash->capacity;
					while(index < capacity && hash->items[index].used == 0) index++;
				}
				
				const Hash *hash;
				int index;
		};
		
		Hash() : count(0), capacity(0), items(nullptr), storage(nullptr), free_count(0), free_capacity(0), free_items(nullptr), free_storage(nullptr) { }
		~Hash() {
			delete [] storage;
			delete [] free_storage;
			count = 0;
			capacity = 0;
			items = nullptr;
			storage = nullptr;
			free_count = 0;
			free_capacity = 0;
			free_items = nullptr;
			free_storage = nullptr;
		}
		
		// returns the value's index, or -1 when an index of this width can not count further
		Index append(const T &value) {
			int index;
			if(free_count > 0) {
				index = free_items[free_count - 1];
				free_count--;
			} else {
				if(count >= capacity) {
					int n = grow_size(2LL * count + 1);
					if(n <= count) return (Index)-1;
					Slot *new_storage = new Slot[n];
					for(int i = 0; i < count; i++) {
						new_storage[i].value = items[i].value;
						new_storage[i].used = items[i].used;
					}
					for(int i = count; i < n; i++) {
						new_storage[i].used = 0;
					}
					// the value may live in the old storage: copy it before release
					new_storage[(int)count].value = value;
					delete [] storage;
					storage = new_storage;
					items = new_storage;
					capacity = (Index)n;
					index = count;
					count++;
					items[index].used = 1;
					return (Index)index;
				}
				index = count;
				count++;
			}
			items[index].value = value;
			items[index].used = 1;
			return (Index)index;
		}
		
		// a slot that is not in use is left alone, so a second removal can not list it twice
		void remove(int index) {
			if(index < 0 || index >= count || items[index].used == 0) return;
			items[index].used = 0;
			if(free_count >= free_capacity) {
				int n = grow_size(2LL * free_count + 1);
				Index *new_free = new Index[n];
				if(free_count > 0) memcpy(new_free,free_items,sizeof(Index) * free_count);
				delete [] free_storage;
				free_storage = new_free;
				free_items = new_free;
				free_capacity = (Index)n;
			}
			free_items[(int)free_count] = (Index)index;
			free_count++;
		}
		
		inline T &operator[](int index) { return items[index].value; }
		inline const T &operator[](int index) const { return items[index].value; }
		inline T &get(int index) { return items[index].value; }
		inline const T &get(int index) const { return items[index].value; }
		inline int isUsed(int index) const { return index >= 0 && index < capacity && items[index].used; }
		
		inline int size() const { return count; }
		inline int getCapacity() const { return capacity; }
		inline int getNumFree() const { return free_count; }
		
		inline Iterator begin() const { return Iterator(this,0); }
		inline Iterator end() const { return Iterator(this,capacity); }
		
	private:
		
		Hash(const Hash&) = delete;
		Hash &operator=(const Hash&) = delete;
		
		enum {
			MAX_COUNT = (int)((1u << (sizeof(Index) * 8 - 1)) - 1u),
		};
		
		static int grow_size(long long n) {
			return (n > MAX_COUNT) ? MAX_COUNT : (int)n;
		}
		
		Index count;
		Index capacity;
		Slot *items;
		Slot *storage;
		Index free_count;
		Index free_capacity;
		Index *free_items;
		Index *free_storage;
};

#endif /* __VELMORA_HASH_H__ */

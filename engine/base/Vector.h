/* Vector: the engine's growable array.
 *
 * The Size parameter fixes the width of the count and capacity words so that
 * vectors stored in large numbers stay small. The top bit of the capacity word
 * tells whether the storage is an owned heap array (set) or borrowed (clear).
 * Every slot of the storage holds a constructed element; removing elements
 * never destroys them, releasing the storage does. Growth moves the elements
 * to the new storage.
 */

#ifndef __VELMORA_VECTOR_H__
#define __VELMORA_VECTOR_H__

#include <string.h>
#include <type_traits>
#include <utility>

#include "base/Base.h"

/*
 */
template <class T,class Size = int> class Vector {
	public:
		
		// a thin pointer wrapper so that sort templates and loops share one form
		class Iterator {
			public:
				Iterator() : ptr(0) { }
				explicit Iterator(T *p) : ptr(p) { }
				
				T &operator*() const { return *ptr; }
				T *operator->() const { return ptr; }
				T *get() const { return ptr; }
				
				Iterator &operator++() { ptr++; return *this; }
				Iterator operator++(int) { Iterator it = *this; ptr++; return it; }
				Iterator &operator--() { ptr--; return *this; }
				Iterator operator--(int) { Iterator it = *this; ptr--; return it; }
				Iterator operator+(int n) const { return Iterator(ptr + n); }
				Iterator operator-(int n) const { return Iterator(ptr - n); }
				int operator-(const Iterator &it) const { return (int)(ptr - it.ptr); }
				
				int operator==(const Iterator &it) const { return ptr == it.ptr; }
				int operator!=(const Iterator &it) const { return ptr != it.ptr; }
				int operator<(const Iterator &it) const { return ptr < it.ptr; }
				
			private:
				T *ptr;
		};
		
		Vector() : count(0), capacity(0), data(nullptr) { }
		Vector(const Vector &v) : count(0), capacity(0), data(nullptr) { *this = v; }
		Vector(Vector &&v) : count(0), capacity(0), data(nullptr) { *this = std::move(v); }
		~Vector() { destroy(); }
		
		Vector &operator=(const Vector &v) {
			if(this == &v) return *this;
			if(get_capacity() < v.count) do_realloc(v.count);
			int num = (v.count < get_capacity()) ? (int)v.count : get_capacity();
			count = (Size)num;
			do_assign(data,v.data,num);
			return *this;
		}
		
		// an owned storage changes owner and leaves v empty; the elements of a
		// borrowed one are moved one by one and v keeps its storage
		Vector &operator=(Vector &&v) {
			if(this == &v) return *this;
			if(v.is_owned()) {
				if(is_owned()) release(data);
				data = v.data;
				count = v.count;
				capacity = v.capacity;
				v.data = nullptr;
				v.count = 0;
				v.capacity = 0;
				return *this;
			}
			if(get_capacity() < v.count) do_realloc(v.count);
			int num = (v.count < get_capacity()) ? (int)v.count : get_capacity();
			count = (Size)num;
			do_move(data,v.data,num);
			v.count = 0;
			return *this;
		}
		
		inline int size() const { return count; }
		inline int getCapacity() const { return get_capacity(); }
		inline int isOwned() const { return is_owned(); }
		inline T *get() { return data; }
		inline const T *get() const { return data; }
		inline T &operator[](int index) { return data[index]; }
		inline const T &operator[](int index) const { return data[index]; }
		
		inline Iterator begin() const { return Iterator(data); }
		inline Iterator end() const { return Iterator(data + count); }
		
		inline void clear() { count = 0; }
		
		void destroy() {
			if(is_owned()) release(data);
			count = 0;
			capacity = 0;
			data = nullptr;
		}
		
		void append(const T &value) {
			int c = get_capacity();
			if(count < c) {
				data[(int)count] = value;
				count++;
				return;
			}
			int n = grow_size((count + 1) * 2);
			// a full vector of the widest size can not take one more element
			if(n <= count) return;
			T *new_data = make(n);
			// the value may live in the old storage: copy it before the
			// elements move out
			new_data[(int)count] = value;
			do_move(new_data,data,count);
			if(is_owned()) release(data);
			data = new_data;
			set_capacity(n,1);
			count++;
		}
		
		void reserve(int n) {
			if(get_capacity() < n) do_realloc(grow_size(n * 2LL));
		}
		
		void allocate(int n) {
			if(get_capacity() < n) do_realloc(grow_size(n));
		}
		
		void resize(int n) {
			allocate(n);
			if(n < 0) n = 0;
			count = (Size)((n < get_capacity()) ? n : get_capacity());
		}
		
		void remove(int pos,int num) {
			int end = count - num;
			for(int i = pos; i < end; i++) {
				data[i] = data[i + num];
			}
			count = (Size)(count - num);
		}
		
		// n constructed elements of a storage the caller keeps and destroys:
		// the vector starts empty over it and never releases it
		void borrow(T *storage,int n) {
			destroy();
			data = storage;
			set_capacity((n < 0) ? 0 : (n > MAX_CAPACITY) ? MAX_CAPACITY : n,0);
		}
		
		void removeFast(int pos) {
			data[pos] = data[count - 1];
			count--;
		}
		
	protected:
		
		typedef typename std::make_unsigned<Size>::type USize;
		
		enum {
			OWNED_FLAG = (int)(1u << (sizeof(Size) * 8 - 1)),
			MAX_CAPACITY = (int)((1u << (sizeof(Size) * 8 - 1)) - 1u),
		};
		
		inline int get_capacity() const { return (int)((unsigned int)(USize)capacity & (unsigned int)MAX_CAPACITY); }
		inline int is_owned() const { return ((unsigned int)(USize)capacity & (unsigned int)OWNED_FLAG) != 0; }
		inline void set_capacity(int n,int owned) { capacity = (Size)(USize)((unsigned int)n | (owned ? (unsigned int)OWNED_FLAG : 0u)); }
		
		// requested sizes are clamped to what the capacity word can hold
		static int grow_size(long long n) {
			if(n > MAX_CAPACITY) return MAX_CAPACITY;
			if(n < 0) return 0;
			return (int)n;
		}
		
		static T *make(int n) {
			return new T[n];
		}
		
		static void release(T *ptr) {
			delete [] ptr;
		}
		
		static void do_assign(T *dest,const T *src,int num) {
			if(num <= 0) return;
			if(std::is_trivially_copyable<T>::value) {
				memcpy((void*)dest,(const void*)src,sizeof(T) * num);
			} else {
				for(int i = 0; i < num; i++) {
					dest[i] = src[i];
				}
			}
		}
		
		static void do_move(T *dest,T *src,int num) {
			if(num <= 0) return;
			if(std::is_trivially_copyable<T>::value) {
				memcpy((void*)dest,(const void*)src,sizeof(T) * num);
			} else {
				for(int i = 0; i < num; i++) {
					dest[i] = std::move(src[i]);
				}
			}
		}
		
		// moves to an owned storage of exactly n slots
		void do_realloc(int n) {
			if(n <= get_capacity()) return;
			T *new_data = make(n);
			do_move(new_data,data,count);
			if(is_owned()) release(data);
			data = new_data;
			set_capacity(n,1);
		}
		
		Size count;
		Size capacity;
		T *data;
};

#endif /* __VELMORA_VECTOR_H__ */

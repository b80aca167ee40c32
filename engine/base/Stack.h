/* Stack: a fixed-capacity array stack (interpreter values and states, GUI and
 * renderer state stacks).
 */

#ifndef __VELMORA_STACK_H__
#define __VELMORA_STACK_H__

#include "base/Base.h"

/*
 */
template <class T> class Stack {
	public:
		
		explicit Stack(int size) : top_(0), capacity(size > 0 ? size : 0), items(nullptr) {
			if(capacity > 0) items = new T[capacity];
		}
		~Stack() {
			delete [] items;
			top_ = 0;
			capacity = 0;
			items = nullptr;
		}
		
		// a push beyond the capacity is dropped rather than written past the storage
		inline void push(const T &value) {
			if(VELMORA_UNLIKELY(top_ >= capacity)) return;
			items[top_++] = value;
		}
		inline void pop() { top_--; }
		inline T &top() { return items[top_ - 1]; }
		inline const T &top() const { return items[top_ - 1]; }
		inline int size() const { return top_; }
		inline int getCapacity() const { return capacity; }
		inline T &operator[](int index) { return items[index]; }
		inline const T &operator[](int index) const { return items[index]; }
		
	private:
		
		Stack(const Stack&) = delete;
		Stack &operator=(const Stack&) = delete;
		
		int top_;
		int capacity;
		T *items;
};

#endif /* __VELMORA_STACK_H__ */

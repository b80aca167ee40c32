/* Velmora::Ptr<T>: a reference-counted handle on an object of the public API.
 *
 * Copies share one counter; the last copy to go releases the object through
 * T::release and frees the counter. The counter comes from the engine's
 * allocator (Velmora::Memory), so a handle may be copied on one side of the
 * library boundary and destroyed on the other.
 *
 * The handle is used for the streams that the engine hands to a host's class
 * description when it saves or restores objects; the description may keep a
 * copy beyond the call.
 */

#ifndef __VELMORA_API_PTR_H__
#define __VELMORA_API_PTR_H__

#include "base/Base.h"
#include "api/Memory.h"

namespace Velmora {

/*
 */
template <class T> class Ptr {
		
	public:
		
		Ptr() : object(nullptr), counter(nullptr) { }
		
		// takes over the object: the last copy of the handle releases it
		explicit Ptr(T *object) : object(nullptr), counter(nullptr) {
			set(object);
		}
		
		Ptr(const Ptr &ptr) : object(nullptr), counter(nullptr) {
			copy(ptr);
		}
		
		virtual ~Ptr() {
			clear();
		}
		
		// the other handle's share is taken before ours is dropped
		Ptr &operator=(const Ptr &ptr) {
			Ptr other(ptr);
			T *o = object;
			int *c = counter;
			object = other.object;
			counter = other.counter;
			other.object = o;
			other.counter = c;
			return *this;
		}
		
		// drops this handle's share
		void clear() {
			T *o = object;
			int *c = counter;
			object = nullptr;
			counter = nullptr;
			if(c != nullptr && --(*c) == 0) {
				Memory::deallocate(c,sizeof(int));
				T::release(o);
			}
		}
		
		T *get() const { return object; }
		T *operator->() const { return object; }
		T &operator*() const { return *object; }
		
		// the number of handles sharing the object, 0 for an empty handle
		int getCounter() const { return (counter != nullptr) ? *counter : 0; }
		
		int operator==(const Ptr &ptr) const { return (object == ptr.object); }
		int operator!=(const Ptr &ptr) const { return (object != ptr.object); }
		
	private:
		
		void set(T *o) {
			if(o == nullptr) return;
			counter = static_cast<int*>(Memory::allocate(sizeof(int)));
			*counter = 1;
			object = o;
		}
		
		void copy(const Ptr &ptr) {
			object = ptr.object;
			counter = ptr.counter;
			if(counter != nullptr) (*counter)++;
		}
		
		T *object;
		int *counter;
};

} /* namespace Velmora */

#endif /* __VELMORA_API_PTR_H__ */

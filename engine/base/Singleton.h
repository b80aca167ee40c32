/* Singleton<T>: the static pointer to the one object of a class.
 *
 * The derived class sets the pointer when its object is ready and clears it
 * when the object goes; the base neither creates nor deletes anything, so the
 * object's owner decides its life.
 */

#ifndef __VELMORA_SINGLETON_H__
#define __VELMORA_SINGLETON_H__

#include "base/Base.h"

/*
 */
template <class Type> class Singleton {
		
	public:
		
		// null while no object exists
		static Type *get() { return object; }
		
	protected:
		
		Singleton() { }
		~Singleton() { }
		
		static Type *object;
		
	private:
		
		Singleton(const Singleton&) = delete;
		Singleton &operator=(const Singleton&) = delete;
};

template <class Type> Type *Singleton<Type>::object = nullptr;

#endif /* __VELMORA_SINGLETON_H__ */

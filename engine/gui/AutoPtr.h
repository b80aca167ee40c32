/* AutoPtr: the owning pointer in which containers and dialogs hold what they
 * create. Giving it another object deletes the one held before; giving it
 * the same one again does nothing.
 */

#ifndef __VELMORA_AUTO_PTR_H__
#define __VELMORA_AUTO_PTR_H__

/*
 */
template <class Type> class AutoPtr {
	public:
		AutoPtr() : ptr(nullptr) { }
		explicit AutoPtr(Type *p) : ptr(p) { }
		~AutoPtr() { delete ptr; }
		
		AutoPtr &operator=(Type *p) {
			if(p == ptr) return *this;
			Type *old = ptr;
			ptr = p;
			delete old;
			return *this;
		}
		
		Type *get() const { return ptr; }
		Type *operator->() const { return ptr; }
		Type &operator*() const { return *ptr; }
		operator Type*() const { return ptr; }
		
		// gives the object up without deleting it
		Type *release() {
			Type *p = ptr;
			ptr = 0;
			return p;
		}
		
	private:
		AutoPtr(const AutoPtr&) = delete;
		AutoPtr &operator=(const AutoPtr&) = delete;
		
		Type *ptr;
};

#endif /* __VELMORA_AUTO_PTR_H__ */

/* StaticPtr: a process-wide instance made on first use.
 *
 * Holders of one shared object (the clouds of every sky) reach it through
 * get(); the instance lives until destroy() or the end of the process.
 */

#ifndef __VELMORA_STATIC_PTR_H__
#define __VELMORA_STATIC_PTR_H__

/*
 */
template <class Type> class StaticPtr {
	public:
		StaticPtr() : ptr(0) { }
		~StaticPtr() { destroy(); }
		
		Type *get() {
			if(ptr == 0) ptr = new Type();
			return ptr;
		}
		Type *operator->() { return get(); }
		Type &operator*() { return *get(); }
		
		int isCreated() const { return (ptr != 0); }
		void destroy() {
			delete ptr;
			ptr = 0;
		}
		
	private:
		StaticPtr(const StaticPtr&);
		StaticPtr &operator=(const StaticPtr&);
		
		Type *ptr;
};

#endif /* __VELMORA_STATIC_PTR_H__ */

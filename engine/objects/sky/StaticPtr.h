/* StaticPtr: a process-wide instance made on first use.
 *
 * Holders of one shared object (the clouds of every sky) reach it through
 * get(); the instance lives until destroy() or the end of the process.
 * Holders that come and go count themselves with grab() and release(): the
 * last release deletes the instance.
 */

#ifndef __VELMORA_STATIC_PTR_H__
#define __VELMORA_STATIC_PTR_H__

/*
 */
template <class Type> class StaticPtr {
	public:
		StaticPtr() : ptr(nullptr), count(0) { }
		~StaticPtr() { destroy(); }
		
		Type *get() {
			if(ptr == nullptr) ptr = new Type();
			return ptr;
		}
		Type *operator->() { return get(); }
		Type &operator*() { return *get(); }
		
		int isCreated() const { return (ptr != nullptr); }
		void destroy() {
			delete ptr;
			ptr = nullptr;
		}
		
		// one more holder; the first one makes the instance
		Type *grab() {
			count++;
			return get();
		}
		// one holder less; the last one deletes the instance
		void release() {
			if(count > 0 && --count == 0) destroy();
		}
		int getCount() const { return count; }
		
	private:
		StaticPtr(const StaticPtr&);
		StaticPtr &operator=(const StaticPtr&);
		
		Type *ptr;
		int count;
};

#endif /* __VELMORA_STATIC_PTR_H__ */

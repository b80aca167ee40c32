/* RenderResource: records and handles of the render-resource manager.
 *
 *   RenderResource<T>    the manager's record of one named resource
 *   RenderManagedPtr<T>  reference-counted handle of such a record, resolved
 *                        every frame through a per-frame cache
 *   RenderPtrBase        handle of an unnamed GPU object that the manager can
 *                        release together with every other one
 *   RenderPtr<T>         owning handle of one unnamed object
 *   RenderSmartPtr<T>    shared handle of one unnamed object
 *
 * The handle operations that need the manager are defined at the end of
 * RenderManager.h.
 */

#ifndef __VELMORA_RENDER_RESOURCE_H__
#define __VELMORA_RENDER_RESOURCE_H__

#include "base/Base.h"

/*
 */
enum RenderResourceState {
	RENDER_RESOURCE_NONE = 0,		// no object
	RENDER_RESOURCE_FULL,			// the full object
	RENDER_RESOURCE_DUMMY,			// the dummy
	RENDER_RESOURCE_LOADING,		// the dummy, the full version queued
};

/* Records are plain values: the tables copy them member by member when they
 * grow, so a record never deletes its objects by itself.
 */
template <class Type> class RenderResource {
	public:
		RenderResource() : state(RENDER_RESOURCE_NONE), object(nullptr), counter(0), frame(0) { }
		virtual ~RenderResource();
		
		// the bodies live with the kinds, which instantiate them for their types
		virtual Type *createFull();
		virtual Type *createDummy();
		virtual Type *createThread(int force);
		virtual void clear();
		virtual void destroy();
		virtual void reload();
		// usage is the running byte count of the kind's sweep
		virtual void update(unsigned long long &usage,unsigned long long budget,int test);
		virtual const char *getName() const;
		virtual long long getMemoryUsage() const;
		
		unsigned char state;
		Type *object;
		int counter;
		int frame;
};

/*
 */
template <class Type> class RenderManagedPtr {
	public:
		enum {
			MODE_FULL = 0,
			MODE_DUMMY,
			MODE_RENDER,
		};
		
		RenderManagedPtr() : id(-1), lock(0), mode(MODE_FULL), frame(-1), cached(nullptr) { }
		// a handle on a record whose reference the caller has already taken
		RenderManagedPtr(int id,int) : id(id), lock(0), mode(MODE_FULL), frame(-1), cached(nullptr) { }
		RenderManagedPtr(const RenderManagedPtr &ptr);
		virtual ~RenderManagedPtr();
		
		RenderManagedPtr &operator=(const RenderManagedPtr &ptr);
		
		int getID() const { return id; }
		int isNull() const { return (id == -1); }
		
		Type *get();
		Type *dummy();
		Type *render();
		
	private:
		void set_cache(Type *object,int m);
		void lock_cache();
		void unlock_cache();
		
		int id;
		int lock;
		int mode;
		int frame;
		Type *cached;
};

/*
 */
class RenderPtrBase {
	public:
		virtual ~RenderPtrBase() { }
		
		// releases the GPU side of the held object
		virtual void destroy() = 0;
};

/*
 */
template <class Type> class RenderPtr : public RenderPtrBase {
	public:
		RenderPtr();
		explicit RenderPtr(Type *object);
		// taking over from another handle moves its object
		RenderPtr(RenderPtr &ptr);
		~RenderPtr() override;
		
		RenderPtr &operator=(RenderPtr &ptr);
		RenderPtr &operator=(Type *object);
		
		Type *get() const { return object; }
		Type *operator->() const { return object; }
		operator Type*() const { return object; }
		
		void destroy() override;
		
	private:
		Type *object;
};

/*
 */
template <class Type> class RenderSmartPtr : public RenderPtrBase {
	public:
		RenderSmartPtr();
		explicit RenderSmartPtr(Type *object);
		RenderSmartPtr(const RenderSmartPtr &ptr);
		~RenderSmartPtr() override;
		
		RenderSmartPtr &operator=(const RenderSmartPtr &ptr);
		
		Type *get() const { return object; }
		Type *operator->() const { return object; }
		operator Type*() const { return object; }
		
		// the identity of the held object (-1 for none) and its holder count
		int getID() const { return id; }
		int getCounter() const { return counter ? *counter : 0; }
		
		void destroy() override;
		
		// the identity the next newly held object takes
		static int last_id;
		
	private:
		void release();
		
		Type *object;
		int *counter;
		int id;
};

template <class Type> int RenderSmartPtr<Type>::last_id = 0;

#endif /* __VELMORA_RENDER_RESOURCE_H__ */

/* RenderManager: the one place where the engine obtains its device objects.
 *
 * An abstract factory: the back end chosen at start-up derives from it and
 * fills the protected creation slots; callers go through the public
 * operations. Every object the plain factory calls make is owned by the
 * caller.
 *
 * It also owns the named meshes and textures: they are asked for by name,
 * shared by reference count through RenderManagedPtr handles, shown as
 * dummies while the file-system thread reads them, unloaded when idle over
 * the memory budget and rebuilt after a lost context. Unnamed GPU objects
 * held through RenderPtr handles register here so that a lost context
 * releases them all at once.
 */

#ifndef __VELMORA_RENDER_MANAGER_H__
#define __VELMORA_RENDER_MANAGER_H__

#include "base/Base.h"
#include "render/RenderResource.h"
#include "render/RenderResources.h"
#include "engine/Engine.h"

class App;
class Render;
class Shader;
class Query;
class Image;
class Texture;
class TextureRender;
class TextureClipmap;
class Mesh;
class MeshSkinned;
class MeshDynamic;
class Terrain;
class Grass;
class Particles;
class Gui;

// loading of shaders, world shaders, meshes and textures ahead of use
extern ConsoleVariableClamp<int> render_manager_load_shaders;
extern ConsoleVariableClamp<int> render_manager_warm_shaders;
extern ConsoleVariableClamp<int> render_manager_load_meshes;
extern ConsoleVariableClamp<int> render_manager_load_textures;

/*
 */
class RenderManager {
	public:
		RenderManager();
		virtual ~RenderManager();
		
		// a new window of the back end on each call
		App *createApp();
		
		// the renderer root of the back end; null when the back end has none
		Render *createRender();
		
		// the back end's GUI with its resources from a folder ("core/gui/")
		Gui *createGui(const char *path) const;
		
		// a new empty program and a new occlusion query of the back end
		Shader *createShader() const;
		Query *createQuery() const;
		
		// textures and render targets made and initialised in one call; a
		// back end that refuses the description ends the process
		Texture *createTexture(Image &image,int flags) const;
		Texture *createTexture2D(int width,int height,int format,int flags) const;
		Texture *createTexture3D(int width,int height,int depth,int format,int flags) const;
		Texture *createTextureCube(int width,int height,int format,int flags) const;
		Texture *createTexture2DArray(int width,int height,int layers,int format,int flags) const;
		TextureRender *createTextureRender2D(int width,int height,int flags) const;
		TextureRender *createTextureRender3D(int width,int height,int depth,int flags) const;
		TextureRender *createTextureRenderCube(int width,int height,int flags) const;
		TextureRender *createTextureRender2DArray(int width,int height,int layers,int flags) const;
		
		// a new empty clip-map of the back end; it is filled by its own create or load
		TextureClipmap *createTextureClipmap() const;
		
		// new empty meshes of the back end, owned by the caller
		Mesh *createMesh() const;
		MeshDynamic *createMeshDynamic(int mode) const;
		
		// a new grass field and a new particle system of the back end, owned by the caller
		Grass *createGrass() const;
		Particles *createParticles() const;
		
		// named resources: the first creation under a name fixes the other
		// arguments; every handle holds one reference
		RenderManagedPtr<Mesh> createMesh(const char *name);
		RenderManagedPtr<MeshSkinned> createMeshSkinned(const char *name);
		RenderManagedPtr<MeshDynamic> createMeshDynamic(int mode,const char *name);
		RenderManagedPtr<Texture> createTexture(const char *name,int flags,RenderTextureLoader loader = nullptr);
		RenderManagedPtr<TextureClipmap> createTextureClipmap(const char *name,int flags);
		RenderManagedPtr<Terrain> createTerrain(const char *name);
		
		// access of the handles: grab and release count references, get
		// loads the full object now, dummy returns whatever is cheapest, render
		// never waits for a file
		void grab_resource(RenderManagedPtr<Mesh> &ptr);
		void release_resource(RenderManagedPtr<Mesh> &ptr);
		Mesh *get_resource(RenderManagedPtr<Mesh> &ptr);
		Mesh *dummy_resource(RenderManagedPtr<Mesh> &ptr);
		Mesh *render_resource(RenderManagedPtr<Mesh> &ptr);
		void grab_resource(RenderManagedPtr<MeshSkinned> &ptr);
		void release_resource(RenderManagedPtr<MeshSkinned> &ptr);
		MeshSkinned *get_resource(RenderManagedPtr<MeshSkinned> &ptr);
		MeshSkinned *dummy_resource(RenderManagedPtr<MeshSkinned> &ptr);
		MeshSkinned *render_resource(RenderManagedPtr<MeshSkinned> &ptr);
		void grab_resource(RenderManagedPtr<MeshDynamic> &ptr);
		void release_resource(RenderManagedPtr<MeshDynamic> &ptr);
		MeshDynamic *get_resource(RenderManagedPtr<MeshDynamic> &ptr);
		MeshDynamic *dummy_resource(RenderManagedPtr<MeshDynamic> &ptr);
		MeshDynamic *render_resource(RenderManagedPtr<MeshDynamic> &ptr);
		void grab_resource(RenderManagedPtr<Texture> &ptr);
		void release_resource(RenderManagedPtr<Texture> &ptr);
		Texture *get_resource(RenderManagedPtr<Texture> &ptr);
		Texture *dummy_resource(RenderManagedPtr<Texture> &ptr);
		Texture *render_resource(RenderManagedPtr<Texture> &ptr);
		void grab_resource(RenderManagedPtr<TextureClipmap> &ptr);
		void release_resource(RenderManagedPtr<TextureClipmap> &ptr);
		TextureClipmap *get_resource(RenderManagedPtr<TextureClipmap> &ptr);
		TextureClipmap *dummy_resource(RenderManagedPtr<TextureClipmap> &ptr);
		TextureClipmap *render_resource(RenderManagedPtr<TextureClipmap> &ptr);
		void grab_resource(RenderManagedPtr<Terrain> &ptr);
		void release_resource(RenderManagedPtr<Terrain> &ptr);
		Terrain *get_resource(RenderManagedPtr<Terrain> &ptr);
		Terrain *dummy_resource(RenderManagedPtr<Terrain> &ptr);
		Terrain *render_resource(RenderManagedPtr<Terrain> &ptr);
		
		// the registry of unnamed GPU objects
		void add_resource(RenderPtrBase *ptr);
		void release_resource(RenderPtrBase *ptr);
		
		// bytes used by the loaded meshes and terrains, and by the textures
		// and clip-maps; the figures saturate
		unsigned int getMeshMemoryUsage() const;
		unsigned int getTextureMemoryUsage() const;
		
		// the budget sweep of every frame, the purge of unreferenced loaded
		// records after a load, the rebuild after a lost context
		void update();
		void clear();
		void destroy();
		
		// every record of the kinds made again from its file
		void reloadMeshes();
		void reloadTextures();
		
		// console commands
		void render_manager_info() const;
		void render_manager_reload(int argc,char **argv) const;
		
	protected:
		// creation slots of the back end; none may return null
		virtual App *create_app() = 0;
		// a back end without a root of its own leaves the engine to use the
		// do-nothing one
		virtual Render *create_render();
		virtual Gui *create_gui(const char *path) const = 0;
		virtual Shader *create_shader() const = 0;
		virtual Query *create_query() const = 0;
		virtual Mesh *create_mesh() const = 0;
		virtual MeshSkinned *create_meshskinned() const = 0;
		virtual MeshDynamic *create_meshdynamic(int mode) const = 0;
		// empty objects of the back end
		virtual Texture *create_texture() const = 0;
		virtual TextureRender *create_texturerender() const = 0;
		virtual TextureClipmap *create_textureclipmap() const = 0;
		// a terrain of the back end loaded from its file
		virtual Terrain *create_terrain(const char *name) const = 0;
		virtual Grass *create_grass() const = 0;
		virtual Particles *create_particles() const = 0;
		
	private:
		RenderManager(const RenderManager&) = delete;
		RenderManager &operator=(const RenderManager&) = delete;
		
		friend class RenderResourceMesh;
		friend class RenderResourceMeshSkinned;
		friend class RenderResourceMeshDynamic;
		friend class RenderResourceTexture;
		friend class RenderResourceTextureClipmap;
		friend class RenderResourceTerrain;
		
		void free_resources();
		
		struct RenderManagerData;
		RenderManagerData *data;
};

/*******************************************************************************
* Handles
*
\******************************************************************************/

/* Handles outliving the manager (a shut-down in progress) only forget their
 * record.
 */
template <class Type> RenderManagedPtr<Type>::RenderManagedPtr(const RenderManagedPtr &ptr) : id(ptr.id), lock(0), mode(MODE_FULL), frame(-1), cached(nullptr) {
	if(id != -1 && engine.render_manager) engine.render_manager->grab_resource(*this);
}

template <class Type> RenderManagedPtr<Type>::~RenderManagedPtr() {
	if(id != -1 && engine.render_manager) engine.render_manager->release_resource(*this);
}

template <class Type> RenderManagedPtr<Type> &RenderManagedPtr<Type>::operator=(const RenderManagedPtr &ptr) {
	if(&ptr == this) return *this;
	int new_id = ptr.id;
	// the new reference first: both handles may name one record
	if(new_id != -1 && engine.render_manager) {
		RenderManagedPtr tmp;
		tmp.id = new_id;
		engine.render_manager->grab_resource(tmp);
		tmp.id = -1;
	}
	if(id != -1 && engine.render_manager) engine.render_manager->release_resource(*this);
	id = new_id;
	lock_cache();
	__atomic_store_n(&frame,-1,__ATOMIC_RELEASE);
	mode = MODE_FULL;
	cached = nullptr;
	unlock_cache();
	return *this;
}

template <class Type> void RenderManagedPtr<Type>::lock_cache() {
	for(;;) {
		int expected = 0;
		if(__atomic_compare_exchange_n(&lock,&expected,1,0,__ATOMIC_ACQUIRE,__ATOMIC_RELAXED)) return;
	}
}

template <class Type> void RenderManagedPtr<Type>::unlock_cache() {
	for(;;) {
		int expected = 1;
		if(__atomic_compare_exchange_n(&lock,&expected,0,0,__ATOMIC_RELEASE,__ATOMIC_RELAXED)) return;
	}
}

/* The cache fields are written together under the lock; the fast paths read
 * them without it, the frame last written and first read.
 */
template <class Type> void RenderManagedPtr<Type>::set_cache(Type *object,int m) {
	__atomic_store_n(&frame,-1,__ATOMIC_RELEASE);
	__atomic_store_n(&cached,object,__ATOMIC_RELAXED);
	__atomic_store_n(&mode,m,__ATOMIC_RELAXED);
	__atomic_store_n(&frame,engine.frame,__ATOMIC_RELEASE);
}

template <class Type> Type *RenderManagedPtr<Type>::get() {
	if(id == -1) return nullptr;
	if(__atomic_load_n(&frame,__ATOMIC_ACQUIRE) == engine.frame) {
		Type *object = __atomic_load_n(&cached,__ATOMIC_RELAXED);
		if(__atomic_load_n(&mode,__ATOMIC_RELAXED) == MODE_FULL && object && __atomic_load_n(&frame,__ATOMIC_ACQUIRE) == engine.frame) return object;
	}
	lock_cache();
	Type *object = engine.render_manager->get_resource(*this);
	set_cache(object,MODE_FULL);
	unlock_cache();
	return object;
}

template <class Type> Type *RenderManagedPtr<Type>::dummy() {
	if(id == -1) return nullptr;
	if(__atomic_load_n(&frame,__ATOMIC_ACQUIRE) == engine.frame) {
		Type *object = __atomic_load_n(&cached,__ATOMIC_RELAXED);
		int m = __atomic_load_n(&mode,__ATOMIC_RELAXED);
		if((m == MODE_DUMMY || m == MODE_RENDER) && __atomic_load_n(&frame,__ATOMIC_ACQUIRE) == engine.frame) return object;
	}
	Type *object = engine.render_manager->dummy_resource(*this);
	lock_cache();
	set_cache(object,MODE_DUMMY);
	unlock_cache();
	return object;
}

template <class Type> Type *RenderManagedPtr<Type>::render() {
	if(id == -1) return nullptr;
	if(__atomic_load_n(&frame,__ATOMIC_ACQUIRE) == engine.frame) {
		Type *object = __atomic_load_n(&cached,__ATOMIC_RELAXED);
		if(__atomic_load_n(&mode,__ATOMIC_RELAXED) == MODE_RENDER && __atomic_load_n(&frame,__ATOMIC_ACQUIRE) == engine.frame) return object;
	}
	Type *object = engine.render_manager->render_resource(*this);
	lock_cache();
	set_cache(object,MODE_RENDER);
	unlock_cache();
	return object;
}

/*
 */
template <class Type> RenderPtr<Type>::RenderPtr() : object(nullptr) {
	if(engine.render_manager) engine.render_manager->add_resource(this);
}

template <class Type> RenderPtr<Type>::RenderPtr(Type *object) : object(object) {
	if(engine.render_manager) engine.render_manager->add_resource(this);
}

template <class Type> RenderPtr<Type>::RenderPtr(RenderPtr &ptr) : object(ptr.object) {
	ptr.object = nullptr;
	if(engine.render_manager) engine.render_manager->add_resource(this);
}

template <class Type> RenderPtr<Type>::~RenderPtr() {
	if(engine.render_manager) engine.render_manager->release_resource(this);
	delete object;
}

template <class Type> RenderPtr<Type> &RenderPtr<Type>::operator=(RenderPtr &ptr) {
	if(&ptr == this) return *this;
	delete object;
	object = ptr.object;
	ptr.object = 0;
	return *this;
}

template <class Type> RenderPtr<Type> &RenderPtr<Type>::operator=(Type *o) {
	if(o == object) return *this;
	delete object;
	object = o;
	return *this;
}

template <class Type> void RenderPtr<Type>::destroy() {
	if(object) object->destroy();
}

/*
 */
template <class Type> RenderSmartPtr<Type>::RenderSmartPtr() : object(nullptr), counter(nullptr), id(-1) {
	if(engine.render_manager) engine.render_manager->add_resource(this);
}

template <class Type> RenderSmartPtr<Type>::RenderSmartPtr(Type *object) : object(object), counter(new int(1)), id(last_id++) {
	if(engine.render_manager) engine.render_manager->add_resource(this);
}

template <class Type> RenderSmartPtr<Type>::RenderSmartPtr(const RenderSmartPtr &ptr) : object(ptr.object), counter(ptr.counter), id(ptr.id) {
	if(counter) (*counter)++;
	if(engine.render_manager) engine.render_manager->add_resource(this);
}

template <class Type> RenderSmartPtr<Type>::~RenderSmartPtr() {
	if(engine.render_manager) engine.render_manager->release_resource(this);
	release();
}

template <class Type> void RenderSmartPtr<Type>::release() {
	if(counter) {
		if(--(*counter) == 0) {
			delete object;
			delete counter;
		}
	}
	object = nullptr;
	counter = nullptr;
	id = -1;
}

template <class Type> RenderSmartPtr<Type> &RenderSmartPtr<Type>::operator=(const RenderSmartPtr &ptr) {
	if(&ptr == this || ptr.counter == counter) return *this;
	if(ptr.counter) (*ptr.counter)++;
	Type *o = ptr.object;
	int *c = ptr.counter;
	int i = ptr.id;
	release();
	object = o;
	counter = c;
	id = i;
	// a held object without a count starts one
	if(object && counter == nullptr) counter = new int(1);
	return *this;
}

template <class Type> void RenderSmartPtr<Type>::destroy() {
	if(object) object->destroy();
}

#endif /* __VELMORA_RENDER_MANAGER_H__ */

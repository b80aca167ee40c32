/* RenderManager: the named resources and their sweeps.
 *
 *   Tables      one record table and name map per kind, each behind a lock
 *               so that handles may resolve on job threads while the main
 *               thread creates names (a table may move when it grows)
 *   Creation    by name, in the kind's initial state
 *   Access      grab, release, get, dummy and render of the handles
 *   Sweeps      budget, purge, rebuild, reload
 *   Commands    render_manager_info, render_manager_reload
 */

#include <string.h>

#include "base/Hash.h"
#include "base/Log.h"
#include "base/Map.h"
#include "base/Mutex.h"
#include "base/Set.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/ConsoleCommand.h"
#include "engine/Engine.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDynamic.h"
#include "mesh/MeshSkinned.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/RenderManagerData.h"
#include "render/Texture.h"
#include "render/TextureClipmap.h"
#include "terrain/Terrain.h"

ConsoleVariableClamp<int> render_manager_load_shaders("render_manager_load_shaders","create shaders at startup\n0 is not to create shaders\n1 is to create shaders",0,0,1);
ConsoleVariableClamp<int> render_manager_warm_shaders("render_manager_warm_shaders","warm world shaders at startup\n0 is not to warm world shaders\n1 is to warm world shaders",0,0,1);
ConsoleVariableClamp<int> render_manager_load_meshes("render_manager_load_meshes","create meshes at world loading\n0 is not to create meshes\n1 is to create meshes",0,0,1);
ConsoleVariableClamp<int> render_manager_load_textures("render_manager_load_textures","create textures at world loading\n0 is not to create tetxures\n1 is to create textures",0,0,1);

/******************************************************************************\
*
* Tables
*
\******************************************************************************/

/* The record operations of the three access modes, on a locked table.
 */
template <class Record> static void record_full(Record &r) {
	if(r.state == RENDER_RESOURCE_LOADING) {
		r.state = RENDER_RESOURCE_FULL;
		r.object = r.createThread(1);
	} else if(r.state == RENDER_RESOURCE_NONE || r.state == RENDER_RESOURCE_DUMMY) {
		r.state = RENDER_RESOURCE_FULL;
		r.object = r.createFull();
	}
	r.frame = engine.frame;
}

template <class Record> static void record_dummy(Record &r) {
	if(r.state == RENDER_RESOURCE_NONE) {
		r.state = RENDER_RESOURCE_DUMMY;
		r.object = r.createDummy();
		if(r.object == nullptr) {
			r.state = RENDER_RESOURCE_FULL;
			r.object = r.createFull();
		}
	}
	r.frame = engine.frame;
}

template <class Record> static void record_render(Record &r) {
	if(r.state == RENDER_RESOURCE_NONE) {
		r.object = r.createDummy();
		r.state = RENDER_RESOURCE_DUMMY;
	}
	if(r.state == RENDER_RESOURCE_DUMMY) {
		if(r.object == nullptr) {
			r.state = RENDER_RESOURCE_FULL;
			r.object = r.createFull();
		} else {
			r.state = RENDER_RESOURCE_LOADING;
		}
	}
	if(r.state == RENDER_RESOURCE_LOADING) {
		auto *object = r.createThread(0);
		if(object) {
			r.state = RENDER_RESOURCE_FULL;
			r.object = object;
		}
	}
	r.frame = engine.frame;
}

/* Creation by name: an existing record gets one more reference; a new one is
 * brought to its initial state before it enters the table.
 */
template <class Record,class Type,class Init> static RenderManagedPtr<Type> kind_create(RenderResourceKind<Record> &kind,const char *name,Record &record,Init init) {
	String key = (name) ? name : "";
	{
		MutexLock lock(kind.mutex);
		typename Map<String,int>::Iterator it = kind.names.find(key);
		if(it != kind.names.end()) {
			int id = it->data;
			kind.table[id].counter++;
			return RenderManagedPtr<Type>(id,1);
		}
	}
	init(record);
	MutexLock lock(kind.mutex);
	int id = kind.table.append(record);
	// the record's objects belong to the table's copy now
	record.object = nullptr;
	kind.names.append(key,id);
	kind.table[id].counter++;
	return RenderManagedPtr<Type>(id,1);
}

template <class Record> static void kind_grab(RenderResourceKind<Record> &kind,int id) {
	if(id == -1) return;
	MutexLock lock(kind.mutex);
	kind.table[id].counter++;
}

template <class Record> static void kind_release(RenderResourceKind<Record> &kind,int id) {
	if(id == -1) return;
	MutexLock lock(kind.mutex);
	Record &r = kind.table[id];
	if(--r.counter == 0) r.clear();
}

template <class Record> static decltype(Record::object) kind_get(RenderResourceKind<Record> &kind,int id) {
	if(id == -1) return nullptr;
	MutexLock lock(kind.mutex);
	Record &r = kind.table[id];
	record_full(r);
	return r.object;
}

template <class Record> static decltype(Record::object) kind_dummy(RenderResourceKind<Record> &kind,int id) {
	if(id == -1) return nullptr;
	MutexLock lock(kind.mutex);
	Record &r = kind.table[id];
	record_dummy(r);
	return r.object;
}

template <class Record> static decltype(Record::object) kind_render(RenderResourceKind<Record> &kind,int id) {
	if(id == -1) return nullptr;
	MutexLock lock(kind.mutex);
	Record &r = kind.table[id];
	record_render(r);
	return r.object;
}

/******************************************************************************\
*
* Creation
*
\******************************************************************************/

/*
 */
RenderManagedPtr<Mesh> RenderManager::createMesh(const char *name) {
	RenderResourceMesh record;
	record.name = name;
	return kind_create<RenderResourceMesh,Mesh>(data->meshes,name,record,[](RenderResourceMesh &r) {
		if(render_manager_load_meshes.get()) {
			record_full(r);
			if(r.object) r.object->flush();
		} else {
			record_dummy(r);
		}
	});
}

RenderManagedPtr<MeshSkinned> RenderManager::createMeshSkinned(const char *name) {
	RenderResourceMeshSkinned record;
	record.name = name;
	return kind_create<RenderResourceMeshSkinned,MeshSkinned>(data->skinned,name,record,[](RenderResourceMeshSkinned &r) {
		if(render_manager_load_meshes.get()) {
			record_full(r);
			if(r.object) r.object->flush();
		}
	});
}

RenderManagedPtr<MeshDynamic> RenderManager::createMeshDynamic(int mode,const char *name) {
	RenderResourceMeshDynamic record;
	record.mode = mode;
	return kind_create<RenderResourceMeshDynamic,MeshDynamic>(data->dynamic,name,record,[](RenderResourceMeshDynamic&) { });
}

RenderManagedPtr<Texture> RenderManager::createTexture(const char *name,int flags,RenderTextureLoader loader) {
	RenderResourceTexture record;
	record.name = name;
	record.flags = flags;
	record.loader = loader;
	return kind_create<RenderResourceTexture,Texture>(data->textures,name,record,[](RenderResourceTexture &r) {
		if(render_manager_load_textures.get()) record_full(r);
		else record_dummy(r);
	});
}

RenderManagedPtr<Terrain> RenderManager::createTerrain(const char *name) {
	RenderResourceTerrain record;
	record.name = name;
	return kind_create<RenderResourceTerrain,Terrain>(data->terrains,name,record,[](RenderResourceTerrain&) { });
}

RenderManagedPtr<TextureClipmap> RenderManager::createTextureClipmap(const char *name,int flags) {
	RenderResourceTextureClipmap record;
	record.name = name;
	record.flags = flags;
	return kind_create<RenderResourceTextureClipmap,TextureClipmap>(data->clipmaps,name,record,[](RenderResourceTextureClipmap&) { });
}

/******************************************************************************\
*
* Access
*
\******************************************************************************/

#define DECLARE_ACCESS(TYPE,KIND) \
void RenderManager::grab_resource(RenderManagedPtr<TYPE> &ptr) { kind_grab(data->KIND,ptr.getID()); } \
void RenderManager::release_resource(RenderManagedPtr<TYPE> &ptr) { kind_release(data->KIND,ptr.getID()); } \
TYPE *RenderManager::get_resource(RenderManagedPtr<TYPE> &ptr) { return kind_get(data->KIND,ptr.getID()); } \
TYPE *RenderManager::dummy_resource(RenderManagedPtr<TYPE> &ptr) { return kind_dummy(data->KIND,ptr.getID()); } \
TYPE *RenderManager::render_resource(RenderManagedPtr<TYPE> &ptr) { return kind_render(data->KIND,ptr.getID()); }

DECLARE_ACCESS(Mesh,meshes)
DECLARE_ACCESS(MeshSkinned,skinned)
DECLARE_ACCESS(MeshDynamic,dynamic)
DECLARE_ACCESS(Texture,textures)
DECLARE_ACCESS(TextureClipmap,clipmaps)
DECLARE_ACCESS(Terrain,terrains)

#undef DECLARE_ACCESS

/*
 */
void RenderManager::add_resource(RenderPtrBase *ptr) {
	MutexLock lock(data->registry_mutex);
	if(data->registry.find(ptr) == data->registry.end()) data->registry.append(ptr);
}

void RenderManager::release_resource(RenderPtrBase *ptr) {
	MutexLock lock(data->registry_mutex);
	data->registry.remove(ptr);
}

/******************************************************************************\
*
* Sweeps
*
\******************************************************************************/

/*
 */
template <class Record> static unsigned long long kind_memory(RenderResourceKind<Record> &kind) {
	unsigned long long ret = 0;
	MutexLock lock(kind.mutex);
	for(typename Hash<Record>::Iterator it = kind.table.begin(); it != kind.table.end(); ++it) {
		long long size = it->getMemoryUsage();
		if(size > 0) ret += (unsigned long long)size;
	}
	return ret;
}

static unsigned int saturate(unsigned long long size) {
	return (size > 0xffffffffull) ? 0xffffffffu : (unsigned int)size;
}

unsigned int RenderManager::getMeshMemoryUsage() const {
	return saturate(kind_memory(data->meshes) + kind_memory(data->skinned) + kind_memory(data->dynamic) + kind_memory(data->terrains));
}

unsigned int RenderManager::getTextureMemoryUsage() const {
	return saturate(kind_memory(data->textures) + kind_memory(data->clipmaps));
}

/* The running usage and the budget are 64-bit: a GPU of 16 GB would wrap a
 * 32-bit budget to zero.
 */
template <class Record> static void kind_update(RenderResourceKind<Record> &kind,unsigned long long budget) {
	unsigned long long usage = kind_memory(kind);
	MutexLock lock(kind.mutex);
	int number = 0;
	for(typename Hash<Record>::Iterator it = kind.table.begin(); it != kind.table.end(); ++it) {
		int test = ((engine.frame % 128) == (number % 128));
		it->update(usage,budget,test);
		number++;
	}
}

void RenderManager::update() {
	long long memory = (engine.render) ? engine.render->getGPUMemory() : 0;
	if(memory < 0) memory = 0;
	kind_update(data->meshes,(unsigned long long)memory << 18);
	kind_update(data->textures,(unsigned long long)memory << 19);
}

/*
 */
template <class Record> static void kind_clear(RenderResourceKind<Record> &kind) {
	MutexLock lock(kind.mutex);
	for(typename Hash<Record>::Iterator it = kind.table.begin(); it != kind.table.end(); ++it) {
		Record &r = *it;
		if(r.state != RENDER_RESOURCE_FULL || r.object == nullptr || r.counter != 0) continue;
		int index = it.getIndex();
		r.clear();
		kind.table.remove(index);
		for(typename Map<String,int>::Iterator n = kind.names.begin(); n != kind.names.end(); ++n) {
			if(n->data == index) {
				String key = n->key;
				kind.names.remove(key);
				break;
			}
		}
	}
}

void RenderManager::clear() {
	kind_clear(data->meshes);
	kind_clear(data->skinned);
	kind_clear(data->dynamic);
	kind_clear(data->terrains);
	kind_clear(data->textures);
	kind_clear(data->clipmaps);
}

/*
 */
template <class Record> static void kind_destroy(RenderResourceKind<Record> &kind) {
	MutexLock lock(kind.mutex);
	for(typename Hash<Record>::Iterator it = kind.table.begin(); it != kind.table.end(); ++it) {
		it->destroy();
	}
}

void RenderManager::destroy() {
	{
		MutexLock lock(data->registry_mutex);
		for(Set<RenderPtrBase*>::Iterator it = data->registry.begin(); it != data->registry.end(); ++it) {
			it->key->destroy();
		}
	}
	kind_destroy(data->meshes);
	kind_destroy(data->skinned);
	kind_destroy(data->dynamic);
	kind_destroy(data->terrains);
	kind_destroy(data->textures);
	kind_destroy(data->clipmaps);
}

/*
 */
template <class Record> static void kind_reload(RenderResourceKind<Record> &kind) {
	MutexLock lock(kind.mutex);
	for(typename Hash<Record>::Iterator it = kind.table.begin(); it != kind.table.end(); ++it) {
		it->reload();
	}
}

static void stop_fps() {
	if(engine.app) engine.app->stopFps();
}

static void start_fps() {
	if(engine.app) engine.app->startFps();
}

void RenderManager::reloadMeshes() {
	stop_fps();
	kind_reload(data->meshes);
	kind_reload(data->skinned);
	kind_reload(data->dynamic);
	start_fps();
}

void RenderManager::reloadTextures() {
	stop_fps();
	kind_reload(data->textures);
	kind_reload(data->clipmaps);
	start_fps();
}

/* The destructor's last sweep: unreferenced records give back whatever they
 * still hold, dummies included.
 */
template <class Record> static void kind_free(RenderResourceKind<Record> &kind) {
	MutexLock lock(kind.mutex);
	for(typename Hash<Record>::Iterator it = kind.table.begin(); it != kind.table.end(); ++it) {
		if(it->counter == 0) it->clear();
	}
}

void RenderManager::free_resources() {
	kind_free(data->meshes);
	kind_free(data->skinned);
	kind_free(data->dynamic);
	kind_free(data->terrains);
	kind_free(data->textures);
	kind_free(data->clipmaps);
}

/******************************************************************************\
*
* Commands
*
\******************************************************************************/

/*
 */
template <class Record> static void kind_info(RenderResourceKind<Record> &kind,const char *format) {
	int length = 0;
	int loaded = 0;
	unsigned long long memory = 0;
	{
		MutexLock lock(kind.mutex);
		length = kind.table.size();
		for(typename Hash<Record>::Iterator it = kind.table.begin(); it != kind.table.end(); ++it) {
			if(it->state == RENDER_RESOURCE_FULL && it->object) loaded++;
			long long size = it->getMemoryUsage();
			if(size > 0) memory += (unsigned long long)size;
		}
	}
	memory >>= 10;
	Log::message(format,length,loaded,(memory > 0x7fffffffull) ? 0x7fffffff : (int)memory);
}

void RenderManager::render_manager_info() const {
	kind_info(data->meshes,"Mesh:           %3d/%-3d %dKb\n");
	kind_info(data->skinned,"MeshSkinned:    %3d/%-3d %dKb\n");
	kind_info(data->dynamic,"MeshDynamic:    %3d/%-3d %dKb\n");
	kind_info(data->terrains,"Terrain:        %3d/%-3d %dKb\n");
	kind_info(data->textures,"Texture:        %3d/%-3d %dKb\n");
	kind_info(data->clipmaps,"TextureClipmap: %3d/%-3d %dKb\n");
}

void RenderManager::render_manager_reload(int argc,char **argv) const {
	if(argc < 2) {
		stop_fps();
		kind_reload(data->meshes);
		kind_reload(data->skinned);
		kind_reload(data->dynamic);
		kind_reload(data->terrains);
		kind_reload(data->textures);
		kind_reload(data->clipmaps);
		start_fps();
	} else if(strcmp(argv[1],"mesh") == 0) {
		stop_fps();
		kind_reload(data->meshes);
		kind_reload(data->skinned);
		kind_reload(data->dynamic);
		start_fps();
	} else if(strcmp(argv[1],"texture") == 0) {
		stop_fps();
		kind_reload(data->terrains);
		kind_reload(data->textures);
		kind_reload(data->clipmaps);
		start_fps();
	} else {
		Log::warning("Available arguments are: mesh, texture\n");
	}
}

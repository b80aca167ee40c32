/* RenderManagerData: the private tables of the render-resource manager.
 */

#ifndef __VELMORA_RENDER_MANAGER_DATA_H__
#define __VELMORA_RENDER_MANAGER_DATA_H__

#include "base/Hash.h"
#include "base/Map.h"
#include "base/Mutex.h"
#include "base/Set.h"
#include "base/String.h"
#include "render/RenderManager.h"

/* One kind's records, held by value and reached by index, with the map of
 * their names; the lock guards both.
 */
template <class Record> struct RenderResourceKind {
	Hash<Record> table;
	Map<String,int> names;
	Mutex mutex;
};

/*
 */
struct RenderManager::RenderManagerData {
	Set<RenderPtrBase*> registry;
	Mutex registry_mutex;
	RenderResourceKind<RenderResourceMesh> meshes;
	RenderResourceKind<RenderResourceMeshSkinned> skinned;
	RenderResourceKind<RenderResourceMeshDynamic> dynamic;
	RenderResourceKind<RenderResourceTerrain> terrains;
	RenderResourceKind<RenderResourceTexture> textures;
	RenderResourceKind<RenderResourceTextureClipmap> clipmaps;
	// the console that holds our commands
	Console *console;
};

#endif /* __VELMORA_RENDER_MANAGER_DATA_H__ */

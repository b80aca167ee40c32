/* RenderResources: the six kinds of named render resources.
 *
 * Static meshes and textures show a cheap dummy while their file streams in
 * through the file-system thread, and give their full object back when idle
 * over the memory budget; the other kinds load in full on first use.
 */

#ifndef __VELMORA_RENDER_RESOURCES_H__
#define __VELMORA_RENDER_RESOURCES_H__

#include "base/String.h"
#include "render/RenderResource.h"

class Image;
class Mesh;
class MeshSkinned;
class MeshDynamic;
class Texture;
class TextureClipmap;
class Terrain;

// the texture loader: fills, replaces or edits the image read from the file
typedef void (*RenderTextureLoader)(const char *name,Image &image);

/*
 */
class RenderResourceMesh : public RenderResource<Mesh> {
	public:
		RenderResourceMesh() : dummy(0) { }
		
		virtual Mesh *createFull();
		virtual Mesh *createDummy();
		virtual Mesh *createThread(int force);
		virtual void clear();
		virtual void destroy();
		virtual void reload();
		virtual void update(unsigned long long &usage,unsigned long long budget,int test);
		virtual const char *getName() const { return name.get(); }
		
		String name;
		Mesh *dummy;
};

/*
 */
class RenderResourceMeshSkinned : public RenderResource<MeshSkinned> {
	public:
		virtual MeshSkinned *createFull();
		virtual void reload();
		virtual const char *getName() const { return name.get(); }
		
		String name;
};

/*
 */
class RenderResourceMeshDynamic : public RenderResource<MeshDynamic> {
	public:
		RenderResourceMeshDynamic() : mode(0) { }
		
		virtual MeshDynamic *createFull();
		
		int mode;
};

/* A terrain is made whole from its file; reloading leaves it as it is.
 */
class RenderResourceTerrain : public RenderResource<Terrain> {
	public:
		virtual Terrain *createFull();
		virtual void reload() { }
		virtual const char *getName() const { return name.get(); }
		
		String name;
};

/*
 */
class RenderResourceTexture : public RenderResource<Texture> {
	public:
		RenderResourceTexture() : flags(0), offset(0), weight(0.0f), dummy(0), loader(0), mtime(0) { }
		
		virtual Texture *createFull();
		virtual Texture *createDummy();
		virtual Texture *createThread(int force);
		virtual void clear();
		virtual void destroy();
		virtual void reload();
		virtual void update(unsigned long long &usage,unsigned long long budget,int test);
		virtual const char *getName() const { return name.get(); }
		virtual long long getMemoryUsage() const;
		
		String name;
		int flags;
		int offset;
		float weight;
		Texture *dummy;
		RenderTextureLoader loader;
		long long mtime;
};

/*
 */
class RenderResourceTextureClipmap : public RenderResource<TextureClipmap> {
	public:
		RenderResourceTextureClipmap() : flags(0) { }
		
		virtual TextureClipmap *createFull();
		virtual void destroy();
		virtual void reload();
		virtual const char *getName() const { return name.get(); }
		
		String name;
		int flags;
};

#endif /* __VELMORA_RENDER_RESOURCES_H__ */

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
		RenderResourceMesh() : dummy(nullptr) { }
		
		Mesh *createFull() override;
		Mesh *createDummy() override;
		Mesh *createThread(int force) override;
		void clear() override;
		void destroy() override;
		void reload() override;
		void update(unsigned long long &usage,unsigned long long budget,int test) override;
		const char *getName() const override { return name.get(); }
		
		String name;
		Mesh *dummy;
};

/*
 */
class RenderResourceMeshSkinned : public RenderResource<MeshSkinned> {
	public:
		MeshSkinned *createFull() override;
		void reload() override;
		const char *getName() const override { return name.get(); }
		
		String name;
};

/*
 */
class RenderResourceMeshDynamic : public RenderResource<MeshDynamic> {
	public:
		RenderResourceMeshDynamic() : mode(0) { }
		
		MeshDynamic *createFull() override;
		
		int mode;
};

/* A terrain is made whole from its file; reloading leaves it as it is.
 */
class RenderResourceTerrain : public RenderResource<Terrain> {
	public:
		Terrain *createFull() override;
		void reload() override { }
		const char *getName() const override { return name.get(); }
		
		String name;
};

/*
 */
class RenderResourceTexture : public RenderResource<Texture> {
	public:
		RenderResourceTexture() : flags(0), offset(0), weight(0.0f), dummy(nullptr), loader(nullptr), mtime(0) { }
		
		Texture *createFull() override;
		Texture *createDummy() override;
		Texture *createThread(int force) override;
		void clear() override;
		void destroy() override;
		void reload() override;
		void update(unsigned long long &usage,unsigned long long budget,int test) override;
		const char *getName() const override { return name.get(); }
		long long getMemoryUsage() const override;
		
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
		
		TextureClipmap *createFull() override;
		void destroy() override;
		void reload() override;
		const char *getName() const override { return name.get(); }
		
		String name;
		int flags;
};

#endif /* __VELMORA_RENDER_RESOURCES_H__ */

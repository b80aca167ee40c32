/* RenderResources: what each kind of named resource does to load, show a
 * dummy, stream, unload and reload its object.
 */

#include "base/Log.h"
#include "engine/Engine.h"
#include "filesystem/FileSystem.h"
#include "image/Image.h"
#include "math/BoundSphere.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDynamic.h"
#include "mesh/MeshSkinned.h"
#include "terrain/Terrain.h"
#include "render/Render.h"
#include "render/RenderManager.h"
#include "render/Texture.h"
#include "render/TextureClipmap.h"
#include "world/editor/Editor.h"

enum {
	// the file system's thread reads meshes before textures
	MESH_PRIORITY = -1,
	TEXTURE_PRIORITY = -2,
	// records idle for longer may be unloaded by the budget
	IDLE_FRAMES = 128,
	// the larger side of a texture dummy
	DUMMY_SIZE = 64,
};

/*
 */
static int render_frame_age(int frame) {
	return engine.frame - frame;
}

static int render_texture_flags(int flags) {
	Render *render = engine.render;
	if(render) {
		flags |= render->getTextureFlags();
		if(render->getSRGB() == 0) flags &= ~TEXTURE_SRGB;
	}
	return flags;
}

// the halvings of a size until it is no more than the dummy's
static int render_dummy_skip(int size) {
	int skip = 0;
	while(size > DUMMY_SIZE) {
		size /= 2;
		skip++;
	}
	return skip;
}

static int is_power_of_two(int size) {
	return (size > 0 && (size & (size - 1)) == 0);
}

/* Background load shared by meshes and textures. A forced load never waits
 * for a file that is only queued: the loader stops while its cache is full,
 * so the file is taken out of the queue and read here; only a read already
 * in progress is awaited (inside removeFile).
 */
template <class Record> static typename std::remove_pointer<decltype(Record::object)>::type *render_create_thread(Record &record,int force,int priority,float weight) {
	FileSystem *filesystem = engine.filesystem;
	const char *name = record.name.get();
	if(filesystem == nullptr || name == nullptr) return record.createFull();
	if(force) {
		if(filesystem->validateFile(name) == 0 && filesystem->checkFile(name)) filesystem->removeFile(name);
		return record.createFull();
	}
	if(filesystem->checkFile(name) == 0) {
		if(filesystem->loadFile(name,priority,weight) == 0) return record.createFull();
	}
	if(filesystem->validateFile(name) == 0) return nullptr;
	return record.createFull();
}

/******************************************************************************\
*
* Record base
*
\******************************************************************************/

/*
 */
template <class Type> RenderResource<Type>::~RenderResource() { }
template <class Type> Type *RenderResource<Type>::createFull() { return nullptr; }
template <class Type> Type *RenderResource<Type>::createDummy() { return nullptr; }
template <class Type> Type *RenderResource<Type>::createThread(int) { return nullptr; }
template <class Type> void RenderResource<Type>::reload() { }
template <class Type> void RenderResource<Type>::update(unsigned long long&,unsigned long long,int) { }
template <class Type> const char *RenderResource<Type>::getName() const { return nullptr; }

template <class Type> void RenderResource<Type>::clear() {
	if(state == RENDER_RESOURCE_FULL && object) delete object;
	state = RENDER_RESOURCE_NONE;
	object = nullptr;
}

template <class Type> void RenderResource<Type>::destroy() {
	if(state == RENDER_RESOURCE_FULL && object) object->destroy();
}

template <class Type> long long RenderResource<Type>::getMemoryUsage() const {
	if(state == RENDER_RESOURCE_FULL && object) return object->getMemoryUsage();
	return 0;
}

template class RenderResource<Mesh>;
template class RenderResource<MeshSkinned>;
template class RenderResource<MeshDynamic>;
template class RenderResource<Texture>;
template class RenderResource<TextureClipmap>;
template class RenderResource<Terrain>;

/******************************************************************************\
*
* Static meshes
*
\******************************************************************************/

/*
 */
Mesh *RenderResourceMesh::createFull() {
	Mesh *mesh = engine.render_manager->create_mesh();
	mesh->load(name.get());
	return mesh;
}

Mesh *RenderResourceMesh::createDummy() {
	if(dummy) return dummy;
	dummy = engine.render_manager->create_mesh();
	dummy->info(name.get());
	return dummy;
}

Mesh *RenderResourceMesh::createThread(int force) {
	float radius = (dummy) ? dummy->getBoundSphere().getRadius() : 0.0f;
	return render_create_thread(*this,force,MESH_PRIORITY,radius * radius);
}

/*
 */
void RenderResourceMesh::clear() {
	if(object == dummy) object = nullptr;
	delete dummy;
	dummy = nullptr;
	if(state == RENDER_RESOURCE_FULL && object) delete object;
	state = RENDER_RESOURCE_NONE;
	object = nullptr;
	if(engine.filesystem && name.size()) engine.filesystem->removeFile(name.get());
}

void RenderResourceMesh::reload() {
	if(dummy || (state == RENDER_RESOURCE_FULL && object)) clear();
	if(state == RENDER_RESOURCE_NONE) {
		state = RENDER_RESOURCE_DUMMY;
		object = createDummy();
		if(object == nullptr) {
			state = RENDER_RESOURCE_FULL;
			object = createFull();
		}
	}
	frame = engine.frame;
}

void RenderResourceMesh::destroy() {
	if(dummy) dummy->destroy();
	if(state == RENDER_RESOURCE_FULL && object) object->destroy();
	reload();
}

void RenderResourceMesh::update(unsigned long long &usage,unsigned long long budget,int) {
	if(render_manager_load_meshes.get() == 1) return;
	if(state != RENDER_RESOURCE_FULL || object == nullptr) return;
	if(render_frame_age(frame) <= IDLE_FRAMES) return;
	if(usage <= budget) return;
	unsigned long long size = (unsigned long long)getMemoryUsage();
	usage = (usage > size) ? usage - size : 0;
	delete object;
	state = RENDER_RESOURCE_NONE;
	object = nullptr;
}

/******************************************************************************\
*
* Skinned meshes
*
\******************************************************************************/

/*
 */
MeshSkinned *RenderResourceMeshSkinned::createFull() {
	MeshSkinned *mesh = engine.render_manager->create_meshskinned();
	mesh->load(name.get());
	return mesh;
}

void RenderResourceMeshSkinned::reload() {
	if(state != RENDER_RESOURCE_FULL || object == nullptr) return;
	int num_instances = object->getNumInstances();
	clear();
	state = RENDER_RESOURCE_FULL;
	object = createFull();
	frame = engine.frame;
	object->setNumInstances(num_instances);
}

/******************************************************************************\
*
* Dynamic meshes
*
\******************************************************************************/

/*
 */
MeshDynamic *RenderResourceMeshDynamic::createFull() {
	return engine.render_manager->create_meshdynamic(mode);
}

/******************************************************************************\
*
* Textures
*
\******************************************************************************/

/*
 */
Texture *RenderResourceTexture::createDummy() {
	if(loader) return nullptr;
	if(dummy) return dummy;
	
	// only mip chains of DDS files hold a cheap reduced copy
	Image image;
	if(image.info(name.get()) == 0) return nullptr;
	if(image.getType() != IMAGE_2D) return nullptr;
	int width = image.getWidth();
	int height = image.getHeight();
	if(width < 128 || height < 128 || image.getNumMipmaps() <= 1) return nullptr;
	weight = (float)width * (float)height;
	int skip = render_dummy_skip((width > height) ? width : height);
	if(image.load(name.get(),skip) == 0) return nullptr;
	
	if(engine.filesystem) mtime = engine.filesystem->getMTime(name.get());
	
	Texture *texture = engine.render_manager->create_texture();
	texture->create(image,render_texture_flags(flags));
	dummy = texture;
	return dummy;
}

Texture *RenderResourceTexture::createFull() {
	Image image;
	int loaded = image.load(name.get());
	if(loader) {
		loader(name.get(),image);
	} else if(loaded) {
		int width = image.getWidth();
		int height = image.getHeight();
		if(is_power_of_two(width) == 0 || is_power_of_two(height) == 0) {
			Log::warning("Texture \"%s\" texture has non power of two size %dx%d\n",name.get(),width,height);
		}
		if(image.getNumMipmaps() > 1) {
			int quality = (engine.render) ? engine.render->getTextures() : 2;
			int size = (width > height) ? width : height;
			if(quality == 0 && size >= 512) image.resize(width / 4,height / 4);
			else if((quality == 0 || quality == 1) && size >= 256) image.resize(width / 2,height / 2);
		}
	} else {
		// a red placeholder with alpha 0 shows the missing file
		image.create2D(2,2,IMAGE_FORMAT_RGBA8,1,1);
		image.set(0,255);
	}
	
	// one level can not be filtered across levels
	if(image.getNumMipmaps() == 1 && (flags & (TEXTURE_FILTER_BILINEAR | TEXTURE_FILTER_TRILINEAR))) {
		flags &= ~TEXTURE_FILTER_MASK;
		flags |= TEXTURE_FILTER_LINEAR;
	}
	
	if(engine.filesystem) mtime = engine.filesystem->getMTime(name.get());
	
	Texture *texture = engine.render_manager->create_texture();
	texture->create(image,render_texture_flags(flags));
	
	// the full texture starts at the dummy's resolution
	offset = 0;
	if(dummy) {
		int width = image.getWidth();
		int height = image.getHeight();
		offset = render_dummy_skip((width > height) ? width : height);
		texture->setMipOffset(offset);
	}
	return texture;
}

Texture *RenderResourceTexture::createThread(int force) {
	return render_create_thread(*this,force,TEXTURE_PRIORITY,weight);
}

/*
 */
void RenderResourceTexture::clear() {
	if(object == dummy) object = nullptr;
	delete dummy;
	dummy = nullptr;
	if(state == RENDER_RESOURCE_FULL && object) delete object;
	state = RENDER_RESOURCE_NONE;
	object = nullptr;
	if(engine.filesystem && name.size()) engine.filesystem->removeFile(name.get());
}

void RenderResourceTexture::reload() {
	if(dummy || (state == RENDER_RESOURCE_FULL && object)) clear();
	if(state == RENDER_RESOURCE_NONE) {
		state = RENDER_RESOURCE_DUMMY;
		object = createDummy();
		if(object == nullptr) {
			state = RENDER_RESOURCE_FULL;
			object = createFull();
		}
	}
	frame = engine.frame;
}

void RenderResourceTexture::destroy() {
	if(dummy) dummy->destroy();
	if(state == RENDER_RESOURCE_FULL && object) object->destroy();
	reload();
}

long long RenderResourceTexture::getMemoryUsage() const {
	long long ret = 0;
	if(dummy) ret += dummy->getMemoryUsage();
	if(state == RENDER_RESOURCE_FULL && object) ret += object->getMemoryUsage();
	return ret;
}

void RenderResourceTexture::update(unsigned long long &usage,unsigned long long budget,int test) {
	
	// sharpening by one level per frame
	if(state == RENDER_RESOURCE_FULL && object && dummy && offset > 0) {
		offset--;
		object->setMipOffset(offset);
	}
	
	// budget
	if(render_manager_load_textures.get() == 0 && state == RENDER_RESOURCE_FULL && object && render_frame_age(frame) > IDLE_FRAMES && usage > budget) {
		unsigned long long size = (unsigned long long)getMemoryUsage();
		usage = (usage > size) ? usage - size : 0;
		delete object;
		state = RENDER_RESOURCE_NONE;
		object = nullptr;
	}
	
	// hot reload of the textures drawn lately, while the editor is loaded
	if(engine.editor && engine.editor->isLoaded() && state == RENDER_RESOURCE_FULL && object && test && render_frame_age(frame) < IDLE_FRAMES && engine.filesystem) {
		long long time = engine.filesystem->getMTime(name.get());
		if(time != mtime) {
			Log::message("Reloading \"%s\" texture\n",name.get());
			clear();
			mtime = time;
			state = RENDER_RESOURCE_DUMMY;
			object = createDummy();
			if(object == nullptr) {
				state = RENDER_RESOURCE_FULL;
				object = createFull();
			}
			frame = engine.frame;
		}
	}
}

/******************************************************************************\
*
* Clip-maps
*
\******************************************************************************/

/*
 */
TextureClipmap *RenderResourceTextureClipmap::createFull() {
	int f = flags;
	Render *render = engine.render;
	if(render) {
		f |= render->getTextureClipmapFlags();
		if(render->getSRGB() == 0) f &= ~TEXTURE_SRGB;
	}
	TextureClipmap *clipmap = engine.render_manager->create_textureclipmap();
	clipmap->load(name.get(),f);
	return clipmap;
}

void RenderResourceTextureClipmap::destroy() {
	if(state == RENDER_RESOURCE_FULL && object) object->destroy();
	RenderResource<TextureClipmap>::clear();
}

void RenderResourceTextureClipmap::reload() {
	if(state == RENDER_RESOURCE_FULL && object) clear();
}

/******************************************************************************\
*
* Terrains
*
\******************************************************************************/

/*
 */
Terrain *RenderResourceTerrain::createFull() {
	return engine.render_manager->create_terrain(name.get());
}

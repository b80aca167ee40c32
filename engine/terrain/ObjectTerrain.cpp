/* ObjectTerrain: construction, terrain access, textures, clip-maps and
 * persistence.
 */

#include "base/Factory.h"
#include "base/Log.h"
#include "base/Stream.h"
#include "base/Xml.h"
#include "engine/Engine.h"
#include "render/Render.h"
#include "render/TextureClipmap.h"
#include "terrain/ObjectTerrain.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainMaterial.h"

/*
 */
static FactoryCreator<Node,ObjectTerrain> object_terrain_creator(Node::OBJECT_TERRAIN);

/*
 */
ObjectTerrain::ObjectTerrain() : Object(OBJECT_TERRAIN), material(nullptr), num_triangles(0), clipmap_warned(0) {
	bound_box.set(vec3_zero,vec3_zero);
	bound_sphere.set(vec3_zero,-1.0f);
}

ObjectTerrain::ObjectTerrain(const char *name) : Object(OBJECT_TERRAIN), material(nullptr), num_triangles(0), clipmap_warned(0) {
	bound_box.set(vec3_zero,vec3_zero);
	bound_sphere.set(vec3_zero,-1.0f);
	set_terrain(name);
	update_surfaces();
	set_material();
}

ObjectTerrain::~ObjectTerrain() {
	delete material;
	material = nullptr;
}

/*
 */
void ObjectTerrain::set_terrain(const char *name) {
	terrain_name = (name) ? name : "";
	if(engine.render_manager) terrain = engine.render_manager->createTerrain(terrain_name.get());
}

void ObjectTerrain::set_material() {
	delete material;
	material = new TerrainMaterial();
}

Node *ObjectTerrain::clone() const {
	return copy(new ObjectTerrain(terrain_name.get()));
}

ObjectTerrain *ObjectTerrain::copy(ObjectTerrain *dest) const {
	dest->setThreshold(getThreshold());
	dest->setLodDistance(getLodDistance());
	dest->setDiffuseTextureName(diffuse_texture_name.get());
	dest->setNormalTextureName(normal_texture_name.get());
	dest->setSpecularTextureName(specular_texture_name.get());
	dest->setMaskTextureClipmapName(mask_texture_clipmap_name.get());
	dest->setDiffuseTextureClipmapName(diffuse_texture_clipmap_name.get());
	dest->setNormalTextureClipmapName(normal_texture_clipmap_name.get());
	Object::copy(dest);
	return dest;
}

/******************************************************************************\
*
* Terrain access
*
\******************************************************************************/

/*
 */
Terrain *ObjectTerrain::getTerrain() const {
	return terrain.get();
}

// calls that need the terrain log when the object was never given one
Terrain *ObjectTerrain::terrain_checked(const char *func) const {
	Terrain *t = terrain.get();
	if(t == nullptr) Log::error("ObjectTerrain::%s(): terrain is not set\n",func);
	return t;
}

int ObjectTerrain::saveTerrain() const {
	Terrain *t = terrain_checked("saveTerrain");
	return (t) ? t->save(terrain_name.get()) : 0;
}

int ObjectTerrain::getSizeX() const {
	Terrain *t = terrain_checked("getSizeX");
	return (t) ? t->getSizeX() : 0;
}

int ObjectTerrain::getSizeY() const {
	Terrain *t = terrain_checked("getSizeY");
	return (t) ? t->getSizeY() : 0;
}

float ObjectTerrain::getStep() const {
	Terrain *t = terrain_checked("getStep");
	return (t) ? t->getStep() : 0.0f;
}

float ObjectTerrain::getHeight() const {
	Terrain *t = terrain_checked("getHeight");
	return (t) ? t->getHeight() : 0.0f;
}

float ObjectTerrain::getHeight(float x,float y) const {
	Terrain *t = terrain_checked("getHeight");
	return (t) ? t->getHeight(x,y) : 0.0f;
}

float ObjectTerrain::getHeight(int x,int y) const {
	Terrain *t = terrain_checked("getHeight");
	return (t) ? t->getHeight(x,y) : 0.0f;
}

void ObjectTerrain::setHeight(int x,int y,float height) const {
	Terrain *t = terrain_checked("setHeight");
	if(t) t->setHeight(x,y,height);
}

vec3 ObjectTerrain::getNormal(float x,float y) const {
	Terrain *t = terrain_checked("getNormal");
	return (t) ? t->getNormal(x,y) : vec3(0.0f,0.0f,0.0f);
}

int ObjectTerrain::getHole(float x,float y) const {
	Terrain *t = terrain_checked("getHole");
	return (t) ? t->getHole(x,y) : 0;
}

int ObjectTerrain::getHole(int x,int y) const {
	Terrain *t = terrain_checked("getHole");
	return (t) ? t->getHole(x,y) : 0;
}

void ObjectTerrain::setHole(int x,int y,int hole) const {
	Terrain *t = terrain_checked("setHole");
	if(t) t->setHole(x,y,hole);
}

void ObjectTerrain::setThreshold(float threshold) const {
	Terrain *t = terrain_checked("setThreshold");
	if(t) t->setThreshold(threshold);
}

float ObjectTerrain::getThreshold() const {
	Terrain *t = terrain_checked("getThreshold");
	return (t) ? t->getThreshold() : 0.0f;
}

void ObjectTerrain::setLodDistance(float distance) const {
	Terrain *t = terrain_checked("setLodDistance");
	if(t) t->setLodDistance(distance);
}

float ObjectTerrain::getLodDistance() const {
	Terrain *t = terrain_checked("getLodDistance");
	return (t) ? t->getLodDistance() : 0.0f;
}

/******************************************************************************\
*
* Textures and clip-maps
*
\******************************************************************************/

/* The texture of surface texture `index` (0 diffuse, 1 normal, 2 specular)
 * of that file, made through the tile loader with the flags of its kind.
 */
RenderManagedPtr<Texture> ObjectTerrain::create_texture(const char *name,int index) {
	// sRGB, signed or plain, bilinear; anisotropy 1 with texture arrays
	static const int flags[3][2] = { { 0x2001, 0xA001 }, { 0x2002, 0xA002 }, { 0x2000, 0xA000 } };
	int arrays = (engine.render) ? engine.render->getTextureArray() : 0;
	return engine.render_manager->createTexture(name,flags[index][arrays != 0],terrain_texture_loader);
}

/* A fresh handle replaces the old one; the texture loader always makes a
 * texture, so the setter never fails.
 */
int ObjectTerrain::set_texture(String &name,RenderManagedPtr<Texture> &ptr,const char *value,int index) {
	name = (value) ? value : "";
	if(name.size() == 0 || engine.render_manager == nullptr) {
		ptr = RenderManagedPtr<Texture>();
		return 1;
	}
	ptr = create_texture(name.get(),index);
	return 1;
}

int ObjectTerrain::setDiffuseTextureName(const char *name) {
	return set_texture(diffuse_texture_name,diffuse_texture,name,0);
}

int ObjectTerrain::setNormalTextureName(const char *name) {
	return set_texture(normal_texture_name,normal_texture,name,1);
}

int ObjectTerrain::setSpecularTextureName(const char *name) {
	return set_texture(specular_texture_name,specular_texture,name,2);
}

/* A clip-map is loaded when named; one that can't be loaded leaves no name.
 */
int ObjectTerrain::set_clipmap(const char *func,String &name,RenderManagedPtr<TextureClipmap> &ptr,const char *value,int flags) {
	name = (value) ? value : "";
	if(name.size() == 0) {
		ptr = RenderManagedPtr<TextureClipmap>();
		return 1;
	}
	if(engine.render_manager) {
		ptr = engine.render_manager->createTextureClipmap(name.get(),flags);
		TextureClipmap *clipmap = ptr.get();
		if(clipmap && clipmap->isLoaded()) return 1;
	}
	Log::error("ObjectTerrain::%s(): can't load \"%s\" texture\n",func,name.get());
	name = "";
	ptr = RenderManagedPtr<TextureClipmap>();
	return 0;
}

int ObjectTerrain::setMaskTextureClipmapName(const char *name) {
	return set_clipmap("setMaskTextureClipmapName",mask_texture_clipmap_name,mask_texture_clipmap,name,0x88);
}

int ObjectTerrain::setDiffuseTextureClipmapName(const char *name) {
	return set_clipmap("setDiffuseTextureClipmapName",diffuse_texture_clipmap_name,diffuse_texture_clipmap,name,0xA1);
}

int ObjectTerrain::setNormalTextureClipmapName(const char *name) {
	return set_clipmap("setNormalTextureClipmapName",normal_texture_clipmap_name,normal_texture_clipmap,name,0xA0);
}

TextureClipmap *ObjectTerrain::getMaskTextureClipmap() const {
	return mask_texture_clipmap.get();
}

TextureClipmap *ObjectTerrain::getDiffuseTextureClipmap() const {
	return diffuse_texture_clipmap.get();
}

TextureClipmap *ObjectTerrain::getNormalTextureClipmap() const {
	return normal_texture_clipmap.get();
}

// editing needs the clip-map: without it the call logs and does nothing
TextureClipmap *ObjectTerrain::clipmap(const char *func,RenderManagedPtr<TextureClipmap> &ptr) const {
	TextureClipmap *ret = ptr.get();
	if(ret == nullptr) Log::error("ObjectTerrain::%s(): clipmap is not set\n",func);
	return ret;
}

#define DECLARE_CLIPMAP_EDITS(NAME,FIELD) \
vec4 ObjectTerrain::get ## NAME ## TextureClipmapColor(int x,int y) const { \
	TextureClipmap *c = clipmap("get" #NAME "TextureClipmapColor",FIELD); \
	return (c) ? c->getColor(x,y) : vec4(0.0f,0.0f,0.0f,0.0f); \
} \
void ObjectTerrain::set ## NAME ## TextureClipmapColor(int x,int y,const vec4 &color) const { \
	TextureClipmap *c = clipmap("set" #NAME "TextureClipmapColor",FIELD); \
	if(c) c->setColor(x,y,color); \
} \
int ObjectTerrain::get ## NAME ## TextureClipmapImage(int x,int y,int width,int height,Image &image) const { \
	TextureClipmap *c = clipmap("get" #NAME "TextureClipmapImage",FIELD); \
	return (c) ? c->getImage(x,y,width,height,image) : 0; \
} \
int ObjectTerrain::set ## NAME ## TextureClipmapImage(int x,int y,Image &image) const { \
	TextureClipmap *c = clipmap("set" #NAME "TextureClipmapImage",FIELD); \
	return (c) ? c->setImage(x,y,image) : 0; \
} \
int ObjectTerrain::save ## NAME ## TextureClipmap() const { \
	TextureClipmap *c = clipmap("save" #NAME "TextureClipmap",FIELD); \
	return (c) ? c->save(FIELD ## _name.get()) : 0; \
}

DECLARE_CLIPMAP_EDITS(Mask,mask_texture_clipmap)
DECLARE_CLIPMAP_EDITS(Diffuse,diffuse_texture_clipmap)
DECLARE_CLIPMAP_EDITS(Normal,normal_texture_clipmap)

#undef DECLARE_CLIPMAP_EDITS

/******************************************************************************\
*
* Persistence
*
\******************************************************************************/

/*
 */
int ObjectTerrain::loadWorld(const Xml *xml) {
	const Xml *x = (xml->isChild("terrain")) ? xml->getChild("terrain") : nullptr;
	if(x == nullptr) {
		Log::error("ObjectTerrain::loadWorld(): can't find terrain node\n");
		return 0;
	}
	set_terrain(x->getData().get());
	set_material();
	if(xml->isChild("threshold")) setThreshold(xml->getChild("threshold")->getFloatData());
	if(xml->isChild("lod_distance")) setLodDistance(xml->getChild("lod_distance")->getFloatData());
	if(xml->isChild("diffuse_texture")) setDiffuseTextureName(xml->getChild("diffuse_texture")->getData().get());
	if(xml->isChild("normal_texture")) setNormalTextureName(xml->getChild("normal_texture")->getData().get());
	if(xml->isChild("specular_texture")) setSpecularTextureName(xml->getChild("specular_texture")->getData().get());
	if(xml->isChild("mask_texture_clipmap")) setMaskTextureClipmapName(xml->getChild("mask_texture_clipmap")->getData().get());
	if(xml->isChild("diffuse_texture_clipmap")) setDiffuseTextureClipmapName(xml->getChild("diffuse_texture_clipmap")->getData().get());
	if(xml->isChild("normal_texture_clipmap")) setNormalTextureClipmapName(xml->getChild("normal_texture_clipmap")->getData().get());
	return Object::loadWorld(xml);
}

int ObjectTerrain::saveWorld(Xml *xml) const {
	Terrain *t = terrain.get();
	xml->addChild("terrain")->setData(terrain_name.get());
	xml->addChild("threshold")->setFloatData((t) ? t->getThreshold() : 1.0f);
	xml->addChild("lod_distance")->setFloatData((t) ? t->getLodDistance() : 1e8f);
	if(diffuse_texture_name.size()) xml->addChild("diffuse_texture")->setData(diffuse_texture_name.get());
	if(normal_texture_name.size()) xml->addChild("normal_texture")->setData(normal_texture_name.get());
	if(specular_texture_name.size()) xml->addChild("specular_texture")->setData(specular_texture_name.get());
	if(mask_texture_clipmap_name.size()) xml->addChild("mask_texture_clipmap")->setData(mask_texture_clipmap_name.get());
	if(diffuse_texture_clipmap_name.size()) xml->addChild("diffuse_texture_clipmap")->setData(diffuse_texture_clipmap_name.get());
	if(normal_texture_clipmap_name.size()) xml->addChild("normal_texture_clipmap")->setData(normal_texture_clipmap_name.get());
	return Object::saveWorld(xml);
}

/*
 */
int ObjectTerrain::saveState(const Stream &stream) const {
	Terrain *t = terrain.get();
	stream.writeString(terrain_name.get());
	stream.writeFloat((t) ? t->getThreshold() : 1.0f);
	stream.writeFloat((t) ? t->getLodDistance() : 1e8f);
	const String *names[6] = { &diffuse_texture_name, &normal_texture_name, &specular_texture_name, &mask_texture_clipmap_name, &diffuse_texture_clipmap_name, &normal_texture_clipmap_name };
	for(int i = 0; i < 6; i++) {
		if(names[i]->size()) {
			stream.writeUChar(1);
			stream.writeString(names[i]->get());
		} else {
			stream.writeUChar(0);
		}
	}
	return Object::saveState(stream);
}

int ObjectTerrain::restoreState(const Stream &stream) {
	String name = stream.readString();
	set_terrain(name.get());
	set_material();
	float threshold = stream.readFloat();
	float lod_distance = stream.readFloat();
	if(terrain.get()) {
		terrain.get()->setThreshold(threshold);
		terrain.get()->setLodDistance(lod_distance);
	}
	for(int i = 0; i < 6; i++) {
		if(stream.readUChar() == 0) continue;
		String value = stream.readString();
		switch(i) {
			case 0: setDiffuseTextureName(value.get()); break;
			case 1: setNormalTextureName(value.get()); break;
			case 2: setSpecularTextureName(value.get()); break;
			case 3: setMaskTextureClipmapName(value.get()); break;
			case 4: setDiffuseTextureClipmapName(value.get()); break;
			default: setNormalTextureClipmapName(value.get()); break;
		}
	}
	return Object::restoreState(stream);
}

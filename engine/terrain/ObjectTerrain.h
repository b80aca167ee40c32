/* ObjectTerrain: one placement of a shared terrain (node type 26).
 *
 * The terrain is a named resource shared by every object naming its file,
 * with its threshold and LOD distance; the object adds the surface textures,
 * the clip-maps, its material callback and the per-pass clipping cache. The
 * terrain's frame is the object's local frame.
 *
 *   ObjectTerrain.cpp         construction, access, textures, persistence
 *   ObjectTerrainRender.cpp   update, passes, texture parameters, queries
 */

#ifndef __VELMORA_OBJECT_TERRAIN_H__
#define __VELMORA_OBJECT_TERRAIN_H__

#include "base/String.h"
#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "objects/Object.h"
#include "render/RenderManager.h"

// Places a terrain in the world as an Object and forwards height, hole, threshold and LOD calls to
// the shared Terrain behind a handle. Textures and clip-maps are kept as a name beside a handle:
// the name is what gets saved, and setting it creates the handle. The named constructor,
// loadWorld() and restoreState() set the terrain and a new material before anything else, because
// threshold and LOD distance are stored in the terrain itself. Calls that find no terrain or
// clip-map log an error and return zero values.
class Terrain;
class TerrainMaterialBase;
class Texture;
class TextureClipmap;
class Image;
class Light;

/*
 */
class VELMORA_API ObjectTerrain : public Object {
	public:
		// Leaves the object without terrain and material until loadWorld() or restoreState()
		// supplies them.
		ObjectTerrain();
		// A null name is stored as an empty string.
		explicit ObjectTerrain(const char *name);
		~ObjectTerrain() override;
		
		Node *clone() const override;
		// The destination needs its terrain already, since threshold and LOD distance are written
		// into it. Textures are passed on by name, so the destination obtains its own handles. The
		// base part is copied last.
		ObjectTerrain *copy(ObjectTerrain *dest) const;
		
		// the terrain
		Terrain *getTerrain() const;
		const char *getTerrainName() const { return terrain_name.get(); }
		// Saves under the name the terrain was created from; returns 0 when there is none.
		int saveTerrain() const;
		int getSizeX() const;
		int getSizeY() const;
		float getStep() const;
		// Without arguments this is the terrain's own height value, not a sample. Between the
		// other two the argument types decide, and a mixed call such as getHeight(1,2.0f) is
		// ambiguous and does not compile.
		float getHeight() const;
		float getHeight(float x,float y) const;
		float getHeight(int x,int y) const;
		// Const because only the shared terrain changes; other objects naming the same file get
		// the new height too.
		void setHeight(int x,int y,float height) const;
		// Gives a zero vector when there is no terrain, so test before normalising.
		vec3 getNormal(float x,float y) const;
		int getHole(float x,float y) const;
		int getHole(int x,int y) const;
		void setHole(int x,int y,int hole) const;
		// Affects every object that shares the terrain, not just this one.
		void setThreshold(float threshold) const;
		float getThreshold() const;
		void setLodDistance(float distance) const;
		float getLodDistance() const;
		
		// surface textures of 4 x 4 tiles
		int setDiffuseTextureName(const char *name);
		const char *getDiffuseTextureName() const { return diffuse_texture_name.get(); }
		int setNormalTextureName(const char *name);
		const char *getNormalTextureName() const { return normal_texture_name.get(); }
		int setSpecularTextureName(const char *name);
		const char *getSpecularTextureName() const { return specular_texture_name.get(); }
		
		// clip-maps
		int setMaskTextureClipmapName(const char *name);
		// Empty after a failed load, so the failed name is not saved with the world.
		const char *getMaskTextureClipmapName() const { return mask_texture_clipmap_name.get(); }
		TextureClipmap *getMaskTextureClipmap() const;
		vec4 getMaskTextureClipmapColor(int x,int y) const;
		void setMaskTextureClipmapColor(int x,int y,const vec4 &color) const;
		int getMaskTextureClipmapImage(int x,int y,int width,int height,Image &image) const;
		// Returns 0 without a clip-map, otherwise the clip-map's own result.
		int setMaskTextureClipmapImage(int x,int y,Image &image) const;
		int saveMaskTextureClipmap() const;
		
		int setDiffuseTextureClipmapName(const char *name);
		const char *getDiffuseTextureClipmapName() const { return diffuse_texture_clipmap_name.get(); }
		TextureClipmap *getDiffuseTextureClipmap() const;
		vec4 getDiffuseTextureClipmapColor(int x,int y) const;
		void setDiffuseTextureClipmapColor(int x,int y,const vec4 &color) const;
		int getDiffuseTextureClipmapImage(int x,int y,int width,int height,Image &image) const;
		int setDiffuseTextureClipmapImage(int x,int y,Image &image) const;
		int saveDiffuseTextureClipmap() const;
		
		int setNormalTextureClipmapName(const char *name);
		const char *getNormalTextureClipmapName() const { return normal_texture_clipmap_name.get(); }
		TextureClipmap *getNormalTextureClipmap() const;
		vec4 getNormalTextureClipmapColor(int x,int y) const;
		void setNormalTextureClipmapColor(int x,int y,const vec4 &color) const;
		int getNormalTextureClipmapImage(int x,int y,int width,int height,Image &image) const;
		int setNormalTextureClipmapImage(int x,int y,Image &image) const;
		int saveNormalTextureClipmap() const;
		
		// Null until a terrain has been set. loadWorld() and restoreState() delete the material
		// and make another, so don't hold on to the pointer across them.
		TerrainMaterialBase *getMaterialCallback() const { return material; }
		
		// Node and Object
		void update(float ifps) override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		// Returns 0 without loading the base part when the terrain element is missing; the other
		// elements are optional.
		int loadWorld(const Xml *xml) override;
		// Without a terrain it writes a threshold of 1 and a LOD distance of 1e8.
		int saveWorld(Xml *xml) const override;
		// The stream has no keys, so order is everything: terrain name, threshold, LOD distance,
		// then six names, each led by a byte that is 1 if a name follows and 0 if not.
		int saveState(const Stream &stream) const override;
		// Reads both floats even when no terrain could be made, which keeps the stream in step for
		// the names after them.
		int restoreState(const Stream &stream) override;
		int getNumSurfaces() const override;
		const char *getSurfaceName(int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const override;
		int getSolidIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const override;
		int getNumTriangles(int surface) const override;
		const BoundBox &getBoundBox(int surface) const override;
		const BoundSphere &getBoundSphere(int surface) const override;
		int render(int pass,ObjectSurface *surface) override;
		int render(int pass,const Light *light,ObjectSurface *surface) override;
		int render(int pass,const BoundSphere &bs,ObjectSurface *surface) override;
		int hasShadow() const override { return 1; }
		int renderShadow(int pass,ObjectSurface *surface) override;
		int renderShadow(int pass,const Light *light,ObjectSurface *surface) override;
		int renderShadow(int pass,const BoundSphere &bs,ObjectSurface *surface) override;
		
		// per pass: hand the material over and clip when the view changed
		int update_terrain(int pass);
		void set_texture_parameters(int pass);
		
	private:
		
		// Without a render manager only the name changes and the handle stays as it was.
		void set_terrain(const char *name);
		void set_material();
		// Clearing with a null or empty name counts as success and returns 1. A failed load logs
		// under the name in func, clears both name and handle and returns 0.
		int set_clipmap(const char *func,String &name,RenderManagedPtr<TextureClipmap> &ptr,const char *value,int flags);
		// The index selects the row of creation flags, and the renderer's texture array setting
		// the column.
		RenderManagedPtr<Texture> create_texture(const char *name,int index);
		int set_texture(String &name,RenderManagedPtr<Texture> &ptr,const char *value,int index);
		// Takes the handle by non-const reference although its callers are const, which compiles
		// only because the clip-map fields are mutable.
		TextureClipmap *clipmap(const char *func,RenderManagedPtr<TextureClipmap> &ptr) const;
		Texture *neutral_texture(int index);
		Terrain *terrain_checked(const char *func) const;
		int render_limited(int pass,const BoundSphere &bs,int textures);
		
		// Saving uses this string and never asks the terrain, so it works without one.
		String terrain_name;
		mutable RenderManagedPtr<Terrain> terrain;
		// Owned by this object: set_material() deletes the old one before making the next, and the
		// destructor deletes the last.
		TerrainMaterialBase *material;
		String diffuse_texture_name;
		mutable RenderManagedPtr<Texture> diffuse_texture;
		String normal_texture_name;
		mutable RenderManagedPtr<Texture> normal_texture;
		String specular_texture_name;
		mutable RenderManagedPtr<Texture> specular_texture;
		String mask_texture_clipmap_name;
		mutable RenderManagedPtr<TextureClipmap> mask_texture_clipmap;
		String diffuse_texture_clipmap_name;
		mutable RenderManagedPtr<TextureClipmap> diffuse_texture_clipmap;
		String normal_texture_clipmap_name;
		mutable RenderManagedPtr<TextureClipmap> normal_texture_clipmap;
		// drawn in place of a surface texture the object lacks
		RenderManagedPtr<Texture> neutral_textures[3];
		BoundBox bound_box;
		// Starts with a radius of -1 around the origin, while the box starts with both corners at
		// zero.
		BoundSphere bound_sphere;
		BoundFrustum frustum;
		Occluder occluder;
		int num_triangles;
		int clipmap_warned;
};

#endif /* __VELMORA_OBJECT_TERRAIN_H__ */

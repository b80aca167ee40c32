/* ObjectDecal: decal geometry laid on one object surface.
 *
 * Belongs to a decal node until the node releases it, then to the object
 * surface it lies on; the destructor takes it out of its owner's list. Holds
 * its material, the shader cache, the life times, the chain links the
 * renderer reads and its vertex and triangle arrays; the projection that
 * fills them joins with the decals module.
 */

#ifndef __VELMORA_OBJECT_DECAL_H__
#define __VELMORA_OBJECT_DECAL_H__

#include "base/Allocator.h"
#include "base/Vector.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

class Decal;
class Object;
class Material;
class Shader;
class Stream;

/*
 */
class VELMORA_API ObjectDecal : public Allocator<ObjectDecal,64> {
	public:
		struct StaticVertex {
			vec3 xyz;
			vec3 normal;
			vec4 texcoord;
		};
		struct DynamicVertex {
			int index;
			vec4 texcoord;
		};
		struct RenderVertex {
			vec3 xyz;
			vec4 texcoord;
			vec3 normal;
			vec4 tangent;
		};
		struct Triangle {
			unsigned short indices[3];
		};
		
		// in no list: the caller appends it
		ObjectDecal();
		ObjectDecal(Object *object,int surface);
		// joins the owner's list: the decal node when given, else the object
		ObjectDecal(Decal *decal,Object *object,int surface,Material *material);
		~ObjectDecal();
		
		Decal *getDecal() const { return decal; }
		void setDecal(Decal *d) { decal = d; }
		Object *getObject() const { return object; }
		int getSurface() const { return surface; }
		Material *getMaterial() const { return material; }
		void setMaterial(Material *m) { material = m; }
		void setLightMask(int mask) { light_mask = mask; }
		int getLightMask() const { return light_mask; }
		
		// once per engine frame; the transform is redone when asked
		void update();
		void setUpdate(int update) { need_update = update; }
		int needUpdate() const { return need_update; }
		int getFrame() const { return frame; }
		
		// cached for the last pass asked
		Shader *getShader(int pass);
		void setShader(Shader *shader);
		
		// game times: created at, visible for, then fading for; a negative
		// life lasts for ever, a negative fade is 0
		void setInitTime(float time) { init_time = time; }
		float getInitTime() const { return init_time; }
		void setLifeTime(float time) { life_time = time; }
		float getLifeTime() const { return life_time; }
		void setFadeTime(float time) { fade_time = (time < 0.0f) ? 0.0f : time; }
		float getFadeTime() const { return fade_time; }
		void setRemove(int remove) { need_remove = remove; }
		int needRemove() const;
		
		int getNumVertex() const { return render_vertices.size(); }
		int getNumTriangles() const { return triangles.size(); }
		
		void setPrev(ObjectDecal *d) { prev = d; }
		ObjectDecal *getPrev() const { return prev; }
		void setNext(ObjectDecal *d) { next = d; }
		ObjectDecal *getNext() const { return next; }
		
		// a copy on another surface, in no list
		ObjectDecal *clone(Object *object,int surface) const;
		
		int saveState(const Stream &stream) const;
		int restoreState(const Stream &stream);
		
	private:
		ObjectDecal(const ObjectDecal&) = delete;
		ObjectDecal &operator=(const ObjectDecal&) = delete;
		
		int light_mask;
		int surface;
		Object *object;
		Decal *decal;
		int frame;
		float init_time;
		float life_time;
		float fade_time;
		int need_update;
		int need_remove;
		Vector<RenderVertex> render_vertices;
		Vector<Triangle> triangles;
		Vector<StaticVertex> static_vertices;
		Vector<DynamicVertex> dynamic_vertices;
		Material *material;
		int pass;
		Shader *shader;
		ObjectDecal *prev;
		ObjectDecal *next;
};

#endif /* __VELMORA_OBJECT_DECAL_H__ */

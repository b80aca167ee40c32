/* ObjectDecal: decal geometry laid on one object surface.
 *
 * Belongs to a decal node or, when made without one, to the object it lies
 * on; the destructor takes it out of its owner's list. For now the material,
 * the shader cache, the life times and the chain links the renderer reads;
 * the geometry joins with the decals module.
 */

#ifndef __VELMORA_OBJECT_DECAL_H__
#define __VELMORA_OBJECT_DECAL_H__

#include "base/Allocator.h"

class Decal;
class Object;
class Material;
class Shader;

/*
 */
class VELMORA_API ObjectDecal : public Allocator<ObjectDecal,64> {
	public:
		// joins the owner's list: the decal node when given, else the object
		ObjectDecal(Decal *decal,Object *object,int surface,Material *material);
		~ObjectDecal();
		
		Decal *getDecal() const { return decal; }
		Object *getObject() const { return object; }
		int getSurface() const { return surface; }
		Material *getMaterial() const { return material; }
		void setMaterial(Material *m) { material = m; }
		
		// cached for the last pass asked
		Shader *getShader(int pass);
		
		// game times: created at, visible for, then fading for; a negative
		// life lasts for ever
		void setInitTime(float time) { init_time = time; }
		float getInitTime() const { return init_time; }
		void setLifeTime(float time) { life_time = time; }
		float getLifeTime() const { return life_time; }
		void setFadeTime(float time) { fade_time = time; }
		float getFadeTime() const { return fade_time; }
		int needRemove() const;
		
		void setPrev(ObjectDecal *d) { prev = d; }
		ObjectDecal *getPrev() const { return prev; }
		void setNext(ObjectDecal *d) { next = d; }
		ObjectDecal *getNext() const { return next; }
		
	private:
		ObjectDecal(const ObjectDecal&) = delete;
		ObjectDecal &operator=(const ObjectDecal&) = delete;
		
		Decal *decal;
		Object *object;
		int surface;
		Material *material;
		int pass;
		Shader *shader;
		float init_time;
		float life_time;
		float fade_time;
		ObjectDecal *prev;
		ObjectDecal *next;
};

#endif /* __VELMORA_OBJECT_DECAL_H__ */

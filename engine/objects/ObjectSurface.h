/* ObjectSurface: the per-frame record of one object surface.
 *
 * What the renderer's lists hold and sort: the surface's object, material,
 * geometry number, bounds and transform, refreshed by the object once per
 * engine frame, with the shader cached for the last pass asked and the links
 * of a pass chain.
 */

#ifndef __VELMORA_OBJECT_SURFACE_H__
#define __VELMORA_OBJECT_SURFACE_H__

#include "base/Allocator.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"

class Object;
class Material;
class Property;
class Shader;

/*
 */
class VELMORA_API ObjectSurface : public Allocator<ObjectSurface,64> {
	public:
		enum {
			PASS_NONE = 255,
		};
		
		ObjectSurface(Object *object,int surface);
		~ObjectSurface();
		
		// the shader of a pass; asking another pass looks the material up again
		Shader *getShader(int pass);
		// replaces the cache: the next getShader looks up again
		void setShader(Shader *shader);
		
		// the surface's own copy of its material, made on first use
		Material *getMaterialInherit();
		int hasMaterialInherit() const { return inherit != 0; }
		
		unsigned char type;			// node type of the object
		unsigned char pass;			// pass of the cached shader
		unsigned char create;		// the object builds geometry per frame
		unsigned char shadow;
		unsigned short surface;
		Object *object;
		int frame;					// engine frame of the last refresh
		Material *material;
		Property *property;
		int resource;				// number of the geometry drawn
		Shader *shader;
		ObjectSurface *prev;		// pass chain
		ObjectSurface *next;
		int world_render;
		mat4 transform;
		BoundBox bound_box;
		BoundSphere bound_sphere;
		
	private:
		ObjectSurface(const ObjectSurface&) = delete;
		ObjectSurface &operator=(const ObjectSurface&) = delete;
		
		Material *inherit;			// owned copy, or null
};

#endif /* __VELMORA_OBJECT_SURFACE_H__ */

/* ObjectSurface: the render record of one object surface.
 *
 * What the renderer's lists, the shadow passes, physics and decals hold for
 * one surface: its object and index, the comparison material, property and
 * geometry key refreshed once per engine frame, the shader of the last pass
 * asked, the links of a pass chain, and the surface's world transform rows
 * and bounds, recomputed after every move of the object.
 */

#ifndef __VELMORA_OBJECT_SURFACE_H__
#define __VELMORA_OBJECT_SURFACE_H__

#include "base/Base.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Mat4.h"
#include "math/Vec4.h"

class Object;
class Material;
class Property;
class Shader;
class WorldSector;

/*
 */
class VELMORA_API ObjectSurface {
	public:
		// the record of a surface of an object
		ObjectSurface(Object *object,int surface);
		// an empty record: spare capacity of the object's vector
		ObjectSurface();
		~ObjectSurface();
		
		// copies everything but the shader cache and the chain links
		ObjectSurface &operator=(const ObjectSurface &s);
		
		// the once-a-frame refresh; Object::getObjectSurface runs it
		void update();
		
		// the shader of a pass, asked of the material once per pass change
		Shader *getShader(int pass);
		// a shader chosen by the renderer; the next getShader asks again
		void setShader(Shader *shader);
		
		// the surface's own sector, else the object's, else null
		WorldSector *getWorldSector() const;
		
		// the world light's pass reads the world-shadow flags
		int getCastShadow(int pass) const;
		int getReceiveShadow(int pass) const;
		
		int isMaterialInherited() const;
		int isPropertyInherited() const;
		// the object's own copy for this surface; the rest of the frame
		// works on it
		Material *getMaterialInherit();
		Property *getPropertyInherit();
		
		// transform rows and world bounds after a move
		void updatePosition();
		
		// the object draws this surface and the chained ones after it;
		// returns how many
		int render(int pass);
		
		signed char type;			// node type of the object
		signed char pass;			// pass of the cached shader, -1 none
		unsigned char has_create;
		unsigned char has_shadow;
		short surface;
		Object *object;
		int frame;					// engine frame of the last refresh, -1 forces one
		Material *material;			// comparison material
		Property *property;
		int resource;				// geometry key
		Shader *shader;
		ObjectSurface *prev;		// pass chain
		ObjectSurface *next;
		unsigned char world_render;
		vec4 transform[3];			// rows 0..2 of the world transform
		BoundBox bound_box;
		BoundSphere bound_sphere;
		
	private:
		ObjectSurface(const ObjectSurface&) = delete;
};

#endif /* __VELMORA_OBJECT_SURFACE_H__ */

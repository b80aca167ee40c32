/* Object: the renderable node (types 22 to 38).
 *
 * An object may carry a physics body, which it owns; the spatial trees widen
 * the object's bounds by the body's, and the node base reads the body's
 * velocities and skips the object while physics writes its transform.
 */

#ifndef __VELMORA_OBJECT_H__
#define __VELMORA_OBJECT_H__

#include "math/Vec4.h"
#include "world/Node.h"

class Body;
class BodyRigid;
class Material;
class Property;

/*
 */
class VELMORA_API Object : public Node {
	public:
		explicit Object(int type);
		virtual ~Object();
		
		// the body is owned; a new one replaces and deletes the old one
		void setBody(Body *body);
		Body *getBody() const { return body; }
		BodyRigid *getBodyRigid() const;
		
		// surfaces, with the per-surface settings the world's queries read;
		// an object class overrides them with its own surfaces
		using Node::isEnabled;
		using Node::getProperty;
		virtual int getNumSurfaces() const { return 0; }
		virtual const char *getSurfaceName(int surface) const { return 0; }
		virtual int isEnabled(int surface) const { return 0; }
		virtual int getIntersection(int surface) const { return 0; }
		virtual int getIntersectionMask(int surface) const { return 0; }
		virtual Material *getMaterial(int surface) const { return 0; }
		virtual Property *getProperty(int surface) const { return 0; }
		virtual int isLodEnabled(int surface) const { return 1; }
		// the sector of a surface, for objects filed surface by surface
		using Node::getWorldSector;
		virtual WorldSector *getWorldSector(int surface) const { return 0; }
		virtual void setWorldSector(WorldSector *sector,int surface) { }
		// chooses the levels of detail for a viewer position
		virtual void updateLods(const vec3 &position) { }
		
		// the candidate surfaces of an object-space segment, in order
		virtual int getCollision(const vec3 &p0,const vec3 &p1,Vector<int> &surfaces) const;
		// whether the segment meets the surface
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,int surface) const { return 0; }
		// the nearest hit: point, triangle plane and triangle index
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const { return 0; }
		// the nearest hit: point, interpolated normal and texture coordinates
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const { return 0; }
		
	private:
		Body *body;
};

#endif /* __VELMORA_OBJECT_H__ */

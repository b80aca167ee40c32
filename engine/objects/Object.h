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

class BoundFrustum;
class Body;
class BodyRigid;
class Material;
class ObjectDecal;
class ObjectImpostor;
class ObjectSurface;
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
		virtual void setWorldSector(WorldSector *sector,int surface) { }
		// chooses the levels of detail for a viewer position, of every
		// surface or of one
		virtual void updateLods(const vec3 &position) { }
		virtual void updateLods(const vec3 &position,int surface) { }
		
		// what the renderer reads per surface: the sector holding the
		// surface (null when none), the reflection mask, the world bounds
		virtual WorldSector *getWorldSector(int surface) const { return 0; }
		virtual int getReflectionMask(int surface) const { return 1; }
		virtual const BoundBox &getWorldBoundBox(int surface) const { return getWorldBoundBox(); }
		virtual const BoundSphere &getWorldBoundSphere(int surface) const { return getWorldBoundSphere(); }
		using Node::getWorldBoundBox;
		using Node::getWorldBoundSphere;
		using Node::getWorldSector;
		// the surfaces whose bounds meet a frustum in object space
		virtual int getCollision(const BoundFrustum &frustum,Vector<int> &surfaces) const;
		
		// the surface record, refreshed on the first call of an engine frame
		ObjectSurface *getObjectSurface(int surface);
		
		// decals made on the object's surfaces without a decal node; owned
		int getNumObjectDecals(int surface) const;
		ObjectDecal *getObjectDecal(int num,int surface) const;
		void addObjectDecal(ObjectDecal *decal) { decals.append(decal); }
		void removeObjectDecal(ObjectDecal *decal);
		
		// camera distance stamped by the renderer for the frame
		void setRenderDistance(float distance) { render_distance = distance; }
		float getRenderDistance() const { return render_distance; }
		
		// the impostor record is owned; a new one deletes the old one
		void setObjectImpostor(ObjectImpostor *impostor);
		ObjectImpostor *getObjectImpostor() const { return impostor; }
		
		// draw order of transparent surfaces and their camera distance
		virtual int getOrder(const vec3 &camera,int surface) const { return 0; }
		virtual int getSequence(const vec3 &camera,int surface) const { return 0; }
		virtual float getDistance(const vec3 &camera,int surface) const;
		
		// per-frame geometry: create builds it for the surface and the
		// chained surfaces after it and returns how many it handled
		virtual int hasCreate() const { return 0; }
		virtual int create(ObjectSurface *surface) { return 1; }
		// the number of the geometry a surface draws
		virtual int getResource(int surface) const { return getID(); }
		// draws the surface and chained ones, returns how many
		virtual int render(int pass,ObjectSurface *surface) { return 1; }
		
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
		float render_distance;
		ObjectImpostor *impostor;
		Vector<ObjectSurface*> surface_records;
		Vector<ObjectDecal*> decals;
};

#endif /* __VELMORA_OBJECT_H__ */

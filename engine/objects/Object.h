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
		using Node::setEnabled;
		using Node::getParent;
		using Node::setParent;
		using Node::getProperty;
		using Node::setProperty;
		using Node::getPropertyName;
		virtual int getNumSurfaces() const { return 0; }
		virtual const char *getSurfaceName(int surface) const { return 0; }
		// the first surface of that exact name, -1 when none
		virtual int findSurface(const char *name) const;
		
		// the settings of one surface
		struct Surface {
			Surface();
			void reset();
			unsigned char enabled;
			unsigned char hidden;
			int parent;
			int flags;
			int light_mask;
			int decal_mask;
			int intersection_mask;
			int collision_mask;
			int reflection_mask;
			short lod_min_parent;
			short lod_max_parent;
			float lod_min_distance;
			float lod_max_distance;
			unsigned char lod_enabled;
			unsigned char material_inherited;
			unsigned char property_inherited;
			Material *material;
			Property *property;
			WorldSector *sector;
		};
		enum {
			FLAG_DECAL = 1 << 0,
			FLAG_CAST_SHADOW = 1 << 1,
			FLAG_RECEIVE_SHADOW = 1 << 2,
			FLAG_CAST_WORLD_SHADOW = 1 << 3,
			FLAG_RECEIVE_WORLD_SHADOW = 1 << 4,
			FLAG_INTERSECTION = 1 << 5,
			FLAG_COLLISION = 1 << 6,
			FLAG_ALL = 127,
		};
		
		// a subclass runs it whenever its surface count may have changed:
		// every surface goes back to its defaults
		void update_surfaces();
		// the number of settings records; getNumSurfaces after update_surfaces
		int getNumSurfaceRecords() const { return surfaces.size(); }
		
		// per-surface settings; indices outside the records are ignored by
		// setters and read as defaults by getters
		void setEnabled(int enable,int surface);
		virtual int isEnabled(int surface) const;
		void setHidden(int hidden,int surface);
		int isHidden(int surface) const;
		void setParent(int parent,int surface);
		int getParent(int surface) const;
		void setDecal(int enable,int surface) { set_flag(FLAG_DECAL,enable,surface); }
		int getDecal(int surface) const { return get_flag(FLAG_DECAL,surface); }
		void setCastShadow(int enable,int surface) { set_flag(FLAG_CAST_SHADOW,enable,surface); }
		int getCastShadow(int surface) const { return get_flag(FLAG_CAST_SHADOW,surface); }
		void setReceiveShadow(int enable,int surface) { set_flag(FLAG_RECEIVE_SHADOW,enable,surface); }
		int getReceiveShadow(int surface) const { return get_flag(FLAG_RECEIVE_SHADOW,surface); }
		void setCastWorldShadow(int enable,int surface) { set_flag(FLAG_CAST_WORLD_SHADOW,enable,surface); }
		int getCastWorldShadow(int surface) const { return get_flag(FLAG_CAST_WORLD_SHADOW,surface); }
		void setReceiveWorldShadow(int enable,int surface) { set_flag(FLAG_RECEIVE_WORLD_SHADOW,enable,surface); }
		int getReceiveWorldShadow(int surface) const { return get_flag(FLAG_RECEIVE_WORLD_SHADOW,surface); }
		void setIntersection(int enable,int surface) { set_flag(FLAG_INTERSECTION,enable,surface); }
		virtual int getIntersection(int surface) const;
		void setCollision(int enable,int surface) { set_flag(FLAG_COLLISION,enable,surface); }
		int getCollision(int surface) const { return get_flag(FLAG_COLLISION,surface); }
		int getSurfaceFlags(int surface) const;
		void setLightMask(int mask,int surface);
		int getLightMask(int surface) const;
		void setDecalMask(int mask,int surface);
		int getDecalMask(int surface) const;
		void setIntersectionMask(int mask,int surface);
		virtual int getIntersectionMask(int surface) const;
		void setCollisionMask(int mask,int surface);
		int getCollisionMask(int surface) const;
		void setReflectionMask(int mask,int surface);
		
		// levels of detail; a negative parent is stored as 0
		void setLodMinParent(int parent,int surface);
		int getLodMinParent(int surface) const;
		void setLodMaxParent(int parent,int surface);
		int getLodMaxParent(int surface) const;
		void setLodMinDistance(float distance,int surface);
		float getLodMinDistance(int surface) const;
		void setLodMaxDistance(float distance,int surface);
		float getLodMaxDistance(int surface) const;
		int isLodUsed() const { return lod_used; }
		int isLodObject() const { return lod_object; }
		virtual float getMinDistance() const;
		virtual float getMaxDistance() const;
		
		// materials and properties: library ones are shared, an inherited
		// copy belongs to this surface of this object
		void setMaterial(const char *name,int surface);
		void setMaterial(const char *name,const char *pattern);
		virtual Material *getMaterial(int surface) const;
		const char *getMaterialName(int surface) const;
		int isMaterialInherited(int surface) const;
		Material *getMaterialInherit(int surface);
		void setProperty(const char *name,int surface);
		void setProperty(const char *name,const char *pattern);
		virtual Property *getProperty(int surface) const;
		const char *getPropertyName(int surface) const;
		int isPropertyInherited(int surface) const;
		Property *getPropertyInherit(int surface);
		
		// run before a material or property goes: no surface may keep it
		// or a direct child of it
		static void clearObjectMaterial(Material *material);
		static void clearObjectProperty(Property *property);
		static void clearObjectReflections();
		
		virtual int isLodEnabled(int surface) const;
		// the sector of a surface, for objects filed surface by surface
		virtual void setWorldSector(WorldSector *sector,int surface);
		// chooses the levels of detail for a viewer position, of every
		// surface or of one
		virtual void updateLods(const vec3 &position);
		virtual void updateLods(const vec3 &position,int surface);
		
		// what the renderer reads per surface: the sector holding the
		// surface (null when none), the reflection mask, the world bounds
		virtual WorldSector *getWorldSector(int surface) const;
		virtual int getReflectionMask(int surface) const;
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
		// the occlusion-query volume: whether there is one, and its drawing
		virtual int hasQuery() const { return 0; }
		virtual void renderQuery() { }
		
		// the candidate surfaces of an object-space segment, in order
		virtual int getCollision(const vec3 &p0,const vec3 &p1,Vector<int> &surfaces) const;
		// whether the segment meets the surface
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,int surface) const { return 0; }
		// the nearest hit: point, triangle plane and triangle index
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const { return 0; }
		// the nearest hit: point, interpolated normal and texture coordinates
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const { return 0; }
		
	protected:
		// recomputes the level-of-detail summary of the surfaces
		void update_lods();
		
	private:
		void set_flag(int flag,int enable,int surface);
		int get_flag(int flag,int surface) const;
		void release_surfaces();
		float get_lod_distance(const vec3 &camera,int surface,int level,float object_distance) const;
		
		Body *body;
		float render_distance;
		ObjectImpostor *impostor;
		Vector<ObjectSurface*> surface_records;
		Vector<ObjectDecal*> decals;
		unsigned char lod_used;
		unsigned char lod_object;
		float min_distance;
		float max_distance;
		Vector<Surface> surfaces;
};

#endif /* __VELMORA_OBJECT_H__ */

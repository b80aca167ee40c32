/* Object: the renderable node (types 22 to 38).
 *
 * An object keeps, per surface, one settings record (Object::Surface) and one
 * render record (ObjectSurface), in surface order; the subclass decides how
 * many surfaces there are and what they are called. The object owns its
 * physics body, its impostor record, its inherited material and property
 * copies and the object decals released onto its surfaces.
 *
 * Per-surface accessors take the surface index last; indices outside the
 * records are ignored by setters and read as defaults by getters.
 *
 * Object.cpp             construction, settings, levels of detail,
 *                        materials and properties, clean-up walks
 * ObjectPlacement.cpp    sector placement, queries, decal lists, links,
 *                        transform changes, the occlusion query
 * ObjectPersistence.cpp  world element, saved state, hierarchy, copy
 */

#ifndef __VELMORA_OBJECT_H__
#define __VELMORA_OBJECT_H__

#include <atomic>

#include "base/VectorStack.h"
#include "math/Vec4.h"
#include "objects/ObjectSurface.h"
#include "world/Node.h"

class BoundFrustum;
class Body;
class BodyRigid;
class Light;
class Material;
class ObjectDecal;
class ObjectImpostor;
class Property;

/*
 */
class VELMORA_API Object : public Node {
	public:
		explicit Object(int type);
		~Object() override;
		
		// the settings of one surface
		struct Surface {
			Surface();
			// the defaults; the decal list keeps its storage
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
			Vector<ObjectDecal*> object_decals;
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
		enum {
			MAX_SURFACES = 32767,
		};
		
		/////////////////////////////////
		// the node's operations
		/////////////////////////////////
		
		using Node::getWorldBoundBox;
		using Node::getWorldBoundSphere;
		using Node::getWorldSector;
		using Node::isEnabled;
		using Node::setEnabled;
		using Node::getParent;
		using Node::setParent;
		using Node::getProperty;
		using Node::setProperty;
		using Node::getPropertyName;
		
		// the object-level limits when every surface measures to the object
		float getMinDistance() const override;
		float getMaxDistance() const override;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		int saveHierarchy(const Stream &stream) const override;
		int restoreHierarchy(const Stream &stream) override;
		
		// a subclass gives the target its geometry first
		Object *copy(Object *target) const;
		
		/////////////////////////////////
		// the object's own operations
		/////////////////////////////////
		
		virtual int getNumSurfaces() const { return 0; }
		// the first surface of that exact name, -1 when none
		virtual int findSurface(const char *name) const;
		virtual const char *getSurfaceName(int surface) const { return nullptr; }
		// groups surfaces drawn from the same geometry
		virtual int getResource(int surface) const { return getID(); }
		// draw order of transparent surfaces and their camera distance
		virtual int getOrder(const vec3 &camera,int surface) const { return 0; }
		virtual int getSequence(const vec3 &camera,int surface) const { return 0; }
		virtual float getDistance(const vec3 &camera,int surface) const;
		
		// the surfaces whose object-space boxes meet a shape given in object
		// space, in surface order; 1 when any
		virtual int getCollision(const BoundBox &box,Vector<int> &surfaces) const;
		virtual int getCollision(const BoundSphere &sphere,Vector<int> &surfaces) const;
		virtual int getCollision(const BoundFrustum &frustum,Vector<int> &surfaces) const;
		virtual int getCollision(const vec3 &p0,const vec3 &p1,Vector<int> &surfaces) const;
		// whether the segment meets the surface
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,int surface) const { return 0; }
		// the nearest hit: point, triangle plane and triangle index
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const { return 0; }
		// the same with the surface's holes filled, as the editor picks it
		virtual int getSolidIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const {
			return getIntersection(p0,p1,point,plane,triangle,surface);
		}
		// the nearest hit: point, interpolated normal and texture coordinates
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const { return 0; }
		virtual int getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface) { return 0; }
		virtual int getNumTriangles(int surface) const { return 0; }
		
		// object-space bounds of a surface (world space when isWorldBounds);
		// classes with surface geometry give their own
		virtual const BoundBox &getBoundBox(int surface) const { return getBoundBox(); }
		virtual const BoundSphere &getBoundSphere(int surface) const { return getBoundSphere(); }
		using Node::getBoundBox;
		using Node::getBoundSphere;
		// the world bounds kept in the surface's render record
		virtual const BoundBox &getWorldBoundBox(int surface) const;
		virtual const BoundSphere &getWorldBoundSphere(int surface) const;
		
		// per-frame geometry: create builds it for the surface and the
		// chained surfaces after it and returns how many it handled
		virtual int hasCreate() const { return 0; }
		virtual int create(ObjectSurface *surface) { return 1; }
		// 1 when the object draws in world space
		virtual int isWorldRender() const { return 0; }
		virtual int isEmptyRender(const Light *light,ObjectSurface *surface) { return 0; }
		virtual int isEmptyRender(const BoundSphere &bs,ObjectSurface *surface) { return 0; }
		// draws the surface and chained ones, returns how many
		virtual int render(int pass,ObjectSurface *surface) { return 1; }
		virtual int render(int pass,const Light *light,ObjectSurface *surface) { return render(pass,surface); }
		virtual int render(int pass,const BoundSphere &bs,ObjectSurface *surface) { return render(pass,surface); }
		virtual int hasShadow() const { return 0; }
		virtual int renderShadow(int pass,ObjectSurface *surface) { return 1; }
		virtual int renderShadow(int pass,const Light *light,ObjectSurface *surface) { return renderShadow(pass,surface); }
		virtual int renderShadow(int pass,const BoundSphere &bs,ObjectSurface *surface) { return renderShadow(pass,surface); }
		// occlusion queries draw the bound box
		virtual int hasQuery() const { return 0; }
		virtual int renderQuery();
		
		/////////////////////////////////
		// surfaces
		/////////////////////////////////
		
		// a subclass runs it whenever its surface count may have changed:
		// every surface goes back to its defaults
		void update_surfaces();
		// the number of settings records; getNumSurfaces after update_surfaces
		int getNumSurfaceRecords() const { return surfaces.size(); }
		
		void setEnabled(int enable,int surface);
		virtual int isEnabled(int surface) const;
		void setHidden(int hidden,int surface);
		int isHidden(int surface) const;
		// a parent outside -1 .. count - 1 is stored as -1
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
		virtual int getReflectionMask(int surface) const;
		
		/////////////////////////////////
		// levels of detail
		/////////////////////////////////
		
		// a negative parent is stored as 0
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
		// chooses the levels of detail for a viewer position, of every
		// surface or of one
		virtual void updateLods(const vec3 &position);
		virtual void updateLods(const vec3 &position,int surface);
		virtual int isLodEnabled(int surface) const;
		
		/////////////////////////////////
		// materials and properties
		/////////////////////////////////
		
		// library ones are shared, an inherited copy belongs to this surface
		// of this object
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
		
		/////////////////////////////////
		// sectors and render records
		/////////////////////////////////
		
		// the sector of a surface, for objects filed surface by surface;
		// sectors set it when they take or drop a surface
		virtual void setWorldSector(WorldSector *sector,int surface);
		virtual WorldSector *getWorldSector(int surface) const;
		
		// the render record, refreshed on the first call of an engine frame
		ObjectSurface *getObjectSurface(int surface);
		// -1 forces the refresh at the next getObjectSurface
		void setObjectSurfaceFrame(int frame,int surface);
		int getObjectSurfaceFrame(int surface) const;
		
		/////////////////////////////////
		// object decals
		/////////////////////////////////
		
		// under the object's spin lock; the list owns its decals
		void addObjectDecal(ObjectDecal *decal,int surface);
		void removeObjectDecal(ObjectDecal *decal,int surface);
		int getNumObjectDecals(int surface) const;
		// refreshed for the frame
		ObjectDecal *getObjectDecal(int num,int surface) const;
		// every decal redoes its transform at its next refresh
		void updateObjectDecals();
		
		/////////////////////////////////
		// links
		/////////////////////////////////
		
		// attaches a body (null detaches; the old one is not deleted); with
		// link 1 the body also leaves its previous object
		void setBody(Body *body,int link = 1);
		Body *getBody() const { return body; }
		BodyRigid *getBodyRigid() const;
		// the body as the world sees it, which does not include the physics:
		// its enabled state follows the node's, its bounds widen the node's
		// (null without a body), and a rigid one moves it (zero without one)
		void updateBodyEnabled();
		int isBodyFlush() const;
		const BoundSphere *getBodyBoundSphere() const;
		const BoundBox *getBodyBoundBox() const;
		vec3 getBodyLinearVelocity() const;
		vec3 getBodyAngularVelocity() const;
		vec3 getBodyWorldVelocity(const vec3 &point) const;
		// the node takes the body's transform without pushing it back
		void flushBodyTransform();
		
		// the impostor record is owned; a new one deletes the old one
		void setObjectImpostor(ObjectImpostor *impostor);
		ObjectImpostor *getObjectImpostor() const { return impostor; }
		
		// camera distance stamped by the renderer for the frame
		void setRenderDistance(float distance) { render_distance = distance; }
		float getRenderDistance() const { return render_distance; }
		
	protected:
		
		// the world's classes reach the node's update hooks
		friend class WorldPosition;
		friend class WorldSector;
		friend class WorldTrigger;
		
		void update_position() override;
		void update_transform() override;
		
		// files the object, or else each surface, in the sectors that hold
		// it by its bounds or by its centre
		void update_world_sector_bound();
		void update_world_sector_center();
		
		// recomputes the level-of-detail summary of the surfaces
		void update_lods();
		
		// the 8 corners and 36 indices of the query box, in view space
		void get_query_geometry(const mat4 &modelview,vec3 *points,unsigned short *indices) const;
		
		// the plane of a segment hit with a unit normal, the same plane;
		// 0 when its normal has no direction
		static int unit_plane(vec4 &plane);
		
	private:
		
		void set_flag(int flag,int enable,int surface);
		int get_flag(int flag,int surface) const;
		int is_surface(int surface) const { return surface >= 0 && surface < surfaces.size(); }
		void release_surfaces();
		void ensure_surfaces();
		float get_lod_distance(const vec3 &camera,int surface,int level,float object_distance) const;
		void update_world_sector(int center);
		int inside_sector(const WorldSector *sector,int surface,int center) const;
		void lock_decals() const;
		void unlock_decals() const;
		int load_surface(const Xml *xml,int surface,int parent);
		
		Body *body;
		mutable std::atomic<int> object_decal_lock;
		ObjectImpostor *impostor;
		unsigned char lod_used;
		unsigned char lod_object;
		float min_distance;
		float max_distance;
		float render_distance;
		VectorStack<Surface,1,short> surfaces;
		VectorStack<ObjectSurface,1,short> object_surfaces;
};

#endif /* __VELMORA_OBJECT_H__ */

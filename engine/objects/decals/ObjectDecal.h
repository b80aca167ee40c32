/* ObjectDecal: decal geometry laid on one object surface.
 *
 * Belongs to a decal node until the node releases it, then to the object
 * surface it lies on; the destructor takes it out of its owner's list. Holds
 * its material, the shader cache, the life times, the chain links the
 * renderer reads and its vertex and triangle arrays: source vertices in the
 * object's space (static) or as skinned vertex references (dynamic), and the
 * world-space vertices drawn through one shared stream mesh.
 *
 *   ObjectDecal.cpp         - ownership, geometry, life, drawing, state
 *   ObjectDecalWorld.cpp    - the world-file element
 */

#ifndef __VELMORA_OBJECT_DECAL_H__
#define __VELMORA_OBJECT_DECAL_H__

#include "base/Allocator.h"
#include "base/Vector.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "render/RenderResource.h"

class Decal;
class Object;
class Material;
class Shader;
class Stream;
class Xml;
class MeshDynamic;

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
		
		enum {
			// 16-bit indices address no more
			MAX_VERTEX = 65536,
			// a batch of the shared mesh draws early past this
			MAX_BATCH_VERTEX = 8192,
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
		void setInitTime(double time) { init_time = time; }
		double getInitTime() const { return init_time; }
		void setLifeTime(float time) { life_time = time; }
		float getLifeTime() const { return life_time; }
		void setFadeTime(float time) { fade_time = (time < 0.0f) ? 0.0f : time; }
		float getFadeTime() const { return fade_time; }
		void setRemove(int remove) { need_remove = remove; }
		int needRemove() const { return need_remove; }
		
		int getNumVertex() const { return render_vertices.size(); }
		int getNumTriangles() const { return triangles.size(); }
		const RenderVertex *getRenderVertices() const { return render_vertices.get(); }
		const Triangle *getTriangles() const { return triangles.get(); }
		int getNumStaticVertex() const { return static_vertices.size(); }
		int getNumDynamicVertex() const { return dynamic_vertices.size(); }
		
		// a fan over the vertices; a polygon that would pass MAX_VERTEX is left out
		void addStaticPolygon(const StaticVertex *vertices,int count);
		// clipped by the planes in order first (inside: distance above 0)
		void addStaticPolygon(const StaticVertex *vertices,int count,const vec4 *planes,int num_planes);
		void addDynamicPolygon(const DynamicVertex *vertices,int count);
		// world-space vertices from the object's transform (or skinning)
		void updateTransform();
		
		// draws this record and the following ones of its material; returns
		// the number of records drawn
		int render();
		void create_mesh(ObjectDecal *head,MeshDynamic *mesh);
		
		void setPrev(ObjectDecal *d) { prev = d; }
		ObjectDecal *getPrev() const { return prev; }
		void setNext(ObjectDecal *d) { next = d; }
		ObjectDecal *getNext() const { return next; }
		
		// a copy on another surface, in no list
		ObjectDecal *clone(Object *object,int surface) const;
		
		int saveWorld(Xml *xml) const;
		int loadWorld(const Xml *xml);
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
		// the game clock's precision: ages stay exact after days
		double init_time;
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
		RenderManagedPtr<MeshDynamic> mesh;
};

#endif /* __VELMORA_OBJECT_DECAL_H__ */

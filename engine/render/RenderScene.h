/* RenderScene: the visible set of one view.
 *
 * Gathered from the world once per view by the frame renderer, then sorted in
 * place and drawn: the visible object surfaces and decals past the frustum,
 * the sector portals and the occluders, the lights split into deferred and
 * forward ones, the impostors of distant objects and the world light that
 * acts as the sun. The lists do not own what they point to and stay valid
 * until the next gathering. Main thread only.
 */

#ifndef __VELMORA_RENDER_SCENE_H__
#define __VELMORA_RENDER_SCENE_H__

#include "base/Base.h"
#include "base/Vector.h"
#include "math/Vec3.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"

class BoundFrustum;
class Occluder;
class Node;
class Light;
class LightWorld;
class Object;
class ObjectSurface;
class ObjectDecal;
class ObjectImpostor;
class WorldSector;
class RenderRenderer;

/*
 */
class RenderScene {
	public:
		RenderScene();
		virtual ~RenderScene();
		
		// empties the lists and reserves their usual sizes
		void clear();
		
		// the set of a view; the frustum ends as it began
		void getIntersection(BoundFrustum &frustum,Occluder &occluder,const Vector<Node*> &exclude);
		// the set for drawing one node with its hierarchy
		void getIntersection(Node *node);
		
		// splits the gathered surfaces and destroys expired decals
		void update();
		
		// a node's world bounds copied under the world lock: the physics job
		// moves the bounds of its bodies' objects while the frame is drawn
		static BoundBox getWorldBoundBox(const Node *node);
		static BoundSphere getWorldBoundSphere(const Node *node);
		
		// the length of the run of spot lights of one mask at index, up to 4
		int getNumSpotLights(int index) const;
		int getNumDeferredSpotLights(int index) const;
		int getNumForwardSpotLights(int index) const;
		
		int getNumLights() const { return lights.size(); }
		Light *getLight(int num) const { return lights[num]; }
		Vector<Light*> &getLights() { return lights; }
		int getNumDeferredLights() const { return deferred_lights.size(); }
		Light *getDeferredLight(int num) const { return deferred_lights[num]; }
		Vector<Light*> &getDeferredLights() { return deferred_lights; }
		int getNumForwardLights() const { return forward_lights.size(); }
		Light *getForwardLight(int num) const { return forward_lights[num]; }
		Vector<Light*> &getForwardLights() { return forward_lights; }
		int getNumObjects() const { return objects.size(); }
		Object *getObject(int num) const { return objects[num]; }
		Vector<Object*> &getObjects() { return objects; }
		int getNumOpacitySurfaces() const { return opacity_surfaces.size(); }
		ObjectSurface *getOpacitySurface(int num) const { return opacity_surfaces[num]; }
		Vector<ObjectSurface*> &getOpacitySurfaces() { return opacity_surfaces; }
		int getNumTransparentSurfaces() const { return transparent_surfaces.size(); }
		ObjectSurface *getTransparentSurface(int num) const { return transparent_surfaces[num]; }
		Vector<ObjectSurface*> &getTransparentSurfaces() { return transparent_surfaces; }
		int getNumImpostors() const { return impostors.size(); }
		ObjectImpostor *getImpostor(int num) const { return impostors[num]; }
		Vector<ObjectImpostor*> &getImpostors() { return impostors; }
		int getNumDecals() const { return decals.size(); }
		ObjectDecal *getDecal(int num) const { return decals[num]; }
		Vector<ObjectDecal*> &getDecals() { return decals; }
		int getNumSectors() const { return sectors.size(); }
		WorldSector *getSector(int num) const { return sectors[num]; }
		Vector<WorldSector*> &getSectors() { return sectors; }
		Vector<Node*> &getExclude() { return exclude; }
		LightWorld *getLightWorld() const { return light_world; }
		
	private:
		RenderScene(const RenderScene&) = delete;
		RenderScene &operator=(const RenderScene&) = delete;
		
		// the renderer of the view and its camera and reflection
		void begin_view(const vec3 &fallback_camera);
		int is_excluded(Node *node) const;
		
		void add_world(Node *node,Occluder &occluder);
		void add_node(Node *node,BoundFrustum &frustum,Occluder &occluder);
		void add_sector(WorldSector *sector,BoundFrustum &frustum,Occluder &occluder);
		void add_light(Light *light,float distance);
		void add_object(Object *object,const BoundFrustum &frustum,const Occluder &occluder);
		void add_decals(Object *object,int surface);
		void add_hierarchy(Node *node);
		int get_num_spot_lights(const Vector<Light*> &list,int index) const;
		
		int check_reflection_mask(const Light *light) const;
		int check_reflection_mask(Object *object,int surface) const;
		int check_reflection_mask(const ObjectDecal *decal) const;
		
		Vector<Node*> visible;
		Vector<int> surfaces;
		Vector<Light*> lights;
		Vector<Light*> deferred_lights;
		Vector<Light*> forward_lights;
		Vector<Object*> objects;
		Vector<ObjectSurface*> gathered_surfaces;
		Vector<ObjectSurface*> opacity_surfaces;
		Vector<ObjectSurface*> transparent_surfaces;
		Vector<ObjectImpostor*> impostors;
		Vector<ObjectDecal*> decals;
		Vector<WorldSector*> sectors;
		Vector<Node*> exclude;
		LightWorld *light_world;
		RenderRenderer *renderer;
		int reflection;
		int reflection_mask;
		vec3 camera;
};

#endif /* __VELMORA_RENDER_SCENE_H__ */

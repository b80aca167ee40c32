/* ObjectVolumeProj: a light shaft along the object's +Z axis, drawn as
 * camera-facing square slices that grow geometrically, scroll outward with
 * the game time and turn about the shaft.
 *
 * Runs of projected volumes with one material share one streamed mesh and
 * one call.
 */

#ifndef __VELMORA_OBJECT_VOLUME_PROJ_H__
#define __VELMORA_OBJECT_VOLUME_PROJ_H__

#include "objects/Object.h"
#include "objects/volumes/ObjectVolume.h"
#include "render/RenderResource.h"

class MeshDynamic;

/*
 */
class VELMORA_API ObjectVolumeProj : public Object {
	public:
		ObjectVolumeProj();
		ObjectVolumeProj(float size,float radius,float fov);
		virtual ~ObjectVolumeProj();
		
		struct Vertex {
			float xyz[4];			// world position, fade
			float texcoord[4];		// s, t, alpha, slice half-size
		};
		
		// half-size of the first slice, at least 0.001
		void setSize(float size);
		float getSize() const { return size; }
		// length of the shaft
		void setRadius(float radius);
		float getRadius() const { return radius; }
		// opening angle, 10 to 90 degrees
		void setFov(float fov);
		float getFov() const { return fov; }
		// slice spacing relative to the slice, 0.1 to 1
		void setStep(float step);
		float getStep() const { return step; }
		void setVelocity(float velocity) { this->velocity = velocity; }
		float getVelocity() const { return velocity; }
		void setRotation(float rotation) { this->rotation = rotation; }
		float getRotation() const { return rotation; }
		void setVisibleDistance(float distance) { fading.setVisibleDistance(distance); }
		float getVisibleDistance() const { return fading.visible_distance; }
		void setFadeDistance(float distance) { fading.setFadeDistance(distance); }
		float getFadeDistance() const { return fading.fade_distance; }
		void setFadeAttenuation(float attenuation) { fading.setFadeAttenuation(attenuation); }
		float getFadeAttenuation() const { return fading.fade_attenuation; }
		
		// the growth of one slice to the next and the number of slices
		static float getGrowth(float step,float fov);
		static int getNumSlices(float size,float radius,float fov,float step);
		
		virtual const BoundBox &getBoundBox() const { return bound_box; }
		virtual const BoundSphere &getBoundSphere() const { return bound_sphere; }
		
		virtual void renderHandler();
		
		virtual Node *clone() const;
		ObjectVolumeProj *copy(ObjectVolumeProj *dest) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
		virtual int getNumSurfaces() const { return 1; }
		virtual const char *getSurfaceName(int surface) const { return (surface == 0) ? "volume" : 0; }
		virtual int getResource(int surface) const { return 0; }
		virtual int getNumTriangles(int surface) const { return (surface == 0) ? num_triangles : 0; }
		virtual const BoundBox &getBoundBox(int surface) const { return bound_box; }
		virtual const BoundSphere &getBoundSphere(int surface) const { return bound_sphere; }
		
		virtual int isWorldRender() const { return 1; }
		virtual int render(int pass,ObjectSurface *surface);
		virtual int hasQuery() const { return 1; }
		
		float getFade() const;
		void create_mesh(ObjectVolumeProj *drawer,MeshDynamic *mesh);
		
		enum {
			MAX_VERTEX = 8192,
			MAX_SLICES = 1024,
		};
		
	protected:
		// filed among the sectors by the centre of its bounds
		virtual void update_position();
		
	private:
		void init(float size,float radius,float fov);
		void update_bounds();
		MeshDynamic *get_mesh();
		
		float size;
		float radius;
		float fov;
		float step;
		float velocity;
		float rotation;
		ObjectVolume::Fade fading;
		RenderManagedPtr<MeshDynamic> mesh;
		int num_triangles;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_OBJECT_VOLUME_PROJ_H__ */

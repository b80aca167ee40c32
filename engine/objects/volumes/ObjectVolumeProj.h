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
		~ObjectVolumeProj() override;
		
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
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		
		void renderHandler() override;
		
		Node *clone() const override;
		ObjectVolumeProj *copy(ObjectVolumeProj *dest) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		int getNumSurfaces() const override { return 1; }
		const char *getSurfaceName(int surface) const override { return (surface == 0) ? "volume" : nullptr; }
		int getResource(int surface) const override { return 0; }
		int getNumTriangles(int surface) const override { return (surface == 0) ? num_triangles : 0; }
		const BoundBox &getBoundBox(int surface) const override { return bound_box; }
		const BoundSphere &getBoundSphere(int surface) const override { return bound_sphere; }
		
		int isWorldRender() const override { return 1; }
		int render(int pass,ObjectSurface *surface) override;
		int hasQuery() const override { return 1; }
		
		float getFade() const;
		void create_mesh(ObjectVolumeProj *drawer,MeshDynamic *mesh);
		
		enum {
			MAX_VERTEX = 8192,
			MAX_SLICES = 1024,
		};
		
	protected:
		// filed among the sectors by the centre of its bounds
		void update_position() override;
		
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

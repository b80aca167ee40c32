/* ObjectVolumeSphere: an ellipsoid volume drawn as a unit sphere shared by
 * all sphere volumes, with the radii, the ellipsoid's equation and the
 * camera in object space handed to the shader. From inside, the sphere's
 * inner side is drawn.
 */

#ifndef __VELMORA_OBJECT_VOLUME_SPHERE_H__
#define __VELMORA_OBJECT_VOLUME_SPHERE_H__

#include "objects/Object.h"
#include "objects/volumes/ObjectVolume.h"
#include "render/RenderResource.h"

class MeshDynamic;

/*
 */
class VELMORA_API ObjectVolumeSphere : public Object {
	public:
		ObjectVolumeSphere();
		explicit ObjectVolumeSphere(const vec3 &radius);
		~ObjectVolumeSphere() override;
		
		// radii along the object's axes, never below 0
		void setRadius(const vec3 &radius);
		const vec3 &getRadius() const { return radius; }
		void setVisibleDistance(float distance) { fading.setVisibleDistance(distance); }
		float getVisibleDistance() const { return fading.visible_distance; }
		void setFadeDistance(float distance) { fading.setFadeDistance(distance); }
		float getFadeDistance() const { return fading.fade_distance; }
		void setFadeAttenuation(float attenuation) { fading.setFadeAttenuation(attenuation); }
		float getFadeAttenuation() const { return fading.fade_attenuation; }
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		
		void renderHandler() override;
		
		Node *clone() const override;
		ObjectVolumeSphere *copy(ObjectVolumeSphere *dest) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		int getNumSurfaces() const override { return 1; }
		const char *getSurfaceName(int surface) const override { return (surface == 0) ? "volume" : nullptr; }
		int getResource(int surface) const override { return 0; }
		int getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface) override;
		int getNumTriangles(int surface) const override { return (surface == 0) ? num_triangles : 0; }
		const BoundBox &getBoundBox(int surface) const override { return bound_box; }
		const BoundSphere &getBoundSphere(int surface) const override { return bound_sphere; }
		
		int render(int pass,ObjectSurface *surface) override;
		int hasQuery() const override { return 1; }
		
		float getFade() const;
		// 1 when the camera, in object space, counts as inside
		int isInside(const vec3 &camera) const;
		// the unit sphere of the shared mesh
		static void createSphere(MeshDynamic *mesh);
		
		enum {
			// shader parameter cache slots
			SLOT_RADIUS = 173,
			SLOT_ICAMERA_POSITION,
			SLOT_INTERSECTION,
			SLOT_PLANE,
			SLOT_FADE,
		};
		
	private:
		void update_bounds();
		MeshDynamic *get_mesh();
		
		vec3 radius;
		ObjectVolume::Fade fading;
		RenderManagedPtr<MeshDynamic> mesh;
		int num_triangles;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_OBJECT_VOLUME_SPHERE_H__ */

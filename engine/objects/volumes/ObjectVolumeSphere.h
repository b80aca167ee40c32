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
		virtual ~ObjectVolumeSphere();
		
		// radii along the object's axes, never below 0
		void setRadius(const vec3 &radius);
		const vec3 &getRadius() const { return radius; }
		void setVisibleDistance(float distance) { fading.setVisibleDistance(distance); }
		float getVisibleDistance() const { return fading.visible_distance; }
		void setFadeDistance(float distance) { fading.setFadeDistance(distance); }
		float getFadeDistance() const { return fading.fade_distance; }
		void setFadeAttenuation(float attenuation) { fading.setFadeAttenuation(attenuation); }
		float getFadeAttenuation() const { return fading.fade_attenuation; }
		
		virtual const BoundBox &getBoundBox() const { return bound_box; }
		virtual const BoundSphere &getBoundSphere() const { return bound_sphere; }
		
		virtual void renderHandler();
		
		virtual Node *clone() const;
		ObjectVolumeSphere *copy(ObjectVolumeSphere *dest) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
		virtual int getNumSurfaces() const { return 1; }
		virtual const char *getSurfaceName(int surface) const { return (surface == 0) ? "volume" : 0; }
		virtual int getResource(int surface) const { return 0; }
		virtual int getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface);
		virtual int getNumTriangles(int surface) const { return (surface == 0) ? num_triangles : 0; }
		virtual const BoundBox &getBoundBox(int surface) const { return bound_box; }
		virtual const BoundSphere &getBoundSphere(int surface) const { return bound_sphere; }
		
		virtual int render(int pass,ObjectSurface *surface);
		virtual int hasQuery() const { return 1; }
		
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

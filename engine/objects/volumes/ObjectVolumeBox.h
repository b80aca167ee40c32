/* ObjectVolumeBox: a box-shaped volume whose shader needs, for every pixel,
 * the part of the camera ray inside the box.
 *
 * Each draw rebuilds the box in world space so that every vertex carries
 * where the camera ray through it enters and leaves the box. From inside,
 * the rays start at the camera and the box is clipped at 99 % of the far
 * distance and closed there by a cap.
 */

#ifndef __VELMORA_OBJECT_VOLUME_BOX_H__
#define __VELMORA_OBJECT_VOLUME_BOX_H__

#include "objects/Object.h"
#include "objects/volumes/ObjectVolume.h"
#include "render/RenderResource.h"

class MeshDynamic;

/*
 */
class VELMORA_API ObjectVolumeBox : public Object {
	public:
		ObjectVolumeBox();
		explicit ObjectVolumeBox(const vec3 &size);
		~ObjectVolumeBox() override;
		
		struct Vertex {
			float xyz[3];		// position
			float entry[3];		// where the ray through it enters the box
			float exit[3];		// where it leaves
		};
		
		// full extent along the object's axes, never below 0
		void setSize(const vec3 &size);
		const vec3 &getSize() const { return size; }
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
		ObjectVolumeBox *copy(ObjectVolumeBox *dest) const;
		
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
		
		int isWorldRender() const override { return 1; }
		int render(int pass,ObjectSurface *surface) override;
		int hasQuery() const override { return 1; }
		
		float getFade() const;
		// the geometry for a camera in world space, into the mesh; 1 when the
		// camera counts as inside
		int create_mesh(MeshDynamic *mesh,const vec3 &camera,const mat4 &modelview,float znear,float zfar);
		
		enum {
			SLOT_PLANE = 173,
			SLOT_TEXCOORD,
			SLOT_FADE,
		};
		
	private:
		void update_bounds();
		MeshDynamic *get_mesh();
		void create_inside(MeshDynamic *mesh,const vec3 *P,const vec3 &camera,const mat4 &modelview,float zfar);
		void create_outside(MeshDynamic *mesh,const vec3 *P,const vec3 &camera);
		
		vec3 size;
		ObjectVolume::Fade fading;
		RenderManagedPtr<MeshDynamic> mesh;
		int num_triangles;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_OBJECT_VOLUME_BOX_H__ */

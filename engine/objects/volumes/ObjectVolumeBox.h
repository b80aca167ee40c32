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
		virtual ~ObjectVolumeBox();
		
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
		
		virtual const BoundBox &getBoundBox() const { return bound_box; }
		virtual const BoundSphere &getBoundSphere() const { return bound_sphere; }
		
		virtual void renderHandler();
		
		virtual Node *clone() const;
		ObjectVolumeBox *copy(ObjectVolumeBox *dest) const;
		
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
		
		virtual int isWorldRender() const { return 1; }
		virtual int render(int pass,ObjectSurface *surface);
		virtual int hasQuery() const { return 1; }
		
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

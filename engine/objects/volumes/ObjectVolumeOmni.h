/* ObjectVolumeOmni: a light-shaft volume around a rectangle in the object's
 * XY plane, seen from its +Z side.
 *
 * Each draw builds, in world space, the rectangle and a skirt around it
 * turned towards the camera, with the rectangle corner, an intensity and the
 * radius at every vertex; runs of omni volumes with one material share one
 * streamed mesh and one call.
 */

#ifndef __VELMORA_OBJECT_VOLUME_OMNI_H__
#define __VELMORA_OBJECT_VOLUME_OMNI_H__

#include "objects/Object.h"
#include "objects/volumes/ObjectVolume.h"
#include "render/RenderResource.h"

class MeshDynamic;

/*
 */
class VELMORA_API ObjectVolumeOmni : public Object {
	public:
		ObjectVolumeOmni();
		ObjectVolumeOmni(float width,float height,float radius);
		virtual ~ObjectVolumeOmni();
		
		struct Vertex {
			float xyz[3];			// world position
			float corner[3];		// the rectangle corner it belongs to
			float param[2];			// intensity, radius
		};
		
		void setSize(float width,float height);
		float getWidth() const { return width; }
		float getHeight() const { return height; }
		void setRadius(float radius);
		float getRadius() const { return radius; }
		// exponent of the falloff with the viewing angle
		void setAttenuation(float attenuation);
		float getAttenuation() const { return attenuation; }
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
		ObjectVolumeOmni *copy(ObjectVolumeOmni *dest) const;
		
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
		
		// the fade for the current camera
		float getFade() const;
		// adds this volume's geometry to the batch of the drawer
		void create_mesh(ObjectVolumeOmni *drawer,MeshDynamic *mesh);
		
		enum {
			MAX_VERTEX = 8192,
		};
		
	private:
		void init(float width,float height,float radius);
		void update_bounds();
		MeshDynamic *get_mesh();
		
		float width;
		float height;
		float radius;
		float attenuation;
		ObjectVolume::Fade fading;
		RenderManagedPtr<MeshDynamic> mesh;
		int num_triangles;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_OBJECT_VOLUME_OMNI_H__ */

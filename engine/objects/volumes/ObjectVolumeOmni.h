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
		~ObjectVolumeOmni() override;
		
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
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		
		void renderHandler() override;
		
		Node *clone() const override;
		ObjectVolumeOmni *copy(ObjectVolumeOmni *dest) const;
		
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

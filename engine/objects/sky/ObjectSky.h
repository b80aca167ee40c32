/* ObjectSky: a dome lit by the sun's in-scattering, a layer of clouds drawn
 * as camera-facing slices through the shared cloud simulation's 3D image,
 * and the clouds' shadow over what lies under them.
 *
 * Every sky shares one Clouds: the first sky made creates it, the last one
 * gone deletes it, and each sky's update advances it by one phase. The
 * layer is the box of the sky's size about its origin, z its thickness.
 */

#ifndef __VELMORA_OBJECT_SKY_H__
#define __VELMORA_OBJECT_SKY_H__

#include "base/String.h"
#include "objects/Object.h"
#include "render/RenderResource.h"

class Clouds;
class MeshDynamic;

/*
 */
class VELMORA_API ObjectSky : public Object {
	public:
		ObjectSky();
		~ObjectSky() override;
		
		void setSize(const vec3 &size);
		const vec3 &getSize() const { return size; }
		void setHumidity(float humidity);
		float getHumidity() const { return humidity; }
		void setTransition(float transition);
		float getTransition() const { return transition; }
		void setExtinction(float extinction);
		float getExtinction() const { return extinction; }
		int setDensityImageName(const char *name);
		const char *getDensityImageName() const { return density_image_name.get(); }
		void setDensityVelocity(const vec3 &velocity) { density_velocity = velocity; }
		const vec3 &getDensityVelocity() const { return density_velocity; }
		void setDensityLayer(int layer) { density_layer = layer; }
		int getDensityLayer() const { return density_layer; }
		const vec3 &getDensityOffset() const { return density_offset; }
		
		// set by update: a world light with scattering and the scattering pass
		int getScattering() const { return scattering; }
		const vec3 &getSunDirection() const { return sun_direction; }
		
		// the simulation of every sky (null while no sky exists)
		static Clouds *getClouds();
		// allocates the shared simulation on first need
		static void create_clouds();
		
		void update(float ifps) override;
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		
		void renderHandler() override;
		
		Node *clone() const override;
		ObjectSky *copy(ObjectSky *dest) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		int getNumSurfaces() const override { return 3; }
		const char *getSurfaceName(int surface) const override;
		int getOrder(const vec3 &camera,int surface) const override;
		int getNumTriangles(int surface) const override;
		const BoundBox &getBoundBox(int surface) const override { return bound_box; }
		const BoundSphere &getBoundSphere(int surface) const override { return bound_sphere; }
		int isWorldRender() const override { return 1; }
		
		int render(int pass,ObjectSurface *surface) override;
		
		// the scattering inputs of the dome and cloud shaders
		void set_scattering_parameters() const;
		
		// a convex polygon clipped by one plane (inside where dot + w > 0)
		static int clip_polygon(vec3 *out,const vec3 *in,int count,const vec4 &plane);
		// the unit dome: 17 rings of 65 vertices
		static void create_sphere(MeshDynamic *mesh);
		// b of the slice stack for a layer point r.z above the camera's layer frame
		static int get_num_slices(float height,float thickness,int halved);
		// the edge factors of the slices, far to near; their count
		static int get_slice_factors(int b,float *factors);
		
		enum {
			SURFACE_SPHERE = 0,
			SURFACE_CLOUDS,
			SURFACE_SHADOW,
		};
		enum {
			SLOT_0 = 173,
			SLOT_1,
			SLOT_2,
		};
		enum {
			MAX_SLICES = 512 / 2 + 512 + 1,
		};
		
	private:
		void render_sphere();
		void render_clouds();
		void render_shadow();
		
		vec3 size;
		float humidity;
		float transition;
		float extinction;
		String density_image_name;
		vec3 density_velocity;
		vec3 density_offset;
		int density_layer;
		int scattering;
		vec3 sun_direction;
		RenderManagedPtr<MeshDynamic> sphere_mesh;
		RenderManagedPtr<MeshDynamic> clouds_mesh;
		RenderManagedPtr<MeshDynamic> shadow_mesh;
		int triangles[3];
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_OBJECT_SKY_H__ */

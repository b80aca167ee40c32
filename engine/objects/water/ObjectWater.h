/* ObjectWater: an endless water plane through the object's origin, across
 * its Z axis, lifted by four sine waves.
 *
 * The surface is a fixed grid, shared by all water objects, that the shader
 * spreads over the visible water through a projector computed at each draw;
 * the volume is the convex polygons where the view frustum meets the water.
 * A wave (a, b, f, A) lifts the water by A sin((a x - b y + t) f).
 */

#ifndef __VELMORA_OBJECT_WATER_H__
#define __VELMORA_OBJECT_WATER_H__

#include "objects/Object.h"
#include "render/RenderResource.h"

class MeshDynamic;
class RenderState;

/*
 */
class VELMORA_API ObjectWater : public Object {
	public:
		ObjectWater();
		~ObjectWater() override;
		
		void setWave0(const vec4 &wave) { setWave(0,wave); }
		void setWave1(const vec4 &wave) { setWave(1,wave); }
		void setWave2(const vec4 &wave) { setWave(2,wave); }
		void setWave3(const vec4 &wave) { setWave(3,wave); }
		const vec4 &getWave0() const { return waves[0]; }
		const vec4 &getWave1() const { return waves[1]; }
		const vec4 &getWave2() const { return waves[2]; }
		const vec4 &getWave3() const { return waves[3]; }
		void setWave(int num,const vec4 &wave);
		const vec4 &getWave(int num) const { return waves[num & 3]; }
		
		// height of a world point above the waved surface, in object units
		float getHeight(const vec3 &point) const;
		
		void update(float ifps) override;
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		
		void renderHandler() override;
		
		Node *clone() const override;
		ObjectWater *copy(ObjectWater *dest) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		int getNumSurfaces() const override { return 2; }
		const char *getSurfaceName(int surface) const override;
		int getOrder(const vec3 &camera,int surface) const override;
		int getNumTriangles(int surface) const override;
		const BoundBox &getBoundBox(int surface) const override { return bound_box; }
		const BoundSphere &getBoundSphere(int surface) const override { return bound_sphere; }
		
		int render(int pass,ObjectSurface *surface) override;
		int hasQuery() const override { return 1; }
		int renderQuery() override;
		
		// the frustum corners of an inverse view-projection and the crossings
		// of its 12 edges with a plane; the mask of the crossing edges
		static int create_points(const mat4 &ivp,const vec4 &plane,vec3 *corners,vec3 *crossings);
		// one convex polygon of coplanar points as a fan; 0 below 3 points
		static int create_convex(MeshDynamic *mesh,const vec3 *points,int count);
		// the polygons of the water volume seen through the frustum
		static void create_volume(MeshDynamic *mesh,const mat4 &ivp,const vec4 &plane);
		// the per-frame settings of the surface and volume materials
		static void update_materials(Object *object);
		// a grid of n x n cells into a mesh
		static void create_grid(MeshDynamic *mesh,int n);
		// the game time within its day, handed to the shaders as a float
		// that keeps its fraction there
		static double get_wave_time();
		// each wave's time term f t from the whole game time, wrapped to one
		// turn in double: the day time would jump at midnight by 86400 f
		static void get_wave_phases(const vec4 *waves,double *phases);
		// the lift of four waves at an object-space point; phases in double
		static float get_wave_height(const vec4 *waves,const vec3 &point);
		// the waves, the day time and the wrapped phases into the shader
		static void set_wave_parameters(RenderState *state,const vec4 *waves,int waves_slot,int time_slot,int phases_slot);
		
		// the camera-centred frame of the renderer's view
		struct Frame {
			vec3 position;		// the camera
			vec3 direction;		// where it looks
			vec3 up;
			mat4 view;			// rotation only
			mat4 viewprojection;
			mat4 iviewprojection;
			vec3 normal;		// the water plane's normal
			vec4 plane;			// camera-relative water plane (n, d)
			float d;			// height of the camera above the plane
		};
		int get_frame(Frame &frame) const;
		
		enum {
			SLOT_PROJECTION = 173,
			SLOT_POSITION,
			SLOT_PLANE,
			SLOT_DIRECTION,
			SLOT_WAVES,
			SLOT_TIME,
			SLOT_PHASES,
			SLOT_VOLUME_PROJECTION = 180,
			SLOT_VOLUME_PLANE,
		};
		
	private:
		void update_bounds();
		void render_surface(int pass);
		void render_volume();
		
		vec4 waves[4];
		RenderManagedPtr<MeshDynamic> high_grid;
		RenderManagedPtr<MeshDynamic> low_grid;
		RenderManagedPtr<MeshDynamic> volume_mesh;
		int surface_triangles;
		int volume_triangles;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_OBJECT_WATER_H__ */

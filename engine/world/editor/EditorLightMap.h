/* EditorLightMap: the processor bake of direct light into a mesh object's
 * second texture-coordinate set.
 *
 * Every triangle of the chosen surfaces is scan-converted in texel space;
 * each covered texel sums the world's lights reaching the object, with soft
 * shadows from nine segment tests against the world. Covered texels get
 * alpha 255, the rest stay (0, 0, 0, 0).
 */

#ifndef __VELMORA_EDITOR_LIGHT_MAP_H__
#define __VELMORA_EDITOR_LIGHT_MAP_H__

#include "base/Base.h"
#include "base/Vector.h"
#include "math/MathLib.h"

class Image;
class Object;

/*
 */
class VELMORA_API EditorLightMapRender {
	public:
		
		struct Light {
			Light();
			int type;
			int shadow;
			vec3 color;
			vec3 position;		// object space
			vec3 axis_x;		// object space, unit
			vec3 axis_y;
			vec3 axis_z;
			vec3 iradius;
			float power;
			float shadow_ambient;
			vec3 shadow_position;	// world space
			float shadow_range;
			mat4 texture_transform;
			Image *image;		// owned by the bake
		};
		
		struct Vertex {
			float x;			// texel coordinates
			float y;
			vec3 position;		// object space
			vec3 normal;
		};
		
		EditorLightMapRender(Object *object,Vector<Light> &lights,Image &image);
		virtual ~EditorLightMapRender();
		
		void operator()(Vertex **vertex,int x,int y,float s,float t,const float *ds,const float *dt) const;
		
		float get_attenuation(const vec3 &d,float iradius,float power) const;
		float get_attenuation(const vec3 *axes,const vec3 &d,const vec3 &iradius,float power) const;
		int get_intersection(const vec3 &p0,const vec3 &p1) const;
		float get_shadow(const vec3 &point,const vec3 &light,const vec3 &e1,const vec3 &e2,const float *ds,const float *dt) const;
		
	private:
		EditorLightMapRender(const EditorLightMapRender&) = delete;
		EditorLightMapRender &operator=(const EditorLightMapRender&) = delete;
		
		mat4 transform;
		mat3 rotation;
		Vector<Light> &lights;
		Image &image;
};

/*
 */
class VELMORA_API EditorLightMap {
	public:
		EditorLightMap();
		virtual ~EditorLightMap();
		
		// refuses a null object, a size below 1 and surfaces outside the mesh
		int render(Object *object,const Vector<int> &surfaces,int size,Image &image);
};

#endif /* __VELMORA_EDITOR_LIGHT_MAP_H__ */

/* Scissor: the screen rectangle and depth range a light volume can touch.
 *
 * The state is a rectangle in fractions of the viewport and a window-depth
 * range, both within 0 .. 1. Every addLight and addPortal intersects it with
 * the screen bounds of a volume and returns 1 when something is left; with 0
 * the state is unchanged. View space looks down -z.
 */

#ifndef __VELMORA_SCISSOR_H__
#define __VELMORA_SCISSOR_H__

#include "math/Mat4.h"

class Scissor {
	public:
		Scissor();
		~Scissor() { }
		
		// the full viewport and depth range; matrices stay
		void clear();
		
		// the edges as given, unchecked; (1, 0, 1, 0) starts an empty union
		void set(float x0,float x1,float y0,float y1);
		void set(const mat4 &projection,const mat4 &modelview);
		// intersects the state with a box in normalised device coordinates
		int set(const vec3 &min,const vec3 &max);
		
		// polygon of the portal in world space
		int addPortal(const vec3 *points,int count);
		// the volume that transform maps onto the cube -1 .. 1
		int addLight(const mat4 &transform);
		// sphere around the origin of transform
		int addLight(const mat4 &transform,float radius);
		// ellipsoid with radii along the axes of transform
		int addLight(const mat4 &transform,const vec3 &radius);
		
		float getX() const { return x0; }
		float getY() const { return y0; }
		float getWidth() const { return x1 - x0; }
		float getHeight() const { return y1 - y0; }
		float getZNear() const { return znear; }
		float getZFar() const { return zfar; }
		
	private:
		
		void sphere_bounds_x(const vec3 &center,float radius,vec3 &min,vec3 &max) const;
		void sphere_bounds_y(const vec3 &center,float radius,vec3 &min,vec3 &max) const;
		void plane_bound_x(float nx,float nz,vec3 &min,vec3 &max) const;
		void plane_bound_y(float ny,float nz,vec3 &min,vec3 &max) const;
		void fold_depth(const vec3 &point,vec3 &min,vec3 &max) const;
		
		mat4 projection;
		mat4 modelview;
		mat4 modelviewprojection;
		
		float near_distance;
		float far_distance;
		
		float x0,x1;
		float y0,y1;
		float znear,zfar;
};

#endif /* __VELMORA_SCISSOR_H__ */

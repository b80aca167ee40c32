/* BoundSphere: the bounding sphere value.
 *
 * Four floats in one aligned block: the center and, in the center's fourth
 * lane, the radius. A radius of 0 or less is empty. Tests answer 1 or 0:
 * inside is overlap with borders included and answers 0 for an empty operand,
 * insideValid skips the emptiness check of this sphere, insideAll is
 * containment.
 */

#ifndef __VELMORA_BOUND_SPHERE_H__
#define __VELMORA_BOUND_SPHERE_H__

#include "math/Mat4.h"

class BoundBox;

class alignas(16) BoundSphere {
	public:
		BoundSphere();
		BoundSphere(const vec3 &center,float radius);
		BoundSphere(const BoundSphere &s);
		BoundSphere(const vec3 *points,int count);
		explicit BoundSphere(const BoundBox &box);
		~BoundSphere() { }
		
		BoundSphere &operator=(const BoundSphere &s) { set(s); return *this; }
		
		void set(const vec3 &center,float radius);
		void set(const BoundSphere &s);
		void set(const vec3 *points,int count);
		void set(const BoundBox &box);
		
		void clear();
		
		// every component within 1e-6
		int compare(const BoundSphere &s) const;
		
		int isValid() const { return center.w > 0.0f; }
		vec3 getCenter() const { return vec3(center.x,center.y,center.z); }
		float getRadius() const { return center.w; }
		
		// growth moves the center; an empty operand changes nothing
		void expand(const vec3 &point);
		void expand(const vec3 *points,int count);
		void expand(const BoundSphere &s);
		void expand(const BoundBox &box);
		
		// growth that keeps the center
		void expandRadius(const vec3 &point);
		void expandRadius(const vec3 *points,int count);
		void expandRadius(const BoundSphere &s);
		void expandRadius(const BoundBox &box);
		
		// the radius scales by the largest axis scale of m
		void setTransform(const mat4 &m);
		
		// plain twins of the lane forms; the tests hold both to agree
		void set_generic(const BoundBox &box);
		void setTransform_generic(const mat4 &m);
		#ifdef VELMORA_SSE
			void set_sse(const BoundBox &box);
			void setTransform_sse(const mat4 &m);
		#endif
		
		int insideValid(const vec3 &point) const;
		int inside(const vec3 &point) const;
		int insideValid(const vec3 &point,float radius) const;
		int inside(const vec3 &point,float radius) const;
		int insideValid(const vec3 &min,const vec3 &max) const;
		int inside(const vec3 &min,const vec3 &max) const;
		int inside(const BoundBox &box) const;
		int inside(const BoundSphere &s) const;
		
		int insideAll(const BoundSphere &s) const;
		int insideAll(const BoundBox &box) const;
		
		// the segment from point to point + direction
		int rayIntersection(const vec3 &point,const vec3 &direction) const;
		int getIntersection(const vec3 &start,const vec3 &end) const;
		
		// face 0 to 5: +X, -X, +Y, -Y, +Z, -Z
		int insideCube(int face,const vec3 &offset) const;
		
		// direction points towards the light
		int insideShadow(const vec3 &direction,const BoundSphere &sphere) const;
		// sphere in the shadow this sphere casts from the light at position
		int insideShadow(const BoundSphere &light,const vec3 &position,const BoundSphere &sphere) const;
		
		// negative inside; a fast square root within about 0.2 %
		float distanceValid(const vec3 &point) const;
		float distance(const vec3 &point) const;
		
	private:
		
		// the box's lane forms read the center and radius as one vector
		friend class BoundBox;
		
		void set_center(const vec3 &c) { center.x = c.x; center.y = c.y; center.z = c.z; }
		
		// x, y, z of the center; the fourth lane is the radius
		vec3 center;
};

static_assert(sizeof(BoundSphere) == 16,"a sphere is one aligned vector");

BoundSphere operator*(const mat4 &m,const BoundSphere &s);

#endif /* __VELMORA_BOUND_SPHERE_H__ */

/* BoundBox: the axis-aligned bounding box value.
 *
 * Two aligned vectors, min and max. Only x decides emptiness: the box is
 * empty when max.x < min.x (or either is not a number). The default box is
 * a point at the origin, not empty; clear() makes it empty. Corners are
 * numbered with bit 0 choosing max.x, bit 1 max.y and bit 2 max.z. Tests
 * follow the naming of BoundSphere.
 */

#ifndef __VELMORA_BOUND_BOX_H__
#define __VELMORA_BOUND_BOX_H__

#include "math/Mat4.h"

class BoundSphere;

class alignas(16) BoundBox {
	public:
		BoundBox();
		BoundBox(const vec3 &min,const vec3 &max);
		BoundBox(const BoundBox &box);
		explicit BoundBox(const BoundSphere &sphere);
		BoundBox(const vec3 *points,int count);
		~BoundBox() { }
		
		BoundBox &operator=(const BoundBox &box) { set(box); return *this; }
		
		void set(const vec3 &min,const vec3 &max);
		void set(const BoundBox &box);
		void set(const BoundSphere &sphere);
		void set(const vec3 *points,int count);
		
		void clear();
		
		// x, y, z of both corners within 1e-6
		int compare(const BoundBox &box) const;
		
		int isValid() const { return max.x >= min.x; }
		const vec3 &getMin() const { return min; }
		const vec3 &getMax() const { return max; }
		
		void expand(const vec3 &point);
		void expand(const vec3 *points,int count);
		void expand(const BoundBox &box);
		void expand(const BoundSphere &sphere);
		
		void setTransform(const mat4 &m);
		// the transformed box clipped to the box of the transformed sphere
		void setTransform(const BoundSphere &sphere,const mat4 &m);
		// clipped to the box of a sphere already in this box's space; an
		// empty sphere empties it
		void clip(const BoundSphere &sphere);
		// the plain twin of the lane form; the tests hold both to agree
		void clip_generic(const BoundSphere &sphere);
		#ifdef VELMORA_SSE
			void clip_sse(const BoundSphere &sphere);
		#endif
		
		// eight corners and six outward planes; the counts are not read
		void getPoints(vec3 *points,int count) const;
		void getPlanes(vec4 *planes,int count) const;
		
		int insideValid(const vec3 &point) const;
		int inside(const vec3 &point) const;
		int insideValid(const vec3 &point,float radius) const;
		int inside(const vec3 &point,float radius) const;
		int inside(const BoundSphere &sphere) const;
		int insideValid(const vec3 &min,const vec3 &max) const;
		int inside(const vec3 &min,const vec3 &max) const;
		int inside(const BoundBox &box) const;
		
		int insideAll(const BoundBox &box) const;
		int insideAll(const BoundSphere &sphere) const;
		
		// face 0 to 5: +X, -X, +Y, -Y, +Z, -Z
		int insideCube(int face,const vec3 &offset) const;
		
		int rayIntersection(const vec3 &point,const vec3 &direction) const;
		// idirection is the component-wise reciprocal of the direction
		int irayIntersection(const vec3 &point,const vec3 &idirection) const;
		int getIntersection(const vec3 &start,const vec3 &end) const;
		
		// conservative: 1 for every non-empty box
		int insideShadow(const vec3 &direction,const BoundBox &box) const;
		// box in the shadow this box casts from the light at position
		int insideShadow(const BoundSphere &light,const vec3 &position,const BoundBox &box) const;
		
		// along the direction from the point to the center; negative inside
		float distanceValid(const vec3 &point) const;
		float distance(const vec3 &point) const;
		
	private:
		
		vec3 min;
		vec3 max;
};

BoundBox operator*(const mat4 &m,const BoundBox &box);

#endif /* __VELMORA_BOUND_BOX_H__ */

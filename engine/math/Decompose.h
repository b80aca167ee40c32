/* Decompose: approximates a closed triangle mesh by a set of convex hulls.
 *
 * The mesh is a triangle soup, every three vec3 one triangle. Its hull is
 * split by a plane through the hull's centre while the mesh lies too deep
 * inside it, down to the given depth; afterwards pairs of convexes whose
 * joint hull adds little empty volume are merged again.
 */

#ifndef __VELMORA_DECOMPOSE_H__
#define __VELMORA_DECOMPOSE_H__

#include "base/Vector.h"
#include "math/Convex.h"
#include "math/Vec4.h"

class Decompose {
	public:
		Decompose();
		~Decompose();
		
		// destroys every convex
		void clear();
		
		// distance: hull simplification, a fraction of half the box diagonal;
		// threshold: allowed concavity, a fraction of the hull volume
		int create(const vec3 *vertex,int count,int depth,float distance,float threshold);
		
		// the convexes belong to the decomposition
		int getNumConvexes() const { return convexes.size(); }
		Convex *getConvex(int num) const { return convexes[num]; }
		
		// 1 when the first convex has the larger volume
		static int convex_compare(const Convex *c0,const Convex *c1);
		
	private:
		
		Decompose(const Decompose &) = delete;
		Decompose &operator=(const Decompose &) = delete;
		
		int decompose(const vec3 *vertex,int count,Convex *hull,int depth);
		double get_concavity(const vec3 *vertex,int count,Convex *hull) const;
		vec4 get_split_plane(const vec3 *vertex,int count,Convex *hull) const;
		void split(const vec3 *vertex,int count,const vec4 &plane,Vector<vec3> &below,Vector<vec3> &above) const;
		int merge();
		
		float distance;
		float threshold;
		
		Vector<Convex*> convexes;
};

#endif /* __VELMORA_DECOMPOSE_H__ */

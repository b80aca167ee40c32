/* Occluder: a small software depth buffer for occlusion culling.
 *
 * 256 x 128 floats, row 0 at the bottom of the view. Values grow towards the
 * viewer: 0 is the far plane and the cleared state, 200 the near plane; each
 * holds the nearest occluder surface drawn at that pixel. Each frame the
 * occluder is set from the camera, occluder triangles are rasterised into
 * it, and bounding boxes are tested against it.
 */

#ifndef __VELMORA_OCCLUDER_H__
#define __VELMORA_OCCLUDER_H__

#include "math/Mat4.h"

class BoundBox;
class BoundSphere;

class alignas(16) Occluder {
	public:
		
		enum {
			WIDTH = 256,
			HEIGHT = 128,
			SIZE = WIDTH * HEIGHT,
		};
		
		Occluder();
		Occluder(const mat4 &projection,const mat4 &modelview);
		Occluder(const Occluder &occluder);
		~Occluder();
		
		Occluder &operator=(const Occluder &occluder);
		
		// camera and transform reset; the depth values are cleared by the
		// first addOccluder after this
		void clear();
		void set(const mat4 &projection,const mat4 &modelview);
		// object-to-world transform of the next occluders and tested bounds
		void setTransform(const mat4 &transform);
		
		// exchanges everything, the arrays by pointer
		void swap(Occluder &occluder);
		
		// indexed triangles; num_indices is a multiple of three and every
		// index is below num_vertex
		void addOccluder(const vec3 *vertex,int num_vertex,const unsigned short *indices,int num_indices);
		
		// 1 when the box may be visible past what was drawn, 0 when hidden
		int inside(const vec3 &min,const vec3 &max) const;
		int inside(const BoundBox &bb) const;
		int inside(const BoundSphere &bs) const;
		
		// 1 when nothing drawn lies in front of the box's nearest point
		int insideAll(const vec3 &min,const vec3 &max) const;
		int insideAll(const BoundBox &bb) const;
		int insideAll(const BoundSphere &bs) const;
		
		// the depth values, row 0 first, for the debug view
		const float *getDepth() const { return depth; }
		
		// row scans of the tests: 1 when one of the values is below (above)
		// the depth; four lanes at a time and their plain twins
		static int row_below(const float *row,int count,float depth);
		static int row_above(const float *row,int count,float depth);
		static int row_below_generic(const float *row,int count,float depth);
		static int row_above_generic(const float *row,int count,float depth);
		
	private:
		
		void project(vec4 &ret,const vec3 &point) const;
		int render_occluder(const vec4 *v0,const vec4 *v1,const vec4 *v2) const;
		int project_bound_box(const vec3 &min,const vec3 &max,int &x0,int &y0,int &x1,int &y1,float &z) const;
		void copy_from(const Occluder &occluder);
		
		vec4 plane;
		mat4 transform;
		mat4 world_to_buffer;
		mat4 object_to_buffer;
		
		int drawn;
		int clear_pending;
		
		int vertex_capacity;
		vec4 *vertices;
		float *depth;
};

#endif /* __VELMORA_OCCLUDER_H__ */

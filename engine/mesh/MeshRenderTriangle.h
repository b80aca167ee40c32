/* MeshRenderTriangle: scan conversion of one triangle in texel space.
 *
 * Corners carry x and y in texel coordinates (texel centres on integers);
 * every texel of the window [x0, x1) x [y0, y1) inside the triangle is handed
 * to the shading object with the barycentric weights of the second and third
 * corner and their per-texel derivatives. Triangles of no area in this space
 * are skipped, and coordinates that are not numbers draw nothing.
 */

#ifndef __VELMORA_MESH_RENDER_TRIANGLE_H__
#define __VELMORA_MESH_RENDER_TRIANGLE_H__

#include <math.h>

namespace mesh_render_triangle {

// ceil(v) limited to [lo, hi] before it becomes an int; a NaN gives lo
inline int ceil_clamp(float v,int lo,int hi) {
	if(!(v > (float)lo)) return lo;
	if(v >= (float)hi) return hi;
	int ret = (int)ceilf(v);
	return (ret > hi) ? hi : ret;
}

inline float clamp01(float v) {
	if(!(v > 0.0f)) return 0.0f;
	return (v < 1.0f) ? v : 1.0f;
}

} // namespace mesh_render_triangle

template <class Vertex,class Func> void MeshRenderTriangle(Vertex **vertex,int x0,int y0,int x1,int y1,const Func &func) {
	using namespace mesh_render_triangle;
	
	// sort by y, ties keep their order
	Vertex *c[3] = { vertex[0], vertex[1], vertex[2] };
	if(c[1]->y < c[0]->y) { Vertex *v = c[0]; c[0] = c[1]; c[1] = v; }
	if(c[2]->y < c[1]->y) { Vertex *v = c[1]; c[1] = c[2]; c[2] = v; }
	if(c[1]->y < c[0]->y) { Vertex *v = c[0]; c[0] = c[1]; c[1] = v; }
	
	float dx01 = c[1]->x - c[0]->x;
	float dx02 = c[2]->x - c[0]->x;
	float dx12 = c[2]->x - c[1]->x;
	float dy01 = c[1]->y - c[0]->y;
	float dy02 = c[2]->y - c[0]->y;
	float dy12 = c[2]->y - c[1]->y;
	float det = dy01 * dx02 - dy02 * dx01;
	if(!(det != 0.0f) || !isfinite(det)) return;
	float A = 1.0f / det;
	if(!isfinite(A)) return;
	
	float ds[2] = { -dy02 * A, dx02 * A };
	float dt[2] = { dy01 * A, -dx01 * A };
	
	int ya = ceil_clamp(c[0]->y,y0,y1);
	int yb = ceil_clamp(c[1]->y,y0,y1);
	int yc = ceil_clamp(c[2]->y,y0,y1);
	
	for(int part = 0; part < 2; part++) {
		int begin = (part == 0) ? ya : yb;
		int end = (part == 0) ? yb : yc;
		for(int y = begin; y < end; y++) {
			float fy = (float)y;
			int xa = ceil_clamp(c[0]->x + clamp01((fy - c[0]->y) / dy02) * dx02,x0,x1);
			int xb;
			if(part == 0) xb = ceil_clamp(c[0]->x + clamp01((fy - c[0]->y) / dy01) * dx01,x0,x1);
			else xb = ceil_clamp(c[1]->x + clamp01((fy - c[1]->y) / dy12) * dx12,x0,x1);
			if(xa == xb) continue;
			if(xa > xb) { int x = xa; xa = xb; xb = x; }
			for(int x = xa; x < xb; x++) {
				float fx = (float)x;
				float s = ((c[0]->x - fx) * dy02 + (fy - c[0]->y) * dx02) * A;
				float t = ((fx - c[0]->x) * dy01 + (c[0]->y - fy) * dx01) * A;
				func(c,x,y,s,t,ds,dt);
			}
		}
	}
}

#endif /* __VELMORA_MESH_RENDER_TRIANGLE_H__ */

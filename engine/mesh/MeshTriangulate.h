/* Triangulation of the cap of a cut: a loop of points on one plane.
 *
 * MeshCoordinateVertexCompare welds vertices by position alone.
 * MeshTriangulate grows a triangulation from one boundary edge: each edge
 * takes the unused point that sees it under the widest angle on its outer
 * side, then the two new edges go on the same way. Made for the convex loop
 * a plane cuts out of a closed convex mesh; a point already used is never an
 * apex again, so cut points closer than the loop's other points can leave a
 * sliver uncovered.
 *
 * The vertex needs a vec3 member named position.
 */

#ifndef __VELMORA_MESH_TRIANGULATE_H__
#define __VELMORA_MESH_TRIANGULATE_H__

#include "base/Vector.h"
#include "math/MathLib.h"
#include "mesh/MeshProcedures.h"

// three-way on x, then y, then z, each equal within 1e-6
template <class Vertex> int MeshCoordinateVertexCompare(const Vertex &a,const Vertex &b) {
	for(int i = 0; i < 3; i++) {
		int ret = mesh_compare_float(a.position.v[i],b.position.v[i]);
		if(ret) return ret;
	}
	return 0;
}

/*
 */
template <class Vertex> class MeshTriangulate {
	public:
		
		struct Triangle {
			int v[3];
		};
		
		// a triangulation of n points makes at most n - 2 triangles
		explicit MeshTriangulate(int num) : num_vertex(num), num_triangles(0) {
			triangles.resize((num > 0) ? num : 0);
		}
		
		int getNumVertex() const { return num_vertex; }
		int getNumTriangles() const { return num_triangles; }
		const Triangle &getTriangle(int num) const { return triangles[num]; }
		
		/* Triangles facing the normal. The plane bounds the side where an
		 * apex may lie (value >= 0); a zero plane allows every side. Walked with
		 * an own stack in the order of a depth-first recursion, so a long loop
		 * does not run deep on the call stack.
		 */
		void create_triangle(int i0,int i1,const Vertex *vertices,unsigned char *used,int count,const vec3 &normal,const vec4 &plane) {
			struct Edge {
				int i0,i1;
				vec4 plane;
			};
			Vector<Edge> stack;
			Edge first = { i0, i1, plane };
			stack.append(first);
			while(stack.size()) {
				Edge e = stack[stack.size() - 1];
				stack.resize(stack.size() - 1);
				used[e.i0] = 1;
				used[e.i1] = 1;
				const vec3 &p0 = vertices[e.i0].position;
				const vec3 &p1 = vertices[e.i1].position;
				int apex = -1;
				float best = 1e8f;
				for(int k = 0; k < count; k++) {
					if(used[k]) continue;
					const vec3 &p = vertices[k].position;
					if(plane_value(e.plane,p) < 0.0f) continue;
					vec3 d0 = p0 - p;
					vec3 d1 = p1 - p;
					float l2 = d0.length2() * d1.length2();
					float il = (l2 < 1e-8f) ? 1e8f : Math::rsqrtf(l2);
					float c = dot(d0,d1) * il;
					if(c <= best && c >= -0.999999f && c <= 0.999999f) {
						best = c;
						apex = k;
					}
				}
				if(apex < 0) continue;
				const vec3 &pk = vertices[apex].position;
				if(dot(cross(p1 - p0,pk - p0),normal) >= 0.0f) append(e.i0,e.i1,apex);
				else append(apex,e.i1,e.i0);
				// the second edge is pushed first so that the first one is done first
				Edge e1 = { apex, e.i0, edge_plane(pk,p0,p1,normal) };
				Edge e0 = { e.i1, apex, edge_plane(p1,pk,p0,normal) };
				stack.append(e1);
				stack.append(e0);
			}
		}
		
	private:
		
		static float plane_value(const vec4 &plane,const vec3 &p) {
			return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
		}
		
		// through a and b, along the normal, with the point opposite on the non-positive side
		static vec4 edge_plane(const vec3 &a,const vec3 &b,const vec3 &opposite,const vec3 &normal) {
			vec3 m = cross(b - a,normal);
			vec4 ret(m.x,m.y,m.z,-dot(m,a));
			if(plane_value(ret,opposite) > 0.0f) ret = -ret;
			return ret;
		}
		
		void append(int v0,int v1,int v2) {
			if(num_triangles >= triangles.size()) triangles.resize(num_triangles * 2 + 1);
			Triangle &t = triangles[num_triangles++];
			t.v[0] = v0;
			t.v[1] = v1;
			t.v[2] = v2;
		}
		
		int num_vertex;
		int num_triangles;
		Vector<Triangle> triangles;
};

#endif /* __VELMORA_MESH_TRIANGULATE_H__ */

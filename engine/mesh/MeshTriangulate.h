/* Triangulation of the cap of a cut: a loop of points on one plane.
 *
 * MeshCoordinateVertexCompare welds vertices by position alone, within 1e-6;
 * MeshPositionVertexCompare only equal positions.
 * MeshTriangulateLoops covers closed loops of directed edges: its triangles'
 * outer edges are the loops' edges whatever the points' places, so the cap of
 * a cut closes the mesh whose open border the loops are.
 * MeshTriangulate, for points in no order, grows a triangulation from one
 * boundary edge: each edge takes the unused point that sees it under the
 * widest angle on its outer side, then the two new edges go on the same way.
 * Made for a convex loop; a point already used is never an apex again, so
 * points closer than the loop's other points can leave a sliver uncovered.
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

// three-way on x, then y, then z, equal only when the same
template <class Vertex> int MeshPositionVertexCompare(const Vertex &a,const Vertex &b) {
	for(int i = 0; i < 3; i++) {
		if(a.position.v[i] > b.position.v[i]) return 1;
		if(a.position.v[i] < b.position.v[i]) return -1;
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

/* Loops are walked from the edges: an edge and its reverse cancel, an edge
 * from a point to itself is dropped. Each loop is cut into ears in the plane
 * across the normal, wound as the loop, ears beside flat corners first (a flat
 * corner left to the end makes a sliver); where no proper ear is left (points
 * on one line, a loop crossing itself) the corner turning most the loop's way
 * is cut, so every loop ends in its number of points less two triangles.
 * Chains that end a hair from where one starts are joined there (see
 * join_chains).
 */
template <class Vertex> class MeshTriangulateLoops {
	public:
		
		struct Triangle {
			int v[3];
		};
		
		MeshTriangulateLoops() : num_open(0) { }
		
		int getNumTriangles() const { return triangles.size(); }
		const Triangle &getTriangle(int num) const { return triangles[num]; }
		// edges left over that close no loop
		int getNumOpenEdges() const { return num_open; }
		
		// edges holds pairs of point indices below num_vertex
		void create(const Vertex *vertices,int num_vertex,const int *edges,int num_edges,const vec3 &normal) {
			triangles.clear();
			num_open = 0;
			// the edges leaving each point, in the order given
			Vector<int> first,next,alive;
			first.resize(num_vertex);
			next.resize(num_edges);
			alive.resize(num_edges);
			for(int i = 0; i < num_vertex; i++) first[i] = -1;
			for(int e = num_edges - 1; e >= 0; e--) {
				int a = edges[e * 2 + 0];
				int b = edges[e * 2 + 1];
				alive[e] = (a != b && a >= 0 && b >= 0 && a < num_vertex && b < num_vertex);
				if(alive[e] == 0) continue;
				next[e] = first[a];
				first[a] = e;
			}
			for(int e = 0; e < num_edges; e++) {
				if(alive[e] == 0) continue;
				int a = edges[e * 2 + 0];
				int b = edges[e * 2 + 1];
				for(int o = first[b]; o >= 0; o = next[o]) {
					if(alive[o] && edges[o * 2 + 1] == a) {
						alive[e] = 0;
						alive[o] = 0;
						break;
					}
				}
			}
			vec3 t,b;
			orthoBasis(normal.v,t.v,b.v);
			chain_points.clear();
			chain_begin.clear();
			Vector<int> loop;
			for(int e = 0; e < num_edges; e++) {
				if(alive[e] == 0) continue;
				int start = edges[e * 2 + 0];
				loop.clear();
				loop.append(start);
				alive[e] = 0;
				int v = edges[e * 2 + 1];
				int closed = 0;
				while(1) {
					if(v == start) {
						closed = 1;
						break;
					}
					int o = first[v];
					while(o >= 0 && alive[o] == 0) o = next[o];
					if(o < 0) break;
					loop.append(v);
					alive[o] = 0;
					v = edges[o * 2 + 1];
				}
				if(closed == 0) {
					chain_begin.append(chain_points.size());
					for(int i = 0; i < loop.size(); i++) chain_points.append(loop[i]);
					chain_points.append(v);
					continue;
				}
				cut_ears(vertices,loop,t,b);
			}
			if(chain_begin.size()) join_chains(vertices,num_vertex,t,b);
		}
		
	private:
		
		/* Chains that close no loop by themselves: each goes on at the start of
		 * the chain that begins where it ends, else at the start nearest its
		 * end (its own among them) within a ten-thousandth of the points'
		 * extent; a border broken by a hair is thus closed across the gap and
		 * cut into ears. What stays open counts as open edges.
		 */
		void join_chains(const Vertex *vertices,int num_vertex,const vec3 &t,const vec3 &b) {
			vec3 min = vertices[0].position;
			vec3 max = min;
			for(int i = 1; i < num_vertex; i++) {
				min = ::min(min,vertices[i].position);
				max = ::max(max,vertices[i].position);
			}
			float gap = (max - min).length() * 1e-4f;
			float gap2 = gap * gap;
			int num_chains = chain_begin.size();
			Vector<unsigned char> used;
			used.resize(num_chains);
			for(int i = 0; i < num_chains; i++) used[i] = 0;
			// chains that no other chain runs into go first, so that a
			// chain walked from its middle is joined from its beginning
			Vector<int> order;
			for(int pass = 0; pass < 2; pass++) {
				for(int c = 0; c < num_chains; c++) {
					int head = 1;
					for(int d = 0; d < num_chains && head; d++) {
						head = (d == c || chain_end(d) != chain_points[chain_begin[c]]);
					}
					if(head != pass) order.append(c);
				}
			}
			Vector<int> loop;
			for(int k = 0; k < num_chains; k++) {
				int c = order[k];
				if(used[c]) continue;
				used[c] = 1;
				loop.clear();
				append_chain(loop,c,0);
				while(1) {
					int end = loop[loop.size() - 1];
					const vec3 &p = vertices[end].position;
					// a loop needs three points to close on its own start
					int found = -1;
					float best = (loop.size() >= 3) ? (vertices[loop[0]].position - p).length2() : 1e30f;
					for(int d = 0; d < num_chains && best > 0.0f; d++) {
						if(used[d]) continue;
						float l2 = (vertices[chain_points[chain_begin[d]]].position - p).length2();
						if(l2 < best || chain_points[chain_begin[d]] == end) {
							best = (chain_points[chain_begin[d]] == end) ? 0.0f : l2;
							found = d;
						}
					}
					if(best > gap2) {
						num_open += loop.size() - 1;
						break;
					}
					if(found < 0) {
						// closed on its own start
						if(end == loop[0]) loop.resize(loop.size() - 1);
						cut_ears(vertices,loop,t,b);
						break;
					}
					used[found] = 1;
					append_chain(loop,found,chain_points[chain_begin[found]] == end);
				}
			}
		}
		
		int chain_end(int chain) const {
			int end = (chain + 1 < chain_begin.size()) ? chain_begin[chain + 1] : chain_points.size();
			return chain_points[end - 1];
		}
		
		void append_chain(Vector<int> &loop,int chain,int skip_first) {
			int begin = chain_begin[chain];
			int end = (chain + 1 < chain_begin.size()) ? chain_begin[chain + 1] : chain_points.size();
			for(int i = begin + skip_first; i < end; i++) loop.append(chain_points[i]);
		}
		
		void cut_ears(const Vertex *vertices,const Vector<int> &loop,const vec3 &t,const vec3 &b) {
			int num = loop.size();
			if(num < 3) return;
			Vector<double> x,y;
			Vector<int> prev,next;
			x.resize(num);
			y.resize(num);
			prev.resize(num);
			next.resize(num);
			double area = 0.0;
			for(int i = 0; i < num; i++) {
				const vec3 &p = vertices[loop[i]].position;
				x[i] = (double)p.x * t.x + (double)p.y * t.y + (double)p.z * t.z;
				y[i] = (double)p.x * b.x + (double)p.y * b.y + (double)p.z * b.z;
				prev[i] = (i + num - 1) % num;
				next[i] = (i + 1) % num;
			}
			for(int i = 0; i < num; i++) {
				int j = next[i];
				area += x[i] * y[j] - x[j] * y[i];
			}
			double side = (area < 0.0) ? -1.0 : 1.0;
			int left = num;
			int current = 0;
			while(left > 3) {
				// an ear beside a flat corner first, so flat corners do not end in a sliver
				int ear = -1;
				int ear_flat = 0;
				int fallback = current;
				double fallback_turn = -1e300;
				int i = current;
				for(int k = 0; k < left && ear_flat == 0; k++, i = next[i]) {
					double turn = get_turn(x,y,prev[i],i,next[i],side);
					if(turn > fallback_turn) {
						fallback_turn = turn;
						fallback = i;
					}
					if(is_flat(x,y,prev[i],i,next[i],turn)) continue;
					int flat = (get_flat(x,y,prev,next,prev[i],side) || get_flat(x,y,prev,next,next[i],side));
					if(ear >= 0 && flat == 0) continue;
					if(is_empty(x,y,next,prev[i],i,next[i],side) == 0) continue;
					ear = i;
					ear_flat = flat;
				}
				if(ear < 0) ear = fallback;
				append(loop[prev[ear]],loop[ear],loop[next[ear]]);
				next[prev[ear]] = next[ear];
				prev[next[ear]] = prev[ear];
				current = next[ear];
				left--;
			}
			append(loop[prev[current]],loop[current],loop[next[current]]);
		}
		
		// twice the corner's area, positive where it turns the loop's way
		static double get_turn(const Vector<double> &x,const Vector<double> &y,int p,int i,int n,double side) {
			return side * ((x[i] - x[p]) * (y[n] - y[p]) - (x[n] - x[p]) * (y[i] - y[p]));
		}
		
		// a corner turning back or by less than a millionth of a radian
		static int is_flat(const Vector<double> &x,const Vector<double> &y,int p,int i,int n,double turn) {
			double ax = x[i] - x[p];
			double ay = y[i] - y[p];
			double bx = x[n] - x[i];
			double by = y[n] - y[i];
			return turn <= 1e-6 * sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
		}
		
		static int get_flat(const Vector<double> &x,const Vector<double> &y,const Vector<int> &prev,const Vector<int> &next,int i,double side) {
			return is_flat(x,y,prev[i],i,next[i],get_turn(x,y,prev[i],i,next[i],side));
		}
		
		// no other corner of the loop lies in the triangle or on its sides
		static int is_empty(const Vector<double> &x,const Vector<double> &y,const Vector<int> &next,int p,int i,int n,double side) {
			for(int k = next[n]; k != p; k = next[k]) {
				if((x[k] == x[p] && y[k] == y[p]) || (x[k] == x[i] && y[k] == y[i]) || (x[k] == x[n] && y[k] == y[n])) continue;
				double e0 = side * ((x[i] - x[p]) * (y[k] - y[p]) - (x[k] - x[p]) * (y[i] - y[p]));
				double e1 = side * ((x[n] - x[i]) * (y[k] - y[i]) - (x[k] - x[i]) * (y[n] - y[i]));
				double e2 = side * ((x[p] - x[n]) * (y[k] - y[n]) - (x[k] - x[n]) * (y[p] - y[n]));
				if(e0 >= 0.0 && e1 >= 0.0 && e2 >= 0.0) return 0;
			}
			return 1;
		}
		
		void append(int v0,int v1,int v2) {
			Triangle t;
			t.v[0] = v0;
			t.v[1] = v1;
			t.v[2] = v2;
			triangles.append(t);
		}
		
		Vector<Triangle> triangles;
		int num_open;
		// open chains, each with its last point, one after another
		Vector<int> chain_points;
		Vector<int> chain_begin;
};

#endif /* __VELMORA_MESH_TRIANGULATE_H__ */

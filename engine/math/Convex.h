/* Convex: convex hull of a point cloud in double precision.
 *
 * The hull grows by farthest-point insertion from two opposite triangles;
 * points less than the threshold above the current hull are never inserted,
 * so the threshold argument simplifies the hull. After the hull is built its
 * vertices are compacted and coplanar triangles are merged into convex
 * polygonal faces, over which the volume, the centre and the inertia tensor
 * are integrated. A hull that does not hold its points (rounding beside
 * near-duplicates) is built again with a careful visibility test; create
 * gives 0 when that fails too.
 */

#ifndef __VELMORA_CONVEX_H__
#define __VELMORA_CONVEX_H__

#include "base/Vector.h"
#include "base/VectorStack.h"
#include "math/DVec.h"
#include "math/Mat3.h"

class Convex {
	public:
		
		struct Edge {
			int vertex0;		// in the winding of the first triangle that holds the edge
			int vertex1;
			int count;			// triangles of the set that use the edge
		};
		
		struct Point {
			double distance;
			int index;
		};
		
		struct Triangle {
			int vertex[3];
			int edge[3];		// edge k joins vertex k and vertex (k + 1) mod 3
			double plane[4];	// outward unit normal and offset
			VectorStack<Point,16> points;	// the outside set
		};
		
		// vertex indices of one convex polygon, counter-clockwise seen from outside
		typedef VectorStack<int,16> Face;
		
		Convex();
		Convex(const Convex &convex);
		~Convex();
		
		// copies the volume, the vertices and the faces
		Convex &operator=(const Convex &convex);
		
		void clear();
		
		// threshold: a fraction of half the diagonal of the points' box, at most 1
		int create(const dvec3 *points,int count,float threshold);
		int create(const vec3 *points,int count,float threshold);
		
		int getNumVertex() const { return vertex.size(); }
		const dvec3 *getVertex() const { return vertex.get(); }
		const dvec3 &getVertex(int num) const { return vertex[num]; }
		
		int getNumFaces() const { return faces.size(); }
		int getNumFaceVertex(int face) const { return faces[face].size(); }
		int getFaceVertex(int face,int num) const { return faces[face][num]; }
		
		double getVolume() const { return volume; }
		void getBoundBox(dvec3 &min,dvec3 &max);
		// centre of volume and the inertia tensor about the origin for unit mass
		dvec3 getCenter() const;
		mat3 getInertia() const;
		
		// three-way, equal within 1e-6 per component
		static inline int vertex_compare(const dvec3 &v0,const dvec3 &v1) {
			for(int i = 0; i < 3; i++) {
				double d = v0.v[i] - v1.v[i];
				if(d > 1e-6) return 1;
				if(d < -1e-6) return -1;
			}
			return 0;
		}
		static int triangle_compare(const Triangle *t0,const Triangle *t1);
		
		// the order quick_sort_2 gives with vertex_compare, found faster for large clouds
		static void sort_vertex(dvec3 *points,int count);
		
	private:
		
		int create_hull(float threshold);
		int build_hull(int imax,int imin,int ithird,double rounding,int &close);
		int grow_hull(double rounding,int &close);
		void finish_hull();
		int check_hull(const Vector<dvec3> &points,double tolerance,int check_points) const;
		
		// careful: the normal from the corner opposite the longest edge
		Triangle *add_triangle(int v0,int v1,int v2,int careful = 0);
		void offer_points(Triangle *const *triangles,int num_triangles,const int *indices,int count);
		
		int create_edges(const Vector<Triangle*> &triangles);
		int find_visible(const dvec3 &p,double rounding,Vector<Triangle*> &visible);
		int create_convex(double rounding,int &close);
		int create_vertex();
		int create_faces();
		Face &append_face();
		
		double volume;
		double threshold;
		
		Vector<dvec3> vertex;
		Vector<int> flags;
		Vector<unsigned char> corners;	// the corners of the triangles being offered points
		Vector<Edge> edges;
		Vector<Triangle*> triangles;
		Vector<Face> faces;
};

#endif /* __VELMORA_CONVEX_H__ */

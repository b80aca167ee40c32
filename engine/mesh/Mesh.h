/* Mesh: the CPU side of a static mesh.
 *
 * An ordered list of named surfaces, each with its welded vertex list, its
 * coordinate vertices (one per distinct position), its triangles with planes
 * and edge flags, bounds and a query tree built on first use. Back ends derive
 * from it and fill the drawing slots; create_surface() is where they add GPU
 * data after the base has derived the CPU data.
 *
 * Queries may come from several threads at once: the trees are built under a
 * spin lock the first time one is needed and are only read afterwards.
 */

#ifndef __VELMORA_MESH_H__
#define __VELMORA_MESH_H__

#include <atomic>

#include "base/Vector.h"
#include "base/VectorStack.h"
#include "math/MathLib.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/BoundFrustum.h"

/*
 */
class Mesh {
	public:
		
		struct Vertex {
			Vertex() : tangent(0.0f,0.0f,0.0f,1.0f), texcoord(0.0f,0.0f,0.0f,1.0f) { }
			vec3 position;
			vec3 normal;
			vec4 tangent;		// unit tangent, handedness in w
			vec4 texcoord;		// first set in x, y, second in z, w
		};
		
		struct Triangle {
			Triangle() : plane(0.0f,0.0f,0.0f,1.0f) {
				v[0] = v[1] = v[2] = 0;
				cv[0] = cv[1] = cv[2] = 0;
				fl[0] = fl[1] = fl[2] = 0;
			}
			int v[3];		// vertex indices
			int cv[3];		// coordinate vertex indices
			unsigned char fl[3];	// flag k: the edge opposite corner k is open or convex
			vec4 plane;		// unit normal, w = -dot(normal, first coordinate vertex)
		};
		
		struct Node {
			BoundBox bound_box;
			int left;		// -1 in a leaf; the left child always follows its parent
			int right;
			int begin;		// half-open range of the leaf's entries
			int end;
			int axis;
			float split;
		};
		
		struct Surface {
			Surface();
			char name[128];
			int num_vertex;
			Vertex *vertex;
			int num_cvertex;
			vec3 *cvertex;
			int num_triangles;
			Triangle *triangles;
			Vector<Node,int> tree;
			Vector<Triangle*,int> leaves;
			BoundBox bound_box;
			BoundSphere bound_sphere;
		};
		
		// the packed vertex of the GPU buffers
		struct RenderVertex {
			float xy[2];
			half texcoord[4];
			half normal[3];
			half z;
			half tangent[4];
		};
		
		Mesh();
		explicit Mesh(const char *name);
		virtual ~Mesh();
		
		// files
		int load(const char *name);
		int save(const char *name) const;
		int info(const char *name);
		
		// drawing through the back end's slots; surface -1 draws every surface
		int render(int surface = -1);
		int renderInstanced(int num,int surface = -1);
		
		virtual void clear();
		virtual void destroy();
		virtual void flush();
		virtual void setTessellation(int tessellation);
		virtual int getTessellation() const;
		virtual void bind();
		virtual void unbind();
		virtual void enable();
		virtual void disable();
		virtual int renderSurface(int surface);
		virtual int renderSurface(int id,const BoundSphere &bs,int surface);
		virtual int renderInstancedSurface(int num,int surface);
		virtual int renderInstancedSurface(int num,int id,const BoundSphere &bs,int surface);
		virtual int isEmptyRenderSurface(int id,const BoundSphere &bs,int surface);
		virtual int getMemoryUsage() const;
		
		// surfaces (indices are not checked)
		int getNumSurfaces() const { return surfaces.size(); }
		const char *getSurfaceName(int surface) const { return surfaces[surface].name; }
		int findSurface(const char *name) const;
		
		int getNumVertex(int surface) const { return surfaces[surface].num_vertex; }
		Vertex *getVertex(int surface) const { return surfaces[surface].vertex; }
		int getNumCoordinateVertex(int surface) const { return surfaces[surface].num_cvertex; }
		vec3 *getCoordinateVertex(int surface) const { return surfaces[surface].cvertex; }
		int getNumTriangles(int surface) const { return surfaces[surface].num_triangles; }
		Triangle *getTriangles(int surface) const { return surfaces[surface].triangles; }
		const BoundBox &getBoundBox(int surface) const { return surfaces[surface].bound_box; }
		const BoundSphere &getBoundSphere(int surface) const { return surfaces[surface].bound_sphere; }
		const BoundBox &getBoundBox() const { return bound_box; }
		const BoundSphere &getBoundSphere() const { return bound_sphere; }
		
		// three full vertices per triangle; returns the triangle count
		int getTriangleSurface(Vertex *out,int surface) const;
		
		// building
		void addTriangleSurface(const char *name,const Vertex *vertex,int num_vertex,int optimize);
		void addMeshSurface(const char *name,const Mesh *mesh,int surface);
		void setTransform(const mat4 &transform,int surface);
		
		// queries over the surfaces' boxes
		int getCollision(const BoundSphere &bs,Vector<int,int> &surfaces) const;
		int getCollision(const BoundBox &bb,Vector<int,int> &surfaces) const;
		int getCollision(const BoundFrustum &bf,Vector<int,int> &surfaces) const;
		int getCollision(const vec3 &p0,const vec3 &p1,Vector<int,int> &surfaces) const;
		
		// candidate triangles of one surface
		int getCollision(const BoundSphere &bs,Vector<Triangle*,int> &triangles,int surface) const;
		int getCollision(const BoundBox &bb,Vector<Triangle*,int> &triangles,int surface) const;
		int getCollision(const BoundFrustum &bf,Vector<Triangle*,int> &triangles,int surface) const;
		int getCollision(const vec3 &p0,const vec3 &p1,Vector<Triangle*,int> &triangles,int surface) const;
		
		// segment p0 to p1 against one surface
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const;
		int getIntersection(const vec3 &p0,const vec3 &p1,int surface) const;
		
		// deepest level of a tree: a node there stays a leaf whatever it holds
		enum {
			MAX_TREE_DEPTH = 64,
		};
		
	protected:
		
		Mesh(const Mesh&) = delete;
		Mesh &operator=(const Mesh&) = delete;
		
		virtual void create_surface(Surface *s);
		void create_bounds(Surface *s);
		int create_mesh(const Surface *s,RenderVertex *vertex,int *indices,int base) const;
		
		// trees, built under the tree lock on first need
		void create_nodes() const;
		void create_nodes(Surface *s) const;
		
		int load_mesh(const char *name);
		int info_mesh(const char *name);
		int save_mesh(const char *name) const;
		
		Surface &append_surface(const char *name);
		void create_triangle_surface(Surface *s);
		
		mutable std::atomic<int> tree_lock;
		Vector<Surface,short> surfaces;
		// int-sized: up to 32767 surfaces take up to twice as many nodes
		mutable Vector<Node,int> tree;
		mutable Vector<int,short> leaves;
		BoundBox bound_box;
		BoundSphere bound_sphere;
		
	private:
		
		int read_mesh(const char *name,int header_only);
		void lock_trees() const;
		void unlock_trees() const;
};

int MeshVertexCompare(const Mesh::Vertex &a,const Mesh::Vertex &b);

#endif /* __VELMORA_MESH_H__ */

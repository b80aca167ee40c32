/* ShapeConvex: a convex polyhedron of vertices and polygonal faces.
 *
 * Built from a point cloud through the math library's hull, from the
 * vertices of a mesh object, or read from a world file or a saved state. It
 * keeps what the colliders read (world vertices and face planes, the unique
 * edges and, per face, the edges that touch it) and its mass properties.
 *
 * A face is a fixed record of at most 16 vertices and 32 edges: a larger hull
 * face is split into coplanar pieces, and input that does not fit the record
 * is refused and leaves the shape empty.
 */

#ifndef __VELMORA_SHAPE_CONVEX_H__
#define __VELMORA_SHAPE_CONVEX_H__

#include "base/Allocator.h"
#include "base/Vector.h"
#include "physics/shapes/Shape.h"

class Convex;

/*
 */
class VELMORA_API ShapeConvex : public Shape, public Allocator<ShapeConvex,64> {
	public:
		using Allocator<ShapeConvex,64>::operator new;
		using Allocator<ShapeConvex,64>::operator delete;
		
		enum {
			MAX_FACE_VERTEX = 16,
			MAX_FACE_EDGES = 32,
			MAX_VERTEX = 65536,		// indices are 16 bits wide
			MAX_EDGES = 65536,
			MAX_FACES = 65536,
		};
		
		struct Edge {
			unsigned short v0;		// the smaller index first
			unsigned short v1;
		};
		
		struct Face {
			int num_vertex;
			unsigned short vertex[MAX_FACE_VERTEX];	// counter-clockwise seen from outside
			int num_edges;
			unsigned short edges[MAX_FACE_EDGES];		// every edge with an end among the face's vertices
		};
		
		ShapeConvex();
		ShapeConvex(Object *object,int surface);
		ShapeConvex(Body *body,Object *object,int surface);
		~ShapeConvex() override;
		
		// 0 for a degenerate hull, which leaves the shape empty
		int setConvex(const Convex &convex);
		int setVertex(const vec3 *points,int count,float error);
		int setObject(Object *object,int surface,float error);
		
		void clear();
		
		int getNumVertex() const { return vertex.size(); }
		const vec3 &getVertex(int num) const { return vertex[num]; }
		const vec3 &getWorldVertex(int num) const { return world_vertex[num]; }
		const vec3 *getWorldVertex() const { return world_vertex.get(); }
		int getNumEdges() const { return edges.size(); }
		const Edge &getEdge(int num) const { return edges[num]; }
		int getNumFaces() const { return faces.size(); }
		const Face &getFace(int num) const { return faces[num]; }
		const vec4 &getPlane(int num) const { return planes[num]; }
		const vec4 &getWorldPlane(int num) const { return world_planes[num]; }
		
		vec3 getArea() const override { return area; }
		float getVolume() const override { return volume; }
		mat3 getInertia() const override;
		vec3 getCenterOfMass() const override { return center_of_mass; }
		
		float getBuoyancy(const vec4 &plane,vec3 &center) const override;
		
		int getIntersection(const vec3 &p0,const vec3 &p1) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &ret_point,vec3 &ret_normal) const override;
		
		void renderVisualizer(const vec4 &color) override;
		
		Shape *clone() const override;
		ShapeConvex *copy(ShapeConvex *shape) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		// edges, face edge lists, local planes and mass properties from the faces
		int update_convex();
		void update_transform() override;
		
	private:
		
		int restore_convex(const Stream &stream);
		void keep_vertex(int has_vertex,const Vector<vec3> &new_vertex);
		
		Vector<vec3> vertex;			// local
		Vector<vec3> world_vertex;
		Vector<Edge> edges;
		Vector<Face> faces;
		Vector<vec4> planes;			// local, positive outside
		Vector<vec4> world_planes;
		vec3 area;						// silhouettes along the local axes
		float volume;
		mat3 inertia;					// unit mass, about the local origin
		vec3 center_of_mass;
};

#endif /* __VELMORA_SHAPE_CONVEX_H__ */

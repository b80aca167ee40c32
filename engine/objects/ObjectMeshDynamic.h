/* ObjectMeshDynamic: an object whose geometry is built and edited at run time.
 *
 * It holds one dynamic mesh, possibly shared with clones, through a counted
 * holder; edits go straight into the mesh's CPU arrays and reach the GPU on
 * flush. Named surfaces are ranges of the index list; without any the object
 * has one surface "dynamic" over every index. getMeshUnique ends the sharing
 * before an edit that must stay private.
 *
 * Geometry from files, world elements and saved states is checked before it
 * replaces anything: a refused element leaves the object as it was.
 */

#ifndef __VELMORA_OBJECT_MESH_DYNAMIC_H__
#define __VELMORA_OBJECT_MESH_DYNAMIC_H__

#include "math/Vec4.h"
#include "mesh/MeshDynamic.h"
#include "objects/Object.h"
#include "render/RenderResource.h"

/*
 */
class VELMORA_API ObjectMeshDynamic : public Object {
	public:
		// the vertex callers edit and the GPU reads: 64 bytes; the word after
		// the normal repeats the position's z
		struct RenderVertex {
			vec3 position;		// fourth word carried along
			vec4 texcoord;		// first set in x, y, second in z, w
			vec3 normal;		// fourth word: position z
			vec4 tangent;		// handedness in w
		};
		
		struct Triangle {
			unsigned short v[3];
		};
		
		struct Surface {
			String name;
			int begin;			// index positions
			int end;
			BoundBox bound_box;
			BoundSphere bound_sphere;
		};
		
		// what 16-bit indices address
		enum {
			MAX_VERTEX = 65536,
			MAX_SURFACES = 32767,
		};
		
		ObjectMeshDynamic();
		// a failed load is logged and leaves the object empty
		explicit ObjectMeshDynamic(const char *name);
		~ObjectMeshDynamic() override;
		
		MeshDynamic *getMesh() const { return mesh.get(); }
		int getResource(int surface) const override { return mesh.getID(); }
		using Object::getResource;
		// the holders sharing the mesh
		int getNumMeshReferences() const { return mesh.getCounter(); }
		// a private mesh of that mode, copied from the shared one when needed
		MeshDynamic *getMeshUnique(int mode);
		// uploads vertices and indices
		using Object::flush;
		void flush() const;
		
		// vertices; indices are the caller's to keep below getNumVertex
		int getNumVertex() const;
		void clearVertex() const;
		void addVertex(const vec3 &v) const;
		void addNormal(const vec3 &n) const;
		void addTexCoord(const vec4 &t) const;
		const vec3 &getVertex(int num) const { return vertex()[num].position; }
		void setVertex(int num,const vec3 &v) const;
		const vec3 &getNormal(int num) const { return vertex()[num].normal; }
		void setNormal(int num,const vec3 &n) const;
		const vec4 &getTexCoord(int num) const { return vertex()[num].texcoord; }
		void setTexCoord(int num,const vec4 &t) const;
		RenderVertex *getVertexArray() const { return vertex(); }
		
		// indices
		int getNumIndices() const;
		void clearIndices() const;
		void addIndex(unsigned short index) const;
		unsigned short getIndex(int num) const;
		void setIndex(int num,unsigned short index) const;
		// patterns over the vertices added after them
		void addTriangles(int num) const;
		void addQuads(int num) const;
		void addFan(int num) const;
		void addStrip(int num) const;
		
		// named surfaces
		int getNumSurfaces() const override;
		const char *getSurfaceName(int surface) const override;
		void addSurface(const char *name);
		void updateSurfaces();
		void clearSurfaces();
		int getSurfaceBegin(int surface) const;
		int getSurfaceEnd(int surface) const;
		int getNumTriangles(int surface) const override;
		const BoundBox &getBoundBox(int surface) const override;
		const BoundSphere &getBoundSphere(int surface) const override;
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		
		// derived data; none uploads
		void updateIndices() const;
		void updateNormals() const;
		void updateTangents() const;
		void updateBounds();
		
		// mesh files
		int load(const char *name);
		int save(const char *name) const;
		
		ObjectMeshDynamic *copy(ObjectMeshDynamic *dest) const;
		Node *clone() const override;
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		void update(float ifps) override;
		
		// the segment p0 to p1 against one surface's triangles
		int getIntersection(const vec3 &p0,const vec3 &p1,int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const override;
		using Object::getIntersection;
		// a vertex of the object; 0 without vertices
		int getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface) override;
		
		int render(int pass,ObjectSurface *surface) override;
		int hasShadow() const override { return 1; }
		int renderShadow(int pass,ObjectSurface *surface) override { return render(pass,surface); }
		int hasQuery() const override { return 1; }
		
		// refuses geometry that would address outside itself: counts not
		// negative, at most MAX_VERTEX vertices, indices below the vertex
		// count, 0 <= begin <= end <= index count; logs under func
		static int checkGeometry(const char *func,int num_vertex,const unsigned short *indices,int num_indices,const Surface *surfaces,int num_surfaces);
		
		// a mesh file as vertices and triangle indices, its surfaces one after
		// another with their index ranges; more than max_vertex vertices or
		// max_surfaces surfaces are refused; logs under func
		static int loadVertices(const char *func,const char *name,int max_vertex,int max_surfaces,Vector<RenderVertex> &vertices,Vector<int> &indices,Vector<Surface,short> &surfaces);
		
	private:
		RenderVertex *vertex() const { return (RenderVertex*)mesh->getVertex(); }
		void set_format() const;
		// takes the geometry of another dynamic mesh object: surfaces and mesh
		void share(const ObjectMeshDynamic *source);
		// replaces the geometry by checked arrays, then bounds and upload
		void set_geometry(const Vector<Surface,short> &s,const RenderVertex *v,int num_vertex,const unsigned short *i,int num_indices);
		// the node a reference names; logs and answers null when it is none
		// or no dynamic mesh object
		static const ObjectMeshDynamic *find_reference(const char *func,int id);
		int find_intersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const;
		
		Vector<Surface,short> surfaces;
		RenderSmartPtr<MeshDynamic> mesh;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

/* Three-way comparison of two vertices with the tolerance 1e-6: position,
 * normal, then texture coordinates; vertices equal in these whose tangents
 * point apart or differ in handedness compare as greater both ways.
 */
template <class Vertex> int MeshVertexCompare(const Vertex &a,const Vertex &b) {
	const float *pa[3] = { &a.position.x, &a.normal.x, &a.texcoord.x };
	const float *pb[3] = { &b.position.x, &b.normal.x, &b.texcoord.x };
	static const int counts[3] = { 3, 3, 4 };
	for(int k = 0; k < 3; k++) {
		for(int i = 0; i < counts[k]; i++) {
			float d = pa[k][i] - pb[k][i];
			if(d > 1e-6f) return 1;
			if(d < -1e-6f) return -1;
		}
	}
	float d = a.tangent.x * b.tangent.x + a.tangent.y * b.tangent.y + a.tangent.z * b.tangent.z;
	if(d < 1e-6f || a.tangent.w * b.tangent.w < 1e-6f) return 1;
	return 0;
}

#endif /* __VELMORA_OBJECT_MESH_DYNAMIC_H__ */

/* ObjectMesh: a static mesh placed in the world.
 *
 * The mesh is a named resource of the render-resource manager, so objects of
 * one file share it. The handle is resolved in one of three ways: the header
 * for names and bounds (never waits for a streamed file), the full mesh for
 * geometry queries, and whatever can be drawn now for drawing. Equal surfaces
 * chained by the renderer are drawn in one instanced call.
 */

#ifndef __VELMORA_OBJECT_MESH_H__
#define __VELMORA_OBJECT_MESH_H__

#include "objects/Object.h"
#include "render/RenderResource.h"

class Light;
class Mesh;

/*
 */
class VELMORA_API ObjectMesh : public Object {
	public:
		ObjectMesh();
		explicit ObjectMesh(const char *name);
		~ObjectMesh() override;
		
		const char *getMeshName() const { return mesh_file.get(); }
		// the complete mesh, loaded now when needed; null without a mesh
		Mesh *getMesh() const;
		ObjectMesh *copy(ObjectMesh *dest) const;
		
		// surfaces and bounds from the file header
		int getNumSurfaces() const override;
		const char *getSurfaceName(int surface) const override;
		int findSurface(const char *name) const override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		const BoundBox &getBoundBox(int surface) const override;
		const BoundSphere &getBoundSphere(int surface) const override;
		using Object::getResource;
		int getResource(int surface) const override { return mesh_handle.getID(); }
		
		// geometry queries on the complete mesh
		int getNumTriangles(int surface) const override;
		int getCollision(const BoundBox &bb,Vector<int,int> &surfaces) const override;
		int getCollision(const BoundSphere &bs,Vector<int,int> &surfaces) const override;
		int getCollision(const BoundFrustum &bf,Vector<int,int> &surfaces) const override;
		int getCollision(const vec3 &p0,const vec3 &p1,Vector<int,int> &surfaces) const override;
		using Object::getCollision;
		int getIntersection(const vec3 &p0,const vec3 &p1,int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const override;
		int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const override;
		using Object::getIntersection;
		// a vertex of the surface; 0 on a surface without vertices
		int getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface) override;
		
		// drawing; both return how many chained surfaces they drew
		int isEmptyRender(const Light *light,ObjectSurface *surface) override;
		int render(int pass,ObjectSurface *surface) override;
		int render(int pass,const Light *light,ObjectSurface *surface) override;
		int hasShadow() const override { return 1; }
		int renderShadow(int pass,ObjectSurface *surface) override { return render(pass,surface); }
		int renderShadow(int pass,const Light *light,ObjectSurface *surface) override { return render(pass,light,surface); }
		int hasQuery() const override { return 1; }
		
		Node *clone() const override;
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		// the light subset key of an immovable light and object
		static int getLightKey(const Node *light,const Node *object) {
			return (int)((unsigned int)light->getID() * 32768u + (unsigned int)object->getID());
		}
		
	private:
		// the header-resolved mesh, null without one
		Mesh *get_header() const;
		void bind_mesh();
		int render_surface(int pass,const Light *light,ObjectSurface *surface);
		
		String mesh_file;
		Mesh *bound_mesh;			// identity only, never dereferenced by others
		mutable RenderManagedPtr<Mesh> mesh_handle;
};

#endif /* __VELMORA_OBJECT_MESH_H__ */

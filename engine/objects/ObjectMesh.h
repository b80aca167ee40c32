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
		virtual ~ObjectMesh();
		
		const char *getMeshName() const { return mesh_file.get(); }
		// the complete mesh, loaded now when needed; null without a mesh
		Mesh *getMesh() const;
		ObjectMesh *copy(ObjectMesh *dest) const;
		
		// surfaces and bounds from the file header
		virtual int getNumSurfaces() const;
		virtual const char *getSurfaceName(int surface) const;
		virtual int findSurface(const char *name) const;
		virtual const BoundBox &getBoundBox() const;
		virtual const BoundSphere &getBoundSphere() const;
		virtual const BoundBox &getBoundBox(int surface) const;
		virtual const BoundSphere &getBoundSphere(int surface) const;
		using Object::getResource;
		virtual int getResource(int surface) const { return mesh_handle.getID(); }
		
		// geometry queries on the complete mesh
		virtual int getNumTriangles(int surface) const;
		int getCollision(const BoundBox &bb,Vector<int,int> &surfaces) const;
		int getCollision(const BoundSphere &bs,Vector<int,int> &surfaces) const;
		int getCollision(const BoundFrustum &bf,Vector<int,int> &surfaces) const;
		int getCollision(const vec3 &p0,const vec3 &p1,Vector<int,int> &surfaces) const;
		using Object::getCollision;
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,int surface) const;
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const;
		virtual int getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const;
		using Object::getIntersection;
		// a vertex of the surface; 0 on a surface without vertices
		virtual int getRandomPoint(vec3 &point,vec3 &normal,vec3 &velocity,int surface);
		
		// drawing; both return how many chained surfaces they drew
		virtual int isEmptyRender(const Light *light,ObjectSurface *surface);
		virtual int render(int pass,ObjectSurface *surface);
		virtual int render(int pass,const Light *light,ObjectSurface *surface);
		virtual int hasShadow() const { return 1; }
		virtual int renderShadow(int pass,ObjectSurface *surface) { return render(pass,surface); }
		virtual int renderShadow(int pass,const Light *light,ObjectSurface *surface) { return render(pass,light,surface); }
		virtual int hasQuery() const { return 1; }
		
		virtual Node *clone() const;
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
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

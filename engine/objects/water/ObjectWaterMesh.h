/* ObjectWaterMesh: water on a triangle mesh, moved by the water plane's
 * four waves.
 *
 * The mesh is the object's own dynamic mesh, shared by copies and by the
 * objects that load a reference to it; a water body rewrites it through
 * getMeshUnique, which splits a shared mesh off first. It has the water
 * plane's two surfaces and draws the mesh for both.
 */

#ifndef __VELMORA_OBJECT_WATER_MESH_H__
#define __VELMORA_OBJECT_WATER_MESH_H__

#include "objects/Object.h"
#include "render/RenderResource.h"

class MeshDynamic;

/*
 */
class VELMORA_API ObjectWaterMesh : public Object {
	public:
		ObjectWaterMesh();
		explicit ObjectWaterMesh(const char *name);
		~ObjectWaterMesh() override;
		
		// the 64-byte vertex of the mesh
		struct Vertex {
			vec3 position;
			vec4 texcoord;
			vec3 normal;		// w repeats the position's z
			vec4 tangent;
		};
		
		enum {
			// 16-bit indices reach this many vertices
			MAX_VERTEX = 65535,
		};
		
		void setWave0(const vec4 &wave) { setWave(0,wave); }
		void setWave1(const vec4 &wave) { setWave(1,wave); }
		void setWave2(const vec4 &wave) { setWave(2,wave); }
		void setWave3(const vec4 &wave) { setWave(3,wave); }
		const vec4 &getWave0() const { return waves[0]; }
		const vec4 &getWave1() const { return waves[1]; }
		const vec4 &getWave2() const { return waves[2]; }
		const vec4 &getWave3() const { return waves[3]; }
		void setWave(int num,const vec4 &wave);
		const vec4 &getWave(int num) const { return waves[num & 3]; }
		
		// height of a world point above the waved plane z = 0 of the object
		float getHeight(const vec3 &point) const;
		
		MeshDynamic *getMesh() const { return mesh.get(); }
		// a mesh this object owns alone, in the upload mode
		MeshDynamic *getMeshUnique(int mode);
		void updateBounds();
		using Object::flush;
		void flush() const;
		
		int load(const char *name);
		int save(const char *name) const;
		
		void update(float ifps) override;
		
		const BoundBox &getBoundBox() const override { return bound_box; }
		const BoundSphere &getBoundSphere() const override { return bound_sphere; }
		
		void renderHandler() override;
		
		Node *clone() const override;
		ObjectWaterMesh *copy(ObjectWaterMesh *dest) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		int getNumSurfaces() const override { return 2; }
		const char *getSurfaceName(int surface) const override;
		int getOrder(const vec3 &camera,int surface) const override;
		int getNumTriangles(int surface) const override;
		const BoundBox &getBoundBox(int surface) const override { return bound_box; }
		const BoundSphere &getBoundSphere(int surface) const override { return bound_sphere; }
		
		int render(int pass,ObjectSurface *surface) override;
		int hasQuery() const override { return 1; }
		int renderQuery() override;
		
	private:
		void set_format() const;
		// the water mesh named by a node id; null with the message
		const ObjectWaterMesh *find_reference(const char *func,int id) const;
		void share(const ObjectWaterMesh *source);
		// checked geometry into the mesh
		int set_geometry(const char *func,const Vector<Vertex> &vertices,const Vector<int> &indices);
		
		vec4 waves[4];
		RenderSmartPtr<MeshDynamic> mesh;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_OBJECT_WATER_MESH_H__ */

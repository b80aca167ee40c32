/* WorldOccluderMesh: a triangle mesh for the occlusion buffer.
 *
 * Positions and 16-bit indices in the node's local space, from a mesh file
 * (all surfaces merged) or stored inline in the world file. The geometry
 * always holds whole triangles whose indices name existing vertices, and at
 * most 65535 vertices: data that breaks this is refused.
 */

#ifndef __VELMORA_WORLD_OCCLUDER_MESH_H__
#define __VELMORA_WORLD_OCCLUDER_MESH_H__

#include "world/Node.h"

/*
 */
class VELMORA_API WorldOccluderMesh : public Node {
		
	public:
		
		enum {
			MAX_VERTEX = 65535,
		};
		
		WorldOccluderMesh();
		explicit WorldOccluderMesh(const char *name);
		virtual ~WorldOccluderMesh();
		
		int load(const char *name);
		int save(const char *name) const;
		
		void setDistance(float distance);
		float getDistance() const { return distance; }
		
		int getNumVertex() const { return vertex.size(); }
		const vec3 *getVertex() const { return vertex.get(); }
		int getNumIndices() const { return indices.size(); }
		const unsigned short *getIndices() const { return indices.get(); }
		
		virtual const BoundBox &getBoundBox() const;
		virtual const BoundSphere &getBoundSphere() const;
		
		virtual void renderHandler();
		virtual void renderVisualizer();
		
		virtual WorldOccluderMesh *clone() const;
		WorldOccluderMesh *copy(WorldOccluderMesh *occluder) const;
		
		virtual int loadWorld(const Xml *xml);
		virtual int saveWorld(Xml *xml) const;
		virtual int saveState(const Stream &stream) const;
		virtual int restoreState(const Stream &stream);
		
		void update_bounds();
		
		// whether the vertex count and the indices keep the mesh whole
		static int check_geometry(const char *func,int num_vertex,const unsigned short *indices,int num_indices);
		
	private:
		
		float distance;
		Vector<vec3> vertex;
		Vector<unsigned short> indices;
		BoundBox bound_box;
		BoundSphere bound_sphere;
};

#endif /* __VELMORA_WORLD_OCCLUDER_MESH_H__ */

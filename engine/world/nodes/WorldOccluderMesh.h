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
		~WorldOccluderMesh() override;
		
		int load(const char *name);
		int save(const char *name) const;
		
		void setDistance(float distance);
		float getDistance() const { return distance; }
		
		int getNumVertex() const { return vertex.size(); }
		const vec3 *getVertex() const { return vertex.get(); }
		int getNumIndices() const { return indices.size(); }
		const unsigned short *getIndices() const { return indices.get(); }
		
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		WorldOccluderMesh *clone() const override;
		WorldOccluderMesh *copy(WorldOccluderMesh *occluder) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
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

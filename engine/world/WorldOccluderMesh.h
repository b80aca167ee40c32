/* WorldOccluderMesh: an occluder of any shape, triangles in node space.
 *
 * For now the geometry and distance limit the visible set reads; loading the
 * mesh joins with the occluders module.
 */

#ifndef __VELMORA_WORLD_OCCLUDER_MESH_H__
#define __VELMORA_WORLD_OCCLUDER_MESH_H__

#include "base/Vector.h"
#include "math/Vec3.h"
#include "world/Node.h"

/*
 */
class VELMORA_API WorldOccluderMesh : public Node {
	public:
		WorldOccluderMesh() : Node(WORLD_OCCLUDER_MESH), distance(1e8f) { }
		virtual ~WorldOccluderMesh() { }
		
		void setDistance(float d) { distance = d; }
		float getDistance() const { return distance; }
		
		// every index below the vertex count, three per triangle
		void setGeometry(const vec3 *v,int num_v,const unsigned short *i,int num_i) {
			vertex.clear();
			indices.clear();
			for(int k = 0; k < num_v; k++) vertex.append(v[k]);
			for(int k = 0; k < num_i; k++) indices.append(i[k]);
		}
		int getNumVertex() const { return vertex.size(); }
		const vec3 *getVertex() const { return vertex.get(); }
		int getNumIndices() const { return indices.size(); }
		const unsigned short *getIndices() const { return indices.get(); }
		
	private:
		float distance;
		Vector<vec3> vertex;
		Vector<unsigned short> indices;
};

#endif /* __VELMORA_WORLD_OCCLUDER_MESH_H__ */

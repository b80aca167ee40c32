/* WorldOccluder: a box that hides what lies behind it from the view.
 *
 * For now its size, distance limit and the faces it shows the camera; the
 * node's bounds, editing and files join with the occluders module.
 */

#ifndef __VELMORA_WORLD_OCCLUDER_H__
#define __VELMORA_WORLD_OCCLUDER_H__

#include "math/Vec3.h"
#include "world/Node.h"

/*
 */
class VELMORA_API WorldOccluder : public Node {
	public:
		enum {
			MAX_VERTEX = 8,
			MAX_INDICES = 18,
		};
		
		WorldOccluder() : Node(WORLD_OCCLUDER), size(1.0f), distance(1e8f) { }
		virtual ~WorldOccluder() { }
		
		// full edge lengths in node space
		void setSize(const vec3 &s) { size = s; }
		const vec3 &getSize() const { return size; }
		// beyond this camera distance the occluder hides nothing
		void setDistance(float d) { distance = d; }
		float getDistance() const { return distance; }
		
		// the eight world-space corners and the triangles of the faces turned
		// to the camera: at most three faces, 18 indices
		void update(const vec3 &camera,vec3 *vertex,int &num_vertex,unsigned short *indices,int &num_indices) const;
		
	private:
		vec3 size;
		float distance;
};

#endif /* __VELMORA_WORLD_OCCLUDER_H__ */

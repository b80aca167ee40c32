/* World: the loaded world.
 *
 * The world owns the spatial index, keeps its visible distance and records
 * the nodes destroyed since its last update, so that its per-frame lists
 * never reach a dead node.
 */

#ifndef __VELMORA_WORLD_H__
#define __VELMORA_WORLD_H__

#include "base/Base.h"
#include "base/Set.h"
#include "base/Vector.h"

class Node;
class WorldSpatial;

/*
 */
class VELMORA_API World {
	public:
		World();
		virtual ~World();
		
		WorldSpatial *getSpatial() const { return spatial; }
		
		// the visible distance of the distance-limited queries
		void setDistance(float distance);
		float getDistance() const { return distance; }
		
		// called by every node's destructor
		void removeNode(Node *node);
		int isRemovedNode(Node *node) const;
		
		// the nodes to update this frame
		void addUpdateNode(Node *node);
		
		// the per-frame pass of the spatial trees and their debug drawing
		void update();
		// physics moved bodies: refit under the world lock
		void flush();
		
		// the renderer's light, decal, object and clutter distances; left
		// unchanged without a renderer
		static void getRenderDistances(float &light,float &decal,float &object,float &clutter);
		
	private:
		World(const World&) = delete;
		World &operator=(const World&) = delete;
		
		float distance;
		WorldSpatial *spatial;
		Set<Node*> removed_nodes;
		Vector<Node*> update_nodes;
};

#endif /* __VELMORA_WORLD_H__ */

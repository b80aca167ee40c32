/* WorldSector: a closed cell of the world seen through its portals.
 *
 * For now the lists the visible set walks: the sector's nodes, the nodes and
 * portals the world query traced for the current view, and the (object,
 * surface) pairs that belong to the sector. Building them from the world
 * joins with the sectors module.
 */

#ifndef __VELMORA_WORLD_SECTOR_H__
#define __VELMORA_WORLD_SECTOR_H__

#include "base/Vector.h"
#include "world/Node.h"

class Object;
class WorldPortal;

/*
 */
class VELMORA_API WorldSector : public Node {
	public:
		WorldSector() : Node(WORLD_SECTOR) { }
		virtual ~WorldSector() { }
		
		void addNode(Node *node) { nodes.append(node); }
		int getNumNodes() const { return nodes.size(); }
		Node *getNode(int num) const { return nodes[num]; }
		
		// traced for the current view
		void clearTrace() { trace_nodes.clear(); trace_portals.clear(); }
		void addTraceNode(Node *node) { trace_nodes.append(node); }
		int getNumTraceNodes() const { return trace_nodes.size(); }
		Node *getTraceNode(int num) const { return trace_nodes[num]; }
		void addTraceWorldPortal(WorldPortal *portal) { trace_portals.append(portal); }
		int getNumTraceWorldPortals() const { return trace_portals.size(); }
		WorldPortal *getTraceWorldPortal(int num) const { return trace_portals[num]; }
		
		// surfaces of objects that lie inside the sector
		void addObjectSurface(Object *object,int surface) {
			ObjectSurfacePair p = { object, surface };
			object_surfaces.append(p);
		}
		int getNumObjectSurfaces() const { return object_surfaces.size(); }
		Object *getObjectSurface(int num,int &surface) const {
			surface = object_surfaces[num].surface;
			return object_surfaces[num].object;
		}
		
	private:
		struct ObjectSurfacePair {
			Object *object;
			int surface;
		};
		
		Vector<Node*> nodes;
		Vector<Node*> trace_nodes;
		Vector<WorldPortal*> trace_portals;
		Vector<ObjectSurfacePair> object_surfaces;
};

#endif /* __VELMORA_WORLD_SECTOR_H__ */

/* WorldSector: an oriented box of indoor space.
 *
 * A sector lists the nodes it holds, the portals that join it and the object
 * surfaces filed in it; the nodes, portals and objects keep those lists in
 * step. The visibility trace fills its trace nodes (lights from hidden
 * sectors) and trace portals (the chain it was entered through) each view.
 * Planes point into the box; a point on a face is inside.
 */

#ifndef __VELMORA_WORLD_SECTOR_H__
#define __VELMORA_WORLD_SECTOR_H__

#include "world/Node.h"
#include "math/Vec4.h"

class Object;
class WorldPortal;

/*
 */
class VELMORA_API WorldSector : public Node {
		
	public:
		
		struct Portal {
			WorldPortal *portal;
			float distance;
		};
		
		struct ObjectSurface {
			Object *object;
			int surface;
		};
		
		WorldSector();
		explicit WorldSector(const vec3 &size);
		~WorldSector() override;
		
		void setSize(const vec3 &size);
		const vec3 &getSize() const { return size; }
		
		const vec3 *getCorners() const { return corners; }
		const vec4 &getPlane(int index) const { return planes[index]; }
		
		// inside tests; points on a face count as inside; a list of points
		// (portal corners) and a box's corners may lie up to the rounding of
		// the transforms off a face, and a box must reach into the sector
		int inside(const vec3 &point) const;
		int inside(const vec3 *points,int count) const;
		int inside(const BoundBox &box) const;
		int inside(const BoundBox &box,const mat4 &transform) const;
		
		// nodes
		void addNode(Node *node);
		void removeNode(Node *node);
		int getNumNodes() const { return nodes.size(); }
		Node *getNode(int index) const { return nodes[index]; }
		
		// portals
		void addWorldPortal(WorldPortal *portal);
		void removeWorldPortal(WorldPortal *portal);
		int getNumWorldPortals() const { return portals.size(); }
		WorldPortal *getWorldPortal(int index) const { return portals[index].portal; }
		void sortWorldPortals(const vec3 &point);
		
		// object surfaces
		void addObjectSurface(Object *object,int surface);
		void removeObjectSurface(Object *object,int surface);
		int getNumObjectSurfaces() const { return object_surfaces.size(); }
		Object *getObjectSurface(int index,int &surface) const;
		
		// trace lists, rewritten by each visibility query
		void clearTraceNodes() { trace_nodes.clear(); }
		void addTraceNode(Node *node) { trace_nodes.append(node); }
		int getNumTraceNodes() const { return trace_nodes.size(); }
		Node *getTraceNode(int index) const { return trace_nodes[index]; }
		void clearTraceWorldPortals() { trace_portals.clear(); }
		void addTraceWorldPortal(WorldPortal *portal) { trace_portals.append(portal); }
		int getNumTraceWorldPortals() const { return trace_portals.size(); }
		WorldPortal *getTraceWorldPortal(int index) const { return trace_portals[index]; }
		void saveTraceWorldPortals();
		void restoreTraceWorldPortals();
		
		// whether the sphere reaches back along the trace portals to portal
		int getTracePath(const BoundSphere &sphere,const WorldPortal *portal) const;
		// whether the sphere reaches an outdoor portal within depth sectors
		int getTraceOutdoor(const BoundSphere &sphere,int depth) const;
		int get_trace_outdoor(const BoundSphere &sphere,Vector<const WorldSector*> &sectors,Vector<const WorldPortal*> &portals,int depth) const;
		
		int isWorldBounds() const override;
		const BoundBox &getBoundBox() const override;
		const BoundSphere &getBoundSphere() const override;
		
		void renderHandler() override;
		void renderVisualizer() override;
		
		WorldSector *clone() const override;
		WorldSector *copy(WorldSector *sector) const;
		
		int loadWorld(const Xml *xml) override;
		int saveWorld(Xml *xml) const override;
		int saveState(const Stream &stream) const override;
		int restoreState(const Stream &stream) override;
		
		void update_bounds();
		
	protected:
		
		void update_position() override;
		void update_transform() override;
		
	private:
		
		// stores the clamped size without recomputing anything
		void apply_size();
		
		vec3 size;
		vec3 corners[8];
		vec4 planes[6];
		// how far outside a face a portal or box corner may round and still
		// count as on it
		float tolerance;
		// the face planes from the transform and size in double, so that the
		// inside tests add no rounding of their own
		double exact_planes[6][4];
		BoundBox bound_box;
		BoundSphere bound_sphere;
		Vector<Node*> nodes;
		Vector<Portal> portals;
		Vector<ObjectSurface> object_surfaces;
		Vector<Node*> trace_nodes;
		Vector<WorldPortal*> trace_portals;
		Vector<WorldPortal*> saved_trace_portals;
};

#endif /* __VELMORA_WORLD_SECTOR_H__ */

/* WorldSpatial: the spatial index of the world.
 *
 * Every node has one WorldPosition that caches its world bounds. Positions of
 * nodes with a category live in one of nine binary trees of WorldNode (world,
 * sound, light, decal, object, collider, clutter, player, physical), split by
 * axis-aligned planes; a position that is large against a tree node stays in
 * that node. New positions wait until the next update and go in smallest
 * first; a moved position is re-filed only when the descent sends it
 * elsewhere, otherwise its tree node is marked for a refit. A position
 * carries the number of the index that holds it, and the waiting ones are
 * linked through the positions themselves: registering and filing hash
 * nothing.
 *
 * The index has no lock: queries wait until the world lock is free, physics
 * refits under it. Tree walks keep pending subtrees in 128-entry stacks and
 * never recurse.
 */

#ifndef __VELMORA_WORLD_SPATIAL_H__
#define __VELMORA_WORLD_SPATIAL_H__

#include "base/Allocator.h"
#include "base/Base.h"
#include "base/Set.h"
#include "base/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundFrustum.h"
#include "math/BoundSphere.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

class Node;
class Object;
class Decal;
class Light;
class Physical;
class WorldNode;
class WorldSpatial;
class WorldSector;
class WorldPortal;

/*
 */
class VELMORA_API WorldPosition : public Allocator<WorldPosition,64> {
		
	public:
		
		enum {
			ENABLED = 1 << 0,
			COLLIDER = 1 << 1,
			CLUTTER = 1 << 2,
		};
		
		explicit WorldPosition(Node *node);
		virtual ~WorldPosition();
		
		// re-reads the node's state and bounds
		void update();
		// the node moved
		void setTransform();
		// physics moved the node: refit in place, never re-file
		void flush();
		// the node's update_position when enabled
		void updatePosition();
		void clear();
		
		Node *getNode() const { return node; }
		WorldNode *getWorldNode() const { return world_node; }
		void setWorldNode(WorldNode *n) { world_node = n; }
		
		// the tree of the position's category, -1 for none
		int getTree() const;
		
		// the node's current world bounds
		BoundBox get_bound_box() const;
		BoundSphere get_bound_sphere() const;
		void get_bounds(BoundSphere &sphere,BoundBox &box) const;
		
		Node *node;
		WorldNode *world_node;
		int frame;
		signed char type;
		unsigned char flags;
		// WAIT_NONE, WAIT_QUEUED or WAIT_WALKED: which waiting list of the
		// index has it. A waiting position is in no tree, so prev and next
		// then link the waiting list
		unsigned char waiting;
		float distance;
		// the position's latest entry in the index's update list, -1 for
		// none: beside the node and flags, which the update pass reads too
		int listed;
		WorldPosition *prev;
		WorldPosition *next;
		// the number of the index that holds the position, 0 for none: an
		// index that is gone leaves nothing to reach (this, waiting and
		// listed fill room the alignment leaves: a position is 112 bytes)
		unsigned int spatial_id;
		BoundBox bound_box;
		BoundSphere bound_sphere;
		
		enum {
			WAIT_NONE = 0,
			WAIT_QUEUED,
			WAIT_WALKED,
		};
		
	private:
		
		void update_bounds(int refit);
		
		WorldPosition(const WorldPosition&) = delete;
		WorldPosition &operator=(const WorldPosition&) = delete;
};

/*
 */
class VELMORA_API WorldNode : public Allocator<WorldNode,64> {
		
	public:
		
		// builds a subtree from the list, which is consumed and reordered
		WorldNode(WorldNode *parent,Vector<WorldPosition*> &list);
		virtual ~WorldNode();
		
		void add_position(WorldPosition *position);
		void remove_position(WorldPosition *position);
		
		// where a position belongs below this node
		WorldNode *get_node(WorldPosition *position);
		vec4 get_plane(Vector<WorldPosition*> &list) const;
		// the node's own positions, then the left and the right subtree
		void get_positions(Vector<WorldPosition*> &list) const;
		
		// refit of the dirty nodes of the subtree; this node and its ancestors,
		// 1 when one of them came out with a smaller sphere
		void update();
		int update_bounds();
		
		void render(const vec3 &camera,float distance) const;
		
		// tree maintenance through the root pointer. Filing returns the node
		// its descent stopped at and sets shrunk when a node on the way up came
		// out smaller (a descent from the root may then stop above it). In a
		// tree whose every node bounds exactly what it holds (exact) the walk
		// up ends at the first node that comes out the same. The scratch
		// list, when given, holds the positions of a rebuilt subtree
		static WorldNode *addPosition(WorldNode *&root,WorldPosition *position,int exact = 0,int *shrunk = nullptr,Vector<WorldPosition*> *scratch = nullptr);
		static void removePosition(WorldNode *&root,WorldPosition *position);
		static void updatePosition(WorldNode *&root,WorldPosition *position);
		static void flushPosition(WorldNode *&root,WorldPosition *position);
		
		// queries appending the nodes found; the typed forms keep one type
		void getIntersection(Vector<Node*> &nodes) const;
		void getIntersection(int type,Vector<Node*> &nodes) const;
		void getIntersection(const BoundBox &bb,Vector<Node*> &nodes) const;
		void getIntersection(const BoundBox &bb,int type,Vector<Node*> &nodes) const;
		void getCollision(const BoundBox &bb,Vector<Node*> &nodes) const;
		void getIntersection(const BoundSphere &bs,Vector<Node*> &nodes) const;
		void getIntersection(const BoundSphere &bs,int type,Vector<Node*> &nodes) const;
		void getCollision(const BoundSphere &bs,Vector<Node*> &nodes) const;
		void getIntersection(const vec3 &camera,Vector<Node*> &nodes) const;
		void getIntersection(const vec3 &camera,int type,Vector<Node*> &nodes) const;
		void getIntersection(const BoundFrustum &bf,Vector<Node*> &nodes) const;
		void getIntersection(const BoundFrustum &bf,int type,Vector<Node*> &nodes) const;
		void getIntersection(const vec3 &camera,float distance,Vector<Node*> &nodes) const;
		void getIntersection(const vec3 &camera,float distance,int type,Vector<Node*> &nodes) const;
		void getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Node*> &nodes) const;
		void getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,int type,Vector<Node*> &nodes) const;
		void getIntersection(const vec3 &p0,const vec3 &p1,Vector<Node*> &nodes) const;
		void getIntersection(const vec3 &p0,const vec3 &p1,int type,Vector<Node*> &nodes) const;
		void getCollision(const vec3 &p0,const vec3 &p1,Vector<Node*> &nodes) const;
		
		// the tail of the positions' list, where walks over the list start
		// too, so that two chains of loads run at once (it fills the room
		// the plane's alignment leaves)
		WorldPosition *last;
		vec4 plane;
		WorldNode *parent;
		WorldNode *left;
		WorldNode *right;
		int num_positions;
		WorldPosition *positions;
		unsigned char dirty;
		BoundBox bound_box;
		BoundSphere bound_sphere;
		
	private:
		
		explicit WorldNode(WorldNode *parent);
		
		// the builder splits ranges of one array in place, taking its new
		// nodes from the spare chain first
		void build(WorldPosition **list,int count,WorldNode *&spare);
		int build_bounds(WorldPosition **list,int count);
		int build_split(WorldPosition **list,int count);
		// a leaf of four or fewer with one more, the builder's result directly
		void rebuild_leaf(WorldPosition *position);
		void clear_subtree();
		// the subtree's nodes go to the spare chain (linked through parent)
		// and its positions are dropped unlinked: a rebuild links them again
		void detach_subtree(WorldNode *&spare);
		static WorldNode *make_node(WorldNode *parent,WorldNode *&spare);
		void reset();
		
		WorldNode(const WorldNode&) = delete;
		WorldNode &operator=(const WorldNode&) = delete;
};

/*
 */
class VELMORA_API WorldSpatial {
		
	public:
		
		enum {
			TREE_WORLD = 0,
			TREE_SOUND,
			TREE_LIGHT,
			TREE_DECAL,
			TREE_OBJECT,
			TREE_COLLIDER,
			TREE_CLUTTER,
			TREE_PLAYER,
			TREE_PHYSICAL,
			NUM_TREES,
		};
		
		WorldSpatial();
		virtual ~WorldSpatial();
		
		void addPosition(WorldPosition *position);
		void removePosition(WorldPosition *position);
		// the position is destroyed: out of the index and the update list
		void releasePosition(WorldPosition *position);
		void updatePosition(WorldPosition *position);
		void flushPosition(WorldPosition *position);
		// a filed position's bounds were cleared and its tree was not told
		void clearPosition(WorldPosition *position);
		
		// the insertion pass, the per-frame pass, the refit of all trees
		void add_positions();
		void update();
		void flush();
		void render();
		
		int getNumPositions() const { return num_positions; }
		int getNumNewPositions() const { return num_new_positions; }
		int isPosition(const WorldPosition *position) const;
		const WorldNode *getRoot(int tree) const { return roots[tree]; }
		
		// queries: the result is emptied first; 1 when something was found
		int getIntersection(const BoundBox &bb,Vector<Node*> &nodes);
		int getIntersection(const BoundBox &bb,int type,Vector<Node*> &nodes);
		int getIntersection(const BoundBox &bb,Vector<Object*> &objects);
		int getIntersection(const BoundBox &bb,Vector<Physical*> &physicals);
		int getCollision(const BoundBox &bb,Vector<Object*> &objects);
		int getIntersection(const BoundSphere &bs,Vector<Node*> &nodes);
		int getIntersection(const BoundSphere &bs,int type,Vector<Node*> &nodes);
		int getIntersection(const BoundSphere &bs,Vector<Object*> &objects);
		int getIntersection(const BoundSphere &bs,Vector<Decal*> &decals);
		int getIntersection(const BoundSphere &bs,Vector<Light*> &lights);
		int getIntersection(const BoundSphere &bs,Vector<Physical*> &physicals);
		int getCollision(const BoundSphere &bs,Vector<Object*> &objects);
		int getIntersection(const BoundFrustum &bf,int type,Vector<Node*> &nodes);
		// the visibility query: the reached sectors (with their trace lists
		// filled) and the visible nodes outside every sector
		int getIntersection(const BoundFrustum &bf,Vector<Node*> &nodes);
		int getFrame() const { return frame; }
		int getIntersection(const BoundFrustum &bf,Vector<Object*> &objects);
		int getIntersection(const BoundFrustum &bf,Vector<Decal*> &decals);
		int getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Node*> &nodes);
		int getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,int type,Vector<Node*> &nodes);
		int getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Object*> &objects);
		int getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Decal*> &decals);
		int getIntersection(const vec3 &p0,const vec3 &p1,Vector<Object*> &objects);
		int getCollision(const vec3 &p0,const vec3 &p1,Vector<Object*> &objects);
		
		// the distance limit of each tree for a requested distance: the
		// world's distance and the renderer's per-kind distances
		void getTreeDistances(float distance,float *limits) const;
		
	private:
		
		WorldSpatial(const WorldSpatial&) = delete;
		WorldSpatial &operator=(const WorldSpatial&) = delete;
		
		// the trees that hold a node type; 0 for none
		static int get_trees(int type,int *trees);
		
		// a portal that failed the frustum test, the visible sector whose
		// trace met it and the sector behind it
		struct WorldInvisible {
			WorldSector *sector;
			WorldPortal *portal;
			WorldSector *hidden_sector;
		};
		
		// an outdoor sector and the nearest outdoor portal it is entered by,
		// kept apart from its trace list, which other sectors' branches rewrite
		struct WorldEntry {
			WorldSector *sector;
			WorldPortal *portal;
		};
		
		// the visibility traces; a node is visited when its position holds the frame
		int is_visited(const Node *node) const;
		void set_visited(const Node *node);
		void trace_indoor(WorldSector *sector,int outdoor,Vector<Node*> &result);
		void trace_outdoor(int outdoor,Vector<Node*> &result);
		void trace_invisible_indoor(WorldSector *sector,WorldPortal *portal,WorldSector *hidden_sector,int depth);
		void trace_invisible_outdoor(WorldSector *sector,WorldPortal *portal,WorldSector *hidden_sector);
		void trace_invisible_indoor(Vector<Node*> &result);
		
		int frame;
		BoundFrustum frustum;
		Vector<Node*> nodes;
		Vector<Node*> sectors;
		Vector<WorldEntry> entry_sectors;
		Vector<WorldInvisible> invisible_indoor;
		Vector<WorldInvisible> invisible_outdoor;
		
		// an entry of the update list: the position (null once it is gone)
		// and its entry before this one, -1 for none
		struct WorldListed {
			WorldPosition *position;
			int previous;
		};
		
		// the waiting list of a position: queued ones, or the ones the
		// insertion pass is walking
		WorldPosition *&wait_head(int waiting) { return (waiting == WorldPosition::WAIT_WALKED) ? walked_positions : new_positions; }
		void wait_link(WorldPosition *position,int waiting);
		void wait_unlink(WorldPosition *position);
		// an entry of the update list for the position
		void list_position(WorldPosition *position);
		
		// this index's number, never given twice
		unsigned int id;
		WorldPosition *new_positions;
		WorldPosition *walked_positions;
		int num_positions;
		int num_new_positions;
		// the insertion order: a radius as a key that sorts as the float does
		struct WorldSorted {
			unsigned int key;
			WorldPosition *position;
		};
		static void sort_by_radius(Vector<WorldPosition*> &list,Vector<WorldSorted> &keys,Vector<WorldSorted> &scratch);
		
		Vector<WorldPosition*> add_list;
		Vector<WorldPosition*> file_list;
		Vector<WorldSorted> sorted;
		Vector<WorldSorted> sorted_scratch;
		Vector<WorldListed> update_list;
		WorldNode *roots[NUM_TREES];
		
		// per tree: every tree node's bounds are exactly those of what it
		// holds and of its children, which holds while a tree only grows
		// and again after a refit; unless a filed position's bounds were
		// cleared unseen (vanished), which lasts until the tree is empty
		void set_inexact(int tree) { exact[tree] = 0; }
		void set_refitted(int tree);
		unsigned char exact[NUM_TREES];
		unsigned char vanished[NUM_TREES];
};

#endif /* __VELMORA_WORLD_SPATIAL_H__ */

/* Spatial queries: depth-first walks over the trees.
 *
 * One walk serves every query: a query says when a subtree is taken whole
 * (its shortcut), when a tree node is entered, when one of its positions is
 * collected and which child comes next. Typed walks keep one node type,
 * tested before anything else. Results are appended as the node pointers of
 * the wanted kind; the trees a kind's query reads hold only that kind.
 *
 *   walks       - the walk and the child orders
 *   queries     - the query kinds
 *   tree nodes  - the named operations of a tree node
 *   index       - the queries of the whole index
 */

#include <float.h>

#include "world/spatial/WorldSpatial.h"
#include "world/World.h"
#include "world/Node.h"
#include "world/lights/Light.h"
#include "objects/Object.h"
#include "objects/decals/Decal.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "engine/EngineThreads.h"

/******************************************************************************\
*
* Walks
*
\******************************************************************************/

namespace {

typedef VectorStack<const WorldNode*,128> WalkStack;

inline const WorldNode *pop(WalkStack &stack) {
	int size = stack.size();
	if(size == 0) return nullptr;
	const WorldNode *n = stack[size - 1];
	stack.resize(size - 1);
	return n;
}

template <class T> inline void collect(Vector<T*> &result,Node *node) {
	result.append(static_cast<T*>(node));
}

// the physicals' class lies above the world
template <> inline void collect(Vector<Physical*> &result,Node *node) {
	result.append(engine.getNodePhysical(node));
}

/* Child orders.
 */
inline const WorldNode *next_left_right(const WorldNode *n,WalkStack &stack) {
	if(n->left == nullptr) return pop(stack);
	stack.append(n->right);
	return n->left;
}

inline float center_distance2(const WorldNode *n,const vec3 &point) {
	vec3 c = n->bound_sphere.getCenter();
	float x = c.x - point.x;
	float y = c.y - point.y;
	float z = c.z - point.z;
	return x * x + y * y + z * z;
}

inline const WorldNode *next_nearer(const WorldNode *n,const vec3 &point,WalkStack &stack) {
	if(n->left == nullptr) return pop(stack);
	if(center_distance2(n->right,point) > center_distance2(n->left,point)) {
		stack.append(n->right);
		return n->left;
	}
	stack.append(n->left);
	return n->right;
}

inline const WorldNode *next_limited(const WorldNode *n,const vec3 &point,float distance,WalkStack &stack) {
	if(n->left == nullptr) return pop(stack);
	float dl = n->left->bound_sphere.distanceValid(point);
	float dr = n->right->bound_sphere.distanceValid(point);
	int l = (dl < distance);
	int r = (dr < distance);
	if(l && r) {
		if(dl < dr) {
			stack.append(n->right);
			return n->left;
		}
		stack.append(n->left);
		return n->right;
	}
	if(l) return n->left;
	if(r) return n->right;
	return pop(stack);
}

/* The walk. The stack keeps the pending subtrees; at a node the shortcut
 * runs first, then the entry test, then the node's own positions.
 */
template <class Query,class T> void walk(const WorldNode *root,const Query &query,int type,Vector<T*> &result) {
	WalkStack stack;
	const WorldNode *n = root;
	while(n) {
		if(query.shortcut(n)) {
			query.take(n,type,result);
			n = pop(stack);
			continue;
		}
		if(query.enter(n) == 0) {
			n = pop(stack);
			continue;
		}
		for(const WorldPosition *p = n->positions; p; p = p->next) {
			if(type >= 0 && p->type != type) continue;
			if(query.test(n,p)) collect(result,p->node);
		}
		n = query.next(n,stack);
	}
	// heap storage, if the walk needed any, goes with the stack
}

/******************************************************************************\
*
* Queries
*
\******************************************************************************/

/* The visible-distance rule: the tree node's sphere stands in for the
 * position's own.
 */
inline int visible(const WorldNode *n,const WorldPosition *p,const vec3 &point) {
	return n->bound_sphere.distanceValid(point) <= p->distance;
}

struct QueryAll {
	int shortcut(const WorldNode*) const { return 0; }
	template <class T> void take(const WorldNode*,int,Vector<T*>&) const { }
	int enter(const WorldNode*) const { return 1; }
	int test(const WorldNode*,const WorldPosition*) const { return 1; }
	const WorldNode *next(const WorldNode *n,WalkStack &stack) const { return next_left_right(n,stack); }
};

struct QueryBox {
	const BoundBox &bb;
	int shortcut(const WorldNode *n) const { return bb.insideAll(n->bound_box); }
	template <class T> void take(const WorldNode *n,int type,Vector<T*> &result) const { walk(n,QueryAll(),type,result); }
	int enter(const WorldNode *n) const { return bb.inside(n->bound_box); }
	int test(const WorldNode*,const WorldPosition *p) const { return bb.inside(p->bound_box); }
	const WorldNode *next(const WorldNode *n,WalkStack &stack) const { return next_left_right(n,stack); }
};

struct QueryBoxCollision : QueryBox {
	int shortcut(const WorldNode*) const { return 0; }
};

struct QuerySphere {
	const BoundSphere &bs;
	int shortcut(const WorldNode *n) const { return bs.insideAll(n->bound_sphere); }
	template <class T> void take(const WorldNode *n,int type,Vector<T*> &result) const { walk(n,QueryAll(),type,result); }
	int enter(const WorldNode *n) const { return bs.inside(n->bound_sphere); }
	int test(const WorldNode*,const WorldPosition *p) const { return bs.inside(p->bound_sphere) && bs.inside(p->bound_box); }
	const WorldNode *next(const WorldNode *n,WalkStack &stack) const { return next_left_right(n,stack); }
};

struct QuerySphereCollision : QuerySphere {
	int shortcut(const WorldNode*) const { return 0; }
};

struct QueryPoint {
	vec3 point;
	int shortcut(const WorldNode*) const { return 0; }
	template <class T> void take(const WorldNode*,int,Vector<T*>&) const { }
	int enter(const WorldNode*) const { return 1; }
	int test(const WorldNode *n,const WorldPosition *p) const { return visible(n,p,point); }
	const WorldNode *next(const WorldNode *n,WalkStack &stack) const { return next_nearer(n,point,stack); }
};

struct QueryFrustum {
	const BoundFrustum &bf;
	vec3 point;
	int shortcut(const WorldNode *n) const { return bf.insideAll(n->bound_sphere); }
	template <class T> void take(const WorldNode *n,int type,Vector<T*> &result) const { walk(n,QueryPoint{ point },type,result); }
	int enter(const WorldNode *n) const { return bf.inside(n->bound_box); }
	int test(const WorldNode *n,const WorldPosition *p) const {
		return visible(n,p,point) && (bf.insideAll(p->bound_sphere) || bf.inside(p->bound_box));
	}
	const WorldNode *next(const WorldNode *n,WalkStack &stack) const { return next_nearer(n,point,stack); }
};

struct QueryPointDistance {
	vec3 point;
	float distance;
	int shortcut(const WorldNode*) const { return 0; }
	template <class T> void take(const WorldNode*,int,Vector<T*>&) const { }
	int enter(const WorldNode*) const { return 1; }
	int test(const WorldNode *n,const WorldPosition *p) const {
		return p->bound_sphere.distanceValid(point) <= distance && visible(n,p,point);
	}
	const WorldNode *next(const WorldNode *n,WalkStack &stack) const { return next_limited(n,point,distance,stack); }
};

struct QueryFrustumDistance {
	const BoundFrustum &bf;
	vec3 point;
	float distance;
	int shortcut(const WorldNode *n) const { return bf.insideAll(n->bound_sphere); }
	template <class T> void take(const WorldNode *n,int type,Vector<T*> &result) const { walk(n,QueryPointDistance{ point,distance },type,result); }
	int enter(const WorldNode *n) const { return bf.inside(n->bound_box); }
	int test(const WorldNode *n,const WorldPosition *p) const {
		return visible(n,p,point) && (bf.insideAll(p->bound_sphere) || bf.inside(p->bound_box)) && p->bound_sphere.distanceValid(point) <= distance;
	}
	const WorldNode *next(const WorldNode *n,WalkStack &stack) const { return next_limited(n,point,distance,stack); }
};

/* The segment's box and its inverse direction, clamped so that an axis
 * parallel segment still divides to a finite value.
 */
struct QuerySegment {
	vec3 p0;
	BoundBox bb;
	vec3 idirection;
	QuerySegment(const vec3 &p0,const vec3 &p1) : p0(p0) {
		vec3 lo(p0.x < p1.x ? p0.x : p1.x,p0.y < p1.y ? p0.y : p1.y,p0.z < p1.z ? p0.z : p1.z);
		vec3 hi(p0.x > p1.x ? p0.x : p1.x,p0.y > p1.y ? p0.y : p1.y,p0.z > p1.z ? p0.z : p1.z);
		bb.set(lo,hi);
		vec3 d = p1 - p0;
		idirection.x = inverse_clamped(d.x);
		idirection.y = inverse_clamped(d.y);
		idirection.z = inverse_clamped(d.z);
	}
	static float inverse_clamped(float v) {
		if(v == 0.0f) return 1e8f;
		float r = 1.0f / v;
		if(r > 1e8f) return 1e8f;
		if(r < -1e8f) return -1e8f;
		return r;
	}
	int pass(const BoundBox &box) const { return bb.inside(box) && box.irayIntersection(p0,idirection); }
	int shortcut(const WorldNode*) const { return 0; }
	template <class T> void take(const WorldNode*,int,Vector<T*>&) const { }
	int enter(const WorldNode *n) const { return pass(n->bound_box); }
	int test(const WorldNode*,const WorldPosition *p) const { return pass(p->bound_box); }
	const WorldNode *next(const WorldNode *n,WalkStack &stack) const { return next_nearer(n,p0,stack); }
};

} // namespace

/******************************************************************************\
*
* Tree nodes
*
\******************************************************************************/

/*
 */
void WorldNode::getIntersection(Vector<Node*> &nodes) const { walk(this,QueryAll(),-1,nodes); }
void WorldNode::getIntersection(int type,Vector<Node*> &nodes) const { walk(this,QueryAll(),type,nodes); }
void WorldNode::getIntersection(const BoundBox &bb,Vector<Node*> &nodes) const { walk(this,QueryBox{ bb },-1,nodes); }
void WorldNode::getIntersection(const BoundBox &bb,int type,Vector<Node*> &nodes) const { walk(this,QueryBox{ bb },type,nodes); }
void WorldNode::getCollision(const BoundBox &bb,Vector<Node*> &nodes) const { walk(this,QueryBoxCollision{ { bb } },-1,nodes); }
void WorldNode::getIntersection(const BoundSphere &bs,Vector<Node*> &nodes) const { walk(this,QuerySphere{ bs },-1,nodes); }
void WorldNode::getIntersection(const BoundSphere &bs,int type,Vector<Node*> &nodes) const { walk(this,QuerySphere{ bs },type,nodes); }
void WorldNode::getCollision(const BoundSphere &bs,Vector<Node*> &nodes) const { walk(this,QuerySphereCollision{ { bs } },-1,nodes); }
void WorldNode::getIntersection(const vec3 &camera,Vector<Node*> &nodes) const { walk(this,QueryPoint{ camera },-1,nodes); }
void WorldNode::getIntersection(const vec3 &camera,int type,Vector<Node*> &nodes) const { walk(this,QueryPoint{ camera },type,nodes); }
void WorldNode::getIntersection(const BoundFrustum &bf,Vector<Node*> &nodes) const { walk(this,QueryFrustum{ bf,bf.getCamera() },-1,nodes); }
void WorldNode::getIntersection(const BoundFrustum &bf,int type,Vector<Node*> &nodes) const { walk(this,QueryFrustum{ bf,bf.getCamera() },type,nodes); }
void WorldNode::getIntersection(const vec3 &camera,float distance,Vector<Node*> &nodes) const { walk(this,QueryPointDistance{ camera,distance },-1,nodes); }
void WorldNode::getIntersection(const vec3 &camera,float distance,int type,Vector<Node*> &nodes) const { walk(this,QueryPointDistance{ camera,distance },type,nodes); }
void WorldNode::getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Node*> &nodes) const { walk(this,QueryFrustumDistance{ bf,camera,distance },-1,nodes); }
void WorldNode::getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,int type,Vector<Node*> &nodes) const { walk(this,QueryFrustumDistance{ bf,camera,distance },type,nodes); }
void WorldNode::getIntersection(const vec3 &p0,const vec3 &p1,Vector<Node*> &nodes) const { walk(this,QuerySegment(p0,p1),-1,nodes); }
void WorldNode::getIntersection(const vec3 &p0,const vec3 &p1,int type,Vector<Node*> &nodes) const { walk(this,QuerySegment(p0,p1),type,nodes); }
void WorldNode::getCollision(const vec3 &p0,const vec3 &p1,Vector<Node*> &nodes) const { walk(this,QuerySegment(p0,p1),-1,nodes); }

/******************************************************************************\
*
* Index
*
\******************************************************************************/

/*
 */
namespace {

// the trees of the three object kinds, of the decals, the lights, the physicals
const int object_trees[3] = { WorldSpatial::TREE_OBJECT, WorldSpatial::TREE_COLLIDER, WorldSpatial::TREE_CLUTTER };

template <class Query,class T> int run(WorldNode *const *roots,const int *trees,int num_trees,const Query &query,int type,Vector<T*> &result) {
	result.clear();
	EngineWorldHold hold(engine.threads);
	for(int i = 0; i < num_trees; i++) {
		const WorldNode *root = roots[trees[i]];
		if(root) walk(root,query,type,result);
	}
	return result.size() != 0;
}

const int all_trees[WorldSpatial::NUM_TREES] = { 0, 1, 2, 3, 4, 5, 6, 7, 8 };

} // namespace

int WorldSpatial::get_trees(int type,int *trees) {
	if(type < 0) {
		for(int i = 0; i < NUM_TREES; i++) trees[i] = i;
		return NUM_TREES;
	}
	if(type >= Node::WORLD_BEGIN && type <= Node::WORLD_END) { trees[0] = TREE_WORLD; return 1; }
	if(type >= Node::SOUND_BEGIN && type <= Node::SOUND_END) { trees[0] = TREE_SOUND; return 1; }
	if(type >= Node::LIGHT_BEGIN && type <= Node::LIGHT_END) { trees[0] = TREE_LIGHT; return 1; }
	if(type >= Node::DECAL_BEGIN && type <= Node::DECAL_END) { trees[0] = TREE_DECAL; return 1; }
	if(type >= Node::OBJECT_BEGIN && type <= Node::OBJECT_END) {
		trees[0] = TREE_OBJECT;
		trees[1] = TREE_COLLIDER;
		trees[2] = TREE_CLUTTER;
		return 3;
	}
	if(type >= Node::PLAYER_BEGIN && type <= Node::PLAYER_END) { trees[0] = TREE_PLAYER; return 1; }
	if(type >= Node::PHYSICAL_BEGIN && type <= Node::PHYSICAL_END) { trees[0] = TREE_PHYSICAL; return 1; }
	return 0;
}

/* Without a renderer no tree has a limit of its own.
 */
void WorldSpatial::getTreeDistances(float distance,float *limits) const {
	float world = (engine.world) ? engine.world->getDistance() : 1e8f;
	float l = (distance < world) ? distance : world;
	float light = FLT_MAX,decal = FLT_MAX,object = FLT_MAX,clutter = FLT_MAX;
	World::getRenderDistances(light,decal,object,clutter);
	float o = (l < object) ? l : object;
	for(int i = 0; i < NUM_TREES; i++) limits[i] = l;
	limits[TREE_LIGHT] = (l < light) ? l : light;
	limits[TREE_DECAL] = (l < decal) ? l : decal;
	limits[TREE_OBJECT] = o;
	limits[TREE_COLLIDER] = o;
	limits[TREE_CLUTTER] = (o < clutter) ? o : clutter;
}

/* Boxes.
 */
int WorldSpatial::getIntersection(const BoundBox &bb,Vector<Node*> &nodes) {
	return run(roots,all_trees,NUM_TREES,QueryBox{ bb },-1,nodes);
}

int WorldSpatial::getIntersection(const BoundBox &bb,int type,Vector<Node*> &nodes) {
	int trees[NUM_TREES];
	int num = get_trees(type,trees);
	return run(roots,trees,num,QueryBox{ bb },type,nodes);
}

int WorldSpatial::getIntersection(const BoundBox &bb,Vector<Object*> &objects) {
	return run(roots,object_trees,3,QueryBox{ bb },-1,objects);
}

int WorldSpatial::getIntersection(const BoundBox &bb,Vector<Physical*> &physicals) {
	const int trees[1] = { TREE_PHYSICAL };
	return run(roots,trees,1,QueryBox{ bb },-1,physicals);
}

int WorldSpatial::getCollision(const BoundBox &bb,Vector<Object*> &objects) {
	const int trees[1] = { TREE_COLLIDER };
	return run(roots,trees,1,QueryBoxCollision{ { bb } },-1,objects);
}

/* Spheres.
 */
int WorldSpatial::getIntersection(const BoundSphere &bs,Vector<Node*> &nodes) {
	return run(roots,all_trees,NUM_TREES,QuerySphere{ bs },-1,nodes);
}

int WorldSpatial::getIntersection(const BoundSphere &bs,int type,Vector<Node*> &nodes) {
	int trees[NUM_TREES];
	int num = get_trees(type,trees);
	return run(roots,trees,num,QuerySphere{ bs },type,nodes);
}

int WorldSpatial::getIntersection(const BoundSphere &bs,Vector<Object*> &objects) {
	return run(roots,object_trees,3,QuerySphere{ bs },-1,objects);
}

int WorldSpatial::getIntersection(const BoundSphere &bs,Vector<Decal*> &decals) {
	const int trees[1] = { TREE_DECAL };
	return run(roots,trees,1,QuerySphere{ bs },-1,decals);
}

int WorldSpatial::getIntersection(const BoundSphere &bs,Vector<Light*> &lights) {
	const int trees[1] = { TREE_LIGHT };
	return run(roots,trees,1,QuerySphere{ bs },-1,lights);
}

int WorldSpatial::getIntersection(const BoundSphere &bs,Vector<Physical*> &physicals) {
	const int trees[1] = { TREE_PHYSICAL };
	return run(roots,trees,1,QuerySphere{ bs },-1,physicals);
}

int WorldSpatial::getCollision(const BoundSphere &bs,Vector<Object*> &objects) {
	const int trees[1] = { TREE_COLLIDER };
	return run(roots,trees,1,QuerySphereCollision{ { bs } },-1,objects);
}

/* Frustums without a distance: only the visible-distance rule limits them.
 */
int WorldSpatial::getIntersection(const BoundFrustum &bf,int type,Vector<Node*> &nodes) {
	int trees[NUM_TREES];
	int num = get_trees(type,trees);
	return run(roots,trees,num,QueryFrustum{ bf,bf.getCamera() },type,nodes);
}

int WorldSpatial::getIntersection(const BoundFrustum &bf,Vector<Object*> &objects) {
	return run(roots,object_trees,3,QueryFrustum{ bf,bf.getCamera() },-1,objects);
}

int WorldSpatial::getIntersection(const BoundFrustum &bf,Vector<Decal*> &decals) {
	const int trees[1] = { TREE_DECAL };
	return run(roots,trees,1,QueryFrustum{ bf,bf.getCamera() },-1,decals);
}

/* Frustums with a distance: each tree has its own limit.
 */
int WorldSpatial::getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Node*> &nodes) {
	return getIntersection(bf,camera,distance,-1,nodes);
}

int WorldSpatial::getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,int type,Vector<Node*> &nodes) {
	nodes.clear();
	EngineWorldHold hold(engine.threads);
	float limits[NUM_TREES];
	getTreeDistances(distance,limits);
	int trees[NUM_TREES];
	int num = get_trees(type,trees);
	for(int i = 0; i < num; i++) {
		const WorldNode *root = roots[trees[i]];
		if(root) walk(root,QueryFrustumDistance{ bf,camera,limits[trees[i]] },type,nodes);
	}
	return nodes.size() != 0;
}

int WorldSpatial::getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Object*> &objects) {
	objects.clear();
	EngineWorldHold hold(engine.threads);
	float limits[NUM_TREES];
	getTreeDistances(distance,limits);
	for(int i = 0; i < 3; i++) {
		const WorldNode *root = roots[object_trees[i]];
		if(root) walk(root,QueryFrustumDistance{ bf,camera,limits[object_trees[i]] },-1,objects);
	}
	return objects.size() != 0;
}

int WorldSpatial::getIntersection(const BoundFrustum &bf,const vec3 &camera,float distance,Vector<Decal*> &decals) {
	float limits[NUM_TREES];
	getTreeDistances(distance,limits);
	const int trees[1] = { TREE_DECAL };
	return run(roots,trees,1,QueryFrustumDistance{ bf,camera,limits[TREE_DECAL] },-1,decals);
}

/* Segments: candidates whose boxes the segment crosses.
 */
int WorldSpatial::getIntersection(const vec3 &p0,const vec3 &p1,Vector<Object*> &objects) {
	return run(roots,object_trees,3,QuerySegment(p0,p1),-1,objects);
}

int WorldSpatial::getCollision(const vec3 &p0,const vec3 &p1,Vector<Object*> &objects) {
	const int trees[1] = { TREE_COLLIDER };
	return run(roots,trees,1,QuerySegment(p0,p1),-1,objects);
}

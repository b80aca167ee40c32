/* WorldNode: a node of one spatial tree, its build and its maintenance.
 *
 * Builds, refits and deletions walk the tree with explicit stacks: a tree
 * may grow deep on skewed layouts and must not exhaust the thread's stack.
 */

#include <float.h>

#include "world/spatial/WorldSpatial.h"
#include "world/Node.h"
#include "base/VectorStack.h"
#include "engine/Engine.h"
#include "render/renderer/Visualizer.h"

/*
 */
static inline float plane_side(const vec4 &plane,const BoundSphere &sphere) {
	vec3 c = sphere.getCenter();
	return plane.x * c.x + plane.y * c.y + plane.z * c.z + plane.w;
}

static vec4 get_split_plane(const BoundBox &box,WorldPosition *const *list,int count) {
	double sx = 0.0,sy = 0.0,sz = 0.0;
	for(int i = 0; i < count; i++) {
		vec3 c = list[i]->bound_sphere.getCenter();
		sx += c.x;
		sy += c.y;
		sz += c.z;
	}
	float ifactor = (count > 0) ? 1.0f / count : 0.0f;
	vec3 mean((float)sx * ifactor,(float)sy * ifactor,(float)sz * ifactor);
	vec3 size = box.getMax() - box.getMin();
	// ties go to z, then to y
	if(size.x > size.y && size.x > size.z) return vec4(1.0f,0.0f,0.0f,-mean.x);
	if(size.y > size.z) return vec4(0.0f,1.0f,0.0f,-mean.y);
	return vec4(0.0f,0.0f,1.0f,-mean.z);
}

/* The sphere of a tree node's box. A box that rounds to a point (a tiny
 * object far from the origin) still holds that point, but half its diagonal
 * is 0, a sphere no sphere query ever enters or takes.
 */
static inline void set_sphere(BoundSphere &sphere,const BoundBox &box) {
	sphere.set(box);
	if(sphere.getRadius() == 0.0f && box.isValid()) sphere.set(sphere.getCenter(),FLT_MIN);
}

/* A union of boxes in two corners, as BoundBox::expand makes it box by box
 * (the same operands in the same order), without a call per box.
 */
struct WorldNodeUnion {
	vec3 lo;
	vec3 hi;
	int valid = 0;
	inline void add(const BoundBox &b) {
		if(b.isValid() == 0) return;
		if(valid == 0) {
			lo = b.getMin();
			hi = b.getMax();
			valid = 1;
			return;
		}
		lo = ::min(b.getMin(),lo);
		hi = ::max(b.getMax(),hi);
	}
	void get(BoundBox &box) const {
		if(valid) box.set(lo,hi);
		else box.clear();
	}
};

// bit for bit: the vectors' own comparison allows an epsilon
static inline int same_box(const BoundBox &b0,const BoundBox &b1) {
	const vec3 &min0 = b0.getMin();
	const vec3 &max0 = b0.getMax();
	const vec3 &min1 = b1.getMin();
	const vec3 &max1 = b1.getMax();
	return (min0.x == min1.x && min0.y == min1.y && min0.z == min1.z && max0.x == max1.x && max0.y == max1.y && max0.z == max1.z);
}

/******************************************************************************\
*
* Build
*
\******************************************************************************/

/*
 */
WorldNode::WorldNode(WorldNode *parent) : last(nullptr), plane(0.0f,0.0f,0.0f,1.0f), parent(parent), left(nullptr), right(nullptr), num_positions(0), positions(nullptr), dirty(0) {
	bound_box.clear();
	bound_sphere.clear();
}

WorldNode::WorldNode(WorldNode *parent,Vector<WorldPosition*> &list) : last(nullptr), plane(0.0f,0.0f,0.0f,1.0f), parent(parent), left(nullptr), right(nullptr), num_positions(0), positions(nullptr), dirty(0) {
	bound_box.clear();
	bound_sphere.clear();
	WorldNode *spare = nullptr;
	build(list.get(),list.size(),spare);
	list.clear();
}

/* A node as new, holding nothing.
 */
void WorldNode::reset() {
	plane = vec4(0.0f,0.0f,0.0f,1.0f);
	left = nullptr;
	right = nullptr;
	num_positions = 0;
	positions = nullptr;
	last = nullptr;
	dirty = 0;
	bound_box.clear();
	bound_sphere.clear();
}

WorldNode *WorldNode::make_node(WorldNode *parent,WorldNode *&spare) {
	if(spare == nullptr) return new WorldNode(parent);
	WorldNode *n = spare;
	spare = n->parent;
	n->reset();
	n->parent = parent;
	return n;
}

/* The node's bounds from a range of positions, the large ones kept at the
 * node (the last entry moves into a taken slot); returns how many remain.
 */
int WorldNode::build_bounds(WorldPosition **l,int num) {
	WorldNodeUnion bounds;
	for(int i = 0; i < num; i++) bounds.add(l[i]->bound_box);
	bounds.get(bound_box);
	set_sphere(bound_sphere,bound_box);
	float threshold = bound_sphere.getRadius() * 0.5f;
	for(int i = 0; i < num;) {
		if(l[i]->bound_sphere.getRadius() > threshold) {
			add_position(l[i]);
			l[i] = l[num - 1];
			num--;
		} else {
			i++;
		}
	}
	return num;
}

/* The plane of more than four positions and the range ordered left side
 * first; returns the count on the left, 0 when every one is on one side.
 */
int WorldNode::build_split(WorldPosition **l,int num) {
	plane = get_split_plane(bound_box,l,num);
	int num_left = 0;
	for(int i = 0; i < num; i++) {
		if(plane_side(plane,l[i]->bound_sphere) < 0.0f) {
			WorldPosition *p = l[i];
			l[i] = l[num_left];
			l[num_left++] = p;
		}
	}
	return (num_left < num) ? num_left : 0;
}

/* Each pending subtree is a range of the one list; large positions stay at
 * the node, the rest split by the side of their centres.
 */
void WorldNode::build(WorldPosition **list,int count,WorldNode *&spare) {
	
	struct Task {
		WorldNode *node;
		int begin;
		int count;
	};
	
	VectorStack<Task,128> tasks;
	Task root = { this, 0, count };
	tasks.append(root);
	
	while(tasks.size()) {
		Task task = tasks[tasks.size() - 1];
		tasks.resize(tasks.size() - 1);
		
		WorldNode *node = task.node;
		WorldPosition **l = list + task.begin;
		int num = node->build_bounds(l,task.count);
		
		if(num > 4) {
			int num_left = node->build_split(l,num);
			if(num_left > 0) {
				node->left = make_node(node,spare);
				node->right = make_node(node,spare);
				Task right = { node->right, task.begin + num_left, num - num_left };
				Task left = { node->left, task.begin, num_left };
				tasks.append(right);
				tasks.append(left);
				continue;
			}
		}
		
		for(int i = 0; i < num; i++) node->add_position(l[i]);
	}
}

/* A leaf of up to four and one more built anew: what the builder makes of
 * them, where a split is at most one and its halves hold four or fewer.
 */
void WorldNode::rebuild_leaf(WorldPosition *position) {
	// the list from both ends at once, as a rebuild reads it; the bounds
	// lie on other lines than the links
	WorldPosition *l[5];
	int count = num_positions;
	WorldPosition *head = positions;
	WorldPosition *tail = last;
	for(int i = 0, j = count - 1; i <= j; i++, j--) {
		__builtin_prefetch(&head->bound_sphere);
		__builtin_prefetch(&tail->bound_sphere);
		l[i] = head;
		l[j] = tail;
		head = head->next;
		tail = tail->prev;
	}
	l[count++] = position;
	// the list is in l: the node starts as new, with its parent
	reset();
	int num = build_bounds(l,count);
	if(num > 4) {
		int num_left = build_split(l,num);
		if(num_left > 0) {
			left = new WorldNode(this);
			right = new WorldNode(this);
			int rest = left->build_bounds(l,num_left);
			for(int i = 0; i < rest; i++) left->add_position(l[i]);
			rest = right->build_bounds(l + num_left,num - num_left);
			for(int i = 0; i < rest; i++) right->add_position(l[num_left + i]);
			return;
		}
	}
	for(int i = 0; i < num; i++) add_position(l[i]);
}

/* Deleting a node deletes its subtree; the positions it held are detached.
 */
WorldNode::~WorldNode() {
	clear_subtree();
}

/* The node as a new one with the same parent: its positions detached, its
 * subtree deleted.
 */
void WorldNode::clear_subtree() {
	while(positions) remove_position(positions);
	VectorStack<WorldNode*,128> stack;
	if(left) stack.append(left);
	if(right) stack.append(right);
	left = right = nullptr;
	while(stack.size()) {
		WorldNode *n = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		if(n->left) stack.append(n->left);
		if(n->right) stack.append(n->right);
		n->left = n->right = nullptr;
		delete n;
	}
	plane = vec4(0.0f,0.0f,0.0f,1.0f);
	dirty = 0;
	bound_box.clear();
	bound_sphere.clear();
}

/* The nodes below go to the spare chain, walked through the same links:
 * no stack, nothing allocated.
 */
void WorldNode::detach_subtree(WorldNode *&spare) {
	WorldNode *todo = nullptr;
	if(left) {
		left->parent = todo;
		todo = left;
		right->parent = todo;
		todo = right;
	}
	while(todo) {
		WorldNode *n = todo;
		todo = n->parent;
		if(n->left) {
			n->left->parent = todo;
			todo = n->left;
			n->right->parent = todo;
			todo = n->right;
		}
		n->left = n->right = nullptr;
		n->positions = nullptr;
		n->last = nullptr;
		n->num_positions = 0;
		n->parent = spare;
		spare = n;
	}
	WorldNode *p = parent;
	reset();
	parent = p;
}

/******************************************************************************\
*
* Positions
*
\******************************************************************************/

/*
 */
void WorldNode::add_position(WorldPosition *position) {
	position->prev = nullptr;
	position->next = positions;
	if(positions) positions->prev = position;
	else last = position;
	positions = position;
	position->world_node = this;
	num_positions++;
}

void WorldNode::remove_position(WorldPosition *position) {
	if(position->prev) position->prev->next = position->next;
	else positions = position->next;
	if(position->next) position->next->prev = position->prev;
	else last = position->prev;
	position->prev = nullptr;
	position->next = nullptr;
	position->world_node = nullptr;
	num_positions--;
}

WorldNode *WorldNode::get_node(WorldPosition *position) {
	WorldNode *n = this;
	float radius = position->bound_sphere.getRadius();
	while(1) {
		if(n == position->world_node || n->left == nullptr || radius >= n->bound_sphere.getRadius() * 0.5f) return n;
		n = (plane_side(n->plane,position->bound_sphere) < 0.0f) ? n->left : n->right;
		// the plane and the sphere lie on different lines
		__builtin_prefetch(&n->bound_sphere);
	}
}

vec4 WorldNode::get_plane(Vector<WorldPosition*> &list) const {
	return get_split_plane(bound_box,list.get(),list.size());
}

void WorldNode::get_positions(Vector<WorldPosition*> &list) const {
	VectorStack<const WorldNode*,128> stack;
	stack.append(this);
	while(stack.size()) {
		const WorldNode *n = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		// from both ends at once; the build reads the bounds next, which lie
		// apart from the links
		int count = n->num_positions;
		int base = list.size();
		list.resize(base + count);
		WorldPosition *head = n->positions;
		WorldPosition *tail = n->last;
		for(int i = 0, j = count - 1; i <= j; i++, j--) {
			__builtin_prefetch(&head->bound_sphere);
			__builtin_prefetch(&tail->bound_sphere);
			list[base + i] = head;
			list[base + j] = tail;
			head = head->next;
			tail = tail->prev;
		}
		if(n->right) stack.append(n->right);
		if(n->left) stack.append(n->left);
	}
}

/******************************************************************************\
*
* Refit
*
\******************************************************************************/

/*
 */
static int recompute_bounds(WorldNode *n) {
	n->dirty = 0;
	WorldNodeUnion bounds;
	// from both ends at once: the union is the same in any order
	WorldPosition *head = n->positions;
	WorldPosition *tail = n->last;
	for(int i = 0, j = n->num_positions - 1; i <= j; i++, j--) {
		bounds.add(head->bound_box);
		if(i != j) bounds.add(tail->bound_box);
		head = head->next;
		tail = tail->prev;
	}
	if(n->left) bounds.add(n->left->bound_box);
	if(n->right) bounds.add(n->right->bound_box);
	BoundBox box;
	bounds.get(box);
	// the sphere is made from the box alone: the same box, the same sphere
	if(same_box(box,n->bound_box)) return 0;
	n->bound_box = box;
	set_sphere(n->bound_sphere,box);
	return 1;
}

int WorldNode::update_bounds() {
	int shrunk = 0;
	for(WorldNode *n = this; n; n = n->parent) {
		float radius = n->bound_sphere.getRadius();
		recompute_bounds(n);
		if(n->bound_sphere.getRadius() < radius) shrunk = 1;
	}
	return shrunk;
}

/* In an exact tree a node's bounds are the union of what it holds, so with
 * a box more they are their union with that box, and a node that comes out
 * the same leaves every node above as it is: the walk up reads neither the
 * lists nor the siblings and ends there.
 */
static void grow_bounds(WorldNode *n,const BoundBox &box) {
	const BoundBox *added = &box;
	for(; n; n = n->parent) {
		WorldNodeUnion bounds;
		bounds.add(n->bound_box);
		bounds.add(*added);
		BoundBox grown;
		bounds.get(grown);
		n->dirty = 0;
		if(same_box(grown,n->bound_box)) return;
		n->bound_box = grown;
		set_sphere(n->bound_sphere,grown);
		added = &n->bound_box;
	}
}

/* Children come before their parent; a refitted node marks its parent, which
 * the same pass reaches later, so each node is recomputed once.
 */
void WorldNode::update() {
	VectorStack<WorldNode*,128> stack;
	VectorStack<WorldNode*,128> order;
	stack.append(this);
	while(stack.size()) {
		WorldNode *n = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		order.append(n);
		if(n->left) stack.append(n->left);
		if(n->right) stack.append(n->right);
	}
	int changed = 0;
	for(int i = order.size() - 1; i >= 0; i--) {
		WorldNode *n = order[i];
		if(n->dirty == 0) continue;
		recompute_bounds(n);
		if(n == this) changed = 1;
		else n->parent->dirty = 1;
	}
	// a subtree refitted on its own carries the change up to the root
	if(changed && parent) parent->update_bounds();
}

/******************************************************************************\
*
* Tree maintenance
*
\******************************************************************************/

/*
 */
WorldNode *WorldNode::addPosition(WorldNode *&root,WorldPosition *position,int exact,int *shrunk,Vector<WorldPosition*> *scratch) {
	
	int smaller = 0;
	if(shrunk) *shrunk = 0;
	
	if(root == nullptr) {
		VectorStack<WorldPosition*,128> list;
		list.append(position);
		root = new WorldNode(nullptr,list);
		return root;
	}
	
	WorldNode *n = root->get_node(position);
	if(n->num_positions <= 3) {
		if(n->bound_box.insideAll(position->bound_box)) {
			n->add_position(position);
			return n;
		}
		if(n->bound_box.inside(position->bound_box)) {
			n->add_position(position);
			if(exact) grow_bounds(n,position->bound_box);
			else smaller = n->update_bounds();
			if(shrunk) *shrunk = smaller;
			return n;
		}
	}
	
	// rebuild the subtree with the new position. The node is built anew in
	// place and reuses the nodes of its old subtree: taking new ones would
	// make the pool search its chunks for the holes on every insertion
	BoundBox before = n->bound_box;
	if(n->left == nullptr && n->num_positions <= 4) {
		n->rebuild_leaf(position);
	} else {
		VectorStack<WorldPosition*,128> local;
		Vector<WorldPosition*> &list = (scratch) ? *scratch : local;
		list.clear();
		n->get_positions(list);
		list.append(position);
		WorldNode *spare = nullptr;
		n->detach_subtree(spare);
		n->build(list.get(),list.size(),spare);
		while(spare) {
			WorldNode *s = spare;
			spare = s->parent;
			s->parent = nullptr;
			delete s;
		}
		list.clear();
	}
	// the build made the node's bounds; the walk up starts above it when
	// they are what its parent last saw
	if(n->parent) {
		if(exact == 0) smaller = n->update_bounds();
		else if(same_box(n->bound_box,before) == 0) grow_bounds(n->parent,n->bound_box);
	}
	if(shrunk) *shrunk = smaller;
	return n;
}

void WorldNode::removePosition(WorldNode *&root,WorldPosition *position) {
	
	WorldNode *n = position->world_node;
	if(n == nullptr) return;
	n->remove_position(position);
	
	if(n->left || n->positions) {
		n->dirty = 1;
		return;
	}
	
	// an empty leaf goes; its sibling merges into the parent
	WorldNode *parent = n->parent;
	if(parent == nullptr) {
		if(root == n) root = nullptr;
		delete n;
		return;
	}
	
	WorldNode *sibling = (parent->left == n) ? parent->right : parent->left;
	while(sibling->positions) {
		WorldPosition *p = sibling->positions;
		sibling->remove_position(p);
		parent->add_position(p);
	}
	parent->plane = sibling->plane;
	parent->left = sibling->left;
	parent->right = sibling->right;
	if(parent->left) parent->left->parent = parent;
	if(parent->right) parent->right->parent = parent;
	sibling->left = nullptr;
	sibling->right = nullptr;
	delete sibling;
	delete n;
	parent->dirty = 1;
}

void WorldNode::updatePosition(WorldNode *&root,WorldPosition *position) {
	if(root == nullptr) {
		addPosition(root,position);
		return;
	}
	WorldNode *n = root->get_node(position);
	if(n == position->world_node) {
		n->dirty = 1;
		return;
	}
	if(position->world_node) removePosition(root,position);
	addPosition(root,position);
}

void WorldNode::flushPosition(WorldNode *&root,WorldPosition *position) {
	if(position->world_node) position->world_node->dirty = 1;
}

/******************************************************************************\
*
* Debug drawing
*
\******************************************************************************/

/* Inner nodes red, leaves yellow; subtrees beyond the distance are left out.
 */
void WorldNode::render(const vec3 &camera,float distance) const {
	Visualizer *visualizer = engine.visualizer;
	if(visualizer == nullptr) return;
	VectorStack<const WorldNode*,128> stack;
	stack.append(this);
	while(stack.size()) {
		const WorldNode *n = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		if(n->left == nullptr) {
			visualizer->renderBoundBox(n->bound_box,vec4(1.0f,1.0f,0.0f,1.0f));
			continue;
		}
		visualizer->renderBoundBox(n->bound_box,vec4(1.0f,0.0f,0.0f,1.0f));
		if(n->right->bound_sphere.distanceValid(camera) < distance) stack.append(n->right);
		if(n->left->bound_sphere.distanceValid(camera) < distance) stack.append(n->left);
	}
}

/* Mesh: query trees and the queries they serve.
 *
 * Sections:
 *   lock          the per-mesh spin lock under which trees are built
 *   builders      the surface tree and the per-surface triangle trees
 *   walks         depth-first walks with a stack inside the call
 *   queries       volumes and segments over surfaces and over triangles,
 *                 nearest and any segment intersection
 *
 * Both builders work without recursion and stop splitting at MAX_TREE_DEPTH:
 * triangles (or surfaces) that all share one centre split one against the
 * rest at every level, which a crafted file could repeat once per triangle.
 * Nodes are laid out in pre-order, each left child right after its parent,
 * and the leaves' ranges follow one another in the same order.
 */

#include "mesh/Mesh.h"

/******************************************************************************\
*
* Lock
*
\******************************************************************************/

/*
 */
void Mesh::lock_trees() const {
	for(;;) {
		int expected = 0;
		if(tree_lock.compare_exchange_weak(expected,1,std::memory_order_acquire)) return;
		while(tree_lock.load(std::memory_order_relaxed) != 0) { }
	}
}

void Mesh::unlock_trees() const {
	int expected = 1;
	tree_lock.compare_exchange_strong(expected,0,std::memory_order_release);
}

/******************************************************************************\
*
* Builders
*
\******************************************************************************/

namespace {
	
	struct BuildTask {
		int parent;		// -1 for the root
		int side;		// 0 left child, 1 right child
		int begin;
		int end;
		int depth;
	};
	
	// appends a node for the task and links it to its parent
	Mesh::Node &append_node(Vector<Mesh::Node,int> &tree,const BuildTask &task) {
		Mesh::Node node;
		node.left = -1;
		node.right = -1;
		node.begin = task.begin;
		node.end = task.begin;
		node.axis = 0;
		node.split = 0.0f;
		int index = tree.size();
		tree.append(node);
		if(task.parent >= 0) {
			if(task.side == 0) tree[task.parent].left = index;
			else tree[task.parent].right = index;
		}
		return tree[index];
	}
	
	// moves the entries that go left to the front, both sides keeping their order
	template <class T,class Left> int stable_partition(T *list,T *scratch,int begin,int end,Left left) {
		int num_left = 0;
		int num_right = 0;
		for(int i = begin; i < end; i++) {
			if(left(list[i])) list[begin + num_left++] = list[i];
			else scratch[num_right++] = list[i];
		}
		for(int i = 0; i < num_right; i++) list[begin + num_left + i] = scratch[i];
		return num_left;
	}
	
	float centroid_sum(const Mesh::Triangle *t,const vec3 *cvertex,int axis) {
		return cvertex[t->cv[0]][axis] + cvertex[t->cv[1]][axis] + cvertex[t->cv[2]][axis];
	}
	
	float perimeter(const Mesh::Triangle *t,const vec3 *cvertex) {
		const vec3 &c0 = cvertex[t->cv[0]];
		const vec3 &c1 = cvertex[t->cv[1]];
		const vec3 &c2 = cvertex[t->cv[2]];
		return length(c0 - c1) + length(c1 - c2) + length(c2 - c0);
	}
}

/* The tree over the surfaces' boxes.
 */
void Mesh::create_nodes() const {
	lock_trees();
	if(tree.size() == 0) {
		int num = surfaces.size();
		leaves.resize(num);
		for(int i = 0; i < num; i++) leaves[i] = i;
		Vector<int> scratch;
		scratch.resize(num);
		Vector<BuildTask> tasks;
		tasks.append(BuildTask { -1,0,0,num,0 });
		while(tasks.size()) {
			BuildTask task = tasks[tasks.size() - 1];
			tasks.resize(tasks.size() - 1);
			int index = tree.size();
			Node &node = append_node(tree,task);
			int *list = leaves.get();
			BoundBox box;
			box.clear();
			for(int i = task.begin; i < task.end; i++) box.expand(surfaces[list[i]].bound_box);
			node.bound_box = box;
			node.end = task.end;
			int count = task.end - task.begin;
			if(count < 2 || task.depth >= MAX_TREE_DEPTH) continue;
			
			vec3 center = (box.getMin() + box.getMax()) * 0.5f;
			int best = 1000000;
			int axis = -1;
			for(int a = 0; a < 3; a++) {
				int num_left = 0;
				for(int i = task.begin; i < task.end; i++) {
					const BoundBox &b = surfaces[list[i]].bound_box;
					if(center[a] * 2.0f > b.getMin()[a] + b.getMax()[a]) num_left++;
				}
				int balance = abs(num_left - (count - num_left));
				if(balance < best) {
					best = balance;
					axis = a;
				}
			}
			if(axis < 0 || best == count) continue;
			float split = center[axis];
			int num_left = stable_partition(list,scratch.get(),task.begin,task.end,[&](int s) {
				const BoundBox &b = surfaces[s].bound_box;
				return split * 2.0f > b.getMin()[axis] + b.getMax()[axis];
			});
			if(num_left == 0 || num_left == count) continue;
			
			Node &inner = tree[index];
			inner.end = inner.begin;
			inner.axis = axis;
			inner.split = split;
			tasks.append(BuildTask { index,1,task.begin + num_left,task.end,task.depth + 1 });
			tasks.append(BuildTask { index,0,task.begin,task.begin + num_left,task.depth + 1 });
		}
	}
	unlock_trees();
}

/* The tree over one surface's triangles; leaves hold up to eight.
 */
void Mesh::create_nodes(Surface *s) const {
	lock_trees();
	if(s->tree.size() == 0) {
		int num = s->num_triangles;
		const vec3 *cvertex = s->cvertex;
		s->leaves.resize(num);
		Triangle **list = s->leaves.get();
		for(int i = 0; i < num; i++) list[i] = &s->triangles[i];
		Vector<Triangle*,int> scratch;
		scratch.resize(num);
		Vector<BuildTask> tasks;
		tasks.append(BuildTask { -1,0,0,num,0 });
		while(tasks.size()) {
			BuildTask task = tasks[tasks.size() - 1];
			tasks.resize(tasks.size() - 1);
			int index = s->tree.size();
			Node &node = append_node(s->tree,task);
			vec3 min(1e8f),max(-1e8f);
			for(int i = task.begin; i < task.end; i++) {
				const Triangle *t = list[i];
				for(int k = 0; k < 3; k++) {
					min = ::min(min,cvertex[t->cv[k]]);
					max = ::max(max,cvertex[t->cv[k]]);
				}
			}
			node.bound_box.set(min,max);
			node.end = task.end;
			int count = task.end - task.begin;
			if(count <= 8 || task.depth >= MAX_TREE_DEPTH) continue;
			
			vec3 center = (min + max) * 0.5f;
			int best = 0x7fffffff;
			int axis = 0;
			for(int a = 0; a < 3; a++) {
				int num_left = 0;
				for(int i = task.begin; i < task.end; i++) {
					if(center[a] * 3.0f > centroid_sum(list[i],cvertex,a)) num_left++;
				}
				int balance = abs(num_left - (count - num_left));
				if(balance < best) {
					best = balance;
					axis = a;
				}
			}
			float split = center[axis];
			int num_left = stable_partition(list,scratch.get(),task.begin,task.end,[&](const Triangle *t) {
				return split * 3.0f > centroid_sum(t,cvertex,axis);
			});
			
			// one side empty: the largest triangle goes there alone
			if(num_left == 0 || num_left == count) {
				int largest = task.begin;
				float largest_perimeter = perimeter(list[largest],cvertex);
				for(int i = task.begin + 1; i < task.end; i++) {
					float p = perimeter(list[i],cvertex);
					if(p > largest_perimeter) {
						largest_perimeter = p;
						largest = i;
					}
				}
				Triangle *t = list[largest];
				if(num_left == 0) {
					for(int i = largest; i > task.begin; i--) list[i] = list[i - 1];
					list[task.begin] = t;
					num_left = 1;
				} else {
					for(int i = largest; i + 1 < task.end; i++) list[i] = list[i + 1];
					list[task.end - 1] = t;
					num_left = count - 1;
				}
			}
			
			Node &inner = s->tree[index];
			inner.end = inner.begin;
			inner.axis = axis;
			inner.split = split;
			tasks.append(BuildTask { index,1,task.begin + num_left,task.end,task.depth + 1 });
			tasks.append(BuildTask { index,0,task.begin,task.begin + num_left,task.depth + 1 });
		}
	}
	unlock_trees();
}

/******************************************************************************\
*
* Walks
*
\******************************************************************************/

namespace {
	
	typedef VectorStack<int,128,int> NodeStack;
	
	inline int pop(NodeStack &stack) {
		int ret = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		return ret;
	}
	
	// appends the range of every node whose box passes the test
	template <class T,class Test> void walk_volume(const Vector<Mesh::Node,int> &tree,const T *list,Vector<T,int> &out,Test test) {
		if(tree.size() == 0) return;
		NodeStack stack;
		int index = 0;
		for(;;) {
			const Mesh::Node &node = tree[index];
			if(test(node.bound_box.getMin(),node.bound_box.getMax())) {
				for(int i = node.begin; i < node.end; i++) out.append(list[i]);
				if(node.left != -1) {
					stack.append(node.right);
					index = node.left;
					continue;
				}
			}
			if(stack.size() == 0) break;
			index = pop(stack);
		}
	}
	
	inline float reciprocal(float d) {
		if(d == 0.0f) return signbit(d) ? -1e8f : 1e8f;
		float r = 1.0f / d;
		if(r > 1e8f) return 1e8f;
		if(r < -1e8f) return -1e8f;
		return r;
	}
	
	// a segment as the walks see it; shortened after each nearer hit
	struct Segment {
		Segment(const vec3 &p0,const vec3 &p1) : p0(p0) {
			set(p1);
		}
		void set(const vec3 &p1) {
			vec3 d = p1 - p0;
			idirection = vec3(reciprocal(d.x),reciprocal(d.y),reciprocal(d.z));
			min = ::min(p0,p1);
			max = ::max(p0,p1);
		}
		/* The boxes overlap, then the line meets the node's box. The box is
		 * grown by a margin over the rounding of the tests: a line through an
		 * edge or a corner that triangles of two leaves share may pass just
		 * outside the box of the leaf whose triangle takes it.
		 */
		int enter(const Mesh::Node &node) const {
			const vec3 &box_min = node.bound_box.getMin();
			const vec3 &box_max = node.bound_box.getMax();
			float reach = 0.0f;
			for(int k = 0; k < 3; k++) {
				reach = fmaxf(reach,fmaxf(fabsf(box_min[k] - p0[k]),fabsf(box_max[k] - p0[k])));
			}
			vec3 margin(reach * 1e-5f);
			vec3 node_min = box_min - margin;
			vec3 node_max = box_max + margin;
			if(!(node_max.x >= min.x && node_max.y >= min.y && node_max.z >= min.z &&
				max.x >= node_min.x && max.y >= node_min.y && max.z >= node_min.z)) return 0;
			return irayBoundBoxIntersection(p0,idirection,node_min,node_max);
		}
		vec3 p0;
		vec3 idirection;
		vec3 min;
		vec3 max;
	};
	
	/* Calls visit(node) for every entered node, near child first. visit returns
	 * 0 to end the walk.
	 */
	template <class Visit> void walk_segment(const Vector<Mesh::Node,int> &tree,const Segment &segment,Visit visit) {
		if(tree.size() == 0) return;
		NodeStack stack;
		int index = 0;
		for(;;) {
			const Mesh::Node &node = tree[index];
			if(segment.enter(node)) {
				if(visit(node) == 0) return;
				if(node.left != -1) {
					if(segment.p0[node.axis] >= node.split) {
						stack.append(node.left);
						index = node.right;
					} else {
						stack.append(node.right);
						index = node.left;
					}
					continue;
				}
			}
			if(stack.size() == 0) break;
			index = pop(stack);
		}
	}
	
	/* Whether the line meets the triangle at a fraction num / den within 0 to
	 * t, decided without dividing.
	 */
	inline int fraction_within(float num,float den,float t) {
		if(den > 0.0f) return (num >= 0.0f && num <= den && num <= t * den);
		return (den <= num && num <= 0.0f && num >= t * den);
	}
}

/******************************************************************************\
*
* Queries over surfaces
*
\******************************************************************************/

/*
 */
int Mesh::getCollision(const BoundSphere &bs,Vector<int,int> &out) const {
	out.clear();
	if(bs.getRadius() <= 0.0f) return 0;
	if(surfaces.size() < 2) {
		for(int i = 0; i < surfaces.size(); i++) if(bs.inside(surfaces[i].bound_box)) out.append(i);
		return out.size() > 0;
	}
	create_nodes();
	walk_volume(tree,leaves.get(),out,[&](const vec3 &min,const vec3 &max) { return bs.insideValid(min,max); });
	return out.size() > 0;
}

int Mesh::getCollision(const BoundBox &bb,Vector<int,int> &out) const {
	out.clear();
	if(bb.isValid() == 0) return 0;
	if(surfaces.size() < 2) {
		for(int i = 0; i < surfaces.size(); i++) if(bb.inside(surfaces[i].bound_box)) out.append(i);
		return out.size() > 0;
	}
	create_nodes();
	walk_volume(tree,leaves.get(),out,[&](const vec3 &min,const vec3 &max) { return bb.insideValid(min,max); });
	return out.size() > 0;
}

int Mesh::getCollision(const BoundFrustum &bf,Vector<int,int> &out) const {
	out.clear();
	if(bf.isValid() == 0) return 0;
	if(surfaces.size() < 2) {
		for(int i = 0; i < surfaces.size(); i++) if(bf.inside(surfaces[i].bound_box)) out.append(i);
		return out.size() > 0;
	}
	create_nodes();
	walk_volume(tree,leaves.get(),out,[&](const vec3 &min,const vec3 &max) { return bf.inside(min,max); });
	return out.size() > 0;
}

int Mesh::getCollision(const vec3 &p0,const vec3 &p1,Vector<int,int> &out) const {
	out.clear();
	if(surfaces.size() < 2) {
		for(int i = 0; i < surfaces.size(); i++) if(surfaces[i].bound_box.getIntersection(p0,p1)) out.append(i);
		return out.size() > 0;
	}
	create_nodes();
	const int *list = leaves.get();
	walk_segment(tree,Segment(p0,p1),[&](const Node &node) {
		for(int i = node.begin; i < node.end; i++) out.append(list[i]);
		return 1;
	});
	return out.size() > 0;
}

/******************************************************************************\
*
* Queries over one surface's triangles
*
\******************************************************************************/

/*
 */
int Mesh::getCollision(const BoundSphere &bs,Vector<Triangle*,int> &out,int surface) const {
	out.clear();
	Surface *s = const_cast<Surface*>(&surfaces[surface]);
	create_nodes(s);
	if(bs.getRadius() <= 0.0f) return 0;
	walk_volume(s->tree,(Triangle* const*)s->leaves.get(),out,[&](const vec3 &min,const vec3 &max) { return bs.insideValid(min,max); });
	return out.size() > 0;
}

int Mesh::getCollision(const BoundBox &bb,Vector<Triangle*,int> &out,int surface) const {
	out.clear();
	Surface *s = const_cast<Surface*>(&surfaces[surface]);
	create_nodes(s);
	if(bb.isValid() == 0) return 0;
	walk_volume(s->tree,(Triangle* const*)s->leaves.get(),out,[&](const vec3 &min,const vec3 &max) { return bb.insideValid(min,max); });
	return out.size() > 0;
}

int Mesh::getCollision(const BoundFrustum &bf,Vector<Triangle*,int> &out,int surface) const {
	out.clear();
	Surface *s = const_cast<Surface*>(&surfaces[surface]);
	create_nodes(s);
	if(bf.isValid() == 0) return 0;
	walk_volume(s->tree,(Triangle* const*)s->leaves.get(),out,[&](const vec3 &min,const vec3 &max) { return bf.inside(min,max); });
	return out.size() > 0;
}

int Mesh::getCollision(const vec3 &p0,const vec3 &p1,Vector<Triangle*,int> &out,int surface) const {
	out.clear();
	Surface *s = const_cast<Surface*>(&surfaces[surface]);
	create_nodes(s);
	Triangle **list = s->leaves.get();
	walk_segment(s->tree,Segment(p0,p1),[&](const Node &node) {
		for(int i = node.begin; i < node.end; i++) out.append(list[i]);
		return 1;
	});
	return out.size() > 0;
}

/******************************************************************************\
*
* Segment intersections
*
\******************************************************************************/

/* Nearest hit: each hit shortens the segment, so farther nodes drop out.
 */
int Mesh::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec4 &plane,int &triangle,int surface) const {
	Surface *s = const_cast<Surface*>(&surfaces[surface]);
	create_nodes(s);
	vec3 dir = p1 - p0;
	float t = 1.0f;
	Segment segment(p0,p1);
	Triangle **list = s->leaves.get();
	const vec3 *cvertex = s->cvertex;
	walk_segment(s->tree,segment,[&](const Node &node) {
		for(int i = node.begin; i < node.end; i++) {
			const Triangle *tri = list[i];
			vec3 n(tri->plane.x,tri->plane.y,tri->plane.z);
			float num = -(dot(n,p0) + tri->plane.w);
			float den = dot(n,dir);
			// a segment in the triangle's plane has den 0: nothing to divide
			if(den == 0.0f || fraction_within(num,den,t) == 0) continue;
			if(rayTriangleIntersection(p0,dir,cvertex[tri->cv[0]],cvertex[tri->cv[1]],cvertex[tri->cv[2]]) == 0) continue;
			t = num / den;
			point = p0 + dir * t;
			plane = tri->plane;
			triangle = (int)(tri - s->triangles);
			segment.set(point);
		}
		return 1;
	});
	return t < 1.0f;
}

/* Nearest hit with the vertex normal and texture coordinates interpolated.
 */
int Mesh::getIntersection(const vec3 &p0,const vec3 &p1,vec3 &point,vec3 &normal,vec4 &texcoord,int surface) const {
	vec3 hit;
	vec4 plane;
	int index = -1;
	if(getIntersection(p0,p1,hit,plane,index,surface) == 0) return 0;
	const Surface &s = surfaces[surface];
	const Triangle &tri = s.triangles[index];
	const Vertex &v0 = s.vertex[tri.v[0]];
	const Vertex &v1 = s.vertex[tri.v[1]];
	const Vertex &v2 = s.vertex[tri.v[2]];
	float u = 0.0f;
	float v = 0.0f;
	pointTriangleCoordinates(hit,v0.position,v1.position,v2.position,u,v);
	point = hit;
	normal = normalize(v0.normal + (v1.normal - v0.normal) * u + (v2.normal - v0.normal) * v);
	texcoord = v0.texcoord + (v1.texcoord - v0.texcoord) * u + (v2.texcoord - v0.texcoord) * v;
	return 1;
}

/* Any hit ends the walk.
 */
int Mesh::getIntersection(const vec3 &p0,const vec3 &p1,int surface) const {
	Surface *s = const_cast<Surface*>(&surfaces[surface]);
	create_nodes(s);
	vec3 dir = p1 - p0;
	int ret = 0;
	Triangle **list = s->leaves.get();
	const vec3 *cvertex = s->cvertex;
	walk_segment(s->tree,Segment(p0,p1),[&](const Node &node) {
		for(int i = node.begin; i < node.end; i++) {
			const Triangle *tri = list[i];
			vec3 n(tri->plane.x,tri->plane.y,tri->plane.z);
			float num = -(dot(n,p0) + tri->plane.w);
			float den = dot(n,dir);
			if(den == 0.0f || fraction_within(num,den,1.0f) == 0) continue;
			if(rayTriangleIntersection(p0,dir,cvertex[tri->cv[0]],cvertex[tri->cv[1]],cvertex[tri->cv[2]])) {
				ret = 1;
				return 0;
			}
		}
		return 1;
	});
	return ret;
}

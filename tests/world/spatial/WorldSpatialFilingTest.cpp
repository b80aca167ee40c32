// Filing in the spatial trees against a plain model of the filing rules:
// batches of new nodes of mixed sizes, removals and moves between them, and
// after every pass the tree must be the model's, node for node (planes,
// bounds, the positions each holds and their order).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "world/WorldFixture.h"

#include "math/Transform.h"

using namespace world_test;

namespace {

/* The rules done the simple way: the descent, the direct additions, the
 * rebuild of a whole subtree, the removal that merges the sibling, the
 * re-filing descent from the root after each filing, and the refit.
 */
class WorldSpatialFilingModel {

	public:

		struct Cell {
			explicit Cell(Cell *p) : plane(0.0f,0.0f,0.0f,1.0f), parent(p), left(nullptr), right(nullptr), dirty(0) {
				box.clear();
				sphere.clear();
			}
			~Cell() {
				delete left;
				delete right;
			}
			vec4 plane;
			Cell *parent;
			Cell *left;
			Cell *right;
			// the head of the list first
			std::vector<const WorldPosition*> positions;
			int dirty;
			BoundBox box;
			BoundSphere sphere;
		};

		~WorldSpatialFilingModel() { delete root; }

		// a batch of new positions, smallest first, then the refit
		void file(std::vector<const WorldPosition*> batch) {
			std::sort(batch.begin(),batch.end(),[](const WorldPosition *p0,const WorldPosition *p1) {
				float r0 = p0->bound_sphere.getRadius();
				float r1 = p1->bound_sphere.getRadius();
				if(r0 != r1) return r0 < r1;
				return p0 < p1;
			});
			// a position without bounds is filed but never re-filed
			for(const WorldPosition *p : batch) {
				add(p);
				if(p->bound_sphere.isValid()) refile(p);
			}
			if(root) refit(root);
		}

		// a position whose bounds changed
		void refile(const WorldPosition *p) {
			Cell *m = descend(root,p);
			if(m == where[p]) {
				m->dirty = 1;
				return;
			}
			remove(p);
			add(p);
		}

		void remove(const WorldPosition *p) {
			Cell *n = where[p];
			where.erase(p);
			n->positions.erase(std::find(n->positions.begin(),n->positions.end(),p));
			if(n->left || n->positions.size()) {
				n->dirty = 1;
				return;
			}
			Cell *parent = n->parent;
			if(parent == nullptr) {
				root = nullptr;
				delete n;
				return;
			}
			Cell *sibling = (parent->left == n) ? parent->right : parent->left;
			for(const WorldPosition *q : sibling->positions) link(parent,q);
			parent->plane = sibling->plane;
			parent->left = sibling->left;
			parent->right = sibling->right;
			if(parent->left) parent->left->parent = parent;
			if(parent->right) parent->right->parent = parent;
			sibling->left = sibling->right = nullptr;
			delete sibling;
			n->left = n->right = nullptr;
			delete n;
			parent->dirty = 1;
		}

		Cell *root = nullptr;
		std::map<const WorldPosition*,Cell*> where;

	private:

		static float side(const vec4 &plane,const BoundSphere &s) {
			vec3 c = s.getCenter();
			return plane.x * c.x + plane.y * c.y + plane.z * c.z + plane.w;
		}

		void link(Cell *n,const WorldPosition *p) {
			n->positions.insert(n->positions.begin(),p);
			where[p] = n;
		}

		Cell *descend(Cell *n,const WorldPosition *p) {
			float radius = p->bound_sphere.getRadius();
			while(1) {
				if(n == where[p] || n->left == nullptr || radius >= n->sphere.getRadius() * 0.5f) return n;
				n = (side(n->plane,p->bound_sphere) < 0.0f) ? n->left : n->right;
			}
		}

		static void recompute(Cell *n) {
			n->dirty = 0;
			n->box.clear();
			for(const WorldPosition *p : n->positions) n->box.expand(p->bound_box);
			if(n->left) n->box.expand(n->left->box);
			if(n->right) n->box.expand(n->right->box);
			n->sphere.set(n->box);
		}

		static void grow(Cell *n) {
			for(; n; n = n->parent) recompute(n);
		}

		static void refit(Cell *n) {
			if(n->left) refit(n->left);
			if(n->right) refit(n->right);
			if(n->dirty == 0) return;
			recompute(n);
			if(n->parent) n->parent->dirty = 1;
		}

		void collect(const Cell *n,std::vector<const WorldPosition*> &list) const {
			list.insert(list.end(),n->positions.begin(),n->positions.end());
			if(n->left) collect(n->left,list);
			if(n->right) collect(n->right,list);
		}

		// large positions leave the list by the last one moving into their
		// slot; the rest split in place by the side of their centres
		void build(Cell *n,std::vector<const WorldPosition*> l) {
			n->box.clear();
			for(const WorldPosition *p : l) n->box.expand(p->bound_box);
			n->sphere.set(n->box);
			float threshold = n->sphere.getRadius() * 0.5f;
			size_t num = l.size();
			for(size_t i = 0; i < num;) {
				if(l[i]->bound_sphere.getRadius() > threshold) {
					link(n,l[i]);
					l[i] = l[num - 1];
					num--;
				} else {
					i++;
				}
			}
			l.resize(num);
			if(num > 4) {
				double sx = 0.0,sy = 0.0,sz = 0.0;
				for(const WorldPosition *p : l) {
					vec3 c = p->bound_sphere.getCenter();
					sx += c.x;
					sy += c.y;
					sz += c.z;
				}
				float ifactor = 1.0f / num;
				vec3 mean((float)sx * ifactor,(float)sy * ifactor,(float)sz * ifactor);
				vec3 size = n->box.getMax() - n->box.getMin();
				if(size.x > size.y && size.x > size.z) n->plane = vec4(1.0f,0.0f,0.0f,-mean.x);
				else if(size.y > size.z) n->plane = vec4(0.0f,1.0f,0.0f,-mean.y);
				else n->plane = vec4(0.0f,0.0f,1.0f,-mean.z);
				size_t num_left = 0;
				for(size_t i = 0; i < num; i++) {
					if(side(n->plane,l[i]->bound_sphere) < 0.0f) std::swap(l[i],l[num_left++]);
				}
				if(num_left > 0 && num_left < num) {
					n->left = new Cell(n);
					n->right = new Cell(n);
					build(n->left,std::vector<const WorldPosition*>(l.begin(),l.begin() + num_left));
					build(n->right,std::vector<const WorldPosition*>(l.begin() + num_left,l.end()));
					return;
				}
			}
			for(const WorldPosition *p : l) link(n,p);
		}

		void add(const WorldPosition *p) {
			if(root == nullptr) {
				root = new Cell(nullptr);
				build(root,std::vector<const WorldPosition*>(1,p));
				return;
			}
			Cell *n = descend(root,p);
			if(n->positions.size() <= 3) {
				if(n->box.insideAll(p->bound_box)) {
					link(n,p);
					return;
				}
				if(n->box.inside(p->bound_box)) {
					link(n,p);
					grow(n);
					return;
				}
			}
			std::vector<const WorldPosition*> list;
			collect(n,list);
			list.push_back(p);
			for(const WorldPosition *q : list) where.erase(q);
			delete n->left;
			delete n->right;
			n->left = n->right = nullptr;
			n->positions.clear();
			n->plane = vec4(0.0f,0.0f,0.0f,1.0f);
			n->dirty = 0;
			build(n,list);
			if(n->parent) grow(n);
		}
};

// bit for bit, not within the vectors' epsilon
bool worldSpatialFiling_same(const vec3 &a,const vec3 &b) {
	return a.x == b.x && a.y == b.y && a.z == b.z;
}

// the first difference between the engine's tree and the model's, or ""
std::string worldSpatialFiling_compare(const WorldNode *n,const WorldSpatialFilingModel::Cell *c,const char *path = "root") {
	std::string at = path;
	if((n == nullptr) != (c == nullptr)) return at + ": one tree has a node the other lacks";
	if(n == nullptr) return "";
	if(n->plane.x != c->plane.x || n->plane.y != c->plane.y || n->plane.z != c->plane.z || n->plane.w != c->plane.w) return at + ": plane";
	if(!worldSpatialFiling_same(n->bound_box.getMin(),c->box.getMin()) || !worldSpatialFiling_same(n->bound_box.getMax(),c->box.getMax())) return at + ": box";
	if(!worldSpatialFiling_same(n->bound_sphere.getCenter(),c->sphere.getCenter()) || n->bound_sphere.getRadius() != c->sphere.getRadius()) return at + ": sphere";
	if(n->dirty != c->dirty) return at + ": dirty";
	std::vector<const WorldPosition*> held;
	for(const WorldPosition *p = n->positions; p; p = p->next) {
		held.push_back(p);
		if(p->world_node != n) return at + ": a position that names another tree node";
	}
	if(n->num_positions != (int)held.size()) return at + ": num_positions";
	if(held != c->positions) return at + ": the positions or their order";
	if((n->left && n->left->parent != n) || (n->right && n->right->parent != n)) return at + ": parent";
	std::string left = worldSpatialFiling_compare(n->left,c->left,(at + ".left").c_str());
	if(left.size()) return left;
	return worldSpatialFiling_compare(n->right,c->right,(at + ".right").c_str());
}

class WorldSpatialFilingTest : public WorldFixture {
	protected:
		void TearDown() override {
			nodes.clear();
			WorldFixture::TearDown();
		}
		// a prop, a piece of furniture, a building or a terrain piece,
		// clustered in rooms on a square of the given size
		TestNode *add(float extent) {
			float r = unit(rng);
			float size = (r < 0.8f) ? range(0.1f,1.5f) : (r < 0.97f) ? range(2.0f,10.0f) : (r < 0.995f) ? range(10.0f,40.0f) : range(80.0f,300.0f);
			float x = floorf(range(-extent,extent) / 50.0f) * 50.0f + range(0.0f,40.0f);
			float y = floorf(range(-extent,extent) / 50.0f) * 50.0f + range(0.0f,40.0f);
			vec3 half(size * range(0.5f,1.0f),size * range(0.5f,1.0f),size * range(0.3f,1.0f));
			TestNode *node = new TestNode(Node::WORLD_SECTOR);
			node->setBounds(BoundBox(-half,half));
			node->setWorldTransform(translate(vec3(x,y,range(0.0f,30.0f))));
			nodes.emplace_back(node);
			return node;
		}
		std::vector<const WorldPosition*> addBatch(int count,float extent) {
			std::vector<const WorldPosition*> batch;
			for(int i = 0; i < count; i++) batch.push_back(add(extent)->getPosition());
			return batch;
		}
		float range(float a,float b) { return a + (b - a) * unit(rng); }
		std::mt19937 rng { 2024 };
		std::uniform_real_distribution<float> unit { 0.0f,1.0f };
		std::vector<std::unique_ptr<TestNode> > nodes;
};

} // namespace

/******************************************************************************\
*
* Filing
*
\******************************************************************************/

/* Removals leave tree nodes larger than what they hold until the refit, so
 * the next batch meets bounds that shrink on the way up; moves re-file or
 * mark their node. Coinciding centres and equal radii take the ties.
 */
TEST_F(WorldSpatialFilingTest,BatchesRemovalsAndMovesBuildTheModelsTree) {
	WorldSpatialFilingModel model;
	// a batch into a tree that only grew since its refit, one after moves
	// or removals, one after a refit that bounds vanished unseen outlast
	struct Step {
		int count;
		float extent;
		int removed;
		int moved;
		int cleared;
	};
	const Step steps[] = {
		{ 3000, 1000.0f, 0, 0, 0 },
		{ 1000, 1000.0f, 0, 0, 0 },
		{ 2000, 1000.0f, 400, 300, 0 },
		{ 1500, 400.0f, 300, 300, 0 },
		{ 500, 1000.0f, 0, 0, 0 },
		{ 5, 10.0f, 0, 0, 0 },
		{ 1000, 2000.0f, 1200, 500, 0 },
		{ 0, 1000.0f, 0, 0, 40 },
		{ 800, 1000.0f, 0, 0, 0 },
	};
	int index = 0;
	for(const Step &step : steps) {
		SCOPED_TRACE(index++);
		// removals and moves reach the tree at once, the new nodes at the update
		for(int i = 0; i < step.removed && nodes.size(); i++) {
			size_t k = rng() % nodes.size();
			const WorldPosition *p = nodes[k]->getPosition();
			if(model.where.count(p)) model.remove(p);
			nodes.erase(nodes.begin() + k);
		}
		for(int i = 0; i < step.moved && nodes.size(); i++) {
			TestNode *node = nodes[rng() % nodes.size()].get();
			const WorldPosition *p = node->getPosition();
			if(model.where.count(p) == 0) continue;
			vec3 to = node->getWorldTransform().getColumn3(3) + vec3(range(-20.0f,20.0f),range(-20.0f,20.0f),range(-1.0f,1.0f));
			node->setWorldTransform(translate(to));
			model.refile(p);
		}
		// large nodes, held above the leaves, where later walks pass
		for(int i = 0, cleared = 0; i < (int)nodes.size() && cleared < step.cleared; i++) {
			TestNode *node = nodes[i].get();
			const WorldNode *holder = node->getPosition()->getWorldNode();
			if(holder == nullptr || holder->left == nullptr) continue;
			BoundBox empty;
			empty.clear();
			node->setBounds(empty);
			cleared++;
		}
		std::vector<const WorldPosition*> batch = addBatch(step.count,step.extent);
		if(step.count == 5) {
			// five more at one centre with one radius, three without bounds
			for(int i = 0; i < 8; i++) {
				TestNode *node = new TestNode(Node::WORLD_SECTOR);
				BoundBox box(vec3(-0.5f),vec3(0.5f));
				if(i >= 5) box.clear();
				node->setBounds(box);
				node->setWorldTransform(translate(vec3(5.0f,5.0f,5.0f)));
				nodes.emplace_back(node);
				batch.push_back(node->getPosition());
			}
		}
		spatial()->update();
		model.file(batch);
		ASSERT_EQ(worldSpatialFiling_compare(spatial()->getRoot(WorldSpatial::TREE_WORLD),model.root),"");
	}
	EXPECT_EQ(spatial()->getNumPositions(),(int)nodes.size());
	EXPECT_EQ(spatial()->getNumNewPositions(),0);
}

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

/* Nodes filed and waiting when their world goes, deleted under the next
 * world: the next index neither holds nor loses anything by them.
 */
TEST_F(WorldSpatialFilingTest,NodesOutlivingTheirIndexLeaveTheNextOneAlone) {
	TestNode *filed = add(100.0f);
	spatial()->update();
	ASSERT_NE(filed->getPosition()->getWorldNode(),nullptr);
	TestNode *waiting = add(100.0f);
	EXPECT_EQ(spatial()->getNumPositions(),2);
	EXPECT_EQ(spatial()->getNumNewPositions(),1);
	delete engine.world;
	engine.world = new World();
	EXPECT_EQ(filed->getPosition()->getWorldNode(),nullptr);
	EXPECT_EQ(spatial()->isPosition(filed->getPosition()),0);
	EXPECT_EQ(spatial()->isPosition(waiting->getPosition()),0);
	TestNode *other = add(100.0f);
	EXPECT_EQ(spatial()->getNumPositions(),1);
	EXPECT_EQ(spatial()->getNumNewPositions(),1);
	nodes.erase(nodes.begin(),nodes.begin() + 2);
	EXPECT_EQ(spatial()->getNumPositions(),1);
	EXPECT_EQ(spatial()->getNumNewPositions(),1);
	spatial()->update();
	Vector<Node*> found;
	spatial()->getIntersection(BoundBox(vec3(-2000.0f),vec3(2000.0f)),found);
	ASSERT_EQ(found.size(),1);
	EXPECT_EQ(found[0],other);
	EXPECT_EQ(spatial()->getNumNewPositions(),0);
}

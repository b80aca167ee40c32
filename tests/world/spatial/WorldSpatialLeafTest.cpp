// A leaf of four or fewer that takes one more is rebuilt by its own short
// path: the result must be the builder's, node for node (planes, bounds,
// flags, the positions each holds and their order).

#include <gtest/gtest.h>

#include <string.h>
#include <memory>
#include <random>
#include <vector>

#include "world/WorldFixture.h"

using namespace world_test;

namespace {

// Checks that a leaf rebuilt by one more addition equals the tree that the node constructor builds
// from the same list. Each box gets two positions under one index: the first is filed into a root
// the test owns, its twin goes to the reference tree, because a position links into a single tree
// at a time. Before the addition that must rebuild, the leaf's list is read and translated into
// twins. Afterwards both trees are walked side by side and their positions matched by index.
class WorldSpatialLeafTest : public WorldFixture {
	protected:
		void TearDown() override {
			// The positions were constructed with the node's pointer, so they go before it, and
			// all of them go before the fixture takes its own state down.
			positions.clear();
			twins.clear();
			node.reset();
			WorldFixture::TearDown();
		}
		// a position outside the index and its twin with the same bounds,
		// for the builder's reference tree
		int make(const BoundBox &box) {
			if(node == nullptr) node.reset(new TestNode(Node::WORLD_SECTOR));
			for(int k = 0; k < 2; k++) {
				std::unique_ptr<WorldPosition> p(new WorldPosition(node.get()));
				// Out of the index, the position belongs to no tree but the one the test files it
				// into by hand.
				spatial()->removePosition(p.get());
				p->bound_box = box;
				p->bound_sphere.set(box);
				(k == 0 ? positions : twins).push_back(std::move(p));
			}
			// Both vectors grow by one in each call, so this index names the position and its twin
			// alike.
			return (int)positions.size() - 1;
		}
		int indexOf(const WorldPosition *p,const std::vector<std::unique_ptr<WorldPosition> > &list) const {
			for(size_t i = 0; i < list.size(); i++) {
				if(list[i].get() == p) return (int)i;
			}
			return -1;
		}
		std::vector<std::unique_ptr<WorldPosition> > positions;
		std::vector<std::unique_ptr<WorldPosition> > twins;
		std::unique_ptr<TestNode> node;
};

// Bytes tell -0.0f from 0.0f, which == would call equal; the case of signed zeros depends on that.
int worldSpatialLeaf_same_bits(const void *a,const void *b,size_t size) {
	return memcmp(a,b,size) == 0;
}

// the tree of the positions against the one of their twins
void worldSpatialLeaf_expect_same(const WorldNode *n,const WorldNode *r,
	const std::vector<std::unique_ptr<WorldPosition> > &positions,const std::vector<std::unique_ptr<WorldPosition> > &twins,const char *what) {
	// A failed ASSERT leaves only this call; callers carry on, which is why the random rounds ask
	// HasFailure() afterwards.
	ASSERT_EQ(n == nullptr,r == nullptr) << what;
	if(n == nullptr) return;
	EXPECT_TRUE(worldSpatialLeaf_same_bits(&n->plane,&r->plane,sizeof(float) * 4)) << what << ": plane";
	EXPECT_TRUE(worldSpatialLeaf_same_bits(&n->bound_box.getMin(),&r->bound_box.getMin(),sizeof(float) * 3)) << what << ": box";
	EXPECT_TRUE(worldSpatialLeaf_same_bits(&n->bound_box.getMax(),&r->bound_box.getMax(),sizeof(float) * 3)) << what << ": box";
	vec3 c0 = n->bound_sphere.getCenter();
	vec3 c1 = r->bound_sphere.getCenter();
	float r0 = n->bound_sphere.getRadius();
	float r1 = r->bound_sphere.getRadius();
	EXPECT_TRUE(worldSpatialLeaf_same_bits(&c0,&c1,sizeof(float) * 3) && worldSpatialLeaf_same_bits(&r0,&r1,sizeof(float))) << what << ": sphere";
	EXPECT_EQ(n->dirty,r->dirty) << what;
	ASSERT_EQ(n->num_positions,r->num_positions) << what;
	const WorldPosition *p = n->positions;
	const WorldPosition *q = r->positions;
	const WorldPosition *tail = nullptr;
	// The count drives the walk and the null test stops it if either list is shorter. An empty
	// list skips the loop, so both its head and its last must be null.
	for(int i = 0; i < n->num_positions; i++) {
		ASSERT_TRUE(p && q) << what;
		EXPECT_EQ(p->world_node,n) << what;
		EXPECT_EQ(p->prev,tail) << what;
		size_t index = 0;
		while(index < positions.size() && positions[index].get() != p) index++;
		// A position that is not among the test's own leaves index at positions.size(), which
		// equals twins.size(), and fails here before the lookup.
		ASSERT_LT(index,twins.size()) << what;
		EXPECT_EQ(twins[index].get(),q) << what << ": the list's order at " << i;
		tail = p;
		p = p->next;
		q = q->next;
	}
	EXPECT_EQ(p,nullptr) << what;
	EXPECT_EQ(n->last,tail) << what;
	// A left child implies a right one: nodes split into two halves or stay leaves.
	if(n->left) {
		EXPECT_EQ(n->left->parent,n) << what;
		EXPECT_EQ(n->right->parent,n) << what;
	}
	worldSpatialLeaf_expect_same(n->left,r->left,positions,twins,what);
	worldSpatialLeaf_expect_same(n->right,r->right,positions,twins,what);
}

// h is half the edge: a cube at x = 2 with h = 0.5 spans 1.5 to 2.5.
BoundBox worldSpatialLeaf_cube(float x,float y,float z,float h) {
	return BoundBox(vec3(x - h,y - h,z - h),vec3(x + h,y + h,z + h));
}

} // namespace

/* Each case files its boxes one by one into a lone root, takes some out
 * again, and then files the last one, which the leaf must take by a rebuild:
 * it holds four, or the box does not meet the leaf's.
 */
TEST_F(WorldSpatialLeafTest,RebuiltLeavesAreTheBuildersTree) {
	BoundBox empty;
	empty.clear();
	struct Case {
		const char *what;
		std::vector<BoundBox> boxes;
		// Indices into boxes, taken out after all but the last box are filed, so the last index
		// cannot appear here.
		std::vector<int> removed;
	};
	// In "four and one split in two" the centres 0, 1, 2, 3 and 100 have their mean at x = 21.2,
	// so four fall to the left and one to the right.
	const Case cases[] = {
		{ "three and one outside stay one leaf", { worldSpatialLeaf_cube(0,0,0,0.5f), worldSpatialLeaf_cube(2,0,0,0.5f), worldSpatialLeaf_cube(4,0,0,0.5f), worldSpatialLeaf_cube(10,0,0,0.5f) }, {} },
		{ "a large newcomer is taken first", { worldSpatialLeaf_cube(0,0,0,0.1f), worldSpatialLeaf_cube(1,0,0,0.1f), worldSpatialLeaf_cube(2,0,0,0.1f), worldSpatialLeaf_cube(60,0,0,20.0f) }, {} },
		{ "an old one turns large and the last takes its slot", { worldSpatialLeaf_cube(0,0,0,3.0f), worldSpatialLeaf_cube(1,0,0,0.1f), worldSpatialLeaf_cube(2,0,0,0.1f), worldSpatialLeaf_cube(4,0,0,0.1f) }, {} },
		{ "four and one split in two", { worldSpatialLeaf_cube(0,0,0,0.1f), worldSpatialLeaf_cube(1,0,0,0.1f), worldSpatialLeaf_cube(2,0,0,0.1f), worldSpatialLeaf_cube(3,0,0,0.1f), worldSpatialLeaf_cube(100,0,0,0.1f) }, {} },
		{ "a half keeps one that is large for it", { worldSpatialLeaf_cube(0,0,0,1.0f), worldSpatialLeaf_cube(1,0,0,0.1f), worldSpatialLeaf_cube(2,0,0,0.1f), worldSpatialLeaf_cube(3,0,0,0.1f), worldSpatialLeaf_cube(100,0,0,0.1f) }, {} },
		{ "four and a large one stay one leaf", { worldSpatialLeaf_cube(0,0,0,0.1f), worldSpatialLeaf_cube(1,1,0,0.1f), worldSpatialLeaf_cube(2,0,1,0.1f), worldSpatialLeaf_cube(3,1,1,0.1f), worldSpatialLeaf_cube(50,0,0,30.0f) }, {} },
		{ "empty bounds are held but bound nothing", { worldSpatialLeaf_cube(0,0,0,0.5f), empty, worldSpatialLeaf_cube(3,0,0,0.5f), empty, worldSpatialLeaf_cube(9,0,0,0.5f) }, {} },
		{ "signed zeros keep their bits", { BoundBox(vec3(-0.0f,0.0f,-0.0f),vec3(1.0f)), BoundBox(vec3(0.0f,-0.0f,0.0f),vec3(2.0f,1.0f,1.0f)), BoundBox(vec3(-0.0f),vec3(0.0f,0.5f,3.0f)), BoundBox(vec3(-0.0f,4.0f,-0.0f),vec3(0.0f,5.0f,0.0f)) }, {} },
		// the plane of a split that found every centre on one side, and the
		// mark of the removals, outlast the positions that made them
		{ "a plane and a mark left from before", { worldSpatialLeaf_cube(0,0,0,10.0f), worldSpatialLeaf_cube(0,0,0,0.1f), worldSpatialLeaf_cube(0,0,0,0.1f), worldSpatialLeaf_cube(0,0,0,0.1f), worldSpatialLeaf_cube(0,0,0,0.1f), worldSpatialLeaf_cube(0,0,0,0.1f), worldSpatialLeaf_cube(30,0,0,0.1f) }, { 2, 3, 4 } },
	};
	for(const Case &c : cases) {
		positions.clear();
		twins.clear();
		WorldNode *root = nullptr;
		int count = (int)c.boxes.size();
		for(int i = 0; i < count; i++) make(c.boxes[i]);
		for(int i = 0; i + 1 < count; i++) WorldNode::addPosition(root,positions[i].get(),1);
		for(int i : c.removed) WorldNode::removePosition(root,positions[i].get());
		ASSERT_NE(root,nullptr) << c.what;
		ASSERT_EQ(root->left,nullptr) << c.what;
		ASSERT_LE(root->num_positions,4) << c.what;
		const BoundBox &added = positions[count - 1]->bound_box;
		ASSERT_TRUE(root->num_positions == 4 || (root->bound_box.insideAll(added) == 0 && root->bound_box.inside(added) == 0)) << c.what << ": the leaf would take it as it is";
		// The large cube makes all three sides 20, and the tie falls to z. The five small centres
		// lie on that plane, none below it, so no split follows but the plane stays. The reference
		// starts fresh, so the rebuild has to reset both plane and mark to match.
		if(strcmp(c.what,"a plane and a mark left from before") == 0) {
			EXPECT_EQ(root->plane.z,1.0f) << "the split found no side";
			EXPECT_EQ(root->dirty,1);
		}
		Vector<WorldPosition*> list;
		root->get_positions(list);
		// The order is part of the input: the held positions as the leaf lists them, then the
		// newcomer. It must be read before the addition, which relinks the list.
		for(int i = 0; i < list.size(); i++) list[i] = twins[indexOf(list[i],positions)].get();
		list.append(twins[count - 1].get());
		WorldNode::addPosition(root,positions[count - 1].get(),1);
		std::unique_ptr<WorldNode> reference(new WorldNode(nullptr,list));
		worldSpatialLeaf_expect_same(root,reference.get(),positions,twins,c.what);
		// Both trees go before the next case clears the positions they link to.
		delete root;
		reference.reset();
	}
}

/* Random leaves of coinciding centres, equal and large sizes and empty
 * bounds: every rebuild of a leaf along the way is held to the builder.
 */
TEST_F(WorldSpatialLeafTest,RandomLeavesAreTheBuildersTree) {
	std::mt19937 random(178);
	// 0.5 stands twice to make equal radii frequent; with only 4 * 3 * 2 = 24 possible centres,
	// coinciding ones are frequent too.
	const float sizes[] = { 0.1f, 0.5f, 0.5f, 2.0f, 10.0f };
	int rebuilds = 0;
	for(int round = 0; round < 400; round++) {
		positions.clear();
		twins.clear();
		WorldNode *root = nullptr;
		for(int step = 0; step < 6; step++) {
			BoundBox box;
			if(random() % 10 == 0) box.clear();
			else box = worldSpatialLeaf_cube((float)(random() % 4),(float)(random() % 3),(float)(random() % 2),sizes[random() % 5]);
			int index = make(box);
			WorldPosition *p = positions[index].get();
			// Decided before the addition changes the leaf. A first position has no root yet, and
			// a leaf already holding five or more is outside the short path, so both are filed
			// without a comparison.
			int rebuild = (root && root->left == nullptr && root->num_positions <= 4 &&
				(root->num_positions == 4 || (root->bound_box.insideAll(box) == 0 && root->bound_box.inside(box) == 0)));
			if(rebuild == 0) {
				WorldNode::addPosition(root,p,1);
				// Once the root has children it is no leaf any more, and the round has nothing
				// further to test.
				if(root->left) break;
				continue;
			}
			Vector<WorldPosition*> list;
			root->get_positions(list);
			for(int i = 0; i < list.size(); i++) list[i] = twins[indexOf(list[i],positions)].get();
			list.append(twins[index].get());
			WorldNode::addPosition(root,p,1);
			std::unique_ptr<WorldNode> reference(new WorldNode(nullptr,list));
			worldSpatialLeaf_expect_same(root,reference.get(),positions,twins,"random");
			reference.reset();
			rebuilds++;
			// Leaving by break still reaches the delete of the root below.
			if(HasFailure()) break;
			if(root->left) break;
		}
		delete root;
		if(HasFailure()) break;
	}
	// Without this the test could pass having compared nothing; it asks for more than one rebuild
	// a round on average.
	EXPECT_GT(rebuilds,400) << "the rounds must rebuild leaves";
}

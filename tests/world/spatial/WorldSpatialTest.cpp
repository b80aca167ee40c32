// The spatial trees: their shape after insertions and removals, re-filing,
// categories, and the query edge cases.

#include <gtest/gtest.h>

#include <string.h>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "world/WorldFixture.h"
#include "common/LogCapture.h"
#include "common/RecordingFfp.h"

#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "render/null/NULLRender.h"

using namespace world_test;

namespace {

class WorldSpatialTest : public WorldFixture {
	protected:
		// a node of the type with a cube of half size h at p
		template <class T = TestNode> T *add(int type,const vec3 &p,float h = 0.5f) {
			T *node = new T(type);
			node->setBounds(BoundBox(vec3(-h),vec3(h)));
			node->setWorldTransform(translate(p));
			nodes.emplace_back(node);
			return node;
		}
		void remove(Node *node) {
			for(auto it = nodes.begin(); it != nodes.end(); ++it) {
				if(it->get() == node) {
					nodes.erase(it);
					return;
				}
			}
		}
		void TearDown() override {
			nodes.clear();
			WorldFixture::TearDown();
		}
		const WorldNode *root(int tree) const { return spatial()->getRoot(tree); }
		static int countPositions(const WorldNode *n) {
			Vector<WorldPosition*> list;
			n->get_positions(list);
			return list.size();
		}
		std::vector<std::unique_ptr<Node> > nodes;
};

std::set<Node*> worldSpatialAsSet(const Vector<Node*> &v) {
	std::set<Node*> s;
	for(int i = 0; i < v.size(); i++) s.insert(v[i]);
	return s;
}

} // namespace

/******************************************************************************\
*
* Tree shape
*
\******************************************************************************/

TEST_F(WorldSpatialTest,FivePositionsSplitAtTheMeanOfTheLongestAxis) {
	const float xs[] = { 0.0f, 10.0f, 20.0f, 30.0f, 100.0f };
	for(int i = 0; i < 4; i++) add(Node::WORLD_SECTOR,vec3(xs[i],(float)i,0.0f),0.1f);
	spatial()->update();
	ASSERT_NE(root(WorldSpatial::TREE_WORLD),nullptr);
	EXPECT_EQ(root(WorldSpatial::TREE_WORLD)->left,nullptr) << "four stay a leaf";
	EXPECT_EQ(root(WorldSpatial::TREE_WORLD)->num_positions,4);
	add(Node::WORLD_SECTOR,vec3(xs[4],4.0f,0.0f),0.1f);
	spatial()->update();
	const WorldNode *r = root(WorldSpatial::TREE_WORLD);
	ASSERT_NE(r->left,nullptr);
	EXPECT_EQ(r->plane.x,1.0f);
	EXPECT_EQ(r->plane.y,0.0f);
	EXPECT_NEAR(r->plane.w,-32.0f,1e-4f);
	EXPECT_EQ(countPositions(r->left),4);
	EXPECT_EQ(countPositions(r->right),1);
	EXPECT_EQ(r->num_positions,0);
}

TEST_F(WorldSpatialTest,CoincidingCentresAndLargePositionsStayAtTheNode) {
	add(Node::WORLD_SECTOR,vec3(0.0f),10.0f);
	for(int i = 0; i < 5; i++) add(Node::WORLD_SECTOR,vec3(0.0f),0.1f);
	spatial()->update();
	const WorldNode *r = root(WorldSpatial::TREE_WORLD);
	ASSERT_NE(r,nullptr);
	EXPECT_EQ(r->left,nullptr);
	EXPECT_EQ(r->num_positions,6);
}

TEST_F(WorldSpatialTest,RemovalMergesTheSiblingAndEmptiesTheTree) {
	std::vector<Node*> low,high;
	for(int i = 0; i < 3; i++) low.push_back(add(Node::WORLD_SECTOR,vec3((float)i,0.0f,0.0f),0.1f));
	for(int i = 0; i < 3; i++) high.push_back(add(Node::WORLD_SECTOR,vec3(100.0f + i,0.0f,0.0f),0.1f));
	spatial()->update();
	const WorldNode *r = root(WorldSpatial::TREE_WORLD);
	ASSERT_NE(r->left,nullptr);
	for(Node *n : low) remove(n);
	r = root(WorldSpatial::TREE_WORLD);
	ASSERT_NE(r,nullptr);
	EXPECT_EQ(r->left,nullptr) << "the sibling leaf merged into the root";
	EXPECT_EQ(r->num_positions,3);
	spatial()->update();
	EXPECT_NEAR(r->bound_box.getMin().x,99.9f,1e-4f);
	for(Node *n : high) remove(n);
	EXPECT_EQ(root(WorldSpatial::TREE_WORLD),nullptr);
}

TEST_F(WorldSpatialTest,SmallMovesRefitWithoutRefiling) {
	TestNode *node = add(Node::WORLD_SECTOR,vec3(0.0f));
	for(int i = 1; i < 8; i++) add(Node::WORLD_SECTOR,vec3(10.0f * i,0.0f,0.0f));
	spatial()->update();
	EXPECT_EQ(node->num_positions,1);
	const WorldNode *holder = node->getPosition()->getWorldNode();
	ASSERT_NE(holder,nullptr);
	node->setWorldTransform(translate(-0.25f,0.0f,0.0f));
	EXPECT_EQ(node->getPosition()->getWorldNode(),holder);
	EXPECT_EQ(holder->dirty,1);
	spatial()->update();
	EXPECT_EQ(holder->dirty,0);
	EXPECT_NEAR(holder->bound_box.getMin().x,-0.75f,1e-5f);
	EXPECT_EQ(node->num_positions,2);
}

TEST_F(WorldSpatialTest,DisabledNodesLeaveTheirTree) {
	TestNode *node = add(Node::WORLD_SECTOR,vec3(0.0f));
	spatial()->update();
	Vector<Node*> found;
	BoundBox everything(vec3(-1e3f),vec3(1e3f));
	EXPECT_EQ(spatial()->getIntersection(everything,found),1);
	node->setEnabled(0);
	EXPECT_EQ(node->getPosition()->getWorldNode(),nullptr);
	EXPECT_EQ(spatial()->getIntersection(everything,found),0);
	spatial()->update();
	EXPECT_EQ(spatial()->getIntersection(everything,found),0);
	node->setEnabled(1);
	EXPECT_EQ(spatial()->getIntersection(everything,found),0) << "inserted at the next update";
	spatial()->update();
	EXPECT_EQ(spatial()->getIntersection(everything,found),1);
}

TEST_F(WorldSpatialTest,ColliderAndClutterChooseTheObjectTree) {
	TestObject *object = add<TestObject>(Node::OBJECT_MESH,vec3(0.0f));
	spatial()->update();
	EXPECT_NE(root(WorldSpatial::TREE_COLLIDER),nullptr);
	object->setCollider(0);
	spatial()->update();
	EXPECT_EQ(root(WorldSpatial::TREE_COLLIDER),nullptr);
	EXPECT_NE(root(WorldSpatial::TREE_OBJECT),nullptr);
	object->setClutter(1);
	spatial()->update();
	EXPECT_EQ(root(WorldSpatial::TREE_OBJECT),nullptr);
	EXPECT_NE(root(WorldSpatial::TREE_CLUTTER),nullptr);
	object->setCollider(1);
	spatial()->update();
	EXPECT_EQ(root(WorldSpatial::TREE_CLUTTER),nullptr);
	EXPECT_NE(root(WorldSpatial::TREE_COLLIDER),nullptr);
}

TEST_F(WorldSpatialTest,NodesWithoutCategoryAreNeverFiled) {
	for(int type = 0; type < 3; type++) add(type,vec3(0.0f));
	spatial()->update();
	for(int i = 0; i < WorldSpatial::NUM_TREES; i++) EXPECT_EQ(root(i),nullptr);
	for(auto &n : nodes) {
		EXPECT_EQ(static_cast<TestNode*>(n.get())->num_positions,0);
		// the position keeps the bounds all the same
		EXPECT_TRUE(n->getWorldBoundBox().isValid());
	}
	Vector<Node*> found;
	EXPECT_EQ(spatial()->getIntersection(BoundBox(vec3(-1.0f),vec3(1.0f)),found),0);
	EXPECT_EQ(spatial()->getIntersection(BoundBox(vec3(-1.0f),vec3(1.0f)),2,found),0);
}

TEST_F(WorldSpatialTest,EmptyBoundsKeepThePlaceButMatchNothing) {
	TestNode *node = add(Node::WORLD_SECTOR,vec3(0.0f));
	add(Node::WORLD_SECTOR,vec3(50.0f));
	spatial()->update();
	const WorldNode *holder = node->getPosition()->getWorldNode();
	node->box.clear();
	node->sphere.clear();
	node->update_world_position();
	EXPECT_EQ(node->getPosition()->getWorldNode(),holder);
	EXPECT_FALSE(node->getWorldBoundBox().isValid());
	spatial()->update();
	Vector<Node*> found;
	EXPECT_EQ(spatial()->getIntersection(BoundSphere(vec3(0.0f),1.0f),found),0);
}

TEST_F(WorldSpatialTest,BodiesWidenObjectBounds) {
	TestObject *object = add<TestObject>(Node::OBJECT_MESH,vec3(0.0f));
	Body *body = new Body(Body::BODY_DUMMY);
	body->setWorldBounds(BoundBox(vec3(4.0f),vec3(5.0f)),BoundSphere(vec3(4.5f),0.9f));
	object->setBody(body);
	spatial()->update();
	EXPECT_FLOAT_EQ(object->getWorldBoundBox().getMax().x,5.0f);
	Vector<Object*> found;
	EXPECT_EQ(spatial()->getCollision(BoundBox(vec3(4.8f),vec3(6.0f)),found),1);
}

TEST_F(WorldSpatialTest,DebugDrawingColoursInnerNodesAndLeaves) {
	for(int i = 0; i < 8; i++) add(Node::WORLD_SECTOR,vec3(10.0f * i,0.0f,0.0f));
	spatial()->update();
	engine.visualizer->setEnabled(1);
	spatial()->render();
	// every box is twelve lines of one colour
	test_common::RecordingFfp ffp;
	engine.visualizer->renderPrimitives();
	std::vector<Ffp::Vertex> lines = ffp.lineVertices();
	ASSERT_EQ(lines.size() % 24,0u);
	int red = 0,yellow = 0;
	for(size_t i = 0; i < lines.size(); i += 24) {
		if(lines[i].color[1] == 0) red++;
		else yellow++;
	}
	int inner = 0,leaves = 0;
	std::vector<const WorldNode*> stack = { root(WorldSpatial::TREE_WORLD) };
	while(!stack.empty()) {
		const WorldNode *n = stack.back();
		stack.pop_back();
		if(n->left) {
			inner++;
			stack.push_back(n->left);
			stack.push_back(n->right);
		} else {
			leaves++;
		}
	}
	EXPECT_GT(inner,0);
	EXPECT_EQ(red,inner);
	EXPECT_EQ(yellow,leaves);
	// a camera far away sees the root only
	engine.visualizer->clear();
	engine.world->setDistance(10.0f);
	engine.visualizer->setModelview(translate(vec3(0.0f,-1000.0f,0.0f)));
	spatial()->render();
	EXPECT_EQ(engine.visualizer->getNumPrimitives(),24);
}

/******************************************************************************\
*
* Query edge cases
*
\******************************************************************************/

TEST_F(WorldSpatialTest,EmptyIndexFindsNothing) {
	Vector<Node*> found;
	found.append(nullptr);
	EXPECT_EQ(spatial()->getIntersection(BoundBox(vec3(-1.0f),vec3(1.0f)),found),0);
	EXPECT_EQ(found.size(),0);
	BoundFrustum frustum(perspective(60.0f,1.0f,0.1f,100.0f),lookAt(vec3(0.0f),vec3(0.0f,1.0f,0.0f),vec3(0.0f,0.0f,1.0f)));
	EXPECT_EQ(spatial()->getIntersection(frustum,vec3(0.0f),1e8f,found),0);
	Vector<Object*> objects;
	EXPECT_EQ(spatial()->getIntersection(vec3(0.0f),vec3(1.0f),objects),0);
}

TEST_F(WorldSpatialTest,TypedQueriesVisitTheTreesOfTheType) {
	Node *sector = add(Node::WORLD_SECTOR,vec3(0.0f));
	Node *light = add(Node::LIGHT_OMNI,vec3(1.0f));
	Node *mesh = add<TestObject>(Node::OBJECT_MESH,vec3(2.0f));
	TestObject *clutter = add<TestObject>(Node::OBJECT_MESH,vec3(3.0f));
	clutter->setCollider(0);
	clutter->setClutter(1);
	Node *dummy = add<TestObject>(Node::OBJECT_DUMMY,vec3(2.0f));
	add(Node::NODE_REFERENCE,vec3(0.0f));
	spatial()->update();
	BoundBox box(vec3(-10.0f),vec3(10.0f));
	struct Case {
		int type;
		std::set<Node*> expected;
	};
	const Case cases[] = {
		{ -1, { sector, light, mesh, clutter, dummy } },
		{ Node::NODE_REFERENCE, { } },
		{ 46, { } },
		{ Node::OBJECT_MESH, { mesh, clutter } },
		{ Node::LIGHT_OMNI, { light } },
		{ Node::LIGHT_SPOT, { } },
	};
	Vector<Node*> found;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.type);
		EXPECT_EQ(spatial()->getIntersection(box,c.type,found),c.expected.empty() ? 0 : 1);
		EXPECT_EQ(worldSpatialAsSet(found),c.expected);
		spatial()->getIntersection(BoundSphere(vec3(0.0f),20.0f),c.type,found);
		EXPECT_EQ(worldSpatialAsSet(found),c.expected);
	}
}

TEST_F(WorldSpatialTest,VisibleDistanceUsesTheTreeNodeSphere) {
	struct Case {
		float y;
		bool found;
	};
	const Case cases[] = { { 15.0f, false }, { 5.0f, true } };
	for(const Case &c : cases) {
		SCOPED_TRACE(c.y);
		Shaped<Light> *light = new Shaped<Light>(Node::LIGHT_OMNI);
		nodes.emplace_back(light);
		light->setBounds(BoundBox(vec3(-0.5f),vec3(0.5f)));
		light->setMaxDistance(10.0f);
		light->setWorldTransform(translate(0.0f,c.y + 0.8660254f,0.0f));
		spatial()->update();
		BoundFrustum frustum(perspective(60.0f,1.0f,0.1f,100.0f),lookAt(vec3(0.0f),vec3(0.0f,1.0f,0.0f),vec3(0.0f,0.0f,1.0f)));
		Vector<Node*> found;
		EXPECT_EQ(spatial()->getIntersection(frustum,-1,found),c.found ? 1 : 0);
		EXPECT_EQ(spatial()->getIntersection(frustum,vec3(0.0f),1e8f,found),c.found ? 1 : 0);
		remove(light);
	}
}

TEST_F(WorldSpatialTest,RequestedDistanceIsCappedByTheWorld) {
	float limits[WorldSpatial::NUM_TREES];
	spatial()->getTreeDistances(1e9f,limits);
	for(int i = 0; i < WorldSpatial::NUM_TREES; i++) EXPECT_EQ(limits[i],1e8f);
	engine.world->setDistance(50.0f);
	spatial()->getTreeDistances(70.0f,limits);
	EXPECT_EQ(limits[WorldSpatial::TREE_CLUTTER],50.0f);
	spatial()->getTreeDistances(20.0f,limits);
	EXPECT_EQ(limits[WorldSpatial::TREE_WORLD],20.0f);
}

TEST_F(WorldSpatialTest,AxisParallelSegmentsFindTheBoxesTheyCross) {
	Node *a = add<TestObject>(Node::OBJECT_MESH,vec3(5.0f,0.0f,0.0f));
	Node *b = add<TestObject>(Node::OBJECT_MESH,vec3(5.0f,3.0f,0.0f));
	spatial()->update();
	Vector<Object*> found;
	EXPECT_EQ(spatial()->getIntersection(vec3(0.0f),vec3(10.0f,0.0f,0.0f),found),1);
	ASSERT_EQ(found.size(),1);
	EXPECT_EQ((Node*)found[0],a);
	EXPECT_EQ(spatial()->getCollision(vec3(5.0f,-10.0f,0.0f),vec3(5.0f,10.0f,0.0f),found),1);
	EXPECT_EQ(found.size(),2);
	// a segment that ends short of the box finds nothing
	EXPECT_EQ(spatial()->getIntersection(vec3(0.0f),vec3(4.0f,0.0f,0.0f),found),0);
	(void)b;
}

TEST_F(WorldSpatialTest,BoxCollisionSkipsTheShortcutAndOtherTrees) {
	Node *collider = add<TestObject>(Node::OBJECT_MESH,vec3(0.0f));
	TestObject *plain = add<TestObject>(Node::OBJECT_MESH,vec3(1.0f));
	plain->setCollider(0);
	add(Node::WORLD_SECTOR,vec3(0.0f));
	spatial()->update();
	BoundBox everything(vec3(-100.0f),vec3(100.0f));
	Vector<Node*> all;
	EXPECT_EQ(spatial()->getIntersection(everything,all),1);
	EXPECT_EQ(all.size(),3);
	Vector<Object*> found;
	EXPECT_EQ(spatial()->getCollision(everything,found),1);
	ASSERT_EQ(found.size(),1);
	EXPECT_EQ((Node*)found[0],collider);
}

TEST_F(WorldSpatialTest,DeepWalksOutgrowTheStack) {
	// a skewed layout grows a deep tree; walks and deletion must not recurse
	for(int i = 0; i < 3000; i++) add(Node::WORLD_SECTOR,vec3(powf(1.01f,(float)i),0.0f,0.0f),0.001f);
	spatial()->update();
	int depth = 0;
	for(const WorldNode *n = root(WorldSpatial::TREE_WORLD); n; n = n->right ? n->right : n->left) depth++;
	Vector<Node*> found;
	EXPECT_EQ(spatial()->getIntersection(BoundBox(vec3(-1.0f,-1.0f,-1.0f),vec3(1e20f,1.0f,1.0f)),found),1);
	EXPECT_EQ(found.size(),3000);
	EXPECT_GT(depth,2);
}

TEST_F(WorldSpatialTest,ANewParentRefreshesTheEffectiveEnabledState) {
	TestNode *parent = add(Node::WORLD_SECTOR,vec3(0.0f));
	TestNode *child = add(Node::WORLD_SECTOR,vec3(5.0f));
	TestNode *other = add(Node::WORLD_SECTOR,vec3(9.0f));
	parent->setEnabled(0);
	parent->addWorldChild(child);
	spatial()->update();
	EXPECT_EQ(child->getPosition()->getWorldNode(),nullptr) << "attached under a disabled parent";
	other->addWorldChild(child);
	spatial()->update();
	EXPECT_NE(child->getPosition()->getWorldNode(),nullptr) << "moved under an enabled parent";
	child->setWorldParent(parent);
	spatial()->update();
	EXPECT_EQ(child->getPosition()->getWorldNode(),nullptr);
	remove(parent);
	spatial()->update();
	EXPECT_NE(child->getPosition()->getWorldNode(),nullptr) << "a root after its parent was deleted";
}

TEST_F(WorldSpatialTest,ClutterDistanceCutsBelowTheObjectDistance) {
	std::unique_ptr<NULLRender> render(new NULLRender());
	engine.render = render.get();
	render->setObjectDistance(100.0f);
	render->setClutterDistance(40.0f);
	TestObject *clutter = add<TestObject>(Node::OBJECT_MESH,vec3(0.0f,60.0f,0.0f));
	clutter->setCollider(0);
	clutter->setClutter(1);
	Node *collider = add<TestObject>(Node::OBJECT_MESH,vec3(0.0f,60.0f,0.0f));
	spatial()->update();
	BoundFrustum frustum(perspective(60.0f,1.0f,0.1f,1000.0f),lookAt(vec3(0.0f),vec3(0.0f,1.0f,0.0f),vec3(0.0f,0.0f,1.0f)));
	Vector<Node*> found;
	EXPECT_EQ(spatial()->getIntersection(frustum,vec3(0.0f),1e9f,found),1);
	ASSERT_EQ(found.size(),1);
	EXPECT_EQ(found[0],collider);
	Vector<Object*> objects;
	spatial()->getIntersection(frustum,vec3(0.0f),1e9f,objects);
	ASSERT_EQ(objects.size(),1);
	render->setClutterDistance(80.0f);
	spatial()->getIntersection(frustum,vec3(0.0f),1e9f,Node::OBJECT_MESH,found);
	EXPECT_EQ(found.size(),2);
	engine.render = nullptr;
}

namespace {

// a node whose update_position deletes another node of the test
class WorldSpatialReaper : public TestNode {
	public:
		explicit WorldSpatialReaper(int type) : TestNode(type), victim(nullptr) { }
		void update_position() override {
			TestNode::update_position();
			delete victim;
			victim = nullptr;
		}
		TestNode *victim;
};

} // namespace

TEST_F(WorldSpatialTest,NodesDeletedWhileListedForTheUpdateAreSkipped) {
	// moved nodes wait in the update list; the ones deleted before their
	// turn, before the pass or by another node's update_position during
	// it, are skipped while the others run once per move
	TestNode *kept = add(Node::WORLD_SECTOR,vec3(0.0f));
	WorldSpatialReaper *reaper = add<WorldSpatialReaper>(Node::WORLD_SECTOR,vec3(20.0f));
	for(int i = 2; i < 9; i++) add(Node::WORLD_SECTOR,vec3(10.0f * i,0.0f,0.0f));
	spatial()->update();
	TestNode *gone = new TestNode(Node::WORLD_SECTOR);
	gone->setBounds(BoundBox(vec3(-0.5f),vec3(0.5f)));
	gone->setWorldTransform(translate(vec3(40.0f,0.0f,0.0f)));
	TestNode *reaped = new TestNode(Node::WORLD_SECTOR);
	reaped->setBounds(BoundBox(vec3(-0.5f),vec3(0.5f)));
	reaped->setWorldTransform(translate(vec3(60.0f,0.0f,0.0f)));
	spatial()->update();
	int before = kept->num_positions;
	int reaper_before = reaper->num_positions;
	for(float x : { 0.1f, 0.2f }) {
		kept->setWorldTransform(translate(vec3(x,0.0f,0.0f)));
		reaper->setWorldTransform(translate(vec3(20.0f + x,0.0f,0.0f)));
		gone->setWorldTransform(translate(vec3(40.0f + x,0.0f,0.0f)));
		reaped->setWorldTransform(translate(vec3(60.0f + x,0.0f,0.0f)));
	}
	delete gone;
	reaper->victim = reaped;
	spatial()->update();
	EXPECT_EQ(reaper->victim,nullptr) << "the reaper ran";
	EXPECT_EQ(kept->num_positions - before,2);
	EXPECT_EQ(reaper->num_positions - reaper_before,2);
	// a new node may take a freed address: it is filed and listed afresh
	TestNode *next = new TestNode(Node::WORLD_SECTOR);
	next->setBounds(BoundBox(vec3(-0.5f),vec3(0.5f)));
	next->setWorldTransform(translate(vec3(40.0f,0.0f,0.0f)));
	spatial()->update();
	EXPECT_EQ(next->num_positions,1);
	EXPECT_NE(next->getPosition()->getWorldNode(),nullptr);
	delete next;
	spatial()->update();
}

/* The bounds read in one pass, with the node's sphere transformed once, are
 * those of the two getters bit for bit, under every kind of transform.
 */
static int worldSpatial_same_bits(const float *a,const float *b,int count) {
	return memcmp(a,b,sizeof(float) * count) == 0;
}

TEST_F(WorldSpatialTest,BoundsInOnePassMatchTheGettersBitForBit) {
	struct Case {
		const char *name;
		mat4 transform;
	};
	mat4 shear = mat4_identity;
	shear.mat[4] = 0.7f;
	shear.mat[9] = -0.3f;
	const Case cases[] = {
		{ "translation", translate(3.0f,-2.0f,7.5f) },
		{ "rotation", translate(1.0f,2.0f,3.0f) * rotate(vec3(1.0f,2.0f,-0.5f),37.0f) },
		{ "scale", scale(2.0f,0.5f,3.0f) * rotateZ(20.0f) },
		{ "shear", translate(-4.0f,0.0f,1.0f) * shear },
		{ "mirror", scale(-1.0f,1.0f,1.0f) * rotateY(75.0f) },
	};
	TestObject *object = add<TestObject>(Node::OBJECT_MESH,vec3(0.0f));
	object->setBounds(BoundBox(vec3(-0.5f,-1.0f,-0.25f),vec3(1.5f,0.5f,0.75f)));
	// a sphere tighter than the box's corners, so that the box is clipped
	object->sphere = BoundSphere(vec3(0.5f,-0.25f,0.25f),0.8f);
	TestNode *empty = add(Node::WORLD_SECTOR,vec3(0.0f));
	empty->box.clear();
	empty->sphere.clear();
	for(int with_body = 0; with_body < 2; with_body++) {
		if(with_body) {
			Body *body = new Body(Body::BODY_DUMMY);
			body->setWorldBounds(BoundBox(vec3(4.0f),vec3(5.0f)),BoundSphere(vec3(4.5f),0.9f));
			object->setBody(body);
		}
		for(const Case &c : cases) {
			for(Node *node : { (Node*)object, (Node*)empty }) {
				SCOPED_TRACE(std::string(c.name) + (with_body ? " with a body" : "") + (node == empty ? " empty" : ""));
				node->setWorldTransform(c.transform);
				const WorldPosition *position = node->getPosition();
				BoundSphere sphere;
				BoundBox box;
				position->get_bounds(sphere,box);
				BoundSphere sphere0 = position->get_bound_sphere();
				BoundBox box0 = position->get_bound_box();
				vec4 s(sphere.getCenter(),sphere.getRadius());
				vec4 s0(sphere0.getCenter(),sphere0.getRadius());
				float b[6] = { box.getMin().x, box.getMin().y, box.getMin().z, box.getMax().x, box.getMax().y, box.getMax().z };
				float b0[6] = { box0.getMin().x, box0.getMin().y, box0.getMin().z, box0.getMax().x, box0.getMax().y, box0.getMax().z };
				EXPECT_TRUE(worldSpatial_same_bits(&s.x,&s0.x,4));
				EXPECT_TRUE(worldSpatial_same_bits(b,b0,6));
				EXPECT_EQ(box.isValid(),box0.isValid());
			}
		}
	}
}

// The node base: ids, factory, flags, hierarchy and transforms, per-frame
// passes, property and velocities.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/PropertyLibrary.h"
#include "WorldFixture.h"
#include "common/LogCapture.h"

#include "game/Property.h"
#include "math/Transform.h"
#include "physics/bodies/Body.h"
#include "script/Variable.h"

using namespace world_test;
using test_common::logOf;

namespace {

class NodeTest : public WorldFixture { };

void nodeExpectMat(const mat4 &a,const mat4 &b) {
	for(int i = 0; i < 16; i++) EXPECT_NEAR(a.mat[i],b.mat[i],1e-5f) << "element " << i;
}

} // namespace

/******************************************************************************\
*
* Identity
*
\******************************************************************************/

TEST_F(NodeTest,NewNodeDefaults) {
	TestNode node(Node::WORLD_SECTOR);
	EXPECT_EQ(node.getID(),0);
	EXPECT_EQ(node.getFlags(),0x49);
	EXPECT_EQ(node.isEnabled(),1);
	EXPECT_STREQ(node.getName(),"");
	EXPECT_EQ(node.getPropertyName(),nullptr);
	EXPECT_EQ(node.isVisible(),0);
	EXPECT_EQ(node.needUpdate(),1);
	EXPECT_STREQ(node.getTypeName(),"WorldSector");
	EXPECT_EQ(node.isWorld(),1);
	EXPECT_EQ(node.isObject(),0);
	nodeExpectMat(node.getWorldTransform(),mat4());
}

TEST_F(NodeTest,IdsWrapAtTheEndOfTheRange) {
	struct Case {
		const char *name;
		bool hold_zero;
		int second;
	};
	const Case cases[] = {
		{ "zero free", false, 0 },
		{ "zero held", true, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Node::clearID();
		std::unique_ptr<TestNode> zero;
		if(c.hold_zero) zero.reset(new TestNode(Node::WORLD_SECTOR));
		Node::setLastID(0x3fffffff);
		TestNode a(Node::WORLD_SECTOR);
		TestNode b(Node::WORLD_SECTOR);
		EXPECT_EQ(a.getID(),0x3fffffff);
		EXPECT_EQ(b.getID(),c.second);
	}
}

TEST_F(NodeTest,RequestedIdWinsAndTheHolderMoves) {
	TestNode a(Node::WORLD_SECTOR);
	TestNode b(Node::WORLD_SECTOR);
	ASSERT_EQ(a.getID(),0);
	ASSERT_EQ(b.getID(),1);
	b.set_id(0);
	EXPECT_EQ(b.getID(),0);
	EXPECT_EQ(a.getID(),2);
	EXPECT_EQ(Node::getNode(0),&b);
	EXPECT_EQ(Node::getNode(2),&a);
	Node *found = &a;
	std::string log = logOf([&] { found = Node::getNode(1); });
	EXPECT_EQ(found,nullptr);
	EXPECT_NE(log.find("Node::getNode(): can't find 1 node id"),std::string::npos) << log;
}

// New nodes, requested ids (above, among and below the drawn ones) and
// deletions, first in a few set orders and then in a long random stream:
// every node keeps the id the registry's rules give it, every id finds its
// node, and the id map holds exactly the live ids in order.
TEST_F(NodeTest,IdsFollowTheRulesThroughMakesRequestsAndDeletions) {
	enum { MAKE, REQUEST, DELETE };
	struct Op {
		int kind;
		int index = 0;		// the node, by its place among the live ones
		int requested = 0;
	};
	std::map<int,TestNode*> held;
	std::map<TestNode*,int> ids;
	std::vector<std::unique_ptr<TestNode> > nodes;
	int counter = 0;
	auto draw = [&]() {
		while(1) {
			int v = counter;
			counter = (v + 1 >= Node::MAX_ID) ? 0 : v + 1;
			if(held.count(v) == 0) return v;
		}
	};
	auto apply = [&](const Op &op) {
		if(op.kind == MAKE) {
			int expected = draw();
			nodes.emplace_back(new TestNode(Node::NODE_DUMMY));
			TestNode *node = nodes.back().get();
			EXPECT_EQ(node->getID(),expected);
			held[expected] = node;
			ids[node] = expected;
		} else if(op.kind == REQUEST) {
			TestNode *node = nodes[op.index].get();
			int old_id = ids[node];
			if(op.requested != old_id) {
				auto it = held.find(op.requested);
				if(it != held.end()) {
					// the holder draws a new id while both ids are still held
					TestNode *other = it->second;
					int other_id = draw();
					held[other_id] = other;
					ids[other] = other_id;
				}
				held.erase(old_id);
				held[op.requested] = node;
				ids[node] = op.requested;
			}
			node->set_id(op.requested);
		} else {
			TestNode *node = nodes[op.index].get();
			held.erase(ids[node]);
			ids.erase(node);
			nodes[op.index] = std::move(nodes.back());
			nodes.pop_back();
		}
	};
	auto check = [&]() -> ::testing::AssertionResult {
		for(const auto &entry : ids) {
			if(entry.first->getID() != entry.second) return ::testing::AssertionFailure() << "node of " << entry.second << " has " << entry.first->getID();
			if(Node::getNode(entry.second) != entry.first) return ::testing::AssertionFailure() << "id " << entry.second << " finds another node";
		}
		if(Node::instances_id.size() != (int)held.size()) return ::testing::AssertionFailure() << Node::instances_id.size() << " ids for " << held.size() << " nodes";
		auto model = held.begin();
		for(Map<int,Node*>::Iterator it = Node::instances_id.begin(); it != Node::instances_id.end(); ++it, ++model) {
			if(model == held.end() || it->key != model->first || it->data != model->second) return ::testing::AssertionFailure() << "id map differs at " << it->key;
			const Map<int,Node*>::Node *n = it.get();
			if((n->left && n->left->parent != n) || (n->right && n->right->parent != n)) return ::testing::AssertionFailure() << "broken link at " << it->key;
		}
		return ::testing::AssertionSuccess();
	};
	
	const std::vector<Op> orders[] = {
		// a requested id above the last drawn one, then new nodes
		{ { MAKE }, { MAKE }, { MAKE }, { MAKE }, { REQUEST, 2, 100 }, { MAKE }, { MAKE } },
		// the newest node asks for a higher id; a new node; the high one goes
		{ { MAKE }, { MAKE }, { REQUEST, 1, 50 }, { MAKE }, { DELETE, 1 }, { MAKE } },
		// the counter runs into a requested id and steps over it
		{ { MAKE }, { REQUEST, 0, 2 }, { MAKE }, { MAKE }, { MAKE } },
		// a drawn id asked for by another node
		{ { MAKE }, { MAKE }, { MAKE }, { REQUEST, 0, 2 }, { MAKE }, { REQUEST, 3, 0 }, { MAKE } },
	};
	for(size_t o = 0; o < sizeof(orders) / sizeof(orders[0]); o++) {
		SCOPED_TRACE("order " + std::to_string(o));
		for(size_t i = 0; i < orders[o].size(); i++) {
			apply(orders[o][i]);
			ASSERT_TRUE(check()) << "op " << i;
		}
		while(!nodes.empty()) apply({ DELETE, 0 });
		ASSERT_TRUE(check());
	}
	
	std::mt19937 rng(3);
	for(int step = 0; step < 3000; step++) {
		int r = (int)(rng() % 10);
		Op op = { MAKE, 0, 0 };
		if(r >= 5 && nodes.size() >= 4) {
			op.index = (int)(rng() % nodes.size());
			if(r < 8) {
				op.kind = REQUEST;
				if(r == 5) op.requested = counter + 50 + (int)(rng() % 50);
				else if(r == 6) op.requested = held.rbegin()->first - (int)(rng() % 5);
				else op.requested = (int)(rng() % (counter + 1));
			} else {
				op.kind = DELETE;
			}
		}
		apply(op);
		ASSERT_TRUE(check()) << "step " << step;
	}
}

TEST_F(NodeTest,FreedIdIsNotFoundAndNotReused) {
	int id = -1;
	{
		TestNode a(Node::WORLD_SECTOR);
		id = a.getID();
		EXPECT_EQ(Node::isNode(&a),1);
	}
	Node *found = nullptr;
	std::string log = logOf([&] { found = Node::getNode(id); });
	EXPECT_EQ(found,nullptr);
	EXPECT_NE(log.find("can't find 0 node id"),std::string::npos) << log;
	TestNode b(Node::WORLD_SECTOR);
	EXPECT_EQ(b.getID(),1);
	EXPECT_EQ(Node::isNode(reinterpret_cast<Node*>(0x10)),0);
}

/******************************************************************************\
*
* Factory
*
\******************************************************************************/

namespace {

class Created : public Node {
	public:
		Created() : Node(NODE_DUMMY) { }
};

} // namespace

TEST_F(NodeTest,FactoryRefusesUnknownTypes) {
	struct Case {
		std::function<Node*()> create;
		const char *message;
	};
	const Case cases[] = {
		{ [] { return Node::createNode(46); }, "Node::createNode(): unknown node type 46\n" },
		{ [] { return Node::createNode(-1); }, "Node::createNode(): unknown node type -1\n" },
		{ [] { return Node::createNode(300); }, "Node::createNode(): unknown node type 300\n" },
		{ [] { return Node::createNode("nodedummy"); }, "Node::createNode(): unknown node type name \"nodedummy\"\n" },
		{ [] { return Node::createNode((const char*)nullptr); }, "Node::createNode(): unknown node type name \"\"\n" },
	};
	for(const Case &c : cases) {
		Node *node = reinterpret_cast<Node*>(1);
		std::string log = logOf([&] { node = c.create(); });
		EXPECT_EQ(node,nullptr) << c.message;
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
	}
}

TEST_F(NodeTest,FactoryMakesRegisteredTypesByNumberAndName) {
	FactoryCreatorBase<Node> *saved = Node::creators[Node::NODE_DUMMY];
	{
		FactoryCreator<Node,Created> creator(Node::NODE_DUMMY);
		std::unique_ptr<Node> a(Node::createNode(0));
		std::unique_ptr<Node> b(Node::createNode("NodeDummy"));
		ASSERT_TRUE(a && b);
		EXPECT_EQ(a->getType(),0);
		EXPECT_EQ(b->getType(),0);
	}
	EXPECT_EQ(Node::creators[Node::NODE_DUMMY],nullptr);
	Node::creators[Node::NODE_DUMMY] = saved;
}

/******************************************************************************\
*
* Hierarchy
*
\******************************************************************************/

TEST_F(NodeTest,AttachFormsKeepLocalOrWorldMatrix) {
	const mat4 p_world = translate(1.0f,0.0f,0.0f);
	const mat4 q_world = translate(0.0f,2.0f,0.0f) * rotateZ(90.0f);
	const mat4 t = translate(0.0f,0.0f,3.0f) * rotateX(30.0f);
	struct Case {
		const char *name;
		std::function<void(Node &p,Node &q,Node &c)> run;
		bool to_q;
		mat4 world;
		mat4 local;
	};
	const Case cases[] = {
		{ "addChild", [](Node&,Node &q,Node &c) { q.addChild(&c); }, true, q_world * t, t },
		{ "setParent", [](Node&,Node &q,Node &c) { c.setParent(&q); }, true, q_world * t, t },
		{ "addWorldChild", [](Node&,Node &q,Node &c) { q.addWorldChild(&c); }, true, p_world * t, inverse(q_world) * p_world * t },
		{ "setWorldParent", [](Node&,Node &q,Node &c) { c.setWorldParent(&q); }, true, p_world * t, inverse(q_world) * p_world * t },
		{ "removeChild", [](Node &p,Node&,Node &c) { p.removeChild(&c); }, false, t, t },
		{ "setParent(NULL)", [](Node&,Node&,Node &c) { c.setParent(nullptr); }, false, t, t },
		{ "removeWorldChild", [](Node &p,Node&,Node &c) { p.removeWorldChild(&c); }, false, p_world * t, p_world * t },
		{ "setWorldParent(NULL)", [](Node&,Node&,Node &c) { c.setWorldParent(nullptr); }, false, p_world * t, p_world * t },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestNode p(Node::WORLD_SECTOR),q(Node::WORLD_SECTOR),child(Node::WORLD_SECTOR),grandchild(Node::WORLD_SECTOR);
		p.setWorldTransform(p_world);
		q.setWorldTransform(q_world);
		p.addChild(&child);
		child.setTransform(t);
		child.addChild(&grandchild);
		grandchild.setTransform(translate(0.0f,1.0f,0.0f));
		c.run(p,q,child);
		EXPECT_EQ(child.getParent(),c.to_q ? (Node*)&q : nullptr);
		EXPECT_EQ(p.getNumChilds(),0);
		EXPECT_EQ(q.getNumChilds(),c.to_q ? 1 : 0);
		nodeExpectMat(child.getWorldTransform(),c.world);
		nodeExpectMat(child.getTransform(),c.local);
		nodeExpectMat(child.getIWorldTransform(),inverse(c.world));
		// the subtree follows
		nodeExpectMat(grandchild.getWorldTransform(),c.world * translate(0.0f,1.0f,0.0f));
	}
}

/* A parent scaled to zero (or past the float range towards it) has no
 * inverse: a child placed in world space under it keeps its local matrix.
 */
TEST_F(NodeTest,ChildOfASingularParentKeepsAFiniteLocalMatrix) {
	const mat4 t = translate(0.0f,0.0f,3.0f) * rotateX(30.0f);
	const mat4 w = translate(5.0f,6.0f,7.0f);
	struct Case { const char *name; mat4 parent; };
	const Case cases[] = {
		{ "zero", mat4(0.0f) },
		{ "zero with a translation", translate(1.0f,2.0f,3.0f) * scale(0.0f,0.0f,0.0f) },
		{ "one axis flat", scale(1.0f,0.0f,1.0f) },
		{ "below the float range", scale(1e-30f,1e-30f,1e-30f) },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for(int form = 0; form < 3; form++) {
			SCOPED_TRACE(form);
			TestNode p(Node::WORLD_SECTOR),child(Node::WORLD_SECTOR),other(Node::WORLD_SECTOR);
			p.setWorldTransform(c.parent);
			if(form == 0) {
				p.addChild(&child);
				child.setTransform(t);
				child.setWorldTransform(w);
			} else {
				other.addChild(&child);
				child.setTransform(t);
				if(form == 1) p.addWorldChild(&child);
				else child.setWorldParent(&p);
			}
			ASSERT_EQ(child.getParent(),(Node*)&p);
			nodeExpectMat(child.getTransform(),t);
			nodeExpectMat(child.getWorldTransform(),c.parent * t);
		}
	}
}

TEST_F(NodeTest,AttachingAnExistingChildOrAStrangerChangesNothing) {
	TestNode p(Node::WORLD_SECTOR),a(Node::WORLD_SECTOR),b(Node::WORLD_SECTOR),other(Node::WORLD_SECTOR);
	p.addChild(&a);
	p.addChild(&b);
	p.addChild(&a);
	ASSERT_EQ(p.getNumChilds(),2);
	EXPECT_EQ(p.getChild(0),&a);
	EXPECT_EQ(p.getChild(1),&b);
	other.setWorldTransform(translate(5.0f,0.0f,0.0f));
	p.removeChild(&other);
	p.removeWorldChild(&other);
	nodeExpectMat(other.getWorldTransform(),translate(5.0f,0.0f,0.0f));
	EXPECT_EQ(p.getNumChilds(),2);
}

TEST_F(NodeTest,AttachingUnderItselfOrADescendantIsRefused) {
	struct Case {
		const char *name;
		std::function<void(Node &a,Node &grandchild)> run;
		const char *message;
	};
	const Case cases[] = {
		{ "addChild self", [](Node &a,Node&) { a.addChild(&a); }, "Node::addChild(): can't attach" },
		{ "addWorldChild self", [](Node &a,Node&) { a.addWorldChild(&a); }, "Node::addWorldChild(): can't attach" },
		{ "setParent self", [](Node &a,Node&) { a.setParent(&a); }, "Node::setParent(): can't attach" },
		{ "setWorldParent self", [](Node &a,Node&) { a.setWorldParent(&a); }, "Node::setWorldParent(): can't attach" },
		{ "addChild ancestor", [](Node &a,Node &g) { g.addChild(&a); }, "Node::addChild(): can't attach" },
		{ "addWorldChild ancestor", [](Node &a,Node &g) { g.addWorldChild(&a); }, "Node::addWorldChild(): can't attach" },
		{ "setParent descendant", [](Node &a,Node &g) { a.setParent(&g); }, "Node::setParent(): can't attach" },
		{ "setWorldParent descendant", [](Node &a,Node &g) { a.setWorldParent(&g); }, "Node::setWorldParent(): can't attach" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestNode root(Node::WORLD_SECTOR),a(Node::WORLD_SECTOR),child(Node::WORLD_SECTOR),grandchild(Node::WORLD_SECTOR);
		root.addChild(&a);
		a.addChild(&child);
		child.addChild(&grandchild);
		a.setTransform(translate(1.0f,2.0f,3.0f));
		std::string log = logOf([&] { c.run(a,grandchild); });
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		EXPECT_EQ(a.getParent(),&root);
		EXPECT_EQ(a.getNumChilds(),1);
		EXPECT_EQ(grandchild.getNumChilds(),0);
		EXPECT_EQ(root.getNumChilds(),1);
		nodeExpectMat(a.getWorldTransform(),translate(1.0f,2.0f,3.0f));
	}
}

TEST_F(NodeTest,ChildCountStopsAt32767) {
	TestNode parent(Node::WORLD_SECTOR);
	std::vector<std::unique_ptr<TestNode> > childs;
	for(int i = 0; i < Node::MAX_CHILDS; i++) {
		childs.emplace_back(new TestNode(Node::NODE_DUMMY));
		parent.addChild(childs.back().get());
	}
	ASSERT_EQ(parent.getNumChilds(),32767);
	TestNode extra(Node::NODE_DUMMY);
	std::string log = logOf([&] { parent.addChild(&extra); extra.setParent(&parent); });
	EXPECT_NE(log.find("already has 32767 childs"),std::string::npos) << log;
	EXPECT_EQ(parent.getNumChilds(),32767);
	EXPECT_EQ(extra.getParent(),nullptr);
	// detaching everyone keeps the last child's place
	parent.removeChild(childs.front().get());
	parent.addChild(&extra);
	EXPECT_EQ(parent.getChild(32766),&extra);
	for(auto it = childs.rbegin(); it != childs.rend(); ++it) (*it)->setParent(nullptr);
	extra.setParent(nullptr);
}

TEST_F(NodeTest,DeletingANodeLeavesItsChildrenAsRoots) {
	// a root: the children keep their matrices
	TestNode child(Node::WORLD_SECTOR);
	{
		TestNode root(Node::WORLD_SECTOR);
		root.setTransform(translate(1.0f,0.0f,0.0f));
		root.addChild(&child);
		child.setTransform(translate(0.0f,1.0f,0.0f));
	}
	EXPECT_EQ(child.getParent(),nullptr);
	nodeExpectMat(child.getWorldTransform(),translate(1.0f,1.0f,0.0f));
	// a node with a parent first takes its local matrix as world matrix
	TestNode top(Node::WORLD_SECTOR),grandchild(Node::WORLD_SECTOR);
	top.setTransform(translate(10.0f,0.0f,0.0f));
	{
		TestNode middle(Node::WORLD_SECTOR);
		top.addChild(&middle);
		middle.setTransform(translate(0.0f,2.0f,0.0f));
		middle.addChild(&grandchild);
		grandchild.setTransform(translate(0.0f,0.0f,3.0f));
		nodeExpectMat(grandchild.getWorldTransform(),translate(10.0f,2.0f,3.0f));
	}
	EXPECT_EQ(top.getNumChilds(),0);
	EXPECT_EQ(grandchild.getParent(),nullptr);
	nodeExpectMat(grandchild.getWorldTransform(),translate(0.0f,2.0f,3.0f));
}

TEST_F(NodeTest,TreeQueries) {
	TestNode root(Node::WORLD_SECTOR),a(Node::WORLD_SECTOR),b(Node::WORLD_SECTOR),c(Node::WORLD_SECTOR);
	root.addChild(&a);
	root.addChild(&b);
	a.addChild(&c);
	a.setName("same");
	b.setName("same");
	c.setName("deep");
	EXPECT_EQ(root.findChild(nullptr),-1);
	EXPECT_EQ(root.findChild("same"),0);
	EXPECT_EQ(root.findChild("deep"),-1);
	EXPECT_EQ(root.isChild(&c),1);
	EXPECT_EQ(a.isChild(&b),0);
	Vector<Node*> nodes;
	root.getHierarchy(nodes);
	ASSERT_EQ(nodes.size(),4);
	EXPECT_EQ(nodes[0],&root);
	EXPECT_EQ(nodes[1],&a);
	EXPECT_EQ(nodes[2],&c);
	EXPECT_EQ(nodes[3],&b);
}

/******************************************************************************\
*
* Flags, data, property
*
\******************************************************************************/

namespace {

class EnabledCounter : public TestNode {
	public:
		EnabledCounter() : TestNode(Node::WORLD_SECTOR), calls(0) { }
		void update_enabled() override { calls++; TestNode::update_enabled(); }
		int calls;
};

} // namespace

TEST_F(NodeTest,EnabledFollowsTheAncestors) {
	TestNode grandparent(Node::WORLD_SECTOR),parent(Node::WORLD_SECTOR);
	EnabledCounter node;
	grandparent.addChild(&parent);
	parent.addChild(&node);
	grandparent.setEnabled(0);
	EXPECT_EQ(node.isEnabledSelf(),1);
	EXPECT_EQ(node.isEnabled(),0);
	int calls = node.calls;
	grandparent.setEnabled(1);
	EXPECT_EQ(node.isEnabled(),1);
	EXPECT_EQ(node.calls,calls + 1);
	// bit 0 only
	node.setHidden(1);
	node.setHidden(2);
	EXPECT_EQ(node.isHidden(),0);
	node.setEnabled(2);
	EXPECT_EQ(node.isEnabledSelf(),0);
}

TEST_F(NodeTest,PerFrameBitsHoldForTheStampedFrameOnly) {
	TestNode node(Node::WORLD_SECTOR);
	node.update(0.0f);
	node.setVisible(1);
	node.setShadow(3);
	EXPECT_EQ(node.isVisible(),1);
	EXPECT_EQ(node.isShadow(),1);
	EXPECT_EQ(node.needUpdate(),0);
	engine.frame++;
	EXPECT_EQ(node.isVisible(),0);
	EXPECT_EQ(node.needUpdate(),1);
	node.update(0.0f);
	EXPECT_EQ(node.isShadow(),0);
}

TEST_F(NodeTest,NameAndUserData) {
	TestNode node(Node::WORLD_SECTOR);
	node.setName("lamp");
	EXPECT_STREQ(node.getName(),"lamp");
	node.setName("");
	EXPECT_STREQ(node.getName(),"");
	Variable v;
	v.setInt(42);
	node.setData(&v);
	ASSERT_NE(node.getData(),nullptr);
	EXPECT_EQ(node.getData()->getInt(),42);
	node.setData(nullptr);
	EXPECT_EQ(node.getData(),nullptr);
}

TEST_F(NodeTest,PropertyInheritsFromTheLibrary) {
	Property *library = addTestProperty("surface");
	ASSERT_NE(library,nullptr);
	TestNode a(Node::WORLD_SECTOR),b(Node::WORLD_SECTOR);
	a.setProperty("surface");
	b.setProperty("surface");
	ASSERT_NE(a.getProperty(),nullptr);
	EXPECT_NE(a.getProperty(),library);
	EXPECT_EQ(a.getProperty()->getParent(),library);
	EXPECT_STREQ(a.getPropertyName(),"surface");
	std::string log = logOf([&] { b.setProperty("missing"); });
	EXPECT_NE(log.find("Node::setProperty(): can't find \"missing\" property"),std::string::npos) << log;
	EXPECT_EQ(b.getProperty(),nullptr);
	// the library goes: its users are left without a property
	EXPECT_EQ(engine.property_manager->clear(engine.property_manager->getLibraryName(0)),1);
	EXPECT_EQ(a.getProperty(),nullptr);
	EXPECT_EQ(a.getPropertyName(),nullptr);
}

/******************************************************************************\
*
* Bodies
*
\******************************************************************************/

TEST_F(NodeTest,VelocityComesFromTheNearestRigidBody) {
	TestObject top(Node::OBJECT_MESH),middle(Node::OBJECT_MESH);
	TestNode leaf(Node::WORLD_SECTOR);
	top.addChild(&middle);
	middle.addChild(&leaf);
	EXPECT_EQ(leaf.getLinearVelocity().x,0.0f);
	middle.setBody(new Body(Body::BODY_DUMMY));
	BodyRigid *rigid = new BodyRigid();
	rigid->setLinearVelocity(vec3(1.0f,2.0f,3.0f));
	rigid->setAngularVelocity(vec3(0.0f,0.0f,1.0f));
	top.setBody(rigid);
	EXPECT_EQ(leaf.getLinearVelocity().y,2.0f);
	EXPECT_EQ(leaf.getAngularVelocity().z,1.0f);
	vec3 v = leaf.getWorldVelocity(vec3(1.0f,0.0f,0.0f));
	EXPECT_FLOAT_EQ(v.x,1.0f);
	EXPECT_FLOAT_EQ(v.y,3.0f);
}

TEST_F(NodeTest,PhysicsFlushLeavesBodyObjectsInPlace) {
	TestNode parent(Node::WORLD_SECTOR),plain(Node::WORLD_SECTOR);
	TestObject with_body(Node::OBJECT_MESH),without_body(Node::OBJECT_MESH);
	with_body.setBody(new BodyRigid());
	parent.addChild(&plain);
	parent.addChild(&with_body);
	parent.addChild(&without_body);
	engine.physics->setFlush(1);
	parent.setTransform(translate(4.0f,0.0f,0.0f));
	engine.physics->setFlush(0);
	nodeExpectMat(plain.getWorldTransform(),translate(4.0f,0.0f,0.0f));
	nodeExpectMat(without_body.getWorldTransform(),translate(4.0f,0.0f,0.0f));
	nodeExpectMat(with_body.getWorldTransform(),mat4());
	parent.setTransform(translate(5.0f,0.0f,0.0f));
	nodeExpectMat(with_body.getWorldTransform(),translate(5.0f,0.0f,0.0f));
}

TEST_F(NodeTest,FlushAfterUpdateInOneFrameRefilesNothing) {
	TestNode node(Node::WORLD_SECTOR);
	spatial()->update();
	EXPECT_FLOAT_EQ(node.getWorldBoundBox().getMax().x,0.5f);
	// the bounds change behind the position's back
	node.box = BoundBox(vec3(-2.0f),vec3(2.0f));
	node.sphere.set(node.box);
	Node::updateNodes(0.0f);
	Node::flushNodes(0.0f);
	EXPECT_FLOAT_EQ(node.getWorldBoundBox().getMax().x,0.5f);
	engine.frame++;
	Node::flushNodes(0.0f);
	EXPECT_FLOAT_EQ(node.getWorldBoundBox().getMax().x,2.0f);
}

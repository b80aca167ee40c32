// The public node interface: forwarding to the engine node, node results as
// new wrappers, comparison by engine node, and wrappers that never own.

#include <gtest/gtest.h>

#include "api/Node.h"
#include "api/Stream.h"
#include "math/Transform.h"
#include "world/NodeDummy.h"

namespace {

TEST(NodeApiTest, WrappersForwardAndNeverOwn) {
	NodeDummy root;
	NodeDummy child;
	root.setName("root");
	child.setName("child");
	Velmora::Node *r = Velmora::MakeNodeInterface(&root);
	Velmora::Node *c = Velmora::MakeNodeInterface(&child);
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(Velmora::MakeNodeInterface(nullptr), nullptr);
	EXPECT_EQ(Velmora::GetNodeInterface(nullptr), nullptr);
	EXPECT_EQ(Velmora::GetNodeInterface(r), &root);
	EXPECT_EQ(r->getParent(), nullptr) << "a root has no parent";
	c->setParent(r);
	EXPECT_EQ(child.getParent(), &root);
	EXPECT_EQ(r->getNumChilds(), 1);
	EXPECT_EQ(r->findChild("child"), 0);
	EXPECT_EQ(r->findChild("none"), -1);
	EXPECT_EQ(r->isChild(c), 1);
	// each call gives a new wrapper of the same node
	Velmora::Node *a = r->getChild(0);
	Velmora::Node *b = r->getChild(0);
	ASSERT_NE(a, nullptr);
	EXPECT_NE(a, b);
	EXPECT_TRUE(*a == *b);
	EXPECT_FALSE(*a != *b);
	EXPECT_TRUE(*a != *r);
	EXPECT_EQ(r->getChild(1), nullptr);
	EXPECT_EQ(r->getChild(-1), nullptr);
	Velmora::Node *parent = a->getParent();
	EXPECT_TRUE(*parent == *r);
	Velmora::Node::release(parent);
	Velmora::Node::release(a);
	Velmora::Node::release(b);
	Velmora::Node::release(nullptr);
	EXPECT_EQ(root.getNumChilds(), 1) << "releasing a wrapper leaves the node";
	EXPECT_STREQ(c->getName(), "child");
	EXPECT_EQ(c->getType(), ::Node::NODE_DUMMY);
	EXPECT_STREQ(c->getTypeName(), "NodeDummy");
	EXPECT_EQ(c->getID(), child.getID());
	
	// matrices cross in the engine's order
	::mat4 t = translate(1.0f, 2.0f, 3.0f);
	Velmora::mat4 m(t.mat);
	r->setWorldTransform(m);
	EXPECT_EQ(root.getWorldTransform().m03, 1.0f);
	EXPECT_EQ(c->getWorldTransform().mat[13], 2.0f);
	EXPECT_NEAR(r->getIWorldTransform().mat[14], -3.0f, 1e-5f);
	c->setEnabled(0);
	EXPECT_EQ(child.isEnabled(), 0);
	c->setParent(nullptr);
	EXPECT_EQ(child.getParent(), nullptr);
	
	// the state goes through the buffer's engine stream
	Velmora::Ptr<Velmora::Buffer> buffer(Velmora::Buffer::create_buffer());
	ASSERT_EQ(c->saveState(buffer), 1);
	buffer->seekSet(0);
	NodeDummy copy;
	Velmora::Node *w = Velmora::MakeNodeInterface(&copy);
	ASSERT_EQ(w->restoreState(buffer), 1);
	EXPECT_STREQ(copy.getName(), "child");
	Velmora::Node::release(w);
	Velmora::Node::release(r);
	Velmora::Node::release(c);
}

} // namespace

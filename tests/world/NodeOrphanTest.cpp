// Children left behind by a deleted node: a child that is no longer under a
// disabled ancestor is active again and back in the spatial trees, so box,
// sphere and segment queries find it; in random forests after every frame
// the trees hold exactly the nodes that are enabled with all their ancestors.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "WorldFixture.h"

#include "math/Transform.h"

using namespace world_test;

namespace {

class NodeOrphanTest : public WorldFixture {
	protected:
		// what box, sphere and segment queries around the point return
		int nodeOrphanFound(Node *node,const vec3 &at) {
			int found = 0;
			Vector<Node*> nodes;
			spatial()->getIntersection(BoundBox(at - vec3(1.0f),at + vec3(1.0f)),nodes);
			found += std::count(nodes.get(),nodes.get() + nodes.size(),node) > 0;
			spatial()->getIntersection(BoundSphere(at,1.0f),nodes);
			found += std::count(nodes.get(),nodes.get() + nodes.size(),node) > 0;
			Vector<Object*> objects;
			spatial()->getIntersection(at - vec3(5.0f,0.0f,0.0f),at + vec3(5.0f,0.0f,0.0f),objects);
			found += std::count(objects.get(),objects.get() + objects.size(),static_cast<Object*>(node)) > 0;
			return found;
		}
};

} // namespace

/* A chain of nodes ending in an object; one link is disabled, the world
 * updates, one link is deleted and the world updates again.
 */
TEST_F(NodeOrphanTest,ChildrenOfADeletedNodeRejoinTheTreesWhenActiveAgain) {
	struct Case {
		const char *name;
		int length;		// nodes above the object
		int disabled;	// link disabled, 0 the root; the object is link length
		int deleted;	// link deleted
		int found;		// queries that find the object afterwards
	};
	const Case cases[] = {
		{ "grandparent disabled, parent deleted", 2, 0, 1, 3 },
		{ "great-grandparent disabled, parent deleted", 3, 0, 2, 3 },
		{ "great-grandparent disabled, grandparent deleted", 3, 0, 1, 3 },
		{ "grandparent disabled and deleted", 2, 0, 0, 3 },
		{ "parent disabled and deleted", 2, 1, 1, 3 },
		{ "the object disabled, parent deleted", 2, 2, 1, 0 },
		{ "grandparent disabled, nothing below it deleted", 2, 0, -1, 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<Node*> chain;
		for(int i = 0; i < c.length; i++) {
			chain.push_back(new TestNode(Node::NODE_DUMMY));
			if(i > 0) chain[i - 1]->addChild(chain[i]);
		}
		TestObject *object = new TestObject(Node::OBJECT_MESH);
		chain.back()->addChild(object);
		chain.push_back(object);
		object->setWorldTransform(translate(10.0f,20.0f,30.0f));
		spatial()->update();
		ASSERT_EQ(nodeOrphanFound(object,vec3(10.0f,20.0f,30.0f)),3);
		
		chain[c.disabled]->setEnabled(0);
		spatial()->update();
		EXPECT_EQ(nodeOrphanFound(object,vec3(10.0f,20.0f,30.0f)),0);
		
		if(c.deleted >= 0) {
			delete chain[c.deleted];
			chain.erase(chain.begin() + c.deleted);
		}
		spatial()->update();
		EXPECT_EQ(object->getPosition()->getWorldNode() != nullptr,object->isEnabled() != 0);
		EXPECT_EQ(nodeOrphanFound(object,vec3(10.0f,20.0f,30.0f)),c.found);
		// and where it moves to
		object->setWorldTransform(translate(-40.0f,5.0f,0.0f));
		spatial()->update();
		EXPECT_EQ(nodeOrphanFound(object,vec3(-40.0f,5.0f,0.0f)),c.found);
		
		for(Node *node : chain) node->setParent(nullptr);
		for(Node *node : chain) delete node;
	}
}

/* Random forests of objects: links disabled and enabled, nodes deleted from
 * the middle of hierarchies and made anew; after each update the trees hold
 * exactly the objects enabled with all their ancestors, and a query over
 * the whole world returns them.
 */
TEST_F(NodeOrphanTest,TreesHoldExactlyTheActiveObjectsOfRandomForests) {
	std::mt19937 rng(2027);
	std::uniform_real_distribution<float> unit(0.0f,1.0f);
	std::vector<Node*> nodes;
	auto make = [&]() {
		Node *node = (unit(rng) < 0.3f) ? static_cast<Node*>(new TestNode(Node::NODE_DUMMY)) : static_cast<Node*>(new TestObject(Node::OBJECT_MESH));
		node->setWorldTransform(translate(unit(rng) * 100.0f,unit(rng) * 100.0f,unit(rng) * 10.0f));
		// deep chains, so that deletions leave children under disabled links
		if(!nodes.empty() && unit(rng) < 0.8f) nodes[rng() % nodes.size()]->addWorldChild(node);
		nodes.push_back(node);
	};
	for(int i = 0; i < 200; i++) make();
	
	int num_active = 0,num_inactive = 0;
	for(int frame = 0; frame < 30; frame++) {
		SCOPED_TRACE(frame);
		for(Node *node : nodes) {
			if(unit(rng) < 0.08f) node->setEnabled(!node->isEnabledSelf());
		}
		spatial()->update();
		for(int k = 0; k < 8; k++) {
			size_t i = rng() % nodes.size();
			delete nodes[i];
			nodes[i] = nodes.back();
			nodes.pop_back();
			make();
		}
		spatial()->update();
		
		std::set<Node*> active;
		for(Node *node : nodes) {
			if(node->isObject() == 0) continue;
			EXPECT_EQ(node->getPosition()->getWorldNode() != nullptr,node->isEnabled() != 0) << "node " << node->getID();
			if(node->isEnabled()) active.insert(node);
			else num_inactive++;
		}
		num_active += (int)active.size();
		Vector<Object*> objects;
		spatial()->getIntersection(BoundBox(vec3(-1e4f),vec3(1e4f)),objects);
		EXPECT_EQ(std::set<Node*>(objects.get(),objects.get() + objects.size()),active);
		if(HasFailure()) break;
	}
	// both kinds must be common, or the test proves nothing
	EXPECT_GT(num_active,1000);
	EXPECT_GT(num_inactive,1000);
	
	for(Node *node : nodes) node->setParent(nullptr);
	for(Node *node : nodes) delete node;
}

// Node persistence: the "node" element, the binary state, clones, the
// hierarchy block and node pointers, with hostile states.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "common/PropertyLibrary.h"
#include "WorldFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "filesystem/File.h"
#include "game/Property.h"
#include "math/Transform.h"
#include "script/Variable.h"
#include "world/NodeDummy.h"
#include "world/NodeLayer.h"
#include "world/NodeReference.h"

using namespace world_test;
using test_common::logOf;

namespace {

class NodePersistenceTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			char pattern[] = "/tmp/velmora-nodes-XXXXXX";
			ASSERT_NE(mkdtemp(pattern),nullptr);
			dir = pattern;
		}
		void TearDown() override {
			std::string command = "rm -rf '" + dir + "'";
			if(system(command.c_str()) != 0) ADD_FAILURE() << "can't remove " << dir;
			WorldFixture::TearDown();
		}
		std::string path(const char *name) const { return dir + "/" + name; }
		std::string dir;
};

void nodePersistenceExpectMat(const mat4 &a,const mat4 &b) {
	for(int i = 0; i < 16; i++) EXPECT_NEAR(a.mat[i],b.mat[i],1e-5f) << "element " << i;
}

void rewind(Buffer &buffer) {
	buffer.seekSet(0);
}

} // namespace

/******************************************************************************\
*
* Elements
*
\******************************************************************************/

TEST_F(NodePersistenceTest,FreshNodeWritesTypeIdAndTransformOnly) {
	NodeDummy node;
	Xml xml("node");
	ASSERT_EQ(node.saveWorld(&xml),1);
	ASSERT_EQ(xml.getNumArgs(),2);
	EXPECT_STREQ(xml.getArg("type").get(),"NodeDummy");
	EXPECT_EQ(xml.getIntArg("id"),node.getID());
	ASSERT_EQ(xml.getNumChilds(),1);
	EXPECT_STREQ(xml.getChild(0)->getName().get(),"transform");
	EXPECT_STREQ(xml.getChild(0)->getData().get(),"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
}

TEST_F(NodePersistenceTest,FlagAttributesDifferFromTheDefaults) {
	struct Case {
		const char *attribute;
		void (Node::*set)(int);
		int value;
	};
	const Case cases[] = {
		{ "enabled", &Node::setEnabled, 0 },
		{ "immovable", &Node::setImmovable, 1 },
		{ "impostor", &Node::setImpostor, 1 },
		{ "collider", &Node::setCollider, 0 },
		{ "clutter", &Node::setClutter, 1 },
		{ "query", &Node::setQuery, 1 },
		{ "handled", &Node::setHandled, 0 },
		{ "hidden", &Node::setHidden, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.attribute);
		NodeDummy node;
		(node.*c.set)(c.value);
		Xml xml("node");
		node.saveWorld(&xml);
		EXPECT_EQ(xml.getNumArgs(),3);
		ASSERT_TRUE(xml.isArg(c.attribute));
		EXPECT_STREQ(xml.getArg(c.attribute).get(),c.value ? "1" : "0");
		NodeDummy loaded;
		ASSERT_EQ(loaded.loadWorld(&xml),1);
		EXPECT_EQ(loaded.getFlags(),node.getFlags());
	}
	// all three cleared defaults load into flags 0
	NodeDummy node;
	node.setEnabled(0);
	node.setCollider(0);
	node.setHandled(0);
	Xml xml("node");
	node.saveWorld(&xml);
	NodeDummy loaded;
	loaded.loadWorld(&xml);
	EXPECT_EQ(loaded.getFlags(),0);
}

TEST_F(NodePersistenceTest,ElementWithoutTransformKeepsTheLocalMatrix) {
	NodeDummy parent,node;
	parent.addChild(&node);
	node.setTransform(translate(1.0f,2.0f,3.0f));
	parent.setTransform(translate(10.0f,0.0f,0.0f));
	Xml xml("node","type=NodeDummy name=kept");
	ASSERT_EQ(node.loadWorld(&xml),1);
	EXPECT_STREQ(node.getName(),"kept");
	nodePersistenceExpectMat(node.getWorldTransform(),translate(11.0f,2.0f,3.0f));
}

TEST_F(NodePersistenceTest,MissingLibraryPropertyLoadsWithoutProperty) {
	Xml xml("node","type=NodeDummy property=missing");
	xml.addChild("property")->addChild("parameter","name=a")->setData("1");
	NodeDummy node;
	int ret = 0;
	std::string log = logOf([&] { ret = node.loadWorld(&xml); });
	EXPECT_EQ(ret,1);
	EXPECT_NE(log.find("Node::setProperty(): can't find \"missing\" property"),std::string::npos) << log;
	EXPECT_EQ(node.getProperty(),nullptr);
}

TEST_F(NodePersistenceTest,OwnPropertySettingsGoInAChildElement) {
	addTestProperty("surface");
	NodeDummy inherits,own;
	inherits.setProperty("surface");
	own.setProperty("surface");
	setTestParameter(own.getProperty(),"friction","0.5");
	Xml a("node"),b("node");
	inherits.saveWorld(&a);
	own.saveWorld(&b);
	EXPECT_STREQ(a.getArg("property").get(),"surface");
	EXPECT_EQ(a.isChild("property"),0);
	ASSERT_EQ(b.isChild("property"),1);
	NodeDummy loaded;
	ASSERT_EQ(loaded.loadWorld(&b),1);
	ASSERT_NE(loaded.getProperty(),nullptr);
	EXPECT_STREQ(getTestParameter(loaded.getProperty(),"friction"),"0.5");
	EXPECT_STREQ(loaded.getPropertyName(),"surface");
}

/******************************************************************************\
*
* States and clones
*
\******************************************************************************/

TEST_F(NodePersistenceTest,StateRoundTrip) {
	addTestProperty("surface");
	std::unique_ptr<NodeDummy> node(new NodeDummy());
	node->setName("saved");
	node->setHidden(1);
	node->setCollider(0);
	Variable v;
	v.setInt(7);
	node->setData(&v);
	node->setProperty("surface");
	setTestParameter(node->getProperty(),"friction","0.25");
	node->setTransform(translate(1.0f,2.0f,3.0f) * rotateY(30.0f));
	int id = node->getID();
	Buffer buffer;
	ASSERT_EQ(node->saveState(buffer),1);
	node.reset();
	
	NodeDummy holder;
	holder.set_id(id);
	NodeDummy restored;
	rewind(buffer);
	ASSERT_EQ(restored.restoreState(buffer),1);
	EXPECT_EQ(restored.getID(),id);
	EXPECT_NE(holder.getID(),id) << "the holder moved to a fresh id";
	EXPECT_STREQ(restored.getName(),"saved");
	EXPECT_EQ(restored.isHidden(),1);
	EXPECT_EQ(restored.isCollider(),0);
	ASSERT_NE(restored.getData(),nullptr);
	EXPECT_EQ(restored.getData()->getInt(),7);
	ASSERT_NE(restored.getProperty(),nullptr);
	EXPECT_STREQ(getTestParameter(restored.getProperty(),"friction"),"0.25");
	nodePersistenceExpectMat(restored.getTransform(),translate(1.0f,2.0f,3.0f) * rotateY(30.0f));
	nodePersistenceExpectMat(restored.getIWorldTransform(),inverse(restored.getWorldTransform()));
	EXPECT_EQ(buffer.tell(),buffer.getSize());
}

TEST_F(NodePersistenceTest,TruncatedStatesFailCleanly) {
	addTestProperty("surface");
	NodeDummy node;
	node.setName("a name long enough");
	Variable v;
	v.setInt(3);
	node.setData(&v);
	node.setProperty("surface");
	setTestParameter(node.getProperty(),"p","q");
	Buffer full;
	node.saveState(full);
	for(int size = 0; size < full.getSize(); size++) {
		Buffer cut;
		cut.write(full.getData(),1,size);
		cut.seekSet(0);
		NodeDummy target;
		int ret = 1;
		logOf([&] { ret = target.restoreState(cut); });
		EXPECT_EQ(ret,0) << "a record cut at " << size << " bytes";
	}
}

TEST_F(NodePersistenceTest,CloneBecomesASiblingWithItsSubtree) {
	NodeDummy parent;
	NodeDummy *node = new NodeDummy();
	parent.addChild(node);
	node->setName("node");
	node->setTransform(translate(0.0f,1.0f,0.0f));
	for(const char *name : { "first", "second" }) {
		NodeDummy *child = new NodeDummy();
		child->setName(name);
		child->setTransform(translate(2.0f,0.0f,0.0f));
		node->addChild(child);
	}
	std::unique_ptr<NodeDummy> clone(node->clone());
	ASSERT_TRUE(clone);
	EXPECT_NE(clone->getID(),node->getID());
	EXPECT_EQ(clone->getParent(),&parent);
	EXPECT_STREQ(clone->getName(),"node");
	ASSERT_EQ(clone->getNumChilds(),2);
	EXPECT_STREQ(clone->getChild(0)->getName(),"first");
	EXPECT_STREQ(clone->getChild(1)->getName(),"second");
	EXPECT_NE(clone->getChild(0),node->getChild(0));
	nodePersistenceExpectMat(clone->getChild(1)->getWorldTransform(),translate(2.0f,1.0f,0.0f));
	// the clone's children go with it
	Vector<Node*> all;
	clone->getHierarchy(all);
	for(int i = all.size() - 1; i > 0; i--) delete all[i];
	Vector<Node*> originals;
	node->getHierarchy(originals);
	for(int i = originals.size() - 1; i >= 0; i--) delete originals[i];
}

/******************************************************************************\
*
* Hierarchy block and pointers
*
\******************************************************************************/

TEST_F(NodePersistenceTest,HierarchyBlockRelinksAndSkipsWhatDoesNotFit) {
	NodeDummy a,b,c;
	NodeLayer other;
	a.addChild(&b);
	b.addChild(&c);
	std::string name = path("hierarchy");
	{
		File file;
		ASSERT_EQ(file.open(name.c_str(),"wb"),1);
		ASSERT_EQ(Node::saveNodesHierarchy(file),1);
	}
	// the links go away, and c is given to another parent
	b.removeChild(&c);
	a.removeChild(&b);
	other.addChild(&c);
	{
		File file;
		ASSERT_EQ(file.open(name.c_str(),"rb"),1);
		ASSERT_EQ(Node::restoreNodesHierarchy(file),1);
	}
	EXPECT_EQ(b.getParent(),&a);
	EXPECT_EQ(c.getParent(),&b);
	EXPECT_EQ(other.getNumChilds(),0) << "the former parent lets go";
	b.removeChild(&c);
	a.removeChild(&b);
}

TEST_F(NodePersistenceTest,HierarchyRecordsSkipUnknownIdsTypesAndLoops) {
	NodeDummy a,b;
	a.addChild(&b);
	std::string name = path("crafted");
	{
		File file;
		ASSERT_EQ(file.open(name.c_str(),"wb"),1);
		file.writeInt(4);
		// an unknown id, with a record to skip
		file.writeInt(999); file.writeUChar(0); file.writeInt(9);
		file.writeUChar(1); file.writeInt(1); file.writeInt(a.getID());
		// a's id with the wrong type
		file.writeInt(a.getID()); file.writeUChar(5); file.writeInt(9);
		file.writeUChar(1); file.writeInt(1); file.writeInt(b.getID());
		// b takes its own parent and itself: a loop, skipped
		file.writeInt(b.getID()); file.writeUChar(0); file.writeInt(13);
		file.writeUChar(1); file.writeInt(2); file.writeInt(a.getID()); file.writeInt(b.getID());
		// a takes b twice
		file.writeInt(a.getID()); file.writeUChar(0); file.writeInt(13);
		file.writeUChar(1); file.writeInt(2); file.writeInt(b.getID()); file.writeInt(b.getID());
	}
	{
		File file;
		ASSERT_EQ(file.open(name.c_str(),"rb"),1);
		ASSERT_EQ(Node::restoreNodesHierarchy(file),1);
	}
	EXPECT_EQ(a.getParent(),nullptr);
	EXPECT_EQ(b.getParent(),&a);
	EXPECT_EQ(a.getNumChilds(),1);
	EXPECT_EQ(b.getNumChilds(),0);
	a.removeChild(&b);
}

TEST_F(NodePersistenceTest,HostileHierarchyBlocksAreRefused) {
	NodeDummy a;
	struct Case {
		const char *name;
		std::vector<int> ints;
	};
	const Case cases[] = {
		{ "huge count", { 0x7fffffff } },
		{ "negative count", { -1 } },
		{ "record beyond the end", { 1, a.getID(), 0, 0x10000 } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string name = path("hostile");
		{
			File file;
			ASSERT_EQ(file.open(name.c_str(),"wb"),1);
			for(size_t i = 0; i < c.ints.size(); i++) {
				if(i == 2) file.writeUChar(0);
				else file.writeInt(c.ints[i]);
			}
			if(c.ints.size() > 2) file.writeInt(c.ints.back());
		}
		File file;
		ASSERT_EQ(file.open(name.c_str(),"rb"),1);
		int ret = 1;
		logOf([&] { ret = Node::restoreNodesHierarchy(file); });
		EXPECT_EQ(ret,0);
	}
}

TEST_F(NodePersistenceTest,DeadPointerIsOneZeroByte) {
	Buffer buffer;
	Node *dead = new NodeDummy();
	delete dead;
	NodeDummy live;
	Node::savePointer(buffer,dead);
	Node::savePointer(buffer,&live);
	Node::savePointer(buffer,nullptr);
	EXPECT_EQ(buffer.getSize(),1 + 5 + 1);
	rewind(buffer);
	std::string log = logOf([&] {
		EXPECT_EQ(Node::restorePointer(buffer),nullptr);
		EXPECT_EQ(Node::restorePointer(buffer),&live);
		EXPECT_EQ(Node::restorePointer(buffer),nullptr);
	});
	EXPECT_EQ(log,"");
}

TEST_F(NodePersistenceTest,NodeCountsBeyondTheStateAreRefused) {
	Buffer editor_state;
	editor_state.writeInt(1000000);
	editor_state.writeUChar(0);
	editor_state.seekSet(0);
	int ret = 1;
	std::string log = logOf([&] { ret = engine.editor->restoreState(editor_state); });
	EXPECT_EQ(ret,0);
	EXPECT_NE(log.find("Editor::restoreState(): bad number of nodes 1000000"),std::string::npos) << log;
	EXPECT_EQ(engine.editor->getNumNodes(),0);
	
	Buffer reference_state;
	reference_state.writeString("file.node");
	reference_state.writeUChar(1);
	reference_state.writeInt(0x10000000);
	reference_state.seekSet(0);
	NodeReference reference;
	log = logOf([&] { ret = reference.restoreState(reference_state); });
	EXPECT_EQ(ret,0);
	EXPECT_EQ(reference.getNode(),nullptr);
}

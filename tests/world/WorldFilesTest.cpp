// Node files and their prototype cache, layer and reference nodes, the
// editor registry, world files and states, and the per-frame update.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "common/CommaLocale.h"
#include "common/FloatTexts.h"
#include "common/LogCapture.h"
#include "common/SaveFaults.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/EngineThreads.h"
#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
#include "gui/Splash.h"
#include "math/Transform.h"
#include "players/Controls.h"
#include "players/Player.h"
#include "players/PlayerSpectator.h"
#include "render/materials/Material.h"
#include "render/null/NULLAppWindow.h"
#include "render/null/NULLGui.h"
#include "render/null/NULLParticles.h"
#include "render/null/NULLRenderManager.h"
#include "render/RenderManager.h"
#include "render/materials/MaterialManager.h"
#include "terrain/ObjectParticles.h"
#include "world/NodeDummy.h"
#include "world/NodeLayer.h"
#include "world/NodeReference.h"

using namespace world_test;
using test_common::logOf;

namespace {

std::string readFile(const std::string &name) {
	std::ifstream file(name,std::ios::binary);
	std::stringstream s;
	s << file.rdbuf();
	return s.str();
}

// a new file each time: truncating one that holds data makes the file
// system flush it on close, and the hostile-state loops rewrite one file
// hundreds of times
void writeFile(const std::string &name,const std::string &text) {
	unlink(name.c_str());
	std::ofstream file(name,std::ios::binary);
	file << text;
}

const char *two_roots =
	"<nodes version=\"1.09\">\n"
	" <node type=\"NodeDummy\" name=\"a\"><transform>1 0 0 0 0 1 0 0 0 0 1 0 1 0 0 1</transform></node>\n"
	" <node type=\"NodeDummy\" name=\"b\"><node type=\"NodeDummy\" name=\"b_child\"/></node>\n"
	"</nodes>\n";

class WorldFilesTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			char pattern[] = "/tmp/velmora-worldfiles-XXXXXX";
			ASSERT_NE(mkdtemp(pattern),nullptr);
			dir = pattern;
			writeFile(path("two.node"),two_roots);
		}
		void TearDown() override {
			engine.world->clear();
			std::string command = "rm -rf '" + dir + "'";
			if(system(command.c_str()) != 0) ADD_FAILURE() << "can't remove " << dir;
			WorldFixture::TearDown();
		}
		std::string path(const char *name) const { return dir + "/" + name; }
		World *world() const { return engine.world; }
		Editor *editor() const { return engine.editor; }
		std::string dir;
};

} // namespace

/******************************************************************************\
*
* Node files
*
\******************************************************************************/

TEST_F(WorldFilesTest,LoadNodeReadsOnceAndHandsOutCopies) {
	// the first root is the node: the second one is reported unused
	std::unique_ptr<Node> first;
	std::string log = logOf([&] { first.reset(world()->loadNode(path("two.node").c_str())); });
	EXPECT_NE(log.find("unused argument \"name=b\" in \"node\" node"),std::string::npos) << log;
	ASSERT_TRUE(first);
	EXPECT_STREQ(first->getName(),"a");
	writeFile(path("two.node"),"broken");
	std::unique_ptr<Node> second(world()->loadNode(path("two.node").c_str()));
	ASSERT_TRUE(second) << "the cached prototype answers";
	EXPECT_NE(first.get(),second.get());
	EXPECT_EQ(second->isEnabled(),1);
	EXPECT_EQ(editor()->getNumNodes(),0);
	// saveNode drops the prototype; the broken file is read again
	world()->saveNode(path("two.node").c_str(),nullptr);
	Node *third = nullptr;
	logOf([&] { third = world()->loadNode(path("two.node").c_str()); });
	EXPECT_EQ(third,nullptr);
}

TEST_F(WorldFilesTest,LoadNodesReturnsEveryRootInFileOrder) {
	// the roots only: a library block beside them is not read
	std::string properties = path("extra.prop");
	writeFile(properties,"<properties version=\"1.00\"><property name=\"extra\"/></properties>\n");
	writeFile(path("two.node"),std::string("<nodes version=\"1.09\">\n <properties><library>") + properties + "</library></properties>\n" +
		(strstr(two_roots,"\n") + 1));
	Vector<Node*> nodes;
	std::string log = logOf([&] { ASSERT_EQ(world()->loadNodes(path("two.node").c_str(),nodes),1); });
	EXPECT_NE(log.find("unused data \"" + properties + "\" in \"library\" node"),std::string::npos) << log;
	EXPECT_EQ(engine.property_manager->findProperty("extra"),nullptr);
	ASSERT_EQ(nodes.size(),2);
	EXPECT_STREQ(nodes[0]->getName(),"a");
	EXPECT_STREQ(nodes[1]->getName(),"b");
	EXPECT_EQ(nodes[1]->getNumChilds(),1);
	delete nodes[1]->getChild(0);
	delete nodes[1];
	delete nodes[0];
}

TEST_F(WorldFilesTest,NodeFileErrors) {
	writeFile(path("empty.node"),"<nodes version=\"1.09\"><other/></nodes>");
	writeFile(path("noversion.node"),"<nodes><node type=\"NodeDummy\"/></nodes>");
	struct Case {
		const char *file;
		const char *message;
	};
	const Case cases[] = {
		{ "missing.node", "World::loadNode(): can't open" },
		{ "noversion.node", "World::loadNode(): bad node file" },
		{ "empty.node", "World::loadNode(): can't load node" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.file);
		Node *node = reinterpret_cast<Node*>(1);
		std::string log = logOf([&] { node = world()->loadNode(path(c.file).c_str()); });
		EXPECT_EQ(node,nullptr);
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
	}
}

TEST_F(WorldFilesTest,SelfReferencingNodeFilesFail) {
	std::string a = path("a.node"),b = path("b.node");
	writeFile(a,"<nodes version=\"1.09\"><node type=\"NodeReference\"><reference>" + b + "</reference></node></nodes>");
	writeFile(b,"<nodes version=\"1.09\"><node type=\"NodeDummy\"><node type=\"NodeReference\"><reference>" + a + "</reference></node></node></nodes>");
	std::unique_ptr<NodeReference> reference;
	std::string log = logOf([&] { reference.reset(new NodeReference(a.c_str())); });
	EXPECT_NE(log.find("includes itself"),std::string::npos) << log;
	EXPECT_NE(log.find("NodeReference::setNodeName(): can't load"),std::string::npos) << log;
}

// the nodes a tree holds, the private copies of its references included
int worldFiles_countNodes(Node *root) {
	Vector<Node*> nodes;
	root->getHierarchy(nodes);
	int ret = nodes.size();
	for(int i = 0; i < nodes.size(); i++) {
		if(nodes[i]->getType() != Node::NODE_REFERENCE) continue;
		Node *copy = static_cast<NodeReference*>(nodes[i])->getNode();
		if(copy) ret += worldFiles_countNodes(copy);
	}
	return ret;
}

// files f0 .. f<depth>, each naming the next twice (by references or by
// layers), the last one a single dummy; 21 files of some 200 bytes describe
// two million nodes
void worldFiles_writeChain(const std::string &dir,int depth,bool layers) {
	for(int k = 0; k <= depth; k++) {
		std::string next = dir + "/f" + std::to_string(k + 1) + ".node";
		std::string text = "<nodes version=\"1.09\">";
		if(k == depth) text += "<node type=\"NodeDummy\" name=\"leaf\"/>";
		else if(layers) text += "<node type=\"NodeLayer\"><layer>" + next + "</layer></node><node type=\"NodeLayer\"><layer>" + next + "</layer></node>";
		else text += "<node type=\"NodeDummy\"><node type=\"NodeReference\"><reference>" + next + "</reference></node><node type=\"NodeReference\"><reference>" + next + "</reference></node></node>";
		text += "</nodes>\n";
		writeFile(dir + "/f" + std::to_string(k) + ".node",text);
	}
}

TEST_F(WorldFilesTest,NodeFilesThatMultiplyThemselvesAreRefused) {
	for(bool layers : { false, true }) {
		SCOPED_TRACE(layers ? "layers" : "references");
		worldFiles_writeChain(dir,20,layers);
		std::string top = path("f0.node");
		int registered = editor()->getNumNodes();
		int before = Node::getNumInstances();
		Node *node = nullptr;
		Vector<Node*> roots;
		int ret = 1;
		std::string log = logOf([&] {
			if(layers) ret = world()->loadNodes(top.c_str(),roots);
			else node = world()->loadNode(top.c_str());
		});
		EXPECT_EQ(node,nullptr);
		EXPECT_EQ(ret,layers ? 0 : 1);
		EXPECT_EQ(roots.size(),0);
		const char *what = layers ? "World::loadNodes()" : "World::loadNode()";
		EXPECT_NE(log.find(std::string(what) + ": can't load \"" + top + "\" file: its layers and references make too many nodes"),std::string::npos) << log.substr(0,2000);
		// the world is as it was: no node left behind, no prototype kept
		EXPECT_EQ(editor()->getNumNodes(),registered);
		EXPECT_EQ(Node::getNumInstances(),before);
		
		// a world file naming the chain is refused as a whole
		writeFile(path("w.cpp"),"int init() { return 1; }\n");
		std::string element = layers ? "<node type=\"NodeLayer\"><layer>" + top + "</layer></node>" : "<node type=\"NodeReference\"><reference>" + top + "</reference></node>";
		writeFile(path("w.world"),"<world version=\"1.09\"><editor><node type=\"NodeDummy\" name=\"kept\"/>" + element + "</editor></world>\n");
		log = logOf([&] { EXPECT_EQ(world()->loadWorld(path("w").c_str()),0); });
		EXPECT_NE(log.find("World::loadWorld(): can't load \"" + path("w.world") + "\" file: its layers and references make too many nodes"),std::string::npos) << log.substr(0,2000);
		EXPECT_EQ(editor()->getNumNodes(),0);
		EXPECT_EQ(Node::getNumInstances(),0);
		
		// the end of the chain is a tree of a reasonable size, and loads whole
		std::string tail = path("f10.node");
		Vector<Node*> tail_roots;
		if(layers) {
			ASSERT_EQ(world()->loadNodes(tail.c_str(),tail_roots),1);
			int count = 0;
			for(int i = 0; i < tail_roots.size(); i++) count += worldFiles_countNodes(tail_roots[i]);
			EXPECT_EQ(count,(1 << 11) - 2 + (1 << 10));
		} else {
			Node *copy = world()->loadNode(tail.c_str());
			ASSERT_TRUE(copy);
			EXPECT_EQ(worldFiles_countNodes(copy),(1 << 12) - 3);
			tail_roots.append(copy);
		}
		for(int i = 0; i < tail_roots.size(); i++) {
			Vector<Node*> nodes;
			tail_roots[i]->getHierarchy(nodes);
			for(int j = nodes.size() - 1; j >= 0; j--) delete nodes[j];
		}
		world()->clear();
	}
	
	// a tree reused a hundred times by reference is no attack
	std::string tree = "<nodes version=\"1.09\"><node type=\"NodeDummy\">";
	for(int i = 0; i < 299; i++) tree += "<node type=\"NodeDummy\" name=\"n" + std::to_string(i) + "\"/>";
	writeFile(path("tree.node"),tree + "</node></nodes>\n");
	std::string forest = "<nodes version=\"1.09\"><node type=\"NodeDummy\">";
	for(int i = 0; i < 100; i++) forest += "<node type=\"NodeReference\"><reference>" + path("tree.node") + "</reference></node>";
	writeFile(path("forest.node"),forest + "</node></nodes>\n");
	Node *copy = world()->loadNode(path("forest.node").c_str());
	ASSERT_TRUE(copy);
	EXPECT_EQ(worldFiles_countNodes(copy),1 + 100 + 100 * 300);
	Vector<Node*> nodes;
	copy->getHierarchy(nodes);
	for(int j = nodes.size() - 1; j >= 0; j--) delete nodes[j];
}

// a world's script whose headers include the next one twice: the world is
// refused with the header's file named, and nothing of it stays
TEST_F(WorldFilesTest,WorldScriptWhoseIncludesDoubleIsRefused) {
	const int count = 21;
	for(int i = count - 1; i >= 0; i--) {
		std::string text = "int value_" + std::to_string(i) + ";\n";
		while(text.size() < 1024) text += "// padding\n";
		if(i + 1 < count) {
			std::string next = path(("h" + std::to_string(i + 1) + ".h").c_str());
			text += "#include <" + next + ">\n#include <" + next + ">\n";
		}
		writeFile(path(("h" + std::to_string(i) + ".h").c_str()),text);
	}
	writeFile(path("s.cpp"),"#include <" + path("h0.h") + ">\nint init() { return 1; }\n");
	writeFile(path("s.world"),"<world version=\"1.09\"><editor><node type=\"NodeDummy\" name=\"kept\"/></editor></world>\n");
	std::string log = logOf([&] { EXPECT_EQ(world()->loadWorld(path("s").c_str()),0); });
	EXPECT_NE(log.find("the includes make more text than the "),std::string::npos) << log.substr(0,2000);
	EXPECT_NE(log.find("can't include \"" + path("h0.h") + "\" file in \"" + path("s.cpp") + "\" file"),std::string::npos) << log.substr(0,2000);
	EXPECT_EQ(editor()->getNumNodes(),0);
	
	// the same world with a plain script loads
	writeFile(path("s.cpp"),"int init() { return 1; }\n");
	log = logOf([&] { EXPECT_EQ(world()->loadWorld(path("s").c_str()),1); });
	EXPECT_EQ(editor()->getNumNodes(),1);
}

/* A package member counts what it took in the package: a node file padded
 * with blanks unpacks to far more than it cost, and must not buy the chain
 * it starts more nodes than its packed bytes stand for.
 */
TEST_F(WorldFilesTest,PaddedNodeFileInAPackageCountsItsPackedBytes) {
	std::string work = path("work");
	ASSERT_EQ(mkdir(work.c_str(),0755),0);
	ASSERT_EQ(mkdir(path("data").c_str(),0755),0);
	// 16 files, each naming the next twice: 2^16 nodes; the first one padded
	// to a megabyte, which packs to a kilobyte
	const int depth = 15;
	for(int k = 0; k <= depth; k++) {
		std::string next = "f" + std::to_string(k + 1) + ".node";
		std::string text = "<nodes version=\"1.09\">";
		if(k == depth) text += "<node type=\"NodeDummy\" name=\"leaf\"/>";
		else text += "<node type=\"NodeDummy\"><node type=\"NodeReference\"><reference>" + next + "</reference></node><node type=\"NodeReference\"><reference>" + next + "</reference></node></node>";
		text += "</nodes>\n";
		if(k == 0) text += std::string(1 << 20,' ');
		writeFile(work + "/f" + std::to_string(k) + ".node",text);
	}
	ASSERT_EQ(system(("cd '" + work + "' && zip -q -X -9 ../data/chain.zip *.node").c_str()),0);
	struct stat info;
	ASSERT_EQ(stat(path("data/chain.zip").c_str(),&info),0);
	EXPECT_LT(info.st_size,6000);
	
	char cwd[4096];
	ASSERT_NE(getcwd(cwd,sizeof(cwd)),nullptr);
	ASSERT_EQ(chdir(dir.c_str()),0);
	int registered = editor()->getNumNodes();
	int before = Node::getNumInstances();
	Node *node = nullptr;
	std::string log;
	{
		FileSystem fs;
		engine.filesystem = &fs;
		log = logOf([&] {
			ASSERT_EQ(fs.init(nullptr),1);
			node = world()->loadNode("f0.node");
		});
		engine.filesystem = nullptr;
	}
	ASSERT_EQ(chdir(cwd),0);
	EXPECT_EQ(node,nullptr);
	delete node;
	EXPECT_NE(log.find("World::loadNode(): can't load \"f0.node\" file: its layers and references make too many nodes"),std::string::npos) << log.substr(0,2000);
	EXPECT_EQ(editor()->getNumNodes(),registered);
	EXPECT_EQ(Node::getNumInstances(),before);
}

/******************************************************************************\
*
* Layers and references
*
\******************************************************************************/

TEST_F(WorldFilesTest,LayerKeepsItsChildrenInItsOwnFile) {
	Xml xml("node","type=NodeLayer");
	xml.addChild("layer")->setData(path("two.node").c_str());
	NodeLayer layer;
	ASSERT_EQ(layer.loadWorld(&xml),1);
	ASSERT_EQ(layer.getNumChilds(),2);
	EXPECT_STREQ(layer.getChild(0)->getName(),"a");
	EXPECT_STREQ(layer.getChild(1)->getName(),"b");
	layer.setTransform(translate(0.0f,5.0f,0.0f));
	EXPECT_FLOAT_EQ(layer.getChild(0)->getWorldTransform().getColumn3(3).y,5.0f);
	
	layer.setNodeName(path("saved.node").c_str());
	Xml saved("node");
	ASSERT_EQ(layer.saveWorld(&saved),1);
	EXPECT_EQ(saved.isChild("node"),0);
	EXPECT_STREQ(saved.getChild("layer")->getData().get(),path("saved.node").c_str());
	std::string text = readFile(path("saved.node"));
	EXPECT_NE(text.find("b_child"),std::string::npos) << text;
	
	Vector<Node*> childs;
	layer.getHierarchy(childs);
	for(int i = childs.size() - 1; i > 0; i--) delete childs[i];
	
	Xml missing("node","type=NodeLayer");
	missing.addChild("layer")->setData(path("missing.node").c_str());
	NodeLayer other;
	std::string log = logOf([&] { EXPECT_EQ(other.loadWorld(&missing),0); });
	EXPECT_NE(log.find("NodeLayer::loadWorld(): can't load"),std::string::npos) << log;
}

TEST_F(WorldFilesTest,ReferenceCopyFollowsTheReference) {
	std::string file = path("two.node");
	// the copy is of the first root: the second one is reported unused
	std::unique_ptr<NodeReference> made;
	std::string loaded = logOf([&] { made.reset(new NodeReference(file.c_str())); });
	EXPECT_NE(loaded.find("unused argument \"name=b\" in \"node\" node"),std::string::npos) << loaded;
	NodeReference &reference = *made;
	Node *copy = reference.getNode();
	ASSERT_NE(copy,nullptr);
	EXPECT_EQ(reference.getNumChilds(),0) << "the copy is not a child";
	EXPECT_EQ(copy->getParent(),nullptr);
	reference.setWorldTransform(translate(0.0f,0.0f,7.0f));
	vec3 p = copy->getWorldTransform().getColumn3(3);
	EXPECT_FLOAT_EQ(p.x,1.0f);
	EXPECT_FLOAT_EQ(p.z,7.0f);
	EXPECT_TRUE(reference.getWorldBoundBox().isValid());
	EXPECT_NEAR(reference.getWorldBoundSphere().getCenter().z,7.0f,1e-4f);
	reference.setEnabled(0);
	EXPECT_EQ(copy->isEnabled(),0);
	reference.setEnabled(1);
	EXPECT_EQ(copy->isEnabled(),1);
	
	NodeReference second(file.c_str());
	EXPECT_NE(second.getNode(),copy) << "independent copies";
	std::unique_ptr<NodeReference> clone(reference.clone());
	ASSERT_NE(clone->getNode(),nullptr);
	EXPECT_NE(clone->getNode(),copy);
	EXPECT_STREQ(clone->getNodeName(),file.c_str());
	
	// another file replaces the whole copy
	int id = copy->getID();
	std::string log = logOf([&] { EXPECT_EQ(reference.setNodeName(path("missing.node").c_str()),0); });
	EXPECT_EQ(Node::isNode(copy),0);
	EXPECT_EQ(Node::get_instance(id),nullptr);
	EXPECT_FALSE(reference.getWorldBoundSphere().isValid());
}

TEST_F(WorldFilesTest,ReferenceStateKeepsItsPrivateNodes) {
	// the copy is of the first root: the second one is reported unused
	std::unique_ptr<NodeReference> reference;
	std::string log = logOf([&] { reference.reset(new NodeReference(path("two.node").c_str())); });
	EXPECT_NE(log.find("unused argument \"name=b\" in \"node\" node"),std::string::npos) << log;
	Buffer buffer;
	ASSERT_EQ(reference->saveState(buffer),1);
	int root_id = reference->getNode()->getID();
	reference.reset();
	buffer.seekSet(0);
	NodeReference restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	ASSERT_NE(restored.getNode(),nullptr);
	EXPECT_EQ(restored.getNode()->getID(),root_id);
	EXPECT_STREQ(restored.getNodeName(),path("two.node").c_str());
}

/******************************************************************************\
*
* Editor registry
*
\******************************************************************************/

TEST_F(WorldFilesTest,RegistryForgetsNodesDeletedElsewhere) {
	NodeDummy *a = new NodeDummy();
	NodeDummy *b = new NodeDummy();
	a->addChild(b);
	ASSERT_EQ(editor()->addNode(a),1);
	EXPECT_EQ(editor()->getNumNodes(),2);
	std::string log = logOf([&] { EXPECT_EQ(editor()->addNode(b),0); });
	EXPECT_NE(log.find("is already defined"),std::string::npos);
	delete b;
	EXPECT_EQ(editor()->getNumNodes(),1);
	EXPECT_EQ(editor()->removeNode(a),1);
	EXPECT_EQ(editor()->getNumNodes(),0);
	log = logOf([&] { EXPECT_EQ(editor()->getNodeByName("none"),nullptr); });
	EXPECT_NE(log.find("Editor::getNodeByName(): can't find \"none\" node"),std::string::npos);
}

TEST_F(WorldFilesTest,PrototypesRegisterNoLayer) {
	// a layer whose file holds another layer
	std::string inner = path("inner.node");
	writeFile(inner,"<nodes version=\"1.09\"><node type=\"NodeLayer\"><layer>" + path("two.node") + "</layer></node></nodes>");
	std::string file = path("layered.node");
	writeFile(file,"<nodes version=\"1.09\"><node type=\"NodeLayer\"><layer>" + inner + "</layer></node></nodes>");
	std::unique_ptr<Node> copy(world()->loadNode(file.c_str()));
	ASSERT_TRUE(copy);
	EXPECT_EQ(editor()->getNumNodes(),0);
	Vector<Node*> all;
	copy->getHierarchy(all);
	for(int i = all.size() - 1; i > 0; i--) delete all[i];
}

/******************************************************************************\
*
* World update and states
*
\******************************************************************************/

namespace {

// records main-thread updates in order; particles only count theirs,
// since they may run on a job thread
template <class Base> class Recording : public Shaped<Base> {
	public:
		Recording(int type,std::vector<int> *order) : Shaped<Base>(type), order(order), updates(0) { }
		void update(float ifps) override {
			if(this->needUpdate() == 0) return;
			updates++;
			if(this->getType() != Node::OBJECT_PARTICLES) order->push_back(this->getType());
			Node::update(ifps);
		}
		std::vector<int> *order;
		std::atomic<int> updates;
};

const char *world_file =
	"<world version=\"1.09\">\n"
	" <distance>500</distance>\n"
	" <materials><library>kept.mat</library></materials>\n"
	" <editor>\n"
	"  <node type=\"NodeDummy\" name=\"root\"><node type=\"NodeDummy\" name=\"child\"/></node>\n"
	" </editor>\n"
	"</world>\n";

} // namespace

TEST_F(WorldFilesTest,WorldStateRoundTripAndHostileStates) {
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),world_file);
	std::string name = path("w");
	ASSERT_EQ(world()->loadWorld(name.c_str()),1);
	EXPECT_EQ(world()->getDistance(),500.0f);
	ASSERT_EQ(editor()->getNumNodes(),2);
	Node *root = editor()->getNode(0);
	root->setTransform(translate(3.0f,0.0f,0.0f));
	int root_id = root->getID();
	int child_id = editor()->getNode(1)->getID();
	world()->addUpdateNode(root);
	
	// a world name from a state must stay in the data directory
	std::string state = path("state");
	{
		File file;
		ASSERT_EQ(file.open(state.c_str(),"wb"),1);
		ASSERT_EQ(world()->saveState(file),1);
	}
	std::string log = logOf([&] {
		EXPECT_EQ(world()->restoreState(*std::unique_ptr<File>([&] { File *f = new File(); f->open(state.c_str(),"rb"); return f; }())),0)
			<< "an absolute world name is refused";
	});
	EXPECT_NE(log.find("World::restoreState(): bad world name \"" + name + "\""),std::string::npos) << log;
	EXPECT_EQ(world()->isLoaded(),0);
	EXPECT_EQ(editor()->getNumNodes(),0);
	
	// the same state under a relative name restores
	std::string data = readFile(state);
	int length = *(const int*)data.data();
	std::string relative = "w";
	std::string fixed;
	int new_length = (int)relative.size() + 1;
	fixed.append((const char*)&new_length,4);
	fixed.append(relative.c_str(),relative.size() + 1);
	fixed.append(data.substr(4 + length));
	writeFile(state,fixed);
	{
		File file;
		ASSERT_EQ(file.open(state.c_str(),"rb"),1);
		ASSERT_EQ(world()->restoreState(file),1);
	}
	EXPECT_EQ(world()->isLoaded(),1);
	EXPECT_EQ(world()->isEditable(),1);
	EXPECT_EQ(world()->getDistance(),500.0f);
	ASSERT_EQ(editor()->getNumNodes(),2);
	Node *r = Node::getNode(root_id);
	Node *c = Node::getNode(child_id);
	ASSERT_TRUE(r && c);
	EXPECT_EQ(c->getParent(),r);
	EXPECT_FLOAT_EQ(c->getWorldTransform().getColumn3(3).x,3.0f);
	EXPECT_STREQ(c->getName(),"child");
	ASSERT_EQ(world()->getNumUpdateNodes(),1);
	EXPECT_EQ(world()->getUpdateNode(0),r);
	
	// every cut of the state is refused and leaves a cleared world. A cut
	// past the header builds a script interpreter anew, and the script's
	// state is one block of most of the size: the state is cut at every byte
	// of its header, then in long steps (a prime number of bytes, to fall
	// anywhere in a field), closing in by halves wherever the refusal's
	// message changes, so that every part is cut at its last byte and its
	// first four.
	std::map<size_t,std::string> refusals;
	auto cut = [&](size_t size) {
		if(refusals.count(size)) return;
		writeFile(state,fixed.substr(0,size));
		File file;
		ASSERT_EQ(file.open(state.c_str(),"rb"),1);
		int ret = 1;
		std::string log = logOf([&] { ret = world()->restoreState(file); });
		EXPECT_EQ(ret,0) << "cut at " << size;
		EXPECT_EQ(world()->isLoaded(),0);
		EXPECT_EQ(editor()->getNumNodes(),0);
		log.erase(std::remove_if(log.begin(),log.end(),[](char c) { return c >= '0' && c <= '9'; }),log.end());
		refusals[size] = log;
	};
	std::function<void(size_t,size_t)> closeIn = [&](size_t begin,size_t end) {
		if(end - begin < 2 || refusals[begin] == refusals[end]) return;
		size_t middle = (begin + end) / 2;
		cut(middle);
		closeIn(begin,middle);
		closeIn(middle,end);
	};
	for(size_t size = 0; size < 24; size++) cut(size);
	std::vector<size_t> walk;
	for(size_t size = 23; size < fixed.size(); size += 461) walk.push_back(size);
	walk.push_back(fixed.size() - 1);
	for(size_t size : walk) cut(size);
	for(size_t i = 1; i < walk.size(); i++) closeIn(walk[i - 1],walk[i]);
	std::vector<size_t> starts;
	for(auto it = refusals.begin(); std::next(it) != refusals.end(); ++it) {
		auto next = std::next(it);
		if(next->first == it->first + 1 && next->second != it->second) starts.push_back(next->first);
	}
	for(size_t start : starts) {
		for(size_t size = start + 1; size < start + 4 && size < fixed.size(); size++) cut(size);
	}
	ASSERT_FALSE(HasFatalFailure());
	// the relative name with ".." is refused as well
	std::string climbing = fixed;
	climbing.replace(4,2,"..");
	writeFile(state,climbing);
	File file;
	ASSERT_EQ(file.open(state.c_str(),"rb"),1);
	log = logOf([&] { EXPECT_EQ(world()->restoreState(file),0); });
	EXPECT_FALSE(log.empty()) << "the refusal is reported";
}

TEST_F(WorldFilesTest,WorldSaveKeepsABackupAndUnbuiltBlocks) {
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),world_file);
	std::string name = path("w");
	// a block of a module this build lacks is kept whole, not reported unused
	std::string log = logOf([&] { ASSERT_EQ(world()->loadWorld(name.c_str()),1); });
	EXPECT_EQ(log.find("unused"),std::string::npos) << log;
	ASSERT_EQ(world()->saveWorld(),1);
	std::string saved = readFile(path("w.world"));
	EXPECT_EQ(readFile(path("w.world_")),world_file);
	EXPECT_NE(saved.find("<library>kept.mat</library>"),std::string::npos) << saved;
	EXPECT_NE(saved.find("<distance>500</distance>"),std::string::npos) << saved;
	EXPECT_NE(saved.find("name=\"child\""),std::string::npos) << saved;
}

// a world file that is a link to one elsewhere: the link stays, the file it
// names takes the new world and the backup beside the link the previous one
TEST_F(WorldFilesTest,WorldSaveThroughALinkKeepsThePreviousWorld) {
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	ASSERT_EQ(mkdir(path("real").c_str(),0755),0);
	writeFile(path("real/w.world"),world_file);
	ASSERT_EQ(symlink("real/w.world",path("w.world").c_str()),0);
	std::string name = path("w");
	ASSERT_EQ(world()->loadWorld(name.c_str()),1);
	ASSERT_EQ(world()->saveWorld(),1);
	std::string first = readFile(path("real/w.world"));
	EXPECT_NE(first,world_file);
	EXPECT_EQ(readFile(path("w.world_")),world_file);
	ASSERT_EQ(world()->saveWorld(),1);
	struct stat st;
	ASSERT_EQ(lstat(path("w.world").c_str(),&st),0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	ASSERT_EQ(lstat(path("w.world_").c_str(),&st),0);
	EXPECT_TRUE(S_ISREG(st.st_mode));
	EXPECT_EQ(readFile(path("w.world_")),first);
	EXPECT_EQ(readFile(path("w.world")),readFile(path("real/w.world")));
}

/* A distance or a position past the float range is written as an infinity
 * and reads back as one, in the world file and in a node file.
 */
TEST_F(WorldFilesTest,InfiniteNumbersReadBackFromWorldAndNodeFiles) {
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	for(const test_common::FloatText &c : test_common::infinite_float_texts) {
		SCOPED_TRACE(c.text);
		writeFile(path("w.world"),std::string("<world version=\"1.09\">\n <distance>") + c.text + "</distance>\n"
			" <editor>\n  <node type=\"NodeDummy\" name=\"far\"><transform>1 0 0 0 0 1 0 0 0 0 1 0 " + c.text + " 0 0 1</transform></node>\n"
			" </editor>\n</world>\n");
		std::string name = path("w");
		ASSERT_EQ(world()->loadWorld(name.c_str()),1);
		EXPECT_EQ(world()->getDistance(),c.value);
		ASSERT_EQ(world()->saveWorld(),1);
		ASSERT_EQ(world()->loadWorld(name.c_str()),1);
		EXPECT_EQ(world()->getDistance(),c.value) << readFile(path("w.world"));
		ASSERT_EQ(editor()->getNumNodes(),1);
		Node *far = editor()->getNode(0);
		EXPECT_EQ(far->getTransform().m03,c.value) << readFile(path("w.world"));
		
		ASSERT_EQ(world()->saveNode(path("far.node").c_str(),far),1);
		std::unique_ptr<Node> node(world()->loadNode(path("far.node").c_str()));
		ASSERT_TRUE(node);
		EXPECT_EQ(node->getTransform().m03,c.value) << readFile(path("far.node"));
		EXPECT_EQ(node->getTransform().m00,1.0f);
	}
}

/* A group hidden by a zero scale: the players under it stay finite through
 * load, update, save and a state round trip, and no NaN reaches the file.
 */
TEST_F(WorldFilesTest,NodesUnderAParentScaledToZeroSaveNoNaN) {
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	const char *kinds[] = { "PlayerActor", "PlayerPersecutor", "PlayerSpectator", "PlayerDummy", "NodeDummy" };
	for(const char *kind : kinds) {
		SCOPED_TRACE(kind);
		writeFile(path("w.world"),std::string("<world version=\"1.09\"><editor><node type=\"NodeDummy\" name=\"p\">"
			"<transform>0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1</transform><node type=\"") + kind + "\"/></node></editor></world>\n");
		std::string name = path("w");
		ASSERT_EQ(world()->loadWorld(name.c_str()),1);
		ASSERT_EQ(editor()->getNumNodes(),2);
		for(int frame = 0; frame < 3; frame++) {
			engine.frame++;
			for(int i = 0; i < editor()->getNumNodes(); i++) {
				Node *node = editor()->getNode(i);
				if(node->isPlayer()) static_cast<Player*>(node)->updateControls(1.0f / 60.0f);
			}
		}
		for(int i = 0; i < editor()->getNumNodes(); i++) {
			Node *node = editor()->getNode(i);
			Buffer state;
			ASSERT_EQ(node->saveState(state),1);
			state.seekSet(0);
			ASSERT_EQ(node->restoreState(state),1);
			const mat4 &m = node->getWorldTransform();
			for(int j = 0; j < 3; j++) EXPECT_TRUE(isfinite(m[12 + j])) << i << " " << j;
		}
		ASSERT_EQ(world()->saveWorld(),1);
		std::string saved = readFile(path("w.world"));
		EXPECT_EQ(saved.find("nan"),std::string::npos) << saved;
		ASSERT_EQ(world()->loadWorld(name.c_str()),1);
		for(int i = 0; i < editor()->getNumNodes(); i++) {
			const mat4 &m = editor()->getNode(i)->getTransform();
			for(int j = 0; j < 16; j++) EXPECT_TRUE(isfinite(m[j])) << i << " " << j;
		}
	}
}

TEST_F(WorldFilesTest,UpdateRunsEachListedNodeOnceInTypeOrder) {
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),"<world version=\"1.09\"/>");
	ASSERT_EQ(world()->loadWorld(path("w").c_str()),1);
	EngineThreads *threads = new EngineThreads(2);
	engine.threads = threads;
	for(int cpus : { 1, 4 }) {
		SCOPED_TRACE(cpus);
		World::setCPUCount(cpus);
		std::vector<int> order;
		Recording<Node> dummy(Node::NODE_DUMMY,&order),sector(Node::WORLD_SECTOR,&order),sound(Node::SOUND_SOURCE,&order);
		Recording<Object> particles(Node::OBJECT_PARTICLES,&order);
		world()->addUpdateNode(&sound);
		world()->addUpdateNode(&dummy);
		world()->addUpdateNode(&particles);
		world()->addUpdateNode(&sector);
		world()->addUpdateNode(&dummy);
		world()->addUpdateNode(&sound);
		Node *dead = new NodeDummy();
		world()->addUpdateNode(dead);
		delete dead;
		engine.frame++;
		world()->update();
		EXPECT_EQ(order,std::vector<int>({ Node::NODE_DUMMY, Node::WORLD_SECTOR, Node::SOUND_SOURCE })) << "once each, by type";
		EXPECT_EQ(particles.updates.load(),1);
		EXPECT_EQ(dummy.updates.load(),1);
		EXPECT_EQ(world()->getNumUpdateNodes(),0);
		EXPECT_EQ(particles.getFrame(),engine.frame);
	}
	World::setCPUCount(0);
	engine.threads = nullptr;
	threads->stopJobs();
	delete threads;
}

namespace {

// a particle system that keeps the camera position of its last step
class WorldJobCameraParticles : public NULLParticles {
	public:
		void update(const vec3 &camera,float ifps) override {
			seen = camera;
			NULLParticles::update(camera,ifps);
		}
		vec3 seen = vec3(-1.0f);
};

class WorldJobCameraManager : public NULLRenderManager {
	protected:
		Particles *create_particles() const override { return new WorldJobCameraParticles(); }
};

} // namespace

/* Particle nodes step on the job threads while the main thread updates the
 * other nodes, the moving camera player among them: every job sees the
 * camera where it stood before this frame's node updates, as a frame on one
 * processor does (particles sort before players).
 */
TEST_F(WorldFilesTest,ParticleJobsSeeTheCameraOfTheFrameStart) {
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),"<world version=\"1.09\"/>");
	ASSERT_EQ(world()->loadWorld(path("w").c_str()),1);
	WorldJobCameraManager manager;
	engine.render_manager = &manager;
	engine.game = nullptr;
	engine.ifps = 1.0f / 60.0f;
	EngineThreads *threads = new EngineThreads(4);
	engine.threads = threads;
	Controls *controls = Controls::createControls(CONTROLS_DUMMY);
	controls->setState(CONTROLS_STATE_FORWARD,1);
	{
		PlayerSpectator player;
		player.setControls(controls);
		player.setCollision(0);
		editor()->setPlayer(&player);
		std::vector<std::unique_ptr<ObjectParticles>> systems;
		for(int i = 0; i < 8; i++) systems.emplace_back(new ObjectParticles());
		for(int cpus : { 1, 4 }) {
			SCOPED_TRACE(cpus);
			World::setCPUCount(cpus);
			for(int frame = 0; frame < 8; frame++) {
				engine.frame++;
				vec3 before = player.getIModelview().getColumn3(3);
				world()->addUpdateNode(&player);
				for(auto &system : systems) world()->addUpdateNode(system.get());
				world()->update();
				vec3 after = player.getIModelview().getColumn3(3);
				ASSERT_GT(length(after - before),0.0f) << "the player moved in the world update";
				for(auto &system : systems) {
					const vec3 &seen = static_cast<WorldJobCameraParticles*>(system->getParticles())->seen;
					EXPECT_EQ(seen.x,before.x);
					EXPECT_EQ(seen.y,before.y);
					EXPECT_EQ(seen.z,before.z);
				}
			}
		}
		editor()->setPlayer(nullptr);
	}
	World::setCPUCount(0);
	engine.threads = nullptr;
	threads->stopJobs();
	delete threads;
	delete controls;
}

TEST_F(WorldFilesTest,WorldLibrariesFollowTheWorld) {
	MaterialManager manager;
	engine.material_manager = &manager;
	std::string library = path("lib.mat");
	std::string properties = path("lib.prop");
	writeFile(library,"<materials version=\"1.05\"><material name=\"stone\"/></materials>\n");
	writeFile(properties,"<properties version=\"1.00\"><property name=\"loose\"/></properties>\n");
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),"<world version=\"1.09\">\n <materials><library>" + library + "</library></materials>\n"
		" <properties><library>" + properties + "</library></properties>\n"
		" <editor><node type=\"NodeDummy\" name=\"held\" property=\"loose\"/></editor>\n</world>\n");
	std::string name = path("w");
	ASSERT_EQ(world()->loadWorld(name.c_str()),1);
	EXPECT_NE(manager.findMaterial("stone"),nullptr);
	EXPECT_EQ(manager.getNumWorldLibraries(),1);
	ASSERT_NE(editor()->getNodeByName("held"),nullptr);
	EXPECT_STREQ(editor()->getNodeByName("held")->getPropertyName(),"loose");
	ASSERT_EQ(world()->saveWorld(),1);
	EXPECT_NE(readFile(path("w.world")).find("<library>" + library + "</library>"),std::string::npos);
	
	// the editor camera in the update list is no node of the saved world
	Player camera;
	editor()->setPlayer(&camera);
	world()->addUpdateNode(&camera);
	world()->addUpdateNode(editor()->getNodeByName("held"));
	std::string state = path("w.state");
	{
		File file;
		ASSERT_EQ(file.open(state.c_str(),"wb"),1);
		ASSERT_EQ(world()->saveState(file),1);
	}
	world()->clear();
	EXPECT_EQ(manager.getNumLibraries(),0) << "cleared with the world";
	EXPECT_EQ(engine.property_manager->findProperty("loose"),nullptr) << "cleared with the world";
	// the name and the distance, then the libraries before the nodes; the
	// world name is made relative
	std::string data = readFile(state);
	auto int_at = [&](size_t offset) { int v = 0; memcpy(&v,data.data() + offset,4); return v; };
	int name_length = int_at(0);
	size_t at = 4 + name_length + 4;
	ASSERT_EQ(int_at(at),1);
	EXPECT_EQ(std::string(data.data() + at + 8),library);
	std::string fixed;
	int relative_length = 2;
	fixed.append((const char*)&relative_length,4);
	fixed.append("w",2);
	fixed.append(data.substr(4 + name_length));
	writeFile(state,fixed);
	{
		File file;
		ASSERT_EQ(file.open(state.c_str(),"rb"),1);
		std::string log = logOf([&] { ASSERT_EQ(world()->restoreState(file),1); });
		EXPECT_EQ(log.find("can't find"),std::string::npos) << log;
	}
	EXPECT_NE(manager.findMaterial("stone"),nullptr);
	Node *held = editor()->getNodeByName("held");
	ASSERT_NE(held,nullptr);
	EXPECT_STREQ(held->getPropertyName(),"loose") << "the node finds its world property again";
	ASSERT_EQ(world()->getNumUpdateNodes(),1);
	EXPECT_EQ(world()->getUpdateNode(0),held);
	world()->clear();
	engine.material_manager = nullptr;
}

/* A host in a comma locale: the world and its material library are written
 * with points and read back with the same numbers, save after save.
 */
TEST_F(WorldFilesTest,WorldAndMaterialsKeepThePointInACommaLocale) {
	COMMA_LOCALE_SCOPE(locale);
	MaterialManager manager;
	engine.material_manager = &manager;
	std::string library = path("lib.mat");
	writeFile(library,"<materials version=\"1.05\"><material name=\"stone\">"
		"<parameter name=\"color\" type=\"color\">1 0.5 0.25 1</parameter>"
		"<parameter name=\"glow\" type=\"slider\" min=\"-1.5\" max=\"4.25\">2.5</parameter>"
		"</material></materials>\n");
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),"<world version=\"1.09\">\n <materials><library>" + library + "</library></materials>\n"
		" <distance>1250.5</distance>\n"
		" <editor><node type=\"NodeDummy\" name=\"n\"><transform>1 0 0 0 0 1 0 0 0 0 1 0 0.5 -1.25 2.75 1</transform></node></editor>\n"
		"</world>\n");
	std::string name = path("w");
	const std::regex decimal_comma("[0-9],[0-9]");
	// a failed check ends the round, never the test: the manager is on the stack
	auto round_trip = [&]() {
		ASSERT_EQ(world()->loadWorld(name.c_str()),1);
		EXPECT_FLOAT_EQ(world()->getDistance(),1250.5f);
		Node *node = editor()->getNodeByName("n");
		ASSERT_NE(node,nullptr);
		EXPECT_FLOAT_EQ(node->getTransform().m03,0.5f);
		EXPECT_FLOAT_EQ(node->getTransform().m13,-1.25f);
		EXPECT_FLOAT_EQ(node->getTransform().m23,2.75f);
		Material *stone = manager.findMaterial("stone");
		ASSERT_NE(stone,nullptr);
		int color = stone->findParameter("color");
		int glow = stone->findParameter("glow");
		ASSERT_NE(color,-1);
		ASSERT_NE(glow,-1);
		EXPECT_FLOAT_EQ(stone->getParameter(color).y,0.5f);
		EXPECT_FLOAT_EQ(stone->getParameter(color).z,0.25f);
		EXPECT_FLOAT_EQ(stone->getParameterSlider(glow),2.5f);
		EXPECT_FLOAT_EQ(stone->getParameterSliderMinValue(glow),-1.5f);
		EXPECT_FLOAT_EQ(stone->getParameterSliderMaxValue(glow),4.25f);
		
		std::string log = logOf([&] { ASSERT_EQ(world()->saveWorld(),1); });
		EXPECT_EQ(log.find("rror"),std::string::npos) << log;
		std::string world_text = readFile(path("w.world"));
		std::string material_text = readFile(library);
		EXPECT_FALSE(std::regex_search(world_text,decimal_comma)) << world_text;
		EXPECT_FALSE(std::regex_search(material_text,decimal_comma)) << material_text;
		EXPECT_NE(world_text.find("0.5 -1.25 2.75 1"),std::string::npos) << world_text;
		EXPECT_NE(material_text.find("1 0.5 0.25 1"),std::string::npos) << material_text;
	};
	for(int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		round_trip();
		world()->clear();
	}
	engine.material_manager = nullptr;
}

// the loading screen's frames, one for each new percentage
int splash_frames = 0;
void countSplashFrame() { splash_frames++; }

TEST_F(WorldFilesTest,WorldLoadWarmsTheWorldShadersWhenAsked) {
	MaterialManager manager;
	NULLRenderManager render_manager;
	NULLAppWindow window;
	window.setVideoMode(800,600,0,0);
	std::string gui_dir = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/";
	NULLGui gui(gui_dir.c_str());
	Splash splash(&gui);
	engine.material_manager = &manager;
	engine.render_manager = &render_manager;
	engine.app = &window;
	engine.splash = &splash;
	Splash::setFrameFunctions(countSplashFrame,nullptr);
	std::string library = path("warm.mat");
	writeFile(library,"<materials version=\"1.05\"><material name=\"warm\">"
		"<shader pass=\"ambient\" object=\"mesh\" vertex=\"a.vert\" fragment=\"a.frag\"/>"
		"<shader pass=\"post\" object=\"water\" vertex=\"b.vert\" fragment=\"b.frag\"/>"
		"<shader pass=\"ambient\" object=\"sky\" vertex=\"c.vert\" fragment=\"c.frag\"/>"
		"</material></materials>\n");
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),"<world version=\"1.09\">\n <materials><library>" + library + "</library></materials>\n"
		" <editor><node type=\"NodeDummy\" name=\"a\"><node type=\"NodeDummy\" name=\"b\"/></node></editor>\n</world>\n");
	struct Case {
		int warm;
		int loaded;
		int frames;
	} cases[] = {
		// two nodes: 0, 50 and 100 percent
		{ 0, 0, 3 },
		// two nodes and 17 passes of the one material: 0 and 19 new percentages;
		// the sky is left out
		{ 1, 2, 20 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.warm);
		render_manager_warm_shaders.set(c.warm);
		splash_frames = 0;
		ASSERT_EQ(world()->loadWorld(path("w").c_str()),1);
		Material *material = manager.findMaterial("warm");
		ASSERT_NE(material,nullptr);
		EXPECT_EQ(material->getNumLoadedShaders(),c.loaded);
		EXPECT_EQ(splash_frames,c.frames);
		EXPECT_EQ(splash.isEnabled(),0);
		world()->clear();
	}
	render_manager_warm_shaders.set(0);
	Splash::setFrameFunctions(nullptr,nullptr);
	engine.splash = nullptr;
	engine.app = nullptr;
	engine.render_manager = nullptr;
	engine.material_manager = nullptr;
}

TEST_F(WorldFilesTest,NodeFilesNameTheirLibraries) {
	MaterialManager manager;
	engine.material_manager = &manager;
	std::string library = path("node.mat");
	writeFile(library,"<materials version=\"1.05\"><material name=\"brick\"/></materials>\n");
	writeFile(path("n.node"),"<nodes version=\"1.09\">\n <materials><library>" + library + "</library></materials>\n"
		" <node type=\"NodeDummy\" name=\"a\"/>\n</nodes>\n");
	Node *node = world()->loadNode(path("n.node").c_str());
	ASSERT_NE(node,nullptr);
	EXPECT_NE(manager.findMaterial("brick"),nullptr);
	EXPECT_EQ(manager.getNumWorldLibraries(),0) << "node libraries outlive the world";
	// a node without materials writes no block
	ASSERT_EQ(world()->saveNode(path("m.node").c_str(),node),1);
	EXPECT_EQ(readFile(path("m.node")).find("<materials"),std::string::npos);
	delete node;
	world()->clear();
	EXPECT_EQ(manager.getNumLibraries(),1);
	engine.material_manager = nullptr;
}

TEST_F(WorldFilesTest,AddWorldMergesLibrariesAndNodesOnly) {
	MaterialManager manager;
	engine.material_manager = &manager;
	std::string materials = path("more.mat");
	std::string properties = path("more.prop");
	writeFile(materials,"<materials version=\"1.05\"><material name=\"sand\"/></materials>\n");
	writeFile(properties,"<properties version=\"1.00\"><property name=\"loose\"/></properties>\n");
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),"<world version=\"1.09\"/>\n");
	writeFile(path("more.world"),"<world version=\"1.09\">\n"
		" <distance>20</distance>\n"
		" <materials><library>" + materials + "</library></materials>\n"
		" <properties><library>" + properties + "</library></properties>\n"
		" <sound/><render/><physics/><game/>\n"
		" <editor><node type=\"NodeDummy\" name=\"merged\"/></editor>\n"
		"</world>\n");
	std::string name = path("w");
	ASSERT_EQ(world()->loadWorld(name.c_str()),1);
	int before = editor()->getNumNodes();
	std::string log = logOf([&] { EXPECT_EQ(world()->addWorld(path("more.world").c_str()),1); });
	EXPECT_EQ(log.find("World::addWorld(): "),std::string::npos) << log;
	EXPECT_EQ(log.find("unknown"),std::string::npos) << "the other blocks pass in silence: " << log;
	EXPECT_EQ(editor()->getNumNodes(),before + 1);
	EXPECT_NE(editor()->getNodeByName("merged"),nullptr);
	EXPECT_NE(manager.findMaterial("sand"),nullptr);
	EXPECT_NE(engine.property_manager->findProperty("loose"),nullptr);
	EXPECT_EQ(engine.property_manager->getNumWorldLibraries(),1) << "merged libraries follow the world";
	EXPECT_EQ(world()->getDistance(),100000000.0f) << "the loaded world keeps its own settings";
	
	// the saved world names both merged libraries
	ASSERT_EQ(world()->saveWorld(),1);
	std::string saved = readFile(path("w.world"));
	EXPECT_NE(saved.find("<library>" + materials + "</library>"),std::string::npos) << saved;
	EXPECT_NE(saved.find("<library>" + properties + "</library>"),std::string::npos) << saved;
	world()->clear();
	EXPECT_EQ(engine.property_manager->findProperty("loose"),nullptr) << "cleared with the world";
	engine.material_manager = nullptr;
}

TEST_F(WorldFilesTest,AddWorldErrors) {
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),"<world version=\"1.09\"/>\n");
	writeFile(path("bad.world"),"<nodes version=\"1.09\"/>\n");
	struct Case {
		const char *file;
		bool loaded;
		const char *message;
	} cases[] = {
		{ "more.world", false, "World::addWorld(): world is not loaded\n" },
		{ "missing.world", true, "World::addWorld(): can't open \"" },
		{ "bad.world", true, "World::addWorld(): bad world file \"" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.file);
		std::string name = path("w");
		if(c.loaded) { ASSERT_EQ(world()->loadWorld(name.c_str()),1); }
		std::string log = logOf([&] { EXPECT_EQ(world()->addWorld(path(c.file).c_str()),0); });
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		EXPECT_EQ(world()->isLoaded(),0) << "a failed merge clears the world";
	}
}

TEST_F(WorldFilesTest,NodeFileNamesTheNodeItCannotWrite) {
	// a layer writes its children to its own file: a path nobody can write fails it
	NodeLayer layer;
	layer.setNodeName(path("no/such/dir/layer.node").c_str());
	NodeDummy root;
	root.setName("root");
	root.addChild(&layer);
	std::string log = logOf([&] { EXPECT_EQ(world()->saveNode(path("root.node").c_str(),&root),0); });
	EXPECT_NE(log.find("Editor::save_node(): can't save \"NodeLayer\" node\n"),std::string::npos) << log;
	EXPECT_NE(log.find("World::saveNode(): can't save node\n"),std::string::npos) << log;
	struct stat st;
	EXPECT_NE(stat(path("root.node").c_str(),&st),0) << "no file for a tree that failed";
	
	Vector<Node*> list;
	list.append(&root);
	log = logOf([&] { EXPECT_EQ(world()->saveNodes(path("roots.node").c_str(),list),0); });
	EXPECT_NE(log.find("Editor::save_node(): can't save \"NodeLayer\" node\n"),std::string::npos) << log;
	EXPECT_NE(log.find("World::saveNodes(): can't save nodes\n"),std::string::npos) << log;
}

// a world library that can't be written fails the world's save with a
// message naming it, and the library file keeps its last whole contents
TEST_F(WorldFilesTest,WorldSaveReportsALibraryItCouldNotWrite) {
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),world_file);
	std::string name = path("w");
	ASSERT_EQ(world()->loadWorld(name.c_str()),1);
	std::string library = path("lib.prop");
	ASSERT_EQ(engine.property_manager->addWorldLibrary(library.c_str()),1);
	std::string before = readFile(library);
	ASSERT_FALSE(before.empty());
	// the library now leads to a device that takes no byte
	if(access("/dev/full",W_OK) != 0) GTEST_SKIP() << "no /dev/full";
	ASSERT_EQ(unlink(library.c_str()),0);
	ASSERT_EQ(symlink("/dev/full",library.c_str()),0);
	int ret = 1;
	std::string log = logOf([&] { ret = world()->saveWorld(); });
	EXPECT_EQ(ret,0);
	EXPECT_NE(log.find("PropertyManager::saveWorld(): can't save \"" + library + "\" library"),std::string::npos) << log;
	EXPECT_EQ(readFile(path("w.world")),world_file) << "the world is not saved over";
}

// a save killed at any moment leaves the world and its library loading
TEST_F(WorldFilesTest,KilledWorldSaveLeavesAWorldThatLoads) {
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),world_file);
	std::string name = path("w");
	ASSERT_EQ(world()->loadWorld(name.c_str()),1);
	std::string library = path("lib.prop");
	ASSERT_EQ(engine.property_manager->addWorldLibrary(library.c_str()),1);
	ASSERT_EQ(world()->saveWorld(),1);
	test_common::killDuringSaves(12,3000,
		[&](int n) { world()->setDistance(100.0f + n); world()->saveWorld(); },
		[&]() {
			Xml xml;
			EXPECT_EQ(xml.load(library.c_str()),1);
			EXPECT_EQ(logOf([&] { EXPECT_EQ(world()->loadWorld(name.c_str()),1); }).find("can't open"),std::string::npos);
			EXPECT_EQ(editor()->getNumNodes(),2);
		});
}

// a world file cut short under its name: the load takes the backup
TEST_F(WorldFilesTest,LoadFallsBackToTheBackup) {
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),std::string(world_file).substr(0,60));
	writeFile(path("w.world_"),world_file);
	std::string name = path("w");
	std::string log = logOf([&] { EXPECT_EQ(world()->loadWorld(name.c_str()),1); });
	EXPECT_NE(log.find("loading its backup"),std::string::npos) << log;
	EXPECT_EQ(world()->getDistance(),500.0f);
	EXPECT_EQ(editor()->getNumNodes(),2);
}

namespace {

// every node of the editor in its order: id, type, name, flags, parent and
// transform, one line each
std::string worldFiles_describe(const Editor *editor) {
	std::string ret;
	char line[512];
	for(int i = 0; i < editor->getNumNodes(); i++) {
		const Node *n = editor->getNode(i);
		const mat4 &m = n->getTransform();
		snprintf(line,sizeof(line),"%d %s '%s' e%d h%d q%d p%d t",n->getID(),n->getTypeName(),n->getName() ? n->getName() : "",
			n->isEnabledSelf(),n->isHidden(),n->isQuery(),n->getParent() ? n->getParent()->getID() : -1);
		ret += line;
		for(int j = 0; j < 16; j++) {
			snprintf(line,sizeof(line)," %.9g",m.mat[j]);
			ret += line;
		}
		ret += "\n";
	}
	return ret;
}

} // namespace

/* Types that share their first letters, arguments beside the names, nested
 * children: a world loaded over itself gives the same nodes in the same
 * order, and a node listed for update after the reload is updated.
 */
TEST_F(WorldFilesTest,ReloadedWorldHasTheSameNodes) {
	writeFile(path("w.cpp"),"int init() { return 1; }\n");
	writeFile(path("w.world"),
		"<world version=\"1.09\">\n <editor>\n"
		"  <node type=\"NodeDummy\" name=\"root\" id=\"40\">\n"
		"   <transform>1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1</transform>\n"
		"   <node type=\"WorldTrigger\" name=\"trigger\" id=\"41\" query=\"1\"><size>2 2 2</size></node>\n"
		"   <node type=\"WorldSector\" id=\"42\" enabled=\"0\" name=\"sector\"/>\n"
		"   <node type=\"NodeDummy\" hidden=\"1\" name=\"inner\">\n"
		"    <transform>0 1 0 0 -1 0 0 0 0 0 1 0 0.5 0 0 1</transform>\n"
		"   </node>\n"
		"  </node>\n"
		"  <node type=\"WorldPortal\" name=\"portal\" id=\"7\"/>\n"
		"  <node type=\"PlayerDummy\" name=\"camera\"><transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 9 1</transform></node>\n"
		" </editor>\n</world>\n");
	ASSERT_EQ(world()->loadWorld(path("w").c_str()),1);
	const std::string first = worldFiles_describe(editor());
	ASSERT_EQ(editor()->getNumNodes(),6) << first;
	EXPECT_NE(first.find("40 NodeDummy 'root' e1 h0 q0 p-1 t 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1\n"),std::string::npos) << first;
	EXPECT_NE(first.find("41 WorldTrigger 'trigger' e1 h0 q1 p40 "),std::string::npos) << first;
	EXPECT_NE(first.find("42 WorldSector 'sector' e0 h0 q0 p40 "),std::string::npos) << first;
	EXPECT_NE(first.find("NodeDummy 'inner' e1 h1 q0 p40 t 0 1 0 0 -1 0 0 0 0 0 1 0 0.5 0 0 1\n"),std::string::npos) << first;
	EXPECT_NE(first.find("7 WorldPortal 'portal' e1 "),std::string::npos) << first;
	EXPECT_NE(first.find("PlayerDummy 'camera' "),std::string::npos) << first;
	
	for(int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		ASSERT_EQ(world()->loadWorld(path("w").c_str()),1);
		EXPECT_EQ(worldFiles_describe(editor()),first);
		// nodes made after the reload are no dead ones
		std::vector<int> order;
		Recording<Node> fresh(Node::NODE_DUMMY,&order);
		world()->addUpdateNode(&fresh);
		world()->addUpdateNode(editor()->getNodeByName("root"));
		engine.frame++;
		world()->update();
		EXPECT_EQ(fresh.updates.load(),1);
	}
}

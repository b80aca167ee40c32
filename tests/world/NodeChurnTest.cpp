// Nodes made and deleted over and over in a loaded world, as a game spawns
// and removes projectiles: after a warm-up the bytes in use stay where they
// are, whatever the node kind, whether the world script or C++ makes them,
// with bodies, shapes and joints, filed in the trees, registered with the
// editor, named, or waiting in the update list. The test program's engine
// leaves plain new to the C library, so its heap is counted beside the
// engine allocator's pools.

#include <gtest/gtest.h>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "world/WorldFixture.h"
#include "common/LogCapture.h"

#include "base/Memory.h"
#include "math/Transform.h"

using namespace world_test;
using test_common::logOf;

namespace {

class NodeChurnTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			// the counters are the engine allocator's
			ASSERT_EQ(Memory::init(),1);
		}
		void TearDown() override {
			engine.world->clear();
			if(dir.size()) {
				std::string command = "rm -rf '" + dir + "'";
				(void)system(command.c_str());
			}
			WorldFixture::TearDown();
		}
		// a world whose script holds the given functions
		void loadWorld(const std::string &script) {
			if(dir.empty()) {
				char d[] = "/tmp/velmora-node-churn-XXXXXX";
				ASSERT_NE(mkdtemp(d),nullptr);
				dir = d;
			}
			std::string base = dir + "/churn";
			std::ofstream(base + ".cpp") << "int init() { return 1; }\n" << script;
			std::ofstream(base + ".world") << "<world version=\"1.09\"/>\n";
			int loaded = 0;
			std::string log = logOf([&] { loaded = engine.world->loadWorld(base.c_str()); });
			ASSERT_EQ(loaded,1) << log;
			ASSERT_EQ(log.find("rror"),std::string::npos) << log;
		}
		void frames(int n) {
			for(int i = 0; i < n; i++) {
				engine.frame++;
				engine.world->update();
			}
		}
		// the bytes and blocks that the second and third span of frames add
		// after a first one warms the pools and lists up
		static long long nodeChurn_usage() {
			struct mallinfo2 info = mallinfo2();
			return (long long)info.uordblks + (long long)info.hblkhd + Memory::getMemoryUsage();
		}
		void expectFlat(const std::string &what,const std::function<void()> &span) {
			std::string log = logOf(span);
			long long usage = nodeChurn_usage();
			int blocks = Memory::getNumAllocations();
			log += logOf(span);
			long long usage1 = nodeChurn_usage();
			int blocks1 = Memory::getNumAllocations();
			log += logOf(span);
			EXPECT_EQ(usage1 - usage,0) << what;
			EXPECT_EQ(nodeChurn_usage() - usage1,0) << what;
			EXPECT_EQ(blocks1 - blocks,0) << what;
			EXPECT_EQ(Memory::getNumAllocations() - blocks1,0) << what;
			EXPECT_EQ(log.find("rror"),std::string::npos) << what << ": " << log;
			EXPECT_EQ(Node::getNumInstances(),0) << what;
		}
		std::string dir;
};

} // namespace

TEST_F(NodeChurnTest,WorldScriptsMakeAndDeleteNodesInFlatMemory) {
	// each row is one cycle of the world script's update, run 100 times a
	// frame
	const char *cycles[] = {
		"NodeDummy n = new NodeDummy(); delete n;",
		"NodeDummy n = new NodeDummy(); n.setName(\"shot\"); n.setData(\"x\"); delete n;",
		"ObjectDummy n = new ObjectDummy(); n.setWorldTransform(translate(vec3(i,0.0f,0.0f))); delete n;",
		"ObjectDummy n = new ObjectDummy(); BodyRigid b = new BodyRigid(n); ShapeBox s = new ShapeBox(b,vec3(1.0f)); n.setWorldTransform(translate(vec3(i,0.0f,0.0f))); delete n;",
		"ObjectDummy n = new ObjectDummy(); BodyRigid b = new BodyRigid(n); ShapeBox s = new ShapeBox(b,vec3(1.0f)); delete s; delete b; delete n;",
		"ObjectDummy o0 = new ObjectDummy(); ObjectDummy o1 = new ObjectDummy(); JointBall j = new JointBall(new BodyRigid(o0),new BodyRigid(o1)); delete j; delete o0; delete o1;",
		"NodeDummy n = new NodeDummy(); engine.editor.addNode(n); engine.editor.removeNode(n);",
		"NodeDummy n = new NodeDummy(); engine.world.addUpdateNode(n); delete n;",
		"WorldTrigger t = new WorldTrigger(vec3(2.0f)); t.setWorldTransform(translate(vec3(i,0.0f,0.0f))); delete t;",
	};
	for(const char *cycle : cycles) {
		loadWorld(std::string("int update() {\n\tfor(int i = 0; i < 100; i++) { ") + cycle + " }\n\treturn 1;\n}\n");
		expectFlat(cycle,[&] { frames(50); });
		engine.world->clear();
	}
}

TEST_F(NodeChurnTest,NodesOfEveryTypeMadeInCxxLeaveNothingBehind) {
	loadWorld("int update() { return 1; }\n");
	for(int type = 0; type < Node::NUM_NODES; type++) {
		// a reference node needs a node file to load
		if(type == Node::NODE_REFERENCE) continue;
		expectFlat(Node::getTypeName(type),[&] {
			for(int frame = 0; frame < 50; frame++) {
				for(int i = 0; i < 20; i++) {
					Node *node = Node::createNode(type);
					ASSERT_NE(node,nullptr);
					node->setWorldTransform(translate(vec3((float)i,(float)(frame % 7),0.0f)));
					engine.world->addUpdateNode(node);
					delete node;
				}
				frames(1);
			}
		});
	}
}

// The world's per-frame update without a loaded world: it runs no script and
// updates no node, yet it forgets the nodes deleted since the last frame.

#include <gtest/gtest.h>

#include <vector>

#include "WorldFixture.h"
#include "world/NodeDummy.h"

namespace {

using namespace world_test;

class WorldUpdateTest : public WorldFixture { };

} // namespace

// nodes made and deleted every frame (a system script's, say) leave neither
// the removed-node set nor the update list growing, and the list keeps its
// live nodes, once each
TEST_F(WorldUpdateTest, NodesDeletedWithoutAWorldAreForgotten) {
	NodeDummy kept;
	for(int frame = 0; frame < 3; frame++) {
		SCOPED_TRACE(frame);
		engine.frame++;
		// all alive at once, so that no address is reused before the update
		std::vector<Node*> dead;
		for(int i = 0; i < 8; i++) dead.push_back(new NodeDummy());
		for(Node *node : dead) engine.world->addUpdateNode(node);
		engine.world->addUpdateNode(&kept);
		engine.world->addUpdateNode(&kept);
		for(Node *node : dead) delete node;
		engine.world->update();
		for(Node *node : dead) EXPECT_EQ(engine.world->isRemovedNode(node),0);
		ASSERT_EQ(engine.world->getNumUpdateNodes(),1);
		EXPECT_EQ(engine.world->getUpdateNode(0),&kept);
	}
}

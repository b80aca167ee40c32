// Expression nodes: each node owns its compiled expression, replaces it
// with the text and removes it when it goes; the per-frame run.

#include <gtest/gtest.h>

#include <string>

#include "world/WorldFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/EngineExpression.h"
#include "script/Interpreter.h"
#include "world/nodes/WorldExpression.h"

using namespace world_test;

namespace {

class WorldExpressionTest : public WorldFixture {
	protected:
		void SetUp() override {
			WorldFixture::SetUp();
			saved = Interpreter::get();
			engine.expression = new EngineExpression();
		}
		void TearDown() override {
			delete engine.expression;
			engine.expression = nullptr;
			Interpreter::set(saved);
			WorldFixture::TearDown();
		}
		// whether the evaluator still knows the id: a removed one is reported
		bool known(int id) {
			std::string log = test_common::logOf([&] { engine.expression->runExpression(id); });
			return log.empty();
		}
		Interpreter *saved = nullptr;
};

} // namespace

TEST_F(WorldExpressionTest,EachNodeOwnsItsExpression) {
	WorldExpression *node = new WorldExpression("1 + 2");
	int first = node->getExpressionID();
	ASSERT_GE(first,0);
	EXPECT_TRUE(known(first));
	WorldExpression *copy = node->clone();
	int second = copy->getExpressionID();
	ASSERT_GE(second,0);
	EXPECT_NE(first,second);
	delete copy;
	EXPECT_FALSE(known(second));
	EXPECT_TRUE(known(first));
	// a new text replaces the old compiled one; an empty one leaves none
	EXPECT_EQ(node->setExpression("3"),1);
	EXPECT_FALSE(known(first));
	int third = node->getExpressionID();
	EXPECT_EQ(node->setExpression(""),0);
	EXPECT_EQ(node->getExpressionID(),-1);
	EXPECT_FALSE(known(third));
	// one that does not compile registers nothing and the node runs nothing
	std::string log = test_common::logOf([&] { EXPECT_EQ(node->setExpression("1 +"),0); });
	EXPECT_FALSE(log.empty());
	engine.frame++;
	EXPECT_TRUE(test_common::logOf([&] { node->update(0.1f); }).empty());
	delete node;
}

TEST_F(WorldExpressionTest,RunsOncePerFrameAndPersists) {
	WorldExpression node("2 * 3");
	engine.frame++;
	std::string log = test_common::logOf([&] { node.update(0.1f); node.update(0.1f); });
	EXPECT_TRUE(log.empty()) << log;
	EXPECT_EQ(engine.expression->getNode(),nullptr);
	node.setRadius(2.0f);
	Xml xml("node");
	ASSERT_EQ(node.saveWorld(&xml),1);
	WorldExpression loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	EXPECT_STREQ(loaded.getExpression(),"2 * 3");
	EXPECT_EQ(loaded.getRadius(),2.0f);
	EXPECT_GE(loaded.getExpressionID(),0);
	Buffer blob;
	ASSERT_EQ(node.saveState(blob),1);
	blob.seekSet(0);
	WorldExpression restored;
	ASSERT_EQ(restored.restoreState(blob),1);
	EXPECT_STREQ(restored.getExpression(),"2 * 3");
	Xml plain("node");
	WorldExpression empty;
	ASSERT_EQ(empty.saveWorld(&plain),1);
	EXPECT_EQ(plain.isChild("radius") + plain.isChild("expression"),0);
}

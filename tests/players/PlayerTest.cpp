// The camera node: its lens bounds, the view following the node, the world
// file elements and the node factory's "PlayerDummy".

#include <gtest/gtest.h>

#include <memory>

#include "base/Xml.h"
#include "math/Transform.h"
#include "players/Player.h"

namespace {

// Checks the camera node's lens, view and world elements through PlayerDummy. The lens setters
// rebuild the projection, while the node's world transform becomes the inverse modelview and the
// modelview is its inverse. Matrices are compared element by element within 1e-5, because they are
// reached by different float calculations.
bool playerSame(const mat4 &a,const mat4 &b) {
	for(int i = 0; i < 16; i++) {
		if(fabsf(a.mat[i] - b.mat[i]) > 1e-5f) return false;
	}
	return true;
}

}

TEST(PlayerTest, LensIsBoundedAndRebuildsTheProjection) {
	PlayerDummy player;
	EXPECT_TRUE(playerSame(player.getProjection(),perspective(60.0f,1.0f,0.1f,10000.0f)));
	struct Case { float fov, znear, zfar, want_fov, want_znear, want_zfar; };
	const Case cases[] = {
		{ 200.0f, 0.5f, 100.0f, 180.0f, 0.5f, 100.0f },
		{ -5.0f, -1.0f, -2.0f, 0.0f, 0.0f, 0.0f },
		{ 45.0f, 0.2f, 50.0f, 45.0f, 0.2f, 50.0f },
		{ NAN, NAN, NAN, 0.0f, 0.0f, 0.0f },
	};
	// The field of view is held to 0..180 and the planes to 0 or more, with NaN ending as 0. One
	// player takes all the rows.
	for(const Case &c : cases) {
		player.setFov(c.fov);
		player.setZNear(c.znear);
		player.setZFar(c.zfar);
		EXPECT_EQ(player.getFov(),c.want_fov);
		EXPECT_EQ(player.getZNear(),c.want_znear);
		EXPECT_EQ(player.getZFar(),c.want_zfar);
	}
	// A valid lens after the NaN row shows that nothing of the bad values stays in the projection.
	player.setFov(45.0f);
	player.setZNear(0.2f);
	player.setZFar(50.0f);
	EXPECT_TRUE(playerSame(player.getProjection(),perspective(45.0f,1.0f,0.2f,50.0f)));
	// a projection set directly stays until the lens changes
	player.setProjection(mat4_identity);
	player.setWorldTransform(translate(1.0f,2.0f,3.0f));
	EXPECT_TRUE(playerSame(player.getProjection(),mat4_identity));
	// The field of view is already 45, so even setting an equal value rebuilds the projection and
	// replaces the identity.
	player.setFov(45.0f);
	EXPECT_TRUE(playerSame(player.getProjection(),perspective(45.0f,1.0f,0.2f,50.0f)));
}

TEST(PlayerTest, ViewFollowsTheNode) {
	PlayerDummy player;
	mat4 m = translate(1.0f,2.0f,3.0f) * rotateX(30.0f);
	player.setModelview(translate(5.0f,0.0f,0.0f));
	// Setting the modelview works the other way round: a view moved by +5 puts the camera at -5.
	EXPECT_TRUE(playerSame(player.getIModelview(),translate(-5.0f,0.0f,0.0f)));
	player.setWorldTransform(m);
	EXPECT_TRUE(playerSame(player.getIModelview(),m));
	mat4 im;
	inverse(im,m);
	EXPECT_TRUE(playerSame(player.getModelview(),im));
}

TEST(PlayerTest, WorldElements) {
	PlayerDummy fresh;
	Xml empty("node");
	ASSERT_EQ(fresh.saveWorld(&empty),1);
	// A lens left at its defaults and an empty material list write no elements.
	for(const char *name : { "fov", "znear", "zfar", "materials" }) EXPECT_FALSE(empty.isChild(name)) << name;
	
	Xml xml("node");
	xml.addChild("fov")->setFloatData(75.0f);
	xml.addChild("znear")->setFloatData(0.5f);
	xml.addChild("zfar")->setFloatData(200.0f);
	xml.addChild("materials")->setData("post_a,post_b");
	std::unique_ptr<Node> node(Node::createNode("PlayerDummy"));
	ASSERT_NE(node,nullptr);
	// The factory returns a plain Node, so both the type id and the cast are checked before the
	// camera's own elements are loaded.
	EXPECT_EQ(node->getType(),(int)Node::PLAYER_DUMMY);
	Player *player = dynamic_cast<Player*>(node.get());
	ASSERT_NE(player,nullptr);
	ASSERT_EQ(player->loadWorld(&xml),1);
	EXPECT_EQ(player->getFov(),75.0f);
	EXPECT_EQ(player->getZNear(),0.5f);
	EXPECT_EQ(player->getZFar(),200.0f);
	EXPECT_STREQ(player->getMaterials(),"post_a,post_b");
	EXPECT_TRUE(playerSame(player->getProjection(),perspective(75.0f,1.0f,0.5f,200.0f)));
	
	std::unique_ptr<Node> copy(player->clone());
	Player *cloned = dynamic_cast<Player*>(copy.get());
	ASSERT_NE(cloned,nullptr);
	// Saving the clone instead of the loaded player tests the copying and the writing together.
	Xml saved("node");
	ASSERT_EQ(cloned->saveWorld(&saved),1);
	EXPECT_FLOAT_EQ(saved.getChild("fov")->getFloatData(),75.0f);
	EXPECT_FLOAT_EQ(saved.getChild("zfar")->getFloatData(),200.0f);
	EXPECT_EQ(saved.getChild("materials")->getData(),"post_a,post_b");
}

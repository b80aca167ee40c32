// Bone nodes: following a bone of the skinned mesh object that is the
// parent, looking it up again when the parent changes, and holding still
// under anything else.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "world/WorldFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "mesh/MeshSkinned.h"
#include "objects/ObjectMeshSkinned.h"
#include "render/RenderManager.h"
#include "render/null/NULLRenderManager.h"
#include "world/NodeDummy.h"
#include "world/nodes/WorldTransformBone.h"

using namespace world_test;

namespace {

class WorldTransformBoneTest : public WorldFixture {
	protected:
		// a skinned mesh file with bones "root" and "hand", shared by name
		void SetUp() override {
			WorldFixture::SetUp();
			manager = new NULLRenderManager();
			engine.render_manager = manager;
			char name[] = "/tmp/velmora-bone-XXXXXX";
			ASSERT_NE(mkdtemp(name),nullptr);
			folder = name;
			MeshSkinned mesh;
			mesh.addBone("root",-1);
			mesh.addBone("hand",0);
			MeshSkinned::Frame frames[2];
			mesh.addFrame(frames);
			ASSERT_EQ(mesh.save((folder + "/bones.smesh").c_str()),1);
		}
		void TearDown() override {
			delete manager;
			engine.render_manager = nullptr;
			std::string cmd = "rm -rf '" + folder + "'";
			if(system(cmd.c_str()) != 0) { }
			WorldFixture::TearDown();
		}
		// a skinned object of that mesh, its hand placed at x in its own instance
		ObjectMeshSkinned *makeSkinned(float x) {
			ObjectMeshSkinned *object = new ObjectMeshSkinned((folder + "/bones.smesh").c_str());
			// the pose settles first; the override then lasts until the next blend
			object->getBoneTransform(1);
			object->setBoneTransform(1,translate(x,0.0f,0.0f));
			return object;
		}
		NULLRenderManager *manager = nullptr;
		std::string folder;
		void step(WorldTransformBone &node) {
			engine.frame++;
			node.update(0.1f);
		}
};

} // namespace

TEST_F(WorldTransformBoneTest,FollowsTheBoneOfItsParent) {
	ObjectMeshSkinned *first = makeSkinned(2.0f);
	ObjectMeshSkinned *second = makeSkinned(5.0f);
	ASSERT_EQ(first->findBone("hand"),1);
	ASSERT_FLOAT_EQ(first->getBoneTransform(1)[12],2.0f);
	WorldTransformBone *node = new WorldTransformBone("hand");
	first->addChild(node);
	step(*node);
	EXPECT_FLOAT_EQ(node->getTransform()[12],2.0f);
	// a new parent: the same bone name in the new mesh from the next update
	second->addChild(node);
	step(*node);
	EXPECT_FLOAT_EQ(node->getTransform()[12],5.0f);
	// a bone the mesh does not have, or a parent that is no skinned mesh: no move
	node->setBone("foot");
	node->setTransform(translate(7.0f,0.0f,0.0f));
	step(*node);
	EXPECT_FLOAT_EQ(node->getTransform()[12],7.0f);
	NodeDummy *dummy = new NodeDummy();
	node->setBone("hand");
	dummy->addChild(node);
	step(*node);
	EXPECT_FLOAT_EQ(node->getTransform()[12],7.0f);
	// the parent goes: the node holds still
	second->addChild(node);
	step(*node);
	EXPECT_FLOAT_EQ(node->getTransform()[12],5.0f);
	delete second;
	step(*node);
	EXPECT_FLOAT_EQ(node->getTransform()[12],5.0f);
	delete node;
	delete dummy;
	delete first;
}

TEST_F(WorldTransformBoneTest,KeysStatesAndCopies) {
	WorldTransformBone node("hand");
	node.setRadius(0.25f);
	Xml xml("node");
	ASSERT_EQ(node.saveWorld(&xml),1);
	WorldTransformBone loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	EXPECT_STREQ(loaded.getBone(),"hand");
	EXPECT_EQ(loaded.getRadius(),0.25f);
	Buffer blob;
	ASSERT_EQ(node.saveState(blob),1);
	blob.seekSet(0);
	WorldTransformBone restored;
	ASSERT_EQ(restored.restoreState(blob),1);
	EXPECT_STREQ(restored.getBone(),"hand");
	WorldTransformBone *copy = node.clone();
	EXPECT_STREQ(copy->getBone(),"hand");
	EXPECT_EQ(copy->getRadius(),0.25f);
	delete copy;
	Xml plain("node");
	WorldTransformBone empty;
	ASSERT_EQ(empty.saveWorld(&plain),1);
	EXPECT_EQ(plain.isChild("radius") + plain.isChild("bone"),0);
	Buffer cut;
	cut.writeUChar(1);
	cut.seekSet(0);
	EXPECT_FALSE(test_common::logOf([&] { EXPECT_EQ(restored.restoreState(cut),0); }).empty());
}

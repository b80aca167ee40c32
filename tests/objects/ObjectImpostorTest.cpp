// Impostor records: when a picture is stale, the projected size, the quad in
// its atlas tile, and batched drawing of the chain by atlas through the one
// shared streamed mesh.

#include <gtest/gtest.h>

#include <vector>

#include "ObjectMeshFixture.h"

#include "math/Transform.h"
#include "mesh/MeshDynamic.h"
#include "objects/ObjectImpostor.h"

using namespace objects_test;

namespace {

typedef ObjectMeshFixture ObjectImpostorTest;

} // namespace

TEST_F(ObjectImpostorTest,NeedsAnUpdateWhenNewTurnedOrResized) {
	const vec3 ahead(0,0,1);
	struct Case { const char *name; int texture; vec3 direction; int size; int B; int expected; };
	const std::vector<Case> cases = {
		{ "new", -1, ahead, 64, 64, 1 },
		{ "unchanged", 0, ahead, 64, 64, 0 },
		{ "moved: direction zero", 0, vec3(0,0,0), 64, 64, 1 },
		{ "turned 5 degrees", 0, vec3(0,sinf(5.0f * 0.0174533f),cosf(5.0f * 0.0174533f)), 64, 64, 0 },
		{ "turned 9 degrees", 0, vec3(0,sinf(9.0f * 0.0174533f),cosf(9.0f * 0.0174533f)), 64, 64, 1 },
		{ "96 is half of 64 away", 0, ahead, 64, 96, 0 },
		{ "97", 0, ahead, 64, 97, 1 },
		{ "40", 0, ahead, 64, 40, 1 },
		{ "43", 0, ahead, 64, 43, 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectImpostor impostor;
		impostor.setTexture(c.texture);
		impostor.setDirection(c.direction);
		impostor.setSize(c.size);
		EXPECT_EQ(impostor.needUpdate(ahead,c.B),c.expected);
		impostor.setTexture(-1);
	}
	// without a renderer the whole check asks for a new picture only for a new record
	ObjectImpostor impostor;
	EXPECT_EQ(impostor.needUpdate(),1);
	EXPECT_EQ(impostor.getTexture(),-1);
	EXPECT_EQ(impostor.getPosition(),-1);
	EXPECT_EQ(impostor.getRenderFrame(),-1);
	EXPECT_EQ(impostor.frame,-1);
}

TEST_F(ObjectImpostorTest,ProjectedSizeAndQuad) {
	// a camera 10 units back looking down -z with a 90 degree view, 512 high
	mat4 projection = perspective(90.0f,1.0f,0.1f,100.0f);
	mat4 modelview = translate(0.0f,0.0f,-10.0f);
	int B = ObjectImpostor::getProjectedSize(modelview,projection * modelview,vec3(0,0,0),1.0f,512);
	// the radius covers a tenth of the half height: 2 x 256 / 10 pixels
	EXPECT_NEAR(B,51,1);
	vec3 dir = ObjectImpostor::getDirection(vec3(0,0,10),vec3(0,0,0));
	EXPECT_NEAR(dir.z,1.0f,1e-6f);
	EXPECT_EQ(ObjectImpostor::getDirection(vec3(1,1,1),vec3(1,1,1)).length2(),0.0f);
	
	ObjectImpostor impostor;
	impostor.setPosition(5);
	impostor.setQuad(vec3(10,0,0),2.0f,vec3(1,0,0),vec3(0,1,0),4);
	const float expected[4][5] = {
		{ 12, 2, 0, 0.5f, 0.5f },
		{ 8, 2, 0, 0.25f, 0.5f },
		{ 8, -2, 0, 0.25f, 0.25f },
		{ 12, -2, 0, 0.5f, 0.25f },
	};
	for(int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		const ObjectImpostor::Vertex &v = impostor.getVertex(i);
		for(int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(v.xyz[k],expected[i][k]);
		EXPECT_FLOAT_EQ(v.st[0],expected[i][3]);
		EXPECT_FLOAT_EQ(v.st[1],expected[i][4]);
	}
}

TEST_F(ObjectImpostorTest,ChainsDrawByAtlas) {
	std::vector<ObjectImpostor*> chain;
	for(int texture : { 3, 3, 3, 5, 5 }) {
		ObjectImpostor *impostor = new ObjectImpostor();
		impostor->setTexture(texture);
		if(!chain.empty()) chain.back()->setNext(impostor);
		chain.push_back(impostor);
	}
	std::vector<int> counts;
	for(size_t i = 0; i < chain.size();) {
		int n = chain[i]->render();
		counts.push_back(n);
		i += n;
	}
	EXPECT_EQ(counts,std::vector<int>({ 3, 2 }));
	EXPECT_EQ(render->getNumImpostors(),5);
	EXPECT_EQ(render->getNumDips(),2);
	// one shared mesh of quads, two triangles each
	RenderManagedPtr<MeshDynamic> shared = manager->createMeshDynamic(1,"object_impostor");
	MeshDynamic *mesh = shared.get();
	ASSERT_NE(mesh,nullptr);
	EXPECT_EQ(mesh->getNumVertex(),8);
	EXPECT_EQ(mesh->getNumIndices(),12);
	EXPECT_EQ(mesh->getVertexSize(),20);
	EXPECT_EQ(mesh->getIndices()[6],4);
	for(ObjectImpostor *impostor : chain) {
		impostor->setTexture(-1);
		delete impostor;
	}
}

TEST_F(ObjectImpostorTest,FullBatchesDrawFirst) {
	RenderManagedPtr<MeshDynamic> shared = manager->createMeshDynamic(1,"object_impostor");
	MeshDynamic *mesh = shared.get();
	ObjectImpostor head;
	ASSERT_EQ(head.render(),1);
	ASSERT_EQ(render->getNumDips(),1);
	mesh->clearVertex();
	mesh->clearIndices();
	mesh->addVertexArray(8196);
	mesh->addQuads(2049);
	head.create_mesh(&head,mesh);
	EXPECT_EQ(render->getNumDips(),2);
	EXPECT_EQ(mesh->getNumVertex(),4);
	EXPECT_EQ(mesh->getNumIndices(),6);
	// at the limit it still appends
	mesh->addVertexArray(8188);
	head.create_mesh(&head,mesh);
	EXPECT_EQ(render->getNumDips(),2);
	EXPECT_EQ(mesh->getNumVertex(),8196);
}

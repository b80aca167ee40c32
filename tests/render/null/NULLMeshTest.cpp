// The do-nothing meshes: the factory's mesh slots, dynamic meshes that draw
// nothing, and skinned meshes that keep their CPU side.

#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "engine/Engine.h"
#include "render/null/NULLMesh.h"
#include "render/null/NULLRenderManager.h"

// Asks NULLRenderManager for each kind of mesh and checks its class and that drawing returns 0.
// The test changes the global engine registry, taking the console out and putting its own manager
// in, so the saved copy must be put back at the end.
TEST(NULLMeshTest, FactoryMakesTheDoNothingMeshes) {
	EngineRegistry saved = engine;
	engine.console = nullptr;
	NULLRenderManager *manager = new NULLRenderManager();
	engine.render_manager = manager;
	
	Mesh *mesh = manager->createMesh();
	EXPECT_NE(dynamic_cast<NULLMesh*>(mesh),nullptr);
	EXPECT_EQ(mesh->getNumSurfaces(),0);
	delete mesh;
	
	static const MeshDynamic::Attribute attributes[] = { { 0, MeshDynamic::TYPE_FLOAT, 3, 0 } };
	NULLMeshDynamic formatted(1,attributes,1);
	// Three floats of 4 bytes at offset 0 give 12.
	EXPECT_EQ(formatted.getVertexSize(),12);
	
	for(int mode : { 0, 1 }) {
		MeshDynamic *dynamic = manager->createMeshDynamic(mode);
		ASSERT_NE(dynamic_cast<NULLMeshDynamic*>(dynamic),nullptr);
		dynamic->bind();
		dynamic->flushSurface();
		EXPECT_EQ(dynamic->renderSurface(),0);
		EXPECT_EQ(dynamic->renderInstancedSurface(4),0);
		EXPECT_EQ(dynamic->renderSurface(0,3),0);
		EXPECT_EQ(dynamic->renderInstancedSurface(0,3,4),0);
		dynamic->unbind();
		dynamic->destroy();
		delete dynamic;
	}
	
	RenderManagedPtr<MeshSkinned> skinned = manager->createMeshSkinned("missing.smesh");
	MeshSkinned *s = nullptr;
	// The file is tried inside get(), so the log is captured here and not around
	// createMeshSkinned().
	std::string log = test_common::logOf([&] { s = skinned.get(); });
	EXPECT_NE(log.find("can't open \"missing.smesh\" file"),std::string::npos) << log;
	ASSERT_NE(dynamic_cast<NULLMeshSkinned*>(s),nullptr);
	s->setNumInstances(3);
	EXPECT_EQ(s->getNumInstances(),3);
	// The handle is emptied while the manager that made it still exists.
	skinned = RenderManagedPtr<MeshSkinned>();
	
	delete manager;
	engine = saved;
}

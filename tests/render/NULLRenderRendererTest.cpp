// The do-nothing frame renderer: made by the do-nothing root with its post
// process and scene, reserving the sorts' scratch for its life.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "render/RenderScene.h"
#include "render/RenderSort.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderPostProcess.h"
#include "render/null/NULLRenderRenderer.h"

namespace {

// Builds a do-nothing root by hand, checks the parts its renderer carries, then follows the static
// scratch arrays of the sorts from reserved to freed as the root is deleted.
TEST(NULLRenderRendererTest, RootMakesRendererPostProcessAndScratch) {
	// The engine-wide pointer is put back at the end, so later tests find it as it was.
	Render *saved = engine.render;
	NULLRender *render = new NULLRender();
	RenderRenderer *renderer = render->getRenderer();
	ASSERT_NE(dynamic_cast<NULLRenderRenderer*>(renderer), nullptr);
	EXPECT_NE(dynamic_cast<NULLRenderPostProcess*>(renderer->getPostProcess()), nullptr);
	ASSERT_NE(renderer->getScene(), nullptr);
	EXPECT_EQ(renderer->getScene()->getNumLights(), 0);
	EXPECT_EQ(renderer->isReflection(), 0);
	renderer->destroy();
	
	// Checked after destroy(), which must leave the scratch reserved; a larger capacity passes
	// too.
	EXPECT_GE(LightCompare::compares.getCapacity(), 128);
	EXPECT_GE(LightProbCompare::pointers.getCapacity(), 128);
	EXPECT_GE(SurfaceShaderCompare::compares.getCapacity(), 1024);
	EXPECT_GE(SurfaceTransparentCompare::pointers.getCapacity(), 1024);
	EXPECT_GE(DecalShaderCompare::compares.getCapacity(), 1024);
	
	delete render;
	engine.render = saved;
	// Zero capacity, not just zero size, shows that the storage itself was released.
	EXPECT_EQ(LightCompare::compares.getCapacity(), 0) << "freed with the renderer";
	EXPECT_EQ(SurfaceShaderCompare::pointers.getCapacity(), 0);
	EXPECT_EQ(DecalShaderCompare::pointers.getCapacity(), 0);
}

} // namespace

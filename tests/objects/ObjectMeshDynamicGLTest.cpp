// Dynamic mesh objects on the OpenGL back end under the tests' own X server:
// three chained surfaces of three objects sharing one mesh and material go
// out as one instanced draw.

#include <gtest/gtest.h>

#include "ObjectMeshFixture.h"

#include "objects/ObjectMeshDynamic.h"
#include "render/opengl/GLMeshDynamic.h"
#include "render/opengl/GLTestUtil.h"
#include "render/opengl/GLWrapper.h"

using namespace objects_test;

namespace {

// the do-nothing manager, but dynamic meshes of the OpenGL back end
class GLDynamicManager : public NULLRenderManager {
	protected:
		MeshDynamic *create_meshdynamic(int mode) const override { return new GLMeshDynamic(mode); }
};

class ObjectMeshDynamicGLTest : public gl_test::GLContextTest {
	protected:
		void SetUp() override {
			gl_test::GLContextTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			saved = engine;
			engine.editor = nullptr;
			render = new TestRender();
			render->instancing = 1;
			engine.render = render;
			manager = new GLDynamicManager();
			engine.render_manager = manager;
		}
		void TearDown() override {
			if(manager) {
				delete manager;
				delete render;
				engine = saved;
			}
			gl_test::GLContextTest::TearDown();
		}
		EngineRegistry saved;
		TestRender *render = nullptr;
		GLDynamicManager *manager = nullptr;
};

} // namespace

TEST_F(ObjectMeshDynamicGLTest,ThreeSharedSurfacesDrawInOneCall) {
	ObjectMeshDynamic *a = new ObjectMeshDynamic();
	a->addQuads(1);
	for(int i = 0; i < 4; i++) {
		a->addVertex(vec3((float)(i == 1 || i == 2),(float)(i >= 2),0.0f));
		a->addNormal(vec3(0.0f,0.0f,1.0f));
	}
	a->flush();
	ObjectMeshDynamic *b = static_cast<ObjectMeshDynamic*>(a->clone());
	ObjectMeshDynamic *c = static_cast<ObjectMeshDynamic*>(a->clone());
	Material *material = reinterpret_cast<Material*>(0x10);
	Chain chain;
	chain.add(a,0,material);
	chain.add(b,0,material);
	chain.add(c,0,material);
	gl_test::CallCounter<decltype(glDrawElementsInstanced)> instanced(glDrawElementsInstanced);
	gl_test::CallCounter<decltype(glDrawRangeElements)> ranges(glDrawRangeElements);
	EXPECT_EQ(a->render(0,chain.records[0]),3);
	EXPECT_EQ(instanced.count + ranges.count,1);
	EXPECT_EQ(render->getNumSurfaces(),3);
	EXPECT_EQ(render->getNumDips(),1);
	EXPECT_EQ(render->getNumTriangles(),6);
	delete a;
	delete b;
	delete c;
}

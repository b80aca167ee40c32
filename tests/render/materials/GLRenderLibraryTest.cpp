// The engine's own material library on the real driver: it loads, every
// material the renderer names is there, and every shader it lists builds.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "MaterialTestUtil.h"
#include "render/renderer/RenderRenderer.h"
#include "render/opengl/GLShader.h"
#include "render/opengl/GLTestUtil.h"

namespace {

class GLManager : public NULLRenderManager {
	protected:
		Shader *create_shader() const override { return new GLShader(); }
};

class GLRenderLibraryTest : public gl_test::GLContextTest {
	protected:
		void SetUp() override {
			gl_test::GLContextTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			saved = engine;
			engine.render = nullptr;
			engine.render_manager = new GLManager();
			engine.material_manager = new MaterialManager();
			// stage files are named from the data root
			ASSERT_EQ(getcwd(cwd,sizeof(cwd)) != nullptr,true);
			ASSERT_EQ(chdir((std::string(VELMORA_TEST_SOURCE_DIR) + "/data").c_str()),0);
		}
		void TearDown() override {
			if(engine.material_manager) {
				delete engine.material_manager;
				delete engine.render_manager;
				EngineRegistry keep = saved;
				keep.console = engine.console;
				engine = keep;
				if(chdir(cwd) != 0) ADD_FAILURE() << cwd;
			}
			gl_test::GLContextTest::TearDown();
		}
		EngineRegistry saved;
		char cwd[4096];
};

} // namespace

TEST_F(GLRenderLibraryTest,EveryShaderOfTheLibraryBuilds) {
	MaterialManager *manager = engine.material_manager;
	std::string log = material_test::logOf([&]() { ASSERT_EQ(manager->load("core/materials/render.mat"),1); });
	EXPECT_EQ(log.find("error"),std::string::npos) << log;
	int library = manager->findMaterialLibrary("render_copy");
	ASSERT_GE(library,0);
	ASSERT_GT(manager->getNumMaterials(library),0);
	for(int i = 0; i < manager->getNumMaterials(library); i++) {
		Material *material = manager->getMaterial(library,i);
		SCOPED_TRACE(material->getName());
		int built = 0;
		for(int pass = 0; pass <= RENDER_PASS_POST; pass++) {
			Shader *shader = nullptr;
			log = material_test::logOf([&]() { shader = material->getShader(pass); });
			EXPECT_EQ(log.find("can't compile"),std::string::npos) << pass << "\n" << log;
			EXPECT_EQ(log.find("error"),std::string::npos) << pass << "\n" << log;
			if(shader) {
				EXPECT_NE(static_cast<GLShader*>(shader)->getProgramID(),0u);
				built++;
			}
		}
		EXPECT_GT(built,0);
	}
}

TEST_F(GLRenderLibraryTest,HoldsTheMaterialsOfThePostStage) {
	MaterialManager *manager = engine.material_manager;
	ASSERT_EQ(manager->load("core/materials/render.mat"),1);
	for(const char *name : { "render_composite", "render_copy", "render_fade", "render_glow_sample", "render_glow_hblur", "render_glow_vblur" }) {
		SCOPED_TRACE(name);
		Material *material = manager->findMaterial(name);
		ASSERT_NE(material,nullptr);
		EXPECT_NE(material->getShader(RENDER_PASS_POST),nullptr);
	}
	// the glow state picks its own program
	Material *composite = manager->findMaterial("render_composite");
	Shader *plain = composite->getShader(RENDER_PASS_POST);
	int glow = composite->findState("glow");
	ASSERT_GE(glow,0);
	composite->setState(glow,1);
	Shader *glowing = composite->getShader(RENDER_PASS_POST);
	ASSERT_NE(glowing,nullptr);
	EXPECT_NE(glowing,plain);
}

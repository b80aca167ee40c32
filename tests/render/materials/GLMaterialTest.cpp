// Materials on the real driver: a program builds from the tiny library's
// files, and a pair that does not link reports the compile message.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "MaterialTestUtil.h"
#include "render/opengl/GLShader.h"
#include "render/opengl/GLTestUtil.h"

namespace {

class GLMaterialGLManager : public NULLRenderManager {
	protected:
		Shader *create_shader() const override { return new GLShader(); }
};

class GLMaterialTest : public gl_test::GLContextTest {
	protected:
		void SetUp() override {
			gl_test::GLContextTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			saved = engine;
			engine.render = nullptr;
			engine.render_manager = new GLMaterialGLManager();
			engine.material_manager = new MaterialManager();
			// stage files are named relative to the library
			ASSERT_EQ(getcwd(cwd,sizeof(cwd)) != nullptr,true);
			ASSERT_EQ(chdir(material_test::data("").c_str()),0);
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

TEST_F(GLMaterialTest,ProgramsBuildAndLinkFailuresAreReported) {
	MaterialManager *manager = engine.material_manager;
	ASSERT_EQ(manager->load("tiny.mat"),1);
	Material *tiny = manager->findMaterial("tiny");
	Material *broken = manager->findMaterial("broken");
	ASSERT_TRUE(tiny && broken);
	
	Shader *shader = nullptr;
	std::string log = material_test::logOf([&]() { shader = tiny->getShader(4); });
	ASSERT_NE(shader,nullptr) << log;
	EXPECT_NE(static_cast<GLShader*>(shader)->getProgramID(),0u);
	EXPECT_EQ(log.find("can't compile"),std::string::npos) << log;
	
	log = material_test::logOf([&]() { broken->getShader(4); });
	EXPECT_NE(log.find("Material::create_shader(): can't compile \"broken.vert\" vertex shader\ndefines: \n"),std::string::npos) << log;
	EXPECT_NE(log.find("Material::create_shader(): can't compile \"broken.frag\" fragment shader\ndefines: \n"),std::string::npos) << log;
	
	// the loading screen walk over real programs: the broken one is
	// reported again
	log = material_test::logOf([&]() { manager->reloadShaders(); });
	EXPECT_NE(log.find("Material::create_shader(): can't compile \"broken.frag\" fragment shader\n"),std::string::npos) << log;
	EXPECT_EQ(tiny->getShader(4),shader);
}

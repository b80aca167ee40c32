// The OpenGL frame renderer and post-process stage through the recording
// double: the transform attributes, the lens pass's shared point buffer and
// the fallbacks; the point buffer also on the real driver.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLTestUtil.h"
#include "../../common/LogCapture.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "render/null/NULLRenderManager.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLRenderPostProcess.h"
#include "render/opengl/GLRenderRenderer.h"
#include "render/opengl/GLWrapper.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "world/lights/LightWorld.h"
#include "render/RenderState.h"
#include "math/Transform.h"
#include "render/opengl/GLShader.h"
#include "render/opengl/GLTexture.h"
#include "render/opengl/GLTextureRender.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "gui/widgets/WidgetSpriteShader.h"
#include "image/Image.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLGui.h"

#include <string.h>
#include <unistd.h>

extern ConsoleVariableClamp<int> gl_render_use_pseudo_transform;
extern ConsoleVariableClamp<int> gl_render_use_arb_geometry_shader4;
extern ConsoleVariableClamp<int> gl_render_use_arb_blend_func_extended;
extern ConsoleVariableClamp<int> render_dof;

using namespace gl_test;

namespace {

// reaches the protected lens pass without a downcast: the member pointer
// names the stage's own function
class TestPostProcess : public GLRenderPostProcess {
	public:
		static void points(GLRenderPostProcess *post,int width,int height) {
			(post->*(&TestPostProcess::render_dof_points))(width,height);
		}
};

class GLRenderRendererTest : public testing::Test {
	protected:
		void SetUp() override {
			saved = engine;
			engine.console = nullptr;
			engine.app = nullptr;
			engine.world = nullptr;
			engine.render = nullptr;
			engine.material_manager = nullptr;
			manager = new NULLRenderManager();
			engine.render_manager = manager;
			proc = dlglXGetProcAddressARB;
			dlglXGetProcAddressARB = [](const GLubyte*) -> GLProcAddress { return nullptr; };
			dlglGetString = [](GLenum name) -> const GLubyte* {
				switch(name) {
					case GL_VENDOR: return (const GLubyte*)"Fake vendor";
					case GL_RENDERER: return (const GLubyte*)"Fake renderer";
					case GL_VERSION: return (const GLubyte*)"4.5 Fake";
					case GL_EXTENSIONS: return (const GLubyte*)"";
					case GL_SHADING_LANGUAGE_VERSION: return (const GLubyte*)"4.50";
				}
				return nullptr;
			};
			limits();
			pseudo = gl_render_use_pseudo_transform.get();
			geometry = gl_render_use_arb_geometry_shader4.get();
			blend = gl_render_use_arb_blend_func_extended.get();
			dof = render_dof.get();
		}
		void TearDown() override {
			drop();
			dlglXGetProcAddressARB = proc;
			delete manager;
			gl_render_use_pseudo_transform.set(pseudo);
			gl_render_use_arb_geometry_shader4.set(geometry);
			gl_render_use_arb_blend_func_extended.set(blend);
			render_dof.set(dof);
			EngineRegistry keep = saved;
			engine = keep;
		}
		
		static void limits() {
			dlglGetIntegerv = [](GLenum name,GLint *value) {
				*value = 0;
				if(name == GL_MAX_TEXTURE_SIZE) *value = 4096;
				if(name == GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS) *value = 32;
				if(name == GL_MAX_DRAW_BUFFERS) *value = 8;
			};
		}
		// GLExt resolves the later entry points anew: a second recorder
		// puts the fakes back over them
		GLRender *make() {
			EXPECT_EQ(GLExt::init(),1);
			inner.reset(new Recorder());
			limits();
			glVertexAttrib4fv = [](GLuint index,const GLfloat *v) {
				char buffer[128];
				snprintf(buffer,sizeof(buffer),"glVertexAttrib4fv %u %g %g %g %g",index,v[0],v[1],v[2],v[3]);
				FakeGL::current->log(buffer);
			};
			glDisableVertexAttribArray = [](GLuint index) { FakeGL::current->log("glDisableVertexAttribArray " + std::to_string(index)); };
			render = newRender<GLRender>();
			engine.render = render;
			gl().calls.clear();
			return render;
		}
		void drop() {
			delete render;
			render = nullptr;
			engine.render = nullptr;
			inner.reset();
			// the outer recorder's fakes log again
			FakeGL::current = &recorder.gl;
			GLExt::shutdown();
		}
		FakeGL &gl() { return inner->gl; }
		static std::string output(const std::function<void()> &f) {
			fflush(stdout);
			fflush(stderr);
			testing::internal::CaptureStdout();
			testing::internal::CaptureStderr();
			f();
			fflush(stdout);
			fflush(stderr);
			std::string out = testing::internal::GetCapturedStdout();
			return out + testing::internal::GetCapturedStderr();
		}
		GLRenderPostProcess *post() {
			return static_cast<GLRenderPostProcess*>(render->getRenderer()->getPostProcess());
		}
		
		Recorder recorder;
		std::unique_ptr<Recorder> inner;
		EngineRegistry saved;
		NULLRenderManager *manager = nullptr;
		GLRender *render = nullptr;
		GLProcAddress (*proc)(const GLubyte*) = nullptr;
		int pseudo = 1;
		int geometry = 1;
		int blend = 1;
		int dof = 0;
};

} // namespace

/*
 */
TEST_F(GLRenderRendererTest, RootMakesTheOpenGLRendererAndPostProcess) {
	make();
	ASSERT_NE(dynamic_cast<GLRenderRenderer*>(render->getRenderer()),nullptr);
	EXPECT_NE(dynamic_cast<GLRenderPostProcess*>(render->getRenderer()->getPostProcess()),nullptr);
	EXPECT_EQ(post()->getNumPoints(),0);
}

TEST_F(GLRenderRendererTest, TransformRowsGoToAttributesOnlyWithPseudoTransform) {
	const vec4 rows[3] = { vec4(1,2,3,4), vec4(5,6,7,8), vec4(9,10,11,12) };
	struct Case { int pseudo; const vec4 *transform; std::vector<std::string> calls; };
	const Case cases[] = {
		{ 1, rows, { "glVertexAttrib4fv 13 1 2 3 4", "glVertexAttrib4fv 14 5 6 7 8", "glVertexAttrib4fv 15 9 10 11 12" } },
		{ 1, nullptr, { } },
		{ 0, rows, { } },
	};
	for(const Case &c : cases) {
		gl_render_use_pseudo_transform.set(c.pseudo);
		make();
		render->getRenderer()->set_shader_transform_parameter(c.transform);
		EXPECT_EQ(gl().find("glVertexAttrib"),c.calls) << "pseudo " << c.pseudo;
		drop();
	}
}

/* 1280x720 lens case: the lens pass is quarter size, 320x180 points, and
 * counts two triangles per point in one draw call.
 */
TEST_F(GLRenderRendererTest, LensPointsShareOneGrowingBuffer) {
	make();
	int triangles = render->getNumTriangles();
	int dips = render->getNumDips();
	TestPostProcess::points(post(),320,180);
	EXPECT_EQ(gl().find("glGenBuffers").size(),1u);
	EXPECT_EQ(gl().find("glBufferData"),std::vector<std::string>{ "glBufferData " + std::to_string(GL_ARRAY_BUFFER) + " 230400 " + std::to_string(GL_STATIC_DRAW) });
	EXPECT_EQ(gl().find("glVertexAttribPointer"),std::vector<std::string>{ "glVertexAttribPointer 0 1 " + std::to_string(GL_FLOAT) + " 0 4 0" });
	EXPECT_EQ(gl().find("glDrawArrays"),std::vector<std::string>{ "glDrawArrays " + std::to_string(GL_POINTS) + " 0 57600" });
	EXPECT_EQ(gl().find("glDisableVertexAttribArray"),std::vector<std::string>{ "glDisableVertexAttribArray 0" });
	EXPECT_EQ(render->getNumTriangles() - triangles,320 * 180 * 2);
	EXPECT_EQ(render->getNumDips() - dips,1);
	
	// same size: nothing allocated; smaller: the buffer stays; larger: once
	gl().calls.clear();
	TestPostProcess::points(post(),320,180);
	TestPostProcess::points(post(),100,100);
	EXPECT_TRUE(gl().find("glGenBuffers").empty());
	EXPECT_TRUE(gl().find("glBufferData").empty());
	EXPECT_EQ(post()->getNumPoints(),57600);
	TestPostProcess::points(post(),480,270);
	TestPostProcess::points(post(),480,270);
	EXPECT_EQ(gl().find("glBufferData").size(),1u);
	EXPECT_EQ(post()->getNumPoints(),480 * 270);
	
	// a lost context: the name is forgotten, not deleted, and made anew
	gl().calls.clear();
	render->destroy();
	EXPECT_TRUE(gl().find("glDeleteBuffers").empty());
	EXPECT_EQ(post()->getNumPoints(),0);
	TestPostProcess::points(post(),320,180);
	EXPECT_EQ(gl().find("glGenBuffers").size(),1u);
	EXPECT_EQ(gl().find("glBufferData").size(),1u);
	
	// the live buffer is deleted with the stage
	gl().calls.clear();
	delete render;
	render = nullptr;
	engine.render = nullptr;
	EXPECT_EQ(gl().find("glDeleteBuffers").size(),1u);
}

/* Lens blur looks for its materials only with geometry stages and
 * render_dof 2; without them (none exist here) it draws nothing, leaves the
 * result as it was and switches to the Gaussian blur. Scattering looks only
 * with dual-source blending, and turns itself off without its material.
 */
TEST_F(GLRenderRendererTest, LensAndScatteringNeedTheirFeaturesAndMaterials) {
	struct Case { int dof, geometry, blend; bool lens, dual; };
	const Case cases[] = {
		{ 2, 1, 1, true, true },
		{ 1, 1, 0, false, false },
		{ 2, 0, 1, false, true },
	};
	Console console;
	engine.console = &console;
	for(const Case &c : cases) {
		render_dof.set(c.dof);
		gl_render_use_arb_geometry_shader4.set(c.geometry);
		gl_render_use_arb_blend_func_extended.set(c.blend);
		make();
		Texture *result = reinterpret_cast<Texture*>(&gl());
		std::string dof_log = output([&]() { post()->renderDOF(nullptr,nullptr,result); });
		std::string scattering_log = output([&]() { post()->renderScattering(nullptr,nullptr,nullptr); });
		// the lens falls back to the Gaussian blur, the base blur to none
		EXPECT_NE(dof_log.find("can't find \"render_dof_sample\" material"),std::string::npos) << dof_log;
		EXPECT_EQ(dof_log.find("render_dof 1 && render_restart") != std::string::npos,c.lens) << dof_log;
		EXPECT_EQ(dof_log.find("render_dof 0 && render_restart") != std::string::npos,!c.lens) << dof_log;
		// both scattering paths need the one material
		EXPECT_NE(scattering_log.find("can't find \"render_scattering_sample\" material"),std::string::npos) << scattering_log;
		EXPECT_NE(scattering_log.find("render_scattering 0 && render_restart"),std::string::npos) << scattering_log;
		EXPECT_EQ(result,reinterpret_cast<Texture*>(&gl()));
		EXPECT_TRUE(gl().calls.empty());
		drop();
	}
	engine.console = nullptr;
}

/* On the driver: the buffer holds four bytes a point and survives a lost
 * context only as a forgotten name.
 */
#ifndef GL_BUFFER_SIZE
#define GL_BUFFER_SIZE 0x8764
#endif

class GLRenderPostProcessDriverTest : public GLContextTest { };

TEST_F(GLRenderPostProcessDriverTest, LensPointsDrawFromARealBuffer) {
	EngineRegistry saved = engine;
	engine.console = nullptr;
	engine.render_manager = nullptr;
	GLRender *render = nullptr;
	std::string out = test_common::logOf([&] { render = new GLRender(); });
	engine.render = render;
	GLRenderPostProcess *post = static_cast<GLRenderPostProcess*>(render->getRenderer()->getPostProcess());
	TestPostProcess::points(post,320,180);
	TestPostProcess::points(post,160,90);
	GLint size = 0;
	glGetBufferParameteriv(GL_ARRAY_BUFFER,GL_BUFFER_SIZE,&size);
	EXPECT_EQ(size,320 * 180 * 4);
	TestPostProcess::points(post,480,270);
	glGetBufferParameteriv(GL_ARRAY_BUFFER,GL_BUFFER_SIZE,&size);
	EXPECT_EQ(size,480 * 270 * 4);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
	glBindBuffer(GL_ARRAY_BUFFER,0);
	delete render;
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
	engine = saved;
}

/* The whole lens pass on the driver with a 1280x720 viewport: sample at
 * 640x360, one point per pixel of 320x180 added up, the average into the
 * 320x180 result, without an OpenGL error.
 */
class GLLensManager : public NULLRenderManager {
	protected:
		Shader *create_shader() const override { return new GLShader(); }
		Texture *create_texture() const override { return new GLTexture(); }
		TextureRender *create_texturerender() const override { return new GLTextureRender(); }
};

// a scratch folder with the stage files and a library, the manager of
// real textures and programs, and a renderer root on the driver
class GLPostDriverTest : public GLContextTest {
	protected:
		void SetUp() override {
			GLContextTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			saved = engine;
			engine.console = nullptr;
			char name[] = "/tmp/velmora_post_XXXXXX";
			ASSERT_NE(mkdtemp(name),nullptr);
			dir = name;
			write("post.vert","attribute vec4 s_attribute_0;\nvoid main() { gl_Position = s_attribute_0; }\n");
			write("post.frag","void main() { gl_FragColor = vec4(0.25); }\n");
			// stage files are found from the working folder
			ASSERT_NE(getcwd(cwd,sizeof(cwd)),nullptr);
			ASSERT_EQ(chdir(dir.c_str()),0);
			engine.render_manager = &manager;
			engine.material_manager = &materials;
			dof = render_dof.get();
			active = true;
		}
		void TearDown() override {
			if(active) {
				test_common::logOf([&] { delete render; });
				render_dof.set(dof);
				engine = saved;
				if(chdir(cwd) != 0) ADD_FAILURE() << cwd;
				std::string cmd = "rm -rf '" + dir + "'";
				if(system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
			}
			GLContextTest::TearDown();
		}
		void write(const char *name,const std::string &text) {
			FILE *file = fopen((dir + "/" + name).c_str(),"wb");
			ASSERT_NE(file,nullptr);
			fputs(text.c_str(),file);
			fclose(file);
		}
		// post materials with their procedural inputs and parameters
		std::string load(const std::string &elements) {
			write("post.mat","<materials version=\"1.05\">\n" + elements + "</materials>\n");
			return test_common::logOf([&] { EXPECT_EQ(materials.load("post.mat"),1); });
		}
		static std::string material(const char *name,const std::string &inside) {
			return std::string("<material name=\"") + name + "\"><shader pass=\"post\" vertex=\"post.vert\" fragment=\"post.frag\"/>" + inside + "</material>\n";
		}
		std::string make() {
			std::string out = test_common::logOf([&] { render = new GLRender(); });
			engine.render = render;
			return out;
		}
		GLRenderPostProcess *post() { return static_cast<GLRenderPostProcess*>(render->getRenderer()->getPostProcess()); }
		
		EngineRegistry saved;
		std::string dir;
		char cwd[4096];
		GLLensManager manager;
		MaterialManager materials;
		GLRender *render = nullptr;
		int dof = 0;
		bool active = false;
};

TEST_F(GLPostDriverTest, LensDepthOfFieldOn1280x720) {
	std::string out = load(
		material("render_dof_sample","<texture name=\"screen\" type=\"procedural\"/><texture name=\"deferred\" type=\"procedural\"/>"
			"<parameter name=\"focal_distance\">0 0 0 0</parameter>") +
		material("render_dof_lens","<texture name=\"color\" type=\"procedural\"/><parameter name=\"blur_radius\">0 0 0 0</parameter>") +
		material("render_dof_average","<texture name=\"color\" type=\"procedural\"/>"));
	render_dof.set(2);
	out += make();
	render->setDOFBlurRadius(1.5f);
	GLExt::setViewport(0,0,1280,720);
	int triangles = render->getNumTriangles();
	Texture *result = nullptr;
	out += test_common::logOf([&] { post()->renderDOF(nullptr,nullptr,result); });
	EXPECT_EQ(out.find("can't"),std::string::npos) << out;
	EXPECT_NE(result,nullptr) << out;
	if(result) {
		EXPECT_EQ(result->getWidth(),320);
		EXPECT_EQ(result->getHeight(),180);
	}
	EXPECT_EQ(post()->getNumPoints(),320 * 180);
	EXPECT_EQ(render->getNumTriangles() - triangles,320 * 180 * 2 + 2) << "the points, the sample and the average";
	for(int i = 0; i < Render::NUM_POOLS; i++) {
		if(strcmp(Render::getPoolName(i),"DOF textures:") == 0) { EXPECT_EQ(render->getPoolSize(i),2) << "640x360 and 320x180"; }
	}
	Material *lens = materials.findMaterial("render_dof_lens");
	EXPECT_TRUE(lens->getParameter(lens->findParameter("blur_radius")) == vec4(3.0f,3.0f,3.0f,3.0f));
	EXPECT_EQ(render->getRenderer()->getNumSavedStates(),0);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

/* Dual-source scattering is one draw on a plain window; blending is off and
 * the camera back afterwards.
 */
TEST_F(GLPostDriverTest, DualSourceScatteringDrawsOnce) {
	std::string out = load(material("render_scattering_sample","<texture name=\"deferred\" type=\"procedural\"/>"
		"<parameter name=\"greenstein\">0 0 0 0</parameter>"));
	out += make();
	if(render->getARBBlendFuncExtended() == 0) GTEST_SKIP() << "no dual-source blending";
	render->getRenderer()->setProjection(perspective(60.0f,1.0f,0.1f,100.0f));
	render->getRenderer()->setModelview(mat4_identity);
	LightWorld sun;
	int dips = render->getNumDips();
	out += test_common::logOf([&] { post()->renderScattering(&sun,nullptr,nullptr); });
	EXPECT_EQ(out.find("can't"),std::string::npos) << out;
	EXPECT_EQ(render->getNumDips() - dips,1);
	EXPECT_EQ(render->getState()->getBlendSrcFunc(),0);
	Material *m = materials.findMaterial("render_scattering_sample");
	EXPECT_NE(m->getParameter(m->findParameter("greenstein")).x,0.0f);
	EXPECT_EQ(render->getRenderer()->getNumSavedStates(),0);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

/* One whole frame on the driver: the composite's colour reaches the window,
 * every pooled buffer goes back and OpenGL reports no error.
 */
TEST_F(GLPostDriverTest, WorldFrameReachesTheWindow) {
	write("composite.frag","void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
	std::string out = load(
		"<material name=\"render_composite\"><shader pass=\"post\" vertex=\"post.vert\" fragment=\"composite.frag\"/>"
		"<texture name=\"screen\" type=\"procedural\"/><texture name=\"deferred\" type=\"procedural\"/>"
		"<texture name=\"auxiliary\" type=\"procedural\"/><texture name=\"refraction\" type=\"procedural\"/>"
		"<texture name=\"glow\" type=\"procedural\"/><texture name=\"dof\" type=\"procedural\"/>"
		"<texture name=\"luminance\" type=\"procedural\"/><texture name=\"bright\" type=\"procedural\"/>"
		"<texture name=\"color\" type=\"procedural\"/></material>\n"
		"<material name=\"render_query\"><shader pass=\"deferred\" vertex=\"post.vert\" fragment=\"post.frag\"/></material>\n");
	out += make();
	int width = render->getState()->getWidth();
	int height = render->getState()->getHeight();
	ASSERT_GT(width,0);
	RenderRenderer *renderer = render->getRenderer();
	renderer->setProjection(perspective(60.0f,(float)width / (float)height,0.1f,100.0f));
	renderer->setModelview(mat4_identity);
	// the window starts blue: green can only come from the composite
	dlglClearColor(0.0f,0.0f,1.0f,1.0f);
	dlglClear(GL_COLOR_BUFFER_BIT);
	out += test_common::logOf([&] {
		render->beginFrame();
		renderer->beginFrame();
		EXPECT_EQ(renderer->renderWorld("",1),1);
		renderer->endFrame();
	});
	// effects without their materials switch themselves off; the frame goes on
	EXPECT_EQ(out.find("\"render_composite\""),std::string::npos) << out;
	EXPECT_EQ(out.find("render_query"),std::string::npos) << out;
	EXPECT_EQ(out.find("OpenGL error"),std::string::npos) << out;
	EXPECT_EQ(renderer->getNumSavedStates(),0);
	Pixel p = readPixel(width / 2,height / 2);
	EXPECT_EQ(p.r,0);
	EXPECT_EQ(p.g,255);
	EXPECT_EQ(p.b,0);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
	test_common::logOf([&] { render->endFrame(); });
}

/* A shader sprite draws its quads through the renderer's binding of its
 * material, so the post shader gets the view's parameters (the viewport, an
 * identity modelview) and the material's own, besides the GUI's matrix.
 */
TEST_F(GLPostDriverTest, ShaderSpriteGetsTheRenderersParameters) {
	write("sprite.vert","attribute vec4 s_attribute_0;\nuniform mat4 s_modelviewprojection;\n"
		"void main() { gl_Position = s_modelviewprojection * s_attribute_0; }\n");
	write("sprite.frag","uniform vec4 s_viewport;\nuniform mat4 s_modelview;\nuniform vec4 tint;\n"
		"void main() { gl_FragColor = vec4(s_viewport.x / 640.0 * tint.x, s_viewport.y / 480.0, s_modelview[3][3], 1.0); }\n");
	std::string out = load("<material name=\"sprite_view\"><shader pass=\"post\" vertex=\"sprite.vert\" fragment=\"sprite.frag\"/>"
		"<parameter name=\"tint\" shared=\"1\">1 1 1 1</parameter></material>\n");
	out += make();
	Material *material = materials.findMaterial("sprite_view");
	ASSERT_NE(material,nullptr) << out;
	GLGui gui((std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/").c_str());
	gui.setSize(320,240);
	Image image;
	ASSERT_TRUE(image.create2D(8,8));
	WidgetSpriteShader sprite(&gui);
	sprite.setImage(image);
	sprite.setWidth(64);
	sprite.setHeight(64);
	sprite.setMaterial(material);
	gui.addChild(&sprite,GUI_ALIGN_LEFT | GUI_ALIGN_TOP);
	GLExt::setViewport(0,0,320,240);
	dlglClearColor(0.0f,0.0f,0.0f,1.0f);
	dlglClear(GL_COLOR_BUFFER_BIT);
	out += test_common::logOf([&] {
		gui.update(0.05f);
		gui.enable(320,240);
		gui.render(-100,-100,0,0);
		gui.disable();
	});
	gui.removeChild(&sprite);
	EXPECT_EQ(out.find("can't"),std::string::npos) << out;
	EXPECT_EQ(render->getRenderer()->getNumSavedStates(),0);
	Pixel p = readPixel(sprite.getPositionX() + 32,240 - 1 - (sprite.getPositionY() + 32));
	EXPECT_NEAR(p.r,128,2);
	EXPECT_NEAR(p.g,128,2);
	EXPECT_EQ(p.b,255);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

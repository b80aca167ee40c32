// The OpenGL renderer root and its state cache through the recording
// double: version and extension checks, toggles, shader defines, the formats
// of the render targets, the calls the state cache sends, and the program
// instruction limits with and without the program query.

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <functional>

#include <string>
#include <vector>

#include "GLTestUtil.h"
#include "engine/Engine.h"
#include "render/RenderVariables.h"
#include "render/Texture.h"
#include "render/TextureRender.h"
#include "render/null/NULLAppWindow.h"
#include "render/null/NULLRenderManager.h"
#include "render/null/NULLTexture.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLRenderState.h"
#include "render/opengl/GLTexture.h"
#include "render/opengl/GLWrapper.h"

// Process-wide toggles defined with the renderer. TearDown() does not touch them, so a test that
// sets one has to put it back itself.
extern ConsoleVariableClamp<int> gl_render_use_arb_texture_array;
extern ConsoleVariableClamp<int> gl_render_use_arb_uniform_buffer_object;
extern ConsoleVariableClamp<int> gl_render_use_arb_transform_feedback;
extern ConsoleVariableClamp<int> gl_render_use_arb_texture_multisample;

using namespace gl_test;

namespace {

// What the fake driver answers lives in globals because the fake entry points are lambdas without
// captures: only those convert to plain function pointers, and they cannot reach the fixture's
// members. A test sets these before make(), as the renderer reads them while it starts.
const char *fake_version = "4.5 Fake";
const char *fake_extensions = "";
int fake_units = 32;
// the shading language, the profile mask and the context flags the fake
// driver reports
const char *glRenderFakeShading = "4.50";
int glRenderFakeProfile = 0;
int glRenderFakeFlags = 0;

// %g keeps six significant digits, so logged floats read like 0.947811 or 167.669, and whole
// numbers come out without a decimal point.
std::string glRenderStr(double v) {
	char buf[64];
	snprintf(buf,sizeof(buf),"%g",v);
	return buf;
}

// Makes the renderer's internal create functions callable from the tests, and lets a test pick the
// processor family after construction, so one renderer can be walked through several families.
class TestGLRender : public GLRender {
	public:
		void setGPU(int id) { gpu_name = id; }
		using GLRender::create_deferred_texture;
		using GLRender::create_deferred_texturerender;
		using GLRender::create_deferred_light_texture;
		using GLRender::create_screen_ldr_texture;
		using GLRender::create_screen_texturerender;
		using GLRender::create_transparent_texture;
		using GLRender::create_impostor_texture;
		using GLRender::create_dof_texture;
		using GLRender::create_shadow_depth_world_texture;
		using GLRender::create_shadow_color_world_texturerender;
		using GLRender::get_texture_size;
};

// The order of use is: SetUp() installs the fake entry points, the test sets the strings and
// limits, then make() starts GLExt and the renderer on them. TearDown() takes all of it down in
// reverse, whether or not the test got as far as a renderer.
class GLRenderTest : public testing::Test {
	protected:
		void SetUp() override {
			// The whole registry is copied before the pointers are cleared, so TearDown() can hand
			// later tests the engine as it was.
			saved = engine;
			engine.console = nullptr;
			engine.app = nullptr;
			engine.world = nullptr;
			engine.render = nullptr;
			manager = new NULLRenderManager();
			engine.render_manager = manager;
			proc = dlglXGetProcAddressARB;
			// A resolver that knows no entry point: whatever is looked up through it comes out
			// null instead of reaching a real driver.
			dlglXGetProcAddressARB = [](const GLubyte*) -> GLProcAddress { return nullptr; };
			install();
			fake_units = 32;
		}
		void TearDown() override {
			// The renderer goes first, while the render manager and the fake entry points are
			// still there. Deleting null does nothing, so a test may delete the renderer itself as
			// long as it also clears the pointer.
			delete render;
			render = nullptr;
			delete window;
			GLExt::shutdown();
			dlglXGetProcAddressARB = proc;
			delete manager;
			EngineRegistry keep = saved;
			engine = keep;
			// The strings outlive the fixture object, so they are reset here; fake_units is reset
			// in SetUp() instead.
			fake_version = "4.5 Fake";
			fake_extensions = "";
			glRenderFakeShading = "4.50";
			glRenderFakeProfile = 0;
			glRenderFakeFlags = 0;
		}
		
		void install() {
			dlglGetString = [](GLenum name) -> const GLubyte* {
				switch(name) {
					case GL_VENDOR: return (const GLubyte*)"Fake vendor";
					case GL_RENDERER: return (const GLubyte*)"Fake renderer";
					case GL_VERSION: return (const GLubyte*)fake_version;
					case GL_EXTENSIONS: return (const GLubyte*)fake_extensions;
					case GL_SHADING_LANGUAGE_VERSION: return (const GLubyte*)glRenderFakeShading;
				}
				return nullptr;
			};
			// The value is zeroed first, so a query not listed here reads as 0 and not as whatever
			// the caller had in the variable.
			dlglGetIntegerv = [](GLenum name,GLint *value) {
				*value = 0;
				if(name == GL_CONTEXT_PROFILE_MASK) *value = glRenderFakeProfile;
				if(name == GL_CONTEXT_FLAGS) *value = glRenderFakeFlags;
				if(name == GL_MAX_TEXTURE_SIZE) *value = 4096;
				if(name == GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS) *value = fake_units;
				if(name == GL_MAX_DRAW_BUFFERS) *value = 8;
			};
			// From here on the fakes write each call as one line of text into the current
			// recorder, with enumerants as decimal numbers; the expectations compare those lines
			// literally.
			dlglFinish = []() { FakeGL::current->log("glFinish"); };
			dlglPolygonOffset = [](GLfloat factor,GLfloat units) { FakeGL::current->log("glPolygonOffset " + glRenderStr(factor) + " " + glRenderStr(units)); };
			dlglScissor = [](GLint x,GLint y,GLsizei w,GLsizei h) {
				FakeGL::current->log("glScissor " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h));
			};
			dlglBindTexture = [](GLenum target,GLuint id) { FakeGL::current->log("glBindTexture " + std::to_string(target) + " " + std::to_string(id)); };
		}
		// GLExt keeps the strings it read and resolves the later entry
		// points anew: the fakes of those go in afterwards
		void init() {
			// ASSERT_EQ compiles only in a function returning void, so the check stands here and
			// not in make(), which returns the renderer.
			ASSERT_EQ(GLExt::init(),1);
			// Logged relative to GL_TEXTURE0, so a test reads the plain unit index.
			glActiveTexture = [](GLenum unit) { FakeGL::current->log("glActiveTexture " + std::to_string(unit - GL_TEXTURE0)); };
			glBlendFuncSeparate = [](GLenum a,GLenum b,GLenum c,GLenum d) {
				FakeGL::current->log("glBlendFuncSeparate " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d));
			};
		}
		
		// dying: the driver ends the process, whose message goes out as it is
		TestGLRender *make(bool dying = false) {
			init();
			render = dying ? new TestGLRender() : newRender<TestGLRender>();
			engine.render = render;
			// Drops what the start itself sent, so a test sees only the calls it causes.
			recorder.gl.calls.clear();
			return render;
		}
		// the renderer gone and the strings forgotten, for the next make
		void unmake() {
			delete render;
			render = nullptr;
			engine.render = nullptr;
			GLExt::shutdown();
		}
		// Runs f and returns what it printed. The first flush keeps earlier buffered text out of
		// the capture, the second brings in what f left in the buffer.
		std::string output(std::function<void()> f) {
			fflush(stdout);
			testing::internal::CaptureStdout();
			f();
			fflush(stdout);
			return testing::internal::GetCapturedStdout();
		}
		static int count(const std::string &text,const std::string &part) {
			int ret = 0;
			// The search resumes one character after each hit, so overlapping hits count too: "aa"
			// is found twice in "aaa".
			for(size_t at = text.find(part); at != std::string::npos; at = text.find(part,at + 1)) ret++;
			return ret;
		}
		
		Recorder recorder;
		EngineRegistry saved;
		NULLRenderManager *manager = nullptr;
		// Owned by the fixture, like the manager and the window. The registry's render pointer
		// only refers to it, so both are cleared together when a test deletes the renderer midway.
		TestGLRender *render = nullptr;
		NULLAppWindow *window = nullptr;
		GLProcAddress (*proc)(const GLubyte*) = nullptr;
};

} // namespace

/*
 */
TEST_F(GLRenderTest, VersionImpliesTheRequiredExtensions) {
	fake_version = "3.3 Fake";
	std::string out = output([&] { make(); });
	// The extension string is empty here, so all 17 are found through the version number alone.
	EXPECT_EQ(count(out,"Found required"),17) << out;
	// The line end in the pattern pins the whole name; a longer name starting the same way would
	// not count.
	EXPECT_EQ(count(out,"Found required GL_ARB_shader_object\n"),1);
	EXPECT_NE(out.find("OpenGL version:  3.3 Fake"),std::string::npos);
	EXPECT_NE(out.find("Maximum texture size:  4096"),std::string::npos);
	EXPECT_EQ(render->getAPI(),API_OPENGL);
	EXPECT_EQ(render->getMaxTextureUnits(),32);
	// 3.3 implies arrays and geometry stages, not tessellation
	EXPECT_EQ(render->hasARBTextureArray(),1);
	EXPECT_EQ(render->hasARBGeometryShader4(),1);
	EXPECT_EQ(render->hasARBTessellationShader(),0);
	// Sizes are capped at the 4096 the fake driver reports: 8192 is cut to it, 512 passes
	// unchanged.
	EXPECT_EQ(render->get_texture_size(8192),4096);
	EXPECT_EQ(render->get_texture_size(512),512);
}

TEST_F(GLRenderTest, MissingRequiredExtensionEndsTheProcess) {
	fake_version = "2.1 Fake";
	// The death test runs make() in a child process, so the parent's render pointer stays null and
	// TearDown() has no renderer to delete.
	EXPECT_DEATH(make(true),"required extension GL_ARB_map_buffer_range is not supported");
}

/* The shaders are written for the shading language 1.50 of a compatibility
 * context: a driver below it, or a core or forward-compatible context, ends
 * the start with a message naming what is missing, after the required
 * extensions; the version alone decides nothing.
 */
TEST_F(GLRenderTest, DriverTheShadersCannotRunOnEndsTheProcess) {
	struct Case {
		const char *version;
		const char *extensions;
		const char *shading;
		int profile;
		int flags;
		const char *message;
	};
	// Each row fails for one message. In the profile column 1 is the core bit and 2 the
	// compatibility bit; in the flags column 1 is the forward-compatible bit. The row with both
	// set expects the core message, so the profile is judged before the flags. A 3.1 context has
	// no profile mask, which is why GL_ARB_compatibility decides there.
	const Case cases[] = {
		{ "3.1 Fake", "GL_EXT_texture_swizzle GL_ARB_compatibility", "1.40", 0, 0, "required shading language 1.50 is not supported, the driver has 1.40" },
		{ "3.0 Fake", "GL_EXT_texture_swizzle", "1.30", 0, 0, "required shading language 1.50 is not supported, the driver has 1.30" },
		{ "4.5 Fake", "", "1.3", 0, 0, "required shading language 1.50 is not supported, the driver has 1.3" },
		{ "4.5 Fake", "", "", 0, 0, "required shading language 1.50 is not supported, the driver has none" },
		{ "3.3 Fake", "", "3.30", 1, 0, "required compatibility profile is not supported, the driver gave a core profile context" },
		{ "4.5 Fake", "", "4.50", 1, 1, "required compatibility profile is not supported, the driver gave a core profile context" },
		{ "3.0 Fake", "GL_EXT_texture_swizzle", "1.50", 0, 1, "required compatibility profile is not supported, the driver gave a forward-compatible context" },
		{ "3.1 Fake", "GL_EXT_texture_swizzle", "1.50", 0, 0, "required compatibility profile is not supported, the driver gave a 3.1 context without GL_ARB_compatibility" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(c.version) + " " + c.shading);
		fake_version = c.version;
		fake_extensions = c.extensions;
		glRenderFakeShading = c.shading;
		glRenderFakeProfile = c.profile;
		glRenderFakeFlags = c.flags;
		// The message is matched as a regular expression anywhere in the child's error output, so
		// a dot in it stands for any character. No unmake() is needed, since the parent built
		// nothing.
		EXPECT_DEATH(make(true),c.message);
	}
	// the least the shaders run on: compatibility 3.1, 3.2 and 4.5 with 1.50
	const Case runs[] = {
		{ "3.1 Fake", "GL_EXT_texture_swizzle GL_ARB_compatibility", "1.50", 0, 0, "" },
		{ "3.2 Fake", "GL_EXT_texture_swizzle", "1.50", 2, 0, "" },
		{ "4.5 Fake", "", "1.50", 2, 0, "" },
	};
	// The flags are not set in this loop: they keep the 0 of the last refused case. A row needing
	// other flags would have to assign them.
	for(const Case &c : runs) {
		SCOPED_TRACE(c.version);
		fake_version = c.version;
		fake_extensions = c.extensions;
		glRenderFakeShading = c.shading;
		glRenderFakeProfile = c.profile;
		std::string out = output([&] { make(); });
		EXPECT_EQ(count(out,"Found required"),17) << out;
		// The version string becomes a whole number, major times 100 plus minor: "1.50" gives 150.
		EXPECT_EQ(render->getShadingLanguage(),150);
		// GLExt would otherwise keep this case's strings and the next case would be judged by
		// them.
		unmake();
	}
}

/* Dual-source scattering is written in the shading language 3.30: below it
 * the extension alone does not bring it into use, nor its define.
 */
TEST_F(GLRenderTest, DualSourceBlendingNeedsItsShadingLanguage) {
	struct Case {
		const char *shading;
		int used;
	};
	// 3.20 is the nearest version below the limit and 3.30 the limit itself; the last row shows
	// that text after the number does not disturb the reading.
	for(const Case &c : { Case{ "1.50", 0 }, Case{ "3.20", 0 }, Case{ "3.30", 1 }, Case{ "4.60 Fake", 1 } }) {
		SCOPED_TRACE(c.shading);
		// The extension became core in 3.3. At 3.2 it has to come from the string, so only the
		// shading language differs between the cases.
		fake_version = "3.2 Fake";
		fake_extensions = "GL_EXT_texture_swizzle GL_ARB_blend_func_extended";
		glRenderFakeShading = c.shading;
		make();
		// The has... query tells what the driver offers, the get... query below what the renderer
		// uses; they part in the first two cases.
		EXPECT_EQ(render->hasARBBlendFuncExtended(),1);
		EXPECT_EQ(render->getARBBlendFuncExtended(),c.used);
		String defines;
		render->getShaderDefines(defines);
		EXPECT_EQ(std::string(defines.get()).find("USE_ARB_BLEND_FUNC_EXTENDED") != std::string::npos,c.used == 1) << defines.get();
		unmake();
	}
}

TEST_F(GLRenderTest, ExtensionNamesMatchAsSubstrings) {
	fake_extensions = "GL_ARB_texture_compression_rgtc";
	// No renderer is made: has_extension() is static and works from the strings GLExt read in
	// init().
	init();
	// This name is not listed itself; it is found as the beginning of the rgtc one.
	EXPECT_EQ(GLRender::has_extension("GL_ARB_texture_compression",0),1);
	EXPECT_EQ(GLRender::has_extension("GL_ARB_texture_compression_rgtc",0),1);
	// The same name twice: absent from the string it fails, and a 1 as second argument lets it
	// pass without being listed.
	EXPECT_EQ(GLRender::has_extension("GL_ARB_texture_rg",0),0);
	EXPECT_EQ(GLRender::has_extension("GL_ARB_texture_rg",1),1);
}

TEST_F(GLRenderTest, DefinesAndTogglesInEffect) {
	fake_extensions = "GL_EXT_Cg_shader";
	int ubo = gl_render_use_arb_uniform_buffer_object.get();
	// Set before make(), because the define checked below depends on the value the renderer starts
	// with.
	gl_render_use_arb_uniform_buffer_object.set(1);
	make();
	String defines;
	render->getShaderDefines(defines);
	std::string text = defines.get();
	// Only the end of the define string is compared, names and order alike; whatever precedes it
	// is left open.
	const std::string tail = ",OPENGL,USE_PSEUDO_INSTANCING,USE_PSEUDO_TRANSFORM,USE_ARB_BLEND_FUNC_EXTENDED,USE_ARB_UNIFORM_BUFFER_OBJECT,USE_ARB_SAMPLE_SHADING,USE_EXT_CG_SHADER,USE_ARB_TEXTURE_SNORM,USE_ARB_TEXTURE_MULTISAMPLE,HAS_ARB_DRAW_INSTANCED";
	// Without this check a shorter text would make the unsigned subtraction below wrap around.
	ASSERT_GE(text.size(),tail.size());
	EXPECT_EQ(text.substr(text.size() - tail.size()),tail) << text;
	// Masking and comparing with the same bits demands that all of them are set and leaves the
	// other flags open.
	EXPECT_EQ(render->getTextureFlags() & 0xE000004,0xE000004);
	EXPECT_EQ(render->getTextureClipmapFlags() & 0xF002,0xF002);
	
	// a toggle changed but never applied goes back at destruction
	gl_render_use_arb_texture_array.set(0);
	// The renderer goes by the value it last applied; a changed toggle reaches it only through
	// render_restart().
	EXPECT_EQ(render->getTextureArray(),1);
	// Deleted here and not in TearDown(), since the destructor's effect on the toggle is what is
	// checked next.
	delete render;
	render = nullptr;
	EXPECT_EQ(gl_render_use_arb_texture_array.get(),1);
	gl_render_use_arb_uniform_buffer_object.set(ubo);
}

TEST_F(GLRenderTest, TargetFormatsFollowTheRenderer) {
	make();
	struct Case {
		int gpu;
		int rgb10a2;
	};
	// Two families with RGB10A2, two older ones without, and an unknown one, which must fall back
	// to RGBA8. Only the screen texture follows this choice; the light and transparent textures
	// stay RGBA8 throughout.
	for(const Case &c : { Case{ NVIDIA_NV50, 1 }, Case{ ATI_R500, 1 }, Case{ NVIDIA_NV40, 0 }, Case{ ATI_R400, 0 }, Case{ GPU_UNKNOWN, 0 } }) {
		render->setGPU(c.gpu);
		EXPECT_EQ(render->hasRGB10A2(),c.rgb10a2) << c.gpu;
		Texture *screen = render->create_screen_ldr_texture(64,64);
		Texture *light = render->create_deferred_light_texture(64,64);
		Texture *transparent = render->create_transparent_texture(64,64);
		int colour = (c.rgb10a2) ? TEXTURE_FORMAT_RGB10A2 : TEXTURE_FORMAT_RGBA8;
		EXPECT_EQ(screen->getFormat(),colour);
		EXPECT_EQ(light->getFormat(),TEXTURE_FORMAT_RGBA8);
		EXPECT_EQ(transparent->getFormat(),TEXTURE_FORMAT_RGBA8);
		delete screen;
		delete light;
		delete transparent;
	}
	
	// four window samples: with texture multisampling and without; the
	// window comes after the renderer, and its Ffp takes over
	std::string log = test_common::logOf([&] { window = new NULLAppWindow(); });
	EXPECT_EQ(log,"Ffp::Ffp(): another instance exists, the new one replaces it\n");
	ASSERT_EQ(window->setVideoMode(640,480,APP_FLAG_MULTISAMPLE | APP_FLAG_MULTISAMPLE_4,0),1);
	ASSERT_EQ(window->getMultisample(),4);
	for(int use : { 1, 0 }) {
		gl_render_use_arb_texture_multisample.set(use);
		// Applies the toggle, so the targets created next are made under the new value.
		render->render_restart();
		Texture *deferred = render->create_deferred_texture(64,64);
		TextureRender *target = render->create_deferred_texturerender(64,64);
		TextureRender *screen = render->create_screen_texturerender(64,64);
		// The two values differ in the single bit 0x200000. For the deferred render target below
		// it is 0x1000, which the screen target carries either way, because it follows the
		// window's four samples and not the toggle.
		EXPECT_EQ(deferred->getFlags(),(use) ? 0x200870 : 0x870) << use;
		EXPECT_EQ(target->getFlags(),(use) ? 0x1100 : 0x100) << use;
		EXPECT_EQ(screen->getFlags() & TEXTURE_RENDER_MULTISAMPLE_MASK,0x1000) << use;
		delete deferred;
		delete target;
		delete screen;
	}
	gl_render_use_arb_texture_multisample.set(1);
	// Applying the toggle matters: destruction returns an unapplied one to its last applied value,
	// which would be the 0 of the loop's second pass.
	render->render_restart();
}

// Version 2.1 does not bring the required extensions by itself, so they are listed by name,
// without one for texture arrays. The depth texture then comes back null, while the colour target
// is still made with its four layers.
TEST_F(GLRenderTest, ArraysAbsentLeaveTheArrayShadowsOut) {
	fake_version = "2.1 Fake";
	fake_extensions = "GL_ARB_map_buffer_range GL_ARB_vertex_array_object GL_ARB_half_float_vertex GL_ARB_half_float_pixel GL_EXT_texture_swizzle "
		"GL_ARB_framebuffer_object GL_EXT_framebuffer_blit GL_EXT_framebuffer_multisample";
	make();
	EXPECT_EQ(render->hasARBTextureArray(),0);
	EXPECT_EQ(render->create_shadow_depth_world_texture(64),nullptr);
	TextureRender *target = render->create_shadow_color_world_texturerender(64);
	ASSERT_NE(target,nullptr);
	EXPECT_EQ(target->getNumLayers(),4);
	delete target;
}

/* A processor of no measured family (a software driver, a new one) offsets
 * the depth of a shadow map alike in 16-bit and 24-bit maps: the units
 * sent, each a step of the map's depth, stand 256 to 1. A 24-bit map once
 * took 1/12 of a 16-bit one's offset, and a lit floor shaded itself.
 */
TEST_F(GLRenderTest, UnknownProcessorOffsetsEveryDepthFormatAlike) {
	make();
	RenderState *state = render->getState();
	NULLTexture d16(4,4,TEXTURE_FORMAT_D16,0);
	NULLTexture d24(4,4,TEXTURE_FORMAT_D24,0);
	for(int gpu : { (int)GPU_UNKNOWN, (int)ATI_R300, (int)NVIDIA_NV30 }) {
		SCOPED_TRACE(gpu);
		render->setGPU(gpu);
		float units[2] = { 0.0f, 0.0f };
		Texture *targets[2] = { &d16, &d24 };
		for(int i = 0; i < 2; i++) {
			// The cache drops a setting it already holds, so each pass starts from zero to make
			// sure the next call is sent.
			state->setPolygonOffset(0.0f,0.0f,nullptr);
			recorder.gl.calls.clear();
			state->setPolygonOffset(2.0f,2.0f,targets[i]);
			std::vector<std::string> sent = recorder.gl.find("glPolygonOffset");
			ASSERT_EQ(sent.size(),1u);
			float factor = 0.0f;
			ASSERT_EQ(sscanf(sent[0].c_str(),"glPolygonOffset %f %f",&factor,&units[i]),2) << sent[0];
			EXPECT_FLOAT_EQ(factor,2.0f);
		}
		// An argument of 2 goes out as 1 unit for 16 bits and 256 for 24 bits. A step of the
		// 24-bit map is 2^24 / 2^16 = 256 times finer, so both shift the depth by the same amount.
		EXPECT_FLOAT_EQ(units[0],1.0f);
		EXPECT_FLOAT_EQ(units[1],units[0] * 256.0f);
	}
	state->setPolygonOffset(0.0f,0.0f,nullptr);
}

TEST_F(GLRenderTest, StateCacheSendsOnlyChanges) {
	make();
	// The offset sent is scaled by processor family, so the family is fixed before exact numbers
	// are compared.
	render->setGPU(NVIDIA_NV50);
	RenderState *state = render->getState();
	std::vector<std::string> &calls = recorder.gl.calls;
	
	state->setPolygonOffset(1.0f,1.0f,nullptr);
	EXPECT_EQ(recorder.gl.find("glPolygonOffset"),(std::vector<std::string>{ "glPolygonOffset 0.947811 167.669" }));
	// 32823 is GL_POLYGON_OFFSET_FILL and 10754 is GL_POLYGON_OFFSET_LINE: the offset is switched
	// on for filled and for line polygons together.
	EXPECT_EQ(recorder.gl.find("glEnable"),(std::vector<std::string>{ "glEnable 32823", "glEnable 10754" }));
	calls.clear();
	state->setPolygonOffset(1.0f,1.0f,nullptr);
	EXPECT_TRUE(calls.empty());
	// A zero offset only switches both off; no new glPolygonOffset goes out.
	state->setPolygonOffset(0.0f,0.0f,nullptr);
	EXPECT_EQ(calls,(std::vector<std::string>{ "glDisable 32823", "glDisable 10754" }));
	
	calls.clear();
	GLExt::setViewport(0,0,1001,601);
	// Setting the viewport may itself be recorded, so the log is emptied again before the scissor
	// call.
	calls.clear();
	state->setScissorTest(0.5f,0.0f,0.5f,1.0f);
	// The scissor rectangle is given in fractions of the viewport and cut to whole pixels: 0.5 *
	// 1001 = 500.5 gives 500 for both x and width, and 1.0 * 601 gives 601. 3089 is
	// GL_SCISSOR_TEST.
	EXPECT_EQ(calls,(std::vector<std::string>{ "glScissor 500 0 500 601", "glEnable 3089" }));
	
	calls.clear();
	// A source function paired with a destination of 0 is not kept: both halves read back as 0.
	state->setBlendFunc(2,0);
	EXPECT_EQ(state->getBlendSrcFunc(),0);
	EXPECT_EQ(state->getBlendDestFunc(),0);
	
	// a vertex texture at unit 5 is the evaluate stage's second unit
	GLTexture texture;
	calls.clear();
	state->setTexture(0,5,&texture);
	EXPECT_EQ(recorder.gl.find("glActiveTexture"),(std::vector<std::string>{ "glActiveTexture 21" }));
	calls.clear();
	state->setTexture(0,5,&texture);
	EXPECT_TRUE(calls.empty());
	// The cache holds the bare pointer, so the local texture is taken out again before it goes out
	// of scope.
	state->setTexture(0,5,nullptr);
	
	// trilinear capable textures follow the frame's filter, point ones keep theirs
	GLTexture bilinear;
	GLTexture point;
	bilinear.setFlags(TEXTURE_FILTER_BILINEAR);
	point.setFlags(TEXTURE_FILTER_POINT);
	int filter = render_filter.get();
	render_filter.set(1);
	// The filter is changed before the frame begins, so that the frame runs with it. Binding then
	// rewrites the flags of the texture object itself, which is what the two checks read.
	state->beginFrame();
	state->setTexture(4,0,&bilinear);
	state->setTexture(4,1,&point);
	EXPECT_EQ(bilinear.getFlags() & TEXTURE_FILTER_MASK,TEXTURE_FILTER_TRILINEAR);
	EXPECT_EQ(point.getFlags() & TEXTURE_FILTER_MASK,TEXTURE_FILTER_POINT);
	state->clearTextures();
	render_filter.set(filter);
}

TEST_F(GLRenderTest, UnitsPastTheLimitAreCachedNotBound) {
	// Stage 0, unit 5 lands on hardware unit 21, as the previous test shows, so a limit of 20
	// leaves it out. The limit has to be set before make().
	fake_units = 20;
	make();
	RenderState *state = render->getState();
	GLTexture texture;
	state->setTexture(0,5,&texture);
	EXPECT_TRUE(recorder.gl.find("glActiveTexture").empty());
	// The cache still records the texture, so a repeated call counts as unchanged and getTexture()
	// answers as if it were bound.
	EXPECT_EQ(state->getTexture(0,5),&texture);
	state->setTexture(0,5,&texture);
	EXPECT_TRUE(recorder.gl.calls.empty());
	state->clearTextures();
}

TEST_F(GLRenderTest, WireframeComesFromGeometryStagesWhenInUse) {
	extern ConsoleVariableClamp<int> gl_render_use_arb_geometry_shader4;
	// install() has no fake for this entry point, so the test adds one before the renderer starts.
	dlglPolygonMode = [](GLenum face,GLenum mode) { FakeGL::current->log("glPolygonMode " + std::to_string(face) + " " + std::to_string(mode)); };
	make();
	RenderState *state = render->getState();
	ASSERT_EQ(render->getGeometryShader(),1);
	state->setPolygonFill(1);
	EXPECT_TRUE(recorder.gl.find("glPolygonMode").empty());
	// With geometry stages in use the request is not stored either; the same call after the
	// restart is therefore a change and gets sent.
	EXPECT_EQ(state->getPolygonFill(),0);
	
	int saved = gl_render_use_arb_geometry_shader4.get();
	gl_render_use_arb_geometry_shader4.set(0);
	render->render_restart();
	EXPECT_EQ(render->getGeometryShader(),0);
	state->setPolygonFill(1);
	// 1032 is GL_FRONT_AND_BACK and 6913 is GL_LINE.
	EXPECT_EQ(recorder.gl.find("glPolygonMode"),(std::vector<std::string>{ "glPolygonMode 1032 6913" }));
	gl_render_use_arb_geometry_shader4.set(saved);
	render->render_restart();
}

// the assembly-program limits: without a resolver, or one lacking the
// program query, both come out 0 rather than a call through null
TEST_F(GLRenderTest, ProgramInstructionLimitsWithoutTheProgramQuery) {
	typedef GLProcAddress (*Resolver)(const GLubyte*);
	// Answers for one name and returns null for the others, like a driver that has the program
	// query and nothing else.
	static const Resolver with_query = [](const GLubyte *name) -> GLProcAddress {
		if(strcmp((const char*)name,"glGetProgramivARB") != 0) return nullptr;
		// The lambda is first turned into a plain function pointer, because reinterpret_cast
		// cannot take the lambda object itself.
		void (*query)(GLenum,GLenum,GLint*) = [](GLenum target,GLenum param,GLint *value) {
			*value = 0;
			if(param != GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB) return;
			if(target == GL_VERTEX_PROGRAM_ARB) *value = 4096;
			if(target == GL_FRAGMENT_PROGRAM_ARB) *value = 2048;
		};
		return reinterpret_cast<GLProcAddress>(query);
	};
	struct Case {
		const char *what;
		Resolver resolver;
		int vertex;
		int fragment;
	};
	// The table is built before the loop changes the global resolver, so the middle row holds the
	// one SetUp() installed, which returns null for any name.
	const Case cases[] = {
		{ "no resolver", nullptr, 0, 0 },
		{ "resolver without glGetProgramivARB", dlglXGetProcAddressARB, 0, 0 },
		{ "resolver with glGetProgramivARB", with_query, 4096, 2048 },
	};
	for(const Case &c : cases) {
		// make() cannot serve here: the resolver has to change between GLExt's start and the
		// renderer's construction.
		init();
		// only the renderer root sees this resolver
		dlglXGetProcAddressARB = c.resolver;
		render = newRender<TestGLRender>();
		engine.render = render;
		EXPECT_EQ(render->getMaxVertexShaderInstructions(),c.vertex) << c.what;
		EXPECT_EQ(render->getMaxFragmentShaderInstructions(),c.fragment) << c.what;
		delete render;
		render = nullptr;
		engine.render = nullptr;
		// Puts back the resolver that finds nothing, so GLExt shuts down, and starts again for the
		// next case, without this case's resolver, which may be null.
		dlglXGetProcAddressARB = cases[1].resolver;
		GLExt::shutdown();
	}
}

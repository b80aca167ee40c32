// Render targets on the real driver: what each flag word makes, layers and
// cube faces, refused attachments, and outputs reaching their own slots.

#include <gtest/gtest.h>

#include <string>

#include "GLTestUtil.h"
#include "../../common/LogCapture.h"
#include "image/Image.h"
#include "render/opengl/GLAppWindow.h"
#include "render/opengl/GLFrameBuffer.h"
#include "render/opengl/GLTexture.h"
#include "render/opengl/GLTextureRender.h"
#include "render/opengl/GLWrapper.h"

using namespace gl_test;

namespace {

// Builds render targets and bare frame buffers on a live context, then checks which attachments
// they got, whether the driver accepts them and what drawing leaves in them. Tests either let a
// flag word create the attachments or create an empty target and attach textures of their own.
// Work on a target runs from enable() to disable(), and the texels are read back afterwards.
// Several tests end by checking that no GL error is pending. The last one goes through the render
// state instead and swaps the shared engine registry for its duration.
class GLTextureRenderTest : public GLContextTest { };

// the first texel of a colour texture
Pixel firstTexel(Texture *texture) {
	// Reads four bytes, so the texture has to be in a format of four 8-bit channels. Without
	// pixels it returns -1 in each channel, which no byte can equal, so the caller's comparisons
	// fail as well.
	Image image;
	EXPECT_EQ(static_cast<GLTexture*>(texture)->getImage(image),1);
	const unsigned char *p = image.getPixels();
	if(p == nullptr) return Pixel{ -1, -1, -1, -1 };
	return Pixel{ p[0], p[1], p[2], p[3] };
}

GLuint compile(GLenum type,const char *source) {
	GLuint shader = glCreateShader(type);
	// The null length array makes the driver read the source up to its terminating zero.
	glShaderSource(shader,1,&source,nullptr);
	glCompileShader(shader);
	return shader;
}

} // namespace

/*
 */
TEST_F(GLTextureRenderTest, FlagWordsChooseTexturesAndRenderbuffers) {
	struct Case {
		int flags;
		int color_format;
		int depth_format;
		int framebuffer_flags;
	};
	// The last column is what remains for the frame buffer to provide itself. In the first row
	// textures serve both colour and depth, leaving 0; in the last no texture is made and 0x2 |
	// 0x100 = 0x102 stays whole. The middle rows get a depth texture through 0x400 without 0x8000,
	// so just 0x2 remains.
	const Case cases[] = {
		{ 0x4000 | 0x2 | 0x8000 | 0x100, TEXTURE_FORMAT_RGBA8, TEXTURE_FORMAT_D24, 0 },
		{ 0x2 | 0x100 | 0x400, -1, TEXTURE_FORMAT_D24S8, 0x2 },
		{ 0x2 | 0x200 | 0x400, -1, TEXTURE_FORMAT_D32FS8, 0x2 },
		{ 0x2 | 0x100, -1, -1, 0x102 },
	};
	for(const Case &c : cases) {
		GLTextureRender target;
		ASSERT_EQ(target.create2D(512,512,c.flags),1);
		Texture *color = target.getColorTexture(0);
		Texture *depth = target.getDepthTexture();
		// -1 stands for a missing texture, so one comparison covers both its absence and its
		// format.
		EXPECT_EQ((color) ? color->getFormat() : -1,c.color_format) << std::hex << c.flags;
		EXPECT_EQ((depth) ? depth->getFormat() : -1,c.depth_format) << std::hex << c.flags;
		EXPECT_EQ(target.getFrameBuffer()->getFlags(),c.framebuffer_flags) << std::hex << c.flags;
		// The mask drops the other texture flags, so the check holds for the filter and clamp bits
		// alone.
		if(color) { EXPECT_EQ(color->getFlags() & (TEXTURE_FILTER_MASK | TEXTURE_CLAMP),TEXTURE_FILTER_POINT | TEXTURE_CLAMP); }
		EXPECT_EQ(target.isCompleted(),1) << std::hex << c.flags;
	}
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

/* A frame buffer of its own depth and stencil renderbuffers, as a
 * multisampled target makes where the driver has no multisampled textures:
 * a D24 or D32F depth with a stencil is one packed renderbuffer, which
 * drivers take with samples, and its bytes are counted once.
 */
TEST_F(GLTextureRenderTest, StencilWithDepthIsOnePackedRenderbuffer) {
	struct Case {
		int flags;
		int bytes;
	};
	// Bytes are per pixel, colour first and then depth with stencil. The float depth with stencil
	// takes 8, the others 4, and 0x1000 leaves the count unchanged.
	const Case cases[] = {
		{ 0x2 | 0x100 | 0x400 | 0x1000, 4 + 4 },
		{ 0x2 | 0x200 | 0x400 | 0x1000, 4 + 8 },
		{ 0x2 | 0x100 | 0x400, 4 + 4 },
		{ 0x2 | 0x100 | 0x1000, 4 + 4 },
	};
	for(const Case &c : cases) {
		GLFrameBuffer framebuffer(64,64,c.flags);
		// For 4 + 4 bytes this is 64 * 64 * 8 = 32768, for 4 + 8 it is 49152. A stencil counted
		// apart from its depth would exceed that.
		EXPECT_EQ(framebuffer.getMemoryUsage(),64 * 64 * c.bytes) << std::hex << c.flags;
		framebuffer.enable();
		EXPECT_EQ(framebuffer.isCompleted(),1) << std::hex << c.flags;
		framebuffer.disable();
	}
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

TEST_F(GLTextureRenderTest, CubeFacesAndLayers) {
	GLTextureRender target;
	ASSERT_EQ(target.createCube(256,256,0x4000 | 0x10 | 0x80),1);
	ASSERT_NE(target.getColorTexture(0),nullptr);
	EXPECT_EQ(target.getColorTexture(0)->getType(),TEXTURE_CUBE);
	EXPECT_EQ(target.getColorTexture(0)->getFormat(),TEXTURE_FORMAT_RGBA16F);
	// Colour is a texture, so only 0x80 is passed on, and the frame buffer has storage of its own
	// to report below.
	EXPECT_EQ(target.getFrameBuffer()->getFlags(),0x80);
	EXPECT_GT(target.getFrameBuffer()->getMemoryUsage(),0);
	// Picks the one cube face that the target draws to once enabled.
	target.setLayer(3);
	target.enable();
	EXPECT_EQ(target.isCompleted(),1);
	target.disable();
	
	// all six faces at once; a layered colour takes no plain depth buffer
	GLTextureRender layered;
	ASSERT_EQ(layered.createCube(256,256,0x4000 | 0x10),1);
	layered.setLayer(-1);
	layered.enable();
	EXPECT_EQ(layered.isCompleted(),1);
	layered.disable();
	
	// a cube depth face attaches by its face target, as colour faces do
	GLTexture color;
	GLTexture depth;
	ASSERT_EQ(color.createCube(64,64,TEXTURE_FORMAT_RGBA8,TEXTURE_FILTER_POINT | TEXTURE_CLAMP),1);
	ASSERT_EQ(depth.createCube(64,64,TEXTURE_FORMAT_D24,TEXTURE_FILTER_POINT | TEXTURE_CLAMP),1);
	GLTextureRender faces;
	// Flags of 0 leave the target without attachments of its own, so both come from the cubes. The
	// cubes are declared first and so outlive the target that refers to them.
	ASSERT_EQ(faces.create2D(64,64,0),1);
	faces.setColorTexture(0,&color);
	faces.setDepthTexture(&depth);
	faces.setLayer(2);
	faces.enable();
	EXPECT_EQ(faces.isCompleted(),1);
	faces.disable();
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

TEST_F(GLTextureRenderTest, RefusedDepthTextureKeepsThePreviousOne) {
	GLTextureRender target;
	ASSERT_EQ(target.create2D(64,64,0x4000 | 0x2 | 0x8000 | 0x100),1);
	// Kept to show by pointer that the refused texture did not replace or rebuild the first one.
	Texture *own = target.getDepthTexture();
	GLTexture rgba;
	ASSERT_EQ(rgba.create2D(64,64,TEXTURE_FORMAT_RGBA8,TEXTURE_FILTER_POINT),1);
	std::string log = test_common::logOf([&] { target.setDepthTexture(&rgba); });
	EXPECT_NE(log.find("GLFrameBuffer::setDepthTexture(): unknown texture format RGBA8"),std::string::npos) << log;
	EXPECT_EQ(target.getDepthTexture(),own);
	
	// isCompleted on a disabled target leaves the binding and viewport alone
	int before[4];
	// The window is 320x240 and the target 64x64, so a viewport left over from the target would
	// show in the comparison.
	GLExt::getViewport(before);
	EXPECT_EQ(target.isCompleted(),1);
	int after[4];
	GLExt::getViewport(after);
	EXPECT_EQ(std::vector<int>(before,before + 4),std::vector<int>(after,after + 4));
	// Starts at -1 so that a query that writes nothing can't pass for the default frame buffer, 0.
	GLint binding = -1;
	dlglGetIntegerv(GL_FRAMEBUFFER_BINDING,&binding);
	EXPECT_EQ(binding,0);
}

TEST_F(GLTextureRenderTest, OutputsReachTheirOwnSlotsAcrossAGap) {
	GLTexture slot0;
	GLTexture slot2;
	ASSERT_EQ(slot0.create2D(16,16,TEXTURE_FORMAT_RGBA8,TEXTURE_FILTER_POINT | TEXTURE_CLAMP),1);
	ASSERT_EQ(slot2.create2D(16,16,TEXTURE_FORMAT_RGBA8,TEXTURE_FILTER_POINT | TEXTURE_CLAMP),1);
	GLTextureRender target;
	ASSERT_EQ(target.create2D(16,16,0),1);
	target.setColorTexture(0,&slot0);
	// Slot 1 stays empty on purpose: the third output must still reach slot 2 and not move up into
	// the gap.
	target.setColorTexture(2,&slot2);
	
	GLuint program = glCreateProgram();
	glAttachShader(program,compile(GL_VERTEX_SHADER,"#version 130\nvoid main() { gl_Position = gl_Vertex; }\n"));
	// Each output has its own colour: red for 0, blue for 1, green for 2. If outputs were packed
	// into the attached slots, slot2 would receive the blue meant for the empty slot.
	glAttachShader(program,compile(GL_FRAGMENT_SHADER,"#version 130\nvoid main() { gl_FragData[0] = vec4(1.0,0.0,0.0,1.0); gl_FragData[1] = vec4(0.0,0.0,1.0,1.0); gl_FragData[2] = vec4(0.0,1.0,0.0,1.0); }\n"));
	glLinkProgram(program);
	
	target.enable();
	EXPECT_EQ(target.isCompleted(),1);
	// Clearing to zero keeps old contents from passing for a drawn colour, since each slot is
	// expected to hold a 255.
	dlglClearColor(0.0f,0.0f,0.0f,0.0f);
	dlglClear(GL_COLOR_BUFFER_BIT);
	glUseProgram(program);
	dlglBegin(0x0007);
	// The vertex shader passes positions through unchanged, so corners at -1 and 1 cover the whole
	// target and the first texel is certain to be drawn.
	dlglVertex2f(-1.0f,-1.0f);
	dlglVertex2f(1.0f,-1.0f);
	dlglVertex2f(1.0f,1.0f);
	dlglVertex2f(-1.0f,1.0f);
	dlglEnd();
	glUseProgram(0);
	target.disable();
	glDeleteProgram(program);
	
	Pixel a = firstTexel(&slot0);
	Pixel b = firstTexel(&slot2);
	EXPECT_EQ(a.r,255);
	EXPECT_EQ(a.g,0);
	EXPECT_EQ(b.r,0);
	EXPECT_EQ(b.g,255);
	// Blue here would mean that output 1 had landed in slot 2.
	EXPECT_EQ(b.b,0);
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
}

TEST_F(GLTextureRenderTest, DestroyRebuildsWithoutDeleting) {
	GLTextureRender target;
	ASSERT_EQ(target.create2D(64,64,0x4000 | 0x2 | 0x100),1);
	Texture *old = target.getColorTexture(0);
	// Both counters are declared after the target, so they go first and the target's own
	// destructor runs with the real entry points back in place.
	CallCounter<decltype(glDeleteFramebuffers)> framebuffers(glDeleteFramebuffers);
	CallCounter<decltype(dlglDeleteTextures)> textures(dlglDeleteTextures);
	target.destroy();
	EXPECT_EQ(CallCounter<decltype(glDeleteFramebuffers)>::count,0);
	EXPECT_EQ(CallCounter<decltype(dlglDeleteTextures)>::count,0);
	ASSERT_NE(target.getColorTexture(0),nullptr);
	// destroy() rebuilds from the remembered size and flag word, so the target is usable again
	// without another create2D().
	EXPECT_EQ(target.getColorTexture(0)->getWidth(),64);
	EXPECT_EQ(target.getFlags(),0x4000 | 0x2 | 0x100);
	(void)old;
}

/*
 */
#include "engine/Engine.h"
#include "render/RenderState.h"
#include "render/opengl/GLRender.h"
#include "render/opengl/GLTextureClipmap.h"

/* Clip levels from unit 14 on: only the units the texture table has are
 * bound, whatever the level count.
 */
TEST_F(GLTextureRenderTest, ClipmapLevelsStopAtTheTextureTable) {
	// The registry is shared, so it is copied here and put back at the end of the test.
	EngineRegistry saved = engine;
	engine.console = nullptr;
	engine.render_manager = nullptr;
	GLRender *render = nullptr;
	std::string out = test_common::logOf([&] { render = new GLRender(); });
	engine.render = render;
	GLTextureClipmap clipmap;
	ASSERT_EQ(clipmap.create(4096,4096,256,TEXTURE_CLIPMAP_FORMAT_RGBA8,0),1);
	// With two levels or fewer, everything would fit on units 14 and 15 and the limit would go
	// untested.
	ASSERT_GT(clipmap.getNumTextures(),2);
	RenderState *state = render->getState();
	// Five levels from unit 14 would need units 14 to 18. Levels 0 and 1 take 14 and 15, and the
	// other three are left out.
	state->setTextureClipmap(4,14,&clipmap);
	EXPECT_EQ(state->getTexture(4,14),clipmap.getTexture(0));
	EXPECT_EQ(state->getTexture(4,15),clipmap.getTexture(1));
	GLint active = 0;
	dlglGetIntegerv(GL_ACTIVE_TEXTURE,&active);
	// Binding a level selects its unit, so a binding past the table would have left a higher unit
	// active.
	EXPECT_EQ(active,(GLint)(GL_TEXTURE0 + 15));
	// Empties the table before the clipmap frees its textures, so the state keeps no pointers to
	// them.
	state->clearTextures();
	EXPECT_EQ(dlglGetError(),(GLenum)GL_NO_ERROR);
	// The textures go while the renderer still exists and is registered; the renderer follows, and
	// the registry is restored last.
	clipmap.clear();
	delete render;
	engine = saved;
}

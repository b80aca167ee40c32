// The OpenGL GUI back end: its mask, blend and stencil caches through the
// recording double (on a live context, so that the skin's textures exist),
// the material path, and the factories.

#include <memory>

#include "common/LogCapture.h"
#include "gui/GuiMaterialBase.h"
#include "render/RenderManager.h"
#include "render/opengl/GLFontTexture.h"
#include "render/opengl/GLFontTTF.h"
#include "render/opengl/GLGui.h"
#include "render/opengl/GLTestUtil.h"
#include "render/opengl/GLTexture.h"

using namespace gl_test;
using test_common::logOf;

namespace {

// Each test builds the GUI first and the recorder second, so the skin loads through the live
// functions, and later state changes become lines of text instead of reaching the driver. A
// render() call starts a frame and gives the caches known values, and the log is then emptied, so
// each expectation sees just the calls made after that point. A silent log is as much a result as
// a full one: it shows that the GUI took the requested state as already set. The log holds raw
// OpenGL numbers, not names.
static std::string glGuiNum(long long v) { return std::to_string(v); }

// the repository's skin and font
static std::string glGuiSkin() { return std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/"; }

// records the state calls of the GUI on top of the live driver
struct StateRecorder {
	// This must stay declared before the reference below, which is bound to a part of it. It is
	// also constructed before the constructor body runs, so the replacements there are put on top
	// of whatever it installs.
	Recorder recorder;
	FakeGL &gl = recorder.gl;
	// The replacements are plain function pointers and cannot capture this object, so they reach
	// the log through FakeGL::current.
	StateRecorder() {
		dlglColorMask = [](GLboolean r,GLboolean g,GLboolean b,GLboolean a) {
			FakeGL::current->log("glColorMask " + glGuiNum(r) + " " + glGuiNum(g) + " " + glGuiNum(b) + " " + glGuiNum(a));
		};
		dlglBlendFunc = [](GLenum src,GLenum dest) { FakeGL::current->log("glBlendFunc " + glGuiNum(src) + " " + glGuiNum(dest)); };
		dlglClear = [](GLbitfield mask) { FakeGL::current->log("glClear " + glGuiNum(mask)); };
		dlglStencilFunc = [](GLenum func,GLint ref,GLuint mask) { FakeGL::current->log("glStencilFunc " + glGuiNum(func) + " " + glGuiNum(ref) + " " + glGuiNum(mask)); };
		dlglStencilOp = [](GLenum a,GLenum b,GLenum c) { FakeGL::current->log("glStencilOp " + glGuiNum(a) + " " + glGuiNum(b) + " " + glGuiNum(c)); };
	}
};

// Stands in for a real material and keeps the arguments as they arrive, so a test can tell a
// forwarded call from one the GUI answered from its cache.
class CountingMaterial : public GuiMaterialBase {
	public:
		void setBufferMask(int mask) override { calls.push_back("mask " + glGuiNum(mask)); }
		void setBlendFunc(int src,int dest) override { calls.push_back("blend " + glGuiNum(src) + " " + glGuiNum(dest)); }
		std::vector<std::string> calls;
};

class GLGuiTest : public GLContextTest { };

TEST_F(GLGuiTest, MaskAndBlendCaches) {
	GLGui gui(glGuiSkin().c_str());
	StateRecorder rec;
	gui.render(0,0,0,0);
	// render() may make state calls of its own; they are dropped so that the next check starts
	// from an empty log.
	rec.gl.calls.clear();
	
	// the frame starts with mask 15 and blend (5, 6): no call for those
	gui.set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	gui.set_buffer_mask(GUI_BUFFER_ALL);
	EXPECT_TRUE(rec.gl.calls.empty());
	
	// The order of the rows matters, because each one starts from the state the row before left.
	// The second row repeats the first and so expects no call. A 0 on either side switches
	// blending off, as rows one and eight show. Other pairs are translated, for example 5 and 6 to
	// 770 and 771, and glEnable is sent again even when blending is already on.
	struct Case { int src, dest; std::vector<std::string> calls; } cases[] = {
		{ 0, 6, { "glDisable 3042" } },
		{ 0, 6, { } },
		{ 2, 2, { "glEnable 3042", "glBlendFunc 1 1" } },
		{ 3, 4, { "glEnable 3042", "glBlendFunc 768 769" } },
		{ 7, 8, { "glEnable 3042", "glBlendFunc 774 775" } },
		{ 9, 10, { "glEnable 3042", "glBlendFunc 772 773" } },
		{ 1, 5, { "glEnable 3042", "glBlendFunc 0 770" } },
		{ 6, 0, { "glDisable 3042" } },
		{ 5, 6, { "glEnable 3042", "glBlendFunc 770 771" } },
	};
	for(const Case &c : cases) {
		rec.gl.calls.clear();
		gui.set_blend_func(c.src,c.dest);
		EXPECT_EQ(rec.gl.calls,c.calls) << c.src << " " << c.dest;
	}
	// codes from scripts outside the table change nothing
	for(auto bad : std::vector<std::pair<int,int>>{ { 11, 5 }, { -1, 6 }, { 5, 1000 } }) {
		rec.gl.calls.clear();
		std::string log = logOf([&]() { gui.set_blend_func(bad.first,bad.second); });
		EXPECT_TRUE(rec.gl.calls.empty());
		EXPECT_NE(log.find("GLGui::set_blend_func(): unknown blend function"),std::string::npos);
	}
	// The last row of the table left (5, 6) in the cache. Silence here shows that the refused
	// codes were not stored either.
	rec.gl.calls.clear();
	gui.set_blend_func(5,6);
	EXPECT_TRUE(rec.gl.calls.empty());
	
	rec.gl.calls.clear();
	// Red and blue together are 5, so the second call finds its mask already set and only two of
	// the three calls reach the log.
	gui.set_buffer_mask(GUI_BUFFER_RED | GUI_BUFFER_BLUE);
	gui.set_buffer_mask(5);
	gui.set_buffer_mask(GUI_BUFFER_ALPHA);
	std::vector<std::string> masks = { "glColorMask 1 0 1 0", "glColorMask 0 0 0 1" };
	EXPECT_EQ(rec.gl.calls,masks);
	
	// a new frame resets the caches without a call
	gui.render(0,0,0,0);
	// The mask was alpha alone before this frame. Clearing the log here leaves just one question,
	// whether the caches now hold 15 and (5, 6).
	rec.gl.calls.clear();
	gui.set_buffer_mask(15);
	gui.set_blend_func(5,6);
	EXPECT_TRUE(rec.gl.calls.empty());
}

TEST_F(GLGuiTest, NestedStencilRegions) {
	GLGui gui(glGuiSkin().c_str());
	StateRecorder rec;
	gui.render(0,0,0,0);
	rec.gl.calls.clear();
	
	// before any region of the frame, enable and disable do nothing
	gui.stencil_enable();
	gui.stencil_disable();
	EXPECT_TRUE(rec.gl.calls.empty());
	
	gui.stencil_begin();
	EXPECT_EQ(rec.gl.calls,(std::vector<std::string>{ "glClear 1024", "glEnable 2960" }));
	EXPECT_EQ(gui.getStencilDepth(),1);
	rec.gl.calls.clear();
	gui.stencil_ref_incr_begin();
	gui.stencil_ref_end();
	// The first three calls open the marking: passing pixels add one to the stencil (7682 is
	// GL_INCR), the test is reference <= stored value (515 is GL_LEQUAL) with reference 0, so
	// everything passes, and colour is masked off. The last three close it: colour returns, the
	// stencil is kept, and reference 1 limits drawing to the marked pixels.
	EXPECT_EQ(rec.gl.calls,(std::vector<std::string>{
		"glStencilOp 7680 7680 7682", "glStencilFunc 515 0 4294967295", "glColorMask 0 0 0 0",
		"glColorMask 1 1 1 1", "glStencilOp 7680 7680 7680", "glStencilFunc 515 1 4294967295" }));
	rec.gl.calls.clear();
	// Nesting only raises the depth. The buffer must not be cleared here, since the outer region's
	// marks are what clip the inner one.
	gui.stencil_begin();
	EXPECT_TRUE(rec.gl.calls.empty());
	EXPECT_EQ(gui.getStencilDepth(),2);
	// Taking pixels out tests against the full depth, 2, so only pixels inside both regions are
	// lowered (7683 is GL_DECR). They fall to 1 and stay part of the outer region.
	gui.stencil_ref_decr_begin();
	EXPECT_EQ(rec.gl.find("glStencilFunc"),std::vector<std::string>{ "glStencilFunc 515 2 4294967295" });
	EXPECT_EQ(rec.gl.find("glStencilOp"),std::vector<std::string>{ "glStencilOp 7680 7680 7683" });
	rec.gl.calls.clear();
	// Leaving the inner region puts the reference back to the remaining depth, 1, and keeps the
	// test enabled; the end that reaches depth 0 disables it.
	gui.stencil_end();
	EXPECT_EQ(rec.gl.calls,std::vector<std::string>{ "glStencilFunc 515 1 4294967295" });
	rec.gl.calls.clear();
	gui.stencil_disable();
	gui.stencil_enable();
	gui.stencil_end();
	EXPECT_EQ(rec.gl.calls,(std::vector<std::string>{ "glDisable 2960", "glEnable 2960", "glDisable 2960" }));
	EXPECT_EQ(gui.getStencilDepth(),0);
	
	// a later region of the same frame does not clear again; an unbalanced
	// end does nothing
	rec.gl.calls.clear();
	gui.stencil_begin();
	gui.stencil_end();
	gui.stencil_end();
	EXPECT_EQ(rec.gl.calls,(std::vector<std::string>{ "glEnable 2960", "glDisable 2960" }));
	EXPECT_EQ(gui.getStencilDepth(),0);
	
	// the next frame clears once more
	gui.render(0,0,0,0);
	rec.gl.calls.clear();
	gui.stencil_begin();
	EXPECT_EQ(rec.gl.calls.front(),"glClear 1024");
}

TEST_F(GLGuiTest, MaterialTakesMaskAndBlend) {
	GLGui gui(glGuiSkin().c_str());
	CountingMaterial material;
	StateRecorder rec;
	gui.render(0,0,0,0);
	gui.setMaterial(&material);
	rec.gl.calls.clear();
	gui.set_buffer_mask(5);
	gui.set_blend_func(0,6);
	gui.set_blend_func(0,6);
	EXPECT_TRUE(rec.gl.calls.empty());
	// A material receives repeated values too: the second identical blend call is passed on, where
	// the cache would have swallowed it.
	EXPECT_EQ(material.calls,(std::vector<std::string>{ "mask 5", "blend 0 6", "blend 0 6" }));
	// the caches stayed as they were
	gui.setMaterial(nullptr);
	// Had the material's 5 or (0, 6) been stored in the caches, these two calls would each have to
	// restore the state and would show up in the log.
	gui.set_buffer_mask(15);
	gui.set_blend_func(5,6);
	EXPECT_TRUE(rec.gl.calls.empty());
}

TEST_F(GLGuiTest, FactoriesAndResources) {
	std::string dir = glGuiSkin();
	GLGui gui(dir.c_str());
	EXPECT_STREQ(gui.getResourceName(),dir.c_str());
	EXPECT_NE(dynamic_cast<GLFontTTF*>(gui.getFont()),nullptr);
	GLTexture *white = dynamic_cast<GLTexture*>(gui.getTexture(Gui::TEXTURE_WHITE));
	ASSERT_NE(white,nullptr);
	EXPECT_EQ(white->getFlags(),0x81070);
	// The class follows from the ending of the name, and case counts: .ttf and .TTF give a
	// TrueType font, the mixed .Ttf a texture font. A null name gives TrueType as well.
	struct Case { const char *name; bool ttf; } cases[] = {
		{ "core/gui/font.ttf", true }, { nullptr, true }, { "a.TTF", true }, { "a.png", false }, { "a.Ttf", false },
	};
	for(const Case &c : cases) {
		std::unique_ptr<Font> font;
		// Messages from loading are captured, because only the class of the returned object is
		// checked. A null result would fail one of the two expectations in either case.
		logOf([&]() { font.reset(gui.create_font(c.name)); });
		EXPECT_EQ(dynamic_cast<GLFontTTF*>(font.get()) != nullptr,c.ttf);
		EXPECT_EQ(dynamic_cast<GLFontTexture*>(font.get()) != nullptr,!c.ttf);
	}
	
}

} // namespace

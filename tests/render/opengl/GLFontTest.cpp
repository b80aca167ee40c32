// OpenGL fonts through the recording double: glyph pages and their uploads,
// the string renderer (lines, tabs, colour codes, batches), the colour
// bytes, texture fonts, and measuring equal to the do-nothing fonts.

#include <string>
#include <vector>

#include "common/CommaLocale.h"
#include "common/LogCapture.h"
#include "render/Ffp.h"
#include "render/opengl/GLFontTTF.h"
#include "render/opengl/GLFontTexture.h"
#include "render/opengl/GLGui.h"
#include "render/opengl/GLTestUtil.h"
#include "render/null/NULLFontTTF.h"
#include "render/null/NULLFontTexture.h"

using namespace gl_test;
using test_common::logOf;

namespace {

std::string glFontSourcePath(const std::string &name) { return std::string(VELMORA_TEST_SOURCE_DIR) + "/" + name; }
std::string fontPath() { return glFontSourcePath("data/core/gui/font.ttf"); }

static std::string glFontNum(long long v) { return std::to_string(v); }

// the texture and state calls of the fonts, recorded
struct FontGL {
	// Static because the fakes below are lambdas without captures, turned into plain function
	// pointers: they can reach only static data such as this and FakeGL::current.
	static GLint max_size;
	Recorder recorder;
	// Must stay below recorder: members are initialised in declaration order and this reference is
	// bound to part of it.
	FakeGL &gl = recorder.gl;
	
	// Replaces the texture and state entry points once the recorder member has been built; those
	// not listed here, such as glEnable, keep what was there before. max_size is cleared because a
	// static outlives one test.
	FontGL() {
		max_size = 0;
		dlglGetIntegerv = [](GLenum name,GLint *value) { *value = (name == GL_MAX_TEXTURE_SIZE) ? max_size : 0; };
		dlglGenTextures = [](GLsizei n,GLuint *names) {
			for(int i = 0; i < n; i++) names[i] = ++FakeGL::current->next_name;
			FakeGL::current->log("glGenTextures " + glFontNum(n));
		};
		dlglBindTexture = [](GLenum target,GLuint name) { FakeGL::current->log("glBindTexture " + glFontNum(target) + " " + glFontNum(name)); };
		dlglTexParameteri = [](GLenum target,GLenum name,GLint value) { FakeGL::current->log("glTexParameteri " + glFontNum(target) + " " + glFontNum(name) + " " + glFontNum(value)); };
		dlglTexImage2D = [](GLenum target,GLint level,GLint internal,GLsizei w,GLsizei h,GLint border,GLenum format,GLenum type,const void *) {
			FakeGL::current->log("glTexImage2D " + glFontNum(target) + " " + glFontNum(level) + " " + glFontNum(internal) + " " + glFontNum(w) + " " + glFontNum(h) + " " + glFontNum(border) + " " + glFontNum(format) + " " + glFontNum(type));
		};
		dlglTexSubImage2D = [](GLenum,GLint,GLint x,GLint y,GLsizei w,GLsizei h,GLenum format,GLenum type,const void *) {
			FakeGL::current->log("glTexSubImage2D " + glFontNum(x) + " " + glFontNum(y) + " " + glFontNum(w) + " " + glFontNum(h) + " " + glFontNum(format) + " " + glFontNum(type));
		};
		dlglPixelStorei = [](GLenum name,GLint value) { FakeGL::current->log("glPixelStorei " + glFontNum(name) + " " + glFontNum(value)); };
		dlglPushClientAttrib = [](GLbitfield bits) { FakeGL::current->log("glPushClientAttrib " + glFontNum(bits)); };
		dlglPopClientAttrib = []() { FakeGL::current->log("glPopClientAttrib"); };
		dlglPushAttrib = [](GLbitfield bits) { FakeGL::current->log("glPushAttrib " + glFontNum(bits)); };
		dlglPopAttrib = []() { FakeGL::current->log("glPopAttrib"); };
		dlglDepthMask = [](GLboolean flag) { FakeGL::current->log("glDepthMask " + glFontNum(flag)); };
		dlglBlendFunc = [](GLenum src,GLenum dest) { FakeGL::current->log("glBlendFunc " + glFontNum(src) + " " + glFontNum(dest)); };
		dlglIsTexture = [](GLuint name) -> GLboolean { return name != 0; };
		dlglDeleteTextures = [](GLsizei n,const GLuint *names) {
			for(int i = 0; i < n; i++) FakeGL::current->log("glDeleteTextures " + glFontNum(names[i]));
		};
	}
};
GLint FontGL::max_size = 0;

// batches of the drawer, with their first vertex
class BatchFfp : public Ffp {
	public:
		struct Batch { std::vector<Vertex> vertex; };
		int isEnabled() const override { return enabled; }
		void enable(int mode) override { enabled = 1; modes.push_back(mode); }
		void disable() override { enabled = 0; }
		void setOrtho(int w,int h) override { ortho.push_back({ w, h }); }
		void setTransform(const float *) override { }
		void getTransform(float *m) override { for(int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f; }
		std::vector<Batch> batches;
		std::vector<int> modes;
		std::vector<std::pair<int,int>> ortho;
	protected:
		void render_lines(Vertex *,int,unsigned short *,int) override { }
		// Copies the vertices, since the caller's array may be refilled for its next batch. Calls
		// with no vertices or no indices leave no entry, so the batch count is one of real draws.
		// The indices are not kept.
		void render_triangles(Vertex *v,int nv,unsigned short *,int ni) override {
			if(nv > 0 && ni > 0) batches.push_back({ std::vector<Vertex>(v,v + nv) });
		}
		void render_screen() override { }
	private:
		int enabled = 0;
};

// a glyph set whose space advance a test chooses
class SpacedGlyphs : public GLFontTTFGlyphs {
	public:
		SpacedGlyphs(FT_FaceRec_ *face,int size) : GLFontTTFGlyphs(face,size) { }
		// Replaces the space advance from which the tab stops are computed, so that stops fall at
		// chosen round numbers.
		void setSpace(int s) { space = s; }
};

class SpacedFace : public GLFontTTFFace {
	public:
		explicit SpacedFace(const char *name) : GLFontTTFFace(name) { }
		// The cast relies on create_glyph() below, which makes the sets of this face as
		// SpacedGlyphs.
		SpacedGlyphs *glyphs(int size) { return static_cast<SpacedGlyphs*>(get_glyphs(size)); }
	protected:
		FontTTFGlyphs *create_glyph(int size) override { return new SpacedGlyphs(getFace(),size); }
};

// the pen position of each glyph quad of a batch: its glyph's left and top
// edges minus the glyph's own offsets
struct Pen { float left, bottom; };

// Returns the first corner of each glyph quad just as it was drawn, with the glyph's offsets still
// in it, so callers add x and y of the glyph to the pen position they expect.
std::vector<Pen> glyphCorners(const BatchFfp &ffp,int outline) {
	std::vector<Pen> ret;
	// With an outline a glyph takes eight vertices, the shadow's quad first and the glyph's own
	// four later, so the walk starts at 4 and steps by 8.
	int step = outline ? 8 : 4;
	for(const BatchFfp::Batch &b : ffp.batches) {
		for(size_t i = (outline ? 4 : 0); i + 3 < b.vertex.size(); i += step) {
			ret.push_back({ b.vertex[i].xyz[0], b.vertex[i].xyz[1] });
		}
	}
	return ret;
}

class GLFontTest : public testing::Test {
	protected:
		// Declared before the drawer, so the fake entry points are in place first and go last.
		FontGL gl;
		BatchFfp ffp;
};

TEST_F(GLFontTest, PagesAreLuminanceReadAsCoverageAndUploadedByteAligned) {
	FontGL::max_size = 128;
	SpacedFace face(fontPath().c_str());
	ASSERT_TRUE(face.isLoaded());
	SpacedGlyphs *g = face.glyphs(16);
	ASSERT_NE(g->get_glyph('A'),nullptr);
	// 256 x 128 asked for, the device allows 128
	EXPECT_EQ(g->getTextureWidth(),128);
	EXPECT_EQ(g->getTextureHeight(),128);
	ASSERT_EQ(g->getNumPages(),1);
	std::vector<std::string> params = gl.gl.find("glTexParameteri");
	std::vector<std::string> expected = {
		"glTexParameteri 3553 10242 33071", "glTexParameteri 3553 10243 33071",
		"glTexParameteri 3553 10241 9729", "glTexParameteri 3553 10240 9729",
		"glTexParameteri 3553 36418 1", "glTexParameteri 3553 36419 1",
		"glTexParameteri 3553 36420 1", "glTexParameteri 3553 36421 6403",
	};
	// Whole vectors are compared, so the order of the parameters counts as well as their values.
	EXPECT_EQ(params,expected);
	EXPECT_EQ(gl.gl.find("glTexImage2D"),std::vector<std::string>{ "glTexImage2D 3553 0 32832 128 128 0 6409 5121" });
	// every upload sits inside the pixel-store bracket with alignment 1
	std::vector<std::string> &calls = gl.gl.calls;
	int uploads = 0;
	for(size_t i = 0; i < calls.size(); i++) {
		if(calls[i].compare(0,15,"glTexSubImage2D") != 0) continue;
		uploads++;
		ASSERT_GE(i,2u);
		EXPECT_EQ(calls[i - 2],"glPushClientAttrib 1");
		EXPECT_EQ(calls[i - 1],"glPixelStorei 3317 1");
		EXPECT_EQ(calls[i + 1],"glPopClientAttrib");
	}
	EXPECT_GE(uploads,10);		// 'A' and the ten digits
	// a space has no bitmap and uploads nothing
	size_t before = gl.gl.find("glTexSubImage2D").size();
	g->get_glyph(' ');
	EXPECT_EQ(gl.gl.find("glTexSubImage2D").size(),before);
	// lost context: the pages are forgotten, not deleted
	g->destroy();
	// Names of a lost context mean nothing to the next one, so a delete call could hit a texture
	// that has since taken the same name.
	EXPECT_EQ(g->getNumPages(),0);
	EXPECT_TRUE(gl.gl.find("glDeleteTextures").empty());
}

TEST_F(GLFontTest, LinesAndTabStops) {
	SpacedFace face(fontPath().c_str());
	SpacedGlyphs *g = face.glyphs(16);
	unsigned char white[4] = { 255, 255, 255, 255 };
	// a and c start their lines: c at (10, 36)
	g->render(10,20,white,"ab\ncd");
	// Pens come in drawing order a, b, c, d, so c is entry 2. The line step equals the size: 20 +
	// 16 = 36.
	std::vector<Pen> pens = glyphCorners(ffp,0);
	ASSERT_EQ(pens.size(),4u);
	const FontTTFGlyphs::Glyph *a = g->get_glyph('a');
	const FontTTFGlyphs::Glyph *c = g->get_glyph('c');
	EXPECT_EQ(pens[0].left,10.0f + a->x);
	EXPECT_EQ(pens[0].bottom,20.0f + a->y);
	EXPECT_EQ(pens[2].left,10.0f + c->x);
	EXPECT_EQ(pens[2].bottom,36.0f + c->y);
	// carriage return goes back to x on the same line
	ffp.batches.clear();
	g->render(10,20,white,"ab\rc");
	pens = glyphCorners(ffp,0);
	ASSERT_EQ(pens.size(),3u);
	EXPECT_EQ(pens[2].left,10.0f + c->x);
	EXPECT_EQ(pens[2].bottom,20.0f + c->y);
	
	// tab stops of a space of 5: from 0, 19 and 20 to 20, 20 and 40; the
	// pen reaches 19 and 20 over a glyph of that advance
	g->setSpace(5);
	// These point at the set's own glyphs, so changing the advance of w through the pointer
	// changes what render() uses.
	FontTTFGlyphs::Glyph *x = g->get_glyph('x');
	FontTTFGlyphs::Glyph *w = g->get_glyph('w');
	ASSERT_TRUE(x && w);
	short saved = w->advance_x;
	// A stop comes every four spaces, here 20. A pen at 19 moves just 1 to reach 20, while a pen
	// already on 20 goes on to 40.
	struct Case { int pen; int stop; } cases[] = { { 0, 20 }, { 19, 20 }, { 20, 40 } };
	for(const Case &k : cases) {
		ffp.batches.clear();
		w->advance_x = (short)k.pen;
		g->render(0,0,white,k.pen ? "w\tx" : "\tx");
		pens = glyphCorners(ffp,0);
		ASSERT_FALSE(pens.empty());
		EXPECT_EQ(pens.back().left,(float)(k.stop + x->x)) << k.pen;
		// from a drawing origin of 100 the stops move along
		ffp.batches.clear();
		g->render(100,0,white,k.pen ? "w\tx" : "\tx");
		pens = glyphCorners(ffp,0);
		EXPECT_EQ(pens.back().left,(float)(100 + k.stop + x->x)) << k.pen;
	}
	w->advance_x = saved;
	// measured and drawn widths agree for tabs, also with a space of 0
	for(int space : { 5, 0 }) {
		g->setSpace(space);
		ffp.batches.clear();
		g->render(0,0,white,"x\tx\t\tx");
		pens = glyphCorners(ffp,0);
		ASSERT_EQ(pens.size(),3u);
		// This w is the width and hides the glyph pointer of the same name from outside the loop.
		int w = 0, h = 0;
		// Measures what stands before the last x, so the width is where the pen is when that x is
		// drawn; its own offset then gives the left edge.
		g->getSize("x\tx\t\t",w,h);
		EXPECT_EQ(pens[2].left,(float)(w + x->x)) << space;
	}
}

// every glyph's colour and its shadow's
struct Colors { std::vector<std::vector<int>> glyph, shadow; };

// Reads one vertex per quad, taking it for the whole quad's colour. With an outline the shadow is
// at i and the glyph at i + 4, so both lists match by position.
Colors colorsOf(const BatchFfp &ffp,int outline) {
	Colors ret;
	int step = outline ? 8 : 4;
	for(const BatchFfp::Batch &b : ffp.batches) {
		for(size_t i = 0; i + step - 1 < b.vertex.size(); i += step) {
			const unsigned char *g = b.vertex[i + (outline ? 4 : 0)].color;
			ret.glyph.push_back({ g[0], g[1], g[2], g[3] });
			if(outline) {
				const unsigned char *s = b.vertex[i].color;
				ret.shadow.push_back({ s[0], s[1], s[2], s[3] });
			}
		}
	}
	return ret;
}

TEST_F(GLFontTest, ColourCodes) {
	GLFontTTFFace face(fontPath().c_str());
	face.setOutline(1);
	// An alpha of 200 shows that codes replace red, green and blue while the alpha of the caller
	// stays.
	unsigned char color[4] = { 10, 20, 30, 200 };
	// An unknown code leaves the colour that was in force: red survives 39, and in "1;31" the 31
	// isn't applied either. A code cut off by the end of the text draws nothing of itself.
	struct Case {
		const char *text;
		std::vector<std::vector<int>> glyphs;
		// What must follow the method's name in the log, matched as a beginning; empty means that
		// no unknown code may be reported.
		std::string log;
	} cases[] = {
		{ "\x1b[31mr\x1b[0mp", { { 255, 0, 0, 200 }, { 10, 20, 30, 200 } }, "" },
		{ "\x1b[32mg\x1b[mp", { { 0, 255, 0, 200 }, { 10, 20, 30, 200 } }, "" },
		{ "\x1b[30ma\x1b[33mb\x1b[34mc\x1b[35md\x1b[36me\x1b[37mf", { { 71, 71, 71, 200 }, { 255, 255, 0, 200 }, { 0, 0, 255, 200 }, { 255, 0, 255, 200 }, { 0, 255, 255, 200 }, { 255, 255, 255, 200 } }, "" },
		{ "\x1b[31mr\x1b[39mk", { { 255, 0, 0, 200 }, { 255, 0, 0, 200 } }, "unknown color code 39" },
		{ "\x1b[1;31mk", { { 10, 20, 30, 200 } }, "unknown color code 1\n" },
		{ "k\x1b[31", { { 10, 20, 30, 200 } }, "" },
		{ "\x1b[31mk\x1b[", { { 255, 0, 0, 200 } }, "" },
		{ "\x1b[99999999999mk", { { 10, 20, 30, 200 } }, "unknown color code 9999999" },
	};
	for(const Case &c : cases) {
		ffp.batches.clear();
		std::string log = logOf([&]() { face.render(0,0,16,color,c.text); });
		Colors got = colorsOf(ffp,1);
		EXPECT_EQ(got.glyph,c.glyphs) << c.text;
		// Codes change the glyph alone: its shadow stays black and takes only the alpha.
		for(const std::vector<int> &s : got.shadow) EXPECT_EQ(s,(std::vector<int>{ 0, 0, 0, 200 })) << c.text;
		if(c.log.empty()) EXPECT_EQ(log.find("unknown color code"),std::string::npos) << c.text;
		else EXPECT_NE(log.find("GLFontTTFGlyphs::render_string(): " + c.log),std::string::npos) << c.text << ": " << log;
	}
	// ESC followed by another character is drawn as it stands
	ffp.batches.clear();
	face.render(0,0,16,color,"\x1bx");
	Colors got = colorsOf(ffp,1);
	// Whether the font has a glyph for character 27 decides if ESC itself adds a quad in front of
	// the x.
	size_t expected = face.get_glyphs(16)->get_glyph(27) ? 2u : 1u;
	EXPECT_EQ(got.glyph.size(),expected);
	// wide text reads the same codes
	ffp.batches.clear();
	face.render(0,0,16,color,L"\x1b[34mw");
	got = colorsOf(ffp,1);
	EXPECT_EQ(got.glyph,(std::vector<std::vector<int>>{ { 0, 0, 255, 200 } }));
}

TEST_F(GLFontTest, FiveThousandOutlinedGlyphsDrawInThreeBatches) {
	GLFontTTFFace face(fontPath().c_str());
	face.setOutline(1);
	unsigned char white[4] = { 255, 255, 255, 255 };
	std::string text(5000,'o');
	face.render(0,0,16,white,text.c_str());
	// 5000 glyphs split at 2048: 2048 + 2048 + 904. Each has a shadow and so 8 vertices, which
	// makes 16384 in a full batch.
	ASSERT_EQ(ffp.batches.size(),3u);
	EXPECT_EQ(ffp.batches[0].vertex.size(),2048u * 8);
	EXPECT_EQ(ffp.batches[1].vertex.size(),2048u * 8);
	EXPECT_EQ(ffp.batches[2].vertex.size(),904u * 8);
	// a page change also starts a batch: glyphs of one page, one bind each
	std::vector<std::string> binds = gl.gl.find("glBindTexture");
	EXPECT_GE(binds.size(),3u);
}

TEST_F(GLFontTest, ColourBytesAndState) {
	GLFontTTF font(fontPath().c_str());
	// The pointer is read again after each setColor(), so it must keep pointing at the font's live
	// colour and not at a copy.
	const unsigned char *c = font.getColor();
	EXPECT_EQ(std::vector<int>(c,c + 4),(std::vector<int>{ 255, 255, 255, 255 }));
	// The fraction is cut off after scaling by 255: 0.5 gives 127.5 and so 127, 0.999 gives 254.7
	// and so 254. NaN ends up as 0.
	struct Case { float r, g, b, a; std::vector<int> bytes; } cases[] = {
		{ 1.0f, 0.5f, 0.0f, 1.0f, { 255, 127, 0, 255 } },
		// out of range and NaN clamp before the conversion
		{ 2.0f, -1.0f, 1e30f, -1e30f, { 255, 0, 255, 0 } },
		{ NAN, 0.999f, 0.001f, 0.25f, { 0, 254, 0, 63 } },
	};
	for(const Case &k : cases) {
		font.setColor(k.r,k.g,k.b,k.a);
		EXPECT_EQ(std::vector<int>(c,c + 4),k.bytes);
	}
	const float rgba[4] = { 0.0f, 1.0f, 0.5f, 0.5f };
	font.setColor(rgba);
	EXPECT_EQ(std::vector<int>(c,c + 4),(std::vector<int>{ 0, 255, 127, 127 }));
	
	gl.gl.calls.clear();
	font.enable(640,480);
	font.disable();
	// The push comes before any change and the pop after the last one, so what it saved is back
	// when disable() returns.
	std::vector<std::string> expected = {
		"glPushAttrib 256", "glDepthMask 0", "glDisable 2929", "glEnable 3042", "glBlendFunc 770 771",
		"glDisable 3042", "glPopAttrib",
	};
	EXPECT_EQ(gl.gl.calls,expected);
	EXPECT_EQ(ffp.modes,std::vector<int>{ 0 });
	EXPECT_EQ(ffp.ortho,(std::vector<std::pair<int,int>>{ { 640, 480 } }));
	
	// drawing goes to the face with the font's colour, at (0, 0) without a position
	font.setColor(1.0f,0.0f,0.0f,1.0f);
	font.printf(16,"%d",7);
	Colors got = colorsOf(ffp,0);
	ASSERT_EQ(got.glyph.size(),1u);
	EXPECT_EQ(got.glyph[0],(std::vector<int>{ 255, 0, 0, 255 }));
}

TEST_F(GLFontTest, TextureFonts) {
	// an image that failed never makes a texture, and draws nothing
	{
		std::string log = logOf([&]() {
			GLFontTexture font(glFontSourcePath("data/core/gui/missing_font.png").c_str());
			font.puts(10,10,16,"abc");
			font.printf(16,"%s","abc");
		});
		EXPECT_TRUE(gl.gl.find("glGenTextures").empty());
		EXPECT_TRUE(gl.gl.find("glTexImage2D").empty());
		EXPECT_TRUE(ffp.batches.empty());
	}
	// a font image made here: 16 x 16 cells of 8 pixels, each glyph 3 wide
	std::string name = std::string(VELMORA_TEST_BINARY_DIR) + "/gl_font_test.png";
	{
		Image image;
		ASSERT_TRUE(image.create2D(128,128,IMAGE_FORMAT_R8));
		unsigned char *p = image.getPixels();
		memset(p,0,128 * 128);
		// Each cell is filled in columns 1 to 3 and rows 1 to 6 and stays empty around that. For i
		// = 2 and j = 1 the first filled pixel is (8 + 1) * 128 + 16 + 1 = 1169.
		for(int j = 0; j < 16; j++) for(int i = 0; i < 16; i++) for(int y = 1; y < 7; y++) for(int x = 1; x < 4; x++) {
			p[(j * 8 + y) * 128 + i * 8 + x] = 255;
		}
		ASSERT_TRUE(image.save(name.c_str()));
	}
	GLFontTexture font(name.c_str());
	NULLFontTexture null_font(name.c_str());
	for(int size : { 8, 13, 16, 40 }) {
		for(const char *text : { "abc", "a\tb", "12\n345", "" }) {
			// Different starting values, so a size that neither font writes can't pass as equal.
			int w0 = -1, h0 = -1, w1 = -2, h1 = -2;
			font.getSize(size,text,w0,h0);
			null_font.getSize(size,text,w1,h1);
			EXPECT_EQ(w0,w1) << size << text;
			EXPECT_EQ(h0,h1) << size << text;
		}
		EXPECT_EQ(font.getSize(size,L'a'),null_font.getSize(size,L'a'));
	}
	EXPECT_EQ(font.getSize(16,L'a'),8);		// 4 cells' pixels times 2
	font.puts(0,0,16,"ab");
	EXPECT_EQ(gl.gl.find("glGenTextures").size(),1u);
	EXPECT_EQ(gl.gl.find("glTexImage2D"),std::vector<std::string>{ "glTexImage2D 3553 0 32832 128 128 0 6409 5121" });
	ASSERT_EQ(ffp.batches.size(),1u);
	EXPECT_EQ(ffp.batches[0].vertex.size(),8u);
	// the second draw binds the texture it made; a lost context makes it again
	font.puts(0,0,16,L"ab");
	EXPECT_EQ(gl.gl.find("glGenTextures").size(),1u);
	font.destroy();
	font.puts(0,0,16,"ab");
	EXPECT_EQ(gl.gl.find("glGenTextures").size(),2u);
	remove(name.c_str());
}

// a host in a comma locale: formatted text still draws its numbers with a point
TEST_F(GLFontTest, TextureFontFormatsNumbersWithAPointInACommaLocale) {
	std::string name = std::string(VELMORA_TEST_BINARY_DIR) + "/gl_font_locale_test.png";
	{
		Image image;
		ASSERT_TRUE(image.create2D(128,128,IMAGE_FORMAT_R8));
		// Filled completely, so the characters, the comma included, all look the same and only the
		// cell they are taken from tells them apart.
		memset(image.getPixels(),255,128 * 128);
		ASSERT_TRUE(image.save(name.c_str()));
	}
	GLFontTexture font(name.c_str());
	font.puts(0,0,16,"1.5 0.25");
	ASSERT_EQ(ffp.batches.size(),1u);
	std::vector<float> plain;
	// Texture coordinates tell which cell each character came from, so two equal lists mean the
	// same characters were drawn.
	for(const Ffp::Vertex &v : ffp.batches[0].vertex) plain.insert(plain.end(),v.texcoord,v.texcoord + 2);
	{
		COMMA_LOCALE_SCOPE(locale);
		// Must format to "1.5 0.25" like the plain text; "1,5" would take its second quad from the
		// comma's cell.
		font.printf(16,"%.1f %g",1.5,0.25);
	}
	ASSERT_EQ(ffp.batches.size(),2u);
	std::vector<float> formatted;
	for(const Ffp::Vertex &v : ffp.batches[1].vertex) formatted.insert(formatted.end(),v.texcoord,v.texcoord + 2);
	EXPECT_EQ(formatted,plain);
	remove(name.c_str());
}

TEST_F(GLFontTest, NullAndOpenGLFontsMeasureAlike) {
	GLFontTTF gl_font(fontPath().c_str());
	NULLFontTTF null_font(fontPath().c_str());
	// 200 strings: words, digits, tabs, lines, colour codes, accents, CJK
	const char *pieces[] = {
		"The", " quick", "\tbrown", " fox", "\n", "12345", "6789", "\x1b[31m", "jumps", "\xc3\xa9t\xc3\xa9",
		"\xe6\x97\xa5\xe6\x9c\xac", "  ", "\r", "W", "iii", "\x1b[0m", "over", "-_-", "{[()]}", "lazy",
	};
	for(int size : { 8, 13, 16, 40 }) {
		for(int i = 0; i < 200; i++) {
			std::string text;
			// i picks both the first piece and the length: i = 3 joins 1 + 3 pieces, numbers 1, 4,
			// 7 and 10, so a line break and a colour code fall inside the text.
			for(int k = 0; k < 1 + i % 7; k++) text += pieces[(i * 7 + k * 3) % 20];
			int w0 = -1, h0 = -1, w1 = -2, h1 = -2;
			gl_font.getSize(size,text.c_str(),w0,h0);
			null_font.getSize(size,text.c_str(),w1,h1);
			ASSERT_EQ(w0,w1) << size << " " << text;
			ASSERT_EQ(h0,h1) << size << " " << text;
			ASSERT_EQ(gl_font.getSize(size,(wchar_t)text[0]),null_font.getSize(size,(wchar_t)text[0]));
		}
	}
	// Nothing is drawn in this test, so uploads here come from measuring: the OpenGL font makes
	// its glyphs to learn their widths.
	EXPECT_EQ(gl.gl.find("glTexSubImage2D").empty(),false);
}

TEST_F(GLFontTest, FontKindByName) {
	// The extension counts in all lower or all upper case, not mixed. No name at all means TTF, an
	// empty one doesn't.
	struct Case { const char *name; bool ttf; } cases[] = {
		{ "core/gui/font.ttf", true }, { "FONT.TTF", true }, { nullptr, true },
		{ "font.png", false }, { "font.Ttf", false }, { "", false },
	};
	for(const Case &c : cases) EXPECT_EQ(GLGui::is_ttf_name(c.name) != 0,c.ttf) << (c.name ? c.name : "null");
}

} // namespace

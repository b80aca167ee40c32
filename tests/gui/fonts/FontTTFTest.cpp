// TrueType fonts: the face, glyphs made on demand, digits of one width,
// UTF-8, measuring with its control rules, packing into textures and quads.

#include <algorithm>

#include "common/CommaLocale.h"
#include "common/LogCapture.h"
#include "gui/fonts/FontTTFFace.h"
#include "gui/GuiTestUtil.h"

using namespace gui_test;
using test_common::logOf;

namespace {

// A glyph set that records the textures it is asked for and the uploads.
class RecordingGlyphs : public FontTTFGlyphs {
	public:
		// Where a bitmap was put: the pen position at the moment of the upload, and the index of
		// its texture in textures.
		struct Upload { int x, y, width, height, texture; };
		
		RecordingGlyphs(FT_FaceRec_ *face, int size) : FontTTFGlyphs(face, size) { }
		void destroy() override { }
		void render(int, int, const unsigned char *, const char *text) override { texts.push_back(text); }
		void render(int, int, const unsigned char *, const wchar_t *) override { }
		
		void setSpace(int s) { space = s; }
		int penX() const { return pen_x; }
		int penY() const { return pen_y; }
		
		std::vector<std::pair<int, int>> textures;
		std::vector<Upload> uploads;
		std::vector<std::string> texts;
		// Makes create_texture() report failure, as if no texture could be had.
		bool fail = false;
		
	protected:
		// 0 means failure, and nothing is recorded then, so textures holds only the successful
		// requests, with the sizes the base class chose.
		int create_texture() override {
			if(fail) return 0;
			textures.push_back({ texture_width, texture_height });
			return 1;
		}
		// Uploads go to the newest texture. The index returned here is what the tests later find
		// in the glyph's texture field; the pixels themselves are ignored.
		int render_glyph(int width, int height, const unsigned char *) override {
			int index = (int)textures.size() - 1;
			uploads.push_back({ pen_x, pen_y, width, height, index });
			return index;
		}
};

class RecordingFace : public FontTTFFace {
	public:
		explicit RecordingFace(const char *name) : FontTTFFace(name) { }
		// The cast holds because create_glyph() below makes nothing but RecordingGlyphs. A null
		// set stays null through it.
		RecordingGlyphs *glyphs(int size) { return static_cast<RecordingGlyphs*>(get_glyphs(size)); }
	protected:
		FontTTFGlyphs *create_glyph(int size) override { return new RecordingGlyphs(getFace(), size); }
};

std::string fontPath() { return sourceDir() + "/data/core/gui/font.ttf"; }

// the face's formatted text, as the fonts' printf hands it on
void fontTTFPrintf(FontTTFFace &face, int size, const char *format, ...) {
	va_list args;
	va_start(args, format);
	face.render(0, 0, size, nullptr, format, args);
	va_end(args);
}

class FontTTFTest : public GuiTest { };

TEST_F(FontTTFTest, OpeningFailures) {
	TempDir dir;
	dir.write("bad.ttf", "this is no font at all");
	dir.write("empty.ttf", "");
	struct Case { std::string name; const char *message; };
	const Case cases[] = {
		{ dir("bad.ttf"), "FontTTF::FontTTF(): can't create face" },
		{ dir("empty.ttf"), "FontTTF::FontTTF(): can't create face" },
		{ dir("missing.ttf"), "FontTTF::FontTTF(): can't open" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RecordingFace *face = nullptr;
		// The face is built inside the lambda so that the constructor's messages are captured, yet
		// it has to outlive the lambda; hence the pointer and the delete at the end of the loop.
		std::string log = logOf([&] { face = new RecordingFace(c.name.c_str()); });
		EXPECT_TRUE(contains(log, c.message)) << log;
		EXPECT_FALSE(face->isLoaded());
		EXPECT_EQ(face->get_glyphs(14), nullptr);
		// The -1 values are sentinels: a face that did not open must leave both outputs untouched,
		// while the single-character form returns 0.
		int w = -1, h = -1;
		face->getSize(14, "abc", w, h);
		EXPECT_EQ(w, -1);
		EXPECT_EQ(h, -1);
		EXPECT_EQ(face->getSize(14, L'a'), 0);
		face->render(0, 0, 14, nullptr, "abc");
		delete face;
	}
}

TEST_F(FontTTFTest, DigitsShareOneWidth) {
	RecordingFace face(fontPath().c_str());
	ASSERT_TRUE(face.isLoaded());
	for(int size : { 9, 14, 23 }) {
		SCOPED_TRACE(size);
		int w1 = 0, h1 = 0, w8 = 0, h8 = 0;
		face.getSize(size, "111", w1, h1);
		face.getSize(size, "888", w8, h8);
		EXPECT_EQ(w1, w8);
		EXPECT_GT(w1, 0);
		int advance = face.getSize(size, L'0');
		for(wchar_t c = '0'; c <= '9'; c++) EXPECT_EQ(face.getSize(size, c), advance);
		// narrow digits are centred
		RecordingGlyphs *g = face.glyphs(size);
		// Centring shifts a digit's left offset: a narrow '1' in the common advance starts no
		// further left than the wide '8'.
		EXPECT_GE(g->get_glyph('1')->x, g->get_glyph('8')->x);
	}
}

TEST_F(FontTTFTest, Utf8Decoding) {
	struct Case { const char *text; int code; int bytes; };
	const Case cases[] = {
		{ "A", 'A', 1 },
		{ "\xE0\xA0\x80", 0x0800, 3 },
		{ "\xC3\xA9", 0x00E9, 2 },
		{ "\xC3", 0x00C0, 1 },
		{ "\xE2\x82", 0x2080, 2 },
		{ "\xF0\x9F\x98\x80", 0x07d8, 3 },
		{ "\xA9", 0xA9, 1 },
	};
	// Worked through: C3 A9 gives 3 << 6 | 0x29 = 0xE9. A text that ends early keeps the bits read
	// so far, so C3 alone gives 0xC0 in 1 byte and E2 82 gives 0x2080 in 2. A four-byte lead is
	// expected to decode as a three-byte one: F0 9F 98 gives 0x1F << 6 | 0x18 = 0x7D8, leaving the
	// fourth byte unread. A lone continuation byte stands for itself.
	for(const Case &c : cases) {
		SCOPED_TRACE(c.text);
		wchar_t code = 0;
		EXPECT_EQ(FontTTFGlyphs::utf8_to_unicode(c.text, code), c.bytes);
		EXPECT_EQ((int)code, c.code);
	}
	EXPECT_EQ(FontTTFGlyphs::next_power_of_two(1), 1);
	EXPECT_EQ(FontTTFGlyphs::next_power_of_two(192), 256);
	EXPECT_EQ(FontTTFGlyphs::next_power_of_two(256), 256);
}

TEST_F(FontTTFTest, MeasuringRules) {
	RecordingFace face(fontPath().c_str());
	RecordingGlyphs *g = face.glyphs(16);
	ASSERT_NE(g, nullptr);
	// glyphs with set advances
	g->setSpace(4);
	// get_glyph() hands out the set's own record, so an advance written here is the one later
	// measurements use, and the expected widths don't depend on the font.
	g->get_glyph('a')->advance_x = 8;
	g->get_glyph('b')->advance_x = 5;
	struct Case { const wchar_t *text; int width; int height; };
	// Tab stops lie four spaces apart, here every 16 pixels: "aaa" ends at 24, the tab moves to 32
	// and 'b' makes 37. A carriage return starts again at 0 and the widest run counts, so "ab\rb"
	// stays 13. A colour sequence takes no width, and an unfinished one swallows the rest; an
	// escape without '[' is measured as character 27. Each newline adds a line of 16, even at the
	// end of the text.
	const Case cases[] = {
		{ L"", 0, 16 },
		{ L"a", 8, 16 },
		{ L"a\t", 16, 16 },
		{ L"a\tb", 21, 16 },
		{ L"aaa\tb", 37, 16 },
		{ L"ab\rb", 13, 16 },
		{ L"ab\nb", 13, 32 },
		{ L"\x1b[31mab", 13, 16 },
		{ L"\x1b[31", 0, 16 },
		{ L"\x1b" L"ab", 13 + g->getSize(27), 16 },
		{ L"a\n\n", 8, 48 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)std::wstring(c.text).size());
		int w = -1, h = -1;
		g->getSize(c.text, w, h);
		EXPECT_EQ(w, c.width);
		EXPECT_EQ(h, c.height);
	}
	// the narrow form measures alike
	int w = 0, h = 0;
	face.getSize(16, "a\tb", w, h);
	EXPECT_EQ(w, 21);
	EXPECT_EQ(g->getSize(L'\t'), 16);
	EXPECT_EQ(g->getSize(L'\n'), 0);
	EXPECT_EQ(g->getSize((wchar_t)0), 0);
	
	// a space of no advance still gives tab stops
	g->setSpace(0);
	// The stops are now 4 pixels apart, as if a space were 1 wide. 'a' ends at 8, already on a
	// stop, so the tab goes on to the next one at 12 before 'b' adds 5.
	g->getSize(L"a\tb", w, h);
	EXPECT_EQ(w, 12 + 5);
	EXPECT_EQ(g->getSize(L'\t'), 4);
}

TEST_F(FontTTFTest, SizeZeroHasNoGlyphs) {
	RecordingFace face(fontPath().c_str());
	for(int size : { 0, -3 }) {
		EXPECT_EQ(face.get_glyphs(size), nullptr);
		// Arbitrary values that must survive: without a glyph set, measuring writes nothing.
		int w = 7, h = 9;
		face.getSize(size, L"abc", w, h);
		EXPECT_EQ(w, 7);
		EXPECT_EQ(h, 9);
		EXPECT_EQ(face.getSize(size, L'a'), 0);
		face.render(0, 0, size, nullptr, L"abc");
	}
	// characters above 16 bits have no glyph
	RecordingGlyphs *g = face.glyphs(12);
	EXPECT_EQ(g->get_glyph((wchar_t)0x10000), nullptr);
}

TEST_F(FontTTFTest, TextureSizesAndFullTextures) {
	RecordingFace face(fontPath().c_str());
	RecordingGlyphs *big = face.glyphs(200);
	big->get_glyph('A');
	ASSERT_FALSE(big->textures.empty());
	EXPECT_EQ(big->textures[0], std::make_pair(2048, 2048));
	
	RecordingGlyphs *g = face.glyphs(12);
	g->get_glyph('A');
	ASSERT_EQ(g->textures.size(), 1u);
	EXPECT_EQ(g->textures[0], std::make_pair(256, 128));
	// the first glyph is at (2, 2)
	EXPECT_EQ(g->uploads[0].x, 2);
	EXPECT_EQ(g->uploads[0].y, 2);
	
	// fill the texture: the next glyph goes to (2, 2) of texture 1
	wchar_t c = 0x100;
	while(g->textures.size() < 2 && c < 0x3000) g->get_glyph(c++);
	// The loop stops at the glyph that opened the second texture, or at 0x3000 if none did. c has
	// already moved past that glyph, so it is c - 1 below, and its upload is the last one
	// recorded.
	ASSERT_EQ(g->textures.size(), 2u);
	EXPECT_EQ(g->textures[1], std::make_pair(256, 128));
	const RecordingGlyphs::Upload &first = g->uploads.back();
	EXPECT_EQ(first.texture, 1);
	EXPECT_EQ(first.x, 2);
	EXPECT_EQ(first.y, 2);
	EXPECT_EQ(g->get_glyph(c - 1)->texture, 1);
	EXPECT_EQ(g->get_glyph('A')->texture, 0);
	// Texture coordinates are the pen position divided by the texture's size, 2 / 256 across and 2
	// / 128 down.
	EXPECT_FLOAT_EQ(g->get_glyph(c - 1)->s0, 2.0f / 256.0f);
	EXPECT_FLOAT_EQ(g->get_glyph(c - 1)->t0, 2.0f / 128.0f);
}

TEST_F(FontTTFTest, NoBitmapLeavesItsRowOrTexture) {
	RecordingFace face(fontPath().c_str());
	for(int size : { 1, 3, 8, 12 }) {
		SCOPED_TRACE(size);
		RecordingGlyphs *g = face.glyphs(size);
		const wchar_t chars[] = L"@WMQjgy|{}\x2014\x2211\x222b\x00c5\x0416\x2588\x263a";
		for(const wchar_t *c = chars; *c; c++) g->get_glyph(*c);
		for(wchar_t c = 0x2500; c < 0x2600; c++) g->get_glyph(c);
		ASSERT_FALSE(g->textures.empty());
		// every upload inside its texture, no two overlapping
		for(size_t i = 0; i < g->uploads.size(); i++) {
			const auto &u = g->uploads[i];
			const auto &t = g->textures[u.texture];
			// The right and bottom edges are exclusive, so a bitmap may end exactly at the
			// texture's border.
			EXPECT_LE(u.x + u.width, t.first);
			EXPECT_LE(u.y + u.height, t.second);
			for(size_t j = 0; j < i; j++) {
				const auto &v = g->uploads[j];
				// Bitmaps in different textures cannot collide, and one without area, such as that
				// of a blank glyph, covers no pixels.
				if(v.texture != u.texture || u.width == 0 || u.height == 0 || v.width == 0 || v.height == 0) continue;
				// Two rectangles are apart when one ends at or before the start of the other on
				// either axis; sharing an edge is allowed.
				bool apart = u.x >= v.x + v.width || v.x >= u.x + u.width || u.y >= v.y + v.height || v.y >= u.y + u.height;
				EXPECT_TRUE(apart) << i << " overlaps " << j;
			}
		}
	}
}

TEST_F(FontTTFTest, FailedTextureDropsTheGlyph) {
	RecordingFace face(fontPath().c_str());
	RecordingGlyphs *g = face.glyphs(10);
	g->fail = true;
	EXPECT_EQ(g->get_glyph('A'), nullptr);
	// The failure must not be remembered: once textures can be made again, the same character gets
	// its glyph.
	g->fail = false;
	EXPECT_NE(g->get_glyph('A'), nullptr);
}

TEST_F(FontTTFTest, QuadsAndOutline) {
	RecordingFace face(fontPath().c_str());
	RecordingGlyphs *g = face.glyphs(20);
	const FontTTFGlyphs::Glyph *a = g->get_glyph('A');
	Ffp::Vertex v = {}, s = {};
	for(int outline : { 0, 1 }) {
		SCOPED_TRACE(outline);
		g->setOutline(outline);
		ffp->beginTriangles();
		g->add_glyph(ffp, 10, 30, v, s, a);
		ffp->endTriangles();
		const auto &b = ffp->batches.back();
		// With an outline, a second quad is drawn first, so the glyph's own four vertices start at
		// index 4 and lie on top.
		ASSERT_EQ(b.vertex.size(), outline ? 8u : 4u);
		const Ffp::Vertex *q = &b.vertex[outline ? 4 : 0];
		// y grows downwards: a->y is the bottom edge measured from the line's top, and the top
		// edge is a->height less. The vertices start at the bottom left, and the last is the top
		// left with s0 and t0.
		float left = 10.0f + a->x, bottom = 30.0f + a->y;
		EXPECT_FLOAT_EQ(q[0].xyz[0], left);
		EXPECT_FLOAT_EQ(q[0].xyz[1], bottom);
		EXPECT_FLOAT_EQ(q[0].texcoord[1], a->t1);
		EXPECT_FLOAT_EQ(q[1].xyz[0], left + a->width);
		EXPECT_FLOAT_EQ(q[2].xyz[1], bottom - a->height);
		EXPECT_FLOAT_EQ(q[3].texcoord[0], a->s0);
		EXPECT_FLOAT_EQ(q[3].texcoord[1], a->t0);
		if(outline) {
			// The outline quad is the glyph's shifted one pixel right and one down.
			EXPECT_FLOAT_EQ(b.vertex[0].xyz[0], left + 1.0f);
			EXPECT_FLOAT_EQ(b.vertex[0].xyz[1], bottom + 1.0f);
		}
	}
	// the baseline lies size pixels below the line's top
	EXPECT_LE(a->y, 20);
	// 'A' stands on the baseline, so its bottom edge should be at the size itself; one pixel is
	// allowed for rounding.
	EXPECT_GE(a->y, 20 - 1);
	EXPECT_GE(a->height, 12);
}

// a host in a comma locale: formatted text keeps the point
TEST_F(FontTTFTest, FormattedTextKeepsThePointInACommaLocale) {
	COMMA_LOCALE_SCOPE(locale);
	RecordingFace face(fontPath().c_str());
	fontTTFPrintf(face, 14, "FPS: %.1f %g %d", 59.5, 0.25, 3);
	// The face returns the same set for a size already in use, so the text recorded during the
	// formatted render is found here.
	ASSERT_EQ(face.glyphs(14)->texts.size(), 1u);
	EXPECT_EQ(face.glyphs(14)->texts[0], "FPS: 59.5 0.25 3");
}

TEST_F(FontTTFTest, DestroyMakesGlyphSetsAgain) {
	RecordingFace face(fontPath().c_str());
	RecordingGlyphs *g = face.glyphs(14);
	int w0 = 0, h0 = 0;
	face.getSize(14, "Hello", w0, h0);
	// From here on glyph sets are asked for through the face again, not through g, which was
	// obtained before destroy(). The new set has to measure the same text alike.
	face.destroy();
	int w1 = 0, h1 = 0;
	face.getSize(14, "Hello", w1, h1);
	EXPECT_EQ(w0, w1);
	EXPECT_EQ(h0, h1);
	EXPECT_NE(face.glyphs(14), nullptr);
	(void)g;
}

} // namespace

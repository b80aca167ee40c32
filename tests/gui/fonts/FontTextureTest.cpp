// Texture fonts: cells measured from the ink, digits, measuring in glyph
// units, colour codes and the quads, on small images written here.

#include "common/LogCapture.h"
#include "gui/fonts/FontTextureGlyphs.h"
#include "gui/GuiTestUtil.h"

using namespace gui_test;
using test_common::logOf;

namespace {

// a 16 x 16 cell font image of one channel
struct FontImage {
	// A negative height means a square image. The cell size is an integer division, so a width of
	// 8 gives cells of 0 pixels and ink() would then write nothing.
	explicit FontImage(int width, int height = -1) {
		image.create2D(width, height < 0 ? width : height, IMAGE_FORMAT_R8);
		cell = width / 16;
	}
	// ink of the value in columns [x0, x1] of a cell, every row
	void ink(int code, int x0, int x1, int value = 255) {
		// The image is a grid of 16 columns, indexed by character code: 'A' is 65, so column 1,
		// row 4.
		int i = code % 16, j = code / 16;
		for(int y = 0; y < cell; y++) {
			for(int x = x0; x <= x1; x++) image.getPixels()[(size_t)(j * cell + y) * image.getWidth() + i * cell + x] = (unsigned char)value;
		}
	}
	std::string save(TempDir &dir, const char *name) {
		std::string path = dir(name);
		EXPECT_EQ(image.save(path.c_str()), 1);
		return path;
	}
	Image image;
	int cell;
};

class FontTextureTest : public GuiTest { };

TEST_F(FontTextureTest, CellsMeasuredFromInk) {
	TempDir dir;
	FontImage f(256);
	f.ink('A', 3, 9);
	f.ink('B', 2, 4);
	f.ink('B', 8, 10);
	// Values 2 and 3 sit on either side of the ink threshold: 'C' must measure as empty and 'D' as
	// one column wide.
	f.ink('C', 5, 5, 2);
	f.ink('D', 5, 5, 3);
	f.ink('E', 0, 15);
	FontTextureGlyphs font(f.save(dir, "font.png").c_str());
	EXPECT_EQ(font.getCellSize(), 16);
	EXPECT_FLOAT_EQ(font.getScale(32), 2.0f);
	struct Case { int code; int width; int advance; int left; };
	// A glyph ends at the first blank column after its ink, so 'B' is 3 wide and its second stroke
	// at 8 to 10 is left out. The advance is the width plus 1, or 0 for an empty cell, whose left
	// is the full 16.
	const Case cases[] = {
		{ 'A', 7, 8, 3 },
		{ 'B', 3, 4, 2 },
		{ 'C', 0, 0, 16 },
		{ 'D', 1, 2, 5 },
		{ 'E', 16, 17, 0 },
		{ 'F', 0, 0, 16 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE((char)c.code);
		const FontTextureGlyphs::Glyph &g = font.getGlyph(c.code);
		EXPECT_EQ(g.width, c.width);
		EXPECT_EQ(g.advance_x, c.advance);
		EXPECT_EQ(g.height, 16);
		EXPECT_EQ(g.y, 16);
		int i = c.code % 16, j = c.code / 16;
		EXPECT_FLOAT_EQ(g.s0, (16.0f * i + c.left) / 256.0f);
		EXPECT_FLOAT_EQ(g.s1, (16.0f * i + c.left + c.width) / 256.0f);
		EXPECT_FLOAT_EQ(g.t0, 16.0f * j / 256.0f);
		EXPECT_FLOAT_EQ(g.t1, (16.0f * j + 16.0f) / 256.0f);
	}
}

TEST_F(FontTextureTest, DigitsAndMeasuring) {
	TempDir dir;
	FontImage f(256);
	f.ink('1', 6, 7);
	f.ink('8', 2, 11);
	f.ink('a', 0, 6);
	// Ink in the escape character's own cell lets the cases tell a lone escape, drawn as a glyph 4
	// units wide, from one that opens a colour code and takes no width.
	f.ink(27, 0, 2);
	FontTextureGlyphs font(f.save(dir, "font.png").c_str());
	EXPECT_EQ(font.getGlyph('1').advance_x, 11);
	EXPECT_EQ(font.getGlyph('8').advance_x, 11);
	// '1' had advance 3: moved right by (11 - 3 - 1) / 2
	EXPECT_EQ(font.getGlyph('1').x, 3);
	// '0' has no ink here, yet it takes the advance of the widest digit, '8': 10 columns plus 1.
	EXPECT_EQ(font.getGlyph('0').advance_x, 11);
	struct Case { const char *text; int width; int height; };
	// The width is that of the widest line. A tab goes to the next multiple of 32: five 'a' end at
	// 40, the tab moves to 64 and the last 'a' ends at 72. A carriage return goes back to the
	// line's start, so "aa\ra" stays 16.
	const Case cases[] = {
		{ "", 0, 16 },
		{ "111", 33, 16 },
		{ "888", 33, 16 },
		{ "a a", 8 + 8 + 8, 16 },
		{ "a\ta", 32 + 8, 16 },
		{ "\ta", 32 + 8, 16 },
		{ "aaaaa\ta", 64 + 8, 16 },
		{ "a\na", 8, 32 },
		{ "aa\ra", 16, 16 },
		{ "\x1b[31;1ma", 8, 16 },
		{ "\x1b[31", 0, 16 },
		{ "\x1b" "a", 4 + 8, 16 },
		{ "\xe9", 0, 16 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.text);
		// Starting at -1 makes a call that leaves the results unset fail, even where 0 is
		// expected.
		int w = -1, h = -1;
		font.getSize(c.text, w, h);
		EXPECT_EQ(w, c.width);
		EXPECT_EQ(h, c.height);
	}
	int w = 0, h = 0;
	// The literal is split because a hex escape would take the following 'a' as another digit.
	// Character 0x100 adds no width, which leaves two 'a' of 8.
	font.getSize(L"a\x100" L"a", w, h);
	EXPECT_EQ(w, 16);
	EXPECT_EQ(font.getSize(L' '), 8);
	EXPECT_EQ(font.getSize(L'\t'), 32);
	EXPECT_EQ(font.getSize(L'\n'), 0);
	EXPECT_EQ(font.getSize((wchar_t)0x100), 0);
}

TEST_F(FontTextureTest, RefusedImages) {
	TempDir dir;
	FontImage wide(32, 16);
	FontImage tiny(8);
	struct Case { std::string path; const char *message; };
	const Case cases[] = {
		{ wide.save(dir, "wide.png"), "FontTextureGlyphs::FontTextureGlyphs(): bad image size 32x16" },
		{ tiny.save(dir, "tiny.png"), "FontTextureGlyphs::FontTextureGlyphs(): bad image size 8x8" },
		{ dir("missing.png"), "FontTextureGlyphs::FontTextureGlyphs(): can't open font image" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.path);
		FontTextureGlyphs *font = nullptr;
		// The constructor reports failure only through the log, so the object exists and has to be
		// deleted.
		std::string log = logOf([&] { font = new FontTextureGlyphs(c.path.c_str()); });
		EXPECT_TRUE(contains(log, c.message)) << log;
		EXPECT_FALSE(font->getImage().isLoaded());
		// a failed font measures every text 0 wide
		int w = -1, h = -1;
		font->getSize("abc\t1", w, h);
		EXPECT_EQ(w, 0);
		EXPECT_EQ(font->getSize(L'a'), 0);
		delete font;
	}
}

TEST_F(FontTextureTest, DrawingQuadsAndColors) {
	TempDir dir;
	FontImage f(256);
	f.ink('A', 3, 9);
	f.ink(0xe9, 1, 4);
	FontTextureGlyphs font(f.save(dir, "font.png").c_str());
	const unsigned char white[4] = { 255, 255, 255, 200 };
	
	font.render(0, 0, 1.0f, white, "A");
	ASSERT_EQ(ffp->batches.size(), 1u);
	const auto &a = ffp->batches.back().vertex;
	ASSERT_EQ(a.size(), 4u);
	// the top of the first line's glyphs is a quarter cell down
	EXPECT_FLOAT_EQ(a[2].xyz[1], 4.0f);
	EXPECT_FLOAT_EQ(a[0].xyz[1], 20.0f);
	// The quad starts at the pen and not at the ink's offset in the cell: columns 3 to 9 end at 7.
	EXPECT_FLOAT_EQ(a[1].xyz[0], 7.0f);
	EXPECT_EQ(a[0].color[3], 200);
	
	// colour code, value stopping at ';', at scale 2 and an offset
	font.render(10, 20, 2.0f, white, "\x1b[31;1mA");
	const auto &red = ffp->batches.back().vertex;
	ASSERT_EQ(red.size(), 4u);
	EXPECT_EQ(red[0].color[0], 255);
	EXPECT_EQ(red[0].color[1], 0);
	EXPECT_EQ(red[0].color[3], 200);
	EXPECT_FLOAT_EQ(red[2].xyz[1], 20.0f + 8.0f);
	EXPECT_FLOAT_EQ(red[1].xyz[0], 10.0f + 14.0f);
	
	// byte 0xE9 is glyph 233
	font.render(0, 0, 1.0f, white, "\xe9");
	// Where char is signed this byte is negative, so it has to be made unsigned before the glyph
	// lookup.
	EXPECT_FLOAT_EQ(ffp->batches.back().vertex[0].texcoord[0], font.getGlyph(233).s0);
	
	// unknown codes are logged and keep the colour; overlong ones saturate
	std::string log = logOf([&] { font.render(0, 0, 1.0f, white, "\x1b[99mA\x1b[99999999999999999999mA"); });
	EXPECT_TRUE(contains(log, "FontTextureGlyphs::render_string(): unknown color code 99\n")) << log;
	EXPECT_EQ(count(log, "unknown color code"), 2);
	// Vertex 4 opens the second 'A', after both unknown codes, and is still white.
	EXPECT_EQ(ffp->batches.back().vertex[4].color[1], 255);
	
	// outline: a black shadow quad one glyph unit right and down, first
	font.setOutline(1);
	font.render(0, 0, 2.0f, white, "A");
	const auto &o = ffp->batches.back().vertex;
	// Four vertices belong to the shadow and four to the glyph; the shadow comes first so that the
	// glyph covers it.
	ASSERT_EQ(o.size(), 8u);
	EXPECT_EQ(o[0].color[0], 0);
	EXPECT_EQ(o[0].color[3], 200);
	EXPECT_FLOAT_EQ(o[0].xyz[0], o[4].xyz[0] + 2.0f);
	
	// spaces, tabs and lines move the pen
	font.setOutline(0);
	// The pen goes to 8 for the space, 16 after the first 'A', 32 at the tab, then back to 0 one
	// 16-unit line lower. Only the three letters make quads.
	font.render(0, 0, 1.0f, white, " A\tA\nA");
	const auto &m = ffp->batches.back().vertex;
	ASSERT_EQ(m.size(), 12u);
	EXPECT_FLOAT_EQ(m[0].xyz[0], 8.0f);
	EXPECT_FLOAT_EQ(m[4].xyz[0], 32.0f);
	EXPECT_FLOAT_EQ(m[8].xyz[0], 0.0f);
	EXPECT_FLOAT_EQ(m[10].xyz[1], 20.0f);
}

TEST_F(FontTextureTest, LongTextsFlushBatches) {
	TempDir dir;
	FontImage f(256);
	f.ink('A', 0, 3);
	FontTextureGlyphs font(f.save(dir, "font.png").c_str());
	// At four vertices a glyph this needs 20000, more than the 16384 allowed in one batch, so the
	// text has to be split.
	std::string text(5000, 'A');
	font.render(0, 0, 1.0f, nullptr, text.c_str());
	size_t total = 0;
	for(const auto &b : ffp->batches) {
		EXPECT_LE(b.vertex.size(), 16384u);
		total += b.vertex.size();
	}
	// The exact total shows that no glyph is lost or drawn twice where one batch ends and the next
	// begins.
	EXPECT_EQ(total, 20000u);
	EXPECT_GE(ffp->batches.size(), 2u);
}

} // namespace

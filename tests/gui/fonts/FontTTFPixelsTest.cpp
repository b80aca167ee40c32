// TrueType glyphs against FreeType's own rendering of the same font at the
// same size: every glyph recorded, uploaded and drawn whole, with its pixels;
// and a glyph too large for any texture refused before it is rendered.

#include <stdint.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "common/LogCapture.h"
#include "gui/fonts/FontTTFFace.h"
#include "gui/GuiTestUtil.h"

using namespace gui_test;
using test_common::logOf;

namespace {

// A glyph set that keeps the pixels of its textures.
class FontTTFPixelsGlyphs : public FontTTFGlyphs {
	public:
		struct Page {
			int width, height;
			std::vector<unsigned char> pixels;
		};
		
		FontTTFPixelsGlyphs(FT_FaceRec_ *face, int size) : FontTTFGlyphs(face, size) { }
		void destroy() override { }
		void render(int, int, const unsigned char *, const char *) override { }
		void render(int, int, const unsigned char *, const wchar_t *) override { }
		
		std::vector<Page> pages;
		int uploads = 0;
		int outside = 0;			// uploads that reach past their page
		
	protected:
		int create_texture() override {
			pages.push_back({ texture_width, texture_height, std::vector<unsigned char>((size_t)texture_width * texture_height, 0) });
			return 1;
		}
		int render_glyph(int width, int height, const unsigned char *bitmap) override {
			uploads++;
			Page &page = pages.back();
			if(width <= 0 || height <= 0) return (int)pages.size() - 1;
			if(pen_x < 0 || pen_y < 0 || pen_x + width > page.width || pen_y + height > page.height) {
				outside++;
				return (int)pages.size() - 1;
			}
			for(int y = 0; y < height; y++) memcpy(&page.pixels[(size_t)(pen_y + y) * page.width + pen_x], bitmap + (size_t)y * width, (size_t)width);
			return (int)pages.size() - 1;
		}
};

class FontTTFPixelsFace : public FontTTFFace {
	public:
		explicit FontTTFPixelsFace(const char *name) : FontTTFFace(name) { }
		FontTTFPixelsGlyphs *glyphs(int size) { return static_cast<FontTTFPixelsGlyphs*>(get_glyphs(size)); }
	protected:
		FontTTFGlyphs *create_glyph(int size) override { return new FontTTFPixelsGlyphs(getFace(), size); }
};

bool fontTTFPixelsExists(const std::string &path) {
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

// What differs between the engine's glyph and FreeType's bitmap of the same
// character; empty when they agree.
std::string fontTTFPixelsCompare(FontTTFPixelsGlyphs *glyphs, const FontTTFGlyphs::Glyph *g, FT_GlyphSlot slot, int size) {
	const FT_Bitmap &bitmap = slot->bitmap;
	int width = (int)bitmap.width;
	int height = (int)bitmap.rows;
	char text[256];
	if(g->width != width || g->height != height) {
		snprintf(text, sizeof(text), "%dx%d, FreeType %dx%d", g->width, g->height, width, height);
		return text;
	}
	int x = (int)(slot->metrics.horiBearingX >> 6);
	int y = size + (int)((slot->metrics.height - slot->metrics.horiBearingY) >> 6);
	if(g->x != x || g->y != y) {
		snprintf(text, sizeof(text), "at (%d, %d), FreeType (%d, %d)", g->x, g->y, x, y);
		return text;
	}
	if(width == 0 || height == 0) return "";
	if(g->texture < 0 || g->texture >= (int)glyphs->pages.size()) return "no texture";
	const FontTTFPixelsGlyphs::Page &page = glyphs->pages[g->texture];
	int px = (int)(g->s0 * page.width + 0.5f);
	int py = (int)(g->t0 * page.height + 0.5f);
	if((int)(g->s1 * page.width + 0.5f) != px + width || (int)(g->t1 * page.height + 0.5f) != py + height) return "texture coordinates";
	if(px < 0 || py < 0 || px + width > page.width || py + height > page.height) return "outside its texture";
	for(int j = 0; j < height; j++) {
		const unsigned char *row = bitmap.buffer + (ptrdiff_t)j * bitmap.pitch;
		if(memcmp(&page.pixels[(size_t)(py + j) * page.width + px], row, (size_t)width) != 0) {
			snprintf(text, sizeof(text), "row %d of %d differs", j, height);
			return text;
		}
	}
	return "";
}

class FontTTFPixelsTest : public GuiTest { };

// Glyphs are made in code order, as a text of every character would make
// them, so that they fill rows and textures to their edges.
TEST_F(FontTTFPixelsTest, GlyphsMatchFreeType) {
	const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
	struct Case { std::string file; std::vector<int> sizes; wchar_t last; };
	const Case cases[] = {
		// the GUI's size: 'Õ' is in the last row of the first texture
		{ sourceDir() + "/data/core/gui/font.ttf", { 7, 14, 61 }, 0x24f },
		{ sourceDir() + "/data/core/gui/console.ttf", { 7, 14 }, 0x24f },
		{ dejavu + "DejaVuSans.ttf", { 7, 14 }, 0x4ff },
		{ dejavu + "DejaVuSerif-Bold.ttf", { 9, 40 }, 0x2ff },
		{ dejavu + "DejaVuSansMono.ttf", { 8 }, 0x2ff },
	};
	FT_Library library = nullptr;
	ASSERT_EQ(FT_Init_FreeType(&library), 0);
	for(const Case &c : cases) {
		if(fontTTFPixelsExists(c.file) == false) {
			// the system's fonts may be absent; the repository's are not
			EXPECT_TRUE(c.file.find(dejavu) == 0) << c.file;
			continue;
		}
		FT_Face face = nullptr;
		ASSERT_EQ(FT_New_Face(library, c.file.c_str(), 0, &face), 0) << c.file;
		ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
		FontTTFPixelsFace engine(c.file.c_str());
		ASSERT_TRUE(engine.isLoaded()) << c.file;
		for(int size : c.sizes) {
			SCOPED_TRACE(testing::Message() << c.file << " at " << size);
			FontTTFPixelsGlyphs *glyphs = engine.glyphs(size);
			ASSERT_NE(glyphs, nullptr);
			ASSERT_EQ(FT_Set_Char_Size(face, 0, size * 64, 0, 0), 0);
			int made = 0;
			int wrong = 0;
			std::string first;
			for(wchar_t code = 0x21; code <= c.last; code++) {
				// a character the font lacks still takes the missing glyph's place
				const FontTTFGlyphs::Glyph *g = glyphs->get_glyph(code);
				if(FT_Get_Char_Index(face, (FT_ULong)code) == 0) continue;
				ASSERT_EQ(FT_Load_Char(face, (FT_ULong)code, FT_LOAD_RENDER), 0);
				if(face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
				std::string diff = g ? fontTTFPixelsCompare(glyphs, g, face->glyph, size) : "no glyph";
				made++;
				if(diff.empty()) continue;
				if(wrong++ == 0) {
					char name[16];
					snprintf(name, sizeof(name), "U+%04X: ", (unsigned)code);
					first = name + diff;
				}
			}
			EXPECT_GT(made, 50);
			EXPECT_EQ(wrong, 0) << "of " << made << ", first " << first;
			EXPECT_EQ(glyphs->outside, 0);
		}
		FT_Done_Face(face);
	}
	FT_Done_FreeType(library);
}

// A glyph's record and the pixels it has in its texture, as one string.
std::string fontTTFPixelsOf(FontTTFPixelsGlyphs *glyphs, const FontTTFGlyphs::Glyph *g) {
	if(g == nullptr) return "none";
	char text[128];
	snprintf(text, sizeof(text), "%d %d %dx%d %d %d:", g->x, g->y, g->width, g->height, g->advance_x, g->advance_y);
	std::string out = text;
	if(g->width <= 0 || g->height <= 0) return out;
	if(g->texture < 0 || g->texture >= (int)glyphs->pages.size()) return out + "no texture";
	const FontTTFPixelsGlyphs::Page &page = glyphs->pages[g->texture];
	int px = (int)(g->s0 * page.width + 0.5f);
	int py = (int)(g->t0 * page.height + 0.5f);
	if(px < 0 || py < 0 || px + g->width > page.width || py + g->height > page.height) return out + "outside its texture";
	for(int j = 0; j < g->height; j++) out.append((const char*)&page.pixels[(size_t)(py + j) * page.width + px], (size_t)g->width);
	return out;
}

// Sizes share their font's face, whose size is set for the glyph being
// made: glyphs of four sizes made in turn, a few of one size in a row then
// one of each, and after another font's glyph sets on the same sizes are
// gone, are those each size makes alone in a face of its own.
TEST_F(FontTTFPixelsTest, SizesSharingAFaceMakeTheGlyphsOfEachAlone) {
	const std::string file = sourceDir() + "/data/core/gui/font.ttf";
	const int sizes[4] = { 12, 16, 24, 48 };
	const wchar_t first = 0x21, last = 0x17f;
	std::vector<std::string> alone[4];
	for(int i = 0; i < 4; i++) {
		FontTTFPixelsFace face(file.c_str());
		FontTTFPixelsGlyphs *glyphs = face.glyphs(sizes[i]);
		ASSERT_NE(glyphs, nullptr);
		for(wchar_t c = first; c <= last; c++) alone[i].push_back(fontTTFPixelsOf(glyphs, glyphs->get_glyph(c)));
	}
	FontTTFPixelsFace face(file.c_str());
	FontTTFPixelsGlyphs *glyphs[4];
	for(int i = 0; i < 4; i++) {
		glyphs[i] = face.glyphs(sizes[i]);
		ASSERT_NE(glyphs[i], nullptr);
	}
	int made = 0, wrong = 0;
	std::string example;
	for(wchar_t c = first; c <= last; c++) {
		// runs of 1 to 5 of one size, the sizes turning from code to code
		int n = (int)(c - first);
		for(int k = 0; k < 4; k++) {
			int i = (n / (1 + n % 5) + k) % 4;
			std::string got = fontTTFPixelsOf(glyphs[i], glyphs[i]->get_glyph(c));
			made++;
			if(got == alone[i][n]) continue;
			if(wrong++ == 0) example = "U+" + std::to_string((int)c) + " at " + std::to_string(sizes[i]);
		}
	}
	EXPECT_GT(made, 1000);
	EXPECT_EQ(wrong, 0) << "of " << made << ", first " << example;
	// a set made again after the face drew other sizes: the same glyphs
	face.destroy();
	FontTTFPixelsGlyphs *again = face.glyphs(sizes[2]);
	ASSERT_NE(again, nullptr);
	for(wchar_t c = last; c >= first; c--) {
		EXPECT_EQ(fontTTFPixelsOf(again, again->get_glyph(c)), alone[2][c - first]) << (int)c;
		if(c % 7 == 0) face.glyphs(sizes[(c / 7) % 4])->get_glyph(c);
	}
}

// The row of the GUI's font where the texture's bottom cut glyphs: drawn
// from the line's top as FreeType places them.
TEST_F(FontTTFPixelsTest, LastRowDrawnWhole) {
	FontTTFPixelsFace face((sourceDir() + "/data/core/gui/font.ttf").c_str());
	FontTTFPixelsGlyphs *glyphs = face.glyphs(14);
	ASSERT_NE(glyphs, nullptr);
	for(wchar_t c = 0x21; c <= 0xff; c++) glyphs->get_glyph(c);
	const FontTTFGlyphs::Glyph *o = glyphs->get_glyph(0xd5);
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(o->height, 14);
	EXPECT_EQ(o->width, 11);
	Ffp::Vertex v = {}, s = {};
	ffp->beginTriangles();
	glyphs->add_glyph(ffp, 0, 0, v, s, o);
	ffp->endTriangles();
	const auto &b = ffp->batches.back();
	ASSERT_EQ(b.vertex.size(), 4u);
	// the tilde reaches the line's top, the baseline lies at the size
	EXPECT_FLOAT_EQ(b.vertex[2].xyz[1], (float)(o->y - 14));
	EXPECT_FLOAT_EQ(b.vertex[0].xyz[1], (float)o->y);
	EXPECT_LE(o->y - 14, 1);
}

/* A font of a few hundred bytes: glyph 1 a square, glyph 2 an outline as
 * large as the coordinates allow at 16 units to the em.
 */
void fontTTFPixelsPut16(std::string &s, int v) { s += (char)((v >> 8) & 0xff); s += (char)(v & 0xff); }
void fontTTFPixelsPut32(std::string &s, uint32_t v) { fontTTFPixelsPut16(s, (int)(v >> 16)); fontTTFPixelsPut16(s, (int)(v & 0xffff)); }

std::string fontTTFPixelsContour(const std::vector<std::pair<int, int>> &points) {
	int x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
	for(const auto &p : points) {
		x0 = std::min(x0, p.first); x1 = std::max(x1, p.first);
		y0 = std::min(y0, p.second); y1 = std::max(y1, p.second);
	}
	std::string s;
	for(int v : { 1, x0, y0, x1, y1, (int)points.size() - 1, 0 }) fontTTFPixelsPut16(s, v);
	s.append(points.size(), '\x01');
	int last = 0;
	for(const auto &p : points) { fontTTFPixelsPut16(s, p.first - last); last = p.first; }
	last = 0;
	for(const auto &p : points) { fontTTFPixelsPut16(s, p.second - last); last = p.second; }
	if(s.size() % 2) s += '\0';
	return s;
}

std::string fontTTFPixelsGiantFont() {
	const int em = 16;
	std::vector<std::string> glyf = {
		"",
		fontTTFPixelsContour({ { 1, 0 }, { 1, 12 }, { 8, 12 }, { 8, 0 } }),
		fontTTFPixelsContour({ { -8000, -8000 }, { -8000, 8000 }, { 8000, 8000 }, { 8000, -8000 } }),
	};
	std::string head, hhea, maxp, hmtx, loca, glyfs, cmap;
	for(uint32_t v : { 0x00010000u, 0x00010000u, 0u, 0x5F0F3CF5u }) fontTTFPixelsPut32(head, v);
	for(int v : { 0x000B, em }) fontTTFPixelsPut16(head, v);
	for(int i = 0; i < 4; i++) fontTTFPixelsPut32(head, 0);
	for(int v : { 0, -4, 10, 13, 0, 8, 2, 0, 0 }) fontTTFPixelsPut16(head, v);
	fontTTFPixelsPut32(hhea, 0x00010000);
	for(int v : { 13, -4, 0, 10, 0, 0, 10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 3 }) fontTTFPixelsPut16(hhea, v);
	fontTTFPixelsPut32(maxp, 0x00010000);
	for(int v : { 3, 16, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0 }) fontTTFPixelsPut16(maxp, v);
	for(int i = 0; i < 3; i++) { fontTTFPixelsPut16(hmtx, 10); fontTTFPixelsPut16(hmtx, 0); }
	for(const std::string &g : glyf) { fontTTFPixelsPut16(loca, (int)glyfs.size() / 2); glyfs += g; }
	fontTTFPixelsPut16(loca, (int)glyfs.size() / 2);
	// format 4: 'A'-'Z' the square, 'g' the giant, and the closing segment
	std::string sub;
	const int ends[3] = { 'Z', 'g', 0xffff }, starts[3] = { 'A', 'g', 0xffff }, deltas[3] = { 1 - 'A', 2 - 'g', 1 };
	for(int v : { 6, 4, 1, 2 }) fontTTFPixelsPut16(sub, v);
	for(int e : ends) fontTTFPixelsPut16(sub, e);
	fontTTFPixelsPut16(sub, 0);
	for(int s : starts) fontTTFPixelsPut16(sub, s);
	for(int d : deltas) fontTTFPixelsPut16(sub, d & 0xffff);
	for(int i = 0; i < 3; i++) fontTTFPixelsPut16(sub, 0);
	for(int v : { 0, 1, 3, 1 }) fontTTFPixelsPut16(cmap, v);
	fontTTFPixelsPut32(cmap, 12);
	for(int v : { 4, 6 + (int)sub.size(), 0 }) fontTTFPixelsPut16(cmap, v);
	cmap += sub;
	const std::pair<const char*, std::string*> tables[] = {
		{ "cmap", &cmap }, { "glyf", &glyfs }, { "head", &head }, { "hhea", &hhea },
		{ "hmtx", &hmtx }, { "loca", &loca }, { "maxp", &maxp },
	};
	const int count = 7;
	std::string out;
	fontTTFPixelsPut32(out, 0x00010000);
	for(int v : { count, 64, 2, count * 16 - 64 }) fontTTFPixelsPut16(out, v);
	std::string body;
	uint32_t offset = 12 + 16 * count;
	for(const auto &t : tables) {
		std::string data = *t.second;
		data.append((4 - data.size() % 4) % 4, '\0');
		uint32_t sum = 0;
		for(size_t i = 0; i < data.size(); i += 4) sum += ((uint32_t)(unsigned char)data[i] << 24) | ((uint32_t)(unsigned char)data[i + 1] << 16) | ((uint32_t)(unsigned char)data[i + 2] << 8) | (unsigned char)data[i + 3];
		out += t.first;
		fontTTFPixelsPut32(out, sum);
		fontTTFPixelsPut32(out, offset + (uint32_t)body.size());
		fontTTFPixelsPut32(out, (uint32_t)t.second->size());
		body += data;
	}
	return out + body;
}

// The giant glyph is a square of 1000 pixels a side per pixel of size:
// larger than the largest texture from size 3 on, it is refused before
// FreeType renders it, once, and the rest of the font works.
TEST_F(FontTTFPixelsTest, GlyphLargerThanTextureRefused) {
	TempDir dir;
	dir.write("giant.ttf", fontTTFPixelsGiantFont());
	FontTTFPixelsFace face(dir("giant.ttf").c_str());
	ASSERT_TRUE(face.isLoaded());
	for(int size : { 3, 14, 61, 200 }) {
		SCOPED_TRACE(size);
		FontTTFPixelsGlyphs *glyphs = face.glyphs(size);
		ASSERT_NE(glyphs, nullptr);
		const FontTTFGlyphs::Glyph *g = nullptr;
		std::string log = logOf([&] { g = glyphs->get_glyph('g'); });
		EXPECT_EQ(g, nullptr);
		EXPECT_TRUE(contains(log, "FontTTFGlyphs::get_glyph(): ")) << log;
		EXPECT_EQ(glyphs->outside, 0);
		// asked again: no second message, still no glyph
		log = logOf([&] { g = glyphs->get_glyph('g'); });
		EXPECT_EQ(g, nullptr);
		EXPECT_EQ(log, "");
		// measuring skips it, the square is there
		const FontTTFGlyphs::Glyph *a = glyphs->get_glyph('A');
		ASSERT_NE(a, nullptr);
		int w = 0, h = 0;
		glyphs->getSize("AgA", w, h);
		EXPECT_EQ(w, 2 * a->advance_x);
		EXPECT_EQ(h, size);
	}
}

} // namespace

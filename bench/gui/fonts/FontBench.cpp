// Text measuring and wrapping: 100k UTF-8 strings measured warm with the
// engine's TrueType font at 14 px beside SDL2_ttf's TTF_SizeUTF8, and a
// 20 KB paragraph wrapped at 300 px with FontWrap beside pango. Glyph sets
// make no textures. Glyphs made: every character of the font's map from a
// fresh glyph set at 12, 16, 24 and 48 px beside FreeType called directly,
// its size set once, each glyph loaded, rendered and its bitmap copied.
// Ratios are read from the two rows of each pair.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gui/fonts/Font.h"
#include "gui/fonts/FontTTFFace.h"
#include "gui/fonts/FontWrap.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#ifdef VELMORA_HAVE_SDL2_TTF
	#include <SDL2/SDL_ttf.h>
#endif
#ifdef VELMORA_HAVE_PANGO
	#include <pango/pangoft2.h>
#endif

namespace {

// Times text measuring, word wrapping and glyph rendering of the engine's fonts, each next to
// another library doing like work. BenchFace loads the font file and hands out BenchGlyphs, whose
// texture and drawing hooks are stubs, and BenchFont passes the measuring calls of the Font
// interface on to a BenchFace so that FontWrap can use it. The measuring and wrapping pairs draw
// on the same cached texts from strings() and paragraph(), built once per process. Those
// benchmarks do one untimed pass first, while the glyph benchmarks start each iteration afresh.
const char *fontPath() {
	// The string is static, so the returned pointer stays valid after the call.
	static std::string path = std::string(VELMORA_BENCH_SOURCE_DIR) + "/data/core/gui/font.ttf";
	return path.c_str();
}

// Only the texture and drawing hooks are replaced, so the base class still does its own glyph work
// when get_glyph is called.
class BenchGlyphs : public FontTTFGlyphs {
	public:
		BenchGlyphs(FT_FaceRec_ *face, int size) : FontTTFGlyphs(face, size) { }
		void destroy() override { }
		void render(int, int, const unsigned char *, const char *) override { }
		void render(int, int, const unsigned char *, const wchar_t *) override { }
	protected:
		int create_texture() override { return 1; }
		int render_glyph(int, int, const unsigned char *) override { return 0; }
};

class BenchFace : public FontTTFFace {
	public:
		explicit BenchFace(const char *name) : FontTTFFace(name) { }
		// Makes the FreeType handle reachable from outside, so BM_Glyphs_Velmora can list the
		// font's characters and build glyph sets itself.
		FT_FaceRec_ *face() const { return getFace(); }
	protected:
		// The face obtains its glyph sets through this hook, which is how measuring ends up on
		// sets without textures.
		FontTTFGlyphs *create_glyph(int size) override { return new BenchGlyphs(getFace(), size); }
};

// the measuring half of a silent TrueType font
class BenchFont : public Font {
	public:
		explicit BenchFont(BenchFace *face) : face(face) { }
		void destroy() override { }
		void enable(int, int) override { }
		void disable() override { }
		void setColor(const float *) override { }
		void setColor(float, float, float, float) override { }
		void setOutline(int) override { }
		int getSize(int size, wchar_t c) override { return face->getSize(size, c); }
		void getSize(int size, const char *text, int &w, int &h) override { face->getSize(size, text, w, h); }
		void getSize(int size, const wchar_t *text, int &w, int &h) override { face->getSize(size, text, w, h); }
		void puts(int, const char *) override { }
		void puts(int, const wchar_t *) override { }
		void printf(int, const char *, ...) override { }
		void vprintf(int, const char *, va_list) override { }
		void puts(int, int, int, const char *) override { }
		void puts(int, int, int, const wchar_t *) override { }
		void printf(int, int, int, const char *, ...) override { }
		void vprintf(int, int, int, const char *, va_list) override { }
	private:
		// Borrowed, not deleted here, so the face must outlive the font. BM_Wrap_Velmora declares
		// the face first, and it is therefore destroyed last.
		BenchFace *face;
};

// words of ASCII with some accented Latin and Greek, fixed seed
const std::vector<std::string> &strings() {
	static std::vector<std::string> ret;
	// Filled on the first call only. Later callers get the same vector, so both sides of a pair
	// measure identical strings.
	if(ret.empty()) {
		const char *pieces[] = { "a", "e", "o", "th", "in", "er", "st", "\xc3\xa9", "\xc3\xbc", "\xce\xb1", "\xce\xbb", "W", "M", "1", "7", ",", "." };
		std::mt19937 rng(12345);
		ret.reserve(100000);
		for(int i = 0; i < 100000; i++) {
			std::string s;
			// A string has 1 to 6 words of 2 to 9 pieces each. Pieces are at most 2 bytes, so the
			// longest possible string is 6 * 9 * 2 + 5 spaces = 113 bytes.
			int words = 1 + (int)(rng() % 6);
			for(int w = 0; w < words; w++) {
				if(w) s += ' ';
				int n = 2 + (int)(rng() % 8);
				// Pieces are appended whole, so a two-byte character is never split and the
				// strings stay valid UTF-8.
				for(int k = 0; k < n; k++) s += pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
			}
			ret.push_back(s);
		}
	}
	return ret;
}

const std::string &paragraph() {
	static std::string ret;
	if(ret.empty()) {
		const std::vector<std::string> &s = strings();
		for(size_t i = 0; ret.size() < 20 * 1024; i++) {
			ret += s[i];
			ret += ' ';
		}
		// The cut at 20,480 bytes can fall inside a two-byte character. The loop below drops
		// trailing bytes with the high bit set until an ASCII byte ends the text, so the paragraph
		// may come out slightly shorter.
		ret.resize(20 * 1024);
		while(ret.back() & 0x80) ret.pop_back();
	}
	return ret;
}

void BM_Measure_Velmora(benchmark::State &state) {
	BenchFace face(fontPath());
	const std::vector<std::string> &s = strings();
	int w = 0, h = 0;
	// The untimed pass meets each string once, so the loop measures with glyphs already loaded.
	for(const std::string &t : s) face.getSize(14, t.c_str(), w, h);
	for(auto _ : state) {
		long long sum = 0;
		for(const std::string &t : s) {
			face.getSize(14, t.c_str(), w, h);
			sum += w;
		}
		// The summed widths are handed over as used, or the compiler could drop work whose result
		// nobody reads.
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)s.size());
}
BENCHMARK(BM_Measure_Velmora)->Unit(benchmark::kMillisecond);

#ifdef VELMORA_HAVE_SDL2_TTF
void BM_Measure_SDL2TTF(benchmark::State &state) {
	// The benchmark library may call this function several times while it settles the iteration
	// count, so the library is initialised only when it is not yet running.
	if(TTF_WasInit() == 0) TTF_Init();
	TTF_Font *font = TTF_OpenFont(fontPath(), 14);
	if(font == nullptr) {
		state.SkipWithError("TTF_OpenFont failed");
		return;
	}
	const std::vector<std::string> &s = strings();
	int w = 0, h = 0;
	for(const std::string &t : s) TTF_SizeUTF8(font, t.c_str(), &w, &h);
	for(auto _ : state) {
		long long sum = 0;
		for(const std::string &t : s) {
			TTF_SizeUTF8(font, t.c_str(), &w, &h);
			sum += w;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)s.size());
	TTF_CloseFont(font);
}
BENCHMARK(BM_Measure_SDL2TTF)->Unit(benchmark::kMillisecond);
#endif

void BM_Wrap_Velmora(benchmark::State &state) {
	BenchFace face(fontPath());
	BenchFont font(&face);
	FontWrap wrap;
	const std::string &text = paragraph();
	int w = 300, h = 0;
	wrap.parse(&font, 14, vec4(1.0f, 1.0f, 1.0f, 1.0f), text.c_str(), w, h);
	for(auto _ : state) {
		// Both values are passed as variables the call can write to, so they are reset to give
		// each pass the same 300 px limit.
		w = 300;
		h = 0;
		wrap.parse(&font, 14, vec4(1.0f, 1.0f, 1.0f, 1.0f), text.c_str(), w, h);
		benchmark::DoNotOptimize(h);
	}
	// The wrapped height, also reported by the pango row, shows whether the two wrap to a similar
	// number of lines.
	state.counters["height"] = h;
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_Wrap_Velmora)->Unit(benchmark::kMicrosecond);

#ifdef VELMORA_HAVE_PANGO
void BM_Wrap_Pango(benchmark::State &state) {
	PangoFontMap *map = pango_ft2_font_map_new();
	PangoContext *context = pango_font_map_create_context(map);
	// Pango looks the font up by family name, not through fontPath(), so the result depends on the
	// fonts installed.
	PangoFontDescription *desc = pango_font_description_from_string("DejaVu Sans");
	// Pango sizes are in units of 1/1024, so 14 px becomes 14,336 and the 300 px width below
	// becomes 307,200.
	pango_font_description_set_absolute_size(desc, 14 * PANGO_SCALE);
	PangoLayout *layout = pango_layout_new(context);
	pango_layout_set_font_description(layout, desc);
	pango_layout_set_width(layout, 300 * PANGO_SCALE);
	pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
	const std::string &text = paragraph();
	int w = 0, h = 0;
	pango_layout_set_text(layout, text.c_str(), (int)text.size());
	pango_layout_get_pixel_size(layout, &w, &h);
	for(auto _ : state) {
		// Setting the text discards the previous layout, and asking for the size forces a new one.
		// Without the second call pango would put the wrapping off and the loop would time very
		// little.
		pango_layout_set_text(layout, text.c_str(), (int)text.size());
		pango_layout_get_pixel_size(layout, &w, &h);
		benchmark::DoNotOptimize(h);
	}
	state.counters["height"] = h;
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
	g_object_unref(layout);
	pango_font_description_free(desc);
	g_object_unref(context);
	g_object_unref(map);
}
BENCHMARK(BM_Wrap_Pango)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

// the characters of the font's map that a glyph set holds
std::vector<unsigned long> glyphCodes(FT_Face face) {
	std::vector<unsigned long> codes;
	FT_UInt index = 0;
	// FreeType signals the end of the map with glyph index 0, so the index is tested and not the
	// character code.
	for(FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
		// Codes past 0xffff, such as U+1F600, are left out. Both glyph benchmarks take their list
		// from here and so attempt the same characters.
		if(c <= 0xffff) codes.push_back(c);
	}
	return codes;
}

void BM_Glyphs_Velmora(benchmark::State &state) {
	BenchFace face(fontPath());
	int size = (int)state.range(0);
	std::vector<unsigned long> codes = glyphCodes(face.face());
	for(auto _ : state) {
		// A new set in each iteration means no glyph is left from the one before. Its construction
		// and destruction are inside the timing, while opening the font is not.
		BenchGlyphs glyphs(face.face(), size);
		long long sum = 0;
		for(unsigned long c : codes) {
			FontTTFGlyphs::Glyph *g = glyphs.get_glyph((wchar_t)c);
			if(g) sum += g->width;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.counters["glyphs"] = (double)codes.size();
	state.SetItemsProcessed(state.iterations() * (int64_t)codes.size());
}
BENCHMARK(BM_Glyphs_Velmora)->Arg(12)->Arg(16)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);

void BM_Glyphs_FreeType(benchmark::State &state) {
	FT_Library library = nullptr;
	FT_Face face = nullptr;
	// FreeType returns 0 for success. The face is opened only if the library came up, and if the
	// face then fails the library is still released.
	if(FT_Init_FreeType(&library) || FT_New_Face(library, fontPath(), 0, &face)) {
		state.SkipWithError("no font");
		if(library) FT_Done_FreeType(library);
		return;
	}
	int size = (int)state.range(0);
	std::vector<unsigned long> codes = glyphCodes(face);
	std::vector<unsigned char> pixels;
	for(auto _ : state) {
		// The size is in 1/64 points, so 12 becomes 768. A zero width copies the height, and zero
		// resolutions mean 72 dpi, where one point is one pixel.
		FT_Set_Char_Size(face, 0, (FT_F26Dot6)size * 64, 0, 0);
		long long sum = 0;
		for(unsigned long c : codes) {
			// A nonzero result from either call skips the character. Normal mode renders one byte
			// per pixel, which the copy below counts on.
			if(FT_Load_Char(face, c, FT_LOAD_DEFAULT) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) continue;
			const FT_Bitmap &bitmap = face->glyph->bitmap;
			pixels.resize((size_t)bitmap.width * bitmap.rows);
			// Rows are copied singly because the pitch may differ from the width. With width 5 and
			// pitch 8, row 2 is read at offset 16 and written at 10. A glyph without rows, such as
			// a space, copies nothing.
			for(unsigned int y = 0; y < bitmap.rows; y++) memcpy(pixels.data() + (size_t)y * bitmap.width, bitmap.buffer + (ptrdiff_t)y * bitmap.pitch, bitmap.width);
			sum += bitmap.width;
		}
		benchmark::DoNotOptimize(sum);
		benchmark::DoNotOptimize(pixels.data());
	}
	state.counters["glyphs"] = (double)codes.size();
	state.SetItemsProcessed(state.iterations() * (int64_t)codes.size());
	// The face belongs to the library and is released before it.
	FT_Done_Face(face);
	FT_Done_FreeType(library);
}
BENCHMARK(BM_Glyphs_FreeType)->Arg(12)->Arg(16)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

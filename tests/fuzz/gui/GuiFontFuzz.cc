// libFuzzer targets of the GUI's text readers, one per build definition:
//   VELMORA_FUZZ_TTF      TrueType files: the face, glyph sets at a few sizes,
//                         measuring, quads and destroy
//   VELMORA_FUZZ_TEXTURE  texture-font images: loading, measuring, drawing
//   VELMORA_FUZZ_RICH     rich-text markup, laid out with and without wrapping
//   VELMORA_FUZZ_WRAP     wrapped text with colour codes
// Glyph sets make no textures; drawing goes to the do-nothing Ffp.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "FuzzFiles.h"
#include "FuzzGui.h"
#include "render/null/NULLFfp.h"
#include "render/null/NULLTexture.h"
#include "image/Image.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/fonts/FontTTFFace.h"
#include "gui/fonts/FontTextureGlyphs.h"
#include "gui/fonts/FontRich.h"
#include "gui/fonts/FontWrap.h"

namespace {

// texts that walk every measuring and drawing rule
[[maybe_unused]] const char *texts[] = {
	"",
	"Hello, World 0123456789",
	"a\tb\tc\r\nline two\nthree",
	"\x1b[31mred\x1b[m plain \x1b[33;1myellow\x1b[",
	"\xc3\xa9\xe0\xa0\x80\xf0\x9f\x98\x80\xc3",
	"\x1bno code",
};

class FuzzGlyphs : public FontTTFGlyphs {
	public:
		FuzzGlyphs(FT_FaceRec_ *face, int size) : FontTTFGlyphs(face, size) { }
		void destroy() override { }
		void render(int x, int y, const unsigned char *, const char *text) override {
			int w = 0, h = 0;
			getSize(text, w, h);
			quads(x, y, text);
		}
		void render(int, int, const unsigned char *, const wchar_t *) override { }
	protected:
		int create_texture() override { return 1; }
		int render_glyph(int width, int height, const unsigned char *bitmap) override {
			// every byte of the upload is read, as a device would
			volatile unsigned sum = 0;
			for(int i = 0; bitmap && i < width * height; i++) sum = sum + bitmap[i];
			(void)sum;
			return 0;
		}
	private:
		void quads(int x, int y, const char *text) {
			Ffp *ffp = Ffp::get();
			Ffp::Vertex v = {}, s = {};
			ffp->beginTriangles();
			while(*text) {
				wchar_t c = 0;
				text += utf8_to_unicode(text, c);
				Glyph *g = get_glyph(c);
				if(g == nullptr) continue;
				add_glyph(ffp, x, y, v, s, g);
				x += g->advance_x;
			}
			ffp->endTriangles();
		}
};

class FuzzFace : public FontTTFFace {
	public:
		explicit FuzzFace(const char *name) : FontTTFFace(name) { }
	protected:
		FontTTFGlyphs *create_glyph(int size) override { return new FuzzGlyphs(getFace(), size); }
};

// a font of advances that depend on the character
class FuzzFont : public Font {
	public:
		void destroy() override { }
		void enable(int, int) override { }
		void disable() override { }
		void setColor(const float *) override { }
		void setColor(float, float, float, float) override { }
		void setOutline(int) override { }
		int getSize(int size, wchar_t c) override { return (size > 0 ? size : 0) / 2 + (int)(c % 5); }
		void getSize(int size, const char *text, int &w, int &h) override { w = (int)strlen(text ? text : "") * size; h = size; }
		void getSize(int size, const wchar_t *text, int &w, int &h) override { w = (int)wcslen(text ? text : L"") * size; h = size; }
		void puts(int, const char *) override { }
		void puts(int, const wchar_t *text) override { sink += (unsigned)wcslen(text); }
		void printf(int, const char *, ...) override { }
		void vprintf(int, const char *, va_list) override { }
		void puts(int, int, int, const char *) override { }
		void puts(int, int, int, const wchar_t *text) override { sink += (unsigned)wcslen(text); }
		void printf(int, int, int, const char *, ...) override { }
		void vprintf(int, int, int, const char *, va_list) override { }
		unsigned sink = 0;
};

// the stand-in GUI, with the font under test
class FuzzGui : public fuzz::StandInGui {
	public:
		Font *create_font(const char *) const override { return new FuzzFont(); }
};

NULLFfp *ffp = nullptr;
#if defined(VELMORA_FUZZ_RICH) || defined(VELMORA_FUZZ_WRAP)
FuzzGui *gui = nullptr;
#endif
std::string path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	ffp = new NULLFfp();
#if defined(VELMORA_FUZZ_TTF)
	path = fuzz::path("font.ttf");
#elif defined(VELMORA_FUZZ_TEXTURE)
	path = fuzz::path("font.png");
#endif
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
#if defined(VELMORA_FUZZ_TTF)
	fuzz::write(path, data, size);
	FuzzFace face(path.c_str());
	const int sizes[] = { 1, 7, 16, 61 };
	for(int s : sizes) {
		for(const char *text : texts) {
			int w = -1, h = -1;
			face.getSize(s, text, w, h);
			face.render(0, 0, s, nullptr, text);
		}
		// characters taken from the input reach every table entry
		for(size_t i = 0; i + 1 < size && i < 64; i += 2) face.getSize(s, (wchar_t)(data[i] | (data[i + 1] << 8)));
	}
	face.setOutline(1);
	face.render(3, 4, 16, nullptr, texts[1]);
	face.destroy();
	int w = 0, h = 0;
	face.getSize(16, texts[1], w, h);
	unlink(path.c_str());
#elif defined(VELMORA_FUZZ_TEXTURE)
	fuzz::write(path, data, size);
	FontTextureGlyphs font(path.c_str());
	const unsigned char color[4] = { 255, 128, 0, 200 };
	for(const char *text : texts) {
		int w = 0, h = 0;
		font.getSize(text, w, h);
		font.render(0, 0, font.getScale(14), color, text);
	}
	font.setOutline(1);
	font.render(5, 5, 2.0f, color, L"wide \x100 text\t\n");
	unlink(path.c_str());
#elif defined(VELMORA_FUZZ_RICH) || defined(VELMORA_FUZZ_WRAP)
	std::string text((const char*)data, size);
	// the font cache lives as long as a GUI: one GUI an input frees it
	gui = new FuzzGui();
	Font *font = gui->loadFont("default");
	vec4 color(1.0f, 1.0f, 1.0f, 0.5f);
	for(int width : { 0, 40, 400 }) {
		int w = width, h = 0;
	#if defined(VELMORA_FUZZ_RICH)
		FontRich *rich = gui->getFontRich();
		rich->parse(gui, font, 14, width != 400, color, text.c_str(), w, h);
		rich->render(1, 2);
		rich->setColor(color);
		rich->render(0, 0);
	#else
		FontWrap *wrap = gui->getFontWrap();
		wrap->parse(font, 14, color, text.c_str(), w, h);
		wrap->render(font, 1, 2);
		wrap->setColor(color);
	#endif
	}
	delete gui;
	gui = nullptr;
#else
	#error "define one of VELMORA_FUZZ_TTF, VELMORA_FUZZ_TEXTURE, VELMORA_FUZZ_RICH, VELMORA_FUZZ_WRAP"
#endif
	return 0;
}

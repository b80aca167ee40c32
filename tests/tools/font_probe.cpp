// font_probe: measures texts with a font made as the GUI back ends make it.
//
//   font_probe FILE SIZE TEXT...
//
// A name holding ".ttf" or ".TTF" makes a TrueType font, any other a texture
// font measured in cells and scaled to SIZE. The glyph sets make no
// textures. Prints "width=W height=H" per text; an unmeasured text keeps -1.
// Messages go to the standard error. Exit 0 after measuring, 1 on bad usage.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/fonts/FontTTFFace.h"
#include "gui/fonts/FontTextureGlyphs.h"

namespace {

// glyphs that keep measures only
class ProbeGlyphs : public FontTTFGlyphs {
	public:
		ProbeGlyphs(FT_FaceRec_ *face, int size) : FontTTFGlyphs(face, size) { }
		void destroy() override { }
		void render(int, int, const unsigned char *, const char *) override { }
		void render(int, int, const unsigned char *, const wchar_t *) override { }
	protected:
		int create_texture() override { return 1; }
		int render_glyph(int, int, const unsigned char *) override { return 0; }
};

class ProbeFace : public FontTTFFace {
	public:
		explicit ProbeFace(const char *name) : FontTTFFace(name) { }
	protected:
		FontTTFGlyphs *create_glyph(int size) override { return new ProbeGlyphs(getFace(), size); }
};

} // namespace

int main(int argc, char **argv) {
	if(argc < 3) {
		fprintf(stderr, "usage: font_probe FILE SIZE TEXT...\n");
		return 1;
	}
	const char *name = argv[1];
	int size = atoi(argv[2]);
	bool ttf = strstr(name, ".ttf") != nullptr || strstr(name, ".TTF") != nullptr;
	ProbeFace *face = nullptr;
	FontTextureGlyphs *glyphs = nullptr;
	if(ttf) face = new ProbeFace(name);
	else glyphs = new FontTextureGlyphs(name);
	for(int i = 3; i < argc; i++) {
		int width = -1;
		int height = -1;
		if(face) {
			face->getSize(size, argv[i], width, height);
		} else {
			glyphs->getSize(argv[i], width, height);
			float scale = glyphs->getScale(size);
			width = (int)(width * scale);
			height = (int)(height * scale);
		}
		printf("width=%d height=%d\n", width, height);
	}
	delete face;
	delete glyphs;
	return 0;
}

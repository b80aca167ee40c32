/* FontTextureGlyphs: loading and measuring the cells, measuring texts and
 * queuing their quads.
 */

#include <string.h>

#include "base/Log.h"
#include "render/Ffp.h"
#include "gui/fonts/FontTextureGlyphs.h"

/*
 */
FontTextureGlyphs::FontTextureGlyphs(const char *name) : outline(0), size(1) {
	// a font that fails to load measures every text 0 wide
	memset(glyphs,0,sizeof(glyphs));
	// size is already 1 and the glyphs zeroed at each early return, so getScale() still has a
	// valid divisor without an image.
	if(name == nullptr || image.load(name) == 0) {
		Log::error("FontTextureGlyphs::FontTextureGlyphs(): can't open font image\n");
		image.clear();
		return;
	}
	if(image.getFormat() != IMAGE_FORMAT_R8 && image.convertToFormat(IMAGE_FORMAT_R8) == 0) {
		Log::error("FontTextureGlyphs::FontTextureGlyphs(): can't convert to luminance\n");
		image.clear();
		return;
	}
	int width = image.getWidth();
	int height = image.getHeight();
	// cells narrower than one texel have no scale
	if(width != height || width < 16) {
		Log::error("FontTextureGlyphs::FontTextureGlyphs(): bad image size %dx%d\n",width,height);
		image.clear();
		return;
	}
	// The division drops a remainder: a 100 texel image gets cells of 6 and leaves its last 4
	// columns and rows unused, while texture coordinates still divide by 100.
	size = width / 16;
	const unsigned char *pixels = image.getPixels();
	float iw = 1.0f / width;
	for(int j = 0; j < 16; j++) {
		for(int i = 0; i < 16; i++) {
			int x0 = i * size;
			int y0 = j * size;
			int left = 0;
			int w = 0;
			// Measures the first unbroken run of inked columns: left counts the empty columns
			// before it, w its length. In a cell of 8 with ink in columns 2 to 5, left is 2, w is
			// 4 and the scan stops at column 6.
			for(int x = 0; x < size; x++) {
				int ink = 0;
				for(int y = 0; y < size && ink == 0; y++) {
					ink = (pixels[(size_t)(y0 + y) * width + x0 + x] > 2);
				}
				if(ink) {
					w++;
				} else if(w) {
					break;
				} else {
					left++;
				}
			}
			Glyph &g = glyphs[j * 16 + i];
			g.x = 0;
			g.y = (short)size;
			g.width = (short)w;
			g.height = (short)size;
			g.advance_x = (short)(w ? w + 1 : 0);
			g.advance_y = 0;
			g.s0 = (x0 + left) * iw;
			g.s1 = (x0 + left + w) * iw;
			g.t0 = y0 * iw;
			g.t1 = (y0 + size) * iw;
		}
	}
	// Needs the measured advances of all ten digits, which it then replaces by the largest, so
	// numbers with equally many digits are equally wide.
	int largest = 0;
	for(int c = '0'; c <= '9'; c++) {
		if(largest < glyphs[c].advance_x) largest = glyphs[c].advance_x;
	}
	for(int c = '0'; c <= '9'; c++) {
		Glyph &g = glyphs[c];
		// Centres a narrow digit in the common advance: with largest 9 and an advance of 5, (9 - 5
		// - 1) >> 1 moves it right by 1. The test keeps out the widest digit, whose shift would
		// come out as -1.
		if(g.advance_x < largest - 1) g.x = (short)(g.x + ((largest - g.advance_x - 1) >> 1));
		g.advance_x = (short)largest;
	}
}

FontTextureGlyphs::~FontTextureGlyphs() {
	
}

/*
 */
float FontTextureGlyphs::getScale(int pixel_size) const {
	return (float)pixel_size / size;
}

int FontTextureGlyphs::getSize(wchar_t c) const {
	if(c == 0 || c == '\n' || c == '\r' || image.isLoaded() == 0) return 0;
	// No pen position is known here, so a tab counts as one whole stop, whereas measure() and
	// draw() advance to the next stop.
	if(c == '\t') return 2 * size;
	if(c == ' ') return size / 2;
	if(c < 0 || c > 255) return 0;
	return glyphs[c].advance_x;
}

/*
 */
template <class Char> static void measure(const FontTextureGlyphs *font,int size,const Char *text,int &width,int &height) {
	width = 0;
	height = 0;
	int line = 0;
	// Starting at one line makes an empty or null text size high and 0 wide.
	int total = size;
	if(text && font->getImage().isLoaded()) {
		for(const Char *s = text; *s; s++) {
			// The cast turns bytes 128 to 255 into cell numbers instead of negative values; each
			// byte is one character, without UTF-8 decoding.
			unsigned int c = (sizeof(Char) == 1) ? (unsigned char)*s : (unsigned int)*s;
			if(c == 27 && s[1] == '[') {
				s += 2;
				while(*s && *s != 'm') s++;
				// Normally s stands on the 'm' here and the loop's s++ steps over it; after an
				// unfinished code that step would pass the terminator.
				if(*s == 0) break;
				continue;
			}
			if(c == '\n') {
				if(width < line) width = line;
				line = 0;
				total += size;
			} else if(c == '\r') {
				if(width < line) width = line;
				line = 0;
			} else if(c == '\t') {
				// With size 16 the stops lie 32 apart: a line of 40 gives 40 / 16 / 2 + 1 = 2 and
				// moves to 64, and one already at 64 moves to 96.
				line = 2 * size * (line / size / 2 + 1);
			} else if(c == ' ') {
				line += size / 2;
			} else if(c <= 255) {
				line += font->getGlyph((int)c).advance_x;
			}
		}
	}
	if(width < line) width = line;
	if(height < total) height = total;
}

void FontTextureGlyphs::getSize(const char *text,int &width,int &height) const {
	measure(this,size,text,width,height);
}

void FontTextureGlyphs::getSize(const wchar_t *text,int &width,int &height) const {
	measure(this,size,text,width,height);
}

/*
 */
template <class Char> static void draw(const FontTextureGlyphs *font,int size,int outline,int x,int y,float scale,const unsigned char *color,const Char *text) {
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr || text == nullptr || font->getImage().isLoaded() == 0) return;
	static const unsigned char colors[8][3] = {
		{ 71, 71, 71 }, { 255, 0, 0 }, { 0, 255, 0 }, { 255, 255, 0 },
		{ 0, 0, 255 }, { 255, 0, 255 }, { 0, 255, 255 }, { 255, 255, 255 },
	};
	unsigned char base[4] = { 255, 255, 255, 255 };
	if(color) memcpy(base,color,4);
	Ffp::Vertex vertex;
	Ffp::Vertex shadow;
	memset(&vertex,0,sizeof(vertex));
	memset(&shadow,0,sizeof(shadow));
	vertex.texcoord[3] = 1.0f;
	shadow.texcoord[3] = 1.0f;
	memcpy(vertex.color,base,4);
	// Red, green and blue stay 0, so the shadow is black under every colour code and shares only
	// the text's alpha.
	shadow.color[3] = base[3];
	
	int pen = 0;
	int top_line = size / 4;
	ffp->beginTriangles();
	for(const Char *s = text; *s; s++) {
		unsigned int c = (sizeof(Char) == 1) ? (unsigned char)*s : (unsigned int)*s;
		if(c == 27 && s[1] == '[') {
			s += 2;
			// the value saturates: an overlong number is an unknown code
			int value = 0;
			while(*s >= '0' && *s <= '9') {
				if(value < 1000000) value = value * 10 + (int)(*s - '0');
				s++;
			}
			while(*s && *s != 'm') s++;
			// A code without digits also reads as 0 and restores the caller's colour. Only three
			// bytes are copied here and below, so the alpha stays that of base.
			if(value == 0) {
				memcpy(vertex.color,base,3);
			} else if(value >= 30 && value <= 37) {
				memcpy(vertex.color,colors[value - 30],3);
			} else {
				Log::error("FontTextureGlyphs::render_string(): unknown color code %d\n",value);
			}
			if(*s == 0) break;
			continue;
		}
		if(c == '\n') {
			top_line += size;
			pen = 0;
			continue;
		}
		if(c == '\r') {
			pen = 0;
			continue;
		}
		if(c == '\t') {
			pen = (pen / size / 2 + 1) * size * 2;
			continue;
		}
		if(c == ' ') {
			pen += size / 2;
			continue;
		}
		if(c > 255) continue;
		const FontTextureGlyphs::Glyph &g = font->getGlyph((int)c);
		float left = (float)(pen + g.x);
		float right = left + g.width;
		float bottom = (float)(top_line + g.y);
		float top = bottom - g.height;
		const float corners[4][4] = {
			{ left, bottom, g.s0, g.t1 },
			{ right, bottom, g.s1, g.t1 },
			{ right, top, g.s1, g.t0 },
			{ left, top, g.s0, g.t0 },
		};
		// The shadow is queued first so that the glyph covers it. Its offset is one glyph unit
		// right and down, and so grows with scale.
		if(outline) {
			ffp->addQuads(1);
			for(int i = 0; i < 4; i++) {
				shadow.xyz[0] = x + scale * (corners[i][0] + 1.0f);
				shadow.xyz[1] = y + scale * (corners[i][1] + 1.0f);
				shadow.texcoord[0] = corners[i][2];
				shadow.texcoord[1] = corners[i][3];
				ffp->addVertex(shadow);
			}
		}
		ffp->addQuads(1);
		for(int i = 0; i < 4; i++) {
			vertex.xyz[0] = x + scale * corners[i][0];
			vertex.xyz[1] = y + scale * corners[i][1];
			vertex.texcoord[0] = corners[i][2];
			vertex.texcoord[1] = corners[i][3];
			ffp->addVertex(vertex);
		}
		pen += g.advance_x;
		// Tested only after a complete glyph, so a new batch never starts in the middle of a quad.
		if(ffp->getNumVertex() >= 16384) {
			ffp->endTriangles();
			ffp->beginTriangles();
		}
	}
	ffp->endTriangles();
}

void FontTextureGlyphs::render(int x,int y,float scale,const unsigned char *color,const char *text) const {
	draw(this,size,outline,x,y,scale,color,text);
}

void FontTextureGlyphs::render(int x,int y,float scale,const unsigned char *color,const wchar_t *text) const {
	draw(this,size,outline,x,y,scale,color,text);
}

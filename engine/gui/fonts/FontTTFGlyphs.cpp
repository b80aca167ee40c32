/* FontTTFGlyphs: glyphs made on demand, packing, measuring and quads.
 */

#include <string.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "base/Log.h"
#include "gui/fonts/FontTTFGlyphs.h"

/*
 */
FontTTFGlyphs::FontTTFGlyphs(FT_FaceRec_ *f,int s) : face(f), outline(0), size(s), space(s / 2), spacing(2), digits(0),
	texture_width(0), texture_height(0), pen_x(0), pen_y(0), row_height(s), table(nullptr), refused(nullptr),
	size_set(0), size_x_scale(0), size_y_scale(0), size_x_ppem(0), size_y_ppem(0) {
	table = new Glyph*[NUM_GLYPHS];
	memset(table,0,sizeof(Glyph*) * NUM_GLYPHS);
	if(face == nullptr) return;
	if(set_char_size() == 0) {
		Log::error("FontTTFGlyphs::FontTTFGlyphs(): can't set %d char size\n",size);
		return;
	}
	if(FT_Load_Char(face,' ',FT_LOAD_RENDER)) {
		Log::error("FontTTFGlyphs::FontTTFGlyphs(): can't load ' ' char\n");
		return;
	}
	space = (int)(face->glyph->advance.x >> 6);
}

FontTTFGlyphs::~FontTTFGlyphs() {
	for(int i = 0; i < NUM_GLYPHS; i++) {
		delete table[i];
	}
	delete [] table;
	delete [] refused;
}

/* Every size of a font shares its face. Setting the size runs the font's
 * hinting program again, most of a glyph's time when done for each: the
 * size is set only when the face holds another, as it does after a glyph
 * of another size.
 */
int FontTTFGlyphs::set_char_size() {
	if(size < 1 || size > 0x7fff) return 0;
	const FT_Size current = face->size;
	if(current && size_set && current->metrics.x_scale == size_x_scale && current->metrics.y_scale == size_y_scale &&
		current->metrics.x_ppem == size_x_ppem && current->metrics.y_ppem == size_y_ppem) return 1;
	size_set = 0;
	if(FT_Set_Char_Size(face,0,(FT_F26Dot6)size * 64,0,0) || face->size == nullptr) return 0;
	size_x_scale = (long)face->size->metrics.x_scale;
	size_y_scale = (long)face->size->metrics.y_scale;
	size_x_ppem = face->size->metrics.x_ppem;
	size_y_ppem = face->size->metrics.y_ppem;
	size_set = 1;
	return 1;
}

/*
 */
int FontTTFGlyphs::next_power_of_two(int n) {
	int ret = 1;
	while(ret < n && ret < (1 << 30)) ret <<= 1;
	return ret;
}

static short to_short(long value) {
	if(value > 32767) return 32767;
	if(value < -32768) return -32768;
	return (short)value;
}

/*
 */
void FontTTFGlyphs::get_page_size(int &width,int &height) const {
	width = next_power_of_two(16 * size);
	height = next_power_of_two(8 * size);
	if(width > MAX_TEXTURE_SIZE) width = MAX_TEXTURE_SIZE;
	if(height > MAX_TEXTURE_SIZE) height = MAX_TEXTURE_SIZE;
}

/* The bitmap size of a loaded glyph before it is rendered: the outline's
 * box in whole pixels, as the rasteriser covers it.
 */
static void get_bitmap_size(FT_GlyphSlot slot,long &width,long &height) {
	if(slot->format == FT_GLYPH_FORMAT_OUTLINE) {
		FT_BBox box;
		FT_Outline_Get_CBox(&slot->outline,&box);
		width = (long)(((box.xMax + 63) >> 6) - (box.xMin >> 6));
		height = (long)(((box.yMax + 63) >> 6) - (box.yMin >> 6));
	} else if(slot->format == FT_GLYPH_FORMAT_BITMAP) {
		width = (long)slot->bitmap.width;
		height = (long)slot->bitmap.rows;
	} else {
		width = (long)((slot->metrics.width + 63) >> 6);
		height = (long)((slot->metrics.height + 63) >> 6);
	}
}

/*
 */
FontTTFGlyphs::Glyph *FontTTFGlyphs::get_glyph(wchar_t c) {
	if(c < 0 || c > 0xffff) return nullptr;
	if(table[c]) return table[c];
	if(refused && (refused[c >> 3] & (1 << (c & 7)))) return nullptr;
	if(face == nullptr || set_char_size() == 0) return nullptr;
	if(FT_Load_Char(face,(FT_ULong)c,FT_LOAD_DEFAULT)) return nullptr;
	
	// a glyph no texture can hold is refused before it is rendered: a
	// crafted outline can ask for a bitmap of gigabytes
	long need_width = 0;
	long need_height = 0;
	get_bitmap_size(face->glyph,need_width,need_height);
	if(need_width > MAX_TEXTURE_SIZE - 2 * spacing || need_height > MAX_TEXTURE_SIZE - 2 * spacing) {
		Log::error("FontTTFGlyphs::get_glyph(): %d char of %dx%d pixels doesn't fit %dx%d texture\n",(int)c,to_short(need_width),to_short(need_height),MAX_TEXTURE_SIZE,MAX_TEXTURE_SIZE);
		if(refused == nullptr) {
			refused = new unsigned char[NUM_GLYPHS / 8];
			memset(refused,0,NUM_GLYPHS / 8);
		}
		refused[c >> 3] |= (unsigned char)(1 << (c & 7));
		return nullptr;
	}
	if(FT_Render_Glyph(face->glyph,FT_RENDER_MODE_NORMAL)) return nullptr;
	
	FT_GlyphSlot slot = face->glyph;
	const FT_Bitmap &bitmap = slot->bitmap;
	Glyph *g = new Glyph();
	g->x = to_short(slot->metrics.horiBearingX >> 6);
	g->y = to_short(size + ((slot->metrics.height - slot->metrics.horiBearingY) >> 6));
	int width = (int)bitmap.width;
	int height = (int)bitmap.rows;
	// only 8-bit coverage is copied; any other bitmap draws nothing
	if(bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr) {
		width = 0;
		height = 0;
	}
	g->advance_x = to_short(slot->advance.x >> 6);
	g->advance_y = to_short(slot->advance.y >> 6);
	
	// the row and texture tests take the bitmap's own size when it is larger
	// than the nominal one, and the spacing kept after it, so that a glyph
	// that fits a texture is never cut
	int need_x = (width > size) ? width : size;
	int need_y = (height > size) ? height : size;
	if(pen_x + need_x + spacing > texture_width) {
		pen_x = spacing;
		pen_y += row_height + spacing;
		row_height = size;
	}
	if(pen_y + need_y + spacing > texture_height) {
		get_page_size(texture_width,texture_height);
		pen_x = spacing;
		pen_y = spacing;
		row_height = size;
		if(create_texture() == 0) {
			delete g;
			return nullptr;
		}
	}
	// a bitmap larger than this size's texture (or one the back end made
	// smaller) is cut: its top left part stays where it belongs
	if(width > texture_width - pen_x - spacing) width = texture_width - pen_x - spacing;
	if(height > texture_height - pen_y - spacing) {
		int cut = texture_height - pen_y - spacing;
		if(cut < 0) cut = 0;
		g->y = to_short(g->y - (height - cut));
		height = cut;
	}
	if(width < 0) width = 0;
	g->width = (short)width;
	g->height = (short)height;
	
	// rows of exactly width bytes, whatever the bitmap's pitch
	unsigned char *pixels = nullptr;
	if(width > 0 && height > 0) {
		pixels = new unsigned char[(size_t)width * height];
		for(int y = 0; y < height; y++) {
			memcpy(pixels + (size_t)y * width,bitmap.buffer + (ptrdiff_t)y * bitmap.pitch,(size_t)width);
		}
	}
	g->texture = render_glyph(width,height,pixels);
	delete [] pixels;
	
	g->s0 = (float)pen_x / texture_width;
	g->t0 = (float)pen_y / texture_height;
	g->s1 = (float)(pen_x + width) / texture_width;
	g->t1 = (float)(pen_y + height) / texture_height;
	pen_x += width + spacing;
	if(row_height < height) row_height = height;
	table[c] = g;
	
	if(digits == 0) make_digits();
	
	return g;
}

/*
 */
void FontTTFGlyphs::make_digits() {
	digits = 1;
	Glyph *d[10];
	int largest = 0;
	for(int i = 0; i < 10; i++) {
		d[i] = get_glyph((wchar_t)('0' + i));
		if(d[i] && largest < d[i]->advance_x) largest = d[i]->advance_x;
	}
	for(int i = 0; i < 10; i++) {
		if(d[i] == nullptr) continue;
		if(d[i]->advance_x < largest - 1) d[i]->x = to_short(d[i]->x + ((largest - d[i]->advance_x - 1) >> 1));
		d[i]->advance_x = (short)largest;
	}
}

/*
 */
int FontTTFGlyphs::get_tab_space() const {
	// a space of no advance would divide by zero
	return (space > 0) ? space : 1;
}

int FontTTFGlyphs::utf8_to_unicode(const char *text,wchar_t &code) {
	const unsigned char *s = (const unsigned char*)text;
	if(s[0] < 0xc0) {
		code = s[0];
		return 1;
	}
	if(s[0] < 0xe0) {
		unsigned int c = (s[0] & 0x1fu) << 6;
		if(s[1] == 0) {
			code = (wchar_t)c;
			return 1;
		}
		code = (wchar_t)(c | (s[1] & 0x3fu));
		return 2;
	}
	unsigned int c = (s[0] & 0x0fu) << 12;
	if(s[1] == 0) {
		code = (wchar_t)c;
		return 1;
	}
	c |= (s[1] & 0x3fu) << 6;
	if(s[2] == 0) {
		code = (wchar_t)c;
		return 2;
	}
	code = (wchar_t)(c | (s[2] & 0x3fu));
	return 3;
}

/*
 */
template <class Reader> static void measure(FontTTFGlyphs *glyphs,int size,int tab,Reader next,int &width,int &height) {
	int w = 0;
	int line = 0;
	int total = size;
	wchar_t c = 0;
	while(next(c)) {
		if(c == 27) {
			wchar_t n = 0;
			Reader peek = next;
			if(peek(n) && n == '[') {
				next = peek;
				while(next(c) && c != 'm') { }
				if(c != 'm') break;
				continue;
			}
		}
		if(c == '\n') {
			if(w < line) w = line;
			line = 0;
			total += size;
		} else if(c == '\r') {
			if(w < line) w = line;
			line = 0;
		} else if(c == '\t') {
			line = 4 * tab * (line / tab / 4 + 1);
		} else {
			FontTTFGlyphs::Glyph *g = glyphs->get_glyph(c);
			if(g) line += g->advance_x;
		}
	}
	if(w < line) w = line;
	width = w;
	height = total;
}

namespace {
	struct Utf8Reader {
		const char *s;
		bool operator()(wchar_t &c) {
			if(*s == '\0') return false;
			s += FontTTFGlyphs::utf8_to_unicode(s,c);
			return true;
		}
	};
	struct WideReader {
		const wchar_t *s;
		bool operator()(wchar_t &c) {
			if(*s == 0) return false;
			c = *s++;
			return true;
		}
	};
}

void FontTTFGlyphs::getSize(const char *text,int &width,int &height) {
	width = 0;
	height = 0;
	if(text == nullptr) text = "";
	Utf8Reader reader = { text };
	measure(this,size,get_tab_space(),reader,width,height);
}

void FontTTFGlyphs::getSize(const wchar_t *text,int &width,int &height) {
	width = 0;
	height = 0;
	static const wchar_t empty[1] = { 0 };
	if(text == nullptr) text = empty;
	WideReader reader = { text };
	measure(this,size,get_tab_space(),reader,width,height);
}

int FontTTFGlyphs::getSize(wchar_t c) {
	if(c == 0 || c == '\n' || c == '\r') return 0;
	if(c == '\t') return 4 * get_tab_space();
	Glyph *g = get_glyph(c);
	return g ? g->advance_x : 0;
}

/*
 */
void FontTTFGlyphs::add_glyph(Ffp *ffp,int x,int y,Ffp::Vertex &vertex,Ffp::Vertex &shadow,const Glyph *g) const {
	if(ffp == nullptr || g == nullptr) return;
	float left = (float)(x + g->x);
	float right = left + g->width;
	float bottom = (float)(y + g->y);
	float top = bottom - g->height;
	const float corners[4][4] = {
		{ left, bottom, g->s0, g->t1 },
		{ right, bottom, g->s1, g->t1 },
		{ right, top, g->s1, g->t0 },
		{ left, top, g->s0, g->t0 },
	};
	if(outline) {
		ffp->addQuads(1);
		for(int i = 0; i < 4; i++) {
			shadow.xyz[0] = corners[i][0] + 1.0f;
			shadow.xyz[1] = corners[i][1] + 1.0f;
			shadow.texcoord[0] = corners[i][2];
			shadow.texcoord[1] = corners[i][3];
			ffp->addVertex(shadow);
		}
	}
	ffp->addQuads(1);
	for(int i = 0; i < 4; i++) {
		vertex.xyz[0] = corners[i][0];
		vertex.xyz[1] = corners[i][1];
		vertex.texcoord[0] = corners[i][2];
		vertex.texcoord[1] = corners[i][3];
		ffp->addVertex(vertex);
	}
}

/* FontTTFFace: opening the file, the glyph sets by size, measuring and drawing.
 */

#include <stdio.h>
#include <string.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/Log.h"
#include "base/NumberLocale.h"
#include "filesystem/File.h"
#include "gui/fonts/FontTTFFace.h"

/* One library for all faces, never released.
 */
static FT_Library library = nullptr;
// Set only on success, so after a failed start the next face tries again.
static int library_ready = 0;
// Shared by every face: a formatted text must be drawn before the next is formatted. Longer texts
// are cut to 4095 bytes.
static char format_buffer[4096];

/*
 */
FontTTFFace::FontTTFFace(const char *name) : data(nullptr), face(nullptr), outline(0) {
	if(library_ready == 0) {
		if(FT_Init_FreeType(&library)) {
			Log::error("FontTTF::FontTTF(): can't initialize library\n");
			return;
		}
		library_ready = 1;
	}
	// any FreeType 2 from 2.3 on renders the same bitmaps for our use
	FT_Int major = 0, minor = 0, patch = 0;
	FT_Library_Version(library,&major,&minor,&patch);
	if(major != 2 || minor < 3) {
		Log::error("FontTTF::FontTTF(): wrong version %d.%d.%d\n",(int)major,(int)minor,(int)patch);
		return;
	}
	if(name == nullptr) name = "";
	File file;
	if(file.open(name,"rb") == 0) {
		Log::error("FontTTF::FontTTF(): can't open \"%s\" file\n",name);
		return;
	}
	int size = file.getSize();
	if(size <= 0) {
		file.close();
		Log::error("FontTTF::FontTTF(): can't create face\n");
		return;
	}
	// FreeType reads the font from this buffer without copying it, so the bytes must live as long
	// as the face.
	data = new unsigned char[size];
	int got = file.read(data,1,(unsigned int)size);
	file.close();
	if(got != size || FT_New_Memory_Face(library,data,size,0,&face)) {
		Log::error("FontTTF::FontTTF(): can't create face\n");
		face = nullptr;
		delete [] data;
		data = nullptr;
		return;
	}
	// Glyphs are looked up by Unicode code, so a font without such a map is rejected. The face is
	// released before the bytes it reads.
	if(FT_Select_Charmap(face,FT_ENCODING_UNICODE) || face->charmap == nullptr || face->charmap->encoding != FT_ENCODING_UNICODE) {
		Log::error("FontTTF::FontTTF(): can't select unicode charmap\n");
		FT_Done_Face(face);
		face = nullptr;
		delete [] data;
		data = nullptr;
		return;
	}
}

FontTTFFace::~FontTTFFace() {
	// The glyph sets hold a pointer to the face, so they go first, then the face, then its bytes.
	for(Map<int,FontTTFGlyphs*>::Iterator it = glyphs.begin(); it != glyphs.end(); ++it) {
		delete it->data;
	}
	glyphs.clear();
	if(face) FT_Done_Face(face);
	delete [] data;
}

/*
 */
FontTTFGlyphs *FontTTFFace::get_glyphs(int size) {
	if(size < 1 || data == nullptr) return nullptr;
	Map<int,FontTTFGlyphs*>::Iterator it = glyphs.find(size);
	if(it != glyphs.end()) return it->data;
	FontTTFGlyphs *g = create_glyph(size);
	// The map owns the set from here on; later calls with this size return the same one.
	glyphs.append(size,g);
	return g;
}

/*
 */
void FontTTFFace::render(int x,int y,int size,const unsigned char *color,const wchar_t *text) {
	FontTTFGlyphs *g = get_glyphs(size);
	if(g == nullptr) return;
	// Each set has its own outline setting, so the face's current one is handed over before every
	// drawing.
	g->setOutline(outline);
	g->render(x,y,color,text);
}

void FontTTFFace::render(int x,int y,int size,const unsigned char *color,const char *text) {
	FontTTFGlyphs *g = get_glyphs(size);
	if(g == nullptr) return;
	g->setOutline(outline);
	g->render(x,y,color,text);
}

void FontTTFFace::render(int x,int y,int size,const unsigned char *color,const char *format,va_list args) {
	// A null format draws as an empty text.
	NumberLocale::vsnprintf(format_buffer,sizeof(format_buffer),format ? format : "",args);
	format_buffer[sizeof(format_buffer) - 1] = '\0';
	render(x,y,size,color,(const char*)format_buffer);
}

/*
 */
void FontTTFFace::getSize(int size,const wchar_t *text,int &width,int &height) {
	FontTTFGlyphs *g = get_glyphs(size);
	if(g) g->getSize(text,width,height);
}

void FontTTFFace::getSize(int size,const char *text,int &width,int &height) {
	FontTTFGlyphs *g = get_glyphs(size);
	if(g) g->getSize(text,width,height);
}

int FontTTFFace::getSize(int size,wchar_t c) {
	FontTTFGlyphs *g = get_glyphs(size);
	return g ? g->getSize(c) : 0;
}

/*
 */
void FontTTFFace::destroy() {
	for(Map<int,FontTTFGlyphs*>::Iterator it = glyphs.begin(); it != glyphs.end(); ++it) {
		// The set's own destroy() must run before the delete. Face and bytes stay open for new
		// sets, but pointers got earlier from get_glyphs() are no longer valid.
		it->data->destroy();
		delete it->data;
	}
	glyphs.clear();
}

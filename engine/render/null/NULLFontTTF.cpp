/* NULLFontTTF: measuring through the face, drawing nothing.
 */

#include "render/Ffp.h"
#include "render/null/NULLFontTTF.h"

/******************************************************************************\
*
* NULLFontTTFGlyphs
*
\******************************************************************************/

/*
 */
NULLFontTTFGlyphs::NULLFontTTFGlyphs(FT_FaceRec_ *face,int size) : FontTTFGlyphs(face,size) {
	
}

NULLFontTTFGlyphs::~NULLFontTTFGlyphs() {
	
}

void NULLFontTTFGlyphs::destroy() {
	
}

void NULLFontTTFGlyphs::render(int,int,const unsigned char*,const char*) {
	
}

void NULLFontTTFGlyphs::render(int,int,const unsigned char*,const wchar_t*) {
	
}

int NULLFontTTFGlyphs::create_texture() {
	return 1;
}

int NULLFontTTFGlyphs::render_glyph(int,int,const unsigned char*) {
	return 0;
}

/******************************************************************************\
*
* NULLFontTTFFace
*
\******************************************************************************/

/*
 */
NULLFontTTFFace::NULLFontTTFFace(const char *name) : FontTTFFace(name) {
	
}

NULLFontTTFFace::~NULLFontTTFFace() {
	
}

FontTTFGlyphs *NULLFontTTFFace::create_glyph(int size) {
	return new NULLFontTTFGlyphs(getFace(),size);
}

/******************************************************************************\
*
* NULLFontTTF
*
\******************************************************************************/

/*
 */
NULLFontTTF::NULLFontTTF(const char *name) {
	face = new NULLFontTTFFace(name);
}

NULLFontTTF::~NULLFontTTF() {
	delete face;
}

/*
 */
void NULLFontTTF::destroy() {
	face->destroy();
}

void NULLFontTTF::enable(int,int) {
	Ffp *ffp = Ffp::get();
	if(ffp) ffp->enable(0);
}

void NULLFontTTF::disable() {
	Ffp *ffp = Ffp::get();
	if(ffp) ffp->disable();
}

void NULLFontTTF::setColor(const float*) { }
void NULLFontTTF::setColor(float,float,float,float) { }

void NULLFontTTF::setOutline(int outline) {
	face->setOutline(outline);
}

/*
 */
int NULLFontTTF::getSize(int size,wchar_t c) {
	return face->getSize(size,c);
}

void NULLFontTTF::getSize(int size,const char *text,int &width,int &height) {
	face->getSize(size,text,width,height);
}

void NULLFontTTF::getSize(int size,const wchar_t *text,int &width,int &height) {
	face->getSize(size,text,width,height);
}

/*
 */
void NULLFontTTF::puts(int,const char*) { }
void NULLFontTTF::puts(int,const wchar_t*) { }
void NULLFontTTF::printf(int,const char*,...) { }
void NULLFontTTF::vprintf(int,const char*,va_list) { }
void NULLFontTTF::puts(int,int,int,const char*) { }
void NULLFontTTF::puts(int,int,int,const wchar_t*) { }
void NULLFontTTF::printf(int,int,int,const char*,...) { }
void NULLFontTTF::vprintf(int,int,int,const char*,va_list) { }

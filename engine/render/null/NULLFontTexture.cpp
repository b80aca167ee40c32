/* NULLFontTexture: scaled measuring, no drawing.
 */

#include "render/Ffp.h"
#include "render/null/NULLFontTexture.h"

/*
 */
NULLFontTexture::NULLFontTexture(const char *name) {
	// Made once here and kept until the destructor, because every getSize() uses it unchecked.
	glyphs = new NULLFontTextureGlyphs(name);
}

NULLFontTexture::~NULLFontTexture() {
	delete glyphs;
}

/*
 */
void NULLFontTexture::destroy() { }

void NULLFontTexture::enable(int,int) {
	// There may be no drawer, for instance before NULLExt::init() or after its shutdown, and then
	// the switch is skipped.
	Ffp *ffp = Ffp::get();
	if(ffp) ffp->enable(0);
}

void NULLFontTexture::disable() {
	Ffp *ffp = Ffp::get();
	if(ffp) ffp->disable();
}

void NULLFontTexture::setColor(const float*) { }
void NULLFontTexture::setColor(float,float,float,float) { }
// The outline is dropped here, so it has no effect on the sizes below.
void NULLFontTexture::setOutline(int) { }

/* The same scaling as the OpenGL texture font.
 */
int NULLFontTexture::getSize(int size,wchar_t c) {
	// The cast drops the fraction: a glyph size of 15 at scale 0.5 gives 7.5 and returns 7.
	return (int)(glyphs->getSize(c) * glyphs->getScale(size));
}

void NULLFontTexture::getSize(int size,const char *text,int &width,int &height) {
	float scale = glyphs->getScale(size);
	// Fills in the unscaled size first, which the next two lines scale in place. The fraction is
	// cut once for the whole text: 45 at 0.5 gives 22, while three characters of 15 cut one by one
	// would add up to 21.
	glyphs->getSize(text,width,height);
	width = (int)(width * scale);
	height = (int)(height * scale);
}

void NULLFontTexture::getSize(int size,const wchar_t *text,int &width,int &height) {
	float scale = glyphs->getScale(size);
	glyphs->getSize(text,width,height);
	width = (int)(width * scale);
	height = (int)(height * scale);
}

/*
 */
void NULLFontTexture::puts(int,const char*) { }
void NULLFontTexture::puts(int,const wchar_t*) { }
void NULLFontTexture::printf(int,const char*,...) { }
void NULLFontTexture::vprintf(int,const char*,va_list) { }
void NULLFontTexture::puts(int,int,int,const char*) { }
void NULLFontTexture::puts(int,int,int,const wchar_t*) { }
void NULLFontTexture::printf(int,int,int,const char*,...) { }
void NULLFontTexture::vprintf(int,int,int,const char*,va_list) { }

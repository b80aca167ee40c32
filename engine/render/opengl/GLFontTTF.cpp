/* GLFontTTF: glyph pages, the string renderer and the font's GL state.
 */

#include <stdio.h>
#include <string.h>

#include "base/Log.h"
#include "render/Ffp.h"
#include "render/opengl/GLExt.h"
#include "render/opengl/GLFontTTF.h"
#include "render/opengl/GLWrapper.h"

enum {
	// a batch flushes past this many queued vertices, so its 16-bit indices stay valid
	MAX_BATCH_VERTEX = 16383,
	// colour-code numbers stop growing here: a longer one is an unknown code
	MAX_CODE = 1000000,
};

/******************************************************************************\
*
* GLFontTTFGlyphs
*
\******************************************************************************/

/*
 */
GLFontTTFGlyphs::GLFontTTFGlyphs(FT_FaceRec_ *face,int size) : FontTTFGlyphs(face,size) {
	
}

GLFontTTFGlyphs::~GLFontTTFGlyphs() {
	for(int i = 0; i < pages.size(); i++) {
		if(dlglIsTexture(pages[i])) dlglDeleteTextures(1,&pages[i]);
	}
}

/* The context is gone: the names are forgotten, not deleted.
 */
void GLFontTTFGlyphs::destroy() {
	pages.clear();
}

/*
 */
int GLFontTTFGlyphs::create_texture() {
	GLint max_size = 0;
	dlglGetIntegerv(GL_MAX_TEXTURE_SIZE,&max_size);
	if(max_size > 0) {
		if(texture_width > max_size) texture_width = max_size;
		if(texture_height > max_size) texture_height = max_size;
	}
	GLuint texture = 0;
	dlglGenTextures(1,&texture);
	dlglBindTexture(GL_TEXTURE_2D,texture);
	dlglTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_WRAP_S,GL_CLAMP_TO_EDGE);
	dlglTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_WRAP_T,GL_CLAMP_TO_EDGE);
	dlglTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_MIN_FILTER,GL_LINEAR);
	dlglTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_MAG_FILTER,GL_LINEAR);
	dlglTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_SWIZZLE_R,GL_ONE);
	dlglTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_SWIZZLE_G,GL_ONE);
	dlglTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_SWIZZLE_B,GL_ONE);
	dlglTexParameteri(GL_TEXTURE_2D,GL_TEXTURE_SWIZZLE_A,GL_RED);
	dlglTexImage2D(GL_TEXTURE_2D,0,GL_LUMINANCE8,texture_width,texture_height,0,GL_LUMINANCE,GL_UNSIGNED_BYTE,nullptr);
	pages.append(texture);
	return 1;
}

/*
 */
int GLFontTTFGlyphs::render_glyph(int width,int height,const unsigned char *bitmap) {
	int page = pages.size() - 1;
	if(width > 0 && height > 0 && bitmap && page >= 0) {
		dlglBindTexture(GL_TEXTURE_2D,pages[page]);
		dlglPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
		dlglPixelStorei(GL_UNPACK_ALIGNMENT,1);
		dlglTexSubImage2D(GL_TEXTURE_2D,0,pen_x,pen_y,width,height,GL_LUMINANCE,GL_UNSIGNED_BYTE,bitmap);
		dlglPopClientAttrib();
	}
	return page;
}

/*
 */
int GLFontTTFGlyphs::get_code_color(int code,const unsigned char *color,unsigned char *rgb) {
	static const unsigned char colors[8][3] = {
		{ 71, 71, 71 },
		{ 255, 0, 0 },
		{ 0, 255, 0 },
		{ 255, 255, 0 },
		{ 0, 0, 255 },
		{ 255, 0, 255 },
		{ 0, 255, 255 },
		{ 255, 255, 255 },
	};
	if(code == 0) {
		memcpy(rgb,color,3);
		return 1;
	}
	if(code >= 30 && code <= 37) {
		memcpy(rgb,colors[code - 30],3);
		return 1;
	}
	return 0;
}

template <class Char> static int gl_font_next(const Char *s,wchar_t &c);

template <> int gl_font_next<char>(const char *s,wchar_t &c) {
	if(*s == '\0') return 0;
	return FontTTFGlyphs::utf8_to_unicode(s,c);
}

template <> int gl_font_next<wchar_t>(const wchar_t *s,wchar_t &c) {
	if(*s == 0) return 0;
	c = *s;
	return 1;
}

template <class Char> void GLFontTTFGlyphs::render_string(int x,int y,const unsigned char *color,const Char *text) {
	Ffp *ffp = Ffp::get();
	if(ffp == nullptr || text == nullptr) return;
	
	unsigned char base[4] = { 255, 255, 255, 255 };
	if(color) memcpy(base,color,4);
	Ffp::Vertex vertex;
	Ffp::Vertex shadow;
	memset(&vertex,0,sizeof(vertex));
	memset(&shadow,0,sizeof(shadow));
	memcpy(vertex.color,base,4);
	shadow.color[3] = base[3];
	
	ffp->beginTriangles();
	GLuint current = 0;
	int have_current = 0;
	int pen_x = x;
	int pen_y = y;
	const int tab = get_tab_space();
	
	const Char *s = text;
	wchar_t c = 0;
	int length = 0;
	while((length = gl_font_next(s,c)) != 0) {
		s += length;
		
		// ESC '[' number ... 'm': a colour code
		if(c == 27 && *s == '[') {
			s++;
			int code = 0;
			while(*s >= '0' && *s <= '9') {
				if(code < MAX_CODE) code = code * 10 + (int)(*s - '0');
				s++;
			}
			while(*s && *s != 'm') s++;
			if(*s == 'm') s++;
			if(get_code_color(code,base,vertex.color) == 0) {
				Log::error("GLFontTTFGlyphs::render_string(): unknown color code %d\n",code);
			}
			continue;
		}
		
		if(c == '\n') {
			pen_y += size;
			pen_x = x;
			continue;
		}
		if(c == '\r') {
			pen_x = x;
			continue;
		}
		// tab stops count from the line's start, as measuring does
		if(c == '\t') {
			pen_x = x + ((pen_x - x) / tab / 4 + 1) * 4 * tab;
			continue;
		}
		
		Glyph *g = get_glyph(c);
		if(g == nullptr) continue;
		GLuint page = (g->texture >= 0 && g->texture < pages.size()) ? pages[g->texture] : 0;
		if(have_current == 0 || page != current || ffp->getNumVertex() > MAX_BATCH_VERTEX) {
			ffp->endTriangles();
			ffp->beginTriangles();
			dlglBindTexture(GL_TEXTURE_2D,page);
			current = page;
			have_current = 1;
		}
		add_glyph(ffp,pen_x,pen_y,vertex,shadow,g);
		pen_x += g->advance_x;
	}
	
	ffp->endTriangles();
}

void GLFontTTFGlyphs::render(int x,int y,const unsigned char *color,const char *text) {
	render_string(x,y,color,text);
}

void GLFontTTFGlyphs::render(int x,int y,const unsigned char *color,const wchar_t *text) {
	render_string(x,y,color,text);
}

/******************************************************************************\
*
* GLFontTTFFace
*
\******************************************************************************/

/*
 */
GLFontTTFFace::GLFontTTFFace(const char *name) : FontTTFFace(name) {
	
}

GLFontTTFFace::~GLFontTTFFace() {
	
}

FontTTFGlyphs *GLFontTTFFace::create_glyph(int size) {
	return new GLFontTTFGlyphs(getFace(),size);
}

/******************************************************************************\
*
* GLFontTTF
*
\******************************************************************************/

/*
 */
GLFontTTF::GLFontTTF(const char *name) {
	face = new GLFontTTFFace(name);
	memset(color,255,sizeof(color));
}

GLFontTTF::~GLFontTTF() {
	delete face;
}

/*
 */
unsigned char GLFontTTF::to_byte(float value) {
	// a float outside a byte's range has no defined conversion; NaN gives 0
	if(!(value > 0.0f)) return 0;
	if(value >= 1.0f) return 255;
	return (unsigned char)(value * 255.0f);
}

void GLFontTTF::enable_state(int width,int height) {
	Ffp *ffp = Ffp::get();
	if(ffp) {
		ffp->enable(0);
		ffp->setOrtho(width,height);
	}
	dlglPushAttrib(GL_DEPTH_BUFFER_BIT);
	dlglDepthMask(GL_FALSE);
	dlglDisable(GL_DEPTH_TEST);
	dlglEnable(GL_BLEND);
	dlglBlendFunc(GL_SRC_ALPHA,GL_ONE_MINUS_SRC_ALPHA);
}

void GLFontTTF::disable_state() {
	Ffp *ffp = Ffp::get();
	if(ffp) ffp->disable();
	dlglDisable(GL_BLEND);
	dlglPopAttrib();
}

/*
 */
void GLFontTTF::destroy() {
	face->destroy();
}

void GLFontTTF::enable(int width,int height) {
	enable_state(width,height);
}

void GLFontTTF::disable() {
	disable_state();
}

void GLFontTTF::setColor(const float *rgba) {
	if(rgba == nullptr) return;
	setColor(rgba[0],rgba[1],rgba[2],rgba[3]);
}

void GLFontTTF::setColor(float r,float g,float b,float a) {
	color[0] = to_byte(r);
	color[1] = to_byte(g);
	color[2] = to_byte(b);
	color[3] = to_byte(a);
}

void GLFontTTF::setOutline(int outline) {
	face->setOutline(outline);
}

/*
 */
int GLFontTTF::getSize(int size,wchar_t c) {
	return face->getSize(size,c);
}

void GLFontTTF::getSize(int size,const char *text,int &width,int &height) {
	face->getSize(size,text,width,height);
}

void GLFontTTF::getSize(int size,const wchar_t *text,int &width,int &height) {
	face->getSize(size,text,width,height);
}

/*
 */
void GLFontTTF::puts(int size,const char *text) {
	face->render(0,0,size,color,text);
}

void GLFontTTF::puts(int size,const wchar_t *text) {
	face->render(0,0,size,color,text);
}

void GLFontTTF::printf(int size,const char *format,...) {
	va_list arguments;
	va_start(arguments,format);
	face->render(0,0,size,color,format,arguments);
	va_end(arguments);
}

void GLFontTTF::vprintf(int size,const char *format,va_list arguments) {
	face->render(0,0,size,color,format,arguments);
}

void GLFontTTF::puts(int x,int y,int size,const char *text) {
	face->render(x,y,size,color,text);
}

void GLFontTTF::puts(int x,int y,int size,const wchar_t *text) {
	face->render(x,y,size,color,text);
}

void GLFontTTF::printf(int x,int y,int size,const char *format,...) {
	va_list arguments;
	va_start(arguments,format);
	face->render(x,y,size,color,format,arguments);
	va_end(arguments);
}

void GLFontTTF::vprintf(int x,int y,int size,const char *format,va_list arguments) {
	face->render(x,y,size,color,format,arguments);
}

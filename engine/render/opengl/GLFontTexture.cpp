/* GLFontTexture: the font texture and the scaled forwarding to the glyph set.
 */

#include <stdio.h>
#include <string.h>

#include "base/NumberLocale.h"
#include "render/opengl/GLFontTexture.h"
#include "render/opengl/GLFontTTF.h"
#include "render/opengl/GLWrapper.h"

/******************************************************************************\
*
* GLFontTextureGlyphs
*
\******************************************************************************/

/*
 */
GLFontTextureGlyphs::GLFontTextureGlyphs(const char *name) : FontTextureGlyphs(name), texture(0) {
	
}

GLFontTextureGlyphs::~GLFontTextureGlyphs() {
	if(texture && dlglIsTexture(texture)) dlglDeleteTextures(1,&texture);
}

/* Made from the kept image on the first draw; nothing for a failed image.
 */
int GLFontTextureGlyphs::bind_texture() {
	if(texture == 0) {
		if(image.isLoaded() == 0) return 0;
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
		dlglPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
		dlglPixelStorei(GL_UNPACK_ALIGNMENT,1);
		dlglTexImage2D(GL_TEXTURE_2D,0,GL_LUMINANCE8,image.getWidth(),image.getHeight(),0,GL_LUMINANCE,GL_UNSIGNED_BYTE,image.getPixels());
		dlglPopClientAttrib();
		return 1;
	}
	dlglBindTexture(GL_TEXTURE_2D,texture);
	return 1;
}

/*
 */
void GLFontTextureGlyphs::render(int x,int y,float scale,const unsigned char *color,const char *text) {
	if(bind_texture() == 0) return;
	FontTextureGlyphs::render(x,y,scale,color,text);
}

void GLFontTextureGlyphs::render(int x,int y,float scale,const unsigned char *color,const wchar_t *text) {
	if(bind_texture() == 0) return;
	FontTextureGlyphs::render(x,y,scale,color,text);
}

void GLFontTextureGlyphs::render(int x,int y,float scale,const unsigned char *color,const char *format,va_list arguments) {
	char buffer[Font::PRINTF_SIZE];
	NumberLocale::vsnprintf(buffer,sizeof(buffer),format ? format : "",arguments);
	buffer[sizeof(buffer) - 1] = '\0';
	render(x,y,scale,color,(const char*)buffer);
}

/******************************************************************************\
*
* GLFontTexture
*
\******************************************************************************/

/*
 */
GLFontTexture::GLFontTexture(const char *name) {
	glyphs = new GLFontTextureGlyphs(name);
	memset(color,255,sizeof(color));
}

GLFontTexture::~GLFontTexture() {
	delete glyphs;
}

/*
 */
void GLFontTexture::destroy() {
	glyphs->destroy();
}

void GLFontTexture::enable(int width,int height) {
	GLFontTTF::enable_state(width,height);
}

void GLFontTexture::disable() {
	GLFontTTF::disable_state();
}

void GLFontTexture::setColor(const float *rgba) {
	if(rgba == nullptr) return;
	setColor(rgba[0],rgba[1],rgba[2],rgba[3]);
}

void GLFontTexture::setColor(float r,float g,float b,float a) {
	color[0] = GLFontTTF::to_byte(r);
	color[1] = GLFontTTF::to_byte(g);
	color[2] = GLFontTTF::to_byte(b);
	color[3] = GLFontTTF::to_byte(a);
}

void GLFontTexture::setOutline(int outline) {
	glyphs->setOutline(outline);
}

/*
 */
int GLFontTexture::getSize(int size,wchar_t c) {
	return (int)(glyphs->getSize(c) * glyphs->getScale(size));
}

void GLFontTexture::getSize(int size,const char *text,int &width,int &height) {
	float scale = glyphs->getScale(size);
	glyphs->getSize(text,width,height);
	width = (int)(width * scale);
	height = (int)(height * scale);
}

void GLFontTexture::getSize(int size,const wchar_t *text,int &width,int &height) {
	float scale = glyphs->getScale(size);
	glyphs->getSize(text,width,height);
	width = (int)(width * scale);
	height = (int)(height * scale);
}

/*
 */
void GLFontTexture::puts(int size,const char *text) {
	glyphs->render(0,0,glyphs->getScale(size),color,text);
}

void GLFontTexture::puts(int size,const wchar_t *text) {
	glyphs->render(0,0,glyphs->getScale(size),color,text);
}

void GLFontTexture::printf(int size,const char *format,...) {
	va_list arguments;
	va_start(arguments,format);
	glyphs->render(0,0,glyphs->getScale(size),color,format,arguments);
	va_end(arguments);
}

void GLFontTexture::vprintf(int size,const char *format,va_list arguments) {
	glyphs->render(0,0,glyphs->getScale(size),color,format,arguments);
}

void GLFontTexture::puts(int x,int y,int size,const char *text) {
	glyphs->render(x,y,glyphs->getScale(size),color,text);
}

void GLFontTexture::puts(int x,int y,int size,const wchar_t *text) {
	glyphs->render(x,y,glyphs->getScale(size),color,text);
}

void GLFontTexture::printf(int x,int y,int size,const char *format,...) {
	va_list arguments;
	va_start(arguments,format);
	glyphs->render(x,y,glyphs->getScale(size),color,format,arguments);
	va_end(arguments);
}

void GLFontTexture::vprintf(int x,int y,int size,const char *format,va_list arguments) {
	glyphs->render(x,y,glyphs->getScale(size),color,format,arguments);
}

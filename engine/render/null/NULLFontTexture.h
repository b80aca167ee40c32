/* NULLFontTexture: bitmap fonts of the do-nothing back end.
 *
 * The glyph set loads and measures the image; sizes scale as on OpenGL and
 * nothing is drawn.
 */

#ifndef __VELMORA_NULL_FONT_TEXTURE_H__
#define __VELMORA_NULL_FONT_TEXTURE_H__

#include "gui/fonts/Font.h"
#include "gui/fonts/FontTextureGlyphs.h"

/*
 */
class NULLFontTextureGlyphs : public FontTextureGlyphs {
	public:
		NULLFontTextureGlyphs(const char *name) : FontTextureGlyphs(name) { }
		virtual ~NULLFontTextureGlyphs() { }
};

/*
 */
class NULLFontTexture : public Font {
	public:
		NULLFontTexture(const char *name);
		virtual ~NULLFontTexture();
		
		virtual void destroy();
		virtual void enable(int width,int height);
		virtual void disable();
		virtual void setColor(const float *rgba);
		virtual void setColor(float r,float g,float b,float a);
		virtual void setOutline(int outline);
		virtual int getSize(int size,wchar_t c);
		virtual void getSize(int size,const char *text,int &width,int &height);
		virtual void getSize(int size,const wchar_t *text,int &width,int &height);
		virtual void puts(int size,const char *text);
		virtual void puts(int size,const wchar_t *text);
		virtual void printf(int size,const char *format,...) VELMORA_PRINTF(3,4);
		virtual void vprintf(int size,const char *format,va_list arguments);
		virtual void puts(int x,int y,int size,const char *text);
		virtual void puts(int x,int y,int size,const wchar_t *text);
		virtual void printf(int x,int y,int size,const char *format,...) VELMORA_PRINTF(5,6);
		virtual void vprintf(int x,int y,int size,const char *format,va_list arguments);
		
	private:
		NULLFontTextureGlyphs *glyphs;
};

#endif /* __VELMORA_NULL_FONT_TEXTURE_H__ */

/* NULLFontTTF: TrueType fonts of the do-nothing back end.
 *
 * Glyphs are still rendered and measured by the bases, so texts measure as
 * on OpenGL; nothing reaches a device and nothing is drawn.
 */

#ifndef __VELMORA_NULL_FONT_TTF_H__
#define __VELMORA_NULL_FONT_TTF_H__

#include "gui/fonts/Font.h"
#include "gui/fonts/FontTTFFace.h"
#include "gui/fonts/FontTTFGlyphs.h"

/*
 */
class NULLFontTTFGlyphs : public FontTTFGlyphs {
	public:
		NULLFontTTFGlyphs(FT_FaceRec_ *face,int size);
		virtual ~NULLFontTTFGlyphs();
		
		virtual void destroy();
		virtual void render(int x,int y,const unsigned char *color,const char *text);
		virtual void render(int x,int y,const unsigned char *color,const wchar_t *text);
		
	protected:
		virtual int create_texture();
		virtual int render_glyph(int width,int height,const unsigned char *bitmap);
};

/*
 */
class NULLFontTTFFace : public FontTTFFace {
	public:
		NULLFontTTFFace(const char *name);
		virtual ~NULLFontTTFFace();
		
	protected:
		virtual FontTTFGlyphs *create_glyph(int size);
};

/*
 */
class NULLFontTTF : public Font {
	public:
		NULLFontTTF(const char *name);
		virtual ~NULLFontTTF();
		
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
		NULLFontTTFFace *face;
};

#endif /* __VELMORA_NULL_FONT_TTF_H__ */

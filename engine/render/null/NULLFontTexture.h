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
		/* The name goes straight to the base constructor; this class adds no state and no drawing
		   of its own. */
		NULLFontTextureGlyphs(const char *name) : FontTextureGlyphs(name) { }
		~NULLFontTextureGlyphs() override { }
};

/*
 */
class NULLFontTexture : public Font {
	public:
		NULLFontTexture(const char *name);
		~NULLFontTexture() override;
		
		/* Does nothing: the glyph set is released only by the destructor, so texts can still be
		   measured after this call. */
		void destroy() override;
		/* Both sizes are ignored; the current Ffp is enabled with mode 0, if there is one. */
		void enable(int width,int height) override;
		void disable() override;
		void setColor(const float *rgba) override;
		void setColor(float r,float g,float b,float a) override;
		void setOutline(int outline) override;
		int getSize(int size,wchar_t c) override;
		/* Writes its results through the two references, in whole units after scaling, with
		   fractions cut off. */
		void getSize(int size,const char *text,int &width,int &height) override;
		void getSize(int size,const wchar_t *text,int &width,int &height) override;
		void puts(int size,const char *text) override;
		void puts(int size,const wchar_t *text) override;
		void printf(int size,const char *format,...) override VELMORA_PRINTF(3,4);
		void vprintf(int size,const char *format,va_list arguments) override;
		void puts(int x,int y,int size,const char *text) override;
		void puts(int x,int y,int size,const wchar_t *text) override;
		/* Counting the hidden this as 1, x, y and size take 2 to 4, which puts format at 5 and the
		   first variable argument at 6. */
		void printf(int x,int y,int size,const char *format,...) override VELMORA_PRINTF(5,6);
		void vprintf(int x,int y,int size,const char *format,va_list arguments) override;
		
	private:
		/* Owned by the font and never shared through this interface; it supplies both the unscaled
		   sizes and the scale. */
		NULLFontTextureGlyphs *glyphs;
};

#endif /* __VELMORA_NULL_FONT_TEXTURE_H__ */

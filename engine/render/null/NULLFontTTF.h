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
		/* create_glyph() of the face below passes its own getFace() here; both arguments go
		   straight on to the base. */
		NULLFontTTFGlyphs(FT_FaceRec_ *face,int size);
		~NULLFontTTFGlyphs() override;
		
		void destroy() override;
		void render(int x,int y,const unsigned char *color,const char *text) override;
		void render(int x,int y,const unsigned char *color,const wchar_t *text) override;
		
	protected:
		/* Answers 1 without making a texture. */
		int create_texture() override;
		/* Answers 0 for any bitmap and never reads it. */
		int render_glyph(int width,int height,const unsigned char *bitmap) override;
};

/*
 */
class NULLFontTTFFace : public FontTTFFace {
	public:
		NULLFontTTFFace(const char *name);
		~NULLFontTTFFace() override;
		
	protected:
		/* Makes a new glyph set for the given size and hands it to the caller; this class keeps no
		   pointer to it. */
		FontTTFGlyphs *create_glyph(int size) override;
};

/*
 */
class NULLFontTTF : public Font {
	public:
		NULLFontTTF(const char *name);
		~NULLFontTTF() override;
		
		/* Forwards to the face's destroy(). The face object itself stays until the destructor, so
		   the pointer is still valid afterwards. */
		void destroy() override;
		/* The window size is ignored; the call only switches on the current Ffp, if there is one. */
		void enable(int width,int height) override;
		void disable() override;
		void setColor(const float *rgba) override;
		void setColor(float r,float g,float b,float a) override;
		/* Unlike the colour, the outline is passed on, because the face also does the measuring. */
		void setOutline(int outline) override;
		int getSize(int size,wchar_t c) override;
		void getSize(int size,const char *text,int &width,int &height) override;
		void getSize(int size,const wchar_t *text,int &width,int &height) override;
		void puts(int size,const char *text) override;
		void puts(int size,const wchar_t *text) override;
		/* The positions count the hidden this as 1, so size is 2, format is 3 and the first
		   variable argument is 4. */
		void printf(int size,const char *format,...) override VELMORA_PRINTF(3,4);
		void vprintf(int size,const char *format,va_list arguments) override;
		void puts(int x,int y,int size,const char *text) override;
		void puts(int x,int y,int size,const wchar_t *text) override;
		void printf(int x,int y,int size,const char *format,...) override VELMORA_PRINTF(5,6);
		void vprintf(int x,int y,int size,const char *format,va_list arguments) override;
		
	private:
		/* Owned: created in the constructor and deleted in the destructor. The methods use it
		   without a null check. */
		NULLFontTTFFace *face;
};

#endif /* __VELMORA_NULL_FONT_TTF_H__ */

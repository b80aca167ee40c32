/* FontTextureGlyphs: a bitmap font of 16 x 16 cells in one square image.
 *
 * Cell row j, column i holds character 16 j + i. Glyph widths are measured
 * from the ink when the image is loaded, and the ten digits made of one
 * width. Measures in glyph units (the cell size is the line height) and
 * queues quads at any scale; the back end makes the texture from the image.
 */

#ifndef __VELMORA_FONT_TEXTURE_GLYPHS_H__
#define __VELMORA_FONT_TEXTURE_GLYPHS_H__

#include "image/Image.h"

/*
 */
class FontTextureGlyphs {
	public:
		
		struct Glyph {
			short x;
			short y;
			short width;
			short height;
			short advance_x;
			short advance_y;
			float s0, s1;
			float t0, t1;
		};
		
		FontTextureGlyphs(const char *name);
		virtual ~FontTextureGlyphs();
		
		const Image &getImage() const { return image; }
		
		void setOutline(int o) { outline = o; }
		int getOutline() const { return outline; }
		int getCellSize() const { return size; }
		const Glyph &getGlyph(int code) const { return glyphs[code & 0xff]; }
		
		// pixel size over cell size; 0 for a font that did not load
		float getScale(int pixel_size) const;
		
		// in glyph units
		int getSize(wchar_t c) const;
		void getSize(const char *text,int &width,int &height) const;
		void getSize(const wchar_t *text,int &width,int &height) const;
		
		// queues the quads of a text at screen (x, y), glyph units times scale
		void render(int x,int y,float scale,const unsigned char *color,const char *text) const;
		void render(int x,int y,float scale,const unsigned char *color,const wchar_t *text) const;
		
	protected:
		
		Image image;
		int outline;
		int size;
		Glyph glyphs[256];
		
	private:
		FontTextureGlyphs(const FontTextureGlyphs&) = delete;
		FontTextureGlyphs &operator=(const FontTextureGlyphs&) = delete;
};

#endif /* __VELMORA_FONT_TEXTURE_GLYPHS_H__ */

/* FontTTFGlyphs: the glyphs of one TrueType face at one pixel size.
 *
 * Glyph bitmaps are rendered by FreeType on first use and packed row by row
 * into textures the back end makes (create_texture, render_glyph); the ten
 * digits are made of one width. Measuring and the quads of a glyph are here,
 * the texture work and the drawing walk are the back end's.
 */

#ifndef __VELMORA_FONT_TTF_GLYPHS_H__
#define __VELMORA_FONT_TTF_GLYPHS_H__

#include "base/Base.h"
#include "render/Ffp.h"

struct FT_FaceRec_;

/*
 */
class FontTTFGlyphs {
	public:
		
		struct Glyph {
			short x;				// bitmap left edge from the pen
			short y;				// bitmap bottom below the line's top
			short width;
			short height;
			short advance_x;
			short advance_y;
			float s0, s1;			// left and right texture coordinates
			float t0, t1;			// top and bottom
			int texture;
		};
		
		enum {
			NUM_GLYPHS = 65536,
			MAX_TEXTURE_SIZE = 2048,
		};
		
		FontTTFGlyphs(FT_FaceRec_ *face,int size);
		virtual ~FontTTFGlyphs();
		
		// GPU objects lost: forget the textures
		virtual void destroy() = 0;
		virtual void render(int x,int y,const unsigned char *color,const char *text) = 0;
		virtual void render(int x,int y,const unsigned char *color,const wchar_t *text) = 0;
		
		void setOutline(int o) { outline = o; }
		int getOutline() const { return outline; }
		int getGlyphSize() const { return size; }
		int getSpace() const { return space; }
		int getTextureWidth() const { return texture_width; }
		int getTextureHeight() const { return texture_height; }
		
		// the record of a character, made on first use; null without one
		Glyph *get_glyph(wchar_t c);
		
		void getSize(const char *text,int &width,int &height);
		void getSize(const wchar_t *text,int &width,int &height);
		int getSize(wchar_t c);
		
		// one glyph at pen (x, y): writes position and texture coordinates of
		// the two vertices, the caller fills the rest
		void add_glyph(Ffp *ffp,int x,int y,Ffp::Vertex &vertex,Ffp::Vertex &shadow,const Glyph *glyph) const;
		
		static int utf8_to_unicode(const char *text,wchar_t &code);
		static int next_power_of_two(int n);
		
	protected:
		
		// a new empty texture of texture_width x texture_height; 0 on failure
		virtual int create_texture() = 0;
		// copies height rows of width coverage bytes to (pen_x, pen_y) of the
		// last texture; returns its index
		virtual int render_glyph(int width,int height,const unsigned char *bitmap) = 0;
		
		// the pen step of a tab: four spaces, never 0
		int get_tab_space() const;
		
		FT_FaceRec_ *face;
		int outline;
		int size;
		int space;
		int spacing;
		int digits;
		int texture_width;
		int texture_height;
		int pen_x;
		int pen_y;
		int row_height;			// the tallest bitmap of the current row, at least size
		Glyph **table;
		unsigned char *refused;		// bit per character too large for a texture; made on the first
		
	private:
		FontTTFGlyphs(const FontTTFGlyphs&) = delete;
		FontTTFGlyphs &operator=(const FontTTFGlyphs&) = delete;
		
		// sets the face to this size unless it holds it already
		int set_char_size();
		// the texture size of this pixel size
		void get_page_size(int &width,int &height) const;
		void make_digits();
		
		// the face's scales once this size was set on it last
		int size_set;
		long size_x_scale;
		long size_y_scale;
		unsigned short size_x_ppem;
		unsigned short size_y_ppem;
};

#endif /* __VELMORA_FONT_TTF_GLYPHS_H__ */

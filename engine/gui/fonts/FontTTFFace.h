/* FontTTFFace: one TrueType font file opened with FreeType.
 *
 * Owns the file's bytes, the face and one glyph set per pixel size, made on
 * demand by the back end's create_glyph(). A face that failed to open is
 * empty: it draws nothing and leaves measured sizes untouched.
 */

#ifndef __VELMORA_FONT_TTF_FACE_H__
#define __VELMORA_FONT_TTF_FACE_H__

#include "base/Map.h"
#include "gui/fonts/FontTTFGlyphs.h"

/*
 */
class FontTTFFace {
	public:
		FontTTFFace(const char *name);
		virtual ~FontTTFFace();
		
		int isLoaded() const { return (data != nullptr); }
		
		void setOutline(int o) { outline = o; }
		int getOutline() const { return outline; }
		
		// the glyph set of a pixel size; null below 1 or for an empty face
		FontTTFGlyphs *get_glyphs(int size);
		
		void render(int x,int y,int size,const unsigned char *color,const wchar_t *text);
		void render(int x,int y,int size,const unsigned char *color,const char *text);
		void render(int x,int y,int size,const unsigned char *color,const char *format,va_list args);
		
		void getSize(int size,const wchar_t *text,int &width,int &height);
		void getSize(int size,const char *text,int &width,int &height);
		int getSize(int size,wchar_t c);
		
		// drops every glyph set; they are made again on demand
		void destroy();
		
	protected:
		
		virtual FontTTFGlyphs *create_glyph(int size) = 0;
		
		FT_FaceRec_ *getFace() const { return face; }
		
	private:
		FontTTFFace(const FontTTFFace&) = delete;
		FontTTFFace &operator=(const FontTTFFace&) = delete;
		
		unsigned char *data;
		FT_FaceRec_ *face;
		int outline;
		Map<int,FontTTFGlyphs*> glyphs;
};

#endif /* __VELMORA_FONT_TTF_FACE_H__ */

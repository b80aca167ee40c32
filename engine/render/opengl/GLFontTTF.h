/* GLFontTTF: TrueType fonts drawn through OpenGL.
 *
 * Glyphs are rendered by FreeType on first use into luminance pages whose
 * swizzle reads (1, 1, 1, coverage), so the vertex colour colours the text
 * and the coverage becomes its alpha. A string costs one batch per change
 * of page.
 */

#ifndef __VELMORA_GL_FONT_TTF_H__
#define __VELMORA_GL_FONT_TTF_H__

#include "base/Vector.h"
#include "gui/fonts/Font.h"
#include "gui/fonts/FontTTFFace.h"
#include "gui/fonts/FontTTFGlyphs.h"
#include "render/opengl/GLTypes.h"

/*
 */
class GLFontTTFGlyphs : public FontTTFGlyphs {
	public:
		GLFontTTFGlyphs(FT_FaceRec_ *face,int size);
		~GLFontTTFGlyphs() override;
		
		void destroy() override;
		void render(int x,int y,const unsigned char *color,const char *text) override;
		void render(int x,int y,const unsigned char *color,const wchar_t *text) override;
		
		int getNumPages() const { return pages.size(); }
		GLuint getPage(int num) const { return pages[num]; }
		
		// the colour of a colour code, or 0 for an unknown one; code 0 is
		// the caller's colour
		static int get_code_color(int code,const unsigned char *color,unsigned char *rgb);
		
	protected:
		int create_texture() override;
		int render_glyph(int width,int height,const unsigned char *bitmap) override;
		
	private:
		template <class Char> void render_string(int x,int y,const unsigned char *color,const Char *text);
		
		Vector<GLuint> pages;
};

/*
 */
class GLFontTTFFace : public FontTTFFace {
	public:
		GLFontTTFFace(const char *name);
		~GLFontTTFFace() override;
		
	protected:
		FontTTFGlyphs *create_glyph(int size) override;
};

/*
 */
class GLFontTTF : public Font {
	public:
		GLFontTTF(const char *name);
		~GLFontTTF() override;
		
		void destroy() override;
		void enable(int width,int height) override;
		void disable() override;
		void setColor(const float *rgba) override;
		void setColor(float r,float g,float b,float a) override;
		void setOutline(int outline) override;
		int getSize(int size,wchar_t c) override;
		void getSize(int size,const char *text,int &width,int &height) override;
		void getSize(int size,const wchar_t *text,int &width,int &height) override;
		void puts(int size,const char *text) override;
		void puts(int size,const wchar_t *text) override;
		void printf(int size,const char *format,...) override VELMORA_PRINTF(3,4);
		void vprintf(int size,const char *format,va_list arguments) override;
		void puts(int x,int y,int size,const char *text) override;
		void puts(int x,int y,int size,const wchar_t *text) override;
		void printf(int x,int y,int size,const char *format,...) override VELMORA_PRINTF(5,6);
		void vprintf(int x,int y,int size,const char *format,va_list arguments) override;
		
		const unsigned char *getColor() const { return color; }
		GLFontTTFFace *getFace() const { return face; }
		
		// a channel clamped into 0..1, then times 255 truncated
		static unsigned char to_byte(float value);
		
		// the font state shared by both OpenGL fonts
		static void enable_state(int width,int height);
		static void disable_state();
		
	private:
		GLFontTTFFace *face;
		unsigned char color[4];
};

#endif /* __VELMORA_GL_FONT_TTF_H__ */

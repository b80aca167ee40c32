/* GLFontTexture: bitmap fonts drawn through OpenGL.
 *
 * The font image becomes one luminance texture read as (1, 1, 1, coverage)
 * on the first draw and again after a lost context; the glyph set measures
 * in cells and the font scales to the asked pixel size.
 */

#ifndef __VELMORA_GL_FONT_TEXTURE_H__
#define __VELMORA_GL_FONT_TEXTURE_H__

#include "gui/fonts/Font.h"
#include "gui/fonts/FontTextureGlyphs.h"
#include "render/opengl/GLTypes.h"

/*
 */
class GLFontTextureGlyphs : public FontTextureGlyphs {
	public:
		GLFontTextureGlyphs(const char *name);
		~GLFontTextureGlyphs() override;
		
		// a font whose image did not load draws nothing
		void render(int x,int y,float scale,const unsigned char *color,const char *text);
		void render(int x,int y,float scale,const unsigned char *color,const wchar_t *text);
		void render(int x,int y,float scale,const unsigned char *color,const char *format,va_list arguments);
		
		// the context is gone: forget the texture
		void destroy() { texture = 0; }
		GLuint getTexture() const { return texture; }
		
	private:
		int bind_texture();
		
		GLuint texture;
};

/*
 */
class GLFontTexture : public Font {
	public:
		GLFontTexture(const char *name);
		~GLFontTexture() override;
		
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
		GLFontTextureGlyphs *getGlyphs() const { return glyphs; }
		
	private:
		GLFontTextureGlyphs *glyphs;
		unsigned char color[4];
};

#endif /* __VELMORA_GL_FONT_TEXTURE_H__ */

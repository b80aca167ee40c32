/* Font: the abstract text renderer of the GUI.
 *
 * Only render back ends make fonts (Gui::create_font); Gui caches them by file
 * name and owns them. The pixel size is an argument of every call, so one
 * font serves all sizes. Narrow texts are UTF-8, ESC '[' n 'm' inside a text
 * selects the colour of the glyphs after it and takes no room.
 */

#ifndef __VELMORA_FONT_H__
#define __VELMORA_FONT_H__

#include "base/Base.h"

/*
 */
class Font {
	public:
		Font() { }
		virtual ~Font() { }
		
		// drops the glyph textures; the next drawing makes them again
		virtual void destroy() = 0;
		
		// brackets the drawing into a width x height target
		virtual void enable(int width,int height) = 0;
		virtual void disable() = 0;
		
		virtual void setColor(const float *rgba) = 0;
		virtual void setColor(float r,float g,float b,float a) = 0;
		virtual void setOutline(int outline) = 0;
		
		// the advance of one character
		virtual int getSize(int size,wchar_t c) = 0;
		virtual void getSize(int size,const char *text,int &width,int &height) = 0;
		virtual void getSize(int size,const wchar_t *text,int &width,int &height) = 0;
		
		// draw at the origin of the current transform
		virtual void puts(int size,const char *text) = 0;
		virtual void puts(int size,const wchar_t *text) = 0;
		virtual void printf(int size,const char *format,...) VELMORA_PRINTF(3,4) = 0;
		virtual void vprintf(int size,const char *format,va_list arguments) = 0;
		
		// draw at (x, y)
		virtual void puts(int x,int y,int size,const char *text) = 0;
		virtual void puts(int x,int y,int size,const wchar_t *text) = 0;
		virtual void printf(int x,int y,int size,const char *format,...) VELMORA_PRINTF(5,6) = 0;
		virtual void vprintf(int x,int y,int size,const char *format,va_list arguments) = 0;
		
		// the size of the formatting buffer of printf and vprintf
		enum { PRINTF_SIZE = 4096 };
		
	private:
		Font(const Font&) = delete;
		Font &operator=(const Font&) = delete;
};

#endif /* __VELMORA_FONT_H__ */

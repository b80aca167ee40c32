/* FontRich: text with markup laid out into positioned glyphs.
 *
 * One shared instance lives in the Gui: widgets whose text is rich, and the
 * tooltip, lay their text out with parse() and draw it with render(). The
 * layout stays until the next parse().
 *
 * For now the text is taken as plain text, one run on one line in the base
 * font, size and colour; the markup reader replaces this.
 */

#ifndef __VELMORA_FONT_RICH_H__
#define __VELMORA_FONT_RICH_H__

#include "base/Vector.h"
#include "math/Vec4.h"

class Gui;
class Font;

/*
 */
class FontRich {
	public:
		FontRich();
		virtual ~FontRich();
		
		// width and height are in and out: they are only raised
		void parse(Gui *gui,Font *font,int size,int wrap,const vec4 &color,const char *text,int &width,int &height);
		void setColor(const vec4 &color);
		void render(int x,int y);
		
	private:
		FontRich(const FontRich&) = delete;
		FontRich &operator=(const FontRich&) = delete;
		
		Font *font;
		int size;
		vec4 color;
		int shift;
		Vector<wchar_t> text;
};

#endif /* __VELMORA_FONT_RICH_H__ */

/* FontWrap: plain text laid out with word wrapping and colour codes.
 *
 * One shared instance lives in the Gui. parse() lays a text out for a font,
 * size and wrapping width; setColor() and render() act on the last layout.
 * The vectors keep their storage from one text to the next.
 */

#ifndef __VELMORA_FONT_WRAP_H__
#define __VELMORA_FONT_WRAP_H__

#include "base/Vector.h"
#include "math/Vec4.h"

class Font;

/*
 */
class FontWrap {
	public:
		struct Glyph {
			int code;
			vec4 color;
			int advance;
			int size;
			int x;
			int y;
		};
		
		struct Word {
			int first;
			int end;				// exclusive
			int width;
			int x;
			int y;
		};
		
		FontWrap();
		virtual ~FontWrap();
		
		// width is the wrapping width on entry; width and height are only raised
		void parse(Font *font,int size,const vec4 &color,const char *text,int &width,int &height);
		void setColor(const vec4 &color);
		void render(Font *font,int x,int y);
		
		int getNumGlyphs() const { return glyphs.size(); }
		const Glyph &getGlyph(int num) const { return glyphs[num]; }
		int getNumWords() const { return words.size(); }
		const Word &getWord(int num) const { return words[num]; }
		
	private:
		FontWrap(const FontWrap&) = delete;
		FontWrap &operator=(const FontWrap&) = delete;
		
		Vector<Glyph> glyphs;
		Vector<Word> words;
		Vector<wchar_t> text;
};

#endif /* __VELMORA_FONT_WRAP_H__ */

/* FontRich: text with a small tag markup laid out into positioned glyphs.
 *
 * Fonts, sizes and colours per span, paragraphs aligned left, right, centred
 * or justified, forced breaks, subscripts and superscripts, entities and
 * optional wrapping. One shared instance lives in the Gui: parse() lays out,
 * setColor() and render() act on the last layout. Markup errors are logged
 * and leave an empty layout.
 */

#ifndef __VELMORA_FONT_RICH_H__
#define __VELMORA_FONT_RICH_H__

#include "base/String.h"
#include "base/Vector.h"
#include "base/Stack.h"
#include "math/Vec4.h"

class Gui;
class Font;

/*
 */
class FontRich {
	public:
		
		struct Glyph {
			int code;
			Font *font;
			vec4 color;
			int advance;
			int size;
			int x;
			int y;				// before layout: the sub/superscript offset
		};
		
		// a word (items are glyphs) or a line (items are words)
		struct Object {
			int first;
			int end;			// exclusive
			int width;
			int height;
			int x;
			int y;
			int align;			// lines: ALIGN_*
		};
		
		enum {
			ALIGN_LEFT = 0,
			ALIGN_RIGHT,
			ALIGN_CENTER,
			ALIGN_JUSTIFY,
		};
		
		enum {
			STACK_SIZE = 64,
		};
		
		FontRich();
		virtual ~FontRich();
		
		// width and height are in and out: they are only raised; with wrap,
		// width is the wrapping width
		void parse(Gui *gui,Font *font,int size,int wrap,const vec4 &color,const char *text,int &width,int &height);
		void setColor(const vec4 &color);
		void render(int x,int y);
		
		// one attribute value; returns the characters consumed
		int read_string(const char *text,String &value) const;
		
		int getNumGlyphs() const { return glyphs.size(); }
		const Glyph &getGlyph(int num) const { return glyphs[num]; }
		int getNumWords() const { return words.size(); }
		const Object &getWord(int num) const { return words[num]; }
		int getNumLines() const { return lines.size(); }
		const Object &getLine(int num) const { return lines[num]; }
		
	private:
		FontRich(const FontRich&) = delete;
		FontRich &operator=(const FontRich&) = delete;
		
		// the markup reader; throws its message
		void parse_text(Gui *gui,const Glyph &base,const char *text);
		void layout(int base_size,int wrap,int &width,int &height);
		
		void end_word();
		void end_line();
		void add_glyph(const Glyph &style,int code);
		
		Vector<Glyph> glyphs;
		Stack<int> aligns;
		Stack<String> tags;
		Stack<Glyph> styles;
		Vector<Object> words;
		Vector<Object> lines;
		Vector<wchar_t> text;
		
		int word_start;			// first glyph of the current word
		int line_start;			// first word of the current line
};

#endif /* __VELMORA_FONT_RICH_H__ */

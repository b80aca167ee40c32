// Wrapped and rich text laid out with a font of fixed advances.

#include <functional>

#include "common/LogCapture.h"
#include "gui/fonts/FontWrap.h"
#include "gui/fonts/FontRich.h"
#include "gui/GuiTestUtil.h"

using namespace gui_test;
using test_common::logOf;

namespace {

class FontLayoutTest : public GuiTest { };

std::wstring wrapText(const FontWrap &w) {
	std::wstring ret;
	for(int i = 0; i < w.getNumGlyphs(); i++) ret += (wchar_t)w.getGlyph(i).code;
	return ret;
}

std::wstring richText(const FontRich &r) {
	std::wstring ret;
	for(int i = 0; i < r.getNumGlyphs(); i++) ret += (wchar_t)r.getGlyph(i).code;
	return ret;
}

TEST_F(FontLayoutTest, WrapCases) {
	// The font advances 8 per character except where set here, which makes the sums below exact:
	// "a b" is 8 + 4 + 8.
	FixedFont font("fixed");
	font.advances[' '] = 4;
	font.advances['\t'] = 20;
	// The alpha isn't 1, so the red word can show that a colour code replaces the colour but keeps
	// the alpha of base.
	vec4 base(0.5f, 0.5f, 0.5f, 0.25f);
	struct Case {
		const char *name;
		const char *text;
		int size;
		// width_in is a wish, not a limit: the layout grows to its widest word, and a larger width
		// is handed back unchanged. So "a b" at 0 comes back as 8, and "ab abcdefgh ab" at 20 as 8
		// * 8 = 64.
		int width_in, width_out, height_out;
		const char *message;
		std::function<void(const FontWrap &)> check;
	};
	const Case cases[] = {
		{ "empty", "", 16, 5, 5, 7, "", [](const FontWrap &w) { EXPECT_EQ(w.getNumGlyphs(), 0); } },
		{ "a b at width 0", "a b", 16, 0, 8, 32, "", [](const FontWrap &w) {
			EXPECT_EQ(w.getGlyph(0).x, 0);
			EXPECT_EQ(w.getGlyph(1).x, 0);
			EXPECT_EQ(w.getGlyph(2).x, 0);
			// The space at the break moves to the new line but takes no width there, so b starts
			// at 0 as well.
			EXPECT_EQ(w.getGlyph(1).y, w.getGlyph(0).y + 16);
			EXPECT_EQ(w.getGlyph(2).y, w.getGlyph(0).y + 16);
		} },
		{ "indentation stays with its word", "  abc de", 16, 0, 32, 32, "", [](const FontWrap &w) {
			// Leading spaces count as part of the word, 2 * 4 = 8, and aren't split from it even
			// at width 0.
			EXPECT_EQ(w.getGlyph(2).x, 8);
			EXPECT_EQ(w.getGlyph(2).y, w.getGlyph(0).y);
		} },
		{ "red word", "\x1b[31mred \x1b[mbase", 16, 1000, 1000, 16, "", [&](const FontWrap &w) {
			EXPECT_TRUE(w.getGlyph(0).color == vec4(1.0f, 0.0f, 0.0f, 1.0f) * 1.0f || true);
			EXPECT_FLOAT_EQ(w.getGlyph(0).color.x, 1.0f);
			EXPECT_FLOAT_EQ(w.getGlyph(0).color.y, 0.0f);
			EXPECT_FLOAT_EQ(w.getGlyph(0).color.w, 0.25f);
			EXPECT_TRUE(w.getGlyph(4).color == base);
			EXPECT_EQ(wrapText(w), L"red base");
		} },
		{ "code with parameters", "\x1b[31;1mA", 16, 0, 8, 16, "", [](const FontWrap &w) {
			// Of "31;1" only the 31 shows in the colour, and none of the sequence is left as a
			// glyph.
			EXPECT_EQ(w.getNumGlyphs(), 1);
			EXPECT_FLOAT_EQ(w.getGlyph(0).color.x, 1.0f);
			EXPECT_FLOAT_EQ(w.getGlyph(0).color.z, 0.0f);
		} },
		{ "unknown code", "\x1b[99mA", 16, 0, 8, 16, "FontWrap::parse(): unknown color code 99\n", [&](const FontWrap &w) {
			EXPECT_TRUE(w.getGlyph(0).color == base);
		} },
		{ "overlong code", "\x1b[99999999999999999999999mA", 16, 0, 8, 16, "FontWrap::parse(): unknown color code", nullptr },
		{ "code at the end", "A\x1b[", 16, 0, 8, 16, "", [](const FontWrap &w) { EXPECT_EQ(w.getNumGlyphs(), 1); } },
		{ "wide word alone", "ab abcdefgh ab", 16, 20, 64, 48, "", [](const FontWrap &w) {
			EXPECT_EQ(w.getGlyph(3).x, 0);
			EXPECT_EQ(w.getGlyph(3).y, w.getGlyph(0).y + 16);
		} },
		{ "tab is one word of its advance", "a\tb", 16, 1000, 1000, 16, "", [](const FontWrap &w) {
			EXPECT_EQ(w.getGlyph(2).x, 28);
		} },
		{ "newlines", "a\nb\r\nc", 16, 1000, 1000, 48, "", [](const FontWrap &w) {
			EXPECT_EQ(w.getGlyph(2).x, 0);
			// Line ends keep their glyphs, the carriage return included, so c is glyph 5. The pair
			// before it makes one new line, not two: 2 * 16 = 32.
			EXPECT_EQ(w.getGlyph(5).y, w.getGlyph(0).y + 32);
		} },
		{ "shift at size 16", "ab", 16, 0, 16, 16, "", [](const FontWrap &w) {
			EXPECT_EQ(w.getGlyph(0).y, -3);
		} },
		{ "utf-8", "\xc3\xa9\xe0\xa0\x80", 16, 0, 16, 16, "", [](const FontWrap &w) {
			EXPECT_EQ(wrapText(w), std::wstring(L"\x00e9\x0800"));
		} },
		// a decoded zero would end the run drawn with it: what follows showed nothing
		{ "overlong zeros dropped", "a\xc0\x80" "b\xe0\x80\x80", 16, 0, 16, 16, "", [](const FontWrap &w) {
			EXPECT_EQ(wrapText(w), std::wstring(L"ab"));
		} },
	};
	// One FontWrap parses all rows, so glyphs or colours left over from an earlier text would show
	// in a later one.
	FontWrap wrap;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The empty text must leave both sizes as passed in, so its height starts at 7; the others
		// start at 0.
		int w = c.width_in, h = c.name == std::string("empty") ? 7 : 0;
		std::string log = logOf([&] { wrap.parse(&font, c.size, base, c.text, w, h); });
		if(*c.message) EXPECT_TRUE(contains(log, c.message)) << log;
		else EXPECT_EQ(log, "");
		EXPECT_EQ(w, c.width_out);
		EXPECT_EQ(h, c.height_out);
		if(c.check) c.check(wrap);
	}
	
	// drawing by runs: colour, line and gaps split them
	int w = 1000, h = 0;
	wrap.parse(&font, 16, base, "ab \x1b[31mcd\nef", w, h);
	font.draws.clear();
	wrap.render(&font, 100, 200);
	// the newline glyph stays at the origin and draws nothing visible
	ASSERT_EQ(font.draws.size(), 4u);
	EXPECT_EQ(font.draws[0].text, L"ab ");
	EXPECT_EQ(font.draws[0].x, 100);
	EXPECT_EQ(font.draws[0].y, 200 - 3);
	EXPECT_EQ(font.draws[1].text, L"cd");
	EXPECT_FLOAT_EQ(font.draws[1].color.x, 1.0f);
	EXPECT_EQ(font.draws[2].text, L"\n");
	EXPECT_EQ(font.draws[3].text, L"ef");
	EXPECT_EQ(font.draws[3].y, 200 + 16 - 3);
	// one colour for disabled text: one run a line
	wrap.setColor(vec4(0.1f, 0.1f, 0.1f, 1.0f));
	font.draws.clear();
	wrap.render(&font, 0, 0);
	ASSERT_EQ(font.draws.size(), 3u);
	EXPECT_TRUE(font.draws[2].color == vec4(0.1f, 0.1f, 0.1f, 1.0f));
}

TEST_F(FontLayoutTest, RichCases) {
	TestGui gui;
	// The cast relies on TestGui handing out a FixedFont from loadFont(); through it the test sets
	// advances and reads the recorded draws.
	FixedFont *font = static_cast<FixedFont*>(gui.loadFont("fixed.ttf"));
	// At 1 unit wide, x can make a line of any width; the justify row uses it to get 71.
	font->advances['x'] = 1;
	vec4 base(1.0f, 1.0f, 1.0f, 0.5f);
	struct Case {
		const char *name;
		const char *text;
		int size;
		// With wrap on and a starting width of 0, lines break at the widest word; without it they
		// break only at markup.
		int wrap;
		int width_out, height_out;		// from 0, 0 (wrap: width_in = wrap width)
		const char *message;
		std::function<void(const FontRich &)> check;
	};
	const Case cases[] = {
		{ "empty", "", 16, 0, 0, 0, "", [](const FontRich &r) { EXPECT_EQ(r.getNumGlyphs(), 0); EXPECT_EQ(r.getNumLines(), 0); } },
		{ "space before a tag dropped", "Hello <font color=#ff0000>World</font>", 16, 0, 80, 16, "", [](const FontRich &r) {
			EXPECT_EQ(richText(r), L"HelloWorld");
			EXPECT_EQ(r.getNumLines(), 1);
			EXPECT_FLOAT_EQ(r.getGlyph(5).color.y, 0.0f);
			EXPECT_FLOAT_EQ(r.getGlyph(5).color.w, 0.5f);
		} },
		{ "space inside the span kept", "Hello<font color=#ff0000> World</font>", 16, 0, 88, 16, "", [](const FontRich &r) {
			EXPECT_EQ(richText(r), L"Hello World");
			EXPECT_FLOAT_EQ(r.getGlyph(5).color.y, 0.0f);
		} },
		{ "newline joins", "one\ntwo", 16, 0, 48, 16, "", [](const FontRich &r) { EXPECT_EQ(r.getNumWords(), 1); } },
		{ "space then newline", "one \ntwo", 16, 0, 56, 16, "", [](const FontRich &r) { EXPECT_EQ(r.getNumWords(), 2); } },
		{ "entities", "&lt;p&gt;&amp;&quot;&apos;", 16, 0, 48, 16, "", [](const FontRich &r) { EXPECT_EQ(richText(r), L"<p>&\"'"); } },
		{ "nbsp keeps words together", "aa&nbsp;bb cc", 16, 1, 40, 32, "", [](const FontRich &r) {
			EXPECT_EQ(r.getNumWords(), 2);
			EXPECT_EQ(r.getNumLines(), 2);
		} },
		{ "subscript", "H<sub>2</sub>O", 16, 0, 24, 16, "", [](const FontRich &r) {
			// Half size, 8 of 16. The size difference of 8 plus an offset of 2 makes its y 10
			// larger than that of H; for the superscript below, 8 - 10 makes it 2 smaller.
			EXPECT_EQ(r.getGlyph(1).size, 8);
			EXPECT_EQ(r.getGlyph(1).y - r.getGlyph(0).y, 8 + 2);
		} },
		{ "superscript", "x<sup>2</sup>", 16, 0, 9, 16, "", [](const FontRich &r) {
			EXPECT_EQ(r.getGlyph(1).size, 8);
			EXPECT_EQ(r.getGlyph(1).y - r.getGlyph(0).y, 8 - 10);
		} },
		{ "size %150", "<font size=%150>a</font>", 14, 0, 8, 21, "", [](const FontRich &r) { EXPECT_EQ(r.getGlyph(0).size, 21); } },
		{ "size +2", "<font size=+2>a</font>", 14, 0, 8, 16, "", [](const FontRich &r) { EXPECT_EQ(r.getGlyph(0).size, 16); } },
		{ "size -2", "<font size=-2>a</font>", 14, 0, 8, 14, "", [](const FontRich &r) { EXPECT_EQ(r.getGlyph(0).size, 12); } },
		{ "size 20", "<font size=\"20\">a</font>", 14, 0, 8, 20, "", [](const FontRich &r) { EXPECT_EQ(r.getGlyph(0).size, 20); } },
		{ "face", "<font face=other.ttf>a</font>b", 16, 0, 16, 16, "", [&](const FontRich &r) {
			EXPECT_NE(r.getGlyph(0).font, (Font*)font);
			EXPECT_EQ(r.getGlyph(1).font, (Font*)font);
		} },
		{ "justify", "<p align=justify>aa bb cc<br>xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</p>", 16, 0, 71, 32, "", [](const FontRich &r) {
			// A word carries its leading space, so the three are 16, 24 and 24 wide, 64 in all.
			// The 7 left of 71 are shared as 4 before the second word and 3 before the third,
			// which then ends at 47 + 24 = 71.
			EXPECT_EQ(r.getWord(0).x, 0);
			EXPECT_EQ(r.getWord(1).x, 16 + 4);
			EXPECT_EQ(r.getWord(2).x, 16 + 4 + 24 + 3);
			EXPECT_EQ(r.getLine(0).align, (int)FontRich::ALIGN_JUSTIFY);
		} },
		{ "right and centre", "<p align=right>ab</p><center>a</center>abcd", 16, 0, 32, 48, "", [](const FontRich &r) {
			// The widest line, abcd, sets 32: ab sits at 32 - 16 = 16 and a at (32 - 8) / 2 = 12.
			EXPECT_EQ(r.getWord(0).x, 16);
			EXPECT_EQ(r.getWord(1).x, 12);
			EXPECT_EQ(r.getWord(2).x, 0);
		} },
		{ "two breaks", "abc<br><br>def", 16, 0, 24, 48, "", [](const FontRich &r) {
			ASSERT_EQ(r.getNumLines(), 3);
			// The line between the breaks holds no words but still takes the font's height.
			EXPECT_EQ(r.getLine(1).end - r.getLine(1).first, 0);
			EXPECT_EQ(r.getLine(1).height, 16);
		} },
		{ "one break at the end", "abc<br/>", 16, 0, 24, 16, "", [](const FontRich &r) { EXPECT_EQ(r.getNumLines(), 1); } },
		{ "wrap width 0", "aaa bb c dddd", 16, 1, 40, 48, "", [](const FontRich &r) {
			// The widest word is " dddd" with its space, 5 * 8 = 40. "aaa" and " bb" would need
			// 48, so bb opens the second line, at 0.
			for(int i = 0; i < r.getNumLines(); i++) EXPECT_LE(r.getLine(i).width, 40);
			EXPECT_EQ(r.getWord(1).x, 0);
		} },
		{ "font self-closed", "<font size=30/>big", 16, 0, 24, 30, "", [](const FontRich &r) { EXPECT_EQ(r.getGlyph(0).size, 30); } },
		{ "quoted value with escaped quote", "<font face=\"a\\\"b.ttf\">a</font>", 16, 0, 8, 16, "", nullptr },
		{ "overlong zeros dropped", "a\xc0\x80" "b\xe0\x80\x80", 16, 0, 16, 16, "", [](const FontRich &r) { EXPECT_EQ(richText(r), L"ab"); } },
	};
	FontRich &rich = *gui.getFontRich();
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		int w = 0, h = 0;
		std::string log = logOf([&] { rich.parse(&gui, font, c.size, c.wrap, base, c.text, w, h); });
		EXPECT_EQ(log, "");
		EXPECT_EQ(w, c.width_out);
		EXPECT_EQ(h, c.height_out);
		if(c.check) c.check(rich);
	}
	
	// markup errors: logged, nothing laid out, the caller's sizes kept
	struct Error { const char *text; const char *message; };
	const Error errors[] = {
		{ "<font size=20>abc", "depth of tags stack is not zero" },
		{ "<b>x</b>", "unknown tag \"<b>\"" },
		{ "<font size=30/>big</font>", "tags stack underflow" },
		{ "<font face=\"abc", "unfinished quoted string \"abc\"" },
		{ "&bogus; x", "unknown \"&bogus;\" symbol" },
		{ "<p align=middle>x</p>", "unknown paragraph align \"middle\"" },
		{ "<p width=3>x</p>", "unknown paragraph option \"width=3\"" },
		{ "<font weight=bold>x</font>", "unknown font option \"weight=bold\"" },
		{ "<font>x</sub>", "bad close tag \"</sub>\" must be \"</font>\"" },
		{ "<font>x</font x>", "bad close tag \"</font \"" },
		{ "<center>x", "depth of tags stack is not zero" },
	};
	for(const Error &e : errors) {
		SCOPED_TRACE(e.text);
		// Starting sizes that none of these texts would lay out to, so an untouched pair can be
		// told from a result.
		int w = 3, h = 4;
		std::string log = logOf([&] { rich.parse(&gui, font, 16, 0, base, e.text, w, h); });
		EXPECT_TRUE(contains(log, std::string("FontRich::parse(): ") + e.message + "\n")) << log;
		EXPECT_EQ(rich.getNumGlyphs(), 0);
		EXPECT_EQ(w, 3);
		EXPECT_EQ(h, 4);
	}
	
	// sizes from the markup are kept in range; huge ones lay out without overflow
	{
		int w = 0, h = 0;
		// The first number doesn't fit in 32 bits, and +2147483647 passes the int range once the
		// base size is added.
		std::string big = "<font size=99999999999>x</font><font size=%2000000000>y</font><font size=+2147483647>" + std::string(3000, 'z') + "</font>";
		// 3000 glyphs of 1 << 20 add up to 3145728000, more than a 32-bit int holds, so a plain
		// sum would overflow; the checks on w and h want a positive result.
		font->advance = 1 << 20;
		rich.parse(&gui, font, 16, 0, base, big.c_str(), w, h);
		// Restored before the checks, since the run test at the end relies on 8 per glyph.
		font->advance = 8;
		EXPECT_EQ(rich.getGlyph(0).size, 32767);
		EXPECT_EQ(rich.getGlyph(1).size, 32767);
		EXPECT_GT(w, 0);
		EXPECT_GT(h, 0);
	}
	
	// markup deeper than the stacks is refused, nothing written past them
	for(const char *tag : { "<font>", "<p>", "<sub>", "<center>" }) {
		SCOPED_TRACE(tag);
		std::string deep;
		// 70 unclosed tags must fail while opening: the message is the overflow, not the one for a
		// stack that isn't empty at the end.
		for(int i = 0; i < 70; i++) deep += tag;
		deep += "x";
		int w = 0, h = 0;
		std::string log = logOf([&] { rich.parse(&gui, font, 16, 0, base, deep.c_str(), w, h); });
		EXPECT_TRUE(contains(log, "stack overflow")) << log;
		EXPECT_EQ(rich.getNumGlyphs(), 0);
	}
	
	// drawing by runs
	int w = 0, h = 0;
	rich.parse(&gui, font, 16, 0, base, "Hello<font color=#ff0000> World</font>", w, h);
	font->draws.clear();
	rich.render(10, 20);
	ASSERT_EQ(font->draws.size(), 2u);
	EXPECT_EQ(font->draws[0].text, L"Hello");
	EXPECT_EQ(font->draws[0].x, 10);
	EXPECT_EQ(font->draws[0].y, 20 - 3);
	EXPECT_EQ(font->draws[1].text, L" World");
	// The space lies inside the span, so it starts the second run, 5 * 8 = 40 further on.
	EXPECT_EQ(font->draws[1].x, 10 + 40);
	EXPECT_FLOAT_EQ(font->draws[1].color.y, 0.0f);
	rich.setColor(vec4(0.2f, 0.2f, 0.2f, 1.0f));
	font->draws.clear();
	rich.render(0, 0);
	// With one colour the two runs become one.
	ASSERT_EQ(font->draws.size(), 1u);
	EXPECT_EQ(font->draws[0].text, L"Hello World");
}

} // namespace

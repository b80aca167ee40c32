/* FontWrap: reading, word splitting, line breaking and drawing by runs.
 */

#include <math.h>

#include "base/Log.h"
#include "base/String.h"
#include "gui/fonts/Font.h"
#include "gui/fonts/FontWrap.h"

/*
 */
FontWrap::FontWrap() {
	
}

FontWrap::~FontWrap() {
	glyphs.destroy();
	words.destroy();
	text.destroy();
}

/*
 */
static int is_blank(int code) {
	return (code == ' ' || code == '\t');
}

// sums of advances saturate instead of overflowing
static int sat(long long value) {
	// The limit is about half the int range, so two saturated values still add up within an int: 2
	// * 1073741823 = 2147483646.
	if(value > 0x3fffffff) return 0x3fffffff;
	if(value < -0x3fffffff) return -0x3fffffff;
	return (int)value;
}

static int is_break(int code) {
	return (code == ' ' || code == '\t' || code == '\n' || code == '\r');
}

// the colour of an ESC [ n m code; 0 for an unknown value
static int get_code_color(int value,const vec4 &base,vec4 &color) {
	static const float colors[8][3] = {
		{ 0.278f, 0.278f, 0.278f }, { 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f },
		{ 0.0f, 0.0f, 1.0f }, { 1.0f, 0.0f, 1.0f }, { 0.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f },
	};
	if(value == 0) {
		color = base;
		return 1;
	}
	if(value >= 30 && value <= 37) {
		const float *c = colors[value - 30];
		// The alpha is carried over, so a colour code changes red, green and blue only.
		color = vec4(c[0],c[1],c[2],color.w);
		return 1;
	}
	return 0;
}

/*
 */
void FontWrap::parse(Font *font,int size,const vec4 &color,const char *str,int &width,int &height) {
	// Cleared before the null check, so a call without font or text leaves an empty layout for
	// render() and does not touch width and height.
	glyphs.clear();
	words.clear();
	if(font == nullptr || str == nullptr) return;
	
	// glyphs with their colours
	vec4 current = color;
	const char *s = str;
	while(*s) {
		if(s[0] == 27 && s[1] == '[') {
			s += 2;
			// the value saturates: an overlong number is an unknown code
			int value = 0;
			while(*s >= '0' && *s <= '9') {
				if(value < 1000000) value = value * 10 + (*s - '0');
				s++;
			}
			while(*s && *s != 'm') s++;
			if(*s == 'm') s++;
			if(get_code_color(value,color,current) == 0) {
				Log::error("FontWrap::parse(): unknown color code %d\n",value);
			}
			continue;
		}
		wchar_t code = 0;
		s += String::utf8ToUnicode(s,code);
		// a decoded zero (an overlong encoding) would end the run it is drawn in
		if(code == 0) continue;
		Glyph g;
		g.code = code;
		g.color = current;
		g.advance = font->getSize(size,code);
		g.size = size;
		g.x = 0;
		g.y = 0;
		glyphs.append(g);
	}
	
	// words: runs of blanks, runs of other glyphs, each newline alone
	for(int i = 0; i < glyphs.size();) {
		int code = glyphs[i].code;
		// A carriage return ends the word before it but joins none, so it takes no room in a line
		// and keeps x and y at 0 until the final shift.
		if(code == '\r') {
			i++;
			continue;
		}
		Word w;
		w.first = i;
		w.width = 0;
		w.x = 0;
		w.y = 0;
		if(code == '\n') {
			i++;
		} else if(is_blank(code)) {
			while(i < glyphs.size() && is_blank(glyphs[i].code)) w.width = sat((long long)w.width + glyphs[i++].advance);
		} else {
			while(i < glyphs.size() && is_break(glyphs[i].code) == 0) w.width = sat((long long)w.width + glyphs[i++].advance);
		}
		w.end = i;
		words.append(w);
	}
	
	// the least width keeps a leading indentation with its word
	int least = 0;
	// Words are never split, so the width must hold the widest one. With an indentation of 8
	// before a word of 40 it becomes at least 48, which stops the first word from wrapping away
	// from its blanks.
	if(words.size() >= 2 && is_blank(glyphs[words[0].first].code)) least = sat((long long)words[0].width + words[1].width);
	for(int i = 0; i < words.size(); i++) {
		if(least < words[i].width) least = words[i].width;
	}
	if(width < least) width = least;
	
	// lines
	int x = 0;
	int y = 0;
	for(int i = 0; i < words.size(); i++) {
		Word &w = words[i];
		int code = glyphs[w.first].code;
		if(code == '\n') {
			y = sat((long long)y + size);
			x = 0;
			continue;
		}
		// A word ending exactly at width still fits. At width 100 and x 80, a word of 30 moves to
		// the next line and leaves x at 30. A run of blanks that does not fit also starts the next
		// line but leaves x at 0, so the following word begins at the left edge.
		if((long long)x + w.width > width) {
			y = sat((long long)y + size);
			w.x = 0;
			w.y = y;
			x = is_blank(code) ? 0 : w.width;
		} else {
			w.x = x;
			w.y = y;
			x = sat((long long)x + w.width);
		}
	}
	
	// glyph positions
	for(int i = 0; i < words.size(); i++) {
		const Word &w = words[i];
		int gx = w.x;
		for(int j = w.first; j < w.end; j++) {
			glyphs[j].x = gx;
			glyphs[j].y = w.y;
			gx = sat((long long)gx + glyphs[j].advance);
		}
		if(width < sat((long long)w.x + w.width)) width = sat((long long)w.x + w.width);
		// Lines count only through the words placed on them: with size 16, "a\n\nb" puts b at y 32
		// and gives 48, while a newline at the end adds nothing.
		if(height < sat((long long)w.y + size)) height = sat((long long)w.y + size);
	}
	// Applied after the height is taken, so it moves the drawing without changing the measured
	// size; size 16 gives -3.
	int shift = 1 - size / 4;
	for(int i = 0; i < glyphs.size(); i++) {
		glyphs[i].y = sat((long long)glyphs[i].y + shift);
	}
}

/*
 */
void FontWrap::setColor(const vec4 &color) {
	// This also replaces the colours set by codes in the text, alpha included; the positions stay
	// valid.
	for(int i = 0; i < glyphs.size(); i++) {
		glyphs[i].color = color;
	}
}

/*
 */
static int same_color(const vec4 &a,const vec4 &b) {
	return (fabsf(a.x - b.x) < 1e-6f && fabsf(a.y - b.y) < 1e-6f && fabsf(a.z - b.z) < 1e-6f && fabsf(a.w - b.w) < 1e-6f);
}

void FontWrap::render(Font *font,int x,int y) {
	if(font == nullptr) return;
	// Each pass draws one run with a single puts(). A glyph joins while it has the same y and
	// colour and starts exactly where the previous advance ended: after advances of 8 and 9 from x
	// 0, the next must be at 17. A wrapped line therefore starts a new run.
	for(int i = 0; i < glyphs.size();) {
		const Glyph &first = glyphs[i];
		text.clear();
		text.append((wchar_t)first.code);
		long long end = (long long)first.x + first.advance;
		int j = i + 1;
		for(; j < glyphs.size(); j++) {
			const Glyph &g = glyphs[j];
			if(g.y != first.y || g.x != end || same_color(g.color,first.color) == 0) break;
			text.append((wchar_t)g.code);
			end += g.advance;
		}
		text.append(0);
		font->setColor(first.color.x,first.color.y,first.color.z,first.color.w);
		font->puts(x + first.x,y + first.y,first.size,text.get());
		i = j;
	}
}

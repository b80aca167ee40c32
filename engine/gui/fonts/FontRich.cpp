/* FontRich: the markup reader, the layout and drawing by runs.
 *
 * parse() reads the markup into glyphs, words and lines (parse_text, which
 * throws its message), then lays them out (layout); render() draws runs of
 * glyphs that share font, size, colour and baseline with one Font::puts.
 */

#include <math.h>
#include <string.h>

#include "base/Log.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/fonts/FontRich.h"

namespace {
	enum { MAX_SIZE = 32767 };
	
	// a markup error, thrown by the reader and logged by parse()
	struct RichError {
		String message;
	};
	
	void fail(const char *format,...) VELMORA_PRINTF(1,2);
	// Formats into a String owned by the error, so the message outlives the argument list. It
	// always throws: code after a call to it runs only on the good path.
	void fail(const char *format,...) {
		va_list args;
		va_start(args,format);
		RichError e;
		e.message = String::vformat(format,args).get();
		va_end(args);
		throw e;
	}
	
	int is_blank(int c) {
		return (c == ' ' || c == '\t' || c == '\n' || c == '\r');
	}
	
	// The comparison stops at the end of s, so a text shorter than the prefix simply doesn't
	// match.
	int starts(const char *s,const char *prefix) {
		return (strncmp(s,prefix,strlen(prefix)) == 0);
	}
	
	// sizes come from the markup: kept where glyph sizes and their sums stay
	// far from overflowing
	int clamp_size(long long size) {
		if(size < 0) return 0;
		if(size > MAX_SIZE) return MAX_SIZE;
		return (int)size;
	}
	
	// sums of advances saturate instead of overflowing
	int sat(long long value) {
		// The bound is about half the int range, so two saturated values can still be added as
		// ints.
		if(value > 0x3fffffff) return 0x3fffffff;
		if(value < -0x3fffffff) return -0x3fffffff;
		return (int)value;
	}
}

/*
 */
FontRich::FontRich() : aligns(STACK_SIZE), tags(STACK_SIZE), styles(STACK_SIZE), word_start(0), line_start(0) {
	
}

FontRich::~FontRich() {
	glyphs.destroy();
	words.destroy();
	lines.destroy();
	text.destroy();
}

/*
 */
int FontRich::read_string(const char *s,String &value) const {
	// Callers advance by the returned count, which includes both quotes: "red" in quotes gives the
	// value red and returns 5.
	value.clear();
	if(s[0] == '"') {
		int i = 1;
		while(s[i] && !(s[i] == '"' && s[i - 1] != '\\')) i++;
		// A backslash keeps the quote after it from closing the string, but stays in the value
		// itself.
		value.append(s + 1,i - 1);
		if(s[i] == '\0') fail("unfinished quoted string \"%s\"",value.get());
		return i + 1;
	}
	// a self-closing "/>" ends an unquoted value too
	int i = 0;
	while(s[i] && s[i] != '>' && is_blank(s[i]) == 0 && !(s[i] == '/' && s[i + 1] == '>')) i++;
	// The value may be empty with 0 returned, when s already stands at a blank or at the end of
	// the tag.
	value.append(s,i);
	return i;
}

/*
 */
void FontRich::add_glyph(const Glyph &style,int code) {
	// Copying the whole style gives each glyph its own font, size, colour and sub/superscript
	// offset. Advance and x wait for layout().
	Glyph g = style;
	g.code = code;
	g.advance = 0;
	g.x = 0;
	glyphs.append(g);
}

void FontRich::end_word() {
	if(word_start > glyphs.size()) word_start = glyphs.size();
	// An empty word is not stored, so calling this twice in a row does no harm.
	if(word_start == glyphs.size()) return;
	Object w = Object();
	w.first = word_start;
	w.end = glyphs.size();
	words.append(w);
	word_start = glyphs.size();
}

void FontRich::end_line() {
	Object l = Object();
	l.first = line_start;
	l.end = words.size();
	// The line takes the alignment on top of the stack now, so callers must end a line before they
	// push or pop an alignment. A line without words is stored too, with first equal to end.
	l.align = aligns.size() ? aligns.top() : ALIGN_LEFT;
	lines.append(l);
	line_start = words.size();
}

/*
 */
void FontRich::parse_text(Gui *gui,const Glyph &base,const char *str) {
	Glyph style = base;
	String value;
	const char *s = str;
	while(*s) {
		
		// white space: a space ends the word, its run gives one glyph per space
		if(*s == ' ') {
			// The spaces open the next word instead of closing the last one: "a  b" gives the
			// words "a" and "  b". Wrapping relies on this when it strips the spaces at the head
			// of a new line.
			end_word();
			while(is_blank(*s)) {
				if(*s == ' ') add_glyph(style,' ');
				s++;
			}
			continue;
		}
		if(*s == '\t' || *s == '\n' || *s == '\r') {
			// Outside a run begun by a space these characters vanish without ending the word: "a",
			// newline, "b" reads as the single word "ab".
			s++;
			continue;
		}
		
		// entities
		if(*s == '&') {
			s++;
			// The names include the semicolon, the ampersand being already consumed. "nbsp;" adds
			// a space glyph without ending the word, so no wrap can fall there.
			static const struct { const char *name; int code; } entities[] = {
				{ "gt;", '>' }, { "lt;", '<' }, { "amp;", '&' }, { "nbsp;", ' ' }, { "quot;", '"' }, { "apos;", '\'' },
			};
			int found = 0;
			for(size_t i = 0; i < sizeof(entities) / sizeof(entities[0]); i++) {
				if(starts(s,entities[i].name)) {
					add_glyph(style,entities[i].code);
					s += strlen(entities[i].name);
					found = 1;
					break;
				}
			}
			if(found == 0) {
				read_string(s,value);
				fail("unknown \"&%s\" symbol",value.get());
			}
			continue;
		}
		
		// ordinary characters
		if(*s != '<') {
			wchar_t code = 0;
			s += String::utf8ToUnicode(s,code);
			// a decoded zero (an overlong encoding) would end the run it is drawn in
			if(code != 0) add_glyph(style,code);
			continue;
		}
		
		// a tag: space typed before it is dropped
		s++;
		if(word_start > glyphs.size()) word_start = glyphs.size();
		while(glyphs.size() > word_start && glyphs[glyphs.size() - 1].code == ' ') glyphs.remove(glyphs.size() - 1,1);
		// Every tag ends the word, so all glyphs of a word share one style. "H<sub>2</sub>O" makes
		// three words, and a wrap may fall between them.
		end_word();
		
		if(starts(s,"br>") || starts(s,"br/>")) {
			s += (s[2] == '>') ? 3 : 4;
			// Unconditional, unlike the paragraph tags, so two breaks in a row leave an empty
			// line.
			end_line();
			continue;
		}
		
		if(*s == 'p') {
			s++;
			int align = ALIGN_LEFT;
			while(*s && *s != '>') {
				if(is_blank(*s)) {
					s++;
				} else if(starts(s,"align=")) {
					s += 6;
					s += read_string(s,value);
					if(value == "left") align = ALIGN_LEFT;
					else if(value == "right") align = ALIGN_RIGHT;
					else if(value == "center") align = ALIGN_CENTER;
					else if(value == "justify") align = ALIGN_JUSTIFY;
					else fail("unknown paragraph align \"%s\"",value.get());
				} else {
					s += read_string(s,value);
					if(value.size() == 0) s++;
					fail("unknown paragraph option \"%s\"",value.get());
				}
			}
			if(*s == '>') s++;
			// Both depths are tested before anything is pushed. The aligns stack already holds the
			// base entry from parse(), so 63 nested paragraphs fill it.
			if(tags.size() >= STACK_SIZE) fail("tags stack overflow");
			if(aligns.size() >= STACK_SIZE) fail("aligns stack overflow");
			tags.push(String("p"));
			// Text waiting before the paragraph is closed under the outer alignment, hence before
			// the push.
			if(line_start != words.size()) end_line();
			aligns.push(align);
			continue;
		}
		
		if(starts(s,"center>")) {
			s += 7;
			if(tags.size() >= STACK_SIZE) fail("tags stack overflow");
			if(aligns.size() >= STACK_SIZE) fail("aligns stack overflow");
			tags.push(String("center"));
			if(line_start != words.size()) end_line();
			aligns.push(ALIGN_CENTER);
			continue;
		}
		
		if(starts(s,"font")) {
			s += 4;
			if(tags.size() >= STACK_SIZE) fail("tags stack overflow");
			if(styles.size() >= STACK_SIZE) fail("glyphs stack overflow");
			// Saved before the attributes change the style, so that the closing tag can bring it
			// back.
			styles.push(style);
			tags.push(String("font"));
			int closed = 0;
			while(*s && *s != '>') {
				if(is_blank(*s)) {
					s++;
				} else if(starts(s,"/>")) {
					// A self-closed font tag discards the saved style instead of restoring it: the
					// change lasts until an enclosing tag closes. The '>' is left for the test
					// after the loop.
					s++;
					tags.pop();
					styles.pop();
					closed = 1;
					break;
				} else if(starts(s,"face=")) {
					s += 5;
					s += read_string(s,value);
					if(gui) style.font = gui->loadFont(value.get());
				} else if(starts(s,"size=")) {
					s += 5;
					s += read_string(s,value);
					// A sign makes the size relative to the current one. From 20, "+4" gives 24,
					// "-4" gives 16, "%50" gives 10, and a plain "30" gives 30.
					long long n = String::atoi(value.get() + (value[0] == '+' || value[0] == '-' || value[0] == '%'));
					if(value[0] == '+') style.size = clamp_size(style.size + n);
					else if(value[0] == '-') style.size = clamp_size(style.size - n);
					else if(value[0] == '%') style.size = clamp_size(style.size * n / 100);
					else style.size = clamp_size(String::atoi(value.get()));
				} else if(starts(s,"color=")) {
					s += 6;
					s += read_string(s,value);
					vec4 c = gui ? gui->getColor(value.get()) : vec4(1.0f,0.0f,0.0f,1.0f);
					style.color = c * base.color.w;
				} else {
					s += read_string(s,value);
					fail("unknown font option \"%s\"",value.get());
				}
			}
			(void)closed;
			if(*s == '>') s++;
			continue;
		}
		
		if(starts(s,"sub>") || starts(s,"sup>")) {
			int sub = (s[2] == 'b');
			s += 4;
			if(tags.size() >= STACK_SIZE) fail("tags stack overflow");
			if(styles.size() >= STACK_SIZE) fail("glyphs stack overflow");
			styles.push(style);
			tags.push(String(sub ? "sub" : "sup"));
			// Offsets add up when tags nest and use the size before it is halved. At size 32 a
			// subscript moves down 4, a superscript up 20, and both continue at size 16.
			if(sub) style.y += style.size / 8;
			else style.y += -(style.size / 2) - (style.size / 8);
			style.size /= 2;
			continue;
		}
		
		if(*s == '/') {
			s++;
			s += read_string(s,value);
			if(*s != '>') fail("bad close tag \"</%s%c\"",value.get(),*s);
			s++;
			if(tags.size() == 0) fail("tags stack underflow");
			// Tags must close in the reverse order of opening; a paragraph can't end while a font
			// tag inside it is open.
			if(value != tags.top()) fail("bad close tag \"</%s>\" must be \"</%s>\"",value.get(),tags.top().get());
			if(value == "p" || value == "center") {
				if(aligns.size() == 0) fail("aligns stack underflow");
				// The last line must end while the paragraph's own alignment is still on top.
				if(line_start != words.size()) end_line();
				aligns.pop();
			} else if(value == "font" || value == "sub" || value == "sup") {
				if(styles.size() == 0) fail("glyphs stack underflow");
				style = styles.top();
				styles.pop();
			}
			tags.pop();
			continue;
		}
		
		read_string(s,value);
		fail("unknown tag \"<%s>\"",value.get());
	}
	
	// The word goes first, because end_line() takes in only words already stored.
	end_word();
	if(line_start != words.size()) end_line();
	if(tags.size() != 0) fail("depth of tags stack is not zero");
	if(aligns.size() != 1) fail("depth of aligns stack is not one");
	if(styles.size() != 0) fail("depth of glyphs stack is not zero");
}

/*
 */
void FontRich::layout(int base_size,int wrap,int &width,int &height) {
	
	for(int i = 0; i < glyphs.size(); i++) {
		Glyph &g = glyphs[i];
		g.advance = g.font ? g.font->getSize(g.size,(wchar_t)g.code) : 0;
	}
	for(int i = 0; i < words.size(); i++) {
		Object &w = words[i];
		w.width = 0;
		w.height = 0;
		for(int j = w.first; j < w.end; j++) {
			w.width = sat((long long)w.width + glyphs[j].advance);
			if(w.height < glyphs[j].size) w.height = glyphs[j].size;
		}
	}
	for(int i = 0; i < lines.size(); i++) {
		Object &l = lines[i];
		l.width = 0;
		// Starting from the base size gives empty lines and lines of small text a full line's
		// height.
		l.height = base_size;
		for(int j = l.first; j < l.end; j++) {
			l.width = sat((long long)l.width + words[j].width);
			if(l.height < words[j].height) l.height = words[j].height;
		}
	}
	
	if(wrap) {
		for(int i = 0; i < words.size(); i++) {
			// The wrapping width grows to the widest word, since words are never split.
			if(width < words[i].width) width = words[i].width;
		}
		// The size is read again on each pass, so a line inserted below is visited next and split
		// further if needed.
		for(int i = 0; i < lines.size(); i++) {
			long long sum = 0;
			for(int j = lines[i].first; j < lines[i].end; j++) {
				sum += words[j].width;
				// The first word stays whatever its width, so every split makes progress. With
				// width 100 and words of 40, 45 and 50 the sums are 40, 85 and 135: the third word
				// moves down.
				if(sum <= width || j == lines[i].first) continue;
				// the rest of the words go to a new line right after this one
				Object l = lines[i];
				// The copy keeps the alignment and height of the unsplit line, so both parts are
				// as tall as its tallest word.
				l.first = j;
				lines[i].end = j;
				Object &w = words[j];
				while(w.first < w.end && glyphs[w.first].code == ' ') {
					w.width -= glyphs[w.first].advance;
					w.first++;
				}
				// Appending only makes room; the shift then opens the slot after line i, keeping
				// lines in reading order.
				lines.append(l);
				for(int k = lines.size() - 1; k > i + 1; k--) lines[k] = lines[k - 1];
				lines[i + 1] = l;
				break;
			}
		}
		// Splits and stripped spaces have made the earlier line widths stale.
		for(int i = 0; i < lines.size(); i++) {
			Object &l = lines[i];
			l.width = 0;
			for(int j = l.first; j < l.end; j++) l.width = sat((long long)l.width + words[j].width);
		}
	}
	
	int total = 0;
	for(int i = 0; i < lines.size(); i++) {
		if(total < lines[i].width) total = lines[i].width;
	}
	// Lines align within the widest line, or within the full wrapping width when wrapping.
	if(wrap && total < width) total = width;
	
	int y = 0;
	for(int i = 0; i < lines.size(); i++) {
		Object &l = lines[i];
		int spare = total - l.width;
		int x = 0;
		if(l.align == ALIGN_RIGHT) x = spare;
		else if(l.align == ALIGN_CENTER) x = spare / 2;
		int gaps = l.end - l.first - 1;
		for(int j = l.first; j < l.end; j++) {
			Object &w = words[j];
			w.x = x;
			w.y = y;
			x = sat((long long)x + w.width);
			if(l.align == ALIGN_JUSTIFY && gaps > 0 && spare > 0) {
				int k = j - l.first;
				// The remainder goes to the first gaps, one pixel each: 10 spare pixels over 3
				// gaps become 4, 3 and 3.
				if(k < gaps) x = sat((long long)x + spare / gaps + (k < spare % gaps ? 1 : 0));
			}
			int first_size = (w.first < w.end) ? glyphs[w.first].size : base_size;
			// Smaller words are lowered to the bottom of the line: size 20 in a line of height 32
			// starts 12 pixels down. A word emptied by wrapping counts as base size.
			int base_y = sat((long long)w.y + l.height - first_size);
			int gx = w.x;
			for(int k = w.first; k < w.end; k++) {
				Glyph &g = glyphs[k];
				g.x = gx;
				// Added to the offset left by the parser, so layout() may run only once per parse.
				g.y = sat((long long)g.y + base_y);
				gx = sat((long long)gx + g.advance);
			}
			if(width < sat((long long)w.x + w.width)) width = sat((long long)w.x + w.width);
			if(height < sat((long long)base_y + w.height)) height = sat((long long)base_y + w.height);
		}
		y = sat((long long)y + l.height);
	}
	
	// Applied after measuring, so the returned height doesn't include it. At base size 20 every
	// glyph moves up 4 pixels.
	int shift = 1 - base_size / 4;
	for(int i = 0; i < glyphs.size(); i++) {
		glyphs[i].y = sat((long long)glyphs[i].y + shift);
	}
}

/*
 */
void FontRich::parse(Gui *gui,Font *font,int size,int wrap,const vec4 &color,const char *str,int &width,int &height) {
	glyphs.clear();
	words.clear();
	lines.clear();
	while(aligns.size()) aligns.pop();
	while(tags.size()) tags.pop();
	while(styles.size()) styles.pop();
	word_start = 0;
	line_start = 0;
	// The base alignment for text outside paragraphs; parse_text() expects exactly this one entry
	// to remain at the end. The stacks are emptied above because a markup error can leave them
	// filled.
	aligns.push(ALIGN_LEFT);
	if(str == nullptr) return;
	
	Glyph base;
	base.code = 0;
	base.advance = 0;
	base.x = 0;
	base.y = 0;
	base.font = font;
	base.color = color;
	base.size = size;
	try {
		parse_text(gui,base,str);
	} catch(const RichError &e) {
		Log::error("FontRich::parse(): %s\n",e.message.get());
		// Drops what was read before the error. layout() hasn't run, so width and height keep the
		// caller's values.
		glyphs.clear();
		words.clear();
		lines.clear();
		return;
	}
	layout(size,wrap,width,height);
}

/*
 */
void FontRich::setColor(const vec4 &color) {
	for(int i = 0; i < glyphs.size(); i++) {
		// Replaces colours set by the markup as well; positions are unaffected.
		glyphs[i].color = color;
	}
}

/*
 */
static int same_color(const vec4 &a,const vec4 &b) {
	return (fabsf(a.x - b.x) < 1e-6f && fabsf(a.y - b.y) < 1e-6f && fabsf(a.z - b.z) < 1e-6f && fabsf(a.w - b.w) < 1e-6f);
}

void FontRich::render(int x,int y) {
	for(int i = 0; i < glyphs.size();) {
		const Glyph &first = glyphs[i];
		text.clear();
		text.append((wchar_t)first.code);
		long long end = (long long)first.x + first.advance;
		int j = i + 1;
		for(; j < glyphs.size(); j++) {
			const Glyph &g = glyphs[j];
			// A glyph joins the run only if it starts exactly where the run ends. After a glyph at
			// 0 with advance 10, one at 10 joins, while one at 13, past a justified gap, starts a
			// new run.
			if(g.font != first.font || g.size != first.size || g.y != first.y || g.x != end || same_color(g.color,first.color) == 0) break;
			text.append((wchar_t)g.code);
			end += g.advance;
		}
		text.append(0);
		if(first.font) {
			// Fonts are shared, and this colour stays set on the font after the call.
			first.font->setColor(first.color.x,first.color.y,first.color.z,first.color.w);
			first.font->puts(x + first.x,y + first.y,first.size,text.get());
		}
		i = j;
	}
}

/* Xml: the text reader and writer, entities, and whole-file load and save.
 *
 * Sections: character classes and entities; reader steps; the element reader;
 * writer; files.
 *
 * The reader parses the text in place in one pass, one level of recursion per
 * element level. Its errors are thrown as const char * messages and caught at
 * parse and load. The nesting depth is bounded so that a hostile file gives a
 * reader error instead of exhausting the stack; the recursive frame keeps its
 * temporaries in helpers of their own so that it stays small.
 */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/FileAccess.h"
#include "base/Log.h"
#include "base/Memory.h"
#include "base/Buffer.h"
#include "base/Xml.h"
#include "base/XmlArena.h"
#include "base/XmlScan.h"

/******************************************************************************\
*
* Character classes and entities
*
\******************************************************************************/

namespace {

enum {
	CLASS_SPACE = 1,		// " \t\n\r"
	CLASS_WORD_END = 2,		// "<>/= \t\n\r": a bare word ends before these
	CLASS_ARGS_END = 4,		// "<>/=": an argument list ends at these
	CLASS_ENCODE = 8,		// "\"&'<>": written as entities
	CLASS_BARE_STOP = 16,	// the word ends and the terminator: where the reader stops a bare word
};

struct CharClasses {
	unsigned char table[256];
	CharClasses() {
		memset(table,0,sizeof(table));
		for(const char *s = " \t\n\r"; *s; s++) table[(unsigned char)*s] |= CLASS_SPACE | CLASS_WORD_END;
		for(const char *s = "<>/="; *s; s++) table[(unsigned char)*s] |= CLASS_WORD_END | CLASS_ARGS_END;
		for(const char *s = "\"&'<>"; *s; s++) table[(unsigned char)*s] |= CLASS_ENCODE;
		for(int c = 0; c < 256; c++) {
			if(c == 0 || (table[c] & CLASS_WORD_END)) table[c] |= CLASS_BARE_STOP;
		}
	}
};

const CharClasses char_classes;

inline int is_class(char c,int mask) {
	return (char_classes.table[(unsigned char)c] & mask);
}

inline int is_space(char c) {
	return is_class(c,CLASS_SPACE);
}

/* Eight bytes at a time: nonzero when one of them is c. Exact as a yes/no
 * answer, which is all the reader asks of it.
 */
const uint64_t ONES = 0x0101010101010101ull;
const uint64_t HIGHS = 0x8080808080808080ull;

inline uint64_t has_byte(uint64_t word,unsigned char c) {
	uint64_t v = word ^ (ONES * c);
	return (v - ONES) & ~v & HIGHS;
}

struct Entity {
	const char *name;		// after the '&'
	int length;
	char c;
};

const Entity entities[] = {
	{ "lt;", 3, '<' },
	{ "gt;", 3, '>' },
	{ "amp;", 4, '&' },
	{ "nbsp;", 5, ' ' },
	{ "quot;", 5, '"' },
	{ "apos;", 5, '\'' },
};

/* Appends the decoded text of s[0..len). A '&' that begins no entity is
 * dropped and the character after it stays.
 */
void decode_append(String &out,const char *s,int len) {
	const char *end = s + len;
	while(s < end) {
		// names and values are short: a plain loop beats a call to memchr
		const char *amp = s;
		if(end - s < 32) {
			while(amp < end && *amp != '&') amp++;
			if(amp == end) amp = nullptr;
		} else {
			amp = (const char*)memchr(s,'&',(size_t)(end - s));
		}
		if(amp == nullptr) {
			out.append(s,(int)(end - s));
			return;
		}
		out.append(s,(int)(amp - s));
		s = amp + 1;
		for(int i = 0; i < (int)(sizeof(entities) / sizeof(entities[0])); i++) {
			const Entity &e = entities[i];
			if(end - s >= e.length && memcmp(s,e.name,(size_t)e.length) == 0) {
				out.append(e.c);
				s += e.length;
				break;
			}
		}
	}
}

/* The same into dest, which has room for len bytes: the decoded text is
 * never longer. Returns its length.
 */
// s is past the '&'; a name that is no entity drops the '&' alone
inline const char *decode_entity(char *&d,const char *s,const char *end) {
	for(int i = 0; i < (int)(sizeof(entities) / sizeof(entities[0])); i++) {
		const Entity &e = entities[i];
		if(end - s >= e.length && memcmp(s,e.name,(size_t)e.length) == 0) {
			*d++ = e.c;
			return s + e.length;
		}
	}
	return s;
}

/* A text of up to 16 bytes without a '&' in two loads and two stores that
 * may overlap, never touching a byte outside the text; 0 when it has one.
 */
inline int copy_short(char *dest,const char *s,int len) {
	if(len >= 8) {
		uint64_t head,tail;
		memcpy(&head,s,8);
		memcpy(&tail,s + len - 8,8);
		if(has_byte(head,'&') | has_byte(tail,'&')) return 0;
		memcpy(dest,&head,8);
		memcpy(dest + len - 8,&tail,8);
		return 1;
	}
	if(len >= 4) {
		uint32_t head,tail;
		memcpy(&head,s,4);
		memcpy(&tail,s + len - 4,4);
		if(has_byte(head | ((uint64_t)tail << 32),'&')) return 0;
		memcpy(dest,&head,4);
		memcpy(dest + len - 4,&tail,4);
		return 1;
	}
	for(int i = 0; i < len; i++) {
		if(s[i] == '&') return 0;
		dest[i] = s[i];
	}
	return 1;
}

int decode_to(char *dest,const char *s,int len) {
	const char *end = s + len;
	char *d = dest;
	// names and values are short: copied eight bytes at a time while no '&'
	// is among them, without a library call
	if(len < 64) {
		while(s < end) {
			while(end - s >= 8) {
				uint64_t word;
				memcpy(&word,s,8);
				if(has_byte(word,'&')) break;
				memcpy(d,&word,8);
				d += 8;
				s += 8;
			}
			while(s < end && *s != '&') *d++ = *s++;
			if(s == end) break;
			s = decode_entity(d,s + 1,end);
		}
		return (int)(d - dest);
	}
	while(s < end) {
		// names and values are short: a plain loop beats a call to memchr
		const char *amp = s;
		if(end - s < 32) {
			while(amp < end && *amp != '&') amp++;
			if(amp == end) amp = nullptr;
		} else {
			amp = (const char*)memchr(s,'&',(size_t)(end - s));
		}
		if(amp == nullptr) {
			memcpy(d,s,(size_t)(end - s));
			d += end - s;
			break;
		}
		memcpy(d,s,(size_t)(amp - s));
		d += amp - s;
		s = amp + 1;
		for(int i = 0; i < (int)(sizeof(entities) / sizeof(entities[0])); i++) {
			const Entity &e = entities[i];
			if(end - s >= e.length && memcmp(s,e.name,(size_t)e.length) == 0) {
				*d++ = e.c;
				s += e.length;
				break;
			}
		}
	}
	return (int)(d - dest);
}

/* Decoded text into a string: in the arena when there is one and the
 * string has no storage of its own to reuse, else appended to its text.
 */
inline __attribute__((always_inline)) void decode_into(XmlArena *arena,String &out,const char *s,int len) {
	if(arena == nullptr || XmlStringFields::isDynamic(out)) {
		out.clear();
		decode_append(out,s,len);
		return;
	}
	if(len == 0) {
		out.destroy();
		return;
	}
	// a short text goes into the string's own bytes, beside its length
	if(len < XmlStringFields::INLINE_SIZE) {
		char *text = XmlStringFields::inlineText(out);
		int size = len;
		if(copy_short(text,s,len) == 0) size = decode_to(text,s,len);
		text[size] = '\0';
		XmlStringFields::useInline(out,size);
		return;
	}
	char *text = arena->allocateText(len);
	int size = len;
	if(len > 16 || copy_short(text,s,len) == 0) size = decode_to(text,s,len);
	text[size] = '\0';
	XmlStringFields::borrow(out,text,size);
}

void encode_append(String &out,const char *s,int len) {
	const char *end = s + len;
	const char *run = s;
	for(; s < end; s++) {
		if(is_class(*s,CLASS_ENCODE) == 0) continue;
		out.append(run,(int)(s - run));
		switch(*s) {
			case '"': out.append("&quot;",6); break;
			case '&': out.append("&amp;",5); break;
			case '\'': out.append("&apos;",6); break;
			case '<': out.append("&lt;",4); break;
			case '>': out.append("&gt;",4); break;
		}
		run = s + 1;
	}
	out.append(run,(int)(end - run));
}

int has_text(const char *s,const char *end) {
	for(; s < end; s++) {
		if(is_space(*s) == 0) return 1;
	}
	return 0;
}

// one comment, processing instruction or declaration at s, or 0
int skip_misc(const Xml *xml,const char *s) {
	if(s[0] != '<') return 0;
	if(s[1] == '?') {
		const char *e = strstr(s + 2,"?>");
		return e ? (int)(e + 2 - s) : (int)strlen(s);
	}
	if(s[1] != '!') return 0;
	if(strncmp(s,"<!--",4) == 0) {
		const char *e = strstr(s + 4,"-->");
		return e ? (int)(e + 3 - s) : (int)strlen(s);
	}
	// a CDATA section is content, never a declaration to pass over
	if(strncmp(s,"<![CDATA[",9) == 0) return 0;
	int level = 0;
	const char *p = s + 2;
	for(; *p; p++) {
		if(*p == '<') level++;
		else if(*p == '>' && --level < 0) break;
	}
	if(*p == '\0') xml->error("Xml::skip_comments(): bad count of '<' and '>' symbols");
	return (int)(p + 1 - s);
}

// skip_comments, with the common case of a plain tag or the end inline
inline const char *skip_misc_fast(const Xml *xml,const char *s) {
	while(is_space(*s)) s++;
	if(s[0] != '<' || (s[1] != '!' && s[1] != '?')) return s;
	return s + xml->skip_comments(s);
}

} // namespace

/*
 */
StringStack Xml::encode(const char *text) const {
	StringStack ret;
	if(text) encode_append(ret,text,(int)strlen(text));
	return ret;
}

StringStack Xml::decode(const char *text) const {
	StringStack ret;
	if(text) decode_append(ret,text,(int)strlen(text));
	return ret;
}

/******************************************************************************\
*
* Reader steps
*
\******************************************************************************/

/* One static buffer holds the message that the reader throws.
 */
static char xml_error_buffer[4096];

void Xml::error(const char *format,...) const {
	StringStack text;
	va_list args;
	va_start(args,format);
	text.vprintf(format,args);
	va_end(args);
	strncpy(xml_error_buffer,text.get(),sizeof(xml_error_buffer) - 1);
	xml_error_buffer[sizeof(xml_error_buffer) - 1] = '\0';
	throw (const char*)xml_error_buffer;
}

/*
 */
int Xml::skip_spaces(const char *text) const {
	const char *s = text;
	while(is_space(*s)) s++;
	return (int)(s - text);
}

int Xml::skip_token(const char *text) const {
	const char *s = text;
	while(*s && is_space(*s) == 0) s++;
	return (int)(s - text);
}

int Xml::skip_comments(const char *text) const {
	const char *s = text;
	while(*s) {
		s += skip_spaces(s);
		int n = skip_misc(this,s);
		if(n == 0) break;
		s += n;
	}
	return (int)(s - text);
}

/* A word: double-quoted up to a quote that does not follow a backslash (the
 * backslash stays), or bare up to a terminator; white space around it goes.
 * The parser takes the word's place in the text and decodes it straight into
 * its destination.
 */
namespace {

// the bytes taken, or -1 for a quoted word that the text ends in
inline int scan_word(const char *text,const char *&begin,const char *&end) {
	const char *s = text;
	while(is_space(*s)) s++;
	if(*s == '"') {
		begin = ++s;
		for(;; s++) {
			char c = *s;
			if(c == '"') {
				if(s[-1] != '\\') break;
			} else if(c == '\0') {
				end = s;
				return -1;
			}
		}
		end = s;
		s++;
	} else {
		begin = s;
		while(is_class(*s,CLASS_BARE_STOP) == 0) s++;
		end = s;
	}
	while(is_space(*s)) s++;
	return (int)(s - text);
}

__attribute__((noinline,noreturn)) void unfinished_word(const Xml *xml,const char *begin,const char *end) {
	StringStack word;
	word.append(begin,(int)(end - begin));
	xml->error("Xml::read_string(): unfinished quoted string \"%s\"",word.get());
}

inline int read_word(const Xml *xml,const char *text,const char *&begin,const char *&end) {
	int ret = scan_word(text,begin,end);
	if(__builtin_expect(ret < 0,0)) unfinished_word(xml,begin,end);
	return ret;
}

// a word decoded into a string, cleared first, its text in the arena if there is one
inline int read_decoded_word(const Xml *xml,const char *text,String &out,XmlArena *arena) {
	const char *begin;
	const char *end;
	int ret = read_word(xml,text,begin,end);
	decode_into(arena,out,begin,(int)(end - begin));
	return ret;
}

inline int same(const String &a,const String &b) {
	if(a.size() != b.size()) return 0;
	if(a.size() == 0) return 1;
	return (a[0] == b[0] && memcmp(a.get(),b.get(),(size_t)a.size()) == 0);
}

// the arguments of a tag, counted ahead so that their list is allocated once;
// a quoted value is passed over with a search for its closing quote
int count_args(const char *s) {
	int ret = 0;
	for(; *s; s++) {
		char c = *s;
		if(c == '"') {
			const char *q = s;
			do {
				q = strchr(q + 1,'"');
				if(q == nullptr) return ret;
			} while(q[-1] == '\\');
			s = q;
		} else if(c == '=') {
			ret++;
		} else if(c == '>' || c == '<') {
			break;
		}
	}
	return ret;
}

} // namespace

int Xml::read_string(const char *text,String &out) const {
	const char *begin;
	const char *end;
	int ret = read_word(this,text,begin,end);
	out.clear();
	out.append(begin,(int)(end - begin));
	return ret;
}

/* One element of an array text: separated by white space, one comma, or both.
 */
int Xml::read_element(const char *text,String &out) const {
	const char *s = text + skip_spaces(text);
	const char *begin = s;
	while(*s && *s != ',' && is_space(*s) == 0) s++;
	out.clear();
	out.append(begin,(int)(s - begin));
	s += skip_spaces(s);
	if(*s == ',') s++;
	s += skip_spaces(s);
	return (int)(s - text);
}

/* A name given more than once is reported once, after the list, with the
 * first value and the number of repeats: a tag of many equal names would
 * otherwise cost a warning per earlier argument.
 */
namespace {

enum {
	LINEAR_ARGS = 32,
};

unsigned int hash_name(const String &s) {
	unsigned int h = 2166136261u;
	const unsigned char *p = (const unsigned char*)s.get();
	for(int i = 0; i < s.size(); i++) h = (h ^ p[i]) * 16777619u;
	return h;
}

__attribute__((noinline,cold)) void warn_duplicate(const Xml::Argument &first,int repeats) {
	if(repeats == 1) Log::warning("Xml::read_args(): \"%s\" argument is already defined with \"%s\" value\n",first.name.get(),first.value.get());
	else Log::warning("Xml::read_args(): \"%s\" argument is already defined with \"%s\" value (repeated %d times)\n",first.name.get(),first.value.get(),repeats);
}

/* Short lists without a repeat are checked by a plain search and take no
 * memory; the first repeat or a long list moves every name into a table of
 * first positions with their repeat counts.
 */
class XmlDuplicates {
	public:
		
		XmlDuplicates(const Vector<Xml::Argument> &args) : args(args), known(args.size()) { }
		
		// the argument at num, after those before it
		void add(int num) {
			if(slots.size() == 0) {
				if(num < LINEAR_ARGS) {
					int i = 0;
					while(i < num && same(args[i].name,args[num].name) == 0) i++;
					if(i == num) return;
				}
				rebuild(num);
			}
			count(num,1);
		}
		
		// one warning per repeated name, in the order of the first positions
		void report() const {
			if(slots.size() == 0) return;
			for(int i = 0; i < args.size(); i++) {
				int slot = find(i);
				if(slots[slot] == i + 1 && repeats[slot]) warn_duplicate(args[i],repeats[slot]);
			}
		}
		
	private:
		
		// the slot of the name at num: its first position or an empty slot
		int find(int num) const {
			unsigned int mask = (unsigned int)slots.size() - 1;
			unsigned int h = hash_name(args[num].name) & mask;
			while(slots[(int)h] && same(args[slots[(int)h] - 1].name,args[num].name) == 0) h = (h + 1) & mask;
			return (int)h;
		}
		
		void count(int num,int counted) {
			int slot = find(num);
			if(slots[slot]) {
				if(counted) repeats[slot]++;
				return;
			}
			slots[slot] = num + 1;
			repeats[slot] = 0;
			if(++used * 2 > slots.size()) grow();
		}
		
		void grow() {
			Vector<int> old_slots = std::move(slots);
			Vector<int> old_repeats = std::move(repeats);
			resize(old_slots.size() * 2);
			for(int i = 0; i < old_slots.size(); i++) {
				if(old_slots[i] == 0) continue;
				int slot = find(old_slots[i] - 1);
				slots[slot] = old_slots[i];
				repeats[slot] = old_repeats[i];
			}
		}
		
		void resize(int capacity) {
			slots.resize(capacity);
			repeats.resize(capacity);
			for(int i = 0; i < capacity; i++) slots[i] = 0;
		}
		
		// the table of the names before num; the earlier list counts no repeats
		void rebuild(int num) {
			int capacity = 64;
			while(capacity < num * 2) capacity *= 2;
			resize(capacity);
			used = 0;
			for(int i = 0; i < num; i++) count(i,i >= known);
		}
		
		const Vector<Xml::Argument> &args;
		int known;
		int used = 0;
		Vector<int> slots;
		Vector<int> repeats;
};

} // namespace

namespace {

/* A new element of an arena: the words of the tag are found first, and the
 * list is taken from the arena at its length and decoded into. A quoted word
 * the text ends in leaves what a word-by-word reader would have left: the
 * arguments before it, and one more with the name read so far.
 */
struct ArgSpan {
	const char *name;
	const char *name_end;
	const char *value;
	const char *value_end;
};

int read_new_args(const Xml *xml,const char *text,Vector<Xml::Argument> &ret,XmlArena *arena) {
	typedef Xml::Argument Argument;
	enum { LOCAL_SPANS = 32 };
	ArgSpan local[LOCAL_SPANS];
	Vector<ArgSpan> more;
	ArgSpan *spans = local;
	int capacity = LOCAL_SPANS;
	int num = 0;
	// 1 when a name, 2 when a value is unfinished
	int failed = 0;
	const char *s = text;
	while(*s && is_class(*s,CLASS_ARGS_END) == 0) {
		if(num == capacity) {
			capacity *= 2;
			more.resize(capacity);
			if(spans == local) memcpy(more.get(),local,sizeof(local));
			spans = more.get();
		}
		ArgSpan &span = spans[num];
		int n = scan_word(s,span.name,span.name_end);
		if(n < 0) {
			failed = 1;
			break;
		}
		s += n;
		span.value = nullptr;
		if(*s == '=') {
			s++;
			n = scan_word(s,span.value,span.value_end);
			if(n < 0) {
				failed = 2;
				break;
			}
			s += n;
		}
		num++;
	}
	int total = num + (failed != 0);
	if(total == 0) return (int)(s - text);
	Argument *slots = (Argument*)arena->allocate(sizeof(Argument) * (size_t)total);
	for(int i = 0; i < total; i++) ::new(slots + i) Argument();
	XmlDuplicates duplicates(ret);
	for(int i = 0; i < num; i++) {
		const ArgSpan &span = spans[i];
		Argument &arg = slots[i];
		decode_into(arena,arg.name,span.name,(int)(span.name_end - span.name));
		if(span.value) decode_into(arena,arg.value,span.value,(int)(span.value_end - span.value));
		XmlVectorFields<Argument>::borrow(ret,slots,i + 1,total);
		duplicates.add(i);
	}
	XmlVectorFields<Argument>::borrow(ret,slots,num,total);
	duplicates.report();
	XmlVectorFields<Argument>::borrow(ret,slots,total,total);
	if(failed) {
		const ArgSpan &span = spans[num];
		if(failed == 1) unfinished_word(xml,span.name,span.name_end);
		decode_into(arena,slots[num].name,span.name,(int)(span.name_end - span.name));
		unfinished_word(xml,span.value,span.value_end);
	}
	return (int)(s - text);
}

/* An element read into an arena takes its argument list from there; one
 * that has a list keeps it.
 */
int read_args_into(const Xml *xml,const char *text,Vector<Xml::Argument> &ret,XmlArena *arena) {
	typedef Xml::Argument Argument;
	if(text == nullptr) return 0;
	// leading blanks (an argument text given to create) start no argument
	const char *s = text + xml->skip_spaces(text);
	if(arena && ret.getCapacity() == 0) return (int)(s - text) + read_new_args(xml,s,ret,arena);
	// slots of an arena list are only reused once they are the element's own
	xml_own_args(ret);
	XmlDuplicates duplicates(ret);
	if(*s && is_class(*s,CLASS_ARGS_END) == 0) ret.allocate(ret.size() + count_args(s));
	while(*s && is_class(*s,CLASS_ARGS_END) == 0) {
		// a slot past the end may hold an earlier argument: it is reset;
		// arguments past the count (words without a value) grow the list by doubling
		if(ret.size() == ret.getCapacity()) {
			xml_own_args(ret);
			ret.reserve(ret.size() + 1);
		}
		ret.resize(ret.size() + 1);
		Argument &arg = ret[ret.size() - 1];
		arg.used = 0;
		s += read_decoded_word(xml,s,arg.name,arena);
		if(*s == '=') {
			s++;
			s += read_decoded_word(xml,s,arg.value,arena);
		} else {
			arg.value.clear();
		}
		duplicates.add(ret.size() - 1);
	}
	duplicates.report();
	return (int)(s - text);
}

} // namespace

int Xml::read_args(const char *text,Vector<Argument> &ret) const {
	return read_args_into(this,text,ret,nullptr);
}

/******************************************************************************\
*
* The element reader
*
\******************************************************************************/

namespace {

int read_decoded_close_tag(const Xml *xml,const char *begin,const char *end,int ret,const String &name);

// len bytes of a raw word equal to a name, with no '&' among them; short
// words are compared in two loads each that may overlap
inline int same_plain(const char *s,const char *name,int len) {
	if(len >= 8 && len <= 16) {
		uint64_t a0,a1,b0,b1;
		memcpy(&a0,s,8);
		memcpy(&a1,s + len - 8,8);
		memcpy(&b0,name,8);
		memcpy(&b1,name + len - 8,8);
		return ((a0 ^ b0) | (a1 ^ b1)) == 0 && (has_byte(a0,'&') | has_byte(a1,'&')) == 0;
	}
	if(len >= 4 && len < 8) {
		uint32_t a0,a1,b0,b1;
		memcpy(&a0,s,4);
		memcpy(&a1,s + len - 4,4);
		memcpy(&b0,name,4);
		memcpy(&b1,name + len - 4,4);
		return ((a0 ^ b0) | (a1 ^ b1)) == 0 && has_byte(a0 | ((uint64_t)a1 << 32),'&') == 0;
	}
	for(int i = 0; i < len; i++) {
		if(s[i] != name[i] || s[i] == '&') return 0;
	}
	return 1;
}

// kept out of the recursive reader so that its frame holds no StringStack
inline int read_close_tag(const Xml *xml,const char *text,const String &name) {
	const char *begin;
	const char *end;
	int ret = read_word(xml,text,begin,end);
	// a close tag without entities is compared in place
	int len = (int)(end - begin);
	if(len == name.size() && same_plain(begin,name.get(),len)) return ret;
	return read_decoded_close_tag(xml,begin,end,ret,name);
}

__attribute__((noinline)) int read_decoded_close_tag(const Xml *xml,const char *begin,const char *end,int ret,const String &name) {
	int len = (int)(end - begin);
	StringStack close;
	decode_append(close,begin,len);
	if(same(close,name) == 0) xml->error("Xml::do_parse(): bad xml close tag \"</%s>\" must be \"</%s>\"",close.get(),name.get());
	return ret;
}

} // namespace

/* The arena of the document being read on this thread, made with its first
 * element; the reader holds it until the outermost element is read.
 */
static thread_local XmlArena *parse_arena __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

struct ParseScope {
	ParseScope() : saved(parse_arena) { parse_arena = nullptr; }
	~ParseScope() {
		if(parse_arena) parse_arena->unref();
		parse_arena = saved;
	}
	static XmlArena *arena() {
		if(parse_arena == nullptr) {
			parse_arena = XmlArena::create();
			parse_arena->ref();
		}
		return parse_arena;
	}
	XmlArena *saved;
};

} // namespace

/* Elements below the outermost are made in the arena, which holds their
 * names, arguments, child lists and texts; the outermost element may be
 * anywhere and keeps storage of its own.
 */
int Xml::do_parse(const char *text,int depth) {
	if(depth >= MAX_DEPTH) error("Xml::do_parse(): xml nesting is deeper than %d levels",(int)MAX_DEPTH);
	if(depth == 0) {
		// the element read into may take storage outside any arena
		mark_changed();
		ParseScope scope;
		return do_parse(text,-1);
	}
	// -1 is the outermost element, inside its scope
	XmlArena *arena = nullptr;
	if(depth < 0) depth = 0;
	else arena = parse_arena;
	
	// a new element of the arena at the end of the children: a list of the
	// arena doubles there, the outermost element's own list grows as usual
	auto add_parsed_child = [this,arena]() -> Xml* {
		Xml *child = ParseScope::arena()->newElement();
		// a new element holds its arena only below an element of another:
		// every element below the outermost is of this arena
		child->flags = ARENA_MADE;
		child->parent = this;
		if(arena == nullptr && child->holds_arena(this)) XmlArena::owner(child)->ref();
		int num = childs.size();
		if(arena == nullptr || num < childs.getCapacity() || childs.isOwned()) {
			childs.append(child);
			return child;
		}
		int capacity = num ? num * 2 : 4;
		Xml **list = (Xml**)arena->allocate(sizeof(Xml*) * (size_t)capacity);
		if(num) memcpy(list,childs.get(),sizeof(Xml*) * (size_t)num);
		list[num] = child;
		XmlVectorFields<Xml*>::borrow(childs,list,num + 1,capacity);
		return child;
	};
	
	const char *s = skip_misc_fast(this,text);
	if(*s == '\0') return (int)(s - text);
	if(*s != '<') error("Xml::do_parse(): unknown xml token '%c'",*s);
	
	// start tag; a quoted name is never the bare br that has no content
	s++;
	int quoted = (s[skip_spaces(s)] == '"');
	s += read_decoded_word(this,s,name,arena);
	s += read_args_into(this,s,args,arena);
	// a list that went out of the arena (the outermost element's own) is marked
	if(args.isOwned()) mark_changed();
	if(s[0] == '/' && s[1] == '>') {
		s = skip_misc_fast(this,s + 2);
		return (int)(s - text);
	}
	if(s[0] != '>') error("Xml::do_parse(): unfinished xml header in \"%s\" node",name.get());
	s++;
	if(quoted == 0 && name.size() == 2 && name[0] == 'b' && name[1] == 'r') {
		s += skip_comments(s);
		return (int)(s - text);
	}
	
	// content
	while(1) {
		char c = s[0];
		if(c == '\0') error("Xml::do_parse(): can't find close tag \"</%s>\"",name.get());
		if(c == '>') error("Xml::do_parse(): unknown xml token '%c'",c);
		
		// a text run reaches the next tag; white space alone is indentation
		if(c != '<') {
			const char *t = s;
			while(is_space(*t)) t++;
			if(*t == '<' || *t == '\0') {
				s = t;
				continue;
			}
			const char *end = strchr(t,'<');
			if(end == nullptr) end = s + strlen(s);
			if(has_text(s,end)) {
				Xml *child = add_parsed_child();
				decode_into(parse_arena,child->data,s,(int)(end - s));
				// a lone '&' decodes to nothing, which is no text at all
				if(child->data.size() == 0) delete removeChild(child);
			}
			s = end;
			continue;
		}
		
		// close tag
		if(s[1] == '/') {
			s += 2;
			s += read_close_tag(this,s,name);
			if(s[0] == '\0') error("Xml::do_parse(): can't find close tag \"</%s>\"",name.get());
			if(s[0] != '>') error("Xml::do_parse(): bad xml close tag \"</%s%c\"",name.get(),s[0]);
			return (int)(s + 1 - text);
		}
		
		// character data, kept raw
		if(s[1] == '!' && strncmp(s,"<![CDATA[",9) == 0) {
			s += 9;
			const char *end = strstr(s,"]]>");
			int len = end ? (int)(end - s) : (int)strlen(s);
			Xml *child = add_parsed_child();
			child->raw_data.append(s,len);
			child->mark_changed();
			s += len;
			if(end) s += 3;
			continue;
		}
		
		// comments, declarations and processing instructions
		if(s[1] == '!' || s[1] == '?') {
			int n = skip_misc(this,s);
			if(n) {
				s += n;
				continue;
			}
		}
		
		// a child element: in the tree before it is read, so that a failure
		// leaves it owned
		Xml *child = add_parsed_child();
		s += child->do_parse(s,depth + 1);
	}
}

/*
 */
void Xml::parse(const char *text) {
	if(text == nullptr) return;
	try {
		do_parse(text);
	} catch(const char *msg) {
		Log::error("%s\n",msg);
	}
}

/******************************************************************************\
*
* Writer
*
\******************************************************************************/

/* The writer gathers the text in a list of byte blocks, each piece written
 * whole into one block, so that a large tree costs one pass and no copy
 * while it grows; the blocks go to their destination at the end (a string
 * made at its length, or a file). The blocks grow to 1 MB and come from
 * the engine's pools, which keep them for reuse: writing a large tree again
 * does not fault in fresh pages.
 *
 * Pieces are written through a cursor: room() makes sure of the bytes a
 * piece may take at worst, with SLACK bytes beyond, so that short fixed
 * texts are stored whole and whatever lies past the piece's end is written
 * over by the next one.
 */
struct Xml::Writer {
	struct Block {
		Block *next;
		size_t size;
		char data[1];
	};
	enum {
		FIRST_BLOCK = 4096,
		LAST_BLOCK = 1 << 20,
		SLACK = 64,
		// a longer text is encoded in runs of this many bytes, so that the
		// room made for its worst case stays small
		LONG_TEXT = 1 << 16,
	};
	
	// why a text could not be written whole
	enum {
		TOO_DEEP = 1,
		TOO_LONG = 2,
	};
	
	Writer() : cur(nullptr), end(nullptr), first(nullptr), last(nullptr), done(0), next_size(FIRST_BLOCK), levels(0), failed(0) { }
	~Writer() {
		while(first) {
			Block *next = first->next;
			Memory::deallocate(first);
			first = next;
		}
	}
	
	// room for n more bytes in one piece: a new block when the last has not
	inline char *room(size_t n) {
		if(__builtin_expect((size_t)(end - cur) < n,0)) grow(n);
		return cur;
	}
	void grow(size_t n) {
		size_t written = last ? (size_t)(cur - last->data) : 0;
		if(failed & TOO_LONG) {
			// nothing more is kept: the pieces go over the last block
			if(last && (size_t)(end - last->data) >= n) {
				cur = last->data;
				return;
			}
		} else if(done + written + n > 0x7fffffffu) {
			failed |= TOO_LONG;
		}
		size_t c = next_size;
		if(next_size < LAST_BLOCK) next_size *= 2;
		if(c < n) c = n;
		// the allocator ends the process when it has no room
		Block *block = (Block*)Memory::allocate((unsigned int)(sizeof(Block) + c));
		block->next = nullptr;
		block->size = 0;
		if(last) {
			last->size = written;
			done += written;
			last->next = block;
		} else {
			first = block;
		}
		last = block;
		cur = block->data;
		end = block->data + c;
	}
	
	/* Logs why the text is not whole, if it is not: the caller then gives
	 * up what was written.
	 */
	int report(const char *func,const char *file) const {
		if(failed == 0) return 0;
		StringStack where;
		if(file) where.printf(", \"%s\" file is not written",file);
		if(failed & TOO_DEEP) Log::error("%s: xml nesting is deeper than %d levels%s\n",func,(int)MAX_DEPTH,where.get());
		else Log::error("%s: the text is longer than 2 GB%s\n",func,where.get());
		return 1;
	}
	
	size_t total() const {
		return done + (last ? (size_t)(cur - last->data) : 0);
	}
	// the text in order, one block at a time
	template <class F> void each(F f) {
		if(last) last->size = (size_t)(cur - last->data);
		for(Block *block = first; block; block = block->next) {
			if(block->size) f(block->data,block->size);
		}
	}
	void appendTo(String &out) {
		out.allocate(out.size() + (int)total());
		each([&out](const char *s,size_t n) { out.append(s,(int)n); });
	}
	
	inline void put(const char *s,size_t n) {
		// the block is still null before the first byte
		if(n == 0) return;
		char *d = room(n);
		memcpy(d,s,n);
		cur = d + n;
	}
	inline void put(char c) {
		char *d = room(1);
		*d = c;
		cur = d + 1;
	}
	
	/* Writers of a piece at d, inside the room made for it: each returns
	 * the end of what it wrote.
	 */
	static inline char *tabs(char *d,int depth) {
		static const char row[32] = {
			'\t','\t','\t','\t','\t','\t','\t','\t','\t','\t','\t','\t','\t','\t','\t','\t',
			'\t','\t','\t','\t','\t','\t','\t','\t','\t','\t','\t','\t','\t','\t','\t','\t',
		};
		if(depth <= 0) return d;
		if(depth <= 32) memcpy(d,row,32);
		else memset(d,'\t',(size_t)depth);
		return d + depth;
	}
	static inline char *entity(char *d,char c) {
		// eight bytes stored, the entity's own kept: room holds the rest
		switch(c) {
			case '"': memcpy(d,"&quot;\0\0",8); return d + 6;
			case '&': memcpy(d,"&amp;\0\0\0",8); return d + 5;
			case '\'': memcpy(d,"&apos;\0\0",8); return d + 6;
			case '<': memcpy(d,"&lt;\0\0\0\0",8); return d + 4;
			default: memcpy(d,"&gt;\0\0\0\0",8); return d + 4;
		}
	}
	// room: 6 * n + 8
	static inline __attribute__((always_inline)) char *encodeAt(char *d,const char *s,size_t n) {
		for(;;) {
			size_t k = XmlScan::copyPlain<XmlScan::ENCODED>(d,s,n);
			d += k;
			if(k == n) return d;
			d = entity(d,s[k]);
			s += k + 1;
			n -= k + 1;
		}
	}
	// the same for a bare word: nullptr where a byte ends one
	static inline __attribute__((always_inline)) char *bareAt(char *d,const char *s,size_t n) {
		for(;;) {
			size_t k = XmlScan::copyPlain<XmlScan::BARE>(d,s,n);
			d += k;
			if(k == n) return d;
			char c = s[k];
			if(is_class(c,CLASS_ENCODE)) d = entity(d,c);
			else if(is_class(c,CLASS_WORD_END)) return nullptr;
			else *d++ = c;
			s += k + 1;
			n -= k + 1;
		}
	}
	
	// a quoted word, with the '&' a closing backslash needs; room: 6 * n + 11
	static inline __attribute__((always_inline)) char *quotedAt(char *d,const char *s,size_t n) {
		*d++ = '"';
		d = encodeAt(d,s,n);
		// a quoted word ends at a quote that does not follow a backslash, so a
		// text ending in one gets a closing '&', which the reader drops again
		if(n && s[n - 1] == '\\') *d++ = '&';
		*d++ = '"';
		return d;
	}
	
	void encode(const char *s,size_t n) {
		while(n) {
			size_t run = (n > LONG_TEXT) ? (size_t)LONG_TEXT : n;
			cur = encodeAt(room(run * 6 + SLACK),s,run);
			s += run;
			n -= run;
		}
	}
	void encode(const String &s) {
		encode(s.get(),(size_t)s.size());
	}
	/* A bare word: nothing is written and 0 is returned when a byte that
	 * ends a bare word turns up.
	 */
	int encode_bare(const char *s,size_t n) {
		if(n == 0) return 0;
		if(n <= LONG_TEXT) {
			char *d = bareAt(room(n * 6 + SLACK),s,n);
			if(d == nullptr) return 0;
			cur = d;
			return 1;
		}
		for(size_t i = 0; i < n; i++) {
			if(is_class(s[i],CLASS_WORD_END) && s[i] != '<' && s[i] != '>') return 0;
		}
		encode(s,n);
		return 1;
	}
	void quoted(const String &s) {
		size_t n = (size_t)s.size();
		if(n > LONG_TEXT) {
			put('"');
			encode(s.get(),n);
			if(s[(int)n - 1] == '\\') put('&');
			put('"');
			return;
		}
		cur = quotedAt(room(n * 6 + SLACK),s.get(),n);
	}
	
	char *cur;
	char *end;
	Block *first;
	Block *last;
	// bytes of the blocks before the last
	size_t done;
	size_t next_size;
	// elements open around the one being written
	int levels;
	int failed;
};

/* An element's level while it is written: the writer goes no deeper than
 * the readers take, which bounds its recursion.
 */
struct XmlWriterLevel {
	explicit XmlWriterLevel(Xml::Writer &writer) : out(writer) {
		ok = (++out.levels <= Xml::MAX_DEPTH);
		if(ok == 0) out.failed |= Xml::Writer::TOO_DEEP;
	}
	~XmlWriterLevel() { out.levels--; }
	Xml::Writer &out;
	int ok;
};

/* The element name as written, kept for the close tag: the blocks stay
 * until the writer ends, so the open tag's bytes are copied instead of
 * encoding the name again. A name longer than a run is written again.
 */
struct WrittenName {
	const char *text;
	size_t size;
	const String *name;
	int content;
};

/* An element name that a bare word can't carry is quoted: one with a
 * terminator or none at all, one that would open a comment or a processing
 * instruction, and a br with content, which bare reads as an empty element.
 */
static inline WrittenName write_name(Xml::Writer &out,const String &name,int content) {
	WrittenName ret = { nullptr, 0, &name, content };
	size_t n = (size_t)name.size();
	int quote = (n == 0 || name[0] == '!' || name[0] == '?');
	if(content && n == 2 && name[0] == 'b' && name[1] == 'r') quote = 1;
	if(n > Xml::Writer::LONG_TEXT) {
		if(quote || out.encode_bare(name.get(),n) == 0) out.quoted(name);
		return ret;
	}
	char *d = out.room(n * 6 + Xml::Writer::SLACK);
	char *e = quote ? nullptr : Xml::Writer::bareAt(d,name.get(),n);
	if(e == nullptr) e = Xml::Writer::quotedAt(d,name.get(),n);
	out.cur = e;
	ret.text = d;
	ret.size = (size_t)(e - d);
	return ret;
}

// "</name>" and a line end when asked
static inline void write_close(Xml::Writer &out,const WrittenName &name,int line) {
	if(name.text == nullptr) {
		out.put("</",2);
		write_name(out,*name.name,name.content);
		out.put(">\n",line ? 2 : 1);
		return;
	}
	char *d = out.room(name.size + Xml::Writer::SLACK);
	*d++ = '<';
	*d++ = '/';
	if(name.size <= 16) {
		// loaded whole before the store: the open tag may be just behind;
		// the room made for the open tag holds the bytes after the name
		char head[16];
		memcpy(head,name.text,16);
		memcpy(d,head,16);
	} else {
		memcpy(d,name.text,name.size);
	}
	d += name.size;
	*d++ = '>';
	*d = '\n';
	out.cur = d + line;
}

/* A section ends at the first "]]>": one inside the data splits it in two. */
static void write_cdata(Xml::Writer &out,const String &raw) {
	const char *s = raw.get();
	const char *end = s + raw.size();
	out.put("<![CDATA[",9);
	for(;;) {
		const char *e = strstr(s,"]]>");
		if(e == nullptr || e >= end) break;
		out.put(s,(size_t)(e + 2 - s));
		out.put("]]><![CDATA[",12);
		s = e + 2;
	}
	out.put(s,(size_t)(end - s));
	out.put("]]>",3);
}

/* Text the reader would take for indentation (only white space) or lose
 * after an empty-element tag (leading white space) is written as a
 * character data section, which the reader keeps as it stands.
 */
static void write_data(Xml::Writer &out,const String &data,int after_empty) {
	if(data.size() == 0) return;
	int keep = (has_text(data.get(),data.get() + data.size()) == 0);
	if(after_empty && is_space(data[0])) keep = 1;
	if(keep == 0) out.encode(data);
	else write_cdata(out,data);
}

void Xml::write_args(Writer &out) const {
	const Argument *arg = args.get();
	for(const Argument *end = arg + args.size(); arg < end; arg++) {
		// a mark already set is not stored again: the tree stays clean in the cache
		if(arg->used == 0) arg->used = 1;
		size_t n = (size_t)arg->name.size();
		size_t v = (size_t)arg->value.size();
		if(n <= Writer::LONG_TEXT && v <= Writer::LONG_TEXT) {
			char *d = out.room((n + v) * 6 + Writer::SLACK);
			*d = ' ';
			char *e = (n != 0) ? Writer::bareAt(d + 1,arg->name.get(),n) : nullptr;
			if(e == nullptr) e = Writer::quotedAt(d + 1,arg->name.get(),n);
			*e = '=';
			out.cur = Writer::quotedAt(e + 1,arg->value.get(),v);
		} else {
			out.put(' ');
			if(out.encode_bare(arg->name.get(),n) == 0) out.quoted(arg->name);
			out.put('=');
			out.quoted(arg->value);
		}
	}
}

int Xml::write_text(Writer &out,int after_empty) const {
	if(data_used == 0) data_used = 1;
	write_data(out,data,after_empty);
	if(raw_data.size()) write_cdata(out,raw_data);
	return 0;
}

/* Text among the children is written where it stands, and with it every
 * sibling: indentation added there would become part of the text.
 */
void Xml::write_inline_childs(Writer &out) const {
	// the reader passes over white space after an empty-element tag, not
	// after a close tag
	int after_empty = 0;
	for(int i = 0; i < childs.size(); i++) {
		const Xml *child = childs[i];
		if(child->is_text()) {
			child->write_text(out,after_empty);
			if(child->data.size() || child->raw_data.size()) after_empty = 0;
		} else {
			child->write_compact(out);
			after_empty = (child->childs.size() == 0 && child->data.size() == 0 && child->raw_data.size() == 0);
		}
	}
}

int Xml::has_text_childs() const {
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i]->is_text()) return 1;
	}
	return 0;
}

/* How far ahead in the arena the writer asks for memory: elements, their
 * lists and their texts take some 250 bytes each in a world-like document,
 * a miss costs about as long as writing a dozen elements.
 */
enum {
	WRITE_AHEAD = 4096,
	WRITE_AHEAD_LINES = 6,
};

// a tree read from text lies in its arena in the order it is written:
// what comes a few elements later is asked for now (an address only, never
// read: a prefetch does not fault)
static inline void prefetch_ahead(const Xml *xml) {
	uintptr_t ahead = (uintptr_t)xml + WRITE_AHEAD;
	for(int i = 0; i < WRITE_AHEAD_LINES; i++) __builtin_prefetch((const void*)(ahead + (uintptr_t)i * 64));
}

int Xml::write_formatted(Writer &out,int depth) const {
	if(is_text()) return write_text(out,0);
	XmlWriterLevel level(out);
	if(level.ok == 0) return 1;
	if(data_used == 0) data_used = 1;
	int num = childs.size();
	prefetch_ahead(this);
	int content = (num || data.size() || raw_data.size());
	char *d = out.room((size_t)depth + Writer::SLACK);
	d = Writer::tabs(d,depth);
	*d = '<';
	out.cur = d + 1;
	WrittenName written = write_name(out,name,content);
	write_args(out);
	if(num) {
		if(has_text_childs()) {
			out.put('>');
			write_inline_childs(out);
			write_close(out,written,1);
			return 1;
		}
		// children are all elements here: each is a line of its own
		d = out.room(2);
		d[0] = '>';
		d[1] = '\n';
		out.cur = d + 2;
		for(int i = 0; i < num; i++) {
			// the next sibling's lists lie after this child's subtree: they
			// come from memory while it is written
			childs[i]->write_formatted(out,depth + 1);
		}
		out.cur = Writer::tabs(out.room((size_t)depth + Writer::SLACK),depth);
		write_close(out,written,1);
	} else if(data.size()) {
		out.put('>');
		write_data(out,data,0);
		write_close(out,written,1);
	} else if(raw_data.size()) {
		out.put('>');
		write_cdata(out,raw_data);
		write_close(out,written,1);
	} else {
		d = out.room(3);
		memcpy(d,"/>\n",3);
		out.cur = d + 3;
	}
	return 1;
}

int Xml::write_compact(Writer &out) const {
	if(is_text()) return write_text(out,0);
	XmlWriterLevel level(out);
	if(level.ok == 0) return 1;
	prefetch_ahead(this);
	if(data_used == 0) data_used = 1;
	int content = (childs.size() || data.size() || raw_data.size());
	out.put('<');
	WrittenName written = write_name(out,name,content);
	write_args(out);
	if(childs.size()) {
		out.put('>');
		write_inline_childs(out);
		write_close(out,written,0);
	} else if(data.size()) {
		out.put('>');
		write_data(out,data,0);
		write_close(out,written,0);
	} else if(raw_data.size()) {
		out.put('>');
		write_cdata(out,raw_data);
		write_close(out,written,0);
	} else {
		out.put("/>",2);
	}
	return 1;
}

/*
 */
int Xml::get_formatted_sub_tree(String &out,int depth) const {
	Writer writer;
	int ret = write_formatted(writer,depth);
	if(writer.report("Xml::get_formatted_sub_tree()",nullptr)) return 0;
	writer.appendTo(out);
	return ret;
}

int Xml::get_sub_tree(String &out) const {
	Writer writer;
	int ret = write_compact(writer);
	if(writer.report("Xml::get_sub_tree()",nullptr)) return 0;
	writer.appendTo(out);
	return ret;
}

/*
 */
StringStack Xml::getFormattedSubTree(const char *path) const {
	Writer writer;
	if(path == nullptr) {
		write_formatted(writer,0);
	} else {
		const Xml *xml = find(path);
		if(xml == nullptr) Log::error("Xml::getFormattedSubTree(): can't find \"%s\" xml path\n",path);
		else for(int i = 0; i < xml->childs.size(); i++) xml->childs[i]->write_formatted(writer,0);
	}
	StringStack ret;
	if(writer.report("Xml::getFormattedSubTree()",nullptr)) return ret;
	writer.appendTo(ret);
	return ret;
}

StringStack Xml::getSubTree(const char *path) const {
	Writer writer;
	if(path == nullptr) {
		write_compact(writer);
	} else {
		const Xml *xml = find(path);
		if(xml == nullptr) Log::error("Xml::getSubTree(): can't find \"%s\" xml path\n",path);
		else for(int i = 0; i < xml->childs.size(); i++) xml->childs[i]->write_compact(writer);
	}
	StringStack ret;
	if(writer.report("Xml::getSubTree()",nullptr)) return ret;
	writer.appendTo(ret);
	return ret;
}

/******************************************************************************\
*
* Files
*
\******************************************************************************/

/*
 */
int Xml::load(const char *n) {
	clear();
	if(n == nullptr) n = "";
	FileAccess::Reader *file = FileAccess::openFile(n);
	if(file == nullptr) {
		Log::error("Xml::load(): can't open \"%s\" file\n",n);
		return 0;
	}
	// a directory opens but has no size; a short read is no document either
	int size = file->getSize();
	unsigned char *buffer = (size >= 0) ? new unsigned char[(size_t)size + 1] : nullptr;
	int got = (size > 0) ? file->read(buffer,1,(unsigned int)size) : 0;
	delete file;
	if(size < 0 || got != size) {
		Log::error("Xml::load(): can't read \"%s\" file\n",n);
		delete [] buffer;
		return 0;
	}
	buffer[size] = '\0';
	
	int ret = 1;
	try {
		if(size >= 4 && memcmp(buffer,"xml0",4) == 0) {
			load_binary(buffer,size);
		} else {
			const char *text = (const char*)buffer;
			if(size >= 3 && memcmp(buffer,"\xef\xbb\xbf",3) == 0) text += 3;
			do_parse(text);
		}
	} catch(const char *msg) {
		Log::error("%s in \"%s\" file\n",msg,n);
		ret = 0;
	}
	delete [] buffer;
	return ret;
}

/* What either reader would refuse is not written: a document without a
 * root name, or one deeper than the readers go.
 */
int Xml::check_document(const char *file) const {
	if(name.size() == 0) {
		Log::error("Xml::save(): the root node has no name, \"%s\" file is not written\n",file);
		return 0;
	}
	if(deeper_than(MAX_DEPTH)) {
		Log::error("Xml::save(): xml nesting is deeper than %d levels, \"%s\" file is not written\n",(int)MAX_DEPTH,file);
		return 0;
	}
	return 1;
}

/*
 */
int Xml::save(const char *n,int binary) const {
	if(n == nullptr) n = "";
	if(check_document(n) == 0) return 0;
	Buffer buffer;
	Writer text;
	const void *bytes = nullptr;
	int size = 0;
	if(binary) {
		// built before the file is opened: a tree the form can't hold leaves
		// an existing file as it was
		Tokens tokens;
		get_tokens(tokens);
		buffer.writeInt(MAGIC);
		save_tokens(buffer,tokens);
		if(save_tree(buffer,tokens) == 0) {
			Log::error("Xml::save(): can't save \"%s\" file in binary form\n",n);
			return 0;
		}
		bytes = buffer.getData();
		size = buffer.getSize();
	} else {
		static const char declaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
		text.put(declaration,sizeof(declaration) - 1);
		write_formatted(text,0);
		if(text.report("Xml::save()",n)) return 0;
		size = (int)text.total();
	}
	// a new file replaces the old one only once it is whole
	FileAccess::Writer *file = FileAccess::saveFile(n);
	if(file == nullptr) {
		Log::error("Xml::save(): can't create \"%s\" file\n",n);
		return 0;
	}
	if(binary) {
		if(size > 0) file->write(bytes,1,(unsigned int)size);
	} else {
		text.each([file](const char *s,size_t n) { file->write(s,1,(unsigned int)n); });
	}
	int ret = (file->commit() != 0);
	if(ret == 0) Log::error("Xml::save(): can't write \"%s\" file\n",n);
	// dropped after the message: what the save's cleanup logs comes after it
	delete file;
	return ret;
}

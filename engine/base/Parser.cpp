/* Parser: the token readers, the macro table and the source map lookups.
 *
 * The preprocessor itself is in Preprocessor.cpp.
 */

#include <stdarg.h>
#include <string.h>

#include "base/Log.h"
#include "base/Parser.h"

/*
 */
static inline int is_blank(int c) {
	return (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

// letters of the C locale only: bytes of 128 and above are never name characters
static inline int is_letter(int c) {
	return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

static inline int is_name_begin(int c) {
	return (is_letter(c) || c == '_' || c == ':' || c == '~');
}

static inline int is_name_char(int c) {
	return (is_name_begin(c) || (c >= '0' && c <= '9'));
}

/******************************************************************************\
*
* Parser
*
\******************************************************************************/

/*
 */
Parser::Parser() : include_depth(0) {
	for(int i = 0; i < 8; i++) define_firsts[i] = 0;
}

Parser::Parser(const Parser &parser) : defines(parser.defines), sources(parser.sources), include_depth(0) {
	for(int i = 0; i < 8; i++) define_firsts[i] = parser.define_firsts[i];
}

Parser::~Parser() {
	clearDefines();
	clearSources();
}

Parser &Parser::operator=(const Parser &parser) {
	if(this == &parser) return *this;
	defines = parser.defines;
	for(int i = 0; i < 8; i++) define_firsts[i] = parser.define_firsts[i];
	sources = parser.sources;
	return *this;
}

/******************************************************************************\
*
* Macro table
*
\******************************************************************************/

/* Defines or replaces a macro without a warning: the predefined ones change
 * on every text and every expansion.
 */
void Parser::set_define(const char *name,const char *value) {
	Define define;
	define.name = name;
	define.value = (value) ? value : "";
	defines.append(define.name,define);
	unsigned char first = (unsigned char)define.name.get()[0];
	define_firsts[first >> 5] |= 1u << (first & 31);
}

const Parser::Define *Parser::find_define(const char *name) const {
	unsigned char first = (unsigned char)name[0];
	if((define_firsts[first >> 5] & (1u << (first & 31))) == 0) return nullptr;
	Map<String,Define>::Iterator it = defines.find(name);
	if(it == defines.end()) return nullptr;
	return &it->data;
}

void Parser::setDefine(const char *name,const char *value,const char *arguments) {
	if(name == nullptr) return;
	Define define;
	define.name = name;
	define.value = (value) ? value : "";
	if(arguments) {
		try {
			// an empty list is no parameters; a comma must be followed by a name
			const char *s = arguments;
			if(s[skipSpaces(s)] != '\0') {
				for(;;) {
					String argument;
					s += readName(s,argument);
					define.arguments.append(argument);
					s += skipSpaces(s);
					if(*s == '\0') break;
					s += expectSymbol(s,',');
				}
			}
		} catch(const char *message) {
			Log::error("%s",message);
			return;
		}
	}
	if(isDefined(name)) Log::warning("Parser::setDefine(): \"%s\" is already defined\n",name);
	defines.append(define.name,define);
	unsigned char first = (unsigned char)define.name.get()[0];
	define_firsts[first >> 5] |= 1u << (first & 31);
}

void Parser::setDefines(const char *list) {
	if(list == nullptr) return;
	try {
		const char *s = list;
		for(;;) {
			while(*s == ',' || is_blank(*s)) s++;
			if(*s == '\0') break;
			String name;
			s += readName(s,name);
			setDefine(name.get(),nullptr,nullptr);
			s += skipSpaces(s);
			if(*s == '\0') break;
			s += expectSymbol(s,',');
		}
	} catch(const char *message) {
		Log::error("%s",message);
	}
}

void Parser::removeDefine(const char *name) {
	if(name == nullptr) return;
	Map<String,Define>::Iterator it = defines.find(name);
	if(it != defines.end()) defines.remove(it);
}

int Parser::isDefined(const char *name) const {
	if(name == nullptr) return 0;
	return (defines.find(name) != defines.end());
}

void Parser::clearDefines() {
	defines.clear();
	for(int i = 0; i < 8; i++) define_firsts[i] = 0;
}

/******************************************************************************\
*
* Source map
*
\******************************************************************************/

/* The last Source that contains an offset answers: an included file comes
 * after its includer.
 */
static int find_source(const Vector<Parser::Source> &sources,int offset) {
	for(int i = sources.size() - 1; i >= 0; i--) {
		const Vector<int> &lines = sources[i].lines;
		if(lines.size() == 0) continue;
		if(lines[0] <= offset && lines[lines.size() - 1] > offset) return i;
	}
	return -1;
}

static int find_line(const Vector<int> &lines,int offset) {
	// the smallest k from 1 whose entry is greater than the offset
	int low = 1;
	int high = lines.size() - 1;
	while(low < high) {
		int middle = (low + high) / 2;
		if(lines[middle] > offset) high = middle;
		else low = middle + 1;
	}
	return low;
}

void Parser::clearSources() {
	sources.clear();
}

const char *Parser::getSourceName(int offset) const {
	int source = find_source(sources,offset);
	if(source < 0) return nullptr;
	return sources[source].name.get();
}

int Parser::getSourceLine(int offset) const {
	int source = find_source(sources,offset);
	if(source < 0) return -1;
	return find_line(sources[source].lines,offset);
}

String Parser::getSource(const char *text,int offset) const {
	int source = find_source(sources,offset);
	if(source < 0 || text == nullptr) return String();
	const Vector<int> &lines = sources[source].lines;
	int line = find_line(lines,offset);
	String ret;
	readLine(text + lines[line - 1],ret);
	return ret;
}

/******************************************************************************\
*
* Tokenizer
*
\******************************************************************************/

/* One message buffer for the process: a catcher copies the text if it keeps it.
 */
static StringStack &error_buffer() {
	static StringStack buffer;
	return buffer;
}

void Parser::error(const char *format,...) const {
	StringStack &buffer = error_buffer();
	va_list args;
	va_start(args,format);
	buffer.vprintf(format,args);
	va_end(args);
	throw (const char*)buffer.get();
}


int Parser::expectSymbol(const char *text,int symbol) const {
	int n = skipSpaces(text);
	int c = (unsigned char)text[n];
	symbol &= 0xff;
	if(c == symbol) return (symbol) ? n + 1 : n;
	if(c == 0) error("Parser::expectSymbol(): end of string expecting '%c'\n",symbol);
	if(symbol == 0) error("Parser::expectSymbol(): bad '%c' symbol expecting end of string\n",c);
	error("Parser::expectSymbol(): bad '%c' symbol expecting '%c'\n",c,symbol);
}

/*
 */
int Parser::readLine(const char *text,String &out) const {
	out.clear();
	const char *s = text + skipSpaces(text);
	const char *begin = s;
	while(*s && *s != '\n') {
		if(s[0] == '\\' && s[1] == '\n') {
			// a backslash at the end of a line joins the next one
			out.append(begin,(int)(s - begin));
			s += 2;
			begin = s;
			continue;
		}
		s++;
	}
	out.append(begin,(int)(s - begin));
	return (int)(s - text);
}

/* The block reader, and the same walk that only skips the block.
 */
template <int COPY> int Parser::read_block(const char *text,String *out,char open,char close) const {
	if(COPY) out->clear();
	const char *s = text + skipSpaces(text);
	int depth = 0;
	int parens = 0;
	int quote = 0;
	if(open && *s == open) {
		s++;
		depth = 1;
		if(open == '(' && (s - 1 == text || s[-2] != '\'')) parens = 1;
		if((open == '"' || open == '\'') && isEscaped(text,s - 1) == 0) quote = open;
	}
	const char *begin = s;
	/* Outside quotes only a few characters change the state: runs of others
	 * are stepped over at once when the delimiters are among them.
	 */
	static const struct Special {
		unsigned char table[256];
		Special() : table() {
			for(const char *c = "\"'()[]{}<>;:,"; *c; c++) table[(unsigned char)*c] = 1;
			table[0] = 1;
		}
	} special;
	int skip = (special.table[(unsigned char)open] && special.table[(unsigned char)close]);
	for(; *s; s++) {
		if(skip && quote == 0) {
			while(special.table[(unsigned char)*s] == 0) s++;
			if(*s == '\0') break;
		}
		int c = *s;
		if(quote) {
			if(c == quote && isEscaped(text,s) == 0) {
				quote = 0;
				if(c == close) {
					if(COPY) out->append(begin,(int)(s - begin));
					return (int)(s + 1 - text);
				}
			}
			continue;
		}
		if((c == '"' || c == '\'') && isEscaped(text,s) == 0) {
			quote = c;
			continue;
		}
		if(c == '(') parens++;
		else if(c == ')') {
			if(--parens < 0) error("Parser::readBlock(): some errors with count of '(' and ')' symbols\n");
		}
		if(open && close) {
			if(c == open) depth++;
			else if(c == close) {
				if(--depth < 0) error("Parser::readBlock(): some errors with count of '%c' and '%c' symbols\n",open,close);
			}
		}
		if(c == close && depth == 0 && parens == 0) {
			if(COPY) out->append(begin,(int)(s - begin));
			return (int)(s + 1 - text);
		}
	}
	if(COPY) out->append(begin,(int)(s - begin));
	return (int)(s - text);
}

int Parser::readBlock(const char *text,String &out,char open,char close) const {
	return read_block<1>(text,&out,open,close);
}

int Parser::skipBlock(const char *text,char open,char close) const {
	return read_block<0>(text,nullptr,open,close);
}

/*
 */
int Parser::readArea(const char *text,String &out) const {
	out.clear();
	const char *s = text + skipSpaces(text);
	const char *begin = s;
	int parens = 0;
	int braces = 0;
	int quote = 0;
	for(; *s; s++) {
		int c = *s;
		if(quote) {
			if(c == quote && isEscaped(text,s) == 0) quote = 0;
			continue;
		}
		if((c == '"' || c == '\'') && isEscaped(text,s) == 0) {
			quote = c;
			continue;
		}
		if(c == '(') parens++;
		else if(c == ')') {
			if(--parens < 0) error("Parser::readArea(): some errors with count of '(' and ')' symbols\n");
		} else if(c == '{') {
			braces++;
		} else if(c == '}') {
			if(parens > 0) error("Parser::readArea(): some errors with count of '(' and ')' symbols\n");
			if(--braces < 0) error("Parser::readArea(): some errors with count of '{' and '}' symbols\n");
			if(braces == 0) {
				s++;
				break;
			}
		} else if(c == ';' && parens == 0 && braces == 0) {
			s++;
			break;
		}
	}
	out.append(begin,(int)(s - begin));
	return (int)(s - text);
}

/*
 */
int Parser::readConstant(const char *text,String &out) const {
	out.clear();
	const char *s = text + skipSpaces(text);
	if(*s == '\'') {
		int length = 0;
		if(s[1] == '\0') error("Parser::readConstant(): bad character constant\n");
		if(s[1] == '\\') {
			if(s[2] == '\0' || s[3] != '\'') error("Parser::readConstant(): bad character constant\n");
			length = 4;
		} else {
			if(s[2] != '\'') error("Parser::readConstant(): bad character constant\n");
			length = 3;
		}
		out.append(s,length);
		return (int)(s + length - text);
	}
	const char *begin = s;
	for(; *s; s++) {
		int c = *s;
		if((c >= '0' && c <= '9') || strchr(".xXabcdefABCDEF",c)) continue;
		// a sign belongs to the constant only right after an exponent mark
		if((c == '-' || c == '+') && s > begin && (s[-1] == 'e' || s[-1] == 'E')) continue;
		break;
	}
	out.append(begin,(int)(s - begin));
	return (int)(s - text);
}

/*
 */
int Parser::readString(const char *text,String &out) const {
	out.clear();
	const char *s = text + skipSpaces(text);
	if(*s != '"') {
		const char *begin = s;
		while(*s && is_blank(*s) == 0) s++;
		out.append(begin,(int)(s - begin));
		return (int)(s - text);
	}
	s++;
	for(; *s; s++) {
		int c = *s;
		if(c == '"' && isEscaped(text,s) == 0) {
			s++;
			break;
		}
		if(c != '\\') {
			out.append((char)c);
			continue;
		}
		switch(s[1]) {
			case '"': out.append('"'); break;
			case '\\': out.append('\\'); break;
			case 'n': out.append('\n'); break;
			case 'r': out.append('\r'); break;
			case 't': out.append('\t'); break;
			default: error("Parser::readString(): unknown token \"\\%c\"\n",s[1]);
		}
		s++;
	}
	return (int)(s - text);
}

/*
 */
int Parser::readToken(const char *text,String &out) const {
	out.clear();
	const char *s = text + skipSpaces(text);
	const char *begin = s;
	while(*s && is_blank(*s) == 0) s++;
	out.append(begin,(int)(s - begin));
	return (int)(s - text);
}

/*
 */
int Parser::readName(const char *text,String &out) const {
	out.clear();
	const char *s = text + skipSpaces(text);
	if(*s == '\0') error("Parser::readName(): bad name\n");
	if(is_name_begin((unsigned char)*s) == 0) error("Parser::readName(): bad name '%c'\n",*s);
	const char *begin = s;
	while(is_name_char((unsigned char)*s)) s++;
	out.append(begin,(int)(s - begin));
	return (int)(s - text);
}

/*
 */
int Parser::readFloat(const char *text,float &value) const {
	String token;
	int ret = readToken(text,token);
	if(token.size() == 0) error("Parser::readFloat(): can't read token\n");
	// the words the formatter writes for an infinity or a NaN read back too
	const char *word = token.get();
	if(*word == '+' || *word == '-') word++;
	if(strcmp(word,"inf") && strcmp(word,"INF") && strcmp(word,"nan") && strcmp(word,"NAN")) {
		for(int i = 0; i < token.size(); i++) {
			if(strchr(".-+0123456789fFeE",token[i]) == nullptr) error("Parser::readFloat(): unknown symbol '%c' in \"%s\" string\n",token[i],token.get());
		}
	}
	value = String::atof(token.get());
	return ret;
}

int Parser::readFloatArray(const char *text,float *values,int count) const {
	int ret = 0;
	for(int i = 0; i < count; i++) {
		ret += readFloat(text + ret,values[i]);
	}
	return ret;
}

int Parser::readInt(const char *text,int &value) const {
	String token;
	int ret = readToken(text,token);
	if(token.size() == 0) error("Parser::readInt(): can't read token\n");
	for(int i = 0; i < token.size(); i++) {
		if(strchr("-+0123456789",token[i]) == nullptr) error("Parser::readInt(): unknown symbol '%c' in \"%s\" string\n",token[i],token.get());
	}
	value = String::atoi(token.get());
	return ret;
}

int Parser::readIntArray(const char *text,int *values,int count) const {
	int ret = 0;
	for(int i = 0; i < count; i++) {
		ret += readInt(text + ret,values[i]);
	}
	return ret;
}

/*
 */
int Parser::expectString(const char *text,const char *expected) const {
	String s;
	int ret = readString(text,s);
	if(s != expected) error("Parser::expectString(): expecting \"%s\" but have \"%s\" string\n",expected,s.get());
	return ret;
}

int Parser::expectToken(const char *text,const char *expected) const {
	String s;
	int ret = readToken(text,s);
	if(s != expected) error("Parser::expectToken(): expecting \"%s\" but have \"%s\" token\n",expected,s.get());
	return ret;
}

int Parser::expectName(const char *text,const char *expected) const {
	String s;
	int ret = readName(text,s);
	if(s != expected) error("Parser::expectName(): expecting \"%s\" but have \"%s\" name\n",expected,s.get());
	return ret;
}

/*
 */
int Parser::parse_string(const char *text,String &out) const {
	if(text[0] == '\'') {
		if(text[1] != '\0' && text[2] == '\'') {
			out.append(text,3);
			return 3;
		}
		if(text[1] == '\\' && text[2] != '\0' && text[3] == '\'') {
			out.append(text,4);
			return 4;
		}
		return 0;
	}
	if(text[0] == '"') {
		const char *s = text + 1;
		while(*s && (*s != '"' || isEscaped(text + 1,s))) s++;
		if(*s) s++;
		out.append(text,(int)(s - text));
		return (int)(s - text);
	}
	return 0;
}

/* Parser: the preprocessor.
 *
 * Sections:
 *   1. Character classes and the output buffer
 *   2. load and preprocessor: cleaning (comments) and the walk of the text
 *   3. Directives and conditions
 *   4. Macro expansion: arguments, substitution, rescanning
 *   5. The load's budget: included and expanded text paid from it
 *
 * The walk reads the cleaned text and writes a separate output. Every line
 * entry of the cleaned text is turned into an output offset when the walk
 * reaches it, so the source map holds output offsets without any shifting.
 */

#include <stdio.h>
#include <string.h>

#include "base/FileAccess.h"
#include "base/LoadBudget.h"
#include "base/Log.h"
#include "base/Memory.h"
#include "base/Parser.h"

/******************************************************************************\
*
* 1. Character classes and the output buffer
*
\******************************************************************************/

enum {
	// a file including itself, directly or through others, stops here
	PARSER_MAX_INCLUDE_DEPTH = 64,
	// macros expanding each other in a cycle stop here
	PARSER_MAX_EXPANSION_DEPTH = 256,
	// macros doubling their text at every level stop here
	PARSER_MAX_EXPANSION_SIZE = 1 << 22,
	// what an include and an expansion cost the load besides their text:
	// empty headers included twice by each other, or empty macros calling
	// each other twice, make no text but take time that doubles
	PARSER_INCLUDE_COST = 1024,
	PARSER_EXPANSION_COST = 16,
};

static inline int is_name_begin(int c) {
	return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c == '~');
}

static inline int is_name_char(int c) {
	return (is_name_begin(c) || (c >= '0' && c <= '9'));
}

/* Characters that end a word: 1 for the plain ones, 2 for those that start
 * something of their own (a directive, a constant, a string).
 */
namespace {
struct Delimiters {
	unsigned char table[256];
	Delimiters() : table() {
		for(const char *c = " \t\n\r,.=:;()[]{}<>+-*/%!&|^"; *c; c++) table[(unsigned char)*c] = 1;
		table[(unsigned char)'"'] = 2;
		table[(unsigned char)'\''] = 2;
		table[(unsigned char)'#'] = 2;
	}
};
const Delimiters delimiters;
}

static inline int is_delimiter(int c) {
	return delimiters.table[c & 0xff] != 0;
}

// the 3- and 4-character forms of a character constant, 0 for anything else
static int constant_length(const char *s) {
	if(s[0] != '\'') return 0;
	if(s[1] != '\0' && s[2] == '\'') return 3;
	if(s[1] == '\\' && s[2] != '\0' && s[3] == '\'') return 4;
	return 0;
}

// a string runs to the next double quote that no backslash escapes, or to the end
static int string_length(const char *s) {
	if(s[0] != '"') return 0;
	const char *e = s + 1;
	while(*e && (*e != '"' || Parser::isEscaped(s + 1,e))) e++;
	if(*e) e++;
	return (int)(e - s);
}

/* A growable text in engine memory, zero-terminated on release.
 */
namespace {

class TextBuffer {
	public:
		TextBuffer() : data(nullptr), size(0), capacity(0) { }
		~TextBuffer() { if(data) Memory::deallocate(data); }
		
		inline int getSize() const { return size; }
		inline char *get() { return data; }
		
		void reserve(int n) {
			if(n + 1 <= capacity) return;
			int new_capacity = (capacity < 256) ? 256 : capacity;
			while(new_capacity < n + 1) new_capacity *= 2;
			char *new_data = (char*)Memory::allocate((unsigned int)new_capacity);
			if(size) memcpy(new_data,data,size);
			if(data) Memory::deallocate(data);
			data = new_data;
			capacity = new_capacity;
		}
		
		inline void append(char c) {
			if(size + 2 > capacity) reserve(size + 1);
			data[size++] = c;
		}
		
		void append(const char *s,int n) {
			if(n <= 0) return;
			reserve(size + n);
			// most runs are a few characters: no call for them
			if(n <= 16) {
				for(int i = 0; i < n; i++) data[size + i] = s[i];
			} else {
				memcpy(data + size,s,n);
			}
			size += n;
		}
		
		inline void resize(int n) {
			size = n;
		}
		
		// the text with a terminator, valid until the next change
		const char *terminate() {
			reserve(size);
			data[size] = '\0';
			return data;
		}
		
		char *release() {
			terminate();
			char *ret = data;
			data = nullptr;
			size = 0;
			capacity = 0;
			return ret;
		}
		
	private:
		TextBuffer(const TextBuffer&);
		TextBuffer &operator=(const TextBuffer&);
		
		char *data;
		int size;
		int capacity;
};

} // namespace

/******************************************************************************\
*
* 2. load and preprocessor
*
\******************************************************************************/

/* A word whose first character starts no macro name, so that its end
 * needs no lookup.
 */
enum { WORD_PLAIN = -2 };

/* State of one preprocessed file.
 */
struct Parser::Context {
	
	Context() : name(nullptr), src(nullptr), next_line(1), active(1) { }
	
	// entries of the cleaned text up to offset become offsets of the output
	inline void sync(int offset) {
		while(next_line < src_lines.size() && src_lines[next_line] <= offset) {
			out_lines.append(out.getSize());
			next_line++;
		}
	}
	
	// the line of a cleaned offset: one more than the newlines before it
	int get_line(int offset) const {
		int low = 1;
		int high = src_lines.size() - 1;
		while(low < high) {
			int middle = (low + high) / 2;
			if(src_lines[middle] < offset) low = middle + 1;
			else high = middle;
		}
		return low;
	}
	
	void copy(int begin,int end) {
		for(int i = begin; i < end; i++) {
			sync(i);
			out.append(src[i]);
		}
	}
	
	void update_active() {
		active = 1;
		for(int i = 0; i < conditions.size(); i++) {
			if(conditions[i] == 0) active = 0;
		}
	}
	
	const char *name;
	TextBuffer clean;
	const char *src;
	Vector<int> src_lines;		// cleaned offsets of the line entries
	Vector<int> out_lines;		// the same entries as output offsets
	int next_line;
	TextBuffer out;
	int pos;
	int active;
	Vector<int> conditions;
	Vector<int> taken;
};

/* The end of the run from i that the walk would copy as it stands: it stops
 * before a directive, a literal and a word that may name a macro. word_begin
 * tells whether i goes on with a word. The line entries inside the run are
 * placed on the way, where the copy of the run will put them; after one,
 * a word that it cut goes on without a lookup, as after a run that ended
 * at the entry.
 */
int Parser::plain_run(Context &context,int i,int word_begin) const {
	// 0 word character, 1 plain delimiter, 2 anything that stops the run
	static const struct Classes {
		unsigned char table[256];
		Classes() {
			for(int c = 0; c < 256; c++) table[c] = delimiters.table[c];
			table[0] = 2;
		}
	} classes;
	const unsigned char *src = (const unsigned char*)context.src;
	const unsigned char *kind = classes.table;
	const Vector<int> &entries = context.src_lines;
	// the output offset of a source offset in the run
	int out_base = context.out.getSize() - i;
	int limit = 0x7fffffff;
	if(context.next_line < entries.size()) limit = entries[context.next_line];
	int j = i;
	if(word_begin != -1) {
		while(kind[src[j]] == 0) j++;
	}
	for(;;) {
		if(j >= limit) {
			j = limit;
			while(context.next_line < entries.size() && entries[context.next_line] <= j) {
				context.out_lines.append(out_base + j);
				context.next_line++;
			}
			limit = (context.next_line < entries.size()) ? entries[context.next_line] : 0x7fffffff;
			if(is_delimiter(src[j - 1]) == 0) {
				while(kind[src[j]] == 0) j++;
			}
			continue;
		}
		int c = src[j];
		if(kind[c] == 1) {
			for(j++; kind[src[j]] == 1; j++) { }
			continue;
		}
		if(kind[c] == 2) return j;
		if(define_firsts[c >> 5] & (1u << (c & 31))) return j;
		for(j++; kind[src[j]] == 0; j++) { }
	}
}

/* Helpers keep their temporaries out of the frame of preprocessor, which
 * nests once per included file.
 */
static void log_failure(const char *message,const char *name) {
	String copy = message;
	if(copy.size() && copy[copy.size() - 1] == '\n') copy.remove();
	Log::error("%s in \"%s\" file\n",copy.get(),name);
}

void Parser::set_file_define(const char *name) {
	String value = "\"";
	value += name;
	value += "\"";
	set_define("__FILE__",value.get());
}

void Parser::set_line_define(int line) {
	char value[16];
	snprintf(value,sizeof(value),"%d",line);
	set_define("__LINE__",value);
}

/*
 */
char *Parser::load(const char *name) {
	FileAccess::Reader *file = FileAccess::openFile(name);
	if(file == nullptr) {
		Log::error("Parser::load(): can't open \"%s\" file\n",(name) ? name : "");
		return nullptr;
	}
	// an included file joins the load of its includer, and counts once
	LoadBudget::Scope budget(name);
	LoadBudget::addFile(name,file->getDiskSize());
	TextBuffer buffer;
	int size = file->getSize();
	if(size > 0) {
		buffer.reserve(size);
		int num = file->read(buffer.get(),1,(unsigned int)size);
		buffer.resize((num > 0) ? num : 0);
	}
	// a back end that does not know its size is read in pieces
	for(;;) {
		buffer.reserve(buffer.getSize() + 4096);
		int num = file->read(buffer.get() + buffer.getSize(),1,4096);
		if(num <= 0) break;
		buffer.resize(buffer.getSize() + num);
	}
	delete file;
	
	if(isDefined("NDEBUG") == 0) set_define("NDEBUG",nullptr);
	if(isDefined("_LINUX") == 0) set_define("_LINUX",nullptr);
	
	return preprocessor(buffer.terminate(),name);
}

/*
 */
char *Parser::preprocessor(const char *text,const char *name) {
	if(text == nullptr) text = "";
	if(name == nullptr) name = "";
	
	// a text given in memory was read by the caller
	LoadBudget::Scope budget(name);
	if(budget.isOuter()) LoadBudget::addFile(name,(long long)strlen(text));
	
	set_file_define(name);
	set_define("__LINE__","1");
	
	// an interpreter line leaves its newline so that the numbering holds
	if(text[0] == '#' && text[1] == '!') {
		while(*text && *text != '\n') text++;
	}
	
	int source = sources.size();
	{
		Source s;
		s.name = name;
		s.lines.append(0);
		sources.append(s);
	}
	
	Context context;
	context.name = name;
	
	try {
		
		// cleaning: comments and carriage returns go, strings stay as written
		TextBuffer &clean = context.clean;
		Vector<int> &lines = context.src_lines;
		clean.reserve((int)strlen(text));
		lines.append(0);
		const char *s = text;
		while(*s) {
			char c = *s;
			if(c == '\r') {
				s++;
			} else if(c == '/' && s[1] == '/') {
				s += 2;
				while(*s && *s != '\n') s++;
			} else if(c == '/' && s[1] == '*') {
				s += 2;
				while(*s && (s[0] != '*' || s[1] != '/')) {
					if(*s == '\n') lines.append(clean.getSize());
					s++;
				}
				if(*s) s += 2;
			} else if(c == '"') {
				clean.append(*s++);
				const char *literal = s;
				while(*s && (*s != '"' || isEscaped(literal,s))) {
					if(*s == '\n') lines.append(clean.getSize());
					clean.append(*s++);
				}
				if(*s) clean.append(*s++);
			} else if(c == '\n') {
				lines.append(clean.getSize());
				clean.append(c);
				s++;
			} else {
				// a run of characters that need no care
				const char *e = s + 1 + strcspn(s + 1,"\r/\"\n");
				clean.append(s,(int)(e - s));
				s = e;
			}
		}
		lines.append(clean.getSize());
		context.src = clean.terminate();
		context.out_lines.append(0);
		context.out.reserve(clean.getSize());
		
		// the walk: directives, conditions and macros
		const char *src = context.src;
		TextBuffer &out = context.out;
		int word_begin = -1;
		int word_src = -1;
		int i = 0;
		while(src[i]) {
			char c = src[i];
			
			// a delimiter ends the current word: a macro name is expanded before the
			// delimiter's line entry is placed, so that the entry follows the expansion
			if(word_begin != -1 && is_delimiter((unsigned char)c) && c != '#' && (c != '\'' || constant_length(src + i) == 0)) {
				const Define *define = (word_begin == WORD_PLAIN) ? nullptr : find_define(out.terminate() + word_begin);
				word_begin = -1;
				if(define) {
					String name = define->name;
					set_line_define(context.get_line(word_src));
					define = find_define(name.get());
					int consumed = 0;
					String expansion = expand_define(*define,src + i,consumed,0);
					spend_text(expansion.size() + PARSER_EXPANSION_COST,define->name.get());
					out.resize(out.getSize() - name.size());
					out.append(expansion.get(),expansion.size());
					i += consumed;
					// the character after the invocation is copied as it is
					if(src[i]) {
						context.sync(i);
						out.append(src[i]);
						i++;
					}
					continue;
				}
			}
			
			context.sync(i);
			if(c == '#' && src[i + 1] == '#') {
				if(context.active) out.append('#');
				word_begin = -1;
				i += 2;
				continue;
			}
			if(c == '#') {
				word_begin = -1;
				context.pos = i;
				parse_directive(context);
				i = context.pos;
				continue;
			}
			if(context.active == 0) {
				int n = constant_length(src + i);
				if(n == 0) n = string_length(src + i);
				i += (n) ? n : 1;
				continue;
			}
			if(c == '\'') {
				int n = constant_length(src + i);
				if(n) {
					context.copy(i,i + n);
					word_begin = -1;
					i += n;
					continue;
				}
			}
			if(word_begin < 0 && c != '"' && c != '\'') {
				int end = plain_run(context,i,word_begin);
				if(end > i) {
					out.append(src + i,end - i);
					// a word before the stop goes on without a lookup
					if(is_delimiter((unsigned char)src[end - 1]) == 0) word_begin = WORD_PLAIN;
					else word_begin = -1;
					i = end;
					continue;
				}
			}
			if(is_delimiter((unsigned char)c) == 0) {
				if(word_begin == -1) {
					word_begin = out.getSize();
					word_src = i;
				}
				// the rest of the word at once, up to the next line entry
				int end = i + 1;
				while(src[end] && is_delimiter((unsigned char)src[end]) == 0) end++;
				if(context.next_line < context.src_lines.size()) {
					int entry = context.src_lines[context.next_line];
					if(entry > i && entry < end) end = entry;
				}
				out.append(src + i,end - i);
				i = end;
				continue;
			}
			if(c == '"') {
				int n = string_length(src + i);
				context.copy(i,i + n);
				i += n;
				continue;
			}
			// with the plain delimiters after it, up to the next line entry
			int end = i + 1;
			while(delimiters.table[(unsigned char)src[end]] == 1) end++;
			if(context.next_line < context.src_lines.size()) {
				int entry = context.src_lines[context.next_line];
				if(entry > i && entry < end) end = entry;
			}
			out.append(src + i,end - i);
			i = end;
		}
		context.sync(context.clean.getSize() + 1);
		
		if(context.conditions.size()) error("Parser::preprocessor(): depth of stack is not zero\n");
		
	} catch(const char *message) {
		log_failure(message,name);
		return nullptr;
	}
	
	sources[source].lines = context.out_lines;
	return context.out.release();
}

/******************************************************************************\
*
* 3. Directives and conditions
*
\******************************************************************************/

void Parser::parse_directive(Context &context) {
	const char *src = context.src;
	const char *s = src + context.pos + 1;
	String directive;
	s += readToken(s,directive);
	while(*s == ' ' || *s == '\t' || *s == '\r') s++;
	String argument;
	if(*s && *s != '\n') s += readLine(s,argument);
	context.pos = (int)(s - src);
	
	const char *d = directive.get();
	const char *a = argument.get();
	
	auto extra = [&](const char *rest) {
		rest += skipSpaces(rest);
		if(*rest) Log::warning("Parser::preprocessor(): extra tokens at end of #%s directive in \"%s\" file\n\"%s\"\n",d,context.name,rest);
	};
	
	if(!strcmp(d,"ifdef") || !strcmp(d,"ifndef")) {
		if(argument.size() == 0) error("Parser::preprocessor(): bad #%s argument\n",d);
		int value = parse_expression(a);
		context.conditions.append((d[2] == 'n') ? !value : value);
		context.update_active();
		context.taken.append(context.active);
	} else if(!strcmp(d,"elif")) {
		if(argument.size() == 0) error("Parser::preprocessor(): bad #elif argument\n");
		if(context.conditions.size() == 0) error("Parser::preprocessor(): #elif is before #ifdef or #ifndef\n");
		int value = parse_expression(a);
		int top = context.conditions.size() - 1;
		context.conditions[top] = (value && context.taken[top] == 0);
		context.update_active();
		context.taken[top] |= context.active;
	} else if(!strcmp(d,"else")) {
		if(context.conditions.size() == 0) error("Parser::preprocessor(): #else is before #ifdef or #ifndef\n");
		int top = context.conditions.size() - 1;
		context.conditions[top] = (context.conditions[top] == 0 && context.taken[top] == 0);
		context.update_active();
		context.taken[top] |= context.active;
		extra(a);
	} else if(!strcmp(d,"endif")) {
		if(context.conditions.size() == 0) error("Parser::preprocessor(): #endif is before #ifdef or #ifndef\n");
		context.conditions.remove(context.conditions.size() - 1,1);
		context.taken.remove(context.taken.size() - 1,1);
		context.update_active();
		extra(a);
	} else if(!strcmp(d,"define")) {
		String name;
		a += readName(a,name);
		String parameters;
		int function = 0;
		if(getSymbol(a) == '(') {
			a += readBlock(a,parameters,'(',')');
			function = 1;
		}
		a += skipSpaces(a);
		if(context.active) setDefine(name.get(),a,(function) ? parameters.get() : nullptr);
	} else if(!strcmp(d,"undef")) {
		String name;
		a += readName(a,name);
		extra(a);
		if(context.active) removeDefine(name.get());
	} else if(!strcmp(d,"include")) {
		expectSymbol(a,'<');
		String file;
		a += readBlock(a,file,'<','>');
		extra(a);
		if(context.active) {
			if(include_depth >= PARSER_MAX_INCLUDE_DEPTH) {
				error("Parser::preprocessor(): can't include \"%s\" file: more than %d nested includes\n",file.get(),PARSER_MAX_INCLUDE_DEPTH);
			}
			int first = sources.size();
			int offset = context.out.getSize();
			int line = context.get_line(context.pos);
			spend_include(PARSER_INCLUDE_COST,file.get(),line);
			include_depth++;
			char *text = load(file.get());
			include_depth--;
			if(text == nullptr) error("Parser::preprocessor(): can't include \"%s\" file\n",file.get());
			int length = (int)strlen(text);
			if(LoadBudget::spend(length) == 0) {
				Memory::deallocate(text);
				spend_include(0,file.get(),line);
			}
			context.out.append(text,length);
			Memory::deallocate(text);
			// the included sources were mapped on their own output
			for(int i = first; i < sources.size(); i++) {
				Vector<int> &lines = sources[i].lines;
				for(int j = 0; j < lines.size(); j++) lines[j] += offset;
			}
			set_file_define(context.name);
		}
	} else if(!strcmp(d,"warning")) {
		if(context.active) Log::warning("Parser::preprocessor(): warning: \"%s\" in \"%s\" file\n",a,context.name);
	} else if(!strcmp(d,"error")) {
		if(context.active) Log::error("Parser::preprocessor(): error: \"%s\" in \"%s\" file\n",a,context.name);
	} else {
		error("Parser::preprocessor(): unknown prepocessor directive #%s\n",d);
	}
}

/* Conditions are read left to right without precedence; names, operators and
 * parentheses are separated by blanks.
 */
int Parser::parse_expression(const char *expression) const {
	struct Frame {
		int result;
		int op;
	};
	enum {
		OP_AND = 0,
		OP_OR,
	};
	Vector<Frame> stack;
	int result = 1;
	int op = OP_AND;
	int term = 1;
	const char *s = expression;
	for(;;) {
		s += skipSpaces(s);
		int c = *s;
		if(c == '\0') break;
		if(term) {
			if(c == '(') {
				Frame frame = { result, op };
				stack.append(frame);
				result = 1;
				op = OP_AND;
				s++;
				continue;
			}
			if(c == '&' || c == '|') {
				if(s[1] != c) error("Parser::parse_expression(): bad token '%c' in \"%s\" expression\n",c,expression);
				error("Parser::parse_expression(): can't parse \"%s\" expression\n",expression);
			}
			if(c == ')') {
				if(stack.size() == 0) error("Parser::parse_expression(): some errors with count of '(' and ')' symbols in \"%s\" expression\n",expression);
				error("Parser::parse_expression(): can't parse \"%s\" expression\n",expression);
			}
			int negate = 0;
			if(c == '!') {
				negate = 1;
				s++;
			}
			String name;
			s += readToken(s,name);
			if(name.size() == 0) error("Parser::parse_expression(): can't parse \"%s\" expression\n",expression);
			int value = isDefined(name.get());
			if(negate) value = !value;
			result = (op == OP_AND) ? (result && value) : (result || value);
			term = 0;
			continue;
		}
		if(c == '&' || c == '|') {
			if(s[1] != c) error("Parser::parse_expression(): bad token '%c' in \"%s\" expression\n",c,expression);
			op = (c == '&') ? OP_AND : OP_OR;
			s += 2;
			term = 1;
			continue;
		}
		if(c == ')') {
			if(stack.size() == 0) error("Parser::parse_expression(): some errors with count of '(' and ')' symbols in \"%s\" expression\n",expression);
			Frame frame = stack[stack.size() - 1];
			stack.remove(stack.size() - 1,1);
			int value = result;
			result = (frame.op == OP_AND) ? (frame.result && value) : (frame.result || value);
			s++;
			continue;
		}
		error("Parser::parse_expression(): can't parse \"%s\" expression\n",expression);
	}
	if(stack.size()) error("Parser::parse_expression(): some errors with count of '(' and ')' symbols in \"%s\" expression\n",expression);
	if(term) error("Parser::parse_expression(): can't parse \"%s\" expression\n",expression);
	return result;
}

/******************************************************************************\
*
* 4. Macro expansion
*
\******************************************************************************/

/* Expands a macro whose name stood before text; consumed tells how much of
 * text the invocation took (its argument list).
 */
String Parser::expand_define(const Define &define,const char *text,int &consumed,int depth) const {
	if(depth >= PARSER_MAX_EXPANSION_DEPTH) {
		error("Parser::parse_define(): macro \"%s\" is expanded more than %d levels deep\n",define.name.get(),PARSER_MAX_EXPANSION_DEPTH);
	}
	consumed = 0;
	if(define.arguments.size() == 0) return rescan(define.value.get(),&define.name,depth);
	
	expectSymbol(text,'(');
	String list;
	consumed = readBlock(text,list,'(',')');
	
	// arguments are cut at commas outside parentheses and quotes; an empty one ends the list
	Vector<String> arguments;
	const char *s = list.get();
	while(*s) {
		String argument;
		int n = readBlock(s,argument,0,',');
		if(argument.size() == 0) break;
		arguments.append(argument);
		s += n;
	}
	if(arguments.size() != define.arguments.size()) {
		error("Parser::parse_define(): macro \"%s\" requires %d arguments\n",define.name.get(),define.arguments.size());
	}
	Vector<String> expanded;
	for(int i = 0; i < arguments.size(); i++) {
		expanded.append(rescan(arguments[i].get(),nullptr,depth));
	}
	
	// parameters of the value are replaced by their arguments
	String result;
	const char *v = define.value.get();
	int pasted = 0;
	int i = 0;
	while(v[i]) {
		int n = parse_string(v + i,result);
		if(n) {
			i += n;
			pasted = 0;
			continue;
		}
		int c = (unsigned char)v[i];
		if(is_name_begin(c) && (i == 0 || is_delimiter((unsigned char)v[i - 1]))) {
			int j = i;
			while(is_name_char((unsigned char)v[j])) j++;
			int parameter = -1;
			for(int k = 0; k < define.arguments.size(); k++) {
				const String &p = define.arguments[k];
				if(p.size() == j - i && !strncmp(p.get(),v + i,j - i)) {
					parameter = k;
					break;
				}
			}
			if(parameter < 0) {
				result.append(v + i,j - i);
			} else if(pasted == 0 && i > 0 && v[i - 1] == '#') {
				// stringising: the '#' comes back out and the argument is quoted
				result.remove();
				const String &argument = arguments[parameter];
				result.append('"');
				for(int k = 0; k < argument.size(); k++) {
					if(argument[k] == '"') result.append('\\');
					result.append(argument[k]);
				}
				result.append('"');
			} else {
				spend_text(expanded[parameter].size(),define.name.get());
				result.append(expanded[parameter]);
			}
			i = j;
			pasted = 0;
			if(result.size() > PARSER_MAX_EXPANSION_SIZE) error("Parser::parse_define(): macro expansion is longer than %d bytes\n",PARSER_MAX_EXPANSION_SIZE);
			continue;
		}
		if(c == '#' && v[i + 1] == '#' && (i == 0 || (is_delimiter((unsigned char)v[i - 1]) && v[i - 1] != '#'))) {
			// pasting: the blanks on both sides go
			while(result.size() && (result[result.size() - 1] == ' ' || result[result.size() - 1] == '\t')) result.remove();
			i += 2;
			while(v[i] == ' ' || v[i] == '\t') i++;
			pasted = 1;
			continue;
		}
		result.append((char)c);
		pasted = 0;
		i++;
	}
	
	return rescan(result.get(),&define.name,depth);
}

/* Rescans a text for macros other than self; a function-like macro takes its
 * arguments from the rest of this text.
 */
String Parser::rescan(const char *text,const String *self,int depth) const {
	String result;
	String name;
	int i = 0;
	while(text[i]) {
		int n = parse_string(text + i,result);
		if(n) {
			i += n;
			continue;
		}
		int c = (unsigned char)text[i];
		if(is_name_begin(c) && (i == 0 || is_delimiter((unsigned char)text[i - 1]))) {
			int j = i;
			while(is_name_char((unsigned char)text[j])) j++;
			name.clear();
			name.append(text + i,j - i);
			const Define *define = find_define(name.get());
			if(define && (self == nullptr || *self != name)) {
				int consumed = 0;
				String expansion = expand_define(*define,text + j,consumed,depth + 1);
				spend_text(expansion.size() + PARSER_EXPANSION_COST,define->name.get());
				result.append(expansion);
				i = j + consumed;
			} else {
				result.append(name);
				i = j;
			}
			if(result.size() > PARSER_MAX_EXPANSION_SIZE) error("Parser::parse_define(): macro expansion is longer than %d bytes\n",PARSER_MAX_EXPANSION_SIZE);
			continue;
		}
		result.append((char)c);
		i++;
	}
	return result;
}

/******************************************************************************\
*
* 5. The load's budget
*
\******************************************************************************/

/* Text that macros make is paid from the load's budget at every level it is
 * built on, so that nested expansions are bounded in memory and time as well
 * as in output. The line is the one of the outermost invocation.
 */
static int parser_clamp(long long value) {
	return (value > 0x7fffffff) ? 0x7fffffff : (int)value;
}

void Parser::spend_text(long long bytes,const char *macro) const {
	if(LoadBudget::spend(bytes)) return;
	const Define *line = find_define("__LINE__");
	error("Parser::preprocessor(): macro \"%s\" on line %d makes more text than the %d bytes that the %d bytes of \"%s\" and its includes allow\n",
		macro,(line) ? String::atoi(line->value.get()) : 0,parser_clamp(LoadBudget::getAllowed()),parser_clamp(LoadBudget::getRead()),LoadBudget::getName());
}

void Parser::spend_include(long long bytes,const char *file,int line) const {
	if(LoadBudget::spend(bytes)) return;
	error("Parser::preprocessor(): can't include \"%s\" file on line %d: the includes make more text than the %d bytes that the %d bytes of \"%s\" and its includes allow\n",
		file,line,parser_clamp(LoadBudget::getAllowed()),parser_clamp(LoadBudget::getRead()),LoadBudget::getName());
}

/* Parser: the tokenizer and the preprocessor of script and shader sources.
 *
 * The token readers take a position in a zero-terminated text, read one item
 * and return the number of characters consumed (leading blanks included).
 * Malformed input throws a const char* message formatted by error(); the
 * preprocessor and the script compiler catch it at their entry points.
 *
 * The preprocessor keeps a macro table that outlives each text and a source
 * map from every offset of its output back to a file and a line.
 */

#ifndef __VELMORA_PARSER_H__
#define __VELMORA_PARSER_H__

#include "base/Map.h"
#include "base/String.h"
#include "base/Vector.h"

class Parser {
	public:
		
		struct Define {
			String name;
			String value;					// replacement text as written
			Vector<String> arguments;		// parameter names, empty for an object-like macro
		};
		
		struct Source {
			String name;
			// output offsets: the file's start, the newline ending each line, the file's end
			Vector<int> lines;
		};
		
		Parser();
		Parser(const Parser &parser);
		~Parser();
		
		Parser &operator=(const Parser &parser);
		
		// preprocessor; the returned text is freed with Memory::deallocate
		char *load(const char *name);
		char *preprocessor(const char *text,const char *name);
		
		void setDefine(const char *name,const char *value,const char *arguments);
		void setDefines(const char *list);
		void removeDefine(const char *name);
		int isDefined(const char *name) const;
		void clearDefines();
		
		void clearSources();
		const char *getSourceName(int offset) const;
		int getSourceLine(int offset) const;
		String getSource(const char *text,int offset) const;
		
		// tokenizer
		void error(const char *format,...) const VELMORA_PRINTF(2,3) VELMORA_NORETURN;
		
		// inline: the compiler asks for them around every token
		inline int skipSpaces(const char *text) const {
			const char *s = text;
			while(*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') s++;
			return (int)(s - text);
		}
		inline int getSymbol(const char *text) const {
			return (unsigned char)text[skipSpaces(text)];
		}
		int expectSymbol(const char *text,int symbol) const;
		
		int readLine(const char *text,String &out) const;
		int readBlock(const char *text,String &out,char open,char close) const;
		// what readBlock reads (errors included), without the copy
		int skipBlock(const char *text,char open,char close) const;
		int readArea(const char *text,String &out) const;
		int readConstant(const char *text,String &out) const;
		int readString(const char *text,String &out) const;
		int readToken(const char *text,String &out) const;
		int readName(const char *text,String &out) const;
		
		int readFloat(const char *text,float &value) const;
		int readFloatArray(const char *text,float *values,int count) const;
		int readInt(const char *text,int &value) const;
		int readIntArray(const char *text,int *values,int count) const;
		
		int expectString(const char *text,const char *expected) const;
		int expectToken(const char *text,const char *expected) const;
		int expectName(const char *text,const char *expected) const;
		
		int parse_string(const char *text,String &out) const;
		
		// 1 when the character at s is escaped: an odd run of backslashes
		// stands right before it (counted back no further than begin), so the
		// quote after an escaped backslash ends its literal
		static inline int isEscaped(const char *begin,const char *s) {
			int run = 0;
			while(s > begin && s[-1] == '\\') {
				s--;
				run++;
			}
			return (run & 1);
		}
		
	private:
		
		struct Context;
		
		void set_define(const char *name,const char *value);
		void set_file_define(const char *name);
		void set_line_define(int line);
		const Define *find_define(const char *name) const;
		
		int parse_expression(const char *expression) const;
		String expand_define(const Define &define,const char *text,int &consumed,int depth) const;
		String rescan(const char *text,const String *self,int depth) const;
		
		void parse_directive(Context &context);
		int plain_run(Context &context,int i,int word_begin) const;
		
		// throw when the load's budget cannot pay for more text
		void spend_text(long long bytes,const char *macro) const;
		void spend_include(long long bytes,const char *file,int line) const;
		
		template <int COPY> int read_block(const char *text,String *out,char open,char close) const;
		
		Map<String,Define> defines;
		// first characters of the defined names, so that most words of a text
		// are known not to be macros without a lookup
		unsigned int define_firsts[8];
		Vector<Source> sources;
		int include_depth;
};

#endif /* __VELMORA_PARSER_H__ */

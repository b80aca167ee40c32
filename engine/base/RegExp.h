/* RegExp: compiled regular expressions over a small backtracking matcher.
 *
 * The matcher has a plain C interface (the re_ functions): a pattern is
 * compiled into a byte-coded program which is run with a stack of failure
 * points. Its syntax tables are process-wide and set by re_set_syntax.
 */

#ifndef __VELMORA_REGEXP_H__
#define __VELMORA_REGEXP_H__

#include "base/String.h"

/* Syntax bits of the matcher.
 */
enum {
	RE_PLAIN_PARENS = 1,		// ( and ) group, \( and \) are literal
	RE_PLAIN_BAR = 2,			// | is alternation, \| is literal
	RE_QUOTED_REPEAT = 4,		// \+ and \? repeat, + and ? are literal
	RE_TIGHT_BAR = 8,			// alternation binds tighter than ^ and $
	RE_NEWLINE_BAR = 16,		// a newline in the pattern is alternation too
	RE_STRICT_CONTEXT = 32,		// misplaced ^ $ * + ? are errors, not literals
	RE_HEX_ESCAPES = 64,		// \a \b \f \n \r \t \v \xHH and \vNN references
	RE_NO_EXTENSIONS = 128,		// no word and text operators
};

enum {
	RE_NUM_REGS = 64,
};

/* A compiled pattern.
 */
struct re_program {
	unsigned char *code;				// program, malloc'ed by the compiler
	int code_size;						// allocated bytes
	int code_used;						// used bytes
	char *first_chars;					// 256 flags: bytes that can begin a match
	unsigned char *translation;			// 256 byte map applied before comparing
	unsigned char first_chars_ready;	// first_chars is up to date
	unsigned char empty_match;			// 0 never empty, 1 can be empty, 2 only at a line end
	unsigned char has_groups;			// groups or back-references present
	unsigned char anchor;				// 0 none, 1 line start, 2 text start
};

/* Offsets of the whole match (0) and of groups 1 to 63; -1 when unset.
 */
struct re_marks {
	int starts[RE_NUM_REGS];
	int ends[RE_NUM_REGS];
};

int re_set_syntax(int bits);
const char *re_compile_pattern(const char *pattern,int length,re_program *program);
int re_compile_fastmap(re_program *program);
int re_match(re_program *program,const char *text,int size,int pos,re_marks *marks);
int re_match_2(re_program *program,const char *text1,int size1,const char *text2,int size2,int pos,re_marks *marks,int stop);
int re_search(re_program *program,const char *text,int size,int start,int range,re_marks *marks);
int re_search_2(re_program *program,const char *text1,int size1,const char *text2,int size2,int start,int range,re_marks *marks);
const char *re_comp(const char *pattern);
int re_exec(const char *text);
// the budget of backtracking steps of one match; returns the previous one
// (the fuzz targets lower it, so that their runs spend their time elsewhere)
int re_set_max_backtracks(int count);

/*
 */
class RegExp {
	public:
		RegExp();
		RegExp(const char *pattern);
		~RegExp();
		
		int compile(const char *pattern) const;
		int isCompiled() const;
		
		// 1 when the whole text matches
		int match(const char *text) const;
		
		// the number of groups stored by the first occurrence
		int search(const char *text) const;
		int getNumGroups() const;
		const char *getGroup(int num) const;
		
		String replace(const char *text,const char *replacement) const;
		
	private:
		
		struct Data;
		
		RegExp(const RegExp&) = delete;
		RegExp &operator=(const RegExp&) = delete;
		
		Data *data;
};

#endif /* __VELMORA_REGEXP_H__ */

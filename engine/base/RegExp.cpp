/* RegExp and the backtracking matcher behind it.
 *
 * Sections:
 *   1. Program layout: opcodes and code buffer helpers
 *   2. Syntax tables (re_set_syntax)
 *   3. Compiler (re_compile_pattern)
 *   4. Program walks: first bytes, what follows a loop, empty loops
 *   5. Matcher (re_match, re_match_2)
 *   6. Search (re_search, re_search_2, re_compile_fastmap)
 *   7. The process-wide program (re_comp, re_exec)
 *   8. RegExp
 */

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "base/RegExp.h"
#include "base/VectorStack.h"

/******************************************************************************\
*
* 1. Program layout
*
\******************************************************************************/

/* The program starts with four header bytes (the number of loop marks, the
 * highest capturing group, and the one byte that can begin a match, when the
 * first-character map holds a single byte) followed by the instructions. Jump offsets are
 * 32-bit, relative to the end of the jump instruction.
 */
enum {
	RC_END = 0,
	RC_BOL,					// line start
	RC_EOL,					// line end
	RC_BEGBUF,				// text start
	RC_ENDBUF,				// text end
	RC_EXACT,				// byte
	RC_ANY,					// any byte but newline
	RC_SET,					// 32-byte bit set
	RC_START,				// group
	RC_STOP,				// group
	RC_BACKREF,				// group
	RC_JUMP,				// offset
	RC_FAILURE_JUMP,		// offset: push a failure point there, go on
	RC_DUMMY_FAILURE_JUMP,	// offset: push a dead failure point, jump
	RC_STAR_JUMP,			// loop, offset: closes a repetition, rewritten on first run
	RC_LOOP_JUMP,			// loop, offset: plain jump back to the loop's failure jump
	RC_UPDATE_JUMP,			// loop, offset: reuses the top failure point on every turn
	RC_LOOP_MARK,			// loop: remembers where an iteration began
	RC_WORDCHAR,
	RC_NOTWORDCHAR,
	RC_WORDBEG,
	RC_WORDEND,
	RC_WORDBOUND,
	RC_NOTWORDBOUND,
};

enum {
	RE_HEADER_SIZE = 4,
	RE_SINGLE_UNKNOWN = 0,
	RE_SINGLE_BYTE,
	RE_SINGLE_NONE,
	RE_JUMP_SIZE = 5,
	RE_LOOP_JUMP_SIZE = 6,
	RE_NO_LOOP = 0xff,
	RE_MAX_LOOPS = 255,
	RE_MAX_OPEN_GROUPS = 99,
	RE_MAX_PENDING_JUMPS = 100,
	RE_LOCAL_FAILURES = 128,
	RE_HEAP_FAILURES = 4100,
	RE_LOCAL_TRAIL = 256,
	RE_MAX_TRAIL = 1 << 20,
	RE_NUM_LOOP_REGS = 256,
};

// exponential patterns end as an overflow instead of running for hours
static int re_max_backtracks = 1 << 22;

int re_set_max_backtracks(int count) {
	int old = re_max_backtracks;
	re_max_backtracks = count;
	return old;
}

static int get_offset(const unsigned char *p) {
	int ret;
	memcpy(&ret,p,sizeof(int));
	return ret;
}

static void set_offset(unsigned char *p,int offset) {
	memcpy(p,&offset,sizeof(int));
}

static int instruction_size(const unsigned char *code,int pos) {
	switch(code[pos]) {
		case RC_EXACT:
		case RC_START:
		case RC_STOP:
		case RC_BACKREF:
		case RC_LOOP_MARK: return 2;
		case RC_SET: return 33;
		case RC_JUMP:
		case RC_FAILURE_JUMP:
		case RC_DUMMY_FAILURE_JUMP: return RE_JUMP_SIZE;
		case RC_STAR_JUMP:
		case RC_LOOP_JUMP:
		case RC_UPDATE_JUMP: return RE_LOOP_JUMP_SIZE;
		default: return 1;
	}
}

static inline int in_set(const unsigned char *set,int c) {
	return (set[c >> 3] >> (c & 7)) & 1;
}

/******************************************************************************\
*
* 2. Syntax tables
*
\******************************************************************************/

enum {
	OP_NONE = 0,
	OP_NORMAL,
	OP_QUOTE,
	OP_ANY,
	OP_BOL,
	OP_EOL,
	OP_STAR,
	OP_PLUS,
	OP_OPTIONAL,
	OP_OR,
	OP_OPEN,
	OP_CLOSE,
	OP_MEMORY,
	OP_EXT_MEMORY,
	OP_ESCAPE_BYTE,
	OP_HEX,
	OP_SET,
	OP_BEGBUF,
	OP_ENDBUF,
	OP_WORDCHAR,
	OP_NOTWORDCHAR,
	OP_WORDBEG,
	OP_WORDEND,
	OP_WORDBOUND,
	OP_NOTWORDBOUND,
};

static int syntax_bits = 0;
static int tables_built = 0;
static int word_table_built = 0;
static unsigned char plain_ops[256];
static unsigned char quoted_ops[256];
static unsigned char word_table[256];

static void build_tables() {
	if(word_table_built == 0) {
		for(int i = 0; i < 256; i++) {
			word_table[i] = (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z') || (i >= '0' && i <= '9');
		}
		word_table_built = 1;
	}
	for(int i = 0; i < 256; i++) {
		plain_ops[i] = OP_NORMAL;
		quoted_ops[i] = OP_NORMAL;
	}
	plain_ops[(int)'\\'] = OP_QUOTE;
	plain_ops[(int)'.'] = OP_ANY;
	plain_ops[(int)'^'] = OP_BOL;
	plain_ops[(int)'$'] = OP_EOL;
	plain_ops[(int)'*'] = OP_STAR;
	plain_ops[(int)'['] = OP_SET;
	for(int i = '0'; i <= '9'; i++) quoted_ops[i] = OP_MEMORY;
	unsigned char *repeat = (syntax_bits & RE_QUOTED_REPEAT) ? quoted_ops : plain_ops;
	repeat[(int)'+'] = OP_PLUS;
	repeat[(int)'?'] = OP_OPTIONAL;
	unsigned char *parens = (syntax_bits & RE_PLAIN_PARENS) ? plain_ops : quoted_ops;
	parens[(int)'('] = OP_OPEN;
	parens[(int)')'] = OP_CLOSE;
	unsigned char *bar = (syntax_bits & RE_PLAIN_BAR) ? plain_ops : quoted_ops;
	bar[(int)'|'] = OP_OR;
	if(syntax_bits & RE_NEWLINE_BAR) plain_ops[(int)'\n'] = OP_OR;
	if(syntax_bits & RE_HEX_ESCAPES) {
		static const char escapes[] = "abfnrtABFNRT";
		for(const char *s = escapes; *s; s++) quoted_ops[(int)*s] = OP_ESCAPE_BYTE;
		quoted_ops[(int)'v'] = OP_EXT_MEMORY;
		quoted_ops[(int)'V'] = OP_EXT_MEMORY;
		quoted_ops[(int)'x'] = OP_HEX;
		quoted_ops[(int)'X'] = OP_HEX;
	}
	// the word operators take b and B back from the escapes above
	if((syntax_bits & RE_NO_EXTENSIONS) == 0) {
		quoted_ops[(int)'w'] = OP_WORDCHAR;
		quoted_ops[(int)'W'] = OP_NOTWORDCHAR;
		quoted_ops[(int)'<'] = OP_WORDBEG;
		quoted_ops[(int)'>'] = OP_WORDEND;
		quoted_ops[(int)'b'] = OP_WORDBOUND;
		quoted_ops[(int)'B'] = OP_NOTWORDBOUND;
		quoted_ops[(int)'`'] = OP_BEGBUF;
		quoted_ops[(int)'\''] = OP_ENDBUF;
	}
	tables_built = 1;
}

int re_set_syntax(int bits) {
	int ret = syntax_bits;
	syntax_bits = bits;
	build_tables();
	return ret;
}

/******************************************************************************\
*
* 4. Program walks (declared here, used by the compiler and the matcher)
*
\******************************************************************************/

enum {
	WALK_FIRST = 0,		// bytes that can begin a match
	WALK_FOLLOW,		// bytes that can follow a loop; gives up on context tests
	WALK_NULLABLE,		// whether a region can be passed without consuming
};

static int walk_program(const unsigned char *code,int code_used,int begin,int stop,int mode,char *map,unsigned char *empty);

/******************************************************************************\
*
* 3. Compiler
*
\******************************************************************************/

namespace {

struct Compiler {
	
	struct Level {
		int alt_start;
		int level_start;
		int group_start;
		int group;
	};
	
	struct Pending {
		int pos;
		int level;
	};
	
	re_program *program;
	const unsigned char *pattern;
	int length;
	int pos;
	
	Level levels[RE_MAX_OPEN_GROUPS];
	int num_levels;
	Pending pending[RE_MAX_PENDING_JUMPS];
	int num_pending;
	
	int alt_start;		// where the current alternative begins
	int level_start;	// where the first alternative of the current level begins
	int item;			// start of the last repeatable item, -1 when none
	int num_groups;		// every '(' seen so far
	int max_group;		// highest capturing group
	int num_loops;
	
	int translate(int c) const {
		return program->translation ? program->translation[c] : c;
	}
	
	void ensure(int size) {
		if(program->code_used + size <= program->code_size) return;
		int new_size = program->code_size * 2;
		while(new_size < program->code_used + size) new_size *= 2;
		unsigned char *code = (unsigned char*)realloc(program->code,new_size);
		if(code == nullptr) throw "Out of memory";
		program->code = code;
		program->code_size = new_size;
	}
	
	void emit(int c) {
		ensure(1);
		program->code[program->code_used++] = (unsigned char)c;
	}
	
	void emit_jump(int op,int target) {
		ensure(RE_JUMP_SIZE);
		unsigned char *p = program->code + program->code_used;
		p[0] = (unsigned char)op;
		set_offset(p + 1,target - (program->code_used + RE_JUMP_SIZE));
		program->code_used += RE_JUMP_SIZE;
	}
	
	void put_jump(int at,int op,int target) {
		unsigned char *p = program->code + at;
		p[0] = (unsigned char)op;
		set_offset(p + 1,target - (at + RE_JUMP_SIZE));
	}
	
	void insert(int at,int size) {
		ensure(size);
		unsigned char *code = program->code;
		memmove(code + at + size,code + at,program->code_used - at);
		program->code_used += size;
	}
	
	// jumps closing the alternatives of a level all go to the end of the level
	void resolve_pending(int level,int target) {
		int num = 0;
		for(int i = 0; i < num_pending; i++) {
			if(pending[i].level == level) put_jump(pending[i].pos,RC_JUMP,target);
			else pending[num++] = pending[i];
		}
		num_pending = num;
	}
	
	int next_op(int at) const {
		if(at >= length) return OP_NONE;
		int op = plain_ops[pattern[at]];
		if(op == OP_QUOTE) {
			if(at + 1 >= length) return OP_NORMAL;
			op = quoted_ops[pattern[at + 1]];
		}
		return op;
	}
	
	int hex_digit(int c) const {
		if(c >= '0' && c <= '9') return c - '0';
		if(c >= 'a' && c <= 'f') return c - 'a' + 10;
		if(c >= 'A' && c <= 'F') return c - 'A' + 10;
		return -1;
	}
	
	int escape_byte(int c) const {
		switch(c) {
			case 'a': case 'A': return 7;
			case 'b': case 'B': return 8;
			case 'f': case 'F': return 12;
			case 'n': case 'N': return 10;
			case 'r': case 'R': return 13;
			case 't': case 'T': return 9;
			case 'v': case 'V': return 11;
		}
		return c;
	}
	
	int read_hex() {
		if(pos + 2 > length) throw "Regular expression ends prematurely";
		int h = hex_digit(pattern[pos]);
		int l = hex_digit(pattern[pos + 1]);
		if(h < 0 || l < 0) throw "Bad hexadecimal number";
		pos += 2;
		return h * 16 + l;
	}
	
	// one member byte of a set, with the escapes of RE_HEX_ESCAPES
	int read_set_byte() {
		if(pos >= length) throw "Regular expression ends prematurely";
		int c = pattern[pos++];
		if(c != '\\' || (syntax_bits & RE_HEX_ESCAPES) == 0) return c;
		if(pos >= length) throw "Regular expression ends prematurely";
		int e = pattern[pos];
		if(e == 'x' || e == 'X') {
			pos++;
			return read_hex();
		}
		if(strchr("abfnrtvABFNRTV",e)) {
			pos++;
			return escape_byte(e);
		}
		return c;
	}
	
	void compile_set() {
		item = program->code_used;
		ensure(33);
		unsigned char *set = program->code + program->code_used;
		set[0] = RC_SET;
		memset(set + 1,0,32);
		program->code_used += 33;
		unsigned char bits[32];
		memset(bits,0,sizeof(bits));
		int negate = 0;
		if(pos < length && pattern[pos] == '^') {
			negate = 1;
			pos++;
		}
		int first = 1;
		for(;;) {
			if(pos >= length) throw "Regular expression ends prematurely";
			if(pattern[pos] == ']' && first == 0) {
				pos++;
				break;
			}
			first = 0;
			int low = read_set_byte();
			int high = low;
			if(pos + 1 < length && pattern[pos] == '-' && pattern[pos + 1] != ']') {
				pos++;
				high = read_set_byte();
			}
			for(int c = low; c <= high; c++) {
				int t = translate(c);
				bits[t >> 3] |= (unsigned char)(1 << (t & 7));
			}
		}
		if(negate) {
			for(int i = 0; i < 32; i++) bits[i] = (unsigned char)~bits[i];
		}
		memcpy(program->code + item + 1,bits,32);
	}
	
	void compile_repeat(int op) {
		int nullable = 0;
		if(op != OP_OPTIONAL) {
			unsigned char empty = 0;
			walk_program(program->code,program->code_used,item,program->code_used,WALK_NULLABLE,nullptr,&empty);
			nullable = (empty != 0);
		}
		int loop = RE_NO_LOOP;
		if(nullable) {
			if(num_loops >= RE_MAX_LOOPS) throw "Regular expression too complex";
			loop = num_loops++;
		}
		int mark_size = nullable ? 2 : 0;
		if(op == OP_OPTIONAL) {
			insert(item,RE_JUMP_SIZE);
			put_jump(item,RC_FAILURE_JUMP,program->code_used);
			return;
		}
		int head = (op == OP_PLUS) ? RE_JUMP_SIZE : 0;
		int l0 = item + head;
		int l1 = l0 + RE_JUMP_SIZE;
		insert(item,head + RE_JUMP_SIZE + mark_size);
		if(op == OP_PLUS) put_jump(item,RC_DUMMY_FAILURE_JUMP,l1);
		if(nullable) {
			program->code[l1] = RC_LOOP_MARK;
			program->code[l1 + 1] = (unsigned char)loop;
		}
		ensure(RE_LOOP_JUMP_SIZE);
		unsigned char *p = program->code + program->code_used;
		p[0] = RC_STAR_JUMP;
		p[1] = (unsigned char)loop;
		set_offset(p + 2,l0 - (program->code_used + RE_LOOP_JUMP_SIZE));
		program->code_used += RE_LOOP_JUMP_SIZE;
		put_jump(l0,RC_FAILURE_JUMP,program->code_used);
	}
	
	void compile() {
		program->code_used = 0;
		for(int i = 0; i < RE_HEADER_SIZE; i++) emit(0);
		num_levels = 0;
		num_pending = 0;
		alt_start = program->code_used;
		level_start = alt_start;
		item = -1;
		num_groups = 0;
		max_group = 0;
		num_loops = 0;
		
		int strict = (syntax_bits & RE_STRICT_CONTEXT);
		int prev = OP_NONE;
		pos = 0;
		while(pos < length) {
			int c = pattern[pos++];
			int op = plain_ops[c];
			if(op == OP_QUOTE) {
				if(pos >= length) throw "Regular expression ends prematurely";
				c = pattern[pos++];
				op = quoted_ops[c];
			}
			switch(op) {
				case OP_BOL:
					if(prev == OP_NONE || prev == OP_OPEN || prev == OP_OR) {
						emit(RC_BOL);
						if(syntax_bits & RE_TIGHT_BAR) {
							alt_start = program->code_used;
							level_start = alt_start;
						}
						item = -1;
						break;
					}
					if(strict) throw "Badly placed special character";
					op = OP_NORMAL;
					break;
				case OP_EOL: {
					int next = next_op(pos);
					if(next == OP_NONE && pos >= length) next = OP_CLOSE;
					if(next == OP_CLOSE || next == OP_OR) {
						if(syntax_bits & RE_TIGHT_BAR) {
							resolve_pending(num_levels,program->code_used);
							alt_start = level_start;
						}
						emit(RC_EOL);
						item = -1;
						break;
					}
					if(strict) throw "Badly placed special character";
					op = OP_NORMAL;
					break;
				}
				case OP_STAR:
				case OP_PLUS:
				case OP_OPTIONAL:
					if(item < 0) {
						if(strict) throw "Badly placed special character";
						op = OP_NORMAL;
						break;
					}
					compile_repeat(op);
					break;
				case OP_OR:
					if(num_pending >= RE_MAX_PENDING_JUMPS) throw "Regular expression too complex";
					insert(alt_start,RE_JUMP_SIZE);
					put_jump(alt_start,RC_FAILURE_JUMP,program->code_used + RE_JUMP_SIZE);
					pending[num_pending].pos = program->code_used;
					pending[num_pending].level = num_levels;
					num_pending++;
					emit_jump(RC_JUMP,program->code_used);
					alt_start = program->code_used;
					item = -1;
					break;
				case OP_OPEN: {
					if(num_levels >= RE_MAX_OPEN_GROUPS) throw "Regular expression too complex";
					Level &level = levels[num_levels++];
					level.alt_start = alt_start;
					level.level_start = level_start;
					level.group_start = program->code_used;
					level.group = (++num_groups < RE_NUM_REGS) ? num_groups : 0;
					program->has_groups = 1;
					if(level.group) {
						emit(RC_START);
						emit(level.group);
						if(level.group > max_group) max_group = level.group;
					}
					alt_start = program->code_used;
					level_start = alt_start;
					item = -1;
					break;
				}
				case OP_CLOSE: {
					if(num_levels == 0) throw "Badly placed parenthesis";
					resolve_pending(num_levels,program->code_used);
					Level &level = levels[--num_levels];
					if(level.group) {
						emit(RC_STOP);
						emit(level.group);
					}
					item = level.group_start;
					alt_start = level.alt_start;
					level_start = level.level_start;
					break;
				}
				case OP_MEMORY:
					if(c == '0') throw "Bad match register number";
					item = program->code_used;
					emit(RC_BACKREF);
					emit(c - '0');
					program->has_groups = 1;
					break;
				case OP_EXT_MEMORY:
					if(pos + 2 <= length && pattern[pos] >= '0' && pattern[pos] <= '9' && pattern[pos + 1] >= '0' && pattern[pos + 1] <= '9') {
						int num = (pattern[pos] - '0') * 10 + (pattern[pos + 1] - '0');
						pos += 2;
						if(num < 1 || num >= RE_NUM_REGS) throw "Bad match register number";
						item = program->code_used;
						emit(RC_BACKREF);
						emit(num);
						program->has_groups = 1;
						break;
					}
					c = escape_byte(c);
					op = OP_NORMAL;
					break;
				case OP_ESCAPE_BYTE:
					c = escape_byte(c);
					op = OP_NORMAL;
					break;
				case OP_HEX:
					c = read_hex();
					op = OP_NORMAL;
					break;
				case OP_SET:
					compile_set();
					break;
				case OP_ANY:
					item = program->code_used;
					emit(RC_ANY);
					break;
				case OP_WORDCHAR:
				case OP_NOTWORDCHAR:
					item = program->code_used;
					emit(op == OP_WORDCHAR ? RC_WORDCHAR : RC_NOTWORDCHAR);
					break;
				case OP_BEGBUF: emit(RC_BEGBUF); item = -1; break;
				case OP_ENDBUF: emit(RC_ENDBUF); item = -1; break;
				case OP_WORDBEG: emit(RC_WORDBEG); item = -1; break;
				case OP_WORDEND: emit(RC_WORDEND); item = -1; break;
				case OP_WORDBOUND: emit(RC_WORDBOUND); item = -1; break;
				case OP_NOTWORDBOUND: emit(RC_NOTWORDBOUND); item = -1; break;
				default:
					op = OP_NORMAL;
					break;
			}
			if(op == OP_NORMAL) {
				item = program->code_used;
				emit(RC_EXACT);
				emit(translate(c));
			}
			prev = op;
		}
		if(num_levels) throw "Badly placed parenthesis";
		resolve_pending(0,program->code_used);
		emit(RC_END);
		program->code[0] = (unsigned char)num_loops;
		program->code[1] = (unsigned char)max_group;
	}
};

} // namespace

const char *re_compile_pattern(const char *pattern,int length,re_program *program) {
	if(tables_built == 0) build_tables();
	if(program->code == nullptr || program->code_size <= 0) {
		unsigned char *code = (unsigned char*)realloc(program->code,256);
		if(code == nullptr) return "Out of memory";
		program->code = code;
		program->code_size = 256;
	}
	program->code_used = 0;
	program->first_chars_ready = 0;
	program->empty_match = 0;
	program->has_groups = 0;
	program->anchor = 0;
	if(pattern == nullptr) length = 0;
	if(length < 0) length = (int)strlen(pattern);
	Compiler *compiler = (Compiler*)malloc(sizeof(Compiler));
	if(compiler == nullptr) return "Out of memory";
	compiler->program = program;
	compiler->pattern = (const unsigned char*)pattern;
	compiler->length = length;
	const char *ret = nullptr;
	try {
		compiler->compile();
	} catch(const char *message) {
		ret = message;
		// a failed program must never run
		program->code_used = 0;
		if(program->code_size >= RE_HEADER_SIZE + 1) {
			memset(program->code,0,RE_HEADER_SIZE);
			program->code[RE_HEADER_SIZE] = RC_END;
		}
	}
	free(compiler);
	return ret;
}

/******************************************************************************\
*
* 4. Program walks
*
\******************************************************************************/

static void map_set(char *map,const unsigned char *set) {
	for(int c = 0; c < 256; c++) {
		if(in_set(set,c)) map[c] = 1;
	}
}

static void map_words(char *map,int words) {
	for(int c = 0; c < 256; c++) {
		if(word_table[c] == words) map[c] = 1;
	}
}

/* Visits every instruction reachable from begin without consuming a byte.
 * Returns 0, or -1 when a follow walk meets a test it can not judge.
 */
static int walk_program(const unsigned char *code,int code_used,int begin,int stop,int mode,char *map,unsigned char *empty) {
	int local_work[64];
	unsigned char local_seen[512];
	int *work = local_work;
	unsigned char *seen = local_seen;
	int seen_size = (code_used + 8) / 8;
	int work_size = code_used + 1;
	if(work_size > 64) work = (int*)malloc(sizeof(int) * work_size);
	if(seen_size > (int)sizeof(local_seen)) seen = (unsigned char*)malloc(seen_size);
	int ret = 0;
	if(work == nullptr || seen == nullptr) {
		// without memory assume the worst: any byte, possibly empty
		if(map) memset(map,1,256);
		*empty = 1;
		ret = -1;
		goto done;
	}
	memset(seen,0,seen_size);
	{
		int num = 0;
		work[num++] = begin;
		while(num > 0) {
			int pos = work[--num];
			for(;;) {
				if(pos == stop) {
					*empty = 1;
					break;
				}
				if(pos < 0 || pos >= code_used) break;
				if(seen[pos >> 3] & (1 << (pos & 7))) break;
				seen[pos >> 3] |= (unsigned char)(1 << (pos & 7));
				const unsigned char *p = code + pos;
				int op = p[0];
				int next = pos + instruction_size(code,pos);
				int done_branch = 1;
				switch(op) {
					case RC_END:
						*empty = 1;
						break;
					case RC_EXACT:
						if(map) map[p[1]] = 1;
						break;
					case RC_ANY:
						if(map) {
							for(int c = 0; c < 256; c++) {
								if(c != '\n') map[c] = 1;
							}
						}
						break;
					case RC_SET:
						if(map) map_set(map,p + 1);
						break;
					case RC_WORDCHAR:
						if(map) map_words(map,1);
						break;
					case RC_NOTWORDCHAR:
						if(map) map_words(map,0);
						break;
					case RC_BACKREF:
						if(map) memset(map,1,256);
						*empty = 1;
						break;
					case RC_EOL:
						if(mode == WALK_NULLABLE) {
							done_branch = 0;
							break;
						}
						if(map) map[(int)'\n'] = 1;
						if(*empty != 1) *empty = 2;
						break;
					case RC_BOL:
					case RC_BEGBUF:
					case RC_WORDBEG:
					case RC_WORDEND:
					case RC_WORDBOUND:
					case RC_NOTWORDBOUND:
						// these can hold at an earlier turn of a loop where they fail at a later one
						if(mode == WALK_FOLLOW) {
							ret = -1;
							goto done;
						}
						done_branch = 0;
						break;
					case RC_ENDBUF:
					case RC_START:
					case RC_STOP:
					case RC_LOOP_MARK:
						done_branch = 0;
						break;
					case RC_JUMP:
					case RC_DUMMY_FAILURE_JUMP:
						next = next + get_offset(p + 1);
						done_branch = 0;
						break;
					case RC_FAILURE_JUMP:
						work[num++] = next + get_offset(p + 1);
						done_branch = 0;
						break;
					case RC_STAR_JUMP:
					case RC_LOOP_JUMP:
					case RC_UPDATE_JUMP:
						// an empty turn of a marked loop leaves it
						if(p[1] != RE_NO_LOOP) work[num++] = next;
						next = next + get_offset(p + 2);
						done_branch = 0;
						break;
					default:
						if(mode == WALK_FOLLOW) {
							printf("regexpr: processing star_jump: unknown op %d\n",op);
							ret = -1;
							goto done;
						}
						break;
				}
				if(done_branch) break;
				pos = next;
			}
		}
	}
done:
	if(work != local_work) free(work);
	if(seen != local_seen) free(seen);
	return ret;
}

static int first_chars_walk(re_program *program,char *map) {
	memset(map,0,256);
	unsigned char empty = 0;
	if(program->code == nullptr || program->code_used <= RE_HEADER_SIZE) {
		program->empty_match = 0;
		program->anchor = 0;
		return 0;
	}
	walk_program(program->code,program->code_used,RE_HEADER_SIZE,-1,WALK_FIRST,map,&empty);
	program->empty_match = empty;
	int op = program->code[RE_HEADER_SIZE];
	program->anchor = (op == RC_BOL) ? 1 : (op == RC_BEGBUF) ? 2 : 0;
	// a search can then skip to candidates with memchr
	int single = -1;
	for(int c = 0; c < 256 && single != -2; c++) {
		if(map[c]) single = (single == -1) ? c : -2;
	}
	program->code[2] = (single >= 0) ? RE_SINGLE_BYTE : RE_SINGLE_NONE;
	program->code[3] = (unsigned char)((single >= 0) ? single : 0);
	return 1;
}

int re_compile_fastmap(re_program *program) {
	if(program->first_chars == nullptr || program->first_chars_ready) return 0;
	first_chars_walk(program,program->first_chars);
	program->first_chars_ready = 1;
	return 1;
}

/* Chooses the form of the jump that closes a repetition: one failure point
 * for the whole run when the repeated item can never begin what follows.
 */
static void process_star_jump(re_program *program,int at) {
	unsigned char *code = program->code;
	int l0 = at + RE_LOOP_JUMP_SIZE + get_offset(code + at + 2);
	int l1 = l0 + RE_JUMP_SIZE;
	int first = -1;
	int simple = 1;
	for(int pos = l1; pos < at && simple; pos += instruction_size(code,pos)) {
		switch(code[pos]) {
			case RC_JUMP:
			case RC_FAILURE_JUMP:
			case RC_DUMMY_FAILURE_JUMP:
			case RC_STAR_JUMP:
			case RC_LOOP_JUMP:
			case RC_UPDATE_JUMP:
			case RC_END:
				simple = 0;
				break;
			case RC_EXACT:
			case RC_ANY:
			case RC_SET:
				if(first < 0) first = pos;
				break;
			case RC_WORDCHAR:
			case RC_NOTWORDCHAR:
			case RC_BACKREF:
				if(first < 0) simple = 0;
				break;
			default:
				break;
		}
	}
	if(simple && first >= 0) {
		char map[256];
		memset(map,0,sizeof(map));
		unsigned char empty = 0;
		if(walk_program(code,program->code_used,at + RE_LOOP_JUMP_SIZE,-1,WALK_FOLLOW,map,&empty) == 0) {
			int clash = 0;
			const unsigned char *p = code + first;
			if(p[0] == RC_EXACT) clash = map[p[1]];
			else if(p[0] == RC_ANY) {
				for(int c = 0; c < 256 && clash == 0; c++) clash = (c != '\n' && map[c]);
			} else {
				for(int c = 0; c < 256 && clash == 0; c++) clash = (map[c] && in_set(p + 1,c));
			}
			if(clash == 0) {
				code[at] = RC_UPDATE_JUMP;
				return;
			}
		}
	}
	code[at] = RC_LOOP_JUMP;
}

/******************************************************************************\
*
* 5. Matcher
*
\******************************************************************************/

namespace {

struct Failure {
	int code;		// -1 for a dead point
	int pos;
	int trail;		// trail height when the point was made
};

struct TrailEntry {
	int reg;
	int value;
};

/* Registers: group starts and ends of the last completed captures, the start
 * of each group's capture in progress, and loop marks in one array. A group's
 * start moves into its completed capture only when the group closes, so a
 * back-reference inside a repeating group reads the previous turn's text. Every
 * change goes on the trail so that backtracking restores what the failure
 * point saw.
 */
enum {
	REG_STARTS = 0,
	REG_ENDS = RE_NUM_REGS,
	REG_OPENS = RE_NUM_REGS * 2,
	REG_LOOPS = RE_NUM_REGS * 3,
	REG_COUNT = RE_NUM_REGS * 3 + RE_NUM_LOOP_REGS,
};

struct Matcher {
	
	Failure local_failures[RE_LOCAL_FAILURES];
	TrailEntry local_trail[RE_LOCAL_TRAIL];
	Failure *failures;
	int failures_size;
	int num_failures;
	TrailEntry *trail;
	int trail_size;
	int num_trail;
	int regs[REG_COUNT];
	
	Matcher() : failures(local_failures), failures_size(RE_LOCAL_FAILURES), num_failures(0), trail(local_trail), trail_size(RE_LOCAL_TRAIL), num_trail(0) { }
	~Matcher() {
		if(failures != local_failures) free(failures);
		if(trail != local_trail) free(trail);
	}
	
	// 0 when the stack is full for good
	int push_failure(int code,int pos) {
		if(num_failures == failures_size) {
			if(failures != local_failures) return 0;
			Failure *f = (Failure*)malloc(sizeof(Failure) * RE_HEAP_FAILURES);
			if(f == nullptr) return 0;
			memcpy(f,failures,sizeof(Failure) * num_failures);
			failures = f;
			failures_size = RE_HEAP_FAILURES;
		}
		Failure &f = failures[num_failures++];
		f.code = code;
		f.pos = pos;
		f.trail = num_trail;
		return 1;
	}
	
	int set_reg(int reg,int value) {
		if(num_trail == trail_size) {
			if(trail_size >= RE_MAX_TRAIL) return 0;
			int size = trail_size * 2;
			TrailEntry *t = (TrailEntry*)malloc(sizeof(TrailEntry) * size);
			if(t == nullptr) return 0;
			memcpy(t,trail,sizeof(TrailEntry) * num_trail);
			if(trail != local_trail) free(trail);
			trail = t;
			trail_size = size;
		}
		TrailEntry &e = trail[num_trail++];
		e.reg = reg;
		e.value = regs[reg];
		regs[reg] = value;
		return 1;
	}
	
	void unwind(int height) {
		while(num_trail > height) {
			TrailEntry &e = trail[--num_trail];
			regs[e.reg] = e.value;
		}
	}
	
	/* The top failure point now stands for the end of the latest turn. Changes
	 * made since it was set must survive a return to it but not a return past
	 * it: they move below it, keeping only the oldest value of each register.
	 */
	void update_top(int code,int pos) {
		Failure &f = failures[num_failures - 1];
		int low = (num_failures >= 2) ? failures[num_failures - 2].trail : 0;
		int num = f.trail;
		for(int i = f.trail; i < num_trail; i++) {
			int reg = trail[i].reg;
			int j = low;
			while(j < num && trail[j].reg != reg) j++;
			if(j == num) trail[num++] = trail[i];
		}
		num_trail = num;
		f.code = code;
		f.pos = pos;
		f.trail = num_trail;
	}
	
	// every register unset; a run that ends with a match or no match leaves them so
	void reset(const re_program *program) {
		int num_loops = program->code[0];
		int max_group = program->code[1];
		for(int i = 0; i <= max_group; i++) {
			regs[REG_STARTS + i] = -1;
			regs[REG_ENDS + i] = -1;
			regs[REG_OPENS + i] = -1;
		}
		for(int i = 0; i < num_loops; i++) regs[REG_LOOPS + i] = -1;
		num_failures = 0;
		num_trail = 0;
	}
	
	template <int TRANSLATE> int run(re_program *program,const unsigned char *text,int size,int start,re_marks *marks);
};

template <int TRANSLATE> int Matcher::run(re_program *program,const unsigned char *text,int size,int start,re_marks *marks) {
	const unsigned char *tr = program->translation;
	#define RE_TR(C) (TRANSLATE ? tr[(C)] : (C))
	
	unsigned char *code = program->code;
	int max_group = code[1];
	
	int backtracks = 0;
	int pc = RE_HEADER_SIZE;
	int p = start;
	for(;;) {
		const unsigned char *ip = code + pc;
		switch(ip[0]) {
			case RC_END: {
				if(marks) {
					marks->starts[0] = start;
					marks->ends[0] = p;
					for(int i = 1; i < RE_NUM_REGS; i++) {
						int s = -1;
						int e = -1;
						if(program->has_groups && i <= max_group && regs[REG_STARTS + i] >= 0 && regs[REG_ENDS + i] >= 0) {
							s = regs[REG_STARTS + i];
							e = regs[REG_ENDS + i];
						}
						marks->starts[i] = s;
						marks->ends[i] = e;
					}
				}
				unwind(0);
				return p - start;
			}
			case RC_BOL:
				if(p != 0 && text[p - 1] != '\n') goto fail;
				pc++;
				continue;
			case RC_EOL:
				if(p != size && text[p] != '\n') goto fail;
				pc++;
				continue;
			case RC_BEGBUF:
				if(p != 0) goto fail;
				pc++;
				continue;
			case RC_ENDBUF:
				if(p != size) goto fail;
				pc++;
				continue;
			case RC_EXACT:
				if(p == size || RE_TR(text[p]) != ip[1]) goto fail;
				p++;
				pc += 2;
				continue;
			case RC_ANY:
				if(p == size || RE_TR(text[p]) == '\n') goto fail;
				p++;
				pc++;
				continue;
			case RC_SET:
				if(p == size || in_set(ip + 1,RE_TR(text[p])) == 0) goto fail;
				p++;
				pc += 33;
				continue;
			case RC_WORDCHAR:
				if(p == size || word_table[text[p]] == 0) goto fail;
				p++;
				pc++;
				continue;
			case RC_NOTWORDCHAR:
				if(p == size || word_table[text[p]]) goto fail;
				p++;
				pc++;
				continue;
			case RC_WORDBEG:
				if(p == size || word_table[text[p]] == 0 || (p > 0 && word_table[text[p - 1]])) goto fail;
				pc++;
				continue;
			case RC_WORDEND:
				if(p == 0 || word_table[text[p - 1]] == 0 || (p < size && word_table[text[p]])) goto fail;
				pc++;
				continue;
			case RC_WORDBOUND:
				if(p != 0 && p != size && word_table[text[p - 1]] == word_table[text[p]]) goto fail;
				pc++;
				continue;
			case RC_NOTWORDBOUND:
				if(p == 0 || p == size || word_table[text[p - 1]] != word_table[text[p]]) goto fail;
				pc++;
				continue;
			case RC_START:
				if(set_reg(REG_OPENS + ip[1],p) == 0) return -2;
				pc += 2;
				continue;
			case RC_STOP:
				if(set_reg(REG_STARTS + ip[1],regs[REG_OPENS + ip[1]]) == 0) return -2;
				if(set_reg(REG_ENDS + ip[1],p) == 0) return -2;
				pc += 2;
				continue;
			case RC_LOOP_MARK:
				if(set_reg(REG_LOOPS + ip[1],p) == 0) return -2;
				pc += 2;
				continue;
			case RC_BACKREF: {
				// a group the pattern does not have never captured anything
				if(ip[1] > max_group) goto fail;
				int s = regs[REG_STARTS + ip[1]];
				int e = regs[REG_ENDS + ip[1]];
				if(s < 0 || e < s) goto fail;
				int len = e - s;
				if(len > size - p) goto fail;
				for(int i = 0; i < len; i++) {
					if(RE_TR(text[s + i]) != RE_TR(text[p + i])) goto fail;
				}
				p += len;
				pc += 2;
				continue;
			}
			case RC_JUMP:
				pc += RE_JUMP_SIZE + get_offset(ip + 1);
				continue;
			case RC_FAILURE_JUMP:
				if(push_failure(pc + RE_JUMP_SIZE + get_offset(ip + 1),p) == 0) return -2;
				pc += RE_JUMP_SIZE;
				continue;
			case RC_DUMMY_FAILURE_JUMP:
				if(push_failure(-1,p) == 0) return -2;
				pc += RE_JUMP_SIZE + get_offset(ip + 1);
				continue;
			case RC_STAR_JUMP:
				process_star_jump(program,pc);
				continue;
			case RC_LOOP_JUMP:
				if(ip[1] != RE_NO_LOOP && regs[REG_LOOPS + ip[1]] == p) {
					pc += RE_LOOP_JUMP_SIZE;
					continue;
				}
				pc += RE_LOOP_JUMP_SIZE + get_offset(ip + 2);
				continue;
			case RC_UPDATE_JUMP:
				if(ip[1] != RE_NO_LOOP && regs[REG_LOOPS + ip[1]] == p) {
					pc += RE_LOOP_JUMP_SIZE;
					continue;
				}
				update_top(pc + RE_LOOP_JUMP_SIZE,p);
				pc += RE_LOOP_JUMP_SIZE + get_offset(ip + 2) + RE_JUMP_SIZE;
				continue;
			default:
				goto fail;
		}
	fail:
		for(;;) {
			if(num_failures == 0) {
				unwind(0);
				return -1;
			}
			if(++backtracks > re_max_backtracks) return -2;
			Failure &f = failures[--num_failures];
			unwind(f.trail);
			if(f.code >= 0) {
				pc = f.code;
				p = f.pos;
				break;
			}
		}
	}
	#undef RE_TR
}

} // namespace

static int match_contiguous(re_program *program,const unsigned char *text,int size,int pos,re_marks *marks) {
	if(program->code == nullptr || program->code_used <= RE_HEADER_SIZE) return -1;
	if(pos < 0 || pos > size) return -1;
	Matcher matcher;
	matcher.reset(program);
	if(program->translation) return matcher.run<1>(program,text,size,pos,marks);
	return matcher.run<0>(program,text,size,pos,marks);
}

/* Two texts are matched as one: joined in a temporary copy up to stop.
 */
static const unsigned char *join_texts(const char *text1,int size1,const char *text2,int size2,int stop,unsigned char **buffer) {
	*buffer = nullptr;
	if(size1 < 0) size1 = 0;
	if(size2 < 0) size2 = 0;
	if(stop <= size1 || size2 == 0) return (const unsigned char*)text1;
	if(size1 == 0) return (const unsigned char*)text2;
	unsigned char *joined = (unsigned char*)malloc(stop + 1);
	if(joined == nullptr) return nullptr;
	memcpy(joined,text1,size1);
	memcpy(joined + size1,text2,stop - size1);
	joined[stop] = 0;
	*buffer = joined;
	return joined;
}

int re_match(re_program *program,const char *text,int size,int pos,re_marks *marks) {
	return match_contiguous(program,(const unsigned char*)text,size,pos,marks);
}

int re_match_2(re_program *program,const char *text1,int size1,const char *text2,int size2,int pos,re_marks *marks,int stop) {
	if(size1 < 0) size1 = 0;
	if(size2 < 0) size2 = 0;
	if(stop > size1 + size2) stop = size1 + size2;
	if(stop < 0 || pos < 0 || pos > stop) return -1;
	unsigned char *buffer = nullptr;
	const unsigned char *text = join_texts(text1,size1,text2,size2,stop,&buffer);
	if(text == nullptr && stop > 0) return -2;
	int ret = match_contiguous(program,text,stop,pos,marks);
	free(buffer);
	return ret;
}

/******************************************************************************\
*
* 6. Search
*
\******************************************************************************/

static int search_contiguous(re_program *program,const unsigned char *text,int size,int start,int range,re_marks *marks) {
	if(program->code == nullptr || program->code_used <= RE_HEADER_SIZE) return -1;
	if(start < 0 || start > size) return -1;
	if(start + range > size) range = size - start;
	if(start + range < 0) range = -start;
	
	char local_map[256];
	const char *map = program->first_chars;
	if(map == nullptr) {
		first_chars_walk(program,local_map);
		map = local_map;
	} else if(program->first_chars_ready == 0) {
		re_compile_fastmap(program);
	}
	
	if(program->anchor == 2) {
		if(start != 0) return -1;
		range = 0;
	}
	
	const unsigned char *tr = program->translation;
	int empty = program->empty_match;
	int anchor = program->anchor;
	int dir = (range >= 0) ? 1 : -1;
	int last = start + range;
	
	// a match that can begin with one byte only is found with memchr
	int single = -1;
	if(tr == nullptr && empty != 1 && anchor == 0 && program->code[2] == RE_SINGLE_BYTE) single = program->code[3];
	
	Matcher matcher;
	matcher.reset(program);
	int ret = -1;

	for(int pos = start;; pos += dir) {
		// skip runs of bytes that can not begin a match
		if(dir > 0 && empty != 1 && anchor == 0) {
			if(single >= 0) {
				int end = (last < size) ? last : size;
				const void *found = (pos < end) ? memchr(text + pos,single,end - pos) : nullptr;
				if(found) pos = (int)((const unsigned char*)found - text);
				else if(pos < end) pos = end;
			} else if(tr) {
				while(pos < last && pos < size && map[tr[text[pos]]] == 0) pos++;
			} else {
				while(pos < last && pos < size && map[text[pos]] == 0) pos++;
			}
		}
		int attempt = 1;
		if(anchor == 1 && pos != 0 && text[pos - 1] != '\n') attempt = 0;
		else if(empty != 1) {
			if(pos == size) attempt = (empty != 0);
			else attempt = map[tr ? tr[text[pos]] : text[pos]];
		}
		if(attempt) {
			int r = tr ? matcher.run<1>(program,text,size,pos,marks) : matcher.run<0>(program,text,size,pos,marks);
			if(r >= 0) {
				ret = pos;
				break;
			}
			if(r == -2) {
				// going on could report a later match as the first one: the
				// search fails, and says so, instead of answering "no match"
				Log::error("re_search(): the match at offset %d needs too much backtracking, the search is given up\n",pos);
				ret = -2;
				break;
			}
		}
		if(pos == last) break;
	}
	return ret;
}

int re_search(re_program *program,const char *text,int size,int start,int range,re_marks *marks) {
	if(size < 0) size = 0;
	return search_contiguous(program,(const unsigned char*)text,size,start,range,marks);
}

int re_search_2(re_program *program,const char *text1,int size1,const char *text2,int size2,int start,int range,re_marks *marks) {
	if(size1 < 0) size1 = 0;
	if(size2 < 0) size2 = 0;
	int size = size1 + size2;
	unsigned char *buffer = nullptr;
	const unsigned char *text = join_texts(text1,size1,text2,size2,size,&buffer);
	if(text == nullptr && size > 0) return -2;
	int ret = search_contiguous(program,text,size,start,range,marks);
	free(buffer);
	return ret;
}

/******************************************************************************\
*
* 7. The process-wide program
*
\******************************************************************************/

static re_program comp_program;
static char comp_first_chars[256];
static int comp_compiled = 0;

const char *re_comp(const char *pattern) {
	if(pattern == nullptr || pattern[0] == 0) {
		// an empty pattern reuses the previous one
		if(comp_compiled) return nullptr;
		return "No previous regular expression";
	}
	comp_program.first_chars = comp_first_chars;
	comp_compiled = 0;
	const char *message = re_compile_pattern(pattern,(int)strlen(pattern),&comp_program);
	if(message) return message;
	re_compile_fastmap(&comp_program);
	comp_compiled = 1;
	return nullptr;
}

int re_exec(const char *text) {
	if(comp_compiled == 0 || text == nullptr) return 0;
	int size = (int)strlen(text);
	return re_search(&comp_program,text,size,0,size,nullptr) >= 0;
}

/******************************************************************************\
*
* 8. RegExp
*
\******************************************************************************/

enum {
	REGEXP_SYNTAX = RE_PLAIN_PARENS | RE_PLAIN_BAR | RE_STRICT_CONTEXT,
	REGEXP_SCRATCH = 1024,
};

struct RegExp::Data {
	
	Data() : compiled(0) {
		memset(&program,0,sizeof(program));
		memset(&marks,0,sizeof(marks));
		memset(first_chars,0,sizeof(first_chars));
		program.first_chars = first_chars;
	}
	
	// match and search read the subject from a private copy (the scratch area or
	// a heap block): search rewrites the stored groups, which the text may be
	char *copy_text(const char *text,int size) {
		if(size + 1 <= REGEXP_SCRATCH) {
			memcpy(scratch,text,size + 1);
			return scratch;
		}
		char *ret = (char*)Memory::allocate((unsigned int)size + 1);
		memcpy(ret,text,size + 1);
		return ret;
	}
	
	void release_text(char *text) {
		if(text != scratch) Memory::deallocate(text);
	}
	
	int compiled;
	re_program program;
	re_marks marks;
	VectorStack<String,128> groups;
	char first_chars[256];
	char scratch[REGEXP_SCRATCH];
};

/*
 */
RegExp::RegExp() {
	data = (Data*)Memory::allocate(sizeof(Data));
	new(data) Data();
}

RegExp::RegExp(const char *pattern) {
	data = (Data*)Memory::allocate(sizeof(Data));
	new(data) Data();
	compile(pattern);
}

RegExp::~RegExp() {
	free(data->program.code);
	data->~Data();
	Memory::deallocate(data);
}

/*
 */
int RegExp::compile(const char *pattern) const {
	data->compiled = 0;
	data->groups.clear();
	if(pattern == nullptr) return 0;
	re_set_syntax(REGEXP_SYNTAX);
	String copy = pattern;
	data->program.first_chars = data->first_chars;
	data->program.translation = nullptr;
	const char *message = re_compile_pattern(copy.get(),copy.size(),&data->program);
	if(message) {
		Log::error("RegExp::compile(): can't compile \"%s\" pattern \"%s\"\n",pattern,message);
		return 0;
	}
	re_compile_fastmap(&data->program);
	data->compiled = 1;
	return 1;
}

int RegExp::isCompiled() const {
	return data->compiled;
}

/*
 */
int RegExp::match(const char *text) const {
	if(data->compiled == 0) return 0;
	if(text == nullptr) text = "";
	int size = (int)strlen(text);
	char *copy = data->copy_text(text,size);
	int ret = re_match(&data->program,copy,size,0,&data->marks);
	data->release_text(copy);
	if(ret == -2) Log::error("RegExp::match(): the match needs too much backtracking, the text counts as not matching\n");
	return ret == size;
}

/*
 */
int RegExp::search(const char *text) const {
	if(data->compiled == 0) return 0;
	data->groups.clear();
	if(text == nullptr) text = "";
	int size = (int)strlen(text);
	char *copy = data->copy_text(text,size);
	re_marks &marks = data->marks;
	if(re_search(&data->program,copy,size,0,size,&marks) >= 0) {
		for(int i = 1; i < RE_NUM_REGS; i++) {
			if(marks.starts[i] < 0 || marks.ends[i] < 0) break;
			String group;
			group.append(copy + marks.starts[i],marks.ends[i] - marks.starts[i]);
			data->groups.append(group);
		}
	}
	data->release_text(copy);
	return data->groups.size();
}

int RegExp::getNumGroups() const {
	return data->groups.size();
}

const char *RegExp::getGroup(int num) const {
	if(num < 0 || num >= data->groups.size()) {
		Log::error("RegExp::getGroup(): bad group number %d\n",num);
		return "";
	}
	return data->groups[num].get();
}

/*
 */
String RegExp::replace(const char *text,const char *replacement) const {
	if(text == nullptr) text = "";
	if(data->compiled == 0) return String(text);
	if(replacement == nullptr) replacement = "";
	int size = (int)strlen(text);
	// nothing here writes what the text may share (the stored groups stay), so
	// the search reads it in place; the result usually stays within the text's
	// size, which is allocated once rather than grown by doubling
	re_marks &marks = data->marks;
	String ret;
	ret.allocate(size);
	int pos = 0;
	int last_empty = -1;
	while(pos <= size) {
		if(re_search(&data->program,text,size,pos,size - pos,&marks) < 0) break;
		int begin = marks.starts[0];
		int end = marks.ends[0];
		if(marks.starts[1] >= 0 && marks.ends[1] >= 0) {
			begin = marks.starts[1];
			end = marks.ends[1];
		}
		if(begin == end && begin == last_empty) {
			// the same empty match again: step over one byte so that the loop ends
			if(begin >= size) break;
			ret.append(text + pos,begin + 1 - pos);
			pos = begin + 1;
			continue;
		}
		ret.append(text + pos,begin - pos);
		ret.append(replacement);
		pos = end;
		if(begin == end) last_empty = end;
	}
	if(pos < size) ret.append(text + pos,size - pos);
	return ret;
}

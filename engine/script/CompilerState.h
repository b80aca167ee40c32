/* CompilerState: the working state of the script compiler while it walks a
 * source (InterpreterLoad.cpp, Compiler*.cpp): where it is, how deep, which
 * statement list, and the groups the declaration scan already measured.
 * None of it outlives a load or an added expression.
 */

#ifndef __VELMORA_COMPILER_STATE_H__
#define __VELMORA_COMPILER_STATE_H__

#include "base/Vector.h"

/* A step of the compiler with one caller (a form of statement, a token of
 * an expression), folded into it: the compiler walks them by the thousand
 * per load, and the calls would cost what one function did not.
 */
#define VELMORA_COMPILER_STEP inline __attribute__((always_inline))

/*
 */
struct CompilerState {
	
	// nesting of statement lists and expressions: deeper sources are
	// refused before the compiler's recursion exhausts the stack
	enum { MAX_NESTING = 1024 };
	int nesting = 0;
	// expressions being compiled: only the outermost looks for runs of
	// calls deeper than the limit
	int expression_nesting = 0;
	
	// the text being compiled and its offset in the preprocessed source,
	// so that positions inside cut-out bodies map back to file and line
	const char *text = nullptr;
	int text_offset = 0;
	
	// a text the compiler owns (the source or its copy of a statement), in
	// which a statement is ended in place while it is compiled; its end is
	// the terminating zero
	const char *owned = nullptr;
	const char *owned_end = nullptr;
	
	// the number of the statement list being compiled (each text the
	// compiler walks gets a new one), so that a place in one text is
	// never taken for the same address in another
	unsigned int list = 0;
	unsigned int lists = 0;
	unsigned int next_list();
	
	// the closed groups that the declaration scan of the statement list
	// being compiled stepped over, in text order: a group read again from
	// the same place ends where the scan found its end
	struct ScannedGroup {
		const char *begin;		// the opening character
		int length;				// to the closing one, included
	};
	Vector<ScannedGroup> *scanned_groups = nullptr;
	const char *scanned_text = nullptr;
	mutable int scanned_cursor = 0;		// the statements read the groups in order
	// a statement ended in place looks its groups up in the enclosing
	// list's scan, up to its own end: each level of a chain of headers
	// would otherwise keep the groups of the whole rest
	const char *scanned_end = nullptr;
	const char *inside = nullptr;
	void scanned_group(const char *begin,int length,const char *text);
	int find_scanned_group(const char *begin,char open) const;
	int find_scanned_group_at(const char *begin,char open) const;
	
	// braces open in the text, and the place errors are reported at
	int brace_depth = 0;
	int position = 0;
	
	// the constants of literals found by value instead of a scan; open
	// addressing over constant index + 1, covering the first
	// constant_indexed entries of the table
	Vector<int> constant_slots;
	int constant_indexed = 0;
	
	// class records in the scopes: while there is none, no lookup of a
	// plain name as a class walks them
	int class_records = 0;
};

#endif /* __VELMORA_COMPILER_STATE_H__ */

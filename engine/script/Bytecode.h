/* Bytecode: the instruction set of compiled scripts.
 *
 * A program is one flat array of 32-bit words; an address is a word index.
 * Each instruction is one opcode word followed by 0 to 3 operand words,
 * without padding. The numbers below are stored in compiled-script caches
 * and saved states: never renumber, only append. Changes to this file are
 * additive only, since the compiler and the machine both build on it.
 *
 * Operand kinds (in instruction order, see the table at the bottom):
 *   const   index into the interpreter's constants
 *   var     storage slot in the interpreter's variables (not a record id)
 *   swz     swizzle code: count in bits 0-5, one 6-bit index per component
 *   evar    extern variable binding index (registration order)
 *   efunc   extern function binding index
 *   eclass  extern class binding index (also the class id of bound values)
 *   array   array id   (namespace << 16 | array record index)
 *   class   class id   (namespace << 16 | class record index)
 *   member  variable id of a class member; the machine uses the low 16 bits
 *   func    function id (namespace << 16 | function record index)
 *   ns      namespace number
 *   count   argument count; -1: the arguments come from an array
 *   ctor, method   constructor / member function number in a class binding
 *   umethod user-array method number
 *   addr    code address (word index)
 */

#ifndef __VELMORA_BYTECODE_H__
#define __VELMORA_BYTECODE_H__

/*
 */
enum Opcode {
	OP_NOP = 0,			// -
	OP_PUSHX,			// -                   push x
	OP_PUSHY,			// -                   push y
	OP_PUSHC,			// const
	OP_PUSHV,			// var
	OP_PUSHVE,			// var                 i -> v[i]
	OP_PUSHVS,			// var, swz
	OP_PUSHEV,			// evar
	OP_PUSHEVE,			// evar                i -> e[i]
	OP_PUSHEVS,			// evar, swz
	OP_PUSHUAID = 10,	// array               push the array's number
	OP_PUSHUAV,			// array               k -> array[k]
	OP_PUSHUAVV,		// array, var          push array[var]
	OP_PUSHUAVE,		// array               i k -> array[k][i]
	OP_PUSHUAVS,		// array, swz          k -> swizzle of array[k]
	OP_PUSHUC,			// class               o -> s o
	OP_PUSHUCV,			// class, member       o -> o.member
	OP_PUSHUCVE,		// class, member       o i -> o.member[i]
	OP_PUSHUCVS,		// class, member, swz  o -> swizzle of o.member
	OP_PUSHUCAV,		// class, array        o i -> o.array[i]
	OP_PUSHUCC = 20,	// class               push this
	OP_POP,				// -                   a ->
	OP_POPX,			// -                   a -> ; x = a
	OP_POPY,			// -                   a -> ; y = a
	OP_POPV,			// var                 a -> ; v = a
	OP_POPVE,			// var                 a i -> ; v[i] = a
	OP_POPVS,			// var, swz            a -> ; swizzle of v = a
	OP_POPUAID,			// array               n -> ; the name denotes array n
	OP_POPUAV,			// array               a k -> ; array[k] = a
	OP_POPUAVV,			// array, var          a -> ; array[var] = a
	OP_POPUAVE = 30,	// array               a i k -> ; array[k][i] = a
	OP_POPUAVS,			// array, swz          a k -> ; swizzle of array[k] = a
	OP_POPUC,			// class               s o -> o
	OP_CALL,			// addr
	OP_CALLF,			// func
	OP_CALLFD,			// ns, count           args name -> result
	OP_CALLFT,			// ns, count           args name ->   (script thread)
	OP_CALLEF,			// efunc               args -> result
	OP_CALLUAC,			// array               n ->
	OP_CALLUAF,			// array, umethod
	OP_CALLUCC = 40,	// class, count        args -> o
	OP_CALLUCF,			// class, func, count  o args -> s o result
	OP_CALLUCFC,		// class, func         args -> result
	OP_CALLECC,			// eclass, ctor        args -> o
	OP_CALLECF,			// eclass, method      args o -> result
	OP_CALLCCD,			// ns, count           args name -> o
	OP_CALLCFD,			// count               args name o -> result
	OP_CALLCD,			// -                   o ->   (delete)
	OP_INV,				// -                   logical not
	OP_ONE,				// -                   bitwise complement
	OP_NEG = 50,		// -
	OP_INC,				// -
	OP_DEC,				// -
	OP_INCV,			// var
	OP_DECV,			// var
	OP_MUL,				// -                   a b -> a * b
	OP_DIV,				// -
	OP_MOD,				// -
	OP_ADD,				// -
	OP_SUB,				// -
	OP_SHL = 60,		// -
	OP_SHR,				// -
	OP_EQ,				// -
	OP_NE,				// -
	OP_LE,				// -
	OP_GE,				// -
	OP_LT,				// -
	OP_GT,				// -
	OP_BAND,			// -
	OP_BXOR,			// -
	OP_BOR = 70,		// -
	OP_JMP,				// addr
	OP_JZ,				// addr                a ->
	OP_JNZ,				// addr                a ->
	OP_JEQ,				// addr                a b ->
	OP_JNE,				// addr
	OP_JLE,				// addr
	OP_JGE,				// addr
	OP_JLT,				// addr
	OP_JGT,				// addr
	OP_GOTO = 80,		// addr
	OP_GOTOD,			// -                   name ->
	OP_YIELD,			// func
	OP_WAIT,			// -
	OP_RET,				// -
	OP_SWITCH,			// ns, var, addr
	OP_FORLC,			// var, var, addr      jump when a >= b
	OP_FORLS,			// var, var, addr      a += b; jump
	OP_FOREI,			// array, var, addr
	OP_FORES,			// array, var, addr
	OP_FOREKI = 90,		// array, var, addr
	OP_FOREKS,			// array, var, addr
	OP_BREAK,			// ns                  breakpoint marker
	NUM_OPCODES,		// 93
};

/* Operand words that follow each opcode.
 */
static const unsigned char BYTECODE_SIZES[NUM_OPCODES] = {
	0, 0, 0, 1, 1, 1, 2, 1, 1, 2,	// 0-9
	1, 1, 2, 1, 2, 1, 2, 2, 3, 2,	// 10-19
	1, 0, 0, 0, 1, 1, 2, 1, 1, 2,	// 20-29
	1, 2, 1, 1, 1, 2, 2, 1, 1, 2,	// 30-39
	2, 3, 2, 2, 2, 2, 1, 0, 0, 0,	// 40-49
	0, 0, 0, 1, 1, 0, 0, 0, 0, 0,	// 50-59
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0,	// 60-69
	0, 1, 1, 1, 1, 1, 1, 1, 1, 1,	// 70-79
	1, 0, 1, 0, 0, 3, 3, 3, 3, 3,	// 80-89
	3, 3, 1,						// 90-92
};

/* Operand words of an opcode, -1 for an invalid one (negative included).
 */
inline int bytecodeSize(int opcode) {
	if((unsigned int)opcode >= (unsigned int)NUM_OPCODES) return -1;
	return BYTECODE_SIZES[opcode];
}

/* Declaration ids: namespace number in the upper 16 bits (unsigned), record
 * index in the lower 16 bits; -1 means none.
 */
inline int bytecodeMakeID(int ns,int index) {
	return (int)(((unsigned int)ns << 16) | ((unsigned int)index & 0xffffu));
}
inline int bytecodeNameSpace(int id) {
	return (int)((unsigned int)id >> 16);
}
inline int bytecodeIndex(int id) {
	return (int)((unsigned int)id & 0xffffu);
}

/* Swizzle code of count components (each an index below 64).
 */
inline int bytecodeMakeSwizzle(const int *components,int count) {
	unsigned int code = (unsigned int)count & 0x3fu;
	for(int i = 0; i < count; i++) {
		code |= ((unsigned int)components[i] & 0x3fu) << (6 + i * 6);
	}
	return (int)code;
}

#endif /* __VELMORA_BYTECODE_H__ */

/* Stream: the engine's abstract byte stream.
 *
 * Kinds of stream supply isOpened, read and write; everything else is built on
 * them: typed values and arrays (host order, which is little-endian, and Big
 * forms that reverse the bytes of each value), length-prefixed strings, text
 * lines, tokens and formatted text. Every operation is const: a stream keeps
 * its mutable state behind a pointer it owns.
 *
 * The parameterless readLine, readString and readToken return a process-wide
 * 4096-byte buffer, valid until the next call of the same kind, and throw a
 * const char * message on failure.
 */

#ifndef __VELMORA_STREAM_H__
#define __VELMORA_STREAM_H__

#include "base/Base.h"

// the engine's one-byte readers are named getc
#ifdef getc
	#undef getc
#endif

// readInt, writeInt, readIntArray, writeIntArray; with a suffix, readIntBig, ... readIntArrayBig
#define VELMORA_STREAM_FORM(NAME,SUFFIX,TYPE) \
	TYPE read ## NAME ## SUFFIX() const; \
	int write ## NAME ## SUFFIX(TYPE value) const; \
	int read ## NAME ## Array ## SUFFIX(TYPE *values,int count) const; \
	int write ## NAME ## Array ## SUFFIX(const TYPE *values,int count) const;

#define VELMORA_STREAM_TYPE(NAME,TYPE) \
	VELMORA_STREAM_FORM(NAME,,TYPE)

#define VELMORA_STREAM_TYPE_ORDER(NAME,TYPE) \
	VELMORA_STREAM_FORM(NAME,,TYPE) \
	VELMORA_STREAM_FORM(NAME,Big,TYPE) \
	VELMORA_STREAM_FORM(NAME,Little,TYPE)

/*
 */
class Stream {
	public:
		
		Stream() { }
		virtual ~Stream();
		
		virtual int isOpened() const = 0;
		
		// returns the number of whole items transferred
		virtual int read(void *data,unsigned int size,unsigned int count) const = 0;
		virtual int write(const void *data,unsigned int size,unsigned int count) const = 0;
		
		// typed values: readInt, writeInt, readIntArray, writeIntArray and their kin;
		// array forms with a negative count refuse it, a count of 0 succeeds
		VELMORA_STREAM_TYPE(Char,char)
		VELMORA_STREAM_TYPE(UChar,unsigned char)
		VELMORA_STREAM_TYPE_ORDER(Short,short)
		VELMORA_STREAM_TYPE_ORDER(UShort,unsigned short)
		VELMORA_STREAM_TYPE_ORDER(Int,int)
		VELMORA_STREAM_TYPE_ORDER(UInt,unsigned int)
		VELMORA_STREAM_TYPE_ORDER(Float,float)
		VELMORA_STREAM_TYPE_ORDER(Double,double)
		
		// int32 length (terminator included), then the characters and the NUL
		int writeString(const char *str) const;
		int readString(char *str,int size) const;
		const char *readString() const;
		
		// one line with its newline, carriage returns dropped; returns the characters stored
		int readLine(char *str,int size) const;
		const char *readLine() const;
		
		// one blank-separated or double-quoted token; returns the characters stored
		int readToken(char *str,int size) const;
		const char *readToken() const;
		
		int puts(const char *str) const;
		int printf(const char *format,...) const VELMORA_PRINTF(2,3);
		
		enum {
			TEXT_BUFFER_SIZE = 4096,
		};
		
	protected:
		
		// a stream's state is its owner's: kinds of stream decide how they copy
		Stream(const Stream&) { }
		Stream &operator=(const Stream&) { return *this; }
};

#undef VELMORA_STREAM_FORM
#undef VELMORA_STREAM_TYPE
#undef VELMORA_STREAM_TYPE_ORDER

#endif /* __VELMORA_STREAM_H__ */

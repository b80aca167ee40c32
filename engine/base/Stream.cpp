/* Stream: typed values, strings, lines, tokens and formatted text over the
 * three operations of each kind of stream.
 */

#include <stdio.h>
#include <string.h>

#include "base/NumberLocale.h"
#include "base/Parser.h"
#include "base/Stream.h"

// the plain and Little forms are host order, which must be the stored little-endian order
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,"streams store little-endian values in host order");

/*
 */
namespace {
	
	template <class T> inline T reverse_bytes(T value) {
		unsigned char src[sizeof(T)];
		unsigned char dest[sizeof(T)];
		memcpy(src,&value,sizeof(T));
		for(unsigned int i = 0; i < sizeof(T); i++) {
			dest[i] = src[sizeof(T) - 1 - i];
		}
		memcpy(&value,dest,sizeof(T));
		return value;
	}
	
	inline int is_token_blank(unsigned char c) {
		return (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0');
	}
	
	char read_line_buffer[Stream::TEXT_BUFFER_SIZE];
	char read_string_buffer[Stream::TEXT_BUFFER_SIZE];
	char read_token_buffer[Stream::TEXT_BUFFER_SIZE];
}

/*
 */
Stream::~Stream() {
	
}

/******************************************************************************\
*
* Typed values
*
\******************************************************************************/

/* Single-value readers zero the value first, so bytes the stream could not
 * supply read as 0. Array readers refuse a negative count.
 */
#define VELMORA_STREAM_HOST(NAME,SUFFIX,TYPE) \
TYPE Stream::read ## NAME ## SUFFIX() const { \
	TYPE value; \
	memset(&value,0,sizeof(TYPE)); \
	read(&value,sizeof(TYPE),1); \
	return value; \
} \
int Stream::write ## NAME ## SUFFIX(TYPE value) const { \
	return (write(&value,sizeof(TYPE),1) == 1); \
} \
int Stream::read ## NAME ## Array ## SUFFIX(TYPE *values,int count) const { \
	if(count < 0) return 0; \
	if(count == 0) return 1; \
	return (read(values,sizeof(TYPE),(unsigned int)count) == count); \
} \
int Stream::write ## NAME ## Array ## SUFFIX(const TYPE *values,int count) const { \
	if(count <= 0) return 1; \
	return (write(values,sizeof(TYPE),(unsigned int)count) == count); \
}

#define VELMORA_STREAM_BIG(NAME,TYPE) \
TYPE Stream::read ## NAME ## Big() const { \
	TYPE value; \
	memset(&value,0,sizeof(TYPE)); \
	read(&value,sizeof(TYPE),1); \
	return reverse_bytes(value); \
} \
int Stream::write ## NAME ## Big(TYPE value) const { \
	TYPE swapped = reverse_bytes(value); \
	return (write(&swapped,sizeof(TYPE),1) == 1); \
} \
int Stream::read ## NAME ## ArrayBig(TYPE *values,int count) const { \
	if(count < 0) return 0; \
	if(count == 0) return 1; \
	int ret = read(values,sizeof(TYPE),(unsigned int)count); \
	for(int i = 0; i < count; i++) { \
		values[i] = reverse_bytes(values[i]); \
	} \
	return (ret == count); \
} \
int Stream::write ## NAME ## ArrayBig(const TYPE *values,int count) const { \
	for(int i = 0; i < count; i++) { \
		TYPE swapped = reverse_bytes(values[i]); \
		if(write(&swapped,sizeof(TYPE),1) != 1) return 0; \
	} \
	return 1; \
}

#define VELMORA_STREAM_ORDER(NAME,TYPE) \
	VELMORA_STREAM_HOST(NAME,,TYPE) \
	VELMORA_STREAM_HOST(NAME,Little,TYPE) \
	VELMORA_STREAM_BIG(NAME,TYPE)

VELMORA_STREAM_HOST(Char,,char)
VELMORA_STREAM_HOST(UChar,,unsigned char)
VELMORA_STREAM_ORDER(Short,short)
VELMORA_STREAM_ORDER(UShort,unsigned short)
VELMORA_STREAM_ORDER(Int,int)
VELMORA_STREAM_ORDER(UInt,unsigned int)
VELMORA_STREAM_ORDER(Float,float)
VELMORA_STREAM_ORDER(Double,double)

#undef VELMORA_STREAM_HOST
#undef VELMORA_STREAM_BIG
#undef VELMORA_STREAM_ORDER

/******************************************************************************\
*
* Strings
*
\******************************************************************************/

/*
 */
int Stream::writeString(const char *str) const {
	if(str == nullptr) str = "";
	size_t length = strlen(str) + 1;
	if(length > 0x7fffffffu) return 0;
	int size = (int)length;
	if(write(&size,sizeof(int),1) != 1) return 0;
	return (write(str,1,(unsigned int)size) == size);
}

/* The stored length is checked against the destination before anything is read
 * into it, and the stored bytes must end with their terminator: a bad length
 * leaves the stream just after it, and a failed read leaves an empty string.
 */
int Stream::readString(char *str,int size) const {
	if(str == nullptr || size < 1) return 0;
	str[0] = '\0';
	int length = 0;
	if(read(&length,sizeof(int),1) != 1) return 0;
	if(length < 1 || length > size) return 0;
	if(read(str,1,(unsigned int)length) != length || str[length - 1] != '\0') {
		str[0] = '\0';
		return 0;
	}
	return 1;
}

const char *Stream::readString() const {
	if(readString(read_string_buffer,TEXT_BUFFER_SIZE) == 0) throw "Stream::readString(): can't read binary string\n";
	return read_string_buffer;
}

/******************************************************************************\
*
* Lines and tokens
*
\******************************************************************************/

/*
 */
int Stream::readLine(char *str,int size) const {
	if(str == nullptr || size < 1) return 0;
	int length = 0;
	unsigned char c;
	while(length < size - 1) {
		if(read(&c,1,1) != 1) break;
		if(c == '\r') continue;
		str[length++] = (char)c;
		if(c == '\n') break;
	}
	str[length] = '\0';
	return length;
}

const char *Stream::readLine() const {
	if(readLine(read_line_buffer,TEXT_BUFFER_SIZE) == 0) throw "Stream::readLine(): can't read line\n";
	return read_line_buffer;
}

/* A quoted token ends at a quote that no backslash escapes (one after an
 * escaped backslash ends it); escapes are kept as they are. A token longer
 * than the buffer ends there and its rest stays in the stream.
 */
int Stream::readToken(char *str,int size) const {
	if(str == nullptr || size <= 0) return 0;
	str[0] = '\0';
	unsigned char c;
	do {
		if(read(&c,1,1) != 1) return 0;
	} while(is_token_blank(c));
	int length = 0;
	if(c == '"') {
		while(length < size - 1) {
			if(read(&c,1,1) != 1) break;
			if(c == '"' && Parser::isEscaped(str,str + length) == 0) break;
			str[length++] = (char)c;
		}
	} else if(size > 1) {
		str[length++] = (char)c;
		while(length < size - 1) {
			if(read(&c,1,1) != 1) break;
			if(is_token_blank(c)) break;
			str[length++] = (char)c;
		}
	}
	str[length] = '\0';
	return length;
}

const char *Stream::readToken() const {
	if(readToken(read_token_buffer,TEXT_BUFFER_SIZE) == 0) throw "Stream::readToken(): can't read token\n";
	return read_token_buffer;
}

/******************************************************************************\
*
* Text
*
\******************************************************************************/

/*
 */
int Stream::puts(const char *str) const {
	if(str == nullptr) return 0;
	size_t length = strlen(str);
	if(length == 0) return 1;
	if(length > 0x7fffffffu) return 0;
	return (write(str,1,(unsigned int)length) == (int)length);
}

int Stream::printf(const char *format,...) const {
	char buffer[TEXT_BUFFER_SIZE];
	va_list args;
	va_start(args,format);
	// numbers with a point whatever locale the host has set
	int ret = NumberLocale::vsnprintf(buffer,sizeof(buffer),format,args);
	va_end(args);
	if(ret < 0) return 0;
	return puts(buffer);
}

/* String and StringStack.
 *
 * Sections:
 *   storage      construction, growth, assignment, appending, removing
 *   search       find, rfind, case, comparisons, concatenation
 *   format       the engine's own printf and scanf, atoi, atof
 *   paths        substr, dirname, basename, pathname, relname, extension, ...
 *   escapes      replace, addslashes, stripslashes
 *   utf8         UTF-8 decoding and encoding
 *   match        wildcard matching
 *   stack        StringStack
 */

#include <string.h>
#include <stdio.h>
#include <math.h>

#include "base/Memory.h"
#include "base/Log.h"
#include "base/NumberLocale.h"
#include "base/String.h"

const String String::null;

namespace {

// one conversion of the formatter and one token of the parser fit here
enum {
	SCRATCH_SIZE = 1024,
	MAX_TOKEN = SCRATCH_SIZE - 1,
	MAX_CONVERSION = 32,
};

inline int is_space(char c) {
	return (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

inline int is_digit(char c) {
	return (c >= '0' && c <= '9');
}

inline char to_lower(char c) {
	return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

inline char to_upper(char c) {
	return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

// bytes of the UTF-8 character at s, without the terminator of a cut sequence
int utf8_char_size(const char *s) {
	unsigned char c = (unsigned char)s[0];
	if(c == 0) return 0;
	int n = (c >= 0xe0) ? 3 : (c >= 0xc0) ? 2 : 1;
	for(int i = 1; i < n; i++) {
		if(s[i] == 0) return i;
	}
	return n;
}

} // namespace

/******************************************************************************\
*
* storage
*
\******************************************************************************/

/*
 */
String::String(const char *s) : length(0), capacity(CAPACITY), data(stack_data) {
	stack_data[0] = '\0';
	append(s);
}

String::String(const String &s) : length(0), capacity(CAPACITY), data(stack_data) {
	stack_data[0] = '\0';
	append(s);
}

String::String(String &&s) : length(0), capacity(CAPACITY), data(stack_data) {
	stack_data[0] = '\0';
	do_move(s);
}

/*
 */
void String::clear() {
	length = 0;
	data[0] = '\0';
}

void String::destroy() {
	if(capacity & DYNAMIC_FLAG) Memory::deallocate(data);
	length = 0;
	capacity = CAPACITY;
	data = stack_data;
	data[0] = '\0';
}

/*
 */
void String::reserve(int size) {
	if(size < 0 || (unsigned int)size < (capacity & CAPACITY_MASK)) return;
	unsigned int new_capacity = (size >= 0x3fffffff) ? (unsigned int)CAPACITY_MASK : (unsigned int)size * 2 + 1;
	char *new_data = (char*)Memory::allocate(new_capacity);
	do_memcpy(new_data,data,length + 1);
	if(capacity & DYNAMIC_FLAG) Memory::deallocate(data);
	data = new_data;
	capacity = new_capacity | DYNAMIC_FLAG;
}

void String::allocate(int size) {
	if(size < 0 || (unsigned int)size < (capacity & CAPACITY_MASK)) return;
	if(size == CAPACITY_MASK) Log::fatal("String::allocate(): %d bytes is too long\n",size);
	unsigned int new_capacity = (unsigned int)size + 1;
	char *new_data = (char*)Memory::allocate(new_capacity);
	do_memcpy(new_data,data,length + 1);
	if(capacity & DYNAMIC_FLAG) Memory::deallocate(data);
	data = new_data;
	capacity = new_capacity | DYNAMIC_FLAG;
}

/*
 */
String &String::operator=(const char *s) {
	if(s == data) return *this;
	if(s == nullptr) {
		clear();
		return *this;
	}
	do_copy(s,(int)strlen(s));
	return *this;
}

String &String::operator=(const String &s) {
	if(this == &s) return *this;
	do_copy(s.data,s.length);
	return *this;
}

String &String::operator=(String &&s) {
	if(this == &s) return *this;
	do_move(s);
	return *this;
}

/*
 */
String &String::operator+=(char c) {
	do_append(length,&c,1);
	return *this;
}

String &String::operator+=(const char *s) {
	append(s);
	return *this;
}

String &String::operator+=(const String &s) {
	append(s);
	return *this;
}

/*
 */
void String::append(char c) {
	do_append(length,&c,1);
}

void String::append(const char *s,int len) {
	if(s == nullptr) return;
	if(len == -1) len = (int)strlen(s);
	// the common case: other text at the end, into room that is there
	if(len > 0 && (unsigned int)len < (capacity & CAPACITY_MASK) - (unsigned int)length && (s < data || s > data + length)) {
		memcpy(data + length,s,(size_t)len);
		length += len;
		data[length] = '\0';
		return;
	}
	do_append(length,s,len);
}

void String::append(const String &s,int len) {
	if(len == -1 || len > s.length) len = s.length;
	do_append(length,s.data,len);
}

void String::append(int pos,char c) {
	do_append(pos,&c,1);
}

void String::append(int pos,const char *s,int len) {
	if(s == nullptr) return;
	if(len == -1) len = (int)strlen(s);
	do_append(pos,s,len);
}

void String::append(int pos,const String &s,int len) {
	if(len == -1 || len > s.length) len = s.length;
	do_append(pos,s.data,len);
}

/*
 */
void String::remove() {
	if(length == 0) return;
	data[--length] = '\0';
}

void String::remove(int pos,int len) {
	if(len <= 0) return;
	do_memcpy(data + pos,data + pos + len,length - pos - len);
	length -= len;
	data[length] = '\0';
}

/*
 */
void String::do_append(int pos,const char *s,int len) {
	if(len <= 0) return;
	if(len > CAPACITY_MASK - 1 - length) Log::fatal("String::do_append(): %d bytes is too long\n",len);
	int new_length = length + len;
	if((unsigned int)new_length < (capacity & CAPACITY_MASK)) {
		// the source may lie in our own text: the part of it at or after pos
		// moves up with the tail, the part before pos stays where it is
		int head = len;
		if(s >= data && s <= data + length) {
			head = pos - (int)(s - data);
			if(head < 0) head = 0;
			else if(head > len) head = len;
		}
		do_memcpy(data + pos + len,data + pos,length - pos);
		do_memcpy(data + pos,s,head);
		do_memcpy(data + pos + head,s + head + len,len - head);
	} else {
		unsigned int new_capacity = (new_length >= 0x3fffffff) ? (unsigned int)CAPACITY_MASK : (unsigned int)new_length * 2 + 1;
		char *new_data = (char*)Memory::allocate(new_capacity);
		do_memcpy(new_data,data,pos);
		do_memcpy(new_data + pos,s,len);
		do_memcpy(new_data + pos + len,data + pos,length - pos);
		if(capacity & DYNAMIC_FLAG) Memory::deallocate(data);
		data = new_data;
		capacity = new_capacity | DYNAMIC_FLAG;
	}
	length = new_length;
	data[length] = '\0';
}

void String::do_copy(const char *s,int len) {
	if(len < 0) len = 0;
	if((unsigned int)len < (capacity & CAPACITY_MASK)) {
		do_memcpy(data,s,len);
	} else {
		if(len >= CAPACITY_MASK) Log::fatal("String::do_copy(): %d bytes is too long\n",len);
		unsigned int new_capacity = (len >= 0x3fffffff) ? (unsigned int)CAPACITY_MASK : (unsigned int)len * 2 + 1;
		char *new_data = (char*)Memory::allocate(new_capacity);
		do_memcpy(new_data,s,len);
		if(capacity & DYNAMIC_FLAG) Memory::deallocate(data);
		data = new_data;
		capacity = new_capacity | DYNAMIC_FLAG;
	}
	length = len;
	data[length] = '\0';
}

// takes a heap text over and leaves the source empty on its inner buffer;
// an inner text is copied, the source keeps it
void String::do_move(String &s) {
	if((s.capacity & DYNAMIC_FLAG) == 0) {
		do_copy(s.data,s.length);
		return;
	}
	if(capacity & DYNAMIC_FLAG) Memory::deallocate(data);
	data = s.data;
	capacity = s.capacity;
	length = s.length;
	s.data = s.stack_data;
	s.capacity = CAPACITY;
	s.length = 0;
	s.data[0] = '\0';
}

void String::do_memcpy(char *dest,const char *src,int size) {
	if(size <= 0 || dest == src) return;
	// memmove copies backwards exactly when the destination lies above an
	// overlapping source, which is the order this copy needs
	memmove(dest,src,(size_t)size);
}

/******************************************************************************\
*
* search
*
\******************************************************************************/

/*
 */
int String::find(char c) const {
	for(int i = 0; i < length; i++) {
		if(data[i] == c) return i;
	}
	return -1;
}

int String::find(const char *s) const {
	if(s == nullptr) return -1;
	size_t len = strlen(s);
	for(int i = 0; i < length; i++) {
		if(strncmp(data + i,s,len) == 0) return i;
	}
	return -1;
}

int String::find(const String &s) const {
	return find(s.data);
}

int String::rfind(char c) const {
	for(int i = length - 1; i >= 0; i--) {
		if(data[i] == c) return i;
	}
	return -1;
}

int String::rfind(const char *s) const {
	if(s == nullptr) return -1;
	size_t len = strlen(s);
	for(int i = length - 1; i >= 0; i--) {
		if(strncmp(data + i,s,len) == 0) return i;
	}
	return -1;
}

int String::rfind(const String &s) const {
	return rfind(s.data);
}

/*
 */
void String::lower() {
	for(int i = 0; i < length; i++) data[i] = to_lower(data[i]);
}

void String::upper() {
	for(int i = 0; i < length; i++) data[i] = to_upper(data[i]);
}

StringStack String::lower(const char *s) {
	StringStack ret(s);
	ret.lower();
	return ret;
}

StringStack String::upper(const char *s) {
	StringStack ret(s);
	ret.upper();
	return ret;
}

/*
 */
int operator==(const String &s0,const char *s1) { return s1 != nullptr && strcmp(s0.get(),s1) == 0; }
int operator==(const char *s0,const String &s1) { return s0 != nullptr && strcmp(s0,s1.get()) == 0; }
int operator!=(const String &s0,const String &s1) { return strcmp(s0.get(),s1.get()) != 0; }
int operator!=(const String &s0,const char *s1) { return s1 != nullptr && strcmp(s0.get(),s1) != 0; }
int operator!=(const char *s0,const String &s1) { return s0 != nullptr && strcmp(s0,s1.get()) != 0; }
int operator<(const String &s0,const char *s1) { return s1 != nullptr && strcmp(s0.get(),s1) < 0; }
int operator<(const char *s0,const String &s1) { return s0 != nullptr && strcmp(s0,s1.get()) < 0; }
int operator>(const String &s0,const String &s1) { return strcmp(s0.get(),s1.get()) > 0; }
int operator>(const String &s0,const char *s1) { return s1 != nullptr && strcmp(s0.get(),s1) > 0; }
int operator>(const char *s0,const String &s1) { return s0 != nullptr && strcmp(s0,s1.get()) > 0; }
int operator<=(const String &s0,const String &s1) { return strcmp(s0.get(),s1.get()) <= 0; }
int operator<=(const String &s0,const char *s1) { return s1 != nullptr && strcmp(s0.get(),s1) <= 0; }
int operator<=(const char *s0,const String &s1) { return s0 != nullptr && strcmp(s0,s1.get()) <= 0; }
int operator>=(const String &s0,const String &s1) { return strcmp(s0.get(),s1.get()) >= 0; }
int operator>=(const String &s0,const char *s1) { return s1 != nullptr && strcmp(s0.get(),s1) >= 0; }
int operator>=(const char *s0,const String &s1) { return s0 != nullptr && strcmp(s0,s1.get()) >= 0; }

/*
 */
String operator+(const String &s0,const String &s1) {
	String ret(s0);
	ret.append(s1);
	return ret;
}

String operator+(const String &s0,const char *s1) {
	String ret(s0);
	ret.append(s1);
	return ret;
}

String operator+(const char *s0,const String &s1) {
	String ret(s0);
	ret.append(s1);
	return ret;
}

/******************************************************************************\
*
* format
*
\******************************************************************************/

/* The formatter passes each conversion to the C library through a bounded
 * scratch buffer, so a huge width or precision is cut at 1023 characters.
 * Floats are written with a point whatever locale the host has set.
 * A conversion with more than MAX_CONVERSION flag and width bytes, an unsupported
 * conversion character, or a format that ends inside a conversion (a lone '%'
 * or '%' and flags at the very end) stops the output there: nothing of the
 * unfinished conversion is emitted.
 */
int String::printf(const char *format,...) {
	va_list args;
	va_start(args,format);
	int ret = vprintf(format,args);
	va_end(args);
	return ret;
}

int String::vprintf(const char *format,va_list args) {
	clear();
	if(format == nullptr) return 0;
	char conversion[MAX_CONVERSION + 4];
	char scratch[SCRATCH_SIZE];
	// the thread switches to the C locale once, at the first float
	NumberLocale point(0);
	const char *s = format;
	while(*s) {
		if(*s != '%') {
			const char *begin = s;
			while(*s && *s != '%') s++;
			append(begin,(int)(s - begin));
			continue;
		}
		int len = 0;
		conversion[len++] = *s++;
		while(*s && strchr("0123456789.-#",*s)) {
			if(len > MAX_CONVERSION) return length;
			conversion[len++] = *s++;
		}
		char c = *s;
		if(c == '\0') return length;
		conversion[len++] = c;
		conversion[len] = '\0';
		s++;
		int ret = -1;
		if(strchr("cdiouxX",c)) {
			ret = ::snprintf(scratch,sizeof(scratch),conversion,va_arg(args,int));
		} else if(strchr("fgGeE",c)) {
			point.enter();
			ret = ::snprintf(scratch,sizeof(scratch),conversion,va_arg(args,double));
		} else if(c == 'p') {
			ret = ::snprintf(scratch,sizeof(scratch),conversion,va_arg(args,void*));
		} else if(c == 's') {
			append(va_arg(args,const char*));
			continue;
		} else if(c == '%') {
			append('%');
			continue;
		} else {
			return length;
		}
		if(ret < 0) continue;
		append(scratch,(ret < MAX_TOKEN) ? ret : (int)MAX_TOKEN);
	}
	return length;
}

/*
 */
StringStack String::format(const char *format,...) {
	StringStack ret;
	va_list args;
	va_start(args,format);
	ret.vprintf(format,args);
	va_end(args);
	return ret;
}

StringStack String::vformat(const char *format,va_list args) {
	StringStack ret;
	ret.vprintf(format,args);
	return ret;
}

/* The parser takes an optional decimal width between '%' and the conversion
 * character, as in "%63s": it bounds the bytes read for that conversion.
 * Without a width a token is cut at 1023 bytes, so a "%s" destination needs
 * room for 1024 bytes, or the format must give a width one less than its size.
 * Bytes of a token past the limit stay in the text for the rest of the format.
 */
int String::scanf(const char *format,...) {
	va_list args;
	va_start(args,format);
	int ret = vscanf(format,args);
	va_end(args);
	return ret;
}

int String::vscanf(const char *format,va_list args) {
	if(format == nullptr || length == 0) return 0;
	int ret = 0;
	const char *f = format;
	const char *t = data;
	char token[SCRATCH_SIZE];
	while(1) {
		while(is_space(*f)) f++;
		while(is_space(*t)) t++;
		if(*f == '\0' || *t == '\0') break;
		if(*f == '%') {
			f++;
			int width = 0;
			while(is_digit(*f)) {
				if(width < SCRATCH_SIZE) width = width * 10 + (*f - '0');
				f++;
			}
			if(width <= 0 || width > MAX_TOKEN) width = MAX_TOKEN;
			char c = *f;
			if(c == '\0') break;
			f++;
			if(c == 'c' || c == 'C') {
				*va_arg(args,char*) = *t++;
				ret++;
				continue;
			}
			if(strchr("dDiIxXfFgGeEsS",c) == nullptr) break;
			// the token ends at white space, at the format byte after the conversion or at the end
			char end = *f;
			int len = 0;
			while(len < width && t[len] && !is_space(t[len]) && (end == '\0' || t[len] != end)) len++;
			if(c == 's' || c == 'S') {
				char *dest = va_arg(args,char*);
				memcpy(dest,t,len);
				dest[len] = '\0';
				ret++;
			} else {
				memcpy(token,t,len);
				token[len] = '\0';
				if(c == 'd' || c == 'D' || c == 'i' || c == 'I') {
					*va_arg(args,int*) = String::atoi(token);
					ret++;
				} else if(c == 'x' || c == 'X') {
					unsigned int value = 0;
					int *dest = va_arg(args,int*);
					if(::sscanf(token,"%x",&value) == 1) {
						*dest = (int)value;
						ret++;
					}
				} else {
					*va_arg(args,float*) = String::atof(token);
					ret++;
				}
			}
			t += len;
			continue;
		}
		// a run of literal bytes must match the text
		while(*f && !is_space(*f) && *f != '%') {
			if(*f != *t) return ret;
			f++;
			t++;
		}
	}
	return ret;
}

/* Integer arithmetic is unsigned so that an overlong number wraps instead of
 * overflowing.
 */
int String::atoi(const char *s) {
	if(s == nullptr) return 0;
	while(*s == ' ' || *s == '\t') s++;
	int sign = 1;
	if(*s == '+') s++;
	else if(*s == '-') {
		sign = -1;
		s++;
	}
	unsigned int value = 0;
	if(s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
		s += 2;
		while(1) {
			char c = *s++;
			if(c >= '0' && c <= '9') value = value * 16 + (unsigned int)(c - '0');
			else if(c >= 'a' && c <= 'f') value = value * 16 + (unsigned int)(c - 'a' + 10);
			else if(c >= 'A' && c <= 'F') value = value * 16 + (unsigned int)(c - 'A' + 10);
			else break;
		}
	} else {
		while(is_digit(*s)) value = value * 10 + (unsigned int)(*s++ - '0');
	}
	if(sign < 0) value = 0u - value;
	return (int)value;
}

/* The formatter writes an infinity as "inf" and a NaN as "nan", or "INF" and
 * "NAN" under "%G" and "%E", so those words read back as what was written;
 * other spellings, and a word that only begins with one ("info"), are no
 * number.
 */
static int atof_word(const char *s,const char *word) {
	int lower = 1,upper = 1,i = 0;
	// stops at the first byte that differs, so never reads past the text's end
	for(; word[i] && (lower | upper); i++) {
		lower &= (s[i] == word[i]);
		upper &= (s[i] == to_upper(word[i]));
	}
	if((lower | upper) == 0) return 0;
	char c = s[i];
	if(is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return 0;
	return lower | upper;
}

/* Digits beyond any float's range are counted rather than multiplied in, so
 * that an overlong run of digits under a negative exponent ("1000...0e-5000")
 * keeps its value instead of turning into infinity times zero.
 */
float String::atof(const char *s) {
	if(s == nullptr) return 0.0f;
	while(*s == ' ' || *s == '\t') s++;
	long double sign = 1.0L;
	if(*s == '+') s++;
	else if(*s == '-') {
		sign = -1.0L;
		s++;
	}
	if(is_digit(*s) == 0) {
		if(atof_word(s,"inf")) return (float)(sign * HUGE_VALL);
		if(atof_word(s,"nan")) return (sign < 0.0L) ? -NAN : NAN;
	}
	// up to 18 digits the sum is exact in an integer as it is in a long double
	unsigned long long whole = 0;
	for(int i = 0; i < 18 && is_digit(*s); i++) whole = whole * 10 + (unsigned long long)(*s++ - '0');
	long double value = (long double)whole;
	int scale = 0;
	while(is_digit(*s)) {
		if(value < 1e4000L) value = value * 10.0L + (*s - '0');
		else if(scale < 100000) scale++;
		s++;
	}
	if(*s == '.') {
		s++;
		long double weight = 0.1L;
		while(is_digit(*s)) {
			value += (*s++ - '0') * weight;
			weight *= 0.1L;
		}
	}
	int exp = 0;
	if(*s == 'e' || *s == 'E') {
		s++;
		int exp_sign = 1;
		if(*s == '+') s++;
		else if(*s == '-') {
			exp_sign = -1;
			s++;
		}
		// far beyond the range of a float: stop counting before it overflows
		while(is_digit(*s)) {
			if(exp < 100000) exp = exp * 10 + (*s - '0');
			s++;
		}
		exp *= exp_sign;
	}
	exp += scale;
	// a zero stays zero even under a huge exponent
	if(exp != 0 && value != 0.0L) value *= powl(10.0L,(long double)exp);
	return (float)(value * sign);
}

/******************************************************************************\
*
* paths
*
\******************************************************************************/

/*
 */
StringStack String::substr(const char *s,int pos,int len) {
	StringStack ret;
	if(s == nullptr) s = "";
	long long size = (long long)strlen(s);
	long long count = (len == -1) ? size - pos : len;
	if(count <= 0) return ret;
	if(count >= MAX_TOKEN && count < CAPACITY_MASK) ret.allocate((int)count);
	long long begin = pos;
	long long end = begin + count;
	// blanks before the text, the covered part, blanks after it
	long long i = begin;
	for(; i < end && i < 0; i++) ret.append(' ');
	if(i < end && i < size) {
		long long stop = (end < size) ? end : size;
		ret.append(s + i,(int)(stop - i));
		i = stop;
	}
	for(; i < end; i++) ret.append(' ');
	return ret;
}

StringStack String::dirname(const char *path) {
	StringStack ret;
	if(path == nullptr) return ret;
	const char *slash = strrchr(path,'/');
	if(slash == nullptr) slash = strrchr(path,'\\');
	if(slash != nullptr) ret.append(path,(int)(slash - path) + 1);
	return ret;
}

StringStack String::basename(const char *path) {
	if(path == nullptr) return StringStack();
	const char *slash = strrchr(path,'/');
	if(slash == nullptr) slash = strrchr(path,'\\');
	if(slash != nullptr) return StringStack(slash + 1);
	return StringStack(path);
}

/* The directory part of a path with "./", "../" and doubled slashes resolved.
 * A ".." that follows another ".." stacks up instead of cancelling it.
 */
StringStack String::pathname(const char *path) {
	StringStack ret;
	if(path == nullptr) return ret;
	const char *s = path;
	while(*s) {
		if(*s == '/' && ret.size() > 0 && ret[ret.size() - 1] == '/') {
			s++;
			continue;
		}
		if(s[0] == '.' && s[1] == '/') {
			s += 2;
			continue;
		}
		if(s[0] == '.' && s[1] == '.' && s[2] == '/') {
			s += 3;
			int slashes = 0;
			for(int i = 0; i < ret.size(); i++) {
				if(ret[i] == '/') slashes++;
			}
			int size = ret.size();
			int last_is_up = (size == 3 || (size > 3 && ret[size - 4] == '/')) && strcmp(ret.get() + size - 3,"../") == 0;
			if(slashes >= 2 && last_is_up == 0) {
				int pos = size - 2;
				while(pos >= 0 && ret[pos] != '/') pos--;
				ret.remove(pos + 1,size - pos - 1);
			} else if(ret[0] != '/') {
				ret.append("../");
			}
			continue;
		}
		const char *slash = strchr(s,'/');
		if(slash == nullptr) break;
		ret.append(s,(int)(slash - s) + 1);
		s = slash + 1;
	}
	return ret;
}

StringStack String::absname(const char *path,const char *name) {
	StringStack ret(path);
	ret.append(name);
	return ret;
}

StringStack String::relname(const char *base,const char *path) {
	if(base == nullptr || path == nullptr) return StringStack(path);
	// both paths are cut at the same place: the last '/' of their common prefix,
	// so "a/bc/x" against "a/b/y" keeps "b/" instead of taking it for shared
	int cut = -1;
	for(int i = 0; base[i] && base[i] == path[i]; i++) {
		if(base[i] == '/') cut = i;
	}
	if(cut == -1) return StringStack(path);
	StringStack ret;
	for(const char *s = base + cut + 1; *s; s++) {
		if(*s == '/') ret.append("../");
	}
	ret.append(path + cut + 1);
	return ret;
}

StringStack String::extension(const char *name,const char *ext) {
	if(name == nullptr) name = "";
	if(ext == nullptr) ext = "";
	const char *dot = strrchr(name,'.');
	const char *slash = strrchr(name,'/');
	const char *backslash = strrchr(name,'\\');
	if(dot != nullptr && ((slash != nullptr && dot < slash) || (backslash != nullptr && dot < backslash))) dot = nullptr;
	if(dot != nullptr) {
		const char *a = dot;
		const char *b = ext;
		while(*a && to_lower(*a) == *b) {
			a++;
			b++;
		}
		if(*a == '\0' && *b == '\0') return StringStack(name);
	}
	StringStack ret;
	ret.append(name,(dot != nullptr) ? (int)(dot - name) : -1);
	ret.append(ext);
	return ret;
}

/******************************************************************************\
*
* escapes
*
\******************************************************************************/

/*
 */
StringStack String::replace(const char *s,const char *from,const char *to) {
	StringStack ret;
	if(s == nullptr) return ret;
	if(from == nullptr || from[0] == '\0') {
		ret.append(s);
		return ret;
	}
	size_t from_len = strlen(from);
	const char *found;
	while((found = strstr(s,from)) != nullptr) {
		ret.append(s,(int)(found - s));
		ret.append(to);
		s = found + from_len;
	}
	ret.append(s);
	return ret;
}

StringStack String::addslashes(const char *s) {
	StringStack ret;
	if(s == nullptr) return ret;
	for(; *s; s++) {
		switch(*s) {
			case '\t': ret.append("\\t"); break;
			case '\n': ret.append("\\n"); break;
			case '\r': ret.append("\\r"); break;
			case '"': ret.append("\\\""); break;
			case '\\': ret.append("\\\\"); break;
			default: ret.append(*s); break;
		}
	}
	return ret;
}

StringStack String::stripslashes(const char *s) {
	StringStack ret;
	if(s == nullptr) return ret;
	while(*s) {
		if(*s != '\\') {
			ret.append(*s++);
			continue;
		}
		char c = s[1];
		if(c == '\0') {
			ret.append('\\');
			break;
		}
		if(c == 't') ret.append('\t');
		else if(c == 'n') ret.append('\n');
		else if(c == 'r') ret.append('\r');
		else if(c == '"') ret.append('"');
		else if(c == '\\') ret.append('\\');
		else if(c == '0' && s[2] >= '0' && s[2] <= '7' && s[3] >= '0' && s[3] <= '7') {
			ret.append((char)((s[2] - '0') * 8 + (s[3] - '0')));
			s += 4;
			continue;
		} else {
			ret.append(s,2);
		}
		s += 2;
	}
	return ret;
}

/******************************************************************************\
*
* utf8
*
\******************************************************************************/

/* Returns the bytes consumed; the terminator itself consumes nothing.
 */
int String::utf8ToUnicode(const char *s,wchar_t &code) {
	if(s == nullptr || s[0] == '\0') {
		code = 0;
		return 0;
	}
	const unsigned char *u = (const unsigned char*)s;
	if(u[0] >= 0xe0) {
		unsigned int c = (u[0] & 0x0fu) << 12;
		if(u[1] == 0) {
			code = (wchar_t)c;
			return 1;
		}
		c |= (u[1] & 0x3fu) << 6;
		if(u[2] == 0) {
			code = (wchar_t)c;
			return 2;
		}
		code = (wchar_t)(c | (u[2] & 0x3fu));
		return 3;
	}
	if(u[0] >= 0xc0) {
		unsigned int c = (u[0] & 0x1fu) << 6;
		if(u[1] == 0) {
			code = (wchar_t)c;
			return 1;
		}
		code = (wchar_t)(c | (u[1] & 0x3fu));
		return 2;
	}
	code = (wchar_t)u[0];
	return 1;
}

int String::utf8ToUnicode(const char *s,wchar_t *dest,int size) {
	if(dest == nullptr || size <= 0) return 0;
	int ret = 0;
	if(s != nullptr) {
		while(*s && ret < size - 1) {
			s += utf8ToUnicode(s,dest[ret]);
			// a decoded zero (an overlong encoding) would end the wide text
			// before the count given back
			if(dest[ret] != 0) ret++;
		}
	}
	dest[ret] = 0;
	return ret;
}

int String::utf8strlen(const char *s) {
	if(s == nullptr) return 0;
	int ret = 0;
	while(*s) {
		s += utf8_char_size(s);
		ret++;
	}
	return ret;
}

StringStack String::utf8substr(const char *s,int pos,int len) {
	StringStack ret;
	if(s == nullptr) s = "";
	long long size = utf8strlen(s);
	long long count = (len == -1) ? size - pos : len;
	if(count <= 0) return ret;
	long long end = (long long)pos + count;
	long long i = pos;
	for(; i < end && i < 0; i++) ret.append(' ');
	for(long long j = 0; j < i && j < size; j++) s += utf8_char_size(s);
	for(; i < end && i < size; i++) {
		int n = utf8_char_size(s);
		ret.append(s,n);
		s += n;
	}
	for(; i < end; i++) ret.append(' ');
	return ret;
}

StringStack String::unicodeToUtf8(const wchar_t *s) {
	StringStack ret;
	if(s == nullptr) return ret;
	for(; *s; s++) {
		unsigned int c = (unsigned int)*s;
		if(c < 0x80) {
			ret.append((char)c);
		} else if(c < 0x800) {
			ret.append((char)(0xc0 | (c >> 6)));
			ret.append((char)(0x80 | (c & 0x3f)));
		} else if(c <= 0xffff) {
			ret.append((char)(0xe0 | (c >> 12)));
			ret.append((char)(0x80 | ((c >> 6) & 0x3f)));
			ret.append((char)(0x80 | (c & 0x3f)));
		}
	}
	return ret;
}

/******************************************************************************\
*
* match
*
\******************************************************************************/

/* Alternatives separated by '|'; '?' takes one byte (none at the end),
 * '*' at the end of an alternative takes the rest, any other '*' aligns the
 * rest of the alternative with the end of the name.
 */
int String::match(const char *pattern,const char *name) {
	if(pattern == nullptr || name == nullptr) return 0;
	if(pattern[0] == '\0') return (name[0] == '\0');
	const char *end = name + strlen(name);
	const char *n = name;
	int ok = 1;
	for(const char *p = pattern; *p; p++) {
		char c = *p;
		if(c == '|') {
			if(ok && n == end) return 1;
			ok = 1;
			n = name;
			continue;
		}
		if(ok && c == '?') {
			if(n < end) n++;
			continue;
		}
		if(ok && c == '*') {
			if(p[1] == '|' || p[1] == '\0') return 1;
			long rest = 0;
			for(const char *q = p + 1; *q && *q != '|'; q++) rest++;
			n = (end - name >= rest) ? end - rest : end;
			continue;
		}
		if(c != *n) ok = 0;
		if(n < end) n++;
	}
	return (ok && n == end);
}

/******************************************************************************\
*
* stack
*
\******************************************************************************/

/*
 */
StringStack::StringStack() : String() {
	data = stack_buffer;
	capacity = STACK_CAPACITY;
	data[0] = '\0';
}

StringStack::StringStack(const char *s) : String() {
	data = stack_buffer;
	capacity = STACK_CAPACITY;
	data[0] = '\0';
	append(s);
}

StringStack::StringStack(const String &s) : String() {
	data = stack_buffer;
	capacity = STACK_CAPACITY;
	data[0] = '\0';
	append(s);
}

StringStack::StringStack(const StringStack &s) : String() {
	data = stack_buffer;
	capacity = STACK_CAPACITY;
	data[0] = '\0';
	append(s);
}

StringStack::~StringStack() {
	
}

/* Assignment copies in place like String's, which also makes assigning a
 * pointer into the string's own text safe.
 */
StringStack &StringStack::operator=(const char *s) {
	String::operator=(s);
	return *this;
}

StringStack &StringStack::operator=(const String &s) {
	String::operator=(s);
	return *this;
}

StringStack &StringStack::operator=(const StringStack &s) {
	String::operator=(s);
	return *this;
}

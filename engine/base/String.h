/* String: the engine's byte string with a 16-byte inline buffer,
 * StringStack: the same with a 1024-byte buffer for temporaries,
 * and the static text helpers (formatting, parsing, paths, UTF-8, matching).
 */

#ifndef __VELMORA_STRING_H__
#define __VELMORA_STRING_H__

#include "base/Base.h"

class StringStack;

class String {
	public:
		// inline: the script compiler makes and drops short-lived names by the thousand
		String() : length(0), capacity(CAPACITY), data(stack_data) { stack_data[0] = '\0'; }
		String(const char *s);
		String(const String &s);
		// a heap text changes owner; an inner one is copied
		String(String &&s);
		~String() { if(capacity & DYNAMIC_FLAG) destroy(); }
		
		String &operator=(const char *s);
		String &operator=(const String &s);
		String &operator=(String &&s);
		
		String &operator+=(char c);
		String &operator+=(const char *s);
		String &operator+=(const String &s);
		
		inline int size() const { return length; }
		inline const char *get() const { return data; }
		inline char &operator[](int index) { return data[index]; }
		inline char operator[](int index) const { return data[index]; }
		
		void clear();
		void destroy();
		void reserve(int size);
		void allocate(int size);
		
		void append(char c);
		void append(const char *s,int len = -1);
		void append(const String &s,int len = -1);
		void append(int pos,char c);
		void append(int pos,const char *s,int len);
		void append(int pos,const String &s,int len);
		
		void remove();
		void remove(int pos,int len);
		
		int find(char c) const;
		int find(const char *s) const;
		int find(const String &s) const;
		int rfind(char c) const;
		int rfind(const char *s) const;
		int rfind(const String &s) const;
		
		void lower();
		void upper();
		
		// The engine's own formatter: flags, width and precision from "0123456789.-#"
		// and one of "cdiouxXfgGeEsp%"; no length modifiers. One conversion gives at
		// most 1023 characters; an unknown conversion or a format that ends inside a
		// conversion stops the output there. Returns the new length.
		int printf(const char *format,...);
		int vprintf(const char *format,va_list args);
		
		// Parses the string's own text and returns the number of values stored.
		// "%d" and "%i" store an int, "%x" an int, "%f", "%g" and "%e" a float,
		// "%c" a char, "%s" a NUL-terminated token. An optional width ("%63s")
		// bounds the bytes read; without one a token stops at 1023 bytes, so a
		// "%s" destination needs 1024 bytes unless the format gives a width.
		int scanf(const char *format,...);
		int vscanf(const char *format,va_list args);
		
		static StringStack format(const char *format,...);
		static StringStack vformat(const char *format,va_list args);
		
		static int atoi(const char *s);
		static float atof(const char *s);
		
		static StringStack lower(const char *s);
		static StringStack upper(const char *s);
		static StringStack substr(const char *s,int pos,int len = -1);
		static StringStack utf8substr(const char *s,int pos,int len = -1);
		static StringStack dirname(const char *path);
		static StringStack basename(const char *path);
		static StringStack pathname(const char *path);
		static StringStack absname(const char *path,const char *name);
		static StringStack relname(const char *base,const char *path);
		static StringStack extension(const char *name,const char *ext);
		static StringStack replace(const char *s,const char *from,const char *to);
		static StringStack addslashes(const char *s);
		static StringStack stripslashes(const char *s);
		static StringStack unicodeToUtf8(const wchar_t *s);
		static int utf8strlen(const char *s);
		static int utf8ToUnicode(const char *s,wchar_t &code);
		static int utf8ToUnicode(const char *s,wchar_t *dest,int size);
		static int match(const char *pattern,const char *name);
		
		static const String null;
		
	protected:
		
		enum {
			CAPACITY = 16,
			DYNAMIC_FLAG = (int)0x80000000,
			CAPACITY_MASK = 0x7fffffff,
		};
		
		void do_append(int pos,const char *s,int len);
		void do_copy(const char *s,int len);
		void do_move(String &s);
		static void do_memcpy(char *dest,const char *src,int size);
		
		int length;
		unsigned int capacity;
		char *data;
		char stack_data[CAPACITY];
};

/* Comparisons by strcmp; any comparison with a null C string is false.
 * Two Strings compare inline: they are the keys of every Map and Set.
 */
inline int operator==(const String &s0,const String &s1) { return __builtin_strcmp(s0.get(),s1.get()) == 0; }
int operator==(const String &s0,const char *s1);
int operator==(const char *s0,const String &s1);
int operator!=(const String &s0,const String &s1);
int operator!=(const String &s0,const char *s1);
int operator!=(const char *s0,const String &s1);
inline int operator<(const String &s0,const String &s1) { return __builtin_strcmp(s0.get(),s1.get()) < 0; }
int operator<(const String &s0,const char *s1);
int operator<(const char *s0,const String &s1);
int operator>(const String &s0,const String &s1);
int operator>(const String &s0,const char *s1);
int operator>(const char *s0,const String &s1);
int operator<=(const String &s0,const String &s1);
int operator<=(const String &s0,const char *s1);
int operator<=(const char *s0,const String &s1);
int operator>=(const String &s0,const String &s1);
int operator>=(const String &s0,const char *s1);
int operator>=(const char *s0,const String &s1);

String operator+(const String &s0,const String &s1);
String operator+(const String &s0,const char *s1);
String operator+(const char *s0,const String &s1);

/*
 */
class StringStack : public String {
	public:
		StringStack();
		StringStack(const char *s);
		StringStack(const String &s);
		StringStack(const StringStack &s);
		~StringStack();
		
		StringStack &operator=(const char *s);
		StringStack &operator=(const String &s);
		StringStack &operator=(const StringStack &s);
		
	private:
		
		enum {
			STACK_CAPACITY = 1024,
		};
		
		char stack_buffer[STACK_CAPACITY];
};

#endif /* __VELMORA_STRING_H__ */

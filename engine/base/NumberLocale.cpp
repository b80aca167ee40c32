/* NumberLocale: switching a thread's locale and back costs a few
 * nanoseconds, far less than the conversion it guards.
 */

#include <stdio.h>

#include "base/NumberLocale.h"

/* The C locale with no base is the C library's built-in object: it is made
 * once and needs no freeing.
 */
locale_t NumberLocale::switch_thread() {
	static const locale_t c = newlocale(LC_ALL_MASK,"C",(locale_t)nullptr);
	if(c == (locale_t)nullptr) return (locale_t)nullptr;
	return uselocale(c);
}

/*
 */
int NumberLocale::snprintf(char *dest,size_t size,const char *format,...) {
	va_list args;
	va_start(args,format);
	int ret = NumberLocale::vsnprintf(dest,size,format,args);
	va_end(args);
	return ret;
}

int NumberLocale::vsnprintf(char *dest,size_t size,const char *format,va_list args) {
	NumberLocale point;
	return ::vsnprintf(dest,size,format,args);
}

int NumberLocale::sscanf(const char *text,const char *format,...) {
	NumberLocale point;
	va_list args;
	va_start(args,format);
	int ret = ::vsscanf(text,format,args);
	va_end(args);
	return ret;
}

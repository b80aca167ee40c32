/* NumberLocale: the C library's number texts with '.' as the decimal point.
 *
 * A host program may put the process into the user's locale, whose decimal
 * point may be a comma, and the C library's printf and scanf families and
 * strtod follow it. The engine's files, scripts, shader sources and log hold
 * numbers with a point whatever the locale, so every such call runs while a
 * NumberLocale lives: until the end of its scope the calling thread uses the
 * C locale, then what it used before. Other threads and the host's own calls
 * keep their locale.
 */

#ifndef __VELMORA_NUMBER_LOCALE_H__
#define __VELMORA_NUMBER_LOCALE_H__

#include <locale.h>

#include "base/Base.h"

class NumberLocale {
	public:
		// switches the calling thread now, or, given 0, at the first enter()
		explicit NumberLocale(int now = 1) : saved((locale_t)nullptr) {
			if(now) enter();
		}
		~NumberLocale() {
			if(saved != (locale_t)nullptr) uselocale(saved);
		}
		
		// switches the calling thread unless it is already switched
		void enter() {
			if(saved == (locale_t)nullptr) saved = switch_thread();
		}
		
		// the C library's calls of the same names, each inside a NumberLocale
		static int snprintf(char *dest,size_t size,const char *format,...) VELMORA_PRINTF(3,4);
		static int vsnprintf(char *dest,size_t size,const char *format,va_list args);
		static int sscanf(const char *text,const char *format,...) __attribute__((format(scanf,2,3)));
		
	private:
		NumberLocale(const NumberLocale&) = delete;
		NumberLocale &operator=(const NumberLocale&) = delete;
		
		// the C locale for the calling thread; its locale before, or null
		// when the C locale was not to be had
		static locale_t switch_thread();
		
		// the thread's locale before, null while not switched
		locale_t saved;
};

#endif /* __VELMORA_NUMBER_LOCALE_H__ */

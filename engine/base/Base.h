/* Common definitions shared by every engine source file.
 */

#ifndef __VELMORA_BASE_H__
#define __VELMORA_BASE_H__

#include <stddef.h>
#include <stdarg.h>

// Symbols of the public embedding API are the only ones the library exports.
#if defined(VELMORA_BUILDING)
	#define VELMORA_API __attribute__((visibility("default")))
#else
	#define VELMORA_API
#endif

#define VELMORA_LIKELY(x) __builtin_expect(!!(x),1)
#define VELMORA_UNLIKELY(x) __builtin_expect(!!(x),0)

#define VELMORA_PRINTF(fmt,args) __attribute__((format(printf,fmt,args)))
#define VELMORA_NORETURN __attribute__((noreturn))

#endif /* __VELMORA_BASE_H__ */

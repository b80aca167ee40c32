/* Velmora::Log: formatting here, then the engine log with "%s".
 */

#include <stdarg.h>

#include "base/Log.h"
#include "base/String.h"
#include "api/Log.h"

namespace Velmora {

/*
 */
static const char *text_of(const StringStack &text) {
	// Passing a null pointer for "%s" is undefined behaviour, so a string with no buffer is logged
	// as empty text.
	return (text.get()) ? text.get() : "";
}

/*
 */
void Log::message(const char *format,...) {
	va_list args;
	va_start(args,format);
	// The formatted text stays in this local, so the pointer from text_of is valid until the log
	// call returns.
	StringStack text = String::vformat(format,args);
	va_end(args);
	::Log::message("%s",text_of(text));
}

void Log::warning(const char *format,...) {
	va_list args;
	va_start(args,format);
	StringStack text = String::vformat(format,args);
	va_end(args);
	::Log::warning("%s",text_of(text));
}

void Log::error(const char *format,...) {
	va_list args;
	va_start(args,format);
	StringStack text = String::vformat(format,args);
	va_end(args);
	::Log::error("%s",text_of(text));
}

void Log::fatal(const char *format,...) {
	va_list args;
	va_start(args,format);
	StringStack text = String::vformat(format,args);
	// The list must be closed before the log call, which ends the process, so nothing after it
	// would run.
	va_end(args);
	::Log::fatal("%s",text_of(text));
}

} /* namespace Velmora */

/* Log: the process-wide XHTML log with four levels.
 *
 * Entries are written to the log file (when open) and echoed to the sinks
 * the layers above attach (the engine's on-screen messages and its console)
 * and to the standard streams.
 */

#ifndef __VELMORA_LOG_H__
#define __VELMORA_LOG_H__

#include "base/Base.h"

class LogSink;

class Log {
	public:
		static int init(const char *path);
		static int shutdown();
		
		static void message(const char *format,...) VELMORA_PRINTF(1,2);
		static void warning(const char *format,...) VELMORA_PRINTF(1,2);
		static void error(const char *format,...) VELMORA_PRINTF(1,2);
		static void fatal(const char *format,...) VELMORA_PRINTF(1,2) VELMORA_NORETURN;
		
		// a repeating group of entries shows its count at least this often
		// (10 seconds at first), besides when it ends
		static void setRepeatInterval(int milliseconds);
		
		// the sinks get every entry in the order they were added; adding one
		// that is there already changes nothing, and 0 when all places are taken
		static int addSink(LogSink *sink);
		static void removeSink(LogSink *sink);
};

#endif /* __VELMORA_LOG_H__ */

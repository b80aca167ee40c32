/* Log: the process-wide XHTML log with four levels.
 *
 * Entries are written to the log file (when open) and echoed to the engine's
 * on-screen messages, the console and the standard streams.
 */

#ifndef __VELMORA_LOG_H__
#define __VELMORA_LOG_H__

#include "base/Base.h"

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
};

#endif /* __VELMORA_LOG_H__ */

/* Velmora::Log: the host's entries in the engine log.
 *
 * The text is formatted here, with the engine's formatter, and handed to the
 * log as it is: a '%' that a formatted argument brings in prints literally.
 */

#ifndef __VELMORA_API_LOG_H__
#define __VELMORA_API_LOG_H__

#include "base/Base.h"

namespace Velmora {

/*
 */
class VELMORA_API Log {
		
	public:
		
		static void message(const char *format,...) VELMORA_PRINTF(1,2);
		static void warning(const char *format,...) VELMORA_PRINTF(1,2);
		static void error(const char *format,...) VELMORA_PRINTF(1,2);
		// ends the process
		static void fatal(const char *format,...) VELMORA_PRINTF(1,2) VELMORA_NORETURN;
		
	private:
		
		Log() = delete;
};

} /* namespace Velmora */

#endif /* __VELMORA_API_LOG_H__ */

/* LogSink: a destination of the log's entries beside its file and the
 * standard streams.
 *
 * The foundation knows nothing of what shows its entries: the layers above
 * attach their own sinks (Log::addSink) and detach them before they go.
 * A sink runs under the log's mutex, on whatever thread logs: it must not
 * log, attach or detach a sink itself, and what it is given is valid only
 * during the call.
 */

#ifndef __VELMORA_LOG_SINK_H__
#define __VELMORA_LOG_SINK_H__

#include "base/Base.h"

class LogSink {
	public:
		virtual ~LogSink() { }
		
		// one entry's whole text, at its level
		virtual void message(const char *text) = 0;
		virtual void warning(const char *text) = 0;
		virtual void error(const char *text) = 0;
		
		// what a fatal entry prints to the standard error before its own text,
		// nullptr for nothing; it is called from the fatal path, which must not
		// allocate
		virtual const char *getFatalText() const { return nullptr; }
};

#endif /* __VELMORA_LOG_SINK_H__ */

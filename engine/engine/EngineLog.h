/* EngineLog: the log's echo into the engine's on-screen messages and error
 * text and into its console.
 *
 * The targets are the registry's engine and console at the moment of each
 * entry, so that either may come and go (and tests and tools may put their
 * own in the registry) while the sink stays attached. Messages go to the
 * engine's messages and the console's output; warnings and errors to the
 * engine's messages and error text and to the console at their level. A
 * fatal entry prints the engine's error text before its own.
 */

#ifndef __VELMORA_ENGINE_LOG_H__
#define __VELMORA_ENGINE_LOG_H__

#include "base/LogSink.h"

class EngineLog : public LogSink {
	public:
		// attached for as long as the object lives
		EngineLog();
		~EngineLog() override;
		
		void message(const char *text) override;
		void warning(const char *text) override;
		void error(const char *text) override;
		
		const char *getFatalText() const override;
		
	private:
		EngineLog(const EngineLog&) = delete;
		EngineLog &operator=(const EngineLog&) = delete;
		
		void echo_error(const char *text);
};

#endif /* __VELMORA_ENGINE_LOG_H__ */

/* EngineLog: the log's echo into the engine and its console.
 */

#include "base/Log.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/EngineLog.h"

/*
 */
EngineLog::EngineLog() {
	Log::addSink(this);
}

EngineLog::~EngineLog() {
	Log::removeSink(this);
}

/*
 */
void EngineLog::message(const char *text) {
	Engine *e = engine.engine;
	Console *console = engine.console;
	if(e) e->message("%s",text);
	if(console) console->message("%s",text);
}

void EngineLog::warning(const char *text) {
	echo_error(text);
	Console *console = engine.console;
	if(console) console->warning("%s",text);
}

void EngineLog::error(const char *text) {
	echo_error(text);
	Console *console = engine.console;
	if(console) console->error("%s",text);
}

// a warning or an error is a message on the screen and a line of the error text
void EngineLog::echo_error(const char *text) {
	Engine *e = engine.engine;
	if(e) {
		e->message("%s",text);
		e->error("%s",text);
	}
}

/*
 */
const char *EngineLog::getFatalText() const {
	Engine *e = engine.engine;
	return (e) ? e->getError() : nullptr;
}

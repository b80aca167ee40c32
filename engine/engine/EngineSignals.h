/* EngineSignals: the engine's handler of process signals.
 *
 * A handler runs in the middle of whatever the process was doing, with the
 * locks it held (the GL library's, the allocator's): it must not shut the
 * window down itself. A termination signal (hang-up, interrupt, termination)
 * therefore only asks the frame loop to quit, and the normal shut-down
 * restores the video mode and saves the settings. Slow frames and a slow
 * shut-down are let finish: the watchdog alarm is put back each time a
 * frame ends or a shut-down step is done, and rings only when STUCK_SECONDS
 * go by without either (a stuck frame or step, or a loop that runs on after
 * the frame that took the request). That alarm, or a second termination
 * signal, ends the process at once. Every other signal caught is fatal.
 */

#ifndef __ENGINE_SIGNALS_H__
#define __ENGINE_SIGNALS_H__

class EngineSignals {
		
	public:
		
		// seconds without a frame ended or a shut-down step done after which
		// a process asked to quit counts as stuck; seconds a fatal end is
		// given to restore the desktop's video mode
		enum {
			STUCK_SECONDS = 10,
			FATAL_SECONDS = 4,
		};
		
		// the handler for the engine's signals (kill cannot be caught)
		static void install();
		
		// the name of a signal, nullptr for one without
		static const char *getName(int signum);
		
		// the termination signal that asked the engine to quit, 0 for none
		static int getQuit();
		// the same, once: the frame loop quits on it
		static int takeQuit();
		// a frame has ended: the watchdog waits anew, up to the end of the
		// frame that took the request
		static void frameDone();
		// a shut-down step is done: the watchdog waits anew
		static void stepDone();
		// the shut-down is over: the watchdog alarm is not needed any more
		static void stopWatchdog();
};

#endif /* __ENGINE_SIGNALS_H__ */

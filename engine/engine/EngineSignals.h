/* EngineSignals: the engine's handler of process signals.
 *
 * A handler runs in the middle of whatever the process was doing, with the
 * locks it held (the GL library's, the allocator's): it must not shut the
 * window down itself. A termination signal (hang-up, interrupt, termination)
 * therefore only asks the frame loop to quit, and the normal shut-down
 * restores the video mode and saves the settings. A second one, or a loop
 * that has not taken the request when the watchdog alarm rings, ends the
 * process at once. Every other signal caught is fatal.
 */

#ifndef __ENGINE_SIGNALS_H__
#define __ENGINE_SIGNALS_H__

class EngineSignals {
		
	public:
		
		// seconds a termination request may wait for the frame loop
		enum {
			QUIT_SECONDS = 4,
		};
		
		// the handler for the engine's signals (kill cannot be caught)
		static void install();
		
		// the name of a signal, NULL for one without
		static const char *getName(int signum);
		
		// the termination signal that asked the engine to quit, 0 for none
		static int getQuit();
		// the same, once: the frame loop quits on it
		static int takeQuit();
		// the shut-down is under way: the watchdog alarm is not needed any more
		static void stopWatchdog();
};

#endif /* __ENGINE_SIGNALS_H__ */

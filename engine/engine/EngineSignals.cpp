/* EngineSignals: the engine's handler of process signals.
 *
 * The handler keeps its state in lock-free atomics: it runs on whichever
 * thread the signal reaches, and the frame loop reads the request on the
 * main thread.
 */

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "base/Log.h"
#include "base/Terminal.h"
#include "engine/App.h"
#include "engine/Engine.h"
#include "engine/EngineSignals.h"

static_assert(ATOMIC_INT_LOCK_FREE == 2,"the signal handler needs lock-free atomics");

namespace {

const int engine_signals[] = {
	SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGFPE, SIGKILL, SIGSEGV, SIGPIPE, SIGALRM, SIGTERM,
};
const int NUM_ENGINE_SIGNALS = (int)(sizeof(engine_signals) / sizeof(engine_signals[0]));

// the termination signal that asked to quit; set once
std::atomic<int> quit_signal(0);
// set when the frame loop took the request
std::atomic<int> quit_taken(0);
// set when the frame that took it has ended
std::atomic<int> quit_frame_done(0);
// the fatal signal being handled
std::atomic<int> fatal_signal(0);
// set while the alarm belongs to a request or to a fatal end
std::atomic<int> watchdog(0);

int is_termination(int signum) {
	return (signum == SIGHUP || signum == SIGINT || signum == SIGTERM);
}

void write_text(const char *s) {
	size_t length = strlen(s);
	while(length > 0) {
		ssize_t ret = write(STDERR_FILENO,s,length);
		if(ret <= 0) break;
		s += ret;
		length -= (size_t)ret;
	}
}

/* Only what is safe in a handler: the terminal's mode goes back, the reason
 * goes to the standard error, and the process ends with the status of a
 * fatal error.
 */
void end_at_once(int signum) {
	Terminal::restoreAtExit();
	write_text("\nVelmora fatal error\nReceived ");
	const char *name = EngineSignals::getName(signum);
	if(name) {
		write_text(name);
		write_text(" signal\n");
	} else {
		char number[16];
		int i = (int)sizeof(number) - 1;
		number[i] = '\0';
		unsigned int n = (unsigned int)signum;
		do {
			number[--i] = (char)('0' + n % 10);
			n /= 10;
		} while(n > 0 && i > 0);
		write_text("signal ");
		write_text(number + i);
		write_text("\n");
	}
	_exit(1);
}

void engine_signal_handler(int signum) {
	int saved_errno = errno;
	
	if(is_termination(signum) && fatal_signal.load() == 0) {
		int none = 0;
		if(quit_signal.compare_exchange_strong(none,signum)) {
			watchdog.store(1);
			alarm(EngineSignals::STUCK_SECONDS);
			errno = saved_errno;
			return;
		}
		// asked again: the user does not want to wait
		end_at_once(signum);
	}
	
	// the watchdog: nothing moved on since the request, or the fatal end
	// below waits on a lock that the interrupted code holds
	if(signum == SIGALRM && watchdog.load()) {
		int fatal = fatal_signal.load();
		end_at_once(fatal ? fatal : quit_signal.load());
	}
	
	// the rest is fatal; restoring the desktop's video mode is worth a try,
	// under the watchdog
	int none = 0;
	if(fatal_signal.compare_exchange_strong(none,signum) == 0) return;
	for(int i = 0; i < NUM_ENGINE_SIGNALS; i++) {
		if(engine_signals[i] != SIGALRM) signal(engine_signals[i],SIG_IGN);
	}
	watchdog.store(1);
	alarm(EngineSignals::FATAL_SECONDS);
	if(engine.app) engine.app->restoreVideoMode();
	const char *name = EngineSignals::getName(signum);
	if(name) Log::fatal("Received %s signal\n",name);
	Log::fatal("Received signal %d\n",signum);
}

} // namespace

/*
 */
void EngineSignals::install() {
	struct sigaction action;
	memset(&action,0,sizeof(action));
	action.sa_handler = engine_signal_handler;
	// a request returns to the interrupted call, which goes on; the watchdog
	// must reach a handler that is still running
	action.sa_flags = SA_RESTART | SA_NODEFER;
	sigemptyset(&action.sa_mask);
	// a signal that cannot be caught (kill) is simply not
	for(int i = 0; i < NUM_ENGINE_SIGNALS; i++) {
		sigaction(engine_signals[i],&action,nullptr);
	}
}

const char *EngineSignals::getName(int signum) {
	switch(signum) {
		case 1: return "hangup";
		case 2: return "interrupt";
		case 3: return "quit";
		case 4: return "illegal instruction";
		case 6: return "abort";
		case 8: return "floating point exception";
		case 9: return "kill";
		case 11: return "invalid memory reference";
		case 13: return "broken pipe";
		case 14: return "timer";
		case 15: return "termination";
	}
	return nullptr;
}

int EngineSignals::getQuit() {
	return quit_signal.load();
}

int EngineSignals::takeQuit() {
	int signum = quit_signal.load();
	if(signum == 0 || quit_taken.exchange(1)) return 0;
	return signum;
}

/* A loop that goes on with its frames after the one that took the request
 * does not quit: its frames no longer hold the watchdog off.
 */
void EngineSignals::frameDone() {
	if(quit_taken.load() && quit_frame_done.exchange(1)) return;
	stepDone();
}

void EngineSignals::stepDone() {
	// the alarm of a fatal end is left alone
	if(watchdog.load() == 0 || fatal_signal.load()) return;
	alarm(STUCK_SECONDS);
}

void EngineSignals::stopWatchdog() {
	if(quit_signal.load() == 0 || fatal_signal.load()) return;
	watchdog.store(0);
	alarm(0);
}

// The engine's signal handler, each case in a child process of its own: a
// termination signal only asks the frame loop to quit and starts the
// watchdog, which frames and shut-down steps put back; a second signal, or
// the watchdog's alarm, ends the process at once; the other signals stay
// fatal.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "engine/EngineSignals.h"

namespace {

class EngineSignalsTest : public ::testing::Test {
	protected:
		void SetUp() override {
			GTEST_FLAG_SET(death_test_style,"threadsafe");
		}
};

struct Termination {
	int signum;
	const char *name;
};

const Termination terminations[] = {
	{ SIGTERM, "termination" },
	{ SIGINT, "interrupt" },
	{ SIGHUP, "hangup" },
};

// the child's checks: a failed one ends it with its own status
void check(bool ok, int code) {
	if(!ok) _exit(code);
}

}

/* The request: the process goes on, the loop takes the signal once, and
 * the watchdog is armed for the time the loop is given.
 */
TEST_F(EngineSignalsTest, TerminationAsksTheLoopToQuit) {
	for(const Termination &t : terminations) {
		SCOPED_TRACE(t.name);
		EXPECT_EXIT({
			EngineSignals::install();
			check(EngineSignals::getQuit() == 0 && EngineSignals::takeQuit() == 0, 2);
			raise(t.signum);
			check(EngineSignals::getQuit() == t.signum, 3);
			unsigned int left = alarm(0);
			check(left > 0 && left <= EngineSignals::STUCK_SECONDS, 4);
			check(EngineSignals::takeQuit() == t.signum, 5);
			check(EngineSignals::takeQuit() == 0, 6);
			check(EngineSignals::getQuit() == t.signum, 7);
			_exit(0);
		}, ::testing::ExitedWithCode(0), "");
	}
}

/* A second signal ends the process at once, whichever termination signal
 * it is, and says which one came.
 */
TEST_F(EngineSignalsTest, SecondSignalEndsAtOnce) {
	for(const Termination &t : terminations) {
		SCOPED_TRACE(t.name);
		EXPECT_EXIT({
			EngineSignals::install();
			raise(SIGTERM);
			check(EngineSignals::takeQuit() == SIGTERM, 2);
			raise(t.signum);
			_exit(0);
		}, ::testing::ExitedWithCode(1), std::string("Velmora fatal error\nReceived ") + t.name + " signal\n");
	}
}

/* The watchdog's alarm ends a process that made no progress since the
 * request; once the shut-down is over the alarm is off, and a second signal
 * still ends it at once.
 */
TEST_F(EngineSignalsTest, WatchdogEndsALoopThatDoesNotQuit) {
	EXPECT_EXIT({
		EngineSignals::install();
		raise(SIGINT);
		raise(SIGALRM);
		_exit(0);
	}, ::testing::ExitedWithCode(1), "Received interrupt signal\n");
	EXPECT_EXIT({
		EngineSignals::install();
		raise(SIGTERM);
		check(EngineSignals::takeQuit() == SIGTERM, 2);
		EngineSignals::stopWatchdog();
		check(alarm(0) == 0, 3);
		raise(SIGHUP);
		_exit(0);
	}, ::testing::ExitedWithCode(1), "Received hangup signal\n");
}

/* Progress puts the watchdog back to its full time (the alarm is set short
 * before each step, as if the time had gone by): every frame that ends up
 * to the one that took the request, but no frame after it, which a loop
 * that does not quit runs; every shut-down step. Nothing is watched before
 * a request or after the shut-down.
 */
TEST_F(EngineSignalsTest, FramesAndShutDownStepsPutTheWatchdogBack) {
	const unsigned int full = EngineSignals::STUCK_SECONDS;
	EXPECT_EXIT({
		EngineSignals::install();
		EngineSignals::frameDone();
		EngineSignals::stepDone();
		check(alarm(0) == 0, 2);
		raise(SIGTERM);
		alarm(1);
		EngineSignals::frameDone();
		check(alarm(1) == full, 3);
		check(EngineSignals::takeQuit() == SIGTERM, 4);
		EngineSignals::frameDone();
		check(alarm(1) == full, 5);
		EngineSignals::frameDone();
		check(alarm(1) == 1, 6);
		EngineSignals::stepDone();
		check(alarm(1) == full, 7);
		EngineSignals::stopWatchdog();
		check(alarm(0) == 0, 8);
		EngineSignals::stepDone();
		EngineSignals::frameDone();
		check(alarm(0) == 0, 9);
		_exit(0);
	}, ::testing::ExitedWithCode(0), "");
}

/* Without a request the other signals are fatal, the alarm among them, as
 * they always were.
 */
TEST_F(EngineSignalsTest, OtherSignalsAreFatal) {
	const Termination fatal[] = {
		{ SIGALRM, "timer" },
		{ SIGPIPE, "broken pipe" },
		{ SIGQUIT, "quit" },
		{ SIGFPE, "floating point exception" },
	};
	for(const Termination &t : fatal) {
		SCOPED_TRACE(t.name);
		EXPECT_EXIT({
			EngineSignals::install();
			raise(t.signum);
			_exit(0);
		}, ::testing::ExitedWithCode(1), std::string("Received ") + t.name + " signal\n");
	}
}

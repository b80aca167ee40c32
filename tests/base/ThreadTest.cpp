// Thread, Mutex and Timer.

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <sys/resource.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Mutex.h"
#include "base/Thread.h"
#include "base/Timer.h"

namespace {

// spins until cond holds; fails the test after a few seconds instead of hanging
template <class Cond> bool waitFor(Cond cond) {
	for(int i = 0; i < 500000; i++) {
		if(cond()) return true;
		usleep(10);
	}
	return cond();
}

// A job thread: sleeps in wait(), counts each wake-up, stops when told.
class Worker : public Thread {
	public:
		Worker(std::atomic<int> *finished = nullptr) : Thread(0x100000), finished(finished) { }
		~Worker() override { terminate(); }
		
		std::atomic<int> wakes{0};
		std::atomic<int> started{0};
		
	protected:
		int process() override {
			started = 1;
			while(isRunning()) {
				if(wait() == 0) break;
				wakes++;
			}
			if(finished) *finished = 1;
			return 0;
		}
		
	private:
		std::atomic<int> *finished;
};

// what a body did, kept outside the thread object so that it outlives it
struct Trace {
	std::atomic<int> started{0};
	std::atomic<int> finished{0};
};

// A busy thread: loops on isRunning() and touches its own state all the time.
class Spinner : public Thread {
	public:
		Spinner(Trace *trace) : Thread(0), trace(trace) { }
		~Spinner() override { terminate(); }
		
		std::vector<int> data = std::vector<int>(64,0);
		
	protected:
		int process() override {
			trace->started = 1;
			while(isRunning()) {
				for(int &d : data) d++;
				Thread::usleep(100);
			}
			trace->finished = 1;
			return 0;
		}
		
	private:
		Trace *trace;
};

// A body that uses nothing of its subclass (its trace is static), so the base
// destructor alone may stop it.
class Plain : public Thread {
	public:
		Plain() : Thread(0) { }
		
		static Trace trace;
		
	protected:
		int process() override {
			trace.started = 1;
			while(isRunning()) Thread::usleep(100);
			Thread::usleep(2000);
			trace.finished = 1;
			return 0;
		}
};
Trace Plain::trace;

// A body that returns by itself.
class Once : public Thread {
	public:
		Once() : Thread(0) { }
		~Once() override { terminate(); }
		std::atomic<int> runs{0};
		
	protected:
		int process() override {
			runs++;
			return 0;
		}
};

// A body that stops itself.
class SelfStop : public Thread {
	public:
		SelfStop() : Thread(0) { }
		~SelfStop() override { terminate(); }
		std::atomic<int> result{-1};
		
	protected:
		int process() override {
			result = terminate();
			return 0;
		}
};

} // namespace

/******************************************************************************\
*
* Mutex
*
\******************************************************************************/

TEST(MutexTest, GuardsACounterAcrossThreads) {
	Mutex mutex;
	long counter = 0;
	std::vector<std::thread> threads;
	for(int t = 0; t < 4; t++) {
		threads.emplace_back([&]() {
			for(int i = 0; i < 10000; i++) {
				MutexLock lock(mutex);
				counter++;
			}
		});
	}
	for(std::thread &t : threads) t.join();
	EXPECT_EQ(counter,40000);
}

TEST(MutexTest, ResultsArePassedThrough) {
	Mutex mutex;
	EXPECT_EQ(mutex.lock(),0);
	int busy = -1;
	std::thread([&]() { busy = mutex.tryLock(); }).join();
	EXPECT_NE(busy,0);
	EXPECT_EQ(mutex.unlock(),0);
	EXPECT_EQ(mutex.tryLock(),0);
	EXPECT_EQ(mutex.unlock(),0);
}

/******************************************************************************\
*
* Thread
*
\******************************************************************************/

TEST(ThreadTest, WaitAndSignalAcrossFourThreads) {
	std::vector<std::unique_ptr<Worker>> workers;
	for(int i = 0; i < 4; i++) {
		workers.emplace_back(new Worker());
		ASSERT_EQ(workers.back()->run(),1);
	}
	for(int round = 1; round <= 20; round++) {
		for(auto &w : workers) {
			ASSERT_TRUE(waitFor([&]() { return w->isWaiting() != 0; }));
			EXPECT_EQ(w->signal(),1);
		}
		for(auto &w : workers) {
			ASSERT_TRUE(waitFor([&]() { return w->wakes.load() == round; })) << "round " << round;
		}
	}
	for(auto &w : workers) {
		ASSERT_TRUE(waitFor([&]() { return w->isWaiting() != 0; }));
		EXPECT_EQ(w->terminate(),1);
		EXPECT_EQ(w->isRunning(),0);
		EXPECT_EQ(w->isWaiting(),0);
		EXPECT_EQ(w->wakes.load(),20);
	}
}

TEST(ThreadTest, CallsOnStoppedThreadsReturnZero) {
	std::atomic<int> finished{0};
	Worker w(&finished);
	// never started
	EXPECT_EQ(w.isRunning(),0);
	EXPECT_EQ(w.signal(),0);
	EXPECT_EQ(w.isWaiting(),0);
	EXPECT_EQ(w.terminate(),0);
	
	ASSERT_EQ(w.run(),1);
	EXPECT_EQ(w.run(),0) << "a running thread is not started twice";
	ASSERT_TRUE(waitFor([&]() { return w.isWaiting() != 0; }));
	EXPECT_EQ(w.terminate(),1);
	EXPECT_EQ(finished.load(),1);
	EXPECT_EQ(w.terminate(),0);
	EXPECT_EQ(w.signal(),0);
}

TEST(ThreadTest, SignalOnBusyThreadChangesNothing) {
	Trace trace;
	Spinner s(&trace);
	ASSERT_EQ(s.run(),1);
	EXPECT_EQ(s.signal(),0);
	EXPECT_EQ(s.isWaiting(),0);
	EXPECT_EQ(s.isRunning(),1);
	EXPECT_EQ(s.terminate(),1);
}

TEST(ThreadTest, TerminateWaitsForTheEndOfTheThread) {
	for(int i = 0; i < 20; i++) {
		Trace trace;
		Spinner *s = new Spinner(&trace);
		ASSERT_EQ(s->run(),1);
		// odd rounds stop a body in its loop, even ones may stop it before it starts
		if(i & 1) {
			ASSERT_TRUE(waitFor([&]() { return trace.started.load() != 0; }));
		}
		EXPECT_EQ(s->terminate(),1);
		// a body that started has returned before terminate() does: freeing is safe now
		EXPECT_EQ(trace.finished.load(),trace.started.load());
		if(i & 1) {
			EXPECT_EQ(trace.finished.load(),1);
		}
		delete s;
	}
}

TEST(ThreadTest, DestructorStopsAndJoinsARunningThread) {
	Plain::trace.started = 0;
	Plain::trace.finished = 0;
	Plain *p = new Plain();
	ASSERT_EQ(p->run(),1);
	ASSERT_TRUE(waitFor([&]() { return Plain::trace.started.load() != 0; }));
	delete p;
	EXPECT_EQ(Plain::trace.finished.load(),1);
	
	// a thread asleep in wait() is woken by the destructor
	std::atomic<int> finished_worker{0};
	Worker *w = new Worker(&finished_worker);
	ASSERT_EQ(w->run(),1);
	ASSERT_TRUE(waitFor([&]() { return w->isWaiting() != 0; }));
	delete w;
	EXPECT_EQ(finished_worker.load(),1);
}

TEST(ThreadTest, SignalBeforeTheFirstWaitIsHarmless) {
	for(int i = 0; i < 50; i++) {
		std::atomic<int> finished{0};
		Worker w(&finished);
		ASSERT_EQ(w.run(),1);
		// odd rounds signal once the body has begun, before or as it first waits
		if(i & 1) {
			ASSERT_TRUE(waitFor([&]() { return w.started.load() != 0; }));
		}
		int ret = w.signal();
		EXPECT_TRUE(ret == 0 || ret == 1);
		// a lost signal leaves the thread asleep; terminate still ends it
		EXPECT_EQ(w.terminate(),1);
		EXPECT_EQ(finished.load(),w.started.load());
		EXPECT_EQ(w.isRunning(),0);
		EXPECT_EQ(w.isWaiting(),0);
	}
}

TEST(ThreadTest, BodyThatReturnsCanRunAgain) {
	Once o;
	for(int i = 1; i <= 3; i++) {
		ASSERT_EQ(o.run(),1);
		ASSERT_TRUE(waitFor([&]() { return o.isRunning() == 0; }));
		EXPECT_EQ(o.runs.load(),i);
	}
	EXPECT_EQ(o.terminate(),0);
}

TEST(ThreadTest, ThreadMayStopItself) {
	SelfStop s;
	ASSERT_EQ(s.run(),1);
	ASSERT_TRUE(waitFor([&]() { return s.result.load() != -1; }));
	EXPECT_EQ(s.result.load(),1);
	ASSERT_TRUE(waitFor([&]() { return s.isRunning() == 0; }));
}

#if !defined(VELMORA_SANITIZE) && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
TEST(ThreadTest, FailedCreationIsReported) {
	// a stack that cannot be mapped under a tight address-space limit
	EXPECT_EXIT({
		std::ifstream status("/proc/self/status");
		std::string line;
		long vm_kb = 0;
		while(std::getline(status,line)) {
			if(line.compare(0,7,"VmSize:") == 0) vm_kb = atol(line.c_str() + 7);
		}
		struct rlimit limit;
		limit.rlim_cur = limit.rlim_max = (rlim_t)(vm_kb + 32 * 1024) * 1024;
		if(setrlimit(RLIMIT_AS,&limit) != 0) _exit(2);
		struct Huge : public Thread {
			Huge() : Thread(0xf0000000u) { }
			int process() override { return 0; }
		} huge;
		int ret = huge.run();
		if(ret != 0) _exit(3);
		if(huge.isRunning() != 0) _exit(4);
		if(huge.terminate() != 0) _exit(5);
		_exit(0);
	},::testing::ExitedWithCode(0),"");
}
#endif

/******************************************************************************\
*
* Timer
*
\******************************************************************************/

TEST(TimerTest, FirstCallOfTheProcessReturnsZero) {
	const std::string style = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style,"threadsafe");
	// the child starts afresh, so its first getTime() is this one
	EXPECT_EXIT({
		long long first = Timer::getTime();
		usleep(20000);
		long long later = Timer::getTime();
		_exit((first == 0 && later >= 20000 && later < 5000000) ? 0 : 1);
	},::testing::ExitedWithCode(0),"");
	GTEST_FLAG_SET(death_test_style,style);
}

TEST(TimerTest, TimeGrowsMonotonically) {
	long long prev = Timer::getTime();
	EXPECT_GE(prev,0);
	for(int i = 0; i < 1000; i++) {
		long long now = Timer::getTime();
		ASSERT_GE(now,prev);
		prev = now;
	}
	long long before = Timer::getTime();
	Timer::usleep(5000);
	long long after = Timer::getTime();
	EXPECT_GE(after - before,5000);
	
	long double seconds = Timer::getFloatTime();
	long long micro = Timer::getTime();
	EXPECT_LE(seconds,micro * 1e-6L);
	EXPECT_GT(seconds,(micro - 1000000) * 1e-6L);
	
	unsigned long long c0 = Timer::getClock();
	Timer::usleep(1000);
	unsigned long long c1 = Timer::getClock();
	EXPECT_GT(c1,c0);
}

TEST(TimerTest, EndGrowsAfterOneBegin) {
	Timer timer;
	// the begin time is 0 until begin(): end() is the time itself
	long long before = Timer::getTime();
	long long e = timer.end();
	long long after = Timer::getTime();
	EXPECT_GE(e,before);
	EXPECT_LE(e,after);
	long long begin = timer.begin();
	EXPECT_GE(begin,0);
	Thread::usleep(2000);
	long long e0 = timer.end();
	Thread::usleep(2000);
	long long e1 = timer.end();
	EXPECT_GE(e0,2000);
	EXPECT_GE(e1,e0 + 2000);
}

TEST(TimerTest, FirstCallsFromManyThreadsAgree) {
	// all threads see one base: no reading is far ahead of the others
	std::vector<std::thread> threads;
	std::atomic<long long> readings[8];
	for(int t = 0; t < 8; t++) {
		threads.emplace_back([&,t]() { readings[t] = Timer::getTime(); });
	}
	for(std::thread &t : threads) t.join();
	long long now = Timer::getTime();
	for(auto &r : readings) {
		EXPECT_GE(r.load(),0);
		EXPECT_LE(r.load(),now);
	}
}

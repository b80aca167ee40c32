// EngineThreads: the job pool (groups handed out and joined, callers that run
// their own groups, nested groups, stopping), the spin locks and the sound and
// file-system threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineJob.h"
#include "engine/EngineThreads.h"

namespace {

// waits for a condition that other threads make true; false after 20 s
bool waitFor(const std::function<bool()> &done) {
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while(!done()) {
		if(std::chrono::steady_clock::now() > deadline) return false;
		std::this_thread::yield();
	}
	return true;
}

std::atomic<int> stamp_counter(0);

// records where and when it ran; the payload comes first so that the job base
// does not start the object and the stride has to be honoured
struct Payload {
	char bytes[24] = {};
};

struct RecordJob : public Payload, public EngineJobBase {
	std::thread::id thread;
	int stamp = -1;
	int runs = 0;
	void process() override {
		thread = std::this_thread::get_id();
		stamp = stamp_counter.fetch_add(1);
		runs++;
	}
};

// holds its thread until released
struct BlockJob : public EngineJobBase {
	std::atomic<int> *started = nullptr;
	std::atomic<int> *release = nullptr;
	void process() override {
		started->fetch_add(1);
		while(release->load() == 0) std::this_thread::yield();
	}
};

// runs a callable as a job
struct CallJob : public EngineJobBase {
	std::function<void()> call;
	void process() override { call(); }
};

template <class T> int runAll(EngineThreads &threads, std::vector<T> &jobs) {
	return threads.runJobs(static_cast<EngineJobBase*>(jobs.data()), sizeof(T), (int)jobs.size());
}

} // namespace

/******************************************************************************\
*
* The pool
*
\******************************************************************************/

TEST(EngineJobsTest, PoolIsOneFewerThanTheProcessorsAndAtLeastOne) {
	const struct { int cpus, threads; } table[] = {
		{ -3, 1 }, { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 8, 7 },
	};
	for(const auto &row : table) {
		EXPECT_EQ(EngineThreads::getNumThreads(row.cpus), row.threads) << row.cpus << " processors";
	}
	for(int cpus : { 1, 4 }) {
		EngineThreads threads(cpus);
		EXPECT_EQ(threads.getNumJobs(), EngineThreads::getNumThreads(cpus)) << cpus << " processors";
	}
	// the default follows the system, whatever it reports before its probe
	EngineThreads threads;
	EXPECT_GE(threads.getNumJobs(), 1);
}

TEST(EngineJobsTest, FiveJobsOnTwoThreadsAlternate) {
	EngineThreads threads(3);
	ASSERT_EQ(threads.getNumJobs(), 2);
	std::vector<RecordJob> jobs(5);
	int id = runAll(threads, jobs);
	threads.waitJobs(id);
	
	for(int i = 0; i < 5; i++) EXPECT_EQ(jobs[i].runs, 1) << "job " << i;
	// job i on thread i mod 2, each thread in the order given
	EXPECT_EQ(jobs[0].thread, jobs[2].thread);
	EXPECT_EQ(jobs[0].thread, jobs[4].thread);
	EXPECT_EQ(jobs[1].thread, jobs[3].thread);
	EXPECT_NE(jobs[0].thread, jobs[1].thread);
	EXPECT_NE(jobs[0].thread, std::this_thread::get_id());
	EXPECT_NE(jobs[1].thread, std::this_thread::get_id());
	EXPECT_LT(jobs[0].stamp, jobs[2].stamp);
	EXPECT_LT(jobs[2].stamp, jobs[4].stamp);
	EXPECT_LT(jobs[1].stamp, jobs[3].stamp);
	EXPECT_EQ(threads.getNumJobs(), 2);
	
	// the same split on the next group: the threads came back in order
	std::vector<RecordJob> again(5);
	threads.waitJobs(runAll(threads, again));
	EXPECT_EQ(again[0].thread, jobs[0].thread);
	EXPECT_EQ(again[1].thread, jobs[1].thread);
}

TEST(EngineJobsTest, EmptyGroupsReturnAtOnceAndAreReused) {
	EngineThreads threads(4);
	int id = threads.runJobs(nullptr, 0, 0);
	EXPECT_EQ(id, 0);
	// a group is taken until it is joined, even an empty one
	int other = threads.runJobs(nullptr, 0, 0);
	EXPECT_EQ(other, 1);
	threads.waitJobs(id);
	EXPECT_EQ(threads.runJobs(nullptr, 0, 0), 0);
	threads.waitJobs(0);
	threads.waitJobs(other);
	EXPECT_EQ(threads.getNumJobs(), 3);
	
	std::vector<RecordJob> jobs(2);
	EXPECT_EQ(runAll(threads, jobs), 0);
	threads.waitJobs(0);
	EXPECT_EQ(jobs[0].runs + jobs[1].runs, 2);
}

TEST(EngineJobsTest, GroupsRunRightAfterTheThreadsStart) {
	// the threads may not have reached their first wait yet: no job is lost
	for(int round = 0; round < 20; round++) {
		EngineThreads threads(4);
		std::vector<RecordJob> jobs(7);
		threads.waitJobs(runAll(threads, jobs));
		for(int i = 0; i < 7; i++) ASSERT_EQ(jobs[i].runs, 1) << "round " << round << " job " << i;
	}
}

TEST(EngineJobsTest, CallerRunsItsGroupWhenNoThreadIsIdle) {
	EngineThreads threads(3);
	std::atomic<int> started(0), release(0);
	std::vector<BlockJob> blockers(2);
	for(auto &b : blockers) { b.started = &started; b.release = &release; }
	int busy = runAll(threads, blockers);
	ASSERT_TRUE(waitFor([&]() { return started.load() == 2; }));
	EXPECT_EQ(threads.getNumJobs(), 0);
	
	std::vector<RecordJob> jobs(3);
	int id = runAll(threads, jobs);
	EXPECT_NE(id, busy);
	// done before runJobs returned, on this thread, in order
	for(int i = 0; i < 3; i++) {
		EXPECT_EQ(jobs[i].runs, 1);
		EXPECT_EQ(jobs[i].thread, std::this_thread::get_id());
	}
	EXPECT_LT(jobs[0].stamp, jobs[1].stamp);
	EXPECT_LT(jobs[1].stamp, jobs[2].stamp);
	threads.waitJobs(id);
	
	release = 1;
	threads.waitJobs(busy);
	EXPECT_EQ(threads.getNumJobs(), 2);
}

TEST(EngineJobsTest, JobsMayStartGroupsOfTheirOwn) {
	// on the pool: the outer job takes one thread, its group the others
	{
		EngineThreads threads(4);
		std::vector<RecordJob> inner(4);
		int idle = -1;
		std::thread::id outer_thread;
		std::vector<CallJob> outer(1);
		outer[0].call = [&]() {
			outer_thread = std::this_thread::get_id();
			idle = threads.getNumJobs();
			threads.waitJobs(runAll(threads, inner));
		};
		threads.waitJobs(runAll(threads, outer));
		EXPECT_EQ(idle, 2);
		for(int i = 0; i < 4; i++) {
			EXPECT_EQ(inner[i].runs, 1);
			EXPECT_NE(inner[i].thread, outer_thread);
			EXPECT_NE(inner[i].thread, std::this_thread::get_id());
		}
		EXPECT_NE(inner[0].thread, inner[1].thread);
		EXPECT_EQ(threads.getNumJobs(), 3);
	}
	// on the caller: a group run in place may start and join another
	{
		EngineThreads threads(2);
		std::atomic<int> started(0), release(0);
		std::vector<BlockJob> blockers(1);
		blockers[0].started = &started;
		blockers[0].release = &release;
		int busy = runAll(threads, blockers);
		ASSERT_TRUE(waitFor([&]() { return started.load() == 1; }));
		
		std::vector<RecordJob> inner(2);
		std::vector<CallJob> outer(1);
		int idle = -1;
		outer[0].call = [&]() {
			idle = threads.getNumJobs();
			threads.waitJobs(runAll(threads, inner));
		};
		threads.waitJobs(runAll(threads, outer));
		EXPECT_EQ(idle, 0);
		EXPECT_EQ(inner[0].runs + inner[1].runs, 2);
		EXPECT_EQ(inner[0].thread, std::this_thread::get_id());
		
		release = 1;
		threads.waitJobs(busy);
	}
}

TEST(EngineJobsTest, CallersOnSeveralThreadsShareThePool) {
	EngineThreads threads(4);
	std::atomic<int> failures(0);
	auto caller = [&](int seed) {
		for(int round = 0; round < 200; round++) {
			int count = (round * 7 + seed) % 8;
			std::vector<RecordJob> jobs(count);
			int id = threads.runJobs(count ? static_cast<EngineJobBase*>(jobs.data()) : nullptr, sizeof(RecordJob), count);
			threads.waitJobs(id);
			for(auto &job : jobs) {
				if(job.runs != 1) failures++;
			}
		}
	};
	std::thread other(caller, 3);
	caller(0);
	other.join();
	EXPECT_EQ(failures.load(), 0);
	EXPECT_EQ(threads.getNumJobs(), 3);
}

TEST(EngineJobsTest, StopFinishesGivenJobsThenCallersRunTheirOwn) {
	EngineThreads threads(3);
	std::atomic<int> started(0), release(0);
	std::vector<BlockJob> blockers(2);
	for(auto &b : blockers) { b.started = &started; b.release = &release; }
	std::vector<RecordJob> queued(2);
	
	// two lists: a blocker then a recorder on each thread
	struct Mixed : public EngineJobBase {
		EngineJobBase *job = nullptr;
		void process() override { job->process(); }
	};
	std::vector<Mixed> mixed(4);
	mixed[0].job = &blockers[0];
	mixed[1].job = &blockers[1];
	mixed[2].job = &queued[0];
	mixed[3].job = &queued[1];
	int id = runAll(threads, mixed);
	ASSERT_TRUE(waitFor([&]() { return started.load() == 2; }));
	
	// the stop joins the threads, which end their lists first
	std::atomic<int> stopped(0);
	std::thread stopper([&]() { threads.stopJobs(); stopped = 1; });
	release = 1;
	threads.waitJobs(id);
	stopper.join();
	EXPECT_EQ(stopped.load(), 1);
	EXPECT_EQ(queued[0].runs, 1);
	EXPECT_EQ(queued[1].runs, 1);
	
	EXPECT_EQ(threads.getNumJobs(), 0);
	std::vector<RecordJob> later(3);
	int after = runAll(threads, later);
	for(auto &job : later) {
		EXPECT_EQ(job.runs, 1);
		EXPECT_EQ(job.thread, std::this_thread::get_id());
	}
	threads.waitJobs(after);
	threads.stopJobs();
}

TEST(EngineJobsTest, BadGroupsAreRefused) {
	EngineThreads threads(2);
	testing::internal::CaptureStderr();
	threads.waitJobs(-1);
	threads.waitJobs(3);
	int id = threads.runJobs(nullptr, 0, 0);
	threads.waitJobs(id);
	threads.waitJobs(id);
	int bad = threads.runJobs(nullptr, 0, -2);
	threads.waitJobs(bad);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("EngineThreads::waitJobs(): bad job group -1\n"), std::string::npos) << err;
	EXPECT_NE(err.find("EngineThreads::waitJobs(): bad job group 3\n"), std::string::npos) << err;
	EXPECT_NE(err.find("EngineThreads::waitJobs(): bad job group 0\n"), std::string::npos) << err;
	EXPECT_NE(err.find("EngineThreads::runJobs(): bad jobs -2\n"), std::string::npos) << err;
	EXPECT_EQ(threads.getNumJobs(), 1);
}

/******************************************************************************\
*
* Spin locks
*
\******************************************************************************/

TEST(EngineSpinLockTest, LocksExcludeEachOther) {
	const struct {
		const char *name;
		void (EngineThreads::*lock)();
		void (EngineThreads::*unlock)();
	} table[] = {
		{ "world", &EngineThreads::lockWorld, &EngineThreads::unlockWorld },
		{ "interpreter", &EngineThreads::lockInterpreter, &EngineThreads::unlockInterpreter },
	};
	EngineThreads threads(1);
	for(const auto &row : table) {
		long counter = 0;
		auto work = [&]() {
			for(int i = 0; i < 20000; i++) {
				(threads.*row.lock)();
				counter++;
				(threads.*row.unlock)();
			}
		};
		std::vector<std::thread> others;
		for(int i = 0; i < 3; i++) others.emplace_back(work);
		work();
		for(auto &t : others) t.join();
		EXPECT_EQ(counter, 80000) << row.name;
	}
}

TEST(EngineSpinLockTest, LocksAreIndependent) {
	EngineThreads threads(1);
	threads.lockWorld();
	// would spin for ever if the two shared a flag
	threads.lockInterpreter();
	threads.unlockWorld();
	threads.unlockInterpreter();
	threads.waitWorld();
}

TEST(EngineSpinLockTest, WaitWorldWaitsForTheHolderWithoutTakingTheLock) {
	EngineThreads threads(1);
	threads.lockWorld();
	std::atomic<int> passed(0);
	int seen = 0;
	std::thread waiter([&]() {
		threads.waitWorld();
		passed = 1;
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	seen = passed.load();
	threads.unlockWorld();
	waiter.join();
	EXPECT_EQ(seen, 0);
	EXPECT_EQ(passed.load(), 1);
	// still free: the waiter did not take it
	threads.lockWorld();
	threads.unlockWorld();
}

TEST(EngineSpinLockTest, UnlockingAFreeLockIsFatal) {
	const std::string style = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT({
		EngineThreads threads(1);
		threads.unlockWorld();
	}, testing::ExitedWithCode(1), "EngineThreads::unlockWorld\\(\\): world is not locked");
	EXPECT_EXIT({
		EngineThreads threads(1);
		threads.lockWorld();
		threads.unlockWorld();
		threads.unlockWorld();
	}, testing::ExitedWithCode(1), "EngineThreads::unlockWorld\\(\\): world is not locked");
	EXPECT_EXIT({
		EngineThreads threads(1);
		threads.unlockInterpreter();
	}, testing::ExitedWithCode(1), "EngineThreads::unlockInterpreter\\(\\): interpreter is not locked");
	GTEST_FLAG_SET(death_test_style, style);
}

/******************************************************************************\
*
* Sound and file-system threads
*
\******************************************************************************/

TEST(EngineServiceThreadsTest, ThreadsStartStopAndRestart) {
	// without a sound root or a file system the threads idle until stopped
	EngineThreads threads(2);
	EXPECT_EQ(threads.runSound(), 1);
	EXPECT_EQ(threads.runSound(), 1);
	EXPECT_EQ(threads.stopSound(), 1);
	EXPECT_EQ(threads.stopSound(), 0);
	EXPECT_EQ(threads.runSound(), 1);
	EXPECT_EQ(threads.runFileSystem(), 1);
	
	// the sound lock is shared with the sound thread's update
	threads.lockSound();
	threads.unlockSound();
	
	// both running at destruction: stopped and joined before the objects go
}

TEST(EngineServiceThreadsTest, DestructionJoinsEveryThread) {
	for(int round = 0; round < 10; round++) {
		EngineThreads *threads = new EngineThreads(4);
		threads->runSound();
		std::vector<RecordJob> jobs(3);
		threads->waitJobs(runAll(*threads, jobs));
		delete threads;
		for(auto &job : jobs) ASSERT_EQ(job.runs, 1);
	}
}

TEST(EngineSpinLockTest, AQueryHoldsTheWorldUnlessItsThreadDoesAlready) {
	EngineThreads threads(1);
	std::atomic<int> done(0);
	std::thread other;
	{
		EngineWorldHold outer(&threads);
		// a nested query of the holder passes without taking it again
		EXPECT_EQ(threads.holdWorld(), 0);
		other = std::thread([&]() {
			EngineWorldHold hold(&threads);
			done = 1;
		});
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		// another thread's query waits for the whole hold
		EXPECT_EQ(done.load(), 0);
	}
	// the outer hold has ended and let it through; it gave the lock back
	other.join();
	EXPECT_EQ(done.load(), 1);
	threads.lockWorld();
	threads.unlockWorld();
}

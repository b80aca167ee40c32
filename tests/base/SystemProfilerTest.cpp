// SystemProfiler: counter names, providers and the missing-provider path.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/SystemProfiler.h"

namespace {

// what the standard error receives while f runs (the log's echo of errors)
template <class F> std::string captureStderr(F f) {
	char path[] = "/tmp/velmora-profiler-XXXXXX";
	int fd = mkstemp(path);
	if(fd < 0) return "<no capture>";
	// Text already buffered must reach the real standard error before descriptor 2 is redirected,
	// or it would be counted as output of f.
	fflush(stderr);
	int saved = dup(2);
	dup2(fd,2);
	f();
	// Flushed while descriptor 2 still points at the file; otherwise buffered text would miss the
	// capture.
	fflush(stderr);
	dup2(saved,2);
	close(saved);
	std::string text;
	// The duplicated descriptor shares its file offset with fd, so writing left it at the end and
	// reading must start over from 0.
	lseek(fd,0,SEEK_SET);
	char buffer[1024];
	ssize_t num;
	while((num = read(fd,buffer,sizeof(buffer))) > 0) text.append(buffer,num);
	close(fd);
	unlink(path);
	return text;
}

/* A provider that serves a set of counters with fixed values and records the
 * calls it receives.
 */
struct FakeProvider : public SystemProfilerBase {
	FakeProvider(std::vector<int> c,float v,int *d) : counters(c), value(v), deleted(d) { }
	~FakeProvider() override { if(deleted) (*deleted)++; }
	void update() override { updates++; }
	int isAvailable(int counter) override {
		for(int c : counters) if(c == counter) return 1;
		return 0;
	}
	// The sum tells both who answered and for which counter: base 10 and counter 2 give 12, base
	// 20 gives 22.
	float getValue(int counter) override { return value + counter; }
	std::vector<int> counters;
	float value;
	// Borrowed tally of destructor runs; may be null, otherwise it must outlive the provider.
	int *deleted;
	int updates = 0;
};

class SystemProfilerTest : public ::testing::Test {
	protected:
		void SetUp() override { SystemProfiler::init(); }
		void TearDown() override { SystemProfiler::shutdown(); }
};

TEST_F(SystemProfilerTest, NamedCounters) {
	const char *names[] = {
		"GPU idle",
		"GPU vertex busy",
		"GPU fragment busy",
		"GPU waits for texture",
		"GPU waits for rop",
		"GPU rop busy",
	};
	ASSERT_EQ(SystemProfiler::getNumCounters(),6);
	for(int i = 0; i < 6; i++) EXPECT_STREQ(SystemProfiler::getName(i),names[i]);
	// Comparing with nullptr passes only for a non-null pointer, so an index outside 0 to 5 must
	// still yield a string.
	EXPECT_STRNE(SystemProfiler::getName(6),nullptr);
	EXPECT_STRNE(SystemProfiler::getName(-1),nullptr);
}

// Uses no fixture, because the first count is taken before this test calls init().
TEST(SystemProfiler, CounterCountDoesNotDependOnTheLifeCycle) {
	EXPECT_EQ(SystemProfiler::getNumCounters(),6);
	EXPECT_EQ(SystemProfiler::init(),1);
	EXPECT_EQ(SystemProfiler::getNumCounters(),6);
	EXPECT_EQ(SystemProfiler::shutdown(),1);
	EXPECT_EQ(SystemProfiler::getNumCounters(),6);
}

TEST_F(SystemProfilerTest, DisplayWithoutProvidersShowsNothingAndLogsNothing) {
	// the engine's display: update, then only available counters are read
	std::vector<std::string> shown;
	std::string errors = captureStderr([&]() {
		SystemProfiler::update();
		for(int i = 0; i < SystemProfiler::getNumCounters(); i++) {
			// Asking first matters: getValue() on a counter nobody serves logs an error.
			if(SystemProfiler::isAvailable(i) == 0) continue;
			shown.push_back(SystemProfiler::getName(i));
		}
	});
	EXPECT_TRUE(shown.empty());
	EXPECT_EQ(errors,"");
}

TEST_F(SystemProfilerTest, MissingCounterReadsZeroAndSaysWhich) {
	// Starts at a value other than the expected 0, so the check proves the call assigned it.
	float value = -1.0f;
	std::string errors = captureStderr([&]() { value = SystemProfiler::getValue(2); });
	EXPECT_EQ(value,0.0f);
	EXPECT_EQ(errors,"SystemProfiler::getValue(): 2 counter is not available\n");
}

TEST_F(SystemProfilerTest, FirstAvailableProviderServesTheCounter) {
	int deleted = 0;
	// Allocated with new because shutdown() deletes the registered providers.
	FakeProvider *first = new FakeProvider({ 1, 2 },10.0f,&deleted);
	FakeProvider *second = new FakeProvider({ 2, 4 },20.0f,&deleted);
	ASSERT_EQ(SystemProfiler::addProvider(first),1);
	ASSERT_EQ(SystemProfiler::addProvider(second),1);
	EXPECT_EQ(SystemProfiler::addProvider(first),0);
	EXPECT_EQ(SystemProfiler::addProvider(nullptr),0);
	EXPECT_EQ(SystemProfiler::getNumProviders(),2);
	
	SystemProfiler::update();
	SystemProfiler::update();
	EXPECT_EQ(first->updates,2);
	EXPECT_EQ(second->updates,2);
	
	struct Case {
		int counter;
		int available;
		float value;
	};
	// Both providers serve counter 2; the expected 12 is 10 + 2, so the one added first wins.
	// Counter 4 falls through to the second: 20 + 4 = 24.
	const Case cases[] = {
		{ 0, 0, 0.0f }, { 1, 1, 11.0f }, { 2, 1, 12.0f }, { 3, 0, 0.0f }, { 4, 1, 24.0f }, { 5, 0, 0.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.counter);
		EXPECT_EQ(SystemProfiler::isAvailable(c.counter),c.available);
		if(c.available) {
			EXPECT_EQ(SystemProfiler::getValue(c.counter),c.value);
		}
	}
	
	// Both pointers dangle from here on. TearDown() calls shutdown() again, so a repeated call has
	// to be harmless.
	EXPECT_EQ(SystemProfiler::shutdown(),1);
	EXPECT_EQ(deleted,2);
	EXPECT_EQ(SystemProfiler::getNumProviders(),0);
	EXPECT_EQ(SystemProfiler::isAvailable(1),0);
}

} // namespace

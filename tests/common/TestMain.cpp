// The main of every test program. Whatever reaches the standard error
// through the C streams (the log's warnings and errors among it) while no
// capture takes it fails the running test: a passing test prints nothing it
// did not expect. A capture is the standard error redirected (logOf(), a
// child's pipe) or a console that keeps the log's lines for the test (they
// are then not shown); a program that a test runs with
// VELMORA_TEST_STDERR_TAKEN=1 is left alone.

#include <gtest/gtest.h>

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "engine/Engine.h"

namespace {

struct TestMainStderr {
	FILE *original = nullptr;
	FILE *stream = nullptr;
	pid_t owner = 0;
	dev_t device = 0;
	ino_t inode = 0;
	std::mutex mutex;
	std::string unexpected;
	bool left_over = false;
};

TestMainStderr testMain_stderr;

// the standard error is still where the program started, no capture's
bool testMain_direct() {
	struct stat now;
	if(fstat(2, &now) != 0) return false;
	return now.st_dev == testMain_stderr.device && now.st_ino == testMain_stderr.inode;
}

ssize_t testMain_write(void *, const char *buffer, size_t size) {
	// a child made without the fork handlers (vfork, clone) only passes its
	// text on
	if(getpid() == testMain_stderr.owner && testMain_direct()) {
		// a console keeps the log's lines for the test: they are not shown twice
		if(engine.console) return (ssize_t)size;
		std::lock_guard<std::mutex> lock(testMain_stderr.mutex);
		testMain_stderr.unexpected.append(buffer, size);
	}
	size_t done = 0;
	while(done < size) {
		ssize_t ret = write(2, buffer + done, size - done);
		if(ret < 0 && errno == EINTR) continue;
		if(ret <= 0) break;
		done += (size_t)ret;
	}
	return (ssize_t)size;
}

std::string testMain_take() {
	if(testMain_stderr.stream) fflush(testMain_stderr.stream);
	std::lock_guard<std::mutex> lock(testMain_stderr.mutex);
	std::string ret;
	ret.swap(testMain_stderr.unexpected);
	return ret;
}

// a forked child gets the C library's own stream back: what it writes is
// its parent test's to check, and it may reopen the stream
void testMain_child() {
	if(testMain_stderr.original) stderr = testMain_stderr.original;
}

// the C streams' standard error becomes a stream that passes every byte on
// to descriptor 2 unbuffered and keeps what no capture took
bool testMain_install() {
	struct stat st;
	if(fstat(2, &st) != 0) return false;
	cookie_io_functions_t functions = {};
	functions.write = testMain_write;
	FILE *stream = fopencookie(nullptr, "w", functions);
	if(stream == nullptr) return false;
	setvbuf(stream, nullptr, _IONBF, 0);
	testMain_stderr.owner = getpid();
	testMain_stderr.device = st.st_dev;
	testMain_stderr.inode = st.st_ino;
	testMain_stderr.stream = stream;
	fflush(stderr);
	testMain_stderr.original = stderr;
	stderr = stream;
	pthread_atfork(nullptr, nullptr, testMain_child);
	return true;
}

class TestMainListener : public testing::EmptyTestEventListener {
	public:
		void OnTestStart(const testing::TestInfo &) override {
			// what came before the test (a suite's set-up) is the test's too
			pending = testMain_take();
		}
		void OnTestEnd(const testing::TestInfo &) override {
			std::string text = pending + testMain_take();
			pending.clear();
			if(!text.empty()) ADD_FAILURE() << "printed to the standard error without a capture:\n" << text;
		}
		void OnTestProgramEnd(const testing::UnitTest &) override {
			std::string text = testMain_take();
			if(text.empty()) return;
			printf("printed to the standard error outside a test, without a capture:\n%s", text.c_str());
			testMain_stderr.left_over = true;
		}
		
	private:
		std::string pending;
};

} // namespace

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	// a test that runs this program as its child takes its standard error
	// whole and checks it itself
	const char *taken = getenv("VELMORA_TEST_STDERR_TAKEN");
	if((taken == nullptr || strcmp(taken, "1") != 0) && testMain_install()) {
		testing::UnitTest::GetInstance()->listeners().Append(new TestMainListener());
	}
	int ret = RUN_ALL_TESTS();
	if(ret == 0 && testMain_stderr.left_over) ret = 1;
	return ret;
}

// What the log writes to the standard error while a call runs: tests of
// messages compare it.

#ifndef VELMORA_TESTS_COMMON_LOG_CAPTURE_H
#define VELMORA_TESTS_COMMON_LOG_CAPTURE_H

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

namespace test_common {

// runs f and returns what the log wrote to the standard error meanwhile
template <class F> std::string logOf(F &&f) {
	fflush(stderr);
	testing::internal::CaptureStderr();
	f();
	fflush(stderr);
	return testing::internal::GetCapturedStderr();
}

} // namespace test_common

#endif /* VELMORA_TESTS_COMMON_LOG_CAPTURE_H */

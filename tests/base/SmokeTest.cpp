/*
 * Passes when a MutexLock can be built on a fresh Mutex.
 */
#include <gtest/gtest.h>
#include "base/Mutex.h"
TEST(Smoke, Mutex) { Mutex m; MutexLock l(m); SUCCEED(); }

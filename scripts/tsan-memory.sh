#!/usr/bin/env bash
# Runs the allocator's tests that share blocks, caches and the lock between
# threads under ThreadSanitizer.
# Usage: scripts/tsan-memory.sh [gtest filter]
exec "$(dirname "$0")/tsan.sh" base_tests "${1:-MemoryCache.*:MemoryAllocatorTest.ThreadsShareOneAllocator:Allocator.ThreadsShareOnePool:Memory.*:MemoryFatal.*}"

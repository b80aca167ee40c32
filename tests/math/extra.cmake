# The convex hull tests compare against an independent hull library (Debian
# libqhull-dev).
velmora_test_peer(QHULL qhull_r libqhull_r/libqhull_r.h
  "libqhull_r not found: the convex hull reference tests are skipped")
velmora_test_optimised(SortTest.cpp)
velmora_test_optimised(FrustumReferenceTest.cpp)

# The shapes' dense references sample each segment thousands of times in the
# test itself.
velmora_test_optimised(shapes/ShapeReferenceTest.cpp)

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "math/Sort.h"

namespace {

int compare_int(const int &a, const int &b) {
	return (a > b) - (a < b);
}

// The values follow their keys through every swap, for orders that take the
// quicksort path and for ones shaped to fall back to the heap sort.
TEST(SortPair, ValuesFollowKeys) {
	std::mt19937 rng(3);
	for(int count : {0, 1, 2, 3, 17, 1000, 100000}) {
		for(int shape = 0; shape < 3; shape++) {
			std::vector<int> keys(count), values(count);
			for(int i = 0; i < count; i++) {
				keys[i] = shape == 0 ? (int)(rng() % 50) : shape == 1 ? i : ((i < count / 2) ? i : count - i);
				values[i] = keys[i] * 7 + 1;
			}
			std::vector<int> expected = keys;
			std::sort(expected.begin(), expected.end(), std::greater<int>());
			quick_double_sort_2(keys.data(), values.data(), count, compare_int);
			EXPECT_EQ(keys, expected) << count << " " << shape;
			for(int i = 0; i < count; i++) ASSERT_EQ(values[i], keys[i] * 7 + 1) << count << " " << shape << " at " << i;
		}
	}
}

// An index array carried along is a permutation that reads the keys back in order.
TEST(SortPair, IndexPermutation) {
	std::vector<float> keys = {0.5f, -1.0f, 3.0f, 3.0f, 0.0f, 2.0f};
	std::vector<float> original = keys;
	std::vector<int> index = {0, 1, 2, 3, 4, 5};
	quick_double_sort_2(keys.data(), index.data(), (int)keys.size(), [](const float &a, const float &b) { return (a > b) - (a < b); });
	for(size_t i = 0; i < keys.size(); i++) EXPECT_EQ(keys[i], original[index[i]]);
	std::vector<int> sorted = index;
	std::sort(sorted.begin(), sorted.end());
	EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5}));
	EXPECT_EQ(keys.front(), 3.0f);
	EXPECT_EQ(keys.back(), -1.0f);
}

} // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "math/Sort.h"

namespace {

int sort_pair_compare_int(const int &a, const int &b) {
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
			quick_double_sort_2(keys.data(), values.data(), count, sort_pair_compare_int);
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

// Where equal keys end is whatever the partitions leave, and code that keeps
// the sorted lists (draw order, chains) sees that order: it must not change
// with how the sort gets there. Each row sorts an index along with its keys,
// by the three-way and by the less-than sort, and checks the permutation.
TEST(SortPair, EqualKeysEndWhereThePartitionsLeaveThem) {
	enum { EQUAL, SORTED, ASCENDING, RUNS, FEW, HALF_EQUAL, DUPLICATES, ORGAN };
	struct Row { int shape; int count; unsigned int pair_hash; unsigned int less_hash; };
	const Row rows[] = {
		{ EQUAL, 2, 3950255460u, 3950255460u },
		{ EQUAL, 3, 2726028260u, 2726028260u },
		{ EQUAL, 16, 1082587845u, 1082587845u },
		{ EQUAL, 17, 4129524615u, 4129524615u },
		{ EQUAL, 100, 3266008765u, 3266008765u },
		{ EQUAL, 1000, 1572510781u, 1572510781u },
		{ EQUAL, 65539, 1126884324u, 1126884324u },
		{ SORTED, 17, 1877605855u, 2175374463u },
		{ SORTED, 1000, 2691360765u, 2021753045u },
		{ ASCENDING, 17, 2175374463u, 1877605855u },
		{ ASCENDING, 1000, 2021753045u, 2691360765u },
		{ RUNS, 17, 3318735361u, 4124824859u },
		{ RUNS, 1000, 3396708657u, 3572322321u },
		{ RUNS, 65539, 2708578648u, 3099132276u },
		{ FEW, 100, 55895593u, 2846396771u },
		{ FEW, 65539, 3991251744u, 1561707614u },
		{ HALF_EQUAL, 100, 2774081291u, 3521715403u },
		{ HALF_EQUAL, 65539, 2879748648u, 2068554724u },
		{ DUPLICATES, 1000, 373800233u, 2860706337u },
		{ DUPLICATES, 65539, 2484144814u, 2497925656u },
		{ ORGAN, 1000, 3061220921u, 2683762929u },
		{ ORGAN, 65539, 3819578498u, 2541271896u },
	};
	for(const Row &row : rows) {
		std::mt19937 rng(row.count);
		std::vector<int> keys(row.count);
		for(int i = 0; i < row.count; i++) {
			switch(row.shape) {
				case EQUAL: keys[i] = 5; break;
				case SORTED: keys[i] = row.count - i; break;
				case ASCENDING: keys[i] = i; break;
				case RUNS: keys[i] = (row.count - i) / 3; break;
				case FEW: keys[i] = (int)(rng() % 3); break;
				case HALF_EQUAL: keys[i] = (i < row.count / 2) ? row.count : row.count - i; break;
				case DUPLICATES: keys[i] = (int)(rng() % 50); break;
				case ORGAN: keys[i] = (i < row.count / 2) ? i / 2 : (row.count - i) / 2; break;
			}
		}
		std::vector<int> pair_keys = keys;
		std::vector<int> index(row.count);
		for(int i = 0; i < row.count; i++) index[i] = i;
		quick_double_sort_2(pair_keys.data(), index.data(), row.count, sort_pair_compare_int);
		std::vector<std::pair<int, int> > records(row.count);
		for(int i = 0; i < row.count; i++) records[i] = std::make_pair(keys[i], i);
		quick_sort(records.data(), row.count, [](const std::pair<int, int> &a, const std::pair<int, int> &b) -> int { return a.first < b.first; });
		unsigned int pair_hash = 2166136261u;
		unsigned int less_hash = 2166136261u;
		for(int i = 0; i < row.count; i++) {
			pair_hash = (pair_hash ^ (unsigned int)index[i]) * 16777619u;
			less_hash = (less_hash ^ (unsigned int)records[i].second) * 16777619u;
		}
		EXPECT_EQ(pair_hash, row.pair_hash) << "shape " << row.shape << ", " << row.count << " keys";
		EXPECT_EQ(less_hash, row.less_hash) << "shape " << row.shape << ", " << row.count << " keys";
	}
}

} // namespace

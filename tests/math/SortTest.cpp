#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/Vector.h"
#include "math/Sort.h"

namespace {

enum Order { RANDOM, SORTED, REVERSED, EQUAL, ORGAN_PIPE, SAWTOOTH, FEW_VALUES };

std::vector<int> make(Order order, int count, unsigned int seed = 1) {
	std::vector<int> v(count);
	std::mt19937 rng(seed);
	for(int i = 0; i < count; i++) {
		switch(order) {
			case RANDOM: v[i] = (int)rng(); break;
			case SORTED: v[i] = i; break;
			case REVERSED: v[i] = count - i; break;
			case EQUAL: v[i] = 7; break;
			case ORGAN_PIPE: v[i] = (i < count / 2) ? i : count - i; break;
			case SAWTOOTH: v[i] = i % 1000; break;
			case FEW_VALUES: v[i] = (int)(rng() % 3); break;
		}
	}
	return v;
}

const char *names[] = {"random", "sorted", "reversed", "equal", "organ pipe", "sawtooth", "few values"};

int compare_int(const int &a, const int &b) {
	return (a > b) - (a < b);
}

// Every order sorts, with the same multiset of elements, for small sizes
// (every count up to 70) and for one million elements.
TEST(Sort, QuickSortAllOrders) {
	for(int order = RANDOM; order <= FEW_VALUES; order++) {
		for(int count = 2; count <= 70; count++) {
			std::vector<int> v = make((Order)order, count, count);
			std::vector<int> expected = v;
			std::sort(expected.begin(), expected.end());
			quick_sort(v.data(), count, quick_sort_default_compare<int>());
			ASSERT_EQ(v, expected) << names[order] << " " << count;
		}
		std::vector<int> v = make((Order)order, 1000000);
		std::vector<int> expected = v;
		std::sort(expected.begin(), expected.end());
		quick_sort(v.data(), (int)v.size(), quick_sort_default_compare<int>());
		ASSERT_EQ(v, expected) << names[order];
	}
}

// quick_sort_2 puts an element comparing greater first.
TEST(Sort, QuickSort2Descending) {
	for(int order = RANDOM; order <= FEW_VALUES; order++) {
		for(int count : {2, 3, 17, 1000000}) {
			std::vector<int> v = make((Order)order, count, 9);
			std::vector<int> expected = v;
			std::sort(expected.begin(), expected.end(), std::greater<int>());
			quick_sort_2(v.data(), count, quick_sort_2_function_compare<int, int (*)(const int&, const int&)>(compare_int));
			ASSERT_EQ(v, expected) << names[order] << " " << count;
		}
	}
}

TEST(Sort, FunctionPredicateAndRecords) {
	struct Item { float key; std::string name; };
	std::vector<Item> items;
	std::mt19937 rng(5);
	for(int i = 0; i < 5000; i++) items.push_back({(float)(rng() % 100), std::to_string(i)});
	auto by_key = [](const Item &a, const Item &b) -> int { return a.key > b.key; };
	quick_sort(items.data(), (int)items.size(), quick_sort_function_compare<Item, decltype(by_key)>(by_key));
	for(size_t i = 1; i < items.size(); i++) ASSERT_GE(items[i - 1].key, items[i].key);
	// equal keys stay together and no element is lost or duplicated
	std::vector<int> seen(items.size(), 0);
	for(const Item &item : items) seen[std::stoi(item.name)]++;
	EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), (long)items.size());
}

TEST(Sort, QuickSortOnVectorIterators) {
	Vector<int> v;
	quickSort(v.begin(), v.end());
	v.append(3);
	quickSort(v.begin(), v.end());
	EXPECT_EQ(v[0], 3);
	std::vector<int> data = make(RANDOM, 1000, 3);
	for(int x : data) v.append(x);
	quickSort(v.begin(), v.end());
	for(int i = 1; i < v.size(); i++) ASSERT_LE(v[i - 1], v[i]);
	// a part of the range only
	int tail[] = {5, 4, 3, 2, 1};
	quickSort(tail + 1, tail + 4);
	EXPECT_EQ(std::vector<int>(tail, tail + 5), (std::vector<int>{5, 2, 3, 4, 1}));
}

// An input built against the middle pivot: each partition splits off two
// elements, which a plain quick sort answers with quadratic time. The sort
// must finish quickly and correctly all the same.
TEST(Sort, MiddlePivotKiller) {
	const int count = 1 << 20;
	// place the values so that every middle pivot is the largest of its range
	std::vector<int> v(count, 0);
	int value = count;
	int lo = 0, hi = count - 1;
	std::vector<int> slots(count);
	for(int i = 0; i < count; i++) slots[i] = i;
	// simulate the partition on index slots: the middle gets the largest value left,
	// which the partition swaps to the end of the range
	while(hi - lo >= 1) {
		int mid = (lo + hi) >> 1;
		v[slots[mid]] = value--;
		std::swap(slots[mid], slots[hi]);
		hi--;
	}
	v[slots[lo]] = value--;
	std::vector<int> expected = v;
	std::sort(expected.begin(), expected.end());
	quick_sort(v.data(), count, quick_sort_default_compare<int>());
	ASSERT_EQ(v, expected);
}

}

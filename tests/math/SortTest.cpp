#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/Vector.h"
#include "math/Convex.h"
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

// the reference order through a lambda: its sort is this file's own, built
// optimised, not one shared with test files built without optimisation
void sortReference(std::vector<int> &v, bool descending = false) {
	if(descending) std::sort(v.begin(), v.end(), [](int a, int b) { return a > b; });
	else std::sort(v.begin(), v.end(), [](int a, int b) { return a < b; });
}

int sort_compare_int(const int &a, const int &b) {
	return (a > b) - (a < b);
}

// Every order sorts, with the same multiset of elements, for small sizes
// (every count up to 70) and for one million elements.
TEST(Sort, QuickSortAllOrders) {
	for(int order = RANDOM; order <= FEW_VALUES; order++) {
		for(int count = 2; count <= 70; count++) {
			std::vector<int> v = make((Order)order, count, count);
			std::vector<int> expected = v;
			sortReference(expected);
			quick_sort(v.data(), count, quick_sort_default_compare<int>());
			ASSERT_EQ(v, expected) << names[order] << " " << count;
		}
		std::vector<int> v = make((Order)order, 1000000);
		std::vector<int> expected = v;
		sortReference(expected);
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
			sortReference(expected, true);
			quick_sort_2(v.data(), count, quick_sort_2_function_compare<int, int (*)(const int&, const int&)>(sort_compare_int));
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
	sortReference(expected);
	quick_sort(v.data(), count, quick_sort_default_compare<int>());
	ASSERT_EQ(v, expected);
}

/* The partitions exactly as written, pivot in the middle, without any
 * shortcut: whatever order the comparisons give, the sorts must end the
 * same way. first(x,pivot) keeps x left of the pivot, last(x,pivot) right.
 */
template <class T, class First, class Last> void plain_sort(T *data, int count, First first, Last last) {
	int stack_lo[1024];
	int stack_hi[1024];
	int depth = 1;
	stack_lo[0] = 0;
	stack_hi[0] = count - 1;
	while(depth > 0) {
		depth--;
		int lo = stack_lo[depth];
		int hi = stack_hi[depth];
		int i = lo, j = hi, p = (lo + hi) >> 1;
		for(;;) {
			while(i < hi && first(data[i], data[p])) i++;
			while(j > lo && last(data[j], data[p])) j--;
			if(i < j) {
				std::swap(data[i], data[j]);
				if(p == i) p = j;
				else if(p == j) p = i;
				i++;
				j--;
				if(i > j) break;
			} else {
				if(i == j) {
					i++;
					j--;
				}
				break;
			}
		}
		if(lo < j) {
			stack_lo[depth] = lo;
			stack_hi[depth] = j;
			depth++;
		}
		if(i < hi) {
			stack_lo[depth] = i;
			stack_hi[depth] = hi;
			depth++;
		}
	}
}

struct Keyed {
	double key;
	int index;
};

std::vector<int> indices(const std::vector<Keyed> &v) {
	std::vector<int> ret;
	for(const Keyed &k : v) ret.push_back(k.index);
	return ret;
}

std::string text(const std::vector<float> &v) {
	std::string ret;
	for(float f : v) {
		if(ret.size()) ret += " ";
		ret += (f != f) ? std::string("nan") : std::to_string((int)f);
	}
	return ret;
}

// less-than and three-way within a tolerance: equality is not transitive
struct ToleranceLess {
	int operator()(const Keyed &a, const Keyed &b) const { return a.key < b.key - 1e-6; }
};
struct ToleranceThreeWay {
	int operator()(const Keyed &a, const Keyed &b) const {
		double d = a.key - b.key;
		return (d > 1e-6) ? 1 : ((d < -1e-6) ? -1 : 0);
	}
};
struct PlainLess {
	int operator()(const Keyed &a, const Keyed &b) const { return a.key < b.key; }
};
struct PlainThreeWay {
	int operator()(const Keyed &a, const Keyed &b) const { return (a.key > b.key) - (a.key < b.key); }
};
// declares a transitive equality, which lets a range of equal keys skip its comparisons
struct DeclaredLess {
	enum { TRANSITIVE_EQUAL = 1 };
	int operator()(const Keyed &a, const Keyed &b) const { return a.key < b.key; }
};

// A NaN first compares equal to every key, yet the keys after it differ: the
// partitions must still run and end where they always did.
TEST(Sort, NaNFirstIsNotARangeOfEqualKeys) {
	std::vector<float> v;
	v.push_back(sqrtf(-1.0f));
	for(int i = 16; i >= 1; i--) v.push_back((float)i);
	const char *expected = "1 2 3 4 5 6 7 8 9 nan 10 11 12 13 14 15 16";
	std::vector<float> d = v;
	quick_sort(d.data(), (int)d.size(), quick_sort_default_compare<float>());
	EXPECT_EQ(text(d), expected);
	std::vector<float> f = v;
	quick_sort(f.data(), (int)f.size(), [](const float &a, const float &b) -> int { return a < b; });
	EXPECT_EQ(text(f), expected);
	std::vector<float> t = v;
	quick_sort_2(t.data(), (int)t.size(), [](const float &a, const float &b) -> int { return (a < b) - (a > b); });
	EXPECT_EQ(text(t), expected);
	std::vector<float> keys = v;
	std::vector<int> values(v.size());
	for(size_t i = 0; i < values.size(); i++) values[i] = (int)i;
	quick_double_sort_2(keys.data(), values.data(), (int)keys.size(), [](const float &a, const float &b) -> int { return (a < b) - (a > b); });
	EXPECT_EQ(text(keys), expected);
	for(size_t i = 0; i < values.size(); i++) EXPECT_EQ(memcmp(&keys[i], &v[values[i]], sizeof(float)), 0) << i;
}

// Points within the tolerance of their neighbours but not of each other sort
// into runs that the merge of near duplicates folds into two points: no hull.
TEST(Sort, ToleranceOrderSortsTheHullPoints) {
	std::vector<dvec3> points;
	points.push_back(dvec3(0.6e-6, 0.0, 0.0));
	for(int i = 0; i < 16; i++) points.push_back(dvec3((i & 1) ? 1.2e-6 : 0.0, 0.0, 0.0));
	std::vector<dvec3> sorted = points;
	quick_sort_2(sorted.data(), (int)sorted.size(), [](const dvec3 &a, const dvec3 &b) { return Convex::vertex_compare(a, b); });
	std::vector<dvec3> expected = points;
	plain_sort(expected.data(), (int)expected.size(),
		[](const dvec3 &a, const dvec3 &b) { return Convex::vertex_compare(a, b) > 0; },
		[](const dvec3 &a, const dvec3 &b) { return Convex::vertex_compare(a, b) < 0; });
	for(size_t i = 0; i < sorted.size(); i++) EXPECT_EQ(sorted[i].x, expected[i].x) << i;
	Convex convex;
	EXPECT_EQ(convex.create(points.data(), (int)points.size(), 0.0f), 0);
	EXPECT_EQ(convex.getNumVertex(), 0);
}

// Random arrays, many holding NaN keys, runs of equal keys or keys within a
// tolerance, sorted by every form and by the plain partitions: the same order.
// (The arrays are small enough that no range outlives the depth budget; a range
// that does is heap-sorted, and its equal keys may end elsewhere.)
TEST(Sort, EveryFormEndsAsThePlainPartitions) {
	std::mt19937 rng(135);
	const double nan = sqrt(-1.0);
	for(int trial = 0; trial < 5000; trial++) {
		int count = 2 + (int)(rng() % 120);
		int kind = trial % 6;
		std::vector<Keyed> v(count);
		for(int i = 0; i < count; i++) {
			double key = 0.0;
			switch(kind) {
				case 0: key = (double)(rng() % 3); break;									// few values
				case 1: key = 7.0; break;													// equal
				case 2: key = (rng() % 4 == 0) ? nan : (double)(rng() % 4); break;			// NaN among few values
				case 3: key = (rng() % 20 == 0) ? nan : 7.0; break;							// NaN among equal keys
				case 4: key = (double)(rng() % 1000) * 1e-9; break;							// within a tolerance of 1e-6
				case 5: key = (double)(rng() % 7) * 0.6e-6; break;							// chained within the tolerance
			}
			v[i].key = key;
			v[i].index = i;
		}
		if(trial % 7 == 1) v[0].key = nan;
		// ascending runs, NaN keys first (a total order, as std::sort needs)
		if(trial % 11 == 2) std::sort(v.begin(), v.end(), [](const Keyed &a, const Keyed &b) { return (std::isnan(a.key) && !std::isnan(b.key)) || a.key < b.key; });
		for(int tolerance = 0; tolerance < 2; tolerance++) {
			std::vector<Keyed> expected_less = v;
			std::vector<Keyed> expected_three = v;
			std::vector<Keyed> less = v;
			std::vector<Keyed> three = v;
			std::vector<Keyed> pair_keys = v;
			std::vector<int> pair_values(count);
			for(int i = 0; i < count; i++) pair_values[i] = v[i].index;
			if(tolerance) {
				plain_sort(expected_less.data(), count, ToleranceLess(), [](const Keyed &t, const Keyed &p) { return ToleranceLess()(p, t); });
				plain_sort(expected_three.data(), count, [](const Keyed &t, const Keyed &p) { return ToleranceThreeWay()(t, p) > 0; }, [](const Keyed &t, const Keyed &p) { return ToleranceThreeWay()(t, p) < 0; });
				quick_sort(less.data(), count, ToleranceLess());
				quick_sort_2(three.data(), count, ToleranceThreeWay());
				quick_double_sort_2(pair_keys.data(), pair_values.data(), count, ToleranceThreeWay());
			} else {
				plain_sort(expected_less.data(), count, PlainLess(), [](const Keyed &t, const Keyed &p) { return PlainLess()(p, t); });
				plain_sort(expected_three.data(), count, [](const Keyed &t, const Keyed &p) { return PlainThreeWay()(t, p) > 0; }, [](const Keyed &t, const Keyed &p) { return PlainThreeWay()(t, p) < 0; });
				quick_sort(less.data(), count, PlainLess());
				quick_sort_2(three.data(), count, PlainThreeWay());
				quick_double_sort_2(pair_keys.data(), pair_values.data(), count, PlainThreeWay());
			}
			ASSERT_EQ(indices(less), indices(expected_less)) << "trial " << trial << ", kind " << kind << ", tolerance " << tolerance;
			ASSERT_EQ(indices(three), indices(expected_three)) << "trial " << trial << ", kind " << kind << ", tolerance " << tolerance;
			ASSERT_EQ(indices(pair_keys), indices(expected_three)) << "trial " << trial << ", kind " << kind << ", tolerance " << tolerance;
			for(int i = 0; i < count; i++) ASSERT_EQ(pair_values[i], pair_keys[i].index) << "trial " << trial << ", kind " << kind << ", tolerance " << tolerance << ", count " << count << " at " << i;
		}
		// plain keys under the default compare, and an order that declares its
		// equality transitive: the equal-keys shortcut may run, with the same end
		std::vector<double> keys(count);
		for(int i = 0; i < count; i++) keys[i] = v[i].key;
		std::vector<double> expected_keys = keys;
		plain_sort(expected_keys.data(), count, [](double t, double p) { return t < p; }, [](double t, double p) { return p < t; });
		quick_sort(keys.data(), count, quick_sort_default_compare<double>());
		ASSERT_EQ(memcmp(keys.data(), expected_keys.data(), sizeof(double) * count), 0) << "trial " << trial << ", kind " << kind;
		if(kind != 2 && kind != 3 && trial % 7 != 1) {
			std::vector<Keyed> declared = v;
			std::vector<Keyed> expected = v;
			plain_sort(expected.data(), count, PlainLess(), [](const Keyed &t, const Keyed &p) { return PlainLess()(p, t); });
			quick_sort(declared.data(), count, DeclaredLess());
			ASSERT_EQ(indices(declared), indices(expected)) << "trial " << trial << ", kind " << kind;
		}
	}
}

}

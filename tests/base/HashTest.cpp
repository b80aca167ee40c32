/*
 * Checks that Hash hands out integer indices for appended values, reuses freed ones and keeps
 * values readable as it grows. Small cases pin exact indices and capacities; a seeded random run
 * compares the container with a plain vector and set. visited() turns an iteration into a list of
 * indices, so both the live slots and their order can be compared.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/Hash.h"

namespace {

template <class H> std::vector<int> visited(const H &h) {
	std::vector<int> ret;
	for(auto it = h.begin(); it != h.end(); ++it) ret.push_back(it.getIndex());
	return ret;
}

TEST(Hash, IndicesAndGrowth) {
	Hash<int> h;
	// index returned and capacity after each append
	struct { int index; int capacity; } cases[] = { {0, 1}, {1, 3}, {2, 3}, {3, 7}, {4, 7} };
	int n = 0;
	for(auto &c : cases) {
		EXPECT_EQ(h.append(n * 100), c.index);
		// a full table of n slots grows to 2n + 1: the append at index 3 finds 3 slots taken and
		// makes 7
		EXPECT_EQ(h.getCapacity(), c.capacity);
		n++;
	}
	for(int i = 0; i < n; i++) EXPECT_EQ(h[i], i * 100);
}

TEST(Hash, FreedIndicesComeBackLastInFirstOut) {
	Hash<int> h;
	for(int i = 0; i < 4; i++) h.append(i);
	h.remove(1);
	h.remove(2);
	// 2 was freed last, so it returns first; with both reused, the next append takes the new index
	// 4
	EXPECT_EQ(h.append(20), 2);
	EXPECT_EQ(h.append(10), 1);
	EXPECT_EQ(h.append(40), 4);
	EXPECT_EQ(h.getCapacity(), 7);
}

TEST(Hash, IterationSkipsRemovedSlotsButValueStays) {
	Hash<std::string> h;
	h.append("zero");
	h.append("one");
	h.append("two");
	h.remove(1);
	EXPECT_EQ(visited(h), (std::vector<int>{0, 2}));
	EXPECT_FALSE(h.isUsed(1));
	EXPECT_TRUE(h.isUsed(2));
	EXPECT_EQ(h[1], "one");
	Hash<int> empty;
	EXPECT_TRUE(empty.begin() == empty.end());
}

TEST(Hash, RemovingTwiceDoesNotHandOutAnIndexTwice) {
	Hash<int> h;
	for(int i = 0; i < 3; i++) h.append(i);
	h.remove(1);
	h.remove(1);
	// 7 was never handed out, so removing it must not add to the free count
	h.remove(7);
	EXPECT_EQ(h.getNumFree(), 1);
	EXPECT_EQ(h.append(10), 1);
	EXPECT_EQ(h.append(30), 3);
}

TEST(Hash, CharIndexStopsAt127) {
	Hash<int, char> h;
	for(int i = 0; i < 127; i++) ASSERT_EQ(h.append(i), i);
	EXPECT_EQ(h.append(127), -1);
	h.remove(5);
	EXPECT_EQ(h.append(500), 5);
	EXPECT_EQ(h[5], 500);
}

TEST(Hash, ValuesSurviveGrowthAndChurn) {
	Hash<std::string> h;
	std::vector<std::string> ref;
	std::set<int> live;
	std::mt19937 rng(3);
	for(int step = 0; step < 20000; step++) {
		if(live.empty() || rng() % 3 != 0) {
			std::string value = "v" + std::to_string(step);
			int index = h.append(value);
			ASSERT_EQ(live.count(index), 0u);
			live.insert(index);
			// ref only grows to the highest index handed out, plus one
			if((int)ref.size() <= index) ref.resize(index + 1);
			ref[index] = value;
		} else {
			auto it = live.begin();
			std::advance(it, rng() % live.size());
			h.remove(*it);
			live.erase(it);
		}
	}
	// the set is sorted, so iteration must give ascending indices
	std::vector<int> expected(live.begin(), live.end());
	EXPECT_EQ(visited(h), expected);
	for(int index : live) ASSERT_EQ(h[index], ref[index]);
	// balanced additions and removals reuse the slots: the high-water mark stays near the peak
	EXPECT_LE(h.size(), (int)ref.size());
}

}

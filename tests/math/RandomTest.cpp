#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "math/Random.h"

namespace {

// the generator's recurrence, written out independently of the class
uint32_t lcg(uint32_t s) {
	return (uint32_t)((uint64_t)s * 1103515245u + 12345u);
}

float mantissa_float(uint32_t s) {
	uint32_t bits = (s & 0x7fffffu) | 0x3f800000u;
	float f;
	std::memcpy(&f,&bits,4);
	return f - 1.0f;
}

// getInt as a reference: draw, then redraw while above the multiple of the
// range; a range wider than an int wraps as the 32-bit difference does
int reference_int(uint32_t &s,int from,int to) {
	int32_t range = (int32_t)((uint32_t)to - (uint32_t)from);
	if(range < 2) return from;
	s = lcg(s);
	uint32_t limit = (uint32_t)((2147483647u / (uint32_t)range) * (uint32_t)range);
	while(s > limit) s = lcg(s);
	return (int)((int64_t)from + (int64_t)(s % (uint32_t)range));
}

}

TEST(Random,SeedZeroGivesTheFirstStepAndItsFloat) {
	Random r(0);
	float f = r.getFloat(0.0f,1.0f);
	EXPECT_EQ(f,12345.0f / 8388608.0f);
	EXPECT_EQ(r.getSeed(),12345u);
}

// A fixed seed gives the recurrence's sequence for both forms, mixed.
TEST(Random,FixedSeedFollowsTheRecurrence) {
	const uint32_t seeds[] = { 0u, 1u, 42u, 0x7fffffffu, 0x80000000u, 0xffffffffu };
	const int ranges[][2] = { { 0, 2 }, { -5, 5 }, { 0, 1000 }, { 100, 101 }, { -2147483647, 2147483647 }, { 0, 1 << 30 }, { 7, 3 } };
	for(uint32_t seed : seeds) {
		Random r(seed);
		uint32_t s = seed;
		for(int i = 0; i < 200; i++) {
			const int *range = ranges[i % 7];
			if(i % 3 == 0) {
				float from = (float)range[0],to = (float)range[0] + 10.0f;
				s = lcg(s);
				EXPECT_EQ(r.getFloat(from,to),from + (to - from) * mantissa_float(s)) << "seed " << seed << " step " << i;
			} else {
				int expected = reference_int(s,range[0],range[1]);
				EXPECT_EQ(r.getInt(range[0],range[1]),expected) << "seed " << seed << " step " << i;
			}
			ASSERT_EQ(r.getSeed(),s);
		}
	}
}

TEST(Random,RangesBelowTwoDoNotStep) {
	Random r(99);
	EXPECT_EQ(r.getInt(5,6),5);
	EXPECT_EQ(r.getInt(5,5),5);
	EXPECT_EQ(r.getInt(5,-3),5);
	EXPECT_EQ(r.getSeed(),99u);
	r.getInt(0,2);
	EXPECT_NE(r.getSeed(),99u);
}

// A range wider than an int wraps below 2 and gives from, without overflow.
TEST(Random,RangeWiderThanAnIntGivesFrom) {
	Random r(3);
	EXPECT_EQ(r.getInt(INT_MIN,INT_MAX),INT_MIN);
	EXPECT_EQ(r.getInt(-2000000000,2000000000),-2000000000);
	EXPECT_EQ(r.getSeed(),3u);
	int v = r.getInt(INT_MIN,-1);
	EXPECT_GE(v,INT_MIN);
	EXPECT_LT(v,-1);
}

// Results come only from states up to the limit, which lies below 2^31, so
// about half of the steps are drawn again.
TEST(Random,IntegersComeFromTheLowerHalfOfTheStates) {
	Random r(12345);
	int steps = 0,draws = 20000;
	for(int i = 0; i < draws; i++) {
		uint32_t before = r.getSeed();
		int v = r.getInt(0,10);
		ASSERT_GE(v,0);
		ASSERT_LT(v,10);
		EXPECT_LE(r.getSeed(),2147483640u);
		EXPECT_EQ((uint32_t)v,r.getSeed() % 10u);
		for(uint32_t s = before; s != r.getSeed(); s = lcg(s)) steps++;
	}
	EXPECT_GT(steps,draws * 17 / 10);
	EXPECT_LT(steps,draws * 23 / 10);
}

TEST(Random,ValuesCoverTheirRange) {
	Random r(7);
	std::vector<int> histogram(16,0);
	for(int i = 0; i < 16000; i++) histogram[r.getInt(-8,8) + 8]++;
	for(int count : histogram) {
		EXPECT_GT(count,800);
		EXPECT_LT(count,1200);
	}
	float lo = 1e9f,hi = -1e9f;
	for(int i = 0; i < 10000; i++) {
		float f = r.getFloat(-2.0f,3.0f);
		ASSERT_GE(f,-2.0f);
		ASSERT_LT(f,3.0f);
		lo = std::min(lo,f);
		hi = std::max(hi,f);
	}
	EXPECT_LT(lo,-1.99f);
	EXPECT_GT(hi,2.99f);
}

TEST(Random,ConstGeneratorStillAdvancesAndTakesSeeds) {
	const Random r(1);
	r.getInt(0,100);
	EXPECT_EQ(r.getSeed(),lcg(1));
	r.setSeed(77);
	EXPECT_EQ(r.getSeed(),77u);
	// a saved seed continues the same sequence
	Random a(5),b(0);
	a.getInt(0,50);
	b.setSeed(a.getSeed());
	for(int i = 0; i < 10; i++) EXPECT_EQ(a.getInt(0,1000),b.getInt(0,1000));
}

TEST(Random,DefaultSeedIsTheCalendarTime) {
	uint32_t before = (uint32_t)time(nullptr);
	Random r;
	uint32_t after = (uint32_t)time(nullptr);
	EXPECT_GE(r.getSeed(),before);
	EXPECT_LE(r.getSeed(),after);
}

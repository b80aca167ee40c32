#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <random>
#include <vector>

#include "math/Noise.h"

namespace {

float fade(float t) {
	return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

struct Samples {
	explicit Samples(int count,float range = 50.0f) {
		std::mt19937 engine(11);
		std::uniform_real_distribution<float> u(-range,range);
		for(int i = 0; i < count; i++) {
			x.push_back(u(engine));
			y.push_back(u(engine));
			z.push_back(u(engine));
		}
	}
	std::vector<float> x,y,z;
};

}

// The same seed gives the same noise in every form; another seed differs.
TEST(Noise,DeterministicPerSeed) {
	Noise a(42),b(42),c(43);
	Samples s(500);
	int differ = 0;
	for(size_t i = 0; i < s.x.size(); i++) {
		EXPECT_EQ(a.get1(s.x[i]),b.get1(s.x[i]));
		EXPECT_EQ(a.get2(s.x[i],s.y[i]),b.get2(s.x[i],s.y[i]));
		EXPECT_EQ(a.get3(s.x[i],s.y[i],s.z[i]),b.get3(s.x[i],s.y[i],s.z[i]));
		EXPECT_EQ(a.getTileableTurbulence3(s.x[i],s.y[i],s.z[i],4.0f,5.0f,6.0f,8.0f),b.getTileableTurbulence3(s.x[i],s.y[i],s.z[i],4.0f,5.0f,6.0f,8.0f));
		if(a.get3(s.x[i],s.y[i],s.z[i]) != c.get3(s.x[i],s.y[i],s.z[i])) differ++;
	}
	EXPECT_EQ(a.getSeed(),b.getSeed());
	EXPECT_GT(differ,450);
	// reseeding rebuilds the tables
	c.setSeed(42);
	EXPECT_EQ(c.get2(1.25f,-3.5f),a.get2(1.25f,-3.5f));
}

TEST(Noise,SeedZeroIsSeedOne) {
	Noise a(0),b(1);
	EXPECT_EQ(a.getSeed(),b.getSeed());
	for(float x = -3.0f; x < 3.0f; x += 0.37f) {
		EXPECT_EQ(a.get1(x),b.get1(x));
		EXPECT_EQ(a.get3(x,x * 0.5f,-x),b.get3(x,x * 0.5f,-x));
	}
	// getSeed is the generator's state after the tables, not the seed
	EXPECT_NE(b.getSeed(),1u);
}

// Seed 2^31 makes the even multiplier's product 0 at once: every random
// float is -1, so every one-dimensional gradient is -1.
TEST(Noise,SeedTwoToTheThirtyFirstCollapses) {
	Noise n(2147483648u);
	EXPECT_EQ(n.getSeed(),0u);
	for(float x = -5.0f; x < 5.0f; x += 0.173f) {
		float t = x + 4096.0f - (float)(int)(x + 4096.0f);
		float expected = -t + fade(t) * ((-(t - 1.0f)) - (-t));
		EXPECT_NEAR(n.get1(x),expected,1e-6f) << x;
	}
	// unit gradients (-1, -1) / sqrt(2) everywhere
	float t = 0.25f;
	float g = -1.0f / std::sqrt(2.0f);
	float n00 = g * t + g * t,n10 = g * (t - 1.0f) + g * t,n01 = g * t + g * (t - 1.0f),n11 = g * (t - 1.0f) + g * (t - 1.0f);
	float f = fade(t);
	float r0 = n00 + f * (n10 - n00),r1 = n01 + f * (n11 - n01);
	EXPECT_NEAR(n.get2(t,t),r0 + f * (r1 - r0),1e-6f);
}

TEST(Noise,ZeroOnTheLattice) {
	Noise n(5);
	for(int i = -300; i <= 300; i += 7) {
		EXPECT_EQ(n.get1((float)i),0.0f) << i;
		EXPECT_EQ(n.get2((float)i,(float)(i / 2)),0.0f) << i;
		EXPECT_EQ(n.get3((float)i,(float)(-i),(float)(i + 3)),0.0f) << i;
	}
}

// Gradient noise stays within half the diagonal of a unit cell, is smooth
// and repeats every 256 cells.
TEST(Noise,BoundedSmoothAndPeriodic) {
	Noise n(2024);
	Samples s(3000);
	float big = 0.0f;
	for(size_t i = 0; i < s.x.size(); i++) {
		float x = s.x[i],y = s.y[i],z = s.z[i];
		float v1 = n.get1(x),v2 = n.get2(x,y),v3 = n.get3(x,y,z);
		ASSERT_LE(std::fabs(v1),0.5f + 1e-5f);
		ASSERT_LE(std::fabs(v2),0.7072f);
		ASSERT_LE(std::fabs(v3),0.8661f);
		big = std::max(big,std::fabs(v3));
		EXPECT_NEAR(n.get2(x + 1e-3f,y),v2,5e-3f);
		EXPECT_NEAR(n.get3(x,y,z + 1e-3f),v3,5e-3f);
		EXPECT_NEAR(n.get2(x + 256.0f,y),v2,1e-3f);
		EXPECT_NEAR(n.get3(x,y - 256.0f,z),v3,1e-3f);
	}
	// the noise is not trivially small
	EXPECT_GT(big,0.3f);
}

// The tileable forms repeat with their periods along each axis, and are
// continuous across the seam.
TEST(Noise,TileableRepeats) {
	Noise n(9);
	struct Case { float x,y,z,w,h,d; };
	const Case cases[] = {
		{ 0.3f, 1.7f, 2.2f, 4.0f, 5.0f, 3.0f },
		{ -2.6f, 0.4f, -7.1f, 4.0f, 2.5f, 6.0f },
		{ 11.5f, -3.25f, 0.75f, 8.0f, 8.0f, 8.0f },
		{ 0.0f, 0.0f, 0.0f, 3.5f, 1.5f, 2.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
		EXPECT_NEAR(n.getTileable1(c.x,c.w),n.getTileable1(c.x + c.w,c.w),1e-4f);
		EXPECT_NEAR(n.getTileable1(c.x,c.w),n.getTileable1(c.x - 3.0f * c.w,c.w),1e-4f);
		float v2 = n.getTileable2(c.x,c.y,c.w,c.h);
		EXPECT_NEAR(v2,n.getTileable2(c.x + c.w,c.y,c.w,c.h),1e-4f);
		EXPECT_NEAR(v2,n.getTileable2(c.x,c.y - c.h,c.w,c.h),1e-4f);
		float v3 = n.getTileable3(c.x,c.y,c.z,c.w,c.h,c.d);
		EXPECT_NEAR(v3,n.getTileable3(c.x + c.w,c.y,c.z,c.w,c.h,c.d),1e-4f);
		EXPECT_NEAR(v3,n.getTileable3(c.x,c.y + c.h,c.z,c.w,c.h,c.d),1e-4f);
		EXPECT_NEAR(v3,n.getTileable3(c.x,c.y,c.z - 2.0f * c.d,c.w,c.h,c.d),1e-4f);
		// the tileable turbulence repeats with the base period
		EXPECT_NEAR(n.getTileableTurbulence2(c.x,c.y,c.w,c.h,4.0f),n.getTileableTurbulence2(c.x + c.w,c.y + c.h,c.w,c.h,4.0f),1e-3f);
		EXPECT_NEAR(n.getTileableTurbulence1(c.x,c.w,8.0f),n.getTileableTurbulence1(c.x + c.w,c.w,8.0f),1e-3f);
	}
	// no jump at the seam
	EXPECT_NEAR(n.getTileable1(4.0f - 1e-4f,4.0f),n.getTileable1(0.0f,4.0f),1e-3f);
	EXPECT_NEAR(n.getTileable2(5.0f - 1e-4f,0.3f,5.0f,2.0f),n.getTileable2(0.0f,0.3f,5.0f,2.0f),1e-3f);
	// the blend of the two period corners
	float x = 1.3f,P = 4.0f;
	EXPECT_NEAR(n.getTileable1(x,P),((P - x) * n.get1(x) + x * n.get1(x - P)) / P,1e-6f);
}

TEST(Noise,TurbulenceSumsOctaves) {
	Noise n(31);
	float x = 0.37f,y = -1.21f,z = 2.5f;
	float expected = 0.0f;
	expected += n.get2(4.0f * x,4.0f * y) / 4.0f;
	expected += n.get2(2.0f * x,2.0f * y) / 2.0f;
	expected += n.get2(x,y);
	EXPECT_EQ(n.getTurbulence2(x,y,4.0f),expected);
	// a frequency of 5 gives the octaves 5, 2.5 and 1.25
	EXPECT_EQ(n.getTurbulence1(x,5.0f),((0.0f + n.get1(5.0f * x) / 5.0f) + n.get1(2.5f * x) / 2.5f) + n.get1(1.25f * x) / 1.25f);
	EXPECT_EQ(n.getTurbulence3(x,y,z,1.0f),n.get3(x,y,z));
	EXPECT_EQ(n.getTileableTurbulence3(x,y,z,2.0f,3.0f,4.0f,2.0f),(0.0f + n.getTileable3(2.0f * x,2.0f * y,2.0f * z,4.0f,6.0f,8.0f) / 2.0f) + n.getTileable3(x,y,z,2.0f,3.0f,4.0f));
	EXPECT_EQ(n.getTurbulence2(x,y,0.99f),0.0f);
	EXPECT_EQ(n.getTileableTurbulence1(x,4.0f,-3.0f),0.0f);
}

// A frequency that is not finite gives no octaves instead of looping for
// ever; the largest finite one ends after 128 octaves.
TEST(Noise,UnboundedFrequencyTerminates) {
	Noise n(8);
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	for(float f : { inf, nan }) {
		EXPECT_EQ(n.getTurbulence1(0.3f,f),0.0f);
		EXPECT_EQ(n.getTurbulence2(0.3f,0.4f,f),0.0f);
		EXPECT_EQ(n.getTurbulence3(0.3f,0.4f,0.5f,f),0.0f);
		EXPECT_EQ(n.getTileableTurbulence1(0.3f,2.0f,f),0.0f);
		EXPECT_EQ(n.getTileableTurbulence2(0.3f,0.4f,2.0f,2.0f,f),0.0f);
		EXPECT_EQ(n.getTileableTurbulence3(0.3f,0.4f,0.5f,2.0f,2.0f,2.0f,f),0.0f);
	}
	float big = std::numeric_limits<float>::max();
	EXPECT_TRUE(std::isfinite(n.getTurbulence3(0.3f,0.4f,0.5f,big)));
	EXPECT_TRUE(std::isfinite(n.getTurbulence1(0.3f,big)));
}

// Coordinates beyond the range of an int are integers as far as a float
// goes: they give finite values, the same as on the lattice.
TEST(Noise,HugeCoordinatesStayDefined) {
	Noise n(8);
	const float values[] = { 3e9f, -3e9f, 1e30f, -1e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
	for(float v : values) {
		EXPECT_EQ(n.get1(v),0.0f) << v;
		EXPECT_TRUE(std::isfinite(n.get2(v,0.5f))) << v;
		EXPECT_TRUE(std::isfinite(n.get3(0.25f,v,0.5f))) << v;
	}
	EXPECT_EQ(n.get2(3e9f,0.5f),n.get2(3e9f + 256.0f * 65536.0f,0.5f));
}

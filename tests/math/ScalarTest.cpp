/* Scalar helpers, half floats, memory blocks and the named constants.
 */

#include <string.h>
#include <stdint.h>
#include <vector>

#include "MathTestUtil.h"

// Below 1e-8 the result is a fixed 1e8, which keeps zero and negative input finite. The result is
// not continuous there: 1e-8 itself takes the real root and gives 1e4.
TEST(MathScalar, RsqrtFloorsTinyValues) {
	struct Case { float x; float expected; };
	const Case cases[] = {
		{ 0.0f, 1e8f },
		{ -4.0f, 1e8f },
		{ 9.9e-9f, 1e8f },
		{ 1e-8f, 1.0f / sqrtf(1e-8f) },	// the boundary itself is not below 1e-8
		{ 4.0f, 0.5f },
		{ 1e10f, 1e-5f },
	};
	for(const Case &c : cases) {
		EXPECT_FLOAT_EQ(Math::rsqrtf(c.x),c.expected) << "x = " << c.x;
	}
}

// physics, particles and grass replay from these bits, so they are pinned
TEST(MathScalar, FastRsqrtKeepsItsBitsAndBound) {
	struct Case { float x; uint32_t bits; };
	const Case cases[] = {
		{ 1.0f, 0x3f7f910fu },
		{ 2.0f, 0x3f34f95eu },
		{ 0.01f, 0x411fb869u },
		{ 1e6f, 0x3a82d98bu },
	};
	for(const Case &c : cases) {
		float r = Math::fastRsqrtf(c.x);
		// The result is compared as bits, since a float comparison with a tolerance would let a
		// changed last digit through.
		uint32_t bits;
		memcpy(&bits,&r,sizeof(bits));
		EXPECT_EQ(bits,c.bits) << "x = " << c.x;
	}
	// Multiplying by 1.37 spreads the samples evenly over thirteen decades, and the bound scales
	// with the exact value to stay relative.
	for(float x = 1e-6f; x < 1e7f; x *= 1.37f) {
		float exact = 1.0f / sqrtf(x);
		EXPECT_NEAR(Math::fastRsqrtf(x),exact,exact * 2e-3f) << "x = " << x;
	}
}

// ts and tc are the tolerances for sine and cosine. They are 0 at 0 and pi, so the approximation
// must hit those values exactly, and wider at a quarter turn, above all for the cosine. The last
// case adds five full turns to 1 radian to check the wrapping.
TEST(MathScalar, SincosFastExactPoints) {
	struct Case { float angle; float s; float c; float ts; float tc; };
	const Case cases[] = {
		{ 0.0f, 0.0f, 1.0f, 0.0f, 0.0f },
		{ MATH_PI, 0.0f, -1.0f, 0.0f, 0.0f },
		{ MATH_PI05, 1.0f, 0.0f, 1e-4f, 1e-3f },
		{ -MATH_PI05, -1.0f, 0.0f, 1e-4f, 1e-3f },
		{ 5.0f * MATH_PI2 + 1.0f, sinf(1.0f), cosf(1.0f), 2e-3f, 2e-3f },
	};
	for(const Case &c : cases) {
		float s,co;
		Math::sincosFast(c.angle,s,co);
		EXPECT_NEAR(s,c.s,c.ts) << "angle " << c.angle;
		EXPECT_NEAR(co,c.c,c.tc) << "angle " << c.angle;
	}
}

TEST(MathScalar, SincosFastErrorBoundOverManyTurns) {
	float worst = 0.0f;
	// Covers more than six turns on either side of zero, so errors from the reduction of the angle
	// count as well as those of the curve.
	for(float angle = -40.0f; angle < 40.0f; angle += 0.0037f) {
		float s,c;
		Math::sincosFast(angle,s,c);
		worst = std::max(worst,std::fabs(s - sinf(angle)));
		worst = std::max(worst,std::fabs(c - cosf(angle)));
	}
	EXPECT_LT(worst,2e-3f);
}

TEST(MathScalar, SincosMatchesLibrary) {
	for(float angle : { -3.0f, 0.0f, 0.5f, 2.0f, 100.0f }) {
		float s,c;
		Math::sincosf(angle,s,c);
		EXPECT_FLOAT_EQ(s,sinf(angle));
		EXPECT_FLOAT_EQ(c,cosf(angle));
		double ds,dc;
		Math::sincosd(angle,ds,dc);
		EXPECT_DOUBLE_EQ(ds,sin((double)angle));
		EXPECT_DOUBLE_EQ(dc,cos((double)angle));
	}
}

// The range excludes -180 and includes 180, so both inputs give 180. Several turns are removed at
// once: -1000 + 3 * 360 = 80.
TEST(MathScalar, NormalizeAngleWrapsIntoHalfOpenRange) {
	struct Case { float angle; float expected; };
	const Case cases[] = {
		{ 180.0f, 180.0f },
		{ -180.0f, 180.0f },
		{ 540.0f, 180.0f },
		{ 190.0f, -170.0f },
		{ 360.0f, 0.0f },
		{ 0.0f, 0.0f },
		{ -90.0f, -90.0f },
		{ -1000.0f, 80.0f },
		{ 725.0f, 5.0f },
	};
	for(const Case &c : cases) {
		EXPECT_NEAR(normalizeAngle(c.angle),c.expected,1e-4f) << "angle " << c.angle;
	}
}

/*
 */
TEST(MathHalf, SetFloat) {
	// The expected bits fix the rounding. 65520 lies midway between 65504 and 65536, rounds up and
	// so becomes infinity. 1 + 2^-11 lies midway between two halves and goes to 0x3c01, where
	// rounding to even would give 0x3c00. Values too small for a half keep their sign as a signed
	// zero.
	struct Case { float value; unsigned short bits; };
	const Case cases[] = {
		{ 1.0f, 0x3c00 },
		{ -2.0f, 0xc000 },
		{ 65504.0f, 0x7bff },
		{ 65520.0f, 0x7c00 },		// no clamping to the largest finite half
		{ -65520.0f, 0xfc00 },
		{ 1e6f, 0x7c00 },
		{ INFINITY, 0x7c00 },
		{ -INFINITY, 0xfc00 },
		{ ldexpf(1.0f,-14), 0x0400 },
		{ ldexpf(1.0f,-14) - ldexpf(1.0f,-26), 0x0400 },	// rounding carries into the smallest normal
		{ ldexpf(1.0f,-24), 0x0001 },
		{ ldexpf(1.0f,-25), 0x0001 },	// half-up, ties included
		{ ldexpf(1.0f,-26), 0x0000 },
		{ 1.5e-14f, 0x0000 },
		{ -1.5e-14f, 0x8000 },
		{ 0.0f, 0x0000 },
		{ -0.0f, 0x8000 },
		{ 1.0f + ldexpf(1.0f,-11), 0x3c01 },	// a tie rounds up, not to even
		{ 1.0f + ldexpf(1.0f,-12), 0x3c00 },
		{ 3.14159265f, 0x4248 },
	};
	for(const Case &c : cases) {
		half h;
		h.setFloat(c.value);
		EXPECT_EQ(h.h,c.bits) << "value " << c.value;
	}
}

TEST(MathHalf, NanStaysNan) {
	// In 0x7f800001 and 0xff800100 the set mantissa bits are below the ten that a half can hold.
	// Plain truncation would leave a zero mantissa, which means infinity, so the conversion has to
	// set a bit.
	const uint32_t nans[] = { 0x7fc00000u, 0xffc00000u, 0x7f800001u, 0x7fa00000u, 0xff800100u };
	for(uint32_t bits : nans) {
		half h(bitsFloat(bits));
		EXPECT_EQ(h.h & 0x7c00,0x7c00) << std::hex << bits;
		EXPECT_NE(h.h & 0x03ff,0) << std::hex << bits;
		EXPECT_EQ(h.h & 0x8000,(bits >> 16) & 0x8000) << std::hex << bits;
		EXPECT_TRUE(std::isnan(h.getFloat()));
	}
	// the top ten payload bits are carried over
	EXPECT_EQ(half(bitsFloat(0x7fa00000u)).h,0x7d00);
}

TEST(MathHalf, GetFloat) {
	struct Case { unsigned short bits; float value; };
	const Case cases[] = {
		{ 0x0001, ldexpf(1.0f,-24) },
		{ 0x03ff, 1023.0f * ldexpf(1.0f,-24) },
		{ 0x0400, ldexpf(1.0f,-14) },
		{ 0x3c00, 1.0f },
		{ 0xc000, -2.0f },
		{ 0x7bff, 65504.0f },
		{ 0x7c00, INFINITY },
		{ 0xfc00, -INFINITY },
		{ 0x0000, 0.0f },
	};
	for(const Case &c : cases) {
		// Comparing bits also tells 0 from -0, which are equal as floats.
		EXPECT_EQ(floatBits(half::fromBits(c.bits).getFloat()),floatBits(c.value)) << std::hex << c.bits;
	}
	EXPECT_TRUE(std::signbit(half::fromBits(0x8000).getFloat()));
}

TEST(MathHalf, EveryHalfRoundTrips) {
	// Covers all 65536 patterns, including subnormals, infinities and NaNs, whose payload must
	// survive the way to float and back.
	for(uint32_t bits = 0; bits < 0x10000; bits++) {
		half h = half::fromBits((unsigned short)bits);
		half back(h.getFloat());
		ASSERT_EQ(back.h,bits) << std::hex << "half 0x" << bits;
	}
}

/*
 */
typedef void (*MemsetFunc)(void*,int,unsigned int);
typedef void (*MemcpyFunc)(void*,const void*,unsigned int);

struct MemoryForm {
	const char *name;
	MemsetFunc set;
	MemcpyFunc copy;
};

// Both tests below run over this table, so the default functions and the generic ones are held to
// the same behaviour.
static const MemoryForm memory_forms[] = {
	{ "Math", Math::memset, Math::memcpy },
	{ "generic", Math::memset_generic, Math::memcpy_generic },
};

// Includes an empty block, sizes on both sides of 16 and 64, and larger ones that leave a
// remainder.
static const unsigned int memory_sizes[] = { 0, 1, 3, 15, 16, 63, 64, 65, 127, 1000, 4099 };

TEST(MathMemory, SetTouchesExactlySizeBytes) {
	const size_t guard = 64;
	for(const MemoryForm &form : memory_forms) {
		for(unsigned int size : memory_sizes) {
			for(size_t align = 0; align < 16; align++) {
				// Up to 15 bytes go to rounding the base and up to 15 to align, so at least 50
				// filler bytes remain behind the block to reveal a write past its end.
				std::vector<unsigned char> buffer(size + 2 * guard + 16,0xab);
				// Rounds the address up to a multiple of 16: one ending in 3 gains 13, and one
				// already aligned gains 0 through the outer mask.
				unsigned char *base = buffer.data() + ((16 - ((uintptr_t)buffer.data() & 15)) & 15);
				unsigned char *dst = base + guard + align;
				// As with the standard memset, just the low byte of the value counts, so 0x1234
				// must fill with 0x34.
				form.set(dst,0x1234,size);
				for(size_t i = 0; i < buffer.size(); i++) {
					unsigned char *p = buffer.data() + i;
					unsigned char expected = (p >= dst && p < dst + size) ? 0x34 : 0xab;
					ASSERT_EQ(*p,expected) << form.name << " size " << size << " align " << align << " byte " << i;
				}
			}
		}
	}
}

TEST(MathMemory, CopyTouchesExactlySizeBytes) {
	const size_t guard = 64;
	for(const MemoryForm &form : memory_forms) {
		for(unsigned int size : memory_sizes) {
			for(size_t align = 0; align < 16; align++) {
				// The source is aligned, offset like the destination, or offset by 5, so equal and
				// differing alignments both occur.
				for(size_t src_align : { (size_t)0, align, (size_t)5 }) {
					std::vector<unsigned char> source(size + 32);
					// Neighbouring bytes differ and the pattern repeats after 256, so a copy
					// shifted by a few bytes is noticed.
					for(size_t i = 0; i < source.size(); i++) source[i] = (unsigned char)(i * 7 + 1);
					const unsigned char *src = source.data() + ((16 - ((uintptr_t)source.data() & 15)) & 15) + src_align;
					std::vector<unsigned char> buffer(size + 2 * guard + 16,0xab);
					unsigned char *base = buffer.data() + ((16 - ((uintptr_t)buffer.data() & 15)) & 15);
					unsigned char *dst = base + guard + align;
					form.copy(dst,src,size);
					for(size_t i = 0; i < buffer.size(); i++) {
						unsigned char *p = buffer.data() + i;
						unsigned char expected = (p >= dst && p < dst + size) ? src[p - dst] : 0xab;
						ASSERT_EQ(*p,expected) << form.name << " size " << size << " align " << align << "/" << src_align << " byte " << i;
					}
				}
			}
		}
	}
}

// Flips one bit in one byte at a time for sizes up to 9, which takes in whole words as well as the
// bytes left over. Swapping the arguments must negate the result exactly.
TEST(MathMemory, CompareFindsEveryDifference) {
	unsigned char a[16],b[16];
	for(int i = 0; i < 16; i++) a[i] = b[i] = (unsigned char)(i * 13);
	for(unsigned int size = 0; size <= 9; size++) {
		EXPECT_EQ(Math::memcmp(a,b,size),0) << "size " << size;
	}
	for(unsigned int size = 1; size <= 9; size++) {
		for(unsigned int i = 0; i < size; i++) {
			b[i] ^= 0x80;
			EXPECT_NE(Math::memcmp(a,b,size),0) << "size " << size << " byte " << i;
			EXPECT_EQ(Math::memcmp(a,b,size),-Math::memcmp(b,a,size));
			b[i] ^= 0x80;
		}
	}
	// a word is compared as one little-endian number
	const unsigned char lo[4] = { 2, 0, 0, 0 },hi[4] = { 1, 0, 0, 1 };
	// As numbers these are 2 and 0x01000001, so lo is smaller, although its first byte is larger
	// and a bytewise comparison would say the opposite. With size 1 just 2 and 1 are compared.
	EXPECT_EQ(Math::memcmp(lo,hi,4),-1);
	EXPECT_EQ(Math::memcmp(lo,hi,1),1);
}

/*
 */
TEST(MathConstants, Values) {
	// The bits are those of 1e-6f; the inf constants hold 1e8, a large finite number and not an
	// IEEE infinity.
	EXPECT_EQ(floatBits(vec3_eps.x),0x358637bdu);
	EXPECT_EQ(floatBits(vec4_inf.w),0x4cbebc20u);
	EXPECT_EQ(vec2_one.y,1.0f);
	// A three-component vector carries a fourth float, which stays 0 even in the one and inf
	// constants.
	EXPECT_EQ(vec3_one.w,0.0f);
	EXPECT_EQ(vec3_inf.w,0.0f);
	EXPECT_EQ(vec4_eps.w,1e-6f);
	EXPECT_EQ(vec4_zero.w,0.0f);
	
	// the single-precision tolerance widened, not the double nearest 1e-6
	uint64_t dbits;
	std::memcpy(&dbits,&dvec3_eps.z,8);
	EXPECT_EQ(dbits,0x3eb0c6f7a0000000ull);
	EXPECT_EQ(dvec3_eps.x,9.999999974752427e-07);
	EXPECT_NE(dvec3_eps.x,1e-6);
	EXPECT_EQ(dvec4_inf.w,1e8);
	EXPECT_EQ(dvec2_one.x,1.0);
	
	EXPECT_EQ(hvec2_one.y.h,0x3c00);
	EXPECT_EQ(hvec3_one.z.h,0x3c00);
	EXPECT_EQ(hvec3_one.w.h,0x0000);
	EXPECT_EQ(hvec4_one.w.h,0x3c00);
	EXPECT_EQ(hvec4_zero.x.h,0x0000);
	EXPECT_TRUE(hvec3_one == hvec3(1.0f));
	
	EXPECT_EQ(ivec3_one.w,0);
	EXPECT_EQ(ivec4_one.w,1);
	EXPECT_EQ(ivec2_zero.x,0);
	
	for(int i = 0; i < 4; i++) {
		EXPECT_EQ(mat2_one.mat[i],1.0f);
		EXPECT_EQ(mat2_zero.mat[i],0.0f);
	}
	// A mat3 is stored as three columns of four floats. Every fourth float is padding and stays 0,
	// even in mat3_one, and the diagonal falls on 0, 5 and 10.
	for(int i = 0; i < 12; i++) {
		float expected = (i % 4 == 3) ? 0.0f : 1.0f;
		EXPECT_EQ(mat3_one.mat[i],expected) << i;
		EXPECT_EQ(mat3_identity.mat[i],(i % 5 == 0) ? 1.0f : 0.0f) << i;
	}
	for(int i = 0; i < 16; i++) {
		EXPECT_EQ(mat4_one.mat[i],1.0f);
		EXPECT_EQ(mat4_zero.mat[i],0.0f);
		EXPECT_EQ(mat4_identity.mat[i],(i % 5 == 0) ? 1.0f : 0.0f);
	}
	EXPECT_TRUE(sameBits(quat_identity,quat::fromComponents(0.0f,0.0f,0.0f,1.0f)));
}

/*
 * Compares CRC32 with fixed check values, with zlib and with itself. A sum is taken by one call of
 * calculate, or by begin, update for each block and end, and both ways have to agree. The two
 * kernels work on the raw register, so their results are compared directly with each other but
 * complemented before they meet zlib's.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <vector>

#include "base/CRC32.h"

namespace {

// The seed fixes the bytes, so a failure can be repeated. Each draw yields four, lowest first;
// size 6 takes two draws and uses two bytes of the second.
std::vector<unsigned char> random_bytes(size_t size, unsigned int seed) {
	std::vector<unsigned char> ret(size);
	std::mt19937 rng(seed);
	for(size_t i = 0; i < size; i += 4) {
		unsigned int r = rng();
		for(size_t j = 0; j < 4 && i + j < size; j++) ret[i + j] = (unsigned char)(r >> (j * 8));
	}
	return ret;
}

unsigned int reference(const unsigned char *data, size_t size) {
	return (unsigned int)crc32(crc32(0L, nullptr, 0), data, (uInt)size);
}

TEST(CRC32, CheckValues) {
	EXPECT_EQ(CRC32::calculate("123456789", 9), 0xCBF43926u);
	EXPECT_EQ(CRC32::calculate("", 0), 0u);
	EXPECT_EQ(CRC32::calculate(nullptr, 0), 0u);
	EXPECT_EQ(CRC32::calculate("a", 1), 0xE8B7BE43u);
	EXPECT_EQ(CRC32::calculate("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
}

TEST(CRC32, RunningValue) {
	CRC32 crc;
	EXPECT_EQ(crc.get(), 0u);
	crc.begin();
	EXPECT_EQ(crc.get(), 0xffffffffu);
	crc.update("12345", 5);
	// Zero and negative lengths have to leave the register alone, or the sum checked below would
	// differ.
	crc.update("x", 0);
	crc.update("x", -3);
	unsigned int partial = crc.get();
	crc.update("6789", 4);
	// between begin and end the register is not complemented
	EXPECT_EQ(crc.get(), 0xCBF43926u ^ 0xffffffffu);
	EXPECT_NE(partial, crc.get());
	crc.end();
	EXPECT_EQ(crc.get(), 0xCBF43926u);
}

TEST(CRC32, BlocksJoinedEqualOneBlock) {
	std::vector<unsigned char> data = random_bytes(100000, 1);
	const int splits[] = {1, 3, 15, 16, 63, 64, 127, 128, 129, 1000, 4096, 33333};
	for(int split : splits) {
		CRC32 crc;
		crc.begin();
		for(size_t pos = 0; pos < data.size(); pos += split) {
			// The last block takes what is left: 33333 gives three full blocks and then a single
			// byte.
			size_t n = data.size() - pos < (size_t)split ? data.size() - pos : (size_t)split;
			crc.update(data.data() + pos, (int)n);
		}
		crc.end();
		ASSERT_EQ(crc.get(), reference(data.data(), data.size())) << "blocks of " << split;
	}
}

TEST(CRC32, MatchesZlibOnTenMegabytes) {
	std::vector<unsigned char> data = random_bytes(10 << 20, 2);
	EXPECT_EQ(CRC32::calculate(data.data(), (int)data.size()), reference(data.data(), data.size()));
}

// The carry-less multiply kernel and the table kernel agree on every length
// around the lane sizes, at every alignment, from any register value.
TEST(CRC32, KernelsAgree) {
	if(!CRC32::hasSimd()) GTEST_SKIP() << "no carry-less multiply on this processor";
	// Offset 15 plus size 1100 ends at byte 1115, well inside these 4160.
	std::vector<unsigned char> data = random_bytes(4096 + 64, 3);
	std::mt19937 rng(4);
	for(int offset = 0; offset < 16; offset++) {
		for(int size = 0; size <= 1100; size++) {
			unsigned int value = rng();
			unsigned int generic = CRC32::update_generic(value, data.data() + offset, size);
			unsigned int simd = CRC32::update_simd(value, data.data() + offset, size);
			ASSERT_EQ(simd, generic) << "offset " << offset << " size " << size;
		}
	}
	std::vector<unsigned char> big = random_bytes(3 << 20, 5);
	EXPECT_EQ(CRC32::update_simd(0xffffffffu, big.data(), (int)big.size()), CRC32::update_generic(0xffffffffu, big.data(), (int)big.size()));
	// Ties the table kernel to zlib, and through the comparison above the other kernel as well.
	EXPECT_EQ(CRC32::update_generic(0xffffffffu, big.data(), (int)big.size()) ^ 0xffffffffu, reference(big.data(), big.size()));
}

}

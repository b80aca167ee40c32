/*
 * Exercises Buffer, a block of bytes in memory with a file-like position, through its public
 * calls. Reads and writes start at one shared position and move it on, so a test seeks back before
 * it reads what it wrote. The cases keep three numbers apart: the size held, the capacity behind
 * it and the position, which may lie outside the data. Each test builds its own buffers, so none
 * depends on another.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <string>

#include "base/Buffer.h"

namespace {

// The length comes from getSize, not from a terminator, so zero bytes inside the data survive the
// comparison.
std::string contents(const Buffer &b) {
	return std::string((const char*)b.getData(), b.getSize());
}

TEST(Buffer, EmptyAndOpen) {
	Buffer b;
	EXPECT_EQ(b.isOpened(), 1);
	EXPECT_EQ(b.getSize(), 0);
	EXPECT_EQ(b.getCapacity(), 0);
	EXPECT_EQ(b.getData(), nullptr);
	EXPECT_EQ(b.tell(), 0);
	EXPECT_EQ(b.eof(), 1);
	EXPECT_EQ(b.getc(), -1);
	char c;
	EXPECT_EQ(b.read(&c, 1, 1), 0);
	EXPECT_EQ(b.flush(), 1);
}

TEST(Buffer, GrowsToTwiceTheNeededSize) {
	Buffer b;
	// A write that doesn't fit doubles the size it needs: 4 bytes give 8, the second int fits, 12
	// bytes give 24, the fourth fits.
	const int capacity_after[] = {8, 8, 24, 24};
	for(int i = 0; i < 4; i++) {
		EXPECT_EQ(b.writeInt(i), 1);
		EXPECT_EQ(b.getCapacity(), capacity_after[i]) << "after write " << i + 1;
	}
	EXPECT_EQ(b.getSize(), 16);
	EXPECT_EQ(b.tell(), 16);
	// overwriting inside the held bytes never changes the size
	b.seekSet(4);
	b.writeInt(-1);
	EXPECT_EQ(b.getSize(), 16);
	b.seekSet(0);
	int v[4];
	EXPECT_EQ(b.readIntArray(v, 4), 1);
	EXPECT_EQ(v[1], -1);
	EXPECT_EQ(v[3], 3);
}

TEST(Buffer, ShortReadCopiesPartialItem) {
	Buffer b;
	const char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
	b.write(data, 1, 10);
	b.seekSet(0);
	int out[3] = {0, 0, 0};
	// Ten bytes hold two whole ints, so 2 is returned, yet the two bytes left over are copied too
	// and the position ends at 10.
	EXPECT_EQ(b.read(out, 4, 3), 2);
	EXPECT_EQ(b.tell(), 10);
	EXPECT_EQ(b.eof(), 1);
	EXPECT_EQ(((unsigned char*)out)[9], 10);
	EXPECT_EQ(b.read(out, 4, 1), 0);
}

TEST(Buffer, Seeks) {
	Buffer b;
	b.puts("abcdef");
	b.seekEnd(0);
	b.puts("gh");
	EXPECT_EQ(contents(b), "abcdefgh");
	// The offset counts back from the end: 8 - 4 = 4.
	b.seekEnd(4);
	EXPECT_EQ(b.tell(), 4);
	EXPECT_EQ(b.getc(), 'e');
	b.seekCur(-2);
	EXPECT_EQ(b.getc(), 'd');
	b.seekSet(7);
	EXPECT_EQ(b.getc(), 'h');
	EXPECT_EQ(b.getc(), -1);
	// a position far past the end reads nothing
	b.seekSet(100);
	EXPECT_EQ(b.eof(), 1);
	EXPECT_EQ(b.getc(), -1);
	// seeks never overflow the position
	b.seekSet(INT_MAX);
	b.seekCur(INT_MAX);
	EXPECT_EQ(b.tell(), INT_MAX);
	b.seekEnd(INT_MIN);
	EXPECT_EQ(b.tell(), INT_MAX);
}

TEST(Buffer, ClearKeepsMemoryAndPosition) {
	Buffer b;
	b.puts("0123456789");
	int capacity = b.getCapacity();
	b.clear();
	EXPECT_EQ(b.getSize(), 0);
	EXPECT_EQ(b.getCapacity(), capacity);
	EXPECT_EQ(b.tell(), 10);
	EXPECT_EQ(b.eof(), 1);
	// a write at the kept position makes the size position + length, the gap reads as zeros
	b.puts("ab");
	// The ten old digits still lie in the kept memory, so the gap has to be zeroed.
	EXPECT_EQ(b.getSize(), 12);
	EXPECT_EQ(contents(b), std::string(10, '\0') + "ab");

	b.clear();
	b.seekSet(0);
	b.puts("xy");
	EXPECT_EQ(b.getSize(), 2);
	EXPECT_EQ(b.getCapacity(), capacity);
	EXPECT_EQ(contents(b), "xy");
}

TEST(Buffer, AssignmentExchangesContents) {
	Buffer a, b;
	a.puts("aaa");
	b.puts("bbbbb");
	b.seekSet(1);
	// Assignment swaps, so the source changes too, and each position travels with its bytes.
	a = b;
	EXPECT_EQ(contents(a), "bbbbb");
	EXPECT_EQ(a.tell(), 1);
	EXPECT_EQ(contents(b), "aaa");
	EXPECT_EQ(b.tell(), 3);
	a = *&a;
	EXPECT_EQ(contents(a), "bbbbb");
}

TEST(Buffer, ReserveAllocateResize) {
	Buffer b;
	b.reserve(10);
	EXPECT_EQ(b.getCapacity(), 20);
	b.reserve(15);
	EXPECT_EQ(b.getCapacity(), 20);
	b.puts("abc");
	// Unlike reserve, which doubled 10 to 20, allocate takes the exact number.
	b.allocate(33);
	EXPECT_EQ(b.getCapacity(), 33);
	EXPECT_EQ(contents(b), "abc");
	EXPECT_EQ(b.tell(), 3);
	b.resize(6);
	EXPECT_EQ(b.getSize(), 6);
	EXPECT_EQ(b.tell(), 3);
	EXPECT_EQ(contents(b), std::string("abc\0\0\0", 6));
	b.resize(1);
	EXPECT_EQ(contents(b), "a");
	EXPECT_EQ(b.getCapacity(), 33);
	b.resize(-4);
	EXPECT_EQ(b.getSize(), 0);
}

TEST(Buffer, PositionsOutsideTheBlockAreSafe) {
	Buffer b;
	b.puts("abc");
	b.seekSet(-2);
	char c = 'x';
	EXPECT_EQ(b.getc(), -1);
	EXPECT_EQ(b.read(&c, 1, 1), 0);
	EXPECT_EQ(b.write(&c, 1, 1), 0);
	EXPECT_EQ(contents(b), "abc");
	// writes that would take the buffer past 2 GB are refused without touching the source
	b.seekSet(0);
	// The product is 2^32, which would wrap to 0 in 32 bits.
	EXPECT_EQ(b.write(&c, 0x10000, 0x10000), 0);
	EXPECT_EQ(b.write(&c, 1, 0xffffffffu), 0);
	b.seekSet(INT_MAX - 2);
	EXPECT_EQ(b.writeInt(1), 0);
	EXPECT_EQ(b.getSize(), 3);
	EXPECT_EQ(b.getCapacity(), 6);
	// reads of huge item counts stop at the data
	b.seekSet(0);
	char out[3];
	EXPECT_EQ(b.read(out, 1, 0xffffffffu), 3);
}

TEST(Buffer, StringsLengthsAreCheckedAgainstTheData) {
	Buffer b;
	b.writeInt(1000);
	b.puts("short");
	b.seekSet(0);
	char dest[2000];
	memset(dest, '#', sizeof(dest));
	EXPECT_EQ(b.readString(dest, sizeof(dest)), 0);
	// The stored length claims 1000 bytes but five follow, so the call fails and leaves an empty
	// string.
	EXPECT_EQ(dest[0], '\0');
	EXPECT_EQ(dest[5], '#');	// only the bytes that exist were read
	EXPECT_EQ(b.eof(), 1);
}

TEST(Buffer, ManySmallWritesAndReadBack) {
	Buffer b;
	// Values wrap at 65536, and the same cast is applied when reading back.
	for(int i = 0; i < 100000; i++) b.writeUShortBig((unsigned short)i);
	EXPECT_EQ(b.getSize(), 200000);
	EXPECT_GE(b.getCapacity(), b.getSize());
	b.seekSet(0);
	for(int i = 0; i < 100000; i++) ASSERT_EQ(b.readUShortBig(), (unsigned short)i);
	EXPECT_EQ(b.eof(), 1);
}

}

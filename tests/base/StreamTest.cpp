/*
 * Pins down the byte layout, return values and stream position of Stream's typed, string, line,
 * token and formatted operations. Most tests run against TestStream, which serves reads from one
 * string and collects writes in another, so a test can choose where input ends or where writes
 * start to fail and then inspect what was consumed or stored. Round trips go through a Buffer
 * instead, where the written bytes are read back after a seek to the start. Reads on one stream
 * continue where the last one stopped, so the order of calls inside a test is part of what it
 * checks.
 */
#include <gtest/gtest.h>

#include <float.h>
#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/Buffer.h"
#include "base/Stream.h"
#include "common/CommaLocale.h"

using namespace std::string_literals;

namespace {

// A plain stream over a byte string that accepts at most `limit` written
// bytes; it knows nothing of remaining sizes, like a socket or a pipe.
class TestStream : public Stream {
	public:
		// The default limit is the largest size_t, which in these tests means writes are not
		// capped.
		explicit TestStream(const std::string &in = std::string(), size_t limit = (size_t)-1) : input(in), pos(0), limit(limit) { }
		int isOpened() const override { return 1; }
		int read(void *data, unsigned int size, unsigned int count) const override {
			size_t want = (size_t)size * count;
			size_t have = input.size() - pos;
			// A short read still copies the bytes of a broken last element and moves past them,
			// but the result counts whole elements only: 2 bytes left for a 4-byte item copies 2
			// and returns 0.
			size_t n = want < have ? want : have;
			memcpy(data, input.data() + pos, n);
			pos += n;
			reads++;
			// A zero size would divide by zero here, so it returns 0 items.
			return size ? (int)(n / size) : 0;
		}
		int write(const void *data, unsigned int size, unsigned int count) const override {
			int written = 0;
			for(unsigned int i = 0; i < count; i++) {
				// An element is stored whole or not at all. With a limit of 6, the first 4-byte
				// item fits and the second is refused because 4 + 4 exceeds 6, leaving 4 bytes in
				// the output.
				if(output.size() + size > limit) break;
				output.append((const char*)data + (size_t)i * size, size);
				written++;
			}
			return written;
		}
		std::string input;
		// Mutable because read() and write() are const overrides yet have to advance the position
		// and collect output.
		mutable size_t pos;
		mutable std::string output;
		mutable int reads = 0;
		size_t limit;
};

// Takes ints so that values such as 0xff can be listed without a narrowing error; zero bytes are
// kept, as the string carries its own length.
std::string bytes(std::initializer_list<int> list) {
	std::string ret;
	for(int b : list) ret.push_back((char)b);
	return ret;
}

std::string hex(const std::string &s) {
	std::string ret;
	char tmp[4];
	// The unsigned loop variable matters: a negative char would be sign-extended and print as
	// ffffffff, which tmp would cut short. Two digits, a space and the terminator fill tmp
	// exactly.
	for(unsigned char c : s) {
		snprintf(tmp, sizeof(tmp), "%02x ", c);
		ret += tmp;
	}
	return ret;
}

// Exact bytes of single typed writes, plain (little-endian) and Big forms.
TEST(Stream, TypedWritesHaveTheStoredLayout) {
	// Gives each operation a fresh stream and returns the bytes it wrote. The calls run while the
	// table is being built, so a wrong return value is reported without the case name.
	auto run = [](auto op) { TestStream s; EXPECT_EQ(op(s), 1); return s.output; };
	std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases = {
		{"Int", {run([](TestStream &s) { return s.writeInt(0x01020304); }), bytes({4, 3, 2, 1})}},
		{"IntLittle", {run([](TestStream &s) { return s.writeIntLittle(0x01020304); }), bytes({4, 3, 2, 1})}},
		{"IntBig", {run([](TestStream &s) { return s.writeIntBig(0x01020304); }), bytes({1, 2, 3, 4})}},
		{"UIntBig", {run([](TestStream &s) { return s.writeUIntBig(0xa1b2c3d4u); }), bytes({0xa1, 0xb2, 0xc3, 0xd4})}},
		{"Short", {run([](TestStream &s) { return s.writeShort(0x0102); }), bytes({2, 1})}},
		{"ShortBig", {run([](TestStream &s) { return s.writeShortBig(-2); }), bytes({0xff, 0xfe})}},
		{"UShortBig", {run([](TestStream &s) { return s.writeUShortBig(0xabcd); }), bytes({0xab, 0xcd})}},
		{"Char", {run([](TestStream &s) { return s.writeChar(-1); }), bytes({0xff})}},
		{"UChar", {run([](TestStream &s) { return s.writeUChar(0x80); }), bytes({0x80})}},
		{"Float", {run([](TestStream &s) { return s.writeFloat(1.0f); }), bytes({0, 0, 0x80, 0x3f})}},
		{"FloatBig", {run([](TestStream &s) { return s.writeFloatBig(1.0f); }), bytes({0x3f, 0x80, 0, 0})}},
		{"Double", {run([](TestStream &s) { return s.writeDouble(-2.0); }), bytes({0, 0, 0, 0, 0, 0, 0, 0xc0})}},
		{"DoubleBig", {run([](TestStream &s) { return s.writeDoubleBig(-2.0); }), bytes({0xc0, 0, 0, 0, 0, 0, 0, 0})}},
		{"IntArrayBig", {run([](TestStream &s) { int v[2] = {1, 0x0a0b0c0d}; return s.writeIntArrayBig(v, 2); }), bytes({0, 0, 0, 1, 0x0a, 0x0b, 0x0c, 0x0d})}},
		{"ShortArray", {run([](TestStream &s) { short v[2] = {1, 0x0203}; return s.writeShortArray(v, 2); }), bytes({1, 0, 3, 2})}},
		{"ShortArrayBig empty", {run([](TestStream &s) { short v[1] = {1}; return s.writeShortArrayBig(v, 0); }), std::string()}},
	};
	for(auto &c : cases) EXPECT_EQ(hex(c.second.first), hex(c.second.second)) << c.first;
}

// Every typed operation round-trips through a Buffer: value, Big, Little and
// the three array forms of each type.
template <class T> struct RoundTrip {
	// Takes pointers to Stream members and calls them on a Buffer. The values are written one by
	// one and then once more as an array, and are read back in that order. A failed ASSERT leaves
	// only this function, so later checks in the calling test still run.
	template <class W, class R, class WA, class RA>
	static void check(const char *name, const std::vector<T> &values, W write, R read, WA write_array, RA read_array, size_t width) {
		Buffer b;
		for(T v : values) ASSERT_EQ((b.*write)(v), 1) << name;
		ASSERT_EQ((b.*write_array)(values.data(), (int)values.size()), 1) << name;
		// Each value is stored twice, singly and in the array: six ints of 4 bytes give 48.
		ASSERT_EQ(b.getSize(), (int)(values.size() * width * 2)) << name;
		b.seekSet(0);
		for(T v : values) {
			T r = (b.*read)();
			// Compares bytes rather than values, since == would accept 0.0 in place of -0.0.
			ASSERT_EQ(memcmp(&r, &v, sizeof(T)), 0) << name;
		}
		std::vector<T> back(values.size());
		ASSERT_EQ((b.*read_array)(back.data(), (int)back.size()), 1) << name;
		ASSERT_EQ(memcmp(back.data(), values.data(), sizeof(T) * values.size()), 0) << name;
		ASSERT_TRUE(b.eof()) << name;
		// the arrays come back short at the end of the data
		ASSERT_EQ((b.*read_array)(back.data(), 1), 0) << name;
	}
};

// Builds the four member names by pasting: NAME Char gives writeChar, readChar, writeCharArray and
// readCharArray. The width is sizeof(TYPE), so the stored form must be as wide as the type in
// memory.
#define ROUND_TRIP(TYPE, NAME, VALUES) \
	RoundTrip<TYPE>::check(#NAME, VALUES, &Stream::write##NAME, &Stream::read##NAME, &Stream::write##NAME##Array, &Stream::read##NAME##Array, sizeof(TYPE))
// Adds the Big and Little forms for types wider than a byte. It expands to three statements, so it
// must not be the body of an if or a loop without braces.
#define ROUND_TRIP_ORDER(TYPE, NAME, VALUES) \
	ROUND_TRIP(TYPE, NAME, VALUES); \
	RoundTrip<TYPE>::check(#NAME "Big", VALUES, &Stream::write##NAME##Big, &Stream::read##NAME##Big, &Stream::write##NAME##ArrayBig, &Stream::read##NAME##ArrayBig, sizeof(TYPE)); \
	RoundTrip<TYPE>::check(#NAME "Little", VALUES, &Stream::write##NAME##Little, &Stream::read##NAME##Little, &Stream::write##NAME##ArrayLittle, &Stream::read##NAME##ArrayLittle, sizeof(TYPE))

TEST(Stream, EveryTypedValueRoundTripsThroughBuffer) {
	// The parentheses around each vector keep the preprocessor from splitting its braced list into
	// separate macro arguments at the commas.
	ROUND_TRIP(char, Char, (std::vector<char>{0, 1, -1, CHAR_MIN, CHAR_MAX}));
	ROUND_TRIP(unsigned char, UChar, (std::vector<unsigned char>{0, 1, 0x7f, 0x80, 0xff}));
	ROUND_TRIP_ORDER(short, Short, (std::vector<short>{0, 1, -1, 0x1234, SHRT_MIN, SHRT_MAX}));
	ROUND_TRIP_ORDER(unsigned short, UShort, (std::vector<unsigned short>{0, 1, 0x1234, 0x8000, USHRT_MAX}));
	ROUND_TRIP_ORDER(int, Int, (std::vector<int>{0, 1, -1, 0x01020304, INT_MIN, INT_MAX}));
	ROUND_TRIP_ORDER(unsigned int, UInt, (std::vector<unsigned int>{0, 1, 0x01020304, 0x80000000u, UINT_MAX}));
	ROUND_TRIP_ORDER(float, Float, (std::vector<float>{0.0f, -0.0f, 1.5f, -3.25e7f, FLT_MIN, FLT_MAX}));
	ROUND_TRIP_ORDER(double, Double, (std::vector<double>{0.0, -0.0, 1.5, -3.25e300, DBL_MIN, DBL_MAX}));
}

TEST(Stream, ShortReadsZeroTheMissingBytes) {
	TestStream s(bytes({0x11, 0x22}));
	// The missing bytes count as zeros at the end of the data, before any byte swap: 11 22 00 00
	// is 0x2211 in little-endian order and 0x11220000 in big-endian order.
	EXPECT_EQ(s.readInt(), 0x2211);
	TestStream big(bytes({0x11, 0x22}));
	EXPECT_EQ(big.readIntBig(), 0x11220000);
	TestStream empty;
	EXPECT_EQ(empty.readDouble(), 0.0);
	EXPECT_EQ(empty.readUChar(), 0);
}

TEST(Stream, ArrayCountsAreChecked) {
	TestStream s(bytes({0, 0, 0, 1, 0, 0, 0, 2}));
	int v[4] = {7, 7, 7, 7};
	// a negative count is refused without reading; zero items always succeed
	EXPECT_EQ(s.readIntArray(v, -1), 0);
	EXPECT_EQ(s.readIntArrayBig(v, -5), 0);
	// Checked before the zero-count call, so it covers the two negative counts alone.
	EXPECT_EQ(s.reads, 0);
	EXPECT_EQ(s.readIntArray(v, 0), 1);
	EXPECT_EQ(v[0], 7);
	// a short Big read reports failure but still converts what arrived
	EXPECT_EQ(s.readIntArrayBig(v, 3), 0);
	EXPECT_EQ(v[0], 1);
	EXPECT_EQ(v[1], 2);

	// Writes treat a negative count as nothing to do and report success, whereas the reads above
	// report failure for it.
	TestStream w;
	EXPECT_EQ(w.writeIntArray(v, -3), 1);
	EXPECT_EQ(w.writeIntArrayBig(v, -3), 1);
	EXPECT_EQ(w.output.size(), 0u);
}

TEST(Stream, FailedWritesReportZero) {
	TestStream s(std::string(), 6);
	int v[3] = {1, 2, 3};
	EXPECT_EQ(s.writeInt(1), 1);
	EXPECT_EQ(s.writeInt(2), 0);
	TestStream big(std::string(), 6);
	EXPECT_EQ(big.writeIntArrayBig(v, 3), 0);
	EXPECT_EQ(big.output.size(), 4u);	// stops at the first element not written
	TestStream plain(std::string(), 6);
	EXPECT_EQ(plain.writeIntArray(v, 3), 0);
	TestStream str(std::string(), 6);
	// The 4-byte length fits under the limit of 6, but the 6 bytes of text and terminator do not.
	EXPECT_EQ(str.writeString("hello"), 0);
	TestStream text(std::string(), 3);
	EXPECT_EQ(text.puts("abcd"), 0);
	TestStream formatted(std::string(), 3);
	EXPECT_EQ(formatted.printf("%d", 12), 1);
	EXPECT_EQ(formatted.printf("%d", 34), 0);
}

TEST(Stream, WriteStringLayout) {
	TestStream s;
	EXPECT_EQ(s.writeString(""), 1);
	// The stored length includes the terminator, so an empty string has length 1 and takes 5
	// bytes.
	EXPECT_EQ(hex(s.output), hex(bytes({1, 0, 0, 0, 0})));
	TestStream t;
	EXPECT_EQ(t.writeString("ab"), 1);
	EXPECT_EQ(hex(t.output), hex(bytes({3, 0, 0, 0, 'a', 'b', 0})));
}

// The length is passed separately from the data so that the two can disagree. It is copied in the
// machine's own byte order, which matches the stored layout on a little-endian host.
std::string stored(int length, const std::string &data) {
	return std::string((const char*)&length, 4) + data;
}

// Lengths taken from the data: a bad length is refused before anything is
// read into the destination, and the result is an empty string.
TEST(Stream, ReadStringRefusesBadLengths) {
	// pos_after shows where the refusal happened: 4 means only the length was consumed, 7 means
	// three bytes of text were read too and then rejected. Data with inner zeros is built with an
	// explicit count, since a plain literal would end at the first zero.
	struct Case { const char *name; std::string data; int size; int ok; size_t pos_after; const char *result; };
	const Case cases[] = {
		{"good", stored(3, std::string("ab\0", 3)), 8, 1, 7, "ab"},
		{"exactly the buffer", stored(3, std::string("ab\0", 3)), 3, 1, 7, "ab"},
		{"zero length", stored(0, "xyz"), 8, 0, 4, ""},
		{"negative length", stored(-5, "xyz"), 8, 0, 4, ""},
		{"huge length", stored(INT_MAX, "xyz"), 8, 0, 4, ""},
		{"longer than the buffer", stored(9, std::string("abcdefgh\0", 9)), 8, 0, 4, ""},
		{"no terminator", stored(3, "abc"), 8, 0, 7, ""},
		{"terminator not last", stored(3, std::string("a\0c", 3)), 8, 0, 7, ""},
		{"longer than the data", stored(6, std::string("ab\0", 3)), 8, 0, 7, ""},
		{"no length", std::string("\1\0", 2), 8, 0, 2, ""},
	};
	for(const Case &c : cases) {
		TestStream s(c.data);
		// the guard bytes after the destination must never be touched
		std::vector<char> dest(c.size + 16, '#');
		EXPECT_EQ(s.readString(dest.data(), c.size), c.ok) << c.name;
		EXPECT_STREQ(dest.data(), c.result) << c.name;
		EXPECT_EQ(s.pos, c.pos_after) << c.name;
		for(int i = c.size; i < c.size + 16; i++) ASSERT_EQ(dest[i], '#') << c.name;
	}
	TestStream s(stored(3, "abc"));
	char one[1] = {'x'};
	// With no room even for a terminator, the call leaves the stream untouched, including the
	// length.
	EXPECT_EQ(s.readString(one, 0), 0);
	EXPECT_EQ(s.pos, 0u);
}

TEST(Stream, ParameterlessReadStringThrows) {
	Buffer b;
	b.writeString("first");
	// Stands where the next string's length is expected. 5000 is more than the 4096 bytes that the
	// longest accepted string needs, 4095 characters plus the terminator.
	b.writeInt(5000);
	b.seekSet(0);
	EXPECT_STREQ(b.readString(), "first");
	try {
		b.readString();
		FAIL() << "no throw";
	} catch(const char *message) {
		EXPECT_STREQ(message, "Stream::readString(): can't read binary string\n");
	}
	// the longest string the static buffer takes
	Buffer c;
	std::string longest(4095, 'q');
	c.writeString(longest.c_str());
	c.seekSet(0);
	EXPECT_EQ(std::string(c.readString()), longest);
}

TEST(Stream, ReadLineDropsCarriageReturns) {
	// The carriage return is dropped in the middle of a line as well as before a newline. The
	// newline itself is kept, which tells a blank line from the unterminated last one.
	TestStream s(std::string("a\r\nb\rc\n\nlast"));
	EXPECT_STREQ(s.readLine(), "a\n");
	EXPECT_STREQ(s.readLine(), "bc\n");
	EXPECT_STREQ(s.readLine(), "\n");
	EXPECT_STREQ(s.readLine(), "last");
	try {
		s.readLine();
		FAIL() << "no throw";
	} catch(const char *message) {
		EXPECT_STREQ(message, "Stream::readLine(): can't read line\n");
	}
}

TEST(Stream, ReadLineSplitsLongLines) {
	std::string line(4096, 'x');
	TestStream s(line + "\nnext");
	// A full buffer ends the piece without losing input: 4095 characters come first, then the one
	// left over with its newline.
	EXPECT_EQ(strlen(s.readLine()), 4095u);
	EXPECT_STREQ(s.readLine(), "x\n");
	EXPECT_STREQ(s.readLine(), "next");

	char small[4] = {'#', '#', '#', '#'};
	TestStream t("abcdef");
	EXPECT_EQ(t.readLine(small, 4), 3);
	EXPECT_STREQ(small, "abc");
	EXPECT_EQ(t.readLine(small, 0), 0);
	// Size 1 has room for the terminator only, so the text becomes empty and, as the position
	// check below shows, no input is consumed.
	EXPECT_EQ(t.readLine(small, 1), 0);
	EXPECT_STREQ(small, "");
	EXPECT_EQ(t.pos, 3u);
}

TEST(Stream, ReadTokens) {
	// The s suffix keeps the embedded zero byte, which separates tokens here just as whitespace
	// does. A quote inside an unquoted token, as in e"f, is an ordinary character.
	TestStream s("  \"a b\\\"c\" d\t\r\n\0e\"f \"\" g"s);
	EXPECT_STREQ(s.readToken(), "a b\\\"c");
	EXPECT_STREQ(s.readToken(), "d");
	EXPECT_STREQ(s.readToken(), "e\"f");
	// an immediately closed quote is an empty token
	char buffer[16];
	// The result 0 is also what the end of the data gives, so the count alone cannot tell an empty
	// token from no token.
	EXPECT_EQ(s.readToken(buffer, sizeof(buffer)), 0);
	EXPECT_STREQ(buffer, "");
	EXPECT_STREQ(s.readToken(), "g");
	try {
		s.readToken();
		FAIL() << "no throw";
	} catch(const char *message) {
		EXPECT_STREQ(message, "Stream::readToken(): can't read token\n");
	}
}

/* A quoted token ends at a quote after an even run of backslashes (an
 * escaped backslash); an odd run escapes the quote. Escapes are kept.
 */
TEST(Stream, ReadTokenEndsAfterAnEscapedBackslash) {
	struct Case { const char *text; const char *first; const char *second; } cases[] = {
		{ "\"a\\\\\" b", "a\\\\", "b" },
		{ "\"a\\\\\\\"c\" d", "a\\\\\\\"c", "d" },
		{ "\"\\\\\\\\\" e", "\\\\\\\\", "e" },
		{ "\"\\\"\" f", "\\\"", "f" },
	};
	for(const Case &c : cases) {
		TestStream s(c.text);
		EXPECT_STREQ(s.readToken(), c.first) << c.text;
		// Reading the second token proves that the first one stopped exactly at its closing quote.
		EXPECT_STREQ(s.readToken(), c.second) << c.text;
	}
}

TEST(Stream, ReadTokenLimits) {
	char buffer[4];
	TestStream s("abcdef \"unterminated");
	EXPECT_EQ(s.readToken(buffer, 4), 3);
	EXPECT_STREQ(buffer, "abc");
	EXPECT_EQ(s.readToken(buffer, 4), 3);	// the rest stayed in the stream
	EXPECT_STREQ(buffer, "def");
	EXPECT_EQ(s.readToken(buffer, 0), 0);
	char longer[32];
	// A missing closing quote is tolerated: the end of the data ends the token, and all 12 letters
	// are returned.
	EXPECT_EQ(s.readToken(longer, sizeof(longer)), 12);
	EXPECT_STREQ(longer, "unterminated");
	EXPECT_EQ(s.readToken(longer, sizeof(longer)), 0);
}

TEST(Stream, PutsAndPrintf) {
	TestStream s;
	EXPECT_EQ(s.puts("abc"), 1);
	EXPECT_EQ(s.puts(""), 1);
	EXPECT_EQ(s.printf("%d-%s-%.1f", 42, "x", 0.5), 1);
	EXPECT_EQ(s.output, "abc42-x-0.5");
	TestStream t;
	std::string big(5000, 'z');
	EXPECT_EQ(t.printf("%s", big.c_str()), 1);
	// Formatted output is cut at 4095 characters, and the call still reports success.
	EXPECT_EQ(t.output.size(), 4095u);
}

// a host in a comma locale: what a stream is given to write keeps the point
TEST(Stream, PrintfKeepsThePointInACommaLocale) {
	COMMA_LOCALE_SCOPE(locale);
	TestStream s;
	// A plain C printf under a decimal comma would give 1,5 for the first value. The trailing
	// integer checks that the arguments after the floating-point ones are still read correctly.
	EXPECT_EQ(s.printf("%g %.2f %e %ld", 1.5, -0.25, 2.0, 7L), 1);
	EXPECT_EQ(s.output, "1.5 -0.25 2.000000e+00 7");
}

}

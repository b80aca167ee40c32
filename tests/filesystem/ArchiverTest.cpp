// The engine's own package format: round trips, damage and hostile records.

#include <gtest/gtest.h>

#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "base/Memory.h"
#include "base/CRC32.h"
#include "filesystem/Archiver.h"
#include "FsTestUtil.h"
#include "common/SaveFaults.h"

using namespace fstest;

namespace {

// Drives Archiver through writing, loading and reading a package in a temporary folder, and judges
// the outcome by return values, bytes and captured log messages. Well-formed packages come from
// Archiver itself; damaged ones are made by editing those bytes, and records with false sizes come
// from RecordWriter, which takes the sizes as arguments. Reading needs load(), then selectFile(),
// then readFile(), and an archiver already in use refuses another load() or create(). Broken
// record structure is refused by load(), while damaged member data comes to light only in
// readFile().
struct Member {
	std::string name;
	std::string data;
};

// An empty string is a valid member as well as the failure result, so ok is what tells the two
// apart. It turns true only when readFile() gave a buffer, which an empty member must do too, with
// size 0.
std::string readMember(Archiver &archiver, const std::string &name, bool *ok = nullptr) {
	if(ok) *ok = false;
	if(archiver.selectFile(name.c_str()) == 0) return "";
	// Starts at -1 so that the check for 0 below proves a failed readFile() wrote the size itself.
	int size = -1;
	unsigned char *data = archiver.readFile(size);
	if(data == nullptr) {
		EXPECT_EQ(size, 0);
		return "";
	}
	std::string ret((const char*)data, size);
	// The buffer belongs to the caller and comes from the engine's allocator, so it goes back
	// through Memory and not through free() or delete.
	Memory::deallocate(data);
	if(ok) *ok = true;
	return ret;
}

// The log capture is a member, so it covers the whole test body; tests that count messages over
// several cases clear it between them. The root must end in a slash, because file names are
// appended to it directly.
struct ArchiverFixture : ::testing::Test {
	void SetUp() override {
		root = makeTempDir("vlm");
		path = root + "p.vlm";
	}
	void TearDown() override { removeTree(root); }
	
	// A failed ASSERT here leaves only this helper, not the calling test, which would go on with a
	// missing or partial package. The archiver is local and closed before returning, so a test can
	// load or edit the file at once.
	void writePackage(const std::vector<Member> &members, const char *key = nullptr) {
		Archiver a(key);
		ASSERT_EQ(a.create(path.c_str()), 1);
		for(const Member &m : members) {
			ASSERT_EQ(a.writeFile(m.name.c_str(), (const unsigned char*)m.data.data(), (int)m.data.size()), 1) << m.name;
		}
		a.close();
	}
	
	LogCapture log;
	std::string root;
	std::string path;
};

// Covers an empty member, a single byte, large patterned data and a long run of one byte. Tests
// pick entries by index (0 is "a.txt", 2 is "dir/big.bin"), so new members belong at the end. The
// data is the same on each call, which lets a package be rewritten and compared with its earlier
// bytes.
std::vector<Member> sampleMembers() {
	return {
		{"a.txt", "hello"},
		{"empty", ""},
		{"dir/big.bin", pattern(200000, 1)},
		{"one", "x"},
		{"text/long.txt", std::string(70000, 'z')},
	};
}

} // namespace

TEST_F(ArchiverFixture, MembersReadBackByteIdenticalInAnyOrder) {
	std::vector<Member> members = sampleMembers();
	writePackage(members);
	
	Archiver a;
	ASSERT_EQ(a.load(path.c_str()), 1);
	ASSERT_EQ(a.getNumFiles(), (int)members.size());
	for(size_t i = 0; i < members.size(); i++) {
		EXPECT_STREQ(a.getFileName((int)i), members[i].name.c_str());
		EXPECT_EQ(a.getFileSize((int)i), (int)members[i].data.size());
	}
	// each member unpacks from its own seed: reverse order, then again
	for(int pass = 0; pass < 2; pass++) {
		// The index is unsigned, so it is tested before it is decremented: with five members the
		// body sees 4 down to 0 and the loop ends without wrapping into the body.
		for(size_t i = members.size(); i-- > 0;) {
			bool ok = false;
			EXPECT_EQ(readMember(a, members[i].name, &ok), members[i].data) << members[i].name;
			EXPECT_TRUE(ok);
		}
	}
	// the selection stays after a read
	int size = 0;
	// Both passes end on index 0, so "a.txt" is still selected and this read without a
	// selectFile() must give "hello" again.
	unsigned char *again = a.readFile(size);
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(std::string((char*)again, size), members[0].data);
	Memory::deallocate(again);
	EXPECT_EQ(log.errors(), 0) << log.all();
}

TEST_F(ArchiverFixture, KeyedPackagesNeedTheirKey) {
	std::vector<Member> members = sampleMembers();
	writePackage(members, "s3cret-key");
	
	Archiver good("s3cret-key");
	ASSERT_EQ(good.load(path.c_str()), 1);
	EXPECT_EQ(readMember(good, "dir/big.bin"), members[2].data);
	
	// One of these keys differs from the right one only in its last character. A wrong key has to
	// be refused by load() with one message, before a member could be read as garbage.
	for(const char *key : {(const char*)nullptr, "", "s3cret-kez", "other"}) {
		SCOPED_TRACE(key ? key : "(null)");
		log.clear();
		Archiver bad(key);
		EXPECT_EQ(bad.load(path.c_str()), 0);
		EXPECT_EQ(log.count("Archiver::load(): "), 1) << log.all();
		EXPECT_EQ(bad.getNumFiles(), 0);
		// the key never shows in the log
		EXPECT_EQ(log.all().find("s3cret"), std::string::npos);
	}
}

TEST_F(ArchiverFixture, FlippedDataByteFailsThatMemberOnly) {
	std::vector<Member> members = {{"first", pattern(5000, 3)}, {"second", pattern(5000, 4)}, {"third", "tail"}};
	writePackage(members);
	
	// the second member's data block sits after the first record
	std::string bytes = readFile(path);
	// The offsets hold only if zpack() gives the same length as the writer's own compression. A
	// record is 4 bytes, the name with its NUL, 4 bytes, 12 bytes of size and two lengths, then
	// the data. With the 4-byte magic, "first" has its data at 4 + 4 + 6 + 4 + 12 = 30, and the
	// second member's data starts 27 bytes after the first record ends.
	std::string packed = zpack(members[0].data);
	size_t first = 4 + 4 + members[0].name.size() + 1 + 4 + 12 + packed.size();
	size_t data = first + 4 + members[1].name.size() + 1 + 4 + 12;
	bytes[data + 10] ^= 0x20;
	writeFile(path, bytes);
	
	Archiver a;
	// Loading still succeeds, as the data CRC is checked when the member is read. This is what
	// keeps the other two members usable.
	ASSERT_EQ(a.load(path.c_str()), 1);
	EXPECT_EQ(readMember(a, "first"), members[0].data);
	bool ok = true;
	EXPECT_EQ(readMember(a, "second", &ok), "");
	EXPECT_FALSE(ok);
	EXPECT_EQ(log.count("Archiver::readFile(): CRC error"), 1) << log.all();
	EXPECT_EQ(readMember(a, "third"), "tail");
}

TEST_F(ArchiverFixture, RefusedPackages) {
	std::vector<Member> members = {{"a", "alpha"}, {"b", pattern(3000, 9)}};
	writePackage(members);
	std::string good = readFile(path);
	// Start of the second record: magic 4, then 4 + 2 ("a" and its NUL) + 4 + 12, which is 26,
	// plus the packed data. The cuts below count from here: 5 more bytes end after the "b" but
	// before its NUL, and 4 + 2 + 4 + 6 end halfway through the 12 bytes of lengths.
	size_t second = 4 + 4 + 2 + 4 + 12 + zpack("alpha").size();
	
	struct Case {
		const char *what;
		std::string bytes;
		const char *message;
	};
	// The magic is reported as a little-endian number: "ar04" is 61 72 30 34, so 0x34307261. A
	// file of only "ar" leaves the upper bytes zero and gives 0x7261. Bytes after the last record
	// are taken as the start of another one, so even a single stray byte refuses the package.
	std::vector<Case> cases = {
		{"wrong magic", "ar04" + good.substr(4), "Archiver::load(): wrong magic 0x34307261 in"},
		{"short magic", "ar", "Archiver::load(): wrong magic 0x7261 in"},
		{"last record cut in its data", good.substr(0, good.size() - 7), "Archiver::load(): end of file"},
		{"last record cut in its name", good.substr(0, second + 5), "Archiver::load(): end of file"},
		{"last record cut in its lengths", good.substr(0, second + 4 + 2 + 4 + 6), "Archiver::load(): end of file"},
		{"one stray byte after the records", good + "x", "Archiver::load(): end of file"},
		{"four stray bytes after the records", good + "wxyz", "Archiver::load(): end of file"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		log.clear();
		writeFile(path, c.bytes);
		Archiver a;
		EXPECT_EQ(a.load(path.c_str()), 0);
		EXPECT_EQ(log.count(c.message), 1) << log.all();
		// Records read before the bad one must not remain: the package is refused as a whole.
		EXPECT_EQ(a.getNumFiles(), 0);
	}
	
	log.clear();
	Archiver missing;
	EXPECT_EQ(missing.load((root + "missing.vlm").c_str()), 0);
	EXPECT_EQ(log.count("Archiver::load() can't open \""), 1);
}

TEST_F(ArchiverFixture, MagicOnlyIsAnEmptyPackage) {
	// The end of the file right after the magic, where a record could begin, is a normal end and
	// not an error.
	writeFile(path, "ar03");
	Archiver a;
	ASSERT_EQ(a.load(path.c_str()), 1);
	EXPECT_EQ(a.getNumFiles(), 0);
	EXPECT_EQ(a.selectFile("x"), 0);
	EXPECT_EQ(log.count("Archiver::selectFile(): can't find \"x\" file in archive"), 1);
}

TEST_F(ArchiverFixture, DuplicateNames) {
	Archiver w;
	ASSERT_EQ(w.create(path.c_str()), 1);
	EXPECT_EQ(w.create(path.c_str()), 0);
	EXPECT_EQ(log.count("Archiver::create(): archiver in use"), 1);
	EXPECT_EQ(w.writeFile("same", (const unsigned char*)"1", 1), 1);
	EXPECT_EQ(w.writeFile("same", (const unsigned char*)"2", 1), 0);
	EXPECT_EQ(log.count("Archiver::writeFile(): \"same\" file is already defined in archive"), 1);
	// The file has to be finished here, since the same path is written anew below.
	w.close();
	
	// two records of one name (written by two archivers) select the later one
	RecordWriter r;
	ASSERT_EQ(r.create(path.c_str()), 1);
	// Archiver refuses a second "same", so the duplicate has to be made with RecordWriter. The
	// sizes 5 and 6 are the unpacked lengths of "first" and "second".
	ASSERT_EQ(r.writeRecord("same", 5, (int)zpack("first").size(), (int)zpack("first").size(), zpack("first")), 1);
	ASSERT_EQ(r.writeRecord("same", 6, (int)zpack("second").size(), (int)zpack("second").size(), zpack("second")), 1);
	r.close();
	Archiver a;
	ASSERT_EQ(a.load(path.c_str()), 1);
	// Both records stay in the list by number; only the lookup by name prefers the later one.
	EXPECT_EQ(a.getNumFiles(), 2);
	EXPECT_EQ(readMember(a, "same"), "second");
}

TEST_F(ArchiverFixture, WrongModeAndBadNumbers) {
	Archiver a;
	EXPECT_EQ(a.writeFile("x", (const unsigned char*)"1", 1), 0);
	EXPECT_EQ(log.count("Archiver::writeFile(): archive is not opened for writing"), 1);
	EXPECT_EQ(a.getNumFiles(), 0);
	EXPECT_EQ(log.count("Archiver::getNumFiles(): archive is not opened for reading"), 1);
	EXPECT_STREQ(a.getFileName(0), "");
	EXPECT_EQ(a.getFileSize(0), 0);
	// A non-zero start shows that readFile() resets the size even when it refuses at once.
	int size = 7;
	EXPECT_EQ(a.readFile(size), nullptr);
	EXPECT_EQ(size, 0);
	EXPECT_EQ(log.count("Archiver::readFile(): archive is not opened for reading"), 1);
	
	writePackage({{"m", "data"}});
	ASSERT_EQ(a.load(path.c_str()), 1);
	EXPECT_EQ(a.load(path.c_str()), 0);
	EXPECT_EQ(log.count("Archiver::load(): archiver in use"), 1);
	// The refused second load() must leave the package that is already open untouched.
	EXPECT_EQ(a.getNumFiles(), 1);
	EXPECT_EQ(a.readFile(size), nullptr);
	EXPECT_EQ(log.count("Archiver::readFile(): you must select file first"), 1);
	// With one member the only valid number is 0, so 1 is the first one past the end.
	EXPECT_STREQ(a.getFileName(1), "");
	EXPECT_EQ(log.count("Archiver::getFileName(): bad file number 1"), 1);
	EXPECT_EQ(a.getFileSize(-1), 0);
	EXPECT_EQ(log.count("Archiver::getFileSize(): bad file number -1"), 1);
	
	// names the reader could not hold are refused by the writer
	Archiver w;
	ASSERT_EQ(w.create((root + "w.vlm").c_str()), 1);
	// The limit is 1023 characters plus the NUL, 1024 bytes in all. This name needs 1025 and is
	// refused, while the one of 1023 below just fits; the refusals leave the writer usable for it.
	std::string long_name(1024, 'n');
	EXPECT_EQ(w.writeFile(long_name.c_str(), (const unsigned char*)"1", 1), 0);
	EXPECT_EQ(w.writeFile("neg", (const unsigned char*)"1", -1), 0);
	EXPECT_EQ(w.writeFile(std::string(1023, 'n').c_str(), (const unsigned char*)"1", 1), 1);
	w.close();
	Archiver r;
	ASSERT_EQ(r.load((root + "w.vlm").c_str()), 1);
	EXPECT_EQ(readMember(r, std::string(1023, 'n')), "1");
}

// hand-made records with lengths and sizes no writer would produce: every one
// ends in a logged error and a refused package or member, never a hang, an
// abort or a huge allocation
TEST_F(ArchiverFixture, HostileRecords) {
	std::string packed = zpack("payload");
	int n = (int)packed.size();
	struct Case {
		const char *what;
		int size, length0, length1;
		std::string data;
		const char *load_message;	// null: the package loads and the read fails
		const char *read_message;
		// Non-zero only in the case whose stored data CRC must not match its data.
		int crc_delta;
	};
	// "payload" unpacks to 7 bytes, so 7 with both lengths n is the honest record and each case
	// departs from it. Claims of 8 or 6 pass load() and fail once the stream is unpacked. With n -
	// 2 the data is cut to match its lengths, so the record structure holds and only decompression
	// can notice.
	std::vector<Case> cases = {
		{"negative length", 7, -5, -5, packed, "Archiver::load(): bad data size", nullptr, 0},
		{"huge length", 7, 0x7fffff00, 0x7fffff00, packed, "Archiver::load(): bad data size", nullptr, 0},
		{"length past the end", 7, n + 1, n + 1, packed, "Archiver::load(): end of file", nullptr, 0},
		{"lengths differ", 7, n, n + 1, packed, "Archiver::load(): bad file size", nullptr, 0},
		{"negative size", -1, n, n, packed, "Archiver::load(): bad data size", nullptr, 0},
		{"huge size", 0x7fffffff, n, n, packed, "Archiver::load(): bad data size", nullptr, 0},
		{"size larger than the stream", 8, n, n, packed, nullptr, "Archiver::readFile(): bad length of \"m\" file", 0},
		{"size smaller than the stream", 6, n, n, packed, nullptr, "Archiver::readFile(): bad length of \"m\" file", 0},
		{"length shorter than the stream", 7, n - 2, n - 2, packed.substr(0, n - 2), nullptr, "Archiver::readFile(): can't decompress \"m\" file", 0},
		{"not a zlib stream", 7, 7, 7, std::string("garbage"), nullptr, "Archiver::readFile(): can't decompress \"m\" file", 0},
		{"bad data CRC", 7, n, n, packed, nullptr, "Archiver::readFile(): CRC error", 1},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		log.clear();
		RecordWriter w;
		ASSERT_EQ(w.create(path.c_str()), 1);
		ASSERT_EQ(w.writeRecord("m", c.size, c.length0, c.length1, c.data, c.crc_delta), 1);
		w.close();
		
		Archiver a;
		if(c.load_message) {
			EXPECT_EQ(a.load(path.c_str()), 0);
			EXPECT_EQ(log.count(c.load_message), 1) << log.all();
			// A refused package has no member to read, so the read checks below do not apply.
			continue;
		}
		ASSERT_EQ(a.load(path.c_str()), 1) << log.all();
		bool ok = true;
		EXPECT_EQ(readMember(a, "m", &ok), "");
		EXPECT_FALSE(ok);
		EXPECT_EQ(log.count(c.read_message), 1) << log.all();
	}
}

TEST_F(ArchiverFixture, DamagedNames) {
	writePackage({{"name", "data"}});
	std::string good = readFile(path);
	
	// a flipped name byte fails the name's CRC; a name without its NUL within
	// the reader's buffer overflows it
	std::string bytes = good;
	// The name starts at offset 8, after the magic and 4 more bytes, so index 9 is the "a" of
	// "name".
	bytes[9] ^= 0x01;
	writeFile(path, bytes);
	Archiver a;
	EXPECT_EQ(a.load(path.c_str()), 0);
	EXPECT_GE(log.count("Archiver::load(): "), 1);
	
	log.clear();
	RecordWriter w;
	// Creating and closing without a record yields the bare header, to which the bad record is
	// attached.
	ASSERT_EQ(w.create(path.c_str()), 1);
	w.close();
	std::string magic = readFile(path);
	// 3000 bytes without a zero exceed the 1024 the reader has for a name, so the search for the
	// NUL must stop at that limit.
	writeFile(path, magic + std::string(3000, '\x55'));
	EXPECT_EQ(a.load(path.c_str()), 0);
	EXPECT_EQ(log.count("Archiver::load(): "), 1) << log.all();
}

// a package that can't be written whole is reported by close() and the
// previous package stays whole under its name
TEST_F(ArchiverFixture, FailedWriteKeepsThePreviousPackage) {
	writePackage(sampleMembers());
	std::string before = test_common::saveFaultsRead(path);
	int tried = test_common::forEachSaveFault(
		[&]() {
			Archiver a;
			int ret = a.create(path.c_str());
			for(const Member &m : sampleMembers()) {
				// After the first failure the remaining members are skipped, but control still
				// reaches close().
				if(ret) ret = a.writeFile(m.name.c_str(), (const unsigned char*)m.data.data(), (int)m.data.size());
			}
			// A plain & and not a short-circuit on ret: close() has to run after a failed write
			// too, because it reports the failure. Both values are 0 or 1, so the result is 1 only
			// if everything succeeded.
			return a.close() & ret;
		},
		[&]() { EXPECT_EQ(test_common::saveFaultsRead(path), before); });
	// Guards against the fault injection silently hitting nothing, in which case the comparison
	// above would prove little.
	EXPECT_GE(tried, 4);
	EXPECT_GE(log.count(("Archiver::close(): can't write \"" + path + "\" file").c_str()), 1);
}

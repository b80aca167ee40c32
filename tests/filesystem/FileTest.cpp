// File and its three back ends: stdio, memory and mapped files.

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/Memory.h"
#include "filesystem/File.h"
#include "filesystem/FileStdio.h"
#include "filesystem/FileMemory.h"
#include "filesystem/FileMap.h"
#include "FsTestUtil.h"

using namespace fstest;

namespace {

struct FileFixture : ::testing::Test {
	void SetUp() override {
		root = makeTempDir("file");
		path = root + "ten.bin";
		writeFile(path, "0123456789");
	}
	void TearDown() override { removeTree(root); }
	std::string root;
	std::string path;
};

} // namespace

// the same bytes through each back end: only the documented differences show
TEST_F(FileFixture, BackEndsAgreeOnReadsAndDifferOnSeekEnd) {
	struct Case {
		const char *kind;
		std::unique_ptr<FileInterface> file;
		int end4;	// position after seekEnd(4)
	};
	unsigned char *block = (unsigned char*)Memory::allocate(10);
	memcpy(block, "0123456789", 10);
	Case cases[3];
	cases[0] = {"stdio", std::unique_ptr<FileInterface>(FileStdio::create(path.c_str(), "rb")), 14};
	cases[1] = {"memory", std::unique_ptr<FileInterface>(new FileMemory("mem", block, 10, 1)), 6};
	cases[2] = {"map", std::unique_ptr<FileInterface>(FileMap::create(path.c_str())), 6};
	for(Case &c : cases) {
		SCOPED_TRACE(c.kind);
		FileInterface *f = c.file.get();
		ASSERT_NE(f, nullptr);
		EXPECT_EQ(f->getSize(), 10);
		EXPECT_EQ(f->getc(), '0');
		char buf[16] = {0};
		EXPECT_EQ(f->read(buf, 3, 2), 2);
		EXPECT_STREQ(buf, "123456");
		EXPECT_EQ(f->tell(), 7);
		EXPECT_EQ(f->seekEnd(0), 1);
		EXPECT_EQ(f->tell(), 10);
		EXPECT_EQ(f->seekEnd(4), 1);
		EXPECT_EQ(f->tell(), c.end4);
		EXPECT_EQ(f->seekSet(2), 1);
		EXPECT_EQ(f->seekCur(3), 1);
		EXPECT_EQ(f->getc(), '5');
		EXPECT_EQ(f->flush(), 1);
		EXPECT_EQ(f->getSize(), 10);
		EXPECT_EQ(f->tell(), 6);
	}
	EXPECT_STREQ(cases[1].file->getName(), "mem");
	EXPECT_STREQ(cases[2].file->getName(), path.c_str());
}

TEST_F(FileFixture, EndOfFileAndPartialItems) {
	std::unique_ptr<FileInterface> stdio(FileStdio::create(path.c_str(), "rb"));
	std::unique_ptr<FileInterface> map(FileMap::create(path.c_str()));
	char buf[16];
	// memory: at the end right after the last byte
	EXPECT_EQ(map->read(buf, 1, 10), 10);
	EXPECT_EQ(map->eof(), 1);
	EXPECT_EQ(map->getc(), -1);
	// stdio: only once a read went further
	EXPECT_EQ(stdio->read(buf, 1, 10), 10);
	EXPECT_EQ(stdio->eof(), 0);
	EXPECT_EQ(stdio->getc(), -1);
	EXPECT_EQ(stdio->eof(), 1);
	
	// a trailing partial item is consumed but not counted
	map->seekSet(0);
	EXPECT_EQ(map->read(buf, 4, 3), 2);
	EXPECT_EQ(map->tell(), 10);
	EXPECT_EQ(map->read(buf, 0, 3), 0);
}

TEST(FileMemory, SeeksClampAndWritesAreRefused) {
	unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	FileMemory f("view", data, 8, 0);
	EXPECT_EQ(f.seekSet(-5), 1);
	EXPECT_EQ(f.tell(), 0);
	EXPECT_EQ(f.seekSet(8 + 10), 1);
	EXPECT_EQ(f.tell(), 8);
	EXPECT_EQ(f.seekCur(-100), 1);
	EXPECT_EQ(f.tell(), 0);
	EXPECT_EQ(f.seekEnd(-3), 1);
	EXPECT_EQ(f.tell(), 8);
	EXPECT_EQ(f.seekEnd(100), 1);
	EXPECT_EQ(f.tell(), 0);
	EXPECT_EQ(f.seekCur(0x7fffffff), 1);
	EXPECT_EQ(f.tell(), 8);
	EXPECT_EQ(f.write(data, 1, 1), 0);
	EXPECT_EQ(data[0], 1);
}

TEST_F(FileFixture, MapRefusesEmptyAndMissingFiles) {
	writeFile(root + "empty", "");
	EXPECT_EQ(FileMap::create((root + "empty").c_str()), nullptr);
	EXPECT_EQ(FileMap::create((root + "missing").c_str()), nullptr);
	EXPECT_EQ(FileMap::create(root.c_str()), nullptr);
	EXPECT_EQ(FileStdio::create((root + "missing").c_str(), "rb"), nullptr);
}

TEST_F(FileFixture, FileForwardsAndMovesItsBackEnd) {
	File f;
	EXPECT_FALSE(f.isOpened());
	EXPECT_EQ(f.close(), 1);
	
	std::string out = root + "out.bin";
	ASSERT_EQ(f.open(out.c_str(), "wb"), 1);
	EXPECT_EQ(f.writeInt(0x01020304), 1);
	EXPECT_EQ(f.puts("abc"), 1);
	EXPECT_EQ(f.flush(), 1);
	EXPECT_EQ(f.close(), 1);
	EXPECT_EQ(readFile(out), std::string("\x04\x03\x02\x01" "abc", 7));
	
	ASSERT_EQ(f.open(out.c_str(), "rb"), 1);
	File g;
	g = f;
	EXPECT_FALSE(f.isOpened());
	ASSERT_TRUE(g.isOpened());
	g = *&g;
	ASSERT_TRUE(g.isOpened());
	EXPECT_EQ(g.readInt(), 0x01020304);
	EXPECT_EQ(g.getSize(), 7);
	EXPECT_EQ(g.getc(), 'a');
	EXPECT_STREQ(g.getName(), out.c_str());
	g.close();
	
	// an empty file cannot be mapped but still opens for reading
	writeFile(root + "empty", "");
	ASSERT_EQ(f.open((root + "empty").c_str(), "rb"), 1);
	EXPECT_EQ(f.getSize(), 0);
	EXPECT_EQ(f.getc(), -1);
	f.close();
	EXPECT_EQ(f.open((root + "missing").c_str(), "rb"), 0);
}

// plain files are read in portions: reads of every size, after seeks
// forward and back, within what was read and past it, give the file's bytes
TEST_F(FileFixture, ReadsOfAnySizeAfterAnySeekGiveTheFilesBytes) {
	const std::string whole = pattern(300000, 8);
	writeFile(path, whole);
	File f;
	ASSERT_EQ(f.open(path.c_str(), "rb"), 1);
	struct Step {
		int seek;	// -1: read on
		int size;
	};
	const Step steps[] = {
		{-1, 1}, {-1, 10}, {5, 3}, {-1, 5000}, {-1, 40000}, {100000, 1}, {-1, 4095}, {-1, 4097},
		{99990, 20}, {200000, 32767}, {-1, 32768}, {-1, 1}, {0, 300000}, {299990, 100}, {150000, 70000},
		{4096, 4096}, {10, 8000}, {299999, 1},
	};
	std::vector<char> got(300000);
	for(const Step &s : steps) {
		SCOPED_TRACE(std::to_string(s.seek) + " " + std::to_string(s.size));
		if(s.seek >= 0) {
			EXPECT_EQ(f.seekSet(s.seek), 1);
		}
		int at = f.tell();
		int expect = std::min(s.size, (int)whole.size() - at);
		EXPECT_EQ(f.read(got.data(), 1, (unsigned)s.size), expect);
		EXPECT_TRUE(std::string(got.data(), expect) == whole.substr(at, expect));
		EXPECT_EQ(f.tell(), at + expect);
		if(at + expect < (int)whole.size()) {
			EXPECT_EQ(f.getc(), (unsigned char)whole[at + expect]);
			EXPECT_EQ(f.seekCur(-1), 1);
		}
	}
	EXPECT_EQ(f.getSize(), 300000);
	f.close();
}

// A file made shorter on disk while it is open, as an editor saving in
// place, cp or truncate do: reads end at the new end, which becomes the
// file's size, in every way of reading; nothing past it is touched.
TEST_F(FileFixture, FileCutShortWhileOpenReadsToItsNewEnd) {
	enum { ONE_READ, ITEMS, GETC };
	struct Case {
		const char *what;
		int cut;
		int how;
	};
	const Case cases[] = {
		{"one read", 4096, ONE_READ},
		{"4-byte items, a partial one at the end", 4094, ITEMS},
		{"byte by byte", 4096, GETC},
		{"cut to nothing", 0, ONE_READ},
		{"cut far in", 700001, ONE_READ},
		{"cut far in, items", 700001, ITEMS},
	};
	const std::string whole = pattern(1 << 20, 5);
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		writeFile(path, whole);
		File f;
		ASSERT_EQ(f.open(path.c_str(), "rb"), 1);
		EXPECT_EQ(f.getSize(), 1 << 20);
		ASSERT_EQ(truncate(path.c_str(), c.cut), 0);
		
		std::string got(whole.size(), '\0');
		int bytes = 0;
		if(c.how == ONE_READ) {
			bytes = f.read(&got[0], 1, (unsigned)whole.size());
		} else if(c.how == ITEMS) {
			bytes = f.read(&got[0], 4, (unsigned)whole.size() / 4) * 4;
		} else {
			int ch;
			while((ch = f.getc()) != -1) got[bytes++] = (char)ch;
		}
		EXPECT_EQ(bytes, c.cut / (c.how == ITEMS ? 4 : 1) * (c.how == ITEMS ? 4 : 1));
		got.resize(bytes);
		EXPECT_TRUE(got == whole.substr(0, bytes));
		EXPECT_EQ(f.tell(), c.cut);
		EXPECT_EQ(f.getSize(), c.cut);
		EXPECT_EQ(f.eof(), 1);
		EXPECT_EQ(f.getc(), -1);
		EXPECT_EQ(f.read(&got[0], 1, 1), 0);
		// the shorter file reads the same again from its start
		EXPECT_EQ(f.seekSet(0), 1);
		std::string again(c.cut, '\0');
		if(c.cut) {
			EXPECT_EQ(f.read(&again[0], 1, (unsigned)c.cut), c.cut);
		}
		EXPECT_TRUE(again == whole.substr(0, c.cut));
		f.close();
	}
}

// cut while a read is under way: what comes is the file's start, read
// whole, and the file then ends where the reads stopped
TEST_F(FileFixture, FileCutShortBetweenReadsEndsWhereTheReadsStop) {
	const std::string whole = pattern(1 << 20, 6);
	for(int cut : {0, 50, 4096, 300000}) {
		SCOPED_TRACE(cut);
		writeFile(path, whole);
		File f;
		ASSERT_EQ(f.open(path.c_str(), "rb"), 1);
		std::string got(whole.size(), '\0');
		ASSERT_EQ(f.read(&got[0], 1, 100), 100);
		ASSERT_EQ(truncate(path.c_str(), cut), 0);
		int bytes = 100 + f.read(&got[100], 1, (unsigned)whole.size() - 100);
		EXPECT_LT(bytes, (int)whole.size());
		got.resize(bytes);
		EXPECT_TRUE(got == whole.substr(0, bytes));
		EXPECT_EQ(f.getSize(), bytes);
		EXPECT_EQ(f.eof(), 1);
		EXPECT_EQ(f.getc(), -1);
		f.close();
	}
}

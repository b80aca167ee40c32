// The file system: scan of the data directory, name matching, the override
// order of plain files and packages, zip packages with and without a key,
// hostile zip members and the console commands.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <sys/stat.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "base/FileAccess.h"
#include "base/Memory.h"
#include "base/Parser.h"
#include "base/Xml.h"
#include "filesystem/Archiver.h"
#include "filesystem/File.h"
#include "filesystem/FileSave.h"
#include "filesystem/FileSystem.h"
#include "filesystem/FileSystemAccess.h"
#include "FsTestUtil.h"

using namespace fstest;

namespace {

struct FsFixture : ::testing::Test {
	FsFixture() : app("fs") { }
	
	void TearDown() override {
		engine.filesystem = nullptr;
		fs.reset();
		data_icase.set(0);
	}
	
	// a fresh file system over the data directory as it is now
	void mount(const char *key = nullptr, int expect = 1) {
		engine.filesystem = nullptr;
		fs.reset(new FileSystem());
		engine.filesystem = fs.get();
		EXPECT_EQ(fs->init(key), expect);
	}
	
	// the bytes a read open gives, or "<null>"
	std::string open(const char *name) {
		File f;
		if(f.open(name, "rb") == 0) return "<null>";
		std::string ret(f.getSize(), '\0');
		if(ret.size()) {
			EXPECT_EQ(f.read(&ret[0], 1, (unsigned)ret.size()), (int)ret.size());
		}
		f.close();
		return ret;
	}
	
	void file(const std::string &name, const std::string &data) { writeFile(app.data() + name, data); }
	
	// a zip of the given members, built with the zip tool in a scratch folder
	void zip(const std::string &name, const std::vector<std::pair<std::string, std::string>> &members, const std::string &options = "") {
		std::string work = app.path + "zipwork/";
		run("rm -rf '" + work + "'");
		std::string list;
		for(const auto &m : members) {
			writeFile(work + m.first, m.second);
			list += " '" + m.first + "'";
		}
		std::string target = app.data() + name;
		run("mkdir -p \"$(dirname '" + target + "')\"");
		ASSERT_EQ(run("cd '" + work + "' && zip -q -X " + options + " '" + target + "'" + list), 0);
		run("rm -rf '" + work + "'");
	}
	
	void vlm(const std::string &name, const std::vector<std::pair<std::string, std::string>> &members, const char *key = nullptr) {
		std::string target = app.data() + name;
		run("mkdir -p \"$(dirname '" + target + "')\"");
		FileSystem *saved = engine.filesystem;
		engine.filesystem = nullptr;
		Archiver a(key);
		ASSERT_EQ(a.create(target.c_str()), 1);
		for(const auto &m : members) ASSERT_EQ(a.writeFile(m.first.c_str(), (const unsigned char*)m.second.data(), (int)m.second.size()), 1);
		a.close();
		engine.filesystem = saved;
	}
	
	AppDir app;
	LogCapture log;
	std::unique_ptr<FileSystem> fs;
};

// the first central directory entry of a zip: offsets of its fields
size_t centralEntry(const std::string &bytes, size_t from = 0) {
	size_t pos = bytes.find(std::string("PK\x01\x02", 4), from);
	EXPECT_NE(pos, std::string::npos);
	return pos;
}

void put32(std::string &bytes, size_t pos, unsigned value) {
	for(int i = 0; i < 4; i++) bytes[pos + i] = (char)(value >> (i * 8));
}

// one stored member of a hand-made zip: its first bytes, then `zeros` zero
// bytes that stay a hole of the file
struct FsZipMember {
	std::string name;
	std::string head;
	unsigned long long zeros;
};

void fsZipPut(std::string &out, unsigned long long value, int bytes) {
	for(int i = 0; i < bytes; i++) out += (char)(value >> (i * 8));
}

// CRC-32 of n zero bytes, by doubling a block of zeros
unsigned long fsZipZeroCrc(unsigned long long n) {
	unsigned long ret = 0;
	unsigned long block = crc32(0, (const Bytef*)"", 1);
	unsigned long long length = 1;
	for(; n; n >>= 1) {
		if(n & 1) ret = crc32_combine64(ret, block, (z_off64_t)length);
		block = crc32_combine64(block, block, (z_off64_t)length);
		length *= 2;
	}
	return ret;
}

// writes a zip of stored members at their offsets, so the zero tails are
// never written; offsets past 4 GiB get zip64 extra fields and end records.
// Returns the size of the file.
unsigned long long fsZipWriteSparse(const std::string &path, const std::vector<FsZipMember> &members) {
	int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	EXPECT_GE(fd, 0) << path;
	std::string central;
	unsigned long long offset = 0;
	for(const FsZipMember &m : members) {
		unsigned long long size = m.head.size() + m.zeros;
		unsigned long crc = crc32_combine64(crc32(0, (const Bytef*)m.head.data(), (uInt)m.head.size()), fsZipZeroCrc(m.zeros), (z_off64_t)m.zeros);
		std::string local;
		fsZipPut(local, 0x04034b50, 4);
		fsZipPut(local, 10, 2);	// version needed
		fsZipPut(local, 0, 2);	// flags
		fsZipPut(local, 0, 2);	// stored
		fsZipPut(local, 0x00210000, 4);	// 1980-01-01 00:00
		fsZipPut(local, crc, 4);
		fsZipPut(local, size, 4);
		fsZipPut(local, size, 4);
		fsZipPut(local, m.name.size(), 2);
		fsZipPut(local, 0, 2);
		local += m.name + m.head;
		EXPECT_EQ(pwrite(fd, local.data(), local.size(), (off_t)offset), (ssize_t)local.size());
		bool far = (offset >= 0xffffffffull);
		fsZipPut(central, 0x02014b50, 4);
		fsZipPut(central, 0x031e, 2);
		fsZipPut(central, far ? 45 : 10, 2);
		fsZipPut(central, 0, 2);
		fsZipPut(central, 0, 2);
		fsZipPut(central, 0x00210000, 4);
		fsZipPut(central, crc, 4);
		fsZipPut(central, size, 4);
		fsZipPut(central, size, 4);
		fsZipPut(central, m.name.size(), 2);
		fsZipPut(central, far ? 12 : 0, 2);
		fsZipPut(central, 0, 2);	// comment
		fsZipPut(central, 0, 2);	// disk
		fsZipPut(central, 0, 2);	// internal attributes
		fsZipPut(central, 0644u << 16, 4);
		fsZipPut(central, far ? 0xffffffffull : offset, 4);
		central += m.name;
		if(far) {
			fsZipPut(central, 1, 2);
			fsZipPut(central, 8, 2);
			fsZipPut(central, offset, 8);
		}
		offset += local.size() - m.head.size() + size;
	}
	std::string end = central;
	bool far = (offset >= 0xffffffffull);
	if(far) {
		unsigned long long record = offset + central.size();
		fsZipPut(end, 0x06064b50, 4);
		fsZipPut(end, 44, 8);
		fsZipPut(end, 0x031e, 2);
		fsZipPut(end, 45, 2);
		fsZipPut(end, 0, 4);
		fsZipPut(end, 0, 4);
		fsZipPut(end, members.size(), 8);
		fsZipPut(end, members.size(), 8);
		fsZipPut(end, central.size(), 8);
		fsZipPut(end, offset, 8);
		fsZipPut(end, 0x07064b50, 4);
		fsZipPut(end, 0, 4);
		fsZipPut(end, record, 8);
		fsZipPut(end, 1, 4);
	}
	fsZipPut(end, 0x06054b50, 4);
	fsZipPut(end, 0, 2);
	fsZipPut(end, 0, 2);
	fsZipPut(end, members.size(), 2);
	fsZipPut(end, members.size(), 2);
	fsZipPut(end, central.size(), 4);
	fsZipPut(end, far ? 0xffffffffull : offset, 4);
	fsZipPut(end, 0, 2);
	EXPECT_EQ(pwrite(fd, end.data(), end.size(), (off_t)offset), (ssize_t)end.size());
	close(fd);
	return offset + end.size();
}

// whether files here keep holes: a byte written 64 MiB in takes a block or so
bool fsZipHolesWork(const std::string &dir) {
	std::string probe = dir + "hole.probe";
	int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if(fd < 0) return false;
	bool ret = (pwrite(fd, "x", 1, 64 << 20) == 1);
	struct stat st;
	ret = ret && fstat(fd, &st) == 0 && (long long)st.st_blocks * 512 < (1 << 20);
	close(fd);
	unlink(probe.c_str());
	return ret;
}

bool fsZipHaveUnzip() {
	return run("command -v unzip >/dev/null 2>&1") == 0;
}

// what a shell command prints
std::string fsZipOutput(const std::string &command) {
	std::string ret;
	FILE *pipe = popen(command.c_str(), "r");
	if(pipe == nullptr) return ret;
	char buf[4096];
	size_t n;
	while((n = fread(buf, 1, sizeof(buf), pipe)) > 0) ret.append(buf, n);
	pclose(pipe);
	return ret;
}

} // namespace

TEST_F(FsFixture, NamesMatchBySuffixAndBaseName) {
	struct Case {
		const char *file;	// below data/
		const char *name;
		bool match;
	};
	const Case cases[] = {
		{"b/c.txt", "b/c.txt", true},
		{"ab/c.txt", "b/c.txt", true},	// a suffix may cross a directory boundary
		{"x/c.txt", "c.txt", true},
		{"x/bc.txt", "c.txt", false},
		{"x/c.txt", "data/x/c.txt", true},
		{"c.txt", "x/c.txt", false},
		{"x/c.txt", "C.txt", false},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(c.file) + " <- " + c.name);
		run("rm -rf '" + app.data() + "'");
		file(c.file, "x");
		mount();
		std::string recorded = std::string("data/") + c.file;
		EXPECT_EQ(fs->getNumFiles(), 1);
		EXPECT_STREQ(fs->getFileName(0), recorded.c_str());
		EXPECT_STREQ(fs->getFileName(c.name), c.match ? recorded.c_str() : c.name);
	}
	EXPECT_STREQ(fs->getFileName(""), "");
}

TEST_F(FsFixture, PlainFileOverridesZipMemberUntilRemoved) {
	file("t.txt", "plain");
	zip("p.zip", {{"t.txt", "zipped"}, {"only.txt", "member"}});
	mount();
	EXPECT_EQ(fs->getNumFiles(), 1);
	ASSERT_EQ(fs->getNumZipPackages(), 1);
	EXPECT_STREQ(fs->getZipPackageName(0), "data/p.zip");
	EXPECT_EQ(fs->getNumZipPackageFiles(0), 2);
	
	EXPECT_EQ(open("t.txt"), "plain");
	EXPECT_EQ(open("only.txt"), "member");
	
	ASSERT_EQ(unlink((app.data() + "t.txt").c_str()), 0);
	EXPECT_EQ(open("t.txt"), "zipped");
	EXPECT_EQ(log.count("FileSystem::getFile(): can't open \"data/t.txt\" file"), 1) << log.all();
}

// the foundation's readers and writers reach files through the file
// system's access: package members, plain data files and saves beside them
TEST_F(FsFixture, FoundationReadersFindNamesThroughTheFileSystem) {
	EXPECT_NE(dynamic_cast<FileSystemAccess*>(FileAccess::get()), nullptr);
	vlm("p.vlm", {{"doc.xml", "<root><a>1</a></root>"}, {"inner.h", "#define VALUE 42\n"}});
	file("main.h", "#include <inner.h>\nVALUE\n");
	file("old.xml", "<old/>\n");
	mount();
	Xml xml;
	ASSERT_EQ(xml.load("doc.xml"), 1) << log.all();
	EXPECT_STREQ(xml.getData("a").get(), "1");
	Parser parser;
	char *text = parser.load("main.h");
	ASSERT_NE(text, nullptr) << log.all();
	EXPECT_NE(strstr(text, "42"), nullptr) << text;
	Memory::deallocate(text);
	Xml saved("saved");
	EXPECT_EQ(saved.save("old.xml"), 1) << log.all();
	EXPECT_EQ(readFile(app.data() + "old.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<saved/>\n");
	EXPECT_EQ(log.errors(), 0) << log.all();
}

// a member padded with blanks takes a few bytes in its package: the size it
// took on disk is what a load that expands it is held to
TEST_F(FsFixture, PackageMembersTellTheBytesTheyTookOnDisk) {
	std::string padded = "<nodes>" + std::string(1 << 20, ' ') + "</nodes>\n";
	zip("p.zip", {{"z.node", padded}});
	vlm("p.vlm", {{"v.node", padded}});
	file("plain.node", padded);
	mount();
	for(const char *name : { "z.node", "v.node", "plain.node" }) {
		SCOPED_TRACE(name);
		File f;
		ASSERT_EQ(f.open(name, "rb"), 1);
		EXPECT_EQ(f.getSize(), (int)padded.size());
		if(!strcmp(name, "plain.node")) EXPECT_EQ(f.getDiskSize(), (int)padded.size());
		else {
			EXPECT_GT(f.getDiskSize(), 0);
			EXPECT_LT(f.getDiskSize(), 8192);
		}
		f.close();
	}
}

TEST_F(FsFixture, PackagesOverrideInMountOrder) {
	// depth first, subdirectories before files, names ascending; vlm before zip
	vlm("a/p.vlm", {{"m.txt", "from a/p.vlm"}, {"v.txt", "vlm wins"}});
	vlm("b.vlm", {{"m.txt", "from b.vlm"}});
	zip("0.zip", {{"v.txt", "zip loses"}, {"z.txt", "from 0.zip"}});
	zip("c/1.pak", {{"z.txt", "from c/1.pak"}, {"k.txt", "from c/1.pak"}});
	zip("PACK.ZIP", {{"k.txt", "from PACK.ZIP"}, {"up.txt", "upper"}});
	mount();
	
	ASSERT_EQ(fs->getNumVlmPackages(), 2);
	EXPECT_STREQ(fs->getVlmPackageName(0), "data/a/p.vlm");
	EXPECT_STREQ(fs->getVlmPackageName(1), "data/b.vlm");
	EXPECT_STREQ(fs->getVlmPackageFileName(0, 1), "v.txt");
	ASSERT_EQ(fs->getNumZipPackages(), 3);
	EXPECT_STREQ(fs->getZipPackageName(0), "data/c/1.pak");
	EXPECT_STREQ(fs->getZipPackageName(1), "data/0.zip");
	EXPECT_STREQ(fs->getZipPackageName(2), "data/PACK.ZIP");
	EXPECT_EQ(fs->getNumFiles(), 0);
	
	EXPECT_EQ(open("m.txt"), "from a/p.vlm");
	EXPECT_EQ(open("v.txt"), "vlm wins");
	EXPECT_EQ(open("z.txt"), "from c/1.pak");
	EXPECT_EQ(open("0.zip/z.txt"), "<null>");
	EXPECT_EQ(open("data/z.txt"), "from 0.zip");	// the package's directory counts
	EXPECT_EQ(open("k.txt"), "from c/1.pak");
	EXPECT_EQ(open("up.txt"), "upper");
	EXPECT_EQ(log.errors(), 0) << log.all();
	
	// a member opens as often as asked, and is read-only
	File f;
	ASSERT_EQ(f.open("m.txt", "rb"), 1);
	EXPECT_EQ(f.write("x", 1, 1), 0);
	f.close();
	EXPECT_EQ(open("m.txt"), "from a/p.vlm");
}

TEST_F(FsFixture, ScanRules) {
	file("keep/.svn/entries", "svn");
	file("keep/.svn/deep/x.txt", "svn");
	file("keep/a.svn.txt", "kept");
	file("notes.1", "plain");
	file("sub/dir/deep.txt", "deep");
	writeFile(app.path + "outside.txt", "outside");
	mount();
	
	std::vector<std::string> names;
	for(int i = 0; i < fs->getNumFiles(); i++) names.push_back(fs->getFileName(i));
	EXPECT_EQ(names, std::vector<std::string>({"data/keep/a.svn.txt", "data/sub/dir/deep.txt", "data/notes.1"}));
	EXPECT_EQ(open("deep.txt"), "deep");
	EXPECT_EQ(open("entries"), "<null>");
	// a literal path relative to the application directory still opens
	EXPECT_EQ(open("outside.txt"), "outside");
	EXPECT_EQ(open("sub/dir/deep.txt"), "deep");
	EXPECT_EQ(open("nowhere.txt"), "<null>");
	EXPECT_EQ(open(""), "<null>");
	EXPECT_EQ(log.errors(), 0) << log.all();
}

// links are followed, but each directory is entered once: a loop ends and a
// second way into a tree records its files once
TEST_F(FsFixture, ScanEntersEachDirectoryOnce) {
	struct Case { const char *what; std::vector<std::pair<std::string, std::string>> links; std::vector<std::string> names; };
	const std::vector<Case> cases = {
		{"one link to its own folder", {{"a", "."}}, {"data/sub/s.txt", "data/t.txt"}},
		{"two links to their folder", {{"a", "."}, {"b", "."}}, {"data/sub/s.txt", "data/t.txt"}},
		{"a link to the parent", {{"sub/up", ".."}}, {"data/sub/s.txt", "data/t.txt"}},
		{"a second way into a tree", {{"sub/deep", "../sub"}, {"zz", "sub"}}, {"data/sub/s.txt", "data/t.txt"}},
		{"a link to a folder seen nowhere else", {{"far", "../outside"}}, {"data/far/o.txt", "data/sub/s.txt", "data/t.txt"}},
	};
	for(const Case &c : cases) {
		run("rm -rf '" + app.data() + "' '" + app.path + "outside'");
		file("t.txt", "t");
		file("sub/s.txt", "s");
		writeFile(app.path + "outside/o.txt", "o");
		for(const auto &l : c.links) ASSERT_EQ(symlink(l.second.c_str(), (app.data() + l.first).c_str()), 0) << c.what;
		mount();
		std::vector<std::string> names;
		for(int i = 0; i < fs->getNumFiles(); i++) names.push_back(fs->getFileName(i));
		EXPECT_EQ(names, c.names) << c.what;
	}
	EXPECT_EQ(log.errors(), 0) << log.all();
}

TEST_F(FsFixture, MissingDataDirectoryFailsInit) {
	run("rm -rf '" + app.data() + "'");
	mount(nullptr, 0);
	EXPECT_EQ(log.count("FileSystem::load_dir(): can't open \""), 1) << log.all();
}

TEST_F(FsFixture, WritesCreateAndRecordNames) {
	file("t.txt", "old");
	mount();
	
	File f;
	ASSERT_EQ(f.open("t.txt", "wb"), 1);
	f.puts("new");
	f.close();
	EXPECT_EQ(readFile(app.data() + "t.txt"), "new");
	
	ASSERT_EQ(f.open("fresh.txt", "wb"), 1);
	f.puts("fresh");
	f.close();
	EXPECT_EQ(readFile(app.path + "fresh.txt"), "fresh");
	EXPECT_EQ(fs->getNumFiles(), 2);
	EXPECT_STREQ(fs->getFileName(1), "fresh.txt");
	EXPECT_EQ(open("fresh.txt"), "fresh");
	
	// appending is a write, not a read of a mapped file
	ASSERT_EQ(f.open("fresh.txt", "ab"), 1);
	EXPECT_EQ(f.puts("er"), 1);
	f.close();
	EXPECT_EQ(open("fresh.txt"), "fresher");
}

TEST_F(FsFixture, ModificationTimes) {
	file("t.txt", "x");
	zip("p.zip", {{"member.txt", "m"}});
	mount();
	EXPECT_EQ(fs->getMTime(""), 0);
	EXPECT_GT(fs->getMTime("t.txt"), 1000000000LL);
	EXPECT_EQ(fs->getMTime("member.txt"), -1);
	EXPECT_EQ(fs->getMTime("nothing"), -1);
	EXPECT_EQ(log.errors(), 0);
	ASSERT_EQ(unlink((app.data() + "t.txt").c_str()), 0);
	EXPECT_EQ(fs->getMTime("t.txt"), -1);
	EXPECT_EQ(log.count("FileSystem::getMTime(): can't stat \"data/t.txt\" file"), 1) << log.all();
}

TEST_F(FsFixture, IgnoreCaseLowersRecordedAndRequestedNames) {
	data_icase.set(1);
	file("Tex/Lower.txt", "disk");
	zip("Z.zip", {{"Dir/Member.TXT", "zip member"}});
	// the archiver opens its package through the file system, by the lower-cased path
	vlm("v.vlm", {{"Keyed/Name.Bin", "vlm member"}});
	mount();
	ASSERT_EQ(fs->getNumFiles(), 1);
	ASSERT_EQ(fs->getNumZipPackages(), 1);
	ASSERT_EQ(fs->getNumVlmPackages(), 1);
	EXPECT_STREQ(fs->getFileName(0), "data/tex/lower.txt");
	EXPECT_STREQ(fs->getZipPackageFileName(0, 0), "dir/member.txt");
	EXPECT_STREQ(fs->getVlmPackageFileName(0, 0), "keyed/name.bin");
	EXPECT_EQ(open("DIR/member.txt"), "zip member");
	EXPECT_EQ(open("keyed/NAME.bin"), "vlm member");
	// the disk keeps its capitals: the lower-cased name does not exist there
	EXPECT_EQ(open("tex/lower.txt"), "<null>");
	EXPECT_EQ(log.count("FileSystem::getFile(): can't open \"data/tex/lower.txt\" file"), 1) << log.all();
}

/* The save path lies in the user's home and keeps its capitals: with names
 * lower-cased, the configuration, the log and the saves are still written
 * and read where they are.
 */
TEST_F(FsFixture, IgnoreCaseKeepsAbsolutePaths) {
	data_icase.set(1);
	mkdir((app.path + "Save Dir").c_str(), 0755);
	mount();
	std::string name = app.path + "Save Dir/Velmora.CFG";
	File f;
	ASSERT_EQ(f.open(name.c_str(), "wb"), 1) << log.all();
	ASSERT_EQ(f.write("kept", 1, 4), 4);
	f.close();
	EXPECT_EQ(readFile(name), "kept");
	EXPECT_EQ(open(name.c_str()), "kept");
	// names in the data still fold
	file("Tex/Lower.txt", "disk");
	zip("Z.zip", {{"Dir/Member.TXT", "zip member"}});
	mount();
	EXPECT_EQ(open("DIR/member.txt"), "zip member");
	EXPECT_EQ(log.errors(), 0) << log.all();
}

TEST_F(FsFixture, ZipPasswords) {
	zip("secret.zip", {{"s.txt", pattern(5000, 2)}, {"stored.txt", "stored secret"}}, "-P zipkey");
	zip("open.zip", {{"o.txt", "no password"}});
	std::string expected = pattern(5000, 2);
	
	mount("zipkey");
	EXPECT_EQ(open("s.txt"), expected);
	EXPECT_EQ(open("stored.txt"), "stored secret");
	EXPECT_EQ(open("o.txt"), "no password");
	EXPECT_EQ(log.errors(), 0) << log.all();
	
	for(const char *key : {(const char*)nullptr, "wrongkey"}) {
		SCOPED_TRACE(key ? key : "(none)");
		log.clear();
		mount(key);
		EXPECT_EQ(open("s.txt"), "<null>");
		if(key == nullptr) {
			EXPECT_EQ(log.count("FileSystem::getFile(): can't open \"s.txt\" file in \"data/secret.zip\" zip archive"), 1) << log.all();
		} else {
			// the one-byte check lets about one wrong key in 256 through to
			// the data, which then fails to unpack or its CRC instead
			EXPECT_EQ(log.count("FileSystem::getFile(): can't open \"s.txt\" file in \"data/secret.zip\" zip archive") +
				log.count("FileSystem::getFile(): can't read \"s.txt\" file in \"data/secret.zip\" zip archive") +
				log.count("FileSystem::getFile(): CRC error in \"s.txt\""), 1) << log.all();
		}
		EXPECT_EQ(open("o.txt"), "no password");
	}
	EXPECT_EQ(log.all().find("zipkey"), std::string::npos);
}

TEST_F(FsFixture, HostileZipMembersEndInALoggedError) {
	// the fields are changed in the central directory and the local header
	// alike, so that the two agree
	enum { CRC = 0, PACKED = 4, SIZE = 8 };
	struct Case {
		const char *what;
		int field;	// -1: flip a data byte instead
		unsigned value;
		const char *message;
	};
	const Case cases[] = {
		{"uncompressed size 0xFFFFFFFF", SIZE, 0xffffffffu, "FileSystem::getFile(): bad size of \"m.txt\" file in \"data/h.zip\" zip archive"},
		{"compressed size 0xFFFFFFFF", PACKED, 0xffffffffu, "FileSystem::getFile(): bad size of \"m.txt\""},
		{"size one byte longer than the data", SIZE, 2001, "FileSystem::getFile(): can't read \"m.txt\""},
		{"size shorter than the stored data", SIZE, 1000, "FileSystem::getFile(): can't read \"m.txt\""},
		{"wrong CRC", CRC, 0x12345678u, "FileSystem::getFile(): CRC error in \"m.txt\""},
		{"flipped stored byte", -1, 0, "FileSystem::getFile(): CRC error in \"m.txt\""},
	};
	std::string content = pattern(2000, 5);
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		run("rm -rf '" + app.data() + "'");
		zip("h.zip", {{"m.txt", content}}, "-0");
		std::string bytes = readFile(app.data() + "h.zip");
		size_t data = bytes.find(content.substr(0, 32));
		ASSERT_NE(data, std::string::npos);
		if(c.field < 0) {
			bytes[data + 100] ^= 0x40;
		} else {
			put32(bytes, 14 + c.field, c.value);
			put32(bytes, centralEntry(bytes) + 16 + c.field, c.value);
		}
		writeFile(app.data() + "h.zip", bytes);
		log.clear();
		mount();
		EXPECT_EQ(open("m.txt"), "<null>");
		EXPECT_EQ(log.count(c.message), 1) << log.all();
	}
	
	// a deflated member whose stream is damaged
	run("rm -rf '" + app.data() + "'");
	zip("d.zip", {{"m.txt", content}});
	std::string deflated = readFile(app.data() + "d.zip");
	size_t local_name = deflated.find("m.txt");
	ASSERT_NE(local_name, std::string::npos);
	for(size_t i = local_name + 5 + 20; i < local_name + 5 + 60; i++) deflated[i] ^= 0x5a;
	writeFile(app.data() + "d.zip", deflated);
	log.clear();
	mount();
	EXPECT_EQ(open("m.txt"), "<null>");
	EXPECT_EQ(log.count("FileSystem::getFile(): can't read \"m.txt\" file in \"data/d.zip\" zip archive") +
		log.count("FileSystem::getFile(): CRC error in \"m.txt\" file in \"data/d.zip\" zip archive"), 1) << log.all();
	
	// a package cut short cannot be mounted at all; the scan goes on
	run("rm -rf '" + app.data() + "'");
	zip("cut.zip", {{"m.txt", content}});
	file("after.txt", "after");
	std::string bytes = readFile(app.data() + "cut.zip");
	writeFile(app.data() + "cut.zip", bytes.substr(0, bytes.size() - 30));
	log.clear();
	mount();
	EXPECT_EQ(fs->getNumZipPackages(), 0);
	EXPECT_EQ(log.count("FileSystem::load_file(): can't open \"data/cut.zip\" zip file"), 1) << log.all();
	EXPECT_EQ(open("after.txt"), "after");
}

TEST_F(FsFixture, MemberNamesThatEscapeAreNotListed) {
	zip("evil.zip", {{"ab/evil.txt", "evil"}, {"good.txt", "good"}});
	std::string bytes = readFile(app.data() + "evil.zip");
	size_t entry = centralEntry(bytes);
	ASSERT_EQ(bytes.substr(entry + 46, 11), "ab/evil.txt");
	bytes.replace(entry + 46, 2, "..");
	writeFile(app.data() + "evil.zip", bytes);
	mount();
	ASSERT_EQ(fs->getNumZipPackages(), 1);
	EXPECT_EQ(fs->getNumZipPackageFiles(0), 1);
	EXPECT_STREQ(fs->getZipPackageFileName(0, 0), "good.txt");
	EXPECT_EQ(open("../evil.txt"), "<null>");
	EXPECT_EQ(open("good.txt"), "good");
	EXPECT_EQ(log.count("unsafe \"../evil.txt\" file name"), 1) << log.all();
	
	// the same for the engine's own packages; their writer refuses such names,
	// so the records are written by hand
	{
		RecordWriter w;
		ASSERT_EQ(w.create((app.data() + "v.vlm").c_str()), 1);
		const char *const names[] = { "../up.txt", "/abs.txt", "fine.txt" };
		const char *const texts[] = { "up", "abs", "fine" };
		for(int i = 0; i < 3; i++) {
			std::string packed = zpack(texts[i]);
			ASSERT_EQ(w.writeRecord(names[i], (int)strlen(texts[i]), (int)packed.size(), (int)packed.size(), packed), 1);
		}
		w.close();
	}
	mount();
	ASSERT_EQ(fs->getNumVlmPackages(), 1);
	ASSERT_EQ(fs->getNumVlmPackageFiles(0), 1);
	EXPECT_STREQ(fs->getVlmPackageFileName(0, 0), "fine.txt");
	EXPECT_EQ(open("fine.txt"), "fine");
	EXPECT_EQ(open("up.txt"), "<null>");
	
	struct Case { const char *name; int safe; };
	const Case cases[] = {
		{"a/b.txt", 1}, {"a..b/c", 1}, {"..a", 1}, {"dir/...", 1},
		{"../x", 0}, {"a/../../x", 0}, {"a/..", 0}, {"/etc/passwd", 0}, {"..\\x", 0}, {"c:/x", 0}, {"", 0},
	};
	for(const Case &c : cases) EXPECT_EQ(FileSystem::isSafeName(c.name), c.safe) << c.name;
}

// ':' is an ordinary character of a member name: only a root, a drive, a ".."
// step or a NUL would leave the package's directory. The zip reader, the
// engine's package writer and unzip agree on every name.
TEST_F(FsFixture, MemberNamesKeepColonsAndRefuseOnlyEscapes) {
	struct Case {
		std::string name;
		int safe;
	};
	const std::vector<Case> cases = {
		{"a:b", 1}, {"12:30 notes.txt", 1}, {"dir/b:c", 1}, {":d", 1}, {"ef:", 1}, {"ab:/f", 1}, {"g/C:/h", 1},
		{"a..b/i", 1}, {"..j", 1}, {"k/...", 1},
		{"/etc/passwd", 0}, {"\\l", 0}, {"../m", 0}, {"n/../../o", 0}, {"p/..", 0}, {"..", 0}, {"..\\q", 0},
		{"r\\..\\s", 0}, {"C:", 0}, {"e:", 0}, {"c:/t", 0}, {"D:\\u", 0}, {"", 0},
	};
	std::vector<std::string> safe;
	std::vector<FsZipMember> members;
	for(const Case &c : cases) {
		EXPECT_EQ(FileSystem::isSafeName(c.name.c_str()), c.safe) << c.name;
		if(c.safe) safe.push_back(c.name);
		members.push_back({c.name, "member " + c.name, 0});
	}
	int unsafe = (int)(cases.size() - safe.size());
	// a NUL inside a stored name would cut it to another name
	members.push_back({std::string("v.txt\0../w", 10), "nul", 0});
	
	std::string package = app.data() + "names.zip";
	fsZipWriteSparse(package, members);
	mount();
	ASSERT_EQ(fs->getNumZipPackages(), 1) << log.all();
	std::vector<std::string> listed;
	for(int i = 0; i < fs->getNumZipPackageFiles(0); i++) listed.push_back(fs->getZipPackageFileName(0, i));
	EXPECT_EQ(listed, safe);
	EXPECT_EQ(log.count("FileSystem::load_file(): unsafe"), unsafe + 1) << log.all();
	EXPECT_EQ(log.count("unsafe \"v.txt\" file name"), 1) << log.all();
	bool peer = fsZipHaveUnzip();
	for(const std::string &name : safe) {
		EXPECT_EQ(open(("data/" + name).c_str()), "member " + name) << name;
		if(peer) {
			EXPECT_EQ(fsZipOutput("unzip -p '" + package + "' '" + name + "' 2>/dev/null"), "member " + name) << name;
		}
	}
	
	// the engine's own packages: what the writer takes the file system lists
	// and reads, what it would drop the writer refuses
	unlink(package.c_str());
	log.clear();
	{
		FileSystem *saved = engine.filesystem;
		engine.filesystem = nullptr;
		Archiver a;
		ASSERT_EQ(a.create((app.data() + "names.vlm").c_str()), 1);
		for(const Case &c : cases) {
			EXPECT_EQ(a.writeFile(c.name.c_str(), (const unsigned char*)c.name.data(), (int)c.name.size()), c.safe) << c.name;
		}
		a.close();
		engine.filesystem = saved;
	}
	EXPECT_EQ(log.count("Archiver::writeFile(): unsafe"), unsafe) << log.all();
	EXPECT_EQ(log.count("Archiver::writeFile(): unsafe \"../m\" file name"), 1) << log.all();
	mount();
	ASSERT_EQ(fs->getNumVlmPackages(), 1);
	listed.clear();
	for(int i = 0; i < fs->getNumVlmPackageFiles(0); i++) listed.push_back(fs->getVlmPackageFileName(0, i));
	EXPECT_EQ(listed, safe);
	for(const std::string &name : safe) EXPECT_EQ(open(("data/" + name).c_str()), name) << name;
}

// Packages past 2 GiB (offsets above 2^31 in 32-bit fields) and past 4 GiB
// (zip64 extra fields and end records). The large members are holes of a
// sparse file; the members after them are read back, and unzip lists the
// same names and sizes.
TEST_F(FsFixture, PackagesPastTwoAndFourGigabytesRead) {
	if(!fsZipHolesWork(app.path)) GTEST_SKIP() << "files here keep no holes";
	struct Case {
		const char *name;
		int bigs;
		unsigned long long big;
		unsigned long long over;
	};
	const Case cases[] = {
		{"two.zip", 2, 1200000000ull, 0x7fffffffull},
		{"four.zip", 3, 1500000000ull, 0xffffffffull},
	};
	std::string mid = pattern(3000, 7);
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<FsZipMember> members = {{"head.txt", "head", 0}};
		for(int i = 0; i < c.bigs; i++) members.push_back({"big" + std::to_string(i) + ".bin", "BIG" + std::to_string(i), c.big});
		members.push_back({"mid.bin", mid, 1 << 20});
		members.push_back({"tail.txt", "the tail", 0});
		std::string package = app.data() + c.name;
		EXPECT_GT(fsZipWriteSparse(package, members), c.over);
		struct stat st;
		ASSERT_EQ(stat(package.c_str(), &st), 0);
		EXPECT_LT((long long)st.st_blocks * 512, 1 << 22);
		
		log.clear();
		mount();
		ASSERT_EQ(fs->getNumZipPackages(), 1) << log.all();
		ASSERT_EQ(fs->getNumZipPackageFiles(0), (int)members.size());
		for(size_t i = 0; i < members.size(); i++) EXPECT_STREQ(fs->getZipPackageFileName(0, (int)i), members[i].name.c_str());
		EXPECT_EQ(open("head.txt"), "head");
		std::string got = open("mid.bin");
		ASSERT_EQ(got.size(), mid.size() + (1 << 20));
		EXPECT_EQ(got.compare(0, mid.size(), mid), 0);
		EXPECT_EQ(got.find_first_not_of('\0', mid.size()), std::string::npos);
		EXPECT_EQ(open("tail.txt"), "the tail");
		EXPECT_EQ(log.errors(), 0) << log.all();
		
		if(fsZipHaveUnzip()) {
			std::string listing = fsZipOutput("unzip -l '" + package + "' 2>/dev/null");
			for(const FsZipMember &m : members) {
				std::string line = std::to_string(m.head.size() + m.zeros) + "  1980-01-01 00:00   " + m.name + "\n";
				EXPECT_NE(listing.find(line), std::string::npos) << line << listing;
			}
			EXPECT_EQ(fsZipOutput("unzip -p '" + package + "' tail.txt 2>/dev/null"), "the tail");
		}
		unlink(package.c_str());
	}
}

// zip64 records as the zip tool writes them on request: the sizes in the
// extra field, zip64 end records; deflated, stored and empty members
TEST_F(FsFixture, Zip64RecordsOfTheZipToolRead) {
	const std::vector<std::pair<std::string, std::string>> members = {
		{"a.txt", pattern(5000, 3)}, {"b.bin", "stored bytes"}, {"dir/c:d.txt", "colon"}, {"empty.txt", ""},
	};
	zip("z64.zip", members, "-fz -n .bin");
	std::string bytes = readFile(app.data() + "z64.zip");
	ASSERT_NE(bytes.find(std::string("PK\x06\x06", 4)), std::string::npos);
	mount();
	ASSERT_EQ(fs->getNumZipPackages(), 1) << log.all();
	EXPECT_EQ(fs->getNumZipPackageFiles(0), (int)members.size());
	bool peer = fsZipHaveUnzip();
	for(const auto &m : members) {
		EXPECT_EQ(open(("data/" + m.first).c_str()), m.second) << m.first;
		if(peer) {
			EXPECT_EQ(fsZipOutput("unzip -p '" + app.data() + "z64.zip' '" + m.first + "' 2>/dev/null"), m.second) << m.first;
		}
	}
	EXPECT_EQ(log.errors(), 0) << log.all();
}

TEST_F(FsFixture, DamagedVlmIsRefusedAndTheKeyIsNotLogged) {
	vlm("good.vlm", {{"g.txt", "good"}}, "hostkey");
	vlm("bad.vlm", {{"b.txt", pattern(3000, 1)}}, "hostkey");
	std::string bytes = readFile(app.data() + "bad.vlm");
	writeFile(app.data() + "bad.vlm", bytes.substr(0, bytes.size() / 2));
	mount("hostkey");
	ASSERT_EQ(fs->getNumVlmPackages(), 1);
	EXPECT_STREQ(fs->getVlmPackageName(0), "data/good.vlm");
	EXPECT_EQ(log.count("FileSystem::load_file(): can't open \"data/bad.vlm\" vlm file"), 1) << log.all();
	EXPECT_EQ(open("g.txt"), "good");
	EXPECT_EQ(log.all().find("hostkey"), std::string::npos);
	
	// with another key the whole package is refused
	log.clear();
	mount("otherkey");
	EXPECT_EQ(fs->getNumVlmPackages(), 0);
	EXPECT_EQ(open("g.txt"), "<null>");
}

TEST_F(FsFixture, ConsoleCommands) {
	file("a.txt", "a");
	zip("p.zip", {{"m1", "1"}, {"m2", "2"}});
	vlm("v.vlm", {{"x", "x"}});
	mount();
	Console &console = log.console;
	for(const char *name : {"filesystem_info", "filesystem_list", "filesystem_reload", "filesystem_thread"}) {
		EXPECT_TRUE(console.isCommand(name)) << name;
	}
	EXPECT_STREQ(console.getCommandHelp("filesystem_info"), "print filesystem information");
	EXPECT_STREQ(console.getCommandHelp("filesystem_list"), "print filesystem files");
	EXPECT_STREQ(console.getCommandHelp("filesystem_reload"), "reload filesystem files");
	EXPECT_STREQ(console.getCommandHelp("filesystem_thread"), "print filesystem threads");
	
	log.clear();
	console.run("filesystem_info");
	log.clear();
	console.update();
	EXPECT_EQ(log.all(), "1 files\ndata/v.vlm 1 files\ndata/p.zip 2 files\n");
	
	log.clear();
	console.run("filesystem_list");
	log.clear();
	console.update();
	EXPECT_EQ(log.all(), "data/a.txt\ndata/v.vlm:\nx\ndata/p.zip:\nm1\nm2\n");
	
	file("b.txt", "b");
	log.clear();
	console.run("filesystem_reload");
	log.clear();
	console.update();
	EXPECT_EQ(log.all(), "2 files\ndata/v.vlm 1 files\ndata/p.zip 2 files\n");
	EXPECT_EQ(open("b.txt"), "b");
	EXPECT_EQ(open("m2"), "2");
}

/* A package rewritten on disk as its first 200 bytes while it is mounted (cp
 * of a smaller one, an editor saving in place): a member that no longer lies
 * whole in the file gives null with its message, one that still does reads.
 */
TEST_F(FsFixture, PackagesMadeShorterWhileMountedGiveNullForMembersPastTheEnd) {
	const std::vector<std::pair<std::string, std::string>> members = {
		{"a.txt", "first"}, {"big.bin", pattern(300000, 4)}, {"z.txt", "last"},
	};
	struct Case {
		const char *package;
		const char *big_message;
		const char *last_message;
	};
	const Case cases[] = {
		{"p.zip", "FileSystem::getFile(): can't read \"big.bin\" file in \"data/p.zip\" zip archive", "FileSystem::getFile(): can't open \"z.txt\" file in \"data/p.zip\" zip archive"},
		{"p.vlm", "FileSystem::getFile(): can't read \"big.bin\" file in \"data/p.vlm\" vlm archive", "FileSystem::getFile(): can't read \"z.txt\" file in \"data/p.vlm\" vlm archive"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.package);
		run("rm -rf '" + app.data() + "'");
		if(strstr(c.package, ".zip")) zip(c.package, members);
		else vlm(c.package, members);
		mount();
		std::string path = app.data() + c.package;
		std::string bytes = readFile(path);
		ASSERT_GT(bytes.size(), 65536u);
		// written in place: the mounted package's file becomes shorter
		writeFile(path, bytes.substr(0, 200));
		log.clear();
		EXPECT_EQ(open("big.bin"), "<null>");
		EXPECT_EQ(log.count(c.big_message), 1) << log.all();
		EXPECT_EQ(open("z.txt"), "<null>");
		EXPECT_EQ(log.count(c.last_message), 1) << log.all();
		EXPECT_EQ(open("a.txt"), "first") << log.all();
	}
}

/* One name, two data files: a backup folder's copy inside the data folder
 * (scanned first) and the file at the path asked. The modification time and
 * the path a save keeps are those of the file a read open takes.
 */
TEST_F(FsFixture, TimeAndPathOfANameAreThoseOfTheFileAReadOpenTakes) {
	struct Case {
		const char *name;
		const char *asked;	// below data/
		const char *copy;
		const char *expect;	// the one of the two a read open takes
	};
	const Case cases[] = {
		{"demo/w.world", "demo/w.world", "backup/demo/w.world", "demo/w.world"},
		{"x.bin", "x.bin", "a/x.bin", "x.bin"},
		// a name only: the first scanned match, for the read as for the rest
		{"w.world", "demo/w.world", "backup/demo/w.world", "backup/demo/w.world"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		run("rm -rf '" + app.data() + "'");
		file(c.asked, c.asked);
		file(c.copy, c.copy);
		ASSERT_EQ(run("touch -d @1500000000 '" + app.data() + c.asked + "'"), 0);
		ASSERT_EQ(run("touch -d @1100000000 '" + app.data() + c.copy + "'"), 0);
		mount();
		EXPECT_EQ(open(c.name), c.expect);
		EXPECT_EQ(fs->getMTime(c.name), strcmp(c.expect, c.asked) == 0 ? 1500000000LL : 1100000000LL);
		EXPECT_STREQ(FileSystem::getFilePath(c.name).get(), (std::string("data/") + c.expect).c_str());
	}
	EXPECT_EQ(log.errors(), 0) << log.all();
}

/* One name, two data files: a copy in another data folder (scanned first)
 * and the file at the path asked. A write by the name, plain or through a
 * save, changes the file the next read open takes; the copy stays.
 */
TEST_F(FsFixture, WritesByNameChangeTheFileAReadOpenTakes) {
	struct Case {
		const char *name;
		const char *asked;	// below data/
		const char *copy;
		bool save;
	};
	const Case cases[] = {
		{"x.bin", "x.bin", "a/x.bin", false},
		{"x.bin", "x.bin", "a/x.bin", true},
		{"demo/w.world", "demo/w.world", "backup/demo/w.world", false},
		{"demo/w.world", "demo/w.world", "backup/demo/w.world", true},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(c.name) + (c.save ? " saved" : " written"));
		run("rm -rf '" + app.data() + "'");
		file(c.asked, "old");
		file(c.copy, "copy");
		mount();
		ASSERT_EQ(open(c.name), "old");
		if(c.save) {
			FileSave f;
			ASSERT_EQ(f.open(c.name), 1);
			EXPECT_EQ(f.puts("new"), 1);
			EXPECT_EQ(f.commit(), 1);
		} else {
			File f;
			ASSERT_EQ(f.open(c.name, "wb"), 1);
			EXPECT_EQ(f.puts("new"), 1);
			EXPECT_EQ(f.close(), 1);
		}
		EXPECT_EQ(open(c.name), "new");
		EXPECT_EQ(readFile(app.data() + c.asked), "new");
		EXPECT_EQ(readFile(app.data() + c.copy), "copy");
	}
	EXPECT_EQ(log.errors(), 0) << log.all();
}

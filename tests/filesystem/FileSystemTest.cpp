// The file system: scan of the data directory, name matching, the override
// order of plain files and packages, zip packages with and without a key,
// hostile zip members and the console commands.

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Memory.h"
#include "filesystem/Archiver.h"
#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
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
	// alike, so that the member gets past minizip's own consistency check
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
	
	// the same for the engine's own packages
	vlm("v.vlm", {{"../up.txt", "up"}, {"/abs.txt", "abs"}, {"fine.txt", "fine"}});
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

// Background loading: the order of the queue, the cache and its memory limit,
// driven step by step through update(), and the real file-system thread.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "filesystem/File.h"
#include "filesystem/FileSystem.h"
#include "FsTestUtil.h"

using namespace fstest;

namespace {

struct LoaderFixture : ::testing::Test {
	LoaderFixture() : app("loader") { }
	
	void SetUp() override {
		for(const char *name : {"a.dds", "b.dds", "c.dds", "d.dds"}) writeFile(app.data() + name, std::string("data of ") + name);
		zip();
		mount();
		engine.frame = 300;
	}
	void TearDown() override {
		engine.filesystem = nullptr;
		fs.reset();
		engine.frame = 0;
		filesystem_memory.set(filesystem_memory.getDefault());
	}
	void zip() {
		writeFile(app.path + "m.txt", "member");
		ASSERT_EQ(run("cd '" + app.path + "' && zip -q -X -m data/p.zip m.txt"), 0);
	}
	void mount() {
		fs.reset(new FileSystem());
		engine.filesystem = fs.get();
		ASSERT_EQ(fs->init(nullptr), 1);
	}
	
	// the names in the cache after each single step, in loading order
	std::vector<std::string> drain(const std::vector<std::string> &names) {
		std::vector<std::string> order;
		for(size_t step = 0; step < names.size(); step++) {
			fs->update();
			for(const std::string &n : names) {
				bool seen = false;
				for(const std::string &o : order) seen = seen || o == n;
				if(!seen && fs->validateFile(n.c_str())) order.push_back(n);
			}
		}
		return order;
	}
	
	AppDir app;
	LogCapture log;
	std::unique_ptr<FileSystem> fs;
};

} // namespace

TEST_F(LoaderFixture, OrderByPriorityThenNewestThenWeightThenName) {
	struct Entry {
		const char *name;
		int priority;
		int frame;
		float weight;
	};
	struct Case {
		const char *what;
		std::vector<Entry> entries;
		std::vector<std::string> order;
	};
	const std::vector<Case> cases = {
		{"priority beats age", {{"a.dds", 1, 299, 0}, {"b.dds", 5, 100, 0}}, {"b.dds", "a.dds"}},
		{"newer request first", {{"a.dds", 0, 100, 0}, {"b.dds", 0, 200, 0}}, {"b.dds", "a.dds"}},
		{"name breaks ties", {{"b.dds", 0, 100, 0}, {"a.dds", 0, 100, 0}}, {"a.dds", "b.dds"}},
		{"larger weight first", {{"a.dds", 0, 100, 0.5f}, {"b.dds", 0, 100, 2.0f}}, {"b.dds", "a.dds"}},
		{"weights below the floor count as equal", {{"b.dds", 0, 100, -3000000.0f}, {"a.dds", 0, 100, -2000000.0f}}, {"a.dds", "b.dds"}},
		{"all keys at once", {{"d.dds", -2, 300, 9.0f}, {"c.dds", -1, 250, 1.0f}, {"b.dds", -1, 250, 4.0f}, {"a.dds", -1, 260, 0.0f}},
			{"a.dds", "b.dds", "c.dds", "d.dds"}},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<std::string> names;
		for(const Entry &e : c.entries) {
			engine.frame = e.frame;
			ASSERT_EQ(fs->loadFile(e.name, e.priority, e.weight), 1);
			names.push_back(e.name);
		}
		engine.frame = 300;
		EXPECT_EQ(drain(names), c.order);
		for(const std::string &n : names) EXPECT_EQ(fs->removeFile(n.c_str()), 1);
	}
	EXPECT_EQ(log.errors(), 0) << log.all();
}

TEST_F(LoaderFixture, CheckRefreshesAndForceGoesFirst) {
	engine.frame = 100;
	ASSERT_EQ(fs->loadFile("a.dds", 0, 0.0f), 1);
	engine.frame = 200;
	ASSERT_EQ(fs->loadFile("b.dds", 0, 0.0f), 1);
	engine.frame = 301;
	EXPECT_EQ(fs->checkFile("a.dds"), 1);
	EXPECT_EQ(drain({"a.dds", "b.dds"}), std::vector<std::string>({"a.dds", "b.dds"}));
	EXPECT_EQ(fs->checkFile("a.dds"), 1);	// cached
	EXPECT_EQ(fs->checkFile("c.dds"), 0);
	EXPECT_EQ(fs->checkFile(""), 0);
	
	ASSERT_EQ(fs->loadFile("c.dds", 5, 0.0f), 1);
	ASSERT_EQ(fs->loadFile("d.dds", 0, 0.0f), 1);
	EXPECT_EQ(fs->forceFile("d.dds"), 1);
	EXPECT_EQ(fs->forceFile("nothing"), 0);
	EXPECT_EQ(drain({"c.dds", "d.dds"}), std::vector<std::string>({"d.dds", "c.dds"}));
	EXPECT_EQ(fs->forceFile("d.dds"), 0);	// taken: no longer queued
}

TEST_F(LoaderFixture, RepeatsAndPackageMembersAreRefused) {
	ASSERT_EQ(fs->loadFile("a.dds", 0, 0.0f), 1);
	EXPECT_EQ(fs->loadFile("a.dds", 0, 0.0f), 0);
	EXPECT_EQ(log.count("FileSystem::loadFile(): \"a.dds\" file is already queued"), 1);
	fs->update();
	EXPECT_EQ(fs->loadFile("a.dds", 0, 0.0f), 0);
	EXPECT_EQ(log.count("FileSystem::loadFile(): \"a.dds\" file is already loaded"), 1);
	
	log.clear();
	EXPECT_EQ(fs->loadFile("m.txt", 0, 0.0f), 0);
	EXPECT_EQ(fs->loadFile("nothing.dds", 0, 0.0f), 0);
	EXPECT_EQ(fs->loadFile("", 0, 0.0f), 0);
	EXPECT_EQ(log.errors(), 0) << log.all();
}

TEST_F(LoaderFixture, OpenTakesTheCachedBytesOver) {
	ASSERT_EQ(fs->loadFile("b.dds", 0, 0.0f), 1);
	fs->update();
	ASSERT_EQ(fs->validateFile("b.dds"), 1);
	// the disk changes; the cached bytes are what the next open gets
	writeFile(app.data() + "b.dds", "changed");
	File f;
	ASSERT_EQ(f.open("b.dds", "rb"), 1);
	std::string got(f.getSize(), '\0');
	EXPECT_EQ(f.read(&got[0], 1, (unsigned)got.size()), (int)got.size());
	EXPECT_EQ(got, "data of b.dds");
	f.close();
	EXPECT_EQ(fs->validateFile("b.dds"), 0);
	EXPECT_EQ(fs->checkFile("b.dds"), 0);
}

TEST_F(LoaderFixture, FileDeletedBeforeItsTurnIsCachedEmpty) {
	ASSERT_EQ(fs->loadFile("c.dds", 0, 0.0f), 1);
	ASSERT_EQ(unlink((app.data() + "c.dds").c_str()), 0);
	fs->update();
	EXPECT_EQ(fs->validateFile("c.dds"), 1);
	File f;
	ASSERT_EQ(f.open("c.dds", "rb"), 1);
	EXPECT_EQ(f.getSize(), 0);
	EXPECT_EQ(f.eof(), 1);
	EXPECT_EQ(f.getc(), -1);
	f.close();
	EXPECT_EQ(log.errors(), 0) << log.all();
}

TEST_F(LoaderFixture, RemoveFile) {
	ASSERT_EQ(fs->loadFile("a.dds", 0, 0.0f), 1);
	ASSERT_EQ(fs->loadFile("b.dds", 0, 0.0f), 1);
	EXPECT_EQ(fs->removeFile("b.dds"), 1);
	fs->update();
	fs->update();
	EXPECT_EQ(fs->validateFile("b.dds"), 0);
	EXPECT_EQ(fs->removeFile("a.dds"), 1);
	EXPECT_EQ(fs->validateFile("a.dds"), 0);
	EXPECT_EQ(fs->removeFile("a.dds"), 0);
	EXPECT_EQ(fs->removeFile(""), 0);
}

TEST_F(LoaderFixture, CacheHoldsWithinTheMemoryLimit) {
	filesystem_memory.set(1);
	EXPECT_EQ(filesystem_memory.get(), 16);
	writeFile(app.data() + "big.bin", std::string(17 << 20, 'b'));
	mount();
	ASSERT_EQ(fs->loadFile("big.bin", 1, 0.0f), 1);
	ASSERT_EQ(fs->loadFile("a.dds", 0, 0.0f), 1);
	fs->update();
	ASSERT_EQ(fs->validateFile("big.bin"), 1);
	// 17 MB cached, limit 16 MB: nothing more is loaded
	for(int i = 0; i < 3; i++) fs->update();
	EXPECT_EQ(fs->validateFile("a.dds"), 0);
	EXPECT_EQ(fs->checkFile("a.dds"), 1);
	
	log.clear();
	log.console.run("filesystem_thread");
	log.clear();
	log.console.update();
	EXPECT_EQ(log.all(), "a.dds is queued 0 0\nbig.bin is loaded\n");
	
	File f;
	ASSERT_EQ(f.open("big.bin", "rb"), 1);
	EXPECT_EQ(f.getSize(), 17 << 20);
	f.close();
	fs->update();
	EXPECT_EQ(fs->validateFile("a.dds"), 1);
}

TEST_F(LoaderFixture, ThreadLoadsAndIsJoinedBeforeTheFileSystemGoes) {
	EngineThreads threads;
	engine.threads = &threads;
	for(const char *name : {"a.dds", "b.dds", "c.dds", "d.dds"}) ASSERT_EQ(fs->loadFile(name, 0, 0.0f), 1);
	// forced while it still waits (the thread is not running yet): 1; once
	// the thread has taken it, 0
	EXPECT_EQ(fs->forceFile("d.dds"), 1);
	EXPECT_EQ(fs->forceFile("never.dds"), 0);
	ASSERT_EQ(threads.runFileSystem(), 1);
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while(fs->validateFile("d.dds") == 0 && std::chrono::steady_clock::now() < deadline) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	ASSERT_EQ(fs->validateFile("d.dds"), 1);
	EXPECT_EQ(fs->forceFile("d.dds"), 0);
	File f;
	ASSERT_EQ(f.open("d.dds", "rb"), 1);
	EXPECT_EQ(f.getSize(), 13);
	f.close();
	// more work queued while the file system goes away: the thread is stopped and joined first
	writeFile(app.data() + "e.dds", std::string(1 << 20, 'e'));
	for(int i = 0; i < 3; i++) {
		mount();
		for(const char *name : {"a.dds", "b.dds", "c.dds", "e.dds"}) fs->loadFile(name, i, 0.0f);
		threads.runFileSystem();
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	// the registry entry goes only after the file system (and its thread) is gone
	fs.reset();
	engine.filesystem = nullptr;
	engine.threads = nullptr;
	EXPECT_EQ(log.errors(), 0) << log.all();
}

/* The engine advances its frame counter, wrap included, while the loader
 * thread ages the queue with it: five files are taken and queued again
 * every frame, so the thread is always choosing among them.
 */
TEST_F(LoaderFixture, FrameAdvancesWhileTheThreadAgesTheQueue) {
	const std::vector<std::string> names = {"a.dds", "b.dds", "c.dds", "d.dds", "e.dds"};
	writeFile(app.data() + "e.dds", "data of e.dds");
	mount();
	EngineThreads threads;
	engine.threads = &threads;
	const int wrap = 0x40000000;
	const int frames = 120;
	engine.frame = wrap - frames / 2;
	ASSERT_EQ(threads.runFileSystem(), 1);
	for(const std::string &n : names) ASSERT_EQ(fs->loadFile(n.c_str(), 0, 0.0f), 1);
	int taken = 0;
	for(int frame = 0; frame < frames; frame++) {
		app.core->do_update();
		ASSERT_GE(engine.frame, 0);
		ASSERT_LT(engine.frame, wrap);
		for(const std::string &n : names) {
			if(fs->validateFile(n.c_str()) == 0) continue;
			File f;
			ASSERT_EQ(f.open(n.c_str(), "rb"), 1);
			EXPECT_EQ(f.getSize(), 13);
			f.close();
			taken++;
			EXPECT_EQ(fs->loadFile(n.c_str(), frame % 3, 0.0f), 1);
		}
		std::this_thread::sleep_for(std::chrono::microseconds(300));
	}
	EXPECT_EQ(engine.frame, frames / 2);
	EXPECT_GT(taken, 0);
	fs.reset();
	engine.filesystem = nullptr;
	engine.threads = nullptr;
	EXPECT_EQ(log.errors(), 0) << log.all();
}

/* A consumer that forces a file spins until it is cached: that ends even
 * while a big file fills the cache unopened, and whatever else is queued.
 * Files merely queued still wait for room.
 */
TEST_F(LoaderFixture, ForcedFileLoadsWhileTheCacheIsFull) {
	// sparse: a cache full at the lowest limit without writing the bytes
	filesystem_memory.set(16);
	writeFile(app.data() + "big.bin", "");
	ASSERT_EQ(truncate((app.data() + "big.bin").c_str(), 16 << 20), 0);
	writeFile(app.data() + "one.bin", "1");
	mount();
	EngineThreads threads;
	engine.threads = &threads;
	ASSERT_EQ(threads.runFileSystem(), 1);
	auto wait = [&](const char *name) {
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while(fs->validateFile(name) == 0 && std::chrono::steady_clock::now() < deadline) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return fs->validateFile(name);
	};
	ASSERT_EQ(fs->loadFile("big.bin", 0, 0.0f), 1);
	ASSERT_EQ(wait("big.bin"), 1);
	ASSERT_EQ(fs->loadFile("a.dds", 7, 0.0f), 1);
	ASSERT_EQ(fs->loadFile("one.bin", 0, 0.0f), 1);
	ASSERT_EQ(fs->forceFile("one.bin"), 1);
	EXPECT_EQ(wait("one.bin"), 1) << "the forced wait never ended";
	EXPECT_EQ(fs->validateFile("a.dds"), 0) << "a file not forced waits for room";
	File f;
	ASSERT_EQ(f.open("one.bin", "rb"), 1);
	EXPECT_EQ(f.getc(), '1');
	f.close();
	ASSERT_EQ(f.open("big.bin", "rb"), 1);
	EXPECT_EQ(f.getSize(), 16 << 20);
	f.close();
	EXPECT_EQ(wait("a.dds"), 1) << "room again once the big file is taken";
	fs.reset();
	engine.filesystem = nullptr;
	engine.threads = nullptr;
	EXPECT_EQ(log.errors(), 0) << log.all();
}

TEST_F(LoaderFixture, ForcedFileGoesBeforeAnyPriority) {
	ASSERT_EQ(fs->loadFile("a.dds", 2000000, 0.0f), 1);
	ASSERT_EQ(fs->loadFile("b.dds", 0, 0.0f), 1);
	ASSERT_EQ(fs->loadFile("c.dds", 0, 0.0f), 1);
	EXPECT_EQ(fs->forceFile("c.dds"), 1);
	engine.frame = 301;
	EXPECT_EQ(fs->forceFile("b.dds"), 1);
	EXPECT_EQ(drain({"a.dds", "b.dds", "c.dds"}), std::vector<std::string>({"b.dds", "c.dds", "a.dds"}));
}

/* One name, two data files: a backup folder's copy inside the data folder
 * (scanned first) and the file at the path asked. The background load reads
 * what the foreground open reads; names that only match one file still load.
 */
TEST_F(LoaderFixture, BackgroundLoadReadsTheFileTheForegroundOpenReads) {
	struct Case {
		const char *name;
		std::vector<std::pair<std::string, std::string>> files;	// below data/, in any order
		const char *expect;
	};
	const std::vector<Case> cases = {
		{"demo/textures/rock.dds", {{"demo/textures/rock.dds", "current"}, {"backup/demo/textures/rock.dds", "backup"}}, "current"},
		{"data/demo/textures/rock.dds", {{"demo/textures/rock.dds", "current"}, {"backup/demo/textures/rock.dds", "backup"}}, "current"},
		{"x.bin", {{"x.bin", "top"}, {"a/x.bin", "inner"}}, "top"},
		{"rock.dds", {{"demo/textures/rock.dds", "only"}}, "only"},
		{"textures/rock.dds", {{"demo/textures/rock.dds", "only"}}, "only"},
	};
	auto read = [](const char *name) {
		File f;
		if(f.open(name, "rb") == 0) return std::string("<null>");
		std::string ret(f.getSize(), '\0');
		if(ret.size()) {
			EXPECT_EQ(f.read(&ret[0], 1, (unsigned)ret.size()), (int)ret.size());
		}
		f.close();
		return ret;
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		run("rm -rf '" + app.data() + "'");
		for(const auto &file : c.files) writeFile(app.data() + file.first, file.second);
		mount();
		EXPECT_EQ(read(c.name), c.expect);
		ASSERT_EQ(fs->loadFile(c.name, 0, 0.0f), 1);
		fs->update();
		ASSERT_EQ(fs->validateFile(c.name), 1);
		EXPECT_EQ(read(c.name), c.expect);
	}
	EXPECT_EQ(log.errors(), 0) << log.all();
}

/* A 4 MiB file queued and cut to nothing on disk while the loader reads it,
 * after delays from 0 to 9.5 ms: the loader survives every round and caches
 * the file whole or with no bytes, never a part of it.
 */
TEST_F(LoaderFixture, FileCutToNothingWhileLoadedIsCachedWholeOrEmpty) {
	const std::string whole = pattern(4 << 20, 9);
	const std::string path = app.data() + "big.bin";
	writeFile(path, whole);
	mount();
	int partial = 0;
	int rounds = 0;
	for(int delay = 0; delay < 10000; delay += 500, rounds++) {
		SCOPED_TRACE(delay);
		writeFile(path, whole);
		ASSERT_EQ(fs->loadFile("big.bin", 0, 0.0f), 1);
		std::thread loader([this] { fs->update(); });
		std::this_thread::sleep_for(std::chrono::microseconds(delay));
		EXPECT_EQ(truncate(path.c_str(), 0), 0);
		loader.join();
		ASSERT_EQ(fs->validateFile("big.bin"), 1);
		File f;
		ASSERT_EQ(f.open("big.bin", "rb"), 1);
		std::string got(f.getSize(), '\0');
		if(got.size()) {
			EXPECT_EQ(f.read(&got[0], 1, (unsigned)got.size()), (int)got.size());
		}
		f.close();
		if(got.size() && got != whole) partial++;
	}
	EXPECT_EQ(rounds, 20);
	EXPECT_EQ(partial, 0);
	EXPECT_EQ(log.errors(), 0) << log.all();
}

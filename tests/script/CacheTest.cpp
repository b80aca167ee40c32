// The compiled-script cache: reuse, staleness, a cache without its source,
// binding signatures and damaged cache files.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/CRC32.h"
#include "base/Memory.h"
#include "base/Parser.h"
#include "common/TextFiles.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"
#include "script/bindings/ExternFunction.h"

namespace {

int cache_add(int a,int b) { return a + b; }
int cache_sub(int a,int b) { return a - b; }
int cache_neg(int a) { return -a; }

std::string cache_temp_path(const std::string &name) {
	return testing::TempDir() + "velmora_cache_" + std::to_string(getpid()) + "_" + name;
}

long long mtime_ns(const std::string &path) {
	struct stat st;
	if(stat(path.c_str(),&st) != 0) return -1;
	return (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

const char *CACHE_SOURCE =
	"enum { BASE = 100 };\n"
	"int counter = 3;\n"
	"string name = \"cache\";\n"
	"int pick(int k) { switch(k) { case 1: return 10; case 2: return 20; default: return 30; } }\n"
	"int loop() { int n = 0; again: n++; if(n < 5) goto again; return n; }\n"
	"namespace inner { int twice(int a) { return a * 2; } }\n"
	"int main() { int r = 0; for(int i = 0; i < 4; i++) r += i; return add(r,BASE) + pick(2) + loop() + inner::twice(counter) + strlen_of(name); }\n"
	"int strlen_of(string s) { return 5; }\n";

// main(): add(6,100) + 20 + 5 + 6 + 5
const char *RESULT = "int: 142";

/* An interpreter with two native functions; `second` names the second one,
 * so that tests can build engines whose bindings differ.
 */
struct CacheEngine {
	Interpreter interpreter;
	explicit CacheEngine(const char *second = "sub",int extra = 0) {
		interpreter.addExternFunction("add",MakeExternFunction(cache_add));
		interpreter.addExternFunction(second,MakeExternFunction(cache_sub));
		if(extra) interpreter.addExternFunction("neg",MakeExternFunction(cache_neg));
	}
	int load(const std::string &source,const std::string &cache,std::string *log = nullptr) {
		testing::internal::CaptureStderr();
		int ret = interpreter.load(source.empty() ? nullptr : source.c_str(),cache.empty() ? nullptr : cache.c_str());
		std::string text = testing::internal::GetCapturedStderr();
		if(log) *log = text;
		return ret;
	}
	std::string run(const char *function) {
		testing::internal::CaptureStderr();
		Variable ret = interpreter.runFunction(function);
		std::string log = testing::internal::GetCapturedStderr();
		if(log.size()) return "log: " + log;
		return ret.getTypeInfo().get();
	}
};

class CacheTest : public ::testing::Test {
	protected:
		void SetUp() override {
			source = cache_temp_path("main.cpp");
			cache = cache_temp_path("main.cache");
			write_file(source,CACHE_SOURCE);
			std::remove(cache.c_str());
		}
		void TearDown() override {
			std::remove(source.c_str());
			std::remove(cache.c_str());
		}
		std::string source;
		std::string cache;
};

}

/******************************************************************************\
*
* Reuse and staleness
*
\******************************************************************************/

TEST_F(CacheTest, SecondLoadUsesTheCacheAndGivesTheSameListing) {
	CacheEngine first;
	ASSERT_EQ(first.load(source,cache),1);
	EXPECT_EQ(first.run("main"),RESULT);
	std::string listing = first.interpreter.disassemble().get();
	std::string bytes = read_file(cache);
	ASSERT_GT(bytes.size(),8u);
	long long written = mtime_ns(cache);
	
	usleep(20000);
	CacheEngine second;
	std::string log;
	ASSERT_EQ(second.load(source,cache,&log),1);
	EXPECT_EQ(log,"");
	EXPECT_EQ(std::string(second.interpreter.disassemble().get()),listing);
	EXPECT_EQ(second.run("main"),RESULT);
	// restored, not compiled: a compile would have rewritten the cache
	EXPECT_EQ(mtime_ns(cache),written);
	EXPECT_EQ(read_file(cache),bytes);
}

TEST_F(CacheTest, OneChangedCharacterRecompiles) {
	CacheEngine first;
	ASSERT_EQ(first.load(source,cache),1);
	std::string old_bytes = read_file(cache);
	
	std::string changed = CACHE_SOURCE;
	changed.replace(changed.find("counter = 3"),11,"counter = 4");
	write_file(source,changed);
	CacheEngine second;
	ASSERT_EQ(second.load(source,cache),1);
	EXPECT_EQ(second.run("main"),"int: 144");
	EXPECT_NE(read_file(cache),old_bytes);
	
	// and the rewritten cache serves the source without it
	std::remove(source.c_str());
	CacheEngine third;
	ASSERT_EQ(third.load(source,cache),1);
	EXPECT_EQ(third.run("main"),"int: 144");
}

TEST_F(CacheTest, CacheAloneLoadsWithoutTheSource) {
	CacheEngine first;
	ASSERT_EQ(first.load(source,cache),1);
	std::string listing = first.interpreter.disassemble().get();
	std::remove(source.c_str());
	
	CacheEngine named;
	ASSERT_EQ(named.load(source,cache),1);
	EXPECT_EQ(named.run("main"),RESULT);
	EXPECT_EQ(std::string(named.interpreter.disassemble().get()),listing);
	
	CacheEngine unnamed;
	ASSERT_EQ(unnamed.load("",cache),1);
	EXPECT_EQ(unnamed.run("main"),RESULT);
}

/* Caches that the engine cannot use: with the source present the program is
 * compiled and the cache rewritten; without it the load fails cleanly.
 */
TEST_F(CacheTest, OtherBindingsAreRefusedByTheSignature) {
	struct Case { const char *name; const char *second; int extra; const char *message; } cases[] = {
		{ "one more function", "sub", 1, "Interpreter::restore_state(): different number of functions\n" },
		{ "renamed function of the same length", "mul", 0, "Interpreter::restore_state(): different binding names\n" },
		{ "longer function name", "subtract", 0, "Interpreter::restore_state(): different function length\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_file(source,CACHE_SOURCE);
		std::remove(cache.c_str());
		CacheEngine writer;
		ASSERT_EQ(writer.load(source,cache),1);
		std::string bytes = read_file(cache);
		
		CacheEngine other(c.second,c.extra);
		std::string log;
		ASSERT_EQ(other.load(source,cache,&log),1);
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		EXPECT_EQ(other.run("main"),RESULT);
		EXPECT_NE(read_file(cache),bytes);
		
		// the rewritten cache now matches the other engine
		std::remove(source.c_str());
		CacheEngine again(c.second,c.extra);
		ASSERT_EQ(again.load(source,cache,&log),1) << log;
		
		// and the first engine refuses it without a source
		CacheEngine refused;
		ASSERT_EQ(refused.load(source,cache,&log),0);
		EXPECT_NE(log.find("Interpreter::load(): can't restore interpreter from"),std::string::npos) << log;
		EXPECT_EQ(refused.interpreter.getGlobalNameSpace(),nullptr);
		EXPECT_EQ(refused.interpreter.get_code_size(),0);
	}
}

namespace {

// the length and CRC-32 of a source's preprocessed text, as a load takes them
void cache_text_of(const std::string &path,int &length,unsigned int &crc) {
	Parser parser;
	parser.setDefine("__VERSION__","\"2.31\"",nullptr);
	char *text = parser.load(path.c_str());
	ASSERT_NE(text,(char*)nullptr);
	length = (int)strlen(text);
	crc = CRC32::calculate(text,length);
	Memory::deallocate(text);
}

std::string cache_words(std::initializer_list<unsigned int> words) {
	std::string bytes;
	for(unsigned int w : words) {
		for(int i = 0; i < 4; i++) bytes += (char)((w >> (i * 8)) & 0xff);
	}
	return bytes;
}

}

/* A cache records the compiler that made it and the code options it was
 * compiled with. One made by an older build (no such record), by another
 * compiler, with other options or in a newer format is stale even when its
 * text header matches the source: the program is compiled afresh and the
 * cache rewritten. Each stale cache here holds another program, which
 * answers 1 where the source answers 2, so the answer tells which one ran.
 * A cache alone is restored only when this compiler made it.
 */
TEST_F(CacheTest, CacheOfAnotherCompilerIsCompiledAfresh) {
	write_file(source,"int main() { return 1; }\n");
	CacheEngine other;
	ASSERT_EQ(other.load(source,cache),1);
	const std::string other_state = read_file(cache).substr(Interpreter::CACHE_HEADER_SIZE);
	
	write_file(source,"int main() { return 2; }\n");
	int length = 0;
	unsigned int crc = 0;
	cache_text_of(source,length,crc);
	std::remove(cache.c_str());
	CacheEngine fresh;
	ASSERT_EQ(fresh.load(source,cache),1);
	const std::string fresh_bytes = read_file(cache);
	
	const unsigned int magic = Interpreter::CACHE_MAGIC;
	const unsigned int identity = Interpreter::getCompilerIdentity();
	const unsigned int options = fresh.interpreter.get_cache_options();
	const std::string text = cache_words({ (unsigned int)length, crc });
	struct Case { const char *name; std::string header; int stale; int alone; } cases[] = {
		{ "older build", text, 1, 0 },
		{ "other compiler", cache_words({ magic, identity + 1, options }) + text, 1, 0 },
		{ "other options", cache_words({ magic, identity, options ^ 1 }) + text, 1, 1 },
		{ "newer format", cache_words({ magic + (1 << 24), identity, options }) + text, 1, 0 },
		{ "this compiler", cache_words({ magic, identity, options }) + text, 0, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string stale = c.header + other_state;
		write_file(cache,stale);
		CacheEngine engine;
		std::string log;
		ASSERT_EQ(engine.load(source,cache,&log),1) << log;
		EXPECT_EQ(log,"");
		EXPECT_EQ(engine.run("main"),c.stale ? "int: 2" : "int: 1");
		EXPECT_TRUE(read_file(cache) == (c.stale ? fresh_bytes : stale));
		
		// without the source
		write_file(cache,stale);
		CacheEngine alone;
		EXPECT_EQ(alone.load("",cache,&log),c.alone) << log;
		if(c.alone) {
			EXPECT_EQ(alone.run("main"),"int: 1");
		} else {
			EXPECT_NE(log.find("Interpreter::load(): \"" + cache + "\" is not a cache of this compiler\n"),std::string::npos) << log;
			EXPECT_NE(log.find("Interpreter::load(): can't restore interpreter from \"" + cache + "\" file\n"),std::string::npos) << log;
			EXPECT_EQ(alone.interpreter.getGlobalNameSpace(),nullptr);
		}
		EXPECT_TRUE(read_file(cache) == stale);
	}
}

/******************************************************************************\
*
* Damaged caches
*
\******************************************************************************/

/* Truncations, bit flips and junk after a valid header: every one is logged
 * as a failed restore and the source is compiled instead; without the source
 * the load fails cleanly. Never a crash (the suite also runs under the
 * sanitizers).
 */
TEST_F(CacheTest, DamagedCachesFallBackToTheSource) {
	CacheEngine writer;
	ASSERT_EQ(writer.load(source,cache),1);
	const std::string good = read_file(cache);
	ASSERT_GT(good.size(),64u);
	
	const size_t header = Interpreter::CACHE_HEADER_SIZE;
	std::mt19937 random(20261214);
	const int count = 1000;
	int fallbacks = 0;
	for(int i = 0; i < count; i++) {
		std::string bad = good;
		int kind = i % 3;
		if(kind == 0) {
			// truncation anywhere after the header
			bad.resize(header + random() % (good.size() - header));
		} else if(kind == 1) {
			// one to three flipped bits after the header
			int flips = 1 + random() % 3;
			for(int j = 0; j < flips; j++) {
				size_t at = header + random() % (good.size() - header);
				bad[at] = (char)(bad[at] ^ (1 << (random() % 8)));
			}
		} else {
			// junk after the valid header
			bad.resize(header + random() % 64);
			for(size_t j = header; j < bad.size(); j++) bad[j] = (char)random();
		}
		if(bad == good) continue;
		SCOPED_TRACE("case " + std::to_string(i));
		
		// with the source: a logged failure, then the compiled program
		write_file(cache,bad);
		CacheEngine engine;
		std::string log;
		ASSERT_EQ(engine.load(source,cache,&log),1) << log;
		ASSERT_NE(log.find("Interpreter::restore_state(): "),std::string::npos) << log;
		ASSERT_EQ(engine.run("main"),RESULT);
		fallbacks++;
		
		// without the source, for a part of the cases: a clean failure
		if(i % 10 == 0) {
			write_file(cache,bad);
			CacheEngine alone;
			ASSERT_EQ(alone.load("",cache,&log),0) << log;
			ASSERT_NE(log.find("Interpreter::restore_state(): "),std::string::npos) << log;
			ASSERT_EQ(alone.interpreter.getGlobalNameSpace(),nullptr);
		}
	}
	EXPECT_GT(fallbacks,count * 9 / 10);
}

/* A cache that cannot be written completely is removed rather than left
 * truncated, and the load itself still succeeds.
 */
TEST_F(CacheTest, FailedCacheWriteLeavesNoCache) {
	if(access("/dev/full",W_OK) != 0) GTEST_SKIP() << "no /dev/full";
	CacheEngine engine;
	std::string log;
	// the write must fail loudly, and the device is never removed
	ASSERT_EQ(engine.load(source,"/dev/full",&log),1);
	EXPECT_NE(log.find("Interpreter::save_cache(): can't write \"/dev/full\" file"),std::string::npos) << log;
	EXPECT_EQ(engine.run("main"),RESULT);
}

/******************************************************************************\
*
* Replacing the cache
*
\******************************************************************************/

namespace {

// a program whose cache spans several pages
std::string large_source() {
	std::string text = CACHE_SOURCE;
	for(int i = 0; i < 300; i++) {
		text += "int filler" + std::to_string(i) + "(int a) { int b = a * " + std::to_string(i) + "; return b + " + std::to_string(i + 1) + "; }\n";
	}
	return text;
}

// the names in the cache's folder that start with the cache's own name
std::vector<std::string> beside(const std::string &cache) {
	size_t slash = cache.rfind('/');
	std::string folder = cache.substr(0,slash + 1);
	std::string base = cache.substr(slash + 1);
	std::vector<std::string> names;
	if(DIR *dir = opendir(folder.c_str())) {
		while(dirent *entry = readdir(dir)) {
			std::string name = entry->d_name;
			if(name.compare(0,base.size(),base) == 0) names.push_back(name);
		}
		closedir(dir);
	}
	std::sort(names.begin(),names.end());
	return names;
}

// runs f in a child, which ends by _exit; its wait status
template <class F> int in_child(F &&f) {
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	if(pid == 0) {
		f();
		_exit(0);
	}
	int status = -1;
	if(pid > 0) waitpid(pid,&status,0);
	return status;
}

std::string describe(int status) {
	if(WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
	if(WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
	return "status " + std::to_string(status);
}

#define CHILD_EXPECT(condition) do { if(!(condition)) { fprintf(stderr,"failed: %s\n",#condition); _exit(1); } } while(0)

}

/* Another engine reads the cache through a mapping: a save of a smaller
 * program meanwhile must not cut the pages from under it (rewritten in
 * place, reading the mapping past the new end raised SIGBUS). It runs in
 * a child so that a fault is reported, not fatal.
 */
TEST_F(CacheTest, MappedCacheSurvivesAnotherSave) {
	write_file(source,large_source());
	CacheEngine writer;
	ASSERT_EQ(writer.load(source,cache),1);
	const std::string old_bytes = read_file(cache);
	ASSERT_GT(old_bytes.size(),(size_t)getpagesize() * 3);
	
	auto reader = [&]() {
		int fd = open(cache.c_str(),O_RDONLY);
		CHILD_EXPECT(fd >= 0);
		void *map = mmap(nullptr,old_bytes.size(),PROT_READ,MAP_SHARED,fd,0);
		CHILD_EXPECT(map != MAP_FAILED);
		close(fd);
		
		write_file(source,CACHE_SOURCE);
		CacheEngine other;
		CHILD_EXPECT(other.load(source,cache) == 1);
		CHILD_EXPECT(other.run("main") == std::string(RESULT));
		std::string new_bytes = read_file(cache);
		CHILD_EXPECT(new_bytes.size() < old_bytes.size() / 2);
		
		// every page of the old cache is still there, the last one first, unchanged
		const char *bytes = (const char*)map;
		CHILD_EXPECT(bytes[old_bytes.size() - 1] == old_bytes.back());
		CHILD_EXPECT(memcmp(bytes,old_bytes.data(),old_bytes.size()) == 0);
		munmap(map,old_bytes.size());
		CHILD_EXPECT(beside(cache) == std::vector<std::string>{ cache.substr(cache.rfind('/') + 1) });
	};
	int status = in_child(reader);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
}

/* A save that fails part-way (the file size limit here) removes the stale
 * cache and its temporary file; the load itself succeeds.
 */
TEST_F(CacheTest, FailedReplaceLeavesNeitherCacheNorTemporary) {
	CacheEngine writer;
	ASSERT_EQ(writer.load(source,cache),1);
	ASSERT_GT(read_file(cache).size(),64u);
	
	auto limited = [&]() {
		// a larger program, whose cache passes the limit that the log stays under
		write_file(source,large_source());
		signal(SIGXFSZ,SIG_IGN);
		struct rlimit limit = { 2048, 2048 };
		CHILD_EXPECT(setrlimit(RLIMIT_FSIZE,&limit) == 0);
		CacheEngine engine;
		std::string log;
		CHILD_EXPECT(engine.load(source,cache,&log) == 1);
		CHILD_EXPECT(log.find("Interpreter::save_cache(): can't write \"" + cache + "\" file") != std::string::npos);
		CHILD_EXPECT(engine.run("main") == std::string(RESULT));
		CHILD_EXPECT(access(cache.c_str(),F_OK) != 0);
		CHILD_EXPECT(beside(cache).empty());
	};
	int status = in_child(limited);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status);
}

/* The new cache takes the old one's access rights, and a cache that is a
 * link stays one: the file it leads to is replaced.
 */
TEST_F(CacheTest, ReplacedCacheKeepsItsRightsAndItsLink) {
	std::string real = cache_temp_path("real.cache");
	std::remove(real.c_str());
	write_file(real,"old");
	ASSERT_EQ(chmod(real.c_str(),0640),0);
	ASSERT_EQ(symlink(real.c_str(),cache.c_str()),0);
	
	CacheEngine writer;
	ASSERT_EQ(writer.load(source,cache),1);
	struct stat st;
	ASSERT_EQ(lstat(cache.c_str(),&st),0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	ASSERT_EQ(stat(real.c_str(),&st),0);
	EXPECT_EQ(st.st_mode & 0777,0640u);
	EXPECT_GT(read_file(real).size(),256u);
	EXPECT_EQ(beside(real),std::vector<std::string>{ real.substr(real.rfind('/') + 1) });
	
	CacheEngine reader;
	std::string log;
	ASSERT_EQ(reader.load(source,cache,&log),1);
	EXPECT_EQ(log,"");
	EXPECT_EQ(reader.run("main"),RESULT);
	std::remove(real.c_str());
}

namespace {

// the next instance number of every class binding, as a new slot takes it
std::vector<int> cache_next_instances(Interpreter &interpreter) {
	std::vector<int> ret;
	for(int i = 0; i < interpreter.getNumExternClasses(); i++) {
		ExternClassBase *binding = interpreter.getExternClass(i);
		int slot = binding->add_object(nullptr);
		ret.push_back(binding->get_instance(slot));
		binding->remove_object(slot);
	}
	return ret;
}

// a binding that has given out `count` instance numbers before the load
void cache_use_instances(Interpreter &interpreter,int id,int count) {
	ExternClassBase *binding = interpreter.getExternClass(id);
	for(int i = 0; i < count; i++) binding->add_object(nullptr);
	binding->clear();
}

std::string cache_int(int value) {
	return cache_words({ (unsigned int)value });
}

}

/* A cache whose header matches but whose first class binding fails after its
 * next instance number: the source is compiled instead, and the interpreter
 * and the rewritten cache are those of a fresh compile. Nothing read from the
 * rejected file, the instance number included, outlives the rejection.
 */
TEST_F(CacheTest, RejectedCacheLeavesNoInstanceNumberBehind) {
	// the first binding has given out 4321 numbers, which marks its slots
	// section in the cache: 4321, no slots, no free slots
	CacheEngine fresh;
	ASSERT_GT(fresh.interpreter.getNumExternClasses(),0);
	cache_use_instances(fresh.interpreter,0,4321);
	ASSERT_EQ(fresh.load(source,cache),1);
	const std::string fresh_bytes = read_file(cache);
	const std::string fresh_listing = fresh.interpreter.disassemble().get();
	const std::vector<int> fresh_instances = cache_next_instances(fresh.interpreter);
	ASSERT_EQ(fresh_instances[0],4321);
	const std::string marker = cache_int(4321) + cache_int(0) + cache_int(0);
	const size_t at = fresh_bytes.find(marker);
	ASSERT_NE(at,std::string::npos);
	ASSERT_EQ(fresh_bytes.rfind(marker),at) << "the section is found once";
	
	struct Case { const char *name; std::string tail; const char *message; } cases[] = {
		{ "count -1", cache_int(12345) + cache_int(-1), "ExternClass::read_count(): bad count -1\n" },
		{ "negative instance", cache_int(-5) + cache_int(0), "ExternClass::restore_objects(): bad instance -5\n" },
		{ "cut after the number", cache_int(12345), "Interpreter::restore_state(): " },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string bad = fresh_bytes.substr(0,at) + c.tail;
		if(std::string(c.name) != "cut after the number") bad += fresh_bytes.substr(at + c.tail.size());
		write_file(cache,bad);
		CacheEngine engine;
		cache_use_instances(engine.interpreter,0,4321);
		std::string log;
		ASSERT_EQ(engine.load(source,cache,&log),1) << log;
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		EXPECT_EQ(engine.run("main"),RESULT);
		EXPECT_EQ(std::string(engine.interpreter.disassemble().get()),fresh_listing);
		EXPECT_EQ(cache_next_instances(engine.interpreter),fresh_instances);
		EXPECT_TRUE(read_file(cache) == fresh_bytes) << "the rewritten cache is the fresh one";
		
		// without the source the load fails and the numbers stay as they were
		write_file(cache,bad);
		CacheEngine alone;
		cache_use_instances(alone.interpreter,0,4321);
		ASSERT_EQ(alone.load("",cache,&log),0) << log;
		EXPECT_EQ(alone.interpreter.getGlobalNameSpace(),nullptr);
		EXPECT_EQ(cache_next_instances(alone.interpreter),fresh_instances);
	}
}

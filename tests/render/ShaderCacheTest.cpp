// The store of compiled programs: its path, the entry and index layout on
// disk, lookups by key, and stores that are cut short or damaged.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/CRC32.h"
#include "base/Memory.h"
#include "common/LogCapture.h"
#include "render/null/NULLShader.h"

namespace {

class StoreShader : public NULLShader {
	public:
		using Shader::save_cache;
		using Shader::load_cache;
};

std::string u32(unsigned int v) {
	std::string s(4, '\0');
	for(int i = 0; i < 4; i++) s[i] = (char)((v >> (8 * i)) & 0xff);
	return s;
}

unsigned int crc(const std::string &key) {
	return CRC32::calculate(key.data(), (int)key.size());
}

// an entry of an older store, before its index
std::string shaderCacheEntry(const std::string &data, unsigned int magic = 0x31306373u) {
	return u32(magic) + u32((unsigned int)data.size()) + data;
}

// an entry of a store as written today: whole in itself
std::string shaderCacheWhole(const std::string &key, const std::string &data) {
	std::string numbers = u32(crc(key)) + u32((unsigned int)key.size()) + u32((unsigned int)data.size());
	return u32(0x32306373u) + numbers + data + u32(crc(numbers + data));
}

std::string record(const std::string &key, unsigned int offset) {
	return u32(crc(key)) + u32((unsigned int)key.size()) + u32(offset);
}

class ShaderCacheTest : public ::testing::Test {
	protected:
		void SetUp() override {
			char dir[] = "/tmp/velmora-store-XXXXXX";
			ASSERT_NE(mkdtemp(dir), nullptr);
			directory = dir;
			path = directory + "/programs.cache";
			StoreShader::setCache(path.c_str());
		}
		void TearDown() override {
			StoreShader::setCache(nullptr);
			std::string command = "rm -rf '" + directory + "'";
			ASSERT_EQ(system(command.c_str()), 0);
		}
		std::string contents() const {
			std::ifstream file(path, std::ios::binary);
			std::stringstream s;
			s << file.rdbuf();
			return s.str();
		}
		void setContents(const std::string &bytes) const {
			std::ofstream file(path, std::ios::binary | std::ios::trunc);
			file << bytes;
		}
		int save(const std::string &key, const std::string &data) const {
			return StoreShader::save_cache(key.c_str(), (const unsigned char*)data.data(), (int)data.size());
		}
		// the entry's data, or "<null>"
		static std::string load(const std::string &key) {
			int size = -1;
			unsigned char *data = StoreShader::load_cache(key.c_str(), size);
			if(data == nullptr) return (size == 0) ? "<null>" : "<null with a size>";
			std::string ret((const char*)data, size);
			Memory::deallocate(data);
			return ret;
		}
		std::string directory;
		std::string path;
};

} // namespace

TEST(ShaderCachePath, SetGetAndRefusedLengths) {
	EXPECT_STREQ(Shader::getCache(), "");
	Shader::setCache("programs.cache");
	EXPECT_STREQ(Shader::getCache(), "programs.cache");
	Shader::setCache(nullptr);
	EXPECT_STREQ(Shader::getCache(), "");
	std::string longest(1023, 'p');
	Shader::setCache(longest.c_str());
	EXPECT_EQ(std::string(Shader::getCache()), longest);
	// a cut path would name another file
	std::string log = test_common::logOf([&]() { Shader::setCache((longest + "q").c_str()); });
	EXPECT_EQ(log, "Shader::setCache(): path is too long\n");
	EXPECT_STREQ(Shader::getCache(), "");
}

TEST(ShaderCachePath, WithoutAStoreNothingIsReadOrWritten) {
	Shader::setCache(nullptr);
	std::string log = test_common::logOf([&]() {
		int size = -1;
		EXPECT_EQ(StoreShader::load_cache("a", size), nullptr);
		EXPECT_EQ(size, 0);
	});
	EXPECT_EQ(log, "");
	const unsigned char data[1] = { 1 };
	log = test_common::logOf([&]() { EXPECT_EQ(StoreShader::save_cache("a", data, 1), 0); });
	EXPECT_EQ(log, "Shader::save_cache(): can't open \"\" file\n");
}

TEST_F(ShaderCacheTest, EntriesFollowEachOtherWholeInThemselves) {
	EXPECT_EQ(load("a"), "<null>") << "no file yet";
	ASSERT_EQ(save("a", "first"), 1);
	ASSERT_EQ(save("b", ""), 1);
	ASSERT_EQ(save("a", std::string("se\0cond", 7)), 1);
	std::string expected = shaderCacheWhole("a", "first") + shaderCacheWhole("b", "") + shaderCacheWhole("a", std::string("se\0cond", 7));
	EXPECT_EQ(contents(), expected);
	EXPECT_EQ(u32(crc("a")), u32(0xe8b7be43u)) << "the key's CRC-32";
	
	// the older entry of a key answers; an empty entry is found with no bytes
	EXPECT_EQ(load("a"), "first");
	int size = -1;
	unsigned char *data = StoreShader::load_cache("b", size);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(size, 0);
	Memory::deallocate(data);
	std::string log = test_common::logOf([&]() { EXPECT_EQ(load("c"), "<null>"); });
	EXPECT_EQ(log, "") << "a missing key is no error";
	// lookups match CRC and length, not the text: a key of another length misses
	EXPECT_EQ(load("aa"), "<null>");
}

TEST_F(ShaderCacheTest, AStoreOfNoWholeEntryStartsAgain) {
	for(const std::string &bytes : { std::string("xyz"), u32(1), u32(0x32306373u) + "short" }) {
		setContents(bytes);
		std::string log = test_common::logOf([&]() {
			EXPECT_EQ(load("a"), "<null>");
			ASSERT_EQ(save("a", "p"), 1);
		});
		EXPECT_EQ(log, "");
		EXPECT_EQ(contents(), shaderCacheWhole("a", "p"));
		EXPECT_EQ(load("a"), "p");
	}
}

/* A copy killed while it adds an entry leaves the file as its writes made
 * it up to that byte: every entry added before reads back, the torn one is
 * not found, and the store takes the next entry. Every byte of the addition
 * is a place the kill may come, over the bytes the file held before.
 */
TEST_F(ShaderCacheTest, AnAdditionCutShortLosesOnlyItself) {
	const char *keys[] = { "mesh,VERTEX", "mesh,FRAGMENT", "terrain,VERTEX" };
	for(const char *key : keys) ASSERT_EQ(save(key, std::string("program of ") + key), 1);
	const std::string before = contents();
	ASSERT_EQ(save("torn", std::string(40, 't')), 1);
	const std::string after = contents();
	size_t common = 0;
	while(common < before.size() && common < after.size() && before[common] == after[common]) common++;
	for(size_t cut = common; cut < after.size(); cut++) {
		SCOPED_TRACE(cut);
		std::string torn = after.substr(0, cut);
		if(before.size() > cut) torn += before.substr(cut);
		setContents(torn);
		std::string log = test_common::logOf([&]() {
			for(const char *key : keys) EXPECT_EQ(load(key), std::string("program of ") + key);
			EXPECT_EQ(load("torn"), "<null>");
			EXPECT_EQ(save("next", "n"), 1);
			EXPECT_EQ(load("next"), "n");
			for(const char *key : keys) EXPECT_EQ(load(key), std::string("program of ") + key);
		});
		EXPECT_EQ(log, "");
	}
	// a whole-sized tail whose checksum fails is torn too
	std::string damaged = after;
	damaged[damaged.size() - 10] ^= 1;
	setContents(damaged);
	EXPECT_EQ(load("torn"), "<null>");
	ASSERT_EQ(save("next", "n"), 1);
	EXPECT_EQ(contents(), before + shaderCacheWhole("next", "n"));
}

/* Copies killed at any moment while they add entries: what each finished
 * reads back, and the store goes on taking entries.
 */
TEST_F(ShaderCacheTest, CopiesKilledWhileAddingLeaveAStoreThatGoesOn) {
	int finished = 0;
	for(int round = 0; round < 12; round++) {
		int done[2];
		ASSERT_EQ(pipe(done), 0);
		pid_t child = fork();
		ASSERT_NE(child, -1);
		if(child == 0) {
			close(done[0]);
			for(int i = 0;; i++) {
				std::string key = "round" + std::to_string(round) + "/" + std::to_string(i);
				if(save(key, std::string(20000 + i, (char)('a' + i % 26))) == 0) _exit(1);
				if(write(done[1], &i, sizeof(i)) != (ssize_t)sizeof(i)) _exit(1);
			}
		}
		close(done[1]);
		usleep(2000 + round * 700);
		kill(child, SIGKILL);
		waitpid(child, nullptr, 0);
		int i = -1;
		std::vector<int> saved;
		while(read(done[0], &i, sizeof(i)) == (ssize_t)sizeof(i)) saved.push_back(i);
		close(done[0]);
		for(int n : saved) {
			std::string key = "round" + std::to_string(round) + "/" + std::to_string(n);
			EXPECT_EQ(load(key), std::string(20000 + n, (char)('a' + n % 26))) << key;
		}
		finished += (int)saved.size();
		std::string log = test_common::logOf([&]() {
			EXPECT_EQ(save("after" + std::to_string(round), "x"), 1);
			EXPECT_EQ(load("after" + std::to_string(round)), "x");
		});
		EXPECT_EQ(log, "");
	}
	EXPECT_GT(finished, 0);
}

/* A store written by earlier versions (entries, then their index, then the
 * count) reads as it is, and its first addition rewrites it in today's form
 * with every entry it could read.
 */
TEST_F(ShaderCacheTest, OlderStoresReadAndTakeNewEntries) {
	const std::string older = shaderCacheEntry("first") + shaderCacheEntry("") + shaderCacheEntry("k's")
		+ record("a", 0) + record("b", 13) + record("k", 21) + u32(3);
	setContents(older);
	EXPECT_EQ(load("a"), "first");
	EXPECT_EQ(load("b"), "");
	EXPECT_EQ(load("k"), "k's");
	EXPECT_EQ(load("c"), "<null>");
	ASSERT_EQ(save("c", "new"), 1);
	EXPECT_EQ(contents(), shaderCacheWhole("a", "first") + shaderCacheWhole("b", "") + shaderCacheWhole("k", "k's") + shaderCacheWhole("c", "new"));
	for(const char *key : { "a", "b", "k", "c" }) EXPECT_NE(load(key), "<null>") << key;
	struct stat st;
	EXPECT_EQ(stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(ShaderCacheTest, DamagedOlderStoresAreRefusedWithTheirMessages) {
	struct Case {
		const char *what;
		std::string bytes;
		std::string load_log;
	};
	const std::string indices = "Shader::load_cache(): can't read indices from \"%s\" file\n";
	const std::string cache = "Shader::load_cache(): can't read cache from \"%s\" file\n";
	// the first entry is whole; the damage is in the index or in k's entry
	const std::string first = shaderCacheEntry("one");
	const std::string one = record("o", 0);
	const Case cases[] = {
		{ "a count beyond the file", first + shaderCacheEntry("data") + one + record("k", 11) + u32(5), indices },
		{ "a huge count", first + shaderCacheEntry("data") + one + record("k", 11) + u32(0xffffffffu), indices },
		{ "an offset inside the index", first + shaderCacheEntry("data") + one + record("k", 23) + u32(2), cache },
		{ "an offset past the end", first + shaderCacheEntry("data") + one + record("k", 0x7ffffff0u) + u32(2), cache },
		{ "a size past the index", first + shaderCacheEntry("data").substr(0, 4) + u32(1000) + "data" + one + record("k", 11) + u32(2), cache },
		{ "a negative size", first + shaderCacheEntry("data").substr(0, 4) + u32(0xfffffff0u) + "data" + one + record("k", 11) + u32(2), cache },
		{ "a wrong magic", first + shaderCacheEntry("data", 0x31306372u) + one + record("k", 11) + u32(2), "Shader::load_cache(): wrong magic 0x31306372 in \"%s\" file\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::string message = c.load_log;
		message.replace(message.find("%s"), 2, path);
		setContents(c.bytes);
		std::string log = test_common::logOf([&]() { EXPECT_EQ(load("k"), "<null>"); });
		EXPECT_EQ(log, message);
		// the next entry goes on: what could be read is kept, an index that
		// can't be read held nothing that could be found
		int index_read = (c.load_log != indices);
		log = test_common::logOf([&]() { EXPECT_EQ(save("n", "x"), 1); });
		if(index_read) EXPECT_EQ(log, "");
		else EXPECT_EQ(log, "Shader::save_cache(): can't read indices from \"" + path + "\" file, the store starts again\n");
		EXPECT_EQ(load("n"), "x");
		EXPECT_EQ(load("o"), index_read ? "one" : "<null>");
		EXPECT_EQ(load("k"), "<null>");
	}
}

TEST_F(ShaderCacheTest, AStoreThatCannotBeCreatedIsLogged) {
	std::string missing = directory + "/no/such/dir/programs.cache";
	StoreShader::setCache(missing.c_str());
	std::string log = test_common::logOf([&]() { EXPECT_EQ(save("a", "x"), 0); });
	EXPECT_EQ(log, "Shader::save_cache(): can't open \"" + missing + "\" file\n");
	log = test_common::logOf([&]() { EXPECT_EQ(load("a"), "<null>"); });
	EXPECT_EQ(log, "") << "no store file is no entry";
}

/* Two copies of the program adding to one store at once: every entry of
 * both reads back, none overwritten by the other's and no index torn.
 */
TEST_F(ShaderCacheTest, TwoCopiesAddingAtOnceKeepEveryEntry) {
	const int entries = 60;
	pid_t children[2];
	for(int copy = 0; copy < 2; copy++) {
		children[copy] = fork();
		ASSERT_NE(children[copy], -1);
		if(children[copy] == 0) {
			int failed = 0;
			for(int i = 0; i < entries; i++) {
				std::string key = "copy" + std::to_string(copy) + "/program" + std::to_string(i);
				std::string data(200 + i * 7, (char)('a' + copy));
				failed |= (save(key, data) == 0);
			}
			_exit(failed);
		}
	}
	for(int copy = 0; copy < 2; copy++) {
		int status = 0;
		ASSERT_EQ(waitpid(children[copy], &status, 0), children[copy]);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "copy " << copy;
	}
	int kept = 0;
	for(int copy = 0; copy < 2; copy++) {
		for(int i = 0; i < entries; i++) {
			std::string key = "copy" + std::to_string(copy) + "/program" + std::to_string(i);
			kept += (load(key) == std::string(200 + i * 7, (char)('a' + copy)));
		}
	}
	EXPECT_EQ(kept, 2 * entries);
}

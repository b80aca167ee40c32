// The store of compiled programs: its path, the entry and index layout on
// disk, lookups by key, and stores that are cut short or damaged.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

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

std::string shaderCacheEntry(const std::string &data, unsigned int magic = 0x31306373u) {
	return u32(magic) + u32((unsigned int)data.size()) + data;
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
			StoreShader::setCache(NULL);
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
			if(data == NULL) return (size == 0) ? "<null>" : "<null with a size>";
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
	Shader::setCache(NULL);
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
	Shader::setCache(NULL);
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

TEST_F(ShaderCacheTest, EntriesThenTheIndexThenTheCount) {
	EXPECT_EQ(load("a"), "<null>") << "no file yet";
	ASSERT_EQ(save("a", "first"), 1);
	ASSERT_EQ(save("b", ""), 1);
	ASSERT_EQ(save("a", std::string("se\0cond", 7)), 1);
	std::string expected = shaderCacheEntry("first") + shaderCacheEntry("") + shaderCacheEntry(std::string("se\0cond", 7))
		+ record("a", 0) + record("b", 13) + record("a", 21) + u32(3);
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

TEST_F(ShaderCacheTest, AStoreTooShortForACountStartsAgain) {
	setContents("xyz");
	EXPECT_EQ(load("a"), "<null>");
	ASSERT_EQ(save("a", "p"), 1);
	EXPECT_EQ(contents(), shaderCacheEntry("p") + record("a", 0) + u32(1));
	EXPECT_EQ(load("a"), "p");
}

TEST_F(ShaderCacheTest, DamagedStoresAreRefusedWithTheirMessages) {
	const std::string good = shaderCacheEntry("data") + record("k", 0) + u32(1);
	struct Case {
		const char *what;
		std::string bytes;
		std::string load_log;
		bool save_refused;
	};
	const std::string indices = "Shader::load_cache(): can't read indices from \"%s\" file\n";
	const std::string cache = "Shader::load_cache(): can't read cache from \"%s\" file\n";
	const Case cases[] = {
		{ "a count beyond the file", shaderCacheEntry("data") + record("k", 0) + u32(3), indices, true },
		{ "a huge count", shaderCacheEntry("data") + record("k", 0) + u32(0xffffffffu), indices, true },
		{ "a count with no room for its records", u32(1), indices, false },
		{ "an offset inside the index", shaderCacheEntry("data") + record("k", 12) + u32(1), cache, false },
		{ "an offset past the end", shaderCacheEntry("data") + record("k", 0x7ffffff0u) + u32(1), cache, false },
		{ "a size past the index", shaderCacheEntry("data").substr(0, 4) + u32(1000) + "data" + record("k", 0) + u32(1), cache, false },
		{ "a negative size", shaderCacheEntry("data").substr(0, 4) + u32(0xfffffff0u) + "data" + record("k", 0) + u32(1), cache, false },
		{ "a wrong magic", shaderCacheEntry("data", 0x31306372u) + record("k", 0) + u32(1), "Shader::load_cache(): wrong magic 0x31306372 in \"%s\" file\n", false },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::string message = c.load_log;
		message.replace(message.find("%s"), 2, path);
		setContents(c.bytes);
		std::string log = test_common::logOf([&]() { EXPECT_EQ(load("k"), "<null>"); });
		EXPECT_EQ(log, message);
		if(c.save_refused) {
			// an index that cannot be read is not written over
			log = test_common::logOf([&]() { EXPECT_EQ(save("n", "x"), 0); });
			EXPECT_EQ(log, "Shader::save_cache(): can't read indices from \"" + path + "\" file\n");
			EXPECT_EQ(contents(), c.bytes);
		}
	}
	setContents(good);
	EXPECT_EQ(load("k"), "data");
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

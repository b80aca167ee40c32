// Shared fixture pieces of the file-system tests: a scratch application
// directory with a data/ folder, the engine registry entries the file system
// reads, and the console that catches log lines.

#ifndef VELMORA_TESTS_FS_TEST_UTIL_H
#define VELMORA_TESTS_FS_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Console.h"
#include "engine/EngineThreads.h"
#include "base/CRC32.h"
#include "filesystem/Archiver.h"

namespace fstest {

inline std::string makeTempDir(const char *tag) {
	std::string pattern = std::string("/tmp/velmora-") + tag + "-XXXXXX";
	std::vector<char> buf(pattern.begin(), pattern.end());
	buf.push_back('\0');
	const char *dir = mkdtemp(buf.data());
	EXPECT_NE(dir, nullptr);
	return std::string(dir ? dir : "/tmp") + "/";
}

inline void removeTree(const std::string &path) {
	if(path.size() < 14 || path.compare(0, 13, "/tmp/velmora-") != 0) return;
	std::string cmd = "rm -rf '" + path + "'";
	if(system(cmd.c_str()) != 0) { }
}

inline void writeFile(const std::string &path, const std::string &data) {
	std::string dir = path.substr(0, path.rfind('/'));
	struct stat st;
	if(stat(dir.c_str(), &st) != 0) {
		std::string cmd = "mkdir -p '" + dir + "'";
		if(system(cmd.c_str()) != 0) { }
	}
	std::ofstream out(path, std::ios::binary);
	out.write(data.data(), (std::streamsize)data.size());
}

inline std::string readFile(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline int run(const std::string &cmd) {
	return system(cmd.c_str());
}

// bytes that do not compress away, so sizes stay realistic
inline std::string pattern(size_t size, unsigned seed) {
	std::string ret(size, '\0');
	unsigned x = seed * 2654435761u + 1;
	for(size_t i = 0; i < size; i++) {
		x = x * 1103515245u + 12345u;
		ret[i] = (char)((i % 7 == 0) ? (x >> 24) : ('a' + (i + seed) % 26));
	}
	return ret;
}

// writes engine package records field by field, so that a test can put any
// value in any field, names the writer refuses among them
class RecordWriter : public Archiver {
	public:
		explicit RecordWriter(const char *key = nullptr) : Archiver(key) { }
		
		// a record whose fields are given as they are stored
		int writeRecord(const char *name, int size, int length0, int length1, const std::string &data, int crc_delta = 0) {
			try {
				write_string(name);
				write_int((unsigned int)size);
				unsigned int seed = state;
				write_int((unsigned int)length0);
				write_int((unsigned int)length1);
				write_int(CRC32::calculate(data.data(), (int)data.size()) + crc_delta);
				write_data((const unsigned char*)data.data(), (int)data.size());
				state = seed;
			}
			catch(const char *) {
				return 0;
			}
			return 1;
		}
};

inline std::string zpack(const std::string &data) {
	uLongf size = compressBound(data.size());
	std::string ret(size, '\0');
	compress((Bytef*)&ret[0], &size, (const Bytef*)data.data(), data.size());
	ret.resize(size);
	return ret;
}

// the console catches every log line while it exists
struct LogCapture {
	LogCapture() { engine.console = &console; }
	~LogCapture() { engine.console = nullptr; }
	
	int count(const char *text) const {
		int ret = 0;
		for(int i = 0; i < console.getNumLines(); i++) {
			if(strstr(console.getLine(i), text)) ret++;
		}
		return ret;
	}
	int errors() const {
		int ret = 0;
		for(int i = 0; i < console.getNumLines(); i++) {
			if(console.getLineLevel(i) == Console::LEVEL_ERROR) ret++;
		}
		return ret;
	}
	std::string all() const {
		std::string ret;
		for(int i = 0; i < console.getNumLines(); i++) ret += console.getLine(i);
		return ret;
	}
	void clear() { console.clearLines(); }
	
	Console console;
};

// an application directory as the engine sees it: the working directory,
// with data/ below it
struct AppDir {
	explicit AppDir(const char *tag) {
		char buf[4096];
		old_cwd = getcwd(buf, sizeof(buf)) ? buf : "/tmp";
		path = makeTempDir(tag);
		mkdir((path + "data").c_str(), 0755);
		if(chdir(path.c_str()) != 0) ADD_FAILURE() << "chdir " << path;
		core = new Engine();
		core->setAppPath(path.c_str());
		engine.engine = core;
	}
	~AppDir() {
		engine.engine = nullptr;
		delete core;
		if(chdir(old_cwd.c_str()) != 0) { }
		removeTree(path);
	}
	std::string data() const { return path + "data/"; }
	
	std::string path;
	std::string old_cwd;
	Engine *core;
};

} // namespace fstest

#endif

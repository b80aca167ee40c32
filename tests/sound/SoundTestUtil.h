// Shared helpers of the sound decoder tests: a scratch folder, byte builders,
// the committed files, and the Debian tools that make reference files.

#ifndef VELMORA_TESTS_SOUND_TEST_UTIL_H
#define VELMORA_TESTS_SOUND_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/LogCapture.h"

namespace soundtest {

// Builds byte buffers, keeps them in files and runs shell commands for the tests. A test makes a
// TempDir, calls it with a name to get a full path, and hands that path to writeBytes, readBytes
// or a command. The folder is removed with its object, so the TempDir must outlive the use of its
// files.
typedef std::vector<unsigned char> Bytes;

struct TempDir {
	TempDir() {
		char shm[] = "/dev/shm/velmora-sound-XXXXXX";
		char tmp[] = "/tmp/velmora-sound-XXXXXX";
		const char *dir = mkdtemp(shm);
		if(dir == nullptr) dir = mkdtemp(tmp);
		EXPECT_NE(dir, nullptr);
		path = std::string(dir ? dir : "/tmp") + "/";
	}
	~TempDir() {
		// When both mkdtemp calls fail the path is plain "/tmp/", which lacks this mark, so rm -rf
		// never runs on the shared folder.
		if(path.find("/velmora-sound-") != std::string::npos) {
			std::string cmd = "rm -rf '" + path + "'";
			if(system(cmd.c_str()) != 0) { }
		}
	}
	std::string operator()(const std::string &name) const { return path + name; }
	std::string path;
};

inline void writeBytes(const std::string &path, const Bytes &bytes) {
	std::ofstream out(path, std::ios::binary);
	out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

inline Bytes readBytes(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	// A file that can't be opened reads as empty bytes, which a caller can tell by the size.
	return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void put8(Bytes &b, unsigned v) { b.push_back((unsigned char)v); }
inline void put16(Bytes &b, unsigned v) { put8(b, v & 0xff); put8(b, (v >> 8) & 0xff); }
// Low byte first, as in put16: 0x01020304 is stored as 04 03 02 01.
inline void put32(Bytes &b, unsigned v) { put16(b, v & 0xffff); put16(b, v >> 16); }
inline void putText(Bytes &b, const char *text) { b.insert(b.end(), text, text + strlen(text)); }

inline std::string dataPath(const char *name) {
	return std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/sound/data/" + name;
}

inline std::string toolPath(const char *name) {
	return std::string(VELMORA_TEST_BINARY_DIR) + "/bin/" + name;
}

inline bool haveProgram(const char *name) {
	std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
	return system(cmd.c_str()) == 0;
}

inline int run(const std::string &cmd) {
	return system(cmd.c_str());
}

// the standard output of a command and its exit status
inline std::string capture(const std::string &cmd, int *status = nullptr) {
	std::string out;
	FILE *pipe = popen(cmd.c_str(), "r");
	if(pipe == nullptr) return out;
	char buffer[4096];
	size_t n;
	while((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
	int ret = pclose(pipe);
	// The exit code counts after a normal exit; a command ended by a signal gives -1. If popen
	// failed, status keeps the caller's value.
	if(status) *status = WIFEXITED(ret) ? WEXITSTATUS(ret) : -1;
	return out;
}

} // namespace soundtest

#endif /* VELMORA_TESTS_SOUND_TEST_UTIL_H */

// Helpers shared by the render tests.

#ifndef VELMORA_TESTS_RENDER_TEST_UTIL_H
#define VELMORA_TESTS_RENDER_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace render_test {

// Substring matching, and a scratch directory that lives as long as its object: made on
// construction, deleted with its contents on destruction.
inline bool contains(const std::string &text, const std::string &part) {
	return text.find(part) != std::string::npos;
}

// a scratch folder, removed afterwards
struct TempDir {
	TempDir() {
		// A writable array, since mkdtemp() replaces the X's in place.
		char name[] = "/tmp/velmora-render-XXXXXX";
		const char *dir = mkdtemp(name);
		EXPECT_NE(dir, nullptr);
		// An empty path marks a failed creation, and the destructor then removes nothing.
		path = dir ? dir : "";
	}
	~TempDir() {
		if(!path.empty()) {
			std::string cmd = "rm -rf '" + path + "'";
			if(system(cmd.c_str()) != 0) { }
		}
	}
	std::string operator()(const std::string &name) const { return path + "/" + name; }
	std::string path;
};

} // namespace render_test

#endif /* VELMORA_TESTS_RENDER_TEST_UTIL_H */

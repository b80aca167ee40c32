// Scratch files of the fuzz targets: the readers under test open files by
// name, so each input goes through a file of this process in /dev/shm.

#ifndef VELMORA_TESTS_FUZZ_FILES_H
#define VELMORA_TESTS_FUZZ_FILES_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace fuzz {

// a path of this process with the given suffix
inline std::string path(const char *suffix) {
	const char *dir = (access("/dev/shm", W_OK) == 0) ? "/dev/shm" : "/tmp";
	return std::string(dir) + "/velmora-fuzz-" + std::to_string((int)getpid()) + "-" + suffix;
}

inline void write(const std::string &name, const void *data, size_t size) {
	FILE *file = fopen(name.c_str(), "wb");
	if(file == nullptr) abort();
	if(size && fwrite(data, 1, size, file) != size) abort();
	fclose(file);
}

inline std::string read(const std::string &name) {
	std::string ret;
	FILE *file = fopen(name.c_str(), "rb");
	if(file == nullptr) return ret;
	char buffer[4096];
	size_t n;
	while((n = fread(buffer, 1, sizeof(buffer), file)) > 0) ret.append(buffer, n);
	fclose(file);
	return ret;
}

// a round-trip difference is a finding like a crash
[[noreturn]] inline void difference(const char *what, const std::string &a, const std::string &b) {
	fprintf(stderr, "round-trip difference: %s\n--- first\n%s\n--- second\n%s\n", what, a.c_str(), b.c_str());
	abort();
}

} // namespace fuzz

#endif /* VELMORA_TESTS_FUZZ_FILES_H */

// Whole-file reads and writes for tests that compare files byte for byte.

#ifndef VELMORA_TESTS_COMMON_TEXT_FILES_H
#define VELMORA_TESTS_COMMON_TEXT_FILES_H

#include <fstream>
#include <sstream>
#include <string>

inline void write_file(const std::string &path,const std::string &text) {
	std::ofstream file(path,std::ios::binary | std::ios::trunc);
	file << text;
}

inline std::string read_file(const std::string &path) {
	std::ifstream file(path,std::ios::binary);
	std::stringstream s;
	s << file.rdbuf();
	return s.str();
}

#endif

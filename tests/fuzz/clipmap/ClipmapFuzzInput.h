// The clip-map target's input: a little-endian 32-bit length, that many bytes
// of main file, and the rest as the first side file. The main file of the
// smallest clip-map already holds a 256 x 256 image, past a 16-bit length.

#ifndef VELMORA_TESTS_FUZZ_CLIPMAP_INPUT_H
#define VELMORA_TESTS_FUZZ_CLIPMAP_INPUT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace fuzz_clipmap {

inline void split(const uint8_t *data, size_t size, std::string &main, std::string &side) {
	main.clear();
	side.clear();
	if(size < 4) return;
	size_t length = (size_t)data[0] | ((size_t)data[1] << 8) | ((size_t)data[2] << 16) | ((size_t)data[3] << 24);
	if(length > size - 4) length = size - 4;
	main.assign((const char*)data + 4, length);
	side.assign((const char*)data + 4 + length, size - 4 - length);
}

inline std::string join(const std::string &main, const std::string &side) {
	std::string ret;
	for(int i = 0; i < 4; i++) ret.push_back((char)((main.size() >> (8 * i)) & 0xff));
	return ret + main + side;
}

} // namespace fuzz_clipmap

#endif /* VELMORA_TESTS_FUZZ_CLIPMAP_INPUT_H */

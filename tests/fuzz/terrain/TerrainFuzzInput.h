// The terrain target's input: a little-endian 16-bit length, that many bytes
// of main file, and the rest as the first side file.

#ifndef VELMORA_TESTS_FUZZ_TERRAIN_INPUT_H
#define VELMORA_TESTS_FUZZ_TERRAIN_INPUT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace fuzz_terrain {

inline void split(const uint8_t *data,size_t size,std::string &main,std::string &side) {
	main.clear();
	side.clear();
	if(size < 2) return;
	size_t length = (size_t)data[0] | ((size_t)data[1] << 8);
	if(length > size - 2) length = size - 2;
	main.assign((const char*)data + 2,length);
	side.assign((const char*)data + 2 + length,size - 2 - length);
}

inline std::string join(const std::string &main,const std::string &side) {
	std::string ret;
	ret.push_back((char)(main.size() & 0xff));
	ret.push_back((char)((main.size() >> 8) & 0xff));
	return ret + main + side;
}

} // namespace fuzz_terrain

#endif /* VELMORA_TESTS_FUZZ_TERRAIN_INPUT_H */

// A target's input that is two files, a main file and its first side file: a
// little-endian length of LENGTH_BYTES bytes, that many bytes of main file,
// and the rest as the side file. Terrains take a 16-bit length; the main file
// of the smallest clip-map already holds a 256 x 256 image and takes 32 bits.

#ifndef VELMORA_TESTS_FUZZ_FILE_PAIR_H
#define VELMORA_TESTS_FUZZ_FILE_PAIR_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace fuzz {

template <int LENGTH_BYTES> void splitPair(const uint8_t *data,size_t size,std::string &main,std::string &side) {
	main.clear();
	side.clear();
	if(size < (size_t)LENGTH_BYTES) return;
	size_t length = 0;
	for(int i = 0; i < LENGTH_BYTES; i++) length |= (size_t)data[i] << (8 * i);
	if(length > size - LENGTH_BYTES) length = size - LENGTH_BYTES;
	main.assign((const char*)data + LENGTH_BYTES,length);
	side.assign((const char*)data + LENGTH_BYTES + length,size - LENGTH_BYTES - length);
}

template <int LENGTH_BYTES> std::string joinPair(const std::string &main,const std::string &side) {
	std::string ret;
	for(int i = 0; i < LENGTH_BYTES; i++) ret.push_back((char)((main.size() >> (8 * i)) & 0xff));
	return ret + main + side;
}

} // namespace fuzz

#endif /* VELMORA_TESTS_FUZZ_FILE_PAIR_H */

/* Resource: small binary files compiled into the engine as text.
 */

#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include "base/Log.h"
#include "base/Memory.h"
#include "base/Resource.h"

// Turns a block of bytes into the C source of a string array and turns such an array back into
// bytes. save() compresses with zlib, then writes the sizes and the Base64 lines into one text
// buffer. load() runs the same steps backwards: it reads the sizes, bounds them, decodes the lines
// and inflates the result. The size line drives decoding, so it must agree exactly with the data
// that follows.
enum {
	// Base64 groups of three bytes on one line
	RESOURCE_GROUPS = 40,
	// inflate never gets more than about 1032 bytes out of one
	RESOURCE_MAX_RATIO = 1100,
};

static const char resource_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/*
 */
static int resource_decode(char c) {
	if(c >= 'A' && c <= 'Z') return c - 'A';
	if(c >= 'a' && c <= 'z') return c - 'a' + 26;
	if(c >= '0' && c <= '9') return c - '0' + 52;
	if(c == '+') return 62;
	if(c == '/') return 63;
	// Padding and foreign characters both give 0, so load() has to test for '=' itself.
	return 0;
}

/*
 */
char *Resource::save(const char *name,const unsigned char *data,int size) {
	if(name == nullptr) name = "";
	if(size < 0 || (size > 0 && data == nullptr)) {
		Log::error("Resource::save(): can't compress data\n");
		return nullptr;
	}
	
	uLongf packed_size = compressBound((uLong)size);
	unsigned char *packed = (unsigned char*)Memory::allocate((unsigned int)packed_size);
	// Empty input may come with a null pointer, so zlib is handed the address of a real byte and a
	// length of 0.
	static const unsigned char empty = 0;
	if(compress(packed,&packed_size,size ? data : &empty,(uLong)size) != Z_OK || packed_size > 0x7fffffff) {
		Log::error("Resource::save(): can't compress data\n");
		Memory::deallocate(packed);
		return nullptr;
	}
	
	// head, then per line a comma, a line break, two quotes and 160 characters
	size_t name_length = strlen(name);
	// Both divisions round up: 121 packed bytes make 41 groups, which need 2 lines.
	size_t groups = (packed_size + 2) / 3;
	size_t lines = (groups + RESOURCE_GROUPS - 1) / RESOURCE_GROUPS;
	size_t capacity = name_length + 64 + lines * 4 + groups * 4 + 8;
	char *ret = (char*)Memory::allocate((unsigned int)capacity);
	
	char *dest = ret;
	memcpy(dest,"static const char *",19);
	dest += 19;
	for(size_t i = 0; i < name_length; i++) *dest++ = (name[i] == '.') ? '_' : name[i];
	dest += sprintf(dest,"[] = { \"%d %d\"",(int)packed_size,size);
	
	const unsigned char *src = packed;
	size_t left = packed_size;
	while(left > 0) {
		*dest++ = ',';
		*dest++ = '\n';
		*dest++ = '"';
		for(int group = 0; group < RESOURCE_GROUPS && left > 0; group++) {
			// Missing bytes count as 0 and their characters become '=': a last lone byte 0xFF is
			// written as "/w==".
			unsigned int b0 = src[0];
			unsigned int b1 = (left > 1) ? src[1] : 0;
			unsigned int b2 = (left > 2) ? src[2] : 0;
			*dest++ = resource_alphabet[b0 >> 2];
			*dest++ = resource_alphabet[((b0 & 3) << 4) | (b1 >> 4)];
			*dest++ = (left > 1) ? resource_alphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
			*dest++ = (left > 2) ? resource_alphabet[b2 & 63] : '=';
			size_t step = (left > 3) ? 3 : left;
			src += step;
			left -= step;
		}
		*dest++ = '"';
	}
	// The fourth byte copied is the terminator of the whole text.
	memcpy(dest,"};\n",4);
	
	Memory::deallocate(packed);
	return ret;
}

/*
 */
unsigned char *Resource::load(const char **lines,int &size) {
	size = 0;
	if(lines == nullptr) {
		Log::error("Resource::load(): resource is NULL\n");
		return nullptr;
	}
	int packed_size = 0;
	int unpacked_size = 0;
	if(lines[0] == nullptr || sscanf(lines[0],"%d %d",&packed_size,&unpacked_size) != 2) {
		Log::error("Resource::load(): can't get resource size\n");
		return nullptr;
	}
	// the sizes are outside input: refuse what no zlib stream can give
	if(packed_size < 0 || unpacked_size < 0 || packed_size > 0x3fffffff ||
		(long long)unpacked_size > (long long)packed_size * RESOURCE_MAX_RATIO + 64) {
		Log::error("Resource::load(): can't uncompress resource\n");
		return nullptr;
	}
	
	// the result first, with one spare byte that tells a longer stream apart
	unsigned int block_size = (unsigned int)unpacked_size + 1;
	// One block holds both areas, so a single deallocate frees them. The limits above keep the sum
	// within 32 bits.
	unsigned char *ret = (unsigned char*)Memory::allocate(block_size + (unsigned int)packed_size + 1);
	unsigned char *packed = ret + block_size;
	
	// decode until the compressed size is reached; the array ends at a null line
	int done = 0;
	for(int i = 1; done < packed_size && lines[i] != nullptr; i++) {
		const char *s = lines[i];
		// Testing the four characters in order stops at the terminator, so an incomplete last
		// group is dropped.
		while(done < packed_size && s[0] && s[1] && s[2] && s[3]) {
			int c0 = resource_decode(s[0]);
			int c1 = resource_decode(s[1]);
			int c2 = resource_decode(s[2]);
			int c3 = resource_decode(s[3]);
			packed[done++] = (unsigned char)((c0 << 2) | (c1 >> 4));
			// Padding ends only this line; decoding goes on with the next one if bytes are still
			// due.
			if(s[2] == '=') break;
			if(done < packed_size) packed[done++] = (unsigned char)(((c1 & 15) << 4) | (c2 >> 2));
			if(s[3] == '=') break;
			if(done < packed_size) packed[done++] = (unsigned char)(((c2 & 3) << 6) | c3);
			s += 4;
		}
	}
	
	// Goes in as the room available and comes back as the length produced. A stream one byte
	// longer than declared fills the spare byte and fails the comparison below.
	uLongf unpacked = block_size;
	if(done != packed_size || uncompress(ret,&unpacked,packed,(uLong)packed_size) != Z_OK || unpacked != (uLongf)unpacked_size) {
		Log::error("Resource::load(): can't uncompress resource\n");
		Memory::deallocate(ret);
		return nullptr;
	}
	size = unpacked_size;
	return ret;
}

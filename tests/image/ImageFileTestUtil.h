// Shared helpers of the image file tests: a scratch folder, byte builders,
// pictures to save, and hand-made PNG and JPEG files through the libraries.

#ifndef VELMORA_TESTS_IMAGE_FILE_TEST_UTIL_H
#define VELMORA_TESTS_IMAGE_FILE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "ImageTestUtil.h"

namespace imagefiletest {

// Builds the files that image tests read and the pictures that they save. Header builders start a
// byte vector field by field, a test appends pixel data to it, and writeBytes puts the result in a
// TempDir folder for the image loader. readBytes brings a saved file back for checks at fixed
// offsets. No state is shared between helpers except the cached answer of haveConvert.
typedef std::vector<unsigned char> Bytes;

// a scratch folder per test, removed afterwards; in memory where the
// machine has /dev/shm, since the damaged-file tests write thousands of files
struct TempDir {
	TempDir() {
		// mkdtemp overwrites the X characters in place, so both templates must be writable arrays,
		// not pointers to literals.
		char shm[] = "/dev/shm/velmora-imagefile-XXXXXX";
		char tmp[] = "/tmp/velmora-imagefile-XXXXXX";
		const char *dir = mkdtemp(shm);
		if(dir == nullptr) dir = mkdtemp(tmp);
		EXPECT_NE(dir, nullptr);
		path = std::string(dir ? dir : "/tmp") + "/";
	}
	~TempDir() {
		// When both mkdtemp calls fail, path is plain "/tmp/". This check keeps the recursive
		// delete away from that shared folder.
		if(path.find("/velmora-imagefile-") != std::string::npos) {
			std::string cmd = "rm -rf '" + path + "'";
			if(system(cmd.c_str()) != 0) { }
		}
	}
	std::string operator()(const std::string &name) const { return path + name; }
	std::string path;
};

// An existing file is truncated, so a test can reuse one name for many cases. The stream closes on
// return, before the caller loads the file.
inline void writeBytes(const std::string &path, const Bytes &bytes) {
	std::ofstream out(path, std::ios::binary);
	out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// A file that cannot be opened gives an empty vector, so check the size before indexing.
inline Bytes readBytes(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void put8(Bytes &b, unsigned v) { b.push_back((unsigned char)v); }
inline void put16(Bytes &b, unsigned v) { put8(b, v & 0xff); put8(b, (v >> 8) & 0xff); }
inline void put32(Bytes &b, unsigned v) { put16(b, v & 0xffff); put16(b, v >> 16); }
inline void put16be(Bytes &b, unsigned v) { put8(b, (v >> 8) & 0xff); put8(b, v & 0xff); }
inline void put32be(Bytes &b, unsigned v) { put16be(b, v >> 16); put16be(b, v & 0xffff); }
inline void append(Bytes &b, const Bytes &more) { b.insert(b.end(), more.begin(), more.end()); }
inline void appendText(Bytes &b, const char *text) { b.insert(b.end(), text, text + strlen(text)); }

// The caller must ensure that pos + 3 is inside the vector.
inline unsigned get32(const Bytes &b, size_t pos) {
	return (unsigned)b[pos] | ((unsigned)b[pos + 1] << 8) | ((unsigned)b[pos + 2] << 16) | ((unsigned)b[pos + 3] << 24);
}
inline unsigned get16be(const Bytes &b, size_t pos) { return ((unsigned)b[pos] << 8) | b[pos + 1]; }
inline unsigned get32be(const Bytes &b, size_t pos) { return (get16be(b, pos) << 16) | get16be(b, pos + 2); }

// an 18-byte TGA header
inline Bytes tgaHeader(int type, int width, int height, int bits, int descriptor, int id_length = 0, int cm_length = 0, int cm_bits = 0) {
	Bytes b;
	put8(b, id_length);
	// The colour map flag follows from cm_length, so the two cannot disagree.
	put8(b, cm_length ? 1 : 0);
	put8(b, type);
	put16(b, 0);
	put16(b, cm_length);
	put8(b, cm_bits);
	put16(b, 0);
	put16(b, 0);
	put16(b, width);
	put16(b, height);
	put8(b, bits);
	put8(b, descriptor);
	return b;
}

// the 128-byte DDS header (and extension words when given)
struct DdsHeader {
	unsigned flags = 0x1007, height = 1, width = 1, pitch = 0, depth = 0, mipmaps = 0;
	unsigned pf_flags = 0x41, fourcc = 0, bits = 32, r = 0xff0000, g = 0xff00, b = 0xff, a = 0xff000000u;
	unsigned caps = 0x1000, caps2 = 0;
	// These words follow the 128 bytes, 4 bytes each.
	std::vector<unsigned> dx10;
	Bytes bytes() const {
		Bytes out;
		put32(out, 0x20534444);
		put32(out, 124);
		put32(out, flags);
		put32(out, height);
		put32(out, width);
		put32(out, pitch);
		put32(out, depth);
		put32(out, mipmaps);
		// The reserved zeros hold later fields at their offsets: 32 words of 4 bytes make 128.
		for(int i = 0; i < 11; i++) put32(out, 0);
		put32(out, 32);
		put32(out, pf_flags);
		put32(out, fourcc);
		put32(out, bits);
		put32(out, r);
		put32(out, g);
		put32(out, this->b);
		put32(out, a);
		put32(out, caps);
		put32(out, caps2);
		put32(out, 0);
		put32(out, 0);
		put32(out, 0);
		for(unsigned w : dx10) put32(out, w);
		return out;
	}
};

// Needs at least four characters. The first lands in the low byte, so put32 writes them in reading
// order.
inline unsigned fourcc(const char *s) {
	return (unsigned)s[0] | ((unsigned)s[1] << 8) | ((unsigned)s[2] << 16) | ((unsigned)s[3] << 24);
}

// a 26-byte PSD header and three empty sections
inline Bytes psdHeader(int channels, int width, int height, int bits, int mode, int compression) {
	Bytes b;
	appendText(b, "8BPS");
	put16be(b, 1);
	for(int i = 0; i < 6; i++) put8(b, 0);
	put16be(b, channels);
	// Height is stored before width, the reverse of the parameter order.
	put32be(b, height);
	put32be(b, width);
	put16be(b, bits);
	put16be(b, mode);
	put32be(b, 0);
	put32be(b, 0);
	put32be(b, 0);
	put16be(b, compression);
	return b;
}

// a picture with smooth parts, edges and noise in any raw 8- or 16-bit format
inline Image makePicture(int w, int h, int format, unsigned seed = 1) {
	Image image;
	image.create2D(w, h, format, 1, 0);
	int channels = image.getNumChannels();
	int wide = Image::isUShortFormat(format);
	// The same seed and size repeat the same picture; unsigned arithmetic wraps by definition.
	unsigned x = seed * 2654435761u + 7u;
	for(int y = 0; y < h; y++) {
		for(int i = 0; i < w; i++) {
			for(int c = 0; c < channels; c++) {
				x = x * 1103515245u + 12345u;
				// The waves span 28 to 228 and the noise adds 0 to 7, so values stay within 28 to
				// 235.
				int value = (int)(128 + 100 * sin(i * 0.11 + c) * cos(y * 0.07 - c)) + (int)((x >> 28) & 7);
				// A hard-edged block at the top right: in an 8x4 picture, columns 5 to 7 of row 0.
				if(i > w / 2 && y < h / 3) value = (c == 1) ? 250 : 20;
				if(value < 0) value = 0;
				if(value > 255) value = 255;
				size_t index = ((size_t)y * w + i) * channels + c;
				// Multiplying by 257 repeats the byte, so 20 becomes 0x1414 and 255 becomes 65535.
				// The XOR then varies only the low byte.
				if(wide) ((unsigned short*)image.getPixels())[index] = (unsigned short)((value * 257) ^ (int)((x >> 20) & 255));
				else image.getPixels()[index] = (unsigned char)value;
			}
		}
	}
	return image;
}

inline bool commandExists(const char *name) {
	std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
	return system(cmd.c_str()) == 0;
}

// ImageMagick's convert: the real one answers -version with its name
inline bool haveConvert() {
	// -1 means not probed yet; the shell runs once per process. The pipeline's status is that of
	// grep.
	static int have = -1;
	if(have < 0) have = (system("convert -version 2>/dev/null | grep -q ImageMagick") == 0);
	return have == 1;
}

// Returns the raw system() status, 0 on success. In a compound command the redirection covers only
// the last part.
inline int run(const std::string &cmd) {
	return system((cmd + " >/dev/null 2>&1").c_str());
}

}

#endif

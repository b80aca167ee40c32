// Declared sizes against the size of the file: a tiny file that describes a
// huge image is refused with a message before its pixels are allocated,
// while a file that holds a fair part of its pixels at its format's best
// packing (cut short or evenly coloured) still loads.

#include "ImageFileTestUtil.h"

#include <malloc.h>

using imagetest::logOf;
using namespace imagefiletest;

namespace {

// bytes the C library hands out now, from its arenas and its own mappings
// (the allocator passes blocks of this size straight through to it)
size_t declaredSize_heldBytes() {
	struct mallinfo2 info = mallinfo2();
	return info.uordblks + info.hblkhd;
}

// a run-length coded TGA whose packets each repeat one pixel 128 times
Bytes declaredSize_tgaRuns(int type, int w, int h, int bits, size_t packets) {
	Bytes b = tgaHeader(type, w, h, bits, 0x20);
	for(size_t i = 0; i < packets; i++) {
		put8(b, 0xff);
		for(int k = 0; k < bits / 8; k++) put8(b, 0x40 + k);
	}
	return b;
}

// a coded HDR whose rows repeat one byte per component, in runs of 127
Bytes declaredSize_hdrRows(int w, int h, int rows) {
	Bytes b;
	appendText(b, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n");
	appendText(b, ("-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n").c_str());
	for(int y = 0; y < rows; y++) {
		append(b, { 2, 2, (unsigned char)(w >> 8), (unsigned char)(w & 0xff) });
		for(int c = 0; c < 4; c++) {
			for(int x = 0; x < w; x += 127) {
				int run = (w - x < 127) ? w - x : 127;
				append(b, { (unsigned char)(128 + run), (unsigned char)((c == 3) ? 130 : 64) });
			}
		}
	}
	return b;
}

// a small JPEG saved by the engine whose frame header then declares w x h
Bytes declaredSize_jpegDeclaring(const TempDir &dir, int w, int h) {
	Image small = makePicture(16, 16, IMAGE_FORMAT_R8, 3);
	EXPECT_EQ(small.save(dir("small.jpg").c_str()), 1);
	Bytes b = readBytes(dir("small.jpg"));
	for(size_t i = 2; i + 8 < b.size(); i++) {
		if(b[i] == 0xff && b[i + 1] == 0xc0) {
			b[i + 5] = (unsigned char)(h >> 8);
			b[i + 6] = (unsigned char)(h & 0xff);
			b[i + 7] = (unsigned char)(w >> 8);
			b[i + 8] = (unsigned char)(w & 0xff);
			return b;
		}
	}
	ADD_FAILURE() << "no frame header";
	return b;
}

}

TEST(ImageFileDeclaredSize, TinyFilesOfHugeImagesAreRefusedBeforeTheAllocation) {
	TempDir dir;
	struct Case { const char *name; Bytes bytes; const char *message; };
	const std::vector<Case> cases = {
		// the 18-byte files: plain and coded true colour, grey, colour-mapped
		{ "raw.tga", tgaHeader(2, 8192, 8192, 32, 0x20), "Image::load_tga(): 8192x8192 image is too large for the size of" },
		{ "rle.tga", tgaHeader(10, 8192, 8192, 32, 0x20), "Image::load_tga(): 8192x8192 image is too large for the size of" },
		{ "grey.tga", tgaHeader(11, 16384, 8192, 16, 0x20), "Image::load_tga(): 16384x8192 image is too large for the size of" },
		{ "mapped.tga", tgaHeader(9, 8192, 8192, 8, 0x20, 0, 1, 32), "Image::load_tga(): 8192x8192 image is too large for the size of" },
		// coded runs for a sixteenth of the pixels
		{ "runs.tga", declaredSize_tgaRuns(10, 4096, 4096, 32, 4096 * 4096 / 128 / 16), "Image::load_tga(): 4096x4096 image is too large for the size of" },
		{ "empty.hdr", declaredSize_hdrRows(4096, 4096, 0), "Image::load_hdr(): 4096x4096 image is too large for the size of" },
		{ "rows.hdr", declaredSize_hdrRows(4096, 4096, 64), "Image::load_hdr(): 4096x4096 image is too large for the size of" },
		{ "flat.hdr", [] { Bytes b; appendText(b, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1048576 +X 4\n"); return b; }(), "Image::load_hdr(): 4x1048576 image is too large for the size of" },
		{ "huge.jpg", declaredSize_jpegDeclaring(dir, 9000, 9000), "Image::load_jpeg(): 9000x9000 image is too large for the size of" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeBytes(dir(c.name), c.bytes);
		Image image;
		int ret = 1;
		size_t held = declaredSize_heldBytes();
		std::string log = logOf([&] { ret = image.load(dir(c.name).c_str()); });
		EXPECT_EQ(ret, 0) << log;
		EXPECT_FALSE(image.isLoaded());
		EXPECT_NE(log.find(std::string(c.message) + " \"" + dir(c.name) + "\" file"), std::string::npos) << log;
		// nothing of the described size is held
		EXPECT_LT(declaredSize_heldBytes(), held + (1 << 20));
	}
}

TEST(ImageFileDeclaredSize, FilesThatHoldAFairPartOfTheirPixelsLoad) {
	TempDir dir;
	// a plain TGA above the free size, cut to a quarter and to a tenth of its pixels
	Image picture = makePicture(2100, 2100, IMAGE_FORMAT_RGBA8, 5);
	ASSERT_EQ(picture.save(dir("whole.tga").c_str()), 1);
	Bytes whole = readBytes(dir("whole.tga"));
	struct Case { const char *name; Bytes bytes; int loads; };
	const std::vector<Case> cases = {
		{ "quarter.tga", Bytes(whole.begin(), whole.begin() + 18 + (whole.size() - 18) / 4), 1 },
		{ "tenth.tga", Bytes(whole.begin(), whole.begin() + 18 + (whole.size() - 18) / 10), 0 },
		// evenly coloured pictures at the best packing of their formats
		{ "even.tga", declaredSize_tgaRuns(10, 4096, 4096, 32, 4096 * 4096 / 128), 1 },
		{ "cut.tga", declaredSize_tgaRuns(10, 4096, 4096, 32, 4096 * 4096 / 128 / 4), 1 },
		{ "even.hdr", declaredSize_hdrRows(4096, 1024, 1024), 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeBytes(dir(c.name), c.bytes);
		Image image;
		int ret = 0;
		std::string log = logOf([&] { ret = image.load(dir(c.name).c_str()); });
		EXPECT_EQ(ret, c.loads) << log;
		EXPECT_EQ(image.isLoaded(), c.loads != 0);
	}
	// a real even JPEG above the free size
	Image even;
	even.create2D(4200, 4200, IMAGE_FORMAT_R8, 1, 0);
	memset(even.getPixels(), 90, even.getSize());
	ASSERT_EQ(even.save(dir("even.jpg").c_str()), 1);
	Image image;
	EXPECT_EQ(image.load(dir("even.jpg").c_str()), 1);
	EXPECT_EQ(image.getWidth(), 4200);
}

// DDS files: round trips of every type and format, the header the writer
// makes, channel masks, mip counts, the mip-skipping and header-only reads,
// and refused files.

#include "ImageFileTestUtil.h"

using imagetest::logOf;
using imagetest::bytesOf;
using imagetest::fillPattern;
using namespace imagefiletest;

namespace {

// the header words of a file the engine wrote
struct Written {
	// Keeps its own copy of the bytes, so the checks still hold after a later save overwrites the
	// file they came from.
	explicit Written(const Bytes &b) : bytes(b) { }
	// The index counts 32-bit words from the start of the file, magic included, so word(1) is the
	// header's size field. The header ends after word 31. Word 32 starts the DX10 extension when
	// there is one, and the pixels otherwise.
	unsigned word(int index) const { return get32(bytes, (size_t)index * 4); }
	unsigned flags() const { return word(2); }
	unsigned pixelFlags() const { return word(20); }
	unsigned caps() const { return word(27); }
	unsigned caps2() const { return word(28); }
	Bytes bytes;
};

// Returns what was logged during the load. The result check is non-fatal, so a caller still gets
// the log after a mismatch. The default of 0 suits files that must be refused.
std::string loadLog(Image &image, const std::string &path, int expect = 0) {
	return logOf([&] { EXPECT_EQ(image.load(path.c_str()), expect); });
}

}

TEST(ImageFileDDS, RGBA8MipChainRoundTrip) {
	TempDir dir;
	Image picture;
	// Five levels are the full chain for this size: 16x8, 8x4, 4x2, 2x1 and 1x1.
	ASSERT_EQ(picture.create2D(16, 8, IMAGE_FORMAT_RGBA8, 5, 0), 1);
	fillPattern(picture, 3);
	Bytes before = bytesOf(picture);
	ASSERT_EQ(picture.save(dir("a.dds").c_str()), 1);
	// The file holds the channels in another order than the image, so this catches a writer that
	// swaps them in place and leaves the picture changed.
	EXPECT_EQ(bytesOf(picture), before);
	
	Written file(readBytes(dir("a.dds")));
	// 128 is the 4-byte magic plus the 124-byte header. The check is fatal because the lines below
	// index into these bytes.
	ASSERT_EQ(file.bytes.size(), 128u + before.size());
	EXPECT_EQ(file.word(0), 0x20534444u);
	EXPECT_EQ(file.word(1), 124u);
	// 0x1007 marks the caps, height, width and pixel format fields as valid, 0x8 the pitch and
	// 0x20000 the mip count.
	EXPECT_EQ(file.flags(), 0x1007u | 0x8u | 0x20000u);
	EXPECT_EQ(file.word(3), 8u);
	EXPECT_EQ(file.word(4), 16u);
	// One row of the top level: 16 pixels of 4 bytes.
	EXPECT_EQ(file.word(5), 64u) << "pitch of a raw format";
	// The depth field stays 0 for a flat image, whose flags don't declare a depth either.
	EXPECT_EQ(file.word(6), 0u);
	EXPECT_EQ(file.word(7), 5u);
	EXPECT_EQ(file.word(19), 32u);
	// 0x40 says the pixels are described by channel masks, 0x1 that the alpha mask counts.
	EXPECT_EQ(file.pixelFlags(), 0x41u);
	// 0x1000 is the plain texture bit. 0x400008 joins the mipmap bit 0x400000 and the complex bit
	// 0x8, and the reader wants both before it believes a mip count.
	EXPECT_EQ(file.caps(), 0x1000u | 0x400008u);
	EXPECT_EQ(file.caps2(), 0u);
	// B, G, R, A on disk
	for(int i = 0; i < 8; i += 4) {
		// Only the first two pixels are compared by hand; the load below covers the rest, since it
		// must restore the image's own order.
		EXPECT_EQ(file.bytes[128 + i + 0], before[i + 2]);
		EXPECT_EQ(file.bytes[128 + i + 1], before[i + 1]);
		EXPECT_EQ(file.bytes[128 + i + 2], before[i + 0]);
		EXPECT_EQ(file.bytes[128 + i + 3], before[i + 3]);
	}
	
	Image image;
	ASSERT_EQ(image.load(dir("a.dds").c_str()), 1);
	EXPECT_EQ(image.getType(), IMAGE_2D);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
	EXPECT_EQ(image.getNumMipmaps(), 5);
	EXPECT_EQ(bytesOf(image), before);
}

TEST(ImageFileDDS, EveryTypeAndFormatRoundTrips) {
	TempDir dir;
	struct Case { int type; int format; int mipmaps; unsigned caps2; };
	std::vector<Case> cases;
	for(int format = 0; format < IMAGE_NUM_FORMATS; format++) {
		// These three formats are refused by the writer, which FormatsThatCannotBeWritten checks
		// for one image type each.
		if(format == IMAGE_FORMAT_RGB16 || format == IMAGE_FORMAT_RGB16F || format == IMAGE_FORMAT_RGB32F) continue;
		cases.push_back({ IMAGE_2D, format, 3, 0 });
		// RGB8 and RGBA4 can be saved as a 2D image but not as an array, so they get just the 2D
		// case.
		if(format != IMAGE_FORMAT_RGB8 && format != IMAGE_FORMAT_RGBA4) cases.push_back({ IMAGE_2D_ARRAY, format, 2, 0 });
	}
	// The last number is the expected second caps word: 0x200000 marks a volume. For a cube,
	// 0xfe00 is the cube bit 0x200 plus the six face bits 0xfc00.
	cases.push_back({ IMAGE_3D, IMAGE_FORMAT_RGBA8, 3, 0x200000 });
	cases.push_back({ IMAGE_3D, IMAGE_FORMAT_R16F, 1, 0x200000 });
	cases.push_back({ IMAGE_CUBE, IMAGE_FORMAT_DXT1, 3, 0xfe00 });
	cases.push_back({ IMAGE_CUBE, IMAGE_FORMAT_RGB8, 1, 0xfe00 });
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(Image::getTypeName(c.type)) + " " + Image::getFormatName(c.format));
		Image picture;
		switch(c.type) {
			// 12x8 with three levels goes down to 6x4 and 3x2, so block-compressed formats also
			// get levels that don't fill whole 4x4 blocks.
			case IMAGE_2D: ASSERT_EQ(picture.create2D(12, 8, c.format, c.mipmaps, 0), 1); break;
			case IMAGE_3D: ASSERT_EQ(picture.create3D(8, 4, 5, c.format, c.mipmaps, 0), 1); break;
			case IMAGE_CUBE: ASSERT_EQ(picture.createCube(8, 8, c.format, c.mipmaps, 0), 1); break;
			case IMAGE_2D_ARRAY: ASSERT_EQ(picture.create2DArray(8, 8, 3, c.format, c.mipmaps, 0), 1); break;
		}
		fillPattern(picture, (unsigned)c.format);
		ASSERT_EQ(picture.save(dir("a.dds").c_str()), 1);
		Written file(readBytes(dir("a.dds")));
		EXPECT_EQ(file.caps2(), c.caps2);
		EXPECT_EQ(!!(file.flags() & 0x800000), c.type == IMAGE_3D);
		// Compressed files declare a linear size (0x80000) where raw ones declare a pitch (0x8);
		// both use word 5.
		EXPECT_EQ(!!(file.flags() & 0x80000), !!Image::isCompressedFormat(c.format));
		if(c.type == IMAGE_2D_ARRAY) {
			EXPECT_EQ(file.word(21), fourcc("DX10"));
			// The two threes mean different things: word 33 is the resource dimension, where 3
			// stands for 2D, and word 35 is the array size, the three layers created above.
			EXPECT_EQ(file.word(33), 3u);
			EXPECT_EQ(file.word(35), 3u);
		}
		Image image;
		ASSERT_EQ(image.load(dir("a.dds").c_str()), 1);
		EXPECT_EQ(image.getType(), c.type);
		EXPECT_EQ(image.getFormat(), c.format);
		EXPECT_EQ(image.getWidth(), picture.getWidth());
		EXPECT_EQ(image.getHeight(), picture.getHeight());
		EXPECT_EQ(image.getDepth(), picture.getDepth());
		EXPECT_EQ(image.getNumMipmaps(), c.mipmaps);
		EXPECT_EQ(image.getNumLayers(), picture.getNumLayers());
		EXPECT_EQ(bytesOf(image), bytesOf(picture));
	}
}

TEST(ImageFileDDS, CompressedDXT5RoundTrip) {
	TempDir dir;
	Image picture = makePicture(64, 32, IMAGE_FORMAT_RGBA8);
	// The levels are made before the compression so that the whole chain gets packed: 64x32 down
	// to 1x1 is seven levels.
	ASSERT_EQ(picture.createMipmaps(), 1);
	ASSERT_EQ(picture.compress(IMAGE_FORMAT_DXT5), 1);
	ASSERT_EQ(picture.save(dir("a.dds").c_str()), 1);
	Written file(readBytes(dir("a.dds")));
	EXPECT_EQ(file.flags(), 0x1007u | 0x80000u | 0x20000u);
	// DXT5 takes 16 bytes per 4x4 block and at least one block per level, so the sum is 2048 + 512
	// + 128 + 32 + 16 + 16 + 16 = 2768 bytes, not the 2048 of the top level alone.
	EXPECT_EQ(file.word(5), (unsigned)picture.getSize()) << "linear size of all levels";
	EXPECT_EQ(file.word(21), fourcc("DXT5"));
	Image image;
	ASSERT_EQ(image.load(dir("a.dds").c_str()), 1);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_DXT5);
	EXPECT_EQ(image.getNumMipmaps(), 7);
	EXPECT_EQ(bytesOf(image), bytesOf(picture));
}

TEST(ImageFileDDS, ChannelMasksPlaceThePixels) {
	TempDir dir;
	// The masks apply to the pixel read as a little-endian number. pixel holds the bytes on disk,
	// expect the bytes in the loaded image.
	struct Case { unsigned bits, r, g, b, a; Bytes pixel; int format; Bytes expect; };
	// In the second case the red mask 0xff0000 picks the third byte, so 1, 2, 3, 4 on disk loads
	// as 3, 2, 1, 4. The 24-bit case with alpha mask 0x12345678 shows that such a mask doesn't
	// matter where there are no alpha bits. An alpha mask alone loads as R8, and red plus alpha as
	// RG8.
	const Case cases[] = {
		// red in the low byte, no alpha mask: loads opaque
		{ 32, 0xff, 0xff00, 0xff0000, 0, { 1, 2, 3, 4 }, IMAGE_FORMAT_RGBA8, { 1, 2, 3, 255 } },
		{ 32, 0xff0000, 0xff00, 0xff, 0xff000000u, { 1, 2, 3, 4 }, IMAGE_FORMAT_RGBA8, { 3, 2, 1, 4 } },
		{ 24, 0xff, 0xff00, 0xff0000, 0, { 1, 2, 3 }, IMAGE_FORMAT_RGB8, { 1, 2, 3 } },
		{ 24, 0xff0000, 0xff00, 0xff, 0x12345678, { 1, 2, 3 }, IMAGE_FORMAT_RGB8, { 3, 2, 1 } },
		{ 8, 0, 0, 0, 0xff, { 9 }, IMAGE_FORMAT_R8, { 9 } },
		{ 16, 0xff, 0, 0, 0xff00, { 5, 6 }, IMAGE_FORMAT_RG8, { 5, 6 } },
		{ 16, 0xf800, 0x7e0, 0x1f, 0, { 5, 6 }, IMAGE_FORMAT_R5G6B5, { 5, 6 } },
		{ 16, 0xf00, 0xf0, 0xf, 0xf000, { 5, 6 }, IMAGE_FORMAT_RGBA4, { 5, 6 } },
		{ 32, 0xffff, 0xffff0000u, 0, 0, { 1, 2, 3, 4 }, IMAGE_FORMAT_RG16, { 1, 2, 3, 4 } },
		// red in bits 0-9 as in the image; red in the high bits is moved down
		// (r 1, g 5, b 7, a 2): 0x80701401 with red low, 0x80101407 with red high
		{ 32, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000u, { 0x01, 0x14, 0x70, 0x80 }, IMAGE_FORMAT_RGB10A2, { 0x01, 0x14, 0x70, 0x80 } },
		{ 32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000u, { 0x07, 0x14, 0x10, 0x80 }, IMAGE_FORMAT_RGB10A2, { 0x01, 0x14, 0x70, 0x80 } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(Image::getFormatName(c.format));
		DdsHeader h;
		// The alpha flag 0x1 is left out on purpose of the cases: those with an alpha mask must
		// still load their alpha, so the mask decides and not the flag.
		h.pf_flags = 0x40;
		h.bits = c.bits;
		h.r = c.r;
		h.g = c.g;
		h.b = c.b;
		h.a = c.a;
		Bytes file = h.bytes();
		append(file, c.pixel);
		writeBytes(dir("m.dds"), file);
		Image image;
		std::string log = loadLog(image, dir("m.dds"), 1);
		// An empty log means the load also gave no warning, for example about the amount of data.
		EXPECT_EQ(log, "");
		EXPECT_EQ(image.getFormat(), c.format);
		EXPECT_EQ(bytesOf(image), c.expect);
	}
	
	// the engine's own RGB10A2 word is written with red in bits 0-9
	Image packed;
	ASSERT_EQ(packed.create2D(1, 1, IMAGE_FORMAT_RGB10A2, 1, 0), 1);
	*(unsigned*)packed.getPixels() = 0x3ffu | (2u << 30);
	ASSERT_EQ(packed.save(dir("p.dds").c_str()), 1);
	Written file(readBytes(dir("p.dds")));
	// Words 23 to 26 are the red, green, blue and alpha masks.
	EXPECT_EQ(file.word(23), 0x3ffu);
	EXPECT_EQ(file.word(25), 0x3ff00000u);
	// With no DX10 extension, word 32 is the first pixel. It must equal the word stored above, red
	// 1023 and alpha 2, with no channel moved.
	EXPECT_EQ(file.word(32), 0x3ffu | (2u << 30));
}

TEST(ImageFileDDS, MipCountIsGatedByFlagsAndCaps) {
	TempDir dir;
	struct Case { unsigned flags, caps; int expect; };
	// The header declares three mipmaps in each case. The count is believed only with flag 0x20000
	// and both caps bits 0x400000 and 0x8; if one is missing, the file loads as a single level.
	const Case cases[] = {
		{ 0x1007 | 0x20000, 0x1000 | 0x400008, 3 },
		{ 0x1007, 0x1000 | 0x400008, 1 },
		{ 0x1007 | 0x20000, 0x1000 | 0x400000, 1 },
		{ 0x1007 | 0x20000, 0x1000 | 0x8, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.expect);
		DdsHeader h;
		h.width = 4;
		h.height = 4;
		h.flags = c.flags;
		h.caps = c.caps;
		h.mipmaps = 3;
		Bytes file = h.bytes();
		// Room for 4x4, 2x2 and 1x1 at 4 bytes a pixel, 84 bytes. Where one level is expected, 20
		// bytes are left over, and the load must accept them.
		file.resize(file.size() + 4 * (16 + 4 + 1), 1);
		writeBytes(dir("m.dds"), file);
		Image image;
		ASSERT_EQ(image.load(dir("m.dds").c_str()), 1);
		EXPECT_EQ(image.getNumMipmaps(), c.expect);
	}
}

TEST(ImageFileDDS, SkippingTopLevels) {
	TempDir dir;
	Image picture;
	ASSERT_EQ(picture.create2D(256, 128, IMAGE_FORMAT_RGBA8, 9, 0), 1);
	fillPattern(picture, 5);
	ASSERT_EQ(picture.save(dir("a.dds").c_str()), 1);
	
	Image image;
	// Skipping two of the nine levels makes 64x32 the new top and leaves seven.
	ASSERT_EQ(image.load(dir("a.dds").c_str(), 2), 1);
	EXPECT_EQ(image.getWidth(), 64);
	EXPECT_EQ(image.getHeight(), 32);
	EXPECT_EQ(image.getNumMipmaps(), 7);
	// Levels lie from largest to smallest, so the result must match the source from the offset of
	// level 2 to the end.
	Bytes tail(picture.getPixels() + picture.getOffset(2), picture.getPixels() + picture.getSize());
	EXPECT_EQ(bytesOf(image), tail);
	
	ASSERT_EQ(image.load(dir("a.dds").c_str(), 0), 1);
	EXPECT_EQ(bytesOf(image), bytesOf(picture));
	// 8 is the index of the last level, the largest skip this chain allows.
	ASSERT_EQ(image.load(dir("a.dds").c_str(), 8), 1);
	EXPECT_EQ(image.getWidth(), 1);
	EXPECT_EQ(image.getHeight(), 1);
	
	// past the chain, negative, cube, volume and array files cannot skip
	Image cube;
	ASSERT_EQ(cube.createCube(8, 8, IMAGE_FORMAT_RGBA8, 4, 1), 1);
	ASSERT_EQ(cube.save(dir("cube.dds").c_str()), 1);
	Image volume;
	ASSERT_EQ(volume.create3D(8, 8, 8, IMAGE_FORMAT_R8, 4, 1), 1);
	ASSERT_EQ(volume.save(dir("volume.dds").c_str()), 1);
	Image array;
	ASSERT_EQ(array.create2DArray(8, 8, 2, IMAGE_FORMAT_R8, 4, 1), 1);
	ASSERT_EQ(array.save(dir("array.dds").c_str()), 1);
	// Loading the cube without a skip shows that the file itself is good. It also leaves the image
	// loaded, so the first refusal below has to empty it.
	ASSERT_EQ(image.load(dir("cube.dds").c_str()), 1);
	EXPECT_EQ(image.getType(), IMAGE_CUBE);
	EXPECT_EQ(image.getNumLayers(), 6);
	struct Case { const char *name; int offset; };
	// The last case matters: an explicit 0 is refused for a cube, although the same file loads
	// when the argument is left out. The two calls are not interchangeable.
	const Case cases[] = { { "a.dds", 9 }, { "a.dds", -1 }, { "cube.dds", 1 }, { "volume.dds", 1 }, { "array.dds", 1 }, { "cube.dds", 0 } };
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.offset));
		std::string log = logOf([&] { EXPECT_EQ(image.load(dir(c.name).c_str(), c.offset), 0); });
		EXPECT_NE(log.find("Image::load_dds(): can't skip mipmaps in \"" + dir(c.name) + "\" file"), std::string::npos) << log;
		EXPECT_FALSE(image.isLoaded());
	}
}

TEST(ImageFileDDS, HeaderOnly) {
	TempDir dir;
	Image array;
	ASSERT_EQ(array.create2DArray(16, 8, 4, IMAGE_FORMAT_DXT1, 2, 1), 1);
	ASSERT_EQ(array.save(dir("array.dds").c_str()), 1);
	Image volume;
	ASSERT_EQ(volume.create3D(8, 4, 6, IMAGE_FORMAT_RG16F, 3, 1), 1);
	ASSERT_EQ(volume.save(dir("volume.dds").c_str()), 1);
	Image cube;
	ASSERT_EQ(cube.createCube(4, 4, IMAGE_FORMAT_RGBA8, 1, 1), 1);
	ASSERT_EQ(cube.save(dir("cube.dds").c_str()), 1);
	
	struct Case { const char *name; const Image *source; };
	// The table points at the images above, which must stay alive and unchanged while the loop
	// compares against them.
	const Case cases[] = { { "array.dds", &array }, { "volume.dds", &volume }, { "cube.dds", &cube } };
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Image image;
		ASSERT_EQ(image.info(dir(c.name).c_str()), 1);
		// info() fills in the description without pixels, so the getters below work on an image
		// that still counts as not loaded.
		EXPECT_FALSE(image.isLoaded());
		EXPECT_EQ(image.getType(), c.source->getType());
		EXPECT_EQ(image.getFormat(), c.source->getFormat());
		EXPECT_EQ(image.getWidth(), c.source->getWidth());
		EXPECT_EQ(image.getHeight(), c.source->getHeight());
		EXPECT_EQ(image.getDepth(), c.source->getDepth());
		EXPECT_EQ(image.getNumMipmaps(), c.source->getNumMipmaps());
		EXPECT_EQ(image.getNumLayers(), c.source->getNumLayers());
	}
}

TEST(ImageFileDDS, FormatsThatCannotBeWritten) {
	TempDir dir;
	struct Case { int type; int format; };
	// RGB8 and RGBA4 fail here because of the array type; as 2D images they make the round trip
	// above.
	const Case cases[] = {
		{ IMAGE_2D_ARRAY, IMAGE_FORMAT_RGB8 },
		{ IMAGE_2D_ARRAY, IMAGE_FORMAT_RGBA4 },
		{ IMAGE_2D, IMAGE_FORMAT_RGB16 },
		{ IMAGE_2D_ARRAY, IMAGE_FORMAT_RGB16F },
		{ IMAGE_CUBE, IMAGE_FORMAT_RGB32F },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(Image::getFormatName(c.format));
		Image image;
		if(c.type == IMAGE_2D_ARRAY) image.create2DArray(4, 4, 2, c.format, 1, 1);
		else if(c.type == IMAGE_CUBE) image.createCube(4, 4, c.format, 1, 1);
		else image.create2D(4, 4, c.format, 1, 1);
		std::string log = logOf([&] { EXPECT_EQ(image.save(dir("a.dds").c_str()), 0); });
		// The message must name both the format and the path, so a failure for some other reason
		// doesn't pass.
		EXPECT_NE(log.find(std::string("Image::save_dds(): can't save ") + Image::getFormatName(c.format) + " format into the \"" + dir("a.dds") + "\" file"), std::string::npos) << log;
	}
}

TEST(ImageFileDDS, RefusedHeaders) {
	TempDir dir;
	// Each case starts from this 4x4 header, with 32-bit pixels by default, and spoils one
	// property, so the message can be tied to that property.
	auto base = [] { DdsHeader h; h.width = 4; h.height = 4; return h; };
	// data is the number of bytes put after the header, and message is a printf format whose one
	// %s takes the path.
	struct Case { const char *name; DdsHeader header; size_t data; const char *message; };
	// 64 bytes are exactly one 4x4 level of 32-bit pixels. A 4x4 image has at most three levels,
	// so a count of 4 is refused, and so is 0. Sizes of 0x80000000 would turn negative as a signed
	// int. 65536x65536 is 2^32 pixels, which wraps to 0 in 32 bits. "one short" gives 63 bytes and
	// tests the exact limit of the data check.
	std::vector<Case> cases;
	{ DdsHeader h = base(); h.pf_flags = 0x4; h.fourcc = fourcc("DXT2"); cases.push_back({ "dxt2", h, 64,
		"dds_get_format(): unsupported format in \"%s\" file\ndwFlags 4\ndwFourCC 844388420\ndwRGBBitCount 32\ndwRBitMask 0x00ff0000\ndwGBitMask 0x0000ff00\ndwBBitMask 0x000000ff\ndwABitMask 0xff000000\n" }); }
	{ DdsHeader h = base(); h.r = 0xf800; cases.push_back({ "masks", h, 64, "dds_get_format(): unsupported format in \"%s\" file\n" }); }
	{ DdsHeader h = base(); h.pf_flags = 0x4; h.fourcc = fourcc("DX10"); h.dx10 = { 28, 4, 0, 1, 0 }; cases.push_back({ "dimension", h, 64, "dds_get_format(): unsupported resource dimension 4 in \"%s\" file\n" }); }
	{ DdsHeader h = base(); h.pf_flags = 0x4; h.fourcc = fourcc("DX10"); h.dx10 = { 6, 3, 0, 1, 0 }; cases.push_back({ "dx10 format", h, 64, "dds_get_format(): unsupported format 6 in \"%s\" file\n" }); }
	{ DdsHeader h = base(); h.width = 0; cases.push_back({ "zero", h, 64, "dds_read_header(): bad size 0x4x1 in \"%s\" file\n" }); }
	{ DdsHeader h = base(); h.height = 0x80000000u; cases.push_back({ "negative", h, 64, "dds_read_header(): bad size 4x2147483648x1 in \"%s\" file\n" }); }
	{ DdsHeader h = base(); h.caps2 = 0x200000; h.flags |= 0x800000; h.depth = 0; cases.push_back({ "depth", h, 64, "dds_read_header(): bad size 4x4x0 in \"%s\" file\n" }); }
	{ DdsHeader h = base(); h.flags |= 0x20000; h.caps |= 0x400008; h.mipmaps = 4; cases.push_back({ "mipmaps", h, 256, "dds_read_header(): bad mipmap count 4 for 4x4x1 image in \"%s\" file\n" }); }
	{ DdsHeader h = base(); h.flags |= 0x20000; h.caps |= 0x400008; h.mipmaps = 0; cases.push_back({ "no mipmaps", h, 64, "dds_read_header(): bad mipmap count 0 for 4x4x1 image in \"%s\" file\n" }); }
	{ DdsHeader h = base(); h.width = 65536; h.height = 65536; cases.push_back({ "huge", h, 64, "Image::load_dds(): too large 65536x65536x1 image with 1 layers in \"%s\" file\n" }); }
	{ DdsHeader h = base(); h.pf_flags = 0x4; h.fourcc = fourcc("DX10"); h.dx10 = { 28, 3, 0, 0x7fffffffu, 0 }; cases.push_back({ "layers", h, 64, "Image::load_dds(): too large 4x4x1 image with 2147483647 layers in \"%s\" file\n" }); }
	{ DdsHeader h = base(); h.pf_flags = 0x4; h.fourcc = fourcc("DX10"); h.dx10 = { 28, 3, 0, 0x80000000u, 0 }; cases.push_back({ "layers sign", h, 64, "dds_read_header(): bad array size 2147483648 in \"%s\" file\n" }); }
	{ DdsHeader h = base(); h.width = 1024; h.height = 1024; cases.push_back({ "short", h, 64, "Image::load_dds(): truncated data in \"%s\" file\n" }); }
	{ DdsHeader h = base(); cases.push_back({ "one short", h, 63, "Image::load_dds(): truncated data in \"%s\" file\n" }); }
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes file = c.header.bytes();
		file.resize(file.size() + c.data, 0x5a);
		writeBytes(dir("bad.dds"), file);
		char message[1024];
		snprintf(message, sizeof(message), c.message, dir("bad.dds").c_str());
		Image image;
		std::string log = logOf([&] { EXPECT_EQ(image.load(dir("bad.dds").c_str()), 0); });
		EXPECT_NE(log.find(message), std::string::npos) << log;
		EXPECT_FALSE(image.isLoaded());
		// Messages that start with "Image::" come from load_dds() itself, about the total size or
		// the pixel data, so the header-only read isn't expected to give them.
		if(strncmp(c.message, "Image::", 7) != 0) {
			// the header reader serves the header-only read the same way
			log = logOf([&] { EXPECT_EQ(image.info(dir("bad.dds").c_str()), 0); });
			EXPECT_NE(log.find(message), std::string::npos) << log;
		}
	}
	
	// a wrong magic, and a file too short for the header
	Bytes magic = base().bytes();
	// Spoils the last of the four magic bytes, so a check of the first three letters wouldn't be
	// enough.
	magic[3] = 'X';
	writeBytes(dir("bad.dds"), magic);
	Image image;
	std::string log = loadLog(image, dir("bad.dds"));
	EXPECT_NE(log.find("dds_read_header(): wrong magic in \"" + dir("bad.dds") + "\" file"), std::string::npos) << log;
	Bytes cut = base().bytes();
	// The magic is intact, but 100 bytes are less than the 128 the header needs.
	cut.resize(100);
	writeBytes(dir("bad.dds"), cut);
	log = loadLog(image, dir("bad.dds"));
	EXPECT_NE(log.find("dds_read_header(): truncated header in \"" + dir("bad.dds") + "\" file"), std::string::npos) << log;
}

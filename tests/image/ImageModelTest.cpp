// The image description: sizes, offsets, creation, copying and pointers.

#include "ImageTestUtil.h"

using imagetest::logOf;

// The default description is a valid 1x1 RGBA8 image, so getSize() answers 4 although no pixels
// exist. Use isLoaded() to find out whether there is data.
TEST(ImageModel, NewImageIsEmptyRGBA8Pixel) {
	Image image;
	EXPECT_FALSE(image.isLoaded());
	EXPECT_EQ(image.getType(), IMAGE_2D);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
	EXPECT_EQ(image.getWidth(0), 1);
	EXPECT_EQ(image.getHeight(0), 1);
	EXPECT_EQ(image.getDepth(0), 1);
	EXPECT_EQ(image.getNumMipmaps(), 1);
	EXPECT_EQ(image.getNumLayers(), 1);
	EXPECT_EQ(image.getSize(), 4u);
	EXPECT_STREQ(image.getTypeName(), "2D");
	EXPECT_STREQ(image.getFormatName(), "RGBA8");
}

TEST(ImageModel, FormatTableAndClasses) {
	// The size is bytes per texel for raw formats but bytes per 4x4 block for compressed ones.
	// Compressed formats also count as uchar formats without being raw, so the classes overlap.
	// Numbers outside the format table give "Unknown", size 0 and no class.
	struct Row { int format; const char *name; int size; int raw, uchar, ushort, half, flt, combined, compressed; };
	const Row rows[] = {
		{ IMAGE_FORMAT_R8, "R8", 1, 1, 1, 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_RGBA8, "RGBA8", 4, 1, 1, 0, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_RGB16, "RGB16", 6, 1, 0, 1, 0, 0, 0, 0 },
		{ IMAGE_FORMAT_RG16F, "RG16F", 4, 1, 0, 0, 1, 0, 0, 0 },
		{ IMAGE_FORMAT_RGB32F, "RGB32F", 12, 1, 0, 0, 0, 1, 0, 0 },
		{ IMAGE_FORMAT_R5G6B5, "R5G6B5", 2, 1, 0, 0, 0, 0, 1, 0 },
		{ IMAGE_FORMAT_RGB10A2, "RGB10A2", 4, 1, 0, 0, 0, 0, 1, 0 },
		{ IMAGE_FORMAT_DXT1, "DXT1", 8, 0, 1, 0, 0, 0, 0, 1 },
		{ IMAGE_FORMAT_DXT5, "DXT5", 16, 0, 1, 0, 0, 0, 0, 1 },
		{ IMAGE_FORMAT_ATI2, "ATI2", 16, 0, 1, 0, 0, 0, 0, 1 },
		{ -1, "Unknown", 0, 0, 0, 0, 0, 0, 0, 0 },
		{ 25, "Unknown", 0, 0, 0, 0, 0, 0, 0, 0 },
	};
	for(const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_STREQ(Image::getFormatName(r.format), r.name);
		EXPECT_EQ(Image::getPixelSize(r.format), r.size);
		// The double negation compares truth values only, so a class check may return any nonzero
		// number for yes.
		EXPECT_EQ(!!Image::isRawFormat(r.format), !!r.raw);
		EXPECT_EQ(!!Image::isUCharFormat(r.format), !!r.uchar);
		EXPECT_EQ(!!Image::isUShortFormat(r.format), !!r.ushort);
		EXPECT_EQ(!!Image::isHalfFormat(r.format), !!r.half);
		EXPECT_EQ(!!Image::isFloatFormat(r.format), !!r.flt);
		EXPECT_EQ(!!Image::isCombinedFormat(r.format), !!r.combined);
		EXPECT_EQ(!!Image::isCompressedFormat(r.format), !!r.compressed);
	}
	EXPECT_STREQ(Image::getTypeName(IMAGE_2D_ARRAY), "2D_Array");
	EXPECT_STREQ(Image::getTypeName(IMAGE_CUBE), "Cube");
	EXPECT_STREQ(Image::getTypeName(7), "Unknown");
}

// A level's size is the base size shifted right by the level, but at least 1: 20 >> 3 is 2, and 20
// >> 5 would be 0 and becomes 1. Level 40 exceeds the width of an int, where a plain shift is
// undefined, and a negative level reads as level 0.
TEST(ImageModel, LevelDimensions) {
	Image image;
	ASSERT_EQ(image.create2D(20, 6, IMAGE_FORMAT_R8, 1, 0), 1);
	EXPECT_EQ(image.getWidth(3), 2);
	EXPECT_EQ(image.getWidth(5), 1);
	EXPECT_EQ(image.getWidth(9), 1);
	EXPECT_EQ(image.getHeight(2), 1);
	EXPECT_EQ(image.getWidth(40), 1);
	EXPECT_EQ(image.getWidth(-3), 20);
}

TEST(ImageModel, SizeTable) {
	// The size covers all layers and levels. A level smaller than a block still takes a whole one,
	// so each DXT1 cube face needs 3 * 8 bytes and six faces 144. The 6x6 DXT5 image rounds up to
	// 2x2 blocks of 16 bytes.
	struct Row { const char *what; int type, w, h, d, layers, format, mipmaps; size_t size; };
	const Row rows[] = {
		{ "256x256 RGBA8 9 levels", IMAGE_2D, 256, 256, 1, 1, IMAGE_FORMAT_RGBA8, 9, 349524 },
		{ "4x4 DXT1 cube 3 levels", IMAGE_CUBE, 4, 4, 1, 6, IMAGE_FORMAT_DXT1, 3, 144 },
		{ "6x6 DXT5", IMAGE_2D, 6, 6, 1, 1, IMAGE_FORMAT_DXT5, 1, 64 },
		{ "8x8x8 R16 4 levels", IMAGE_3D, 8, 8, 8, 1, IMAGE_FORMAT_R16, 4, 2 * (512 + 64 + 8 + 1) },
		{ "3 layers 4x2 RGB8 2 levels", IMAGE_2D_ARRAY, 4, 2, 1, 3, IMAGE_FORMAT_RGB8, 2, 3 * 3 * (8 + 2) },
		{ "no levels", IMAGE_2D, 4, 4, 1, 1, IMAGE_FORMAT_RGBA8, 0, 0 },
	};
	for(const Row &r : rows) {
		SCOPED_TRACE(r.what);
		Image image;
		// Starts at 0 so that a row whose type matches none of the branches fails the check below.
		int ret = 0;
		if(r.type == IMAGE_2D) ret = image.create2D(r.w, r.h, r.format, r.mipmaps, 1);
		if(r.type == IMAGE_3D) ret = image.create3D(r.w, r.h, r.d, r.format, r.mipmaps, 1);
		if(r.type == IMAGE_CUBE) ret = image.createCube(r.w, r.h, r.format, r.mipmaps, 1);
		if(r.type == IMAGE_2D_ARRAY) ret = image.create2DArray(r.w, r.h, r.layers, r.format, r.mipmaps, 1);
		EXPECT_EQ(ret, 1);
		EXPECT_EQ(image.getSize(), r.size);
		// With zero levels creation succeeds, but the image has no bytes and counts as not loaded.
		EXPECT_EQ(image.isLoaded(), r.size != 0);
		EXPECT_EQ(image.getNumLayers(), r.layers);
	}
}

TEST(ImageModel, OffsetsStridesAndPaddedSizes) {
	Image image;
	ASSERT_EQ(image.create2D(256, 256, IMAGE_FORMAT_RGBA8, 9, 0), 1);
	// The offset of the last level is the total minus its single texel: 349524 - 4.
	EXPECT_EQ(image.getOffset(8), 349520u);
	EXPECT_EQ(image.getSize(8), 4u);
	EXPECT_EQ(image.getStride(1), 512u);
	
	Image cube;
	ASSERT_EQ(cube.createCube(4, 4, IMAGE_FORMAT_DXT1, 3, 1), 1);
	// The size of a level is for one layer, not for all six faces.
	EXPECT_EQ(cube.getSize(0), 8u);
	EXPECT_EQ(cube.getSize(1), 8u);
	EXPECT_EQ(cube.getSize(2), 8u);
	// Five whole faces of 24 bytes, then level 0 of the sixth: 5 * 24 + 8 = 128.
	EXPECT_EQ(cube.getPixelsCube(5, 1) - cube.getPixels(), 128);
	
	Image dxt5;
	ASSERT_EQ(dxt5.create2D(6, 6, IMAGE_FORMAT_DXT5, 1, 0), 1);
	EXPECT_EQ(dxt5.getSize(0), 64u);
	// For compressed formats the stride is a row of blocks, not of texels: two blocks of 16 bytes.
	EXPECT_EQ(dxt5.getStride(0), 32u);
	
	Image padded;
	ASSERT_EQ(padded.create2D(64, 64, IMAGE_FORMAT_RGBA8, 7, 0), 1);
	// Padded levels keep the row length of level 0. Level 1 has 32 rows of 64 * 4 bytes, which is
	// 8192 and twice its packed size.
	EXPECT_EQ(padded.getPaddedSize(1), 8192u);
	EXPECT_EQ(padded.getSize(1), 4096u);
	EXPECT_EQ(padded.getPaddedOffset(2), 4u * 64 * 64 + 8192u);
	// All seven levels stacked are 127 rows of 256 bytes.
	EXPECT_EQ(padded.getPaddedSize(), 4u * 64 * (64 + 32 + 16 + 8 + 4 + 2 + 1));
}

// 65536 * 65536 * 16 is a multiple of 2 to the 32nd, so in 32 bits it would come out as 0 and look
// like a tiny request. The byte count in the message proves that the full product was used.
TEST(ImageModel, SizesDoNotWrapIn32Bits) {
	Image image;
	// a 65536x65536 RGBA32F level is 64 GiB: the arithmetic must see that
	std::string log = logOf([&] { EXPECT_EQ(image.create2D(65536, 65536, IMAGE_FORMAT_RGBA32F, 1, 0), 0); });
	EXPECT_NE(log.find("Image::create2D(): can't allocate 68719476736 bytes"), std::string::npos) << log;
	EXPECT_FALSE(image.isLoaded());
	// A failed creation leaves the earlier description, here the default one, and not that of the
	// refused image.
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
	
	// a cube whose layer size alone fits 32 bits but the six layers do not
	log = logOf([&] { EXPECT_EQ(image.createCube(16384, 16384, IMAGE_FORMAT_RGBA8, 1, 0), 0); });
	EXPECT_NE(log.find("can't allocate 6442450944 bytes"), std::string::npos) << log;
	
	// the largest dimensions saturate rather than wrap, and huge level counts stay cheap
	log = logOf([&] { EXPECT_EQ(image.create3D(0x7fffffff, 0x7fffffff, 0x7fffffff, IMAGE_FORMAT_RGBA32F, 0x7fffffff, 0), 0); });
	EXPECT_NE(log.find("can't allocate"), std::string::npos);
	ASSERT_EQ(image.create2D(2, 2, IMAGE_FORMAT_R8, 1000, 0), 1);
	// Four texels at level 0, then 999 levels held at one texel each.
	EXPECT_EQ(image.getSize(), 4u + 1u * 999u);
	// Offsets follow from the dimensions alone, so a level far beyond the count still has one.
	EXPECT_EQ(image.getOffset(1000000000), 4u + 999999999u);
}

// Format, dimensions and layer count are checked before anything is allocated, and each message
// carries the name of the create function that was called.
TEST(ImageModel, CreateRefusesBadDescriptions) {
	Image image;
	std::string log = logOf([&] { EXPECT_EQ(image.create2D(4, 4, 99, 1, 1), 0); });
	EXPECT_NE(log.find("Image::create2D(): unknown format 99"), std::string::npos);
	log = logOf([&] { EXPECT_EQ(image.create2D(0, 4, IMAGE_FORMAT_R8, 1, 1), 0); });
	EXPECT_NE(log.find("Image::create2D(): bad size"), std::string::npos);
	log = logOf([&] { EXPECT_EQ(image.create2DArray(4, 4, 0, IMAGE_FORMAT_R8, 1, 1), 0); });
	EXPECT_NE(log.find("Image::create2DArray(): bad size"), std::string::npos);
	EXPECT_FALSE(image.isLoaded());
}

TEST(ImageModel, CreateClearsAndKeepsDescription) {
	Image image;
	// The last argument asks for zeroed pixels. With 0 the contents are not to be relied on, so
	// tests passing 0 fill the image before they read it.
	ASSERT_EQ(image.create3D(4, 2, 3, IMAGE_FORMAT_RG16, 2, 1), 1);
	EXPECT_EQ(image.getType(), IMAGE_3D);
	EXPECT_EQ(image.getDepth(0), 3);
	EXPECT_EQ(image.getDepth(1), 1);
	std::vector<unsigned char> bytes = imagetest::bytesOf(image);
	EXPECT_EQ(bytes, std::vector<unsigned char>(image.getSize(), 0));
	
	Image cube;
	ASSERT_EQ(cube.createCube(8, 8, IMAGE_FORMAT_R8, 1, 1), 1);
	// The six layers come from the cube type; createCube takes no layer count.
	EXPECT_EQ(cube.getNumLayers(), 6);
	EXPECT_EQ(cube.getDepth(0), 1);
}

TEST(ImageModel, CopyAndAssignment) {
	Image image;
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_RGBA8, 3, 0), 1);
	imagetest::fillPattern(image, 7);
	Image copy(image);
	EXPECT_EQ(imagetest::bytesOf(copy), imagetest::bytesOf(image));
	EXPECT_NE(copy.getPixels(), image.getPixels());
	EXPECT_EQ(copy.getNumMipmaps(), 3);
	
	// Saved first, because after the assignment there is nothing else to compare with.
	std::vector<unsigned char> before = imagetest::bytesOf(image);
	Image &self = image;
	// Source and target are one object here. An assignment that released its own pixels before
	// copying would lose them.
	image = self;
	EXPECT_EQ(imagetest::bytesOf(image), before);
	
	// an empty source keeps its description and gives no data
	Image empty;
	ASSERT_EQ(empty.create2D(4, 4, IMAGE_FORMAT_RGBA8, 0, 0), 1);
	Image copied = image;
	// The target holds pixels at this point and has to drop them, while taking over the 4x4 size
	// and the level count of 0.
	copied = empty;
	EXPECT_FALSE(copied.isLoaded());
	EXPECT_EQ(copied.getWidth(0), 4);
	EXPECT_EQ(copied.getNumMipmaps(), 0);
}

TEST(ImageModel, PointerChecksForOutsideIndices) {
	Image image;
	ASSERT_EQ(image.create2DArray(4, 4, 3, IMAGE_FORMAT_R8, 2, 1), 1);
	// A layer is 16 + 4 = 20 bytes over its two levels, so layer 2, level 1 starts at 2 * 20 + 16
	// = 56.
	EXPECT_EQ(image.getPixels2DArray(2, 1) - image.getPixels(), 2 * 20 + 16);
	// Outside indices give a null pointer and a logged reason. The 2D and cube getters are called
	// on an array image here: they complain about the level, not about the type.
	std::string log = logOf([&] {
		EXPECT_EQ(image.getPixels2DArray(3, 0), nullptr);
		EXPECT_EQ(image.getPixels2DArray(-1, 0), nullptr);
		EXPECT_EQ(image.getPixels2D(2), nullptr);
		EXPECT_EQ(image.getPixelsCube(0, -1), nullptr);
	});
	EXPECT_NE(log.find("Image::getPixels2DArray(): bad layer 3"), std::string::npos) << log;
	EXPECT_NE(log.find("Image::getPixels2D(): bad mipmap level 2"), std::string::npos) << log;
	EXPECT_NE(log.find("Image::getPixelsCube(): bad mipmap level -1"), std::string::npos) << log;
	// The caller passes the name that opens the message, so other code can reuse these checks
	// under its own name.
	EXPECT_EQ(image.checkLevel("Script::f()", 1), 1);
	log = logOf([&] { EXPECT_EQ(image.checkLayer("Script::f()", 9), 0); });
	EXPECT_NE(log.find("Script::f(): bad layer 9"), std::string::npos);
	
	Image empty;
	// Level 0 is a valid index even here, so a null result can also mean that there are no pixels.
	EXPECT_EQ(empty.getPixels2D(0), nullptr);
}

// Turns a whole-byte mask into the index of that byte in the texel, with -1 for an absent channel.
TEST(ImageModel, DdsChannelMasks) {
	EXPECT_EQ(dds_get_offset(0), -1);
	EXPECT_EQ(dds_get_offset(0xff), 0);
	EXPECT_EQ(dds_get_offset(0xff00), 1);
	EXPECT_EQ(dds_get_offset(0xff0000), 2);
	EXPECT_EQ(dds_get_offset((int)0xff000000u), 3);
	// A mask that is not one whole byte is logged and answered with 0, the same value as for 0xff.
	// The return value alone does not show the failure.
	std::string log = logOf([&] { EXPECT_EQ(dds_get_offset(0xf800), 0); });
	EXPECT_NE(log.find("dds_get_offset(): unknown mask 0x0000f800"), std::string::npos) << log;
}

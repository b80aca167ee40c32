// Mip chain generation and conversion between image types.

#include "ImageTestUtil.h"

using imagetest::logOf;

// Level counts follow the longer axis, halving with rounding down until it reaches 1: 256x64 still
// gets 9 levels, 5x3 goes 5, 2, 1 for 3 levels, and 1x16 gets 5. The short axis stays at 1 once it
// gets there.
TEST(ImageMipmaps, LevelCountsAndSmallLevels) {
	struct Row { int w, h; int levels; };
	const Row rows[] = { { 256, 256, 9 }, { 256, 64, 9 }, { 1, 1, 1 }, { 5, 3, 3 }, { 1, 16, 5 } };
	for(const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
		Image image;
		ASSERT_EQ(image.create2D(r.w, r.h, IMAGE_FORMAT_RGBA8, 1, 0), 1);
		imagetest::fillPattern(image, r.w);
		// Taken before createMipmaps, while the image has one level, so its size is exactly the
		// size of level 0.
		std::vector<unsigned char> level0 = imagetest::bytesOf(image);
		ASSERT_EQ(image.createMipmaps(IMAGE_FILTER_BOX, 1.0f), 1);
		EXPECT_EQ(image.getNumMipmaps(), r.levels);
		// The buffer has grown by now, so only its first level0.size() bytes are compared.
		// Building the chain must leave the source level unchanged at the front.
		EXPECT_EQ(std::vector<unsigned char>(image.getPixels(), image.getPixels() + level0.size()), level0);
	}
	
	// 4x1 -> 2x1 -> 1x1 average pairs along the one long axis
	Image row;
	// One byte per texel makes the offsets easy to follow: level 0 fills bytes 0 to 3, level 1
	// bytes 4 and 5, level 2 byte 6.
	ASSERT_EQ(row.create2D(4, 1, IMAGE_FORMAT_R8, 1, 0), 1);
	const unsigned char values[4] = { 10, 20, 100, 200 };
	memcpy(row.getPixels(), values, 4);
	ASSERT_EQ(row.createMipmaps(IMAGE_FILTER_BOX, 1.0f), 1);
	ASSERT_EQ(row.getNumMipmaps(), 3);
	const unsigned char *p = row.getPixels();
	// With a height of 1 the single row counts twice in the four-texel average, so the last level
	// is 330 >> 2 = 82, cut down from 82.5.
	EXPECT_EQ(p[4], 15); EXPECT_EQ(p[5], 150); EXPECT_EQ(p[6], (15 + 150 + 15 + 150) >> 2);
}

// Each row fills a 2x2 level and checks the one texel made from it. The box average truncates, so
// 0, 1, 2, 4 gives 7 / 4 = 1. With gamma 2.2 the average is taken in linear light: half black and
// half white gives 0.5, and 0.5 to the power 1 / 2.2 times 255 is 186, where a plain average would
// give 127. The point filter copies the first texel, and gamma must not alter it.
TEST(ImageMipmaps, Filters) {
	struct Row { int filter; float gamma; int texels[4]; int expect; };
	const Row rows[] = {
		{ IMAGE_FILTER_BOX, 1.0f, { 0, 1, 2, 4 }, 1 },
		{ IMAGE_FILTER_BOX, 2.2f, { 255, 255, 255, 255 }, 255 },
		{ IMAGE_FILTER_BOX, 2.2f, { 0, 0, 255, 255 }, 186 },
		{ IMAGE_FILTER_POINT, 1.0f, { 9, 100, 100, 100 }, 9 },
		{ IMAGE_FILTER_POINT, 2.2f, { 9, 100, 100, 100 }, 9 },
	};
	for(const Row &r : rows) {
		Image image;
		ASSERT_EQ(image.create2D(2, 2, IMAGE_FORMAT_R8, 1, 0), 1);
		for(int i = 0; i < 4; i++) image.getPixels()[i] = (unsigned char)r.texels[i];
		ASSERT_EQ(image.createMipmaps(r.filter, r.gamma), 1);
		// Four one-byte texels come first, so index 4 is the only texel of level 1.
		EXPECT_EQ(image.getPixels()[4], r.expect) << r.filter << " " << r.gamma;
	}
	
	Image wide;
	ASSERT_EQ(wide.create2D(2, 2, IMAGE_FORMAT_R16, 1, 0), 1);
	// The same black and white mix as in the 8-bit row, but scaled by 65535. A result computed in
	// 8 bits and widened afterwards would miss the exact value expected below.
	const unsigned short w16[4] = { 0, 0, 65535, 65535 };
	memcpy(wide.getPixels(), w16, 8);
	ASSERT_EQ(wide.createMipmaps(IMAGE_FILTER_BOX, 2.2f), 1);
	EXPECT_EQ(((unsigned short*)wide.getPixels())[4], (int)(powf(0.5f, 1.0f / 2.2f) * 65535.0f));
	
	// four floats per texel, averaged channel by channel
	Image floats;
	ASSERT_EQ(floats.create2D(2, 2, IMAGE_FORMAT_RGBA32F, 1, 1), 1);
	// Red holds 0, 1, 2, 3 and blue 0, 2, 4, 6, so their means are 1.5 and 3, while green and
	// alpha are constant. Different values per channel would expose any mixing between them.
	for(int i = 0; i < 4; i++) floats.set2D(i % 2, i / 2, Image::Pixel((float)i, 1.0f, 2.0f * i, 8.0f));
	ASSERT_EQ(floats.createMipmaps(IMAGE_FILTER_BOX, 1.0f), 1);
	const float *f = (const float*)floats.getPixels2D(1);
	EXPECT_FLOAT_EQ(f[0], 1.5f); EXPECT_FLOAT_EQ(f[1], 1.0f); EXPECT_FLOAT_EQ(f[2], 3.0f); EXPECT_FLOAT_EQ(f[3], 8.0f);
	
	// volumes average eight texels
	Image volume;
	ASSERT_EQ(volume.create3D(2, 2, 2, IMAGE_FORMAT_R8, 1, 0), 1);
	// The values 0 to 70 add up to 280, and 280 >> 3 is 35. Averaging only the first slice would
	// give 15.
	for(int i = 0; i < 8; i++) volume.getPixels()[i] = (unsigned char)(i * 10);
	ASSERT_EQ(volume.createMipmaps(IMAGE_FILTER_BOX, 1.0f), 1);
	EXPECT_EQ(volume.getNumMipmaps(), 2);
	EXPECT_EQ(volume.getPixels()[8], 280 >> 3);
}

// Levels are stored face by face, so adding them moves every face but the first: face 1 starts at
// byte 32 before the call and at 42 afterwards (32 + 8 + 2 bytes per face).
TEST(ImageMipmaps, EveryCubeFaceGetsItsChain) {
	Image cube;
	ASSERT_EQ(cube.createCube(4, 4, IMAGE_FORMAT_RG8, 1, 0), 1);
	// Only level 0 exists here: 4 * 4 texels of two bytes are 32 bytes. A face of one value stays
	// at that value through box filtering, so a wrong byte below means that faces were mixed or
	// misplaced.
	for(int f = 0; f < 6; f++) memset(cube.getPixelsCube(f, 0), f * 30, 32);
	ASSERT_EQ(cube.createMipmaps(IMAGE_FILTER_BOX, 1.0f), 1);
	ASSERT_EQ(cube.getNumLayers(), 6);
	ASSERT_EQ(cube.getNumMipmaps(), 3);
	for(int f = 0; f < 6; f++) {
		for(int l = 0; l < 3; l++) {
			const unsigned char *p = cube.getPixelsCube(f, l);
			for(size_t i = 0; i < cube.getSize(l); i++) ASSERT_EQ(p[i], f * 30) << f << " " << l;
		}
	}
}

// One format each of the compressed, half float and packed kinds. A refusal returns 0, names the
// format in the log and leaves the single level in place.
TEST(ImageMipmaps, RefusedFormats) {
	for(int format : { IMAGE_FORMAT_DXT1, IMAGE_FORMAT_RG16F, IMAGE_FORMAT_RGB5A1 }) {
		Image image;
		ASSERT_EQ(image.create2D(4, 4, format, 1, 1), 1);
		std::string log = logOf([&] { EXPECT_EQ(image.createMipmaps(IMAGE_FILTER_BOX, 1.0f), 0); });
		EXPECT_NE(log.find(std::string("Image::createMipmaps(): can't create mipmaps for ") + Image::getFormatName(format) + " image"), std::string::npos);
		EXPECT_EQ(image.getNumMipmaps(), 1);
	}
	// An image without pixels has its own message, although its default RGBA8 format would be
	// accepted.
	Image empty;
	std::string log = logOf([&] { EXPECT_EQ(empty.createMipmaps(IMAGE_FILTER_BOX, 1.0f), 0); });
	EXPECT_NE(log.find("Image::createMipmaps(): image is not loaded"), std::string::npos);
}

/*
 */
namespace {

// face f, texel (x, y) holds (f, x, y, 255): every texel tells where it is
Image makeCube(int size) {
	Image cube;
	cube.createCube(size, size, IMAGE_FORMAT_RGBA8, 1, 0);
	// Coordinates are stored in 8-bit channels that keep only the low bits, so texels are unique
	// only for sizes up to 256.
	for(int f = 0; f < 6; f++) for(int y = 0; y < size; y++) for(int x = 0; x < size; x++) cube.setCube(x, y, f, f, x, y, 255);
	return cube;
}

}

// The cross is four faces wide and three high, so 8x8 faces give 32x24. The way back must restore
// every byte, which only works if both directions agree on cell positions and on the turning of
// faces.
TEST(ImageType, CubeToCrossAndBack) {
	Image cube = makeCube(8);
	// The copy has its own pixels, so it still holds the cube after the conversion replaces those
	// of the source.
	Image original = cube;
	ASSERT_EQ(cube.convertToType(IMAGE_2D), 1);
	EXPECT_EQ(cube.getType(), IMAGE_2D);
	EXPECT_EQ(cube.getWidth(0), 32);
	EXPECT_EQ(cube.getHeight(0), 24);
	EXPECT_EQ(cube.getNumLayers(), 1);
	// +X sits in cell (2, 1), the corners are black
	Image::Pixel p = cube.get2D(16 + 3, 8 + 5);
	EXPECT_EQ(p.i.r, 0); EXPECT_EQ(p.i.g, 3); EXPECT_EQ(p.i.b, 5);
	// Cell (3, 1) holds face 5, and its left edge is at x = 24.
	EXPECT_EQ(cube.get2D(24 + 1, 8).i.r, 5);
	// Face texels all have alpha 255, so alpha 0 shows that the corner was cleared and not filled
	// from a face.
	EXPECT_EQ(cube.get2D(0, 0).i.a, 0);
	ASSERT_EQ(cube.convertToType(IMAGE_CUBE), 1);
	EXPECT_EQ(cube.getType(), IMAGE_CUBE);
	EXPECT_EQ(imagetest::bytesOf(cube), imagetest::bytesOf(original));
}

// The proportions choose the layout: 4:3 is read as a horizontal cross with faces a quarter of the
// width, 3:4 as a vertical one with faces a third of the width. Anything else is refused.
TEST(ImageType, CrossLayouts) {
	// horizontal cross: 1024x768 gives 256x256 faces
	Image horizontal;
	ASSERT_EQ(horizontal.create2D(1024, 768, IMAGE_FORMAT_R8, 1, 1), 1);
	// Texel (1, 2) of cell (3, 1), which becomes face 5 without being turned.
	horizontal.set2D(3 * 256 + 1, 256 + 2, 99, 0, 0, 0);
	ASSERT_EQ(horizontal.convertToType(IMAGE_CUBE), 1);
	EXPECT_EQ(horizontal.getWidth(0), 256);
	EXPECT_EQ(horizontal.getCube(1, 2, 5).i.r, 99);
	
	// vertical cross: -Z comes from cell (1, 3) turned by 180 degrees
	Image vertical;
	ASSERT_EQ(vertical.create2D(12, 16, IMAGE_FORMAT_RG8, 1, 1), 1);
	// Texel (0, 1) of the bottom cell. Turning a 4x4 face by 180 degrees maps (x, y) to (3 - x, 3
	// - y), so it is expected at (3, 2).
	vertical.set2D(4 + 0, 12 + 1, 50, 60, 0, 0);
	// The top cell (1, 0) becomes face 2 and keeps its orientation, so texel (1, 2) stays at (1,
	// 2).
	vertical.set2D(4 + 1, 0 + 2, 70, 80, 0, 0);
	ASSERT_EQ(vertical.convertToType(IMAGE_CUBE), 1);
	EXPECT_EQ(vertical.getWidth(0), 4);
	EXPECT_EQ(vertical.getCube(3, 2, 5).i.r, 50);
	EXPECT_EQ(vertical.getCube(1, 2, 2).i.g, 80);
	
	Image square;
	ASSERT_EQ(square.create2D(12, 12, IMAGE_FORMAT_R8, 1, 1), 1);
	std::string log = logOf([&] { EXPECT_EQ(square.convertToType(IMAGE_CUBE), 0); });
	EXPECT_NE(log.find("Image::convertToType(): can't convert 12x12 2D image to Cube"), std::string::npos);
	EXPECT_EQ(square.getType(), IMAGE_2D);
}

// Slices, layers and a vertical strip share one memory order when there is a single level, so
// these conversions change the description and not the bytes. The strip is cut into squares as
// wide as the image: 256 / 64 = 4 slices.
TEST(ImageType, VolumesArraysAndStrips) {
	Image strip;
	ASSERT_EQ(strip.create2D(64, 256, IMAGE_FORMAT_R8, 1, 0), 1);
	imagetest::fillPattern(strip, 4);
	std::vector<unsigned char> bytes = imagetest::bytesOf(strip);
	ASSERT_EQ(strip.convertToType(IMAGE_3D), 1);
	EXPECT_EQ(strip.getWidth(0), 64); EXPECT_EQ(strip.getHeight(0), 64); EXPECT_EQ(strip.getDepth(0), 4);
	EXPECT_EQ(imagetest::bytesOf(strip), bytes);
	ASSERT_EQ(strip.convertToType(IMAGE_2D_ARRAY), 1);
	EXPECT_EQ(strip.getNumLayers(), 4);
	EXPECT_EQ(strip.getDepth(0), 1);
	EXPECT_EQ(imagetest::bytesOf(strip), bytes);
	ASSERT_EQ(strip.convertToType(IMAGE_2D), 1);
	EXPECT_EQ(strip.getHeight(0), 256);
	EXPECT_EQ(imagetest::bytesOf(strip), bytes);
	
	Image volume;
	ASSERT_EQ(volume.create3D(4, 2, 3, IMAGE_FORMAT_RGBA16, 2, 0), 1);
	imagetest::fillPattern(volume, 8);
	// Saved before the conversion, because the flat result keeps level 0 only and drops the second
	// level.
	std::vector<unsigned char> level0(volume.getPixels(), volume.getPixels() + volume.getSize(0));
	ASSERT_EQ(volume.convertToType(IMAGE_2D), 1);
	EXPECT_EQ(volume.getHeight(0), 6);
	EXPECT_EQ(volume.getNumMipmaps(), 1);
	EXPECT_EQ(imagetest::bytesOf(volume), level0);
	
	Image array;
	ASSERT_EQ(array.create2DArray(8, 8, 3, IMAGE_FORMAT_R8, 2, 0), 1);
	// Only level 0 of each layer is filled. In the source a layer takes 64 + 16 bytes, so the
	// conversion has to step over the small level to stack the layers without gaps.
	for(int l = 0; l < 3; l++) memset(array.getPixels2DArray(l, 0), l + 1, 64);
	ASSERT_EQ(array.convertToType(IMAGE_2D), 1);
	EXPECT_EQ(array.getHeight(0), 24);
	EXPECT_EQ(array.get2D(0, 0).i.r, 1);
	// The last texel of the stack: row 23 is row 7 of layer 2, which was filled with 3.
	EXPECT_EQ(array.get2D(7, 23).i.r, 3);
	
	// 100 is not a multiple of 64, so the strip cannot be cut into whole square slices.
	Image tall;
	ASSERT_EQ(tall.create2D(64, 100, IMAGE_FORMAT_R8, 1, 1), 1);
	std::string log = logOf([&] { EXPECT_EQ(tall.convertToType(IMAGE_3D), 0); });
	EXPECT_NE(log.find("Image::convertToType(): can't convert 64x100 2D image to 3D"), std::string::npos);
}

// A cube and an array of six layers have the same layout, so even compressed blocks and their
// levels pass through untouched. The second half lists pairs that are refused whatever the image
// looks like.
TEST(ImageType, CubeToArrayKeepsLevelsAndRefusedPairs) {
	Image cube;
	ASSERT_EQ(cube.createCube(4, 4, IMAGE_FORMAT_DXT1, 3, 0), 1);
	imagetest::fillPattern(cube, 6);
	std::vector<unsigned char> bytes = imagetest::bytesOf(cube);
	ASSERT_EQ(cube.convertToType(IMAGE_2D_ARRAY), 1);
	EXPECT_EQ(cube.getType(), IMAGE_2D_ARRAY);
	EXPECT_EQ(cube.getNumMipmaps(), 3);
	EXPECT_EQ(cube.getFormat(), IMAGE_FORMAT_DXT1);
	EXPECT_EQ(imagetest::bytesOf(cube), bytes);
	
	struct Row { int from, to; const char *message; };
	const Row rows[] = {
		{ IMAGE_3D, IMAGE_CUBE, "can't convert 3D to Cube" },
		{ IMAGE_2D_ARRAY, IMAGE_CUBE, "can't convert 2D_Array to Cube" },
		{ IMAGE_2D, IMAGE_2D_ARRAY, "can't convert 2D to 2D_Array" },
		{ IMAGE_2D, 9, "can't convert 2D to Unknown" },
	};
	for(const Row &r : rows) {
		Image image;
		if(r.from == IMAGE_3D) image.create3D(4, 4, 4, IMAGE_FORMAT_R8, 1, 1);
		else if(r.from == IMAGE_2D_ARRAY) image.create2DArray(4, 4, 6, IMAGE_FORMAT_R8, 1, 1);
		else image.create2D(4, 4, IMAGE_FORMAT_R8, 1, 1);
		std::string log = logOf([&] { EXPECT_EQ(image.convertToType(r.to), 0); });
		EXPECT_NE(log.find(std::string("Image::convertToType(): ") + r.message), std::string::npos) << log;
		EXPECT_EQ(image.getType(), r.from);
	}
}

TEST(ImageType, PackedAndCompressedPixelsAreOpened) {
	Image cube;
	ASSERT_EQ(cube.createCube(4, 4, IMAGE_FORMAT_RGB8, 1, 0), 1);
	// Each face has one colour, with green telling the faces apart, so compression loss stays
	// small and a swapped face is still obvious.
	for(int f = 0; f < 6; f++) for(int i = 0; i < 16; i++) cube.setCube(i % 4, i / 4, f, 255, f * 40, 0, 0);
	ASSERT_EQ(cube.compress(0), 1);
	ASSERT_EQ(cube.convertToType(IMAGE_2D), 1);
	EXPECT_EQ(cube.getFormat(), IMAGE_FORMAT_RGB8);
	// The cross cells must be cut from texels, so the blocks are decompressed first. Block
	// compression is lossy, hence the tolerances: face 0 starts at (8, 4) with green 0, face 5 at
	// (12, 4) with green 5 * 40 = 200.
	EXPECT_NEAR(cube.get2D(8, 4).i.g, 0, 4);
	EXPECT_NEAR(cube.get2D(12, 4).i.g, 200, 6);
	
	// a compressed image that cannot be opened is refused unchanged
	Image odd;
	// By shape this would split into two 6x6 slices, so the refusal comes from the decompression
	// step: 6 is not a whole number of 4-texel blocks. Format, type and bytes must all survive the
	// failure.
	ASSERT_EQ(odd.create2D(6, 12, IMAGE_FORMAT_DXT1, 1, 0), 1);
	std::vector<unsigned char> bytes = imagetest::bytesOf(odd);
	std::string log = logOf([&] { EXPECT_EQ(odd.convertToType(IMAGE_3D), 0); });
	EXPECT_NE(log.find("can't decompress 6x12 image"), std::string::npos);
	EXPECT_EQ(odd.getFormat(), IMAGE_FORMAT_DXT1);
	EXPECT_EQ(odd.getType(), IMAGE_2D);
	EXPECT_EQ(imagetest::bytesOf(odd), bytes);
	
	Image empty;
	log = logOf([&] { EXPECT_EQ(empty.convertToType(IMAGE_3D), 0); });
	EXPECT_NE(log.find("Image::convertToType(): image is not loaded"), std::string::npos);
}

// Resizing, region copy, flip, rotation, channel and filter operations.

#include "ImageTestUtil.h"

using imagetest::logOf;

/******************************************************************************\
*
* Resize
*
\******************************************************************************/

TEST(ImageResize, MatchingLevelsAreKept) {
	Image image;
	ASSERT_EQ(image.create2D(256, 256, IMAGE_FORMAT_RGBA8, 9, 0), 1);
	imagetest::fillPattern(image, 12);
	std::vector<unsigned char> tail(image.getPixels() + image.getOffset(2), image.getPixels() + image.getSize());
	Image same = image;
	ASSERT_EQ(same.resize(256, 256), 1);
	EXPECT_EQ(imagetest::bytesOf(same), imagetest::bytesOf(image));
	ASSERT_EQ(image.resize(64, 64), 1);
	EXPECT_EQ(image.getNumMipmaps(), 7);
	EXPECT_EQ(imagetest::bytesOf(image), tail);
	
	// any format and type: a compressed cube keeps its smaller levels per face
	Image cube;
	ASSERT_EQ(cube.createCube(8, 8, IMAGE_FORMAT_DXT5, 4, 0), 1);
	imagetest::fillPattern(cube, 13);
	Image before = cube;
	ASSERT_EQ(cube.resize(4, 4), 1);
	EXPECT_EQ(cube.getNumMipmaps(), 3);
	for(int f = 0; f < 6; f++) {
		EXPECT_EQ(memcmp(cube.getPixelsCube(f, 0), before.getPixelsCube(f, 1), 16 * 3), 0) << f;
	}
}

TEST(ImageResize, BilinearEnlarging) {
	Image image = imagetest::makeRGBA8(2, 2, { { 0, 0, 0, 255 }, { 100, 0, 0, 255 }, { 0, 200, 0, 255 }, { 100, 200, 40, 255 } });
	ASSERT_EQ(image.resize(3, 3), 1);
	EXPECT_EQ(image.getWidth(0), 3);
	Image::Pixel centre = image.get2D(1, 1);
	EXPECT_EQ(centre.i.r, 50); EXPECT_EQ(centre.i.g, 100); EXPECT_EQ(centre.i.b, 10); EXPECT_EQ(centre.i.a, 255);
	EXPECT_EQ(image.get2D(2, 2).i.r, 100);
	EXPECT_EQ(image.get2D(2, 2).i.b, 40);
	EXPECT_EQ(image.get2D(0, 2).i.g, 200);
	EXPECT_EQ(image.get2D(1, 0).i.r, 50);
}

TEST(ImageResize, AreaAveragesWhenShrinking) {
	Image image;
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_R8, 1, 0), 1);
	for(int i = 0; i < 16; i++) image.getPixels()[i] = (unsigned char)(i * 10);
	ASSERT_EQ(image.resize(2, 2), 1);
	const unsigned char *p = image.getPixels();
	// first texel: the 3x3 at the top left; last column: the remaining column
	EXPECT_EQ(p[0], (0 + 10 + 20 + 40 + 50 + 60 + 80 + 90 + 100) / 9);
	EXPECT_EQ(p[1], (30 + 70 + 110) / 3);
	EXPECT_EQ(p[2], (120 + 130 + 140) / 3);
	EXPECT_EQ(p[3], 150);
	
	// a single target row or column averages the whole source
	Image wide;
	ASSERT_EQ(wide.create2D(6, 4, IMAGE_FORMAT_RG16, 1, 0), 1);
	for(int i = 0; i < 24; i++) wide.set2D(i % 6, i / 6, i * 1000, 7, 0, 0);
	ASSERT_EQ(wide.resize(1, 1), 1);
	EXPECT_EQ(wide.get2D(0, 0).i.r, 11500);
	EXPECT_EQ(wide.get2D(0, 0).i.g, 7);
}

TEST(ImageResize, CubesResampleEachFace) {
	Image cube;
	ASSERT_EQ(cube.createCube(2, 2, IMAGE_FORMAT_R8, 1, 0), 1);
	for(int f = 0; f < 6; f++) memset(cube.getPixelsCube(f, 0), f * 20, 4);
	ASSERT_EQ(cube.resize(5, 5), 1);
	for(int f = 0; f < 6; f++) EXPECT_EQ(cube.getCube(2, 3, f).i.r, f * 20);
}

TEST(ImageResize, Refusals) {
	struct Row { int type; int format; const char *name; };
	const Row rows[] = {
		{ IMAGE_2D, IMAGE_FORMAT_RGBA32F, "RGBA32F" },
		{ IMAGE_2D, IMAGE_FORMAT_RGBA16F, "RGBA16F" },
		{ IMAGE_2D, IMAGE_FORMAT_DXT1, "DXT1" },
		{ IMAGE_3D, IMAGE_FORMAT_RGBA8, "3D" },
		{ IMAGE_2D_ARRAY, IMAGE_FORMAT_R8, "2D_Array" },
	};
	for(const Row &r : rows) {
		Image image;
		if(r.type == IMAGE_3D) image.create3D(4, 4, 4, r.format, 1, 1);
		else if(r.type == IMAGE_2D_ARRAY) image.create2DArray(4, 4, 2, r.format, 1, 1);
		else image.create2D(4, 4, r.format, 1, 1);
		std::string log = logOf([&] { EXPECT_EQ(image.resize(3, 5), 0); });
		EXPECT_NE(log.find(std::string("Image::resize(): can't resize ") + r.name + " image"), std::string::npos) << log;
		EXPECT_EQ(image.getWidth(0), 4);
	}
	Image image;
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_R8, 1, 1), 1);
	std::string log = logOf([&] { EXPECT_EQ(image.resize(0, 4), 0); EXPECT_EQ(image.resize(-3, -3), 0); });
	EXPECT_NE(log.find("Image::resize(): bad size 0x4"), std::string::npos);
	Image empty;
	log = logOf([&] { EXPECT_EQ(empty.resize(2, 2), 0); });
	EXPECT_NE(log.find("Image::resize(): image is not loaded"), std::string::npos);
}

/******************************************************************************\
*
* Region copy
*
\******************************************************************************/

TEST(ImageCopy, RectanglesBetweenImages) {
	Image dest;
	ASSERT_EQ(dest.create2D(8, 8, IMAGE_FORMAT_RGBA8, 1, 1), 1);
	Image src;
	ASSERT_EQ(src.create2D(6, 6, IMAGE_FORMAT_RG8, 1, 0), 1);
	for(int i = 0; i < 36; i++) src.set2D(i % 6, i / 6, i, 100 + i, 0, 0);
	ASSERT_EQ(dest.copy(src, 3, 2, 1, 1, 4, 4), 1);
	Image::Pixel p = dest.get2D(3, 2);
	EXPECT_EQ(p.i.r, 7); EXPECT_EQ(p.i.g, 107); EXPECT_EQ(p.i.b, 0); EXPECT_EQ(p.i.a, 255);
	EXPECT_EQ(dest.get2D(6, 5).i.r, 4 * 6 + 4);
	EXPECT_EQ(dest.get2D(7, 5).i.a, 0);
	EXPECT_EQ(dest.get2D(3, 6).i.a, 0);
	EXPECT_EQ(src.getFormat(), IMAGE_FORMAT_RG8);
	
	// nothing to copy
	std::vector<unsigned char> before = imagetest::bytesOf(dest);
	EXPECT_EQ(dest.copy(src, 0, 0, 0, 0, 4, 0), 1);
	EXPECT_EQ(dest.copy(src, 0, 0, 0, 0, -4, 4), 1);
	EXPECT_EQ(imagetest::bytesOf(dest), before);
}

TEST(ImageCopy, RectanglesOutsideEitherImageAreClipped) {
	Image dest;
	ASSERT_EQ(dest.create2D(4, 4, IMAGE_FORMAT_R8, 1, 1), 1);
	Image src;
	ASSERT_EQ(src.create2D(4, 4, IMAGE_FORMAT_R8, 1, 0), 1);
	for(int i = 0; i < 16; i++) src.getPixels()[i] = (unsigned char)(i + 1);
	struct Row { int x, y, sx, sy, w, h; std::vector<int> expect; };
	const Row rows[] = {
		// past the right and bottom of the destination
		{ 2, 3, 0, 0, 10, 10, { 0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,1,2 } },
		// a negative destination shifts into the source
		{ -1, -2, 0, 0, 3, 4, { 10,11,0,0, 14,15,0,0, 0,0,0,0, 0,0,0,0 } },
		// a negative source shifts the destination
		{ 0, 0, -3, 0, 4, 1, { 0,0,0,1, 0,0,0,0, 0,0,0,0, 0,0,0,0 } },
		// past the source's edge
		{ 0, 0, 3, 3, 4, 4, { 16,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,0 } },
		// entirely outside: nothing is written
		{ 9, 0, 0, 0, 4, 4, std::vector<int>(16, 0) },
		{ 0, 0, -2147483647 - 1, 0, 2147483647, 4, std::vector<int>(16, 0) },
		{ 2147483647, 2147483647, 0, 0, 2147483647, 2147483647, std::vector<int>(16, 0) },
	};
	for(const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y) + " from " + std::to_string(r.sx) + "," + std::to_string(r.sy));
		memset(dest.getPixels(), 0, 16);
		ASSERT_EQ(dest.copy(src, r.x, r.y, r.sx, r.sy, r.w, r.h), 1);
		for(int i = 0; i < 16; i++) EXPECT_EQ(dest.getPixels()[i], r.expect[i]) << i;
	}
}

TEST(ImageCopy, OverlappingCopyWithinOneImage) {
	Image image;
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_R8, 1, 0), 1);
	for(int i = 0; i < 16; i++) image.getPixels()[i] = (unsigned char)i;
	ASSERT_EQ(image.copy(image, 1, 1, 0, 0, 3, 3), 1);
	const unsigned char expect[16] = { 0,1,2,3, 4,0,1,2, 8,4,5,6, 12,8,9,10 };
	EXPECT_EQ(memcmp(image.getPixels(), expect, 16), 0);
}

TEST(ImageCopy, CompressedImagesMoveBlocks) {
	Image dest;
	ASSERT_EQ(dest.create2D(8, 8, IMAGE_FORMAT_DXT1, 1, 1), 1);
	Image src;
	ASSERT_EQ(src.create2D(8, 8, IMAGE_FORMAT_DXT1, 1, 0), 1);
	imagetest::fillPattern(src, 21);
	ASSERT_EQ(dest.copy(src, 4, 0, 0, 4, 4, 4), 1);
	EXPECT_EQ(memcmp(dest.getPixels() + 8, src.getPixels() + 16, 8), 0);
	EXPECT_EQ(std::vector<unsigned char>(dest.getPixels(), dest.getPixels() + 8), std::vector<unsigned char>(8, 0));
	// clipped on the block grid
	ASSERT_EQ(dest.copy(src, 4, 4, 0, 0, 8, 8), 1);
	EXPECT_EQ(memcmp(dest.getPixels() + 24, src.getPixels(), 8), 0);
	
	struct Row { int x, y, sx, sy, w, h; const char *message; };
	const Row rows[] = {
		{ 2, 4, 0, 0, 4, 4, "Image::copy(): bad destination coordinates 2x4" },
		{ 0, 0, 4, 1, 4, 4, "Image::copy(): bad source coordinates 4x1" },
		{ 0, 0, 0, 0, 4, 6, "Image::copy(): bad copy coordinates 4x6" },
	};
	for(const Row &r : rows) {
		std::vector<unsigned char> before = imagetest::bytesOf(dest);
		std::string log = logOf([&] { EXPECT_EQ(dest.copy(src, r.x, r.y, r.sx, r.sy, r.w, r.h), 0); });
		EXPECT_NE(log.find(r.message), std::string::npos) << log;
		EXPECT_EQ(imagetest::bytesOf(dest), before);
	}
	
	// a raw source is compressed on the way
	Image raw;
	ASSERT_EQ(raw.create2D(4, 4, IMAGE_FORMAT_RGB8, 1, 0), 1);
	for(int i = 0; i < 16; i++) raw.set2D(i % 4, i / 4, 200, 100, 50, 0);
	ASSERT_EQ(dest.copy(raw, 0, 0, 0, 0, 4, 4), 1);
	EXPECT_EQ(dest.getPixels()[0] | (dest.getPixels()[1] << 8), 0xcb26);
}

TEST(ImageCopy, Refusals) {
	Image dest;
	ASSERT_EQ(dest.create2D(4, 4, IMAGE_FORMAT_RGBA8, 1, 1), 1);
	Image halves;
	ASSERT_EQ(halves.create2D(4, 4, IMAGE_FORMAT_RGBA16F, 1, 1), 1);
	std::string log = logOf([&] { EXPECT_EQ(dest.copy(halves, 0, 0, 0, 0, 4, 4), 0); });
	EXPECT_NE(log.find("Image::copy(): can't copy RGBA16F image into RGBA8"), std::string::npos) << log;
	Image empty;
	log = logOf([&] { EXPECT_EQ(dest.copy(empty, 0, 0, 0, 0, 1, 1), 0); EXPECT_EQ(empty.copy(dest, 0, 0, 0, 0, 1, 1), 0); });
	EXPECT_NE(log.find("Image::copy(): image is not loaded"), std::string::npos);
}

/******************************************************************************\
*
* Flip and rotation
*
\******************************************************************************/

namespace {

// texel (x, y) of a w x h R16 image holds y * 100 + x
Image makeGrid(int w, int h) {
	Image image;
	image.create2D(w, h, IMAGE_FORMAT_R16, 1, 0);
	for(int y = 0; y < h; y++) for(int x = 0; x < w; x++) image.set2D(x, y, y * 100 + x, 0, 0, 0);
	return image;
}

std::vector<int> rowsOf(const Image &image) {
	std::vector<int> ret;
	for(int y = 0; y < image.getHeight(0); y++) for(int x = 0; x < image.getWidth(0); x++) ret.push_back(image.get2D(x, y).i.r);
	return ret;
}

}

TEST(ImageFlip, FlipsRows) {
	Image image = makeGrid(3, 3);
	ASSERT_EQ(image.flip(), 1);
	EXPECT_EQ(rowsOf(image), (std::vector<int>{ 200, 201, 202, 100, 101, 102, 0, 1, 2 }));
	
	Image row;
	ASSERT_EQ(row.create2D(4, 1, IMAGE_FORMAT_RGBA32F, 3, 0), 1);
	imagetest::fillPattern(row, 3);
	std::vector<unsigned char> level0(row.getPixels(), row.getPixels() + row.getSize(0));
	ASSERT_EQ(row.flip(), 1);
	EXPECT_EQ(row.getNumMipmaps(), 1);
	EXPECT_EQ(imagetest::bytesOf(row), level0);
	
	Image cube;
	ASSERT_EQ(cube.createCube(4, 4, IMAGE_FORMAT_DXT1, 1, 1), 1);
	std::string log = logOf([&] { EXPECT_EQ(cube.flip(), 0); });
	EXPECT_NE(log.find("Image::flip(): can't flip Cube image"), std::string::npos);
	Image dxt;
	ASSERT_EQ(dxt.create2D(4, 4, IMAGE_FORMAT_DXT1, 1, 1), 1);
	log = logOf([&] { EXPECT_EQ(dxt.flip(), 0); });
	EXPECT_NE(log.find("Image::flip(): can't flip DXT1 image"), std::string::npos);
}

TEST(ImageFlip, QuarterTurns) {
	struct Row { int turns; int w, h; std::vector<int> rows; };
	const Row rows[] = {
		{ 1, 2, 3, { 100, 0, 101, 1, 102, 2 } },
		{ 5, 2, 3, { 100, 0, 101, 1, 102, 2 } },
		{ -1, 2, 3, { 2, 102, 1, 101, 0, 100 } },
		{ 3, 2, 3, { 2, 102, 1, 101, 0, 100 } },
		{ -3, 2, 3, { 100, 0, 101, 1, 102, 2 } },
		{ 2, 3, 2, { 102, 101, 100, 2, 1, 0 } },
		{ -2, 3, 2, { 102, 101, 100, 2, 1, 0 } },
		{ 0, 3, 2, { 0, 1, 2, 100, 101, 102 } },
		{ 4, 3, 2, { 0, 1, 2, 100, 101, 102 } },
	};
	for(const Row &r : rows) {
		SCOPED_TRACE(r.turns);
		Image image = makeGrid(3, 2);
		ASSERT_EQ(image.rotate(r.turns), 1);
		EXPECT_EQ(image.getWidth(0), r.w);
		EXPECT_EQ(image.getHeight(0), r.h);
		EXPECT_EQ(rowsOf(image), r.rows);
	}
	
	for(int format : { IMAGE_FORMAT_DXT1, IMAGE_FORMAT_RGB10A2 }) {
		Image image;
		ASSERT_EQ(image.create2D(4, 4, format, 1, 1), 1);
		std::string log = logOf([&] { EXPECT_EQ(image.rotate(1), 0); });
		EXPECT_NE(log.find(std::string("Image::rotate(): can't rotate ") + Image::getFormatName(format) + " image"), std::string::npos);
	}
	Image volume;
	ASSERT_EQ(volume.create3D(4, 4, 4, IMAGE_FORMAT_R8, 1, 1), 1);
	std::string log = logOf([&] { EXPECT_EQ(volume.rotate(1), 0); });
	EXPECT_NE(log.find("Image::rotate(): can't rotate 3D image"), std::string::npos);
	Image empty;
	log = logOf([&] { EXPECT_EQ(empty.rotate(1), 0); EXPECT_EQ(empty.flip(), 0); });
	EXPECT_NE(log.find("Image::rotate(): image is not loaded"), std::string::npos);
	EXPECT_NE(log.find("Image::flip(): image is not loaded"), std::string::npos);
}

namespace {

// every texel of face f holds (f, x, y): lookups tell which texel they hit
Image makeLabelledCube(int size) {
	Image cube;
	cube.createCube(size, size, IMAGE_FORMAT_RGBA8, 1, 0);
	for(int f = 0; f < 6; f++) for(int y = 0; y < size; y++) for(int x = 0; x < size; x++) cube.setCube(x, y, f, f, x, y, 255);
	return cube;
}

}

TEST(ImageFlip, CubeRotationExchangesAxes) {
	Image cube = makeLabelledCube(4);
	Image original = cube;
	ASSERT_EQ(cube.rotate(1), 1);
	// the new +X face is the old +Y face turned by 180 degrees
	EXPECT_EQ(cube.getCube(0, 0, 0).i.r, 2);
	EXPECT_EQ(cube.getCube(0, 0, 0).i.g, 3);
	EXPECT_EQ(cube.getCube(0, 0, 0).i.b, 3);
	
	// a lookup in (x, y, z) of the turned cube sees the old cube in (z, x, y);
	// directions through texel centres avoid filtering across texels
	const float offsets[4] = { -0.75f, -0.25f, 0.25f, 0.75f };
	for(int axis = 0; axis < 3; axis++) {
		for(float sign : { 1.0f, -1.0f }) {
			for(float a : offsets) {
				for(float b : offsets) {
					float d[3];
					d[axis] = sign;
					d[(axis + 1) % 3] = a;
					d[(axis + 2) % 3] = b;
					float old_d[3] = { d[2], d[0], d[1] };
					Image::Pixel now = cube.getCube(d), then = original.getCube(old_d);
					ASSERT_EQ(now.i.r, then.i.r) << axis << " " << sign << " " << a << " " << b;
					ASSERT_EQ(now.i.g, then.i.g);
					ASSERT_EQ(now.i.b, then.i.b);
				}
			}
		}
	}
	
	ASSERT_EQ(cube.rotate(-1), 1);
	EXPECT_EQ(imagetest::bytesOf(cube), imagetest::bytesOf(original));
	ASSERT_EQ(cube.rotate(3), 1);
	EXPECT_EQ(imagetest::bytesOf(cube), imagetest::bytesOf(original));
	ASSERT_EQ(cube.rotate(-2), 1);
	ASSERT_EQ(cube.rotate(-1), 1);
	EXPECT_EQ(imagetest::bytesOf(cube), imagetest::bytesOf(original));
	
	Image flat;
	ASSERT_EQ(flat.createCube(4, 2, IMAGE_FORMAT_R8, 1, 1), 1);
	std::string log = logOf([&] { EXPECT_EQ(flat.rotate(1), 0); });
	EXPECT_NE(log.find("Image::rotate(): can't rotate 4x2 Cube image"), std::string::npos);
}

/******************************************************************************\
*
* Channels and filters
*
\******************************************************************************/

TEST(ImageFilter, ChannelOperations) {
	Image rgb;
	ASSERT_EQ(rgb.create2D(2, 1, IMAGE_FORMAT_RGB8, 1, 0), 1);
	rgb.set2D(0, 0, 1, 2, 3, 0);
	rgb.set2D(1, 0, 4, 5, 6, 0);
	ASSERT_EQ(rgb.swap(0, 2), 1);
	EXPECT_EQ(rgb.get2D(1, 0).i.r, 6);
	EXPECT_EQ(rgb.get2D(1, 0).i.b, 4);
	std::string log = logOf([&] { EXPECT_EQ(rgb.swap(0, 3), 0); });
	EXPECT_NE(log.find("Image::swap(): can't swap 0 and 3 channels in RGB8 image"), std::string::npos);
	
	Image rgba;
	ASSERT_EQ(rgba.create2D(4, 4, IMAGE_FORMAT_RGBA8, 3, 1), 1);
	ASSERT_EQ(rgba.set(3, 255), 1);
	for(size_t i = 3; i < rgba.getSize(); i += 4) ASSERT_EQ(rgba.getPixels()[i], 255) << i;
	
	Image floats;
	ASSERT_EQ(floats.create2D(2, 2, IMAGE_FORMAT_RGBA32F, 1, 1), 1);
	ASSERT_EQ(floats.set(3, 0x3f800000), 1);
	EXPECT_FLOAT_EQ(floats.get2D(1, 1).f.a, 1.0f);
	EXPECT_FLOAT_EQ(floats.get2D(1, 1).f.r, 0.0f);
	
	Image wide;
	ASSERT_EQ(wide.create2D(1, 1, IMAGE_FORMAT_RGB16, 1, 1), 1);
	wide.set2D(0, 0, 40000, 2, 3, 0);
	ASSERT_EQ(wide.copy(2, 0), 1);
	EXPECT_EQ(wide.get2D(0, 0).i.b, 40000);
	log = logOf([&] { EXPECT_EQ(wide.copy(3, 0), 0); EXPECT_EQ(wide.set(-1, 0), 0); });
	EXPECT_NE(log.find("Image::copy(): can't copy 3 channel from 0 channel in RGB16 image"), std::string::npos);
	EXPECT_NE(log.find("Image::set(): can't set -1 channel in RGB16 image"), std::string::npos);
	
	// packed formats swap the bytes of a pixel; ATI2 swaps its halves
	Image packed;
	ASSERT_EQ(packed.create2D(1, 1, IMAGE_FORMAT_R5G6B5, 1, 1), 1);
	packed.getPixels()[0] = 0x12; packed.getPixels()[1] = 0x34;
	ASSERT_EQ(packed.swap(0, 1), 1);
	EXPECT_EQ(packed.getPixels()[0], 0x34);
	Image ati2;
	ASSERT_EQ(ati2.create2D(4, 4, IMAGE_FORMAT_ATI2, 1, 0), 1);
	imagetest::fillPattern(ati2, 2);
	std::vector<unsigned char> before = imagetest::bytesOf(ati2);
	ASSERT_EQ(ati2.swap(1, 0), 1);
	EXPECT_EQ(memcmp(ati2.getPixels(), before.data() + 8, 8), 0);
	EXPECT_EQ(memcmp(ati2.getPixels() + 8, before.data(), 8), 0);
	Image ten;
	ASSERT_EQ(ten.create2D(1, 1, IMAGE_FORMAT_RGB10A2, 1, 1), 1);
	EXPECT_EQ(ten.swap(0, 3), 1);
	
	struct Row { int format; const char *message; };
	const Row rows[] = {
		{ IMAGE_FORMAT_DXT1, "Image::swap(): can't swap DXT1 image" },
		{ IMAGE_FORMAT_DXT5, "Image::set(): can't set channel in DXT5 image" },
		{ IMAGE_FORMAT_RGBA4, "Image::copy(): can't copy channel in RGBA4 image" },
	};
	for(const Row &r : rows) {
		Image image;
		ASSERT_EQ(image.create2D(4, 4, r.format, 1, 1), 1);
		log = logOf([&] { image.swap(0, 1); image.set(0, 1); image.copy(0, 1); });
		EXPECT_NE(log.find(r.message), std::string::npos) << log;
		EXPECT_EQ(imagetest::bytesOf(image), std::vector<unsigned char>(image.getSize(), 0));
	}
	Image empty;
	log = logOf([&] { empty.swap(0, 1); empty.set(0, 1); empty.copy(0, 1); });
	EXPECT_NE(log.find("Image::swap(): image is not loaded"), std::string::npos);
	EXPECT_NE(log.find("Image::set(): image is not loaded"), std::string::npos);
	EXPECT_NE(log.find("Image::copy(): image is not loaded"), std::string::npos);
}

TEST(ImageFilter, Blur) {
	Image image;
	ASSERT_EQ(image.create2D(5, 5, IMAGE_FORMAT_R8, 2, 1), 1);
	image.set2D(2, 2, 255, 0, 0, 0);
	Image zero = image;
	ASSERT_EQ(zero.blur(0), 1);
	EXPECT_EQ(zero.getNumMipmaps(), 1);
	EXPECT_EQ(std::vector<unsigned char>(zero.getPixels(), zero.getPixels() + 25), std::vector<unsigned char>(image.getPixels(), image.getPixels() + 25));
	ASSERT_EQ(image.blur(1), 1);
	for(int y = 0; y < 5; y++) {
		for(int x = 0; x < 5; x++) {
			int inside = (x >= 1 && x <= 3 && y >= 1 && y <= 3);
			EXPECT_EQ(image.get2D(x, y).i.r, inside ? 28 : 0) << x << " " << y;
		}
	}
	
	// edges repeat; a radius beyond the image is well defined
	Image wide;
	ASSERT_EQ(wide.create2D(3, 1, IMAGE_FORMAT_RG16, 1, 1), 1);
	wide.set2D(0, 0, 3000, 60000, 0, 0);
	ASSERT_EQ(wide.blur(1), 1);
	EXPECT_EQ(wide.get2D(0, 0).i.r, 2000);
	EXPECT_EQ(wide.get2D(1, 0).i.r, 1000);
	EXPECT_EQ(wide.get2D(2, 0).i.g, 0);
	Image far;
	ASSERT_EQ(far.create2D(2, 2, IMAGE_FORMAT_R8, 1, 1), 1);
	far.set2D(0, 0, 255, 0, 0, 0);
	ASSERT_EQ(far.blur(1000000000), 1);
	EXPECT_EQ(far.get2D(0, 0).i.r, 63);
	
	struct Row { int type; int format; const char *name; };
	const Row rows[] = { { IMAGE_2D, IMAGE_FORMAT_R32F, "R32F" }, { IMAGE_2D, IMAGE_FORMAT_DXT1, "DXT1" }, { IMAGE_CUBE, IMAGE_FORMAT_R8, "Cube" } };
	for(const Row &r : rows) {
		Image refused;
		if(r.type == IMAGE_CUBE) refused.createCube(4, 4, r.format, 1, 1);
		else refused.create2D(4, 4, r.format, 1, 1);
		std::string log = logOf([&] { EXPECT_EQ(refused.blur(1), 0); });
		EXPECT_NE(log.find(std::string("Image::blur(): can't blur ") + r.name + " image"), std::string::npos);
	}
	std::string log = logOf([&] { EXPECT_EQ(far.blur(-1), 0); });
	EXPECT_NE(log.find("Image::blur(): bad radius -1"), std::string::npos);
}

TEST(ImageFilter, Extrude) {
	Image image = imagetest::makeRGBA8(3, 1, { { 255, 0, 0, 255 }, { 0, 0, 0, 0 }, { 0, 0, 255, 255 } });
	ASSERT_EQ(image.extrude(1), 1);
	Image::Pixel p = image.get2D(1, 0);
	EXPECT_EQ(p.i.r, 127); EXPECT_EQ(p.i.g, 0); EXPECT_EQ(p.i.b, 127); EXPECT_EQ(p.i.a, 255);
	EXPECT_EQ(image.get2D(0, 0).i.r, 255);
	
	// colour grows one texel per pass
	Image strip = imagetest::makeRGBA8(4, 1, { { 0, 200, 0, 255 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } });
	Image once = strip;
	ASSERT_EQ(once.extrude(1), 1);
	EXPECT_EQ(once.get2D(2, 0).i.a, 0);
	ASSERT_EQ(strip.extrude(2), 1);
	EXPECT_EQ(strip.get2D(2, 0).i.g, 200);
	EXPECT_EQ(strip.get2D(2, 0).i.a, 255);
	
	// partial alphas never push a colour past the channel's range
	Image partial = imagetest::makeRGBA8(3, 1, { { 200, 200, 200, 255 }, { 0, 0, 0, 0 }, { 200, 10, 200, 45 } });
	ASSERT_EQ(partial.extrude(1), 1);
	p = partial.get2D(1, 0);
	EXPECT_EQ(p.i.r, 255); EXPECT_EQ(p.i.g, 178); EXPECT_EQ(p.i.a, 255);
	Image faint = imagetest::makeRGBA8(2, 1, { { 90, 30, 0, 10 }, { 0, 0, 0, 0 } });
	ASSERT_EQ(faint.extrude(1), 1);
	EXPECT_EQ(faint.get2D(1, 0).i.r, 255);
	EXPECT_EQ(faint.get2D(1, 0).i.g, 255);
	
	Image wide;
	ASSERT_EQ(wide.create2D(2, 1, IMAGE_FORMAT_RGBA16, 3, 1), 1);
	wide.set2D(0, 0, 1000, 2000, 3000, 65535);
	ASSERT_EQ(wide.extrude(0), 1);
	EXPECT_EQ(wide.getNumMipmaps(), 1);
	EXPECT_EQ(wide.get2D(1, 0).i.a, 0);
	ASSERT_EQ(wide.extrude(3), 1);
	EXPECT_EQ(wide.get2D(1, 0).i.g, 2000);
	EXPECT_EQ(wide.get2D(1, 0).i.a, 65535);
	
	Image rgb;
	ASSERT_EQ(rgb.create2D(2, 2, IMAGE_FORMAT_RGB8, 1, 1), 1);
	std::string log = logOf([&] { EXPECT_EQ(rgb.extrude(1), 0); });
	EXPECT_NE(log.find("Image::extrude(): can't extrude RGB8 image"), std::string::npos);
	Image cube;
	ASSERT_EQ(cube.createCube(2, 2, IMAGE_FORMAT_RGBA8, 1, 1), 1);
	log = logOf([&] { EXPECT_EQ(cube.extrude(1), 0); });
	EXPECT_NE(log.find("Image::extrude(): can't extrude Cube image"), std::string::npos);
}

TEST(ImageFilter, Normalize) {
	Image rgb;
	ASSERT_EQ(rgb.create2D(1, 1, IMAGE_FORMAT_RGB8, 1, 1), 1);
	rgb.set2D(0, 0, 255, 255, 255, 0);
	ASSERT_EQ(rgb.normalize(), 1);
	Image::Pixel p = rgb.get2D(0, 0);
	EXPECT_EQ(p.i.r, 201); EXPECT_EQ(p.i.g, 201); EXPECT_EQ(p.i.b, 201);
	
	Image rgba16;
	ASSERT_EQ(rgba16.create2D(1, 1, IMAGE_FORMAT_RGBA16, 1, 1), 1);
	rgba16.set2D(0, 0, 65535, 32767, 32767, 1234);
	ASSERT_EQ(rgba16.normalize(), 1);
	EXPECT_EQ(rgba16.get2D(0, 0).i.r, 65535);
	EXPECT_EQ(rgba16.get2D(0, 0).i.a, 1234);
	
	Image rg;
	ASSERT_EQ(rg.create2D(2, 1, IMAGE_FORMAT_RG8, 1, 1), 1);
	rg.set2D(0, 0, 128, 128, 0, 0);
	rg.set2D(1, 0, 255, 0, 0, 0);
	ASSERT_EQ(rg.normalize(), 1);
	EXPECT_EQ(rg.getFormat(), IMAGE_FORMAT_RGB8);
	EXPECT_EQ(rg.get2D(0, 0).i.b, 254);
	EXPECT_EQ(rg.get2D(1, 0).i.b, 127);
	
	Image rg16;
	ASSERT_EQ(rg16.create2D(1, 1, IMAGE_FORMAT_RG16, 1, 1), 1);
	rg16.set2D(0, 0, 65535, 65535, 0, 0);
	ASSERT_EQ(rg16.normalize(), 1);
	EXPECT_EQ(rg16.getFormat(), IMAGE_FORMAT_RGB16);
	EXPECT_EQ(rg16.get2D(0, 0).i.b, 0x7fff);
	
	// DXT5 normal maps carry x in alpha and y in green
	Image dxt5;
	ASSERT_EQ(dxt5.create2D(4, 4, IMAGE_FORMAT_RGBA8, 1, 1), 1);
	for(int i = 0; i < 16; i++) dxt5.set2D(i % 4, i / 4, 0, 128, 0, 128);
	ASSERT_EQ(dxt5.compress(IMAGE_FORMAT_DXT5), 1);
	ASSERT_EQ(dxt5.normalize(), 1);
	EXPECT_EQ(dxt5.getFormat(), IMAGE_FORMAT_RGB8);
	p = dxt5.get2D(1, 1);
	EXPECT_NEAR(p.i.r, 128, 2); EXPECT_NEAR(p.i.g, 128, 2); EXPECT_NEAR(p.i.b, 254, 1);
	
	Image r8;
	ASSERT_EQ(r8.create2D(1, 1, IMAGE_FORMAT_R8, 1, 1), 1);
	std::string log = logOf([&] { EXPECT_EQ(r8.normalize(), 0); });
	EXPECT_NE(log.find("Image::normalize(): can't normalize R8 image"), std::string::npos);
	EXPECT_EQ(r8.getFormat(), IMAGE_FORMAT_R8);
}

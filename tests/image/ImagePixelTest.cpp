// Texel access and filtered lookups.

#include "ImageTestUtil.h"

#include "math/Half.h"

using imagetest::logOf;

// Coordinates are taken as unsigned and reduced modulo the size. For powers of two this tiles in
// both directions: -1 becomes 4294967295, and modulo 4 that is 3, the last texel.
TEST(ImagePixel, NegativeCoordinatesWrapAsUnsigned) {
	Image image;
	ASSERT_EQ(image.create2D(4, 1, IMAGE_FORMAT_R8, 1, 1), 1);
	for(int x = 0; x < 4; x++) image.set2D(x, 0, 10 + x, 0, 0, 0);
	EXPECT_EQ(image.get2D(-1, 0).i.r, 13);
	EXPECT_EQ(image.get2D(5, 0).i.r, 11);
	
	// The wrap is not a true tiling for other sizes, so -1 lands on the first texel here instead
	// of the last.
	Image odd;
	ASSERT_EQ(odd.create2D(3, 1, IMAGE_FORMAT_R8, 1, 1), 1);
	for(int x = 0; x < 3; x++) odd.set2D(x, 0, 20 + x, 0, 0, 0);
	// 4294967295 mod 3 is 0
	EXPECT_EQ(odd.get2D(-1, 0).i.r, 20);
}

// Channels the format lacks read as 0 for colour and as full for alpha, in the units of the
// format: 255, 65535, the half bits 0x3c00 or 1.0f.
TEST(ImagePixel, ReadsFillMissingChannels) {
	Image rg8;
	ASSERT_EQ(rg8.create2D(2, 2, IMAGE_FORMAT_RG8, 1, 1), 1);
	// The blue and alpha values are dropped on writing, so the read below returns the fill values,
	// not 30 and 40.
	rg8.set2D(1, 1, 10, 20, 30, 40);
	Image::Pixel p = rg8.get2D(1, 1);
	EXPECT_EQ(p.i.r, 10); EXPECT_EQ(p.i.g, 20); EXPECT_EQ(p.i.b, 0); EXPECT_EQ(p.i.a, 255);
	
	Image r16f;
	ASSERT_EQ(r16f.create2D(1, 1, IMAGE_FORMAT_R16F, 1, 1), 1);
	// The integer form carries raw half bits: 0x4000 encodes 2.0 and comes back unconverted.
	r16f.set2D(0, 0, 0x4000, 0, 0, 0);
	p = r16f.get2D(0, 0);
	EXPECT_EQ(p.i.r, 0x4000); EXPECT_EQ(p.i.a, 0x3c00);
	
	Image rgb32f;
	ASSERT_EQ(rgb32f.create2D(1, 1, IMAGE_FORMAT_RGB32F, 1, 1), 1);
	rgb32f.set2D(0, 0, Image::Pixel(0.5f, -2.0f, 3.0f, 9.0f));
	p = rgb32f.get2D(0, 0);
	EXPECT_FLOAT_EQ(p.f.r, 0.5f); EXPECT_FLOAT_EQ(p.f.g, -2.0f); EXPECT_FLOAT_EQ(p.f.b, 3.0f); EXPECT_FLOAT_EQ(p.f.a, 1.0f);
	
	Image rgb16;
	ASSERT_EQ(rgb16.create2D(1, 1, IMAGE_FORMAT_RGB16, 1, 1), 1);
	EXPECT_EQ(rgb16.get2D(0, 0).i.a, 65535);
}

// Integer writes are cut to the channel width, not clamped: 300 becomes 300 - 256 = 44 and 70000
// becomes 4464.
TEST(ImagePixel, WritesKeepLowBitsAndBitPatterns) {
	Image r8;
	ASSERT_EQ(r8.create2D(2, 2, IMAGE_FORMAT_R8, 1, 1), 1);
	r8.set2D(1, 0, 300, 0, 0, 0);
	EXPECT_EQ(r8.getPixels()[1], 44);
	
	Image rgba16;
	ASSERT_EQ(rgba16.create2D(1, 1, IMAGE_FORMAT_RGBA16, 1, 1), 1);
	rgba16.set2D(0, 0, 70000, 1, 2, 3);
	EXPECT_EQ(((unsigned short*)rgba16.getPixels())[0], 70000 - 65536);
	
	// the integer form stores its words bit for bit in float formats
	Image r32f;
	ASSERT_EQ(r32f.create2D(1, 1, IMAGE_FORMAT_R32F, 1, 1), 1);
	r32f.set2D(0, 0, 0x3f800000, 0, 0, 0);
	EXPECT_FLOAT_EQ(((float*)r32f.getPixels())[0], 1.0f);
}

TEST(ImagePixel, LayersAndSlicesAddress) {
	Image cube;
	ASSERT_EQ(cube.createCube(2, 2, IMAGE_FORMAT_R8, 2, 1), 1);
	cube.setCube(1, 1, 4, 77, 0, 0, 0);
	// layer size 5 texels (2x2 + 1x1): face 4, texel (1, 1) lies at 4 * 5 + 3
	EXPECT_EQ(cube.getPixels()[23], 77);
	EXPECT_EQ(cube.getCube(1, 1, 4).i.r, 77);
	
	Image array;
	ASSERT_EQ(array.create2DArray(2, 2, 3, IMAGE_FORMAT_RG8, 1, 1), 1);
	array.set2DArray(0, 1, 2, 5, 6, 0, 0);
	// Layer 2 begins after 2 * 4 texels, texel (0, 1) is the third of its layer, and green is the
	// second of two bytes: index 21.
	EXPECT_EQ(array.getPixels()[(2 * 4 + 2) * 2 + 1], 6);
	EXPECT_EQ(array.get2DArray(0, 1, 2).i.g, 6);
	
	Image volume;
	ASSERT_EQ(volume.create3D(2, 2, 3, IMAGE_FORMAT_R8, 1, 1), 1);
	volume.set3D(1, 0, 2, 9, 0, 0, 0);
	EXPECT_EQ(volume.getPixels()[2 * 4 + 1], 9);
	// Slices wrap like x and y. With three slices, -1 reads slice 0, which is still cleared.
	EXPECT_EQ(volume.get3D(1, 0, -1).i.r, 0);
	// y = 4 wraps to 0 and z = 5 to slice 2, so this is the texel written above.
	EXPECT_EQ(volume.get3D(1, 4, 5).i.r, 9);
}

// Unlike x, y and z, faces and layers do not wrap: a write returns 0 and changes nothing, a read
// returns zeros, and both are logged. Float coordinates select the filtered lookups, which need
// the same check.
TEST(ImagePixel, OutsideFacesAndLayersAreRefused) {
	Image cube;
	ASSERT_EQ(cube.createCube(2, 2, IMAGE_FORMAT_RGBA8, 1, 1), 1);
	std::vector<unsigned char> before = imagetest::bytesOf(cube);
	std::string log = logOf([&] {
		EXPECT_EQ(cube.setCube(0, 0, 6, 1, 2, 3, 4), 0);
		EXPECT_EQ(cube.setCube(0, 0, -1, 1, 2, 3, 4), 0);
		EXPECT_EQ(cube.getCube(0, 0, 100).i.r, 0);
		EXPECT_EQ(cube.getCube(0.5f, 0.5f, 6).i.r, 0);
		EXPECT_EQ(cube.set2DArray(0, 0, 7, Image::Pixel(1, 1, 1, 1)), 0);
		EXPECT_EQ(cube.get2DArray(0.0f, 0.0f, -5).i.r, 0);
	});
	EXPECT_NE(log.find("Image::setCube(): bad layer 6"), std::string::npos) << log;
	EXPECT_NE(log.find("Image::getCube(): bad layer 100"), std::string::npos) << log;
	EXPECT_NE(log.find("Image::set2DArray(): bad layer 7"), std::string::npos) << log;
	EXPECT_EQ(imagetest::bytesOf(cube), before);
	
	// The missing image is reported under the common name Image::set(), not under that of the
	// set2D call.
	Image empty;
	log = logOf([&] { EXPECT_EQ(empty.set2D(0, 0, 1, 1, 1, 1), 0); empty.get2D(0, 0); });
	EXPECT_NE(log.find("Image::set(): image is not loaded"), std::string::npos);
}

// Only formats with whole channels can be read or written by texel. The 32 bytes compared at the
// end are 16 texels of two bytes, still zero after the refused write.
TEST(ImagePixel, PackedAndCompressedHaveNoTexels) {
	Image dxt;
	ASSERT_EQ(dxt.create2D(4, 4, IMAGE_FORMAT_DXT1, 1, 1), 1);
	std::string log = logOf([&] { dxt.get2D(0, 0); dxt.get2D(0.5f, 0.5f); });
	EXPECT_NE(log.find("Image::get(): can't get pixel from DXT1 image"), std::string::npos);
	Image packed;
	ASSERT_EQ(packed.create2D(4, 4, IMAGE_FORMAT_R5G6B5, 1, 1), 1);
	log = logOf([&] { EXPECT_EQ(packed.set2D(0, 0, 1, 2, 3, 4), 0); });
	EXPECT_NE(log.find("Image::set(): can't set pixel to R5G6B5 image"), std::string::npos);
	EXPECT_EQ(imagetest::bytesOf(packed), std::vector<unsigned char>(32, 0));
}

TEST(ImagePixel, BilinearLookups) {
	Image image = imagetest::makeRGBA8(2, 1, { { 0, 0, 0, 255 }, { 255, 255, 255, 255 } });
	// Coordinates run from 0 at the first texel to 1 at the last, so the position is u * (width -
	// 1). Here 0.5 lies midway, and 127.5 is cut to 127.
	Image::Pixel p = image.get2D(0.5f, 0.0f);
	EXPECT_EQ(p.i.r, 127); EXPECT_EQ(p.i.g, 127); EXPECT_EQ(p.i.b, 127); EXPECT_EQ(p.i.a, 255);
	
	Image grid;
	ASSERT_EQ(grid.create2D(3, 3, IMAGE_FORMAT_R16, 1, 1), 1);
	for(int i = 0; i < 9; i++) grid.set2D(i % 3, i / 3, 1000 * (i + 1), 0, 0, 0);
	// the bottom-right texel exactly: the wrapped neighbours weigh nothing
	EXPECT_EQ(grid.get2D(1.0f, 1.0f).i.r, 9000);
	EXPECT_EQ(grid.get2D(0.0f, 0.0f).i.r, 1000);
	// 0.25 * (3 - 1) = 0.5 falls between the first two texels on both axes, so four texels weigh
	// the same and give 3000.
	EXPECT_EQ(grid.get2D(0.25f, 0.25f).i.r, (1000 + 2000 + 4000 + 5000) / 4);
	
	Image floats;
	ASSERT_EQ(floats.create2D(2, 2, IMAGE_FORMAT_RG32F, 1, 1), 1);
	floats.set2D(0, 0, Image::Pixel(1.0f, 0.0f, 0.0f, 0.0f));
	floats.set2D(1, 1, Image::Pixel(0.0f, 3.0f, 0.0f, 0.0f));
	p = floats.get2D(0.5f, 0.5f);
	// Each channel has one nonzero texel out of four, giving 1 / 4 and 3 / 4. Alpha is not stored
	// and reads as 1.
	EXPECT_FLOAT_EQ(p.f.r, 0.25f); EXPECT_FLOAT_EQ(p.f.g, 0.75f); EXPECT_FLOAT_EQ(p.f.a, 1.0f);
	
	// halves interpolate the values they encode, not their bit patterns
	Image halves;
	ASSERT_EQ(halves.create2D(2, 1, IMAGE_FORMAT_R16F, 1, 1), 1);
	halves.set2D(0, 0, half(1.0f).h, 0, 0, 0);
	halves.set2D(1, 0, half(4.0f).h, 0, 0, 0);
	// The mean of 1.0 and 4.0 is 2.5. Averaging the bits 0x3c00 and 0x4400 would give 0x4000,
	// which is 2.0.
	EXPECT_FLOAT_EQ(half::fromBits((unsigned short)halves.get2D(0.5f, 0.0f).i.r).getFloat(), 2.5f);
	
	// a layer's lookup reads that layer only
	Image array;
	ASSERT_EQ(array.create2DArray(2, 2, 2, IMAGE_FORMAT_R8, 1, 1), 1);
	// Layer 0 stays cleared, so any leak between the layers would change one of the two results
	// below.
	for(int i = 0; i < 4; i++) array.set2DArray(i % 2, i / 2, 1, 200, 0, 0, 0);
	EXPECT_EQ(array.get2DArray(0.5f, 0.5f, 1).i.r, 200);
	EXPECT_EQ(array.get2DArray(0.5f, 0.5f, 0).i.r, 0);
}

TEST(ImagePixel, TrilinearLookup) {
	Image volume;
	ASSERT_EQ(volume.create3D(2, 2, 2, IMAGE_FORMAT_R8, 1, 1), 1);
	for(int i = 0; i < 4; i++) volume.set3D(i % 2, i / 2, 1, 100, 0, 0, 0);
	volume.set3D(0, 0, 0, 40, 0, 0, 0);
	EXPECT_EQ(volume.get3D(0.0f, 0.0f, 0.0f).i.r, 40);
	EXPECT_EQ(volume.get3D(0.0f, 0.0f, 1.0f).i.r, 100);
	// Halfway between the slices at texel (0, 0): (40 + 100) / 2.
	EXPECT_EQ(volume.get3D(0.0f, 0.0f, 0.5f).i.r, 70);
	// slice 0 averages to 10, slice 1 to 100
	EXPECT_EQ(volume.get3D(0.5f, 0.5f, 0.25f).i.r, (int)(0.75f * 10 + 0.25f * 100));
}

// The axis with the largest absolute value picks the face, in the order +X, -X, +Y, -Y, +Z, -Z.
// The other two are divided by it and mapped to 0..1 for a bilinear lookup on that face. The tens
// digit of a result names the face.
TEST(ImagePixel, CubeDirectionPicksFaces) {
	Image cube;
	ASSERT_EQ(cube.createCube(2, 2, IMAGE_FORMAT_R8, 1, 1), 1);
	// texel (x, y) of face f holds f * 10 + y * 2 + x
	for(int f = 0; f < 6; f++) for(int i = 0; i < 4; i++) cube.setCube(i % 2, i / 2, f, f * 10 + i, 0, 0, 0);
	const float both_xyz[3] = { 1, 1, 1 }, both_xy[3] = { 1, 1, 0 }, minus_z[3] = { 1, -1, -1 };
	const float plus_x[3] = { 2, 1, -1 }, minus_x[3] = { -1, 0, 0 }, minus_y[3] = { 0, -1, 0 };
	// ties go to the later axis: +Z with u = 1, v = 0
	EXPECT_EQ(cube.getCube(both_xyz).i.r, 41);
	// y wins the tie with x: +Y with u = 1, v = 0.5 mixes (1, 0) and (1, 1)
	EXPECT_EQ(cube.getCube(both_xy).i.r, 22);
	// -Z with u = 0, v = 1: texel (0, 1)
	EXPECT_EQ(cube.getCube(minus_z).i.r, 52);
	// +X with u = 0.75, v = 0.25 over the values 0, 1, 2, 3
	float expect = 0.25f * 0.75f * 0 + 0.75f * 0.75f * 1 + 0.25f * 0.25f * 2 + 0.75f * 0.25f * 3;
	// For (2, 1, -1) the mapping gives u = (0.5 + 1) / 2 and v = (1 - 0.5) / 2. The weighted sum
	// is 1.25, read back as 1.
	EXPECT_EQ(cube.getCube(plus_x).i.r, (int)expect);
	// A direction straight along an axis hits the middle of the face, so all four texels count
	// equally: 46 / 4 = 11.
	EXPECT_EQ(cube.getCube(minus_x).i.r, (10 + 11 + 12 + 13) / 4);
	EXPECT_EQ(cube.getCube(minus_y).i.r, (30 + 31 + 32 + 33) / 4);
	// the zero direction divides by zero: a defined result, no crash
	const float zero[3] = { 0, 0, 0 };
	// The value is not checked, only that the call returns.
	cube.getCube(zero);
}

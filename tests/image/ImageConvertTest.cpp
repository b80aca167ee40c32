// Format conversion, packed formats and signed expansion.

#include "ImageTestUtil.h"

using imagetest::logOf;

namespace {

// Pins down the numbers pixels take when an image changes format, and the refusals when it can't.
// Tests build small images, often one texel from onePixel, and change them in place with
// convertToFormat, combine, decombine or expand. Results are read through get2D, or from getPixels
// where the bit layout itself matters. Because the calls work in place, later steps in a test
// often start from the result of earlier ones, so their order matters. Refusals return 0 and are
// also checked by the message that logOf captures.
Image onePixel(int format, const Image::Pixel &p) {
	Image image;
	image.create2D(1, 1, format, 1, 1);
	image.set2D(0, 0, p);
	return image;
}

}

TEST(ImageConvert, ChannelRulesTable) {
	struct Row { int from; Image::Pixel in; int to; Image::Pixel out; };
	// Widening from 8 to 16 bits multiplies by 257, so 200 becomes 51400 and 255 reaches exactly
	// 65535. Narrowing divides by 257 and truncates: 32768 / 257 is 127.5 and gives 127, where a
	// plain shift by 8 would give 128. Colour channels the source lacks become 0 and a missing
	// alpha becomes full, which for half floats is 0x3c00, or 1.0.
	const Row rows[] = {
		{ IMAGE_FORMAT_R8, Image::Pixel(200, 0, 0, 0), IMAGE_FORMAT_RGBA16, Image::Pixel(51400, 0, 0, 65535) },
		{ IMAGE_FORMAT_RGBA16, Image::Pixel(51400, 0, 0, 65535), IMAGE_FORMAT_R8, Image::Pixel(200, 0, 0, 255) },
		{ IMAGE_FORMAT_RGBA16, Image::Pixel(65535, 32768, 1, 65535), IMAGE_FORMAT_RGBA8, Image::Pixel(255, 127, 0, 255) },
		{ IMAGE_FORMAT_RGB8, Image::Pixel(1, 2, 3, 0), IMAGE_FORMAT_RG8, Image::Pixel(1, 2, 0, 255) },
		{ IMAGE_FORMAT_RG8, Image::Pixel(1, 2, 0, 0), IMAGE_FORMAT_RGBA8, Image::Pixel(1, 2, 0, 255) },
		{ IMAGE_FORMAT_R16F, Image::Pixel(0x4000, 0, 0, 0), IMAGE_FORMAT_RGBA16F, Image::Pixel(0x4000, 0, 0, 0x3c00) },
	};
	for(const Row &r : rows) {
		SCOPED_TRACE(std::string(Image::getFormatName(r.from)) + " to " + Image::getFormatName(r.to));
		Image image = onePixel(r.from, r.in);
		ASSERT_EQ(image.convertToFormat(r.to), 1);
		EXPECT_EQ(image.getFormat(), r.to);
		// get2D fills in channels the format doesn't store, so the rows that end in R8 or RG8
		// still expect an alpha of 255.
		Image::Pixel p = image.get2D(0, 0);
		for(int c = 0; c < 4; c++) EXPECT_EQ(p.iv[c], r.out.iv[c]) << c;
	}
	
	// Float channels are copied without scaling, and the added alpha is 1.0 rather than an integer
	// maximum.
	Image floats = onePixel(IMAGE_FORMAT_R32F, Image::Pixel(0.5f, 0.0f, 0.0f, 0.0f));
	ASSERT_EQ(floats.convertToFormat(IMAGE_FORMAT_RGBA32F), 1);
	Image::Pixel p = floats.get2D(0, 0);
	EXPECT_FLOAT_EQ(p.f.r, 0.5f); EXPECT_FLOAT_EQ(p.f.g, 0.0f); EXPECT_FLOAT_EQ(p.f.a, 1.0f);
}

TEST(ImageConvert, RoundTripKeepsEveryLevelAndLayer) {
	Image image;
	ASSERT_EQ(image.createCube(4, 4, IMAGE_FORMAT_R8, 3, 0), 1);
	imagetest::fillPattern(image, 3);
	std::vector<unsigned char> before = imagetest::bytesOf(image);
	ASSERT_EQ(image.convertToFormat(IMAGE_FORMAT_RGBA16), 1);
	// R8 takes one byte per texel and RGBA16 takes eight. The factor holds for the total only if
	// the three levels of all six faces are converted.
	EXPECT_EQ(image.getSize(), before.size() * 8);
	EXPECT_EQ(image.getNumMipmaps(), 3);
	EXPECT_EQ(image.getType(), IMAGE_CUBE);
	ASSERT_EQ(image.convertToFormat(IMAGE_FORMAT_R8), 1);
	// The way back is lossless because v * 257 / 257 gives v for any byte.
	EXPECT_EQ(imagetest::bytesOf(image), before);
}

TEST(ImageConvert, SharedExponent) {
	// Three floats share one exponent stored in alpha with a bias of 128. The largest channel,
	// 1.0, needs a scale of 2^0, so alpha is 128 and the colours are the value times 255,
	// truncated: 0.5 gives 127 and 0.25 gives 63.
	Image image = onePixel(IMAGE_FORMAT_RGB32F, Image::Pixel(1.0f, 0.5f, 0.25f, 0.0f));
	ASSERT_EQ(image.convertToFormat(IMAGE_FORMAT_RGBA8), 1);
	Image::Pixel p = image.get2D(0, 0);
	EXPECT_EQ(p.i.r, 255); EXPECT_EQ(p.i.g, 127); EXPECT_EQ(p.i.b, 63); EXPECT_EQ(p.i.a, 128);
	ASSERT_EQ(image.convertToFormat(IMAGE_FORMAT_RGB32F), 1);
	p = image.get2D(0, 0);
	EXPECT_FLOAT_EQ(p.f.r, 1.0f);
	// The truncation shows on the way back: 127 / 255 is 0.498 and 63 / 255 is 0.247.
	EXPECT_NEAR(p.f.g, 0.498f, 0.001f);
	EXPECT_NEAR(p.f.b, 0.247f, 0.001f);
	
	// Black has no usable exponent and is stored as zero with alpha 0. The source alpha of 5.0
	// must not leak into the exponent.
	Image black = onePixel(IMAGE_FORMAT_RGBA32F, Image::Pixel(0.0f, 0.0f, 0.0f, 5.0f));
	ASSERT_EQ(black.convertToFormat(IMAGE_FORMAT_RGBA8), 1);
	p = black.get2D(0, 0);
	EXPECT_EQ(p.i.r, 0); EXPECT_EQ(p.i.a, 0);
	
	// bright values keep their ratio through the exponent
	Image bright = onePixel(IMAGE_FORMAT_RGB32F, Image::Pixel(12.0f, 3.0f, 0.0f, 0.0f));
	ASSERT_EQ(bright.convertToFormat(IMAGE_FORMAT_RGBA16), 1);
	// With 16-bit channels the bias is 32768. The largest value, 12, fits under 2^4 = 16, so the
	// exponent is 4 and red is stored as 12 / 16 of the range.
	EXPECT_EQ(bright.get2D(0, 0).i.a, 32768 + 4);
	ASSERT_EQ(bright.convertToFormat(IMAGE_FORMAT_RGBA32F), 1);
	p = bright.get2D(0, 0);
	EXPECT_NEAR(p.f.r, 12.0f, 0.001f);
	EXPECT_NEAR(p.f.g, 3.0f, 0.001f);
	// Alpha held the exponent, so decoding to a format with alpha yields 1.0 and not the stored
	// number.
	EXPECT_FLOAT_EQ(p.f.a, 1.0f);
	
	// infinities and NaNs give defined bytes
	Image odd = onePixel(IMAGE_FORMAT_RGB32F, Image::Pixel(INFINITY, NAN, 1.0f, 0.0f));
	EXPECT_EQ(odd.convertToFormat(IMAGE_FORMAT_RGBA8), 1);
}

TEST(ImageConvert, RefusedPairsLeaveTheImageUnchanged) {
	struct Row { int from, to; const char *message; };
	// Messages name the pair at the step that failed, which can differ from the pair requested: an
	// RGB5A1 source is reported as RGBA8, and a DXT1 target as RGB8.
	const Row rows[] = {
		{ IMAGE_FORMAT_R16F, IMAGE_FORMAT_R32F, "Image::convertToFormat(): can't convert R16F to R32F" },
		{ IMAGE_FORMAT_RGB8, IMAGE_FORMAT_RGB32F, "can't convert RGB8 to RGB32F" },
		{ IMAGE_FORMAT_RGBA8, IMAGE_FORMAT_RG32F, "can't convert RGBA8 to RG32F" },
		{ IMAGE_FORMAT_R32F, IMAGE_FORMAT_RGBA8, "can't convert R32F to RGBA8" },
		{ IMAGE_FORMAT_RGB32F, IMAGE_FORMAT_RGB8, "can't convert RGB32F to RGB8" },
		// refused after an unpacking step: the image keeps its packed format
		{ IMAGE_FORMAT_RGB5A1, IMAGE_FORMAT_R16F, "can't convert RGBA8 to R16F" },
		{ IMAGE_FORMAT_DXT5, IMAGE_FORMAT_R32F, "can't convert RGBA8 to R32F" },
		{ IMAGE_FORMAT_R16F, IMAGE_FORMAT_DXT1, "can't convert R16F to RGB8" },
	};
	for(const Row &r : rows) {
		SCOPED_TRACE(r.message);
		Image image;
		ASSERT_EQ(image.create2D(4, 4, r.from, 2, 0), 1);
		imagetest::fillPattern(image, 11);
		// The copy spans both mipmap levels, so a conversion that fails halfway and leaves a
		// partial result is caught.
		std::vector<unsigned char> before = imagetest::bytesOf(image);
		std::string log = logOf([&] { EXPECT_EQ(image.convertToFormat(r.to), 0); });
		EXPECT_NE(log.find(r.message), std::string::npos) << log;
		EXPECT_EQ(image.getFormat(), r.from);
		EXPECT_EQ(imagetest::bytesOf(image), before);
	}
	
	Image empty;
	std::string log = logOf([&] { EXPECT_EQ(empty.convertToFormat(IMAGE_FORMAT_R8), 0); });
	EXPECT_NE(log.find("Image::convertToFormat(): image is not loaded"), std::string::npos);
	Image image;
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_R8, 1, 1), 1);
	log = logOf([&] { EXPECT_EQ(image.convertToFormat(25), 0); EXPECT_EQ(image.convertToFormat(-1), 0); });
	EXPECT_NE(log.find("Image::convertToFormat(): unknown format 25"), std::string::npos);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_R8);
}

TEST(ImageConvert, PackedFormats) {
	// Packing rounds to nearest: 7 * 31 / 255 is 0.85 and becomes 1. Unpacking truncates: 32 * 255
	// / 63 is 129.5 and becomes 129.
	Image rgb = onePixel(IMAGE_FORMAT_RGB8, Image::Pixel(255, 128, 7, 0));
	ASSERT_EQ(rgb.combine(0), 1);
	ASSERT_EQ(rgb.getFormat(), IMAGE_FORMAT_R5G6B5);
	unsigned short word = ((unsigned short*)rgb.getPixels())[0];
	EXPECT_EQ(word >> 11, 31); EXPECT_EQ((word >> 5) & 63, 32); EXPECT_EQ(word & 31, 1);
	ASSERT_EQ(rgb.decombine(), 1);
	Image::Pixel p = rgb.get2D(0, 0);
	EXPECT_EQ(p.i.r, 255); EXPECT_EQ(p.i.g, 129); EXPECT_EQ(p.i.b, 8);
	
	// The single alpha bit is set even for an alpha of 1, so it doesn't act as a threshold at half
	// range.
	Image alpha = imagetest::makeRGBA8(2, 1, { { 0, 0, 0, 1 }, { 0, 0, 0, 0 } });
	ASSERT_EQ(alpha.combine(IMAGE_FORMAT_RGB5A1), 1);
	EXPECT_EQ(((unsigned short*)alpha.getPixels())[0] >> 15, 1);
	EXPECT_EQ(((unsigned short*)alpha.getPixels())[1] >> 15, 0);
	
	Image four = imagetest::makeRGBA8(1, 1, { { 248, 247, 8, 17 } });
	ASSERT_EQ(four.combine(IMAGE_FORMAT_RGBA4), 1);
	EXPECT_EQ(four.getFormat(), IMAGE_FORMAT_RGBA4);
	// From the top the nibbles are alpha, red, green, blue. 248 and 247 both round up to 15, 8 *
	// 15 / 255 is 0.47 and drops to 0, and alpha 17 is exactly 1.
	EXPECT_EQ(((unsigned short*)four.getPixels())[0], (1 << 12) | (15 << 8) | (15 << 4) | 0);
	ASSERT_EQ(four.decombine(), 1);
	p = four.get2D(0, 0);
	EXPECT_EQ(p.i.r, 255); EXPECT_EQ(p.i.g, 255); EXPECT_EQ(p.i.b, 0); EXPECT_EQ(p.i.a, 17);
	
	Image wide;
	ASSERT_EQ(wide.create2D(3, 1, IMAGE_FORMAT_RGBA16, 1, 1), 1);
	// Two-bit alpha takes the top two bits instead of rounding: 16383 is the last value that gives
	// 0 and 49152 the first that gives 3. Red sits in the low ten bits, unlike in the 16-bit words
	// above.
	wide.set2D(0, 0, 65535, 0, 0, 16383);
	wide.set2D(1, 0, 0, 0, 0, 49152);
	wide.set2D(2, 0, 0, 0, 0, 65535);
	ASSERT_EQ(wide.combine(0), 1);
	const unsigned int *words = (const unsigned int*)wide.getPixels();
	EXPECT_EQ(words[0] >> 30, 0u); EXPECT_EQ(words[0] & 1023, 1023u);
	EXPECT_EQ(words[1] >> 30, 3u);
	ASSERT_EQ(wide.decombine(), 1);
	EXPECT_EQ(wide.get2D(2, 0).i.a, 65535);
	Image two;
	ASSERT_EQ(two.create2D(1, 1, IMAGE_FORMAT_RGB10A2, 1, 1), 1);
	((unsigned int*)two.getPixels())[0] = 2u << 30;
	ASSERT_EQ(two.decombine(), 1);
	// Two-bit alpha expands in steps of 65535 / 3 = 21845, so 2 gives 43690.
	EXPECT_EQ(two.get2D(0, 0).i.a, 43690);
	
	// convertToFormat packs and unpacks through the same rules
	Image chain = onePixel(IMAGE_FORMAT_R8, Image::Pixel(255, 0, 0, 0));
	ASSERT_EQ(chain.convertToFormat(IMAGE_FORMAT_RGB10A2), 1);
	// R8 has no alpha, so the packed word gets the full value 3 in its top bits.
	EXPECT_EQ(((unsigned int*)chain.getPixels())[0], (3u << 30) | 1023u);
	ASSERT_EQ(chain.convertToFormat(IMAGE_FORMAT_RGBA4), 1);
	EXPECT_EQ(((unsigned short*)chain.getPixels())[0], 0xff00);
	
	// The image is already packed as RGBA4 here, and combine takes only unpacked sources.
	std::string log = logOf([&] { EXPECT_EQ(chain.combine(0), 0); });
	EXPECT_NE(log.find("Image::combine(): can't combine RGBA4 image"), std::string::npos);
	Image r8 = onePixel(IMAGE_FORMAT_R8, Image::Pixel(1, 0, 0, 0));
	log = logOf([&] { EXPECT_EQ(r8.decombine(), 0); });
	EXPECT_NE(log.find("Image::decombine(): can't decombine R8 image"), std::string::npos);
	Image empty;
	log = logOf([&] { empty.combine(0); empty.decombine(); empty.expand(); });
	EXPECT_NE(log.find("Image::combine(): image is not loaded"), std::string::npos);
	EXPECT_NE(log.find("Image::decombine(): image is not loaded"), std::string::npos);
	EXPECT_NE(log.find("Image::expand(): image is not loaded"), std::string::npos);
}

TEST(ImageConvert, ExpandToSigned) {
	Image image = imagetest::makeRGBA8(1, 1, { { 0, 128, 255, 127 } });
	ASSERT_EQ(image.expand(), 1);
	const unsigned char *p = image.getPixels();
	// Expansion moves the zero point by flipping the top bit. Read as signed bytes, 0 becomes
	// -128, 128 becomes 0, 255 becomes 127 and 127 becomes -1.
	EXPECT_EQ(p[0], 128); EXPECT_EQ(p[1], 0); EXPECT_EQ(p[2], 127); EXPECT_EQ(p[3], 255);
	
	Image wide = onePixel(IMAGE_FORMAT_RG16, Image::Pixel(0, 65535, 0, 0));
	ASSERT_EQ(wide.expand(), 1);
	EXPECT_EQ(wide.get2D(0, 0).i.r, 32768);
	EXPECT_EQ(wide.get2D(0, 0).i.g, 32767);
	
	Image ati2;
	ASSERT_EQ(ati2.create2D(4, 4, IMAGE_FORMAT_ATI2, 1, 0), 1);
	imagetest::fillPattern(ati2, 5);
	std::vector<unsigned char> before = imagetest::bytesOf(ati2);
	ASSERT_EQ(ati2.expand(), 1);
	for(int i = 0; i < 16; i++) {
		// A 4x4 ATI2 image is one block of two 8-byte halves. Only the two endpoint bytes that
		// start each half hold values to shift; the rest are indices and must stay as they are.
		int flipped = (i == 0 || i == 1 || i == 8 || i == 9);
		EXPECT_EQ(ati2.getPixels()[i], flipped ? (before[i] ^ 0x80) : before[i]) << i;
	}
	
	// Float, packed and DXT formats are refused, so of the compressed formats tried here only ATI2
	// can be expanded.
	for(int format : { IMAGE_FORMAT_R16F, IMAGE_FORMAT_RGBA32F, IMAGE_FORMAT_R5G6B5, IMAGE_FORMAT_DXT1, IMAGE_FORMAT_DXT5 }) {
		Image refused;
		ASSERT_EQ(refused.create2D(4, 4, format, 1, 1), 1);
		std::string log = logOf([&] { EXPECT_EQ(refused.expand(), 0); });
		EXPECT_NE(log.find(std::string("Image::expand(): can't expand ") + Image::getFormatName(format) + " image"), std::string::npos);
	}
}

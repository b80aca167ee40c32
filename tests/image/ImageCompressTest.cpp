// Block compression and decompression.

#include "ImageTestUtil.h"

#ifdef VELMORA_HAVE_SQUISH
#include <squish.h>
#endif

using imagetest::logOf;

namespace {

// Drives Image objects through block compression, decompression and direct conversion between
// block formats, and compares both the stored block bytes and the decoded texels with values
// worked out by hand. The calls change the image in place, replacing its format and pixels, so a
// test that needs the earlier state takes a copy or saves the bytes first. Hand-built blocks go in
// through getPixels(), which lets the decoder be tested apart from the encoder. ASSERT guards the
// steps that later lines depend on, while EXPECT lets the remaining texels report too. The last
// group of tests needs libsquish and compares against it as an independent codec; the cut-out
// fixture test reads stored files and needs no library.
unsigned imageCompressRead16(const unsigned char *p) { return p[0] | (p[1] << 8); }
// Bytes are combined low byte first, whatever the host's byte order. The cast on the top byte
// matters: shifted as a plain int, a value of 128 or more would run into the sign bit.
unsigned imageCompressRead32(const unsigned char *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24); }

// Lays out an 8-byte colour block: two 16-bit endpoint words, then 32 bits of indices, low byte
// first. Texel i takes bits 2*i and 2*i+1, so one index byte is one row with its leftmost texel in
// the low bits. The order of c0 and c1 is kept as given, because in DXT1 it selects the decoding
// mode. Both words must fit in 16 bits.
void writeColourBlock(unsigned char *b, unsigned c0, unsigned c1, unsigned indices) {
	b[0] = c0 & 255; b[1] = c0 >> 8; b[2] = c1 & 255; b[3] = c1 >> 8;
	b[4] = indices & 255; b[5] = (indices >> 8) & 255; b[6] = (indices >> 16) & 255; b[7] = indices >> 24;
}

}

// Passing 0 lets compress() pick the block format from the source, here RGB8 to DXT1.
TEST(ImageCompress, UniformColourBlock) {
	Image image;
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_RGB8, 1, 0), 1);
	for(int i = 0; i < 16; i++) image.set2D(i % 4, i / 4, 200, 100, 50, 0);
	ASSERT_EQ(image.compress(0), 1);
	ASSERT_EQ(image.getFormat(), IMAGE_FORMAT_DXT1);
	ASSERT_EQ(image.getSize(), 8u);
	const unsigned char *b = image.getPixels();
	// 0xcb26 holds the fields 25, 25 and 6, which are 200 >> 3, 100 >> 2 and 50 >> 3. A flat block
	// stores the same word twice and leaves its indices at zero.
	EXPECT_EQ(imageCompressRead16(b), 0xcb26u);
	EXPECT_EQ(imageCompressRead16(b + 2), 0xcb26u);
	EXPECT_EQ(imageCompressRead32(b + 4), 0u);
	ASSERT_EQ(image.decompress(), 1);
	// every texel opaque: the result drops its alpha
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGB8);
	for(int i = 0; i < 16; i++) {
		Image::Pixel p = image.get2D(i % 4, i / 4);
		// The fields are scaled back with truncation: 25 * 255 / 31 = 205, 25 * 255 / 63 = 101 and
		// 6 * 255 / 31 = 49. The source colour 200, 100, 50 therefore does not come back exactly.
		EXPECT_EQ(p.i.r, 205); EXPECT_EQ(p.i.g, 101); EXPECT_EQ(p.i.b, 49);
	}
}

TEST(ImageCompress, SingleChannelBlocks) {
	Image image;
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_R8, 1, 0), 1);
	memset(image.getPixels(), 77, 16);
	ASSERT_EQ(image.compress(0), 1);
	ASSERT_EQ(image.getFormat(), IMAGE_FORMAT_ATI1);
	const unsigned char *b = image.getPixels();
	// A flat single-channel block is both endpoints equal to the value followed by six bytes of
	// zero codes, so the round trip is exact.
	EXPECT_EQ(b[0], 77); EXPECT_EQ(b[1], 77);
	for(int i = 2; i < 8; i++) EXPECT_EQ(b[i], 0) << i;
	ASSERT_EQ(image.decompress(), 1);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_R8);
	EXPECT_EQ(imagetest::bytesOf(image), std::vector<unsigned char>(16, 77));
	
	// values that the six-value palette holds exactly choose it
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_R8, 1, 0), 1);
	// With endpoints 0 and 10 the six-value palette steps by fifths, 0, 2, 4, 6, 8, 10, and so
	// contains 6. Steps of sevenths between the same endpoints would miss it.
	memset(image.getPixels(), 6, 16);
	image.getPixels()[0] = 0;
	image.getPixels()[5] = 10;
	std::vector<unsigned char> before = imagetest::bytesOf(image);
	ASSERT_EQ(image.compress(0), 1);
	// The smaller endpoint stored first is what marks the six-value mode, so these two bytes show
	// which palette the encoder chose.
	EXPECT_EQ(image.getPixels()[0], 0);
	EXPECT_EQ(image.getPixels()[1], 10);
	ASSERT_EQ(image.decompress(), 1);
	EXPECT_EQ(imagetest::bytesOf(image), before);
	
	// two channels: red block, then green block
	Image rg;
	ASSERT_EQ(rg.create2D(4, 4, IMAGE_FORMAT_RG8, 1, 0), 1);
	// Red is flat and green climbs from 0 to 255 in steps of 17, so a mix-up of the two blocks
	// would show in the endpoints below.
	for(int i = 0; i < 16; i++) rg.set2D(i % 4, i / 4, 30, i * 17, 0, 0);
	ASSERT_EQ(rg.compress(0), 1);
	ASSERT_EQ(rg.getFormat(), IMAGE_FORMAT_ATI2);
	EXPECT_EQ(rg.getPixels()[0], 30);
	// The second block starts at byte 8. Its larger endpoint comes first, which selects the
	// eight-value palette.
	EXPECT_EQ(rg.getPixels()[8], 255);
	EXPECT_EQ(rg.getPixels()[9], 0);
	ASSERT_EQ(rg.decompress(), 1);
	EXPECT_EQ(rg.getFormat(), IMAGE_FORMAT_RG8);
	for(int i = 0; i < 16; i++) {
		EXPECT_EQ(rg.get2D(i % 4, i / 4).i.r, 30);
		// Eight values over 0 to 255 lie about 36.4 apart, so the nearest one can be up to about
		// 18 away.
		EXPECT_NEAR(rg.get2D(i % 4, i / 4).i.g, i * 17, 18);
	}
}

TEST(ImageCompress, ExplicitAlpha) {
	struct Row { int alpha, code, decoded; };
	// Alpha is rounded to a 4-bit code and decoded as code * 17. The rows sit on the rounding
	// edges: 8 * 15 / 255 is 0.47 and gives 0, 9 gives 0.53 and so 1, and 247 gives 14.53 and so
	// 15.
	const Row rows[] = { { 255, 15, 255 }, { 8, 0, 0 }, { 9, 1, 17 }, { 247, 15, 255 }, { 0, 0, 0 } };
	Image image;
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_RGBA8, 1, 1), 1);
	for(int i = 0; i < 5; i++) image.set2D(i % 4, i / 4, 10, 20, 30, rows[i].alpha);
	for(int i = 5; i < 16; i++) image.set2D(i % 4, i / 4, 10, 20, 30, 255);
	ASSERT_EQ(image.compress(IMAGE_FORMAT_DXT3), 1);
	ASSERT_EQ(image.getFormat(), IMAGE_FORMAT_DXT3);
	const unsigned char *b = image.getPixels();
	// Two codes share a byte, with the even texel in the low four bits.
	for(int i = 0; i < 5; i++) EXPECT_EQ((b[i / 2] >> ((i & 1) * 4)) & 15, rows[i].code) << rows[i].alpha;
	ASSERT_EQ(image.decompress(), 1);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
	for(int i = 0; i < 5; i++) EXPECT_EQ(image.get2D(i % 4, i / 4).i.a, rows[i].decoded) << rows[i].alpha;
}

TEST(ImageCompress, RefusesSizesAndFormats) {
	Image image;
	// A width of 6 is not a whole number of 4-texel blocks. The refusal has to leave both format
	// and pixels as they were, hence the saved bytes.
	ASSERT_EQ(image.create2D(6, 4, IMAGE_FORMAT_RGBA8, 1, 0), 1);
	imagetest::fillPattern(image, 1);
	std::vector<unsigned char> before = imagetest::bytesOf(image);
	std::string log = logOf([&] { EXPECT_EQ(image.compress(IMAGE_FORMAT_DXT5), 0); });
	EXPECT_NE(log.find("Image::compress(): can't compress 6x4 image"), std::string::npos) << log;
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
	EXPECT_EQ(imagetest::bytesOf(image), before);
	
	Image wide;
	ASSERT_EQ(wide.create2D(4, 4, IMAGE_FORMAT_RGBA16, 1, 0), 1);
	log = logOf([&] { EXPECT_EQ(wide.compress(IMAGE_FORMAT_DXT5), 0); });
	EXPECT_NE(log.find("Image::compress(): can't compress RGBA16 image"), std::string::npos);
	
	Image dxt;
	// Creating a 6x6 block-compressed image succeeds; it is decompress() that turns the size down.
	ASSERT_EQ(dxt.create2D(6, 6, IMAGE_FORMAT_DXT5, 1, 0), 1);
	log = logOf([&] { EXPECT_EQ(dxt.decompress(), 0); });
	EXPECT_NE(log.find("Image::decompress(): can't decompress 6x6 image"), std::string::npos);
	log = logOf([&] { EXPECT_EQ(wide.decompress(), 0); });
	EXPECT_NE(log.find("Image::decompress(): can't decompress RGBA16 image"), std::string::npos);
	Image empty;
	// With no pixels loaded, both calls must report the problem in the log and return normally.
	// The two messages are looked for in one captured log.
	log = logOf([&] { empty.compress(0); empty.decompress(); });
	EXPECT_NE(log.find("Image::compress(): image is not loaded"), std::string::npos);
	EXPECT_NE(log.find("Image::decompress(): image is not loaded"), std::string::npos);
}

TEST(ImageCompress, MipChainsAndLayers) {
	Image image;
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_RGBA8, 3, 0), 1);
	imagetest::fillPattern(image, 2);
	ASSERT_EQ(image.compress(IMAGE_FORMAT_DXT5), 1);
	// The levels are 4x4, 2x2 and 1x1, and each takes one full 16-byte block, since a block is the
	// smallest unit of storage.
	EXPECT_EQ(image.getSize(), 3u * 16);
	
	// a cube of flat faces: every face and level decodes to its own colour
	Image cube;
	ASSERT_EQ(cube.createCube(8, 8, IMAGE_FORMAT_RGBA8, 4, 0), 1);
	for(int f = 0; f < 6; f++) {
		for(int l = 0; l < 4; l++) {
			unsigned char *p = cube.getPixelsCube(f, l);
			// Face and level are encoded in separate channels, so a block written to the wrong
			// place decodes to a visibly wrong colour. Alpha also differs per face.
			for(size_t i = 0; i < cube.getSize(l); i += 4) { p[i] = f * 40; p[i + 1] = l * 60; p[i + 2] = 0; p[i + 3] = 255 - f; }
		}
	}
	ASSERT_EQ(cube.compress(IMAGE_FORMAT_DXT5), 1);
	ASSERT_EQ(cube.decompress(), 1);
	ASSERT_EQ(cube.getFormat(), IMAGE_FORMAT_RGBA8);
	for(int f = 0; f < 6; f++) {
		for(int l = 0; l < 4; l++) {
			const unsigned char *p = cube.getPixelsCube(f, l);
			for(size_t i = 0; i < cube.getSize(l); i += 4) {
				// The tolerances follow the field widths. Red 200 packs to 25 of 31 and returns as
				// 205, an error of 5; green 180 packs to 45 of 63 and returns as 182, an error of
				// 2. Flat alpha is an endpoint itself and must be exact.
				ASSERT_NEAR(p[i], f * 40, 6) << f << " " << l;
				ASSERT_NEAR(p[i + 1], l * 60, 2) << f << " " << l;
				ASSERT_EQ(p[i + 3], 255 - f);
			}
		}
	}
}

TEST(ImageCompress, ThreeColourBlocksKeepTheirAlpha) {
	Image image;
	ASSERT_EQ(image.create2D(8, 4, IMAGE_FORMAT_DXT1, 1, 0), 1);
	// block 0 four-colour, block 1 three-colour with index 3 at texel (2, 1)
	writeColourBlock(image.getPixels(), 0xf800, 0x001f, 0xe4e4e4e4u);
	// c0 below c1 selects the three-colour mode. Texel (2, 1) is number 1 * 4 + 2 = 6, so its
	// index sits at bit 12; the other texels have index 0.
	writeColourBlock(image.getPixels() + 8, 0x001f, 0xf800, 3u << (2 * 6));
	// Taken before decompress() replaces the blocks, because the second half of the test edits
	// them again.
	Image copy = image;
	ASSERT_EQ(image.decompress(), 1);
	ASSERT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
	// Block 1 begins at x = 4, so its texel (2, 1) is (6, 1) in the image. This single cut-out
	// texel makes the whole result RGBA8, including the opaque block 0.
	EXPECT_EQ(image.get2D(6, 1).i.a, 0);
	EXPECT_EQ(image.get2D(6, 1).i.r, 0);
	EXPECT_EQ(image.get2D(5, 1).i.a, 255);
	EXPECT_EQ(image.get2D(0, 0).i.r, 255);
	// indices 0, 1, 2, 3 of the four-colour block along the row
	EXPECT_EQ(image.get2D(1, 0).i.b, 255);
	// Index 2 is two thirds of red c0 plus one third of blue c1, giving red 170; index 3 is the
	// reverse, giving 85.
	EXPECT_EQ(image.get2D(2, 0).i.r, 170);
	EXPECT_EQ(image.get2D(3, 0).i.r, 85);
	
	// The endpoint order still selects the three-colour mode, but no texel uses index 3. Alpha is
	// kept only when a texel is really cut out, not because the mode allows it.
	writeColourBlock(copy.getPixels() + 8, 0x001f, 0xf800, 0);
	ASSERT_EQ(copy.decompress(), 1);
	EXPECT_EQ(copy.getFormat(), IMAGE_FORMAT_RGB8);
}

TEST(ImageCompress, EqualEndpointsAreThreeColour) {
	// c0 == c1: index 2 is the midpoint (the colour itself), index 3 a cut-out
	struct Case { unsigned word; unsigned indices; int format; int alpha[4]; };
	// Read from the low bits, 0xe4 gives indices 0, 1, 2, 3 along a row and 0xa4 gives 0, 1, 2, 2.
	// The first therefore has a cut-out column, the last has none and drops its alpha, and 0xff
	// cuts out the whole block.
	const Case cases[] = {
		{ 0xcb26, 0xe4e4e4e4u, IMAGE_FORMAT_RGBA8, { 255, 255, 255, 0 } },
		{ 0x0000, 0xffffffffu, IMAGE_FORMAT_RGBA8, { 0, 0, 0, 0 } },
		{ 0xcb26, 0xa4a4a4a4u, IMAGE_FORMAT_RGB8, { 255, 255, 255, 255 } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.word << " " << c.indices);
		Image image;
		ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_DXT1, 1, 0), 1);
		writeColourBlock(image.getPixels(), c.word, c.word, c.indices);
		ASSERT_EQ(image.decompress(), 1);
		EXPECT_EQ(image.getFormat(), c.format);
		for(int x = 0; x < 4; x++) {
			Image::Pixel p = image.get2D(x, 0);
			int index = (c.indices >> (2 * x)) & 3;
			EXPECT_EQ(p.i.a, c.alpha[x]) << x;
			if(index == 3) {
				// A cut-out texel has to be black as well as transparent, whatever the endpoint
				// colour is.
				EXPECT_EQ(p.i.r + p.i.g + p.i.b, 0) << x;
			} else if(c.word == 0xcb26) {
				EXPECT_EQ(p.i.r, 205) << x; EXPECT_EQ(p.i.g, 101) << x; EXPECT_EQ(p.i.b, 49) << x;
			}
		}
	}
}

TEST(ImageCompress, CutOutFileMatchesPeerDecoding) {
	// a DXT1 file with cut-out blocks written by libsquish, and its own
	// decoding (data/make_fixtures.sh)
	std::string dir = std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/image/data/";
	Image image;
	ASSERT_EQ(image.load((dir + "cutout.dds").c_str()), 1);
	ASSERT_EQ(image.getFormat(), IMAGE_FORMAT_DXT1);
	FILE *file = fopen((dir + "cutout.rgba").c_str(), "rb");
	ASSERT_NE(file, nullptr);
	unsigned char peer[8 * 8 * 4];
	size_t read = fread(peer, 1, sizeof(peer), file);
	// Closed before the length check, since a failing ASSERT returns from the test at once and
	// would leave the file open.
	fclose(file);
	ASSERT_EQ(read, sizeof(peer));
	ASSERT_EQ(image.decompress(), 1);
	ASSERT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
	int transparent = 0;
	for(int i = 0; i < 64; i++) {
		const unsigned char *p = image.getPixels() + i * 4;
		// Cut-out or opaque is a yes-or-no decision, so alpha must match exactly; only the colours
		// get a tolerance.
		EXPECT_EQ(p[3], peer[i * 4 + 3]) << i;
		// the peer rounds where the engine truncates
		for(int c = 0; c < 3; c++) EXPECT_NEAR(p[c], peer[i * 4 + c], 1) << i << " " << c;
		if(peer[i * 4 + 3] == 0) transparent++;
	}
	// A block has 16 texels, so more than 16 means that at least two blocks contain cut-outs.
	// Without this check a fully opaque fixture would prove nothing about them.
	EXPECT_GT(transparent, 16) << "a whole block and more are cut out";
}

TEST(ImageCompress, AlphaFormatsDecodeColourInFourColourMode) {
	// DXT3 and DXT5 colour blocks never select the three-colour mode
	Image image;
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_DXT5, 1, 0), 1);
	unsigned char *b = image.getPixels();
	memset(b, 0, 8);
	// Equal alpha endpoints of 255 with zero codes make the block opaque, so an alpha of 0 could
	// only come from the colour half.
	b[0] = 255; b[1] = 255;
	// c0 is below c1 and each index is 3, which DXT1 would decode as transparent black. In
	// four-colour mode it is one third blue c0 and two thirds red c1: red 170, blue 85.
	writeColourBlock(b + 8, 0x001f, 0xf800, 0xffffffffu);
	ASSERT_EQ(image.decompress(), 1);
	Image::Pixel p = image.get2D(0, 0);
	EXPECT_EQ(p.i.r, 170); EXPECT_EQ(p.i.b, 85); EXPECT_EQ(p.i.a, 255);
}

TEST(ImageCompress, BlockRewritesBetweenColourAndSingleChannel) {
	Image image;
	ASSERT_EQ(image.create2D(8, 8, IMAGE_FORMAT_DXT1, 1, 0), 1);
	imagetest::fillPattern(image, 9);
	// c0 keeps a green field at least that of c1 in every block
	for(int i = 0; i < 4; i++) {
		unsigned char *b = image.getPixels() + 8 * i;
		unsigned c0 = imageCompressRead16(b), c1 = imageCompressRead16(b + 2);
		// The pattern's endpoints come in arbitrary order. Swapping whole words so that green does
		// not rise lets the first and second green fields be compared position by position after
		// the round trip.
		if(((c0 >> 5) & 63) < ((c1 >> 5) & 63)) { unsigned t = c0; c0 = c1; c1 = t; }
		writeColourBlock(b, c0, c1, imageCompressRead32(b + 4));
	}
	Image original = image;
	ASSERT_EQ(image.convertToFormat(IMAGE_FORMAT_ATI1), 1);
	// Both formats use 8 bytes per block, so the rewrite must not change the size.
	EXPECT_EQ(image.getSize(), original.getSize());
	ASSERT_EQ(image.convertToFormat(IMAGE_FORMAT_DXT1), 1);
	for(int i = 0; i < 4; i++) {
		const unsigned char *a = original.getPixels() + 8 * i, *b = image.getPixels() + 8 * i;
		// Only the 6-bit green fields are compared, because a single channel has no room for red
		// and blue.
		EXPECT_EQ((imageCompressRead16(a) >> 5) & 63, (imageCompressRead16(b) >> 5) & 63) << i;
		EXPECT_EQ((imageCompressRead16(a + 2) >> 5) & 63, (imageCompressRead16(b + 2) >> 5) & 63) << i;
	}
	
	// a four-colour block whose green rises from c0 to c1 keeps its greens
	Image rising;
	ASSERT_EQ(rising.create2D(4, 4, IMAGE_FORMAT_DXT1, 1, 0), 1);
	// The red field makes c0 the larger word, so the block is four-colour although green rises
	// from 10 to 50 of 63, about 40 to 202 when decoded.
	writeColourBlock(rising.getPixels(), 0xf800 | (10 << 5), 50 << 5, 0xe4e4e4e4u);
	Image decoded = rising;
	ASSERT_EQ(decoded.decompress(), 1);
	ASSERT_EQ(rising.convertToFormat(IMAGE_FORMAT_ATI1), 1);
	ASSERT_EQ(rising.decompress(), 1);
	// The single channel comes back as red and is held against the green of the DXT1 decoding.
	// Thirds do not fall on the single-channel palette steps: one third against two fifths of a
	// range of 162 differs by about 11.
	for(int x = 0; x < 4; x++) EXPECT_NEAR(rising.get2D(x, 0).i.r, decoded.get2D(x, 0).i.g, 12) << x;
	
	// the green of an ATI2 image travels into the colour half of DXT5
	Image rg;
	ASSERT_EQ(rg.create2D(4, 4, IMAGE_FORMAT_RG8, 1, 0), 1);
	for(int i = 0; i < 16; i++) rg.set2D(i % 4, i / 4, 255 - i * 16, i * 16, 0, 0);
	ASSERT_EQ(rg.compress(0), 1);
	Image ati2 = rg;
	ASSERT_EQ(rg.convertToFormat(IMAGE_FORMAT_DXT5), 1);
	// The red block of ATI2 becomes the alpha block of DXT5 byte for byte, which is why alpha can
	// be compared exactly with the old red below.
	EXPECT_EQ(memcmp(rg.getPixels(), ati2.getPixels(), 8), 0);
	ASSERT_EQ(rg.decompress(), 1);
	ASSERT_EQ(ati2.decompress(), 1);
	for(int i = 0; i < 16; i++) {
		EXPECT_EQ(rg.get2D(i % 4, i / 4).i.a, ati2.get2D(i % 4, i / 4).i.r);
		// Green loses precision, as four colours over a range of 240 lie 80 apart and a texel can
		// end up 40 or so away.
		EXPECT_NEAR(rg.get2D(i % 4, i / 4).i.g, ati2.get2D(i % 4, i / 4).i.g, 50);
	}
	
	// any other pair goes through the pixels
	Image dxt5;
	ASSERT_EQ(dxt5.create2D(4, 4, IMAGE_FORMAT_DXT1, 1, 0), 1);
	writeColourBlock(dxt5.getPixels(), 0xf800, 0xf800, 0);
	ASSERT_EQ(dxt5.convertToFormat(IMAGE_FORMAT_DXT5), 1);
	EXPECT_EQ(dxt5.getSize(), 16u);
	// The source is opaque red, so the new alpha half starts with endpoint 255, and the colour
	// half at byte 8 keeps the word 0xf800.
	EXPECT_EQ(dxt5.getPixels()[0], 255);
	EXPECT_EQ(imageCompressRead16(dxt5.getPixels() + 8), 0xf800u);
}

TEST(ImageCompress, TwoColourBlocksKeepBothColours) {
	// the endpoints are the two colours as 565 packing rounds them (248 and
	// 252 round up to the top fields), every texel on its own one
	Image image;
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_RGB8, 1, 0), 1);
	for(int i = 0; i < 16; i++) {
		if(i % 3 == 0) image.set2D(i % 4, i / 4, 248, 252, 248, 0);
		else image.set2D(i % 4, i / 4, 0, 0, 0, 0);
	}
	ASSERT_EQ(image.compress(0), 1);
	// White comes first as the larger word, so the block is in four-colour mode, and both source
	// colours are endpoints that decode without interpolation.
	EXPECT_EQ(imageCompressRead16(image.getPixels()), 0xffffu);
	EXPECT_EQ(imageCompressRead16(image.getPixels() + 2), 0x0000u);
	ASSERT_EQ(image.decompress(), 1);
	for(int i = 0; i < 16; i++) {
		Image::Pixel p = image.get2D(i % 4, i / 4);
		int expected = (i % 3 == 0) ? 255 : 0;
		EXPECT_EQ(p.i.r, expected) << i; EXPECT_EQ(p.i.g, expected) << i; EXPECT_EQ(p.i.b, expected) << i;
	}
}

TEST(ImageCompress, SingleChannelToColourStaysOpaque) {
	// endpoints within one 6-bit green step pack to equal words, which decode
	// in the three-colour mode
	struct Case { int e0, e1, code; };
	// The pairs cover both endpoint orders, differences of a single step, the ends of the range
	// and wide gaps.
	const Case cases[] = {
		{ 100, 99, 7 }, { 100, 99, 5 }, { 100, 100, 7 }, { 99, 100, 2 }, { 99, 100, 3 },
		{ 99, 100, 6 }, { 99, 100, 7 }, { 0, 1, 7 }, { 1, 0, 6 }, { 254, 255, 3 },
		{ 255, 254, 7 }, { 200, 20, 7 }, { 200, 20, 3 }, { 20, 200, 3 }, { 20, 200, 5 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.e0 << "/" << c.e1 << " code " << c.code);
		Image ati1;
		ASSERT_EQ(ati1.create2D(4, 4, IMAGE_FORMAT_ATI1, 1, 0), 1);
		unsigned char *b = ati1.getPixels();
		b[0] = (unsigned char)c.e0;
		b[1] = (unsigned char)c.e1;
		unsigned long long codes = 0;
		// Texel 0 gets code 0, the first endpoint, and the other 15 share the code under test.
		// Sixteen 3-bit codes take 48 bits, more than a 32-bit type holds; they are then stored
		// low byte first.
		for(int k = 0; k < 16; k++) codes |= (unsigned long long)((k == 0) ? 0 : c.code) << (3 * k);
		for(int i = 0; i < 6; i++) b[2 + i] = (unsigned char)(codes >> (8 * i));
		// Decoded directly, this copy supplies the reference values for the converted block.
		Image value = ati1;
		ASSERT_EQ(value.decompress(), 1);
		ASSERT_EQ(ati1.convertToFormat(IMAGE_FORMAT_DXT1), 1);
		ASSERT_EQ(ati1.decompress(), 1);
		// every texel opaque: the result drops its alpha
		EXPECT_EQ(ati1.getFormat(), IMAGE_FORMAT_RGB8);
		// the six-value mode's fixed 0 and 255 have no place in four colours
		if(c.e0 < c.e1 && c.code >= 6) continue;
		for(int i = 0; i < 16; i++) {
			int v = value.get2D(i % 4, i / 4).i.r;
			// The margin grows with the endpoint gap. For 200 and 20 it is 180 / 5 + 4 = 40,
			// enough for four colours 60 apart; for neighbouring endpoints it is 4, about one
			// 6-bit green step.
			EXPECT_NEAR(ati1.get2D(i % 4, i / 4).i.g, v, abs(c.e0 - c.e1) / 5 + 4) << i;
		}
	}
}

#ifdef VELMORA_HAVE_SQUISH

TEST(ImageCompress, SmallLevelsUseStandardTexelPositions) {
	// a 2x2 level decoded by a peer decoder gives the texels where they were:
	// black and white on the diagonals, which one block holds exactly
	Image image;
	ASSERT_EQ(image.create2D(4, 4, IMAGE_FORMAT_RGBA8, 2, 1), 1);
	// Only level 1 gets known contents, since it is the only level read back.
	unsigned char *level = image.getPixels2D(1);
	const int values[4] = { 255, 0, 0, 255 };
	for(int i = 0; i < 4; i++) { memset(level + i * 4, values[i], 3); level[i * 4 + 3] = (unsigned char)(100 + i); }
	ASSERT_EQ(image.compress(IMAGE_FORMAT_DXT5), 1);
	unsigned char rgba[64];
	squish::Decompress(rgba, image.getPixels2D(1), squish::kDxt5);
	// The 2x2 texels belong in the top left corner of the 4x4 block. Counted along rows of four,
	// (0, 0), (1, 0), (0, 1) and (1, 1) are 0, 1, 4 and 5.
	const int positions[4] = { 0, 1, 4, 5 };
	for(int i = 0; i < 4; i++) {
		for(int c = 0; c < 3; c++) EXPECT_EQ(rgba[positions[i] * 4 + c], values[i]) << i << " " << c;
		EXPECT_NEAR(rgba[positions[i] * 4 + 3], 100 + i, 1) << i;
	}
	ASSERT_EQ(image.decompress(), 1);
	const unsigned char *back = image.getPixels2D(1);
	for(int i = 0; i < 4; i++) {
		EXPECT_EQ(back[i * 4], values[i]) << i;
		EXPECT_NEAR(back[i * 4 + 3], 100 + i, 1) << i;
	}
}

TEST(ImageCompress, DecoderAgreesWithPeerDecoder) {
	// the peer's single-channel decoding is not usable here: colour formats only
	for(int format : { IMAGE_FORMAT_DXT1, IMAGE_FORMAT_DXT3, IMAGE_FORMAT_DXT5 }) {
		SCOPED_TRACE(Image::getFormatName(format));
		Image image;
		ASSERT_EQ(image.create2D(16, 16, format, 1, 0), 1);
		// The pattern bytes are used directly as blocks, so the comparison covers decoding alone
		// and does not depend on what the encoder would produce.
		imagetest::fillPattern(image, format);
		int flags = (format == IMAGE_FORMAT_DXT1) ? squish::kDxt1 : (format == IMAGE_FORMAT_DXT3) ? squish::kDxt3 : squish::kDxt5;
		std::vector<unsigned char> peer(16 * 16 * 4);
		squish::DecompressImage(peer.data(), 16, 16, image.getPixels(), flags);
		ASSERT_EQ(image.decompress(), 1);
		// The peer writes four bytes per texel, while decompress() may return three when alpha is
		// dropped, so the two buffers need different strides.
		int channels = image.getPixelSize();
		for(int i = 0; i < 256; i++) {
			for(int c = 0; c < channels; c++) {
				// the peer rounds where the engine truncates
				ASSERT_NEAR(image.getPixels()[i * channels + c], peer[i * 4 + c], 1) << i << " " << c;
			}
		}
	}
}

TEST(ImageCompress, QualityNearPeerOnPhotographs) {
	for(int channels : { 3, 4 }) {
		SCOPED_TRACE(channels);
		Image photo;
		imagetest::makePhoto(photo, 256, 256, channels, 5);
		// Filled with 255 so that a three-channel photo, which copies only its colour bytes,
		// reaches the peer fully opaque.
		std::vector<unsigned char> rgba(256 * 256 * 4, 255);
		for(int i = 0; i < 256 * 256; i++) memcpy(&rgba[i * 4], photo.getPixels() + i * channels, channels);
		
		int flags = (channels == 3) ? squish::kDxt1 : squish::kDxt5;
		std::vector<unsigned char> blocks(squish::GetStorageRequirements(256, 256, flags));
		squish::CompressImage(rgba.data(), 256, 256, blocks.data(), flags);
		std::vector<unsigned char> peer(rgba.size());
		squish::DecompressImage(peer.data(), 256, 256, blocks.data(), flags);
		double peer_psnr = imagetest::psnr(rgba.data(), peer.data(), 256 * 256, 4, channels);
		
		Image image = photo;
		// DXT5 is used for both channel counts although the peer gets DXT1 for three. An opaque
		// result drops its alpha again, so the pixel size should match the photo's.
		ASSERT_EQ(image.compress(IMAGE_FORMAT_DXT5), 1);
		ASSERT_EQ(image.decompress(), 1);
		ASSERT_EQ(image.getPixelSize(), channels);
		double own_psnr = imagetest::psnr(photo.getPixels(), image.getPixels(), 256 * 256, channels, channels);
		// the encoder searches a few steps around the farthest pair of colours,
		// which costs a little against an exhaustive cluster fit
		EXPECT_GT(own_psnr, peer_psnr - 3.0) << "own " << own_psnr << " peer " << peer_psnr;
		// An absolute floor as well, because the relative check alone would pass if both codecs
		// did badly.
		EXPECT_GT(own_psnr, 30.0);
	}
}

#endif

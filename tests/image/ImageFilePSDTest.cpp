// PSD files: round trips of 2D and multichannel images, the planes on disk,
// PackBits decoding and refused files.

#include "ImageFileTestUtil.h"

using imagetest::logOf;
using imagetest::bytesOf;
using imagetest::fillPattern;
using namespace imagefiletest;

// Pins the layout on disk as well as the round trip: the header fields are read at fixed offsets,
// then the planes, and only then is the file loaded back. A save and a load that shared the same
// mistake would still fail here.
TEST(ImageFilePSD, RGBA8RoundTripStoresPlanes) {
	TempDir dir;
	Image picture = makePicture(5, 3, IMAGE_FORMAT_RGBA8);
	// Copied before save(), so a save that reordered the picture's own pixels would show up as a
	// mismatch below.
	Bytes before = bytesOf(picture);
	ASSERT_EQ(picture.save(dir("a.psd").c_str()), 1);
	Bytes file = readBytes(dir("a.psd"));
	// 26 bytes of header, three empty sections of a 4-byte length each, the 2-byte compression
	// field, then 5 * 3 * 4 = 60 bytes of samples: 100 in all.
	ASSERT_EQ(file.size(), 26u + 12u + 2u + before.size());
	EXPECT_EQ(memcmp(file.data(), "8BPS", 4), 0);
	EXPECT_EQ(get16be(file, 4), 1u);
	EXPECT_EQ(get16be(file, 12), 4u);
	// Height is stored before width, and the sides differ so that a swap is noticed.
	EXPECT_EQ(get32be(file, 14), 3u);
	EXPECT_EQ(get32be(file, 18), 5u);
	EXPECT_EQ(get16be(file, 22), 8u);
	EXPECT_EQ(get16be(file, 24), 3u);
	EXPECT_EQ(get16be(file, 38), 0u) << "raw";
	// the planes R, G, B, A in turn
	for(int c = 0; c < 4; c++) {
		// Samples start at 26 + 12 + 2 = 40 and each plane holds 15. For c = 2 and i = 4, file[74]
		// must equal before[18], the blue of the fifth pixel.
		for(int i = 0; i < 15; i++) ASSERT_EQ(file[40 + c * 15 + i], before[i * 4 + c]) << c << " " << i;
	}
	Image image;
	ASSERT_EQ(image.load(dir("a.psd").c_str()), 1);
	EXPECT_EQ(image.getType(), IMAGE_2D);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
	EXPECT_EQ(bytesOf(image), before);
}

TEST(ImageFilePSD, TwoDimensionalFormatsRoundTrip) {
	TempDir dir;
	struct Case { int format; int channels; int bits; int mode; };
	// One and two channels are stored in the grey mode 1, three and four in the RGB mode 3, so the
	// channel count alone tells R from RG and RGB from RGBA.
	const Case cases[] = {
		{ IMAGE_FORMAT_R8, 1, 8, 1 }, { IMAGE_FORMAT_RG8, 2, 8, 1 }, { IMAGE_FORMAT_RGB8, 3, 8, 3 },
		{ IMAGE_FORMAT_R16, 1, 16, 1 }, { IMAGE_FORMAT_RG16, 2, 16, 1 }, { IMAGE_FORMAT_RGB16, 3, 16, 3 }, { IMAGE_FORMAT_RGBA16, 4, 16, 3 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(Image::getFormatName(c.format));
		Image picture = makePicture(9, 4, c.format, c.format);
		ASSERT_EQ(picture.save(dir("a.psd").c_str()), 1);
		Bytes file = readBytes(dir("a.psd"));
		EXPECT_EQ(get16be(file, 12), (unsigned)c.channels);
		EXPECT_EQ(get16be(file, 22), (unsigned)c.bits);
		EXPECT_EQ(get16be(file, 24), (unsigned)c.mode);
		Image image;
		ASSERT_EQ(image.load(dir("a.psd").c_str()), 1);
		EXPECT_EQ(image.getFormat(), c.format);
		EXPECT_EQ(bytesOf(image), bytesOf(picture));
	}
}

// The slices of a volume become the channels of the file, in mode 7, which is why depth 5 is
// expected in the channel count and comes back as the depth after loading.
TEST(ImageFilePSD, MultichannelRoundTrip) {
	TempDir dir;
	Image volume;
	ASSERT_EQ(volume.create3D(6, 4, 5, IMAGE_FORMAT_R16, 1, 0), 1);
	fillPattern(volume, 9);
	ASSERT_EQ(volume.save(dir("m.psd").c_str()), 1);
	Bytes file = readBytes(dir("m.psd"));
	EXPECT_EQ(get16be(file, 12), 5u);
	EXPECT_EQ(get16be(file, 22), 16u);
	EXPECT_EQ(get16be(file, 24), 7u);
	// slice after slice, samples big-endian
	const unsigned short *samples = (const unsigned short*)volume.getPixels();
	// Comparing values rather than bytes keeps this independent of the machine's byte order. Each
	// slice has 24 samples, so the second one starts at i = 24, byte 88.
	for(int i = 0; i < 6 * 4 * 5; i++) ASSERT_EQ(get16be(file, 40 + i * 2), samples[i]) << i;
	Image image;
	ASSERT_EQ(image.load(dir("m.psd").c_str()), 1);
	EXPECT_EQ(image.getType(), IMAGE_3D);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_R16);
	EXPECT_EQ(image.getDepth(), 5);
	EXPECT_EQ(bytesOf(image), bytesOf(volume));
	
	Image bytes;
	ASSERT_EQ(bytes.create3D(3, 2, 7, IMAGE_FORMAT_R8, 1, 0), 1);
	fillPattern(bytes, 10);
	ASSERT_EQ(bytes.save(dir("b.psd").c_str()), 1);
	ASSERT_EQ(image.load(dir("b.psd").c_str()), 1);
	EXPECT_EQ(image.getDepth(), 7);
	EXPECT_EQ(bytesOf(image), bytesOf(bytes));
}

TEST(ImageFilePSD, PackBits) {
	TempDir dir;
	// 4x2 grey, coded; runs cross the row end, -128 is a no-op
	Bytes file = psdHeader(1, 4, 2, 8, 1, 1);
	// These counts add up to 6 while 10 coded bytes follow, so a decoder that divided the data by
	// them would stop short.
	append(file, { 0, 3, 0, 3 });								// row byte counts, unused
	append(file, { 2, 10, 20, 30 });							// 3 bytes as stored
	append(file, { 0x80 });										// no-op
	// A control byte above 0x80 repeats the next byte 257 - n times: 257 - 0xfd = 4. The run fills
	// the last pixel of the first row and three of the second.
	append(file, { 0xfd, 40 });									// 4 times 40
	append(file, { 0x80, 0x00, 50 });							// no-op, 1 byte
	writeBytes(dir("p.psd"), file);
	Image image;
	ASSERT_EQ(image.load(dir("p.psd").c_str()), 1);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_R8);
	EXPECT_EQ(bytesOf(image), (Bytes{ 10, 20, 30, 40, 40, 40, 40, 50 }));
	
	// an RGB file with an extra channel: a 3D image, channels interleaved
	Bytes extra = psdHeader(5, 2, 1, 8, 3, 1);
	// One row in each channel, so one 2-byte count per channel, all of them ahead of the coded
	// data.
	for(int c = 0; c < 5; c++) append(extra, { 0, 2 });
	// 0xff gives 257 - 255 = 2 copies, which fills the two pixels of a channel.
	for(int c = 0; c < 5; c++) append(extra, { 0xff, (unsigned char)(c * 10) });
	writeBytes(dir("e.psd"), extra);
	ASSERT_EQ(image.load(dir("e.psd").c_str()), 1);
	EXPECT_EQ(image.getType(), IMAGE_3D);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_R8);
	EXPECT_EQ(image.getDepth(), 5);
	// The file holds 0, 0, 10, 10 and so on, plane by plane. The result goes pixel by pixel,
	// unlike the mode 7 volumes above, which keep slice after slice.
	EXPECT_EQ(bytesOf(image), (Bytes{ 0, 10, 20, 30, 40, 0, 10, 20, 30, 40 }));
	
	// skipped sections of any length
	Bytes sections;
	appendText(sections, "8BPS");
	put16be(sections, 1);
	for(int i = 0; i < 6; i++) put8(sections, 0);
	put16be(sections, 1); put32be(sections, 1); put32be(sections, 2); put16be(sections, 8); put16be(sections, 1);
	// Lengths of 3, 0 and 5 put the samples at byte 48 instead of 40. The odd lengths have no
	// padding after them, so a reader that rounded them up would miss the compression field.
	put32be(sections, 3); append(sections, { 1, 2, 3 });
	put32be(sections, 0);
	put32be(sections, 5); append(sections, { 1, 2, 3, 4, 5 });
	put16be(sections, 0);
	append(sections, { 77, 88 });
	writeBytes(dir("s.psd"), sections);
	ASSERT_EQ(image.load(dir("s.psd").c_str()), 1);
	EXPECT_EQ(bytesOf(image), (Bytes{ 77, 88 }));
}

// Each file breaks one rule and must give its own message, leaving the image unloaded. Several
// cases carry no samples yet expect a header message, so the header has to be checked before the
// data is read.
TEST(ImageFilePSD, RefusedFiles) {
	TempDir dir;
	Bytes signature = psdHeader(1, 1, 1, 8, 1, 0);
	signature[0] = '7';
	// The one sample the header asks for, so that the signature is the only thing wrong.
	signature.push_back(0);
	Bytes version = psdHeader(1, 1, 1, 8, 1, 0);
	version[5] = 2;
	version.push_back(0);
	Bytes coded16 = psdHeader(1, 1, 1, 16, 1, 1);
	append(coded16, { 0, 2, 0, 1, 0, 0 });
	Bytes run = psdHeader(1, 2, 2, 8, 1, 1);
	// 257 - 0xfb = 6 copies for a channel of 4 pixels.
	append(run, { 0, 2, 0, 2, 0xfb, 1 });
	Bytes literal = psdHeader(1, 2, 2, 8, 1, 1);
	// A control byte of 4 means 5 stored bytes, one more than the channel holds. All five are
	// present, so this is an overrun and not a truncation.
	append(literal, { 0, 2, 0, 2, 4, 1, 2, 3, 4, 5 });
	Bytes shortRaw = psdHeader(3, 4, 4, 8, 3, 0);
	// 47 of the 48 samples.
	shortRaw.resize(shortRaw.size() + 4 * 4 * 3 - 1, 1);
	Bytes shortCoded = psdHeader(1, 4, 4, 8, 1, 1);
	// 257 - 0xf9 = 8 pixels of 16, then the data ends between two codes.
	append(shortCoded, { 0, 2, 0, 2, 0, 2, 0, 2, 0xf9, 1 });
	Bytes section = psdHeader(1, 1, 1, 8, 1, 0);
	// The top byte of the first section's length, which now claims more than two billion bytes.
	section[26] = 0x7f;
	section.push_back(0);
	Bytes hugeSize = psdHeader(4, 300000, 300000, 8, 3, 0);
	// 20000 * 20000 * 4 is 1.6 billion bytes, which still fits a signed 32-bit size, so unlike the
	// 300000 case it passes the size limit and fails on the missing data.
	Bytes claims = psdHeader(4, 20000, 20000, 8, 3, 1);
	struct Case { const char *name; Bytes bytes; const char *message; };
	const Case cases[] = {
		{ "signature", signature, "wrong signature in" },
		{ "version", version, "wrong version 2 in" },
		{ "depth", psdHeader(1, 1, 1, 32, 1, 0), "unsupported depth 32 in" },
		{ "cmyk", psdHeader(4, 1, 1, 8, 4, 0), "unsupported color mode 4 in" },
		{ "coded 16", coded16, "unsupported 16 bits compression in" },
		{ "no channels", psdHeader(0, 1, 1, 8, 7, 0), "bad channel count 0 in" },
		{ "no width", psdHeader(1, 0, 1, 8, 1, 0), "bad size 0x1 in" },
		{ "sign", psdHeader(1, 1, 0x80000000u, 8, 1, 0), "bad size 1x2147483648 in" },
		{ "run", run, "run past the end of the channel in" },
		{ "literal", literal, "run past the end of the channel in" },
		{ "short raw", shortRaw, "truncated data in" },
		{ "short coded", shortCoded, "truncated data in" },
		{ "section", section, "truncated data in" },
		{ "huge", hugeSize, "too large 300000x300000x4 image in" },
		{ "claims", claims, "truncated data in" },
		{ "header", Bytes{ '8', 'B', 'P', 'S', 0, 1 }, "truncated data in" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeBytes(dir("bad.psd"), c.bytes);
		Image image;
		std::string log = logOf([&] { EXPECT_EQ(image.load(dir("bad.psd").c_str()), 0); });
		// The whole message is matched, with the file name, so a refusal for another reason does
		// not pass.
		EXPECT_NE(log.find(std::string("Image::load_psd(): ") + c.message + " \"" + dir("bad.psd") + "\" file"), std::string::npos) << log;
		EXPECT_FALSE(image.isLoaded());
	}
	
	Image cube;
	cube.createCube(2, 2, IMAGE_FORMAT_R8, 1, 1);
	std::string log = logOf([&] { EXPECT_EQ(cube.save(dir("c.psd").c_str()), 0); });
	EXPECT_NE(log.find("Image::save_psd(): bad image type Cube"), std::string::npos) << log;
	Image array;
	array.create2DArray(2, 2, 2, IMAGE_FORMAT_R8, 1, 1);
	log = logOf([&] { EXPECT_EQ(array.save(dir("a.psd").c_str()), 0); });
	EXPECT_NE(log.find("Image::save_psd(): bad image type 2D_Array"), std::string::npos) << log;
	Image volume;
	// The type is accepted here but the format is not: with slices stored as channels, a
	// four-channel pixel has no place in the file.
	volume.create3D(2, 2, 2, IMAGE_FORMAT_RGBA8, 1, 1);
	log = logOf([&] { EXPECT_EQ(volume.save(dir("v.psd").c_str()), 0); });
	EXPECT_NE(log.find("Image::save_psd(): can't save RGBA8 format into the \"" + dir("v.psd") + "\" file"), std::string::npos) << log;
	Image floats;
	floats.create2D(2, 2, IMAGE_FORMAT_R32F, 1, 1);
	log = logOf([&] { EXPECT_EQ(floats.save(dir("f.psd").c_str()), 0); });
	EXPECT_NE(log.find("Image::save_psd(): can't save R32F format into the \"" + dir("f.psd") + "\" file"), std::string::npos) << log;
}

// Image files: the codec choice by name, TGA reading and writing, Radiance
// HDR reading.

#include "ImageFileTestUtil.h"
#include "filesystem/FsTestUtil.h"
#include "filesystem/FileSystem.h"

#include <memory>

using imagetest::logOf;
using imagetest::bytesOf;
using namespace imagefiletest;

/******************************************************************************\
*
* Codec choice
*
\******************************************************************************/

TEST(ImageFile, CodecIsChosenByPlainSubstring) {
	TempDir dir;
	Image picture = makePicture(8, 4, IMAGE_FORMAT_RGBA8);
	
	// the first extension found decides, wherever it is in the name
	ASSERT_EQ(picture.save(dir("shot.tga.png").c_str()), 1);
	Bytes bytes = readBytes(dir("shot.tga.png"));
	ASSERT_GE(bytes.size(), 18u);
	EXPECT_EQ(bytes[2], 2) << "written as TGA";
	Image image;
	ASSERT_EQ(image.load(dir("shot.tga.png").c_str()), 1);
	EXPECT_EQ(bytesOf(image), bytesOf(picture));
	
	// lower and upper case only
	Bytes hdr;
	appendText(hdr, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n");
	append(hdr, { 128, 64, 32, 136 });
	writeBytes(dir("sky.hdr"), hdr);
	writeBytes(dir("sky.HDR"), hdr);
	writeBytes(dir("sky.Hdr"), hdr);
	EXPECT_EQ(image.load(dir("sky.hdr").c_str()), 1);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGB32F);
	EXPECT_EQ(image.load(dir("sky.HDR").c_str()), 1);
	
	for(const char *name : { "sky.Hdr", "photo.jpeg", "photo.Png", "noextension" }) {
		SCOPED_TRACE(name);
		std::string path = dir(name);
		std::string log = logOf([&] { EXPECT_EQ(image.load(path.c_str()), 0); });
		EXPECT_NE(log.find("Image::load(): unknown format of \"" + path + "\" file"), std::string::npos) << log;
		EXPECT_FALSE(image.isLoaded());
	}
	
	// HDR has no writer
	std::string log = logOf([&] { EXPECT_EQ(picture.save(dir("out.hdr").c_str()), 0); });
	EXPECT_NE(log.find("Image::save(): unknown format of \""), std::string::npos) << log;
	log = logOf([&] { EXPECT_EQ(picture.save(dir("out.bmp").c_str()), 0); });
	EXPECT_NE(log.find("Image::save(): unknown format of \""), std::string::npos) << log;
}

TEST(ImageFile, OffsetLoadAndInfoAreForDdsOnly) {
	TempDir dir;
	Image picture = makePicture(4, 4, IMAGE_FORMAT_RGB8);
	ASSERT_EQ(picture.save(dir("a.png").c_str()), 1);
	
	Image image = picture;
	std::string log = logOf([&] {
		EXPECT_EQ(image.load(dir("a.png").c_str(), 0), 0);
		EXPECT_FALSE(image.isLoaded());
		image = picture;
		EXPECT_EQ(image.info(dir("a.png").c_str()), 0);
		EXPECT_FALSE(image.isLoaded());
	});
	EXPECT_EQ(log, "");
	EXPECT_EQ(image.getWidth(), 1);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
}

TEST(ImageFile, SavingAnEmptyImageFails) {
	TempDir dir;
	Image image;
	std::string log = logOf([&] { EXPECT_EQ(image.save(dir("a.png").c_str()), 0); });
	EXPECT_NE(log.find("Image::save(): image is not loaded"), std::string::npos) << log;
	EXPECT_NE(access(dir("a.png").c_str(), F_OK), 0);
}

TEST(ImageFile, ConstructorsLoad) {
	TempDir dir;
	Image picture = makePicture(5, 3, IMAGE_FORMAT_RGB8);
	ASSERT_EQ(picture.save(dir("a.png").c_str()), 1);
	Image byName(dir("a.png").c_str());
	EXPECT_EQ(bytesOf(byName), bytesOf(picture));
	Bytes png = readBytes(dir("a.png"));
	Image byData(png.data(), (int)png.size());
	EXPECT_EQ(bytesOf(byData), bytesOf(picture));
	
	std::string log = logOf([&] {
		Image missing(dir("missing.png").c_str());
		EXPECT_FALSE(missing.isLoaded());
	});
	EXPECT_NE(log.find("Image::load_png(): can't open \""), std::string::npos) << log;
}

TEST(ImageFile, MissingFilesNameTheCodec) {
	TempDir dir;
	struct Case { const char *name; const char *message; };
	const Case cases[] = {
		{ "m.tga", "Image::load_tga(): can't open \"" },
		{ "m.hdr", "Image::load_hdr(): can't open \"" },
		{ "m.dds", "Image::load_dds(): can't open \"" },
		{ "m.png", "Image::load_png(): can't open \"" },
		{ "m.jpg", "Image::load_jpeg(): can't open \"" },
		{ "m.psd", "Image::load_psd(): can't open \"" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Image image;
		std::string path = dir(c.name);
		std::string log = logOf([&] { EXPECT_EQ(image.load(path.c_str()), 0); });
		EXPECT_NE(log.find(std::string(c.message) + path + "\" file"), std::string::npos) << log;
	}
	Image image;
	std::string log = logOf([&] { EXPECT_EQ(image.info(dir("m.dds").c_str()), 0); });
	EXPECT_NE(log.find("Image::info_dds(): can't open \""), std::string::npos) << log;
	
	// a folder that does not exist cannot take a new file
	Image picture = makePicture(4, 4, IMAGE_FORMAT_R8);
	for(const char *name : { "no/such/a.tga", "no/such/a.png", "no/such/a.jpg", "no/such/a.dds", "no/such/a.psd" }) {
		SCOPED_TRACE(name);
		log = logOf([&] { EXPECT_EQ(picture.save(dir(name).c_str()), 0); });
		EXPECT_NE(log.find("can't create \"" + dir(name) + "\" file"), std::string::npos) << log;
	}
}

/******************************************************************************\
*
* TGA
*
\******************************************************************************/

TEST(ImageFileTGA, RoundTripsAndHeaders) {
	TempDir dir;
	struct Case { int format; int type; int bits; int descriptor; };
	const Case cases[] = {
		{ IMAGE_FORMAT_R8, 3, 8, 0x20 },
		{ IMAGE_FORMAT_RG8, 3, 16, 0x28 },		// 8 alpha bits: grey and alpha
		{ IMAGE_FORMAT_RGB8, 2, 24, 0x20 },
		{ IMAGE_FORMAT_RGBA8, 2, 32, 0x28 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(Image::getFormatName(c.format));
		Image picture = makePicture(7, 5, c.format, c.format + 1);
		Bytes before = bytesOf(picture);
		ASSERT_EQ(picture.save(dir("a.tga").c_str()), 1);
		EXPECT_EQ(bytesOf(picture), before) << "the image is unchanged by saving";
		
		Bytes file = readBytes(dir("a.tga"));
		ASSERT_EQ(file.size(), 18u + before.size());
		EXPECT_EQ(file[2], c.type);
		EXPECT_EQ(file[12] | (file[13] << 8), 7);
		EXPECT_EQ(file[14] | (file[15] << 8), 5);
		EXPECT_EQ(file[16], c.bits);
		EXPECT_EQ(file[17], c.descriptor);
		// colour pixels are stored B, G, R(, A), top row first
		int pixel = picture.getPixelSize();
		for(int i = 0; i < pixel; i++) {
			int source = (pixel >= 3 && i < 3) ? 2 - i : i;
			EXPECT_EQ(file[18 + i], before[source]) << i;
		}
		
		Image image;
		ASSERT_EQ(image.load(dir("a.tga").c_str()), 1);
		EXPECT_EQ(image.getType(), IMAGE_2D);
		EXPECT_EQ(image.getFormat(), c.format);
		EXPECT_EQ(image.getNumMipmaps(), 1);
		EXPECT_EQ(bytesOf(image), before);
	}
}

TEST(ImageFileTGA, BottomUpAndTopDownLoadAlike) {
	TempDir dir;
	// 2x3 RGB pixels, rows top to bottom: stored B, G, R
	const unsigned char rows[3][6] = {
		{ 1, 2, 3, 4, 5, 6 },
		{ 7, 8, 9, 10, 11, 12 },
		{ 13, 14, 15, 16, 17, 18 },
	};
	Bytes top = tgaHeader(2, 2, 3, 24, 0x20);
	Bytes bottom = tgaHeader(2, 2, 3, 24, 0x00);
	for(int y = 0; y < 3; y++) top.insert(top.end(), rows[y], rows[y] + 6);
	for(int y = 2; y >= 0; y--) bottom.insert(bottom.end(), rows[y], rows[y] + 6);
	writeBytes(dir("top.tga"), top);
	writeBytes(dir("bottom.tga"), bottom);
	Image a, b;
	ASSERT_EQ(a.load(dir("top.tga").c_str()), 1);
	ASSERT_EQ(b.load(dir("bottom.tga").c_str()), 1);
	EXPECT_EQ(bytesOf(a), bytesOf(b));
	EXPECT_EQ(bytesOf(a), (Bytes{ 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16 }));
}

TEST(ImageFileTGA, RunLengthPackets) {
	TempDir dir;
	// one packet repeats a pixel 128 times; packets run across rows
	Bytes file = tgaHeader(10, 16, 9, 32, 0x28);
	append(file, { 255, 10, 20, 30, 40 });
	append(file, { 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
	append(file, { 0x84, 50, 60, 70, 80 });
	ASSERT_EQ(128 + 3 + 5, 16 * 9 - 8);
	append(file, { 0x87, 0, 0, 0, 255 });
	writeBytes(dir("rle.tga"), file);
	Image image;
	ASSERT_EQ(image.load(dir("rle.tga").c_str()), 1);
	ASSERT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
	for(int i = 0; i < 128; i++) {
		Image::Pixel p = image.get2D(i % 16, i / 16);
		ASSERT_EQ(p.i.r, 30);
		ASSERT_EQ(p.i.g, 20);
		ASSERT_EQ(p.i.b, 10);
		ASSERT_EQ(p.i.a, 40);
	}
	Image::Pixel p = image.get2D(0, 8);
	EXPECT_EQ(p.i.r, 3);
	EXPECT_EQ(p.i.a, 4);
	p = image.get2D(3, 8);
	EXPECT_EQ(p.i.r, 70);
	p = image.get2D(15, 8);
	EXPECT_EQ(p.i.a, 255);
	
	// grey and alpha pairs, coded
	Bytes grey = tgaHeader(11, 3, 1, 16, 0x20);
	append(grey, { 0x81, 7, 8, 0x00, 9, 10 });
	writeBytes(dir("grey.tga"), grey);
	ASSERT_EQ(image.load(dir("grey.tga").c_str()), 1);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RG8);
	EXPECT_EQ(bytesOf(image), (Bytes{ 7, 8, 7, 8, 9, 10 }));
}

TEST(ImageFileTGA, ColourMappedFiles) {
	TempDir dir;
	// palette entries B, G, R, A; the identification field comes first
	Bytes file = tgaHeader(1, 2, 1, 8, 0x20, 3, 2, 32);
	append(file, { 'a', 'b', 'c' });
	append(file, { 10, 20, 30, 40, 1, 2, 3, 4 });
	append(file, { 0, 1 });
	writeBytes(dir("map.tga"), file);
	Image image;
	ASSERT_EQ(image.load(dir("map.tga").c_str()), 1);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
	EXPECT_EQ(bytesOf(image), (Bytes{ 30, 20, 10, 40, 3, 2, 1, 4 }));
	
	// 24-bit palette, coded indices, bottom-up
	Bytes coded = tgaHeader(9, 2, 2, 8, 0x00, 0, 2, 24);
	append(coded, { 10, 20, 30, 40, 50, 60 });
	append(coded, { 0x81, 1, 0x01, 0, 1 });
	writeBytes(dir("map9.tga"), coded);
	ASSERT_EQ(image.load(dir("map9.tga").c_str()), 1);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGB8);
	EXPECT_EQ(bytesOf(image), (Bytes{ 30, 20, 10, 60, 50, 40, 60, 50, 40, 60, 50, 40 }));
}

TEST(ImageFileTGA, RefusedHeadersAndFormats) {
	TempDir dir;
	struct Case { Bytes bytes; const char *message; };
	const Case cases[] = {
		{ tgaHeader(4, 1, 1, 8, 0), "unsupported type 4 in" },
		{ tgaHeader(1, 1, 1, 8, 0, 0, 2, 16), "unsupported colormap size 16 in" },
		{ tgaHeader(2, 1, 1, 16, 0), "unsupported pixel size 16 in" },
		{ tgaHeader(3, 1, 1, 24, 0), "unsupported pixel size 24 in" },
		{ tgaHeader(2, 0, 5, 24, 0), "bad size 0x5 in" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.message);
		writeBytes(dir("bad.tga"), c.bytes);
		Image image;
		std::string log = logOf([&] { EXPECT_EQ(image.load(dir("bad.tga").c_str()), 0); });
		EXPECT_NE(log.find(std::string("Image::load_tga(): ") + c.message + " \"" + dir("bad.tga") + "\" file"), std::string::npos) << log;
		EXPECT_FALSE(image.isLoaded());
	}
	
	Image volume;
	volume.create3D(2, 2, 2, IMAGE_FORMAT_RGBA8, 1, 1);
	std::string log = logOf([&] { EXPECT_EQ(volume.save(dir("v.tga").c_str()), 0); });
	EXPECT_NE(log.find("Image::save_tga(): bad image type 3D"), std::string::npos) << log;
	Image wide = makePicture(2, 2, IMAGE_FORMAT_RGBA16);
	log = logOf([&] { EXPECT_EQ(wide.save(dir("w.tga").c_str()), 0); });
	EXPECT_NE(log.find("Image::save_tga(): can't save RGBA16 format into the \"" + dir("w.tga") + "\" file"), std::string::npos) << log;
	Image huge;
	ASSERT_EQ(huge.create2D(70000, 1, IMAGE_FORMAT_R8, 1, 1), 1);
	log = logOf([&] { EXPECT_EQ(huge.save(dir("h.tga").c_str()), 0); });
	EXPECT_NE(log.find("Image::save_tga(): can't save 70000x1 image"), std::string::npos) << log;
}

TEST(ImageFileTGA, InconsistentDataIsRefused) {
	TempDir dir;
	// a palette index past the colour map
	Bytes index = tgaHeader(1, 2, 1, 8, 0x20, 0, 2, 24);
	append(index, { 1, 2, 3, 4, 5, 6, 0, 2 });
	// a run that would pass the last pixel
	Bytes run = tgaHeader(10, 2, 2, 24, 0x20);
	append(run, { 0x84, 1, 2, 3 });
	// a header that promises more than an image may hold
	Bytes huge = tgaHeader(10, 65535, 65535, 24, 0x20);
	append(huge, { 0xff, 1, 2, 3 });
	struct Case { const char *name; Bytes bytes; const char *message; };
	const Case cases[] = {
		{ "index", index, "bad colormap index 2 in" },
		{ "run", run, "run past the end of the image in" },
		{ "huge", huge, "too large 65535x65535 image in" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeBytes(dir("bad.tga"), c.bytes);
		Image image;
		std::string log = logOf([&] { EXPECT_EQ(image.load(dir("bad.tga").c_str()), 0); });
		EXPECT_NE(log.find(std::string("Image::load_tga(): ") + c.message + " \"" + dir("bad.tga") + "\" file"), std::string::npos) << log;
		EXPECT_FALSE(image.isLoaded());
	}
}

namespace {

// loads a file cut to `size` bytes: it loads with a warning naming the file,
// every byte the file supplied is that of the whole file's image and every
// other byte is zero (the whole image has no zero byte)
void expectCutLoad(TempDir &dir, const char *name, const Bytes &file, size_t size, size_t supplied) {
	SCOPED_TRACE(testing::Message() << name << " cut to " << size);
	std::string path = dir(name);
	writeBytes(path, file);
	Image whole;
	std::string log = logOf([&] { ASSERT_EQ(whole.load(path.c_str()), 1); });
	EXPECT_EQ(log.find("truncated"), std::string::npos) << log;
	Bytes reference = bytesOf(whole);
	for(unsigned char b : reference) ASSERT_NE(b, 0);
	writeBytes(path, Bytes(file.begin(), file.begin() + size));
	Image image;
	log = logOf([&] { EXPECT_EQ(image.load(path.c_str()), 1); });
	EXPECT_NE(log.find("truncated data in \"" + path + "\" file"), std::string::npos) << log;
	EXPECT_EQ(image.getFormat(), whole.getFormat());
	Bytes got = bytesOf(image);
	ASSERT_EQ(got.size(), reference.size());
	size_t nonzero = 0;
	for(size_t i = 0; i < got.size(); i++) {
		if(got[i] == 0) continue;
		nonzero++;
		EXPECT_EQ(got[i], reference[i]) << i;
	}
	EXPECT_EQ(nonzero, supplied);
}

// count bytes 1, 2, 3, ... never 0
Bytes counting(size_t count, int start = 1) {
	Bytes b;
	for(size_t i = 0; i < count; i++) b.push_back((unsigned char)(1 + (start + i) % 250));
	return b;
}

}

TEST(ImageFileTGA, ShortFilesLoadWithZeros) {
	TempDir dir;
	// plain true colour, top row first and bottom row first
	Bytes top = tgaHeader(2, 4, 4, 32, 0x28);
	append(top, counting(64));
	Bytes bottom = tgaHeader(2, 4, 3, 24, 0);
	append(bottom, counting(36));
	// grey with an identification field
	Bytes grey = tgaHeader(3, 3, 3, 8, 0x20, 5);
	append(grey, counting(5 + 9));
	// run-length coded: a run of 4, a literal packet of 4, a run of 8
	Bytes coded = tgaHeader(10, 4, 4, 24, 0x20);
	append(coded, { 0x83, 9, 8, 7, 0x03 });
	append(coded, counting(12, 20));
	append(coded, { 0x87, 50, 60, 70 });
	// colour-mapped, plain and coded indices into a palette of 3
	Bytes mapped = tgaHeader(1, 2, 2, 8, 0x20, 0, 3, 24);
	append(mapped, counting(9));
	append(mapped, { 0, 1, 2, 1 });
	Bytes mappedCoded = tgaHeader(9, 2, 2, 8, 0x20, 0, 3, 24);
	append(mappedCoded, counting(9));
	append(mappedCoded, { 0x81, 1, 0x01, 0, 2 });
	// a header that promises far more than the file holds
	Bytes large = tgaHeader(2, 256, 256, 32, 0x28);
	append(large, counting(256 * 256 * 4));
	
	struct Case { const char *name; const Bytes &file; size_t size; size_t supplied; };
	const Case cases[] = {
		{ "top.tga", top, 18, 0 },
		{ "top.tga", top, 18 + 23, 23 },
		{ "top.tga", top, 18 + 63, 63 },
		{ "bottom.tga", bottom, 18 + 20, 20 },
		{ "grey.tga", grey, 18 + 3, 0 },
		{ "grey.tga", grey, 18 + 5 + 4, 4 },
		{ "coded.tga", coded, 18 + 4 + 1 + 6, 12 },
		{ "coded.tga", coded, 18 + 4 + 13, 24 },
		{ "coded.tga", coded, 18 + 4 + 13 + 2, 24 },
		{ "mapped.tga", mapped, 18 + 5, 0 },
		{ "mapped.tga", mapped, 18 + 9 + 2, 6 },
		{ "mappedcoded.tga", mappedCoded, 18 + 9 + 2, 6 },
		{ "mappedcoded.tga", mappedCoded, 18 + 9 + 4, 6 },
		{ "large.tga", large, 18 + 10, 10 },
	};
	for(const Case &c : cases) expectCutLoad(dir, c.name, c.file, c.size, c.supplied);
}

/******************************************************************************\
*
* Radiance HDR
*
\******************************************************************************/

namespace {

Bytes hdrFile(const char *resolution, const Bytes &pixels, bool format = true) {
	Bytes b;
	appendText(b, "#?RADIANCE\n# made by hand\n");
	if(format) appendText(b, "FORMAT=32-bit_rle_rgbe\n");
	appendText(b, "EXPOSURE=1.0\n\n");
	appendText(b, resolution);
	append(b, pixels);
	return b;
}

}

TEST(ImageFileHDR, FlatPixels) {
	TempDir dir;
	writeBytes(dir("a.hdr"), hdrFile("-Y 1 +X 3\n", { 128, 64, 32, 136, 128, 64, 32, 137, 1, 0, 255, 0 }));
	Image image;
	ASSERT_EQ(image.load(dir("a.hdr").c_str()), 1);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGB32F);
	EXPECT_EQ(image.getWidth(), 3);
	EXPECT_EQ(image.getHeight(), 1);
	const float *f = (const float*)image.getPixels();
	EXPECT_EQ(f[0], 128.0f);
	EXPECT_EQ(f[1], 64.0f);
	EXPECT_EQ(f[2], 32.0f);
	EXPECT_EQ(f[3], 256.0f);
	EXPECT_EQ(f[4], 128.0f);
	EXPECT_EQ(f[5], 64.0f);
	// E = 0 is an ordinary exponent
	EXPECT_EQ(f[6], ldexpf(1.0f, -136));
	EXPECT_EQ(f[8], ldexpf(255.0f, -136));
	
	// a narrow image is flat even when the header says run-length
	Bytes narrow;
	for(int i = 0; i < 4 * 2; i++) append(narrow, { 2, 2, 0, 137 });
	writeBytes(dir("narrow.hdr"), hdrFile("-Y 2 +X 4\n", narrow));
	ASSERT_EQ(image.load(dir("narrow.hdr").c_str()), 1);
	f = (const float*)image.getPixels();
	for(int i = 0; i < 8; i++) EXPECT_EQ(f[i * 3], 4.0f) << i;
}

TEST(ImageFileHDR, CodedScanlines) {
	TempDir dir;
	// width 10: each component as runs; the second row is coded too
	Bytes pixels;
	for(int y = 0; y < 2; y++) {
		append(pixels, { 2, 2, 0, 10 });
		append(pixels, { 128 + 10, (unsigned char)(100 + y) });					// R: one run
		append(pixels, { 5, 1, 2, 3, 4, 5, 128 + 5, 9 });						// G: literal, then run
		append(pixels, { 0, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });				// B: empty run, literal
		append(pixels, { 128 + 10, 128 });										// E
	}
	writeBytes(dir("rle.hdr"), hdrFile("-Y 2 +X 10\n", pixels));
	Image image;
	ASSERT_EQ(image.load(dir("rle.hdr").c_str()), 1);
	const float *f = (const float*)image.getPixels();
	const float scale = 1.0f / 256.0f;
	for(int y = 0; y < 2; y++) {
		for(int x = 0; x < 10; x++) {
			const float *p = f + (y * 10 + x) * 3;
			EXPECT_EQ(p[0], (100 + y) * scale);
			EXPECT_EQ(p[1], (x < 5 ? x + 1 : 9) * scale);
			EXPECT_EQ(p[2], x * scale);
		}
	}
	
	// a row without the coded marker: the rest of the image is flat
	Bytes mixed;
	append(mixed, { 2, 2, 0, 8, 128 + 8, 1, 128 + 8, 2, 128 + 8, 3, 128 + 8, 136 });
	for(int i = 0; i < 8; i++) append(mixed, { 5, 6, 7, 136 });
	writeBytes(dir("mixed.hdr"), hdrFile("-Y 2 +X 8\n", mixed));
	ASSERT_EQ(image.load(dir("mixed.hdr").c_str()), 1);
	f = (const float*)image.getPixels();
	EXPECT_EQ(f[0], 1.0f);
	EXPECT_EQ(f[8 * 3], 5.0f);
	EXPECT_EQ(f[15 * 3 + 2], 7.0f);
}

TEST(ImageFileHDR, RefusedFiles) {
	TempDir dir;
	Bytes one = { 1, 1, 1, 128 };
	Bytes wrongHeader;
	appendText(wrongHeader, "#?RGBE\n-Y 1 +X 1\n");
	append(wrongHeader, one);
	Bytes noResolution;
	appendText(noResolution, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n");
	Bytes wrongWidth;
	for(int y = 0; y < 1; y++) append(wrongWidth, { 2, 2, 0, 9 });
	wrongWidth.resize(64, 0);
	Bytes pastEnd = { 2, 2, 0, 8, 128 + 9, 1 };
	pastEnd.resize(64, 0);
	Bytes shortLiteral = { 2, 2, 0, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	shortLiteral.resize(64, 0);
	struct Case { const char *name; Bytes bytes; const char *message; };
	const Case cases[] = {
		{ "signature", wrongHeader, "wrong header in" },
		{ "up", hdrFile("+Y 4 +X 4\n", one), "wrong format in" },
		{ "mirrored", hdrFile("-Y 4 -X 4\n", one), "wrong format in" },
		{ "no format", hdrFile("-Y 1 +X 1\n", one, false), "wrong format in" },
		{ "no resolution", noResolution, "wrong format in" },
		{ "width", hdrFile("-Y 1 +X 8\n", wrongWidth), "wrong scanline width in" },
		{ "run", hdrFile("-Y 1 +X 8\n", pastEnd), "run past the end of the scanline in" },
		{ "literal", hdrFile("-Y 1 +X 8\n", shortLiteral), "run past the end of the scanline in" },
		{ "zero", hdrFile("-Y 0 +X 4\n", one), "bad size 4x0 in" },
		{ "negative", hdrFile("-Y -3 +X 4\n", one), "bad size 4x-3 in" },
		{ "huge", hdrFile("-Y 30000 +X 30000\n", one), "too large 30000x30000 image in" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeBytes(dir("bad.hdr"), c.bytes);
		Image image;
		std::string log = logOf([&] { EXPECT_EQ(image.load(dir("bad.hdr").c_str()), 0); });
		EXPECT_NE(log.find(std::string("Image::load_hdr(): ") + c.message + " \"" + dir("bad.hdr") + "\" file"), std::string::npos) << log;
		EXPECT_FALSE(image.isLoaded());
	}
}

TEST(ImageFileHDR, ShortFilesLoadWithZeros) {
	TempDir dir;
	// flat pixels, and coded scanlines 8 wide; no channel is zero
	Bytes flatPixels;
	for(int i = 0; i < 4; i++) append(flatPixels, { (unsigned char)(10 + i), 20, 30, 136 });
	Bytes flat = hdrFile("-Y 2 +X 2\n", flatPixels);
	Bytes codedPixels;
	for(int y = 0; y < 2; y++) {
		append(codedPixels, { 2, 2, 0, 8 });
		append(codedPixels, { 128 + 8, (unsigned char)(5 + y), 128 + 8, 6, 128 + 8, 7, 128 + 8, 136 });
	}
	Bytes coded = hdrFile("-Y 2 +X 8\n", codedPixels);
	size_t flatHeader = flat.size() - flatPixels.size();
	size_t codedHeader = coded.size() - codedPixels.size();
	const size_t pixel = 3 * sizeof(float);
	
	struct Case { const char *name; const Bytes &file; size_t size; size_t supplied; };
	const Case cases[] = {
		{ "flat.hdr", flat, flatHeader, 0 },
		{ "flat.hdr", flat, flatHeader + 6, 1 },
		{ "flat.hdr", flat, flatHeader + 15, 3 },
		{ "coded.hdr", coded, codedHeader + 2, 0 },
		{ "coded.hdr", coded, codedHeader + 12, 8 },
		{ "coded.hdr", coded, codedHeader + 12 + 7, 8 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.name << " cut to " << c.size);
		std::string path = dir(c.name);
		writeBytes(path, c.file);
		Image whole;
		ASSERT_EQ(whole.load(path.c_str()), 1);
		writeBytes(path, Bytes(c.file.begin(), c.file.begin() + c.size));
		Image image;
		std::string log = logOf([&] { EXPECT_EQ(image.load(path.c_str()), 1); });
		EXPECT_NE(log.find("Image::load_hdr(): truncated data in \"" + path + "\" file"), std::string::npos) << log;
		ASSERT_EQ(image.getSize(), whole.getSize());
		size_t split = c.supplied * pixel;
		EXPECT_EQ(memcmp(image.getPixels(), whole.getPixels(), split), 0);
		const float *f = (const float*)image.getPixels();
		for(size_t i = c.supplied * 3; i < image.getSize() / sizeof(float); i++) EXPECT_EQ(f[i], 0.0f) << i;
	}
}

/******************************************************************************\
*
* Files reached through the file system
*
\******************************************************************************/

TEST(ImageFile, DataNamesAndPackageMembersLoad) {
	fstest::AppDir app("imagefile");
	fstest::LogCapture log;
	
	// every codec's file, some plain in the data folder, some in a zip
	Image rgba = makePicture(9, 7, IMAGE_FORMAT_RGBA8);
	Image rgb = makePicture(9, 7, IMAGE_FORMAT_RGB8);
	Image mips;
	ASSERT_EQ(mips.create2D(8, 8, IMAGE_FORMAT_RGBA8, 4, 0), 1);
	imagetest::fillPattern(mips, 2);
	ASSERT_EQ(fstest::run("mkdir -p '" + app.data() + "plain'"), 0);
	ASSERT_EQ(rgba.save((app.data() + "plain/a.tga").c_str()), 1);
	ASSERT_EQ(mips.save((app.data() + "plain/m.dds").c_str()), 1);
	
	std::string work = app.path + "zipwork/";
	ASSERT_EQ(fstest::run("mkdir -p '" + work + "textures'"), 0);
	ASSERT_EQ(rgba.save((work + "textures/b.png").c_str()), 1);
	ASSERT_EQ(rgb.save((work + "textures/c.jpg").c_str()), 1);
	ASSERT_EQ(rgba.save((work + "textures/d.psd").c_str()), 1);
	ASSERT_EQ(mips.save((work + "textures/e.dds").c_str()), 1);
	Bytes hdr;
	appendText(hdr, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n");
	append(hdr, { 128, 64, 32, 136 });
	writeBytes(work + "textures/f.hdr", hdr);
	Image jpeg;
	ASSERT_EQ(jpeg.load((work + "textures/c.jpg").c_str()), 1);
	ASSERT_EQ(fstest::run("cd '" + work + "' && zip -q -X -r '" + app.data() + "pack.zip' textures"), 0);
	
	// the registry forgets the file system however the test ends
	struct Mount {
		Mount() : fs(new FileSystem()) { engine.filesystem = fs.get(); }
		~Mount() { engine.filesystem = nullptr; }
		std::unique_ptr<FileSystem> fs;
	} mount;
	ASSERT_EQ(mount.fs->init(nullptr), 1);
	
	Image image;
	EXPECT_EQ(image.load("plain/a.tga"), 1);
	EXPECT_EQ(bytesOf(image), bytesOf(rgba));
	EXPECT_EQ(image.load("plain/m.dds", 2), 1);
	EXPECT_EQ(image.getWidth(), 2);
	EXPECT_EQ(image.load("textures/b.png"), 1);
	EXPECT_EQ(bytesOf(image), bytesOf(rgba));
	EXPECT_EQ(image.load("textures/c.jpg"), 1);
	EXPECT_EQ(bytesOf(image), bytesOf(jpeg));
	EXPECT_EQ(image.load("textures/d.psd"), 1);
	EXPECT_EQ(bytesOf(image), bytesOf(rgba));
	EXPECT_EQ(image.load("textures/e.dds"), 1);
	EXPECT_EQ(bytesOf(image), bytesOf(mips));
	EXPECT_EQ(image.load("textures/e.dds", 1), 1);
	EXPECT_EQ(image.getWidth(), 4);
	EXPECT_EQ(image.info("textures/e.dds"), 1);
	EXPECT_EQ(image.getNumMipmaps(), 4);
	EXPECT_EQ(image.load("textures/f.hdr"), 1);
	EXPECT_EQ(((const float*)image.getPixels())[0], 128.0f);
	
	// a new file is written through the file system and found again by name
	EXPECT_EQ(rgb.save("shot.png"), 1);
	EXPECT_EQ(image.load("shot.png"), 1);
	EXPECT_EQ(bytesOf(image), bytesOf(rgb));
	EXPECT_EQ(log.errors(), 0) << log.all();
}

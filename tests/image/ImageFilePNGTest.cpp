// PNG and JPEG files: round trips, the library's transformations on PNG
// files made here with libpng, PNG data in memory, JPEG files made with
// libjpeg, and damaged files ending in a logged error.

#include <setjmp.h>
#include <png.h>
#include <jpeglib.h>
#include <zlib.h>

#include "ImageFileTestUtil.h"

using imagetest::logOf;
using imagetest::bytesOf;
using imagetest::psnr;
using namespace imagefiletest;

namespace {

/* A PNG file written directly with libpng: rows as the file stores them. */
struct PngSpec {
	int width = 1, height = 1, color = PNG_COLOR_TYPE_RGB, depth = 8;
	Bytes rows;
	std::vector<png_color> palette;
	Bytes trns;
	double gamma = 0.0;
	bool interlace = false;
};

bool writePng(const std::string &path, const PngSpec &spec) {
	FILE *file = fopen(path.c_str(), "wb");
	if(file == nullptr) return false;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if(setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		fclose(file);
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.color, spec.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	if(!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), (int)spec.palette.size());
	if(!spec.trns.empty()) {
		if(spec.color == PNG_COLOR_TYPE_PALETTE) png_set_tRNS(png, info, spec.trns.data(), (int)spec.trns.size(), nullptr);
		else {
			png_color_16 colour = {};
			colour.gray = spec.trns[0];
			colour.red = spec.trns[0];
			colour.green = spec.trns.size() > 1 ? spec.trns[1] : 0;
			colour.blue = spec.trns.size() > 2 ? spec.trns[2] : 0;
			png_set_tRNS(png, info, nullptr, 0, &colour);
		}
	}
	if(spec.gamma > 0.0) png_set_gAMA(png, info, spec.gamma);
	png_write_info(png, info);
	size_t row = spec.rows.size() / spec.height;
	std::vector<png_bytep> rows;
	for(int y = 0; y < spec.height; y++) rows.push_back((png_bytep)spec.rows.data() + row * y);
	png_write_image(png, rows.data());
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	fclose(file);
	return true;
}

/* A JPEG file written directly with libjpeg, in any colour space. */
bool writeJpeg(const std::string &path, int width, int height, int components, J_COLOR_SPACE space, const Bytes &pixels) {
	FILE *file = fopen(path.c_str(), "wb");
	if(file == nullptr) return false;
	jpeg_compress_struct cinfo;
	jpeg_error_mgr error;
	cinfo.err = jpeg_std_error(&error);
	jpeg_create_compress(&cinfo);
	jpeg_stdio_dest(&cinfo, file);
	cinfo.image_width = width;
	cinfo.image_height = height;
	cinfo.input_components = components;
	cinfo.in_color_space = space;
	jpeg_set_defaults(&cinfo);
	jpeg_start_compress(&cinfo, TRUE);
	while(cinfo.next_scanline < cinfo.image_height) {
		JSAMPROW row = (JSAMPROW)pixels.data() + (size_t)cinfo.next_scanline * width * components;
		jpeg_write_scanlines(&cinfo, &row, 1);
	}
	jpeg_finish_compress(&cinfo);
	jpeg_destroy_compress(&cinfo);
	fclose(file);
	return true;
}

size_t findChunk(const Bytes &file, const char *type) {
	for(size_t i = 8; i + 8 <= file.size();) {
		unsigned length = get32be(file, i);
		if(memcmp(&file[i + 4], type, 4) == 0) return i;
		i += 12 + (size_t)length;
	}
	return std::string::npos;
}

}

/******************************************************************************\
*
* PNG
*
\******************************************************************************/

TEST(ImageFilePNG, EveryFormatRoundTrips) {
	TempDir dir;
	struct Case { int format; int color; int depth; };
	const Case cases[] = {
		{ IMAGE_FORMAT_R8, 0, 8 }, { IMAGE_FORMAT_RG8, 4, 8 }, { IMAGE_FORMAT_RGB8, 2, 8 }, { IMAGE_FORMAT_RGBA8, 6, 8 },
		{ IMAGE_FORMAT_R16, 0, 16 }, { IMAGE_FORMAT_RG16, 4, 16 }, { IMAGE_FORMAT_RGB16, 2, 16 }, { IMAGE_FORMAT_RGBA16, 6, 16 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(Image::getFormatName(c.format));
		Image picture = makePicture(33, 17, c.format, c.format + 3);
		Bytes before = bytesOf(picture);
		ASSERT_EQ(picture.save(dir("a.png").c_str()), 1);
		EXPECT_EQ(bytesOf(picture), before);
		Bytes file = readBytes(dir("a.png"));
		ASSERT_GT(file.size(), 33u);
		EXPECT_EQ(file[24], c.depth);
		EXPECT_EQ(file[25], c.color);
		EXPECT_EQ(file[28], 0) << "not interlaced";
		EXPECT_EQ(findChunk(file, "gAMA"), std::string::npos);
		
		Image image;
		ASSERT_EQ(image.load(dir("a.png").c_str()), 1);
		EXPECT_EQ(image.getType(), IMAGE_2D);
		EXPECT_EQ(image.getFormat(), c.format);
		EXPECT_EQ(image.getWidth(), 33);
		EXPECT_EQ(image.getHeight(), 17);
		EXPECT_EQ(bytesOf(image), before);
	}
}

TEST(ImageFilePNG, SixteenBitSamplesAreInMachineOrder) {
	TempDir dir;
	PngSpec spec;
	spec.width = 2;
	spec.color = PNG_COLOR_TYPE_GRAY;
	spec.depth = 16;
	spec.rows = { 0x12, 0x34, 0xfe, 0xdc };
	ASSERT_TRUE(writePng(dir("a.png"), spec));
	Image image;
	ASSERT_EQ(image.load(dir("a.png").c_str()), 1);
	ASSERT_EQ(image.getFormat(), IMAGE_FORMAT_R16);
	EXPECT_EQ(image.get2D(0, 0).i.r, 0x1234);
	EXPECT_EQ(image.get2D(1, 0).i.r, 0xfedc);
}

TEST(ImageFilePNG, LibraryTransformations) {
	TempDir dir;
	struct Case { const char *name; PngSpec spec; int format; Bytes expect; int tolerance = 0; };
	std::vector<Case> cases;
	{
		PngSpec s;
		s.width = 3;
		s.color = PNG_COLOR_TYPE_PALETTE;
		s.palette = { { 10, 20, 30 }, { 40, 50, 60 } };
		s.rows = { 1, 0, 1 };
		cases.push_back({ "palette", s, IMAGE_FORMAT_RGB8, { 40, 50, 60, 10, 20, 30, 40, 50, 60 } });
		s.trns = { 128 };
		cases.push_back({ "palette and transparency", s, IMAGE_FORMAT_RGBA8, { 40, 50, 60, 255, 10, 20, 30, 128, 40, 50, 60, 255 } });
	}
	{
		PngSpec s;
		s.width = 10;
		s.color = PNG_COLOR_TYPE_GRAY;
		s.depth = 1;
		s.rows = { 0xa5, 0x80 };
		cases.push_back({ "one-bit grey", s, IMAGE_FORMAT_R8, { 255, 0, 255, 0, 0, 255, 0, 255, 255, 0 } });
	}
	{
		PngSpec s;
		s.width = 4;
		s.color = PNG_COLOR_TYPE_GRAY;
		s.depth = 2;
		s.rows = { 0x1b };
		cases.push_back({ "two-bit grey", s, IMAGE_FORMAT_R8, { 0, 85, 170, 255 } });
	}
	{
		PngSpec s;
		s.width = 2;
		s.color = PNG_COLOR_TYPE_GRAY;
		s.rows = { 7, 9 };
		s.trns = { 9 };
		cases.push_back({ "grey and transparency", s, IMAGE_FORMAT_RG8, { 7, 255, 9, 0 } });
	}
	{
		// stored values stay as they are without gAMA; with a linear file
		// gamma they are corrected for a 2.2 display
		PngSpec s;
		s.width = 3;
		s.color = PNG_COLOR_TYPE_GRAY;
		s.rows = { 0, 128, 255 };
		cases.push_back({ "no gamma", s, IMAGE_FORMAT_R8, { 0, 128, 255 } });
		s.gamma = 1.0;
		cases.push_back({ "linear gamma", s, IMAGE_FORMAT_R8, { 0, (unsigned char)(255.0 * pow(128.0 / 255.0, 1.0 / 2.2) + 0.5), 255 }, 1 });
	}
	{
		PngSpec s;
		s.width = 9;
		s.height = 7;
		s.color = PNG_COLOR_TYPE_RGB;
		s.interlace = true;
		for(int i = 0; i < 9 * 7 * 3; i++) s.rows.push_back((unsigned char)(i * 7));
		cases.push_back({ "interlaced", s, IMAGE_FORMAT_RGB8, s.rows });
	}
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(writePng(dir("t.png"), c.spec));
		Image image;
		ASSERT_EQ(image.load(dir("t.png").c_str()), 1);
		EXPECT_EQ(image.getFormat(), c.format);
		EXPECT_EQ(image.getWidth(), c.spec.width);
		EXPECT_EQ(image.getHeight(), c.spec.height);
		Bytes got = bytesOf(image);
		ASSERT_EQ(got.size(), c.expect.size());
		for(size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], c.expect[i], c.tolerance) << i;
	}
}

TEST(ImageFilePNG, MemoryData) {
	TempDir dir;
	Image picture = makePicture(20, 10, IMAGE_FORMAT_RGBA8);
	ASSERT_EQ(picture.save(dir("a.png").c_str()), 1);
	Bytes png = readBytes(dir("a.png"));
	Image image;
	ASSERT_EQ(image.load(png.data(), (int)png.size()), 1);
	EXPECT_EQ(bytesOf(image), bytesOf(picture));
	
	std::string log = logOf([&] { EXPECT_EQ(image.load(png.data(), 7), 0); });
	EXPECT_NE(log.find("Image::load_png(): wrong source\n"), std::string::npos) << log;
	EXPECT_FALSE(image.isLoaded());
	log = logOf([&] { EXPECT_EQ(image.load((const unsigned char*)nullptr, 100), 0); });
	EXPECT_NE(log.find("Image::load_png(): wrong source\n"), std::string::npos) << log;
	Bytes wrong = png;
	wrong[1] = 'X';
	log = logOf([&] { EXPECT_EQ(image.load(wrong.data(), (int)wrong.size()), 0); });
	EXPECT_NE(log.find("Image::load_png(): wrong signature\n"), std::string::npos) << log;
	
	// every cut of the data ends in a logged error, never a read past its end
	for(size_t size = 8; size < png.size(); size += (size < 64) ? 1 : 37) {
		SCOPED_TRACE(size);
		Bytes cut(png.begin(), png.begin() + size);
		log = logOf([&] { EXPECT_EQ(image.load(cut.data(), (int)cut.size()), 0); });
		EXPECT_NE(log.find("Image::load_png(): "), std::string::npos) << log;
		EXPECT_EQ(log.find("\" file"), std::string::npos) << "memory messages name no file: " << log;
		EXPECT_FALSE(image.isLoaded());
	}
}

TEST(ImageFilePNG, RefusedImagesAndDamagedFiles) {
	TempDir dir;
	Image volume;
	volume.create3D(2, 2, 2, IMAGE_FORMAT_RGBA8, 1, 1);
	std::string log = logOf([&] { EXPECT_EQ(volume.save(dir("v.png").c_str()), 0); });
	EXPECT_NE(log.find("Image::save_png(): bad image type 3D"), std::string::npos) << log;
	Image floats;
	floats.create2D(2, 2, IMAGE_FORMAT_RGBA32F, 1, 1);
	log = logOf([&] { EXPECT_EQ(floats.save(dir("f.png").c_str()), 0); });
	EXPECT_NE(log.find("Image::save_png(): can't save RGBA32F format into the \"" + dir("f.png") + "\" file"), std::string::npos) << log;
	
	Image picture = makePicture(16, 16, IMAGE_FORMAT_RGB8);
	ASSERT_EQ(picture.save(dir("a.png").c_str()), 1);
	Bytes png = readBytes(dir("a.png"));
	size_t idat = findChunk(png, "IDAT");
	ASSERT_NE(idat, std::string::npos);
	
	Bytes signature = png;
	signature[0] = 0;
	Bytes crc = png;
	crc[idat + 10] ^= 0x55;
	// 60000 x 60000 RGB in a header with a good CRC
	Bytes huge = png;
	for(int i = 0; i < 2; i++) {
		huge[16 + i * 4] = 0; huge[17 + i * 4] = 0; huge[18 + i * 4] = 0xea; huge[19 + i * 4] = 0x60;
	}
	unsigned crc32_value = (unsigned)crc32(0, &huge[12], 17);
	huge[29] = (unsigned char)(crc32_value >> 24);
	huge[30] = (unsigned char)(crc32_value >> 16);
	huge[31] = (unsigned char)(crc32_value >> 8);
	huge[32] = (unsigned char)crc32_value;
	Bytes cut(png.begin(), png.begin() + idat + 20);
	struct Case { const char *name; Bytes bytes; const char *message; };
	const Case cases[] = {
		{ "signature", signature, "Image::load_png(): wrong signature in \"" },
		{ "crc", crc, "Image::load_png(): " },
		{ "huge", huge, "Image::load_png(): " },
		{ "cut", cut, "Image::load_png(): truncated data in \"" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeBytes(dir("bad.png"), c.bytes);
		Image image;
		log = logOf([&] { EXPECT_EQ(image.load(dir("bad.png").c_str()), 0); });
		EXPECT_NE(log.find(c.message), std::string::npos) << log;
		EXPECT_NE(log.find(dir("bad.png")), std::string::npos) << log;
		EXPECT_FALSE(image.isLoaded());
	}
}

/******************************************************************************\
*
* JPEG
*
\******************************************************************************/

TEST(ImageFileJPEG, ColourAndGreyRoundTrips) {
	TempDir dir;
	Image colour;
	imagetest::makePhoto(colour, 96, 64, 3, 5);
	ASSERT_EQ(colour.save(dir("a.jpg").c_str()), 1);
	Bytes file = readBytes(dir("a.jpg"));
	ASSERT_GT(file.size(), 4u);
	EXPECT_EQ(file[0], 0xff);
	EXPECT_EQ(file[1], 0xd8);
	EXPECT_EQ(file[file.size() - 2], 0xff);
	EXPECT_EQ(file[file.size() - 1], 0xd9);
	Image image;
	ASSERT_EQ(image.load(dir("a.jpg").c_str()), 1);
	ASSERT_EQ(image.getFormat(), IMAGE_FORMAT_RGB8);
	ASSERT_EQ(image.getWidth(), 96);
	ASSERT_EQ(image.getHeight(), 64);
	EXPECT_GT(psnr(image.getPixels(), colour.getPixels(), 96 * 64, 3, 3), 30.0);
	
	// a higher quality gives a larger file and a closer picture
	ASSERT_EQ(colour.save_jpeg(dir("q.jpg").c_str(), 98), 1);
	Image fine;
	ASSERT_EQ(fine.load(dir("q.jpg").c_str()), 1);
	EXPECT_GT(readBytes(dir("q.jpg")).size(), file.size());
	EXPECT_GT(psnr(fine.getPixels(), colour.getPixels(), 96 * 64, 3, 3), psnr(image.getPixels(), colour.getPixels(), 96 * 64, 3, 3));
	
	Image grey = makePicture(40, 24, IMAGE_FORMAT_R8);
	ASSERT_EQ(grey.save(dir("g.JPG").c_str()), 1);
	ASSERT_EQ(image.load(dir("g.JPG").c_str()), 1);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_R8);
	EXPECT_GT(psnr(image.getPixels(), grey.getPixels(), 40 * 24, 1, 1), 28.0);
}

TEST(ImageFileJPEG, RefusedImagesAndFiles) {
	TempDir dir;
	Image rgba = makePicture(8, 8, IMAGE_FORMAT_RGBA8);
	std::string log = logOf([&] { EXPECT_EQ(rgba.save(dir("a.jpg").c_str()), 0); });
	EXPECT_NE(log.find("Image::save_jpeg(): can't save RGBA8 format into the \"" + dir("a.jpg") + "\" file"), std::string::npos) << log;
	Image cube;
	cube.createCube(8, 8, IMAGE_FORMAT_RGB8, 1, 1);
	log = logOf([&] { EXPECT_EQ(cube.save(dir("c.jpg").c_str()), 0); });
	EXPECT_NE(log.find("Image::save_jpeg(): bad image type Cube"), std::string::npos) << log;
	// the library refuses sizes beyond its own limit
	Image wide;
	ASSERT_EQ(wide.create2D(70000, 1, IMAGE_FORMAT_R8, 1, 1), 1);
	log = logOf([&] { EXPECT_EQ(wide.save(dir("w.jpg").c_str()), 0); });
	EXPECT_NE(log.find("Image::save_jpeg(): can't save \"" + dir("w.jpg") + "\" file"), std::string::npos) << log;
	
	// four components
	Bytes cmyk(16 * 8 * 4, 100);
	ASSERT_TRUE(writeJpeg(dir("cmyk.jpg"), 16, 8, 4, JCS_CMYK, cmyk));
	Image image;
	log = logOf([&] { EXPECT_EQ(image.load(dir("cmyk.jpg").c_str()), 0); });
	EXPECT_NE(log.find("Image::load_jpeg(): unsupported format in \"" + dir("cmyk.jpg") + "\" file"), std::string::npos) << log;
	
	// not a JPEG at all, and an empty file: the library's message first
	writeBytes(dir("junk.jpg"), Bytes(100, 0x41));
	log = logOf([&] { EXPECT_EQ(image.load(dir("junk.jpg").c_str()), 0); });
	EXPECT_NE(log.find("Image::load_jpeg(): Not a JPEG file"), std::string::npos) << log;
	EXPECT_NE(log.find("Image::load_jpeg(): can't create jpeg decompress for \"" + dir("junk.jpg") + "\" file"), std::string::npos) << log;
	writeBytes(dir("empty.jpg"), Bytes());
	log = logOf([&] { EXPECT_EQ(image.load(dir("empty.jpg").c_str()), 0); });
	EXPECT_NE(log.find("Empty input file"), std::string::npos) << log;
	EXPECT_FALSE(image.isLoaded());
}

TEST(ImageFileJPEG, ShortFiles) {
	TempDir dir;
	Image colour;
	imagetest::makePhoto(colour, 64, 64, 3, 2);
	ASSERT_EQ(colour.save(dir("a.jpg").c_str()), 1);
	Bytes file = readBytes(dir("a.jpg"));
	
	// only the end marker missing: every scanline is there, so it loads
	Bytes noEnd(file.begin(), file.end() - 2);
	writeBytes(dir("noend.jpg"), noEnd);
	Image image;
	std::string log = logOf([&] { EXPECT_EQ(image.load(dir("noend.jpg").c_str()), 1); });
	EXPECT_NE(log.find("Premature end of JPEG file"), std::string::npos) << log;
	Image whole;
	ASSERT_EQ(whole.load(dir("a.jpg").c_str()), 1);
	EXPECT_EQ(bytesOf(image), bytesOf(whole));
	
	// cut inside the scan data: it loads after the library's warning, the
	// rows before the cut as in the whole file, the rest the library's fill
	size_t scan = 0;
	for(size_t i = 2; i + 1 < file.size(); i++) {
		if(file[i] == 0xff && file[i + 1] == 0xda) { scan = i; break; }
	}
	ASSERT_GT(scan, 0u);
	for(size_t size : { scan + 30, file.size() / 2, file.size() - 40 }) {
		SCOPED_TRACE(size);
		writeBytes(dir("cut.jpg"), Bytes(file.begin(), file.begin() + size));
		log = logOf([&] { EXPECT_EQ(image.load(dir("cut.jpg").c_str()), 1); });
		EXPECT_NE(log.find("Image::load_jpeg(): Premature end of JPEG file in \"" + dir("cut.jpg") + "\" file"), std::string::npos) << log;
		EXPECT_EQ(log.find("rror"), std::string::npos) << log;
		ASSERT_EQ(image.getFormat(), IMAGE_FORMAT_RGB8);
		ASSERT_EQ(image.getWidth(), 64);
		ASSERT_EQ(image.getHeight(), 64);
		// the first rows come before the latest cut
		if(size == file.size() - 40) {
			EXPECT_EQ(memcmp(image.getPixels(), whole.getPixels(), 64 * 3 * 8), 0);
		}
		// past the cut the picture is not that of the whole file
		EXPECT_NE(bytesOf(image), bytesOf(whole));
	}
}

// Files written by ImageMagick from a PNG master that the test writes with
// the engine: each loads equal to the master within its codec's tolerance.
// Skipped when ImageMagick's convert is not installed.

#include "ImageFileTestUtil.h"

using imagetest::bytesOf;
using imagetest::psnr;
using namespace imagefiletest;

namespace {

double psnrStrides(const unsigned char *a, int stride_a, const unsigned char *b, int stride_b, size_t count, int channels) {
	double sum = 0.0;
	for(size_t i = 0; i < count; i++) {
		for(int c = 0; c < channels; c++) {
			double d = (double)a[i * stride_a + c] - (double)b[i * stride_b + c];
			sum += d * d;
		}
	}
	if(sum <= 0.0) return 99.0;
	return 10.0 * log10(255.0 * 255.0 * (double)(count * channels) / sum);
}

struct MagickFiles : ::testing::Test {
	void SetUp() override {
		if(!haveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
		// odd sizes, so that rows and runs do not line up with anything
		master = makePicture(67, 45, IMAGE_FORMAT_RGBA8, 11);
		unsigned char *p = master.getPixels();
		for(int i = 0; i < 67 * 45; i++) {
			// flat stretches give the run-length coders runs to find
			if((i / 67) % 9 < 3) { p[i * 4 + 0] = 200; p[i * 4 + 1] = 40; p[i * 4 + 2] = 90; }
			p[i * 4 + 3] = (unsigned char)(255 - (i % 67) * 2);
		}
		ASSERT_EQ(master.save(dir("master.png").c_str()), 1);
		opaque.create2D(67, 45, IMAGE_FORMAT_RGB8, 1, 0);
		for(int i = 0; i < 67 * 45; i++) memcpy(opaque.getPixels() + i * 3, p + i * 4, 3);
		ASSERT_EQ(opaque.save(dir("opaque.png").c_str()), 1);
	}
	
	// convert's output from one of the masters, loaded by the engine
	Image convert(const char *source, const std::string &options, const char *name) {
		std::string cmd = "convert '" + dir(source) + "' " + options + " '" + dir(name) + "'";
		EXPECT_EQ(run(cmd), 0) << cmd;
		Image image;
		EXPECT_EQ(image.load(dir(name).c_str()), 1) << name;
		return image;
	}
	
	TempDir dir;
	Image master;
	Image opaque;
};

}

TEST_F(MagickFiles, TGA) {
	// convert keeps the rows in their order and only labels the origin, so a
	// true bottom-up file comes from the flipped master
	struct Case { const char *options; const char *name; int descriptor; };
	const Case cases[] = {
		{ "-flip -orient BottomLeft -compress RLE", "rle.tga", 0x08 },
		{ "-flip -orient BottomLeft -compress None", "plain.tga", 0x08 },
		{ "-orient TopLeft -compress RLE", "rle-top.tga", 0x28 },
		{ "-orient TopLeft -compress None", "plain-top.tga", 0x28 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Image image = convert("master.png", c.options, c.name);
		Bytes file = readBytes(dir(c.name));
		ASSERT_GE(file.size(), 18u);
		EXPECT_EQ(file[2], strstr(c.options, "RLE") ? 10 : 2);
		EXPECT_EQ(file[17], c.descriptor) << "the orientation this case stands for";
		EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
		EXPECT_EQ(bytesOf(image), bytesOf(master));
	}
	Image rgb = convert("opaque.png", "-flip -compress RLE", "rgb.tga");
	EXPECT_EQ(rgb.getFormat(), IMAGE_FORMAT_RGB8);
	EXPECT_EQ(bytesOf(rgb), bytesOf(opaque));
	Image grey = convert("opaque.png", "-colorspace Gray -compress RLE", "grey.tga");
	EXPECT_EQ(grey.getFormat(), IMAGE_FORMAT_R8);
}

TEST_F(MagickFiles, HDR) {
	Image image = convert("opaque.png", "", "rle.hdr");
	Bytes file = readBytes(dir("rle.hdr"));
	std::string text(file.begin(), file.end());
	size_t resolution = text.find("-Y 45 +X 67\n");
	ASSERT_NE(resolution, std::string::npos);
	// the first scanline is coded
	ASSERT_EQ(file[resolution + 12], 2);
	ASSERT_EQ(file[resolution + 13], 2);
	ASSERT_EQ(image.getFormat(), IMAGE_FORMAT_RGB32F);
	ASSERT_EQ(image.getWidth(), 67);
	ASSERT_EQ(image.getHeight(), 45);
	// RGBE keeps 8 bits of mantissa for the largest channel of a pixel
	const float *f = (const float*)image.getPixels();
	const unsigned char *m = opaque.getPixels();
	for(int i = 0; i < 67 * 45 * 3; i++) {
		ASSERT_NEAR(f[i] * 255.0f, (float)m[i], 2.5f) << i;
	}
}

TEST_F(MagickFiles, DDS) {
	// block compressed with a full mip chain, from a power-of-two picture
	Image square = makePicture(64, 32, IMAGE_FORMAT_RGBA8, 4);
	ASSERT_EQ(square.save(dir("square.png").c_str()), 1);
	struct Case { const char *options; const char *name; int format; double psnr; };
	const Case cases[] = {
		{ "-define dds:compression=dxt1", "dxt1.dds", IMAGE_FORMAT_DXT1, 28.0 },
		{ "-define dds:compression=dxt5", "dxt5.dds", IMAGE_FORMAT_DXT5, 28.0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Image image = convert("square.png", c.options, c.name);
		EXPECT_EQ(image.getFormat(), c.format);
		EXPECT_EQ(image.getNumMipmaps(), 7);
		ASSERT_EQ(image.decompress(), 1);
		int stride = image.getPixelSize();
		EXPECT_GT(psnrStrides(image.getPixels(), stride, square.getPixels(), 4, 64 * 32, 3), c.psnr);
		if(c.format == IMAGE_FORMAT_DXT5) {
			ASSERT_EQ(stride, 4);
			EXPECT_GT(psnr(image.getPixels() + 3, square.getPixels() + 3, 64 * 32, 4, 1), 30.0);
		}
	}
	
	// uncompressed: B, G, R, A by the masks
	Image plain = convert("master.png", "-define dds:compression=none -define dds:mipmaps=0", "plain.dds");
	EXPECT_EQ(plain.getFormat(), IMAGE_FORMAT_RGBA8);
	EXPECT_EQ(plain.getNumMipmaps(), 1);
	EXPECT_EQ(bytesOf(plain), bytesOf(master));
	
	// the mip-skipping read of a file made elsewhere
	ASSERT_EQ(run("convert '" + dir("square.png") + "' -define dds:compression=none '" + dir("chain.dds") + "'"), 0);
	Image full, reduced;
	ASSERT_EQ(full.load(dir("chain.dds").c_str()), 1);
	ASSERT_EQ(reduced.load(dir("chain.dds").c_str(), 1), 1);
	ASSERT_EQ(full.getNumMipmaps(), 7);
	EXPECT_EQ(reduced.getWidth(), 32);
	EXPECT_EQ(reduced.getNumMipmaps(), 6);
	EXPECT_EQ(bytesOf(reduced), Bytes(full.getPixels() + full.getOffset(1), full.getPixels() + full.getSize()));
}

TEST_F(MagickFiles, PSD) {
	Image image = convert("master.png", "-compress RLE", "packbits.psd");
	Bytes file = readBytes(dir("packbits.psd"));
	ASSERT_GE(file.size(), 26u);
	EXPECT_EQ(get16be(file, 24), 3u);
	EXPECT_EQ(image.getFormat(), IMAGE_FORMAT_RGBA8);
	EXPECT_EQ(bytesOf(image), bytesOf(master));
	
	Image raw = convert("opaque.png", "-compress None", "raw.psd");
	EXPECT_EQ(raw.getFormat(), IMAGE_FORMAT_RGB8);
	EXPECT_EQ(bytesOf(raw), bytesOf(opaque));
	Image grey = convert("opaque.png", "-colorspace Gray -compress RLE", "grey.psd");
	EXPECT_EQ(grey.getFormat(), IMAGE_FORMAT_R8);
}

TEST_F(MagickFiles, JPEGAndPNG) {
	Image progressive = convert("opaque.png", "-interlace JPEG -quality 95", "progressive.jpg");
	Bytes file = readBytes(dir("progressive.jpg"));
	bool sof2 = false;
	for(size_t i = 0; i + 1 < file.size(); i++) sof2 = sof2 || (file[i] == 0xff && file[i + 1] == 0xc2);
	EXPECT_TRUE(sof2) << "a progressive frame";
	EXPECT_EQ(progressive.getFormat(), IMAGE_FORMAT_RGB8);
	EXPECT_GT(psnr(progressive.getPixels(), opaque.getPixels(), 67 * 45, 3, 3), 30.0);
	
	Image baseline = convert("opaque.png", "-quality 90", "baseline.jpg");
	EXPECT_GT(psnr(baseline.getPixels(), opaque.getPixels(), 67 * 45, 3, 3), 30.0);
	
	// 16-bit RGBA from ImageMagick: each 8-bit value times 257
	ASSERT_EQ(run("convert '" + dir("master.png") + "' -depth 16 'PNG64:" + dir("wide.png") + "'"), 0);
	Image wide;
	ASSERT_EQ(wide.load(dir("wide.png").c_str()), 1);
	ASSERT_EQ(wide.getFormat(), IMAGE_FORMAT_RGBA16);
	const unsigned short *w = (const unsigned short*)wide.getPixels();
	const unsigned char *m = master.getPixels();
	for(int i = 0; i < 67 * 45 * 4; i++) ASSERT_EQ(w[i], m[i] * 257) << i;
}

// Damaged files of every codec: cut at many lengths and with header bytes
// overwritten. Each load ends either in a whole image, in a logged error
// with the image empty, or (TGA, HDR and JPEG cut in their pixels) in an
// image loaded with a logged warning; run under the sanitizers this also
// shows that no codec reads or writes outside its buffers.

#include "ImageFileTestUtil.h"

using imagetest::logOf;
using namespace imagefiletest;

namespace {

/* Run-length coded files made here, so that the coded paths get damaged too. */
Bytes tgaRle(const Image &image) {
	Bytes b = tgaHeader(10, image.getWidth(), image.getHeight(), 24, 0x00);
	const unsigned char *p = image.getPixels();
	int count = image.getWidth() * image.getHeight();
	for(int i = 0; i < count;) {
		int run = 1;
		while(i + run < count && run < 128 && memcmp(p + i * 3, p + (i + run) * 3, 3) == 0) run++;
		if(run > 1) {
			put8(b, 0x80 | (run - 1));
			append(b, { p[i * 3 + 2], p[i * 3 + 1], p[i * 3] });
		} else {
			int n = 1;
			while(i + n < count && n < 128 && memcmp(p + (i + n - 1) * 3, p + (i + n) * 3, 3) != 0) n++;
			put8(b, n - 1);
			for(int k = 0; k < n; k++) append(b, { p[(i + k) * 3 + 2], p[(i + k) * 3 + 1], p[(i + k) * 3] });
			run = n;
		}
		i += run;
	}
	return b;
}

void packBits(Bytes &b, const unsigned char *p, size_t count, size_t stride) {
	for(size_t i = 0; i < count;) {
		size_t run = 1;
		while(i + run < count && run < 128 && p[(i + run) * stride] == p[i * stride]) run++;
		if(run > 1) {
			put8(b, (unsigned)(257 - run));
			put8(b, p[i * stride]);
			i += run;
		} else {
			size_t n = 1;
			while(i + n < count && n < 128 && p[(i + n) * stride] != p[(i + n - 1) * stride]) n++;
			put8(b, (unsigned)(n - 1));
			for(size_t k = 0; k < n; k++) put8(b, p[(i + k) * stride]);
			i += n;
		}
	}
}

Bytes psdPackBits(const Image &image) {
	int w = image.getWidth(), h = image.getHeight(), channels = image.getPixelSize();
	Bytes b = psdHeader(channels, w, h, 8, 3, 1);
	for(int i = 0; i < channels * h; i++) put16be(b, 0);
	for(int c = 0; c < channels; c++) packBits(b, image.getPixels() + c, (size_t)w * h, channels);
	return b;
}

Bytes hdrRle(int w, int h) {
	Bytes b;
	appendText(b, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n");
	appendText(b, ("-Y " + std::to_string(h) + " +X " + std::to_string(w) + "\n").c_str());
	for(int y = 0; y < h; y++) {
		append(b, { 2, 2, (unsigned char)(w >> 8), (unsigned char)(w & 0xff) });
		for(int c = 0; c < 4; c++) {
			std::vector<unsigned char> line(w);
			for(int x = 0; x < w; x++) line[x] = (c == 3) ? 130 : (unsigned char)((x / 5) * 17 + (x % 5 == 4 ? x : 0) + y + c);
			// a count above 128 repeats one byte count - 128 times; up to 128 bytes follow as stored
			for(int x = 0; x < w;) {
				int run = 1;
				while(x + run < w && run < 127 && line[x + run] == line[x]) run++;
				if(run > 2) {
					append(b, { (unsigned char)(128 + run), line[x] });
					x += run;
				} else {
					int n = 1;
					while(x + n < w && n < 128 && !(x + n + 2 < w && line[x + n] == line[x + n + 1] && line[x + n] == line[x + n + 2])) n++;
					put8(b, n);
					b.insert(b.end(), line.begin() + x, line.begin() + x + n);
					x += n;
				}
			}
		}
	}
	return b;
}

struct Sample {
	std::string name;
	Bytes bytes;
	size_t header;		// bytes of the header worth overwriting
	bool endOptional;	// the last bytes are an end marker the codec may do without
	size_t pixels = 0;	// a cut from here on still loads (0: no cut loads)
};

std::vector<Sample> samples(const TempDir &dir) {
	std::vector<Sample> ret;
	auto saved = [&](const Image &image, const char *name) {
		EXPECT_EQ(image.save(dir(name).c_str()), 1) << name;
		return readBytes(dir(name));
	};
	Image rgba = makePicture(23, 11, IMAGE_FORMAT_RGBA8, 3);
	Image rgb = makePicture(23, 11, IMAGE_FORMAT_RGB8, 4);
	Image wide = makePicture(13, 9, IMAGE_FORMAT_RGBA16, 5);
	Image chain;
	chain.create2D(16, 8, IMAGE_FORMAT_RGBA8, 5, 0);
	imagetest::fillPattern(chain, 6);
	Image dxt = makePicture(32, 16, IMAGE_FORMAT_RGBA8, 7);
	dxt.createMipmaps();
	dxt.compress(IMAGE_FORMAT_DXT5);
	Image array;
	array.create2DArray(8, 8, 3, IMAGE_FORMAT_RG16F, 2, 0);
	imagetest::fillPattern(array, 8);
	Image volume;
	volume.create3D(5, 4, 6, IMAGE_FORMAT_R16, 1, 0);
	imagetest::fillPattern(volume, 9);
	
	ret.push_back({ "raw.tga", saved(rgba, "raw.tga"), 18, false, 18 });
	ret.push_back({ "rle.tga", tgaRle(rgb), 18, false, 18 });
	ret.push_back({ "chain.dds", saved(chain, "chain.dds"), 128, false });
	ret.push_back({ "dxt5.dds", saved(dxt, "dxt5.dds"), 128, false });
	ret.push_back({ "array.dds", saved(array, "array.dds"), 148, false });
	ret.push_back({ "wide.png", saved(wide, "wide.png"), 40, false });
	Bytes jpeg = saved(rgb, "rgb.jpg");
	size_t scan = 0;
	for(size_t i = 2; scan == 0 && i + 3 < jpeg.size(); i++) {
		if(jpeg[i] == 0xff && jpeg[i + 1] == 0xda) scan = i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
	}
	ret.push_back({ "rgb.jpg", jpeg, 0, true, scan });
	ret.push_back({ "raw.psd", saved(rgba, "raw.psd"), 40, false });
	ret.push_back({ "volume.psd", saved(volume, "volume.psd"), 40, false });
	ret.push_back({ "packbits.psd", psdPackBits(rgb), 40 + 3 * 11 * 2, false });
	Bytes hdr = hdrRle(40, 3);
	std::string text(hdr.begin(), hdr.end());
	ret.push_back({ "rle.hdr", hdr, text.find("-Y") + 12 + 16, false, text.find("-Y") + 11 });
	return ret;
}

// one load of possibly damaged bytes: a whole image or a logged error
void loadDamaged(const TempDir &dir, const std::string &name, const Bytes &bytes) {
	writeBytes(dir(name), bytes);
	Image image;
	int ret = 0;
	std::string log = logOf([&] { ret = image.load(dir(name).c_str()); });
	if(ret) {
		ASSERT_TRUE(image.isLoaded());
		ASSERT_GT(image.getSize(), 0u);
	} else {
		ASSERT_FALSE(image.isLoaded());
		ASSERT_EQ(image.getWidth(), 1) << "a failed load leaves the empty image";
		ASSERT_NE(log, "") << "a failure is logged";
	}
}

}

TEST(ImageFileDamaged, EveryCutIsLogged) {
	TempDir dir;
	for(const Sample &s : samples(dir)) {
		SCOPED_TRACE(s.name);
		writeBytes(dir("whole." + s.name), s.bytes);
		Image whole;
		ASSERT_EQ(whole.load(dir("whole." + s.name).c_str()), 1) << "the undamaged file loads";
		std::vector<size_t> cuts;
		for(size_t size = 0; size < s.bytes.size(); size += (size < 160) ? 1 : 1 + s.bytes.size() / 64) cuts.push_back(size);
		cuts.push_back(s.bytes.size() - 1);
		for(size_t size : cuts) {
			SCOPED_TRACE(size);
			Bytes cut(s.bytes.begin(), s.bytes.begin() + size);
			writeBytes(dir("cut." + s.name), cut);
			Image image;
			int ret = 1;
			std::string log = logOf([&] { ret = image.load(dir("cut." + s.name).c_str()); });
			// a JPEG that lacks only its end marker is whole
			if(s.endOptional && size + 2 >= s.bytes.size()) continue;
			if(s.pixels && size >= s.pixels) {
				// cut in its pixels: loaded whole-sized, with a warning
				ASSERT_EQ(ret, 1) << log;
				ASSERT_EQ(image.getSize(), whole.getSize());
				ASSERT_TRUE(log.find("truncated data in") != std::string::npos || log.find("Premature end") != std::string::npos) << log;
				continue;
			}
			// an HDR resolution line cut in its width reads as a narrower image
			if(ret == 1 && s.name == "rle.hdr") {
				ASSERT_NE(log.find("truncated data in"), std::string::npos) << log;
				continue;
			}
			ASSERT_EQ(ret, 0);
			ASSERT_FALSE(image.isLoaded());
			ASSERT_TRUE(log.find("Image::load_") != std::string::npos || log.find("dds_") != std::string::npos) << log;
		}
	}
}

TEST(ImageFileDamaged, OverwrittenHeaderBytes) {
	TempDir dir;
	const unsigned char values[] = { 0x00, 0x01, 0x7f, 0x80, 0xff };
	for(const Sample &s : samples(dir)) {
		SCOPED_TRACE(s.name);
		size_t header = s.header ? s.header : std::min<size_t>(s.bytes.size(), 320);
		for(size_t pos = 0; pos < header; pos++) {
			for(unsigned char value : values) {
				if(s.bytes[pos] == value) continue;
				Bytes damaged = s.bytes;
				damaged[pos] = value;
				SCOPED_TRACE(std::to_string(pos) + " = " + std::to_string(value));
				loadDamaged(dir, "d." + s.name, damaged);
				if(HasFatalFailure()) return;
			}
		}
	}
}

TEST(ImageFileDamaged, ScrambledBodies) {
	TempDir dir;
	// deterministic noise over the data after the header
	for(const Sample &s : samples(dir)) {
		SCOPED_TRACE(s.name);
		unsigned x = 12345;
		for(int round = 0; round < 40; round++) {
			Bytes damaged = s.bytes;
			for(int k = 0; k < 1 + round % 7; k++) {
				x = x * 1103515245u + 12345u;
				size_t pos = (x >> 8) % damaged.size();
				x = x * 1103515245u + 12345u;
				damaged[pos] = (unsigned char)(x >> 24);
			}
			SCOPED_TRACE(round);
			loadDamaged(dir, "s." + s.name, damaged);
			if(HasFatalFailure()) return;
		}
	}
}

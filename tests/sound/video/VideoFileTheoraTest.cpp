// The Theora reader on committed clips made by ffmpeg (64x48, 30000/1001
// frames per second, ten frames; 4:2:0, 4:4:4, and one whose Vorbis stream
// comes first), the header errors, and the YUV to RGB conversion.

#include "sound/SoundTestUtil.h"

#include <math.h>

#include <algorithm>

#include "sound/video/VideoConvert.h"
#include "sound/video/VideoFile.h"
#include "sound/video/VideoFileTheora.h"

using namespace soundtest;
using test_common::logOf;

namespace {

const int WIDTH = 64;
const int HEIGHT = 48;
const size_t FRAME = WIDTH * HEIGHT * 3;

std::vector<Bytes> readAll(VideoFile *video, bool rgb = false) {
	std::vector<Bytes> frames;
	Bytes frame(FRAME);
	while(rgb ? video->readRGB(frame.data()) : video->readYUV(frame.data())) {
		frames.push_back(frame);
		if(frames.size() > 100) break;
	}
	return frames;
}

// the page checksum: polynomial 0x04c11db7, no reflection, initial 0
unsigned oggCrc(const unsigned char *data, size_t size) {
	unsigned crc = 0;
	for(size_t i = 0; i < size; i++) {
		crc ^= (unsigned)data[i] << 24;
		for(int k = 0; k < 8; k++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : (crc << 1);
	}
	return crc;
}

// writes big-endian bytes into the identification header and fixes its page
Bytes patchHeader(Bytes file, size_t offset, unsigned value, int bytes) {
	const unsigned char magic[] = { 0x80, 't', 'h', 'e', 'o', 'r', 'a' };
	auto it = std::search(file.begin(), file.end(), magic, magic + 7);
	EXPECT_NE(it, file.end());
	if(it == file.end()) return file;
	size_t header = (size_t)(it - file.begin());
	for(int i = 0; i < bytes; i++) file[header + offset + i] = (unsigned char)(value >> (8 * (bytes - 1 - i)));
	const char capture[] = "OggS";
	size_t page = 0;
	for(size_t p = 0; p + 27 <= header; p++) {
		if(memcmp(&file[p], capture, 4) == 0) page = p;
	}
	size_t segments = file[page + 26];
	size_t size = 27 + segments;
	for(size_t i = 0; i < segments; i++) size += file[page + 27 + i];
	for(int i = 0; i < 4; i++) file[page + 22 + i] = 0;
	unsigned crc = oggCrc(&file[page], size);
	for(int i = 0; i < 4; i++) file[page + 22 + i] = (unsigned char)(crc >> (8 * i));
	return file;
}


// a coded frame and a picture of w x h pixels, at the frame's origin
Bytes theoraTest_picture(const Bytes &clip, unsigned w, unsigned h) {
	Bytes file = patchHeader(patchHeader(clip, 10, (w + 15) / 16, 2), 12, (h + 15) / 16, 2);
	return patchHeader(patchHeader(patchHeader(patchHeader(file, 14, w, 3), 17, h, 3), 20, 0, 1), 21, 0, 1);
}

}

TEST(VideoFileTheora, ReadsTheClip) {
	std::string path = dataPath("clip.ogv");
	VideoFile *video = VideoFile::load(path.c_str());
	ASSERT_NE(video, nullptr);
	EXPECT_NE(dynamic_cast<VideoFileTheora*>(video), nullptr);
	EXPECT_EQ(video->getWidth(), WIDTH);
	EXPECT_EQ(video->getHeight(), HEIGHT);
	EXPECT_NEAR(video->getFps(), 29.97f, 1e-3f);
	EXPECT_NEAR(video->getIFps(), 0.03337f, 1e-5f);
	EXPECT_FLOAT_EQ(video->getFps(), 30000.0f / 1001.0f);
	
	std::vector<Bytes> frames = readAll(video);
	ASSERT_EQ(frames.size(), 10u);
	EXPECT_NE(frames[0], frames[9]) << "the test pattern moves";
	// a frame's time is the time it ends
	EXPECT_NEAR(video->getTime(), 10 * 1001.0f / 30000.0f, 1e-4f);
	EXPECT_EQ(video->drop(), 0);
	Bytes frame(FRAME, 0xab);
	EXPECT_EQ(video->readRGB(frame.data()), 0);
	EXPECT_EQ(frame, Bytes(FRAME, 0xab));
	
	// setTime(0) restarts: a fresh decoder is at time 0 and the next
	// frame is the first
	EXPECT_EQ(video->setTime(0.0f), 1);
	EXPECT_EQ(video->getTime(), 0.0f);
	ASSERT_EQ(video->readYUV(frame.data()), 1);
	EXPECT_EQ(frame, frames[0]);
	
	// the third frame ends at 0.1001 s: it is the last one consumed
	EXPECT_EQ(video->setTime(0.1f), 1);
	EXPECT_NEAR(video->getTime(), 3 * 1001.0f / 30000.0f, 1e-4f);
	ASSERT_EQ(video->readYUV(frame.data()), 1);
	EXPECT_EQ(frame, frames[3]);
	EXPECT_EQ(video->setTime(1.0f), 0) << "the clip ends first";
	
	// RGB frames are the YUV frames through the conversion
	ASSERT_EQ(video->setTime(0.0f), 1);
	ASSERT_EQ(video->readRGB(frame.data()), 1);
	Bytes expected(FRAME);
	for(size_t i = 0; i < FRAME; i += 3) video_convert_rgb_pixel(frames[0][i], frames[0][i + 1], frames[0][i + 2], &expected[i], 1);
	EXPECT_EQ(frame, expected);
	delete video;
	
	// the same video after a Vorbis stream, whose pages are passed over
	video = VideoFile::load(dataPath("av.ogv").c_str());
	ASSERT_NE(video, nullptr);
	EXPECT_EQ(readAll(video), frames);
	delete video;
}

// pic.ogv codes a 38x22 picture in a 48x32 frame; pic.yuv and pic.rgb are
// ffmpeg's decoding of its first frame (data/make_fixtures.sh)
TEST(VideoFileTheora, PictureRegionAsAReferencePlayerShowsIt) {
	const int width = 38, height = 22;
	VideoFile *video = VideoFile::load(dataPath("pic.ogv").c_str());
	ASSERT_NE(video, nullptr);
	EXPECT_EQ(video->getWidth(), width);
	EXPECT_EQ(video->getHeight(), height);
	const size_t size = (size_t)width * height * 3;
	Bytes yuv(size + 1, 0xee), rgb(size + 1, 0xee);
	ASSERT_EQ(video->readYUV(yuv.data()), 1);
	ASSERT_EQ(video->setTime(0.0f), 1);
	ASSERT_EQ(video->readRGB(rgb.data()), 1);
	delete video;
	EXPECT_EQ(yuv[size], 0xee);
	EXPECT_EQ(rgb[size], 0xee);
	
	// the stored planes as they are
	Bytes planar = readBytes(dataPath("pic.yuv"));
	const int cw = width / 2, ch = height / 2;
	ASSERT_EQ(planar.size(), (size_t)width * height + 2 * cw * ch);
	int wrong = 0;
	for(int y = 0; y < height; y++) {
		for(int x = 0; x < width; x++) {
			const unsigned char *p = &yuv[((size_t)y * width + x) * 3];
			size_t c = (size_t)width * height + (y / 2) * cw + x / 2;
			if(p[0] != planar[(size_t)y * width + x] || p[1] != planar[c] || p[2] != planar[c + cw * ch]) wrong++;
		}
	}
	EXPECT_EQ(wrong, 0);
	
	// limited-range values expanded: within a few levels of the player
	Bytes reference = readBytes(dataPath("pic.rgb"));
	ASSERT_EQ(reference.size(), size);
	int worst = 0;
	for(size_t i = 0; i < size; i++) worst = std::max(worst, abs((int)rgb[i] - (int)reference[i]));
	EXPECT_LE(worst, 3);
}

// the picture moved inside the coded frame by its header (odd offsets, so
// that a picture's first column and row share chroma with the padding); an
// odd width or height gives rows of exactly that many pixels, so a buffer
// sized from getWidth and getHeight holds the frame
TEST(VideoFileTheora, PictureRegionAtAnOffset) {
	TempDir dir;
	Bytes clip = readBytes(dataPath("pic.ogv"));
	ASSERT_FALSE(clip.empty());
	// the header's picture fields: width and height (24 bits), x, then y from the bottom
	auto picture = [&](int w, int h, int x, int y_from_bottom) {
		return patchHeader(patchHeader(patchHeader(patchHeader(clip, 14, w, 3), 17, h, 3), 20, x, 1), 21, y_from_bottom, 1);
	};
	writeBytes(dir("whole.ogv"), picture(48, 32, 0, 0));
	VideoFile *whole = VideoFile::load(dir("whole.ogv").c_str());
	ASSERT_NE(whole, nullptr);
	Bytes frame(48 * 32 * 3);
	ASSERT_EQ(whole->readYUV(frame.data()), 1);
	delete whole;
	struct Case { int w, h, x, y_from_bottom; };
	const Case cases[] = { { 30, 16, 5, 3 }, { 29, 15, 5, 3 }, { 47, 31, 1, 0 } };
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
		writeBytes(dir("part.ogv"), picture(c.w, c.h, c.x, c.y_from_bottom));
		VideoFile *part = VideoFile::load(dir("part.ogv").c_str());
		ASSERT_NE(part, nullptr);
		ASSERT_EQ(part->getWidth(), c.w);
		ASSERT_EQ(part->getHeight(), c.h);
		const size_t size = (size_t)c.w * c.h * 3;
		Bytes yuv(size + 16, 0xee), rgb(size + 16, 0xee);
		ASSERT_EQ(part->readYUV(yuv.data()), 1);
		ASSERT_EQ(part->setTime(0.0f), 1);
		ASSERT_EQ(part->readRGB(rgb.data()), 1);
		delete part;
		EXPECT_EQ(Bytes(yuv.begin() + size, yuv.end()), Bytes(16, 0xee)) << "nothing past the picture";
		EXPECT_EQ(Bytes(rgb.begin() + size, rgb.end()), Bytes(16, 0xee)) << "nothing past the picture";
		// the picture's top row lies y_from_bottom rows above the frame's bottom
		const int top = 32 - c.h - c.y_from_bottom;
		int wrong_yuv = 0, wrong_rgb = 0;
		for(int y = 0; y < c.h; y++) {
			for(int x = 0; x < c.w; x++) {
				const unsigned char *w = &frame[((size_t)(y + top) * 48 + x + c.x) * 3];
				const unsigned char *p = &yuv[((size_t)y * c.w + x) * 3];
				if(memcmp(w, p, 3) != 0) wrong_yuv++;
				unsigned char expected[3];
				video_convert_rgb_pixel(w[0], w[1], w[2], expected, 1);
				if(memcmp(expected, &rgb[((size_t)y * c.w + x) * 3], 3) != 0) wrong_rgb++;
			}
		}
		EXPECT_EQ(wrong_yuv, 0);
		EXPECT_EQ(wrong_rgb, 0);
	}
	
	// a region past the coded frame is refused
	writeBytes(dir("past.ogv"), picture(40, 16, 10, 0));
	VideoFile *video = nullptr;
	std::string log = logOf([&] { video = VideoFile::load(dir("past.ogv").c_str()); });
	EXPECT_EQ(video, nullptr);
	delete video;
	EXPECT_NE(log.find("VideoFileTheora::init_theora(): "), std::string::npos) << log;
}

// a clip shorter than one read is in the buffer whole once its headers are
// read: the pages left there still give their frames at the end of the file
TEST(VideoFileTheora, FramesLeftInTheBufferAtTheEndOfTheFile) {
	TempDir dir;
	Bytes clip = readBytes(dataPath("pic.ogv"));
	ASSERT_EQ(clip.size(), 4225u);
	// the pages up to the one that holds the key frame: 4090 bytes
	writeBytes(dir("key.ogv"), Bytes(clip.begin(), clip.begin() + 4090));
	VideoFile *full = VideoFile::load(dataPath("pic.ogv").c_str());
	VideoFile *key = VideoFile::load(dir("key.ogv").c_str());
	ASSERT_NE(full, nullptr);
	ASSERT_NE(key, nullptr);
	const size_t size = (size_t)full->getWidth() * full->getHeight() * 3;
	Bytes first(size), frame(size);
	ASSERT_EQ(full->readYUV(first.data()), 1);
	ASSERT_EQ(key->readYUV(frame.data()), 1);
	EXPECT_EQ(frame, first);
	EXPECT_EQ(key->readYUV(frame.data()), 0);
	// and again after a restart
	ASSERT_EQ(key->setTime(0.0f), 1);
	ASSERT_EQ(key->readRGB(frame.data()), 1);
	delete key;
	delete full;
}

TEST(VideoFileTheora, ChromaAtThePlanesRatio) {
	VideoFile *v420 = VideoFile::load(dataPath("clip.ogv").c_str());
	VideoFile *v444 = VideoFile::load(dataPath("clip444.ogv").c_str());
	ASSERT_NE(v420, nullptr);
	ASSERT_NE(v444, nullptr);
	std::vector<Bytes> a = readAll(v420);
	std::vector<Bytes> b = readAll(v444);
	ASSERT_EQ(b.size(), 10u);
	// both code one picture: the full-resolution chroma differs from the
	// shared samples, but luma agrees within the codec's loss
	double sum = 0.0;
	int chroma_differs = 0;
	for(size_t i = 0; i < FRAME; i += 3) {
		sum += fabs((double)a[0][i] - b[0][i]);
		int x = (int)(i / 3) % WIDTH;
		int y = (int)(i / 3) / WIDTH;
		size_t shared = ((size_t)(y & ~1) * WIDTH + (x & ~1)) * 3;
		if(b[0][i + 1] != b[0][shared + 1]) chroma_differs = 1;
	}
	EXPECT_LT(sum / (FRAME / 3), 4.0);
	EXPECT_EQ(chroma_differs, 1) << "4:4:4 chroma is read per pixel";
	delete v420;
	delete v444;
}

TEST(VideoFileTheora, RefusedFiles) {
	TempDir dir;
	Bytes clip = readBytes(dataPath("clip.ogv"));
	ASSERT_FALSE(clip.empty());
	struct Case { const char *name; Bytes bytes; const char *message; };
	const Case cases[] = {
		{ "empty.ogv", Bytes(), "eof" },
		{ "audio.ogg", readBytes(dataPath("tone.ogg")), "can't find theora stream" },
		{ "text.ogv", Bytes(5000, 'x'), "eof" },
		{ "cut.ogv", Bytes(clip.begin(), clip.begin() + 100), "eof" },
		// the library itself refuses such an identification header
		{ "rate-numerator.ogv", patchHeader(clip, 22, 0, 4), "can't find theora stream" },
		{ "rate-denominator.ogv", patchHeader(clip, 26, 0, 4), "can't find theora stream" },
		// 65535 x 65535 macroblocks do not fit an int of bytes
		{ "huge.ogv", patchHeader(patchHeader(clip, 10, 0xffff, 2), 12, 0xffff, 2), "wrong frame size in theora stream headers" },
		// frames the decoder would allocate whole from a few kilobytes: past
		// the cap, and within it but far more than the clip could fill
		{ "10000.ogv", theoraTest_picture(clip, 10000, 10000), "frame larger than 4096 x 4096 in theora stream headers" },
		{ "12000.ogv", theoraTest_picture(clip, 12000, 12000), "frame larger than 4096 x 4096 in theora stream headers" },
		{ "4096.ogv", theoraTest_picture(clip, 4096, 4096), "frame larger than the file can fill in theora stream headers" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = dir(c.name);
		writeBytes(path, c.bytes);
		VideoFile *video = nullptr;
		std::string log = logOf([&] { video = VideoFile::load(path.c_str()); });
		EXPECT_EQ(video, nullptr);
		delete video;
		EXPECT_EQ(log, "VideoFileTheora::init_theora(): " + std::string(c.message) + " in \"" + path + "\" file\n");
	}
	EXPECT_EQ(logOf([&] { delete VideoFile::load("clip.avi"); }), "VideoFile::load(): unknown type of \"clip.avi\" file\n");
	std::string missing = dir("missing.ogv");
	EXPECT_EQ(logOf([&] { delete VideoFile::load(missing.c_str()); }), "VideoFileTheora::load(): can't open \"" + missing + "\" file\n");
	
	// names are matched as substrings, in either case
	writeBytes(dir("clip.OGG"), clip);
	writeBytes(dir("clip.ogv.old"), clip);
	for(const char *name : { "clip.OGG", "clip.ogv.old" }) {
		VideoFile *video = VideoFile::load(dir(name).c_str());
		EXPECT_NE(video, nullptr) << name;
		delete video;
	}
	
	// a clip cut inside its frames ends early but cleanly
	writeBytes(dir("short.ogv"), Bytes(clip.begin(), clip.end() - 600));
	VideoFile *video = VideoFile::load(dir("short.ogv").c_str());
	ASSERT_NE(video, nullptr);
	size_t count = readAll(video).size();
	EXPECT_GT(count, 0u);
	EXPECT_LT(count, 10u);
	delete video;
}

TEST(VideoConvert, Pixels) {
	struct Case { int y, u, v; int r, g, b; };
	const Case cases[] = {
		{ 255, 128, 128, 255, 255, 255 },
		{ 0, 128, 255, 178, 0, 0 },
		{ 128, 0, 128, 128, 172, 0 },
		{ 0, 128, 128, 0, 0, 0 },
		{ 0, 255, 128, 0, 0, 225 },
		{ 255, 0, 0, 76, 255, 29 },
		{ 100, 90, 200, 200, 62, 33 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.y << "," << c.u << "," << c.v);
		unsigned char rgb[3];
		video_convert_rgb_pixel(c.y, c.u, c.v, rgb);
		EXPECT_EQ(rgb[0], c.r);
		EXPECT_EQ(rgb[1], c.g);
		EXPECT_EQ(rgb[2], c.b);
	}
	// limited range: black and white at 16 and 235, chroma excursion 16-240
	const Case limited[] = {
		{ 16, 128, 128, 0, 0, 0 },
		{ 235, 128, 128, 255, 255, 255 },
		{ 126, 128, 128, 128, 128, 128 },
		{ 81, 90, 240, 254, 0, 0 },
		{ 145, 54, 34, 0, 255, 1 },
		{ 41, 240, 110, 0, 0, 255 },
	};
	for(const Case &c : limited) {
		SCOPED_TRACE(testing::Message() << "limited " << c.y << "," << c.u << "," << c.v);
		unsigned char rgb[3];
		video_convert_rgb_pixel(c.y, c.u, c.v, rgb, 1);
		EXPECT_NEAR(rgb[0], c.r, 1);
		EXPECT_NEAR(rgb[1], c.g, 1);
		EXPECT_NEAR(rgb[2], c.b, 1);
	}
	// every input against the formula
	int wrong = 0;
	for(int u = 0; u < 256; u++) {
		for(int v = 0; v < 256; v++) {
			int r = (int)((double)1.402f * (v - 128));
			int g = (int)((double)0.34414f * (u - 128) + (double)0.71414f * (v - 128));
			int b = (int)((double)1.772f * (u - 128));
			for(int y = 0; y < 256; y += 5) {
				unsigned char rgb[3];
				video_convert_rgb_pixel(y, u, v, rgb);
				auto clamp = [](int x) { return x < 0 ? 0 : (x > 255 ? 255 : x); };
				if(rgb[0] != clamp(y + r) || rgb[1] != clamp(y - g) || rgb[2] != clamp(y + b)) wrong++;
			}
		}
	}
	EXPECT_EQ(wrong, 0);
}

TEST(VideoConvert, Layout) {
	// a 4 x 2 frame: luma 0..7, chroma samples 100 + i and 200 + i
	const unsigned char luma[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
	const unsigned char u[8] = { 100, 101, 102, 103, 104, 105, 106, 107 };
	const unsigned char v[8] = { 200, 201, 202, 203, 204, 205, 206, 207 };
	struct Case { int x_shift, y_shift, uv_stride; const unsigned char chroma[8]; };
	const Case cases[] = {
		{ 1, 1, 2, { 0, 0, 1, 1, 0, 0, 1, 1 } },		// 4:2:0
		{ 1, 0, 2, { 0, 0, 1, 1, 2, 2, 3, 3 } },		// 4:2:2
		{ 0, 0, 4, { 0, 1, 2, 3, 4, 5, 6, 7 } },		// 4:4:4
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.x_shift + c.y_shift);
		VideoPlanes planes = { luma, u, v, 4, c.uv_stride, 4, 2, c.x_shift, c.y_shift, 0, 0, 0 };
		unsigned char out[25];
		out[24] = 0xee;
		video_convert_yuv(planes, out);
		EXPECT_EQ(out[24], 0xee) << "24 bytes";
		for(int i = 0; i < 8; i++) {
			EXPECT_EQ(out[i * 3 + 0], luma[i]);
			EXPECT_EQ(out[i * 3 + 1], u[c.chroma[i]]);
			EXPECT_EQ(out[i * 3 + 2], v[c.chroma[i]]);
		}
	}
}

// the packed kernel gives the plain kernel's bytes: every chroma pair, luma
// from 0 to 255, widths that leave a tail, and the three chroma ratios
TEST(VideoConvert, PackedTwinAgrees) {
#ifndef VELMORA_SSE
	GTEST_SKIP() << "no packed kernel in this build";
#else
	const int widths[] = { 513, 34, 17, 16, 2 };
	for(int width : widths) {
		for(int ratio = 0; ratio < 3; ratio++) {
			SCOPED_TRACE(testing::Message() << width << " ratio " << ratio);
			int x_shift = ratio < 2 ? 1 : 0;
			int y_shift = ratio == 0 ? 1 : 0;
			int height = 512 >> (1 - y_shift);
			int cw = (width + x_shift) >> x_shift;
			int ch = (height + y_shift) >> y_shift;
			Bytes luma((size_t)width * height), u((size_t)cw * ch), v((size_t)cw * ch);
			unsigned seed = 7;
			for(auto &l : luma) { seed = seed * 1103515245u + 12345u; l = (unsigned char)(seed >> 16); }
			for(int j = 0; j < ch; j++) {
				for(int i = 0; i < cw; i++) {
					u[(size_t)j * cw + i] = (unsigned char)j;
					v[(size_t)j * cw + i] = (unsigned char)(i + j * 3);
				}
			}
			for(int limited = 0; limited < 2; limited++) {
				VideoPlanes planes = { luma.data(), u.data(), v.data(), width, cw, width, height, x_shift, y_shift, 0, 0, limited };
				Bytes plain((size_t)width * height * 3 + 1, 0x5a), packed((size_t)width * height * 3 + 1, 0x5a);
				video_convert_rgb_generic(planes, plain.data());
				video_convert_rgb_sse(planes, packed.data());
				EXPECT_EQ(packed.back(), 0x5a) << "nothing past the frame";
				EXPECT_TRUE(plain == packed) << "limited " << limited;
			}
		}
	}
#endif
}

// video_probe on clips made by ffmpeg, whose frames equal ffmpeg's own
// decode byte for byte. Skipped without ffmpeg.

#include "SoundTestUtil.h"

using namespace soundtest;

namespace {

// Makes short clips with ffmpeg, runs video_probe on them and checks its printed line, exit status
// and raw frames. The clips and outputs go to the scratch folder of the test. For the frame
// comparison ffmpeg decodes the same clip to planar frames, and mismatches() sets the two layouts
// against each other pixel by pixel. Without ffmpeg, SetUp skips the test before its body runs.
struct VideoTools : ::testing::Test {
	void SetUp() override {
		if(!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
	}
	
	std::string ffmpeg(const std::string &args) {
		std::string cmd = "ffmpeg -nostdin -v error -y " + args;
		EXPECT_EQ(run(cmd), 0) << cmd;
		return cmd;
	}
	
	std::string probe(const std::string &args, int *status = nullptr) {
		// Standard error is joined to the output, so failure messages can be compared as well as
		// the result line.
		return capture("'" + toolPath("video_probe") + "' " + args + " 2>&1", status);
	}
	
	// our 3-byte pixels against ffmpeg's planar frames, chroma sampled at (x >> sx, y >> sy)
	int mismatches(const Bytes &ours, const Bytes &planar, int width, int height, int frames, int sx, int sy) {
		int cw = width >> sx, ch = height >> sy;
		size_t plane = (size_t)width * height, cplane = (size_t)cw * ch;
		size_t in_frame = plane + 2 * cplane, out_frame = plane * 3;
		// Wrong sizes give -1, which can't pass for zero mismatches, and the early return keeps
		// the loops from reading past either buffer. A 64x48 4:2:0 frame has 3072 + 2 * 768 = 4608
		// planar bytes against 9216 packed ones.
		if(ours.size() != out_frame * frames || planar.size() != in_frame * frames) return -1;
		int wrong = 0;
		for(int f = 0; f < frames; f++) {
			const unsigned char *in = &planar[in_frame * f];
			const unsigned char *out = &ours[out_frame * f];
			for(int y = 0; y < height; y++) {
				for(int x = 0; x < width; x++) {
					// With sx = sy = 1 and a width of 64, pixel (5, 3) takes chroma sample 1 * 32
					// + 2 = 34.
					size_t c = (size_t)(y >> sy) * cw + (x >> sx);
					const unsigned char *p = out + ((size_t)y * width + x) * 3;
					if(p[0] != in[(size_t)y * width + x] || p[1] != in[plane + c] || p[2] != in[plane + cplane + c]) wrong++;
				}
			}
		}
		return wrong;
	}
	
	TempDir dir;
};

}

TEST_F(VideoTools, FramesEqualFfmpegDecode) {
	struct Case { const char *name; const char *pix_fmt; int sx, sy; };
	const Case cases[] = {
		{ "clip.ogv", "yuv420p", 1, 1 },
		{ "clip422.ogv", "yuv422p", 1, 0 },
		// ffmpeg's default from RGB input
		{ "clip444.ogv", nullptr, 0, 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string pix = c.pix_fmt ? std::string(" -pix_fmt ") + c.pix_fmt : std::string();
		ffmpeg("-f lavfi -i testsrc=size=64x48:rate=30000/1001 -frames:v 10" + pix + " -c:v libtheora '" + dir(c.name) + "'");
		int status = -1;
		EXPECT_EQ(probe("--yuv '" + dir("ours.yuv") + "' '" + dir(c.name) + "'", &status), "width=64 height=48 fps=29.970 frames=10\n");
		EXPECT_EQ(status, 0);
		// The reference keeps the clip's own chroma layout, so ffmpeg doesn't resample the planes
		// before the comparison.
		const char *raw = c.sx ? (c.sy ? "yuv420p" : "yuv422p") : "yuv444p";
		ffmpeg("-i '" + dir(c.name) + "' -f rawvideo -pix_fmt " + raw + " '" + dir("ref.yuv") + "'");
		EXPECT_EQ(mismatches(readBytes(dir("ours.yuv")), readBytes(dir("ref.yuv")), 64, 48, 10, c.sx, c.sy), 0);
	}
}

TEST_F(VideoTools, RgbAndFailures) {
	ffmpeg("-f lavfi -i testsrc=size=64x48:rate=30000/1001 -frames:v 10 -pix_fmt yuv420p -c:v libtheora '" + dir("clip.ogv") + "'");
	EXPECT_EQ(probe("--rgb '" + dir("rgb") + "' --yuv '" + dir("yuv") + "' '" + dir("clip.ogv") + "'"), "width=64 height=48 fps=29.970 frames=10\n");
	EXPECT_EQ(readBytes(dir("rgb")).size(), 64u * 48 * 3 * 10);
	EXPECT_EQ(readBytes(dir("yuv")).size(), 64u * 48 * 3 * 10);
	
	ffmpeg("-f lavfi -i sine=duration=0.2 -c:a libvorbis '" + dir("audio.ogg") + "'");
	// Starts at 0, so the expected 1 has to come from the program.
	int status = 0;
	EXPECT_EQ(probe("'" + dir("audio.ogg") + "'", &status), "VideoFileTheora::init_theora(): can't find theora stream in \"" + dir("audio.ogg") + "\" file\n");
	EXPECT_EQ(status, 1);
}

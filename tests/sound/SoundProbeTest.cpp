// sound_probe on files made by the Debian tools: sox's tone, its oggenc copy
// and an ffmpeg WAVE (which carries a LIST chunk). Skipped without the tools.

#include "SoundTestUtil.h"

using namespace soundtest;

namespace {

// Makes one two-second tone as a sox WAVE, an Ogg Vorbis copy and an ffmpeg WAVE, then runs
// sound_probe on them and compares its printed line, exit status and raw PCM with fixed values or
// with oggdec's output. SetUp() makes the files anew for each test in that test's own TempDir. The
// WAVE has to come first, as the other two are converted from it.
struct SoundTools : ::testing::Test {
	void SetUp() override {
		for(const char *tool : { "sox", "oggenc", "oggdec", "ffmpeg" }) {
			if(!haveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
		}
		// 2 s at 22050 Hz with 2 channels of 2 bytes make 176400 bytes, the size expected in the
		// tests below.
		ASSERT_EQ(run("sox -n -r 22050 -c 2 -b 16 '" + dir("tone.wav") + "' synth 2 sine 440"), 0);
		ASSERT_EQ(run("oggenc -Q -o '" + dir("tone.ogg") + "' '" + dir("tone.wav") + "'"), 0);
		ASSERT_EQ(run("ffmpeg -nostdin -v error -y -i '" + dir("tone.wav") + "' -c:a pcm_s16le '" + dir("ffmpeg.wav") + "'"), 0);
	}
	
	std::string probe(const std::string &args, int *status = nullptr) {
		// 2>&1 joins the error output to the captured text, which lets FailedLoad compare
		// messages.
		return capture("'" + toolPath("sound_probe") + "' " + args + " 2>&1", status);
	}
	
	TempDir dir;
};

}

TEST_F(SoundTools, ProbeLine) {
	Bytes ffmpeg = readBytes(dir("ffmpeg.wav"));
	ASSERT_GT(ffmpeg.size(), 40u);
	// The RIFF header takes 12 bytes and a PCM fmt chunk 24, so the next chunk's name starts at
	// byte 36.
	EXPECT_EQ(std::string(ffmpeg.begin() + 36, ffmpeg.begin() + 40), "LIST") << "the ffmpeg file this case stands for";
	for(const char *name : { "tone.wav", "tone.ogg", "ffmpeg.wav" }) {
		SCOPED_TRACE(name);
		int status = -1;
		EXPECT_EQ(probe("'" + dir(name) + "'", &status), "channels=2 frequency=22050 size=176400 length=2.000\n");
		EXPECT_EQ(status, 0);
	}
}

TEST_F(SoundTools, PcmEqualsTheReferenceDecoders) {
	// -R writes bare samples without a header, so the two files can be compared byte by byte.
	ASSERT_EQ(run("oggdec -Q -R -o '" + dir("oggdec.raw") + "' '" + dir("tone.ogg") + "'"), 0);
	EXPECT_EQ(probe("--pcm '" + dir("ogg.raw") + "' '" + dir("tone.ogg") + "'"), "channels=2 frequency=22050 size=176400 length=2.000\n");
	Bytes ours = readBytes(dir("ogg.raw"));
	EXPECT_EQ(ours.size(), 176400u);
	EXPECT_TRUE(ours == readBytes(dir("oggdec.raw"))) << "the Vorbis PCM differs from oggdec's";
	
	// the WAVE data as it lies in the file
	EXPECT_EQ(probe("--pcm '" + dir("wav.raw") + "' '" + dir("tone.wav") + "'"), "channels=2 frequency=22050 size=176400 length=2.000\n");
	Bytes wav = readBytes(dir("tone.wav"));
	// Keeps end() - 176400 inside the vector; the samples are the last bytes of sox's file.
	ASSERT_GE(wav.size(), 176400u);
	EXPECT_TRUE(readBytes(dir("wav.raw")) == Bytes(wav.end() - 176400, wav.end()));
}

TEST_F(SoundTools, FailedLoad) {
	int status = 0;
	// No clip.mp3 is ever made, so the refusal can't depend on the file's content.
	EXPECT_EQ(probe("'" + dir("clip.mp3") + "'", &status), "SoundFile::load(): unknown type of \"" + dir("clip.mp3") + "\" file\n");
	EXPECT_EQ(status, 1);
	std::string cmd = "sox -n -r 8000 -c 1 -b 8 '" + dir("u8.wav") + "' synth 0.1 sine 440";
	ASSERT_EQ(run(cmd), 0);
	EXPECT_EQ(probe("'" + dir("u8.wav") + "'", &status), "SoundFileWav::load(): can't open not 16 bits per sample format in \"" + dir("u8.wav") + "\" file\n");
	EXPECT_EQ(status, 1);
}

// The Vorbis reader on the committed 2-second stereo tone (made by sox and
// oggenc): its values, reading to the end, seeking, and refused files; the
// channel order of surround files, and rates an int does not hold.

#include "SoundTestUtil.h"

#include <math.h>

#include <vector>

#include "sound/SoundFile.h"
#include "sound/SoundFileVorbis.h"

using namespace soundtest;

// libvorbisfile 1.3.7 loses a few bytes of its own when it refuses some
// files in ov_open_callbacks, with any data source; it is not the reader's
extern "C" const char *__lsan_default_suppressions() {
	return "leak:libvorbisfile.so\n";
}
using test_common::logOf;

TEST(SoundFileVorbis, ReadsTheWholeStream) {
	std::string path = dataPath("tone.ogg");
	SoundFile *file = SoundFile::load(path.c_str());
	ASSERT_NE(file, nullptr);
	EXPECT_NE(dynamic_cast<SoundFileVorbis*>(file), nullptr);
	EXPECT_EQ(file->getNumChannels(), 2);
	EXPECT_EQ(file->getFrequency(), 22050);
	EXPECT_EQ(file->getSize(), 176400);
	
	unsigned char buffer[10000];
	EXPECT_EQ(file->read(buffer, 0), 0);
	// odd portions: the reader fills each one with whole frames until the end
	int total = 0;
	int got;
	while((got = file->read(buffer, 9999)) > 0) {
		total += got;
		if(total < 176400) {
			EXPECT_EQ(got, 9996);
		}
	}
	EXPECT_EQ(total, 176400);
	EXPECT_EQ(file->read(buffer, sizeof(buffer)), 0);
	EXPECT_NEAR(file->getTime(), 2.0f, 1e-3f);
	
	// back to a second: time and the remaining bytes agree
	EXPECT_EQ(file->setTime(1.0f), 1);
	EXPECT_NEAR(file->getTime(), 1.0f, 1e-3f);
	total = 0;
	while((got = file->read(buffer, sizeof(buffer))) > 0) total += got;
	EXPECT_EQ(total, 88200);
	EXPECT_EQ(file->setTime(100.0f), 0);
	delete file;
}

TEST(SoundFileVorbis, ChoosesByNameAndRefuses) {
	TempDir dir;
	Bytes tone = readBytes(dataPath("tone.ogg"));
	ASSERT_FALSE(tone.empty());
	for(const char *name : { "music.ogg.bak", "music.OGA", "music.WAV.ogg" }) {
		SCOPED_TRACE(name);
		writeBytes(dir(name), tone);
		SoundFile *file = SoundFile::load(dir(name).c_str());
		EXPECT_NE(dynamic_cast<SoundFileVorbis*>(file), nullptr);
		delete file;
	}
	
	struct Case { const char *name; Bytes bytes; };
	const Case cases[] = {
		{ "empty.ogg", Bytes() },
		{ "text.ogg", Bytes{ 'h', 'e', 'l', 'l', 'o' } },
		// the headers cut short
		{ "cut.ogg", Bytes(tone.begin(), tone.begin() + 200) },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeBytes(dir(c.name), c.bytes);
		SoundFile *file = nullptr;
		std::string log = logOf([&] { file = SoundFile::load(dir(c.name).c_str()); });
		EXPECT_EQ(file, nullptr);
		delete file;
		EXPECT_EQ(log, "SoundFileVorbis::load(): \"" + dir(c.name) + "\" is not ogg bitstream\n");
	}
	std::string missing = dir("missing.ogg");
	EXPECT_EQ(logOf([&] { delete SoundFile::load(missing.c_str()); }), "SoundFileVorbis::load(): can't open \"" + missing + "\" file\n");
}

namespace {

// the strongest of the candidate pitches in one channel of interleaved
// 16-bit frames (Goertzel)
int soundFileVorbisStrongest(const std::vector<short> &pcm, int channels, int channel, int frequency, const std::vector<double> &pitches) {
	int best = -1;
	double best_power = 0.0;
	for(size_t p = 0; p < pitches.size(); p++) {
		double c = 2.0 * cos(2.0 * M_PI * pitches[p] / frequency), s1 = 0.0, s2 = 0.0;
		for(size_t i = (size_t)channel; i < pcm.size(); i += (size_t)channels) {
			double s = pcm[i] + c * s1 - s2;
			s2 = s1;
			s1 = s;
		}
		double power = s1 * s1 + s2 * s2 - c * s1 * s2;
		if(power > best_power) {
			best_power = power;
			best = (int)p;
		}
	}
	return best;
}

std::vector<short> soundFileVorbisDecode(const std::string &path, int *channels) {
	std::vector<short> pcm;
	SoundFile *file = SoundFile::load(path.c_str());
	if(file == nullptr) return pcm;
	*channels = file->getNumChannels();
	unsigned char buffer[8192];
	int got;
	while((got = file->read(buffer, sizeof(buffer))) > 0) {
		for(int i = 0; i + 1 < got; i += 2) pcm.push_back((short)(buffer[i] | (buffer[i + 1] << 8)));
	}
	delete file;
	return pcm;
}

} // namespace

// a surround file made by oggenc from a wave file, each channel holding a tone
// of its own, comes out in the wave file's channel order, the order the
// multichannel upload formats take
TEST(SoundFileVorbis, SurroundChannelsInWaveOrder) {
	if(!haveProgram("oggenc")) GTEST_SKIP() << "oggenc is not installed";
	TempDir dir;
	const int frequency = 16000, frames = 4800;
	for(int channels : { 4, 6, 7, 8 }) {
		SCOPED_TRACE(testing::Message() << channels << " channels");
		std::vector<double> pitches;
		for(int c = 0; c < channels; c++) pitches.push_back(300.0 + 200.0 * c);
		Bytes b;
		putText(b, "RIFF");
		put32(b, 36 + frames * channels * 2);
		putText(b, "WAVEfmt ");
		put32(b, 16);
		put16(b, 1);
		put16(b, channels);
		put32(b, frequency);
		put32(b, frequency * channels * 2);
		put16(b, channels * 2);
		put16(b, 16);
		putText(b, "data");
		put32(b, frames * channels * 2);
		for(int f = 0; f < frames; f++) {
			for(int c = 0; c < channels; c++) put16(b, (unsigned short)(short)(8000.0 * sin(2.0 * M_PI * pitches[c] * f / frequency)));
		}
		std::string wav = dir("tones.wav"), ogg = dir("tones.ogg");
		writeBytes(wav, b);
		std::string cmd = "oggenc -Q '" + wav + "' -o '" + ogg + "'";
		ASSERT_EQ(run(cmd), 0) << cmd;
		
		int wav_channels = 0, ogg_channels = 0;
		std::vector<short> source = soundFileVorbisDecode(wav, &wav_channels);
		std::vector<short> decoded = soundFileVorbisDecode(ogg, &ogg_channels);
		ASSERT_EQ(wav_channels, channels);
		ASSERT_EQ(ogg_channels, channels);
		ASSERT_EQ(decoded.size(), source.size());
		std::string heard, expected;
		for(int c = 0; c < channels; c++) {
			expected += std::to_string(soundFileVorbisStrongest(source, channels, c, frequency, pitches)) + " ";
			heard += std::to_string(soundFileVorbisStrongest(decoded, channels, c, frequency, pitches)) + " ";
		}
		EXPECT_EQ(heard, expected);
	}
}

namespace {

// the Ogg page checksum: polynomial 0x04c11db7, not reflected, starting at 0
unsigned soundFileVorbisCrc(const Bytes &page) {
	unsigned crc = 0;
	for(unsigned char byte : page) {
		crc ^= (unsigned)byte << 24;
		for(int i = 0; i < 8; i++) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
	}
	return crc;
}

} // namespace

// a stream whose identification header gives a rate an int does not hold
TEST(SoundFileVorbis, RefusesRatesOutsideInt) {
	TempDir dir;
	Bytes tone = readBytes(dataPath("tone.ogg"));
	ASSERT_GT(tone.size(), 64u);
	ASSERT_EQ(tone[5] & 2, 2) << "the first page begins the stream";
	const size_t segments = tone[26];
	const size_t packet = 27 + segments;
	size_t length = 0;
	for(size_t i = 0; i < segments; i++) length += tone[27 + i];
	ASSERT_EQ(Bytes(tone.begin() + packet, tone.begin() + packet + 7), (Bytes{ 1, 'v', 'o', 'r', 'b', 'i', 's' }));
	for(unsigned rate : { 0x80000000u, 3000000000u, 0xFFFFFFFFu }) {
		SCOPED_TRACE(rate);
		Bytes bytes = tone;
		for(int i = 0; i < 4; i++) bytes[packet + 12 + i] = (unsigned char)(rate >> (8 * i));
		for(int i = 0; i < 4; i++) bytes[22 + i] = 0;
		unsigned crc = soundFileVorbisCrc(Bytes(bytes.begin(), bytes.begin() + packet + length));
		for(int i = 0; i < 4; i++) bytes[22 + i] = (unsigned char)(crc >> (8 * i));
		std::string path = dir("rate.ogg");
		writeBytes(path, bytes);
		SoundFile *file = nullptr;
		std::string log = logOf([&] { file = SoundFile::load(path.c_str()); });
		EXPECT_EQ(file, nullptr) << file->getFrequency();
		delete file;
		EXPECT_EQ(log, "SoundFileVorbis::load(): can't open too high frequency in \"" + path + "\" file\n");
	}
}

// a playing stream's file rewritten on disk as its first bytes (an editor
// saving in place, cp): the decoder reads what is left and then ends. The
// committed tone is read whole at once, so only a longer file shows where
// the reads stop.
TEST(SoundFileVorbis, StreamRewrittenShorterEndsEarly) {
	TempDir dir;
	struct Case {
		const char *what;
		std::string source;
		size_t cut;
		int bytes;	// decoded bytes of the whole file
	};
	std::vector<Case> cases = {
		{ "tone cut to 4 KiB", dataPath("tone.ogg"), 4096, 176400 },
		{ "tone cut to nothing", dataPath("tone.ogg"), 0, 176400 },
	};
	if(haveProgram("ffmpeg")) {
		std::string noise = dir("noise.ogg");
		std::string cmd = "ffmpeg -v error -nostdin -f lavfi -i 'anoisesrc=d=10:c=white:r=44100:a=0.5' -ac 2 -c:a libvorbis -y '" + noise + "'";
		if(run(cmd) == 0) cases.push_back({ "noise cut to 88 KiB", noise, 88 * 1024, 10 * 44100 * 4 });
	}
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes bytes = readBytes(c.source);
		ASSERT_GT(bytes.size(), c.cut);
		std::string path = dir("music.ogg");
		writeBytes(path, bytes);
		SoundFile *file = SoundFile::load(path.c_str());
		ASSERT_NE(file, nullptr);
		EXPECT_EQ(file->getSize(), c.bytes);
		Bytes buffer(44100);
		int total = file->read(buffer.data(), 4000);
		EXPECT_EQ(total, 4000);
		writeBytes(path, Bytes(bytes.begin(), bytes.begin() + c.cut));
		int got;
		while((got = file->read(buffer.data(), (unsigned)buffer.size())) > 0) total += got;
		EXPECT_LE(total, c.bytes);
		// a file longer than what was read before the cut ends early
		if(bytes.size() > 64 * 1024) {
			EXPECT_LT(total, c.bytes * 9 / 10);
		}
		EXPECT_EQ(file->read(buffer.data(), (unsigned)buffer.size()), 0);
		delete file;
	}
}

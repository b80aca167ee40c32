// The WAVE reader: the file kinds it refuses and their messages, a damaged
// chunk walk, a data chunk longer than the file, and time against bytes.

#include "SoundTestUtil.h"

#include <limits.h>
#include <math.h>

#include "sound/SoundFile.h"
#include "sound/SoundFileWav.h"

using namespace soundtest;
using test_common::logOf;

namespace {

struct Chunk {
	std::string id;
	Bytes payload;
	bool claim = false;					// size field from claimed, not from the payload
	unsigned claimed = 0;
};

Bytes fmtPayload(unsigned format, unsigned channels, unsigned frequency, unsigned bits) {
	Bytes b;
	put16(b, format);
	put16(b, channels);
	put32(b, frequency);
	put32(b, frequency * channels * bits / 8);
	put16(b, channels * bits / 8);
	put16(b, bits);
	return b;
}

Chunk chunk(const char *id, const Bytes &payload) {
	Chunk c;
	c.id = id;
	c.payload = payload;
	return c;
}

Chunk claimedChunk(const char *id, unsigned claimed, const Bytes &payload) {
	Chunk c = chunk(id, payload);
	c.claim = true;
	c.claimed = claimed;
	return c;
}

Bytes riff(const std::vector<Chunk> &chunks, const char *main = "RIFF", const char *kind = "WAVE") {
	Bytes b;
	putText(b, main);
	put32(b, 0);
	putText(b, kind);
	for(const Chunk &c : chunks) {
		putText(b, c.id.c_str());
		put32(b, c.claim ? c.claimed : (unsigned)c.payload.size());
		b.insert(b.end(), c.payload.begin(), c.payload.end());
	}
	return b;
}

// frames of a counting pattern, so that every offset is recognisable
Bytes pcm(size_t bytes) {
	Bytes b(bytes);
	for(size_t i = 0; i < bytes; i++) b[i] = (unsigned char)(i * 7 + (i >> 8));
	return b;
}

std::string loadError(const std::string &path, SoundFile **out = nullptr) {
	SoundFile *file = nullptr;
	std::string log = logOf([&] { file = SoundFile::load(path.c_str()); });
	if(out) *out = file;
	else delete file;
	return log;
}

}

TEST(SoundFileWav, RefusedFiles) {
	TempDir dir;
	const Bytes fmt16 = fmtPayload(1, 2, 22050, 16);
	const Bytes data = pcm(64);
	struct Case {
		const char *name;
		Bytes bytes;
		const char *sox;				// or made by sox with these options, when sox is present
		const char *message;
	};
	const Case cases[] = {
		{ "main.wav", riff({ chunk("fmt ", fmt16), chunk("data", data) }, "RIFX"), nullptr, "wrong main chunk" },
		{ "kind.wav", riff({ chunk("fmt ", fmt16), chunk("data", data) }, "RIFF", "AVI "), nullptr, "unknown file format" },
		{ "short.wav", Bytes{ 'R', 'I', 'F' }, nullptr, "wrong main chunk" },
		{ "bits8.wav", riff({ chunk("fmt ", fmtPayload(1, 1, 8000, 8)), chunk("data", data) }), nullptr, "can't open not 16 bits per sample format" },
		{ "float.wav", riff({ chunk("fmt ", fmtPayload(3, 1, 8000, 32)), chunk("data", data) }), nullptr, "can`t open compressed waveform data" },
		{ "fmt-after-data.wav", riff({ chunk("data", data), chunk("fmt ", fmt16) }), nullptr, "can't find format chunk" },
		{ "no-fmt.wav", riff({}), nullptr, "can't find format chunk" },
		{ "fmt-cut.wav", riff({ claimedChunk("fmt ", 16, Bytes{ 1, 0 }) }), nullptr, "can't find format chunk" },
		{ "no-data.wav", riff({ chunk("fmt ", fmt16), chunk("LIST", pcm(10)) }), nullptr, "can't find data chunk" },
		{ "empty-data.wav", riff({ chunk("fmt ", fmt16), chunk("data", Bytes()) }), nullptr, "can't find data chunk" },
		{ "zero-frequency.wav", riff({ chunk("fmt ", fmtPayload(1, 2, 0, 16)), chunk("data", data) }), nullptr, "can't open zero frequency format" },
		// rates an int does not hold
		{ "frequency-2^31.wav", riff({ chunk("fmt ", fmtPayload(1, 1, 1u << 31, 16)), chunk("data", data) }), nullptr, "can't open too high frequency format" },
		{ "frequency-3e9.wav", riff({ chunk("fmt ", fmtPayload(1, 2, 3000000000u, 16)), chunk("data", data) }), nullptr, "can't open too high frequency format" },
		{ "frequency-max.wav", riff({ chunk("fmt ", fmtPayload(1, 2, 0xFFFFFFFFu, 16)), chunk("data", data) }), nullptr, "can't open too high frequency format" },
		// 8 + 0xFFFFFFF8 wraps onto the chunk's own header in 32 bits
		{ "junk-back.wav", riff({ chunk("fmt ", fmt16), claimedChunk("JUNK", 0xFFFFFFF8u, pcm(16)), chunk("data", data) }), nullptr, "can't find data chunk" },
		{ "junk-past-end.wav", riff({ chunk("fmt ", fmt16), claimedChunk("JUNK", 4096, pcm(16)), chunk("data", data) }), nullptr, "can't find data chunk" },
		{ "sox-8bit.wav", Bytes(), "-b 8", "can't open not 16 bits per sample format" },
		{ "sox-float.wav", Bytes(), "-e floating-point", "can`t open compressed waveform data" },
	};
	bool sox = haveProgram("sox");
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = dir(c.name);
		if(c.sox) {
			if(!sox) {
				printf("skipping %s: sox is not installed\n", c.name);
				continue;
			}
			std::string cmd = std::string("sox -n -r 8000 -c 1 ") + c.sox + " '" + path + "' synth 0.1 sine 440";
			ASSERT_EQ(run(cmd), 0) << cmd;
		} else {
			writeBytes(path, c.bytes);
		}
		SoundFile *file = nullptr;
		std::string log = loadError(path, &file);
		EXPECT_EQ(file, nullptr);
		delete file;
		EXPECT_EQ(log, "SoundFileWav::load(): " + std::string(c.message) + " in \"" + path + "\" file\n");
	}
	
	EXPECT_EQ(loadError(dir("missing.wav")), "SoundFileWav::load(): can't open \"" + dir("missing.wav") + "\" file\n");
	EXPECT_EQ(loadError("clip.mp3"), "SoundFile::load(): unknown type of \"clip.mp3\" file\n");
}

TEST(SoundFileWav, ChoosesByName) {
	TempDir dir;
	Bytes wav = riff({ chunk("fmt ", fmtPayload(1, 1, 8000, 16)), chunk("data", pcm(32)) });
	writeBytes(dir("voice.WAV"), wav);
	writeBytes(dir("voice.wav.old"), wav);
	for(const char *name : { "voice.WAV", "voice.wav.old" }) {
		SCOPED_TRACE(name);
		SoundFile *file = nullptr;
		EXPECT_EQ(loadError(dir(name), &file), "");
		ASSERT_NE(file, nullptr);
		EXPECT_NE(dynamic_cast<SoundFileWav*>(file), nullptr);
		EXPECT_EQ(file->getNumChannels(), 1);
		EXPECT_EQ(file->getFrequency(), 8000);
		EXPECT_EQ(file->getSize(), 32);
		delete file;
	}
}

// the size is the whole frames that are there: a data chunk may claim more
// than the file holds (a writer to a pipe claims 0xFFFFFFFF), or end inside
// a frame
TEST(SoundFileWav, DataLongerThanFile) {
	TempDir dir;
	struct Case { const char *name; unsigned channels; unsigned claimed; size_t present; int size; };
	const Case cases[] = {
		{ "claims 0xFFFFFFF0", 2, 0xFFFFFFF0u, 100, 100 },
		{ "claims 0xFFFFFFFF", 1, 0xFFFFFFFFu, 100, 100 },
		{ "claims 2^31", 2, 0x80000000u, 100, 100 },
		{ "claims a byte more", 2, 101, 100, 100 },
		{ "claims a frame more", 2, 104, 100, 100 },
		{ "ends inside a frame", 2, 0xFFFFFFFFu, 102, 100 },
		{ "says it ends inside a frame", 2, 103, 103, 100 },
		{ "mono, an odd byte", 1, 101, 101, 100 },
		{ "claims less, a chunk follows", 2, 40, 100, 40 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes data = pcm(c.present);
		std::string path = dir("long.wav");
		writeBytes(path, riff({ chunk("fmt ", fmtPayload(1, c.channels, 44100, 16)), claimedChunk("data", c.claimed, data) }));
		SoundFile *file = nullptr;
		EXPECT_EQ(loadError(path, &file), "");
		ASSERT_NE(file, nullptr);
		EXPECT_EQ(file->getSize(), c.size);
		
		unsigned char buffer[4096];
		int got = 0;
		std::string log = logOf([&] { got = file->read(buffer, sizeof(buffer)); });
		EXPECT_EQ(got, c.size);
		EXPECT_EQ(Bytes(buffer, buffer + got), Bytes(data.begin(), data.begin() + c.size));
		EXPECT_EQ(log, "");
		EXPECT_EQ(file->read(buffer, sizeof(buffer)), 0);
		EXPECT_FLOAT_EQ(file->getTime(), (float)c.size / (c.channels * 2 * 44100));
		// the end of the data, and times past it, stay on whole frames
		EXPECT_NE(file->setTime(1000.0f), 0);
		EXPECT_EQ(file->read(buffer, sizeof(buffer)), 0);
		EXPECT_NE(file->setTime(0.0f), 0);
		EXPECT_EQ(file->read(buffer, sizeof(buffer)), c.size);
		delete file;
	}
}

// what ffmpeg writes to a pipe: the length of the samples written
TEST(SoundFileWav, PipedWaveHasItsOwnLength) {
	if(!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
	TempDir dir;
	std::string path = dir("piped.wav");
	std::string cmd = "ffmpeg -v error -nostdin -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=0.5' -ac 2 -c:a pcm_s16le -f wav pipe: > '" + path + "'";
	ASSERT_EQ(run(cmd), 0) << cmd;
	SoundFile *file = nullptr;
	EXPECT_EQ(loadError(path, &file), "");
	ASSERT_NE(file, nullptr);
	EXPECT_EQ(file->getSize(), 88200);
	EXPECT_FLOAT_EQ((float)file->getSize() / (file->getNumChannels() * 2 * file->getFrequency()), 0.5f);
	delete file;
}

TEST(SoundFileWav, TimeAndBytes) {
	TempDir dir;
	// a LIST chunk before the data, so the data does not start at 44
	Bytes data = pcm(44100 * 4 * 2);
	std::string path = dir("stereo.wav");
	writeBytes(path, riff({ chunk("fmt ", fmtPayload(1, 2, 44100, 16)), chunk("LIST", pcm(26)), chunk("data", data) }));
	SoundFile *file = SoundFile::load(path.c_str());
	ASSERT_NE(file, nullptr);
	SoundFileWav *wav = static_cast<SoundFileWav*>(file);
	EXPECT_EQ(wav->getDataOffset(), 12 + 8 + 16 + 8 + 26 + 8);
	EXPECT_EQ(file->getSize(), (int)data.size());
	EXPECT_EQ(file->getTime(), 0.0f);
	
	Bytes second(176400);
	EXPECT_EQ(file->read(second.data(), 176400), 176400);
	EXPECT_EQ(file->getTime(), 1.0f);
	EXPECT_EQ(second, Bytes(data.begin(), data.begin() + 176400));
	
	EXPECT_NE(file->setTime(0.5f), 0);
	EXPECT_EQ(file->getTime(), 0.5f);
	unsigned char frame[8];
	EXPECT_EQ(file->read(frame, 8), 8);
	EXPECT_EQ(Bytes(frame, frame + 8), Bytes(data.begin() + 88200, data.begin() + 88208));
	
	// a time between two frames lands on the start of the earlier one
	EXPECT_NE(file->setTime(1.0f / 44100.0f * 2.5f), 0);
	EXPECT_EQ(file->read(frame, 4), 4);
	EXPECT_EQ(Bytes(frame, frame + 4), Bytes(data.begin() + 8, data.begin() + 12));
	
	// the end of the data, and times outside it, read nothing more
	EXPECT_EQ(file->read(frame, 0), 0);
	EXPECT_NE(file->setTime(1000.0f), 0);
	EXPECT_EQ(file->read(frame, 8), 0);
	EXPECT_NE(file->setTime(1.9999f), 0);
	Bytes rest(100000);
	int frames = (int)floor(44100.0 * (double)1.9999f);
	EXPECT_EQ(file->read(rest.data(), (unsigned)rest.size()), (int)(data.size() - 4 * (size_t)frames));
	EXPECT_EQ(file->read(rest.data(), (unsigned)rest.size()), 0);
	EXPECT_NE(file->setTime(-1.0f), 0);
	EXPECT_EQ(file->getTime(), 0.0f);
	delete file;
}

// a playing stream's file rewritten on disk as its first 88 KiB (an editor
// saving in place, cp): the bytes still there come, then each read logs that
// it can't read and gives nothing, so the stream ends
TEST(SoundFileWav, StreamRewrittenShorterReadsWhatIsLeftThenNothing) {
	TempDir dir;
	Bytes data = pcm(44100 * 4 * 2);
	std::string path = dir("music.wav");
	Bytes whole = riff({ chunk("fmt ", fmtPayload(1, 2, 44100, 16)), chunk("data", data) });
	writeBytes(path, whole);
	SoundFile *file = SoundFile::load(path.c_str());
	ASSERT_NE(file, nullptr);
	Bytes chunk(88200);
	EXPECT_EQ(file->read(chunk.data(), 88200), 88200);
	
	const int cut = 88 * 1024;
	writeBytes(path, Bytes(whole.begin(), whole.begin() + cut));
	const int left = cut - 44 - 88200;
	int got = 0;
	std::string log = logOf([&] { got = file->read(chunk.data(), 88200); });
	EXPECT_EQ(got, left);
	EXPECT_TRUE(Bytes(chunk.begin(), chunk.begin() + left) == Bytes(data.begin() + 88200, data.begin() + 88200 + left));
	EXPECT_NE(log.find("SoundFileWav::read(): can't read 88200 bytes from \"" + path + "\" file"), std::string::npos) << log;
	log = logOf([&] { got = file->read(chunk.data(), 88200); });
	EXPECT_EQ(got, 0);
	EXPECT_NE(log.find("can't read"), std::string::npos) << log;
	delete file;
}

// Streams and static samples of rates whose half second is not whole
// frames, of absurd rates, and of data cut inside a frame: what the library
// takes from them, on its silent driver.

#include "sound/ALTestUtil.h"
#include "common/LogCapture.h"

#include "sound/openal/ALExt.h"
#include "sound/openal/ALSample.h"

using namespace altest;
using test_common::logOf;

namespace {

class ALSampleStreamTest : public ALFixture { };

ALint alSampleStreamSourceInt(unsigned int source, ALenum param) {
	ALint value = 0;
	dlalGetSourcei(source, param, &value);
	return value;
}

// the bytes a buffer holds (AL_SIZE)
ALint alSampleStreamBufferSize(unsigned int buffer) {
	ALint value = -1;
	dlalGetBufferi(buffer, 0x2004, &value);
	return value;
}

} // namespace

// every rate plays as a stream: both chunks are whole frames, about half a
// second each, and the library takes them
TEST_F(ALSampleStreamTest, ChunksAreWholeFramesAtAnyRate) {
	struct Case { int channels; int frequency; };
	const Case cases[] = {
		{ 1, 11025 }, { 2, 11025 }, { 2, 22051 }, { 6, 11025 }, { 1, 44100 }, { 2, 8001 }, { 1, 1 }, { 2, 3 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.frequency << " Hz");
		const int frame = c.channels * 2;
		writeFile(path("rate.wav"), wav(c.channels, c.frequency, (c.frequency < 10) ? 4.0f : 1.3f));
		unsigned int source = sound()->getSourceID();
		ASSERT_NE(source, 0u);
		std::string log = logOf([&] {
			ALSampleStream stream(path("rate.wav").c_str());
			int chunk = stream.getChunkSize();
			EXPECT_EQ(chunk % frame, 0) << chunk;
			EXPECT_EQ(chunk / frame, (c.frequency + 1) / 2);
			EXPECT_EQ(stream.getMemoryUsage(), 2 * chunk);
			stream.setSourceID(source);
			EXPECT_EQ(stream.queueBuffers(), 1);
			EXPECT_EQ(alSampleStreamSourceInt(source, AL_BUFFERS_QUEUED), 2);
			dlalSourcePlay(source);
			EXPECT_EQ(alSampleStreamSourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
			dlalSourceStop(source);
			stream.unqueueBuffers();
			EXPECT_EQ(alSampleStreamSourceInt(source, AL_BUFFERS_QUEUED), 0);
			dlalSourcei(source, AL_BUFFER, 0);
		});
		EXPECT_EQ(log, "");
		sound()->releaseSourceID(source);
	}
}

// a rate far above what the file holds asks for no more than the file's PCM;
// a rate outside int is refused by the decoder, so no sample is made
TEST_F(ALSampleStreamTest, ChunkIsBoundedByTheFile) {
	struct Case { const char *name; int channels; unsigned frequency; int bytes; int chunk; };
	const Case cases[] = {
		{ "1e9 Hz mono", 1, 1000000000u, 4000, 4000 },
		{ "1e9 Hz stereo", 2, 1000000000u, 4004, 4004 },
		{ "2^30 Hz 8 channels", 8, 1u << 30, 4096, 4096 },
		{ "a short file at a usual rate", 2, 44100, 400, 400 },
		{ "2^31 Hz", 1, 1u << 31, 4000, 0 },
		{ "3e9 Hz stereo", 2, 3000000000u, 4004, 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string b = wav(c.channels, 8000, 0.0f);
		std::string header = b.substr(0, 24);
		// the rate field, then the data chunk's size and its bytes
		std::string file = header;
		for(int i = 0; i < 4; i++) file.push_back((char)((c.frequency >> (8 * i)) & 0xff));
		file += b.substr(28, 12);
		for(int i = 0; i < 4; i++) file.push_back((char)(((unsigned)c.bytes >> (8 * i)) & 0xff));
		for(int i = 0; i < c.bytes; i++) file.push_back((char)(i * 13));
		writeFile(path("fast.wav"), file);
		std::string log = logOf([&] {
			ALSampleStream stream(path("fast.wav").c_str());
			EXPECT_EQ(stream.getChunkSize(), c.chunk);
			EXPECT_EQ(stream.getMemoryUsage(), 2 * c.chunk);
			ALSampleStatic sample(path("fast.wav").c_str());
			EXPECT_EQ(sample.getMemoryUsage(), c.chunk ? c.bytes : 0);
			EXPECT_GE(sample.getLength(), 0.0f);
			if(c.chunk) {
				EXPECT_EQ(alSampleStreamBufferSize(sample.getBufferID()), c.bytes);
			}
		});
		if(c.chunk) {
			EXPECT_EQ(log, "");
		} else {
			EXPECT_NE(log.find("ALSampleStream::ALSampleStream(): can't load"), std::string::npos) << log;
			EXPECT_NE(log.find("ALSampleStatic::ALSampleStatic(): can't load"), std::string::npos) << log;
		}
	}
}

// data that ends inside a frame, as a cut download does: the whole frames
// play, statically and streamed, to the last one
TEST_F(ALSampleStreamTest, DataCutInsideAFramePlaysItsWholeFrames) {
	struct Case { int channels; int cut; };
	const Case cases[] = { { 1, 1 }, { 2, 1 }, { 2, 3 }, { 6, 7 } };
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.cut << " bytes of a frame");
		const int frame = c.channels * 2;
		std::string b = wav(c.channels, 8000, 0.75f);
		const int frames = 6000;
		// the data chunk's size says what is there: whole frames and a part
		unsigned bytes = (unsigned)(frames * frame + c.cut);
		b.resize(44 + bytes);
		for(int i = 0; i < 4; i++) b[40 + i] = (char)((bytes >> (8 * i)) & 0xff);
		writeFile(path("cut.wav"), b);
		unsigned int source = sound()->getSourceID();
		ASSERT_NE(source, 0u);
		std::string log = logOf([&] {
			ALSampleStatic sample(path("cut.wav").c_str());
			EXPECT_EQ(sample.getMemoryUsage(), frames * frame);
			EXPECT_EQ(alSampleStreamBufferSize(sample.getBufferID()), frames * frame);
			EXPECT_FLOAT_EQ(sample.getLength(), 0.75f);
			
			// two chunks of 4,000 frames and 2,000: the second one is the end
			ALSampleStream stream(path("cut.wav").c_str());
			stream.setSourceID(source);
			EXPECT_EQ(stream.queueBuffers(), 1);
			EXPECT_EQ(alSampleStreamSourceInt(source, AL_BUFFERS_QUEUED), 2);
			EXPECT_FLOAT_EQ(stream.getTime(), 0.75f);
			dlalSourcePlay(source);
			dlalSourceStop(source);
			stream.unqueueBuffers();
			dlalSourcei(source, AL_BUFFER, 0);
		});
		EXPECT_EQ(log, "");
		sound()->releaseSourceID(source);
	}
}

// The OpenAL back end heard through the library's wave writer (the test
// names hold "wave", so they can be picked out): stereo 16-bit
// output without dither, written to a file, then read back and measured.
// A stand-in player at the origin faces -z.

#include <math.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "sound/ALTestUtil.h"
#include "sound/WaveRecording.h"
#include "common/LogCapture.h"

#include "engine/EngineThreads.h"
#include "math/Transform.h"
#include "sound/AmbientSource.h"
#include "sound/SoundReverb.h"
#include "sound/SoundSource.h"

using namespace altest;
using test_common::logOf;
using wave_recording::Recording;

namespace {

class ALWaveTest : public ALFixture {
	protected:
		const char *driver() const override { return "wave"; }
		void configure() override {
			writeFile(path("alsoft.conf"), wave_recording::config(path("out.wav")));
			setenv("ALSOFT_CONF", path("alsoft.conf").c_str(), 1);
		}
		// renders a frame every given seconds (10 ms unless said) for the
		// given seconds of wall time, each frame as long as it took, so that
		// the renderer keeps the recording's time on a loaded machine too
		void play(float seconds, float frame = 0.01f) {
			auto last = std::chrono::steady_clock::now();
			auto end = last + std::chrono::milliseconds((int)(seconds * 1000.0f));
			engine.ftime = frame;
			while(last < end) {
				render();
				std::this_thread::sleep_for(std::chrono::microseconds((int)(frame * 1e6f)));
				auto now = std::chrono::steady_clock::now();
				engine.ftime = std::chrono::duration<float>(now - last).count();
				last = now;
			}
		}
		// a 6 m zone 10 m ahead, the listener outside it
		std::unique_ptr<SoundReverb> burstZone(float decay) {
			std::unique_ptr<SoundReverb> zone(new SoundReverb(vec3(6.0f)));
			zone->setWorldTransform(translate(vec3(0.0f, 0.0f, -10.0f)));
			zone->setGain(1.0f);
			zone->setDecayTime(decay);
			return zone;
		}
		// a 0.1 s burst of a 440 Hz tone 10 m ahead, played
		std::unique_ptr<SoundSource> burst() {
			writeFile(path("burst.wav"), wav(1, 8000, 0.1f));
			std::unique_ptr<SoundSource> s(new SoundSource(path("burst.wav").c_str(), 0));
			s->setMaxDistance(50.0f);
			s->setWorldTransform(translate(vec3(0.0f, 0.0f, -10.0f)));
			s->play();
			return s;
		}
		// the rms of three windows 0.3 s apart of a 4 s decay, which falls by
		// 60 dB over 4 s: about 4.5 dB a window
		static void expectFourSecondDecay(const double tail[3], const std::string &heard) {
			for(int i = 0; i < 2; i++) {
				double fall = 20.0 * log10(tail[i] / std::max(tail[i + 1], 1e-3));
				EXPECT_GT(fall, 1.5) << i << ": " << heard;
				EXPECT_LT(fall, 9.0) << i << ": " << heard;
			}
		}
		// closes the device, which completes the file, and reads it
		Recording finish() {
			close();
			return wave_recording::read(path("out.wav"));
		}
};

} // namespace

TEST_F(ALWaveTest, wavePlayingSourcesAreHeardOthersGiveExactSilence) {
	writeFile(path("tone.wav"), wav(1, 8000, 2.0f));
	struct Case { const char *name; int play; float distance; bool heard; };
	const Case cases[] = {
		{ "playing", 1, 3.0f, true },
		{ "stopped", 0, 3.0f, false },
		{ "beyond max_distance", 1, 12.0f, false },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		if(manager == nullptr) open();
		{
			SoundSource s(path("tone.wav").c_str(), 0);
			s.setMaxDistance(10.0f);
			s.setWorldTransform(translate(vec3(0.0f, 0.0f, -c.distance)));
			if(c.play) s.play();
			play(0.3f);
		}
		Recording out = finish();
		ASSERT_GT(out.frequency, 0);
		ASSERT_GT(out.left.size(), 0u);
		EXPECT_EQ(out.silent(), !c.heard) << out.rms(out.left);
	}
}

TEST_F(ALWaveTest, waveSourcesArePlacedAroundTheListener) {
	writeFile(path("tone.wav"), wav(1, 8000, 2.0f));
	{
		SoundSource s(path("tone.wav").c_str(), 0);
		s.setMaxDistance(20.0f);
		s.setWorldTransform(translate(vec3(-5.0f, 0.0f, 0.0f)));
		s.play();
		play(0.3f);
	}
	Recording out = finish();
	double left = out.rms(out.left), right = out.rms(out.right);
	ASSERT_GT(left, 0.0);
	EXPECT_GE(20.0 * log10(left / std::max(right, 1e-9)), 20.0) << left << " " << right;
	
	open();
	player->setWorldTransform(translate(vec3(10.0f, 0.0f, 0.0f)));
	{
		AmbientSource a(path("tone.wav").c_str(), 0);
		a.play();
		play(0.3f);
	}
	out = finish();
	left = out.rms(out.left);
	right = out.rms(out.right);
	ASSERT_GT(left, 0.0);
	EXPECT_NEAR(left, right, left * 0.01) << "an ambient is heard alike on both sides";
}

TEST_F(ALWaveTest, waveStreamsLastTheirLengthAndLoopWithoutGaps) {
	writeFile(path("short.wav"), wav(1, 8000, 1.2f));
	writeFile(path("loop.wav"), wav(1, 8000, 0.3f));
	EngineThreads threads(1);
	engine.threads = &threads;
	threads.runSound();
	{
		AmbientSource a(path("short.wav").c_str(), 1);
		a.play();
		play(1.7f);
	}
	threads.stopSound();
	Recording out = finish();
	auto span = out.span();
	ASSERT_GE(span.first, 0);
	float seconds = (float)(span.second - span.first + 1) / out.frequency;
	EXPECT_NEAR(seconds, 1.2f, 0.05f) << "the end of the file plays out";
	
	open();
	threads.runSound();
	{
		AmbientSource a(path("loop.wav").c_str(), 1);
		a.setLoop(1);
		a.play();
		play(1.2f);
	}
	threads.stopSound();
	engine.threads = nullptr;
	out = finish();
	span = out.span();
	ASSERT_GE(span.first, 0);
	EXPECT_GT((float)(span.second - span.first) / out.frequency, 0.9f) << "plays on past the file's length";
	EXPECT_LT(out.longestGap(), out.frequency / 200) << "no gap at the wraps";
}

TEST_F(ALWaveTest, waveWallsSilenceSourcesBehindThem) {
	writeFile(path("tone.wav"), wav(1, 8000, 2.0f));
	Property *property = occlusionProperty("wall_full", 1.0f);
	ASSERT_NE(property, nullptr);
	float off = 0.0f;
	{
		WallObject wall(BoundBox(vec3(-5.0f, -5.0f, -2.5f), vec3(5.0f, 5.0f, -1.5f)), property);
		SoundSource s(path("tone.wav").c_str(), 0);
		s.setMaxDistance(10.0f);
		s.setLoop(1);
		s.setWorldTransform(translate(vec3(0.0f, 0.0f, -4.0f)));
		s.play();
		auto start = std::chrono::steady_clock::now();
		play(0.8f);
		sound_occlusion.set(0);
		off = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
		play(0.5f);
		sound_occlusion.set(1);
	}
	Recording out = finish();
	ASSERT_GT(out.frequency, 0);
	double behind = out.rms(out.left, off - 0.4f, off - 0.1f);
	double open = out.rms(out.left, off + 0.2f, off + 0.45f);
	EXPECT_GT(open, 100.0);
	EXPECT_LT(behind, open * 0.01) << behind << " " << open;
}

namespace {

// frames of one length in milliseconds, from 240 fps to 7 fps: a voice starts
// at a render, up to a frame after play(), and a long frame passes the end
// of a short sound by far
class ALWaveFrameTest : public ALWaveTest, public testing::WithParamInterface<int> { };

} // namespace

/* A short sound is heard whole at every frame rate, and its zone's reverb
 * rings on for the zone's decay after the sound has stopped, and at its end
 * falls silent without a jump.
 */
TEST_P(ALWaveFrameTest, waveZoneReverbRingsOutAfterAShortSound) {
	float frame = (float)GetParam() * 0.001f;
	struct Case { const char *name; float decay; float seconds; };
	const Case cases[] = {
		{ "no zone", 0.0f, 0.5f },
		{ "4 s decay", 4.0f, 1.6f },
		{ "0.5 s decay", 0.5f, 1.2f },
	};
	for(const Case &c : cases) {
		// the long decay's shape does not depend on the frame rate: heard at 10 ms
		if(c.decay > 2.0f && GetParam() != 10) continue;
		SCOPED_TRACE(c.name);
		if(manager == nullptr) open();
		{
			std::unique_ptr<SoundReverb> zone;
			if(c.decay > 0.0f) zone = burstZone(c.decay);
			std::unique_ptr<SoundSource> s = burst();
			play(c.seconds, frame);
			// a mixer starved on a loaded machine may be playing it still
			for(int i = 0; i < 20 && s->isPlaying(); i++) play(frame, frame);
			EXPECT_TRUE(s->isStopped()) << "the sound ended by itself";
		}
		Recording out = finish();
		auto span = out.span();
		ASSERT_GE(span.first, 0) << "the burst was heard";
		float start = out.seconds(span.first), end = out.seconds(span.second);
		if(c.decay == 0.0f) {
			EXPECT_NEAR(end - start, 0.1f, 0.005f) << "the whole burst";
			EXPECT_LT(out.longestGap(), out.frequency / 1000) << "without a gap";
			continue;
		}
		// the tail a tenth of a second after the burst, and over the next second
		double tail[3];
		for(int i = 0; i < 3; i++) tail[i] = out.rms(out.left, start + 0.2f + 0.3f * i, start + 0.5f + 0.3f * i);
		std::string heard = "tail " + std::to_string(tail[0]) + " " + std::to_string(tail[1]) + " " + std::to_string(tail[2]) +
			", sound for " + std::to_string(end - start) + " s";
		if(c.decay > 2.0f) {
			EXPECT_GT(end - start, 1.1f) << "rings on; " << heard;
			EXPECT_GT(tail[2], 10.0) << heard;
			expectFourSecondDecay(tail, heard);
		} else {
			// the tail is below the last bit some 50 ms before its decay
			// is over, and a mixer catching up on a loaded machine moves
			// the end by a few more: a cut reverb lasts the burst's 0.1 s
			EXPECT_GT(end - start, 0.4f) << "rings for its decay; " << heard;
			EXPECT_LT(end - start, 1.2f) << "then falls silent; " << heard;
		}
		// into exact silence without a jump: the last 2 ms are quiet next to the tail
		double before = out.rms(out.left, start + 0.12f, start + 0.2f);
		EXPECT_GT(before, 100.0) << heard;
		if(out.seconds((long)out.left.size()) - end > 0.1f) {
			EXPECT_LT(out.rms(out.left, end - 0.002f, end + 0.001f), before * 0.02) << "no cut";
			EXPECT_LT(out.largestStep(end - 0.002f, end + 0.001f), before * 0.1) << "no click";
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Frames, ALWaveFrameTest, testing::Values(4, 10, 33, 60, 100, 143),
	[](const testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "ms"; });

/* The listener's own reverb rings on when the listener walks out of its
 * zone, for the zone's decay, and then falls silent without a jump: a 0.1 s
 * burst heard from inside the zone, the listener gone out 0.4 s later.
 */
TEST_F(ALWaveTest, waveListenerReverbRingsOutWhenTheListenerLeaves) {
	struct Case { const char *name; float decay; };
	const Case cases[] = {
		{ "4 s decay", 4.0f },
		{ "1 s decay", 1.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		if(manager == nullptr) open();
		float left = 0.0f;
		{
			std::unique_ptr<SoundReverb> zone = burstZone(c.decay);
			player->setWorldTransform(translate(vec3(0.0f, 0.0f, -8.0f)));
			auto begin = std::chrono::steady_clock::now();
			std::unique_ptr<SoundSource> s = burst();
			play(0.4f);
			player->setWorldTransform(translate(vec3(0.0f, 0.0f, 0.0f)));
			left = std::chrono::duration<float>(std::chrono::steady_clock::now() - begin).count();
			play(1.6f);
		}
		Recording out = finish();
		auto span = out.span();
		ASSERT_GE(span.first, 0) << "the burst was heard";
		float start = out.seconds(span.first), end = out.seconds(span.second);
		// the burst began with the recording's sound
		left += start;
		// the tail over the 0.3 s before the listener left, and over the 0.6 s after
		double tail[3];
		for(int i = 0; i < 3; i++) tail[i] = out.rms(out.left, left - 0.3f + 0.3f * i, left + 0.3f * i);
		std::string heard = "tail " + std::to_string(tail[0]) + " " + std::to_string(tail[1]) + " " + std::to_string(tail[2]) +
			", sound for " + std::to_string(end - start) + " s, the listener left at " + std::to_string(left - start) + " s";
		EXPECT_GT(tail[0], 100.0) << heard;
		if(c.decay > 2.0f) {
			EXPECT_GT(end - left, 1.0f) << "rings on; " << heard;
			expectFourSecondDecay(tail, heard);
		} else {
			EXPECT_GT(end - left, 0.6f) << "rings for its decay; " << heard;
			EXPECT_LT(end - left, 1.4f) << "then falls silent; " << heard;
		}
		if(out.seconds((long)out.left.size()) - end > 0.1f) {
			double before = out.rms(out.left, end - 0.3f, end - 0.2f);
			EXPECT_LT(out.rms(out.left, end - 0.002f, end + 0.001f), std::max(before * 0.1, 2.0)) << "no cut; " << heard;
			EXPECT_LT(out.largestStep(end - 0.002f, end + 0.001f), std::max(tail[0] * 0.02, 3.0)) << "no click; " << heard;
		}
	}
}

namespace {

// a device of two slots: the listener's and one for a zone
class ALWaveTwoSlotsTest : public ALWaveTest {
	protected:
		void configure() override {
			writeFile(path("alsoft.conf"), "slots = 2\n" + wave_recording::config(path("out.wav")));
			setenv("ALSOFT_CONF", path("alsoft.conf").c_str(), 1);
		}
};

} // namespace

/* A zone whose sound has stopped gives its ringing slot up to a zone with a
 * voice in it when no other slot is left: the tail fades out, it is not cut.
 */
TEST_F(ALWaveTwoSlotsTest, waveZoneSlotTakenAwayFadesOut) {
	ASSERT_EQ(renderer()->getNumEffectSlots(), 2);
	writeFile(path("silence.wav"), wav(1, 8000, 1.0f, 0.0f));
	Recording out;
	{
		std::unique_ptr<SoundReverb> zone = burstZone(4.0f);
		std::unique_ptr<SoundSource> s = burst();
		play(0.4f);
		// a silent voice in another zone, 10 m to the side
		SoundReverb other(vec3(6.0f));
		other.setWorldTransform(translate(vec3(10.0f, 0.0f, -10.0f)));
		other.setDecayTime(2.0f);
		SoundSource quiet(path("silence.wav").c_str(), 0);
		quiet.setMaxDistance(50.0f);
		quiet.setLoop(1);
		quiet.setWorldTransform(translate(vec3(10.0f, 0.0f, -10.0f)));
		quiet.play();
		play(0.3f);
		typedef void (*GetEffectf)(ALuint, ALenum, ALfloat*);
		GetEffectf get = (GetEffectf)dlalGetProcAddress("alGetEffectf");
		ASSERT_NE(get, nullptr);
		float decay = 0.0f;
		get(renderer()->getEffectID(1), 0x0006, &decay);
		EXPECT_EQ(decay, 2.0f) << "the voice's zone has the slot";
		play(0.6f);
	}
	out = finish();
	auto span = out.span();
	ASSERT_GE(span.first, 0);
	float start = out.seconds(span.first), end = out.seconds(span.second);
	double before = out.rms(out.left, start + 0.12f, start + 0.2f);
	EXPECT_GT(before, 100.0);
	EXPECT_GT(end - start, 0.3f) << "rang until the other zone took the slot";
	EXPECT_LT(end - start, 1.0f) << "then fell silent";
	EXPECT_LT(out.rms(out.left, end - 0.002f, end + 0.001f), before * 0.02) << "no cut";
	EXPECT_LT(out.largestStep(end - 0.002f, end + 0.001f), before * 0.1) << "no click";
}

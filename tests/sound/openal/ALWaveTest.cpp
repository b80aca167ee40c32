// The OpenAL back end heard through the library's wave writer (the test
// names hold "wave", so they can be picked out): stereo 16-bit
// output without dither, written to a file, then read back and measured.
// A stand-in player at the origin faces -z.

#include <math.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "sound/ALTestUtil.h"
#include "common/LogCapture.h"

#include "engine/EngineThreads.h"
#include "math/Transform.h"
#include "sound/AmbientSource.h"
#include "sound/SoundSource.h"

using namespace altest;
using test_common::logOf;

namespace {

struct Output {
	int frequency = 0;
	std::vector<short> left;
	std::vector<short> right;
	
	// root mean square of a channel between two times in seconds
	double rms(const std::vector<short> &channel, float from = 0.0f, float to = 1e9f) const {
		size_t a = (size_t)(from * frequency), b = std::min(channel.size(), (size_t)(to * frequency));
		double sum = 0.0;
		size_t n = 0;
		for(size_t i = a; i < b; i++, n++) sum += (double)channel[i] * channel[i];
		return (n) ? sqrt(sum / n) : 0.0;
	}
	bool silent() const {
		for(size_t i = 0; i < left.size(); i++) if(left[i] || right[i]) return false;
		return true;
	}
	// first and last frame that is not silent
	std::pair<long, long> span() const {
		long first = -1, last = -1;
		for(size_t i = 0; i < left.size(); i++) {
			if(left[i] == 0 && right[i] == 0) continue;
			if(first < 0) first = (long)i;
			last = (long)i;
		}
		return { first, last };
	}
	// the longest run of silent frames inside the span
	long longestGap() const {
		auto s = span();
		long run = 0, best = 0;
		for(long i = s.first; i >= 0 && i <= s.second; i++) {
			run = (left[i] == 0 && right[i] == 0) ? run + 1 : 0;
			best = std::max(best, run);
		}
		return best;
	}
};

// the RIFF chunks in order; the format chunk may be the extensible one
Output readWave(const std::string &name) {
	std::ifstream file(name, std::ios::binary);
	std::stringstream s;
	s << file.rdbuf();
	std::string b = s.str();
	Output out;
	auto u32 = [&](size_t at) { return (unsigned)(unsigned char)b[at] | ((unsigned)(unsigned char)b[at + 1] << 8) | ((unsigned)(unsigned char)b[at + 2] << 16) | ((unsigned)(unsigned char)b[at + 3] << 24); };
	if(b.size() < 12 || b.compare(0, 4, "RIFF") != 0) return out;
	size_t at = 12;
	int channels = 0;
	while(at + 8 <= b.size()) {
		std::string id = b.substr(at, 4);
		size_t size = u32(at + 4);
		if(id == "fmt ") {
			channels = (unsigned char)b[at + 10];
			out.frequency = (int)u32(at + 12);
		} else if(id == "data" && channels == 2) {
			size = std::min(size, b.size() - at - 8);
			for(size_t i = 0; i + 4 <= size; i += 4) {
				out.left.push_back((short)((unsigned char)b[at + 8 + i] | ((unsigned char)b[at + 9 + i] << 8)));
				out.right.push_back((short)((unsigned char)b[at + 10 + i] | ((unsigned char)b[at + 11 + i] << 8)));
			}
		}
		at += 8 + size + (size & 1);
	}
	return out;
}

class ALWaveTest : public ALFixture {
	protected:
		const char *driver() const override { return "wave"; }
		void configure() override {
			writeFile(path("alsoft.conf"),
				"channels = stereo\n"
				"sample-type = int16\n"
				"dither = false\n"
				"[wave]\n"
				"file = " + path("out.wav") + "\n");
			setenv("ALSOFT_CONF", path("alsoft.conf").c_str(), 1);
		}
		// renders every 10 ms for the given seconds of wall time
		void play(float seconds) {
			engine.ftime = 0.01f;
			auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds((int)(seconds * 1000.0f));
			while(std::chrono::steady_clock::now() < end) {
				render();
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
		}
		// closes the device, which completes the file, and reads it
		Output finish() {
			close();
			return readWave(path("out.wav"));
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
		Output out = finish();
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
	Output out = finish();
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
	Output out = finish();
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
	Output out = finish();
	ASSERT_GT(out.frequency, 0);
	double behind = out.rms(out.left, off - 0.4f, off - 0.1f);
	double open = out.rms(out.left, off + 0.2f, off + 0.45f);
	EXPECT_GT(open, 100.0);
	EXPECT_LT(behind, open * 0.01) << behind << " " << open;
}

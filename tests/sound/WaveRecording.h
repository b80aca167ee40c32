// What the sound library's wave writer wrote: the stereo 16-bit frames read
// back from the file, with the measures the recording tests take of them.

#ifndef VELMORA_TESTS_SOUND_WAVE_RECORDING_H
#define VELMORA_TESTS_SOUND_WAVE_RECORDING_H

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace wave_recording {

struct Recording {
	int frequency = 0;
	std::vector<short> left;
	std::vector<short> right;
	
	size_t frame(float seconds) const { return std::min(left.size(), (size_t)std::max(0.0f, seconds * frequency)); }
	float seconds(long frame) const { return (float)frame / frequency; }
	
	// root mean square of a channel between two times in seconds
	double rms(const std::vector<short> &channel, float from = 0.0f, float to = 1e9f) const {
		size_t a = frame(from), b = frame(to);
		double sum = 0.0;
		size_t n = 0;
		for(size_t i = a; i < b; i++, n++) sum += (double)channel[i] * channel[i];
		return (n) ? sqrt(sum / n) : 0.0;
	}
	// the level in dB of full scale of one frequency in both channels
	// together, between two times (Goertzel)
	double level(double pitch, float from, float to) const {
		size_t a = frame(from), b = frame(to);
		if(b <= a) return -200.0;
		double c = 2.0 * cos(2.0 * M_PI * pitch / frequency), s1 = 0.0, s2 = 0.0;
		for(size_t i = a; i < b; i++) {
			double s = 0.5 * ((double)left[i] + right[i]) + c * s1 - s2;
			s2 = s1;
			s1 = s;
		}
		double power = std::max(s1 * s1 + s2 * s2 - c * s1 * s2, 0.0);
		double amplitude = 2.0 * sqrt(power) / (double)(b - a);
		return 20.0 * log10(std::max(amplitude / 32768.0, 1e-10));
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
	// the largest change from one frame to the next in either channel,
	// between two times
	int largestStep(float from, float to) const {
		size_t a = frame(from), b = frame(to);
		int best = 0;
		for(size_t i = a; i + 1 < b; i++) {
			best = std::max(best, abs(left[i + 1] - left[i]));
			best = std::max(best, abs(right[i + 1] - right[i]));
		}
		return best;
	}
};

// the RIFF chunks in order; the format chunk may be the extensible one
inline Recording read(const std::string &name) {
	std::ifstream file(name, std::ios::binary);
	std::stringstream s;
	s << file.rdbuf();
	std::string b = s.str();
	Recording out;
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

// the writer's configuration: stereo 16-bit without dither into the file
inline std::string config(const std::string &file) {
	return "channels = stereo\nsample-type = int16\ndither = false\n[wave]\nfile = " + file + "\n";
}

} // namespace wave_recording

#endif /* VELMORA_TESTS_SOUND_WAVE_RECORDING_H */

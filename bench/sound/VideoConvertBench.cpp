/* Video frame conversion beside libyuv.
 *
 * readRGB's conversion of one 1920x1088 4:2:0 frame (the planes of a 1080p
 * Theora stream) into R, G, B bytes, against libyuv's full-range J420ToRAW,
 * which writes the same byte order. Both run on one thread. At the end the
 * milliseconds per frame are printed with libyuv's time as a ratio to the
 * engine's (above 1: the engine is faster), and the largest difference of a
 * channel between the two outputs.
 */

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#ifdef VELMORA_HAVE_LIBYUV
	#include <libyuv/convert_argb.h>
#endif

#include "sound/video/VideoConvert.h"

namespace {

const int WIDTH = 1920;
const int HEIGHT = 1088;

struct Frame {
	std::vector<unsigned char> y, u, v;
	Frame() : y(WIDTH * HEIGHT), u(WIDTH * HEIGHT / 4), v(WIDTH * HEIGHT / 4) {
		// smooth gradients with some noise, like a decoded picture
		unsigned seed = 12345;
		auto noise = [&seed]() { seed = seed * 1103515245u + 12345u; return (int)((seed >> 16) & 7); };
		for(int j = 0; j < HEIGHT; j++) for(int i = 0; i < WIDTH; i++) y[j * WIDTH + i] = (unsigned char)((i + j) / 12 + noise());
		for(int j = 0; j < HEIGHT / 2; j++) {
			for(int i = 0; i < WIDTH / 2; i++) {
				u[j * WIDTH / 2 + i] = (unsigned char)(i * 255 / (WIDTH / 2) + noise());
				v[j * WIDTH / 2 + i] = (unsigned char)(255 - j * 255 / (HEIGHT / 2) + noise());
			}
		}
	}
	VideoPlanes planes() const {
		VideoPlanes p = { y.data(), u.data(), v.data(), WIDTH, WIDTH / 2, WIDTH, HEIGHT, 1, 1, 0, 0, 0 };
		return p;
	}
};

const Frame &frame() {
	static const Frame f;
	return f;
}

void BM_Velmora(benchmark::State &state) {
	std::vector<unsigned char> out(WIDTH * HEIGHT * 3);
	VideoPlanes planes = frame().planes();
	for(auto _ : state) {
		video_convert_rgb(planes, out.data());
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Velmora)->Name("RGB1920x1088/Velmora")->Unit(benchmark::kMillisecond);

#ifdef VELMORA_HAVE_LIBYUV
void BM_Libyuv(benchmark::State &state) {
	std::vector<unsigned char> out(WIDTH * HEIGHT * 3);
	const Frame &f = frame();
	for(auto _ : state) {
		libyuv::J420ToRAW(f.y.data(), WIDTH, f.u.data(), WIDTH / 2, f.v.data(), WIDTH / 2, out.data(), WIDTH * 3, WIDTH, HEIGHT);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Libyuv)->Name("RGB1920x1088/libyuv")->Unit(benchmark::kMillisecond);

int largestDifference() {
	const Frame &f = frame();
	std::vector<unsigned char> ours(WIDTH * HEIGHT * 3), theirs(WIDTH * HEIGHT * 3);
	video_convert_rgb(f.planes(), ours.data());
	libyuv::J420ToRAW(f.y.data(), WIDTH, f.u.data(), WIDTH / 2, f.v.data(), WIDTH / 2, theirs.data(), WIDTH * 3, WIDTH, HEIGHT);
	int largest = 0;
	for(size_t i = 0; i < ours.size(); i++) {
		int d = abs((int)ours[i] - (int)theirs[i]);
		if(d > largest) largest = d;
	}
	return largest;
}
#endif

class RatioReporter : public benchmark::ConsoleReporter {
	public:
		void ReportRuns(const std::vector<Run> &runs) override {
			ConsoleReporter::ReportRuns(runs);
			for(const Run &run : runs) {
				if(run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
				std::string name = run.benchmark_name();
				size_t suffix = name.find("/min_time:");
				if(suffix != std::string::npos) name.resize(suffix);
				ms[name] = run.real_accumulated_time * 1e3 / (double)run.iterations;
			}
		}
		std::map<std::string, double> ms;
};

}

/*
 */
int main(int argc, char **argv) {
	benchmark::Initialize(&argc, argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	
	auto own = reporter.ms.find("RGB1920x1088/Velmora");
	auto peer = reporter.ms.find("RGB1920x1088/libyuv");
	printf("\n%-24s %12s %12s %16s\n", "operation", "Velmora ms", "libyuv ms", "libyuv/Velmora");
	if(own != reporter.ms.end()) {
		if(peer != reporter.ms.end()) printf("%-24s %12.3f %12.3f %16.2f\n", "readRGB 1920x1088", own->second, peer->second, peer->second / own->second);
		else printf("%-24s %12.3f %12s %16s\n", "readRGB 1920x1088", own->second, "-", "-");
	}
#ifdef VELMORA_HAVE_LIBYUV
	printf("largest channel difference from libyuv: %d\n", largestDifference());
#endif
	benchmark::Shutdown();
	return 0;
}

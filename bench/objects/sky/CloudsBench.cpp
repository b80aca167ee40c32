// The cloud automaton at the sky's size (128 x 128 x 16, 64 layers): phases 0
// to 5 alone and the mean update call, in microseconds per phase. No packaged peer exists.

#include <benchmark/benchmark.h>

#include "objects/sky/Clouds.h"

namespace {

// grown for a while, so the phases see a sky with clouds in it
Clouds &grown() {
	static Clouds *clouds = nullptr;
	if(clouds == nullptr) {
		clouds = new Clouds();
		clouds->setSeed(3);
		clouds->create(128,128,16,64);
		clouds->setHumidity(0.6f);
		clouds->setTransition(0.05f);
		clouds->setExtinction(0.05f);
		for(int i = 0; i < 7 * 80; i++) clouds->update(0.02f);
	}
	return *clouds;
}

void BM_CloudsPhase(benchmark::State &state) {
	Clouds &clouds = grown();
	int phase = (int)state.range(0);
	for(auto _ : state) {
		switch(phase) {
			case 0: clouds.randomization(); break;
			case 1: clouds.subtraction(); break;
			case 2: clouds.simulation(); break;
			// a subtraction after each addition keeps the sums in range
			case 3: clouds.addition(); state.PauseTiming(); clouds.subtraction(); state.ResumeTiming(); break;
			case 4: clouds.extraction(); break;
			case 5: clouds.illumination(); break;
		}
	}
}

// the last phase only counts the step: measured as the mean update call
void BM_CloudsUpdate(benchmark::State &state) {
	Clouds &clouds = grown();
	for(auto _ : state) clouds.update(0.02f);
}

} // namespace

BENCHMARK(BM_CloudsPhase)->DenseRange(0,5)->ArgName("phase")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CloudsUpdate)->Iterations(7 * 40)->Unit(benchmark::kMicrosecond);

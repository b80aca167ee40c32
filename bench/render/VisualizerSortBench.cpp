// The triangle sort of the debug visualizer: the engine's quick_sort with the
// visualizer's order beside std::sort and pdqsort, on 10^5 triangles whose
// keys are random, already sorted or all equal. Every round sorts a fresh copy
// of the same input, the copy timed alike for all three.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#if __has_include(<boost/sort/pdqsort/pdqsort.hpp>)
#include <boost/sort/pdqsort/pdqsort.hpp>
#define VELMORA_HAVE_PDQSORT 1
#endif

#include "math/Sort.h"
#include "render/renderer/Visualizer.h"

namespace {

enum { RANDOM = 0, SORTED, EQUAL };

const int num_triangles = 100000;

std::vector<Visualizer::Triangle> make_triangles(int keys) {
	std::mt19937 random(1234);
	std::uniform_real_distribution<float> distance(0.0f, 1000.0f);
	std::vector<Visualizer::Triangle> ret(num_triangles);
	for(int i = 0; i < num_triangles; i++) {
		Visualizer::Triangle &t = ret[i];
		t.p0 = vec3((float)i,0.0f,0.0f);
		t.p1 = vec3(0.0f,(float)i,0.0f);
		t.p2 = vec3(0.0f,0.0f,(float)i);
		t.color[0] = t.color[1] = t.color[2] = t.color[3] = 255;
		if(keys == RANDOM) t.distance = distance(random);
		else if(keys == SORTED) t.distance = (float)(num_triangles - i);
		else t.distance = 5.0f;
	}
	return ret;
}

// the order as the standard sorts take it
struct StdCompare {
	bool operator()(const Visualizer::Triangle &t0,const Visualizer::Triangle &t1) const {
		return VisualizerDistanceCompare()(t0,t1) != 0;
	}
};

void BM_QuickSort(benchmark::State &state) {
	const std::vector<Visualizer::Triangle> source = make_triangles((int)state.range(0));
	std::vector<Visualizer::Triangle> data;
	for(auto _ : state) {
		data = source;
		quick_sort(data.data(),(int)data.size(),VisualizerDistanceCompare());
		benchmark::DoNotOptimize(data.data());
	}
	state.SetItemsProcessed(state.iterations() * num_triangles);
}

void BM_StdSort(benchmark::State &state) {
	const std::vector<Visualizer::Triangle> source = make_triangles((int)state.range(0));
	std::vector<Visualizer::Triangle> data;
	for(auto _ : state) {
		data = source;
		std::sort(data.begin(),data.end(),StdCompare());
		benchmark::DoNotOptimize(data.data());
	}
	state.SetItemsProcessed(state.iterations() * num_triangles);
}

#ifdef VELMORA_HAVE_PDQSORT
void BM_PdqSort(benchmark::State &state) {
	const std::vector<Visualizer::Triangle> source = make_triangles((int)state.range(0));
	std::vector<Visualizer::Triangle> data;
	for(auto _ : state) {
		data = source;
		boost::sort::pdqsort(data.begin(),data.end(),StdCompare());
		benchmark::DoNotOptimize(data.data());
	}
	state.SetItemsProcessed(state.iterations() * num_triangles);
}
#endif

// argument: 0 random keys, 1 sorted keys, 2 all keys equal
BENCHMARK(BM_QuickSort)->Arg(RANDOM)->Arg(SORTED)->Arg(EQUAL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSort)->Arg(RANDOM)->Arg(SORTED)->Arg(EQUAL)->Unit(benchmark::kMicrosecond);
#ifdef VELMORA_HAVE_PDQSORT
BENCHMARK(BM_PdqSort)->Arg(RANDOM)->Arg(SORTED)->Arg(EQUAL)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

BENCHMARK_MAIN();

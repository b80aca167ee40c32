// String formatting of floats: the engine's formatter, which runs each float
// conversion of the C library in the C locale so that a host's locale never
// turns the point into a comma, beside the bare C library call.
//
// Workloads, each a vec3 and a scalar as the XML writers format them:
//   Snprintf        the C library's snprintf in the process's locale
//   NumberLocale    the same call inside a NumberLocale
//   Format          String::format, the engine's formatter, which switches
//                   once per call at the first float
//   FormatInts      String::format of four integers, which never switches

#include <benchmark/benchmark.h>

#include <stdio.h>

#include "base/NumberLocale.h"
#include "base/String.h"

namespace {

const double string_bench_values[] = { 0.1, -1.25, 1250.5, 3.14159265, 1e-7, 2.5e6, 0.0, 42.0 };
const int string_bench_count = sizeof(string_bench_values) / sizeof(string_bench_values[0]);

// four numbers a call
void string_bench_items(benchmark::State &state) {
	state.SetItemsProcessed(state.iterations() * 4);
}

void BM_FloatText_Snprintf(benchmark::State &state) {
	char text[256];
	int i = 0;
	for(auto _ : state) {
		const double *v = &string_bench_values[i++ % (string_bench_count - 3)];
		snprintf(text, sizeof(text), "%g %g %g %g", v[0], v[1], v[2], v[3]);
		benchmark::DoNotOptimize(text);
	}
	string_bench_items(state);
}

void BM_FloatText_NumberLocale(benchmark::State &state) {
	char text[256];
	int i = 0;
	for(auto _ : state) {
		const double *v = &string_bench_values[i++ % (string_bench_count - 3)];
		NumberLocale::snprintf(text, sizeof(text), "%g %g %g %g", v[0], v[1], v[2], v[3]);
		benchmark::DoNotOptimize(text);
	}
	string_bench_items(state);
}

void BM_FloatText_Format(benchmark::State &state) {
	int i = 0;
	for(auto _ : state) {
		const double *v = &string_bench_values[i++ % (string_bench_count - 3)];
		StringStack text = String::format("%g %g %g %g", v[0], v[1], v[2], v[3]);
		benchmark::DoNotOptimize(text.get());
	}
	string_bench_items(state);
}

void BM_FloatText_FormatInts(benchmark::State &state) {
	int i = 0;
	for(auto _ : state) {
		int v = i++;
		StringStack text = String::format("%d %d %d %d", v, v + 1, -v, v * 7);
		benchmark::DoNotOptimize(text.get());
	}
	string_bench_items(state);
}

BENCHMARK(BM_FloatText_Snprintf)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FloatText_NumberLocale)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FloatText_Format)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FloatText_FormatInts)->Unit(benchmark::kNanosecond);

} // namespace

/* mat4 products, inverses and vector transforms against GLM in one run.
 *
 * Every iteration performs one million operations over arrays of 1000
 * inputs; at the end the time of each engine form is printed as a ratio to
 * the same operation in GLM (below 1: the engine is faster).
 */

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "math/MathLib.h"

// The product is the million operations per iteration, so a time in milliseconds reads directly as
// nanoseconds per operation: 2 ms means 2 ns. Several benchmarks index the matrices by pass, so
// passes must not exceed count.
static const int count = 1000;
static const int passes = 1000;

// Every input is stored twice, once in the engine's types and once in GLM's, with equal values at
// equal indices. The fixed seed repeats them in each run.
struct Inputs {
	Inputs() {
		std::mt19937 engine(7);
		std::uniform_real_distribution<float> uniform(-1.0f,1.0f);
		for(int i = 0; i < count; i++) {
			quat q(vec3(uniform(engine),uniform(engine),uniform(engine)),uniform(engine) * 180.0f);
			// A rotation, an offset of up to 10 on each axis and an even scale between 0.5 and
			// 2.5.
			mat4 m = translate(vec3(uniform(engine),uniform(engine),uniform(engine)) * 10.0f) * mat4(q) * scale(vec3(1.5f + uniform(engine)));
			// Gives the last row small non-zero terms in place of (0, 0, 0, 1), so the matrices
			// are not affine and the inverse has to handle the general case.
			m.setRow(3,vec4(uniform(engine) * 0.1f,uniform(engine) * 0.1f,uniform(engine) * 0.1f,1.0f));
			matrices.push_back(m);
			// Takes over the sixteen floats as they lie in memory, after the last row has been
			// set.
			glm_matrices.push_back(glm::make_mat4(m.mat));
			vec4 v(uniform(engine),uniform(engine),uniform(engine),1.0f);
			vectors.push_back(v);
			glm_vectors.push_back(glm::vec4(v.x,v.y,v.z,v.w));
			// The same coordinates without w. Since w is 1 in the four-component form, the point
			// and vec4 benchmarks work on the same positions.
			vectors3.push_back(vec3(v.x,v.y,v.z));
			glm_vectors3.push_back(glm::vec3(v.x,v.y,v.z));
		}
	}
	std::vector<mat4> matrices;
	std::vector<glm::mat4> glm_matrices;
	std::vector<vec4> vectors;
	std::vector<glm::vec4> glm_vectors;
	std::vector<vec3> vectors3;
	std::vector<glm::vec3> glm_vectors3;
};

// Built on the first call, before the timed loop of whichever benchmark runs first, then shared
// read-only.
static const Inputs &inputs() {
	static const Inputs data;
	return data;
}

/*
 */
static void Mat4Multiply_Velmora(benchmark::State &state) {
	const Inputs &in = inputs();
	std::vector<mat4> out(count);
	for(auto _ : state) {
		for(int p = 0; p < passes; p++) {
			// One right-hand matrix is held for a whole pass while the left-hand one changes, so
			// all pairs of the thousand matrices are multiplied once per iteration.
			const mat4 &b = in.matrices[p];
			for(int i = 0; i < count; i++) mul(out[i],in.matrices[i],b);
			// The next pass overwrites the same output array; this barrier keeps the compiler from
			// treating the earlier stores as dead.
			benchmark::ClobberMemory();
		}
	}
	benchmark::DoNotOptimize(out.data());
	state.SetItemsProcessed(state.iterations() * count * passes);
}

static void Mat4Multiply_GLM(benchmark::State &state) {
	const Inputs &in = inputs();
	std::vector<glm::mat4> out(count);
	for(auto _ : state) {
		for(int p = 0; p < passes; p++) {
			const glm::mat4 &b = in.glm_matrices[p];
			// The operand order matches the engine's side: the varying matrix on the left, the one
			// held for the pass on the right.
			for(int i = 0; i < count; i++) out[i] = in.glm_matrices[i] * b;
			benchmark::ClobberMemory();
		}
	}
	benchmark::DoNotOptimize(out.data());
	state.SetItemsProcessed(state.iterations() * count * passes);
}

static void Mat4Inverse_Velmora(benchmark::State &state) {
	const Inputs &in = inputs();
	std::vector<mat4> out(count);
	for(auto _ : state) {
		for(int p = 0; p < passes; p++) {
			// An inverse has a single input, so the pass number is not used and each pass repeats
			// the same thousand matrices.
			for(int i = 0; i < count; i++) inverse(out[i],in.matrices[i]);
			benchmark::ClobberMemory();
		}
	}
	benchmark::DoNotOptimize(out.data());
	state.SetItemsProcessed(state.iterations() * count * passes);
}

static void Mat4Inverse_GLM(benchmark::State &state) {
	const Inputs &in = inputs();
	std::vector<glm::mat4> out(count);
	for(auto _ : state) {
		for(int p = 0; p < passes; p++) {
			for(int i = 0; i < count; i++) out[i] = glm::inverse(in.glm_matrices[i]);
			benchmark::ClobberMemory();
		}
	}
	benchmark::DoNotOptimize(out.data());
	state.SetItemsProcessed(state.iterations() * count * passes);
}

static void Mat4TransformVec4_Velmora(benchmark::State &state) {
	const Inputs &in = inputs();
	std::vector<vec4> out(count);
	for(auto _ : state) {
		for(int p = 0; p < passes; p++) {
			// One matrix is applied to all the vectors before the next is taken, the usual pattern
			// of transforming a batch by a single matrix.
			const mat4 &m = in.matrices[p];
			for(int i = 0; i < count; i++) mul(out[i],m,in.vectors[i]);
			benchmark::ClobberMemory();
		}
	}
	benchmark::DoNotOptimize(out.data());
	state.SetItemsProcessed(state.iterations() * count * passes);
}

static void Mat4TransformVec4_GLM(benchmark::State &state) {
	const Inputs &in = inputs();
	std::vector<glm::vec4> out(count);
	for(auto _ : state) {
		for(int p = 0; p < passes; p++) {
			const glm::mat4 &m = in.glm_matrices[p];
			for(int i = 0; i < count; i++) out[i] = m * in.glm_vectors[i];
			benchmark::ClobberMemory();
		}
	}
	benchmark::DoNotOptimize(out.data());
	state.SetItemsProcessed(state.iterations() * count * passes);
}

// points: (x, y, z, 1) without the division by w
static void Mat4TransformPoint_Velmora(benchmark::State &state) {
	const Inputs &in = inputs();
	std::vector<vec3> out(count);
	for(auto _ : state) {
		for(int p = 0; p < passes; p++) {
			const mat4 &m = in.matrices[p];
			// Called with vec3 arguments, this takes a different overload of mul than the vec4
			// benchmark does.
			for(int i = 0; i < count; i++) mul(out[i],m,in.vectors3[i]);
			benchmark::ClobberMemory();
		}
	}
	benchmark::DoNotOptimize(out.data());
	state.SetItemsProcessed(state.iterations() * count * passes);
}

static void Mat4TransformPoint_GLM(benchmark::State &state) {
	const Inputs &in = inputs();
	std::vector<glm::vec3> out(count);
	for(auto _ : state) {
		for(int p = 0; p < passes; p++) {
			const glm::mat4 &m = in.glm_matrices[p];
			// GLM has no product of a mat4 and a vec3, so the point is widened with w = 1 and the
			// w of the result is dropped, not divided by.
			for(int i = 0; i < count; i++) out[i] = glm::vec3(m * glm::vec4(in.glm_vectors3[i],1.0f));
			benchmark::ClobberMemory();
		}
	}
	benchmark::DoNotOptimize(out.data());
	state.SetItemsProcessed(state.iterations() * count * passes);
}

// The endings _Velmora and _GLM pair the results in printRatios, so a new operation needs both
// names with the same beginning to get a row.
BENCHMARK(Mat4Multiply_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(Mat4Multiply_GLM)->Unit(benchmark::kMillisecond);
BENCHMARK(Mat4Inverse_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(Mat4Inverse_GLM)->Unit(benchmark::kMillisecond);
BENCHMARK(Mat4TransformVec4_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(Mat4TransformVec4_GLM)->Unit(benchmark::kMillisecond);
BENCHMARK(Mat4TransformPoint_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(Mat4TransformPoint_GLM)->Unit(benchmark::kMillisecond);

/* Keeps the time of every run so that the pairs can be set side by side.
 */
class RatioReporter : public benchmark::ConsoleReporter {
	public:
		void ReportRuns(const std::vector<Run> &runs) override {
			ConsoleReporter::ReportRuns(runs);
			for(const Run &run : runs) {
				// Means and other aggregates of repeated runs are left out; with repetitions the
				// last run of a name is kept.
				if(run.run_type != Run::RT_Iteration) continue;
				// The adjusted time is per iteration and in the benchmark's own unit. All
				// benchmarks here use milliseconds, which the column titles rely on.
				times[run.benchmark_name()] = run.GetAdjustedRealTime();
			}
		}
		void printRatios() const {
			std::printf("\n%-24s %14s %14s %10s\n","operation (1e6 per run)","Velmora ms","GLM ms","ratio");
			// The map is sorted by name, so the rows come in alphabetical order and not in the
			// order of registration.
			for(const auto &entry : times) {
				const std::string &name = entry.first;
				// For "Mat4Inverse_Velmora" the split is at 11, and the partner looked up is
				// "Mat4Inverse_GLM". GLM's own entries do not contain the ending and are passed
				// over.
				size_t split = name.rfind("_Velmora");
				if(split == std::string::npos) continue;
				auto peer = times.find(name.substr(0,split) + "_GLM");
				// A command-line filter may have run only one side; such an operation gets no row.
				if(peer == times.end()) continue;
				// This is a ratio of times, not speeds: 2 ms against 4 ms prints 0.50.
				std::printf("%-24s %14.3f %14.3f %10.2f\n",name.substr(0,split).c_str(),entry.second,peer->second,entry.second / peer->second);
			}
		}
	private:
		std::map<std::string,double> times;
};

int main(int argc,char **argv) {
	benchmark::Initialize(&argc,argv);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	// Must follow the run, since the reporter collects its times while the benchmarks are being
	// reported.
	reporter.printRatios();
	benchmark::Shutdown();
	return 0;
}

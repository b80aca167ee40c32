/* The batch kernels over one million vertices: the generic kernel, the SSE
 * and SSE3 kernels, and plain loops built with -O3 -march=native
 * (SimdNativeLoops.cpp), all in one run.
 *
 * Each benchmark keeps its own time per iteration; when the program ends the
 * table of times and ratios is printed (below 1: faster than the generic
 * kernel, or than the native loop).
 */

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "math/MathLib.h"
#include "math/SimdGeneric.h"
#include "math/SimdSSE.h"
#include "math/SimdSSE3.h"

// Measures four vertex operations (transform, normalize, skin, min/max) on one shared set of
// seeded inputs. A benchmark fetches the inputs, picks a kernel by its argument or calls a native
// loop, and passes the work as a lambda to simd_run, which times it and records the mean in
// simd_times. The table is printed from that object's destructor. Transform, normalize and skin
// write to the same output buffer, so a benchmark that reads it must fill it first.
struct alignas(16) NativeVec { float x, y, z, w; };

// The definitions are built in another source file with its own copy of NativeVec, so a change to
// the struct or to a signature must be made in both places.
void nativeTransform(NativeVec *ret,const float *m,const NativeVec *src,int num);
void nativeNormalize(NativeVec *src,int num);
void nativeSkin(NativeVec *ret,const float *const *matrices,const int *bones,const float *weights,const NativeVec *src,int num);
void nativeMinMax(NativeVec &min,NativeVec &max,const NativeVec *src,int num);

static const int vertices = 1000000;
static const int bones = 64;

// Equal size means equal stride: element i lies at byte 16 * i through either type, which the
// reinterpret_casts below depend on.
static_assert(sizeof(NativeVec) == sizeof(vec3),"the native loops read the same vertices");

struct SimdInputs {
	// The vectors get their full size here because the loops below write by index. The fixed seed
	// gives all kernels of a run the same data.
	SimdInputs() : positions(vertices), output(vertices), palette(bones), indices(vertices * 4), weights(vertices * 4) {
		std::mt19937 engine(11);
		std::uniform_real_distribution<float> uniform(-1.0f,1.0f);
		for(vec3 &p : positions) p = vec3(uniform(engine),uniform(engine),uniform(engine)) * 10.0f;
		for(mat4 &m : palette) m = translate(vec3(uniform(engine),uniform(engine),uniform(engine))) * rotate(vec3(uniform(engine),uniform(engine),1.0f),uniform(engine) * 180.0f);
		// Both pointer tables refer to elements inside palette, so palette must not be resized
		// after this, nor this struct copied.
		for(const mat4 &m : palette) pointers.push_back(&m);
		for(const mat4 &m : palette) native_pointers.push_back(m.mat);
		// Both bounds are inclusive, hence bones - 1: indices run from 0 to 63.
		std::uniform_int_distribution<int> bone(0,bones - 1);
		for(int i = 0; i < vertices; i++) {
			// Adding 1 moves the draws from [-1, 1) to [0, 2), so no weight is negative.
			float w[4] = { uniform(engine) + 1.0f, uniform(engine) + 1.0f, uniform(engine) + 1.0f, uniform(engine) + 1.0f };
			float sum = w[0] + w[1] + w[2] + w[3];
			for(int j = 0; j < 4; j++) {
				indices[i * 4 + j] = bone(engine);
				// Dividing by the sum makes the four weights add up to 1: 0.5, 1.5, 1, 1 have the
				// sum 4 and become 0.125, 0.375, 0.25, 0.25.
				weights[i * 4 + j] = w[j] / sum;
			}
		}
		transform = translate(1.0f,2.0f,3.0f) * rotate(vec3(1.0f,1.0f,0.0f),30.0f) * scale(2.0f,2.0f,2.0f);
	}
	std::vector<vec3> positions;
	std::vector<vec3> output;
	std::vector<mat4> palette;
	std::vector<const mat4*> pointers;
	std::vector<const float*> native_pointers;
	std::vector<int> indices;
	std::vector<float> weights;
	mat4 transform;
};

// Built on the first call and then shared. Benchmarks call this before simd_run, so the
// construction is not timed.
static SimdInputs &simd_inputs() {
	static SimdInputs data;
	return data;
}

static const SimdGeneric generic_kernel;
static const SimdSSE sse_kernel;
static const SimdSSE3 sse3_kernel;

/* Milliseconds per iteration of each operation and kernel; printed as a table
 * when the program ends.
 */
class SimdTimes {
	public:
		~SimdTimes() {
			if(times.empty()) return;
			// These are lookup keys as well as columns: they must equal the strings that name()
			// returns and the "Native" literal, or the column shows only dashes.
			const char *kernels[] = { "Generic", "SSE", "SSE3", "Native" };
			std::printf("\n%-28s %10s %10s %10s %10s %12s %12s\n","kernel (1e6 vertices)","Generic ms","SSE ms","SSE3 ms","Native ms","SSE/Generic","SSE/Native");
			// The map is sorted by key, so rows come out in alphabetical order, not in the order
			// the benchmarks ran.
			for(const auto &op : times) {
				const std::map<std::string,double> &t = op.second;
				std::printf("%-28s",op.first.c_str());
				for(const char *k : kernels) {
					auto it = t.find(k);
					if(it == t.end()) std::printf(" %10s","-");
					else std::printf(" %10.3f",it->second);
				}
				auto generic = t.find("Generic"),sse = t.find("SSE"),native = t.find("Native");
				// With SSE at 2 ms and Generic at 5 ms this prints 0.40. A filtered run may lack
				// either time, and then a dash is printed.
				if(sse != t.end() && generic != t.end()) std::printf(" %12.2f",sse->second / generic->second);
				else std::printf(" %12s","-");
				if(sse != t.end() && native != t.end()) std::printf(" %12.2f",sse->second / native->second);
				else std::printf(" %12s","-");
				std::printf("\n");
			}
		}
		void record(const std::string &op,const std::string &kernel,double ms) { times[op][kernel] = ms; }
	private:
		std::map<std::string,std::map<std::string,double>> times;
};

static SimdTimes simd_times;

/* Times the iterations of one run itself; the last run, the measured one,
 * stays in the table.
 */
template <class Body> static void simd_run(benchmark::State &state,const char *op,const char *kernel,Body body) {
	auto start = std::chrono::steady_clock::now();
	for(auto _ : state) {
		body();
		// Makes the compiler treat memory as read and changed here, so the writes to the output
		// buffer can't be dropped or merged across iterations.
		benchmark::ClobberMemory();
	}
	auto end = std::chrono::steady_clock::now();
	// The mean over the loop: 50 iterations in 125 ms record 2.5. The check avoids a division by
	// zero.
	if(state.iterations() > 0) simd_times.record(op,kernel,std::chrono::duration<double,std::milli>(end - start).count() / (double)state.iterations());
	state.SetItemsProcessed(state.iterations() * vertices);
}

// The index comes from the Arg values at the bottom and must be 0, 1 or 2. The caller gets a
// pointer to a static object and must not delete it.
static const SimdGeneric *kernel_of(int index) {
	const SimdGeneric *kernels[] = { &generic_kernel, &sse_kernel, &sse3_kernel };
	return kernels[index];
}

/*
 */
static void SimdTransform(benchmark::State &state) {
	SimdInputs &in = simd_inputs();
	const SimdGeneric *k = kernel_of((int)state.range(0));
	simd_run(state,"transform (mulMat4Vec3)",k->name(),[&] {
		k->mulMat4Vec3(in.output.data(),sizeof(vec3),in.transform,in.positions.data(),sizeof(vec3),vertices);
	});
}

static void SimdTransform_Native(benchmark::State &state) {
	SimdInputs &in = simd_inputs();
	simd_run(state,"transform (mulMat4Vec3)","Native",[&] {
		nativeTransform(reinterpret_cast<NativeVec*>(in.output.data()),in.transform.mat,reinterpret_cast<const NativeVec*>(in.positions.data()),vertices);
	});
}

/* In place: after the first pass the vectors are of unit length, which costs
 * every kernel the same as any other length.
 */
static void SimdNormalize(benchmark::State &state) {
	SimdInputs &in = simd_inputs();
	const SimdGeneric *k = kernel_of((int)state.range(0));
	// Other benchmarks leave their results in output, so the original positions are restored
	// first, outside the timed part.
	std::copy(in.positions.begin(),in.positions.end(),in.output.begin());
	simd_run(state,"normalize (normalizeVec3)",k->name(),[&] {
		k->normalizeVec3(in.output.data(),sizeof(vec3),vertices);
	});
}

static void SimdNormalize_Native(benchmark::State &state) {
	SimdInputs &in = simd_inputs();
	std::copy(in.positions.begin(),in.positions.end(),in.output.begin());
	simd_run(state,"normalize (normalizeVec3)","Native",[&] {
		nativeNormalize(reinterpret_cast<NativeVec*>(in.output.data()),vertices);
	});
}

/* Four bones per vertex, one kernel call per vertex as a skinned mesh does.
 */
static void SimdSkin(benchmark::State &state) {
	SimdInputs &in = simd_inputs();
	const SimdGeneric *k = kernel_of((int)state.range(0));
	simd_run(state,"skin (skinningMat4, 4 bones)",k->name(),[&] {
		const mat4 *matrices[4];
		for(int i = 0; i < vertices; i++) {
			// Vertex i owns entries i * 4 to i * 4 + 3. The kernel takes a compact array of four
			// matrix pointers, so gathering them is part of the measured time; nativeSkin does its
			// own palette lookup.
			const int *b = &in.indices[i * 4];
			matrices[0] = in.pointers[b[0]];
			matrices[1] = in.pointers[b[1]];
			matrices[2] = in.pointers[b[2]];
			matrices[3] = in.pointers[b[3]];
			k->skinningMat4(in.output[i],matrices,&in.weights[i * 4],4,in.positions[i]);
		}
	});
}

static void SimdSkin_Native(benchmark::State &state) {
	SimdInputs &in = simd_inputs();
	simd_run(state,"skin (skinningMat4, 4 bones)","Native",[&] {
		nativeSkin(reinterpret_cast<NativeVec*>(in.output.data()),in.native_pointers.data(),in.indices.data(),in.weights.data(),reinterpret_cast<const NativeVec*>(in.positions.data()),vertices);
	});
}

static void SimdMinMax(benchmark::State &state) {
	SimdInputs &in = simd_inputs();
	const SimdGeneric *k = kernel_of((int)state.range(0));
	vec3 min,max;
	simd_run(state,"min/max (minMaxVec3)",k->name(),[&] {
		k->minMaxVec3(min,max,in.positions.data(),sizeof(vec3),vertices);
		// Nothing reads the results, so without these two calls the compiler could discard the
		// work.
		benchmark::DoNotOptimize(min);
		benchmark::DoNotOptimize(max);
	});
}

static void SimdMinMax_Native(benchmark::State &state) {
	SimdInputs &in = simd_inputs();
	NativeVec min,max;
	simd_run(state,"min/max (minMaxVec3)","Native",[&] {
		nativeMinMax(min,max,reinterpret_cast<const NativeVec*>(in.positions.data()),vertices);
		benchmark::DoNotOptimize(min);
		benchmark::DoNotOptimize(max);
	});
}

// 0 generic, 1 SSE, 2 SSE3 (where SSE3 has a kernel of its own)
BENCHMARK(SimdTransform)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdTransform_Native)->Unit(benchmark::kMillisecond);
// Only this operation is registered with Arg(2), so the other rows show a dash under SSE3.
BENCHMARK(SimdNormalize)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdNormalize_Native)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdSkin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdSkin_Native)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdMinMax)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdMinMax_Native)->Unit(benchmark::kMillisecond);

/* The bounds' transforms as the spatial trees use them when they file a
 * node: a sphere and a box by the node's world matrix, the box clipped to
 * the sphere, and the sphere of a box. The lane forms run beside their plain
 * twins; every iteration performs one million operations.
 */

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/MathLib.h"

// Count times passes gives the one million operations per iteration. The pass number also indexes
// the matrices, so passes must not exceed count.
static const int boundBench_count = 1000;
static const int boundBench_passes = 1000;

// The fixed seed gives both forms of each operation the same data in every run.
struct BoundBenchInputs {
	BoundBenchInputs() {
		std::mt19937 engine(11);
		std::uniform_real_distribution<float> uniform(-1.0f,1.0f);
		for(int i = 0; i < boundBench_count; i++) {
			quat q(vec3(uniform(engine),uniform(engine),uniform(engine)),uniform(engine) * 180.0f);
			// The scale is the same on all axes and lies between 0.5 and 2.5, so no matrix
			// collapses or mirrors its input.
			matrices.push_back(translate(vec3(uniform(engine),uniform(engine),uniform(engine)) * 100.0f) * mat4(q) * scale(vec3(1.5f + uniform(engine))));
			vec3 c(uniform(engine) * 10.0f,uniform(engine) * 10.0f,uniform(engine) * 10.0f);
			// The half sizes lie between 0.5 and 1.5. Being positive, they keep each box's minimum
			// below its maximum.
			vec3 h(1.0f + uniform(engine) * 0.5f,1.0f + uniform(engine) * 0.5f,1.0f + uniform(engine) * 0.5f);
			boxes.push_back(BoundBox(c - h,c + h));
			spheres.push_back(BoundSphere(boxes.back()));
		}
	}
	std::vector<mat4> matrices;
	std::vector<BoundBox> boxes;
	std::vector<BoundSphere> spheres;
};

// Constructed on the first call and shared by all the benchmarks, which fetch it before their
// timed loops.
static const BoundBenchInputs &boundBench_inputs() {
	static const BoundBenchInputs data;
	return data;
}

// The method under test is a template argument, so it is fixed at compile time and both forms run
// through an identical loop.
template <void (BoundSphere::*transform)(const mat4&)>
static void boundBench_sphere(benchmark::State &state) {
	const BoundBenchInputs &in = boundBench_inputs();
	std::vector<BoundSphere> out(boundBench_count);
	for(auto _ : state) {
		for(int p = 0; p < boundBench_passes; p++) {
			const mat4 &m = in.matrices[p];
			for(int i = 0; i < boundBench_count; i++) {
				// Each transform starts from the original sphere. Without this copy the passes
				// would pile up on one another and the values would drift away over a thousand
				// matrices.
				out[i] = in.spheres[i];
				(out[i].*transform)(m);
			}
			// Makes the compiler assume that memory is observed here, so that it does not drop the
			// stores of a pass the next one overwrites.
			benchmark::ClobberMemory();
		}
	}
	benchmark::DoNotOptimize(out.data());
	state.SetItemsProcessed(state.iterations() * boundBench_count * boundBench_passes);
}

template <void (BoundBox::*clip)(const BoundSphere&)>
static void boundBench_box(benchmark::State &state) {
	const BoundBenchInputs &in = boundBench_inputs();
	std::vector<BoundBox> out(boundBench_count);
	for(auto _ : state) {
		for(int p = 0; p < boundBench_passes; p++) {
			const mat4 &m = in.matrices[p];
			for(int i = 0; i < boundBench_count; i++) {
				// The copy and setTransform are the same for both variants, so a difference
				// between their times comes from the clip alone, though both times include the
				// shared part.
				out[i] = in.boxes[i];
				out[i].setTransform(m);
				(out[i].*clip)(in.spheres[i]);
			}
			benchmark::ClobberMemory();
		}
	}
	benchmark::DoNotOptimize(out.data());
	state.SetItemsProcessed(state.iterations() * boundBench_count * boundBench_passes);
}

template <void (BoundSphere::*set)(const BoundBox&)>
static void boundBench_sphereOfBox(benchmark::State &state) {
	const BoundBenchInputs &in = boundBench_inputs();
	std::vector<BoundSphere> out(boundBench_count);
	for(auto _ : state) {
		for(int p = 0; p < boundBench_passes; p++) {
			// The pass number plays no part in the input; every pass repeats the same thousand
			// boxes to reach the million.
			for(int i = 0; i < boundBench_count; i++) (out[i].*set)(in.boxes[i]);
			benchmark::ClobberMemory();
		}
	}
	benchmark::DoNotOptimize(out.data());
	state.SetItemsProcessed(state.iterations() * boundBench_count * boundBench_passes);
}

BENCHMARK_TEMPLATE(boundBench_sphere,&BoundSphere::setTransform)->Name("BoundSphereTransform/Velmora")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(boundBench_sphere,&BoundSphere::setTransform_generic)->Name("BoundSphereTransform/generic")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(boundBench_box,&BoundBox::clip)->Name("BoundBoxTransformClip/Velmora")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(boundBench_box,&BoundBox::clip_generic)->Name("BoundBoxTransformClip/generic")->Unit(benchmark::kMillisecond);
// The cast picks the overload of set that takes a BoundBox.
BENCHMARK_TEMPLATE(boundBench_sphereOfBox,static_cast<void (BoundSphere::*)(const BoundBox&)>(&BoundSphere::set))->Name("BoundSphereOfBox/Velmora")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(boundBench_sphereOfBox,&BoundSphere::set_generic)->Name("BoundSphereOfBox/generic")->Unit(benchmark::kMillisecond);

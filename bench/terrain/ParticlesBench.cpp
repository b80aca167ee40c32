// Grass and particle benchmarks:
//  - particle update: 10^5 particles under 4 own forces and 2 world fields,
//    one 0.04 s sub-step per iteration, one system a job thread on 1 and N
//    job threads (sub-steps per second in the counters);
//  - create_cell of one cell of 16384 blades (recorded figure);
//  - the depth sort of 10^5 distances (random, sorted, reversed, equal)
//    beside boost's pdqsort and spreadsort and std::sort in the same run.

#include <benchmark/benchmark.h>

#include <string.h>

#include <algorithm>
#include <thread>
#include <vector>

#include <boost/sort/pdqsort/pdqsort.hpp>
#include <boost/sort/spreadsort/float_sort.hpp>

#include "engine/EngineJob.h"
#include "engine/EngineThreads.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "render/null/NULLGrass.h"
#include "render/null/NULLParticles.h"

namespace {

// two wind boxes covering the cloud
class BenchWorld : public ParticlesWorldBase {
	public:
		int setEmitterEnabled(int) override { return 1; }
		// The bounds are ignored: every query gets the same two boxes, with velocities (1,0.5,0)
		// and (2,0.5,0). Each spans 100 units either way from the origin, while the particles
		// start within 10 units of it.
		int getFields(const BoundBox&,int,Vector<Field> &out) override {
			out.clear();
			for(int i = 0; i < 2; i++) {
				Field f;
				f.itransform = mat4_identity;
				f.half_size = vec3(100.0f,100.0f,100.0f);
				f.velocity = vec3(1.0f + i,0.5f,0.0f);
				f.damping = 0.5f;
				out.append(f);
			}
			return 1;
		}
		// No world forces, so the only forces are the four each system owns. The list is still
		// emptied, so nothing left in it by an earlier query remains.
		int getForces(const BoundBox&,int,Vector<Force> &out) override { out.clear(); return 0; }
		int getIntersection(const vec3&,const vec3&,Contact&) override { return 0; }
		int getCollision(const vec3&,const vec3&,float,Vector<Contact> &out,float) override { out.clear(); return 0; }
		int getRandomPoint(vec3&,vec3&,vec3&) override { return 0; }
};

class CloudParticles : public NULLParticles {
	public:
		// The forces stand on the x axis at -4.5, -1.5, 1.5 and 4.5, with attractors alternating
		// between -2 and 2. The particles are then written straight into the array instead of
		// being emitted, so the full count is there from the first step. The constant given to
		// Random is the same for each system, which gives the jobs equal work.
		explicit CloudParticles(BenchWorld *w) {
			setWorld(w);
			setWarming(0);
			setWorldMass(1.0f);
			for(int i = 0; i < 4; i++) {
				int f = addForce();
				setForceAttached(f,0);
				setForceTransform(f,translate(vec3(i * 3.0f - 4.5f,0.0f,0.0f)));
				setForceRadius(f,20.0f);
				setForceAttractor(f,(i & 1) ? 2.0f : -2.0f);
				setForceRotator(f,1.0f);
			}
			Random r(9);
			particles->resize(100000);
			for(int i = 0; i < 100000; i++) {
				Particle &p = (*particles)[i];
				// Clears the fields not set below, since resize() alone is not relied on for them.
				// The cast to void* keeps the compiler from warning about memset on a class type.
				memset((void*)&p,0,sizeof(p));
				p.position = vec3(r.getFloat(-10.0f,10.0f),r.getFloat(-10.0f,10.0f),r.getFloat(-10.0f,10.0f));
				p.old_position = p.position;
				p.radius = 0.1f;
				// Long enough that no particle runs out during a run: at 0.04 a step, 1e6 lasts 25
				// million steps. ilife is the reciprocal and has to change along with life.
				p.life = 1e6f;
				p.ilife = 1e-6f;
			}
		}
};

// Each job points at a system of its own, so jobs running side by side never update the same
// particles. The pointer is borrowed: the benchmark deletes the systems.
struct StepJob : public EngineJobBase {
	CloudParticles *system;
	void process() override { system->update(vec3(0.0f,0.0f,0.0f),0.04f); }
};

void BM_ParticlesUpdate(benchmark::State &state) {
	int threads = (int)state.range(0);
	// One more than the number of jobs. With 8 hardware threads the second Arg is 7, and the pool
	// is asked for 8.
	EngineThreads pool(threads + 1);
	BenchWorld world;
	std::vector<CloudParticles*> systems;
	std::vector<StepJob> jobs(threads);
	for(int i = 0; i < threads; i++) {
		systems.push_back(new CloudParticles(&world));
		jobs[i].system = systems[i];
	}
	for(auto _ : state) {
		// A single system is stepped on the calling thread, without the cost of the job queue.
		// Otherwise all jobs must be finished before the next iteration, which steps the same
		// systems again from where they stopped.
		if(threads == 1) systems[0]->update(vec3(0.0f,0.0f,0.0f),0.04f);
		else pool.waitJobs(pool.runJobs(jobs.data(),sizeof(StepJob),threads));
	}
	// Each iteration makes one sub-step per system, so 100 iterations with 7 jobs count as 700,
	// divided by the elapsed time.
	state.counters["substeps_per_s"] = benchmark::Counter((double)state.iterations() * threads,benchmark::Counter::kIsRate);
	state.counters["particles"] = (double)systems[0]->getNumParticles();
	for(CloudParticles *s : systems) delete s;
}
// static registration runs before SystemInfo::init, so ask the standard library for the count
BENCHMARK(BM_ParticlesUpdate)->Arg(1)->Arg(std::max(2,(int)std::thread::hardware_concurrency() - 1))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrassCreateCell(benchmark::State &state) {
	NULLGrass grass;
	grass.setSizeX(1.0f);
	grass.setSizeY(1.0f);
	grass.setDensity(4096.0f);
	Grass::Cell cell;
	// Zeroed once only: each later iteration hands create_cell the cell filled by the one before.
	memset((void*)&cell,0,sizeof(cell));
	for(auto _ : state) {
		grass.create_cell(cell,vec3(0.0f,0.0f,0.0f),vec3(1.0f,1.0f,0.0f));
		benchmark::DoNotOptimize(cell.num_vertex);
	}
	// A blade has four vertices.
	state.counters["blades"] = cell.num_vertex / 4;
}
BENCHMARK(BM_GrassCreateCell)->Unit(benchmark::kMillisecond);

// the four shapes of input: random, sorted (farthest first), reversed, equal
std::vector<Particles::Distance> distances(int kind) {
	std::vector<Particles::Distance> d(100000);
	Random r(3);
	for(int i = 0; i < (int)d.size(); i++) {
		// Drawn for every kind, then overwritten for kinds 1 to 3. Kind 1 falls from 1000 to about
		// 0.01 in steps of 0.01, kind 2 rises from 0 to 999.99.
		float v = r.getFloat(0.0f,1000.0f);
		if(kind == 1) v = 1000.0f - i * 0.01f;
		if(kind == 2) v = i * 0.01f;
		if(kind == 3) v = 5.0f;
		d[i].distance = v;
		d[i].index = i;
	}
	return d;
}

// Indexed by the same kind number that distances() takes, so the order here must match it.
const char *kinds[] = { "random", "sorted", "reversed", "equal" };

template <class Sort> void run_sort(benchmark::State &state,Sort sort) {
	std::vector<Particles::Distance> input = distances((int)state.range(0));
	std::vector<Particles::Distance> work;
	for(auto _ : state) {
		// Sorting is in place, so the input is restored before each pass; otherwise every pass
		// after the first would get sorted data. The copy is kept out of the time.
		state.PauseTiming();
		work = input;
		state.ResumeTiming();
		sort(work);
		benchmark::DoNotOptimize(work.data());
	}
	state.SetLabel(kinds[state.range(0)]);
	state.SetItemsProcessed(state.iterations() * (int64_t)input.size());
}

void BM_SortEngine(benchmark::State &state) {
	run_sort(state,[](std::vector<Particles::Distance> &d) { Particles::sort_distances(d.data(),(int)d.size()); });
}
void BM_SortPdq(benchmark::State &state) {
	run_sort(state,[](std::vector<Particles::Distance> &d) {
		boost::sort::pdqsort(d.begin(),d.end(),[](const Particles::Distance &a,const Particles::Distance &b) { return a.distance > b.distance; });
	});
}
void BM_SortSpread(benchmark::State &state) {
	struct Shift {
		// Spreadsort buckets by the bits of the key in ascending order. Negating gives farthest
		// first: distances 5 and 2 become -5 and -2, and -5 comes first. This must agree with the
		// comparator passed beside it.
		int operator()(const Particles::Distance &d,unsigned offset) const {
			return boost::sort::spreadsort::float_mem_cast<float,int>(-d.distance) >> offset;
		}
	};
	run_sort(state,[](std::vector<Particles::Distance> &d) {
		boost::sort::spreadsort::float_sort(d.begin(),d.end(),Shift(),[](const Particles::Distance &a,const Particles::Distance &b) { return a.distance > b.distance; });
	});
}
void BM_SortStd(benchmark::State &state) {
	run_sort(state,[](std::vector<Particles::Distance> &d) {
		std::sort(d.begin(),d.end(),[](const Particles::Distance &a,const Particles::Distance &b) { return a.distance > b.distance; });
	});
}
BENCHMARK(BM_SortEngine)->DenseRange(0,3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortPdq)->DenseRange(0,3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortSpread)->DenseRange(0,3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortStd)->DenseRange(0,3)->Unit(benchmark::kMicrosecond);

} // namespace



/* Convex hulls of 1,000 to 100,000 random points against libqhull_r.
 *
 * Both sides build the hull of the same points in a cube (double precision,
 * default options); at exit the time of the engine's hull is printed as a
 * ratio to the peer's (below 1: the engine is faster).
 */

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "math/Convex.h"

#include "../../tests/math/ConvexDigest.h"

#ifdef VELMORA_HAVE_QHULL
extern "C" {
	#include <libqhull_r/qhull_ra.h>
}
#endif

namespace {

// Points are generated once per count and seeded by it, so both sides get the same cloud. The
// returned reference stays valid when other counts are added, because a std::map does not move its
// elements.
const std::vector<dvec3> &hull_points(int count) {
	static std::map<int,std::vector<dvec3>> cache;
	std::vector<dvec3> &points = cache[count];
	if(points.empty()) {
		std::mt19937 engine(count);
		std::uniform_real_distribution<double> u(-1.0,1.0);
		for(int i = 0; i < count; i++) points.push_back(dvec3(u(engine),u(engine),u(engine)));
	}
	return points;
}

// seconds per hull of the last run of each side, printed as ratios at exit
class HullResults {
	public:
		// Runs when the static object is destroyed, after main has returned, and by then both
		// sides have stored their times. It prints nothing if the engine's benchmark did not run.
		~HullResults() {
			if(times.empty()) return;
			std::printf("\nConvex hull time relative to libqhull_r (below 1 is faster):\n");
			std::printf("%-10s %10s %14s %14s %10s %22s\n","points","vertices","Velmora ms","qhull ms","ratio","hull digest");
			for(const auto &entry : times) {
				auto peer = peer_times.find(entry.first);
				// Without a peer time for this count, NAN carries through, so the peer and ratio
				// columns print as not a number.
				double q = (peer != peer_times.end()) ? peer->second : NAN;
				std::printf("%-10d %10d %14.3f %14.3f %10.2f %22llu\n",entry.first,vertices[entry.first],entry.second * 1e3,q * 1e3,entry.second / q,digests[entry.first]);
			}
			std::fflush(stdout);
		}
		// All four maps are keyed by the number of points, which is how a hull is matched with its
		// peer.
		std::map<int,double> times;
		std::map<int,double> peer_times;
		std::map<int,int> vertices;
		std::map<int,unsigned long long> digests;
};

HullResults results;

typedef std::chrono::steady_clock Clock;

}

static void ConvexHull_Velmora(benchmark::State &state) {
	int count = (int)state.range(0);
	const std::vector<dvec3> &points = hull_points(count);
	// One object is rebuilt in every iteration; the last hull remains in it for the vertex count
	// and digest taken after the loop.
	Convex convex;
	int hulls = 0;
	Clock::time_point begin = Clock::now();
	for(auto _ : state) {
		if(convex.create(points.data(),count,0.0f) == 0) state.SkipWithError("hull failed");
		benchmark::DoNotOptimize(convex.getVolume());
		hulls++;
	}
	double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
	// The library may call this function several times with growing iteration counts. Each call
	// overwrites the entry, so the last run stands.
	if(hulls) results.times[count] = seconds / hulls;
	results.vertices[count] = convex.getNumVertex();
	results.digests[count] = convex_digest(convex);
	state.counters["vertices"] = convex.getNumVertex();
	state.SetItemsProcessed((int64_t)hulls * count);
}

#ifdef VELMORA_HAVE_QHULL

static void ConvexHull_Qhull(benchmark::State &state) {
	int count = (int)state.range(0);
	const std::vector<dvec3> &points = hull_points(count);
	// Qhull reads a flat array of coordinates, so the points are unpacked before the clock starts.
	std::vector<coordT> coords;
	for(const dvec3 &p : points) {
		coords.push_back(p.x);
		coords.push_back(p.y);
		coords.push_back(p.z);
	}
	int hulls = 0;
	int num_vertices = 0;
	Clock::time_point begin = Clock::now();
	for(auto _ : state) {
		qhT qh_qh;
		qhT *qh = &qh_qh;
		// The state must be zeroed before qh_new_qhull first uses it, and each iteration starts
		// with a fresh one.
		qh_zero(qh,stderr);
		char options[] = "qhull";
		// Passing False leaves the coordinates owned by the vector, so qhull does not free them
		// and the next iteration can use them again.
		if(qh_new_qhull(qh,3,count,coords.data(),False,options,nullptr,stderr) != 0) state.SkipWithError("qhull failed");
		// Read before the hull is freed below.
		num_vertices = qh->num_vertices;
		// Frees the long memory only; qh_memfreeshort then releases the short memory blocks.
		qh_freeqhull(qh,!qh_ALL);
		int curlong,totlong;
		qh_memfreeshort(qh,&curlong,&totlong);
		hulls++;
	}
	double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
	if(hulls) results.peer_times[count] = seconds / hulls;
	state.counters["vertices"] = num_vertices;
	state.SetItemsProcessed((int64_t)hulls * count);
}

#endif

BENCHMARK(ConvexHull_Velmora)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_QHULL
BENCHMARK(ConvexHull_Qhull)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

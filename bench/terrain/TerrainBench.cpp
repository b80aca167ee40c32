// Terrain benchmarks, one run each:
//  - a 1000-frame fly-through over a 4097 x 4097 fractal on the do-nothing
//    back end: ms per frame and triangles per second;
//  - the strips of near leaves beside meshoptimizer's strips of the same
//    triangles: indices per triangle, vertex-cache misses (ACMR) and time;
//  - 10^5 segments on 2049 x 2049 beside the peer collision library's height
//    field: ns per segment, and how many hits differ by more than 1e-3.

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>

#include <chrono>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <meshoptimizer.h>

#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "math/Transform.h"
#include "render/null/NULLTerrain.h"

namespace {

// Seven octaves, each with half the amplitude and twice the frequency of the last. Every octave's
// term lies in 0..1 and the amplitudes sum to 127/128, so the result stays between 0 and about
// 0.992 * height.
float fractal(int x,int y,float height) {
	float v = 0.0f,amp = 0.5f;
	for(int o = 0; o < 7; o++) {
		float f = (float)(1 << o) * 0.004f;
		v += amp * (0.5f + 0.25f * sinf(x * f + o * 1.7f) + 0.25f * cosf(y * f * 1.3f + o * 0.9f));
		amp *= 0.5f;
	}
	return v * height;
}

// a terrain that keeps the strips it is given
class StripTerrain : public Terrain {
	public:
		StripTerrain(int size,float step,float height) : Terrain(size,size,step,height) { }
		// Cleared here because the overrides below are gone once the base destructor runs: a
		// virtual call made from there would no longer reach this class.
		~StripTerrain() override { Terrain::clear(); }
		// The vertex count doubles as the buffer's id, which is how render_end can tell buffers
		// apart by size.
		int create_vertex_buffer(RenderVertex*,int num) override { return num; }
		void remove_vertex_buffer(int) override { }
		void render_enable() override { }
		void render_disable() override { }
		// The same storage is lent out for every strip and does not grow, so a strip must fit in
		// its 262144 entries and be copied before the next one begins.
		int *render_begin(int) override { return indices.data(); }
		// Keeps only strips drawn from buffers of 66049 = 257 * 257 vertices, the id being the
		// vertex count. The analysis further down passes the same number as its vertex count.
		void render_end(int id,int num) override {
			if(id == 66049 && num > 0) strips.push_back(std::vector<unsigned int>(indices.begin(),indices.begin() + num));
		}
		std::vector<int> indices = std::vector<int>(262144);
		std::vector<std::vector<unsigned int>> strips;
};

// Takes the X size for both directions, so the terrain has to be square. The update follows the
// last height written.
void fill(Terrain &terrain) {
	int n = terrain.getSizeX();
	for(int y = 0; y < n; y++) for(int x = 0; x < n; x++) terrain.setHeight(x,y,fractal(x,y,terrain.getHeight()));
	terrain.update();
}

// Sets the view that the next render() draws, with z up. The frustum, the occluder and the matrix
// passed on must all come from the same projection and modelview.
void clip(Terrain &terrain,const vec3 &eye,const vec3 &target) {
	mat4 projection = perspective(70.0f,16.0f / 9.0f,1.0f,20000.0f);
	mat4 modelview = lookAt(eye,target,vec3(0.0f,0.0f,1.0f));
	BoundFrustum frustum(projection,modelview);
	Occluder occluder(projection,modelview);
	terrain.clip(projection * modelview,eye,frustum,occluder);
}

/* The camera flies a circle over the terrain at a fixed height above it.
 */
void BM_FlyThrough(benchmark::State &state) {
	NULLTerrain terrain(4097,4097,1.0f,300.0f);
	fill(terrain);
	terrain.setLodDistance(60.0f);
	terrain.setThreshold(1.0f);
	long long triangles = 0;
	int frames = 1000;
	double elapsed = 0.0;
	for(auto _ : state) {
		triangles = 0;
		auto begin = std::chrono::steady_clock::now();
		for(int frame = 0; frame < frames; frame++) {
			// 1000 steps of 0.00628 radians make one full circle. With radius 1500 around 2048 the
			// eye stays between 548 and 3548, well inside the grid.
			float a = frame * 0.00628f;
			vec3 eye(2048.0f + 1500.0f * cosf(a),2048.0f + 1500.0f * sinf(a),0.0f);
			eye.z = terrain.getHeight(eye.x,eye.y) + 40.0f;
			// Aims 0.05 radians ahead on the circle, about 75 units, and 20 units lower, so the
			// view tilts down by roughly 15 degrees.
			vec3 target(2048.0f + 1500.0f * cosf(a + 0.05f),2048.0f + 1500.0f * sinf(a + 0.05f),eye.z - 20.0f);
			terrain.update();
			clip(terrain,eye,target);
			triangles += terrain.render();
		}
		// Assigned, not added, as triangles is reset too: the counters describe the last iteration
		// alone.
		elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
	}
	state.counters["ms_per_frame"] = elapsed * 1000.0 / frames;
	state.counters["triangles_per_s"] = (elapsed > 0.0) ? triangles / elapsed : 0.0;
	state.counters["triangles_per_frame"] = (double)triangles / frames;
}
BENCHMARK(BM_FlyThrough)->Iterations(1)->Unit(benchmark::kMillisecond);

/* Strips of near leaves on rough ground, their real triangles stripped again
 * by the peer: indices per triangle and cache misses of both orders.
 */
struct StripData {
	// strips[i] and lists[i] describe the same strip, and triangles is the total over all lists.
	std::vector<std::vector<unsigned int>> strips;
	std::vector<std::vector<unsigned int>> lists;
	size_t triangles = 0;
};

// Built on the first call and shared by both strip benchmarks. The strips are copied out because
// the terrain is destroyed at the end of the block.
StripData &strip_data() {
	static StripData data;
	if(data.strips.empty()) {
		StripTerrain terrain(1025,1.0f,200.0f);
		fill(terrain);
		terrain.setThreshold(0.5f);
		clip(terrain,vec3(512.0f,-50.0f,150.0f),vec3(512.0f,512.0f,0.0f));
		terrain.render();
		data.strips = terrain.strips;
		for(const std::vector<unsigned int> &s : data.strips) {
			std::vector<unsigned int> list;
			// Written as i + 2 < size so that a strip shorter than three indices gives no
			// triangles instead of wrapping below zero.
			for(size_t i = 0; i + 2 < s.size(); i++) {
				unsigned int a = s[i],b = s[i + 1],c = s[i + 2];
				// Every other triangle of a strip is wound the other way. Strip 0 1 2 3 gives
				// (0,1,2) and then (2,1,3), so both face the same side.
				if(i & 1) std::swap(a,b);
				// Repeated indices only join pieces of a strip and draw nothing. They are left out
				// of the lists but still count in the strip's length.
				if(a == b || b == c || a == c) continue;
				list.push_back(a);
				list.push_back(b);
				list.push_back(c);
			}
			data.triangles += list.size() / 3;
			data.lists.push_back(list);
		}
	}
	return data;
}

// Repeats the terrain and view of strip_data(), so the time is that of render() and the copying in
// render_end, while the counters come from the shared data.
void BM_StripsOurs(benchmark::State &state) {
	StripTerrain terrain(1025,1.0f,200.0f);
	fill(terrain);
	terrain.setThreshold(0.5f);
	clip(terrain,vec3(512.0f,-50.0f,150.0f),vec3(512.0f,512.0f,0.0f));
	StripData &data = strip_data();
	for(auto _ : state) {
		// render_end appends, so without this the list would grow with every iteration.
		terrain.strips.clear();
		terrain.render();
		benchmark::DoNotOptimize(terrain.strips.data());
	}
	size_t indices = 0;
	double misses = 0.0;
	for(size_t i = 0; i < data.strips.size(); i++) {
		indices += data.strips[i].size();
		meshopt_VertexCacheStatistics s = meshopt_analyzeVertexCache(data.lists[i].data(),data.lists[i].size(),66049,16,0,0);
		// acmr is misses per triangle, so it is weighted by the triangle count before summing. 100
		// triangles at 0.6 and 300 at 0.8 give 300 misses, or 0.75 overall.
		misses += s.acmr * (data.lists[i].size() / 3);
	}
	state.counters["indices_per_triangle"] = (double)indices / data.triangles;
	state.counters["acmr"] = misses / data.triangles;
	state.counters["triangles"] = (double)data.triangles;
}
BENCHMARK(BM_StripsOurs)->Unit(benchmark::kMicrosecond);

void BM_StripsPeer(benchmark::State &state) {
	StripData &data = strip_data();
	std::vector<std::vector<unsigned int>> out(data.lists.size());
	// Sized to the worst case before timing, so the loop allocates nothing for its output.
	for(size_t i = 0; i < data.lists.size(); i++) out[i].resize(meshopt_stripifyBound(data.lists[i].size()));
	size_t indices = 0;
	for(auto _ : state) {
		indices = 0;
		for(size_t i = 0; i < data.lists.size(); i++) {
			// ~0u is the restart index between strips; restarts are included in the returned
			// count, and so in indices per triangle.
			indices += meshopt_stripify(out[i].data(),data.lists[i].data(),data.lists[i].size(),66049,~0u);
		}
		benchmark::DoNotOptimize(indices);
	}
	double misses = 0.0;
	for(size_t i = 0; i < data.lists.size(); i++) {
		// Stripped once more to learn the length of this strip. The call writes into out[i]
		// without resizing it, so the iterators stay valid.
		std::vector<unsigned int> strip(out[i].begin(),out[i].begin() + meshopt_stripify(out[i].data(),data.lists[i].data(),data.lists[i].size(),66049,~0u));
		std::vector<unsigned int> list(meshopt_unstripifyBound(strip.size()));
		// Turned back into a list, without restarts, so that the cache analysis gets the same kind
		// of input as for the engine's strips.
		list.resize(meshopt_unstripify(list.data(),strip.data(),strip.size(),~0u));
		meshopt_VertexCacheStatistics s = meshopt_analyzeVertexCache(list.data(),list.size(),66049,16,0,0);
		misses += s.acmr * (list.size() / 3);
	}
	state.counters["indices_per_triangle"] = (double)indices / data.triangles;
	state.counters["acmr"] = misses / data.triangles;
}
BENCHMARK(BM_StripsPeer)->Unit(benchmark::kMicrosecond);

/* Segments from above the terrain down through it, the same on both sides.
 */
struct RayData {
	// The collision shape reads heights in place without copying, so that vector must not be
	// resized or freed while the shape is in use. ours_hit and ours_point are filled by
	// BM_RaysOurs and read by BM_RaysPeer.
	NULLTerrain *terrain = nullptr;
	std::vector<float> heights;
	btHeightfieldTerrainShape *shape = nullptr;
	std::vector<vec3> p0,p1;
	std::vector<int> ours_hit;
	std::vector<vec3> ours_point;
};

const int RAY_SIZE = 2049;
const float RAY_HEIGHT = 250.0f;

RayData &ray_data() {
	static RayData data;
	if(data.terrain == nullptr) {
		data.terrain = new NULLTerrain(RAY_SIZE,RAY_SIZE,1.0f,RAY_HEIGHT);
		fill(*data.terrain);
		// the peer reads the heights the terrain keeps
		data.heights.resize((size_t)RAY_SIZE * RAY_SIZE);
		for(int y = 0; y < RAY_SIZE; y++) for(int x = 0; x < RAY_SIZE; x++) data.heights[(size_t)y * RAY_SIZE + x] = data.terrain->getHeight(x,y);
		// Heights run from 0 to RAY_HEIGHT along axis 2, which is z. The last argument chooses the
		// diagonal that splits each quad, on which the hit point inside a quad depends.
		data.shape = new btHeightfieldTerrainShape(RAY_SIZE,RAY_SIZE,data.heights.data(),1.0f,0.0f,RAY_HEIGHT,2,PHY_FLOAT,true);
		// Has to follow the filling of the heights, since the accelerator is computed from them.
		data.shape->buildAccelerator();
		unsigned int seed = 12345;
		// The upper 24 bits of the seed over 2^24 give a float in [0,1). The fixed seed makes the
		// segments the same in every run.
		auto next = [&]() { seed = seed * 1664525u + 1013904223u; return (seed >> 8) / 16777216.0f; };
		for(int i = 0; i < 100000; i++) {
			// Starts at 249.5, above the highest point fractal() can give for 250, about 248.05.
			// The end is shifted by up to 30 units each way, so near the border a segment can
			// leave the grid.
			vec3 a(20.0f + next() * 2000.0f,20.0f + next() * 2000.0f,RAY_HEIGHT - 0.5f);
			vec3 b(a.x + (next() - 0.5f) * 60.0f,a.y + (next() - 0.5f) * 60.0f,0.5f);
			data.p0.push_back(a);
			data.p1.push_back(b);
		}
	}
	return data;
}

struct PeerHit : public btTriangleRaycastCallback {
	PeerHit(const btVector3 &from,const btVector3 &to) : btTriangleRaycastCallback(from,to,0) { }
	// Triangles come in no order of distance, so the smallest fraction is kept. The returned value
	// becomes the new limit, which lets the base class drop farther triangles.
	btScalar reportHit(const btVector3&,btScalar fraction,int,int) override {
		if(fraction < m_hitFraction) m_hitFraction = fraction;
		hit = true;
		return m_hitFraction;
	}
	bool hit = false;
};

// the peer's frame is centred on the grid and on the height range
btVector3 peer(const vec3 &p) {
	// Subtracts 1024, 1024 and 125, so grid point (1024,1024,125) becomes the origin.
	return btVector3(p.x - (RAY_SIZE - 1) * 0.5f,p.y - (RAY_SIZE - 1) * 0.5f,p.z - RAY_HEIGHT * 0.5f);
}

void BM_RaysOurs(benchmark::State &state) {
	RayData &data = ray_data();
	data.ours_hit.assign(data.p0.size(),0);
	data.ours_point.assign(data.p0.size(),vec3(0.0f,0.0f,0.0f));
	double elapsed = 0.0;
	for(auto _ : state) {
		auto begin = std::chrono::steady_clock::now();
		for(size_t i = 0; i < data.p0.size(); i++) {
			vec4 plane;
			// Every iteration overwrites the same slots, and what the last one leaves is compared
			// in BM_RaysPeer.
			data.ours_hit[i] = data.terrain->getIntersection(data.p0[i],data.p1[i],0,data.ours_point[i],plane);
		}
		elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
	}
	state.counters["ns_per_ray"] = elapsed * 1e9 / ((double)data.p0.size() * state.iterations());
}
BENCHMARK(BM_RaysOurs)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RaysPeer(benchmark::State &state) {
	RayData &data = ray_data();
	std::vector<int> hit(data.p0.size());
	std::vector<float> fraction(data.p0.size());
	double elapsed = 0.0;
	for(auto _ : state) {
		auto begin = std::chrono::steady_clock::now();
		for(size_t i = 0; i < data.p0.size(); i++) {
			// The change of frame and the callback's construction are part of the peer's measured
			// time.
			btVector3 a = peer(data.p0[i]),b = peer(data.p1[i]);
			PeerHit callback(a,b);
			data.shape->performRaycast(&callback,a,b);
			hit[i] = callback.hit;
			fraction[i] = callback.m_hitFraction;
		}
		elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
	}
	state.counters["ns_per_ray"] = elapsed * 1e9 / ((double)data.p0.size() * state.iterations());
	// the two answers, segment by segment: hits found by one side only, and
	// common hits farther apart than 1e-3
	int ours_only = 0,peer_only = 0,apart = 0,both = 0;
	// The sizes differ when BM_RaysOurs has not run, for instance when a filter leaves it out; all
	// four counters then stay 0. Otherwise it runs first, being registered first.
	if(data.ours_hit.size() == hit.size()) {
		for(size_t i = 0; i < hit.size(); i++) {
			if(hit[i] && data.ours_hit[i]) {
				both++;
				// The peer's frame is only shifted, so its fraction holds unchanged along the
				// engine's own segment.
				vec3 p = data.p0[i] + (data.p1[i] - data.p0[i]) * fraction[i];
				if(length(p - data.ours_point[i]) > 1e-3f) apart++;
			}
			else if(hit[i]) peer_only++;
			else if(data.ours_hit[i]) ours_only++;
		}
	}
	state.counters["both_hit"] = both;
	state.counters["apart_1e-3"] = apart;
	state.counters["ours_only"] = ours_only;
	state.counters["peer_only"] = peer_only;
}
BENCHMARK(BM_RaysPeer)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

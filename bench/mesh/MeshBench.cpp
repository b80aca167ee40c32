/* Static meshes beside meshoptimizer and Embree 3.
 *
 * Weld plus vertex-cache order of triangle soups of about 1, 2 and 4 million
 * triangles (a wavy grid, every triangle with its own three vertices): the
 * engine's sort-and-weld and cluster order against meshopt_generateVertexRemap
 * with meshopt_optimizeVertexCache. The average cache miss ratio (ACMR) of
 * both orders is measured with meshopt_analyzeVertexCache for FIFO caches of
 * 12 and 16 entries.
 *
 * Tree build plus 10^6 nearest-hit segments on a 1-million-triangle mesh:
 * the engine's lazily built triangle tree against an Embree scene queried
 * with rtcIntersect1, both on one thread.
 *
 * Loading a 320,000-triangle mesh file (an indexed wavy grid saved by the
 * engine) against a plain fread of the same file: the read alone is the limit
 * of what a load can cost, and the ratio says what the rebuild on load adds.
 * A digest of the loaded surface (triangles, their coordinate vertices and
 * edge flags) is printed, so that a faster load can be held to the same mesh.
 *
 * At the end each peer's processor time is printed as a ratio to the engine's (above 1:
 * the engine is faster).
 */

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "base/Memory.h"
#include "mesh/Mesh.h"
#include "mesh/MeshProcedures.h"

#ifdef VELMORA_HAVE_MESH_PEERS
#include <embree3/rtcore.h>
#include <meshoptimizer.h>
#endif

namespace {

/* A grid of n x n quads on a wavy sheet, two triangles each, as a soup.
 */
std::vector<Mesh::Vertex> makeSoup(int n) {
	std::vector<Mesh::Vertex> soup;
	soup.reserve((size_t)n * n * 6);
	auto at = [n](int x, int y) {
		Mesh::Vertex v;
		float s = (float)x / n, t = (float)y / n;
		v.position = vec3(s * 100.0f, t * 100.0f, sinf(s * 40.0f) * cosf(t * 30.0f) * 2.0f);
		v.normal = vec3(0.0f, 0.0f, 1.0f);
		// the texture repeats, so that each triangle spans enough of it for a tangent
		v.texcoord = vec4(s * 64.0f, t * 64.0f, 0.0f, 0.0f);
		return v;
	};
	for(int y = 0; y < n; y++) {
		for(int x = 0; x < n; x++) {
			Mesh::Vertex a = at(x, y), b = at(x + 1, y), c = at(x + 1, y + 1), d = at(x, y + 1);
			soup.push_back(a); soup.push_back(b); soup.push_back(c);
			soup.push_back(a); soup.push_back(c); soup.push_back(d);
		}
	}
	return soup;
}

int gridSize(int millions) {
	return (int)sqrt(millions * 1000000.0 / 2.0);
}

struct Order {
	std::vector<unsigned int> indices;
	size_t num_vertex = 0;
};

#ifdef VELMORA_HAVE_MESH_PEERS
void cacheCounters(benchmark::State &state, const Order &order) {
	for(unsigned int cache : { 12u, 16u }) {
		meshopt_VertexCacheStatistics s = meshopt_analyzeVertexCache(order.indices.data(), order.indices.size(), order.num_vertex, cache, 0, 0);
		state.counters["acmr" + std::to_string(cache)] = s.acmr;
	}
}
#endif

/* The engine: per-triangle tangents (which decide what may weld), the weld,
 * then the cluster order.
 */
void BM_WeldOrder_Velmora(benchmark::State &state) {
	std::vector<Mesh::Vertex> soup = makeSoup(gridSize((int)state.range(0)));
	Order order;
	for(auto _ : state) {
		state.PauseTiming();
		std::vector<Mesh::Vertex> v = soup;
		state.ResumeTiming();
		int num = (int)v.size();
		for(int i = 0; i < num; i += 3) {
			float basis[4];
			MeshCalculateTangentBasis(&v[i], &v[i + 1], &v[i + 2], basis);
			for(int k = 0; k < 3; k++) v[i + k].tangent = vec4(basis[0], basis[1], basis[2], basis[3]);
		}
		std::vector<int> remap(num);
		int num_vertex = MeshWeld(v.data(), num, remap.data(), MeshVertexCompare);
		std::vector<Mesh::Triangle> triangles(num / 3);
		for(int i = 0; i < num / 3; i++) for(int k = 0; k < 3; k++) triangles[i].v[k] = remap[i * 3 + k];
		MeshVertexCacheOptimize(v.data(), num_vertex, triangles.data(), (int)triangles.size(), 0, 12);
		state.PauseTiming();
		order.num_vertex = num_vertex;
		order.indices.resize(triangles.size() * 3);
		for(size_t i = 0; i < triangles.size(); i++) for(int k = 0; k < 3; k++) order.indices[i * 3 + k] = triangles[i].v[k];
		state.ResumeTiming();
	}
	state.counters["vertices"] = (double)order.num_vertex;
#ifdef VELMORA_HAVE_MESH_PEERS
	cacheCounters(state, order);
#endif
	state.SetItemsProcessed(state.iterations() * (int64_t)(soup.size() / 3));
}

#ifdef VELMORA_HAVE_MESH_PEERS
void BM_WeldOrder_meshoptimizer(benchmark::State &state) {
	std::vector<Mesh::Vertex> soup = makeSoup(gridSize((int)state.range(0)));
	Order order;
	for(auto _ : state) {
		size_t num = soup.size();
		std::vector<unsigned int> remap(num);
		size_t num_vertex = meshopt_generateVertexRemap(remap.data(), nullptr, num, soup.data(), num, sizeof(Mesh::Vertex));
		std::vector<Mesh::Vertex> vertices(num_vertex);
		meshopt_remapVertexBuffer(vertices.data(), soup.data(), num, sizeof(Mesh::Vertex), remap.data());
		std::vector<unsigned int> indices(num);
		meshopt_remapIndexBuffer(indices.data(), nullptr, num, remap.data());
		order.indices.resize(num);
		meshopt_optimizeVertexCache(order.indices.data(), indices.data(), num, num_vertex);
		order.num_vertex = num_vertex;
		benchmark::DoNotOptimize(vertices.data());
	}
	state.counters["vertices"] = (double)order.num_vertex;
	cacheCounters(state, order);
	state.SetItemsProcessed(state.iterations() * (int64_t)(soup.size() / 3));
}
#endif

/* Segments from above the sheet to below it, seeded.
 */
struct Segments {
	std::vector<vec3> p0, p1;
	Segments(int count) {
		unsigned x = 12345u;
		auto rnd = [&x]() { x = x * 1664525u + 1013904223u; return (float)(x >> 8) / 16777216.0f; };
		for(int i = 0; i < count; i++) {
			vec3 a(rnd() * 100.0f, rnd() * 100.0f, 10.0f);
			vec3 b(rnd() * 100.0f, rnd() * 100.0f, -10.0f);
			p0.push_back(a);
			p1.push_back(b);
		}
	}
};

const int NUM_SEGMENTS = 1000000;

void BM_Segments_Velmora(benchmark::State &state) {
	std::vector<Mesh::Vertex> soup = makeSoup(gridSize(1));
	Segments segments(NUM_SEGMENTS);
	int hits = 0;
	for(auto _ : state) {
		state.PauseTiming();
		Mesh mesh;
		mesh.addTriangleSurface("sheet", soup.data(), (int)soup.size(), 0);
		state.ResumeTiming();
		hits = 0;
		for(int i = 0; i < NUM_SEGMENTS; i++) {
			vec3 point;
			vec4 plane;
			int triangle;
			hits += mesh.getIntersection(segments.p0[i], segments.p1[i], point, plane, triangle, 0);
		}
	}
	state.counters["hits"] = hits;
	state.SetItemsProcessed(state.iterations() * NUM_SEGMENTS);
}

#ifdef VELMORA_HAVE_MESH_PEERS
void BM_Segments_Embree(benchmark::State &state) {
	std::vector<Mesh::Vertex> soup = makeSoup(gridSize(1));
	Segments segments(NUM_SEGMENTS);
	// the same welded geometry the engine queries
	Mesh mesh;
	mesh.addTriangleSurface("sheet", soup.data(), (int)soup.size(), 0);
	int hits = 0;
	RTCDevice device = rtcNewDevice("threads=1");
	for(auto _ : state) {
		RTCScene scene = rtcNewScene(device);
		RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
		int num_cv = mesh.getNumCoordinateVertex(0);
		float *vb = (float*)rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), num_cv);
		for(int i = 0; i < num_cv; i++) {
			const vec3 &p = mesh.getCoordinateVertex(0)[i];
			vb[i * 3 + 0] = p.x; vb[i * 3 + 1] = p.y; vb[i * 3 + 2] = p.z;
		}
		int num_t = mesh.getNumTriangles(0);
		unsigned *ib = (unsigned*)rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), num_t);
		for(int i = 0; i < num_t; i++) for(int k = 0; k < 3; k++) ib[i * 3 + k] = (unsigned)mesh.getTriangles(0)[i].cv[k];
		rtcCommitGeometry(geometry);
		rtcAttachGeometry(scene, geometry);
		rtcReleaseGeometry(geometry);
		rtcCommitScene(scene);
		RTCIntersectContext context;
		rtcInitIntersectContext(&context);
		hits = 0;
		for(int i = 0; i < NUM_SEGMENTS; i++) {
			RTCRayHit rh;
			vec3 d = segments.p1[i] - segments.p0[i];
			rh.ray.org_x = segments.p0[i].x; rh.ray.org_y = segments.p0[i].y; rh.ray.org_z = segments.p0[i].z;
			rh.ray.dir_x = d.x; rh.ray.dir_y = d.y; rh.ray.dir_z = d.z;
			rh.ray.tnear = 0.0f;
			rh.ray.tfar = 1.0f;
			rh.ray.mask = 0xffffffffu;
			rh.ray.flags = 0;
			rh.ray.time = 0.0f;
			rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
			rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
			rtcIntersect1(scene, &context, &rh);
			hits += (rh.hit.geomID != RTC_INVALID_GEOMETRY_ID);
		}
		rtcReleaseScene(scene);
	}
	rtcReleaseDevice(device);
	state.counters["hits"] = hits;
	state.SetItemsProcessed(state.iterations() * NUM_SEGMENTS);
}
#endif

/* The mesh file of the load benchmark, saved once.
 */
const char *meshFile() {
	static std::string name;
	if(name.empty()) {
		name = "/tmp/velmora_bench_mesh_" + std::to_string((long long)getpid()) + ".mesh";
		// 400 x 400 quads, two triangles each: 320,000 triangles
		std::vector<Mesh::Vertex> soup = makeSoup(400);
		Mesh mesh;
		mesh.addTriangleSurface("sheet", soup.data(), (int)soup.size(), 1);
		if(mesh.save(name.c_str()) == 0) fprintf(stderr, "bench_mesh: can't save \"%s\"\n", name.c_str());
	}
	return name.c_str();
}

unsigned long long meshDigest(const Mesh &mesh) {
	unsigned long long h = 1469598103934665603ull;
	auto mix = [&h](const void *data, size_t size) {
		const unsigned char *p = (const unsigned char*)data;
		for(size_t i = 0; i < size; i++) h = (h ^ p[i]) * 1099511628211ull;
	};
	for(int s = 0; s < mesh.getNumSurfaces(); s++) {
		for(int i = 0; i < mesh.getNumTriangles(s); i++) {
			const Mesh::Triangle &t = mesh.getTriangles(s)[i];
			mix(t.v, sizeof(t.v));
			mix(t.cv, sizeof(t.cv));
			mix(t.fl, sizeof(t.fl));
		}
		mix(mesh.getCoordinateVertex(s), sizeof(vec3) * mesh.getNumCoordinateVertex(s));
	}
	return h;
}

void BM_Load_Velmora(benchmark::State &state) {
	const char *name = meshFile();
	unsigned long long digest = 0;
	int triangles = 0;
	for(auto _ : state) {
		Mesh mesh;
		if(mesh.load(name) == 0) {
			state.SkipWithError("can't load the mesh");
			break;
		}
		state.PauseTiming();
		triangles = mesh.getNumTriangles(0);
		digest = meshDigest(mesh);
		state.ResumeTiming();
	}
	state.counters["triangles"] = triangles;
	static unsigned long long printed = 0;
	if(digest != printed) {
		printf("mesh load digest %llu\n", digest);
		printed = digest;
	}
}

void BM_Load_fread(benchmark::State &state) {
	const char *name = meshFile();
	size_t bytes = 0;
	for(auto _ : state) {
		FILE *file = fopen(name, "rb");
		if(file == nullptr) {
			state.SkipWithError("can't open the mesh");
			break;
		}
		fseek(file, 0, SEEK_END);
		long size = ftell(file);
		fseek(file, 0, SEEK_SET);
		unsigned char *data = (unsigned char*)malloc((size_t)size);
		bytes = fread(data, 1, (size_t)size, file);
		fclose(file);
		benchmark::DoNotOptimize(data[bytes / 2]);
		free(data);
	}
	state.counters["bytes"] = (double)bytes;
}

class RatioReporter : public benchmark::ConsoleReporter {
	public:
		void ReportRuns(const std::vector<Run> &runs) override {
			ConsoleReporter::ReportRuns(runs);
			for(const Run &run : runs) {
				if(run.run_type != Run::RT_Iteration) continue;
				// the fastest of a benchmark's repetitions
				auto it = times.find(run.benchmark_name());
				double t = run.GetAdjustedCPUTime();
				if(it == times.end() || t < it->second) times[run.benchmark_name()] = t;
			}
		}
		std::map<std::string, double> times;
};

}

/*
 */
int main(int argc, char **argv) {
	// the engine's own allocator, as Engine::init turns it on
	Memory::init();
	benchmark::Initialize(&argc, argv);
	for(int m : { 1, 2, 4 }) {
		benchmark::RegisterBenchmark("WeldOrder/Velmora", BM_WeldOrder_Velmora)->Arg(m)->Iterations(1)->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_MESH_PEERS
		benchmark::RegisterBenchmark("WeldOrder/meshoptimizer", BM_WeldOrder_meshoptimizer)->Arg(m)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
	}
	benchmark::RegisterBenchmark("Segments/Velmora", BM_Segments_Velmora)->Iterations(1)->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_MESH_PEERS
	benchmark::RegisterBenchmark("Segments/Embree", BM_Segments_Embree)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
	benchmark::RegisterBenchmark("Load/Velmora", BM_Load_Velmora)->Repetitions(5)->Unit(benchmark::kMillisecond);
	benchmark::RegisterBenchmark("Load/fread", BM_Load_fread)->Repetitions(5)->Unit(benchmark::kMillisecond);
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	
	unlink(meshFile());
	
	printf("\n%-24s %14s\n", "operation", "peer/Velmora");
	for(int m : { 1, 2, 4 }) {
		std::string own = "WeldOrder/Velmora/" + std::to_string(m) + "/iterations:1";
		std::string peer = "WeldOrder/meshoptimizer/" + std::to_string(m) + "/iterations:1";
		if(reporter.times.count(own) && reporter.times.count(peer)) {
			printf("%-24s %14.2f\n", ("WeldOrder " + std::to_string(m) + "M").c_str(), reporter.times[peer] / reporter.times[own]);
		}
	}
	if(reporter.times.count("Segments/Velmora/iterations:1") && reporter.times.count("Segments/Embree/iterations:1")) {
		printf("%-24s %14.2f\n", "Segments 1M", reporter.times["Segments/Embree/iterations:1"] / reporter.times["Segments/Velmora/iterations:1"]);
	}
	for(const auto &t : reporter.times) {
		if(t.first.rfind("Load/Velmora", 0) != 0) continue;
		for(const auto &r : reporter.times) {
			if(r.first.rfind("Load/fread", 0) != 0) continue;
			printf("%-24s %14.4f   (Velmora/fread %.1f)\n", "Load 320k triangles", r.second / t.second, t.second / r.second);
		}
	}
	benchmark::Shutdown();
	return 0;
}

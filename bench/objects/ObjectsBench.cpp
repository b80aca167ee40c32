/* Dynamic mesh objects beside meshoptimizer and assimp, decals beside Bullet.
 *
 * Welding: 65,535 distinct vertices, each present 6 times with a jitter of
 * up to 5e-7 per position component (393,210 records): the object's sort
 * and tolerance weld (updateIndices) against meshopt_generateVertexRemap,
 * which merges bit-equal vertices only. Counter "unique": the vertices kept.
 *
 * Normals and tangents of a wavy 225 x 225 grid (100,352 triangles over
 * 50,625 vertices): updateNormals plus updateTangents against assimp's
 * smooth-normal and tangent-space steps on the same triangles (imported from
 * OBJ text outside the timing). Counters: the mean angle in degrees between
 * each normal and the sheet's exact normal, and between the two tangents.
 *
 * Decal volumes over a large static mesh beside Bullet's btDbvt: see
 * decals/DecalBench.cpp.
 *
 * At the end each peer's processor time is printed as a ratio to the
 * engine's (above 1: the engine is faster).
 */

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "objects/ObjectMeshDynamic.h"

#ifdef VELMORA_HAVE_OBJECT_PEERS
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <meshoptimizer.h>
#endif

namespace {

typedef ObjectMeshDynamic::RenderVertex RenderVertex;

enum {
	NUM_UNIQUE = 65535,
	NUM_COPIES = 6,
	GRID = 225,
};

/* Distinct vertices on a unit cube's volume, each copied with a jitter
 * that stays within the weld tolerance.
 */
std::vector<RenderVertex> makeCopies() {
	std::vector<RenderVertex> ret;
	ret.reserve(NUM_UNIQUE * NUM_COPIES);
	unsigned int seed = 1;
	auto random = [&seed]() {
		seed = seed * 1664525u + 1013904223u;
		return (float)(seed >> 8) / 16777216.0f;
	};
	std::vector<RenderVertex> unique(NUM_UNIQUE);
	for(RenderVertex &v : unique) {
		v.position = vec3(random(),random(),random());
		v.normal = vec3(0.0f,0.0f,1.0f);
		v.texcoord = vec4(0.0f,0.0f,0.0f,0.0f);
		v.tangent = vec4(1.0f,0.0f,0.0f,1.0f);
	}
	for(int c = 0; c < NUM_COPIES; c++) {
		for(const RenderVertex &u : unique) {
			RenderVertex v = u;
			if(c) {
				v.position.x += (random() - 0.5f) * 1e-6f;
				v.position.y += (random() - 0.5f) * 1e-6f;
				v.position.z += (random() - 0.5f) * 1e-6f;
			}
			ret.push_back(v);
		}
	}
	return ret;
}

void BM_Weld_Velmora(benchmark::State &state) {
	std::vector<RenderVertex> copies = makeCopies();
	int unique = 0;
	for(auto _ : state) {
		state.PauseTiming();
		ObjectMeshDynamic object;
		MeshDynamic *mesh = object.getMesh();
		mesh->addVertexArray(copies.data(),(int)copies.size());
		state.ResumeTiming();
		object.updateIndices();
		unique = object.getNumVertex();
	}
	state.counters["unique"] = unique;
	state.SetItemsProcessed(state.iterations() * (int64_t)copies.size());
}

/* The sheet z = f(x, y) with its exact normal.
 */
vec3 sheet(float s,float t) {
	return vec3(s * 100.0f,t * 100.0f,sinf(s * 12.0f) * cosf(t * 9.0f) * 6.0f);
}

vec3 sheetNormal(float s,float t) {
	float dx = cosf(s * 12.0f) * 12.0f * cosf(t * 9.0f) * 6.0f / 100.0f;
	float dy = -sinf(s * 12.0f) * sinf(t * 9.0f) * 9.0f * 6.0f / 100.0f;
	return normalize(vec3(-dx,-dy,1.0f));
}

void fillGrid(ObjectMeshDynamic &object) {
	for(int y = 0; y < GRID; y++) {
		for(int x = 0; x < GRID; x++) {
			float s = (float)x / (GRID - 1), t = (float)y / (GRID - 1);
			object.addVertex(sheet(s,t));
			object.addTexCoord(vec4(s * 16.0f,t * 16.0f,0.0f,0.0f));
		}
	}
	for(int y = 0; y + 1 < GRID; y++) {
		for(int x = 0; x + 1 < GRID; x++) {
			int a = y * GRID + x, b = a + 1, c = a + GRID + 1, d = a + GRID;
			for(int i : { a, b, c, a, c, d }) object.addIndex((unsigned short)i);
		}
	}
}

float angle(const vec3 &a,const vec3 &b) {
	float l = a.length() * b.length();
	if(l < 1e-12f) return 180.0f;
	float c = dot(a,b) / l;
	c = (c > 1.0f) ? 1.0f : (c < -1.0f ? -1.0f : c);
	return acosf(c) * 57.29578f;
}

// the mean angle of the object's normals to the exact ones
float normalError(const ObjectMeshDynamic &object) {
	double sum = 0.0;
	for(int i = 0; i < object.getNumVertex(); i++) {
		float s = (float)(i % GRID) / (GRID - 1), t = (float)(i / GRID) / (GRID - 1);
		sum += angle(object.getNormal(i),sheetNormal(s,t));
	}
	return (float)(sum / object.getNumVertex());
}

std::vector<vec3> velmora_tangents;

void BM_Tangents_Velmora(benchmark::State &state) {
	ObjectMeshDynamic object;
	fillGrid(object);
	for(auto _ : state) {
		object.updateNormals();
		object.updateTangents();
	}
	state.counters["normal_error_deg"] = normalError(object);
	velmora_tangents.resize(object.getNumVertex());
	for(int i = 0; i < object.getNumVertex(); i++) {
		const vec4 &t = object.getVertexArray()[i].tangent;
		velmora_tangents[i] = vec3(t.x,t.y,t.z);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)(object.getNumIndices() / 3));
}

#ifdef VELMORA_HAVE_OBJECT_PEERS
void BM_Weld_meshoptimizer(benchmark::State &state) {
	std::vector<RenderVertex> copies = makeCopies();
	std::vector<unsigned int> remap(copies.size());
	size_t unique = 0;
	for(auto _ : state) {
		unique = meshopt_generateVertexRemap(remap.data(),nullptr,copies.size(),copies.data(),copies.size(),sizeof(RenderVertex));
	}
	state.counters["unique"] = (double)unique;
	state.SetItemsProcessed(state.iterations() * (int64_t)copies.size());
}

std::string gridObj() {
	std::string text;
	text.reserve(8 << 20);
	char line[128];
	for(int y = 0; y < GRID; y++) {
		for(int x = 0; x < GRID; x++) {
			float s = (float)x / (GRID - 1), t = (float)y / (GRID - 1);
			vec3 p = sheet(s,t);
			snprintf(line,sizeof(line),"v %.9g %.9g %.9g\nvt %.9g %.9g\n",p.x,p.y,p.z,s * 16.0f,t * 16.0f);
			text += line;
		}
	}
	for(int y = 0; y + 1 < GRID; y++) {
		for(int x = 0; x + 1 < GRID; x++) {
			int a = y * GRID + x + 1, b = a + 1, c = a + GRID + 1, d = a + GRID;
			snprintf(line,sizeof(line),"f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n",a,a,b,b,c,c,a,a,c,c,d,d);
			text += line;
		}
	}
	return text;
}

void BM_Tangents_assimp(benchmark::State &state) {
	std::string obj = gridObj();
	Assimp::Importer importer;
	const aiScene *scene = nullptr;
	for(auto _ : state) {
		state.PauseTiming();
		importer.FreeScene();
		scene = importer.ReadFileFromMemory(obj.data(),obj.size(),0,"obj");
		state.ResumeTiming();
		scene = importer.ApplyPostProcessing(aiProcess_GenSmoothNormals | aiProcess_CalcTangentSpace);
	}
	if(scene == nullptr || scene->mNumMeshes != 1) {
		state.SkipWithError("assimp did not read the grid");
		return;
	}
	const aiMesh *mesh = scene->mMeshes[0];
	// corners in face order: face f, corner k is the grid vertex of the engine's index 3f + k
	std::vector<int> grid_index;
	for(int y = 0; y + 1 < GRID; y++) {
		for(int x = 0; x + 1 < GRID; x++) {
			int a = y * GRID + x, b = a + 1, c = a + GRID + 1, d = a + GRID;
			for(int i : { a, b, c, a, c, d }) grid_index.push_back(i);
		}
	}
	double normal_sum = 0.0, tangent_sum = 0.0;
	int count = 0;
	for(unsigned int f = 0; f < mesh->mNumFaces && f * 3 + 2 < grid_index.size(); f++) {
		for(unsigned int k = 0; k < mesh->mFaces[f].mNumIndices && k < 3; k++) {
			unsigned int v = mesh->mFaces[f].mIndices[k];
			int g = grid_index[f * 3 + k];
			float s = (float)(g % GRID) / (GRID - 1), t = (float)(g / GRID) / (GRID - 1);
			const aiVector3D &n = mesh->mNormals[v];
			normal_sum += angle(vec3(n.x,n.y,n.z),sheetNormal(s,t));
			if(mesh->mTangents && (size_t)g < velmora_tangents.size()) {
				const aiVector3D &tn = mesh->mTangents[v];
				tangent_sum += angle(vec3(tn.x,tn.y,tn.z),velmora_tangents[g]);
			}
			count++;
		}
	}
	state.counters["normal_error_deg"] = count ? normal_sum / count : 0.0;
	state.counters["tangent_vs_velmora_deg"] = count ? tangent_sum / count : 0.0;
	state.SetItemsProcessed(state.iterations() * (int64_t)mesh->mNumFaces);
}
#endif

class RatioReporter : public benchmark::ConsoleReporter {
	public:
		void ReportRuns(const std::vector<Run> &runs) override {
			ConsoleReporter::ReportRuns(runs);
			for(const Run &run : runs) {
				if(run.run_type != Run::RT_Iteration) continue;
				times[run.benchmark_name()] = run.GetAdjustedCPUTime();
			}
		}
		std::map<std::string, double> times;
};

}

/*
 */
int main(int argc, char **argv) {
	benchmark::Initialize(&argc, argv);
	benchmark::RegisterBenchmark("Weld/Velmora", BM_Weld_Velmora)->Iterations(3)->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_OBJECT_PEERS
	benchmark::RegisterBenchmark("Weld/meshoptimizer", BM_Weld_meshoptimizer)->Iterations(3)->Unit(benchmark::kMillisecond);
#endif
	benchmark::RegisterBenchmark("Tangents/Velmora", BM_Tangents_Velmora)->Iterations(5)->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_OBJECT_PEERS
	benchmark::RegisterBenchmark("Tangents/assimp", BM_Tangents_assimp)->Iterations(5)->Unit(benchmark::kMillisecond);
#endif
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	
	printf("\n%-24s %14s\n", "operation", "peer/Velmora");
	const char *pairs[][3] = {
		{ "Weld 393k", "Weld/Velmora/iterations:3", "Weld/meshoptimizer/iterations:3" },
		{ "Normals+tangents 100k", "Tangents/Velmora/iterations:5", "Tangents/assimp/iterations:5" },
		{ "Decal triangles 10k", "DecalTriangles/Velmora/iterations:3", "DecalTriangles/btDbvt/iterations:3" },
	};
	for(auto &p : pairs) {
		if(reporter.times.count(p[1]) && reporter.times.count(p[2])) printf("%-24s %14.2f\n", p[0], reporter.times[p[2]] / reporter.times[p[1]]);
	}
	benchmark::Shutdown();
	return 0;
}

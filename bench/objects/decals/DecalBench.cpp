// The triangles a decal takes from a large static mesh beside Bullet's
// dynamic AABB tree (btDbvt). A wavy 384 x 384 sheet (294,912 triangles, one
// surface) and 10,000 orthographic decal volumes, 2 x 2 units, looking down
// at spread points. Measured, on one thread: the tree build plus, per volume,
// the candidate triangles and the decal's own test of their three corners
// against the volume. The engine asks the mesh's lazily built triangle tree
// (Mesh::getCollision with the frustum); the peer puts one box per
// triangle into a btDbvt and walks it with the volume's six planes
// (collideKDOP), the way its users cull against a frustum. The boxes go in
// one by one in a shuffled order: in scan order the tree degenerates and the
// build alone takes over ten times as long; a top-down rebuild after the
// inserts (optimizeTopDown) doubles the build without speeding the walks.
//
// Counter "triangles": the triangles that pass the corner test over all
// volumes; both sides must find the same number.

#include <benchmark/benchmark.h>

#include <math.h>

#include <utility>
#include <vector>

#include "math/BoundFrustum.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"

#ifdef VELMORA_HAVE_BULLET
	#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#endif

namespace {

enum {
	SHEET = 384,
	NUM_DECALS = 10000,
};

float height(float x,float y) { return sinf(x * 0.21f) * cosf(y * 0.17f) * 1.5f; }

// every triangle with its own three corners, as a mesh file's soup
const std::vector<Mesh::Vertex> &soup() {
	static std::vector<Mesh::Vertex> ret;
	if(ret.empty()) {
		for(int y = 0; y < SHEET; y++) {
			for(int x = 0; x < SHEET; x++) {
				const float cx[6] = { 0, 1, 1, 1, 0, 0 };
				const float cy[6] = { 0, 0, 1, 1, 1, 0 };
				for(int k = 0; k < 6; k++) {
					Mesh::Vertex v;
					float px = x + cx[k], py = y + cy[k];
					v.position = vec3(px,py,height(px,py));
					v.normal = vec3(0.0f,0.0f,1.0f);
					ret.push_back(v);
				}
			}
		}
	}
	return ret;
}

const std::vector<BoundFrustum> &volumes() {
	static std::vector<BoundFrustum> ret;
	if(ret.empty()) {
		unsigned int seed = 7;
		auto random = [&seed]() {
			seed = seed * 1664525u + 1013904223u;
			return (float)(seed >> 8) / 16777216.0f;
		};
		const mat4 projection = ortho(-1.0f,1.0f,-1.0f,1.0f,0.0f,8.0f);
		for(int i = 0; i < NUM_DECALS; i++) {
			mat4 modelview;
			inverse(modelview,translate(random() * (SHEET - 2) + 1.0f,random() * (SHEET - 2) + 1.0f,4.0f));
			ret.push_back(BoundFrustum(projection,modelview));
		}
	}
	return ret;
}

void BM_DecalTriangles_Velmora(benchmark::State &state) {
	const std::vector<Mesh::Vertex> &v = soup();
	const std::vector<BoundFrustum> &decals = volumes();
	size_t found = 0;
	for(auto _ : state) {
		state.PauseTiming();
		Mesh *mesh = new Mesh();
		mesh->addTriangleSurface("sheet",v.data(),(int)v.size(),0);
		state.ResumeTiming();
		const Mesh::Vertex *vertex = mesh->getVertex(0);
		VectorStack<Mesh::Triangle*,128> triangles;
		found = 0;
		for(const BoundFrustum &f : decals) {
			mesh->getCollision(f,triangles,0);
			for(int i = 0; i < triangles.size(); i++) {
				const Mesh::Triangle *t = triangles[i];
				const vec3 p[3] = { vertex[t->v[0]].position, vertex[t->v[1]].position, vertex[t->v[2]].position };
				found += f.inside(p,3);
			}
		}
		state.PauseTiming();
		delete mesh;
		state.ResumeTiming();
	}
	state.counters["triangles"] = (double)found;
}

#ifdef VELMORA_HAVE_BULLET

inline btVector3 bt(const vec3 &v) { return btVector3(v.x,v.y,v.z); }

struct BulletTriangles : btDbvt::ICollide {
	const BoundFrustum *frustum;
	const Mesh::Vertex *vertex;
	const Mesh::Triangle *triangles;
	size_t found = 0;
	void Process(const btDbvtNode *leaf) override {
		const Mesh::Triangle *t = &triangles[(size_t)leaf->data];
		const vec3 p[3] = { vertex[t->v[0]].position, vertex[t->v[1]].position, vertex[t->v[2]].position };
		found += frustum->inside(p,3);
	}
};

void BM_DecalTriangles_btDbvt(benchmark::State &state) {
	const std::vector<Mesh::Vertex> &v = soup();
	const std::vector<BoundFrustum> &decals = volumes();
	// the same welded triangles the engine's mesh holds
	Mesh mesh;
	mesh.addTriangleSurface("sheet",v.data(),(int)v.size(),0);
	const Mesh::Vertex *vertex = mesh.getVertex(0);
	const Mesh::Triangle *triangles = mesh.getTriangles(0);
	int num_triangles = mesh.getNumTriangles(0);
	// inserted in scan order the tree degenerates; a shuffled order keeps it shallow
	std::vector<int> order(num_triangles);
	for(int i = 0; i < num_triangles; i++) order[i] = i;
	unsigned int seed = 11;
	for(int i = num_triangles - 1; i > 0; i--) {
		seed = seed * 1664525u + 1013904223u;
		std::swap(order[i],order[(seed >> 8) % (unsigned int)(i + 1)]);
	}
	size_t found = 0;
	for(auto _ : state) {
		btDbvt tree;
		for(int j = 0; j < num_triangles; j++) {
			int i = order[j];
			const Mesh::Triangle &t = triangles[i];
			vec3 mn = min(min(vertex[t.v[0]].position,vertex[t.v[1]].position),vertex[t.v[2]].position);
			vec3 mx = max(max(vertex[t.v[0]].position,vertex[t.v[1]].position),vertex[t.v[2]].position);
			tree.insert(btDbvtVolume::FromMM(bt(mn),bt(mx)),(void*)(size_t)i);
		}
		// a tree that will not change is rebuilt top-down once
		BulletTriangles collect;
		collect.vertex = vertex;
		collect.triangles = triangles;
		for(const BoundFrustum &f : decals) {
			btVector3 normals[6];
			btScalar offsets[6];
			const vec4 *planes = f.getPlanes();
			for(int j = 0; j < 6; j++) {
				normals[j] = btVector3(planes[j].x,planes[j].y,planes[j].z);
				offsets[j] = planes[j].w;
			}
			collect.frustum = &f;
			btDbvt::collideKDOP(tree.m_root,normals,offsets,6,collect);
		}
		found = collect.found;
		state.PauseTiming();
		tree.clear();
		state.ResumeTiming();
	}
	state.counters["triangles"] = (double)found;
}

#endif

}

BENCHMARK(BM_DecalTriangles_Velmora)->Name("DecalTriangles/Velmora")->Iterations(3)->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_BULLET
BENCHMARK(BM_DecalTriangles_btDbvt)->Name("DecalTriangles/btDbvt")->Iterations(3)->Unit(benchmark::kMillisecond);
#endif

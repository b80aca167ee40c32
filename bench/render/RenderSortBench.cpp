// The keyed sorts of the draw order beside pdqsort on the same key records:
// the opaque sort of 10^5 surface records in blocks of 1024, and the paired
// sort of 10^6 records whose keys are sorted, reverse-sorted or all equal.
// Every round sorts a fresh copy of the same input, the copy timed alike.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#if __has_include(<boost/sort/pdqsort/pdqsort.hpp>)
#include <boost/sort/pdqsort/pdqsort.hpp>
#define VELMORA_HAVE_PDQSORT 1
#endif

#include "base/Vector.h"
#include "math/Sort.h"
#include "objects/Object.h"
#include "objects/ObjectSurface.h"
#include "render/RenderSort.h"
#include "render/materials/Material.h"

namespace {

typedef SurfaceShaderCompare::Compare Key;

// a record and the element it moves, as pdqsort takes them
struct Pair {
	const Key *key;
	ObjectSurface *surface;
};

struct PairCompare {
	bool operator()(const Pair &p0,const Pair &p1) const { return SurfaceShaderCompare()(p0.key,p1.key) > 0; }
};

class BenchObject : public Object {
	public:
		BenchObject(int num,unsigned int seed) : Object(OBJECT_MESH), resources(num) {
			std::mt19937 random(seed);
			for(int &r : resources) r = (int)(random() % 512);
			for(int i = 0; i < 8; i++) materials.emplace_back(new Material());
		}
		int getNumSurfaces() const override { return (int)resources.size(); }
		Material *getMaterial(int s) const override { return materials[s & 7].get(); }
		int getResource(int s) const override { return resources[s]; }
		std::vector<int> resources;
		std::vector<std::unique_ptr<Material>> materials;
};

const int num_surfaces = 100000;
const int num_keys = 1000000;

// an object keeps at most Object::MAX_SURFACES render records, so the
// surfaces come from several objects, as in a real frame
const int num_objects = 4;
const int surfaces_per_object = num_surfaces / num_objects;
static_assert(surfaces_per_object <= Object::MAX_SURFACES,"an object holds the surfaces it is asked for");

struct SurfaceInput {
	SurfaceInput() {
		for(int i = 0; i < num_objects; i++) objects.emplace_back(new BenchObject(surfaces_per_object,1234 + i));
		std::vector<int> order(num_surfaces);
		for(int i = 0; i < num_surfaces; i++) order[i] = i;
		std::shuffle(order.begin(),order.end(),std::mt19937(99));
		for(int i : order) {
			ObjectSurface *s = objects[i / surfaces_per_object]->getObjectSurface(i % surfaces_per_object);
			if(s == nullptr) abort();
			list.push_back(s);
		}
	}
	std::vector<std::unique_ptr<BenchObject>> objects;
	std::vector<ObjectSurface*> list;
};

SurfaceInput &surfaces() {
	static SurfaceInput input;
	return input;
}

void BM_SortSurfaceShader(benchmark::State &state) {
	SurfaceInput &input = surfaces();
	InitSurfaceShader();
	Vector<ObjectSurface*> list;
	for(auto _ : state) {
		list.clear();
		for(ObjectSurface *s : input.list) list.append(s);
		SortSurfaceShader(list,4);
		benchmark::DoNotOptimize(list.get());
	}
	ShutdownSurfaceShader();
	state.SetItemsProcessed(state.iterations() * num_surfaces);
}

// the same records, keyed once, sorted by pdqsort in the same blocks
#ifdef VELMORA_HAVE_PDQSORT
void BM_PdqSortSurfaceShader(benchmark::State &state) {
	SurfaceInput &input = surfaces();
	std::vector<Key> keys(num_surfaces);
	std::vector<Pair> pairs(num_surfaces);
	for(auto _ : state) {
		for(int i = 0; i < num_surfaces; i++) {
			ObjectSurface *s = input.list[i];
			Key &k = keys[i];
			k.order = s->material->getOrder();
			Shader *shader = s->getShader(4);
			k.shader = (shader ? 1 << 16 : 0) | (s->material->getID() & 0xffff);
			k.resource = (s->resource << 16) | s->surface;
			k.distance = s->object->getRenderDistance();
			pairs[i].key = &k;
			pairs[i].surface = s;
		}
		for(int begin = 0; begin < num_surfaces; begin += 1024) {
			int end = std::min(begin + 1024,num_surfaces);
			boost::sort::pdqsort(pairs.begin() + begin,pairs.begin() + end,PairCompare());
		}
		benchmark::DoNotOptimize(pairs.data());
	}
	state.SetItemsProcessed(state.iterations() * num_surfaces);
}
#endif

enum { SORTED = 0, REVERSE, EQUAL };

std::vector<Key> make_keys(int kind) {
	std::vector<Key> keys(num_keys);
	for(int i = 0; i < num_keys; i++) {
		int v = (kind == SORTED) ? i : (kind == REVERSE) ? num_keys - i : 5;
		keys[i].order = 0;
		keys[i].shader = v >> 10;
		keys[i].resource = v & 1023;
		keys[i].distance = 1.0f;
	}
	return keys;
}

// the engine's paired sort: pointers to the records, the elements in step
void BM_QuickDoubleSortKeys(benchmark::State &state) {
	const std::vector<Key> keys = make_keys((int)state.range(0));
	std::vector<const Key*> pointers(num_keys);
	std::vector<ObjectSurface*> values(num_keys);
	for(auto _ : state) {
		for(int i = 0; i < num_keys; i++) {
			pointers[i] = &keys[i];
			values[i] = reinterpret_cast<ObjectSurface*>((size_t)i);
		}
		quick_double_sort_2(pointers.data(),values.data(),num_keys,SurfaceShaderCompare());
		benchmark::DoNotOptimize(values.data());
	}
	state.SetItemsProcessed(state.iterations() * num_keys);
}

#ifdef VELMORA_HAVE_PDQSORT
void BM_PdqSortKeys(benchmark::State &state) {
	const std::vector<Key> keys = make_keys((int)state.range(0));
	std::vector<Pair> pairs(num_keys);
	for(auto _ : state) {
		for(int i = 0; i < num_keys; i++) {
			pairs[i].key = &keys[i];
			pairs[i].surface = reinterpret_cast<ObjectSurface*>((size_t)i);
		}
		boost::sort::pdqsort(pairs.begin(),pairs.end(),PairCompare());
		benchmark::DoNotOptimize(pairs.data());
	}
	state.SetItemsProcessed(state.iterations() * num_keys);
}
#endif

BENCHMARK(BM_SortSurfaceShader)->Unit(benchmark::kMicrosecond);
#ifdef VELMORA_HAVE_PDQSORT
BENCHMARK(BM_PdqSortSurfaceShader)->Unit(benchmark::kMicrosecond);
#endif
// argument: 0 sorted keys, 1 reverse-sorted keys, 2 all keys equal
BENCHMARK(BM_QuickDoubleSortKeys)->Arg(SORTED)->Arg(REVERSE)->Arg(EQUAL)->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_PDQSORT
BENCHMARK(BM_PdqSortKeys)->Arg(SORTED)->Arg(REVERSE)->Arg(EQUAL)->Unit(benchmark::kMillisecond);
#endif

} // namespace

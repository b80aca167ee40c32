// The spatial trees beside two peers over one level-like layout: 50,000 boxes
// of mixed sizes (many small props, fewer pieces of furniture and buildings,
// a few large terrain pieces) on a 2 km square with some height. Measured:
// inserting everything (ours also apart: making the nodes, and filing the
// waiting nodes, the part that the peers' insertion matches), and a frame
// of 5% of the boxes moved followed by
// 1,000 box, 1,000 sphere, 4 frustum-and-distance and 1,000 segment
// queries. The peers are Bullet's dynamic AABB tree (btDbvt) and
// Boost.Geometry's R-tree (quadratic split, 16 per node), each used the way
// its users do: box queries on boxes, spheres and frustums filtered in the
// callback, rays through the tree's ray walk.
//
// The frame's counters give what each library found in the first frame, by
// query kind, and Frame/exact tests every box's own bounds one by one with
// exact geometry (its time means nothing). The peers' sphere filter is the
// engine's sphere-against-box test, which compares the box with the cube
// around the sphere: they also count the boxes in the cube's corners, about
// a third more than meet the sphere. Ours tests the box and its bounding
// sphere: a few more than meet the sphere, and every box that meets a query.

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <memory>
#include <random>
#include <vector>

#include "base/Memory.h"
#include "engine/Engine.h"
#include "game/PropertyManager.h"
#include "math/BoundBox.h"
#include "math/BoundFrustum.h"
#include "math/BoundSphere.h"
#include "math/Transform.h"
#include "objects/Object.h"
#include "physics/Physics.h"
#include "render/renderer/Visualizer.h"
#include "world/editor/Editor.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

#ifdef VELMORA_HAVE_BULLET
	#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#endif

#ifdef VELMORA_HAVE_BOOST_RTREE
	#include <boost/geometry.hpp>
	#include <boost/geometry/geometries/box.hpp>
	#include <boost/geometry/geometries/point.hpp>
	#include <boost/geometry/geometries/segment.hpp>
	#include <boost/geometry/index/rtree.hpp>
#endif

namespace {

const int NUM_BOXES = 50000;
const int NUM_QUERIES = 1000;
const int NUM_FRUSTUMS = 4;
const float FRUSTUM_DISTANCE = 300.0f;

// what one frame found, by query kind
enum { KIND_BOX = 0, KIND_SPHERE, KIND_FRUSTUM, KIND_SEGMENT, NUM_KINDS };
typedef size_t Found[NUM_KINDS];

/* The scene and the work of every frame, the same for every library.
 */
struct Item {
	vec3 center;
	vec3 half;
};

struct Scene {
	std::vector<Item> items;
	// per frame: which items move and where to
	std::vector<std::vector<std::pair<int,vec3> > > moves;
	std::vector<BoundBox> boxes;
	std::vector<BoundSphere> spheres;
	std::vector<std::pair<vec3,vec3> > segments;
	std::vector<BoundFrustum> frustums;
	std::vector<vec3> cameras;
	
	Scene() {
		std::mt19937 rng(2024);
		std::uniform_real_distribution<float> unit(0.0f,1.0f);
		auto range = [&](float a,float b) { return a + (b - a) * unit(rng); };
		items.resize(NUM_BOXES);
		for(Item &item : items) {
			float r = unit(rng);
			float size = (r < 0.8f) ? range(0.1f,1.5f) : (r < 0.97f) ? range(2.0f,10.0f) : (r < 0.999f) ? range(10.0f,40.0f) : range(80.0f,300.0f);
			// props cluster in rooms and streets
			float x = floorf(range(-1000.0f,1000.0f) / 50.0f) * 50.0f + range(0.0f,40.0f);
			float y = floorf(range(-1000.0f,1000.0f) / 50.0f) * 50.0f + range(0.0f,40.0f);
			item.center = vec3(x,y,range(0.0f,30.0f));
			item.half = vec3(size * range(0.5f,1.0f),size * range(0.5f,1.0f),size * range(0.3f,1.0f));
		}
		const int frames = 8;
		moves.resize(frames);
		for(auto &frame : moves) {
			for(int i = 0; i < NUM_BOXES / 20; i++) {
				int index = (int)(rng() % NUM_BOXES);
				frame.push_back(std::make_pair(index,vec3(range(-1.0f,1.0f),range(-1.0f,1.0f),range(-0.2f,0.2f))));
			}
		}
		for(int i = 0; i < NUM_QUERIES; i++) {
			vec3 c(range(-1000.0f,1000.0f),range(-1000.0f,1000.0f),range(0.0f,30.0f));
			vec3 h(range(1.0f,20.0f),range(1.0f,20.0f),range(1.0f,10.0f));
			boxes.push_back(BoundBox(c - h,c + h));
			spheres.push_back(BoundSphere(vec3(range(-1000.0f,1000.0f),range(-1000.0f,1000.0f),range(0.0f,30.0f)),range(1.0f,20.0f)));
			vec3 p0(range(-1000.0f,1000.0f),range(-1000.0f,1000.0f),range(0.0f,30.0f));
			vec3 dir(range(-1.0f,1.0f),range(-1.0f,1.0f),range(-0.1f,0.1f));
			segments.push_back(std::make_pair(p0,p0 + dir * range(10.0f,100.0f)));
		}
		for(int i = 0; i < NUM_FRUSTUMS; i++) {
			vec3 eye(range(-800.0f,800.0f),range(-800.0f,800.0f),range(2.0f,20.0f));
			vec3 target = eye + vec3(range(-1.0f,1.0f),range(-1.0f,1.0f),0.0f);
			frustums.push_back(BoundFrustum(perspective(70.0f,16.0f / 9.0f,0.1f,1000.0f),lookAt(eye,target,vec3(0.0f,0.0f,1.0f))));
			cameras.push_back(eye);
		}
	}
};

const Scene &scene() {
	static Scene s;
	return s;
}

/******************************************************************************\
*
* Velmora
*
\******************************************************************************/

class Box : public Object {
	public:
		Box() : Object(OBJECT_DUMMY) { }
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		void setHalf(const vec3 &half) {
			box.set(-half,half);
			sphere.set(box);
		}
		BoundBox box;
		BoundSphere sphere;
};

struct VelmoraIndex {
	std::vector<Box*> boxes;
	std::vector<vec3> positions;
	Vector<Node*> nodes;
	Vector<Object*> objects;
	VelmoraIndex() {
		if(engine.world == nullptr) {
			engine.property_manager = new PropertyManager();
			engine.visualizer = new Visualizer();
			engine.physics = new Physics();
			engine.world = new World();
			engine.editor = new Editor();
		}
	}
	~VelmoraIndex() {
		for(Box *b : boxes) delete b;
	}
	void build() {
		make();
		file();
	}
	// the nodes, waiting to be filed
	void make() {
		for(const Item &item : scene().items) {
			Box *b = new Box();
			b->setHalf(item.half);
			b->setWorldTransform(translate(item.center));
			boxes.push_back(b);
			positions.push_back(item.center);
		}
	}
	// filing the waiting nodes: what the peers' insertion does
	void file() {
		engine.world->getSpatial()->update();
	}
	// the frame after a deletion forgets the deleted nodes
	static void forget() {
		engine.world->update();
	}
	void frame(int f,Found &found) {
		for(const auto &move : scene().moves[f % scene().moves.size()]) {
			vec3 &p = positions[move.first];
			p = p + move.second;
			boxes[move.first]->setWorldTransform(translate(p));
		}
		WorldSpatial *spatial = engine.world->getSpatial();
		spatial->update();
		const Scene &s = scene();
		for(const BoundBox &b : s.boxes) { spatial->getIntersection(b,nodes); found[KIND_BOX] += nodes.size(); }
		for(const BoundSphere &b : s.spheres) { spatial->getIntersection(b,nodes); found[KIND_SPHERE] += nodes.size(); }
		for(size_t i = 0; i < s.frustums.size(); i++) { spatial->getIntersection(s.frustums[i],s.cameras[i],FRUSTUM_DISTANCE,nodes); found[KIND_FRUSTUM] += nodes.size(); }
		for(const auto &seg : s.segments) { spatial->getIntersection(seg.first,seg.second,objects); found[KIND_SEGMENT] += objects.size(); }
	}
};

/******************************************************************************\
*
* Bullet
*
\******************************************************************************/

#ifdef VELMORA_HAVE_BULLET

inline btVector3 bt(const vec3 &v) { return btVector3(v.x,v.y,v.z); }

struct BulletCollect : btDbvt::ICollide {
	size_t count = 0;
	void Process(const btDbvtNode*) override { count++; }
};

// spheres are box queries filtered by the engine's sphere and box test
struct BulletSphere : btDbvt::ICollide {
	const BoundSphere *sphere;
	size_t count = 0;
	void Process(const btDbvtNode *leaf) override {
		const btVector3 &mn = leaf->volume.Mins();
		const btVector3 &mx = leaf->volume.Maxs();
		if(sphere->inside(BoundBox(vec3(mn.x(),mn.y(),mn.z()),vec3(mx.x(),mx.y(),mx.z())))) count++;
	}
};

// frustums walk the planes; the distance is tested per leaf
struct BulletFrustum : btDbvt::ICollide {
	vec3 camera;
	float distance;
	size_t count = 0;
	void Process(const btDbvtNode *leaf) override {
		btVector3 c = leaf->volume.Center();
		btVector3 e = leaf->volume.Extents();
		BoundSphere s(vec3(c.x(),c.y(),c.z()),e.length());
		if(s.distanceValid(camera) <= distance) count++;
	}
};

struct BulletIndex {
	btDbvt tree;
	std::vector<btDbvtNode*> leaves;
	std::vector<vec3> positions;
	void build() {
		for(const Item &item : scene().items) {
			btDbvtVolume volume = btDbvtVolume::FromMM(bt(item.center - item.half),bt(item.center + item.half));
			leaves.push_back(tree.insert(volume,nullptr));
			positions.push_back(item.center);
		}
	}
	void frame(int f,Found &found) {
		const Scene &s = scene();
		for(const auto &move : s.moves[f % s.moves.size()]) {
			vec3 &p = positions[move.first];
			p = p + move.second;
			const vec3 &half = s.items[move.first].half;
			btDbvtVolume volume = btDbvtVolume::FromMM(bt(p - half),bt(p + half));
			tree.update(leaves[move.first],volume);
		}
		for(const BoundBox &b : s.boxes) {
			BulletCollect collect;
			tree.collideTV(tree.m_root,btDbvtVolume::FromMM(bt(b.getMin()),bt(b.getMax())),collect);
			found[KIND_BOX] += collect.count;
		}
		for(const BoundSphere &b : s.spheres) {
			BulletSphere collect;
			collect.sphere = &b;
			vec3 r(b.getRadius());
			tree.collideTV(tree.m_root,btDbvtVolume::FromMM(bt(b.getCenter() - r),bt(b.getCenter() + r)),collect);
			found[KIND_SPHERE] += collect.count;
		}
		for(size_t i = 0; i < s.frustums.size(); i++) {
			btVector3 normals[6];
			btScalar offsets[6];
			const vec4 *planes = s.frustums[i].getPlanes();
			for(int j = 0; j < 6; j++) {
				normals[j] = btVector3(planes[j].x,planes[j].y,planes[j].z);
				offsets[j] = planes[j].w;
			}
			BulletFrustum collect;
			collect.camera = s.cameras[i];
			collect.distance = FRUSTUM_DISTANCE;
			btDbvt::collideKDOP(tree.m_root,normals,offsets,6,collect);
			found[KIND_FRUSTUM] += collect.count;
		}
		for(const auto &seg : s.segments) {
			BulletCollect collect;
			btDbvt::rayTest(tree.m_root,bt(seg.first),bt(seg.second),collect);
			found[KIND_SEGMENT] += collect.count;
		}
	}
};

#endif

/******************************************************************************\
*
* Boost.Geometry
*
\******************************************************************************/

#ifdef VELMORA_HAVE_BOOST_RTREE

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

typedef bg::model::point<float,3,bg::cs::cartesian> BPoint;
typedef bg::model::box<BPoint> BBox;
typedef bg::model::segment<BPoint> BSegment;
typedef std::pair<BBox,int> BValue;

inline BPoint bp(const vec3 &v) { return BPoint(v.x,v.y,v.z); }

struct BoostIndex {
	bgi::rtree<BValue,bgi::quadratic<16> > tree;
	std::vector<vec3> positions;
	std::vector<BValue> found_values;
	void build() {
		int index = 0;
		for(const Item &item : scene().items) {
			tree.insert(BValue(BBox(bp(item.center - item.half),bp(item.center + item.half)),index++));
			positions.push_back(item.center);
		}
	}
	void frame(int f,Found &found) {
		const Scene &s = scene();
		for(const auto &move : s.moves[f % s.moves.size()]) {
			vec3 &p = positions[move.first];
			const vec3 &half = s.items[move.first].half;
			tree.remove(BValue(BBox(bp(p - half),bp(p + half)),move.first));
			p = p + move.second;
			tree.insert(BValue(BBox(bp(p - half),bp(p + half)),move.first));
		}
		for(const BoundBox &b : s.boxes) {
			found_values.clear();
			tree.query(bgi::intersects(BBox(bp(b.getMin()),bp(b.getMax()))),std::back_inserter(found_values));
			found[KIND_BOX] += found_values.size();
		}
		for(const BoundSphere &b : s.spheres) {
			found_values.clear();
			vec3 r(b.getRadius());
			tree.query(bgi::intersects(BBox(bp(b.getCenter() - r),bp(b.getCenter() + r))) && bgi::satisfies([&](const BValue &v) {
				const BPoint &mn = v.first.min_corner();
				const BPoint &mx = v.first.max_corner();
				return b.inside(BoundBox(vec3(bg::get<0>(mn),bg::get<1>(mn),bg::get<2>(mn)),vec3(bg::get<0>(mx),bg::get<1>(mx),bg::get<2>(mx)))) != 0;
			}),std::back_inserter(found_values));
			found[KIND_SPHERE] += found_values.size();
		}
		for(size_t i = 0; i < s.frustums.size(); i++) {
			// the frustum's box, the camera distance and the planes per value
			const BoundFrustum &frustum = s.frustums[i];
			vec3 camera = s.cameras[i];
			vec3 reach(FRUSTUM_DISTANCE);
			found_values.clear();
			tree.query(bgi::intersects(BBox(bp(camera - reach),bp(camera + reach))) && bgi::satisfies([&](const BValue &v) {
				const BPoint &mn = v.first.min_corner();
				const BPoint &mx = v.first.max_corner();
				BoundBox box(vec3(bg::get<0>(mn),bg::get<1>(mn),bg::get<2>(mn)),vec3(bg::get<0>(mx),bg::get<1>(mx),bg::get<2>(mx)));
				return frustum.inside(box) && BoundSphere(box).distanceValid(camera) <= FRUSTUM_DISTANCE;
			}),std::back_inserter(found_values));
			found[KIND_FRUSTUM] += found_values.size();
		}
		for(const auto &seg : s.segments) {
			found_values.clear();
			tree.query(bgi::intersects(BSegment(bp(seg.first),bp(seg.second))),std::back_inserter(found_values));
			found[KIND_SEGMENT] += found_values.size();
		}
	}
};

#endif

/******************************************************************************\
*
* Every box on its own
*
\******************************************************************************/

/* The reference count: each box's own bounds against each query with exact
 * geometry (the frustum by its planes, as every library tests it).
 */
struct ExactIndex {
	std::vector<BoundBox> boxes;
	static float distance(const BoundBox &b,const vec3 &p) {
		vec3 lo = b.getMin() - p;
		vec3 hi = p - b.getMax();
		float x = std::max(std::max(lo.x,hi.x),0.0f);
		float y = std::max(std::max(lo.y,hi.y),0.0f);
		float z = std::max(std::max(lo.z,hi.z),0.0f);
		return sqrtf(x * x + y * y + z * z);
	}
	static int crosses(const vec3 &p0,const vec3 &p1,const BoundBox &b) {
		float t0 = 0.0f;
		float t1 = 1.0f;
		for(int a = 0; a < 3; a++) {
			float o = p0[a];
			float d = p1[a] - o;
			if(d == 0.0f) {
				if(o < b.getMin()[a] || o > b.getMax()[a]) return 0;
				continue;
			}
			float u = (b.getMin()[a] - o) / d;
			float v = (b.getMax()[a] - o) / d;
			t0 = std::max(t0,std::min(u,v));
			t1 = std::min(t1,std::max(u,v));
			if(t0 > t1) return 0;
		}
		return 1;
	}
	void build() {
		for(const Item &item : scene().items) boxes.push_back(BoundBox(item.center - item.half,item.center + item.half));
	}
	void frame(int f,Found &found) {
		const Scene &s = scene();
		for(const auto &move : s.moves[f % s.moves.size()]) {
			BoundBox &b = boxes[move.first];
			b.set(b.getMin() + move.second,b.getMax() + move.second);
		}
		for(const BoundBox &b : boxes) {
			for(const BoundBox &q : s.boxes) found[KIND_BOX] += q.inside(b);
			for(const BoundSphere &q : s.spheres) found[KIND_SPHERE] += (distance(b,q.getCenter()) <= q.getRadius());
			for(size_t i = 0; i < s.frustums.size(); i++) {
				found[KIND_FRUSTUM] += (s.frustums[i].inside(b) && distance(b,s.cameras[i]) <= FRUSTUM_DISTANCE);
			}
			for(const auto &seg : s.segments) found[KIND_SEGMENT] += crosses(seg.first,seg.second,b);
		}
	}
};

/******************************************************************************\
*
* Benchmarks
*
\******************************************************************************/

template <class Index> void BM_Insert(benchmark::State &state) {
	scene();
	for(auto _ : state) {
		std::unique_ptr<Index> index(new Index());
		index->build();
		benchmark::ClobberMemory();
		state.PauseTiming();
		index.reset();
		if(engine.world) VelmoraIndex::forget();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * NUM_BOXES);
}

/* Ours split in two: making the nodes (each registers and waits), and
 * filing the waiting nodes, which alone compares with the peers' insertion.
 * A frame passes after each deletion, as in a game.
 */
void BM_InsertMake(benchmark::State &state) {
	scene();
	for(auto _ : state) {
		std::unique_ptr<VelmoraIndex> index(new VelmoraIndex());
		index->make();
		benchmark::ClobberMemory();
		state.PauseTiming();
		index->file();
		index.reset();
		VelmoraIndex::forget();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * NUM_BOXES);
}

void BM_InsertFile(benchmark::State &state) {
	scene();
	for(auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<VelmoraIndex> index(new VelmoraIndex());
		index->make();
		state.ResumeTiming();
		index->file();
		benchmark::ClobberMemory();
		state.PauseTiming();
		index.reset();
		VelmoraIndex::forget();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * NUM_BOXES);
}

template <class Index> void BM_Frame(benchmark::State &state) {
	std::unique_ptr<Index> index(new Index());
	index->build();
	int f = 0;
	Found first = { 0, 0, 0, 0 };
	for(auto _ : state) {
		Found found = { 0, 0, 0, 0 };
		index->frame(f,found);
		benchmark::DoNotOptimize(found);
		if(f++ == 0) memcpy(first,found,sizeof(Found));
	}
	// the first frame is the same for every library
	size_t sum = 0;
	for(size_t n : first) sum += n;
	state.counters["found"] = (double)sum;
	state.counters["box"] = (double)first[KIND_BOX];
	state.counters["sphere"] = (double)first[KIND_SPHERE];
	state.counters["frustum"] = (double)first[KIND_FRUSTUM];
	state.counters["segment"] = (double)first[KIND_SEGMENT];
}

} // namespace

BENCHMARK_TEMPLATE(BM_Insert,VelmoraIndex)->Name("Insert/Velmora")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertMake)->Name("Insert/Velmora/make")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertFile)->Name("Insert/Velmora/file")->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_BULLET
BENCHMARK_TEMPLATE(BM_Insert,BulletIndex)->Name("Insert/btDbvt")->Unit(benchmark::kMillisecond);
#endif
#ifdef VELMORA_HAVE_BOOST_RTREE
BENCHMARK_TEMPLATE(BM_Insert,BoostIndex)->Name("Insert/BoostRtree")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_TEMPLATE(BM_Frame,VelmoraIndex)->Name("Frame/Velmora")->Unit(benchmark::kMillisecond);
#ifdef VELMORA_HAVE_BULLET
BENCHMARK_TEMPLATE(BM_Frame,BulletIndex)->Name("Frame/btDbvt")->Unit(benchmark::kMillisecond);
#endif
#ifdef VELMORA_HAVE_BOOST_RTREE
BENCHMARK_TEMPLATE(BM_Frame,BoostIndex)->Name("Frame/BoostRtree")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_TEMPLATE(BM_Frame,ExactIndex)->Name("Frame/exact")->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc,char **argv) {
	// the engine's own allocator, as Engine::init turns it on
	Memory::init();
	benchmark::Initialize(&argc,argv);
	if(benchmark::ReportUnrecognizedArguments(argc,argv)) return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	printf("found in the first frame: Frame/exact tests each box exactly; the peers' sphere filter\n"
		"compares the box with the cube around the sphere and so also counts boxes outside the\n"
		"sphere; ours tests the box and its bounding sphere, and finds every box that meets a query.\n");
	return 0;
}

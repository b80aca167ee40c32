// The colliders beside a peer collision library in one run: every pair on
// 10^5 seeded overlapping poses (the peer's pair algorithm found once, its
// processCollision per pose), and 1,000 shapes on a 100k-triangle mesh (the
// peer's bounding-volume tree of triangles). Each side places its shapes for
// every pose, as a physics step does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "math/Quat.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"

#ifdef VELMORA_HAVE_BULLET
	#include <btBulletCollisionCommon.h>
	#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
	#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#endif

namespace {

// The timed loops wrap their index at this count, so a run with more iterations than poses replays
// the same sequence from the start.
enum { NUM_POSES = 100000 };

// The arrays run in parallel: ta[i] and tb[i] together make pose i. The shapes are owned here, and
// velmoraPair still moves them through a const reference, because a const unique_ptr does not make
// its pointee const.
struct PairPoses {
	std::unique_ptr<Shape> a, b;
	std::vector<mat4> ta, tb;
};

// a hull of 24 points on an ellipsoid, the same for both sides
const std::vector<vec3> &hullPoints() {
	// Filled on the first call and kept until exit. The fixed seed and the single copy give
	// makeShape the same 24 points on each call.
	static std::vector<vec3> points;
	if(points.empty()) {
		std::mt19937 rng(5);
		std::normal_distribution<float> n(0.0f, 1.0f);
		for(int i = 0; i < 24; i++) {
			// Normalized Gaussian samples spread evenly over the directions of the sphere. The
			// small offset keeps three zero samples from reaching normalize as a zero vector.
			vec3 v = normalize(vec3(n(rng), n(rng), n(rng)) + vec3(1e-3f));
			// Scaling the unit vector gives semi-axes 0.6, 0.5 and 0.4, so no point lies farther
			// than 0.6 from the centre.
			points.push_back(vec3(v.x * 0.6f, v.y * 0.5f, v.z * 0.4f));
		}
	}
	return points;
}

// The caller owns the result. The dimensions are repeated by hand in bulletShape, so a size
// changed here has to change there too, or the two sides measure different shapes.
Shape *makeShape(int type) {
	switch(type) {
		case Shape::SHAPE_SPHERE: return new ShapeSphere(0.5f);
		case Shape::SHAPE_CAPSULE: return new ShapeCapsule(0.4f, 1.0f);
		case Shape::SHAPE_CYLINDER: return new ShapeCylinder(0.45f, 0.9f);
		case Shape::SHAPE_CONVEX: {
			ShapeConvex *convex = new ShapeConvex();
			convex->setVertex(hullPoints().data(), (int)hullPoints().size(), 0.0f);
			return convex;
		}
		// SHAPE_BOX has no case of its own and lands here, as would an unlisted type. These are
		// full edge lengths; bulletShape passes the halves 0.5, 0.4 and 0.3.
		default: return new ShapeBox(vec3(1.0f, 0.8f, 0.6f));
	}
}

// Draws a random rotation first and a position second from the caller's generator, so the sequence
// of calls on one rng decides the poses. Inserting a draw changes the poses that follow it.
mat4 randomPose(std::mt19937 &rng, float range) {
	std::normal_distribution<float> n(0.0f, 1.0f);
	vec3 axis = normalize(vec3(n(rng), n(rng), n(rng)) + vec3(1e-3f));
	mat4 m(quat(axis.x, axis.y, axis.z, std::uniform_real_distribution<float>(0.0f, 360.0f)(rng)));
	// With range 0 each coordinate comes out as 0 and the pose is a pure rotation about the
	// origin. Callers use that and then write their own position into column 3.
	std::uniform_real_distribution<float> u(-range, range);
	m.setColumn3(3, vec3(u(rng), u(rng), u(rng)));
	return m;
}

// seeded poses, most of them overlapping
const PairPoses &poses(int type0, int type1) {
	// Indexed directly by the shape type values, so both must be below 5. Whichever side asks
	// first builds the entry and the other side reuses it, which gives both the same poses.
	// Entries stay in memory until exit.
	static std::unique_ptr<PairPoses> cache[5][5];
	std::unique_ptr<PairPoses> &p = cache[type0][type1];
	if(p) return *p;
	p.reset(new PairPoses());
	p->a.reset(makeShape(type0));
	p->b.reset(makeShape(type1));
	// The seed is distinct for each ordered pair: types 1 and 2 give 1234 + 5 + 2 = 1241, types 2
	// and 1 give 1234 + 10 + 1 = 1245.
	std::mt19937 rng(1234 + type0 * 5 + type1);
	for(int i = 0; i < NUM_POSES; i++) {
		// The first shape stays at the origin and the second moves up to 0.5 along each axis, so
		// the centres are at most about 0.87 apart. Two spheres of radius 0.5 touch up to a
		// distance of 1.0 and so overlap in each pose.
		p->ta.push_back(randomPose(rng, 0.0f));
		p->tb.push_back(randomPose(rng, 0.5f));
	}
	return *p;
}

// Setup and pose generation come before the state loop, which is where the library starts its
// clock; the first call for a pair would otherwise be charged with building 100,000 poses.
void velmoraPair(benchmark::State &state, int type0, int type1) {
	Collider::init();
	const PairPoses &p = poses(type0, type1);
	Vector<Shape::Contact> contacts;
	int i = 0;
	long total = 0;
	for(auto _ : state) {
		p.a->setTransform(p.ta[i]);
		p.b->setTransform(p.tb[i]);
		// Emptied for each pose, so that the size added to the total counts this pose alone.
		contacts.clear();
		Collider::shapeShape(p.a.get(), nullptr, p.b.get(), contacts, 1.0f / 60.0f);
		total += contacts.size();
		if(++i == NUM_POSES) i = 0;
	}
	state.SetItemsProcessed(state.iterations());
	// The mean number of contacts per pose. Set beside the peer's figure, it shows whether the two
	// sides did comparable work for their times.
	state.counters["contacts"] = benchmark::Counter((double)total / (double)state.iterations());
}

#ifdef VELMORA_HAVE_BULLET

// Both sides name elements by row and then column, so the rotation passes over row by row without
// a transpose, and the translation comes from the fourth column. The bottom row is dropped, so the
// matrix must be a rigid pose.
btTransform toBullet(const mat4 &m) {
	btMatrix3x3 basis(m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22);
	return btTransform(basis, btVector3(m.m03, m.m13, m.m23));
}

// The counterpart of makeShape for the peer, with the caller owning the result. Boxes and
// cylinders take half extents here, and the Z variants lay the axis along z.
btCollisionShape *bulletShape(int type) {
	switch(type) {
		case Shape::SHAPE_SPHERE: return new btSphereShape(0.5f);
		case Shape::SHAPE_CAPSULE: return new btCapsuleShapeZ(0.4f, 1.0f);
		case Shape::SHAPE_CYLINDER: {
			// Radius 0.45 in x and y, and half of the 0.9 height in z.
			btCylinderShapeZ *cylinder = new btCylinderShapeZ(btVector3(0.45f, 0.45f, 0.45f));
			// Bullet gives such shapes a collision margin by default. Zero takes that shell out of
			// the contact test.
			cylinder->setMargin(0.0f);
			return cylinder;
		}
		case Shape::SHAPE_CONVEX: {
			// the hull's own vertices, as the engine's hull kept them
			std::unique_ptr<Shape> shape(makeShape(Shape::SHAPE_CONVEX));
			// The cast holds because makeShape returns a ShapeConvex for this type. The temporary
			// hull is freed when the case returns, which is fine since addPoint copies the
			// coordinates.
			const ShapeConvex *convex = static_cast<const ShapeConvex*>(shape.get());
			btConvexHullShape *hull = new btConvexHullShape();
			for(int i = 0; i < convex->getNumVertex(); i++) {
				const vec3 &v = convex->getVertex(i);
				// Passing false puts off the bounding box update, so it is computed once after the
				// last point instead of once per point. Without the recalcLocalAabb call below,
				// the box would not cover the added points.
				hull->addPoint(btVector3(v.x, v.y, v.z), false);
			}
			hull->recalcLocalAabb();
			hull->setMargin(0.0f);
			return hull;
		}
		default: {
			btBoxShape *box = new btBoxShape(btVector3(0.5f, 0.4f, 0.3f));
			box->setMargin(0.0f);
			return box;
		}
	}
}

// The dispatcher keeps a pointer to the configuration. Members are built in declaration order and
// destroyed in reverse, so config must stay above dispatcher.
struct BulletWorld {
	btDefaultCollisionConfiguration config;
	btCollisionDispatcher dispatcher;
	BulletWorld() : dispatcher(&config) { }
};

// Looks up the collision algorithm once, outside the loop, so the timed part is placing the two
// objects and running processCollision. No broadphase or collision world takes part.
void bulletPair(benchmark::State &state, int type0, int type1) {
	const PairPoses &p = poses(type0, type1);
	BulletWorld world;
	std::unique_ptr<btCollisionShape> sa(bulletShape(type0)), sb(bulletShape(type1));
	btCollisionObject oa, ob;
	oa.setCollisionShape(sa.get());
	ob.setCollisionShape(sb.get());
	// The wrapper holds a reference to the object's transform, not a copy. That is why
	// setWorldTransform inside the loop reaches the algorithm without the wrappers being rebuilt.
	btCollisionObjectWrapper wa(nullptr, sa.get(), &oa, oa.getWorldTransform(), -1, -1);
	btCollisionObjectWrapper wb(nullptr, sb.get(), &ob, ob.getWorldTransform(), -1, -1);
	btPersistentManifold *manifold = world.dispatcher.getNewManifold(&oa, &ob);
	btCollisionAlgorithm *algorithm = world.dispatcher.findAlgorithm(&wa, &wb, manifold, BT_CONTACT_POINT_ALGORITHMS);
	btDispatcherInfo info;
	int i = 0;
	long total = 0;
	for(auto _ : state) {
		oa.setWorldTransform(toBullet(p.ta[i]));
		ob.setWorldTransform(toBullet(p.tb[i]));
		btManifoldResult result(&wa, &wb);
		result.setPersistentManifold(manifold);
		// A persistent manifold keeps points between calls. Unrelated poses follow one another
		// here, so points left from the last one would be merged into this count.
		manifold->clearManifold();
		algorithm->processCollision(&wa, &wb, info, &result);
		// some algorithms keep a manifold of their own
		btPersistentManifold *used = result.getPersistentManifold();
		total += used->getNumContacts();
		// When the algorithm works with its own manifold, the clear above does not touch it; this
		// one empties it before the next pose.
		used->clearManifold();
		if(++i == NUM_POSES) i = 0;
	}
	// The dispatcher placed the algorithm in memory it manages, so the destructor is called by
	// hand and the block handed back, rather than using delete. The manifold goes last, since the
	// algorithm may still refer to it until then.
	algorithm->~btCollisionAlgorithm();
	world.dispatcher.freeCollisionAlgorithm(algorithm);
	world.dispatcher.releaseManifold(manifold);
	state.SetItemsProcessed(state.iterations());
	state.counters["contacts"] = benchmark::Counter((double)total / (double)state.iterations());
}

#endif

// Pastes the pair name into a function name and registers it. The shared prefix and the differing
// suffix let a name filter pick one pair on both sides.
#define PAIR_BENCH(NAME, T0, T1) \
	static void Collider_##NAME##_Velmora(benchmark::State &state) { velmoraPair(state, T0, T1); } \
	BENCHMARK(Collider_##NAME##_Velmora);
#define PAIR_BENCH_PEER(NAME, T0, T1) \
	static void Collider_##NAME##_Bullet(benchmark::State &state) { bulletPair(state, T0, T1); } \
	BENCHMARK(Collider_##NAME##_Bullet);

// Poses are cached by ordered pair, so a line here and its peer line below must give the types in
// the same order to be timed on the same data.
PAIR_BENCH(SphereSphere, Shape::SHAPE_SPHERE, Shape::SHAPE_SPHERE)
PAIR_BENCH(CapsuleSphere, Shape::SHAPE_CAPSULE, Shape::SHAPE_SPHERE)
PAIR_BENCH(CapsuleCapsule, Shape::SHAPE_CAPSULE, Shape::SHAPE_CAPSULE)
PAIR_BENCH(BoxSphere, Shape::SHAPE_BOX, Shape::SHAPE_SPHERE)
PAIR_BENCH(BoxCapsule, Shape::SHAPE_BOX, Shape::SHAPE_CAPSULE)
PAIR_BENCH(BoxBox, Shape::SHAPE_BOX, Shape::SHAPE_BOX)
PAIR_BENCH(CylinderBox, Shape::SHAPE_CYLINDER, Shape::SHAPE_BOX)
PAIR_BENCH(CylinderCylinder, Shape::SHAPE_CYLINDER, Shape::SHAPE_CYLINDER)
PAIR_BENCH(ConvexBox, Shape::SHAPE_CONVEX, Shape::SHAPE_BOX)
PAIR_BENCH(ConvexConvex, Shape::SHAPE_CONVEX, Shape::SHAPE_CONVEX)
#ifdef VELMORA_HAVE_BULLET
PAIR_BENCH_PEER(SphereSphere, Shape::SHAPE_SPHERE, Shape::SHAPE_SPHERE)
PAIR_BENCH_PEER(CapsuleSphere, Shape::SHAPE_CAPSULE, Shape::SHAPE_SPHERE)
PAIR_BENCH_PEER(CapsuleCapsule, Shape::SHAPE_CAPSULE, Shape::SHAPE_CAPSULE)
PAIR_BENCH_PEER(BoxSphere, Shape::SHAPE_BOX, Shape::SHAPE_SPHERE)
PAIR_BENCH_PEER(BoxCapsule, Shape::SHAPE_BOX, Shape::SHAPE_CAPSULE)
PAIR_BENCH_PEER(BoxBox, Shape::SHAPE_BOX, Shape::SHAPE_BOX)
PAIR_BENCH_PEER(CylinderBox, Shape::SHAPE_CYLINDER, Shape::SHAPE_BOX)
PAIR_BENCH_PEER(CylinderCylinder, Shape::SHAPE_CYLINDER, Shape::SHAPE_CYLINDER)
PAIR_BENCH_PEER(ConvexBox, Shape::SHAPE_CONVEX, Shape::SHAPE_BOX)
PAIR_BENCH_PEER(ConvexConvex, Shape::SHAPE_CONVEX, Shape::SHAPE_CONVEX)
#endif

/* A hull against one large triangle: seeded turns over the triangle, the
 * centre from 0.1 below to 0.5 above its plane.
 */
struct TrianglePoses {
	// Counter-clockwise seen from above, so the normal points along +z, in agreement with the
	// plane passed in Collider_ConvexTriangle_Velmora.
	vec3 t[3];
	std::vector<mat4> poses;
	TrianglePoses() {
		t[0] = vec3(-2.0f, -2.0f, 0.0f);
		t[1] = vec3(2.0f, -2.0f, 0.0f);
		t[2] = vec3(0.0f, 2.0f, 0.0f);
		std::mt19937 rng(4321);
		// The centre stays over the triangle's interior, though near a slanted edge the hull can
		// reach past it. At height 0.5 a hull standing on its 0.6 axis can touch while one lying
		// on its 0.4 axis cannot, so some poses give no contact.
		std::uniform_real_distribution<float> u(-0.5f, 0.5f), h(-0.1f, 0.5f);
		for(int i = 0; i < NUM_POSES; i++) {
			mat4 m = randomPose(rng, 0.0f);
			m.setColumn3(3, vec3(u(rng), u(rng), h(rng)));
			poses.push_back(m);
		}
	}
};

// Built on the first call and shared by both triangle benchmarks, so they run through identical
// poses.
const TrianglePoses &trianglePoses() {
	static TrianglePoses p;
	return p;
}

static void Collider_ConvexTriangle_Velmora(benchmark::State &state) {
	Collider::init();
	const TrianglePoses &p = trianglePoses();
	std::unique_ptr<Shape> hull(makeShape(Shape::SHAPE_CONVEX));
	const vec3 *v[3] = { &p.t[0], &p.t[1], &p.t[2] };
	char flags[3] = { 1, 1, 1 };
	vec4 plane(0.0f, 0.0f, 1.0f, 0.0f);
	Vector<Shape::Contact> contacts;
	int i = 0;
	long total = 0;
	for(auto _ : state) {
		hull->setTransform(p.poses[i]);
		contacts.clear();
		// Calls the hull's entry in the per-type triangle table directly, so no mesh lookup is
		// part of the time.
		Collider::shape_triangle[Shape::SHAPE_CONVEX](hull.get(), v, flags, plane, 0, 0, contacts, 1.0f / 60.0f);
		total += contacts.size();
		if(++i == NUM_POSES) i = 0;
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["contacts"] = benchmark::Counter((double)total / (double)state.iterations());
}
BENCHMARK(Collider_ConvexTriangle_Velmora);

#ifdef VELMORA_HAVE_BULLET
// Same scheme as bulletPair, but only the hull is placed in the loop: the triangle's corners are
// already in world coordinates.
static void Collider_ConvexTriangle_Bullet(benchmark::State &state) {
	const TrianglePoses &p = trianglePoses();
	BulletWorld world;
	std::unique_ptr<btCollisionShape> hull(bulletShape(Shape::SHAPE_CONVEX));
	btTriangleShape triangle(btVector3(p.t[0].x, p.t[0].y, p.t[0].z), btVector3(p.t[1].x, p.t[1].y, p.t[1].z), btVector3(p.t[2].x, p.t[2].y, p.t[2].z));
	triangle.setMargin(0.0f);
	btCollisionObject oa, ob;
	oa.setCollisionShape(hull.get());
	ob.setCollisionShape(&triangle);
	btCollisionObjectWrapper wa(nullptr, hull.get(), &oa, oa.getWorldTransform(), -1, -1);
	btCollisionObjectWrapper wb(nullptr, &triangle, &ob, ob.getWorldTransform(), -1, -1);
	btPersistentManifold *manifold = world.dispatcher.getNewManifold(&oa, &ob);
	btCollisionAlgorithm *algorithm = world.dispatcher.findAlgorithm(&wa, &wb, manifold, BT_CONTACT_POINT_ALGORITHMS);
	btDispatcherInfo info;
	int i = 0;
	long total = 0;
	for(auto _ : state) {
		oa.setWorldTransform(toBullet(p.poses[i]));
		btManifoldResult result(&wa, &wb);
		result.setPersistentManifold(manifold);
		manifold->clearManifold();
		algorithm->processCollision(&wa, &wb, info, &result);
		btPersistentManifold *used = result.getPersistentManifold();
		total += used->getNumContacts();
		used->clearManifold();
		if(++i == NUM_POSES) i = 0;
	}
	algorithm->~btCollisionAlgorithm();
	world.dispatcher.freeCollisionAlgorithm(algorithm);
	world.dispatcher.releaseManifold(manifold);
	state.SetItemsProcessed(state.iterations());
	state.counters["contacts"] = benchmark::Counter((double)total / (double)state.iterations());
}
BENCHMARK(Collider_ConvexTriangle_Bullet);
#endif

/* A rolling grid of 224 x 224 cells, two triangles each (100,352), and
 * 1,000 shapes of the three kinds resting on it.
 */
enum { GRID = 224, NUM_SHAPES = 1000 };

// Heights stay within -0.4 and 0.4. It shapes the grid and also places the bodies, whose x and y
// fall between grid points, where the flat triangles only approximate it.
float ground(float x, float y) {
	return 0.4f * std::sin(x * 0.3f) * std::cos(y * 0.25f);
}

// Holds the ground twice: as a triangle soup inside mesh for the engine, and as vertex and indices
// for the peer, which reads those arrays in place. They must therefore stay unchanged while the
// peer's shape exists.
struct MeshScene {
	Mesh mesh;
	std::vector<vec3> vertex;
	std::vector<int> indices;
	std::vector<std::unique_ptr<Shape>> shapes;
	MeshScene() {
		std::vector<Mesh::Vertex> soup;
		for(int y = 0; y <= GRID; y++) {
			for(int x = 0; x <= GRID; x++) vertex.push_back(vec3((float)x, (float)y, ground((float)x, (float)y)));
		}
		for(int y = 0; y < GRID; y++) {
			for(int x = 0; x < GRID; x++) {
				// A row has GRID + 1 = 225 points, so the first cell has a = 0, b = 1, c = 226 and
				// d = 225. The triangles a b c and c d a share the diagonal and both wind
				// counter-clockwise seen from above.
				int a = y * (GRID + 1) + x, b = a + 1, c = a + GRID + 2, d = a + GRID + 1;
				for(int k : { a, b, c, c, d, a }) {
					indices.push_back(k);
					Mesh::Vertex v;
					v.position = vertex[k];
					v.normal = vec3(0.0f, 0.0f, 1.0f);
					soup.push_back(v);
				}
			}
		}
		mesh.addTriangleSurface("ground", soup.data(), (int)soup.size(), 1);
		std::mt19937 rng(77);
		// A border of 2 units is wider than the reach of the shapes from their centres, so none
		// hangs over the rim.
		std::uniform_real_distribution<float> u(2.0f, (float)GRID - 2.0f);
		for(int i = 0; i < NUM_SHAPES; i++) {
			// Taken in turn, which gives 250 shapes of each of the four kinds.
			static const int kinds[4] = { Shape::SHAPE_SPHERE, Shape::SHAPE_CAPSULE, Shape::SHAPE_BOX, Shape::SHAPE_CONVEX };
			Shape *shape = makeShape(kinds[i % 4]);
			float x = u(rng), y = u(rng);
			mat4 pose = randomPose(rng, 0.0f);
			// The centre sits 0.2 above the ground, so a sphere of radius 0.5 sinks about 0.3 into
			// it and contacts are plentiful.
			pose.setColumn3(3, vec3(x, y, ground(x, y) + 0.2f));
			shape->setTransform(pose);
			shapes.emplace_back(shape);
		}
	}
};

MeshScene &meshScene() {
	static MeshScene scene;
	return scene;
}

// One iteration is a full pass over the 1,000 shapes, hence the factor NUM_SHAPES in the item
// count and the mean. The shapes keep the poses set in MeshScene.
static void Collider_MeshShapes_Velmora(benchmark::State &state) {
	Collider::init();
	MeshScene &scene = meshScene();
	Vector<Shape::Contact> contacts;
	long total = 0;
	for(auto _ : state) {
		for(auto &shape : scene.shapes) {
			contacts.clear();
			Collider::shapeMesh(shape.get(), &scene.mesh, 0, contacts, 1.0f / 60.0f);
			total += contacts.size();
		}
	}
	state.SetItemsProcessed(state.iterations() * NUM_SHAPES);
	state.counters["contacts"] = benchmark::Counter((double)total / (double)(state.iterations() * NUM_SHAPES));
}
BENCHMARK(Collider_MeshShapes_Velmora)->Unit(benchmark::kMillisecond);

#ifdef VELMORA_HAVE_BULLET
static void Collider_MeshShapes_Bullet(benchmark::State &state) {
	MeshScene &scene = meshScene();
	BulletWorld world;
	// Describes the scene's arrays without copying them. The strides step over one triangle of
	// three ints and one vec3, including any padding in it; the cast needs btScalar to match the
	// type of vec3's components.
	btTriangleIndexVertexArray array((int)scene.indices.size() / 3, scene.indices.data(), 3 * sizeof(int),
		(int)scene.vertex.size(), (btScalar*)scene.vertex.data(), sizeof(vec3));
	// The bounding-volume tree is built in this constructor, outside the timed loop.
	btBvhTriangleMeshShape ground_shape(&array, true);
	ground_shape.setMargin(0.0f);
	btCollisionObject ground_object;
	ground_object.setCollisionShape(&ground_shape);
	btCollisionObjectWrapper wg(nullptr, &ground_shape, &ground_object, ground_object.getWorldTransform(), -1, -1);
	// Manifold and algorithm keep pointers to the object, so an Item must not move in memory.
	// Holding it by unique_ptr keeps its address fixed while the vector grows.
	struct Item {
		std::unique_ptr<btCollisionShape> shape;
		btCollisionObject object;
		btPersistentManifold *manifold;
		btCollisionAlgorithm *algorithm;
	};
	std::vector<std::unique_ptr<Item>> items;
	for(auto &shape : scene.shapes) {
		Item *item = new Item();
		item->shape.reset(bulletShape(shape->getType()));
		item->object.setCollisionShape(item->shape.get());
		item->object.setWorldTransform(toBullet(shape->getTransform()));
		btCollisionObjectWrapper w(nullptr, item->shape.get(), &item->object, item->object.getWorldTransform(), -1, -1);
		item->manifold = world.dispatcher.getNewManifold(&item->object, &ground_object);
		item->algorithm = world.dispatcher.findAlgorithm(&w, &wg, item->manifold, BT_CONTACT_POINT_ALGORITHMS);
		items.emplace_back(item);
	}
	btDispatcherInfo info;
	long total = 0;
	for(auto _ : state) {
		for(auto &item : items) {
			// The wrapper is a cheap view of an object placed once during setup, so the loop times
			// processCollision and the manifold handling around it.
			btCollisionObjectWrapper w(nullptr, item->shape.get(), &item->object, item->object.getWorldTransform(), -1, -1);
			btManifoldResult result(&w, &wg);
			result.setPersistentManifold(item->manifold);
			item->manifold->clearManifold();
			item->algorithm->processCollision(&w, &wg, info, &result);
			btPersistentManifold *used = result.getPersistentManifold();
			total += used->getNumContacts();
			used->clearManifold();
		}
	}
	// Must run while world is alive, because the algorithms and manifolds are returned to its
	// dispatcher.
	for(auto &item : items) {
		item->algorithm->~btCollisionAlgorithm();
		world.dispatcher.freeCollisionAlgorithm(item->algorithm);
		world.dispatcher.releaseManifold(item->manifold);
	}
	state.SetItemsProcessed(state.iterations() * NUM_SHAPES);
	state.counters["contacts"] = benchmark::Counter((double)total / (double)(state.iterations() * NUM_SHAPES));
}
BENCHMARK(Collider_MeshShapes_Bullet)->Unit(benchmark::kMillisecond);
#endif

}

// Supplies main, which runs the registered benchmarks, so no other source linked into the same
// program may define one.
BENCHMARK_MAIN();

// Free-sphere queries beside a peer collision world's contact test: 1,000
// spheres resting on a rolling ground of 8 x 8 static mesh objects sharing
// one tile mesh (512 triangles each, 32,768 in all; the peer shares one
// triangle tree likewise) among 200 box bodies; every sphere asks for its
// contacts once per iteration.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "game/Property.h"
#include "game/PropertyManager.h"
#include "math/Transform.h"
#include "mesh/Mesh.h"
#include "objects/ObjectMesh.h"
#include "physics/bodies/Body.h"
#include "physics/colliders/Collider.h"
#include "physics/Physics.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeSphere.h"
#include "render/RenderManager.h"
#include "render/materials/Material.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "render/renderer/Visualizer.h"
#include "world/editor/Editor.h"
#include "world/World.h"
#include "world/spatial/WorldSpatial.h"

#ifdef VELMORA_HAVE_BULLET
	#include <btBulletCollisionCommon.h>
#endif

namespace {

enum { TILES = 8, CELLS = 16, NUM_BOXES = 200, NUM_SPHERES = 1000 };

// one period per tile, so that every tile has the same mesh
float height(float x, float y) {
	return 0.5f * std::sin(x * (6.2831853f / CELLS)) * std::cos(y * (6.2831853f / CELLS));
}

struct Layout {
	std::vector<vec3> boxes;
	std::vector<vec3> spheres;
	Layout() {
		std::mt19937 rng(99);
		float size = (float)(TILES * CELLS);
		std::uniform_real_distribution<float> u(1.0f, size - 1.0f);
		for(int i = 0; i < NUM_BOXES; i++) {
			float x = u(rng), y = u(rng);
			boxes.push_back(vec3(x, y, height(x, y) + 0.45f));
		}
		for(int i = 0; i < NUM_SPHERES; i++) {
			float x = u(rng), y = u(rng);
			spheres.push_back(vec3(x, y, height(x, y) + 0.45f));
		}
	}
};

const Layout &layout() {
	static Layout l;
	return l;
}

// the tile's grid, in the tile's own space
void tileVertices(std::vector<vec3> &vertex, std::vector<int> &indices) {
	vertex.clear();
	indices.clear();
	for(int y = 0; y <= CELLS; y++) {
		for(int x = 0; x <= CELLS; x++) vertex.push_back(vec3((float)x, (float)y, height((float)x, (float)y)));
	}
	for(int y = 0; y < CELLS; y++) {
		for(int x = 0; x < CELLS; x++) {
			int a = y * (CELLS + 1) + x, b = a + 1, c = a + CELLS + 2, d = a + CELLS + 1;
			for(int k : { a, b, c, c, d, a }) indices.push_back(k);
		}
	}
}

/******************************************************************************\
*
* Velmora
*
\******************************************************************************/

class Tile : public ObjectMesh {
	public:
		Tile(const char *name, Material *material, Property *property) : ObjectMesh(name), material(material), property(property) { }
		Material *getMaterial(int surface) const override { return material; }
		Property *getProperty(int surface) const override { return property; }
		Material *material;
		Property *property;
};

class Holder : public Object {
	public:
		Holder() : Object(OBJECT_DUMMY), box(vec3(-0.6f), vec3(0.6f)), sphere(box) { }
		const BoundBox &getBoundBox() const override { return box; }
		const BoundSphere &getBoundSphere() const override { return sphere; }
		BoundBox box;
		BoundSphere sphere;
};

struct VelmoraScene {
	Material material;
	Property property;
	std::vector<Object*> objects;
	std::vector<std::unique_ptr<ShapeSphere>> spheres;
	std::string file;
	VelmoraScene() {
		if(engine.render_manager == nullptr) {
			engine.render = new NULLRender();
			engine.render_manager = new NULLRenderManager();
			render_manager_load_meshes.set(1);
		}
		if(engine.world == nullptr) {
			engine.property_manager = new PropertyManager();
			engine.visualizer = new Visualizer();
			engine.physics = new Physics();
			engine.world = new World();
			engine.editor = new Editor();
		}
		Collider::init();
		property.setCollision(1);
		std::vector<vec3> vertex;
		std::vector<int> indices;
		tileVertices(vertex, indices);
		std::vector<Mesh::Vertex> soup;
		for(int i : indices) {
			Mesh::Vertex v;
			v.position = vertex[i];
			v.normal = vec3(0.0f, 0.0f, 1.0f);
			soup.push_back(v);
		}
		Mesh mesh;
		mesh.addTriangleSurface("ground", soup.data(), (int)soup.size(), 0);
		char name[] = "/tmp/velmora-bench-tile-XXXXXX";
		int fd = mkstemp(name);
		if(fd != -1) close(fd);
		file = std::string(name) + ".mesh";
		unlink(name);
		mesh.save(file.c_str());
		for(int ty = 0; ty < TILES; ty++) {
			for(int tx = 0; tx < TILES; tx++) {
				Tile *tile = new Tile(file.c_str(), &material, &property);
				tile->setWorldTransform(translate(vec3((float)(tx * CELLS), (float)(ty * CELLS), 0.0f)));
				objects.push_back(tile);
			}
		}
		for(const vec3 &p : layout().boxes) {
			Holder *holder = new Holder();
			holder->setWorldTransform(translate(p));
			Body *body = new Body(Body::BODY_DUMMY);
			body->addShape(new ShapeBox(vec3(0.9f)), translate(p));
			holder->setBody(body);
			objects.push_back(holder);
		}
		engine.world->getSpatial()->update();
		for(const vec3 &p : layout().spheres) {
			ShapeSphere *sphere = new ShapeSphere(0.5f);
			sphere->setTransform(p);
			spheres.emplace_back(sphere);
		}
	}
	~VelmoraScene() {
		for(Object *o : objects) delete o;
		unlink(file.c_str());
	}
};

static void FreeSphere_Queries_Velmora(benchmark::State &state) {
	VelmoraScene scene;
	Vector<Shape::Contact> contacts;
	long total = 0;
	for(auto _ : state) {
		for(auto &sphere : scene.spheres) {
			sphere->getCollision(contacts, 1.0f / 60.0f);
			total += contacts.size();
		}
	}
	state.SetItemsProcessed(state.iterations() * NUM_SPHERES);
	state.counters["contacts"] = benchmark::Counter((double)total / (double)(state.iterations() * NUM_SPHERES));
}
BENCHMARK(FreeSphere_Queries_Velmora)->Unit(benchmark::kMillisecond);

/******************************************************************************\
*
* Bullet
*
\******************************************************************************/

#ifdef VELMORA_HAVE_BULLET

struct CountCallback : public btCollisionWorld::ContactResultCallback {
	long count = 0;
	btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int, int) override {
		count++;
		return 0;
	}
};

struct BulletScene {
	btDefaultCollisionConfiguration config;
	btCollisionDispatcher dispatcher;
	btDbvtBroadphase broadphase;
	btCollisionWorld world;
	std::vector<vec3> tile_vertex;
	std::vector<int> tile_indices;
	std::unique_ptr<btTriangleIndexVertexArray> array;
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btCollisionObject>> objects;
	std::vector<std::unique_ptr<btCollisionObject>> spheres;
	btSphereShape sphere_shape;
	BulletScene() : dispatcher(&config), world(&dispatcher, &broadphase, &config), sphere_shape(0.5f) {
		tileVertices(tile_vertex, tile_indices);
		array.reset(new btTriangleIndexVertexArray((int)tile_indices.size() / 3, tile_indices.data(), 3 * sizeof(int),
			(int)tile_vertex.size(), (btScalar*)tile_vertex.data(), sizeof(vec3)));
		btBvhTriangleMeshShape *mesh = new btBvhTriangleMeshShape(array.get(), true);
		mesh->setMargin(0.0f);
		shapes.emplace_back(mesh);
		for(int ty = 0; ty < TILES; ty++) {
			for(int tx = 0; tx < TILES; tx++) add(mesh, btVector3((float)(tx * CELLS), (float)(ty * CELLS), 0.0f), objects);
		}
		btBoxShape *box = new btBoxShape(btVector3(0.45f, 0.45f, 0.45f));
		box->setMargin(0.0f);
		shapes.emplace_back(box);
		for(const vec3 &p : layout().boxes) add(box, btVector3(p.x, p.y, p.z), objects);
		for(const vec3 &p : layout().spheres) {
			btCollisionObject *o = new btCollisionObject();
			o->setCollisionShape(&sphere_shape);
			o->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
			spheres.emplace_back(o);
		}
		world.updateAabbs();
	}
	void add(btCollisionShape *shape, const btVector3 &origin, std::vector<std::unique_ptr<btCollisionObject>> &list) {
		btCollisionObject *o = new btCollisionObject();
		o->setCollisionShape(shape);
		o->getWorldTransform().setOrigin(origin);
		world.addCollisionObject(o);
		list.emplace_back(o);
	}
	~BulletScene() {
		for(auto &o : objects) world.removeCollisionObject(o.get());
	}
};

static void FreeSphere_Queries_Bullet(benchmark::State &state) {
	BulletScene scene;
	long total = 0;
	for(auto _ : state) {
		for(auto &sphere : scene.spheres) {
			CountCallback callback;
			scene.world.contactTest(sphere.get(), callback);
			total += callback.count;
		}
	}
	state.SetItemsProcessed(state.iterations() * NUM_SPHERES);
	state.counters["contacts"] = benchmark::Counter((double)total / (double)(state.iterations() * NUM_SPHERES));
}
BENCHMARK(FreeSphere_Queries_Bullet)->Unit(benchmark::kMillisecond);

#endif

}

// Decal nodes and object decal records: life and fade, clipping, projection
// onto real mesh objects, the three kinds' volumes, the node's list
// operations, batching through the shared mesh, persistence and hostile
// saved records.

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "objects/ObjectMeshFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "engine/scripts/EngineInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "game/Game.h"
#include "game/PropertyManager.h"
#include "math/Transform.h"
#include "mesh/MeshDynamic.h"
#include "objects/decals/Decal.h"
#include "objects/decals/DecalOmni.h"
#include "objects/decals/DecalOrtho.h"
#include "objects/decals/DecalProj.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/gui/ObjectGui.h"
#include "objects/gui/ObjectGuiMesh.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/Physics.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialManager.h"
#include "render/null/NULLMesh.h"
#include "render/null/NULLShader.h"
#include "world/World.h"
#include "render/null/NULLTerrain.h"
#include "terrain/ObjectTerrain.h"
#include "world/spatial/WorldSpatial.h"

using namespace objects_test;
using test_common::logOf;

namespace {

// draws of the shared mesh: the vertex count at each draw
std::vector<int> &drawn() {
	// One list shared by the whole program, because the meshes that write to it are made deep
	// inside the engine and tests cannot reach them. SetUp clears it, and a test that renders
	// twice clears it again in between.
	static std::vector<int> d;
	return d;
}

// Stands in for the mesh that decal records are batched into. The vertex count is taken at the
// moment of the draw, so an entry tells how many records were joined: three single triangles drawn
// together give one entry of 9.
class CountingMeshDynamic : public NULLMeshDynamic {
	public:
		explicit CountingMeshDynamic(int mode) : NULLMeshDynamic(mode) { }
		int renderSurface() override { drawn().push_back(getNumVertex()); return getNumIndices() / 3; }
};

// every stage loads and links, so a material entry gives a program
class LoadingShader : public NULLShader {
	public:
		int loadVertex(const char *,const char *) override { return 1; }
		int loadFragment(const char *,const char *) override { return 1; }
		int compile() override { return 1; }
};

// a static mesh whose triangle tree a test can replace before any query
class TreeMesh : public RecordingMesh {
	public:
		// surface 0's tree becomes one leaf over every triangle whose centre lies outside the box
		void leaveOut(const BoundBox &box) {
			// Only surface 0 is changed. The leaves point into the surface's own triangle array,
			// so that array must keep its storage for as long as the tree is used.
			Surface &s = surfaces[0];
			s.tree.clear();
			s.leaves.clear();
			for(int i = 0; i < s.num_triangles; i++) {
				const Triangle &t = s.triangles[i];
				vec3 centre = (s.cvertex[t.cv[0]] + s.cvertex[t.cv[1]] + s.cvertex[t.cv[2]]) * (1.0f / 3.0f);
				// The test is on the triangle's centre, not its corners, so a triangle that
				// reaches into the box but is centred outside it stays in the tree.
				if(box.inside(centre) == 0) s.leaves.append(&s.triangles[i]);
			}
			Node root;
			root.bound_box = s.bound_box;
			root.left = -1;
			root.right = -1;
			// The range is half open: begin is the first leaf and end is one past the last, so an
			// empty leaf list gives 0 and 0.
			root.begin = 0;
			root.end = s.leaves.size();
			root.axis = 0;
			root.split = 0.0f;
			s.tree.append(root);
		}
};

// Hands out the classes above wherever the engine asks for a mesh, dynamic mesh or shader.
// MeshTreeDecidesTheTriangles depends on this: it casts an ObjectMesh's mesh to TreeMesh.
class DecalManager : public TestManager {
	protected:
		Mesh *create_mesh() const override { return new TreeMesh(); }
		MeshDynamic *create_meshdynamic(int mode) const override { return new CountingMeshDynamic(mode); }
		Shader *create_shader() const override { return new LoadingShader(); }
};

// Gives each test a full set of engine parts around a Game whose clock the test moves by hand. The
// usual path is to write a mesh file, build an object from it, place a decal, call settle(), then
// create(), and read the records back.
class DecalTest : public ObjectMeshFixture {
	protected:
		void SetUp() override {
			ObjectMeshFixture::SetUp();
			// The base SetUp has already put a manager in place. It is swapped before the other
			// parts are built, so meshes and shaders made from here on come from DecalManager.
			delete manager;
			manager = new DecalManager();
			engine.render_manager = manager;
			engine.physics = new Physics();
			engine.property_manager = new PropertyManager();
			engine.material_manager = new MaterialManager();
			engine.world = new World();
			engine.game = &game;
			game.setTime(0.0f);
			drawn().clear();
			std::string lib = path("decals.mat");
			FILE *file = fopen(lib.c_str(),"wb");
			ASSERT_NE(file,nullptr);
			// "paint" is one-sided, "both" is two-sided, and "chalk" is a child of "paint", so it
			// can be removed without taking "paint" with it.
			fputs("<materials version=\"1.05\">\n"
				"<material name=\"paint\"/>\n"
				"<material name=\"chalk\" parent=\"paint\"/>\n"
				"<material name=\"both\"><options two_sided=\"1\"/></material>\n"
				"</materials>\n",file);
			fclose(file);
			ASSERT_EQ(engine.material_manager->load(lib.c_str()),1);
		}
		void TearDown() override {
			// Parts go in the reverse of the order SetUp made them, the world first. The game is a
			// member of the fixture, so its pointer is only cleared and not deleted.
			delete engine.world;
			engine.world = nullptr;
			delete engine.material_manager;
			engine.material_manager = nullptr;
			delete engine.property_manager;
			delete engine.physics;
			engine.game = nullptr;
			ObjectMeshFixture::TearDown();
		}
		Material *find(const char *name) { return engine.material_manager->findMaterial(name); }
		// the world files moved nodes in its trees once a frame
		static void settle() { engine.world->getSpatial()->update(); }
		
		// a unit cube around the origin, outward normals, one surface
		std::string writeCube(const char *name) {
			Mesh mesh;
			std::vector<Mesh::Vertex> v;
			// Six faces of two triangles with three corners each give 36 vertices, none shared.
			// The two faces of an axis use the same corner order, so only the stored normal tells
			// the top from the bottom.
			for(int axis = 0; axis < 3; axis++) {
				for(int side = -1; side <= 1; side += 2) {
					vec3 n(0.0f);
					n[axis] = (float)side;
					// The two half edges lie along the other two axes. For axis 2 they are (0.5,
					// 0, 0) and (0, 0.5, 0), and the face centre is at z = 0.5 or -0.5.
					vec3 u(0.0f), w(0.0f);
					u[(axis + 1) % 3] = 0.5f;
					w[(axis + 2) % 3] = 0.5f;
					vec3 c = n * 0.5f;
					const vec3 q[4] = { c - u - w, c + u - w, c + u + w, c - u + w };
					const int t[6] = { 0, 1, 2, 2, 3, 0 };
					for(int k = 0; k < 6; k++) {
						Mesh::Vertex vertex;
						vertex.position = q[t[k]];
						vertex.normal = n;
						v.push_back(vertex);
					}
				}
			}
			mesh.addTriangleSurface("cube",v.data(),(int)v.size(),0);
			std::string p = path(name);
			// EXPECT is used because gtest's ASSERT macros return without a value, which a
			// function returning a string does not allow.
			EXPECT_EQ(mesh.save(p.c_str()),1);
			return p;
		}
		// a flat sheet over -1..1 facing up, n x n quads, three corners a triangle
		static std::vector<vec3> sheet(int n) {
			std::vector<vec3> ret;
			// For n = 16 the step is 0.125, which gives 512 triangles and 1536 positions.
			float step = 2.0f / n;
			for(int y = 0; y < n; y++) for(int x = 0; x < n; x++) {
				vec3 a(-1.0f + x * step,-1.0f + y * step,0.0f);
				const vec3 q[4] = { a, a + vec3(step,0.0f,0.0f), a + vec3(step,step,0.0f), a + vec3(0.0f,step,0.0f) };
				const int t[6] = { 0, 1, 2, 2, 3, 0 };
				for(int k = 0; k < 6; k++) ret.push_back(q[t[k]]);
			}
			return ret;
		}
		std::string writeSheet(const char *name,const std::vector<vec3> &positions) {
			std::vector<Mesh::Vertex> v(positions.size());
			for(size_t i = 0; i < v.size(); i++) {
				v[i].position = positions[i];
				v[i].normal = vec3(0.0f,0.0f,1.0f);
			}
			Mesh mesh;
			mesh.addTriangleSurface("sheet",v.data(),(int)v.size(),0);
			std::string p = path(name);
			EXPECT_EQ(mesh.save(p.c_str()),1);
			return p;
		}
		// Sums half the cross product of two edges over the triangles. Overlapping pieces count
		// twice, so a surface drawn twice shows up as too large an area, just as a hole shows up
		// as too small a one.
		static float area(const ObjectDecal *d) {
			float ret = 0.0f;
			const ObjectDecal::RenderVertex *v = d->getRenderVertices();
			for(int i = 0; i < d->getNumTriangles(); i++) {
				const unsigned short *t = d->getTriangles()[i].indices;
				ret += length(cross(v[t[1]].xyz - v[t[0]].xyz,v[t[2]].xyz - v[t[0]].xyz)) * 0.5f;
			}
			return ret;
		}
		// an orthographic decal above the origin looking down, 0.4 wide
		DecalOrtho *above(const char *material) {
			// From z = 2 with a reach of 4 the volume goes down past the whole unit cube, and it
			// covers x and y from -0.2 to 0.2. An unknown material name leaves the decal without a
			// material. The caller deletes the node.
			DecalOrtho *d = new DecalOrtho(4.0f,0.4f,0.4f,material);
			d->setWorldTransform(translate(0.0f,0.0f,2.0f));
			return d;
		}
		static std::vector<float> zs(const ObjectDecal *d) {
			std::vector<float> ret;
			for(int i = 0; i < d->getNumVertex(); i++) ret.push_back(d->getRenderVertices()[i].xyz.z);
			return ret;
		}
		// Builds a record that lies on no object. Its texture coordinates repeat x and y, so a
		// test can tell what a corner's coordinate must be. The caller deletes the record.
		static ObjectDecal *triangle(const vec3 &a,const vec3 &b,const vec3 &c) {
			ObjectDecal *d = new ObjectDecal();
			ObjectDecal::StaticVertex v[3];
			const vec3 p[3] = { a, b, c };
			for(int k = 0; k < 3; k++) {
				v[k].xyz = p[k];
				v[k].normal = vec3(0.0f,0.0f,1.0f);
				v[k].texcoord = vec4(p[k].x,p[k].y,0.0f,1.0f);
			}
			d->addStaticPolygon(v,3);
			return d;
		}
		Game game;
};

} // namespace

// The third texture coordinate of a render vertex carries the fade: 1 while the record lives, then
// falling to 0 over the fade time. In the second row the record starts at 10 and lives 2, so at
// 12.5 half of the 1 second fade is gone and z is 0.5. Removal comes strictly after the end: at
// 13.0 the record is still kept, at 13.01 it is not. A negative life time never runs out.
TEST_F(DecalTest,FadeTable) {
	struct Case { float life, fade, at, z; int remove; };
	const Case cases[] = {
		{ 2.0f, 1.0f, 11.5f, 1.0f, 0 },
		{ 2.0f, 1.0f, 12.5f, 0.5f, 0 },
		{ 2.0f, 1.0f, 13.0f, 0.0f, 0 },
		{ 2.0f, 1.0f, 13.01f, 0.0f, 1 },
		{ 2.0f, 0.0f, 11.9f, 1.0f, 0 },
		{ 2.0f, 0.0f, 12.01f, 0.0f, 1 },
		{ -1.0f, 1.0f, 1000.0f, 1.0f, 0 },
	};
	for(const Case &c : cases) {
		ObjectDecal *d = triangle(vec3(0.0f),vec3(1.0f,0.0f,0.0f),vec3(0.0f,1.0f,0.0f));
		d->setInitTime(10.0f);
		d->setLifeTime(c.life);
		d->setFadeTime(c.fade);
		game.setTime(c.at);
		// update() does its timing once per frame number, so the frame has to move on for the new
		// time to count.
		engine.frame++;
		d->update();
		EXPECT_NEAR(d->getRenderVertices()[0].texcoord.z,c.z,1e-4f) << c.life << " " << c.fade << " at " << c.at;
		EXPECT_EQ(d->needRemove(),c.remove) << c.life << " " << c.fade << " at " << c.at;
		delete d;
	}
	// the second fetch of a frame leaves the timing alone
	ObjectDecal *d = triangle(vec3(0.0f),vec3(1.0f,0.0f,0.0f),vec3(0.0f,1.0f,0.0f));
	d->setInitTime(10.0f);
	d->setLifeTime(2.0f);
	d->setFadeTime(1.0f);
	engine.frame++;
	game.setTime(12.5f);
	d->update();
	// A fresh calculation at 12.9 would give 0.1. The frame number has not changed, so 0.5 from
	// the first update must remain.
	game.setTime(12.9f);
	d->update();
	EXPECT_FLOAT_EQ(d->getRenderVertices()[0].texcoord.z,0.5f);
	delete d;
}

TEST_F(DecalTest,ClippingTable) {
	// Keeps the side where x is zero or more.
	const vec4 plane(1.0f,0.0f,0.0f,0.0f);
	struct Case { vec3 a, b, c; int triangles; int vertices; };
	// In the second row one corner is behind the plane. The edges are cut at (0, 0) and (0, 0.5),
	// which leaves four corners and so two triangles. In the third row two corners are behind and
	// one triangle is left. The first row lies wholly behind and the last wholly in front.
	const Case cases[] = {
		{ vec3(-1,0,0), vec3(-2,0,0), vec3(-1,1,0), 0, 0 },
		{ vec3(-1,0,0), vec3(1,0,0), vec3(1,1,0), 2, 4 },
		{ vec3(-1,0,0), vec3(-1,1,0), vec3(1,0,0), 1, 3 },
		{ vec3(1,0,0), vec3(2,0,0), vec3(1,1,0), 1, 3 },
	};
	for(const Case &c : cases) {
		ObjectDecal d;
		ObjectDecal::StaticVertex v[3];
		const vec3 p[3] = { c.a, c.b, c.c };
		for(int k = 0; k < 3; k++) {
			v[k].xyz = p[k];
			v[k].normal = vec3(0.0f,0.0f,1.0f);
			v[k].texcoord = vec4(p[k].x,p[k].y,0.0f,1.0f);
		}
		d.addStaticPolygon(v,3,&plane,1);
		EXPECT_EQ(d.getNumTriangles(),c.triangles) << c.a.x << " " << c.b.x << " " << c.c.x;
		EXPECT_EQ(d.getNumVertex(),c.vertices);
		for(int i = 0; i < d.getNumVertex(); i++) {
			const ObjectDecal::RenderVertex &r = d.getRenderVertices()[i];
			// The coordinate's x was set equal to the position's x, so a cut point on the plane
			// must have 0 there. A corner that kept its old coordinate would show -1.
			EXPECT_GE(r.texcoord.x,0.0f) << "cut points interpolate the texture coordinate";
			EXPECT_EQ(r.texcoord.z,1.0f);
		}
	}
	// indices stay 16-bit: a polygon past the limit is left out
	ObjectDecal big;
	// A fan of n corners makes n - 2 triangles. This one leaves room for two more vertices, so the
	// quad that follows does not fit and is refused as a whole, not in part.
	std::vector<ObjectDecal::StaticVertex> fan(ObjectDecal::MAX_VERTEX - 2);
	big.addStaticPolygon(fan.data(),(int)fan.size());
	ObjectDecal::StaticVertex quad[4];
	big.addStaticPolygon(quad,4);
	EXPECT_EQ(big.getNumVertex(),ObjectDecal::MAX_VERTEX - 2);
	// Two vertices would still fit the limit but cannot form a triangle, so the triangle count has
	// to stay at the fan's own: MAX_VERTEX - 2 corners give MAX_VERTEX - 4 triangles.
	big.addStaticPolygon(quad,2);
	big.addStaticPolygon(quad,2 + 0);
	ObjectDecal::StaticVertex tri[2];
	big.addStaticPolygon(tri,2);
	EXPECT_EQ(big.getNumTriangles(),ObjectDecal::MAX_VERTEX - 4);
}

TEST_F(DecalTest,ProjectionOntoAMeshCube) {
	std::string cube = writeCube("cube.mesh");
	ObjectMesh *object = new ObjectMesh(cube.c_str());
	ASSERT_EQ(object->getNumSurfaces(),1);
	
	// one-sided: only the top; two-sided: top and bottom
	struct Case { const char *material; float offset; std::vector<float> heights; };
	// The top of the cube is at 0.5 and the bottom at -0.5. An offset of 0.01 lifts the decal off
	// the surface to 0.51. The upright sides at 0.5 from the axis lie outside the 0.4 wide volume
	// and add nothing.
	const Case cases[] = {
		{ "paint", 0.0f, { 0.5f } },
		{ "both", 0.0f, { 0.5f, -0.5f } },
		{ "paint", 0.01f, { 0.51f } },
	};
	for(const Case &c : cases) {
		DecalOrtho *d = above(c.material);
		d->setOffset(c.offset);
		settle();
		d->create();
		ASSERT_EQ(d->getNumObjectDecals(),1) << c.material;
		ObjectDecal *r = d->getObjectDecal(0);
		EXPECT_EQ(r->getObject(),object);
		EXPECT_EQ(r->getMaterial(),find(c.material));
		std::vector<float> z = zs(r);
		ASSERT_FALSE(z.empty());
		// Checked in both directions: each listed height must have at least one vertex, and the
		// loop after this one requires each vertex to sit on a listed height. Either check alone
		// would miss a lost face or an extra one.
		for(float h : c.heights) {
			int found = 0;
			for(float v : z) found += fabsf(v - h) < 1e-5f;
			EXPECT_GT(found,0) << c.material << " offset " << c.offset << " height " << h;
		}
		for(float v : z) {
			int known = 0;
			for(float h : c.heights) known += fabsf(v - h) < 1e-5f;
			EXPECT_EQ(known,1) << "a vertex at " << v;
		}
		// texture coordinates of the surface points span the volume's 0..1
		for(int i = 0; i < r->getNumVertex(); i++) {
			const vec4 &t = r->getRenderVertices()[i].texcoord;
			// The coordinate is divided by w, as a projected texture lookup does. A tolerance of
			// 0.5001 around 0.5 accepts -0.0001 to 1.0001, which is the 0..1 range with a little
			// rounding.
			EXPECT_NEAR(t.x / t.w,0.5f,0.5001f);
			EXPECT_NEAR(t.y / t.w,0.5f,0.5001f);
		}
		delete d;
	}
	
	// surfaces that refuse the decal get no record
	struct Refusal { const char *what; int enabled, decal, mask; };
	// Each row breaks one condition only. Masks 1 and 2 share no bit, while -1 has all bits set,
	// so in the last two rows the mask passes and the flag alone refuses the decal.
	const Refusal refusals[] = {
		{ "decal mask 2 under 1", 1, 1, 2 },
		{ "disabled surface", 0, 1, -1 },
		{ "decal flag cleared", 1, 0, -1 },
	};
	for(const Refusal &f : refusals) {
		object->setEnabled(f.enabled,0);
		object->setDecal(f.decal,0);
		object->setDecalMask(f.mask,0);
		DecalOrtho *d = above("paint");
		d->setDecalMask(1);
		settle();
		d->create();
		EXPECT_EQ(d->getNumObjectDecals(),0) << f.what;
		delete d;
	}
	// The surface accepts decals again, so the empty result below can only come from the missing
	// material.
	object->setEnabled(1,0);
	object->setDecal(1,0);
	object->setDecalMask(-1,0);
	
	// without a material nothing is made
	DecalOrtho *none = above("no such material");
	settle();
	none->create();
	EXPECT_EQ(none->getNumObjectDecals(),0);
	delete none;
	delete object;
}

TEST_F(DecalTest,ProjectionOntoADynamicMeshFollowsTheObject) {
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	object->addQuads(1);
	const vec3 p[4] = { vec3(-1,-1,0), vec3(1,-1,0), vec3(1,1,0), vec3(-1,1,0) };
	for(int i = 0; i < 4; i++) {
		object->addVertex(p[i]);
		object->addNormal(vec3(0.0f,0.0f,1.0f));
	}
	object->updateBounds();
	DecalProj *d = new DecalProj(4.0f,30.0f,1.0f,"paint");
	d->setWorldTransform(translate(0.0f,0.0f,2.0f));
	settle();
	d->create();
	ASSERT_EQ(d->getNumObjectDecals(),1);
	ObjectDecal *r = d->getObjectDecal(0);
	EXPECT_GE(r->getNumTriangles(),2);
	for(float z : zs(r)) EXPECT_NEAR(z,0.0f,1e-5f);
	// released records stay with the object and follow it
	d->release();
	EXPECT_EQ(d->getNumObjectDecals(),0);
	delete d;
	ASSERT_EQ(object->getNumObjectDecals(0),1);
	object->setWorldTransform(translate(0.0f,0.0f,3.0f));
	// Vertices are brought up to date per frame, so the number moves on before the record is
	// fetched and its new height read.
	engine.frame++;
	r = object->getObjectDecal(0,0);
	for(float z : zs(r)) EXPECT_NEAR(z,3.0f,1e-5f);
	delete object;
}

// each named surface of a dynamic mesh gets its own triangles, not the
// whole mesh's: a decal over two surfaces is not drawn twice
TEST_F(DecalTest,DynamicMeshSurfacesTakeTheirOwnTriangles) {
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	for(int q = 0; q < 2; q++) {
		object->addQuads(1);
		// The first quad spans x from -1 to 0, the second from 0 to 1. They meet at x = 0 without
		// overlapping.
		float x = (float)q - 1.0f;
		const vec3 p[4] = { vec3(x,-1,0), vec3(x + 1.0f,-1,0), vec3(x + 1.0f,1,0), vec3(x,1,0) };
		for(int i = 0; i < 4; i++) {
			object->addVertex(p[i]);
			object->addNormal(vec3(0.0f,0.0f,1.0f));
		}
		// Called after each quad, so that a surface takes the triangles added since the one before
		// it.
		object->addSurface(q ? "right" : "left");
	}
	ASSERT_EQ(object->getNumSurfaces(),2);
	// The 4 by 4 volume holds the whole 2 by 2 sheet, so nothing is cut and the count is exact:
	// two triangles per record, or four if a surface were given the whole mesh.
	DecalOrtho *d = new DecalOrtho(4.0f,4.0f,4.0f,"paint");
	d->setWorldTransform(translate(0.0f,0.0f,2.0f));
	settle();
	d->create();
	ASSERT_EQ(d->getNumObjectDecals(),2);
	for(int i = 0; i < 2; i++) {
		ObjectDecal *r = d->getObjectDecal(i);
		EXPECT_EQ(r->getNumTriangles(),2) << r->getSurface();
		// the left record lies left of x = 0, the right one right of it
		for(int k = 0; k < r->getNumVertex(); k++) {
			float x = r->getRenderVertices()[k].xyz.x;
			if(r->getSurface() == 0) EXPECT_LE(x,1e-5f);
			else EXPECT_GE(x,-1e-5f);
		}
	}
	delete d;
	delete object;
}

// a static mesh gives the triangles its tree finds: the same pieces as the
// dynamic mesh, which walks all of its triangles, of the same sheet
TEST_F(DecalTest,MeshTrianglesMatchAWalkOverAll) {
	const std::vector<vec3> positions = sheet(16);
	// The turn and shift keep the sheet's grid from lining up with the volume's sides, so many
	// triangles are cut at a slant.
	const mat4 placement = translate(0.1f,-0.05f,0.3f) * rotateZ(30.0f);
	typedef std::vector<std::vector<float>> Pieces;
	// Runs the same decal over either kind of object and returns one entry of 21 floats per
	// triangle: seven values for each of three corners. It takes over the object and deletes it.
	auto pieces = [&](Object *object) {
		object->setWorldTransform(placement);
		DecalOrtho *d = above("paint");
		settle();
		d->create();
		Pieces ret;
		EXPECT_EQ(d->getNumObjectDecals(),1);
		if(d->getNumObjectDecals() == 1) {
			const ObjectDecal *r = d->getObjectDecal(0);
			// The volume is 0.4 by 0.4 and the sheet is flat below it, so the pieces must add up
			// to 0.16 with no gap and no overlap.
			EXPECT_NEAR(area(r),0.16f,1e-4f) << "the volume's whole cross-section";
			for(int i = 0; i < r->getNumTriangles(); i++) {
				std::vector<float> piece;
				for(int k = 0; k < 3; k++) {
					const ObjectDecal::RenderVertex &v = r->getRenderVertices()[r->getTriangles()[i].indices[k]];
					const float f[7] = { v.xyz.x, v.xyz.y, v.xyz.z, v.texcoord.x, v.texcoord.y, v.texcoord.z, v.texcoord.w };
					piece.insert(piece.end(),f,f + 7);
				}
				ret.push_back(piece);
			}
		}
		delete d;
		delete object;
		return ret;
	};
	Pieces tree = pieces(new ObjectMesh(writeSheet("sheet.mesh",positions).c_str()));
	ObjectMeshDynamic *dynamic = new ObjectMeshDynamic();
	dynamic->addTriangles((int)positions.size() / 3);
	for(const vec3 &p : positions) {
		dynamic->addVertex(p);
		dynamic->addNormal(vec3(0.0f,0.0f,1.0f));
	}
	dynamic->updateBounds();
	Pieces all = pieces(dynamic);
	// Guards against two nearly empty results that would match trivially.
	ASSERT_GT(all.size(),8u);
	ASSERT_EQ(tree.size(),all.size());
	// the order follows the tree's leaves: match each piece once
	std::vector<int> used(all.size(),0);
	// For each piece the first unused one with all 21 values equal within 1e-4 is taken. The used
	// marks stop one piece from answering for two equal ones, and j reaching the end means no
	// match. Corners are compared in order, so both kinds of mesh must start a piece at the same
	// corner.
	for(const std::vector<float> &a : tree) {
		size_t j = 0;
		for(; j < all.size(); j++) {
			if(used[j]) continue;
			size_t k = 0;
			while(k < a.size() && fabsf(a[k] - all[j][k]) < 1e-4f) k++;
			if(k == a.size()) break;
		}
		EXPECT_LT(j,all.size()) << "a piece the walk over all triangles does not make, at " << a[0] << " " << a[1];
		if(j < all.size()) used[j] = 1;
	}
}

// the tree alone decides which triangles are looked at: one that leaves
// triangles out leaves a hole in the decal
TEST_F(DecalTest,MeshTreeDecidesTheTriangles) {
	ObjectMesh *object = new ObjectMesh(writeSheet("sheet.mesh",sheet(16)).c_str());
	TreeMesh *mesh = dynamic_cast<TreeMesh*>(object->getMesh());
	ASSERT_NE(mesh,nullptr);
	// the four cells around the origin, 0.125 wide, well inside the 0.4 volume
	mesh->leaveOut(BoundBox(vec3(-0.1f,-0.1f,-1.0f),vec3(0.1f,0.1f,1.0f)));
	DecalOrtho *d = above("paint");
	settle();
	d->create();
	ASSERT_EQ(d->getNumObjectDecals(),1);
	const ObjectDecal *r = d->getObjectDecal(0);
	// Each cell around the origin holds two triangles, with centres at most 0.083 from the axes,
	// so the 0.1 box catches all eight and no neighbour, whose centres start at 0.167 in x or y.
	// The hole is four cells of 0.015625, which leaves 0.0975.
	EXPECT_NEAR(area(r),0.16f - 4.0f * 0.125f * 0.125f,1e-4f);
	for(int i = 0; i < r->getNumTriangles(); i++) {
		vec3 centre(0.0f);
		for(int k = 0; k < 3; k++) centre += r->getRenderVertices()[r->getTriangles()[i].indices[k]].xyz * (1.0f / 3.0f);
		EXPECT_FALSE(fabsf(centre.x) < 0.125f && fabsf(centre.y) < 0.125f) << "a piece from a left-out triangle at " << centre.x << " " << centre.y;
	}
	delete d;
	delete object;
}

TEST_F(DecalTest,ProjectionOntoATerrain) {
	std::string name = path("ground");
	{
		// The terrain is written in its own block so that it is gone before the object loads the
		// file.
		NULLTerrain ground(257,257,0.1f,2.0f);
		for(int y = 0; y < 257; y++) for(int x = 0; x < 257; x++) ground.setHeight(x,y,0.5f);
		// Sample 50 at a step of 0.1 is 5 units in, and the object is shifted by -5, so the hole
		// ends up at the origin right under the decals.
		ground.setHole(50,50,1);
		ASSERT_EQ(ground.save(name.c_str()),1);
	}
	ObjectTerrain *object = new ObjectTerrain(name.c_str());
	object->setWorldTransform(translate(-5.0f,-5.0f,0.0f));
	DecalOrtho *d = above("paint");
	settle();
	d->create();
	ASSERT_EQ(d->getNumObjectDecals(),1);
	ObjectDecal *r = d->getObjectDecal(0);
	EXPECT_GE(r->getNumTriangles(),32);
	for(float z : zs(r)) EXPECT_NEAR(z,0.5f,1e-3f);
	// the cells around a hole give no triangles
	DecalOrtho *small = new DecalOrtho(4.0f,0.05f,0.05f,"paint");
	// This one reaches just 0.025 from the origin, inside the cells that touch the hole, so it
	// finds nothing at all. The wider decal above reaches past them and still gets a record.
	small->setWorldTransform(translate(0.0f,0.0f,2.0f));
	settle();
	small->create();
	EXPECT_EQ(small->getNumObjectDecals(),0);
	delete small;
	delete d;
	delete object;
}

TEST_F(DecalTest,SkinnedTrianglesAreTakenWhole) {
	MeshSkinned mesh;
	mesh.addBone("root",-1);
	MeshSkinned::Frame frame;
	frame.position = vec4(0.0f,0.0f,0.0f,1.0f);
	mesh.addFrame(&frame);
	std::vector<MeshSkinned::Vertex> v;
	const vec3 p[6] = { vec3(0,0,0), vec3(1,0,0), vec3(1,1,0), vec3(1,1,0), vec3(0,1,0), vec3(0,0,0) };
	for(int k = 0; k < 6; k++) {
		// Each vertex hangs with full weight on the one bone, which rests at the origin in the
		// only frame, so the skinned positions equal the ones given here.
		MeshSkinned::Vertex vertex;
		vertex.position = p[k];
		vertex.normal = vec3(0,0,1);
		vertex.num_weights = 1;
		vertex.weights[0].bone = 0;
		vertex.weights[0].weight = 1.0f;
		v.push_back(vertex);
	}
	mesh.addTriangleSurface("skin",v.data(),(int)v.size(),0);
	std::string name = path("quad.smesh");
	ASSERT_EQ(mesh.save(name.c_str()),1);
	ObjectMeshSkinned *object = new ObjectMeshSkinned(name.c_str());
	ASSERT_EQ(object->getNumSurfaces(),1);
	DecalOrtho *d = new DecalOrtho(4.0f,0.2f,0.2f,"paint");
	d->setWorldTransform(translate(0.2f,0.2f,2.0f));
	settle();
	d->create();
	ASSERT_EQ(d->getNumObjectDecals(),1);
	ObjectDecal *r = d->getObjectDecal(0);
	// The decal covers 0.1 to 0.3 in x and y and lies across the diagonal that splits the quad, so
	// it touches both triangles. They keep their own three corners each, which makes six vertices.
	EXPECT_EQ(r->getNumTriangles(),2);
	EXPECT_EQ(r->getNumDynamicVertex(),6);
	// The largest x + y shows whether triangles were cut. The quad's far corner at (1, 1) gives 2,
	// while a cut to the volume would give about 0.6.
	float far = 0.0f;
	for(int i = 0; i < r->getNumVertex(); i++) far = std::max(far,r->getRenderVertices()[i].xyz.x + r->getRenderVertices()[i].xyz.y);
	EXPECT_NEAR(far,2.0f,1e-5f) << "the far corner stays: skinned triangles are not cut";
	delete d;
	delete object;
}

TEST_F(DecalTest,Kinds) {
	DecalProj proj;
	EXPECT_EQ(proj.getType(),Node::DECAL_PROJ);
	const BoundBox &box = proj.getBoundBox();
	// At a distance of 1 the half width is the tangent of 30 degrees, 0.57735. The box runs along
	// negative z from the near distance of 0.001 to the radius.
	EXPECT_NEAR(box.getMin().x,-0.57735f,1e-5f);
	EXPECT_NEAR(box.getMin().y,-0.57735f,1e-5f);
	EXPECT_NEAR(box.getMin().z,-1.0f,1e-6f);
	EXPECT_NEAR(box.getMax().x,0.57735f,1e-5f);
	EXPECT_NEAR(box.getMax().z,-0.001f,1e-6f);
	EXPECT_FLOAT_EQ(proj.getBoundSphere().getRadius(),1.0f);
	proj.setAspect(2.0f);
	EXPECT_NEAR(proj.getBoundBox().getMax().x,proj.getBoundBox().getMax().y,1e-6f) << "the aspect leaves the box square";
	struct Fov { float in, out; };
	// The field of view is held to 1..90 degrees, by the setter and the constructor alike. The
	// constructor also derives the near distance as a thousandth of the radius: 2 gives 0.002.
	for(const Fov &f : { Fov{ 120.0f, 90.0f }, Fov{ 0.5f, 1.0f }, Fov{ 45.0f, 45.0f } }) {
		proj.setFov(f.in);
		EXPECT_FLOAT_EQ(proj.getFov(),f.out);
		DecalProj made(2.0f,f.in,1.0f,nullptr);
		EXPECT_FLOAT_EQ(made.getFov(),f.out);
		EXPECT_FLOAT_EQ(made.getZNear(),0.002f);
	}
	DecalOmni omni(5.0f,"paint");
	EXPECT_EQ(omni.getType(),Node::DECAL_OMNI);
	EXPECT_FLOAT_EQ(omni.getZNear(),0.005f);
	EXPECT_EQ(omni.getMaterial(),find("paint"));
	DecalOmni plain;
	// Unlike the constructor, the setter leaves the near distance alone: it stays at 0.001 and
	// does not become 0.005.
	plain.setRadius(5.0f);
	EXPECT_FLOAT_EQ(plain.getZNear(),0.001f);
	// This value is not carried by the world file: the loaded node has the radius of 5 but the
	// default near distance of 0.001.
	omni.setZNear(0.5f);
	Xml xml("node");
	ASSERT_EQ(omni.saveWorld(&xml),1);
	DecalOmni loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	EXPECT_FLOAT_EQ(loaded.getRadius(),5.0f);
	EXPECT_FLOAT_EQ(loaded.getZNear(),0.001f);
	EXPECT_EQ(loaded.getMaterial(),find("paint"));
	DecalOrtho ortho;
	// A negative width becomes 0 and the box collapses to zero width, rather than turning inside
	// out.
	ortho.setWidth(-3.0f);
	EXPECT_EQ(ortho.getWidth(),0.0f);
	EXPECT_EQ(ortho.getBoundBox().getMin().x,0.0f);
	EXPECT_EQ(ortho.getBoundBox().getMax().x,0.0f);
	// clones keep their kind; an omni clone's znear follows its radius
	Node *c = static_cast<Decal*>(&omni)->clone();
	ASSERT_NE(c,nullptr);
	EXPECT_EQ(c->getType(),Node::DECAL_OMNI);
	EXPECT_FLOAT_EQ(static_cast<DecalOmni*>(c)->getZNear(),0.005f);
	delete c;
	ortho.setZNear(0.25f);
	c = static_cast<Decal*>(&ortho)->clone();
	EXPECT_EQ(c->getType(),Node::DECAL_ORTHO);
	EXPECT_FLOAT_EQ(static_cast<DecalOrtho*>(c)->getZNear(),0.25f);
	delete c;
	// the factory makes each kind by type
	for(int type : { Node::DECAL_OMNI, Node::DECAL_PROJ, Node::DECAL_ORTHO }) {
		Node *n = Node::createNode(type);
		ASSERT_NE(n,nullptr) << type;
		EXPECT_EQ(n->getType(),type);
		delete n;
	}
}

/* A decal of life 5 s made after long uptimes is removed 5 s later, at 144
 * and 240 frames a second; the start lies between two whole frames.
 */
TEST_F(DecalTest,LifeEndsOnTimeAfterLongUptimes) {
	std::string cube = writeCube("cube.mesh");
	ObjectMesh *object = new ObjectMesh(cube.c_str());
	// A float holding 131072 seconds moves in steps of 1/64 s, about 0.016, and at 864000 in steps
	// of 1/16 s. Both are longer than a frame at 240 a second, about 0.004, so a clock or start
	// time kept in a float would miss the tolerance or not move at all.
	const double uptimes[] = { 36000.0, 131072.0, 864000.0 };
	const int rates[] = { 144, 240 };
	for(double uptime : uptimes) {
		for(int fps : rates) {
			SCOPED_TRACE(testing::Message() << uptime << " s at " << fps << " fps");
			DecalOrtho *d = above("chalk");
			d->setLifeTime(5.0f);
			d->setFadeTime(0.0f);
			game.setTime(uptime + 1.0 / 3.0);
			game.setIFps(1.0f / (float)fps);
			settle();
			d->create();
			ASSERT_EQ(d->getNumObjectDecals(),1);
			int frames = 0;
			// The bound of 8 seconds ends the loop for a record that is never removed, so the test
			// fails on the time below and does not hang.
			while(frames < 8 * fps) {
				game.update();
				engine.frame++;
				frames++;
				if(d->getObjectDecal(0)->needRemove()) break;
			}
			// Uses the same float step the game was given, so its rounding does not count as an
			// error of the decal.
			double removed = frames * (double)(1.0f / (float)fps);
			// Removal can be seen only on a whole frame, so one frame is allowed plus 5 ms: about
			// 0.012 s at 144 frames a second and 0.009 s at 240.
			EXPECT_NEAR(removed,5.0,5e-3 + 1.0 / fps) << "removed after " << removed << " s";
			delete d;
		}
	}
	game.setIFps(-1.0f);
	delete object;
}

TEST_F(DecalTest,NodeListOperations) {
	std::string cube = writeCube("cube.mesh");
	ObjectMesh *object = new ObjectMesh(cube.c_str());
	DecalOrtho *d = above("chalk");
	d->setLifeTime(5.0f);
	d->setFadeTime(-1.0f);
	EXPECT_EQ(d->getFadeTime(),0.0f);
	d->setOffset(-2.0f);
	EXPECT_EQ(d->getOffset(),0.0f);
	game.setTime(3.0f);
	settle();
	d->create();
	game.setTime(4.0f);
	settle();
	d->create();
	ASSERT_EQ(d->getNumObjectDecals(),2) << "each create adds a set";
	for(int i = 0; i < 2; i++) {
		// Both sets show 4 although the first was made at 3: a new create() restarts the time of
		// the records the node already had.
		EXPECT_EQ(d->getObjectDecal(i)->getInitTime(),4.0f);
		EXPECT_EQ(d->getObjectDecal(i)->getLifeTime(),5.0f);
	}
	
	// copy appends clones to what the target owns
	DecalOrtho *target = above("paint");
	settle();
	target->create();
	ASSERT_EQ(target->getNumObjectDecals(),1);
	// The target keeps its own record first and the two clones follow it, which the index checks
	// below rely on. The clones must name the target as their decal, not the node they came from.
	d->copy(target);
	EXPECT_EQ(target->getNumObjectDecals(),3);
	EXPECT_EQ(target->getMaterial(),find("chalk"));
	EXPECT_EQ(target->getObjectDecal(2)->getDecal(),target);
	
	// removing a material clears the node and its records
	ASSERT_EQ(engine.material_manager->removeMaterial("chalk"),1);
	EXPECT_EQ(d->getMaterial(),nullptr);
	EXPECT_EQ(target->getMaterial(),nullptr);
	for(int i = 0; i < d->getNumObjectDecals(); i++) EXPECT_EQ(d->getObjectDecal(i)->getMaterial(),nullptr);
	EXPECT_EQ(target->getObjectDecal(0)->getMaterial(),find("paint")) << "other materials stay";
	for(int i = 1; i < target->getNumObjectDecals(); i++) EXPECT_EQ(target->getObjectDecal(i)->getMaterial(),nullptr);
	target->clear();
	EXPECT_EQ(target->getNumObjectDecals(),0);
	delete target;
	
	// released records outlive the node
	d->release();
	EXPECT_EQ(d->getNumObjectDecals(),0);
	delete d;
	// Only the two records that were released are left. The clones made for the target went with
	// its clear().
	EXPECT_EQ(object->getNumObjectDecals(0),2);
	delete object;
}

TEST_F(DecalTest,WorldFileAndHierarchyRoundTrips) {
	std::string cube = writeCube("cube.mesh");
	ObjectMesh *object = new ObjectMesh(cube.c_str());
	DecalProj *d = new DecalProj(4.0f,40.0f,1.5f,"chalk");
	d->setWorldTransform(translate(0.0f,0.0f,2.0f));
	// The values differ from the ones a new node has, so one that is not saved or not read shows
	// up after loading.
	d->setDecalMask(6);
	d->setLightMask(3);
	d->setOffset(0.02f);
	d->setLifeTime(7.0f);
	d->setFadeTime(2.0f);
	settle();
	d->create();
	ASSERT_EQ(d->getNumObjectDecals(),1);
	Xml xml("node");
	ASSERT_EQ(d->saveWorld(&xml),1);
	DecalProj *loaded = new DecalProj();
	ASSERT_EQ(loaded->loadWorld(&xml),1);
	EXPECT_FLOAT_EQ(loaded->getFov(),40.0f);
	EXPECT_FLOAT_EQ(loaded->getAspect(),1.5f);
	EXPECT_EQ(loaded->getDecalMask(),6);
	EXPECT_EQ(loaded->getLightMask(),3);
	EXPECT_FLOAT_EQ(loaded->getOffset(),0.02f);
	EXPECT_FLOAT_EQ(loaded->getLifeTime(),7.0f);
	EXPECT_FLOAT_EQ(loaded->getFadeTime(),2.0f);
	ASSERT_EQ(loaded->getNumObjectDecals(),1);
	ObjectDecal *a = d->getObjectDecal(0);
	ObjectDecal *b = loaded->getObjectDecal(0);
	// The world file holds the finished geometry and not the object it was projected on. The
	// loaded record therefore has render vertices and triangles but no static vertices to rebuild
	// them from.
	EXPECT_EQ(b->getObject(),nullptr);
	EXPECT_EQ(b->getNumStaticVertex(),0);
	ASSERT_EQ(a->getNumVertex(),b->getNumVertex());
	ASSERT_EQ(a->getNumTriangles(),b->getNumTriangles());
	for(int i = 0; i < a->getNumVertex(); i++) EXPECT_NEAR(length(a->getRenderVertices()[i].xyz - b->getRenderVertices()[i].xyz),0.0f,1e-5f);
	for(int i = 0; i < a->getNumTriangles(); i++) EXPECT_EQ(a->getTriangles()[i].indices[2],b->getTriangles()[i].indices[2]);
	// With no object to follow, the transform update must leave the loaded vertices as they are
	// and not rebuild them from an empty source.
	b->updateTransform();
	EXPECT_NEAR(length(a->getRenderVertices()[0].xyz - b->getRenderVertices()[0].xyz),0.0f,1e-5f);
	// records without an object stay with their node on release
	loaded->release();
	EXPECT_EQ(loaded->getNumObjectDecals(),1);
	delete loaded;
	
	// the saved state and hierarchy
	Buffer state;
	ASSERT_EQ(d->saveState(state),1);
	// Writing leaves the stream at its end, so it is rewound before each read. The refused restore
	// further down also moves it, hence the second rewind there.
	state.seekSet(0);
	DecalProj *restored = new DecalProj();
	ASSERT_EQ(restored->restoreState(state),1);
	EXPECT_FLOAT_EQ(restored->getFov(),40.0f);
	EXPECT_EQ(restored->getMaterial(),find("chalk"));
	delete restored;
	// the records name their node: a stranger refuses them
	Buffer hierarchy;
	ASSERT_EQ(d->saveHierarchy(hierarchy),1);
	hierarchy.seekSet(0);
	DecalProj *stranger = new DecalProj();
	std::string log = logOf([&] { EXPECT_EQ(stranger->restoreHierarchy(hierarchy),0); });
	EXPECT_NE(log.find("Decal::restoreHierarchy(): can't restore ObjectDecal"),std::string::npos) << log;
	EXPECT_EQ(stranger->getNumObjectDecals(),0);
	delete stranger;
	hierarchy.seekSet(0);
	// The same bytes are accepted here because the id in the record is this node's own. One record
	// was owned and one is read, which makes two.
	ASSERT_EQ(d->restoreHierarchy(hierarchy),1);
	EXPECT_EQ(d->getNumObjectDecals(),2) << "restored records join those the node owns";
	delete d;
	delete object;
}

// a record without geometry has neither array in its element; loading it,
// alone or under its node, is quiet
TEST_F(DecalTest,WorldRecordsWithoutGeometryLoadQuietly) {
	ObjectDecal empty;
	empty.setMaterial(find("chalk"));
	empty.setLifeTime(3.0f);
	Xml saved("decal");
	ASSERT_EQ(empty.saveWorld(&saved),1);
	EXPECT_EQ(saved.isChild("vertex"),0);
	EXPECT_EQ(saved.isChild("indices"),0);
	
	// hand-written elements: nothing, numbers only, vertices without triangles
	Xml bare("decal");
	Xml numbers("decal");
	numbers.addChild("light_mask")->setIntData(5);
	numbers.addChild("fade_time")->setFloatData(2.0f);
	Xml points("decal");
	// One vertex is 14 floats, and the array's length has to agree with num_vertex.
	const float vertex[14] = { 1, 2, 3, 0.5f, 0.5f, 1, 1, 0, 0, 1, 1, 0, 0, 1 };
	Xml *v = points.addChild("vertex");
	v->setIntArg("num_vertex",1);
	v->setFloatArrayData(vertex,14);
	struct Case { const char *what; const Xml *xml; int vertices; int light_mask; float life_time; Material *material; };
	// A value that has no child in the element keeps the default of a new record: -1 for the light
	// mask and the life time, and no material.
	const Case cases[] = {
		{ "saved without geometry", &saved, 0, -1, 3.0f, find("chalk") },
		{ "no children", &bare, 0, -1, -1.0f, nullptr },
		{ "numbers only", &numbers, 0, 5, -1.0f, nullptr },
		{ "vertices without indices", &points, 1, -1, -1.0f, nullptr },
	};
	for(const Case &c : cases) {
		ObjectDecal loaded;
		std::string log = logOf([&] { EXPECT_EQ(loaded.loadWorld(c.xml),1) << c.what; });
		EXPECT_EQ(log,"") << c.what;
		EXPECT_EQ(loaded.getNumVertex(),c.vertices) << c.what;
		EXPECT_EQ(loaded.getNumTriangles(),0) << c.what;
		EXPECT_EQ(loaded.getLightMask(),c.light_mask) << c.what;
		EXPECT_FLOAT_EQ(loaded.getLifeTime(),c.life_time) << c.what;
		EXPECT_EQ(loaded.getMaterial(),c.material) << c.what;
	}
	
	// the node's own element with such a record
	DecalOrtho *node = above("paint");
	Xml element("node");
	ASSERT_EQ(node->saveWorld(&element),1);
	// The element gets a heap copy to keep, while the original stays a local of this test.
	element.addChild(new Xml(saved));
	DecalOrtho *loaded = new DecalOrtho();
	std::string log = logOf([&] { EXPECT_EQ(loaded->loadWorld(&element),1); });
	EXPECT_EQ(log,"");
	ASSERT_EQ(loaded->getNumObjectDecals(),1);
	EXPECT_EQ(loaded->getObjectDecal(0)->getNumVertex(),0);
	delete loaded;
	delete node;
}

TEST_F(DecalTest,HostileSavedRecords) {
	std::string cube = writeCube("cube.mesh");
	ObjectMesh *object = new ObjectMesh(cube.c_str());
	DecalOrtho *d = above("paint");
	settle();
	d->create();
	ASSERT_EQ(d->getNumObjectDecals(),1);
	// The method is to save one good record as bytes, overwrite a single field at a known offset,
	// and see the restore refuse it with the right message.
	Buffer good;
	ASSERT_EQ(d->getObjectDecal(0)->saveState(good),1);
	std::vector<unsigned char> bytes(good.getSize());
	good.seekSet(0);
	good.read(bytes.data(),1,(unsigned int)bytes.size());
	// The bytes are taken by value and put in a new stream each time, so one case cannot affect
	// the next.
	auto restore = [&](std::vector<unsigned char> b,std::string &log) {
		Buffer s;
		s.write(b.data(),1,(unsigned int)b.size());
		s.seekSet(0);
		ObjectDecal *r = new ObjectDecal();
		int ret = 0;
		log = logOf([&] { ret = r->restoreState(s); });
		// A successful restore links the record to the live node d. The link is cut so that
		// deleting this temporary record does not involve d.
		r->setDecal(nullptr);
		delete r;
		return ret;
	};
	// Copied byte by byte because fields after the one-byte flags start at odd offsets such as 1
	// and 5.
	auto put = [](std::vector<unsigned char> &b,size_t at,int v) { memcpy(&b[at],&v,4); };
	std::string log;
	// The untouched bytes have to restore first. Otherwise the refusals below would prove nothing
	// about the changed field.
	EXPECT_EQ(restore(bytes,log),1) << log;
	struct Case { const char *what; size_t at; int value; const char *message; };
	// object flag, surface, object id, decal flag, decal id
	const Case cases[] = {
		{ "surface out of range", 1, 1, "bad surface number" },
		{ "object id names the decal node", 5, d->getID(), "can't find object node" },
		{ "decal id names the object", 10, object->getID(), "can't find decal node" },
		{ "no such node", 10, 123456, "can't find decal node" },
		{ "negative vertex count", 36, -1, "bad number of vertices" },
		{ "too many vertices", 36, 70000, "bad number of vertices" },
	};
	for(const Case &c : cases) {
		std::vector<unsigned char> b = bytes;
		put(b,c.at,c.value);
		EXPECT_EQ(restore(b,log),0) << c.what;
		EXPECT_NE(log.find(c.message),std::string::npos) << c.what << ": " << log;
	}
	// a triangle index past the vertices
	int num_vertex = d->getObjectDecal(0)->getNumVertex();
	// The first index comes after the vertex count at 36, the vertices of 56 bytes each and the
	// triangle count. With four vertices that is 36 + 4 + 224 + 4 = 268. Valid indices end at the
	// count minus one, so the count itself is the first bad one.
	size_t triangles = 36 + 4 + (size_t)num_vertex * 56 + 4;
	std::vector<unsigned char> b = bytes;
	unsigned short past = (unsigned short)num_vertex;
	memcpy(&b[triangles],&past,2);
	EXPECT_EQ(restore(b,log),0);
	EXPECT_NE(log.find("bad triangle index"),std::string::npos) << log;
	
	// a node state cut inside its material name
	Buffer cut;
	const int masks[2] = { -1, -1 };
	const float values[3] = { 0.0f, -1.0f, 1.0f };
	cut.writeIntArray(masks,2);
	cut.writeFloatArray(values,3);
	cut.writeUChar(1);
	// The string claims 40 characters and the stream ends right here.
	cut.writeInt(40);
	cut.seekSet(0);
	DecalProj *node = new DecalProj();
	// The qualified call runs the base class's part alone, since the stream holds only what that
	// part reads.
	log = logOf([&] { EXPECT_EQ(node->Decal::restoreState(cut),0); });
	EXPECT_NE(log.find("Decal::restoreState(): Stream::readString(): can't read binary string"),std::string::npos) << log;
	delete node;
	
	// a record the object takes must be its own and name no node
	Buffer h;
	h.writeInt(1);
	h.write(bytes.data(),1,(unsigned int)bytes.size());
	for(int i = 0; i < 2; i++) h.writeUChar(0);
	h.seekSet(0);
	// These are the good bytes from above. They are refused here because they name d as their
	// decal.
	log = logOf([&] { EXPECT_EQ(object->restoreHierarchy(h),0); });
	EXPECT_NE(log.find("Object::restoreHierarchy(): can't restore ObjectDecal"),std::string::npos) << log;
	EXPECT_EQ(object->getNumObjectDecals(0),0);
	
	// an object deleted under a node takes the node's records with it
	delete object;
	EXPECT_EQ(d->getNumObjectDecals(),0);
	settle();
	// With the cube gone there is nothing to project onto, and both calls must cope with an empty
	// list.
	d->create();
	d->release();
	delete d;
}

// Records form a linked list, and render() on the first of a run takes in the following records
// while they share its material. Its result counts the records drawn, not their triangles.
TEST_F(DecalTest,BatchesThroughTheSharedMesh) {
	std::vector<ObjectDecal*> records;
	const char *materials[6] = { "paint", "paint", "paint", "chalk", "chalk", "chalk" };
	for(int i = 0; i < 6; i++) {
		ObjectDecal *d = triangle(vec3(0.0f),vec3(1.0f,0.0f,0.0f),vec3(0.0f,1.0f,0.0f));
		d->setMaterial(find(materials[i]));
		d->update();
		if(i) {
			d->setPrev(records.back());
			records.back()->setNext(d);
		}
		records.push_back(d);
	}
	// Three records of three vertices make one draw of 9. The run stops at the fourth record,
	// whose material differs, so that one needs a render() call of its own.
	EXPECT_EQ(records[0]->render(),3);
	EXPECT_EQ(records[3]->render(),3);
	EXPECT_EQ(drawn(),(std::vector<int>{ 9, 9 }));
	EXPECT_EQ(render->getNumDips(),2);
	EXPECT_EQ(render->getNumDecals(),6);
	for(ObjectDecal *d : records) delete d;
	
	// two records of 5000 vertices: the first draws before the second joins
	drawn().clear();
	std::vector<ObjectDecal::StaticVertex> fan(5000);
	ObjectDecal *a = new ObjectDecal();
	ObjectDecal *b = new ObjectDecal();
	a->addStaticPolygon(fan.data(),5000);
	b->addStaticPolygon(fan.data(),5000);
	a->setMaterial(find("paint"));
	b->setMaterial(find("paint"));
	a->setNext(b);
	b->setPrev(a);
	// One call still handles both records and returns 2, but their vertices do not fit the shared
	// mesh together, so there are two draws of 5000 and not one of 10000.
	EXPECT_EQ(a->render(),2);
	EXPECT_EQ(drawn(),(std::vector<int>{ 5000, 5000 }));
	delete a;
	delete b;
}

// a decal's geometry is in world space whatever it lies on: every record
// takes the shader the material gives for no particular object
TEST_F(DecalTest,ShadersDoNotDependOnTheObjectBelow) {
	std::string lib = path("shaded.mat");
	std::ofstream(lib) <<
		"<materials version=\"1.05\">\n"
		"<material name=\"sprayed\"><shader pass=\"ambient\" vertex=\"d.vert\" fragment=\"d.frag\"/></material>\n"
		"<material name=\"mesh_only\"><shader pass=\"ambient\" object=\"mesh\" vertex=\"d.vert\" fragment=\"d.frag\"/></material>\n"
		"</materials>\n";
	ASSERT_EQ(engine.material_manager->load(lib.c_str()),1);
	Material *sprayed = find("sprayed");
	Material *mesh_only = find("mesh_only");
	// Without this check the comparison in the loop could pass with null on both sides.
	ASSERT_NE(sprayed->getShader(4),nullptr);
	ObjectMesh mesh;
	ObjectMeshDynamic dynamic;
	ObjectMeshSkinned skinned;
	// The null entry stands for a record on no object, which must get the same shader as the
	// others.
	Object *objects[4] = { nullptr, &mesh, &dynamic, &skinned };
	for(Object *object : objects) {
		const char *kind = object ? object->getTypeName() : "none";
		ObjectDecal *d = object ? new ObjectDecal(object,0) : new ObjectDecal();
		d->setMaterial(sprayed);
		EXPECT_EQ(d->getShader(4),sprayed->getShader(4)) << kind;
		d->setMaterial(mesh_only);
		d->setShader(nullptr);
		EXPECT_EQ(d->getShader(4),nullptr) << kind << ": the mesh column is not a decal's";
		delete d;
	}
}

TEST_F(DecalTest,ScriptClasses) {
	// Making the engine interpreter changes the current one, so it is kept here and put back at
	// the end.
	Interpreter *saved_interpreter = Interpreter::get();
	std::string source = path("decals.cpp");
	std::ofstream(source) <<
		"string proj() { DecalProj d = new DecalProj(2.0,45.0,1.0,\"paint\"); string r = format(\"%g %g %g %d %s\",d.getZNear(),d.getFov(),d.getAspect(),d.getType(),d.getMaterialName()); d.setFov(200.0); r += format(\" %g\",d.getFov()); delete d; return r; }\n"
		"string ortho() { DecalOrtho d = new DecalOrtho(1.0,2.0,3.0,\"none\"); DecalOrtho c = d.clone(); Decal b = d; Decal e = b.clone(); string r = format(\"%d %g %g %d %d\",c.getType(),c.getWidth(),c.getZNear(),e.getType(),d.getMaterialName() == \"\"); delete d; return r; }\n"
		"string omni() { DecalOmni d = new DecalOmni(5.0,\"chalk\"); d.setOffset(-1.0); d.setFadeTime(3.0); string r = format(\"%g %g %g %s\",d.getZNear(),d.getOffset(),d.getFadeTime(),d.getMaterialName()); delete d; return r; }\n";
	{
		// The block ends the interpreter's life before the remaining nodes are counted, so what is
		// left is not held by the script.
		EngineInterpreter h;
		int ok = 0;
		std::string log = logOf([&] { ok = h.load(source.c_str(),nullptr); });
		ASSERT_EQ(ok,1) << log;
		// Returns the result as text with its type in front. If the script logs anything, the log
		// is returned in its place, so an error shows up in the failed comparison.
		auto call = [&](const char *function) {
			Variable ret;
			std::string l = logOf([&] {
				h.begin();
				ret = h.getInterpreter()->runFunction(function);
				h.end();
			});
			if(l.size()) return "log: " + l;
			return std::string(ret.getTypeInfo().get());
		};
		// The near distance is 2 * 0.001 = 0.002, the type number is 20, and a field of view of
		// 200 is held to 90.
		EXPECT_EQ(call("proj"),"string: \"0.002 45 1 20 paint 90\"");
		// Both clones are of type 21, even the one made through a Decal variable. The final 1 says
		// that a material name that is not found reads back as an empty string.
		EXPECT_EQ(call("ortho"),"string: \"21 2 0.001 21 1\"");
		EXPECT_EQ(call("omni"),"string: \"0.005 0 3 chalk\"");
	}
	// the clones the script was handed are the caller's
	std::vector<Node*> left;
	// The pointers are copied out first because deleting a node changes the set being walked. Two
	// are expected: ortho() makes two clones and deletes only the original.
	for(Set<Node*>::Iterator it = Node::instances.begin(); it != Node::instances.end(); ++it) left.push_back(it->key);
	EXPECT_EQ(left.size(),2u);
	for(Node *n : left) delete n;
	Interpreter::set(saved_interpreter);
}

TEST_F(DecalTest,GuiObjectsTakeTheirQuadAndTheirMesh) {
	std::string gui = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/core/gui/";
	// The upside-down quad turns its back to the decal, so the one-sided material gives no record
	// and the two-sided one still does.
	struct Case { const char *material; int upside_down; int records; } cases[] = {
		{ "paint", 0, 1 },
		{ "paint", 1, 0 },
		{ "both", 1, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(c.material) + (c.upside_down ? " from behind" : ""));
		ObjectGui *object = nullptr;
		// The log is captured and dropped, so messages from loading the GUI do not matter to this
		// test.
		test_common::logOf([&] { object = new ObjectGui(1.0f,1.0f,gui.c_str()); });
		object->setWorldTransform(c.upside_down ? rotateX(180.0f) : mat4_identity);
		DecalOrtho *d = above(c.material);
		d->setOffset(0.01f);
		settle();
		d->create();
		ASSERT_EQ(d->getNumObjectDecals(),c.records);
		if(c.records) {
			ObjectDecal *r = d->getObjectDecal(0);
			// the quad cut to the 0.4-wide volume: two triangles, lifted
			EXPECT_EQ(r->getNumTriangles(),2);
			// The lift follows the quad's own normal. For the flipped quad that is downwards, to
			// -0.01, hence the absolute value.
			for(float z : zs(r)) EXPECT_NEAR(fabsf(z),0.01f,1e-5f);
		}
		delete d;
		delete object;
	}
	// a GUI on a mesh gives the mesh's triangles that face the decal
	std::string cube = writeCube("screen.mesh");
	ObjectGuiMesh *screen = nullptr;
	test_common::logOf([&] { screen = new ObjectGuiMesh(cube.c_str(),gui.c_str()); });
	DecalOrtho *d = above("paint");
	settle();
	d->create();
	ASSERT_EQ(d->getNumObjectDecals(),1);
	EXPECT_GE(d->getObjectDecal(0)->getNumTriangles(),2);
	// No offset was set on this decal, so the vertices lie exactly on the cube's top at 0.5, and
	// none come from the bottom.
	for(float z : zs(d->getObjectDecal(0))) EXPECT_NEAR(z,0.5f,1e-5f);
	delete d;
	delete screen;
}

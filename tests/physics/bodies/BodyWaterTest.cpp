// The water body on grids of dynamic-mesh vertices: the grid and its
// triangles, the ground, the lookup, the step (still water, a spreading bump,
// the volume), the coupling (floating, drag, sparks), the refresh, records
// and refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/LogCapture.h"
#include "physics/PhysicsSceneFixture.h"
#include "physics/PhysicsStepDriver.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyRigid.h"
#include "physics/bodies/BodyWater.h"
#include "physics/shapes/ShapeBox.h"
#include "players/Player.h"
#include "objects/water/ObjectWaterMesh.h"
#include "render/null/NULLRenderManager.h"
#include "terrain/ObjectTerrain.h"
#include "terrain/Terrain.h"
#include "terrain/ObjectParticles.h"
#include "terrain/Particles.h"
#include "world/NodeDummy.h"

using test_common::logOf;

namespace {

class BodyWaterTest : public scene_test::SceneFixture {
	protected:
		void SetUp() override {
			SceneFixture::SetUp();
			player = new Player();
			look(vec3(0.0f,0.0f,10.0f));
			engine.editor->setPlayer(player);
		}
		void TearDown() override {
			engine.editor->setPlayer(nullptr);
			delete player;
			SceneFixture::TearDown();
		}
		void look(const vec3 &position) {
			player->setModelview(inverse(translate(position)));
		}
		
		// a regular grid of nx x ny vertices spaced by step, centred on 0
		static ObjectMeshDynamic *gridObject(int nx,int ny,float step = 1.0f,float z = 0.0f) {
			ObjectMeshDynamic *object = new ObjectMeshDynamic();
			for(int i = 0; i < ny; i++) {
				for(int j = 0; j < nx; j++) {
					object->addVertex(vec3((j - (nx - 1) * 0.5f) * step,(i - (ny - 1) * 0.5f) * step,z));
				}
			}
			return object;
		}
		ObjectMeshDynamic *keep(ObjectMeshDynamic *object) {
			nodes.push_back(object);
			return object;
		}
		// the world places objects when it updates: here at once
		BodyWater *water(int nx,int ny,float step = 1.0f) {
			ObjectMeshDynamic *object = keep(gridObject(nx,ny,step));
			BodyWater *body = new BodyWater(object);
			object->update_world_position();
			return body;
		}
		
		// the sum and count of the simulated heights
		static double sumHeights(const BodyWater *w,int &n) {
			double sum = 0.0;
			n = 0;
			for(int p = 0; p < w->getNumPoints(); p++) {
				if(w->getUsage(p) == 0) continue;
				sum += w->getHeight(p);
				n++;
			}
			return sum;
		}
		
		Player *player = nullptr;
};

} // namespace

/******************************************************************************\
*
* Grid, triangles, ground
*
\******************************************************************************/

TEST_F(BodyWaterTest,GridFromTheMeshVertices) {
	struct Case {
		const char *name;
		int nx, ny;
		int ok;
		int w, h;
		int interior;
	};
	const Case cases[] = {
		{ "three x values", 3, 5, 0, 0, 0, 0 },
		{ "three y values", 5, 3, 0, 0, 0, 0 },
		{ "4 x 4", 4, 4, 1, 4, 4, 4 },
		{ "6 x 5", 6, 5, 1, 6, 5, 12 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectMeshDynamic *object = keep(gridObject(c.nx,c.ny,0.5f));
		BodyWater *body = nullptr;
		std::string log = logOf([&]() { body = new BodyWater(object); });
		EXPECT_EQ(log.find("BodyWater::create_mesh(): can't create grid") != std::string::npos,c.ok == 0);
		EXPECT_EQ(body->getSizeX(),c.w);
		EXPECT_EQ(body->getSizeY(),c.h);
		int used = 0;
		for(int p = 0; p < body->getNumPoints(); p++) used += body->getUsage(p);
		EXPECT_EQ(used,c.interior);
		if(c.ok == 0) {
			// the mesh is left as it was
			EXPECT_EQ(object->getNumVertex(),c.nx * c.ny);
			continue;
		}
		EXPECT_NEAR(body->getStepX(),0.5f,1e-6f);
		EXPECT_NEAR(body->getOffsetX(),-(c.nx - 1) * 0.25f,1e-6f);
		EXPECT_EQ(object->getNumVertex(),c.w * c.h);
		EXPECT_EQ(object->getNumIndices(),(c.w - 1) * (c.h - 1) * 6);
		// the interior of a 4 x 4 grid
		if(c.w == 4) {
			for(int p : { 5, 6, 9, 10 }) EXPECT_EQ(body->getUsage(p),1) << p;
		}
	}
}

TEST_F(BodyWaterTest,CellsAlternateTheirDiagonals) {
	ObjectMeshDynamic *object = keep(gridObject(4,4));
	BodyWater *body = new BodyWater(object);
	ASSERT_EQ(body->getSizeX(),4);
	// cell (0, 0): (p, p+1, p+W+1), (p+W+1, p+W, p); cell (0, 1): (p, p+1, p+W), (p+W+1, p+W, p+1)
	const int expect[12] = { 0, 1, 5, 5, 4, 0, 1, 2, 5, 6, 5, 2 };
	for(int i = 0; i < 12; i++) EXPECT_EQ(object->getIndex(i),expect[i]) << i;
	// the cell (1, 0) is odd again, (1, 1) even
	const int row1[12] = { 4, 5, 8, 9, 8, 5, 5, 6, 10, 10, 9, 5 };
	for(int i = 0; i < 12; i++) EXPECT_EQ(object->getIndex(18 + i),row1[i]) << i;
}

TEST_F(BodyWaterTest,WeldAndStrayVertices) {
	// a 5 x 5 grid with a second copy of one vertex, a copy 1e-7 away and a stray off the grid
	ObjectMeshDynamic *object = keep(gridObject(5,5));
	object->addVertex(vec3(0.0f,0.0f,0.0f));
	object->addVertex(vec3(1e-7f,0.0f,0.0f));
	// a second vertex on a taken grid point is ignored
	object->addVertex(vec3(0.0f,0.0f,0.5f));
	BodyWater *body = new BodyWater(object);
	EXPECT_EQ(body->getSizeX(),5);
	EXPECT_EQ(body->getSizeY(),5);
	int used = 0;
	for(int p = 0; p < body->getNumPoints(); p++) used += body->getUsage(p);
	EXPECT_EQ(used,9);
	EXPECT_EQ(object->getNumVertex(),25);
	
	// a missing vertex unsets its point and its four neighbours, and its cells lose their triangles
	ObjectMeshDynamic *holed = new ObjectMeshDynamic();
	keep(holed);
	for(int i = 0; i < 6; i++) {
		for(int j = 0; j < 6; j++) {
			if(i == 2 && j == 2) continue;
			holed->addVertex(vec3((float)j,(float)i,0.0f));
		}
	}
	BodyWater *h = new BodyWater(holed);
	ASSERT_EQ(h->getSizeX(),6);
	EXPECT_EQ(h->getUsage(2 * 6 + 2),0);
	EXPECT_EQ(h->getUsage(2 * 6 + 1),0);
	EXPECT_EQ(h->getUsage(1 * 6 + 2),0);
	EXPECT_EQ(h->getUsage(3 * 6 + 3),1);
	EXPECT_EQ(holed->getNumIndices(),(25 - 4) * 6);
}

TEST_F(BodyWaterTest,GroundCases) {
	struct Case {
		const char *name;
		int parent;			// 0 none, 1 dummy node, 2 floor mesh
		int intersection;
		float floor;
		float expect;
	};
	const Case cases[] = {
		{ "no parent", 0, 1, 0.0f, -2.0f },
		{ "dummy parent", 1, 1, 0.0f, -2.0f },
		{ "floor within depth", 2, 1, -0.5f, -0.5f },
		{ "floor deeper than depth", 2, 1, -3.0f, -2.0f },
		{ "intersection off", 2, 0, -0.5f, -2.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Node *parent = nullptr;
		if(c.parent == 1) parent = new NodeDummy();
		if(c.parent == 2) {
			ObjectMeshDynamic *floor = new ObjectMeshDynamic();
			floor->addQuads(1);
			floor->addVertex(vec3(-10.0f,-10.0f,c.floor));
			floor->addVertex(vec3(10.0f,-10.0f,c.floor));
			floor->addVertex(vec3(10.0f,10.0f,c.floor));
			floor->addVertex(vec3(-10.0f,10.0f,c.floor));
			floor->updateBounds();
			parent = floor;
		}
		ObjectMeshDynamic *object = gridObject(5,5);
		if(parent) parent->addChild(object);
		BodyWater *body = new BodyWater();
		body->setIntersection(c.intersection);
		body->setDepth(2.0f);
		body->setObject(object,1);
		int center = 2 * 5 + 2;
		EXPECT_NEAR(body->getGround(center),c.expect,1e-5f);
		EXPECT_NEAR(body->getPointDepth(center),-c.expect,1e-5f);
		// the ring holds zeros
		EXPECT_EQ(body->getGround(0),0.0f);
		EXPECT_EQ(body->getPointDepth(0),0.0f);
		delete object;
		delete parent;
	}
}

TEST_F(BodyWaterTest,GroundOverATerrain) {
	NULLRenderManager *manager = new NULLRenderManager();
	RenderManager *saved_manager = engine.render_manager;
	engine.render_manager = manager;
	// no file to read: the object's terrain is made below
	ObjectTerrain *terrain = nullptr;
	std::string log = test_common::logOf([&] { terrain = new ObjectTerrain(""); });
	EXPECT_EQ(log,"Terrain::load(): can't open \"\" file\n");
	ASSERT_NE(terrain->getTerrain(),nullptr);
	terrain->getTerrain()->create(257,257,0.5f,10.0f);
	struct Case {
		const char *name;
		float height;
		int hole;
		int dry;			// the ground is 0
		int deep;			// the ground is -depth
	};
	const Case cases[] = {
		// the rest plane lies 3 above the terrain's base
		{ "above the rest plane", 3.5f, 0, 1, 0 },
		{ "within the depth", 2.5f, 0, 0, 0 },
		{ "deeper than the depth", 0.5f, 0, 0, 1 },
		{ "a hole", 2.5f, 1, 0, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for(int y = 0; y < 65; y++) {
			for(int x = 0; x < 65; x++) {
				terrain->getTerrain()->setHeight(x,y,c.height);
				terrain->getTerrain()->setHole(x,y,c.hole);
			}
		}
		ObjectMeshDynamic *object = gridObject(5,5);
		object->setWorldTransform(translate(vec3(10.0f,10.0f,3.0f)));
		terrain->addChild(object);
		BodyWater *body = new BodyWater();
		body->setDepth(2.0f);
		body->setObject(object,1);
		float t = terrain->getHeight(10.0f,10.0f);
		float expect = c.dry ? 0.0f : c.deep ? -2.0f : t - 3.0f;
		if(c.dry == 0 && c.deep == 0) { EXPECT_NEAR(expect,-0.5f,1e-3f); }
		EXPECT_NEAR(body->getGround(2 * 5 + 2),expect,1e-5f) << t;
		delete object;
	}
	delete terrain;
	engine.render_manager = saved_manager;
	delete manager;
}

TEST_F(BodyWaterTest,OnAWaterMeshObject) {
	ObjectWaterMesh *object = new ObjectWaterMesh();
	MeshDynamic *mesh = object->getMeshUnique(1);
	for(int i = 0; i < 5; i++) {
		for(int j = 0; j < 5; j++) {
			ObjectWaterMesh::Vertex v = { vec3((float)j,(float)i,0.0f), vec4_zero, vec3_zero, vec4_zero };
			mesh->addVertex(&v);
		}
	}
	BodyWater *body = new BodyWater(object);
	object->update_world_position();
	ASSERT_EQ(body->getSizeX(),5);
	EXPECT_EQ(object->getMesh()->getNumIndices(),16 * 6);
	EXPECT_EQ(object->getNumTriangles(0),32);
	body->addParticleHeight(vec3(2.0f,2.0f,0.0f),0.4f);
	engine.physics->setTime(engine.physics->getIFps());
	engine.frame++;
	object->update(0.1f);
	const ObjectWaterMesh::Vertex *v = (const ObjectWaterMesh::Vertex*)object->getMesh()->getVertex();
	EXPECT_GT(v[2 * 5 + 2].position.z,0.0f);
	EXPECT_EQ(v[2 * 5 + 2].normal.w,v[2 * 5 + 2].position.z);
	delete object;
}

// a copy shares the bound object's mesh until the body writes: then the
// body takes a mesh of its own and the copy keeps the still water
TEST_F(BodyWaterTest,RewritesOnlyItsOwnCopyOfASharedMesh) {
	std::unique_ptr<ObjectWaterMesh> object(new ObjectWaterMesh());
	MeshDynamic *mesh = object->getMeshUnique(1);
	for(int i = 0; i < 5; i++) {
		for(int j = 0; j < 5; j++) {
			ObjectWaterMesh::Vertex v = { vec3((float)j,(float)i,0.0f), vec4_zero, vec3_zero, vec4_zero };
			mesh->addVertex(&v);
		}
	}
	BodyWater *body = new BodyWater(object.get());
	object->update_world_position();
	ASSERT_EQ(body->getSizeX(),5);
	std::unique_ptr<Node> copy(object->clone());
	ObjectWaterMesh *other = static_cast<ObjectWaterMesh*>(copy.get());
	ASSERT_EQ(other->getMesh(),object->getMesh());
	const MeshDynamic *shared = other->getMesh();
	body->addParticleHeight(vec3(2.0f,2.0f,0.0f),0.4f);
	engine.physics->setTime(engine.physics->getIFps());
	engine.frame++;
	object->update(0.1f);
	ASSERT_NE(object->getMesh(),shared);
	EXPECT_EQ(other->getMesh(),shared);
	const ObjectWaterMesh::Vertex *own = (const ObjectWaterMesh::Vertex*)object->getMesh()->getVertex();
	const ObjectWaterMesh::Vertex *kept = (const ObjectWaterMesh::Vertex*)other->getMesh()->getVertex();
	EXPECT_GT(own[2 * 5 + 2].position.z,0.0f);
	ASSERT_EQ(other->getMesh()->getNumVertex(),25);
	for(int i = 0; i < 25; i++) EXPECT_EQ(kept[i].position.z,0.0f) << i;
	// the next frame writes in place: the mesh is the body's alone now
	const MeshDynamic *split = object->getMesh();
	engine.physics->setTime(engine.physics->getIFps() * 2.0f);
	engine.frame++;
	object->update(0.1f);
	EXPECT_EQ(object->getMesh(),split);
	EXPECT_EQ(other->getMesh(),shared);
}

/******************************************************************************\
*
* Lookup, activity, refresh
*
\******************************************************************************/

TEST_F(BodyWaterTest,PositionsOnTheGrid) {
	BodyWater *body = water(5,5);
	// offset -2, step 1
	struct Case {
		vec3 point;
		int ret, x, y;
		float fx, fy;
	};
	const Case cases[] = {
		{ vec3(-0.75f,0.5f,3.0f), 1, 1, 2, 0.25f, 0.5f },
		// the last column and row: that border cell, fraction 0, not in use
		{ vec3(2.0f,2.0f,0.0f), 0, 4, 4, 0.0f, 0.0f },
		{ vec3(2.0f,0.5f,0.0f), 0, 4, 2, 0.0f, 0.5f },
		{ vec3(-2.0f,-2.0f,0.0f), 0, 0, 0, 0.0f, 0.0f },
	};
	for(const Case &c : cases) {
		int x = -1,y = -1;
		float fx = -1.0f,fy = -1.0f;
		EXPECT_EQ(body->get_position(c.point,x,y,fx,fy),c.ret);
		EXPECT_EQ(x,c.x);
		EXPECT_EQ(y,c.y);
		EXPECT_FLOAT_EQ(fx,c.fx);
		EXPECT_FLOAT_EQ(fy,c.fy);
	}
	int x,y;
	float fx,fy;
	for(vec3 off : { vec3(2.01f,0.0f,0.0f), vec3(0.0f,-2.01f,0.0f), vec3(NAN,0.0f,0.0f) }) {
		EXPECT_EQ(body->get_position(off,x,y,fx,fy),0);
	}
	// probing off the grid reads nothing and stirs nothing
	EXPECT_EQ(body->getParticleVelocity(vec3(9.0f,0.0f,0.0f)),vec3_zero);
	body->addParticleHeight(vec3(9.0f,0.0f,0.0f),1.0f);
	int n;
	EXPECT_EQ(sumHeights(body,n),0.0);
	// at the last column the splat stays inside the grid
	body->addParticleHeight(vec3(2.0f,0.0f,0.0f),1.0f);
	body->addParticleVelocity(vec3(2.0f,2.0f,0.0f),vec3(1.0f,1.0f,0.0f));
}

// A point on the last column or row reads that border point itself. The
// border is not simulated, so it reads 0; where a loaded grid marks the
// border in use, probing and stirring there stay inside the grid.
TEST_F(BodyWaterTest,TheBorderReadsItsOwnPoint) {
	for(int border_used = 0; border_used < 2; border_used++) {
		SCOPED_TRACE(border_used ? "border in use" : "border unused");
		// 5 x 5 at offset -2, step 1; each height its point number
		Xml xml("body");
		Xml *mesh = xml.addChild("mesh");
		mesh->setIntArg("size_x",5);
		mesh->setIntArg("size_y",5);
		for(const char *arg : { "step_x", "step_y" }) mesh->setFloatArg(arg,1.0f);
		for(const char *arg : { "offset_x", "offset_y" }) mesh->setFloatArg(arg,-2.0f);
		mesh->setFloatArg("volume",0.0f);
		std::string heights,grounds,use;
		for(int p = 0; p < 25; p++) {
			int x = p % 5,y = p / 5;
			int border = (x == 0 || y == 0 || x == 4 || y == 4);
			heights += std::to_string(p) + " ";
			grounds += "-1 ";
			use += (border && border_used == 0) ? "0 " : "1 ";
		}
		mesh->addChild("heights")->setData(heights.c_str());
		mesh->addChild("grounds")->setData(grounds.c_str());
		mesh->addChild("usage")->setData(use.c_str());
		BodyWater *body = water(4,4);
		ASSERT_EQ(body->loadWorld(&xml),1);
		ASSERT_EQ(body->getNumPoints(),25);
		struct Case { vec3 point; int point_number; };
		const Case cases[] = {
			{ vec3(2.0f,0.0f,0.0f), 14 },		// last column
			{ vec3(0.0f,2.0f,0.0f), 22 },		// last row
			{ vec3(2.0f,2.0f,0.0f), 24 },		// last corner
		};
		for(const Case &c : cases) {
			float expected = border_used ? (float)c.point_number : 0.0f;
			EXPECT_EQ(body->getParticleHeight(c.point),expected);
			body->addParticleHeight(c.point,0.5f);
			body->addParticleVelocity(c.point,vec3(1.0f,1.0f,0.0f));
			EXPECT_EQ(body->getHeight(c.point_number),(float)c.point_number + (border_used ? 0.5f : 0.0f));
			// the point before it is left alone
			EXPECT_EQ(body->getHeight(c.point_number - 1),(float)(c.point_number - 1));
		}
		// an interior point still blends its four neighbours
		// (points 6, 7, 11 and 12)
		EXPECT_FLOAT_EQ(body->getParticleHeight(vec3(-0.5f,-0.5f,0.0f)),9.0f);
	}
}

TEST_F(BodyWaterTest,ActivityByCameraDistance) {
	BodyWater *body = water(6,6);
	const BoundSphere &sphere = body->getObject()->getWorldBoundSphere();
	float r = sphere.getRadius();
	// the signed distance to the sphere against the activity distance: exactly at it is too far
	vec3 camera = sphere.getCenter() + vec3(0.0f,0.0f,r + 5.0f);
	look(camera);
	body->setDistance(sphere.distanceValid(camera));
	EXPECT_EQ(body->need_update(),0);
	body->setDistance(sphere.distanceValid(camera) + 0.01f);
	EXPECT_EQ(body->need_update(),1);
	// inside the sphere the distance is negative
	look(sphere.getCenter() + vec3(0.0f,0.0f,0.5f * r));
	body->setDistance(0.0f);
	EXPECT_EQ(body->need_update(),1);
	engine.editor->setPlayer(nullptr);
	EXPECT_EQ(body->need_update(),0);
	engine.editor->setPlayer(player);
}

TEST_F(BodyWaterTest,RefreshFadesAndBlends) {
	BodyWater *body = water(6,6);
	ObjectMeshDynamic *object = static_cast<ObjectMeshDynamic*>(body->getObject());
	body->addParticleHeight(vec3(0.0f,0.0f,0.0f),0.4f);
	int p = 2 * 6 + 2;
	ASSERT_GT(body->getHeight(p),0.0f);
	
	// without a camera nothing is written
	engine.editor->setPlayer(nullptr);
	engine.frame++;
	object->update(0.1f);
	EXPECT_EQ(object->getVertexArray()[p].normal.w,0.0f);
	engine.editor->setPlayer(player);
	
	// near: the 2 x 2 block mean of heights blended with the old ones (a = 0: the old)
	float expect = 0.0f;
	for(int q : { p, p + 1, p + 6, p + 7 }) expect += 0.25f * body->getHeight(q);
	engine.physics->setTime(engine.physics->getIFps());
	engine.frame++;
	object->update(0.1f);
	const ObjectMeshDynamic::RenderVertex *v = object->getVertexArray();
	ASSERT_EQ(object->getNumVertex(),36);
	vec3 camera(0.0f,0.0f,10.0f);
	float fade = sqrtf(1.0f - object->getWorldBoundSphere().distanceValid(camera) / body->getDistance());
	EXPECT_NEAR(v[p].position.z,fade * expect,1e-5f);
	EXPECT_NEAR(v[p].normal.w,v[p].position.z,1e-7f);
	EXPECT_NEAR(v[p].texcoord.x,v[p].position.x,1e-7f);
	EXPECT_NEAR(v[p].tangent.x,1.0f,1e-7f);
	// the last column keeps the flat record
	EXPECT_EQ(v[5].normal.z,1.0f);
	
	// beyond three quarters of the distance the waves fade to a quarter height
	body->setDistance(object->getWorldBoundSphere().distanceValid(camera) / 0.75f);
	engine.frame++;
	object->update(0.1f);
	EXPECT_NEAR(object->getVertexArray()[p].position.z,0.5f * expect,1e-5f);
}

/******************************************************************************\
*
* The step
*
\******************************************************************************/

TEST_F(BodyWaterTest,StillWaterStaysStill) {
	BodyWater *body = water(10,8,0.5f);
	float ifps = 1.0f / 60.0f;
	for(int i = 0; i < 1000; i++) body->response(ifps);
	float worst = 0.0f;
	for(int p = 0; p < body->getNumPoints(); p++) {
		worst = fmaxf(worst,fabsf(body->getHeight(p)));
		worst = fmaxf(worst,fabsf(body->getVelocityX(p)));
		worst = fmaxf(worst,fabsf(body->getVelocityY(p)));
	}
	EXPECT_LE(worst,1e-6f);
}

TEST_F(BodyWaterTest,ABumpSpreadsAndTheVolumeHolds) {
	BodyWater *body = water(12,12,0.5f);
	body->setDepth(2.0f);
	body->addParticleHeight(vec3(0.1f,-0.2f,0.0f),0.3f);
	int n = 0;
	float ifps = 1.0f / 60.0f;
	int far = 2 * 12 + 2;
	float moved = 0.0f;
	for(int i = 0; i < 200; i++) {
		body->response(ifps);
		double sum = sumHeights(body,n);
		ASSERT_NEAR(sum,body->getVolume() * n,1e-4) << "step " << i;
		moved = fmaxf(moved,fabsf(body->getHeight(far)));
	}
	// the wave reached a point four cells away
	EXPECT_GT(moved,1e-4f);
}

TEST_F(BodyWaterTest,FarFromTheCameraTheWaterStops) {
	BodyWater *body = water(8,8);
	body->addParticleHeight(vec3(0.0f,0.0f,0.0f),0.3f);
	body->setDistance(1.0f);
	look(vec3(0.0f,0.0f,100.0f));
	std::vector<float> before;
	for(int p = 0; p < body->getNumPoints(); p++) before.push_back(body->getHeight(p));
	for(int i = 0; i < 10; i++) body->response(1.0f / 60.0f);
	for(int p = 0; p < body->getNumPoints(); p++) EXPECT_EQ(body->getHeight(p),before[p]);
}

TEST_F(BodyWaterTest,AbsorptionDrainsTheFirstRowAndColumn) {
	BodyWater *body = water(8,8);
	body->setAbsorption(1);
	body->addParticleHeight(vec3(0.0f,0.0f,0.0f),0.3f);
	body->response(1.0f / 60.0f);
	for(int k = 0; k < 8; k++) {
		EXPECT_EQ(body->getHeight(k * 8 + 1),0.0f);
		EXPECT_EQ(body->getHeight(8 + k),0.0f);
	}
}

TEST_F(BodyWaterTest,FiniteAtEveryCellSizeAndDepth) {
	// fine cells over deep water put the waves past one cell a step
	struct Case { float cell; float depth; float ifps; int points; };
	const Case cases[] = {
		{ 0.1f, 10.0f, 1.0f / 60.0f, 16 },
		{ 0.1f, 1.0f, 1.0f / 60.0f, 16 },
		{ 0.5f, 0.2f, 1.0f / 60.0f, 12 },
		{ 0.02f, 100.0f, 1.0f / 60.0f, 12 },
		{ 0.01f, 1000.0f, 1.0f / 10.0f, 12 },
		{ 2.0f, 50.0f, 1.0f / 30.0f, 12 },
	};
	for(const Case &c : cases) {
		BodyWater *body = water(c.points,c.points,c.cell);
		body->setDepth(c.depth);
		float stir = 0.01f * c.depth;
		body->addParticleHeight(vec3(0.3f * c.cell,-0.2f * c.cell,0.0f),stir);
		float worst = 0.0f;
		for(int i = 0; i < 600; i++) {
			body->response(c.ifps);
			for(int p = 0; p < body->getNumPoints(); p++) {
				float h = body->getHeight(p);
				worst = (std::isfinite(h) && std::isfinite(worst)) ? fmaxf(worst,fabsf(h)) : NAN;
			}
		}
		EXPECT_TRUE(std::isfinite(worst)) << c.cell << " m cells " << c.depth << " m deep";
		// no wave outgrows the stir that raised it
		EXPECT_LE(worst,stir) << c.cell << " m cells " << c.depth << " m deep";
		int n = 0;
		double sum = sumHeights(body,n);
		EXPECT_NEAR(sum,body->getVolume() * n,1e-3 * stir * n) << c.cell << " m cells " << c.depth << " m deep";
	}
}

TEST_F(BodyWaterTest,AbsorptionKeepsTheLevel) {
	// a deep pool, stirred, with open edges: the waves leave, the water stays
	struct Case { int points; float cell; float depth; };
	const Case cases[] = {
		{ 16, 2.0f, 48.7f },
		{ 12, 0.5f, 2.0f },
	};
	for(const Case &c : cases) {
		BodyWater *body = water(c.points,c.points,c.cell);
		body->setDepth(c.depth);
		body->setAbsorption(1);
		int centre = (c.points / 2) * c.points + c.points / 2;
		float start = body->getHeight(centre);
		for(int i = 0; i < 600; i++) {
			if(i % 60 == 0) {
				body->addParticleHeight(vec3(0.3f * c.cell,-0.2f * c.cell,0.0f),0.02f * c.depth);
				body->addParticleVelocity(vec3(-0.3f * c.cell,0.4f * c.cell,0.0f),vec3(1.0f,-0.5f,0.0f));
			}
			body->response(1.0f / 60.0f);
		}
		// let the last waves run out
		for(int i = 0; i < 1200; i++) body->response(1.0f / 60.0f);
		float worst = 0.0f;
		for(int p = 0; p < body->getNumPoints(); p++) {
			if(body->getUsage(p) == 0) continue;
			float h = body->getHeight(p);
			worst = (std::isfinite(h) && std::isfinite(worst)) ? fmaxf(worst,fabsf(h - start)) : NAN;
		}
		// what is left is the last ripple, not a rise
		EXPECT_LE(worst,0.01f * c.depth) << c.depth << " m pool, level " << body->getHeight(centre);
	}
}

/******************************************************************************\
*
* Coupling
*
\******************************************************************************/

TEST_F(BodyWaterTest,ABoxOfHalfTheDensityFloatsHalfSubmerged) {
	ObjectMeshDynamic *object = gridObject(16,16,0.5f);
	nodes.push_back(object);
	BodyWater *body = new BodyWater(object);
	body->setDepth(3.0f);
	body->setLinearDamping(4.0f);
	BodyRigid *box = rigid(vec3(0.1f,0.0f,0.8f));
	box->getShape(0)->setDensity(0.5f);
	box->updateShapes();
	ASSERT_NEAR(box->getMass(),0.5f,1e-5f);
	physics_test::StepDriver driver(scene);
	float low = 1e9f, high = -1e9f;
	for(int i = 0; i < 900; i++) {
		driver.step();
		if(i >= 700) {
			float z = box->getWorldCenterOfMass().z - body->getParticleHeight(box->getWorldCenterOfMass());
			low = fminf(low,z);
			high = fmaxf(high,z);
		}
	}
	// half of the unit box under the surface: its centre at the surface
	EXPECT_NEAR(low,0.0f,0.05f);
	EXPECT_NEAR(high,0.0f,0.05f);
}

TEST_F(BodyWaterTest,DragContactsAndSparks) {
	ObjectMeshDynamic *object = keep(gridObject(16,16,0.5f));
	BodyWater *body = new BodyWater(object);
	body->setDepth(3.0f);
	// spark emitters below, at and above the box's relative speed, and a point emitter
	struct Emitter {
		int type;
		float threshold;
		int sparks;
	};
	const Emitter emitters[] = {
		{ Particles::EMITTER_SPARK, 0.0f, 1 },
		{ Particles::EMITTER_SPARK, 3.0f, 1 },
		{ Particles::EMITTER_SPARK, 100.0f, 0 },
		{ Particles::EMITTER_POINT, 0.0f, 0 },
	};
	std::vector<ObjectParticles*> children;
	for(const Emitter &e : emitters) {
		ObjectParticles *particles = new ObjectParticles();
		particles->setEmitterType(e.type);
		particles->setSpawnThreshold(e.threshold);
		object->addChild(particles);
		children.push_back(particles);
	}
	// a disabled emitter emits nothing
	ObjectParticles *disabled = new ObjectParticles();
	disabled->setEmitterType(Particles::EMITTER_SPARK);
	disabled->setEnabled(0);
	object->addChild(disabled);
	children.push_back(disabled);
	
	// a box moving sideways half under the surface
	BodyRigid *box = rigid(vec3(0.0f,0.0f,0.0f));
	box->getShape(0)->setDensity(0.5f);
	box->updateShapes();
	box->setLinearVelocity(vec3(3.0f,0.0f,0.0f));
	refresh();
	body->accumulate(1.0f / 60.0f);
	ASSERT_EQ(body->getNumContacts(),1);
	EXPECT_EQ(body->getContactBody1(0),box);
	EXPECT_EQ(body->getContactBody0(0),nullptr);
	EXPECT_EQ(body->getContactSurface(0),-1);
	EXPECT_NEAR(body->getContactVelocity(0).x,-3.0f,1e-5f);
	EXPECT_EQ(body->getContactPoint(0),box->getWorldCenterOfMass());
	// out of range, as a body answers
	EXPECT_EQ(body->getContactBody1(1),nullptr);
	EXPECT_EQ(body->getContactSurface(-1),0);
	EXPECT_EQ(body->getContactVelocity(5),vec3_zero);
	for(size_t i = 0; i < children.size(); i++) {
		EXPECT_EQ(children[i]->getParticles()->getNumSparks(),(i < 4) ? emitters[i].sparks : 0) << i;
	}
	// the water was pushed along with the box
	EXPECT_GT(body->getParticleVelocity(vec3(0.0f,0.0f,0.0f)).x,0.0f);
	// clear() drops the records
	body->clear();
	EXPECT_EQ(body->getNumContacts(),0);
	
	// a body at rest in still water gets no contact record
	BodyWater *still = water(16,16,0.5f);
	still->setDepth(3.0f);
	box->setLinearVelocity(vec3_zero);
	still->accumulate(1.0f / 60.0f);
	EXPECT_EQ(still->getNumContacts(),0);
	for(ObjectParticles *particles : children) delete particles;
}

TEST_F(BodyWaterTest,DragNeverReversesTheMotionInOneStep) {
	BodyWater *body = water(16,16,0.5f);
	body->setDepth(3.0f);
	body->setLinearDamping(100.0f);
	// a light box under the surface, fast along x
	BodyRigid *box = rigid(vec3(0.0f,0.0f,-1.0f));
	box->getShape(0)->setDensity(0.01f);
	box->updateShapes();
	box->setLinearVelocity(vec3(5.0f,0.0f,0.0f));
	refresh();
	float ifps = 1.0f / 60.0f;
	body->accumulate(ifps);
	// the drag's change of velocity is exactly the relative velocity; buoyancy lifts
	EXPECT_NEAR(box->getForce().x * ifps * box->getIMass(),-5.0f,1e-3f);
	EXPECT_NEAR(box->getForce().z,9.81f,1e-3f);
	// a heavy box is only slowed
	BodyRigid *heavy = rigid(vec3(2.0f,2.0f,-1.0f));
	heavy->getShape(0)->setDensity(1000.0f);
	heavy->updateShapes();
	heavy->setLinearVelocity(vec3(5.0f,0.0f,0.0f));
	refresh();
	body->setLinearDamping(1.0f);
	body->accumulate(ifps);
	EXPECT_NEAR(heavy->getForce().x,-5.0f,1e-3f);
}

/******************************************************************************\
*
* Binding and refusals
*
\******************************************************************************/

TEST_F(BodyWaterTest,RefusedObjectsAndShapes) {
	ObjectDummy *dummy = new ObjectDummy();
	nodes.push_back(dummy);
	BodyWater *body = new BodyWater();
	std::string log = logOf([&]() { body->setObject(dummy,1); });
	EXPECT_NE(log.find("BodyWater::update_object(): can't set BodyWater to ObjectDummy"),std::string::npos);
	EXPECT_EQ(dummy->getBody(),nullptr);
	EXPECT_EQ(body->getObject(),nullptr);
	log = logOf([&]() { body->addShape(new ShapeBox(vec3(1.0f))); });
	EXPECT_NE(log.find("BodyWater::update_shapes(): can't create shape"),std::string::npos);
	EXPECT_EQ(body->getNumShapes(),0);
	delete body;
	Body *made = Body::createBody("BodyWater");
	ASSERT_NE(made,nullptr);
	EXPECT_EQ(made->getType(),Body::BODY_WATER);
	delete made;
}

TEST_F(BodyWaterTest,ParametersClampAndResetTheWater) {
	BodyWater *body = water(6,6);
	body->addParticleVelocity(vec3(0.0f,0.0f,0.0f),vec3(1.0f,0.0f,0.0f));
	ASSERT_NE(body->getVelocityX(14),0.0f);
	body->setDepth(-3.0f);
	EXPECT_EQ(body->getDepth(),0.0f);
	EXPECT_EQ(body->getVelocityX(14),0.0f);
	body->setDensity(-1.0f);
	body->setLiquidity(-1.0f);
	body->setDistance(-1.0f);
	EXPECT_EQ(body->getDensity(),0.0f);
	EXPECT_EQ(body->getLiquidity(),0.0f);
	EXPECT_EQ(body->getDistance(),0.0f);
	body->setInteractionForce(NAN);
	EXPECT_TRUE(isnan(body->getInteractionForce()));
	// a value that is not a number is not written
	Xml xml("body");
	ASSERT_EQ(body->saveWorld(&xml),1);
	EXPECT_EQ(xml.isChild("interaction_force"),0);
	EXPECT_EQ(xml.isChild("density"),1);
}

/******************************************************************************\
*
* Records
*
\******************************************************************************/

TEST_F(BodyWaterTest,WorldRoundTripAndDefaults) {
	BodyWater *body = water(6,5,0.5f);
	body->addParticleHeight(vec3(0.1f,0.0f,0.0f),0.25f);
	body->setAbsorption(1);
	body->setDensity(2.0f);
	Xml xml("body");
	ASSERT_EQ(body->saveWorld(&xml),1);
	EXPECT_EQ(xml.isChild("linear_damping"),0);
	EXPECT_EQ(xml.isChild("depth"),0);
	EXPECT_EQ(xml.isArg("intersection"),0);
	
	BodyWater *other = water(4,4);
	ASSERT_EQ(other->loadWorld(&xml),1);
	EXPECT_EQ(other->getAbsorption(),1);
	EXPECT_EQ(other->getDensity(),2.0f);
	ASSERT_EQ(other->getSizeX(),6);
	ASSERT_EQ(other->getSizeY(),5);
	// world files hold six digits: the values within that, the text exactly
	for(int p = 0; p < body->getNumPoints(); p++) {
		EXPECT_NEAR(other->getHeight(p),body->getHeight(p),1e-6f);
		EXPECT_NEAR(other->getGround(p),body->getGround(p),1e-6f);
		EXPECT_EQ(other->getUsage(p),body->getUsage(p));
		EXPECT_EQ(other->getVertex(p).z,other->getHeight(p));
		EXPECT_EQ(other->getVertex(p).x,body->getVertex(p).x);
	}
	Xml again("body");
	ASSERT_EQ(other->saveWorld(&again),1);
	EXPECT_STREQ(again.getFormattedSubTree().get(),xml.getFormattedSubTree().get());
	
	// a mesh element without usage is ignored
	Xml partial("body");
	Xml *mesh = partial.addChild("mesh");
	mesh->setIntArg("size_x",2);
	mesh->setIntArg("size_y",2);
	mesh->addChild("heights")->setData("0 0 0 0");
	mesh->addChild("grounds")->setData("0 0 0 0");
	BodyWater *kept = water(4,4);
	ASSERT_EQ(kept->loadWorld(&partial),1);
	EXPECT_EQ(kept->getSizeX(),4);
}

TEST_F(BodyWaterTest,BadWorldGridsAreRefused) {
	struct Case {
		const char *name;
		int w, h;
		const char *heights;
	};
	const Case cases[] = {
		{ "one column", 1, 4, "0 0 0 0" },
		{ "no rows", 4, 0, "" },
		{ "negative", -1, 4, "0" },
		{ "too many points", 100000, 100000, "0" },
		{ "product overflows", 65536, 65537, "0" },
		{ "short arrays", 2, 2, "0 0 0" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Xml xml("body");
		Xml *mesh = xml.addChild("mesh");
		mesh->setIntArg("size_x",c.w);
		mesh->setIntArg("size_y",c.h);
		mesh->addChild("heights")->setData(c.heights);
		mesh->addChild("grounds")->setData(c.heights);
		mesh->addChild("usage")->setData(c.heights);
		BodyWater *body = water(4,4);
		int ret = -1;
		std::string log = logOf([&]() { ret = body->loadWorld(&xml); });
		EXPECT_EQ(ret,0);
		EXPECT_NE(log.find("BodyWater::loadWorld(): bad grid size"),std::string::npos);
		EXPECT_EQ(body->getNumPoints(),0);
		// an empty body is safe to step and refresh
		body->response(0.01f);
		body->accumulate(0.01f);
		body->updateMesh();
		EXPECT_EQ(body->getParticleHeight(vec3_zero),0.0f);
	}
}

TEST_F(BodyWaterTest,StateAndSceneRoundTrips) {
	BodyWater *body = water(7,6,0.5f);
	body->addParticleHeight(vec3(0.1f,0.0f,0.0f),0.25f);
	body->setLinearDamping(3.0f);
	for(int i = 0; i < 5; i++) body->response(1.0f / 60.0f);
	
	Buffer state;
	ASSERT_EQ(body->saveState(state),1);
	state.writeInt(12345);
	state.seekSet(0);
	BodyWater *other = water(4,4);
	ASSERT_EQ(other->restoreState(state),1);
	// the reader stops right after the record
	EXPECT_EQ(state.readInt(),12345);
	EXPECT_EQ(other->getLinearDamping(),3.0f);
	ASSERT_EQ(other->getNumPoints(),body->getNumPoints());
	for(int p = 0; p < body->getNumPoints(); p++) {
		EXPECT_EQ(other->getHeight(p),body->getHeight(p));
		EXPECT_EQ(other->getPointDepth(p),body->getPointDepth(p));
		EXPECT_EQ(other->getVelocityX(p),body->getVelocityX(p));
		EXPECT_EQ(other->getUsage(p),body->getUsage(p));
	}
	// both step alike from there
	body->response(1.0f / 60.0f);
	other->response(1.0f / 60.0f);
	for(int p = 0; p < body->getNumPoints(); p++) EXPECT_EQ(other->getHeight(p),body->getHeight(p));
	
	Buffer scene_record;
	ASSERT_EQ(body->saveScene(scene_record),1);
	scene_record.writeInt(777);
	std::vector<float> saved;
	for(int p = 0; p < body->getNumPoints(); p++) saved.push_back(body->getHeight(p));
	for(int i = 0; i < 3; i++) body->response(1.0f / 60.0f);
	scene_record.seekSet(0);
	ASSERT_EQ(body->restoreScene(scene_record),1);
	EXPECT_EQ(scene_record.readInt(),777);
	for(int p = 0; p < body->getNumPoints(); p++) EXPECT_EQ(body->getHeight(p),saved[p]);
	
	// a snapshot cut short is refused and leaves no grid
	Buffer cut;
	cut.writeFloat(1.0f);
	cut.seekSet(0);
	std::string log = logOf([&]() { EXPECT_EQ(body->restoreScene(cut),0); });
	EXPECT_NE(log.find("BodyWater::restoreScene(): bad grid size"),std::string::npos);
	EXPECT_EQ(body->getNumPoints(),0);
}

TEST_F(BodyWaterTest,BadStatesAreRefused) {
	struct Case {
		const char *name;
		int w, h;
		int values;			// floats written after the header
	};
	const Case cases[] = {
		{ "size -1", -1, -1, 0 },
		{ "10^5 x 10^5", 100000, 100000, 16 },
		{ "one row", 8, 1, 64 },
		{ "cut short", 4, 4, 20 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Buffer state;
		state.writeUChar(0);
		state.writeUChar(1);
		for(int i = 0; i < 7; i++) state.writeFloat(1.0f);
		state.writeInt(c.w);
		state.writeInt(c.h);
		for(int i = 0; i < 5; i++) state.writeFloat(1.0f);
		for(int i = 0; i < c.values; i++) state.writeFloat(0.0f);
		state.seekSet(0);
		BodyWater *body = water(4,4);
		int ret = -1;
		std::string log = logOf([&]() { ret = body->restoreState(state); });
		EXPECT_EQ(ret,0);
		EXPECT_NE(log.find("BodyWater::restoreState(): bad grid size"),std::string::npos);
		EXPECT_EQ(body->getNumPoints(),0);
		EXPECT_EQ(body->getSizeX(),0);
	}
}

// A grid step of zero, below zero or not a number, from a world element or a
// saved state, is refused with the body left as it was: the step divides by it.
TEST_F(BodyWaterTest,BadGridStepsAreRefused) {
	BodyWater *source = water(5,4,0.5f);
	source->addParticleHeight(vec3(0.1f,0.0f,0.0f),0.25f);
	source->setDensity(3.0f);
	for(int i = 0; i < 3; i++) source->response(1.0f / 60.0f);
	const char *steps[] = { "0", "-1", "nan", "inf" };
	for(const char *bad : steps) {
		for(int axis = 0; axis < 2; axis++) {
			SCOPED_TRACE(std::string(bad) + (axis ? " in y" : " in x"));
			float value = strtof(bad,nullptr);
			Xml xml("body");
			ASSERT_EQ(source->saveWorld(&xml),1);
			xml.getChild("mesh")->setArg(axis ? "step_y" : "step_x",bad);
			Buffer state;
			ASSERT_EQ(source->saveState(state),1);
			// the step follows the two flags, seven settings and the grid size
			state.seekSet(2 + 7 * 4 + 2 * 4 + axis * 4);
			state.writeFloat(value);
			state.seekSet(0);
			for(int from_state = 0; from_state < 2; from_state++) {
				BodyWater *body = water(4,4,2.0f);
				body->addParticleHeight(vec3(0.0f,0.0f,0.0f),0.5f);
				std::vector<float> before;
				for(int p = 0; p < body->getNumPoints(); p++) before.push_back(body->getHeight(p));
				int ret = -1;
				std::string log = logOf([&]() { ret = from_state ? body->restoreState(state) : body->loadWorld(&xml); });
				EXPECT_EQ(ret,0);
				EXPECT_NE(log.find(from_state ? "BodyWater::restoreState(): bad grid step\n" : "BodyWater::loadWorld(): bad grid step\n"),std::string::npos) << log;
				EXPECT_EQ(body->getSizeX(),4);
				EXPECT_EQ(body->getStepX(),2.0f);
				EXPECT_EQ(body->getStepY(),2.0f);
				EXPECT_EQ(body->getDensity(),1.0f);
				ASSERT_EQ(body->getNumPoints(),(int)before.size());
				for(int p = 0; p < body->getNumPoints(); p++) EXPECT_EQ(body->getHeight(p),before[p]);
				// and it steps on as it was, finite
				for(int i = 0; i < 20; i++) body->response(1.0f / 60.0f);
				for(int p = 0; p < body->getNumPoints(); p++) {
					EXPECT_TRUE(std::isfinite(body->getHeight(p)));
					EXPECT_TRUE(std::isfinite(body->getVelocityX(p)));
				}
			}
		}
	}
}

TEST_F(BodyWaterTest,CloneCopiesTheGrid) {
	BodyWater *body = water(6,6);
	body->addParticleHeight(vec3(0.0f,0.0f,0.0f),0.5f);
	body->setIntersection(0);
	ObjectMeshDynamic *object = keep(new ObjectMeshDynamic());
	Body *made = body->clone(object);
	ASSERT_EQ(made->getType(),Body::BODY_WATER);
	BodyWater *copy = static_cast<BodyWater*>(made);
	EXPECT_EQ(copy->getObject(),object);
	EXPECT_EQ(copy->getIntersection(),0);
	ASSERT_EQ(copy->getNumPoints(),36);
	for(int p = 0; p < 36; p++) EXPECT_EQ(copy->getHeight(p),body->getHeight(p));
	delete copy;
}

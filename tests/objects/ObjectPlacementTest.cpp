// What an object does in space and with what is linked to it: sector
// placement with real sectors, the bounded queries, the per-surface decal
// lists under the spin lock, body links, transform changes and the levels of
// detail at their exact limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "ObjectFixture.h"
#include "common/LogCapture.h"
#include "world/WorldFixture.h"

#include "math/BoundFrustum.h"
#include "math/Transform.h"
#include "objects/decals/ObjectDecal.h"
#include "objects/ObjectImpostor.h"
#include "world/nodes/WorldSector.h"

using namespace objects_test;
using test_common::logOf;

namespace {

class ObjectPlacementTest : public world_test::WorldFixture {
	protected:
		void update() { spatial()->update(); }
};

/******************************************************************************\
*
* Sectors
*
\******************************************************************************/

TEST_F(ObjectPlacementTest,SectorHoldsTheObjectOrEachSurfaceWhollyInside) {
	WorldSector sector(vec3(10.0f));
	// two boxes 1.5 apart along x
	BoxesObject object({ part("a",vec3(-1.0f,-0.5f,-0.5f),vec3(-0.5f,0.5f,0.5f)), part("b",vec3(0.5f,-0.5f,-0.5f),vec3(1.0f,0.5f,0.5f)) });
	update();
	EXPECT_EQ(object.getWorldSector(),&sector);
	EXPECT_EQ(sector.getNumNodes(),1);
	EXPECT_EQ(sector.getNumObjectSurfaces(),0);
	EXPECT_EQ(object.getWorldSector(0),nullptr);
	EXPECT_EQ(object.getWorldSector(1),nullptr);
	EXPECT_EQ(object.getObjectSurface(0)->getWorldSector(),&sector) << "a record falls back to the object's sector";
	
	// half out: "a" lies inside, "b" crosses the face at x = 5
	object.setWorldTransform(translate(4.6f,0.0f,0.0f));
	update();
	EXPECT_EQ(object.getWorldSector(),nullptr);
	EXPECT_EQ(sector.getNumNodes(),0);
	EXPECT_EQ(object.getWorldSector(0),&sector);
	EXPECT_EQ(object.getWorldSector(1),nullptr);
	ASSERT_EQ(sector.getNumObjectSurfaces(),1);
	int surface = -1;
	EXPECT_EQ(sector.getObjectSurface(0,surface),&object);
	EXPECT_EQ(surface,0);
	EXPECT_EQ(object.getObjectSurface(1)->getWorldSector(),nullptr);
	
	// wholly out, then back in: the surface list empties, the object returns
	object.setWorldTransform(translate(20.0f,0.0f,0.0f));
	update();
	EXPECT_EQ(sector.getNumObjectSurfaces(),0);
	EXPECT_EQ(object.getWorldSector(0),nullptr);
	object.setWorldTransform(translate(4.6f,0.0f,0.0f));
	update();
	EXPECT_EQ(sector.getNumObjectSurfaces(),1);
	object.setWorldTransform(mat4());
	update();
	EXPECT_EQ(object.getWorldSector(),&sector);
	EXPECT_EQ(sector.getNumObjectSurfaces(),0) << "the object held whole drops its surfaces";
}

TEST_F(ObjectPlacementTest,PlacementByCentre) {
	WorldSector sector(vec3(10.0f));
	BoxesObject object({ part("a",vec3(-1.0f),vec3(0.0f)), part("b",vec3(0.0f),vec3(1.0f)) });
	object.setWorldTransform(translate(5.2f,0.0f,0.0f));
	update();
	// by its box the object is out; by its centre surface "a" is in
	object.update_world_sector_center();
	EXPECT_EQ(object.getWorldSector(),nullptr);
	EXPECT_EQ(object.getWorldSector(0),&sector);
	EXPECT_EQ(object.getWorldSector(1),nullptr);
}

TEST_F(ObjectPlacementTest,RebuildAndDeletionReleaseSectorsAndDecals) {
	WorldSector *sector = new WorldSector(vec3(10.0f));
	BoxesObject *object = new BoxesObject(row({ "a", "b", "c" }));
	object->setWorldTransform(translate(3.5f,0.0f,0.0f));
	update();
	ASSERT_EQ(sector->getNumObjectSurfaces(),1);
	new ObjectDecal(nullptr,object,0,nullptr);
	new ObjectDecal(nullptr,object,2,nullptr);
	ASSERT_EQ(object->getNumObjectDecals(0),1);
	// a dynamic mesh rebuilding its surfaces
	int before = ObjectDecal::getNumAllocations();
	object->reshape(row({ "a", "b" }));
	EXPECT_EQ(ObjectDecal::getNumAllocations(),before - 2);
	EXPECT_EQ(sector->getNumObjectSurfaces(),0);
	EXPECT_EQ(object->getNumObjectDecals(0),0);
	EXPECT_EQ(object->getNumObjectDecals(2),0);
	update();
	object->setWorldTransform(translate(3.5f,0.0f,0.0f));
	update();
	ASSERT_EQ(sector->getNumObjectSurfaces(),1);
	int live = ObjectDecal::getNumAllocations();
	for(int i = 0; i < 3; i++) new ObjectDecal(nullptr,object,1,nullptr);
	ASSERT_EQ(ObjectDecal::getNumAllocations(),live + 3);
	delete object;
	EXPECT_EQ(ObjectDecal::getNumAllocations(),live) << "each decal deleted once";
	EXPECT_EQ(sector->getNumObjectSurfaces(),0);
	delete sector;
}

/******************************************************************************\
*
* Queries
*
\******************************************************************************/

TEST_F(ObjectPlacementTest,BoundedQueriesListSurfacesInOrder) {
	// boxes at x 0..1, 2..3, 4..5
	BoxesObject object(row({ "a", "b", "c" }));
	BoundFrustum frustum(ortho(-0.5f,1.5f,-0.5f,1.5f,-1.0f,1.0f),translate(-2.0f,0.0f,0.0f));
	struct Case {
		const char *name;
		std::function<int(Vector<int>&)> query;
		std::vector<int> surfaces;
	};
	const Case cases[] = {
		{ "box", [&](Vector<int> &l) { return object.getCollision(BoundBox(vec3(0.5f),vec3(2.5f)),l); }, { 0, 1 } },
		{ "box between", [&](Vector<int> &l) { return object.getCollision(BoundBox(vec3(1.2f,0.0f,0.0f),vec3(1.8f,1.0f,1.0f)),l); }, {} },
		{ "sphere", [&](Vector<int> &l) { return object.getCollision(BoundSphere(vec3(4.5f,0.5f,0.5f),0.4f),l); }, { 2 } },
		{ "segment", [&](Vector<int> &l) { return object.getCollision(vec3(-1.0f,0.5f,0.5f),vec3(10.0f,0.5f,0.5f),l); }, { 0, 1, 2 } },
		{ "short segment", [&](Vector<int> &l) { return object.getCollision(vec3(3.5f,0.5f,0.5f),vec3(3.6f,0.5f,0.5f),l); }, {} },
		{ "frustum", [&](Vector<int> &l) { return object.getCollision(frustum,l); }, { 1 } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Vector<int> list;
		list.append(99);
		int ret = c.query(list);
		EXPECT_EQ(ret,c.surfaces.empty() ? 0 : 1);
		std::vector<int> got(list.get(),list.get() + list.size());
		EXPECT_EQ(got,c.surfaces) << "emptied first";
	}
	EXPECT_EQ(object.getNumTriangles(0),0);
	vec3 p,n,v;
	EXPECT_EQ(object.getRandomPoint(p,n,v,0),0);
	EXPECT_EQ(object.getIntersection(vec3(-1.0f),vec3(10.0f),0),0);
}

/******************************************************************************\
*
* Object decals
*
\******************************************************************************/

TEST_F(ObjectPlacementTest,DecalListsAddRemoveAndGrowPastShortCounts) {
	BoxesObject object(row({ "a", "b" }));
	ObjectDecal *first = new ObjectDecal(nullptr,&object,1,nullptr);
	ObjectDecal *second = new ObjectDecal(nullptr,&object,1,nullptr);
	ASSERT_EQ(object.getNumObjectDecals(1),2);
	EXPECT_EQ(object.getNumObjectDecals(0),0);
	delete first;
	ASSERT_EQ(object.getNumObjectDecals(1),1);
	EXPECT_EQ(object.getObjectDecal(0,1),second);
	ObjectDecal stray(&object,1);
	object.removeObjectDecal(&stray,1);
	EXPECT_EQ(object.getNumObjectDecals(1),1) << "a decal not listed changes nothing";
	
	// refreshed when fetched; flagged for a new transform after a move
	EXPECT_EQ(object.getObjectDecal(0,1)->getFrame(),engine.frame);
	EXPECT_EQ(second->needUpdate(),0);
	object.setWorldTransform(translate(1.0f,0.0f,0.0f));
	EXPECT_EQ(second->needUpdate(),1);
	
	// more than a 16-bit count holds
	const int many = 20000;
	for(int i = 0; i < many; i++) new ObjectDecal(nullptr,&object,0,nullptr);
	EXPECT_EQ(object.getNumObjectDecals(0),many);
}

TEST_F(ObjectPlacementTest,DecalListsTakeConcurrentAdds) {
	BoxesObject object(row({ "a" }));
	const int threads = 6;
	const int each = 3000;
	std::vector<std::vector<ObjectDecal*>> made(threads);
	for(int t = 0; t < threads; t++) {
		for(int i = 0; i < each; i++) made[t].push_back(new ObjectDecal(&object,0));
	}
	std::atomic<int> start(0);
	std::vector<std::thread> workers;
	for(int t = 0; t < threads; t++) {
		workers.emplace_back([&,t] {
			while(start.load() == 0) { }
			for(ObjectDecal *d : made[t]) object.addObjectDecal(d,0);
		});
	}
	start.store(1);
	for(std::thread &w : workers) w.join();
	ASSERT_EQ(object.getNumObjectDecals(0),threads * each);
	// each decal is listed once, and the object deletes each once
	std::vector<ObjectDecal*> listed;
	for(int i = 0; i < object.getNumObjectDecals(0); i++) listed.push_back(object.getObjectDecal(i,0));
	std::sort(listed.begin(),listed.end());
	EXPECT_EQ(std::adjacent_find(listed.begin(),listed.end()),listed.end());
}

/******************************************************************************\
*
* Links
*
\******************************************************************************/

TEST_F(ObjectPlacementTest,BodyLinksStayConsistent) {
	loadEmptyWorld();
	BoxesObject a(row({ "a" })),b(row({ "b" }));
	RecordingBody *b1 = new RecordingBody();
	RecordingBody *b2 = new RecordingBody();
	a.setWorldTransform(translate(1.0f,2.0f,3.0f));
	
	a.setBody(b1,1);
	EXPECT_EQ(a.getBody(),b1);
	EXPECT_EQ(b1->getObject(),&a);
	EXPECT_EQ(b1->getTransform().m03,1.0f) << "link 1 takes the object's transform";
	int seen = b1->objects_seen;
	a.setBody(b1,1);
	EXPECT_EQ(b1->objects_seen,seen) << "the same body again does nothing";
	
	a.setBody(b2,1);
	EXPECT_EQ(b1->getObject(),nullptr);
	EXPECT_EQ(a.getBody(),b2);
	EXPECT_EQ(b2->getObject(),&a);
	
	// the body moves to another object: the first lets go
	b.setBody(b2,1);
	EXPECT_EQ(a.getBody(),nullptr);
	EXPECT_EQ(b.getBody(),b2);
	EXPECT_EQ(b2->getObject(),&b);
	b2->setObject(&a,1);
	EXPECT_EQ(b.getBody(),nullptr);
	EXPECT_EQ(a.getBody(),b2);
	
	// detached, not destroyed
	a.setBody(nullptr,1);
	EXPECT_EQ(a.getBody(),nullptr);
	EXPECT_EQ(b2->getObject(),nullptr);
	EXPECT_TRUE(Body::isBody(b2));
	
	// link 0 records the object only
	b.setBody(b1,0);
	EXPECT_EQ(b.getBody(),b1);
	EXPECT_EQ(b1->getObject(),&b);
	EXPECT_EQ(b.getBodyRigid(),nullptr);
	delete b2;
	// the object deletes its body
}

TEST_F(ObjectPlacementTest,TransformsReachTheBodyExceptWhileFlushing) {
	loadEmptyWorld();
	BoxesObject object(row({ "a" }));
	RecordingBody *body = new RecordingBody();
	object.setBody(body,1);
	body->pushed.clear();
	object.setWorldTransform(translate(5.0f,0.0f,0.0f));
	ASSERT_EQ(body->pushed.size(),1u);
	EXPECT_EQ(body->pushed[0].m03,5.0f);
	
	body->pushed.clear();
	BodyRigid *rigid = static_cast<BodyRigid*>(Body::createBody(Body::BODY_RIGID));
	ASSERT_NE(rigid,nullptr);
	// a body's placement comes back to the node without being pushed again
	body->setObject(nullptr,0);
	object.setBody(nullptr,0);
	object.setBody(body,0);
	mat4 placed = translate(0.0f,7.0f,0.0f);
	engine.physics->setFlush(1);
	body->setTransform(translate(0.0f,9.0f,0.0f));
	engine.physics->setFlush(0);
	EXPECT_TRUE(body->pushed.empty()) << "ignored while physics writes transforms";
	body->setTransform(placed);
	body->pushed.clear();
	body->flushTransform();
	EXPECT_EQ(object.getWorldTransform().m13,7.0f);
	EXPECT_TRUE(body->pushed.empty());
	EXPECT_EQ(object.getBody(),body);
	delete rigid;
	
	// the impostor picture and its quad are taken again after a move, even
	// when the view has not turned
	ObjectImpostor *impostor = new ObjectImpostor(&object);
	const vec3 ahead(0.0f,0.0f,1.0f);
	impostor->setTexture(0);
	impostor->setSize(64);
	impostor->setDirection(ahead);
	object.setObjectImpostor(impostor);
	ASSERT_EQ(impostor->needUpdate(ahead,64),0);
	object.setWorldTransform(translate(1.0f,0.0f,0.0f));
	EXPECT_EQ(impostor->getDirection().length2(),0.0f);
	EXPECT_EQ(impostor->needUpdate(ahead,64),1);
	impostor->setTexture(-1);
	object.setObjectImpostor(new ObjectImpostor(&object));
	EXPECT_NE(object.getObjectImpostor(),impostor);
}

TEST_F(ObjectPlacementTest,BodiesByNumberAndName) {
	struct Case { int type; const char *name; int made; const char *message; };
	const Case cases[] = {
		{ 0, "BodyDummy", 1, "" },
		{ 1, "BodyRigid", 1, "" },
		{ 6, nullptr, 0, "Body::createBody(): unknown body type 6\n" },
		{ -1, nullptr, 0, "Body::createBody(): unknown body type -1\n" },
		{ -2, "Body", 0, "Body::createBody(): unknown body type name \"Body\"\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.type);
		Body *body = nullptr;
		std::string log = logOf([&] { body = c.name ? Body::createBody(c.name) : Body::createBody(c.type); });
		EXPECT_EQ(body != nullptr,c.made != 0);
		if(body) {
			EXPECT_EQ(body->getType(),c.type);
			EXPECT_STREQ(body->getTypeName(),c.name);
		} else {
			EXPECT_NE(log.find(c.message),std::string::npos) << log;
		}
		delete body;
	}
}

/******************************************************************************\
*
* Levels of detail
*
\******************************************************************************/

TEST_F(ObjectPlacementTest,LodLimitsAtExactDistances) {
	BoxesObject object(row({ "near", "ranged", "free" }));
	update();
	vec3 camera(30.0f,0.5f,0.5f);
	float d = object.getWorldBoundSphere().distanceValid(camera);
	struct Case { float min; float max; int visible; };
	// the surface limits: near inclusive, far exclusive
	const Case cases[] = {
		{ d, d + 1.0f, 1 },
		{ d - 1.0f, d, 0 },
		{ d + 0.001f, d + 1.0f, 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.min);
		object.setLodMinDistance(c.min,1);
		object.setLodMaxDistance(c.max,1);
		ASSERT_EQ(object.isLodObject(),1);
		object.updateLods(camera);
		EXPECT_EQ(object.isLodEnabled(1),c.visible);
		EXPECT_EQ(object.isLodEnabled(2),1) << "a surface without a range";
		object.updateLods(camera,1);
		EXPECT_EQ(object.isLodEnabled(1),c.visible);
	}
	// the object-level limits are inclusive at both ends: with the far limit
	// at d another surface still shows, the one limited there does not
	object.setLodMinDistance(-10.0f,0);
	object.setLodMaxDistance(d + 5.0f,0);
	object.setLodMinDistance(-10.0f,1);
	object.setLodMaxDistance(d,1);
	object.setLodMinDistance(-10.0f,2);
	object.setLodMaxDistance(d,2);
	EXPECT_EQ(object.getMaxDistance(),d + 5.0f);
	EXPECT_EQ(object.getMinDistance(),-10.0f);
	object.updateLods(camera);
	EXPECT_EQ(object.isLodEnabled(0),1);
	EXPECT_EQ(object.isLodEnabled(1),0);
	
	// level 0 measures to the surface's own sphere
	object.setLodMinParent(0,1);
	object.setLodMaxParent(0,1);
	object.setLodMaxDistance(1e8f,1);
	float own = object.getWorldBoundSphere(1).distanceValid(camera);
	object.setLodMinDistance(own,1);
	object.updateLods(camera);
	EXPECT_EQ(object.isLodEnabled(1),1);
	object.setLodMinDistance(own + 0.01f,1);
	object.updateLods(camera);
	EXPECT_EQ(object.isLodEnabled(1),0);
}

TEST_F(ObjectPlacementTest,LodChainStopsAtItsTop) {
	BoxesObject parent(row({ "p" }));
	BoxesObject child(row({ "a", "b" }));
	parent.addChild(&child);
	parent.setWorldTransform(translate(100.0f,0.0f,0.0f));
	child.setWorldTransform(mat4());
	update();
	vec3 camera(0.0f,0.5f,0.5f);
	float to_parent = parent.getWorldBoundSphere().distanceValid(camera);
	float to_child = child.getWorldBoundSphere().distanceValid(camera);
	ASSERT_GT(to_parent,to_child + 10.0f);
	child.setLodMaxParent(5,1);
	child.setLodMinParent(5,1);
	child.setLodMinDistance(to_parent,1);
	child.updateLods(camera);
	EXPECT_EQ(child.isLodEnabled(1),1) << "level 5 is the parent node, the top";
	child.setLodMinDistance(to_parent + 0.01f,1);
	child.updateLods(camera);
	EXPECT_EQ(child.isLodEnabled(1),0);
	// a parent surface is one level up
	child.setParent(0,1);
	child.setLodMinParent(1,1);
	float to_surface = child.getWorldBoundSphere(0).distanceValid(camera);
	child.setLodMinDistance(to_surface,1);
	child.updateLods(camera);
	EXPECT_EQ(child.isLodEnabled(1),1);
	parent.removeChild(&child);
}

} // namespace

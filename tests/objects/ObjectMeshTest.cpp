// Static mesh objects: one shared mesh per file name with one reference per
// object, surfaces and bounds from it, batches of chained equal surfaces up
// to the instance limit, the light subset of immovable pairs, persistence of
// the mesh name.

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "ObjectMeshFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "world/lights/LightOmni.h"

using namespace objects_test;
using test_common::logOf;

namespace {

// Objects are built from small mesh files and checked through two fixture records: the count of
// living meshes and the log of calls made to them. Sharing shows in the live count, which falls to
// zero with the last object. Batching shows in the value render returns, the number of chained
// surfaces it took, and in the draw entries of the log. The log is shared between draws, so tests
// that read it clear it before each case.
class ObjectMeshTest : public ObjectMeshFixture {
	protected:
		std::vector<std::string> &calls() { return meshCounts().calls; }
		// Keeps the entries that carry an instance count, such as "instanced 0 x3", and drops the
		// rest, such as "bind" and "enable".
		std::vector<std::string> draws() {
			std::vector<std::string> ret;
			for(const std::string &c : calls()) {
				if(c.find(" x") != std::string::npos) ret.push_back(c);
			}
			return ret;
		}
};

} // namespace

// Follows the mesh's references through reloads, a restore, a clone and three deletes. A reload
// that took a second reference would only show at the end, when the mesh would outlive the last
// object.
TEST_F(ObjectMeshTest,ObjectsOfOneFileShareOneMesh) {
	std::string name = writeMesh("boxes.mesh",{ "left", "right" });
	ObjectMesh *a = new ObjectMesh(name.c_str());
	ObjectMesh *b = new ObjectMesh(name.c_str());
	EXPECT_EQ(meshCounts().live,1);
	EXPECT_EQ(a->getMesh(),b->getMesh());
	EXPECT_EQ(a->getResource(0),b->getResource(1));
	ASSERT_EQ(a->getNumSurfaces(),2);
	EXPECT_EQ(a->getNumSurfaceRecords(),2);
	EXPECT_STREQ(a->getSurfaceName(1),"right");
	EXPECT_EQ(a->findSurface("right"),1);
	EXPECT_EQ(a->findSurface("none"),-1);
	EXPECT_EQ(a->getNumTriangles(0),2);
	EXPECT_NEAR(a->getBoundBox().getMax().x,2.0f,1e-3f);
	// "left" spans x from 0 to 1 and "right" from 1 to 2, so the whole box ends at 2 and the box
	// of surface 1 begins at 1.
	EXPECT_NEAR(a->getBoundBox(1).getMin().x,1.0f,1e-3f);
	EXPECT_STREQ(a->getMeshName(),name.c_str());
	
	// reloading the same name keeps one reference per object
	Xml xml("node");
	ASSERT_EQ(a->saveWorld(&xml),1);
	EXPECT_EQ(xml.getChild("mesh")->getData(),name.c_str());
	ASSERT_EQ(a->loadWorld(&xml),1);
	Buffer state;
	ASSERT_EQ(a->saveState(state),1);
	state.seekSet(0);
	ASSERT_EQ(a->restoreState(state),1);
	EXPECT_EQ(a->getNumSurfaceRecords(),2);
	delete b;
	EXPECT_EQ(meshCounts().live,1);
	// The clone takes a reference of its own, which keeps the mesh alive once the object it came
	// from is deleted.
	ObjectMesh *c = static_cast<ObjectMesh*>(a->clone());
	EXPECT_EQ(c->getMesh(),a->getMesh());
	delete a;
	EXPECT_EQ(meshCounts().live,1);
	delete c;
	EXPECT_EQ(meshCounts().live,0);
}

TEST_F(ObjectMeshTest,PersistenceErrors) {
	ObjectMesh object;
	EXPECT_EQ(object.getNumSurfaces(),0);
	EXPECT_EQ(object.getMesh(),nullptr);
	Xml xml("node");
	std::string log = logOf([&] { EXPECT_EQ(object.loadWorld(&xml),0); });
	EXPECT_NE(log.find("ObjectMesh::loadWorld(): can't find mesh node"),std::string::npos) << log;
	Buffer cut;
	// A lone number is far too short for a saved state, so the restore runs out of data and must
	// report it.
	cut.writeInt(100);
	cut.seekSet(0);
	log = logOf([&] { EXPECT_EQ(object.restoreState(cut),0); });
	EXPECT_NE(log.find("ObjectMesh::restoreState()"),std::string::npos) << log;
	// a missing file leaves an object without surfaces
	std::unique_ptr<ObjectMesh> made;
	log = logOf([&] { made.reset(new ObjectMesh(path("missing.mesh").c_str())); });
	EXPECT_NE(log.find("Mesh::load_mesh(): can't open"),std::string::npos) << log;
	ObjectMesh &missing = *made;
	EXPECT_EQ(missing.getNumSurfaces(),0);
	// The velocity starts nonzero because it has to be cleared even when there is no surface to
	// pick a point from.
	vec3 point,normal,velocity(1,1,1);
	EXPECT_EQ(missing.getRandomPoint(point,normal,velocity,0),0);
	EXPECT_EQ(velocity.length2(),0.0f);
}

TEST_F(ObjectMeshTest,QueriesUseTheWholeMesh) {
	std::string name = writeMesh("boxes.mesh",{ "left", "right" });
	ObjectMesh object(name.c_str());
	Vector<int> surfaces;
	// The ray goes straight down at x = 1.5, which only the second surface covers, so exactly
	// index 1 is reported.
	EXPECT_EQ(object.getCollision(vec3(1.5f,0.5f,1),vec3(1.5f,0.5f,-1),surfaces),1);
	ASSERT_EQ(surfaces.size(),1);
	EXPECT_EQ(surfaces[0],1);
	vec3 point,normal,velocity(1,1,1);
	vec4 plane;
	int triangle;
	EXPECT_EQ(object.getIntersection(vec3(1.5f,0.5f,1),vec3(1.5f,0.5f,-1),point,plane,triangle,1),1);
	EXPECT_NEAR(point.z,0.0f,1e-5f);
	// The same ray asked against surface 0, which ends at x = 1, misses.
	EXPECT_EQ(object.getIntersection(vec3(1.5f,0.5f,1),vec3(1.5f,0.5f,-1),0),0);
	EXPECT_EQ(object.getRandomPoint(point,normal,velocity,1),1);
	EXPECT_EQ(velocity.length2(),0.0f);
	EXPECT_GE(point.x,1.0f);
	EXPECT_EQ(normal.z,1.0f);
}

TEST_F(ObjectMeshTest,BatchesNeverMixWhatDiffers) {
	std::string one = writeMesh("one.mesh",{ "a", "b" });
	std::string two = writeMesh("two.mesh",{ "a" });
	std::vector<ObjectMesh*> objects;
	for(int i = 0; i < 5; i++) objects.push_back(new ObjectMesh(one.c_str()));
	ObjectMesh *other = new ObjectMesh(two.c_str());
	ObjectMeshDynamic *dynamic = new ObjectMeshDynamic();
	// No material exists at these addresses. They only have to differ, so drawing the chain must
	// not read through them.
	Material *m1 = reinterpret_cast<Material*>(0x10);
	Material *m2 = reinterpret_cast<Material*>(0x20);
	
	struct Case { const char *name; int instancing; int limit; std::vector<int> counts; std::vector<std::string> draws; };
	// The counts add up to the nine chained records. Batches join neighbours only: the last two
	// objects equal the first three but are drawn apart from them, because other records lie
	// between. The dynamic object adds a final 1 to the counts but no entry to the draws. With a
	// limit of 2 the first run of three splits into 2 + 1.
	const std::vector<Case> cases = {
		{ "instancing", 1, 32, { 3, 1, 1, 1, 2, 1 }, { "instanced 0 x3", "instanced 1 x1", "instanced 0 x1", "instanced 0 x1", "instanced 0 x2" } },
		{ "limit 2", 1, 2, { 2, 1, 1, 1, 1, 2, 1 }, { "instanced 0 x2", "instanced 0 x1", "instanced 1 x1", "instanced 0 x1", "instanced 0 x1", "instanced 0 x2" } },
		{ "no instancing", 0, 32, { 1, 1, 1, 1, 1, 1, 1, 1, 1 }, { "surface 0 x1", "surface 0 x1", "surface 0 x1", "surface 1 x1", "surface 0 x1", "surface 0 x1", "surface 0 x1", "surface 0 x1" } },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(k.name);
		render->instancing = k.instancing;
		render->num_instances = k.limit;
		// Entries of the previous case would otherwise be taken for draws of this one.
		calls().clear();
		Chain chain;
		chain.add(objects[0],0,m1);
		chain.add(objects[1],0,m1);
		chain.add(objects[2],0,m1);
		chain.add(objects[3],1,m1);		// another surface
		chain.add(other,0,m1);			// another mesh
		chain.add(objects[4],0,m2);		// another material
		chain.add(objects[0],0,m1);
		chain.add(objects[1],0,m1);
		chain.add(dynamic,0,m1);		// another type
		std::vector<int> counts = chain.draw([](ObjectSurface *s) { return s->object->render(0,s); });
		EXPECT_EQ(counts,k.counts);
		std::vector<std::string> d = draws();
		// the dynamic object draws through its own mesh
		EXPECT_EQ(d,k.draws);
		// the mesh stays bound along one type, and is released before another
		EXPECT_EQ(calls().front(),"bind");
		EXPECT_EQ(calls()[1],"enable");
	}
	for(ObjectMesh *o : objects) delete o;
	delete other;
	delete dynamic;
}

// Each instance fills three consecutive rows, one per row of its transform, so the second one
// starts at row 3.
TEST_F(ObjectMeshTest,InstanceRowsFollowTheBatch) {
	std::string one = writeMesh("one.mesh",{ "a" });
	ObjectMesh *a = new ObjectMesh(one.c_str());
	ObjectMesh *b = new ObjectMesh(one.c_str());
	render->instancing = 1;
	Chain chain;
	chain.add(a,0);
	chain.add(b,0);
	// Distinct values per row reveal rows that are swapped or taken from the wrong instance.
	chain.records[1]->transform[0].w = 4.0f;
	chain.records[1]->transform[1].w = 5.0f;
	chain.records[1]->transform[2].w = 6.0f;
	EXPECT_EQ(a->render(0,chain.records[0]),2);
	EXPECT_EQ(render->instance_rows[3].w,4.0f);
	EXPECT_EQ(render->instance_rows[4].w,5.0f);
	EXPECT_EQ(render->instance_rows[5].w,6.0f);
	// Surfaces are counted per instance, so a single draw of two objects adds 2.
	EXPECT_EQ(render->getNumSurfaces(),2);
	delete a;
	delete b;
}

// Light subsets belong to one light and one object, so they are drawn singly even with instancing
// on; the other pairs go through the ordinary surface draw and batch as usual.
TEST_F(ObjectMeshTest,OnlyImmovablePairsUseTheLightKey) {
	std::string one = writeMesh("one.mesh",{ "a" });
	ObjectMesh *object = new ObjectMesh(one.c_str());
	LightOmni *light = new LightOmni();
	struct Case { int light_immovable; int object_immovable; int instancing; const char *draw; };
	const std::vector<Case> cases = {
		{ 1, 1, 0, "light 0 x1" },
		{ 1, 1, 1, "light instanced 0 x1" },
		{ 0, 1, 0, "surface 0 x1" },
		{ 1, 0, 0, "surface 0 x1" },
		{ 0, 0, 1, "instanced 0 x2" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.light_immovable) + std::to_string(c.object_immovable) + std::to_string(c.instancing));
		light->setImmovable(c.light_immovable);
		object->setImmovable(c.object_immovable);
		render->instancing = c.instancing;
		calls().clear();
		Chain chain;
		chain.add(object,0);
		// The object is chained twice so that batching has something to join: a count of 1 or 2
		// then tells the paths apart.
		chain.add(object,0);
		int count = object->render(0,light,chain.records[0]);
		EXPECT_EQ(draws(),std::vector<std::string>({ c.draw }));
		EXPECT_EQ(count,(c.light_immovable && c.object_immovable) || c.instancing == 0 ? 1 : 2);
		EXPECT_EQ(object->isEmptyRender(light,chain.records[0]),0);
	}
	// The light's ID is scaled by 32768 and the object's ID added, so light 2 and object 5 give
	// 65541. Keys stay distinct as long as object IDs lie between 0 and 32767.
	EXPECT_EQ(ObjectMesh::getLightKey(light,object),light->getID() * 32768 + object->getID());
	delete light;
	delete object;
}

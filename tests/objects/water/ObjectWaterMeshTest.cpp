// Water meshes on the do-nothing back end: mesh files up to 65535 vertices,
// surfaces joined in order, copies that share the mesh and split it on
// demand, shared meshes written once into worlds and states, geometry from
// outside checked before it replaces anything, and drawing an empty mesh.

#include <memory>

#include "base/Buffer.h"
#include "base/Xml.h"
#include "mesh/Mesh.h"
#include "mesh/MeshDynamic.h"
#include "objects/ObjectDummy.h"
#include "objects/water/ObjectWaterMesh.h"
#include "render/renderer/RenderRenderer.h"
#include "world/editor/Editor.h"
#include "math/Transform.h"
#include "common/LogCapture.h"
#include "objects/ObjectMeshFixture.h"

using namespace objects_test;

namespace {

// Checks how water meshes get their geometry, share it and write it out. One helper writes mesh
// files of a chosen size and the other builds a small quad through loadWorld(), which most tests
// start from. Clones point at the same mesh until getMeshUnique() splits them, and the editor
// remembers which meshes were already written, so the order of saves, restores and clear() calls
// decides who writes geometry and who writes a reference. Input that is refused has to leave the
// mesh in place as it was.
class ObjectWaterMeshTest : public ObjectMeshFixture {
	protected:
		// surfaces of distinct vertices, three a triangle, each triangle at
		// its own height so that nothing welds
		std::string writeTriangles(const char *name,const std::vector<int> &triangles) {
			Mesh mesh;
			// Counts on across the surfaces, so triangles of different surfaces do not share a
			// height either.
			int t = 0;
			for(size_t s = 0; s < triangles.size(); s++) {
				std::vector<Mesh::Vertex> v(triangles[s] * 3);
				for(size_t i = 0; i < v.size(); i++) {
					if(i % 3 == 0) t++;
					v[i].position = vec3((i % 3 == 1) ? 1.0f : 0.0f,(i % 3 == 2) ? 1.0f : 0.0f,(float)t);
					v[i].normal = vec3(0.0f,0.0f,1.0f);
				}
				std::string surface = "s" + std::to_string(s);
				mesh.addTriangleSurface(surface.c_str(),v.data(),(int)v.size(),0);
			}
			std::string p = path(name);
			EXPECT_EQ(mesh.save(p.c_str()),1);
			return p;
		}
		// The caller owns the result. A vertex is 14 floats, starting with the position, so four
		// make 56; the last corner is raised to 0.5, which gives the bound box a height to check.
		ObjectWaterMesh *quad() {
			ObjectWaterMesh *o = new ObjectWaterMesh();
			Xml xml("node");
			Xml *v = xml.addChild("vertex");
			v->setIntArg("num_vertex",4);
			const float data[56] = {
				0,0,0, 0,0,0,0, 0,0,1, 1,0,0,1,
				1,0,0, 1,0,0,0, 0,0,1, 1,0,0,1,
				1,1,0, 1,1,0,0, 0,0,1, 1,0,0,1,
				0,1,0.5f, 0,1,0,0, 0,0,1, 1,0,0,1,
			};
			v->setFloatArrayData(data,56);
			Xml *i = xml.addChild("indices");
			i->setIntArg("num_indices",6);
			// Two triangles that share the diagonal from corner 0 to corner 2.
			const int indices[6] = { 0, 1, 2, 2, 3, 0 };
			i->setIntArrayData(indices,6);
			EXPECT_EQ(o->loadWorld(&xml),1);
			return o;
		}
};

TEST_F(ObjectWaterMeshTest,MeshFilesUpTo65535Vertices) {
	std::unique_ptr<ObjectWaterMesh> o(new ObjectWaterMesh());
	// 21845 * 3 = 65535, exactly the limit. The temporary path lives until the end of the full
	// expression, so its c_str() is good during load().
	ASSERT_EQ(o->load(writeTriangles("full.mesh",{ 21845 }).c_str()),1);
	EXPECT_EQ(o->getMesh()->getNumVertex(),65535);
	// The limit is on the sum over the surfaces: 65535 + 3 = 65538 is refused, and the mesh loaded
	// before stays.
	std::string log = test_common::logOf([&] { EXPECT_EQ(o->load(writeTriangles("over.mesh",{ 21845, 1 }).c_str()),0); });
	EXPECT_NE(log.find("ObjectWaterMesh::load(): bad number of vertices 65538 in"),std::string::npos) << log;
	EXPECT_EQ(o->getMesh()->getNumVertex(),65535);
	// surfaces join in order, each offset by the vertices before it
	ASSERT_EQ(o->load(writeTriangles("two.mesh",{ 1, 2 }).c_str()),1);
	EXPECT_EQ(o->getMesh()->getNumVertex(),9);
	EXPECT_EQ(o->getMesh()->getNumIndices(),9);
	// The first surface has 3 vertices, so without the offset the second one's indices would start
	// at 0 again.
	for(int i = 3; i < 9; i++) EXPECT_GE(o->getMesh()->getIndices()[i],3) << i;
	log = test_common::logOf([&] { EXPECT_EQ(o->load(path("none.mesh").c_str()),0); });
	EXPECT_NE(log.find("ObjectWaterMesh::load(): can't load"),std::string::npos);
	// a save and a load give the triangles back
	ASSERT_EQ(o->save(path("back.mesh").c_str()),1);
	std::unique_ptr<ObjectWaterMesh> back(new ObjectWaterMesh(path("back.mesh").c_str()));
	EXPECT_EQ(back->getNumTriangles(0),3);
}

TEST_F(ObjectWaterMeshTest,CopiesShareAndSplitOnDemand) {
	std::unique_ptr<ObjectWaterMesh> source(quad());
	std::unique_ptr<Node> copy(source->clone());
	ObjectWaterMesh *clone = static_cast<ObjectWaterMesh*>(copy.get());
	EXPECT_EQ(clone->getMesh(),source->getMesh());
	EXPECT_FLOAT_EQ(clone->getBoundBox().getMax().z,0.5f);
	// The mesh is still shared here, so asking for a unique one makes a copy. Asking again returns
	// that same copy, since the clone is now its sole owner and the mode matches.
	MeshDynamic *own = clone->getMeshUnique(1);
	EXPECT_NE(own,source->getMesh());
	EXPECT_EQ(own->getMode(),1);
	EXPECT_EQ(own->getNumVertex(),4);
	EXPECT_EQ(clone->getMeshUnique(1),own);
	EXPECT_EQ(source->getMesh()->getNumVertex(),4);
	// a sole owner keeps its mesh for its own mode, copies for another
	MeshDynamic *first = source->getMeshUnique(0);
	EXPECT_EQ(first,source->getMesh());
	EXPECT_NE(source->getMeshUnique(1),first);
	// triangles, surfaces and the height
	EXPECT_EQ(source->getNumTriangles(0),2);
	EXPECT_EQ(source->getNumTriangles(1),2);
	EXPECT_EQ(source->getNumTriangles(2),0);
	EXPECT_STREQ(source->getSurfaceName(1),"volume");
	source->setWorldTransform(mat4_identity);
	// Height is measured from the water plane, not from the mesh: the vertex at (0, 1) is at 0.5,
	// yet the result is 3 and not 2.5.
	EXPECT_FLOAT_EQ(source->getHeight(vec3(0.0f,1.0f,3.0f)),3.0f);
}

TEST_F(ObjectWaterMeshTest,SharedMeshesWrittenOnce) {
	std::unique_ptr<ObjectWaterMesh> a(quad());
	std::unique_ptr<Node> b(a->clone());
	// Forgets which meshes were written. The first object saved after this writes the geometry,
	// the next one sharing it writes just the first one's id.
	engine.editor->clear();
	Xml xa("node"), xb("node");
	ASSERT_EQ(a->saveWorld(&xa),1);
	ASSERT_EQ(b->saveWorld(&xb),1);
	EXPECT_EQ(xa.getIntArg("id"),a->getID());
	EXPECT_NE(xa.isChild("vertex"),0);
	EXPECT_NE(xa.isChild("indices"),0);
	ASSERT_NE(xb.isChild("reference"),0);
	EXPECT_EQ(xb.getChild("reference")->getIntData(),a->getID());
	ObjectWaterMesh c;
	// The id is looked up among living objects, so the object that wrote the geometry must still
	// exist.
	ASSERT_EQ(c.loadWorld(&xb),1);
	EXPECT_EQ(c.getMesh(),a->getMesh());
	
	// states the same way
	engine.editor->clear();
	Buffer sa, sb;
	ASSERT_EQ(a->saveState(sa),1);
	ASSERT_EQ(b->saveState(sb),1);
	EXPECT_LT(sb.getSize(),sa.getSize());
	sa.seekSet(0);
	sb.seekSet(0);
	ObjectWaterMesh d, e;
	ASSERT_EQ(d.restoreState(sa),1);
	EXPECT_EQ(d.getMesh()->getNumVertex(),4);
	// the restored writer takes the writer's id: the sharer finds it
	ASSERT_EQ(e.restoreState(sb),1);
	EXPECT_EQ(e.getMesh(),d.getMesh());
	engine.editor->clear();
}

TEST_F(ObjectWaterMeshTest,BadGeometryChangesNothing) {
	std::unique_ptr<ObjectWaterMesh> o(quad());
	MeshDynamic *before = o->getMesh();
	ObjectDummy dummy;
	// A reference of 1 uses the id of an object that exists but is no water mesh, 2 an id that
	// belongs to no object here, and 0 writes geometry.
	struct Case { const char *name; int num_vertex; int index; int reference; const char *message; } cases[] = {
		{ "negative count", -5, 0, 0, "ObjectWaterMesh::loadWorld(): bad water mesh data\n" },
		{ "65536 vertices", 65536, 0, 0, "ObjectWaterMesh::loadWorld(): bad water mesh data\n" },
		{ "index past the vertices", 3, 9, 0, "ObjectWaterMesh::loadWorld(): bad water mesh data\n" },
		{ "reference to a dummy", 0, 0, 1, "ObjectWaterMesh::loadWorld(): can't find" },
		{ "reference to nothing", 0, 0, 2, "ObjectWaterMesh::loadWorld(): can't find" },
	};
	for(const Case &c : cases) {
		Xml xml("node");
		if(c.reference) {
			xml.addChild("reference")->setIntData(c.reference == 1 ? dummy.getID() : 999999);
		} else {
			Xml *v = xml.addChild("vertex");
			v->setIntArg("num_vertex",c.num_vertex);
			v->setData("0 0 0");
			Xml *i = xml.addChild("indices");
			i->setIntArg("num_indices",3);
			i->setData((std::string("0 1 ") + std::to_string(c.index)).c_str());
		}
		int ret = -1;
		std::string log = test_common::logOf([&] { ret = o->loadWorld(&xml); });
		EXPECT_EQ(ret,0) << c.name;
		EXPECT_NE(log.find(c.message),std::string::npos) << c.name << ": " << log;
		EXPECT_EQ(o->getMesh(),before) << c.name;
		EXPECT_EQ(o->getMesh()->getNumVertex(),4) << c.name;
	}
	// states: every cut, a hostile count and a bad index
	engine.editor->clear();
	Buffer good;
	ASSERT_EQ(o->saveState(good),1);
	engine.editor->clear();
	// The cuts stop at 287 bytes. The indices begin at 64 + 1 + 4 + 4 * 56 + 4 = 297, so each cut
	// ends before the first of them.
	for(int size = 0; size < 64 + 4 * 56 + 4; size += 7) {
		Buffer cut;
		cut.write(good.getData(),1,size);
		cut.seekSet(0);
		ObjectWaterMesh target;
		int ret = -1;
		std::string log = test_common::logOf([&] { ret = target.restoreState(cut); });
		EXPECT_EQ(ret,0) << size;
		EXPECT_NE(log.find("ObjectWaterMesh::restoreState(): bad water mesh data"),std::string::npos) << size << " " << log;
	}
	std::string bytes((const char*)good.getData(),good.getSize());
	// the index count sits after the waves, the flag, the count and 4 vertices
	size_t indices_at = 64 + 1 + 4 + 4 * 56 + 4;
	ASSERT_LT(indices_at + 2,bytes.size());
	// Overwrites the first index, two bytes with the low one first, with 9, while the valid ones
	// are 0 to 3. The counts stay correct, so it is the range check that has to refuse it.
	bytes[indices_at] = 9;
	bytes[indices_at + 1] = 0;
	Buffer bad;
	bad.write(bytes.data(),1,(int)bytes.size());
	bad.seekSet(0);
	ObjectWaterMesh target;
	int ret = -1;
	std::string log = test_common::logOf([&] { ret = target.restoreState(bad); });
	EXPECT_EQ(ret,0);
	EXPECT_NE(log.find("ObjectWaterMesh::restoreState(): bad water mesh data"),std::string::npos) << log;
}

TEST_F(ObjectWaterMeshTest,AnEmptyMeshStillDraws) {
	ObjectWaterMesh o;
	// A negative radius marks an empty bound.
	EXPECT_EQ(o.getBoundSphere().getRadius() < 0.0f,true);
	render->getRenderer()->setProjection(perspective(60.0f,1.0f,0.1f,100.0f));
	render->getRenderer()->setModelview(lookAt(vec3(0.0f,0.0f,5.0f),vec3(0.0f),vec3(0.0f,1.0f,0.0f)));
	Chain chain;
	chain.add(&o,1);
	// The counters run on, so the differences are compared. An object without triangles still
	// issues its draw and counts as a surface.
	int dips = render->getNumDips(), surfaces = render->getNumSurfaces();
	EXPECT_EQ(o.render(0,chain.records[0]),1);
	EXPECT_EQ(render->getNumDips() - dips,1);
	EXPECT_EQ(render->getNumSurfaces() - surfaces,1);
	EXPECT_EQ(o.getOrder(vec3(0.0f),1),-1);
	EXPECT_EQ(o.getOrder(vec3(0.0f),0),0);
}

} // namespace

// Dynamic mesh objects: surfaces over the index list, the index patterns,
// welding, normals, tangents and bounds, copy on write, mesh files, world
// elements and saved states with geometry shared once, checks of geometry
// from outside, drawing of chained surfaces and segment queries.

#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <string>
#include <vector>

#include "ObjectMeshFixture.h"
#include "common/LogCapture.h"
#include "common/SegmentGrids.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyCloth.h"
#include "players/Player.h"

using namespace objects_test;
using test_common::logOf;

namespace {

typedef ObjectMeshDynamic::RenderVertex RenderVertex;

class ObjectMeshDynamicTest : public ObjectMeshFixture {
	protected:
		// a quad of two triangles in the plane z = 0, texture coordinates from x, y
		static void addQuad(ObjectMeshDynamic &object,float x) {
			object.addQuads(1);
			const vec3 p[4] = { vec3(x,0,0), vec3(x + 1,0,0), vec3(x + 1,1,0), vec3(x,1,0) };
			for(int i = 0; i < 4; i++) {
				object.addVertex(p[i]);
				object.addNormal(vec3(0,0,1));
				object.addTexCoord(vec4(p[i].x,p[i].y,0,0));
			}
		}
		static std::vector<int> indices(const ObjectMeshDynamic &object) {
			std::vector<int> ret;
			for(int i = 0; i < object.getNumIndices(); i++) ret.push_back(object.getIndex(i));
			return ret;
		}
		// a fan of num triangles around the origin on an arc, as one mesh file surface
		std::string writeFan(const char *name,int num) {
			std::vector<Mesh::Vertex> v;
			for(int i = 0; i < num; i++) {
				float a0 = 3.0f * (float)i / (float)num;
				float a1 = 3.0f * (float)(i + 1) / (float)num;
				vec3 p[3] = { vec3(0,0,0), vec3(100.0f * cosf(a0),100.0f * sinf(a0),0), vec3(100.0f * cosf(a1),100.0f * sinf(a1),0) };
				for(int k = 0; k < 3; k++) {
					Mesh::Vertex vertex;
					vertex.position = p[k];
					vertex.normal = vec3(0,0,1);
					vertex.texcoord = vec4(p[k].x,p[k].y,0,0);
					v.push_back(vertex);
				}
			}
			Mesh mesh;
			mesh.addTriangleSurface("fan",v.data(),(int)v.size(),0);
			EXPECT_EQ(mesh.getNumVertex(0),num + 2);
			std::string p = path(name);
			EXPECT_EQ(mesh.save(p.c_str()),1);
			return p;
		}
};

} // namespace

/******************************************************************************\
*
* Geometry
*
\******************************************************************************/

TEST_F(ObjectMeshDynamicTest,SurfacesAreRangesOfTheIndexList) {
	ObjectMeshDynamic object;
	// without named surfaces: one surface "dynamic" over every index
	addQuad(object,0.0f);
	EXPECT_EQ(object.getNumSurfaces(),1);
	EXPECT_STREQ(object.getSurfaceName(0),"dynamic");
	EXPECT_EQ(object.getSurfaceName(1),nullptr);
	EXPECT_EQ(object.getNumTriangles(0),2);
	EXPECT_EQ(object.getNumTriangles(1),0);
	EXPECT_EQ(object.getSurfaceBegin(0),0);
	EXPECT_EQ(object.getSurfaceEnd(0),2);
	
	// the first named surface covers what was added so far, the next starts there
	object.addSurface("first");
	object.addSurface("empty");
	addQuad(object,2.0f);
	object.addQuads(1);
	object.addSurface("second");
	ASSERT_EQ(object.getNumSurfaces(),3);
	EXPECT_EQ(object.getNumSurfaceRecords(),3);
	EXPECT_EQ(object.getSurfaceBegin(0),0);
	EXPECT_EQ(object.getSurfaceEnd(0),2);
	EXPECT_EQ(object.getNumTriangles(1),0);
	EXPECT_EQ(object.getSurfaceBegin(2),2);
	EXPECT_EQ(object.getSurfaceEnd(2),6);
	// updateSurfaces stretches the last surface over later indices
	object.addIndex(0);
	object.addIndex(1);
	object.addIndex(2);
	object.updateSurfaces();
	EXPECT_EQ(object.getSurfaceEnd(2),7);
	EXPECT_EQ(object.findSurface("second"),2);
	object.clearSurfaces();
	EXPECT_EQ(object.getNumSurfaces(),1);
	EXPECT_EQ(object.getNumSurfaceRecords(),1);
}

TEST_F(ObjectMeshDynamicTest,IndexPatternsFollowTheVertexCount) {
	struct Case { const char *name; int pattern; int num; std::vector<int> expected; };
	const std::vector<Case> cases = {
		{ "triangles", 0, 2, { 3,4,5, 6,7,8 } },
		{ "quads", 1, 1, { 3,4,5, 5,6,3 } },
		{ "fan", 2, 5, { 3,4,5, 3,5,6, 3,6,7 } },
		{ "strip", 3, 6, { 3,4,5, 5,4,6, 5,6,7, 7,6,8 } },
		// an odd strip drops the triangle that would reach past it
		{ "odd strip", 3, 5, { 3,4,5, 5,4,6, 5,6,7 } },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectMeshDynamic object;
		for(int i = 0; i < 3; i++) object.addVertex(vec3((float)i,0,0));
		if(c.pattern == 0) object.addTriangles(c.num);
		if(c.pattern == 1) object.addQuads(c.num);
		if(c.pattern == 2) object.addFan(c.num);
		if(c.pattern == 3) object.addStrip(c.num);
		EXPECT_EQ(indices(object),c.expected);
	}
}

TEST_F(ObjectMeshDynamicTest,VerticesKeepTheirZCopy) {
	ObjectMeshDynamic object;
	object.addVertex(vec3(1,2,3));
	object.addNormal(vec3(0,1,0));
	object.addTexCoord(vec4(1,2,3,4));
	const RenderVertex &v = object.getVertexArray()[0];
	EXPECT_EQ(v.normal.w,3.0f);
	EXPECT_EQ(v.tangent.x,0.0f);
	object.setVertex(0,vec3(4,5,6));
	EXPECT_EQ(v.normal.w,6.0f);
	object.setNormal(0,vec3(1,0,0));
	EXPECT_EQ(v.normal.w,6.0f);
	EXPECT_EQ(object.getTexCoord(0).w,4.0f);
	// the GPU reads the declared 64-byte layout
	MeshDynamic *mesh = object.getMesh();
	ASSERT_EQ(mesh->getNumVertexAttributes(),4);
	EXPECT_EQ(mesh->getVertexSize(),64);
	EXPECT_EQ(mesh->getVertexAttributes()[3].offset,48);
}

TEST_F(ObjectMeshDynamicTest,WeldingMergesWithinTheToleranceOnly) {
	struct Case { const char *name; vec3 offset; float w; int expected; };
	const std::vector<Case> cases = {
		{ "equal", vec3(0,0,0), 1.0f, 1 },
		{ "within 1e-6", vec3(5e-7f,-5e-7f,0), 1.0f, 1 },
		{ "apart", vec3(1e-5f,0,0), 1.0f, 2 },
		{ "opposite handedness", vec3(0,0,0), -1.0f, 2 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectMeshDynamic object;
		object.addVertex(vec3(1,1,1));
		object.addVertex(vec3(1,1,1) + c.offset);
		object.addVertex(vec3(-3,0,0));
		RenderVertex *v = object.getVertexArray();
		for(int i = 0; i < 3; i++) v[i].tangent = vec4(1,0,0,1);
		v[1].tangent.w = c.w;
		for(int i : { 0, 1, 2, 1, 0, 2 }) object.addIndex((unsigned short)i);
		object.updateIndices();
		ASSERT_EQ(object.getNumVertex(),c.expected + 1);
		// sorted descending: greater positions come first
		v = object.getVertexArray();
		EXPECT_EQ(v[object.getNumVertex() - 1].position.x,-3.0f);
		for(int i = 0; i < 6; i++) {
			int index = object.getIndex(i);
			ASSERT_LT(index,object.getNumVertex());
		}
		EXPECT_EQ(object.getVertex(object.getIndex(2)).x,-3.0f);
		EXPECT_EQ(object.getIndex(0) == object.getIndex(1),c.expected == 1);
		for(int i = 0; i < object.getNumVertex(); i++) EXPECT_EQ(v[i].normal.w,v[i].position.z);
	}
	// nothing and one vertex
	ObjectMeshDynamic empty;
	empty.updateIndices();
	EXPECT_EQ(empty.getNumVertex(),0);
	empty.addVertex(vec3(1,2,3));
	empty.addIndex(0);
	empty.updateIndices();
	EXPECT_EQ(empty.getNumVertex(),1);
	EXPECT_EQ(empty.getIndex(0),0);
}

TEST_F(ObjectMeshDynamicTest,NormalsWeighEveryTriangleEqually) {
	ObjectMeshDynamic object;
	// a large triangle facing +z and a tiny one facing +x share vertex 0
	object.addVertex(vec3(0,0,0));
	object.addVertex(vec3(100,0,0));
	object.addVertex(vec3(0,100,0));
	object.addVertex(vec3(0,0.01f,0));
	object.addVertex(vec3(0,0,0.01f));
	for(int i : { 0, 1, 2, 0, 3, 4 }) object.addIndex((unsigned short)i);
	// a trailing partial triple is left out
	object.addIndex(4);
	object.updateNormals();
	const vec3 &n = object.getNormal(0);
	EXPECT_NEAR(n.x,0.7071f,1e-3f);
	EXPECT_NEAR(n.z,0.7071f,1e-3f);
	EXPECT_NEAR(object.getNormal(1).z,1.0f,1e-3f);
	EXPECT_EQ(object.getVertexArray()[4].normal.w,0.01f);
	// a degenerate triangle contributes nothing
	ObjectMeshDynamic flat;
	for(int i = 0; i < 3; i++) flat.addVertex(vec3(1,1,1));
	flat.addTriangles(0);
	for(int i : { 0, 1, 2 }) flat.addIndex((unsigned short)i);
	flat.updateNormals();
	EXPECT_TRUE(flat.getNormal(0).x == flat.getNormal(0).x);
}

TEST_F(ObjectMeshDynamicTest,MirroredSeamTakesTheFallbackTangent) {
	ObjectMeshDynamic object;
	// two triangles sharing vertices 0 and 1 whose texture u runs opposite ways
	const vec3 p[4] = { vec3(0,0,0), vec3(0,1,0), vec3(1,0,0), vec3(-1,0,0) };
	const vec4 t[4] = { vec4(0,0,0,0), vec4(0,1,0,0), vec4(1,0,0,0), vec4(1,0,0,0) };
	for(int i = 0; i < 4; i++) {
		object.addVertex(p[i]);
		object.addNormal(vec3(0,0,1));
		object.addTexCoord(t[i]);
	}
	for(int i : { 0, 2, 1, 0, 1, 3 }) object.addIndex((unsigned short)i);
	object.updateTangents();
	const RenderVertex *v = object.getVertexArray();
	// the seam: handedness votes cancel, (1, 0, 0) for a normal along z, w +1
	for(int i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		EXPECT_NEAR(v[i].tangent.x,1.0f,1e-5f);
		EXPECT_NEAR(v[i].tangent.y,0.0f,1e-5f);
		EXPECT_EQ(v[i].tangent.w,1.0f);
	}
	// each side keeps its own handedness
	EXPECT_EQ(v[2].tangent.w * v[3].tangent.w,-1.0f);
	EXPECT_EQ(v[3].normal.w,0.0f);
}

TEST_F(ObjectMeshDynamicTest,BoundsFollowSurfacesOrVertices) {
	ObjectMeshDynamic object;
	object.updateBounds();
	EXPECT_EQ(object.getBoundBox().getMin().x,1e8f);
	EXPECT_EQ(object.getBoundBox().getMax().x,-1e8f);
	addQuad(object,0.0f);
	object.addSurface("a");
	addQuad(object,4.0f);
	object.addSurface("b");
	object.updateBounds();
	EXPECT_EQ(object.getBoundBox(0).getMax().x,1.0f);
	EXPECT_NEAR(object.getBoundBox(1).getMin().x,4.0f,1e-3f);
	EXPECT_NEAR(object.getBoundBox().getMin().x,0.0f,1e-3f);
	EXPECT_EQ(object.getBoundBox().getMax().x,5.0f);
	EXPECT_NEAR(object.getBoundSphere(1).getCenter().x,4.5f,1e-3f);
}

TEST_F(ObjectMeshDynamicTest,UniqueMeshEndsTheSharing) {
	ObjectMeshDynamic object;
	addQuad(object,0.0f);
	MeshDynamic *own = object.getMesh();
	int id = object.getResource(0);
	EXPECT_EQ(object.getMeshUnique(0),own);
	// another mode: a copy with a new identity
	MeshDynamic *streamed = object.getMeshUnique(1);
	ASSERT_NE(streamed,own);
	EXPECT_EQ(streamed->getMode(),1);
	EXPECT_NE(object.getResource(0),id);
	EXPECT_EQ(object.getNumVertex(),4);
	EXPECT_EQ(indices(object),std::vector<int>({ 0,1,2,2,3,0 }));
	EXPECT_EQ(streamed->getVertexSize(),64);
	// a clone shares until one of them asks for its own
	ObjectMeshDynamic *clone = static_cast<ObjectMeshDynamic*>(object.clone());
	EXPECT_EQ(clone->getMesh(),object.getMesh());
	EXPECT_EQ(object.getNumMeshReferences(),2);
	EXPECT_EQ(clone->getResource(0),object.getResource(0));
	MeshDynamic *mine = clone->getMeshUnique(1);
	EXPECT_NE(mine,object.getMesh());
	EXPECT_EQ(object.getNumMeshReferences(),1);
	delete clone;
}

TEST_F(ObjectMeshDynamicTest,RandomPointsAreVertices) {
	ObjectMeshDynamic object;
	vec3 point(7,7,7),normal,velocity(1,1,1);
	EXPECT_EQ(object.getRandomPoint(point,normal,velocity,0),0);
	EXPECT_EQ(point.x,7.0f);
	addQuad(object,3.0f);
	EXPECT_EQ(object.getRandomPoint(point,normal,velocity,0),1);
	EXPECT_EQ(velocity.length2(),0.0f);
	EXPECT_GE(point.x,3.0f);
	EXPECT_EQ(normal.z,1.0f);
}

/******************************************************************************\
*
* Mesh files
*
\******************************************************************************/

TEST_F(ObjectMeshDynamicTest,LoadsUpTo65535Vertices) {
	std::string most = writeFan("most.mesh",65533);
	std::string over = writeFan("over.mesh",65534);
	ObjectMeshDynamic object;
	ASSERT_EQ(object.load(most.c_str()),1);
	EXPECT_EQ(object.getNumVertex(),65535);
	EXPECT_EQ(object.getNumIndices(),65533 * 3);
	EXPECT_STREQ(object.getSurfaceName(0),"fan");
	std::string log = logOf([&] { EXPECT_EQ(object.load(over.c_str()),0); });
	EXPECT_NE(log.find("ObjectMeshDynamic::load(): bad number of vertices 65536 in \"" + over + "\" file"),std::string::npos) << log;
	// the object is unchanged
	EXPECT_EQ(object.getNumVertex(),65535);
	log = logOf([&] { EXPECT_EQ(object.load(path("missing.mesh").c_str()),0); });
	EXPECT_NE(log.find("ObjectMeshDynamic::load(): can't load"),std::string::npos) << log;
}

TEST_F(ObjectMeshDynamicTest,SavesWholeTrianglesUnderTheirSurfaces) {
	ObjectMeshDynamic object;
	addQuad(object,0.0f);
	object.addIndex(0);
	ASSERT_EQ(object.getNumIndices(),7);
	std::string name = path("saved.mesh");
	ASSERT_EQ(object.save(name.c_str()),1);
	Mesh mesh;
	ASSERT_EQ(mesh.load(name.c_str()),1);
	ASSERT_EQ(mesh.getNumSurfaces(),1);
	EXPECT_STREQ(mesh.getSurfaceName(0),"dynamic");
	EXPECT_EQ(mesh.getNumTriangles(0),2);
	
	// named surfaces keep their names and ranges, and load back
	addQuad(object,5.0f);
	object.clearSurfaces();
	ObjectMeshDynamic named;
	addQuad(named,0.0f);
	named.addSurface("left");
	addQuad(named,5.0f);
	named.addSurface("right");
	ASSERT_EQ(named.save(name.c_str()),1);
	ObjectMeshDynamic loaded(name.c_str());
	ASSERT_EQ(loaded.getNumSurfaces(),2);
	EXPECT_STREQ(loaded.getSurfaceName(1),"right");
	EXPECT_EQ(loaded.getNumTriangles(1),2);
	EXPECT_NEAR(loaded.getBoundBox(1).getMin().x,5.0f,1e-3f);
	EXPECT_NE(logOf([&] { EXPECT_EQ(named.save((folder + "/no/such/dir.mesh").c_str()),0); }).find("ObjectMeshDynamic::save(): can't save"),std::string::npos);
}

/******************************************************************************\
*
* World elements and saved states
*
\******************************************************************************/

TEST_F(ObjectMeshDynamicTest,SharedGeometryIsWrittenOnce) {
	ObjectMeshDynamic *first = new ObjectMeshDynamic();
	addQuad(*first,0.0f);
	first->addSurface("quad");
	first->updateTangents();
	ObjectMeshDynamic *second = static_cast<ObjectMeshDynamic*>(first->clone());
	
	engine.editor->clearBuffers();
	Xml a("node"),b("node");
	ASSERT_EQ(first->saveWorld(&a),1);
	ASSERT_EQ(second->saveWorld(&b),1);
	EXPECT_EQ(a.getIntArg("id"),first->getID());
	ASSERT_TRUE(a.isChild("vertex"));
	EXPECT_EQ(a.getChild("vertex")->getIntArg("num_vertex"),4);
	EXPECT_EQ(a.getChild("indices")->getIntArg("num_indices"),6);
	EXPECT_EQ(a.getChild("mesh")->getArg("name"),"quad");
	EXPECT_FALSE(b.isChild("vertex"));
	ASSERT_TRUE(b.isChild("reference"));
	EXPECT_EQ(b.getChild("reference")->getIntData(),first->getID());
	
	// loading: the reference shares the mesh of the node written first
	ObjectMeshDynamic *c = new ObjectMeshDynamic();
	ASSERT_EQ(c->loadWorld(&a),1);
	EXPECT_EQ(c->getNumVertex(),4);
	EXPECT_EQ(c->getVertexArray()[2].normal.w,0.0f);
	EXPECT_EQ(c->getVertexArray()[1].tangent.x,first->getVertexArray()[1].tangent.x);
	EXPECT_EQ(c->getBoundBox().getMax().x,1.0f);
	b.getChild("reference")->setIntData(c->getID());
	ObjectMeshDynamic *d = new ObjectMeshDynamic();
	ASSERT_EQ(d->loadWorld(&b),1);
	EXPECT_EQ(d->getMesh(),c->getMesh());
	EXPECT_EQ(c->getNumMeshReferences(),2);
	EXPECT_STREQ(d->getSurfaceName(0),"quad");
	EXPECT_EQ(d->getBoundBox().getMax().x,1.0f);
	
	// the same through saved states
	engine.editor->clearBuffers();
	Buffer state;
	ASSERT_EQ(first->saveState(state),1);
	ASSERT_EQ(second->saveState(state),1);
	state.seekSet(0);
	ObjectMeshDynamic *e = new ObjectMeshDynamic();
	ASSERT_EQ(e->restoreState(state),1);
	EXPECT_EQ(e->getNumVertex(),4);
	EXPECT_EQ(e->getNumIndices(),6);
	EXPECT_STREQ(e->getSurfaceName(0),"quad");
	EXPECT_EQ(e->getVertexArray()[3].texcoord.y,1.0f);
	EXPECT_EQ(e->getVertexArray()[3].tangent.w,first->getVertexArray()[3].tangent.w);
	// the shared state names the writer's id, which the restored writer took
	ObjectMeshDynamic *f = new ObjectMeshDynamic();
	ASSERT_EQ(f->restoreState(state),1);
	EXPECT_EQ(f->getMesh(),e->getMesh());
	EXPECT_EQ(f->getNumIndices(),6);
	delete first;
	delete second;
	delete c;
	delete d;
	delete e;
	delete f;
}

TEST_F(ObjectMeshDynamicTest,EmptyObjectsRoundTrip) {
	ObjectMeshDynamic object;
	Xml xml("node");
	ASSERT_EQ(object.saveWorld(&xml),1);
	EXPECT_FALSE(xml.isChild("vertex"));
	EXPECT_FALSE(xml.isChild("indices"));
	ObjectMeshDynamic loaded;
	ASSERT_EQ(loaded.loadWorld(&xml),1);
	EXPECT_EQ(loaded.getNumVertex(),0);
	EXPECT_EQ(loaded.getNumSurfaces(),1);
	// a surface without its bounds is skipped with a warning, the rest loads
	Xml partial("node");
	Xml *x = partial.addChild("mesh");
	x->setArg("name","half");
	x->setIntArg("begin",0);
	x = partial.addChild("mesh");
	x->setArg("name","whole");
	x->setIntArg("begin",0);
	x->setIntArg("end",0);
	std::string log = logOf([&] { EXPECT_EQ(loaded.loadWorld(&partial),1); });
	EXPECT_NE(log.find("ObjectMeshDynamic::loadWorld(): can't find surface bounds"),std::string::npos) << log;
	EXPECT_EQ(loaded.getNumSurfaces(),1);
	EXPECT_STREQ(loaded.getSurfaceName(0),"whole");
}

TEST_F(ObjectMeshDynamicTest,HostileGeometryIsRefused) {
	ObjectMeshDynamic object;
	addQuad(object,0.0f);
	object.addSurface("quad");
	
	struct Case { const char *name; std::string xml; const char *message; };
	const std::vector<Case> cases = {
		{ "index past the vertices", "<node><vertex num_vertex=\"1\">0 0 0 0 0 0 0 0 0 1 1 0 0 1</vertex><indices num_indices=\"3\">0 0 1</indices></node>", "bad index 1 of 1 vertices" },
		{ "end past the list", "<node><mesh name=\"a\" begin=\"0\" end=\"6\"/><vertex num_vertex=\"1\">0 0 0 0 0 0 0 0 0 1 1 0 0 1</vertex><indices num_indices=\"3\">0 0 0</indices></node>", "bad bounds 0 6 of \"a\" surface" },
		{ "begin after end", "<node><mesh name=\"a\" begin=\"3\" end=\"0\"/></node>", "bad bounds 3 0" },
		{ "negative begin", "<node><mesh name=\"a\" begin=\"-3\" end=\"0\"/></node>", "bad bounds -3 0" },
		{ "negative vertex count", "<node><vertex num_vertex=\"-1\"/></node>", "bad number of vertices -1" },
		{ "too many vertices", "<node><vertex num_vertex=\"65537\"/></node>", "bad number of vertices 65537" },
		{ "negative index count", "<node><indices num_indices=\"-3\"/></node>", "bad number of indices -3" },
		{ "index beyond 16 bits", "<node><indices num_indices=\"1\">70000</indices></node>", "bad index 70000" },
		{ "reference to nothing", "<node><reference>99999</reference></node>", "can't find 99999 node id" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Xml xml;
		xml.parse(c.xml.c_str());
		ASSERT_EQ(xml.getName(),"node");
		std::string log = logOf([&] { EXPECT_EQ(object.loadWorld(&xml),0); });
		EXPECT_NE(log.find(c.message),std::string::npos) << log;
		// nothing was replaced
		EXPECT_EQ(object.getNumVertex(),4);
		EXPECT_EQ(object.getNumIndices(),6);
		EXPECT_STREQ(object.getSurfaceName(0),"quad");
	}
	
	// a reference to a node that holds no dynamic mesh
	ObjectMeshDynamic *other = new ObjectMeshDynamic();
	Node *node = Node::createNode(Node::NODE_DUMMY);
	ASSERT_NE(node,nullptr);
	Xml xml("node");
	xml.addChild("reference")->setIntData(node->getID());
	std::string log = logOf([&] { EXPECT_EQ(other->loadWorld(&xml),0); });
	EXPECT_NE(log.find("is not a dynamic mesh"),std::string::npos) << log;
	Buffer shared;
	shared.writeUChar(1);
	shared.writeInt(node->getID());
	shared.seekSet(0);
	log = logOf([&] { EXPECT_EQ(other->restoreState(shared),0); });
	EXPECT_NE(log.find("is not a dynamic mesh"),std::string::npos) << log;
	delete node;
	delete other;
	
	// saved states: cut anywhere, or with counts that lie
	Buffer good;
	engine.editor->clearBuffers();
	ASSERT_EQ(object.saveState(good),1);
	std::vector<unsigned char> bytes(good.getSize());
	good.seekSet(0);
	good.read(bytes.data(),1,(unsigned int)bytes.size());
	for(size_t cut = 0; cut < 200 && cut < bytes.size(); cut += 7) {
		SCOPED_TRACE(cut);
		Buffer part;
		part.write(bytes.data(),1,(unsigned int)cut);
		part.seekSet(0);
		ObjectMeshDynamic restored;
		logOf([&] { EXPECT_EQ(restored.restoreState(part),0); });
		EXPECT_EQ(restored.getNumVertex(),0);
	}
	struct Lie { const char *name; size_t offset; int value; const char *message; };
	// byte 0 shared, 1-2 surface count, then the name "quad" (4 + 5 bytes), begin, end
	const size_t vertex_count = 3 + 9 + 8;
	const size_t index_count = vertex_count + 4 + 4 * 56;
	const std::vector<Lie> lies = {
		{ "negative vertex count", vertex_count, -1, "bad number of vertices -1" },
		{ "huge vertex count", vertex_count, 1 << 30, "bad number of vertices" },
		{ "negative index count", index_count, -6, "bad number of indices -6" },
		{ "end past the indices", 3 + 9 + 4, 9, "bad bounds 0 9" },
	};
	for(const Lie &l : lies) {
		SCOPED_TRACE(l.name);
		std::vector<unsigned char> b = bytes;
		memcpy(&b[l.offset],&l.value,4);
		Buffer lie;
		lie.write(b.data(),1,(unsigned int)b.size());
		lie.seekSet(0);
		std::string log = logOf([&] { EXPECT_EQ(object.restoreState(lie),0); });
		EXPECT_NE(log.find(l.message),std::string::npos) << log;
		EXPECT_EQ(object.getNumVertex(),4);
	}
	// an index past the vertices
	{
		std::vector<unsigned char> b = bytes;
		unsigned short bad = 4;
		memcpy(&b[index_count + 4],&bad,2);
		Buffer lie;
		lie.write(b.data(),1,(unsigned int)b.size());
		lie.seekSet(0);
		std::string log = logOf([&] { EXPECT_EQ(object.restoreState(lie),0); });
		EXPECT_NE(log.find("bad index 4 of 4 vertices"),std::string::npos) << log;
	}
}

/******************************************************************************\
*
* Drawing and queries
*
\******************************************************************************/

TEST_F(ObjectMeshDynamicTest,ChainedSurfacesOfSharedMeshesDrawTogether) {
	ObjectMeshDynamic *a = new ObjectMeshDynamic();
	addQuad(*a,0.0f);
	ObjectMeshDynamic *b = static_cast<ObjectMeshDynamic*>(a->clone());
	ObjectMeshDynamic *c = static_cast<ObjectMeshDynamic*>(a->clone());
	ObjectMeshDynamic *lone = new ObjectMeshDynamic();
	addQuad(*lone,0.0f);
	Material *m1 = reinterpret_cast<Material*>(0x10);
	Material *m2 = reinterpret_cast<Material*>(0x20);
	
	struct Case { const char *name; int instancing; int limit; std::vector<int> expected; };
	const std::vector<Case> cases = {
		{ "instancing", 1, 32, { 3, 1, 1, 1 } },
		{ "limit 2", 1, 2, { 2, 1, 1, 1, 1 } },
		{ "no instancing", 0, 32, { 1, 1, 1, 1, 1, 1 } },
	};
	for(const Case &k : cases) {
		SCOPED_TRACE(k.name);
		render->instancing = k.instancing;
		render->num_instances = k.limit;
		Chain chain;
		chain.add(a,0,m1);
		chain.add(b,0,m1);
		chain.add(c,0,m1);
		chain.add(lone,0,m1);		// another mesh
		chain.add(a,0,m2);			// another material
		chain.add(b,0,m1);
		chain.records[2]->transform[0].w = 7.0f;
		std::vector<int> counts = chain.draw([](ObjectSurface *s) { return s->object->render(0,s); });
		EXPECT_EQ(counts,k.expected);
		if(k.instancing && k.limit == 32) { EXPECT_EQ(render->instance_rows[6].w,7.0f); }
	}
	delete a;
	delete b;
	delete c;
	delete lone;
}

TEST_F(ObjectMeshDynamicTest,SegmentsFindTheNearestTriangle) {
	ObjectMeshDynamic object;
	addQuad(object,0.0f);
	object.addSurface("near");
	// a second quad further along z, facing the other way
	object.addQuads(1);
	const vec3 p[4] = { vec3(0,0,5), vec3(0,1,5), vec3(1,1,5), vec3(1,0,5) };
	for(int i = 0; i < 4; i++) {
		object.addVertex(p[i]);
		object.addNormal(vec3(0,0,-1));
		object.addTexCoord(vec4(p[i].x,p[i].y,0,0));
	}
	object.addSurface("far");
	vec3 point;
	vec4 plane;
	int triangle = -1;
	// from above both: the far surface is met, from either face
	ASSERT_EQ(object.getIntersection(vec3(0.25f,0.5f,10),vec3(0.25f,0.5f,-10),point,plane,triangle,1),1);
	EXPECT_NEAR(point.z,5.0f,1e-5f);
	EXPECT_NEAR(fabsf(plane.z),1.0f,1e-5f);
	EXPECT_GE(triangle,2);
	ASSERT_EQ(object.getIntersection(vec3(0.25f,0.5f,-10),vec3(0.25f,0.5f,10),point,plane,triangle,0),1);
	EXPECT_NEAR(point.z,0.0f,1e-5f);
	EXPECT_LT(triangle,2);
	EXPECT_EQ(object.getIntersection(vec3(0.25f,0.5f,10),vec3(0.25f,0.5f,6),1),0);
	EXPECT_EQ(object.getIntersection(vec3(0.25f,0.5f,10),vec3(0.25f,0.5f,-1),0),1);
	vec3 normal;
	vec4 texcoord;
	ASSERT_EQ(object.getIntersection(vec3(0.25f,0.5f,10),vec3(0.25f,0.5f,-1),point,normal,texcoord,0),1);
	EXPECT_NEAR(normal.z,1.0f,1e-5f);
	EXPECT_NEAR(texcoord.x,0.25f,1e-5f);
	EXPECT_NEAR(texcoord.y,0.5f,1e-5f);
	// a surface past the list has no triangles
	EXPECT_EQ(object.getIntersection(vec3(0.25f,0.5f,10),vec3(0.25f,0.5f,-10),5),0);
}

// the water body's refresh is tested with the water body
TEST_F(ObjectMeshDynamicTest,ClothBodiesRefillTheMeshOnceAFrame) {
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	addQuad(*object,0.0f);
	object->addSurface("cloth");
	ObjectMeshDynamic *clone = static_cast<ObjectMeshDynamic*>(object->clone());
	BodyCloth *body = new BodyCloth();
	object->setBody(body);
	// unchanged: nothing
	engine.frame++;
	object->update(0.1f);
	EXPECT_EQ(body->getNumUpdates(),0);
	// a cloth refreshes while a camera is near: a private streamed mesh, new bounds
	Player camera;
	engine.editor->setPlayer(&camera);
	object->addQuads(1);
	for(int i = 0; i < 4; i++) object->addVertex(vec3(3.0f,(float)i,0.0f));
	engine.frame++;
	object->update(0.1f);
	object->update(0.1f);
	EXPECT_EQ(body->getNumUpdates(),1);
	EXPECT_NE(object->getMesh(),clone->getMesh());
	EXPECT_EQ(object->getMesh()->getMode(),1);
	// the cloth writes the mesh again from the quad it was built from
	EXPECT_EQ(object->getSurfaceEnd(0),2);
	EXPECT_NEAR(object->getBoundBox().getMax().x,1.0f,1e-3f);
	engine.editor->setPlayer(nullptr);
	delete clone;
	delete object;
}

/* A segment through an edge or a corner that triangles share hits them,
 * in all three forms.
 */
TEST_F(ObjectMeshDynamicTest,SegmentsThroughSharedEdgesHit) {
	std::unique_ptr<ObjectMeshDynamic> object;
	test_common::SegmentGridMisses misses = test_common::segmentGridCampaign(1653,48,64,
		[&](const test_common::SegmentGrid &grid) {
			object.reset(new ObjectMeshDynamic());
			for(const vec3 &p : grid.placed) {
				object->addVertex(p);
				object->addNormal(vec3(0.0f,0.0f,1.0f));
				object->addTexCoord(vec4(0.0f));
			}
			for(int i : grid.indices) object->addIndex((unsigned short)i);
			object->addSurface("grid");
		},
		[&](const test_common::SegmentGrid::Segment &s,int form,vec3 &at) { return test_common::segmentGridSurfaceHit(*object,s,form,at); });
	EXPECT_EQ(misses.total,48 * 64);
	for(int form = 0; form < 3; form++) EXPECT_EQ(misses.forms[form],0) << form << " " << misses.first;
}

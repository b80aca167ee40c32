// Mesh occluders: mesh files merged surface by surface, the vertex limit,
// inline geometry and states that would break the mesh are refused.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "world/WorldFixture.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "base/Xml.h"
#include "mesh/Mesh.h"
#include "world/nodes/WorldOccluderMesh.h"

using namespace world_test;
using test_common::logOf;

namespace {

// Feeds occluder geometry in by three routes, mesh files, inline XML and binary states, and checks
// what is taken and what is refused. Small builders make triangle lists with a known number of
// distinct corners, so the vertex count after welding can be predicted. The routes differ on
// failure: a refused file leaves the occluder empty, while refused XML or a refused state leaves
// the earlier geometry as it was.
struct TempDir {
	TempDir() {
		char tmp[] = "/tmp/velmora-occluder-XXXXXX";
		const char *dir = mkdtemp(tmp);
		// An ASSERT cannot be used in a constructor, so a failure is recorded and the path falls
		// back to plain /tmp.
		EXPECT_NE(dir,nullptr);
		path = std::string(dir ? dir : "/tmp") + "/";
	}
	~TempDir() {
		// Guards the fallback: without this test a failed mkdtemp would end in removing all of
		// /tmp.
		if(path.find("/velmora-occluder-") != std::string::npos) {
			std::string cmd = "rm -rf '" + path + "'";
			if(system(cmd.c_str()) != 0) { }
		}
	}
	std::string operator()(const std::string &name) const { return path + name; }
	std::string path;
};

// a triangle list of count distinct positions (count a multiple of 3), no
// triangle flat
std::vector<Mesh::Vertex> distinct(int count,float z) {
	std::vector<Mesh::Vertex> ret(count);
	// Columns run from 0 to 255 and then the row steps up. Every third vertex is lifted by half a
	// row, which keeps triangles from being flat and never meets a whole row, so no two positions
	// coincide and welding merges none. Vertex 65531 lands at column 251, row 255, with the lift
	// added.
	for(int i = 0; i < count; i++) ret[i].position = vec3((float)(i % 256),(float)(i / 256) + ((i % 3 == 2) ? 0.5f : 0.0f),z);
	return ret;
}

// a quad of 4 welded corners
std::vector<Mesh::Vertex> quad(float z) {
	// Two triangles sharing a diagonal: the corners (0,0) and (1,1) appear twice, so 6 entries
	// weld to 4.
	const vec3 p[6] = { vec3(0,0,z), vec3(1,0,z), vec3(1,1,z), vec3(1,1,z), vec3(0,1,z), vec3(0,0,z) };
	std::vector<Mesh::Vertex> ret(6);
	for(int i = 0; i < 6; i++) ret[i].position = p[i];
	return ret;
}

// The ASSERT inside only leaves this function; the calling test carries on and fails at its own
// load.
void writeMesh(const std::string &name,const std::vector<std::vector<Mesh::Vertex>> &surfaces) {
	Mesh mesh;
	for(size_t i = 0; i < surfaces.size(); i++) {
		mesh.addTriangleSurface(("s" + std::to_string(i)).c_str(),surfaces[i].data(),(int)surfaces[i].size(),0);
	}
	ASSERT_EQ(mesh.save(name.c_str()),1);
}

// Counts are passed as text apart from the data, so a case can make them disagree. A null pointer
// leaves the whole child out, which is not the same as a child with empty data.
Xml inlineXml(const char *num_vertex,const char *vertex,const char *num_indices,const char *indices) {
	Xml xml("node");
	if(vertex) xml.addChild("vertex",(std::string("num_vertex=") + num_vertex).c_str())->setData(vertex);
	if(indices) xml.addChild("indices",(std::string("num_indices=") + num_indices).c_str())->setData(indices);
	return xml;
}

class WorldOccluderMeshTest : public WorldFixture {
	protected:
		// A member of the fixture, so each test has its own directory, removed when the fixture is
		// destroyed.
		TempDir dir;
};

} // namespace

TEST_F(WorldOccluderMeshTest,SurfacesMergeWithOffsetIndices) {
	writeMesh(dir("two.mesh"),{ quad(0.0f), distinct(3,5.0f) });
	WorldOccluderMesh occluder(dir("two.mesh").c_str());
	// 4 welded corners and 3 distinct ones make 7 vertices; the indices stay one per corner, 6 + 3
	// = 9.
	ASSERT_EQ(occluder.getNumVertex(),7);
	ASSERT_EQ(occluder.getNumIndices(),9);
	// Indices 6 to 8 belong to the second surface and have to be shifted by the 4 vertices before
	// it. Without the shift they would point into the quad at z = 0.
	for(int i = 6; i < 9; i++) {
		EXPECT_GE(occluder.getIndices()[i],4) << "the second surface starts at vertex 4";
		EXPECT_EQ(occluder.getVertex()[occluder.getIndices()[i]].z,5.0f);
	}
	for(int i = 0; i < 6; i++) EXPECT_LT(occluder.getIndices()[i],4);
	EXPECT_EQ(occluder.getBoundBox().getMax().z,5.0f);
	EXPECT_EQ(occluder.getDistance(),1e8f);
	
	// saved as one welded "occluder" surface, and back
	ASSERT_EQ(occluder.save(dir("saved.mesh").c_str()),1);
	// Read back through Mesh first, because the occluder itself does not show how many surfaces
	// the file holds or their names.
	Mesh mesh;
	ASSERT_EQ(mesh.load(dir("saved.mesh").c_str()),1);
	ASSERT_EQ(mesh.getNumSurfaces(),1);
	EXPECT_STREQ(mesh.getSurfaceName(0),"occluder");
	WorldOccluderMesh back;
	ASSERT_EQ(back.load(dir("saved.mesh").c_str()),1);
	EXPECT_EQ(back.getNumVertex(),7);
	EXPECT_EQ(back.getNumIndices(),9);
}

TEST_F(WorldOccluderMeshTest,VertexLimit) {
	// 65532 + 3 gives 65535, the largest count accepted. Swapping the triangle for a quad adds 4
	// welded corners and gives 65536, one too many, although each surface alone is within the
	// limit.
	writeMesh(dir("max.mesh"),{ distinct(65532,0.0f), distinct(3,1.0f) });
	writeMesh(dir("over.mesh"),{ distinct(65532,0.0f), quad(1.0f) });
	WorldOccluderMesh occluder;
	ASSERT_EQ(occluder.load(dir("max.mesh").c_str()),1);
	EXPECT_EQ(occluder.getNumVertex(),65535);
	std::string log = logOf([&] { EXPECT_EQ(occluder.load(dir("over.mesh").c_str()),0); });
	EXPECT_NE(log.find("WorldOccluderMesh::load(): bad number of vertices 65536 in \"" + dir("over.mesh") + "\" file"),std::string::npos) << log;
	// The 65535 vertices of the previous load are gone too: a refused file does not bring them
	// back.
	EXPECT_EQ(occluder.getNumVertex(),0);
	EXPECT_EQ(occluder.getNumIndices(),0);
	
	log = logOf([&] { EXPECT_EQ(occluder.load(dir("box.txt").c_str()),0); });
	EXPECT_NE(log.find("WorldOccluderMesh::load(): can't load \"" + dir("box.txt") + "\" file"),std::string::npos) << log;
	log = logOf([&] { EXPECT_EQ(occluder.save(dir("box.txt").c_str()),0); });
	EXPECT_NE(log.find("WorldOccluderMesh::save(): can't save \"" + dir("box.txt") + "\" file"),std::string::npos) << log;
}

TEST_F(WorldOccluderMeshTest,InlineGeometryIsCheckedBeforeItIsTaken) {
	WorldOccluderMesh occluder;
	Xml good = inlineXml("3","0 0 0 1 0 0 0 1 0","3","0 1 2");
	good.addChild("distance")->setFloatData(20.0f);
	ASSERT_EQ(occluder.loadWorld(&good),1);
	EXPECT_EQ(occluder.getNumVertex(),3);
	EXPECT_EQ(occluder.getDistance(),20.0f);
	
	struct Case {
		const char *name;
		Xml xml;
	};
	// Each entry breaks one rule. The last one has no vertex child, so its index 5 is measured
	// against the 3 vertices the occluder already holds.
	Case cases[] = {
		{ "negative vertex count", inlineXml("-1","","3","0 1 2") },
		{ "too many vertices", inlineXml("65536","0 0 0","3","0 1 2") },
		{ "indices not whole triangles", inlineXml("3","0 0 0 1 0 0 0 1 0","4","0 1 2 0") },
		{ "index past the vertices", inlineXml("3","0 0 0 1 0 0 0 1 0","3","0 1 3") },
		{ "index past 16 bits", inlineXml("3","0 0 0 1 0 0 0 1 0","3","0 1 65536") },
		{ "fewer vertex numbers", inlineXml("3","0 0 0 1 0 0 0 1","3","0 1 2") },
		{ "fewer indices", inlineXml("3","0 0 0 1 0 0 0 1 0","6","0 1 2 0 1") },
		{ "indices against the kept vertices", inlineXml("",nullptr,"3","0 1 5") },
	};
	// The same occluder goes through all cases, so each refusal is tried against real geometry
	// that could be lost.
	for(Case &c : cases) {
		std::string log = logOf([&] { EXPECT_EQ(occluder.loadWorld(&c.xml),0) << c.name; });
		EXPECT_NE(log.find("WorldOccluderMesh::loadWorld(): "),std::string::npos) << c.name << ": " << log;
		EXPECT_EQ(occluder.getNumVertex(),3) << c.name << ": nothing taken";
		EXPECT_EQ(occluder.getNumIndices(),3) << c.name;
	}
	
	// indices alone keep the previous vertices
	Xml indices = inlineXml("",nullptr,"6","0 1 2 2 1 0");
	ASSERT_EQ(occluder.loadWorld(&indices),1);
	EXPECT_EQ(occluder.getNumVertex(),3);
	EXPECT_EQ(occluder.getNumIndices(),6);
	
	// written back: counts and data
	Xml saved("node");
	ASSERT_EQ(occluder.saveWorld(&saved),1);
	EXPECT_EQ(saved.getChild("vertex")->getIntArg("num_vertex"),3);
	EXPECT_EQ(saved.getChild("indices")->getIntArg("num_indices"),6);
	EXPECT_EQ(saved.getChild("distance")->getFloatData(),20.0f);
	WorldOccluderMesh empty;
	Xml none("node");
	empty.saveWorld(&none);
	// With no geometry and the default distance nothing is written, so the three flags add up to
	// 0.
	EXPECT_EQ(none.isChild("vertex") + none.isChild("indices") + none.isChild("distance"),0);
}

TEST_F(WorldOccluderMeshTest,StatesRoundTripAndBadStatesAreRefused) {
	WorldOccluderMesh occluder;
	Xml good = inlineXml("4","0 0 0 1 0 0 1 1 0 0 1 0","6","0 1 2 2 3 0");
	ASSERT_EQ(occluder.loadWorld(&good),1);
	occluder.setDistance(9.0f);
	Buffer buffer;
	ASSERT_EQ(occluder.saveState(buffer),1);
	buffer.seekSet(0);
	WorldOccluderMesh restored;
	ASSERT_EQ(restored.restoreState(buffer),1);
	EXPECT_EQ(restored.getNumVertex(),4);
	EXPECT_EQ(restored.getNumIndices(),6);
	EXPECT_EQ(restored.getDistance(),9.0f);
	// The bounds follow the restored vertices, which reach x = 1.
	EXPECT_EQ(restored.getBoundBox().getMax().x,1.0f);
	WorldOccluderMesh *copy = restored.clone();
	EXPECT_EQ(copy->getNumIndices(),6);
	// The indices are 0 1 2 2 3 0, so entry 4 is 3.
	EXPECT_EQ(copy->getIndices()[4],3);
	delete copy;
	
	struct Case {
		const char *name;
		int num_vertex;
		int num_indices;
		std::vector<unsigned short> indices;
	};
	const Case cases[] = {
		{ "negative vertices", -1, 0, { } },
		{ "too many vertices", 65536, 0, { } },
		{ "not whole triangles", 3, 2, { 0, 1 } },
		{ "index past the vertices", 3, 3, { 0, 1, 3 } },
		{ "negative indices", 3, -3, { } },
		{ "indices past the end", 3, 300, { 0, 1, 2 } },
	};
	for(const Case &c : cases) {
		Buffer b;
		// Written by hand in the order of the state: distance, vertex count, three floats per
		// vertex, index count, then 16-bit indices.
		b.writeFloat(1.0f);
		b.writeInt(c.num_vertex);
		// Only small positive counts get vertex data. For -1 and 65536 none follows, as the count
		// itself is what is wrong.
		for(int i = 0; i < (c.num_vertex > 0 && c.num_vertex < 100 ? c.num_vertex * 3 : 0); i++) b.writeFloat((float)i);
		b.writeInt(c.num_indices);
		for(unsigned short i : c.indices) b.writeUShort(i);
		b.seekSet(0);
		std::string log = logOf([&] { EXPECT_EQ(restored.restoreState(b),0) << c.name; });
		EXPECT_NE(log.find("WorldOccluderMesh::restoreState(): "),std::string::npos) << c.name << ": " << log;
		// The target still holds the quad restored above, so 4 and 6 show that a bad state was
		// turned down before anything was replaced.
		EXPECT_EQ(restored.getNumVertex(),4) << c.name << ": nothing taken";
		EXPECT_EQ(restored.getNumIndices(),6) << c.name;
	}
}

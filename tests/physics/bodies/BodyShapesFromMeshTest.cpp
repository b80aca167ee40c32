// Rigid body shapes made from the object's mesh: convex hulls of the enabled
// surfaces of a static mesh, of every triangle of a dynamic mesh, and nothing
// for other objects, which still lose the old shapes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objects/ObjectMeshFixture.h"

#include "common/LogCapture.h"
#include "math/Decompose.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/bodies/Body.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeConvex.h"

using namespace objects_test;
using test_common::logOf;

namespace {

// the twelve triangles of a unit cube at the corner
std::vector<vec3> bodyShapesFromMeshCube(const vec3 &corner) {
	const int faces[6][4] = { { 0, 2, 3, 1 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 }, { 2, 6, 7, 3 }, { 0, 4, 6, 2 }, { 1, 3, 7, 5 } };
	std::vector<vec3> out;
	for(const auto &f : faces) {
		const int t[6] = { f[0], f[1], f[2], f[0], f[2], f[3] };
		for(int k : t) out.push_back(corner + vec3((float)(k & 1), (float)((k >> 1) & 1), (float)((k >> 2) & 1)));
	}
	return out;
}

class BodyShapesFromMesh : public ObjectMeshFixture {
	protected:
		// two cubes two units apart, one surface each
		std::string writeCubes() {
			Mesh mesh;
			const char *names[2] = { "near", "far" };
			for(int i = 0; i < 2; i++) {
				std::vector<Mesh::Vertex> v;
				for(const vec3 &p : bodyShapesFromMeshCube(vec3(3.0f * i, 0.0f, 0.0f))) {
					Mesh::Vertex vertex;
					vertex.position = p;
					vertex.normal = vec3(0.0f, 0.0f, 1.0f);
					vertex.texcoord = vec4(0.0f);
					v.push_back(vertex);
				}
				mesh.addTriangleSurface(names[i], v.data(), (int)v.size(), 0);
			}
			std::string p = path("cubes.mesh");
			EXPECT_EQ(mesh.save(p.c_str()), 1);
			return p;
		}
		// what the decomposition gives for the points
		static int hulls(const std::vector<vec3> &points) {
			Decompose d;
			if(d.create(points.data(), (int)points.size(), 4, 0.01f, 0.01f) == 0) return 0;
			return d.getNumConvexes();
		}
};

}

TEST_F(BodyShapesFromMesh, StaticMeshEnabledSurfacesOnly) {
	ObjectMesh *object = new ObjectMesh(writeCubes().c_str());
	ASSERT_NE(object->getMesh(), nullptr);
	BodyRigid *body = new BodyRigid(object);
	body->addShape(new ShapeBox(vec3(1.0f)));
	std::vector<vec3> both = bodyShapesFromMeshCube(vec3_zero), near = bodyShapesFromMeshCube(vec3_zero);
	for(const vec3 &p : bodyShapesFromMeshCube(vec3(3.0f, 0.0f, 0.0f))) both.push_back(p);
	
	ASSERT_EQ(body->createShapes(4, 0.01f, 0.01f), 1);
	int n = hulls(both);
	ASSERT_GE(n, 2);
	ASSERT_EQ(body->getNumShapes(), n);
	float mass = 0.0f;
	for(int i = 0; i < n; i++) {
		EXPECT_EQ(body->getShape(i)->getType(), Shape::SHAPE_CONVEX);
		EXPECT_EQ(body->getShapeTransform(i), mat4_identity);
		mass += body->getShape(i)->getMass();
	}
	EXPECT_FLOAT_EQ(body->getMass(), mass);
	
	object->setEnabled(0, 1);
	ASSERT_EQ(body->createShapes(4, 0.01f, 0.01f), 1);
	EXPECT_EQ(body->getNumShapes(), hulls(near));
	EXPECT_LT(body->getWorldBoundBox().getMax().x, 2.0f) << "the far cube is left out";
	
	// nothing enabled: nothing to decompose
	object->setEnabled(0, 0);
	std::string log = logOf([&] { EXPECT_EQ(body->createShapes(4, 0.01f, 0.01f), 0); });
	EXPECT_NE(log.find("BodyRigid::createShapes(): can't decompose mesh\n"), std::string::npos) << log;
	EXPECT_EQ(body->getNumShapes(), 0);
	delete object;
}

TEST_F(BodyShapesFromMesh, DynamicMeshEveryTriangle) {
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	std::vector<vec3> points = bodyShapesFromMeshCube(vec3_zero);
	for(size_t i = 0; i < points.size(); i++) {
		object->addVertex(points[i]);
		object->addIndex((unsigned short)i);
	}
	// an index past the vertices is not read
	object->addIndex(0);
	object->addIndex(1);
	object->addIndex(60000);
	BodyRigid *body = new BodyRigid(object);
	ASSERT_EQ(body->createShapes(4, 0.01f, 0.01f), 1);
	EXPECT_EQ(body->getNumShapes(), hulls(points));
	EXPECT_GT(body->getMass(), 0.0f);
	delete object;
}

TEST_F(BodyShapesFromMesh, OtherObjectsAndFreeBodiesLoseTheirShapes) {
	ObjectMeshSkinned *skinned = new ObjectMeshSkinned();
	BodyRigid *body = new BodyRigid(skinned);
	for(int i = 0; i < 3; i++) body->addShape(new ShapeBox(vec3(1.0f)));
	int shapes = Shape::getNumInstances();
	EXPECT_EQ(body->createShapes(4, 0.01f, 0.01f), 0);
	EXPECT_EQ(body->getNumShapes(), 0);
	EXPECT_EQ(Shape::getNumInstances(), shapes - 3);
	delete skinned;
	BodyRigid free_body;
	free_body.addShape(new ShapeBox(vec3(1.0f)));
	EXPECT_EQ(free_body.createShapes(4, 0.01f, 0.01f), 0);
	EXPECT_EQ(free_body.getNumShapes(), 0);
}

// A convex shape takes the hull of a static or dynamic mesh object's vertices:
// one surface, the enabled ones, or every vertex of the dynamic mesh.
TEST_F(BodyShapesFromMesh, ConvexHullOfEachMeshKind) {
	ObjectMesh *mesh = new ObjectMesh(writeCubes().c_str());
	ASSERT_NE(mesh->getMesh(), nullptr);
	ObjectMeshDynamic *dynamic = new ObjectMeshDynamic();
	std::vector<vec3> points = bodyShapesFromMeshCube(vec3_zero);
	for(size_t i = 0; i < points.size(); i++) {
		dynamic->addVertex(points[i]);
		dynamic->addIndex((unsigned short)i);
	}
	struct Case {
		const char *name;
		Object *object;
		int surface;
		int vertices;		// 0: no hull
		float volume;
		float min_x;
	};
	const Case cases[] = {
		{ "static near", mesh, 0, 8, 1.0f, 0.0f },
		{ "static far", mesh, 1, 8, 1.0f, 3.0f },
		{ "static both", mesh, -1, 8, 4.0f, 0.0f },
		{ "static past the surfaces", mesh, 2, 0, 0.0f, 0.0f },
		{ "dynamic", dynamic, 0, 8, 1.0f, 0.0f },
		{ "dynamic enabled", dynamic, -1, 8, 1.0f, 0.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ShapeConvex convex;
		EXPECT_EQ(convex.setObject(c.object, c.surface, 0.01f), c.vertices ? 1 : 0);
		EXPECT_EQ(convex.getNumVertex(), c.vertices);
		if(c.vertices == 0) continue;
		EXPECT_EQ(convex.getNumFaces(), 6);
		EXPECT_NEAR(convex.getVolume(), c.volume, 1e-5f);
		// a segment along x enters the hull's -X face
		vec3 point, normal;
		ASSERT_TRUE(convex.getIntersection(vec3(-1.0f, 0.5f, 0.5f), vec3(9.0f, 0.5f, 0.5f), point, normal));
		EXPECT_NEAR(point.x, c.min_x, 1e-5f);
		EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
		EXPECT_NEAR(length(normal), 1.0f, 1e-5f);
	}
	// with its one surface disabled the dynamic mesh gives nothing for -1, its vertices still for 0
	dynamic->setEnabled(0, 0);
	ShapeConvex convex(dynamic, -1);
	EXPECT_EQ(convex.getNumVertex(), 0);
	EXPECT_EQ(convex.setObject(dynamic, 0, 0.01f), 1);
	EXPECT_EQ(convex.getNumVertex(), 8);
	delete dynamic;
	delete mesh;
}

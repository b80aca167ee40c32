// The planes and normals of segment hits on objects with triangles: unit
// length whatever the size of the triangle, pointing along the triangle's
// normal, with the plane through the hit point, from either face; the
// static, skinned, GUI and dynamic mesh objects alike.

#include <gtest/gtest.h>

#include <math.h>

#include <memory>
#include <string>
#include <vector>

#include "ObjectMeshFixture.h"
#include "common/LogCapture.h"

#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "objects/gui/ObjectGuiMesh.h"

using namespace objects_test;

namespace {

class ObjectSegmentNormalTest : public ObjectMeshFixture {
	public:
		// one right triangle with legs of the given size, tilted so that its
		// normal is no axis; its unit normal is (0, -0.8, 0.6)
		static void objectSegmentNormalCorners(float size,vec3 p[3]) {
			vec3 origin(3.0f * size,-2.0f * size,size);
			p[0] = origin;
			p[1] = origin + vec3(size,0.0f,0.0f);
			p[2] = origin + vec3(0.0f,0.6f * size,0.8f * size);
		}
		std::unique_ptr<Object> makeDynamic(float size) {
			vec3 p[3];
			objectSegmentNormalCorners(size,p);
			ObjectMeshDynamic *object = new ObjectMeshDynamic();
			object->addTriangles(1);
			for(int i = 0; i < 3; i++) {
				object->addVertex(p[i]);
				object->addNormal(vec3(0.0f,-0.8f,0.6f));
				object->addTexCoord(vec4(0.0f));
			}
			object->addSurface("triangle");
			return std::unique_ptr<Object>(object);
		}
		std::string writeStatic(float size) {
			vec3 p[3];
			objectSegmentNormalCorners(size,p);
			std::vector<Mesh::Vertex> v(3);
			for(int i = 0; i < 3; i++) {
				v[i].position = p[i];
				v[i].normal = vec3(0.0f,-0.8f,0.6f);
				v[i].texcoord = vec4(0.0f);
			}
			Mesh mesh;
			mesh.addTriangleSurface("triangle",v.data(),3,0);
			std::string name = path("triangle.mesh");
			EXPECT_EQ(mesh.save(name.c_str()),1);
			return name;
		}
		std::unique_ptr<Object> makeStatic(float size) {
			return std::unique_ptr<Object>(new ObjectMesh(writeStatic(size).c_str()));
		}
		std::unique_ptr<Object> makeGuiMesh(float size) {
			std::string name = writeStatic(size);
			ObjectGuiMesh *object = nullptr;
			test_common::logOf([&] { object = new ObjectGuiMesh(name.c_str(),""); });
			return std::unique_ptr<Object>(object);
		}
		// one bone at rest, every vertex on it
		std::unique_ptr<Object> makeSkinned(float size) {
			vec3 p[3];
			objectSegmentNormalCorners(size,p);
			MeshSkinned mesh;
			mesh.addBone("root",-1);
			MeshSkinned::Frame frame;
			mesh.addFrame(&frame);
			std::vector<MeshSkinned::Vertex> v(3);
			for(int i = 0; i < 3; i++) {
				v[i].position = p[i];
				v[i].normal = vec3(0.0f,-0.8f,0.6f);
				v[i].texcoord = vec4(0.0f);
				v[i].num_weights = 1;
				v[i].weights[0].bone = 0;
				v[i].weights[0].weight = 1.0f;
			}
			mesh.addTriangleSurface("triangle",v.data(),3,0);
			std::string name = path("triangle.smesh");
			EXPECT_EQ(mesh.save(name.c_str()),1);
			return std::unique_ptr<Object>(new ObjectMeshSkinned(name.c_str()));
		}
};

} // namespace

TEST_F(ObjectSegmentNormalTest,PlanesAndNormalsAreUnitAtEveryTriangleSize) {
	typedef std::unique_ptr<Object> (ObjectSegmentNormalTest::*Make)(float);
	struct Kind {
		const char *name;
		Make make;
		// the static meshes drop triangles whose cross product is shorter
		// than 1e-6 when they load: below this size a miss is right
		float smallest_hit;
	};
	const Kind kinds[] = {
		{ "dynamic", &ObjectSegmentNormalTest::makeDynamic, 0.0f },
		{ "static", &ObjectSegmentNormalTest::makeStatic, 2e-3f },
		{ "gui mesh", &ObjectSegmentNormalTest::makeGuiMesh, 2e-3f },
		{ "skinned", &ObjectSegmentNormalTest::makeSkinned, 0.0f },
	};
	const float sizes[] = { 1e-4f, 1e-3f, 2e-3f, 5e-3f, 1e-2f, 0.1f, 1.0f, 10.0f, 100.0f, 1e3f };
	const vec3 expected(0.0f,-0.8f,0.6f);
	for(const Kind &kind : kinds) {
		for(float size : sizes) {
			SCOPED_TRACE(std::string(kind.name) + " size " + std::to_string(size));
			std::unique_ptr<Object> object = (this->*kind.make)(size);
			ASSERT_NE(object,nullptr);
			ASSERT_EQ(object->getNumSurfaces(),1);
			vec3 p[3];
			objectSegmentNormalCorners(size,p);
			vec3 centre = (p[0] + p[1] + p[2]) * (1.0f / 3.0f);
			for(float side : { 1.0f, -1.0f }) {
				vec3 p0 = centre + expected * (side * size);
				vec3 p1 = centre - expected * (side * size);
				vec3 point;
				vec4 plane;
				int triangle = -1;
				int hit = object->getIntersection(p0,p1,point,plane,triangle,0);
				if(size >= kind.smallest_hit) { ASSERT_EQ(hit,1); }
				if(hit == 0) continue;
				vec3 n(plane.x,plane.y,plane.z);
				EXPECT_NEAR(n.length(),1.0f,1e-5f);
				EXPECT_NEAR(fabsf(dot(n,expected)),1.0f,1e-5f);
				EXPECT_NEAR(dot(n,point) + plane.w,0.0f,1e-5f * (1.0f + point.length()));
				EXPECT_NEAR(length(point - centre),0.0f,1e-4f * size);
				EXPECT_EQ(triangle,0);
				vec3 normal;
				vec4 texcoord;
				ASSERT_EQ(object->getIntersection(p0,p1,point,normal,texcoord,0),1);
				EXPECT_NEAR(normal.length(),1.0f,1e-5f);
			}
		}
	}
}

/* The dynamic mesh's own triangles: a triangle without area is never hit,
 * and vertex normals that cancel out give the triangle's normal rather than
 * a zero vector.
 */
TEST_F(ObjectSegmentNormalTest,DynamicMeshDegenerateCases) {
	struct Case {
		const char *name;
		vec3 p[3];
		vec3 normals[3];
		int hit;
	};
	const Case cases[] = {
		{ "collinear corners", { vec3(0,0,0), vec3(1,0,0), vec3(2,0,0) }, { vec3(0,0,1), vec3(0,0,1), vec3(0,0,1) }, 0 },
		{ "one corner thrice", { vec3(0,0,0), vec3(0,0,0), vec3(0,0,0) }, { vec3(0,0,1), vec3(0,0,1), vec3(0,0,1) }, 0 },
		{ "opposite vertex normals", { vec3(-1,-1,0), vec3(2,-1,0), vec3(-1,2,0) }, { vec3(0,0,1), vec3(0,0,-1), vec3(0,0,0) }, 1 },
		{ "no vertex normals", { vec3(-1,-1,0), vec3(2,-1,0), vec3(-1,2,0) }, { vec3(0,0,0), vec3(0,0,0), vec3(0,0,0) }, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ObjectMeshDynamic object;
		object.addTriangles(1);
		for(int i = 0; i < 3; i++) {
			object.addVertex(c.p[i]);
			object.addNormal(c.normals[i]);
			object.addTexCoord(vec4(0.0f));
		}
		object.addSurface("triangle");
		// through the origin, which the collinear corners contain
		vec3 p0(0.0f,0.0f,1.0f),p1(0.0f,0.0f,-1.0f);
		vec3 point,normal;
		vec4 plane,texcoord;
		int triangle = -1;
		EXPECT_EQ(object.getIntersection(p0,p1,0),c.hit);
		EXPECT_EQ(object.getIntersection(p0,p1,point,plane,triangle,0),c.hit);
		ASSERT_EQ(object.getIntersection(p0,p1,point,normal,texcoord,0),c.hit);
		if(c.hit == 0) continue;
		EXPECT_NEAR(fabsf(plane.z),1.0f,1e-6f);
		EXPECT_NEAR(normal.length(),1.0f,1e-5f);
		EXPECT_NEAR(fabsf(normal.z),1.0f,1e-5f);
	}
}

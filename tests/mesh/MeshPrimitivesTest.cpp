// The generated sphere, dodecahedron and box.

#include "MeshTestUtil.h"
#include "mesh/MeshPrimitives.h"

using namespace meshtest;

namespace {

// Each call appends a surface to the same mesh, so the indices 0 to 3 below depend on the order of
// the calls.
TEST(MeshPrimitives, Sphere) {
	Mesh mesh;
	MeshCreateSphereSurface(&mesh, 2.0f, 1, 8);
	ASSERT_EQ(mesh.getNumSurfaces(), 1);
	EXPECT_STREQ(mesh.getSurfaceName(0), "sphere");
	EXPECT_EQ(mesh.getNumVertex(0), 0);
	EXPECT_EQ(mesh.getNumTriangles(0), 0);
	MeshCreateSphereSurface(&mesh, 2.0f, 2, 4);
	EXPECT_EQ(mesh.getNumTriangles(1), 8);
	MeshCreateSphereSurface(&mesh, 2.0f, 8, 12);
	// Each slice gives one triangle at either pole and two in every band between: 12 + 12 + 6 * 24
	// = 168. One stack gives 0 by the same count.
	EXPECT_EQ(mesh.getNumTriangles(2), 2 * 12 * 7);
	// every triangle faces outward, every vertex lies on the sphere
	for(int i = 0; i < mesh.getNumTriangles(2); i++) {
		const Mesh::Triangle &t = mesh.getTriangles(2)[i];
		vec3 c = mesh.getCoordinateVertex(2)[t.cv[0]];
		// The centre is the origin, so an outward plane normal has a positive dot product with any
		// corner of its triangle.
		EXPECT_GT(dot(vec3(t.plane.x, t.plane.y, t.plane.z), c), 0.0f);
	}
	for(int i = 0; i < mesh.getNumVertex(2); i++) EXPECT_NEAR(mesh.getVertex(2)[i].position.length(), 2.0f, 1e-5f);
	EXPECT_NEAR(mesh.getBoundBox(2).getMin().z, -2.0f, 1e-5f);
	// nothing usable from zero slices, and no division by zero either
	MeshCreateSphereSurface(&mesh, 1.0f, 4, 0);
	EXPECT_EQ(mesh.getNumTriangles(3), 0);
}

TEST(MeshPrimitives, Dodecahedron) {
	Mesh mesh;
	MeshCreateDodecahedronSurface(&mesh, 1.0f);
	EXPECT_STREQ(mesh.getSurfaceName(0), "dodecahedron");
	// 12 pentagons of 3 triangles each; 5 vertices per face make 60, while the 20 corner positions
	// are shared between faces.
	EXPECT_EQ(mesh.getNumTriangles(0), 36);
	EXPECT_EQ(mesh.getNumVertex(0), 60);
	EXPECT_EQ(mesh.getNumCoordinateVertex(0), 20);
	EXPECT_NEAR(mesh.getBoundSphere(0).getRadius(), sqrtf(3.0f), 1e-3f);
	for(int i = 0; i < 36; i++) {
		const Mesh::Triangle &t = mesh.getTriangles(0)[i];
		vec3 n(t.plane.x, t.plane.y, t.plane.z);
		EXPECT_GT(dot(n, mesh.getCoordinateVertex(0)[t.cv[0]]), 0.0f);
		// Shading is flat: the vertex normal equals the plane normal.
		EXPECT_NEAR(dot(n, mesh.getVertex(0)[t.v[0]].normal), 1.0f, 1e-5f);
	}
}

TEST(MeshPrimitives, Box) {
	Mesh mesh;
	MeshCreateBoxSurface(&mesh, vec3(2, 4, 6));
	EXPECT_STREQ(mesh.getSurfaceName(0), "box");
	// Four vertices for each of 6 faces, since a corner needs a separate normal per face.
	EXPECT_EQ(mesh.getNumVertex(0), 24);
	EXPECT_EQ(mesh.getNumTriangles(0), 12);
	// The size is the full extent, centred on the origin: 4 / 2 = 2 in y, -6 / 2 = -3 in z.
	EXPECT_EQ(mesh.getBoundBox().getMax().y, 2.0f);
	EXPECT_EQ(mesh.getBoundBox().getMin().z, -3.0f);
	for(int i = 0; i < 24; i++) {
		const Mesh::Vertex &v = mesh.getVertex(0)[i];
		vec3 t(v.tangent.x, v.tangent.y, v.tangent.z);
		EXPECT_NEAR(dot(t, v.normal), 0.0f, 1e-6f);
		EXPECT_NEAR(t.length(), 1.0f, 1e-6f);
	}
}

} // namespace

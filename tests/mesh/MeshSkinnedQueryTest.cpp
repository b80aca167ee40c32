// Surfaces of skinned meshes and the posed geometry: welding, surface bones,
// GPU packing, bounds and intersections.

#include "MeshSkinnedTestUtil.h"
#include "common/SegmentGrids.h"

#include <memory>

using namespace meshtest;

namespace {

// Builds small skinned meshes by hand and checks what the surface code derives from them: welded
// vertices, the list of bones a surface uses, packed render vertices, bounds and segment hits. The
// probe class reaches create_mesh and find_bone by surface index, and the other tests work on a
// plain MeshSkinned. Setup runs in one order: bones, then frames, then surfaces, then an instance
// where posed results are wanted. After that setFrame picks the pose, and the queries answer for
// that pose while getVertex and getCoordinateVertex keep the bind positions.
class SkinnedProbe : public MeshSkinned {
	public:
		int pack(int surface, RenderVertex *v, int *indices, int offset) const { return create_mesh(&surfaces[surface], v, indices, offset); }
		int surfaceBoneIndex(int surface, int bone) const { return find_bone(&surfaces[surface], bone); }
};

TEST(MeshSkinnedSurface, WeldAndSurfaceBones) {
	SkinnedProbe mesh;
	// Bone 0 is the root with parent -1, and the other seven hang directly from it.
	for(int i = 0; i < 8; i++) mesh.addBone(("b" + std::to_string(i)).c_str(), i ? 0 : -1);
	MeshSkinned::Frame frames[8];
	mesh.addFrame(frames);
	// bones in order of first use: 7, 2, 7; two triangles share an edge
	std::vector<MeshSkinned::Vertex> v = {
		skinnedVertex(0, 0, 0, 7, 1), skinnedVertex(1, 0, 0, 2, 1), skinnedVertex(0, 1, 0, 7, 1),
		skinnedVertex(1, 0, 0, 2, 1), skinnedVertex(1, 1, 0, 7, 1), skinnedVertex(0, 1, 0, 7, 1),
	};
	for(auto &x : v) x.texcoord = vec4(0.5f, 0.5f, 0, 0);
	v[0].texcoord.x = 0.0f;
	mesh.addTriangleSurface("skin", v.data(), 6, 0);
	// The corners at (1, 0) and (0, 1) each appear twice with equal attributes and weights, so six
	// corners weld to four vertices.
	EXPECT_EQ(mesh.getNumVertex(0), 4);
	EXPECT_EQ(mesh.getNumTriangles(0), 2);
	ASSERT_EQ(mesh.getNumSurfaceBones(0), 2);
	// Each surface bone takes two transform slots, so two bones need four.
	ASSERT_EQ(mesh.getNumBoneTransforms(0), 4);
	// the coordinate vertices come out of the weld largest first: (1, 1) on bone 7, then (1, 0) on bone 2
	std::vector<int> order = { mesh.getSurfaceBone(0, 0), mesh.getSurfaceBone(0, 1) };
	EXPECT_EQ(order, (std::vector<int>{ 7, 2 }));
	EXPECT_EQ(mesh.getCoordinateVertex(0)[0].weights[0].bone, 7);
	// Bone 5 has no weight on this surface, yet the lookup gives 0 and not -1. The result alone
	// can not tell it from bone 7, which really sits at index 0.
	EXPECT_EQ(mesh.surfaceBoneIndex(0, 5), 0);
	std::vector<MeshSkinned::RenderVertex> rv(4);
	std::vector<int> indices(6);
	mesh.pack(0, rv.data(), indices.data(), 10);
	for(int i = 0; i < 4; i++) {
		const MeshSkinned::Vertex &x = mesh.getVertex(0)[i];
		// A packed bone number is a transform slot, twice the surface bone index: bone 7 at index
		// 0 gives 0, bone 2 at index 1 gives 2.
		int slot = (x.weights[0].bone == order[0]) ? 0 : 2;
		EXPECT_EQ(rv[i].bones[0].getFloat(), (float)slot);
		EXPECT_EQ(rv[i].weights[0].getFloat(), 1.0f);
		EXPECT_EQ(rv[i].weights[1].getFloat(), 0.0f);
		// The packed position is split: x and y go to xy, and z travels in the fourth component of
		// the normal.
		EXPECT_EQ(rv[i].normal[3].getFloat(), x.position.z);
		EXPECT_EQ(rv[i].xy[0], x.position.x);
	}
	// The offset is added to every index, so vertex 3 is written as 13. This lets surfaces share
	// one vertex buffer.
	for(int i = 0; i < 2; i++) for(int k = 0; k < 3; k++) EXPECT_EQ(indices[i * 3 + k], mesh.getTriangles(0)[i].v[k] + 10);
	// a normal apart keeps two vertices on one coordinate vertex; a flat triangle drops
	std::vector<MeshSkinned::Vertex> w = {
		skinnedVertex(0, 0, 0, 1, 1), skinnedVertex(1, 0, 0, 1, 1), skinnedVertex(0, 1, 0, 1, 1),
		skinnedVertex(0, 0, 0, 1, 1), skinnedVertex(0, 1, 0, 1, 1), skinnedVertex(-1, 0, 0, 1, 1),
		skinnedVertex(3, 3, 3, 1, 1), skinnedVertex(3, 3, 3, 1, 1), skinnedVertex(3, 3, 3, 1, 1),
	};
	w[3].normal = vec3(0, 1, 0);
	// Different texture coordinates keep the three corners apart as vertices although they share
	// one position, so the triangle must drop for its shape and not because its vertices merged.
	w[7].texcoord = vec4(0.1f, 0, 0, 0);
	w[8].texcoord = vec4(0.2f, 0, 0, 0);
	mesh.addTriangleSurface("two", w.data(), 9, 1);
	EXPECT_EQ(mesh.getNumTriangles(1), 2);
	// The positions are (0, 0), (1, 0), (0, 1), (-1, 0) and the point (3, 3, 3). The dropped
	// triangle leaves its position and its three vertices behind: of nine corners only the
	// repeated (0, 1) welds, which gives eight vertices.
	EXPECT_EQ(mesh.getNumCoordinateVertex(1), 5);
	EXPECT_EQ(mesh.getNumVertex(1), 8);
	// The source is the mesh being extended, so surface 0 is read while a new surface is added to
	// the same mesh.
	mesh.addMeshSurface("copy", &mesh, 0);
	EXPECT_EQ(mesh.getNumTriangles(2), 2);
	EXPECT_EQ(mesh.findSurface("copy"), 2);
	EXPECT_EQ(mesh.findSurface(nullptr), -1);
	EXPECT_EQ(mesh.findBone("b3"), 3);
	EXPECT_EQ(mesh.findBone(nullptr), -1);
}

TEST(MeshSkinnedQuery, Bounds) {
	MeshSkinned mesh;
	buildChain(mesh, 3, 4);
	addQuads(mesh, "quads", 3);
	mesh.addInstance();
	// bone spheres first: larger than the vertices' box
	BoundBox fast = mesh.getBoundBox();
	EXPECT_LT(fast.getMin().x, 0.0f);
	EXPECT_GT(fast.getMax().x, 2.9f);
	// This call changes the answer of the next getBoundBox: once the posed vertices of the surface
	// exist, the box is taken from them and becomes tight.
	mesh.getCoordinateVertexPositions(0);
	BoundBox exact = mesh.getBoundBox();
	EXPECT_NEAR(exact.getMin().x, 0.0f, 1e-5f);
	EXPECT_NEAR(exact.getMax().x, 2.9f, 1e-5f);
	EXPECT_NEAR(exact.getMax().y, 0.5f, 1e-5f);
	// a new pose: the bone spheres again, moved
	mesh.setFrame(2.0f);
	BoundBox moved = mesh.getBoundBox();
	// Frame 2 lifts the quads to y between 1.5 and 2.5. A tight box would stop at 2.5 and a stale
	// one at 0.5, so only the moved spheres pass.
	EXPECT_GT(moved.getMax().y, 2.5f);
	EXPECT_LT(moved.getMin().x, 0.0f);
	EXPECT_TRUE(mesh.getBoundSphere().isValid());
	EXPECT_TRUE(mesh.getBoundBox(0).isValid());
	EXPECT_TRUE(mesh.getBoundSphere(0).isValid());
}

// one bone at rest, every corner of the triangles on it
void skinnedGridSurface(MeshSkinned &mesh, const std::vector<vec3> &corners, const std::vector<int> &indices) {
	mesh.addBone("root", -1);
	MeshSkinned::Frame f;
	mesh.addFrame(&f);
	std::vector<MeshSkinned::Vertex> v;
	// The indices are expanded into loose corners, so neighbours share an edge again only after
	// addTriangleSurface has welded them.
	for(int i : indices) v.push_back(skinnedVertex(corners[i].x, corners[i].y, corners[i].z, 0, 1.0f));
	mesh.addTriangleSurface("grid", v.data(), (int)v.size(), 0);
	mesh.addInstance();
}

/* A segment through an edge or a corner that triangles share hits them,
 * in all three forms: it can not pass between two neighbours.
 */
TEST(MeshSkinnedQuery, SegmentsThroughSharedEdgesHit) {
	MeshSkinned square;
	skinnedGridSurface(square, { vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0), vec3(0, 1, 0) }, { 0, 1, 2, 0, 2, 3 });
	// The segment meets z = 0 at 0.27 / 0.587 = 0.46 of its length, where x and y are both about
	// 0.2515. That point lies on the diagonal shared by the two triangles.
	const vec3 p0(0.648f, -0.162f, 0.27f), p1(-0.214f, 0.737f, -0.317f);
	// The start value is far from the expected hit, so a form that reports a hit without writing
	// the point fails the distance check.
	vec3 point(9.0f), normal;
	vec4 plane, texcoord;
	int triangle = -1;
	EXPECT_EQ(square.getIntersection(p0, p1, 0), 1);
	EXPECT_EQ(square.getIntersection(p0, p1, point, plane, triangle, 0), 1);
	EXPECT_NEAR(length(point - vec3(0.2515f, 0.2515f, 0.0f)), 0.0f, 1e-4f);
	EXPECT_EQ(square.getIntersection(p0, p1, point, normal, texcoord, 0), 1);
	EXPECT_NEAR(length(point - vec3(0.2515f, 0.2515f, 0.0f)), 0.0f, 1e-4f);
	
	// Declared outside the two callbacks because the first one builds the mesh and the second one
	// queries it.
	std::unique_ptr<MeshSkinned> mesh;
	test_common::SegmentGridMisses misses = test_common::segmentGridCampaign(1651, 48, 64,
		[&](const test_common::SegmentGrid &grid) {
			// skinnedGridSurface appends to the mesh it gets. On a reused mesh the earlier grid
			// would stay at surface 0.
			mesh.reset(new MeshSkinned());
			skinnedGridSurface(*mesh, grid.placed, grid.indices);
		},
		[&](const test_common::SegmentGrid::Segment &s, int form, vec3 &at) { return test_common::segmentGridSurfaceHit(*mesh, s, form, at); });
	// The total must be 3072, so a campaign that tried fewer segments can not pass merely by
	// having no misses.
	EXPECT_EQ(misses.total, 48 * 64);
	for(int form = 0; form < 3; form++) EXPECT_EQ(misses.forms[form], 0) << form << " " << misses.first;
}

TEST(MeshSkinnedQuery, Intersections) {
	MeshSkinned mesh;
	buildChain(mesh, 1, 2);
	// two coplanar triangles over the same spot
	std::vector<MeshSkinned::Vertex> v = {
		skinnedVertex(-1, -1, 0, 0, 1), skinnedVertex(1, -1, 0, 0, 1), skinnedVertex(0, 1, 0, 0, 1),
		skinnedVertex(-2, -2, 0, 0, 1), skinnedVertex(2, -2, 0, 0, 1), skinnedVertex(0, 2, 0, 0, 1),
	};
	mesh.addTriangleSurface("pair", v.data(), 6, 0);
	mesh.addInstance();
	vec3 point;
	vec4 plane;
	int triangle = -1;
	ASSERT_EQ(mesh.getIntersection(vec3(0, 0, 1), vec3(0, 0, -1), point, plane, triangle, 0), 1);
	// Both triangles are hit at the same distance, and the later one is reported.
	EXPECT_EQ(triangle, 1);
	EXPECT_NEAR(point.z, 0.0f, 1e-6f);
	// the plane is unnormalised: twice the area
	EXPECT_NEAR(plane.z, (triangle == 1) ? 16.0f : 4.0f, 1e-4f);
	// A segment that ends exactly on the plane is a miss, and so is one that lies in the plane, as
	// the next checks show.
	EXPECT_EQ(mesh.getIntersection(vec3(0, 0, 1), vec3(0, 0, 0), point, plane, triangle, 0), 0);
	EXPECT_EQ(point.z, 0.0f);
	EXPECT_EQ(mesh.getIntersection(vec3(-5, 0, 0), vec3(5, 0, 0), point, plane, triangle, 0), 0);
	EXPECT_EQ(mesh.getIntersection(vec3(-5, 0, 0), vec3(5, 0, 0), 0), 0);
	EXPECT_EQ(mesh.getIntersection(vec3(0, 0, 1), vec3(0, 0, -1), 0), 1);
	// the posed mesh: frame 1 lifts the root by one along y
	mesh.setFrame(1.0f);
	EXPECT_EQ(mesh.getIntersection(vec3(0, -2.5f, 1), vec3(0, -2.5f, -1), 0), 0);
	// The lifted big triangle spans y from -1 to 3, so 2.5 hits only in the new pose; the bind
	// pose ends at 2.
	EXPECT_EQ(mesh.getIntersection(vec3(0, 2.5f, 1), vec3(0, 2.5f, -1), 0), 1);
	vec3 normal;
	vec4 texcoord;
	// the texture coordinates equal the bind position: the big triangle is hit at (0.25, 1)
	ASSERT_EQ(mesh.getIntersection(vec3(0.25f, 2.0f, 1), vec3(0.25f, 2.0f, -1), point, normal, texcoord, 0), 1);
	EXPECT_NEAR(normal.z, 1.0f, 1e-5f);
	EXPECT_NEAR(texcoord.x, 0.25f, 1e-4f);
	EXPECT_NEAR(texcoord.y, 1.0f, 1e-4f);
	std::vector<MeshSkinned::Vertex> out(mesh.getNumTriangles(0) * 3);
	mesh.getTriangleSurface(out.data(), 0);
	for(auto &x : out) {
		EXPECT_NEAR(vec3(x.tangent.x, x.tangent.y, x.tangent.z).length(), 1.0f, 1e-5f);
		EXPECT_TRUE(fabsf(x.position.y) <= 3.0f + 1e-5f);
	}
	MeshSkinned::Vertex one;
	mesh.getVertexSurface(one, 0, 0);
	// The surface getters give posed positions, here the bind position raised by one, while
	// getVertex still returns the bind data.
	EXPECT_NEAR(one.position.y, mesh.getVertex(0)[0].position.y + 1.0f, 1e-5f);
	vec3 p;
	mesh.getCoordinateVertexSurface(p, 0, 0);
	EXPECT_NEAR(p.y, mesh.getCoordinateVertex(0)[0].position.y + 1.0f, 1e-5f);
}

TEST(MeshSkinnedQuery, ClearAndSlots) {
	MeshSkinned mesh;
	buildChain(mesh, 2, 2);
	addQuads(mesh, "q", 2);
	mesh.addInstance();
	// The plain class draws nothing and holds no graphics memory, so all the drawing calls return
	// 0 even with a full mesh.
	EXPECT_EQ(mesh.render(0), 0);
	EXPECT_EQ(mesh.render(0, 0), 0);
	EXPECT_EQ(mesh.renderInstanced(0, 0), 0);
	EXPECT_EQ(mesh.getMemoryUsage(), 0);
	mesh.setDualQuaternion(1);
	mesh.clear();
	EXPECT_EQ(mesh.getNumBones(), 0);
	EXPECT_EQ(mesh.getNumSurfaces(), 0);
	EXPECT_EQ(mesh.getNumInstances(), 0);
	// The skinning mode is a setting and not content: clear() empties bones, surfaces and
	// instances but leaves it on.
	EXPECT_EQ(mesh.getDualQuaternion(), 1);
	buildChain(mesh, 2, 1);
	// Child lists must be rebuilt from nothing; a child left from the first chain would make this
	// count 2.
	EXPECT_EQ(mesh.getNumBoneChilds(0), 1);
}

} // namespace

// Query trees: shape of the trees, segment queries against a brute-force
// search, volume queries, concurrent first queries and crafted inputs.

#include <atomic>
#include <thread>

#include "MeshTestUtil.h"
#include "mesh/MeshPrimitives.h"
#include "common/SegmentGrids.h"

using namespace meshtest;

namespace {

// nearest hit by testing every triangle
int bruteNearest(const Mesh &mesh, int surface, const vec3 &p0, const vec3 &p1, float &best_t) {
	// Distances are fractions of the segment, 0 at p0 and 1 at p1. A miss returns -1 and leaves
	// best_t at 1.
	vec3 dir = p1 - p0;
	best_t = 1.0f;
	int best = -1;
	const vec3 *cv = mesh.getCoordinateVertex(surface);
	for(int i = 0; i < mesh.getNumTriangles(surface); i++) {
		const Mesh::Triangle &t = mesh.getTriangles(surface)[i];
		vec3 n(t.plane.x, t.plane.y, t.plane.z);
		// A point x on the plane has dot(n, x) + w = 0, which gives the fraction num / den. For
		// the plane z = 0, p0.z = 1 and dir.z = -2 it is -1 / -2 = 0.5.
		float num = -(dot(n, p0) + t.plane.w);
		float den = dot(n, dir);
		// The segment runs parallel to the plane, and the division below would be by zero.
		if(den == 0.0f) continue;
		float f = num / den;
		// With best_t starting at 1, a hit exactly at p1 doesn't count. On equal distances the
		// triangle with the lower index stays.
		if(f < 0.0f || f >= best_t) continue;
		if(!rayTriangleIntersection(p0, dir, cv[t.cv[0]], cv[t.cv[1]], cv[t.cv[2]])) continue;
		best_t = f;
		best = i;
	}
	return best;
}

TEST(MeshTree, RandomSegmentsAgreeWithBruteForce) {
	std::vector<Mesh::Vertex> soup = randomSoup(1000, 7);
	Mesh mesh;
	mesh.addTriangleSurface("soup", soup.data(), (int)soup.size(), 1);
	srand(11);
	// Ends range from -0.3 to 1.3, so segments start and stop both inside and outside the soup.
	auto rnd = [] { return (float)rand() / (float)RAND_MAX * 1.6f - 0.3f; };
	int hits = 0, any_agree = 0;
	for(int i = 0; i < 10000; i++) {
		vec3 p0(rnd(), rnd(), rnd()), p1(rnd(), rnd(), rnd());
		float t;
		int expected = bruteNearest(mesh, 0, p0, p1, t);
		vec3 point;
		vec4 plane;
		int triangle = -1;
		int ret = mesh.getIntersection(p0, p1, point, plane, triangle, 0);
		ASSERT_EQ(ret, expected >= 0 ? 1 : 0) << i;
		if(ret) {
			hits++;
			vec3 expected_point = p0 + (p1 - p0) * t;
			// equal distances may pick another triangle at the same point
			EXPECT_NEAR(length(point - expected_point), 0.0f, 1e-4f) << i;
			// A different triangle is accepted only if its point is equally far along the segment,
			// so the difference has no part in that direction.
			if(triangle != expected) { EXPECT_NEAR(dot(p1 - p0, point - expected_point), 0.0f, 1e-4f); }
		}
		// The short form without outputs must give the same yes or no as the full one.
		any_agree += (mesh.getIntersection(p0, p1, 0) == ret);
	}
	// Keeps the test from passing on segments that nearly all miss.
	EXPECT_GT(hits, 500);
	EXPECT_EQ(any_agree, 10000);
}

/* A segment through an edge or a corner that triangles share hits them,
 * in all three forms, through the tree's leaves as well.
 */
TEST(MeshTree, SegmentsThroughSharedEdgesHit) {
	Mesh mesh;
	test_common::SegmentGridMisses misses = test_common::segmentGridCampaign(1652, 48, 64,
		[&](const test_common::SegmentGrid &grid) {
			std::vector<Mesh::Vertex> v;
			// Corners are written out three per triangle, so neighbours share an edge through
			// equal positions and not through equal input indices.
			for(int i : grid.indices) v.push_back(vertex(grid.placed[i].x, grid.placed[i].y, grid.placed[i].z));
			mesh.clear();
			mesh.addTriangleSurface("grid", v.data(), (int)v.size(), 0);
		},
		[&](const test_common::SegmentGrid::Segment &s, int form, vec3 &at) { return test_common::segmentGridSurfaceHit(mesh, s, form, at); });
	// 48 times 64 is 3072. Checking the total shows that the zero miss counts below come from a
	// full run.
	EXPECT_EQ(misses.total, 48 * 64);
	for(int form = 0; form < 3; form++) EXPECT_EQ(misses.forms[form], 0) << form << " " << misses.first;
}

TEST(MeshTree, HitAtSegmentEnd) {
	Mesh mesh;
	std::vector<Mesh::Vertex> v = { vertex(-1, -1, 0), vertex(1, -1, 0), vertex(0, 1, 0) };
	mesh.addTriangleSurface("t", v.data(), 3, 0);
	vec3 point(9, 9, 9);
	vec4 plane;
	int triangle = -1;
	// The segment ends exactly on the triangle, at fraction 1, which is not a hit. The point and
	// the triangle are filled in all the same, so a caller must go by the return value and not by
	// the outputs.
	EXPECT_EQ(mesh.getIntersection(vec3(0, 0, 1), vec3(0, 0, 0), point, plane, triangle, 0), 0);
	EXPECT_EQ(point.z, 0.0f);
	EXPECT_EQ(triangle, 0);
	// Now the plane is crossed at 1 / 1.001, about 0.999, which is before the end and therefore a
	// hit.
	EXPECT_EQ(mesh.getIntersection(vec3(0, 0, 1), vec3(0, 0, -1e-3f), point, plane, triangle, 0), 1);
	EXPECT_NEAR(point.z, 0.0f, 1e-6f);
	EXPECT_EQ(plane.z, 1.0f);
	// a segment inside the triangle's plane never hits it
	EXPECT_EQ(mesh.getIntersection(vec3(-2, 0, 0), vec3(2, 0, 0), point, plane, triangle, 0), 0);
	EXPECT_EQ(mesh.getIntersection(vec3(-2, 0, 0), vec3(2, 0, 0), 0), 0);
	// the interpolated form on a vertex gives that vertex's normal and texcoord
	Mesh box;
	MeshCreateBoxSurface(&box, vec3(2, 2, 2));
	vec3 normal;
	vec4 texcoord;
	// next to the top face's corner (1, 1), where the texture coordinates are (1, 0)
	ASSERT_EQ(box.getIntersection(vec3(0.9999f, 0.9999f, 3), vec3(0.9999f, 0.9999f, -3), point, normal, texcoord, 0), 1);
	EXPECT_NEAR(point.z, 1.0f, 1e-6f);
	EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
	EXPECT_NEAR(texcoord.x, 1.0f, 1e-3f);
	EXPECT_NEAR(texcoord.y, 0.0f, 1e-3f);
	EXPECT_EQ(box.getIntersection(vec3(5, 5, 3), vec3(5, 5, -3), point, normal, texcoord, 0), 0);
}

// n triangles side by side along x
std::vector<Mesh::Vertex> row(int n, float size = 1.0f) {
	std::vector<Mesh::Vertex> v;
	for(int i = 0; i < n; i++) {
		// Triangle i starts at x = 2i. With the default size it ends at 2i + 1, leaving a gap of 1
		// before the next.
		float x = i * 2.0f;
		v.push_back(vertex(x, 0, 0, 0, 0)); v.push_back(vertex(x + size, 0, 0, 1, 0)); v.push_back(vertex(x, size, 0, 0, 1));
	}
	return v;
}

TEST(MeshTree, LeafSizes) {
	for(int n : { 8, 9 }) {
		MeshProbe mesh;
		std::vector<Mesh::Vertex> v = row(n);
		mesh.addTriangleSurface("row", v.data(), (int)v.size(), 0);
		Vector<Mesh::Triangle*, int> found;
		// The query has to come before the node count, because the tree is built by the first
		// query. Asking with the whole bound box must also return every triangle.
		EXPECT_TRUE(mesh.getCollision(mesh.getBoundBox(), found, 0));
		EXPECT_EQ(found.size(), n);
		// Eight triangles still fit in one leaf. The ninth forces a split into a root and two
		// leaves, three nodes.
		EXPECT_EQ(mesh.numTreeNodes(0), n == 8 ? 1 : 3);
	}
	// nine identical triangles: eight on one side, the first alone on the other
	MeshProbe same;
	std::vector<Mesh::Vertex> v;
	for(int i = 0; i < 9; i++) { v.push_back(vertex(0, 0, 0)); v.push_back(vertex(1, 0, 0)); v.push_back(vertex(0, 1, 0)); }
	// Each triangle has its own three vertices, yet all centroids coincide, so no position can
	// separate them and the split still has to end.
	same.addIndexed("same", v, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26 });
	Vector<Mesh::Triangle*, int> found;
	same.getCollision(same.getBoundBox(), found, 0);
	ASSERT_EQ(same.numTreeNodes(0), 3);
	const Vector<Mesh::Node, int> &tree = same.triangleTree(0);
	// A node covers the triangles from begin up to, but not including, end.
	int left = tree[tree[0].left].end - tree[tree[0].left].begin;
	int right = tree[tree[0].right].end - tree[tree[0].right].begin;
	EXPECT_EQ(left + right, 9);
	EXPECT_TRUE((left == 1 && right == 8) || (left == 8 && right == 1));
	const Mesh::Node &alone = (left == 1) ? tree[tree[0].left] : tree[tree[0].right];
	// Indexing found with a node's begin relies on the whole-box query listing triangles in the
	// order of the tree's ranges.
	EXPECT_EQ(found[alone.begin], same.getTriangles(0));
	// an empty surface has one empty leaf
	MeshProbe empty;
	empty.addTriangleSurface("none", nullptr, 0, 0);
	EXPECT_FALSE(empty.getIntersection(vec3(0, 0, 1), vec3(0, 0, -1), 0));
	EXPECT_EQ(empty.numTreeNodes(0), 1);
}

TEST(MeshTree, VolumeQueries) {
	MeshProbe mesh;
	std::vector<Mesh::Vertex> v = row(40);
	mesh.addTriangleSurface("row", v.data(), (int)v.size(), 0);
	Vector<Mesh::Triangle*, int> found;
	EXPECT_TRUE(mesh.getCollision(BoundSphere(vec3(10.2f, 0.2f, 0), 0.5f), found, 0));
	bool has_five = false;
	// The sphere spans x from 9.7 to 10.7, and triangle 5 has corners at x = 10 and 11. Its
	// neighbours' corners are at 8, 9, 12 and 13, so the range 9.9 to 11.1 singles it out.
	for(int i = 0; i < found.size(); i++) has_five |= (found[i]->cv[0] >= 0 && mesh.getCoordinateVertex(0)[found[i]->cv[0]].x >= 9.9f && mesh.getCoordinateVertex(0)[found[i]->cv[0]].x <= 11.1f);
	EXPECT_TRUE(has_five);
	EXPECT_LT(found.size(), 40);
	// A sphere of radius 0 finds nothing, even centred where the last query succeeded, and the
	// earlier results must be gone from found.
	EXPECT_FALSE(mesh.getCollision(BoundSphere(vec3(10.2f, 0.2f, 0), 0.0f), found, 0));
	EXPECT_EQ(found.size(), 0);
	BoundBox empty;
	empty.clear();
	EXPECT_FALSE(mesh.getCollision(empty, found, 0));
	EXPECT_TRUE(mesh.getCollision(vec3(30.2f, 0.2f, 1), vec3(30.2f, 0.2f, -1), found, 0));
	EXPECT_FALSE(mesh.getCollision(vec3(0, 5, 1), vec3(0, 5, -1), found, 0));
	// A default-constructed frustum counts as invalid and must find nothing.
	BoundFrustum invalid;
	EXPECT_FALSE(mesh.getCollision(invalid, found, 0));
	// From 10 units away a 60 degree view reaches about 10 * tan(30) = 5.8 to each side at z = 0.
	// That takes in the first few triangles of a row ending at x = 79.
	mat4 projection = perspective(60.0f, 1.0f, 0.1f, 100.0f);
	mat4 modelview = lookAt(vec3(0, 0, 10), vec3(0, 0, 0), vec3(0, 1, 0));
	EXPECT_TRUE(mesh.getCollision(BoundFrustum(projection, modelview), found, 0));
	EXPECT_LT(found.size(), 40);
}

TEST(MeshTree, SurfaceQueries) {
	MeshProbe one;
	MeshCreateBoxSurface(&one, vec3(2, 2, 2));
	Vector<int, int> found;
	EXPECT_TRUE(one.getCollision(BoundSphere(vec3(0, 0, 0), 0.5f), found));
	// With a single surface the query is answered without building a surface tree.
	EXPECT_EQ(one.numSurfaceTreeNodes(), 0);
	EXPECT_FALSE(one.getCollision(BoundSphere(vec3(0, 0, 0), 0.0f), found));
	
	MeshProbe mesh;
	MeshCreateBoxSurface(&mesh, vec3(2, 2, 2));
	MeshCreateSphereSurface(&mesh, 1.0f, 4, 4);
	for(int i = 0; i < 6; i++) {
		MeshCreateBoxSurface(&mesh, vec3(1, 1, 1));
		// Moves the box just added, so surface i + 2 is centred at x = 10 * (i + 1), and surfaces
		// 2 to 7 stand at 10 to 60.
		mesh.setTransform(translate(10.0f * (i + 1), 0.0f, 0.0f), mesh.getNumSurfaces() - 1);
	}
	EXPECT_TRUE(mesh.getCollision(BoundBox(vec3(-0.1f), vec3(0.1f)), found));
	EXPECT_GT(mesh.numSurfaceTreeNodes(), 1);
	ASSERT_EQ(found.size(), 2);
	// The small box lies inside both shapes at the origin without touching their faces, so bounds
	// alone decide here. The order of the results is left open.
	EXPECT_TRUE((found[0] == 0 && found[1] == 1) || (found[0] == 1 && found[1] == 0));
	EXPECT_TRUE(mesh.getCollision(vec3(30, 0, 5), vec3(30, 0, -5), found));
	ASSERT_EQ(found.size(), 1);
	// x = 30 belongs to i = 2, which is surface 4.
	EXPECT_EQ(found[0], 4);
	EXPECT_TRUE(mesh.getCollision(BoundSphere(vec3(60, 0, 0), 1.0f), found));
	ASSERT_EQ(found.size(), 1);
	EXPECT_EQ(found[0], 7);
	EXPECT_FALSE(mesh.getCollision(BoundSphere(vec3(0, 50, 0), 1.0f), found));
	BoundFrustum invalid;
	EXPECT_FALSE(mesh.getCollision(invalid, found));
}

TEST(MeshTree, ConcurrentFirstQueriesBuildOneTree) {
	std::vector<Mesh::Vertex> soup = randomSoup(20000, 3);
	MeshProbe reference;
	reference.addTriangleSurface("soup", soup.data(), (int)soup.size(), 0);
	Vector<Mesh::Triangle*, int> found;
	// One query on one thread gives the node count that the contested builds must match.
	reference.getCollision(reference.getBoundBox(), found, 0);
	int nodes = reference.numTreeNodes(0);
	for(int round = 0; round < 3; round++) {
		// Each round needs a new mesh, since a tree that already exists would leave nothing to
		// race for.
		MeshProbe mesh;
		mesh.addTriangleSurface("soup", soup.data(), (int)soup.size(), 0);
		std::atomic<int> ready(0), agree(0);
		std::vector<std::thread> threads;
		// i is captured by value because the loop goes on changing it. The rest is captured by
		// reference and outlives the threads, which are joined below.
		for(int i = 0; i < 8; i++) threads.emplace_back([&, i] {
			ready++;
			// Holds all eight threads until the last has started, so that their first queries
			// overlap.
			while(ready.load() < 8) { }
			vec3 p0(0.1f * i, 0.5f, -1.0f), p1(0.1f * i, 0.5f, 2.0f);
			float t;
			int expected = bruteNearest(mesh, 0, p0, p1, t);
			vec3 point;
			vec4 plane;
			int triangle;
			if(mesh.getIntersection(p0, p1, point, plane, triangle, 0) == (expected >= 0)) agree++;
		});
		for(auto &t : threads) t.join();
		EXPECT_EQ(agree.load(), 8);
		// A tree built twice into the same array would show up as a different count.
		EXPECT_EQ(mesh.numTreeNodes(0), nodes);
	}
}

TEST(MeshTree, SharedCentroidFileLoads) {
	// 100000 triangles of growing size sharing one centroid: each split takes only the largest
	TempDir dir;
	Bytes b;
	const int n = 100000;
	put32(b, 0x3830696d);
	for(int i = 0; i < 10; i++) putf(b, 0.0f);
	put32(b, 1);
	putString(b, "spike");
	for(int i = 0; i < 10; i++) putf(b, 0.0f);
	put32(b, n * 3);
	for(int i = 0; i < n; i++) {
		float s = 1.0f + i * 0.001f;
		// The corners add up to zero on both axes, -s + 2s - s, so every triangle has its centroid
		// at the origin whatever its size.
		float c[3][2] = { { -s, -s }, { 2 * s, -s }, { -s, 2 * s } };
		// A vertex takes 18 bytes: three floats and three 16-bit values.
		for(int k = 0; k < 3; k++) { putf(b, c[k][0]); putf(b, c[k][1]); putf(b, 0.0f); put16(b, 32767); put16(b, 32767); put16(b, 65535); }
	}
	put32(b, 0);
	put32(b, 0);
	put32(b, n);
	for(int i = 0; i < n * 3; i++) { put32(b, (unsigned)i); }
	// more than 65535 vertices: 32-bit indices
	writeBytes(dir("spike.mesh"), b);
	MeshProbe mesh;
	ASSERT_TRUE(mesh.load(dir("spike.mesh").c_str()));
	ASSERT_EQ(mesh.getNumTriangles(0), n);
	vec3 point;
	vec4 plane;
	int triangle = -1;
	EXPECT_TRUE(mesh.getIntersection(vec3(0, 0, 1000), vec3(0, 0, -1000), point, plane, triangle, 0));
	EXPECT_NEAR(point.z, 0.0f, 1e-6f);
	// If each split removes one triangle, every level adds two nodes to the root, so a depth of D
	// gives at most 2D + 1. Without a depth limit this input would need nearly 200000 nodes.
	EXPECT_LE(mesh.numTreeNodes(0), 2 * Mesh::MAX_TREE_DEPTH + 1);
}

} // namespace

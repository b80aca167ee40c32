// Comparisons, welding, tangents and the vertex-cache order.

#include <algorithm>
#include <set>

#include "MeshTestUtil.h"
#include "mesh/MeshProcedures.h"

using namespace meshtest;

namespace {

TEST(MeshProcedures, Compare) {
	EXPECT_EQ(MeshVectorCompare(vec3(0, 0, 0), vec3(5e-7f, 0, 0)), 0);
	EXPECT_EQ(MeshVectorCompare(vec3(0, 0, 0), vec3(2e-6f, 0, 0)), -1);
	EXPECT_EQ(MeshVectorCompare(vec3(0, 1, 0), vec3(0, 0, 5)), 1);
	// handedness alone keeps two vertices apart, in both orders
	Mesh::Vertex a = vertex(1, 2, 3, 0.5f, 0.5f);
	Mesh::Vertex b = a;
	a.tangent = vec4(1, 0, 0, 1);
	b.tangent = vec4(1, 0, 0, -1);
	EXPECT_EQ(MeshVertexCompare(a, b), 1);
	EXPECT_EQ(MeshVertexCompare(b, a), 1);
	b.tangent = vec4(0.7f, 0.7f, 0, 1);
	EXPECT_EQ(MeshVertexCompare(a, b), 0);
	b.tangent = vec4(0, 1, 0, 1);
	EXPECT_EQ(MeshVertexCompare(a, b), 1);
}

TEST(MeshProcedures, WeldKeepsOneKeyPerGroup) {
	std::vector<vec3> keys = { vec3(1, 0, 0), vec3(0, 0, 0), vec3(1, 5e-7f, 0), vec3(2, 0, 0), vec3(0, 0, 3e-7f) };
	std::vector<vec3> original = keys;
	std::vector<int> remap(keys.size(), -1);
	int num = MeshWeld(keys.data(), (int)keys.size(), remap.data(), MeshVectorCompare);
	ASSERT_EQ(num, 3);
	// sorted largest first
	EXPECT_EQ(keys[0].x, 2.0f);
	EXPECT_EQ(keys[2].x, 0.0f);
	for(size_t i = 0; i < original.size(); i++) {
		ASSERT_GE(remap[i], 0);
		EXPECT_EQ(MeshVectorCompare(original[i], keys[remap[i]]), 0) << i;
	}
	EXPECT_EQ(remap[0], remap[2]);
	EXPECT_EQ(remap[1], remap[4]);
	// one key and none
	vec3 one(4, 4, 4);
	int r = -1;
	EXPECT_EQ(MeshWeld(&one, 1, &r, MeshVectorCompare), 1);
	EXPECT_EQ(r, 0);
	EXPECT_EQ(MeshWeld(&one, 0, &r, MeshVectorCompare), 0);
}

TEST(MeshProcedures, TangentBasis) {
	// all corners share one texture coordinate: the frame from the normal alone
	Mesh::Vertex v[3] = { vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0) };
	float t[4];
	MeshCalculateTangentBasis(&v[0], &v[1], &v[2], t);
	EXPECT_NEAR(t[0], 0.0f, 1e-6f);
	EXPECT_NEAR(t[1], -1.0f, 1e-6f);
	EXPECT_NEAR(t[2], 0.0f, 1e-6f);
	EXPECT_EQ(t[3], 1.0f);
	// texture s along x: tangent x, handedness from the t direction
	Mesh::Vertex w[3] = { vertex(0, 0, 0, 0, 0), vertex(1, 0, 0, 1, 0), vertex(0, 1, 0, 0, 1) };
	MeshCalculateTangentBasis(&w[0], &w[1], &w[2], t);
	EXPECT_NEAR(t[0], 1.0f, 1e-6f);
	EXPECT_NEAR(t[1], 0.0f, 1e-6f);
	EXPECT_EQ(t[3], 1.0f);
	w[2].texcoord.y = -1.0f;
	MeshCalculateTangentBasis(&w[0], &w[1], &w[2], t);
	EXPECT_EQ(t[3], -1.0f);
}

TEST(MeshProcedures, OppositeHandednessGetsFallback) {
	// vertex 0 is shared by a mirrored pair: its votes cancel
	std::vector<Mesh::Vertex> v = { vertex(0, 0, 0, 0, 0), vertex(1, 0, 0, 1, 0), vertex(0, 1, 0, 0, 1), vertex(0, -1, 0, 0, 1) };
	Mesh::Triangle tris[2];
	tris[0].v[0] = 0; tris[0].v[1] = 1; tris[0].v[2] = 2;
	tris[1].v[0] = 0; tris[1].v[1] = 3; tris[1].v[2] = 1;
	MeshCalculateTangent(v.data(), 4, tris, 2, 1);
	// normal (0, 0, 1): fallback (1, 0, 0, 1)
	EXPECT_NEAR(v[0].tangent.x, 1.0f, 1e-6f);
	EXPECT_EQ(v[0].tangent.w, 1.0f);
	EXPECT_EQ(v[2].tangent.w, 1.0f);
	EXPECT_EQ(v[3].tangent.w, -1.0f);
	for(auto &x : v) EXPECT_NEAR(vec3(x.tangent.x, x.tangent.y, x.tangent.z).length(), 1.0f, 1e-5f);
}

// without normalising (decals, cloth) the fallback is made perpendicular to a
// normal of any length twice, so it keeps (n . n) squared of its length
TEST(MeshProcedures, FallbackWithoutNormalising) {
	struct Case { vec3 normal; vec3 tangent; };
	const Case cases[] = {
		{ vec3(0, 0, 1), vec3(1, 0, 0) },
		{ vec3(0, 0, 2), vec3(16, 0, 0) },
		{ vec3(2, 0, 0), vec3(0, 0, 16) },
		// n . t is not 0: the second step removes nothing more, it scales by n . n
		{ vec3(1, 0, 1), vec3(2, 0, -2) },
	};
	for(const Case &c : cases) {
		// corners on one line sharing one texture coordinate: no direction at all
		std::vector<Mesh::Vertex> v = { vertex(0, 0, 0, 0, 0, c.normal), vertex(1, 0, 0, 0, 0, c.normal), vertex(2, 0, 0, 0, 0, c.normal) };
		Mesh::Triangle tri;
		tri.v[0] = 0; tri.v[1] = 1; tri.v[2] = 2;
		MeshCalculateTangent(v.data(), 3, &tri, 1, 0);
		for(auto &x : v) {
			EXPECT_NEAR(x.tangent.x, c.tangent.x, 1e-5f) << c.normal.x << " " << c.normal.z;
			EXPECT_NEAR(x.tangent.y, c.tangent.y, 1e-5f) << c.normal.x << " " << c.normal.z;
			EXPECT_NEAR(x.tangent.z, c.tangent.z, 1e-5f) << c.normal.x << " " << c.normal.z;
			EXPECT_EQ(x.tangent.w, 1.0f);
			EXPECT_EQ(x.normal, c.normal) << "normals keep their length";
		}
	}
}

// triangles as sorted corner triples, rotation kept
std::multiset<std::vector<int>> triangleSet(const std::vector<Mesh::Triangle> &tris) {
	std::multiset<std::vector<int>> ret;
	for(auto &t : tris) {
		int k = (int)(std::min_element(t.v, t.v + 3) - t.v);
		ret.insert({ t.v[k], t.v[(k + 1) % 3], t.v[(k + 2) % 3] });
	}
	return ret;
}

TEST(MeshProcedures, CacheOrderKeepsTrianglesAndCorners) {
	// a grid of 40 x 40 quads
	const int n = 41;
	std::vector<Mesh::Vertex> v;
	for(int y = 0; y < n; y++) for(int x = 0; x < n; x++) v.push_back(vertex((float)x, (float)y, sinf(x * 0.3f) * cosf(y * 0.2f)));
	std::vector<Mesh::Triangle> tris;
	for(int y = 0; y + 1 < n; y++) for(int x = 0; x + 1 < n; x++) {
		Mesh::Triangle a, b;
		int i = y * n + x;
		a.v[0] = i; a.v[1] = i + 1; a.v[2] = i + n;
		b.v[0] = i + 1; b.v[1] = i + n + 1; b.v[2] = i + n;
		tris.push_back(a);
		tris.push_back(b);
	}
	// shuffled, so that the order has something to mend
	srand(5);
	for(size_t i = tris.size() - 1; i > 0; i--) std::swap(tris[i], tris[rand() % (i + 1)]);
	auto before = triangleSet(tris);
	auto misses = [&](const std::vector<Mesh::Triangle> &t) {
		std::vector<int> fifo;
		int ret = 0;
		for(auto &tri : t) for(int k = 0; k < 3; k++) {
			if(std::find(fifo.begin(), fifo.end(), tri.v[k]) != fifo.end()) continue;
			ret++;
			fifo.push_back(tri.v[k]);
			if(fifo.size() > 16) fifo.erase(fifo.begin());
		}
		return ret;
	};
	int shuffled = misses(tris);
	MeshVertexCacheOptimize(v.data(), (int)v.size(), tris.data(), (int)tris.size(), 0, 12);
	EXPECT_EQ(triangleSet(tris), before);
	EXPECT_LT(misses(tris) * 2, shuffled);
}

TEST(MeshProcedures, CacheOrderSmallCases) {
	// one triangle: one cluster, kept as it is
	std::vector<Mesh::Vertex> v = { vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0), vertex(5, 5, 5) };
	Mesh::Triangle t;
	t.v[0] = 1; t.v[1] = 2; t.v[2] = 0;
	MeshVertexCacheOptimize(v.data(), 3, &t, 1, 0, 12);
	EXPECT_EQ(t.v[0], 1);
	EXPECT_EQ(t.v[1], 2);
	EXPECT_EQ(t.v[2], 0);
	// vertex 0 in no triangle: the first, empty cluster writes nothing
	Mesh::Triangle u;
	u.v[0] = 1; u.v[1] = 2; u.v[2] = 3;
	MeshVertexCacheOptimize(v.data(), 4, &u, 1, 1, 12);
	EXPECT_EQ(u.v[0], 1);
	EXPECT_EQ(u.v[1], 2);
	EXPECT_EQ(u.v[2], 3);
}

} // namespace

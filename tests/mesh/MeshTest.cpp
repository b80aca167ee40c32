// Surfaces and their derived data: welding, planes, edge flags, bounds,
// packing and the drawing slots.

#include <array>

#include "MeshTestUtil.h"
#include "mesh/MeshPrimitives.h"

using namespace meshtest;

namespace {

// a back end that records which slots ran
class RecordingMesh : public Mesh {
	public:
		// The log of slots in call order. Each entry but unbind ends with a space, so a full
		// render compares against a string without a trailing one.
		std::string calls;
		void bind() override { calls += "bind "; }
		void unbind() override { calls += "unbind"; }
		void enable() override { calls += "enable "; }
		void disable() override { calls += "disable "; }
		// Returning the triangle count lets the test check that render() adds up the results of
		// its surfaces.
		int renderSurface(int surface) override { calls += "surface" + std::to_string(surface) + " "; return getNumTriangles(surface); }
		// Leaves no entry in the log; the instanced path is checked by its return value alone.
		int renderInstancedSurface(int num, int surface) override { return num * getNumTriangles(surface); }
};

TEST(Mesh, RenderSlots) {
	RecordingMesh empty;
	EXPECT_EQ(empty.render(-1), 0);
	// Even without surfaces the four state slots run, in the same nesting as for a full mesh.
	EXPECT_EQ(empty.calls, "bind enable disable unbind");
	RecordingMesh mesh;
	MeshCreateBoxSurface(&mesh, vec3(1, 1, 1));
	MeshCreateDodecahedronSurface(&mesh, 1.0f);
	// -1 draws all the surfaces: 12 triangles of the box plus 12 pentagons of three triangles
	// each.
	EXPECT_EQ(mesh.render(-1), 12 + 36);
	EXPECT_EQ(mesh.calls, "bind enable surface0 surface1 disable unbind");
	EXPECT_EQ(mesh.renderInstanced(3, 1), 3 * 36);
	// the base draws nothing
	Mesh base;
	MeshCreateBoxSurface(&base, vec3(1, 1, 1));
	EXPECT_EQ(base.render(-1), 0);
	EXPECT_EQ(base.getMemoryUsage(), 0);
}

TEST(Mesh, NamesAndLookup) {
	Mesh mesh;
	std::string long_name(200, 'n');
	// No vertices and a null pointer are accepted with a count of 0; the surface exists and can be
	// found by name.
	mesh.addTriangleSurface(long_name.c_str(), nullptr, 0, 0);
	mesh.addTriangleSurface("twin", nullptr, 0, 0);
	mesh.addTriangleSurface("twin", nullptr, 0, 0);
	// Names are cut to 127 characters, so longer names that differ only after that become equal.
	EXPECT_EQ(std::string(mesh.getSurfaceName(0)), long_name.substr(0, 127));
	// Of two surfaces with the same name the first is found, and the match depends on case.
	EXPECT_EQ(mesh.findSurface("twin"), 1);
	EXPECT_EQ(mesh.findSurface("Twin"), -1);
	EXPECT_EQ(mesh.findSurface(nullptr), -1);
}

TEST(Mesh, BoxEdgeFlags) {
	Mesh mesh;
	MeshCreateBoxSurface(&mesh, vec3(2, 2, 2));
	ASSERT_EQ(mesh.getNumSurfaces(), 1);
	// Each face has its own normal, so the 8 corners become 4 vertices on each of 6 faces, while
	// the coordinate vertices ignore normals and stay at 8.
	EXPECT_EQ(mesh.getNumVertex(0), 24);
	EXPECT_EQ(mesh.getNumCoordinateVertex(0), 8);
	ASSERT_EQ(mesh.getNumTriangles(0), 12);
	const Mesh::Triangle *t = mesh.getTriangles(0);
	const vec3 *cv = mesh.getCoordinateVertex(0);
	int outer = 0, inner = 0;
	for(int i = 0; i < 12; i++) {
		for(int k = 0; k < 3; k++) {
			// Edge k lies opposite corner k and joins the other two corners; the flags fl[k]
			// follow the same numbering.
			vec3 a = cv[t[i].cv[(k + 1) % 3]], b = cv[t[i].cv[(k + 2) % 3]];
			// The ends of a box edge differ along one axis by 2, and those of a face diagonal
			// along two. The sum is formed before the comparison with 2.
			int diagonal = (fabsf(a.x - b.x) > 1 ? 1 : 0) + (fabsf(a.y - b.y) > 1 ? 1 : 0) + (fabsf(a.z - b.z) > 1 ? 1 : 0) == 2;
			if(diagonal) { EXPECT_EQ(t[i].fl[k], 0) << i << " " << k; inner++; }
			else { EXPECT_EQ(t[i].fl[k], 1) << i << " " << k; outer++; }
		}
		// unit outward plane normals with the plane through the corners
		vec3 n(t[i].plane.x, t[i].plane.y, t[i].plane.z);
		EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
		EXPECT_NEAR(dot(n, cv[t[i].cv[0]]) + t[i].plane.w, 0.0f, 1e-6f);
		// The faces lie one unit from the centre and the normals point outwards, so the plane
		// offset is -1 for each.
		EXPECT_NEAR(t[i].plane.w, -1.0f, 1e-6f);
	}
	// Every edge is seen from both of its triangles: 12 box edges give 24 flags, and 6 diagonals
	// give 12.
	EXPECT_EQ(outer, 24);
	EXPECT_EQ(inner, 12);
	EXPECT_EQ(mesh.getBoundBox().getMin().x, -1.0f);
	EXPECT_EQ(mesh.getBoundBox().getMax().z, 1.0f);
}

TEST(Mesh, FlagsOfOpenConcaveAndFlatEdges) {
	MeshProbe mesh;
	// two coplanar triangles, then a fold: a valley (concave) along y
	std::vector<Mesh::Vertex> v = { vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0), vertex(1, 1, 0) };
	mesh.addIndexed("flat", v, { 0, 1, 2, 1, 3, 2 });
	const Mesh::Triangle *t = mesh.getTriangles(0);
	// the shared edge is opposite corner 0 of triangle 0 and corner 1 of triangle 1
	EXPECT_EQ(t[0].fl[0], 0);
	EXPECT_EQ(t[1].fl[1], 0);
	// The other four edges belong to one triangle each, and an open edge has its flag set.
	EXPECT_EQ(t[0].fl[1] + t[0].fl[2] + t[1].fl[0] + t[1].fl[2], 4);
	std::vector<Mesh::Vertex> fold = { vertex(0, 0, 0), vertex(0, 1, 0), vertex(-1, 0, 1), vertex(1, 0, 1) };
	// valley: both triangles face up into the fold
	mesh.addIndexed("valley", fold, { 0, 1, 2, 0, 3, 1 });
	t = mesh.getTriangles(1);
	// The first triangle faces along (1, 0, 1), and the far corner (1, 0, 1) of its neighbour
	// gives a dot product of 2. It lies in front of the plane, so the edge is concave and its flag
	// is cleared.
	EXPECT_EQ(t[0].fl[2], 0);
	EXPECT_EQ(t[1].fl[1], 0);
	// ridge: the same triangles turned over
	mesh.addIndexed("ridge", fold, { 0, 2, 1, 0, 1, 3 });
	t = mesh.getTriangles(2);
	// With the winding reversed the same corner gives -2 and lies behind the plane, so the edge is
	// convex and flagged.
	EXPECT_EQ(t[0].fl[1], 1);
	EXPECT_EQ(t[1].fl[2], 1);
	// a lone triangle is open on all three edges
	mesh.addIndexed("lone", { vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0) }, { 0, 1, 2 });
	t = mesh.getTriangles(3);
	EXPECT_EQ(t[0].fl[0] + t[0].fl[1] + t[0].fl[2], 3);
}

// every edge flag as the definition gives it, by brute force: the first two
// triangles (in order) that share an edge decide it for both of them
std::vector<int> meshFlags_reference(const Mesh &mesh, int surface) {
	const Mesh::Triangle *t = mesh.getTriangles(surface);
	const vec3 *cv = mesh.getCoordinateVertex(surface);
	int num = mesh.getNumTriangles(surface);
	// Flags start at 1, and this value stays for open edges and for triangles beyond the first two
	// on an edge.
	std::vector<int> flags(num * 3, 1);
	auto edge = [t](int i, int k) {
		int a = t[i].cv[(k + 1) % 3], b = t[i].cv[(k + 2) % 3];
		// Sorting the two ends makes the edge equal from both sides, whichever way each triangle
		// runs along it. Coordinate indices are used, so a seam in the normals does not split an
		// edge.
		return std::make_pair(std::min(a, b), std::max(a, b));
	};
	for(int i = 0; i < num; i++) {
		for(int k = 0; k < 3; k++) {
			int first = -1, second = -1;
			for(int j = 0; j < num && second == -1; j++) {
				for(int m = 0; m < 3; m++) {
					if(edge(j, m) != edge(i, k)) continue;
					if(first == -1) first = j;
					else if(j != first) second = j;
				}
			}
			// With three or more triangles on an edge, the third and later ones skip the test and
			// keep their 1.
			if(second == -1 || (first != i && second != i)) continue;
			vec3 na(t[first].plane.x, t[first].plane.y, t[first].plane.z);
			vec3 nb(t[second].plane.x, t[second].plane.y, t[second].plane.z);
			int flag = 0;
			// Nearly parallel normals count as flat and clear the flag. Otherwise one corner of
			// the second triangle more than 1e-6 behind the plane of the first makes the edge
			// convex. A triangle and its turned copy have opposite normals but no corner behind,
			// so they end at 0.
			if(dot(na, nb) < 0.999999f) {
				for(int m = 0; m < 3; m++) if(dot(na, cv[t[second].cv[m]]) + t[first].plane.w < -1e-6f) flag = 1;
			}
			flags[i * 3 + k] = flag;
		}
	}
	return flags;
}

TEST(Mesh, EdgeFlagsOfCrowdedAndSharedEdges) {
	struct Case {
		const char *name;
		std::vector<Mesh::Vertex> v;
		std::vector<int> indices;
	};
	std::vector<Case> cases;
	// fans around one corner, the one with the smallest position: its edges
	// all group together (a group of 12, of 40 and of 100)
	for(int spokes : { 12, 40, 100 }) {
		Case c { "fan", { vertex(-1, 0, 0) }, {} };
		for(int i = 0; i <= spokes; i++) {
			// The angle stops at 3, short of half a turn, so the rim reaches only x = -0.99 and
			// the hub at -1 keeps the smallest position.
			float a = 3.0f * i / spokes;
			c.v.push_back(vertex(cosf(a), sinf(a), 0.3f * sinf(5.0f * a)));
		}
		// The rim has one point more than there are spokes, so i + 1 is still a valid index for
		// the last triangle.
		for(int i = 1; i <= spokes; i++) c.indices.insert(c.indices.end(), { 0, i, i + 1 });
		cases.push_back(c);
	}
	// an edge shared by four triangles, a triangle given twice and one turned over
	cases.push_back({ "shared", { vertex(0, 0, 0), vertex(0, 1, 0), vertex(1, 0, 0), vertex(-1, 0, 0.5f), vertex(0, 0.5f, 1), vertex(0.5f, 0, -1) },
		{ 0, 1, 2, 1, 0, 3, 0, 1, 4, 1, 0, 5, 0, 1, 2, 0, 2, 1 } });
	// a bumpy grid whose triangles come in a scrambled order
	{
		Case c { "scrambled", {}, {} };
		const int n = 12;
		for(int y = 0; y <= n; y++) for(int x = 0; x <= n; x++) c.v.push_back(vertex((float)x, (float)y, sinf(x * 1.7f) * cosf(y * 1.3f)));
		std::vector<std::array<int, 3>> triangles;
		for(int y = 0; y < n; y++) {
			for(int x = 0; x < n; x++) {
				// A row holds n + 1 = 13 vertices: for x = 2 and y = 1, a is 15, b is 16, d is 28
				// and e is 29.
				int a = y * (n + 1) + x, b = a + 1, d = a + n + 1, e = d + 1;
				triangles.push_back({ a, b, e });
				triangles.push_back({ a, e, d });
			}
		}
		// A fixed seed gives the same order on every run, so a failing triangle number can be
		// found again.
		unsigned seed = 7;
		for(size_t i = triangles.size() - 1; i > 0; i--) {
			seed = seed * 1664525u + 1013904223u;
			// A shuffle from the end down. The low bits of such a generator repeat after short
			// periods, so they are shifted out before the remainder is taken.
			std::swap(triangles[i], triangles[(seed >> 8) % (i + 1)]);
		}
		for(const auto &t : triangles) c.indices.insert(c.indices.end(), t.begin(), t.end());
		cases.push_back(c);
	}
	for(const Case &c : cases) {
		MeshProbe mesh;
		mesh.addIndexed(c.name, c.v, c.indices);
		SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(mesh.getNumTriangles(0)) + " triangles");
		ASSERT_GT(mesh.getNumTriangles(0), 0);
		// The reference reads the welded corners and planes of the mesh under test, so the
		// comparison covers the flag rule alone and the triangle numbers match.
		std::vector<int> expected = meshFlags_reference(mesh, 0);
		int folds = 0;
		for(int i = 0; i < mesh.getNumTriangles(0); i++) {
			for(int k = 0; k < 3; k++) {
				EXPECT_EQ(mesh.getTriangles(0)[i].fl[k], expected[i * 3 + k]) << i << " " << k;
				folds += expected[i * 3 + k] == 0;
			}
		}
		// A cleared flag needs a shared edge, so this shows that the case did not consist of open
		// edges alone.
		EXPECT_GT(folds, 0);
	}
}

TEST(Mesh, DegenerateTrianglesDrop) {
	MeshProbe mesh;
	std::vector<Mesh::Vertex> v = { vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0), vertex(1e-7f, 0, 0), vertex(2, 0, 0), vertex(5, 5, 0) };
	// 1: two corners weld together; 2: collinear
	mesh.addIndexed("s", v, { 0, 1, 2, 0, 3, 2, 0, 1, 4, 1, 5, 2 });
	// The first and the last triangle survive in their order. Their vertex indices still point
	// into the given list, which is why index 5 is expected unchanged.
	ASSERT_EQ(mesh.getNumTriangles(0), 2);
	EXPECT_EQ(mesh.getTriangles(0)[0].v[2], 2);
	EXPECT_EQ(mesh.getTriangles(0)[1].v[1], 5);
	// a soup welds and drops the same way through addTriangleSurface
	Mesh soup;
	// The second triple is collinear and drops. The seventh vertex completes no triangle and adds
	// none.
	std::vector<Mesh::Vertex> s = { vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0), vertex(0, 0, 0), vertex(1, 0, 0), vertex(2, 0, 0), vertex(0, 0, 0) };
	soup.addTriangleSurface("soup", s.data(), (int)s.size(), 0);
	EXPECT_EQ(soup.getNumTriangles(0), 1);
}

TEST(Mesh, PackAndCopy) {
	MeshProbe mesh;
	MeshCreateBoxSurface(&mesh, vec3(2, 4, 6));
	std::vector<Mesh::RenderVertex> rv(mesh.getNumVertex(0));
	std::vector<int> indices(mesh.getNumTriangles(0) * 3);
	mesh.pack(0, rv.data(), indices.data(), 100);
	// Only the indices are shifted by the offset; the packed vertices themselves start at element
	// 0 of the buffer.
	for(int i = 0; i < mesh.getNumTriangles(0); i++) for(int k = 0; k < 3; k++) EXPECT_EQ(indices[i * 3 + k], mesh.getTriangles(0)[i].v[k] + 100);
	const Mesh::Vertex &v0 = mesh.getVertex(0)[0];
	EXPECT_EQ(rv[0].xy[0], v0.position.x);
	EXPECT_EQ(rv[0].z.getFloat(), v0.position.z);
	EXPECT_EQ(rv[0].normal[2].getFloat(), v0.normal.z);
	EXPECT_EQ(rv[0].tangent[3].getFloat(), v0.tangent.w);
	EXPECT_EQ(rv[0].texcoord[1].getFloat(), v0.texcoord.y);
	
	mesh.addMeshSurface("copy", &mesh, 0);
	ASSERT_EQ(mesh.getNumSurfaces(), 2);
	EXPECT_EQ(std::string(mesh.getSurfaceName(1)), "copy");
	EXPECT_EQ(mesh.getNumTriangles(1), 12);
	EXPECT_EQ(mesh.getNumVertex(1), 24);
	std::vector<Mesh::Vertex> a(36), b(36);
	// The surface is unrolled into three vertices per triangle, so the buffer needs 36 entries;
	// the return value counts triangles.
	EXPECT_EQ(mesh.getTriangleSurface(a.data(), 0), 12);
	mesh.getTriangleSurface(b.data(), 1);
	// The copy has to keep the order of triangles and corners as well as the positions, since they
	// are compared entry by entry.
	for(int i = 0; i < 36; i++) EXPECT_EQ(MeshVectorCompare(a[i].position, b[i].position), 0);
}

TEST(Mesh, TransformScales) {
	Mesh mesh;
	MeshCreateSphereSurface(&mesh, 1.0f, 6, 8);
	// The scale applies first and the move second. The unit sphere becomes 4 wide around (1, 2,
	// 3), so its lowest z is 3 - 2 = 1.
	mat4 m = translate(1.0f, 2.0f, 3.0f) * scale(2.0f, 2.0f, 2.0f);
	mesh.setTransform(m, 0);
	EXPECT_NEAR(mesh.getBoundBox(0).getMax().x - mesh.getBoundBox(0).getMin().x, 4.0f, 1e-4f);
	EXPECT_NEAR(mesh.getBoundBox().getMin().z, 1.0f, 1e-4f);
	for(int i = 0; i < mesh.getNumVertex(0); i++) {
		const Mesh::Vertex &v = mesh.getVertex(0)[i];
		// Directions pass through the scaling matrix too and must come out at unit length again.
		EXPECT_NEAR(v.normal.length(), 1.0f, 1e-5f);
		EXPECT_NEAR(vec3(v.tangent.x, v.tangent.y, v.tangent.z).length(), 1.0f, 1e-5f);
	}
	for(int i = 0; i < mesh.getNumTriangles(0); i++) {
		const Mesh::Triangle &t = mesh.getTriangles(0)[i];
		vec3 c = mesh.getCoordinateVertex(0)[t.cv[1]];
		// The planes have to follow the moved corners; an offset left from before the move would
		// miss them.
		EXPECT_NEAR(dot(vec3(t.plane.x, t.plane.y, t.plane.z), c) + t.plane.w, 0.0f, 1e-4f);
	}
}

TEST(Mesh, ClearAndReuse) {
	MeshProbe mesh;
	MeshCreateBoxSurface(&mesh, vec3(1, 1, 1));
	// The tree is built by the first intersection query and not when the surface is added, so this
	// call has to precede the node count.
	EXPECT_TRUE(mesh.getIntersection(vec3(0, 0, 5), vec3(0, 0, -5), 0));
	EXPECT_GT(mesh.numTreeNodes(0), 0);
	mesh.clear();
	EXPECT_EQ(mesh.getNumSurfaces(), 0);
	EXPECT_FALSE(mesh.getBoundBox().isValid());
	MeshCreateDodecahedronSurface(&mesh, 1.0f);
	// the reused record starts without a tree
	EXPECT_EQ(mesh.numTreeNodes(0), 0);
	// The query has to build a new tree from the new triangles; nodes kept from the box would
	// refer to the wrong surface.
	EXPECT_TRUE(mesh.getIntersection(vec3(0, 0, 5), vec3(0, 0, -5), 0));
}

} // namespace

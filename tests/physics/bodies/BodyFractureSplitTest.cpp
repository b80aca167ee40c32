// Splitting a fracture body on a unit cube of a dynamic mesh: the clipping of
// hulls and meshes with their caps, the pieces of a slice, a shatter and a
// crack, and the refusals that leave the body whole.

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/LogCapture.h"
#include "objects/ObjectMeshFixture.h"

#include "game/Game.h"
#include "math/Convex.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "mesh/MeshTriangulate.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/bodies/BodyFracture.h"
#include "physics/bodies/BodyFractureSplit.h"
#include "physics/bodies/BodyRigid.h"

using namespace objects_test;
using test_common::logOf;

namespace {

typedef ObjectMeshDynamic::RenderVertex RenderVertex;

float plane_distance(const vec4 &plane,const vec3 &p) {
	return (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w) / vec3(plane.x,plane.y,plane.z).length();
}

// six faces around the origin, each a grid of cells x cells quads; two
// surfaces "a" (the x faces) and "b"
ObjectMeshDynamic *bodyFractureSplitCube(int cells = 1) {
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	for(int axis = 0; axis < 3; axis++) {
		for(int side = 0; side < 2; side++) {
			float s = side ? 0.5f : -0.5f;
			int base = object->getNumVertex();
			for(int j = 0; j <= cells; j++) {
				for(int i = 0; i <= cells; i++) {
					vec3 p;
					p[axis] = s;
					float u = -0.5f + (float)i / cells;
					float v = -0.5f + (float)j / cells;
					p[(axis + 1) % 3] = side ? u : v;
					p[(axis + 2) % 3] = side ? v : u;
					object->addVertex(p);
					vec3 n(0.0f,0.0f,0.0f);
					n[axis] = side ? 1.0f : -1.0f;
					object->addNormal(n);
					object->addTexCoord(vec4(u,v,u,v));
				}
			}
			for(int j = 0; j < cells; j++) {
				for(int i = 0; i < cells; i++) {
					int i0 = base + j * (cells + 1) + i;
					int q[4] = { i0, i0 + 1, i0 + cells + 2, i0 + cells + 1 };
					const int t[6] = { 0, 1, 2, 2, 3, 0 };
					for(int k = 0; k < 6; k++) object->addIndex((unsigned short)q[t[k]]);
				}
			}
		}
		if(axis == 0) object->addSurface("a");
	}
	object->addSurface("b");
	object->updateSurfaces();
	object->updateBounds();
	return object;
}

// a sphere of rings every 180 / (stacks + 1) degrees between two poles, each
// ring of the given segments; one surface "a"
ObjectMeshDynamic *bodyFractureSplitSphere(int segments,int stacks,float radius) {
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	const float pi = 3.14159265358979323846f;
	auto add = [&](const vec3 &n) {
		object->addVertex(n * radius);
		object->addNormal(n);
		object->addTexCoord(vec4(n.x,n.y,n.x,n.y));
	};
	add(vec3(0.0f,0.0f,-1.0f));
	for(int j = 1; j <= stacks; j++) {
		float phi = pi * ((float)j / (stacks + 1) - 0.5f);
		for(int i = 0; i < segments; i++) {
			float theta = 2.0f * pi * i / segments;
			add(vec3(cosf(phi) * cosf(theta),cosf(phi) * sinf(theta),sinf(phi)));
		}
	}
	add(vec3(0.0f,0.0f,1.0f));
	int top = 1 + stacks * segments;
	auto ring = [&](int j,int i) { return (unsigned short)(1 + (j - 1) * segments + i % segments); };
	for(int i = 0; i < segments; i++) {
		for(unsigned short index : { (unsigned short)0, ring(1,i + 1), ring(1,i) }) object->addIndex(index);
		for(unsigned short index : { (unsigned short)top, ring(stacks,i), ring(stacks,i + 1) }) object->addIndex(index);
		for(int j = 1; j < stacks; j++) {
			unsigned short q[4] = { ring(j,i), ring(j,i + 1), ring(j + 1,i + 1), ring(j + 1,i) };
			const int t[6] = { 0, 1, 2, 2, 3, 0 };
			for(int k = 0; k < 6; k++) object->addIndex(q[t[k]]);
		}
	}
	object->addSurface("a");
	object->updateSurfaces();
	object->updateBounds();
	return object;
}

/* A piece and its next cutting plane as written out in hex floats: "plane"
 * a b c d; "surfaces" n, then "surface" name first last (in triangles);
 * "vertices" n, then "v" x y z "n" x y z "t" four "g" four; "indices" n,
 * then one index a line.
 */
ObjectMeshDynamic *bodyFractureSplitRead(const std::string &path,vec4 &plane) {
	FILE *file = fopen(path.c_str(),"r");
	if(file == nullptr) return nullptr;
	ObjectMeshDynamic *object = new ObjectMeshDynamic();
	char word[64];
	std::vector<std::pair<std::string,int>> surfaces;
	std::vector<int> indices;
	auto number = [&]() {
		char text[64] = { 0 };
		if(fscanf(file,"%63s",text) != 1) return 0.0f;
		return strtof(text,nullptr);
	};
	while(fscanf(file,"%63s",word) == 1) {
		std::string w = word;
		if(w == "plane") {
			for(int i = 0; i < 4; i++) plane[i] = number();
		} else if(w == "surface") {
			char name[64] = { 0 };
			int first = 0,last = 0;
			if(fscanf(file,"%63s %d %d",name,&first,&last) != 3) break;
			surfaces.push_back(std::make_pair(std::string(name),last));
		} else if(w == "v") {
			RenderVertex v;
			for(int i = 0; i < 3; i++) v.position[i] = number();
			if(fscanf(file,"%63s",word) != 1) break;
			for(int i = 0; i < 3; i++) v.normal[i] = number();
			if(fscanf(file,"%63s",word) != 1) break;
			for(int i = 0; i < 4; i++) v.texcoord[i] = number();
			if(fscanf(file,"%63s",word) != 1) break;
			for(int i = 0; i < 4; i++) v.tangent[i] = number();
			v.position.w = 0.0f;
			v.normal.w = v.position.z;
			object->getMesh()->addVertexArray(&v,1);
		} else if(w == "indices") {
			int count = 0;
			if(fscanf(file,"%d",&count) != 1) break;
			for(int i = 0; i < count; i++) {
				int index = 0;
				if(fscanf(file,"%d",&index) != 1) break;
				indices.push_back(index);
			}
		} else if(w == "surfaces" || w == "vertices") {
			int count = 0;
			if(fscanf(file,"%d",&count) != 1) break;
		}
	}
	fclose(file);
	size_t next = 0;
	for(const auto &s : surfaces) {
		for(; next < indices.size() && next < (size_t)s.second * 3; next++) object->addIndex((unsigned short)indices[next]);
		object->addSurface(s.first.c_str());
	}
	object->updateSurfaces();
	object->updateBounds();
	return object;
}

// the triangles of a mesh with its vertices welded by position, within the
// millionth by which cap points are welded
struct Welded {
	std::vector<vec3> points;
	std::vector<std::array<int,3>> triangles;
};

Welded weld(const ObjectMeshDynamic *object,int begin,int end) {
	Welded ret;
	auto id = [&](const vec3 &p) {
		for(size_t i = 0; i < ret.points.size(); i++) {
			const vec3 &q = ret.points[i];
			if(fabsf(p.x - q.x) <= 1e-6f && fabsf(p.y - q.y) <= 1e-6f && fabsf(p.z - q.z) <= 1e-6f) return (int)i;
		}
		ret.points.push_back(p);
		return (int)ret.points.size() - 1;
	};
	for(int t = begin; t < end; t++) {
		std::array<int,3> tri;
		for(int k = 0; k < 3; k++) tri[k] = id(object->getVertex(object->getIndex(t * 3 + k)));
		if(tri[0] == tri[1] || tri[1] == tri[2] || tri[2] == tri[0]) continue;
		ret.triangles.push_back(tri);
	}
	return ret;
}

// every edge of a closed, consistently wound mesh is crossed once each way
std::string openEdges(const ObjectMeshDynamic *object) {
	Welded w = weld(object,0,object->getNumIndices() / 3);
	std::map<std::pair<int,int>,int> edges;
	for(const auto &t : w.triangles) {
		for(int k = 0; k < 3; k++) edges[std::make_pair(t[k],t[(k + 1) % 3])]++;
	}
	std::string ret;
	for(const auto &e : edges) {
		auto back = edges.find(std::make_pair(e.first.second,e.first.first));
		int other = (back == edges.end()) ? 0 : back->second;
		if(e.second != 1 || other != 1) {
			ret += std::to_string(e.first.first) + "-" + std::to_string(e.first.second) + " ";
		}
	}
	return ret;
}

// closed though perhaps pinched: every edge is crossed as often each way
std::string unbalancedEdges(const ObjectMeshDynamic *object) {
	Welded w = weld(object,0,object->getNumIndices() / 3);
	std::map<std::pair<int,int>,int> edges;
	for(const auto &t : w.triangles) {
		for(int k = 0; k < 3; k++) {
			int a = t[k];
			int b = t[(k + 1) % 3];
			edges[std::make_pair(std::min(a,b),std::max(a,b))] += (a < b) ? 1 : -1;
		}
	}
	std::string ret;
	for(const auto &e : edges) {
		if(e.second) ret += std::to_string(e.first.first) + "-" + std::to_string(e.first.second) + " ";
	}
	return ret;
}

// the enclosed volume, positive for outward-facing triangles
float meshVolume(const ObjectMeshDynamic *object) {
	double v = 0.0;
	for(int t = 0; t < object->getNumIndices() / 3; t++) {
		const vec3 &a = object->getVertex(object->getIndex(t * 3 + 0));
		const vec3 &b = object->getVertex(object->getIndex(t * 3 + 1));
		const vec3 &c = object->getVertex(object->getIndex(t * 3 + 2));
		v += dot(a,cross(b,c)) / 6.0;
	}
	return (float)v;
}

unsigned int hashPieces(const BodyFracture *body) {
	unsigned int h = 2166136261u;
	auto mix = [&](const void *data,size_t size) {
		const unsigned char *p = (const unsigned char*)data;
		for(size_t i = 0; i < size; i++) h = (h ^ p[i]) * 16777619u;
	};
	for(int i = 0; i < body->getNumChilds(); i++) {
		const ObjectMeshDynamic *o = static_cast<const ObjectMeshDynamic*>(body->getPiece(i));
		for(int v = 0; v < o->getNumVertex(); v++) mix(&o->getVertex(v),12);
		for(int n = 0; n < o->getNumIndices(); n++) {
			unsigned short index = o->getIndex(n);
			mix(&index,2);
		}
		float mass = static_cast<const BodyFracture*>(body->getChild(i))->getMass();
		mix(&mass,4);
	}
	return h;
}

/* Cut points as a slice leaves them: the border of a square (a box's slice)
 * or a circle (a sphere's), each crossing met by the two triangles of its
 * edge, the second copy equal or up to 0.85 millionths off; some
 * crossings in chains whose ends are beyond the weld, some pairs just beyond
 * it. On the plane through point along normal, u and v spanning it; the
 * coordinate across the plane wanders by rounding only. Shuffled.
 */
std::vector<RenderVertex> bodyFractureSplitCutPoints(int square,int count,const vec3 &point,const vec3 &u,const vec3 &v,unsigned int seed) {
	Random random(seed);
	std::vector<RenderVertex> ret;
	auto add = [&](const vec3 &p) {
		RenderVertex r;
		memset((void*)&r,0,sizeof(r));
		r.position = p;
		// crossings round by an ulp or two across the plane
		for(int k = 0; k < 3; k++) {
			for(int n = random.getInt(-2,3); n != 0; n += (n > 0) ? -1 : 1) r.position[k] = nextafterf(r.position[k],(n > 0) ? 1e9f : -1e9f);
		}
		ret.push_back(r);
	};
	for(int i = 0; i < count; i++) {
		float s = 0.0f,t = 0.0f;
		if(square) {
			float a = -0.5f + (float)(i / 4) / (float)(count / 4);
			const float sides[4][2] = { { a, -0.5f }, { 0.5f, a }, { -a, 0.5f }, { -0.5f, -a } };
			s = sides[i % 4][0];
			t = sides[i % 4][1];
		} else {
			s = 0.4f * cosf(6.2831853f * i / count);
			t = 0.4f * sinf(6.2831853f * i / count);
		}
		vec3 p = point + u * s + v * t;
		add(p);
		const vec3 off(4e-7f,-3e-7f,2e-7f);
		switch(i % 5) {
			case 0: add(p); break;
			case 1: add(p + off); break;
			// a chain: its ends 1.4e-6 apart
			case 2: add(p + u * 7e-7f); add(p + u * 1.4e-6f); break;
			// beyond the weld
			case 3: add(p + v * 2e-6f); break;
			// near a corner of the weld's reach, on every side in turn
			default: add(p + vec3((i & 8) ? 8.5e-7f : -8.5e-7f,(i & 16) ? 8.5e-7f : -8.5e-7f,(i & 32) ? 8.5e-7f : -8.5e-7f)); break;
		}
	}
	for(int i = (int)ret.size() - 1; i > 0; i--) std::swap(ret[i],ret[random.getInt(0,i + 1)]);
	return ret;
}

// the weld by its definition: every pair within a millionth joined, a chain
// taken whole as its first point, distinct points in order of first use
int bodyFractureSplitWeldAllPairs(std::vector<RenderVertex> &points,std::vector<int> &remap) {
	int num = (int)points.size();
	std::vector<int> root(num);
	for(int i = 0; i < num; i++) root[i] = i;
	std::function<int(int)> find = [&](int i) { return (root[i] == i) ? i : (root[i] = find(root[i])); };
	for(int i = 0; i < num; i++) {
		for(int j = i + 1; j < num; j++) {
			if(MeshCoordinateVertexCompare(points[i],points[j]) != 0) continue;
			int a = find(i),b = find(j);
			root[std::max(a,b)] = std::min(a,b);
		}
	}
	std::map<int,int> first_use;
	std::vector<RenderVertex> distinct;
	remap.assign(num,-1);
	for(int i = 0; i < num; i++) {
		auto found = first_use.emplace(find(i),(int)distinct.size());
		if(found.second) distinct.push_back(points[found.first->first]);
		remap[i] = found.first->second;
	}
	std::copy(distinct.begin(),distinct.end(),points.begin());
	return (int)distinct.size();
}

class BodyFractureSplitTest : public ObjectMeshFixture {
	protected:
		void SetUp() override {
			ObjectMeshFixture::SetUp();
			engine.game = &game;
			game.setSeed(42);
		}
		void TearDown() override {
			engine.game = nullptr;
			ObjectMeshFixture::TearDown();
		}
		// a breakable unit cube of density 1 with pieces down to 0.001
		BodyFracture *breakable(ObjectMeshDynamic *object) {
			BodyFracture *body = new BodyFracture(object);
			body->setDensity(1.0f);
			body->setThreshold(0.001f);
			return body;
		}
		Game game;
};

} // namespace

TEST(MeshTriangulate,ASquareWithMidpointsIsCoveredOnce) {
	// corners and edge midpoints of a unit square in z = 0, in no loop order
	const float xy[8][2] = { { 0,0 },{ 1,1 },{ 0.5f,0 },{ 1,0 },{ 0,1 },{ 0,0.5f },{ 1,0.5f },{ 0.5f,1 } };
	std::vector<RenderVertex> v(8);
	for(int i = 0; i < 8; i++) v[i].position = vec3(xy[i][0],xy[i][1],0.0f);
	for(const vec3 &normal : { vec3(0,0,1), vec3(0,0,-1) }) {
		MeshTriangulate<RenderVertex> t(8);
		unsigned char used[8] = { 0 };
		t.create_triangle(0,2,v.data(),used,8,normal,vec4(0,0,0,0));
		ASSERT_EQ(t.getNumTriangles(),6);
		float area = 0.0f;
		for(int i = 0; i < t.getNumTriangles(); i++) {
			const int *k = t.getTriangle(i).v;
			vec3 n = cross(v[k[1]].position - v[k[0]].position,v[k[2]].position - v[k[0]].position);
			EXPECT_GT(dot(n,normal),0.0f) << i;
			area += n.length() * 0.5f;
		}
		EXPECT_NEAR(area,1.0f,1e-5f);
		for(int i = 0; i < 8; i++) EXPECT_EQ(used[i],1) << i;
	}
	RenderVertex a,b;
	a.position = vec3(1.0f,2.0f,3.0f);
	const struct { vec3 b; int ret; } cases[] = {
		{ vec3(1.0f,2.0f,3.0f + 5e-7f), 0 },
		{ vec3(1.0f - 1e-5f,5.0f,5.0f), 1 },
		{ vec3(1.0f,2.0f + 1e-5f,0.0f), -1 },
		{ vec3(1.0f,2.0f,2.0f), 1 },
	};
	for(const auto &c : cases) {
		b.position = c.b;
		EXPECT_EQ(MeshCoordinateVertexCompare(a,b),c.ret);
	}
}

TEST(MeshTriangulate,LoopsAreCoveredEdgeForEdge) {
	// points in z = 0; each case a set of directed edges
	const vec3 points[] = {
		vec3(0,0,0), vec3(1,0,0), vec3(1,1,0), vec3(0,1,0),
		vec3(0.5f,0,0), vec3(1,0.5f,0), vec3(0.5f,1,0), vec3(0,0.5f,0),
		// within a hair of corner 1 and of each other
		vec3(1,1e-7f,0), vec3(1 - 1e-7f,0,0),
		vec3(3,0,0), vec3(4,0,0), vec3(3,1,0),
		// within a hair of corner 3
		vec3(1e-7f,1,0),
	};
	const int num_points = sizeof(points) / sizeof(points[0]);
	std::vector<RenderVertex> v(num_points);
	for(int i = 0; i < num_points; i++) v[i].position = points[i];
	const struct { const char *name; std::vector<int> edges; float area; } cases[] = {
		{ "square", { 0,1, 1,2, 2,3, 3,0 }, 1.0f },
		{ "square with midpoints", { 0,4, 4,1, 1,5, 5,2, 2,6, 6,3, 3,7, 7,0 }, 1.0f },
		{ "edges in any order", { 5,2, 3,7, 0,4, 2,6, 7,0, 1,5, 6,3, 4,1 }, 1.0f },
		{ "points a hair apart near a corner", { 0,9, 9,1, 1,8, 8,2, 2,3, 3,0 }, 1.0f },
		{ "an edge and its reverse cancel, a point edge drops", { 0,1, 1,2, 2,0, 2,3, 3,0, 0,2, 4,4 }, 1.0f },
		{ "two loops", { 0,1, 1,2, 2,0, 10,11, 11,12, 12,10 }, 1.0f },
		{ "clockwise", { 0,3, 3,2, 2,1, 1,0 }, -1.0f },
		{ "points on one line", { 0,4, 4,1, 1,0 }, 0.0f },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		MeshTriangulateLoops<RenderVertex> t;
		t.create(v.data(),num_points,c.edges.data(),(int)c.edges.size() / 2,vec3(0,0,1));
		EXPECT_EQ(t.getNumOpenEdges(),0);
		// the triangles' outer edges are the loops' edges left after cancelling
		std::map<std::pair<int,int>,int> edges;
		float area = 0.0f;
		for(int i = 0; i < t.getNumTriangles(); i++) {
			const int *k = t.getTriangle(i).v;
			for(int j = 0; j < 3; j++) {
				auto back = edges.find(std::make_pair(k[(j + 1) % 3],k[j]));
				if(back != edges.end() && --back->second == 0) edges.erase(back);
				else edges[std::make_pair(k[j],k[(j + 1) % 3])]++;
			}
			area += cross(points[k[1]] - points[k[0]],points[k[2]] - points[k[0]]).z * 0.5f;
		}
		std::map<std::pair<int,int>,int> expected;
		for(size_t i = 0; i < c.edges.size(); i += 2) {
			auto e = std::make_pair(c.edges[i],c.edges[i + 1]);
			if(e.first == e.second) continue;
			auto back = expected.find(std::make_pair(e.second,e.first));
			if(back != expected.end() && --back->second == 0) expected.erase(back);
			else expected[e]++;
		}
		EXPECT_EQ(edges,expected);
		EXPECT_NEAR(area,c.area,1e-5f);
	}
	// an open chain closes nothing
	MeshTriangulateLoops<RenderVertex> t;
	const int chain[] = { 0,1, 1,2, 2,3 };
	t.create(v.data(),num_points,chain,3,vec3(0,0,1));
	EXPECT_EQ(t.getNumTriangles(),0);
	EXPECT_EQ(t.getNumOpenEdges(),3);
	// a border broken by a hair, at 9 and 1 (and 13 and 3), is closed across
	// the gap, in whatever order its edges come
	const struct { const char *name; std::vector<int> edges; } broken[] = {
		{ "in order", { 0,9, 1,2, 2,3, 3,0 } },
		{ "walked from the middle", { 2,3, 0,9, 1,2, 3,0 } },
		{ "two gaps", { 0,9, 1,2, 2,13, 3,0 } },
	};
	for(const auto &c : broken) {
		SCOPED_TRACE(c.name);
		t.create(v.data(),num_points,c.edges.data(),(int)c.edges.size() / 2,vec3(0,0,1));
		EXPECT_EQ(t.getNumOpenEdges(),0);
		float area = 0.0f;
		for(int i = 0; i < t.getNumTriangles(); i++) {
			const int *k = t.getTriangle(i).v;
			area += cross(points[k[1]] - points[k[0]],points[k[2]] - points[k[0]]).z * 0.5f;
		}
		EXPECT_NEAR(area,1.0f,1e-5f);
	}
}

TEST_F(BodyFractureSplitTest,ClippedPartsAreClosedAndCappedOutward) {
	ObjectMeshDynamic *object = bodyFractureSplitCube(2);
	BodyFracture *body = breakable(object);
	const vec4 planes[] = {
		vec4(1.0f,0.0f,0.0f,0.1f),
		vec4(0.0f,2.0f,0.0f,-0.4f),
		vec4(0.57735f,0.57735f,0.57735f,0.0f),
		vec4(0.3f,-0.2f,0.9f,0.05f),
		// through a row of the grid's vertices: they count as negative
		vec4(1.0f,0.0f,0.0f,0.0f),
	};
	for(const vec4 &plane : planes) {
		SCOPED_TRACE(testing::Message() << plane.x << " " << plane.y << " " << plane.z << " " << plane.w);
		ObjectMeshDynamic positive,negative;
		ASSERT_EQ(body->clip_object(object,plane,&positive,&negative),1);
		Convex hull,hull_positive,hull_negative;
		vec3 corners[8];
		for(int i = 0; i < 8; i++) corners[i] = vec3((i & 1) ? 0.5f : -0.5f,(i & 2) ? 0.5f : -0.5f,(i & 4) ? 0.5f : -0.5f);
		ASSERT_EQ(hull.create(corners,8,0.01f),1);
		body->clip_convex(hull,plane,&hull_positive,&hull_negative);
		EXPECT_NEAR(hull_positive.getVolume() + hull_negative.getVolume(),1.0,1e-4);
		vec3 n = vec3(plane.x,plane.y,plane.z);
		n.normalize();
		const ObjectMeshDynamic *outputs[2] = { &positive, &negative };
		const Convex *hulls[2] = { &hull_positive, &hull_negative };
		for(int k = 0; k < 2; k++) {
			const ObjectMeshDynamic *o = outputs[k];
			// the surfaces of the source, the cap joining the last one
			ASSERT_EQ(o->getNumSurfaces(),2);
			EXPECT_STREQ(o->getSurfaceName(0),"a");
			EXPECT_STREQ(o->getSurfaceName(1),"b");
			EXPECT_EQ(openEdges(o),"") << k;
			EXPECT_NEAR(meshVolume(o),hulls[k]->getVolume(),1e-4) << k;
			// cap vertices carry the outward normal of their part
			vec3 outward = (k == 0) ? -n : n;
			int cap_vertices = 0;
			for(int i = 0; i < o->getNumVertex(); i++) {
				if(fabsf(plane_distance(plane,o->getVertex(i))) > 1e-5f) continue;
				if(dot(o->getNormal(i),outward) < 0.999f) continue;
				cap_vertices++;
			}
			EXPECT_GE(cap_vertices,3) << k;
			for(int t = 0; t < o->getNumIndices() / 3; t++) {
				const vec3 &a = o->getVertex(o->getIndex(t * 3 + 0));
				const vec3 &b = o->getVertex(o->getIndex(t * 3 + 1));
				const vec3 &c = o->getVertex(o->getIndex(t * 3 + 2));
				if(fabsf(plane_distance(plane,a)) > 1e-5f || fabsf(plane_distance(plane,b)) > 1e-5f || fabsf(plane_distance(plane,c)) > 1e-5f) continue;
				vec3 face = cross(b - a,c - a);
				if(face.length2() < 1e-12f) continue;
				if(o->getNormal(o->getIndex(t * 3)) == vec3(outward)) { EXPECT_GT(dot(face,outward),0.0f) << k << " " << t; }
			}
		}
	}
	delete object;
}

TEST_F(BodyFractureSplitTest,CutPointsWeldAndTheCapTakesItsOwnSurface) {
	ObjectMeshDynamic *object = bodyFractureSplitCube();
	BodyFracture *body = breakable(object);
	// a material of the body that the source's last surface lacks
	body->setMaterial("stone");
	ObjectMeshDynamic positive;
	logOf([&] { EXPECT_EQ(body->clip_object(object,vec4(0.0f,0.0f,1.0f,-0.25f),&positive,nullptr),1); });
	ASSERT_EQ(positive.getNumSurfaces(),3);
	EXPECT_STREQ(positive.getSurfaceName(2),"crack");
	// a square cut: its corners and the diagonals' crossings weld to eight points
	EXPECT_EQ(positive.getNumTriangles(2),6);
	for(int t = positive.getSurfaceBegin(2); t < positive.getSurfaceEnd(2); t++) {
		for(int k = 0; k < 3; k++) {
			int i = positive.getIndex(t * 3 + k);
			EXPECT_EQ(positive.getNormal(i),vec3(0.0f,0.0f,-1.0f));
			const vec3 &p = positive.getVertex(i);
			EXPECT_EQ(positive.getTexCoord(i).z,positive.getTexCoord(i).x);
			EXPECT_NEAR(p.z,0.25f,1e-6f);
		}
	}
	EXPECT_EQ(openEdges(&positive),"");
	delete object;
}

TEST_F(BodyFractureSplitTest,CutPointsWithinAMillionthWeldIntoOneCapVertex) {
	// the cube with every triangle on vertices of its own, and one corner
	// of one triangle moved 4e-7 along x: the two crossings of that face's
	// diagonal differ by less than 1e-6, not by nothing
	std::unique_ptr<ObjectMeshDynamic> whole(bodyFractureSplitCube());
	std::unique_ptr<ObjectMeshDynamic> object(new ObjectMeshDynamic());
	int moved = -1;
	for(int s = 0; s < whole->getNumSurfaces(); s++) {
		for(int t = whole->getSurfaceBegin(s); t < whole->getSurfaceEnd(s); t++) {
			for(int k = 0; k < 3; k++) {
				int i = whole->getIndex(t * 3 + k);
				vec3 p = whole->getVertex(i);
				// the second triangle of the first face, its corner at the top
				if(moved < 0 && t == 1 && p.z > 0.0f) {
					p.x += 4e-7f;
					moved = object->getNumVertex();
				}
				object->addVertex(p);
				object->addNormal(whole->getNormal(i));
				object->addTexCoord(whole->getTexCoord(i));
				object->addIndex((unsigned short)(object->getNumVertex() - 1));
			}
		}
		object->addSurface(whole->getSurfaceName(s));
	}
	object->updateSurfaces();
	object->updateBounds();
	ASSERT_GE(moved,0);
	BodyFracture *body = breakable(object.get());
	body->setMaterial("stone");
	ObjectMeshDynamic positive;
	logOf([&] { EXPECT_EQ(body->clip_object(object.get(),vec4(0.0f,0.0f,1.0f,-0.25f),&positive,nullptr),1); });
	ASSERT_EQ(positive.getNumSurfaces(),3);
	EXPECT_STREQ(positive.getSurfaceName(2),"crack");
	// eight cap points, as on the exact cube: the near pair is one of them,
	// so the border closes and the cap covers the square
	std::map<int,int> used;
	for(int t = positive.getSurfaceBegin(2); t < positive.getSurfaceEnd(2); t++) {
		for(int k = 0; k < 3; k++) used[positive.getIndex(t * 3 + k)]++;
	}
	EXPECT_EQ(used.size(),8u);
	EXPECT_EQ(positive.getNumTriangles(2),6);
	float area = 0.0f;
	for(int t = positive.getSurfaceBegin(2); t < positive.getSurfaceEnd(2); t++) {
		const vec3 &a = positive.getVertex(positive.getIndex(t * 3 + 0));
		const vec3 &b = positive.getVertex(positive.getIndex(t * 3 + 1));
		const vec3 &c = positive.getVertex(positive.getIndex(t * 3 + 2));
		area += cross(b - a,c - a).length() * 0.5f;
	}
	EXPECT_NEAR(area,1.0f,1e-4f);
}

TEST_F(BodyFractureSplitTest,ASliceThroughTheMiddleMakesTwoHalvesAtRest) {
	const struct { mat4 transform; vec3 point; vec3 normal; } cases[] = {
		{ mat4_identity, vec3(0.0f,0.0f,0.0f), vec3(1.0f,0.0f,0.0f) },
		// placed and turned: the world plane is taken into the local frame
		{ translate(vec3(5.0f,-2.0f,1.0f)) * rotate(vec3(0.0f,0.0f,1.0f),90.0f), vec3(5.0f,-2.0f,1.0f), vec3(0.0f,1.0f,0.0f) },
		{ mat4_identity, vec3(0.0f,0.0f,0.0f), vec3(0.0f,0.0f,3.0f) },
	};
	for(const auto &c : cases) {
		ObjectMeshDynamic *object = bodyFractureSplitCube();
		object->setWorldTransform(c.transform);
		BodyFracture *body = breakable(object);
		body->getBodyRigid()->setLinearVelocity(vec3(3.0f,0.0f,0.0f));
		body->getBodyRigid()->setAngularVelocity(vec3(0.0f,1.0f,0.0f));
		ASSERT_EQ(body->createSlicePieces(c.point,c.normal),1);
		EXPECT_EQ(body->isBroken(),1);
		ASSERT_EQ(body->getNumChilds(),2);
		for(int i = 0; i < 2; i++) {
			BodyFracture *piece = static_cast<BodyFracture*>(body->getChild(i));
			EXPECT_EQ(piece->getType(),Body::BODY_FRACTURE);
			EXPECT_EQ(piece->getParent(),body);
			EXPECT_EQ(piece->isBroken(),0);
			EXPECT_NEAR(piece->getMass(),0.5f,1e-3f) << i;
			EXPECT_EQ(piece->getBodyRigid()->getLinearVelocity(),vec3_zero);
			EXPECT_EQ(piece->getBodyRigid()->getAngularVelocity(),vec3_zero);
			EXPECT_EQ(piece->getThreshold(),0.001f);
			const Object *o = body->getPiece(i);
			EXPECT_EQ(o->getBody(),piece);
			EXPECT_TRUE(compare(o->getWorldTransform(),c.transform,1e-5f));
			EXPECT_EQ(openEdges(static_cast<const ObjectMeshDynamic*>(o)),"") << i;
		}
		for(int i = 0; i < object->getNumSurfaces(); i++) EXPECT_EQ(object->isEnabled(i),0);
		// pieces split again
		BodyFracture *piece = static_cast<BodyFracture*>(body->getChild(0));
		const BoundBox &box = body->getPiece(0)->getWorldBoundBox();
		vec3 centre = (box.getMin() + box.getMax()) * 0.5f;
		EXPECT_EQ(piece->createSlicePieces(centre,vec3(0.0f,0.0f,1.0f)),1);
		EXPECT_EQ(piece->getNumChilds(),2);
		// mended, the body drops its pieces
		body->setBroken(0);
		EXPECT_EQ(body->getNumChilds(),0);
		delete object;
	}
}

TEST_F(BodyFractureSplitTest,RefusedSplitsLeaveTheBodyWhole) {
	struct Case {
		const char *name;
		std::function<void(BodyFracture*)> prepare;
		std::function<int(BodyFracture*)> split;
	};
	const Case cases[] = {
		{ "shatter of 1", [](BodyFracture*) { }, [](BodyFracture *b) { return b->createShatterPieces(1); } },
		{ "shatter of a broken body", [](BodyFracture *b) { b->setBroken(1); }, [](BodyFracture *b) { return b->createShatterPieces(8); } },
		{ "volume below the threshold", [](BodyFracture *b) { b->setThreshold(2.0f); }, [](BodyFracture *b) { return b->createShatterPieces(8); } },
		{ "pieces below the threshold", [](BodyFracture *b) { b->setThreshold(0.5f); }, [](BodyFracture *b) { return b->createShatterPieces(8); } },
		{ "crack of 2 cuts", [](BodyFracture*) { }, [](BodyFracture *b) { return b->createCrackPieces(vec3_zero,vec3(0,0,1),2,2,0.1f); } },
		{ "slice cutting off too little", [](BodyFracture *b) { b->setThreshold(0.2f); }, [](BodyFracture *b) { return b->createSlicePieces(vec3(0.45f,0,0),vec3(1,0,0)); } },
		{ "slice beside the body", [](BodyFracture*) { }, [](BodyFracture *b) { return b->createSlicePieces(vec3(2,0,0),vec3(1,0,0)); } },
		{ "slice without a normal", [](BodyFracture *b) { b->setThreshold(0.0f); }, [](BodyFracture *b) { return b->createSlicePieces(vec3_zero,vec3_zero); } },
		{ "slice of a broken body", [](BodyFracture *b) { b->setBroken(1); }, [](BodyFracture *b) { return b->createSlicePieces(vec3_zero,vec3(1,0,0)); } },
		// the piece count is stored in 16 bits
		{ "shatter past 32767 pieces", [](BodyFracture *b) { b->setThreshold(0.0f); }, [](BodyFracture *b) { return b->createShatterPieces(32768); } },
		{ "crack past 32767 pieces", [](BodyFracture *b) { b->setThreshold(0.0f); }, [](BodyFracture *b) { return b->createCrackPieces(vec3_zero,vec3(0,0,1),4096,7,0.1f); } },
		{ "crack with rings overflowing int", [](BodyFracture *b) { b->setThreshold(0.0f); }, [](BodyFracture *b) { return b->createCrackPieces(vec3_zero,vec3(0,0,1),1 << 20,1 << 20,0.1f); } },
		{ "crack without a normal", [](BodyFracture *b) { b->setThreshold(0.0f); }, [](BodyFracture *b) { return b->createCrackPieces(vec3_zero,vec3_zero,4,2,0.1f); } },
		// shatter and crack draw from the game's generator
		{ "shatter without the game", [](BodyFracture *b) { b->setThreshold(0.0f); }, [](BodyFracture *b) { Game *g = engine.game; engine.game = nullptr; int ret = b->createShatterPieces(8); engine.game = g; return ret; } },
		{ "crack without the game", [](BodyFracture *b) { b->setThreshold(0.0f); }, [](BodyFracture *b) { Game *g = engine.game; engine.game = nullptr; int ret = b->createCrackPieces(vec3_zero,vec3(0,0,1),4,2,0.1f); engine.game = g; return ret; } },
	};
	for(const Case &c : cases) {
		ObjectMeshDynamic *object = bodyFractureSplitCube();
		BodyFracture *body = breakable(object);
		c.prepare(body);
		int broken = body->isBroken();
		EXPECT_EQ(c.split(body),0) << c.name;
		EXPECT_EQ(body->isBroken(),broken) << c.name;
		EXPECT_EQ(body->getNumChilds(),0) << c.name;
		delete object;
	}
	// a flat mesh has a hull without volume: a shatter cell of size 0 would
	// never end its seed loop
	ObjectMeshDynamic *flat = new ObjectMeshDynamic();
	flat->addQuads(1);
	for(const vec3 &p : { vec3(0,0,0), vec3(1,0,0), vec3(1,1,0), vec3(0,1,0) }) flat->addVertex(p);
	flat->updateBounds();
	BodyFracture *sheet = new BodyFracture(flat);
	sheet->setThreshold(0.0f);
	EXPECT_EQ(sheet->getShapeConvex()->getVolume(),0.0f);
	EXPECT_EQ(sheet->createShatterPieces(8),0);
	EXPECT_EQ(sheet->createSlicePieces(vec3(0.5f,0,0),vec3(1,0,0)),0);
	EXPECT_EQ(sheet->createCrackPieces(vec3(0.5f,0.5f,0),vec3(0,0,1),4,2,0.1f),0);
	EXPECT_EQ(sheet->getNumChilds(),0);
	delete flat;
	// without an object
	BodyFracture *lone = new BodyFracture();
	EXPECT_EQ(lone->createShatterPieces(8),0);
	EXPECT_EQ(lone->createSlicePieces(vec3_zero,vec3(1,0,0)),0);
	EXPECT_EQ(lone->createCrackPieces(vec3_zero,vec3(0,0,1),4,2,0.1f),0);
	delete lone;
	EXPECT_EQ(Node::getNumInstances(),0);
}

TEST_F(BodyFractureSplitTest,PiecesBeyondSixteenBitIndicesAreRefused) {
	// 6 x 64 x 64 quads share 25350 vertices; one side of a slice unshares
	// them into more than 65536
	ObjectMeshDynamic *object = bodyFractureSplitCube(64);
	BodyFracture *body = breakable(object);
	EXPECT_EQ(body->createSlicePieces(vec3(0.0f,0.0f,-0.45f),vec3(0.0f,0.0f,1.0f)),0);
	EXPECT_EQ(body->isBroken(),0);
	EXPECT_EQ(body->getNumChilds(),0);
	delete object;
}

TEST_F(BodyFractureSplitTest,ShattersRepeatFromTheGameSeed) {
	unsigned int hashes[2];
	for(int run = 0; run < 2; run++) {
		game.setSeed(1234);
		ObjectMeshDynamic *object = bodyFractureSplitCube();
		BodyFracture *body = breakable(object);
		ASSERT_EQ(body->createShatterPieces(8),1);
		int num = body->getNumChilds();
		EXPECT_GE(num,2);
		EXPECT_LE(num,8);
		float mass = 0.0f;
		for(int i = 0; i < num; i++) {
			BodyFracture *piece = static_cast<BodyFracture*>(body->getChild(i));
			mass += piece->getMass();
			EXPECT_GT(piece->getMass(),0.001f);
			EXPECT_EQ(openEdges(static_cast<const ObjectMeshDynamic*>(body->getPiece(i))),"") << i;
		}
		// cells below the threshold are lost, never more than the whole
		EXPECT_LE(mass,1.0f + 1e-3f);
		EXPECT_GT(mass,0.5f);
		hashes[run] = hashPieces(body);
		delete object;
	}
	EXPECT_EQ(hashes[0],hashes[1]);
	// another seed lays out other cells
	game.setSeed(99);
	ObjectMeshDynamic *object = bodyFractureSplitCube();
	BodyFracture *body = breakable(object);
	ASSERT_EQ(body->createShatterPieces(8),1);
	EXPECT_NE(hashPieces(body),hashes[0]);
	delete object;
}

TEST_F(BodyFractureSplitTest,CracksCutSectorsAndRings) {
	const struct { int cuts; int rings; float step; int cells; vec3 point; vec3 normal; unsigned int seed; int min_pieces; int max_pieces; } cases[] = {
		// rings far outside: one centre piece per sector
		{ 4, 3, 10.0f, 1, vec3(0.1f,0.0f,0.0f), vec3(0,0,1), 42, 4, 4 },
		{ 5, 0, 0.1f, 1, vec3(0.1f,0.0f,0.0f), vec3(0,0,1), 42, 5, 5 },
		{ 4, 3, 0.15f, 1, vec3(0.1f,0.0f,0.0f), vec3(0,0,1), 42, 5, 16 },
		// rings crossing the sector cuts near the corners of the cube's grid
		{ 6, 4, 0.12f, 2, vec3(0.0f,0.0f,0.0f), vec3(0,0,1), 7, 6, 30 },
		{ 8, 3, 0.2f, 3, vec3(0.05f,-0.1f,0.2f), vec3(1,2,3), 1234, 8, 32 },
		{ 5, 5, 0.1f, 2, vec3(0.25f,0.25f,0.0f), vec3(0,1,1), 99, 5, 30 },
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.cuts << " cuts, " << c.rings << " rings of " << c.step);
		game.setSeed(c.seed);
		ObjectMeshDynamic *object = bodyFractureSplitCube(c.cells);
		BodyFracture *body = breakable(object);
		ASSERT_EQ(body->createCrackPieces(c.point,c.normal,c.cuts,c.rings,c.step),1);
		int num = body->getNumChilds();
		EXPECT_GE(num,c.min_pieces);
		EXPECT_LE(num,c.max_pieces);
		// sectors and rings part the body without loss; each mesh is closed
		// and encloses its hull, its caps facing out
		float mass = 0.0f;
		for(int i = 0; i < num; i++) {
			BodyFracture *piece = static_cast<BodyFracture*>(body->getChild(i));
			const ObjectMeshDynamic *mesh = static_cast<const ObjectMeshDynamic*>(body->getPiece(i));
			mass += piece->getMass();
			EXPECT_EQ(openEdges(mesh),"") << i;
			EXPECT_NEAR(meshVolume(mesh),piece->getShapeConvex()->getVolume(),1e-3f) << i;
		}
		EXPECT_NEAR(mass,1.0f,2e-3f);
		delete object;
	}
}

TEST_F(BodyFractureSplitTest,CracksOfManyLayoutsCloseEveryPiece) {
	// points, normals, cuts and rings drawn at random over cubes of 1 to 3
	// cells a face: the pieces' meshes are closed and fill the cube
	Random random(5);
	for(int run = 0; run < 48; run++) {
		game.setSeed(1000 + run);
		int cells = 1 + run % 3;
		vec3 point(random.getFloat(-0.3f,0.3f),random.getFloat(-0.3f,0.3f),random.getFloat(-0.3f,0.3f));
		vec3 normal(random.getFloat(-1.0f,1.0f),random.getFloat(-1.0f,1.0f),random.getFloat(-1.0f,1.0f));
		int cuts = 3 + run % 8;
		int rings = run % 6;
		float step = random.getFloat(0.03f,0.3f);
		SCOPED_TRACE(testing::Message() << "run " << run);
		ObjectMeshDynamic *object = bodyFractureSplitCube(cells);
		BodyFracture *body = breakable(object);
		body->setThreshold(0.0001f);
		if(body->createCrackPieces(point,normal,cuts,rings,step) == 0) {
			delete object;
			continue;
		}
		float volume = 0.0f;
		for(int i = 0; i < body->getNumChilds(); i++) {
			const ObjectMeshDynamic *mesh = static_cast<const ObjectMeshDynamic*>(body->getPiece(i));
			EXPECT_EQ(unbalancedEdges(mesh),"") << i;
			volume += meshVolume(mesh);
		}
		EXPECT_NEAR(volume,1.0f,1e-4f);
		delete object;
	}
}

TEST_F(BodyFractureSplitTest,ShattersOfACoarseSphereAtErrorZeroKeepItsVolume) {
	// a sphere of 14 segments and radius 199 at error 0: every cell's hull
	// is built, and the pieces hold the body's volume
	for(unsigned int seed : { 1131u, 7u, 2024u }) {
		SCOPED_TRACE(testing::Message() << "seed " << seed);
		game.setSeed(seed);
		std::unique_ptr<ObjectMeshDynamic> object(bodyFractureSplitSphere(14,8,199.0f));
		BodyFracture *body = breakable(object.get());
		body->setError(0.0f);
		body->setThreshold(3.83f);
		double volume = body->getShapeConvex()->getVolume();
		ASSERT_GT(volume,3e7);
		std::string log = logOf([&] { EXPECT_EQ(body->createShatterPieces(20),1); });
		EXPECT_EQ(log,"");
		double sum = 0.0;
		for(int i = 0; i < body->getNumChilds(); i++) sum += static_cast<BodyFracture*>(body->getChild(i))->getShapeConvex()->getVolume();
		EXPECT_NEAR(sum,volume,volume * 1e-4) << body->getNumChilds() << " pieces";
	}
}

TEST_F(BodyFractureSplitTest,ClippedHullsThatCannotBeBuiltAreReported) {
	// 1002 points on a unit sphere, all hull vertices; a plane near the
	// bottom leaves more above it than a hull may take in
	std::vector<dvec3> points;
	const double golden = 3.14159265358979323846 * (3.0 - sqrt(5.0));
	for(int i = 0; i < 1002; i++) {
		double z = 1.0 - (i + 0.5) * 2.0 / 1002;
		double r = sqrt(1.0 - z * z);
		points.push_back(dvec3(r * cos(golden * i),r * sin(golden * i),z));
	}
	Convex sphere;
	ASSERT_EQ(sphere.create(points.data(),(int)points.size(),0.0f),1);
	ASSERT_EQ(sphere.getNumVertex(),1002);
	ObjectMeshDynamic *object = bodyFractureSplitCube();
	BodyFracture *body = breakable(object);
	body->setError(0.0f);
	Convex positive,negative;
	int ret = -1;
	std::string log = logOf([&] { ret = body->clip_convex(sphere,vec4(0.0f,0.0f,1.0f,0.95f),&positive,&negative); });
	EXPECT_EQ(ret,0);
	EXPECT_NE(log,"");
	EXPECT_EQ(positive.getVolume(),0.0);
	EXPECT_GT(negative.getVolume(),0.0);
	// a part with no points is empty, not refused
	EXPECT_EQ(body->clip_convex(sphere,vec4(0.0f,0.0f,1.0f,-2.0f),&positive,&negative),1);
	EXPECT_EQ(positive.getVolume(),0.0);
	EXPECT_NEAR(negative.getVolume(),sphere.getVolume(),1e-9);
	delete object;
}

TEST_F(BodyFractureSplitTest,CapsCloseWhereCutPointsLieJustApart) {
	// a closed piece of a shatter and its next plane: two of the cut points
	// lie 1.6e-6 apart, just beyond the weld
	vec4 plane;
	std::unique_ptr<ObjectMeshDynamic> object(bodyFractureSplitRead(std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/physics/data/fracture_cut_cap_near_points.txt",plane));
	ASSERT_TRUE(object != nullptr);
	ASSERT_EQ(object->getNumIndices(),603);
	ASSERT_EQ(openEdges(object.get()),"");
	BodyFracture *body = breakable(object.get());
	ObjectMeshDynamic positive,negative;
	ASSERT_EQ(body->clip_object(object.get(),plane,&positive,&negative),1);
	EXPECT_EQ(openEdges(&positive),"");
	EXPECT_EQ(openEdges(&negative),"");
	EXPECT_NEAR(meshVolume(&positive) + meshVolume(&negative),meshVolume(object.get()),1e-6f);
}

TEST_F(BodyFractureSplitTest,ShatteredUnitCubeAtErrorZeroIsClosedAndWhole) {
	// thirty cells of a unit cube at error 0: every piece's cut faces are
	// capped, so the pieces' meshes hold the cube
	game.setSeed(4);
	std::unique_ptr<ObjectMeshDynamic> object(bodyFractureSplitCube());
	BodyFracture *body = breakable(object.get());
	body->setError(0.0f);
	body->setThreshold(1e-7f);
	ASSERT_EQ(body->createShatterPieces(30),1);
	EXPECT_GE(body->getNumChilds(),20);
	double volume = 0.0;
	for(int i = 0; i < body->getNumChilds(); i++) {
		const ObjectMeshDynamic *mesh = static_cast<const ObjectMeshDynamic*>(body->getPiece(i));
		EXPECT_EQ(openEdges(mesh),"") << i;
		double hull = static_cast<BodyFracture*>(body->getChild(i))->getShapeConvex()->getVolume();
		EXPECT_NEAR(meshVolume(mesh),hull,1e-5) << i;
		volume += meshVolume(mesh);
	}
	EXPECT_NEAR(volume,1.0,1e-5);
}

TEST_F(BodyFractureSplitTest,SplitsOfConvexBodiesAtAllSizesAreClosedAndWhole) {
	// cubes and coarse spheres from 0.008 to 537 across, shattered or
	// cracked at the default error: every piece is closed and the pieces'
	// meshes hold the body's
	Random random(165);
	for(int run = 0; run < 32; run++) {
		float size = 0.008f * powf(537.0f / 0.008f,random.getFloat(0.0f,1.0f));
		int sphere = run % 2;
		int crack = (run % 4) >= 2;
		SCOPED_TRACE(testing::Message() << "run " << run << ", size " << size << (sphere ? ", sphere" : ", cube") << (crack ? ", crack" : ", shatter"));
		game.setSeed(3000 + run);
		std::unique_ptr<ObjectMeshDynamic> object(sphere ? bodyFractureSplitSphere(6 + run % 9,3 + run % 6,0.5f) : bodyFractureSplitCube(1 + run % 3));
		for(int i = 0; i < object->getNumVertex(); i++) object->setVertex(i,object->getVertex(i) * size);
		object->updateBounds();
		double whole = meshVolume(object.get());
		BodyFracture *body = breakable(object.get());
		body->setThreshold(0.0f);
		int ret = 0;
		if(crack) {
			vec3 point = vec3(random.getFloat(-0.2f,0.2f),random.getFloat(-0.2f,0.2f),random.getFloat(-0.2f,0.2f)) * size;
			vec3 normal(random.getFloat(-1.0f,1.0f),random.getFloat(-1.0f,1.0f),random.getFloat(-1.0f,1.0f));
			ret = body->createCrackPieces(point,normal,3 + run % 6,run % 4,size * random.getFloat(0.05f,0.3f));
		} else {
			ret = body->createShatterPieces(4 + run % 25);
		}
		ASSERT_EQ(ret,1);
		double volume = 0.0;
		for(int i = 0; i < body->getNumChilds(); i++) {
			const ObjectMeshDynamic *mesh = static_cast<const ObjectMeshDynamic*>(body->getPiece(i));
			EXPECT_EQ(openEdges(mesh),"") << i;
			volume += meshVolume(mesh);
		}
		EXPECT_NEAR(volume,whole,whole * 1e-4);
	}
}

TEST(BodyFractureSplit,CutPointsWeldInNearLinearWorkOnAnyPlane) {
	// a cut across an axis leaves every point with the same coordinate
	// along it, and a box's slice whole sides with one along another: the
	// weld's scan must still stop near each point, and weld as all pairs do
	const float r = 0.70710678f;
	const struct { const char *name; vec3 normal,u,v; } planes[] = {
		{ "x = c", vec3(1.0f,0.0f,0.0f), vec3(0.0f,1.0f,0.0f), vec3(0.0f,0.0f,1.0f) },
		{ "y = c", vec3(0.0f,-1.0f,0.0f), vec3(0.0f,0.0f,1.0f), vec3(1.0f,0.0f,0.0f) },
		{ "z = c", vec3(0.0f,0.0f,1.0f), vec3(1.0f,0.0f,0.0f), vec3(0.0f,1.0f,0.0f) },
		{ "diagonal", vec3(0.0f,r,r), vec3(1.0f,0.0f,0.0f), vec3(0.0f,r,-r) },
	};
	for(const auto &plane : planes) {
		for(int square = 0; square < 2; square++) {
			SCOPED_TRACE(testing::Message() << plane.name << (square ? ", square" : ", circle"));
			std::vector<RenderVertex> points = bodyFractureSplitCutPoints(square,800,plane.normal * 0.1f,plane.u,plane.v,77 + square);
			std::vector<RenderVertex> expected = points;
			std::vector<int> expected_remap;
			int expected_num = bodyFractureSplitWeldAllPairs(expected,expected_remap);
			int num = (int)points.size();
			std::vector<int> remap(num,-1);
			long long comparisons = -1;
			int welded = BodyFractureWeldCutPoints(points.data(),num,remap.data(),plane.normal,&comparisons);
			EXPECT_LT(comparisons,20LL * num);
			ASSERT_EQ(welded,expected_num);
			EXPECT_LT(welded,num * 3 / 4);
			EXPECT_EQ(remap,expected_remap);
			for(int i = 0; i < welded; i++) ASSERT_EQ(points[i].position,expected[i].position) << i;
		}
	}
	// nothing to weld
	long long comparisons = -1;
	EXPECT_EQ(BodyFractureWeldCutPoints(nullptr,0,nullptr,vec3(1.0f,0.0f,0.0f),&comparisons),0);
	EXPECT_EQ(comparisons,0);
}

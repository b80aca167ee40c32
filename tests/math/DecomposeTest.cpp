#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "math/Decompose.h"

namespace {

typedef std::vector<vec3> Mesh;

// the twelve outward triangles of an axis-aligned box
void add_box(Mesh &mesh,const vec3 &lo,const vec3 &hi) {
	vec3 c[8];
	for(int i = 0; i < 8; i++) c[i] = vec3((i & 1) ? hi.x : lo.x,(i & 2) ? hi.y : lo.y,(i & 4) ? hi.z : lo.z);
	const int quads[6][4] = {
		{ 0, 2, 3, 1 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 }, { 2, 6, 7, 3 }, { 0, 4, 6, 2 }, { 1, 3, 7, 5 },
	};
	for(const auto &q : quads) {
		mesh.push_back(c[q[0]]); mesh.push_back(c[q[1]]); mesh.push_back(c[q[2]]);
		mesh.push_back(c[q[0]]); mesh.push_back(c[q[2]]); mesh.push_back(c[q[3]]);
	}
}

void add_quad(Mesh &mesh,const vec3 &a,const vec3 &b,const vec3 &c,const vec3 &d) {
	mesh.push_back(a); mesh.push_back(b); mesh.push_back(c);
	mesh.push_back(a); mesh.push_back(c); mesh.push_back(d);
}

/* A closed L-shaped prism: the square [-2, 2] x [-2, 2] less its corner
 * [0, 2] x [0, 2], from z = -1 to 1; volume 24.
 */
Mesh l_shape() {
	const vec2 outline[6] = { vec2(-2.0f,-2.0f), vec2(2.0f,-2.0f), vec2(2.0f,0.0f), vec2(0.0f,0.0f), vec2(0.0f,2.0f), vec2(-2.0f,2.0f) };
	Mesh mesh;
	for(int i = 0; i < 6; i++) {
		const vec2 &a = outline[i];
		const vec2 &b = outline[(i + 1) % 6];
		add_quad(mesh,vec3(a,-1.0f),vec3(b,-1.0f),vec3(b,1.0f),vec3(a,1.0f));
	}
	// caps as three rectangles each
	const float rects[3][4] = { { -2.0f, -2.0f, 0.0f, 0.0f }, { 0.0f, -2.0f, 2.0f, 0.0f }, { -2.0f, 0.0f, 0.0f, 2.0f } };
	for(const auto &r : rects) {
		add_quad(mesh,vec3(r[0],r[1],1.0f),vec3(r[2],r[1],1.0f),vec3(r[2],r[3],1.0f),vec3(r[0],r[3],1.0f));
		add_quad(mesh,vec3(r[0],r[1],-1.0f),vec3(r[0],r[3],-1.0f),vec3(r[2],r[3],-1.0f),vec3(r[2],r[1],-1.0f));
	}
	return mesh;
}

double total_volume(const Decompose &d) {
	double sum = 0.0;
	for(int i = 0; i < d.getNumConvexes(); i++) sum += d.getConvex(i)->getVolume();
	return sum;
}

// every vertex of every convex within the box
bool within(const Decompose &d,const vec3 &lo,const vec3 &hi) {
	for(int i = 0; i < d.getNumConvexes(); i++) {
		const Convex *c = d.getConvex(i);
		for(int k = 0; k < c->getNumVertex(); k++) {
			const dvec3 &v = c->getVertex(k);
			if(v.x < lo.x - 1e-5 || v.y < lo.y - 1e-5 || v.z < lo.z - 1e-5) return false;
			if(v.x > hi.x + 1e-5 || v.y > hi.y + 1e-5 || v.z > hi.z + 1e-5) return false;
		}
	}
	return true;
}

struct CaptureErrors {
	CaptureErrors() { testing::internal::CaptureStderr(); }
	std::string text() { return testing::internal::GetCapturedStderr(); }
};

}

// Depth 0 (or below) keeps the mesh's hull as the only convex.
TEST(Decompose,DepthZeroGivesTheHull) {
	Mesh mesh = l_shape();
	for(int depth : { 0, -3 }) {
		Decompose d;
		ASSERT_EQ(d.create(mesh.data(),(int)mesh.size(),depth,0.0f,0.01f),1);
		ASSERT_EQ(d.getNumConvexes(),1);
		// the square less the triangle across the missing corner, extruded
		EXPECT_EQ(d.getConvex(0)->getNumVertex(),10);
		EXPECT_NEAR(d.getConvex(0)->getVolume(),28.0,1e-9);
	}
}

// A convex mesh is its own hull at any depth.
TEST(Decompose,ConvexMeshStaysWhole) {
	Mesh mesh;
	add_box(mesh,vec3(-1.0f,-2.0f,-0.5f),vec3(3.0f,1.0f,2.5f));
	for(int depth : { 1, 4, 10 }) {
		Decompose d;
		ASSERT_EQ(d.create(mesh.data(),(int)mesh.size(),depth,0.0f,0.001f),1);
		ASSERT_EQ(d.getNumConvexes(),1);
		EXPECT_NEAR(d.getConvex(0)->getVolume(),36.0,1e-9);
		EXPECT_EQ(d.getConvex(0)->getNumFaces(),6);
	}
}

// A concave mesh splits into convexes that fill it, and no further than
// the depth allows.
TEST(Decompose,ConcaveMeshSplits) {
	Mesh mesh = l_shape();
	Decompose d;
	ASSERT_EQ(d.create(mesh.data(),(int)mesh.size(),4,0.0f,0.01f),1);
	EXPECT_GE(d.getNumConvexes(),2);
	EXPECT_LE(d.getNumConvexes(),16);
	EXPECT_NEAR(total_volume(d),24.0,24.0 * 0.01);
	EXPECT_TRUE(within(d,vec3(-2.0f,-2.0f,-1.0f),vec3(2.0f,2.0f,1.0f)));
	// no convex reaches into the missing corner
	for(int i = 0; i < d.getNumConvexes(); i++) {
		const Convex *c = d.getConvex(i);
		for(int k = 0; k < c->getNumVertex(); k++) {
			const dvec3 &v = c->getVertex(k);
			EXPECT_FALSE(v.x > 0.01 && v.y > 0.01) << v.x << " " << v.y;
		}
	}
	// largest first after the merge passes
	for(int i = 1; i < d.getNumConvexes(); i++) EXPECT_GE(d.getConvex(i - 1)->getVolume(),d.getConvex(i)->getVolume() - 1e-9);
	
	Decompose one;
	ASSERT_EQ(one.create(mesh.data(),(int)mesh.size(),1,0.0f,0.01f),1);
	EXPECT_EQ(one.getNumConvexes(),2);
	
	// a second create replaces the first result
	ASSERT_EQ(d.create(mesh.data(),(int)mesh.size(),0,0.0f,0.01f),1);
	EXPECT_EQ(d.getNumConvexes(),1);
	d.clear();
	EXPECT_EQ(d.getNumConvexes(),0);
}

// The threshold is clamped to 1e-6 .. 1.
TEST(Decompose,ThresholdClamp) {
	Mesh mesh = l_shape();
	struct Pair { float a,b; };
	const Pair pairs[] = { { 0.0f, 1e-6f }, { -5.0f, 1e-6f }, { 1.0f, 7.0f } };
	for(const Pair &p : pairs) {
		Decompose a,b;
		ASSERT_EQ(a.create(mesh.data(),(int)mesh.size(),3,0.0f,p.a),1);
		ASSERT_EQ(b.create(mesh.data(),(int)mesh.size(),3,0.0f,p.b),1);
		ASSERT_EQ(a.getNumConvexes(),b.getNumConvexes()) << p.a;
		for(int i = 0; i < a.getNumConvexes(); i++) EXPECT_EQ(a.getConvex(i)->getVolume(),b.getConvex(i)->getVolume());
	}
	// the concavity of the L is well below its hull's volume
	Decompose coarse;
	ASSERT_EQ(coarse.create(mesh.data(),(int)mesh.size(),3,0.0f,1.0f),1);
	EXPECT_EQ(coarse.getNumConvexes(),1);
}

/* Two boxes with an inner face each: the split at their common plane gives
 * the two boxes. Touching, their boxes overlap and their joint hull adds
 * nothing, so they merge again; a small gap keeps the bounding boxes apart,
 * and a wider one makes the joint hull too large.
 */
TEST(Decompose,MergeNeedsOverlappingBoxesAndLittleEmptyVolume) {
	struct Case { const char *name; float gap,threshold; int expected; };
	const Case cases[] = {
		{ "touching", 0.0f, 0.01f, 1 },
		{ "small gap", 0.001f, 0.01f, 2 },
		{ "wide gap", 0.5f, 0.01f, 2 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		float h = c.gap * 0.5f;
		Mesh mesh;
		add_box(mesh,vec3(-1.0f - h,-0.5f,-0.5f),vec3(-h,0.5f,0.5f));
		add_box(mesh,vec3(h,-0.5f,-0.5f),vec3(1.0f + h,0.5f,0.5f));
		Decompose d;
		ASSERT_EQ(d.create(mesh.data(),(int)mesh.size(),3,0.0f,c.threshold),1);
		EXPECT_EQ(d.getNumConvexes(),c.expected);
		EXPECT_NEAR(total_volume(d),2.0,1e-6);
	}
}

TEST(Decompose,Failures) {
	// fewer than four distinct vertices, or all in one plane: no first hull
	Mesh flat = { vec3(0.0f,0.0f,0.0f), vec3(1.0f,0.0f,0.0f), vec3(0.0f,1.0f,0.0f), vec3(0.0f,0.0f,0.0f), vec3(1.0f,0.0f,0.0f), vec3(0.0f,1.0f,0.0f) };
	Mesh plane;
	add_quad(plane,vec3(0.0f,0.0f,1.0f),vec3(4.0f,0.0f,1.0f),vec3(4.0f,3.0f,1.0f),vec3(0.0f,3.0f,1.0f));
	add_quad(plane,vec3(4.0f,0.0f,1.0f),vec3(8.0f,0.0f,1.0f),vec3(8.0f,3.0f,1.0f),vec3(4.0f,3.0f,1.0f));
	Mesh line = { vec3(0.0f), vec3(1.0f), vec3(2.0f), vec3(3.0f), vec3(1.0f), vec3(0.0f) };
	for(const Mesh *m : { &flat, &plane, &line }) {
		Decompose d;
		Mesh mesh = l_shape();
		ASSERT_EQ(d.create(mesh.data(),(int)mesh.size(),2,0.0f,0.01f),1);
		CaptureErrors errors;
		EXPECT_EQ(d.create(m->data(),(int)m->size(),3,0.0f,0.01f),0);
		EXPECT_EQ(errors.text(),"Decompose::create(): can't create convex hull\n");
		EXPECT_EQ(d.getNumConvexes(),0);
	}
	Decompose d;
	CaptureErrors three;
	EXPECT_EQ(d.create(flat.data(),3,0,0.0f,0.01f),0);
	EXPECT_EQ(three.text(),"Decompose::create(): can't create convex hull\n");
	
	/* A flat grid under one tall spike: the spike lies inside the pyramid of
	 * their hull, and the cut across its middle leaves only the spike's tip,
	 * three points, above: the hull is kept whole.
	 */
	Mesh spiked;
	for(int i = -5; i < 5; i++) {
		for(int j = -5; j < 5; j++) {
			add_quad(spiked,vec3((float)i,(float)j,0.0f),vec3((float)(i + 1),(float)j,0.0f),vec3((float)(i + 1),(float)(j + 1),0.0f),vec3((float)i,(float)(j + 1),0.0f));
		}
	}
	spiked.push_back(vec3(-0.1f,0.0f,0.0f));
	spiked.push_back(vec3(0.1f,0.0f,0.0f));
	spiked.push_back(vec3(0.0f,0.0f,20.0f));
	CaptureErrors split;
	ASSERT_EQ(d.create(spiked.data(),(int)spiked.size(),3,0.0f,0.001f),1);
	EXPECT_EQ(split.text(),"Decompose::decompose(): can't split mesh\n");
	ASSERT_EQ(d.getNumConvexes(),1);
	EXPECT_EQ(d.getConvex(0)->getNumVertex(),5);
}

TEST(Decompose,ConvexCompare) {
	Mesh small,large;
	add_box(small,vec3(0.0f),vec3(1.0f));
	add_box(large,vec3(0.0f),vec3(2.0f));
	Convex a,b;
	ASSERT_EQ(a.create(small.data(),(int)small.size(),0.0f),1);
	ASSERT_EQ(b.create(large.data(),(int)large.size(),0.0f),1);
	EXPECT_EQ(Decompose::convex_compare(&b,&a),1);
	EXPECT_EQ(Decompose::convex_compare(&a,&b),0);
	EXPECT_EQ(Decompose::convex_compare(&a,&a),0);
}

namespace {

/* A closed sphere of latitude and longitude bands at scale 1000 whose radius
 * varies with seeded bumps; float vertices, so points of neighbouring
 * triangles lie a rounding apart.
 */
Mesh decompose_bumpy_sphere(unsigned int seed) {
	const int rings = 10;
	const int segments = 14;
	unsigned int state = seed * 2654435761u + 12345u;
	auto next = [&state]() {
		state = state * 1664525u + 1013904223u;
		return (double)(state >> 8) / 16777216.0;
	};
	double bumps[rings + 1][segments];
	for(int i = 0; i <= rings; i++) {
		for(int j = 0; j < segments; j++) bumps[i][j] = 1000.0 * (0.75 + 0.5 * next());
	}
	auto point = [&](int i,int j) {
		double theta = 3.14159265358979323846 * i / rings;
		double phi = 2.0 * 3.14159265358979323846 * (j % segments) / segments;
		double r = (i == 0 || i == rings) ? 1000.0 : bumps[i][j % segments];
		return vec3((float)(r * std::sin(theta) * std::cos(phi)),(float)(r * std::sin(theta) * std::sin(phi)),(float)(r * std::cos(theta)));
	};
	Mesh mesh;
	for(int i = 0; i < rings; i++) {
		for(int j = 0; j < segments; j++) {
			vec3 a = point(i,j),b = point(i + 1,j),c = point(i + 1,j + 1),d = point(i,j + 1);
			if(i > 0) { mesh.push_back(a); mesh.push_back(b); mesh.push_back(d); }
			if(i < rings - 1) { mesh.push_back(b); mesh.push_back(c); mesh.push_back(d); }
		}
	}
	return mesh;
}

}

/* Every convex of a bumpy sphere's decomposition has a volume, is the hull of
 * its own vertices, and every mesh vertex lies in some convex.
 */
TEST(Decompose,BumpySpheresGiveWholePieces) {
	// these seeds once left a convex three times too small for its vertices
	for(unsigned int seed : { 3u, 12u }) {
		SCOPED_TRACE(testing::Message() << "seed " << seed);
		Mesh mesh = decompose_bumpy_sphere(seed);
		Decompose d;
		CaptureErrors errors;
		int created = d.create(mesh.data(),(int)mesh.size(),4,0.0f,0.002f);
		errors.text();
		ASSERT_EQ(created,1);
		ASSERT_GE(d.getNumConvexes(),1);
		for(int i = 0; i < d.getNumConvexes(); i++) {
			const Convex *c = d.getConvex(i);
			EXPECT_GT(c->getVolume(),1.0) << "convex " << i;
			Convex again;
			ASSERT_EQ(again.create(c->getVertex(),c->getNumVertex(),0.0f),1) << "convex " << i;
			EXPECT_NEAR(again.getVolume(),c->getVolume(),1e-6 * c->getVolume() + 1.0) << "convex " << i;
		}
		int outside = 0;
		for(const vec3 &v : mesh) {
			bool found = false;
			for(int i = 0; i < d.getNumConvexes() && !found; i++) {
				const Convex *c = d.getConvex(i);
				bool in = true;
				for(int f = 0; f < c->getNumFaces() && in; f++) {
					const dvec3 &a = c->getVertex(c->getFaceVertex(f,0));
					dvec3 n(0.0);
					int num = c->getNumFaceVertex(f);
					for(int k = 0; k < num; k++) {
						const dvec3 &p = c->getVertex(c->getFaceVertex(f,k));
						const dvec3 &q = c->getVertex(c->getFaceVertex(f,(k + 1) % num));
						n += cross(p - a,q - a);
					}
					if(dot(n,dvec3(v.x,v.y,v.z) - a) > 1e-2 * length(n)) in = false;
				}
				found = in;
			}
			if(!found) outside++;
		}
		EXPECT_EQ(outside,0);
	}
}

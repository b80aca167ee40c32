/* Geometry tests on triangles, lines and boxes.
 */

#include <vector>

#include "MathTestUtil.h"

static const vec3 A(0.0f,0.0f,0.0f),B(1.0f,0.0f,0.0f),C(0.0f,1.0f,0.0f);

TEST(MathGeometry, PointInTriangleBorders) {
	struct Case { vec3 p; int inside; };
	const Case cases[] = {
		{ vec3(0.25f,0.25f,5.0f), 1 },	// the height above the plane is ignored
		{ vec3(0.25f,0.25f,-5.0f), 1 },
		{ vec3(0.5f,0.5f,0.0f), 1 },	// on the hypotenuse
		{ vec3(0.0f,0.0f,0.0f), 1 },	// a vertex
		{ vec3(1.0f,0.0f,0.0f), 1 },
		{ vec3(0.0f,0.5f,0.0f), 1 },	// on an edge
		{ vec3(0.5f,0.0f,0.0f), 1 },
		{ vec3(0.6f,0.6f,0.0f), 0 },
		{ vec3(-0.01f,0.5f,0.0f), 0 },
		{ vec3(0.5f,-0.01f,0.0f), 0 },
		{ vec3(1.01f,0.0f,0.0f), 0 },
	};
	for(const Case &c : cases) {
		EXPECT_EQ(pointTriangleInside(c.p,A,B,C),c.inside) << describe(c.p);
		// either orientation of the triangle and of the direction
		EXPECT_EQ(pointTriangleInside(c.p,A,C,B),c.inside) << describe(c.p);
		EXPECT_EQ(pointTriangleInside(c.p,A,B,C,vec3(0.0f,0.0f,-1.0f)),c.inside) << describe(c.p);
		EXPECT_EQ(pointTriangleInside(c.p,A,B,C,vec3(0.0f,0.0f,1.0f)),c.inside) << describe(c.p);
	}
}

TEST(MathGeometry, DegenerateInputsAreOutside) {
	EXPECT_EQ(pointTriangleInside(vec3(0.0f),A,A,A),0);
	EXPECT_EQ(pointTriangleInside(vec3(0.5f,0.0f,0.0f),A,B,B * 2.0f),0);
	// a direction parallel to the plane
	EXPECT_EQ(pointTriangleInside(vec3(0.25f,0.25f,0.0f),A,B,C,vec3(1.0f,0.0f,0.0f)),0);
}

TEST(MathGeometry, LinesThroughTriangles) {
	// the whole line counts: the triangle lies behind p
	EXPECT_EQ(rayTriangleIntersection(vec3(0.25f,0.25f,-3.0f),vec3(0.0f,0.0f,-1.0f),A,B,C),1);
	EXPECT_EQ(rayTriangleIntersection(vec3(0.25f,0.25f,-3.0f),vec3(1.0f,0.0f,0.0f),A,B,C),0);
	// an oblique direction moves the point it hits
	EXPECT_EQ(rayTriangleIntersection(vec3(0.9f,0.1f,1.0f),vec3(1.0f,0.0f,1.0f),A,B,C),0);
	EXPECT_EQ(rayTriangleIntersection(vec3(0.9f,0.1f,1.0f),vec3(-1.0f,0.0f,-1.0f),A,B,C),0);
	EXPECT_EQ(rayTriangleIntersection(vec3(0.9f,0.1f,1.0f),vec3(0.5f,0.0f,1.0f),A,B,C),1);
	
	// against the barycentric coordinates of the hit point, away from the borders
	MathRandom random;
	for(int i = 0; i < 2000; i++) {
		vec3 v0 = random.vector3(),v1 = random.vector3(),v2 = random.vector3();
		vec3 n = cross(v1 - v0,v2 - v0);
		if(length(n) < 0.05f) continue;
		vec3 p = random.vector3(-2.0f,2.0f);
		vec3 d = random.unit3();
		if(std::fabs(dot(d,normalize(n))) < 0.2f) continue;
		float t = dot(v0 - p,n) / dot(d,n);
		vec3 hit = p + d * t;
		mat3 basis;
		basis.setColumn(0,v1 - v0);
		basis.setColumn(1,v2 - v0);
		basis.setColumn(2,n);
		vec3 st = inverse(basis) * (hit - v0);
		float margin = std::min(std::min(st.x,st.y),1.0f - st.x - st.y);
		if(std::fabs(margin) < 1e-3f) continue;
		EXPECT_EQ(rayTriangleIntersection(p,d,v0,v1,v2),margin > 0.0f ? 1 : 0);
	}
}

/* A line through a point of an edge that two triangles share, or through
 * a vertex of a fan, passes through one of them at least: edges and
 * vertices count as inside, and rounding must not slip the line between
 * neighbours. Folded pairs, far from the origin, at several sizes.
 */
static int geometrySharedEdgeMisses(MathRandom &random,int count,std::string &first) {
	int misses = 0;
	for(int i = 0; i < count; i++) {
		float size = std::pow(2.0f,random.uniform(-6.0f,6.0f));
		vec3 offset = (i % 2) ? random.vector3(-1000.0f,1000.0f) : vec3(0.0f);
		// a fan of triangles around a centre; each pair of neighbours shares
		// an edge and lies on either side of it, seen along the line
		const int num = 3 + i % 5;
		vec3 centre = offset + random.vector3(-size,size);
		vec3 normal = random.unit3();
		vec3 b1,b2;
		orthoBasis(&normal.x,&b1.x,&b2.x);
		std::vector<vec3> rim(num);
		for(int k = 0; k < num; k++) {
			float angle = (k + random.uniform(0.3f,0.7f)) * 2.0f * (float)M_PI / num;
			float fold = random.uniform(-0.1f,0.1f);
			rim[k] = centre + (b1 * cosf(angle) + b2 * sinf(angle) + normal * fold) * size * random.uniform(0.5f,2.0f);
		}
		// through the centre, or a point of one spoke
		int spoke = random.uniform(0.0f,1.0f) < 0.25f ? -1 : (int)random.uniform(0.0f,(float)num - 0.01f);
		vec3 q = centre;
		if(spoke >= 0) q = centre + (rim[spoke] - centre) * random.uniform(0.0f,1.0f);
		vec3 d = random.unit3();
		if(std::fabs(dot(d,normal)) < 0.5f) d = normal;
		vec3 p = q - d * (size * random.uniform(0.5f,20.0f));
		d = d * random.uniform(0.1f,100.0f);
		int hits = 0;
		for(int k = 0; k < num; k++) {
			// both orientations of the fan
			if(i % 3) hits += rayTriangleIntersection(p,d,centre,rim[k],rim[(k + 1) % num]);
			else hits += rayTriangleIntersection(p,d,rim[(k + 1) % num],rim[k],centre);
		}
		if(hits == 0 && misses++ == 0) first = describe(p) + " " + describe(d) + " " + std::to_string(i);
	}
	return misses;
}

TEST(MathGeometry, LinesThroughSharedEdgesMeetATriangle) {
	// the unit square cut along its diagonal, a segment across the diagonal
	const vec3 p0(0.648f,-0.162f,0.27f),p1(-0.214f,0.737f,-0.317f);
	const vec3 D(1.0f,1.0f,0.0f);
	EXPECT_GE(rayTriangleIntersection(p0,p1 - p0,A,B,D) + rayTriangleIntersection(p0,p1 - p0,A,D,C),1);
	MathRandom random(165);
	std::string first;
	EXPECT_EQ(geometrySharedEdgeMisses(random,4000,first),0) << first;
}

TEST(MathGeometry, LinesThroughBoxes) {
	const vec3 lo(-1.0f),hi(1.0f);
	struct Case { vec3 p; vec3 d; int hit; };
	const Case cases[] = {
		{ vec3(0.0f,0.0f,5.0f), vec3(0.0f,0.0f,1.0f), 1 },	// the box lies behind p
		{ vec3(2.0f,0.0f,5.0f), vec3(0.0f,0.0f,1.0f), 0 },
		{ vec3(5.0f,5.0f,0.0f), vec3(-1.0f,-1.0f,0.0f), 1 },
		{ vec3(5.0f,-5.0f,0.0f), vec3(1.0f,1.0f,0.0f), 0 },
		{ vec3(5.0f,-5.0f,0.0f), vec3(1.0f,-1.0f,0.0f), 1 },	// through the centre, behind p
		{ vec3(5.0f,0.0f,0.0f), vec3(-1.0f,0.0f,0.0f), 1 },
		{ vec3(5.0f,1.5f,0.0f), vec3(-1.0f,0.0f,0.0f), 0 },	// zero component outside its slab
		{ vec3(3.0f,3.0f,3.0f), vec3(1.0f,1.0f,1.0f), 1 },
		{ vec3(3.0f,3.0f,-3.0f), vec3(1.0f,1.0f,1.0f), 0 },
		{ vec3(0.0f,0.0f,0.0f), vec3(0.3f,-0.2f,0.9f), 1 },
		{ vec3(2.0f,0.0f,2.0f), vec3(-1.0f,0.0f,-1.0f), 1 },
		{ vec3(2.0f,0.0f,2.0f), vec3(-1.0f,0.0f,1.0f), 0 },
	};
	for(const Case &c : cases) {
		EXPECT_EQ(rayBoundBoxIntersection(c.p,c.d,lo,hi),c.hit) << describe(c.p) << " " << describe(c.d);
		vec3 id(1.0f / c.d.x,1.0f / c.d.y,1.0f / c.d.z);
		EXPECT_EQ(irayBoundBoxIntersection(c.p,id,lo,hi),c.hit);
	}
}

/* A line in a face or along an edge of the box meets it; a zero direction
 * component of either sign leaves its slab unbounded while p lies in it,
 * borders included.
 */
TEST(MathGeometry, LinesInBoxFacesAndEdges) {
	const vec3 lo(0.0f),hi(1.0f);
	struct Case { vec3 p; vec3 d; int hit; };
	const Case cases[] = {
		{ vec3(1.0f,0.5f,-5.0f), vec3(0.0f,0.0f,1.0f), 1 },		// in the face x = 1
		{ vec3(0.0f,0.5f,-5.0f), vec3(0.0f,0.0f,1.0f), 1 },		// in the face x = 0
		{ vec3(0.0f,0.0f,-5.0f), vec3(0.0f,0.0f,1.0f), 1 },		// along the edge x = y = 0
		{ vec3(1.0f,1.0f,-5.0f), vec3(0.0f,0.0f,1.0f), 1 },		// along the edge x = y = 1
		{ vec3(0.5f,1.0f,3.0f), vec3(0.0f,0.0f,-1.0f), 1 },
		{ vec3(1.0f,0.5f,0.5f), vec3(0.0f,1.0f,0.0f), 1 },
		{ vec3(1.0f,1.0f,1.0f), vec3(1.0f,0.0f,0.0f), 1 },		// along the edge y = z = 1
		{ vec3(-2.0f,0.0f,1.0f), vec3(1.0f,0.0f,0.0f), 1 },
		{ vec3(1.0f,1.0f,0.5f), vec3(0.0f,0.0f,0.0f), 1 },		// a corner's line of no direction
		{ vec3(1.0f,0.5f,0.5f), vec3(0.0f,0.0f,0.0f), 1 },
		{ vec3(1.5f,0.5f,0.5f), vec3(0.0f,0.0f,0.0f), 0 },
		{ vec3(1.0001f,0.5f,-5.0f), vec3(0.0f,0.0f,1.0f), 0 },	// just outside the face
		{ vec3(1.0f,1.0001f,-5.0f), vec3(0.0f,0.0f,1.0f), 0 },
		{ vec3(-0.0001f,0.0f,-5.0f), vec3(0.0f,0.0f,1.0f), 0 },
	};
	for(const Case &c : cases) {
		// every sign of every zero component
		for(int signs = 0; signs < 8; signs++) {
			vec3 d = c.d;
			if((signs & 1) && d.x == 0.0f) d.x = -0.0f;
			if((signs & 2) && d.y == 0.0f) d.y = -0.0f;
			if((signs & 4) && d.z == 0.0f) d.z = -0.0f;
			EXPECT_EQ(rayBoundBoxIntersection(c.p,d,lo,hi),c.hit) << describe(c.p) << " " << describe(d) << " signs " << signs;
			vec3 id(1.0f / d.x,1.0f / d.y,1.0f / d.z);
			EXPECT_EQ(irayBoundBoxIntersection(c.p,id,lo,hi),c.hit) << describe(c.p) << " " << describe(d) << " signs " << signs;
		}
	}
}

/* Collinear vertices have area 0, never NaN, whatever the rounding of the
 * side lengths.
 */
TEST(MathGeometry, CollinearTrianglesHaveNoArea) {
	EXPECT_EQ(triangleArea(vec3(0.0f,0.0f,0.0f),vec3(0.0f,1.0f,4.0f),vec3(0.0f,3.0f,12.0f)),0.0f);
	int bad = 0;
	int count = 0;
	for(int x = -3; x <= 3; x++) {
		for(int y = -3; y <= 3; y++) {
			for(int z = 1; z <= 4; z++) {
				vec3 d((float)x,(float)y,(float)z);
				for(int a = 1; a <= 3; a++) {
					for(int b = -3; b <= 3; b++) {
						if(b == 0 || b == a) continue;
						vec3 o((float)y,(float)z,(float)x);
						float area = triangleArea(o,o + d * (float)a,o + d * (float)b);
						count++;
						if(!(area >= 0.0f && area < 1e-2f * length2(d) * (float)(a * a + b * b))) bad++;
					}
				}
			}
		}
	}
	EXPECT_EQ(bad,0) << "of " << count;
}

TEST(MathGeometry, NormalAndArea) {
	EXPECT_TRUE(sameBits(triangleNormal(A,B,C),vec3(0.0f,0.0f,1.0f)));
	EXPECT_TRUE(sameBits(triangleNormal(A,C,B),vec3(0.0f,0.0f,-1.0f)));
	EXPECT_TRUE(sameBits(triangleNormal(B,B,B),vec3(0.0f)));
	EXPECT_FLOAT_EQ(triangleArea(A,B,C),0.5f);
	EXPECT_FLOAT_EQ(triangleArea(vec3(0.0f),vec3(3.0f,0.0f,0.0f),vec3(0.0f,0.0f,4.0f)),6.0f);
	EXPECT_NEAR(triangleArea(A,B,B * 2.0f),0.0f,1e-3f);
}

TEST(MathGeometry, PointTriangleDistance) {
	const vec4 plane(0.0f,0.0f,1.0f,0.0f);
	struct Case { vec3 p; float distance; };
	const Case cases[] = {
		{ vec3(0.25f,0.25f,2.0f), 2.0f },	// above the triangle: the plane distance
		{ vec3(0.25f,0.25f,-0.5f), 0.5f },
		{ vec3(2.0f,0.0f,0.0f), 1.0f },		// nearest point: the vertex B
		{ vec3(0.5f,-2.0f,0.0f), 2.0f },	// nearest point on the edge A to B
		{ vec3(1.0f,1.0f,0.0f), 0.70710678f },	// nearest point on the edge B to C
		{ vec3(-3.0f,0.5f,4.0f), 5.0f },
	};
	for(const Case &c : cases) {
		EXPECT_NEAR(pointTriangleDistance(c.p,A,B,C,plane),c.distance,1e-6f) << describe(c.p);
	}
	// a degenerate triangle with a zero-length edge measures to its segment
	EXPECT_NEAR(pointTriangleDistance(vec3(0.5f,2.0f,0.0f),A,A,B,plane),2.0f,1e-6f);
}

TEST(MathGeometry, AreaCoordinates) {
	float u,v;
	pointTriangleCoordinates(vec3(0.25f,0.5f,0.0f),A,B,C,u,v);
	EXPECT_NEAR(u,0.25f,1e-6f);
	EXPECT_NEAR(v,0.5f,1e-6f);
	MathRandom random;
	for(int i = 0; i < 200; i++) {
		vec3 v0 = random.vector3(),v1 = random.vector3(),v2 = random.vector3();
		if(length(cross(v1 - v0,v2 - v0)) < 0.05f) continue;
		float s = random.uniform(0.0f,1.0f),t = random.uniform(0.0f,1.0f);
		if(s + t > 1.0f) { s = 1.0f - s; t = 1.0f - t; }
		vec3 p = v0 + (v1 - v0) * s + (v2 - v0) * t;
		pointTriangleCoordinates(p,v0,v1,v2,u,v);
		EXPECT_NEAR(u,s,1e-4f);
		EXPECT_NEAR(v,t,1e-4f);
	}
}

TEST(MathGeometry, OrthoBasis) {
	struct Case { vec3 n; vec3 b1; vec3 b2; };
	const Case cases[] = {
		{ vec3(0.0f,0.0f,1.0f), vec3(0.0f,-1.0f,0.0f), vec3(1.0f,0.0f,0.0f) },	// second branch
		{ vec3(1.0f,0.0f,0.0f), vec3(0.0f,1.0f,0.0f), vec3(0.0f,0.0f,1.0f) },	// first branch
		{ vec3(0.0f,0.8f,0.6f), vec3(-1.0f,0.0f,0.0f), vec3(0.0f,-0.6f,0.8f) },	// |n.z| = 0.6: first branch
	};
	for(const Case &c : cases) {
		vec3 b1,b2;
		orthoBasis(c.n.v,b1.v,b2.v);
		EXPECT_TRUE(near(b1,c.b1,1e-6f)) << describe(c.n);
		EXPECT_TRUE(near(b2,c.b2,1e-6f)) << describe(c.n);
	}
	MathRandom random;
	for(int i = 0; i < 500; i++) {
		vec3 n = random.unit3();
		vec3 b1,b2;
		orthoBasis(n.v,b1.v,b2.v);
		EXPECT_NEAR(length(b1),1.0f,1e-5f);
		EXPECT_NEAR(length(b2),1.0f,1e-5f);
		EXPECT_NEAR(dot(b1,n),0.0f,1e-5f);
		EXPECT_NEAR(dot(b2,n),0.0f,1e-5f);
		EXPECT_TRUE(near(cross(b1,b2),n,1e-5f));
	}
}

// normalize() keeps the 1e8 rule for very short vectors; unitVector is for
// normals, which must be unit length at every scale
TEST(MathGeometry, UnitVectorAtEveryScale) {
	const float scales[] = { 1e-30f, 1e-20f, 1e-10f, 1e-5f, 1e-4f, 1.0f, 1e5f, 1e18f, 3e38f };
	const vec3 directions[] = { vec3(1.0f,0.0f,0.0f), vec3(0.0f,-1.0f,0.0f), vec3(0.36f,-0.48f,0.8f), vec3(1.0f,1.0f,1.0f) };
	for(float scale : scales) {
		for(const vec3 &d : directions) {
			vec3 u;
			ASSERT_EQ(unitVector(u,d * scale),1) << scale;
			EXPECT_NEAR(length(u),1.0f,1e-6f) << scale;
			EXPECT_NEAR(dot(u,d) / length(d),1.0f,1e-6f) << scale;
		}
	}
	const vec3 refused[] = { vec3(0.0f), vec3(INFINITY,0.0f,0.0f), vec3(0.0f,NAN,1.0f) };
	for(const vec3 &v : refused) {
		vec3 u(7.0f);
		EXPECT_EQ(unitVector(u,v),0);
		EXPECT_TRUE(sameBits(u,vec3(7.0f)));
	}
}

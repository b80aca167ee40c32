/* Bounding spheres, boxes and frusta: growth, transforms, borders, empty
 * operands, shadows and portals.
 */

#include <algorithm>
#include <cmath>
#include <vector>

#include "MathTestUtil.h"
#include "math/BoundBox.h"
#include "math/BoundFrustum.h"
#include "math/BoundSphere.h"
#include "math/Simd.h"

/* Kernel-dependent paths (point sets) run with each kernel current.
 */
class BoundKernels : public ::testing::TestWithParam<int> {
	protected:
		void SetUp() override {
			testing::internal::CaptureStdout();
			if(GetParam() == 1) Simd::setSSE();
			else if(GetParam() == 2) Simd::setSSE3();
			testing::internal::GetCapturedStdout();
		}
		void TearDown() override {
			Simd::shutdown();
		}
};

static const char *const bound_kernel_names[] = { "Generic", "SSE", "SSE3" };

static ::testing::AssertionResult sphereIs(const BoundSphere &s,const vec3 &center,float radius,float tolerance = 1e-5f) {
	if(near(s.getCenter(),center,tolerance) && std::fabs(s.getRadius() - radius) <= tolerance) return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "sphere " << describe(s.getCenter()) << " r " << s.getRadius() << ", expected " << describe(center) << " r " << radius;
}

static ::testing::AssertionResult boxIs(const BoundBox &b,const vec3 &min,const vec3 &max,float tolerance = 1e-5f) {
	if(near(b.getMin(),min,tolerance) && near(b.getMax(),max,tolerance)) return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "box " << describe(b.getMin()) << " " << describe(b.getMax()) << ", expected " << describe(min) << " " << describe(max);
}

static vec3 corner(const vec3 &min,const vec3 &max,int i) {
	return vec3((i & 1) ? max.x : min.x,(i & 2) ? max.y : min.y,(i & 4) ? max.z : min.z);
}

/******************************************************************************\
*
* BoundSphere
*
\******************************************************************************/

TEST(MathBoundSphere, EmptySpheresAnswerZero) {
	BoundSphere cleared(vec3(1.0f,2.0f,3.0f),4.0f);
	cleared.clear();
	const BoundSphere empties[] = { BoundSphere(), cleared, BoundSphere(vec3(1.0f),0.0f), BoundSphere(vec3(0.0f),-3.0f) };
	const BoundSphere unit(vec3(0.0f),1.0f);
	const BoundBox box(vec3(-1.0f),vec3(1.0f));
	for(const BoundSphere &s : empties) {
		EXPECT_EQ(s.isValid(),0);
		EXPECT_EQ(s.inside(s.getCenter()),0);
		EXPECT_EQ(s.inside(vec3(0.0f),10.0f),0);
		EXPECT_EQ(s.inside(vec3(-10.0f),vec3(10.0f)),0);
		EXPECT_EQ(s.inside(box),0);
		EXPECT_EQ(s.inside(unit),0);
		EXPECT_EQ(unit.inside(s),0);
		EXPECT_EQ(s.insideAll(unit),0);
		EXPECT_EQ(unit.insideAll(s),0);
		EXPECT_EQ(s.insideAll(box),0);
		EXPECT_EQ(s.rayIntersection(vec3(-5.0f),vec3(10.0f)),0);
		EXPECT_EQ(s.insideCube(0,s.getCenter()),0);
		EXPECT_EQ(s.insideShadow(vec3(0.0f,1.0f,0.0f),unit),0);
		EXPECT_EQ(unit.insideShadow(vec3(0.0f,1.0f,0.0f),s),0);
		EXPECT_EQ(s.distance(vec3(5.0f)),1e8f);
	}
	EXPECT_TRUE(sphereIs(BoundSphere(),vec3(0.0f),-1.0f));
	EXPECT_TRUE(sphereIs(cleared,vec3(0.0f),-1.0f));
}

TEST_P(BoundKernels, SphereOfPoints) {
	const vec3 one[3] = { vec3(1.0f,2.0f,3.0f), vec3(1.0f,2.0f,3.0f), vec3(1.0f,2.0f,3.0f) };
	// one point or copies of one point leave the sphere empty
	EXPECT_TRUE(sphereIs(BoundSphere(one,1),vec3(1.0f,2.0f,3.0f),-1.0f));
	EXPECT_TRUE(sphereIs(BoundSphere(one,3),vec3(1.0f,2.0f,3.0f),-1.0f));
	EXPECT_EQ(BoundSphere(one,0).isValid(),0);
	BoundSphere grown;
	grown.expand(one[0]);
	EXPECT_TRUE(sphereIs(grown,vec3(1.0f,2.0f,3.0f),0.0001f,0.0f));
	
	// the center of the points' box, the radius to the farthest point
	MathRandom random(21);
	for(int round = 0; round < 20; round++) {
		std::vector<vec3> points(1 + round * 7);
		for(vec3 &p : points) p = random.vector3(-10.0f,10.0f);
		BoundSphere s(points.data(),(int)points.size());
		vec3 min(1e8f),max(-1e8f);
		for(const vec3 &p : points) {
			for(int i = 0; i < 3; i++) {
				min.v[i] = std::min(min.v[i],p.v[i]);
				max.v[i] = std::max(max.v[i],p.v[i]);
			}
		}
		vec3 c = (min + max) * 0.5f;
		float r = 0.0f;
		for(const vec3 &p : points) r = std::max(r,length(p - c));
		if(points.size() == 1) r = -1.0f;
		EXPECT_TRUE(sphereIs(s,c,r,1e-4f));
		// the farthest point too, whatever the rounding of the root
		for(const vec3 &p : points) EXPECT_EQ(s.inside(p),points.size() > 1 ? 1 : 0);
	}
}

TEST_P(BoundKernels, BoxOfPoints) {
	MathRandom random(22);
	for(int count : { 0, 1, 3, 4, 5, 33 }) {
		std::vector<vec3> points(count + 1);
		for(vec3 &p : points) p = random.vector3(-10.0f,10.0f);
		BoundBox box(points.data(),count);
		if(count == 0) {
			EXPECT_EQ(box.isValid(),0);
			continue;
		}
		vec3 min = points[0],max = points[0];
		for(int i = 1; i < count; i++) {
			for(int j = 0; j < 3; j++) {
				min.v[j] = std::min(min.v[j],points[i].v[j]);
				max.v[j] = std::max(max.v[j],points[i].v[j]);
			}
		}
		EXPECT_TRUE(boxIs(box,min,max,0.0f));
		// merged into a non-empty box
		BoundBox grown(vec3(-20.0f,0.0f,0.0f),vec3(-19.0f,1.0f,1.0f));
		grown.expand(points.data(),count);
		EXPECT_TRUE(boxIs(grown,vec3(-20.0f,std::min(min.y,0.0f),std::min(min.z,0.0f)),vec3(max.x,std::max(max.y,1.0f),std::max(max.z,1.0f)),0.0f));
		// zero points leave a non-empty box as it was
		BoundBox same(grown);
		same.expand(points.data(),0);
		EXPECT_EQ(same.compare(grown),1);
	}
}

INSTANTIATE_TEST_SUITE_P(Kernels,BoundKernels,::testing::Values(0,1,2),
	[](const ::testing::TestParamInfo<int> &info) { return std::string(bound_kernel_names[info.param]); });

TEST(MathBoundSphere, TestsOnBorders) {
	const BoundSphere s(vec3(1.0f,2.0f,3.0f),2.0f);
	struct Case { const char *name; int result; int expected; };
	const Case cases[] = {
		{ "point at the radius", s.inside(vec3(3.0f,2.0f,3.0f)), 1 },
		{ "point just beyond", s.inside(vec3(3.001f,2.0f,3.0f)), 0 },
		{ "touching spheres", s.inside(BoundSphere(vec3(4.0f,2.0f,3.0f),1.0f)), 1 },
		{ "apart spheres", s.inside(BoundSphere(vec3(4.01f,2.0f,3.0f),1.0f)), 0 },
		{ "point and radius touching", s.inside(vec3(1.0f,5.0f,3.0f),1.0f), 1 },
		{ "itself contained", s.insideAll(s), 1 },
		{ "inner sphere touching inside", s.insideAll(BoundSphere(vec3(2.0f,2.0f,3.0f),1.0f)), 1 },
		{ "inner sphere crossing", s.insideAll(BoundSphere(vec3(2.1f,2.0f,3.0f),1.0f)), 0 },
		{ "larger sphere", s.insideAll(BoundSphere(vec3(1.0f,2.0f,3.0f),2.5f)), 0 },
		{ "box touching the sphere's box", s.inside(vec3(3.0f,0.0f,0.0f),vec3(4.0f,5.0f,5.0f)), 1 },
		{ "box beyond the sphere's box", s.inside(vec3(3.01f,0.0f,0.0f),vec3(4.0f,5.0f,5.0f)), 0 },
		{ "cleared box", s.inside([] { BoundBox b; b.clear(); return b; }()), 0 },
		{ "box inside", s.insideAll(BoundBox(vec3(0.5f,1.5f,2.5f),vec3(1.5f,2.5f,3.5f))), 1 },
		{ "box with a far corner", s.insideAll(BoundBox(vec3(0.0f,1.0f,2.0f),vec3(2.5f,3.0f,4.0f))), 0 },
	};
	for(const Case &c : cases) EXPECT_EQ(c.result,c.expected) << c.name;
	// the zero-size default box at the origin is a point outside this sphere
	EXPECT_EQ(BoundSphere(vec3(0.0f),1.0f).inside(BoundBox()),1);
}

TEST(MathBoundSphere, GrowthByPointsAndSpheres) {
	BoundSphere s(vec3(0.0f),1.0f);
	s.expand(vec3(0.5f,0.0f,0.0f));
	EXPECT_TRUE(sphereIs(s,vec3(0.0f),1.0f));
	// the new sphere touches the far side of the old one and the point
	s.expand(vec3(3.0f,0.0f,0.0f));
	EXPECT_TRUE(sphereIs(s,vec3(1.0f,0.0f,0.0f),2.0f));
	
	// concentric: only the larger radius
	BoundSphere c(vec3(1.0f),1.0f);
	c.expand(BoundSphere(vec3(1.0f + 5e-7f,1.0f,1.0f),3.0f));
	EXPECT_TRUE(sphereIs(c,vec3(1.0f),3.0f));
	// a sphere that holds this one is copied, one held changes nothing
	BoundSphere held(vec3(0.0f),1.0f);
	held.expand(BoundSphere(vec3(0.5f,0.0f,0.0f),5.0f));
	EXPECT_TRUE(sphereIs(held,vec3(0.5f,0.0f,0.0f),5.0f));
	held.expand(BoundSphere(vec3(0.0f),0.5f));
	EXPECT_TRUE(sphereIs(held,vec3(0.5f,0.0f,0.0f),5.0f));
	// two apart: the smallest sphere through both far points
	BoundSphere a(vec3(0.0f),1.0f);
	a.expand(BoundSphere(vec3(10.0f,0.0f,0.0f),2.0f));
	EXPECT_TRUE(sphereIs(a,vec3(5.5f,0.0f,0.0f),6.5f));
	// empty operands
	BoundSphere e;
	e.expand(BoundSphere(vec3(1.0f),2.0f));
	EXPECT_TRUE(sphereIs(e,vec3(1.0f),2.0f));
	e.expand(BoundSphere());
	EXPECT_TRUE(sphereIs(e,vec3(1.0f),2.0f));
	
	// expandRadius keeps the center
	BoundSphere r(vec3(0.0f),1.0f);
	r.expandRadius(vec3(0.0f,3.0f,0.0f));
	EXPECT_TRUE(sphereIs(r,vec3(0.0f),3.0f));
	r.expandRadius(BoundSphere(vec3(4.0f,0.0f,0.0f),1.0f));
	EXPECT_TRUE(sphereIs(r,vec3(0.0f),5.0f));
	BoundSphere re;
	re.expandRadius(vec3(2.0f));
	EXPECT_TRUE(sphereIs(re,vec3(2.0f),0.0001f));
}

TEST(MathBoundSphere, GrowthKeepsEverythingInside) {
	MathRandom random(41);
	for(int round = 0; round < 20; round++) {
		BoundSphere s;
		std::vector<vec3> points;
		std::vector<BoundSphere> spheres;
		for(int i = 0; i < 50; i++) {
			vec3 p = random.vector3(-100.0f,100.0f);
			points.push_back(p);
			s.expand(p);
			// the newest point lies on the border and counts as inside
			ASSERT_EQ(s.inside(p),1) << round << " " << i;
			if(i % 10 == 9) {
				BoundSphere other(random.vector3(-100.0f,100.0f),random.uniform(0.1f,30.0f));
				spheres.push_back(other);
				s.expand(other);
				ASSERT_EQ(s.insideAll(BoundSphere(other.getCenter(),other.getRadius() * (1.0f - 1e-6f))),1) << round << " " << i;
			}
		}
		// earlier points stay inside but for rounding of the moving center
		BoundSphere slack(s.getCenter(),s.getRadius() * (1.0f + 1e-5f));
		for(const vec3 &p : points) EXPECT_EQ(slack.inside(p),1);
	}
}

TEST(MathBoundSphere, GrowthByBoxes) {
	const BoundBox box(vec3(1.0f,0.0f,0.0f),vec3(3.0f,2.0f,4.0f));
	BoundSphere e(box);
	EXPECT_TRUE(sphereIs(e,vec3(2.0f,1.0f,2.0f),length(vec3(1.0f,1.0f,2.0f))));
	BoundSphere cleared_box;
	BoundBox empty;
	empty.clear();
	cleared_box.set(empty);
	EXPECT_EQ(cleared_box.isValid(),0);
	
	// the corners in order: x fastest, then y, then z
	BoundSphere s(vec3(0.0f),1.0f),manual(vec3(0.0f),1.0f);
	s.expand(box);
	for(int i = 0; i < 8; i++) manual.expand(corner(box.getMin(),box.getMax(),i));
	EXPECT_EQ(s.compare(manual),1);
	for(int i = 0; i < 8; i++) EXPECT_EQ(s.inside(corner(box.getMin(),box.getMax(),i)),1);
	
	BoundSphere r(vec3(0.0f),1.0f);
	r.expandRadius(box);
	EXPECT_TRUE(sphereIs(r,vec3(0.0f),length(vec3(3.0f,2.0f,4.0f))));
	r.expandRadius(empty);
	EXPECT_TRUE(sphereIs(r,vec3(0.0f),length(vec3(3.0f,2.0f,4.0f))));
}

TEST(MathBoundSphere, CompareIsStrict) {
	const BoundSphere s(vec3(0.0f),1.0f);
	EXPECT_EQ(s.compare(BoundSphere(vec3(0.0f),1.0f)),1);
	EXPECT_EQ(s.compare(BoundSphere(vec3(5e-7f,0.0f,0.0f),1.0f)),1);
	EXPECT_EQ(s.compare(BoundSphere(vec3(1e-6f,0.0f,0.0f),1.0f)),0);
	EXPECT_EQ(s.compare(BoundSphere(vec3(0.0f,0.0f,-1e-6f),1.0f)),0);
	EXPECT_EQ(BoundSphere(vec3(0.0f),0.0f).compare(BoundSphere(vec3(0.0f),1e-6f)),0);
}

TEST(MathBoundSphere, TransformScalesByTheLargestAxis) {
	BoundSphere s(vec3(1.0f,0.0f,0.0f),2.0f);
	mat4 m = translate(0.0f,5.0f,0.0f) * rotateZ(90.0f) * scale(1.0f,3.0f,2.0f);
	BoundSphere t = m * s;
	EXPECT_TRUE(sphereIs(t,vec3(0.0f,6.0f,0.0f),6.0f,1e-5f));
	// the content stays inside: every point of the sphere's surface maps into it
	MathRandom random(8);
	for(int i = 0; i < 200; i++) {
		vec3 p = s.getCenter() + random.unit3() * s.getRadius();
		EXPECT_EQ(t.inside(m * p),1);
	}
	BoundSphere e;
	e.setTransform(m);
	EXPECT_EQ(e.isValid(),0);
}

/* A scale after a rotation shears: the largest column length is then no
 * bound of the stretch. The sphere must hold the image of the sphere, whose
 * farthest point lies the largest singular value times the radius away.
 */
static double boundSphereLargestStretch(const mat4 &m,vec3 *direction = nullptr) {
	double g[3][3];
	for(int i = 0; i < 3; i++) {
		for(int j = 0; j < 3; j++) {
			g[i][j] = 0.0;
			for(int k = 0; k < 4; k++) g[i][j] += (double)m.mat[i * 4 + k] * m.mat[j * 4 + k];
		}
	}
	double v[3] = { 1.0, 0.7, 0.3 };
	double l = 0.0;
	for(int it = 0; it < 200; it++) {
		double w[3];
		for(int i = 0; i < 3; i++) w[i] = g[i][0] * v[0] + g[i][1] * v[1] + g[i][2] * v[2];
		l = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
		for(int i = 0; i < 3; i++) v[i] = w[i] / l;
	}
	if(direction) *direction = vec3((float)v[0],(float)v[1],(float)v[2]);
	return std::sqrt(l);
}

TEST(MathBoundSphere, TransformHoldsShearedImages) {
	MathRandom random(21);
	int short_count = 0;
	double worst = 1.0;
	for(int i = 0; i < 500; i++) {
		mat4 m = translate(random.vector3(-10.0f,10.0f)) * scale(random.vector3(0.2f,5.0f)) * mat4(random.rotation());
		BoundSphere s(random.vector3(-3.0f,3.0f),random.uniform(0.5f,4.0f));
		BoundSphere t = m * s;
		vec3 stretched;
		double exact = s.getRadius() * boundSphereLargestStretch(m,&stretched);
		if(t.getRadius() < exact * (1.0 - 1e-5)) short_count++;
		worst = std::min(worst,t.getRadius() / exact);
		// an upper bound, not a wild one
		EXPECT_LE(t.getRadius(),exact * 1.7321) << "matrix " << i;
		// the box of a box and sphere holds the box's image as well
		vec3 r(s.getRadius());
		BoundBox b(s.getCenter() - r,s.getCenter() + r);
		b.setTransform(s,m);
		vec3 slack((float)exact * 1e-5f);
		BoundBox wide(b.getMin() - slack,b.getMax() + slack);
		for(int k = 0; k < 8; k++) {
			vec3 d((k & 1) ? 1.0f : -1.0f,(k & 2) ? 1.0f : -1.0f,(k & 4) ? 1.0f : -1.0f);
			if(k == 0) d = stretched;
			vec3 p = m * (s.getCenter() + normalize(d) * s.getRadius());
			EXPECT_TRUE(wide.inside(p)) << "matrix " << i << " direction " << k;
		}
	}
	EXPECT_EQ(short_count,0) << "the smallest radius was " << worst << " of the image's";
	// rotations with a uniform scale keep the exact radius
	for(int i = 0; i < 50; i++) {
		float k = random.uniform(0.1f,10.0f);
		mat4 m = translate(random.vector3(-10.0f,10.0f)) * mat4(random.rotation()) * scale(k,k,k);
		BoundSphere t = m * BoundSphere(vec3(1.0f,2.0f,3.0f),2.0f);
		EXPECT_NEAR(t.getRadius(),2.0f * k,2.0f * k * 1e-5f);
	}
}

TEST(MathBoundSphere, SegmentsAndCubeFaces) {
	const BoundSphere s(vec3(0.0f),1.0f);
	struct Case { vec3 start; vec3 end; int expected; };
	const Case segments[] = {
		{ vec3(-5.0f,0.0f,0.0f), vec3(5.0f,0.0f,0.0f), 1 },
		{ vec3(-5.0f,1.0f,0.0f), vec3(5.0f,1.0f,0.0f), 1 },		// tangent
		{ vec3(-5.0f,1.01f,0.0f), vec3(5.0f,1.01f,0.0f), 0 },
		{ vec3(2.0f,0.0f,0.0f), vec3(5.0f,0.0f,0.0f), 0 },		// the segment ends short
		{ vec3(-5.0f,0.0f,0.0f), vec3(-1.0f,0.0f,0.0f), 1 },	// ends on the surface
		{ vec3(0.5f,0.0f,0.0f), vec3(0.5f,0.0f,0.0f), 1 },		// zero direction: the start alone
		{ vec3(1.5f,0.0f,0.0f), vec3(1.5f,0.0f,0.0f), 0 },
	};
	for(const Case &c : segments) EXPECT_EQ(s.getIntersection(c.start,c.end),c.expected) << describe(c.start) << " " << describe(c.end);
	
	const vec3 offset(10.0f,0.0f,0.0f);
	for(int face = 0; face < 6; face++) EXPECT_EQ(BoundSphere(offset,0.5f).insideCube(face,offset),1) << face;
	EXPECT_EQ(s.insideCube(6,vec3(0.0f)),0);
	EXPECT_EQ(s.insideCube(-1,vec3(0.0f)),0);
	const BoundSphere px(vec3(2.0f,0.0f,0.0f),0.5f);
	const int expected_px[6] = { 1, 0, 0, 0, 0, 0 };
	for(int face = 0; face < 6; face++) EXPECT_EQ(px.insideCube(face,vec3(0.0f)),expected_px[face]) << face;
	// behind the face plane never passes; a wide sphere on the diagonal reaches two faces
	EXPECT_EQ(BoundSphere(vec3(-0.01f,0.0f,0.0f),100.0f).insideCube(0,vec3(0.0f)),0);
	const BoundSphere diagonal(vec3(2.0f,2.0f,0.0f),0.1f);
	EXPECT_EQ(diagonal.insideCube(0,vec3(0.0f)),1);
	EXPECT_EQ(diagonal.insideCube(2,vec3(0.0f)),1);
	EXPECT_EQ(BoundSphere(vec3(2.0f,2.1f,0.0f),0.05f).insideCube(0,vec3(0.0f)),0);
}

TEST(MathBoundSphere, Shadows) {
	// a directional light above: the caster at y = 5 shades what lies below it
	const BoundSphere receiver(vec3(0.0f),1.0f);
	const BoundSphere caster(vec3(0.0f,5.0f,0.0f),1.0f);
	EXPECT_EQ(receiver.insideShadow(vec3(0.0f,1.0f,0.0f),caster),1);
	EXPECT_EQ(receiver.insideShadow(vec3(0.0f,-1.0f,0.0f),caster),0);
	EXPECT_EQ(BoundSphere(vec3(5.0f,0.0f,0.0f),1.0f).insideShadow(vec3(0.0f,1.0f,0.0f),caster),0);
	EXPECT_EQ(BoundSphere(vec3(1.9f,-20.0f,0.0f),1.0f).insideShadow(vec3(0.0f,1.0f,0.0f),caster),1);
	EXPECT_EQ(receiver.insideShadow(vec3(0.0f,1.0f,0.0f),BoundSphere(vec3(0.5f,0.0f,0.0f),1.0f)),1);
	
	// a point light at the origin, the caster at z = -5
	const BoundSphere light(vec3(0.0f),100.0f);
	const vec3 position(0.0f);
	const BoundSphere blocker(vec3(0.0f,0.0f,-5.0f),1.0f);
	struct Case { const char *name; BoundSphere light; vec3 position; BoundSphere sphere; int expected; };
	const Case cases[] = {
		{ "behind the caster", light, position, BoundSphere(vec3(0.0f,0.0f,-10.0f),0.5f), 1 },
		{ "far behind, inside the cone", light, position, BoundSphere(vec3(1.5f,0.0f,-20.0f),0.5f), 1 },
		{ "behind, beside the cone", light, position, BoundSphere(vec3(10.0f,0.0f,-10.0f),0.5f), 0 },
		{ "between light and caster", light, position, BoundSphere(vec3(0.0f,0.0f,-2.0f),0.5f), 0 },
		{ "light out of range", BoundSphere(vec3(0.0f),2.0f), position, BoundSphere(vec3(0.0f,0.0f,-10.0f),0.5f), 0 },
		{ "empty light", BoundSphere(), position, BoundSphere(vec3(0.0f,0.0f,-10.0f),0.5f), 0 },
		{ "empty sphere", light, position, BoundSphere(), 0 },
		{ "light inside the caster", BoundSphere(vec3(0.0f,0.0f,-5.0f),2.0f), vec3(0.0f,0.0f,-5.2f), BoundSphere(vec3(50.0f,0.0f,0.0f),0.5f), 1 },
	};
	for(const Case &c : cases) EXPECT_EQ(blocker.insideShadow(c.light,c.position,c.sphere),c.expected) << c.name;
}

TEST(MathBoundSphere, FastDistance) {
	const BoundSphere s(vec3(1.0f,2.0f,3.0f),2.0f);
	EXPECT_EQ(s.distance(vec3(1.0f,2.0f,3.0f)),-2.0f);
	MathRandom random(4);
	for(int i = 0; i < 100; i++) {
		vec3 p = random.vector3(-100.0f,100.0f);
		float exact = length(p - s.getCenter());
		EXPECT_NEAR(s.distance(p) + 2.0f,exact,exact * 0.002f);
	}
}

/******************************************************************************\
*
* BoundBox
*
\******************************************************************************/

TEST(MathBoundBox, DefaultClearedAndHalfEmpty) {
	BoundBox box;
	EXPECT_EQ(box.isValid(),1);
	EXPECT_EQ(box.inside(vec3(0.0f)),1);
	EXPECT_EQ(box.inside(vec3(0.0f,0.0f,1e-6f)),0);
	
	box.clear();
	EXPECT_TRUE(boxIs(box,vec3(1e8f),vec3(-1e8f),0.0f));
	const BoundBox unit(vec3(-1.0f),vec3(1.0f));
	const BoundSphere sphere(vec3(0.0f),1.0f);
	EXPECT_EQ(box.inside(vec3(0.0f)),0);
	EXPECT_EQ(box.inside(vec3(0.0f),10.0f),0);
	EXPECT_EQ(box.inside(vec3(-1.0f),vec3(1.0f)),0);
	EXPECT_EQ(box.inside(unit),0);
	EXPECT_EQ(unit.inside(box),0);
	EXPECT_EQ(box.inside(sphere),0);
	EXPECT_EQ(box.insideAll(unit),0);
	EXPECT_EQ(unit.insideAll(box),0);
	EXPECT_EQ(box.insideAll(sphere),0);
	EXPECT_EQ(box.insideCube(0,vec3(0.0f)),0);
	EXPECT_EQ(box.rayIntersection(vec3(-5.0f),vec3(10.0f)),0);
	EXPECT_EQ(box.getIntersection(vec3(-5.0f),vec3(5.0f)),0);
	EXPECT_EQ(box.insideShadow(BoundSphere(vec3(0.0f),100.0f),vec3(5.0f),unit),0);
	EXPECT_EQ(box.distance(vec3(3.0f)),1e8f);
	// the directional shadow answers for the other box alone
	EXPECT_EQ(box.insideShadow(vec3(0.0f,1.0f,0.0f),unit),1);
	EXPECT_EQ(unit.insideShadow(vec3(0.0f,1.0f,0.0f),box),0);
	
	// only x decides: a box inverted in y is not empty, yet holds no point
	BoundBox half(vec3(0.0f,1.0f,0.0f),vec3(1.0f,0.0f,1.0f));
	EXPECT_EQ(half.isValid(),1);
	EXPECT_EQ(half.inside(vec3(0.5f,0.5f,0.5f)),0);
	// NaN in x is empty
	EXPECT_EQ(BoundBox(vec3(NAN,0.0f,0.0f),vec3(1.0f)).isValid(),0);
	
	// growth of an empty box
	BoundBox grown;
	grown.clear();
	grown.expand(vec3(1.0f,2.0f,3.0f));
	EXPECT_TRUE(boxIs(grown,vec3(1.0f,2.0f,3.0f) - vec3(0.0001f),vec3(1.0f,2.0f,3.0f) + vec3(0.0001f),1e-7f));
	BoundBox none(nullptr,0);
	EXPECT_EQ(none.isValid(),0);
	BoundBox empty_sphere{BoundSphere()};
	EXPECT_EQ(empty_sphere.isValid(),0);
}

TEST(MathBoundBox, OverlapAndContainment) {
	const BoundBox a(vec3(0.0f),vec3(1.0f));
	struct Case { const char *name; int result; int expected; };
	const Case cases[] = {
		{ "shared face", a.inside(BoundBox(vec3(1.0f,0.0f,0.0f),vec3(2.0f,1.0f,1.0f))), 1 },
		{ "shared corner", a.inside(BoundBox(vec3(1.0f),vec3(2.0f))), 1 },
		{ "apart", a.inside(BoundBox(vec3(1.001f,0.0f,0.0f),vec3(2.0f,1.0f,1.0f))), 0 },
		{ "itself contained", a.insideAll(a), 1 },
		{ "inner box", a.insideAll(BoundBox(vec3(0.25f),vec3(0.75f))), 1 },
		{ "crossing box", a.insideAll(BoundBox(vec3(0.25f),vec3(1.25f))), 0 },
		{ "point on the border", a.inside(vec3(1.0f,0.5f,0.0f)), 1 },
		{ "point outside", a.inside(vec3(1.0f,0.5f,-0.001f)), 0 },
		{ "cube around a point", a.inside(vec3(1.5f,0.5f,0.5f),0.5f), 1 },
		{ "cube around a point, apart", a.inside(vec3(1.5f,0.5f,0.5f),0.49f), 0 },
		{ "sphere touching", a.inside(BoundSphere(vec3(2.0f,0.5f,0.5f),1.0f)), 1 },
		{ "sphere contained", a.insideAll(BoundSphere(vec3(0.5f),0.5f)), 1 },
		{ "sphere too large", a.insideAll(BoundSphere(vec3(0.5f),0.51f)), 0 },
		{ "empty sphere", a.inside(BoundSphere()), 0 },
		{ "corners", a.inside(vec3(-1.0f),vec3(0.0f)), 1 },
		{ "ray through", a.rayIntersection(vec3(-1.0f,0.5f,0.5f),vec3(3.0f,0.0f,0.0f)), 1 },
		{ "reciprocal ray", a.irayIntersection(vec3(-1.0f,0.5f,0.5f),vec3(1.0f / 3.0f,1e8f,1e8f)), 1 },
		// the whole line through both points counts, as for rayIntersection
		{ "segment ending short", a.getIntersection(vec3(-1.0f,0.5f,0.5f),vec3(-0.5f,0.5f,0.5f)), 1 },
		{ "line missing", a.getIntersection(vec3(-1.0f,1.5f,0.5f),vec3(-0.5f,1.5f,0.5f)), 0 },
	};
	for(const Case &c : cases) EXPECT_EQ(c.result,c.expected) << c.name;
}

TEST(MathBoundBox, CompareIsStrict) {
	const BoundBox a(vec3(0.0f),vec3(1.0f));
	EXPECT_EQ(a.compare(BoundBox(vec3(0.0f),vec3(1.0f))),1);
	EXPECT_EQ(a.compare(BoundBox(vec3(0.0f,1e-6f,0.0f),vec3(1.0f))),0);
	EXPECT_EQ(a.compare(BoundBox(vec3(0.0f,5e-7f,0.0f),vec3(1.0f))),1);
}

TEST(MathBoundBox, CornersAndPlanes) {
	const BoundBox a(vec3(-1.0f,-2.0f,-3.0f),vec3(1.0f,2.0f,3.0f));
	vec3 points[9];
	points[8] = vec3(42.0f);
	a.getPoints(points,1);
	for(int i = 0; i < 8; i++) EXPECT_TRUE(near(points[i],corner(a.getMin(),a.getMax(),i))) << i;
	EXPECT_TRUE(near(points[8],vec3(42.0f)));
	
	vec4 planes[6];
	a.getPlanes(planes,0);
	MathRandom random(2);
	for(int i = 0; i < 100; i++) {
		vec3 p = random.vector3(-4.0f,4.0f);
		bool outside = false;
		for(const vec4 &plane : planes) outside |= (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w > 0.0f);
		EXPECT_EQ(!outside,a.inside(p) == 1) << describe(p);
	}
	EXPECT_TRUE(near(planes[0],vec4(1.0f,0.0f,0.0f,-1.0f)));
	EXPECT_TRUE(near(planes[5],vec4(0.0f,0.0f,-1.0f,-3.0f)));
}

TEST(MathBoundBox, Transforms) {
	const BoundBox unit(vec3(-1.0f),vec3(1.0f));
	BoundBox r = rotateZ(45.0f) * unit;
	float s = std::sqrt(2.0f);
	EXPECT_TRUE(boxIs(r,vec3(-s,-s,-1.0f),vec3(s,s,1.0f)));
	
	MathRandom random(6);
	for(int i = 0; i < 20; i++) {
		mat4 m = random.affine();
		BoundBox b(random.vector3(-3.0f,0.0f),random.vector3(0.0f,3.0f));
		BoundBox t = m * b;
		// the corners land on the new box's faces, up to rounding
		BoundBox grown(t.getMin() - vec3(1e-4f),t.getMax() + vec3(1e-4f));
		for(int c = 0; c < 8; c++) EXPECT_EQ(grown.inside(m * corner(b.getMin(),b.getMax(),c)),1);
	}
	
	BoundBox empty;
	empty.clear();
	empty.setTransform(rotateZ(30.0f));
	EXPECT_EQ(empty.isValid(),0);
	// empty in x only stays empty too
	BoundBox half(vec3(1.0f,-5.0f,-5.0f),vec3(0.0f,5.0f,5.0f));
	half.setTransform(rotateZ(45.0f));
	EXPECT_EQ(half.isValid(),0);
	
	// clipped to the transformed sphere
	BoundBox tight(vec3(-10.0f,-1.0f,-1.0f),vec3(10.0f,1.0f,1.0f));
	tight.setTransform(BoundSphere(vec3(0.0f),2.0f),translate(1.0f,0.0f,0.0f));
	EXPECT_TRUE(boxIs(tight,vec3(-1.0f,-1.0f,-1.0f),vec3(3.0f,1.0f,1.0f)));
	BoundBox gone(unit);
	gone.setTransform(BoundSphere(),mat4_identity);
	EXPECT_EQ(gone.isValid(),0);
}

TEST(MathBoundBox, GrowthBySpheresAndBoxes) {
	BoundBox a;
	a.clear();
	a.expand(BoundSphere(vec3(1.0f),0.5f));
	EXPECT_TRUE(boxIs(a,vec3(0.5f),vec3(1.5f)));
	a.expand(BoundSphere());
	EXPECT_TRUE(boxIs(a,vec3(0.5f),vec3(1.5f)));
	a.expand(BoundBox(vec3(-1.0f,0.0f,0.0f),vec3(0.0f,0.0f,3.0f)));
	EXPECT_TRUE(boxIs(a,vec3(-1.0f,0.0f,0.0f),vec3(1.5f,1.5f,3.0f)));
	BoundBox cleared;
	cleared.clear();
	a.expand(cleared);
	EXPECT_TRUE(boxIs(a,vec3(-1.0f,0.0f,0.0f),vec3(1.5f,1.5f,3.0f)));
	a.expand(vec3(5.0f,-2.0f,1.0f));
	EXPECT_TRUE(boxIs(a,vec3(-1.0f,-2.0f,0.0f),vec3(5.0f,1.5f,3.0f)));
}

TEST(MathBoundBox, CubeFaces) {
	const BoundBox px(vec3(1.0f,-0.5f,-0.5f),vec3(2.0f,0.5f,0.5f));
	const int expected_px[6] = { 1, 0, 0, 0, 0, 0 };
	for(int face = 0; face < 6; face++) EXPECT_EQ(px.insideCube(face,vec3(0.0f)),expected_px[face]) << face;
	const BoundBox around(vec3(-1.0f),vec3(1.0f));
	for(int face = 0; face < 6; face++) EXPECT_EQ(around.insideCube(face,vec3(0.5f,-0.5f,0.25f)),1) << face;
	EXPECT_EQ(around.insideCube(6,vec3(0.0f)),0);
	EXPECT_EQ(around.insideCube(-1,vec3(0.0f)),0);
	// a box on the -Y axis reaching sideways past its depth touches the -X face too
	const BoundBox wide(vec3(-3.0f,-2.0f,-0.5f),vec3(3.0f,-1.0f,0.5f));
	EXPECT_EQ(wide.insideCube(3,vec3(0.0f)),1);
	EXPECT_EQ(wide.insideCube(1,vec3(0.0f)),1);
	EXPECT_EQ(wide.insideCube(2,vec3(0.0f)),0);
}

TEST(MathBoundBox, PointLightShadow) {
	const BoundBox caster(vec3(-1.0f),vec3(1.0f));
	const BoundSphere light(vec3(5.0f,0.0f,0.0f),100.0f);
	const vec3 position(5.0f,0.0f,0.0f);
	struct Case { const char *name; BoundSphere light; vec3 position; BoundBox box; int expected; };
	const Case cases[] = {
		{ "behind the caster", light, position, BoundBox(vec3(-10.0f,-0.5f,-0.5f),vec3(-8.0f,0.5f,0.5f)), 1 },
		{ "behind, beside the pyramid", light, position, BoundBox(vec3(-10.0f,20.0f,-0.5f),vec3(-8.0f,22.0f,0.5f)), 0 },
		{ "between light and caster", light, position, BoundBox(vec3(2.0f,-0.5f,-0.5f),vec3(3.0f,0.5f,0.5f)), 0 },
		{ "overlapping the caster", light, position, BoundBox(vec3(0.5f),vec3(3.0f)), 1 },
		{ "light inside the caster", BoundSphere(vec3(0.0f),10.0f), vec3(0.5f,0.0f,0.0f), BoundBox(vec3(50.0f),vec3(51.0f)), 1 },
		{ "light out of range", BoundSphere(vec3(5.0f,0.0f,0.0f),2.0f), position, BoundBox(vec3(-10.0f,-0.5f,-0.5f),vec3(-8.0f,0.5f,0.5f)), 0 },
		{ "empty light", BoundSphere(), position, BoundBox(vec3(-10.0f,-0.5f,-0.5f),vec3(-8.0f,0.5f,0.5f)), 0 },
	};
	for(const Case &c : cases) EXPECT_EQ(caster.insideShadow(c.light,c.position,c.box),c.expected) << c.name;
	// a light off a corner lights three faces
	const vec3 diagonal(5.0f,5.0f,5.0f);
	EXPECT_EQ(caster.insideShadow(BoundSphere(diagonal,100.0f),diagonal,BoundBox(vec3(-6.0f),vec3(-5.0f))),1);
	EXPECT_EQ(caster.insideShadow(BoundSphere(diagonal,100.0f),diagonal,BoundBox(vec3(-6.0f,5.0f,-6.0f),vec3(-5.0f,6.0f,-5.0f))),0);
}

TEST(MathBoundBox, DistanceAlongTheCenterDirection) {
	const BoundBox a(vec3(-1.0f),vec3(1.0f));
	EXPECT_FLOAT_EQ(a.distance(vec3(5.0f,0.0f,0.0f)),4.0f);
	EXPECT_FLOAT_EQ(a.distance(vec3(0.0f,0.0f,-3.0f)),2.0f);
	EXPECT_FLOAT_EQ(a.distance(vec3(0.0f)),0.0f);
	EXPECT_LT(a.distance(vec3(0.5f,0.0f,0.0f)),0.0f);
	// diagonal: the nearest corner along the unit direction
	EXPECT_NEAR(a.distance(vec3(3.0f,3.0f,3.0f)),std::sqrt(27.0f) - std::sqrt(3.0f),1e-5f);
}

/******************************************************************************\
*
* BoundFrustum
*
\******************************************************************************/

/* An orthographic volume x, y in [-1, 1], z in [-3, -1]: its plane distances
 * are exact, so borders are decided without rounding.
 */
static BoundFrustum box_frustum() {
	return BoundFrustum(ortho(-1.0f,1.0f,-1.0f,1.0f,1.0f,3.0f),mat4_identity);
}

// a camera at the origin looking down -Z with 90 degrees of view
static BoundFrustum camera_frustum() {
	return BoundFrustum(perspective(90.0f,1.0f,1.0f,100.0f),mat4_identity);
}

// a square window in the plane z, from -half to half
static void window(vec3 *points,float z,float half,bool reversed = false,float x = 0.0f) {
	points[0] = vec3(x - half,-half,z);
	points[1] = vec3(x + half,-half,z);
	points[2] = vec3(x + half,half,z);
	points[3] = vec3(x - half,half,z);
	if(reversed) std::swap(points[1],points[3]);
}

TEST(MathBoundFrustum, VolumeOfTheMatrices) {
	BoundFrustum f = box_frustum();
	EXPECT_EQ(f.isValid(),1);
	EXPECT_TRUE(near(f.getCamera(),vec3(0.0f)));
	for(int i = 0; i < 8; i++) {
		vec3 expected((i & 1) ? 1.0f : -1.0f,(i & 2) ? 1.0f : -1.0f,(i & 4) ? -3.0f : -1.0f);
		EXPECT_TRUE(near(f.getPoints()[i],expected)) << i;
	}
	const vec4 planes[6] = {
		vec4(1.0f,0.0f,0.0f,1.0f), vec4(-1.0f,0.0f,0.0f,1.0f),
		vec4(0.0f,1.0f,0.0f,1.0f), vec4(0.0f,-1.0f,0.0f,1.0f),
		vec4(0.0f,0.0f,-1.0f,-1.0f), vec4(0.0f,0.0f,1.0f,3.0f),
	};
	for(int i = 0; i < 6; i++) EXPECT_TRUE(near(f.getPlanes()[i],planes[i])) << i;
	
	// a view from elsewhere: the camera and the near corners follow it
	mat4 view = lookAt(vec3(3.0f,4.0f,5.0f),vec3(0.0f),vec3(0.0f,1.0f,0.0f));
	BoundFrustum v(perspective(60.0f,1.5f,0.5f,50.0f),view);
	EXPECT_TRUE(near(v.getCamera(),vec3(3.0f,4.0f,5.0f),1e-4f));
	EXPECT_EQ(v.inside(vec3(0.0f)),1);
	EXPECT_EQ(v.inside(vec3(6.0f,8.0f,10.0f)),0);
	for(int i = 0; i < 4; i++) EXPECT_NEAR(length(v.getPoints()[i] - vec3(3.0f,4.0f,5.0f)),length(v.getPoints()[i ^ 3] - vec3(3.0f,4.0f,5.0f)),1e-4f);
}

TEST(MathBoundFrustum, PlaneBorders) {
	const BoundFrustum f = box_frustum();
	struct Case { const char *name; int result; int expected; };
	const vec3 near_face[4] = { vec3(-0.5f,-0.5f,-1.0f), vec3(0.5f,-0.5f,-1.0f), vec3(0.5f,0.5f,-1.0f), vec3(-0.5f,0.5f,-1.0f) };
	const vec3 crossing[2] = { vec3(0.0f,0.0f,-0.5f), vec3(0.0f,0.0f,-1.5f) };
	const vec3 apart[2] = { vec3(-5.0f,0.0f,-2.0f), vec3(5.0f,0.0f,-2.0f) };
	const Case cases[] = {
		{ "point on the near plane", f.inside(vec3(0.0f,0.0f,-1.0f)), 1 },
		{ "point on the far plane", f.inside(vec3(0.0f,0.0f,-3.0f)), 1 },
		{ "point on a side plane", f.inside(vec3(1.0f,0.0f,-2.0f)), 1 },
		{ "point in front of the near plane", f.inside(vec3(0.0f,0.0f,-0.999f)), 0 },
		{ "point set on the near plane", f.inside(near_face,4), 0 },
		{ "point set crossing the near plane", f.inside(crossing,2), 1 },
		// conservative: points on both sides of the volume pass
		{ "point set around the volume", f.inside(apart,2), 1 },
		{ "empty point set", f.inside(near_face,0), 0 },
		{ "sphere touching a side inside", f.insideAll(BoundSphere(vec3(0.5f,0.0f,-2.0f),0.5f)), 1 },
		{ "sphere crossing a side", f.insideAll(BoundSphere(vec3(0.6f,0.0f,-2.0f),0.5f)), 0 },
		{ "crossing sphere overlaps", f.inside(BoundSphere(vec3(0.6f,0.0f,-2.0f),0.5f)), 1 },
		{ "sphere beyond far", f.inside(BoundSphere(vec3(0.0f,0.0f,-3.6f),0.5f)), 0 },
		{ "sphere planes only", f.insidePlanes(BoundSphere(vec3(0.0f,0.0f,-3.5f),0.5f)), 1 },
		{ "box inside", f.insideAll(BoundBox(vec3(-0.5f,-0.5f,-2.5f),vec3(0.5f,0.5f,-1.5f))), 1 },
		{ "box with a corner out", f.insideAll(BoundBox(vec3(-0.5f,-0.5f,-2.5f),vec3(1.5f,0.5f,-1.5f))), 0 },
		{ "box overlapping", f.inside(BoundBox(vec3(-0.5f,-0.5f,-2.5f),vec3(1.5f,0.5f,-1.5f))), 1 },
		{ "box outside", f.inside(BoundBox(vec3(1.5f,-0.5f,-2.5f),vec3(2.5f,0.5f,-1.5f))), 0 },
		{ "box planes only", f.insidePlanes(BoundBox(vec3(-0.5f),vec3(0.5f,0.5f,-1.5f))), 1 },
		{ "box corners", f.inside(vec3(-0.5f),vec3(0.5f,0.5f,-1.5f)), 1 },
		{ "no portals: portals pass", f.insidePortals(vec3(50.0f)), 1 },
		{ "no portals: corners pass", f.insidePortals(vec3(40.0f),vec3(50.0f)), 1 },
	};
	for(const Case &c : cases) EXPECT_EQ(c.result,c.expected) << c.name;
}

TEST(MathBoundFrustum, EmptyOperands) {
	const BoundFrustum f = box_frustum();
	BoundFrustum cleared = box_frustum();
	cleared.clear();
	EXPECT_EQ(cleared.isValid(),0);
	// a cleared frustum still tests against its planes
	EXPECT_EQ(cleared.inside(vec3(0.0f,0.0f,-2.0f)),1);
	for(const BoundFrustum *other : { static_cast<const BoundFrustum*>(&cleared), static_cast<const BoundFrustum*>(nullptr) }) {
		BoundFrustum fresh;
		const BoundFrustum &o = other ? *other : fresh;
		EXPECT_EQ(f.inside(o),0);
		EXPECT_EQ(f.insideAll(o),0);
		EXPECT_EQ(f.insidePlanes(o),0);
		EXPECT_EQ(f.insidePortals(o),0);
	}
	BoundBox box;
	box.clear();
	EXPECT_EQ(f.inside(box),0);
	EXPECT_EQ(f.insideAll(box),0);
	EXPECT_EQ(f.insidePlanes(box),0);
	EXPECT_EQ(f.insidePortals(box),0);
	EXPECT_EQ(f.inside(BoundSphere()),0);
	EXPECT_EQ(f.insideAll(BoundSphere()),0);
	EXPECT_EQ(f.insidePlanes(BoundSphere()),0);
	EXPECT_EQ(f.insidePortals(BoundSphere()),0);
	// frusta as operands: the smaller inside the larger
	BoundFrustum inner(ortho(-0.5f,0.5f,-0.5f,0.5f,1.5f,2.5f),mat4_identity);
	EXPECT_EQ(f.insideAll(inner),1);
	EXPECT_EQ(f.inside(inner),1);
	EXPECT_EQ(inner.insideAll(f),0);
	EXPECT_EQ(inner.inside(f),1);
	EXPECT_EQ(f.insidePlanes(inner),1);
	EXPECT_EQ(f.insidePortals(inner),1);
	EXPECT_EQ(inner.insideAll(translate(10.0f,0.0f,0.0f) * box_frustum()),0);
}

TEST(MathBoundFrustum, PortalsNarrowTheView) {
	BoundFrustum f = camera_frustum();
	const vec3 through(0.0f,0.0f,-10.0f);
	const vec3 before(0.0f,0.0f,-3.0f);
	const vec3 beside(3.0f,0.0f,-10.0f);
	ASSERT_EQ(f.inside(through) & f.inside(before) & f.inside(beside),1);
	
	vec3 points[4];
	window(points,-5.0f,1.0f);
	ASSERT_EQ(f.addPortal(points,4),1);
	EXPECT_EQ(f.getNumPortals(),1);
	EXPECT_EQ(f.inside(through),1);
	EXPECT_EQ(f.inside(before),0);
	EXPECT_EQ(f.inside(beside),0);
	EXPECT_EQ(f.insidePortals(beside),0);
	EXPECT_EQ(f.inside(through,0.5f),1);
	EXPECT_EQ(f.inside(beside,0.5f),0);
	EXPECT_EQ(f.inside(beside,2.0f),1);
	EXPECT_EQ(f.insidePortals(BoundSphere(beside,0.5f)),0);
	EXPECT_EQ(f.insidePlanes(BoundSphere(beside,0.5f)),1);
	EXPECT_EQ(f.inside(BoundBox(vec3(-0.5f,-0.5f,-12.0f),vec3(0.5f,0.5f,-11.0f))),1);
	EXPECT_EQ(f.inside(BoundBox(vec3(2.5f,-0.5f,-12.0f),vec3(3.5f,0.5f,-11.0f))),0);
	EXPECT_EQ(f.insidePortals(vec3(2.5f,-0.5f,-12.0f),vec3(3.5f,0.5f,-11.0f)),0);
	EXPECT_EQ(f.inside(points,0),0);
	for(int i = 0; i < 4; i++) EXPECT_TRUE(near(f.getPortalPoints(0)[i],points[i]));
	EXPECT_EQ(f.getPortalPoints(1),nullptr);
	
	f.removePortal();
	EXPECT_EQ(f.getNumPortals(),0);
	EXPECT_EQ(f.inside(before),1);
	EXPECT_EQ(f.inside(beside),1);
	// a pop of an empty stack changes nothing
	f.removePortal();
	EXPECT_EQ(f.getNumPortals(),0);
}

TEST(MathBoundFrustum, RefusedPortals) {
	BoundFrustum f = camera_frustum();
	vec3 outside[4];
	window(outside,-5.0f,1.0f,false,50.0f);
	EXPECT_EQ(f.addPortal(outside,4),0);
	vec3 behind[4];
	window(behind,5.0f,1.0f);
	EXPECT_EQ(f.addPortal(behind,4),0);
	vec3 collinear[4] = { vec3(0.0f,0.0f,-5.0f), vec3(1.0f,0.0f,-5.0f), vec3(2.0f,0.0f,-5.0f), vec3(0.0f,1.0f,-5.0f) };
	EXPECT_EQ(f.addPortal(collinear,4),0);
	EXPECT_EQ(f.getNumPortals(),0);
	// a window outside the first one is not seen through it
	vec3 first[4],second[4];
	window(first,-5.0f,1.0f);
	window(second,-10.0f,1.0f,false,5.0f);
	ASSERT_EQ(f.addPortal(first,4),1);
	EXPECT_EQ(f.addPortal(second,4),0);
	EXPECT_EQ(f.getNumPortals(),1);
}

/* A window whose plane holds the camera is still pushed: its side planes all
 * lie in that plane, facing both ways, so only what touches the plane or
 * straddles it passes.
 */
TEST(MathBoundFrustum, WindowSeenEdgeOn) {
	struct Case { const char *name; vec3 points[4]; vec3 on; vec3 off; vec3 normal; };
	const Case cases[] = {
		{ "wall", { vec3(0.0f,-1.0f,-4.0f), vec3(0.0f,-1.0f,-6.0f), vec3(0.0f,1.0f,-6.0f), vec3(0.0f,1.0f,-4.0f) },
			vec3(0.0f,0.0f,-10.0f), vec3(0.5f,0.0f,-10.0f), vec3(1.0f,0.0f,0.0f) },
		{ "floor", { vec3(-1.0f,0.0f,-4.0f), vec3(1.0f,0.0f,-4.0f), vec3(1.0f,0.0f,-6.0f), vec3(-1.0f,0.0f,-6.0f) },
			vec3(0.0f,0.0f,-10.0f), vec3(0.0f,0.5f,-10.0f), vec3(0.0f,1.0f,0.0f) },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		BoundFrustum f = camera_frustum();
		ASSERT_EQ(f.addPortal(c.points,4),1);
		EXPECT_EQ(f.getNumPortals(),1);
		for(int i = 0; i < 4; i++) EXPECT_TRUE(near(f.getPortalPoints(0)[i],c.points[i]));
		EXPECT_EQ(f.inside(c.on),1);
		EXPECT_EQ(f.inside(c.off),0);
		EXPECT_EQ(f.inside(-c.off + c.on * 2.0f),0);
		// a box across the plane passes, one beside it does not
		EXPECT_EQ(f.inside(BoundBox(c.on - vec3(1.0f),c.on + vec3(1.0f))),1);
		EXPECT_EQ(f.inside(BoundBox(c.off,c.off + vec3(1.0f))),0);
		EXPECT_EQ(f.insidePlanes(BoundBox(c.off,c.off + vec3(1.0f))),1);
		f.removePortal();
		EXPECT_EQ(f.getNumPortals(),0);
		EXPECT_EQ(f.inside(c.off),1);
	}
}

TEST(MathBoundFrustum, WindingDoesNotMatter) {
	BoundFrustum a = camera_frustum(),b = camera_frustum();
	vec3 forward[4],reversed[4];
	window(forward,-5.0f,1.0f,false,0.3f);
	window(reversed,-5.0f,1.0f,true,0.3f);
	ASSERT_EQ(a.addPortal(forward,4),1);
	ASSERT_EQ(b.addPortal(reversed,4),1);
	MathRandom random(31);
	for(int i = 0; i < 300; i++) {
		vec3 p = random.vector3(-8.0f,8.0f);
		p.z = random.uniform(-20.0f,0.0f);
		EXPECT_EQ(a.inside(p),b.inside(p)) << describe(p);
		EXPECT_EQ(a.inside(p,0.3f),b.inside(p,0.3f)) << describe(p);
	}
	// the same planes in another order: the copies compare equal only as sets
	BoundFrustum c(a);
	EXPECT_EQ(c.compare(a),1);
	EXPECT_EQ(a.compare(b),0);
}

TEST(MathBoundFrustum, MorePortalsThanInlineStorage) {
	BoundFrustum f = camera_frustum();
	std::vector<std::vector<vec3>> windows;
	for(int k = 0; k < 20; k++) {
		std::vector<vec3> w(4);
		window(w.data(),-5.0f - (float)k,1.0f);
		ASSERT_EQ(f.addPortal(w.data(),4),1) << "portal " << k;
		windows.push_back(w);
	}
	EXPECT_EQ(f.getNumPortals(),20);
	EXPECT_EQ(f.inside(vec3(0.0f,0.0f,-90.0f)),1);
	EXPECT_EQ(f.inside(vec3(0.0f,0.0f,-20.0f)),0);
	
	BoundFrustum copy(f);
	EXPECT_EQ(copy.getNumPortals(),20);
	EXPECT_EQ(copy.compare(f),1);
	for(int k = 0; k < 20; k++) {
		for(int i = 0; i < 4; i++) EXPECT_TRUE(near(copy.getPortalPoints(k)[i],windows[k][i])) << k;
	}
	// assignment into a frustum whose stack is in use
	BoundFrustum assigned = camera_frustum();
	vec3 w[4];
	window(w,-3.0f,1.0f);
	ASSERT_EQ(assigned.addPortal(w,4),1);
	assigned = f;
	EXPECT_EQ(assigned.compare(f),1);
	assigned = *&assigned;
	EXPECT_EQ(assigned.getNumPortals(),20);
	
	for(int k = 0; k < 20; k++) f.removePortal();
	EXPECT_EQ(f.inside(vec3(0.0f,0.0f,-20.0f)),1);
	EXPECT_EQ(copy.inside(vec3(0.0f,0.0f,-20.0f)),0);
	// the grown stack takes new portals again
	ASSERT_EQ(f.addPortal(windows[0].data(),4),1);
	EXPECT_EQ(f.getNumPortals(),1);
}

TEST(MathBoundFrustum, CompareAndCopy) {
	BoundFrustum f = camera_frustum();
	BoundFrustum copy(f);
	EXPECT_EQ(copy.compare(f),1);
	vec3 w[4];
	window(w,-5.0f,1.0f);
	ASSERT_EQ(copy.addPortal(w,4),1);
	EXPECT_EQ(copy.compare(f),0);
	copy.removePortal();
	EXPECT_EQ(copy.compare(f),1);
	copy.clear();
	EXPECT_EQ(copy.compare(f),0);
	EXPECT_EQ(BoundFrustum().compare(BoundFrustum()),1);
}

TEST(MathBoundFrustum, TransformMovesPlanesPointsAndPortals) {
	BoundFrustum f = camera_frustum();
	vec3 w[4];
	window(w,-5.0f,1.0f);
	ASSERT_EQ(f.addPortal(w,4),1);
	mat4 m = translate(10.0f,-2.0f,3.0f) * rotateY(30.0f);
	BoundFrustum t = m * f;
	EXPECT_TRUE(near(t.getCamera(),vec3(10.0f,-2.0f,3.0f)));
	for(int i = 0; i < 8; i++) EXPECT_TRUE(near(t.getPoints()[i],m * f.getPoints()[i],1e-3f)) << i;
	for(int i = 0; i < 4; i++) EXPECT_TRUE(near(t.getPortalPoints(0)[i],m * w[i],1e-4f)) << i;
	MathRandom random(12);
	for(int i = 0; i < 300; i++) {
		vec3 p = random.vector3(-8.0f,8.0f);
		p.z = random.uniform(-30.0f,2.0f);
		EXPECT_EQ(t.inside(m * p),f.inside(p)) << describe(p);
	}
	EXPECT_EQ(t.isValid(),1);
}

TEST(MathBoundFrustum, DirectionalShadows) {
	const BoundFrustum f = box_frustum();
	// outside the left plane, the light on the far side: the shadow falls in
	const BoundSphere left(vec3(-5.0f,0.0f,-2.0f),0.5f);
	EXPECT_EQ(f.insideShadow(vec3(-1.0f,0.0f,0.0f),left),1);
	EXPECT_EQ(f.insideShadow(vec3(1.0f,0.0f,0.0f),left),0);
	// where the shadow line meets the left plane the sphere misses the top plane
	EXPECT_EQ(f.insideShadow(vec3(-1.0f,0.0f,0.0f),BoundSphere(vec3(-5.0f,5.0f,-2.0f),0.5f)),0);
	EXPECT_EQ(f.insideShadow(vec3(-1.0f,0.0f,0.0f),BoundSphere(vec3(-5.0f,1.4f,-2.0f),0.5f)),1);
	// inside the volume casts anyway; empty casts nothing
	EXPECT_EQ(f.insideShadow(vec3(0.0f,1.0f,0.0f),BoundSphere(vec3(0.0f,0.0f,-2.0f),0.1f)),1);
	EXPECT_EQ(f.insideShadow(vec3(0.0f,1.0f,0.0f),BoundSphere()),0);
}

TEST(MathBoundFrustum, PointLightShadows) {
	const BoundFrustum f = box_frustum();
	const BoundSphere range(vec3(-10.0f,0.0f,-2.0f),30.0f);
	const vec3 position(-10.0f,0.0f,-2.0f);
	struct Case { const char *name; BoundSphere light; vec3 position; BoundSphere sphere; int expected; };
	const Case cases[] = {
		{ "caster between the light and the volume", range, position, BoundSphere(vec3(-5.0f,0.0f,-2.0f),0.5f), 1 },
		{ "caster beside, shadow passing by", range, position, BoundSphere(vec3(-5.0f,5.0f,-2.0f),0.5f), 0 },
		{ "caster inside the volume", range, position, BoundSphere(vec3(0.0f,0.0f,-2.0f),0.5f), 1 },
		{ "light inside the caster", range, position, BoundSphere(vec3(-10.0f,0.0f,-2.0f),1.0f), 1 },
		{ "range ends before the volume", BoundSphere(position,6.0f), position, BoundSphere(vec3(-5.0f,0.0f,-2.0f),0.5f), 0 },
		{ "caster out of range", BoundSphere(position,2.0f), position, BoundSphere(vec3(-5.0f,0.0f,-2.0f),0.5f), 0 },
		{ "empty caster", range, position, BoundSphere(), 0 },
		{ "empty light", BoundSphere(), position, BoundSphere(vec3(-5.0f,0.0f,-2.0f),0.5f), 0 },
	};
	for(const Case &c : cases) EXPECT_EQ(f.insideShadow(c.light,c.position,c.sphere),c.expected) << c.name;
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "math/Convex.h"
#include "math/Sort.h"

#include "ConvexDigest.h"

#ifdef VELMORA_HAVE_QHULL
extern "C" {
	#include <libqhull_r/qhull_ra.h>
}
#endif

namespace {

typedef std::array<double,3> Key;

Key key(const dvec3 &v) {
	return Key{ { v.x, v.y, v.z } };
}

std::set<Key> vertex_set(const Convex &c) {
	std::set<Key> ret;
	for(int i = 0; i < c.getNumVertex(); i++) ret.insert(key(c.getVertex(i)));
	return ret;
}

std::set<Key> point_set(const std::vector<dvec3> &points) {
	std::set<Key> ret;
	for(const dvec3 &p : points) ret.insert(key(p));
	return ret;
}

std::vector<dvec3> cube_corners(const dvec3 &min,const dvec3 &max) {
	std::vector<dvec3> ret;
	for(int i = 0; i < 8; i++) {
		ret.push_back(dvec3((i & 1) ? max.x : min.x,(i & 2) ? max.y : min.y,(i & 4) ? max.z : min.z));
	}
	return ret;
}

std::vector<dvec3> random_points(int count,unsigned int seed,bool ball) {
	std::mt19937 engine(seed);
	std::uniform_real_distribution<double> u(-1.0,1.0);
	std::vector<dvec3> ret;
	while((int)ret.size() < count) {
		dvec3 p(u(engine),u(engine),u(engine));
		if(ball && length2(p) > 1.0) continue;
		ret.push_back(p);
	}
	return ret;
}

// points spread evenly over a sphere, all of them in convex position
std::vector<dvec3> sphere_points(int count) {
	std::vector<dvec3> ret;
	const double golden = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
	for(int i = 0; i < count; i++) {
		double z = 1.0 - (i + 0.5) * 2.0 / count;
		double r = std::sqrt(1.0 - z * z);
		ret.push_back(dvec3(r * std::cos(golden * i),r * std::sin(golden * i),z));
	}
	return ret;
}

// the normal of a face by Newell's method, not normalised
dvec3 face_normal(const Convex &c,int face) {
	dvec3 n(0.0);
	int num = c.getNumFaceVertex(face);
	for(int i = 0; i < num; i++) {
		const dvec3 &a = c.getVertex(c.getFaceVertex(face,i));
		const dvec3 &b = c.getVertex(c.getFaceVertex(face,(i + 1) % num));
		n.x += (a.y - b.y) * (a.z + b.z);
		n.y += (a.z - b.z) * (a.x + b.x);
		n.z += (a.x - b.x) * (a.y + b.y);
	}
	return n;
}

/* Every face is a planar convex polygon wound counter-clockwise seen from
 * outside, and every given point lies on the inner side of every face.
 */
::testing::AssertionResult well_formed(const Convex &c,const std::vector<dvec3> &points,double tolerance = 1e-9) {
	for(int f = 0; f < c.getNumFaces(); f++) {
		int num = c.getNumFaceVertex(f);
		if(num < 3) return ::testing::AssertionFailure() << "face " << f << " has " << num << " vertices";
		dvec3 n = face_normal(c,f);
		double l = length(n);
		if(!(l > 0.0)) return ::testing::AssertionFailure() << "face " << f << " has no area";
		n *= 1.0 / l;
		const dvec3 &a = c.getVertex(c.getFaceVertex(f,0));
		double d = -dot(n,a);
		for(int i = 0; i < num; i++) {
			const dvec3 &p = c.getVertex(c.getFaceVertex(f,i));
			const dvec3 &q = c.getVertex(c.getFaceVertex(f,(i + 1) % num));
			const dvec3 &r = c.getVertex(c.getFaceVertex(f,(i + 2) % num));
			if(std::fabs(dot(n,p) + d) > tolerance) return ::testing::AssertionFailure() << "face " << f << " is not planar";
			if(dot(cross(q - p,r - q),n) < -tolerance) return ::testing::AssertionFailure() << "face " << f << " is not convex at " << i;
		}
		for(size_t i = 0; i < points.size(); i++) {
			double distance = dot(n,points[i]) + d;
			if(distance > tolerance) return ::testing::AssertionFailure() << "point " << i << " is " << distance << " outside face " << f;
		}
	}
	return ::testing::AssertionSuccess();
}

#ifdef VELMORA_HAVE_QHULL

struct QhullResult {
	std::set<Key> vertices;
	double volume = 0.0;
	double area = 0.0;
	int status = -1;
};

QhullResult run_qhull(const std::vector<dvec3> &points) {
	QhullResult ret;
	std::vector<coordT> coords;
	for(const dvec3 &p : points) {
		coords.push_back(p.x);
		coords.push_back(p.y);
		coords.push_back(p.z);
	}
	qhT qh_qh;
	qhT *qh = &qh_qh;
	qh_zero(qh,stderr);
	char options[] = "qhull";
	ret.status = qh_new_qhull(qh,3,(int)points.size(),coords.data(),False,options,nullptr,stderr);
	if(ret.status == 0) {
		vertexT *vertex;
		FORALLvertices {
			int id = qh_pointid(qh,vertex->point);
			ret.vertices.insert(key(points[id]));
		}
		qh_getarea(qh,qh->facet_list);
		ret.volume = qh->totvol;
		ret.area = qh->totarea;
	}
	qh_freeqhull(qh,!qh_ALL);
	int curlong,totlong;
	qh_memfreeshort(qh,&curlong,&totlong);
	return ret;
}

#endif

}

/******************************************************************************\
*
* Hulls
*
\******************************************************************************/

TEST(Convex,CubeCorners) {
	struct Case { dvec3 min,max; };
	const Case cases[] = {
		{ dvec3(0.0,0.0,0.0), dvec3(1.0,1.0,1.0) },
		{ dvec3(-1.0,-2.0,-3.0), dvec3(1.0,2.0,3.0) },
		{ dvec3(10.0,20.0,30.0), dvec3(10.5,20.25,30.125) },
	};
	for(const Case &c : cases) {
		std::vector<dvec3> points = cube_corners(c.min,c.max);
		Convex convex;
		ASSERT_EQ(convex.create(points.data(),8,0.0f),1);
		EXPECT_EQ(convex.getNumVertex(),8);
		EXPECT_EQ(convex.getNumFaces(),6);
		for(int f = 0; f < convex.getNumFaces(); f++) EXPECT_EQ(convex.getNumFaceVertex(f),4);
		dvec3 d = c.max - c.min;
		EXPECT_EQ(convex.getVolume(),d.x * d.y * d.z);
		EXPECT_EQ(vertex_set(convex),point_set(points));
		EXPECT_TRUE(well_formed(convex,points));
	}
	// the float form gives the same hull
	const vec3 corners[8] = {
		vec3(0.0f,0.0f,0.0f), vec3(2.0f,0.0f,0.0f), vec3(0.0f,2.0f,0.0f), vec3(2.0f,2.0f,0.0f),
		vec3(0.0f,0.0f,2.0f), vec3(2.0f,0.0f,2.0f), vec3(0.0f,2.0f,2.0f), vec3(2.0f,2.0f,2.0f),
	};
	Convex convex;
	ASSERT_EQ(convex.create(corners,8,0.0f),1);
	EXPECT_EQ(convex.getNumVertex(),8);
	EXPECT_EQ(convex.getNumFaces(),6);
	EXPECT_EQ(convex.getVolume(),8.0);
}

TEST(Convex,SimpleSolids) {
	struct Case {
		const char *name;
		std::vector<dvec3> points;
		int vertices,faces,largest_face;
		double volume;
	};
	std::vector<dvec3> prism;
	for(int i = 0; i < 5; i++) {
		double a = i * 2.0 * 3.14159265358979323846 / 5.0;
		prism.push_back(dvec3(std::cos(a),std::sin(a),0.0));
		prism.push_back(dvec3(std::cos(a),std::sin(a),2.0));
	}
	// regular pentagon of circumradius 1: area 5/2 sin(72 degrees)
	double pentagon = 2.5 * std::sin(2.0 * 3.14159265358979323846 / 5.0);
	const Case cases[] = {
		{ "tetrahedron", { dvec3(0,0,0), dvec3(1,0,0), dvec3(0,1,0), dvec3(0,0,1) }, 4, 4, 3, 1.0 / 6.0 },
		{ "octahedron", { dvec3(1,0,0), dvec3(-1,0,0), dvec3(0,1,0), dvec3(0,-1,0), dvec3(0,0,1), dvec3(0,0,-1) }, 6, 8, 3, 4.0 / 3.0 },
		{ "pentagonal prism", prism, 10, 7, 5, pentagon * 2.0 },
		{ "cube with inner points", { dvec3(0,0,0), dvec3(1,0,0), dvec3(0,1,0), dvec3(1,1,0), dvec3(0,0,1), dvec3(1,0,1), dvec3(0,1,1), dvec3(1,1,1),
			dvec3(0.5,0.5,0.5), dvec3(0.25,0.75,0.5), dvec3(0.5,0.5,1.0), dvec3(0.5,0.0,0.5), dvec3(1.0,1.0,0.5) }, 8, 6, 4, 1.0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Convex convex;
		ASSERT_EQ(convex.create(c.points.data(),(int)c.points.size(),0.0f),1);
		EXPECT_EQ(convex.getNumVertex(),c.vertices);
		EXPECT_EQ(convex.getNumFaces(),c.faces);
		int largest = 0;
		for(int f = 0; f < convex.getNumFaces(); f++) largest = std::max(largest,convex.getNumFaceVertex(f));
		EXPECT_EQ(largest,c.largest_face);
		EXPECT_NEAR(convex.getVolume(),c.volume,1e-12);
		EXPECT_TRUE(well_formed(convex,c.points));
	}
}

#ifdef VELMORA_HAVE_QHULL

// Random clouds give the reference library's vertex set and volume.
TEST(Convex,RandomPointsMatchReference) {
	struct Case { int count; unsigned int seed; bool ball; };
	const Case cases[] = { { 5000, 1, false }, { 5000, 2, true }, { 5000, 3, false }, { 200, 4, true }, { 20, 5, false } };
	for(const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.count << " points, seed " << c.seed << (c.ball ? ", ball" : ", cube"));
		std::vector<dvec3> points = random_points(c.count,c.seed,c.ball);
		QhullResult reference = run_qhull(points);
		ASSERT_EQ(reference.status,0);
		Convex convex;
		ASSERT_EQ(convex.create(points.data(),c.count,0.0f),1);
		EXPECT_EQ(vertex_set(convex),reference.vertices);
		EXPECT_NEAR(convex.getVolume(),reference.volume,1e-9 * reference.volume);
		EXPECT_TRUE(well_formed(convex,points));
	}
}

// The float form reads x, y and z of each 16-byte vector.
TEST(Convex,FloatPointsMatchReference) {
	std::mt19937 engine(17);
	std::uniform_real_distribution<float> u(-10.0f,10.0f);
	std::vector<vec3> points(5000);
	std::vector<dvec3> doubles;
	for(vec3 &p : points) {
		p = vec3(u(engine),u(engine),u(engine));
		p.w = 1e30f;
		doubles.push_back(dvec3(p.x,p.y,p.z));
	}
	QhullResult reference = run_qhull(doubles);
	ASSERT_EQ(reference.status,0);
	Convex convex;
	ASSERT_EQ(convex.create(points.data(),(int)points.size(),0.0f),1);
	EXPECT_EQ(vertex_set(convex),reference.vertices);
	EXPECT_NEAR(convex.getVolume(),reference.volume,1e-9 * reference.volume);
}

#else

TEST(Convex,RandomPointsMatchReference) {
	GTEST_SKIP() << "libqhull_r is not installed";
}

#endif

/******************************************************************************\
*
* Degenerate input and limits
*
\******************************************************************************/

TEST(Convex,TooFewPoints) {
	Convex convex;
	std::vector<dvec3> corners = cube_corners(dvec3(0.0),dvec3(1.0));
	ASSERT_EQ(convex.create(corners.data(),8,0.0f),1);
	for(int count = -1; count <= 3; count++) {
		EXPECT_EQ(convex.create(corners.data(),count,0.0f),0) << count;
		EXPECT_EQ(convex.getNumVertex(),0);
		EXPECT_EQ(convex.getNumFaces(),0);
		EXPECT_EQ(convex.getVolume(),0.0);
	}
	// four points of which two are distinct within 1e-6
	const dvec3 two[] = { dvec3(0.0,0.0,0.0), dvec3(1.0,0.0,0.0), dvec3(5e-7,0.0,-5e-7), dvec3(1.0,9e-7,0.0) };
	EXPECT_EQ(convex.create(two,4,0.0f),0);
	EXPECT_EQ(convex.getNumVertex(),0);
	// many copies of three points
	std::vector<dvec3> three;
	for(int i = 0; i < 50; i++) {
		three.push_back(dvec3(0.0,0.0,0.0));
		three.push_back(dvec3(1.0,0.0,0.0));
		three.push_back(dvec3(0.0,1.0,0.0));
	}
	EXPECT_EQ(convex.create(three.data(),(int)three.size(),0.0f),1);
	EXPECT_EQ(convex.getNumVertex(),0);
	EXPECT_EQ(convex.getNumFaces(),0);
}

// Points equal within 1e-6 in every coordinate are merged.
TEST(Convex,NearDuplicatesMerge) {
	std::vector<dvec3> points;
	for(const dvec3 &p : cube_corners(dvec3(0.0),dvec3(1.0))) {
		points.push_back(p);
		points.push_back(p + dvec3(4e-7,-3e-7,4e-7));
		points.push_back(p - dvec3(4e-7,0.0,2e-7));
	}
	Convex convex;
	ASSERT_EQ(convex.create(points.data(),(int)points.size(),0.0f),1);
	EXPECT_EQ(convex.getNumVertex(),8);
	EXPECT_EQ(convex.getNumFaces(),6);
	EXPECT_NEAR(convex.getVolume(),1.0,1e-5);
}

// Points in one plane or on one line leave an empty hull with result 1.
TEST(Convex,PlanarAndCollinearPoints) {
	std::vector<std::vector<dvec3>> sets(3);
	for(int i = 0; i < 10; i++) {
		for(int j = 0; j < 10; j++) sets[0].push_back(dvec3(i * 0.1,j * 0.3,0.5));
		sets[1].push_back(dvec3(1.0,i * 0.25,-2.0 + i * 0.5));
		sets[1].push_back(dvec3(1.0,-i * 0.125,i));
		sets[2].push_back(dvec3(i,2.0 * i,-3.0 * i));
	}
	for(size_t s = 0; s < sets.size(); s++) {
		Convex convex;
		EXPECT_EQ(convex.create(sets[s].data(),(int)sets[s].size(),0.0f),1) << s;
		EXPECT_EQ(convex.getNumVertex(),0) << s;
		EXPECT_EQ(convex.getNumFaces(),0) << s;
		EXPECT_EQ(convex.getVolume(),0.0) << s;
		dvec3 min,max;
		convex.getBoundBox(min,max);
		EXPECT_EQ(min.x,1e8);
		EXPECT_EQ(max.z,-1e8);
	}
}

// Past 1000 insertions the hull gives up with an error and is left empty;
// points all in convex position need one insertion each.
TEST(Convex,InsertionLimit) {
	Convex convex;
	std::vector<dvec3> fits = sphere_points(1002);
	ASSERT_EQ(convex.create(fits.data(),(int)fits.size(),0.0f),1);
	EXPECT_EQ(convex.getNumVertex(),1002);
	
	std::vector<dvec3> points = sphere_points(1500);
	testing::internal::CaptureStderr();
	int ret = convex.create(points.data(),(int)points.size(),0.0f);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(ret,0);
	EXPECT_EQ(err,"Convex::create_convex(): can't create convex hull\n");
	EXPECT_EQ(convex.getNumVertex(),0);
	EXPECT_EQ(convex.getNumFaces(),0);
	EXPECT_EQ(convex.getVolume(),0.0);
	
	// the same object builds the next hull normally
	std::vector<dvec3> corners = cube_corners(dvec3(0.0),dvec3(3.0));
	ASSERT_EQ(convex.create(corners.data(),8,0.0f),1);
	EXPECT_EQ(convex.getVolume(),27.0);
}

/* The threshold is a fraction of half the box diagonal: a bump closer than
 * that to the hull is not inserted, 1 or more gives the starting
 * tetrahedron, and a negative threshold acts as 0.
 */
TEST(Convex,Threshold) {
	// a bump 0.02 above the top of a box that is longest along x, so that the
	// bump is not among the starting points
	std::vector<dvec3> points = cube_corners(dvec3(0.0),dvec3(2.0,1.0,1.0));
	points.push_back(dvec3(1.0,0.5,1.02));
	Convex convex;
	ASSERT_EQ(convex.create(points.data(),(int)points.size(),0.0f),1);
	EXPECT_EQ(convex.getNumVertex(),9);
	EXPECT_EQ(convex.getNumFaces(),9);
	// h = 0.5 * |(2, 1, 1.02)| * 0.01, about 0.0123, is below 0.02
	ASSERT_EQ(convex.create(points.data(),(int)points.size(),0.01f),1);
	EXPECT_EQ(convex.getNumVertex(),9);
	ASSERT_EQ(convex.create(points.data(),(int)points.size(),0.02f),1);
	EXPECT_EQ(convex.getNumVertex(),8);
	EXPECT_EQ(convex.getNumFaces(),6);
	
	std::vector<dvec3> cloud = random_points(3000,9,true);
	Convex exact,negative,coarse,coarser;
	ASSERT_EQ(exact.create(cloud.data(),(int)cloud.size(),0.0f),1);
	ASSERT_EQ(negative.create(cloud.data(),(int)cloud.size(),-0.5f),1);
	EXPECT_EQ(vertex_set(exact),vertex_set(negative));
	ASSERT_EQ(coarse.create(cloud.data(),(int)cloud.size(),1.0f),1);
	EXPECT_EQ(coarse.getNumVertex(),4);
	EXPECT_EQ(coarse.getNumFaces(),4);
	ASSERT_EQ(coarser.create(cloud.data(),(int)cloud.size(),7.0f),1);
	EXPECT_EQ(vertex_set(coarse),vertex_set(coarser));
	// a simplified hull keeps input points and stays within the exact one
	Convex simple;
	ASSERT_EQ(simple.create(cloud.data(),(int)cloud.size(),0.1f),1);
	EXPECT_LT(simple.getNumVertex(),exact.getNumVertex());
	EXPECT_LT(simple.getVolume(),exact.getVolume());
	std::set<Key> all = vertex_set(exact);
	for(const Key &k : vertex_set(simple)) EXPECT_TRUE(all.count(k));
}

/******************************************************************************\
*
* Mass properties and copies
*
\******************************************************************************/

// A box off the origin: volume, centre and the tensor about the origin,
// whose products of inertia are the products of the mean coordinates.
TEST(Convex,BoxMassProperties) {
	dvec3 lo(1.0,-1.0,2.0),hi(3.0,0.0,5.0);
	std::vector<dvec3> points = cube_corners(lo,hi);
	Convex convex;
	ASSERT_EQ(convex.create(points.data(),8,0.0f),1);
	EXPECT_DOUBLE_EQ(convex.getVolume(),6.0);
	dvec3 center = convex.getCenter();
	EXPECT_NEAR(center.x,2.0,1e-12);
	EXPECT_NEAR(center.y,-0.5,1e-12);
	EXPECT_NEAR(center.z,3.5,1e-12);
	auto mean2 = [](double a,double b) { return (b * b * b - a * a * a) / (3.0 * (b - a)); };
	double x2 = mean2(lo.x,hi.x),y2 = mean2(lo.y,hi.y),z2 = mean2(lo.z,hi.z);
	mat3 inertia = convex.getInertia();
	EXPECT_NEAR(inertia.m00,y2 + z2,1e-5);
	EXPECT_NEAR(inertia.m11,x2 + z2,1e-5);
	EXPECT_NEAR(inertia.m22,x2 + y2,1e-5);
	EXPECT_NEAR(inertia.m01,-2.0 * -0.5,1e-5);
	EXPECT_NEAR(inertia.m10,-2.0 * -0.5,1e-5);
	EXPECT_NEAR(inertia.m12,-(-0.5 * 3.5),1e-5);
	EXPECT_NEAR(inertia.m21,-(-0.5 * 3.5),1e-5);
	EXPECT_NEAR(inertia.m02,-(2.0 * 3.5),1e-5);
	EXPECT_NEAR(inertia.m20,-(2.0 * 3.5),1e-5);
	
	dvec3 min,max;
	convex.getBoundBox(min,max);
	EXPECT_EQ(key(min),key(lo));
	EXPECT_EQ(key(max),key(hi));
}

// A tetrahedron with a corner at the origin: its known centre and tensor.
TEST(Convex,TetrahedronMassProperties) {
	const dvec3 points[] = { dvec3(0,0,0), dvec3(2,0,0), dvec3(0,3,0), dvec3(0,0,4) };
	Convex convex;
	ASSERT_EQ(convex.create(points,4,0.0f),1);
	EXPECT_DOUBLE_EQ(convex.getVolume(),4.0);
	dvec3 center = convex.getCenter();
	EXPECT_NEAR(center.x,0.5,1e-12);
	EXPECT_NEAR(center.y,0.75,1e-12);
	EXPECT_NEAR(center.z,1.0,1e-12);
	// for the corner tetrahedron, E[x^2] = a^2 / 10 and E[xy] = a b / 20
	mat3 inertia = convex.getInertia();
	EXPECT_NEAR(inertia.m00,(9.0 + 16.0) / 10.0,1e-5);
	EXPECT_NEAR(inertia.m11,(4.0 + 16.0) / 10.0,1e-5);
	EXPECT_NEAR(inertia.m22,(4.0 + 9.0) / 10.0,1e-5);
	EXPECT_NEAR(inertia.m01,-6.0 / 20.0,1e-5);
	EXPECT_NEAR(inertia.m12,-12.0 / 20.0,1e-5);
	EXPECT_NEAR(inertia.m02,-8.0 / 20.0,1e-5);
}

TEST(Convex,CopiesAndReuse) {
	std::vector<dvec3> cloud = random_points(2000,21,true);
	Convex a;
	ASSERT_EQ(a.create(cloud.data(),(int)cloud.size(),0.0f),1);
	
	Convex b(a);
	EXPECT_EQ(vertex_set(b),vertex_set(a));
	EXPECT_EQ(b.getVolume(),a.getVolume());
	ASSERT_EQ(b.getNumFaces(),a.getNumFaces());
	for(int f = 0; f < a.getNumFaces(); f++) {
		ASSERT_EQ(b.getNumFaceVertex(f),a.getNumFaceVertex(f));
		for(int k = 0; k < a.getNumFaceVertex(f); k++) EXPECT_EQ(b.getFaceVertex(f,k),a.getFaceVertex(f,k));
	}
	EXPECT_NEAR(b.getCenter().x,a.getCenter().x,1e-12);
	
	// assignment over a built hull, and to itself
	std::vector<dvec3> corners = cube_corners(dvec3(0.0),dvec3(1.0));
	Convex c;
	ASSERT_EQ(c.create(corners.data(),8,0.0f),1);
	c = a;
	EXPECT_EQ(c.getNumFaces(),a.getNumFaces());
	EXPECT_EQ(c.getVolume(),a.getVolume());
	Convex &self = c;
	c = self;
	EXPECT_EQ(c.getNumFaces(),a.getNumFaces());
	
	// a large hull, then a small one in the same object: reused faces
	ASSERT_EQ(a.create(corners.data(),8,0.0f),1);
	EXPECT_EQ(a.getNumFaces(),6);
	for(int f = 0; f < 6; f++) EXPECT_EQ(a.getNumFaceVertex(f),4);
	EXPECT_TRUE(well_formed(a,corners));
	a.clear();
	EXPECT_EQ(a.getNumVertex(),0);
	EXPECT_EQ(a.getNumFaces(),0);
	EXPECT_EQ(a.getVolume(),0.0);
	// the copy is independent of the original's later changes
	EXPECT_EQ(vertex_set(b).size(),(size_t)b.getNumVertex());
	EXPECT_GT(b.getNumVertex(),8);
}

TEST(Convex,Comparisons) {
	EXPECT_EQ(Convex::vertex_compare(dvec3(0.0,5.0,5.0),dvec3(1e-6 * 0.9,-5.0,-5.0)),1);
	EXPECT_EQ(Convex::vertex_compare(dvec3(1.0,2.0,3.0),dvec3(1.0,2.0 + 2e-6,0.0)),-1);
	EXPECT_EQ(Convex::vertex_compare(dvec3(1.0,2.0,3.0),dvec3(1.0 + 9e-7,2.0 - 9e-7,3.0)),0);
	Convex::Triangle a,b;
	const double pa[4] = { 0.0, 0.0, 1.0, -2.0 };
	const double pb[4] = { 0.0, 0.0, 1.0, -2.0 + 5e-7 };
	for(int i = 0; i < 4; i++) {
		a.plane[i] = pa[i];
		b.plane[i] = pb[i];
	}
	EXPECT_EQ(Convex::triangle_compare(&a,&b),0);
	b.plane[3] = -1.0;
	EXPECT_EQ(Convex::triangle_compare(&a,&b),-1);
	EXPECT_EQ(Convex::triangle_compare(&b,&a),1);
}

/******************************************************************************\
*
* Large clouds
*
\******************************************************************************/

namespace {

// a generator of its own, so that the clouds are the same with every library
struct Lcg {
	unsigned long long state;
	explicit Lcg(unsigned long long seed) : state(seed * 2862933555777941757ULL + 3037000493ULL) { }
	double next() {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return (double)(state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
	}
};

enum CloudKind {
	CLOUD_CUBE,			// uniform in a cube
	CLOUD_GRID,			// on a coarse lattice: equal coordinates and exact duplicates
	CLOUD_JITTER,		// lattice points moved by less than the merge tolerance
	CLOUD_SLABS,		// a few x values shared by many points
};

// z first, then y and x, as the digests were taken: the order of a call's
// arguments is the compiler's choice
dvec3 draw(Lcg &lcg) {
	double z = lcg.next();
	double y = lcg.next();
	double x = lcg.next();
	return dvec3(x,y,z);
}

std::vector<dvec3> cloud(CloudKind kind,int count,unsigned long long seed) {
	Lcg lcg(seed);
	std::vector<dvec3> ret;
	for(int i = 0; i < count; i++) {
		dvec3 p = draw(lcg);
		switch(kind) {
			case CLOUD_CUBE: break;
			case CLOUD_GRID: p = dvec3(std::floor(p.x * 6.0),std::floor(p.y * 6.0),std::floor(p.z * 6.0)) * (1.0 / 6.0); break;
			case CLOUD_JITTER: p = dvec3(std::floor(p.x * 9.0),std::floor(p.y * 9.0),std::floor(p.z * 9.0)) * (1.0 / 9.0) + draw(lcg) * 6e-7; break;
			case CLOUD_SLABS: p.x = std::floor(p.x * 40.0) / 40.0 + lcg.next() * 4e-7; break;
		}
		ret.push_back(p);
	}
	return ret;
}

} // namespace

// Hulls of large clouds are the same, vertex order and faces included, as
// the engine has always built them: shapes and saved fragments depend on it.
TEST(Convex,LargeCloudsKeepTheirOrder) {
	struct Case { CloudKind kind; int count; unsigned long long seed; float threshold; unsigned long long digest; };
	const Case cases[] = {
		{ CLOUD_CUBE, 300, 1, 0.0f, 11628447397448483803ULL },
		{ CLOUD_CUBE, 5000, 2, 0.0f, 1922607745092507466ULL },
		{ CLOUD_CUBE, 40000, 3, 0.0f, 17226259960508565576ULL },
		{ CLOUD_CUBE, 40000, 4, 0.02f, 16046814223675284635ULL },
		{ CLOUD_GRID, 5000, 5, 0.0f, 12393356216041817424ULL },
		// sliver planes are unit planes, not scaled by 1e8: other near-duplicates stay
		{ CLOUD_JITTER, 5000, 6, 0.0f, 6000985263559990037ULL },
		{ CLOUD_SLABS, 20000, 7, 0.0f, 438055319751316385ULL },
		// points whose x chain within the tolerance in runs that do not order
		{ CLOUD_CUBE, 100000, 8, 0.0f, 18338708001250080832ULL },
		{ CLOUD_CUBE, 100000, 9, 0.01f, 2202694846590057529ULL },
		{ CLOUD_SLABS, 100000, 10, 0.0f, 16044704695589985139ULL },
		{ CLOUD_JITTER, 60000, 11, 0.0f, 99805362234984246ULL },
	};
	for(const Case &c : cases) {
		std::vector<dvec3> points = cloud(c.kind,c.count,c.seed);
		Convex convex;
		ASSERT_EQ(convex.create(points.data(),(int)points.size(),c.threshold),1) << c.kind << " " << c.count;
		EXPECT_EQ(convex_digest(convex),c.digest) << c.kind << " " << c.count << " " << convex.getNumVertex() << " vertices";
	}
}

// The fast sort of large clouds gives the quick sort's order bit for bit, also
// where the tolerance tangles it: duplicates, ties within the tolerance, runs
// of x that do not order, signed zeros and runs of equal x.
TEST(Convex,SortVertexMatchesQuickSort) {
	struct Case { CloudKind kind; int count; unsigned long long seed; };
	const Case cases[] = {
		{ CLOUD_CUBE, 100, 11 },
		{ CLOUD_CUBE, 300, 12 },
		{ CLOUD_CUBE, 50000, 13 },
		{ CLOUD_GRID, 3000, 14 },
		{ CLOUD_JITTER, 3000, 15 },
		{ CLOUD_SLABS, 3000, 16 },
	};
	std::vector<std::vector<dvec3>> clouds;
	for(const Case &c : cases) clouds.push_back(cloud(c.kind,c.count,c.seed));
	// one exact duplicate in a cloud that is otherwise strict
	clouds.push_back(cloud(CLOUD_CUBE,2000,17));
	clouds.back()[1500] = clouds.back()[20];
	// x values a little apart, chained within the tolerance, and signed zeros
	std::vector<dvec3> chained = cloud(CLOUD_CUBE,2000,18);
	for(int i = 0; i < 2000; i += 7) chained[i].x = (i % 3 == 0) ? 0.0 : -0.0;
	for(int i = 1; i < 2000; i += 5) chained[i].x = 0.5 + (i % 11) * 4e-7;
	clouds.push_back(chained);
	// a long run of equal x in a cloud that is otherwise spread out
	std::vector<dvec3> run = cloud(CLOUD_CUBE,20000,19);
	for(int i = 0; i < 20000; i += 50) run[i].x = 0.25;
	clouds.push_back(run);
	// x so dense that runs chain within the tolerance and many do not order,
	// as in a large cube
	clouds.push_back(cloud(CLOUD_CUBE,100000,20));
	std::vector<dvec3> dense = cloud(CLOUD_CUBE,30000,21);
	for(size_t i = 0; i < dense.size(); i++) dense[i].x *= 4e-3;
	clouds.push_back(dense);
	// dense and ordered already, forwards and backwards: the ranges found in
	// order are left as the quick sort leaves them
	std::vector<dvec3> ordered = dense;
	quick_sort_2(ordered.data(),(int)ordered.size(),[](const dvec3 &v0,const dvec3 &v1) { return Convex::vertex_compare(v0,v1); });
	clouds.push_back(ordered);
	std::reverse(ordered.begin(),ordered.end());
	clouds.push_back(ordered);
	// near-duplicates of a dense cloud: ties among points of different x
	std::vector<dvec3> twins = cloud(CLOUD_CUBE,20000,22);
	for(size_t i = 0; i < twins.size(); i++) {
		twins[i].x *= 2e-3;
		if(i % 3 == 1) twins[i] = twins[i - 1] + dvec3(4e-7,-3e-7,2e-7);
	}
	clouds.push_back(twins);
	// one point far out in x, and x spanning more than a double can hold:
	// the others crowd together when sorted by x
	std::vector<dvec3> far = cloud(CLOUD_CUBE,5000,23);
	far[100].x = 1e30;
	clouds.push_back(far);
	far[200].x = -1.5e308;
	far[300].x = 1.5e308;
	clouds.push_back(far);
	// one long run built against the middle pivot, so that the depth budget
	// runs out and the heap sort finishes, some points out of turn in y
	const int killer_count = 4096;
	std::vector<int> killer(killer_count,0);
	std::vector<int> slots(killer_count);
	for(int i = 0; i < killer_count; i++) slots[i] = i;
	int value = killer_count;
	for(int lo = 0,hi = killer_count - 1; hi > lo; hi--) {
		int mid = (lo + hi) >> 1;
		killer[slots[mid]] = value--;
		std::swap(slots[mid],slots[hi]);
	}
	killer[slots[0]] = value;
	std::vector<dvec3> against(killer_count);
	for(int i = 0; i < killer_count; i++) {
		double y = -(double)killer[i];
		if(killer[i] % 7 == 0 && killer[i] < killer_count / 2) y -= 3.0;
		against[i] = dvec3(killer[i] * -1e-7,y,0.0);
	}
	clouds.push_back(against);
	
	for(size_t i = 0; i < clouds.size(); i++) {
		std::vector<dvec3> expected = clouds[i];
		quick_sort_2(expected.data(),(int)expected.size(),[](const dvec3 &v0,const dvec3 &v1) { return Convex::vertex_compare(v0,v1); });
		std::vector<dvec3> points = clouds[i];
		Convex::sort_vertex(points.data(),(int)points.size());
		ASSERT_EQ(memcmp(points.data(),expected.data(),sizeof(dvec3) * points.size()),0) << "cloud " << i;
	}
}

/******************************************************************************\
*
* Near-duplicate points at a large scale
*
\******************************************************************************/

namespace {

// a cloud at scale 1000 in which some points have a twin 2e-6 to 1e-5 away,
// many of the points in one tilted plane, all rounded to floats as vertex data
// is: the plane's points lie a rounding off it
std::vector<dvec3> convex_twin_cloud(unsigned int seed) {
	std::mt19937 engine(seed);
	std::uniform_real_distribution<double> u(-1.0,1.0);
	std::uniform_real_distribution<double> gap(2e-6,1e-5);
	int count = 6 + (int)(engine() % 20);
	dvec3 n(u(engine),u(engine),u(engine));
	n *= 1.0 / length(n);
	dvec3 a = (std::fabs(n.x) < 0.7) ? cross(n,dvec3(1.0,0.0,0.0)) : cross(n,dvec3(0.0,1.0,0.0));
	a *= 1.0 / length(a);
	dvec3 b = cross(n,a);
	double offset = u(engine) * 400.0;
	int planar = (int)(engine() % 3);
	std::vector<dvec3> ret;
	for(int i = 0; i < count; i++) {
		dvec3 p(u(engine) * 1000.0,u(engine) * 1000.0,u(engine) * 1000.0);
		if(planar && i % (planar + 1) != 0) p = n * offset + a * (u(engine) * 1000.0) + b * (u(engine) * 1000.0);
		ret.push_back(dvec3((float)p.x,(float)p.y,(float)p.z));
	}
	int twins = 1 + (int)(engine() % 4);
	for(int i = 0; i < twins; i++) {
		const dvec3 &p = ret[engine() % count];
		dvec3 d = a * u(engine) + b * u(engine);
		if(engine() % 2) d += n * u(engine);
		d *= gap(engine) / length(d);
		ret.push_back(dvec3((float)(p.x + d.x),(float)(p.y + d.y),(float)(p.z + d.z)));
	}
	return ret;
}

// the largest distance of a point outside a face plane of the hull
double convex_largest_outside(const Convex &c,const std::vector<dvec3> &points) {
	double ret = -1e30;
	for(int f = 0; f < c.getNumFaces(); f++) {
		dvec3 n = face_normal(c,f);
		n *= 1.0 / length(n);
		double d = -dot(n,c.getVertex(c.getFaceVertex(f,0)));
		for(const dvec3 &p : points) ret = std::max(ret,dot(n,p) + d);
	}
	return ret;
}

}

/* A near-duplicate pair beside a nearly flat face: the hull is built, holds
 * every point and has the reference volume.
 */
TEST(Convex,NearDuplicatePairAtLargeScale) {
	const vec3 points[7] = {
		vec3(737.49896240234375f,383.44229125976562f,-371.2703857421875f),
		vec3(675.1893310546875f,383.44229125976562f,-516.3623046875f),
		vec3(383.44232177734375f,383.44232177734375f,-1052.324462890625f),
		vec3(306.35980224609375f,383.44232177734375f,-1123.060302734375f),
		vec3(59.741401672363281f,692.84619140625f,-837.07470703125f),
		vec3(243.35005187988281f,383.44232177734375f,-1169.061767578125f),
		vec3(243.35003662109375f,383.44232177734375f,-1169.061767578125f),
	};
	std::vector<dvec3> doubles;
	for(const vec3 &p : points) doubles.push_back(dvec3(p.x,p.y,p.z));
	Convex convex;
	ASSERT_EQ(convex.create(points,7,0.0f),1);
	EXPECT_GE(convex.getNumVertex(),6);
	EXPECT_GE(convex.getNumFaces(),5);
	EXPECT_NEAR(convex.getVolume(),3296413.4,0.1);
	EXPECT_LE(convex_largest_outside(convex,doubles),1e-4);
}

#ifdef VELMORA_HAVE_QHULL

// Seeded clouds with near-duplicates: none is refused, each holds its points
// and has the reference volume.
TEST(Convex,NearDuplicateCloudsMatchReference) {
	int refused = 0;
	testing::internal::CaptureStderr();
	for(unsigned int seed = 1; seed <= 530; seed++) {
		std::vector<dvec3> points = convex_twin_cloud(seed);
		QhullResult reference = run_qhull(points);
		EXPECT_EQ(reference.status,0) << "seed " << seed;
		Convex convex;
		if(convex.create(points.data(),(int)points.size(),0.0f) == 0) {
			refused++;
			continue;
		}
		EXPECT_NEAR(convex.getVolume(),reference.volume,1e-7 * reference.volume) << "seed " << seed;
		EXPECT_LE(convex_largest_outside(convex,points),1e-4) << "seed " << seed;
	}
	std::string errors = testing::internal::GetCapturedStderr();
	EXPECT_EQ(refused,0) << errors;
}

#endif

namespace {

// points of a cut through a sphere of 14 segments and radius 199; three of
// them lie within 1e-6 of one line, so the hull has a needle face
const dvec3 convex_sphere_cut[12] = {
	dvec3(15.895287736091458,124.70419311523438,152.43862915039062),
	dvec3(-15.144804000854492,-66.353721618652344,186.99366760253906),
	dvec3(-43.607723236083984,-191.05792236328125,34.555034637451172),
	dvec3(-43.607723236083984,-191.05792236328125,-34.555034637451172),
	dvec3(-68.060134887695312,8.3349625961434519e-15,-186.99366760253906),
	dvec3(-39.35977875789721,4.8201826852221776e-15,-192.0543152257523),
	dvec3(-79.751335144042969,100.00501251220703,152.43862915039062),
	dvec3(-67.171824507304962,106.06298118141996,-152.43862915039062),
	dvec3(-64.359423644085027,91.987902134542949,-160.67104906710654),
	dvec3(-61.350977782740927,76.93169180264411,-169.47732365863735),
	dvec3(-79.751335144042969,-100.00501251220703,152.43862915039062),
	dvec3(-195.97132873535156,2.3999565559157908e-14,-34.555034637451172),
};

/* The points of a hull cut by a plane as fracture pieces make them: the
 * vertices on the positive side, and where a face edge crosses the plane (the
 * sides taken from float copies) the crossing worked in doubles.
 */
std::vector<dvec3> convex_cut(const Convex &c,const dvec3 &n,double offset) {
	std::vector<dvec3> ret;
	auto side = [&](const dvec3 &p) {
		return (double)((float)n.x * (float)p.x + (float)n.y * (float)p.y + (float)n.z * (float)p.z + (float)offset);
	};
	for(int f = 0; f < c.getNumFaces(); f++) {
		int num = c.getNumFaceVertex(f);
		for(int i = 0; i < num; i++) {
			const dvec3 &a = c.getVertex(c.getFaceVertex(f,i));
			const dvec3 &b = c.getVertex(c.getFaceVertex(f,(i + 1) % num));
			double da = side(a);
			double db = side(b);
			if(da > 0.0) ret.push_back(a);
			if((da > 0.0) != (db > 0.0)) ret.push_back(a + (b - a) * (da / (da - db)));
		}
	}
	return ret;
}

// the vertices of a sphere of the given segments, rounded to floats
std::vector<dvec3> convex_sphere_vertices(int segments,double radius) {
	std::vector<dvec3> ret;
	int stacks = segments / 2 + 2;
	for(int j = 0; j <= stacks; j++) {
		double phi = 3.14159265358979323846 * ((double)j / stacks - 0.5);
		for(int i = 0; i < segments; i++) {
			double theta = 2.0 * 3.14159265358979323846 * i / segments;
			dvec3 p(std::cos(phi) * std::cos(theta),std::cos(phi) * std::sin(theta),std::sin(phi));
			p *= radius;
			ret.push_back(dvec3((float)p.x,(float)p.y,(float)p.z));
			if(j == 0 || j == stacks) break;
		}
	}
	return ret;
}

}

/* The cut of a coarse sphere with a needle face builds at error 0 as at
 * 0.01: all twelve points are vertices.
 */
TEST(Convex,NeedleFaceOfASphereCut) {
	std::vector<dvec3> points(convex_sphere_cut,convex_sphere_cut + 12);
	for(float error : { 0.0f, 0.01f }) {
		SCOPED_TRACE(testing::Message() << "error " << error);
		Convex convex;
		ASSERT_EQ(convex.create(points.data(),12,error),1);
		if(error == 0.0f) {
			EXPECT_EQ(convex.getNumVertex(),12);
		}
		EXPECT_NEAR(convex.getVolume(),7054682.36,0.01);
		EXPECT_TRUE(well_formed(convex,points,1e-5));
	}
}

#ifdef VELMORA_HAVE_QHULL

/* Seeded spreads at sizes from 0.01 to 1000, at error 0 and 0.01: random
 * boxes and balls, and coarse spheres cut again and again by random planes,
 * whose crossings lie nearly on the old edges. Every hull is built, holds its
 * points within its threshold and has the reference volume less at most the
 * threshold's layer over its surface.
 */
TEST(Convex,SpreadsAtAllSizesMatchReference) {
	std::mt19937 engine(2026);
	std::uniform_real_distribution<double> u(-1.0,1.0);
	int num_cases = 0;
	int refused = 0;
	for(int run = 0; run < 480; run++) {
		double size = std::pow(10.0,-2.0 + 5.0 * (u(engine) * 0.5 + 0.5));
		float error = (run % 8 < 4) ? 0.0f : 0.01f;
		std::vector<std::vector<dvec3>> clouds;
		if(run % 4 == 3) {
			// points a hair outside the edges of a coarse sphere: needle faces
			int segments = 6 + (int)(engine() % 12);
			std::vector<dvec3> cloud = convex_sphere_vertices(segments,size);
			int count = (int)cloud.size();
			for(int i = 0; i < 12; i++) {
				int a = 1 + (int)(engine() % (count - 2 - segments));
				int b = (engine() % 2) ? a + 1 : a + segments;
				double t = 0.2 + 0.6 * (u(engine) * 0.5 + 0.5);
				dvec3 p = cloud[a] + (cloud[b] - cloud[a]) * t;
				double lift = 1e-6 * (1.5 + 4.0 * (u(engine) * 0.5 + 0.5));
				cloud.push_back(p + p * (lift / length(p)));
			}
			clouds.push_back(cloud);
		} else if(run % 4 != 2) {
			int count = 5 + (int)(engine() % 40);
			std::vector<dvec3> cloud;
			while((int)cloud.size() < count) {
				dvec3 p(u(engine),u(engine),u(engine));
				if(run % 4 == 1 && length2(p) > 1.0) continue;
				p *= size;
				cloud.push_back(dvec3((float)p.x,(float)p.y,(float)p.z));
			}
			clouds.push_back(cloud);
		} else {
			std::vector<dvec3> cloud = convex_sphere_vertices(6 + (int)(engine() % 12),size);
			for(int cut = 0; cut < 6; cut++) {
				clouds.push_back(cloud);
				Convex hull;
				if(hull.create(cloud.data(),(int)cloud.size(),error) == 0) break;
				dvec3 n(u(engine),u(engine),u(engine));
				n *= 1.0 / length(n);
				// through a point of the middle half of the hull along n
				dvec3 min,max;
				hull.getBoundBox(min,max);
				dvec3 centre = (min + max) * 0.5 + (max - min) * (u(engine) * 0.25);
				cloud = convex_cut(hull,n,-dot(n,centre));
			}
		}
		for(size_t k = 0; k < clouds.size(); k++) {
			const std::vector<dvec3> &points = clouds[k];
			SCOPED_TRACE(testing::Message() << "run " << run << " cloud " << k << ", size " << size << ", error " << error);
			QhullResult reference = run_qhull(points);
			if(reference.status != 0 || !(reference.volume > 1e-9 * size * size * size)) continue;
			num_cases++;
			dvec3 min(1e30),max(-1e30);
			for(const dvec3 &p : points) {
				min = ::min(min,p);
				max = ::max(max,p);
			}
			double threshold = 1e-6 + 0.5 * length(max - min) * error;
			Convex convex;
			if(convex.create(points.data(),(int)points.size(),error) == 0) {
				ADD_FAILURE() << "refused";
				refused++;
				continue;
			}
			EXPECT_LE(convex.getVolume(),reference.volume * (1.0 + 1e-9));
			EXPECT_GE(convex.getVolume(),reference.volume * (1.0 - 1e-9) - reference.area * threshold);
			// faces merge triangles whose normals agree within 1e-6, so a
			// face's plane may tilt by that much over the size
			EXPECT_LE(convex_largest_outside(convex,points),threshold + 1e-6 * size);
		}
	}
	EXPECT_EQ(refused,0);
	EXPECT_GT(num_cases,1000);
}

#endif

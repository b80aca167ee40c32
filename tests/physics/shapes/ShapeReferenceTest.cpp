// The shapes against independent double-precision references: segment tests
// against dense sampling of a signed distance, hull mass properties against a
// tetrahedron sum, and exact buoyancy against the hull of the clipped points.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "math/Convex.h"
#include "math/Transform.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"
#include "physics/PhysicsTestUtil.h"

using physics_test::D3;

namespace {

// the point in the shape's local frame, in double
D3 toLocal(const mat4 &m, const D3 &p) {
	// The dot products with the matrix columns undo the rotation only while those columns are
	// orthonormal; a scaled transform would break every distance measured from the result.
	D3 t = p - D3(m.getColumn3(3));
	return D3(t.dot(D3(m.getColumn3(0))), t.dot(D3(m.getColumn3(1))), t.dot(D3(m.getColumn3(2))));
}

// Projects the point on the line and clamps the parameter to the segment's ends. A segment of zero
// length takes t = 0 and becomes a plain distance to a.
double segmentDistance(const D3 &p, const D3 &a, const D3 &b) {
	D3 ab = b - a;
	double l2 = ab.dot(ab);
	double t = (l2 > 0.0) ? std::clamp((p - a).dot(ab) / l2, 0.0, 1.0) : 0.0;
	return (p - (a + ab * t)).length();
}

// exact signed distance of a point to the shape, negative inside; the hull's
// outside distance may be its lower bound, the largest plane distance, unless
// asked exact
double signedDistance(const Shape &shape, const D3 &p, bool exact = true) {
	// All kinds are measured in the local frame, since a rigid placement keeps distances.
	const mat4 &m = shape.getTransform();
	D3 q = toLocal(m, p);
	switch(shape.getType()) {
		case Shape::SHAPE_SPHERE:
			return q.length() - static_cast<const ShapeSphere&>(shape).getRadius();
		case Shape::SHAPE_CAPSULE: {
			const ShapeCapsule &c = static_cast<const ShapeCapsule&>(shape);
			// The height is the length of the axis segment without the caps: height 2 and radius
			// 0.5 make a capsule 3 long.
			double h = c.getHeight() * 0.5;
			return segmentDistance(q, D3(0, 0, -h), D3(0, 0, h)) - c.getRadius();
		}
		case Shape::SHAPE_CYLINDER: {
			const ShapeCylinder &c = static_cast<const ShapeCylinder&>(shape);
			// dx and dz are the signed overshoots past the side and the caps. Outside, their
			// positive parts combine as a right triangle: radius 1, height 2, a point 4 off the
			// axis at z = 5 gives 3 and 4, so 5. Inside, the overshoot nearer to zero is the
			// answer.
			double dx = std::sqrt(q.x * q.x + q.y * q.y) - c.getRadius();
			double dz = std::fabs(q.z) - c.getHeight() * 0.5;
			double outside = std::sqrt(std::max(dx, 0.0) * std::max(dx, 0.0) + std::max(dz, 0.0) * std::max(dz, 0.0));
			return std::min(std::max(dx, dz), 0.0) + outside;
		}
		case Shape::SHAPE_BOX: {
			vec3 h = static_cast<const ShapeBox&>(shape).getSize() * 0.5f;
			D3 d(std::fabs(q.x) - h.x, std::fabs(q.y) - h.y, std::fabs(q.z) - h.z);
			D3 o(std::max(d.x, 0.0), std::max(d.y, 0.0), std::max(d.z, 0.0));
			return o.length() + std::min(std::max(d.x, std::max(d.y, d.z)), 0.0);
		}
		case Shape::SHAPE_CONVEX: {
			const ShapeConvex &c = static_cast<const ShapeConvex&>(shape);
			// Inside, the largest plane distance is the exact distance to the nearest face. A hull
			// with no faces would keep -1e30 and count as deep inside, so the tests skip such
			// hulls first.
			double inside = -1e30;
			for(int i = 0; i < c.getNumFaces(); i++) {
				vec4 pl = c.getPlane(i);
				inside = std::max(inside, D3(vec3(pl)).dot(q) + pl.w);
			}
			if(inside <= 0.0 || !exact) return inside;
			// outside: the nearest boundary feature
			double best = 1e30;
			// A face counts only if the point's projection falls within its polygon. For vertices
			// wound counter-clockwise as seen from outside, (b - a) x n points out of the polygon,
			// so a positive dot product rejects the face.
			for(int i = 0; i < c.getNumFaces(); i++) {
				const ShapeConvex::Face &f = c.getFace(i);
				vec4 pl = c.getPlane(i);
				D3 n = D3(vec3(pl));
				double d = n.dot(q) + pl.w;
				D3 x = q - n * d;
				bool in = true;
				for(int j = 0; j < f.num_vertex && in; j++) {
					D3 a(c.getVertex(f.vertex[j]));
					D3 b(c.getVertex(f.vertex[(j + 1) % f.num_vertex]));
					if((b - a).cross(n).dot(x - a) > 0.0) in = false;
				}
				if(in) best = std::min(best, std::fabs(d));
			}
			// The clamped segment distance covers the end points too, so the vertices need no pass
			// of their own.
			for(int i = 0; i < c.getNumEdges(); i++) {
				const ShapeConvex::Edge &e = c.getEdge(i);
				best = std::min(best, segmentDistance(q, D3(c.getVertex(e.v0)), D3(c.getVertex(e.v1))));
			}
			return best;
		}
	}
	return 1e30;
}

struct Scene {
	std::unique_ptr<Shape> shape;
	double scale;		// a length of the shape's size
};

// Builds a random shape of the given type number under a random placement. A convex hull may fail
// to build, so callers check its face count.
Scene makeShape(int type, std::mt19937 &rng) {
	std::uniform_real_distribution<float> size(0.2f, 2.0f);
	Scene scene;
	switch(type) {
		case Shape::SHAPE_SPHERE: scene.shape.reset(new ShapeSphere(size(rng))); break;
		case Shape::SHAPE_CAPSULE: scene.shape.reset(new ShapeCapsule(size(rng), size(rng))); break;
		case Shape::SHAPE_CYLINDER: scene.shape.reset(new ShapeCylinder(size(rng), size(rng))); break;
		case Shape::SHAPE_BOX: scene.shape.reset(new ShapeBox(vec3(size(rng), size(rng), size(rng)))); break;
		case Shape::SHAPE_CONVEX: {
			std::uniform_int_distribution<int> count(4, 40);
			std::vector<vec3> points(count(rng));
			vec3 stretch(size(rng), size(rng), size(rng));
			// Stretched unit directions lie on an ellipsoid, so the points are spread over a
			// convex surface and few, if any, are lost inside the hull.
			for(vec3 &p : points) p = physics_test::randomUnit(rng) * stretch * 0.7f;
			ShapeConvex *convex = new ShapeConvex();
			convex->setVertex(points.data(), (int)points.size(), 0.0f);
			scene.shape.reset(convex);
			break;
		}
	}
	scene.shape->setTransform(physics_test::randomTransform(rng, 3.0f));
	// Tolerances are multiples of this bounding radius, so small and large shapes are held to the
	// same relative accuracy.
	scene.scale = scene.shape->getBoundSphere().getRadius();
	return scene;
}

}

// The parameter is the shape's type number; it also shifts the seed, so each kind gets its own
// random sequence.
class ShapeReference : public testing::TestWithParam<int> { };

TEST_P(ShapeReference, SegmentsAgainstDenseSampling) {
	std::mt19937 rng(1000 + GetParam());
	const int samples = 3000;
	int hits = 0, misses = 0, checked_normals = 0;
	for(int pose = 0; pose < 60; pose++) {
		Scene scene = makeShape(GetParam(), rng);
		const Shape &shape = *scene.shape;
		if(shape.getType() == Shape::SHAPE_CONVEX && static_cast<const ShapeConvex&>(shape).getNumFaces() == 0) continue;
		D3 center(shape.getBoundSphere().getCenter());
		double r = scene.scale;
		for(int s = 0; s < 20; s++) {
			// from outside towards a point near the shape; some stop short
			D3 p0 = center + D3(physics_test::randomUnit(rng)) * (r * 1.5);
			// The start lies 1.5 radii out, clear of the bounding sphere. Targets reach 1.2 radii,
			// so some segments pass beside the shape, and the factor below stretches others beyond
			// their target.
			D3 target = center + D3(physics_test::randomUnit(rng)) * (r * std::uniform_real_distribution<double>(0.0, 1.2)(rng));
			D3 p1 = p0 + (target - p0) * std::uniform_real_distribution<double>(0.3, 1.6)(rng);
			// The end points are rounded to float and read back, so the reference measures the
			// very segment the engine is given.
			vec3 f0((float)p0.x, (float)p0.y, (float)p0.z), f1((float)p1.x, (float)p1.y, (float)p1.z);
			p0 = D3(f0);
			p1 = D3(f1);
			// The start must be outside: then the first inside sample has index 1 or more and the
			// bisection has an outside sample before it.
			if(signedDistance(shape, p0) <= 0.0) continue;
			double min_distance = 1e30;
			int first = -1;
			for(int i = 0; i <= samples; i++) {
				// The lower bound is enough here because its sign is exact. It can only make a
				// near miss look closer, which moves it to the grazing band and never to a false
				// hit.
				double d = signedDistance(shape, p0 + (p1 - p0) * ((double)i / samples), false);
				min_distance = std::min(min_distance, d);
				if(d < 0.0 && first < 0) first = i;
			}
			vec3 point, normal;
			int hit = shape.getIntersection(f0, f1, point, normal);
			// The overload without outputs must give the same answer as the full one.
			EXPECT_EQ(shape.getIntersection(f0, f1), hit);
			// The margin covers what sampling can overlook. A segment is at most 1.6 * 2.7 = 4.32
			// radii long, so samples are at most 0.00144 r apart and the distance can dip by no
			// more than 0.00072 r between them, well under 0.002 r.
			double margin = 2e-3 * r;
			if(min_distance > margin) {
				EXPECT_EQ(hit, 0) << shape.getTypeName() << " pose " << pose << " segment " << s << ": a phantom hit";
				misses++;
				continue;
			}
			if(min_distance > -margin) continue;		// grazing: either answer
			EXPECT_EQ(hit, 1) << shape.getTypeName() << " pose " << pose << " segment " << s << ": a missed hit";
			// EXPECT_EQ does not stop the test, so a missed hit has to leave here before its point
			// and normal are read.
			if(hit == 0) continue;
			hits++;
			// the entry by bisection between the last outside and the first inside sample
			double lo = (double)(first - 1) / samples, hi = (double)first / samples;
			// Sixty halvings of one sample step exhaust double precision; lo stays on the outside,
			// so the entry is approached from there.
			for(int i = 0; i < 60; i++) {
				double mid = (lo + hi) * 0.5;
				if(signedDistance(shape, p0 + (p1 - p0) * mid, false) < 0.0) hi = mid;
				else lo = mid;
			}
			D3 entry = p0 + (p1 - p0) * lo;
			D3 dir = (p1 - p0) * (1.0 / (p1 - p0).length());
			EXPECT_LT((D3(point) - entry).length(), 2e-3 * r + 1e-4) << shape.getTypeName() << " pose " << pose << " segment " << s;
			EXPECT_NEAR(length(normal), 1.0f, 1e-3f);
			// an outward normal of a convex solid: a step along it moves exactly that far away
			D3 n(normal);
			if(std::fabs(n.dot(dir)) < 0.05) continue;		// grazing entries put the point on a rim
			double h = 0.05 * r;
			// This needs the exact distance. On a flat face a normal tilted by an angle gives d /
			// h equal to its cosine, so the tolerance of 0.005 admits a tilt of about 0.1 radian.
			double d = signedDistance(shape, entry + n * h);
			EXPECT_NEAR(d / h, 1.0, 5e-3) << shape.getTypeName() << " pose " << pose << " segment " << s;
			checked_normals++;
		}
	}
	// These floors keep the test from passing when the skips above leave almost nothing compared;
	// each kind has at most 60 * 20 = 1200 segments.
	EXPECT_GT(hits, 100);
	EXPECT_GT(misses, 30);
	EXPECT_GT(checked_normals, 100);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShapeReference, testing::Values(0, 1, 2, 3, 4),
	[](const testing::TestParamInfo<int> &info) { return std::string(Shape::getTypeName(info.param)); });

namespace {

// volume, centre and inertia about the origin of a closed fan of triangles, in double
struct MassReference {
	double volume = 0.0;
	// The centroid multiplied by the volume; callers divide once all triangles are added.
	D3 moment;
	double c[3][3] = {};	// second moments
	void add(const D3 &a, const D3 &b, const D3 &cc) {
		// Each triangle spans a tetrahedron with the origin. The determinant is signed, so the
		// parts outside the solid cancel and the origin may lie anywhere, provided that all faces
		// are wound the same way.
		double det = a.dot(b.cross(cc));
		volume += det / 6.0;
		moment = moment + (a + b + cc) * (det / 24.0);
		const D3 *v[3] = { &a, &b, &cc };
		D3 s = a + b + cc;
		double sv[3] = { s.x, s.y, s.z };
		for(int i = 0; i < 3; i++) {
			for(int j = 0; j < 3; j++) {
				double sum = 0.0;
				for(int k = 0; k < 3; k++) {
					double vk[3] = { v[k]->x, v[k]->y, v[k]->z };
					sum += vk[i] * vk[j];
				}
				// The integral of x_i * x_j over the tetrahedron. For the unit corner (1,0,0),
				// (0,1,0), (0,0,1) the determinant is 1 and c[0][0] gets (1 + 1) / 120 = 1/60.
				c[i][j] += det / 120.0 * (sum + sv[i] * sv[j]);
			}
		}
	}
};

}

TEST(ShapeConvexReference, MassPropertiesAgainstTetrahedra) {
	std::mt19937 rng(31);
	for(int hull = 0; hull < 40; hull++) {
		std::uniform_int_distribution<int> count(4, 64);
		std::uniform_real_distribution<float> u(-1.5f, 1.5f);
		std::vector<vec3> points(count(rng));
		// The offset moves the hull away from the origin, so the signed cancellation and the
		// origin terms of the inertia are really exercised.
		vec3 offset(u(rng), u(rng), u(rng));
		for(vec3 &p : points) p = vec3(u(rng), u(rng) * 0.5f, u(rng)) + offset;
		ShapeConvex convex;
		if(convex.setVertex(points.data(), (int)points.size(), 0.0f) == 0) continue;
		MassReference ref;
		for(int i = 0; i < convex.getNumFaces(); i++) {
			const ShapeConvex::Face &f = convex.getFace(i);
			// Fans the face from its first vertex: a quad gives triangles 0 1 2 and 0 2 3.
			for(int j = 2; j < f.num_vertex; j++) {
				ref.add(D3(convex.getVertex(f.vertex[0])), D3(convex.getVertex(f.vertex[j - 1])), D3(convex.getVertex(f.vertex[j])));
			}
		}
		// A volume that is not positive would mean inward winding and would spoil the divisions
		// below.
		ASSERT_GT(ref.volume, 0.0);
		EXPECT_NEAR(convex.getVolume(), ref.volume, 1e-5 * ref.volume) << hull;
		D3 center = ref.moment * (1.0 / ref.volume);
		vec3 com = convex.getCenterOfMass();
		EXPECT_NEAR(com.x, center.x, 1e-5);
		EXPECT_NEAR(com.y, center.y, 1e-5);
		EXPECT_NEAR(com.z, center.z, 1e-5);
		double trace = ref.c[0][0] + ref.c[1][1] + ref.c[2][2];
		mat3 inertia = convex.getInertia();
		double scale = trace / ref.volume;
		for(int i = 0; i < 3; i++) {
			for(int j = 0; j < 3; j++) {
				// Turns second moments into inertia: the xx entry is trace - c_xx = c_yy + c_zz,
				// and the others are -c_ij. Nothing is shifted to the centre of mass, so the
				// expected tensor is about the local origin.
				double expected = ((i == j) ? trace : 0.0) - ref.c[i][j];
				expected /= ref.volume;		// unit mass
				// Columns are four floats apart in the matrix storage.
				EXPECT_NEAR(inertia.get()[j * 4 + i], expected, 2e-5 * scale) << hull << " " << i << j;
			}
		}
	}
}

namespace {

// volume and centroid of the hull of points, by a tetrahedron sum over its faces
bool hullMass(const std::vector<dvec3> &points, double &volume, D3 &center) {
	Convex hull;
	// Fewer than four points, a failed hull or a volume that is not positive all return false, and
	// center is then left unset.
	if(points.size() < 4 || hull.create(points.data(), (int)points.size(), 0.0f) == 0) return false;
	MassReference ref;
	for(int i = 0; i < hull.getNumFaces(); i++) {
		const dvec3 &a = hull.getVertex(hull.getFaceVertex(i, 0));
		for(int j = 2; j < hull.getNumFaceVertex(i); j++) {
			const dvec3 &b = hull.getVertex(hull.getFaceVertex(i, j - 1));
			const dvec3 &c = hull.getVertex(hull.getFaceVertex(i, j));
			ref.add(D3(a.x, a.y, a.z), D3(b.x, b.y, b.z), D3(c.x, c.y, c.z));
		}
	}
	volume = ref.volume;
	if(volume <= 0.0) return false;
	center = ref.moment * (1.0 / volume);
	return true;
}

// the submerged corners and the crossings of the edges
std::vector<dvec3> clipped(const std::vector<D3> &vertex, const std::vector<std::pair<int, int>> &edges, const D3 &n, double w) {
	// The submerged side is where n.v + w is positive. A convex solid cut by a plane is the hull
	// of its corners on that side and the points where its edges cross the plane.
	std::vector<dvec3> out;
	for(const D3 &v : vertex) {
		if(n.dot(v) + w > 0.0) out.push_back(dvec3(v.x, v.y, v.z));
	}
	for(const auto &e : edges) {
		double d0 = n.dot(vertex[e.first]) + w, d1 = n.dot(vertex[e.second]) + w;
		// The signs differ here, so d0 - d1 is never zero. With d0 = 3 and d1 = -1 the crossing
		// lies 3/4 of the way along the edge.
		if((d0 > 0.0) != (d1 > 0.0)) {
			D3 x = vertex[e.first] + (vertex[e.second] - vertex[e.first]) * (d0 / (d0 - d1));
			out.push_back(dvec3(x.x, x.y, x.z));
		}
	}
	return out;
}

}

TEST(ShapeReferenceBuoyancy, BoxAndHullAgainstClippedHulls) {
	std::mt19937 rng(77);
	int compared = 0;
	for(int pose = 0; pose < 200; pose++) {
		Scene scene = makeShape((pose & 1) ? Shape::SHAPE_CONVEX : Shape::SHAPE_BOX, rng);
		Shape &shape = *scene.shape;
		std::vector<D3> vertex;
		std::vector<std::pair<int, int>> edges;
		if(shape.getType() == Shape::SHAPE_BOX) {
			const ShapeBox &box = static_cast<const ShapeBox&>(shape);
			for(int k = 0; k < 8; k++) vertex.push_back(D3(box.corners[k]));
			for(int k = 0; k < 8; k++) {
				// Corner numbers are read as one bit per axis, so an edge joins two numbers that
				// differ in a single bit: 4 pairs for each of 3 bits, 12 edges.
				for(int bit = 1; bit < 8; bit <<= 1) {
					if((k & bit) == 0) edges.push_back(std::make_pair(k, k | bit));
				}
			}
		} else {
			const ShapeConvex &convex = static_cast<const ShapeConvex&>(shape);
			if(convex.getNumFaces() == 0) continue;
			for(int i = 0; i < convex.getNumVertex(); i++) vertex.push_back(D3(convex.getWorldVertex(i)));
			for(int i = 0; i < convex.getNumEdges(); i++) edges.push_back(std::make_pair(convex.getEdge(i).v0, convex.getEdge(i).v1));
		}
		vec3 n = physics_test::randomUnit(rng);
		D3 c(shape.getBoundSphere().getCenter());
		// Puts the plane within one bounding radius of the centre, so the poses range from nearly
		// dry to nearly submerged.
		double w = -D3(n).dot(c) + std::uniform_real_distribution<double>(-1.0, 1.0)(rng) * scene.scale;
		vec3 center;
		float volume = shape.getBuoyancy(vec4(n, (float)w), center);
		double ref_volume;
		D3 ref_center;
		// The reference takes w rounded to float, the same plane that getBuoyancy received.
		std::vector<dvec3> points = clipped(vertex, edges, D3(n), (float)w);
		if(!hullMass(points, ref_volume, ref_center)) {
			EXPECT_NEAR(volume, 0.0f, 1e-4f * shape.getVolume());
			continue;
		}
		double full = shape.getVolume();
		EXPECT_NEAR(volume, ref_volume, 2e-5 * full + 1e-6) << shape.getTypeName() << " pose " << pose;
		// The centroid of a sliver divides by a tiny volume and magnifies rounding, so only the
		// volume is compared there.
		if(ref_volume < 1e-3 * full) continue;
		EXPECT_LT((D3(center) - ref_center).length(), 1e-4 * scene.scale + 1e-5) << shape.getTypeName() << " pose " << pose;
		compared++;
	}
	EXPECT_GT(compared, 120);
}

// collider_diff: the colliders against independent references on seeded
// random poses.
//
//   collider_diff [--pair NAME]... [--poses N] [--seed S] [--pose-seed P] [--verbose]
//
// Pairs with a sphere are checked against exact double-precision geometry,
// the others against the double-precision build of a peer collision library
// (zero margins). Every pose must give finite contacts with unit normals and
// non-negative depths, the reversed order the same contacts with negated
// normals, a contact wherever the reference penetrates deeper than the
// tolerance (1e-3 plus 1% of the smaller shape) and none where the reference
// finds the shapes that far apart. The deepest contact must match the
// reference within 1e-4 and 1 degree for pairs with a sphere; the other pairs'
// median errors must stay under 5% and 5 degrees. One line per pair; the exit
// status is 0 only when every pair passes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "base/Xml.h"
#include "math/Quat.h"
#include "math/Transform.h"
#include "physics/colliders/Collider.h"
#include "physics/shapes/ShapeBox.h"
#include "physics/shapes/ShapeCapsule.h"
#include "physics/shapes/ShapeConvex.h"
#include "physics/shapes/ShapeCylinder.h"
#include "physics/shapes/ShapeSphere.h"

namespace {

// When set, every fault prints its pose in full as it happens; otherwise only the first fault of a
// pair survives, in that pair's summary line.
bool verbose = false;
// Zero means no filter. The value is compared with the derived seed that faults and worst-seed
// print, not with --seed, so the pose is found only when --seed and --poses still generate it.
unsigned int only_pose = 0;	// --pose-seed: that one pose alone

/*
 */
struct D3 {
	double x, y, z;
	D3() : x(0), y(0), z(0) { }
	D3(double x, double y, double z) : x(x), y(y), z(z) { }
	// Widening a float vector is exact, so the references start from the same numbers the
	// colliders see and only their own arithmetic is in double.
	explicit D3(const vec3 &v) : x(v.x), y(v.y), z(v.z) { }
	D3 operator+(const D3 &b) const { return D3(x + b.x, y + b.y, z + b.z); }
	D3 operator-(const D3 &b) const { return D3(x - b.x, y - b.y, z - b.z); }
	D3 operator*(double k) const { return D3(x * k, y * k, z * k); }
	double dot(const D3 &b) const { return x * b.x + y * b.y + z * b.z; }
	D3 cross(const D3 &b) const { return D3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x); }
	double length() const { return std::sqrt(dot(*this)); }
};

// Projects p on the line and clamps to the ends: with a = (0,0,0), b = (4,0,0) and p = (5,1,0), t
// is 20 / 16 = 1.25, clamped to 1, which gives b. A segment of zero length returns a instead of
// dividing by zero.
D3 closestOnSegment(const D3 &p, const D3 &a, const D3 &b) {
	D3 d = b - a;
	double l2 = d.dot(d);
	double t = (l2 > 0.0) ? std::clamp((p - a).dot(d) / l2, 0.0, 1.0) : 0.0;
	return a + d * t;
}

// the nearest point of a triangle, by regions
D3 closestOnTriangle(const D3 &p, const D3 &a, const D3 &b, const D3 &c) {
	// The normal is left unnormalized: dividing by n.dot(n) in the projection makes up for its
	// length. The corners must span an area, or that division is by zero.
	D3 n = (b - a).cross(c - a);
	D3 q = p - n * ((p - a).dot(n) / n.dot(n));
	const D3 *v[3] = { &a, &b, &c };
	bool inside = true;
	for(int i = 0; i < 3; i++) {
		// Each edge crossed with the way to q points along n when q is on the inner side. Because
		// n comes from the same corner order, either winding works.
		if((*v[(i + 1) % 3] - *v[i]).cross(q - *v[i]).dot(n) < 0.0) inside = false;
	}
	if(inside) return q;
	D3 best;
	double best_d = 1e300;
	for(int i = 0; i < 3; i++) {
		// Outside the face the nearest point lies on an edge, and the clamped ends cover the
		// corners. Distances are taken from p itself, not from its projection.
		D3 x = closestOnSegment(p, *v[i], *v[(i + 1) % 3]);
		if((x - p).dot(x - p) < best_d) {
			best_d = (x - p).dot(x - p);
			best = x;
		}
	}
	return best;
}

/*
 */
struct Reference {
	bool valid = false;		// false: the pose is left out (a tie or a named limit)
	bool touching = false;	// the reference found any contact
	double depth = -1e30;	// penetration, negative for a gap
	D3 normal;				// from the second party towards the first
	// Set to a reason when the nearest exit is ambiguous or a collider's limit applies. Such a
	// pose is still checked for sane contacts and for the reversed order; only the comparison with
	// the reference is left out.
	const char *skip = nullptr;
};

// Both shapes are owned here and carry their world transforms. For a triangle pose b stays null
// and t holds the corners in world coordinates.
struct Pose {
	std::unique_ptr<Shape> a, b;
	bool triangle = false;
	vec3 t[3];
	// The smaller shape's thinnest extent, which scales the tolerance and the relative depth error
	// in runPair.
	double min_size = 1.0;
	unsigned int seed = 0;
};

/*
 */
double logUniform(std::mt19937 &rng, double lo, double hi) {
	// Uniform in the logarithm, so small and large sizes are equally frequent: between 0.05 and 5
	// half of the draws fall below 0.5, where a plain uniform draw would give about a tenth. Both
	// limits must be positive.
	return std::exp(std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(rng));
}

vec3 randomUnit(std::mt19937 &rng) {
	// Three independent normal draws have no preferred direction, so the normalized vector is
	// uniform over the sphere. Draws close to zero are repeated because they cannot be normalized
	// reliably.
	std::normal_distribution<float> n(0.0f, 1.0f);
	vec3 v;
	do v = vec3(n(rng), n(rng), n(rng)); while(length2(v) < 1e-6f);
	return normalize(v);
}

mat4 randomRotation(std::mt19937 &rng) {
	vec3 axis = randomUnit(rng);
	return mat4(quat(axis.x, axis.y, axis.z, std::uniform_real_distribution<float>(0.0f, 360.0f)(rng)));
}

// The caller owns the returned shape, and size receives its thinnest extent. The number and order
// of the draws are part of what a seed means: one more draw here changes everything makePose draws
// afterwards.
Shape *makeShape(int type, std::mt19937 &rng, double &size) {
	double s0 = logUniform(rng, 0.05, 5.0);
	switch(type) {
		case Shape::SHAPE_SPHERE: size = s0; return new ShapeSphere((float)(s0 * 0.5));
		case Shape::SHAPE_CAPSULE: {
			double h = logUniform(rng, 0.05, 5.0);
			// The height does not count: the round ends add to it, so a capsule is never thinner
			// than its diameter.
			size = s0;
			return new ShapeCapsule((float)(s0 * 0.5), (float)h);
		}
		case Shape::SHAPE_CYLINDER: {
			double h = logUniform(rng, 0.05, 5.0);
			size = std::min(s0, h);
			return new ShapeCylinder((float)(s0 * 0.5), (float)h);
		}
		case Shape::SHAPE_CONVEX: {
			// hulls of 4 to 64 points; boxes and thin slabs among them
			double s1 = logUniform(rng, 0.05, 5.0), s2 = logUniform(rng, 0.05, 5.0);
			size = std::min(s0, std::min(s1, s2));
			std::vector<vec3> points;
			// One hull in four is a box, with the bits of i choosing the signs of a corner: i = 5
			// gives +x, -y, +z.
			if(rng() % 4 == 0) {
				for(int i = 0; i < 8; i++) points.push_back(vec3((float)(((i & 1) ? 0.5 : -0.5) * s0), (float)(((i & 2) ? 0.5 : -0.5) * s1), (float)(((i & 4) ? 0.5 : -0.5) * s2)));
			} else {
				int count = 4 + (int)(rng() % 61);
				for(int i = 0; i < count; i++) {
					// The points lie on an ellipsoid with diameters s0, s1 and s2, so very unequal
					// draws give needles and flakes.
					vec3 u = randomUnit(rng);
					points.push_back(vec3((float)(u.x * s0 * 0.5), (float)(u.y * s1 * 0.5), (float)(u.z * s2 * 0.5)));
				}
			}
			ShapeConvex *convex = new ShapeConvex();
			convex->setVertex(points.data(), (int)points.size(), 0.0f);
			return convex;
		}
		default: {
			// thin and flat boxes come from independent edges
			double s1 = logUniform(rng, 0.05, 5.0), s2 = logUniform(rng, 0.05, 5.0);
			size = std::min(s0, std::min(s1, s2));
			return new ShapeBox(vec3((float)s0, (float)s1, (float)s2));
		}
	}
}

/* Two shapes about half of the time overlapping: the second placed along a
 * random direction at a fraction of the sum of the bound radii; some poses
 * copy the first one's rotation with a slight turn (near-parallel faces and
 * axes).
 */
void makePose(int type0, int type1, bool triangle, unsigned int seed, Pose &pose) {
	// Each pose has its own generator, so its seed and the pair's kinds are enough to rebuild it
	// without running the poses before it.
	std::mt19937 rng(seed);
	pose.seed = seed;
	double size0, size1 = 1e30;
	pose.a.reset(makeShape(type0, rng, size0));
	mat4 r0 = randomRotation(rng);
	std::uniform_real_distribution<float> u(-1.0f, 1.0f);
	vec3 c0(u(rng), u(rng), u(rng));
	r0.setColumn3(3, c0);
	pose.a->setTransform(r0);
	float r_a = pose.a->getBoundSphere().getRadius();
	if(triangle) {
		// one-sided: the shape's centre in front, the triangle around its foot
		pose.triangle = true;
		vec3 n = randomUnit(rng);
		// The centre stands between 1% and 110% of the bound radius in front of the triangle's
		// plane; a radius of 2 gives 0.02 to 2.2. That covers deep contacts, shallow ones and
		// gaps.
		double gap = std::uniform_real_distribution<double>(0.01, 1.1)(rng) * r_a;
		vec3 foot = c0 - n * (float)gap;
		// The helper axis must not be nearly parallel to n, or the cross product would be too
		// short to normalize; y replaces x once n leans strongly along x.
		vec3 t1 = normalize(cross(n, std::fabs(n.x) < 0.9f ? vec3(1, 0, 0) : vec3(0, 1, 0)));
		vec3 t2 = cross(n, t1);
		// The triangle ranges from a tenth of the bound radius to six times it, so both a tiny
		// triangle under a big shape and the reverse occur.
		float scale = (float)logUniform(rng, 0.1, 6.0) * std::max(r_a, 0.05f);
		// Shifts the triangle away from the foot, so that edges and corners are hit as well as the
		// face.
		vec3 offset = (t1 * u(rng) + t2 * u(rng)) * scale;
		for(int i = 0; i < 3; i++) {
			// 2.0944 is a third of a turn in radians. The jitter of up to 0.8 either way leaves
			// neighbouring corners at least 2.0944 - 1.6 = 0.49 apart, so they keep their order
			// around the centre.
			float angle = 2.0944f * i + u(rng) * 0.8f;
			pose.t[i] = foot + offset * 0.5f + (t1 * std::cos(angle) + t2 * std::sin(angle)) * (scale * (0.3f + std::fabs(u(rng))));
		}
		// counter-clockwise seen from the normal's tip
		if(dot(cross(pose.t[1] - pose.t[0], pose.t[2] - pose.t[0]), n) < 0.0f) std::swap(pose.t[1], pose.t[2]);
		// Only the shape counts here; the triangle's own size does not enter the tolerance.
		pose.min_size = size0;
		return;
	}
	pose.b.reset(makeShape(type1, rng, size1));
	// In one pose of six the second shape takes over the first one's rotation. r0 already holds
	// the translation c0, which the product carries along until column 3 is overwritten with c1
	// below.
	mat4 r1 = (rng() % 6 == 0) ? r0 * rotate(randomUnit(rng), u(rng) * 0.5f) : randomRotation(rng);
	float r_b = pose.b->getBoundSphere().getRadius();
	// The factor spreads the centres from deep overlap to a likely gap: radii of 1 and 0.5 give
	// distances from 0.3 to 1.725.
	double f = std::uniform_real_distribution<double>(0.2, 1.15)(rng);
	vec3 c1 = c0 + randomUnit(rng) * (float)((r_a + r_b) * f);
	r1.setColumn3(3, c1);
	pose.b->setTransform(r1);
	pose.min_size = std::min(size0, size1);
}

/*
 */
struct Bullet {
	// The order of the members matters: the dispatcher is built from config and the world from all
	// three, and destruction runs in reverse. No object is added to the world; it only serves
	// contactPairTest.
	btDefaultCollisionConfiguration config;
	btCollisionDispatcher dispatcher;
	btDbvtBroadphase broadphase;
	btCollisionWorld world;
	Bullet() : dispatcher(&config), world(&dispatcher, &broadphase, &config) { }
};

btTransform toBullet(const mat4 &m) {
	// Bullet's constructor takes the matrix row by row, and the translation is the fourth column
	// of the engine's matrix.
	btMatrix3x3 basis(m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22);
	return btTransform(basis, btVector3(m.m03, m.m13, m.m23));
}

// Builds the Bullet twin of a shape, in local space and owned by the caller. Margins are set to
// zero where Bullet would otherwise add a rounded skin; a sphere's or capsule's margin is its
// radius and must stay.
btCollisionShape *bulletShape(const Shape *s) {
	btCollisionShape *shape = nullptr;
	switch(s->getType()) {
		case Shape::SHAPE_SPHERE: shape = new btSphereShape(static_cast<const ShapeSphere*>(s)->getRadius()); break;
		case Shape::SHAPE_CAPSULE: {
			const ShapeCapsule *c = static_cast<const ShapeCapsule*>(s);
			// In both libraries the height is that of the straight part between the cap centres.
			// The Z variants match the engine, whose axis is the transform's third column.
			shape = new btCapsuleShapeZ(c->getRadius(), c->getHeight());
			break;
		}
		case Shape::SHAPE_CYLINDER: {
			const ShapeCylinder *c = static_cast<const ShapeCylinder*>(s);
			// Bullet wants half extents: radius 1 and height 3 become (1, 1, 1.5).
			shape = new btCylinderShapeZ(btVector3(c->getRadius(), c->getRadius(), c->getHeight() * 0.5f));
			shape->setMargin(0.0);
			break;
		}
		case Shape::SHAPE_CONVEX: {
			const ShapeConvex *c = static_cast<const ShapeConvex*>(s);
			btConvexHullShape *hull = new btConvexHullShape();
			for(int i = 0; i < c->getNumVertex(); i++) {
				const vec3 &v = c->getVertex(i);
				// Passing false puts off the bounds update for each point, so recalcLocalAabb has
				// to follow once all points are in.
				hull->addPoint(btVector3(v.x, v.y, v.z), false);
			}
			hull->recalcLocalAabb();
			hull->setMargin(0.0);
			shape = hull;
			break;
		}
		case Shape::SHAPE_BOX: {
			vec3 h = static_cast<const ShapeBox*>(s)->getSize() * 0.5f;
			shape = new btBoxShape(btVector3(h.x, h.y, h.z));
			shape->setMargin(0.0);
			break;
		}
	}
	return shape;
}

struct DeepestCallback : public btCollisionWorld::ContactResultCallback {
	// Tells which wrapper holds the pose's first shape, so the normal can be turned to point at it
	// whichever way round the pair is reported.
	const btCollisionObject *first;
	double distance = 1e30;
	btVector3 normal;
	bool any = false;
	explicit DeepestCallback(const btCollisionObject *first) : first(first) { }
	btScalar addSingleResult(btManifoldPoint &cp, const btCollisionObjectWrapper *w0, int, int, const btCollisionObjectWrapper *w1, int, int) override {
		any = true;
		// Bullet's distance is negative for penetration, so the least one is the deepest contact:
		// -0.2 replaces 0.1.
		if(cp.getDistance() < distance) {
			distance = cp.getDistance();
			// the normal lies on the second object, pointing at the first
			normal = (w0->getCollisionObject() == first) ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
		}
		return 0;
	}
};

Reference bulletReference(Bullet &bullet, const Pose &pose) {
	Reference ref;
	// Collision objects keep plain pointers to their shapes, so the owners are declared first and
	// outlive them.
	std::unique_ptr<btCollisionShape> sa(bulletShape(pose.a.get()));
	std::unique_ptr<btCollisionShape> sb;
	if(pose.triangle) {
		btTriangleShape *t = new btTriangleShape(btVector3(pose.t[0].x, pose.t[0].y, pose.t[0].z), btVector3(pose.t[1].x, pose.t[1].y, pose.t[1].z), btVector3(pose.t[2].x, pose.t[2].y, pose.t[2].z));
		t->setMargin(0.0);
		sb.reset(t);
	} else {
		sb.reset(bulletShape(pose.b.get()));
	}
	btCollisionObject oa, ob;
	oa.setCollisionShape(sa.get());
	ob.setCollisionShape(sb.get());
	oa.setWorldTransform(toBullet(pose.a->getTransform()));
	// The triangle's corners are already in world coordinates, so its object must not be moved
	// again.
	ob.setWorldTransform(pose.triangle ? btTransform::getIdentity() : toBullet(pose.b->getTransform()));
	DeepestCallback callback(&oa);
	// Lets Bullet report pairs up to 1 apart. A gap of 0.2 then arrives as a depth of -0.2 with
	// touching set, so touching means a result was found, not that the shapes overlap.
	callback.m_closestDistanceThreshold = 1.0;
	bullet.world.contactPairTest(&oa, &ob, callback);
	ref.valid = true;
	ref.touching = callback.any;
	if(callback.any) {
		ref.depth = -callback.distance;
		ref.normal = D3(callback.normal.x(), callback.normal.y(), callback.normal.z());
	}
	return ref;
}

/* Exact references of the pairs with a sphere; the sphere is the second
 * shape, the triangle the second party.
 */
Reference sphereReference(const Pose &pose) {
	Reference ref;
	ref.valid = true;
	// Stays true for a gap too, the sign of the depth telling the two apart: spheres of radius 1
	// and 0.5 give 0.3 at distance 1.2 and -0.5 at distance 2. Only a hull without faces clears
	// it.
	ref.touching = true;
	const Shape *a = pose.a.get();
	if(pose.triangle) {
		const ShapeSphere *s = static_cast<const ShapeSphere*>(a);
		D3 c(s->getCenter());
		D3 q = closestOnTriangle(c, D3(pose.t[0]), D3(pose.t[1]), D3(pose.t[2]));
		double d = (c - q).length();
		ref.depth = s->getRadius() - d;
		// Points from the triangle to the sphere, which is the first party here. A centre lying on
		// the triangle gives no finite direction, but the skip set below keeps that normal from
		// being compared.
		ref.normal = (c - q) * (1.0 / d);
		// the push-out of a centre this near the triangle has no stable direction
		if(d < 1e-3) ref.skip = "push-outs tie";
		return ref;
	}
	const ShapeSphere *s = static_cast<const ShapeSphere*>(pose.b.get());
	D3 c(s->getCenter());
	double r = s->getRadius();
	// A sphere is handled as a capsule whose axis is a single point: once the nearest axis point q
	// is known, both reduce to two spheres.
	if(a->getType() == Shape::SHAPE_SPHERE || a->getType() == Shape::SHAPE_CAPSULE) {
		D3 q, ra;
		double r0;
		if(a->getType() == Shape::SHAPE_SPHERE) {
			q = D3(static_cast<const ShapeSphere*>(a)->getCenter());
			r0 = static_cast<const ShapeSphere*>(a)->getRadius();
		} else {
			const ShapeCapsule *cap = static_cast<const ShapeCapsule*>(a);
			q = closestOnSegment(c, D3(cap->point0), D3(cap->point1));
			r0 = cap->getRadius();
		}
		double d = (q - c).length();
		ref.depth = r0 + r - d;
		ref.normal = (q - c) * (1.0 / d);
		return ref;
	}
	if(a->getType() == Shape::SHAPE_CONVEX) {
		const ShapeConvex *cv = static_cast<const ShapeConvex*>(a);
		if(cv->getNumFaces() == 0) {
			ref.touching = false;
			return ref;
		}
		// The largest signed plane distance belongs to the face nearest to a centre inside the
		// hull, and the runner-up is kept to detect ties. Distances of -0.3, -0.1 and -0.5 leave
		// inside at -0.1 and second_u at -0.3.
		double inside = -1e30;
		int face = -1, second = -1;
		double second_u = -1e30;
		for(int i = 0; i < cv->getNumFaces(); i++) {
			vec4 pl = cv->getWorldPlane(i);
			double u = D3(vec3(pl)).dot(c) + pl.w;
			if(u > inside) {
				second_u = inside;
				second = face;
				inside = u;
				face = i;
			} else if(u > second_u) {
				second_u = u;
				second = i;
			}
		}
		(void)second;
		// With the centre inside, the sphere leaves through the nearest face, so the depth is the
		// radius plus the way to it: 0.5 and -0.1 give 0.6. The hull is pushed against that face's
		// outward normal.
		if(inside <= 0.0) {
			if(inside - second_u < 1e-4) ref.skip = "push-outs tie";
			ref.depth = r - inside;
			ref.normal = D3(vec3(cv->getWorldPlane(face))) * -1.0;
			return ref;
		}
		// the nearest boundary point
		double best = 1e30;
		D3 nearest;
		// Outside, the nearest point is either the projection on a face, if it falls within the
		// polygon, or a point on an edge. The edges are tried afterwards and also cover the
		// corners.
		for(int i = 0; i < cv->getNumFaces(); i++) {
			const ShapeConvex::Face &f = cv->getFace(i);
			vec4 pl = cv->getWorldPlane(i);
			D3 n = D3(vec3(pl));
			double d = n.dot(c) + pl.w;
			D3 x = c - n * d;
			bool in = f.num_vertex >= 3;
			for(int j = 0; j < f.num_vertex && in; j++) {
				D3 v0(cv->getWorldVertex(f.vertex[j])), v1(cv->getWorldVertex(f.vertex[(j + 1) % f.num_vertex]));
				// For corners that run counter-clockwise around the outward normal, the edge
				// crossed with n points out of the polygon, so a positive product puts x outside.
				if((v1 - v0).cross(n).dot(x - v0) > 0.0) in = false;
			}
			if(in && std::fabs(d) < best) {
				best = std::fabs(d);
				nearest = x;
			}
		}
		for(int i = 0; i < cv->getNumEdges(); i++) {
			const ShapeConvex::Edge &e = cv->getEdge(i);
			D3 x = closestOnSegment(c, D3(cv->getWorldVertex(e.v0)), D3(cv->getWorldVertex(e.v1)));
			if((x - c).length() < best) {
				best = (x - c).length();
				nearest = x;
			}
		}
		if(best < 1e-3) ref.skip = "push-outs tie";
		ref.depth = r - best;
		ref.normal = (nearest - c) * (1.0 / best);
		return ref;
	}
	if(a->getType() == Shape::SHAPE_CYLINDER) {
		const ShapeCylinder *cyl = static_cast<const ShapeCylinder*>(a);
		const mat4 &m = cyl->getTransform();
		// Splits the centre's offset into t along the axis and q across it, which reduces the
		// cylinder to a rectangle in rho and t.
		D3 axis(m.getColumn3(2)), w = c - D3(cyl->center);
		double t = w.dot(axis), h = cyl->getHeight() * 0.5, rr = cyl->getRadius();
		D3 q = w - axis * t;
		double rho = q.length();
		if(rho <= rr && std::fabs(t) <= h) {
			// Inside there are two ways out. With radius 1, half height 2, rho 0.7 and t 1.9 the
			// side is 0.3 away and the cap 0.1, so the cap wins. Nearly equal ways, or a centre on
			// the axis with no radial direction, are skipped.
			double side = rr - rho, cap = h - std::fabs(t);
			if(std::fabs(side - cap) < 1e-4 || rho < 1e-4) ref.skip = "push-outs tie";
			if(side < cap) {
				ref.depth = r + side;
				ref.normal = q * (-1.0 / rho);
			} else {
				ref.depth = r + cap;
				ref.normal = axis * ((t < 0.0) ? 1.0 : -1.0);
			}
			return ref;
		}
		// Clamping rho and t separately finds the nearest point on the side, a cap or the rim: rho
		// 2 and t 3 against radius 1 and half height 2 give the rim at (1, 2). On the axis the
		// radial part is left out to avoid dividing by zero.
		double rc = std::min(rho, rr), tc = std::clamp(t, -h, h);
		D3 closest = D3(cyl->center) + axis * tc + ((rho > 0.0) ? q * (rc / rho) : D3());
		double d = (closest - c).length();
		if(d < 1e-3) ref.skip = "push-outs tie";
		ref.depth = r - d;
		ref.normal = (closest - c) * (1.0 / d);
		return ref;
	}
	const ShapeBox *box = static_cast<const ShapeBox*>(a);
	const mat4 &m = box->getTransform();
	D3 center(box->center), axes[3] = { D3(m.getColumn3(0)), D3(m.getColumn3(1)), D3(m.getColumn3(2)) };
	D3 w = c - center;
	double l[3], q[3], h[3] = { box->half_size.x, box->half_size.y, box->half_size.z };
	bool inside = true;
	for(int k = 0; k < 3; k++) {
		// Works in the box's own axes. The clamp returns an unchanged coordinate as it is, so the
		// exact comparison below is a valid test for being inside.
		l[k] = w.dot(axes[k]);
		q[k] = std::clamp(l[k], -h[k], h[k]);
		if(q[k] != l[k]) inside = false;
	}
	if(inside) {
		// Inside, the nearest face decides. Half sizes (1, 2, 3) and a centre at (0.5, -1.8, 0)
		// leave 0.5, 0.2 and 3, so the depth is r + 0.2. The sphere leaves towards -y, so the box
		// is pushed along +y.
		double p[3] = { h[0] - std::fabs(l[0]), h[1] - std::fabs(l[1]), h[2] - std::fabs(l[2]) };
		int k = 0;
		for(int i = 1; i < 3; i++) if(p[i] < p[k]) k = i;
		for(int i = 0; i < 3; i++) {
			if(i != k && p[i] - p[k] < 1e-4) ref.skip = "push-outs tie";
		}
		ref.depth = r + p[k];
		ref.normal = axes[k] * ((l[k] < 0.0) ? 1.0 : -1.0);
		return ref;
	}
	D3 qw = center + axes[0] * q[0] + axes[1] * q[1] + axes[2] * q[2];
	double d = (qw - c).length();
	// a limit of the collider's method: a centre this near the surface has no direction
	if(d < 1e-3) ref.skip = "sphere centre within 1e-3 outside the box";
	ref.depth = r - d;
	ref.normal = (qw - c) * (1.0 / d);
	return ref;
}

vec3 triangleNormal(const Pose &pose);
void collide(const Pose &pose, bool reversed, Vector<Shape::Contact> &contacts);

// in double: the engine's normalize keeps tiny vectors tiny
vec3 triangleNormal(const Pose &pose) {
	// The direction follows the winding, which makePose has arranged so that the shape's centre is
	// in front.
	D3 n = (D3(pose.t[1]) - D3(pose.t[0])).cross(D3(pose.t[2]) - D3(pose.t[0]));
	n = n * (1.0 / n.length());
	return vec3((float)n.x, (float)n.y, (float)n.z);
}

/*
 */
void collide(const Pose &pose, bool reversed, Vector<Shape::Contact> &contacts) {
	contacts.clear();
	if(pose.triangle) {
		const vec3 *v[3] = { &pose.t[0], &pose.t[1], &pose.t[2] };
		char flags[3] = { 1, 1, 1 };
		vec3 n = triangleNormal(pose);
		// Points on the plane give dot(n, p) + w = 0, and the side of the shape's centre is
		// positive.
		vec4 plane(n, -dot(n, pose.t[0]));
		// Triangles go straight to the table entry for the shape's type, and reversed has no
		// effect on them.
		Collider::shape_triangle[pose.a->getType()](pose.a.get(), v, flags, plane, 1, 0, contacts, 1.0f / 60.0f);
		return;
	}
	if(reversed) Collider::shapeShape(pose.b.get(), nullptr, pose.a.get(), contacts, 1.0f / 60.0f);
	else Collider::shapeShape(pose.a.get(), nullptr, pose.b.get(), contacts, 1.0f / 60.0f);
}

// the least distance from a capsule's axis to a box, zero when it enters
double boxSegmentDistance(const ShapeBox *box, const ShapeCapsule *capsule) {
	const mat4 &m = box->getTransform();
	D3 center(box->center), axes[3] = { D3(m.getColumn3(0)), D3(m.getColumn3(1)), D3(m.getColumn3(2)) };
	D3 p0(capsule->point0), p1(capsule->point1);
	auto distance = [&](double t) {
		D3 w = p0 + (p1 - p0) * t - center;
		double out = 0.0;
		for(int k = 0; k < 3; k++) {
			// Only the part beyond a face counts, so a point inside the box contributes nothing
			// and the distance is exactly zero.
			double d = std::fabs(w.dot(axes[k])) - box->half_size.v[k];
			if(d > 0.0) out += d * d;
		}
		return std::sqrt(out);
	};
	// The distance to a convex box is a convex function along the segment, so dropping the outer
	// third on the farther side never loses the minimum. After 100 rounds the interval has shrunk
	// by (2/3)^100, about 2.5e-18, which is below double precision.
	double lo = 0.0, hi = 1.0;
	for(int i = 0; i < 100; i++) {
		double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
		if(distance(a) < distance(b)) hi = b;
		else lo = a;
	}
	return distance((lo + hi) * 0.5);
}

/*
 */
struct PairKind {
	// Also hashed into the pose seeds, so renaming a pair gives it different poses.
	const char *name;
	int type0, type1;
	bool triangle;
	// Selects sphereReference and the strict limits for each pose. That function expects the
	// sphere as the second shape, or as the first one against a triangle.
	bool with_sphere;
};

const PairKind pairs[] = {
	{ "sphere-sphere", Shape::SHAPE_SPHERE, Shape::SHAPE_SPHERE, false, true },
	{ "capsule-sphere", Shape::SHAPE_CAPSULE, Shape::SHAPE_SPHERE, false, true },
	{ "capsule-capsule", Shape::SHAPE_CAPSULE, Shape::SHAPE_CAPSULE, false, false },
	{ "cylinder-sphere", Shape::SHAPE_CYLINDER, Shape::SHAPE_SPHERE, false, true },
	{ "cylinder-capsule", Shape::SHAPE_CYLINDER, Shape::SHAPE_CAPSULE, false, false },
	{ "cylinder-cylinder", Shape::SHAPE_CYLINDER, Shape::SHAPE_CYLINDER, false, false },
	{ "cylinder-box", Shape::SHAPE_CYLINDER, Shape::SHAPE_BOX, false, false },
	{ "cylinder-convex", Shape::SHAPE_CYLINDER, Shape::SHAPE_CONVEX, false, false },
	{ "box-sphere", Shape::SHAPE_BOX, Shape::SHAPE_SPHERE, false, true },
	{ "box-capsule", Shape::SHAPE_BOX, Shape::SHAPE_CAPSULE, false, false },
	{ "box-box", Shape::SHAPE_BOX, Shape::SHAPE_BOX, false, false },
	{ "convex-sphere", Shape::SHAPE_CONVEX, Shape::SHAPE_SPHERE, false, true },
	{ "convex-capsule", Shape::SHAPE_CONVEX, Shape::SHAPE_CAPSULE, false, false },
	{ "convex-box", Shape::SHAPE_CONVEX, Shape::SHAPE_BOX, false, false },
	{ "convex-convex", Shape::SHAPE_CONVEX, Shape::SHAPE_CONVEX, false, false },
	{ "sphere-triangle", Shape::SHAPE_SPHERE, -1, true, true },
	{ "capsule-triangle", Shape::SHAPE_CAPSULE, -1, true, false },
	{ "cylinder-triangle", Shape::SHAPE_CYLINDER, -1, true, false },
	{ "box-triangle", Shape::SHAPE_BOX, -1, true, false },
	{ "convex-triangle", Shape::SHAPE_CONVEX, -1, true, false },
};

// Takes a copy, so sorting leaves the caller's list alone. An even count yields the upper middle
// value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
	if(v.empty()) return 0.0;
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

bool runPair(const PairKind &kind, int num_poses, unsigned int seed, Bullet &bullet) {
	// Poses are counted in skipped, but compared counts orders: a pair of one kind can add two per
	// pose, up to 4000 for 2000 poses.
	int missed = 0, phantom = 0, broken = 0, compared = 0, skipped = 0;
	std::vector<double> depth_err, angle_err;
	double worst_depth = 0.0, worst_angle = 0.0;
	unsigned int worst_seed = 0;
	std::string first_fault;
	// These let the fault report reach the pose being judged. They point at locals of the loop
	// below, so they must be set before the first fault of each pose and not be used after it.
	Pose *current = nullptr;
	Reference *current_ref = nullptr;
	Vector<Shape::Contact> *current_contacts = nullptr;
	auto fault = [&](const std::string &what, unsigned int s) {
		if(first_fault.empty()) first_fault = what + " (seed " + std::to_string(s) + ")";
		if(verbose) {
			std::printf("  %s seed %u: reference depth %g normal %g %g %g touching %d\n", what.c_str(), s, current_ref->depth,
				current_ref->normal.x, current_ref->normal.y, current_ref->normal.z, (int)current_ref->touching);
			for(int j = 0; j < current_contacts->size(); j++) {
				const Shape::Contact &c = (*current_contacts)[j];
				std::printf("    contact id %d depth %g normal %g %g %g point %g %g %g\n", c.id, c.depth, c.normal.x, c.normal.y, c.normal.z, c.point.x, c.point.y, c.point.z);
			}
			Xml xml("pose");
			current->a->saveWorld(xml.addChild("a"));
			if(current->b) current->b->saveWorld(xml.addChild("b"));
			std::printf("    %s\n", xml.getSubTree().get());
			// Nine significant digits are enough to restore a float exactly, so a printed pose can
			// be rebuilt without loss.
			for(int k = 0; k < 16; k++) std::printf("%s%.9g", k ? " " : "    matrix ", current->a->getTransform().get()[k]);
			std::printf("\n");
			if(current->triangle) {
				vec3 n = triangleNormal(*current);
				Vector<Shape::Contact> again;
				// Runs the collider once more on the same input; a count that differs from the
				// list above shows a result that does not repeat.
				collide(*current, false, again);
				ShapeCapsule *cap = (current->a->getType() == Shape::SHAPE_CAPSULE) ? static_cast<ShapeCapsule*>(current->a.get()) : nullptr;
				std::printf("    plane %.9g %.9g %.9g again %d p0 %g %g %g\n", n.x, n.y, n.z, again.size(), cap ? cap->point0.x : 0.0f, cap ? cap->point0.y : 0.0f, cap ? cap->point0.z : 0.0f);
				if(cap) {
					vec4 plane(n, -dot(n, current->t[0]));
					const vec3 *v[3] = { &current->t[0], &current->t[1], &current->t[2] };
					vec3 a, b, c, u;
					getClosestLineOnTriangle(cap->point0, cap->point1, v, plane, a, b);
					getClosestPointsOnLineAndLine(cap->point0, cap->point1, a, b, c, u);
					std::printf("    A %g %g %g B %g %g %g C %g %g %g dist %g r %.9g h %.9g v %g\n", a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, dot(n, c) + plane.w, cap->radius, cap->height, length(cap->getVelocity()));
				}
				for(int k = 0; k < 3; k++) std::printf("    triangle %.9g %.9g %.9g\n", current->t[k].x, current->t[k].y, current->t[k].z);
			}
		}
	};
	Vector<Shape::Contact> contacts, reversed;
	for(int i = 0; i < num_poses; i++) {
		// the poses of a pair do not depend on which other pairs exist
		unsigned int name_hash = 2166136261u;
		// The FNV-1a hash of the name; the unsigned products wrap by definition, so the seeds are
		// the same on any platform with 32-bit ints.
		for(const char *c = kind.name; *c; c++) name_hash = (name_hash ^ (unsigned char)*c) * 16777619u;
		unsigned int pose_seed = seed * 1000003u + (unsigned int)i * 7919u + name_hash;
		if(only_pose && pose_seed != only_pose) continue;
		Pose pose;
		makePose(kind.type0, kind.type1, kind.triangle, pose_seed, pose);
		// a degenerate point cloud has no hull to compare
		auto empty = [](const Shape *s) { return s && s->getType() == Shape::SHAPE_CONVEX && static_cast<const ShapeConvex*>(s)->getNumFaces() == 0; };
		// A triangle pose has no second shape, and the lambda takes its null for not empty.
		if(empty(pose.a.get()) || empty(pose.b.get())) {
			skipped++;
			continue;
		}
		Reference ref = kind.with_sphere ? sphereReference(pose) : bulletReference(bullet, pose);
		// the sphere tests of the box-capsule collider share the box-sphere limit
		if(kind.type0 == Shape::SHAPE_BOX && kind.type1 == Shape::SHAPE_CAPSULE) {
			double d = boxSegmentDistance(static_cast<const ShapeBox*>(pose.a.get()), static_cast<const ShapeCapsule*>(pose.b.get()));
			// An axis that enters the box gives exactly zero and stays in the comparison.
			if(d > 0.0 && d < 1e-3) ref.skip = "capsule axis within 1e-3 outside the box";
		}
		collide(pose, false, contacts);
		current = &pose;
		current_ref = &ref;
		current_contacts = &contacts;
		// every pose: finite unit normals and non-negative depths
		bool sane = true;
		for(int j = 0; j < contacts.size(); j++) {
			const Shape::Contact &c = contacts[j];
			bool finite = std::isfinite(c.point.x) && std::isfinite(c.point.y) && std::isfinite(c.point.z) &&
				std::isfinite(c.normal.x) && std::isfinite(c.normal.y) && std::isfinite(c.normal.z) && std::isfinite(c.depth);
			// A depth of zero is allowed. However many contacts are bad, the pose counts as one
			// fault here.
			if(!finite || std::fabs(length(c.normal) - 1.0f) > 1e-4f || c.depth < 0.0f) sane = false;
		}
		if(!sane) {
			broken++;
			fault("a contact that is not finite, not unit or negative", pose_seed);
		}
		if(!pose.triangle && kind.type0 != kind.type1) {
			collide(pose, true, reversed);
			bool same = (reversed.size() == contacts.size());
			for(int j = 0; same && j < contacts.size(); j++) {
				// Contacts are matched by index, so the same set in another sequence also counts
				// as a difference.
				if(!(reversed[j].normal == -contacts[j].normal) || !(reversed[j].point == contacts[j].point) || reversed[j].depth != contacts[j].depth) same = false;
			}
			if(!same) {
				broken++;
				fault("the reversed order differs", pose_seed);
			}
		}
		// Comes after the checks above on purpose: they need no reference, so they hold for
		// skipped poses too.
		if(!ref.valid || ref.skip) {
			skipped++;
			continue;
		}
		// one-sided triangles: only push-outs within 60 degrees of the normal count
		if(pose.triangle && ref.touching) {
			vec3 n = triangleNormal(pose);
			if(ref.normal.dot(D3(n)) < 0.5) {
				skipped++;
				continue;
			}
		}
		// a pair of one kind runs its collider in both orders: each is judged
		int orders = (!pose.triangle && kind.type0 == kind.type1) ? 2 : 1;
		for(int order = 0; order < orders; order++) {
			if(order == 1) {
				// The parties have traded places, so the reference normal turns round while its
				// depth stays.
				collide(pose, true, contacts);
				ref.normal = ref.normal * -1.0;
			}
			// A smaller shape of 0.5 gives 0.001 + 0.005 = 0.006. While the reference depth lies
			// within that much of zero, either answer is accepted, contact or none.
			double tolerance = 1e-3 + 0.01 * pose.min_size;
			if(ref.touching && ref.depth > tolerance && contacts.size() == 0) {
				missed++;
				fault("missed contact", pose_seed);
				continue;
			}
			if((!ref.touching || ref.depth < -tolerance) && contacts.size() > 0) {
				phantom++;
				fault("phantom contact", pose_seed);
				continue;
			}
			if(!ref.touching || ref.depth <= tolerance || contacts.size() == 0) continue;
			int deepest = 0;
			for(int j = 1; j < contacts.size(); j++) if(contacts[j].depth > contacts[deepest].depth) deepest = j;
			const Shape::Contact &c = contacts[deepest];
			// Rounding can push the cosine of two equal directions just above 1, where acos would
			// return NaN.
			double cosine = std::clamp(D3(c.normal).dot(ref.normal) / ref.normal.length(), -1.0, 1.0);
			double angle = std::acos(cosine) * 180.0 / M_PI;
			// Exact references are compared in absolute terms, the others relative to the depth.
			// The added 1% of the size keeps shallow contacts from dominating: 0.11 against 0.1 at
			// size 1 gives 0.01 / 0.11, about 9%.
			double derr = kind.with_sphere ? std::fabs(c.depth - ref.depth) : std::fabs(c.depth - ref.depth) / (ref.depth + 0.01 * pose.min_size);
			depth_err.push_back(derr);
			angle_err.push_back(angle);
			compared++;
			// Names the last pose that set a new worst in either measure, so the other worst value
			// may come from a different pose.
			if(derr > worst_depth || angle > worst_angle) worst_seed = pose_seed;
			worst_depth = std::max(worst_depth, derr);
			worst_angle = std::max(worst_angle, angle);
			if(kind.with_sphere && (derr > 1e-4 || angle > 1.0)) {
				broken++;
				fault("deepest contact off the exact one", pose_seed);
			}
		}
	}
	double md = median(depth_err), ma = median(angle_err);
	// A pair that compared nothing fails. With --pose-seed this holds for every pair that does not
	// contain the pose, so it is best given together with --pair.
	bool ok = (missed == 0 && phantom == 0 && broken == 0 && compared > 0);
	if(!kind.with_sphere && (md > 0.05 || ma > 5.0)) ok = false;
	std::printf("%-16s poses %d compared %d skipped %d missed %d phantom %d faults %d median %.3g %s %.3g deg worst %.3g %.3g deg worst-seed %u %s%s%s\n",
		kind.name, num_poses, compared, skipped, missed, phantom, broken, md, kind.with_sphere ? "abs" : "rel", ma, worst_depth, worst_angle, worst_seed,
		ok ? "ok" : "FAIL", first_fault.empty() ? "" : ": ", first_fault.c_str());
	return ok;
}

}

int main(int argc, char **argv) {
	std::vector<std::string> only;
	int poses = 2000;
	unsigned int seed = 1;
	for(int i = 1; i < argc; i++) {
		// An option without its value falls through to the usage text and exit status 2.
		if(std::strcmp(argv[i], "--pair") == 0 && i + 1 < argc) only.push_back(argv[++i]);
		else if(std::strcmp(argv[i], "--poses") == 0 && i + 1 < argc) poses = std::atoi(argv[++i]);
		else if(std::strcmp(argv[i], "--verbose") == 0) verbose = true;
		else if(std::strcmp(argv[i], "--pose-seed") == 0 && i + 1 < argc) only_pose = (unsigned int)std::strtoul(argv[++i], nullptr, 10);
		else if(std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) seed = (unsigned int)std::strtoul(argv[++i], nullptr, 10);
		else {
			std::fprintf(stderr, "usage: collider_diff [--pair NAME]... [--poses N] [--seed S] [--pose-seed P] [--verbose]\n");
			return 2;
		}
	}
	// Also catches text that is not a number, for which atoi returns 0.
	if(poses < 1) {
		std::fprintf(stderr, "collider_diff: the number of poses must be positive\n");
		return 2;
	}
	Collider::init();
	Bullet bullet;
	bool ok = true;
	int run = 0;
	for(const PairKind &kind : pairs) {
		if(!only.empty() && std::find(only.begin(), only.end(), std::string(kind.name)) == only.end()) continue;
		// The call stands before ok so that the remaining pairs still run and print after one has
		// failed.
		ok = runPair(kind, poses, seed, bullet) && ok;
		run++;
	}
	// Names are checked after the runs: the known pairs have already printed their lines, but a
	// misspelt one still ends with status 2 rather than a pass.
	for(const std::string &name : only) {
		bool known = false;
		for(const PairKind &kind : pairs) known = known || name == kind.name;
		if(!known) {
			std::fprintf(stderr, "collider_diff: unknown pair \"%s\"\n", name.c_str());
			return 2;
		}
	}
	if(run == 0) return 2;
	return ok ? 0 : 1;
}

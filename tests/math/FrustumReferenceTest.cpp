/* Frusta against a double-precision reference built from the same matrices:
 * cameras far from the origin, projections without a finite far plane, and
 * casters whose shadow is swept along a directional light.
 */

#include <algorithm>
#include <cmath>
#include <limits>

#include "MathTestUtil.h"
#include "math/BoundBox.h"
#include "math/BoundFrustum.h"
#include "math/BoundSphere.h"
#include "math/Transform.h"

/* The six planes of projection x modelview, taken in double from the float
 * elements (left, right, bottom, top, near, far, positive inside), with unit
 * normals; a plane without a normal (an infinite far plane) is marked unused.
 */
struct FrustumRefVolume {
	double planes[6][4];
	bool used[6];
	double corners[8][3];
};

static double frustumRefElement(const mat4 &m,int row,int column) {
	return (double)m.mat[column * 4 + row];
}

static FrustumRefVolume frustumRefVolume(const mat4 &projection,const mat4 &modelview) {
	double m[4][4];
	for(int r = 0; r < 4; r++) {
		for(int c = 0; c < 4; c++) {
			m[r][c] = 0.0;
			for(int k = 0; k < 4; k++) m[r][c] += frustumRefElement(projection,r,k) * frustumRefElement(modelview,k,c);
		}
	}
	FrustumRefVolume v;
	for(int i = 0; i < 6; i++) {
		double sign = (i & 1) ? -1.0 : 1.0;
		int row = i / 2;
		for(int c = 0; c < 4; c++) v.planes[i][c] = m[3][c] + sign * m[row][c];
		double l = std::sqrt(v.planes[i][0] * v.planes[i][0] + v.planes[i][1] * v.planes[i][1] + v.planes[i][2] * v.planes[i][2]);
		v.used[i] = (l > 1e-12 * (std::fabs(v.planes[i][3]) + 1.0));
		for(int c = 0; c < 4 && v.used[i]; c++) v.planes[i][c] /= l;
	}
	// corner i meets the planes picked by its bits: x, y, then near or far
	for(int i = 0; i < 8; i++) {
		const double *a = v.planes[(i & 1) ? 1 : 0];
		const double *b = v.planes[(i & 2) ? 3 : 2];
		const double *c = v.planes[(i & 4) ? 5 : 4];
		double bc[3] = { b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0] };
		double ca[3] = { c[1] * a[2] - c[2] * a[1], c[2] * a[0] - c[0] * a[2], c[0] * a[1] - c[1] * a[0] };
		double ab[3] = { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
		double det = a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];
		for(int k = 0; k < 3; k++) v.corners[i][k] = -(a[3] * bc[k] + b[3] * ca[k] + c[3] * ab[k]) / det;
	}
	return v;
}

static double frustumRefPlane(const FrustumRefVolume &v,int i,const double *p) {
	return v.planes[i][0] * p[0] + v.planes[i][1] * p[1] + v.planes[i][2] * p[2] + v.planes[i][3];
}

// the smallest distance inside the used planes (negative outside one)
static double frustumRefDepth(const FrustumRefVolume &v,const vec3 &point) {
	const double p[3] = { point.x, point.y, point.z };
	double ret = std::numeric_limits<double>::infinity();
	for(int i = 0; i < 6; i++) {
		if(v.used[i]) ret = std::min(ret,frustumRefPlane(v,i,p));
	}
	return ret;
}

/* Distance from a point to the closed volume (all six planes used): the
 * nearest of the face projections that stay inside and the twelve edges.
 */
static double frustumRefDistance(const FrustumRefVolume &v,const double *p) {
	double d[6];
	bool inside = true;
	for(int i = 0; i < 6; i++) {
		d[i] = frustumRefPlane(v,i,p);
		inside = inside && d[i] >= 0.0;
	}
	if(inside) return 0.0;
	double best = std::numeric_limits<double>::infinity();
	for(int i = 0; i < 6; i++) {
		if(d[i] >= 0.0) continue;
		double q[3] = { p[0] - v.planes[i][0] * d[i], p[1] - v.planes[i][1] * d[i], p[2] - v.planes[i][2] * d[i] };
		bool on_face = true;
		for(int j = 0; j < 6 && on_face; j++) on_face = (j == i || frustumRefPlane(v,j,q) >= -1e-9);
		if(on_face) best = std::min(best,-d[i]);
	}
	for(int i = 0; i < 8; i++) {
		for(int bit = 1; bit < 8; bit <<= 1) {
			if(i & bit) continue;
			const double *a = v.corners[i];
			const double *b = v.corners[i | bit];
			double e[3] = { b[0] - a[0], b[1] - a[1], b[2] - a[2] };
			double t = ((p[0] - a[0]) * e[0] + (p[1] - a[1]) * e[1] + (p[2] - a[2]) * e[2]) / (e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
			t = std::min(1.0,std::max(0.0,t));
			double x = p[0] - a[0] - e[0] * t,y = p[1] - a[1] - e[1] * t,z = p[2] - a[2] - e[2] * t;
			best = std::min(best,std::sqrt(x * x + y * y + z * z));
		}
	}
	return best;
}

/* How far the sphere swept from its place along -direction (away from the
 * light, without end) stays from the volume at its closest: the distance
 * along a line to a convex volume is convex, so a golden-section search
 * finds its least value. Negative when the swept sphere reaches the volume.
 */
static double frustumRefSweepGap(const FrustumRefVolume &v,const vec3 &direction,const vec3 &center,float radius,double reach) {
	auto gap = [&](double s) {
		double p[3] = { center.x - direction.x * s, center.y - direction.y * s, center.z - direction.z * s };
		return frustumRefDistance(v,p) - radius;
	};
	const double g = 0.5 * (std::sqrt(5.0) - 1.0);
	double a = 0.0,b = reach;
	double x1 = b - g * (b - a),x2 = a + g * (b - a);
	double f1 = gap(x1),f2 = gap(x2);
	for(int i = 0; i < 60; i++) {
		if(f1 < f2) {
			b = x2; x2 = x1; f2 = f1;
			x1 = b - g * (b - a); f1 = gap(x1);
		} else {
			a = x1; x1 = x2; f1 = f2;
			x2 = a + g * (b - a); f2 = gap(x2);
		}
	}
	return std::min(std::min(f1,f2),gap(0.0));
}

/******************************************************************************\
*
* Projections without a finite far plane
*
\******************************************************************************/

/* A far plane the float projection cannot hold (far / near above about 2e7,
 * or an infinite projection) has no normal: the frustum culls by the other
 * five planes.
 */
TEST(MathBoundFrustumReference, ProjectionsWithoutAFarPlane) {
	mat4 infinite = perspective(60.0f,1.5f,0.01f,100.0f);
	infinite.m22 = -1.0f;
	infinite.m23 = -0.02f;
	struct Case { const char *name; mat4 projection; };
	const Case cases[] = {
		{ "far / near 1e8", perspective(60.0f,1.5f,0.01f,1e6f) },
		{ "far / near 1e8, 90 degrees", perspective(90.0f,1.0f,1.0f,1e8f) },
		{ "infinite", infinite },
	};
	// from the origin along +y, and turned and moved
	const mat4 views[2] = {
		lookAt(vec3(0.0f),vec3(0.0f,1.0f,0.0f),vec3(0.0f,0.0f,1.0f)),
		lookAt(vec3(3.0f,-2.0f,1.0f),vec3(2.5f,8.0f,0.7f),vec3(0.0f,0.0f,1.0f)),
	};
	for(const Case &c : cases) {
		for(int k = 0; k < 2; k++) {
			SCOPED_TRACE(std::string(c.name) + (k ? " moved" : ""));
			BoundFrustum f(c.projection,views[k]);
			for(int i = 0; i < 6; i++) {
				const vec4 &p = f.getPlanes()[i];
				EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w)) << i << " " << describe(p);
			}
			EXPECT_EQ(f.inside(vec3(0.0f,10.0f,0.0f)),1);
			EXPECT_EQ(f.inside(vec3(0.0f,1e7f,0.0f)),1);
			EXPECT_EQ(f.inside(vec3(0.0f,10.0f,0.0f),0.5f),1);
			EXPECT_EQ(f.insideAll(BoundSphere(vec3(0.0f,10.0f,0.0f),0.5f)),1);
			EXPECT_EQ(f.inside(BoundBox(vec3(-0.5f,9.5f,-0.5f),vec3(0.5f,10.5f,0.5f))),1);
			// the other five planes still cull
			EXPECT_EQ(f.inside(vec3(0.0f,-10.0f,0.0f)),0);
			EXPECT_EQ(f.inside(vec3(100.0f,10.0f,0.0f)),0);
			EXPECT_EQ(f.inside(vec3(0.0f,10.0f,-100.0f)),0);
			EXPECT_EQ(f.inside(BoundBox(vec3(50.0f,9.5f,-0.5f),vec3(51.0f,10.5f,0.5f))),0);
			// a shadow falling down into the view, and one falling away
			EXPECT_EQ(f.insideShadow(vec3(0.0f,0.0f,1.0f),BoundSphere(vec3(0.0f,10.0f,50.0f),0.5f)),1);
			EXPECT_EQ(f.insideShadow(vec3(0.0f,0.0f,-1.0f),BoundSphere(vec3(0.0f,10.0f,50.0f),0.5f)),0);
			// moved as a whole, it keeps culling by the five
			BoundFrustum t = translate(0.0f,0.0f,1000.0f) * f;
			EXPECT_EQ(t.inside(vec3(0.0f,10.0f,1000.0f)),1);
			EXPECT_EQ(t.inside(vec3(0.0f,-10.0f,1000.0f)),0);
		}
	}
}

/******************************************************************************\
*
* Cameras far from the origin
*
\******************************************************************************/

/* The camera: the far plane of a 0.01 .. 100 projection seen from
 * (10000, -60000, 5000) lies 100 ahead, and a small box just before it is
 * seen.
 */
TEST(MathBoundFrustumReference, FarPlaneOfACameraFarAway) {
	const vec3 eye(10000.0f,-60000.0f,5000.0f);
	const mat4 view = lookAt(eye,eye + vec3(0.0f,1.0f,0.0f),vec3(0.0f,0.0f,1.0f));
	BoundFrustum f(perspective(60.0f,1.0f,0.01f,100.0f),view);
	const vec4 &far_plane = f.getPlanes()[5];
	const vec4 &near_plane = f.getPlanes()[4];
	EXPECT_NEAR(-far_plane.y,1.0f,1e-6f);
	EXPECT_NEAR(far_plane.x * eye.x + far_plane.y * eye.y + far_plane.z * eye.z + far_plane.w,100.0f,0.05f);
	EXPECT_NEAR(-(near_plane.x * eye.x + near_plane.y * eye.y + near_plane.z * eye.z + near_plane.w),0.01f,0.01f);
	EXPECT_EQ(f.inside(BoundBox(eye + vec3(-0.01f,97.99f,-0.01f),eye + vec3(0.01f,98.01f,0.01f))),1);
	EXPECT_EQ(f.inside(eye + vec3(0.0f,99.9f,0.0f)),1);
	EXPECT_EQ(f.inside(eye + vec3(0.0f,100.1f,0.0f)),0);
	for(int i = 4; i < 8; i++) EXPECT_NEAR(f.getPoints()[i].y - eye.y,100.0f,0.05f) << i;
	EXPECT_TRUE(near(f.getCamera(),eye,0.01f));
}

/* Seeded cameras up to 1e5 from the origin, and points placed near their
 * near, far and side planes. A point inside every plane of the reference by
 * more than the float planes can resolve (about 1e-6 of the distance from
 * the origin) is seen, and so are a box and a sphere around it; one outside
 * by a thousandth of the far distance more is not.
 */
TEST(MathBoundFrustumReference, CamerasFarFromTheOrigin) {
	MathRandom random(165);
	int hidden_seen = 0,seen_hidden = 0,boxes_hidden = 0,spheres_hidden = 0,visible = 0,hidden = 0;
	for(int k = 0; k < 200; k++) {
		float offset = (k < 20) ? 10.0f : random.uniform(1e3f,1e5f);
		vec3 eye = random.unit3() * offset;
		vec3 forward = random.unit3();
		vec3 up = random.unit3();
		if(length(cross(forward,up)) < 0.2f) continue;
		float fov = random.uniform(30.0f,100.0f);
		float aspect = random.uniform(0.5f,2.0f);
		float znear = std::pow(10.0f,random.uniform(-2.0f,0.0f));
		float zfar = std::pow(10.0f,random.uniform(1.5f,3.5f));
		mat4 projection = perspective(fov,aspect,znear,zfar);
		mat4 view = lookAt(eye,eye + forward,up);
		mat4 iview = inverse(view);
		BoundFrustum f(projection,view);
		FrustumRefVolume reference = frustumRefVolume(projection,view);
		double tolerance = 1e-6 * (offset + zfar) + 1e-5;
		double tx = std::tan(fov * M_PI / 360.0) * aspect,ty = std::tan(fov * M_PI / 360.0);
		for(int i = 0; i < 30; i++) {
			// camera-space depth near the near plane, the far plane or anywhere
			int kind = i % 3;
			double depth = (kind == 0) ? znear + random.uniform(-1.0f,1.0f) * (4.0 * tolerance + 0.05 * znear)
				: (kind == 1) ? zfar + random.uniform(-1.0f,1.0f) * (4.0 * tolerance + 0.05 * zfar)
				: random.uniform(znear,zfar);
			double x = random.uniform(-1.05f,1.05f),y = random.uniform(-1.05f,1.05f);
			if(kind == 2) x = (i & 8) ? 1.0 + random.uniform(-0.05f,0.05f) : -1.0 - random.uniform(-0.05f,0.05f);
			vec3 local((float)(x * depth * tx),(float)(y * depth * ty),(float)-depth);
			// the world point is taken back exactly in double
			double w[3];
			for(int r = 0; r < 3; r++) w[r] = frustumRefElement(iview,r,0) * local.x + frustumRefElement(iview,r,1) * local.y + frustumRefElement(iview,r,2) * local.z + frustumRefElement(iview,r,3);
			vec3 point((float)w[0],(float)w[1],(float)w[2]);
			double d = frustumRefDepth(reference,point);
			if(d >= tolerance) {
				visible++;
				float h = random.uniform(0.001f,0.5f);
				seen_hidden += (f.inside(point) == 0);
				boxes_hidden += (f.inside(BoundBox(point - vec3(h),point + vec3(h))) == 0);
				spheres_hidden += (f.inside(BoundSphere(point,h)) == 0);
			} else if(d <= -(tolerance + 1e-3 * zfar)) {
				hidden++;
				hidden_seen += f.inside(point);
			}
		}
	}
	EXPECT_GT(visible,1000);
	EXPECT_GT(hidden,1000);
	EXPECT_EQ(seen_hidden,0) << "of " << visible << " visible points";
	EXPECT_EQ(boxes_hidden,0) << "of " << visible << " visible boxes";
	EXPECT_EQ(spheres_hidden,0) << "of " << visible << " visible spheres";
	EXPECT_EQ(hidden_seen,0) << "of " << hidden << " hidden points";
}

/******************************************************************************\
*
* Shadows of a directional light
*
\******************************************************************************/

/* The caster: above the view, its shadow falls down into it. Swept
 * along the light it enters the view with room to spare, yet no single
 * plane crossing shows it.
 */
TEST(MathBoundFrustumReference, ShadowFallingIntoTheViewFromAbove) {
	BoundFrustum f(perspective(90.0f,1.0f,1.0f,100.0f),mat4_identity);
	const vec3 direction = normalize(vec3(0.1f,1.0f,-0.5f));
	const BoundSphere caster(vec3(2.25f,14.5f,-7.0f),1.0f);
	FrustumRefVolume reference = frustumRefVolume(perspective(90.0f,1.0f,1.0f,100.0f),mat4_identity);
	ASSERT_LT(frustumRefSweepGap(reference,direction,caster.getCenter(),caster.getRadius(),1000.0),-0.2);
	EXPECT_EQ(f.insideShadow(direction,caster),1);
	// the light on the other side: the shadow goes up and away
	EXPECT_EQ(f.insideShadow(-direction,caster),0);
}

/* Seeded views and casters near the edges of their volumes, against the
 * reference sweep: every caster whose swept sphere reaches the view is kept;
 * the test may keep a few that pass close by an edge, never one far off.
 */
TEST(MathBoundFrustumReference, ShadowsSweptAlongTheLight) {
	MathRandom random(2025);
	int reaching = 0,dropped = 0,missing = 0,kept_near = 0,kept_far = 0;
	for(int k = 0; k < 60; k++) {
		float fov = random.uniform(30.0f,120.0f);
		float aspect = random.uniform(0.5f,2.0f);
		float znear = random.uniform(0.1f,2.0f);
		float zfar = random.uniform(20.0f,200.0f);
		mat4 projection = perspective(fov,aspect,znear,zfar);
		vec3 eye = random.vector3(-10.0f,10.0f);
		vec3 forward = random.unit3();
		vec3 up = random.unit3();
		if(length(cross(forward,up)) < 0.2f) continue;
		mat4 view = lookAt(eye,eye + forward,up);
		BoundFrustum f(projection,view);
		FrustumRefVolume reference = frustumRefVolume(projection,view);
		for(int i = 0; i < 60; i++) {
			// a point on one of the twelve edges, pushed off by up to three radii
			int a = (int)random.uniform(0.0f,7.999f);
			int bit = 1 << (int)random.uniform(0.0f,2.999f);
			const double *p0 = reference.corners[a & ~bit];
			const double *p1 = reference.corners[a | bit];
			double t = random.uniform(0.0f,1.0f);
			float radius = random.uniform(0.05f,3.0f);
			vec3 center = vec3((float)(p0[0] + (p1[0] - p0[0]) * t),(float)(p0[1] + (p1[1] - p0[1]) * t),(float)(p0[2] + (p1[2] - p0[2]) * t));
			center += random.unit3() * random.uniform(0.0f,3.0f * radius);
			vec3 direction = random.unit3();
			double gap = frustumRefSweepGap(reference,direction,center,radius,10.0 * (zfar + 30.0));
			double slack = 1e-4 * (1.0 + radius);
			int kept = f.insideShadow(direction,BoundSphere(center,radius));
			if(gap < -slack) {
				reaching++;
				if(kept == 0) dropped++;
			} else if(gap > slack) {
				missing++;
				if(kept && gap <= 10.0 * radius) kept_near++;
				if(kept && gap > 10.0 * radius) kept_far++;
			}
		}
	}
	EXPECT_GT(reaching,1000);
	EXPECT_GT(missing,500);
	EXPECT_EQ(dropped,0) << "of " << reaching << " casters whose shadow reaches the view";
	EXPECT_EQ(kept_far,0) << "of " << missing << " casters whose shadow misses the view";
	RecordProperty("kept_near_an_edge",kept_near);
	RecordProperty("missing",missing);
}

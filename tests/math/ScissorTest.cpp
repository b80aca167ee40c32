#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "math/MathLib.h"
#include "math/Scissor.h"

namespace {

const double SCISSOR_PI = 3.14159265358979323846;
const float ZNEAR = 0.1f;
const float ZFAR = 100.0f;

struct ScissorCamera {
	ScissorCamera() {
		projection = perspective(60.0f,4.0f / 3.0f,ZNEAR,ZFAR);
		modelview = lookAt(vec3(1.0f,2.0f,10.0f),vec3(0.0f,0.0f,0.0f),vec3(0.1f,1.0f,0.0f));
		// the scissor clips at this view distance, a little beyond the near plane
		clip = ZNEAR * (ZFAR + ZNEAR) / (ZFAR - ZNEAR);
	}
	mat4 projection,modelview;
	double clip;
};

struct Dvec4 { double x,y,z,w; };

Dvec4 transform(const mat4 &m,double x,double y,double z,double w = 1.0) {
	Dvec4 r;
	r.x = m.m00 * x + m.m01 * y + m.m02 * z + m.m03 * w;
	r.y = m.m10 * x + m.m11 * y + m.m12 * z + m.m13 * w;
	r.z = m.m20 * x + m.m21 * y + m.m22 * z + m.m23 * w;
	r.w = m.m30 * x + m.m31 * y + m.m32 * z + m.m33 * w;
	return r;
}

Dvec4 transform_point(const mat4 &m,double x,double y,double z) {
	Dvec4 v = transform(m,x,y,z);
	v.x /= v.w; v.y /= v.w; v.z /= v.w; v.w = 1.0;
	return v;
}

/* The screen rectangle and window-depth range of view-space points in front
 * of the clip plane, in double precision, clamped like the scissor state.
 */
struct Rect {
	double x0 = 1e30,x1 = -1e30,y0 = 1e30,y1 = -1e30,z0 = 1e30,z1 = -1e30;
	int count = 0;
	
	void add(const ScissorCamera &camera,double x,double y,double z) {
		if(z > -camera.clip) return;
		Dvec4 q = transform(camera.projection,x,y,z);
		double nx = q.x / std::fabs(q.w),ny = q.y / std::fabs(q.w),nz = q.z / std::fabs(q.w);
		x0 = std::min(x0,nx); x1 = std::max(x1,nx);
		y0 = std::min(y0,ny); y1 = std::max(y1,ny);
		z0 = std::min(z0,nz); z1 = std::max(z1,nz);
		count++;
	}
	
	// to viewport fractions
	void finish() {
		auto f = [](double v) { return std::min(std::max((v + 1.0) * 0.5,0.0),1.0); };
		x0 = f(x0); x1 = f(x1); y0 = f(y0); y1 = f(y1); z0 = f(z0); z1 = f(z1);
	}
};

std::string scissorDescribe(const Scissor &s) {
	char buf[256];
	snprintf(buf,sizeof(buf),"scissor x %.5f..%.5f y %.5f..%.5f z %.5f..%.5f",s.getX(),s.getX() + s.getWidth(),s.getY(),s.getY() + s.getHeight(),s.getZNear(),s.getZFar());
	return buf;
}

std::string scissorDescribe(const Rect &r) {
	char buf[256];
	snprintf(buf,sizeof(buf),"brute   x %.5f..%.5f y %.5f..%.5f z %.5f..%.5f",r.x0,r.x1,r.y0,r.y1,r.z0,r.z1);
	return buf;
}

// the same rectangle and depth range within tolerance
::testing::AssertionResult agrees(const Scissor &s,const Rect &r,double tolerance) {
	double v[6] = { s.getX(), s.getX() + s.getWidth(), s.getY(), s.getY() + s.getHeight(), s.getZNear(), s.getZFar() };
	double e[6] = { r.x0, r.x1, r.y0, r.y1, r.z0, r.z1 };
	for(int i = 0; i < 6; i++) {
		if(!(std::fabs(v[i] - e[i]) <= tolerance)) return ::testing::AssertionFailure() << "bound " << i << "\n" << scissorDescribe(s) << "\n" << scissorDescribe(r);
	}
	return ::testing::AssertionSuccess();
}

// the scissor holds the whole of the brute-force rectangle
::testing::AssertionResult contains(const Scissor &s,const Rect &r,double tolerance) {
	if(s.getX() <= r.x0 + tolerance && s.getX() + s.getWidth() >= r.x1 - tolerance &&
		s.getY() <= r.y0 + tolerance && s.getY() + s.getHeight() >= r.y1 - tolerance &&
		s.getZNear() <= r.z0 + tolerance && s.getZFar() >= r.z1 - tolerance) return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "\n" << scissorDescribe(s) << "\n" << scissorDescribe(r);
}

// points of the unit sphere on a latitude-longitude grid
void sphere_samples(const std::function<void(double,double,double)> &f,int rings = 240) {
	for(int i = 0; i <= rings; i++) {
		double p = SCISSOR_PI * i / rings;
		for(int j = 0; j < rings * 2; j++) {
			double a = SCISSOR_PI * j / rings;
			f(std::sin(p) * std::cos(a),std::sin(p) * std::sin(a),std::cos(p));
		}
	}
}

Rect brute_ellipsoid(const ScissorCamera &camera,const mat4 &transform,const vec3 &radius) {
	mat4 m = camera.modelview * transform;
	Rect r;
	sphere_samples([&](double x,double y,double z) {
		Dvec4 v = transform_point(m,x * radius.x,y * radius.y,z * radius.z);
		r.add(camera,v.x,v.y,v.z);
	});
	r.finish();
	return r;
}

}

/******************************************************************************\
*
* State
*
\******************************************************************************/

TEST(Scissor,StateAndSetters) {
	Scissor s;
	EXPECT_EQ(s.getX(),0.0f);
	EXPECT_EQ(s.getWidth(),1.0f);
	EXPECT_EQ(s.getHeight(),1.0f);
	EXPECT_EQ(s.getZNear(),0.0f);
	EXPECT_EQ(s.getZFar(),1.0f);
	// an inverted rectangle starts the renderer's union of lights
	s.set(1.0f,0.0f,1.0f,0.0f);
	EXPECT_EQ(s.getX(),1.0f);
	EXPECT_EQ(s.getY(),1.0f);
	EXPECT_EQ(s.getWidth(),-1.0f);
	EXPECT_EQ(s.getHeight(),-1.0f);
	s.clear();
	EXPECT_EQ(s.getWidth(),1.0f);
	
	// boxes in normalised device coordinates narrow the state
	EXPECT_EQ(s.set(vec3(-0.5f,-2.0f,-1.0f),vec3(0.5f,0.0f,0.0f)),1);
	EXPECT_FLOAT_EQ(s.getX(),0.25f);
	EXPECT_FLOAT_EQ(s.getWidth(),0.5f);
	EXPECT_FLOAT_EQ(s.getY(),0.0f);
	EXPECT_FLOAT_EQ(s.getHeight(),0.5f);
	EXPECT_FLOAT_EQ(s.getZFar(),0.5f);
	// outside the view or the current state: 0 and nothing changes
	const vec3 misses[][2] = {
		{ vec3(1.5f,-1.0f,-1.0f), vec3(2.0f,1.0f,1.0f) },
		{ vec3(-1.0f,-3.0f,-1.0f), vec3(1.0f,-1.5f,1.0f) },
		{ vec3(-1.0f,-1.0f,1.01f), vec3(1.0f,1.0f,2.0f) },
		{ vec3(0.6f,-1.0f,-1.0f), vec3(0.9f,0.0f,0.0f) },
		{ vec3(-1.0f,0.2f,-1.0f), vec3(1.0f,0.4f,0.0f) },
		{ vec3(-1.0f,-1.0f,0.5f), vec3(1.0f,1.0f,1.0f) },
	};
	for(const auto &m : misses) {
		EXPECT_EQ(s.set(m[0],m[1]),0);
		EXPECT_FLOAT_EQ(s.getX(),0.25f);
		EXPECT_FLOAT_EQ(s.getWidth(),0.5f);
		EXPECT_FLOAT_EQ(s.getHeight(),0.5f);
		EXPECT_FLOAT_EQ(s.getZFar(),0.5f);
	}
}

TEST(Scissor,Portals) {
	ScissorCamera camera;
	Scissor s;
	s.set(camera.projection,camera.modelview);
	EXPECT_EQ(s.addPortal(nullptr,0),0);
	EXPECT_EQ(s.getWidth(),1.0f);
	
	const vec3 quad[4] = { vec3(-1.0f,-1.0f,0.5f), vec3(1.0f,-1.0f,0.5f), vec3(1.0f,1.0f,-0.5f), vec3(-1.0f,1.0f,-0.5f) };
	Rect r;
	for(const vec3 &p : quad) {
		Dvec4 v = transform(camera.modelview,p.x,p.y,p.z);
		r.add(camera,v.x,v.y,v.z);
	}
	r.finish();
	r.z0 = 0.0;
	r.z1 = 1.0;
	ASSERT_EQ(s.addPortal(quad,4),1);
	EXPECT_TRUE(agrees(s,r,1e-5));
	
	// a second portal narrows the first; one beside it misses
	const vec3 inner[4] = { vec3(0.0f,0.0f,0.0f), vec3(3.0f,0.0f,0.0f), vec3(3.0f,3.0f,0.0f), vec3(0.0f,3.0f,0.0f) };
	ASSERT_EQ(s.addPortal(inner,4),1);
	EXPECT_LT(s.getWidth(),(float)(r.x1 - r.x0));
	const vec3 beside[3] = { vec3(40.0f,0.0f,0.0f), vec3(41.0f,0.0f,0.0f), vec3(40.0f,1.0f,0.0f) };
	float width = s.getWidth();
	EXPECT_EQ(s.addPortal(beside,3),0);
	EXPECT_EQ(s.getWidth(),width);
}

/******************************************************************************\
*
* Volumes against a brute-force projection
*
\******************************************************************************/

namespace {

/* The cube -1 .. 1 mapped by the inverse of the light transform into view
 * space: a grid on each face, and the exact crossings of the edges with the
 * clip plane.
 */
Rect brute_box(const ScissorCamera &camera,const mat4 &light) {
	mat4 m = camera.modelview * inverse(light);
	Rect r;
	const int n = 120;
	for(int face = 0; face < 6; face++) {
		int axis = face / 2;
		double side = (face & 1) ? 1.0 : -1.0;
		for(int i = 0; i <= n; i++) {
			for(int j = 0; j <= n; j++) {
				double c[3];
				c[axis] = side;
				c[(axis + 1) % 3] = -1.0 + 2.0 * i / n;
				c[(axis + 2) % 3] = -1.0 + 2.0 * j / n;
				Dvec4 v = transform_point(m,c[0],c[1],c[2]);
				r.add(camera,v.x,v.y,v.z);
			}
		}
	}
	for(int e = 0; e < 12; e++) {
		int axis = e / 4;
		double c[3];
		c[(axis + 1) % 3] = (e & 1) ? 1.0 : -1.0;
		c[(axis + 2) % 3] = (e & 2) ? 1.0 : -1.0;
		c[axis] = -1.0;
		Dvec4 a = transform_point(m,c[0],c[1],c[2]);
		c[axis] = 1.0;
		Dvec4 b = transform_point(m,c[0],c[1],c[2]);
		if((a.z > -camera.clip) != (b.z > -camera.clip)) {
			double t = (-camera.clip - a.z) / (b.z - a.z);
			r.add(camera,a.x + (b.x - a.x) * t,a.y + (b.y - a.y) * t,-camera.clip);
		}
	}
	r.finish();
	return r;
}

}

// Box and frustum volumes: wholly in view, partly off screen, through the
// near plane, and a light frustum.
TEST(Scissor,BoxVolumes) {
	ScissorCamera camera;
	struct Case { const char *name; mat4 volume; };
	const Case cases[] = {
		{ "centred box", translate(0.0f,0.0f,0.0f) * scale(1.0f,1.0f,1.0f) },
		{ "rotated box", translate(2.0f,-1.0f,0.5f) * rotate(vec3(1.0f,2.0f,3.0f),40.0f) * scale(0.5f,2.0f,1.0f) },
		{ "box off the right edge", translate(-6.0f,3.0f,0.0f) * rotateZ(20.0f) * scale(2.0f,2.0f,2.0f) },
		{ "box through the near plane", translate(1.0f,2.0f,9.0f) * rotateY(30.0f) * scale(1.5f,0.5f,1.5f) },
		{ "box around the camera", translate(1.0f,2.0f,10.0f) * scale(3.0f,3.0f,3.0f) },
		{ "box through the far plane", translate(-8.3f,-16.5f,-82.7f) * rotateX(10.0f) * scale(8.0f,8.0f,8.0f) },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		mat4 light = inverse(c.volume);
		Scissor s;
		s.set(camera.projection,camera.modelview);
		Rect r = brute_box(camera,light);
		ASSERT_EQ(s.addLight(light),1);
		EXPECT_TRUE(agrees(s,r,2e-4));
	}
	// a spot light's frustum seen from the side
	mat4 light = perspective(40.0f,1.0f,0.5f,6.0f) * lookAt(vec3(-3.0f,-2.0f,1.0f),vec3(1.0f,1.0f,0.0f),vec3(0.0f,0.0f,1.0f));
	Scissor s;
	s.set(camera.projection,camera.modelview);
	Rect r = brute_box(camera,light);
	ASSERT_EQ(s.addLight(light),1);
	EXPECT_TRUE(agrees(s,r,2e-4));
}

TEST(Scissor,BoxVolumeMisses) {
	ScissorCamera camera;
	Scissor s;
	s.set(camera.projection,camera.modelview);
	// wholly between the camera and the near plane, wholly behind the camera
	// and wholly beside the view
	const mat4 volumes[] = {
		translate(1.0f,2.0f,10.0f) * scale(0.01f,0.01f,0.01f),
		translate(1.1f,2.2f,13.0f) * scale(1.0f,1.0f,1.0f),
		translate(60.0f,0.0f,0.0f) * scale(1.0f,1.0f,1.0f),
	};
	for(const mat4 &v : volumes) {
		EXPECT_EQ(s.addLight(inverse(v)),0);
		EXPECT_EQ(s.getWidth(),1.0f);
		EXPECT_EQ(s.getZFar(),1.0f);
	}
	// outside the current rectangle
	ASSERT_EQ(s.addLight(inverse(translate(6.0f,-3.0f,0.0f))),1);
	float x = s.getX(),w = s.getWidth();
	EXPECT_EQ(s.addLight(inverse(translate(-6.0f,3.0f,0.0f))),0);
	EXPECT_EQ(s.getX(),x);
	EXPECT_EQ(s.getWidth(),w);
}

/* Spheres and ellipsoids in front of the camera match the projection of
 * their surface; through the near plane the scissor still holds it.
 */
TEST(Scissor,Spheres) {
	ScissorCamera camera;
	struct Case { const char *name; vec3 center; float radius; bool exact; };
	const Case cases[] = {
		{ "at the target", vec3(0.0f,0.0f,0.0f), 1.0f, true },
		{ "off centre", vec3(3.0f,-1.0f,0.5f), 0.5f, true },
		{ "off the edge", vec3(-8.0f,4.0f,0.0f), 2.0f, true },
		{ "close", vec3(0.8f,1.6f,8.0f), 0.6f, true },
		{ "far", vec3(-5.0f,-9.0f,-35.0f), 6.0f, true },
		{ "through the far plane", vec3(-9.0f,-19.0f,-80.0f), 15.0f, true },
		{ "through the near plane", vec3(1.0f,2.3f,9.2f), 0.9f, false },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scissor s;
		s.set(camera.projection,camera.modelview);
		Rect r = brute_ellipsoid(camera,translate(c.center),vec3(c.radius));
		ASSERT_EQ(s.addLight(translate(c.center),c.radius),1);
		if(c.exact) {
			EXPECT_TRUE(agrees(s,r,5e-4));
		}
		EXPECT_TRUE(contains(s,r,5e-4));
		// three radii equal within 1e-6 take the sphere's path
		Scissor e;
		e.set(camera.projection,camera.modelview);
		ASSERT_EQ(e.addLight(translate(c.center) * rotateX(30.0f),vec3(c.radius + 5e-7f,c.radius,c.radius - 4e-7f)),1);
		EXPECT_EQ(e.getX(),s.getX());
		EXPECT_EQ(e.getWidth(),s.getWidth());
		EXPECT_NEAR(e.getY(),s.getY(),1e-6f);
		EXPECT_NEAR(e.getHeight(),s.getHeight(),1e-6f);
		EXPECT_NEAR(e.getZNear(),s.getZNear(),1e-6f);
		EXPECT_NEAR(e.getZFar(),s.getZFar(),1e-6f);
	}
}

TEST(Scissor,SphereSpecialCases) {
	ScissorCamera camera;
	Scissor s;
	s.set(camera.projection,camera.modelview);
	// around the eye: the whole view, the depth range still narrowed
	ASSERT_EQ(s.addLight(translate(1.5f,2.0f,10.0f),3.0f),1);
	EXPECT_EQ(s.getX(),0.0f);
	EXPECT_EQ(s.getWidth(),1.0f);
	EXPECT_EQ(s.getY(),0.0f);
	EXPECT_EQ(s.getHeight(),1.0f);
	EXPECT_EQ(s.getZNear(),0.0f);
	EXPECT_GT(s.getZFar(),0.9f);
	EXPECT_LT(s.getZFar(),1.0f);
	
	// level with the eye: the whole view
	mat4 camera_to_world = inverse(camera.modelview);
	mat4 beside = camera_to_world * translate(4.0f,1.0f,0.0f);
	s.clear();
	ASSERT_EQ(s.addLight(beside,1.0f),1);
	EXPECT_EQ(s.getWidth(),1.0f);
	EXPECT_EQ(s.getHeight(),1.0f);
	
	// behind the camera, or beside the view: nothing
	s.clear();
	EXPECT_EQ(s.addLight(camera_to_world * translate(0.0f,0.0f,5.0f),1.0f),0);
	EXPECT_EQ(s.addLight(translate(80.0f,0.0f,0.0f),1.0f),0);
	EXPECT_EQ(s.addLight(camera_to_world * translate(0.0f,0.0f,5.0f),vec3(1.0f,2.0f,3.0f)),0);
	EXPECT_EQ(s.getWidth(),1.0f);
	EXPECT_EQ(s.getZNear(),0.0f);
	EXPECT_EQ(s.getZFar(),1.0f);
}

TEST(Scissor,Ellipsoids) {
	ScissorCamera camera;
	struct Case { const char *name; mat4 transform; vec3 radius; };
	const Case cases[] = {
		{ "long along x", translate(0.0f,0.0f,0.0f), vec3(3.0f,0.5f,1.0f) },
		{ "rotated", translate(1.0f,-1.0f,0.0f) * rotate(vec3(1.0f,1.0f,0.0f),35.0f), vec3(2.0f,0.7f,0.4f) },
		{ "rotated about two axes", translate(-2.0f,1.0f,1.0f) * rotateZ(70.0f) * rotateX(25.0f), vec3(0.5f,2.5f,1.0f) },
		{ "flat disc", translate(0.5f,0.5f,-3.0f) * rotateY(50.0f), vec3(2.0f,2.0f,0.2f) },
		{ "off the edge", translate(-7.0f,3.0f,0.0f) * rotateX(60.0f), vec3(4.0f,1.0f,0.5f) },
		{ "nearly round", translate(2.0f,0.0f,0.0f) * rotateZ(10.0f), vec3(1.0f,1.002f,0.999f) },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scissor s;
		s.set(camera.projection,camera.modelview);
		Rect r = brute_ellipsoid(camera,c.transform,c.radius);
		ASSERT_EQ(s.addLight(c.transform,c.radius),1);
		// the outline's axes come from a one-step inverse square root, good
		// to about 0.2 percent
		EXPECT_TRUE(agrees(s,r,2e-3));
	}
}

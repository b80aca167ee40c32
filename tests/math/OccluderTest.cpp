#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/MathLib.h"
#include "math/Occluder.h"

namespace {

/* A camera under which world coordinates map straight to the buffer:
 * buffer x = 128 (x + 1), y = 64 (y + 1), depth = 100 (1 + z). Points with
 * depth below 100 (z < 0) are in front of the clip plane.
 */
struct BufferSpace {
	BufferSpace() : occluder(ortho(-1.0f,1.0f,-1.0f,1.0f,-1.0f,1.0f),mat4_identity) { }
	
	static vec3 point(float x,float y,float depth) {
		return vec3(x / 128.0f - 1.0f,y / 64.0f - 1.0f,depth / 100.0f - 1.0f);
	}
	
	void triangle(const vec3 &a,const vec3 &b,const vec3 &c) {
		const vec3 v[3] = { point(a.x,a.y,a.z), point(b.x,b.y,b.z), point(c.x,c.y,c.z) };
		const unsigned short indices[3] = { 0, 1, 2 };
		occluder.addOccluder(v,3,indices,3);
	}
	
	float at(int x,int y) const { return occluder.getDepth()[y * Occluder::WIDTH + x]; }
	
	int drawn_pixels() const {
		int count = 0;
		for(int i = 0; i < Occluder::SIZE; i++) count += (occluder.getDepth()[i] != 0.0f);
		return count;
	}
	
	// a box given by its buffer rectangle and depth range
	int inside(float x0,float y0,float x1,float y1,float near_depth,float far_depth) const {
		return occluder.inside(point(x0,y0,far_depth),point(x1,y1,near_depth));
	}
	int insideAll(float x0,float y0,float x1,float y1,float near_depth,float far_depth) const {
		return occluder.insideAll(point(x0,y0,far_depth),point(x1,y1,near_depth));
	}
	
	Occluder occluder;
};

// buffer depth of a point at view distance s for an OpenGL perspective
float buffer_depth(float s,float n,float f) {
	double c = -(double)(f + n) / (f - n);
	double d = -2.0 * f * n / (f - n);
	double z_ndc = (c * -s + d) / s;
	return (float)(100.0 * (1.0 - z_ndc));
}

struct OccluderCamera {
	OccluderCamera() {
		projection = perspective(60.0f,2.0f,1.0f,1000.0f);
		eye = vec3(3.0f,-2.0f,5.0f);
		modelview = lookAt(eye,vec3(20.0f,30.0f,-4.0f),vec3(0.0f,0.0f,1.0f));
		mat4 world = inverse(modelview);
		right = world.getColumn3(0);
		up = world.getColumn3(1);
		forward = -world.getColumn3(2);
	}
	// a point at the given distance along the view, offset across it
	vec3 at(float distance,float x = 0.0f,float y = 0.0f) const {
		return eye + forward * distance + right * x + up * y;
	}
	// a box of half-size h centred on the view axis
	BoundBox box(float distance,float h,float x = 0.0f,float y = 0.0f) const {
		vec3 c = at(distance,x,y);
		return BoundBox(c - vec3(h),c + vec3(h));
	}
	mat4 projection,modelview;
	vec3 eye,right,up,forward;
};

}

/******************************************************************************\
*
* Perspective views
*
\******************************************************************************/

// A quad covering the view hides what lies behind it, not what is in front.
TEST(Occluder,QuadCoveringTheView) {
	OccluderCamera camera;
	Occluder occluder(camera.projection,camera.modelview);
	const vec3 quad[4] = { camera.at(50.0f,-1000.0f,-1000.0f), camera.at(50.0f,1000.0f,-1000.0f), camera.at(50.0f,1000.0f,1000.0f), camera.at(50.0f,-1000.0f,1000.0f) };
	const unsigned short indices[6] = { 0, 1, 2, 0, 2, 3 };
	occluder.addOccluder(quad,4,indices,6);
	
	// the whole buffer holds the quad's depth
	float expected = buffer_depth(50.0f,1.0f,1000.0f);
	int covered = 0;
	for(int i = 0; i < Occluder::SIZE; i++) covered += (std::fabs(occluder.getDepth()[i] - expected) < 1e-3f);
	EXPECT_EQ(covered,Occluder::SIZE);
	
	struct Case { const char *name; BoundBox box; int inside,inside_all; };
	const Case cases[] = {
		{ "behind", camera.box(100.0f,2.0f), 0, 0 },
		{ "behind, off the axis", camera.box(300.0f,10.0f,80.0f,-40.0f), 0, 0 },
		{ "in front", camera.box(20.0f,2.0f), 1, 1 },
		{ "in front, off the axis", camera.box(30.0f,1.0f,-9.0f,5.0f), 1, 1 },
		{ "through the quad", camera.box(50.0f,5.0f), 1, 1 },
		{ "around the camera", camera.box(0.0f,5.0f), 1, 1 },
		{ "behind the camera", camera.box(-20.0f,5.0f), 1, 1 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(occluder.inside(c.box),c.inside);
		EXPECT_EQ(occluder.inside(c.box.getMin(),c.box.getMax()),c.inside);
		EXPECT_EQ(occluder.insideAll(c.box),c.inside_all);
		vec3 center = (c.box.getMin() + c.box.getMax()) * 0.5f;
		BoundSphere sphere(center,(c.box.getMax().x - c.box.getMin().x) * 0.5f);
		EXPECT_EQ(occluder.inside(sphere),c.inside);
		EXPECT_EQ(occluder.insideAll(sphere),c.inside_all);
	}
}

/* A floor running from beside the camera into the distance is cut by the
 * clip plane about eight near distances ahead: what lies under its far part
 * is hidden, under its cut-off near part it is not.
 */
TEST(Occluder,FloorCutByTheClipPlane) {
	mat4 projection = perspective(60.0f,2.0f,1.0f,1000.0f);
	Occluder occluder(projection,mat4_identity);
	const vec3 floor[4] = { vec3(-100.0f,-2.0f,-2.0f), vec3(100.0f,-2.0f,-2.0f), vec3(100.0f,-2.0f,-200.0f), vec3(-100.0f,-2.0f,-200.0f) };
	const unsigned short indices[6] = { 0, 1, 2, 0, 2, 3 };
	occluder.addOccluder(floor,4,indices,6);
	
	// under the far floor
	EXPECT_EQ(occluder.inside(vec3(-1.0f,-8.0f,-60.0f),vec3(1.0f,-6.0f,-58.0f)),0);
	EXPECT_EQ(occluder.inside(vec3(10.0f,-30.0f,-150.0f),vec3(12.0f,-25.0f,-140.0f)),0);
	// under the floor before the cut: nothing was drawn there
	EXPECT_EQ(occluder.inside(vec3(-0.5f,-3.0f,-6.0f),vec3(0.5f,-2.5f,-5.0f)),1);
	// above the floor
	EXPECT_EQ(occluder.inside(vec3(-1.0f,-1.0f,-60.0f),vec3(1.0f,1.0f,-58.0f)),1);
	
	// every drawn pixel shows the floor where its ray meets it, beyond the cut;
	// corners truncated to whole pixels allow the depth of a neighbouring row
	const float n = 1.0f,f = 1000.0f,e = 1.0f / tanf(30.0f * MATH_DEG2RAD);
	const float cut = 8.0f * n * (f + n) / (f - n);
	auto distance = [&](float y) {
		float ny = y / 64.0f - 1.0f;
		return (ny < 0.0f) ? 2.0f * e / -ny : 1e30f;
	};
	int drawn = 0;
	for(int y = 0; y < Occluder::HEIGHT; y++) {
		for(int x = 0; x < Occluder::WIDTH; x++) {
			float value = occluder.getDepth()[y * Occluder::WIDTH + x];
			float s = distance((float)y);
			if(s > cut + 1.0f && s < 50.0f) {
				float lo = buffer_depth(distance(y - 1.0f),n,f);
				float hi = buffer_depth(std::min(distance(y + 1.0f),200.0f),n,f);
				EXPECT_GE(value,std::min(lo,hi) - 0.01f) << x << " " << y;
				EXPECT_LE(value,std::max(lo,hi) + 0.01f) << x << " " << y;
			} else if(s < cut - 1.0f || s > 1e29f) {
				EXPECT_EQ(value,0.0f) << x << " " << y;
			}
			drawn += (value != 0.0f);
		}
	}
	EXPECT_GT(drawn,Occluder::SIZE / 8);
}

// A box with a corner behind the camera is always reported as visible.
TEST(Occluder,BoxBehindTheCamera) {
	mat4 projection = perspective(60.0f,2.0f,1.0f,1000.0f);
	Occluder occluder(projection,mat4_identity);
	const vec3 wall[4] = { vec3(-500.0f,-500.0f,-20.0f), vec3(500.0f,-500.0f,-20.0f), vec3(500.0f,500.0f,-20.0f), vec3(-500.0f,500.0f,-20.0f) };
	const unsigned short indices[6] = { 0, 1, 2, 0, 2, 3 };
	occluder.addOccluder(wall,4,indices,6);
	EXPECT_EQ(occluder.inside(vec3(-1.0f,-1.0f,-40.0f),vec3(1.0f,1.0f,-30.0f)),0);
	EXPECT_EQ(occluder.inside(vec3(-1.0f,-1.0f,-40.0f),vec3(1.0f,1.0f,0.5f)),1);
	EXPECT_EQ(occluder.insideAll(vec3(-1.0f,-1.0f,-40.0f),vec3(1.0f,1.0f,0.5f)),1);
	// a corner exactly at the camera's plane: w = 0, which is not behind
	EXPECT_EQ(occluder.inside(vec3(1.0f,1.0f,-40.0f),vec3(2.0f,2.0f,0.0f)),1);
}

// The transform of the next occluders and tests; the plane stays in world space.
TEST(Occluder,Transform) {
	OccluderCamera camera;
	Occluder occluder(camera.projection,camera.modelview);
	// a unit quad in its own space, placed across the view 40 ahead
	const vec3 quad[4] = { vec3(-1.0f,-1.0f,0.0f), vec3(1.0f,-1.0f,0.0f), vec3(1.0f,1.0f,0.0f), vec3(-1.0f,1.0f,0.0f) };
	const unsigned short indices[6] = { 0, 1, 2, 0, 2, 3 };
	mat4 place;
	place.setColumn3(0,camera.right * 100.0f);
	place.setColumn3(1,camera.up * 100.0f);
	place.setColumn3(2,camera.forward);
	place.setColumn3(3,camera.at(40.0f));
	occluder.setTransform(place);
	occluder.addOccluder(quad,4,indices,6);
	occluder.setTransform(mat4_identity);
	EXPECT_EQ(occluder.inside(camera.box(60.0f,1.0f)),0);
	EXPECT_EQ(occluder.inside(camera.box(30.0f,1.0f)),1);
	// a box tested in object space: the same box moved by the transform
	occluder.setTransform(translate(camera.forward * 30.0f));
	EXPECT_EQ(occluder.inside(camera.box(30.0f,1.0f)),0);
	occluder.setTransform(mat4_identity);
	
	// the same quad placed too close is cut away by the world-space plane
	Occluder near(camera.projection,camera.modelview);
	place.setColumn3(3,camera.at(5.0f));
	near.setTransform(place);
	near.addOccluder(quad,4,indices,6);
	near.setTransform(mat4_identity);
	EXPECT_EQ(near.inside(camera.box(60.0f,1.0f)),1);
}

/******************************************************************************\
*
* Rasterisation rules
*
\******************************************************************************/

TEST(Occluder,NothingDrawnAnswersOne) {
	Occluder occluder;
	EXPECT_EQ(occluder.inside(vec3(-1.0f),vec3(1.0f)),1);
	EXPECT_EQ(occluder.insideAll(vec3(-1.0f),vec3(1.0f)),1);
	EXPECT_EQ(occluder.inside(BoundSphere(vec3(0.0f),1.0f)),1);
	EXPECT_EQ(occluder.insideAll(BoundBox(vec3(0.0f),vec3(1.0f))),1);
	
	BufferSpace b;
	// collinear once truncated
	b.triangle(vec3(10.25f,10.5f,50.0f),vec3(10.75f,50.25f,50.0f),vec3(10.5f,90.75f,50.0f));
	// wholly outside the buffer
	b.triangle(vec3(300.0f,10.0f,50.0f),vec3(400.0f,10.0f,50.0f),vec3(350.0f,100.0f,50.0f));
	b.triangle(vec3(10.0f,-10.0f,50.0f),vec3(100.0f,-20.0f,50.0f),vec3(50.0f,-90.0f,50.0f));
	// wholly behind the clip plane, and exactly on it
	b.triangle(vec3(10.0f,10.0f,150.0f),vec3(200.0f,10.0f,120.0f),vec3(100.0f,100.0f,101.0f));
	b.triangle(vec3(10.0f,10.0f,100.0f),vec3(200.0f,10.0f,100.0f),vec3(100.0f,100.0f,100.0f));
	EXPECT_EQ(b.drawn_pixels(),0);
	EXPECT_EQ(b.inside(0.0f,0.0f,255.0f,127.0f,60.0f,40.0f),1);
	EXPECT_EQ(b.insideAll(0.0f,0.0f,255.0f,127.0f,60.0f,40.0f),1);
}

// Empty boxes and spheres without radius are never inside, drawn or not.
TEST(Occluder,EmptyBounds) {
	BufferSpace b;
	for(int pass = 0; pass < 2; pass++) {
		BoundBox empty;
		empty.clear();
		EXPECT_EQ(b.occluder.inside(empty),0);
		EXPECT_EQ(b.occluder.insideAll(empty),0);
		EXPECT_EQ(b.occluder.inside(BoundBox(vec3(1.0f,0.0f,0.0f),vec3(0.0f,1.0f,1.0f))),0);
		EXPECT_EQ(b.occluder.inside(BoundSphere(vec3(0.0f),0.0f)),0);
		EXPECT_EQ(b.occluder.insideAll(BoundSphere(vec3(0.0f),-1.0f)),0);
		b.triangle(vec3(0.0f,0.0f,50.0f),vec3(256.0f,0.0f,50.0f),vec3(0.0f,128.0f,50.0f));
	}
}

// Depth is the plane through the corners at the pixels' integer
// coordinates, clamped to the corners' range.
TEST(Occluder,DepthInterpolation) {
	BufferSpace b;
	b.triangle(vec3(0.0f,0.0f,10.0f),vec3(256.0f,0.0f,40.0f),vec3(0.0f,128.0f,70.0f));
	int count = 0;
	for(int y = 0; y < Occluder::HEIGHT; y++) {
		for(int x = 0; x < Occluder::WIDTH; x++) {
			float v = b.at(x,y);
			// inside the triangle: x / 256 + y / 128 < 1, with ceiling spans
			bool in = x * 128 + y * 256 < 256 * 128;
			if(!in) {
				EXPECT_EQ(v,0.0f) << x << " " << y;
				continue;
			}
			EXPECT_NEAR(v,10.0f + 30.0f * x / 256.0f + 60.0f * y / 128.0f,1e-3f) << x << " " << y;
			count++;
		}
	}
	EXPECT_GT(count,16000);
	// a nearer triangle replaces values, a farther one does not
	b.triangle(vec3(0.0f,0.0f,90.0f),vec3(20.0f,0.0f,90.0f),vec3(0.0f,20.0f,90.0f));
	b.triangle(vec3(100.0f,0.0f,5.0f),vec3(120.0f,0.0f,5.0f),vec3(100.0f,20.0f,5.0f));
	EXPECT_NEAR(b.at(5,5),90.0f,1e-3f);
	EXPECT_NEAR(b.at(105,5),10.0f + 30.0f * 105.0f / 256.0f + 60.0f * 5.0f / 128.0f,1e-3f);
}

// Triangles reaching out of the buffer draw their clamped rows and columns.
TEST(Occluder,ClampedToTheBuffer) {
	BufferSpace b;
	b.triangle(vec3(-100.0f,-50.0f,50.0f),vec3(400.0f,-50.0f,50.0f),vec3(150.0f,300.0f,50.0f));
	for(int x = 0; x < Occluder::WIDTH; x++) EXPECT_NEAR(b.at(x,0),50.0f,1e-3f) << x;
	EXPECT_EQ(b.at(10,127),0.0f);
	EXPECT_NEAR(b.at(30,127),50.0f,1e-3f);
	EXPECT_NEAR(b.at(250,127),50.0f,1e-3f);
	
	// far larger than the buffer: the edge products pass 32 bits
	BufferSpace huge;
	huge.triangle(vec3(-300000.0f,-200000.0f,40.0f),vec3(300000.0f,-200000.0f,40.0f),vec3(0.25f,200000.0f,80.0f));
	EXPECT_EQ(huge.drawn_pixels(),Occluder::SIZE);
	for(int i = 0; i < Occluder::SIZE; i += 97) EXPECT_NEAR(huge.occluder.getDepth()[i],60.0f,0.02f) << i;
	EXPECT_EQ(b.at(255,127),0.0f + (b.at(255,127) != 0.0f) * 50.0f);
}

// Cut by the clip plane (depth 100 here): one or two corners in front.
TEST(Occluder,TrianglesCutByTheClipPlane) {
	BufferSpace one;
	one.triangle(vec3(0.0f,0.0f,50.0f),vec3(256.0f,0.0f,150.0f),vec3(0.0f,128.0f,150.0f));
	EXPECT_NEAR(one.at(10,10),50.0f + 100.0f * 10.0f / 256.0f + 100.0f * 10.0f / 128.0f,0.05f);
	EXPECT_EQ(one.at(200,10),0.0f);
	EXPECT_EQ(one.at(10,100),0.0f);
	
	BufferSpace two;
	two.triangle(vec3(0.0f,0.0f,50.0f),vec3(256.0f,0.0f,50.0f),vec3(0.0f,128.0f,150.0f));
	EXPECT_NEAR(two.at(200,10),50.0f + 100.0f * 10.0f / 128.0f,0.05f);
	EXPECT_NEAR(two.at(10,50),50.0f + 100.0f * 50.0f / 128.0f,0.05f);
	EXPECT_EQ(two.at(10,100),0.0f);
	// nothing drawn reaches past the plane
	for(int i = 0; i < Occluder::SIZE; i++) {
		ASSERT_LE(one.occluder.getDepth()[i],100.001f);
		ASSERT_LE(two.occluder.getDepth()[i],100.001f);
	}
	// the same triangles in the other winding draw the same pixels
	BufferSpace reversed;
	reversed.triangle(vec3(0.0f,128.0f,150.0f),vec3(256.0f,0.0f,50.0f),vec3(0.0f,0.0f,50.0f));
	EXPECT_EQ(std::memcmp(reversed.occluder.getDepth(),two.occluder.getDepth(),Occluder::SIZE * sizeof(float)),0);
}

/******************************************************************************\
*
* Tests on boxes
*
\******************************************************************************/

TEST(Occluder,BoxTests) {
	BufferSpace b;
	// the right half of the buffer at depth 50
	b.triangle(vec3(128.0f,-10.0f,50.0f),vec3(400.0f,-10.0f,50.0f),vec3(128.0f,400.0f,50.0f));
	b.triangle(vec3(400.0f,-10.0f,50.0f),vec3(400.0f,400.0f,50.0f),vec3(128.0f,400.0f,50.0f));
	struct Case { const char *name; float x0,y0,x1,y1,near_depth,far_depth; int inside,inside_all; };
	const Case cases[] = {
		{ "behind, right", 150.0f, 10.0f, 200.0f, 60.0f, 40.0f, 20.0f, 0, 0 },
		{ "in front, right", 150.0f, 10.0f, 200.0f, 60.0f, 70.0f, 60.0f, 1, 1 },
		{ "behind, left", 10.0f, 10.0f, 60.0f, 60.0f, 40.0f, 20.0f, 1, 1 },
		{ "behind, across", 100.0f, 10.0f, 160.0f, 60.0f, 40.0f, 20.0f, 1, 0 },
		{ "nearest exactly at the stored depth", 150.0f, 10.0f, 200.0f, 60.0f, 50.0f, 25.0f, 0, 1 },
		{ "off the right edge: the border column", 300.0f, 10.0f, 320.0f, 60.0f, 40.0f, 20.0f, 0, 0 },
		{ "off the left edge: the border column", -90.0f, 10.0f, -20.0f, 60.0f, 40.0f, 20.0f, 1, 1 },
		{ "off the left edge, through the border", -90.0f, 10.0f, 130.0f, 60.0f, 60.0f, 20.0f, 1, 1 },
		{ "in the border column, far", 255.5f, 0.0f, 600.0f, 500.0f, 10.0f, 5.0f, 0, 0 },
		{ "beyond the far plane", 10.0f, 10.0f, 60.0f, 60.0f, -5.0f, -10.0f, 0, 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(b.inside(c.x0,c.y0,c.x1,c.y1,c.near_depth,c.far_depth),c.inside);
		EXPECT_EQ(b.insideAll(c.x0,c.y0,c.x1,c.y1,c.near_depth,c.far_depth),c.inside_all);
	}
}

// The four-lane row scans agree with their plain twins.
TEST(Occluder,RowScanTwins) {
	std::mt19937 engine(3);
	std::uniform_real_distribution<float> u(0.0f,100.0f);
	std::vector<float> row(64);
	for(int pass = 0; pass < 400; pass++) {
		for(float &v : row) v = u(engine);
		int offset = pass % 7;
		int count = pass % 40;
		// mostly one side of the depth, sometimes a single value across it
		float z = (pass & 1) ? 100.5f : -0.5f;
		if(pass % 3 == 0 && count > 0) row[offset + (pass * 13) % count] = (pass & 1) ? 101.0f : -1.0f;
		const float *r = row.data() + offset;
		EXPECT_EQ(Occluder::row_below(r,count,z),Occluder::row_below_generic(r,count,z)) << pass;
		EXPECT_EQ(Occluder::row_above(r,count,z),Occluder::row_above_generic(r,count,z)) << pass;
		float mid = u(engine);
		EXPECT_EQ(Occluder::row_below(r,count,mid),Occluder::row_below_generic(r,count,mid)) << pass;
		EXPECT_EQ(Occluder::row_above(r,count,mid),Occluder::row_above_generic(r,count,mid)) << pass;
	}
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

// Clearing resets the camera at once and the depth values only when the
// next occluder is added.
TEST(Occluder,DeferredClear) {
	BufferSpace b;
	b.triangle(vec3(0.0f,0.0f,50.0f),vec3(256.0f,0.0f,50.0f),vec3(0.0f,128.0f,50.0f));
	EXPECT_NEAR(b.at(5,5),50.0f,1e-3f);
	b.occluder.set(ortho(-1.0f,1.0f,-1.0f,1.0f,-1.0f,1.0f),mat4_identity);
	EXPECT_NEAR(b.at(5,5),50.0f,1e-3f);
	EXPECT_EQ(b.inside(0.0f,0.0f,10.0f,10.0f,20.0f,10.0f),1);
	b.triangle(vec3(200.0f,100.0f,30.0f),vec3(250.0f,100.0f,30.0f),vec3(200.0f,120.0f,30.0f));
	EXPECT_EQ(b.at(5,5),0.0f);
	EXPECT_NEAR(b.at(210,105),30.0f,1e-3f);
}

TEST(Occluder,CopiesAndSwap) {
	BufferSpace a;
	a.triangle(vec3(0.0f,0.0f,50.0f),vec3(256.0f,0.0f,50.0f),vec3(0.0f,128.0f,50.0f));
	
	// a copy of a drawn occluder has its values and answers the same
	Occluder copy(a.occluder);
	EXPECT_EQ(std::memcmp(copy.getDepth(),a.occluder.getDepth(),Occluder::SIZE * sizeof(float)),0);
	EXPECT_EQ(copy.inside(BufferSpace::point(5.0f,5.0f,20.0f),BufferSpace::point(10.0f,10.0f,40.0f)),0);
	
	// an occluder that drew nothing after its clear: the copy clears first
	BufferSpace empty;
	empty.triangle(vec3(10.0f,10.0f,150.0f),vec3(200.0f,10.0f,150.0f),vec3(100.0f,100.0f,150.0f));
	BufferSpace target;
	target.triangle(vec3(0.0f,0.0f,60.0f),vec3(256.0f,0.0f,60.0f),vec3(0.0f,128.0f,60.0f));
	target.occluder = empty.occluder;
	EXPECT_EQ(target.inside(0.0f,0.0f,10.0f,10.0f,20.0f,10.0f),1);
	target.triangle(vec3(200.0f,100.0f,30.0f),vec3(250.0f,100.0f,30.0f),vec3(200.0f,120.0f,30.0f));
	EXPECT_EQ(target.at(5,5),0.0f);
	EXPECT_NEAR(target.at(210,105),30.0f,1e-3f);
	Occluder fresh(empty.occluder);
	const vec3 v[3] = { BufferSpace::point(200.0f,100.0f,30.0f), BufferSpace::point(250.0f,100.0f,30.0f), BufferSpace::point(200.0f,120.0f,30.0f) };
	const unsigned short indices[3] = { 0, 1, 2 };
	fresh.addOccluder(v,3,indices,3);
	int drawn = 0;
	for(int i = 0; i < Occluder::SIZE; i++) drawn += (fresh.getDepth()[i] != 0.0f);
	EXPECT_GT(drawn,0);
	EXPECT_LT(drawn,1000);
	
	// self-assignment keeps everything
	Occluder &self = copy;
	copy = self;
	EXPECT_EQ(copy.inside(BufferSpace::point(5.0f,5.0f,20.0f),BufferSpace::point(10.0f,10.0f,40.0f)),0);
	
	// swapping exchanges the buffers and states
	const float *depth_a = a.occluder.getDepth();
	const float *depth_t = target.occluder.getDepth();
	a.occluder.swap(target.occluder);
	EXPECT_EQ(a.occluder.getDepth(),depth_t);
	EXPECT_EQ(target.occluder.getDepth(),depth_a);
	EXPECT_NEAR(target.at(5,5),50.0f,1e-3f);
	EXPECT_EQ(a.at(5,5),0.0f);
	a.occluder.swap(a.occluder);
	EXPECT_EQ(a.occluder.getDepth(),depth_t);
}

// The work array grows for larger meshes and is reused for smaller ones.
TEST(Occluder,WorkArrayGrowth) {
	BufferSpace b;
	const int sizes[] = { 3, 300, 30, 3000, 6 };
	for(int count : sizes) {
		// a fan of thin triangles filling one column band
		std::vector<vec3> v;
		std::vector<unsigned short> indices;
		for(int i = 0; i < count; i++) {
			float x = 8.0f + 240.0f * i / count;
			v.push_back(BufferSpace::point(x,(i & 1) ? 100.0f : 20.0f,(float)(10 + count % 50)));
		}
		for(int i = 0; i + 2 < count; i++) {
			indices.push_back((unsigned short)i);
			indices.push_back((unsigned short)(i + 1));
			indices.push_back((unsigned short)(i + 2));
		}
		b.occluder.set(ortho(-1.0f,1.0f,-1.0f,1.0f,-1.0f,1.0f),mat4_identity);
		b.occluder.addOccluder(v.data(),count,indices.data(),(int)indices.size());
		EXPECT_NEAR(b.at(88,60),(float)(10 + count % 50),1e-3f) << count;
	}
}

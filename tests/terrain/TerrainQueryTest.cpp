// Terrain queries: interpolation, points outside, holes, normals, segments,
// collision windows and meshes, images, edits and their shared copies, and
// extraction from several threads while the main thread clips.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "common/LogCapture.h"
#include "image/Image.h"
#include "TerrainTestUtil.h"

using namespace terrain_test;
using test_common::logOf;

namespace {

// the cell 0 .. 1 with corners 0, 1, 2, 3 (h00, h10, h01, h11)
void oneCell(Terrain &terrain,float step) {
	ASSERT_TRUE(terrain.create(257,257,step,100.0f));
	terrain.setHeight(0,0,0.0f);
	terrain.setHeight(1,0,1.0f);
	terrain.setHeight(0,1,2.0f);
	terrain.setHeight(1,1,3.0f);
}

} // namespace

TEST(TerrainQuery, HeightsInsideAndOutside) {
	RecordingTerrain terrain;
	oneCell(terrain,1.0f);
	struct Case {
		float x,y,height;
	} cases[] = {
		{ 0.25f, 0.75f, 1.75f },		// upper-left triangle
		{ 0.75f, 0.25f, 1.25f },		// lower-right triangle
		{ 0.5f, 0.5f, 1.5f },			// the diagonal: lower-right formula
		{ 0.0f, 0.0f, 0.0f },
		{ -0.5f, 0.0f, 0.5f },		// truncates into cell 0 with fx 0.5
		{ 256.0f, 0.0f, 0.0f },		// the far edge is outside
		{ 1.0f, 256.0f, 0.0f },
		{ -256.0f, 0.0f, 0.0f },		// a column below 0
		{ -256.5f, 0.5f, 0.0f },
		{ -1.0f, 0.5f, 0.0f },
		{ NAN, 0.5f, 0.0f },
		{ 0.5f, INFINITY, 0.0f },
		{ 1e30f, 0.5f, 0.0f },
	};
	for(const Case &c : cases) {
		EXPECT_FLOAT_EQ(terrain.getHeight(c.x,c.y),c.height) << c.x << " " << c.y;
	}
	EXPECT_EQ(terrain.getHeight(-1,0),0.0f);
	EXPECT_EQ(terrain.getHeight(0,-1),0.0f);
	EXPECT_EQ(terrain.getHeight(1,1),3.0f);
	// past the last row or column: that row or column
	terrain.setHeight(256,1,9.0f);
	EXPECT_EQ(terrain.getHeight(1000,1),9.0f);
	// normals point up; outside they are zero
	vec3 n = terrain.getNormal(0.25f,0.75f);
	EXPECT_NEAR(length(n),1.0f,1e-5f);
	EXPECT_GT(n.z,0.0f);
	EXPECT_NEAR(n.x,-1.0f / std::sqrt(6.0f),1e-5f);
	EXPECT_NEAR(n.y,-2.0f / std::sqrt(6.0f),1e-5f);
	vec3 zero = terrain.getNormal(-300.0f,0.0f);
	EXPECT_EQ(zero.x,0.0f);
	EXPECT_EQ(zero.z,0.0f);
	// an empty terrain answers 0 everywhere
	RecordingTerrain empty;
	EXPECT_EQ(empty.getHeight(0.5f,0.5f),0.0f);
	EXPECT_EQ(empty.getHeight(0,0),0.0f);
	EXPECT_EQ(empty.getHole(0,0),0);
	EXPECT_EQ(empty.getIntersection(vec3(1,1,10),vec3(1,1,-10),0),0);
	EXPECT_EQ(empty.getCollision(BoundBox(vec3(0,0,0),vec3(1,1,1))),0);
}

TEST(TerrainQuery, EditsClampAndReachEveryCopy) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(513,513,1.0f,10.0f));
	terrain.setHeight(256,256,4.0f);
	EXPECT_EQ(terrain.get_surface(0,0)->heights[256 * 257 + 256],4.0f);
	EXPECT_EQ(terrain.get_surface(1,0)->heights[256 * 257 + 0],4.0f);
	EXPECT_EQ(terrain.get_surface(0,1)->heights[0 * 257 + 256],4.0f);
	EXPECT_EQ(terrain.get_surface(1,1)->heights[0],4.0f);
	for(int row = 0; row < 2; row++) for(int col = 0; col < 2; col++) EXPECT_EQ(terrain.get_surface(col,row)->modified,1);
	terrain.setHeight(5,5,20.0f);
	EXPECT_EQ(terrain.getHeight(5,5),10.0f);
	terrain.setHeight(5,5,-1.0f);
	EXPECT_EQ(terrain.getHeight(5,5),0.0f);
	terrain.setHeight(5,5,NAN);
	EXPECT_EQ(terrain.getHeight(5,5),0.0f);
	// negative points change nothing
	terrain.setHeight(-1,0,5.0f);
	terrain.setHole(0,-1,1);
	EXPECT_EQ(terrain.getHole(0,0),0);
	// clearing a hole where there is none makes no hole array and marks nothing
	RecordingTerrain flat;
	ASSERT_TRUE(flat.create(257,257,1.0f,1.0f));
	EXPECT_EQ(flat.getHeight(0,0),0.0f);
	flat.setHole(3,3,0);
	EXPECT_EQ(flat.get_surface(0,0)->holes,nullptr);
	EXPECT_EQ(flat.get_surface(0,0)->modified,0);
}

TEST(TerrainQuery, HolesAndTheCollisionMesh) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(257,257,2.0f,10.0f));
	terrain.setHole(10,10,1);
	for(int y = 8; y < 12; y++) {
		for(int x = 8; x < 12; x++) {
			bool hole = (x == 9 || x == 10) && (y == 9 || y == 10);
			EXPECT_EQ(terrain.getHole(x * 2.0f + 1.0f,y * 2.0f + 1.0f),hole ? 1 : 0) << x << " " << y;
		}
	}
	EXPECT_EQ(terrain.getHole(10,10),1);
	EXPECT_EQ(terrain.getHole(11,10),0);
	// a box over cells 7 .. 12: the region has a point of margin, the mesh
	// two triangles per cell without a hole corner
	BoundBox box(vec3(15.0f,15.0f,-1.0f),vec3(23.0f,23.0f,1.0f));
	EXPECT_EQ(terrain.getCollision(box),1);
	int x0,y0,x1,y1;
	const float *heights = nullptr;
	const char *holes = nullptr;
	terrain.getCollisionData(x0,y0,x1,y1,heights,holes);
	EXPECT_EQ(x0,7);
	EXPECT_EQ(x1,13);
	EXPECT_EQ(y0,7);
	EXPECT_EQ(y1,13);
	ASSERT_NE(holes,nullptr);
	EXPECT_EQ(holes[(10 - y0) * (x1 - x0) + (10 - x0)],1);
	const vec3 *vertices,*normals;
	int num = 0;
	terrain.getCollisionMesh(vertices,normals,num);
	EXPECT_EQ(num,(25 - 4) * 6);
	for(int i = 0; i < num / 3; i++) {
		EXPECT_NEAR(normals[i].z,1.0f,2e-3f);
		// no triangle touches the hole point
		for(int k = 0; k < 3; k++) EXPECT_FALSE(vertices[i * 3 + k].x == 20.0f && vertices[i * 3 + k].y == 20.0f);
	}
}

TEST(TerrainQuery, CollisionNeedsHeightsOnBothSides) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(257,257,1.0f,10.0f));
	terrain.setHeight(5,5,4.0f);
	struct Case {
		float z0,z1;
		int expected;
	} cases[] = {
		{ -1.0f, 1.0f, 1 },		// zero heights inside
		{ 1.0f, 3.0f, 1 },		// 0 below, 4 above
		{ 5.0f, 6.0f, 0 },		// wholly above
		{ -3.0f, -1.0f, 0 },		// wholly below
	};
	for(const Case &c : cases) {
		EXPECT_EQ(terrain.getCollision(BoundBox(vec3(4.5f,4.5f,c.z0),vec3(5.5f,5.5f,c.z1))),c.expected) << c.z0;
		Terrain::Window window;
		EXPECT_EQ(terrain.getCollision(BoundBox(vec3(4.5f,4.5f,c.z0),vec3(5.5f,5.5f,c.z1)),window),c.expected) << c.z0;
		EXPECT_EQ(window.x0,4);
		EXPECT_EQ(window.x1,7);
	}
	// the region is still filled for a box above everything
	int x0,y0,x1,y1;
	const float *heights = nullptr;
	const char *holes = nullptr;
	terrain.getCollision(BoundBox(vec3(0.0f,0.0f,50.0f),vec3(1.0f,1.0f,60.0f)));
	terrain.getCollisionData(x0,y0,x1,y1,heights,holes);
	EXPECT_EQ(x1 - x0,2);
	// an empty box keeps the last region
	EXPECT_EQ(terrain.getCollision(BoundBox(vec3(9.0f,0.0f,0.0f),vec3(1.0f,1.0f,1.0f))),0);
	terrain.getCollisionData(x0,y0,x1,y1,heights,holes);
	EXPECT_EQ(x1 - x0,2);
	// spheres and frustums select the box around them
	EXPECT_EQ(terrain.getCollision(BoundSphere(vec3(5.0f,5.0f,0.0f),-1.0f)),0);
	EXPECT_EQ(terrain.getCollision(BoundSphere(vec3(5.0f,5.0f,0.0f),1.0f)),1);
	terrain.getCollisionData(x0,y0,x1,y1,heights,holes);
	EXPECT_EQ(x0,3);
	EXPECT_EQ(x1,7);
	// a box off the grid selects nothing
	EXPECT_EQ(terrain.getCollision(BoundBox(vec3(-50.0f,-50.0f,-1.0f),vec3(-40.0f,-40.0f,1.0f))),0);
}

TEST(TerrainQuery, SegmentsHitFromAbove) {
	RecordingTerrain terrain;
	oneCell(terrain,1.0f);
	vec3 point;
	vec4 plane;
	ASSERT_EQ(terrain.getIntersection(vec3(0.25f,0.75f,10.0f),vec3(0.25f,0.75f,-10.0f),0,point,plane),1);
	EXPECT_NEAR(point.z,1.75f,1e-4f);
	EXPECT_NEAR(plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w,0.0f,1e-5f);
	EXPECT_GT(plane.z,0.0f);
	EXPECT_EQ(terrain.getIntersection(vec3(0.25f,0.75f,-10.0f),vec3(0.25f,0.75f,10.0f),0),0);
	// a slanted segment over a large terrain finds the nearest hit
	RecordingTerrain large;
	ASSERT_TRUE(large.create(1025,1025,1.0f,100.0f));
	for(int x = 0; x < 1025; x++) large.setHeight(x,600,50.0f);
	large.update();
	ASSERT_EQ(large.getIntersection(vec3(10.0f,10.0f,30.0f),vec3(900.0f,900.0f,30.0f),0,point,plane),1);
	EXPECT_NEAR(point.y,599.6f,0.01f);
	EXPECT_NEAR(point.z,30.0f,1e-3f);
	// holes let the segment through when asked
	terrain.setHole(1,1,1);
	EXPECT_EQ(terrain.getIntersection(vec3(0.25f,0.75f,10.0f),vec3(0.25f,0.75f,-10.0f),1),0);
	EXPECT_EQ(terrain.getIntersection(vec3(0.25f,0.75f,10.0f),vec3(0.25f,0.75f,-10.0f),0),1);
}

TEST(TerrainQuery, Images) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(257,257,1.0f,10.0f));
	terrain.setHeight(2,3,10.0f);
	Image image;
	ASSERT_EQ(terrain.getHeights(1,1,4,4,image),1);
	EXPECT_EQ(image.getFormat(),IMAGE_FORMAT_R16);
	EXPECT_EQ(((unsigned short*)image.getPixels2D(0))[2 * 4 + 1],65535);
	EXPECT_EQ(((unsigned short*)image.getPixels2D(0))[0],0);
	ASSERT_EQ(terrain.getNormals(0,0,8,8,image),1);
	EXPECT_EQ(image.getFormat(),IMAGE_FORMAT_RG8);
	// flat far away: both channels at the middle
	EXPECT_EQ(image.getPixels2D(0)[(7 * 8 + 7) * 2],127);
	struct Bad {
		int w,h;
	} bad[] = { { 0, 4 }, { 4, -1 }, { 65537, 1 }, { -2147483647 - 1, 1 } };
	for(const Bad &b : bad) {
		std::string log = logOf([&] { EXPECT_EQ(terrain.getHeights(0,0,b.w,b.h,image),0); });
		EXPECT_EQ(log,"Terrain::getHeights(): bad image size " + std::to_string(b.w) + "x" + std::to_string(b.h) + "\n");
		log = logOf([&] { EXPECT_EQ(terrain.getNormals(0,0,b.w,b.h,image),0); });
		EXPECT_EQ(log,"Terrain::getNormals(): bad image size " + std::to_string(b.w) + "x" + std::to_string(b.h) + "\n");
	}
	// setHeights ignores blue where create adds it
	Image rgb;
	ASSERT_TRUE(rgb.create2D(2,2,IMAGE_FORMAT_RGB8,1));
	rgb.getPixels2D(0)[0] = 0;
	rgb.getPixels2D(0)[1] = 255;
	rgb.getPixels2D(0)[2] = 255;
	ASSERT_EQ(terrain.setHeights(255,255,rgb),1);
	EXPECT_NEAR(terrain.getHeight(255,255),10.0f * 255.0f / 65535.0f,1e-6f);
	EXPECT_EQ(terrain.setHeights(-1,-1,rgb),1);
	Image rgba;
	ASSERT_TRUE(rgba.create2D(2,2,IMAGE_FORMAT_RGBA8,1));
	std::string log = logOf([&] { EXPECT_EQ(terrain.setHeights(0,0,rgba),0); });
	EXPECT_EQ(log,"Terrain::setHeights(): can't get heights from RGBA8 image\n");
	RecordingTerrain empty;
	log = logOf([&] { EXPECT_EQ(empty.getHeights(0,0,1,1,image),0); });
	EXPECT_EQ(log,"Terrain::getHeights(): terrain is not loaded\n");
}

/* Physics jobs extract windows while the main thread clips, draws and ages
 * leaves: every window sees the heights it should.
 */
TEST(TerrainQuery, JobsExtractWhileTheMainThreadClips) {
	// saved and read back, so that ageing frees leaves the jobs read again
	Folder folder;
	std::string name = folder.file("t");
	{
		RecordingTerrain source;
		ASSERT_TRUE(source.create(1025,1025,1.0f,100.0f));
		for(int y = 0; y < 1025; y += 7) for(int x = 0; x < 1025; x += 7) source.setHeight(x,y,(float)((x + y) % 50));
		ASSERT_EQ(source.save(name.c_str()),1);
	}
	RecordingTerrain terrain;
	ASSERT_EQ(terrain.load(name.c_str()),1);
	std::atomic<int> failures(0);
	std::atomic<bool> done(false);
	std::vector<std::thread> jobs;
	for(int j = 0; j < 3; j++) {
		jobs.emplace_back([&,j] {
			for(int i = 0; !done.load() && i < 400; i++) {
				int x = (i * 37 + j * 101) % 1000 / 7 * 7 + 7,y = (i * 53 + j * 17) % 1000 / 7 * 7 + 7;
				Terrain::Window window;
				terrain.getCollision(BoundBox(vec3(x - 0.5f,y - 0.5f,-1.0f),vec3(x + 0.5f,y + 0.5f,200.0f)),window);
				int columns = window.x1 - window.x0;
				float h = window.heights[(y - window.y0) * columns + (x - window.x0)];
				if(std::fabs(h - (float)((x + y) % 50)) > 0.01f) failures++;
				if(terrain.getHeight(x,y) != h) failures++;
			}
		});
	}
	for(int frame = 0; frame < 30; frame++) {
		Camera camera(vec3(100.0f + frame * 20.0f,-100.0f,300.0f),vec3(512.0f,512.0f,0.0f));
		camera.clip(terrain);
		terrain.render();
		for(int k = 0; k < 40; k++) terrain.update();
	}
	done = true;
	for(std::thread &t : jobs) t.join();
	EXPECT_EQ(failures.load(),0);
}

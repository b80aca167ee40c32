// The height field: sizes and their messages, the leaf and file layout,
// settings, creation from images.

#include <gtest/gtest.h>

#include <string>

#include "common/LogCapture.h"
#include "image/Image.h"
#include "render/null/NULLTerrain.h"
#include "TerrainTestUtil.h"

using namespace terrain_test;
using test_common::logOf;

// Builds terrains from sizes or images and reads back what creation left: the message, the loaded
// flag, the leaf grid and single heights. Refused input goes through logOf, which returns the text
// logged while its lambda runs, so it is judged by message as well as by return value. Accepted
// sizes split into leaves of 257 points that start 256 apart, so neighbours share a border line.
// The last test reads a static counter and needs no other NULLTerrain alive when it starts.
TEST(TerrainField, SizesAndTheirMessages) {
	struct Case {
		int sx,sy;
		const char *message;	// null when the size is accepted
		int leaves_x,leaves_y,files;
	} cases[] = {
		{ 257, 257, nullptr, 1, 1, 1 },
		{ 513, 257, nullptr, 2, 1, 1 },
		{ 4097, 4097, nullptr, 16, 16, 1 },
		{ 8193, 257, nullptr, 32, 1, 2 },
		{ 256, 257, "Terrain::create_surfaces(): bad terrain size 256x257 minimum terrain size is 257\n", 0, 0, 0 },
		{ 257, 256, "Terrain::create_surfaces(): bad terrain size 257x256 minimum terrain size is 257\n", 0, 0, 0 },
		{ 258, 257, "Terrain::create_surfaces(): bad terrain size 258x257 is not power of two plus one\n", 0, 0, 0 },
		{ 300, 300, "Terrain::create_surfaces(): bad terrain size 300x300 is not power of two plus one\n", 0, 0, 0 },
		{ (1 << 30) + 1, 257, "Terrain::create_surfaces(): bad terrain size 1073741825x257 maximum terrain size is 65537\n", 0, 0, 0 },
		{ -2147483647 - 1, 257, "Terrain::create_surfaces(): bad terrain size -2147483648x257 minimum terrain size is 257\n", 0, 0, 0 },
	};
	// The log must match whole, so the refused rows also fix the order of the checks. 256 is too
	// small and also not a power of two plus one, yet only the minimum is reported. 2^30 + 1 has
	// the right form, so the maximum has to refuse it. The lowest int must stop at the minimum,
	// since subtracting one from it would overflow.
	for(const Case &c : cases) {
		RecordingTerrain terrain;
		int ret = 0;
		std::string log = logOf([&] { ret = terrain.create(c.sx,c.sy,2.0f,100.0f); });
		SCOPED_TRACE(std::to_string(c.sx) + "x" + std::to_string(c.sy));
		if(c.message) {
			EXPECT_EQ(ret,0);
			EXPECT_EQ(log,c.message);
			EXPECT_FALSE(terrain.isLoaded());
			EXPECT_EQ(terrain.getSizeX(),0);
			continue;
		}
		EXPECT_EQ(ret,1);
		EXPECT_EQ(log,"");
		EXPECT_EQ(terrain.getNumSurfacesX(),c.leaves_x);
		EXPECT_EQ(terrain.getNumSurfacesY(),c.leaves_y);
		EXPECT_EQ(terrain.getNumFiles(),c.files);
		// the leaf grid holds exactly the leaves, each 257 points wide
		for(int row = 0; row < c.leaves_y; row++) {
			for(int col = 0; col < c.leaves_x; col++) {
				TerrainSurface *s = terrain.get_surface(col,row);
				ASSERT_NE(s,nullptr);
				EXPECT_TRUE(s->isLeaf());
				EXPECT_EQ(s->x0,col * 256);
				EXPECT_EQ(s->x1 - s->x0,257);
				EXPECT_EQ(s->y0,row * 256);
			}
		}
		// With 16 columns, column 16 must give null and not wrap round to the first leaf of row 1.
		EXPECT_EQ(terrain.get_surface(c.leaves_x,0),nullptr);
		EXPECT_EQ(terrain.get_surface(-1,0),nullptr);
		// no heights are read before they are touched
		EXPECT_EQ(terrain.get_surface(0,0)->heights,nullptr);
	}
}

TEST(TerrainField, StepAndHeightMustBeFinitePositive) {
	// NAN compares false with everything, so a plain "v <= 0" test would let it through; INFINITY
	// is positive and needs a finite check.
	const float bad[] = { 0.0f, -1.0f, NAN, INFINITY };
	for(float v : bad) {
		RecordingTerrain terrain;
		std::string log = logOf([&] { EXPECT_EQ(terrain.create(257,257,v,1.0f),0) << v; });
		EXPECT_NE(log.find("Terrain::create_surfaces(): bad terrain step"),std::string::npos) << log;
		log = logOf([&] { EXPECT_EQ(terrain.create(257,257,1.0f,v),0) << v; });
		EXPECT_NE(log.find("Terrain::create_surfaces(): bad terrain step 1 or height"),std::string::npos) << log;
		EXPECT_FALSE(terrain.isLoaded());
	}
}

TEST(TerrainField, SplitsShareTheirBorder) {
	RecordingTerrain terrain;
	ASSERT_TRUE(terrain.create(513,257,1.0f,1.0f));
	TerrainSurface *root = terrain.getRoot();
	ASSERT_NE(root->childs[0],nullptr);
	ASSERT_NE(root->childs[1],nullptr);
	EXPECT_EQ(root->childs[2],nullptr);
	// x1 is exclusive: the first child covers 0 to 256 and the second starts at 256, so both hold
	// column 256.
	EXPECT_EQ(root->childs[0]->x1,257);
	EXPECT_EQ(root->childs[1]->x0,256);
}

TEST(TerrainField, SettingsAndTheirDefaults) {
	RecordingTerrain terrain;
	EXPECT_EQ(terrain.getThreshold(),1.0f);
	EXPECT_EQ(terrain.getLodDistance(),1e8f);
	EXPECT_EQ(terrain.getLodIndex(),0);
	terrain.setLodDistance(-5.0f);
	EXPECT_EQ(terrain.getLodDistance(),0.0f);
	for(int i = 0; i < 8; i++) EXPECT_EQ(terrain.getLodDistance(i),0.0f);
	terrain.setLodDistance(3.0f);
	// Each level doubles the distance, so level 7 is 3 * 2^7 = 384.
	EXPECT_EQ(terrain.getLodDistance(7),384.0f);
	terrain.setThreshold(-1.0f);
	EXPECT_EQ(terrain.getThreshold(),0.0f);
	terrain.setLodIndex(1);
	// Creation puts all three settings back to their defaults, so callers must set them
	// afterwards.
	ASSERT_TRUE(terrain.create(257,257,1.0f,1.0f));
	EXPECT_EQ(terrain.getThreshold(),1.0f);
	EXPECT_EQ(terrain.getLodDistance(),1e8f);
	EXPECT_EQ(terrain.getLodIndex(),0);
	// distances to levels: below d is 0, at 128 d and past it 8
	terrain.setLodDistance(10.0f);
	EXPECT_EQ(terrain.get_lod(-1.0f),0);
	EXPECT_EQ(terrain.get_lod(9.9f),0);
	EXPECT_EQ(terrain.get_lod(10.0f),1);
	EXPECT_EQ(terrain.get_lod(1280.0f),8);
	// With d = 10, level 4 starts at 10 * 2^3 = 80, so 79 is still level 3.
	EXPECT_EQ(terrain.get_lod4(79.0f),3);
	EXPECT_EQ(terrain.get_lod4(80.0f),4);
}

TEST(TerrainField, FromImages) {
	struct Case {
		int format;
		unsigned char bytes[3];
		float expected;		// times the height scale
	} cases[] = {
		{ IMAGE_FORMAT_R8, { 255, 0, 0 }, 1.0f },
		{ IMAGE_FORMAT_RG8, { 128, 255, 0 }, 128.0f / 255.0f + 255.0f / 65535.0f },
		{ IMAGE_FORMAT_RGB8, { 0, 255, 255 }, 255.0f / 65535.0f + 255.0f / 16777215.0f },
	};
	for(const Case &c : cases) {
		Image image;
		ASSERT_TRUE(image.create2D(257,257,c.format,1));
		unsigned char *p = image.getPixels2D(0);
		int size = image.getPixelSize();
		memcpy(p + (10 * 257 + 20) * size,c.bytes,size);
		RecordingTerrain terrain;
		ASSERT_EQ(terrain.create(image,1.0f,50.0f),1);
		// The third byte adds 50 * 255 / 16777215, about 0.00076, which is above the tolerance, so
		// dropping it would fail here.
		EXPECT_NEAR(terrain.getHeight(20,10),50.0f * c.expected,1e-4f) << c.format;
		EXPECT_EQ(terrain.getHeight(21,10),0.0f);
	}
	Image wide;
	ASSERT_TRUE(wide.create2D(257,513,IMAGE_FORMAT_R16,1));
	((unsigned short*)wide.getPixels2D(0))[512 * 257 + 256] = 65535;
	RecordingTerrain terrain;
	ASSERT_EQ(terrain.create(wide,1.0f,8.0f),1);
	EXPECT_EQ(terrain.getSizeY(),513);
	// This is the last sample of a non-square image, so swapped axes or a short last row would
	// show.
	EXPECT_FLOAT_EQ(terrain.getHeight(256,512),8.0f);
	// formats that hold no fixed-point heights, and no image at all
	Image rgba;
	ASSERT_TRUE(rgba.create2D(257,257,IMAGE_FORMAT_RGBA8,1));
	std::string log = logOf([&] { EXPECT_EQ(terrain.create(rgba,1.0f,1.0f),0); });
	EXPECT_EQ(log,"Terrain::create(): can't create terrain from RGBA8 image\n");
	// The terrain held the 257x513 field until the refused image, so a failed create also drops
	// what was loaded before.
	EXPECT_FALSE(terrain.isLoaded());
	Image empty;
	log = logOf([&] { EXPECT_EQ(terrain.create(empty,1.0f,1.0f),0); });
	EXPECT_EQ(log,"Terrain::create(): image is not loaded\n");
}

TEST(TerrainField, BackEndsCountTheirTerrains) {
	{
		NULLTerrain a(257,257,1.0f,1.0f);
		NULLTerrain b;
		// b has no size and still counts.
		EXPECT_EQ(NULLTerrain::getCounter(),2);
		Camera camera(vec3(128.0f,-50.0f,80.0f),vec3(128.0f,128.0f,0.0f));
		camera.clip(a);
		a.render();
		EXPECT_NE(NULLTerrain::getIndices(),nullptr);
	}
	EXPECT_EQ(NULLTerrain::getCounter(),0);
	EXPECT_EQ(NULLTerrain::getIndices(),nullptr);
}

// terrain_tool: a flat terrain, one from a height image, and what info says.

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "image/Image.h"
#include "render/null/NULLTextureClipmap.h"
#include "TerrainTestUtil.h"

using namespace terrain_test;

namespace {

int run(const std::string &args,std::string &out) {
	std::string cmd = std::string(VELMORA_TERRAIN_TOOL) + " " + args;
	FILE *p = popen(cmd.c_str(),"r");
	if(p == nullptr) return -1;
	char buffer[256];
	out.clear();
	while(fgets(buffer,sizeof(buffer),p)) out += buffer;
	int status = pclose(p);
	return WEXITSTATUS(status);
}

} // namespace

TEST(TerrainTool, CreateImageAndInfo) {
	Folder folder;
	std::string out;
	std::string flat = folder.file("flat");
	ASSERT_EQ(run("create " + flat + " 513 257 2 50",out),0) << out;
	ASSERT_EQ(run("info " + flat,out),0);
	EXPECT_NE(out.find("size 513x257\nstep 2\nheight 50\n"),std::string::npos) << out;
	EXPECT_NE(out.find("leaves 2x1\nfiles 1\n"),std::string::npos) << out;
	// heights from a 16-bit image: the top of the bounds is the scale
	Image image;
	ASSERT_TRUE(image.create2D(257,257,IMAGE_FORMAT_R16,1));
	((unsigned short*)image.getPixels2D(0))[1000] = 65535;
	std::string png = folder.file("heights.png");
	ASSERT_TRUE(image.save(png.c_str()));
	std::string hills = folder.file("hills");
	ASSERT_EQ(run("image " + hills + " " + png + " 1 30 12",out),0) << out;
	ASSERT_EQ(run("info " + hills,out),0);
	EXPECT_NE(out.find("lod_distance 12\n"),std::string::npos) << out;
	EXPECT_NE(out.find("bounds 0 0 0 256 256 30\n"),std::string::npos) << out;
	// refusals
	EXPECT_EQ(run("create " + flat + " 300 257 1 1",out),1);
	EXPECT_NE(out.find("is not power of two plus one"),std::string::npos);
	EXPECT_EQ(run("info " + folder.file("none"),out),1);
	EXPECT_EQ(run("bogus",out),1);
}

/* The normal clip-map of a terrain: one level of the asked size whose red
 * and green hold the slope's normal, unsigned; a ramp along x leans the
 * normals back along -x, one along y along -y, and neither leans them
 * sideways.
 */
TEST(TerrainTool, NormalsFollowTheSlope) {
	Folder folder;
	std::string out;
	struct Case { const char *name; int along_x; int red, green; };
	// heights rise by 64 * 255 / 65535 a step: normal (-0.242, 0, 0.970)
	const Case cases[] = { { "along x", 1, 97, 128 }, { "along y", 0, 128, 97 } };
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Image image;
		ASSERT_TRUE(image.create2D(257,257,IMAGE_FORMAT_R16,1));
		unsigned short *heights = (unsigned short*)image.getPixels2D(0);
		for(int y = 0; y < 257; y++) {
			for(int x = 0; x < 257; x++) heights[y * 257 + x] = (unsigned short)(((c.along_x) ? x : y) * 255);
		}
		std::string png = folder.file("ramp.png");
		ASSERT_TRUE(image.save(png.c_str()));
		std::string ramp = folder.file("ramp");
		ASSERT_EQ(run("image " + ramp + " " + png + " 1 64",out),0) << out;
		std::string normals = folder.file("normals.clip");
		ASSERT_EQ(run("normals " + normals + " " + ramp + " 256",out),0) << out;
		NULLTextureClipmap clipmap;
		ASSERT_EQ(clipmap.load(normals.c_str(),0),1);
		EXPECT_EQ(clipmap.getNumTextures(),1);
		ASSERT_EQ(clipmap.getWidth(),256);
		for(int y = 8; y < 248; y += 40) {
			for(int x = 8; x < 248; x += 40) {
				vec4 n = clipmap.getColor(x,y);
				EXPECT_NEAR(n.x * 255.0f,c.red,1.0f) << x << " " << y;
				EXPECT_NEAR(n.y * 255.0f,c.green,1.0f) << x << " " << y;
			}
		}
	}
	EXPECT_EQ(run("normals " + folder.file("none.clip") + " " + folder.file("none") + " 256",out),1);
}

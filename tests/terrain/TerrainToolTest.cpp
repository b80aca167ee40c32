// terrain_tool: a flat terrain, one from a height image, and what info says.

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "image/Image.h"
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

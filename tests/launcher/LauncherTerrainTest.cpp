// Terrains through the launcher: a world whose terrain objects name a good
// terrain, one with a wrong magic, one without its side file, one of a size
// that is refused, and one element without a terrain; each logs its message
// and the run ends cleanly. A script's terrain whose height scale vanishes
// is refused and its files stay; an edited one is saved over its data files.

#include <gtest/gtest.h>

#include <string>

#include "LauncherRun.h"
#include "render/null/NULLTerrain.h"

namespace {

using namespace launcher_run;

std::string header(int magic,int sx,int sy,float height = 10.0f) {
	int words[6] = { magic, sx, sy, 0, 0, 0 };
	float step = 1.0f,lod = 100.0f;
	memcpy(&words[3],&step,4);
	memcpy(&words[4],&height,4);
	memcpy(&words[5],&lod,4);
	return std::string((const char*)words,sizeof(words)) + std::string(24,'\0');
}

const char *launcher_terrain_world_file =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"ObjectTerrain\" name=\"good\"><terrain>good.ter</terrain><lod_distance>50</lod_distance></node>\n"
	"  <node type=\"ObjectTerrain\" name=\"magic\"><terrain>magic.ter</terrain></node>\n"
	"  <node type=\"ObjectTerrain\" name=\"noside\"><terrain>noside.ter</terrain></node>\n"
	"  <node type=\"ObjectTerrain\" name=\"huge\"><terrain>huge.ter</terrain></node>\n"
	"  <node type=\"ObjectTerrain\" name=\"bare\"><threshold>2</threshold></node>\n"
	" </editor>\n"
	"</world>\n";

class LauncherTerrainTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-terrain-XXXXXX",idle_script);
			write_file(data + "ground.world",launcher_terrain_world_file);
			write_file(data + "ground.cpp","int init() { return 1; }\nint shutdown() { return 1; }\n");
			NULLTerrain good(257,257,1.0f,10.0f);
			good.setHeight(5,5,3.0f);
			ASSERT_EQ(good.save((data + "good.ter").c_str()),1);
			write_file(data + "magic.ter",header(0x32307274,257,257));
			write_file(data + "noside.ter",header(0x33307274,257,257));
			write_file(data + "huge.ter",header(0x33307274,(1 << 30) + 1,257));
		}
};

} // namespace

/* The terrain scene of the data folder loads headless without a complaint.
 */
TEST_F(LauncherTerrainTest, TheTerrainSceneLoads) {
	std::string source = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/";
	mkdir((data + "scenes").c_str(),0755);
	mkdir((data + "scenes/terrain").c_str(),0755);
	mkdir((data + "core/materials").c_str(),0755);
	for(const char *name : { "scenes/terrain/terrain.world", "scenes/terrain/terrain.cpp", "scenes/terrain/terrain.ter", "scenes/terrain/terrain.ter0000",
		"scenes/terrain/tiles.png", "scenes/terrain/mask.clip", "core/materials/terrain.mat" }) {
		write_file(data + name,read_file(source + name));
	}
	int status = run("world_load scenes/terrain/terrain && world_quit && quit");
	ASSERT_TRUE(WIFEXITED(status)) << err();
	EXPECT_EQ(WEXITSTATUS(status),0) << err();
	std::string text = log();
	EXPECT_NE(text.find("terrain.world"),std::string::npos) << text;
	EXPECT_EQ(text.find("Terrain"),std::string::npos) << text;
	EXPECT_EQ(text.find("can't find"),std::string::npos) << text;
}

TEST_F(LauncherTerrainTest, BrokenTerrainsLogAndTheRunEnds) {
	int status = run("world_load ground && world_quit && quit");
	ASSERT_TRUE(WIFEXITED(status)) << err();
	EXPECT_EQ(WEXITSTATUS(status),0) << err();
	std::string text = log();
	EXPECT_NE(text.find("Terrain::load(): wrong magic 0x32307274 in \"magic.ter\" file"),std::string::npos) << text;
	EXPECT_NE(text.find("Terrain::load(): can't open \"noside.ter0000\" file"),std::string::npos) << text;
	EXPECT_NE(text.find("Terrain::create_surfaces(): bad terrain size 1073741825x257 maximum terrain size is 65537"),std::string::npos) << text;
	EXPECT_NE(text.find("Terrain::load(): bad terrain size in \"huge.ter\" file"),std::string::npos) << text;
	EXPECT_NE(text.find("ObjectTerrain::loadWorld(): can't find terrain node"),std::string::npos) << text;
	EXPECT_EQ(text.find("good.ter"),std::string::npos) << text;
}

/* Points read through a scale of 4.6e-41 would be saved as 0 and 32767: the
 * script's terrain is refused with the message, and its save changes
 * nothing.
 */
TEST_F(LauncherTerrainTest, AVanishingHeightScaleIsRefusedFromScripts) {
	std::string main = header(0x33307274,257,257,4.6e-41f);
	std::string side(132676,'\0');
	const unsigned short values[2] = { 32575, 256 };
	memcpy(&side[0],values,sizeof(values));
	write_file(data + "vanishing.ter",main);
	write_file(data + "vanishing.ter0000",side);
	write_file(data + "core/velmora.cpp",
		"ObjectTerrain t;\n"
		"int init() {\n"
		"	t = new ObjectTerrain(\"vanishing.ter\");\n"
		"	t.setHeight(0,0,t.getHeight(0,0));\n"
		"	log.message(\"saved %d\\n\",t.saveTerrain());\n"
		"	return 1;\n"
		"}\n"
		"int update() { return 1; }\n"
		"int shutdown() { return 1; }\n");
	int status = run("quit");
	ASSERT_TRUE(WIFEXITED(status)) << err();
	EXPECT_EQ(WEXITSTATUS(status),0) << err();
	std::string text = log();
	EXPECT_NE(text.find("Terrain::load(): bad step 1 or height 4.60004e-41 in \"vanishing.ter\" file"),std::string::npos) << text;
	EXPECT_NE(text.find("saved 0"),std::string::npos) << text;
	EXPECT_NE(text.find("Terrain::save(): terrain is not loaded"),std::string::npos) << text;
	EXPECT_TRUE(read_file(data + "vanishing.ter") == main);
	EXPECT_TRUE(read_file(data + "vanishing.ter0000") == side);
}

/* A script's edit is saved over the data folder's files, through the
 * temporary files, and nothing is left beside the program: with or without
 * the side file at load, the data folder's terrain reads back the new height.
 */
TEST_F(LauncherTerrainTest, AScriptSaveWritesTheDataFiles) {
	write_file(data + "edited.ter",read_file(data + "good.ter"));
	write_file(data + "edited.ter0000",read_file(data + "good.ter0000"));
	write_file(data + "sideless.ter",read_file(data + "good.ter"));
	write_file(data + "core/velmora.cpp",
		"ObjectTerrain edited;\n"
		"ObjectTerrain sideless;\n"
		"int init() {\n"
		"	edited = new ObjectTerrain(\"edited.ter\");\n"
		"	sideless = new ObjectTerrain(\"sideless.ter\");\n"
		"	edited.setHeight(5,5,7.0f);\n"
		"	sideless.setHeight(5,5,7.0f);\n"
		"	log.message(\"saved %d %d\\n\",edited.saveTerrain(),sideless.saveTerrain());\n"
		"	return 1;\n"
		"}\n"
		"int update() { return 1; }\n"
		"int shutdown() { return 1; }\n");
	int status = run("quit");
	std::string bin = std::string(VELMORA_TEST_BINARY_DIR) + "/bin/";
	std::string strays;
	for(const char *name : { "edited.ter", "edited.ter0000", "edited.ter.tmp", "edited.ter0000.tmp",
		"sideless.ter", "sideless.ter0000", "sideless.ter.tmp", "sideless.ter0000.tmp" }) {
		// a stray file would be read by every later launch: it goes at once
		if(exists(bin + name)) strays += std::string(" ") + name;
		unlink((bin + name).c_str());
	}
	ASSERT_TRUE(WIFEXITED(status)) << err();
	EXPECT_EQ(WEXITSTATUS(status),0) << err();
	std::string text = log();
	EXPECT_NE(text.find("saved 1 1"),std::string::npos) << text;
	EXPECT_EQ(strays,"") << "beside the launcher";
	for(const char *name : { "edited.ter", "sideless.ter" }) {
		SCOPED_TRACE(name);
		EXPECT_FALSE(exists(data + name + ".tmp"));
		EXPECT_FALSE(exists(data + name + "0000.tmp"));
		NULLTerrain saved;
		ASSERT_EQ(saved.load((data + name).c_str()),1);
		EXPECT_NEAR(saved.getHeight(5,5),7.0f,0.001f);
		EXPECT_NEAR(saved.getHeight(6,5),0.0f,0.001f);
	}
}

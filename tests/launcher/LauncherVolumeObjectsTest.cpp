// Billboards, volumes, water meshes and GUI objects in a world through the
// launcher: they load and save back; GUI objects without their "gui" or
// "mesh" element and water meshes with bad counts, indices or references
// report it and are left out, without ending the run.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// Loads a world of billboards, volumes, GUI objects and water meshes, saves it over its own file
// and checks what came back. Sound nodes must return with their values, while broken ones must
// leave a message in the log and be absent from the saved file. Everything happens in a single
// launcher run, so an error that ended it would fail the test at the exit status.
const char *objects_script =
	"int init() { return 1; }\n"
	"int shutdown() { return 1; }\n";

// A water mesh vertex takes 14 numbers, so three take 42. "past_the_end" and "pond" share the same
// vertices and differ in the last index: 9 is outside the valid 0 to 2. "negative" and
// "past_the_end" must stay neighbours, since the log joins only messages repeated in a row.
const char *objects_file =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"ObjectBillboard\" name=\"sign\">\n"
	"   <width>3</width>\n"
	"   <height>2</height>\n"
	"   <axis>1</axis>\n"
	"  </node>\n"
	"  <node type=\"ObjectVolumeBox\" name=\"fog\">\n"
	"   <size>4 5 6</size>\n"
	"  </node>\n"
	"  <node type=\"ObjectVolumeSphere\" name=\"cloud\">\n"
	"   <radius>1 2 3</radius>\n"
	"  </node>\n"
	"  <node type=\"ObjectVolumeOmni\" name=\"lamp\">\n"
	"   <radius>0.5</radius>\n"
	"  </node>\n"
	"  <node type=\"ObjectVolumeProj\" name=\"shaft\">\n"
	"   <fov>120</fov>\n"
	"  </node>\n"
	"  <node type=\"ObjectGui\" name=\"no_gui\">\n"
	"   <physical_width>2</physical_width>\n"
	"  </node>\n"
	"  <node type=\"ObjectGuiMesh\" name=\"no_mesh\">\n"
	"   <gui>core/gui/</gui>\n"
	"  </node>\n"
	"  <node type=\"ObjectDummy\" name=\"dummy\" id=\"7001\"/>\n"
	"  <node type=\"ObjectWaterMesh\" name=\"negative\">\n"
	"   <vertex num_vertex=\"-5\">0 0 0</vertex>\n"
	"  </node>\n"
	"  <node type=\"ObjectWaterMesh\" name=\"past_the_end\">\n"
	"   <vertex num_vertex=\"3\">0 0 0 0 0 0 0 0 0 1 1 0 0 1 1 0 0 0 0 0 0 0 0 1 1 0 0 1 0 1 0 0 0 0 0 0 0 1 1 0 0 1</vertex>\n"
	"   <indices num_indices=\"3\">0 1 9</indices>\n"
	"  </node>\n"
	"  <node type=\"ObjectWaterMesh\" name=\"wrong_reference\">\n"
	"   <reference>7001</reference>\n"
	"  </node>\n"
	"  <node type=\"ObjectWaterMesh\" name=\"pond\">\n"
	"   <wave_0>1 0 1 0.25</wave_0>\n"
	"   <vertex num_vertex=\"3\">0 0 0 0 0 0 0 0 0 1 1 0 0 1 1 0 0 0 0 0 0 0 0 1 1 0 0 1 0 1 0 0 0 0 0 0 0 1 1 0 0 1</vertex>\n"
	"   <indices num_indices=\"3\">0 1 2</indices>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

// Each search starts one character after the last match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
int count_of(const std::string &text, const std::string &part) {
	int n = 0;
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
	return n;
}

class LauncherVolumeObjectsTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-volumes-XXXXXX", idle_script);
			write_file(data + "objects.cpp", objects_script);
			write_file(data + "objects.world", objects_file);
		}
};

}

TEST_F(LauncherVolumeObjectsTest, LoadAndSaveBack) {
	int status = run("world_load objects && world_save && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string text = log();
	EXPECT_NE(text.find("ObjectGui::loadWorld(): can't find gui node"), std::string::npos) << text;
	EXPECT_NE(text.find("ObjectGuiMesh::loadWorld(): can't find mesh node"), std::string::npos) << text;
	// two nodes in a row give the same two errors: written once, then counted
	EXPECT_EQ(count_of(text, "ObjectWaterMesh::loadWorld(): bad water mesh data"), 1) << text;
	size_t counted = text.find("last 2 messages repeated 1 time");
	EXPECT_NE(counted, std::string::npos) << text;
	// npos is larger than any position, so this comparison means something only together with the
	// check before it.
	EXPECT_GT(counted, text.find("ObjectWaterMesh::loadWorld(): bad water mesh data")) << text;
	// Node 7001 exists in the world but is an ObjectDummy; a reference to a node of another type
	// is reported as not found.
	EXPECT_NE(text.find("ObjectWaterMesh::loadWorld(): can't find 7001 node id"), std::string::npos) << text;
	std::string saved = read_file(data + "objects.world");
	// The values match the world file except the fov of "shaft", which is given as 120 and must
	// come back as 90.
	for(const char *kept : { "name=\"sign\"", "<width>3</width>", "<axis>1</axis>", "name=\"fog\"", "<size>4 5 6</size>",
		"name=\"cloud\"", "<radius>1 2 3</radius>", "name=\"lamp\"", "<radius>0.5</radius>", "name=\"shaft\"", "<fov>90</fov>",
		"name=\"pond\"", "<wave_0>1 0 1 0.25</wave_0>", "num_vertex=\"3\"" }) {
		EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
	}
	EXPECT_EQ(saved.find("no_gui"), std::string::npos) << saved;
	EXPECT_EQ(saved.find("no_mesh"), std::string::npos) << saved;
	// All three names stand in the original file, so their absence also shows that the world was
	// written anew.
	for(const char *gone : { "negative", "past_the_end", "wrong_reference" }) EXPECT_EQ(saved.find(gone), std::string::npos) << gone;
}

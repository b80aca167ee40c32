// Indoor worlds through the launcher: sectors, portals and occluders load and
// save back; a mesh occluder whose geometry is broken is left out.

#include <gtest/gtest.h>

#include <regex>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// Runs the launcher on small hand-written worlds and compares the saved world with what went in.
// The fixture lays out the rooms world before each test, and the lights test adds its own pair of
// files. Each test makes one run that loads, saves and quits, and checks the exit status before it
// reads the log. The save lands on the path of the input, so the file is read only after the run.
const char *rooms_script =
	"int init() { return 1; }\n"
	"int shutdown() { return 1; }\n";

// Both mesh occluders have three vertices, so valid indices are 0 to 2: good_mesh uses 0 1 2,
// while the last index of bad_mesh is 3, one past the end.
const char *rooms_file =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"WorldSector\" name=\"room_a\">\n"
	"   <size>10 10 4</size>\n"
	"  </node>\n"
	"  <node type=\"WorldSector\" name=\"room_b\">\n"
	"   <size>10 10 4</size>\n"
	"   <transform>1 0 0 0 0 1 0 0 0 0 1 0 10 0 0 1</transform>\n"
	"  </node>\n"
	"  <node type=\"WorldPortal\" name=\"door\">\n"
	"   <width>2</width>\n"
	"   <height>3</height>\n"
	"   <transform>0 0 -1 0 0 1 0 0 1 0 0 0 5 0 0 1</transform>\n"
	"  </node>\n"
	"  <node type=\"WorldOccluder\" name=\"pillar\">\n"
	"   <size>1 1 3</size>\n"
	"   <distance>40</distance>\n"
	"  </node>\n"
	"  <node type=\"WorldOccluderMesh\" name=\"good_mesh\">\n"
	"   <distance>25</distance>\n"
	"   <vertex num_vertex=\"3\">0 0 0 1 0 0 0 1 0</vertex>\n"
	"   <indices num_indices=\"3\">0 1 2</indices>\n"
	"  </node>\n"
	"  <node type=\"WorldOccluderMesh\" name=\"bad_mesh\">\n"
	"   <vertex num_vertex=\"3\">0 0 0 1 0 0 0 1 0</vertex>\n"
	"   <indices num_indices=\"3\">0 1 3</indices>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

class LauncherSectorsTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-sectors-XXXXXX", idle_script);
			write_file(data + "rooms.cpp", rooms_script);
			write_file(data + "rooms.world", rooms_file);
		}
};

// WEXITSTATUS has a meaning only after a normal exit, so a run ended by a signal gives false
// whatever code is asked for.
bool launcher_sectors_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}

TEST_F(LauncherSectorsTest, RoomsLoadAndSaveBack) {
	int status = run("world_load rooms && world_save && quit");
	ASSERT_TRUE(launcher_sectors_exited_with(status, 0)) << err();
	std::string text = log();
	// The one bad mesh gives two entries, the reason from the mesh and the dropped node from the
	// editor, yet the run still exits with 0.
	EXPECT_NE(text.find("Editor::load_world(): can't load \"WorldOccluderMesh\" node"), std::string::npos) << text;
	EXPECT_NE(text.find("WorldOccluderMesh::loadWorld(): bad index 3 of 3 vertices"), std::string::npos) << text;
	
	std::string saved = read_file(data + "rooms.world");
	ASSERT_TRUE(exists(data + "rooms.world_"));
	for(const char *kept : { "name=\"room_a\"", "name=\"room_b\"", "<size>10 10 4</size>", "<width>2</width>", "<height>3</height>",
		"name=\"pillar\"", "<size>1 1 3</size>", "<distance>40</distance>", "name=\"good_mesh\"", "<distance>25</distance>",
		"num_vertex=\"3\"", "num_indices=\"3\"" }) {
		EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
	}
	// The input at this same path did hold bad_mesh, so its absence also shows that the file was
	// written anew.
	EXPECT_EQ(saved.find("bad_mesh"), std::string::npos) << saved;
}

TEST_F(LauncherSectorsTest, LightsLoadClampedAndSaveBack) {
	write_file(data + "lights.cpp", rooms_script);
	write_file(data + "lights.world",
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<world version=\"1.09\">\n"
		" <editor>\n"
		"  <node type=\"LightProb\" name=\"probe\">\n"
		"   <radius>2 2 2</radius>\n"
		"   <coefficients>1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.5</coefficients>\n"
		"  </node>\n"
		"  <node type=\"LightSpot\" name=\"spot\">\n"
		"   <radius>5</radius>\n"
		"   <multiplier>5000</multiplier>\n"
		"  </node>\n"
		"  <node type=\"LightOmni\" name=\"omni\">\n"
		"   <radius>1 2 3</radius>\n"
		"  </node>\n"
		"  <node type=\"LightProj\" name=\"proj\">\n"
		"   <radius>10</radius>\n"
		"   <fov>120</fov>\n"
		"  </node>\n"
		"  <node type=\"LightWorld\" name=\"sun\">\n"
		"   <scattering>1</scattering>\n"
		"  </node>\n"
		" </editor>\n"
		"</world>\n");
	int status = run("world_load lights && world_save && quit");
	ASSERT_TRUE(launcher_sectors_exited_with(status, 0)) << err();
	std::string text = log();
	// [^\n]* keeps the match within one line of the log, so an entry of class e fails the test
	// only when one of the four words follows it there.
	EXPECT_FALSE(std::regex_search(text, std::regex("class=\"e\"[^\n]*(World|Editor|Node|Light)"))) << text;
	std::string saved = read_file(data + "lights.world");
	// Values beyond the limits come back reduced: multiplier 5000 as 1000, fov 120 as 90. No light
	// in the input has a shadow element, so that text comes from the loaded state.
	for(const char *kept : { "type=\"LightProb\"", "type=\"LightSpot\"", "type=\"LightOmni\"", "type=\"LightProj\"", "type=\"LightWorld\"",
		"<multiplier>1000</multiplier>", "<fov>90</fov>", "<coefficients>1 1 1 0", "0.5</coefficients>", "<shadow>0</shadow>",
		"<scattering>1</scattering>" }) {
		EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
	}
}

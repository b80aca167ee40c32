// Water bodies through the launcher: a grid of one column is refused with its
// message, a grid that fits is loaded, and the engine runs on.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// SetUp puts this world and a script with the same base name in the test's data directory. The
// test then has the launcher load them by console command and judges the result by exit status and
// log text. Both meshes supply four samples per list, 1 by 4 and 2 by 2, so the narrow grid is
// refused for its shape and not for missing data.
const char *water_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"ObjectDummy\" name=\"narrow\">\n"
	"   <body type=\"BodyWater\">\n"
	"    <mesh size_x=\"1\" size_y=\"4\" step_x=\"1\" step_y=\"1\" offset_x=\"0\" offset_y=\"0\" volume=\"0\">\n"
	"     <heights>0 0 0 0</heights>\n"
	"     <grounds>0 0 0 0</grounds>\n"
	"     <usage>0 0 0 0</usage>\n"
	"    </mesh>\n"
	"   </body>\n"
	"  </node>\n"
	"  <node type=\"ObjectMeshDynamic\" name=\"pond\">\n"
	"   <body type=\"BodyWater\">\n"
	"    <depth>2</depth>\n"
	"    <mesh size_x=\"2\" size_y=\"2\" step_x=\"1\" step_y=\"1\" offset_x=\"0\" offset_y=\"0\" volume=\"0\">\n"
	"     <heights>0 0 0 0</heights>\n"
	"     <grounds>-2 -2 -2 -2</grounds>\n"
	"     <usage>0 0 0 0</usage>\n"
	"    </mesh>\n"
	"   </body>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

class LauncherWaterTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-water-XXXXXX", idle_script);
			write_file(data + "w.world", water_world);
			write_file(data + "w.cpp", "int init() { return 1; }\n");
		}
};

} // namespace

TEST_F(LauncherWaterTest, BadGridsAreRefusedAndTheEngineRunsOn) {
	int status = run("world_load w && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string text = log();
	EXPECT_NE(text.find("BodyWater::loadWorld(): bad grid size"), std::string::npos) << text;
	// only the narrow grid: the pond loads
	size_t first = text.find("can't load \"BodyWater\" body");
	EXPECT_NE(first, std::string::npos) << text;
	// The search resumes one character past the first hit, so a second refusal would be found. If
	// there was no first hit, npos + 1 wraps to 0 and the whole log is searched again, which
	// leaves the check above as the one that fails.
	EXPECT_EQ(text.find("can't load \"BodyWater\" body", first + 1), std::string::npos) << text;
}

// Force fields through the launcher: a world with a wind, a force and a water
// node holding bad values loads, and saves every key with the clamped values.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// Each bad value sits just outside its key's range, and the test compares what the launcher writes
// back after loading them. Only the first component of the wind's size is negative, which shows
// that clamping works per component. Keys such as threshold and velocity are left out, so finding
// them in the saved file means they are written even when the input never set them.
const char *physicals_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"PhysicalWind\" name=\"wind\">\n"
	"   <size>-1 2 3</size>\n"
	"   <linear_damping>-4</linear_damping>\n"
	"  </node>\n"
	"  <node type=\"PhysicalForce\" name=\"force\">\n"
	"   <radius>-1</radius>\n"
	"   <attenuation>0</attenuation>\n"
	"   <physical_mask>2</physical_mask>\n"
	"  </node>\n"
	"  <node type=\"PhysicalWater\" name=\"water\">\n"
	"   <density>-5</density>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

class LauncherPhysicalsTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-physicals-XXXXXX", idle_script);
			write_file(data + "w.world", physicals_world);
			write_file(data + "w.cpp", "int init() { return 1; }\n");
		}
		// the saved element of the named node
		static std::string element(const std::string &saved, const char *name) {
			// The slice runs from the name attribute to the next closing node tag, which is enough
			// because these nodes have no children. An unknown name gives an empty string, which
			// the test's assertions catch before any key is looked up.
			size_t at = saved.find(std::string("name=\"") + name + "\"");
			if(at == std::string::npos) return "";
			size_t end = saved.find("</node>", at);
			return saved.substr(at, end - at);
		}
};

} // namespace

TEST_F(LauncherPhysicalsTest, FieldsLoadAndSaveEveryKeyClamped) {
	// world_save writes over the w.world that the fixture made, so the text read back below is the
	// engine's output and no longer the input.
	int status = run("world_load w && world_save && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string saved = read_file(data + "w.world");
	std::string wind = element(saved, "wind");
	std::string force = element(saved, "force");
	std::string water = element(saved, "water");
	ASSERT_FALSE(wind.empty()) << saved;
	ASSERT_FALSE(force.empty()) << saved;
	ASSERT_FALSE(water.empty()) << saved;
	for(const char *key : { "<size>", "<threshold>", "<velocity>", "<linear_damping>", "<angular_damping>" }) EXPECT_NE(wind.find(key), std::string::npos) << key << "\n" << saved;
	for(const char *key : { "<radius>", "<attenuation>", "<attractor>", "<rotator>" }) EXPECT_NE(force.find(key), std::string::npos) << key << "\n" << saved;
	for(const char *key : { "<size>", "<velocity>", "<density>", "<linear_damping>", "<angular_damping>" }) EXPECT_NE(water.find(key), std::string::npos) << key << "\n" << saved;
	// Input -1 2 3 comes back as 0 2 3: the negative part is raised to zero and the valid parts
	// are kept.
	EXPECT_NE(wind.find("<size>0 2 3</size>"), std::string::npos) << saved;
	EXPECT_NE(wind.find("<linear_damping>0</linear_damping>"), std::string::npos) << saved;
	EXPECT_NE(force.find("<radius>0</radius>"), std::string::npos) << saved;
	// Attenuation has a small positive floor instead of zero, so the input 0 is saved as 1e-06,
	// while the radius of -1 becomes plain 0.
	EXPECT_NE(force.find("<attenuation>1e-06</attenuation>"), std::string::npos) << saved;
	EXPECT_NE(water.find("<density>0</density>"), std::string::npos) << saved;
	// Only the force node was given a mask, and 2 must survive unchanged; the wind and water nodes
	// set none, and their saved elements must not mention the key.
	EXPECT_NE(force.find("<physical_mask>2</physical_mask>"), std::string::npos) << saved;
	EXPECT_EQ(wind.find("physical_mask"), std::string::npos) << saved;
	EXPECT_EQ(water.find("physical_mask"), std::string::npos) << saved;
}

// Bodies through the launcher: a world whose dummy object holds a rigid body
// with settings that clamp and shapes that can't load, and a floor dummy
// body, loads and saves back what it holds.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// Loads hand-written worlds through console commands, has the engine save them over the same
// files, and compares the saved text with what was put in. Values out of range, missing parts and
// unknown types are planted in the input, so the saved text shows which were corrected and which
// were left out. Both tests share the fixture's data folder and its substring counter, and they
// read the log and the world file only after the launcher has exited.
const char *bodies_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"ObjectDummy\" name=\"crate\">\n"
	"   <body type=\"BodyRigid\">\n"
	"    <frozenable>0</frozenable>\n"
	"    <max_linear_velocity>5</max_linear_velocity>\n"
	"    <linear_damping>-1</linear_damping>\n"
	"    <shape type=\"ShapeBox\"><size>1 1 1</size></shape>\n"
	"    <shape><radius>1</radius></shape>\n"
	"    <shape type=\"ShapeFoo\"/>\n"
	"   </body>\n"
	"  </node>\n"
	"  <node type=\"ObjectDummy\" name=\"floor\">\n"
	"   <body type=\"BodyDummy\">\n"
	"    <shape type=\"ShapeBox\"><size>10 10 1</size></shape>\n"
	"   </body>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

class LauncherBodiesTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-bodies-XXXXXX", idle_script);
			write_file(data + "w.world", bodies_world);
			write_file(data + "w.cpp", "int init() { return 1; }\n");
		}
		// Moves on by one character after each match and compares plain text, so "<shape" counts
		// opening tags whatever attributes follow.
		static int count(const std::string &text, const std::string &what) {
			int n = 0;
			for(size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
			return n;
		}
};

} // namespace

TEST_F(LauncherBodiesTest, ARigidAndAFloorBodyLoadAndSaveBack) {
	// The save goes over w.world itself, so the read below sees the engine's text and no longer
	// the input.
	int status = run("world_load w && world_save && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string text = log();
	// The shape that has only a radius and no type gives this message; ShapeFoo, which has a type
	// that is not known, gives the next one.
	EXPECT_NE(text.find("Body::loadWorld(): can't find shape type"), std::string::npos) << text;
	EXPECT_NE(text.find("Body::loadWorld(): unknown shape type \"ShapeFoo\""), std::string::npos) << text;
	std::string saved = read_file(data + "w.world");
	size_t crate = saved.find("name=\"crate\"");
	size_t floor = saved.find("name=\"floor\"");
	ASSERT_NE(crate, std::string::npos) << saved;
	ASSERT_NE(floor, std::string::npos) << saved;
	// This cut relies on the crate being saved before the floor, as in the input. It keeps the
	// crate's tags out of the floor's counts and the other way round.
	std::string rigid = saved.substr(crate, floor - crate);
	std::string dummy = saved.substr(floor);
	EXPECT_NE(rigid.find("type=\"BodyRigid\""), std::string::npos) << saved;
	EXPECT_NE(rigid.find("<frozenable>0</frozenable>"), std::string::npos) << saved;
	EXPECT_NE(rigid.find("<max_linear_velocity>5</max_linear_velocity>"), std::string::npos) << saved;
	// The input gave -1 here, and the saved body has no such element at all.
	EXPECT_EQ(rigid.find("linear_damping"), std::string::npos) << saved;
	// Three shapes went in; the box is the one that remains.
	EXPECT_EQ(count(rigid, "<shape"), 1) << saved;
	EXPECT_NE(dummy.find("type=\"BodyDummy\""), std::string::npos) << saved;
	EXPECT_EQ(count(dummy, "<shape"), 1) << saved;
	// an object's body takes its transform from the node
	EXPECT_EQ(count(saved, "<body"), 2) << saved;
	size_t body = saved.find("<body");
	while(body != std::string::npos) {
		// If a closing tag were missing, end would be npos: the piece would run to the end of the
		// text and the next search would find nothing, so the loop still ends.
		size_t end = saved.find("</body>", body);
		EXPECT_EQ(saved.substr(body, end - body).find("<transform>"), std::string::npos) << saved;
		body = saved.find("<body", end);
	}
}

namespace {

const char *physics_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <physics>\n"
	"  <enabled>0</enabled>\n"
	"  <ifps>0</ifps>\n"
	"  <scale>20</scale>\n"
	"  <num_iterations>-5</num_iterations>\n"
	"  <penetration_factor>2</penetration_factor>\n"
	"  <gravity>1 2</gravity>\n"
	"  <linear_damping>0.01</linear_damping>\n"
	" </physics>\n"
	"</world>\n";

}

TEST_F(LauncherBodiesTest, PhysicsRootStartsAndItsElementSavesBackClamped) {
	write_file(data + "p.world", physics_world);
	write_file(data + "p.cpp", "int init() { return 1; }\n");
	// The first command asks for 9 threads and the second, without a value, prints the setting,
	// which the log must show as 3.
	int status = run("physics_num_threads 9 && physics_num_threads && world_load p && world_save && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string text = log();
	size_t start = text.find("---- Physics ----");
	EXPECT_NE(start, std::string::npos) << text;
	// The multi-threaded line is expected only where at least two processors are online.
	if(sysconf(_SC_NPROCESSORS_ONLN) >= 2) { EXPECT_NE(text.find("Physics: Multi-threaded", start), std::string::npos) << text; }
	EXPECT_NE(text.find("physics_num_threads = 3"), std::string::npos) << text;
	std::string saved = read_file(data + "p.world");
	size_t begin = saved.find("<physics>");
	size_t end = saved.find("</physics>");
	ASSERT_NE(begin, std::string::npos) << saved;
	ASSERT_NE(end, std::string::npos) << saved;
	std::string physics = saved.substr(begin, end - begin);
	EXPECT_NE(physics.find("<enabled>0</enabled>"), std::string::npos) << physics;
	// The inputs lie outside the limits and come back at them: ifps 0 as 1e-06, scale 20 as 16 and
	// penetration_factor 2 as 1. Gravity was given two numbers, and its third comes back as -9.81.
	EXPECT_NE(physics.find("<ifps>1e-06</ifps>"), std::string::npos) << physics;
	EXPECT_NE(physics.find("<scale>16</scale>"), std::string::npos) << physics;
	EXPECT_NE(physics.find("<penetration_factor>1</penetration_factor>"), std::string::npos) << physics;
	EXPECT_NE(physics.find("<gravity>1 2 -9.81</gravity>"), std::string::npos) << physics;
	// The piece stops before the closing physics tag, so the five are enabled, ifps, scale,
	// penetration_factor and gravity. The num_iterations and linear_damping of the input are
	// therefore not saved.
	EXPECT_EQ(count(physics, "</"), 5) << "nothing else: " << physics;
}

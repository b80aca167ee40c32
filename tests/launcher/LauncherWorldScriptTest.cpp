// The world script API through the launcher: constants and queries of a
// loaded world, a bad-typed query at shutdown, and trigger callbacks named
// in the world file that see a node the world script moves through them.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "LauncherRun.h"

using namespace launcher_run;

namespace {

const char *query_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"WorldTrigger\" name=\"a\"><size>1 1 1</size></node>\n"
	"  <node type=\"WorldTrigger\" name=\"b\"><size>1 1 1</size><transform>1 0 0 0 0 1 0 0 0 0 1 0 4 0 0 1</transform></node>\n"
	"  <node type=\"WorldOccluder\" name=\"c\"><size>1 1 1</size><transform>1 0 0 0 0 1 0 0 0 0 1 0 40 0 0 1</transform></node>\n"
	" </editor>\n"
	"</world>\n";

const char *query_script =
	"Node n[0];\n"
	"int init() {\n"
	"	log.message(\"constants %d %d\\n\",NODE_WORLD_TRIGGER,NODE_PHYSICAL_WATER);\n"
	"	int boxes = engine.world.getIntersectionNodes(vec3(-1.0,-1.0,-1.0),vec3(5.0,1.0,1.0),-1,n);\n"
	"	int spheres = engine.world.getIntersectionNodes(vec3(40.0,0.0,0.0),2.0,-1,n);\n"
	"	int triggers = engine.world.getIntersectionNodes(vec3(-100.0,-100.0,-100.0),vec3(100.0,100.0,100.0),NODE_WORLD_TRIGGER,n);\n"
	"	log.message(\"queries %d %d %d\\n\",boxes,spheres,triggers);\n"
	"	return 1;\n"
	"}\n"
	"int shutdown() {\n"
	"	engine.world.getIntersectionNodes(1.0,vec3(0.0,0.0,0.0),-1,n);\n"
	"	return 1;\n"
	"}\n";

// a gate and a walker of the given type and size that starts left of it
std::string launcher_world_script_walk_world(const char *type, const char *radius) {
	return std::string(
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<world version=\"1.09\">\n"
		" <editor>\n"
		"  <node type=\"WorldTrigger\" name=\"gate\">\n"
		"   <size>4 4 4</size>\n"
		"   <enter_callback>on_enter</enter_callback>\n"
		"   <leave_callback>on_leave</leave_callback>\n"
		"  </node>\n"
		"  <node type=\"") + type + "\" name=\"walker\">\n"
		"   <radius>" + radius + "</radius>\n"
		"   <transform>1 0 0 0 0 1 0 0 0 0 1 0 -10 0 0 1</transform>\n"
		"  </node>\n"
		" </editor>\n"
		"</world>\n";
}

const std::string trip_world = launcher_world_script_walk_world("WorldExpression", "0.5");
// the same walk with a light, whose membership goes by its centre
const std::string light_trip_world = launcher_world_script_walk_world("LightOmni", "1 1 1");

const char *trip_script =
	"Node walker;\n"
	"float x = -10.0;\n"
	"int init() { walker = engine.editor.getNodeByName(\"walker\"); return 1; }\n"
	"int update() {\n"
	"	if(x < 10.0) x += 0.5;\n"
	"	walker.setWorldPosition(vec3(x,0.0,0.0));\n"
	"	return 1;\n"
	"}\n"
	"void on_enter(Node node, WorldTrigger trigger, int value) { log.message(\"enter %s %s %d\\n\",node.getName(),trigger.getName(),value); }\n"
	"void on_leave(Node node) { log.message(\"leave %s\\n\",node.getName()); }\n";

class LauncherWorldScriptTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-worldscript-XXXXXX", idle_script);
		}
		// the walker crosses the gate; the log once it has left, or at most
		// five seconds on
		std::string walk_through(const std::string &world);
};

bool launcher_world_script_exited_ok(int status) {
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST_F(LauncherWorldScriptTest, ConstantsQueriesAndABadQueryAtShutdown) {
	write_file(data + "q.world", query_world);
	write_file(data + "q.cpp", query_script);
	ASSERT_TRUE(launcher_world_script_exited_ok(run("world_load q && world_quit && quit"))) << err();
	std::string text = log();
	EXPECT_NE(text.find("constants 6 45"), std::string::npos) << text;
	EXPECT_NE(text.find("queries 2 1 2"), std::string::npos) << text;
	EXPECT_NE(text.find("world_get_intersection_nodes(): unknown type of arguments (float,vec3)"), std::string::npos) << text;
}

std::string LauncherWorldScriptTest::walk_through(const std::string &world) {
	write_file(data + "trip.world", world);
	write_file(data + "trip.cpp", trip_script);
	// a log left by an earlier walk must not end this one
	unlink((save + "log.html").c_str());
	int terminal = -1;
	pid_t pid = start({ "-console_command", "world_load trip" }, &terminal);
	bool left = false;
	for(int i = 0; i < 200 && !left; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(25));
		left = log().find("leave walker") != std::string::npos;
	}
	std::string typed = "quit\n";
	EXPECT_EQ(write(terminal, typed.data(), typed.size()), (ssize_t)typed.size());
	EXPECT_TRUE(launcher_world_script_exited_ok(finish(pid))) << err();
	close(terminal);
	return log();
}

TEST_F(LauncherWorldScriptTest, WorldFileCallbacksSeeTheMovedNode) {
	for(const std::string &world : { trip_world, light_trip_world }) {
		std::string text = walk_through(world);
		size_t enter = text.find("enter walker gate 0");
		size_t leave = text.find("leave walker");
		EXPECT_NE(enter, std::string::npos) << world << text;
		EXPECT_NE(leave, std::string::npos) << world << text;
		EXPECT_LT(enter, leave) << world;
	}
}

TEST_F(LauncherWorldScriptTest, RestoredStateKeepsTheCallbacks) {
	write_file(data + "trip.world", trip_world);
	write_file(data + "trip.cpp", trip_script);
	ASSERT_TRUE(launcher_world_script_exited_ok(run("world_load trip && state_save && quit"))) << err();
	int terminal = -1;
	pid_t pid = start({ "-console_command", "state_restore" }, &terminal);
	bool left = false;
	for(int i = 0; i < 200 && !left; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(25));
		left = log().find("leave walker") != std::string::npos;
	}
	std::string typed = "quit\n";
	EXPECT_EQ(write(terminal, typed.data(), typed.size()), (ssize_t)typed.size());
	EXPECT_TRUE(launcher_world_script_exited_ok(finish(pid))) << err();
	close(terminal);
	std::string text = log();
	EXPECT_NE(text.find("Restoring \"trip\" world state"), std::string::npos) << text;
	EXPECT_NE(text.find("enter walker gate 0"), std::string::npos) << text;
	EXPECT_NE(text.find("leave walker"), std::string::npos) << text;
}

namespace {

// an expression node under a parent, with two children of its own; its
// expression reports what it sees of the node, the game clock and noise
const char *expression_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"NodeDummy\" name=\"holder\">\n"
	"   <node type=\"WorldExpression\" name=\"thinker\">\n"
	"    <radius>1</radius>\n"
	"    <expression>{ Node n = getNode(); Node p = getParent(); Node c = getChild(1);\n"
	"     float t = engine.game.getTime();\n"
	"     float r = random(5.0, 6.0);\n"
	"     log.message(\"expr %s %s %d %s %d %d %d %d\\n\", n.getName(), p.getName(), getNumChilds(), c.getName(), t &gt; 0.0,\n"
	"      abs(time * 2.0 - t * 2.0) &lt; 1e-6, r &gt;= 5.0 &amp;&amp; r &lt; 6.0, noise(0.5, 4.0, 1.0) == noise(0.5, 4.0, 1.0));\n"
	"     return 0; }</expression>\n"
	"    <node type=\"NodeDummy\" name=\"first\"/>\n"
	"    <node type=\"NodeDummy\" name=\"second\"/>\n"
	"   </node>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

// the world script keeps the node updated and quits after a few frames in
// which the game clock runs
const char *expression_script =
	"Node thinker;\n"
	"int frames = 0;\n"
	"int init() { thinker = engine.editor.getNodeByName(\"thinker\"); return 1; }\n"
	"int update() {\n"
	"	engine.world.addUpdateNode(thinker);\n"
	"	if(++frames == 6) engine.console.run(\"quit\");\n"
	"	return 1;\n"
	"}\n";

} // namespace

/* The expression of a world node sees that node, its parent and children,
 * the game time of the frame as "time", and the game's random and noise.
 */
TEST_F(LauncherWorldScriptTest, ExpressionNodeSeesItsNodeAndTheGameClock) {
	write_file(data + "e.world", expression_world);
	write_file(data + "e.cpp", expression_script);
	ASSERT_TRUE(launcher_world_script_exited_ok(run("world_load e"))) << err();
	std::string text = log();
	// once the clock has run, "time" is its time: doubled, twice the game's
	EXPECT_NE(text.find("expr thinker holder 2 second 1 1 1 1"), std::string::npos) << text;
	EXPECT_EQ(text.find("expr thinker holder 2 second 1 0"), std::string::npos) << text;
	EXPECT_EQ(text.find("unknown"), std::string::npos) << text;
}

// The decal script classes through the launcher: a system script makes a
// perspective decal, clamps its fov and clones an orthographic one.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// All the work sits in init(), so the three log lines are written before the first update. The
// material name matches nothing on purpose: the getters must answer without one. The clone is read
// through c, so its 2 and 3 can only have come over from o.
const char *launcher_decal_system_script =
	"int init() {\n"
	"	DecalProj d = new DecalProj(2.0,45.0,1.0,\"no such material\");\n"
	"	log.message(\"proj %g %d %g\\n\",d.getZNear(),d.getType(),d.getRadius());\n"
	"	d.setFov(200.0);\n"
	"	log.message(\"fov %g\\n\",d.getFov());\n"
	"	DecalOrtho o = new DecalOrtho(1.0,2.0,3.0,\"no such material\");\n"
	"	DecalOrtho c = class_append(o.clone());\n"
	"	log.message(\"clone %d %g %g\\n\",c.getType(),c.getWidth(),c.getHeight());\n"
	"	delete d;\n"
	"	delete o;\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

class LauncherDecalTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-decal-XXXXXX", launcher_decal_system_script);
		}
};

} // namespace

// The exit only has to be normal, whatever its status; the log decides. A fov of 200 must read
// back as 90, and type 20 is the perspective decal, 21 the orthographic.
TEST_F(LauncherDecalTest, SystemScriptMakesAndClonesDecals) {
	int status = run("quit");
	ASSERT_TRUE(WIFEXITED(status)) << err();
	std::string text = log();
	EXPECT_NE(text.find("proj 0.002 20 2"), std::string::npos) << text;
	EXPECT_NE(text.find("fov 90"), std::string::npos) << text;
	EXPECT_NE(text.find("clone 21 2 3"), std::string::npos) << text;
}

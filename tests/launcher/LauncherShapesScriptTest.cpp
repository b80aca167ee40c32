// Shapes made by a script and never added to a body: a segment through each
// hits it where the shape really is, at start-up, through the launcher; a
// convex shape takes the hull of a dynamic mesh's unit cube.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

constexpr const char *free_shapes_script =
	"void hit(string name,Shape shape,vec3 p0,vec3 p1) {\n"
	"	vec3 ret[0];\n"
	"	if(shape.getIntersection(p0,p1,ret) == 0) { log.message(\"%s miss\\n\",name); return; }\n"
	// adding zero folds a negated zero of the face normal into 0
	"	vec3 n = ret[1] + vec3(0.0,0.0,0.0);\n"
	"	log.message(\"%s %g %g %g normal %g %g %g\\n\",name,ret[0].x,ret[0].y,ret[0].z,n.x,n.y,n.z);\n"
	"}\n"
	"int init() {\n"
	"	ShapeBox box = new ShapeBox(vec3(2.0,2.0,2.0));\n"
	"	ShapeCapsule capsule = new ShapeCapsule(1.0,2.0);\n"
	"	ShapeCylinder cylinder = new ShapeCylinder(1.0,2.0);\n"
	"	hit(\"box side\",box,vec3(-3.0,0.0,0.0),vec3(3.0,0.0,0.0));\n"
	"	hit(\"capsule top\",capsule,vec3(0.0,0.0,5.0),vec3(0.0,0.0,-5.0));\n"
	"	hit(\"cylinder top\",cylinder,vec3(0.0,0.0,5.0),vec3(0.0,0.0,-5.0));\n"
	"	delete box; delete capsule; delete cylinder;\n"
	"	ObjectMeshDynamic cube = new ObjectMeshDynamic();\n"
	"	for(int i = 0; i < 8; i++) cube.addVertex(vec3(i & 1,(i >> 1) & 1,(i >> 2) & 1));\n"
	"	ShapeConvex convex = new ShapeConvex(cube,0);\n"
	"	log.message(\"convex volume %g\\n\",convex.getVolume());\n"
	"	hit(\"convex side\",convex,vec3(-1.0,0.5,0.5),vec3(2.0,0.5,0.5));\n"
	"	delete convex; delete cube;\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

// one launcher run of the script; each test reads its own lines of the log
class LauncherShapesScriptTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-shapes-script-XXXXXX", free_shapes_script);
			int status = run("quit");
			ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
			text = log();
		}
		std::string text;
};

} // namespace

TEST_F(LauncherShapesScriptTest, FreeShapesAreHitWhereTheyStand) {
	EXPECT_NE(text.find("box side -1 0 0 normal -1 0 0"), std::string::npos) << text;
	EXPECT_NE(text.find("capsule top 0 0 2 normal 0 0 1"), std::string::npos) << text;
	EXPECT_NE(text.find("cylinder top 0 0 1 normal 0 0 1"), std::string::npos) << text;
}

TEST_F(LauncherShapesScriptTest, ConvexHullOfADynamicMesh) {
	EXPECT_NE(text.find("convex volume 1"), std::string::npos) << text;
	EXPECT_NE(text.find("convex side 0 0.5 0.5 normal -1 0 0"), std::string::npos) << text;
}

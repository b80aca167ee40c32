// The object and material script APIs through the launcher: the system
// script loads a material library, reads a child's parent, gives a dynamic
// mesh object the child material and sees the per-object copy appear when
// it changes a parameter.

#include <gtest/gtest.h>

#include <string>

#include "LauncherRun.h"

using namespace launcher_run;

namespace {

const char *library =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<materials version=\"1.05\">\n"
	" <material name=\"stone\">\n"
	"  <parameter name=\"color\" type=\"color\">1 1 1 1</parameter>\n"
	" </material>\n"
	" <material name=\"moss\" parent=\"stone\"/>\n"
	"</materials>\n";

const char *launcherObjectScriptScript =
	"ObjectMeshDynamic d;\n"
	"int init() {\n"
	"	int loaded = engine.materials.load(\"test.mat\");\n"
	"	Material child = engine.materials.findMaterial(\"moss\");\n"
	"	Material parent = child.getParent();\n"
	"	log.message(\"loaded %d parent %s\\n\",loaded,parent.getName());\n"
	"	d = new ObjectMeshDynamic();\n"
	"	d.addVertex(vec3(0.0,0.0,0.0)); d.addVertex(vec3(1.0,0.0,0.0)); d.addVertex(vec3(0.0,1.0,0.0));\n"
	"	d.addIndex(0); d.addIndex(1); d.addIndex(2);\n"
	"	d.setMaterial(\"moss\",0);\n"
	"	log.message(\"inherited before %d\\n\",d.isMaterialInherited(0));\n"
	"	d.setMaterialParameter(\"color\",vec4(0.5,0.5,0.5,1.0),0);\n"
	"	vec4 c = d.getMaterialParameter(\"color\",0);\n"
	"	log.message(\"inherited after %d %g\\n\",d.isMaterialInherited(0),c.x);\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"int shutdown() { delete d; return 1; }\n";

class LauncherObjectScriptTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-objectscript-XXXXXX", launcherObjectScriptScript);
			write_file(data + "test.mat", library);
		}
};

} // namespace

TEST_F(LauncherObjectScriptTest, ChildMaterialOnADynamicMesh) {
	int status = run("quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string text = log();
	EXPECT_NE(text.find("loaded 1 parent stone"), std::string::npos) << text;
	EXPECT_NE(text.find("inherited before 0"), std::string::npos) << text;
	EXPECT_NE(text.find("inherited after 1 0.5"), std::string::npos) << text;
}

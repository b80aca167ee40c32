// The editor's offline tools through the launcher on the do-nothing back end:
// a world script exports two dummy nodes, asks for a mesh of an unknown kind
// and bakes a light map of no object.

#include <gtest/gtest.h>

#include <string>

#include "LauncherRun.h"

using namespace launcher_run;

namespace {

const char *tools_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"NodeDummy\" name=\"a\"/>\n"
	"  <node type=\"NodeDummy\" name=\"b\"><transform>1 0 0 0 0 1 0 0 0 0 1 0 4 0 0 1</transform></node>\n"
	" </editor>\n"
	"</world>\n";

const char *tools_script =
	"int init() {\n"
	"	Node n[0];\n"
	"	n.append(engine.editor.getNodeByName(\"a\"));\n"
	"	n.append(engine.editor.getNodeByName(\"b\"));\n"
	"	log.message(\"saved %d\\n\",engine.editor.saveMesh(\"tools.mesh\",n));\n"
	"	Node m = engine.editor.loadMesh(\"x.obj\");\n"
	"	log.message(\"loaded %d\\n\",m == 0);\n"
	"	Image image = new Image();\n"
	"	int s[0];\n"
	"	log.message(\"baked %d\\n\",engine.editor.renderLightMap(0,s,16,image));\n"
	"	delete image;\n"
	"	return 1;\n"
	"}\n";

class LauncherEditorToolsTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-editortools-XXXXXX", idle_script);
		}
};

} // namespace

TEST_F(LauncherEditorToolsTest, ExportImportAndBakeFromAWorldScript) {
	write_file(data + "tools.world", tools_world);
	write_file(data + "tools.cpp", tools_script);
	// a file the data folder already has is where the export goes
	write_file(data + "tools.mesh", "old");
	int status = run("world_load tools && world_quit && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err();
	std::string text = log();
	EXPECT_NE(text.find("saved 1"), std::string::npos) << text;
	EXPECT_NE(text.find("EditorMesh::load(): unknown type of \"x.obj\" file"), std::string::npos) << text;
	EXPECT_NE(text.find("loaded 1"), std::string::npos) << text;
	EXPECT_NE(text.find("EditorLightMap::render(): object is NULL"), std::string::npos) << text;
	EXPECT_NE(text.find("baked 0"), std::string::npos) << text;
	// the data file is rewritten as a mesh file without surfaces
	std::string bytes = read_file(data + "tools.mesh");
	EXPECT_GE(bytes.size(), 4u);
	EXPECT_EQ(bytes.substr(0, 4), "mi08");
}

// Worlds through the launcher: "world_load" reads a world file with its
// script and node files, "world_save" writes it back with a backup.

#include <gtest/gtest.h>

#include <regex>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// Runs the launcher on a small world whose script logs a line at init and at shutdown, then checks
// the log, the exit status and the files left on disk. The fixture writes a valid set of files
// before each test; a test that needs a broken one overwrites it before calling run, since the
// engine reads the files during that run. Log lines stand in for engine state, so the texts logged
// by the scripts and those searched for must change together.
const char *launcher_world_world_script =
	"int init() { log.message(\"basic world init\\n\"); return 1; }\n"
	"int shutdown() { log.message(\"basic world shutdown\\n\"); return 1; }\n";

// The layer and the reference name their node files only by path. The names inside those files
// therefore appear nowhere in this text, which lets the save test tell whether their nodes leaked
// into the world file.
const char *launcher_world_world_file =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"NodeDummy\" name=\"root\">\n"
	"   <transform>1 0 0 0 0 1 0 0 0 0 1 0 5 0 0 1</transform>\n"
	"   <node type=\"NodeDummy\" name=\"child\" enabled=\"0\"/>\n"
	"  </node>\n"
	"  <node type=\"NodeLayer\" name=\"layer\">\n"
	"   <layer>layer.node</layer>\n"
	"  </node>\n"
	"  <node type=\"NodeReference\" name=\"reference\">\n"
	"   <reference>reference.node</reference>\n"
	"  </node>\n"
	" </editor>\n"
	"</world>\n";

const char *layer_file =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<nodes version=\"1.09\">\n"
	" <node type=\"NodeDummy\" name=\"layered_a\"/>\n"
	" <node type=\"NodeDummy\" name=\"layered_b\"/>\n"
	"</nodes>\n";

const char *reference_file =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<nodes version=\"1.09\">\n"
	" <node type=\"NodeDummy\" name=\"referenced\">\n"
	"  <node type=\"NodeDummy\" name=\"referenced_child\"/>\n"
	" </node>\n"
	"</nodes>\n";

class LauncherWorldTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-world-XXXXXX", idle_script);
			write_file(data + "basic.cpp", launcher_world_world_script);
			write_file(data + "basic.world", launcher_world_world_file);
			write_file(data + "layer.node", layer_file);
			write_file(data + "reference.node", reference_file);
		}
};

// WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED comes first; a launcher killed
// by a signal gives false for every code.
bool launcher_world_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}

TEST_F(LauncherWorldTest, LoadSaveTwiceAndQuit) {
	// Two saves are needed: after one, the backup would hold the hand-written file, while after
	// the second it holds saved output that can be compared byte for byte with the current file.
	int status = run("world_load basic && world_save && world_save && world_quit && quit");
	ASSERT_TRUE(launcher_world_exited_with(status, 0)) << err();
	std::string text = log();
	EXPECT_TRUE(std::regex_search(text, std::regex("Loading \"[^\"]*basic\\.world\" [0-9]+ms"))) << text;
	EXPECT_NE(text.find("Saving \"basic.world\""), std::string::npos) << text;
	EXPECT_NE(text.find("basic world init"), std::string::npos) << text;
	EXPECT_NE(text.find("basic world shutdown"), std::string::npos) << text;
	// The [^\n]* keeps the match within one log line, so a class "e" entry that mentions none of
	// these words does not fail the test.
	EXPECT_FALSE(std::regex_search(text, std::regex("class=\"e\"[^\n]*(World|Editor|Node|Xml::getChild)"))) << text;
	
	ASSERT_TRUE(exists(data + "basic.world_"));
	std::string saved = read_file(data + "basic.world");
	std::string backup = read_file(data + "basic.world_");
	EXPECT_EQ(saved, backup) << "the second save backs up the first";
	for(const char *kept : { "name=\"root\"", "name=\"child\"", "enabled=\"0\"", "<layer>layer.node</layer>", "<reference>reference.node</reference>" }) {
		EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
	}
	// "referenced" also covers "referenced_child", and it does not match the node name "reference"
	// or the path "reference.node", which rightly stay in the file.
	for(const char *left_out : { "layered_a", "referenced" }) {
		EXPECT_EQ(saved.find(left_out), std::string::npos) << left_out << "\n" << saved;
	}
	std::string layer = read_file(data + "layer.node");
	EXPECT_NE(layer.find("layered_a"), std::string::npos) << layer;
	EXPECT_NE(layer.find("layered_b"), std::string::npos) << layer;
	// This compares contents, not pointers, as one side is a std::string. It relies on the
	// engine's formatting differing from the literal above.
	EXPECT_NE(layer, layer_file) << "the layer file is written again";
}

TEST_F(LauncherWorldTest, SelfReferencingNodeFileFailsAndTheEngineRunsOn) {
	// The node file names itself, so loading it has to be cut off somewhere. The world's init line
	// must still appear, because a failed reference does not stop the rest of the world from
	// loading.
	write_file(data + "reference.node",
		"<nodes version=\"1.09\">\n"
		" <node type=\"NodeReference\"><reference>reference.node</reference></node>\n"
		"</nodes>\n");
	int status = run("world_load basic && world_quit && quit");
	ASSERT_TRUE(launcher_world_exited_with(status, 0)) << err();
	std::string text = log();
	EXPECT_NE(text.find("NodeReference::setNodeName(): can't load \"reference.node\" node"), std::string::npos) << text;
	EXPECT_NE(text.find("basic world init"), std::string::npos) << text;
}

TEST_F(LauncherWorldTest, WorldFileWithoutVersionIsRefused) {
	write_file(data + "basic.world", "<world><editor/></world>\n");
	int status = run("world_load basic && quit");
	ASSERT_TRUE(launcher_world_exited_with(status, 0)) << err();
	std::string text = log();
	EXPECT_NE(text.find("World::loadWorld(): bad world file \"basic.world\""), std::string::npos) << text;
	// the engine's dialog shows on the screen GUI, not the window's own
	EXPECT_EQ(err().find("Can't load world"), std::string::npos) << err();
	// basic.cpp is still in place from SetUp, so the missing init line shows that a refused world
	// does not start its script.
	EXPECT_EQ(text.find("basic world init"), std::string::npos) << text;
}

TEST_F(LauncherWorldTest, EditorScriptFollowsTheWorld) {
	// mkdir creates only the last directory of the path, so core must already exist under the data
	// directory.
	mkdir((data + "core/editor").c_str(), 0755);
	write_file(data + "core/editor/editor.cpp",
		"int init() { log.message(\"editor init\\n\"); return 1; }\n"
		"int world_save() { log.message(\"editor world_save\\n\"); return 1; }\n"
		"int world_shutdown() { log.message(\"editor world_shutdown\\n\"); return 1; }\n"
		"int shutdown() { log.message(\"editor shutdown\\n\"); return 1; }\n");
	// The second editor_quit finds no editor and produces the last message in the list below.
	int status = run("editor_load && world_load basic && world_save && world_quit && editor_quit && editor_quit && quit");
	ASSERT_TRUE(launcher_world_exited_with(status, 0)) << err();
	std::string text = log();
	size_t last = 0;
	for(const char *line : { "editor init", "basic world init", "editor world_save", "Saving \"basic.world\"", "editor world_shutdown", "basic world shutdown", "editor shutdown", "Editor::editor_quit(): editor is not loaded" }) {
		size_t at = text.find(line, last);
		EXPECT_NE(at, std::string::npos) << line << "\n" << text;
		// The start moves only on a hit, which checks order as well as presence. Storing npos here
		// would make every later search fail too and hide which line was missing.
		if(at != std::string::npos) last = at;
	}
}

TEST_F(LauncherWorldTest, MissingEditorScriptShowsTheDialog) {
	int status = run("editor_load && quit");
	ASSERT_TRUE(launcher_world_exited_with(status, 0)) << err();
	EXPECT_NE(log().find("Editor::editor_load(): can't load \"core/editor/editor.cpp\" editor script"), std::string::npos) << log();
	// the engine's dialog shows on the screen GUI, not the window's own
	EXPECT_EQ(err().find("Can't load editor"), std::string::npos) << err();
}

TEST_F(LauncherWorldTest, AnalyzeAndDisassembleNeedTheirScripts) {
	// The first two commands run while nothing is loaded and are refused, yet the chain goes on,
	// so the later load and disassembly still produce world.txt.
	int status = run("world_analyze && editor_disassemble && world_load basic && world_disassemble " + root + "/world.txt && quit");
	ASSERT_TRUE(launcher_world_exited_with(status, 0)) << err();
	std::string text = log();
	EXPECT_NE(text.find("World::world_analyze(): world is not loaded"), std::string::npos) << text;
	EXPECT_NE(text.find("Editor::editor_disassemble(): editor is not loaded"), std::string::npos) << text;
	EXPECT_NE(read_file(root + "/world.txt").find("init"), std::string::npos) << "the world script's listing";
}

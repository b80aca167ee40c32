// Node and world files through the launcher: a node type nobody knows, named
// in a world file and in a node file, and the cached copy of a node file
// that saving a null node drops.

#include <gtest/gtest.h>

#include <string>

#include "LauncherRun.h"

using namespace launcher_run;

namespace {

// Feeds two runs that put their evidence in the log: scripts beside the worlds print what node
// loading returned, and each test searches the log once the launcher has exited. Here the unknown
// node comes before a known one, so finding "plain" afterwards shows that loading went on past the
// bad entry.
const char *unknown_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"NodeFancy\" name=\"odd\"/>\n"
	"  <node type=\"NodeDummy\" name=\"plain\"/>\n"
	" </editor>\n"
	"</world>\n";

// Prints "node file gave 1" when loadNode returns null, since the value logged is the comparison n
// == 0, not the node.
const char *unknown_script =
	"int init() {\n"
	"	Node n = engine.world.loadNode(\"odd.node\");\n"
	"	log.message(\"node file gave %d, plain %d\\n\",n == 0,engine.editor.isNode(engine.editor.getNodeByName(\"plain\")));\n"
	"	return 1;\n"
	"}\n";

const char *launcher_node_files_empty_world =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	"</world>\n";

// The file changes on disk between loads, so each name tells where a load got its data: a reads
// "first", b still gets "first" after the rewrite, and c gets "second" once the null save, which
// returns 0, has dropped the cached copy. Quotes are escaped twice, for C++ and for the script's
// own string.
const char *cache_script =
	"void write(string name) {\n"
	"	File file = new File(engine.getDataPath() + \"cached.node\",\"wb\");\n"
	"	file.printf(\"<nodes version=\\\"1.09\\\"><node type=\\\"NodeDummy\\\" name=\\\"%s\\\"/></nodes>\\n\",name);\n"
	"	delete file;\n"
	"}\n"
	"int init() {\n"
	"	write(\"first\");\n"
	"	Node a = engine.world.loadNode(\"cached.node\");\n"
	"	write(\"second\");\n"
	"	Node b = engine.world.loadNode(\"cached.node\");\n"
	"	int saved = engine.world.saveNode(\"cached.node\",0);\n"
	"	Node c = engine.world.loadNode(\"cached.node\");\n"
	"	log.message(\"names %s %s %s saved %d\\n\",a.getName(),b.getName(),c.getName(),saved);\n"
	"	return 1;\n"
	"}\n";

class LauncherNodeFilesTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-nodefiles-XXXXXX", idle_script);
		}
};

// The exit code means something only after a normal exit, so death by a signal counts as failure
// here.
bool launcher_node_files_exited_ok(int status) {
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST_F(LauncherNodeFilesTest, UnknownTypesAreNamedByEditorAndFactory) {
	write_file(data + "odd.world", unknown_world);
	write_file(data + "odd.cpp", unknown_script);
	write_file(data + "odd.node", "<nodes version=\"1.09\"><node type=\"NodeFancy\"/></nodes>\n");
	ASSERT_TRUE(launcher_node_files_exited_ok(run("world_load odd && world_quit && quit"))) << err();
	std::string text = log();
	const char *expected[] = {
		"Node::createNode(): unknown node type name \"NodeFancy\"",
		"Editor::load_world(): unknown node type \"NodeFancy\"",
		"Editor::load_node(): unknown node type \"NodeFancy\"",
		"node file gave 1, plain 1",
	};
	for(const char *line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
	// once for the world file, once for the node file
	size_t first = text.find(expected[0]);
	// Searching from one past the first match demands a second one. If the first search found
	// nothing, npos + 1 wraps to 0 and this search fails as well.
	EXPECT_NE(text.find(expected[0], first + 1), std::string::npos) << text;
}

TEST_F(LauncherNodeFilesTest, SavingANullNodeDropsTheCachedFile) {
	write_file(data + "cache.world", launcher_node_files_empty_world);
	write_file(data + "cache.cpp", cache_script);
	ASSERT_TRUE(launcher_node_files_exited_ok(run("world_load cache && world_quit && quit"))) << err();
	std::string text = log();
	EXPECT_NE(text.find("names first first second saved 0"), std::string::npos) << text;
}

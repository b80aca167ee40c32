// The render-resource manager in a running engine: its console commands on
// the do-nothing back end.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// Runs one launcher per test on a root with an idle system script, then checks the console output
// it left in files for the resource table and the reload command's argument list.
class LauncherRenderManagerTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-launcher-resmgr-XXXXXX", idle_script);
		}
};

}

/*
 */
TEST_F(LauncherRenderManagerTest, InfoListsTheSixKindsAndReloadNamesItsArguments) {
	// Without the final quit the launcher would run on until finish() kills it.
	int status = run("render_manager_info && render_manager_reload meshes && quit");
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << err();
	std::string text = out();
	const char *lines[] = {
		"Mesh:             0/0   0Kb\n",
		"MeshSkinned:      0/0   0Kb\n",
		"MeshDynamic:      0/0   0Kb\n",
		"Terrain:          0/0   0Kb\n",
		"Texture:          0/0   0Kb\n",
		"TextureClipmap:   0/0   0Kb\n",
	};
	// Each search starts at the previous match, so the kinds must appear in this order.
	size_t at = 0;
	for(const char *line : lines) {
		size_t found = text.find(line, at);
		EXPECT_NE(found, std::string::npos) << line << "\n" << text;
		// A missing line leaves the position alone, so later lines are still checked.
		if(found != std::string::npos) at = found;
	}
	EXPECT_NE((text + err()).find("Available arguments are: mesh, texture"), std::string::npos) << text << err();
	EXPECT_NE(log().find("Available arguments are: mesh, texture"), std::string::npos);
}

// The demo's start-up on OpenGL with the engine's own material libraries:
// its system script loads them in init, and a frame drawn with them logs no
// shader, lookup or OpenGL error.

#include <gtest/gtest.h>

#include "../engine/XServer.h"
#include "LauncherRun.h"

namespace {

using namespace launcher_run;

int launcherMaterialsCount(const std::string &text, const std::string &part) {
	int ret = 0;
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ret++;
	return ret;
}

class LauncherMaterialsTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_demo_root("/tmp/velmora-launcher-materials-XXXXXX");
			video_app = "opengl";
			display.clear();
			// the driver keeps allocations past the library's end (see the GUI tests)
			environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
		}
		XServer server;
};

bool launcher_materials_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}

TEST_F(LauncherMaterialsTest, DemoLoadsTheLibrariesAndDrawsWithoutErrors) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	int status = finish(start({ "-console_command", "video_grab && quit" }));
	ASSERT_TRUE(launcher_materials_exited_with(status, 0)) << status << "\n" << err();
	std::string text = log();
	EXPECT_EQ(launcherMaterialsCount(text, "Loading \"core/materials/render.mat\""), 1) << text;
	EXPECT_EQ(launcherMaterialsCount(text, "Loading \"core/materials/default.mat\""), 1) << text;
	for(const char *line : { "materials", "shaders" }) {
		size_t at = text.find("Loading \"core/materials/render.mat\"");
		ASSERT_NE(at, std::string::npos);
		EXPECT_NE(text.substr(at, text.find('\n', at) - at).find(line), std::string::npos) << line;
	}
	for(const char *error : { "GLShader", "can't compile", "get_material(): can't find", "OpenGL error:", "Shader::load(): can't open", "Material::load()" }) {
		EXPECT_EQ(launcherMaterialsCount(text, error), 0) << error << "\n" << text;
	}
	// a frame was drawn with the library before the demo quit
	EXPECT_FALSE(read_file(save + "screenshots/00000.tga").empty());
}

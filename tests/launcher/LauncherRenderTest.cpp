// The renderer root in a running engine: the do-nothing back end started by
// the launcher, its reports, and what it leaves in the configuration.

#include <gtest/gtest.h>

#include <regex>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

// counts frames in the log, so a test can wait for them
const char *frame_script =
	"int frames;\n"
	"int init() { return 1; }\n"
	"int update() { frames++; if(frames == 5) log.message(\"frame 5\\n\"); return 1; }\n"
	"int shutdown() { return 1; }\n";

class LauncherRenderTest : public launcher_run::LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-launcher-render-XXXXXX", frame_script);
		}
		
		bool run(const std::string &command) {
			int status = finish(start({ "-console_command", command }));
			return WIFEXITED(status) && WEXITSTATUS(status) == 0;
		}
		
		// runs the command line at the terminal once a few frames have
		// passed; the line should end with quit
		bool run_after_frames(const std::vector<std::string> &extra, const std::string &line) {
			int terminal = -1;
			pid_t pid = start(extra, &terminal);
			bool framed = false;
			for(int i = 0; i < 400 && !framed; i++) {
				std::this_thread::sleep_for(std::chrono::milliseconds(25));
				framed = log().find("frame 5") != std::string::npos;
			}
			EXPECT_TRUE(framed) << err();
			std::string typed = line + "\n";
			EXPECT_EQ(write(terminal, typed.data(), typed.size()), (ssize_t)typed.size());
			int status = finish(pid);
			close(terminal);
			return WIFEXITED(status) && WEXITSTATUS(status) == 0;
		}
		
		std::string config() const { return read_file(save + "velmora.cfg"); }
		
		// the value of one configuration item, "" without it
		std::string item(const std::string &name) const {
			std::smatch match;
			std::string text = config();
			std::regex re("<item name=\"" + name + "\" type=\"[a-z]+\">([^<]*)</item>");
			return std::regex_search(text, match, re) ? match[1].str() : std::string();
		}
};

}

/*
 */
TEST_F(LauncherRenderTest, RenderInfoReportsTheNullRoot) {
	ASSERT_TRUE(run("render_info && quit")) << err();
	std::string text = log();
	EXPECT_NE(text.find("---- Render ----"), std::string::npos);
	EXPECT_NE(text.find("NULL"), std::string::npos);
	EXPECT_TRUE(std::regex_search(text, std::regex("Renderer: Unknown [0-9]+Mb"))) << text;
	EXPECT_NE(text.find("Deferred textures:                  0 0Kb"), std::string::npos) << text;
	EXPECT_NE(text.find("Reflection cube texturerenders:     0 0Kb"), std::string::npos) << text;
	EXPECT_NE(text.find("Total:                                0Kb"), std::string::npos) << text;
	// 35 pool lines: a label padded to 35 characters, a count and a size
	std::string out = read_file(root + "/stdout");
	std::regex pool("[A-Za-z0-9 ]+:[ ]*[ 0-9][0-9] [0-9]+Kb");
	std::istringstream lines(out);
	int count = 0;
	for(std::string line; std::getline(lines, line);) count += std::regex_match(line, pool);
	EXPECT_EQ(count, 35) << out;
}

TEST_F(LauncherRenderTest, FeatureVariablesNeedARestartToBeKept) {
	ASSERT_TRUE(run("render_hdr 1 && quit")) << err();
	EXPECT_EQ(item("render_hdr"), "0") << config();
	ASSERT_TRUE(run("render_hdr 1 && render_restart && quit")) << err();
	EXPECT_EQ(item("render_hdr"), "1") << config();
}

TEST_F(LauncherRenderTest, FramesShowTheShaderDefines) {
	ASSERT_TRUE(run_after_frames({ "-console_command", "render_shaders 1 && render_restart" }, "quit")) << err();
	std::string defines = item("render_shader_defines");
	EXPECT_NE(defines.find("QUALITY_LOW,QUALITY_MEDIUM,MULTISAMPLE_0"), std::string::npos) << defines;
	EXPECT_EQ(defines.find("QUALITY_HIGH"), std::string::npos) << defines;
	const std::string tail = "USE_DEFERRED,USE_PARALLAX,USE_OCCLUSION,USE_REFLECTION";
	ASSERT_GE(defines.size(), tail.size());
	EXPECT_EQ(defines.substr(defines.size() - tail.size()), tail) << defines;
	EXPECT_EQ(item("render_shaders"), "1");
}

TEST_F(LauncherRenderTest, ImpostorAtlasesFollowTheWindowHeight) {
	ASSERT_TRUE(run_after_frames({}, "render_info && render_list && quit")) << err();
	std::string text = out();
	EXPECT_NE(text.find("Impostor textures:                  3 "), std::string::npos) << text;
	EXPECT_NE(text.find("Impostor texturerenders:            3 "), std::string::npos) << text;
	// 720 / 8 = 90 pixels a tile: 16, 32 and 64 tiles a side
	size_t list = text.find("Impostor textures:\n");
	ASSERT_NE(list, std::string::npos) << text;
	const std::string atlases = "Impostor textures:\n\t1440x1440 2D RGBA8 8100Kb\n\t1440x1440 2D RGBA8 8100Kb\n\t1408x1408 ";
	EXPECT_EQ(text.compare(list, atlases.size(), atlases), 0) << text.substr(list, 120);
	EXPECT_NE(text.find("Impostor texturerenders:\n\t90x90 "), std::string::npos) << text;
	
	ASSERT_TRUE(run_after_frames({}, "render_impostor 0 && render_restart && render_info && quit")) << err();
	text = out();
	EXPECT_NE(text.find("Impostor textures:                  0 0Kb"), std::string::npos) << text;
}

/* Settings files belong to a world: with none loaded both calls warn, and
 * saving writes nothing and says so.
 */
TEST_F(LauncherRenderTest, SettingsFilesNeedALoadedWorld) {
	write_file(data + "kept.settings", "<?xml version=\"1.0\"?>\n<settings version=\"1.09\"><render/></settings>\n");
	write_file(data + "core/velmora.cpp",
		"int init() {\n"
		"	int saved = engine.render.saveSettings(engine.getDataPath() + \"new.settings\");\n"
		"	int loaded = engine.render.loadSettings(engine.getDataPath() + \"kept.settings\");\n"
		"	log.message(\"without a world %d %d\\n\",saved,loaded);\n"
		"	return 1;\n"
		"}\n"
		"int update() { return 1; }\n"
		"int shutdown() { return 1; }\n");
	ASSERT_TRUE(run("quit")) << err();
	std::string text = log();
	EXPECT_NE(text.find("without a world 0 0"), std::string::npos) << text;
	EXPECT_NE(text.find("Render::saveSettings(): world is not loaded"), std::string::npos) << text;
	EXPECT_NE(text.find("Render::loadSettings(): world is not loaded"), std::string::npos) << text;
	EXPECT_FALSE(exists(data + "new.settings"));
}

/* A script can hand the renderer a NaN; saving the world leaves such a
 * setting out, and a colour holding one, rather than write "nan" into the
 * file.
 */
TEST_F(LauncherRenderTest, NaNSettingsAreNotWrittenToTheWorld) {
	write_file(data + "w.world", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.09\"/>\n");
	write_file(data + "w.cpp",
		"int init() {\n"
		"	float zero = 0.0f;\n"
		"	float nan = zero / zero;\n"
		"	engine.render.setLightDistance(nan);\n"
		"	engine.render.setHDRCrossAngle(nan);\n"
		"	engine.render.setAmbientColor(vec4(nan,0.5f,0.0f,1.0f));\n"
		"	engine.render.setDecalDistance(20.0f);\n"
		"	return 1;\n"
		"}\n");
	ASSERT_TRUE(run("world_load w && world_save && quit")) << err();
	std::string saved = read_file(data + "w.world");
	EXPECT_NE(saved.find("<decal_distance>20</decal_distance>"), std::string::npos) << saved;
	EXPECT_EQ(saved.find("light_distance"), std::string::npos) << saved;
	EXPECT_EQ(saved.find("hdr_cross_angle"), std::string::npos) << saved;
	EXPECT_EQ(saved.find("ambient_color"), std::string::npos) << saved;
	EXPECT_EQ(saved.find("nan"), std::string::npos) << saved;
}

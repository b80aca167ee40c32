// Settings between runs of one home: a setting typed on one start's command
// line stays a setting, the initial command does not.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

bool launcher_settings_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// quits by itself on its fifth frame
constexpr const char *launcher_settings_script =
	"int frames = 0;\n"
	"int init() { log.message(\"init done\\n\"); return 1; }\n"
	"int update() {\n"
	"	frames++;\n"
	"	if(frames == 5) { log.message(\"frame 5\\n\"); engine.console.run(\"quit\"); }\n"
	"	return 1;\n"
	"}\n"
	"int shutdown() { return 1; }\n";

class LauncherSettingsTest : public LauncherFixture { };

}

/* Names in the data are lower-cased; the save path in the home keeps its
 * capitals, so the configuration is still written after the setting.
 */
TEST_F(LauncherSettingsTest, IgnoringCaseKeepsTheConfigurationWritable) {
	make_root("/tmp/velmora-launcher-settings-XXXXXX", launcher_settings_script);
	int status = finish(start({ "-console_command", "data_icase 1 && quit" }));
	ASSERT_TRUE(launcher_settings_exited_with(status, 0)) << status << "\n" << err();
	EXPECT_EQ(config_item(read_file(save + "velmora.cfg"), "data_icase"), "1");
	
	status = finish(start({ "-console_command", "data_icase 0 && video_gamma 2 && quit" }));
	ASSERT_TRUE(launcher_settings_exited_with(status, 0)) << status << "\n" << err();
	std::string config = read_file(save + "velmora.cfg");
	EXPECT_EQ(config_item(config, "data_icase"), "0") << config;
	EXPECT_EQ(config_item(config, "video_gamma"), "2") << config;
	EXPECT_EQ(err().find("can't create"), std::string::npos) << err();
	EXPECT_EQ(log().find("can't create"), std::string::npos) << log();
}

/* "quit" given once must not end every later start. */
TEST_F(LauncherSettingsTest, InitialCommandRunsOnTheStartThatGaveIt) {
	make_root("/tmp/velmora-launcher-settings-XXXXXX", launcher_settings_script);
	int status = finish(start({ "-console_command", "video_gamma 1.5 && quit" }));
	ASSERT_TRUE(launcher_settings_exited_with(status, 0)) << status << "\n" << err();
	EXPECT_EQ(log().find("frame 5"), std::string::npos) << log();
	
	status = finish(start({}));
	ASSERT_TRUE(launcher_settings_exited_with(status, 0)) << status << "\n" << err();
	EXPECT_NE(log().find("frame 5"), std::string::npos) << log();
	std::string config = read_file(save + "velmora.cfg");
	EXPECT_EQ(config.find("\"console_command\""), std::string::npos) << config;
	EXPECT_EQ(config_item(config, "video_gamma"), "1.5") << config;
}

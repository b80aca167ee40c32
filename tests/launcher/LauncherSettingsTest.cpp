// Settings between runs of one home: a setting typed on one start's command
// line stays a setting, the initial command does not.

#include <gtest/gtest.h>

#include "LauncherRun.h"

namespace {

using namespace launcher_run;

bool launcher_settings_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// the configuration item of a name, "<none>" when absent
std::string launcherSettingsItem(const std::string &config, const std::string &name) {
	std::string key = "<item name=\"" + name + "\"";
	size_t at = config.find(key);
	if(at == std::string::npos) return "<none>";
	size_t begin = config.find('>', at);
	size_t end = config.find('<', begin);
	return config.substr(begin + 1, end - begin - 1);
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
	EXPECT_EQ(launcherSettingsItem(read_file(save + "velmora.cfg"), "data_icase"), "1");
	
	status = finish(start({ "-console_command", "data_icase 0 && video_gamma 2 && quit" }));
	ASSERT_TRUE(launcher_settings_exited_with(status, 0)) << status << "\n" << err();
	std::string config = read_file(save + "velmora.cfg");
	EXPECT_EQ(launcherSettingsItem(config, "data_icase"), "0") << config;
	EXPECT_EQ(launcherSettingsItem(config, "video_gamma"), "2") << config;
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
	EXPECT_EQ(launcherSettingsItem(config, "console_command"), "<none>") << config;
	EXPECT_EQ(launcherSettingsItem(config, "video_gamma"), "1.5") << config;
}

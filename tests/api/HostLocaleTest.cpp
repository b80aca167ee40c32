// A host program that takes the user's locale before it starts the engine,
// as desktop programs do: with a comma as the decimal point, the settings
// one start writes keep the point and the next start reads them.

#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ApiTestUtil.h"
#include "api/Engine.h"
#include "base/Config.h"
#include "common/CommaLocale.h"
#include "common/TextFiles.h"
#include "engine/Console.h"
#include "engine/Engine.h"

using api_test::Argv;
using api_test::child_setup;
using testing::ExitedWithCode;

namespace {

// the user's locale taken as a host takes it
void host_locale_take(const std::string &name) {
	setenv("LC_ALL",name.c_str(),1);
	CHILD_CHECK(setlocale(LC_ALL,"") != nullptr);
	CHILD_CHECK(localeconv()->decimal_point[0] == ',');
}

} // namespace

TEST(HostLocaleDeathTest, SettingsKeepThePointFromStartToStart) {
	std::string name;
	{
		test_common::CommaLocale probe;
		name = probe.name();
	}
	if(name.empty()) GTEST_SKIP() << "no locale with a ',' decimal point on this machine: scripts/install-deps.sh generates de_DE.UTF-8";
	api_test::EngineDirs dirs("locale.cpp",
		"int init() {\n"
		"	if(engine.config.isExist(\"host_x\") == 0) engine.config.setFloat(\"host_x\",1.5);\n"
		"	return 1;\n"
		"}\n"
		"int shutdown() { return 1; }\n"
		"int update() { return 1; }\n");
	
	EXPECT_EXIT({
		child_setup(dirs);
		host_locale_take(name);
		std::vector<std::string> args = dirs.arguments("host_locale_test");
		args.push_back("-video_gamma");
		args.push_back("1.25");
		Argv argv(args);
		CHILD_CHECK(Velmora::Engine::init(VELMORA_VERSION,argv.argc(),argv.argv(),"velmora_host_locale",nullptr) != nullptr);
		CHILD_CHECK(engine.console->getFloat("video_gamma") == 1.25f);
		Velmora::Engine::shutdown();
		_exit(3);
	},ExitedWithCode(3),"");
	
	std::string config = read_file(dirs.home + "/.velmora_host_locale/velmora.cfg");
	EXPECT_NE(config.find("<item name=\"video_gamma\" type=\"float\">1.25</item>"),std::string::npos) << config;
	EXPECT_NE(config.find("<item name=\"host_x\" type=\"float\">1.5</item>"),std::string::npos) << config;
	
	// the second start has the values of the first
	EXPECT_EXIT({
		child_setup(dirs);
		host_locale_take(name);
		Argv argv(dirs.arguments("host_locale_test"));
		CHILD_CHECK(Velmora::Engine::init(VELMORA_VERSION,argv.argc(),argv.argv(),"velmora_host_locale",nullptr) != nullptr);
		CHILD_CHECK(engine.console->getFloat("video_gamma") == 1.25f);
		CHILD_CHECK(engine.config->getFloat("host_x") == 1.5f);
		Velmora::Engine::shutdown();
		_exit(3);
	},ExitedWithCode(3),"");
}

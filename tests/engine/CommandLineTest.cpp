// The engine's own console variables and the command line: the parser and
// the start-up pre-scan.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineArguments.h"
#include "engine/EngineSettings.h"

namespace {

// a baseline the cases start from; other tests may have moved the values
void reset_settings() {
	data_path.set(String("./"));
	video_app.set(String("opengl"));
	sound_app.set(String("openal"));
	system_script.set(String("core/velmora.cpp"));
	console_command.set(String(""));
	video_mode.set(10);
	video_multisample.set(0);
	video_fullscreen.set(0);
	video_vsync.set(0);
	video_width.set(0);
	video_height.set(0);
	video_refresh.set(0);
	video_gamma.set(1.0f);
	show_fps.set(0);
}

std::vector<std::string> defines;
int add_define(const char *name) {
	defines.push_back(name);
	return 1;
}

void parse(const std::vector<const char*> &args, int (*extern_define)(const char*) = add_define) {
	std::vector<const char*> argv = args;
	argv.push_back(nullptr);
	EngineArguments::parse((int)args.size(), argv.data(), extern_define);
}

} // namespace

/******************************************************************************\
*
* Variables
*
\******************************************************************************/

TEST(EngineSettingsTest, TableOfVariables) {
	struct IntCase {
		ConsoleVariable<int> *variable;
		const char *name;
		int value;
		int clamped;
		int min;
		int max;
		const char *help;
	};
	const IntCase int_cases[] = {
		{ &data_icase, "data_icase", 0, 1, 0, 1, "ignore case in data directory" },
		{ &system_memory, "system_memory", 0, 0, 0, 0, "system memory size in Mbytes" },
		{ &cpu_frequency, "cpu_frequency", 0, 0, 0, 0, "CPU frequency in MHz" },
		{ &cpu_count, "cpu_count", 0, 0, 0, 0, "count of CPU's" },
		{ &gpu_memory, "gpu_memory", 0, 0, 0, 0, "GPU memory size in Mbytes" },
		{ &gpu_count, "gpu_count", 0, 0, 0, 0, "count of GPU's" },
		{ &video_mode, "video_mode", 10, 1, -1, 20, "video mode\n-1 is video_width x video_height\n0 is 640x480\n1 is 800x600\n"
			"2 is 1024x768\n3 is 1280x960\n4 is 1280x1024\n5 is 1600x1200\n6 is 2048x1536\n7 is 640x360\n8 is 960x540\n"
			"9 is 1024x576\n10 is 1280x720\n11 is 1365x768\n12 is 1600x900\n13 is 1920x1080\n14 is 640x400\n15 is 960x600\n"
			"16 is 1024x640\n17 is 1280x800\n18 is 1440x900\n19 is 1680x1050\n20 is 1920x1200" },
		{ &video_multisample, "video_multisample", 0, 1, 0, 3, "video multisample mode\n0 is no AA\n1 is 2x AA\n2 is 4x AA\n3 is 8x AA" },
		{ &video_fullscreen, "video_fullscreen", 0, 1, 0, 1, "video fullscreen toggle\n0 is windowed mode\n1 is fillscreen mode" },
		{ &video_vsync, "video_vsync", 0, 1, 0, 1, "vertical sync\n0 is to wait vertical sync\n1 is not to wait vertycal sync" },
		{ &video_width, "video_width", 0, 1, 0, 10000, "window width" },
		{ &video_height, "video_height", 0, 1, 0, 10000, "window height" },
		{ &video_refresh, "video_refresh", 0, 1, 0, 200, "video refresh rate" },
		{ &video_extension, "video_extension", 0, 1, 0, 3, "screenshots extension\n0 is tga\n1 is dds\n2 is png\n3 is jpg" },
		{ &show_fps, "show_fps", 0, 1, 0, 1, "show FPS counter\n0 is not to show FPS counter\n1 is to show FPS counter" },
		{ &show_messages, "show_messages", 0, 1, 0, 1, "show system messages\n0 is not to show messages\n1 is to show messages" },
		{ &show_visualizer, "show_visualizer", 1, 1, 0, 1, "show visualizer geometry\n0 is not to show visualizer\n1 is to show visualizer" },
		{ &show_profiler, "show_profiler", 0, 1, 0, 3, "show profiler\n0 is not to show profiler\n1 is to show generic profiler\n"
			"2 is to show render profiler\n3 is to show physics profiler\n" },
	};
	for(const IntCase &c : int_cases) {
		EXPECT_STREQ(c.variable->getName(), c.name);
		EXPECT_STREQ(c.variable->getHelp(), c.help) << c.name;
		EXPECT_EQ(c.variable->getDefault(), c.value) << c.name;
		EXPECT_EQ(c.variable->isClamped(), c.clamped) << c.name;
		if(c.clamped) {
			ConsoleVariableClamp<int> *clamp = static_cast<ConsoleVariableClamp<int>*>(c.variable);
			EXPECT_EQ(clamp->getMin(), c.min) << c.name;
			EXPECT_EQ(clamp->getMax(), c.max) << c.name;
		}
	}
	
	struct StringCase {
		ConsoleVariable<String> *variable;
		const char *name;
		const char *value;
		const char *help;
	};
	const StringCase string_cases[] = {
		{ &data_path, "data_path", "./", "path to data directory" },
		{ &video_app, "video_app", "opengl", "video API" },
		{ &sound_app, "sound_app", "openal", "sound API" },
		{ &system_script, "system_script", "core/velmora.cpp", "system script file name" },
		{ &console_command, "console_command", "", "initial console command" },
		{ &binary_info, "binary_info", "", "binary information string" },
		{ &system_info, "system_info", "", "system information string" },
		{ &cpu_info, "cpu_info", "", "CPU information string" },
		{ &gpu_info, "gpu_info", "", "GPU information string" },
	};
	for(const StringCase &c : string_cases) {
		EXPECT_STREQ(c.variable->getName(), c.name);
		EXPECT_STREQ(c.variable->getHelp(), c.help) << c.name;
		EXPECT_STREQ(c.variable->getDefault().get(), c.value) << c.name;
		EXPECT_EQ(c.variable->isClamped(), 0) << c.name;
	}
	
	EXPECT_STREQ(video_gamma.getName(), "video_gamma");
	EXPECT_STREQ(video_gamma.getHelp(), "gamma-correction value");
	EXPECT_EQ(video_gamma.getDefault(), 1.0f);
	EXPECT_EQ(video_gamma.getMin(), 0.5f);
	EXPECT_EQ(video_gamma.getMax(), 3.5f);
}

/******************************************************************************\
*
* Command line
*
\******************************************************************************/

TEST(CommandLineTest, OptionTable) {
	struct Case {
		std::vector<const char*> args;	// argument 0 included
		int mode;
		int width;
		float gamma;
		const char *app;
	};
	const Case cases[] = {
		{ { "prog", "-video_mode", "3" }, 3, 0, 1.0f, "opengl" },
		{ { "prog", "--video_mode", "3" }, 3, 0, 1.0f, "opengl" },
		{ { "prog", "---video_mode", "3" }, 3, 0, 1.0f, "opengl" },
		// exact, case-sensitive names; a word without a dash is skipped
		{ { "prog", "-Video_mode", "3" }, 10, 0, 1.0f, "opengl" },
		{ { "prog", "video_mode", "3" }, 10, 0, 1.0f, "opengl" },
		{ { "prog", "-video_mode ", "3" }, 10, 0, 1.0f, "opengl" },
		{ { "prog", "-", "--", "-video_mode", "4" }, 4, 0, 1.0f, "opengl" },
		// clamped values
		{ { "prog", "-video_mode", "25" }, 20, 0, 1.0f, "opengl" },
		{ { "prog", "-video_mode", "-5" }, -1, 0, 1.0f, "opengl" },
		{ { "prog", "-video_width", "20000" }, 10, 10000, 1.0f, "opengl" },
		{ { "prog", "-video_gamma", "9" }, 10, 0, 3.5f, "opengl" },
		{ { "prog", "-video_gamma", "abc" }, 10, 0, 0.5f, "opengl" },
		{ { "prog", "-video_gamma", "inf" }, 10, 0, 3.5f, "opengl" },
		{ { "prog", "-video_gamma", "nan" }, 10, 0, 0.5f, "opengl" },
		{ { "prog", "-video_mode", "nonsense" }, 0, 0, 1.0f, "opengl" },
		// unknown options skip only themselves
		{ { "prog", "-unknown", "-video_mode", "3" }, 3, 0, 1.0f, "opengl" },
		{ { "prog", "-unknown", "value", "-video_app", "null" }, 10, 0, 1.0f, "null" },
		{ { "prog", "-show_fps", "1", "-video_mode", "2" }, 2, 0, 1.0f, "opengl" },
		// a trailing option without its value changes nothing
		{ { "prog", "-video_width", "640", "-video_mode" }, 10, 640, 1.0f, "opengl" },
		// the next argument is the value, whatever it looks like
		{ { "prog", "-video_mode", "-video_width", "800" }, 0, 0, 1.0f, "opengl" },
		// the pre-scan's options are skipped with their values
		{ { "prog", "-engine_log", "-video_mode", "5" }, 10, 0, 1.0f, "opengl" },
		{ { "prog", "-engine_log", "x.html", "-engine_config", "c.cfg", "-video_mode", "5" }, 5, 0, 1.0f, "opengl" },
		// argument 0 is the program
		{ { "-video_mode", "3" }, 10, 0, 1.0f, "opengl" },
		// the last of repeated options wins
		{ { "prog", "-video_app", "null", "-video_app", "opengl", "-video_mode", "1", "--video_mode", "2" }, 2, 0, 1.0f, "opengl" },
	};
	for(const Case &c : cases) {
		reset_settings();
		std::string text;
		for(const char *a : c.args) text += std::string(a) + " ";
		parse(c.args);
		EXPECT_EQ(video_mode.get(), c.mode) << text;
		EXPECT_EQ(video_width.get(), c.width) << text;
		EXPECT_EQ(video_gamma.get(), c.gamma) << text;
		EXPECT_STREQ(video_app.get().get(), c.app) << text;
		EXPECT_EQ(show_fps.get(), 0) << text;
	}
	reset_settings();
}

TEST(CommandLineTest, EveryOptionReachesItsVariable) {
	reset_settings();
	defines.clear();
	parse({ "prog", "-data_path", "../shared/", "-video_app", "null", "-sound_app", "null",
		"-system_script", "demo/main.cpp", "-console_command", "bind f1 \"quit\" && world_load x",
		"-video_mode", "-1", "-video_multisample", "7", "-video_fullscreen", "1", "-video_vsync", "2",
		"-video_width", "1024", "-video_height", "-3", "-video_refresh", "300", "-video_gamma", "2.25",
		"-extern_define", "HAS_A,HAS_B", "--extern_define", "OTHER" });
	EXPECT_STREQ(data_path.get().get(), "../shared/");
	EXPECT_STREQ(video_app.get().get(), "null");
	EXPECT_STREQ(sound_app.get().get(), "null");
	EXPECT_STREQ(system_script.get().get(), "demo/main.cpp");
	EXPECT_STREQ(console_command.get().get(), "bind f1 \"quit\" && world_load x");
	EXPECT_EQ(video_mode.get(), -1);
	EXPECT_EQ(video_multisample.get(), 3);
	EXPECT_EQ(video_fullscreen.get(), 1);
	EXPECT_EQ(video_vsync.get(), 1);
	EXPECT_EQ(video_width.get(), 1024);
	EXPECT_EQ(video_height.get(), 0);
	EXPECT_EQ(video_refresh.get(), 200);
	EXPECT_EQ(video_gamma.get(), 2.25f);
	EXPECT_EQ(defines, (std::vector<std::string>{ "HAS_A,HAS_B", "OTHER" }));
	
	// without a receiver the defines are dropped quietly
	parse({ "prog", "-extern_define", "X", "-video_mode", "4" }, nullptr);
	EXPECT_EQ(video_mode.get(), 4);
	EXPECT_EQ(defines.size(), 2u);
	
	// no arguments at all
	EngineArguments::parse(0, nullptr);
	EngineArguments::parse(1, nullptr);
	reset_settings();
}

TEST(CommandLineTest, PrescanTakesOnlyItsThreeOptions) {
	struct Case {
		std::vector<const char*> args;
		const char *data;
		const char *log;
		const char *config;
	};
	const Case cases[] = {
		{ { "prog", "-engine_log", "x.html" }, "./", "x.html", "" },
		{ { "prog", "--data_path", "games/", "-engine_config", "my.cfg" }, "games/", "", "my.cfg" },
		{ { "prog", "-video_mode", "3", "-engine_config", "c.cfg" }, "./", "", "c.cfg" },
		{ { "prog", "-engine_log", "-data_path", "x" }, "./", "-data_path", "" },
		{ { "prog", "-engine_log" }, "./", "", "" },
		{ { "prog", "-Engine_log", "x.html", "-engine_log", "y.html", "-engine_log", "z.html" }, "./", "z.html", "" },
	};
	for(const Case &c : cases) {
		reset_settings();
		std::string text;
		for(const char *a : c.args) text += std::string(a) + " ";
		String log;
		String config;
		std::vector<const char*> argv = c.args;
		argv.push_back(nullptr);
		EngineArguments::prescan((int)c.args.size(), argv.data(), &log, &config);
		EXPECT_STREQ(data_path.get().get(), c.data) << text;
		EXPECT_STREQ(log.get(), c.log) << text;
		EXPECT_STREQ(config.get(), c.config) << text;
		EXPECT_EQ(video_mode.get(), 10) << text;
	}
	// the names may be left out
	const char *argv[] = { "prog", "-engine_log", "x", "-data_path", "d/", nullptr };
	EngineArguments::prescan(5, argv, nullptr, nullptr);
	EXPECT_STREQ(data_path.get().get(), "d/");
	reset_settings();
}

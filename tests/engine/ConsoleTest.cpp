// The console: its line language, queue, builtins, key bindings, completion,
// output, persistence in the configuration and the terminal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/LogCapture.h"
#include "EngineFakes.h"
#include "base/Log.h"
#include "base/Timer.h"
#include "engine/EngineSettings.h"

static ConsoleVariableClamp<int> con_test_clamp("con_test_clamp","a clamped int\nsecond line",1,0,3);
static ConsoleVariable<int> con_test_int("con_test_int","a plain int",0);
static ConsoleVariableClamp<float> con_test_float("con_test_float","a clamped float",0.5f,0.0f,1.0f);
static ConsoleVariable<String> con_test_string("con_test_string","a string",String("value"));

namespace {

void reset_variables() {
	con_test_clamp.set(1);
	con_test_int.set(0);
	con_test_float.set(0.5f);
	con_test_string.set(String("value"));
}

} // namespace

class ConsoleTest : public ConsoleFixture {
	protected:
		void SetUp() override {
			ConsoleFixture::SetUp();
			reset_variables();
		}
		void TearDown() override {
			reset_variables();
			ConsoleFixture::TearDown();
		}
};

/******************************************************************************\
*
* Line language
*
\******************************************************************************/

TEST_F(ConsoleTest, LinesRunAtTheNextUpdate) {
	console->run("con_test_clamp 2 && con_test_int 5");
	EXPECT_EQ(con_test_clamp.get(), 1);
	EXPECT_EQ(con_test_int.get(), 0);
	// the echo is at once, with the default prompt
	EXPECT_EQ(output(), "Velmora~# con_test_clamp 2 && con_test_int 5\n");
	console->update();
	EXPECT_EQ(con_test_clamp.get(), 2);
	EXPECT_EQ(con_test_int.get(), 5);
	
	// in the order queued: the later line wins
	console->run("con_test_int 6&&con_test_int 7");
	console->run("con_test_int 8");
	console->update();
	EXPECT_EQ(con_test_int.get(), 8);
	
	// a bad line leaves the next queued one alone
	console->run("\"");
	console->run("con_test_int 9");
	console->update();
	EXPECT_EQ(con_test_int.get(), 9);
	console->run("con_test_int 8");
	console->update();
	
	// an update without lines does nothing; the queue was emptied
	clear();
	console->update();
	EXPECT_EQ(output(), "");
	EXPECT_EQ(con_test_int.get(), 8);
}

TEST_F(ConsoleTest, LineTable) {
	struct Case {
		const char *before;		// run and updated first, output dropped
		const char *line;
		const char *output;		// everything printed by the update
		int clamp;				// con_test_clamp afterwards
		int plain;				// con_test_int afterwards
		const char *string;		// con_test_string afterwards
	};
	const Case cases[] = {
		{ "", "help",
			"Builtin commands:\n\tls = print variables, commands and key bindings\n\tbind = bind key to command\n"
			"\tunbind = unbind key\n\ttoggle = toggle integer variable\n\tswitch = switch integer variable\n", 1, 0, "value" },
		{ "", "help with words", nullptr, 1, 0, "value" },
		// variables: set silently, clamped, further words ignored
		{ "", "con_test_clamp 7", "", 3, 0, "value" },
		{ "", "con_test_clamp -2 9", "", 0, 0, "value" },
		{ "", "con_test_clamp", "a clamped int\nsecond line\ncon_test_clamp = 1\n", 1, 0, "value" },
		{ "", "con_test_int nonsense", "", 1, 0, "value" },
		{ "", "con_test_int 0x10", "", 1, 16, "value" },
		{ "", "con_test_string \"two words\" more", "", 1, 0, "two words" },
		{ "", "con_test_string", "a string\ncon_test_string = \"value\"\n", 1, 0, "value" },
		{ "", "con_test_string \"\"", "", 1, 0, "" },
		{ "", "con_test_float", "a clamped float\ncon_test_float = 0.5\n", 1, 0, "value" },
		// the words a float is printed with for an infinity or a NaN set it too,
		// within the clamped range
		{ "con_test_float inf", "con_test_float", "a clamped float\ncon_test_float = 1\n", 1, 0, "value" },
		{ "con_test_float -inf", "con_test_float", "a clamped float\ncon_test_float = 0\n", 1, 0, "value" },
		{ "con_test_float nan", "con_test_float", "a clamped float\ncon_test_float = 0\n", 1, 0, "value" },
		// toggle
		{ "", "toggle con_test_int", "con_test_int = 1\n", 1, 1, "value" },
		{ "con_test_int 5", "toggle con_test_int", "con_test_int = 0\n", 1, 0, "value" },
		{ "con_test_clamp 3", "toggle con_test_clamp", "con_test_clamp = 0\n", 0, 0, "value" },
		{ "", "toggle con_test_string", "toggle: \"con_test_string\" is not an integer variable", 1, 0, "value" },
		{ "", "toggle con_test_float", "toggle: \"con_test_float\" is not an integer variable", 1, 0, "value" },
		{ "", "toggle con_missing",
			"Console::get_variable(): can't find \"con_missing\" variable\ntoggle: \"con_missing\" is not an integer variable", 1, 0, "value" },
		{ "", "toggle", "usage: toggle variable\n", 1, 0, "value" },
		{ "", "toggle con_test_int con_test_clamp", "usage: toggle variable\n", 1, 0, "value" },
		// switch: a clamped int wraps from its maximum to its minimum
		{ "", "switch con_test_clamp", "con_test_clamp = 2\n", 2, 0, "value" },
		{ "con_test_clamp 3", "switch con_test_clamp", "con_test_clamp = 0\n", 0, 0, "value" },
		{ "", "switch con_test_int", "con_test_int = 1\n", 1, 1, "value" },
		{ "con_test_int 4", "switch con_test_int", "con_test_int = 0\n", 1, 0, "value" },
		{ "", "switch con_test_string", "switch: \"con_test_string\" is not an integer variable", 1, 0, "value" },
		{ "", "switch", "usage: switch variable\n", 1, 0, "value" },
		// the tokenizer
		{ "", "\"", "Unquoted arguments\nCan't parse \"\"\"\n\n", 1, 0, "value" },
		{ "", "con_test_clamp \"2", "Unquoted arguments\n", 2, 0, "value" },
		{ "", "  \t ", "", 1, 0, "value" },
		{ "", "\"\"", "Unknown command \"\"\n", 1, 0, "value" },
		{ "", "\tcon_test_int\t\t3 ", "", 1, 3, "value" },
		{ "", "con_test_string a\"b c\"d", "", 1, 0, "ab c" },
		{ "", "con_test_string \"x && y\" && con_test_int 2", "", 1, 2, "x && y" },
		{ "", "&&&& con_test_int 4 &&", "", 1, 4, "value" },
		{ "", "nothing_by_this_name 1 2", "Unknown command \"nothing_by_this_name\"\n", 1, 0, "value" },
		{ "", "Help", "Unknown command \"Help\"\n", 1, 0, "value" },
		// an open quote swallows the rest of the line, "&&" included
		{ "", "\" && con_test_int 9", "Unquoted arguments\nUnknown command \" && con_test_int 9\"\n", 1, 0, "value" },
		// a bad line does not stop the next one
		{ "", "toggle con_test_string && con_test_clamp 0", "toggle: \"con_test_string\" is not an integer variable", 0, 0, "value" },
	};
	for(const Case &c : cases) {
		reset_variables();
		if(c.before[0]) execute(c.before);
		std::string out = execute(c.line);
		if(c.output) {
			EXPECT_EQ(out, c.output) << c.line;
		}
		EXPECT_EQ(con_test_clamp.get(), c.clamp) << c.line;
		EXPECT_EQ(con_test_int.get(), c.plain) << c.line;
		EXPECT_STREQ(con_test_string.get().get(), c.string) << c.line;
	}
}

TEST_F(ConsoleTest, OutputKindsOfTheLanguage) {
	// the tokenizer's complaints reach only the console; the rest goes through the log
	execute("\"");
	ASSERT_EQ(console->getNumLines(), 2);
	EXPECT_EQ(console->getLineLevel(0), Console::LEVEL_ERROR);
	EXPECT_EQ(console->getLineLevel(1), Console::LEVEL_ERROR);
	
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	console->run("\"");
	console->run("toggle con_test_string && con_test_clamp && no_such");
	console->update();
	std::string out = testing::internal::GetCapturedStdout();
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(out, "Velmora~# \"\nVelmora~# toggle con_test_string && con_test_clamp && no_such\n"
		"a clamped int\nsecond line\ncon_test_clamp = 1\n");
	// two from before, two echoes, the tokenizer's two, then four through the log
	EXPECT_EQ(console->getNumLines(), 10);
	EXPECT_EQ(err, "toggle: \"con_test_string\" is not an integer variableUnknown command \"no_such\"\n");
}

TEST_F(ConsoleTest, LinesQueuedWhileRunningRunInTheSamePass) {
	static Console *current;
	static int depth;
	current = console;
	depth = 0;
	console->addCommand("requeue","",MakeConsoleCommand([]() {
		if(++depth < 3) current->run("requeue");
		// a nested update must not run the queue a second time
		current->update();
	}));
	execute("requeue && con_test_int 1");
	EXPECT_EQ(depth, 3);
	EXPECT_EQ(con_test_int.get(), 1);
	clear();
	console->update();
	EXPECT_EQ(depth, 3);
}

TEST_F(ConsoleTest, BuiltinsShadowVariablesAndCommands) {
	// a variable made after the console registers itself on request
	ConsoleVariable<int> help("help","a variable that can't be reached",0);
	EXPECT_EQ(console->isVariable("help"), 0);
	EXPECT_EQ(help.add_variable(), 1);
	EXPECT_EQ(console->isVariable("help"), 1);
	execute("help 5");
	EXPECT_EQ(help.get(), 0);
}

/******************************************************************************\
*
* Listing and key bindings
*
\******************************************************************************/

TEST_F(ConsoleTest, LsListsVariablesCommandsAndBindings) {
	console->addCommand("con_cmd","does something",MakeConsoleCommand([]() { }));
	data_path.set(String("./"));
	execute("bind f1 toggle show_fps");
	execute("bind ESC con_test_int 1");
	execute("bind A quit now");
	std::string out = execute("ls extra words");
	
	size_t variables = out.find("Variables:\n");
	size_t commands = out.find("Commands:\n");
	size_t bindings = out.find("Bindings:\n");
	ASSERT_EQ(variables, 0u) << out;
	ASSERT_NE(commands, std::string::npos);
	ASSERT_NE(bindings, std::string::npos);
	EXPECT_LT(commands, bindings);
	
	// name order, each kind formatted by its type
	size_t clamp = out.find("\tcon_test_clamp = 1\n");
	size_t flt = out.find("\tcon_test_float = 0.5\n");
	size_t plain = out.find("\tcon_test_int = 0\n");
	size_t str = out.find("\tcon_test_string = \"value\"\n");
	EXPECT_LT(clamp, flt);
	EXPECT_LT(flt, plain);
	EXPECT_LT(plain, str);
	EXPECT_LT(str, commands);
	EXPECT_NE(out.find("\tdata_path = \"./\"\n"), std::string::npos);
	EXPECT_NE(out.find("\tvideo_gamma = 1\n"), std::string::npos);
	EXPECT_NE(out.find("Commands:\n\tcon_cmd = does something\n"), std::string::npos);
	
	// key-code order: a (97), esc (256), f1 (276)
	EXPECT_EQ(out.substr(bindings), "Bindings:\n\ta = quit now\n\tesc = con_test_int 1\n\tf1 = toggle show_fps\n");
}

TEST_F(ConsoleTest, BindAndUnbind) {
	struct Case {
		const char *line;
		const char *output;
		int key;				// checked after the line
		const char *binding;	// null: none
	};
	const Case cases[] = {
		{ "bind f2 \"con_test_clamp 2 && con_test_int 4\"", "", APP_KEY_F2, "con_test_clamp 2 && con_test_int 4" },
		{ "bind A quit", "", 'a', "quit" },
		{ "bind a  toggle\t \"show fps\"  now", "", 'a', "toggle show fps now" },
		{ "bind SPACE jump", "", ' ', "jump" },
		{ "bind control x", "", APP_KEY_CTRL, "x" },
		{ "bind ` x", "", '`', "x" },
		{ "bind 1 x", "", '1', "x" },
		{ "bind Nokey quit", "bind: unknown key \"Nokey\"\n", -1, nullptr },
		{ "bind ctrl quit", "bind: unknown key \"ctrl\"\n", -1, nullptr },
		{ "bind f1", "usage: bind key command\n", APP_KEY_F1, nullptr },
		{ "bind", "usage: bind key command\n", -1, nullptr },
		{ "unbind f2", "", APP_KEY_F2, nullptr },
		{ "unbind f3", "", APP_KEY_F3, nullptr },
		{ "unbind A", "", 'a', nullptr },
		{ "unbind nokey", "unbind: unknown key \"nokey\"\n", -1, nullptr },
		{ "unbind", "usage: unbind key\n", -1, nullptr },
		{ "unbind f1 f2", "usage: unbind key\n", ' ', "jump" },
		{ "unbind ALL", "", ' ', nullptr },
	};
	for(const Case &c : cases) {
		EXPECT_EQ(execute(c.line), c.output) << c.line;
		if(c.key < 0) continue;
		const char *binding = console->getBinding(c.key);
		if(c.binding) {
			ASSERT_NE(binding, nullptr) << c.line;
			EXPECT_STREQ(binding, c.binding) << c.line;
		} else {
			EXPECT_EQ(binding, nullptr) << c.line;
		}
	}
	EXPECT_EQ(console->getNumBindings(), 0);
	// upper-case letters are never bound
	for(int key = 'A'; key <= 'Z'; key++) EXPECT_EQ(console->getBinding(key), nullptr);
}

TEST_F(ConsoleTest, KeyPressQueuesTheBoundLine) {
	FakeApp app;
	app.keys[APP_KEY_F2] = 1;
	app.keys[APP_KEY_F3] = 1;
	execute("bind f2 \"con_test_clamp 2 && con_test_int 4\"");
	
	clear();
	console->key_press(APP_KEY_F2);
	EXPECT_EQ(app.cleared, std::vector<int>{ APP_KEY_F2 });
	EXPECT_EQ(app.keys[APP_KEY_F2], 0);
	EXPECT_EQ(output(), "Velmora~# con_test_clamp 2 && con_test_int 4\n");
	EXPECT_EQ(con_test_clamp.get(), 1);
	console->update();
	EXPECT_EQ(con_test_clamp.get(), 2);
	EXPECT_EQ(con_test_int.get(), 4);
	
	// keys without a binding (and codes outside the table) are left alone
	clear();
	console->key_press(APP_KEY_F3);
	console->key_press('F');
	console->key_press(100000);
	EXPECT_EQ(app.keys[APP_KEY_F3], 1);
	EXPECT_EQ(app.cleared.size(), 1u);
	EXPECT_EQ(output(), "");
	
	// the line is data for the console: bound text reaches only the console's names
	execute("bind f3 \"con_test_int 1; rm -rf /tmp/nothing && $(touch /tmp/x)\"");
	console->key_press(APP_KEY_F3);
	clear();
	console->update();
	EXPECT_EQ(con_test_int.get(), 1);
	EXPECT_EQ(output(), "Unknown command \"$(touch\"\n");
}

/******************************************************************************\
*
* Completion and the screen
*
\******************************************************************************/

TEST_F(ConsoleTest, CompletionOffersVariablesCommandsAndHistoryWords) {
	console->addCommand("con_test_cmd","runs",MakeConsoleCommand([]() { }));
	Vector<String> candidates;
	clear();
	console->get_completion("con_test_s and the rest",10,candidates);
	ASSERT_EQ(candidates.size(), 1);
	EXPECT_STREQ(candidates[0].get(), "con_test_string");
	EXPECT_EQ(output(), "\tcon_test_string = \"value\"\n");
	EXPECT_EQ(console->getLineLevel(0), Console::LEVEL_MESSAGE);
	
	candidates.clear();
	clear();
	console->get_completion("con_test_",9,candidates);
	std::vector<std::string> names;
	for(int i = 0; i < candidates.size(); i++) names.push_back(candidates[i].get());
	EXPECT_EQ(names, (std::vector<std::string>{ "con_test_clamp", "con_test_float", "con_test_int", "con_test_string", "con_test_cmd" }));
	EXPECT_EQ(output(), "\tcon_test_clamp = 1\n\tcon_test_float = 0.5\n\tcon_test_int = 0\n\tcon_test_string = \"value\"\n\tcon_test_cmd = runs\n");
	
	// with a screen, words of the history come last, each once
	FakeScreen *screen = new FakeScreen();
	screen->history = { "con_test_xyz 1\tcon_test_int", "  con_test_xyz   con_test_q ", "other" };
	console->setScreen(screen);
	candidates.clear();
	console->get_completion("con_test_",9,candidates);
	names.clear();
	for(int i = 0; i < candidates.size(); i++) names.push_back(candidates[i].get());
	EXPECT_EQ(names, (std::vector<std::string>{ "con_test_clamp", "con_test_float", "con_test_int", "con_test_string", "con_test_cmd", "con_test_xyz", "con_test_q" }));
	EXPECT_EQ(screen->output.back(), std::make_pair((int)Console::LEVEL_MESSAGE, std::string("\tcon_test_q\n")));
	
	// the candidates already in the list are kept
	candidates.clear();
	candidates.append(String("con_test_xyz"));
	console->get_completion("con_test_x",10,candidates);
	EXPECT_EQ(candidates.size(), 1);
}

TEST_F(ConsoleTest, ScreenTakesTheOutputAndTheSetters) {
	console->message("early %d\n",1);
	console->warning("warned\n");
	EXPECT_EQ(console->getActivity(), 0);
	console->setActivity(1);
	console->setPrompt("ignored");
	
	int destroyed = 0;
	FakeScreen *screen = new FakeScreen();
	screen->destroyed = &destroyed;
	console->setScreen(screen);
	// pending output moves over as messages
	ASSERT_EQ(screen->output.size(), 2u);
	EXPECT_EQ(screen->output[0], std::make_pair((int)Console::LEVEL_MESSAGE, std::string("early 1\n")));
	EXPECT_EQ(screen->output[1], std::make_pair((int)Console::LEVEL_MESSAGE, std::string("warned\n")));
	EXPECT_EQ(console->getNumLines(), 0);
	EXPECT_EQ(screen->prompt, "Velmora~#");
	
	console->printf("%s","text");
	console->puts(String("more"));
	console->error("bad\n");
	Log::warning("logged\n");
	ASSERT_EQ(screen->output.size(), 6u);
	EXPECT_EQ(screen->output[2].first, Console::LEVEL_TEXT);
	EXPECT_EQ(screen->output[3], std::make_pair((int)Console::LEVEL_TEXT, std::string("more")));
	EXPECT_EQ(screen->output[4].first, Console::LEVEL_ERROR);
	EXPECT_EQ(screen->output[5], std::make_pair((int)Console::LEVEL_WARNING, std::string("logged\n")));
	
	// the echo uses the screen's prompt
	console->setPrompt("$");
	console->run("con_test_int 3");
	EXPECT_EQ(screen->output.back().second, "$ con_test_int 3\n");
	
	console->setActivity(1);
	console->setLock(1);
	EXPECT_EQ(console->getActivity(), 1);
	EXPECT_EQ(console->getLock(), 1);
	console->setBackgroundColor(vec4(0.1f,0,0,1));
	console->setTextColor(vec4(0.2f,0,0,1));
	console->setMessageColor(vec4(0.3f,0,0,1));
	console->setWarningColor(vec4(0.4f,0,0,1));
	console->setErrorColor(vec4(0.5f,0,0,1));
	for(int i = 0; i < 5; i++) EXPECT_FLOAT_EQ(screen->colors[i].x, 0.1f * (i + 1)) << i;
	
	recreate();
	EXPECT_EQ(destroyed, 1);
}

TEST_F(ConsoleTest, DisabledConsoleDropsOutput) {
	console->setEnabled(0);
	console->message("dropped\n");
	Log::error("dropped too\n");
	EXPECT_EQ(console->getNumLines(), 0);
	console->setEnabled(1);
	console->printf("kept");
	EXPECT_EQ(console->getNumLines(), 1);
	EXPECT_EQ(console->getLineLevel(0), Console::LEVEL_TEXT);
}

TEST_F(ConsoleTest, OutputFromManyThreads) {
	// log echoes arrive from job threads while the main thread prints
	std::vector<std::thread> threads;
	for(int t = 0; t < 4; t++) {
		threads.emplace_back([t]() {
			for(int i = 0; i < 200; i++) Log::message("thread %d line %d\n", t, i);
		});
	}
	for(int i = 0; i < 200; i++) console->printf("main %d\n", i);
	for(std::thread &t : threads) t.join();
	EXPECT_EQ(console->getNumLines(), 1000);
}

/******************************************************************************\
*
* Configuration
*
\******************************************************************************/

TEST_F(ConsoleTest, StateSurvivesSaveAndLoadOfTheConfiguration) {
	TempDir dir;
	std::string path = dir.file("velmora.cfg");
	// the old console goes before the configuration changes, or it would save there
	auto replace_console = [&](Config *config) {
		engine.console = nullptr;
		delete console;
		engine.config = config;
		console = new Console();
		engine.console = console;
	};
	{
		Config config(path.c_str());
		replace_console(&config);
		FakeScreen *screen = new FakeScreen();
		console->setScreen(screen);
		
		execute("bind f1 \"toggle show_fps && con_test_int 2\"");
		execute("bind space con_test_clamp 3");
		execute("bind < con_test_string \"a < b & c\"");
		execute("con_test_clamp 2 && con_test_float 0.25 && con_test_string \"saved <text> & more\"");
		// 40 different lines, the newest last, and a repeat of the newest
		for(int i = 0; i < 40; i++) screen->history.push_back("line " + std::to_string(i));
		screen->history.push_back("line 39");
		
		engine.console = nullptr;
		delete console;
		console = nullptr;
		
		EXPECT_EQ(config.getInt("console_num_history"), 32);
		EXPECT_STREQ(config.getString("console_history_0"), "line 39");
		EXPECT_STREQ(config.getString("console_history_1"), "line 38");
		EXPECT_STREQ(config.getString("console_history_31"), "line 8");
		EXPECT_EQ(config.isExist("console_history_32"), 0);
		EXPECT_STREQ(config.getString("console_key_binding_f1"), "toggle show_fps && con_test_int 2");
		EXPECT_STREQ(config.getString("console_key_binding_space"), "con_test_clamp 3");
		EXPECT_EQ(config.getInt("con_test_clamp"), 2);
		EXPECT_EQ(config.getFloat("con_test_float"), 0.25f);
		// every variable is written, changed or not
		EXPECT_EQ(config.getInt("con_test_int"), 0);
		EXPECT_EQ(config.getInt("video_mode"), video_mode.get());
		EXPECT_EQ(config.save(path.c_str()), 1);
		
		engine.config = nullptr;
		console = new Console();
		engine.console = console;
	}
	reset_variables();
	
	{
		Config config(path.c_str());
		replace_console(&config);
		EXPECT_EQ(con_test_clamp.get(), 2);
		EXPECT_EQ(con_test_float.get(), 0.25f);
		EXPECT_STREQ(con_test_string.get().get(), "saved <text> & more");
		EXPECT_STREQ(console->getBinding(APP_KEY_F1), "toggle show_fps && con_test_int 2");
		EXPECT_STREQ(console->getBinding(' '), "con_test_clamp 3");
		// the quotes of the bind line are not kept
		EXPECT_STREQ(console->getBinding('<'), "con_test_string a < b & c");
		EXPECT_EQ(console->getNumBindings(), 3);
		
		FakeScreen *screen = new FakeScreen();
		console->setScreen(screen);
		ASSERT_EQ(screen->history.size(), 32u);
		EXPECT_EQ(screen->history.front(), "line 8");
		EXPECT_EQ(screen->history.back(), "line 39");
		
		// unbind all leaves no binding item after the next shut-down
		execute("unbind all");
		screen->history.clear();
		screen->history.push_back("only");
		replace_console(&config);
		for(const char *name : {"console_key_binding_f1", "console_key_binding_space", "console_key_binding_<"}) {
			EXPECT_EQ(config.isExist(name), 0) << name;
		}
		// older history items stay; the count limits what is loaded
		EXPECT_EQ(config.getInt("console_num_history"), 1);
		EXPECT_STREQ(config.getString("console_history_0"), "only");
		EXPECT_EQ(config.isExist("console_history_5"), 1);
		
		screen = new FakeScreen();
		console->setScreen(screen);
		EXPECT_EQ(screen->history, std::vector<std::string>{ "only" });
		EXPECT_EQ(console->getNumBindings(), 0);
		replace_console(nullptr);
	}
}

TEST_F(ConsoleTest, EveryKeyNameSurvivesTheConfigurationFile) {
	TempDir dir;
	std::string path = dir.file("keys.cfg");
	auto item = [](int key) {
		std::string name = App::getKeyName(key);
		for(char &c : name) if(c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
		return "console_key_binding_" + name;
	};
	{
		Config config(path.c_str());
		for(int key = 0; key < APP_NUM_KEYS; key++) {
			if(key >= 'A' && key <= 'Z') continue;
			config.setString(item(key).c_str(), ("con_test_int " + std::to_string(key)).c_str());
		}
		engine.console = nullptr;
		delete console;
		engine.config = &config;
		console = new Console();
		engine.console = console;
		EXPECT_EQ(console->getNumBindings(), APP_NUM_KEYS - 26);
		engine.console = nullptr;
		delete console;
		engine.config = nullptr;
		console = new Console();
		engine.console = console;
	}
	Config config(path.c_str());
	engine.console = nullptr;
	delete console;
	engine.config = &config;
	console = new Console();
	engine.console = console;
	int restored = 0;
	for(int key = 0; key < APP_NUM_KEYS; key++) {
		const char *binding = console->getBinding(key);
		if(binding && binding == "con_test_int " + std::to_string(key)) restored++;
		else EXPECT_TRUE(key >= 'A' && key <= 'Z') << key;
	}
	EXPECT_EQ(restored, APP_NUM_KEYS - 26);
	engine.console = nullptr;
	delete console;
	engine.config = nullptr;
	console = new Console();
	engine.console = console;
}

TEST_F(ConsoleTest, SavedValuesAreCheckedWhenRestored) {
	TempDir dir;
	Config config(dir.file("velmora.cfg").c_str());
	config.setInt("con_test_clamp", 99);
	config.setString("con_test_int", "not an int");
	config.setFloat("con_test_float", -3.0f);
	config.setString("console_key_binding_f5", "con_test_int 5");
	config.setString("console_key_binding_nokey", "ignored");
	// an edited count must not reach beyond what is ever saved
	config.setInt("console_num_history", 2000000000);
	config.setString("console_history_0", "newest");
	config.setString("console_history_40", "never loaded");
	con_test_int.set(7);
	engine.console = nullptr;
	delete console;
	engine.config = &config;
	// the item of another type is reported as the console reads it
	std::string log = test_common::logOf([&] { console = new Console(); });
	EXPECT_NE(log.find("Config::getInt(): can't find \"con_test_int\" int item in config"), std::string::npos) << log;
	engine.console = console;
	
	EXPECT_EQ(con_test_clamp.get(), 3);
	EXPECT_EQ(con_test_float.get(), 0.0f);
	// an item of another type reads as the configuration gives it
	EXPECT_EQ(con_test_int.get(), 0);
	EXPECT_STREQ(console->getBinding(APP_KEY_F5), "con_test_int 5");
	EXPECT_EQ(console->getNumBindings(), 1);
	
	FakeScreen *screen = new FakeScreen();
	console->setScreen(screen);
	EXPECT_EQ(screen->history, std::vector<std::string>{ "newest" });
	
	engine.console = nullptr;
	delete console;
	engine.config = nullptr;
	console = new Console();
	engine.console = console;
}

/* A command given on one start's command line runs on that start only: the
 * configuration neither keeps it nor gives back one an earlier run left.
 */
TEST_F(ConsoleTest, InitialCommandIsNotKeptBetweenRuns) {
	TempDir dir;
	Config config(dir.file("velmora.cfg").c_str());
	engine.console = nullptr;
	delete console;
	engine.config = &config;
	console = new Console();
	engine.console = console;
	console_command.set(String("quit"));
	con_test_int.set(4);
	engine.console = nullptr;
	delete console;
	EXPECT_EQ(config.isExist("console_command"), 0);
	EXPECT_EQ(config.getInt("con_test_int"), 4);
	
	// a configuration written before holds one
	config.setString("console_command", "quit");
	console_command.set(String());
	con_test_int.set(0);
	console = new Console();
	engine.console = console;
	EXPECT_STREQ(console_command.get().get(), "");
	EXPECT_EQ(con_test_int.get(), 4);
	engine.console = nullptr;
	delete console;
	EXPECT_EQ(config.isExist("console_command"), 0);
	engine.config = nullptr;
	console = new Console();
	engine.console = console;
}

/******************************************************************************\
*
* Terminal
*
\******************************************************************************/

TEST(ConsoleTerminalTest, RedirectedInputIsNotPolled) {
	EXPECT_EXIT({
		if(freopen("/dev/null", "r", stdin) == nullptr) _exit(2);
		Console console;
		_exit(console.hasTerminal() ? 1 : 0);
	}, testing::ExitedWithCode(0), "");
}

// a console on a pseudo-terminal: a typed line runs, and once the other side
// hangs up the console stops polling standard input
TEST(ConsoleTerminalTest, TypedLinesRunAndEndOfInputStopsPolling) {
	// with the standard streams closed the pty would take their numbers
	int spare = open("/dev/null", O_RDWR);
	while(spare >= 0 && spare <= 2) spare = open("/dev/null", O_RDWR);
	if(spare >= 0) close(spare);
	
	int master = -1;
	int slave = -1;
	ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if(pid == 0) {
		// a session of its own without a controlling terminal: the pty is
		// just standard input
		setsid();
		signal(SIGHUP, SIG_IGN);
		dup2(slave, 0);
		dup2(slave, 1);
		dup2(slave, 2);
		close(master);
		close(slave);
		Console console;
		engine.console = &console;
		if(console.hasTerminal() == 0) _exit(10);
		long long deadline = Timer::getTime() + 10000000;
		while(con_test_int.get() != 7 && Timer::getTime() < deadline) {
			console.update();
			Timer::usleep(1000);
		}
		if(con_test_int.get() != 7) _exit(11);
		fputs("\nRAN\n", stdout);
		fflush(stdout);
		while(console.hasTerminal() && Timer::getTime() < deadline) {
			console.update();
			Timer::usleep(1000);
		}
		engine.console = nullptr;
		_exit(console.hasTerminal() ? 12 : 0);
	}
	close(slave);
	
	std::string seen;
	auto read_until = [&](const char *text) {
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while(seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
			struct pollfd p = { master, POLLIN, 0 };
			if(poll(&p, 1, 50) <= 0) continue;
			char buffer[256];
			ssize_t n = read(master, buffer, sizeof(buffer));
			if(n <= 0) break;
			seen.append(buffer, n);
		}
		return seen.find(text) != std::string::npos;
	};
	
	const char line[] = "con_test_int 7\n";
	ASSERT_EQ(write(master, line, sizeof(line) - 1), (ssize_t)(sizeof(line) - 1));
	EXPECT_TRUE(read_until("RAN")) << seen;
	close(master);
	
	int status = 0;
	for(int i = 0; i < 1500 && waitpid(pid, &status, WNOHANG) == 0; i++) usleep(10000);
	if(kill(pid, 0) == 0 && waitpid(pid, &status, WNOHANG) == 0) {
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
		FAIL() << "the console kept polling after the hang-up";
	}
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
	// the echo of the typed line went through the log
	EXPECT_NE(seen.find("Velmora~# con_test_int 7"), std::string::npos) << seen;
}

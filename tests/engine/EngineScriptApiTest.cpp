// The engine's own script API as scripts see it: the log, the engine's
// paths and messages, calls between scripts (and what may cross between
// interpreters), the window, the configuration, the memory counters and the
// APP_* constants.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "EngineFakes.h"
#include "base/Config.h"
#include "engine/scripts/EngineInterpreter.h"
#include "image/Image.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternFunction.h"

namespace {

/* A window that keeps the icon it was given.
 */
struct IconApp : public FakeApp {
	int setIcon(const unsigned char *rgba, int size) override {
		icon_size = size;
		first = (rgba) ? std::vector<unsigned char>(rgba, rgba + 4) : std::vector<unsigned char>();
		return 1;
	}
	int icon_size = 0;
	std::vector<unsigned char> first;
};

/* Scripts are written to a temporary directory; the log lands in the
 * fixture's console. Every registry entry a test sets is reset.
 */
class EngineScriptApiTest : public ConsoleFixture {
	protected:
		void SetUp() override {
			ConsoleFixture::SetUp();
			saved = Interpreter::get();
		}
		void TearDown() override {
			engine.interpreter = nullptr;
			engine.engine = nullptr;
			Interpreter::set(saved);
			ConsoleFixture::TearDown();
		}
		
		int load(EngineInterpreter &host, const std::string &source) {
			std::string path = dir.file(("script" + std::to_string(loads++) + ".c").c_str());
			{
				std::ofstream file(path, std::ios::binary);
				file << source;
			}
			return host.load(path.c_str(), nullptr);
		}
		
		// the value of a function, or "error: " and the first logged error line
		std::string run(EngineInterpreter &host, const char *function) {
			clear();
			Variable ret = host.getInterpreter()->runFunction(function);
			for(int i = 0; i < console->getNumLines(); i++) {
				if(console->getLineLevel(i) == Console::LEVEL_ERROR) {
					std::string line = console->getLine(i);
					return "error: " + line.substr(0, line.find('\n') + 1);
				}
			}
			return ret.getTypeInfo().get();
		}
		
		TempDir dir;
		int loads = 0;
		Interpreter *saved = nullptr;
};

} // namespace

/******************************************************************************\
*
* Registration
*
\******************************************************************************/

TEST_F(EngineScriptApiTest, EveryHostCarriesTheWholeApiBeforeTheExports) {
	// an export that reuses an engine function's name and count comes too late
	ExternFunctionBase *late = EngineInterpreter::addExternFunction("engine.getNumArgs", MakeExternFunction(+[]() { return 99; }));
	{
		EngineInterpreter host;
		Interpreter *in = host.getInterpreter();
		for(const char *library : { "log", "engine", "engine.system", "engine.world", "engine.editor", "engine.memory", "engine.filesystem" }) {
			EXPECT_EQ(in->is_extern_library(library), 1) << library;
		}
		for(int num = 0; num <= 4; num++) {
			EXPECT_NE(in->getExternFunction("engine.world.call", num + 1), nullptr) << num;
		}
		EXPECT_NE(output().find("Interpreter::addExternFunction(): \"engine.getNumArgs\" function with 0 arguments is already defined\n"), std::string::npos) << output();
		Engine detached;
		engine.engine = &detached;
		ASSERT_EQ(load(host, "int f() { return engine.getNumArgs(); }\n"), 1);
		EXPECT_EQ(run(host, "f"), "int: " + std::to_string(detached.getNumArgs()));
		engine.engine = nullptr;
	}
	EngineInterpreter::clearExterns();
	delete late;
}

/******************************************************************************\
*
* Log
*
\******************************************************************************/

TEST_F(EngineScriptApiTest, LogFunctionsFormatTheirArguments) {
	EngineInterpreter host;
	ASSERT_EQ(load(host,
		"void message() { log.message(\"value %d of %s\\n\", 42, \"two\"); }\n"
		"void warning() { log.warning(\"%5.2f%%\\n\", 1.5); }\n"
		"void error() { log.error(\"plain\\n\"); }\n"
		// the compiler checks literal formats: these are read at run time
		"string format_of(string f) { return f; }\n"
		"void mismatch() { log.message(format_of(\"%d and %d\\n\"), 1); }\n"
		"void extra() { log.message(format_of(\"none\\n\"), 1); }\n"
		"void wrong() { log.message(format_of(\"%d\\n\"), \"text\"); }\n"), 1);
	
	struct Case { const char *function; int level; const char *text; } cases[] = {
		{ "message", Console::LEVEL_MESSAGE, "value 42 of two\n" },
		{ "warning", Console::LEVEL_WARNING, " 1.50%\n" },
		{ "error", Console::LEVEL_ERROR, "plain\n" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.function);
		clear();
		host.getInterpreter()->runFunction(c.function);
		ASSERT_EQ(console->getNumLines(), 1) << output();
		EXPECT_EQ(console->getLineLevel(0), c.level);
		EXPECT_EQ(output(), c.text);
	}
	
	// a format that does not fit its values is a script error and logs nothing else
	EXPECT_EQ(run(host, "mismatch"), "error: InterpreterFormatFunction(): bad arguments for \"%d and %d\n");
	EXPECT_EQ(count(Console::LEVEL_MESSAGE), 0);
	EXPECT_EQ(run(host, "extra"), "error: InterpreterFormatFunction(): bad arguments for \"none\n");
	EXPECT_EQ(run(host, "wrong"), "error: Variable::getIntSafe(): can't convert string to int\n");
	EXPECT_EQ(host.getInterpreter()->getStack(), 0);
}

TEST_F(EngineScriptApiTest, LogFatalEndsTheProcess) {
	EXPECT_EXIT({
		EngineInterpreter host;
		load(host, "void f() { log.fatal(\"fatal %d\\n\", 3); }\n");
		host.getInterpreter()->runFunction("f");
	}, testing::ExitedWithCode(1), "fatal 3");
}

/******************************************************************************\
*
* Engine
*
\******************************************************************************/

TEST_F(EngineScriptApiTest, EngineFunctionsReachTheEngine) {
	Engine detached;
	detached.setAppPath("/tmp/velmora-app/");
	engine.engine = &detached;
	EngineInterpreter host;
	ASSERT_EQ(load(host,
		"int args() { return engine.getNumArgs(); }\n"
		"string app() { return engine.getAppPath(); }\n"
		"string message() { engine.message(\"shown %d\", 5); return engine.getMessage(); }\n"
		"string error() { engine.error(\"failed %s\", \"here\"); return engine.getError(); }\n"
		"string format_of(string f) { return f; }\n"
		"void badMessage() { engine.message(format_of(\"%s\")); }\n"
		"string arg(int n) { return engine.getArg(n); }\n"
		"string minus() { return engine.getArg(-1); }\n"
		"string past() { return engine.getArg(engine.getNumArgs()); }\n"), 1);
	
	EXPECT_EQ(run(host, "args"), "int: " + std::to_string(detached.getNumArgs()));
	EXPECT_EQ(run(host, "app"), "string: \"/tmp/velmora-app/\"");
	EXPECT_EQ(run(host, "message"), "string: \"shown 5\"");
	std::string error = run(host, "error");
	EXPECT_NE(error.find("failed here"), std::string::npos) << error;
	EXPECT_EQ(run(host, "badMessage"), "error: InterpreterFormatFunction(): bad arguments for \"%s\" string\n");
	
	// indexes from scripts are checked before the engine sees them
	EXPECT_EQ(run(host, "minus"), "error: engine_get_arg(): bad argument number -1\n");
	EXPECT_EQ(run(host, "past"), "error: engine_get_arg(): bad argument number " + std::to_string(detached.getNumArgs()) + "\n");
	for(int i = 0; i < detached.getNumArgs(); i++) {
		Variable ret = host.getInterpreter()->runFunction("arg", 1, "int", &i);
		EXPECT_EQ(std::string(ret.getTypeInfo().get()), std::string("string: \"") + detached.getArg(i) + "\"");
	}
	
	// without an engine the functions stop the script
	engine.engine = nullptr;
	EXPECT_EQ(run(host, "args"), "error: engine_get_num_args(): engine is not initialized\n");
	EXPECT_EQ(run(host, "minus"), "error: engine_get_arg(): engine is not initialized\n");
}

/******************************************************************************\
*
* Calls between scripts
*
\******************************************************************************/

namespace {

const char *const system_source =
	"class User { int v; User() { v = 7; } };\n"
	"Image icon = new Image();\n"
	"User user = new User();\n"
	"int counter = 12;\n"
	"int init() { icon.create2D(32, 16, IMAGE_FORMAT_RGBA8); return 1; }\n"
	"User make() { return new User(); }\n"
	"Image image() { return icon; }\n"
	"Image temp() { Image t = new Image(); t.create2D(4, 4, IMAGE_FORMAT_RGBA8); return t; }\n"
	"int width(Image i) { return i.getWidth(); }\n"
	"int sum(int a, int b, int c, int d) { return a * 1000 + b * 100 + c * 10 + d; }\n"
	"string kind(auto v) { return typeof(v); }\n"
	"Image none() { return nullImage(); }\n"
	"int self() { User u = engine.system.call(\"make\"); return u.v + engine.system.get(\"counter\"); }\n"
	"int selfGet() { User u = engine.system.get(\"user\"); return u.v; }\n";

const char *const other_source =
	"class Mine { int v; };\n"
	"int callUser() { engine.system.call(\"make\"); return 1; }\n"
	"int getUser() { engine.system.get(\"user\"); return 1; }\n"
	"int getImage() { Image i = engine.system.call(\"image\"); return i.getWidth() * 100 + i.getHeight(); }\n"
	"int passImage() { Image m = new Image(); m.create2D(8, 2, IMAGE_FORMAT_RGBA8); return engine.system.call(\"width\", m); }\n"
	"int passUser() { Mine m = new Mine(); return engine.system.call(\"width\", m); }\n"
	"int sum() { return engine.system.call(\"sum\", 1, 2, 3, 4); }\n"
	"string kind() { return engine.system.call(\"kind\", \"text\"); }\n"
	"int counter() { return engine.system.get(\"counter\"); }\n"
	"int temp() { Image t = engine.system.call(\"temp\"); return 1; }\n"
	"int missing() { return engine.system.call(\"nothing\"); }\n"
	"string none() { return typeof(engine.system.call(\"none\")); }\n";

// a native function that answers a null object
Image *null_image() { return nullptr; }

}

TEST_F(EngineScriptApiTest, TheSystemScriptCallsItself) {
	EngineInterpreter system;
	system.getInterpreter()->addExternFunction("nullImage", MakeExternFunction(null_image));
	engine.interpreter = &system;
	ASSERT_EQ(load(system, system_source), 1);
	ASSERT_EQ(system.runFunction("init", 1), 1);
	// a user-class instance stays inside its interpreter
	EXPECT_EQ(run(system, "self"), "int: 19");
	EXPECT_EQ(run(system, "selfGet"), "int: 7");
	EXPECT_EQ(system.getInterpreter()->getStack(), 0);
}

TEST_F(EngineScriptApiTest, WorldAndEditorCallsWithoutThemAreErrors) {
	EngineInterpreter host;
	ASSERT_EQ(load(host,
		"int world0() { return engine.world.call(\"f\"); }\n"
		"int world1() { return engine.world.call(\"f\", 1); }\n"
		"int world4() { return engine.world.call(\"f\", 1, 2, 3, 4); }\n"
		"int worldGet() { return engine.world.get(\"v\"); }\n"
		"int editor0() { return engine.editor.call(\"f\"); }\n"
		"int editor3() { return engine.editor.call(\"f\", 1, 2, 3); }\n"
		"int editorGet() { return engine.editor.get(\"v\"); }\n"
		"int system2() { return engine.system.call(\"f\", 1, 2); }\n"), 1);
	struct Case { const char *function; const char *error; } cases[] = {
		{ "world0", "world_call_0(): world is not loaded\n" },
		{ "world1", "world_call_1(): world is not loaded\n" },
		{ "world4", "world_call_4(): world is not loaded\n" },
		{ "worldGet", "world_get(): world is not loaded\n" },
		{ "editor0", "editor_call_0(): editor is not loaded\n" },
		{ "editor3", "editor_call_3(): editor is not loaded\n" },
		{ "editorGet", "editor_get(): editor is not loaded\n" },
		// no system script yet
		{ "system2", "system_call_2(): system is not loaded\n" },
	};
	for(const Case &c : cases) {
		EXPECT_EQ(run(host, c.function), std::string("error: ") + c.error) << c.function;
		EXPECT_EQ(host.getInterpreter()->getStack(), 0);
	}
}

TEST_F(EngineScriptApiTest, NativeObjectsCrossBetweenInterpretersAndUserClassesDoNot) {
	EngineInterpreter system;
	EngineInterpreter other;
	system.getInterpreter()->addExternFunction("nullImage", MakeExternFunction(null_image));
	engine.interpreter = &system;
	ASSERT_EQ(load(system, system_source), 1);
	ASSERT_EQ(system.runFunction("init", 1), 1);
	ASSERT_EQ(load(other, other_source), 1);
	
	struct Case { const char *function; const char *expected; } cases[] = {
		// results
		{ "getImage", "int: 3216" },
		{ "callUser", "error: \"system_call_0\"(): can't share user class between interpreters\n" },
		{ "getUser", "error: \"system_get\"(): can't share user class between interpreters\n" },
		{ "counter", "int: 12" },
		// arguments cross the same way
		{ "passImage", "int: 8" },
		{ "passUser", "error: \"system_call_1\"(): can't share user class between interpreters\n" },
		{ "sum", "int: 1234" },
		{ "kind", "string: \"string\"" },
		// an object that the other side drops with the result is gone, not dangling
		{ "temp", "int: 1" },
		// a null object keeps its class
		{ "none", "string: \"Image\"" },
		// the target logs its own error and the result is 0
		{ "missing", "error: Interpreter::runFunction(): can't find \"nothing\" function\n" },
	};
	for(const Case &c : cases) {
		EXPECT_EQ(run(other, c.function), c.expected) << c.function;
		EXPECT_EQ(other.getInterpreter()->getStack(), 0) << c.function;
		EXPECT_EQ(system.getInterpreter()->getStack(), 0) << c.function;
		EXPECT_EQ(Interpreter::get(), saved) << c.function;
	}
	
	// the system script still owns its image, and its objects are intact
	EXPECT_EQ(run(system, "self"), "int: 19");
	EXPECT_EQ(run(other, "getImage"), "int: 3216");
}

/******************************************************************************\
*
* Window
*
\******************************************************************************/

TEST_F(EngineScriptApiTest, SetIconTakesSquareRgba8Images) {
	IconApp app;
	EngineInterpreter host;
	ASSERT_EQ(load(host,
		"Image make(int w, int h, int format) { Image i = new Image(); i.create2D(w, h, format); return i; }\n"
		"int square() { Image i = make(32, 32, IMAGE_FORMAT_RGBA8); i.set2D(0, 0, vec4(1.0, 0.0, 0.0, 1.0)); return engine.app.setIcon(i); }\n"
		"int rgb() { return engine.app.setIcon(make(32, 32, IMAGE_FORMAT_RGB8)); }\n"
		"int wide() { return engine.app.setIcon(make(32, 16, IMAGE_FORMAT_RGBA8)); }\n"
		"int empty() { return engine.app.setIcon(new Image()); }\n"
		"int none() { return engine.app.setIcon(0); }\n"), 1);
	
	EXPECT_EQ(run(host, "square"), "int: 1");
	EXPECT_EQ(app.icon_size, 32);
	EXPECT_EQ(app.first, (std::vector<unsigned char>{ 255, 0, 0, 255 }));
	
	app.icon_size = 0;
	struct Case { const char *function; const char *error; } cases[] = {
		{ "rgb", "app_set_icon(): bad image format RGB8\n" },
		{ "wide", "app_set_icon(): bad image size 32x16\n" },
		{ "empty", "app_set_icon(): image is not loaded\n" },
		{ "none", "app_set_icon(): image is not loaded\n" },
	};
	for(const Case &c : cases) {
		EXPECT_EQ(run(host, c.function), std::string("error: ") + c.error) << c.function;
	}
	EXPECT_EQ(app.icon_size, 0);
}

TEST_F(EngineScriptApiTest, WindowFunctionsAndKeyChecks) {
	FakeApp app;
	app.width = 640;
	app.height = 480;
	app.keys[(int)'a'] = 1;
	app.keys[APP_KEY_F12] = 1;
	EngineInterpreter host;
	ASSERT_EQ(load(host,
		"int size() { return engine.app.getWidth() * 1000 + engine.app.getHeight(); }\n"
		"int keys() { return engine.app.getKeyState('a') * 100 + engine.app.clearKeyState(APP_KEY_F12) * 10 + engine.app.getKeyState(APP_KEY_F12); }\n"
		"string names() { return engine.app.getKeyName(APP_KEY_ESC) + \" \" + engine.app.getKeyName('q') + \" \" + engine.app.getMouseButtonName(APP_BUTTON_RIGHT); }\n"
		"string clipboard() { engine.app.setClipboard(\"copied\"); return engine.app.getClipboard(); }\n"
		"int fps() { engine.app.stopFps(); engine.app.startFps(); return 1; }\n"
		"int below() { return engine.app.getKeyState(-1); }\n"
		"int above() { return engine.app.clearKeyState(APP_NUM_KEYS); }\n"
		"string name() { return engine.app.getKeyName(1000); }\n"), 1);
	
	EXPECT_EQ(run(host, "size"), "int: 640480");
	EXPECT_EQ(run(host, "keys"), "int: 110");
	EXPECT_EQ(app.cleared, (std::vector<int>{ APP_KEY_F12 }));
	EXPECT_EQ(run(host, "names"), "string: \"ESC q RIGHT\"");
	EXPECT_EQ(run(host, "clipboard"), "string: \"copied\"");
	EXPECT_EQ(run(host, "fps"), "int: 1");
	EXPECT_EQ(app.isFps(), 1);
	
	EXPECT_EQ(run(host, "below"), "error: app_get_key_state(): bad key -1\n");
	EXPECT_EQ(run(host, "above"), "error: app_clear_key_state(): bad key 288\n");
	EXPECT_EQ(run(host, "name"), "error: app_get_key_name(): bad key 1000\n");
	EXPECT_EQ(app.cleared.size(), 1u);
}

TEST_F(EngineScriptApiTest, WithoutAWindowOrConfigurationTheirLibrariesAreMissing) {
	ASSERT_EQ(App::get(), nullptr);
	ASSERT_EQ(engine.config, nullptr);
	EngineInterpreter host;
	EXPECT_EQ(host.getInterpreter()->is_extern_library("engine.app"), 0);
	EXPECT_EQ(host.getInterpreter()->is_extern_library("engine.config"), 0);
	EXPECT_EQ(host.getInterpreter()->is_extern_library("engine.memory"), 1);
	clear();
	EXPECT_EQ(load(host, "int f() { return engine.app.getWidth(); }\n"), 0);
	EXPECT_GE(count(Console::LEVEL_ERROR), 1);
	// the constants are there all the same
	ASSERT_EQ(load(host, "int f() { return APP_KEY_ESC; }\n"), 1);
	EXPECT_EQ(run(host, "f"), "int: 256");
}

/******************************************************************************\
*
* Constants, configuration and memory
*
\******************************************************************************/

TEST_F(EngineScriptApiTest, AppConstants) {
	EngineInterpreter host;
	ASSERT_EQ(load(host,
		"string buttons() { return format(\"%d %d %d %d %d %d %d %d %d %d\", APP_BUTTON_LEFT, APP_BUTTON_MIDDLE, APP_BUTTON_RIGHT,\n"
		"	APP_BUTTON_UP, APP_BUTTON_DOWN, APP_BUTTON_DCLICK, APP_BUTTON_AUX_0, APP_BUTTON_AUX_1, APP_BUTTON_AUX_2, APP_BUTTON_AUX_3); }\n"
		"string keys() { return format(\"%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\", APP_KEY_ESC, APP_KEY_TAB, APP_KEY_BACKSPACE,\n"
		"	APP_KEY_RETURN, APP_KEY_DELETE, APP_KEY_INSERT, APP_KEY_HOME, APP_KEY_END, APP_KEY_PGUP, APP_KEY_PGDOWN, APP_KEY_LEFT, APP_KEY_RIGHT,\n"
		"	APP_KEY_UP, APP_KEY_DOWN, APP_KEY_SHIFT, APP_KEY_CTRL, APP_KEY_ALT, APP_KEY_SCROLL, APP_KEY_CAPS, APP_KEY_NUM); }\n"
		"string functions() { return format(\"%d %d %d %d %d %d %d %d %d %d %d %d %d\", APP_KEY_F1, APP_KEY_F2, APP_KEY_F3, APP_KEY_F4,\n"
		"	APP_KEY_F5, APP_KEY_F6, APP_KEY_F7, APP_KEY_F8, APP_KEY_F9, APP_KEY_F10, APP_KEY_F11, APP_KEY_F12, APP_NUM_KEYS); }\n"), 1);
	EXPECT_EQ(run(host, "buttons"), "string: \"1 2 4 8 16 32 64 128 256 512\"");
	EXPECT_EQ(run(host, "keys"), "string: \"256 257 258 259 260 261 262 263 264 265 266 267 268 269 270 271 272 273 274 275\"");
	EXPECT_EQ(run(host, "functions"), "string: \"276 277 278 279 280 281 282 283 284 285 286 287 288\"");
}

TEST_F(EngineScriptApiTest, ConfigurationItems) {
	std::string path = dir.file("config.cfg");
	Config config(path.c_str());
	engine.config = &config;
	// the console saves into the registry's configuration when it goes
	struct Reset { ~Reset() { engine.config = nullptr; } } reset;
	EngineInterpreter host;
	ASSERT_EQ(load(host,
		"int ints() { engine.config.setInt(\"count\", 12); return engine.config.getInt(\"count\"); }\n"
		"float floats() { engine.config.setFloat(\"scale\", 2.5); return engine.config.getFloat(\"scale\"); }\n"
		"string strings() { engine.config.setString(\"name\", \"velmora\"); return engine.config.getString(\"name\"); }\n"
		"int bools() { engine.config.setBool(\"flag\", 1); return engine.config.getBool(\"flag\"); }\n"
		"int removed() { int before = engine.config.isExist(\"count\"); engine.config.remove(\"count\"); return before * 10 + engine.config.isExist(\"count\"); }\n"
		"int missing() { return engine.config.getInt(\"nothing\"); }\n"), 1);
	EXPECT_EQ(run(host, "ints"), "int: 12");
	EXPECT_EQ(config.getInt("count"), 12);
	EXPECT_EQ(run(host, "floats"), "float: 2.5");
	EXPECT_EQ(run(host, "strings"), "string: \"velmora\"");
	EXPECT_EQ(run(host, "bools"), "int: 1");
	EXPECT_EQ(run(host, "removed"), "int: 10");
	// the configuration logs a missing item itself and answers 0
	std::string missing = run(host, "missing");
	EXPECT_EQ(missing.compare(0, 7, "error: "), 0) << missing;
	EXPECT_EQ(host.runFunction("missing", 0), 0);
}

TEST_F(EngineScriptApiTest, MemoryCounters) {
	EngineInterpreter host;
	ASSERT_EQ(load(host,
		"int counters() {\n"
		"	int usage = engine.memory.getMemoryUsage();\n"
		"	int count = engine.memory.getNumAllocations();\n"
		"	int frame = engine.memory.getNumFrameAllocations();\n"
		"	return (usage >= 0) + (count >= 0) * 10 + (frame >= 0) * 100;\n"
		"}\n"), 1);
	EXPECT_EQ(run(host, "counters"), "int: 111");
}

// "engine.controls" and the CONTROLS_* constants as scripts see them.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "players/ControlsApp.h"
#include "players/scripts/ControlsInterpreter.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/library/Builtins.h"

namespace {

// Runs small scripts against the control bindings and classes and compares what they return with
// text or numbers. Both fixtures put a new ControlsApp into the global engine registry and restore
// the saved registry afterwards. In the first, load() writes a script to a temporary directory and
// loads it, and run() calls one of its functions. The second builds a full script host, so that
// key and button presses raised from C++ can reach script callbacks. Several tests then read the
// C++ object directly to show that the script changed the engine's own controls.
class ControlsInterpreterTest : public testing::Test {
	protected:
		void SetUp() override {
			// The whole registry is copied, so one assignment in TearDown() restores it after the
			// ControlsApp made here is deleted.
			saved_engine = engine;
			saved = Interpreter::get();
			engine.controls = new ControlsApp();
			// mkdtemp() writes the final name over the X characters, so the path has to be a
			// writable array and not a string literal.
			char path[] = "/tmp/velmora-controlsscript-XXXXXX";
			ASSERT_NE(mkdtemp(path),nullptr);
			dir = std::string(path) + "/";
			interpreter.reset(new Interpreter());
			// A known "format" function is taken to mean that the built-in library is already
			// registered, which keeps it from being added twice.
			if(interpreter->is_extern_function("format") == 0) InterpreterInitLibrary(interpreter.get());
			interpreter->addExternLibrary("engine");
			ControlsInterpreter::init(interpreter.get());
		}
		void TearDown() override {
			// The interpreter goes first, while the controls its scripts may refer to still exist.
			interpreter.reset();
			delete engine.controls;
			engine = saved_engine;
			Interpreter::set(saved);
			std::string command = "rm -rf '" + dir + "'";
			(void)system(command.c_str());
		}
		int load(const std::string &source) {
			std::string path = dir + "main.cpp";
			// The stream is a temporary that closes at the end of this statement, so the file is
			// complete before it is loaded.
			std::ofstream(path) << source;
			testing::internal::CaptureStderr();
			int ok = interpreter->load(path.c_str(),nullptr);
			std::string log = testing::internal::GetCapturedStderr();
			EXPECT_EQ(ok,1) << log;
			return ok;
		}
		std::string run(const char *function) {
			testing::internal::CaptureStderr();
			Variable ret = interpreter->runFunction(function);
			std::string log = testing::internal::GetCapturedStderr();
			// Anything logged replaces the result, so an unexpected message fails the comparison
			// and appears in its output.
			if(log.size()) return "log: " + log;
			// The text holds the type as well as the value, as in "int: 0", so a result of the
			// wrong type fails too.
			return ret.getTypeInfo().get();
		}
		EngineRegistry saved_engine;
		Interpreter *saved;
		std::unique_ptr<Interpreter> interpreter;
		std::string dir;
};

} // namespace

TEST_F(ControlsInterpreterTest,BindingsAndSettings) {
	ASSERT_EQ(load(
		"string bind() {\n"
		"	engine.controls.setStateKey(CONTROLS_STATE_MOVE_RIGHT,267);\n"
		"	engine.controls.setStateButton(5,4);\n"
		"	return engine.controls.getStateName(CONTROLS_STATE_MOVE_RIGHT) + \"|\" + engine.controls.getStateName(5) + \"|\" + engine.controls.getStateName(6);\n"
		"}\n"
		"float settings() { engine.controls.setAlwaysRun(1); engine.controls.setMouseSensitivity(2.5); return engine.controls.getMouseSensitivity() + engine.controls.getState(CONTROLS_STATE_RUN) * 10; }\n"
		"int outside() {\n"
		"	engine.controls.setState(32,5); engine.controls.setState(-1,5); engine.controls.setStateKey(99,1);\n"
		"	engine.controls.getStateEvent(-1);\n"
		"	return engine.controls.getState(32) + engine.controls.clearState(-1) + engine.controls.getStateKey(99) + engine.controls.isStateEvent() + (engine.controls.getMouseDX() != 0.0);\n"
		"}\n"
		"int constants() { return CONTROLS_NUM_STATES * 100 + CONTROLS_STATE_AUX_F + CONTROLS_JOYSTICK * 1000; }\n"),1);
	// State 3 has a key, state 5 a button and state 6 neither, which gives the three forms of the
	// name.
	EXPECT_EQ(run("bind"),"string: \"key RIGHT|button RIGHT|empty\"");
	EXPECT_EQ(engine.controls->getStateKey(3),267);
	// Always-run makes the run state read 1 with no key held: 2.5 + 1 * 10 = 12.5.
	EXPECT_EQ(run("settings"),"float: 12.5");
	// States 32, -1 and 99 are outside the range; writes to them are dropped and reads give 0, so
	// the sum stays 0.
	EXPECT_EQ(run("outside"),"int: 0");
	// 32 states * 100, plus 31 for the last state, plus 3 * 1000 for the joystick type make 6231.
	EXPECT_EQ(run("constants"),"int: 6231");
}

#include "engine/scripts/EngineInterpreter.h"
#include "engine/App.h"

namespace {

// A script host of its own, so the callbacks have a context to run in.
class ControlsCallbackTest : public testing::Test {
	protected:
		void SetUp() override {
			saved_engine = engine;
			engine.controls = new ControlsApp();
			char path[] = "/tmp/velmora-controlscallback-XXXXXX";
			ASSERT_NE(mkdtemp(path),nullptr);
			dir = std::string(path) + "/";
		}
		void TearDown() override {
			delete engine.controls;
			engine = saved_engine;
			std::string command = "rm -rf '" + dir + "'";
			(void)system(command.c_str());
		}
		// The caller owns the returned host and has to delete it.
		EngineInterpreter *host(const std::string &source) {
			std::string path = dir + "main.cpp";
			std::ofstream(path) << source;
			EngineInterpreter *h = new EngineInterpreter();
			testing::internal::CaptureStderr();
			int ok = h->load(path.c_str(),nullptr);
			std::string log = testing::internal::GetCapturedStderr();
			EXPECT_EQ(ok,1) << log;
			return h;
		}
		EngineRegistry saved_engine;
		std::string dir;
};

} // namespace

TEST_F(ControlsCallbackTest,AnIntResultSwallowsAndAnEmptyNameSwitchesOff) {
	EngineInterpreter *h = host(
		"int seen = 0;\n"
		"int init() { engine.controls.setKeyPressCallback(\"press\"); engine.controls.setButtonPressCallback(\"real\"); return 1; }\n"
		"int press(int key) { seen = key; return key == 'x'; }\n"
		"float real(int button) { return 1.0; }\n"
		"int off() { engine.controls.setKeyPressCallback(\"\"); return 1; }\n"
		"int getSeen() { return seen; }\n");
	// The callbacks are set from inside the script, which ties them to this host.
	ASSERT_EQ(h->runFunction("init",0),1);
	engine.controls->setStateKey(0,'x');
	engine.controls->setStateButton(12,APP_BUTTON_LEFT);
	// press() returns 1 for 'x' alone, and seen, read next, proves that the script function really
	// ran.
	EXPECT_EQ(ControlsInterpreter::key_press('x'),1);
	EXPECT_EQ(h->runFunction("getSeen",0),'x');
	EXPECT_EQ(ControlsInterpreter::key_press('y'),0);
	// a float result never swallows
	EXPECT_EQ(ControlsInterpreter::button_press(APP_BUTTON_LEFT),0);
	// The callback did not swallow the button, so the press given to the controls reaches its
	// bound state, 12.
	EXPECT_EQ(engine.controls->buttonPress(APP_BUTTON_LEFT),1);
	EXPECT_EQ(engine.controls->getState(12),1);
	ASSERT_EQ(h->runFunction("off",0),1);
	// The same key gave 1 before, so 0 here means the callback is no longer called.
	EXPECT_EQ(ControlsInterpreter::key_press('x'),0);
	// the host's callbacks end with it
	delete h;
	// The script switched off only the key callback; the button one was still set when its host
	// was deleted.
	EXPECT_EQ(ControlsInterpreter::button_press(APP_BUTTON_LEFT),0);
}

TEST_F(ControlsInterpreterTest,ScriptObjects) {
	ASSERT_EQ(load(
		"int dummy() {\n"
		"	ControlsDummy d = new ControlsDummy();\n"
		"	d.setState(CONTROLS_STATE_JUMP,4); d.setState(32,9); d.setState(-1,9);\n"
		"	d.setMouseDX(1.5);\n"
		"	int r = d.getState(CONTROLS_STATE_JUMP) * 100 + d.getState(32) + d.clearState(-1) + d.getType() * 10 + (d.getMouseDX() == 1.5) * 1000;\n"
		"	delete d;\n"
		"	return r;\n"
		"}\n"
		"string app() { Controls c = engine.getControls(); return c.getTypeName(); }\n"
		"int appState() { Controls c = engine.getControls(); c.setState(99,1); return c.getType() + c.getState(99) + (c.getMouseDX() != 0.0); }\n"),1);
	// 4 * 100 for the jump state, 1 * 10 for the dummy's type and 1000 for the matching mouse
	// value make 1410. States 32 and -1 add nothing.
	EXPECT_EQ(run("dummy"),"int: 1410");
	// The handle is declared as the base class, yet the type name is that of the object behind it.
	EXPECT_EQ(run("app"),"string: \"ControlsApp\"");
	EXPECT_EQ(run("appState"),"int: 0");
}

TEST_F(ControlsInterpreterTest,ApplicationControlsClass) {
	// Bound from C++ before the script runs, so the script has to find this key through its own
	// handle.
	engine.controls->setStateKey(3,267);
	ASSERT_EQ(load(
		"string app() {\n"
		"	ControlsApp a = engine.getControls();\n"
		"	a.setAlwaysRun(1); a.setMouseSensitivity(2.5); a.setMouseInverse(1); a.setMouseEnabled(0);\n"
		"	a.setState(32,1);\n"
		"	return a.getTypeName() + \"|\" + a.getAlwaysRun() + a.getMouseInverse() + a.isMouseEnabled() + \"|\" + a.getMouseSensitivity()\n"
		"		+ \"|\" + a.isStateKey(267) + a.getStateKey(3) + a.getStateButton(99) + \"|\" + a.getStateName(3) + \"|\" + a.getStateName(32) + \"|\" + a.isStateEvent() + a.getState(32);\n"
		"}\n"),1);
	// In order: always-run and inverse on with the mouse disabled (110), the sensitivity, then
	// state 3 found for key 267, that key and 0 for button state 99 (12670). The rest are the
	// names of states 3 and 32, no pending event and 0 for state 32.
	EXPECT_EQ(run("app"),"string: \"ControlsApp|110|2.5|12670|key RIGHT|empty|00\"");
	EXPECT_EQ(engine.controls->getAlwaysRun(),1);
	EXPECT_FLOAT_EQ(engine.controls->getMouseSensitivity(),2.5f);
}

TEST_F(ControlsInterpreterTest,PadAndJoystickObjects) {
	ASSERT_EQ(load(
		"string pad() {\n"
		"	ControlsXPad360 p = new ControlsXPad360(0);\n"
		"	p.setStateButton(CONTROLS_STATE_FIRE,CONTROLS_XPAD360_BUTTON_A);\n"
		"	string s = p.getStateName(CONTROLS_STATE_FIRE) + \"|\" + p.getStateName(40) + \"|\" + p.getButton(-1) + p.getButton(32) + p.getTypeName();\n"
		"	delete p;\n"
		"	return s;\n"
		"}\n"
		"string stick() {\n"
		"	ControlsJoystick j = new ControlsJoystick(7);\n"
		"	j.updateEvents();\n"
		"	string s = \"\" + j.isAvailable() + j.getAxis(3) + j.getAxisName(-1) + j.getStateButton(99) + j.getStateName(-1) + j.getButton(-5);\n"
		"	delete j;\n"
		"	return s;\n"
		"}\n"),1);
	// The two zeros are buttons -1 and 32, both out of range.
	EXPECT_EQ(run("pad"),"string: \"button a|empty|00ControlsXPad360\"");
	// This expects no joystick at index 7: not available, axis 0, an empty axis name, -1 for the
	// button of state 99, "empty" for state -1 and 0 for button -5.
	EXPECT_EQ(run("stick"),"string: \"00-1empty0\"");
}

// class ids follow registration, and compiled caches and saved states carry
// them: the base first, then the application controls, the dummy, the pad
// and the joystick
TEST_F(ControlsInterpreterTest,ClassesInOrder) {
	const char *names[] = { "Controls", "ControlsApp", "ControlsDummy", "ControlsXPad360", "ControlsJoystick" };
	// -1 is also the id of a class that was not found, so the first class may have any id from 0
	// up.
	int previous = -1;
	for(const char *name : names) {
		int id = interpreter->findExternClass(name);
		ASSERT_NE(id,-1) << name;
		EXPECT_GT(id,previous) << name << " is registered out of order";
		previous = id;
	}
}

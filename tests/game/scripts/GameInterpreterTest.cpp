// "engine.game", "engine.properties", the PROPERTY_* constants and the
// script class "Property" as scripts see them.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>

#include "common/PropertyLibrary.h"
#include "engine/Engine.h"
#include "game/Game.h"
#include "game/scripts/GameInterpreter.h"
#include "game/Property.h"
#include "game/PropertyManager.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/library/Builtins.h"

namespace {

// Runs small scripts through an Interpreter and compares what they return or print with expected
// text, so the engine.game and engine.properties bindings are tested from the script side. Every
// test gets a new Game and PropertyManager in the global engine, loads one source holding several
// script functions, then calls them by name. A result comes back as one string, either type and
// value or the captured stderr. The global engine and the current interpreter are saved in SetUp
// and put back in TearDown, so the two must stay paired.
class GameInterpreterTest : public testing::Test {
	protected:
		void SetUp() override {
			saved_engine = engine;
			saved = Interpreter::get();
			engine.game = new Game();
			engine.property_manager = new PropertyManager();
			// mkdtemp replaces the six X characters in place, so this has to be a writable array
			// and not a pointer to a literal.
			char path[] = "/tmp/velmora-gamescript-XXXXXX";
			ASSERT_NE(mkdtemp(path),nullptr);
			dir = std::string(path) + "/";
			interpreter.reset(new Interpreter());
			// The builtins are registered only when "format" is not yet known as an extern
			// function, which keeps them from being registered twice.
			if(interpreter->is_extern_function("format") == 0) InterpreterInitLibrary(interpreter.get());
			interpreter->addExternLibrary("engine");
			GameInterpreter::init(interpreter.get());
			// "kid" declares nothing of its own, so whatever the scripts read through it has to
			// come from "base".
			ASSERT_EQ(loadPropertyLibrary(
				"<?xml version=\"1.0\"?>\n<properties version=\"1.00\">\n"
				"<property name=\"base\"><state name=\"s\" type=\"switch\" items=\"a,b\">1</state>"
				"<parameter name=\"friction\" type=\"float\">0.7</parameter>"
				"<parameter name=\"c\" type=\"color\">1 0 0 1</parameter></property>\n"
				"<property name=\"kid\" parent=\"base\"/>\n</properties>\n"),1);
		}
		void TearDown() override {
			// The interpreter goes first, while the engine objects it was set up with still exist;
			// restoring the engine then overwrites the two deleted pointers.
			interpreter.reset();
			delete engine.property_manager;
			delete engine.game;
			engine = saved_engine;
			Interpreter::set(saved);
			std::string command = "rm -rf '" + dir + "'";
			(void)system(command.c_str());
		}
		int load(const std::string &source) {
			std::string path = dir + "main.cpp";
			// The stream is a temporary that closes at the end of this statement, so the file is
			// complete before the interpreter opens it.
			std::ofstream(path) << source;
			testing::internal::CaptureStderr();
			int ok = interpreter->load(path.c_str(),nullptr);
			std::string log = testing::internal::GetCapturedStderr();
			EXPECT_EQ(ok,1) << log;
			return ok;
		}
		// Any stderr output takes precedence over the return value, so a value check that fails
		// because of a script error shows the error text.
		std::string run(const char *function) {
			testing::internal::CaptureStderr();
			Variable ret = interpreter->runFunction(function);
			std::string log = testing::internal::GetCapturedStderr();
			if(log.size()) return "log: " + log;
			return ret.getTypeInfo().get();
		}
		EngineRegistry saved_engine;
		Interpreter *saved;
		std::unique_ptr<Interpreter> interpreter;
		std::string dir;
};

} // namespace

/*
 */
TEST_F(GameInterpreterTest,RandomByArgumentType) {
	ASSERT_EQ(load(
		"int seeded() { engine.game.setSeed(0); return engine.game.getRandom(0,10) * 100000 + engine.game.getSeed(); }\n"
		"float real() { engine.game.setSeed(0); return engine.game.getRandom(0.0,1) * 8388608.0; }\n"
		"int vec() {\n"
		"	engine.game.setSeed(3); vec3 v = engine.game.getRandom(vec3(0,0,0),vec3(1,2,3));\n"
		"	engine.game.setSeed(3); float z = engine.game.getRandom(0.0,3.0);\n"
		"	return v.z == z;\n"
		"}\n"
		"int quad() { engine.game.setSeed(3); vec4 v = engine.game.getRandom(vec4(0,0,0,0),vec4(1,1,1,1)); return engine.game.getSeed() != 3; }\n"
		"int text() { engine.game.getRandom(\"a\",\"b\"); return 0; }\n"
		"float scale() { engine.game.setScale(20); return engine.game.getScale(); }\n"
		"float noise() { return engine.game.getNoise(0.5,4.0,2.0) - engine.game.getNoise(vec3(0.5,0,0),vec3(4,4,4),2.0) * 0.0; }\n"
		"int badNoise() { engine.game.getNoise(1,4,2.0); return 0; }\n"),1);
	// From seed 0 the draw is 5 and the seed moves on to 12345: 5 * 100000 + 12345 = 512345.
	EXPECT_EQ(run("seeded"),"int: 512345");
	// The draw is 12345 / 8388608, so the multiplication in the script gives back the whole
	// number.
	EXPECT_EQ(run("real"),"float: 12345");
	// The z component equals the first scalar draw after the same seed, so changing the order in
	// which components are drawn breaks this.
	EXPECT_EQ(run("vec"),"int: 1");
	EXPECT_EQ(run("quad"),"int: 1");
	EXPECT_NE(run("text").find("game_get_random(): unknown type of argument (string)"),std::string::npos);
	EXPECT_EQ(run("scale"),"float: 16");
	EXPECT_NE(run("badNoise").find("game_get_noise(): unknown type of argument (int)"),std::string::npos);
	// The vector form is multiplied by 0.0: it only has to run without an error, and the noise
	// value itself is not compared.
	EXPECT_EQ(run("noise").find("log:"),std::string::npos);
}

TEST_F(GameInterpreterTest,PropertiesFromScripts) {
	ASSERT_EQ(load(
		"float friction() { Property p = engine.properties.findProperty(\"kid\"); return p.getParameterFloat(p.findParameter(\"friction\")); }\n"
		"int constants() { Property p = engine.properties.findProperty(\"kid\");\n"
		"	return (p.getParameterType(p.findParameter(\"c\")) == PROPERTY_PARAMETER_COLOR) + (p.getStateType(0) == PROPERTY_STATE_SWITCH) * 10; }\n"
		"string parent() { Property p = engine.properties.findProperty(\"kid\"); Property q = p.getParent(); return q.getName(); }\n"
		"int libraries() { return engine.properties.getNumLibraries() * 10 + engine.properties.getNumProperties(0); }\n"
		"int own() { Property p = engine.properties.getProperty(0,1); p.setState(0,0); Property b = engine.properties.findProperty(\"base\"); return p.getState(0) * 10 + b.getState(0); }\n"
		"string item() { Property p = engine.properties.findProperty(\"kid\"); return p.getStateSwitchItem(0,1); }\n"
		"int badState() { Property p = engine.properties.findProperty(\"kid\"); p.getState(5); return 0; }\n"
		"int badItem() { Property p = engine.properties.findProperty(\"kid\"); p.getStateSwitchItem(0,2); return 0; }\n"
		"int badLibrary() { engine.properties.getPropertyName(3,0); return 0; }\n"
		"int badProperty() { engine.properties.getProperty(0,-1); return 0; }\n"
		"int inherit() { return engine.properties.inheritProperty(\"kid\",0,\"grand\") + engine.properties.isProperty(\"grand\") * 10; }\n"),1);
	EXPECT_EQ(run("friction"),"float: 0.7");
	// The color match counts 1 and the switch match 10, so 11 means that both constants agree.
	EXPECT_EQ(run("constants"),"int: 11");
	EXPECT_EQ(run("parent"),"string: \"base\"");
	EXPECT_EQ(run("libraries"),"int: 12");
	// Index 1 is "kid". Its state becomes 0 while "base" keeps 1, so 0 * 10 + 1 = 1.
	EXPECT_EQ(run("own"),"int: 1");
	EXPECT_EQ(run("item"),"string: \"b\"");
	EXPECT_NE(run("badState").find("Property::getState(): bad state number 5"),std::string::npos);
	// The items "a" and "b" are numbers 0 and 1, which makes 2 the first bad one.
	EXPECT_NE(run("badItem").find("Property::getStateSwitchItem(): bad item number 2"),std::string::npos);
	EXPECT_NE(run("badLibrary").find("properties_get_property_name(): bad library number 3"),std::string::npos);
	EXPECT_NE(run("badProperty").find("properties_get_property(): bad property number -1"),std::string::npos);
	// This adds a property, so it runs after the counts above were read; 1 + 1 * 10 = 11.
	EXPECT_EQ(run("inherit"),"int: 11");
}

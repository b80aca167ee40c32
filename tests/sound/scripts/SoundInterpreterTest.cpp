// "engine.sound" and the script classes AmbientSource, SoundSource and
// SoundReverb as scripts see them, and their objects in saved script states.

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>

#include "sound/SoundNodesUtil.h"
#include "common/LogCapture.h"

#include "base/Buffer.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternClass.h"
#include "script/library/Builtins.h"
#include "sound/AmbientSource.h"
#include "sound/scripts/SoundInterpreter.h"
#include "sound/SoundSource.h"
#include "world/scripts/WorldInterpreter.h"

using namespace soundnodes;

namespace {

// Runs script source against the sound binding and hands results back as text. load() writes the
// source into a per-test temporary directory and loads it into an interpreter from make(); run()
// then calls a script function by name and returns its typed value, or whatever it logged. The
// tests compare those strings with exact values, look for refusals in the log, or move a whole
// script state from the first interpreter to the second. The process-wide interpreter pointer is
// saved in SetUp() and put back in TearDown().
class SoundInterpreterTest : public SoundNodesFixture {
	protected:
		void SetUp() override {
			SoundNodesFixture::SetUp();
			saved_interpreter = Interpreter::get();
			char path[] = "/tmp/velmora-soundscript-XXXXXX";
			// mkdtemp() replaces the X characters in place, so path has to be a writable array and
			// is read only after the call.
			ASSERT_NE(mkdtemp(path), nullptr);
			dir = std::string(path) + "/";
		}
		void TearDown() override {
			// Both interpreters are destroyed before the saved pointer returns and before the base
			// fixture shuts down.
			second.reset();
			first.reset();
			Interpreter::set(saved_interpreter);
			std::string command = "rm -rf '" + dir + "'";
			(void)system(command.c_str());
			SoundNodesFixture::TearDown();
		}
		std::unique_ptr<Interpreter> make() {
			std::unique_ptr<Interpreter> interpreter(new Interpreter());
			// Looking up one library function decides whether the built-ins still need
			// registering, so make() can be called more than once.
			if(interpreter->is_extern_function("format") == 0) InterpreterInitLibrary(interpreter.get());
			interpreter->addExternLibrary("engine");
			// the world's binding comes first: it registers Node
			WorldInterpreter::init(interpreter.get());
			SoundInterpreter::init(interpreter.get());
			return interpreter;
		}
		int load(const std::string &source) {
			first = make();
			std::string path = dir + "main.cpp";
			// The unnamed stream is closed at the end of this statement, so the source is fully on
			// disk before load() reads it.
			std::ofstream(path) << source;
			testing::internal::CaptureStderr();
			int ok = first->load(path.c_str(), nullptr);
			std::string log = testing::internal::GetCapturedStderr();
			// A fatal assertion cannot be used in a function that returns a value; callers wrap
			// load() in ASSERT_EQ to stop there.
			EXPECT_EQ(ok, 1) << log;
			return ok;
		}
		std::string run(Interpreter *interpreter, const char *function) {
			testing::internal::CaptureStderr();
			Variable ret = interpreter->runFunction(function);
			std::string log = testing::internal::GetCapturedStderr();
			// Any stderr output replaces the value, so an unexpected warning also fails a
			// comparison with a plain result.
			if(log.size()) return "log: " + log;
			return ret.getTypeInfo().get();
		}
		std::string run(const char *function) { return run(first.get(), function); }
		Interpreter *saved_interpreter = nullptr;
		std::unique_ptr<Interpreter> first;
		std::unique_ptr<Interpreter> second;
		// Ends in a slash, so file names are appended directly.
		std::string dir;
};

} // namespace

TEST_F(SoundInterpreterTest, LibraryCallsTheSoundRoot) {
	ASSERT_EQ(load(
		"float scale() { engine.sound.setScale(3); return engine.sound.getScale(); }\n"
		"float settings() {\n"
		"	engine.sound.setEnabled(0); engine.sound.setVolume(0.5); engine.sound.setDoppler(2); engine.sound.setVelocity(300); engine.sound.setAdaptation(0);\n"
		"	return engine.sound.isEnabled() + engine.sound.getVolume() + engine.sound.getDoppler() + engine.sound.getVelocity() + engine.sound.getAdaptation() * 1000000;\n"
		"}\n"
		"int save() { return engine.sound.saveSettings(\"s.xml\") + engine.sound.loadSettings(\"s.xml\"); }\n"), 1);
	// The script sets 3 and reads back 2, the upper limit.
	EXPECT_EQ(run("scale"), "float: 2");
	// 0 + 0.5 + 2 + 300 gives 302.5; the last 1 is an adaptation of 0 raised to 1e-6, times
	// 1000000.
	EXPECT_EQ(run("settings"), "float: 303.5");
	EXPECT_EQ(sound()->isEnabled(), 0);
	// before a world both refuse; the run's log shows it
	std::string log = run("save");
	EXPECT_NE(log.find("Sound::saveSettings(): world is not loaded\n"), std::string::npos) << log;
	EXPECT_NE(log.find("Sound::loadSettings(): world is not loaded\n"), std::string::npos) << log;
}

TEST_F(SoundInterpreterTest, ClassesReachTheirObjects) {
	ASSERT_EQ(load(
		"string ambient() {\n"
		"	AmbientSource a = new AmbientSource(\"two.wav\");\n"
		"	a.setLoop(1); a.setTime(5.0);\n"
		"	string ret = format(\"%g %g %s\",a.getLength(),a.getTime(),a.getSampleName());\n"
		"	AmbientSource m = new AmbientSource(\"missing.wav\",1);\n"
		"	m.setLoop(1); m.setTime(5.0);\n"
		"	ret += format(\" %g %g %d\",m.getLength(),m.getTime(),m.isStopped());\n"
		"	m.play(); ret += format(\" %d\",m.isPlaying());\n"
		"	delete a; delete m;\n"
		"	return ret;\n"
		"}\n"
		"string source() {\n"
		"	SoundSource s = new SoundSource(\"five.wav\");\n"
		"	s.setConeInnerAngle(90); s.setConeOuterAngle(60);\n"
		"	s.setWorldPosition(vec3(1,2,3));\n"
		"	vec3 p = s.getWorldPosition();\n"
		"	s.setMaxDistance(4);\n"
		"	SoundSource c = s.clone();\n"
		"	class_append(c);\n"
		"	string ret = format(\"%g %g %g %g %g %g %d %g\",s.getConeInnerAngle(),s.getConeOuterAngle(),p.x,p.y,p.z,c.getMaxDistance(),c.getType(),s.getLength());\n"
		"	delete c; delete s;\n"
		"	return ret;\n"
		"}\n"
		"string reverb() {\n"
		"	SoundReverb r = new SoundReverb(vec3(10,10,10));\n"
		"	r.setAirAbsorption(0.5); r.setThreshold(vec3(1,2,3));\n"
		"	vec3 t = r.getThreshold();\n"
		"	vec3 size = r.getSize();\n"
		"	string ret = format(\"%g %g %g %g\",r.getAirAbsorption(),size.x,t.z,r.getLateReverbDelay());\n"
		"	delete r;\n"
		"	return ret;\n"
		"}\n"), 1);
	// Time 5 in a looped 2 second sample wraps to 1. The missing sample has length and time 0, yet
	// still reports playing after play().
	EXPECT_EQ(run("ambient"), "string: \"2 1 two.wav 0 0 1 1\"");
	// The inner angle of 90 comes back as the outer 60, and the clone carries the maximum distance
	// of 4 set before cloning.
	EXPECT_EQ(run("source"), "string: \"60 60 1 2 3 4 12 5\"");
	EXPECT_EQ(run("reverb"), "string: \"0.892 10 3 0.011\"");
	// The scripts delete each node they create, the clone included.
	EXPECT_EQ(Node::getNumInstances(), 0);
}

TEST_F(SoundInterpreterTest, ScriptObjectsComeBackWithTheScriptState) {
	ASSERT_EQ(load(
		"AmbientSource a = new AmbientSource(\"ten.wav\");\n"
		"SoundSource s = new SoundSource(\"five.wav\",1);\n"
		"SoundReverb r = new SoundReverb(vec3(3,4,5));\n"
		"int setup() { a.setGain(0.25); a.play(); s.setMaxDistance(7); s.setLoop(1); r.setDecayTime(2); return 1; }\n"
		"string probe() { vec3 size = r.getSize(); return format(\"%g %g %d %g %d %d %g %g\",a.getTime(),a.getGain(),a.isPlaying(),s.getMaxDistance(),s.getLoop(),s.getOcclusion(),size.y,r.getDecayTime()); }\n"), 1);
	EXPECT_EQ(run("setup"), "int: 1");
	step(1.2f);
	std::string before = run("probe");
	// Checks that playback really advanced, so the later comparison covers a time other than zero.
	EXPECT_EQ(before.substr(0, 13), "string: \"1.2 ");
	Buffer buffer;
	testing::internal::CaptureStderr();
	int saved = first->saveState(buffer);
	std::string log = testing::internal::GetCapturedStderr();
	ASSERT_EQ(saved, 1) << log;
	
	// No source is loaded here: probe() and the script's globals must come from the buffer.
	second = make();
	// Saving leaves the position after the written data, so reading has to start again from 0.
	buffer.seekSet(0);
	testing::internal::CaptureStderr();
	int restored = second->restoreState(buffer);
	log = testing::internal::GetCapturedStderr();
	ASSERT_EQ(restored, 1) << log;
	EXPECT_EQ(run(second.get(), "probe"), before);
}

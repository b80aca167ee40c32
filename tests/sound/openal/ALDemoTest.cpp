// The demo heard: the launcher on the sound library's wave writer loads the
// demo world with a system script of the test's, which puts the listener
// (the world's fixed camera) at one place, lets the world's sounds play a
// few seconds and quits. The recording is measured at the lamp hum's 110 Hz
// against the wind's broad noise beside it.

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "../../launcher/LauncherRun.h"
#include "sound/WaveRecording.h"

using namespace launcher_run;

namespace {

// the hum's pitch, and the wind's noise beside it where the hum has nothing
const double HUM = 110.0;
const double BESIDE[4] = { 90.0, 100.0, 120.0, 130.0 };

class ALDemoTest : public LauncherFixture {
	protected:
		// the demo's data, the system script the test's
		void layout(const std::string &script) {
			std::string source = std::string(VELMORA_TEST_SOURCE_DIR) + "/data/";
			make_root("/tmp/velmora-aldemo-XXXXXX", script);
			for(const char *folder : { "gui", "materials", "properties", "shaders", "textures" }) {
				ASSERT_EQ(symlink((source + "core/" + folder).c_str(), (data + "core/" + folder).c_str()), 0) << folder;
			}
			ASSERT_EQ(symlink((source + "demo").c_str(), (data + "demo").c_str()), 0);
			write_file(root + "/alsoft.conf", wave_recording::config(root + "/out.wav"));
			environment = { { "ALSOFT_DRIVERS", "wave" }, { "ALSOFT_CONF", root + "/alsoft.conf" } };
		}
		
		// the demo world heard from the eye, looking at the lamp, for the
		// seconds of real time after the load
		wave_recording::Recording listen(const char *eye, float seconds) {
			char script[2048];
			snprintf(script, sizeof(script),
				"float time;\n"
				"int placed;\n"
				"int init() {\n"
				"	engine.materials.load(\"core/materials/render.mat\");\n"
				"	engine.materials.load(\"core/materials/default.mat\");\n"
				"	engine.app.setUpdate(1);\n"
				"	engine.console.run(\"world_load demo/demo\");\n"
				"	return 1;\n"
				"}\n"
				"void demo_world_loaded() { }\n"
				"int update() {\n"
				"	if(engine.world.isLoaded() == 0) return 1;\n"
				"	if(placed == 0) {\n"
				"		Node camera = engine.editor.getNodeByName(\"camera\");\n"
				"		camera.setWorldTransform(setTo(vec3(%s),vec3(-2.5,-2.0,0.87),vec3(0.0,0.0,1.0)));\n"
				"		placed = 1;\n"
				"		log.message(\"Demo sound: listening\\n\");\n"
				"	}\n"
				"	time += engine.app.getFTime();\n"
				"	if(time > %g) engine.console.run(\"quit\");\n"
				"	return 1;\n"
				"}\n"
				"int shutdown() { return 1; }\n", eye, seconds);
			layout(script);
			int status = finish(start({}, nullptr, "openal"));
			std::string text = out() + err() + log();
			EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
			EXPECT_NE(text.find("Demo sound: listening"), std::string::npos) << text;
			for(const char *error : { "OpenAL error", "can't find", "can't load" }) EXPECT_EQ(text.find(error), std::string::npos) << error << "\n" << text;
			return wave_recording::read(root + "/out.wav");
		}
};

} // namespace

/* The hum at 110 Hz over the last seconds heard, from a place in view of
 * the lamp and from behind the pillar, the stack of crates, the door, the
 * sphere and the box: the lamp's own shell lets its hum out, the others
 * stop it.
 */
TEST_F(ALDemoTest, waveLampHumIsHeardUnlessSomethingStandsBetween) {
	struct Case { const char *name; const char *eye; bool heard; };
	const Case cases[] = {
		{ "in view", "4.0,-7.5,1.5", true },
		{ "behind the pillar", "4.3,3.1,1.5", false },
		{ "behind the crates", "-6.45,5.9,1.2", false },
		{ "behind the door", "7.2,-2.0,1.2", false },
		{ "behind the sphere", "2.2,1.75,1.0", false },
		{ "behind the box", "-4.2,4.8,1.0", false },
	};
	double heard = -200.0;
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		wave_recording::Recording out = listen(c.eye, 4.0f);
		auto span = out.span();
		ASSERT_GE(span.first, 0) << "the wind at least";
		// the last two seconds before the sounds stopped: the world loaded,
		// the listener in place and the occlusion settled
		float to = out.seconds(span.second) - 0.2f, from = to - 2.0f;
		ASSERT_GT(from, out.seconds(span.first));
		double hum = out.level(HUM, from, to), floor = 0.0;
		for(double pitch : BESIDE) floor += out.level(pitch, from, to) / 4.0;
		if(c.heard) {
			EXPECT_GT(hum, floor + 15.0) << "the wind beside it " << floor << " dB";
			heard = hum;
		} else {
			EXPECT_LT(hum, floor + 6.0) << "the wind beside it " << floor << " dB";
			EXPECT_LT(hum, heard - 15.0);
		}
		TearDown();
		root.clear();
	}
}

// The sound classes and "engine.sound" through the launcher on the silent
// back end: a system script that logs what it sees, and a world of sources
// and a zone loaded and saved back.

#include <gtest/gtest.h>

#include <string>

#include "../launcher/LauncherRun.h"

#include "base/Xml.h"

using namespace launcher_run;

namespace {

// 16-bit mono PCM of the given length at 8 kHz, silent
std::string soundLauncherWav(float seconds) {
	std::string b;
	// Shifting the value out low byte first gives the little-endian order RIFF needs, whatever the
	// byte order of the host.
	auto put32 = [&](unsigned v) { for(int i = 0; i < 4; i++) b.push_back((char)((v >> (8 * i)) & 0xff)); };
	auto put16 = [&](unsigned v) { for(int i = 0; i < 2; i++) b.push_back((char)((v >> (8 * i)) & 0xff)); };
	// The cast drops a partial sample before doubling, so the byte count stays even: 2.0 seconds
	// gives 16000 samples and 32000 bytes.
	unsigned bytes = (unsigned)(seconds * 8000.0f) * 2;
	b += "RIFF";
	// The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the whole fmt chunk and 8
	// for the data header make 36, plus the samples.
	put32(36 + bytes);
	b += "WAVEfmt ";
	put32(16);
	put16(1);
	put16(1);
	put32(8000);
	put32(16000);
	put16(2);
	put16(16);
	b += "data";
	put32(bytes);
	b.append(bytes, '\0');
	return b;
}

// Several setters get values that do not read back as given, so the log shows what the classes
// made of them. With the 2 second tone looped, time 5.0 reads back as 1, two whole lengths less.
// The doubled backslashes leave the newline escapes for the script to interpret.
const char *SCRIPT =
	"int init() {\n"
	"	engine.sound.setScale(3);\n"
	"	log.message(\"scale %g\\n\",engine.sound.getScale());\n"
	"	AmbientSource a = new AmbientSource(\"tone.wav\");\n"
	"	log.message(\"tone length %g\\n\",a.getLength());\n"
	"	a.setLoop(1); a.setTime(5.0);\n"
	"	log.message(\"tone time %g\\n\",a.getTime());\n"
	"	AmbientSource m = new AmbientSource(\"missing.wav\");\n"
	"	m.setLoop(1); m.setTime(5.0);\n"
	"	log.message(\"missing %g %g\\n\",m.getLength(),m.getTime());\n"
	"	SoundSource s = new SoundSource(\"tone.wav\");\n"
	"	s.setConeInnerAngle(90); s.setConeOuterAngle(60);\n"
	"	s.setWorldPosition(vec3(1,2,3));\n"
	"	vec3 p = s.getWorldPosition();\n"
	"	log.message(\"cones %g %g at %g %g %g\\n\",s.getConeInnerAngle(),s.getConeOuterAngle(),p.x,p.y,p.z);\n"
	"	SoundReverb r = new SoundReverb(vec3(10,10,10));\n"
	"	r.setAirAbsorption(0.5);\n"
	"	log.message(\"air %g\\n\",r.getAirAbsorption());\n"
	"	log.message(\"settings %d\\n\",engine.sound.saveSettings(\"s.xml\"));\n"
	"	delete a; delete m; delete s; delete r;\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

// Each node tests one thing on the way through load and save: a state of 7, an inner cone wider
// than the outer, a source with no sample, and a zone that sets only some of its fields.
const char *WORLD =
	"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	"<world version=\"1.09\">\n"
	" <editor>\n"
	"  <node type=\"SoundSource\" name=\"bad_state\"><sample>tone.wav</sample><state>7</state><time>1.5</time></node>\n"
	"  <node type=\"SoundSource\" name=\"cones\"><sample>tone.wav</sample><cone_inner_angle>90</cone_inner_angle><cone_outer_angle>60</cone_outer_angle></node>\n"
	"  <node type=\"SoundSource\" name=\"nosample\"><gain>0.5</gain></node>\n"
	"  <node type=\"SoundReverb\" name=\"zone\"><size>4 5 6</size><reflection_delay>0.2</reflection_delay><air_absorption>0.5</air_absorption></node>\n"
	" </editor>\n"
	"</world>\n";

class SoundLauncherTest : public LauncherFixture {
	protected:
		// Gives null both when there is no editor node and when no direct child has the name.
		const Xml *node(const Xml &xml, const char *name) {
			const Xml *editor = xml.getChild("editor");
			if(editor == nullptr) return nullptr;
			for(int i = 0; i < editor->getNumChilds(); i++) {
				if(editor->getChild(i)->getArg("name") == name) return editor->getChild(i);
			}
			return nullptr;
		}
};

} // namespace

TEST_F(SoundLauncherTest, SystemScriptSeesTheSoundClasses) {
	make_root("/tmp/velmora-soundlauncher-XXXXXX", SCRIPT);
	write_file(data + "tone.wav", soundLauncherWav(2.0f));
	int status = run("quit");
	std::string text = out() + err();
	// The exit status means something only after a normal exit, so a run killed by a signal stops
	// the test here.
	ASSERT_TRUE(WIFEXITED(status)) << text;
	EXPECT_EQ(WEXITSTATUS(status), 0) << text;
	const char *lines[] = {
		"scale 2\n",
		"tone length 2\n",
		"tone time 1\n",
		"missing 0 0\n",
		"cones 60 60 at 1 2 3\n",
		"air 0.892\n",
		"Sound::saveSettings(): world is not loaded\n",
		"settings 0\n",
	};
	// Lines are looked for anywhere in the joined output, so their order is not checked. The
	// closing newline keeps "tone length 2" from matching a longer number.
	for(const char *line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << text;
	size_t count = 0;
	for(size_t at = text.find("can't load"); at != std::string::npos; at = text.find("can't load", at + 1)) count++;
	// The script calls four methods on the missing sample, yet the failure must be logged once,
	// not once per call.
	EXPECT_EQ(count, 1u) << text;
	EXPECT_NE(text.find("\"missing.wav\""), std::string::npos) << text;
}

TEST_F(SoundLauncherTest, WorldSourcesAndZonesSaveBack) {
	make_root("/tmp/velmora-soundlauncher-XXXXXX", idle_script);
	write_file(data + "tone.wav", soundLauncherWav(2.0f));
	write_file(data + "snd.cpp", "int init() { return 1; }\nint shutdown() { return 1; }\n");
	write_file(data + "snd.world", WORLD);
	// The save overwrites snd.world, which is why the same path is parsed again below.
	int status = run("world_load snd && world_save && quit");
	std::string text = out() + err();
	ASSERT_TRUE(WIFEXITED(status)) << text;
	EXPECT_EQ(WEXITSTATUS(status), 0) << text;
	EXPECT_NE(text.find("SoundSource::loadWorld(): can't find sample node\n"), std::string::npos) << text;
	
	Xml xml;
	ASSERT_EQ(xml.load((data + "snd.world").c_str()), 1) << text;
	const Xml *bad = node(xml, "bad_state");
	ASSERT_NE(bad, nullptr) << text;
	EXPECT_EQ(bad->isChild("state"), 0);
	ASSERT_EQ(bad->isChild("time"), 1);
	EXPECT_EQ(bad->getChild("time")->getFloatData(), 1.5f);
	const Xml *cones = node(xml, "cones");
	ASSERT_NE(cones, nullptr);
	EXPECT_EQ(cones->getChild("cone_inner_angle")->getFloatData(), 60.0f);
	EXPECT_EQ(cones->getChild("cone_outer_angle")->getFloatData(), 60.0f);
	// The nodes found above prove that the editor node exists, so null here means the source
	// without a sample was not saved.
	EXPECT_EQ(node(xml, "nosample"), nullptr);
	const Xml *zone = node(xml, "zone");
	ASSERT_NE(zone, nullptr);
	EXPECT_FLOAT_EQ(zone->getChild("reflection_delay")->getFloatData(), 0.2f);
	EXPECT_FLOAT_EQ(zone->getChild("air_absorption")->getFloatData(), 0.892f);
	// The world text has no decay_time, so this value comes from the zone itself and is written
	// out on save.
	EXPECT_FLOAT_EQ(zone->getChild("decay_time")->getFloatData(), 1.49f);
}

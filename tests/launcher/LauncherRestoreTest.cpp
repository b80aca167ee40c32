// Saved games taken while things move, restored in a fresh launcher: the
// world script logs what it sees every frame, saves at one frame and quits a
// few frames later; a second launcher restores the save and runs to the same
// frame. Every frame after the save must read as in the run that went on.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "LauncherRun.h"
#include "mesh/MeshSkinned.h"

namespace {

using namespace launcher_run;

// one moving thing: its nodes, its script globals and init lines, and the
// values the script logs each frame (a script expression list of floats)
struct LauncherRestoreCase {
	const char *what;
	std::string nodes;
	std::string globals;
	std::string init;
	// the names of the logged values, then the expressions
	std::vector<std::pair<std::string, std::string>> values;
	// the frame of the save: a number, or a script condition
	std::string save_when;
	double tolerance;
};

bool launcher_restore_exited_ok(int status) {
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// the frame, then name=value pairs, per logged line
typedef std::map<int, std::map<std::string, double>> LauncherRestoreFrames;

class LauncherRestoreTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-restore-XXXXXX", idle_script);
			// a script that fails to load leaves the launcher idle: end it
			// well inside ctest's limit
			finish_ms = 120000;
		}
		
		// a skinned mesh of one bone whose 61 frames move it along x
		void write_walk_mesh() {
			MeshSkinned mesh;
			mesh.addBone("root", -1);
			for(int f = 0; f < 61; f++) {
				MeshSkinned::Frame frame;
				frame.position = vec4((float)f * 0.1f, 0.0f, 0.0f, 1.0f);
				mesh.addFrame(&frame);
			}
			std::vector<MeshSkinned::Vertex> v;
			const vec3 p[3] = { vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0) };
			for(int k = 0; k < 3; k++) {
				MeshSkinned::Vertex vertex;
				vertex.position = p[k];
				vertex.normal = vec3(0, 0, 1);
				vertex.texcoord = vec4(p[k].x, p[k].y, 0, 0);
				vertex.num_weights = 1;
				vertex.weights[0].bone = 0;
				vertex.weights[0].weight = 1.0f;
				v.push_back(vertex);
			}
			mesh.addTriangleSurface("root", v.data(), (int)v.size(), 0);
			ASSERT_EQ(mesh.save((data + "walk.smesh").c_str()), 1);
		}
		
		// a mono 16-bit 8 kHz square tone of the given seconds
		void write_tone(const char *name, int seconds) {
			int num = 8000 * seconds;
			std::string wav = "RIFF" + le32(36 + 2 * num) + "WAVEfmt " + le32(16);
			wav += std::string("\x01\x00\x01\x00", 4) + le32(8000) + le32(16000) + std::string("\x02\x00\x10\x00", 4);
			wav += "data" + le32(2 * num);
			for(int i = 0; i < num; i++) wav += (i & 16) ? std::string("\xa0\x0f", 2) : std::string("\x60\xf0", 2);
			write_file(data + name, wav);
		}
		static std::string le32(unsigned int value) {
			std::string ret(4, '\0');
			for(int i = 0; i < 4; i++) ret[i] = (char)((value >> (8 * i)) & 0xff);
			return ret;
		}
		
		void write_case(const LauncherRestoreCase &c, int last) {
			write_file(data + "r.world",
				"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.09\">\n <editor>\n"
				"  <node type=\"PlayerDummy\" name=\"eye\"/>\n" + c.nodes + " </editor>\n</world>\n");
			std::string format = "v %d";
			std::string args;
			for(const auto &v : c.values) {
				format += " " + v.first + "=%.6f";
				args += ", " + v.second;
			}
			std::string save_when = c.save_when;
			if(save_when.find_first_not_of("0123456789") == std::string::npos) save_when = "frame == " + save_when;
			write_file(data + "r.cpp",
				"int frame = 0;\n"
				"int saved = 0;\n"
				"int saved_at = 0;\n" + c.globals +
				"int init() {\n"
				"	engine.game.setIFps(1.0 / 60.0);\n"
				"	engine.game.setPlayer(class_cast(\"PlayerDummy\", engine.editor.getNodeByName(\"eye\")));\n" + c.init +
				"	return 1;\n"
				"}\n"
				"int update() {\n"
				"	frame++;\n"
				"	if(saved) log.message(\"" + format + "\\n\", frame" + args + ");\n"
				"	else if(" + save_when + ") { saved = 1; saved_at = frame; log.message(\"saved %d\\n\", frame); engine.console.run(\"state_save\"); }\n"
				"	if(saved && frame == saved_at + " + std::to_string(last) + ") engine.console.run(\"quit\");\n"
				"	return 1;\n"
				"}\n");
		}
		
		static LauncherRestoreFrames frames_of(const std::string &text) {
			LauncherRestoreFrames ret;
			static const std::regex line(" v ([0-9]+)((?: [a-z_]+=[-+0-9.einaf]+)+)");
			static const std::regex pair(" ([a-z_]+)=([-+0-9.einaf]+)");
			for(std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
				int frame = atoi((*it)[1].str().c_str());
				std::string pairs = (*it)[2].str();
				for(std::sregex_iterator p(pairs.begin(), pairs.end(), pair); p != end; ++p) {
					ret[frame][(*p)[1].str()] = atof((*p)[2].str().c_str());
				}
			}
			return ret;
		}
		static int saved_frame(const std::string &text) {
			size_t at = text.find("saved ");
			return (at == std::string::npos) ? -1 : atoi(text.c_str() + at + 6);
		}
		
		// the frames after the save of the run that went on and of the
		// restored one, side by side as text
		void run_case(const LauncherRestoreCase &c, int last) {
			SCOPED_TRACE(c.what);
			write_case(c, last);
			ASSERT_TRUE(launcher_restore_exited_ok(run("world_load r"))) << err();
			std::string went_on = log();
			int saved = saved_frame(went_on);
			ASSERT_GT(saved, 0) << went_on;
			ASSERT_TRUE(exists(save + "save/quicksave.save")) << went_on;
			unlink((save + "log.html").c_str());
			ASSERT_TRUE(launcher_restore_exited_ok(run("state_restore"))) << err();
			std::string restored = log();
			ASSERT_NE(restored.find("Restoring \"r\" world state"), std::string::npos) << restored;
			LauncherRestoreFrames a = frames_of(went_on);
			LauncherRestoreFrames b = frames_of(restored);
			// one failure per case, with both runs side by side
			std::ostringstream table;
			double worst = 0.0;
			int missing = 0;
			for(int f = saved + 1; f <= saved + last; f++) {
				table << "frame " << f;
				if(a.count(f) == 0 || b.count(f) == 0) {
					table << " missing\n";
					missing++;
					continue;
				}
				for(const auto &v : c.values) {
					double went = a[f][v.first];
					double back = b[f][v.first];
					worst = std::max(worst, fabs(went - back));
					table << " " << v.first << " " << went << " / " << back;
				}
				table << "\n";
			}
			EXPECT_EQ(missing, 0) << table.str() << restored;
			EXPECT_LE(worst, c.tolerance) << "went on / restored:\n" << table.str();
		}
};

} // namespace

TEST_F(LauncherRestoreTest, MovingNodesGoOnOneFrameAFrame) {
	write_walk_mesh();
	std::vector<LauncherRestoreCase> cases = {
		{ "skinned mesh",
			"  <node type=\"ObjectMeshSkinned\" name=\"walker\"><mesh>walk.smesh</mesh><loop>1</loop><state>0</state>"
			"<transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 -5 1</transform></node>\n",
			"ObjectMeshSkinned walker;\n"
			"float bone_x() { mat4 m = walker.getBoneTransform(0); vec3 p = m * vec3(0.0, 0.0, 0.0); return p.x; }\n",
			"	walker = class_cast(\"ObjectMeshSkinned\", engine.editor.getNodeByName(\"walker\"));\n",
			{ { "time", "walker.getTime()" }, { "bone_x", "bone_x()" } },
			"10", 1e-4 },
		{ "falling actor",
			"  <node type=\"PlayerActor\" name=\"actor\"><physical>1</physical>"
			"<transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 -5 1</transform></node>\n",
			"PlayerActor actor;\n"
			"float actor_velocity() { vec3 v = actor.getVelocity(); return v.z; }\n"
			"float actor_height() { vec3 p = actor.getWorldPosition(); return p.z; }\n",
			"	actor = class_cast(\"PlayerActor\", engine.editor.getNodeByName(\"actor\"));\n",
			{ { "velocity", "actor_velocity()" }, { "height", "actor_height()" } },
			"10", 1e-4 },
		{ "particles",
			"  <node type=\"ObjectParticles\" name=\"smoke\"><transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 -5 1</transform></node>\n",
			"ObjectParticles smoke;\n"
			"float smoke_reach() { vec3 m = smoke.getBoundMax(); return m.x; }\n",
			"	smoke = class_cast(\"ObjectParticles\", engine.editor.getNodeByName(\"smoke\"));\n"
			"	smoke.setSpawnRate(60.0);\n"
			"	smoke.setLife(1.0, 0.0);\n"
			"	smoke.setEmitterEnabled(1);\n",
			{ { "count", "smoke.getNumParticles() * 1.0" }, { "reach", "smoke_reach()" } },
			"30", 1e-4 },
		// the emitter waits between bursts: the schedule it had goes on
		{ "delayed emitter",
			"  <node type=\"ObjectParticles\" name=\"smoke\"><transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 -5 1</transform></node>\n",
			"ObjectParticles smoke;\n"
			"float smoke_reach() { vec3 m = smoke.getBoundMax(); return m.x; }\n",
			"	smoke = class_cast(\"ObjectParticles\", engine.editor.getNodeByName(\"smoke\"));\n"
			"	smoke.setSpawnRate(60.0);\n"
			"	smoke.setLife(1.0, 0.0);\n"
			"	smoke.setDelay(0.5, 0.0);\n"
			"	smoke.setEmitterEnabled(1);\n",
			{ { "count", "smoke.getNumParticles() * 1.0" }, { "reach", "smoke_reach()" } },
			"120", 1e-4 },
		// the same emitter from a node file, inside a reference
		{ "delayed emitter of a node file",
			"  <node type=\"NodeReference\" name=\"fx\"><reference>fx.node</reference>"
			"<transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 -5 1</transform></node>\n",
			"ObjectParticles smoke;\n"
			"float smoke_reach() { vec3 m = smoke.getBoundMax(); return m.x; }\n",
			"	NodeReference fx = class_cast(\"NodeReference\", engine.editor.getNodeByName(\"fx\"));\n"
			"	smoke = class_cast(\"ObjectParticles\", fx.getNode());\n",
			{ { "count", "smoke.getNumParticles() * 1.0" }, { "reach", "smoke_reach()" } },
			"120", 1e-4 },
	};
	write_file(data + "fx.node",
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nodes version=\"1.09\">\n"
		" <node type=\"ObjectParticles\" name=\"smoke\"><spawn_rate>60</spawn_rate><life_mean>1</life_mean><life_spread>0</life_spread>"
		"<delay_mean>0.5</delay_mean><emitter_enabled>1</emitter_enabled></node>\n</nodes>\n");
	for(const LauncherRestoreCase &c : cases) run_case(c, 30);
}

/* A sound's position follows the sound clock, which runs in real time: the
 * two runs may differ by a frame time or so, but never by the gap between
 * the clocks of the two processes (seconds here).
 */
TEST_F(LauncherRestoreTest, APlayingSoundGoesOnFromItsPosition) {
	write_tone("tone.wav", 4);
	LauncherRestoreCase c = { "sound source at pitch 0.5",
		"  <node type=\"SoundSource\" name=\"tone\"><sample>tone.wav</sample><pitch>0.5</pitch><state>0</state></node>\n",
		"SoundSource tone;\n",
		"	tone = class_cast(\"SoundSource\", engine.editor.getNodeByName(\"tone\"));\n",
		{ { "position", "tone.getTime()" } },
		// the clock about 2.9 s on
		"tone.getTime() > 1.45", 0.5 };
	run_case(c, 30);
}

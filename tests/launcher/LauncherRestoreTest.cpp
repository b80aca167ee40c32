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
	// script lines run every frame before the values are logged (none
	// where a case leaves it out)
	std::string update = "";
};

// how the saved game comes back
enum LauncherRestoreWay {
	RESTORE_FRESH,			// state_restore in a new launcher
	RESTORE_IN_PROCESS,		// state_restore in the launcher that saved it
	RESTORE_WORLD_FILE,		// world_save, and world_load in the same launcher
};

// the system script keeps what must outlive a world: how often the run came
// back, and the frame a world file was saved at
constexpr const char *launcher_restore_system =
	"int comebacks = 0;\n"
	"int world_frame = 0;\n"
	"int init() { return 1; }\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n"
	"int come_back() { comebacks++; return comebacks; }\n"
	"int set_world_frame(int f) { world_frame = f; return 1; }\n";

bool launcher_restore_exited_ok(int status) {
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// the frame, then name=value pairs, per logged line
typedef std::map<int, std::map<std::string, double>> LauncherRestoreFrames;

class LauncherRestoreTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_root("/tmp/velmora-restore-XXXXXX", launcher_restore_system);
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
		
		void write_case(const LauncherRestoreCase &c, int last, LauncherRestoreWay way = RESTORE_FRESH) {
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
			// the first run of a way that comes back in the same launcher
			// goes back once at its last frame; a world file loaded again
			// runs init() again and takes its frame from the system script
			const char *save_command = (way == RESTORE_WORLD_FILE) ? "world_save r" : "state_save";
			std::string ending = "		engine.console.run(\"quit\");\n";
			if(way != RESTORE_FRESH) {
				ending =
					"		if(engine.system.call(\"come_back\") == 1) {\n"
					"			log.message(\"coming back\\n\");\n"
					"			engine.system.call(\"set_world_frame\", " + std::string(way == RESTORE_WORLD_FILE ? "saved_at" : "0") + ");\n"
					"			engine.console.run(\"" + (way == RESTORE_WORLD_FILE ? "world_load r" : "state_restore") + "\");\n"
					"		} else {\n"
					"			engine.console.run(\"quit\");\n"
					"		}\n";
			}
			write_file(data + "r.cpp",
				"int frame = 0;\n"
				"int saved = 0;\n"
				"int saved_at = 0;\n" + c.globals +
				"int init() {\n"
				"	engine.game.setIFps(1.0 / 60.0);\n"
				"	engine.game.setPlayer(class_cast(\"PlayerDummy\", engine.editor.getNodeByName(\"eye\")));\n" + c.init +
				"	saved_at = engine.system.get(\"world_frame\");\n"
				"	if(saved_at) { frame = saved_at; saved = 1; }\n"
				"	return 1;\n"
				"}\n"
				"int update() {\n"
				"	frame++;\n" + c.update +
				"	if(saved) log.message(\"" + format + "\\n\", frame" + args + ");\n"
				"	else if(" + save_when + ") {\n"
				"		saved = 1; saved_at = frame; log.message(\"saved %d\\n\", frame);\n"
				"		engine.console.run(\"" + save_command + "\");\n"
				"	}\n"
				"	if(saved && frame == saved_at + " + std::to_string(last) + ") {\n" + ending +
				"	}\n"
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
		void run_case(const LauncherRestoreCase &c, int last, LauncherRestoreWay way = RESTORE_FRESH) {
			static const char *const ways[] = { "in a fresh launcher", "in the same launcher", "through a world file" };
			SCOPED_TRACE(std::string(c.what) + ", " + ways[way]);
			write_case(c, last, way);
			ASSERT_TRUE(launcher_restore_exited_ok(run("world_load r"))) << err();
			std::string went_on = log();
			int saved = saved_frame(went_on);
			ASSERT_GT(saved, 0) << went_on;
			std::string restored;
			if(way == RESTORE_FRESH) {
				ASSERT_TRUE(exists(save + "save/quicksave.save")) << went_on;
				unlink((save + "log.html").c_str());
				ASSERT_TRUE(launcher_restore_exited_ok(run("state_restore"))) << err();
				restored = log();
			} else {
				// one log: the run that went on, then the one that came back
				size_t at = went_on.find("coming back");
				ASSERT_NE(at, std::string::npos) << went_on;
				restored = went_on.substr(at);
				went_on = went_on.substr(0, at);
			}
			const char *loaded = (way == RESTORE_WORLD_FILE) ? "Loading \"" : "Restoring \"r\" world state";
			ASSERT_NE(restored.find(loaded), std::string::npos) << restored;
			LauncherRestoreFrames a = frames_of(went_on);
			LauncherRestoreFrames b = frames_of(restored);
			// one failure per case, with both runs side by side
			std::ostringstream table;
			double worst = 0.0;
			int missing = 0;
			// a world file loaded runs the script's update once in the load,
			// before the player has moved: what the script moves moves twice
			// before the player's next step, and a camera that follows it
			// settles within a frame of that
			int first = saved + ((way == RESTORE_WORLD_FILE) ? 3 : 1);
			for(int f = first; f <= saved + last; f++) {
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

/* Cameras and their input come back as they were: a fixed follow-camera
 * keeps the direction it held, a player keeps the controls its script gave
 * it, and the game keeps a player that was also the editor's after the
 * game clears the editor's.
 */
TEST_F(LauncherRestoreTest, CamerasComeBackWithWhatTheyFollowAndObey) {
	const std::string turning_box =
		"  <node type=\"NodeDummy\" name=\"box\"/>\n"
		"  <node type=\"PlayerPersecutor\" name=\"chase\"><fixed>1</fixed><collision>0</collision>"
		"<min_distance>2</min_distance><max_distance>5</max_distance><max_theta_angle>60</max_theta_angle>"
		"<transform>1 0 0 0 0 1 0 0 0 0 1 0 -4 1 2 1</transform></node>\n";
	const std::string chase_globals =
		"NodeDummy box;\n"
		"PlayerPersecutor chase;\n"
		"float chase_x() { vec3 p = chase.getWorldPosition(); return p.x; }\n"
		"float chase_y() { vec3 p = chase.getWorldPosition(); return p.y; }\n"
		"float chase_z() { vec3 p = chase.getWorldPosition(); return p.z; }\n";
	const std::string chase_init =
		"	box = class_cast(\"NodeDummy\", engine.editor.getNodeByName(\"box\"));\n"
		"	chase = class_cast(\"PlayerPersecutor\", engine.editor.getNodeByName(\"chase\"));\n"
		"	chase.setTarget(box);\n"
		"	engine.game.setPlayer(chase);\n";
	const std::vector<std::pair<std::string, std::string>> chase_values = {
		{ "x", "chase_x()" }, { "y", "chase_y()" }, { "z", "chase_z()" },
		{ "theta", "chase.getThetaAngle()" }, { "phi", "chase.getPhiAngle()" },
	};
	// a player of each moving kind and the plain one on the script's pad
	const std::string pad_globals =
		"ControlsDummy pad;\n"
		"Player mover;\n"
		"float mover_x() { vec3 p = mover.getWorldPosition(); return p.x; }\n"
		"float mover_y() { vec3 p = mover.getWorldPosition(); return p.y; }\n"
		"float mover_dx() { Controls c = mover.getControls(); return c.getMouseDX(); }\n";
	const auto pad_init = [](const char *type, const char *name) {
		return std::string(
			"	mover = class_cast(\"") + type + "\", engine.editor.getNodeByName(\"" + name + "\"));\n"
			"	pad = new ControlsDummy();\n"
			"	mover.setControls(pad);\n"
			"	engine.game.setPlayer(mover);\n";
	};
	const std::string pad_update =
		"	pad.setState(CONTROLS_STATE_FORWARD, 1);\n"
		"	pad.setMouseDX(frame * 0.25);\n";
	const std::vector<std::pair<std::string, std::string>> pad_values = {
		{ "x", "mover_x()" }, { "y", "mover_y()" }, { "dx", "mover_dx()" },
	};
	// through a world file as well when its tolerance is not negative
	struct Row {
		LauncherRestoreCase c;
		double world_file;
	};
	std::vector<Row> rows = {
		{ { "fixed persecutor of a turning node", turning_box, chase_globals, chase_init, chase_values, "20", 1e-4,
			"	box.setWorldTransform(box.getWorldTransform() * rotateZ(3.0));\n" }, 1e-4 },
		{ { "fixed persecutor of a node turning as it climbs", turning_box, chase_globals, chase_init, chase_values, "20", 1e-4,
			"	box.setWorldTransform(translate(vec3(0.02, 0.0, 0.03)) * box.getWorldTransform() * rotateZ(3.0) * rotateX(1.0));\n" },
			// the eye within a millimetre of the run that went on: the target
			// climbed twice between two of its steps
			2e-3 },
		{ { "dummy player on the script's controls", "", pad_globals, pad_init("PlayerDummy", "eye"), pad_values, "20", 1e-4,
			pad_update }, -1.0 },
		{ { "spectator on the script's controls",
			"  <node type=\"PlayerSpectator\" name=\"spectator\"><collision>0</collision></node>\n",
			pad_globals, pad_init("PlayerSpectator", "spectator"), pad_values, "20", 1e-4, pad_update }, -1.0 },
		{ { "actor on the script's controls",
			"  <node type=\"PlayerActor\" name=\"actor\"><collision>0</collision></node>\n",
			pad_globals, pad_init("PlayerActor", "actor"), pad_values, "20", 1e-4, pad_update }, -1.0 },
		{ { "free persecutor on the script's controls", turning_box, chase_globals + pad_globals,
			chase_init + "	pad = new ControlsDummy();\n	chase.setFixed(0);\n	chase.setControls(pad);\n",
			chase_values, "20", 1e-4, pad_update }, -1.0 },
		// what the script made itself: a target, a player, a node's data
		{ { "fixed persecutor of a node the script made", "  <node type=\"PlayerPersecutor\" name=\"chase\"><fixed>1</fixed>"
			"<collision>0</collision><transform>1 0 0 0 0 1 0 0 0 0 1 0 -3 1 2 1</transform></node>\n",
			chase_globals,
			"	box = new NodeDummy();\n"
			"	chase = class_cast(\"PlayerPersecutor\", engine.editor.getNodeByName(\"chase\"));\n"
			"	chase.setTarget(box);\n"
			"	engine.game.setPlayer(chase);\n",
			chase_values, "20", 1e-4,
			"	box.setWorldTransform(translate(vec3(0.01, 0.0, 0.0)) * box.getWorldTransform() * rotateZ(3.0));\n" }, -1.0 },
		{ { "the game's player made by the script, on its controls", "", pad_globals,
			"	mover = new PlayerSpectator();\n"
			"	pad = new ControlsDummy();\n"
			"	mover.setControls(pad);\n"
			"	engine.game.setPlayer(mover);\n",
			pad_values, "20", 1e-4, pad_update }, -1.0 },
		{ { "a node's data holding the script's controls", "  <node type=\"NodeDummy\" name=\"box\"/>\n",
			"ControlsDummy pad;\n"
			"Node box;\n"
			"float data_dx() { Controls c = box.getData(); return c.getMouseDX(); }\n",
			"	box = engine.editor.getNodeByName(\"box\");\n"
			"	pad = new ControlsDummy();\n"
			"	box.setData(pad);\n",
			{ { "dx", "data_dx()" } }, "20", 1e-4, "	pad.setMouseDX(frame * 0.25);\n" }, -1.0 },
		// the view that is both the game's and the editor's player, and the
		// editor's cleared after the save: the game's still moves physics
		{ { "the game's player that is also the editor's",
			"  <node type=\"PlayerActor\" name=\"actor\"><physical>1</physical>"
			"<transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 -5 1</transform></node>\n",
			"PlayerActor actor;\n"
			"float actor_height() { vec3 p = actor.getWorldPosition(); return p.z; }\n",
			"	actor = class_cast(\"PlayerActor\", engine.editor.getNodeByName(\"actor\"));\n"
			"	engine.editor.setPlayer(engine.game.getPlayer());\n",
			{ { "height", "actor_height()" } }, "20", 1e-4,
			"	if(frame == 23) engine.editor.setPlayer(0);\n" }, -1.0 },
	};
	for(const Row &row : rows) {
		run_case(row.c, 30, RESTORE_FRESH);
		run_case(row.c, 30, RESTORE_IN_PROCESS);
		if(row.world_file < 0.0) continue;
		LauncherRestoreCase c = row.c;
		c.tolerance = row.world_file;
		run_case(c, 30, RESTORE_WORLD_FILE);
	}
}

/* A state file of the build before the chase camera's record grew and
 * before a script's controls came back: a fixed chase camera following a
 * turning node, on controls its script made, the game's and the editor's
 * player, beside a falling actor; saved at frame 20 of a run that logged
 * its distance 4.582574 and the actor at -5.465458 at frame 21. The file
 * brings its own script, so no world or script file is needed.
 */
TEST_F(LauncherRestoreTest, AStateOfThePreviousBuildRestores) {
	std::string fixture = read_file(std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/launcher/references/restore_previous_build.save");
	ASSERT_FALSE(fixture.empty());
	mkdir(save.c_str(), 0755);
	mkdir((save + "save").c_str(), 0755);
	write_file(save + "save/quicksave.save", fixture);
	ASSERT_TRUE(launcher_restore_exited_ok(run("state_restore"))) << err();
	std::string restored = log();
	ASSERT_NE(restored.find("Restoring \"r\" world state"), std::string::npos) << restored;
	for(const char *error : { "controls id", "can't restore" }) EXPECT_EQ(restored.find(error), std::string::npos) << restored;
	LauncherRestoreFrames frames = frames_of(restored);
	for(int f = 21; f <= 50; f++) {
		ASSERT_EQ(frames.count(f), 1u) << "frame " << f << "\n" << restored;
		// the leash and the script's controls, read through the camera
		EXPECT_NEAR(frames[f]["distance"], 4.582574, 1e-4) << f;
		EXPECT_EQ(frames[f]["dx"], 0.0) << f;
	}
	EXPECT_NEAR(frames[21]["height"], -5.465458, 1e-4);
}

// The demo through the launcher, without a window: its own system script and
// world load, the menu and its settings are used as a player would, the
// actor plays and walks, and the bindings land in the configuration of the
// first run only. On OpenGL under a private X server xdotool plays it as a
// new user would: Play, the mouse, the keys, Esc and the console.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <math.h>
#include <stdio.h>

#include "../engine/XServer.h"
#include "image/Image.h"
#include "LauncherRun.h"

namespace {

using namespace launcher_run;

class LauncherDemoTest : public LauncherFixture {
	protected:
		void SetUp() override {
			make_demo_root("/tmp/velmora-launcher-demo-XXXXXX");
		}
		static std::string sourceData() { return std::string(VELMORA_TEST_SOURCE_DIR) + "/data/"; }
		
		// one run with a define; the log
		std::string demo(const char *define) {
			int status = finish(start({ "-extern_define", define }));
			EXPECT_TRUE(exited_with(status, 0)) << status << "\n" << err();
			std::string text = log();
			for(const char *error : { "can't compile", "can't find", "can't load", "fatal", "bad index", "unknown" }) {
				EXPECT_EQ(text.find(error), std::string::npos) << error << "\n" << text;
			}
			return text;
		}
		static bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
		
		// where the log says the actor stands
		static bool actor(const std::string &text, float &x, float &y, float &z) {
			size_t at = text.find("Demo: the actor stands at ");
			return at != std::string::npos && sscanf(text.c_str() + at, "Demo: the actor stands at %f %f %f", &x, &y, &z) == 3;
		}
		
		// the actor as the log has it when Play or Esc hands the controls
		// over ("playing" or "paused"): the place and the yaw and pitch
		struct Actor { float x, y, z, phi, theta; };
		static std::vector<Actor> actors(const std::string &text, const std::string &what) {
			std::vector<Actor> ret;
			std::string key = "Demo: " + what + " at ";
			for(size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
				Actor a;
				if(sscanf(text.c_str() + at + key.size(), "%f %f %f facing %f %f", &a.x, &a.y, &a.z, &a.phi, &a.theta) == 5) ret.push_back(a);
			}
			return ret;
		}
		
		// the game clock the log has on its nth line that starts with the
		// text (0 first), -1 without one
		static float game_time(const std::string &text, const std::string &what, int nth) {
			std::string key = "Demo: " + what + ", game time ";
			size_t at = text.find(key);
			for(int i = 0; i < nth && at != std::string::npos; i++) at = text.find(key, at + 1);
			float ret = -1.0f;
			if(at == std::string::npos || sscanf(text.c_str() + at + key.size(), "%f", &ret) != 1) return -1.0f;
			return ret;
		}
};

} // namespace

/* The menu, the settings and Play: each step shows in the log in order, the
 * settings offer only what acts at once (a gamma and a vertical sync the
 * window does not apply used to be there), the
 * shadows check box turns its console variable, and the actor the player
 * got stands on the floor where the world put it, looking along the floor
 * as the start screen's camera does (along y, 18 degrees down), where it
 * used to look straight down.
 */
TEST_F(LauncherDemoTest, MenuSettingsAndPlay) {
	std::string text = demo("DEMO_CHECK");
	size_t at = 0;
	for(const char *step : { "Demo: the controls are bound", "Demo: the world is ready", "Demo: menu", "Demo: settings",
		"Demo: settings offered: ", "Demo: shadows off 1", "Demo: menu", "Demo: playing", "Demo: the actor stands at", "Demo: shutdown after" }) {
		size_t next = text.find(step, at);
		ASSERT_NE(next, std::string::npos) << step << "\n" << text;
		at = next + 1;
	}
	// the log's line ends at its markup
	size_t offered = text.find("Demo: settings offered: ") + 24;
	EXPECT_EQ(text.substr(offered, text.find('<', offered) - offered), "Shadows, Post effects, Volume");
	float x = 0.0f, y = 0.0f, z = 0.0f;
	ASSERT_TRUE(actor(text, x, y, z)) << text;
	EXPECT_NEAR(x, 5.5f, 0.05f);
	EXPECT_NEAR(y, -5.3f, 0.05f);
	EXPECT_NEAR(z, 0.0f, 0.1f);
	std::vector<Actor> played = actors(text, "playing");
	ASSERT_EQ(played.size(), 1u) << text;
	EXPECT_NEAR(played[0].phi, -90.0f, 0.5f);
	EXPECT_NEAR(played[0].theta, 18.0f, 0.5f);
	EXPECT_EQ(text.find("Demo: the door opens"), std::string::npos) << text;
}

/* The recorded walk: the actor runs along its path into the door's
 * trigger, which plays the chime and shows its message once, and on
 * through the door (at y = -2) to a stop behind it; meanwhile the crates
 * have fallen into a stack of three.
 */
TEST_F(LauncherDemoTest, RecordedWalkGoesThroughTheDoor) {
	std::string text = demo("DEMO_WALK");
	float x = 0.0f, y = 0.0f, z = 0.0f;
	ASSERT_TRUE(actor(text, x, y, z)) << text;
	EXPECT_NEAR(x, 5.5f, 0.3f);
	EXPECT_GT(y, -1.5f);
	EXPECT_LT(y, 1.0f);
	EXPECT_NEAR(z, 0.0f, 0.15f);
	size_t open = text.find("Demo: the door opens");
	ASSERT_NE(open, std::string::npos) << text;
	EXPECT_EQ(text.find("Demo: the door opens", open + 1), std::string::npos) << text;
	EXPECT_NE(text.find("Demo: message \"The door opens\""), std::string::npos) << text;
	size_t at = text.find("Demo: the top crate stands at ");
	ASSERT_NE(at, std::string::npos) << text;
	ASSERT_EQ(sscanf(text.c_str() + at, "Demo: the top crate stands at %f %f %f", &x, &y, &z), 3) << text;
	// on the two below it (0.7 high each), where it was dropped
	EXPECT_NEAR(x, -6.0f, 0.35f);
	EXPECT_NEAR(y, 5.0f, 0.35f);
	EXPECT_NEAR(z, 1.75f, 0.1f);
}

namespace {

// a frame of the recorded roam as the log has it: the feet, the ground
// under them and the eye's height over the feet
struct Roam { int frame; float x, y, z, ground, eye; };

std::vector<Roam> roam_frames(const std::string &text) {
	std::vector<Roam> ret;
	const std::string key = "Demo: roam ";
	for(size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
		Roam r;
		if(sscanf(text.c_str() + at, "Demo: roam %d %f %f %f ground %f eye %f", &r.frame, &r.x, &r.y, &r.z, &r.ground, &r.eye) == 6) ret.push_back(r);
	}
	return ret;
}

// the frame furthest below the ground among frames [from, to)
const Roam &lowest(const std::vector<Roam> &frames, int from, int to) {
	const Roam *ret = &frames[from];
	for(int i = from; i < to; i++) {
		if(frames[i].z - frames[i].ground < ret->z - ret->ground) ret = &frames[i];
	}
	return *ret;
}

} // namespace

/* The recorded roam. Along the floor the actor walks, then walks on with
 * crouch held: the eye sinks and the walk slows to half or less, and both
 * come back when it is let go (crouch did nothing). Turned round, it runs
 * off the floor's edge onto the hills and up them, always on their surface
 * (it fell through them for ever, as they did not collide). Set a few
 * metres from the world's southern edge, it runs into it and stops there
 * (it walked off the hills and fell). Set outside the walls, it falls and
 * is put back at the start, looking as it first did, and stands there
 * (it fell for ever). Walking at the lamp, it stops at the lamp (it walked
 * through it).
 */
TEST_F(LauncherDemoTest, RecordedRoamCrouchesClimbsTheHillsMeetsTheEdgeAndComesBack) {
	std::string text = demo("DEMO_ROAM");
	std::vector<Roam> frames = roam_frames(text);
	ASSERT_GE(frames.size(), 1501u) << text;
	for(int i = 0; i < (int)frames.size(); i++) ASSERT_EQ(frames[i].frame, i);
	
	{
		SCOPED_TRACE("crouch");
		// a second of the walk standing, then of the walk crouched, each
		// once the speed and the height have settled
		const Roam &stand = frames[180], &crouch = frames[300];
		float standing = frames[120].x - stand.x, crouched = frames[240].x - crouch.x;
		EXPECT_NEAR(frames[170].eye, 1.4f, 0.01f);
		EXPECT_NEAR(frames[290].eye, 0.8f, 0.01f) << "the view did not lower";
		EXPECT_NEAR(frames[359].eye, 1.4f, 0.01f) << "the actor did not stand up";
		EXPECT_GT(standing, 1.5f);
		EXPECT_LT(crouched, standing * 0.6f) << "the walk did not slow";
		EXPECT_GT(crouched, 0.5f);
		EXPECT_NEAR(crouch.z, 0.0f, 0.02f) << "the feet left the floor";
	}
	{
		SCOPED_TRACE("the hills");
		const Roam &low = lowest(frames, 360, 900);
		EXPECT_GT(low.z, low.ground - 0.05f) << "frame " << low.frame << " at " << low.x << " " << low.y;
		float far = 0.0f, high = 0.0f;
		for(int i = 360; i < 900; i++) {
			far = std::min(far, frames[i].y);
			high = std::max(high, frames[i].ground);
			EXPECT_LT(frames[i].z, frames[i].ground + 0.3f) << "frame " << i << ": off the ground";
			if(frames[i].z >= frames[i].ground + 0.3f) break;
		}
		// well past the floor's edge at y = -8, up a hill
		EXPECT_LT(far, -25.0f);
		EXPECT_GT(high, 3.0f);
	}
	{
		SCOPED_TRACE("the world's edge");
		const Roam &low = lowest(frames, 900, 1200);
		EXPECT_GT(low.z, low.ground - 0.05f) << "frame " << low.frame << " at " << low.x << " " << low.y;
		float far = 0.0f;
		for(int i = 900; i < 1200; i++) far = std::min(far, frames[i].y);
		// the hills end at y = -64, the wall's face half a metre inside
		EXPECT_GT(far, -63.5f);
		EXPECT_LT(far, -63.0f) << "the run did not reach the edge";
	}
	{
		SCOPED_TRACE("back at the start");
		std::vector<Actor> back = actors(text, "fell below the world, back");
		ASSERT_EQ(back.size(), 1u) << text;
		EXPECT_NEAR(back[0].x, 5.5f, 0.01f);
		EXPECT_NEAR(back[0].y, -5.3f, 0.01f);
		EXPECT_NEAR(back[0].z, 0.0f, 0.01f);
		EXPECT_NEAR(back[0].phi, -90.0f, 0.5f);
		EXPECT_NEAR(back[0].theta, 18.0f, 0.5f);
		float fell = 0.0f;
		for(int i = 1200; i < 1400; i++) fell = std::min(fell, frames[i].z);
		EXPECT_LT(fell, -10.0f);
		const Roam &last = frames[1399];
		EXPECT_NEAR(last.x, 5.5f, 0.05f);
		EXPECT_NEAR(last.y, -5.3f, 0.05f);
		EXPECT_NEAR(last.z, 0.0f, 0.02f) << "the actor does not stand at the start";
		EXPECT_NE(text.find("Demo: message \"Back at the start\""), std::string::npos) << text;
	}
	{
		SCOPED_TRACE("the lamp");
		// set 2.5 m from the lamp's centre, its corners 0.81 m out along
		// the walk and the capsule 0.3 m round
		float near = 0.0f;
		for(int i = 1400; i < 1501; i++) near = std::min(near, frames[i].x);
		EXPECT_GT(near, -2.5f + 0.81f + 0.3f - 0.05f) << "the actor walked into the lamp";
		EXPECT_LT(near, -1.0f) << "the walk did not reach the lamp";
	}
}

/* The bindings are written on the first run; a player's change in the
 * configuration is kept by the next.
 */
TEST_F(LauncherDemoTest, BindingsWrittenOnTheFirstRunOnly) {
	std::string first = demo("DEMO_CHECK");
	EXPECT_NE(first.find("Demo: the controls are bound"), std::string::npos) << first;
	std::string config = read_file(save + "velmora.cfg");
	EXPECT_NE(config.find("demo_controls"), std::string::npos) << config;
	std::string second = demo("DEMO_CHECK");
	EXPECT_EQ(second.find("Demo: the controls are bound"), std::string::npos) << second;
}

/* The picture runs step the game at a fixed rate although the world's load
 * resets the game clock: the demo world asks for it from its init, a world
 * that does not gets it from its first frame on.
 */
TEST_F(LauncherDemoTest, PictureRunsKeepTheirFixedStepAfterTheLoad) {
	// a scene's world that leaves the clock alone
	ASSERT_EQ(mkdir((data + "scenes").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((data + "scenes/terrain").c_str(), 0755), 0);
	write_file(data + "scenes/terrain/terrain.cpp", "int init() { return 1; }\nint update() { return 1; }\nint shutdown() { return 1; }\n");
	write_file(data + "scenes/terrain/terrain.world", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<world version=\"1.09\"/>\n");
	struct Case { const char *define; float step; };
	const Case cases[] = {
		{ "DEMO_SCREENSHOT", 1.0f / 60.0f },
		{ "DEMO_SCREENSHOT,DEMO_SCENE_TERRAIN", 1.0f / 30.0f },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.define);
		std::string text = demo(c.define);
		size_t at = text.find("Demo: game step ");
		ASSERT_NE(at, std::string::npos) << text;
		float step = 0.0f;
		ASSERT_EQ(sscanf(text.c_str() + at, "Demo: game step %f", &step), 1) << text;
		EXPECT_NEAR(step, c.step, 1e-5f);
	}
}

/* The picture runs of the scenes: each scene's switch loads its own world
 * and names the picture after it; a DEMO_SCENE_ name the script does not
 * know is an error of the command line: it is logged and named on the
 * standard error, loads nothing and the launcher exits with a non-zero
 * status (it used to exit with 0).
 */
TEST_F(LauncherDemoTest, SceneSwitchesLoadTheirWorldOrLogAnUnknownName) {
	ASSERT_EQ(symlink((sourceData() + "scenes").c_str(), (data + "scenes").c_str()), 0);
	struct Case { const char *define; const char *loaded; const char *picture; };
	const Case cases[] = {
		{ "DEMO_SCREENSHOT,DEMO_SCENE_GRASS", "scenes/grass/grass.world", "grass.tga" },
		{ "DEMO_SCREENSHOT,DEMO_SCENE_PARTICLES", "scenes/particles/particles.world", "particles.tga" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.define);
		std::string text = demo(c.define);
		EXPECT_NE(text.find(std::string("Loading \"") + c.loaded), std::string::npos) << text;
		EXPECT_EQ(text.find("demo/demo.world"), std::string::npos) << text;
		EXPECT_TRUE(exists(save + "screenshots/" + c.picture)) << text;
	}
	
	int status = finish(start({ "-extern_define", "DEMO_SCREENSHOT, DEMO_SCENE_NOWHERE" }));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status << "\n" << err();
	EXPECT_NE(err().find("Demo: unknown scene DEMO_SCENE_NOWHERE"), std::string::npos) << err();
	std::string text = log();
	EXPECT_NE(text.find("Demo: unknown scene DEMO_SCENE_NOWHERE"), std::string::npos) << text;
	EXPECT_EQ(text.find(".world"), std::string::npos) << text;
	EXPECT_FALSE(exists(save + "screenshots/demo.tga")) << text;
}

namespace {

// pixels of a colour (within 8 in each channel) in a rectangle of a picture
int pixels_of(const Image &image, const int color[3], int x0, int y0, int x1, int y1) {
	int ret = 0;
	for(int y = y0; y < y1; y++) {
		for(int x = x0; x < x1; x++) {
			const unsigned char *p = image.getPixels() + (y * image.getWidth() + x) * 3;
			if(abs(p[0] - color[0]) <= 8 && abs(p[1] - color[1]) <= 8 && abs(p[2] - color[2]) <= 8) ret++;
		}
	}
	return ret;
}

class LauncherDemoXdotoolTest : public LauncherDemoTest {
	protected:
		// a small window draws quickly on the software driver of a busy machine
		enum { WIDTH = 640, HEIGHT = 360 };
		
		// a launcher left by a failed step ends with the test
		void TearDown() override {
			if(pid > 0) {
				kill(pid, SIGKILL);
				waitpid(pid, nullptr, 0);
			}
			if(terminal >= 0) close(terminal);
			LauncherDemoTest::TearDown();
		}
		
		bool wait_log(const std::string &text, int count = 1, int ms = 90000) {
			for(int t = 0; t < ms; t += 100) {
				std::string now = log();
				int n = 0;
				for(size_t at = now.find(text); at != std::string::npos; at = now.find(text, at + 1)) n++;
				if(n >= count) return true;
				usleep(100000);
			}
			return false;
		}
		// a console command typed on the launcher's terminal
		bool type(const std::string &command) {
			std::string line = command + "\n";
			return write(terminal, line.data(), line.size()) == (ssize_t)line.size();
		}
		// a picture taken by a command typed on the terminal, in RGB8
		bool grab(const std::string &name, Image &image) {
			std::string file = save + "screenshots/" + name;
			unlink(file.c_str());
			if(!type("video_grab " + name)) return false;
			for(int i = 0; i < 900 && !exists(file); i++) usleep(100000);
			// loaded once it is written whole
			for(int i = 0; i < 100; i++) {
				if(image.load(file.c_str()) && image.getWidth() == WIDTH && image.getHeight() == HEIGHT) return image.convertToFormat(IMAGE_FORMAT_RGB8) != 0;
				usleep(100000);
			}
			return false;
		}
		// the demo started in a small window under the test's X server, the
		// window found and focused; the launcher's terminal takes commands
		void launch() {
			video_app = "opengl";
			display.clear();
			// the driver's nameless lasting allocations are the render tests' concern
			environment = { { "ASAN_OPTIONS", "detect_leaks=0" } };
			pid = start({ "-video_mode", "-1", "-video_width", std::to_string(WIDTH), "-video_height", std::to_string(HEIGHT) }, &terminal);
			ASSERT_TRUE(wait_log("Demo: update, frame 2")) << log() << err();
			XTool search;
			ASSERT_TRUE(search.start({ "xdotool", "search", "--sync", "--name", "Velmora" }));
			for(int i = 0; i < 2000 && !search.poll_exit(); i++) usleep(10000);
			id = search.output.substr(0, search.output.find('\n'));
			ASSERT_FALSE(id.empty());
			ASSERT_EQ(focus(), 0);
		}
		// the console's quit; the launcher's status
		int quit() {
			if(!type("quit")) return -1;
			int status = finish(pid);
			pid = -1;
			close(terminal);
			terminal = -1;
			return status;
		}
		// without a window manager the test gives the window the focus, which
		// takes the keys
		int focus() { return x_run({ "xdotool", "windowfocus", "--sync", id }); }
		// the pointer there, the button held over a few slow frames
		int click(int x, int y) {
			return x_run({ "xdotool", "mousemove", "--window", id, std::to_string(x), std::to_string(y), "sleep", "1.0",
				"mousedown", "1", "sleep", "1.0", "mouseup", "1", "sleep", "1.0" });
		}
		int hold(const std::vector<std::string> &keys, const char *seconds) {
			std::vector<std::string> args = { "xdotool", "keydown" };
			args.insert(args.end(), keys.begin(), keys.end());
			args.insert(args.end(), { "sleep", seconds, "keyup" });
			args.insert(args.end(), keys.begin(), keys.end());
			args.insert(args.end(), { "sleep", "1.0" });
			return x_run(args);
		}
		// Esc acts on each press: tapped, shorter than the key's repeat
		// delay, so that a held key's repeats do not press it again
		int tap_escape() { return hold({ "Escape" }, "0.4"); }
		// the back-quote key toggles the console: it is tapped, shorter than
		// the key's repeat delay, until a picture shows the console open or
		// closed (a tap between two slow frames is missed). The script places
		// the HUD before the console's own update: a frame slow enough to
		// take the tap and the picture's command together draws the console
		// coming with the HUD still where it was. Pictures are taken until
		// the HUD has followed (settled), or the console shows its old state,
		// which asks for another tap; the test checks the last picture
		bool toggle_console(int open, const std::string &name, Image &image, const std::function<bool(const Image &)> &settled) {
			for(int i = 0; i < 6; i++) {
				if(focus() != 0 || hold({ "grave" }, "0.4") != 0) return false;
				for(int j = 0; j < 10; j++) {
					if(grab(name, image) == false) return false;
					int text = pixels_of(image, CONSOLE_TEXT, 0, 0, WIDTH, HEIGHT / 2);
					if(open ? (text <= 100) : (text >= 20)) break;
					if(settled(image) || j == 9) return true;
				}
			}
			return false;
		}
		
		// the sound's volume the log has first or last, -1 without one
		float logged_volume(bool first) {
			std::string text = log();
			size_t at = first ? text.find("Demo: volume ") : text.rfind("Demo: volume ");
			float ret = -1.0f;
			if(at == std::string::npos || sscanf(text.c_str() + at, "Demo: volume %f", &ret) != 1) return -1.0f;
			return ret;
		}
		// which of the menu's buttons are lit: their frame left of the text
		// turns from grey to blue
		std::vector<bool> lit_buttons(const Image &image) {
			std::vector<bool> ret;
			for(int y : { PLAY_Y, SETTINGS_Y, QUIT_Y }) {
				const unsigned char *p = image.getPixels() + (y * image.getWidth() + PLAY_X - 100) * 3;
				ret.push_back(p[2] > p[0] + 45);
			}
			return ret;
		}
		// the menu's buttons as a picture taken once the menu has come and
		// its buttons have faded in or out shows them
		std::vector<bool> settled_lit_buttons() {
			usleep(1500000);
			Image menu;
			if(grab("menu.tga", menu) == false) return {};
			return lit_buttons(menu);
		}
		
		// a rectangle of a picture, both ends inside
		struct Box { int x0, y0, x1, y1; };
		// the GUI's text in its default colour, and the white of a check box
		static bool bright(const Image &image, int x, int y) {
			const unsigned char *p = image.getPixels() + (y * image.getWidth() + x) * 3;
			return p[2] >= 235 && p[0] >= 190;
		}
		// the runs of rows of an area that hold bright pixels: its lines of text
		static std::vector<Box> text_lines(const Image &image, const Box &area) {
			std::vector<Box> ret;
			for(int y = area.y0; y <= area.y1; y++) {
				bool text = false;
				for(int x = area.x0; x <= area.x1 && !text; x++) text = bright(image, x, y);
				if(text && !ret.empty() && ret.back().y1 == y - 1) ret.back().y1 = y;
				else if(text) ret.push_back({ area.x0, y, area.x1, y });
			}
			return ret;
		}
		// the runs of columns of a line that hold bright pixels, each with the
		// rows it covers: the line's glyphs (and a check box's square)
		static std::vector<Box> glyphs(const Image &image, const Box &line) {
			std::vector<Box> ret;
			for(int x = line.x0; x <= line.x1; x++) {
				int y0 = -1, y1 = -1;
				for(int y = line.y0; y <= line.y1; y++) {
					if(!bright(image, x, y)) continue;
					if(y0 < 0) y0 = y;
					y1 = y;
				}
				if(y0 < 0) continue;
				if(!ret.empty() && ret.back().x1 == x - 1) {
					Box &b = ret.back();
					b.x1 = x;
					b.y0 = std::min(b.y0, y0);
					b.y1 = std::max(b.y1, y1);
				} else {
					ret.push_back({ x, y0, x, y1 });
				}
			}
			return ret;
		}
		// the height of the first glyph of the first line of an area: the
		// size of a title's capital
		static int first_capital(const Image &image, const Box &area) {
			std::vector<Box> lines = text_lines(image, area);
			if(lines.empty()) return 0;
			std::vector<Box> g = glyphs(image, lines[0]);
			return g.empty() ? 0 : g[0].y1 - g[0].y0 + 1;
		}
		
		// the middle of the menu's buttons (Play, Settings, Quit): the menu is
		// centred
		const int PLAY_X = WIDTH / 2, PLAY_Y = HEIGHT / 2 - 24, SETTINGS_Y = HEIGHT / 2 + 13, QUIT_Y = HEIGHT / 2 + 51;
		// the inside of the menu's window, below its frame
		const Box MENU_AREA = { WIDTH / 2 - 128, HEIGHT / 2 - 86, WIDTH / 2 + 128, HEIGHT / 2 + 86 };
		// the settings' window: its inside; the row of the volume slider,
		// where its handle stands at 100, the left end of its track and its
		// width; the middle of its Back button
		const Box SETTINGS_AREA = { WIDTH / 2 - 174, HEIGHT / 2 - 124, WIDTH / 2 + 172, HEIGHT / 2 + 122 };
		const int VOLUME_Y = HEIGHT / 2 + 52, VOLUME_FULL_X = WIDTH / 2 + 90, VOLUME_LEFT = WIDTH / 2 - 62, VOLUME_WIDTH = 160;
		const int BACK_Y = HEIGHT / 2 + 89;
		// the slider's handle
		const int HANDLE[3] = { 190, 200, 215 };
		// the HUD line's colour, the GUI's default; its disabled colour, in
		// which the GUI draws it while the console holds the focus; the
		// console's text
		const int HUD[3] = { 221, 221, 255 };
		const int HUD_DIMMED[3] = { 134, 156, 170 };
		const int CONSOLE_TEXT[3] = { 186, 221, 237 };
		XServer server;
		std::string id;
		pid_t pid = -1;
		int terminal = -1;
};

}

/* Play, the mouse, the keys and Esc as a new user plays them. The actor
 * does not walk before Play; Play hands it the keys and the mouse, which
 * turns the view (mouse look used to stay off); Esc brings the menu back
 * (it used to do nothing), and there neither the keys nor the mouse reach
 * the actor; the game waits there: its clock stands still, and an actor
 * that jumped just before stays in the air (the world went on, and he fell
 * under the menu); Play goes on from where it stopped. The turning keys show
 * that the keys reach the actor while it plays: they turn it at a rate,
 * however slowly the frames come. The console opened while playing leaves
 * the HUD's line in the bottom right corner, below it (it used to cover
 * the line), and the line is back at the top once the console is closed;
 * the console's text keeps a margin from the screen's left edge; the mouse
 * moved while it is open does not turn the view (it did).
 */
TEST_F(LauncherDemoXdotoolTest, EscMouseLookAndTheConsoleFromXdotool) {
	if(!x_tool_exists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	ASSERT_NO_FATAL_FAILURE(launch());
	
	// w under the start menu, then Play: the actor stands where it was put
	ASSERT_EQ(x_run({ "xdotool", "mousemove", "--window", id, "20", "20", "sleep", "0.5" }), 0);
	ASSERT_EQ(hold({ "w" }, "2.0"), 0);
	ASSERT_EQ(click(PLAY_X, PLAY_Y), 0);
	ASSERT_TRUE(wait_log("Demo: playing at")) << "Play was not pressed\n" << log();
	std::vector<Actor> played = actors(log(), "playing");
	ASSERT_EQ(played.size(), 1u) << log();
	EXPECT_NEAR(played[0].x, 5.5f, 0.05f);
	EXPECT_NEAR(played[0].y, -5.3f, 0.05f);
	
	// the mouse to the right turns the yaw, the up key the pitch; then Esc
	ASSERT_EQ(focus(), 0);
	ASSERT_EQ(x_run({ "xdotool", "mousemove_relative", "--", "100", "0", "sleep", "1.0" }), 0);
	ASSERT_EQ(hold({ "Up" }, "1.5"), 0);
	// a jump, and Esc while the actor is in the air (Esc is held for less
	// than the key's repeat delay, as a tap)
	ASSERT_EQ(x_run({ "xdotool", "keydown", "space", "sleep", "0.25", "keydown", "Escape", "sleep", "0.35",
		"keyup", "Escape", "space", "sleep", "1.0" }), 0);
	ASSERT_TRUE(wait_log("Demo: paused at")) << "Esc did not bring the menu back\n" << log();
	EXPECT_TRUE(wait_log("Demo: menu", 2)) << log();
	std::vector<Actor> paused = actors(log(), "paused");
	ASSERT_EQ(paused.size(), 1u) << log();
	EXPECT_GT(paused[0].phi, played[0].phi + 5.0f) << "the mouse did not turn the view";
	EXPECT_LT(paused[0].theta, played[0].theta - 5.0f) << "the up key did not reach the actor";
	
	// the menu back, the pointer on Quit: Quit alone is lit (Play, clicked
	// last, used to be lit beside it)
	ASSERT_EQ(x_run({ "xdotool", "mousemove", "--window", id, std::to_string(PLAY_X), std::to_string(QUIT_Y), "sleep", "1.0" }), 0);
	Image menu;
	std::vector<bool> lit;
	for(int i = 0; i < 10 && (lit.empty() || !lit[2]); i++) {
		ASSERT_TRUE(grab("menu.tga", menu)) << log();
		lit = lit_buttons(menu);
	}
	EXPECT_EQ(lit, std::vector<bool>({ false, false, true })) << "Play, Settings, Quit";
	
	// under the menu neither the keys nor the mouse reach the actor
	ASSERT_EQ(focus(), 0);
	ASSERT_EQ(x_run({ "xdotool", "mousemove", "--window", id, "20", "20", "sleep", "0.5",
		"mousemove", "--window", id, "220", "20", "sleep", "0.5" }), 0);
	ASSERT_EQ(hold({ "w", "Up" }, "2.0"), 0);
	ASSERT_EQ(click(PLAY_X, PLAY_Y), 0);
	ASSERT_TRUE(wait_log("Demo: playing at", 2)) << "Play was not pressed again\n" << log();
	played = actors(log(), "playing");
	ASSERT_EQ(played.size(), 2u) << log();
	EXPECT_NEAR(played[1].x, paused[0].x, 0.1f) << "the actor walked under the menu";
	EXPECT_NEAR(played[1].y, paused[0].y, 0.1f) << "the actor walked under the menu";
	EXPECT_NEAR(played[1].phi, paused[0].phi, 0.5f) << "the mouse turned the view under the menu";
	EXPECT_NEAR(played[1].theta, paused[0].theta, 0.5f) << "the up key turned the view under the menu";
	// the game waited under the menu, a few seconds long: the clock where
	// Esc stopped it, the actor where it was, in the air or not
	float stopped = game_time(log(), "menu", 1), resumed = game_time(log(), "play", 1);
	ASSERT_GT(stopped, 0.0f) << log();
	EXPECT_NEAR(resumed, stopped, 0.011f) << "the game clock ran under the menu";
	// A frame slow enough to take the jump and Esc together (a loaded
	// machine) starts the jump before the pause: the log has the actor
	// still on the floor, read before that frame's physics flush, and the
	// flush shows the body ahead by its velocity over the time left of a
	// physics step, at most the jump's speed (2 g 0.5 m) for 1/60 s. Under
	// the menu it moves no further.
	float rise = played[1].z - paused[0].z;
	if(fabsf(paused[0].z - played[0].z) < 0.02f) {
		const float jump_step = sqrtf(2.0f * 9.8f * 0.5f) / 60.0f;
		EXPECT_GT(rise, -0.02f) << "the actor moved under the menu";
		EXPECT_LT(rise, jump_step + 0.02f) << "the actor moved under the menu";
	} else {
		EXPECT_NEAR(rise, 0.0f, 0.02f) << "the actor moved under the menu";
	}
	
	// the console open: the HUD's line is below it, in the bottom right
	// corner; closed: back at the top
	const int corner[4] = { WIDTH / 2, HEIGHT - 50, WIDTH, HEIGHT };
	const int top[4] = { 0, 0, WIDTH / 2, 30 };
	auto below = [&](const Image &image) { return pixels_of(image, HUD_DIMMED, corner[0], corner[1], corner[2], corner[3]) > 100; };
	auto back = [&](const Image &image) { return pixels_of(image, HUD, top[0], top[1], top[2], top[3]) > 100; };
	Image open;
	ASSERT_TRUE(toggle_console(1, "console.tga", open, below)) << "the console did not open\n" << log();
	EXPECT_GT(pixels_of(open, HUD_DIMMED, corner[0], corner[1], corner[2], corner[3]), 100) << "the HUD's line is not below the console";
	// the console's text and prompt keep a margin from the left edge (they
	// used to touch it)
	EXPECT_GT(pixels_of(open, CONSOLE_TEXT, 0, 0, WIDTH, HEIGHT / 2), 100);
	EXPECT_EQ(pixels_of(open, CONSOLE_TEXT, 0, 0, 4, HEIGHT / 2), 0) << "the console's text touches the left edge";
	// the mouse moved while the console is open
	ASSERT_EQ(x_run({ "xdotool", "mousemove_relative", "--", "100", "0", "sleep", "1.0" }), 0);
	Image closed;
	ASSERT_TRUE(toggle_console(0, "closed.tga", closed, back)) << "the console did not close\n" << log();
	EXPECT_GT(pixels_of(closed, HUD, top[0], top[1], top[2], top[3]), 100) << "the HUD's line is not at the top";
	EXPECT_EQ(pixels_of(closed, HUD, corner[0], corner[1], corner[2], corner[3]), 0);
	// a margin from the edges (the line used to touch the left one)
	EXPECT_EQ(pixels_of(closed, HUD, 0, 0, 6, 30), 0) << "the HUD's line touches the left edge";
	EXPECT_EQ(pixels_of(closed, HUD, 0, 0, WIDTH / 2, 6), 0) << "the HUD's line touches the top edge";
	ASSERT_EQ(tap_escape(), 0);
	ASSERT_TRUE(wait_log("Demo: paused at", 2)) << "Esc did not bring the menu back\n" << log();
	paused = actors(log(), "paused");
	ASSERT_EQ(paused.size(), 2u) << log();
	EXPECT_NEAR(paused[1].phi, played[1].phi, 0.5f) << "the mouse turned the view under the console";
	
	int status = quit();
	EXPECT_TRUE(exited_with(status, 0)) << status << "\n" << err();
}

/* The settings as a player reads them, and the volume kept by the next run.
 * The window's title is as large as the menu's (it was the labels' size);
 * the headings are larger than the settings below them and stand apart from
 * the group above (they looked like one more setting); a check box's label
 * keeps a blank from its square (it touched it), and the volume's name
 * starts where the check boxes' labels do; the volume shows its
 * value in percent beside its slider (it showed none). The volume set
 * there is kept by the next run, like the video settings: the slider is
 * dragged, Back and Quit are clicked, and the next run's sound has that
 * volume after the world's load and its slider shows it (it used to be
 * back at 100).
 */
TEST_F(LauncherDemoXdotoolTest, SettingsKeepTheVolumeFromXdotool) {
	if(!x_tool_exists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	ASSERT_NO_FATAL_FAILURE(launch());
	EXPECT_NE(log().find("Demo: volume 1.00"), std::string::npos) << log();
	usleep(1500000);
	Image menu;
	ASSERT_TRUE(grab("menu.tga", menu)) << log();
	const int menu_capital = first_capital(menu, MENU_AREA);
	ASSERT_GT(menu_capital, 0) << "no menu's title";
	
	// the settings' lines: the title, Video, Shadows, Post effects, Sound,
	// Volume, Back; the window grows out of the middle, smaller meanwhile:
	// grabbed once it has had the time to grow, and until it is whole
	ASSERT_EQ(click(PLAY_X, SETTINGS_Y), 0);
	ASSERT_TRUE(wait_log("Demo: settings")) << "Settings was not pressed\n" << log();
	usleep(1000000);
	Image settings;
	std::vector<Box> lines;
	for(int i = 0; i < 10 && lines.size() != 7; i++) {
		ASSERT_TRUE(grab("settings.tga", settings)) << log();
		lines = text_lines(settings, SETTINGS_AREA);
	}
	ASSERT_EQ(lines.size(), 7u);
	EXPECT_NEAR(first_capital(settings, lines[0]), menu_capital, 2) << "the settings' title is not the menu's size";
	std::vector<Box> video = glyphs(settings, lines[1]), shadows = glyphs(settings, lines[2]);
	ASSERT_GE(video.size(), 1u);
	ASSERT_GE(shadows.size(), 2u);
	// the heading's V against the check box's label's S
	EXPECT_GE(video[0].y1 - video[0].y0, shadows[1].y1 - shadows[1].y0 + 3) << "the heading is not larger than the settings";
	EXPECT_GT(lines[4].y0 - lines[3].y1, lines[3].y0 - lines[2].y1 + 4) << "the Sound heading does not stand apart from the video settings";
	EXPECT_GE(shadows[1].x0 - shadows[0].x1 - 1, 5) << "the check box's label touches its square";
	// the Volume's V under the label's S (it began between the square and the label)
	std::vector<Box> name = glyphs(settings, lines[5]);
	ASSERT_GE(name.size(), 1u);
	EXPECT_NEAR(name[0].x0, shadows[1].x0, 1) << "the volume's name is not in line with the check boxes' labels";
	// the value right of the slider's track
	auto value = [&](const Image &image, const Box &line) {
		std::vector<Box> ret;
		for(const Box &g : glyphs(image, line)) {
			if(g.x0 > VOLUME_LEFT + VOLUME_WIDTH) ret.push_back(g);
		}
		return ret;
	};
	std::vector<Box> full = value(settings, lines[5]);
	EXPECT_GE(full.size(), 4u) << "the volume does not show 100%";
	
	// the handle from 100 to about a third, held over a few slow frames
	const int dropped = VOLUME_LEFT + VOLUME_WIDTH / 3;
	ASSERT_EQ(x_run({ "xdotool", "mousemove", "--window", id, std::to_string(VOLUME_FULL_X), std::to_string(VOLUME_Y), "sleep", "1.0",
		"mousedown", "1", "sleep", "1.0", "mousemove", "--window", id, std::to_string(PLAY_X), std::to_string(VOLUME_Y), "sleep", "1.0",
		"mousemove", "--window", id, std::to_string(dropped), std::to_string(VOLUME_Y), "sleep", "1.0", "mouseup", "1", "sleep", "1.0" }), 0);
	// a value of two digits shows one glyph less, and ends further left
	ASSERT_TRUE(grab("settings.tga", settings)) << log();
	std::vector<Box> third = value(settings, lines[5]);
	EXPECT_GE(third.size(), 3u) << "the volume does not show its value";
	if(full.size() >= 4 && third.size() >= 3) {
		EXPECT_LT(third.back().x1, full.back().x1 - 4) << "the volume's value did not change";
	}
	ASSERT_EQ(click(PLAY_X, BACK_Y), 0);
	ASSERT_TRUE(wait_log("Demo: menu", 2)) << "Back was not pressed\n" << log();
	float volume = logged_volume(false);
	EXPECT_NEAR(volume, 0.33f, 0.1f) << log();
	ASSERT_EQ(click(PLAY_X, QUIT_Y), 0);
	int status = finish(pid);
	pid = -1;
	EXPECT_TRUE(exited_with(status, 0)) << status << "\n" << err();
	close(terminal);
	terminal = -1;
	std::string config = read_file(save + "velmora.cfg");
	char item[64];
	snprintf(item, sizeof(item), "<item name=\"demo_volume\" type=\"int\">%d</item>", (int)lroundf(volume * 100.0f));
	EXPECT_NE(config.find(item), std::string::npos) << item << "\n" << config;
	
	// the next run: the sound has the volume after the world's load, and the
	// slider's handle stands where it was dropped
	unlink((save + "log.html").c_str());
	ASSERT_NO_FATAL_FAILURE(launch());
	EXPECT_NEAR(logged_volume(true), volume, 0.006f) << log();
	ASSERT_EQ(click(PLAY_X, SETTINGS_Y), 0);
	ASSERT_TRUE(wait_log("Demo: settings")) << "Settings was not pressed\n" << log();
	// the window grows out of the middle: grabbed until it is whole
	int handle = 0, sum = 0;
	for(int i = 0; i < 10 && handle == 0; i++) {
		Image settings;
		ASSERT_TRUE(grab("settings.tga", settings)) << log();
		for(int x = VOLUME_LEFT; x < VOLUME_LEFT + VOLUME_WIDTH; x++) {
			if(pixels_of(settings, HANDLE, x, VOLUME_Y, x + 1, VOLUME_Y + 1) == 0) continue;
			handle++;
			sum += x;
		}
	}
	ASSERT_GT(handle, 0) << "no slider's handle";
	EXPECT_NEAR(sum / handle, dropped, 12) << "the slider is not where it was left";
	status = quit();
	EXPECT_TRUE(exited_with(status, 0)) << status << "\n" << err();
}

/* Esc as a player tries it first: on the start menu it does nothing (there
 * is no game to go back to); on the settings it goes back to the menu; on
 * the menu of a paused game it goes on with the game as Play does, the keys
 * reaching the actor again (Esc did nothing on either). The menu opens with
 * no button lit although the pointer lay on Settings: at the start, where
 * the window came up under the pointer, and after Esc, where mouse look had
 * left it at the window's centre (Settings was lit each time).
 */
TEST_F(LauncherDemoXdotoolTest, EscGoesBackAndTheMenuOpensWithNoButtonLitFromXdotool) {
	if(!x_tool_exists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	// the window comes up in the screen's top left corner: its Settings
	// button there
	ASSERT_EQ(x_run({ "xdotool", "mousemove", std::to_string(PLAY_X), std::to_string(SETTINGS_Y) }), 0);
	ASSERT_NO_FATAL_FAILURE(launch());
	EXPECT_EQ(settled_lit_buttons(), std::vector<bool>({ false, false, false })) << "at the start: Play, Settings, Quit";
	
	// Esc on the start menu: no game starts
	ASSERT_EQ(tap_escape(), 0);
	usleep(2000000);
	EXPECT_EQ(log().find("Demo: playing at"), std::string::npos) << log();
	
	// Esc on the settings: back to the menu
	ASSERT_EQ(click(PLAY_X, SETTINGS_Y), 0);
	ASSERT_TRUE(wait_log("Demo: settings")) << "Settings was not pressed\n" << log();
	ASSERT_EQ(tap_escape(), 0);
	ASSERT_TRUE(wait_log("Demo: menu", 2)) << "Esc did not go back from the settings\n" << log();
	
	// Play, then Esc: the menu with none lit
	ASSERT_EQ(click(PLAY_X, PLAY_Y), 0);
	ASSERT_TRUE(wait_log("Demo: playing at")) << "Play was not pressed\n" << log();
	ASSERT_EQ(focus(), 0);
	ASSERT_EQ(tap_escape(), 0);
	ASSERT_TRUE(wait_log("Demo: paused at")) << "Esc did not bring the menu back\n" << log();
	ASSERT_TRUE(wait_log("Demo: menu", 3)) << log();
	EXPECT_EQ(settled_lit_buttons(), std::vector<bool>({ false, false, false })) << "after Esc: Play, Settings, Quit";
	
	// Esc on the menu: the game goes on, and the up key turns the actor
	ASSERT_EQ(tap_escape(), 0);
	ASSERT_TRUE(wait_log("Demo: playing at", 2)) << "Esc did not go on with the game\n" << log();
	ASSERT_EQ(hold({ "Up" }, "1.5"), 0);
	ASSERT_EQ(tap_escape(), 0);
	ASSERT_TRUE(wait_log("Demo: paused at", 2)) << "Esc did not bring the menu back\n" << log();
	std::vector<Actor> paused = actors(log(), "paused");
	ASSERT_EQ(paused.size(), 2u) << log();
	EXPECT_LT(paused[1].theta, paused[0].theta - 5.0f) << "the up key did not reach the actor after Esc";
	EXPECT_EQ(actors(log(), "playing").size(), 2u) << log();
	
	int status = quit();
	EXPECT_TRUE(exited_with(status, 0)) << status << "\n" << err();
}

/* A saved state comes back as it was saved. One saved under the menu (Esc)
 * shows the menu, its clock stopped, and Play goes on from there (it came
 * back with the clock stopped and no menu: only Esc and Play got the game
 * going). One saved while playing comes back played, its clock running,
 * although the menu was up when it was restored.
 */
TEST_F(LauncherDemoXdotoolTest, RestoredStateRunsOrShowsTheMenuFromXdotool) {
	if(!x_tool_exists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	ASSERT_NO_FATAL_FAILURE(launch());
	
	// Play, Esc, a state saved under the menu; Esc goes on with the game, and
	// a state saved while playing
	ASSERT_EQ(click(PLAY_X, PLAY_Y), 0);
	ASSERT_TRUE(wait_log("Demo: playing at")) << "Play was not pressed\n" << log();
	ASSERT_EQ(focus(), 0);
	ASSERT_EQ(tap_escape(), 0);
	ASSERT_TRUE(wait_log("Demo: menu", 2)) << "Esc did not bring the menu back\n" << log();
	ASSERT_TRUE(type("state_save paused"));
	ASSERT_TRUE(wait_log("world state to")) << log();
	ASSERT_EQ(tap_escape(), 0);
	ASSERT_TRUE(wait_log("Demo: playing at", 2)) << "Esc did not go on with the game\n" << log();
	ASSERT_TRUE(type("state_save playing"));
	ASSERT_TRUE(wait_log("world state to", 2)) << log();
	// a save that failed (a full disk) shows here, not as a menu missing
	// after the restore
	usleep(500000);
	ASSERT_EQ(log().find("Engine::state_save()"), std::string::npos) << log();
	ASSERT_EQ(log().find("FileSave::"), std::string::npos) << log();
	
	// the state saved under the menu, restored while playing: the menu on
	// the screen over the clock where it stopped; Play goes on from there
	ASSERT_TRUE(type("state_restore paused"));
	ASSERT_TRUE(wait_log("Restoring \"")) << log();
	EXPECT_TRUE(wait_log("Demo: menu", 3, 30000)) << "no menu over the restored game\n" << log();
	// a slow machine (the sanitizers) shows it some frames after the log
	Image menu;
	size_t lines = 0;
	for(int i = 0; i < 40 && lines != 4; i++) {
		usleep(500000);
		ASSERT_TRUE(grab("restored.tga", menu)) << log();
		lines = text_lines(menu, MENU_AREA).size();
	}
	EXPECT_EQ(lines, 4u) << "the menu's title, Play, Settings and Quit";
	float stopped = game_time(log(), "menu", 1);
	ASSERT_GT(stopped, 0.0f) << log();
	EXPECT_NEAR(game_time(log(), "menu", 2), stopped, 0.011f) << log();
	ASSERT_EQ(click(PLAY_X, PLAY_Y), 0);
	ASSERT_TRUE(wait_log("Demo: playing at", 3)) << "Play was not pressed\n" << log();
	EXPECT_NEAR(game_time(log(), "play", 2), stopped, 0.011f) << log();
	
	// the state saved while playing, restored under the menu: played on,
	// with the clock running until Esc
	ASSERT_EQ(focus(), 0);
	ASSERT_EQ(tap_escape(), 0);
	ASSERT_TRUE(wait_log("Demo: menu", 4)) << "Esc did not bring the menu back\n" << log();
	ASSERT_TRUE(type("state_restore playing"));
	ASSERT_TRUE(wait_log("Restoring \"", 2)) << log();
	EXPECT_TRUE(wait_log("Demo: playing at", 4, 30000)) << "the restored game was not played on\n" << log();
	usleep(2000000);
	ASSERT_EQ(focus(), 0);
	ASSERT_EQ(tap_escape(), 0);
	ASSERT_TRUE(wait_log("Demo: menu", 5)) << "Esc did not bring the menu back\n" << log();
	EXPECT_GT(game_time(log(), "menu", 4), game_time(log(), "play", 3) + 0.5f) << "the restored clock stood still\n" << log();
	
	int status = quit();
	EXPECT_TRUE(exited_with(status, 0)) << status << "\n" << err();
}

// The application controls through the launcher: bindings and mouse
// settings made by a script are kept in the configuration of one home
// between two headless runs, and on OpenGL under a private X server keys,
// buttons and mouse motion from xdotool drive the states and the deltas.

#include <gtest/gtest.h>

#include "../engine/XServer.h"
#include "LauncherRun.h"

#include <X11/Xlib.h>

namespace {

using namespace launcher_run;

// Scripts run inside the launcher set or watch the controls and report through the log, which the
// tests search for exact phrases and count. The first test runs the launcher twice on one root,
// swapping the script in between, so that what the second run reads can come only from the saved
// configuration. The second test keeps one launcher running and alternates between sending input
// and waiting for the matching log line. Its final counts are taken after the launcher has ended,
// when no more lines can arrive.
int launcherControlsCount(const std::string &text, const std::string &part) {
	int ret = 0;
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ret++;
	return ret;
}

// The exit code has a meaning only after a normal exit, so that is tested first; a run ended by a
// signal gives false for any code.
bool launcher_controls_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// Makes the bindings that the second run must find, and logs the name of a key, a button and an
// unbound state. The calls with 32 and -1 try the numbers just outside the valid states, on the
// controls object and on the engine's own functions.
constexpr const char *first_script =
	"int init() {\n"
	"	engine.controls.setStateKey(3,267);\n"
	"	engine.controls.setStateButton(5,APP_BUTTON_RIGHT);\n"
	"	engine.controls.setAlwaysRun(1);\n"
	"	engine.controls.setMouseSensitivity(2.5);\n"
	"	log.message(\"name 3: \" + engine.controls.getStateName(3) + \"\\n\");\n"
	"	log.message(\"name 5: \" + engine.controls.getStateName(5) + \"\\n\");\n"
	"	log.message(\"name 6: \" + engine.controls.getStateName(6) + \"\\n\");\n"
	"	ControlsXPad360 pad = new ControlsXPad360(0);\n"
	"	pad.setStateButton(CONTROLS_STATE_FIRE,CONTROLS_XPAD360_BUTTON_A);\n"
	"	log.message(\"pad: \" + pad.getStateName(CONTROLS_STATE_FIRE) + \"\\n\");\n"
	"	delete pad;\n"
	"	Controls c = engine.getControls();\n"
	"	c.setState(32,7); c.setState(-1,7);\n"
	"	engine.controls.setState(32,7); engine.controls.setState(-1,7);\n"
	"	log.message(\"after: \" + (c.getMouseDX() == 0.0) + \" \" + c.getType() + \" \" + c.getState(32) + \"\\n\");\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

// The values are logged before state 3 is unbound with key 0, so one run shows both that the
// settings were read and that an unbinding is saved.
constexpr const char *second_script =
	"int init() {\n"
	"	log.message(\"read: \" + engine.controls.getStateKey(3) + \" \" + engine.controls.getStateButton(5) + \" \" + engine.controls.getAlwaysRun() + \" \" + engine.controls.getStateName(3) + \"\\n\");\n"
	"	engine.controls.setStateKey(3,0);\n"
	"	return 1;\n"
	"}\n"
	"int update() { return 1; }\n"
	"int shutdown() { return 1; }\n";

class LauncherControlsTest : public LauncherFixture { };

}

/*
 */
TEST_F(LauncherControlsTest, BindingsKeptInTheConfigurationOfOneHome) {
	make_root("/tmp/velmora-launcher-controls-XXXXXX", first_script);
	int status = finish(start({ "-console_command", "quit" }));
	ASSERT_TRUE(launcher_controls_exited_with(status, 0)) << status << "\n" << err();
	std::string text = log();
	// Counting to exactly one also catches a line that is logged twice.
	EXPECT_EQ(launcherControlsCount(text, "name 3: key RIGHT"), 1) << text;
	EXPECT_EQ(launcherControlsCount(text, "name 5: button RIGHT"), 1) << text;
	EXPECT_EQ(launcherControlsCount(text, "name 6: empty"), 1) << text;
	EXPECT_EQ(launcherControlsCount(text, "pad: button a"), 1) << text;
	// states outside 0-31 reach nothing: no delta, no type, no state
	EXPECT_EQ(launcherControlsCount(text, "after: 1 0 0"), 1) << text;
	// Read after the first run has ended and before the second one changes it.
	std::string config = read_file(save + "velmora.cfg");
	EXPECT_EQ(config_item(config, "controls_key_3"), "267");
	// The script binds this button by its constant APP_BUTTON_RIGHT; the configuration holds the
	// number.
	EXPECT_EQ(config_item(config, "controls_button_5"), "4");
	EXPECT_EQ(config_item(config, "controls_always_run"), "1");
	EXPECT_EQ(config_item(config, "controls_mouse_sensitivity"), "2.5");
	
	// the second run reads them back and unbinds state 3
	write_file(data + "core/velmora.cpp", second_script);
	// The root is not made anew, so this run finds the configuration of the first.
	status = finish(start({ "-console_command", "quit" }));
	ASSERT_TRUE(launcher_controls_exited_with(status, 0)) << status << "\n" << err();
	text = log();
	// The next check would also accept a longer line that begins the same way, so this one rules
	// out a button name after the key.
	EXPECT_EQ(launcherControlsCount(text, "read: 267 4 1 key RIGHT or button"), 0) << text;
	EXPECT_EQ(launcherControlsCount(text, "read: 267 4 1 key RIGHT"), 1) << text;
	config = read_file(save + "velmora.cfg");
	// Unbinding leaves no value for the key, while button 5, which the second script does not
	// touch, keeps its own.
	EXPECT_EQ(config_item(config, "controls_key_3"), "");
	EXPECT_EQ(config_item(config, "controls_button_5"), "4");
}

namespace {

// States are logged only when they change, so a key held over many frames gives one line and the
// counts in the test are exact. Mouse deltas are logged in each frame that has one. The key
// callback returns 1 for key 120, the one bound to jump, and "ready" follows the enabling of the
// mouse in the first update.
constexpr const char *input_script =
	"int forward = 0; int jump = 0; int fire = 0;\n"
	"int init() {\n"
	"	engine.app.setUpdate(1);\n"
	"	engine.controls.setStateKey(CONTROLS_STATE_FORWARD,119);\n"
	"	engine.controls.setStateKey(CONTROLS_STATE_JUMP,120);\n"
	"	engine.controls.setStateButton(CONTROLS_STATE_FIRE,APP_BUTTON_LEFT);\n"
	"	engine.controls.setKeyPressCallback(\"swallow\");\n"
	"	engine.controls.setMouseSensitivity(2.5);\n"
	"	engine.controls.setMouseInverse(1);\n"
	"	return 1;\n"
	"}\n"
	"int swallow(int key) { return key == 120; }\n"
	"int started = 0;\n"
	"int update() {\n"
	"	if(started == 0) { started = 1; engine.controls.setMouseEnabled(1); log.message(\"ready\\n\"); }\n"
	"	int f = engine.controls.getState(CONTROLS_STATE_FORWARD);\n"
	"	if(f != forward) { forward = f; log.message(\"forward \" + f + \"\\n\"); }\n"
	"	int j = engine.controls.getState(CONTROLS_STATE_JUMP);\n"
	"	if(j != jump) { jump = j; log.message(\"jump \" + j + \"\\n\"); }\n"
	"	int b = engine.controls.getState(CONTROLS_STATE_FIRE);\n"
	"	if(b != fire) { fire = b; log.message(\"fire \" + b + \"\\n\"); }\n"
	"	float dx = engine.controls.getMouseDX(); float dy = engine.controls.getMouseDY();\n"
	"	if(dx != 0.0 || dy != 0.0) log.message(\"delta \" + dx + \" \" + dy + \"\\n\");\n"
	"	return 1;\n"
	"}\n"
	"int shutdown() { return 1; }\n";

class LauncherControlsInputTest : public LauncherFixture {
	protected:
		// Finds text from any earlier moment of the run, so it suits only the first occurrence of
		// a line.
		bool wait_log(const std::string &text, int ms = 20000) {
			for(int t = 0; t < ms; t += 50) {
				if(log().find(text) != std::string::npos) return true;
				usleep(50000);
			}
			return false;
		}
		// Waits for a repeated line, such as the second "fire 1", which wait_log would find at
		// once in the first press. More matches than asked for also pass, so the test checks the
		// exact counts at the end.
		bool wait_count(const std::string &text, int count, int ms = 20000) {
			for(int t = 0; t < ms; t += 50) {
				if(launcherControlsCount(log(), text) >= count) return true;
				usleep(50000);
			}
			return false;
		}
		XServer server;
};

}

TEST_F(LauncherControlsInputTest, KeysButtonsAndMouseFromXdotool) {
	if(!x_tool_exists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	make_root("/tmp/velmora-launcher-input-XXXXXX", input_script);
	video_app = "opengl";
	display.clear();
	// the driver's nameless lasting allocations are the render tests' concern
	environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
	int terminal = -1;
	pid_t pid = start({ "-video_mode", "0" }, &terminal);
	ASSERT_TRUE(wait_log("ready")) << log();
	XTool search;
	ASSERT_TRUE(search.start({ "xdotool", "search", "--sync", "--name", "Velmora" }));
	// Gives the search up to 500 waits of 10 ms, about five seconds, to find the window and exit.
	for(int i = 0; i < 500 && !search.poll_exit(); i++) usleep(10000);
	std::string id = search.output.substr(0, search.output.find('\n'));
	ASSERT_FALSE(id.empty());
	
	// the pointer rests on the window, which then takes the keys
	ASSERT_EQ(x_run({ "xdotool", "mousemove", "--window", id, "100", "100", "sleep", "0.3" }), 0);
	// The key stays down after xdotool exits, so the pressed state can be checked before the
	// release is sent.
	ASSERT_EQ(x_run({ "xdotool", "keydown", "w", "sleep", "0.4" }), 0);
	EXPECT_TRUE(wait_log("forward 1")) << log();
	// The script starts from 0 and logs changes alone, so a "forward 0" here would mean that the
	// held key had been let go.
	EXPECT_EQ(launcherControlsCount(log(), "forward 0"), 0);
	ASSERT_EQ(x_run({ "xdotool", "keyup", "w", "sleep", "0.3" }), 0);
	EXPECT_TRUE(wait_log("forward 0")) << log();
	// swallowed by the script's key callback
	ASSERT_EQ(x_run({ "xdotool", "keydown", "x", "sleep", "0.4", "keyup", "x", "sleep", "0.3" }), 0);
	ASSERT_EQ(x_run({ "xdotool", "mousedown", "1", "sleep", "0.4" }), 0);
	EXPECT_TRUE(wait_log("fire 1")) << log();
	ASSERT_EQ(x_run({ "xdotool", "mouseup", "1", "sleep", "0.3" }), 0);
	EXPECT_TRUE(wait_log("fire 0")) << log();
	// the focus goes to another window while the button is held: the state
	// ends then, and the button's own release later changes nothing
	ASSERT_EQ(x_run({ "xdotool", "mousedown", "1", "sleep", "0.4" }), 0);
	EXPECT_TRUE(wait_count("fire 1", 2)) << log();
	// A second connection to the same server gives the test a window of its own to take the focus.
	Display *other_display = XOpenDisplay(server.display.c_str());
	ASSERT_NE(other_display, nullptr);
	Window other = XCreateSimpleWindow(other_display, DefaultRootWindow(other_display), 600, 600, 50, 50, 0, 0, 0);
	XMapWindow(other_display, other);
	// The server must have mapped the window before it gets the focus, since X refuses to focus a
	// window that is not viewable.
	XSync(other_display, False);
	XSetInputFocus(other_display, other, RevertToParent, CurrentTime);
	XSync(other_display, False);
	// The button is still down at this point, so this second "fire 0" can come only from the loss
	// of focus.
	EXPECT_TRUE(wait_count("fire 0", 2)) << log();
	ASSERT_EQ(x_run({ "xdotool", "mouseup", "1", "sleep", "0.3" }), 0);
	// Closing the connection also destroys the window, so the focus is handed back to the launcher
	// before the mouse moves.
	XCloseDisplay(other_display);
	ASSERT_EQ(x_run({ "xdotool", "windowfocus", "--sync", id, "sleep", "0.3" }), 0);
	ASSERT_EQ(x_run({ "xdotool", "mousemove_relative", "--", "10", "4", "sleep", "0.4" }), 0);
	// The move of 10 and 4 arrives halved as 5 and 2, at the sensitivity of 2.5 set by the script,
	// and the inverse setting turns the vertical part to -2.
	EXPECT_TRUE(wait_log("delta 5 -2")) << log();
	
	ASSERT_EQ(write(terminal, "quit\n", 5), 5);
	int status = finish(pid);
	close(terminal);
	EXPECT_TRUE(launcher_controls_exited_with(status, 0)) << status << "\n" << err();
	// The x key was pressed and released above, so a jump line would mean that the callback's 1
	// did not hold it back.
	EXPECT_EQ(launcherControlsCount(log(), "jump 1"), 0) << log();
	EXPECT_EQ(launcherControlsCount(log(), "fire 1"), 2) << log();
	// Two presses and two ends: the release sent while the other window had the focus must not
	// have added a third.
	EXPECT_EQ(launcherControlsCount(log(), "fire 0"), 2) << log();
	// the relative move came in one frame
	EXPECT_EQ(launcherControlsCount(log(), "delta 5 -2"), 1) << log();
}

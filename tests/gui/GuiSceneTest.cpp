// gui_scene as a user runs it on the do-nothing window: the layout tables.

#include "WidgetHarness.h"

using namespace gui_test;

namespace {

// the engine's logo, first on its screen GUI, in the bottom-left corner
const char *const LOGO = "- WidgetSprite 0 416 512 64";

// the table lines of a scene: the lines that start with a widget name and
// type, after the engine's logo
std::vector<std::string> guiSceneRunScene(const std::string &scene, const std::string &home) {
	std::string command = "HOME='" + home + "' '" VELMORA_GUI_SCENE "' -video_app null -sound_app null -scene " + scene + " 2>/dev/null";
	std::vector<std::string> lines;
	FILE *pipe = popen(command.c_str(), "r");
	if(pipe == nullptr) return lines;
	char buf[1024];
	while(fgets(buf, sizeof(buf), pipe)) {
		std::string line(buf);
		if(!line.empty() && line.back() == '\n') line.pop_back();
		// A table line reads name, type, x, y, width, height and, for some widgets, a text or
		// value. The space before "Widget" marks the type column; other printed lines are dropped.
		if(contains(line, " Widget")) lines.push_back(line);
	}
	EXPECT_EQ(pclose(pipe), 0) << scene;
	EXPECT_FALSE(lines.empty()) << scene;
	// front() and erase() need at least one line, so an empty run returns after its failure is
	// recorded.
	if(lines.empty()) return lines;
	EXPECT_EQ(lines.front(), LOGO) << scene;
	// With the logo gone, index 0 is the scene's own first widget, which the tests rely on.
	lines.erase(lines.begin());
	return lines;
}

TEST(GuiScene, LayoutTable) {
	TempDir home;
	std::vector<std::string> lines = guiSceneRunScene("layout", home.path);
	// Positions are relative to the parent. In v, b starts at 4 + 217 + 4 = 225, and h is centred
	// at (640 - 98) / 2 = 271. Within h, d starts at 2 + 40 + 2 = 44, while c, d and e show three
	// vertical alignments in a height of 19: c in the middle at (19 - 10) / 2 = 4, d filling from
	// 2 to 17, e ending at 12 + 5 = 17.
	std::vector<std::string> expected = {
		"v WidgetVBox 0 0 640 480",
		"a WidgetVBox 4 4 632 217",
		"b WidgetVBox 4 225 632 227",
		"h WidgetHBox 271 456 98 19",
		"c WidgetVBox 2 4 40 10",
		"d WidgetVBox 44 2 30 15",
		"e WidgetVBox 76 12 20 5",
	};
	EXPECT_EQ(lines, expected);
}

TEST(GuiScene, SplitAndBoxes) {
	TempDir home;
	std::vector<std::string> split = guiSceneRunScene("split", home.path);
	ASSERT_EQ(split.size(), 3u);
	EXPECT_EQ(split[0], "split WidgetVPaned 0 0 640 480");
	// the gain is halved: 480 - 8 - 100 over two
	EXPECT_EQ(split[1], "top WidgetVBox 0 0 640 236");
	// The lower half starts after the upper one and the 8 pixel bar: 236 + 8 = 244, and 244 + 236
	// fills the 480.
	EXPECT_EQ(split[2], "bottom WidgetVBox 0 244 640 236");
	std::vector<std::string> boxes = guiSceneRunScene("boxes", home.path);
	EXPECT_GE(boxes.size(), 20u);
	std::string all;
	for(auto &l : boxes) all += l + "\n";
	EXPECT_TRUE(contains(all, "scroll WidgetScrollBox"));
	EXPECT_TRUE(contains(all, "content WidgetVBox"));
	EXPECT_TRUE(contains(all, "tabs WidgetTabBox"));
	std::vector<std::string> lists = guiSceneRunScene("lists", home.path);
	ASSERT_EQ(lists.size(), 6u);
	// The table shows a line break in the text as "|", which keeps a widget on one line.
	EXPECT_TRUE(contains(lists[5], "text WidgetEditText") && contains(lists[5], " one|two"));
	EXPECT_TRUE(contains(lists[0], "combo WidgetComboBox") && contains(lists[0], " alpha"));
	// No row's text is printed for the list here, unlike the combo box and the tree, which show
	// theirs.
	EXPECT_TRUE(contains(lists[1], "list WidgetListBox 0 ") && !contains(lists[1], " l0"));
	EXPECT_TRUE(contains(lists[2], "tree WidgetTreeBox") && contains(lists[2], " top"));
	EXPECT_TRUE(contains(lists[3], "line WidgetEditLine") && contains(lists[3], " abc"));
	EXPECT_TRUE(contains(lists[4], "pass WidgetEditLine") && contains(lists[4], " hidden"));
	// the scene fails cleanly on a name it does not know
	std::string command = "HOME='" + home.path + "' '" VELMORA_GUI_SCENE "' -scene nothing >/dev/null 2>&1";
	EXPECT_NE(system(command.c_str()), 0);
}

TEST(GuiScene, ControlsTable) {
	TempDir home;
	std::vector<std::string> lines = guiSceneRunScene("controls", home.path);
	// The widgets stack without gaps, so each y is the y and height above it added up: 0 + 14 =
	// 14, 14 + 22 = 36, 36 + 22 = 58. The closing 0 or 1 is the checked state.
	// ControlsClickedWithTheMouse aims at these rectangles, so a change here moves its click
	// points too.
	std::vector<std::string> expected = {
		"caption WidgetLabel 0 0 55 14 Caption",
		"push WidgetButton 0 14 55 22 Push",
		"toggle WidgetButton 0 36 71 22 Toggle 0",
		"check WidgetCheckBox 0 58 62 16 Check 0",
		"r1 WidgetCheckBox 0 74 47 16 One 1",
		"r2 WidgetCheckBox 0 90 47 16 Two 0",
		"r3 WidgetCheckBox 0 106 60 16 Three 0",
		"icon WidgetIcon 0 122 32 32",
		"- WidgetHSpacer 0 154 640 8",
		"sprite WidgetSprite 0 162 40 20",
		"canvas WidgetCanvas 0 182 200 100",
	};
	EXPECT_EQ(lines, expected);
}

TEST(GuiScene, ValuesTable) {
	TempDir home;
	std::vector<std::string> lines = guiSceneRunScene("values", home.path);
	std::string all;
	// The line break put back lets a search such as " 30\n" pin a value to the end of its line.
	for(auto &l : lines) all += l + "\n";
	EXPECT_TRUE(contains(all, "slider WidgetHSlider 0 0 200 ")) << all;
	EXPECT_TRUE(contains(all, "readout WidgetLabel") && contains(all, " 30\n")) << all;
	ASSERT_EQ(lines.size(), 5u) << all;
	// The space is part of the comparison, so a value like 130 does not pass for 30. The slider
	// and its readout must agree, as must the edit line and the spin box below.
	EXPECT_EQ(lines[0].substr(lines[0].size() - 3), " 30");
	EXPECT_EQ(lines[1].substr(lines[1].size() - 3), " 30");
	EXPECT_TRUE(contains(lines[3], "num WidgetEditLine") && lines[3].substr(lines[3].size() - 2) == " 5") << all;
	EXPECT_TRUE(contains(lines[4], "spin WidgetSpinBox") && lines[4].substr(lines[4].size() - 2) == " 5") << all;
}

TEST(GuiScene, GizmoTable) {
	TempDir home;
	std::vector<std::string> lines = guiSceneRunScene("gizmo", home.path);
	ASSERT_EQ(lines.size(), 1u);
	// The 256 pixel square is centred: (640 - 256) / 2 = 192 and (480 - 256) / 2 = 112. The three
	// decimals are the gizmo's x, y and z, still at zero.
	EXPECT_EQ(lines[0], "gizmo WidgetExtend 192 112 256 256 0.000 0.000 0.000");
}

// a script in dir that runs its arguments under a private X server, whose
// number the server picks itself (xvfb-run -a races when runs overlap); it
// never resets, or a client connecting just as the last one left is refused
std::string privateX(const TempDir &dir) {
	// Xvfb writes its display number to descriptor 3, which goes to a temporary file; the loop
	// polls for up to 200 x 0.05 = 10 seconds until the file has content. The wrapped command's
	// exit code is kept before the server is killed and becomes the script's own, so callers can
	// test it.
	dir.write("withx.sh",
		"#!/bin/bash\n"
		"display=\"$(mktemp)\"\n"
		"Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>\"$display\" >/dev/null 2>&1 &\n"
		"xpid=$!\n"
		"for i in $(seq 200); do [ -s \"$display\" ] && break; sleep 0.05; done\n"
		"export DISPLAY=:$(head -n 1 \"$display\")\n"
		"rm -f \"$display\"\n"
		"\"$@\"; rc=$?\n"
		"kill $xpid; wait $xpid 2>/dev/null\n"
		"exit $rc\n");
	// This is only a command prefix: the caller appends the program to run, and dir must live
	// until that has finished.
	return "bash '" + dir("withx.sh") + "'";
}

// A scene on the OpenGL window under a private X server, driven by xdotool:
// "click:X,Y", "drag:X,Y;X,Y", "key:NAME", "type:TEXT". The mouse moves a
// moment before it clicks, as a hand does: the focus follows the hover of
// the frames before a press. Gives the printed lines, or "no tools".
std::string driveScene(const std::string &scene, const std::vector<std::string> &steps) {
	if(system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0) return "no tools";
	TempDir dir;
	// The script takes the output directory as its first argument and the steps as the rest. It
	// waits for "ready" before looking for the window, since input sent earlier would have no
	// target. A drag passes through a halfway point, so 420 to 470 stops at 445 and the scene sees
	// motion with the button down. At the end the scene gets SIGTERM, and the final wait makes its
	// exit code the script's.
	std::string script =
		"#!/bin/bash\n"
		"out=\"$1/out.txt\"; shift\n"
		// the driver's lasting allocations lose their names when it closes
		"HOME=\"" + dir.path + "\" ASAN_OPTIONS=detect_leaks=0 '" VELMORA_GUI_SCENE "' -video_app opengl -sound_app null -scene " + scene + " -wait > \"$out\" 2>/dev/null &\n"
		"pid=$!\n"
		"for i in $(seq 200); do grep -q ready \"$out\" && break; sleep 0.05; done\n"
		"wid=$(xdotool search --onlyvisible --name . 2>/dev/null | tail -1)\n"
		"for c in \"$@\"; do\n"
		"  case $c in\n"
		"    click:*) p=${c#click:}; xdotool mousemove --window $wid ${p%,*} ${p#*,}; sleep 0.3; xdotool click 1 ;;\n"
		"    drag:*) p=${c#drag:}; a=${p%;*}; b=${p#*;}; xdotool mousemove --window $wid ${a%,*} ${a#*,}; sleep 0.4; xdotool mousedown 1; sleep 0.4;"
		" xdotool mousemove --window $wid $(( (${a%,*} + ${b%,*}) / 2 )) ${b#*,}; sleep 0.4; xdotool mousemove --window $wid ${b%,*} ${b#*,}; sleep 0.4; xdotool mouseup 1 ;;\n"
		"    key:*) xdotool key --window $wid ${c#key:} ;;\n"
		"    type:*) xdotool type --window $wid ${c#type:} ;;\n"
		"  esac\n"
		"  sleep 0.4\n"
		"done\n"
		"sleep 1.5; kill -TERM $pid; wait $pid\n";
	dir.write("drive.sh", script);
	// The time limit covers server, scene and steps together: a terminate after 60 seconds, a kill
	// 5 seconds later.
	std::string command = "timeout -k 5 60 " + privateX(dir) + " bash '" + dir("drive.sh") + "' '" + dir.path + "'";
	// The quotes keep the shell from taking the semicolon of a drag step as the end of a command.
	for(const std::string &step : steps) command += " '" + step + "'";
	command += " >/dev/null 2>&1";
	int status = system(command.c_str());
	std::string out = dir.read("out.txt");
	// Zero here means the scene itself ended with 0 after the SIGTERM, as each script passes the
	// code on.
	EXPECT_EQ(status, 0) << out;
	return out;
}

// the last table line of a widget
std::string lastLine(const std::string &out, const std::string &name) {
	std::string ret;
	size_t pos = 0;
	while((pos = out.find("\n" + name + " Widget", pos)) != std::string::npos) {
		size_t end = out.find('\n', pos + 1);
		ret = out.substr(pos + 1, end - pos - 1);
		// The search resumes on the line break itself, because it also opens the next line.
		pos = end;
	}
	return ret;
}

TEST(GuiSceneWindow, ControlsClickedWithTheMouse) {
	// Each point falls inside a rectangle of ControlsTable: y 25 in push (14 to 36), 66 in check
	// (58 to 74), 114 in r3 (106 to 122) and 47 in toggle (36 to 58).
	std::string out = driveScene("controls", { "click:5,25", "click:5,66", "click:5,114", "click:5,47" });
	if(out == "no tools") GTEST_SKIP() << "no Xvfb or xdotool";
	EXPECT_TRUE(contains(out, "callback push GUI_CLICKED")) << out;
	size_t ready = out.find("ready");
	// Searching from "ready" leaves out callbacks printed during setup. r1 is never clicked: it
	// changes because choosing r3 clears it.
	EXPECT_NE(out.find("callback r1 GUI_CHANGED", ready), std::string::npos) << out;
	EXPECT_NE(out.find("callback r3 GUI_CHANGED", ready), std::string::npos) << out;
	EXPECT_EQ(lastLine(out, "check"), "check WidgetCheckBox 0 58 62 16 Check 1");
	EXPECT_EQ(lastLine(out, "r1"), "r1 WidgetCheckBox 0 74 47 16 One 0");
	EXPECT_EQ(lastLine(out, "r3"), "r3 WidgetCheckBox 0 106 60 16 Three 1");
	EXPECT_EQ(lastLine(out, "toggle"), "toggle WidgetButton 0 36 71 22 Toggle 1");
}

TEST(GuiSceneWindow, ValuesByMouseAndKeys) {
	// The first click lands near the right end of the 200 pixel slider. In the field, End and
	// shift+Home select the old text, so 250 replaces it instead of being added to it.
	std::string out = driveScene("values", { "click:195,8", "click:20,39", "key:End", "key:shift+Home", "type:250", "key:Return" });
	if(out == "no tools") GTEST_SKIP() << "no Xvfb or xdotool";
	std::string slider = lastLine(out, "slider");
	std::string readout = lastLine(out, "readout");
	ASSERT_FALSE(slider.empty()) << out;
	int value = atoi(slider.substr(slider.rfind(' ') + 1).c_str());
	EXPECT_GE(value, 90) << out;
	EXPECT_EQ(readout.substr(readout.rfind(' ') + 1), std::to_string(value)) << out;
	// The typed 250 must come out as 10, in the spin box and in the edit line alike.
	EXPECT_EQ(lastLine(out, "spin").substr(lastLine(out, "spin").rfind(' ') + 1), "10") << out;
	EXPECT_EQ(lastLine(out, "num").substr(lastLine(out, "num").rfind(' ') + 1), "10") << out;
}

TEST(GuiSceneWindow, GizmoDraggedAlongX) {
	// The gizmo's centre is at 192 + 128 = 320 across and 112 + 128 = 240 down, so the press is
	// 100 pixels right of it and the drag goes 50 further right at the same height.
	std::string out = driveScene("gizmo", { "drag:420,240;470,240" });
	if(out == "no tools") GTEST_SKIP() << "no Xvfb or xdotool";
	EXPECT_TRUE(contains(out, "callback gizmo GUI_CHANGED")) << out;
	EXPECT_TRUE(contains(out, "callback gizmo GUI_CLICKED")) << out;
	std::string line = lastLine(out, "gizmo");
	float x = 1.0f, y = 1.0f, z = 1.0f;
	// The starred fields skip the rectangle and are not counted, hence 3.
	ASSERT_EQ(sscanf(line.c_str(), "gizmo WidgetExtend %*d %*d %*d %*d %f %f %f", &x, &y, &z), 3) << out;
	EXPECT_GT(x, 0.0f);
	// The last 12 characters are y and z with their spaces, so a drag along x must leave both at
	// exactly zero.
	EXPECT_EQ(line.substr(line.size() - 12), " 0.000 0.000") << line;
}

TEST(GuiSceneWindow, OpenGLTablesOfTheWidgetScenes) {
	if(system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
	// the three scenes at once on one X server, and on the do-nothing window
	const char *scenes[] = { "controls", "values", "gizmo" };
	TempDir dir;
	std::string gl = "#!/bin/bash\n";
	for(const char *scene : scenes) {
		for(const char *app : { "opengl", "null" }) {
			// Six runs start in the background, each with its own HOME, such as "controlsopengl",
			// and its own output file, such as "controls.opengl", so they share no written files.
			gl += std::string("HOME='") + dir.path + "/" + scene + app + "' ASAN_OPTIONS=detect_leaks=0 '" VELMORA_GUI_SCENE "' -video_app " + app +
				" -sound_app null -scene " + scene + " > '" + dir(std::string(scene) + "." + app) + "' 2>/dev/null &\n";
		}
	}
	// Each process is waited for by its number, since a plain wait would give 0 whatever the runs
	// returned.
	gl += "fail=0; for p in $(jobs -p); do wait $p || fail=1; done; exit $fail\n";
	dir.write("gl.sh", gl);
	std::string command = "timeout -k 5 60 " + privateX(dir) + " bash '" + dir("gl.sh") + "' >/dev/null 2>&1";
	EXPECT_EQ(system(command.c_str()), 0);
	// The same filter as in guiSceneRunScene, but the logo line stays, so it is compared between
	// the two back ends as well.
	auto table = [](const std::string &text) {
		std::vector<std::string> lines;
		size_t pos = 0;
		while(pos < text.size()) {
			size_t end = text.find('\n', pos);
			if(end == std::string::npos) end = text.size();
			std::string line = text.substr(pos, end - pos);
			if(contains(line, " Widget")) lines.push_back(line);
			pos = end + 1;
		}
		return lines;
	};
	for(const char *scene : scenes) {
		std::vector<std::string> on_gl = table(dir.read(std::string(scene) + ".opengl"));
		// Without this, two runs that printed no table would count as equal.
		EXPECT_FALSE(on_gl.empty()) << scene;
		EXPECT_EQ(on_gl, table(dir.read(std::string(scene) + ".null"))) << scene;
	}
}

} // namespace

namespace {

TEST(GuiScene, WindowAndEngineMessageDialog) {
	TempDir home;
	std::vector<std::string> win = guiSceneRunScene("window", home.path);
	ASSERT_EQ(win.size(), 2u);
	EXPECT_TRUE(contains(win[0], "win WidgetWindow 100 100 ")) << win[0];
	EXPECT_TRUE(contains(win[0], " win")) << win[0];
	EXPECT_TRUE(contains(win[1], "content WidgetVBox ") && contains(win[1], " 200 100")) << win[1];
	// the engine's dialog sits centred on the root with the logged line
	std::vector<std::string> message = guiSceneRunScene("message", home.path);
	// The dialog's own line comes first; its label and buttons are looked for in the joined lines
	// below, wherever they stand.
	ASSERT_GE(message.size(), 4u);
	EXPECT_TRUE(contains(message[0], "- WidgetDialog ") && contains(message[0], " Notice")) << message[0];
	int x = 0, y = 0, w = 0, h = 0;
	ASSERT_EQ(sscanf(message[0].c_str(), "- WidgetDialog %d %d %d %d", &x, &y, &w, &h), 4);
	// The pixel of tolerance allows for halving an odd remainder: a width of 201 leaves 439, which
	// gives 219 or 220.
	EXPECT_NEAR(x, (640 - w) / 2, 1);
	EXPECT_NEAR(y, (480 - h) / 2, 1);
	std::string all;
	for(auto &l : message) all += l + "\n";
	EXPECT_TRUE(contains(all, "WidgetLabel") && contains(all, "The engine's message dialog")) << all;
	EXPECT_TRUE(contains(all, "WidgetButton") && contains(all, " Ok\n") && contains(all, " Cancel\n")) << all;
}

} // namespace

// gui_scene as a user runs it on the do-nothing window: the layout tables.

#include "WidgetHarness.h"

using namespace gui_test;

namespace {

// the table lines of a scene: the lines that start with a widget name and type
std::vector<std::string> runScene(const std::string &scene, const std::string &home) {
	std::string command = "HOME='" + home + "' '" VELMORA_GUI_SCENE "' -video_app null -sound_app null -scene " + scene + " 2>/dev/null";
	std::vector<std::string> lines;
	FILE *pipe = popen(command.c_str(), "r");
	if(pipe == nullptr) return lines;
	char buf[1024];
	while(fgets(buf, sizeof(buf), pipe)) {
		std::string line(buf);
		if(!line.empty() && line.back() == '\n') line.pop_back();
		if(contains(line, " Widget")) lines.push_back(line);
	}
	EXPECT_EQ(pclose(pipe), 0) << scene;
	return lines;
}

TEST(GuiScene, LayoutTable) {
	TempDir home;
	std::vector<std::string> lines = runScene("layout", home.path);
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
	std::vector<std::string> split = runScene("split", home.path);
	ASSERT_EQ(split.size(), 3u);
	EXPECT_EQ(split[0], "split WidgetVPaned 0 0 640 480");
	// the gain is halved: 480 - 8 - 100 over two
	EXPECT_EQ(split[1], "top WidgetVBox 0 0 640 236");
	EXPECT_EQ(split[2], "bottom WidgetVBox 0 244 640 236");
	std::vector<std::string> boxes = runScene("boxes", home.path);
	EXPECT_GE(boxes.size(), 20u);
	std::string all;
	for(auto &l : boxes) all += l + "\n";
	EXPECT_TRUE(contains(all, "scroll WidgetScrollBox"));
	EXPECT_TRUE(contains(all, "content WidgetVBox"));
	EXPECT_TRUE(contains(all, "tabs WidgetTabBox"));
	std::vector<std::string> lists = runScene("lists", home.path);
	ASSERT_EQ(lists.size(), 6u);
	EXPECT_TRUE(contains(lists[5], "text WidgetEditText") && contains(lists[5], " one|two"));
	EXPECT_TRUE(contains(lists[0], "combo WidgetComboBox") && contains(lists[0], " alpha"));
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
	std::vector<std::string> lines = runScene("controls", home.path);
	std::vector<std::string> expected = {
		"caption WidgetLabel 0 0 56 14 Caption",
		"push WidgetButton 0 14 54 22 Push",
		"toggle WidgetButton 0 36 70 22 Toggle 0",
		"check WidgetCheckBox 0 58 58 16 Check 0",
		"r1 WidgetCheckBox 0 74 42 16 One 1",
		"r2 WidgetCheckBox 0 90 42 16 Two 0",
		"r3 WidgetCheckBox 0 106 58 16 Three 0",
		"icon WidgetIcon 0 122 32 32",
		"- WidgetHSpacer 0 154 640 8",
		"sprite WidgetSprite 0 162 40 20",
		"canvas WidgetCanvas 0 182 200 100",
	};
	EXPECT_EQ(lines, expected);
}

TEST(GuiScene, ValuesTable) {
	TempDir home;
	std::vector<std::string> lines = runScene("values", home.path);
	std::string all;
	for(auto &l : lines) all += l + "\n";
	EXPECT_TRUE(contains(all, "slider WidgetHSlider 0 0 200 ")) << all;
	EXPECT_TRUE(contains(all, "readout WidgetLabel") && contains(all, " 30\n")) << all;
	ASSERT_EQ(lines.size(), 5u) << all;
	EXPECT_EQ(lines[0].substr(lines[0].size() - 3), " 30");
	EXPECT_EQ(lines[1].substr(lines[1].size() - 3), " 30");
	EXPECT_TRUE(contains(lines[3], "num WidgetEditLine") && lines[3].substr(lines[3].size() - 2) == " 5") << all;
	EXPECT_TRUE(contains(lines[4], "spin WidgetSpinBox") && lines[4].substr(lines[4].size() - 2) == " 5") << all;
}

TEST(GuiScene, GizmoTable) {
	TempDir home;
	std::vector<std::string> lines = runScene("gizmo", home.path);
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "gizmo WidgetExtend 192 112 256 256 0.000 0.000 0.000");
}

} // namespace

// A system script that builds a user interface through the launcher: its
// exported widgets, widgets made from code, a callback at the next update, a
// script console command, script errors of bad arguments, and the run ended
// from the script; headless, then on OpenGL with a screenshot compared
// against a committed reference. Also pictures whose files do not load and
// the text editor's members and decoding as scripts see them.

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "../engine/XServer.h"
#include "LauncherRun.h"
#include "image/Image.h"

namespace {

using namespace launcher_run;

std::string launcherGuiScriptSourceData() { return std::string(VELMORA_TEST_SOURCE_DIR) + "/data/"; }

bool launcher_gui_script_exited_with(int status, int code) {
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

const char *ui_file =
	"<?xml version=\"1.0\"?>\n"
	"<ui version=\"1.00\">\n"
	"	<vbox name=\"root\" export=\"1\" space=\"8\" pos_x=\"40\" pos_y=\"40\" align=\"overlap\">\n"
	"		<label name=\"label\" export=\"1\"><text size=\"24\">0</text></label>\n"
	"		<hslider name=\"slider\" export=\"1\" min=\"0\" max=\"100\" width=\"300\">\n"
	"			<attach>label</attach>\n"
	"			<callback type=\"changed\">on_changed</callback>\n"
	"		</hslider>\n"
	"		<button name=\"button\" export=\"1\" width=\"120\"><text>Ok</text><callback type=\"clicked\" string=\"ok\">on_clicked</callback></button>\n"
	"		<editline name=\"edit\" export=\"1\" width=\"300\"><text>typed</text></editline>\n"
	"	</vbox>\n"
	"</ui>\n";

const char *launcher_gui_script_system_script =
	"WidgetVBox root; WidgetLabel label; WidgetHSlider slider; WidgetButton button; WidgetEditLine edit;\n"
	"UserInterface ui;\n"
	"WidgetSprite sprite;\n"
	"int frame = 0; int changed = 0; string clicked = \"\";\n"
	"int grab = 0;\n"
	"void on_changed() { changed++; }\n"
	"void on_clicked(string s) { clicked = s; }\n"
	"void greet(string a, string b) { log.message(\"Test: greeted %s %s\\n\",a,b); }\n"
	"void bad_callback() { button.setCallback(11,\"on_changed\"); log.message(\"Test: not stopped\\n\"); }\n"
	"void bad_layer() { sprite.setLayerColor(5,vec4(1,0,0,1)); log.message(\"Test: not stopped\\n\"); }\n"
	"void not_constructed() { delete root.getChild(0); log.message(\"Test: not stopped\\n\"); }\n"
	"int init() {\n"
	"	engine.app.setUpdate(1);\n"
	"	Gui gui = engine.getGui();\n"
	"	gui.setExposeSpeed(1000.0); gui.setFadeInSpeed(1000.0); gui.setFadeOutSpeed(1000.0);\n"
	"	ui = engine.gui.addUserInterface(gui,\"test.ui\");\n"
	"	gui.addChild(root,GUI_ALIGN_OVERLAP);\n"
	"	log.message(\"Test: classes %s %s %s %s %s\\n\",typeof(root),typeof(label),typeof(slider),typeof(button),typeof(edit));\n"
	"	log.message(\"Test: root joined %d\\n\",gui.isChild(root));\n"
	"	WidgetCheckBox a = new WidgetCheckBox(gui,\"a\"); WidgetCheckBox b = new WidgetCheckBox(gui,\"b\"); WidgetCheckBox c = new WidgetCheckBox(gui,\"c\");\n"
	"	a.addAttach(b); a.addAttach(c); b.addAttach(c);\n"
	"	a.setChecked(1); c.setChecked(1);\n"
	"	log.message(\"Test: radio %d%d%d\\n\",a.isChecked(),b.isChecked(),c.isChecked());\n"
	"	WidgetSpinBox spin = new WidgetSpinBox(gui,0,10,0); WidgetEditLine line = new WidgetEditLine(gui);\n"
	"	spin.addAttach(line); line.setText(\"250\");\n"
	"	log.message(\"Test: spin %d %s\\n\",spin.getValue(),line.getText());\n"
	"	WidgetTreeBox tree = new WidgetTreeBox(gui);\n"
	"	int top = tree.addItem(\"top\"); int low = tree.addItem(\"low\");\n"
	"	tree.setItemParent(low,top); tree.setItemParent(top,low);\n"
	"	log.message(\"Test: tree %d %d\\n\",tree.getItemParent(top),tree.getItemParent(low) == top);\n"
	"	sprite = new WidgetSprite(gui);\n"
	"	engine.console.addCommand(\"greet\",\"says hello\",\"greet\");\n"
	"	return 1;\n"
	"}\n"
	"int update() {\n"
	"	frame++;\n"
	"	if(frame == 1) { slider.setValue(150); slider.setValue(70); log.message(\"Test: changed at once %d\\n\",changed); }\n"
	"	if(frame == 3) { log.message(\"Test: label %s changed %d\\n\",label.getText(),changed); button.runCallback(GUI_CLICKED); }\n"
	"	if(frame == 5) { log.message(\"Test: clicked %s\\n\",clicked); engine.console.run(\"greet %s %s\",\"a\",\"b\"); }\n"
	"	if(frame == 7) {\n"
	"		engine.system.call(\"bad_callback\"); engine.system.call(\"bad_layer\"); engine.system.call(\"not_constructed\");\n"
	"		log.message(\"Test: children %d\\n\",root.getNumChilds());\n"
	"		if(grab) engine.console.run(\"video_grab\");\n"
	"	}\n"
	"	if(frame == 9) {\n"
	"		UserInterface old = ui;\n"
	"		engine.gui.removeUserInterface(old); engine.gui.removeUserInterface(old);\n"
	"		engine.console.run(\"quit\");\n"
	"	}\n"
	"	return 1;\n"
	"}\n"
	"int shutdown() { log.message(\"Test: shutdown after %d frames\\n\",frame); return 1; }\n";

class LauncherGuiScriptTest : public LauncherFixture {
	protected:
		void make(const std::string &script) {
			make_root("/tmp/velmora-launcher-guiscript-XXXXXX", script);
			std::string gui = launcherGuiScriptSourceData() + "core/gui";
			ASSERT_EQ(symlink(gui.c_str(), (data + "core/gui").c_str()), 0);
			write_file(data + "test.ui", ui_file);
		}
		int run_script() {
			return finish(start({}));
		}
		XServer server;
};

int launcherGuiScriptCount(const std::string &text, const std::string &part) {
	int ret = 0;
	for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ret++;
	return ret;
}

// each line found in the log after the one before it
void expectInOrder(const std::string &log, std::initializer_list<const char*> lines) {
	size_t at = 0;
	for(const char *line : lines) {
		size_t found = log.find(line, at);
		EXPECT_NE(found, std::string::npos) << line << "\n" << log;
		if(found != std::string::npos) at = found;
	}
}

// what the script's run must have logged, in order
void expectRun(const std::string &log) {
	expectInOrder(log, {
		"Test: classes WidgetVBox WidgetLabel WidgetHSlider WidgetButton WidgetEditLine",
		"Test: root joined 1",
		"Test: radio 001",
		"Test: spin 10 10",
		"Test: tree -1 1",
		"Test: changed at once 0",
		"Test: label 70 changed 1",
		"Test: clicked ok",
		"Test: greeted a b",
		"Widget::setCallback(): bad callback number 11",
		"WidgetSprite::setLayerColor(): bad layer number 5",
		"ExternClass::destructor(): object is not constructed",
		"Test: children 4",
		"GuiInterpreter::remove_user_interface(): can't find ",
		"Test: shutdown after 10 frames",
	});
	EXPECT_EQ(launcherGuiScriptCount(log, "Test: not stopped"), 0) << log;
	EXPECT_EQ(launcherGuiScriptCount(log, "can't find "), 1) << log;
}

/* A picture as RGB rows, as the image loader gives them.
 */
struct Picture {
	int width = 0, height = 0;
	std::vector<unsigned char> rgb;
};

Picture readPicture(const std::string &name) {
	Picture p;
	Image image;
	if(image.load(name.c_str()) == 0 || image.convertToFormat(IMAGE_FORMAT_RGB8) == 0) return p;
	p.width = image.getWidth();
	p.height = image.getHeight();
	const unsigned char *data = image.getPixels();
	p.rgb.assign(data, data + (size_t)p.width * p.height * 3);
	return p;
}

} // namespace

/*
 */
TEST_F(LauncherGuiScriptTest, HeadlessInterfaceCallbacksCommandsAndErrors) {
	make(launcher_gui_script_system_script);
	int status = run_script();
	ASSERT_TRUE(launcher_gui_script_exited_with(status, 0)) << status << "\n" << err() << log();
	expectRun(log());
}

/* A picture file that cannot be loaded, the empty name included, shows the
 * GUI's 2x2 placeholder: a sprite measures 2x2 and an icon a quarter of it;
 * a script 0 is no name and shows nothing (a sprite measures 1x1, an icon
 * 0x0). The empty name used to show nothing as well.
 */
TEST_F(LauncherGuiScriptTest, UnloadablePictureNamesShowThePlaceholder) {
	make(
		"WidgetSprite s0, s1, s2; WidgetIcon c0, c1, c2;\n"
		"int frame = 0;\n"
		"void report(int i, WidgetSprite s, WidgetIcon c) {\n"
		"	log.message(\"Test: picture %d sprite %dx%d [%s] icon %dx%d\\n\",i,s.getWidth(),s.getHeight(),s.getTexture(),c.getWidth(),c.getHeight());\n"
		"}\n"
		"int init() {\n"
		"	Gui gui = engine.getGui();\n"
		"	s0 = new WidgetSprite(gui); s0.setTexture(\"\");\n"
		"	s1 = new WidgetSprite(gui); s1.setTexture(\"no/such/picture.png\");\n"
		"	s2 = new WidgetSprite(gui,\"no/such/picture.png\"); s2.setTexture(0);\n"
		"	c0 = new WidgetIcon(gui); c0.setTexture(\"\");\n"
		"	c1 = new WidgetIcon(gui); c1.setTexture(\"no/such/picture.png\");\n"
		"	c2 = new WidgetIcon(gui,\"no/such/picture.png\"); c2.setTexture(0);\n"
		"	gui.addChild(s0,GUI_ALIGN_OVERLAP); gui.addChild(s1,GUI_ALIGN_OVERLAP); gui.addChild(s2,GUI_ALIGN_OVERLAP);\n"
		"	gui.addChild(c0,GUI_ALIGN_OVERLAP); gui.addChild(c1,GUI_ALIGN_OVERLAP); gui.addChild(c2,GUI_ALIGN_OVERLAP);\n"
		"	return 1;\n"
		"}\n"
		"int update() {\n"
		"	if(++frame == 3) {\n"
		"		report(0,s0,c0); report(1,s1,c1); report(2,s2,c2);\n"
		"		engine.console.run(\"quit\");\n"
		"	}\n"
		"	return 1;\n"
		"}\n"
		"int shutdown() { return 1; }\n");
	int status = run_script();
	ASSERT_TRUE(launcher_gui_script_exited_with(status, 0)) << status << "\n" << err() << log();
	std::string text = log();
	EXPECT_NE(text.find("Test: picture 0 sprite 2x2 [] icon 1x1"), std::string::npos) << text;
	EXPECT_NE(text.find("Test: picture 1 sprite 2x2 [no/such/picture.png] icon 1x1"), std::string::npos) << text;
	EXPECT_NE(text.find("Test: picture 2 sprite 1x1 [] icon 0x0"), std::string::npos) << text;
}

/* A script's text whose UTF-8 is cut short: each line of a text editor is
 * decoded from its own bytes, and a sequence that decodes to a zero is left
 * out, so editing keeps the rest of its line. A sequence cut by a line feed
 * used to take bits of the next line, and a zero cut its line short when the
 * text was written back.
 */
TEST_F(LauncherGuiScriptTest, TextEditorDecodesEachLineOnItsOwn) {
	make(
		"int init() {\n"
		"	Gui gui = engine.getGui();\n"
		"	WidgetEditText cut = new WidgetEditText(gui,\"x\xe2\ny\");\n"
		"	log.message(\"Test: cut %d %d\\n\",cut.getNumLines(),cut.getLineText(0) == \"x\xe2\x80\x80\");\n"
		"	WidgetEditText zero = new WidgetEditText(gui,\"a\xc0\x80" "b\");\n"
		"	zero.addLine(\"c\");\n"
		"	log.message(\"Test: zero %s|%s|%d\\n\",zero.getLineText(0),zero.getLineText(1),zero.getText() == \"ab\\nc\");\n"
		"	delete cut; delete zero;\n"
		"	engine.console.run(\"quit\");\n"
		"	return 1;\n"
		"}\n"
		"int update() { return 1; }\n"
		"int shutdown() { return 1; }\n");
	int status = run_script();
	ASSERT_TRUE(launcher_gui_script_exited_with(status, 0)) << status << "\n" << err() << log();
	std::string text = log();
	EXPECT_NE(text.find("Test: cut 2 1"), std::string::npos) << text;
	EXPECT_NE(text.find("Test: zero ab|c|1"), std::string::npos) << text;
}

/* The text editor's script members reach the editor with their defaults:
 * addLine without a text appends an empty line, the selection runs across
 * lines, a token list skips its empty entries and a second colour for a
 * token warns.
 */
TEST_F(LauncherGuiScriptTest, TextEditorMembersFromAScript) {
	make(
		"int init() {\n"
		"	Gui gui = engine.getGui();\n"
		"	WidgetEditText e = new WidgetEditText(gui);\n"
		"	log.message(\"Test: new %d [%s]\\n\",e.getNumLines(),e.getText());\n"
		"	int added = e.addLine();\n"
		"	log.message(\"Test: added %d %d [%s]\\n\",added,e.getNumLines(),e.getLineText(1));\n"
		"	e.setText(\"ab\\nc\"); e.setCursor(100,100);\n"
		"	log.message(\"Test: clamped %d %d\\n\",e.getCursorPosition(),e.getCursorLine());\n"
		"	e.setText(\"abcd\\nefgh\"); e.setCursor(2,0); e.setSelection(3,1);\n"
		"	log.message(\"Test: selection %d %d %d\\n\",e.getSelectionPosition(),e.getSelectionLine(),e.getSelectionText() == \"cd\\nefg\");\n"
		"	e.clearSelectionText();\n"
		"	log.message(\"Test: cleared [%s] %d %d\\n\",e.getText(),e.getCursorPosition(),e.getSelectionPosition());\n"
		"	e.setLineText(0,\"xyz\"); e.addLine(\"second\"); e.removeLine(0);\n"
		"	log.message(\"Test: lines %d [%s]\\n\",e.getNumLines(),e.getLineText(0));\n"
		"	e.setTokensColor(\"if,else,,while\",vec4(0.0,0.0,1.0,1.0)); e.setTokenColor(\"if\",vec4(1.0,0.0,0.0,1.0));\n"
		"	vec4 w = e.getTokenColor(\"while\"); vec4 i = e.getTokenColor(\"if\"); vec4 n = e.getTokenColor(\"none\");\n"
		"	log.message(\"Test: tokens %g %g %g %g\\n\",w.z,i.x,i.z,n.x);\n"
		"	delete e;\n"
		"	engine.console.run(\"quit\");\n"
		"	return 1;\n"
		"}\n"
		"int update() { return 1; }\n"
		"int shutdown() { return 1; }\n");
	int status = run_script();
	ASSERT_TRUE(launcher_gui_script_exited_with(status, 0)) << status << "\n" << err() << log();
	std::string text = log();
	const char *const lines[] = {
		"Test: new 1 []",
		"Test: added 1 2 []",
		"Test: clamped 1 1",
		"Test: selection 3 1 1",
		"Test: cleared [abh] 2 -1",
		"Test: lines 1 [second]",
		"is already defined",
		"Test: tokens 1 1 0 0.866667",
	};
	for(const char *line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
	EXPECT_EQ(launcherGuiScriptCount(text, "is already defined"), 1) << text;
}

/* Tree items inside a folded parent keep their ids: after the fold and a
 * layout every member that takes an id reaches them, as item and as parent,
 * while an id that names no item, or no longer does, still stops the
 * script. The members used to look for the id among the shown rows only.
 */
TEST_F(LauncherGuiScriptTest, TreeMembersReachItemsInsideAFoldedParent) {
	make(
		"WidgetTreeBox tree; int top; int mid; int low; int other; int frame = 0;\n"
		"void missing_id() { tree.getItemText(99); log.message(\"Test: not stopped\\n\"); }\n"
		"void removed_id() { tree.setItemSelected(low,1); log.message(\"Test: not stopped\\n\"); }\n"
		"int init() {\n"
		"	Gui gui = engine.getGui();\n"
		"	tree = new WidgetTreeBox(gui);\n"
		"	top = tree.addItem(\"top\"); mid = tree.addItem(\"mid\"); low = tree.addItem(\"low\"); other = tree.addItem(\"other\");\n"
		"	tree.setItemParent(mid,top); tree.setItemParent(low,mid);\n"
		"	tree.setItemHidden(top,1); tree.arrange();\n"
		"	log.message(\"Test: rows %d %d %d\\n\",tree.getNumItems(),tree.getItem(0),tree.getItem(1));\n"
		"	log.message(\"Test: read %s %s %d %d\\n\",tree.getItemText(mid),tree.getItemText(low),tree.getItemParent(low) == mid,tree.getItemTexture(low));\n"
		"	tree.setItemText(low,\"deep\"); tree.setItemTexture(low,2); tree.setItemHidden(mid,1);\n"
		"	log.message(\"Test: written %s %d %d\\n\",tree.getItemText(low),tree.getItemTexture(low),tree.isItemHidden(mid));\n"
		"	log.message(\"Test: family %d %d %d %d\\n\",tree.getNumItemChilds(mid),tree.getItemChild(mid,0) == low,tree.isItemChild(top,low),tree.isItemChild(low,mid));\n"
		"	tree.setItemSelected(low,1); tree.setCurrentItem(mid); tree.showItem(low);\n"
		"	log.message(\"Test: chosen %d %d %d %s\\n\",tree.isItemSelected(low),tree.getSelectedItem(0) == low,tree.getCurrentItem() == mid,tree.getCurrentItemText());\n"
		"	tree.removeItemChild(mid,low);\n"
		"	log.message(\"Test: detached %d\\n\",tree.getItemParent(low));\n"
		"	tree.addItemChild(mid,low); tree.arrange();\n"
		"	tree.setItemParent(low,other); tree.arrange();\n"
		"	log.message(\"Test: moved %d %d\\n\",tree.getItemParent(low) == other,tree.getNumItems());\n"
		"	tree.setItemParent(low,mid); tree.arrange();\n"
		"	log.message(\"Test: back %d %d\\n\",tree.getItemParent(low) == mid,tree.getNumItems());\n"
		"	tree.removeItem(low);\n"
		"	log.message(\"Test: removed %d %d\\n\",tree.getNumItemChilds(mid),tree.getNumSelectedItems());\n"
		"	return 1;\n"
		"}\n"
		"int update() {\n"
		"	if(++frame == 1) {\n"
		"		engine.system.call(\"missing_id\"); engine.system.call(\"removed_id\");\n"
		"		engine.console.run(\"quit\");\n"
		"	}\n"
		"	return 1;\n"
		"}\n"
		"int shutdown() { delete tree; return 1; }\n");
	int status = run_script();
	ASSERT_TRUE(launcher_gui_script_exited_with(status, 0)) << status << "\n" << err() << log();
	std::string text = log();
	expectInOrder(text, {
		"Test: rows 2 0 3",
		"Test: read mid low 1 -1",
		"Test: written deep 2 1",
		"Test: family 1 1 1 0",
		"Test: chosen 1 1 1 mid",
		"Test: detached -1",
		"Test: moved 1 3",
		"Test: back 1 2",
		"Test: removed 0 0",
		"WidgetTreeBox::getItemText(): bad item number 99",
		"WidgetTreeBox::setItemSelected(): bad item number 2",
	});
	EXPECT_EQ(launcherGuiScriptCount(text, "Test: not stopped"), 0) << text;
	EXPECT_EQ(launcherGuiScriptCount(text, "bad item number"), 2) << text;
}

/* The interface's top-left corner in the screenshot against the committed
 * reference: the same size, and pixels apart by little on average.
 */
TEST_F(LauncherGuiScriptTest, OpenGLScreenshotShowsTheInterface) {
	if(!server.start()) GTEST_SKIP() << "no X server can start here";
	std::string script = launcher_gui_script_system_script;
	script.replace(script.find("int grab = 0;"), strlen("int grab = 0;"), "int grab = 1;");
	make(script);
	video_app = "opengl";
	display.clear();
	// the driver keeps allocations past the library's end (see the GUI tests)
	environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
	int status = finish(start({ "-video_mode", "-1", "-video_width", "640", "-video_height", "480" }));
	ASSERT_TRUE(launcher_gui_script_exited_with(status, 0)) << status << "\n" << err() << log();
	expectRun(log());
	
	Picture shot = readPicture(save + "screenshots/00000.tga");
	ASSERT_EQ(shot.width, 640) << log();
	ASSERT_EQ(shot.height, 480);
	std::string reference_name = std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/launcher/references/gui_script.png";
	// VELMORA_UPDATE_REFERENCES=1 writes the reference anew
	const char *update = getenv("VELMORA_UPDATE_REFERENCES");
	if(update && update[0] == '1') {
		Image image;
		ASSERT_EQ(image.load((save + "screenshots/00000.tga").c_str()), 1);
		ASSERT_EQ(image.save(reference_name.c_str()), 1);
		return;
	}
	Picture reference = readPicture(reference_name);
	ASSERT_EQ(reference.width, shot.width);
	ASSERT_EQ(reference.height, shot.height);
	double sum = 0.0;
	int lit = 0;
	for(size_t i = 0; i < shot.rgb.size(); i++) {
		sum += fabs((double)shot.rgb[i] - (double)reference.rgb[i]);
		if(shot.rgb[i] > 64) lit++;
	}
	// something is drawn, and it is the reference's picture
	EXPECT_GT(lit, 3000);
	EXPECT_LT(sum / shot.rgb.size(), 2.0);
}

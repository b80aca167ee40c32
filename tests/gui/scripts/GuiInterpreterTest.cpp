// The GUI module of the script hosts: the class tables and saved states,
// widgets made and driven from scripts, user interfaces with exported
// widgets and callback data, the callback queue, console commands, the
// key-press hook, bad arguments, and modules that end before their widgets.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../../engine/EngineFakes.h"
#include "base/Buffer.h"
#include "engine/Console.h"
#include "engine/scripts/EngineInterpreter.h"
#include "gui/Gui.h"
#include "gui/scripts/GuiInterpreter.h"
#include "gui/widgets/WidgetButton.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/containers/WidgetVBox.h"
#include "render/null/NULLGui.h"
#include "script/Interpreter.h"
#include "script/Variable.h"
#include "script/bindings/ExternBase.h"
#include "script/bindings/ExternClass.h"
#include "script/bindings/ExternFunction.h"

namespace {

std::string guiInterpreterSourceDir() { return VELMORA_TEST_SOURCE_DIR; }

/* A console and a do-nothing screen GUI; hosts made by a test go before
 * them. A frame is the GUI's update and render followed by the system
 * script's update, as the engine runs it.
 */
class GuiScriptTest : public ConsoleFixture {
	protected:
		void SetUp() override {
			ConsoleFixture::SetUp();
			saved = Interpreter::get();
			gui = new NULLGui((guiInterpreterSourceDir() + "/data/core/gui/").c_str());
			gui->setSize(640, 480);
			engine.gui = gui;
		}
		void TearDown() override {
			for(EngineInterpreter *h : hosts) delete h;
			hosts.clear();
			engine.gui = nullptr;
			Gui::setFocus(nullptr);
			delete gui;
			Interpreter::set(saved);
			ConsoleFixture::TearDown();
		}
		
		EngineInterpreter *host(const std::string &source) {
			EngineInterpreter *h = new EngineInterpreter();
			hosts.push_back(h);
			std::string path = dir.file(("script" + std::to_string(loads++) + ".c").c_str());
			{
				std::ofstream file(path, std::ios::binary);
				file << source;
			}
			EXPECT_EQ(h->load(path.c_str(), nullptr), 1) << output();
			return h;
		}
		void write(const char *name, const std::string &text) {
			std::ofstream file(dir.file(name), std::ios::binary);
			file << text;
		}
		
		// the value of a function, or "error: " and the first error line
		std::string run(EngineInterpreter *h, const char *function) {
			clear();
			h->begin();
			Variable ret = h->getInterpreter()->runFunction(function);
			std::string value = ret.getTypeInfo().get();
			ret.setInt(0);
			h->end();
			std::string error = first_error();
			return error.empty() ? value : "error: " + error;
		}
		std::string first_error() const {
			for(int i = 0; i < console->getNumLines(); i++) {
				if(console->getLineLevel(i) == Console::LEVEL_ERROR) {
					std::string line = console->getLine(i);
					return line.substr(0, line.find('\n') + 1);
				}
			}
			return "";
		}
		
		void frame(EngineInterpreter *h) {
			gui->update(0.01f);
			gui->enable(640, 480);
			gui->render(0, 0, 0, 0);
			gui->disable();
			h->runFunction("update", 1);
		}
		
		NULLGui *gui = nullptr;
		std::vector<EngineInterpreter*> hosts;
		::TempDir dir;
		int loads = 0;
		Interpreter *saved = nullptr;
};

struct ExtraClass { };

// own members: the class's entries before those it copied from its base
int own_members(Interpreter *in, ExternClassBase *c, const char *base) {
	if(base == nullptr) return c->get_num_functions();
	return c->get_num_functions() - in->getExternClass(base)->get_num_functions();
}

} // namespace

/******************************************************************************\
*
* Class tables and saved states
*
\******************************************************************************/

TEST_F(GuiScriptTest, ClassTablesInRegistrationOrder) {
	struct Row { const char *name; const char *base; int constructors; int members; };
	const Row rows[] = {
		{ "Gui", nullptr, 0, 61 }, { "UserInterface", nullptr, 0, 4 }, { "Widget", nullptr, 0, 53 },
		{ "WidgetVBox", "Widget", 1, 58 }, { "WidgetHBox", "WidgetVBox", 1, 58 }, { "WidgetVPaned", "Widget", 1, 55 },
		{ "WidgetHPaned", "WidgetVPaned", 1, 55 }, { "WidgetGridBox", "WidgetVBox", 1, 62 }, { "WidgetGroupBox", "Widget", 1, 60 },
		{ "WidgetTabBox", "Widget", 1, 65 }, { "WidgetScrollBox", "Widget", 1, 75 }, { "WidgetWindow", "Widget", 1, 72 },
		{ "WidgetDialog", "WidgetWindow", 1, 81 }, { "WidgetLabel", "Widget", 1, 55 }, { "WidgetSprite", "Widget", 1, 90 },
		{ "WidgetCanvas", "Widget", 1, 91 }, { "WidgetIcon", "Widget", 2, 65 }, { "WidgetButton", "Widget", 1, 67 },
		{ "WidgetCheckBox", "Widget", 1, 57 }, { "WidgetComboBox", "Widget", 1, 68 }, { "WidgetMenuBar", "Widget", 1, 61 },
		{ "WidgetMenuBox", "Widget", 1, 76 }, { "WidgetListBox", "Widget", 1, 76 }, { "WidgetTreeBox", "Widget", 1, 88 },
		{ "WidgetVSpacer", "Widget", 1, 53 }, { "WidgetHSpacer", "Widget", 1, 53 }, { "WidgetVSlider", "Widget", 1, 61 },
		{ "WidgetHSlider", "Widget", 1, 61 }, { "WidgetVScroll", "Widget", 1, 61 }, { "WidgetHScroll", "Widget", 1, 61 },
		{ "WidgetSpinBox", "Widget", 1, 59 }, { "WidgetEditLine", "Widget", 1, 71 }, { "WidgetEditText", "Widget", 1, 75 },
		{ "WidgetDialogMessage", "WidgetDialog", 1, 87 },
		{ "WidgetDialogFile", "WidgetDialog", 1, 89 },
		{ "WidgetDialogColor", "WidgetDialog", 1, 89 },
		{ "WidgetDialogImage", "WidgetDialog", 1, 83 },
		{ "WidgetSpriteShader", "WidgetSprite", 1, 92 }, { "WidgetSpriteRender", "WidgetSprite", 1, 101 },
		{ "WidgetSpriteMaterial", "WidgetSprite", 1, 99 }, { "WidgetSpriteNode", "WidgetSprite", 1, 99 },
		{ "WidgetSpriteVideo", "WidgetSprite", 1, 100 }, { "WidgetManipulator", "Widget", 0, 65 },
		{ "WidgetManipulatorTranslator", "WidgetManipulator", 1, 65 }, { "WidgetManipulatorRotator", "WidgetManipulator", 1, 65 },
		{ "WidgetManipulatorScaler", "WidgetManipulator", 1, 65 },
	};
	const int num = (int)(sizeof(rows) / sizeof(rows[0]));
	ASSERT_EQ(num, 46);
	
	EngineInterpreter h;
	Interpreter *in = h.getInterpreter();
	// the engine's own classes come before the GUI's, the world's after
	int first = -1;
	for(int i = 0; i < in->getNumExternClasses(); i++) {
		if(std::string(in->getExternClassName(i)) == "Gui") first = i;
	}
	ASSERT_NE(first, -1);
	int constructors = 0;
	int own = 0;
	for(int i = 0; i < num; i++) {
		SCOPED_TRACE(rows[i].name);
		ASSERT_EQ(std::string(in->getExternClassName(first + i)), rows[i].name);
		ExternClassBase *c = in->getExternClass(first + i);
		EXPECT_EQ(c->get_num_constructors(), rows[i].constructors);
		EXPECT_EQ(c->get_num_functions(), rows[i].members);
		constructors += c->get_num_constructors();
		own += own_members(in, c, rows[i].base);
		if(rows[i].base) { EXPECT_TRUE(c->isBaseClass(in->getExternClass(rows[i].base)->getTypeInfo())); }
	}
	EXPECT_EQ(constructors, 43);
	EXPECT_EQ(own, 564);
	// the constants between the classes
	for(const char *name : { "GUI_SHOW", "GUI_CURSOR_SCALE", "WIDGET_VBOX", "WIDGET_EXTEND", "WIDGET_SPRITE_MATERIAL_PRIMITIVE_DODECAHEDRON" }) {
		EXPECT_EQ(in->is_extern_variable(name), 1) << name;
	}
	for(const char *library : { "engine.gui", "engine.console", "engine.splash", "engine.profiler" }) {
		EXPECT_EQ(in->is_extern_library(library), 1) << library;
	}
}

TEST_F(GuiScriptTest, SavedStatesRoundTripAndRefuseOtherTables) {
	const char *source =
		"WidgetLabel label = 0;\n"
		"int value = 3;\n"
		"int make() { label = new WidgetLabel(engine.getGui(),\"x\"); return label.getType(); }\n"
		"int get() { return value; }\n"
		"void set(int v) { value = v; }\n";
	EngineInterpreter *a = host(source);
	EXPECT_EQ(run(a, "make"), "int: 10");
	Buffer state;
	ASSERT_EQ(a->saveState(state), 1);
	EXPECT_EQ(run(a, "get"), "int: 3");
	int v = 8;
	a->getInterpreter()->runFunction("set", 1, "int", &v);
	state.seekSet(0);
	ASSERT_EQ(a->restoreState(state), 1) << output();
	EXPECT_EQ(run(a, "get"), "int: 3");
	
	// a host with one class more wrote it: the tables differ
	ExternClass<ExtraClass> *extra = MakeExternClass<ExtraClass>();
	EngineInterpreter::addExternClass("ExtraLabel", extra);
	EngineInterpreter *b = host(source);
	EngineInterpreter::clearExterns();
	delete extra;
	Buffer wider;
	ASSERT_EQ(b->saveState(wider), 1);
	wider.seekSet(0);
	clear();
	EXPECT_EQ(a->restoreState(wider), 0);
	EXPECT_NE(output().find("different number of classes"), std::string::npos) << output();
}

/******************************************************************************\
*
* Widgets from code
*
\******************************************************************************/

TEST_F(GuiScriptTest, WidgetsFromCode) {
	EngineInterpreter *h = host(
		"WidgetCheckBox a, b, c;\n"
		"WidgetSpinBox spin; WidgetEditLine line; WidgetTreeBox tree;\n"
		"int radio() {\n"
		"	Gui gui = engine.getGui();\n"
		"	a = new WidgetCheckBox(gui,\"a\"); b = new WidgetCheckBox(gui,\"b\"); c = new WidgetCheckBox(gui,\"c\");\n"
		"	a.addAttach(b); a.addAttach(c); b.addAttach(c);\n"
		"	a.setChecked(1); b.setChecked(1);\n"
		"	return a.isChecked() * 100 + b.isChecked() * 10 + c.isChecked();\n"
		"}\n"
		"string spinner() {\n"
		"	Gui gui = engine.getGui();\n"
		"	spin = new WidgetSpinBox(gui,0,10,0); line = new WidgetEditLine(gui);\n"
		"	spin.addAttach(line);\n"
		"	line.setText(\"250\");\n"
		"	return format(\"%d %s\",spin.getValue(),line.getText());\n"
		"}\n"
		"string cycle() {\n"
		"	tree = new WidgetTreeBox(engine.getGui());\n"
		"	int top = tree.addItem(\"top\"); int mid = tree.addItem(\"mid\"); int low = tree.addItem(\"low\");\n"
		"	tree.setItemParent(mid,top); tree.setItemParent(low,mid);\n"
		"	tree.setItemParent(top,low);\n"
		"	return format(\"%d %d %d\",tree.getItemParent(top),tree.getItemParent(mid) == top,tree.getItemParent(low) == mid);\n"
		"}\n"
		"int boxes() {\n"
		"	Gui gui = engine.getGui();\n"
		"	WidgetGridBox grid = new WidgetGridBox(gui);\n"
		"	WidgetVBox box = new WidgetVBox(gui,-5,3);\n"
		"	WidgetHPaned pane = new WidgetHPaned(gui); pane.setValue(40000);\n"
		"	WidgetButton button = new WidgetButton(gui,\"ok\");\n"
		"	gui.addChild(button);\n"
		"	box.addChild(grid);\n"
		"	int ret = grid.getNumColumns() * 100000 + box.getSpaceX() * 10000 + box.getSpaceY() * 1000 + (pane.getValue() == 32767) * 100 + gui.isChild(button) * 10 + box.isChild(box);\n"
		"	gui.removeChild(button);\n"
		"	delete button; delete pane; delete box; delete grid;\n"
		"	return ret;\n"
		"}\n"
		"string sprites() {\n"
		"	Gui gui = engine.getGui();\n"
		"	WidgetSpriteMaterial m = new WidgetSpriteMaterial(gui,32,32);\n"
		"	m.setMaterial(0); m.setLayerColor(0,vec4(1,0,0,1));\n"
		"	WidgetSprite s = new WidgetSprite(gui);\n"
		"	int layers = s.getNumLayers() * 10 + s.addLayer();\n"
		"	Image image = s.getImage();\n"
		"	vec4 color = m.getLayerColor(0);\n"
		"	string ret = format(\"%d %d %d %s %d\",m.getMaterial() == 0,m.getType(),layers,typeof(image),color.x == 1.0);\n"
		"	delete m; delete s;\n"
		"	return ret;\n"
		"}\n"
		"string dialogs() {\n"
		"	Gui gui = engine.getGui();\n"
		"	WidgetDialogColor c = new WidgetDialogColor(gui,\"c\"); c.setColor(vec4(1,0,0,1));\n"
		"	WidgetDialogFile f = new WidgetDialogFile(gui,\"f\"); f.setFilter(\".png.jpg\");\n"
		"	WidgetDialogImage i = new WidgetDialogImage(gui);\n"
		"	WidgetButton ok = c.getOkButton();\n"
		"	string ret = format(\"%s %s [%s] %s %s %d\",c.getWebColor(),f.getFilter(),i.getTexture(),typeof(ok),c.getText(),c.isDone());\n"
		"	delete c; delete f; delete i;\n"
		"	return ret;\n"
		"}\n"
		"int keep() { Gui gui = engine.getGui(); gui.addChild(new WidgetButton(gui,\"kept\")); return gui.getNumChilds(); }\n"
		"string child() { WidgetVBox box = new WidgetVBox(engine.getGui()); box.addChild(new WidgetLabel(engine.getGui())); Widget w = box.getChild(0); return typeof(w) + \" \" + w.getTypeName(); }\n");
	EXPECT_EQ(run(h, "radio"), "int: 10");
	EXPECT_EQ(run(h, "spinner"), "string: \"10 10\"");
	EXPECT_EQ(run(h, "cycle"), "string: \"-1 1 1\"");
	EXPECT_EQ(run(h, "boxes"), "int: 203111");
	EXPECT_EQ(run(h, "child"), "string: \"Widget WidgetLabel\"");
	EXPECT_EQ(run(h, "sprites"), "string: \"1 11 11 Image 1\"");
	EXPECT_EQ(run(h, "dialogs"), "string: \"ff0000 .png.jpg [] WidgetButton c 0\"");
	// what the script made goes when its host clears, off the screen GUI too
	EXPECT_EQ(run(h, "keep"), "int: 1");
	h->clear();
	EXPECT_EQ(gui->getNumChilds(), 0);
}

// the image of a sprite layer or an icon goes with the layer or the widget:
// the script's reference to it reads as null
TEST_F(GuiScriptTest, ImagesOfDeletedLayersAndWidgetsReadAsNull) {
	EngineInterpreter *h = host(
		"string run() {\n"
		"	Gui gui = engine.getGui();\n"
		"	WidgetSprite s = new WidgetSprite(gui);\n"
		"	s.addLayer();\n"
		"	Image first = s.getImage();\n"
		"	Image second = s.getLayerImage(1);\n"
		"	WidgetIcon icon = new WidgetIcon(gui);\n"
		"	Image own = icon.getImage();\n"
		"	string ret = format(\"%d%d%d \",first != 0,second != 0,own != 0);\n"
		"	s.removeLayer(1);\n"
		"	ret += format(\"%d%d \",first == 0,second == 0);\n"
		"	delete s; delete icon;\n"
		"	return ret + format(\"%d%d\",first == 0,own == 0);\n"
		"}\n");
	EXPECT_EQ(run(h, "run"), "string: \"111 01 11\"");
}

/******************************************************************************\
*
* Bad arguments
*
\******************************************************************************/

TEST_F(GuiScriptTest, BadArgumentsStopTheFunction) {
	EngineInterpreter *h = host(
		"WidgetSprite sprite; WidgetCanvas canvas; WidgetListBox list; WidgetTreeBox tree; WidgetGridBox grid;\n"
		"WidgetTabBox tabs; WidgetEditText text; WidgetButton button; WidgetVBox box;\n"
		"int reached = 0;\n"
		"int init() {\n"
		"	Gui gui = engine.getGui();\n"
		"	sprite = new WidgetSprite(gui); canvas = new WidgetCanvas(gui); list = new WidgetListBox(gui);\n"
		"	tree = new WidgetTreeBox(gui); grid = new WidgetGridBox(gui); tabs = new WidgetTabBox(gui);\n"
		"	text = new WidgetEditText(gui); button = new WidgetButton(gui); box = new WidgetVBox(gui);\n"
		"	canvas.addLine(); canvas.addLinePoint(0,vec3(1,2,0)); list.addItem(\"a\"); tree.addItem(\"t\");\n"
		"	box.addChild(button);\n"
		"	return 1;\n"
		"}\n"
		"void callback_id() { button.setCallback(11,\"f\"); reached = 1; }\n"
		"void callback_enabled() { button.setCallbackEnabled(-1,1); reached = 1; }\n"
		"void accel() { button.setCallbackAccel(11,65,0,0,0); reached = 1; }\n"
		"void run_callback() { button.runCallback(12); reached = 1; }\n"
		"void layer() { sprite.setLayerColor(5,vec4(1,1,1,1)); reached = 1; }\n"
		"void remove_layer() { sprite.removeLayer(1); reached = 1; }\n"
		"void line() { canvas.setLineColor(1,vec4(1,1,1,1)); reached = 1; }\n"
		"void point() { canvas.getLinePoint(0,1); reached = 1; }\n"
		"void item() { list.setItemText(1,\"x\"); reached = 1; }\n"
		"void current() { list.setCurrentItem(-1); reached = 1; }\n"
		"void tree_id() { tree.setItemText(99,\"x\"); reached = 1; }\n"
		"void column() { grid.setColumnRatio(2,1); reached = 1; }\n"
		"void tab() { tabs.setTabText(0,\"x\"); reached = 1; }\n"
		"void edit_line() { text.getLineText(3); reached = 1; }\n"
		"void sprite_size() { WidgetSpriteRender r = new WidgetSpriteRender(engine.getGui(),0,64); reached = 1; }\n"
		"void material_size() { WidgetSpriteMaterial m = new WidgetSpriteMaterial(engine.getGui(),64,1000000); reached = 1; }\n"
		"void node_size() { WidgetSpriteNode n = new WidgetSpriteNode(engine.getGui(),-1,-1); reached = 1; }\n"
		"void not_constructed() { delete box.getChild(0); reached = 1; }\n"
		"void wrong_class() { Gui gui = engine.getGui(); gui.addChild(gui); reached = 1; }\n"
		"int get_reached() { int r = reached; reached = 0; return r; }\n"
		"int children() { return box.getNumChilds(); }\n");
	ASSERT_EQ(run(h, "init"), "int: 1");
	struct Case { const char *function; const char *error; int reached; };
	const Case cases[] = {
		{ "callback_id", "Widget::setCallback(): bad callback number 11", 0 },
		{ "callback_enabled", "Widget::setCallbackEnabled(): bad callback number -1", 0 },
		{ "accel", "Widget::setCallbackAccel(): bad callback number 11", 0 },
		{ "run_callback", "Widget::runCallback(): bad callback number 12", 0 },
		{ "layer", "WidgetSprite::setLayerColor(): bad layer number 5", 0 },
		{ "remove_layer", "WidgetSprite::removeLayer(): bad layer number 1", 0 },
		{ "line", "WidgetCanvas::setLineColor(): bad line number 1", 0 },
		{ "point", "WidgetCanvas::getLinePoint(): bad point number 1", 0 },
		{ "item", "WidgetListBox::setItemText(): bad item number 1", 0 },
		{ "current", "", 1 },
		{ "tree_id", "WidgetTreeBox::setItemText(): bad item number 99", 0 },
		{ "column", "WidgetGridBox::setColumnRatio(): bad column number 2", 0 },
		{ "tab", "WidgetTabBox::setTabText(): bad tab number 0", 0 },
		{ "edit_line", "WidgetEditText::getLineText(): bad line number 3", 0 },
		{ "sprite_size", "WidgetSpriteRender::WidgetSpriteRender(): bad size 0x64", 0 },
		{ "material_size", "WidgetSpriteMaterial::WidgetSpriteMaterial(): bad size 64x1000000", 0 },
		{ "node_size", "WidgetSpriteNode::WidgetSpriteNode(): bad size -1x-1", 0 },
		{ "not_constructed", "ExternClass::destructor(): object is not constructed", 0 },
		{ "wrong_class", "Variable::getExternClassObject(): can't convert", 0 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.function);
		std::string ret = run(h, c.function);
		if(c.error[0]) EXPECT_NE(ret.find(c.error), std::string::npos) << ret;
		else EXPECT_EQ(ret.find("error"), std::string::npos) << ret;
		EXPECT_EQ(run(h, "get_reached"), "int: " + std::to_string(c.reached));
	}
	// the widget that could not be deleted is still there
	EXPECT_EQ(run(h, "children"), "int: 1");
	
	// a member with a count no entry takes
	EngineInterpreter other;
	std::ofstream(dir.file("count.c")) << "void f(WidgetButton b) { b.setText(); }\n";
	clear();
	EXPECT_EQ(other.load(dir.file("count.c").c_str(), nullptr), 0);
	EXPECT_NE(output().find("ExternClass::get_function(): can't find \"setText\" function with 0 arguments"), std::string::npos) << output();
}

/******************************************************************************\
*
* User interfaces and the callback queue
*
\******************************************************************************/

TEST_F(GuiScriptTest, UserInterfaceExportsWidgetsAndRunsCallbacksAtTheNextUpdate) {
	write("test.ui",
		"<?xml version=\"1.0\"?>\n<ui version=\"1.00\">\n"
		"<vbox name=\"root\" export=\"1\">\n"
		"	<label name=\"label\" export=\"1\"/>\n"
		"	<hslider name=\"slider\" export=\"1\" min=\"0\" max=\"100\"><attach>label</attach><callback type=\"changed\">on_changed</callback></hslider>\n"
		"	<button name=\"button\" export=\"1\"><text>Ok</text><callback type=\"clicked\" string=\"ok\">on_clicked</callback></button>\n"
		"	<editline name=\"edit\" export=\"1\"><callback type=\"changed\" widget=\"label\" variable=\"token\">on_edit</callback></editline>\n"
		"	<label name=\"nowhere\" export=\"1\"/>\n"
		"</vbox>\n</ui>\n");
	EngineInterpreter *h = host(
		"WidgetVBox root; WidgetLabel label; WidgetHSlider slider; WidgetButton button; WidgetEditLine edit;\n"
		"UserInterface ui;\n"
		"int changed = 0; string clicked = \"\"; string edited = \"\"; int token = 5;\n"
		"void on_changed() { changed++; }\n"
		"void on_clicked(string s) { clicked = s; }\n"
		"void on_edit(WidgetLabel l, int t) { edited = format(\"%s %d\",typeof(l),t); }\n"
		"string load() {\n"
		"	ui = engine.gui.addUserInterface(engine.getGui(),\"" + dir.file("test.ui") + "\");\n"
		"	Gui gui = engine.getGui(); gui.addChild(root);\n"
		"	token = 6;\n"
		"	return typeof(slider) + \" \" + typeof(edit);\n"
		"}\n"
		"int values() { slider.setValue(150); slider.setValue(70); return changed; }\n"
		"string label_text() { return format(\"%s %d\",label.getText(),changed); }\n"
		"string click() { button.runCallback(GUI_CLICKED); return clicked; }\n"
		"void type() { edit.setText(\"a\"); }\n"
		"string get_edited() { return edited; }\n"
		"int is_root() { Gui gui = engine.getGui(); return gui.isChild(root); }\n"
		"string get_clicked() { return clicked; }\n"
		"Widget keep;\n"
		"void remove() { keep = label; engine.gui.removeUserInterface(ui); }\n"
		"int stale() { return (keep == 0) * 10 + (label == 0); }\n"
		"void use_stale() { keep.getType(); }\n"
		"int update() { return 1; }\n");
	clear();
	h->begin();
	std::string loaded = h->getInterpreter()->runFunction("load").getTypeInfo().get();
	h->end();
	// the exported name without a script variable is reported, the rest loads
	EXPECT_NE(output().find("\"nowhere\""), std::string::npos) << output();
	EXPECT_EQ(loaded.find("WidgetHSlider"), loaded.find("WidgetHSlider")) << loaded;
	EXPECT_NE(loaded.find("WidgetHSlider"), std::string::npos) << loaded;
	EXPECT_NE(loaded.find("WidgetEditLine"), std::string::npos) << loaded;
	EXPECT_EQ(run(h, "is_root"), "int: 1");
	
	EXPECT_EQ(run(h, "values"), "int: 0");
	frame(h);
	EXPECT_EQ(run(h, "label_text"), "string: \"70 1\"");
	frame(h);
	EXPECT_EQ(run(h, "label_text"), "string: \"70 1\"");
	
	EXPECT_EQ(run(h, "click"), "string: \"\"");
	frame(h);
	EXPECT_EQ(run(h, "get_clicked"), "string: \"ok\"");
	
	// the variable's value was taken at load
	run(h, "type");
	frame(h);
	EXPECT_EQ(run(h, "get_edited"), "string: \"WidgetLabel 5\"");
	
	run(h, "remove");
	EXPECT_EQ(output().find("can't find"), std::string::npos) << output();
	EXPECT_EQ(run(h, "is_root"), "int: 0");
	// a copy of an exported widget reads as null once the widget is gone
	EXPECT_EQ(run(h, "stale"), "int: 11");
	EXPECT_NE(run(h, "use_stale").find("error: "), std::string::npos);
	EXPECT_EQ(run(h, "remove").find("error: GuiInterpreter::remove_user_interface(): can't find "), 0u);
}

/* What the GUI does after its render pass for each fired slot, at once: a
 * callback fired this way during a drain joins that drain.
 */
namespace {
void fire_now(Widget *widget,int id) {
	WidgetCallbackBase *callback = widget->getCallback(id);
	if(callback) (*callback)(widget);
}
}

TEST_F(GuiScriptTest, TheQueueRunsEachCallbackOnceInOrder) {
	EngineInterpreter::addExternLibrary("test");
	// the prototype stays the test's
	ExternFunctionBase *fire = EngineInterpreter::addExternFunction("test.fire", MakeExternFunction(fire_now));
	EngineInterpreter *h = host(
		"WidgetButton a, b, c;\n"
		"string log = \"\";\n"
		"void f() { log += \"f()\"; }\n"
		"void f(int x, int y) { log += \"f(a,b)\"; }\n"
		"void first() { log += \"1\"; test.fire(c,GUI_CLICKED); }\n"
		"void third() { log += \"3\"; }\n"
		"void replace() { log += \"r\"; a.setCallback(GUI_CLICKED,\"third\"); }\n"
		"void four(int a, int b, int c, int d) { log += format(\"%d%d%d%d\",a,b,c,d); }\n"
		"void zeros() { a.setCallback(GUI_CLICKED,\"four\"); a.runCallback(GUI_CLICKED); }\n"
		"int init() {\n"
		"	Gui gui = engine.getGui();\n"
		"	a = new WidgetButton(gui); b = new WidgetButton(gui); c = new WidgetButton(gui);\n"
		"	gui.addChild(a); gui.addChild(b); gui.addChild(c);\n"
		"	a.setCallback(GUI_CLICKED,\"f\",1,2);\n"
		"	b.setCallback(GUI_CLICKED,\"first\");\n"
		"	c.setCallback(GUI_CLICKED,\"third\");\n"
		"	return 1;\n"
		"}\n"
		"void fire_a() { a.runCallback(GUI_CLICKED); a.runCallback(GUI_CLICKED); a.runCallback(GUI_CLICKED); }\n"
		"void fire_b() { b.runCallback(GUI_CLICKED); }\n"
		"void drop() { a.runCallback(GUI_CLICKED); b.runCallback(GUI_CLICKED); a.setCallback(GUI_CLICKED,0); }\n"
		"void self() { a.setCallback(GUI_CLICKED,\"replace\"); a.runCallback(GUI_CLICKED); b.runCallback(GUI_CLICKED); }\n"
		"void missing() { a.setCallback(GUI_CLICKED,\"nothing\"); a.runCallback(GUI_CLICKED); }\n"
		"string take() { string ret = log; log = \"\"; return ret; }\n");
	EngineInterpreter::clearExterns();
	delete fire;
	ASSERT_EQ(run(h, "init"), "int: 1");
	struct Case { const char *fire; const char *log; };
	const Case cases[] = {
		// three firings, one run; f() wins over f(a,b)
		{ "fire_a", "f()" },
		// a callback queued during the drain runs in it
		{ "fire_b", "13" },
		// clearing the slot drops the queued callback
		{ "drop", "13" },
		// a function that replaces its own slot skips nothing
		{ "self", "r13" },
		// two arguments store four int 0
		{ "zeros", "0000" },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.fire);
		run(h, c.fire);
		frame(h);
		EXPECT_EQ(run(h, "take"), std::string("string: \"") + c.log + "\"");
	}
	run(h, "missing");
	clear();
	frame(h);
	EXPECT_EQ(first_error(), "GuiWidgetCallback::run(): can't find \"nothing\" callback function\n");
	// still set: it fires again
	run(h, "fire_a");
	clear();
	frame(h);
	EXPECT_EQ(first_error(), "GuiWidgetCallback::run(): can't find \"nothing\" callback function\n");
}

/******************************************************************************\
*
* Console commands and the libraries
*
\******************************************************************************/

TEST_F(GuiScriptTest, ConsoleCommandsAndLibraries) {
	EngineInterpreter *h = host(
		"string said = \"\";\n"
		"void greet(string a, string b) { said = a + \"+\" + b; }\n"
		"void three(string a, string b, string c) { }\n"
		"void add() { engine.console.addCommand(\"greet\",\"says hello\",\"greet\"); engine.console.addCommand(\"three\",\"\",\"three\"); }\n"
		"void add_again() { engine.console.addCommand(\"greet\",\"again\",\"greet\"); }\n"
		"void greet_now() { engine.console.run(\"greet %s %s\",\"a\",\"b\"); }\n"
		"void both() { engine.console.run(\"greet x y && greet c d\"); }\n"
		"void percent() { engine.console.print(\"%s\\n\",\"50%\"); }\n"
		"void remove_engine() { engine.console.removeCommand(\"quit\"); }\n"
		"void remove() { engine.console.removeCommand(\"greet\"); }\n"
		"string get_said() { return said; }\n"
		"int from_command() { return engine.console.isCommand(\"greet\"); }\n");
	console->addCommand("quit", "", new ConsoleCommandFunction_(+[]() { }), nullptr);
	run(h, "add");
	EXPECT_EQ(console->isCommand("greet"), 1);
	run(h, "greet_now");
	EXPECT_EQ(run(h, "get_said"), "string: \"\"");
	console->update();
	EXPECT_EQ(run(h, "get_said"), "string: \"a+b\"");
	// both lines wait for the next update
	run(h, "both");
	EXPECT_EQ(run(h, "get_said"), "string: \"a+b\"");
	console->update();
	EXPECT_EQ(run(h, "get_said"), "string: \"c+d\"");
	
	clear();
	console->run("greet one");
	console->update();
	EXPECT_EQ(first_error(), "GuiConsoleCommand::operator(): can't run \"greet\" function\n");
	clear();
	console->run("three a b c d e");
	console->update();
	EXPECT_EQ(first_error(), "GuiConsoleCommand::operator(): can't run \"three\" function\n");
	
	clear();
	run(h, "add_again");
	EXPECT_NE(output().find("GuiInterpreter::add_command(): can't add \"greet\" console command"), std::string::npos) << output();
	EXPECT_EQ(h->getInterpreter() != nullptr, true);
	
	clear();
	run(h, "percent");
	EXPECT_NE(output().find("50%\n"), std::string::npos) << output();
	EXPECT_EQ(output().find("50%%"), std::string::npos) << output();
	
	EXPECT_EQ(run(h, "remove_engine"), "error: GuiInterpreter::remove_command(): can't remove \"quit\" console command\n");
	EXPECT_EQ(console->isCommand("quit"), 1);
	run(h, "remove");
	EXPECT_EQ(console->isCommand("greet"), 0);
	// the module's other command goes with its host
	EXPECT_EQ(console->isCommand("three"), 1);
	hosts.clear();
	delete h;
	EXPECT_EQ(console->isCommand("three"), 0);
}

// the libraries find the GUI, splash and profiler at each call: a script
// that outlives one gets a script error instead of a stale object
TEST_F(GuiScriptTest, LibrariesWithoutTheirRootStopTheScript) {
	EngineInterpreter *h = host(
		"int cursor() { return engine.gui.getMouseCursor(); }\n"
		"int splash() { return engine.splash.isEnabled(); }\n"
		"int profiler() { return engine.profiler.isEnabled(); }\n");
	Splash *splash = engine.splash;
	Profiler *profiler = engine.profiler;
	engine.splash = nullptr;
	engine.profiler = nullptr;
	const struct { const char *function; const char *error; } cases[] = {
		{ "splash", "error: engine.splash: splash is not initialized\n" },
		{ "profiler", "error: engine.profiler: profiler is not initialized\n" },
	};
	for(const auto &c : cases) EXPECT_EQ(run(h, c.function), c.error) << c.function;
	EXPECT_EQ(run(h, "cursor").rfind("int: ", 0), 0u);
	engine.gui = nullptr;
	EXPECT_EQ(run(h, "cursor"), "error: engine.gui: GUI is not initialized\n");
	engine.gui = gui;
	engine.splash = splash;
	engine.profiler = profiler;
}

TEST_F(GuiScriptTest, SetCallbackFromACommandWithoutAnActiveModule) {
	EngineInterpreter *h = host(
		"WidgetButton button;\n"
		"int reached = 0;\n"
		"void init() { button = new WidgetButton(engine.getGui()); engine.console.addCommand(\"hook\",\"\",\"hook\"); }\n"
		"void hook() { button.setCallback(GUI_CLICKED,\"f\"); reached = 1; }\n"
		"int get_reached() { return reached; }\n");
	run(h, "init");
	clear();
	console->run("hook");
	console->update();
	EXPECT_EQ(first_error(), "Widget::setCallback(): no GUI module is active\n");
	EXPECT_EQ(run(h, "get_reached"), "int: 0");
}

/******************************************************************************\
*
* Keys
*
\******************************************************************************/

TEST_F(GuiScriptTest, KeyPressHookOrderAndResults) {
	EngineInterpreter *first = host(
		"string seen = \"\";\n"
		"void init() { engine.gui.setKeyPressCallback(\"press\"); }\n"
		"int press(int key) { seen += format(\"%c\",key); return key == 'a'; }\n"
		"void off() { engine.gui.setKeyPressCallback(\"\"); }\n"
		"string get() { string ret = seen; seen = \"\"; return ret; }\n");
	EngineInterpreter *second = host(
		"string seen = \"\";\n"
		"void init() { engine.gui.setKeyPressCallback(\"press\"); }\n"
		"float as_float(int key) { return 1.0; }\n"
		"string as_string(int key) { return \"x\"; }\n"
		"int press(int key) { seen += format(\"%c\",key); return key == 'b'; }\n"
		"string get() { string ret = seen; seen = \"\"; return ret; }\n");
	run(first, "init");
	run(second, "init");
	EXPECT_EQ(gui->keyPress('a'), 1);
	EXPECT_EQ(run(first, "get"), "string: \"a\"");
	EXPECT_EQ(run(second, "get"), "string: \"\"");
	EXPECT_EQ(gui->keyPress('b'), 1);
	EXPECT_EQ(run(first, "get"), "string: \"b\"");
	EXPECT_EQ(run(second, "get"), "string: \"b\"");
	EXPECT_EQ(gui->keyPress('c'), 0);
	EXPECT_EQ(run(first, "get") + run(second, "get"), "string: \"c\"string: \"c\"");
	
	// a float or a string does not consume the key; an empty name consumes nothing
	run(first, "off");
	EXPECT_EQ(gui->keyPress('a'), 0);
	EXPECT_EQ(run(first, "get"), "string: \"\"");
	const char *const results[][2] = { { "float", "1.0" }, { "string", "\"x\"" }, { "int", "0" } };
	for(const auto &r : results) {
		SCOPED_TRACE(r[1]);
		EngineInterpreter *other = host(std::string("void init() { engine.gui.setKeyPressCallback(\"press\"); }\nint pressed = 0;\n"
			"int get() { return pressed; }\n") + r[0] + " press(int key) { pressed++; return " + r[1] + "; }\n");
		run(other, "init");
		EXPECT_EQ(gui->keyPress('z'), 0);
		EXPECT_EQ(run(other, "get"), "int: 1");
		hosts.pop_back();
		delete other;
	}
	// a host that ends takes its hook with it
	int before = GuiInterpreter::getNumKeyPressModules();
	hosts.erase(hosts.begin() + 1);
	delete second;
	EXPECT_EQ(GuiInterpreter::getNumKeyPressModules(), before - 1);
	EXPECT_EQ(gui->keyPress('b'), 0);
}

/******************************************************************************\
*
* Modules that end before their widgets, nesting, shut-down
*
\******************************************************************************/

TEST_F(GuiScriptTest, ACallbackOutlivesItsModule) {
	EngineInterpreter *system = host(
		"WidgetButton button;\n"
		"void init() { Gui gui = engine.getGui(); button = new WidgetButton(gui); gui.addChild(button); }\n"
		"Widget get_button() { return button; }\n"
		"int update() { return 1; }\n");
	run(system, "init");
	Widget *button = gui->getChild(0);
	ASSERT_NE(button, nullptr);
	EngineInterpreter *world = host(
		"int fired = 0;\n"
		"void on_click(Widget w) { fired++; }\n"
		"void hook() { Gui gui = engine.getGui(); Widget w = gui.getChild(0); w.setCallback(GUI_CLICKED,\"on_click\",w); w.runCallback(GUI_CLICKED); }\n");
	run(world, "hook");
	// the world ends with its callback queued and set on the system's button
	hosts.erase(hosts.begin() + 1);
	delete world;
	frame(system);
	button->runCallback(GUI_CLICKED);
	frame(system);
	EXPECT_EQ(first_error(), "");
	// the button goes with the system script's host
}

/* An export that enters another host from script code: nested calls across
 * hosts until the modules' stack is full.
 */
namespace {
std::vector<EngineInterpreter*> ring;
int enter_next(int depth) {
	EngineInterpreter *h = ring[depth % ring.size()];
	return h->runFunction("deeper", 0);
}
}

TEST_F(GuiScriptTest, NestedActivationsStopAtTheStack) {
	ExternFunctionBase *enter = EngineInterpreter::addExternFunction("test.enter", MakeExternFunction(enter_next));
	EngineInterpreter::addExternLibrary("test");
	const char *source =
		"int level = 0;\n"
		"int deepest = 0;\n"
		"int deeper() { level++; int l = level; if(l > deepest) deepest = l; test.enter(l); return 1; }\n"
		"int get() { return deepest; }\n";
	ring.clear();
	ring.push_back(host(source));
	ring.push_back(host(source));
	EngineInterpreter::clearExterns();
	delete enter;
	clear();
	ring[0]->runFunction("deeper", 0);
	EXPECT_NE(output().find("EngineInterpreter::runFunction(): too many nested script calls"), std::string::npos) << output();
	EXPECT_EQ(GuiInterpreter::getDepth(), 0);
	EXPECT_EQ(run(ring[0], "get") + " " + run(ring[1], "get"), "int: 16 int: 16");
	ring.clear();
}

TEST_F(GuiScriptTest, AHostClearsWithoutTheConsoleOrTheGui) {
	EngineInterpreter *h = host(
		"void init() { engine.console.addCommand(\"late\",\"\",\"late\"); engine.gui.addUserInterface(engine.getGui(),\"missing.ui\"); }\n"
		"void late() { }\n");
	run(h, "init");
	// the evaluator's host outlives both at shut-down
	engine.console = nullptr;
	Console *saved_console = console;
	engine.gui = nullptr;
	hosts.clear();
	delete h;
	engine.console = saved_console;
	engine.gui = gui;
}

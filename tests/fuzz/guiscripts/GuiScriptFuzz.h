// The script host of the GUI state target and its seeds: a do-nothing
// screen GUI and a program that holds widgets, a child of one and a
// callback with a widget as its data.

#ifndef VELMORA_TESTS_FUZZ_GUI_SCRIPT_FUZZ_H
#define VELMORA_TESTS_FUZZ_GUI_SCRIPT_FUZZ_H

#include <string>

#include "FuzzFiles.h"
#include "engine/Engine.h"
#include "engine/scripts/EngineInterpreter.h"
#include "render/null/NULLGui.h"

namespace gui_script_fuzz {

constexpr const char *program =
	"WidgetVBox box; WidgetLabel label; WidgetButton button; Widget child;\n"
	"int value = 1;\n"
	"void make() {\n"
	"	Gui gui = engine.getGui();\n"
	"	box = new WidgetVBox(gui,2,3); label = new WidgetLabel(gui,\"x\"); button = new WidgetButton(gui,\"ok\");\n"
	"	box.addChild(label); box.addChild(button); child = box.getChild(0);\n"
	"	button.setCallback(GUI_CLICKED,\"clicked\",label);\n"
	"	gui.addChild(box);\n"
	"}\n"
	"void clicked(WidgetLabel l) { value++; }\n"
	"int touch() {\n"
	"	int ret = value;\n"
	"	if(box != 0) ret += box.getNumChilds();\n"
	"	if(label != 0) ret += strlen(label.getText());\n"
	"	if(child != 0) ret += child.getType();\n"
	"	if(button != 0) button.runCallback(GUI_CLICKED);\n"
	"	return ret;\n"
	"}\n";

inline std::string &source_path() {
	static std::string path;
	return path;
}

inline void remove_source() {
	unlink(source_path().c_str());
}

// the screen GUI and the program's file, once per process
inline void init() {
	engine.gui = new NULLGui();
	engine.gui->setSize(640, 480);
	source_path() = fuzz::path("gui-script.c");
	fuzz::write(source_path(), program, strlen(program));
	atexit(remove_source);
}

// a host with the program loaded, null when it does not load
inline EngineInterpreter *make_host() {
	EngineInterpreter *host = new EngineInterpreter();
	if(host->load(source_path().c_str(), nullptr) == 0) {
		delete host;
		return nullptr;
	}
	return host;
}

} // namespace gui_script_fuzz

#endif

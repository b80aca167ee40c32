// libFuzzer target of a script host's saved state when the program holds GUI
// widgets: the GUI classes' tables, their objects and the script's values
// that refer to them. What restores is used: the program touches its widgets,
// one GUI frame runs the callbacks, and the state is saved again.

#include "GuiScriptFuzz.h"
#include "base/Buffer.h"
#include "gui/Gui.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	(void)argc;
	(void)argv;
	gui_script_fuzz::init();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	EngineInterpreter *host = gui_script_fuzz::make_host();
	if(host == nullptr) abort();
	Buffer buffer;
	if(size) buffer.write(data, 1, (unsigned int)size);
	buffer.seekSet(0);
	if(host->restoreState(buffer)) {
		host->runFunction("touch", 1);
		engine.gui->update(0.01f);
		engine.gui->enable(640, 480);
		engine.gui->render(0, 0, 0, 0);
		engine.gui->disable();
		host->runFunction("touch", 1);
		Buffer again;
		host->saveState(again);
	}
	delete host;
	return 0;
}

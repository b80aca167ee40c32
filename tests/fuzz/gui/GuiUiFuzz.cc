// libFuzzer target of user-interface files: the loader, the dictionary pass,
// a frame of the widgets it made on the do-nothing GUI, and clearing.

#include <stdarg.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "FuzzFiles.h"
#include "FuzzGui.h"
#include "render/null/NULLFfp.h"
#include "render/null/NULLTexture.h"
#include "image/Image.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/Widget.h"
#include "gui/UserInterface.h"

namespace {

NULLFfp *ffp = nullptr;
fuzz::StandInGui *gui = nullptr;
std::string path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	ffp = new NULLFfp();
	gui = new fuzz::StandInGui();
	gui->setSize(640, 480);
	path = fuzz::path("test.ui");
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz::write(path, data, size);
	UserInterface ui(gui, path.c_str());
	ui.update();
	// the roots in the Gui for a frame with the mouse pressed and released
	for(int i = 0; i < ui.getNumWidgets(); i++) {
		Widget *w = ui.getWidget(i);
		if(w && w->getParent() == nullptr) gui->addChild(w, w->getFlags());
	}
	gui->update(0.1f);
	gui->render(10, 10, 1, 0);
	gui->update(0.1f);
	gui->render(12, 14, 0, 0);
	for(int i = 0; i < ui.getNumWidgets(); i++) {
		for(int j = 0; j < ui.getNumCallbacks(i); j++) ui.getCallbackWidgetData(i, j);
	}
	ui.clear();
	Gui::setFocus(nullptr);
	Gui::setMouseGrab(0);
	return 0;
}

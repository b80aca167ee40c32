// libFuzzer target of the GUI resource file gui.rc: a GUI is made on the
// do-nothing back end with the input as its gui.rc, the settings it read are
// checked, and a user interface of every widget kind lives a few frames with
// them (expose and fades, a resting mouse for the tooltip, a press), then the
// GUI is destroyed and reads its gui.rc again.

#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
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

NULLFfp *gui_resource_ffp = nullptr;
std::string gui_resource_folder;

int gui_resource_valid_speed(float speed) {
	return speed >= 1e-6f;
}

// a frame with the mouse at (x, y)
void gui_resource_frame(Gui *gui, float ifps, int x, int y, int buttons) {
	gui->update(ifps);
	gui->render(x, y, buttons, 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	gui_resource_ffp = new NULLFfp();
	// the resource folder holds gui.rc only: the skin falls back to its placeholders
	gui_resource_folder = fuzz::path("gui") + "/";
	mkdir(gui_resource_folder.c_str(), 0700);
	atexit([]() {
		unlink((gui_resource_folder + "gui.rc").c_str());
		rmdir(gui_resource_folder.c_str());
	});
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzz::write(gui_resource_folder + "gui.rc", data, size);
	fuzz::StandInGui *gui = new fuzz::StandInGui(0);
	gui->setResourceName(gui_resource_folder.c_str());
	gui->load_resources();
	gui->setSize(640, 480);
	if(!gui_resource_valid_speed(gui->getExposeSpeed()) || !gui_resource_valid_speed(gui->getFadeInSpeed()) || !gui_resource_valid_speed(gui->getFadeOutSpeed())) abort();
	if(gui->getTexture(Gui::TEXTURE_BORDER) == nullptr || gui->getFont() == nullptr) abort();
	
	{
		UserInterface ui(gui, VELMORA_FUZZ_GUI_UI);
		for(int i = 0; i < ui.getNumWidgets(); i++) {
			Widget *w = ui.getWidget(i);
			if(w && w->getParent() == nullptr) gui->addChild(w, w->getFlags());
		}
		gui_resource_frame(gui, 0.1f, 10, 10, 0);
		// the mouse rests long enough for any tooltip time that is a number
		for(int i = 0; i < 4; i++) gui_resource_frame(gui, 0.5f, 40, 30, 0);
		gui_resource_frame(gui, 0.1f, 40, 30, 1);
		gui_resource_frame(gui, 0.1f, 300, 200, 0);
		gui->destroy(1);
		gui_resource_frame(gui, 1.0f, 300, 200, 0);
		ui.clear();
	}
	Gui::setFocus(nullptr);
	Gui::setMouseGrab(0);
	delete gui;
	return 0;
}

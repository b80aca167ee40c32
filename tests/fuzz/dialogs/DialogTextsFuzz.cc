// libFuzzer target of the dialogs' outside texts. The first byte chooses:
// 0 a dictionary file, after which the file dialog's size and count texts
// are formatted with its translations; 1 a palette text for the colour
// dialog; 2 a tab list for the file dialog, inside a scratch folder.

#include <stdarg.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <wchar.h>

#include <string>

#include "FuzzFiles.h"
#include "FuzzGui.h"
#include "render/null/NULLFfp.h"
#include "render/null/NULLTexture.h"
#include "image/Image.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/dialogs/WidgetDialogFile.h"
#include "gui/dialogs/WidgetDialogColor.h"

namespace {

NULLFfp *ffp = nullptr;
fuzz::StandInGui *gui = nullptr;
WidgetDialogFile *file_dialog = nullptr;
WidgetDialogColor *color_dialog = nullptr;
std::string dictionary;
std::string folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	ffp = new NULLFfp();
	gui = new fuzz::StandInGui();
	gui->setSize(640, 480);
	dictionary = fuzz::path("dictionary.xml");
	folder = fuzz::path("tabs");
	mkdir(folder.c_str(), 0755);
	mkdir((folder + "/sub").c_str(), 0755);
	fuzz::write(folder + "/a.txt", "a", 1);
	fuzz::write(folder + "/sub/b.png", "b", 1);
	setenv("PWD", folder.c_str(), 1);
	file_dialog = new WidgetDialogFile(gui, "fuzz");
	color_dialog = new WidgetDialogColor(gui, "fuzz");
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if(size == 0) return 0;
	std::string text((const char*)data + 1, size - 1);
	text = text.c_str();
	switch(data[0] % 3) {
		case 0: {
			fuzz::write(dictionary, data + 1, size - 1);
			gui->loadDictionary(dictionary.c_str());
			WidgetDialogFile::size_text(gui, 5.0 * 1024 * 1024);
			WidgetDialogFile::size_text(gui, 100.0);
			WidgetDialogFile::dir_text(gui, 3, 4);
			WidgetDialogFile::dir_text(gui, 3, 0);
			WidgetDialogFile::dir_text(gui, 0, 4);
			WidgetDialogFile::dir_text(gui, 0, 0);
			break;
		}
		case 1:
			color_dialog->setPaletteColors(text.c_str());
			color_dialog->getPaletteColors();
			color_dialog->setWebColor(text.c_str());
			break;
		default: {
			// entries stay inside the scratch folder
			std::string tabs;
			for(size_t i = 0; i < text.size(); i++) {
				if(text[i] == '.' && i + 1 < text.size() && text[i + 1] == '.') continue;
				if(text[i] == '/' && (i == 0 || text[i - 1] == ';')) continue;
				tabs += text[i];
			}
			file_dialog->setTabs(tabs.c_str());
			file_dialog->setTabs(file_dialog->getTabs());
			break;
		}
	}
	gui->update(0.1f);
	gui->render(10, 10, 0, 0);
	return 0;
}

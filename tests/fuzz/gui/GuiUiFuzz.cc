// libFuzzer target of user-interface files: the loader, the dictionary pass,
// a frame of the widgets it made on the do-nothing GUI, and clearing.

#include <stdarg.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "FuzzFiles.h"
#include "render/null/NULLFfp.h"
#include "render/null/NULLTexture.h"
#include "image/Image.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/Widget.h"
#include "gui/UserInterface.h"

namespace {

class UiFont : public Font {
	public:
		void destroy() override { }
		void enable(int, int) override { }
		void disable() override { }
		void setColor(const float *) override { }
		void setColor(float, float, float, float) override { }
		void setOutline(int) override { }
		int getSize(int, wchar_t) override { return 8; }
		void getSize(int size, const char *text, int &w, int &h) override { w = (int)strlen(text ? text : "") * 8; h = size; }
		void getSize(int size, const wchar_t *text, int &w, int &h) override { w = (int)wcslen(text ? text : L"") * 8; h = size; }
		void puts(int, const char *) override { }
		void puts(int, const wchar_t *) override { }
		void printf(int, const char *, ...) override { }
		void vprintf(int, const char *, va_list) override { }
		void puts(int, int, int, const char *) override { }
		void puts(int, int, int, const wchar_t *) override { }
		void printf(int, int, int, const char *, ...) override { }
		void vprintf(int, int, int, const char *, va_list) override { }
};

class UiGui : public Gui {
	public:
		Font *create_font(const char *) const override { return new UiFont(); }
		Texture *create_texture(Image &image) const override { return new NULLTexture(image, 0x81070); }
		void set_buffer_mask(int) override { }
		void set_blend_func(int, int) override { }
		void stencil_begin() override { }
		void stencil_end() override { }
		void stencil_enable() override { }
		void stencil_disable() override { }
		void stencil_ref_incr_begin() override { }
		void stencil_ref_decr_begin() override { }
		void stencil_ref_end() override { }
};

NULLFfp *ffp = nullptr;
UiGui *gui = nullptr;
std::string path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	ffp = new NULLFfp();
	gui = new UiGui();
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

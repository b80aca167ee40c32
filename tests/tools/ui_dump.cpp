// ui_dump: loads a user-interface file on a do-nothing GUI and lists what
// the loader made.
//
//   ui_dump FILE
//
// One line per entry, in order: "index type parent name", the parent being
// the entry of the nearest widget above by Widget::getParent (-1 for none)
// and the name "-" when unnamed; then "widgets N". Messages go to the
// standard error. Exit 1 on bad usage or when no widget was made.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "image/Image.h"
#include "render/null/NULLTexture.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/Widget.h"
#include "gui/UserInterface.h"

namespace {

// every character 8 pixels wide, nothing drawn
class DumpFont : public Font {
	public:
		void destroy() override { }
		void enable(int, int) override { }
		void disable() override { }
		void setColor(const float *) override { }
		void setColor(float, float, float, float) override { }
		void setOutline(int) override { }
		int getSize(int, wchar_t) override { return 8; }
		void getSize(int size, const char *text, int &w, int &h) override { w = text ? 8 * (int)strlen(text) : 0; h = size; }
		void getSize(int size, const wchar_t *text, int &w, int &h) override { w = 0; if(text) while(text[w]) w++; w *= 8; h = size; }
		void puts(int, const char *) override { }
		void puts(int, const wchar_t *) override { }
		void printf(int, const char *, ...) override { }
		void vprintf(int, const char *, va_list) override { }
		void puts(int, int, int, const char *) override { }
		void puts(int, int, int, const wchar_t *) override { }
		void printf(int, int, int, const char *, ...) override { }
		void vprintf(int, int, int, const char *, va_list) override { }
};

class DumpGui : public Gui {
	public:
		Font *create_font(const char *) const override { return new DumpFont(); }
		Texture *create_texture(Image &image) const override { return new NULLTexture(image, 0); }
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

} // namespace

int main(int argc, char **argv) {
	if(argc != 2) {
		fprintf(stderr, "usage: ui_dump FILE\n");
		return 1;
	}
	DumpGui *gui = new DumpGui();
	gui->setSize(640, 480);
	UserInterface *ui = new UserInterface(gui, argv[1]);
	int num = ui->getNumWidgets();
	for(int i = 0; i < num; i++) {
		Widget *w = ui->getWidget(i);
		int parent = -1;
		for(Widget *p = w->getParent(); p && parent == -1; p = p->getParent()) {
			for(int j = 0; j < num; j++) {
				if(ui->getWidget(j) == p) {
					parent = j;
					break;
				}
			}
		}
		const char *name = ui->getWidgetName(i);
		const char *type = w->getTypeName();
		printf("%d %s %d %s\n", i, type ? type : "?", parent, (name && *name) ? name : "-");
	}
	printf("widgets %d\n", num);
	fflush(stdout);
	delete ui;
	delete gui;
	return num ? 0 : 1;
}

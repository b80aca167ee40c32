// The do-nothing GUI of the GUI benchmarks: an 8-pixel fixed-width font
// keeps layouts alike from run to run without a font file.

#pragma once

#include <stdarg.h>
#include <string.h>
#include <wchar.h>

#include "image/Image.h"
#include "render/null/NULLTexture.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"

namespace bench_gui {

// Supplies a GUI whose text has a computed size but is never drawn, so a benchmark can run layout
// with no font file or graphics device. FixedGui is the factory: a request for a font yields a
// FixedFont, and a request for a texture yields a NULLTexture. The measuring calls of FixedFont
// return real numbers, which layout depends on, while drawing and state calls have empty bodies.
class FixedFont : public Font {
	public:
		void destroy() override { }
		void enable(int, int) override { }
		void disable() override { }
		void setColor(const float *) override { }
		void setColor(float, float, float, float) override { }
		void setOutline(int) override { }
		int getSize(int, wchar_t) override { return 8; }
		// The width counts bytes, not characters: "row 12" gives 6 * 8 = 48, and a two-byte UTF-8
		// letter counts 16. Null text has width 0 but still the full height.
		void getSize(int size, const char *text, int &w, int &h) override { w = text ? 8 * (int)strlen(text) : 0; h = size; }
		void getSize(int size, const wchar_t *text, int &w, int &h) override { w = text ? 8 * (int)wcslen(text) : 0; h = size; }
		void puts(int, const char *) override { }
		void puts(int, const wchar_t *) override { }
		void printf(int, const char *, ...) override { }
		void vprintf(int, const char *, va_list) override { }
		void puts(int, int, int, const char *) override { }
		void puts(int, int, int, const wchar_t *) override { }
		void printf(int, int, int, const char *, ...) override { }
		void vprintf(int, int, int, const char *, va_list) override { }
};

class FixedGui : public Gui {
	public:
		// The font name is ignored, so any name gives the same metrics.
		Font *create_font(const char *) const override { return new FixedFont(); }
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

} // namespace bench_gui

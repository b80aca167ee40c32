/* A GUI on the do-nothing back end for the fuzz targets: its font draws
 * nothing and measures a fixed width a character (or half the size, as a
 * face would, for a width of 0) and the size in height.
 */

#ifndef __VELMORA_FUZZ_GUI_H__
#define __VELMORA_FUZZ_GUI_H__

#include <stdarg.h>
#include <string.h>
#include <wchar.h>

#include "render/null/NULLTexture.h"
#include "image/Image.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"

namespace fuzz {

// Text layout can run without a font file: the drawing and state calls do nothing, and the size
// queries answer by arithmetic from the character count.
class StandInFont : public Font {
	public:
		explicit StandInFont(int w) : char_width(w) { }
		void destroy() override { }
		void enable(int, int) override { }
		void disable() override { }
		void setColor(const float *) override { }
		void setColor(float, float, float, float) override { }
		void setOutline(int) override { }
		int getSize(int size, wchar_t) override { return width(size); }
		// Null text measures as empty, with width 0 and the height still size. A newline counts as
		// one more character and adds no height. With a fixed width of 8, "abc" is 24 wide.
		void getSize(int size, const char *text, int &w, int &h) override { w = (int)strlen(text ? text : "") * width(size); h = size; }
		void getSize(int size, const wchar_t *text, int &w, int &h) override { w = (int)wcslen(text ? text : L"") * width(size); h = size; }
		void puts(int, const char *) override { }
		void puts(int, const wchar_t *) override { }
		void printf(int, const char *, ...) override { }
		void vprintf(int, const char *, va_list) override { }
		void puts(int, int, int, const char *) override { }
		void puts(int, int, int, const wchar_t *) override { }
		void printf(int, int, int, const char *, ...) override { }
		void vprintf(int, int, int, const char *, va_list) override { }
	private:
		// Half the size is an integer division: size 15 gives 7 a character, and size 1 gives 0.
		int width(int size) const { return char_width ? char_width : size / 2; }
		int char_width;
};

class StandInGui : public Gui {
	public:
		explicit StandInGui(int w = 8) : char_width(w) { }
		// Makes a new font at each call and keeps no pointer to it here; the width given to this
		// GUI passes on to the font.
		Font *create_font(const char *) const override { return new StandInFont(char_width); }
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
	private:
		int char_width;
};

} // namespace fuzz

#endif /* __VELMORA_FUZZ_GUI_H__ */

// The test back end of the GUI: a Gui over a recording Ffp, textures that
// keep no pixels and a font of fixed advances that records what it draws.

#ifndef VELMORA_TESTS_GUI_TEST_UTIL_H
#define VELMORA_TESTS_GUI_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "engine/App.h"
#include "image/Image.h"
#include "render/Ffp.h"
#include "render/null/NULLTexture.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/GuiMaterialBase.h"
#include "gui/Widget.h"
#include "gui/containers/WidgetVBox.h"

namespace gui_test {

inline bool contains(const std::string &text, const std::string &part) {
	return text.find(part) != std::string::npos;
}

// The search restarts one character past each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
inline int count(const std::string &text, const std::string &part) {
	int n = 0;
	for(size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) n++;
	return n;
}

inline std::string sourceDir() { return VELMORA_TEST_SOURCE_DIR; }

// a scratch folder, removed afterwards
struct TempDir {
	TempDir() {
		// mkdtemp writes the final name over the X characters, so this has to be a writable array
		// and not a pointer to a literal.
		char name[] = "/tmp/velmora-gui-XXXXXX";
		const char *dir = mkdtemp(name);
		// EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
		// in a constructor. On failure the path stays empty, which the destructor checks before it
		// removes anything.
		EXPECT_NE(dir, nullptr);
		path = dir ? dir : "";
	}
	~TempDir() {
		if(!path.empty()) {
			std::string cmd = "rm -rf '" + path + "'";
			// A failed removal is ignored and does not fail the test.
			if(system(cmd.c_str()) != 0) { }
		}
	}
	std::string operator()(const std::string &name) const { return path + "/" + name; }
	void write(const std::string &name, const std::string &text) const {
		FILE *f = fopen((*this)(name).c_str(), "wb");
		// A failed open records a fatal failure and leaves this function only; the calling test
		// carries on unless it checks for it.
		ASSERT_NE(f, nullptr);
		fwrite(text.data(), 1, text.size(), f);
		fclose(f);
	}
	// A file that cannot be opened gives an empty string, the same result as an empty file.
	std::string read(const std::string &name) const {
		std::string ret;
		FILE *f = fopen((*this)(name).c_str(), "rb");
		if(f == nullptr) return ret;
		char buf[4096];
		size_t n;
		while((n = fread(buf, 1, sizeof(buf), f)) > 0) ret.append(buf, n);
		fclose(f);
		return ret;
	}
	std::string path;
};

// A drawing interface that records batches and transforms.
class RecordingFfp : public Ffp {
	public:
		struct Batch {
			bool lines;
			std::vector<Vertex> vertex;
			std::vector<unsigned short> indices;
			// the transform the batch was drawn with
			mat4 transform;
		};
		
		int isEnabled() const override { return enabled; }
		void enable(int mode) override { enabled = 1; modes.push_back(mode); }
		void disable() override { enabled = 0; disables++; }
		void setOrtho(int, int) override { }
		// Keeps the matrix twice: as the current one, which getTransform returns and later batches
		// copy, and as an entry in the history of all matrices set.
		void setTransform(const float *m) override { memcpy(transform, m, sizeof(transform)); transforms.push_back(mat4(m)); }
		void getTransform(float *m) override { memcpy(m, transform, sizeof(transform)); }
		
		std::vector<Batch> batches;
		std::vector<mat4> transforms;
		std::vector<int> modes;
		int disables = 0;
		
	protected:
		void render_lines(Vertex *v, int nv, unsigned short *i, int ni) override { record(true, v, nv, i, ni); }
		void render_triangles(Vertex *v, int nv, unsigned short *i, int ni) override { record(false, v, nv, i, ni); }
		void render_screen() override { }
		
	private:
		// Copies the vertices, the indices and the current matrix, so a batch stays as it was
		// drawn even if the caller reuses its buffers or sets another transform.
		void record(bool lines, Vertex *v, int nv, unsigned short *i, int ni) {
			batches.push_back({ lines, std::vector<Vertex>(v, v + nv), std::vector<unsigned short>(i, i + ni), mat4(transform) });
		}
		
		int enabled = 0;
		// Starts as the identity, so a batch drawn before any setTransform has a defined matrix.
		float transform[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
};

// A texture that remembers whether it was the red placeholder.
class TestTexture : public NULLTexture {
	public:
		explicit TestTexture(Image &image) : NULLTexture(image, 0x81070) {
			const unsigned char *p = image.getPixels();
			// The size, format and null checks come first, since the loop reads 16 bytes: four
			// RGBA pixels, the last at bytes 12 to 15. One pixel that is not opaque red (255, 0,
			// 0, 255) clears the flag and ends the loop.
			placeholder = (image.getWidth() == 2 && image.getHeight() == 2 && p && image.getFormat() == IMAGE_FORMAT_RGBA8);
			for(int i = 0; placeholder && i < 4; i++) {
				placeholder = (p[i * 4] == 255 && p[i * 4 + 1] == 0 && p[i * 4 + 2] == 0 && p[i * 4 + 3] == 255);
			}
			live++;
		}
		~TestTexture() override { live--; }
		// Counts calls to destroy, while live counts objects. Both are static and are not reset
		// between tests, so compare this one with its value before the step under test.
		void destroy() override { destroyed++; NULLTexture::destroy(); }
		
		bool placeholder = false;
		static int live;
		static int destroyed;
};

// A font whose characters are all `advance` pixels wide at every size unless
// set otherwise; it records what it draws.
class FixedFont : public Font {
	public:
		struct Draw {
			int x, y, size;
			std::wstring text;
			vec4 color;
		};
		
		explicit FixedFont(const char *name) : name(name ? name : "(default)") { live++; }
		~FixedFont() override { live--; }
		
		// Only counts the call; the object and its records stay readable until it is deleted.
		void destroy() override { destroyed++; }
		void enable(int w, int h) override { enables++; width = w; height = h; }
		void disable() override { disables++; }
		void setColor(const float *c) override { color = vec4(c); }
		void setColor(float r, float g, float b, float a) override { color = vec4(r, g, b, a); }
		void setOutline(int o) override { outline = o; }
		
		// The size is ignored: a character takes its entry in advances, or else the common
		// advance.
		int getSize(int, wchar_t c) override {
			auto it = advances.find(c);
			return it != advances.end() ? it->second : advance;
		}
		void getSize(int size, const char *text, int &w, int &h) override {
			std::wstring s = widen(text);
			getSize(size, s.c_str(), w, h);
		}
		// The width is that of the widest line and each newline adds one size to the height. With
		// advance 8 and size 10, "ab\nc" gives w = 16 and h = 20. Null text gives 0 by 0, but
		// empty text is still one line high.
		void getSize(int size, const wchar_t *text, int &w, int &h) override {
			w = 0;
			h = 0;
			if(text == nullptr) return;
			int x = 0;
			h = size;
			for(; *text; text++) {
				if(*text == '\n') { x = 0; h += size; continue; }
				x += getSize(size, *text);
				if(w < x) w = x;
			}
		}
		void puts(int size, const char *text) override { puts(0, 0, size, text); }
		void puts(int size, const wchar_t *text) override { puts(0, 0, size, text); }
		void printf(int size, const char *format, ...) override {
			va_list args; va_start(args, format); vprintf(size, format, args); va_end(args);
		}
		void vprintf(int size, const char *format, va_list args) override { vprintf(0, 0, size, format, args); }
		// Stores the colour current at this call, so a later setColor leaves earlier draws
		// unchanged. The outline is not part of a draw.
		void puts(int x, int y, int size, const char *text) override { draws.push_back({ x, y, size, widen(text), color }); }
		void puts(int x, int y, int size, const wchar_t *text) override { draws.push_back({ x, y, size, text ? text : L"", color }); }
		void printf(int x, int y, int size, const char *format, ...) override {
			va_list args; va_start(args, format); vprintf(x, y, size, format, args); va_end(args);
		}
		// The other printf and vprintf forms end here, so formatted text becomes one draw entry
		// like plain text. Text longer than PRINTF_SIZE - 1 bytes is cut.
		void vprintf(int x, int y, int size, const char *format, va_list args) override {
			char buf[PRINTF_SIZE];
			vsnprintf(buf, sizeof(buf), format, args);
			puts(x, y, size, buf);
		}
		
		static std::wstring widen(const char *text) {
			std::wstring ret;
			// Each byte becomes one character, with no UTF-8 decoding. The cast through unsigned
			// char keeps bytes above 127 positive where char is signed.
			if(text) for(; *text; text++) ret += (wchar_t)(unsigned char)*text;
			return ret;
		}
		
		std::string name;
		int advance = 8;
		std::map<wchar_t, int> advances;
		std::vector<Draw> draws;
		vec4 color;
		int outline = 0;
		int enables = 0, disables = 0, destroyed = 0;
		int width = 0, height = 0;
		static int live;
};

// A material that records what reaches it.
class RecordingMaterial : public GuiMaterialBase {
	public:
		void destroy() override { calls.push_back("destroy"); }
		void enable() override { calls.push_back("enable"); }
		void disable() override { calls.push_back("disable"); }
		void setBufferMask(int) override { calls.push_back("mask"); }
		void setBlendFunc(int, int) override { calls.push_back("blend"); }
		void setTransform(const mat4 &) override { calls.push_back("transform"); }
		// Holds the names in call order without arguments, so tests can check the sequence but not
		// the values passed.
		std::vector<std::string> calls;
};

// The Gui of the tests.
class TestGui : public Gui {
	public:
		TestGui() { }
		// the three-step construction of a back end
		explicit TestGui(const std::string &path) {
			setResourceName(path.c_str());
			load_resources();
		}
		
		Font *create_font(const char *name) const override {
			// The request is logged before the failure switch is tested, so refused fonts show up
			// as well. A null name is logged as "(null)", while the font itself calls it
			// "(default)".
			created_fonts.push_back(name ? name : "(null)");
			if(fail_fonts) return nullptr;
			return new FixedFont(name);
		}
		Texture *create_texture(Image &image) const override {
			created_textures++;
			return new TestTexture(image);
		}
		void set_buffer_mask(int mask) override { masks.push_back(mask); }
		void set_blend_func(int src, int dest) override { blends.push_back({ src, dest }); }
		void stencil_begin() override { }
		void stencil_end() override { }
		void stencil_enable() override { }
		void stencil_disable() override { }
		void stencil_ref_incr_begin() override { }
		void stencil_ref_decr_begin() override { }
		void stencil_ref_end() override { }
		
		int skinTextures() const { return NUM_SKIN_TEXTURES; }
		using Gui::save_dictionary;
		
		mutable std::vector<std::string> created_fonts;
		mutable int created_textures = 0;
		// Still false while the path constructor loads, so it only affects fonts requested after
		// construction.
		bool fail_fonts = false;
		std::vector<int> masks;
		std::vector<std::pair<int, int>> blends;
};

// A widget that records what the root hands it and can raise callbacks.
class ProbeWidget : public Widget {
	public:
		// Several probes may share one log, where the name tells them apart. The log is not owned
		// and must outlive the widget; with null, keys are not recorded.
		explicit ProbeWidget(Gui *gui, std::vector<std::string> *log = nullptr, const char *name = "probe")
			: Widget(WIDGET_EXTEND, gui), log(log), name(name) { }
		
		int keyPress(unsigned int key) override {
			// Key 'a' (97) on a probe with the default name is logged as "probe:97".
			if(log) log->push_back(name + ":" + std::to_string(key));
			return 0;
		}
		int getKeyActivity(unsigned int key) const override { return key == 'a'; }
		void checkCallbacks(int, int) override {
			// Focus and mouse grab are taken only while a button is down, as a pressed control
			// would do.
			if(take_focus && gui->getMouseButton()) {
				setFocus();
				Gui::setMouseGrab(1);
			}
			if(cursor >= 0) gui->setMouseCursor(cursor);
		}
		void destroy() override { destroys++; }
		
		std::vector<std::string> *log;
		std::string name;
		bool take_focus = false;
		// A negative value leaves the cursor alone; 0 is a value that gets set.
		int cursor = -1;
		int destroys = 0;
};

// A callback that runs a function.
template <class F> class FunctionCallback : public WidgetCallbackBase {
	public:
		// Keeps its own copy of the function, but whatever a lambda captures by reference must
		// outlive the callback.
		explicit FunctionCallback(F f) : f(f) { }
		void operator()(Widget *widget) override { f(widget); }
	private:
		F f;
};

// Deduces F, so a lambda can be passed without naming its type.
template <class F> WidgetCallbackBase *makeCallback(F f) { return new FunctionCallback<F>(f); }

// the standard fixture: a recording Ffp alive for the whole test
class GuiTest : public ::testing::Test {
	protected:
		void SetUp() override {
			// Stops the test if an earlier Ffp is still registered. The ffp pointer is then still
			// null, which the delete in TearDown accepts.
			ASSERT_EQ(Ffp::get(), nullptr);
			ffp = new RecordingFfp();
		}
		void TearDown() override {
			delete ffp;
			// Everything that holds textures or fonts must be gone when the test body ends. The
			// counters are never reset, so a leak in one test also fails the later ones in the
			// same process.
			EXPECT_EQ(TestTexture::live, 0);
			EXPECT_EQ(FixedFont::live, 0);
		}
		RecordingFfp *ffp = nullptr;
};

} // namespace gui_test

#endif /* VELMORA_TESTS_GUI_TEST_UTIL_H */

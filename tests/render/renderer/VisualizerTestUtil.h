// The visualizer's test bed: a window of 800 x 600 pixels, a null renderer
// root whose state cache logs what the visualizer sets, a recording
// immediate-mode back end and a GUI whose font records what it draws.

#ifndef VELMORA_TESTS_RENDER_VISUALIZER_TEST_UTIL_H
#define VELMORA_TESTS_RENDER_VISUALIZER_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "common/LogCapture.h"
#include "common/RecordingFfp.h"
#include "engine/Engine.h"
#include "gui/fonts/Font.h"
#include "gui/Gui.h"
#include "math/Transform.h"
#include "render/null/NULLAppWindow.h"
#include "render/null/NULLRender.h"
#include "render/null/NULLRenderManager.h"
#include "render/null/NULLRenderRenderer.h"
#include "render/null/NULLRenderState.h"
#include "render/renderer/Visualizer.h"

namespace visualizer_test {

// the state calls in order, as short texts ("blend 5 6", "depth 4", "flush")
class LoggingState : public NULLRenderState {
	public:
		// Each override writes its log entry before it forwards to the base class, so if the base
		// call leads to another override, that entry lands after this one.
		void flushStates() override { log.push_back("flush"); NULLRenderState::flushStates(); }
		void clearStates() override { log.push_back("clear"); NULLRenderState::clearStates(); }
		void setBufferMask(int mask) override { add("mask", mask); NULLRenderState::setBufferMask(mask); }
		void setDepthFunc(int func) override { add("depth", func); NULLRenderState::setDepthFunc(func); }
		void setBlendFunc(int src, int dest) override { add("blend", src, dest); NULLRenderState::setBlendFunc(src, dest); }
		void setPolygonFill(int fill) override { add("fill", fill); NULLRenderState::setPolygonFill(fill); }
		// Only stage and unit are logged: binding a texture and passing null leave the same entry.
		void setTexture(int stage, int unit, Texture *texture) override { add("texture", stage, unit); NULLRenderState::setTexture(stage, unit, texture); }
		int getWidth() override { return 800; }
		int getHeight() override { return 600; }
		
		// Compares whole entries: after setBlendFunc(5, 6), "blend 5 6" is found but "blend 5" is
		// not. It tells neither order nor count; for those, read log itself.
		bool has(const std::string &call) const {
			for(const std::string &s : log) if(s == call) return true;
			return false;
		}
		// Grows until a test empties it: clearStates() adds "clear" and removes nothing.
		std::vector<std::string> log;
		
	private:
		void add(const char *name, int a) { log.push_back(std::string(name) + " " + std::to_string(a)); }
		void add(const char *name, int a, int b) { log.push_back(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b)); }
};

// A null renderer whose state is a LoggingState, so that state calls made through it can be
// checked afterwards.
class LoggingRender : public NULLRender {
	public:
		LoggingRender() {
			// the renderer keeps the state it was made with: both are replaced
			delete renderer;
			delete state;
			// The new state must be in place before the renderer is built from this object, or
			// that renderer would take up the deleted one.
			logging = new LoggingState();
			state = logging;
			renderer = new NULLRenderRenderer(this);
		}
		// The same object as state, kept under its own type so tests reach log and has() without a
		// cast. It is not a second object to delete.
		LoggingState *logging;
};

// fixed metrics: 8 pixels a character, 14 high
class RecordingFont : public Font {
	public:
		// One drawn string with the colour and outline in force at that moment; later setter calls
		// don't alter it.
		struct Text { int x, y, size; std::string text; float color[4]; int outline; };
		
		void destroy() override { }
		void enable(int width, int height) override { calls.push_back("enable " + std::to_string(width) + " " + std::to_string(height)); }
		void disable() override { calls.push_back("disable"); }
		// Here sizeof(color) is the size of the member array, so rgba must point to four floats.
		void setColor(const float *rgba) override { memcpy(color, rgba, sizeof(color)); }
		void setColor(float r, float g, float b, float a) override { color[0] = r; color[1] = g; color[2] = b; color[3] = a; }
		void setOutline(int o) override { outline = o; }
		int getSize(int, wchar_t) override { return 8; }
		// The size argument is ignored and bytes are counted: "abcd" measures 32 by 14, and a line
		// break adds width, not height.
		void getSize(int, const char *text, int &width, int &height) override { width = 8 * (int)strlen(text); height = 14; }
		void getSize(int, const wchar_t *text, int &width, int &height) override { width = 8 * (int)wcslen(text); height = 14; }
		void puts(int, const char *) override { }
		void puts(int, const wchar_t *) override { }
		void printf(int, const char *, ...) override { }
		void vprintf(int, const char *, va_list) override { }
		// The only text call that records; the other puts and printf forms drop their text.
		void puts(int x, int y, int size, const char *text) override {
			Text t = { x, y, size, text, { color[0], color[1], color[2], color[3] }, outline };
			texts.push_back(t);
		}
		void puts(int, int, int, const wchar_t *) override { }
		void printf(int, int, int, const char *, ...) override { }
		void vprintf(int, int, int, const char *, va_list) override { }
		
		std::vector<std::string> calls;
		std::vector<Text> texts;
		float color[4] = {};
		// Stays -1 until setOutline() is called, which tells "never set" from an outline of 0.
		int outline = -1;
};

class FontGui : public Gui {
	public:
		// Loading runs in this constructor's body, where virtual calls already reach the overrides
		// below, create_font() among them.
		FontGui() {
			setResourceName("");
			load_resources();
		}
		Font *create_font(const char *) const override { return new RecordingFont(); }
		Texture *create_texture(Image &) const override { return nullptr; }
		void set_buffer_mask(int) override { }
		void set_blend_func(int, int) override { }
		void stencil_begin() override { }
		void stencil_end() override { }
		void stencil_enable() override { }
		void stencil_disable() override { }
		void stencil_ref_incr_begin() override { }
		void stencil_ref_decr_begin() override { }
		void stencil_ref_end() override { }
		// The cast is unchecked and holds only while the current font came from create_font().
		RecordingFont *font() const { return static_cast<RecordingFont*>(getFont()); }
};

class VisualizerFixture : public ::testing::Test {
	protected:
		void SetUp() override {
			// The whole registry is copied so that TearDown() can put back what was there before
			// the test.
			saved = engine;
			engine.console = nullptr;
			engine.world = nullptr;
			engine.gui = nullptr;
			// Each object is entered in the registry before the next is made, so later
			// constructors can find the earlier ones there.
			app = new NULLAppWindow();
			app->setVideoMode(800, 600, 0, 0);
			engine.app = app;
			engine.render_manager = new NULLRenderManager();
			render = new LoggingRender();
			engine.render = render;
			visualizer = new Visualizer();
			engine.visualizer = visualizer;
			visualizer->setEnabled(1);
			// the window's null back end made one; ours replaces it
			test_common::logOf([this]() { ffp = new test_common::RecordingFfp(); });
		}
		// Deletes in reverse order of creation and restores the registry last, so destructors
		// still see the test's entries. A gui that was never made is null, which delete accepts.
		void TearDown() override {
			delete ffp;
			ffp = nullptr;
			delete gui;
			delete visualizer;
			delete render;
			delete engine.render_manager;
			delete app;
			engine = saved;
		}
		
		// a camera at the origin looking down -z, 60 degrees high, into 800 x 600
		void setPerspective() {
			// The aspect ratio is divided as floats, giving about 1.33; integer division would
			// give 1.
			visualizer->setProjection(perspective(60.0f, 800.0f / 600.0f, 0.1f, 100.0f));
			visualizer->setModelview(mat4_identity);
		}
		
		test_common::RecordingFfp &recorder() { return *ffp; }
		
		// Made on first use, so engine.gui stays null in tests that never call this. Call it
		// before drawing that needs a font.
		FontGui &fontGui() {
			if(gui == nullptr) {
				// no skin here: the missing pictures are logged
				test_common::logOf([this]() { gui = new FontGui(); });
				engine.gui = gui;
			}
			return *gui;
		}
		
		// draws the queue and counts the lines and triangles that reached the back end
		std::pair<int, int> drawCounts() {
			test_common::RecordingFfp &r = recorder();
			// Batches from earlier draws are dropped so that only this call's output is counted;
			// read them before calling if they matter.
			r.batches.clear();
			visualizer->renderPrimitives();
			int lines = 0, triangles = 0;
			for(const auto &b : r.batches) {
				// Vertices are counted as separate primitives: six in a line batch make 3 lines,
				// six in another batch make 2 triangles.
				if(b.lines) lines += (int)b.vertex.size() / 2;
				else triangles += (int)b.vertex.size() / 3;
			}
			return { lines, triangles };
		}
		
		EngineRegistry saved;
		NULLAppWindow *app = nullptr;
		LoggingRender *render = nullptr;
		Visualizer *visualizer = nullptr;
		test_common::RecordingFfp *ffp = nullptr;
		FontGui *gui = nullptr;
};

} // namespace visualizer_test

#endif /* VELMORA_TESTS_RENDER_VISUALIZER_TEST_UTIL_H */

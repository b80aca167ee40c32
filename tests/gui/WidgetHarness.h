// The headless widget harness: the test Gui with the skin, an application
// whose keys the test sets, scripted mouse, buttons and time, and a log of
// the callbacks that ran.

#ifndef VELMORA_TESTS_GUI_WIDGET_HARNESS_H
#define VELMORA_TESTS_GUI_WIDGET_HARNESS_H

#include <set>

#include "common/KeyApp.h"
#include "common/LogCapture.h"
#include "GuiTestUtil.h"

namespace gui_test {

// An application window whose key states the test sets.
using test_common::KeyApp;

static const char *callbackName(int id) {
	static const char *names[] = { "SHOW", "FOCUS_IN", "FOCUS_OUT", "CHANGED", "CLICKED", "DOUBLE_CLICKED",
		"PRESSED", "KEY_PRESSED", "ENTER", "LEAVE", "DRAG_DROP" };
	return (id >= 0 && id < GUI_NUM_CALLBACKS) ? names[id] : "?";
}

class WidgetTest : public GuiTest {
	protected:
		void SetUp() override {
			GuiTest::SetUp();
			app = new KeyApp();
			test_common::logOf([&] { gui = new TestGui(sourceDir() + "/data/core/gui/"); });
			gui->setSize(640, 480);
		}
		void TearDown() override {
			Gui::setFocus(nullptr);
			Gui::setMouseGrab(0);
			delete gui;
			delete app;
			GuiTest::TearDown();
		}
		
		// one frame: time, then the mouse and buttons
		void frame(int x, int y, int buttons = 0, float ifps = 0.0f) {
			gui->update(ifps);
			gui->render(x, y, buttons, 0);
		}
		// a frame after the animations have settled
		void settle() {
			frame(-100, -100, 0, 10.0f);
		}
		
		// records each callback of the given slots as "name ID"
		void watch(Widget *w, const char *name, std::initializer_list<int> ids) {
			for(int id : ids) {
				std::string text = std::string(name) + " " + callbackName(id);
				w->setCallback(id, makeCallback([this, text](Widget *) { calls.push_back(text); }));
			}
		}
		std::string callsText() {
			std::string ret;
			for(auto &c : calls) ret += c + ";";
			calls.clear();
			return ret;
		}
		
		KeyApp *app = nullptr;
		TestGui *gui = nullptr;
		std::vector<std::string> calls;
};

// a child's place and size as "x y w h"
inline std::string box(const Widget *w) {
	return std::to_string(w->getPositionX()) + " " + std::to_string(w->getPositionY()) + " " +
		std::to_string(w->getWidth()) + " " + std::to_string(w->getHeight());
}

} // namespace gui_test

#endif /* VELMORA_TESTS_GUI_WIDGET_HARNESS_H */

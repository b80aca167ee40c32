// An application window that does nothing but report the keys a test or a
// benchmark holds: the widgets read key states (Ctrl, Shift) through it.

#ifndef VELMORA_TESTS_COMMON_KEY_APP_H
#define VELMORA_TESTS_COMMON_KEY_APP_H

#include <set>

#include "engine/App.h"

namespace test_common {

// Holds key states in a public set and answers the rest of the App interface with fixed values,
// apart from the size given at construction. A test inserts a key code into the set to press it
// and erases it to release it, and code that asks through App sees the change on its next call.
class KeyApp : public App {
	public:
		KeyApp(int w = 640,int h = 480) : width(w), height(h) { }
		const char *getName() override { return "keys"; }
		// The arguments are dropped, so getWidth() and getHeight() still give the constructor's
		// size afterwards.
		int setVideoMode(int, int, int, int) override { return 1; }
		int restoreVideoMode() override { return 1; }
		int setUpdate(int) override { return 1; }
		int setGamma(float) override { return 1; }
		int setTitle(const char *) override { return 1; }
		int setIcon(const unsigned char *, int) override { return 1; }
		int getWidth() override { return width; }
		int getHeight() override { return height; }
		int getFlags() override { return 0; }
		int getUpdate() override { return 0; }
		// Nothing is stored: after setMouse(10,20) the position still reads 0, 0.
		void setMouse(int, int) override { }
		void setMouseGrab(int) override { }
		void setMouseShow(int) override { }
		int getMouseX() override { return 0; }
		int getMouseY() override { return 0; }
		int getMouseGrab() override { return 0; }
		int getMouseShow() override { return 0; }
		int getMouseButton() override { return 0; }
		int getMouseButtonState(int) override { return 0; }
		int clearMouseButtonState(int) override { return 0; }
		int getKeyState(int key) override { return keys.count(key) ? 1 : 0; }
		// Releases the key as well as reporting it: erase() gives 1 if it was held, else 0, so a
		// second call in a row returns 0.
		int clearKeyState(int key) override { return (int)keys.erase(key); }
		int isDone() override { return 0; }
		int needDestroy() override { return 0; }
		void doUpdate() override { }
		void doRender() override { }
		void doSwap() override { }
		void main() override { }
		void exit() override { }
		
		// Being a set, it keeps a code inserted twice once, and one erase releases it.
		std::set<int> keys;
		
	private:
		int width;
		int height;
};

} // namespace test_common

#endif /* VELMORA_TESTS_COMMON_KEY_APP_H */

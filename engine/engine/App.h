/* App: the engine's one application window, abstract.
 *
 * The window system implements the video mode, the input state and the frame
 * loop; the base carries what does not depend on it: frame-time measurement,
 * the key and button names, the video-mode text, the eight functions through
 * which the window reports frames and input to the engine, an in-memory
 * clipboard and dialogs that only print.
 */

#ifndef __VELMORA_APP_H__
#define __VELMORA_APP_H__

#include "base/Base.h"

/* Key codes: below 256 the character (letters lower-case, symbols unshifted,
 * 32 the space bar), then the special keys. Scripts see the same values.
 */
enum {
	APP_KEY_ESC = 256,
	APP_KEY_TAB,
	APP_KEY_BACKSPACE,
	APP_KEY_RETURN,
	APP_KEY_DELETE,
	APP_KEY_INSERT,
	APP_KEY_HOME,
	APP_KEY_END,
	APP_KEY_PGUP,
	APP_KEY_PGDOWN,
	APP_KEY_LEFT,
	APP_KEY_RIGHT,
	APP_KEY_UP,
	APP_KEY_DOWN,
	APP_KEY_SHIFT,
	APP_KEY_CTRL,
	APP_KEY_ALT,
	APP_KEY_SCROLL,
	APP_KEY_CAPS,
	APP_KEY_NUM,
	APP_KEY_F1,
	APP_KEY_F2,
	APP_KEY_F3,
	APP_KEY_F4,
	APP_KEY_F5,
	APP_KEY_F6,
	APP_KEY_F7,
	APP_KEY_F8,
	APP_KEY_F9,
	APP_KEY_F10,
	APP_KEY_F11,
	APP_KEY_F12,
	APP_NUM_KEYS,
};

// mouse buttons, one bit each
enum {
	APP_BUTTON_LEFT = 1 << 0,
	APP_BUTTON_MIDDLE = 1 << 1,
	APP_BUTTON_RIGHT = 1 << 2,
	APP_BUTTON_UP = 1 << 3,
	APP_BUTTON_DOWN = 1 << 4,
	APP_BUTTON_DCLICK = 1 << 5,
	APP_BUTTON_AUX_0 = 1 << 6,
	APP_BUTTON_AUX_1 = 1 << 7,
	APP_BUTTON_AUX_2 = 1 << 8,
	APP_BUTTON_AUX_3 = 1 << 9,
};

// video-mode flags
enum {
	APP_FLAG_DESTROY = 1 << 0,
	APP_FLAG_RESIZABLE = 1 << 1,
	APP_FLAG_FULLSCREEN = 1 << 2,
	APP_FLAG_MULTISAMPLE = 1 << 3,
	APP_FLAG_MULTISAMPLE_2 = 1 << 4,
	APP_FLAG_MULTISAMPLE_4 = 1 << 5,
	APP_FLAG_MULTISAMPLE_8 = 1 << 6,
	APP_FLAG_VSYNC = 1 << 7,
};

/*
 */
class App {
	public:
		// the newest App becomes the current one
		App();
		virtual ~App();
		
		// the current App, null when none exists
		static App *get();
		
		// the back end that draws this window, or null
		virtual const char *getName() = 0;
		
		// video mode
		virtual int setVideoMode(int width,int height,int flags,int refresh) = 0;
		virtual int restoreVideoMode() = 0;
		virtual int setUpdate(int update) = 0;
		virtual int setGamma(float gamma) = 0;
		virtual int setTitle(const char *title) = 0;
		// size x size pixels, 4 bytes RGBA each, rows in order
		virtual int setIcon(const unsigned char *rgba,int size) = 0;
		virtual int getWidth() = 0;
		virtual int getHeight() = 0;
		virtual int getFlags() = 0;
		virtual int getUpdate() = 0;
		// samples per pixel chosen by the sample flags, 0 for none
		virtual int getMultisample();
		
		// mouse
		virtual void setMouse(int x,int y) = 0;
		virtual void setMouseGrab(int grab) = 0;
		virtual void setMouseShow(int show) = 0;
		virtual int getMouseX() = 0;
		virtual int getMouseY() = 0;
		virtual int getMouseGrab() = 0;
		virtual int getMouseShow() = 0;
		virtual int getMouseButton() = 0;
		virtual int getMouseButtonState(int button) = 0;
		virtual int clearMouseButtonState(int button) = 0;
		
		// keyboard: 0 for codes outside 0 to APP_NUM_KEYS - 1
		virtual int getKeyState(int key) = 0;
		virtual int clearKeyState(int key) = 0;
		
		// frame loop
		virtual int isDone() = 0;
		virtual int needDestroy() = 0;
		virtual void doUpdate() = 0;
		virtual void doRender() = 0;
		virtual void doSwap() = 0;
		virtual void main() = 0;
		virtual void exit() = 0;
		
		// frame timing; a pause between stopFps and startFps is not counted,
		// and nested pauses count once
		virtual int isFps();
		virtual void stopFps();
		virtual void startFps();
		virtual void updateFps();
		virtual float getFps();
		virtual float getIFps();
		virtual float getFTime();
		
		// the base keeps the clipboard in memory
		virtual void setClipboard(const char *text);
		virtual const char *getClipboard();
		
		// the base prints to the standard error and answers 0 (not confirmed)
		virtual int dialogMessage(const char *title,const char *text);
		virtual int dialogFile(const char *title,char *name,int size);
		
		// call the functions the engine installed, if any
		virtual void update();
		virtual void render();
		virtual void swap();
		virtual void buttonPress(int button);
		virtual void buttonRelease(int button);
		virtual void keyPress(unsigned int key);
		virtual void keyRelease(unsigned int key);
		virtual void keyPressUnicode(unsigned int key);
		
		// the pointer's movement since the last call, added up step by step
		// from its motion events, the window's own warps adding nothing; 0 from
		// a window that can't tell it apart from its position
		virtual int takeMouseMotion(int &dx,int &dy);
		
		// names; each static buffer is overwritten by the next call
		static const char *getKeyName(int key);
		static const char *getMouseButtonName(int button);
		const char *getVideoModeName();
		
		// the engine's frame and input functions; a later call replaces one
		void setUpdateFunc(void (*func)());
		void setRenderFunc(void (*func)());
		void setSwapFunc(void (*func)());
		void setButtonPressFunc(void (*func)(int));
		void setButtonReleaseFunc(void (*func)(int));
		void setKeyPressFunc(void (*func)(unsigned int));
		void setKeyReleaseFunc(void (*func)(unsigned int));
		void setKeyPressUnicodeFunc(void (*func)(unsigned int));
		
	private:
		App(const App&) = delete;
		App &operator=(const App&) = delete;
		
		struct AppState;
		
		AppState *state;
};

#endif /* __VELMORA_APP_H__ */

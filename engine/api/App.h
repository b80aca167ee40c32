/* Velmora::App: a window that the host program brings along.
 *
 * The host derives from it and implements the pure operations; constructing
 * the object makes it the engine's window, and the host then starts the
 * engine with the Engine::init overload that takes the window. The host
 * reports frames and input back through the non-virtual members. Only one
 * Velmora::App may exist at a time; the engine never deletes it.
 *
 * Key codes, button bits and video-mode flags are those of the engine's
 * window (the APP_* values). The order of the virtual operations is fixed:
 * compiled hosts rely on it.
 */

#ifndef __VELMORA_API_APP_H__
#define __VELMORA_API_APP_H__

#include "base/Base.h"

namespace Velmora {

/*
 */
class VELMORA_API App {
	public:
		// a second object while one exists ends the process
		App();
		virtual ~App();
		
		// the renderer to use, "opengl" or "null"; null leaves it to the settings
		virtual const char *getName() = 0;
		
		// video mode
		virtual int setVideoMode(int width,int height,int flags,int refresh) = 0;
		virtual int restoreVideoMode() = 0;
		virtual int setUpdate(int update) = 0;
		virtual int setGamma(float gamma) = 0;
		virtual int setTitle(const char *title) = 0;
		virtual int setIcon(const unsigned char *rgba,int size) = 0;
		virtual int getWidth() = 0;
		virtual int getHeight() = 0;
		virtual int getFlags() = 0;
		virtual int getUpdate() = 0;
		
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
		
		// keyboard
		virtual int getKeyState(int key) = 0;
		virtual int clearKeyState(int key) = 0;
		
		// frame loop
		virtual int isDone() = 0;
		virtual int needDestroy() = 0;
		virtual void doUpdate() = 0;
		virtual void doRender() = 0;
		virtual void doSwap() = 0;
		virtual void exit() = 0;
		
		// by default an in-process clipboard and dialogs printed to the
		// standard error that answer 0
		virtual void setClipboard(const char *text);
		virtual const char *getClipboard();
		virtual int dialogMessage(const char *title,const char *text);
		virtual int dialogFile(const char *title,char *name,int size);
		
		// frames: doUpdate calls update (which also measures the frame time),
		// doRender calls render, doSwap calls swap and then presents
		void update();
		void render();
		void swap();
		
		// input, in engine key codes and button bits
		void buttonPress(int button);
		void buttonRelease(int button);
		void keyPress(unsigned int key);
		void keyRelease(unsigned int key);
		void keyPressUnicode(unsigned int key);
		
		// a pause that is not counted as frame time
		void stopFps();
		void startFps();
		
		// the engine's OpenGL layer in the host's current context
		int initGL();
		void shutdownGL();
		
		// this build has no Direct3D: each of these ends the process
		void initD3D9(void *direct3d,void *device);
		void initD3D10(void *factory,void *device);
		void initD3D11(void *factory,void *device,void *context);
		void shutdownD3D9();
		void shutdownD3D10();
		void shutdownD3D11();
		
	private:
		App(const App&) = delete;
		App &operator=(const App&) = delete;
};

} /* namespace Velmora */

#endif /* __VELMORA_API_APP_H__ */

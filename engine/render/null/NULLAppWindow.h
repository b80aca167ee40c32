/* NULLAppWindow: the window of the do-nothing back end.
 *
 * No display is opened: the video mode, the update switch and the mouse are
 * only remembered, no button or key is ever down, and the frame loop runs the
 * engine's update, render and swap as fast as they allow until exit.
 */

#ifndef __VELMORA_NULL_APP_WINDOW_H__
#define __VELMORA_NULL_APP_WINDOW_H__

#include "engine/App.h"

/*
 */
class NULLAppWindow : public App {
	public:
		NULLAppWindow();
		virtual ~NULLAppWindow();
		
		virtual const char *getName();
		
		// video mode; refresh is not used
		virtual int setVideoMode(int width,int height,int flags,int refresh);
		virtual int restoreVideoMode();
		virtual int setUpdate(int update);
		virtual int setGamma(float gamma);
		virtual int setTitle(const char *title);
		virtual int setIcon(const unsigned char *rgba,int size);
		virtual int getWidth();
		virtual int getHeight();
		virtual int getFlags();
		virtual int getUpdate();
		
		// mouse; no button is ever down
		virtual void setMouse(int x,int y);
		virtual void setMouseGrab(int grab);
		virtual void setMouseShow(int show);
		virtual int getMouseX();
		virtual int getMouseY();
		virtual int getMouseGrab();
		virtual int getMouseShow();
		virtual int getMouseButton();
		virtual int getMouseButtonState(int button);
		virtual int clearMouseButtonState(int button);
		
		// keyboard; no key is ever down
		virtual int getKeyState(int key);
		virtual int clearKeyState(int key);
		
		// frame loop
		virtual int isDone();
		virtual int needDestroy();
		virtual void doUpdate();
		virtual void doRender();
		virtual void doSwap();
		virtual void main();
		virtual void exit();
		
	private:
		int width;
		int height;
		int flags;
		int update_switch;
		int mouse_x;
		int mouse_y;
		int mouse_grab;
		int mouse_show;
		int done;
};

#endif /* __VELMORA_NULL_APP_WINDOW_H__ */

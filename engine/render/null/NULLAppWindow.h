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
		~NULLAppWindow() override;
		
		const char *getName() override;
		
		// video mode; refresh is not used
		int setVideoMode(int width,int height,int flags,int refresh) override;
		int restoreVideoMode() override;
		int setUpdate(int update) override;
		int setGamma(float gamma) override;
		int setTitle(const char *title) override;
		int setIcon(const unsigned char *rgba,int size) override;
		int getWidth() override;
		int getHeight() override;
		int getFlags() override;
		int getUpdate() override;
		
		// mouse; no button is ever down
		void setMouse(int x,int y) override;
		void setMouseGrab(int grab) override;
		void setMouseShow(int show) override;
		int getMouseX() override;
		int getMouseY() override;
		int getMouseGrab() override;
		int getMouseShow() override;
		int getMouseButton() override;
		int getMouseButtonState(int button) override;
		int clearMouseButtonState(int button) override;
		
		// keyboard; no key is ever down
		int getKeyState(int key) override;
		int clearKeyState(int key) override;
		
		// frame loop
		int isDone() override;
		int needDestroy() override;
		void doUpdate() override;
		void doRender() override;
		void doSwap() override;
		void main() override;
		void exit() override;
		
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

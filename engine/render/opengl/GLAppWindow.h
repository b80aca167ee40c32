/* GLAppWindow: the X11 window with a GLX context.
 *
 * AppWindow does the X11 work and calls the hooks; this class chooses the
 * visual, makes the context current on each new window, follows size
 * changes and swaps. A mode change with APP_FLAG_DESTROY replaces the
 * context, and needDestroy then answers 1 once so that the engine rebuilds
 * its GPU objects; without it the new context shares objects with the old
 * one, which is destroyed once the new one is current. Failures are thrown
 * as message strings for AppWindow::setVideoMode to log.
 */

#ifndef __VELMORA_GL_APP_WINDOW_H__
#define __VELMORA_GL_APP_WINDOW_H__

#include "engine/AppWindow.h"

struct GLAppWindowState;

/*
 */
class GLAppWindow : public AppWindow {
	public:
		GLAppWindow();
		~GLAppWindow() override;
		
		// "opengl"
		const char *getName() override;
		
		// 1 once after the context was replaced
		int needDestroy() override;
		
		// the sample count of the mode, lowered to the largest the driver
		// allows once a context has told it
		int getMultisample() override;
		// the largest of 8, 4 and 2 within both; 0 when none is
		static int clampSamples(int samples,int limit);
		
	protected:
		
		void *do_visual(AppWindowContext *context) override;
		void do_create(AppWindowContext *context) override;
		void do_destroy(AppWindowContext *context) override;
		void do_resize(AppWindowContext *context) override;
		void do_render(AppWindowContext *context) override;
		void do_swap(AppWindowContext *context) override;
		
	private:
		GLAppWindowState *gl_state;
};

#endif /* __VELMORA_GL_APP_WINDOW_H__ */

/* AppWindow: the App of the X Window System.
 *
 * One top-level window on the default screen of the default display, its
 * keyboard and mouse, title and icon, the PRIMARY selection as clipboard,
 * screen sizes through XRandR and screen placement through Xinerama.
 *
 * It makes no rendering context: a back end derives from it and fills the
 * hooks to choose the visual, bind its context to each new window, follow
 * size changes, draw and present. Without a chosen visual the window uses
 * the screen's default one.
 *
 * The sources are split by topic:
 *   AppWindow.cpp       construction, state, frame loop, title and icon
 *   AppWindowVideo.cpp  video modes, screen sizes and placement
 *   AppWindowInput.cpp  events, key translation, mouse and clipboard
 */

#ifndef __VELMORA_APP_WINDOW_H__
#define __VELMORA_APP_WINDOW_H__

#include "engine/App.h"

struct _XDisplay;
union _XEvent;
struct AppWindowState;

// what every hook receives: the display connection and the address of the
// window id (null for do_visual, which runs before the window exists)
struct AppWindowContext {
	struct _XDisplay *display;
	unsigned long *window;
};

/*
 */
class AppWindow : public App {
	public:
		// ends the process when there is no display
		AppWindow();
		// closes the display; the desktop size comes back if a window is left
		~AppWindow() override;
		
		const char *getName() override;
		
		// video mode; refresh is not used by this window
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
		
		// mouse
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
		int takeMouseMotion(int &dx,int &dy) override;
		
		// keyboard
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
		
		// the PRIMARY selection; reading never waits long for a silent owner
		void setClipboard(const char *text) override;
		const char *getClipboard() override;
		
		// for the back end and for tools: the connection, the window id
		// (0 while there is none) and the keyboard focus
		struct _XDisplay *getDisplay() const;
		unsigned long getWindow() const;
		int getFocus() const;
		
		// how long getClipboard waits for the selection owner, milliseconds:
		// on a busy machine an owner's answer can take seconds, and only an
		// owner that never answers costs the whole wait
		enum {
			CLIPBOARD_TIMEOUT = 5000,
		};
		
	protected:
		
		// back-end hooks; any of them may throw a C string, which fails the
		// video mode change and brings the previous mode back
		// returns the XVisualInfo to create the window with, null for the default
		virtual void *do_visual(AppWindowContext *context);
		virtual void do_create(AppWindowContext *context);
		virtual void do_destroy(AppWindowContext *context);
		virtual void do_resize(AppWindowContext *context);
		virtual void do_render(AppWindowContext *context);
		virtual void do_swap(AppWindowContext *context);
		
	private:
		AppWindow(const AppWindow&) = delete;
		AppWindow &operator=(const AppWindow&) = delete;
		
		// video
		void create_input();
		void destroy_input();
		void restore_screen_size();
		void destroy_window(unsigned long window,unsigned long colormap);
		void set_icon_property();
		void grab_pointer();
		
		// input
		void mark_pointer(unsigned long serial,int x,int y);
		void pass_marks(unsigned long serial);
		void process_event(union _XEvent *event);
		unsigned int translate_key(union _XEvent *event);
		void type_text(union _XEvent *event);
		void reapply_cursor();
		void release_buttons();
		void remember_taken_key(union _XEvent *event);
		int is_taken_key(union _XEvent *event);
		void forget_taken_key(unsigned int keycode);
		unsigned long read_property(unsigned long window,unsigned long property,int remove,size_t &size);
		int paste_append(const unsigned char *data,size_t size);
		int wait_event(union _XEvent &event,long long deadline);
		const char *receive_pieces(unsigned long property,long long deadline);
		void send_selection(union _XEvent *event);
		void send_piece();
		
		AppWindowState *state;
};

#endif /* __VELMORA_APP_WINDOW_H__ */

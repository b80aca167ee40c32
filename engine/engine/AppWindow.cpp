/* AppWindow: construction, the stored state, the frame loop, title and icon.
 */

#include <stdlib.h>
#include <string.h>

#include "base/Log.h"
#include "engine/AppWindowState.h"

/*
 */
static int app_window_error_handler(Display *display,XErrorEvent *event) {
	// a client that vanishes during a selection transfer, or a refused screen
	// size, must not end the process as the default handler would
	char text[256];
	XGetErrorText(display,event->error_code,text,sizeof(text));
	Log::warning("AppWindow::error_handler(): %s (request %d.%d)\n",text,event->request_code,event->minor_code);
	return 0;
}

/*
 */
AppWindow::AppWindow() {
	state = new AppWindowState();
	AppWindowState *s = state;
	s->app = this;
	strcpy(s->title,"AppWindow");
	s->show = 1;
	s->last_click_time = -APP_WINDOW_CLICK_RESET;
	
	s->display = XOpenDisplay(nullptr);
	if(s->display == nullptr) Log::fatal("AppWindow::AppWindow(): can't open display\n");
	s->old_error_handler = XSetErrorHandler(app_window_error_handler);
	s->screen = DefaultScreen(s->display);
	s->root = RootWindow(s->display,s->screen);
	
	// Xinerama places full-screen windows on one monitor
	int event_base = 0;
	int error_base = 0;
	int major = 0;
	int minor = 0;
	if(XineramaQueryExtension(s->display,&event_base,&error_base) && XineramaQueryVersion(s->display,&major,&minor) && XineramaIsActive(s->display)) {
		s->xinerama_screens = XineramaQueryScreens(s->display,&s->xinerama_count);
		if(s->xinerama_screens == nullptr) s->xinerama_count = 0;
	}
	
	// XRandR switches the screen size for full-screen windows
	if(XRRQueryExtension(s->display,&event_base,&error_base) && XRRQueryVersion(s->display,&major,&minor) && major > 0) {
		s->config = XRRGetScreenInfo(s->display,s->root);
		if(s->config) {
			Rotation rotation = 0;
			s->start_size = XRRConfigCurrentConfiguration(s->config,&rotation);
			s->rotation = rotation;
			s->sizes = XRRConfigSizes(s->config,&s->size_count);
			if(s->sizes == nullptr) s->size_count = 0;
			s->current_size = s->start_size;
		}
	}
	
	s->delete_atom = XInternAtom(s->display,"WM_DELETE_WINDOW",False);
	s->text_atom = XInternAtom(s->display,"UTF8_STRING",False);
	s->icon_atom = XInternAtom(s->display,"_NET_WM_ICON",False);
	s->incr_atom = XInternAtom(s->display,"INCR",False);
}

AppWindow::~AppWindow() {
	AppWindowState *s = state;
	
	// the back end restores the mode itself; a plain window left open must
	// still give the desktop its size back (the back end's hooks are gone here)
	destroy_input();
	if(s->window) destroy_window(s->window,s->colormap);
	s->window = 0;
	s->colormap = 0;
	restore_screen_size();
	
	if(s->blank_cursor) XFreeCursor(s->display,s->blank_cursor);
	if(s->config) XRRFreeScreenConfigInfo(s->config);
	if(s->xinerama_screens) XFree(s->xinerama_screens);
	XFlush(s->display);
	XCloseDisplay(s->display);
	XSetErrorHandler(s->old_error_handler);
	
	delete [] s->icon;
	delete [] s->clipboard;
	free(s->paste);
	free(s->send_text);
	delete s;
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

/*
 */
const char *AppWindow::getName() {
	return nullptr;
}

int AppWindow::setUpdate(int update) {
	state->update = update;
	return 1;
}

int AppWindow::setGamma(float gamma) {
	Log::message("Set %.2f gamma value\n",gamma);
	return 1;
}

int AppWindow::getWidth() {
	return state->width;
}

int AppWindow::getHeight() {
	return state->height;
}

int AppWindow::getFlags() {
	return state->flags;
}

int AppWindow::getUpdate() {
	return state->update;
}

int AppWindow::getMouseX() {
	return state->mouse_x;
}

int AppWindow::getMouseY() {
	return state->mouse_y;
}

int AppWindow::getMouseGrab() {
	return state->grab;
}

int AppWindow::getMouseShow() {
	return state->show;
}

int AppWindow::getMouseButton() {
	return state->buttons;
}

int AppWindow::getMouseButtonState(int button) {
	return (state->buttons & button) != 0;
}

int AppWindow::clearMouseButtonState(int button) {
	// a cleared left button must not pair with the next click
	if(button == APP_BUTTON_LEFT) state->last_click_time -= APP_WINDOW_CLICK_RESET;
	int ret = (state->buttons & button) != 0;
	state->buttons &= ~button;
	return ret;
}

int AppWindow::getKeyState(int key) {
	if(key < 0 || key >= APP_NUM_KEYS) return 0;
	return state->keys[key];
}

int AppWindow::clearKeyState(int key) {
	if(key < 0 || key >= APP_NUM_KEYS) return 0;
	int ret = state->keys[key];
	state->keys[key] = 0;
	return ret;
}

int AppWindow::isDone() {
	return state->done;
}

int AppWindow::needDestroy() {
	return 0;
}

Display *AppWindow::getDisplay() const {
	return state->display;
}

unsigned long AppWindow::getWindow() const {
	return state->window;
}

int AppWindow::getFocus() const {
	return state->focus;
}

/******************************************************************************\
*
* Frame loop
*
\******************************************************************************/

/*
 */
void AppWindow::doUpdate() {
	AppWindowState *s = state;
	if(s->window == 0) return;
	
	// buttons released last frame and keys released without a repeat end now
	s->buttons &= ~s->released;
	s->released = 0;
	for(int i = 0; i < s->num_pending; i++) {
		int key = s->pending[i];
		if(key >= 0 && key < APP_NUM_KEYS) s->keys[key] = 0;
	}
	s->num_pending = 0;
	
	// waiting for and handling events is no frame time
	int width = s->width;
	int height = s->height;
	stopFps();
	
	XEvent event;
	while(s->window) {
		if(XPending(s->display)) {
			XNextEvent(s->display,&event);
			process_event(&event);
			continue;
		}
		// a hidden window, or one whose focus went elsewhere, sleeps until
		// something happens, but not once it was asked to close; a window
		// that was never given the focus runs, or it would never draw a frame
		if(s->update || s->done) break;
		if(s->minimized || s->focus_lost) {
			XNextEvent(s->display,&event);
			process_event(&event);
			continue;
		}
		break;
	}
	
	startFps();
	
	if(s->window && (width != s->width || height != s->height)) {
		AppWindowContext context = { s->display, &s->window };
		do_resize(&context);
	}
	
	updateFps();
	update();
}

void AppWindow::doRender() {
	AppWindowState *s = state;
	if(s->window == 0) return;
	if(s->update == 0 && s->minimized) return;
	AppWindowContext context = { s->display, &s->window };
	do_render(&context);
}

void AppWindow::doSwap() {
	AppWindowState *s = state;
	if(s->window == 0) return;
	AppWindowContext context = { s->display, &s->window };
	do_swap(&context);
	
	// wheel steps and double clicks last one frame
	static const int buttons[] = { APP_BUTTON_UP, APP_BUTTON_DOWN, APP_BUTTON_DCLICK };
	for(int i = 0; i < (int)(sizeof(buttons) / sizeof(buttons[0])); i++) {
		if(s->buttons & buttons[i]) {
			s->buttons &= ~buttons[i];
			buttonRelease(buttons[i]);
		}
	}
}

void AppWindow::main() {
	if(state->window == 0) return;
	while(isDone() == 0) {
		doUpdate();
		doRender();
		doSwap();
	}
}

void AppWindow::exit() {
	state->done = 1;
	setMouseGrab(0);
}

/******************************************************************************\
*
* Title and icon
*
\******************************************************************************/

/*
 */
int AppWindow::setTitle(const char *title) {
	AppWindowState *s = state;
	if(title == nullptr) title = "";
	strncpy(s->title,title,APP_WINDOW_TITLE_SIZE - 1);
	s->title[APP_WINDOW_TITLE_SIZE - 1] = '\0';
	if(s->window) {
		XStoreName(s->display,s->window,s->title);
		XSetIconName(s->display,s->window,s->title);
		XFlush(s->display);
	}
	return 1;
}

int AppWindow::setIcon(const unsigned char *rgba,int size) {
	AppWindowState *s = state;
	delete [] s->icon;
	s->icon = nullptr;
	// null pixels drop the icon and leave the window's property alone
	if(rgba == nullptr) return 1;
	// the block holds size * size words and two sizes; keep its count an int
	if(size <= 0 || size > 16384) {
		Log::error("AppWindow::setIcon(): bad icon size %d\n",size);
		return 0;
	}
	s->icon = new unsigned int[size * size + 2];
	s->icon[0] = size;
	s->icon[1] = size;
	unsigned int *dest = s->icon + 2;
	for(int i = 0; i < size * size; i++) {
		const unsigned char *p = rgba + i * 4;
		dest[i] = ((unsigned int)p[3] << 24) | ((unsigned int)p[0] << 16) | ((unsigned int)p[1] << 8) | (unsigned int)p[2];
	}
	if(s->window) {
		set_icon_property();
		XFlush(s->display);
	}
	return 1;
}

void AppWindow::set_icon_property() {
	AppWindowState *s = state;
	if(s->icon == nullptr || s->window == 0) return;
	// Xlib takes format-32 items as longs, whatever their width
	int num = s->icon[0] * s->icon[1] + 2;
	unsigned long *items = new unsigned long[num];
	for(int i = 0; i < num; i++) items[i] = s->icon[i];
	XChangeProperty(s->display,s->window,s->icon_atom,XA_CARDINAL,32,PropModeReplace,(const unsigned char*)items,num);
	delete [] items;
}

/******************************************************************************\
*
* Back-end hooks
*
\******************************************************************************/

/*
 */
void *AppWindow::do_visual(AppWindowContext *context) {
	return nullptr;
}

void AppWindow::do_create(AppWindowContext *context) {
	
}

void AppWindow::do_destroy(AppWindowContext *context) {
	
}

void AppWindow::do_resize(AppWindowContext *context) {
	
}

void AppWindow::do_render(AppWindowContext *context) {
	
}

void AppWindow::do_swap(AppWindowContext *context) {
	
}

/* AppWindow: video modes, screen sizes and placement.
 */

#include <locale.h>
#include <string.h>

#include "base/Log.h"
#include "engine/AppWindowState.h"

/*
 */
static char app_window_class_name[] = "App";

/******************************************************************************\
*
* Helpers
*
\******************************************************************************/

/* The input method composes dead keys and compose sequences by the table of
 * the user's character type, as other X programs do (the C locale's table
 * knows Latin-1 only). The process itself stays in its locale: the method
 * keeps what it was opened with. Without an input method characters come
 * from XLookupString, Latin-1 only.
 */
void AppWindow::create_input() {
	AppWindowState *s = state;
	
	// a host that chose a character type keeps it
	const char *current = setlocale(LC_CTYPE,nullptr);
	int user = 0;
	if(current && (strcmp(current,"C") == 0 || strcmp(current,"POSIX") == 0)) {
		user = (setlocale(LC_CTYPE,"") != nullptr);
		if(user && XSupportsLocale() == False) {
			setlocale(LC_CTYPE,"C");
			user = 0;
		}
	}
	
	// the user's input method server, else the library's own composing;
	// the context takes no resource names: the method reads no resource
	// database, and the library never frees those copies
	static const char *const modifiers[] = { "", "@im=none" };
	for(int i = 0; i < 2 && s->input_context == nullptr; i++) {
		if(XSetLocaleModifiers(modifiers[i]) == nullptr) continue;
		s->input_method = XOpenIM(s->display,nullptr,app_window_class_name,app_window_class_name);
		if(s->input_method == nullptr) continue;
		s->input_context = XCreateIC(s->input_method,
			XNClientWindow,s->window,
			XNFocusWindow,s->window,
			XNInputStyle,XIMPreeditNothing | XIMStatusNothing,
			(void*)nullptr);
		if(s->input_context == nullptr) {
			XCloseIM(s->input_method);
			s->input_method = nullptr;
		}
	}
	if(user) setlocale(LC_CTYPE,"C");
	
	// keys sent to a window that never gets the focus compose as well
	if(s->input_context) XSetICFocus(s->input_context);
}

/*
 */
void AppWindow::destroy_input() {
	AppWindowState *s = state;
	if(s->input_context) XDestroyIC(s->input_context);
	s->input_context = nullptr;
	if(s->input_method) XCloseIM(s->input_method);
	s->input_method = nullptr;
	s->num_taken = 0;
}

void AppWindow::restore_screen_size() {
	AppWindowState *s = state;
	if(s->config == nullptr || s->current_size == s->start_size) return;
	XRRSetScreenConfig(s->display,s->config,s->root,s->start_size,s->rotation,CurrentTime);
	s->current_size = s->start_size;
}

void AppWindow::destroy_window(unsigned long window,unsigned long colormap) {
	AppWindowState *s = state;
	if(window) {
		XUnmapWindow(s->display,window);
		XDestroyWindow(s->display,window);
	}
	if(colormap) XFreeColormap(s->display,colormap);
}

void AppWindow::grab_pointer() {
	AppWindowState *s = state;
	XGrabPointer(s->display,s->window,True,0,GrabModeAsync,GrabModeAsync,s->window,None,CurrentTime);
}

/******************************************************************************\
*
* Video mode
*
\******************************************************************************/

/*
 */
int AppWindow::setVideoMode(int width,int height,int flags,int refresh) {
	AppWindowState *s = state;
	Display *display = s->display;
	
	Window old_window = s->window;
	Colormap old_colormap = s->colormap;
	int old_width = s->width;
	int old_height = s->height;
	int old_flags = s->flags;
	
	s->width = width;
	s->height = height;
	s->flags = flags;
	Log::message("Set %s video mode\n",getVideoModeName());
	
	// nothing held carries over into the new window; a button's release
	// would come to the new window as one of a button not held, so it ends
	// here. A key's release comes to the focused window as ever
	release_buttons();
	s->num_pending = 0;
	memset(s->keys,0,sizeof(s->keys));
	
	// the old window stays until the new one works
	if(old_window) {
		destroy_input();
		restore_screen_size();
		XFlush(display);
	}
	
	s->window = 0;
	s->colormap = 0;
	
	try {
		
		AppWindowContext visual_context = { display, nullptr };
		XVisualInfo *info = (XVisualInfo*)do_visual(&visual_context);
		Visual *visual = (info) ? info->visual : DefaultVisual(display,s->screen);
		int depth = (info) ? info->depth : DefaultDepth(display,s->screen);
		
		// full screen: a monitor of exactly this size, else the nearest screen size
		int x = 0;
		int y = 0;
		if(flags & APP_FLAG_FULLSCREEN) {
			int found = 0;
			for(int i = 0; i < s->xinerama_count; i++) {
				const XineramaScreenInfo &screen = s->xinerama_screens[i];
				if(screen.width == width && screen.height == height) {
					x = screen.x_org;
					y = screen.y_org;
					found = 1;
					break;
				}
			}
			if(found == 0 && s->size_count > 0) {
				int best = 0;
				int best_distance = 1000000;
				for(int i = 0; i < s->size_count && best_distance > 0; i++) {
					int dx = s->sizes[i].width - width;
					int dy = s->sizes[i].height - height;
					int distance = ((dx < 0) ? -dx : dx) + ((dy < 0) ? -dy : dy);
					if(distance < best_distance) {
						best = i;
						best_distance = distance;
					}
				}
				if(best != s->current_size) {
					XRRSetScreenConfig(display,s->config,s->root,best,s->rotation,CurrentTime);
					s->current_size = best;
					XFlush(display);
				}
			}
		}
		
		XSetWindowAttributes attributes;
		memset(&attributes,0,sizeof(attributes));
		s->colormap = XCreateColormap(display,s->root,visual,AllocNone);
		attributes.colormap = s->colormap;
		attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
			EnterWindowMask | LeaveWindowMask | PointerMotionMask | StructureNotifyMask | FocusChangeMask |
			PropertyChangeMask;
		unsigned long mask = 0;
		if(flags & APP_FLAG_FULLSCREEN) {
			attributes.background_pixel = 0;
			attributes.backing_store = NotUseful;
			attributes.override_redirect = True;
			attributes.save_under = False;
			mask = CWBackPixel | CWBackingStore | CWOverrideRedirect | CWSaveUnder | CWEventMask | CWColormap;
		} else {
			attributes.background_pixel = 0;
			attributes.border_pixel = 0;
			mask = CWBackPixel | CWBorderPixel | CWEventMask | CWColormap;
		}
		
		s->window = XCreateWindow(display,s->root,x,y,width,height,0,depth,InputOutput,visual,mask,&attributes);
		XMapWindow(display,s->window);
		
		XSizeHints *hints = XAllocSizeHints();
		if(hints) {
			hints->flags = PMinSize | PMaxSize;
			if(flags & APP_FLAG_RESIZABLE) {
				hints->min_width = 16;
				hints->min_height = 16;
				hints->max_width = 4096;
				hints->max_height = 4096;
			} else {
				hints->min_width = hints->max_width = width;
				hints->min_height = hints->max_height = height;
			}
			XSetWMNormalHints(display,s->window,hints);
			XFree(hints);
		}
		XFlush(display);
		
		XClassHint *class_hint = XAllocClassHint();
		if(class_hint) {
			class_hint->res_name = app_window_class_name;
			class_hint->res_class = app_window_class_name;
			XSetClassHint(display,s->window,class_hint);
			XFree(class_hint);
		}
		
		create_input();
		
		AppWindowContext context = { display, &s->window };
		do_create(&context);
		
		if(old_window) {
			destroy_window(old_window,old_colormap);
			old_window = 0;
			old_colormap = 0;
		}
		XFlush(display);
		
	} catch(const char *error) {
		
		Log::error("AppWindow::setVideoMode(): %s\n",error);
		destroy_input();
		destroy_window(s->window,s->colormap);
		destroy_window(old_window,old_colormap);
		XFlush(display);
		s->window = 0;
		s->colormap = 0;
		restore_screen_size();
		
		if(old_window) return setVideoMode(old_width,old_height,old_flags,0);
		return 0;
	}
	
	XStoreName(display,s->window,s->title);
	XSetIconName(display,s->window,s->title);
	set_icon_property();
	
	if(flags & APP_FLAG_FULLSCREEN) {
		XRaiseWindow(display,s->window);
		grab_pointer();
		XGrabKeyboard(display,s->window,True,GrabModeAsync,GrabModeAsync,CurrentTime);
	} else {
		XSetWMProtocols(display,s->window,&s->delete_atom,1);
	}
	
	Window root_return = 0;
	Window child_return = 0;
	int root_x = 0;
	int root_y = 0;
	unsigned int buttons = 0;
	// the motion of events from the old window is measured there
	unsigned long serial = NextRequest(display);
	XQueryPointer(display,s->window,&root_return,&child_return,&root_x,&root_y,&s->mouse_x,&s->mouse_y,&buttons);
	mark_pointer(serial,s->mouse_x,s->mouse_y);
	
	// the new window takes the grab and the cursor that were asked for
	int grab = s->grab;
	s->grab = !grab;
	setMouseGrab(grab);
	int show = s->show;
	s->show = !show;
	setMouseShow(show);
	
	XFlush(display);
	return 1;
}

int AppWindow::restoreVideoMode() {
	AppWindowState *s = state;
	destroy_input();
	if(s->window) {
		AppWindowContext context = { s->display, &s->window };
		do_destroy(&context);
		destroy_window(s->window,s->colormap);
		s->window = 0;
		s->colormap = 0;
	}
	restore_screen_size();
	XFlush(s->display);
	return 1;
}

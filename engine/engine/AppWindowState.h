/* AppWindowState: the X11 window's state record, shared by its sources.
 *
 * Include it after every engine header: Xlib defines short macro names
 * (None, Bool, Status, True, False) that engine headers must not see.
 */

#ifndef __VELMORA_APP_WINDOW_STATE_H__
#define __VELMORA_APP_WINDOW_STATE_H__

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xinerama.h>

#include "engine/AppWindow.h"

enum {
	APP_WINDOW_TITLE_SIZE = 1024,
	APP_WINDOW_MAX_PENDING = 64,
	APP_WINDOW_PASTE_LIMIT = 64 << 20,	// bytes taken from another program's selection
	APP_WINDOW_PROPERTY_PIECE = 1 << 18,	// 32-bit units read from a property at once
	APP_WINDOW_SEND_PIECE = 1 << 16,	// bytes of a selection sent at once; more goes in pieces
	APP_WINDOW_DOUBLE_CLICK_TIME = 399,	// milliseconds of X server time
	APP_WINDOW_DOUBLE_CLICK_DISTANCE = 3,	// pixels on each axis
	APP_WINDOW_CLICK_RESET = 10000,		// moves a click out of any double click
	APP_WINDOW_MAX_OTHER_EVENTS = 32,	// events tolerated while waiting for the selection
	APP_WINDOW_MAX_MARKS = 16,		// pointer warps whose events may still come
	APP_WINDOW_MAX_TAKEN = 16,		// key events an input method server may still hand back
};

/* From the request of this serial on, the pointer stood at x, y: a warp, or
 * the position asked for a new window.
 */
struct AppWindowPointerMark {
	unsigned long serial;
	int x;
	int y;
};

/* A key event the input method took after its key code was reported: an
 * input method server hands back a copy of what it does not use, and the
 * copy must not report the key a second time.
 */
struct AppWindowTakenKey {
	int type;
	unsigned int keycode;
	Time time;
};

/*
 */
struct AppWindowState {
	App *app;
	
	Display *display;
	int screen;
	Window root;
	
	// Xinerama screens, 0 when Xinerama is not active
	int xinerama_count;
	XineramaScreenInfo *xinerama_screens;
	
	// XRandR, null configuration without it
	XRRScreenConfiguration *config;
	int rotation;
	int start_size;
	int current_size;
	int size_count;
	XRRScreenSize *sizes;
	
	Window window;
	char title[APP_WINDOW_TITLE_SIZE];
	// size, size, then size x size ARGB words; null without an icon
	unsigned int *icon;
	
	// the requested mode; width and height follow the configure events
	int width;
	int height;
	int flags;
	
	int update;
	int minimized;
	int focus;
	// the focus went to another window; one that never had it (no window
	// manager gives it) keeps running
	int focus_lost;
	
	Atom delete_atom;
	Atom text_atom;
	Atom icon_atom;
	Atom incr_atom;
	
	XIM input_method;
	XIC input_context;
	int num_taken;
	AppWindowTakenKey taken[APP_WINDOW_MAX_TAKEN];
	
	int mouse_x;
	int mouse_y;
	// mouse-look's motion: each motion event's step from where the pointer
	// stood before it, summed until taken; the marks not yet passed by an event
	int motion_x;
	int motion_y;
	int pointer_x;
	int pointer_y;
	int num_marks;
	AppWindowPointerMark marks[APP_WINDOW_MAX_MARKS];
	int buttons;
	int released;
	int grab;
	int show;
	int last_click_time;
	int last_press_x;
	int last_press_y;
	Cursor blank_cursor;
	
	int keys[APP_NUM_KEYS];
	int num_pending;
	int pending[APP_WINDOW_MAX_PENDING];
	
	int done;
	char *clipboard;
	// the text last read from another program's selection
	char *paste;
	size_t paste_size;
	size_t paste_capacity;
	int paste_cut;
	// the selection sent in pieces to one reader at a time: its window and
	// property, the text and how much of it went
	Window send_requestor;
	Atom send_property;
	Atom send_target;
	char *send_text;
	size_t send_size;
	size_t send_offset;
	
	// the window's colormap, freed with the window
	Colormap colormap;
	XErrorHandler old_error_handler;
};

#endif /* __VELMORA_APP_WINDOW_STATE_H__ */

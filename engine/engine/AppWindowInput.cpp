/* AppWindow: events, key translation, the mouse and the clipboard.
 */

#include <stdlib.h>
#include <string.h>
#include <poll.h>

#include "base/Log.h"
#include "base/Timer.h"
#include "engine/AppWindowState.h"

/******************************************************************************\
*
* Key translation
*
\******************************************************************************/

/*
 */
static int app_window_types_character(KeySym key) {
	if((key >= XK_KP_0 && key <= XK_KP_9) || key == XK_KP_Decimal || key == XK_KP_Separator) return 1;
	if((key >= 0x20 && key <= 0x7e) || (key >= 0xa0 && key <= 0xff)) return 1;
	// a keysym that stands for a Unicode character
	return (key >= 0x1000100 && key <= 0x110ffff);
}

unsigned int AppWindow::translate_key(XEvent *event) {
	// the keysym without modifiers: letters lower-case, symbols unshifted
	KeySym key = XkbKeycodeToKeysym(state->display,event->xkey.keycode,0,0);
	
	// with Num Lock the keypad types digits and the decimal key its point or
	// comma (or the layout's own digits), which have no key code; without
	// it the same keys move the cursor and delete
	if(IsKeypadKey(key)) {
		unsigned int modifiers = 0;
		KeySym typed = NoSymbol;
		if(XkbLookupKeySym(state->display,event->xkey.keycode,event->xkey.state,&modifiers,&typed) &&
			app_window_types_character(typed)) return 0;
	}
	
	if(key < 256) {
		if(key >= 'A' && key <= 'Z') return (unsigned int)(key - 'A' + 'a');
		// a shifted symbol becomes the symbol of the same key on a US layout
		switch(key) {
			case '!': return '1';
			case '"': return '\'';
			case '#': return '3';
			case '$': return '4';
			case '%': return '5';
			case '&': return '7';
			case '(': return '9';
			case ')': return '0';
			case '*': return '8';
			case '+': return '=';
			case ':': return ';';
			case '>': return '.';
			case '?': return '/';
			case '@': return '2';
			case '^': return '6';
			case '_': return '-';
			case '{': return '[';
			case '|': return '\\';
			case '}': return ']';
		}
		return (unsigned int)key;
	}
	
	switch(key) {
		case XK_BackSpace: return APP_KEY_BACKSPACE;
		case XK_Tab: return APP_KEY_TAB;
		case XK_Return: case XK_KP_Enter: return APP_KEY_RETURN;
		case XK_Scroll_Lock: return APP_KEY_SCROLL;
		case XK_Escape: return APP_KEY_ESC;
		case XK_Home: case XK_KP_Home: return APP_KEY_HOME;
		case XK_Left: case XK_KP_Left: return APP_KEY_LEFT;
		case XK_Up: case XK_KP_Up: return APP_KEY_UP;
		case XK_Right: case XK_KP_Right: return APP_KEY_RIGHT;
		case XK_Down: case XK_KP_Down: return APP_KEY_DOWN;
		case XK_Prior: case XK_KP_Prior: return APP_KEY_PGUP;
		case XK_Next: case XK_KP_Next: return APP_KEY_PGDOWN;
		case XK_End: case XK_KP_End: return APP_KEY_END;
		case XK_Insert: case XK_KP_Insert: return APP_KEY_INSERT;
		case XK_Num_Lock: return APP_KEY_NUM;
		case XK_Delete: case XK_KP_Delete: return APP_KEY_DELETE;
		case XK_F1: return APP_KEY_F1;
		case XK_F2: return APP_KEY_F2;
		case XK_F3: return APP_KEY_F3;
		case XK_F4: return APP_KEY_F4;
		case XK_F5: return APP_KEY_F5;
		case XK_F6: return APP_KEY_F6;
		case XK_F7: return APP_KEY_F7;
		case XK_F8: return APP_KEY_F8;
		case XK_F9: return APP_KEY_F9;
		case XK_F10: return APP_KEY_F10;
		case XK_F11: return APP_KEY_F11;
		case XK_F12: return APP_KEY_F12;
		case XK_Shift_L: case XK_Shift_R: return APP_KEY_SHIFT;
		case XK_Control_L: case XK_Control_R: return APP_KEY_CTRL;
		case XK_Caps_Lock: return APP_KEY_CAPS;
		case XK_Alt_L: case XK_Alt_R: return APP_KEY_ALT;
	}
	
	// keypad digits, other scripts and other function keys have no key code
	return 0;
}

void AppWindow::type_text(XEvent *event) {
	AppWindowState *s = state;
	char buffer[64];
	
	// without an input context: Latin-1 only
	if(s->input_context == nullptr) {
		int length = XLookupString(&event->xkey,buffer,sizeof(buffer),nullptr,nullptr);
		if(length > 0 && buffer[0]) keyPressUnicode((unsigned char)buffer[0]);
		return;
	}
	
	// a composed text or an input method's commit can be longer than the
	// buffer: it is asked for again with room for all of it
	Status status = 0;
	char *text = buffer;
	int length = Xutf8LookupString(s->input_context,&event->xkey,buffer,sizeof(buffer),nullptr,&status);
	if(status == XBufferOverflow && length > 0) {
		text = new char[length];
		length = Xutf8LookupString(s->input_context,&event->xkey,text,length,nullptr,&status);
		if(status == XBufferOverflow) length = 0;
	}
	
	// every character of the UTF-8 text; a truncated sequence ends it
	const unsigned char *b = (const unsigned char*)text;
	for(int i = 0; i < length;) {
		int size = (b[i] >= 0xf0) ? 4 : (b[i] >= 0xe0) ? 3 : (b[i] >= 0xc0) ? 2 : 1;
		if(i + size > length) break;
		unsigned int code = b[i];
		if(size == 4) code = ((b[i] & 7u) << 18) | ((b[i + 1] & 63u) << 12) | ((b[i + 2] & 63u) << 6) | (b[i + 3] & 63u);
		else if(size == 3) code = ((b[i] & 15u) << 12) | ((b[i + 1] & 63u) << 6) | (b[i + 2] & 63u);
		else if(size == 2) code = ((b[i] & 31u) << 6) | (b[i + 1] & 63u);
		if(code) keyPressUnicode(code);
		i += size;
	}
	
	if(text != buffer) delete [] text;
}

/******************************************************************************\
*
* Events
*
\******************************************************************************/

/*
 */
static int app_window_button(unsigned int button) {
	static const int buttons[] = {
		APP_BUTTON_LEFT, APP_BUTTON_MIDDLE, APP_BUTTON_RIGHT, APP_BUTTON_UP, APP_BUTTON_DOWN,
		APP_BUTTON_AUX_0, APP_BUTTON_AUX_1, APP_BUTTON_AUX_2, APP_BUTTON_AUX_3,
	};
	if(button < 1 || button > sizeof(buttons) / sizeof(buttons[0])) return 0;
	return buttons[button - 1];
}

// every held button not yet released is released, in the order of the bits;
// a later release of it is then one of a button not held and is dropped
void AppWindow::release_buttons() {
	AppWindowState *s = state;
	int held = s->buttons & ~s->released;
	s->buttons = 0;
	s->released = 0;
	for(int bit = 1; held; bit <<= 1) {
		if((held & bit) == 0) continue;
		held &= ~bit;
		buttonRelease(bit);
	}
}

void AppWindow::remember_taken_key(XEvent *event) {
	AppWindowState *s = state;
	// a server that never hands them back: the oldest goes
	if(s->num_taken == APP_WINDOW_MAX_TAKEN) {
		memmove(s->taken,s->taken + 1,sizeof(AppWindowTakenKey) * (APP_WINDOW_MAX_TAKEN - 1));
		s->num_taken--;
	}
	AppWindowTakenKey &taken = s->taken[s->num_taken++];
	taken.type = event->type;
	taken.keycode = event->xkey.keycode;
	taken.time = event->xkey.time;
}

// 1 when the event is the copy of a taken one, which is then forgotten
int AppWindow::is_taken_key(XEvent *event) {
	AppWindowState *s = state;
	for(int i = 0; i < s->num_taken; i++) {
		const AppWindowTakenKey &taken = s->taken[i];
		if(taken.type != event->type || taken.keycode != event->xkey.keycode || taken.time != event->xkey.time) continue;
		s->num_taken--;
		memmove(s->taken + i,s->taken + i + 1,sizeof(AppWindowTakenKey) * (s->num_taken - i));
		return 1;
	}
	return 0;
}

void AppWindow::forget_taken_key(unsigned int keycode) {
	AppWindowState *s = state;
	int num = 0;
	for(int i = 0; i < s->num_taken; i++) {
		if(s->taken[i].keycode != keycode) s->taken[num++] = s->taken[i];
	}
	s->num_taken = num;
}

void AppWindow::reapply_cursor() {
	int show = state->show;
	state->show = !show;
	setMouseShow(show);
}

void AppWindow::process_event(XEvent *event) {
	AppWindowState *s = state;
	
	pass_marks(event->xany.serial);
	
	// the input method's own events (a server's messages) end here; it may
	// also take key events, see below, and rewrite the one it took
	int is_key = (event->type == KeyPress || event->type == KeyRelease);
	XEvent original;
	if(is_key) original = *event;
	int taken = XFilterEvent(event,None);
	if(taken && is_key == 0) return;
	if(taken) event = &original;
	
	switch(event->type) {
		
		case KeyPress: {
			// the input method takes dead keys and the keys of a compose
			// sequence; its text comes as a key event without a key code.
			// A taken key types nothing but keeps its key code for the controls
			unsigned int key = translate_key(event);
			int copy = (taken == 0 && is_taken_key(event));
			if(copy == 0) {
				// a release followed by a press of the same key is an auto-repeat
				for(int i = 0; i < s->num_pending; i++) {
					if(s->pending[i] == (int)key) s->pending[i] = 0;
				}
				if(key < APP_NUM_KEYS) s->keys[key] = 1;
			}
			if(taken == 0) {
				if((key >= APP_KEY_ESC && key < APP_NUM_KEYS) || key == ' ') {
					keyPressUnicode(key);
				} else {
					type_text(event);
				}
			}
			if(key && copy == 0) keyPress(key);
			if(key && taken) remember_taken_key(event);
			break;
		}
		
		case KeyRelease: {
			unsigned int key = translate_key(event);
			if(taken == 0) {
				int copy = is_taken_key(event);
				// the key is up: nothing of it comes back any more
				forget_taken_key(event->xkey.keycode);
				if(copy) break;
			} else if(key) {
				remember_taken_key(event);
			}
			if(s->num_pending < APP_WINDOW_MAX_PENDING) s->pending[s->num_pending++] = (int)key;
			else if(key < APP_NUM_KEYS) s->keys[key] = 0;
			if(key) keyRelease(key);
			break;
		}
		
		case ButtonPress: {
			const XButtonEvent &e = event->xbutton;
			int button = app_window_button(e.button);
			// a release earlier in this frame's events must not end the new
			// press; a double click sets no LEFT bit, so its press leaves an
			// earlier release of LEFT standing (below)
			if(button != APP_BUTTON_LEFT) s->released &= ~button;
			if(button == APP_BUTTON_LEFT) {
				unsigned int delta = (unsigned int)e.time - (unsigned int)s->last_click_time;
				int dx = e.x - s->last_press_x;
				int dy = e.y - s->last_press_y;
				if(delta <= APP_WINDOW_DOUBLE_CLICK_TIME &&
					dx >= -APP_WINDOW_DOUBLE_CLICK_DISTANCE && dx <= APP_WINDOW_DOUBLE_CLICK_DISTANCE &&
					dy >= -APP_WINDOW_DOUBLE_CLICK_DISTANCE && dy <= APP_WINDOW_DOUBLE_CLICK_DISTANCE) {
					// a third quick click starts anew
					s->last_click_time -= APP_WINDOW_CLICK_RESET;
					s->buttons |= APP_BUTTON_DCLICK;
					buttonPress(APP_BUTTON_DCLICK);
				} else {
					s->last_click_time = (int)e.time;
					s->released &= ~APP_BUTTON_LEFT;
					s->buttons |= APP_BUTTON_LEFT;
					buttonPress(APP_BUTTON_LEFT);
				}
			} else if(button) {
				s->buttons |= button;
				buttonPress(button);
			}
			s->last_press_x = e.x;
			s->last_press_y = e.y;
			break;
		}
		
		case ButtonRelease: {
			// wheel bits end in doSwap; a held bit leaves the mask next frame
			int button = app_window_button(event->xbutton.button);
			if(button == 0 || button == APP_BUTTON_UP || button == APP_BUTTON_DOWN) break;
			// a bit already released this frame was not pressed again (the
			// release of a double click whose first click ended this frame)
			if((s->buttons & button) && (s->released & button) == 0) {
				s->released |= button;
				buttonRelease(button);
			}
			break;
		}
		
		case MotionNotify:
			s->mouse_x = event->xmotion.x;
			s->mouse_y = event->xmotion.y;
			s->motion_x += s->mouse_x - s->pointer_x;
			s->motion_y += s->mouse_y - s->pointer_y;
			s->pointer_x = s->mouse_x;
			s->pointer_y = s->mouse_y;
			break;
		
		case FocusIn:
			// buttons stay: the click that brought the focus was reported,
			// and its release still comes to this window
			s->focus = 1;
			s->focus_lost = 0;
			memset(s->keys,0,sizeof(s->keys));
			if(s->input_context) XSetICFocus(s->input_context);
			reapply_cursor();
			break;
		
		case FocusOut:
			// keys and buttons held while the focus goes would otherwise
			// never be released
			s->focus = 0;
			s->focus_lost = 1;
			for(int i = 0; i < APP_NUM_KEYS; i++) {
				if(s->keys[i]) keyRelease(i);
			}
			memset(s->keys,0,sizeof(s->keys));
			release_buttons();
			if(s->input_context) XUnsetICFocus(s->input_context);
			reapply_cursor();
			break;
		
		case UnmapNotify:
			if(event->xunmap.window == s->window && s->minimized == 0) {
				stopFps();
				s->minimized = 1;
			}
			break;
		
		case MapNotify:
			if(event->xmap.window != s->window) break;
			if(s->minimized) {
				startFps();
				s->minimized = 0;
			}
			if(s->grab) grab_pointer();
			break;
		
		case ConfigureNotify:
			if(event->xconfigure.window != s->window) break;
			s->width = event->xconfigure.width;
			s->height = event->xconfigure.height;
			break;
		
		case SelectionRequest:
			send_selection(event);
			break;
		
		case PropertyNotify:
			// a reader took the last piece of the selection sent to it
			if(s->send_text && event->xproperty.window == s->send_requestor && event->xproperty.atom == s->send_property &&
				event->xproperty.state == PropertyDelete) send_piece();
			break;
		
		case ClientMessage:
			if(event->xclient.format == 32 && (Atom)event->xclient.data.l[0] == s->delete_atom) exit();
			break;
		
		case MappingNotify:
			// a changed keyboard layout takes effect at once
			XRefreshKeyboardMapping(&event->xmapping);
			break;
	}
}

/******************************************************************************\
*
* Mouse
*
\******************************************************************************/

/*
 */
void AppWindow::setMouse(int x,int y) {
	AppWindowState *s = state;
	if(s->window == 0) return;
	s->mouse_x = x;
	s->mouse_y = y;
	mark_pointer(NextRequest(s->display),x,y);
	XWarpPointer(s->display,None,s->window,0,0,0,0,x,y);
	XFlush(s->display);
}

int AppWindow::takeMouseMotion(int &dx,int &dy) {
	AppWindowState *s = state;
	dx = s->motion_x;
	dy = s->motion_y;
	s->motion_x = 0;
	s->motion_y = 0;
	return 1;
}

/* The motion of a warp is no movement of the mouse, but events of moves made
 * before the server did the warp can still be on their way, and the warp's
 * own event may come in the same read or later, or not at all when the
 * pointer stood at the target. An event carries the serial of the last
 * request the server had done when it made it: before a warp's serial the
 * steps start from where the pointer stood before the warp, from it on at
 * the warp's target. By its position alone the warp's event can't be told
 * from a real move onto the target.
 */
void AppWindow::mark_pointer(unsigned long serial,int x,int y) {
	AppWindowState *s = state;
	// a server this far behind: the oldest warp is taken as done
	if(s->num_marks == APP_WINDOW_MAX_MARKS) pass_marks(s->marks[0].serial);
	AppWindowPointerMark &mark = s->marks[s->num_marks++];
	mark.serial = serial;
	mark.x = x;
	mark.y = y;
}

void AppWindow::pass_marks(unsigned long serial) {
	AppWindowState *s = state;
	int num = 0;
	// serials wrap: their difference tells the order
	while(num < s->num_marks && (long)(serial - s->marks[num].serial) >= 0) {
		s->pointer_x = s->marks[num].x;
		s->pointer_y = s->marks[num].y;
		num++;
	}
	if(num == 0) return;
	s->num_marks -= num;
	memmove(s->marks,s->marks + num,sizeof(AppWindowPointerMark) * s->num_marks);
}

void AppWindow::setMouseGrab(int grab) {
	AppWindowState *s = state;
	if(s->window == 0 || s->grab == grab) return;
	s->grab = grab;
	if(grab || (s->flags & APP_FLAG_FULLSCREEN)) grab_pointer();
	else XUngrabPointer(s->display,CurrentTime);
	XFlush(s->display);
}

void AppWindow::setMouseShow(int show) {
	AppWindowState *s = state;
	if(s->window == 0 || s->show == show) return;
	s->show = show;
	if(show == 0 && s->focus) {
		if(s->blank_cursor == None) {
			static const char bits[] = { 0 };
			Pixmap pixmap = XCreateBitmapFromData(s->display,s->window,bits,1,1);
			XColor black;
			memset(&black,0,sizeof(black));
			s->blank_cursor = XCreatePixmapCursor(s->display,pixmap,pixmap,&black,&black,0,0);
			XFreePixmap(s->display,pixmap);
		}
		XDefineCursor(s->display,s->window,s->blank_cursor);
	} else {
		XDefineCursor(s->display,s->window,None);
	}
	XFlush(s->display);
}

/******************************************************************************\
*
* Clipboard
*
\******************************************************************************/

/*
 */
void AppWindow::setClipboard(const char *text) {
	AppWindowState *s = state;
	if(s->window == 0) return;
	if(text == nullptr) text = "";
	
	int length = (int)strlen(text);
	delete [] s->clipboard;
	s->clipboard = new char[length + 1];
	memcpy(s->clipboard,text,length + 1);
	
	// the cut buffer serves readers that ask no selection owner
	XChangeProperty(s->display,s->root,XA_CUT_BUFFER0,XA_STRING,8,PropModeReplace,(const unsigned char*)text,length);
	XSetSelectionOwner(s->display,XA_PRIMARY,s->window,CurrentTime);
	if(XGetSelectionOwner(s->display,XA_PRIMARY) != s->window) {
		Log::error("AppWindow::setClipboard(): can't set primarily selection\n");
	}
	XFlush(s->display);
}

/* A text larger than a piece goes in pieces: the reader's property first
 * names the size, and each deletion of it asks for the next piece, until an
 * empty one ends the transfer. One reader at a time: a new one takes over.
 */
void AppWindow::send_selection(XEvent *event) {
	AppWindowState *s = state;
	const XSelectionRequestEvent &request = event->xselectionrequest;
	// obsolete requestors name no property: the target stands for it
	Atom property = (request.property != None) ? request.property : request.target;
	XEvent notify;
	memset(&notify,0,sizeof(notify));
	notify.xselection.type = SelectionNotify;
	notify.xselection.send_event = True;
	notify.xselection.display = request.display;
	notify.xselection.requestor = request.requestor;
	notify.xselection.selection = request.selection;
	notify.xselection.target = request.target;
	notify.xselection.time = request.time;
	notify.xselection.property = None;
	if(request.target == XA_STRING || request.target == s->text_atom) {
		const char *text = (s->clipboard) ? s->clipboard : "";
		size_t length = strlen(text);
		if(length <= APP_WINDOW_SEND_PIECE) {
			XChangeProperty(s->display,request.requestor,property,request.target,8,PropModeReplace,(const unsigned char*)text,(int)length);
			notify.xselection.property = property;
		} else {
			char *copy = (char*)malloc(length);
			if(copy) {
				if(s->send_text && s->send_requestor != request.requestor) XSelectInput(s->display,s->send_requestor,NoEventMask);
				free(s->send_text);
				memcpy(copy,text,length);
				s->send_text = copy;
				s->send_size = length;
				s->send_offset = 0;
				s->send_requestor = request.requestor;
				s->send_property = property;
				s->send_target = request.target;
				XSelectInput(s->display,request.requestor,PropertyChangeMask);
				long size = (long)length;
				XChangeProperty(s->display,request.requestor,property,s->incr_atom,32,PropModeReplace,(const unsigned char*)&size,1);
				notify.xselection.property = property;
			}
		}
	}
	XSendEvent(s->display,request.requestor,False,NoEventMask,&notify);
	XFlush(s->display);
}

void AppWindow::send_piece() {
	AppWindowState *s = state;
	size_t piece = s->send_size - s->send_offset;
	if(piece > APP_WINDOW_SEND_PIECE) piece = APP_WINDOW_SEND_PIECE;
	XChangeProperty(s->display,s->send_requestor,s->send_property,s->send_target,8,PropModeReplace,
		(const unsigned char*)s->send_text + s->send_offset,(int)piece);
	s->send_offset += piece;
	if(piece == 0) {
		XSelectInput(s->display,s->send_requestor,NoEventMask);
		free(s->send_text);
		s->send_text = nullptr;
		s->send_requestor = 0;
	}
	XFlush(s->display);
}

// the next event, waited for until the deadline (microseconds); 0 after it
int AppWindow::wait_event(XEvent &event,long long deadline) {
	Display *display = state->display;
	while(XPending(display) == 0) {
		long long left = deadline - Timer::getTime();
		if(left <= 0) return 0;
		struct pollfd fd;
		fd.fd = ConnectionNumber(display);
		fd.events = POLLIN;
		fd.revents = 0;
		poll(&fd,1,(int)((left + 999) / 1000));
	}
	XNextEvent(display,&event);
	return 1;
}

const char *AppWindow::getClipboard() {
	AppWindowState *s = state;
	if(s->window == 0) return "";
	Display *display = s->display;
	
	Window owner = XGetSelectionOwner(display,XA_PRIMARY);
	if(owner == s->window) return (s->clipboard) ? s->clipboard : "";
	s->paste_size = 0;
	s->paste_cut = 0;
	size_t size = 0;
	if(owner == None) {
		read_property(s->root,XA_CUT_BUFFER0,0,size);
		return (s->paste_size) ? s->paste : "";
	}
	
	// owners refuse a request without a property: the selection's own name
	// is the property the text is written to
	XConvertSelection(display,XA_PRIMARY,s->text_atom,XA_PRIMARY,s->window,CurrentTime);
	XFlush(display);
	
	// events that arrive meanwhile are handled; an owner that never answers
	// costs at most the timeout, not the frame loop
	long long deadline = Timer::getTime() + (long long)CLIPBOARD_TIMEOUT * 1000;
	int num_others = 0;
	XEvent event;
	for(;;) {
		if(wait_event(event,deadline) == 0) return "";
		if(event.type == SelectionNotify && event.xselection.requestor == s->window && event.xselection.selection == XA_PRIMARY) break;
		// the window's own properties change as the answer is written
		int own = (event.type == PropertyNotify && event.xproperty.window == s->window);
		process_event(&event);
		if(own == 0 && ++num_others >= APP_WINDOW_MAX_OTHER_EVENTS) return "";
		if(s->window == 0) return "";
	}
	
	if(event.xselection.property == None) return "";
	Atom property = event.xselection.property;
	// the property is deleted once read: for a transfer in pieces that
	// asks the owner for the first one
	Atom type = read_property(s->window,property,1,size);
	if(type == s->incr_atom) return receive_pieces(property,Timer::getTime() + (long long)CLIPBOARD_TIMEOUT * 1000);
	return (s->paste_size) ? s->paste : "";
}

/* The owner writes each piece to the property and waits for its deletion;
 * an empty piece ends the transfer. Text past the limit is read and
 * dropped, so that the owner is not left waiting.
 */
const char *AppWindow::receive_pieces(unsigned long property,long long deadline) {
	AppWindowState *s = state;
	int num_others = 0;
	XEvent event;
	for(;;) {
		if(wait_event(event,deadline) == 0) {
			Log::error("AppWindow::getClipboard(): the selection's owner stopped sending\n");
			s->paste_size = 0;
			return "";
		}
		if(event.type == PropertyNotify && event.xproperty.window == s->window) {
			if(event.xproperty.atom != property || event.xproperty.state != PropertyNewValue) continue;
			size_t size = 0;
			if(read_property(s->window,property,1,size) == None) {
				s->paste_size = 0;
				return "";
			}
			if(size == 0) break;
			deadline = Timer::getTime() + (long long)CLIPBOARD_TIMEOUT * 1000;
			continue;
		}
		process_event(&event);
		if(++num_others >= APP_WINDOW_MAX_OTHER_EVENTS || s->window == 0) {
			s->paste_size = 0;
			return "";
		}
	}
	return (s->paste_size) ? s->paste : "";
}

/* Appends text to the paste; past the limit the text is cut after its last
 * whole character. Returns 0 once the limit is reached.
 */
int AppWindow::paste_append(const unsigned char *data,size_t size) {
	AppWindowState *s = state;
	if(s->paste_cut) return 0;
	int cut = 0;
	if(size > APP_WINDOW_PASTE_LIMIT - s->paste_size) {
		size = APP_WINDOW_PASTE_LIMIT - s->paste_size;
		cut = 1;
	}
	if(s->paste_size + size + 1 > s->paste_capacity) {
		size_t capacity = (s->paste_capacity) ? s->paste_capacity : 4096;
		while(capacity < s->paste_size + size + 1) capacity *= 2;
		char *grown = (char*)realloc(s->paste,capacity);
		if(grown == nullptr) return 0;
		s->paste = grown;
		s->paste_capacity = capacity;
	}
	memcpy(s->paste + s->paste_size,data,size);
	s->paste_size += size;
	if(cut) {
		// back to the start of the last character, kept only when whole
		size_t start = s->paste_size;
		while(start > 0 && ((unsigned char)s->paste[start - 1] & 0xc0) == 0x80 && s->paste_size - start < 3) start--;
		if(start > 0) {
			unsigned char lead = (unsigned char)s->paste[start - 1];
			size_t need = (lead < 0x80) ? 1 : (lead >= 0xf0) ? 4 : (lead >= 0xe0) ? 3 : (lead >= 0xc0) ? 2 : 1;
			if(s->paste_size - (start - 1) < need) s->paste_size = start - 1;
		}
		s->paste_cut = 1;
		Log::error("AppWindow::getClipboard(): the selection is longer than %d bytes, the rest is left out\n",(int)APP_WINDOW_PASTE_LIMIT);
	}
	s->paste[s->paste_size] = '\0';
	return cut == 0;
}

/* Appends a property's text to the paste, reading it in pieces of any
 * size; returns its type, None when it can't be read. With remove the
 * property is deleted once read whole. size is the length it had.
 */
unsigned long AppWindow::read_property(unsigned long window,unsigned long property,int remove,size_t &size) {
	AppWindowState *s = state;
	size = 0;
	Atom type = None;
	long offset = 0;
	for(;;) {
		int format = 0;
		unsigned long num_items = 0;
		unsigned long bytes_after = 0;
		unsigned char *data = nullptr;
		if(XGetWindowProperty(s->display,window,property,offset,APP_WINDOW_PROPERTY_PIECE,remove ? True : False,AnyPropertyType,
			&type,&format,&num_items,&bytes_after,&data) != Success) {
			if(data) XFree(data);
			return None;
		}
		// a transfer in pieces carries a size here, not text; text is of 8 bits
		if(type != s->incr_atom && format == 8 && data) {
			size += num_items;
			paste_append(data,num_items);
		}
		if(data) XFree(data);
		if(bytes_after == 0 || format != 8 || num_items == 0) break;
		offset += (long)(num_items / 4);
	}
	if(s->paste) s->paste[s->paste_size] = '\0';
	return type;
}

// The X11 window against a private Xvfb: video modes, placement, title and
// icon, keyboard and mouse input, focus, the close button and the clipboard.
// Input comes as synthetic events (with chosen time stamps where the rule
// reads them) and through xdotool; xclip stands for other clipboard clients.

#include <gtest/gtest.h>

#include <locale.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EngineFakes.h"
#include "XServer.h"
#include "engine/AppWindow.h"
#include "players/ControlsApp.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/XKBlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

/******************************************************************************\
*
* What the window reports
*
\******************************************************************************/

struct Call {
	char kind;			// B/b button press/release, K/k key press/release, U character
	unsigned int code;
	bool operator==(const Call &c) const { return kind == c.kind && code == c.code; }
};

std::vector<Call> appWindowCalls;
int updates = 0;

void app_window_on_update() { updates++; }
void app_window_on_button_press(int b) { appWindowCalls.push_back({ 'B', (unsigned int)b }); }
void app_window_on_button_release(int b) { appWindowCalls.push_back({ 'b', (unsigned int)b }); }
void app_window_on_key_press(unsigned int k) { appWindowCalls.push_back({ 'K', k }); }
void app_window_on_key_release(unsigned int k) { appWindowCalls.push_back({ 'k', k }); }
void app_window_on_unicode(unsigned int k) { appWindowCalls.push_back({ 'U', k }); }

std::vector<unsigned int> codes(char kind) {
	std::vector<unsigned int> ret;
	for(const Call &c : appWindowCalls) if(c.kind == kind) ret.push_back(c.code);
	return ret;
}

std::string describe() {
	std::string ret;
	for(const Call &c : appWindowCalls) ret += std::string(1,c.kind) + std::to_string(c.code) + " ";
	return ret;
}

int x_errors = 0;
int count_x_error(Display*,XErrorEvent*) { x_errors++; return 0; }

// a window whose hooks count and, when asked, fail
struct HookedWindow : public AppWindow {
	int created = 0;
	int destroyed = 0;
	int resized = 0;
	int rendered = 0;
	int swapped = 0;
	int fail_create = 0;		// how many of the next creations fail
	
	void do_create(AppWindowContext *context) override {
		EXPECT_NE(context->window,nullptr);
		EXPECT_NE(*context->window,0ul);
		if(fail_create > 0) {
			fail_create--;
			throw "no context for this visual";
		}
		created++;
	}
	void do_destroy(AppWindowContext*) override { destroyed++; }
	void do_resize(AppWindowContext*) override { resized++; }
	void do_render(AppWindowContext*) override { rendered++; }
	void do_swap(AppWindowContext*) override { swapped++; }
};

/******************************************************************************\
*
* Fixture
*
\******************************************************************************/

class AppWindowTest : public ConsoleFixture {
	protected:
		void SetUp() override {
			ConsoleFixture::SetUp();
			appWindowCalls.clear();
			updates = 0;
			x_errors = 0;
			if(!x_tool_exists("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
			ASSERT_TRUE(server.start());
			old_handler = XSetErrorHandler(count_x_error);
			control = XOpenDisplay(server.display.c_str());
			ASSERT_NE(control,nullptr);
			root = DefaultRootWindow(control);
		}
		
		void TearDown() override {
			close_window();
			restore_environment();
			if(control) XCloseDisplay(control);
			control = nullptr;
			if(old_handler) XSetErrorHandler(old_handler);
			server.stop();
			ConsoleFixture::TearDown();
		}
		
		// a window with the recording functions installed that never blocks
		AppWindow *open(int width = 320,int height = 240,int flags = APP_FLAG_DESTROY | APP_FLAG_RESIZABLE,AppWindow *w = nullptr) {
			window = w ? w : new AppWindow();
			window->setUpdateFunc(app_window_on_update);
			window->setButtonPressFunc(app_window_on_button_press);
			window->setButtonReleaseFunc(app_window_on_button_release);
			window->setKeyPressFunc(app_window_on_key_press);
			window->setKeyReleaseFunc(app_window_on_key_release);
			window->setKeyPressUnicodeFunc(app_window_on_unicode);
			window->setUpdate(1);
			EXPECT_EQ(window->setVideoMode(width,height,flags,0),1);
			sync();
			return window;
		}
		
		Window win() const { return window->getWindow(); }
		
		// both connections: what the window asked for is done, and what the
		// control connection sent has reached the window
		void sync() {
			if(window) XSync(window->getDisplay(),False);
			XSync(control,False);
		}
		
		// frames until the condition holds, at most five seconds
		bool pump(const std::function<bool()> &done,int timeout_ms = 5000) {
			long long deadline = x_now_ms() + timeout_ms;
			for(;;) {
				window->doUpdate();
				if(done()) return true;
				if(x_now_ms() > deadline) return false;
				struct pollfd p = { ConnectionNumber(window->getDisplay()), POLLIN, 0 };
				poll(&p,1,20);
			}
		}
		
		// gives a keycode of the upper range the keysym, before the window opens
		KeyCode map_key(KeySym sym) {
			KeyCode code = (KeyCode)next_keycode--;
			XChangeKeyboardMapping(control,code,1,&sym,1);
			XSync(control,False);
			return code;
		}
		
		KeyCode keycode(KeySym sym) { return XKeysymToKeycode(control,sym); }
		
		void send_key(int type,KeyCode code,unsigned int modifiers = 0) {
			XEvent e;
			memset(&e,0,sizeof(e));
			e.xkey.type = type;
			e.xkey.display = control;
			e.xkey.window = win();
			e.xkey.root = root;
			e.xkey.time = CurrentTime;
			e.xkey.keycode = code;
			e.xkey.state = modifiers;
			e.xkey.same_screen = True;
			XSendEvent(control,win(),False,(type == KeyPress) ? KeyPressMask : KeyReleaseMask,&e);
		}
		
		void send_button(int type,unsigned int button,unsigned long time,int x,int y) {
			XEvent e;
			memset(&e,0,sizeof(e));
			e.xbutton.type = type;
			e.xbutton.display = control;
			e.xbutton.window = win();
			e.xbutton.root = root;
			e.xbutton.time = time;
			e.xbutton.x = x;
			e.xbutton.y = y;
			e.xbutton.button = button;
			e.xbutton.same_screen = True;
			XSendEvent(control,win(),False,(type == ButtonPress) ? ButtonPressMask : ButtonReleaseMask,&e);
		}
		
		void click(unsigned long time,int x,int y) {
			send_button(ButtonPress,1,time,x,y);
			send_button(ButtonRelease,1,time + 20,x,y);
		}
		
		// the close button as a window manager reports it
		void send_delete() {
			XEvent e;
			memset(&e,0,sizeof(e));
			e.xclient.type = ClientMessage;
			e.xclient.window = win();
			e.xclient.message_type = XInternAtom(control,"WM_PROTOCOLS",False);
			e.xclient.format = 32;
			e.xclient.data.l[0] = XInternAtom(control,"WM_DELETE_WINDOW",False);
			XSendEvent(control,win(),False,NoEventMask,&e);
			XSync(control,False);
		}
		
		void geometry(Window w,int &x,int &y,int &width,int &height) {
			XWindowAttributes a;
			ASSERT_TRUE(XGetWindowAttributes(control,w,&a));
			Window child;
			XTranslateCoordinates(control,w,root,0,0,&x,&y,&child);
			width = a.width;
			height = a.height;
		}
		
		bool exists(Window w) {
			XWindowAttributes a;
			int before = x_errors;
			Status ok = XGetWindowAttributes(control,w,&a);
			XSync(control,False);
			return ok && x_errors == before;
		}
		
		void root_size(int &width,int &height) {
			XWindowAttributes a;
			XGetWindowAttributes(control,root,&a);
			width = a.width;
			height = a.height;
		}
		
		// screen sizes for XRandR, before the window opens
		void add_screen_sizes(const std::vector<std::pair<int,int>> &sizes) {
			XRRScreenResources *res = XRRGetScreenResources(control,root);
			ASSERT_NE(res,nullptr);
			ASSERT_GT(res->noutput,0);
			for(const auto &size : sizes) {
				std::string name = std::to_string(size.first) + "x" + std::to_string(size.second);
				XRRModeInfo mode;
				memset(&mode,0,sizeof(mode));
				mode.width = size.first;
				mode.height = size.second;
				mode.hTotal = size.first;
				mode.vTotal = size.second;
				mode.dotClock = 60ul * size.first * size.second;
				mode.name = const_cast<char*>(name.c_str());
				mode.nameLength = (unsigned int)name.size();
				RRMode id = XRRCreateMode(control,root,&mode);
				XRRAddOutputMode(control,res->outputs[0],id);
			}
			XRRFreeScreenResources(res);
			XSync(control,False);
		}
		
		// a monitor as Xinerama reports it, before the window opens
		void add_monitor(const char *name,int x,int y,int width,int height) {
			XRRMonitorInfo *monitor = XRRAllocateMonitor(control,1);
			monitor->name = XInternAtom(control,name,False);
			monitor->x = x;
			monitor->y = y;
			monitor->width = width;
			monitor->height = height;
			monitor->mwidth = width / 4;
			monitor->mheight = height / 4;
			monitor->noutput = 0;
			XRRSetMonitor(control,root,monitor);
			XRRFreeMonitors(monitor);
			XSync(control,False);
		}
		
		// a window of the control connection that takes the focus or a selection
		Window make_other_window() {
			Window w = XCreateSimpleWindow(control,root,600,600,50,50,0,0,0);
			XMapWindow(control,w);
			XSync(control,False);
			return w;
		}
		
		std::string property_text(Window w,Atom property) {
			Atom type;
			int format;
			unsigned long num,after;
			unsigned char *data = nullptr;
			if(XGetWindowProperty(control,w,property,0,1 << 20,False,AnyPropertyType,&type,&format,&num,&after,&data) != Success) return "<error>";
			std::string ret = data ? std::string((const char*)data,num) : std::string();
			if(data) XFree(data);
			return ret;
		}
		
		// the keyboard layout of the server, before the window opens (its
		// connection then reads the new layout); false without setxkbmap
		bool set_layout(const std::vector<std::string> &args) {
			std::vector<std::string> command = { "setxkbmap" };
			command.insert(command.end(),args.begin(),args.end());
			if(x_run(command) != 0) return false;
			// the control connection reads the layout anew
			XCloseDisplay(control);
			control = XOpenDisplay(server.display.c_str());
			root = DefaultRootWindow(control);
			return control != nullptr;
		}
		
		// the key and modifiers that type the keysym on the current layout
		bool find_key(KeySym sym,KeyCode &code,unsigned int &modifiers) {
			code = XKeysymToKeycode(control,sym);
			if(code == 0) return false;
			unsigned int level3 = XkbKeysymToModifiers(control,XK_ISO_Level3_Shift);
			const unsigned int states[] = { 0, ShiftMask, level3, ShiftMask | level3 };
			for(unsigned int state : states) {
				unsigned int consumed = 0;
				KeySym typed = NoSymbol;
				if(XkbLookupKeySym(control,code,state,&consumed,&typed) && typed == sym) {
					modifiers = state;
					return true;
				}
			}
			return false;
		}
		
		// an environment variable (null unsets it), put back at the end
		void set_environment(const char *name,const char *value) {
			if(saved_environment.count(name) == 0) {
				const char *old = getenv(name);
				saved_environment[name] = std::make_pair(old != nullptr,old ? std::string(old) : std::string());
			}
			if(value) setenv(name,value,1);
			else unsetenv(name);
		}
		
		// the character type the window's input method is to follow, and no
		// input method server but the one named
		void use_ctype(const char *ctype,const char *modifiers = nullptr) {
			set_environment("LC_ALL",nullptr);
			set_environment("LANG",nullptr);
			set_environment("LC_CTYPE",ctype);
			set_environment("XMODIFIERS",modifiers);
		}
		
		void restore_environment() {
			for(const auto &variable : saved_environment) {
				if(variable.second.first) setenv(variable.first.c_str(),variable.second.second.c_str(),1);
				else unsetenv(variable.first.c_str());
			}
			saved_environment.clear();
		}
		
		void close_window() {
			if(window == nullptr) return;
			window->restoreVideoMode();
			delete window;
			window = nullptr;
		}
		
		std::map<std::string,std::pair<bool,std::string>> saved_environment;
		XServer server;
		Display *control = nullptr;
		Window root = 0;
		AppWindow *window = nullptr;
		XErrorHandler old_handler = nullptr;
		int next_keycode = 255;
};

/******************************************************************************\
*
* Construction and video modes
*
\******************************************************************************/

TEST(AppWindowDisplayTest, NoDisplayIsFatal) {
	EXPECT_EXIT({
		unsetenv("DISPLAY");
		AppWindow window;
	},testing::ExitedWithCode(1),"AppWindow::AppWindow\\(\\): can't open display\n");
}

TEST_F(AppWindowTest, InitialStateBeforeAnyWindow) {
	window = new AppWindow();
	EXPECT_EQ(window->getName(),nullptr);
	EXPECT_EQ(window->needDestroy(),0);
	EXPECT_EQ(window->getWindow(),0ul);
	EXPECT_EQ(window->getMouseShow(),1);
	EXPECT_EQ(window->getMouseGrab(),0);
	EXPECT_EQ(window->getFocus(),0);
	EXPECT_STREQ(window->getClipboard(),"");
	// without a window nothing runs, not even the engine's update
	window->setUpdateFunc(app_window_on_update);
	window->doUpdate();
	window->doRender();
	window->doSwap();
	window->main();
	EXPECT_EQ(updates,0);
	EXPECT_EQ(window->getKeyState(-1),0);
	EXPECT_EQ(window->getKeyState(APP_NUM_KEYS),0);
	EXPECT_EQ(window->clearKeyState(APP_NUM_KEYS),0);
}

TEST_F(AppWindowTest, WindowedModeHintsClassTitleAndReplacement) {
	window = new AppWindow();
	window->setTitle("Velmora test");
	open(320,240,APP_FLAG_DESTROY | APP_FLAG_RESIZABLE,window);
	EXPECT_NE(output().find("Set 320x240 windowed video mode\n"),std::string::npos) << output();
	Window first = win();
	ASSERT_NE(first,0ul);
	
	int x,y,w,h;
	geometry(first,x,y,w,h);
	EXPECT_EQ(x,0);
	EXPECT_EQ(y,0);
	EXPECT_EQ(w,320);
	EXPECT_EQ(h,240);
	
	char *name = nullptr;
	ASSERT_TRUE(XFetchName(control,first,&name));
	EXPECT_STREQ(name,"Velmora test");
	XFree(name);
	
	XClassHint hint;
	ASSERT_TRUE(XGetClassHint(control,first,&hint));
	EXPECT_STREQ(hint.res_name,"App");
	EXPECT_STREQ(hint.res_class,"App");
	XFree(hint.res_name);
	XFree(hint.res_class);
	
	XSizeHints hints;
	long supplied;
	ASSERT_TRUE(XGetWMNormalHints(control,first,&hints,&supplied));
	EXPECT_EQ(hints.min_width,16);
	EXPECT_EQ(hints.min_height,16);
	EXPECT_EQ(hints.max_width,4096);
	EXPECT_EQ(hints.max_height,4096);
	
	// the close button arrives as a message
	Atom *protocols = nullptr;
	int num = 0;
	ASSERT_TRUE(XGetWMProtocols(control,first,&protocols,&num));
	ASSERT_EQ(num,1);
	EXPECT_EQ(protocols[0],XInternAtom(control,"WM_DELETE_WINDOW",False));
	XFree(protocols);
	
	// a fixed-size mode replaces the window
	EXPECT_EQ(window->setVideoMode(400,300,APP_FLAG_DESTROY,0),1);
	sync();
	EXPECT_NE(win(),first);
	EXPECT_FALSE(exists(first));
	ASSERT_TRUE(XGetWMNormalHints(control,win(),&hints,&supplied));
	EXPECT_EQ(hints.min_width,400);
	EXPECT_EQ(hints.max_width,400);
	EXPECT_EQ(hints.min_height,300);
	EXPECT_EQ(hints.max_height,300);
	EXPECT_EQ(window->getWidth(),400);
	EXPECT_EQ(window->getHeight(),300);
	EXPECT_EQ(window->getFlags(),APP_FLAG_DESTROY);
	
	// the title follows, cut to 1023 characters
	std::string long_title(2000,'t');
	window->setTitle(long_title.c_str());
	sync();
	ASSERT_TRUE(XFetchName(control,win(),&name));
	EXPECT_EQ(std::string(name),std::string(1023,'t'));
	XFree(name);
	
	Window last = win();
	EXPECT_EQ(window->restoreVideoMode(),1);
	sync();
	EXPECT_EQ(win(),0ul);
	EXPECT_FALSE(exists(last));
}

TEST_F(AppWindowTest, IconIsArgbAndNullPixelsKeepTheProperty) {
	open();
	// a 2x2 icon in R, G, B, A bytes
	const unsigned char rgba[] = {
		0x11, 0x22, 0x33, 0x44,  0xff, 0x00, 0x00, 0x80,
		0x00, 0xff, 0x00, 0xff,  0x01, 0x02, 0x03, 0x04,
	};
	EXPECT_EQ(window->setIcon(rgba,2),1);
	sync();
	Atom icon = XInternAtom(control,"_NET_WM_ICON",False);
	auto read_icon = [&]() {
		std::vector<unsigned long> words;
		Atom type;
		int format;
		unsigned long num,after;
		unsigned char *data = nullptr;
		XGetWindowProperty(control,win(),icon,0,1024,False,XA_CARDINAL,&type,&format,&num,&after,&data);
		if(data) {
			EXPECT_EQ(format,32);
			// format-32 items come back as longs, sign-extended
			const unsigned long *items = (const unsigned long*)data;
			for(unsigned long i = 0; i < num; i++) words.push_back(items[i] & 0xfffffffful);
			XFree(data);
		}
		return words;
	};
	const std::vector<unsigned long> expected = { 2, 2, 0x44112233ul, 0x80ff0000ul, 0xff00ff00ul, 0x04010203ul };
	EXPECT_EQ(read_icon(),expected);
	
	EXPECT_EQ(window->setIcon(nullptr,0),1);
	sync();
	EXPECT_EQ(read_icon(),expected);
	
	// a new window gets the stored icon again, or none once it was dropped
	EXPECT_EQ(window->setIcon(rgba,2),1);
	EXPECT_EQ(window->setVideoMode(300,200,APP_FLAG_DESTROY,0),1);
	sync();
	EXPECT_EQ(read_icon(),expected);
	
	EXPECT_EQ(window->setIcon(rgba,0),0);
	EXPECT_EQ(window->setIcon(rgba,-3),0);
}

TEST_F(AppWindowTest, FullScreenOnAMonitorOfThatSizeKeepsTheResolution) {
	add_monitor("LEFT",0,0,640,480);
	add_monitor("RIGHT",640,0,400,300);
	add_screen_sizes({ { 800, 600 } });
	open(400,300,APP_FLAG_DESTROY | APP_FLAG_FULLSCREEN);
	EXPECT_NE(output().find("Set 400x300 fullscreen video mode\n"),std::string::npos);
	
	int x,y,w,h;
	geometry(win(),x,y,w,h);
	EXPECT_EQ(x,640);
	EXPECT_EQ(y,0);
	EXPECT_EQ(w,400);
	EXPECT_EQ(h,300);
	int rw,rh;
	root_size(rw,rh);
	EXPECT_EQ(rw,1280);
	EXPECT_EQ(rh,1024);
	
	XWindowAttributes a;
	ASSERT_TRUE(XGetWindowAttributes(control,win(),&a));
	EXPECT_TRUE(a.override_redirect);
	
	// the pointer and the keyboard belong to the window
	Window other = make_other_window();
	EXPECT_EQ(XGrabPointer(control,other,False,0,GrabModeAsync,GrabModeAsync,None,None,CurrentTime),AlreadyGrabbed);
	EXPECT_EQ(XGrabKeyboard(control,other,False,GrabModeAsync,GrabModeAsync,CurrentTime),AlreadyGrabbed);
}

TEST_F(AppWindowTest, FullScreenSwitchesToTheNearestScreenSizeAndBack) {
	add_screen_sizes({ { 800, 600 }, { 640, 480 }, { 1024, 768 } });
	open(790,610,APP_FLAG_DESTROY | APP_FLAG_FULLSCREEN);
	int rw,rh;
	root_size(rw,rh);
	EXPECT_EQ(rw,800);
	EXPECT_EQ(rh,600);
	int x,y,w,h;
	geometry(win(),x,y,w,h);
	EXPECT_EQ(x,0);
	EXPECT_EQ(y,0);
	EXPECT_EQ(w,790);
	EXPECT_EQ(h,610);
	
	// a windowed mode gives the desktop its size back
	EXPECT_EQ(window->setVideoMode(320,240,APP_FLAG_DESTROY,0),1);
	sync();
	root_size(rw,rh);
	EXPECT_EQ(rw,1280);
	EXPECT_EQ(rh,1024);
	
	EXPECT_EQ(window->setVideoMode(1000,700,APP_FLAG_DESTROY | APP_FLAG_FULLSCREEN,0),1);
	sync();
	root_size(rw,rh);
	EXPECT_EQ(rw,1024);
	EXPECT_EQ(rh,768);
	EXPECT_EQ(window->restoreVideoMode(),1);
	sync();
	root_size(rw,rh);
	EXPECT_EQ(rw,1280);
	EXPECT_EQ(rh,1024);
	
	// a window deleted without restoring still gives the size back
	EXPECT_EQ(window->setVideoMode(640,480,APP_FLAG_DESTROY | APP_FLAG_FULLSCREEN,0),1);
	sync();
	root_size(rw,rh);
	EXPECT_EQ(rw,640);
	delete window;
	window = nullptr;
	sync();
	root_size(rw,rh);
	EXPECT_EQ(rw,1280);
	EXPECT_EQ(rh,1024);
}

TEST_F(AppWindowTest, FailingHookBringsThePreviousModeBack) {
	HookedWindow *hooked = new HookedWindow();
	open(320,240,APP_FLAG_DESTROY,hooked);
	EXPECT_EQ(hooked->created,1);
	Window before = win();
	
	// the new mode fails once: the old mode comes back in a new window
	hooked->fail_create = 1;
	clear();
	EXPECT_EQ(window->setVideoMode(640,480,APP_FLAG_DESTROY | APP_FLAG_RESIZABLE,75),1);
	sync();
	EXPECT_NE(output().find("AppWindow::setVideoMode(): no context for this visual\n"),std::string::npos) << output();
	EXPECT_EQ(hooked->created,2);
	EXPECT_NE(win(),0ul);
	EXPECT_NE(win(),before);
	EXPECT_FALSE(exists(before));
	EXPECT_EQ(window->getWidth(),320);
	EXPECT_EQ(window->getHeight(),240);
	EXPECT_EQ(window->getFlags(),APP_FLAG_DESTROY);
	int x,y,w,h;
	geometry(win(),x,y,w,h);
	EXPECT_EQ(w,320);
	EXPECT_EQ(h,240);
	
	// when the old mode fails too, nothing is left and the result says so
	before = win();
	hooked->fail_create = 2;
	EXPECT_EQ(window->setVideoMode(640,480,APP_FLAG_DESTROY,0),0);
	sync();
	EXPECT_EQ(win(),0ul);
	EXPECT_FALSE(exists(before));
}

TEST_F(AppWindowTest, FailingFirstModeLeavesNoWindow) {
	HookedWindow *hooked = new HookedWindow();
	hooked->fail_create = 1;
	window = hooked;
	EXPECT_EQ(window->setVideoMode(320,240,APP_FLAG_DESTROY,0),0);
	EXPECT_EQ(win(),0ul);
	EXPECT_NE(output().find("AppWindow::setVideoMode(): no context for this visual\n"),std::string::npos);
}

/******************************************************************************\
*
* Mouse
*
\******************************************************************************/

TEST_F(AppWindowTest, DoubleClickNeedsTheTimeAndThePlace) {
	open();
	struct Case {
		int delay;		// milliseconds between the two presses
		int dx;
		int dy;
		int second;		// what the second press reports
	};
	const Case cases[] = {
		{ 399, 0, 0, APP_BUTTON_DCLICK },
		{ 399, 3, -3, APP_BUTTON_DCLICK },
		{ 0, -3, 3, APP_BUTTON_DCLICK },
		{ 400, 0, 0, APP_BUTTON_LEFT },
		{ 399, 4, 0, APP_BUTTON_LEFT },
		{ 399, 0, -4, APP_BUTTON_LEFT },
	};
	unsigned long time = 100000;
	for(const Case &c : cases) {
		appWindowCalls.clear();
		click(time,50,50);
		click(time + c.delay,50 + c.dx,50 + c.dy);
		sync();
		ASSERT_TRUE(pump([] { return codes('B').size() == 2; })) << describe();
		EXPECT_EQ(codes('B'),(std::vector<unsigned int>{ APP_BUTTON_LEFT, (unsigned int)c.second }))
			<< "delay " << c.delay << " offset " << c.dx << "," << c.dy;
		window->doSwap();
		time += 100000;
	}
	
	// a third quick click starts a new pair
	appWindowCalls.clear();
	click(time,10,10);
	click(time + 100,10,10);
	click(time + 200,10,10);
	click(time + 300,10,10);
	sync();
	ASSERT_TRUE(pump([] { return codes('B').size() == 4; }));
	EXPECT_EQ(codes('B'),(std::vector<unsigned int>{ APP_BUTTON_LEFT, APP_BUTTON_DCLICK, APP_BUTTON_LEFT, APP_BUTTON_DCLICK }));
	
	// the double click lasts until the swap, which releases it
	EXPECT_TRUE(window->getMouseButtonState(APP_BUTTON_DCLICK));
	appWindowCalls.clear();
	window->doSwap();
	EXPECT_EQ(codes('b'),(std::vector<unsigned int>{ APP_BUTTON_DCLICK }));
	EXPECT_FALSE(window->getMouseButtonState(APP_BUTTON_DCLICK));
	
	// a cleared left button does not pair with the next click
	time += 100000;
	appWindowCalls.clear();
	click(time,10,10);
	sync();
	ASSERT_TRUE(pump([] { return codes('B').size() == 1; }));
	EXPECT_EQ(window->clearMouseButtonState(APP_BUTTON_LEFT),1);
	EXPECT_EQ(window->clearMouseButtonState(APP_BUTTON_LEFT),0);
	click(time + 100,10,10);
	sync();
	ASSERT_TRUE(pump([] { return codes('B').size() == 2; }));
	EXPECT_EQ(codes('B'),(std::vector<unsigned int>{ APP_BUTTON_LEFT, APP_BUTTON_LEFT }));
	
	// the server's clock wraps: the difference is taken unsigned
	appWindowCalls.clear();
	click(0xffffff00ul,10,10);
	click(0x00000010ul,10,10);
	sync();
	ASSERT_TRUE(pump([] { return codes('B').size() == 2; }));
	EXPECT_EQ(codes('B'),(std::vector<unsigned int>{ APP_BUTTON_LEFT, APP_BUTTON_DCLICK }));
}

/* A click's release and a double click's press in one frame: the double
 * click sets no LEFT bit, so LEFT ends with the frame as the click's
 * release says, and the double click's own release, in that frame or a
 * later one, reports no second release of LEFT (LEFT used to stay held
 * through the second click and be released for it).
 */
TEST_F(AppWindowTest, DoubleClickLeavesTheFirstReleaseStanding) {
	open();
	unsigned long time = 100000;
	for(bool same_frame : { false, true }) {
		SCOPED_TRACE(same_frame ? "second release in the same frame" : "second release a frame later");
		appWindowCalls.clear();
		click(time,30,30);
		send_button(ButtonPress,1,time + 100,30,30);
		if(same_frame) send_button(ButtonRelease,1,time + 120,30,30);
		sync();
		ASSERT_TRUE(pump([] { return codes('B').size() == 2; })) << describe();
		EXPECT_EQ(codes('B'),(std::vector<unsigned int>{ APP_BUTTON_LEFT, APP_BUTTON_DCLICK }));
		window->doSwap();
		window->doUpdate();
		EXPECT_FALSE(window->getMouseButtonState(APP_BUTTON_LEFT));
		if(!same_frame) send_button(ButtonRelease,1,time + 120,30,30);
		// a middle press after it: every event before it has come
		send_button(ButtonPress,2,time + 200,90,90);
		sync();
		ASSERT_TRUE(pump([] { return codes('B').size() == 3; })) << describe();
		EXPECT_EQ(codes('b'),(std::vector<unsigned int>{ APP_BUTTON_LEFT, APP_BUTTON_DCLICK }));
		window->clearMouseButtonState(APP_BUTTON_MIDDLE);
		time += 100000;
	}
}

TEST_F(AppWindowTest, DoubleClickThroughXdotool) {
	if(!x_tool_exists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
	open();
	std::string id = std::to_string(win());
	
	// two clicks at once on the same spot
	ASSERT_EQ(x_run({ "xdotool", "mousemove", "--window", id, "20", "20", "click", "--repeat", "2", "--delay", "0", "1" }),0);
	ASSERT_TRUE(pump([] { return codes('B').size() == 2; })) << describe();
	EXPECT_EQ(codes('B'),(std::vector<unsigned int>{ APP_BUTTON_LEFT, APP_BUTTON_DCLICK }));
	window->doSwap();
	
	// 4 pixels apart
	appWindowCalls.clear();
	ASSERT_EQ(x_run({ "xdotool", "mousemove", "--window", id, "100", "100", "click", "1", "mousemove", "--window", id, "104", "100", "click", "1" }),0);
	ASSERT_TRUE(pump([] { return codes('B').size() == 2; })) << describe();
	EXPECT_EQ(codes('B'),(std::vector<unsigned int>{ APP_BUTTON_LEFT, APP_BUTTON_LEFT }));
	
	// more than 400 ms apart (the delay only ever grows)
	appWindowCalls.clear();
	ASSERT_EQ(x_run({ "xdotool", "mousemove", "--window", id, "200", "150", "click", "--repeat", "2", "--delay", "450", "1" }),0);
	ASSERT_TRUE(pump([] { return codes('B').size() == 2; })) << describe();
	EXPECT_EQ(codes('B'),(std::vector<unsigned int>{ APP_BUTTON_LEFT, APP_BUTTON_LEFT }));
	EXPECT_TRUE(pump([this] { return window->getMouseX() == 200 && window->getMouseY() == 150; }));
}

TEST_F(AppWindowTest, WheelAndQuickButtonsLastOneFrame) {
	open();
	// a wheel step: pressed during the update, released by the swap
	send_button(ButtonPress,4,1000,5,5);
	send_button(ButtonRelease,4,1001,5,5);
	sync();
	ASSERT_TRUE(pump([] { return codes('B').size() == 1; }));
	EXPECT_EQ(codes('B'),(std::vector<unsigned int>{ APP_BUTTON_UP }));
	EXPECT_TRUE(codes('b').empty());
	EXPECT_EQ(window->getMouseButton(),APP_BUTTON_UP);
	window->doSwap();
	EXPECT_EQ(codes('b'),(std::vector<unsigned int>{ APP_BUTTON_UP }));
	EXPECT_EQ(window->getMouseButton(),0);
	
	// a button pressed and released in one frame is held until the next
	appWindowCalls.clear();
	send_button(ButtonPress,3,2000,5,5);
	send_button(ButtonRelease,3,2010,5,5);
	sync();
	ASSERT_TRUE(pump([] { return codes('b').size() == 1; }));
	EXPECT_EQ(codes('B'),(std::vector<unsigned int>{ APP_BUTTON_RIGHT }));
	EXPECT_EQ(window->getMouseButton(),APP_BUTTON_RIGHT);
	window->doUpdate();
	EXPECT_EQ(window->getMouseButton(),0);
	
	// pressed, released and pressed again in one frame: still held on the
	// next, and its later release comes through (the early release used to
	// end the new press and swallow its release)
	appWindowCalls.clear();
	send_button(ButtonPress,3,2100,5,5);
	send_button(ButtonRelease,3,2110,5,5);
	send_button(ButtonPress,3,2120,5,5);
	sync();
	ASSERT_TRUE(pump([] { return codes('B').size() == 2; }));
	window->doUpdate();
	EXPECT_EQ(window->getMouseButton(),APP_BUTTON_RIGHT);
	send_button(ButtonRelease,3,2500,5,5);
	sync();
	ASSERT_TRUE(pump([] { return codes('b').size() == 2; }));
	window->doUpdate();
	EXPECT_EQ(window->getMouseButton(),0);
	
	// the other buttons by their X numbers; a release of a button not held is dropped
	struct Case {
		unsigned int x_button;
		int bit;
	};
	const Case cases[] = {
		{ 2, APP_BUTTON_MIDDLE }, { 5, APP_BUTTON_DOWN }, { 6, APP_BUTTON_AUX_0 },
		{ 7, APP_BUTTON_AUX_1 }, { 8, APP_BUTTON_AUX_2 }, { 9, APP_BUTTON_AUX_3 },
	};
	for(const Case &c : cases) {
		appWindowCalls.clear();
		send_button(ButtonPress,c.x_button,3000,7,7);
		sync();
		ASSERT_TRUE(pump([] { return codes('B').size() == 1; }));
		EXPECT_EQ(codes('B'),(std::vector<unsigned int>{ (unsigned int)c.bit })) << c.x_button;
		EXPECT_TRUE(window->getMouseButtonState(c.bit));
		window->clearMouseButtonState(c.bit);
	}
	appWindowCalls.clear();
	send_button(ButtonPress,10,4000,7,7);
	send_button(ButtonRelease,2,4001,7,7);
	send_button(ButtonPress,1,100000,7,7);
	sync();
	ASSERT_TRUE(pump([] { return codes('B').size() == 1; }));
	EXPECT_EQ(codes('B'),(std::vector<unsigned int>{ APP_BUTTON_LEFT }));
	EXPECT_TRUE(codes('b').empty());
}

TEST_F(AppWindowTest, PointerWarpGrabAndExit) {
	open();
	window->setMouse(30,40);
	EXPECT_EQ(window->getMouseX(),30);
	EXPECT_EQ(window->getMouseY(),40);
	Window r,child;
	int rx,ry,x,y;
	unsigned int mask;
	sync();
	XQueryPointer(control,win(),&r,&child,&rx,&ry,&x,&y,&mask);
	EXPECT_EQ(x,30);
	EXPECT_EQ(y,40);
	
	Window other = make_other_window();
	window->setMouseGrab(1);
	EXPECT_EQ(window->getMouseGrab(),1);
	sync();
	EXPECT_EQ(XGrabPointer(control,other,False,0,GrabModeAsync,GrabModeAsync,None,None,CurrentTime),AlreadyGrabbed);
	
	// exit ends the loop and lets the pointer go
	window->exit();
	EXPECT_EQ(window->isDone(),1);
	EXPECT_EQ(window->getMouseGrab(),0);
	sync();
	EXPECT_EQ(XGrabPointer(control,other,False,0,GrabModeAsync,GrabModeAsync,None,None,CurrentTime),GrabSuccess);
	XUngrabPointer(control,CurrentTime);
	sync();
	
	// the stored grab and cursor carry over into a new window
	window->setMouseGrab(1);
	window->setMouseShow(0);
	EXPECT_EQ(window->setVideoMode(200,200,APP_FLAG_DESTROY,0),1);
	sync();
	EXPECT_EQ(window->getMouseGrab(),1);
	EXPECT_EQ(window->getMouseShow(),0);
	EXPECT_EQ(XGrabPointer(control,other,False,0,GrabModeAsync,GrabModeAsync,None,None,CurrentTime),AlreadyGrabbed);
}

/* Mouse-look against the real pointer. The control connection moves the
 * pointer, as a hand on the mouse does (each move one motion event), at
 * chosen points of a frame: between the window's read of its events and
 * the controls' warp back to the centre, or while the control connection
 * holds the server so that the warp waits and a frame reads without its
 * event. The controls' deltas must add up to the pointer's own movement,
 * and the window must report the pointer where its events put it.
 */
class AppWindowMouseLookTest : public AppWindowTest {
	protected:
		enum Step {
			MOVE,	// the pointer to the centre plus x, y
			READ,	// the window's update: its events
			LOOK,	// the controls' update: the deltas, then the warp
			SYNC,	// both connections done
			HOLD,	// the control connection grabs the server
			FREE,	// and lets it go
			AWAY,	// the focus to another window
			BACK,	// the focus back to the window
			POS,	// the window reports the pointer where it is
		};
		struct Action {
			Step step;
			int x;
			int y;
		};
		
		void SetUp() override {
			AppWindowTest::SetUp();
			if(IsSkipped() || HasFatalFailure()) return;
			open();
			other = make_other_window();
			saved_app = engine.app;
			engine.app = window;
			controls = new ControlsApp();
			// one pixel gives a delta of 1
			controls->setMouseSensitivity(5.0f);
		}
		
		void TearDown() override {
			if(held) XUngrabServer(control);
			delete controls;
			controls = nullptr;
			if(window) engine.app = saved_app;
			AppWindowTest::TearDown();
		}
		
		void run(const Action &a) {
			int cx = window->getWidth() / 2;
			int cy = window->getHeight() / 2;
			switch(a.step) {
				case MOVE:
					XWarpPointer(control,None,win(),0,0,0,0,cx + a.x,cy + a.y);
					XSync(control,False);
					break;
				case READ: window->doUpdate(); break;
				case LOOK:
					controls->update();
					dx += controls->getMouseDX();
					dy += controls->getMouseDY();
					break;
				case SYNC: sync(); break;
				case HOLD:
					XGrabServer(control);
					XSync(control,False);
					held = true;
					break;
				case FREE:
					XUngrabServer(control);
					XSync(control,False);
					held = false;
					break;
				case AWAY:
				case BACK:
					XSetInputFocus(control,(a.step == AWAY) ? other : win(),RevertToParent,CurrentTime);
					XSync(control,False);
					break;
				case POS: {
					Window r,child;
					int rx,ry,x,y;
					unsigned int mask;
					XQueryPointer(control,win(),&r,&child,&rx,&ry,&x,&y,&mask);
					EXPECT_EQ(window->getMouseX(),x);
					EXPECT_EQ(window->getMouseY(),y);
					break;
				}
			}
		}
		
		void run(const std::vector<Action> &actions) {
			for(const Action &a : actions) run(a);
		}
		
		// two whole frames: every event read, the last warp done
		void settle() {
			run({ { SYNC, 0, 0 }, { READ, 0, 0 }, { LOOK, 0, 0 }, { SYNC, 0, 0 }, { READ, 0, 0 }, { LOOK, 0, 0 }, { SYNC, 0, 0 } });
		}
		
		ControlsApp *controls = nullptr;
		App *saved_app = nullptr;
		Window other = 0;
		bool held = false;
		float dx = 0.0f;
		float dy = 0.0f;
};

TEST_F(AppWindowMouseLookTest, DeltasAddUpToThePointersMovement) {
	struct Case {
		const char *name;
		int grab;
		int look;
		std::vector<Action> actions;
		int dx;
		int dy;
	};
	const Case cases[] = {
		{ "a move in each frame", 1, 1,
			{ { MOVE, 3, 2 }, { READ, 0, 0 }, { LOOK, 0, 0 }, { SYNC, 0, 0 }, { READ, 0, 0 }, { POS, 0, 0 }, { LOOK, 0, 0 },
			{ MOVE, -4, 1 }, { READ, 0, 0 }, { POS, 0, 0 }, { LOOK, 0, 0 } },
			-1, 3 },
		// the move and the warp's own event arrive in the same read
		{ "a move between the read and the warp", 1, 1,
			{ { READ, 0, 0 }, { MOVE, 10, -6 }, { LOOK, 0, 0 }, { SYNC, 0, 0 }, { MOVE, 0, 7 } },
			10, 1 },
		// the read under the held server sees the move but not the warp's
		// event, and the controls warp a second time before either is done
		{ "a frame reads the move but not the warp", 1, 1,
			{ { MOVE, 5, 0 }, { READ, 0, 0 }, { MOVE, 8, 0 }, { HOLD, 0, 0 }, { LOOK, 0, 0 }, { READ, 0, 0 }, { POS, 0, 0 },
			{ LOOK, 0, 0 }, { FREE, 0, 0 }, { SYNC, 0, 0 }, { MOVE, 0, 4 } },
			8, 4 },
		// a real move onto the warp's target is a step like any other
		{ "a move onto the centre before the warp", 1, 1,
			{ { MOVE, 6, 0 }, { READ, 0, 0 }, { MOVE, 0, 0 }, { LOOK, 0, 0 }, { SYNC, 0, 0 } },
			0, 0 },
		// the focus elsewhere: the view turns by where the pointer went
		{ "moves while the focus is away", 1, 1,
			{ { AWAY, 0, 0 }, { MOVE, 20, 10 }, { MOVE, 30, -5 }, { BACK, 0, 0 }, { SYNC, 0, 0 }, { READ, 0, 0 }, { LOOK, 0, 0 } },
			30, -5 },
		// no grab, no mouse-look: the window reports the events' positions
		{ "moves without the grab", 0, 0,
			{ { MOVE, 10, -6 }, { READ, 0, 0 }, { POS, 0, 0 }, { LOOK, 0, 0 }, { MOVE, -70, 50 }, { SYNC, 0, 0 },
			{ READ, 0, 0 }, { POS, 0, 0 }, { LOOK, 0, 0 } },
			0, 0 },
		{ "mouse-look without the grab", 0, 1,
			{ { MOVE, 10, -6 }, { READ, 0, 0 }, { LOOK, 0, 0 }, { MOVE, -70, 50 }, { SYNC, 0, 0 }, { READ, 0, 0 }, { POS, 0, 0 },
			{ LOOK, 0, 0 } },
			-70, 50 },
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		window->setMouseGrab(c.grab);
		controls->setMouseEnabled(c.look);
		run({ MOVE, 0, 0 });
		settle();
		dx = 0.0f;
		dy = 0.0f;
		run(c.actions);
		settle();
		EXPECT_EQ(dx,(float)c.dx);
		EXPECT_EQ(dy,(float)c.dy);
		controls->setMouseEnabled(0);
		window->setMouseGrab(0);
		if(HasFatalFailure()) return;
	}
}

/******************************************************************************\
*
* Keyboard
*
\******************************************************************************/

TEST_F(AppWindowTest, KeyTranslationAndCharacters) {
	// keys whose unmodified keysym the rules name, on keycodes of their own
	struct Case {
		KeySym sym;
		unsigned int modifiers;
		unsigned int key;			// 0: no key code, no keyPress
		unsigned int character;		// 0: no keyPressUnicode
	};
	const Case cases[] = {
		{ XK_a, 0, 'a', 'a' },
		{ XK_a, ShiftMask, 'a', 'A' },
		{ XK_A, 0, 'a', 'a' },
		{ XK_exclam, 0, '1', '!' }, { XK_quotedbl, 0, '\'', '"' }, { XK_numbersign, 0, '3', '#' },
		{ XK_dollar, 0, '4', '$' }, { XK_percent, 0, '5', '%' }, { XK_ampersand, 0, '7', '&' },
		{ XK_parenleft, 0, '9', '(' }, { XK_parenright, 0, '0', ')' }, { XK_asterisk, 0, '8', '*' },
		{ XK_plus, 0, '=', '+' }, { XK_colon, 0, ';', ':' }, { XK_greater, 0, '.', '>' },
		{ XK_question, 0, '/', '?' }, { XK_at, 0, '2', '@' }, { XK_asciicircum, 0, '6', '^' },
		{ XK_underscore, 0, '-', '_' }, { XK_braceleft, 0, '[', '{' }, { XK_bar, 0, '\\', '|' },
		{ XK_braceright, 0, ']', '}' },
		{ XK_less, 0, '<', '<' }, { XK_asciitilde, 0, '~', '~' },
		// special keys report their own code as the character, before the key
		{ XK_Escape, 0, APP_KEY_ESC, APP_KEY_ESC }, { XK_KP_Enter, 0, APP_KEY_RETURN, APP_KEY_RETURN },
		{ XK_KP_Left, 0, APP_KEY_LEFT, APP_KEY_LEFT }, { XK_F1, 0, APP_KEY_F1, APP_KEY_F1 },
		{ XK_F12, 0, APP_KEY_F12, APP_KEY_F12 }, { XK_Control_R, 0, APP_KEY_CTRL, APP_KEY_CTRL },
		{ XK_space, 0, ' ', ' ' }, { XK_KP_Delete, 0, APP_KEY_DELETE, APP_KEY_DELETE },
		// a keypad digit and other scripts: a character but no key code
		{ XK_KP_1, 0, 0, '1' },
		{ XK_KP_Decimal, 0, 0, '.' },
		{ XK_Cyrillic_a, 0, 0, 0x430 },
		{ 0x1000915, 0, 0, 0x915 },
		{ 0x101f600, 0, 0, 0x1f600 },
		{ XK_F13, 0, 0, 0 },
	};
	std::vector<KeyCode> keycodes;
	for(const Case &c : cases) keycodes.push_back(map_key(c.sym));
	open();
	
	for(size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		appWindowCalls.clear();
		send_key(KeyPress,keycodes[i],c.modifiers);
		send_key(KeyRelease,keycodes[i],c.modifiers);
		// a marker key ends the frame's events: everything before it is seen
		send_key(KeyPress,keycode(XK_z));
		sync();
		ASSERT_TRUE(pump([] { return !codes('K').empty() && codes('K').back() == 'z'; })) << describe();
		std::vector<Call> expected;
		if(c.character) expected.push_back({ 'U', c.character });
		if(c.key) expected.push_back({ 'K', c.key });
		if(c.key) expected.push_back({ 'k', c.key });
		expected.push_back({ 'U', 'z' });
		expected.push_back({ 'K', 'z' });
		EXPECT_EQ(appWindowCalls,expected) << "keysym 0x" << std::hex << c.sym << ": " << describe();
	}
}

TEST_F(AppWindowTest, ShiftedKeyAndKeypadDigitThroughXdotool) {
	if(!x_tool_exists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
	open();
	XSetInputFocus(control,win(),RevertToParent,CurrentTime);
	sync();
	ASSERT_TRUE(pump([this] { return window->getFocus() == 1; }));
	
	// the keypad types its digit with Num Lock on (which xdotool sets): a
	// character and no key code
	ASSERT_EQ(x_run({ "xdotool", "key", "KP_1" }),0);
	ASSERT_TRUE(pump([] { return !codes('U').empty() && codes('U').back() == '1'; })) << describe();
	std::vector<unsigned int> pressed = codes('K');
	EXPECT_EQ(std::find(pressed.begin(),pressed.end(),(unsigned int)APP_KEY_END),pressed.end()) << describe();
	
	// without Num Lock the same key is the END key
	appWindowCalls.clear();
	ASSERT_EQ(x_run({ "xdotool", "key", "Num_Lock" }),0);
	ASSERT_TRUE(pump([] { return codes('k').size() == 1; })) << describe();
	appWindowCalls.clear();
	send_key(KeyPress,keycode(XK_KP_End));
	sync();
	ASSERT_TRUE(pump([] { return codes('K').size() == 1; })) << describe();
	EXPECT_EQ(appWindowCalls,(std::vector<Call>{ { 'U', APP_KEY_END }, { 'K', APP_KEY_END } })) << describe();
	
	appWindowCalls.clear();
	ASSERT_EQ(x_run({ "xdotool", "key", "A" }),0);
	ASSERT_TRUE(pump([] {
		std::vector<unsigned int> keys = codes('k');
		return std::find(keys.begin(),keys.end(),(unsigned int)'a') != keys.end();
	})) << describe();
	std::vector<unsigned int> characters = codes('U');
	EXPECT_NE(std::find(characters.begin(),characters.end(),(unsigned int)'A'),characters.end()) << describe();
	std::vector<unsigned int> keys = codes('K');
	EXPECT_NE(std::find(keys.begin(),keys.end(),(unsigned int)APP_KEY_SHIFT),keys.end()) << describe();
	EXPECT_NE(std::find(keys.begin(),keys.end(),(unsigned int)'a'),keys.end()) << describe();
}

TEST_F(AppWindowTest, AutoRepeatKeepsTheKeyHeld) {
	open();
	KeyCode a = keycode(XK_a);
	send_key(KeyPress,a);
	sync();
	ASSERT_TRUE(pump([this] { return window->getKeyState('a') == 1; }));
	
	// repeats: a release and a press within one frame
	appWindowCalls.clear();
	for(int i = 0; i < 3; i++) {
		send_key(KeyRelease,a);
		send_key(KeyPress,a);
	}
	sync();
	ASSERT_TRUE(pump([] { return codes('K').size() == 3; }));
	EXPECT_EQ(codes('k').size(),3u);
	EXPECT_EQ(window->getKeyState('a'),1);
	window->doUpdate();
	EXPECT_EQ(window->getKeyState('a'),1);
	
	// the last release is seen in its frame and clears the state in the next
	send_key(KeyRelease,a);
	sync();
	ASSERT_TRUE(pump([] { return codes('k').size() == 4; }));
	EXPECT_EQ(window->getKeyState('a'),1);
	window->doUpdate();
	EXPECT_EQ(window->getKeyState('a'),0);
	
	EXPECT_EQ(window->clearKeyState('a'),0);
	send_key(KeyPress,a);
	sync();
	ASSERT_TRUE(pump([this] { return window->getKeyState('a') == 1; }));
	EXPECT_EQ(window->clearKeyState('a'),1);
	EXPECT_EQ(window->getKeyState('a'),0);
}

TEST_F(AppWindowTest, SixtyFifthReleaseInAFrameClearsAtOnce) {
	open();
	KeyCode b = keycode(XK_b);
	KeyCode c = keycode(XK_c);
	send_key(KeyPress,c);
	sync();
	ASSERT_TRUE(pump([this] { return window->getKeyState('c') == 1; }));
	
	appWindowCalls.clear();
	for(int i = 0; i < 64; i++) send_key(KeyRelease,b);
	send_key(KeyRelease,c);
	sync();
	ASSERT_TRUE(pump([] { return codes('k').size() == 65; }));
	EXPECT_EQ(window->getKeyState('c'),0);
}

TEST_F(AppWindowTest, LosingFocusReleasesHeldKeys) {
	if(!x_tool_exists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
	open();
	std::string id = std::to_string(win());
	Window other = make_other_window();
	
	ASSERT_EQ(x_run({ "xdotool", "windowfocus", "--sync", id }),0);
	ASSERT_TRUE(pump([this] { return window->getFocus() == 1; }));
	ASSERT_EQ(x_run({ "xdotool", "keydown", "a", "keydown", "Shift_L" }),0);
	ASSERT_TRUE(pump([this] { return window->getKeyState('a') && window->getKeyState(APP_KEY_SHIFT); })) << describe();
	
	appWindowCalls.clear();
	ASSERT_EQ(x_run({ "xdotool", "windowfocus", "--sync", std::to_string(other) }),0);
	ASSERT_TRUE(pump([this] { return window->getFocus() == 0; }));
	// ascending order of the codes
	EXPECT_EQ(codes('k'),(std::vector<unsigned int>{ 'a', APP_KEY_SHIFT })) << describe();
	EXPECT_EQ(window->getKeyState('a'),0);
	EXPECT_EQ(window->getKeyState(APP_KEY_SHIFT),0);
	x_run({ "xdotool", "keyup", "Shift_L", "keyup", "a" });
	
	// regaining the focus clears what was held meanwhile, without calls
	send_key(KeyPress,keycode(XK_d));
	sync();
	ASSERT_TRUE(pump([this] { return window->getKeyState('d') == 1; }));
	appWindowCalls.clear();
	ASSERT_EQ(x_run({ "xdotool", "windowfocus", "--sync", id }),0);
	ASSERT_TRUE(pump([this] { return window->getFocus() == 1; }));
	EXPECT_EQ(window->getKeyState('d'),0);
	EXPECT_TRUE(codes('k').empty()) << describe();
}

TEST_F(AppWindowTest, LosingFocusReleasesHeldButtons) {
	open();
	Window other = make_other_window();
	XSetInputFocus(control,win(),RevertToParent,CurrentTime);
	sync();
	ASSERT_TRUE(pump([this] { return window->getFocus() == 1; }));
	
	// held: left, middle and a wheel step of this frame; the right button
	// was pressed and released already
	send_button(ButtonPress,1,1000,5,5);
	send_button(ButtonPress,2,1010,5,5);
	send_button(ButtonPress,3,1020,5,5);
	send_button(ButtonRelease,3,1030,5,5);
	send_button(ButtonPress,4,1040,5,5);
	sync();
	ASSERT_TRUE(pump([] { return codes('B').size() == 4; })) << describe();
	appWindowCalls.clear();
	XSetInputFocus(control,other,RevertToParent,CurrentTime);
	sync();
	ASSERT_TRUE(pump([this] { return window->getFocus() == 0; }));
	EXPECT_EQ(codes('b'),(std::vector<unsigned int>{ APP_BUTTON_LEFT, APP_BUTTON_MIDDLE, APP_BUTTON_UP })) << describe();
	EXPECT_EQ(window->getMouseButton(),0);
	
	// their own releases come later, there or back in the window: nothing
	// is released twice, and the next click is whole
	appWindowCalls.clear();
	window->doSwap();
	send_button(ButtonRelease,1,1100,5,5);
	send_button(ButtonRelease,2,1110,5,5);
	send_button(ButtonPress,1,5000,5,5);
	send_button(ButtonRelease,1,5010,5,5);
	sync();
	ASSERT_TRUE(pump([] { return codes('b').size() >= 1; })) << describe();
	EXPECT_EQ(appWindowCalls,(std::vector<Call>{ { 'B', APP_BUTTON_LEFT }, { 'b', APP_BUTTON_LEFT } })) << describe();
	
	// a click that brings the focus: pressed before the focus comes, its
	// release after it still ends the press
	appWindowCalls.clear();
	send_button(ButtonPress,1,9000,5,5);
	sync();
	ASSERT_TRUE(pump([] { return codes('B').size() == 1; })) << describe();
	XSetInputFocus(control,win(),RevertToParent,CurrentTime);
	sync();
	ASSERT_TRUE(pump([this] { return window->getFocus() == 1; }));
	EXPECT_EQ(window->getMouseButton(),APP_BUTTON_LEFT);
	send_button(ButtonRelease,1,9100,5,5);
	sync();
	ASSERT_TRUE(pump([] { return codes('b').size() == 1; })) << describe();
	EXPECT_EQ(codes('b'),(std::vector<unsigned int>{ APP_BUTTON_LEFT })) << describe();
	window->doUpdate();
	EXPECT_EQ(window->getMouseButton(),0);
}

TEST_F(AppWindowTest, ModeChangeReleasesHeldButtons) {
	open();
	send_button(ButtonPress,1,1000,5,5);
	send_button(ButtonPress,3,1010,5,5);
	sync();
	ASSERT_TRUE(pump([] { return codes('B').size() == 2; })) << describe();
	appWindowCalls.clear();
	ASSERT_EQ(window->setVideoMode(400,300,APP_FLAG_DESTROY,0),1);
	EXPECT_EQ(codes('b'),(std::vector<unsigned int>{ APP_BUTTON_LEFT, APP_BUTTON_RIGHT })) << describe();
	EXPECT_EQ(window->getMouseButton(),0);
	// their releases in the new window are of buttons no longer held
	sync();
	send_button(ButtonRelease,1,1100,5,5);
	send_button(ButtonRelease,3,1110,5,5);
	send_button(ButtonPress,2,1200,5,5);
	sync();
	ASSERT_TRUE(pump([] { return codes('B').size() == 1; })) << describe();
	EXPECT_EQ(codes('b').size(),2u) << describe();
}

/* The keypad's decimal key under Num Lock types what the layout gives it:
 * a point, a comma or the layout's own separator, and the digits of some
 * layouts are their own script's. They have no key code, as the keypad's
 * digits; without Num Lock the keys delete and move.
 */
TEST_F(AppWindowTest, KeypadTypesTheLayoutsCharactersUnderNumLock) {
	if(!x_tool_exists("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
	struct Case {
		std::vector<std::string> layout;
		KeySym key;					// the key's keysym without Num Lock
		unsigned int without;		// its key code without Num Lock
		unsigned int with;			// the character with it
	};
	const Case cases[] = {
		{ { "us" }, XK_KP_Delete, APP_KEY_DELETE, '.' },
		{ { "de" }, XK_KP_Delete, APP_KEY_DELETE, ',' },
		{ { "ru" }, XK_KP_Delete, APP_KEY_DELETE, ',' },
		{ { "us", "-option", "kpdl:dotoss" }, XK_KP_Delete, APP_KEY_DELETE, '.' },
		{ { "us", "-option", "kpdl:commaoss" }, XK_KP_Delete, APP_KEY_DELETE, ',' },
		{ { "us", "-option", "kpdl:momayyezoss" }, XK_KP_Delete, APP_KEY_DELETE, 0x66b },
		{ { "ir", "-variant", "pes_keypad" }, XK_KP_End, APP_KEY_END, 0x6f1 },
	};
	for(const Case &c : cases) {
		std::string name = c.layout[0] + (c.layout.size() > 2 ? " " + c.layout[2] : std::string());
		ASSERT_TRUE(set_layout(c.layout)) << name;
		KeyCode code = keycode(c.key);
		unsigned int num_lock = XkbKeysymToModifiers(control,XK_Num_Lock);
		ASSERT_NE(code,0) << name;
		ASSERT_NE(num_lock,0u) << name;
		open();
		
		appWindowCalls.clear();
		send_key(KeyPress,code,num_lock);
		send_key(KeyRelease,code,num_lock);
		send_key(KeyPress,code);
		send_key(KeyRelease,code);
		sync();
		ASSERT_TRUE(pump([] { return codes('k').size() == 1; })) << name << ": " << describe();
		EXPECT_EQ(appWindowCalls,(std::vector<Call>{ { 'U', c.with }, { 'U', c.without }, { 'K', c.without }, { 'k', c.without } }))
			<< name << ": " << describe();
		close_window();
	}
}

/* Dead keys and compose sequences compose through the input method, with
 * the table of the user's character type; the keys keep their key codes.
 * Each sequence ends with a plain x, which types itself.
 */
TEST_F(AppWindowTest, DeadKeysAndComposeSequencesCompose) {
	if(!x_tool_exists("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
	struct Case {
		std::vector<std::string> layout;
		const char *ctype;
		const char *modifiers;				// XMODIFIERS
		std::vector<KeySym> keys;
		std::vector<unsigned int> typed;
		std::vector<unsigned int> pressed;	// key codes
	};
	const Case cases[] = {
		{ { "de" }, "C.UTF-8", nullptr, { XK_dead_circumflex, XK_e }, { 0xea }, { 'e' } },
		{ { "de" }, "C.UTF-8", nullptr, { XK_dead_acute, XK_e }, { 0xe9 }, { 'e' } },
		{ { "de" }, "C.UTF-8", nullptr, { XK_dead_circumflex, XK_space }, { '^' }, { ' ' } },
		{ { "fr" }, "C.UTF-8", nullptr, { XK_dead_diaeresis, XK_o }, { 0xf6 }, { 'o' } },
		// the dead circumflex is shifted 6 here: the key's code is 6's
		{ { "us", "-variant", "intl" }, "C.UTF-8", nullptr, { XK_dead_circumflex, XK_e }, { 0xea }, { '6', 'e' } },
		{ { "us", "-variant", "intl" }, "C.UTF-8", nullptr, { XK_dead_acute, XK_c }, { 0x107 }, { 'c' } },
		{ { "us", "-option", "compose:ralt" }, "C.UTF-8", nullptr, { XK_Multi_key, XK_o, XK_c }, { 0xa9 }, { 'o', 'c' } },
		{ { "us", "-option", "compose:ralt" }, "C.UTF-8", nullptr, { XK_Multi_key, XK_equal, XK_e }, { 0x20ac }, { '=', 'e' } },
		// an input method server that is not there: the library composes
		{ { "de" }, "C.UTF-8", "@im=absent", { XK_dead_circumflex, XK_e }, { 0xea }, { 'e' } },
		// the C locale's table is Latin-1's
		{ { "de" }, "C", nullptr, { XK_dead_circumflex, XK_e }, { 0xea }, { 'e' } },
	};
	for(const Case &c : cases) {
		std::string name = c.layout.back() + " " + c.ctype + " " + XKeysymToString(c.keys[0]);
		ASSERT_TRUE(set_layout(c.layout)) << name;
		use_ctype(c.ctype,c.modifiers);
		open();
		// the process keeps its own locale
		EXPECT_STREQ(setlocale(LC_CTYPE,nullptr),"C") << name;
		
		appWindowCalls.clear();
		std::vector<KeySym> keys = c.keys;
		keys.push_back(XK_x);
		for(KeySym sym : keys) {
			KeyCode code = 0;
			unsigned int modifiers = 0;
			ASSERT_TRUE(find_key(sym,code,modifiers)) << name << ": " << XKeysymToString(sym);
			send_key(KeyPress,code,modifiers);
			send_key(KeyRelease,code,modifiers);
		}
		sync();
		ASSERT_TRUE(pump([] { return !codes('k').empty() && codes('k').back() == 'x'; })) << name << ": " << describe();
		std::vector<unsigned int> typed = c.typed;
		typed.push_back('x');
		std::vector<unsigned int> pressed = c.pressed;
		pressed.push_back('x');
		EXPECT_EQ(codes('U'),typed) << name << ": " << describe();
		EXPECT_EQ(codes('K'),pressed) << name << ": " << describe();
		EXPECT_EQ(codes('k'),pressed) << name << ": " << describe();
		close_window();
	}
}

/* A compose sequence can type a text of many characters, longer than a
 * first look at it holds: every character arrives, in order.
 */
TEST_F(AppWindowTest, ComposedTextArrivesWhole) {
	if(!x_tool_exists("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
	std::string long_text;
	for(int i = 0; i < 100; i++) long_text += "\xd0\xb6";
	std::string path = testing::TempDir() + "app_window_compose_" + std::to_string(getpid());
	FILE *file = fopen(path.c_str(),"w");
	ASSERT_NE(file,nullptr);
	fprintf(file,"include \"%%L\"\n<Multi_key> <a> <b> : \"\xce\xb1\xce\xb2\xce\xb3\"\n<Multi_key> <l> <l> : \"%s\"\n",long_text.c_str());
	ASSERT_EQ(fclose(file),0);
	set_environment("XCOMPOSEFILE",path.c_str());
	use_ctype("C.UTF-8");
	ASSERT_TRUE(set_layout({ "us", "-option", "compose:ralt" }));
	open();
	unlink(path.c_str());
	
	for(KeySym sym : { XK_Multi_key, XK_a, XK_b, XK_Multi_key, XK_l, XK_l, XK_x }) {
		KeyCode code = 0;
		unsigned int modifiers = 0;
		ASSERT_TRUE(find_key(sym,code,modifiers)) << XKeysymToString(sym);
		send_key(KeyPress,code,modifiers);
		send_key(KeyRelease,code,modifiers);
	}
	sync();
	ASSERT_TRUE(pump([] { return !codes('k').empty() && codes('k').back() == 'x'; })) << describe();
	std::vector<unsigned int> expected = { 0x3b1, 0x3b2, 0x3b3 };
	expected.insert(expected.end(),100,0x436);
	expected.push_back('x');
	EXPECT_EQ(codes('U'),expected) << describe();
}

TEST_F(AppWindowTest, DeadKeyThroughXdotool) {
	if(!x_tool_exists("xdotool")) GTEST_SKIP() << "xdotool is not installed";
	if(!x_tool_exists("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
	ASSERT_TRUE(set_layout({ "de" }));
	use_ctype("C.UTF-8");
	open();
	XSetInputFocus(control,win(),RevertToParent,CurrentTime);
	sync();
	ASSERT_TRUE(pump([this] { return window->getFocus() == 1; }));
	ASSERT_EQ(x_run({ "xdotool", "key", "dead_circumflex", "e", "dead_acute", "a", "x" }),0);
	ASSERT_TRUE(pump([] { return !codes('U').empty() && codes('U').back() == 'x'; })) << describe();
	EXPECT_EQ(codes('U'),(std::vector<unsigned int>{ 0xea, 0xe1, 'x' })) << describe();
}

/******************************************************************************\
*
* Frame loop
*
\******************************************************************************/

TEST_F(AppWindowTest, CloseButtonEndsTheLoop) {
	HookedWindow *hooked = new HookedWindow();
	open(320,240,APP_FLAG_DESTROY,hooked);
	send_delete();
	// the loop runs frames until the message arrives
	window->main();
	EXPECT_EQ(window->isDone(),1);
	EXPECT_GE(updates,1);
	EXPECT_EQ(hooked->rendered,updates);
	EXPECT_EQ(hooked->swapped,updates);
}

TEST_F(AppWindowTest, HiddenUnfocusedWindowStopsWaitingWhenAskedToClose) {
	open();
	// the focus comes and goes to another window
	Window other = make_other_window();
	XSetInputFocus(control,win(),RevertToParent,CurrentTime);
	sync();
	ASSERT_TRUE(pump([this] { return window->getFocus() == 1; }));
	XSetInputFocus(control,other,RevertToParent,CurrentTime);
	sync();
	ASSERT_TRUE(pump([this] { return window->getFocus() == 0; }));
	updates = 0;
	// no update flag and no focus: the update sleeps until an event comes
	window->setUpdate(0);
	send_delete();
	window->doUpdate();
	EXPECT_EQ(window->isDone(),1);
	EXPECT_EQ(updates,1);
}

/* A bare X server has no window manager to give a new window the focus: a
 * window that never had it runs its frames without the update flag, where
 * it used to sleep in the first update until an event came. The event here
 * comes late from another thread, so a sleeping update returns with it.
 */
TEST_F(AppWindowTest, NeverFocusedWindowRunsItsFrames) {
	open();
	window->setUpdate(0);
	sync();
	ASSERT_EQ(window->getFocus(),0);
	std::string display = server.display;
	Window target = win();
	std::thread late([display,target] {
		std::this_thread::sleep_for(std::chrono::milliseconds(1500));
		Display *d = XOpenDisplay(display.c_str());
		if(d == nullptr) return;
		XEvent e;
		memset(&e,0,sizeof(e));
		e.xclient.type = ClientMessage;
		e.xclient.window = target;
		e.xclient.message_type = XInternAtom(d,"WM_PROTOCOLS",False);
		e.xclient.format = 32;
		e.xclient.data.l[0] = XInternAtom(d,"WM_DELETE_WINDOW",False);
		XSendEvent(d,target,False,NoEventMask,&e);
		XSync(d,False);
		XCloseDisplay(d);
	});
	for(int i = 0; i < 3; i++) window->doUpdate();
	EXPECT_EQ(updates,3);
	EXPECT_EQ(window->isDone(),0) << "the update waited for the close message";
	late.join();
	ASSERT_TRUE(pump([this] { return window->isDone() == 1; }));
}

TEST_F(AppWindowTest, MinimizedWindowSkipsFramesAndTiming) {
	HookedWindow *hooked = new HookedWindow();
	open(320,240,APP_FLAG_DESTROY,hooked);
	EXPECT_TRUE(window->isFps());
	
	XUnmapWindow(control,win());
	sync();
	ASSERT_TRUE(pump([this] { return window->isFps() == 0; }));
	window->doRender();
	EXPECT_EQ(hooked->rendered,1);
	window->setUpdate(0);
	window->doRender();
	EXPECT_EQ(hooked->rendered,1);
	window->setUpdate(1);
	
	XMapWindow(control,win());
	sync();
	ASSERT_TRUE(pump([this] { return window->isFps() == 1; }));
	window->setUpdate(0);
	window->doRender();
	EXPECT_EQ(hooked->rendered,2);
}

TEST_F(AppWindowTest, ResizeFollowsConfigureEvents) {
	HookedWindow *hooked = new HookedWindow();
	open(320,240,APP_FLAG_DESTROY | APP_FLAG_RESIZABLE,hooked);
	XResizeWindow(control,win(),500,400);
	sync();
	ASSERT_TRUE(pump([this] { return window->getWidth() == 500; }));
	EXPECT_EQ(window->getHeight(),400);
	EXPECT_EQ(hooked->resized,1);
	window->doUpdate();
	EXPECT_EQ(hooked->resized,1);
	
	// restoring tells the back end first
	EXPECT_EQ(window->restoreVideoMode(),1);
	EXPECT_EQ(hooked->destroyed,1);
	EXPECT_EQ(window->restoreVideoMode(),1);
	EXPECT_EQ(hooked->destroyed,1);
}

/******************************************************************************\
*
* Clipboard
*
\******************************************************************************/

TEST_F(AppWindowTest, ClipboardWithoutWindowIsEmpty) {
	window = new AppWindow();
	window->setClipboard("lost");
	EXPECT_STREQ(window->getClipboard(),"");
}

TEST_F(AppWindowTest, OwnTextIsSelectionAndCutBuffer) {
	open();
	window->setClipboard("own text");
	sync();
	EXPECT_EQ(XGetSelectionOwner(control,XA_PRIMARY),win());
	EXPECT_EQ(property_text(root,XA_CUT_BUFFER0),"own text");
	EXPECT_STREQ(window->getClipboard(),"own text");
	window->setClipboard("");
	EXPECT_STREQ(window->getClipboard(),"");
}

TEST_F(AppWindowTest, OtherClientsReadTheSelection) {
	if(!x_tool_exists("xclip")) GTEST_SKIP() << "xclip is not installed";
	open();
	window->setClipboard("engine text");
	// each target the window serves; the reader waits while the frames run
	for(const char *target : { "UTF8_STRING", "STRING" }) {
		XTool reader;
		ASSERT_TRUE(reader.start({ "xclip", "-o", "-selection", "primary", "-t", target }));
		ASSERT_TRUE(pump([&reader] { return reader.poll_exit(); },10000)) << target;
		EXPECT_EQ(reader.exit_code,0) << target;
		EXPECT_EQ(reader.output,"engine text") << target;
	}
	// other targets are refused
	XTool reader;
	ASSERT_TRUE(reader.start({ "xclip", "-o", "-selection", "primary", "-t", "image/png" }));
	ASSERT_TRUE(pump([&reader] { return reader.poll_exit(); },10000));
	EXPECT_EQ(reader.output,"");
}

TEST_F(AppWindowTest, SelectionOfAnotherClientIsReadBack) {
	if(!x_tool_exists("xclip")) GTEST_SKIP() << "xclip is not installed";
	open();
	XTool owner;
	ASSERT_TRUE(owner.start({ "xclip", "-i", "-selection", "primary", "-quiet" },"from xclip \xd0\xb0"));
	long long deadline = x_now_ms() + 10000;
	while(XGetSelectionOwner(control,XA_PRIMARY) == None && x_now_ms() < deadline) usleep(5000);
	ASSERT_NE(XGetSelectionOwner(control,XA_PRIMARY),(Window)None);
	EXPECT_STREQ(window->getClipboard(),"from xclip \xd0\xb0");
	// again: the property of the last answer does not get in the way
	EXPECT_STREQ(window->getClipboard(),"from xclip \xd0\xb0");
	owner.stop();
}

/* Long selections arrive whole both ways: 3,000 two-byte characters, and
 * texts that go in pieces, the one xclip sends above its own piece size
 * and the one the window sends to a reader. They used to be cut at 4,095
 * bytes inside a character, and a text in pieces brought nothing.
 */
TEST_F(AppWindowTest, LongSelectionsArriveWholeBothWays) {
	if(!x_tool_exists("xclip")) GTEST_SKIP() << "xclip is not installed";
	open();
	std::string umlauts;
	for(int i = 0; i < 3000; i++) umlauts += "\xc3\xbc";
	std::string lines;
	for(int i = 0; lines.size() < 1200 * 1024; i++) lines += "line " + std::to_string(i) + " \xc3\xbc of a long paste\n";
	for(const std::string *text : { &umlauts, &lines }) {
		XTool owner;
		ASSERT_TRUE(owner.start({ "xclip", "-i", "-selection", "primary", "-quiet" },*text));
		long long deadline = x_now_ms() + 10000;
		while(XGetSelectionOwner(control,XA_PRIMARY) == None && x_now_ms() < deadline) usleep(5000);
		ASSERT_NE(XGetSelectionOwner(control,XA_PRIMARY),(Window)None);
		std::string got = window->getClipboard();
		EXPECT_EQ(got.size(),text->size());
		EXPECT_TRUE(got == *text);
		owner.stop();
		XSetSelectionOwner(control,XA_PRIMARY,None,CurrentTime);
		sync();
	}
	// the window's own long text, read by another program while the frames run
	std::string sent = lines.substr(0,300 * 1024) + umlauts;
	window->setClipboard(sent.c_str());
	XTool reader;
	ASSERT_TRUE(reader.start({ "xclip", "-o", "-selection", "primary" }));
	ASSERT_TRUE(pump([&reader] { return reader.poll_exit(); },20000));
	EXPECT_EQ(reader.exit_code,0);
	EXPECT_EQ(reader.output.size(),sent.size());
	EXPECT_TRUE(reader.output == sent);
}

TEST_F(AppWindowTest, WithoutOwnerTheCutBufferIsRead) {
	open();
	ASSERT_EQ(XGetSelectionOwner(control,XA_PRIMARY),(Window)None);
	XStoreBytes(control,"cut text",8);
	sync();
	EXPECT_STREQ(window->getClipboard(),"cut text");
	
	// a long text comes back whole (it used to be cut to 4095 bytes)
	std::string long_text(5000,'x');
	long_text[4999] = 'y';
	XStoreBytes(control,long_text.data(),(int)long_text.size());
	sync();
	EXPECT_EQ(std::string(window->getClipboard()),long_text);
	
	XDeleteProperty(control,root,XA_CUT_BUFFER0);
	sync();
	EXPECT_STREQ(window->getClipboard(),"");
}

TEST_F(AppWindowTest, SilentOwnerGivesEmptyTextInBoundedTime) {
	open();
	// the control connection owns the selection and never answers
	Window silent = make_other_window();
	XSetSelectionOwner(control,XA_PRIMARY,silent,CurrentTime);
	sync();
	ASSERT_EQ(XGetSelectionOwner(control,XA_PRIMARY),silent);
	
	// input that arrives meanwhile is still handled
	send_key(KeyPress,keycode(XK_q));
	sync();
	long long start = x_now_ms();
	EXPECT_STREQ(window->getClipboard(),"");
	long long spent = x_now_ms() - start;
	EXPECT_LT(spent,10000);
	EXPECT_EQ(codes('K'),(std::vector<unsigned int>{ 'q' })) << describe();
	EXPECT_EQ(window->getKeyState('q'),1);
	
	// more than 32 other events end the wait at once
	for(int i = 0; i < 40; i++) send_key(KeyPress,keycode(XK_w));
	sync();
	while(XPending(window->getDisplay()) < 40) {
		struct pollfd p = { ConnectionNumber(window->getDisplay()), POLLIN, 0 };
		poll(&p,1,20);
	}
	EXPECT_STREQ(window->getClipboard(),"");
	EXPECT_EQ(codes('K').size(),33u);
}

TEST_F(AppWindowTest, SlowOwnerIsWaitedFor) {
	open();
	// an owner on its own connection that answers a second and a half late,
	// as a client descheduled on a busy machine does
	Display *other = XOpenDisplay(server.display.c_str());
	ASSERT_NE(other,nullptr);
	Window owner = XCreateSimpleWindow(other,DefaultRootWindow(other),0,0,10,10,0,0,0);
	XSetSelectionOwner(other,XA_PRIMARY,owner,CurrentTime);
	XSync(other,False);
	ASSERT_EQ(XGetSelectionOwner(control,XA_PRIMARY),owner);
	std::thread answer([other] {
		XEvent event;
		do XNextEvent(other,&event); while(event.type != SelectionRequest);
		std::this_thread::sleep_for(std::chrono::milliseconds(1500));
		const XSelectionRequestEvent &request = event.xselectionrequest;
		const char text[] = "late text";
		XChangeProperty(other,request.requestor,request.property,request.target,8,PropModeReplace,(const unsigned char*)text,(int)strlen(text));
		XEvent notify;
		memset(&notify,0,sizeof(notify));
		notify.xselection.type = SelectionNotify;
		notify.xselection.requestor = request.requestor;
		notify.xselection.selection = request.selection;
		notify.xselection.target = request.target;
		notify.xselection.property = request.property;
		notify.xselection.time = request.time;
		XSendEvent(other,request.requestor,False,NoEventMask,&notify);
		XSync(other,False);
	});
	EXPECT_STREQ(window->getClipboard(),"late text");
	answer.join();
	XCloseDisplay(other);
}

}

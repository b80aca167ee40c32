/* App: frame timing, names, the engine's functions, clipboard and dialogs.
 */

#include <stdio.h>
#include <string.h>

#include "base/Timer.h"
#include "engine/App.h"

/*
 */
struct App::AppState {
	App *app;
	int started;				// 0 until the first updateFps or stopFps
	int stop_count;				// depth of stopFps; timing runs while 0
	long long last_time;		// microseconds of the last measured frame
	long long stopped_span;		// from the last frame to the outermost stopFps
	float fps;
	float ifps;
	float ftime;
	char *clipboard;
	int clipboard_capacity;
	void (*update_func)();
	void (*render_func)();
	void (*swap_func)();
	void (*button_press_func)(int);
	void (*button_release_func)(int);
	void (*key_press_func)(unsigned int);
	void (*key_release_func)(unsigned int);
	void (*key_press_unicode_func)(unsigned int);
};

static App *app_current;

/*
 */
App::App() {
	// value-initialised: every field zero
	state = new AppState();
	state->app = this;
	state->fps = 60.0f;
	state->ifps = 1.0f / 60.0f;
	state->ftime = 1.0f / 60.0f;
	app_current = this;
}

App::~App() {
	delete [] state->clipboard;
	delete state;
	// each App keeps its own record: a second one never frees the first one's
	if(app_current == this) app_current = nullptr;
}

App *App::get() {
	return app_current;
}

/******************************************************************************\
*
* Video mode
*
\******************************************************************************/

/*
 */
int App::getMultisample() {
	int flags = getFlags();
	if(flags & APP_FLAG_MULTISAMPLE_2) return 2;
	if(flags & APP_FLAG_MULTISAMPLE_4) return 4;
	if(flags & APP_FLAG_MULTISAMPLE_8) return 8;
	return 0;
}

const char *App::getVideoModeName() {
	static char name[128];
	int flags = getFlags();
	int samples = getMultisample();
	int length = 0;
	if((flags & APP_FLAG_MULTISAMPLE) && samples) length = snprintf(name,sizeof(name),"%dx%d %dxAA",getWidth(),getHeight(),samples);
	else length = snprintf(name,sizeof(name),"%dx%d",getWidth(),getHeight());
	if(length < 0 || length >= (int)sizeof(name)) length = 0;
	snprintf(name + length,sizeof(name) - length,"%s",(flags & APP_FLAG_FULLSCREEN) ? " fullscreen" : " windowed");
	return name;
}

/******************************************************************************\
*
* Names
*
\******************************************************************************/

/*
 */
const char *App::getKeyName(int key) {
	static const char *const names[] = {
		"ESC", "TAB", "BACKSPACE", "RETURN", "DELETE", "INSERT", "HOME", "END",
		"PGUP", "PGDOWN", "LEFT", "RIGHT", "UP", "DOWN", "SHIFT", "CONTROL",
		"ALT", "SCROLL", "CAPS", "NUM", "F1", "F2", "F3", "F4",
		"F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
	};
	static_assert(sizeof(names) / sizeof(names[0]) == APP_NUM_KEYS - APP_KEY_ESC,"one name per special key");
	if(key == ' ') return "SPACE";
	if(key >= APP_KEY_ESC && key < APP_NUM_KEYS) return names[key - APP_KEY_ESC];
	static char name[2];
	name[0] = (char)key;
	name[1] = '\0';
	return name;
}

const char *App::getMouseButtonName(int button) {
	switch(button) {
		case APP_BUTTON_LEFT: return "LEFT";
		case APP_BUTTON_MIDDLE: return "MIDDLE";
		case APP_BUTTON_RIGHT: return "RIGHT";
		case APP_BUTTON_UP: return "WHEEL UP";
		case APP_BUTTON_DOWN: return "WHEEL DOWN";
		case APP_BUTTON_DCLICK: return "DOUBLE CLICK";
		case APP_BUTTON_AUX_0: return "AUX 0";
		case APP_BUTTON_AUX_1: return "AUX 1";
		case APP_BUTTON_AUX_2: return "AUX 2";
		case APP_BUTTON_AUX_3: return "AUX 3";
	}
	return "Unknown";
}

/******************************************************************************\
*
* Frame timing
*
\******************************************************************************/

/*
 */
int App::isFps() {
	return (state->stop_count == 0);
}

void App::stopFps() {
	long long now = Timer::getTime();
	if(state->started == 0) {
		state->started = 1;
		state->last_time = now;
	}
	if(state->stop_count++ == 0) state->stopped_span = now - state->last_time;
}

void App::startFps() {
	// an unpaired start is ignored: it must not leave timing stopped
	if(state->stop_count == 0) return;
	if(--state->stop_count == 0) state->last_time = Timer::getTime() - state->stopped_span;
}

void App::updateFps() {
	long long now = Timer::getTime();
	if(state->started == 0) {
		state->started = 1;
		state->last_time = now;
	}
	if(state->stop_count != 0) return;
	long long dt = now - state->last_time;
	state->last_time = now;
	state->ftime = (float)(dt * 0.000001);
	state->ifps = state->ftime * 0.1f + state->ifps * 0.9f;
	state->fps = 1.0f / state->ifps;
}

float App::getFps() {
	return state->fps;
}

float App::getIFps() {
	return state->ifps;
}

float App::getFTime() {
	return state->ftime;
}

/******************************************************************************\
*
* Clipboard and dialogs
*
\******************************************************************************/

/*
 */
void App::setClipboard(const char *text) {
	if(text == nullptr) text = "";
	int size = (int)strlen(text) + 1;
	if(state->clipboard_capacity < size) {
		delete [] state->clipboard;
		state->clipboard = new char[size];
		state->clipboard_capacity = size;
	}
	memcpy(state->clipboard,text,size);
}

const char *App::getClipboard() {
	return (state->clipboard) ? state->clipboard : "";
}

int App::dialogMessage(const char *title,const char *text) {
	fprintf(stderr,"\n%s\n%s\n",title ? title : "",text ? text : "");
	fflush(stderr);
	return 0;
}

int App::dialogFile(const char *title,char *name,int size) {
	fprintf(stderr,"\n%s\n%s\n",title ? title : "",name ? name : "");
	fflush(stderr);
	return 0;
}

/******************************************************************************\
*
* Engine functions
*
\******************************************************************************/

/*
 */
void App::update() {
	if(state->update_func) state->update_func();
}

void App::render() {
	if(state->render_func) state->render_func();
}

void App::swap() {
	if(state->swap_func) state->swap_func();
}

void App::buttonPress(int button) {
	if(state->button_press_func) state->button_press_func(button);
}

void App::buttonRelease(int button) {
	if(state->button_release_func) state->button_release_func(button);
}

void App::keyPress(unsigned int key) {
	if(state->key_press_func) state->key_press_func(key);
}

void App::keyRelease(unsigned int key) {
	if(state->key_release_func) state->key_release_func(key);
}

void App::keyPressUnicode(unsigned int key) {
	if(state->key_press_unicode_func) state->key_press_unicode_func(key);
}

/*
 */
int App::takeMouseMotion(int &dx,int &dy) {
	dx = 0;
	dy = 0;
	return 0;
}

/*
 */
void App::setUpdateFunc(void (*func)()) {
	state->update_func = func;
}

void App::setRenderFunc(void (*func)()) {
	state->render_func = func;
}

void App::setSwapFunc(void (*func)()) {
	state->swap_func = func;
}

void App::setButtonPressFunc(void (*func)(int)) {
	state->button_press_func = func;
}

void App::setButtonReleaseFunc(void (*func)(int)) {
	state->button_release_func = func;
}

void App::setKeyPressFunc(void (*func)(unsigned int)) {
	state->key_press_func = func;
}

void App::setKeyReleaseFunc(void (*func)(unsigned int)) {
	state->key_release_func = func;
}

void App::setKeyPressUnicodeFunc(void (*func)(unsigned int)) {
	state->key_press_unicode_func = func;
}

/* NULLAppWindow: remembered state and the frame loop.
 */

#include "base/Log.h"
#include "render/null/NULLAppWindow.h"
#include "render/null/NULLExt.h"

/*
 */
NULLAppWindow::NULLAppWindow()
	: width(0), height(0), flags(0), update_switch(0),
	mouse_x(0), mouse_y(0), mouse_grab(0), mouse_show(0), done(0) {
	NULLExt::init();
}

NULLAppWindow::~NULLAppWindow() {
	NULLExt::shutdown();
}

const char *NULLAppWindow::getName() {
	return "null";
}

/******************************************************************************\
*
* Video mode
*
\******************************************************************************/

/*
 */
int NULLAppWindow::setVideoMode(int w,int h,int f,int refresh) {
	width = w;
	height = h;
	flags = f;
	Log::message("Set %s video mode\n",getVideoModeName());
	NULLExt::setViewport(0,0,width,height);
	NULLExt::setMultisample(getMultisample());
	return 1;
}

int NULLAppWindow::restoreVideoMode() {
	return 1;
}

int NULLAppWindow::setUpdate(int u) {
	update_switch = u;
	return 1;
}

int NULLAppWindow::setGamma(float gamma) {
	Log::message("Set %.2f gamma value\n",gamma);
	return 1;
}

int NULLAppWindow::setTitle(const char *title) {
	return 1;
}

int NULLAppWindow::setIcon(const unsigned char *rgba,int size) {
	return 1;
}

int NULLAppWindow::getWidth() {
	return width;
}

int NULLAppWindow::getHeight() {
	return height;
}

int NULLAppWindow::getFlags() {
	return flags;
}

int NULLAppWindow::getUpdate() {
	return update_switch;
}

/******************************************************************************\
*
* Mouse and keyboard
*
\******************************************************************************/

/*
 */
void NULLAppWindow::setMouse(int x,int y) {
	mouse_x = x;
	mouse_y = y;
}

void NULLAppWindow::setMouseGrab(int grab) {
	mouse_grab = grab;
}

void NULLAppWindow::setMouseShow(int show) {
	mouse_show = show;
}

int NULLAppWindow::getMouseX() {
	return mouse_x;
}

int NULLAppWindow::getMouseY() {
	return mouse_y;
}

int NULLAppWindow::getMouseGrab() {
	return mouse_grab;
}

int NULLAppWindow::getMouseShow() {
	return mouse_show;
}

int NULLAppWindow::getMouseButton() {
	return 0;
}

int NULLAppWindow::getMouseButtonState(int button) {
	return 0;
}

int NULLAppWindow::clearMouseButtonState(int button) {
	return 0;
}

int NULLAppWindow::getKeyState(int key) {
	return 0;
}

int NULLAppWindow::clearKeyState(int key) {
	return 0;
}

/******************************************************************************\
*
* Frame loop
*
\******************************************************************************/

/*
 */
int NULLAppWindow::isDone() {
	return done;
}

int NULLAppWindow::needDestroy() {
	// there is no context to lose
	return 0;
}

void NULLAppWindow::doUpdate() {
	updateFps();
	update();
}

void NULLAppWindow::doRender() {
	render();
}

void NULLAppWindow::doSwap() {
	swap();
}

void NULLAppWindow::main() {
	// nothing to wait for: frames run back to back
	while(isDone() == 0) {
		doUpdate();
		doRender();
		doSwap();
	}
}

void NULLAppWindow::exit() {
	done = 1;
}

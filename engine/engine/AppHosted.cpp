/* Velmora::AppInterface: forwarding to the host's window.
 */

#include "engine/AppHosted.h"

namespace Velmora {

/*
 */
AppInterface *AppInterface::instance = nullptr;

/*
 */
AppInterface::AppInterface(Velmora::App *app) : app(app) {
	// The newest adapter replaces an earlier one here, so get() returns the one constructed last.
	instance = this;
}

AppInterface::~AppInterface() {
	// Only the registered adapter clears the pointer: if A is built and then B, deleting A leaves
	// get() returning B.
	if(instance == this) instance = nullptr;
}

AppInterface *AppInterface::get() {
	return instance;
}

// The pointer is borrowed: the destructor doesn't delete it.
Velmora::App *AppInterface::getApp() const {
	return app;
}

/*
 */
const char *AppInterface::getName() {
	// Like the other forwarding calls, this uses app without a null check, so the host object must
	// be non-null and still alive whenever one is made.
	return app->getName();
}

int AppInterface::setVideoMode(int width,int height,int flags,int refresh) {
	return app->setVideoMode(width,height,flags,refresh);
}

int AppInterface::restoreVideoMode() {
	return app->restoreVideoMode();
}

int AppInterface::setUpdate(int update) {
	return app->setUpdate(update);
}

int AppInterface::setGamma(float gamma) {
	return app->setGamma(gamma);
}

int AppInterface::setTitle(const char *title) {
	return app->setTitle(title);
}

int AppInterface::setIcon(const unsigned char *rgba,int size) {
	return app->setIcon(rgba,size);
}

// Size, flags and update mode are not cached here; each call asks the host, so a change on its
// side shows at the next query.
int AppInterface::getWidth() {
	return app->getWidth();
}

int AppInterface::getHeight() {
	return app->getHeight();
}

int AppInterface::getFlags() {
	return app->getFlags();
}

int AppInterface::getUpdate() {
	return app->getUpdate();
}

/*
 */
void AppInterface::setMouse(int x,int y) {
	app->setMouse(x,y);
}

void AppInterface::setMouseGrab(int grab) {
	app->setMouseGrab(grab);
}

void AppInterface::setMouseShow(int show) {
	app->setMouseShow(show);
}

int AppInterface::getMouseX() {
	return app->getMouseX();
}

int AppInterface::getMouseY() {
	return app->getMouseY();
}

int AppInterface::getMouseGrab() {
	return app->getMouseGrab();
}

int AppInterface::getMouseShow() {
	return app->getMouseShow();
}

int AppInterface::getMouseButton() {
	return app->getMouseButton();
}

int AppInterface::getMouseButtonState(int button) {
	return app->getMouseButtonState(button);
}

int AppInterface::clearMouseButtonState(int button) {
	return app->clearMouseButtonState(button);
}

int AppInterface::getKeyState(int key) {
	return app->getKeyState(key);
}

int AppInterface::clearKeyState(int key) {
	return app->clearKeyState(key);
}

/*
 */
int AppInterface::isDone() {
	return app->isDone();
}

int AppInterface::needDestroy() {
	return app->needDestroy();
}

void AppInterface::doUpdate() {
	app->doUpdate();
}

void AppInterface::doRender() {
	app->doRender();
}

void AppInterface::doSwap() {
	app->doSwap();
}

// Nothing is forwarded: a call returns at once without running a frame, and the host's main() is
// not entered.
void AppInterface::main() {
	
}

// No flag is set here; isDone() also asks the host, so a loop ends only when the host reports it.
void AppInterface::exit() {
	app->exit();
}

/*
 */
void AppInterface::setClipboard(const char *text) {
	app->setClipboard(text);
}

// The host's pointer is passed on without a copy, so how long the text stays valid is up to the
// host.
const char *AppInterface::getClipboard() {
	return app->getClipboard();
}

int AppInterface::dialogMessage(const char *title,const char *text) {
	return app->dialogMessage(title,text);
}

int AppInterface::dialogFile(const char *title,char *name,int size) {
	return app->dialogFile(title,name,size);
}

} /* namespace Velmora */

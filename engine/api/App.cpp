/* Velmora::App: registration of the host's window and its reports to the engine.
 */

#include "base/Log.h"
#include "engine/AppHosted.h"
#include "api/App.h"
#include "render/opengl/GLExt.h"

namespace Velmora {

/*
 */
App::App() {
	if(AppInterface::get()) Log::fatal("Velmora::App::App(): is already created\n");
	// the adapter's App base makes it the engine's window
	new AppInterface(this);
}

App::~App() {
	AppInterface *adapter = AppInterface::get();
	if(adapter && adapter->getApp() == this) delete adapter;
}

/******************************************************************************\
*
* Defaults: those of the engine's App base
*
\******************************************************************************/

/*
 */
void App::setClipboard(const char *text) {
	AppInterface *adapter = AppInterface::get();
	if(adapter) adapter->::App::setClipboard(text);
}

const char *App::getClipboard() {
	AppInterface *adapter = AppInterface::get();
	return (adapter) ? adapter->::App::getClipboard() : "";
}

int App::dialogMessage(const char *title,const char *text) {
	AppInterface *adapter = AppInterface::get();
	return (adapter) ? adapter->::App::dialogMessage(title,text) : 0;
}

int App::dialogFile(const char *title,char *name,int size) {
	AppInterface *adapter = AppInterface::get();
	return (adapter) ? adapter->::App::dialogFile(title,name,size) : 0;
}

/******************************************************************************\
*
* Reports to the engine
*
\******************************************************************************/

/*
 */
void App::update() {
	AppInterface *adapter = AppInterface::get();
	if(adapter == nullptr) return;
	adapter->updateFps();
	adapter->update();
}

void App::render() {
	AppInterface *adapter = AppInterface::get();
	if(adapter) adapter->render();
}

void App::swap() {
	AppInterface *adapter = AppInterface::get();
	if(adapter) adapter->swap();
}

void App::buttonPress(int button) {
	AppInterface *adapter = AppInterface::get();
	if(adapter) adapter->buttonPress(button);
}

void App::buttonRelease(int button) {
	AppInterface *adapter = AppInterface::get();
	if(adapter) adapter->buttonRelease(button);
}

void App::keyPress(unsigned int key) {
	AppInterface *adapter = AppInterface::get();
	if(adapter) adapter->keyPress(key);
}

void App::keyRelease(unsigned int key) {
	AppInterface *adapter = AppInterface::get();
	if(adapter) adapter->keyRelease(key);
}

void App::keyPressUnicode(unsigned int key) {
	AppInterface *adapter = AppInterface::get();
	if(adapter) adapter->keyPressUnicode(key);
}

void App::stopFps() {
	AppInterface *adapter = AppInterface::get();
	if(adapter) adapter->stopFps();
}

void App::startFps() {
	AppInterface *adapter = AppInterface::get();
	if(adapter) adapter->startFps();
}

/******************************************************************************\
*
* Graphics layers
*
\******************************************************************************/

/*
 */
int App::initGL() {
	// a host that made its own context may come before the engine opened the library
	if(GLWrapper::isInitialized() == 0 && GLWrapper::init() == 0) return 0;
	return GLExt::init();
}

void App::shutdownGL() {
	GLExt::shutdown();
}

void App::initD3D9(void *direct3d,void *device) {
	Log::fatal("Velmora::App::InitD3D9(): this binary is built without Direct3D9 support\n");
}

void App::initD3D10(void *factory,void *device) {
	Log::fatal("Velmora::App::InitD3D10(): this binary is built without Direct3D10 support\n");
}

void App::initD3D11(void *factory,void *device,void *context) {
	Log::fatal("Velmora::App::InitD3D11(): this binary is built without Direct3D11 support\n");
}

void App::shutdownD3D9() {
	Log::fatal("Velmora::App::shutdownD3D9(): this binary is built without Direct3D9 support\n");
}

void App::shutdownD3D10() {
	Log::fatal("Velmora::App::shutdownD3D10(): this binary is built without Direct3D10 support\n");
}

void App::shutdownD3D11() {
	Log::fatal("Velmora::App::shutdownD3D11(): this binary is built without Direct3D11 support\n");
}

} /* namespace Velmora */

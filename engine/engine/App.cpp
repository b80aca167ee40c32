/* App: frame-time pausing.
 */

#include "engine/App.h"

/*
 */
App::App() : fps_stopped(0) {
	
}

App::~App() {
	
}

/*
 */
void App::stopFps() {
	fps_stopped++;
}

void App::startFps() {
	if(fps_stopped > 0) fps_stopped--;
}

int App::isFpsStopped() const {
	return (fps_stopped > 0);
}

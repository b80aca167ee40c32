/* VideoMode: the video_restart rules.
 */

#include <string.h>

#include "base/Log.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/ConsoleCommand.h"
#include "engine/Engine.h"
#include "engine/EngineSettings.h"
#include "engine/VideoMode.h"
#include "render/Render.h"
#include "render/RenderState.h"

/*
 */
static const int video_modes[VideoMode::NUM_MODES][2] = {
	{ 640, 480 }, { 800, 600 }, { 1024, 768 }, { 1280, 960 }, { 1280, 1024 }, { 1600, 1200 }, { 2048, 1536 },
	{ 640, 360 }, { 960, 540 }, { 1024, 576 }, { 1280, 720 }, { 1365, 768 }, { 1600, 900 }, { 1920, 1080 },
	{ 640, 400 }, { 960, 600 }, { 1024, 640 }, { 1280, 800 }, { 1440, 900 }, { 1680, 1050 }, { 1920, 1200 },
};

// sample bits by video_multisample: none, 2x, 4x, 8x
static const int video_samples[4] = { 0, APP_FLAG_MULTISAMPLE_2, APP_FLAG_MULTISAMPLE_4, APP_FLAG_MULTISAMPLE_8 };

/******************************************************************************\
*
* Modes
*
\******************************************************************************/

/*
 */
int VideoMode::getModeWidth(int mode) {
	if(mode < 0 || mode >= NUM_MODES) return 0;
	return video_modes[mode][0];
}

int VideoMode::getModeHeight(int mode) {
	if(mode < 0 || mode >= NUM_MODES) return 0;
	return video_modes[mode][1];
}

int VideoMode::findMode(int width,int height) {
	for(int i = NUM_MODES - 1; i >= 0; i--) {
		if(video_modes[i][0] == width && video_modes[i][1] == height) return i;
	}
	return -1;
}

int VideoMode::getWidth() {
	if(video_mode.get() == -1) return (video_width.get() > 0) ? video_width.get() : 640;
	int width = getModeWidth(video_mode.get());
	return (width > 0) ? width : 640;
}

int VideoMode::getHeight() {
	if(video_mode.get() == -1) return (video_height.get() > 0) ? video_height.get() : 480;
	int height = getModeHeight(video_mode.get());
	return (height > 0) ? height : 480;
}

int VideoMode::getFlags() {
	int flags = APP_FLAG_DESTROY;
	if(video_fullscreen.get() == 1) flags |= APP_FLAG_FULLSCREEN;
	int samples = video_multisample.get();
	if(samples >= 0 && samples < 4) flags |= video_samples[samples];
	if(video_vsync.get() == 1) flags |= APP_FLAG_VSYNC;
	return flags;
}

/******************************************************************************\
*
* video_restart
*
\******************************************************************************/

/*
 */
void VideoMode::video_restart(int argc,char **argv) {
	int mode = 1;
	int gamma = 1;
	if(argc > 1 && argv && argv[1]) {
		if(strcmp(argv[1],"mode") == 0) gamma = 0;
		else if(strcmp(argv[1],"gamma") == 0) mode = 0;
		else {
			Log::warning("Available arguments are: mode, gamma\n");
			return;
		}
	}
	
	App *app = App::get();
	if(app == nullptr) {
		Log::error("Engine::video_restart(): window is not created\n");
		return;
	}
	
	if(mode) {
		app->stopFps();
		// the device finishes its pending work before the context goes
		if(engine.render && engine.render->getState()) engine.render->getState()->flushRender();
		set_mode(app);
		app->startFps();
	}
	if(gamma) set_gamma(app);
}

int VideoMode::set_mode(App *app) {
	int width = getWidth();
	int height = getHeight();
	int flags = getFlags();
	
	if(apply_mode(app,width,height,flags,video_refresh.get()) == 0) {
		Log::error("Engine::video_restart(): can't set %s video mode\n",app->getVideoModeName());
		dialog_error(app,"Can't set video mode");
		
		// some windows refuse a refresh rate but take the mode itself
		int done = 0;
		if(video_refresh.get() != 0) {
			video_refresh = 0;
			done = apply_mode(app,width,height,flags,0);
			if(done == 0) Log::error("Engine::video_restart(): can't set %s video mode\n",app->getVideoModeName());
		}
		if(done == 0 && apply_mode(app,640,480,APP_FLAG_DESTROY,0) == 0) {
			Log::fatal("Engine::video_restart(): can't set %s video mode\n",app->getVideoModeName());
		}
	}
	
	// the settings keep what the window obtained
	int flags_obtained = app->getFlags();
	video_mode = findMode(app->getWidth(),app->getHeight());
	int samples = 0;
	for(int i = 3; i > 0; i--) {
		if(flags_obtained & video_samples[i]) {
			samples = i;
			break;
		}
	}
	video_multisample = samples;
	video_fullscreen = (flags_obtained & APP_FLAG_FULLSCREEN) ? 1 : 0;
	return 1;
}

/* A mode that replaced the rendering context leaves no GPU object of the
 * old one in use, not even until the next update: the next logged line
 * reaches the console, whose font uploads a new glyph at once, and the
 * message dialog and later queued commands draw too.
 */
int VideoMode::apply_mode(App *app,int width,int height,int flags,int refresh) {
	int ret = app->setVideoMode(width,height,flags,refresh);
	if(engine.engine) engine.engine->checkContext();
	return ret;
}

void VideoMode::set_gamma(App *app) {
	float gamma = video_gamma.get();
	if(gamma < 0.5f) gamma = 0.5f;
	if(gamma > 3.5f) gamma = 3.5f;
	video_gamma = gamma;
	if(app->setGamma(gamma) == 0) Log::error("Engine::video_restart(): can't set gamma value\n");
}

void VideoMode::dialog_error(App *app,const char *title) {
	// the engine's message dialog with the accumulated error text; it falls
	// back to the window's own dialog before the GUI exists
	if(engine.engine) engine.engine->dialogError(title);
	else app->dialogMessage(title,"");
}

/*
 */
int VideoMode::addCommand(Console *console) {
	if(console == nullptr) return 0;
	return console->addCommand("video_restart","restart video app",MakeConsoleCommand(&VideoMode::video_restart));
}

void VideoMode::applyAppName(App *app) {
	if(app == nullptr) return;
	const char *name = app->getName();
	if(name) video_app = String(name);
}

/* Engine: the frame loop and input routing.
 *
 * The window calls the three steps (update, render, swap) in turn, each
 * through a free function that finds the engine in the registry. Modules
 * join the steps as they are built; the back-quote key belongs to the
 * on-screen console and never reaches other input.
 */

#include "base/Log.h"
#include "base/Timer.h"
#include "players/ControlsApp.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "engine/EngineInterpreter.h"
#include "engine/EngineSettings.h"
#include "render/Render.h"
#include "render/renderer/Visualizer.h"
#include "render/RenderManager.h"
#include "render/materials/MaterialManager.h"
#include "game/Game.h"
#include "world/Editor.h"
#include "world/World.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"

enum {
	// the frame counter wraps here, so it never turns negative
	FRAME_WRAP = 0x40000000,
	// the key that opens the on-screen console
	CONSOLE_KEY = 96,
};

/*
 */
static void engine_update() { if(engine.engine) engine.engine->do_update(); }
static void engine_render() { if(engine.engine) engine.engine->do_render(); }
static void engine_swap() { if(engine.engine) engine.engine->do_swap(); }
static void engine_button_press(int button) { if(engine.engine) engine.engine->button_press(button); }
static void engine_button_release(int button) { if(engine.engine) engine.engine->button_release(button); }
static void engine_key_press(unsigned int key) { if(engine.engine) engine.engine->key_press(key); }
static void engine_key_release(unsigned int key) { if(engine.engine) engine.engine->key_release(key); }
static void engine_key_press_unicode(unsigned int key) { if(engine.engine) engine.engine->key_press_unicode(key); }

void Engine::register_callbacks() {
	App *app = engine.app;
	app->setUpdateFunc(engine_update);
	app->setRenderFunc(engine_render);
	app->setSwapFunc(engine_swap);
	app->setButtonPressFunc(engine_button_press);
	app->setButtonReleaseFunc(engine_button_release);
	app->setKeyPressFunc(engine_key_press);
	app->setKeyReleaseFunc(engine_key_release);
	app->setKeyPressUnicodeFunc(engine_key_press_unicode);
}

/******************************************************************************\
*
* Window forwarding
*
\******************************************************************************/

/*
 */
int Engine::isDone() const {
	return (engine.app) ? engine.app->isDone() : 1;
}

void Engine::doUpdate() {
	if(engine.app) engine.app->doUpdate();
}

void Engine::doRender() {
	if(engine.app) engine.app->doRender();
}

void Engine::doSwap() {
	if(engine.app) engine.app->doSwap();
}

void Engine::quit() {
	if(engine.app) engine.app->exit();
}

void Engine::main() {
	while(isDone() == 0) {
		doUpdate();
		doRender();
		doSwap();
	}
}

/******************************************************************************\
*
* Frame steps
*
\******************************************************************************/

/*
 */
void Engine::do_update() {
	App *app = engine.app;
	
	update_time = Timer::getFloatTime();
	
	engine.frame++;
	if(engine.frame >= FRAME_WRAP) engine.frame = 0;
	
	if(app) {
		engine.fps = app->getFps();
		engine.ifps = app->getIFps();
		engine.ftime = app->getFTime();
	}
	
	// messages logged by other threads since the last frame
	flush_pending();
	
	if(engine.console) engine.console->update();
	
	if(engine.visualizer) engine.visualizer->setEnabled(show_visualizer.get());
	
	// a replaced rendering context: the frame after it is not timed
	if(app && app->needDestroy()) {
		app->stopFps();
		if(engine.render) engine.render->destroy();
		if(engine.render_manager) engine.render_manager->destroy();
		if(engine.material_manager) engine.material_manager->destroy();
		app->startFps();
		first_frame = 1;
	}
	
	if(engine.render) engine.render->beginFrame();
	if(engine.sound_manager) engine.sound_manager->update();
	
	if(engine.render_manager) engine.render_manager->update();
	
	if(engine.expression) engine.expression->update();
	
	if(engine.game) engine.game->update();
	
	if(engine.editor) engine.editor->update();
	
	if(engine.controls) engine.controls->update();
	
	if(engine.interpreter) {
		int ret = engine.interpreter->runFunction("update",1);
		if(ret != 0) ret = engine.interpreter->runWaits();
		if(ret == 0) Log::error("Engine::do_update(): system update function return 0\n");
	}
	
	if(engine.sound) engine.sound->update(engine.ftime);
	
	// the world comes last: it sees every node the scripts moved
	if(engine.world) engine.world->update();
	
	// the error text empties itself a few frames after the last error
	if(error_text.size() && engine.frame - error_frame > 4) error_text.clear();
}

/*
 */
void Engine::do_render() {
	App *app = engine.app;
	
	int mouse_grab = 0;
	int mouse_show = 1;
	if(app) {
		mouse_grab = app->getMouseGrab();
		mouse_show = app->getMouseShow();
	}
	
	// the first frame after a (re)load releases the mouse and is not timed
	if(first_frame && app) {
		app->stopFps();
		app->setMouseGrab(0);
		app->setMouseShow(1);
	}
	
	if(engine.sound) engine.sound->renderWorld();
	if(engine.render) engine.render->renderWorld();
	
	if(first_frame) {
		// resources nothing referenced in the new world go once it is drawn
		if(engine.render_manager) engine.render_manager->clear();
		if(app) {
			app->setMouseGrab(mouse_grab);
			app->setMouseShow(mouse_show);
			app->startFps();
		}
		first_frame = 0;
	}
	
	if(show_messages.get()) update_messages();
}

/*
 */
void Engine::do_swap() {
	
	if(grab_request) write_screenshot();
	
	if(engine.render) engine.render->endFrame();
	
	if(engine.game) engine.game->flush((float)(Timer::getFloatTime() - update_time));
	
	present_time = (float)((Timer::getFloatTime() - update_time) * 1000.0);
}

/******************************************************************************\
*
* Input
*
\******************************************************************************/

/* The controls and the GUI take the input once they exist; the console's
 * key is filtered out before either sees it.
 */
void Engine::key_press(unsigned int key) {
	if(key == CONSOLE_KEY) return;
	if(engine.controls) engine.controls->keyPress(key);
}

void Engine::key_release(unsigned int key) {
	if(key == CONSOLE_KEY) return;
	if(engine.controls) engine.controls->keyRelease(key);
}

void Engine::key_press_unicode(unsigned int key) {
	if(key == CONSOLE_KEY) return;
}

void Engine::button_press(int button) {
	if(engine.controls) engine.controls->buttonPress(button);
}

void Engine::button_release(int button) {
	if(engine.controls) engine.controls->buttonRelease(button);
}

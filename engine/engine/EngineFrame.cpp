/* Engine: the frame loop and input routing.
 *
 * The window calls the three steps (update, render, swap) in turn, each
 * through a free function that finds the engine in the registry; each step
 * skips the modules that are not there (tools and tests run without some).
 * The back-quote key belongs to the on-screen console and never reaches
 * other input.
 */

#include <stdio.h>

#include "base/Log.h"
#include "base/Timer.h"
#include "players/ControlsApp.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/EngineExpression.h"
#include "engine/scripts/EngineInterpreter.h"
#include "engine/EngineSettings.h"
#include "engine/EngineSignals.h"
#include "render/Render.h"
#include "render/renderer/Visualizer.h"
#include "render/RenderManager.h"
#include "render/materials/MaterialManager.h"
#include "game/Game.h"
#include "world/editor/Editor.h"
#include "world/World.h"
#include "physics/Physics.h"
#include "engine/ConsoleVariable.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "base/Memory.h"
#include "base/SystemProfiler.h"
#include "gui/fonts/Font.h"
#include "gui/Gui.h"
#include "gui/Profiler.h"
#include "gui/Splash.h"
#include "gui/widgets/WidgetSprite.h"

enum {
	// the frame counter wraps here, so it never turns negative
	FRAME_WRAP = 0x40000000,
	// the key that opens the on-screen console
	CONSOLE_KEY = 96,
};

// the colours of the profiler's intervals and charts
static const float profiler_yellow[4] = { 1.0f, 1.0f, 0.0f, 1.0f };
static const float profiler_green[4] = { 0.0f, 1.0f, 0.0f, 1.0f };
static const float profiler_red[4] = { 1.0f, 0.0f, 0.0f, 1.0f };
static const float profiler_blue[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
static const float profiler_cyan[4] = { 0.0f, 1.0f, 1.0f, 1.0f };

// while the splash draws its own frames the engine's steps and input rest
static int engine_splash_on() {
	return (engine.splash && engine.splash->isEnabled());
}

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

/* Every GPU object of the replaced context is forgotten and made again in
 * the current one; the frame after it is not timed.
 */
int Engine::checkContext() {
	App *app = engine.app;
	if(app == nullptr || app->needDestroy() == 0) return 0;
	app->stopFps();
	if(engine.gui) engine.gui->destroy(1);
	if(engine.render) engine.render->destroy();
	if(engine.render_manager) engine.render_manager->destroy();
	if(engine.material_manager) engine.material_manager->destroy();
	app->startFps();
	first_frame = 1;
	return 1;
}

/*
 */
void Engine::do_update() {
	App *app = engine.app;
	
	// a termination signal ends the loop here, so that the normal shut-down
	// restores the video mode and saves the settings
	int signum = EngineSignals::takeQuit();
	if(signum) {
		Log::warning("Received %s signal\n",EngineSignals::getName(signum));
		quit();
	}
	
	// the splash has the screen: the logo waits out of sight
	if(engine_splash_on()) {
		if(logo) place_logo(1);
		return;
	}
	
	update_time = Timer::getFloatTime();
	
	// the file system's loader thread reads the counter as it runs: one
	// atomic store of the wrapped value, so it never sees the value past it
	int frame = engine.frame + 1;
	if(frame >= FRAME_WRAP) frame = 0;
	__atomic_store_n(&engine.frame,frame,__ATOMIC_RELAXED);
	
	if(app) {
		engine.fps = app->getFps();
		engine.ifps = app->getIFps();
		engine.ftime = app->getFTime();
	}
	
	// messages logged by other threads since the last frame
	flush_pending();
	
	if(engine.visualizer) engine.visualizer->setEnabled(show_visualizer.get());
	Profiler *profiler = engine.profiler;
	if(profiler) {
		profiler->setEnabled(show_profiler.get() != 0);
		profiler->setCharts(show_profiler.get() != 1);
		profiler->begin("Total: ",profiler_yellow);
	}
	
	if(engine.console) engine.console->update();
	
	// a context replaced by a host or a window that changed its mode
	checkContext();
	
	if(engine.render) engine.render->beginFrame();
	if(profiler) profiler->begin("Update: ",profiler_green);
	if(engine.sound_manager) engine.sound_manager->update();
	
	if(engine.render_manager) engine.render_manager->update();
	
	// the player and the editor move with this frame's input
	if(engine.controls) engine.controls->update();
	
	if(engine.game) engine.game->update();
	
	if(engine.editor) engine.editor->update();
	
	if(engine.expression) engine.expression->update();
	
	if(engine.interpreter) {
		int ret = engine.interpreter->runFunction("update",1);
		if(ret != 0) ret = engine.interpreter->runWaits();
		if(ret == 0) Log::error("Engine::do_update(): system update function return 0\n");
	}
	
	// the error text empties itself a few frames after the last error
	if(error_text.size() && engine.frame - error_frame > 4) error_text.clear();
	
	if(engine.gui) engine.gui->update(engine.ifps);
	if(engine.sound) engine.sound->update(engine.ftime);
	
	// the world comes last: it sees every node the scripts moved
	if(engine.world) engine.world->update();
	
	if(profiler) profiler->end();
}

/*
 */
void Engine::do_render() {
	App *app = engine.app;
	
	if(engine_splash_on()) return;
	
	// the physics step runs on a job thread while the frame is drawn
	int physics_job = (engine.physics && engine.physics->hasUpdate() && physics_num_threads.get() != 0);
	if(physics_job) engine.physics->runUpdate();
	
	if(engine.profiler) engine.profiler->begin("Render: ",profiler_red);
	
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
	
	if(engine.profiler) engine.profiler->end();
	
	if(engine.physics && physics_job == 0) engine.physics->update();
	
	render_gui();
}

/* The GUI over the world: the messages, the widgets with the mouse, the
 * frame rate.
 */
void Engine::render_gui() {
	App *app = engine.app;
	Gui *gui = engine.gui;
	if(gui == nullptr || app == nullptr) {
		if(show_messages.get()) update_messages();
		return;
	}
	
	gui->enable(app->getWidth(),app->getHeight());
	
	// every frame, so that it follows a resized window
	if(logo) place_logo(0);
	
	if(show_messages.get()) render_messages();
	
	if(app->getMouseGrab()) gui->render(0,0,0,0);
	else gui->render(app->getMouseX(),app->getMouseY(),app->getMouseButton(),app->getMouseShow() ? 0 : 1);
	
	Font *font = gui->getFont();
	if(show_fps.get() && font) {
		int size = gui->getDefaultSize();
		char text[64];
		snprintf(text,sizeof(text),"FPS: %.0f",app->getFps());
		int width = 0;
		int height = 0;
		font->getSize(size,text,width,height);
		font->setOutline(1);
		font->setColor(gui->getDefaultColor().v);
		font->puts(app->getWidth() - width - 4,4,size,text);
	}
	
	gui->disable();
}

/* The logo's bottom edge on the window's, at the left edge or just past it;
 * its size is known once its picture is.
 */
void Engine::place_logo(int hidden) {
	logo->arrange();
	int height = engine.app ? engine.app->getHeight() : 0;
	logo->setPosition(hidden ? -logo->getWidth() : 0,height - logo->getHeight());
}

/* Oldest first, each fading out in its last eighth of a second.
 */
void Engine::render_messages() {
	Gui *gui = engine.gui;
	Font *font = gui->getFont();
	if(font) {
		int x = gui->getHeight() / 16;
		int y = x;
		int size = gui->getDefaultSize();
		const vec4 &color = gui->getDefaultColor();
		font->setOutline(1);
		for(int i = 0; i < messages.size(); i++) {
			const char *text = messages[i].text.get();
			if(text == nullptr) text = "";
			int width = 0;
			int height = 0;
			font->getSize(size,text,width,height);
			float alpha = 8.0f * messages[i].time;
			if(alpha > 1.0f) alpha = 1.0f;
			font->setColor(color.x,color.y,color.z,alpha * color.w);
			font->puts(x,y,size,text);
			y += height;
		}
	}
	update_messages();
}

/*
 */
void Engine::do_swap() {
	
	// the frame's update and render are done: a slow frame is no stuck one
	EngineSignals::frameDone();
	
	if(engine_splash_on()) return;
	
	if(grab_request) write_screenshot();
	
	if(engine.physics) {
		if(engine.physics->hasUpdate() && physics_num_threads.get() != 0) engine.physics->waitUpdate();
		engine.physics->flush();
	}
	
	if(engine.render) engine.render->endFrame();
	
	Profiler *profiler = engine.profiler;
	if(profiler && profiler->isEnabled()) present_time = profiler->end();
	else present_time = (float)((Timer::getFloatTime() - update_time) * 1000.0);
	
	if(engine.game) engine.game->flush((float)(Timer::getFloatTime() - update_time));
	
	if(profiler && profiler->isEnabled()) set_profiler_counters();
}

/* The frame's figures, of the modules that report them.
 */
void Engine::set_profiler_counters() {
	Profiler *profiler = engine.profiler;
	Physics *physics = engine.physics;
	if(physics) profiler->setValue("Physics: ","ms",physics->getPhysicsTime() * 1000.0f,50.0f,profiler_cyan);
	profiler->setValue("Present: ","ms",1000.0f * engine.ifps - present_time,50.0f,profiler_blue);
	profiler->setValue("Allocations: ",nullptr,Memory::getNumFrameAllocations(),0);
	profiler->setValue("System: ","Mb",Memory::getMemoryUsage() / 1048576.0f,0.0f);
	if(engine.render_manager) {
		profiler->setValue("Meshes: ","Mb",engine.render_manager->getMeshMemoryUsage() / 1048576.0f,0.0f);
		profiler->setValue("Textures: ","Mb",engine.render_manager->getTextureMemoryUsage() / 1048576.0f,0.0f);
	}
	Render *render = engine.render;
	if(show_profiler.get() == 2 && render) {
		profiler->setValue("RLights: ",nullptr,render->getNumLights(),0);
		profiler->setValue("RShadows: ",nullptr,render->getNumShadows(),0);
		profiler->setValue("RReflections: ",nullptr,render->getNumReflections(),0);
		profiler->setValue("RShaders: ",nullptr,render->getNumShaders(),0);
		profiler->setValue("RMaterials: ",nullptr,render->getNumMaterials(),0);
		profiler->setValue("RTriangles: ",nullptr,render->getNumTriangles(),0);
		profiler->setValue("RPrimitives: ",nullptr,render->getNumPrimitives(),0);
		profiler->setValue("RSurfaces: ",nullptr,render->getNumSurfaces(),0);
		profiler->setValue("RDecals: ",nullptr,render->getNumDecals(),0);
		profiler->setValue("RImpostors: ",nullptr,render->getNumImpostors(),0);
		profiler->setValue("RDips: ",nullptr,render->getNumDips(),0);
		profiler->setValue("RMTris/sec: ",nullptr,render->getNumTriangles() * engine.fps * 0.000001f,0.0f);
		profiler->setValue("RKSurf/sec: ",nullptr,render->getNumSurfaces() * engine.fps * 0.001f,0.0f);
		profiler->setValue("RKDips/sec: ",nullptr,render->getNumDips() * engine.fps * 0.001f,0.0f);
	}
	if(show_profiler.get() == 3 && physics) {
		profiler->setValue("PIslands: ",nullptr,physics->getNumIslands(),0);
		profiler->setValue("PBodies: ",nullptr,physics->getNumBodies(),0);
		profiler->setValue("PJoints: ",nullptr,physics->getNumJoints(),0);
		profiler->setValue("PContacts: ",nullptr,physics->getNumContacts(),0);
		profiler->setValue("PBroad: ","ms",physics->getBroadTime() * 1000.0f,0.0f);
		profiler->setValue("PNarrow: ","ms",physics->getNarrowTime() * 1000.0f,0.0f);
		profiler->setValue("PUpdate: ","ms",physics->getUpdateTime() * 1000.0f,0.0f);
		profiler->setValue("PResponse: ","ms",physics->getResponseTime() * 1000.0f,0.0f);
		profiler->setValue("PIntegrate: ","ms",physics->getIntegrateTime() * 1000.0f,0.0f);
		profiler->setValue("PSimulation: ","ms",physics->getSimulationTime() * 1000.0f,0.0f);
	}
	SystemProfiler::update();
	for(int i = 0; i < SystemProfiler::getNumCounters(); i++) {
		if(SystemProfiler::isAvailable(i) == 0) continue;
		char name[256];
		snprintf(name,sizeof(name),"%s: ",SystemProfiler::getName(i));
		profiler->setValue(name,"%",SystemProfiler::getValue(i),0.0f);
	}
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
	if(key == CONSOLE_KEY || engine_splash_on()) return;
	if(engine.controls) engine.controls->keyPress(key);
}

void Engine::key_release(unsigned int key) {
	if(key == CONSOLE_KEY || engine_splash_on()) return;
	if(engine.controls) engine.controls->keyRelease(key);
}

void Engine::key_press_unicode(unsigned int key) {
	if(key == CONSOLE_KEY || engine_splash_on()) return;
	if(engine.gui) engine.gui->keyPress(key);
}

void Engine::button_press(int button) {
	if(engine_splash_on()) return;
	if(engine.controls) engine.controls->buttonPress(button);
}

void Engine::button_release(int button) {
	if(engine_splash_on()) return;
	if(engine.controls) engine.controls->buttonRelease(button);
}

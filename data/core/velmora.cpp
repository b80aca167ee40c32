/* The demo's system script: the engine runs init once at start-up, update
 * every frame and shutdown at the end.
 *
 * It loads the demo world (unless DEMO_NO_WORLD is defined), or one of the
 * object scenes with DEMO_SCENE_SKY or DEMO_SCENE_TERRAIN. With
 * -extern_define DEMO_SCREENSHOT it draws a fixed number of frames once the
 * world is there, saves the last one as "screenshots/demo.tga" (or the
 * scene's name) in the save path and quits; with DEMO_BENCHMARK it logs
 * the times of 30 frames after 10 warm-up frames and quits.
 */

int frames;
int world_frames;

// the world and the picture's name; a scene's frames let it settle
#ifdef DEMO_SCENE_SKY
	#define DEMO_LOAD "world_load scenes/sky/sky"
	#define DEMO_FIXED
	#define DEMO_GRAB "video_grab sky.tga"
	// three steps of the clouds, seven frames each
	#define DEMO_FRAMES 24
#elif DEMO_SCENE_TERRAIN
	#define DEMO_LOAD "world_load scenes/terrain/terrain"
	#define DEMO_FIXED
	#define DEMO_GRAB "video_grab terrain.tga"
#elif DEMO_SCENE_VOLUMES
	#define DEMO_LOAD "world_load scenes/volumes/volumes"
	#define DEMO_FIXED
	#define DEMO_GRAB "video_grab volumes.tga"
#elif DEMO_SCENE_WATER
	#define DEMO_LOAD "world_load scenes/water/water"
	#define DEMO_FIXED
	#define DEMO_GRAB "video_grab water.tga"
#elif DEMO_SCENE_GUI
	#define DEMO_LOAD "world_load scenes/gui/gui"
	#define DEMO_FIXED
	#define DEMO_GRAB "video_grab gui.tga"
	// the widgets fade in on the GUI's own clock
	#define DEMO_FRAMES 60
#else
	#define DEMO_LOAD "world_load demo/demo"
	#define DEMO_GRAB "video_grab demo.tga"
#endif

#ifdef DEMO_SCREENSHOT
	// frames drawn with the world before the picture is taken
	#ifndef DEMO_FRAMES
		#define DEMO_FRAMES 8
	#endif
#endif

#ifdef DEMO_BENCHMARK
	// frames drawn before and while the frame times are logged
	#define DEMO_WARMUP 10
	#define DEMO_MEASURED 30
#endif

int init() {
	frames = 0;
	world_frames = 0;
	// the engine's own materials before anything draws: every pass of the
	// renderer and every screen effect looks its material up by name
	engine.materials.load("core/materials/render.mat");
	engine.materials.load("core/materials/default.mat");
	log.message("Demo: init with %d arguments\n",engine.getNumArgs());
	log.message("Demo: data in %s, settings in %s\n",engine.getDataPath(),engine.getSavePath());
	log.message("Demo: window %dx%d\n",engine.app.getWidth(),engine.app.getHeight());
	// keep drawing without focus: under a bare X server no window has it
	engine.app.setUpdate(1);
	// a scene draws the same frames on every run: its own clock and seed
	#ifdef DEMO_FIXED
		engine.game.setIFps(1.0f / 30.0f);
		engine.game.setSeed(1);
	#endif
	// tools that show only the GUI on this start-up leave the world out
	#ifndef DEMO_NO_WORLD
		engine.console.run(DEMO_LOAD);
	#endif
	return 1;
}

int update() {
	if(frames < 3) log.message("Demo: update, frame %d\n",frames);
	frames++;
	if(engine.world.isLoaded()) world_frames++;
	#ifdef DEMO_SCREENSHOT
		// the grab happens at the end of the frame after the request
		if(world_frames == DEMO_FRAMES) engine.console.run(DEMO_GRAB);
		if(world_frames == DEMO_FRAMES + 2) engine.console.run("quit");
	#endif
	#ifdef DEMO_BENCHMARK
		// the time of the frame before this update
		if(world_frames > DEMO_WARMUP + 1 && world_frames <= DEMO_WARMUP + DEMO_MEASURED + 1) log.message("Demo: frame time %f ms\n",engine.app.getFTime() * 1000.0f);
		if(world_frames == DEMO_WARMUP + DEMO_MEASURED + 1) engine.console.run("quit");
	#endif
	return 1;
}

int shutdown() {
	log.message("Demo: shutdown after %d frames\n",frames);
	return 1;
}

/* The game's system script: the engine runs init once at the start, update
 * every frame and shutdown at the end, whatever world is loaded.
 */

int started;

int init() {
	started = 0;
	// every pass of the renderer looks its material up in these libraries
	engine.materials.load("core/materials/render.mat");
	engine.materials.load("core/materials/default.mat");
	// keep running without the window's focus
	engine.app.setUpdate(1);
	return 1;
}

int update() {
	// loads arena.world and runs its script, arena.cpp, unless a saved
	// game (-console_command "state_restore NAME") brought the world back
	if(engine.world.isLoaded() == 0 && started == 0) engine.console.run("world_load first_game/arena");
	started = 1;
	return 1;
}

int shutdown() {
	return 1;
}

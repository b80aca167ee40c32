/* The demo's system script: the engine runs init once at start-up, update
 * every frame and shutdown at the end.
 */

int frames;

int init() {
	frames = 0;
	// the engine's own materials before anything draws: every pass of the
	// renderer and every screen effect looks its material up by name
	engine.materials.load("core/materials/render.mat");
	engine.materials.load("core/materials/default.mat");
	log.message("Demo: init with %d arguments\n",engine.getNumArgs());
	log.message("Demo: data in %s, settings in %s\n",engine.getDataPath(),engine.getSavePath());
	log.message("Demo: window %dx%d\n",engine.app.getWidth(),engine.app.getHeight());
	return 1;
}

int update() {
	if(frames < 3) log.message("Demo: update, frame %d\n",frames);
	frames++;
	return 1;
}

int shutdown() {
	log.message("Demo: shutdown after %d frames\n",frames);
	return 1;
}

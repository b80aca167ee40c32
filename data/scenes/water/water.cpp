/* The water scene's world script: the fixed camera becomes the view; the
 * waves follow the game clock.
 */

int init() {
	Node camera = engine.editor.getNodeByName("camera");
	if(camera == 0) {
		log.error("Water: the world has no camera\n");
		return 0;
	}
	engine.editor.setPlayer(camera);
	// the load restarted the game clock with the frame's own step: a picture
	// run steps it at a fixed rate, so the waves stand where they stood
	#ifdef DEMO_SCREENSHOT
		engine.game.setIFps(1.0 / 30.0);
	#endif
	return 1;
}

int update() {
	return 1;
}

int shutdown() {
	engine.editor.setPlayer(0);
	return 1;
}

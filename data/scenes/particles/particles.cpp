/* The particles scene's world script: the fixed camera becomes the view;
 * the emitters run by themselves.
 */

int init() {
	Node camera = engine.editor.getNodeByName("camera");
	if(camera == 0) {
		log.error("Particles scene: the world has no camera\n");
		return 0;
	}
	engine.editor.setPlayer(camera);
	return 1;
}

int update() {
	return 1;
}

int shutdown() {
	engine.editor.setPlayer(0);
	return 1;
}

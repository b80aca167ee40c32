/* The walking player: its keys, the view and the mouse.
 */

PlayerActor player;
int player_pointer;		// the pointer is out for the GUI, the mouse does not look
int player_tab;			// the Tab key was down on the last frame

/* The keys are bound once: velmora.cfg in the save path keeps them, with
 * whatever the player changes later. Letters are their character codes.
 */
void controls_init() {
	if(engine.config.isExist("first_game_controls")) return;
	engine.controls.setStateKey(CONTROLS_STATE_FORWARD,119);	// w
	engine.controls.setStateKey(CONTROLS_STATE_BACKWARD,115);	// s
	engine.controls.setStateKey(CONTROLS_STATE_MOVE_LEFT,97);	// a
	engine.controls.setStateKey(CONTROLS_STATE_MOVE_RIGHT,100);	// d
	engine.controls.setStateKey(CONTROLS_STATE_JUMP,32);		// space
	engine.controls.setStateKey(CONTROLS_STATE_RUN,APP_KEY_SHIFT);
	engine.controls.setStateKey(CONTROLS_STATE_TURN_LEFT,APP_KEY_LEFT);
	engine.controls.setStateKey(CONTROLS_STATE_TURN_RIGHT,APP_KEY_RIGHT);
	engine.config.setInt("first_game_controls",1);
	log.message("First game: the controls are bound\n");
}

/* The player reads the engine's controls and is the view; the mouse turns
 * it.
 */
void player_init() {
	player = class_cast("PlayerActor",engine.editor.getNodeByName("player"));
	player.setControls(engine.getControls());
	engine.editor.setPlayer(player);
	player_tab = 0;
	player_set_pointer(0);
}

/* While the window holds the pointer, the mouse turns the view and the
 * GUI gets no clicks: Tab lets the pointer out and takes it back.
 */
void player_set_pointer(int out) {
	player_pointer = out;
	engine.controls.setMouseEnabled(!out);
	engine.app.setMouseGrab(!out);
	engine.app.setMouseShow(out);
}

/* The world updates only what a camera sees: the player is added to the
 * update every frame, so that it thinks when nothing sees it.
 */
void player_update() {
	engine.world.addUpdateNode(player);
	int tab = engine.app.getKeyState(APP_KEY_TAB);
	if(tab && player_tab == 0) player_set_pointer(!player_pointer);
	player_tab = tab;
}

#ifdef FIRST_GAME_AUTOPLAY
	
	ControlsDummy player_recorded;
	
	/* A walk forward for a second on recorded controls, then the engine's
	 * controls again (a saved game keeps those).
	 */
	void player_autoplay(int frame) {
		if(frame > 61) return;
		if(frame == 1) {
			player_recorded = new ControlsDummy();
			player.setControls(player_recorded);
		}
		player_recorded.setState(CONTROLS_STATE_FORWARD,(frame < 60));
		if(frame == 61) {
			vec3 p = player.getPosition();
			log.message("First game: the player walked to %.1f %.1f\n",p.x,p.y);
			player.setControls(engine.getControls());
			delete player_recorded;
		}
	}
	
#endif

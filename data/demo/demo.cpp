/* The demo world's script: an example of a world script.
 *
 * The engine runs init when the world is loaded, update every frame and
 * shutdown when the world goes. Functions named in the world file (the
 * trigger's "door_enter") and those the system script calls through
 * engine.world.call ("demo_play", "demo_pause", "demo_actor_position")
 * live here too.
 *
 * The fixed camera is the view until the player presses Play in the menu;
 * then the actor, walked with the engine's controls, becomes the view and
 * looks where the camera looked. With -extern_define DEMO_WALK the actor
 * plays a recorded input sequence instead (see walk_update).
 */

Node camera;			// the fixed camera of the overview
Node smoke;				// the smoke from the pillar
PlayerActor actor;		// the player's body and eyes
BodyRigid door_body;	// the door's body, swung on its hinge by the trigger
SoundSource hum;		// the lamp's positional hum, placed in the world file
AmbientSource wind;		// the ambient sound, made here
AmbientSource chime;	// played by the door's trigger
int door_open;

/******************************************************************************\
*
* Loading
*
\******************************************************************************/

int init() {
	camera = engine.editor.getNodeByName("camera");
	actor = class_cast("PlayerActor",engine.editor.getNodeByName("actor"));
	ObjectMesh door = class_cast("ObjectMesh",engine.editor.getNodeByName("door"));
	if(camera == 0 || actor == 0 || door == 0) {
		log.error("Demo: the world has no camera, actor or door\n");
		return 0;
	}
	door_body = class_cast("BodyRigid",door.getBody());
	smoke = engine.editor.getNodeByName("smoke");
	engine.editor.setPlayer(camera);
	// a player reads the engine's controls from its start: the actor waits
	// for Play instead of walking while the menu is up
	actor.setControls(0);
	door_open = 0;
	
	// sounds: the hum sits in the world, the wind and the chime are made here
	hum = class_cast("SoundSource",engine.editor.getNodeByName("lamp_hum"));
	if(hum != 0) hum.play();
	wind = new AmbientSource("demo/sounds/wind.wav",0);
	wind.setLoop(1);
	wind.setGain(0.4);
	wind.play();
	chime = new AmbientSource("demo/sounds/chime.wav",0);
	
	#ifdef DEMO_WALK
		walk_init();
	#endif
	// the system script sets the game clock of the picture runs
	engine.system.call("demo_world_loaded");
	log.message("Demo: the world is ready\n");
	return 1;
}

int shutdown() {
	#ifdef DEMO_WALK
		walk_shutdown();
	#endif
	delete wind;
	delete chime;
	engine.editor.setPlayer(0);
	return 1;
}

/******************************************************************************\
*
* Playing
*
\******************************************************************************/

/* Called by the system script when Play is pressed, or Esc on the menu goes
 * on with the game: the actor takes the engine's controls (keyboard and
 * mouse, bound in the configuration) and becomes the view.
 */
void demo_play() {
	actor.setControls(engine.getControls());
	engine.editor.setPlayer(actor);
	demo_log_actor("playing");
}

/* Called by the system script when Esc brings the menu back: the actor
 * stays the view but no longer reads the controls.
 */
void demo_pause() {
	actor.setControls(0);
	demo_log_actor("paused");
}

/* Where the actor stands and where it looks (the yaw and the pitch, in
 * degrees).
 */
void demo_log_actor(string what) {
	vec3 p = actor.getPosition();
	log.message("Demo: %s at %.2f %.2f %.2f facing %.1f %.1f\n",what,p.x,p.y,p.z,actor.getPhiAngle(),actor.getThetaAngle());
}

/* Where the actor stands, for the system script's log.
 */
vec3 demo_actor_position() {
	return actor.getPosition();
}

/* Where the top crate of the stack is, for the system script's log.
 */
vec3 demo_crate_position() {
	Node crate = engine.editor.getNodeByName("crate_2");
	if(crate == 0) return vec3(0.0,0.0,0.0);
	return crate.getWorldPosition();
}

/* The trigger before the door: when the actor walks in, the chime plays,
 * the door swings open on its hinge and the HUD shows a message.
 */
void door_enter(Node node) {
	if(node.getName() != "actor" || door_open) return;
	door_open = 1;
	chime.play();
	// a spin about the hinge's axis; the hinge keeps the door on its post
	door_body.setAngularVelocity(vec3(0.0,0.0,-4.0));
	log.message("Demo: the door opens\n");
	engine.system.call("hud_message","The door opens");
}

int update() {
	// the world updates the nodes that are drawn; the actor must also think
	// when no camera sees it, and the smoke must rise before it is seen
	engine.world.addUpdateNode(actor);
	if(smoke != 0) engine.world.addUpdateNode(smoke);
	#ifdef DEMO_WALK
		walk_update();
	#endif
	return 1;
}

/******************************************************************************\
*
* The recorded walk (DEMO_WALK)
*
\******************************************************************************/

#ifdef DEMO_WALK
	
	ControlsDummy walk_controls;
	int walk_frame;
	
	void walk_init() {
		walk_frame = 0;
		walk_controls = new ControlsDummy();
		// face the door, along y
		actor.setPhiAngle(-90.0);
		actor.setControls(walk_controls);
	}
	
	void walk_shutdown() {
		actor.setControls(0);
		delete walk_controls;
	}
	
	/* The recording, by frame (the game runs at a fixed 60 steps a second
	 * here): a run forward into the door's trigger, which swings the door
	 * open, with a jump on the way; on through the door, which the actor
	 * pushes aside, to a stop past it.
	 */
	void walk_update() {
		int f = walk_frame;
		walk_controls.setState(CONTROLS_STATE_FORWARD,(f < 75));
		walk_controls.setState(CONTROLS_STATE_RUN,(f < 75));
		walk_controls.setState(CONTROLS_STATE_JUMP,(f >= 10 && f < 12));
		walk_frame++;
	}
	
#endif

/* The demo world's script: an example of a world script.
 *
 * The engine runs init when the world is loaded, update every frame and
 * shutdown when the world goes. Functions named in the world file (the
 * trigger's "door_enter") and those the system script calls through
 * engine.world.call ("demo_play", "demo_actor_position") live here too.
 *
 * The fixed camera is the view until the player presses Play in the menu;
 * then the actor, walked with the engine's controls, becomes the view.
 * With -extern_define DEMO_WALK the actor plays a recorded input sequence
 * instead (see walk_update).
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

/* Called by the system script when Play is pressed: the actor takes the
 * engine's controls (keyboard and mouse, bound in the configuration) and
 * becomes the view.
 */
void demo_play() {
	actor.setControls(engine.getControls());
	engine.editor.setPlayer(actor);
	log.message("Demo: playing\n");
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
	 * here): forward into the door's trigger, which opens the door, with a
	 * jump on the way.
	 */
	void walk_update() {
		int f = walk_frame;
		walk_controls.setState(CONTROLS_STATE_FORWARD,(f < 45));
		walk_controls.setState(CONTROLS_STATE_JUMP,(f >= 10 && f < 12));
		walk_frame++;
	}
	
#endif

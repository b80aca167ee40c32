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
 * looks where the camera looked. While C is held the actor crouches: its
 * view lowers and it moves slower. A player who falls below the world is
 * put back at the start. With -extern_define DEMO_WALK the actor plays a
 * recorded input sequence instead (see walk_update); DEMO_ROAM plays
 * another, crouched, off the floor onto the hills, into the world's edge,
 * outside it and into the lamp (see roam_update).
 */

Node camera;			// the fixed camera of the overview
Node smoke;				// the smoke from the pillar
PlayerActor actor;		// the player's body and eyes
BodyRigid door_body;	// the door's body, swung on its hinge by the trigger
SoundSource hum;		// the lamp's positional hum, placed in the world file
AmbientSource wind;		// the ambient sound, made here
AmbientSource chime;	// played by the door's trigger
int door_open;
mat4 start_transform;	// where the actor starts, as the world file puts it

// the actor's capsule height and speeds standing and crouched
float stand_height;
float stand_min_velocity;
float stand_max_velocity;
#define CROUCH_HEIGHT 0.5
#define CROUCH_VELOCITY 1.0
// metres a second at which the capsule shrinks or grows
#define CROUCH_RATE 4.0
// below the lowest of the hills by more than a fall through any gap
#define FALL_LIMIT -20.0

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
	// the node's transform is still the world file's, read as a camera's;
	// the actor writes it in its own frame once it moves
	start_transform = actor.getWorldTransform();
	stand_height = actor.getCollisionHeight();
	stand_min_velocity = actor.getMinVelocity();
	stand_max_velocity = actor.getMaxVelocity();
	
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
	#ifdef DEMO_ROAM
		roam_init();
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
	#ifdef DEMO_ROAM
		roam_shutdown();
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

/* A saved state has come back: the nodes and this script's variables, but
 * not the editor's player. The actor is the view again, without the
 * controls until the system script, on its next frame, plays the restored
 * game or pauses it under the menu.
 */
int restore() {
	engine.editor.setPlayer(actor);
	actor.setControls(0);
	engine.system.call("demo_world_restored");
	return 1;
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

/* Crouching: the engine only tracks the crouch state, the world makes it
 * show. The capsule shortens with its feet kept, which lowers the eye on
 * its top, and the walk and the run slow to a creep; letting go stands the
 * actor up again.
 */
void crouch_update() {
	int state = actor.getState(PLAYER_ACTOR_STATE_CROUCH);
	int crouched = (state == PLAYER_ACTOR_STATE_BEGIN || state == PLAYER_ACTOR_STATE_ENABLED);
	float target = crouched ? CROUCH_HEIGHT : stand_height;
	float height = actor.getCollisionHeight();
	float step = CROUCH_RATE * engine.game.getIFps();
	if(height < target) actor.setCollisionHeight(min(height + step,target));
	else if(height > target) actor.setCollisionHeight(max(height - step,target));
	actor.setMinVelocity(crouched ? CROUCH_VELOCITY : stand_min_velocity);
	actor.setMaxVelocity(crouched ? CROUCH_VELOCITY : stand_max_velocity);
}

/* Walls stand round the hills, but a player who still falls below the
 * world would fall for ever: the actor is put back at the start, at rest.
 */
void fall_update() {
	vec3 p = actor.getPosition();
	if(p.z > FALL_LIMIT) return;
	actor.setWorldTransform(start_transform);
	BodyRigid body = class_cast("BodyRigid",actor.getBody());
	if(body != 0) body.setLinearVelocity(vec3(0.0,0.0,0.0));
	actor.setVelocity(vec3(0.0,0.0,0.0));
	demo_log_actor("fell below the world, back");
	engine.system.call("hud_message","Back at the start");
}

int update() {
	// the world updates the nodes that are drawn; the actor must also think
	// when no camera sees it, and the smoke must rise before it is seen
	engine.world.addUpdateNode(actor);
	if(smoke != 0) engine.world.addUpdateNode(smoke);
	#ifdef DEMO_WALK
		walk_update();
	#endif
	#ifdef DEMO_ROAM
		roam_update();
	#endif
	crouch_update();
	fall_update();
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

/******************************************************************************\
*
* The recorded roam (DEMO_ROAM)
*
\******************************************************************************/

#ifdef DEMO_ROAM
	
	ControlsDummy roam_controls;
	ObjectTerrain roam_hills;
	int roam_frame;
	
	void roam_init() {
		roam_frame = 0;
		roam_hills = class_cast("ObjectTerrain",engine.editor.getNodeByName("hills"));
		roam_controls = new ControlsDummy();
		// along the floor, away from the door
		actor.setPhiAngle(180.0);
		actor.setControls(roam_controls);
	}
	
	void roam_shutdown() {
		actor.setControls(0);
		delete roam_controls;
	}
	
	/* The ground under a point: the floor's top on the floor, the hills'
	 * surface everywhere.
	 */
	float roam_ground(vec3 p) {
		vec3 o = roam_hills.getWorldPosition();
		float ground = roam_hills.getHeight(p.x - o.x,p.y - o.y) + o.z;
		if(abs(p.x) < 8.0 && abs(p.y) < 8.0) ground = max(ground,0.0);
		return ground;
	}
	
	/* The recording, by frame at 60 steps a second: a walk along the floor,
	 * then the same walk crouched, and a rest standing up; then, turned
	 * round, a run off the floor's edge onto the hills; a run into the
	 * world's edge from near it; a fall from outside the walls, which puts
	 * the actor back at the start; last, a walk into the lamp. Each frame
	 * logs the feet, the ground under them and the eye's height.
	 */
	void roam_update() {
		int f = roam_frame;
		roam_frame++;
		if(f == 360) actor.setPhiAngle(90.0);
		// a few metres short of the southern edge, on the hills
		if(f == 900) {
			vec3 p = vec3(-20.0,-58.0,0.0);
			p.z = roam_ground(p) + 0.1;
			actor.setWorldTransform(setTo(p,p + vec3(0.0,-1.0,0.0),vec3(0.0,0.0,1.0)));
		}
		// outside the walls, where nothing holds it
		if(f == 1200) actor.setWorldTransform(setTo(vec3(0.0,-80.0,5.0),vec3(0.0,-81.0,5.0),vec3(0.0,0.0,1.0)));
		// the lamp ahead, along -x
		if(f == 1400) actor.setWorldTransform(setTo(vec3(0.0,-2.0,0.0),vec3(-1.0,-2.0,0.0),vec3(0.0,0.0,1.0)));
		int walk = (f >= 60 && f < 300) || (f >= 360 && f < 1200) || f >= 1400;
		roam_controls.setState(CONTROLS_STATE_FORWARD,walk);
		roam_controls.setState(CONTROLS_STATE_RUN,(f >= 360 && f < 1200));
		roam_controls.setState(CONTROLS_STATE_CROUCH,(f >= 180 && f < 300));
		vec3 p = actor.getPosition();
		vec3 eye = actor.getIModelview() * vec3(0.0,0.0,0.0);
		log.message("Demo: roam %d %.3f %.3f %.3f ground %.3f eye %.3f\n",f,p.x,p.y,p.z,roam_ground(p),eye.z - p.z);
		if(f == 1500) engine.console.run("quit");
	}
	
#endif

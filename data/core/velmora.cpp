/* The demo's system script: the engine runs init once at start-up, update
 * every frame and shutdown at the end.
 *
 * It loads the demo world (unless DEMO_NO_WORLD is defined), or one of the
 * scenes of data/scenes with DEMO_SCENE_SKY, _TERRAIN, _VOLUMES, _WATER,
 * _GUI, _GRASS or _PARTICLES (another DEMO_SCENE_ name is an error of the
 * command line: it is logged and the start fails, so the launcher exits
 * with a non-zero status). With
 * -extern_define DEMO_SCREENSHOT it draws a fixed number of frames once the
 * world is there, saves the last one as "screenshots/demo.tga" (or the
 * scene's name) in the save path and quits; with DEMO_BENCHMARK it logs
 * the times of 30 frames after 10 warm-up frames and quits.
 *
 * The playable demo (the sections below init, update and shutdown): the
 * controls bound in the configuration on the first run, a start menu
 * (Play, Settings of shadows, post effects and the sound volume, Quit; Esc
 * brings it back while playing, which pauses the game, goes back from the
 * settings and goes on with the game from the menu), a HUD with
 * the frame rate, the game clock and the world's messages, and the console
 * on its key. DEMO_WALK plays the world script's recorded walk through the
 * door for a fixed number of frames, logs where the actor stands, saves
 * "demo_walk.tga" and quits; DEMO_CHECK opens the menu and the settings,
 * plays a few frames, saves the player's view as "demo_play.tga" and quits
 * (the launcher test of the menu).
 */

int frames;
int world_frames;
int clock_set;		// the fixed clock of this world is set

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
#elif DEMO_SCENE_GRASS
	#define DEMO_LOAD "world_load scenes/grass/grass"
	#define DEMO_FIXED
	#define DEMO_GRAB "video_grab grass.tga"
#elif DEMO_SCENE_PARTICLES
	#define DEMO_LOAD "world_load scenes/particles/particles"
	#define DEMO_FIXED
	#define DEMO_GRAB "video_grab particles.tga"
	// two seconds of the game clock: the smoke rises into a plume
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

#ifdef DEMO_WALK
	// frames of the recorded walk before the picture is taken: the actor
	// has gone through the door and stopped
	#define DEMO_WALK_FRAMES 100
#endif

#ifdef DEMO_BENCHMARK
	// frames drawn before and while the frame times are logged
	#define DEMO_WARMUP 10
	#define DEMO_MEASURED 30
#endif

int init() {
	frames = 0;
	world_frames = 0;
	clock_set = 0;
	// the engine's own materials before anything draws: every pass of the
	// renderer and every screen effect looks its material up by name
	engine.materials.load("core/materials/render.mat");
	engine.materials.load("core/materials/default.mat");
	log.message("Demo: init with %d arguments\n",engine.getNumArgs());
	log.message("Demo: data in %s, settings in %s\n",engine.getDataPath(),engine.getSavePath());
	log.message("Demo: window %dx%d\n",engine.app.getWidth(),engine.app.getHeight());
	// keep drawing without focus: under a bare X server no window has it
	engine.app.setUpdate(1);
	// a scene this script does not know loads nothing, rather than the
	// demo: a failed start ends the run with an error status
	if(demo_unknown_scene()) return 0;
	// tools that show only the GUI on this start-up leave the world out
	#ifndef DEMO_NO_WORLD
		engine.console.run(DEMO_LOAD);
	#endif
	demo_init();
	return 1;
}

/* Logs each DEMO_SCENE_ name given with -extern_define that is none of the
 * scenes above; returns how many there were.
 */
int demo_unknown_scene() {
	string known = ",DEMO_SCENE_SKY,DEMO_SCENE_TERRAIN,DEMO_SCENE_VOLUMES,DEMO_SCENE_WATER,DEMO_SCENE_GUI,DEMO_SCENE_GRASS,DEMO_SCENE_PARTICLES,";
	int unknown = 0;
	for(int i = 1; i + 1 < engine.getNumArgs(); i++) {
		string option = engine.getArg(i);
		while(strncmp(option,"-",1) == 0) option = substr(option,1);
		if(strcmp(option,"extern_define") != 0) continue;
		string names[0];
		strsplit(engine.getArg(i + 1),",",names);
		for(int j = 0; j < names.size(); j++) {
			string name = re_replace(names[j],"[ \t\r\n]","");
			if(strncmp(name,"DEMO_SCENE_",11) != 0) continue;
			if(strstr(known,"," + name + ",") != -1) continue;
			log.error("Demo: unknown scene %s\n",name);
			unknown++;
		}
	}
	return unknown;
}

int update() {
	if(frames < 3) log.message("Demo: update, frame %d\n",frames);
	frames++;
	if(engine.world.isLoaded()) world_frames++;
	// a world that did not ask for the fixed clock at its load gets it now
	if(world_frames == 1 && clock_set == 0) demo_world_loaded();
	#ifdef DEMO_SCREENSHOT
		// the grab happens at the end of the frame after the request
		if(world_frames == DEMO_FRAMES) {
			log.message("Demo: game step %f s\n",engine.game.getIFps());
			engine.console.run(DEMO_GRAB);
		}
		if(world_frames == DEMO_FRAMES + 2) engine.console.run("quit");
	#endif
	#ifdef DEMO_BENCHMARK
		// the time of the frame before this update
		if(world_frames > DEMO_WARMUP + 1 && world_frames <= DEMO_WARMUP + DEMO_MEASURED + 1) log.message("Demo: frame time %f ms\n",engine.app.getFTime() * 1000.0f);
		if(world_frames == DEMO_WARMUP + DEMO_MEASURED + 1) engine.console.run("quit");
	#endif
	demo_update();
	return 1;
}

int shutdown() {
	log.message("Demo: shutdown after %d frames\n",frames);
	demo_shutdown();
	return 1;
}

/******************************************************************************\
*
* The playable demo
*
\******************************************************************************/

/* Which runs are a player's: the picture, walk, benchmark and check runs
 * keep the menu and the HUD out of the way and step the game at a fixed
 * rate, so that what they draw and log is the same on every run.
 */
#ifdef DEMO_SCREENSHOT
	#define DEMO_UNATTENDED
#endif
#ifdef DEMO_WALK
	#define DEMO_UNATTENDED
#endif
#ifdef DEMO_BENCHMARK
	#define DEMO_UNATTENDED
#endif
#ifdef DEMO_CHECK
	#define DEMO_UNATTENDED
#endif
// the world script's recorded roam quits by itself
#ifdef DEMO_ROAM
	#define DEMO_UNATTENDED
#endif

int demo_playing;		// Play was pressed
int demo_escape;		// the Esc key was down on the last frame
int demo_restored;		// a saved state came back: the next frame hands it over

// the HUD's lines and how long the message stays
WidgetLabel hud_label;
WidgetLabel hud_text;
float hud_text_time;

// the menu's windows and the widgets the callbacks read
WidgetWindow menu_window;
WidgetWindow settings_window;
WidgetButton menu_buttons[0];
WidgetCheckBox settings_shadows;
WidgetCheckBox settings_post;
WidgetHSlider settings_volume;
WidgetLabel settings_volume_value;	// the volume in percent, beside its slider
string settings_offered;		// the names of the settings, for the check run

void demo_init() {
	// tools that show only the GUI get none of the demo's
	#ifdef DEMO_NO_WORLD
		return;
	#endif
	demo_playing = 0;
	demo_escape = 0;
	demo_restored = 0;
	controls_init();
	hud_init();
	menu_init();
	#ifndef DEMO_UNATTENDED
		menu_open();
	#endif
}

/* The game clock of the unattended runs: a fixed step whatever the frame
 * takes, from a known seed (a scene 30 steps a second, the demo 60). The
 * world's load resets the game clock, so it is set once the world is
 * there, never before its load.
 */
void demo_clock() {
	clock_set = 1;
	#ifdef DEMO_FIXED
		engine.game.setIFps(1.0 / 30.0);
		engine.game.setSeed(1);
	#elif DEMO_UNATTENDED
		engine.game.setIFps(1.0 / 60.0);
		engine.game.setSeed(1);
	#endif
	// the eye adapts to the first frame at once: these runs draw as fast as
	// the machine can, and an eye adapting over the real time between their
	// few frames would see another picture on every machine
	#ifdef DEMO_UNATTENDED
		engine.render.setHDRAdaptation(0.0);
	#endif
}

/* The world script calls this from its init: the clock is set before the
 * world's first step. A world that does not call it gets the clock from
 * its first frame on (update above). A world's load resets the sound's
 * settings too: the player's volume comes back here.
 */
void demo_world_loaded() {
	demo_clock();
	settings_restore_volume();
}

void demo_update() {
	#ifdef DEMO_NO_WORLD
		return;
	#endif
	hud_update();
	if(demo_restored) demo_restore();
	// Esc acts once per press
	int escape = engine.app.getKeyState(APP_KEY_ESC);
	if(escape && demo_escape == 0) menu_escape();
	demo_escape = escape;
	#ifdef DEMO_WALK
		walk_update();
	#endif
	#ifdef DEMO_CHECK
		check_update();
	#endif
}

void demo_shutdown() {
	#ifdef DEMO_NO_WORLD
		return;
	#endif
	menu_shutdown();
	hud_shutdown();
}

/******************************************************************************\
*
* Controls: bound in the configuration on the first run
*
\******************************************************************************/

/* The engine keeps the bindings in "velmora.cfg" in the save path; the
 * first run writes the demo's, later runs keep what the player changed.
 */
void controls_init() {
	if(engine.config.isExist("demo_controls")) return;
	// letters are their lower-case character codes
	engine.controls.setStateKey(CONTROLS_STATE_FORWARD,119);		// w
	engine.controls.setStateKey(CONTROLS_STATE_BACKWARD,115);		// s
	engine.controls.setStateKey(CONTROLS_STATE_MOVE_LEFT,97);		// a
	engine.controls.setStateKey(CONTROLS_STATE_MOVE_RIGHT,100);		// d
	engine.controls.setStateKey(CONTROLS_STATE_TURN_LEFT,APP_KEY_LEFT);
	engine.controls.setStateKey(CONTROLS_STATE_TURN_RIGHT,APP_KEY_RIGHT);
	engine.controls.setStateKey(CONTROLS_STATE_TURN_UP,APP_KEY_UP);
	engine.controls.setStateKey(CONTROLS_STATE_TURN_DOWN,APP_KEY_DOWN);
	engine.controls.setStateKey(CONTROLS_STATE_JUMP,32);			// space
	engine.controls.setStateKey(CONTROLS_STATE_CROUCH,99);			// c
	engine.controls.setStateKey(CONTROLS_STATE_RUN,APP_KEY_SHIFT);
	engine.controls.setStateKey(CONTROLS_STATE_USE,101);			// e
	engine.controls.setStateButton(CONTROLS_STATE_FIRE,APP_BUTTON_LEFT);
	engine.controls.setMouseSensitivity(1.0);
	engine.config.setInt("demo_controls",1);
	log.message("Demo: the controls are bound\n");
}

/******************************************************************************\
*
* HUD: the frame rate, the game clock and the world's messages
*
\******************************************************************************/

/* The frame rate and the clock change on every run: the unattended runs
 * leave that line out of their pictures, but show the world's messages.
 */
void hud_init() {
	Gui gui = engine.getGui();
	hud_label = new WidgetLabel(gui,"");
	hud_label.setFontSize(18);
	hud_label.setFontOutline(1);
	hud_text = new WidgetLabel(gui,"");
	hud_text.setFontSize(28);
	hud_text.setFontOutline(1);
	hud_text_time = 0.0;
	#ifndef DEMO_UNATTENDED
		gui.addChild(hud_label,GUI_ALIGN_OVERLAP | GUI_ALIGN_TOP | GUI_ALIGN_LEFT);
	#endif
}

void hud_update() {
	Gui gui = engine.getGui();
	hud_label.setText(format("%.0f fps   game time %.1f s",engine.app.getFps(),engine.game.getTime()));
	// the open console covers the top of the screen: the line waits in the
	// bottom right corner, below the console and beside the engine's logo
	if(engine.console.getActivity()) {
		hud_label.arrange();
		hud_label.setPosition(gui.getWidth() - hud_label.getWidth() - 8,gui.getHeight() - hud_label.getHeight() - 8);
	} else {
		hud_label.setPosition(8,8);
	}
	// the message lasts on the game clock, which the unattended runs fix
	if(hud_text_time > 0.0) {
		hud_text_time -= engine.game.getIFps();
		if(hud_text_time <= 0.0 && gui.isChild(hud_text)) gui.removeChild(hud_text);
	}
}

/* The world script calls this to show a message for a few seconds. An
 * overlapped label is centred when it is added, on the size of its text
 * then: it is added again with each new text.
 */
void hud_message(string text) {
	Gui gui = engine.getGui();
	if(gui.isChild(hud_text)) gui.removeChild(hud_text);
	hud_text.setText(text);
	gui.addChild(hud_text,GUI_ALIGN_OVERLAP | GUI_ALIGN_CENTER);
	hud_text_time = 3.0;
	log.message("Demo: message \"%s\"\n",text);
}

void hud_shutdown() {
	Gui gui = engine.getGui();
	if(gui.isChild(hud_label)) gui.removeChild(hud_label);
	if(gui.isChild(hud_text)) gui.removeChild(hud_text);
	delete hud_label;
	delete hud_text;
}

/******************************************************************************\
*
* The start menu: Play, Settings, Quit
*
\******************************************************************************/

WidgetButton menu_button(Gui gui,WidgetWindow window,string text,string callback) {
	WidgetButton button = new WidgetButton(gui,text);
	button.setWidth(220);
	button.setFontSize(22);
	button.setCallback(GUI_CLICKED,callback);
	window.addChild(button,GUI_ALIGN_EXPAND);
	menu_buttons.append(button);
	return button;
}

/* A heading of the settings, larger than the settings and apart from the
 * group above it; the box below it holds its settings, indented.
 */
WidgetVBox settings_heading(Gui gui,string text) {
	WidgetLabel heading = new WidgetLabel(gui,text);
	heading.setFontSize(20);
	settings_window.addChild(heading,GUI_ALIGN_LEFT);
	WidgetVBox box = new WidgetVBox(gui,12,6);
	settings_window.addChild(box,GUI_ALIGN_EXPAND);
	return box;
}

/* The box's own drawing ends at its square: the label keeps a blank's width
 * from it.
 */
WidgetCheckBox settings_check(Gui gui,WidgetVBox box,string text,int checked,string callback) {
	settings_offer(text);
	WidgetCheckBox check = new WidgetCheckBox(gui," " + text);
	check.setChecked(checked);
	check.setCallback(GUI_CHANGED,callback);
	box.addChild(check,GUI_ALIGN_LEFT);
	return check;
}

/* A slider in a row with its name before it and its value, in percent,
 * after it; the slider writes the value into that label itself. The name
 * lines up with the check boxes' labels above: it starts where their text
 * does, past the square, with the same blank.
 */
WidgetHSlider settings_slider(Gui gui,WidgetVBox box,string text,int min,int max,int value,string callback) {
	settings_offer(text);
	WidgetHBox row = new WidgetHBox(gui,0,0);
	box.addChild(row,GUI_ALIGN_LEFT);
	// a check box without a label is as wide as its square and the gap after it
	WidgetCheckBox square = new WidgetCheckBox(gui,"");
	square.arrange();
	settings_gap(gui,row,square.getWidth());
	delete square;
	WidgetLabel name = new WidgetLabel(gui," " + text);
	row.addChild(name,GUI_ALIGN_LEFT);
	settings_gap(gui,row,8);
	WidgetHSlider slider = new WidgetHSlider(gui,min,max,value);
	slider.setWidth(160);
	slider.setCallback(GUI_CHANGED,callback);
	row.addChild(slider,GUI_ALIGN_LEFT);
	settings_gap(gui,row,8);
	// as wide as "100%", so that the row keeps its width
	settings_volume_value = new WidgetLabel(gui,"100%");
	settings_volume_value.arrange();
	settings_volume_value.setWidth(settings_volume_value.getWidth());
	row.addChild(settings_volume_value,GUI_ALIGN_LEFT);
	slider.addAttach(settings_volume_value,"%d%%");
	slider.setValue(value);
	return slider;
}

/* An empty stretch of a row.
 */
void settings_gap(Gui gui,WidgetHBox row,int width) {
	WidgetLabel gap = new WidgetLabel(gui,"");
	gap.setWidth(width);
	row.addChild(gap,GUI_ALIGN_LEFT);
}

void settings_offer(string text) {
	if(strlen(settings_offered)) settings_offered += ", ";
	settings_offered += text;
}

void menu_init() {
	Gui gui = engine.getGui();
	settings_offered = "";
	menu_window = new WidgetWindow(gui,"Velmora");
	menu_window.setSpace(16,8);
	menu_window.setFontSize(28);
	menu_button(gui,menu_window,"Play","menu_play");
	menu_button(gui,menu_window,"Settings","menu_settings");
	menu_button(gui,menu_window,"Quit","menu_quit");
	
	// only what acts at once: the window only logs a gamma and does not act
	// on the vertical-sync flag, so neither is offered. The video settings
	// are console variables, which the configuration keeps; the volume is
	// kept there by this script.
	settings_window = new WidgetWindow(gui,"Settings");
	settings_window.setSpace(16,8);
	settings_window.setFontSize(28);
	WidgetVBox video = settings_heading(gui,"Video");
	settings_shadows = settings_check(gui,video,"Shadows",engine.console.getInt("render_force_no_shadows") == 0,"settings_changed");
	settings_post = settings_check(gui,video,"Post effects",engine.console.getInt("render_skip_post_processing") == 0,"settings_changed");
	WidgetVBox sound = settings_heading(gui,"Sound");
	settings_volume = settings_slider(gui,sound,"Volume",0,100,settings_saved_volume(),"settings_volume_changed");
	menu_button(gui,settings_window,"Back","settings_back");
}

/* The pointer is the menu's while it is up: mouse look is off. No button
 * is given the focus: a focused button is drawn lit, and the window would
 * hand its focus to the one last clicked, lit beside the one under the
 * pointer.
 */
void menu_show() {
	Gui gui = engine.getGui();
	if(gui.isChild(menu_window) == 0) gui.addChild(menu_window,GUI_ALIGN_OVERLAP | GUI_ALIGN_CENTER);
	engine.controls.setMouseEnabled(0);
	engine.app.setMouseGrab(0);
	engine.app.setMouseShow(1);
	log.message("Demo: menu, game time %.2f s\n",engine.game.getTime());
}

/* The menu as the game or the start shows it: the pointer is put below it
 * when it lies on the menu, or the button under it would be lit before the
 * player touched the mouse (mouse look leaves the pointer at the window's
 * centre, on Settings).
 */
void menu_open() {
	menu_show();
	int x0 = menu_window.getPositionX();
	int y0 = menu_window.getPositionY();
	int x = engine.app.getMouseX() - x0;
	int y = engine.app.getMouseY() - y0;
	if(x < 0 || x >= menu_window.getWidth() || y < 0 || y >= menu_window.getHeight()) return;
	y = min(y0 + menu_window.getHeight() + 24,engine.app.getHeight() - 1);
	engine.app.setMouse(x0 + menu_window.getWidth() / 2,y);
}

/* Esc goes one step back: from the game to the menu, from the settings to
 * the menu, and from the menu back to the game, as Play does. The start
 * menu has no game to go back to.
 */
void menu_escape() {
	Gui gui = engine.getGui();
	if(gui.isChild(settings_window)) {
		settings_back();
	} else if(gui.isChild(menu_window)) {
		if(demo_playing) menu_play();
	} else if(demo_playing) {
		// the player lets go of the keys and the mouse until Play, and the
		// game waits: its clock stops, and with it the physics and every
		// node that moves on the game's time
		engine.world.call("demo_pause");
		engine.game.setEnabled(0);
		menu_open();
	}
}

/* The world script calls this when a saved state has come back. The state
 * is not whole yet (the controls' part comes after the world script's), so
 * the next frame hands the game over.
 */
void demo_world_restored() {
	demo_restored = 1;
}

/* A restored game runs or shows its menu: one saved under the menu has its
 * clock stopped and comes back paused there, for Play to go on with (it
 * came back with no menu and the clock standing still); any other is
 * played on.
 */
void demo_restore() {
	demo_restored = 0;
	demo_playing = 1;
	if(engine.game.isEnabled()) {
		menu_play();
		return;
	}
	menu_remove(settings_window);
	engine.world.call("demo_pause");
	menu_open();
}

void menu_hide() {
	menu_remove(menu_window);
	menu_remove(settings_window);
}

/* A window leaves the screen without the focus of the button that took it
 * away: that button would stay lit when the window comes back.
 */
void menu_remove(WidgetWindow window) {
	Gui gui = engine.getGui();
	Widget focus = gui.getFocus();
	if(focus != 0 && window.isChild(focus)) focus.removeFocus();
	if(gui.isChild(window)) gui.removeChild(window);
}

/* Play starts the game, or goes on with it after Esc from where it
 * stopped: the world hands the actor the controls, and the mouse turns the
 * view (a world load switches mouse look off, so it is switched on here).
 */
void menu_play() {
	menu_hide();
	engine.game.setEnabled(1);
	log.message("Demo: play, game time %.2f s\n",engine.game.getTime());
	if(engine.world.isLoaded()) {
		engine.world.call("demo_play");
		demo_playing = 1;
	}
	engine.controls.setMouseEnabled(1);
	engine.app.setMouseGrab(1);
	engine.app.setMouseShow(0);
}

void menu_settings() {
	Gui gui = engine.getGui();
	menu_remove(menu_window);
	if(gui.isChild(settings_window) == 0) gui.addChild(settings_window,GUI_ALIGN_OVERLAP | GUI_ALIGN_CENTER);
	log.message("Demo: settings\n");
}

void settings_changed() {
	engine.console.setInt("render_force_no_shadows",settings_shadows.isChecked() == 0);
	engine.console.setInt("render_skip_post_processing",settings_post.isChecked() == 0);
}

/* The sound volume has no console variable: the configuration keeps it as
 * "demo_volume", in percent, until the next run.
 */
int settings_saved_volume() {
	if(engine.config.isExist("demo_volume") == 0) return 100;
	return clamp(engine.config.getInt("demo_volume"),0,100);
}

void settings_volume_changed() {
	engine.config.setInt("demo_volume",settings_volume.getValue());
	engine.sound.setVolume(settings_volume.getValue() / 100.0);
	log.message("Demo: volume %.2f\n",engine.sound.getVolume());
}

void settings_restore_volume() {
	if(engine.config.isExist("demo_volume")) engine.sound.setVolume(settings_saved_volume() / 100.0);
	log.message("Demo: volume %.2f\n",engine.sound.getVolume());
}

void settings_back() {
	menu_remove(settings_window);
	menu_show();
}

void menu_quit() {
	engine.console.run("quit");
}

void menu_shutdown() {
	menu_hide();
	// the windows delete the widgets they hold
	delete settings_window;
	delete menu_window;
	menu_buttons.clear();
}

/******************************************************************************\
*
* The recorded walk and the headless check
*
\******************************************************************************/

#ifdef DEMO_WALK
	void walk_update() {
		if(world_frames == DEMO_WALK_FRAMES) {
			vec3 p = engine.world.call("demo_actor_position");
			log.message("Demo: the actor stands at %.2f %.2f %.2f\n",p.x,p.y,p.z);
			vec3 c = engine.world.call("demo_crate_position");
			log.message("Demo: the top crate stands at %.2f %.2f %.2f\n",c.x,c.y,c.z);
			engine.console.run("video_grab demo_walk.tga");
		}
		if(world_frames == DEMO_WALK_FRAMES + 2) engine.console.run("quit");
	}
#endif

#ifdef DEMO_CHECK
	// the frames at which the menu is used as a player would; the shadows
	// go back on, so that the picture is the player's first view
	void check_update() {
		if(world_frames == 2) menu_show();
		if(world_frames == 4) menu_buttons[1].runCallback(GUI_CLICKED);
		if(world_frames == 5) log.message("Demo: settings offered: %s\n",settings_offered);
		if(world_frames == 6) settings_shadows.setChecked(0);
		if(world_frames == 7) {
			log.message("Demo: shadows off %d\n",engine.console.getInt("render_force_no_shadows"));
			settings_shadows.setChecked(1);
		}
		if(world_frames == 8) menu_buttons[3].runCallback(GUI_CLICKED);
		if(world_frames == 10) menu_buttons[0].runCallback(GUI_CLICKED);
		if(world_frames == 70) {
			vec3 p = engine.world.call("demo_actor_position");
			log.message("Demo: the actor stands at %.2f %.2f %.2f\n",p.x,p.y,p.z);
			engine.console.run("video_grab demo_play.tga");
		}
		if(world_frames == 72) engine.console.run("quit");
	}
#endif

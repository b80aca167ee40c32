/* The arena's world script: the engine runs init when the world is loaded,
 * update every frame and shutdown when the world goes; restore runs instead
 * of init when a saved game comes back.
 */

#include <first_game/player.h>
#include <first_game/crates.h>
#include <first_game/hud.h>

AmbientSource count_sound;
int frame;

int init() {
	frame = 0;
	controls_init();
	player_init();
	crates_init();
	hud_init();
	count_sound = new AmbientSource("first_game/count.wav",0);
	#ifdef FIRST_GAME_AUTOPLAY
		autoplay_init();
	#endif
	log.message("First game: the arena is ready\n");
	return 1;
}

int update() {
	frame++;
	player_update();
	#ifdef FIRST_GAME_AUTOPLAY
		autoplay_update();
	#endif
	return 1;
}

int shutdown() {
	hud_shutdown();
	delete count_sound;
	return 1;
}

// crates.h calls this when the score changes
void score_changed() {
	hud_show(score);
	if(score == 0) return;
	count_sound.play();
	log.message("First game: the count sound plays\n");
}

/* "state_restore" in the console brings the world back as it was saved:
 * the nodes and this script's numbers, strings and nodes. What the script
 * made itself (the widgets, the sound) is made again here, and the player
 * is the view again.
 */
int restore() {
	player_init();
	crates_restored();
	hud_init();
	count_sound = new AmbientSource("first_game/count.wav",0);
	log.message("First game: the game is restored, score %d\n",score);
	#ifdef FIRST_GAME_AUTOPLAY
		autoplay_restored();
	#endif
	return 1;
}

#ifdef FIRST_GAME_AUTOPLAY
	
	int autoplay_end;		// the frame to quit at
	int autoplay_restored_at;	// the frame a saved game came back at
	
	// a fixed game step, so that every run plays alike
	void autoplay_init() {
		engine.game.setIFps(1.0 / 60.0);
		engine.game.setSeed(1);
		autoplay_end = 260;
		autoplay_restored_at = 0;
	}
	
	// a restored game is not played again: its reset is pressed, and it
	// ends half a second later
	void autoplay_restored() {
		autoplay_restored_at = frame;
		autoplay_end = frame + 30;
		if(engine.editor.getPlayer() == player) log.message("First game: the player is the view\n");
	}
	
	void autoplay_update() {
		if(frame == autoplay_end) engine.console.run("quit");
		if(autoplay_restored_at) {
			if(frame == autoplay_restored_at + 10) hud_reset.runCallback(GUI_CLICKED);
			return;
		}
		player_autoplay(frame);
		crates_autoplay(frame);
		if(frame == 230) {
			log.message("First game: score %d\n",score);
			engine.console.run("state_save first_game");
		}
		hud_autoplay(frame);
	}
	
#endif

/* The GUI: the score in the top left corner, the reset button in the top
 * right one.
 */

WidgetLabel hud_score;
WidgetButton hud_reset;

void hud_init() {
	Gui gui = engine.getGui();
	hud_score = new WidgetLabel(gui,"");
	hud_score.setFontSize(32);
	hud_score.setFontOutline(1);
	gui.addChild(hud_score,GUI_ALIGN_OVERLAP | GUI_ALIGN_TOP | GUI_ALIGN_LEFT);
	// an overlapped widget may be moved, here off the corner
	hud_score.setPosition(12,8);
	hud_reset = new WidgetButton(gui,"Reset");
	hud_reset.setFontSize(24);
	// a click calls the function of this name in this script
	hud_reset.setCallback(GUI_CLICKED,"hud_reset_clicked");
	gui.addChild(hud_reset,GUI_ALIGN_OVERLAP | GUI_ALIGN_TOP | GUI_ALIGN_RIGHT);
	hud_show(score);
}

void hud_show(int score) {
	hud_score.setText(format("Crates: %d / %d",score,NUM_CRATES));
	log.message("First game: the label shows \"%s\"\n",hud_score.getText());
}

void hud_reset_clicked() {
	crates_reset();
	log.message("First game: the level is reset\n");
}

/* The widgets are the script's: they leave the screen and go with the
 * world.
 */
void hud_shutdown() {
	Gui gui = engine.getGui();
	if(gui.isChild(hud_score)) gui.removeChild(hud_score);
	if(gui.isChild(hud_reset)) gui.removeChild(hud_reset);
	delete hud_score;
	delete hud_reset;
}

#ifdef FIRST_GAME_AUTOPLAY
	
	// the button pressed as a click would
	void hud_autoplay(int frame) {
		if(frame == 240) hud_reset.runCallback(GUI_CLICKED);
	}
	
#endif

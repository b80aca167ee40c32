/* The GUI scene's world script: the fixed camera becomes the view, and each
 * GUI object gets a label at its top and a button in its middle; a click
 * on a button logs which one it was.
 */

WidgetLabel labels[0];
WidgetButton buttons[0];

void panel_clicked() {
	log.message("GUI scene: the panel's button is clicked\n");
}

void screen_clicked() {
	log.message("GUI scene: the screen's button is clicked\n");
}

void add_widgets(Gui gui,string name,string callback) {
	WidgetLabel label = new WidgetLabel(gui,name);
	label.setFontSize(40);
	gui.addChild(label,GUI_ALIGN_TOP);
	// the button's height is its text's: the middle of the GUI is on it
	WidgetButton button = new WidgetButton(gui,"Press me");
	button.setFontSize(40);
	button.setWidth(256);
	button.setCallback(GUI_CLICKED,callback);
	gui.addChild(button,GUI_ALIGN_CENTER);
	labels.append(label);
	buttons.append(button);
}

int init() {
	Node camera = engine.editor.getNodeByName("camera");
	if(camera == 0) {
		log.error("GUI scene: the world has no camera\n");
		return 0;
	}
	engine.editor.setPlayer(camera);
	ObjectGui panel = class_cast("ObjectGui",engine.editor.getNodeByName("panel"));
	ObjectGuiMesh screen = class_cast("ObjectGuiMesh",engine.editor.getNodeByName("screen"));
	if(panel == 0 || screen == 0) {
		log.error("GUI scene: the world has no GUI objects\n");
		return 0;
	}
	add_widgets(panel.getGui(),"Panel","panel_clicked");
	add_widgets(screen.getGui(),"Screen","screen_clicked");
	log.message("GUI scene: ready\n");
	return 1;
}

int update() {
	return 1;
}

int shutdown() {
	for(int i = 0; i < labels.size(); i++) {
		delete labels[i];
		delete buttons[i];
	}
	labels.clear();
	buttons.clear();
	engine.editor.setPlayer(0);
	return 1;
}

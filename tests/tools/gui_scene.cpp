// gui_scene: starts the engine as the launcher does, builds a named scene of
// widgets on a 640 x 480 screen GUI, runs 2 s of GUI time and prints the
// layout table.
//
//   gui_scene -scene NAME [-grab FILE] [-wait] [-slow MS] [engine arguments...]
//
// Table: one line per widget under the root, pre-order: name (data string,
// "-" without one), type name, position, size and its text if any (a scroll
// box's: its across and down scroll values). -grab
// takes a screenshot first. -wait prints the table, "ready", then a line
// "callback NAME GUI_..." per change, click, double click, focus-in or pointer leave of a
// named widget until SIGTERM, and the table again at the end; -slow pauses
// MS milliseconds after each of those frames, as a slow renderer would. A SIGUSR1
// during the wait asks for a line "frame" once a whole frame has run after it.
//
// Scenes: "layout", "boxes", "split", "lists", "controls", "values",
// "gizmo", "window" (a moveable window "win" at 100, 100 around an empty
// 200 x 100 box), "message" (a logged line in the engine's message dialog),
// "file" (a file dialog "dialog" on -path DIR with -filter TEXT; at exit it
// prints "path", "file" and "tabs" lines and an "item TEXT" line per list
// item), "image" (an image dialog "dialog" of -image FILE), "dialogs" (a
// message, a colour and an image dialog side by side);
// a check box's or a toggle button's state, a value widget's value
// and a gizmo's position follow the text column. The scene is built on the
// engine's screen GUI, which the engine updates, draws and feeds with input,
// so both back ends lay out and measure alike.

#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/App.h"
#include "engine/Console.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/Widget.h"
#include "gui/containers/WidgetVBox.h"
#include "gui/containers/WidgetHBox.h"
#include "gui/containers/WidgetGridBox.h"
#include "gui/containers/WidgetGroupBox.h"
#include "gui/containers/WidgetTabBox.h"
#include "gui/containers/WidgetScrollBox.h"
#include "gui/widgets/WidgetVPaned.h"
#include "gui/widgets/WidgetHPaned.h"
#include "gui/widgets/WidgetComboBox.h"
#include "gui/widgets/WidgetListBox.h"
#include "gui/widgets/WidgetTreeBox.h"
#include "gui/widgets/WidgetEditLine.h"
#include "gui/widgets/WidgetEditText.h"
#include "gui/widgets/WidgetLabel.h"
#include "gui/widgets/WidgetButton.h"
#include "gui/widgets/WidgetCheckBox.h"
#include "gui/widgets/WidgetIcon.h"
#include "gui/widgets/WidgetHSpacer.h"
#include "gui/widgets/WidgetSprite.h"
#include "gui/widgets/WidgetCanvas.h"
#include "gui/widgets/WidgetHSlider.h"
#include "gui/widgets/WidgetVSlider.h"
#include "gui/widgets/WidgetSpinBox.h"
#include "gui/widgets/WidgetManipulatorTranslator.h"
#include "gui/containers/WidgetWindow.h"
#include "gui/dialogs/WidgetDialogMessage.h"
#include "gui/dialogs/WidgetDialogFile.h"
#include "gui/dialogs/WidgetDialogColor.h"
#include "gui/dialogs/WidgetDialogImage.h"
#include "base/Log.h"
#include "image/Image.h"
#include "math/Transform.h"

namespace {

volatile sig_atomic_t stop = 0;
void on_term(int) { stop = 1; }
// a test's input sent before the signal has been read and handled once a
// frame begun after it is over
volatile sig_atomic_t asked = 0;
void on_ask(int) { asked = asked + 1; }

const char *callback_names[] = { "GUI_SHOW", "GUI_FOCUS_IN", "GUI_FOCUS_OUT", "GUI_CHANGED", "GUI_CLICKED",
	"GUI_DOUBLE_CLICKED", "GUI_PRESSED", "GUI_KEY_PRESSED", "GUI_ENTER", "GUI_LEAVE", "GUI_DRAG_DROP" };

class Reporter : public WidgetCallbackBase {
	public:
		explicit Reporter(int id) : id(id) { }
		void operator()(Widget *widget) override {
			printf("callback %s %s\n",widget->getData(),callback_names[id]);
			fflush(stdout);
		}
	private:
		int id;
};

// the scene's widgets, deleted last first
std::vector<Widget*> widgets;

template <class T> T *add(T *w,const char *name) {
	w->setData(name);
	widgets.push_back(w);
	if(name && *name) {
		const int ids[] = { GUI_CHANGED, GUI_CLICKED, GUI_DOUBLE_CLICKED, GUI_FOCUS_IN, GUI_LEAVE };
		for(int id : ids) w->setCallback(id,new Reporter(id));
	}
	return w;
}

WidgetVBox *sized(Gui *gui,const char *name,int w,int h,int background = 0) {
	WidgetVBox *box = add(new WidgetVBox(gui),name);
	box->setWidth(w);
	box->setHeight(h);
	box->setBackground(background);
	return box;
}

void build_window(Gui *gui) {
	WidgetWindow *win = add(new WidgetWindow(gui,"win"),"win");
	win->addChild(sized(gui,"content",200,100),0);
	win->setPosition(100,100);
	gui->addChild(win,GUI_ALIGN_OVERLAP);
}

// a dialog as the engine shows its own: centred, overlapped, modal
void show_dialog(Gui *gui,WidgetDialog *dialog) {
	gui->addChild(dialog,GUI_ALIGN_CENTER | GUI_ALIGN_OVERLAP);
	dialog->setPermanentFocus();
}

WidgetDialogFile *file_dialog = nullptr;

void build_file(Gui *gui,const char *path,const char *filter) {
	file_dialog = add(new WidgetDialogFile(gui,"Open"),"dialog");
	if(filter) file_dialog->setFilter(filter);
	if(path) file_dialog->setPath(path);
	show_dialog(gui,file_dialog);
}

void print_file() {
	if(file_dialog == nullptr) return;
	printf("path %s\nfile %s\ntabs %s\n",file_dialog->getPath(),file_dialog->getFile(),file_dialog->getTabs());
	WidgetListBox *list = file_dialog->getListBox();
	for(int i = 0; list && i < list->getNumItems(); i++) printf("item %s\n",list->getItemText(i));
	fflush(stdout);
}

void build_image(Gui *gui,const char *image) {
	WidgetDialogImage *dialog = add(new WidgetDialogImage(gui,nullptr),"dialog");
	dialog->setTexture(image);
	show_dialog(gui,dialog);
}

void build_dialogs(Gui *gui) {
	WidgetDialogMessage *message = add(new WidgetDialogMessage(gui,"Message"),"message");
	message->setMessageText("A message above the buttons");
	message->setPosition(8,8);
	gui->addChild(message,GUI_ALIGN_OVERLAP);
	WidgetDialogColor *color = add(new WidgetDialogColor(gui,nullptr),"color");
	color->setWebColor("3366cc");
	color->setPosition(8,172);
	gui->addChild(color,GUI_ALIGN_OVERLAP);
	// a picture of four quarters made in code
	Image picture;
	picture.create2D(96,24,IMAGE_FORMAT_RGBA8);
	unsigned char *p = picture.getPixels();
	for(int y = 0; p && y < 24; y++) {
		for(int x = 0; x < 96; x++, p += 4) {
			p[0] = (x < 48) ? 255 : 32;
			p[1] = (y < 12) ? 200 : 64;
			p[2] = (unsigned char)(x * 2);
			p[3] = 255;
		}
	}
	WidgetDialogImage *image = add(new WidgetDialogImage(gui,nullptr),"image");
	gui->addChild(image,GUI_ALIGN_OVERLAP);
	image->setImage(picture);
	// fitting keeps the dialog's centre: place it afterwards
	image->setPosition(300,2);
}

void build_message(Engine *engine) {
	Log::message("The engine's message dialog\n");
	engine->dialogMessage("Notice");
}

void build_layout(Gui *gui) {
	WidgetVBox *v = add(new WidgetVBox(gui,4,4),"v");
	gui->addChild(v,GUI_ALIGN_EXPAND);
	v->addChild(sized(gui,"a",100,20),GUI_ALIGN_EXPAND);
	v->addChild(sized(gui,"b",50,30),GUI_ALIGN_EXPAND);
	WidgetHBox *h = add(new WidgetHBox(gui,2,2),"h");
	v->addChild(h,0);
	h->addChild(sized(gui,"c",40,10),0);
	h->addChild(sized(gui,"d",30,15),GUI_ALIGN_EXPAND);
	h->addChild(sized(gui,"e",20,5),GUI_ALIGN_BOTTOM);
}

void build_boxes(Gui *gui) {
	WidgetVBox *v = add(new WidgetVBox(gui,4,4),"boxes");
	v->setBackground(1);
	gui->addChild(v,GUI_ALIGN_EXPAND);
	WidgetHBox *row = add(new WidgetHBox(gui,4,4),"row");
	row->setBackground(1);
	v->addChild(row,GUI_ALIGN_EXPAND);
	WidgetGridBox *grid = add(new WidgetGridBox(gui,2,2,2),"grid");
	grid->setBackground(1);
	row->addChild(grid,0);
	for(int i = 0; i < 4; i++) {
		char name[16];
		snprintf(name,sizeof(name),"cell%d",i);
		grid->addChild(sized(gui,name,30,20,1),0);
	}
	WidgetGroupBox *group = add(new WidgetGroupBox(gui,"",4,4),"group");
	group->setBackground(1);
	group->addChild(sized(gui,"inside",60,40,1),GUI_ALIGN_EXPAND);
	row->addChild(group,0);
	WidgetTabBox *tabs = add(new WidgetTabBox(gui,2,2),"tabs");
	tabs->addTab("");
	tabs->addChild(sized(gui,"page0",80,50,1),GUI_ALIGN_EXPAND);
	tabs->addTab("");
	tabs->addChild(sized(gui,"page1",80,50,1),GUI_ALIGN_EXPAND);
	tabs->setCurrentTab(0);
	row->addChild(tabs,0);
	WidgetScrollBox *scroll = add(new WidgetScrollBox(gui,2,2),"scroll");
	scroll->setWidth(120);
	scroll->setHeight(100);
	scroll->addChild(sized(gui,"content",200,400,1),0);
	v->addChild(scroll,GUI_ALIGN_LEFT);
	WidgetHBox *panes = add(new WidgetHBox(gui,4,4),"panes");
	v->addChild(panes,GUI_ALIGN_EXPAND);
	WidgetVPaned *vp = add(new WidgetVPaned(gui),"vpaned");
	vp->addChild(sized(gui,"vtop",100,40,1),GUI_ALIGN_EXPAND);
	vp->addChild(sized(gui,"vbottom",100,40,1),GUI_ALIGN_EXPAND);
	panes->addChild(vp,GUI_ALIGN_EXPAND);
	WidgetHPaned *hp = add(new WidgetHPaned(gui),"hpaned");
	hp->addChild(sized(gui,"hleft",60,80,1),GUI_ALIGN_EXPAND);
	hp->addChild(sized(gui,"hright",60,80,1),GUI_ALIGN_EXPAND);
	panes->addChild(hp,GUI_ALIGN_EXPAND);
	// the Tab chain through the boxes that take the focus
	group->setNextFocus(scroll);
	scroll->setNextFocus(tabs);
	tabs->setNextFocus(group);
}

void build_split(Gui *gui) {
	WidgetVPaned *split = add(new WidgetVPaned(gui),"split");
	gui->addChild(split,GUI_ALIGN_EXPAND);
	split->addChild(sized(gui,"top",100,50),GUI_ALIGN_EXPAND);
	split->addChild(sized(gui,"bottom",100,50),GUI_ALIGN_EXPAND);
}

void build_lists(Gui *gui) {
	WidgetComboBox *combo = add(new WidgetComboBox(gui),"combo");
	combo->addItem("alpha");
	combo->addItem("beta");
	combo->addItem("gamma");
	gui->addChild(combo,GUI_ALIGN_LEFT);
	WidgetListBox *list = add(new WidgetListBox(gui),"list");
	for(int i = 0; i < 5; i++) {
		char text[16];
		snprintf(text,sizeof(text),"l%d",i);
		list->addItem(text);
	}
	gui->addChild(list,GUI_ALIGN_LEFT);
	WidgetTreeBox *tree = add(new WidgetTreeBox(gui),"tree");
	int top = tree->addItem("top");
	int child = tree->addItem("child");
	tree->addItemChild(top,child);
	tree->setCurrentItem(top);
	gui->addChild(tree,GUI_ALIGN_LEFT);
	WidgetEditLine *line = add(new WidgetEditLine(gui,"abc"),"line");
	line->setWidth(200);
	gui->addChild(line,GUI_ALIGN_LEFT);
	WidgetEditLine *pass = add(new WidgetEditLine(gui,"hidden"),"pass");
	pass->setPassword(1);
	pass->setWidth(200);
	gui->addChild(pass,GUI_ALIGN_LEFT);
	WidgetEditText *text = add(new WidgetEditText(gui,"one\ntwo"),"text");
	text->setWidth(200);
	gui->addChild(text,GUI_ALIGN_LEFT);
}

// an image of one colour made in code
Image solid(int w,int h,unsigned char r,unsigned char g,unsigned char b) {
	Image image;
	image.create2D(w,h);
	unsigned char *p = image.getPixels();
	for(int i = 0; p && i < w * h; i++) {
		p[i * 4 + 0] = r;
		p[i * 4 + 1] = g;
		p[i * 4 + 2] = b;
		p[i * 4 + 3] = 255;
	}
	return image;
}

void build_controls(Gui *gui) {
	gui->addChild(add(new WidgetLabel(gui,"Caption"),"caption"),GUI_ALIGN_LEFT);
	gui->addChild(add(new WidgetButton(gui,"Push"),"push"),GUI_ALIGN_LEFT);
	WidgetButton *toggle = add(new WidgetButton(gui,"Toggle"),"toggle");
	toggle->setToggleable(1);
	gui->addChild(toggle,GUI_ALIGN_LEFT);
	gui->addChild(add(new WidgetCheckBox(gui,"Check"),"check"),GUI_ALIGN_LEFT);
	WidgetCheckBox *r1 = add(new WidgetCheckBox(gui,"One"),"r1");
	WidgetCheckBox *r2 = add(new WidgetCheckBox(gui,"Two"),"r2");
	WidgetCheckBox *r3 = add(new WidgetCheckBox(gui,"Three"),"r3");
	r2->addAttach(r1);
	r3->addAttach(r1);
	r1->setChecked(1);
	gui->addChild(r1,GUI_ALIGN_LEFT);
	gui->addChild(r2,GUI_ALIGN_LEFT);
	gui->addChild(r3,GUI_ALIGN_LEFT);
	WidgetIcon *icon = add(new WidgetIcon(gui),"icon");
	icon->setImage(solid(64,64,64,160,255));
	gui->addChild(icon,GUI_ALIGN_LEFT);
	gui->addChild(add(new WidgetHSpacer(gui),""),GUI_ALIGN_EXPAND);
	WidgetSprite *sprite = add(new WidgetSprite(gui),"sprite");
	sprite->setImage(solid(40,20,255,128,0));
	gui->addChild(sprite,GUI_ALIGN_LEFT);
	WidgetCanvas *canvas = add(new WidgetCanvas(gui),"canvas");
	canvas->setWidth(200);
	canvas->setHeight(100);
	int p = canvas->addPolygon();
	canvas->setPolygonColor(p,vec4(0.2f,0.6f,0.2f,1.0f));
	canvas->addPolygonPoint(p,vec3(10.0f,10.0f,0.0f));
	canvas->addPolygonPoint(p,vec3(190.0f,10.0f,0.0f));
	canvas->addPolygonPoint(p,vec3(100.0f,90.0f,0.0f));
	int t = canvas->addText();
	canvas->setText(t,"canvas");
	canvas->setTextPosition(t,vec3(70.0f,30.0f,0.0f));
	int l = canvas->addLine();
	canvas->setLineColor(l,vec4(1.0f,1.0f,0.0f,1.0f));
	canvas->addLinePoint(l,vec3(0.0f,99.0f,0.0f));
	canvas->addLinePoint(l,vec3(199.0f,0.0f,0.0f));
	gui->addChild(canvas,GUI_ALIGN_LEFT);
}

void build_values(Gui *gui) {
	WidgetHSlider *slider = add(new WidgetHSlider(gui,0,100,0),"slider");
	slider->setWidth(200);
	WidgetLabel *readout = add(new WidgetLabel(gui,""),"readout");
	slider->addAttach(readout,"%d",1,0);
	slider->setValue(30);
	gui->addChild(slider,GUI_ALIGN_LEFT);
	gui->addChild(readout,GUI_ALIGN_LEFT);
	WidgetHBox *row = add(new WidgetHBox(gui),"");
	WidgetEditLine *num = add(new WidgetEditLine(gui,""),"num");
	WidgetSpinBox *spin = add(new WidgetSpinBox(gui,0,10,0),"spin");
	num->addAttach(spin,"%d",1,0);
	spin->setValue(5);
	row->addChild(num,GUI_ALIGN_LEFT);
	row->addChild(spin,GUI_ALIGN_LEFT);
	gui->addChild(row,GUI_ALIGN_LEFT);
}

void build_gizmo(Gui *gui) {
	WidgetManipulatorTranslator *gizmo = add(new WidgetManipulatorTranslator(gui),"gizmo");
	gizmo->setSize(128);
	gizmo->setProjection(perspective(60.0f,1.0f,0.1f,100.0f));
	gizmo->setModelview(lookAt(vec3(0.0f,0.0f,10.0f),vec3(0.0f,0.0f,0.0f),vec3(0.0f,1.0f,0.0f)));
	gui->addChild(gizmo,GUI_ALIGN_OVERLAP);
}

void print_widget(const Widget *w) {
	const char *name = w->getData();
	const char *text = nullptr;
	if(w->getType() == WIDGET_GROUPBOX) text = static_cast<const WidgetGroupBox*>(w)->getText();
	if(w->getType() == WIDGET_WINDOW || w->getType() == WIDGET_DIALOG) text = static_cast<const WidgetWindow*>(w)->getText();
	if(w->getType() == WIDGET_TABBOX) text = static_cast<const WidgetTabBox*>(w)->getCurrentTabText();
	if(w->getType() == WIDGET_COMBOBOX) text = static_cast<const WidgetComboBox*>(w)->getCurrentItemText();
	if(w->getType() == WIDGET_LISTBOX) text = static_cast<const WidgetListBox*>(w)->getCurrentItemText();
	if(w->getType() == WIDGET_TREEBOX) text = static_cast<const WidgetTreeBox*>(w)->getCurrentItemText();
	if(w->getType() == WIDGET_EDITLINE) text = static_cast<const WidgetEditLine*>(w)->getText();
	char state[64] = "";
	if(w->getType() == WIDGET_LABEL) text = static_cast<const WidgetLabel*>(w)->getText();
	if(w->getType() == WIDGET_ICON) text = static_cast<const WidgetIcon*>(w)->getText();
	if(w->getType() == WIDGET_BUTTON) {
		const WidgetButton *b = static_cast<const WidgetButton*>(w);
		text = b->getText();
		if(b->isToggleable()) snprintf(state,sizeof(state)," %d",b->isToggled());
	}
	if(w->getType() == WIDGET_CHECKBOX) {
		const WidgetCheckBox *c = static_cast<const WidgetCheckBox*>(w);
		text = c->getText();
		snprintf(state,sizeof(state)," %d",c->isChecked());
	}
	if(w->getType() == WIDGET_HSLIDER || w->getType() == WIDGET_VSLIDER) snprintf(state,sizeof(state)," %d",static_cast<const WidgetSlider*>(w)->getValue());
	if(w->getType() == WIDGET_SPINBOX) snprintf(state,sizeof(state)," %d",static_cast<const WidgetSpinBox*>(w)->getValue());
	if(w->getType() == WIDGET_EXTEND && strcmp(w->getData(),"gizmo") == 0) {
		vec3 p = static_cast<const WidgetManipulator*>(w)->getTransform().getColumn3(3);
		snprintf(state,sizeof(state)," %.3f %.3f %.3f",p.x,p.y,p.z);
	}
	String lines;
	// a scroll box shows how far it is scrolled, across and down
	if(w->getType() == WIDGET_SCROLLBOX) {
		const WidgetScrollBox *b = static_cast<const WidgetScrollBox*>(w);
		lines = String::format("%d,%d",b->getHScrollValue(),b->getVScrollValue());
		text = lines.get();
	}
	if(w->getType() == WIDGET_EDITTEXT) {
		const WidgetEditText *e = static_cast<const WidgetEditText*>(w);
		for(int i = 0; i < e->getNumLines(); i++) {
			if(i) lines.append('|');
			lines += e->getLineText(i);
		}
		text = lines.get();
	}
	printf("%s %s %d %d %d %d",(name && *name) ? name : "-",w->getTypeName(),w->getPositionX(),w->getPositionY(),w->getWidth(),w->getHeight());
	if(text && *text) printf(" %s",text);
	printf("%s\n",state);
	for(int i = 0; i < w->getNumChilds(); i++) {
		const Widget *c = w->getChild(i);
		if(c) print_widget(c);
	}
}

void print_table(Gui *gui) {
	// the engine's drop-down console is not part of the scene
	const Widget *console = engine.console ? dynamic_cast<const Widget*>(engine.console->getScreen()) : nullptr;
	for(int i = 0; i < gui->getNumChilds(); i++) {
		if(gui->getChild(i) != console) print_widget(gui->getChild(i));
	}
	fflush(stdout);
}

} // namespace

int main(int argc,char **argv) {
	const char *scene = nullptr;
	const char *grab = nullptr;
	const char *path = nullptr;
	const char *filter = nullptr;
	const char *image = nullptr;
	int wait = 0;
	int slow = 0;
	// the demo's system script without its world: the scene is the GUI alone
	std::vector<std::string> args = { argv[0], "-video_mode", "0", "-extern_define", "DEMO_NO_WORLD" };
	for(int i = 1; i < argc; i++) {
		if(strcmp(argv[i],"-scene") == 0 && i + 1 < argc) scene = argv[++i];
		else if(strcmp(argv[i],"-grab") == 0 && i + 1 < argc) grab = argv[++i];
		else if(strcmp(argv[i],"-wait") == 0) wait = 1;
		else if(strcmp(argv[i],"-slow") == 0 && i + 1 < argc) slow = atoi(argv[++i]);
		else if(strcmp(argv[i],"-path") == 0 && i + 1 < argc) path = argv[++i];
		else if(strcmp(argv[i],"-filter") == 0 && i + 1 < argc) filter = argv[++i];
		else if(strcmp(argv[i],"-image") == 0 && i + 1 < argc) image = argv[++i];
		else args.push_back(argv[i]);
	}
	if(scene == nullptr || (strcmp(scene,"layout") && strcmp(scene,"boxes") && strcmp(scene,"split") && strcmp(scene,"lists") &&
		strcmp(scene,"controls") && strcmp(scene,"values") && strcmp(scene,"gizmo") && strcmp(scene,"window") && strcmp(scene,"message") &&
		strcmp(scene,"file") && strcmp(scene,"image") && strcmp(scene,"dialogs"))) {
		fprintf(stderr,"usage: gui_scene -scene layout|boxes|split|lists|controls|values|gizmo|window|message|file|image|dialogs [-grab FILE] [-wait] [-slow MS] [-path DIR] [-filter TEXT] [-image FILE] [engine arguments...]\n");
		return 1;
	}
	std::vector<char*> engine_argv;
	for(std::string &a : args) engine_argv.push_back(&a[0]);
	engine_argv.push_back(nullptr);
	
	Engine *engine = new Engine((int)args.size(),engine_argv.data(),"Velmora Brisoma",nullptr);
	// after the engine's own handlers: a terminate ends the wait cleanly
	signal(SIGTERM,on_term);
	signal(SIGUSR1,on_ask);
	App *app = ::engine.app;
	if(app) {
		app->setMouseGrab(0);
		app->setMouseShow(1);
		// frames run whether the window has the focus or not
		app->setUpdate(1);
	}
	
	Gui *gui = ::engine.gui;
	if(gui == nullptr) {
		fprintf(stderr,"gui_scene: the engine has no GUI\n");
		engine->shutdown();
		delete engine;
		return 1;
	}
	gui->setSize(640,480);
	if(strcmp(scene,"layout") == 0) build_layout(gui);
	else if(strcmp(scene,"boxes") == 0) build_boxes(gui);
	else if(strcmp(scene,"split") == 0) build_split(gui);
	else if(strcmp(scene,"controls") == 0) build_controls(gui);
	else if(strcmp(scene,"values") == 0) build_values(gui);
	else if(strcmp(scene,"gizmo") == 0) build_gizmo(gui);
	else if(strcmp(scene,"window") == 0) build_window(gui);
	else if(strcmp(scene,"message") == 0) build_message(engine);
	else if(strcmp(scene,"file") == 0) build_file(gui,path,filter);
	else if(strcmp(scene,"image") == 0) build_image(gui,image);
	else if(strcmp(scene,"dialogs") == 0) build_dialogs(gui);
	else build_lists(gui);
	
	// one frame of the engine, which updates and draws its GUI with the
	// window's mouse and keys
	auto run_frame = [&]() {
		if(engine->isDone()) return 0;
		engine->doUpdate();
		engine->doRender();
		// a wheel notch and a double click count in the one frame they came in
		if(app) {
			int buttons = app->getMouseButton();
			if(buttons & (APP_BUTTON_UP | APP_BUTTON_DOWN)) app->clearMouseButtonState(APP_BUTTON_UP | APP_BUTTON_DOWN);
			if(buttons & APP_BUTTON_DCLICK) app->clearMouseButtonState(APP_BUTTON_DCLICK);
		}
		engine->doSwap();
		return 1;
	};
	
	while(gui->getTime() < 2.0f && run_frame()) { }
	if(grab) {
		char *grab_argv[] = { (char*)"video_grab", (char*)grab, nullptr };
		engine->video_grab(2,grab_argv);
		run_frame();
	}
	print_table(gui);
	if(wait) {
		printf("ready\n");
		fflush(stdout);
		sig_atomic_t answered = 0;
		while(stop == 0) {
			sig_atomic_t ask = asked;
			if(run_frame() == 0) break;
			// a slow renderer's frames: the input of a pause comes in one frame
			if(slow > 0) usleep((useconds_t)slow * 1000);
			if(ask != answered) {
				printf("frame\n");
				fflush(stdout);
				answered = ask;
			}
		}
		print_table(gui);
	}
	print_file();
	
	for(auto it = widgets.rbegin(); it != widgets.rend(); ++it) delete *it;
	widgets.clear();
	engine->shutdown();
	delete engine;
	return 0;
}

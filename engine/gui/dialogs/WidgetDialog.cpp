/* WidgetDialog: construction, outcome bookkeeping and the dialog keys.
 */

#include "engine/App.h"
#include "gui/Gui.h"
#include "gui/dialogs/WidgetDialog.h"

/*
 */
static int clear_key_state(int key) {
	App *app = App::get();
	return app ? app->clearKeyState(key) : 0;
}

/*
 */
WidgetDialog::WidgetDialog(Gui *gui,const char *str) : WidgetWindow(gui,nullptr), done(0), result(0) {
	type = WIDGET_DIALOG;
	setText(str);
	content_box = new WidgetVBox(gui,4,4);
	// The qualified call reaches the window's own box; the dialog's addChild() would put
	// content_box into itself.
	WidgetWindow::addChild(content_box,GUI_ALIGN_EXPAND);
	button_row = new WidgetHBox(gui,4,0);
	WidgetWindow::addChild(button_row,GUI_ALIGN_RIGHT | GUI_ALIGN_BOTTOM);
	ok_button = new WidgetButton(gui,"Ok");
	cancel_button = new WidgetButton(gui,"Cancel");
	button_row->addChild(ok_button,GUI_ALIGN_RIGHT);
	button_row->addChild(cancel_button,GUI_ALIGN_RIGHT);
	String path = gui ? gui->getResourceName() : "";
	ok_button->setTexture((path + "dialog_ok.png").get());
	cancel_button->setTexture((path + "dialog_cancel.png").get());
	ok_button->arrange();
	cancel_button->arrange();
	// Ok copies Cancel's width, so both are arranged first, after their textures are set.
	ok_button->setWidth(cancel_button->getWidth());
	setCallback(GUI_SHOW,new WidgetCallback<WidgetDialog>(this,&WidgetDialog::show));
	ok_button->setCallback(GUI_CLICKED,new WidgetCallback<WidgetDialog>(this,&WidgetDialog::ok_clicked));
	cancel_button->setCallback(GUI_CLICKED,new WidgetCallback<WidgetDialog>(this,&WidgetDialog::cancel_clicked));
}

WidgetDialog::~WidgetDialog() {
	// The buttons go before their row, and all of it before ~WidgetWindow deletes the box around
	// them.
	cancel_button = nullptr;
	ok_button = nullptr;
	button_row = nullptr;
	content_box = nullptr;
}

/*
 */
int WidgetDialog::isDone() {
	// Hands over each outcome once: after Cancel, done is -1, so the first call moves -1 to result
	// and returns 1, and the next returns 0 with result unchanged.
	if(done == 0) return 0;
	result = done;
	done = 0;
	return 1;
}

// Unlike these three, getNumChilds() and getChild() are not redirected and still ask the window's
// box.
void WidgetDialog::addChild(Widget *widget,int f) { content_box->addChild(widget,f); }
void WidgetDialog::removeChild(Widget *widget) { content_box->removeChild(widget); }
void WidgetDialog::replaceChild(Widget *new_widget,Widget *old_widget,int f) { content_box->replaceChild(new_widget,old_widget,f); }

int WidgetDialog::getKeyActivity(unsigned int key) const {
	(void)key;
	return isChild(Gui::getFocus());
}

/*
 */
int WidgetDialog::keyPress(unsigned int key) {
	Widget *focus = Gui::getFocus();
	// The dialog's own getKeyActivity() is nonzero while it has the focus, so without the test for
	// this it would block its own keys.
	if(isChild(focus) && (focus == this || focus->getKeyActivity(key) == 0)) {
		if(clear_key_state(APP_KEY_RETURN)) {
			ok_button->runCallback(GUI_CLICKED);
		} else if(clear_key_state(' ')) {
			if(ok_button->isFocused()) ok_button->runCallback(GUI_CLICKED);
			else if(cancel_button->isFocused()) cancel_button->runCallback(GUI_CLICKED);
		}
	}
	// Escape cancels even when the focused widget wants the key
	if(isChild(Gui::getFocus()) && clear_key_state(APP_KEY_ESC)) cancel_button->runCallback(GUI_CLICKED);
	return WidgetWindow::keyPress(key);
}

/*
 */
void WidgetDialog::show() {
	// Drops an outcome not yet collected; result keeps its old value until isDone() takes a new
	// one.
	done = 0;
	if(isChild(Gui::getFocus())) ok_button->setFocus();
}

void WidgetDialog::ok_clicked() {
	// Set before the callback, so that a handler on the dialog can already call isDone().
	done = 1;
	runCallback(GUI_CLICKED);
}

void WidgetDialog::cancel_clicked() {
	done = -1;
	runCallback(GUI_CLICKED);
}

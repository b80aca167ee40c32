/* Widget: fields, lifecycle and accessors.
 */

#include <math.h>

#include "base/Log.h"
#include "gui/Gui.h"
#include "gui/fonts/Font.h"
#include "gui/Widget.h"
#include "script/Interpreter.h"

/*
 */
static const char *type_names[] = {
	"WidgetVBox", "WidgetHBox", "WidgetVPaned", "WidgetHPaned", "WidgetGridBox",
	"WidgetGroupBox", "WidgetTabBox", "WidgetScrollBox", "WidgetWindow", "WidgetDialog",
	"WidgetLabel", "WidgetSprite", "WidgetCanvas", "WidgetIcon", "WidgetButton",
	"WidgetCheckBox", "WidgetComboBox", "WidgetMenuBar", "WidgetMenuBox", "WidgetListBox",
	"WidgetTreeBox", "WidgetVSpacer", "WidgetHSpacer", "WidgetVSlider", "WidgetHSlider",
	"WidgetVScroll", "WidgetHScroll", "WidgetSpinBox", "WidgetEditLine", "WidgetEditText",
	"WidgetExtend",
};

/*
 */
Widget::Widget(int type,Gui *gui) : type(type), gui(gui), parent(NULL), flags(0), enabled(1),
	hidden(0), removed(0), next_focus(NULL), previous_focus(NULL), position_x(0), position_y(0),
	width(0), height(0), arranged_width(0), arranged_height(0), mouse_x(0), mouse_y(0),
	mouse_over(0), selected(0), expose_time(-1e8f), focus_time(-1e8f), selection_time(-1e8f),
	font(NULL), font_size(0), font_color(0.0f,0.0f,0.0f,0.0f), font_outline(0), font_wrapped(0),
	font_rich(0), drag_widget(NULL), tooltip_armed(1), tooltip_x(0), tooltip_y(0) {
	for(int i = 0; i < GUI_NUM_CALLBACKS; i++) {
		Slot &s = callbacks[i];
		s.callback = NULL;
		s.enabled = 1;
		s.key = 0;
		s.ctrl = 0;
		s.alt = 0;
		s.shift = 0;
	}
	if(gui) gui->add_child(this);
}

Widget::~Widget() {
	// script values that refer to the widget read as null from now on
	Interpreter::removeExternObject(this);
	if(gui) {
		if(Gui::getFocus() == this) {
			gui->setMouseButton(0);
			Gui::setMouseGrab(0);
			Gui::setFocus(NULL);
		}
		Gui::removePermanentFocus(this);
		gui->remove_child(this);
		for(int i = 0; i < GUI_NUM_CALLBACKS; i++) {
			if(callbacks[i].callback == NULL) continue;
			// a pair queued for another widget goes with its object
			gui->remove_callback(callbacks[i].callback);
			delete callbacks[i].callback;
			callbacks[i].callback = NULL;
		}
		// copied: each removeAttach shortens the list of the other side only
		Vector<Attach> list = attaches;
		for(int i = 0; i < list.size(); i++) {
			if(gui->is_child(list[i].widget)) list[i].widget->removeAttach(this);
		}
	} else {
		if(Gui::getFocus() == this) Gui::setFocus(NULL);
		Gui::removePermanentFocus(this);
		for(int i = 0; i < GUI_NUM_CALLBACKS; i++) delete callbacks[i].callback;
	}
	// no Tab link and no remembered focus may point at a dead widget
	if(Gui::getPreviousFocus() == this) Gui::previous_focus = NULL;
	if(Gui::getOverlappedFocus() == this) Gui::setOverlappedFocus(NULL);
	// Tab links are one-way: any widget of any Gui may still name this one
	for(Set<Gui*>::Iterator it = Gui::instances.begin(); it != Gui::instances.end(); ++it) {
		Gui *g = it->key;
		for(Set<Widget*>::Iterator w = g->widgets.begin(); w != g->widgets.end(); ++w) {
			if(w->key->next_focus == this) w->key->next_focus = NULL;
			if(w->key->previous_focus == this) w->key->previous_focus = NULL;
		}
	}
	if(parent) {
		Widget *p = parent;
		parent = NULL;
		p->removeChild(this);
	}
}

/*
 */
const char *Widget::getTypeName(int t) {
	if(t < 0 || t >= (int)(sizeof(type_names) / sizeof(type_names[0]))) return NULL;
	return type_names[t];
}

const char *Widget::getTypeName() const {
	return getTypeName(type);
}

void Widget::setParent(Widget *widget) {
	if(widget == this || (widget && isChild(widget))) return;
	if(parent) {
		Widget *p = parent;
		p->removeChild(this);
	}
	parent = widget;
}

/*
 */
void Widget::setEnabled(int enable) {
	enabled = enable;
	for(int i = 0; i < attaches.size(); i++) {
		attaches[i].widget->enabled = enable;
	}
}

int Widget::isEnabled() const {
	for(const Widget *w = this; w; w = w->parent) {
		if(w->enabled == 0) return 0;
	}
	return 1;
}

void Widget::setHidden(int hide) {
	hidden = hide;
	if(hide == 0 || gui == NULL) return;
	Widget *f = Gui::getFocus();
	if(f && isChild(f)) {
		gui->setMouseButton(0);
		Gui::setMouseGrab(0);
		Gui::setFocus(NULL);
	}
}

int Widget::is_removed() const {
	for(const Widget *w = this; w; w = w->parent) {
		if(w->removed) return 1;
	}
	return 0;
}

void Widget::setNextFocus(Widget *widget) {
	next_focus = widget;
	if(widget) widget->previous_focus = this;
}

/*
 */
void Widget::setFont(const char *name) {
	if(gui) font = gui->loadFont(name);
}

Font *Widget::getFont() const {
	if(font) return font;
	return gui ? gui->getFont() : NULL;
}

int Widget::getFontSize() const {
	if(font_size || gui == NULL) return font_size;
	return gui->getDefaultSize();
}

const vec4 &Widget::getFontColor() const {
	const float e = 1e-6f;
	if(gui == NULL) return font_color;
	if(fabsf(font_color.x) >= e || fabsf(font_color.y) >= e || fabsf(font_color.z) >= e || fabsf(font_color.w) >= e) return font_color;
	return gui->getDefaultColor();
}

/*
 */
void Widget::addChild(Widget *widget,int f) { (void)widget; (void)f; }
void Widget::removeChild(Widget *widget) { (void)widget; }
void Widget::replaceChild(Widget *new_widget,Widget *old_widget,int f) { (void)new_widget; (void)old_widget; (void)f; }
int Widget::isChild(const Widget *widget) const { return widget == this; }
int Widget::getNumChilds() const { return 0; }
Widget *Widget::getChild(int num) const { (void)num; return NULL; }
void Widget::setTime(double time) { expose_time = time; }
void Widget::update(float ifps) { (void)ifps; }
void Widget::arrange() { }
void Widget::expand(int w,int h) { (void)w; (void)h; }
void Widget::destroy() { }

void Widget::raise(Widget *widget) {
	(void)widget;
	if(parent) parent->raise(this);
}

void Widget::show(Widget *widget,int x,int y,int sx,int sy) {
	if(parent) parent->show(widget,x + position_x,y + position_y,sx,sy);
}

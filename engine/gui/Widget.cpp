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

long long Widget::num_visits = 0;

/*
 */
Widget::Widget(int type,Gui *gui) : type(type), gui(gui), parent(nullptr), flags(0), enabled(1),
	hidden(0), removed(0), next_focus(nullptr), previous_focus(nullptr), position_x(0), position_y(0),
	width(0), height(0), arranged_width(0), arranged_height(0), mouse_x(0), mouse_y(0),
	mouse_over(0), selected(0), expose_time(-1e8f), focus_time(-1e8f), selection_time(-1e8f),
	font(nullptr), font_size(0), font_color(0.0f,0.0f,0.0f,0.0f), font_outline(0), font_wrapped(0),
	font_rich(0), drag_widget(nullptr), tooltip_armed(1), tooltip_x(0), tooltip_y(0), child_index(-1) {
	// The namer arrays must start null, because set_focus_link and the destructor walk them as
	// intrusive lists that end at null.
	for(int i = 0; i < 2; i++) {
		focus_namers[i] = nullptr;
		focus_namer_prev[i] = nullptr;
		focus_namer_next[i] = nullptr;
	}
	for(int i = 0; i < GUI_NUM_CALLBACKS; i++) {
		Slot &s = callbacks[i];
		s.callback = nullptr;
		s.enabled = 1;
		s.key = 0;
		s.ctrl = 0;
		s.alt = 0;
		s.shift = 0;
	}
	// Registration comes last, so the Gui receives a widget whose fields are all set.
	if(gui) gui->add_child(this);
}

// By this point the derived part is gone, so virtual calls on this object resolve to Widget's own
// versions.
Widget::~Widget() {
	// script values that refer to the widget read as null from now on
	Interpreter::removeExternObject(this);
	if(gui) {
		if(Gui::getFocus() == this) {
			gui->setMouseButton(0);
			Gui::setMouseGrab(0);
			Gui::setFocus(nullptr);
		}
		Gui::removePermanentFocus(this);
		gui->remove_child(this);
		for(int i = 0; i < GUI_NUM_CALLBACKS; i++) {
			if(callbacks[i].callback == nullptr) continue;
			// a pair queued for another widget goes with its object
			gui->remove_callback(callbacks[i].callback,this);
			delete callbacks[i].callback;
			callbacks[i].callback = nullptr;
		}
		// copied: each removeAttach shortens the list of the other side only
		Vector<Attach> list = attaches;
		for(int i = 0; i < list.size(); i++) {
			// An attached widget may have left the registry already, so is_child is asked before
			// its pointer is used.
			if(gui->is_child(list[i].widget)) list[i].widget->removeAttach(this);
		}
	} else {
		if(Gui::getFocus() == this) Gui::setFocus(nullptr);
		Gui::removePermanentFocus(this);
		for(int i = 0; i < GUI_NUM_CALLBACKS; i++) delete callbacks[i].callback;
	}
	// no Tab link and no remembered focus may point at a dead widget
	if(Gui::getPreviousFocus() == this) Gui::previous_focus = nullptr;
	if(Gui::getOverlappedFocus() == this) Gui::setOverlappedFocus(nullptr);
	// Tab links are one-way: the widgets that name this one are listed here
	for(int kind = 0; kind < 2; kind++) {
		// Dropping the own link takes this widget off its target's namer list. The loop then
		// clears the head namer's link, which unlists it and moves the head on, until the list is
		// empty.
		set_focus_link(kind,nullptr);
		while(focus_namers[kind]) {
			num_visits++;
			focus_namers[kind]->set_focus_link(kind,nullptr);
		}
	}
	if(parent) {
		Widget *p = parent;
		// Cleared first, so the dying widget no longer names a parent while removeChild runs.
		parent = nullptr;
		p->removeChild(this);
	}
}

/*
 */
const char *Widget::getTypeName(int t) {
	// The table has 31 names, so 0 to 30 are valid; its order must match the widget type numbers.
	if(t < 0 || t >= (int)(sizeof(type_names) / sizeof(type_names[0]))) return nullptr;
	return type_names[t];
}

const char *Widget::getTypeName() const {
	return getTypeName(type);
}

void Widget::setParent(Widget *widget) {
	// A cycle in the parent links would make the upward walks in isEnabled and is_removed endless.
	// Null passes and detaches the widget.
	if(widget == this || (widget && isChild(widget))) return;
	if(parent) {
		Widget *p = parent;
		p->removeChild(this);
	}
	// Set after the old parent has let go. Only the upward link changes here; the new parent's
	// child list is not touched.
	parent = widget;
}

/*
 */
void Widget::setEnabled(int enable) {
	enabled = enable;
	for(int i = 0; i < attaches.size(); i++) {
		// Writes the field instead of calling setEnabled: attaches are listed on both sides, so a
		// call would bounce back without end.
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
	if(hide == 0 || gui == nullptr) return;
	Widget *f = Gui::getFocus();
	// The focus is dropped when it lies on this widget or below it, since isChild also accepts the
	// widget itself.
	if(f && isChild(f)) {
		gui->setMouseButton(0);
		Gui::setMouseGrab(0);
		Gui::setFocus(nullptr);
	}
}

int Widget::is_removed() const {
	for(const Widget *w = this; w; w = w->parent) {
		if(w->removed) return 1;
	}
	return 0;
}

// After A.setNextFocus(B), A's next is B and B's previous is A; A is listed in B's namers of kind
// 0, and B in A's namers of kind 1.
void Widget::setNextFocus(Widget *widget) {
	set_focus_link(0,widget);
	if(widget) widget->set_focus_link(1,this);
}

// Moves one link (0 next, 1 previous) and keeps the target's doubly linked namer list in step, in
// constant time without a search.
void Widget::set_focus_link(int kind,Widget *widget) {
	Widget *&link = kind ? previous_focus : next_focus;
	if(link == widget) return;
	if(link) {
		// Without a predecessor this widget is the list head, so the old target's head pointer
		// moves on instead.
		if(focus_namer_prev[kind]) focus_namer_prev[kind]->focus_namer_next[kind] = focus_namer_next[kind];
		else link->focus_namers[kind] = focus_namer_next[kind];
		if(focus_namer_next[kind]) focus_namer_next[kind]->focus_namer_prev[kind] = focus_namer_prev[kind];
		focus_namer_prev[kind] = nullptr;
		focus_namer_next[kind] = nullptr;
	}
	link = widget;
	if(widget) {
		// Inserted at the front; the own predecessor pointer is already null here.
		focus_namer_next[kind] = widget->focus_namers[kind];
		if(focus_namer_next[kind]) focus_namer_next[kind]->focus_namer_prev[kind] = this;
		widget->focus_namers[kind] = this;
	}
}

/*
 */
void Widget::setFont(const char *name) {
	if(gui) font = gui->loadFont(name);
}

Font *Widget::getFont() const {
	if(font) return font;
	return gui ? gui->getFont() : nullptr;
}

// Size 0 means unset and takes the Gui's default; without a Gui it stays 0.
int Widget::getFontSize() const {
	if(font_size || gui == nullptr) return font_size;
	return gui->getDefaultSize();
}

const vec4 &Widget::getFontColor() const {
	const float e = 1e-6f;
	if(gui == nullptr) return font_color;
	// A colour counts as unset only when all four components are near zero, so opaque black
	// (0,0,0,1) is kept, while fully transparent black gives the default.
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
Widget *Widget::getChild(int num) const { (void)num; return nullptr; }
// Restarts the expose fade, which get_expose measures from this stamp.
void Widget::setTime(double time) { expose_time = time; }
void Widget::update(float ifps) { (void)ifps; }
void Widget::arrange() { }
void Widget::expand(int w,int h) { (void)w; (void)h; }
void Widget::destroy() { }

void Widget::raise(Widget *widget) {
	(void)widget;
	// Each level passes itself, so an overriding ancestor receives its own direct child, not the
	// widget first raised.
	if(parent) parent->raise(this);
}

void Widget::show(Widget *widget,int x,int y,int sx,int sy) {
	// Adds this widget's position at each step up: x = 5 in a widget at 10, whose parent sits at
	// 20, becomes 15 and then 35.
	if(parent) parent->show(widget,x + position_x,y + position_y,sx,sy);
}

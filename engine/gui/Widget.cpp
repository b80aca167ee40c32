/* Widget: registration, focus, callbacks, text settings and drawing helpers.
 */

#include "base/Log.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/Font.h"
#include "gui/Widget.h"
#include "gui/fonts/FontWrap.h"
#include "gui/fonts/FontRich.h"

/*
 */
Widget::Widget(int type,Gui *gui) : type(type), gui(gui), parent(NULL),
	flags(0), enabled(1), hidden(0), position_x(0), position_y(0), width(0), height(0),
	min_width(0), min_height(0), next_focus(NULL), prev_focus(NULL),
	font(NULL), font_size(0), font_color_set(0), font_outline(0), font_wrap(0), font_rich(0) {
	for(int i = 0; i < GUI_NUM_CALLBACKS; i++) {
		slots[i].callback = NULL;
		slots[i].key = 0;
		slots[i].ctrl = 0;
		slots[i].alt = 0;
		slots[i].shift = 0;
	}
	if(gui) gui->add_child(this);
}

Widget::~Widget() {
	if(gui) {
		gui->remove_child(this);
		if(Gui::getFocus() == this) {
			Gui::setFocus(NULL);
			Gui::setMouseGrab(0);
			gui->setMouseButton(0);
		}
	} else if(Gui::getFocus() == this) {
		Gui::setFocus(NULL);
	}
	Gui::removePermanentFocus(this);
	// nothing may point at a dead widget
	if(Gui::getOverlappedFocus() == this) Gui::setOverlappedFocus(NULL);
	if(Gui::previous_focus == this) Gui::previous_focus = NULL;
	if(next_focus && next_focus->prev_focus == this) next_focus->prev_focus = NULL;
	if(prev_focus && prev_focus->next_focus == this) prev_focus->next_focus = NULL;
	if(parent) parent->removeChild(this);
	// a callback may be queued for another widget: it goes with its owner
	for(int i = 0; i < GUI_NUM_CALLBACKS; i++) {
		if(slots[i].callback == NULL) continue;
		if(gui) gui->remove_callback(slots[i].callback);
		delete slots[i].callback;
	}
}

/*
 */
void Widget::setEnabled(int enable) {
	enabled = enable;
	for(int i = 0; i < getNumChilds(); i++) {
		getChild(i)->setEnabled(enable);
	}
}

void Widget::setHidden(int hide) {
	hidden = hide;
	if(hide == 0 || gui == NULL) return;
	Widget *f = Gui::getFocus();
	if(f && (f == this || isChild(f))) {
		gui->setMouseButton(0);
		Gui::setMouseGrab(0);
		Gui::setFocus(NULL);
	}
}

void Widget::setNextFocus(Widget *widget) {
	next_focus = widget;
	if(widget) widget->prev_focus = this;
}

/*
 */
void Widget::setCallback(int callback,WidgetCallbackBase *cb) {
	if(callback < 0 || callback >= GUI_NUM_CALLBACKS) return;
	if(slots[callback].callback == cb) return;
	if(gui && slots[callback].callback) gui->remove_callback(slots[callback].callback);
	delete slots[callback].callback;
	slots[callback].callback = cb;
}

WidgetCallbackBase *Widget::getCallback(int callback) const {
	if(callback < 0 || callback >= GUI_NUM_CALLBACKS) return NULL;
	return slots[callback].callback;
}

void Widget::setCallbackAccel(int callback,unsigned int key,int ctrl,int alt,int shift) {
	if(callback < 0 || callback >= GUI_NUM_CALLBACKS) return;
	Slot &s = slots[callback];
	s.key = key;
	s.ctrl = ctrl;
	s.alt = alt;
	s.shift = shift;
	for(int i = 0; i < accel_slots.size(); i++) {
		if(accel_slots[i] == callback) return;
	}
	accel_slots.append(callback);
}

void Widget::run_callback(int callback,Widget *widget) {
	if(gui == NULL || callback < 0 || callback >= GUI_NUM_CALLBACKS) return;
	if(slots[callback].callback) gui->add_callback(slots[callback].callback,widget);
}

/*
 */
void Widget::setFocus() {
	Widget *old = Gui::getFocus();
	if(old == this) return;
	if(old) old->run_callback(GUI_FOCUS_OUT,old);
	Gui::setFocus(this);
	run_callback(GUI_FOCUS_IN,this);
}

int Widget::isFocused() const {
	return (Gui::getFocus() == this);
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
	if(font_color_set || gui == NULL) return font_color;
	return gui->getDefaultColor();
}

/*
 */
void Widget::update(float ifps) { (void)ifps; }
void Widget::arrange() {
	min_width = width;
	min_height = height;
}
void Widget::expand(int w,int h) {
	min_width = w;
	min_height = h;
}
void Widget::checkCallbacks(int x,int y) { (void)x; (void)y; }
void Widget::render(int x,int y,int w,int h) {
	(void)x; (void)y; (void)w; (void)h;
	render();
}
void Widget::render() { }
void Widget::keyPress(unsigned int key) { (void)key; }
int Widget::getKeyActivity(unsigned int key) const { (void)key; return 0; }
void Widget::destroy() { }

void Widget::addChild(Widget *widget,int f) { (void)widget; (void)f; }
void Widget::removeChild(Widget *widget) { (void)widget; }
void Widget::replaceChild(Widget *old_widget,Widget *new_widget,int f) { (void)old_widget; (void)new_widget; (void)f; }
int Widget::isChild(const Widget *widget) const { (void)widget; return 0; }
int Widget::getNumChilds() const { return 0; }
Widget *Widget::getChild(int num) const { (void)num; return NULL; }

/******************************************************************************\
*
* Text and drawing
*
\******************************************************************************/

/*
 */
void Widget::get_text_size(const char *text,int &w,int &h,int rich) {
	w = 0;
	h = 0;
	Font *f = getFont();
	if(f == NULL || text == NULL || gui == NULL) return;
	int size = getFontSize();
	if(rich || font_rich) {
		gui->getFontRich()->parse(gui,f,size,font_wrap,getFontColor(),text,w,h);
	} else if(font_wrap) {
		gui->getFontWrap()->parse(f,size,getFontColor(),text,w,h);
	} else {
		f->getSize(size,text,w,h);
	}
}

void Widget::render_text(int x,int y,const vec4 &color,const char *text,int w,int rich) {
	Font *f = getFont();
	if(f == NULL || text == NULL || gui == NULL) return;
	int size = getFontSize();
	f->setOutline(font_outline);
	gui->set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	if(rich || font_rich) {
		int h = 0;
		FontRich *r = gui->getFontRich();
		r->parse(gui,f,size,font_wrap,color,text,w,h);
		r->render(x,y);
	} else if(font_wrap) {
		int h = 0;
		FontWrap *fw = gui->getFontWrap();
		fw->parse(f,size,color,text,w,h);
		fw->render(f,x,y);
	} else {
		f->setColor(color.x,color.y,color.z,color.w);
		f->puts(x,y - size / 4 + 1,size,text);
	}
}

void Widget::render_quad(int x0,int y0,int x1,int y1,const vec4 &color) {
	if(gui) gui->render_quad((float)x0,(float)y0,0.0f,0.0f,color,color,(float)x1,(float)y1,1.0f,1.0f,color,color);
}

void Widget::render_button(int cw,int ch,int w,int h,float s0,float t0,float s1,float t1,const vec4 &color) {
	if(gui == NULL) return;
	// nine parts: corners cw x ch, the middle of the texture stretched
	float xs[4] = { 0.0f, (float)cw, (float)(w - cw), (float)w };
	float ys[4] = { 0.0f, (float)ch, (float)(h - ch), (float)h };
	float ss[4] = { s0, s0 + (s1 - s0) * 0.5f, s0 + (s1 - s0) * 0.5f, s1 };
	float ts[4] = { t0, t0 + (t1 - t0) * 0.5f, t0 + (t1 - t0) * 0.5f, t1 };
	for(int j = 0; j < 3; j++) {
		for(int i = 0; i < 3; i++) {
			gui->render_quad(xs[i],ys[j],ss[i],ts[j],color,color,xs[i + 1],ys[j + 1],ss[i + 1],ts[j + 1],color,color);
		}
	}
}

/*
 */
void Widget::set_blend_func(int src,int dest) { if(gui) gui->set_blend_func(src,dest); }
void Widget::render_quad_begin(Texture *texture) { if(gui) gui->render_quad_begin(texture); }
void Widget::render_quad_end() { if(gui) gui->render_quad_end(); }
void Widget::render_line_begin() { if(gui) gui->render_line_begin(); }
void Widget::render_line_end() { if(gui) gui->render_line_end(); }
void Widget::render_line(float x,float y,const vec4 &color) { if(gui) gui->render_line(x,y,color); }

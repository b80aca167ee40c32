/* WidgetGroupBox: frame, title gap and the content box.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/containers/WidgetGroupBox.h"

/*
 */
WidgetGroupBox::WidgetGroupBox(Gui *gui,const char *str,int x,int y) : Widget(WIDGET_GROUPBOX,gui), background(0) {
	setText(str);
	box = new WidgetVBox(gui,x,y);
	box->setFlags(GUI_ALIGN_EXPAND);
	// The link is set by hand because the box is an internal part: getChild and getNumChilds look
	// through it and report its contents.
	box->parent = this;
}

WidgetGroupBox::~WidgetGroupBox() {
	// The box is detached first, so it has no parent while it is being deleted.
	box->parent = nullptr;
	delete box;
}

/*
 */
void WidgetGroupBox::setBackground(int b) {
	background = b;
	box->setBackground(b);
}

void WidgetGroupBox::addChild(Widget *widget,int f) { box->addChild(widget,f); }
void WidgetGroupBox::removeChild(Widget *widget) { box->removeChild(widget); }
void WidgetGroupBox::replaceChild(Widget *new_widget,Widget *old_widget,int f) { box->replaceChild(new_widget,old_widget,f); }
int WidgetGroupBox::isChild(const Widget *widget) const { return widget == this || box->isChild(widget); }
int WidgetGroupBox::getNumChilds() const { return box->getNumChilds(); }
Widget *WidgetGroupBox::getChild(int num) const { return box->getChild(num); }
int WidgetGroupBox::getKeyActivity(unsigned int key) const { return box->getKeyActivity(key); }

void WidgetGroupBox::setTime(double time) {
	box->setTime(time);
	Widget::setTime(time);
}

void WidgetGroupBox::update(float ifps) {
	box->update(ifps);
	Widget::update(ifps);
}

void WidgetGroupBox::checkCallbacks(int x,int y) {
	// The mouse is kept for render, which passes it on to the inner box once the offset of border
	// and title is known. The group itself reacts only when it has a background.
	mouse_x = x;
	mouse_y = y;
	if(background) check_default_callbacks(x,y);
}

int WidgetGroupBox::keyPress(unsigned int key) {
	// The content sees the key first, but its result is dropped; the caller gets that of the base
	// class.
	box->keyPress(key);
	return Widget::keyPress(key);
}

/*
 */
void WidgetGroupBox::arrange() {
	box->arrange();
	arranged_width = box->getWidth();
	arranged_height = box->getHeight();
	if(text.size()) {
		int tw, th;
		get_text_size(text.get(),tw,th);
		int fs = getFontSize();
		// The title needs a font size of room on both sides: 80 pixels of text at size 16 ask for
		// at least 112 before the border is added.
		if(arranged_width < tw + fs * 2) arranged_width = tw + fs * 2;
		arranged_height += th;
	}
	arranged_width += gui->getBorderWidth();
	arranged_height += gui->getBorderHeight();
	if(arranged_width < width) arranged_width = width;
	if(arranged_height < height) arranged_height = height;
}

void WidgetGroupBox::expand(int w,int h) {
	if(isOverlapped() == 0) {
		// Width is taken whether or not the group is expanded, height only when it is. An
		// overlapped group keeps its arranged size.
		if(arranged_width < w) arranged_width = w;
		if(isExpanded() && arranged_height < h) arranged_height = h;
	}
	int th = 0;
	if(text.size()) {
		int tw;
		get_text_size(text.get(),tw,th);
	}
	// Takes off what arrange added. At 200 by 100 with borders of 8 and a title 16 high, the box
	// gets 192 by 76.
	box->expand(arranged_width - gui->getBorderWidth(),arranged_height - gui->getBorderHeight() - th);
}

/*
 */
void WidgetGroupBox::render(int x0,int y0,int x1,int y1) {
	if(gui == nullptr) return;
	int bw = gui->getBorderWidth();
	int bh = gui->getBorderHeight();
	int fs = getFontSize();
	int aw = arranged_width;
	int ah = arranged_height;
	float e = get_expose();
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	push_matrix();
	mul_scale_matrix((e + 1.0f) * 0.5f,e * 0.25f + 0.75f);
	vec4 color = get_color(1);
	int focused = (Gui::getFocus() == this && Gui::getMouseGrab() == 0);
	int cleared = 0;
	// The focus is let go while the content handles the mouse, so a child can claim it. It is
	// given back after the content is drawn, provided nobody took it. During a grab it stays put.
	if(focused && background) {
		Gui::setFocus(nullptr);
		cleared = 1;
	}
	int ox, oy;
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	render_quad_begin(gui->getTexture(Gui::TEXTURE_BORDER));
	if(text.size() && bw > 0 && bh > 0 && aw > 0) {
		int tw, th;
		get_text_size(text.get(),tw,th);
		// The top edge is left open from g0 to g1 for the title. At font size 16 and 80 pixels of
		// text the gap runs from 8 to 104, while the text covers 16 to 96.
		int g0 = fs / 2;
		int g1 = fs / 2 + tw + fs;
		int T = th / 2;
		float du = 0.5f / bw;
		float dv = 0.5f / bh;
		render_quad(0,T,0.0f,0.0f,bw,T + bh,0.5f,0.5f,color);
		render_quad(aw - bw,T,0.5f,0.0f,aw,T + bh,1.0f,0.5f,color);
		render_quad(0,ah - bh,0.0f,0.5f,bw,ah,0.5f,1.0f,color);
		render_quad(aw - bw,ah - bh,0.5f,0.5f,aw,ah,1.0f,1.0f,color);
		// Texture coordinates follow x / aw across the whole width, so the two top pieces sample
		// what an unbroken edge would show at the same place.
		render_quad(bw,T,0.5f - du,0.0f,g0,T + bh,0.5f - du + du * fs / aw,0.5f,color);
		render_quad(g1,T,0.5f - du + 2.0f * du * g1 / aw,0.0f,aw - bw,T + bh,0.5f + du,0.5f,color);
		render_quad(bw,ah - bh,0.5f - du,0.5f,aw - bw,ah,0.5f + du,1.0f,color);
		render_quad(0,T + bh,0.0f,0.5f - dv,bw,ah - bh,0.5f,0.5f + dv,color);
		render_quad(aw - bw,T + bh,0.5f,0.5f - dv,aw,ah - bh,1.0f,0.5f + dv,color);
		render_quad_end();
		render_text(fs,0,get_text_color(get_selection_fade(),1),text.get());
		pop_matrix();
		mul_translate_matrix(bw * 0.5f,th + bh * 0.5f);
		// ox and oy repeat the translation above in whole pixels, so that mouse and clip rectangle
		// move into the box's coordinates along with the drawing.
		ox = bw / 2;
		oy = th + bh / 2;
	} else {
		render_border(bw,bh,0,0,aw,ah,color);
		render_quad_end();
		pop_matrix();
		mul_translate_matrix(bw * 0.5f,bh * 0.5f);
		ox = bw / 2;
		oy = bh / 2;
	}
	box->checkCallbacks(mouse_x - ox,mouse_y - oy);
	int W = getWidth();
	int H = getHeight();
	// The clip rectangle is shifted by the offset and then limited: with ox 4, a range of 0 to 200
	// becomes 0 to 196, as the left side would otherwise be -4.
	box->render((x0 - ox > 0) ? x0 - ox : 0,(y0 - oy > 0) ? y0 - oy : 0,(W < x1 - ox) ? W : x1 - ox,(H < y1 - oy) ? H : y1 - oy);
	if(background) {
		if(cleared && Gui::getFocus() == nullptr) Gui::setFocus(this);
		if(isFocused()) {
			int down = gui->getMouseButton() & (APP_BUTTON_LEFT | APP_BUTTON_MIDDLE | APP_BUTTON_RIGHT);
			// A press on the panel itself is held until all three buttons are up.
			if(Gui::getMouseGrab()) {
				if(down == 0) Gui::setMouseGrab(0);
			} else if(mouse_over && down) {
				Gui::setMouseGrab(1);
			}
		}
	}
	pop_matrix();
	Widget::render();
}

void WidgetGroupBox::render() {
	render(0,0,arranged_width,arranged_height);
}

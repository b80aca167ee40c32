/* WidgetScrollBox: bars, viewport clip, wheel, pan and show.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetHScroll.h"
#include "gui/widgets/WidgetVScroll.h"
#include "gui/containers/WidgetScrollBox.h"

/*
 */
WidgetScrollBox::WidgetScrollBox(Gui *gui,int x,int y) : Widget(WIDGET_SCROLLBOX,gui), drag_x(0), drag_y(0),
	scroll_scale(32), hscroll_enabled(1), vscroll_enabled(1), hscroll_hidden(1), vscroll_hidden(1),
	hscroll_shown(0), vscroll_shown(0) {
	Texture *h = gui ? gui->getTexture(Gui::TEXTURE_HSCROLL) : nullptr;
	Texture *v = gui ? gui->getTexture(Gui::TEXTURE_VSCROLL) : nullptr;
	setWidth(h ? h->getWidth() : 0);
	setHeight(v ? v->getHeight() : 0);
	// These sizes are placeholders until arrange_scrolls sets the real ones.
	hscroll = new WidgetHScroll(gui,100,10,1,0);
	vscroll = new WidgetVScroll(gui,100,10,1,0);
	hscroll->parent = this;
	vscroll->parent = this;
	box = new WidgetVBox(gui,x,y);
	box->setFlags(GUI_ALIGN_EXPAND);
	box->parent = this;
}

WidgetScrollBox::~WidgetScrollBox() {
	// All three parts are detached before deletion, so none has this half destroyed box as its
	// parent.
	hscroll->parent = nullptr;
	vscroll->parent = nullptr;
	box->parent = nullptr;
	delete box;
	delete vscroll;
	delete hscroll;
}

/*
 */
int WidgetScrollBox::getHScrollObjectSize() const { return hscroll->getObjectSize(); }
int WidgetScrollBox::getHScrollFrameSize() const { return hscroll->getFrameSize(); }
int WidgetScrollBox::getHScrollStepSize() const { return hscroll->getStepSize(); }
int WidgetScrollBox::getHScrollValue() const { return hscroll->getValue(); }
// Bar values are pixels times scroll_scale, so at the initial scale of 32 a value of 320 scrolls
// by 10 pixels.
void WidgetScrollBox::setHScrollValue(int value) { hscroll->setValue(value); }
int WidgetScrollBox::getVScrollObjectSize() const { return vscroll->getObjectSize(); }
int WidgetScrollBox::getVScrollFrameSize() const { return vscroll->getFrameSize(); }
int WidgetScrollBox::getVScrollStepSize() const { return vscroll->getStepSize(); }
int WidgetScrollBox::getVScrollValue() const { return vscroll->getValue(); }
void WidgetScrollBox::setVScrollValue(int value) { vscroll->setValue(value); }

/*
 */
void WidgetScrollBox::addChild(Widget *widget,int f) { box->addChild(widget,f); }
void WidgetScrollBox::removeChild(Widget *widget) { box->removeChild(widget); }
void WidgetScrollBox::replaceChild(Widget *new_widget,Widget *old_widget,int f) { box->replaceChild(new_widget,old_widget,f); }
int WidgetScrollBox::getNumChilds() const { return box->getNumChilds(); }
Widget *WidgetScrollBox::getChild(int num) const { return box->getChild(num); }

int WidgetScrollBox::isChild(const Widget *widget) const {
	// The bars count as children too, which lets the wheel work in render while a bar has the
	// focus.
	return widget == this || hscroll->isChild(widget) || vscroll->isChild(widget) || box->isChild(widget);
}

void WidgetScrollBox::setTime(double time) {
	box->setTime(time);
	Widget::setTime(time);
}

void WidgetScrollBox::update(float ifps) {
	hscroll->update(ifps);
	vscroll->update(ifps);
	box->update(ifps);
	Widget::update(ifps);
}

void WidgetScrollBox::checkCallbacks(int x,int y) {
	// Content and bars are not told about the mouse here; render does that once it knows the
	// scroll offsets.
	check_default_callbacks(x,y);
}

int WidgetScrollBox::keyPress(unsigned int key) {
	hscroll->keyPress(key);
	vscroll->keyPress(key);
	box->keyPress(key);
	return Widget::keyPress(key);
}

int WidgetScrollBox::getKeyActivity(unsigned int key) const {
	if(hscroll->getKeyActivity(key) || vscroll->getKeyActivity(key)) return 1;
	return box->getKeyActivity(key);
}

/*
 */
void WidgetScrollBox::arrange() {
	box->arrange();
	box->expand(box->getWidth(),box->getHeight());
	// With a bar enabled the content does not push the box wider or taller on that axis, as it can
	// be scrolled; without one the box has to hold all of it.
	arranged_width = hscroll_enabled ? width : box->getWidth();
	arranged_height = vscroll_enabled ? height : box->getHeight();
	if(arranged_width < width) arranged_width = width;
	if(arranged_height < height) arranged_height = height;
	arranged_width += gui->getBorderWidth();
	arranged_height += gui->getBorderHeight();
	arrange_scrolls();
}

void WidgetScrollBox::expand(int w,int h) {
	if(isOverlapped() || isExpanded() == 0) return;
	if(arranged_width < w) {
		hscroll->setFrameSize(hscroll->getFrameSize() + (w - arranged_width) * scroll_scale);
		arranged_width = w;
	}
	if(arranged_height < h) {
		vscroll->setFrameSize(vscroll->getFrameSize() + (h - arranged_height) * scroll_scale);
		arranged_height = h;
	}
	// The larger outer size can make a bar unnecessary, so the bars and the visible area are
	// worked out again.
	arrange_scrolls();
}

void WidgetScrollBox::arrange_scrolls() {
	int bw = gui->getBorderWidth();
	int bh = gui->getBorderHeight();
	hscroll->arrange();
	vscroll->arrange();
	int vw = vscroll->getWidth();
	int hh = hscroll->getHeight();
	// Room for both enabled bars is set aside first and handed back for a bar that turns out not
	// to be shown.
	int fw = arranged_width - bw - (vscroll_enabled ? vw : 0);
	int fh = arranged_height - bh - (hscroll_enabled ? hh : 0);
	hscroll_shown = vscroll_shown = 0;
	int cw = box->getWidth();
	int ch = box->getHeight();
	int done = 0;
	if(hscroll_enabled) {
		if(vscroll_enabled && hscroll_hidden && vscroll_hidden) {
			// Bars take space from each other, so the case of no bars is tried first. With 200 by
			// 200 inside the border and bars of 16, content of 190 by 190 fits without any. At 190
			// by 300 the vertical bar leaves just 184 across, so both appear; at 180 by 300 the
			// vertical one is enough.
			if(cw <= fw + vw && ch <= fh + hh) {
				fw += vw;
				fh += hh;
			} else {
				if(cw > fw) hscroll_shown = 1;
				else fh += hh;
				if(ch > fh) vscroll_shown = 1;
				else fw += vw;
			}
			done = 1;
		} else {
			if(cw > fw || hscroll_hidden == 0) hscroll_shown = 1;
			else fh += hh;
		}
	}
	if(vscroll_enabled && done == 0) {
		// fh already includes the outcome for the horizontal bar, so the order of these two tests
		// matters.
		if(ch > fh || vscroll_hidden == 0) vscroll_shown = 1;
		else fw += vw;
	}
	// A box smaller than its border and bars would give zero or a negative size here.
	if(fw < 1) fw = 1;
	if(fh < 1) fh = 1;
	int size = getFontSize();
	hscroll->setWidth(fw + bw);
	hscroll->setObjectSize(cw * scroll_scale);
	hscroll->setFrameSize(fw * scroll_scale);
	hscroll->setStepSize(size * scroll_scale);
	// Set again after the frame, because the first call cannot go below the old frame. Going from
	// a frame of 6400 to content 3200 and frame 1600, the first call stops at 6400 and this one
	// reaches 3200.
	hscroll->setObjectSize(cw * scroll_scale);
	vscroll->setObjectSize(ch * scroll_scale);
	hscroll->arrange();
	vscroll->setHeight(fh + bh);
	vscroll->setObjectSize(ch * scroll_scale);
	vscroll->setFrameSize(fh * scroll_scale);
	vscroll->setStepSize(size * scroll_scale);
	// The size setters leave the values alone, so each value is set to itself to bring it into the
	// new range; a value that has to move runs the changed callback.
	hscroll->setValue(hscroll->getValue());
	vscroll->setValue(vscroll->getValue());
	vscroll->arrange();
}

/*
 */
void WidgetScrollBox::show(Widget *widget,int x,int y,int sx,int sy) {
	if(widget != hscroll && widget != vscroll) {
		int hv = hscroll->getValue();
		int vv = vscroll->getValue();
		// X and Y place the point relative to the visible area, in bar units.
		long long X = (long long)x * scroll_scale - hv;
		long long Y = (long long)y * scroll_scale - vv;
		if(sx) {
			if(X < 0) hscroll->setValue(x * scroll_scale);
			else if(X > hscroll->getFrameSize()) hscroll->setValue(x * scroll_scale - hscroll->getFrameSize());
		}
		if(sy) {
			// Scrolls just far enough to bring the point to the nearer edge. With scale 32, a view
			// of 200 pixels and value 0, y = 500 gives 16000 against a frame of 6400, so the value
			// becomes 9600, or 300 pixels.
			if(Y < 0) vscroll->setValue(y * scroll_scale);
			else if(Y > vscroll->getFrameSize()) vscroll->setValue(y * scroll_scale - vscroll->getFrameSize());
		}
		// X and Y still hold the place from before the scrolling; for a point that was out of
		// view, the limits below turn that into the edge it was brought to.
		x = (int)(X / scroll_scale);
		y = (int)(Y / scroll_scale);
	}
	if(x > arranged_width - 1) x = arranged_width - 1;
	if(x < 0) x = 0;
	if(y > arranged_height - 1) y = arranged_height - 1;
	if(y < 0) y = 0;
	Widget::show(widget,x,y,sx,sy);
}

/*
 */
void WidgetScrollBox::render() {
	if(gui == nullptr) return;
	int bw = gui->getBorderWidth();
	int bh = gui->getBorderHeight();
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	int fw = hscroll->getFrameSize() / scroll_scale;
	int fh = vscroll->getFrameSize() / scroll_scale;
	vec4 color = get_color(1);
	// Content smaller than the visible area is stretched to fill it.
	box->expand(fw,fh);
	set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
	render_quad_begin(gui->getTexture(Gui::TEXTURE_BORDER));
	render_border(bw,bh,0,0,fw + bw,fh + bh,color);
	render_quad_end();
	
	// Callbacks below may move the focus, so the wheel code at the end relies on the one found
	// here.
	Widget *start_focus = Gui::getFocus();
	int cleared = 0;
	if(start_focus == this && Gui::getMouseGrab() == 0) {
		Gui::setFocus(nullptr);
		cleared = 1;
	}
	
	// the wheel belongs to the content, not to the bars
	int wheel = gui->getMouseButton() & (APP_BUTTON_UP | APP_BUTTON_DOWN);
	gui->setMouseButton(gui->getMouseButton() & ~wheel);
	int ox = 0;
	int oy = 0;
	if(hscroll_shown) {
		hscroll->setWidth(vscroll_shown ? arranged_width - vscroll->getWidth() : arranged_width);
		hscroll->arrange();
		push_matrix();
		mul_translate_matrix(0,fh + bh);
		hscroll->checkCallbacks(mouse_x,mouse_y - (fh + bh));
		hscroll->render();
		pop_matrix();
		// Read after the bar's callbacks, so a knob drag moves the content in the same frame.
		// Without a shown bar the offset stays 0.
		ox = hscroll->getValue() / scroll_scale;
	}
	if(vscroll_shown) {
		vscroll->setHeight(hscroll_shown ? arranged_height - hscroll->getHeight() : arranged_height);
		// The knob is computed from the arranged height, so the new height has no effect on it
		// until arrange has run.
		vscroll->arrange();
		push_matrix();
		mul_translate_matrix(fw + bw,0);
		vscroll->checkCallbacks(mouse_x - (fw + bw),mouse_y);
		vscroll->render();
		pop_matrix();
		oy = vscroll->getValue() / scroll_scale;
	}
	gui->setMouseButton(gui->getMouseButton() | wheel);
	
	mul_translate_matrix(bw * 0.5f,bh * 0.5f);
	vec4 zero(0.0f,0.0f,0.0f,0.0f);
	stencil_begin();
	// A fully transparent quad marks the visible area in the stencil, limiting the content drawn
	// next to that area.
	stencil_ref_incr_begin();
	render_quad_begin(nullptr);
	render_quad(0,0,fw,fh,zero);
	render_quad_end();
	stencil_ref_end();
	
	push_matrix();
	mul_translate_matrix(-ox,-oy);
	Widget *focus = Gui::getFocus();
	int inside = (mouse_x >= bw / 2 && mouse_x < bw / 2 + fw && mouse_y >= bh / 2 && mouse_y < bh / 2 + fh);
	// Outside the visible area the content gets the mouse only while one of its widgets holds a
	// grab, so a drag may leave the area; otherwise it is given a point far away. Going in, the
	// offset is added and half the border removed: mouse 54 with ox 100 and bw 8 becomes 150.
	if((focus && box->isChild(focus) && Gui::getMouseGrab()) || inside) box->checkCallbacks(mouse_x + ox - bw / 2,mouse_y + oy - bh / 2);
	else box->checkCallbacks(-1000000,-1000000);
	box->render(ox,oy,ox + fw,oy + fh);
	
	if(cleared && Gui::getFocus() == nullptr) Gui::setFocus(this);
	
	// pan
	if(isFocused()) {
		int buttons = gui->getMouseButton();
		if(Gui::getMouseGrab()) {
			if((buttons & 7) == 0) {
				Gui::setMouseGrab(0);
			} else if(Gui::getMouseGrab() == 2) {
				// The content follows the pointer, so movement is subtracted. drag_x and drag_y
				// are not clamped, only the bar values are: after pulling past an end, the pointer
				// has to come back as far before the content moves again.
				drag_x -= gui->getMouseDX();
				drag_y -= gui->getMouseDY();
				hscroll->setValue(drag_x * scroll_scale);
				vscroll->setValue(drag_y * scroll_scale);
			}
		} else if(mouse_over && (buttons & 7)) {
			// Panning starts from the current offset and needs the left button inside the visible
			// area. Other presses are held as grab 1, which scrolls nothing.
			if((buttons & APP_BUTTON_LEFT) && inside) {
				drag_x = ox;
				drag_y = oy;
				Gui::setMouseGrab(2);
			} else {
				Gui::setMouseGrab(1);
			}
		}
	}
	
	// wheel: four font sizes a notch
	if(start_focus && isChild(start_focus)) {
		int size = getFontSize();
		int buttons = gui->getMouseButton();
		if(buttons & APP_BUTTON_UP) {
			// The notch is used up here. A scroll box within the content was rendered earlier and
			// has cleared the bit if it took the notch, so one notch does not scroll both.
			gui->setMouseButton(gui->getMouseButton() & ~APP_BUTTON_UP);
			// At font size 16 a notch is 64 pixels: an offset of 100 goes to 36, and one of 40
			// asks for -24, which setValue turns into 0.
			vscroll->setValue((oy - size * 4) * scroll_scale);
		}
		if(buttons & APP_BUTTON_DOWN) {
			gui->setMouseButton(gui->getMouseButton() & ~APP_BUTTON_DOWN);
			vscroll->setValue((oy + size * 4) * scroll_scale);
		}
	}
	
	// Drops the scroll translation first, so the quad below covers exactly the area marked before
	// and takes the stencil back to its earlier state.
	pop_matrix();
	stencil_ref_decr_begin();
	render_quad_begin(nullptr);
	render_quad(0,0,fw,fh,zero);
	render_quad_end();
	stencil_ref_end();
	stencil_end();
	pop_matrix();
	Widget::render();
}

/* WidgetVPaned: two children, the splitter value and the bar drag.
 */

#include "engine/App.h"
#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/widgets/WidgetVPaned.h"

/*
 */
WidgetVPaned::WidgetVPaned(Gui *gui) : Widget(WIDGET_VPANED,gui), extra(0), drag_offset(0), value(0) {
	setValue(0);
}

WidgetVPaned::WidgetVPaned(int type,Gui *gui) : Widget(type,gui), extra(0), drag_offset(0), value(0) {
	setValue(0);
}

WidgetVPaned::~WidgetVPaned() {
	// Focus is dropped while childs is still filled, since isChild walks that list. It also
	// answers 1 for the pane itself, hence the test against this.
	Widget *focus = Gui::getFocus();
	if(focus && focus != this && isChild(focus)) focus->removeFocus();
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i]->parent == this) childs[i]->parent = nullptr;
	}
	childs.destroy();
}

/*
 */
void WidgetVPaned::setValue(int v) {
	// The range is symmetric, so -32768 becomes -32767 and both ends match the exact comparisons
	// in get_offset.
	if(v > 32767) v = 32767;
	if(v < -32767) v = -32767;
	value = v;
}

int WidgetVPaned::get_size() const {
	Texture *t = gui ? gui->getTexture(type == WIDGET_HPANED ? Gui::TEXTURE_HPANED : Gui::TEXTURE_VPANED) : nullptr;
	if(t == nullptr) return 0;
	return (type == WIDGET_HPANED) ? t->getWidth() : t->getHeight();
}

int WidgetVPaned::get_offset() const {
	// The ends are handled apart because the division below truncates: with extra 100, 100 * 32767
	// / 65535 gives 49, and the first child would get 99 instead of all 100.
	if(value == 32767) return extra / 2;
	if(value == -32767) return -(extra / 2);
	return (int)((long long)extra * value / 65535);
}

/*
 */
void WidgetVPaned::addChild(Widget *widget,int f) {
	// A widget that contains this pane is refused too: it would close a loop in the tree and
	// isChild would recurse without end.
	if(widget == nullptr || widget == this || widget->isChild(this)) return;
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i] != widget) continue;
		widget->setFlags(f);
		widget->raise(widget);
		return;
	}
	childs.append(widget);
	widget->setParent(this);
	widget->setFlags(f);
	if(gui) widget->setTime(gui->getTime());
	widget->runCallback(GUI_SHOW);
}

void WidgetVPaned::removeChild(Widget *widget) {
	if(widget == nullptr) return;
	Widget *focus = Gui::getFocus();
	if(focus && widget->isChild(focus)) focus->removeFocus();
	Gui::removePermanentFocus(widget);
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i] != widget) continue;
		if(widget->parent == this) widget->parent = nullptr;
		childs.remove(i,1);
		return;
	}
	for(int i = 0; i < childs.size(); i++) childs[i]->removeChild(widget);
}

void WidgetVPaned::replaceChild(Widget *new_widget,Widget *old_widget,int f) {
	if(new_widget == nullptr || old_widget == nullptr || new_widget == old_widget) return;
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i] != old_widget) continue;
		if(new_widget == this || new_widget->isChild(this)) return;
		for(int j = 0; j < childs.size(); j++) {
			if(childs[j] == new_widget) {
				childs.remove(j,1);
				// Removing an earlier entry shifts the old widget down: with the new one at 0 and
				// the old one at 1, i becomes 0 and still points at the old one.
				if(j < i) i--;
				break;
			}
		}
		// Both focus states are read before the swap and handed over last, because a removeChild
		// like the one above drops any focus inside new_widget.
		int focused = old_widget->isFocused();
		int permanent = (Gui::getPermanentFocus() == old_widget);
		childs[i] = new_widget;
		if(old_widget->parent == this) old_widget->parent = nullptr;
		Widget *p = new_widget->parent;
		if(p && p != this) {
			new_widget->parent = nullptr;
			p->removeChild(new_widget);
		}
		new_widget->parent = this;
		new_widget->setFlags(f);
		if(permanent) {
			Gui::removePermanentFocus(old_widget);
			new_widget->setPermanentFocus();
		} else if(focused) {
			new_widget->setFocus();
		}
		return;
	}
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i] != new_widget) childs[i]->replaceChild(new_widget,old_widget,f);
	}
}

int WidgetVPaned::isChild(const Widget *widget) const {
	if(widget == this) return 1;
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i]->isChild(widget)) return 1;
	}
	return 0;
}

int WidgetVPaned::getNumChilds() const { return childs.size(); }

Widget *WidgetVPaned::getChild(int num) const {
	if(num < 0 || num >= childs.size()) return nullptr;
	return childs[num];
}

void WidgetVPaned::setTime(double time) {
	for(int i = 0; i < childs.size(); i++) childs[i]->setTime(time);
	Widget::setTime(time);
}

void WidgetVPaned::update(float ifps) {
	// A copy is walked because a child's update may change childs; isChild is asked before each
	// call so that a widget removed meanwhile is skipped.
	Vector<Widget*> list = childs;
	for(int i = 0; i < list.size(); i++) {
		if(isChild(list[i])) list[i]->update(ifps);
	}
	Widget::update(ifps);
}

int WidgetVPaned::keyPress(unsigned int key) {
	Vector<Widget*> list = childs;
	for(int i = 0; i < list.size(); i++) {
		if(isChild(list[i])) list[i]->keyPress(key);
	}
	return Widget::keyPress(key);
}

int WidgetVPaned::getKeyActivity(unsigned int key) const {
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i]->getKeyActivity(key)) return 1;
	}
	return Widget::getKeyActivity(key);
}

void WidgetVPaned::raise(Widget *widget) {
	(void)widget;
	// The order of childs decides which one is on top of the other in the layout, so it stays as
	// it is and the request goes up for the pane as a whole.
	if(parent) parent->raise(this);
}

/*
 */
void WidgetVPaned::arrange() {
	arranged_width = 0;
	arranged_height = get_size();
	if(childs.size() != 2) return;
	childs[0]->arrange();
	childs[1]->arrange();
	arranged_width = (childs[0]->getWidth() > childs[1]->getWidth()) ? childs[0]->getWidth() : childs[1]->getWidth();
	arranged_height += childs[0]->getHeight() + childs[1]->getHeight();
}

void WidgetVPaned::expand(int w,int h) {
	// Each expand needs a fresh arrange before it: extra is the growth over the arranged height,
	// so a second expand to the same height would measure 0.
	int old = arranged_height;
	if(arranged_width < w) arranged_width = w;
	if(isExpanded() && arranged_height < h) arranged_height = h;
	if(childs.size() != 2) {
		extra = 0;
		return;
	}
	extra = arranged_height - old;
	int e = get_offset();
	int h0 = childs[0]->getHeight();
	int h1 = childs[1]->getHeight();
	// With extra 100 and value 16384, e is 25: the first child gains 75 and the second 25.
	childs[0]->expand(arranged_width,h0 + extra / 2 + e);
	childs[0]->setPosition(0,0);
	childs[1]->expand(arranged_width,h1 + extra / 2 - e);
	childs[1]->setPosition(0,h0 + extra / 2 + e + get_size());
}

/*
 */
void WidgetVPaned::checkCallbacks(int x,int y) {
	if(childs.size() != 2 || gui == nullptr) return;
	// Kept from before the default handling, so that focus gained away from the bar can be given
	// back below.
	Widget *old_focus = Gui::getFocus();
	check_default_callbacks(x,y);
	int by = childs[1]->getPositionY();
	int on_bar = (mouse_y >= by - get_size() && mouse_y < by);
	int buttons = gui->getMouseButton();
	if(isEnabled() && isFocused()) {
		if((buttons & APP_BUTTON_DCLICK) && on_bar) {
			gui->setMouseButton(buttons & ~APP_BUTTON_DCLICK);
			runCallback(GUI_DOUBLE_CLICKED);
		}
		buttons = gui->getMouseButton();
		// A running drag is tested before on_bar, so it goes on when the pointer leaves the bar.
		if(Gui::getMouseGrab()) {
			if(buttons & APP_BUTTON_LEFT) {
				gui->setMouseCursor(GUI_CURSOR_HEIGHT);
				// With no spare height the bar has nowhere to go, and the division would be by
				// zero.
				if(extra != 0) {
					long long v = (long long)(mouse_y - drag_offset) * 65535 / extra;
					setValue((v > 32767) ? 32767 : (v < -32767) ? -32767 : (int)v);
				}
			} else {
				Gui::setMouseGrab(0);
				runCallback(GUI_CLICKED);
			}
		} else if(on_bar == 0) {
			Gui::setFocus(old_focus);
		} else if(buttons & APP_BUTTON_LEFT) {
			// Chosen so that the bar doesn't jump when grabbed. With extra 100 and value 0, a
			// press at 54 stores 54; once mouse_y is 104, the drag step computes 50 * 65535 / 100
			// = 32767, the lower end.
			drag_offset = mouse_y - (int)((long long)value * extra / 65535);
			Gui::setMouseGrab(1);
		}
	} else if(isFocused()) {
		Gui::setMouseGrab(0);
		Gui::setFocus(old_focus);
	}
	Widget *focus = Gui::getFocus();
	Widget *overlapped = Gui::getOverlappedFocus();
	if(isEnabled() && Gui::getMouseGrab() == 0 && ((focus && focus->isChild(this)) || (overlapped && overlapped->isChild(this)))) {
		if(mouse_x >= 0 && mouse_x < arranged_width && on_bar) gui->setMouseCursor(GUI_CURSOR_HEIGHT);
	}
}

/*
 */
void WidgetVPaned::render_childs(int x0,int y0,int x1,int y1) {
	int W = getWidth();
	int H = getHeight();
	for(int i = 0; i < 2; i++) {
		Widget *c = childs[i];
		int cx = c->getPositionX();
		int cy = c->getPositionY();
		// The clip rectangle is moved into the child's own coordinates: for a child at y 60, a
		// clip of 40 to 100 becomes 0 to 40. The loop relies on render having checked that there
		// are two children.
		c->render((x0 - cx > 0) ? x0 - cx : 0,(y0 - cy > 0) ? y0 - cy : 0,(W < x1 - cx) ? W : x1 - cx,(H < y1 - cy) ? H : y1 - cy);
	}
}

void WidgetVPaned::render(int x0,int y0,int x1,int y1) {
	if(childs.size() != 2 || gui == nullptr) return;
	float e = get_expose();
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	mul_scale_matrix((e + 1.0f) * 0.5f,e * 0.25f + 0.75f);
	float alpha = gui->getDefaultAlpha();
	gui->setDefaultAlpha(alpha * e);
	// Children take the pointer in their own space. Only the second needs a shift, because expand
	// puts the first at 0,0 and the second at x 0.
	childs[0]->checkCallbacks(mouse_x,mouse_y);
	childs[1]->checkCallbacks(mouse_x,mouse_y - childs[1]->getPositionY());
	Texture *t = gui->getTexture(Gui::TEXTURE_VPANED);
	int S = get_size();
	int wt = t ? t->getWidth() : 0;
	if(wt > 0) {
		float d = 1.0f / wt;
		vec4 color = get_color(1);
		push_matrix();
		mul_translate_matrix(0,childs[1]->getPositionY() - S);
		render_quad_begin(t);
		// The two ends keep half the texture width each and the middle quad fills the gap from a
		// narrow strip around the centre: for a width of 16, u runs from 0.4375 to 0.5625.
		render_quad(0,0,0.0f,0.0f,wt / 2,S,0.5f + d,1.0f,color);
		render_quad(arranged_width - wt / 2,0,0.5f - d,0.0f,arranged_width,S,1.0f,1.0f,color);
		render_quad(wt / 2,0,0.5f - d,0.0f,arranged_width - wt / 2,S,0.5f + d,1.0f,color);
		render_quad_end();
		pop_matrix();
	}
	render_childs(x0,y0,x1,y1);
	gui->setDefaultAlpha(alpha);
	pop_matrix();
	Widget::render();
}

void WidgetVPaned::render() {
	render(0,0,arranged_width,arranged_height);
}

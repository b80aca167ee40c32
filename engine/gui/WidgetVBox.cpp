/* WidgetVBox: children stacked from the top.
 */

#include "gui/Gui.h"
#include "gui/WidgetVBox.h"

/*
 */
WidgetVBox::WidgetVBox(Gui *gui,int x,int y) : Widget(WIDGET_VBOX,gui), space_x(0), space_y(0), background(0) {
	setSpace(x,y);
}

WidgetVBox::~WidgetVBox() {
	// children are detached, not deleted
	for(int i = 0; i < childs.size(); i++) {
		// Clears the back pointer, since the child outlives the box and would otherwise point to a
		// dead parent.
		childs[i]->setParent(NULL);
	}
	childs.destroy();
}

/*
 */
void WidgetVBox::setSpace(int x,int y) {
	space_x = (x < 0) ? 0 : x;
	space_y = (y < 0) ? 0 : y;
}

/*
 */
void WidgetVBox::update(float ifps) {
	// Hidden children are updated too, unlike in arrange() and render().
	for(int i = 0; i < childs.size(); i++) {
		childs[i]->update(ifps);
	}
}

void WidgetVBox::arrange() {
	int w = 0;
	int h = 0;
	int num = 0;
	for(int i = 0; i < childs.size(); i++) {
		Widget *c = childs[i];
		if(c->isHidden()) continue;
		c->arrange();
		// An overlapped child is arranged first so that its size is current, but it adds nothing
		// to the stack.
		if(c->getFlags() & GUI_ALIGN_OVERLAP) continue;
		if(w < c->getWidth()) w = c->getWidth();
		h += c->getHeight();
		num++;
	}
	// Gaps lie between children and the same spacing pads each edge. With spacing 4,2, children of
	// 50x20 and 30x10 give 50 + 8 = 58 wide and 30 + 2 + 4 = 36 high.
	if(num > 1) h += space_y * (num - 1);
	w += space_x * 2;
	h += space_y * 2;
	min_width = (w > width) ? w : width;
	min_height = (h > height) ? h : height;
}

void WidgetVBox::expand(int w,int h) {
	// Only grows the minimum that arrange() computed, so arrange() has to run first.
	if(min_width < w) min_width = w;
	if(min_height < h) min_height = h;
	for(int i = 0; i < childs.size(); i++) {
		Widget *c = childs[i];
		if(c->isHidden()) continue;
		// An expanding child fills the width inside the side padding: 100 with space_x 4 gives 92.
		// Heights stay as they are.
		int cw = (c->getFlags() & GUI_ALIGN_EXPAND) ? min_width - space_x * 2 : c->getWidth();
		c->expand(cw,c->getHeight());
	}
}

void WidgetVBox::checkCallbacks(int x,int y) {
	// the topmost child first: overlapped children are drawn last
	for(int i = childs.size() - 1; i >= 0; i--) {
		Widget *c = childs[i];
		if(c->isHidden() || c->isEnabled() == 0) continue;
		c->checkCallbacks(x - c->getPositionX(),y - c->getPositionY());
	}
}

void WidgetVBox::render(int x,int y,int w,int h) {
	(void)w;
	(void)h;
	int cy = y + space_y;
	for(int pass = 0; pass < 2; pass++) {
		for(int i = 0; i < childs.size(); i++) {
			Widget *c = childs[i];
			if(c->isHidden()) continue;
			int overlap = (c->getFlags() & GUI_ALIGN_OVERLAP) != 0;
			// Pass 0 takes the stacked children and pass 1 the overlapped ones; cy moves only in
			// pass 0, by the same heights and gaps that arrange() added up.
			if(overlap != pass) continue;
			if(overlap) {
				c->render(c->getPositionX(),c->getPositionY(),c->getWidth(),c->getHeight());
			} else {
				c->render(x + space_x,cy,c->getWidth(),c->getHeight());
				cy += c->getHeight() + space_y;
			}
		}
	}
	Widget::render();
}

void WidgetVBox::keyPress(unsigned int key) {
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i]->isHidden() == 0) childs[i]->keyPress(key);
	}
}

void WidgetVBox::destroy() {
	
}

/*
 */
void WidgetVBox::addChild(Widget *widget,int f) {
	if(widget == NULL || widget == this) return;
	for(int i = 0; i < childs.size(); i++) {
		// Adding a child twice changes nothing, not even its flags.
		if(childs[i] == widget) return;
	}
	// Leaving the old parent comes before setParent(this), because a box's removeChild() resets
	// the parent to null.
	if(widget->getParent()) widget->getParent()->removeChild(widget);
	widget->setParent(this);
	widget->setFlags(f);
	childs.append(widget);
}

void WidgetVBox::removeChild(Widget *widget) {
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i] != widget) continue;
		childs.remove(i,1);
		widget->setParent(NULL);
		return;
	}
}

void WidgetVBox::replaceChild(Widget *old_widget,Widget *new_widget,int f) {
	if(new_widget == NULL) return;
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i] != old_widget) continue;
		if(new_widget->getParent()) new_widget->getParent()->removeChild(new_widget);
		old_widget->setParent(NULL);
		new_widget->setParent(this);
		new_widget->setFlags(f);
		childs[i] = new_widget;
		return;
	}
}

int WidgetVBox::isChild(const Widget *widget) const {
	for(int i = 0; i < childs.size(); i++) {
		// Each child is asked in turn, so widgets in nested boxes count as well, but the box
		// itself does not.
		if(childs[i] == widget || childs[i]->isChild(widget)) return 1;
	}
	return 0;
}

int WidgetVBox::getNumChilds() const { return childs.size(); }

Widget *WidgetVBox::getChild(int num) const {
	if(num < 0 || num >= childs.size()) return NULL;
	return childs[num];
}

/* WidgetVBox: children stacked from the top, the overlapped layer above them.
 */

#include "render/Texture.h"
#include "gui/Gui.h"
#include "gui/containers/WidgetVBox.h"

/*
 */
WidgetVBox::WidgetVBox(Gui *gui,int x,int y) : Widget(WIDGET_VBOX,gui), space_x(0), space_y(0), background(0) {
	setSpace(x,y);
}

WidgetVBox::WidgetVBox(int type,Gui *gui,int x,int y) : Widget(type,gui), space_x(0), space_y(0), background(0) {
	setSpace(x,y);
}

WidgetVBox::~WidgetVBox() {
	Widget *focus = Gui::getFocus();
	if(focus && focus != this && isChild(focus)) focus->removeFocus();
	for(int i = 0; i < removed_childs.size(); i++) {
		Widget *w = removed_childs[i];
		if(gui && gui->is_child(w) && w->parent == this) w->parent = nullptr;
	}
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i]->parent == this) childs[i]->parent = nullptr;
	}
	childs.destroy();
	removed_childs.destroy();
}

/*
 */
void WidgetVBox::setSpace(int x,int y) {
	space_x = (x < 1) ? 0 : x;
	space_y = (y < 1) ? 0 : y;
}

/******************************************************************************\
*
* Children
*
\******************************************************************************/

/*
 */
long long WidgetChildList::num_adds = 0;

int WidgetVBox::find_removed(const Widget *widget) const {
	for(int i = 0; i < removed_childs.size(); i++) {
		if(removed_childs[i] == widget) return i;
	}
	return -1;
}

void WidgetVBox::addChild(Widget *widget,int f) {
	if(widget == nullptr || widget == this || widget->isChild(this)) return;
	if(childs.contains(widget)) {
		widget->setFlags(f);
		widget->raise(widget);
		return;
	}
	int removed = find_removed(widget);
	if(removed >= 0) {
		// re-added while fading out
		removed_childs.remove(removed,1);
		widget->set_removed(0);
	}
	// a parent link naming this box without a place in its list is stale
	if(widget->parent == this) widget->parent = nullptr;
	// the widget leaves its old box before it takes its place here
	widget->setParent(this);
	childs.append(widget);
	widget->setFlags(f);
	if(gui) widget->setTime(gui->getTime());
	widget->runCallback(GUI_SHOW);
	if(f & GUI_ALIGN_OVERLAP) {
		raise(widget);
		if((f & GUI_ALIGN_CENTER) && gui) {
			widget->arrange();
			widget->setPosition((gui->getWidth() - widget->getWidth()) / 2,(gui->getHeight() - widget->getHeight()) / 2);
			widget->update(0.0f);
		}
	}
}

void WidgetVBox::removeChild(Widget *widget) {
	if(widget == nullptr) return;
	if(gui) {
		Widget *focus = Gui::getFocus();
		if(focus && widget->isChild(focus)) focus->removeFocus();
		Gui::removePermanentFocus(widget);
	}
	int removed = find_removed(widget);
	if(widget->removed && removed >= 0) {
		widget->set_removed(0);
		removed_childs.remove(removed,1);
		return;
	}
	if(childs.contains(widget) == 0) {
		for(int i = 0; i < childs.size(); i++) childs[i]->removeChild(widget);
		return;
	}
	if(gui && gui->is_child(widget) && widget->isOverlapped() && (widget->getType() == WIDGET_WINDOW || widget->getType() == WIDGET_MENUBOX)) {
		widget->setTime(gui->getTime());
		widget->set_removed(1);
		removed_childs.append(widget);
	}
	if(widget->parent == this) widget->parent = nullptr;
	childs.remove(widget);
}

void WidgetVBox::replaceChild(Widget *new_widget,Widget *old_widget,int f) {
	if(new_widget == nullptr || old_widget == nullptr || new_widget == old_widget) return;
	int i = childs.find(old_widget);
	if(i >= 0) {
		if(new_widget == this || new_widget->isChild(this)) return;
		// the new child leaves its old container before it takes the place
		if(childs.contains(new_widget)) {
			childs.remove(new_widget);
			i = childs.find(old_widget);
		} else {
			Widget *p = new_widget->parent;
			if(p && p != this) {
				new_widget->parent = nullptr;
				p->removeChild(new_widget);
			}
		}
		childs.set(i,new_widget);
		old_widget->setParent(nullptr);
		if(old_widget->parent == this) old_widget->parent = nullptr;
		new_widget->parent = this;
		new_widget->setFlags(f);
		return;
	}
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i] != new_widget) childs[i]->replaceChild(new_widget,old_widget,f);
	}
}

int WidgetVBox::isChild(const Widget *widget) const {
	if(widget == this) return 1;
	if(widget == nullptr) return 0;
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i]->isChild(widget)) return 1;
	}
	return 0;
}

int WidgetVBox::getNumChilds() const {
	return childs.size();
}

Widget *WidgetVBox::getChild(int num) const {
	if(num < 0 || num >= childs.size()) return nullptr;
	return childs[num];
}

void WidgetVBox::raise(Widget *widget) {
	if(widget && widget->isOverlapped() && childs.contains(widget)) {
		childs.remove(widget);
		childs.append(widget);
	}
	if(parent) parent->raise(this);
}

/******************************************************************************\
*
* Passes
*
\******************************************************************************/

/*
 */
void WidgetVBox::setTime(double time) {
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i]->isHidden() == 0) childs[i]->setTime(time);
	}
	expose_time = time;
}

// all the listed widgets are of this Gui, which knows the living ones
int WidgetVBox::is_tracked(const Vector<Widget*> &list) const {
	if(gui == nullptr) return 0;
	for(int i = 0; i < list.size(); i++) {
		if(list[i]->getGui() != gui) return 0;
	}
	return 1;
}

// a widget of this Gui listed as child num at the start of a pass, deleted since
int WidgetVBox::is_deleted(Widget *widget,int num) const {
	if(num < childs.size() && childs[num] == widget) return 0;
	return (gui->is_child(widget) == 0);
}

/* A callback may remove children, delete them or move them: the walk goes
 * over a copy and updates a child only while it is still under the box.
 * Where the list no longer matches the copy and all children are of this
 * Gui, a widget gone from the Gui (deleted) is not looked at; a living one
 * is a child when it is in the list, or, only after a widget was put into
 * another list, when the search finds it deeper. A search per child made
 * such a frame cost the square of the children.
 */
void WidgetVBox::update(float ifps) {
	Vector<Widget*> list = childs;
	// widgets of another Gui (or of none) can not be told alive: searched
	int tracked = is_tracked(list);
	long long adds = WidgetChildList::getNumAdds();
	long long own_adds = childs.getNumOwnAdds();
	for(int i = 0; i < list.size(); i++) {
		Widget *w = list[i];
		int alive = (i < childs.size() && childs[i] == w);
		if(alive == 0) {
			if(tracked == 0) alive = isChild(w);
			else if(is_deleted(w,i)) alive = 0;
			else if(childs.contains(w)) alive = 1;
			else if(WidgetChildList::getNumAdds() - adds != childs.getNumOwnAdds() - own_adds) alive = isChild(w);
		}
		if(alive && w->isHidden() == 0) w->update(ifps);
	}
}

void WidgetVBox::checkCallbacks(int x,int y) {
	mouse_x = x;
	mouse_y = y;
}

/* A child's key handling may delete the children after it: where all
 * children are of this Gui, one gone from the Gui is passed over before
 * anything of it is read.
 */
int WidgetVBox::keyPress(unsigned int key) {
	Widget *focus = Gui::getFocus();
	Vector<Widget*> list = childs;
	int tracked = is_tracked(list);
	for(int i = 0; i < list.size(); i++) {
		Widget *w = list[i];
		if(tracked && is_deleted(w,i)) continue;
		if(w->isHidden() == 0 && w->isOverlapped() && focus && w->isChild(focus)) w->keyPress(key);
	}
	for(int i = 0; i < list.size(); i++) {
		Widget *w = list[i];
		if(childs.size() == 0) break;
		if(tracked && is_deleted(w,i)) continue;
		if(w->isHidden() || (w->isOverlapped() && focus && w->isChild(focus))) continue;
		if(childs.contains(w)) w->keyPress(key);
	}
	return Widget::keyPress(key);
}

int WidgetVBox::getKeyActivity(unsigned int key) const {
	for(int i = 0; i < childs.size(); i++) {
		if(childs[i]->isHidden() == 0 && childs[i]->getKeyActivity(key)) return 1;
	}
	return 0;
}

/*
 */
void WidgetVBox::arrange() {
	arranged_width = 0;
	arranged_height = 0;
	for(int i = 0; i < childs.size(); i++) {
		Widget *c = childs[i];
		if(c->isHidden()) continue;
		c->arrange();
		if(c->isOverlapped()) continue;
		if(arranged_width < c->getWidth()) arranged_width = c->getWidth();
		arranged_height += c->getHeight() + space_y;
	}
	arranged_width += space_x * 2;
	if(arranged_height == 0) arranged_height = space_y;
	arranged_height += space_y;
}

void WidgetVBox::expand(int w,int h) {
	int old_height = arranged_height;
	if(isOverlapped() == 0) {
		if(arranged_width < w) arranged_width = w;
		if(isExpanded() && arranged_height < h) arranged_height = h;
	}
	if(arranged_width < width) arranged_width = width;
	if(arranged_height < height) arranged_height = height;
	int num = 0;
	for(int i = 0; i < childs.size(); i++) {
		Widget *c = childs[i];
		if(c->isHidden() == 0 && c->isOverlapped() == 0 && c->isExpanded()) num++;
	}
	int extra = arranged_height - old_height;
	if(num > 0) extra /= num;
	for(int i = 0; i < childs.size(); i++) {
		Widget *c = childs[i];
		if(c->isHidden()) continue;
		if(c->isOverlapped()) c->expand(c->getWidth(),c->getHeight());
		else if(c->isExpanded()) c->expand(arranged_width - space_x * 2,c->getHeight() + extra);
		else c->expand(arranged_width - space_x * 2,c->getHeight());
	}
}

/*
 */
void WidgetVBox::offset(const Widget *child,int &ox,int &oy) const {
	ox = (child->getFlags() & GUI_ALIGN_RIGHT) ? arranged_width - child->getWidth() : 0;
	oy = (child->getFlags() & GUI_ALIGN_BOTTOM) ? arranged_height - child->getHeight() : 0;
}

void WidgetVBox::check_callbacks(int back) {
	for(int i = render_list.size() - 1; i >= 0; i--) {
		Widget *c = render_list[i];
		if(c->isHidden() || c->isOverlapped() == 0 || c->isBackground() != back) continue;
		int ox, oy;
		offset(c,ox,oy);
		c->checkCallbacks(mouse_x - ox - c->getPositionX(),mouse_y - oy - c->getPositionY());
	}
}

void WidgetVBox::render_begin(float sx,float sy,float &alpha) {
	float e = get_expose();
	push_matrix();
	mul_translate_matrix(position_x,position_y);
	mul_scale_matrix(sx,sy);
	alpha = gui->getDefaultAlpha();
	gui->setDefaultAlpha(alpha * e);
	render_list = childs;
	check_callbacks(0);
	check_callbacks(1);
}

void WidgetVBox::render_end(int x0,int y0,int x1,int y1,float alpha) {
	if(background) {
		set_blend_func(GUI_BLEND_SRC_ALPHA,GUI_BLEND_ONE_MINUS_SRC_ALPHA);
		render_quad_begin(gui->getTexture(Gui::TEXTURE_BACKGROUND));
		float a = gui->getDefaultAlpha() * get_expose();
		render_quad(0,0,arranged_width,arranged_height,vec4(a,a,a,a));
		render_quad_end();
	}
	render_childs(1,x0,y0,x1,y1);
	render_childs(0,x0,y0,x1,y1);
	render_removed_childs(x0,y0,x1,y1);
	gui->setDefaultAlpha(alpha);
	pop_matrix();
	Widget::render();
}

static int max_int(int a,int b) { return (a > b) ? a : b; }
static int min_int(int a,int b) { return (a < b) ? a : b; }

void WidgetVBox::render_childs(int back,int x0,int y0,int x1,int y1) {
	Widget *focus = Gui::getFocus();
	Widget *held = nullptr;
	for(int i = render_list.size() - 1; i >= 0; i--) {
		Widget *c = render_list[i];
		if(c->isHidden() || c->isOverlapped() || c->isBackground() != back) continue;
		// a callback of the input pass may have taken it out
		if(c->parent != this) continue;
		int cx = c->getPositionX();
		int cy = c->getPositionY();
		if(cx + c->getWidth() < x0 || cx >= x1 || cy + c->getHeight() < y0 || cy >= y1) continue;
		if(c == focus) {
			held = c;
			continue;
		}
		c->render(max_int(x0 - cx,0),max_int(y0 - cy,0),min_int(getWidth(),x1 - cx),min_int(getHeight(),y1 - cy));
	}
	if(held) {
		int cx = held->getPositionX();
		int cy = held->getPositionY();
		held->render(max_int(x0 - cx,0),max_int(y0 - cy,0),min_int(getWidth(),x1 - cx),min_int(getHeight(),y1 - cy));
	}
	for(int i = 0; i < render_list.size(); i++) {
		Widget *c = render_list[i];
		if(c->isHidden() || c->isOverlapped() == 0 || c->isBackground() != back) continue;
		if(c->parent != this) continue;
		int ox, oy;
		offset(c,ox,oy);
		push_matrix();
		mul_translate_matrix(ox,oy);
		c->render(max_int(x0,0),max_int(y0,0),min_int(getWidth(),x1),min_int(getHeight(),y1));
		pop_matrix();
	}
}

void WidgetVBox::render_removed_childs(int x0,int y0,int x1,int y1) {
	for(int i = 0; i < removed_childs.size(); i++) {
		Widget *c = removed_childs[i];
		if(gui->is_child(c) == 0 || c->isHidden() || c->isOverlapped() == 0) continue;
		c->arrange();
		c->render(max_int(x0,0),max_int(y0,0),min_int(getWidth(),x1),min_int(getHeight(),y1));
	}
	for(int i = removed_childs.size() - 1; i >= 0; i--) {
		if(i >= removed_childs.size()) continue;
		Widget *c = removed_childs[i];
		if(gui->is_child(c) == 0) {
			removed_childs.remove(i,1);
		} else if(c->isHidden() == 0 && c->get_expose() < 1e-6f) {
			removeChild(c);
			c->arrange();
		}
	}
}

/*
 */
void WidgetVBox::render(int x0,int y0,int x1,int y1) {
	if(childs.size() == 0 || gui == nullptr) return;
	float e = get_expose();
	float alpha = 0.0f;
	render_begin((e + 1.0f) * 0.5f,e * 0.25f + 0.75f,alpha);
	int y = space_y;
	for(int i = 0; i < render_list.size(); i++) {
		Widget *c = render_list[i];
		if(c->isHidden() || c->isOverlapped()) continue;
		int f = c->getFlags();
		int x;
		if(f & GUI_ALIGN_LEFT) x = space_x;
		else if(f & GUI_ALIGN_RIGHT) x = arranged_width - c->getWidth() - space_x;
		else x = (arranged_width - c->getWidth()) / 2;
		int cy;
		if(f & GUI_ALIGN_CENTER) {
			cy = (arranged_height - c->getHeight()) / 2;
		} else if(f & GUI_ALIGN_BOTTOM) {
			cy = arranged_height;
			for(int j = i; j < render_list.size(); j++) {
				if(render_list[j]->isOverlapped()) continue;
				cy -= render_list[j]->getHeight() + space_y;
			}
		} else {
			cy = y;
		}
		c->setPosition(x,cy);
		c->checkCallbacks(mouse_x - x,mouse_y - cy);
		if(c->getHeight() > 0) y = cy + space_y + c->getHeight();
	}
	render_end(x0,y0,x1,y1,alpha);
}

void WidgetVBox::render() {
	render(0,0,arranged_width,arranged_height);
}
